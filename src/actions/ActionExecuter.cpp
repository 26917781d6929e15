#include "actions/ActionExecuter.h"

#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <utility>

#include "actions/ActionList.h"
#include "actions/Alert.h"
#include "actions/AlertRecords.h"
#include "actions/Encryptor.h"
#include "actions/kinds/ActionArchiveLog.h"
#include "actions/kinds/ActionLog.h"
#include "actions/kinds/ActionUserDefined.h"
#include "core/Trace.h"
#include "store/log/SessionFile.h"
#include "store/log/SessionLogFolder.h"

namespace ql {
namespace {

constexpr Duration kLockPatience = 100ms;
// A batch this large says that the executer is behind. The parsers' logs then wait in memory for it, so it goes on at
// once rather than letting more work gather.
constexpr size_t kBehind = 128;
// The most alerts whose logs are written side by side before they are served.
constexpr size_t kMostWrittenAhead = 256;

bool KeepsContent(const Action& action) {
    const auto* log = action.Get<ActionLog>();
    return log && log->KeepsContent();
}

// Whether anybody will read the session's log. Without an action the user has logged the session by hand.
bool LogIsWanted(const Action* action) {
    return !action || KeepsContent(*action) || action->Has(ActionKind::UserDefined) ||
           action->Has(ActionKind::ExportLog) || action->Has(ActionKind::ArchiveLog);
}

bool BlocksAndArchives(const Action* action) {
    return action && action->Has(ActionKind::Block) && action->Has(ActionKind::ArchiveLog);
}

// Whether serving the packet writes its alert into its session's log (which it has): what the helpers may do ahead.
bool WritesToKnownLog(const ActionPacket& packet) {
    const Action* action = packet.action.get();
    const bool served = action || packet.eventId == ActionPacket::kLoggedByUser;
    return served && packet.finished && LogIsWanted(action) && !BlocksAndArchives(action);
}

bool WritesToSessionLog(const ActionPacket& packet) {
    return packet.SessionLog() && WritesToKnownLog(packet);
}

// The logs of a stretch of alerts. A bit for each residue of a log's number says which residues were seen, so that a
// log not among them is known new without a search.
class StretchLogs {
public:
    bool Has(LogId log) const { return m_seen[Residue(log)] && std::ranges::find(m_logs, log) != m_logs.end(); }
    void Add(LogId log) {
        m_seen[Residue(log)] = true;
        m_logs.push_back(log);
    }

private:
    static size_t Residue(LogId log) { return static_cast<uint32_t>(log) % kResidues; }

    static constexpr size_t kResidues = 4096;
    std::bitset<kResidues> m_seen;
    std::vector<LogId> m_logs;
};

}  // namespace

CActionExecuter::CActionExecuter(const ActionServices& services, const CActionList& actions, CEncryptor& encryptor,
                                 TreeQueue trees, size_t logWriters)
    : m_services(services),
      m_actions(actions),
      m_encryptor(encryptor),
      m_trees(std::move(trees)),
      m_writers("log writer", logWriters) {}

bool CActionExecuter::Start() {
    if (m_thread.Running()) return false;
    m_deadline = Duration::max();
    m_thread = StartThread("actions", [this](const std::stop_token& stop) { ThreadProc(stop); });
    return true;
}

bool CActionExecuter::Stop(Duration patience) {
    if (!m_thread.Running()) return false;
    m_deadline = Clock::Monotonic() + patience;
    m_thread.Stop();
    m_failures.Flush();
    return true;
}

bool CActionExecuter::AddAction(ActionPacket packet) {
    if (m_backlog >= (packet.finished ? kFinishedLimit : kQueueLimit)) {
        m_failures.Write("ActionExecuter queue is full, an alert was dropped.");
        return false;
    }
    ++m_backlog;
    m_queue.InsertTail(std::move(packet));
    return true;
}

void CActionExecuter::ThreadProc(const std::stop_token& stop) {
    TraceWrite("ActionExecuter thread started. ID = %x\r\n", gettid());
    size_t unserved = 0;
    for (bool lastRound = false; !lastRound;) {
        m_queue.Wait(RunTimers(), stop);
        lastRound = stop.stop_requested();
        FollowActionList();
        const size_t batch = m_backlog;
        unserved += ServeQueued();
        if (batch < kBehind && !m_services.tables.logs.HandOversWait()) LetWorkGather();
    }
    if (unserved != 0) TraceWrite("ActionExecuter stopped with %d alerts left.", unserved);

    m_timers.clear();
    m_servedRevision.reset();
    for (const ActionPtr& action : std::exchange(m_served, {})) action->StopAll();
}

// An action that was reloaded must let go of its export file, which its successor needs.
void CActionExecuter::FollowActionList() {
    const uint64_t revision = m_actions.Revision();
    if (std::exchange(m_servedRevision, revision) == revision) return;
    const std::vector<ActionPtr> before = std::exchange(m_served, m_actions.All());
    for (const ActionPtr& action : before) {
        if (std::ranges::find(m_served, action) == m_served.end()) action->StopAll();
    }
    BuildTimedList();
}

void CActionExecuter::BuildTimedList() {
    const std::vector<Timer> before = std::exchange(m_timers, {});
    for (const ActionPtr& action : m_served) {
        for (const auto& kind : action->Kinds()) {
            if (!kind->GetTimerPeriod(m_services.options)) continue;
            const auto running = std::ranges::find(before, kind.get(), &Timer::kind);
            m_timers.push_back(running != before.end() ? *running : Timer{kind.get(), Clock::Monotonic()});
        }
    }
}

// Returns the time until the next timer is due.
Duration CActionExecuter::RunTimers() {
    const Duration now = Clock::Monotonic();
    Duration wait = kForever;
    for (Timer& timer : m_timers) {
        const std::optional<Duration> period = timer.kind->GetTimerPeriod(m_services.options);
        if (!period) continue;
        if (now - timer.lastTick >= *period) {
            timer.kind->OnTimer();
            timer.lastTick = now;
        }
        wait = std::min(wait, timer.lastTick + *period - now);
    }
    return wait;
}

// Returns how many packets the time did not suffice for.
size_t CActionExecuter::ServeQueued() {
    std::deque<ActionPacket> batch = m_queue.RemoveAll();
    while (!batch.empty() && !OutOfTime()) {
        const size_t stretch = WriteAhead(batch);
        for (size_t i = 0; i < stretch && !OutOfTime(); ++i, batch.pop_front(), --m_backlog) Serve(batch.front());
    }
    m_backlog -= batch.size();
    return batch.size();
}

// Writes the logs of the ending sessions at the batch's front, up to the first alert that names a log written so, and
// answers how many alerts that stretch holds. A session's match before its end, in the same stretch, is then served
// after its log got the end's alert, as if the two had come in separate batches with little time between them.
// Without helpers the stretch is one alert, whose log is not written ahead.
size_t CActionExecuter::WriteAhead(const std::deque<ActionPacket>& batch) {
    if (!WritesAhead()) return 1;
    std::vector<const ActionPacket*> ends;  // whose logs are written
    StretchLogs endLogs;                    // theirs
    size_t stretch = 0;
    for (; stretch < std::min(batch.size(), kMostWrittenAhead); ++stretch) {
        const ActionPacket& packet = batch[stretch];
        const std::optional<LogId> log = packet.SessionLog();
        if (!log) continue;
        if (endLogs.Has(*log)) break;
        if (WritesToKnownLog(packet)) {
            ends.push_back(&packet);
            endLogs.Add(*log);
        }
    }
    m_writers.ForEach(ends.size(), [&](size_t i) { WriteAlert(Alert(*ends[i], m_services, m_failures), false); });
    return std::max<size_t>(stretch, 1);
}

void CActionExecuter::Serve(const ActionPacket& packet) {
    const Action* action = packet.action.get();
    const bool loggedByUser = packet.eventId == ActionPacket::kLoggedByUser;
    if (!action && !loggedByUser) return m_encryptor.Enqueue(packet);

    const Alert alert(packet, m_services, m_failures);
    const bool inNewFile = BlocksAndArchives(action);
    if (LogIsWanted(action) && (packet.finished || inNewFile)) RecordAlert(alert, inNewFile);
    if (packet.finished && !loggedByUser) m_encryptor.Enqueue(packet);
    if (packet.HasEvent() && (!action || action->Has(ActionKind::Log))) FileInTrees(packet);
    if (packet.runKinds && action) action->ExecuteAll(alert);
}

// Writes the alert into a log, unless that was done ahead, then shows that log to the kinds that read it.
void CActionExecuter::RecordAlert(const Alert& alert, bool inNewFile) {
    const ActionPacket& packet = alert.Packet();
    const bool writtenAhead = WritesAhead() && WritesToSessionLog(packet);
    const std::optional<LogId> newFile = writtenAhead ? std::nullopt : WriteAlert(alert, inNewFile);
    if (packet.action && packet.eventId != ActionPacket::kLoggedByUser) {
        if (const auto* library = packet.action->Get<ActionUserDefined>()) library->CallDll(alert);
        if (const auto* archive = packet.action->Get<ActionArchiveLog>()) archive->Archive(alert, newFile);
    }
    SessionFile file(m_services.tables.logs);
    if (newFile && file.OpenById(*newFile, LogAccess::Read, kLockPatience) == LogOpenResult::Opened)
        file.CloseAndDelete();
}

// Answers the log that was made for the alert. Any thread may call it, for a log that no other thread writes.
std::optional<LogId> CActionExecuter::WriteAlert(const Alert& alert, bool inNewFile) {
    const ActionPacket& packet = alert.Packet();
    SessionFile file(m_services.tables.logs);
    if (inNewFile) {
        file.Create();
    } else if (const std::optional<LogId> id = packet.SessionLog()) {
        while (file.OpenById(*id, LogAccess::Append, kLockPatience) == LogOpenResult::Busy && !OutOfTime()) {
        }
    }

    std::optional<LogId> newFile;
    if (file.IsOpen()) {
        WriteAlertToSessionFile(alert, file, inNewFile);
        if (inNewFile) newFile = file.GetId();
        file.Close();
    } else if (inNewFile || packet.SessionLog()) {
        m_failures.Write("CActionExecuter could not open sessionfile.\r\n");
    }
    return newFile;
}

void CActionExecuter::FileInTrees(const ActionPacket& packet) const {
    EventRecord record = packet.record;
    if (packet.eventId != ActionPacket::kLoggedByUser && !KeepsContent(*packet.action)) record.logId = kNoLog;
    m_trees(packet.blockedTree, record, packet.recordCode);
}

}  // namespace ql
