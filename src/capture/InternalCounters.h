// The engine's internal counters as one row of numbered slots, with their running mean and maximum.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "capture/Analyzer.h"

namespace ql {

inline constexpr size_t kCountersPerParser = 6;
inline constexpr size_t kInternalCounterCount = 5 + kReportedParsers.size() * kCountersPerParser;

using InternalCounterSlots = std::array<uint32_t, kInternalCounterCount>;

/// The slots in their fixed order: throughput, drops, page memory, the analyzer's user and kernel time, then six for
/// each reported parser. The rule check runs on the parser's own thread as each packet is parsed, so no rule waits
/// in a queue and that slot stays 0.
InternalCounterSlots ToSlots(const InternalStat& stat);

/// The rows show the slots in this order (the analyzer's kernel time before its user time).
size_t SlotOfRow(size_t row);
/// The label of a row, 0-based.
std::string InternalCounterLabel(size_t row);

/// The figures since the start or the last reset. Counters saturate at 32 bits; the sums behind the means do not.
class InternalCounterMeans {
public:
    void Add(const InternalCounterSlots& current);
    void Reset() { *this = {}; }

    const InternalCounterSlots& Current() const { return m_current; }
    uint32_t Average(size_t slot) const;
    uint32_t Maximum(size_t slot) const { return m_maximum[slot]; }
    uint64_t Samples() const { return m_samples; }

private:
    InternalCounterSlots m_current{};
    InternalCounterSlots m_maximum{};
    std::array<uint64_t, kInternalCounterCount> m_sums{};
    uint64_t m_samples = 0;
};

}  // namespace ql
