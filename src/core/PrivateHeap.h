// The general allocator with a count of the bytes that one owner, such as a parser, holds.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory_resource>

namespace ql {

// Serves `std::pmr` containers and pools. A block may be freed on any thread, but not after its heap is gone.
class CPrivateHeap final : public std::pmr::memory_resource {
public:
    // Bytes allocated and not yet freed.
    size_t Size() const { return m_bytes.load(std::memory_order_relaxed); }

private:
    void* do_allocate(size_t bytes, size_t alignment) override {
        void* block = std::pmr::new_delete_resource()->allocate(bytes, alignment);
        m_bytes.fetch_add(bytes, std::memory_order_relaxed);
        return block;
    }

    void do_deallocate(void* block, size_t bytes, size_t alignment) override {
        m_bytes.fetch_sub(bytes, std::memory_order_relaxed);
        std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
    }

    bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }

    std::atomic<size_t> m_bytes{0};
};

}  // namespace ql
