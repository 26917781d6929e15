// The thread that the packet of every finished mail or news message passes on its way to the action executer. When the
// message holds something harmful, the packet goes on with that finding's event and predefined action.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "actions/ActionPacket.h"
#include "core/Trace.h"
#include "engines/VirusReport.h"
#include "platform/WorkerThread.h"
#include "rules/content/MailCheck.h"

namespace ql {

class CActionList;
class Options;
class SessionLogFolder;

/// Callable from any thread. No packet is lost: one that cannot be checked goes on unchecked, with a trace line.
class CVirusCheck final : public ActionSink {
public:
    static constexpr Duration kPatience = 10s;

    /// Starts the thread.
    CVirusCheck(const Options& options, COemsDll& engines, SessionLogFolder& logs, const CActionList& actions,
                ActionSink& executer);
    ~CVirusCheck() override;

    /// Never waits. A packet that needs no check goes on at once.
    bool AddAction(ActionPacket packet) override;

    /// Has the thread call `visit` for each detectable virus, ahead of the waiting packets, then `finished`. The mail
    /// that arrives meanwhile is checked between the names.
    void ListViruses(VirusVisitor visit, std::function<void()> finished = {});

    /// Returns when every packet has gone on; after `patience`, the rest goes unchecked. Call it before the executer
    /// stops and before the workspace changes.
    void Flush(Duration patience = kPatience);
    /// Discards the packets, for when their logs are being deleted.
    void Clear();
    /// Flushes and tells the thread to end. Later packets go on unchecked.
    void Stop(Duration patience = kPatience);

private:
    void Run(const std::stop_token& stop);
    void CheckNext(std::unique_lock<std::mutex>& lock);
    std::optional<MailFinding> CheckSession(const EventRecord& record) const;
    void ApplyFinding(const MailFinding& finding, ActionPacket& packet) const;
    bool NeedsCheck(const EventRecord& record) const;

    const Options& m_options;
    COemsDll& m_engines;
    SessionLogFolder& m_logs;
    const CActionList& m_actions;
    ActionSink& m_executer;

    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::deque<ActionPacket> m_waiting;
    std::optional<ActionPacket> m_current;  ///< Flush and Clear may take it from under the thread.
    struct ListRequest {
        VirusVisitor visit;
        std::function<void()> finished;
    };
    std::deque<ListRequest> m_listRequests;
    bool m_stopped = false;
    TraceThrottle m_overflowThrottle;

    WorkerThread m_thread;
};

}  // namespace ql
