// Asks the processor for bytes that will soon be read, so that their cache misses overlap.
#pragma once

#include "platform/Bytes.h"

namespace ql {

inline void Prefetch(ByteView bytes) {
    constexpr size_t kCacheLine = 64;
    for (size_t offset = 0; offset < bytes.size(); offset += kCacheLine) __builtin_prefetch(&bytes[offset], 0, 2);
}

}  // namespace ql
