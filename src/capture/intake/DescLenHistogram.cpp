#include "capture/intake/DescLenHistogram.h"

#include <algorithm>
#include <numeric>

#include "core/Settings.h"

namespace ql {
namespace {

constexpr std::string_view kSection = "Status";
constexpr std::string_view kName = "ThrPckDescLen";
constexpr size_t kLongestSample = 4296;
constexpr uint64_t kTooFewSamples = 1000;
constexpr double kCoveredShare = 0.95;

}  // namespace

size_t ReadThrPckDescLen(const CRegProfile& settings) {
    return std::clamp<int32_t>(settings.GetInt(kSection, kName, kDefaultDescLen), kDefaultDescLen, kLongestSample);
}

void WriteThrPckDescLen(CRegProfile& settings, size_t length) {
    if (length != ReadThrPckDescLen(settings)) settings.WriteInt(kSection, kName, static_cast<int64_t>(length));
}

DescLenHistogram::DescLenHistogram(size_t currentLength)
    : m_currentLength(currentLength),
      m_upperBounds{currentLength / 2, currentLength, (currentLength + kLongestSample) / 2, kLongestSample} {}

void DescLenHistogram::AddDescLenSample(size_t frameLength) {
    const auto bucket = std::ranges::count_if(m_upperBounds, [=](size_t bound) { return bound < frameLength; });
    if (bucket < std::ssize(m_counts)) ++m_counts[bucket];
}

size_t DescLenHistogram::ComputeDescLenThreshold() const {
    const uint64_t samples = std::reduce(m_counts.begin(), m_counts.end());
    if (samples <= kTooFewSamples) return m_currentLength;

    double toCover = kCoveredShare * static_cast<double>(samples);
    size_t lowerBound = 0;
    for (size_t bucket = 0; bucket < m_counts.size(); ++bucket) {
        const auto count = static_cast<double>(m_counts[bucket]);
        if (toCover <= count) {
            const auto width = static_cast<double>(m_upperBounds[bucket] - lowerBound);
            return std::max(kDefaultDescLen, lowerBound + static_cast<size_t>(width * toCover / count));
        }
        toCover -= count;
        lowerBound = m_upperBounds[bucket];
    }
    return kLongestSample;
}

}  // namespace ql
