#include "driver/FrameWriter.h"

#include "core/Checksum.h"
#include "platform/ByteWriter.h"

namespace ql {

void PutField16(MutableBytes bytes, size_t offset, uint16_t value) {
    bytes[offset] = static_cast<uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<uint8_t>(value);
}

void PutField32(MutableBytes bytes, size_t offset, uint32_t value) {
    PutField16(bytes, offset, static_cast<uint16_t>(value >> 16));
    PutField16(bytes, offset + 2, static_cast<uint16_t>(value));
}

void FinishIpHeader(MutableBytes datagram) {
    PutField16(datagram, HeaderField::kIpTotalLength, static_cast<uint16_t>(datagram.size()));
    PutField16(datagram, HeaderField::kIpChecksum, 0);
    if (const auto ip = ReadIpHeader(datagram))
        PutField16(datagram, HeaderField::kIpChecksum, InetChecksum(ip->header));
}

void FinishTransportChecksum(MutableBytes datagram) {
    const auto ip = ReadIpHeader(datagram);
    if (!ip) return;
    const size_t field = ip->protocol == IpProtocol::Tcp   ? HeaderField::kTcpChecksum
                         : ip->protocol == IpProtocol::Udp ? HeaderField::kUdpChecksum
                                                           : HeaderField::kIcmpChecksum;
    const auto transport = datagram.subspan(ip->header.size(), ip->payload.size());
    if (transport.size() < field + 2) return;

    PutField16(transport, field, 0);
    const uint16_t sum =
        ip->protocol == IpProtocol::Icmp ? InetChecksum(transport) : PseudoHeaderChecksum(ip->header, transport);
    const bool readsAsNone = sum == 0 && ip->protocol == IpProtocol::Udp;
    PutField16(transport, field, readsAsNone ? 0xFFFF : sum);
}

ByteBuffer BuildDatagram(Ipv4Address source, Ipv4Address dest, uint16_t identification, IpProtocol protocol,
                         ByteView transport) {
    constexpr uint16_t kVersionAndLength = 0x4500;
    constexpr uint8_t kTimeToLive = 64;
    ByteBuffer bytes;
    ByteWriter out(bytes);
    out.U16BE(kVersionAndLength);
    out.U16BE(0);
    out.U16BE(identification);
    out.U16BE(0);
    out.U8(kTimeToLive);
    out.U8(static_cast<uint8_t>(protocol));
    out.U16BE(0);
    out.Bytes(source.bytes);
    out.Bytes(dest.bytes);
    out.Bytes(transport);
    FinishIpHeader(bytes);
    FinishTransportChecksum(bytes);
    return bytes;
}

ByteBuffer BuildTcpDatagram(Ipv4Address source, Ipv4Address dest, uint16_t identification, const TcpHeader& tcp) {
    ByteBuffer bytes;
    ByteWriter out(bytes);
    out.U16BE(tcp.sourcePort);
    out.U16BE(tcp.destPort);
    out.U32BE(tcp.sequence);
    out.U32BE(tcp.acknowledgement);
    out.U8(static_cast<uint8_t>((kTcpHeaderSize + tcp.options.size()) / 4 << 4));
    out.U8(tcp.flags);
    out.U16BE(tcp.window);
    out.U32BE(0);
    out.Bytes(tcp.options);
    out.Bytes(tcp.payload);
    return BuildDatagram(source, dest, identification, IpProtocol::Tcp, bytes);
}

ByteBuffer BuildEthernetFrame(const MacAddress& source, const MacAddress& dest, ByteView datagram, VlanTags tags) {
    ByteBuffer bytes;
    ByteWriter out(bytes);
    out.Bytes(dest.bytes);
    out.Bytes(source.bytes);
    for (const uint32_t tag : {tags.outer, tags.inner}) {
        if (tag != 0) out.U32BE(tag);
    }
    out.U16BE(kEtherTypeIpv4);
    out.Bytes(datagram);
    return bytes;
}

}  // namespace ql
