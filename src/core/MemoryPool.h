// Fixed-size blocks for the per-packet path, which must not call the general allocator.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <mutex>
#include <span>
#include <unordered_map>

#include "platform/AdaptiveMutex.h"

namespace ql {

// Hands out the blocks of one large allocation, and separately allocated overflow blocks when those are used up or
// the free list is found damaged. Memory is touched only when it is first handed out, so a generous count costs
// nothing until it is needed. Any thread may allocate and free; returning a pool block takes no lock.
class CMemoryPool {
public:
    CMemoryPool(size_t blockSize, uint32_t count, std::pmr::memory_resource& heap = *std::pmr::new_delete_resource());
    ~CMemoryPool();
    CMemoryPool(const CMemoryPool&) = delete;
    CMemoryPool& operator=(const CMemoryPool&) = delete;

    // The requested size, raised so that every block is aligned for any type.
    size_t BlockSize() const { return m_blockSize; }

    // One block; null only when memory is exhausted.
    void* Alloc();
    // A block of `size` bytes (0: the block size) from outside the pool; null when memory is exhausted.
    void* AllocOverflow(size_t size);
    // Takes back a block of either kind; null is ignored.
    void Free(void* block);
    // Takes back many, as freeing them one by one in their order would, with one step on the list that the
    // allocating side collects from.
    void Free(std::span<void* const> blocks);

private:
    using Index = uint32_t;
    static constexpr Index kNone = UINT32_MAX;
    static constexpr size_t kCacheLine = 64;

    // The blocks that came back since the allocating side last collected them.
    struct alignas(8) Returned {
        Index head = kNone;
        uint32_t count = 0;
    };

    std::byte* BlockAt(Index index) const { return m_blocks + size_t{index} * m_blockSize; }
    // Where the block lies in the pool; kNone for an overflow block. A block that is not where a pool block begins
    // marks the free list as damaged.
    Index IndexOf(void* block);
    void Return(Index head, Index tail, uint32_t count);
    void* TakeBlock();
    void CollectReturned();
    void Rebuild();
    void FreeOverflow(void* block);

    std::pmr::memory_resource& m_heap;
    const size_t m_blockSize;
    uint32_t m_count;
    std::byte* m_blocks = nullptr;

    alignas(kCacheLine) AdaptiveMutex m_lock;  // taken for each block that the pool hands out
    Index m_freeHead = kNone;
    Index m_firstUntouched = 0;
    uint32_t m_inUse = 0;
    std::atomic<bool> m_corrupt{false};
    std::unordered_map<void*, size_t> m_overflowSizes;

    alignas(kCacheLine) std::atomic<Returned> m_returned{};
};

}  // namespace ql
