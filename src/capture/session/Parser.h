// One protocol's parser: a thread that takes packets and commands from a queue and hands them to its sessions.
#pragma once

#include "capture/CpuMeter.h"
#include "capture/PacketBatch.h"
#include "capture/session/SessionTable.h"
#include "core/Queue.h"
#include "platform/Locked.h"
#include "platform/WorkerThread.h"

#include <string>
#include <variant>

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

    // Each is false, and does nothing, in a state where it makes no sense.

    bool Start();
    /// What is queued is still parsed; then all sessions are closed.
    bool Pause();
    bool Resume();
    /// Has the thread close its sessions and drop what is queued, without waiting for it.
    bool SignalStop();
    bool Stop();

    /// Returns how many of the packets were refused because the queue is at its limit or the parser is stopped.
    size_t PostPackets(PacketBatch batch);

    // These are never refused for the queue's length, only by a stopped parser. The answers come as notices.

    bool KillSession(SessionId id) { return Post(Command{SessionCommand::Kill, id}); }
    bool ShowSession(SessionId id) { return Post(Command{SessionCommand::Show, id}); }
    bool LogSession(SessionId id) { return Post(Command{SessionCommand::Log, id}); }
    bool RepostListedSessions() { return Post(Repost{}); }

    /// Open sessions follow the new rules from their next check on.
    bool ReloadRules();
    ParserStats GetStats();

    /// Belongs to the parser's thread while that runs. Without one, a caller can feed it directly.
    SessionTable& Sessions() { return m_sessions; }

protected:
    CParser(ParserContext& context, ParserId id, std::string name, IpProtocol protocol,
            SessionTable::FlowFactory createFlow);

private:
    struct Command {
        SessionCommand command;
        SessionId session;
    };
    struct Repost {};
    struct CloseAll {};
    using Work = std::variant<PacketBatch, Command, Repost, CloseAll>;

    /// What the thread has published for `GetStats`.
    struct Figures {
        uint32_t heapBytes = 0;
        uint32_t sessions = 0;
    };

    void ReadConfig();
    bool Post(Work work);
    void ThreadProc(const std::stop_token& stop);
    void Serve(const PacketBatch& batch);
    void Serve(const Command& command) { m_sessions.OnCommand(command.command, command.session); }
    void Serve(Repost) { m_sessions.RepostListedSessions(); }
    void Serve(CloseAll);
    void ReportWrongProtocol(const CPacket& packet);
    void PublishFigures();

    ParserContext& m_context;
    const ParserId m_id;
    const std::string m_name;
    const IpProtocol m_protocol;
    ParserRules m_rules;
    SessionTable m_sessions;

    std::atomic<size_t> m_packetQueMaxSize = 0;  ///< 0: no limit
    int m_threadPriority = 0;

    std::atomic<ParserState> m_state = ParserState::Stopped;
    CQueue<Work> m_queue;
    std::atomic<size_t> m_queuedPackets = 0;
    Locked<Figures> m_figures;
    CpuMeter m_cpu;
    TraceThrottle m_wrongProtocol;
    WorkerThread m_thread;
};

}  // namespace ql
