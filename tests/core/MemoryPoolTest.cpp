#include "core/MemoryPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace ql {
namespace {

struct CountingHeap : std::pmr::memory_resource {
    void* do_allocate(size_t size, size_t) override {
        bytes += size;
        return operator new(size);
    }
    void do_deallocate(void* block, size_t size, size_t) override {
        bytes -= size;
        operator delete(block);
    }
    bool do_is_equal(const memory_resource&) const noexcept override { return false; }

    size_t bytes = 0;
};

TEST(MemoryPool, ServesFromThePoolThenFromOverflowAndGivesEverythingBack) {
    CountingHeap heap;
    {
        CMemoryPool pool(3, 2, heap);
        const size_t poolBytes = heap.bytes;
        auto* first = static_cast<std::byte*>(pool.Alloc());
        EXPECT_EQ(pool.Alloc(), first + alignof(std::max_align_t));
        EXPECT_EQ(heap.bytes, poolBytes);

        void* overflow = pool.Alloc();
        EXPECT_NE(pool.AllocOverflow(1000), nullptr);
        EXPECT_EQ(heap.bytes, poolBytes + pool.BlockSize() + 1000);

        pool.Free(overflow);
        pool.Free(nullptr);
        pool.Free(first);
        EXPECT_EQ(pool.Alloc(), first);
        EXPECT_EQ(heap.bytes, poolBytes + 1000);
    }
    EXPECT_EQ(heap.bytes, 0u);
}

TEST(MemoryPool, AvoidsADamagedFreeListUntilEveryBlockIsBack) {
    CMemoryPool pool(32, 3);
    void* first = pool.Alloc();
    void* second = pool.Alloc();
    pool.Free(second);
    std::memset(second, 0x55, 32);

    void* substitute = pool.Alloc();
    EXPECT_NE(substitute, second);
    EXPECT_NE(pool.Alloc(), second);

    pool.Free(first);
    EXPECT_EQ(pool.Alloc(), first);
    EXPECT_EQ(pool.Alloc(), second);
}

TEST(MemoryPool, FreeingManyAtOnceHandsOutWhatFreeingThemOneByOneWould) {
    CountingHeap heaps[2];
    std::vector<size_t> handedOut[2];
    for (const bool atOnce : {false, true}) {
        CountingHeap& heap = heaps[atOnce];
        CMemoryPool pool(16, 8, heap);
        const size_t poolBytes = heap.bytes;
        std::vector<void*> blocks;
        for (int i = 0; i < 6; ++i) blocks.push_back(pool.Alloc());
        void* overflow = pool.AllocOverflow(100);
        pool.Free(blocks[1]);

        const std::vector<void*> freed{blocks[3], nullptr, overflow, blocks[0], blocks[5]};
        if (atOnce) {
            pool.Free(freed);
        } else {
            for (void* block : freed) pool.Free(block);
        }
        pool.Free(std::span<void* const>{});
        EXPECT_EQ(heap.bytes, poolBytes);
        for (int i = 0; i < 6; ++i) {
            const auto* block = static_cast<std::byte*>(pool.Alloc());
            handedOut[atOnce].push_back((block - static_cast<std::byte*>(blocks[0])) / pool.BlockSize());
        }
    }
    EXPECT_EQ(handedOut[1], handedOut[0]);
    EXPECT_EQ(handedOut[0], (std::vector<size_t>{5, 0, 3, 1, 6, 7}));
}

TEST(MemoryPool, NeverGivesOneBlockToTwoThreads) {
    CMemoryPool pool(sizeof(int), 8);
    std::vector<std::jthread> threads;
    for (int owner = 0; owner < 4; ++owner) {
        threads.emplace_back([&pool, owner] {
            for (int round = 0; round < 20'000; ++round) {
                volatile int* held[3];
                for (auto& block : held) *(block = static_cast<int*>(pool.Alloc())) = owner;
                for (auto* block : held) ASSERT_EQ(*block, owner);
                if (owner % 2 == 0) {
                    for (auto* block : held) pool.Free(const_cast<int*>(block));
                } else {
                    void* const blocks[] = {const_cast<int*>(held[0]), const_cast<int*>(held[1]),
                                            const_cast<int*>(held[2])};
                    pool.Free(std::span(blocks));
                }
            }
        });
    }
}

}  // namespace
}  // namespace ql
