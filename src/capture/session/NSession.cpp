#include "capture/session/NSession.h"

#include "actions/ActionPacket.h"
#include "capture/session/SessionTable.h"
#include "core/text/CodePage.h"
#include "store/tables/StationTable.h"
#include "store/tables/TextTable.h"
#include "store/tree/TreeNode.h"

namespace ql {

CNSession::CNSession(Flow& flow)
    : m_flow(flow), m_id(Context().nextSessionId++), m_data(Context().logs, flow.Table().Memory()) {}

CNSession::CNSession(CNSession* parent)
    : m_flow(parent->m_flow),
      m_parent(parent),
      m_id(Context().nextSessionId++),
      m_data(Context().logs, m_flow.Table().Memory()) {}

CNSession::~CNSession() {
    PostSessionEnd();
}

ParserContext& CNSession::Context() const {
    return m_flow.Table().Context();
}

void CNSession::Store(Direction direction, std::string_view bytes, FragmentKind kind) {
    if (!m_open) return;
    if (m_data.MustPageOut()) PageOut();
    m_data.Append(direction, kind, bytes);
    m_lastActivity = Clock::Now();
}

void CNSession::StoreFragment(Direction direction, std::string_view bytes, FragmentKind kind) {
    CompleteFragment();
    Store(direction, bytes, kind);
    CompleteFragment();
}

void CNSession::ReserveRoom(Direction direction, size_t length) {
    if (m_open) m_data.Reserve(direction, length);
}

void CNSession::CheckRules() {
    CompleteFragment();
    if (!m_open || m_checkedEnd == m_data.All().end) return;
    Check(CheckKind::Block);
    m_checkedEnd = m_data.All().end;
    // The user can open the log of a reported session at any time.
    if (m_alert) WriteToSessionFile();
    if (m_data.IsWorthPagingOut()) PageOut();
}

void CNSession::SendBlockToRules() {
    const std::optional<CFragment> last = m_data.InMemory().Open();
    if (!last || !IsTrailBytePos(last->text, last->text.size())) return CheckRules();
    const char leadByte = m_data.TakeLastByte();
    CheckRules();
    Store(last->direction, {&leadByte, 1}, last->kind);
}

void CNSession::CheckImmediateRules() {
    if (m_open) Check(CheckKind::Immediate);
}

void CNSession::MoveFragments(FragmentNumber first, CNSession& child) {
    m_data.MoveTo(std::max(first, m_checkedEnd), child.m_data);
}

void CNSession::AddChild(CNSession& child) {
    child.WriteToSessionFile();
    child.CloseData();
}

void CNSession::CloseData() {
    if (!m_open) return;
    OnClose();
    m_open = false;
    m_endTime = Clock::Now();
    PostSessionEnd();
    CompleteFragment();
    Check(CheckKind::Closing);
    EndSession();
}

void CNSession::EndSession() {
    const bool scanned = NeedsVirusCheck();
    if (scanned && !m_alert) {
        CRulePacket packet{.kind = CheckKind::Closing, .range = m_data.All()};
        PrepareAlert(packet, m_violatedBy);
    }
    // A log that is not kept lives on while it has children that are, so it must be whole too.
    if (m_alert || m_data.Log().Exists()) WriteToSessionFile();
    if (!m_alert) return m_data.Log().Discard();
    if (!m_data.Log().Keep()) TraceLogFailure("Error writing session file when closing session.\r\n");

    ActionPacket& alert = *m_alert;
    alert.endTime = m_endTime;
    alert.record.lastTime = static_cast<int32_t>(m_endTime);
    alert.finished = true;
    alert.runKinds = scanned;
    alert.recordCode = scanned ? alert.recordCode | TreeFlag::kNeverMerge | TreeFlag::kEnded : TreeFlag::kEnded;
    (scanned ? Context().virusCheck : Context().actions).AddAction(std::move(alert));
}

void CNSession::WriteOn() {
    if (!m_open) return;
    CompleteFragment();
    const bool created = !m_data.Log().Exists();
    WriteToSessionFile();
    // Nor may a new log keep it in memory, as the logs of many others beside it would. Later records gather as usual.
    if (created && !m_data.Log().Flush()) TraceLogFailure("Error writing fragment to session file.\r\n");
    m_data.PageOutAll();
}

void CNSession::PageOut() {
    WriteToSessionFile();
    m_data.PageOut();
}

void CNSession::WriteToSessionFile() {
    SessionLog& log = m_data.Log();
    if (!log.Exists() && !CreateSessionFile()) TraceLogFailure("Error cannot create session log file.\r\n");
    if (!log.Write(m_data.InMemory())) TraceLogFailure("Error writing fragment to session file.\r\n");
}

bool CNSession::CreateSessionFile() {
    if (m_parent) return CreateChildSessionFile();
    m_flow.ClaimStations();
    if (!m_data.Log().Create()) return false;
    if (!WriteHeaderRecord()) TraceLogFailure("Error cannot write session log headers.\r\n");
    return true;
}

bool CNSession::CreateChildSessionFile() {
    // The link must follow all that the parent has stored so far.
    m_parent->CompleteFragment();
    m_parent->WriteToSessionFile();
    return m_data.Log().CreateBelow(m_parent->m_data.Log());
}

bool CNSession::WriteHeaderRecord() {
    const auto& [protocol, client, server, user] = Endpoints();
    const SessionAddressBlock addresses{
        .clientMac = client.mac,
        .serverMac = server.mac,
        .clientIp = client.ip,
        .serverIp = server.ip,
        .clientPort = client.port,
        .serverPort = server.port,
        .client = Context().clients.GetLogName(client.station),
        .server = Context().servers.GetLogName(server.station),
    };
    const LogRecordType type = protocol == IpProtocol::Tcp ? LogRecordType::TcpAddresses : LogRecordType::UdpAddresses;
    return m_data.Log().WriteHeaderRecord(type, addresses, user > 0 ? Context().userNames.GetText(user) : "");
}

void CNSession::TraceLogFailure(std::string_view line) const {
    // A full disk fails every session alike.
    if (Context().logFailures.Allow()) TraceWrite(line);
}

}  // namespace ql
