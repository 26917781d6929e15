#include "capture/decode/FrameDecoder.h"

#include "core/Checksum.h"
#include "platform/ByteReader.h"
#include "store/tables/RouterTable.h"

namespace ql {
namespace {

using namespace std::string_view_literals;

bool IsAcceptedEtherType(uint16_t type) {
    constexpr uint16_t kIgnoredBit = 0x0080;
    switch (type & ~kIgnoredBit) {
        case kEtherTypeIpv4:
        case 0x0806:
        case 0x0835:
            return true;
        default:
            return false;
    }
}

bool VerifyIPHeaderChecksum(const IpHeader& ip) {
    return ip.dest == kBroadcastIp || InetChecksum(ip.header) == 0;
}

bool IsGroupAddress(MacAddress mac) {
    return (mac.bytes[0] & 0x01) != 0;
}

// A name-service request that says it is broadcast, or asks for the status of any node (RFC 1002).
bool IsNetBiosBroadcast(const CPacket& packet) {
    constexpr uint16_t kNameServicePort = 137;
    constexpr uint16_t kBroadcastFlag = 0x0010;
    constexpr uint16_t kRecursionDesired = 0x0100;
    constexpr auto kWildcardStatusRequest =
        "\0\1\0\0\0\0\0\0\x20"
        "CKAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\0\0\x21\0\1"sv;
    if (packet.protocol != IpProtocol::Udp) return false;
    if (packet.client.port != kNameServicePort || packet.server.port != kNameServicePort) return false;

    ByteReader in(packet.payload);
    in.Skip(sizeof(uint16_t));
    const uint16_t flags = in.U16BE();
    return (flags & kBroadcastFlag) != 0 ||
           ((flags & kRecursionDesired) == 0 && AsText(in.Rest()).starts_with(kWildcardStatusRequest));
}

}  // namespace

DecodeOutcome FrameDecoder::Decode(const CaptureRecord& record, DecodedFrame& frame) {
    // The link header is used where it was read: a copy of it, read back at once in wider words, would wait for the
    // narrower writes that made it.
    const auto link = ReadLinkHeader(record.media, record.linkHeader);
    const bool linkAccepted = link && IsAcceptedEtherType(link->etherType);
    if (!linkAccepted) Complain(record, link);
    const auto ip = ReadIpHeader(record.datagram);
    if (!linkAccepted || !ip) return DecodeOutcome::Malformed;
    if (!VerifyIPHeaderChecksum(*ip)) return DecodeOutcome::WrongChecksum;

    frame.record = record;
    frame.ip = *ip;
    CPacket& packet = frame.packet;
    packet = {.adapter = record.adapter,
              .media = record.media,
              .protocol = ip->protocol,
              .client = {.mac = link->source, .ip = ip->source},
              .server = {.mac = link->dest, .ip = ip->dest},
              .linkHeader = record.linkHeader};
    if (ip->IsFragment()) {
        if (const DecodeOutcome outcome = Reassemble(frame); outcome != DecodeOutcome::Decoded) return outcome;
    }

    packet.driverMatch = frame.record.match != kNoDriverMatch || frame.record.netGameHit != NetGame::None;
    packet.datagram = frame.ip.Datagram();
    if (!ReadTransport(frame.ip, packet)) return DecodeOutcome::Malformed;

    frame.broadcast = IsGroupAddress(link->dest) || IsNetBiosBroadcast(packet);
    if (frame.broadcast) {
        packet.server.mac = kBroadcastMac;
        packet.server.ip = kBroadcastIp;
    }
    return DecodeOutcome::Decoded;
}

void FrameDecoder::Complain(const CaptureRecord& record, const std::optional<LinkHeader>& link) {
    if (!link) {
        if (record.media > Media::Fddi && m_complaints.Allow()) {
            TraceWrite("Invalid Frame Media Type:%d\r\n", record.media);
        }
    } else if (m_complaints.Allow()) {
        TraceWrite("Invalid Ethernet Type:%d\r\n", __builtin_bswap16(link->etherType));
    }
}

DecodeOutcome FrameDecoder::Reassemble(DecodedFrame& frame) {
    switch (m_fragments.ReassembleFragment(frame.record, frame.ip)) {
        case FragmentOutcome::Kept:
            return DecodeOutcome::FragmentKept;
        case FragmentOutcome::Overlap:
            return DecodeOutcome::FragmentOverlap;
        case FragmentOutcome::Malformed:
            return DecodeOutcome::Malformed;
        case FragmentOutcome::Completed:
            break;
    }
    frame.record = m_fragments.Whole();
    const auto ip = ReadIpHeader(frame.record.datagram);
    if (!ip) return DecodeOutcome::Malformed;
    frame.ip = *ip;
    return DecodeOutcome::Decoded;
}

bool FrameDecoder::ReadTransport(const IpHeader& ip, CPacket& packet) {
    const auto take = [&packet](const auto& header) {
        if (!header) return false;
        packet.client.port = header->sourcePort;
        packet.server.port = header->destPort;
        packet.payload = header->payload;
        return true;
    };
    switch (ip.protocol) {
        case IpProtocol::Tcp: {
            const auto tcp = ReadTcpHeader(ip.payload);
            if (tcp) packet.tcp = *tcp;
            return take(tcp);
        }
        case IpProtocol::Udp:
            return take(ReadUdpHeader(ip.payload));
        case IpProtocol::Icmp:
            if (ip.payload.size() < kIcmpHeaderSize) return false;
            packet.payload = ip.payload.subspan(kIcmpHeaderSize);
            return true;
        default:
            if (m_complaints.Allow()) {
                TraceWrite("SERV001 No valid protocol specified\r\n");
                TraceHexDump(ip.Datagram());
            }
            return false;
    }
}

}  // namespace ql
