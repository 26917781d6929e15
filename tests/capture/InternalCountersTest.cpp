#include <gmock/gmock.h>

#include "capture/InternalCounters.h"

namespace ql {
namespace {

TEST(InternalCounters, SlotsAndLabelsFollowTheirRows) {
    InternalStat stat{
        .bytesPerSecond = 1, .droppedPackets = 2, .pageMemory = 3, .analyzerLoad = {.user = 4, .kernel = 5}};
    stat.parsers.back() = {.queuedPackets = 6, .heapBytes = 7, .sessions = 8, .userTime = 9, .kernelTime = 10};
    const InternalCounterSlots slots = ToSlots(stat);

    const std::pair<size_t, uint32_t> rows[] = {{0, 1},  {1, 2},  {2, 3},  {3, 5},  {4, 4},  {65, 6},
                                                {66, 0}, {67, 7}, {68, 8}, {69, 9}, {70, 10}};
    for (const auto& [row, value] : rows) EXPECT_EQ(slots[SlotOfRow(row)], value) << row;
    EXPECT_EQ(InternalCounterLabel(3), "Analyzer Kernel Time");
    EXPECT_EQ(InternalCounterLabel(5), "HTTP Parser packets queue size");
    EXPECT_EQ(InternalCounterLabel(52), "Default TCP Parser Kernel Time");
    EXPECT_EQ(InternalCounterLabel(70), "DNS UDP Parser Kernel Time");
}

TEST(InternalCounters, MeansKeepTheirSumInSixtyFourBits) {
    InternalCounterMeans means;
    InternalCounterSlots slots{};
    means.Add(slots);
    slots[0] = UINT32_MAX;
    slots[1] = 9;
    for (int tick = 0; tick < 99; ++tick) means.Add(slots);
    EXPECT_EQ(means.Average(0), 4'252'017'622u);
    // A mean that is truncated at every tick would have stuck at 6.
    EXPECT_EQ(means.Average(1), 8u);
    EXPECT_EQ(means.Maximum(1), 9u);
    EXPECT_EQ(means.Samples(), 100u);

    means.Reset();
    EXPECT_EQ(means.Average(0), 0u);
    slots[0] = 7;
    means.Add(slots);
    EXPECT_EQ(means.Average(0), 7u);
    EXPECT_EQ(means.Maximum(0), 7u);
}

}  // namespace
}  // namespace ql
