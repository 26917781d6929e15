// The blanks that stand in a log for bytes that the capture missed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace ql {

/// A forged segment of one byte can claim any gap. So that a trickle of them cannot fill the disk, blanks come out of
/// an allowance that only real bytes refill.
class GapFiller {
public:
    static constexpr uint64_t kMostForOneGap = 64 << 10;
    static constexpr uint64_t kFullAllowance = 8 << 20;

    void CountRealBytes(uint64_t count) { m_allowance = std::min(m_allowance + count, kFullAllowance); }

    std::string TakeBlanks(uint64_t length) {
        constexpr uint64_t kAlwaysAllowed = 64;
        const uint64_t count = std::min({length, kMostForOneGap, std::max(m_allowance, kAlwaysAllowed)});
        m_allowance -= std::min(count, m_allowance);
        return std::string(count, ' ');
    }

private:
    uint64_t m_allowance = kFullAllowance;
};

}  // namespace ql
