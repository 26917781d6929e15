// Asks the processor for bytes that will soon be read, so that their cache misses overlap; and the size of what it
// fetches, by which data that two threads write apart is kept apart.
#pragma once

#include "platform/Bytes.h"

namespace ql {

inline constexpr size_t kCacheLine = 64;

inline void Prefetch(ByteView bytes) {
    for (size_t offset = 0; offset < bytes.size(); offset += kCacheLine) __builtin_prefetch(&bytes[offset], 0, 2);
}

}  // namespace ql
