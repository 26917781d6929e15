/*
 * Lets six threads compete for one AdaptiveMutex, first with empty holds and then with holds of
 * 200 microseconds, and checks that no two are ever inside together.
 */
#include "platform/AdaptiveMutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace ql {
namespace {

using namespace std::chrono_literals;

// Short holds meet spinning takers; the long holds outlast every spin, so that takers sleep and must be woken.
TEST(AdaptiveMutexTest, EveryTakerGetsItAloneWhetherItSpinsOrSleeps) {
    for (const auto hold : {0us, 200us}) {
        constexpr int kThreads = 6;
        const int rounds = hold == 0us ? 100'000 : 200;
        AdaptiveMutex mutex;
        // The counters are plain variables on purpose: only the mutex guards them, so a second
        // thread inside shows up in alone or as a lost step in total.
        int inside = 0;
        int64_t total = 0;
        bool alone = true;
        {
            // The threads join at the end of this block, before the results are read.
            std::vector<std::jthread> threads;
            for (int thread = 0; thread < kThreads; ++thread) {
                threads.emplace_back([&] {
                    for (int round = 0; round < rounds; ++round) {
                        const std::lock_guard lock(mutex);
                        alone &= ++inside == 1;
                        ++total;
                        if (hold != 0us) std::this_thread::sleep_for(hold);
                        --inside;
                    }
                });
            }
        }
        EXPECT_TRUE(alone);
        EXPECT_EQ(total, int64_t{kThreads} * rounds);
        // The first try shows that the mutex was left free, the second that it is refused while
        // held.
        EXPECT_TRUE(mutex.try_lock());
        EXPECT_FALSE(mutex.try_lock());
        mutex.unlock();
    }
}

}  // namespace
}  // namespace ql
