// For large arrays that are read at random: with huge pages the processor need not look each page up first.
#pragma once

#include <sys/mman.h>

#include <cstdint>
#include <vector>

namespace ql {

/// A wish only, for the vector's whole capacity. Pages still take memory only once they are used.
template <class T>
void PreferHugePages(std::vector<T>& items) {
    constexpr uintptr_t kHugePage = 2 << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(items.data()) + kHugePage - 1) / kHugePage * kHugePage;
    const uintptr_t end = reinterpret_cast<uintptr_t>(items.data() + items.capacity()) / kHugePage * kHugePage;
    if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace ql
