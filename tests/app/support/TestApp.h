// The whole application on a temporary home, fed from a capture file.
#pragma once

#include "app/KTAApp.h"
#include "driver/support/Frames.h"
#include "support/TestHome.h"

namespace ql {

class TestApp : public FrontEnd {
public:
    TestApp();
    ~TestApp() override;

    /// Ends the application if it runs, and starts it anew on the same home.
    CKTAApp& Start(CommandLine line = {});
    /// Traces the frames, and returns when they all stand in the trees.
    void Replay(const test::Frames& frames);

    bool HasWindow() const override { return false; }
    void Post(Notice notice) override { notices.Post(std::move(notice)); }

    TempFolder folder;
    Home home{folder.Get()};
    Workspace workspace{home.DefaultWorkspace()};
    RecordedNotices notices;
    std::unique_ptr<CKTAApp> app;
};

/// One request for the path from 10.0.0.CLIENT to 10.0.0.80, answered with a page that has the path as its title.
test::Frames WebPage(std::string_view path, int client = 1);
test::Frames operator+(test::Frames first, const test::Frames& second);

}  // namespace ql
