/*
 * Compares each activity sample with the limits of six kinds of violation, read once at
 * construction, and reports the matches to the sink. Evaluate finds the matches, and PostViolation
 * drops kinds that are switched off, targets that do not count as internal and pairs already
 * reported in that second.
 */
#include "rules/detection/SecViolThreshold.h"

#include <utility>

#include "core/Options.h"
#include "store/MyNetwork.h"
#include "store/ViolationSink.h"

namespace ql {

CSecViolThreshold::CSecViolThreshold(const CRegProfile& settings, const Options& options, const CMyNetwork& network,
                                     ViolationSink& violations)
    : m_options(options), m_network(network), m_violations(violations) {
    using enum ViolationKind;
    for (const ViolationKind kind : {Sweep, SynAttack, UdpPortScan, TcpPortScan, PingFlooding, PingAbuse})
        m_detections.push_back({ReadDetectionParams(settings, kind)});
}

void CSecViolThreshold::Evaluate(std::span<const ActivitySample> samples) {
    for (const ActivitySample& sample : samples) {
        // The sets are emptied whenever the time differs from that of the sample before, so
        // samples of one second should arrive together.
        if (std::exchange(m_second, sample.now) != sample.now)
            for (Detection& detection : m_detections) detection.postedThisSecond.clear();
        for (Detection& detection : m_detections)
            if (detection.threshold.Matches(sample)) PostViolation(detection, sample);
    }
}

void CSecViolThreshold::PostViolation(Detection& detection, const ActivitySample& sample) {
    const ViolationKind kind = detection.threshold.kind;
    if (!m_options.IsDetectionOn(kind) || !CountsAsInternal(m_network.Classify(sample.server.address))) return;
    const uint64_t pair = uint64_t{sample.client.address.HostOrder()} << 32 | sample.server.address.HostOrder();
    if (!detection.postedThisSecond.insert(pair).second) return;

    SecViolRecord record;
    record.kind = kind;
    record.targetIp = sample.server.address;
    record.targetPort = sample.serverPort;
    record.targetStation = sample.server.id;
    record.sourceIp = sample.client.address;
    record.sourceStation = sample.client.id;
    record.packetCount = sample.windowPackets;
    record.byteCount = sample.windowBytes;
    record.lastTime = static_cast<uint32_t>(sample.now);
    m_violations.OnNewViolation(record);
}

}  // namespace ql
