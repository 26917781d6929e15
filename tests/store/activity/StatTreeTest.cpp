#include "store/activity/StatTree.h"

#include <gtest/gtest.h>

#include "platform/ByteWriter.h"
#include "store/activity/ActivityTree.h"
#include "store/activity/OtherActivityFile.h"
#include "store/tables/StationTable.h"
#include "support/TestHome.h"

namespace ql {
namespace {

constexpr Seconds kNow = 1'800'000'000;

ActivityRecord Traffic(uint32_t client, uint16_t serverPort, uint32_t bytes = 60) {
    return {.client = {.address = Ipv4Address::FromHostOrder(0x0A000000 + client)},
            .server = {.address = {192, 168, 0, 1}},
            .clientPort = 1025,
            .serverPort = serverPort,
            .protocol = IpProtocol::Tcp,
            .bytes = bytes};
}

TEST(ActivityTree, APauseRestartsTheWindowAndCountersStopAtTheirLimit) {
    ActivityTree tree;
    tree.Count(Traffic(1, 80, UINT32_MAX - 10), kNow);
    EXPECT_EQ(tree.Count(Traffic(1, 80), kNow + 120).windowPackets, 2u);
    const ActivitySample sample = tree.Count(Traffic(1, 80), kNow + 241);
    EXPECT_EQ(sample.windowPackets, 1u);
    EXPECT_EQ(sample.serverWindowBytes, 60u);
    EXPECT_EQ(tree.Rows().at(0).packets, 3u);
    EXPECT_EQ(tree.Rows().at(0).bytes, UINT32_MAX);
}

TEST(ActivityTree, ForgedSourcesPushOutTheOldestAndNotTheBusy) {
    ActivityTree tree;
    for (uint32_t source = 1; source < 200'000; ++source) {
        tree.Count(Traffic(source, 80), kNow);
        if (source % 1000 == 0) tree.Count(Traffic(0, 22), kNow);
    }
    EXPECT_LE(tree.NodeCount(), ActivityTree::kMaxNodes);
    EXPECT_EQ(tree.Count(Traffic(0, 22), kNow).windowPackets, 200u);
    EXPECT_EQ(tree.Count(Traffic(1, 80), kNow).windowPackets, 1u);
}

TEST(ActivityTree, AgingLeavesAHundredRowsAndTrueSums) {
    ActivityTree tree;
    for (uint16_t port = 1; port <= 150; ++port) tree.Count(Traffic(1, port), kNow);
    EXPECT_TRUE(tree.RemoveIdle(kNow + 599).empty());
    EXPECT_EQ(tree.RemoveIdle(kNow + 600).size(), 50u);
    const ActivitySample sample = tree.Count(Traffic(1, 150), kNow + 600);
    EXPECT_EQ(sample.serverPorts, 100u);
    EXPECT_EQ(sample.tcpSessions, 100u);
    EXPECT_EQ(sample.serverWindowBytes, 6000u);
}

TEST(ActivityTree, ChangesNameOnlyWhatWasCountedOrRemoved) {
    ActivityTree tree;
    for (uint16_t port = 1; port <= 101; ++port) tree.Count(Traffic(1, port), kNow);
    const Changes<ActivityRow> first = tree.ChangesSince(0);
    tree.Count(Traffic(1, 1), kNow + 600);
    tree.RemoveIdle(kNow + 600);

    const Changes<ActivityRow> next = tree.ChangesSince(first.revision);
    EXPECT_FALSE(next.whole);
    ASSERT_EQ(next.rows.size(), 1u);
    EXPECT_EQ(next.rows[0].packets, 2u);
    EXPECT_EQ(next.gone, std::vector{first.rows[1].id});

    for (uint32_t source = 2; source < 200'000; ++source) tree.Count(Traffic(source, 80), kNow + 600);
    EXPECT_TRUE(tree.ChangesSince(next.revision).whole) << "more rows went than it remembers";
}

TEST(StatTree, CountsASingleRecordSoonAndDropsOnlyLiveTraffic) {
    CStatTree tree;
    for (size_t n = 0; n <= CStatTree::kQueueLimit; ++n) tree.Enqueue(Traffic(1, 80));
    tree.Enqueue(Traffic(1, 80), WhenFull::Wait);
    EXPECT_EQ(tree.DroppedRecords(), 1u);
    tree.StartThread();
    EXPECT_TRUE(Eventually([&] { return tree.GetRows().at(0).packets == CStatTree::kQueueLimit + 1; }));
}

TEST(StatTree, WritesAgedRowsToTheOtherActivityFile) {
    TestHome home;
    Clock::Set(kNow);
    const CMyNetwork network(home.settings);
    const CStationTable clients(StationSide::Client, network, home.options, home.notices);
    const CStationTable servers(StationSide::Server, network, home.options, home.notices);
    OtherActivityFile file(home.workspace.Folder(), clients, servers, [](ServiceId) { return "a\"b\n"; });
    CStatTree tree(nullptr, &file);
    ActivityRecord known = Traffic(1, 22);
    known.serviceKey = 4;
    tree.Enqueue(known);
    for (uint16_t port = 80; port <= 180; ++port) tree.Enqueue(Traffic(1, port));
    tree.Flush();
    Clock::Set(kNow + 600);
    tree.Flush();

    EXPECT_EQ(AsText(ReadFile(home.workspace.Folder() / "OtherAct.txt").value()),
              "\"a\"\"b \",\"192.168.0.1\",\"10.0.0.1\", 1.000000, 60.000000\r\n"
              "\"TCP:80 (1025)\",\"192.168.0.1\",\"10.0.0.1\", 1.000000, 60.000000\r\n");
}

TEST(StatTree, LoadsWhatItSavedAndRefusesDamage) {
    constexpr size_t kVersionAt = 11, kUsedAt = 19, kFreeHeadAt = 23, kClientNextAt = 31 + 64 + 60;
    CStatTree tree;
    for (uint32_t n = 0; n < 20; ++n) tree.Enqueue(Traffic(n % 3, static_cast<uint16_t>(n % 5)));
    tree.Flush();
    const ByteBuffer file = tree.Save();
    EXPECT_EQ(file.size(), 31u + 64 * (1 + 3 + 3 + 15));

    CStatTree loaded;
    ASSERT_TRUE(loaded.Load(file));
    const std::pair<size_t, int32_t> damages[]{
        {0, 0}, {kVersionAt, 5}, {kUsedAt, 64'000}, {kFreeHeadAt, 64}, {kClientNextAt, 64}, {kClientNextAt, 64'000}};
    for (const auto& [position, value] : damages) {
        ByteBuffer damaged = file;
        ByteWriter(damaged).Patch(position, value);
        EXPECT_FALSE(loaded.Load(damaged)) << position;
    }
    EXPECT_EQ(loaded.Save(), file);
}

}  // namespace
}  // namespace ql
