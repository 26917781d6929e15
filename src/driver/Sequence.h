// Comparison of TCP sequence numbers, which wrap around (RFC 1982).
#pragma once

#include <cstdint>

namespace ql {

/// How far `to` lies ahead of `from`; negative when it lies behind.
constexpr int32_t SequenceDistance(uint32_t from, uint32_t to) {
    return static_cast<int32_t>(to - from);
}

constexpr bool SequenceBefore(uint32_t first, uint32_t second) {
    return SequenceDistance(first, second) > 0;
}

}  // namespace ql
