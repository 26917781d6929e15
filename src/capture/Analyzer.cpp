#include "capture/Analyzer.h"

#include "actions/ActionPacket.h"
#include "capture/Grabber.h"
#include "capture/decode/PacketDispatcher.h"
#include "core/Options.h"
#include "driver/CaptureDriver.h"
#include "rules/RulesDB.h"
#include "store/log/SessionLogFolder.h"

namespace ql {
namespace {

constexpr Duration kPausePatience = 2s;

struct NamedParser {
    ParserId id;
    std::string_view name;
    std::string_view nameWhenPausing = name;
};

// In the order in which they are started, paused, resumed and stopped.
constexpr std::array<NamedParser, kParserCount> kParsers{{
    {ParserId::DefaultTcp, "default tcp"},
    {ParserId::DefaultUdp, "defualt udp"},
    {ParserId::Smtp, "SMTP"},
    {ParserId::Pop, "POP"},
    {ParserId::Imap, "IMAP"},
    {ParserId::Nntp, "NNTP"},
    {ParserId::Telnet, "Telnet"},
    {ParserId::Ftp, "FTP"},
    {ParserId::Http, "HTTP"},
    {ParserId::DnsTcp, "DNS tcp", "DNS Tcp"},
    {ParserId::DnsUdp, "DNS udp", "DNS Udp"},
    {ParserId::NfsTcp, "NFS tcp", "NFS Tcp"},
    {ParserId::NfsUdp, "NFS udp", "NFS Udp"},
}};

}  // namespace

CAnalyzer::CAnalyzer(const CaptureContext& context, CGrabber& grabber, const ParserFactory& createParser)
    : m_context(context),
      m_grabber(grabber),
      m_users(context.clients, context.userNames, context.loginUsers, context.rules.NetObjects()) {
    for (const NamedParser& parser : kParsers) m_parsers[static_cast<size_t>(parser.id)] = createParser(parser.id);
    m_context.rules.SetEventsChangedHandler([this](ParserId id) { OnEventsDBGhanged(id); });
}

CAnalyzer::~CAnalyzer() {
    m_context.rules.SetEventsChangedHandler({});
    if (!m_stopped) m_grabber.StopCapture();
    Stop();
}

void CAnalyzer::Start(AnalysisMode mode) {
    if (!m_stopped.exchange(false)) return;
    PacketDispatcher::Post post;
    if (mode == AnalysisMode::Parse) {
        post = [this](ParserId id, PacketBatch batch) { return GetParser(id)->PostPackets(std::move(batch)); };
    }
    m_dispatcher = std::make_unique<PacketDispatcher>(m_context, m_grabber, m_users, std::move(post));

    m_users.SendKnownUsers();
    StartDiskWatch();
    TellParsers(&CParser::Start, "starting");
    m_cpu.Restart();
    m_thread = StartThread("ReadPacketInfo", [this](const std::stop_token& stop) { ReadPacketInfoThread(stop); });
    RestartGVCPClient();
}

void CAnalyzer::ReadPacketInfoThread(const std::stop_token& stop) {
    TraceWrite("ReadPacketInfo thread started. ID = %x\r\n", CurrentThreadId());
    while (m_dispatcher->ServeNextPage(stop)) m_cpu.Publish();
}

void CAnalyzer::Stop() {
    if (m_stopped.exchange(true)) return;
    m_thread.Stop();
    m_grabber.Pages().ReleaseAllPages();

    // All parsers close their sessions side by side.
    TellParsers(&CParser::SignalStop, "stopping");
    TellParsers(&CParser::Stop, "stopping");
    m_context.logs.GetDiskWatch().ExitDiskWatch();

    if (m_dispatcher) WriteThrPckDescLen(m_context.settings, m_dispatcher->ComputeDescLenThreshold());
    m_dispatcher.reset();
    m_agents.Set(nullptr);
}

bool CAnalyzer::Drain(const std::stop_token& stop) {
    return m_grabber.Pages().WaitUntilRead(kForever, stop) && m_grabber.Valve().WaitUntilQueuesEmpty(stop);
}

bool CAnalyzer::Pause() {
    m_grabber.SuspendCapture();
    // Frames still in the pages would open new sessions after the parsers have closed theirs.
    m_grabber.Pages().WaitUntilRead(kPausePatience, {});
    return TellParsers(&CParser::Pause, "pausing");
}

bool CAnalyzer::Resume() {
    const bool obeyed = TellParsers(&CParser::Resume, "resuming");
    m_grabber.ResumeCapture();
    return obeyed;
}

CParser* CAnalyzer::GetParser(ParserId id) const {
    const auto index = static_cast<size_t>(id);
    return index < m_parsers.size() ? m_parsers[index].get() : nullptr;
}

std::optional<InternalStat> CAnalyzer::GetInternalStat() {
    if (m_stopped) return std::nullopt;
    InternalStat stat{.bytesPerSecond = Saturate32(m_grabber.GetThroughput()),
                      .droppedPackets = Saturate32(m_grabber.GetDropped()),
                      .pageMemory = Saturate32(m_grabber.GetPageMemoryInUse()),
                      .analyzerLoad = m_cpu.Measure()};
    for (size_t i = 0; i < kReportedParsers.size(); ++i) stat.parsers[i] = GetParser(kReportedParsers[i])->GetStats();
    return stat;
}

bool CAnalyzer::KillSession(const SessionViewItem& session) const {
    CParser* parser = ParserOf(session, "kill");
    return parser && parser->KillSession(session.sessionId);
}

bool CAnalyzer::LogSession(const SessionViewItem& session) const {
    CParser* parser = ParserOf(session, "log");
    return parser && parser->LogSession(session.sessionId);
}

bool CAnalyzer::ShowSession(const SessionViewItem& session) const {
    CParser* parser = ParserOf(session, "show");
    return parser && parser->ShowSession(session.sessionId);
}

void CAnalyzer::RepostListedSessions() const {
    for (const auto& parser : m_parsers) parser->RepostListedSessions();
}

bool CAnalyzer::OnEventsDBGhanged(std::optional<ParserId> id) const {
    if (!id) return TellParsers(&CParser::ReloadRules, "reloading");
    if (CParser* parser = GetParser(*id)) return parser->ReloadRules();
    TraceWrite("Error: OnEventsDBGhanged - Relevant Parser Was Not Found, ParserID:%d\r\n", *id);
    return false;
}

void CAnalyzer::RestartGVCPClient() {
    m_agents.Set(nullptr);
    if (m_stopped) return;

    const AgentList list = LoadAgentList(m_context.settings);
    const bool sniffUserNames = !list.useAgents;
    m_context.driver.SetGVCPAgents(sniffUserNames);
    m_agents.Set(std::make_shared<const CGVCPClient>(sniffUserNames ? std::vector<AgentAddress>{} : list.agents,
                                                     CBlowfish(m_context.settings), [this](const UserLogon& logon) {
                                                         if (m_context.options.ShowsUserStatistics())
                                                             m_users.SetStationUser(logon);
                                                     }));
}

AgentStatus CAnalyzer::GetGVCPAgentStatus(const AgentAddress& agent) const {
    const auto client = m_agents.Get();
    return client ? client->GetAgentStatus(agent) : AgentStatus::Idle;
}

bool CAnalyzer::TellParsers(bool (CParser::*order)(), std::string_view doing) const {
    bool allObeyed = true;
    for (const NamedParser& parser : kParsers) {
        if (std::invoke(order, GetParser(parser.id))) continue;
        TraceWrite("Error %s %s parser.\r\n", doing, order == &CParser::Pause ? parser.nameWhenPausing : parser.name);
        allObeyed = false;
    }
    return allObeyed;
}

CParser* CAnalyzer::ParserOf(const SessionViewItem& session, std::string_view command) const {
    if (m_stopped) return nullptr;
    const ServicePtr service = m_context.rules.Services().FindById(session.serviceId);
    if (!service) TraceWrite("Error: Invalid ServiceID:%d in %s session.\r\n", session.serviceId, command);
    return service ? GetParser(service->parser.parserId) : nullptr;
}

void CAnalyzer::StartDiskWatch() const {
    const auto raiseAlert = [this] {
        if (ActionPtr action = m_context.rules.GetLowDiskAction()) {
            m_context.actions.AddAction(ActionPacket::ForSystemAlert(SystemAlert::LowDiskSpace, std::move(action)));
        }
    };
    m_context.logs.GetDiskWatch().InitDiskWatch(m_context.logs.GetWorkspace(),
                                                std::max(0, m_context.rules.GetMinDiskSpace()), raiseAlert);
}

void OnLowSecurityViolation(const SecViolRecord& violation, const CRulesDB& rules, ActionSink& actions) {
    if (ActionPtr action = rules.FindActionBySpecId(static_cast<int32_t>(violation.kind))) {
        actions.AddAction(ActionPacket::ForViolation(violation, std::move(action)));
    }
}

}  // namespace ql
