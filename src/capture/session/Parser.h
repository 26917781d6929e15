// One protocol's parser: threads that take packets and commands from their queues and hand them to their sessions.
//
// A parser whose one thread cannot keep up spreads its connections over several workers, each with a thread, a queue
// and sessions of its own. Both directions of a connection go to the same worker, so every session sees its packets,
// checks its rules and raises its alerts in the order of a single thread. To everything outside it is one parser: one
// name, one number, one queue limit, and figures that are the sum of its workers'.
#pragma once

#include "capture/CpuMeter.h"
#include "capture/PacketBatch.h"
#include "capture/session/SessionTable.h"
#include "core/Queue.h"
#include "platform/Locked.h"
#include "platform/Prefetch.h"
#include "platform/WorkerThread.h"

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace ql {

enum class ParserState { Stopped, Running, Paused };

struct ParserStats {
    uint32_t queuedPackets = 0;
    uint32_t heapBytes = 0;
    uint32_t sessions = 0;
    /// Milliseconds of processor time per second since the last call; 0 within the same second.
    uint32_t userTime = 0;
    uint32_t kernelTime = 0;
};

/// One thread controls it (`Start` to `Stop`); any thread may post to it and ask it.
class CParser {
public:
    virtual ~CParser();

    ParserId GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    ParserState GetState() const { return m_state; }
    size_t WorkerCount() const { return m_workers.size(); }

    // Each is false, and does nothing, in a state where it makes no sense.

    bool Start();
    /// What is queued is still parsed; then all sessions are closed.
    bool Pause();
    bool Resume();
    /// Has the threads close their sessions and drop what is queued, without waiting for them.
    bool SignalStop();
    bool Stop();

    /// Returns how many of the packets, the last ones, were refused because the queue is at its limit or the parser is
    /// stopped.
    size_t PostPackets(PacketBatch batch);

    // These are never refused for the queue's length, only by a stopped parser. The answers come as notices.

    bool KillSession(SessionId id) { return PostCommand(SessionCommand::Kill, id); }
    bool ShowSession(SessionId id) { return PostCommand(SessionCommand::Show, id); }
    bool LogSession(SessionId id) { return PostCommand(SessionCommand::Log, id); }
    bool RepostListedSessions();

    /// Open sessions follow the new rules from their next check on.
    bool ReloadRules();
    ParserStats GetStats();

    /// The first worker's. Belongs to its thread while that runs. Without one, a caller can feed it directly.
    SessionTable& Sessions() { return m_workers.front()->sessions; }

protected:
    /// More than one worker only for a protocol whose sessions share nothing but the context, which is for any thread.
    CParser(ParserContext& context, ParserId id, std::string name, IpProtocol protocol,
            const SessionTable::FlowFactory& createFlow, size_t workers = 1);

private:
    /// Every worker gets it; the last of those that do not list the session says that there is none.
    struct Command {
        SessionCommand command;
        SessionId session;
        std::shared_ptr<std::atomic<size_t>> unanswered;
    };
    struct Repost {};
    struct CloseAll {};
    using Work = std::variant<PacketBatch, Command, Repost, CloseAll>;

    /// What a thread has published for `GetStats`.
    struct Figures {
        uint32_t heapBytes = 0;
        uint32_t sessions = 0;
    };

    struct Worker {
        Worker(ParserContext& context, SessionTable::FlowFactory createFlow, std::atomic<size_t>& openInParser,
               size_t workers)
            : sessions(context, rules, std::move(createFlow), openInParser, workers) {}

        ParserRules rules;
        SessionTable sessions;
        // What the analyzer writes for every batch, apart from what the worker writes for every packet.
        alignas(kCacheLine) CQueue<Work> queue;
        std::atomic<size_t> queuedPackets = 0;
        alignas(kCacheLine) Locked<Figures> figures;
        CpuMeter cpu;
        WorkerThread thread;  ///< last: its body uses the rest
    };

    void ReadConfig();
    size_t QueuedPackets() const;
    size_t WorkerOf(const CPacket& packet) const;
    void Take(Worker& worker, PacketBatch batch);
    void Spread(PacketBatch batch);
    bool PostCommand(SessionCommand command, SessionId id);
    template <class Item>
    bool PostToAll(const Item& item);
    void ThreadProc(Worker& worker, const std::stop_token& stop);
    void Serve(Worker& worker, const PacketBatch& batch);
    void Serve(Worker& worker, const Command& command);
    void Serve(Worker& worker, Repost) { worker.sessions.RepostListedSessions(); }
    void Serve(Worker& worker, CloseAll);
    void ReportWrongProtocol(const CPacket& packet);
    static void PublishFigures(Worker& worker);

    ParserContext& m_context;
    const ParserId m_id;
    const std::string m_name;
    const IpProtocol m_protocol;

    std::atomic<size_t> m_packetQueMaxSize = 0;  ///< 0: no limit
    int m_threadPriority = 0;

    std::atomic<ParserState> m_state = ParserState::Stopped;
    /// Of all workers, against the most that may be traced. Each opening and closing changes it, so it keeps apart
    /// from what the workers read for every packet.
    alignas(kCacheLine) std::atomic<size_t> m_openSessions = 0;
    alignas(kCacheLine) TraceThrottle m_wrongProtocol;
    std::vector<std::unique_ptr<Worker>> m_workers;  ///< last: their threads use the rest
};

}  // namespace ql
