// A captured frame with its headers read, as the driver works on it.
#pragma once

#include <optional>

#include "driver/CaptureRecord.h"
#include "driver/adapters/Adapter.h"

namespace ql {

struct Frame {
    enum class Kind { Wanted, OtherProtocol, Malformed };

    /// The other members mean something only when this returns Wanted.
    Kind Decode(const RawFrame& raw, Media media);

    bool HasPorts() const { return tcp || udp; }
    ByteView Payload() const { return tcp ? tcp->payload : udp ? udp->payload : ByteView{}; }

    /// Whether the sender left the transport checksum for its network card to compute.
    bool HasUnfinishedChecksum() const;
    /// Whether the IP header's checksum is right, or left for the card to compute.
    bool HasSoundIpChecksum() const;

    /// Whether the receiver will accept the transport checksum.
    bool IsIntact() const { return HasUnfinishedChecksum() || ip.IsFragment() || HasRightTransportChecksum(ip); }

    RawFrame raw;
    LinkHeader link;
    IpHeader ip;
    std::optional<TcpHeader> tcp;  ///< neither for ICMP, nor for a fragment that lacks the header
    std::optional<UdpHeader> udp;
    Endpoint source;
    Endpoint dest;
};

/// What the driver has decided about a frame.
struct Verdict {
    enum class Way : uint8_t {
        Excluded,
        Parse,
        Blocked,      ///< for statistics only, but delivered in every mode
        Unmonitored,  ///< for statistics only
    };

    Way way = Way::Unmonitored;
    NetGame netGameHit = NetGame::None;
    int32_t match = kNoDriverMatch;
};

}  // namespace ql
