// Finds floods, scans and sweeps against inside servers in the samples of the recent activity, and posts them as
// security violations.
#pragma once

#include <unordered_set>
#include <vector>

#include "rules/detection/Threshold.h"

namespace ql {

class CMyNetwork;
class Options;
class ViolationSink;

class CSecViolThreshold final : public ActivityObserver {
public:
    /// The limits are read here, once; whether a kind is switched off is asked each time.
    CSecViolThreshold(const CRegProfile& settings, const Options& options, const CMyNetwork& network,
                      ViolationSink& violations);

    /// Posts at most one violation a second for each kind, source and target.
    void Evaluate(std::span<const ActivitySample> samples) override;

private:
    struct Detection {
        ThresholdRecord threshold;
        std::unordered_set<uint64_t, KeyedHasher> postedThisSecond{};  ///< pairs of addresses
    };

    void PostViolation(Detection& detection, const ActivitySample& sample);

    const Options& m_options;
    const CMyNetwork& m_network;
    ViolationSink& m_violations;
    std::vector<Detection> m_detections;
    Seconds m_second = 0;
};

}  // namespace ql
