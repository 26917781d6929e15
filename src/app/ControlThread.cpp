#include "app/ControlThread.h"

#include "app/Engine.h"
#include "app/Tracing.h"
#include "core/Options.h"

namespace ql {
namespace {

constexpr Duration kTick = 1s;

void AlertNewStation(Engine& engine, const notice::NewStation& station) {
    const Options& options = engine.data.options;
    if (!station.isFirstProtocol || !(station.isServer ? options.detectNewServer : options.detectNewClient)) return;
    ActionPtr action = engine.rules.GetNewStationAction();
    if (!action) return;
    ActionPacket alert = ActionPacket::ForSystemAlert(SystemAlert::NewStation, std::move(action));
    alert.serverMac = station.mac;
    engine.executer.AddAction(std::move(alert));
}

}  // namespace

void NoticeQueue::Post(Notice notice) {
    if (const auto* station = get_if<notice::NewStation>(&notice); station && m_onNewStation) m_onNewStation(*station);
    // Only what a flood can multiply is ever refused; a session's end is not, or its row would stay for good.
    const bool dispensable =
        holds_alternative<notice::NewStation>(notice) || holds_alternative<notice::SessionStarted>(notice);
    m_queue.InsertTail(std::move(notice), !dispensable);
}

ControlThread::ControlThread(NoticeQueue& notices, Engine& engine, Tracing& tracing, CRegProfile& settings,
                             NoticeSink& frontEnd)
    : m_notices(notices),
      m_engine(engine),
      m_tracing(tracing),
      m_frontEnd(frontEnd),
      m_schedule(engine.data.options),
      m_listAge(settings, engine.contentEngines, engine.rules.Actions(), engine.executer) {
    // On the analyzer's thread: by the time a replay has been read to its end, the alert waits in the executer.
    notices.SetNewStationListener([&engine](const notice::NewStation& station) { AlertNewStation(engine, station); });
}

void ControlThread::Start() {
    m_thread = StartThread("control", [this](const std::stop_token& stop) { Run(stop); });
}

void ControlThread::Run(const std::stop_token& stop) {
    for (Duration nextTick = Clock::Monotonic() + kTick; !stop.stop_requested();) {
        m_notices.m_arrival.Wait(std::max(nextTick - Clock::Monotonic(), 1ms), stop);
        ServeNotices(stop);
        DefineBlockers();
        if (Clock::Monotonic() < nextTick) continue;
        OnTimerWork();
        nextTick = Clock::Monotonic() + kTick;
    }
}

void ControlThread::ServeRest() {
    ServeNotices({});
    DefineBlockers();
}

void ControlThread::ServeNotices(const std::stop_token& stop) {
    for (Notice& notice : m_notices.m_queue.RemoveAll()) Serve(std::move(notice), stop);
}

void ControlThread::Serve(Notice notice, const std::stop_token& stop) {
    if (const auto* station = get_if<notice::NewStation>(&notice)) {
        m_engine.data.newActivity.OnNewStation(*station);
    } else if (const auto* started = get_if<notice::SessionStarted>(&notice)) {
        m_sessions.Add(started->item);
    } else if (const auto* ended = get_if<notice::SessionEnded>(&notice)) {
        if (const auto item = m_sessions.Remove(ended->sessionId)) m_engine.data.trees.MarkEnded(*item);
    } else {
        if (holds_alternative<notice::CaptureEnded>(notice)) m_tracing.FinishFiles(stop);
        if (const auto* box = get_if<notice::MessageBox>(&notice)) {
            TraceReport(TraceLevel::Warning, "%s %s", box->text, box->detail);
        }
        m_frontEnd.Post(std::move(notice));
    }
}

void ControlThread::DefineBlockers() {
    if (const std::unique_lock free(m_rulesInUse, std::try_to_lock); free) m_engine.blockers.DrainBlockerQueue();
}

void ControlThread::OnTimerWork() {
    if (m_tracing.IsTestOver()) {
        m_engine.grabber.SuspendCapture();
        m_frontEnd.Post(notice::CloseRequested{});
        return;
    }
    if (m_engine.data.workspace.IsViewing()) return;
    m_engine.data.logs.FlushOpenLogs(SessionLogFolder::kHandOverWait);
    if (m_schedule.AutoRefreshTick()) m_frontEnd.Post(notice::RefreshActiveSession{});
    if (m_schedule.IsSwitchDue()) m_frontEnd.Post(notice::WorkspaceSwitchDue{});
    m_listAge.CheckContentListAge(Clock::Now());
    for (const auto& work : m_timerWork) work();
}

}  // namespace ql
