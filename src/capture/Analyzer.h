// The engine between the grabber and the protocols: owns the parsers, the thread that feeds them, and the client of
// the domain-controller agents.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "capture/CaptureContext.h"
#include "capture/CpuMeter.h"
#include "capture/names/GVCPClient.h"
#include "capture/session/Parser.h"
#include "core/Records.h"

namespace ql {

class CGrabber;
class PacketDispatcher;

using ParserFactory = std::function<std::unique_ptr<CParser>(ParserId)>;

// The parsers that the internal statistics show, in their order.
inline constexpr std::array kReportedParsers{
    ParserId::Http,   ParserId::Smtp,       ParserId::Pop,        ParserId::Imap,   ParserId::Ftp,   ParserId::Nntp,
    ParserId::Telnet, ParserId::DefaultTcp, ParserId::DefaultUdp, ParserId::DnsTcp, ParserId::DnsUdp};

struct InternalStat {
    uint32_t bytesPerSecond = 0;
    uint32_t droppedPackets = 0;
    uint32_t pageMemory = 0;
    CpuMeter::Load analyzerLoad{};
    std::array<ParserStats, kReportedParsers.size()> parsers{};
};

enum class AnalysisMode {
    Parse,
    CountOnly,  // the two test modes: no packet reaches a parser
};

// One thread starts, pauses, resumes and stops it; any thread may call the rest.
class CAnalyzer {
public:
    CAnalyzer(const CaptureContext& context, CGrabber& grabber, const ParserFactory& createParser);
    ~CAnalyzer();

    // After CGrabber::StartCapture.
    void Start(AnalysisMode mode = AnalysisMode::Parse);
    // After CGrabber::StopCapture. Closes every session and discards what has not been parsed. The sessions' last
    // alerts are queued when it returns, so stop their consumers afterwards.
    void Stop();
    bool IsStopped() const { return m_stopped; }

    // Waits until every delivered frame has been parsed: at the end of the files, before stopping. False at a stop
    // request.
    bool Drain(const std::stop_token& stop = {});

    // Suspends the capture and closes the open sessions. False when a parser did not obey.
    bool Pause();
    bool Resume();

    // Null for a number that is no parser's.
    CParser* GetParser(ParserId id) const;
    // Nothing while stopped.
    std::optional<InternalStat> GetInternalStat();

    // True when the command was handed to the session's parser; the answer comes as a notice.
    bool KillSession(const SessionViewItem& session) const;
    bool LogSession(const SessionViewItem& session) const;
    bool ShowSession(const SessionViewItem& session) const;
    void RepostListedSessions() const;

    // One parser, or all of them, takes up the changed events. The rules call it by themselves.
    bool OnEventsDBGhanged(std::optional<ParserId> id = std::nullopt) const;

    // Reads the agent list again. Does nothing while stopped.
    void RestartGVCPClient();
    AgentStatus GetGVCPAgentStatus(const AgentAddress& agent) const;

private:
    void ReadPacketInfoThread(const std::stop_token& stop);
    bool TellParsers(bool (CParser::*order)(), std::string_view doing) const;
    CParser* ParserOf(const SessionViewItem& session, std::string_view command) const;
    void StartDiskWatch() const;

    const CaptureContext m_context;
    CGrabber& m_grabber;
    StationUsers m_users;
    std::array<std::unique_ptr<CParser>, kParserCount> m_parsers;
    std::atomic<bool> m_stopped = true;

    std::unique_ptr<PacketDispatcher> m_dispatcher;
    Locked<std::shared_ptr<const CGVCPClient>> m_agents;
    CpuMeter m_cpu;
    WorkerThread m_thread;
};

// Raises the alert of a violation that the violation list has accepted as new.
void OnLowSecurityViolation(const SecViolRecord& violation, const CRulesDB& rules, ActionSink& actions);

}  // namespace ql
