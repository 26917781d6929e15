// A temporary installation for one test: its settings, options, workspace, trace log and posted notices.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "core/Home.h"
#include "core/Notices.h"
#include "core/Options.h"
#include "core/Settings.h"
#include "core/StringCoder.h"
#include "core/Trace.h"
#include "core/Workspace.h"
#include "platform/support/TempFolder.h"

namespace ql {

class RecordedNotices : public NoticeSink {
public:
    void Post(Notice notice) override;

    /// The notices of one type, oldest first.
    template <class T>
    std::vector<T> Of() const {
        const std::lock_guard lock(m_mutex);
        std::vector<T> found;
        for (const Notice& notice : m_notices) {
            if (const T* wanted = std::get_if<T>(&notice)) found.push_back(*wanted);
        }
        return found;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Notice> m_notices;
};

/// Its end also puts the clock back.
struct TestHome {
    TestHome();
    ~TestHome();

    std::string TraceText() const;

    TempFolder folder;
    Home home;
    CTraceLog trace;
    CRegProfile settings;
    Options options;
    CKTAStrCrypt coder;
    Workspace workspace;
    RecordedNotices notices;
};

/// Polls until the condition holds; false when it never did.
bool Eventually(const std::function<bool()>& condition, Duration patience = 20s);

}  // namespace ql
