#include <array>

#include "actions/Alert.h"
#include "actions/RuleDirectory.h"
#include "actions/export/ExportFormats.h"
#include "core/Ascii.h"
#include "driver/FrameHeaders.h"
#include "store/MyNetwork.h"
#include "store/tables/StationTable.h"

namespace ql {
namespace {

// A text cut or filled with blanks to its width.
template <size_t kWidth>
struct Column {
    Column(std::string_view text = {}) {
        bytes.fill(' ');
        BlankControls(text).copy(bytes.data(), kWidth);
    }
    Column(const std::string& text) : Column(std::string_view(text)) {}
    Column(const char* text) : Column(std::string_view(text)) {}

    std::array<char, kWidth> bytes;
};

struct Opening {
    Column<1> recordType;
    Column<15> client;
    Column<15> insideAddress;
    Column<8> date;
    Column<6> time;
};

struct SessionData {
    Opening opening;
    Column<6> duration;
    Column<16> clientBytes;
    Column<16> serverBytes;
    Column<15> outsideAddress;
    Column<1> direction;
    Column<5> serverPort;
    Column<12> unused1{};
    Column<100> url;
    Column<15> mailSender;
    Column<35> unused2{};
    Column<15> mailReader;
    Column<35> unused3{};
};
static_assert(sizeof(SessionData) == 316);

struct SecurityData {
    Opening opening;
    Column<15> outsideAddress;
    Column<1> direction;
    Column<5> firstPort;
    Column<5> secondPort;
    Column<3> protocol;
    Column<3> unused1{};
    Column<10> event;
    Column<15> unused2{};
    Column<3> eventCode;
};
static_assert(sizeof(SecurityData) == 105);

std::string UrlText(const Alert& alert) {
    const ActionPacket& packet = alert.Packet();
    switch (packet.sessionType) {
        case SessionType::Http: {
            const std::string host =
                packet.urlHostId > 0 ? alert.Tables().servers.GetNameById(packet.urlHostId) : alert.ServerName();
            return alert.MiscText(packet.urlSchemeId) + host + alert.MiscText(packet.urlPathId);
        }
        case SessionType::Ftp:
            return "ftp://" + alert.ConnectedServerName();
        case SessionType::Telnet:
            return "telnet://" + alert.ConnectedServerName();
        default:
            return {};
    }
}

const char* DirectionLetter(AlertDirection direction) {
    if (direction == AlertDirection::Unknown) return "U";
    return direction == AlertDirection::Outbound ? "O" : "I";
}

const char* ProtocolText(const Alert& alert) {
    const std::optional<RuleDirectory::Service> service =
        alert.Tables().rules.DescribeService(alert.Packet().serviceId);
    if (service && IpProtocol{service->ipProtocol} == IpProtocol::Tcp) return "TCP";
    return service && IpProtocol{service->ipProtocol} == IpProtocol::Udp ? "UDP" : "";
}

SessionData DescribeSession(const Alert& alert, const Opening& opening, Ipv4Address outside) {
    const ActionPacket& packet = alert.Packet();
    const auto clientIf = [&](SessionType type) {
        return packet.HasEvent() && packet.sessionType == type ? opening.client : "";
    };
    return {.opening = opening,
            .duration = std::to_string(packet.Duration()),
            .clientBytes = std::to_string(packet.clientBytes),
            .serverBytes = std::to_string(packet.serverBytes),
            .outsideAddress = outside.ToString(),
            .direction = DirectionLetter(packet.direction),
            .serverPort = std::to_string(packet.serverPort),
            .url = UrlText(alert),
            .mailSender = clientIf(SessionType::Smtp),
            .mailReader = clientIf(SessionType::Pop3)};
}

SecurityData DescribeSecurity(const Alert& alert, Opening opening, Ipv4Address outside) {
    const ActionPacket& packet = alert.Packet();
    const bool inbound = packet.direction == AlertDirection::Inbound;
    const std::optional<std::string> event = alert.EventName();
    opening.recordType = "2";
    return {.opening = opening,
            .outsideAddress = outside.ToString(),
            .direction = DirectionLetter(packet.direction),
            .firstPort = std::to_string(inbound ? packet.serverPort : packet.clientPort),
            .secondPort = std::to_string(inbound ? packet.clientPort : packet.serverPort),
            .protocol = ProtocolText(alert),
            .event = event.value_or(""),
            .eventCode = event ? "100" : ""};
}

}  // namespace

std::string FormatTelemateRecords(const Alert& alert) {
    const ActionPacket& packet = alert.Packet();
    const NetworkDefinition& network = alert.Services().network.Definition();
    const AddressClass client = network.Classify(packet.clientIp);
    const AddressClass server = network.Classify(packet.serverIp);
    if (client == server || client == AddressClass::Undefined || server == AddressClass::Undefined) return {};

    const Ipv4Address inside = client == AddressClass::Internal ? packet.clientIp : packet.serverIp;
    const Ipv4Address outside = client == AddressClass::Internal ? packet.serverIp : packet.clientIp;
    // The hour has no leading zero.
    const Opening opening{"1", alert.ClientName(), inside.ToString(), FormatLocalTime(packet.startTime, "%Y%m%d"),
                          FormatLocalTime(packet.startTime, "%-H%M%S")};
    std::string records(AsText(BytesOf(DescribeSession(alert, opening, outside))));
    return records += AsText(BytesOf(DescribeSecurity(alert, opening, outside)));
}

}  // namespace ql
