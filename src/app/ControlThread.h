// Serves the workers' notices and blocker requests, and does the one-second work, with or without a window.
#pragma once

#include <functional>
#include <vector>

#include "app/OpenSessions.h"
#include "app/Schedule.h"
#include "core/Notices.h"
#include "core/Queue.h"
#include "rules/content/ContentListAge.h"

namespace ql {

class Tracing;
struct Engine;

/// Where the workers post. It exists before they do.
class NoticeQueue final : public NoticeSink {
public:
    void Post(Notice notice) override;
    void Wake() { m_arrival.Set(); }
    /// Called on the posting thread. Set before any worker posts.
    void SetNewStationListener(std::function<void(const notice::NewStation&)> listener) {
        m_onNewStation = std::move(listener);
    }

private:
    friend class ControlThread;
    static constexpr size_t kLimit = 200'000;

    Signal m_arrival;
    CQueue<Notice> m_queue{kLimit, &m_arrival};
    std::function<void(const notice::NewStation&)> m_onNewStation;
};

class ControlThread {
public:
    /// What concerns the user goes on to `frontEnd`.
    ControlThread(NoticeQueue& notices, Engine& engine, Tracing& tracing, CRegProfile& settings, NoticeSink& frontEnd);

    /// Work for every tick, added before the start.
    void AddTimerWork(std::function<void()> work) { m_timerWork.push_back(std::move(work)); }
    void Start();
    void Stop() { m_thread.Stop(); }
    /// For the owner, once the thread has stopped.
    void ServeRest();

    const OpenSessions& Sessions() const { return m_sessions; }

    /// While this is held, as when the rules editor is open, the actions' blocker requests wait.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> HoldBlockerRequests() {
        return std::unique_lock(m_rulesInUse);
    }

private:
    void Run(const std::stop_token& stop);
    void ServeNotices(const std::stop_token& stop);
    void Serve(Notice notice, const std::stop_token& stop);
    void DefineBlockers();
    void OnTimerWork();

    NoticeQueue& m_notices;
    Engine& m_engine;
    Tracing& m_tracing;
    NoticeSink& m_frontEnd;
    OpenSessions m_sessions;
    Schedule m_schedule;
    ContentListAge m_listAge;
    std::recursive_mutex m_rulesInUse;
    std::vector<std::function<void()>> m_timerWork;
    WorkerThread m_thread;
};

}  // namespace ql
