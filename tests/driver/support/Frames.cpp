#include "driver/support/Frames.h"

#include <algorithm>

#include "platform/ByteWriter.h"
#include "platform/File.h"

namespace ql::test {
namespace {

uint16_t NextIdentification() {
    thread_local uint16_t last = 0;
    return ++last;
}

ByteBuffer FrameOf(const Host& from, const Host& to, IpProtocol protocol, ByteView transport) {
    return BuildEthernetFrame(from.mac, to.mac,
                              BuildDatagram(from.address, to.address, NextIdentification(), protocol, transport));
}

uint32_t NumbersUsed(uint8_t flags, std::string_view payload) {
    return TcpHeader{.flags = flags, .options = {}, .payload = AsBytes(payload)}.NextSequence();
}

}  // namespace

Host At(std::string_view dottedAddress, uint16_t port) {
    Host host{.mac = {}, .address = Ipv4Address::Parse(dottedAddress).value(), .port = port};
    host.mac.bytes[0] = 2;
    std::ranges::copy(host.address.bytes, host.mac.bytes.begin() + 2);
    return host;
}

ByteBuffer TcpFrame(const Host& from, const Host& to, TcpHeader header) {
    header.sourcePort = from.port;
    header.destPort = to.port;
    return BuildEthernetFrame(from.mac, to.mac,
                              BuildTcpDatagram(from.address, to.address, NextIdentification(), header));
}

ByteBuffer TcpFrame(const Host& from, const Host& to, uint8_t flags, uint32_t sequence, uint32_t acknowledgement,
                    std::string_view payload) {
    return TcpFrame(from, to,
                    {.sequence = sequence,
                     .acknowledgement = acknowledgement,
                     .flags = flags,
                     .window = 65535,
                     .options = {},
                     .payload = AsBytes(payload)});
}

ByteBuffer UdpFrame(const Host& from, const Host& to, std::string_view payload) {
    ByteBuffer bytes;
    ByteWriter out(bytes);
    out.U16BE(from.port);
    out.U16BE(to.port);
    out.U16BE(static_cast<uint16_t>(kUdpHeaderSize + payload.size()));
    out.U16BE(0);
    out.Bytes(AsBytes(payload));
    return FrameOf(from, to, IpProtocol::Udp, bytes);
}

ByteBuffer IcmpFrame(const Host& from, const Host& to, uint8_t type, uint8_t code, std::string_view payload) {
    ByteBuffer bytes;
    ByteWriter out(bytes);
    out.U8(type);
    out.U8(code);
    out.U16BE(0);
    out.U32BE(0);
    out.Bytes(AsBytes(payload));
    return FrameOf(from, to, IpProtocol::Icmp, bytes);
}

Frames Fragments(const ByteBuffer& frame, size_t size) {
    const LinkHeader link = ReadLinkHeader(Media::Ethernet, frame).value();
    const IpHeader ip = ReadIpHeader(DatagramOf(frame)).value();
    Frames fragments;
    for (size_t offset = 0; offset < ip.payload.size(); offset += size) {
        const ByteView data = ip.payload.subspan(offset, std::min(size, ip.payload.size() - offset));
        const bool more = offset + data.size() < ip.payload.size();
        ByteBuffer datagram = ToBuffer(ip.header);
        Append(datagram, data);
        PutField16(datagram, HeaderField::kIpFragmentWord,
                   static_cast<uint16_t>(offset / 8 | (more ? IpHeader::kMoreFragments : 0)));
        FinishIpHeader(datagram);
        fragments.push_back(BuildEthernetFrame(link.source, link.dest, datagram));
    }
    return fragments;
}

TcpScript& TcpScript::FromClient(uint8_t flags, std::string_view payload) {
    frames.push_back(TcpFrame(client, server, flags, clientNext, (flags & TcpFlag::kAck) ? serverNext : 0, payload));
    clientNext += NumbersUsed(flags, payload);
    return *this;
}

TcpScript& TcpScript::FromServer(uint8_t flags, std::string_view payload) {
    frames.push_back(TcpFrame(server, client, flags, serverNext, clientNext, payload));
    serverNext += NumbersUsed(flags, payload);
    return *this;
}

TcpScript& TcpScript::Handshake() {
    return FromClient(TcpFlag::kSyn).FromServer(TcpFlag::kSyn | TcpFlag::kAck).FromClient(TcpFlag::kAck);
}

TcpScript& TcpScript::Client(std::string_view data) {
    for (size_t offset = 0; offset < data.size(); offset += segmentSize) {
        FromClient(TcpFlag::kAck | TcpFlag::kPsh, data.substr(offset, segmentSize)).FromServer(TcpFlag::kAck);
    }
    return *this;
}

TcpScript& TcpScript::Server(std::string_view data) {
    for (size_t offset = 0; offset < data.size(); offset += segmentSize) {
        FromServer(TcpFlag::kAck | TcpFlag::kPsh, data.substr(offset, segmentSize)).FromClient(TcpFlag::kAck);
    }
    return *this;
}

TcpScript& TcpScript::Close() {
    constexpr uint8_t kFinAck = TcpFlag::kFin | TcpFlag::kAck;
    return FromClient(kFinAck).FromServer(kFinAck).FromClient(TcpFlag::kAck);
}

void WritePcap(const std::filesystem::path& path, const Frames& frames, int linkType) {
    constexpr uint32_t kMagic = 0xA1B2C3D4;
    constexpr uint32_t kVersion = 0x00020004;
    constexpr uint32_t kSnapLength = 262144;
    ByteBuffer bytes;
    ByteWriter out(bytes);
    for (const uint32_t word : {kMagic, kVersion, 0U, 0U, kSnapLength, static_cast<uint32_t>(linkType)})
        out.U32BE(word);
    for (const ByteBuffer& frame : frames) {
        const auto size = static_cast<uint32_t>(frame.size());
        for (const uint32_t word : {0U, 0U, size, size}) out.U32BE(word);
        out.Bytes(frame);
    }
    SaveAtomically(path, bytes);
}

}  // namespace ql::test
