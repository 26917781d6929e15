#include "app/Unattended.h"

#include <cstdio>
#include <cstdlib>

#include "app/KTAApp.h"

namespace ql {
namespace {

template <class... Arguments>
void Say(std::string_view format, const Arguments&... arguments) {
    std::fputs((Format(format, arguments...) + '\n').c_str(), stderr);
}

class Console final : public FrontEnd {
public:
    bool HasWindow() const override { return false; }

    void Post(Notice notice) override {
        if (const auto* box = get_if<notice::MessageBox>(&notice)) {
            Say("%s%s%s", box->text, box->detail.empty() ? "" : "\n", box->detail);
            if (box->fatal) m_failed = true;
        }
        if (m_failed || holds_alternative<notice::CloseRequested>(notice) ||
            holds_alternative<notice::CaptureEnded>(notice)) {
            m_end.Set();
        }
    }

    /// False after a fatal failure.
    bool WaitForEnd() {
        while (!m_end.Wait(kForever)) {
        }
        return !m_failed;
    }

private:
    Signal m_end;
    std::atomic<bool> m_failed = false;
};

struct Totals {
    explicit Totals(WorkspaceData& data)
        : sessions(data.trees.Sessions().LeafCount()),
          blocks(data.trees.Blocks().LeafCount()),
          alerts(data.alerts.Count()) {}

    size_t sessions;
    size_t blocks;
    size_t alerts;
};

std::string Listed(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return list;
}

}  // namespace

int RunUnattended(const Home& home, CommandLine line) {
    Console console;
    CKTAApp app(home, std::move(line), console);
    const Path& folder = app.Data().workspace.Folder();
    const Totals before(app.Data());
    const size_t unwrittenBefore = app.Data().logs.UnwrittenLogs();
    if (app.IsViewing()) {
        Say("%s holds %u sessions, %u blocked, %u alerts.", folder, before.sessions, before.blocks, before.alerts);
        return EXIT_SUCCESS;
    }

    app.GetTracing().StartTracing();
    Say("Tracing %s into the workspace %s", Listed(app.GetTracing().Adapters()), folder);
    const bool endedWell = console.WaitForEnd();
    const bool saved = app.ExitInstance();

    const Totals after(app.Data());
    const CGrabber& grabber = app.GetEngine().grabber;
    Say("%u frames, %u sessions, %u blocked, %u alerts, %u dropped.", grabber.GetFrameCount(),
        after.sessions - before.sessions, after.blocks - before.blocks, after.alerts - before.alerts,
        grabber.GetDropped());
    const size_t unwritten = app.Data().logs.UnwrittenLogs() - unwrittenBefore;
    if (unwritten > 0) Say("%u sessions were not logged, or not whole.", unwritten);
    if (app.IsRecoveryOwed()) Say("The workspace is not yet whole: the next start recovers it again.");
    return endedWell && saved && unwritten == 0 && !app.IsRecoveryOwed() ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace ql
