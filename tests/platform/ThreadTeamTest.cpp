#include "platform/ThreadTeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace ql {
namespace {

using namespace std::chrono_literals;

// Many short rounds, one after another, give a helper that comes late to a round every chance to take a job of the
// next one, or one of a round that has already returned.
TEST(ThreadTeamTest, EveryJobRunsOnceWithinItsOwnRound) {
    for (const size_t helpers : {0, 1, 3}) {
        ThreadTeam team("team test", helpers);
        std::atomic<int> current = -1;
        int strays = 0;
        int wrongCounts = 0;
        for (int round = 0; round < 3000; ++round) {
            const size_t count = static_cast<size_t>(round % 40);
            std::vector<std::atomic<int>> calls(count);
            std::atomic<int> stray = 0;
            current = round;
            team.ForEach(count, [&, round](size_t i) {
                if (current != round || i >= calls.size()) ++stray;
                if (i < calls.size()) ++calls[i];
            });
            current = -1;
            strays += stray;
            for (const auto& called : calls) wrongCounts += called != 1;
        }
        EXPECT_EQ(strays, 0) << helpers << " helpers";
        EXPECT_EQ(wrongCounts, 0) << helpers << " helpers";
    }
}

// Each job waits until all three threads hold one, so the caller cannot take them all however late its helpers wake;
// without helpers of their own the jobs would wait in vain.
TEST(ThreadTeamTest, TheHelpersShareTheJobs) {
    ThreadTeam team("team test", 2);
    std::mutex mutex;
    std::condition_variable joined;
    std::set<std::thread::id> workers;
    team.ForEach(24, [&](size_t) {
        std::unique_lock lock(mutex);
        workers.insert(std::this_thread::get_id());
        joined.notify_all();
        joined.wait_for(lock, 10s, [&] { return workers.size() == 3; });
    });
    EXPECT_EQ(workers.size(), 3U);
}

}  // namespace
}  // namespace ql
