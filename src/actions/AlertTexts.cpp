#include "actions/AlertTexts.h"

#include "actions/RuleDirectory.h"
#include "core/Ascii.h"
#include "core/Format.h"
#include "core/text/CodePage.h"
#include "store/log/SessionFile.h"
#include "store/log/SessionLogFolder.h"
#include "store/tables/StationTable.h"
#include "store/tables/TextTable.h"

namespace ql {
namespace {

constexpr uint16_t kHttpPort = 80;
constexpr Duration kLockPatience = 10ms;

std::optional<StationId> Find(const CStationTable& table, StationId id, Ipv4Address ip, MacAddress mac) {
    if (id == ActionPacket::kNotLookedUp) id = table.FindStation(ip, mac);
    return id > 0 ? std::optional(id) : std::nullopt;
}

std::string NameOr(const CStationTable& table, std::optional<StationId> id, Ipv4Address ip) {
    const std::optional<StationInfo> station = id ? table.GetStation(*id) : std::nullopt;
    return station ? station->name : ip.ToString();
}

}  // namespace

std::string OneLine(std::string_view captured) {
    std::string line = BlankControls(ToDisplayUtf8(captured));
    // U+0080 to U+009F are controls too: among them a line break and the start of a terminal command.
    for (size_t at = 0; (at = line.find('\xC2', at)) != std::string::npos; ++at) {
        if ((line[at + 1] & 0xE0) == 0x80) line.replace(at, 2, " ");
    }
    return line;
}

std::string FormatAlertTime(Seconds time) {
    return FormatLocalTime(time, "%d/%m/%Y , %H:%M:%S");
}

std::optional<StationId> AlertTexts::ClientStation() const {
    return Find(m_tables.clients, m_packet.clientStationId, m_packet.clientIp, m_packet.clientMac);
}

std::optional<StationId> AlertTexts::ServerStation() const {
    return Find(m_tables.servers, m_packet.serverStationId, m_packet.serverIp, m_packet.serverMac);
}

std::string AlertTexts::ClientName() const {
    return NameOr(m_tables.clients, ClientStation(), m_packet.clientIp);
}

std::string AlertTexts::ConnectedServerName() const {
    return NameOr(m_tables.servers, ServerStation(), m_packet.serverIp);
}

std::string AlertTexts::ServerName() const {
    if (m_packet.realServerId == 0) return ConnectedServerName();
    return m_packet.realServerId == kNoStation ? "" : m_tables.servers.GetNameById(m_packet.realServerId);
}

std::string AlertTexts::ProxyName() const {
    return m_packet.realServerId == 0 ? "" : ConnectedServerName();
}

std::string AlertTexts::MiscText(TextId id) const {
    return id > 0 ? m_tables.texts.GetText(id) : "";
}

std::string AlertTexts::UserText(TextId id) const {
    return id > 0 ? m_tables.users.GetText(id) : "";
}

std::string AlertTexts::ProtocolName() const {
    if (!m_packet.HasEvent()) return {};
    if (m_packet.sessionType != SessionType::Other) return std::string(GetProtocolName(m_packet.sessionType));
    const std::optional<RuleDirectory::Service> service = m_tables.rules.DescribeService(m_packet.serviceId);
    return GetProtocolName(SessionType::Other, service ? std::optional(service->name) : std::nullopt);
}

std::string AlertTexts::FullUrl() const {
    if (!m_packet.fullUrl.empty() || m_packet.urlSchemeId == 0) return m_packet.fullUrl;
    std::string host = MiscText(m_packet.hostNameId);
    if (host.empty()) host = m_packet.urlHostId > 0 ? m_tables.servers.GetNameById(m_packet.urlHostId) : ServerName();
    const bool needsPort = m_packet.urlPort != 0 && m_packet.urlPort != kHttpPort && host.find(':') == host.npos;
    if (needsPort) host += Format(":%d", m_packet.urlPort);
    return MiscText(m_packet.urlSchemeId) + host + MiscText(m_packet.urlPathId);
}

std::string AlertTexts::LogPath() const {
    const std::optional<LogId> log = m_packet.SessionLog();
    if (!log) return {};
    // Whoever is told the path may open it, and a young log is still only in memory.
    SessionFile file(m_tables.logs);
    if (m_tables.logs.Exists(*log) && file.OpenById(*log, LogAccess::Read, kLockPatience) == LogOpenResult::Opened)
        file.Flush();
    return m_tables.logs.GetPath(*log);
}

std::optional<std::string> AlertTexts::EventName() const {
    const std::optional<RuleDirectory::Event> event = m_tables.rules.DescribeEvent(m_packet.eventId);
    return event ? std::optional(event->name) : std::nullopt;
}

}  // namespace ql
