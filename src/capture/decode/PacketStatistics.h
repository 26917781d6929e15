// Counts each packet for its stations, its user, its service and the recent activity.
#pragma once

#include "capture/CaptureContext.h"
#include "capture/decode/AttackDetector.h"
#include "capture/intake/DescLenHistogram.h"
#include "core/ProtocolNames.h"
#include "store/MyNetwork.h"
#include "store/activity/StatTree.h"

namespace ql {

class CGrabber;
class StationUsers;

// For the analyzer's thread alone.
class PacketStatistics {
public:
    PacketStatistics(const CaptureContext& context, const CGrabber& grabber, StationUsers& users, size_t descLen);

    // Fills in the packet's stations. False when it must not be parsed: one of them is not monitored, or the frame
    // was delivered only for the user name in it.
    bool UpdateStat(DecodedFrame& frame);

    const DescLenHistogram& Lengths() const { return m_lengths; }

    // Hands the recent activity of the frames counted since the last call on, in one batch: at the end of each page.
    void FlushActivity();

private:
    bool IsExcludedDns(const CPacket& packet) const;
    bool IsMonitored(const PacketSide& end, StationSide side) const;
    SessionType CategoryOf(const CPacket& packet) const;
    bool CountServer(CPacket& packet, SessionType category);
    void CountOtherService(const CPacket& packet);
    void QueueActivity(const DecodedFrame& frame, SessionType category);

    const CaptureContext& m_context;
    const CGrabber& m_grabber;
    StationUsers& m_users;
    const AttackDetector m_attacks{m_context};
    DescLenHistogram m_lengths;
    std::vector<ActivityRecord> m_activity;
    WhenFull m_activityWhenFull = WhenFull::Drop;
};

}  // namespace ql
