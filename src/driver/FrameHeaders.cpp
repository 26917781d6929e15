#include "driver/FrameHeaders.h"

#include <algorithm>

#include "core/Checksum.h"
#include "platform/ByteReader.h"

namespace ql {
namespace {

constexpr uint16_t kEtherTypeVlan = 0x8100;
constexpr uint16_t kEtherTypeServiceVlan = 0x88A8;
constexpr size_t kTokenRingControlBytes = 2;  // access control and frame control
constexpr size_t kFddiControlBytes = 1;       // frame control
constexpr uint8_t kTokenRingRoutingBit = 0x80;
constexpr uint8_t kFddiRoutingBit = 0x01;
constexpr uint8_t kRouteLengthMask = 0x1F;

// Token Ring and FDDI announce a source route by a bit of the source address.
void SkipSourceRoute(ByteReader& in, const MacAddress& source, uint8_t routingBit) {
    if ((source.bytes[0] & routingBit) == 0) return;
    ByteReader route = in;
    in.Skip(route.U8() & kRouteLengthMask);
}

void SkipSnapHeader(ByteReader& in) {
    constexpr uint32_t kSnap = 0xAAAA0300;
    constexpr size_t kSnapSize = 6;  // the LLC header and the organisation code before the type
    if (ByteReader ahead = in; ahead.U32BE() == kSnap) in.Skip(kSnapSize);
}

}  // namespace

std::optional<LinkHeader> ReadLinkHeader(Media media, ByteView frame) {
    // Checked once here, the header's fixed fields need no check each.
    if (media > Media::Fddi || frame.size() < kEthernetHeaderSize) return std::nullopt;
    ByteReader in(frame);
    in.Skip(media == Media::TokenRing ? kTokenRingControlBytes : media == Media::Fddi ? kFddiControlBytes : 0);
    LinkHeader link;
    link.dest = in.Read<MacAddress>();
    link.source = in.Read<MacAddress>();
    if (media != Media::Ethernet)
        SkipSourceRoute(in, link.source, media == Media::TokenRing ? kTokenRingRoutingBit : kFddiRoutingBit);
    SkipSnapHeader(in);
    link.etherType = in.U16BE();
    for (uint32_t* tag : {&link.tags.outer, &link.tags.inner}) {
        if (media != Media::Ethernet) break;
        if (link.etherType != kEtherTypeVlan && link.etherType != kEtherTypeServiceVlan) break;
        *tag = uint32_t{link.etherType} << 16 | in.U16BE();
        link.etherType = in.U16BE();
    }
    if (in.Overrun()) return std::nullopt;
    link.size = in.Position();
    return link;
}

std::optional<IpHeader> ReadIpHeader(ByteView datagram) {
    if (datagram.size() < kIpHeaderSize) return std::nullopt;
    ByteReader in(datagram);
    IpHeader ip;
    const uint8_t versionAndLength = in.U8();
    in.Skip(1);
    ip.totalLength = in.U16BE();
    ip.identification = in.U16BE();
    ip.fragmentWord = in.U16BE();
    in.Skip(1);
    ip.protocol = IpProtocol{in.U8()};
    ip.checksum = in.U16BE();
    ip.source = in.Read<Ipv4Address>();
    ip.dest = in.Read<Ipv4Address>();

    const size_t headerSize = (versionAndLength & 0x0FU) * 4;
    const size_t size = ip.totalLength != 0 ? ip.totalLength : datagram.size();
    if (in.Overrun() || versionAndLength >> 4 != 4) return std::nullopt;
    if (headerSize < kIpHeaderSize || headerSize > size || size > datagram.size()) return std::nullopt;
    ip.header = datagram.first(headerSize);
    ip.payload = datagram.subspan(headerSize, size - headerSize);
    return ip;
}

std::optional<TcpHeader> ReadTcpHeader(ByteView segment) {
    if (segment.size() < kTcpHeaderSize) return std::nullopt;
    ByteReader in(segment);
    TcpHeader tcp;
    tcp.sourcePort = in.U16BE();
    tcp.destPort = in.U16BE();
    tcp.sequence = in.U32BE();
    tcp.acknowledgement = in.U32BE();
    const size_t headerSize = static_cast<size_t>(in.U8() >> 4) * 4;
    tcp.flags = in.U8();
    tcp.window = in.U16BE();
    tcp.checksum = in.U16BE();
    if (headerSize < kTcpHeaderSize || headerSize > segment.size()) return std::nullopt;
    tcp.options = segment.subspan(kTcpHeaderSize, headerSize - kTcpHeaderSize);
    tcp.payload = segment.subspan(headerSize);
    return tcp;
}

std::optional<UdpHeader> ReadUdpHeader(ByteView datagram) {
    ByteReader in(datagram);
    const UdpHeader udp{.sourcePort = in.U16BE(),
                        .destPort = in.U16BE(),
                        .length = in.U16BE(),
                        .checksum = in.U16BE(),
                        .payload = in.Rest()};
    if (in.Overrun() || udp.length < kUdpHeaderSize) return std::nullopt;
    return udp;
}

std::optional<uint8_t> ReadWindowScale(ByteView tcpOptions) {
    enum Option : uint8_t { kEnd = 0, kPadding = 1, kWindowScale = 3 };
    constexpr uint8_t kLargestShift = 14;
    ByteReader in(tcpOptions);
    for (uint8_t kind = in.U8(); kind != kEnd && !in.Overrun(); kind = in.U8()) {
        if (kind == kPadding) continue;
        const uint8_t length = in.U8();
        if (length < 2) break;
        const ByteView value = in.Bytes(length - 2U);
        if (kind == kWindowScale && value.size() == 1) return std::min(value[0], kLargestShift);
    }
    return std::nullopt;
}

bool HasRightTransportChecksum(const IpHeader& ip) {
    if (ip.protocol == IpProtocol::Icmp) return InetChecksum(ip.payload) == 0;
    if (ip.protocol == IpProtocol::Udp) {
        const auto udp = ReadUdpHeader(ip.payload);
        if (udp && udp->checksum == 0) return true;
    }
    return PseudoHeaderChecksum(ip.header, ip.payload) == 0;
}

}  // namespace ql
