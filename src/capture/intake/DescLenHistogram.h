// Learns from the traffic how much room a pooled packet should have for its frame: the packet-descriptor length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ql {

class CRegProfile;

inline constexpr size_t kDefaultDescLen = 2000;

// The length learned by the last tracing.
size_t ReadThrPckDescLen(const CRegProfile& settings);
void WriteThrPckDescLen(CRegProfile& settings, size_t length);

class DescLenHistogram {
public:
    explicit DescLenHistogram(size_t currentLength);

    void AddDescLenSample(size_t frameLength);

    // The length that holds 95% of the frames; the current one while there are too few samples.
    size_t ComputeDescLenThreshold() const;

private:
    static constexpr size_t kBuckets = 4;

    size_t m_currentLength;
    std::array<size_t, kBuckets> m_upperBounds;
    std::array<uint64_t, kBuckets> m_counts{};
};

}  // namespace ql
