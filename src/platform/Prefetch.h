// Asks the processor for bytes that will soon be read, so that their cache misses overlap; and the size of what it
// fetches, by which data that two threads write apart is kept apart.
#pragma once

#include "platform/Bytes.h"

namespace ql {

inline constexpr size_t kCacheLine = 64;

inline void Prefetch(ByteView bytes) {
    for (size_t offset = 0; offset < bytes.size(); offset += kCacheLine) __builtin_prefetch(&bytes[offset], 0, 2);
}

// Asks for lines that are about to be written, as this core's own: a line that other cores have read then needs no
// second round trip to take it from them at the write. A processor without the instruction takes it for no operation.
inline void PrefetchForWriting(MutableBytes bytes) {
    // Written out, since the compiler makes it a prefetch for reading unless the whole build targets processors that
    // have it.
    for (size_t offset = 0; offset < bytes.size(); offset += kCacheLine) {
#if defined(__x86_64__) || defined(__i386__)
        asm volatile("prefetchw %0" : : "m"(bytes[offset]));
#else
        __builtin_prefetch(&bytes[offset], 1, 2);
#endif
    }
}

}  // namespace ql
