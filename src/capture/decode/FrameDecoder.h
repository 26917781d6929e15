// Turns capture records into packets: reads the headers, reassembles fragments and recognises broadcasts.
#pragma once

#include "capture/Packet.h"
#include "capture/decode/FragmentTable.h"
#include "core/Trace.h"

namespace ql {

inline constexpr Ipv4Address kBroadcastIp{255, 255, 255, 255};

// The views look into the record, or into the decoder until its next call.
struct DecodedFrame {
    CaptureRecord record;    // for a reassembled datagram, the whole of it
    IpHeader ip;             // as it stands in the frame
    CPacket packet;          // the sender is the client until a service says otherwise
    bool broadcast = false;  // the packet then shows the broadcast addresses as its destination
};

enum class DecodeOutcome {
    Decoded,
    FragmentKept,
    FragmentOverlap,  // the packet has only its addresses
    WrongChecksum,
    Malformed,
};

class FrameDecoder {
public:
    DecodeOutcome Decode(const CaptureRecord& record, DecodedFrame& frame);

private:
    // Of a link header that could not be read or carries no accepted type.
    void Complain(const CaptureRecord& record, const std::optional<LinkHeader>& link);
    DecodeOutcome Reassemble(DecodedFrame& frame);
    bool ReadTransport(const IpHeader& ip, CPacket& packet);

    FragmentTable m_fragments;
    TraceThrottle m_complaints;
};

}  // namespace ql
