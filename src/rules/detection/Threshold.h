// The limits beyond which recent activity counts as a flood, a scan or a sweep.
#pragma once

#include "core/Violations.h"
#include "store/activity/Activity.h"

namespace ql {

class CRegProfile;

/// A limit that a kind does not use is never reached.
struct ThresholdRecord {
    static constexpr uint32_t kNoLimit = UINT32_MAX;

    ViolationKind kind{};
    IpProtocol protocol = IpProtocol::None;
    uint32_t minimumPackets = 2;  ///< the service's window must hold more than this

    // A window with this many packets, or with packets this large, is a flood when they come at least that fast.
    uint32_t packetLimit = kNoLimit;
    uint32_t averageSizeLimit = kNoLimit;
    float maximumInterval = 0;  ///< milliseconds per packet

    uint32_t icmpTargetsPerSource = kNoLimit;
    uint32_t udpSessionsPerSource = kNoLimit;
    uint32_t halfOpenSessionsPerDest = kNoLimit;

    // A TCP scan has more sessions than this, no larger on average than this, on more ports than this.
    uint32_t tcpSessionsPerSource = kNoLimit;
    uint32_t sessionAverageSize = kNoLimit;
    uint32_t portNumberLimit = kNoLimit;

    bool Matches(const ActivitySample& sample) const;
};

/// The kind's limits from its section of the settings. A kind that has none never matches.
ThresholdRecord ReadDetectionParams(const CRegProfile& settings, ViolationKind kind);

}  // namespace ql
