// The single consumer of all alerts. For each, in the order of arrival, it writes the alert into the session's
// log, files the session in the trees, hands a finished log to the export thread and runs the action's kinds.
// Helpers may write the end alerts of a stretch of a batch into their logs side by side beforehand, each log by one of
// them, for logs that no later alert of the stretch names; all the rest keeps the order of arrival.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <vector>

#include "actions/ActionPacket.h"
#include "actions/ActionServices.h"
#include "core/Queue.h"
#include "outbox/FailureTrace.h"
#include "platform/ThreadTeam.h"

namespace ql {

class ActionType;
class Alert;
class CActionList;
class CEncryptor;

class CActionExecuter final : public ActionSink {
public:
    // SessionTrees::AddToDBQueue.
    using TreeQueue = std::function<void(bool blocked, const EventRecord& record, uint8_t flags)>;

    // Beyond this many waiting alerts only the ends of sessions are still taken: without them logs would stay
    // undeleted or unsigned. Those have a wider limit of their own.
    static constexpr size_t kQueueLimit = 50'000;
    static constexpr size_t kFinishedLimit = 10 * kQueueLimit;

    CActionExecuter(const ActionServices& services, const CActionList& actions, CEncryptor& encryptor, TreeQueue trees,
                    size_t logWriters = 0);
    ~CActionExecuter() override { Stop(); }

    // Each answers false when there was nothing to do. Alerts that are posted while it is stopped wait.
    bool Start();
    // Serves what is queued first, for at most that long.
    bool Stop(Duration patience = 30s);

    bool AddAction(ActionPacket packet) override;
    size_t Backlog() const { return m_backlog; }

private:
    struct Timer {
        ActionType* kind;  // of one of m_served
        Duration lastTick;
    };

    void ThreadProc(const std::stop_token& stop);
    void FollowActionList();
    void BuildTimedList();
    Duration RunTimers();
    size_t ServeQueued();
    size_t WriteAhead(const std::deque<ActionPacket>& batch);
    void Serve(const ActionPacket& packet);
    std::optional<LogId> WriteAlert(const Alert& alert, bool inNewFile);
    void RecordAlert(const Alert& alert, bool inNewFile);
    void FileInTrees(const ActionPacket& packet) const;
    bool OutOfTime() const { return Clock::Monotonic() >= m_deadline.load(); }
    // With helpers, every alert that goes into its session's log is written there before it is served.
    bool WritesAhead() const { return m_writers.Helpers() != 0; }

    const ActionServices m_services;
    const CActionList& m_actions;
    CEncryptor& m_encryptor;
    const TreeQueue m_trees;
    FailureTrace m_failures;
    CQueue<ActionPacket> m_queue;
    std::atomic<size_t> m_backlog = 0;  // queued or in the batch being served
    std::atomic<Duration> m_deadline = Duration::max();

    // The thread's own.
    std::vector<ActionPtr> m_served;
    std::optional<uint64_t> m_servedRevision;
    std::vector<Timer> m_timers;
    ThreadTeam m_writers;
    WorkerThread m_thread;
};

}  // namespace ql
