// Recognises the attacks that a single packet gives away, and reports them as security violations.
#pragma once

#include "capture/CaptureContext.h"
#include "capture/decode/FrameDecoder.h"
#include "core/Records.h"

namespace ql {

class AttackDetector {
public:
    explicit AttackDetector(const CaptureContext& context) : m_context(context) {}

    // For a TCP or UDP packet whose stations have been looked up: land, port loops and urgent data to NetBIOS.
    void CheckPorts(const DecodedFrame& frame) const;
    // For an ICMP packet: an echo request to everybody, in the name of its victim.
    void CheckSmurf(const DecodedFrame& frame) const;
    void ReportFragmentOverlap(const CPacket& packet) const;

private:
    void CheckUdp(const CPacket& packet) const;
    void CheckTcp(const DecodedFrame& frame) const;
    void Report(SecViolRecord violation) const;

    const CaptureContext& m_context;
};

// The ports of the NetBIOS name, datagram and session services.
constexpr bool IsNetBiosPort(uint16_t port) {
    return port >= 137 && port <= 139;
}

}  // namespace ql
