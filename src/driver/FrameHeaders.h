// Readers for the link, IPv4, TCP and UDP headers of a frame. Numbers come out in host order; a header that is cut
// short or whose lengths do not fit yields nothing. The views point into the bytes that were read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/Address.h"
#include "platform/Bytes.h"

namespace ql {

enum class Media : uint8_t { Ethernet = 0, TokenRing = 1, Fddi = 2 };

/// Other numbers occur too.
enum class IpProtocol : uint8_t { None = 0, Icmp = 1, Tcp = 6, Udp = 17 };

/// "ICMP", "TCP" or "UDP"; empty for the others.
constexpr std::string_view IpProtocolName(IpProtocol protocol) {
    switch (protocol) {
        case IpProtocol::Icmp:
            return "ICMP";
        case IpProtocol::Tcp:
            return "TCP";
        case IpProtocol::Udp:
            return "UDP";
        case IpProtocol::None:
            break;
    }
    return {};
}

inline constexpr uint16_t kEtherTypeIpv4 = 0x0800;
inline constexpr size_t kEthernetAddressesSize = 12;
inline constexpr size_t kEthernetHeaderSize = 14;
inline constexpr size_t kEthernetMtu = 1500;
inline constexpr size_t kIpHeaderSize = 20;
inline constexpr size_t kTcpHeaderSize = 20;
inline constexpr size_t kUdpHeaderSize = 8;
inline constexpr size_t kIcmpHeaderSize = 8;

/// Up to two 802.1Q or 802.1ad tags, outermost first: the tag's type in the high half, its control word in the low.
struct VlanTags {
    uint32_t outer = 0;
    uint32_t inner = 0;

    bool IsEmpty() const { return outer == 0; }
};

struct LinkHeader {
    MacAddress dest;
    MacAddress source;
    uint16_t etherType = 0;
    size_t size = 0;  // where the datagram begins
    VlanTags tags;

    /// The top bit of the type's second byte does not count.
    bool CarriesIpv4() const { return (etherType & ~0x0080) == kEtherTypeIpv4; }
};

struct IpHeader {
    static constexpr uint16_t kDontFragment = 0x4000;
    static constexpr uint16_t kMoreFragments = 0x2000;
    static constexpr uint16_t kOffsetMask = 0x1FFF;
    static constexpr size_t kFragmentUnit = 8;  ///< fragment offsets count in these bytes

    Ipv4Address source;
    Ipv4Address dest;
    IpProtocol protocol = IpProtocol::None;
    uint16_t totalLength = 0;
    uint16_t identification = 0;
    uint16_t fragmentWord = 0;
    uint16_t checksum = 0;
    ByteView header;   // with its options
    ByteView payload;  // without the link's padding

    bool MoreFragments() const { return (fragmentWord & kMoreFragments) != 0; }
    size_t FragmentOffset() const { return static_cast<size_t>(fragmentWord & kOffsetMask) * kFragmentUnit; }
    bool IsFragment() const { return MoreFragments() || FragmentOffset() != 0; }
    ByteView Datagram() const { return {header.data(), header.size() + payload.size()}; }
};

namespace TcpFlag {
inline constexpr uint8_t kFin = 0x01;
inline constexpr uint8_t kSyn = 0x02;
inline constexpr uint8_t kRst = 0x04;
inline constexpr uint8_t kPsh = 0x08;
inline constexpr uint8_t kAck = 0x10;
inline constexpr uint8_t kUrg = 0x20;
inline constexpr uint8_t kCwr = 0x80;
}  // namespace TcpFlag

struct TcpHeader {
    uint16_t sourcePort = 0;
    uint16_t destPort = 0;
    uint32_t sequence = 0;
    uint32_t acknowledgement = 0;
    uint8_t flags = 0;
    uint16_t window = 0;
    uint16_t checksum = 0;
    ByteView options;
    ByteView payload;

    /// Whether all the given flags are set.
    bool Has(uint8_t wanted) const { return (flags & wanted) == wanted; }

    /// The sequence number that follows this segment; SYN and FIN count.
    uint32_t NextSequence() const {
        return sequence + static_cast<uint32_t>(payload.size()) + (Has(TcpFlag::kSyn) ? 1 : 0) +
               (Has(TcpFlag::kFin) ? 1 : 0);
    }
};

struct UdpHeader {
    uint16_t sourcePort = 0;
    uint16_t destPort = 0;
    uint16_t length = 0;
    uint16_t checksum = 0;
    ByteView payload;  // all that follows the header, whatever `length` says
};

/// `frame` may end with the link header. LLC/SNAP headers, source routes and VLAN tags belong to it.
std::optional<LinkHeader> ReadLinkHeader(Media media, ByteView frame);

/// A total length of 0, which a sender leaves for its card to fill, means all the bytes given.
std::optional<IpHeader> ReadIpHeader(ByteView datagram);

std::optional<TcpHeader> ReadTcpHeader(ByteView segment);
std::optional<UdpHeader> ReadUdpHeader(ByteView datagram);

/// The shift of the window-scale option among a SYN's options, at most 14.
std::optional<uint8_t> ReadWindowScale(ByteView tcpOptions);

/// Whether the ICMP, TCP or UDP checksum of a whole datagram is right; a UDP datagram sent without one passes.
bool HasRightTransportChecksum(const IpHeader& ip);

}  // namespace ql
