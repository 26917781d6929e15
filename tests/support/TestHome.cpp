#include "support/TestHome.h"

#include <thread>

namespace ql {

void RecordedNotices::Post(Notice notice) {
    const std::lock_guard lock(m_mutex);
    m_notices.push_back(std::move(notice));
}

TestHome::TestHome()
    : home(folder.Get()),
      trace(home.TraceFile(), "test", {.compress = false}),
      settings(home.SettingsFile()),
      options(settings),
      coder(home.CoderKeyFile()),
      workspace(home.DefaultWorkspace()) {
    home.Prepare();
    workspace.Prepare();
}

TestHome::~TestHome() {
    Clock::Reset();
}

std::string TestHome::TraceText() const {
    return ReadText(home.TraceFile());
}

bool Eventually(const std::function<bool()>& condition, Duration patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

}  // namespace ql
