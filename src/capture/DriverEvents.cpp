#include "capture/DriverEvents.h"

#include <algorithm>
#include <array>

#include "actions/ActionPacket.h"
#include "core/Ascii.h"
#include "driver/CaptureDriver.h"
#include "engines/OemsDll.h"
#include "rules/RulesDB.h"
#include "store/tables/LoginUserTable.h"
#include "store/tables/StationTable.h"
#include "store/tables/TextTable.h"
#include "store/tree/SessionTrees.h"

namespace ql {
namespace {

bool NamesBinaryFile(std::string_view path) {
    constexpr std::array kEndings{".GIF", ".BMP", ".TIF", ".ZIP", ".EXE", ".JPG"};
    return std::ranges::any_of(kEndings, [=](const char* ending) { return EndsWithNoCase(path, ending); });
}

// With its question mark.
std::string QueryOf(std::string_view request) {
    const std::string_view target = GetRequestTarget(request).substr(0, kMaxUrlLength);
    return ToLower(target.substr(std::min(target.find('?'), target.size())));
}

EventRecord BlockedRecord(const ActionPacket& alert) {
    return {.sessionType = alert.sessionType,
            .client = alert.clientStationId,
            .server = alert.serverStationId,
            .startTime = static_cast<int32_t>(alert.startTime),
            .eventId = alert.eventId,
            .url = alert.urlPathId,
            .serviceOrActivity = alert.sessionType == SessionType::Other ? alert.serviceId : 0,
            .clientUser = alert.ntUserId,
            .hostName = alert.hostNameId};
}

}  // namespace

void DriverEvents::HandleDriverEvent(EventId event, const CPacket& packet) {
    Report(Blocker::Driver, event, packet);
}

void DriverEvents::HandleNetGameBlocker(NetGame game, const CPacket& packet) const {
    CPacket withoutService = packet;
    withoutService.service = nullptr;
    const EventId event = game == NetGame::Doom ? BuiltInEvent::kDoom : BuiltInEvent::kQuake;
    m_context.trees.AddToDBQueue(true, BlockedRecord(Describe(event, withoutService)), TreeFlag::kLeaf);
}

bool DriverEvents::Block(const BlockOrder& order) {
    const auto& [protocol, client, server, user] = order.endpoints;
    bool sent = false;
    for (const ByteBuffer& frame : order.frames) sent |= m_context.driver.SendPacket(order.adapter, frame);
    m_context.driver.AddDynBlocker({.client = {client.ip, client.port}, .server = {server.ip, server.port}});
    if (sent) {
        Report(Blocker::Session, order.event,
               {.protocol = protocol, .client = client, .server = server, .service = &order.service});
    }
    return sent;
}

void DriverEvents::Report(Blocker blocker, EventId event, const CPacket& packet) {
    ActionPacket alert = Describe(event, packet);
    if (!FindAction(blocker, alert)) return;
    const bool isWebRequest =
        blocker == Blocker::Driver && packet.service && packet.service->parser.parserId == ParserId::Http;
    if (isWebRequest && !DescribeRequest(AsText(packet.payload), alert)) return;

    if (!alert.action || alert.action->Has(ActionKind::Log)) {
        alert.record = BlockedRecord(alert);
        alert.record.logId = static_cast<LogId>(blocker);
        alert.recordCode = TreeFlag::kLeaf;
        alert.blockedTree = true;
    }
    alert.runKinds = blocker == Blocker::Driver || event == BuiltInEvent::kUserIntervention;
    if (alert.runKinds || alert.blockedTree) m_context.actions.AddAction(std::move(alert));
}

// False when the block is not to be reported. The user's own intervention needs no event.
bool DriverEvents::FindAction(Blocker blocker, ActionPacket& alert) {
    const EventPtr event = m_context.rules.Events().FindById(alert.eventId);
    if (event && !event->IsDeleted()) {
        alert.action = event->GetAction();
        return true;
    }
    if (!event && alert.eventId == BuiltInEvent::kUserIntervention) return true;

    if (!m_complaints.Allow()) return false;
    if (event) {
        TraceWrite("Error: got a deleted EventID from drv, ID:%d.\r\n", alert.eventId);
    } else if (blocker == Blocker::Driver) {
        TraceWrite("Error Getting Blocker Data By ID:%d\r\n", alert.eventId);
    } else {
        TraceWrite("Error Getting Rule Data By ID:%d\r\n", alert.eventId);
    }
    return false;
}

ActionPacket DriverEvents::Describe(EventId event, const CPacket& packet) const {
    ActionPacket alert;
    alert.matchedByDriver = true;
    alert.eventId = event;
    alert.startTime = alert.endTime = Clock::Now();
    alert.sessionType = SessionType::Other;
    if (packet.service) {
        alert.sessionType = packet.service->GetSessionType();
        alert.serviceId = packet.service->id;
        alert.serviceName = packet.service->name;
    }

    const auto stationOf = [&](CStationTable& table, const PacketSide& side) {
        return table.AddStation({.ip = side.ip, .mac = side.mac, .category = alert.sessionType, .mayBeForged = true});
    };
    alert.clientMac = packet.client.mac;
    alert.clientIp = packet.client.ip;
    alert.clientPort = packet.client.port;
    alert.clientStationId = stationOf(m_context.clients, packet.client);
    alert.serverMac = packet.server.mac;
    alert.serverIp = packet.server.ip;
    alert.serverPort = packet.server.port;
    alert.serverStationId = stationOf(m_context.servers, packet.server);
    if (const auto login = m_context.loginUsers.FindUser(alert.clientStationId)) alert.ntUserId = login->user;
    return alert;
}

// False for the pictures and archives that the user does not want to hear of.
bool DriverEvents::DescribeRequest(std::string_view request, ActionPacket& alert) const {
    const auto url = ParseRequestUrl(request);
    if (!url || url->method != HttpMethod::Get) {
        alert.urlPathId = m_context.miscTexts.GetId("<Unknown>");
        return true;
    }
    if (!m_context.rules.ShowHttpBinaries() && NamesBinaryFile(url->path)) return false;

    const std::string path = url->path + QueryOf(request);
    alert.urlSchemeId = m_context.miscTexts.GetId(url->scheme);
    alert.urlPathId = m_context.miscTexts.GetId(path);
    alert.urlPort = url->port;
    alert.urlHostId = alert.serverStationId;
    if (url->absolute) {
        alert.urlHostId = alert.realServerId =
            m_context.servers.AddStation({.name = url->host, .category = alert.sessionType});
    }

    const std::string serverName = m_context.servers.GetNameById(alert.serverStationId);
    const auto hostField = FindRequestField(request, "Host");
    if (hostField && !hostField->empty() && !EqualsNoCase(*hostField, serverName)) {
        alert.hostNameId = m_context.miscTexts.GetId(hostField->substr(0, kMaxUrlLength));
    }

    const std::string& host = url->host.empty() ? serverName : url->host;
    const UrlCategories categories = m_context.engines.GetURLCategories("http://" + host + path);
    alert.urlCategories = {categories.category1, categories.category2};
    return true;
}

}  // namespace ql
