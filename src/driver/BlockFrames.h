// The forged frames that end a forbidden conversation, for the driver's blockers and for the TCP sessions alike.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "driver/FrameWriter.h"

namespace ql {

/// One end of a TCP connection as the newest segment shows it.
struct TcpPeer {
    MacAddress mac;
    Endpoint endpoint;
    uint32_t nextSequence = 0;  // the sender's: after its segment, SYN and FIN counted; the receiver's: the ACK number
};

/// All frames are untagged Ethernet in the name of the receiver's peer; `CaptureDriver::SendPacket` fits them to the
/// wire.
using BlockFrames = std::vector<ByteBuffer>;

/// In sending order: the text for the client (none when empty; in pieces that fit any link, FIN on the last), a reset
/// for the client that one who took the text ignores, and a reset for the server.
BlockFrames BuildTcpBlock(const TcpPeer& client, const TcpPeer& server, std::string_view text);

ByteBuffer BuildTcpReset(const TcpPeer& from, const TcpPeer& to);

/// The ICMP "port unreachable" answer to a UDP datagram.
ByteBuffer BuildPortUnreachable(const LinkHeader& link, const IpHeader& ip);

}  // namespace ql
