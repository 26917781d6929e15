/*
 * Decides whether one activity sample goes beyond the limits of one kind of violation.
 * ReadDetectionParams fills only the limits that its kind uses and leaves the others at kNoLimit,
 * so Matches can run the same tests for every kind.
 */
#include "rules/detection/Threshold.h"

#include "core/Settings.h"

namespace ql {
namespace {

// Milliseconds per packet, so large that ping abuse is judged by packet size and not by pace.
constexpr float kAnyInterval = 1e20f;

bool IsFlood(const ThresholdRecord& limits, const ActivitySample& sample) {
    const uint32_t packets = sample.windowPackets;
    // Either many packets or large ones will do. The division relies on Matches having turned away
    // an empty window.
    if (packets < limits.packetLimit && sample.windowBytes / packets < limits.averageSizeLimit) return false;
    // With the default ping limits, 30 packets in 60 seconds are 2000 ms apart, within 2500, and
    // match. Over 90 seconds they are 3000 ms apart and do not.
    return static_cast<double>(sample.now - sample.windowStart) * 1000 / packets <= limits.maximumInterval;
}

// The session test must precede the division, as it rules out zero sessions. By default, 60
// sessions on 31 ports with 24000 bytes average 400, within 500, and match.
bool IsTcpScan(const ThresholdRecord& limits, const ActivitySample& sample) {
    return sample.serverPorts > limits.portNumberLimit && sample.tcpSessions > limits.tcpSessionsPerSource &&
           sample.serverWindowBytes / sample.tcpSessions <= limits.sessionAverageSize;
}

}  // namespace

bool ThresholdRecord::Matches(const ActivitySample& sample) const {
    if (sample.protocol != protocol || sample.windowPackets == 0) return false;
    // Or the victim of a flood or a scan would be named as an attacker for answering it.
    if (sample.isAskedFor) return false;
    // The minimum itself is not enough: with the default of 2, a third packet is needed.
    if (sample.windowPackets <= minimumPackets) return false;
    // A UDP scan is measured in ports, despite the limit's name: 21 ports exceed the default of
    // 20.
    return IsFlood(*this, sample) || IsTcpScan(*this, sample) || sample.icmpTargets > icmpTargetsPerSource ||
           sample.serverPorts > udpSessionsPerSource || sample.halfOpenSessions > halfOpenSessionsPerDest;
}

ThresholdRecord ReadDetectionParams(const CRegProfile& settings, ViolationKind kind) {
    const auto read = [&](std::string_view section, std::string_view name, int32_t fallback) {
        // A negative setting wraps round: -1 becomes 4294967295, the value of kNoLimit.
        return static_cast<uint32_t>(settings.GetInt(section, name, fallback));
    };
    // A sweep sends a single packet to each target, a scan one to each port and a flood of requests one from each
    // client port, so they have no minimum: their limits on targets, ports and requests need many packets anyway.
    switch (kind) {
        case ViolationKind::PingFlooding:
            return {.kind = kind,
                    .protocol = IpProtocol::Icmp,
                    .packetLimit = read("Ping Flooding", "Max_Amount", 30),
                    .maximumInterval = static_cast<float>(read("Ping Flooding", "Delta", 2500))};
        case ViolationKind::PingAbuse:
            return {.kind = kind,
                    .protocol = IpProtocol::Icmp,
                    .averageSizeLimit = read("Ping Abuse", "Max_Size", 1024),
                    .maximumInterval = kAnyInterval};
        case ViolationKind::SynAttack:
            return {.kind = kind,
                    .protocol = IpProtocol::Tcp,
                    .minimumPackets = 0,
                    .halfOpenSessionsPerDest = read("Syn Attack", "nMaxHalfOpenSessionsPerDest", 10)};
        case ViolationKind::TcpPortScan:
            return {.kind = kind,
                    .protocol = IpProtocol::Tcp,
                    .minimumPackets = 0,
                    .tcpSessionsPerSource = read("TCP Port Scan", "nMaxTCPSessionsPerSource", 50),
                    .sessionAverageSize = read("TCP Port Scan", "nSessionAvSize", 500),
                    .portNumberLimit = read("TCP Port Scan", "nPortNumberLimit", 30)};
        case ViolationKind::UdpPortScan:
            return {.kind = kind,
                    .protocol = IpProtocol::Udp,
                    .minimumPackets = 0,
                    .udpSessionsPerSource = read("UDP Port Scan", "nMaxUDPSessionsPerSource", 20)};
        case ViolationKind::Sweep:
            return {.kind = kind,
                    .protocol = IpProtocol::Icmp,
                    .minimumPackets = 0,
                    .icmpTargetsPerSource = read("Sweep", "nMaxICMPTargetsPerSource", 10)};
        default:
            return {.kind = kind};
    }
}

}  // namespace ql
