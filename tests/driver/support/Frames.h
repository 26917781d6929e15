// Builds Ethernet frames with right lengths and checksums, whole TCP conversations, and capture files of them.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "driver/FrameWriter.h"

namespace ql::test {

using Frames = std::vector<ByteBuffer>;

struct Host {
    MacAddress mac;
    Ipv4Address address;
    uint16_t port = 0;
};

/// The MAC address is 02:00 followed by the IP address.
Host At(std::string_view dottedAddress, uint16_t port = 0);

ByteBuffer TcpFrame(const Host& from, const Host& to, uint8_t flags, uint32_t sequence, uint32_t acknowledgement,
                    std::string_view payload = {});
ByteBuffer TcpFrame(const Host& from, const Host& to, TcpHeader header);  // the ports are the hosts'
ByteBuffer UdpFrame(const Host& from, const Host& to, std::string_view payload);
ByteBuffer IcmpFrame(const Host& from, const Host& to, uint8_t type, uint8_t code = 0, std::string_view payload = {});

/// Cuts a frame's datagram into IP fragments of `size` data bytes, a multiple of 8.
Frames Fragments(const ByteBuffer& frame, size_t size);

/// The datagram of an untagged Ethernet frame.
inline ByteView DatagramOf(const ByteBuffer& frame) {
    return ByteView(frame).subspan(kEthernetHeaderSize);
}

/// Scripts one TCP connection and keeps its numbers:
///     TcpScript(At("10.0.0.1", 4000), At("10.0.0.2", 80)).Handshake().Client("GET /").Server("...").Close().frames
struct TcpScript {
    TcpScript(const Host& clientHost, const Host& serverHost) : client(clientHost), server(serverHost) {}

    TcpScript& Handshake();
    TcpScript& Client(std::string_view data);  // in segments of `segmentSize`, each acknowledged
    TcpScript& Server(std::string_view data);
    TcpScript& Close();

    /// One segment at the side's next number.
    TcpScript& FromClient(uint8_t flags, std::string_view payload = {});
    TcpScript& FromServer(uint8_t flags, std::string_view payload = {});

    Host client;
    Host server;
    uint32_t clientNext = 1000;
    uint32_t serverNext = 500000;
    size_t segmentSize = 1460;
    Frames frames;
};

inline constexpr int kLinkTypeEthernet = 1;

void WritePcap(const std::filesystem::path& path, const Frames& frames, int linkType = kLinkTypeEthernet);

}  // namespace ql::test
