/*
 * Packs a service into two 32-bit numbers and turns such a key back into text. The three factories
 * set the flag bits by which FormatServiceName later chooses between a looked-up name and protocol
 * with port numbers.
 */
#include "store/activity/ServiceText.h"

#include "core/Format.h"

namespace ql {
namespace {

constexpr size_t kLongestName = 127;

std::string_view NameOf(IpProtocol protocol) {
    const std::string_view name = IpProtocolName(protocol);
    return name.empty() ? "???" : name;
}

std::string KnownName(ServiceKey service, const ServiceNames& names) {
    if ((service.flags & ServiceKey::kIsSessionType) != 0) return std::string(GetProtocolName(service.Type()));
    // An empty lookup function counts as an unknown id, since calling it would throw.
    return GetProtocolName(SessionType::Other, names ? names(static_cast<ServiceId>(service.key)) : std::nullopt);
}

}  // namespace

ServiceKey ServiceKey::OfPorts(IpProtocol protocol, uint16_t serverPort, uint16_t clientPort) {
    // Server port 80 (0x0050) and client port 1025 (0x0401) give the key 0x01045000, from which
    // ServerPort and ClientPort swap the bytes back.
    return {uint32_t{__builtin_bswap16(clientPort)} << 16 | __builtin_bswap16(serverPort),
            static_cast<uint32_t>(protocol)};
}

ServiceKey ServiceKey::OfService(IpProtocol protocol, ServiceId service) {
    return {static_cast<uint32_t>(service), static_cast<uint32_t>(protocol) | kIsKnown};
}

ServiceKey ServiceKey::OfSessionType(IpProtocol protocol, SessionType type) {
    return {static_cast<uint32_t>(type), static_cast<uint32_t>(protocol) | kIsKnown | kIsSessionType};
}

std::string FormatServiceName(ServiceKey service, const ServiceNames& names, PortsShown ports) {
    const bool isIcmp = service.Protocol() == IpProtocol::Icmp;
    if (service.IsKnown() && !isIcmp) return KnownName(service, names).substr(0, kLongestName);

    const uint16_t serverPort = service.ServerPort();
    const uint16_t clientPort = service.ClientPort();
    // ICMP shows both numbers even when only the server port is asked for.
    if (ports == PortsShown::ServerOnly && !isIcmp) return Format("%s:%d", NameOf(service.Protocol()), serverPort);
    return Format("%s:%d (%d)", NameOf(service.Protocol()), serverPort, clientPort);
}

}  // namespace ql
