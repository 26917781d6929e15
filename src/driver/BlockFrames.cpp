#include "driver/BlockFrames.h"

#include <algorithm>

namespace ql {
namespace {

constexpr uint16_t kWindow = 16384;
constexpr size_t kTextPerFrame = 1200;  // leaves room for tunnels on the way to the client

// Never 0, which the kernel would replace: the driver knows its own frames by this number among others.
uint16_t IdentificationFrom(uint32_t seed) {
    return static_cast<uint16_t>(seed << 1 | 1);
}

ByteBuffer BuildReplyFrame(const TcpPeer& from, const TcpPeer& to, uint8_t flags, size_t offset,
                           std::string_view text = {}) {
    const TcpHeader tcp{.sourcePort = from.endpoint.port,
                        .destPort = to.endpoint.port,
                        .sequence = from.nextSequence + static_cast<uint32_t>(offset),
                        .acknowledgement = to.nextSequence,
                        .flags = flags,
                        .window = kWindow,
                        .options = {},
                        .payload = AsBytes(text)};
    return BuildEthernetFrame(
        from.mac, to.mac,
        BuildTcpDatagram(from.endpoint.address, to.endpoint.address, IdentificationFrom(tcp.sequence), tcp));
}

}  // namespace

BlockFrames BuildTcpBlock(const TcpPeer& client, const TcpPeer& server, std::string_view text) {
    BlockFrames frames;
    for (size_t offset = 0; offset < text.size(); offset += kTextPerFrame) {
        const bool isLast = text.size() - offset <= kTextPerFrame;
        const uint8_t flags = TcpFlag::kPsh | TcpFlag::kAck | (isLast ? TcpFlag::kFin : 0);
        frames.push_back(BuildReplyFrame(server, client, flags, offset, text.substr(offset, kTextPerFrame)));
    }
    // The text and its FIN have taken numbers: a reset behind them would lie outside the client's window.
    const size_t textEnd = text.empty() ? 0 : text.size() + 1;
    frames.push_back(BuildReplyFrame(server, client, TcpFlag::kRst, textEnd));
    frames.push_back(BuildTcpReset(client, server));
    return frames;
}

ByteBuffer BuildTcpReset(const TcpPeer& from, const TcpPeer& to) {
    return BuildReplyFrame(from, to, TcpFlag::kRst, 0);
}

ByteBuffer BuildPortUnreachable(const LinkHeader& link, const IpHeader& ip) {
    constexpr uint8_t kDestinationUnreachable = 3;
    constexpr uint8_t kPortUnreachable = 3;
    const ByteView quoted = ip.Datagram().first(ip.header.size() + std::min(ip.payload.size(), kUdpHeaderSize));
    ByteBuffer message(kIcmpHeaderSize + quoted.size());
    message[0] = kDestinationUnreachable;
    message[1] = kPortUnreachable;
    std::ranges::copy(quoted, message.begin() + kIcmpHeaderSize);
    return BuildEthernetFrame(
        link.dest, link.source,
        BuildDatagram(ip.dest, ip.source, IdentificationFrom(ip.identification), IpProtocol::Icmp, message));
}

}  // namespace ql
