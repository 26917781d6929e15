#include "driver/Frame.h"

#include "core/Checksum.h"

namespace ql {

Frame::Kind Frame::Decode(const RawFrame& captured, Media media) {
    raw = captured;
    const auto linkHeader = ReadLinkHeader(media, raw.bytes);
    if (!linkHeader) return Kind::Malformed;
    link = *linkHeader;
    if (!link.CarriesIpv4()) return Kind::OtherProtocol;
    if (raw.strippedTag != 0) link.tags = {.outer = raw.strippedTag, .inner = link.tags.outer};

    const auto ipHeader = ReadIpHeader(raw.bytes.subspan(link.size));
    if (!ipHeader) return Kind::Malformed;
    ip = *ipHeader;
    const bool isTcp = ip.protocol == IpProtocol::Tcp;
    const bool isUdp = ip.protocol == IpProtocol::Udp;
    if (!isTcp && !isUdp && ip.protocol != IpProtocol::Icmp) return Kind::OtherProtocol;

    const bool isFirst = ip.FragmentOffset() == 0;
    tcp = isFirst && isTcp ? ReadTcpHeader(ip.payload) : std::nullopt;
    udp = isFirst && isUdp ? ReadUdpHeader(ip.payload) : std::nullopt;
    source = {ip.source, tcp ? tcp->sourcePort : udp ? udp->sourcePort : uint16_t{0}};
    dest = {ip.dest, tcp ? tcp->destPort : udp ? udp->destPort : uint16_t{0}};

    // Only TCP segments are ever merged beyond what a datagram can hold.
    const bool isMergeable = tcp && !ip.IsFragment();
    if (!isMergeable && ip.FragmentOffset() + ip.Datagram().size() > UINT16_MAX) return Kind::Malformed;
    if (ip.IsFragment()) return Kind::Wanted;
    const bool hasHeader = isTcp || isUdp ? HasPorts() : ip.payload.size() >= kIcmpHeaderSize;
    return hasHeader ? Kind::Wanted : Kind::Malformed;
}

bool Frame::HasSoundIpChecksum() const {
    return ip.totalLength == 0 || ip.checksum == 0 || InetChecksum(ip.header) == 0;
}

bool Frame::HasUnfinishedChecksum() const {
    if (raw.checksum == ChecksumState::AsOnTheWire || !HasPorts() || ip.IsFragment()) return false;
    if (raw.checksum == ChecksumState::LeftToCard) return true;

    // A sender that also leaves the cutting to its card may leave the length out of the sum.
    const uint16_t field = tcp ? tcp->checksum : udp->checksum;
    return field == PseudoHeaderSum(ip.header, static_cast<uint16_t>(ip.payload.size())) ||
           (ip.payload.size() > kEthernetMtu && field == PseudoHeaderSum(ip.header, 0));
}

}  // namespace ql
