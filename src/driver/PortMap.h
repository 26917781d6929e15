// Finds the service of a TCP or UDP frame by its ports, and with it which side is the client. The driver and the
// analyzer share it so that they agree on every frame.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "driver/FrameHeaders.h"

namespace ql {

struct PortRange {
    uint16_t low = 0;
    uint16_t high = 0;  // inclusive

    bool operator==(const PortRange&) const = default;
};

/// Whether `second` is the likelier server port: a well-known port before others, the smaller of two well-known
/// ports, the larger of two others.
constexpr bool IsServerPort(uint16_t first, uint16_t second) {
    constexpr uint16_t kFirstUserPort = 1024;
    if (first < kFirstUserPort && second < kFirstUserPort) return second <= first;
    if (first >= kFirstUserPort && second >= kFirstUserPort) return second >= first;
    if (first == kFirstUserPort || second == kFirstUserPort) return second == kFirstUserPort;
    return second < kFirstUserPort;
}

/// A flat table from protocol and port to an index into the owner's list of services. Not locked.
class PortMap {
public:
    struct Hit {
        uint32_t index = 0;
        bool fromClient = false;
    };

    /// Where ranges overlap, the one added last wins. Protocols other than TCP and UDP are ignored.
    void Add(IpProtocol protocol, PortRange range, uint32_t index);

    std::optional<uint32_t> FindByPort(IpProtocol protocol, uint16_t port) const {
        if (!HasPorts(protocol)) return std::nullopt;
        const uint32_t index = m_indexes[Slot(protocol, port)];
        return index == kNone ? std::nullopt : std::optional(index);
    }

    /// Tries the likelier server port first, then the other.
    std::optional<Hit> Find(IpProtocol protocol, uint16_t sourcePort, uint16_t destPort) const {
        const bool toServer = IsServerPort(sourcePort, destPort);
        if (const auto index = FindByPort(protocol, toServer ? destPort : sourcePort)) return Hit{*index, toServer};
        if (const auto index = FindByPort(protocol, toServer ? sourcePort : destPort)) return Hit{*index, !toServer};
        return std::nullopt;
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr size_t kPortCount = 65536;

    static bool HasPorts(IpProtocol protocol) { return protocol == IpProtocol::Tcp || protocol == IpProtocol::Udp; }
    static size_t Slot(IpProtocol protocol, size_t port) {
        return (protocol == IpProtocol::Udp ? kPortCount : 0) + port;
    }

    std::vector<uint32_t> m_indexes = std::vector<uint32_t>(2 * kPortCount, kNone);
};

}  // namespace ql
