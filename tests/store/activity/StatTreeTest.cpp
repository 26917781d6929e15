/*
 * Checks how traffic records become client, server and service rows, how rows age or are pushed
 * out, and how the tree is saved and loaded. The ActivityTree tests pass the time to Count and
 * RemoveIdle themselves. CStatTree takes records through a queue and gets its time from the global
 * clock, so its tests set Clock where the time matters, and call Flush or start the thread to have
 * queued records counted.
 */
#include "store/activity/StatTree.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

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

ActivityRecord Marked(ActivityRecord record, SessionMark mark) {
    record.mark = mark;
    return record;
}

ActivityRecord FromPort(ActivityRecord record, uint16_t clientPort) {
    record.clientPort = clientPort;
    return record;
}

ActivityRecord Reversed(ActivityRecord record) {
    std::swap(record.client, record.server);
    std::swap(record.clientPort, record.serverPort);
    return record;
}

/// pending, closed, total packets, total bytes, window packets
using Counts = std::array<int64_t, 5>;

Counts CountsOf(const ActivityCounters& counters) {
    return {counters.pending, counters.closed, counters.packets, counters.bytes, counters.windowPackets};
}

// A leaf counts every record; its server and client what changes on a leaf that they had already, and the request
// of a new row of a port asked before. An answer on the reversed ports settles its request. They never see fewer
// than no pending connections, nor a rise for data after an end.
TEST(ActivityTree, CountsConnectionsOnTheLeafAndPassesTheChangesUp) {
    const ActivityRecord data = Traffic(1, 80);
    const ActivityRecord syn = Marked(data, SessionMark::Opening);
    const ActivityRecord end = Marked(data, SessionMark::Closing);
    struct Case {
        const char* name;
        std::vector<ActivityRecord> records;
        Counts leaf;  ///< of the row used longest ago
        Counts server;
        uint32_t serverPorts;
    };
    // In the third case the leaf has 2 packets and 120 bytes from its two data records, as an end
    // adds neither. The server has 1 and 60, because the data that made the row is not passed up.
    // The second case takes the leaf to -1 pending while the server stays at 0.
    const Case cases[]{
        {"a request, then data", {syn, data}, {0, 1, 2, 60, 2}, {0, 1, 1, 0, 2}, 1},
        {"an end without a request", {end}, {-1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 1},
        {"data, an end and data again", {data, end, data}, {0, 1, 2, 120, 2}, {0, 1, 1, 60, 2}, 1},
        {"requests from three client ports",
         {syn, FromPort(syn, 1026), FromPort(syn, 1027)},
         {1, 0, 1, 0, 1},
         {3, 0, 1, 0, 1},
         1},
        {"requests to three server ports",
         {syn, Marked(Traffic(1, 81), SessionMark::Opening), Marked(Traffic(1, 82), SessionMark::Opening)},
         {1, 0, 1, 0, 1},
         {1, 0, 1, 0, 1},
         3},
        {"two requests to one service", {syn, syn}, {2, 0, 2, 0, 2}, {2, 0, 1, 0, 2}, 1},
        {"a request, its refusal on the reversed ports, and a request from another client port",
         {syn, Reversed(data), Reversed(end), FromPort(syn, 1026)},
         {0, 1, 1, 0, 1},
         {1, 1, 1, 0, 1},
         1},
    };
    for (const Case& test : cases) {
        ActivityTree tree;
        ActivitySample sample;
        for (size_t n = 0; n < test.records.size(); ++n) {
            const ActivitySample last = tree.Count(test.records[n], kNow + static_cast<Seconds>(n));
            if (test.records[n].client.address == data.client.address) sample = last;
        }
        const std::vector<StoredActivity> rows = tree.Export();
        const StoredActivity& first = rows.front();
        EXPECT_EQ(CountsOf(first.service), test.leaf) << test.name;
        EXPECT_EQ(CountsOf(first.server), test.server) << test.name;
        EXPECT_EQ(sample.serverPorts, test.serverPorts) << test.name;
        EXPECT_EQ(sample.halfOpenSessions, static_cast<uint32_t>(test.server[0])) << test.name;
    }
}

TEST(ActivityTree, APauseRestartsTheWindowAndCountersStopAtTheirLimit) {
    ActivityTree tree;
    tree.Count(Traffic(1, 80, UINT32_MAX - 10), kNow);
    // A gap of 120 seconds still continues the window; the next one, from 120 to 241, is 121 and
    // starts it afresh at 1. The lifetime total goes on to 3 packets, and the bytes, 10 short of
    // the limit, stop there instead of wrapping.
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
        // Called 199 times in the loop, so the count after it is the 200th of an unbroken window.
        // Every record has the same time, so a time stamp could not tell this busy row from the
        // forged ones.
        if (source % 1000 == 0) tree.Count(Traffic(0, 22), kNow);
    }
    EXPECT_LE(tree.NodeCount(), ActivityTree::kMaxNodes);
    EXPECT_EQ(tree.Count(Traffic(0, 22), kNow).windowPackets, 200u);
    EXPECT_EQ(tree.Count(Traffic(1, 80), kNow).windowPackets, 1u);
}

TEST(ActivityTree, AgingLeavesTheBusyRowAndTrueSums) {
    ActivityTree tree;
    for (uint16_t port = 1; port <= 150; ++port) tree.Count(Traffic(1, port), kNow);
    tree.Count(Traffic(1, 150), kNow + 1);
    EXPECT_TRUE(tree.RemoveIdle(kNow + 599).empty());
    EXPECT_EQ(tree.RemoveIdle(kNow + 600).size(), 149u);
    // The last row was idle for only 599 seconds and stayed. The pause restarts its window at 60
    // bytes, and the ports of the 149 removed rows no longer count.
    const ActivitySample sample = tree.Count(Traffic(1, 150), kNow + 600);
    EXPECT_EQ(sample.serverPorts, 1u);
    EXPECT_EQ(sample.tcpSessions, 1u);
    EXPECT_EQ(sample.serverWindowBytes, 60u);
}

// Every new row raises the count and only a client that goes lowers it, so idle rows go while more than a hundred
// rows were ever made, and not only down to a hundred.
TEST(ActivityTree, AgingStopsWhenTheCountOfRowsMadeLessClientsGoneIsAHundred) {
    struct Case {
        uint32_t clients;
        uint16_t rowsEach;
        size_t removed;
    };
    // 51 clients with 2 rows each make 102. The two rows of the first client go and bring it to
    // 101, those of the second to 100, and there it stops after 4 rows. A single client with 101
    // rows loses them all, since the count falls only with its last row.
    for (const auto [clients, rowsEach, removed] : {Case{1, 100, 0}, Case{1, 101, 101}, Case{51, 2, 4}}) {
        ActivityTree tree;
        for (uint32_t client = 1; client <= clients; ++client)
            for (uint16_t port = 1; port <= rowsEach; ++port) tree.Count(Traffic(client, port), kNow);
        EXPECT_EQ(tree.RemoveIdle(kNow + 600).size(), removed) << clients << " x " << rowsEach;
    }
}

TEST(ActivityTree, ChangesNameOnlyWhatWasCountedOrRemoved) {
    ActivityTree tree;
    for (uint32_t client = 1; client <= 101; ++client) tree.Count(Traffic(client, 80), kNow);
    const Changes<ActivityRow> first = tree.ChangesSince(0);
    tree.Count(Traffic(1, 80), kNow + 600);
    // 101 rows were made, so one has to go. Client 1 was just counted again, which leaves client 2
    // as the oldest, and its removal brings the count to 100.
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
    // The loop runs once more than the queue holds, so one live record is dropped; the waiting one
    // gets in above the limit. The thread must not run yet, or it could empty the queue meanwhile.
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
    tree.Enqueue(Traffic(1, 80));
    // These bring the rows to 101. Client 1 has the two oldest, and only when both are gone does
    // the count fall to 100, so exactly two lines are written. In the name a quote is doubled and
    // the line break becomes a space.
    for (uint32_t client = 2; client <= 100; ++client) tree.Enqueue(Traffic(client, 80));
    tree.Flush();
    Clock::Set(kNow + 600);
    tree.Flush();

    EXPECT_EQ(AsText(ReadFile(home.workspace.Folder() / "OtherAct.txt").value()),
              "\"a\"\"b \",\"192.168.0.1\",\"10.0.0.1\", 1.000000, 60.000000\r\n"
              "\"TCP:80 (1025)\",\"192.168.0.1\",\"10.0.0.1\", 1.000000, 60.000000\r\n");
}

// The nodes are stored as the tree holds them; a row without a service is keyed by the client port above the
// server port, both as carried in the packet.
TEST(StatTree, SavesEachNodeWordForWord) {
    constexpr uint32_t kNone = UINT32_MAX, kTcp = 6;
    constexpr auto kStart = static_cast<uint32_t>(kNow);
    Clock::Set(kNow);
    CStatTree tree;
    tree.Enqueue(Marked(Traffic(1, 80), SessionMark::Opening));
    tree.Flush();
    Clock::Set(kNow + 1);
    tree.Enqueue(Traffic(1, 80));
    tree.Flush();

    const ByteBuffer file = tree.Save();
    ASSERT_EQ(file.size(), 31u + 64 * 4);
    const auto node = [&](size_t index) {
        std::array<uint32_t, 16> words{};
        std::memcpy(words.data(), file.data() + 31 + 64 * index, sizeof(words));
        return words;
    };
    using Words = std::array<uint32_t, 16>;
    EXPECT_EQ(node(1), (Words{kNone, 0x0100000A, 0, 1, 1, 0, 2, 60, 0, 0, 0, kStart + 1, 0, 128, kNone, kNone}));
    EXPECT_EQ(node(2), (Words{kNone, 0x0100A8C0, 0, 1, 1, 0, 2, 60, 1, 0, 0, kStart + 1, 64, 192, kNone, kNone}));
    // Port 1025 is 0x0401 and 80 is 0x0050; with the bytes swapped they give 0x0104 above 0x5000.
    // The links are byte offsets in steps of 64, so 128 is node 2.
    EXPECT_EQ(node(3),
              (Words{0x01045000, kTcp, 0, 1, 2, 60, 2, 60, 1025, 80, kStart, kStart + 1, 128, kNone, kNone, kNone}));
}

TEST(StatTree, LoadsWhatItSavedAndRefusesDamage) {
    constexpr size_t kVersionAt = 11, kUsedAt = 19, kFreeHeadAt = 23, kClientNextAt = 31 + 64 + 60;
    CStatTree tree;
    for (uint32_t n = 0; n < 20; ++n) tree.Enqueue(Traffic(n % 3, static_cast<uint16_t>(n % 5)));
    tree.Flush();
    const ByteBuffer file = tree.Save();
    // The 20 records cover each pairing of 3 clients and 5 ports, hence 15 leaves, and each client
    // has a server node of its own.
    EXPECT_EQ(file.size(), 31u + 64 * (1 + 3 + 3 + 15));

    CStatTree loaded;
    ASSERT_TRUE(loaded.Load(file));
    // 64 is the offset of the first client node, so putting it into that node's own next link
    // makes a loop; 64,000 lies far beyond the 22 nodes.
    const std::pair<size_t, int32_t> damages[]{
        {0, 0}, {kVersionAt, 5}, {kUsedAt, 64'000}, {kFreeHeadAt, 64}, {kClientNextAt, 64}, {kClientNextAt, 64'000}};
    for (const auto& [position, value] : damages) {
        ByteBuffer damaged = file;
        ByteWriter(damaged).Patch(position, value);
        EXPECT_FALSE(loaded.Load(damaged)) << position;
    }
    // A refused file leaves the loaded tree as it was.
    EXPECT_EQ(loaded.Save(), file);
}

}  // namespace
}  // namespace ql
