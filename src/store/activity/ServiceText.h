// How the activity lists tell services apart, and the text that they show for one.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/Ids.h"
#include "core/ProtocolNames.h"
#include "driver/FrameHeaders.h"

namespace ql {

struct ServiceKey {
    static constexpr uint32_t kIsKnown = 1u << 30;        ///< the key is a service id or a session type
    static constexpr uint32_t kIsSessionType = 1u << 29;  ///< with kIsKnown

    uint32_t key = 0;    ///< without kIsKnown: the client port above the server port, each in network order
    uint32_t flags = 0;  ///< the IP protocol in the low half, and the bits above

    static ServiceKey OfPorts(IpProtocol protocol, uint16_t serverPort, uint16_t clientPort);
    static ServiceKey OfService(IpProtocol protocol, ServiceId service);
    static ServiceKey OfSessionType(IpProtocol protocol, SessionType type);

    IpProtocol Protocol() const { return static_cast<IpProtocol>(flags & 0xFF); }
    /// Of a key that is not known.
    uint16_t ServerPort() const { return __builtin_bswap16(static_cast<uint16_t>(key)); }
    uint16_t ClientPort() const { return __builtin_bswap16(static_cast<uint16_t>(key >> 16)); }
    bool IsKnown() const { return (flags & kIsKnown) != 0; }
    /// Other for services and ports.
    SessionType Type() const { return (flags & kIsSessionType) != 0 ? SessionType(key) : SessionType::Other; }

    bool operator==(const ServiceKey&) const = default;
};

/// The name of a service, or nothing for an unknown id.
using ServiceNames = std::function<std::optional<std::string>(ServiceId)>;

enum class PortsShown { Both, ServerOnly };

/// Such as "HTTP (World Wide Web)", "TCP:80 (1025)" or "TCP:80".
std::string FormatServiceName(ServiceKey service, const ServiceNames& names, PortsShown ports = PortsShown::Both);

}  // namespace ql
