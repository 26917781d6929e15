#include "core/MemoryPool.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/Trace.h"

namespace ql {
namespace {

size_t AlignedSize(size_t size) {
    constexpr size_t kAlignment = alignof(std::max_align_t);
    return (std::max<size_t>(size, 1) + kAlignment - 1) / kAlignment * kAlignment;
}

}  // namespace

CMemoryPool::CMemoryPool(size_t blockSize, uint32_t count, std::pmr::memory_resource& heap)
    : m_heap(heap), m_blockSize(AlignedSize(blockSize)), m_count(count) {
    try {
        m_blocks = static_cast<std::byte*>(m_heap.allocate(m_blockSize * m_count));
    } catch (const std::bad_alloc&) {
        TraceWrite("CMemoryPool::CMemoryPool - failed GAlloc.\r\n");
        m_count = 0;
    }
}

CMemoryPool::~CMemoryPool() {
    if (m_blocks) m_heap.deallocate(m_blocks, m_blockSize * m_count);
    for (const auto& [block, size] : m_overflowSizes) m_heap.deallocate(block, size);
}

void* CMemoryPool::Alloc() {
    void* block = TakeBlock();
    return block ? block : AllocOverflow(m_blockSize);
}

void* CMemoryPool::AllocOverflow(size_t size) {
    if (size == 0) size = m_blockSize;
    void* block = nullptr;
    try {
        block = m_heap.allocate(size);
        const std::lock_guard lock(m_lock);
        m_overflowSizes.emplace(block, size);
        return block;
    } catch (const std::bad_alloc&) {
        if (block) m_heap.deallocate(block, size);
        return nullptr;
    }
}

void CMemoryPool::Free(void* block) {
    if (!block) return;
    const Index index = IndexOf(block);
    if (index == kNone) return FreeOverflow(block);
    Return(index, index, 1);
}

void CMemoryPool::Free(std::span<void* const> blocks) {
    // Chained here as the list would hold them, the last on top, so that only the link of the first needs the list.
    Index head = kNone;
    Index tail = kNone;
    uint32_t count = 0;
    for (void* block : blocks) {
        if (!block) continue;
        const Index index = IndexOf(block);
        if (index == kNone) {
            FreeOverflow(block);
            continue;
        }
        if (head == kNone) {
            tail = index;
        } else {
            std::memcpy(BlockAt(index), &head, sizeof(Index));
        }
        head = index;
        ++count;
    }
    if (count != 0) Return(head, tail, count);
}

CMemoryPool::Index CMemoryPool::IndexOf(void* block) {
    const size_t offset = reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(m_blocks);
    if (offset >= m_blockSize * m_count) return kNone;
    const auto index = static_cast<Index>(offset / m_blockSize);
    if (BlockAt(index) != block) m_corrupt = true;
    return index;
}

void CMemoryPool::Return(Index head, Index tail, uint32_t count) {
    Returned returned = m_returned.load(std::memory_order_relaxed);
    do {
        std::memcpy(BlockAt(tail), &returned.head, sizeof(Index));
    } while (!m_returned.compare_exchange_weak(returned, {head, returned.count + count}, std::memory_order_release,
                                               std::memory_order_relaxed));
}

void* CMemoryPool::TakeBlock() {
    const std::lock_guard lock(m_lock);
    if (m_freeHead == kNone || m_corrupt) CollectReturned();
    if (m_corrupt) {
        if (m_inUse != 0) return nullptr;
        Rebuild();
    }

    Index index = m_freeHead;
    if (index != kNone) {
        std::memcpy(&m_freeHead, BlockAt(index), sizeof(Index));
        if (m_freeHead != kNone && m_freeHead >= m_firstUntouched) {
            m_corrupt = true;
            return nullptr;
        }
        // The next block was most likely freed on another core, and the link in it is needed first next time.
        if (m_freeHead != kNone) __builtin_prefetch(BlockAt(m_freeHead), 1);
    } else if (m_firstUntouched < m_count) {
        index = m_firstUntouched++;
    } else {
        return nullptr;
    }
    ++m_inUse;
    return BlockAt(index);
}

void CMemoryPool::CollectReturned() {
    const Returned returned = m_returned.exchange({}, std::memory_order_acquire);
    m_freeHead = returned.head;
    m_inUse -= returned.count;
}

void CMemoryPool::Rebuild() {
    m_freeHead = kNone;
    m_firstUntouched = 0;
    m_corrupt = false;
}

void CMemoryPool::FreeOverflow(void* block) {
    const std::lock_guard lock(m_lock);
    if (const auto entry = m_overflowSizes.extract(block)) m_heap.deallocate(block, entry.mapped());
}

}  // namespace ql
