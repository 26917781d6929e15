// One captured frame, decoded, on its way from the analyzer to the parser of its service.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Ids.h"
#include "driver/FrameHeaders.h"

namespace ql {

class CMemoryPool;
class PacketPage;
struct CService;
struct CPacket;

// Returns a packet to the pool that it came from, and the frame that it borrowed to its page.
struct PacketDeleter {
    CMemoryPool* pool = nullptr;
    PacketPage* page = nullptr;
    void operator()(CPacket* packet) const;
};
using PacketPtr = std::unique_ptr<CPacket, PacketDeleter>;

// Gives back a batch of packets at once, leaving the list empty: one step on a pool for each run of its blocks and one
// on a page for each run of frames that it lent, where freeing each packet takes one of each. Pool and page are the
// lines that the analyzer and every worker write, so that each step waits for another core.
void ReleasePackets(std::vector<PacketPtr>& packets);

// One end of a conversation.
struct PacketSide {
    MacAddress mac{};
    Ipv4Address ip{};
    uint16_t port = 0;  // 0 for ICMP
    StationId station = -1;
};

// A plain value whose views look into the frame. Whoever needs the bytes for longer than the packet copies them.
struct CPacket {
    uint8_t adapter = 0;
    Media media = Media::Ethernet;
    IpProtocol protocol = IpProtocol::None;
    bool fromClient = true;
    bool driverMatch = false;   // the driver has blocked the frame, so its session is over
    bool lacksStation = false;  // an end is monitored, but its crowded table has not taken it in yet

    PacketSide client{};
    PacketSide server{};
    TextId clientUser = 0;              // who is logged on at the client station; 0 when nobody is known
    const CService* service = nullptr;  // never null in a packet that reaches a parser

    TcpHeader tcp{};  // empty for other protocols
    ByteView linkHeader{};
    ByteView datagram{};  // from the IP header on
    ByteView payload{};   // after the TCP, UDP or ICMP header

    const PacketSide& Source() const { return fromClient ? client : server; }
    const PacketSide& Dest() const { return fromClient ? server : client; }
    size_t FrameLength() const { return linkHeader.size() + datagram.size(); }

    // A copy that holds its own frame, in one block of the pool when it fits; null when memory is exhausted.
    PacketPtr CopyTo(CMemoryPool& pool) const;
    // A copy that shares the frame with the page that holds it, which must have lent it; null when memory is
    // exhausted.
    PacketPtr BorrowFrom(PacketPage& page, CMemoryPool& pool) const;
};

}  // namespace ql
