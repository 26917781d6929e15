#include "store/tree/SessionTrees.h"

#include <gtest/gtest.h>

#include "platform/ByteWriter.h"
#include "store/log/SessionFile.h"
#include "store/log/SessionLogFolder.h"
#include "store/support/TreeRecords.h"
#include "store/tables/StationTable.h"
#include "store/tree/LogFiles.h"
#include "support/TestHome.h"

namespace ql {
namespace {

class SessionTreesTest : public testing::Test {
protected:
    TestHome home;
    SessionLogFolder logs{home.workspace.LogFolder(), CBlowfish("key"), home.notices};
    SessionTrees trees{logs, [](const EventRecord& record) { return record.server != kNoStation; }};
};

TEST_F(SessionTreesTest, ARestrictedUserSeesWholeCopiesOfThePermittedSessionsOnly) {
    const EventRecord page{.sessionType = SessionType::Http,
                           .client = 1,
                           .server = 2,
                           .title = 3,
                           .eventId = 7,
                           .lastTime = 50,
                           .connectedServer = 4,
                           .url = 5,
                           .logId = kNoLog,
                           .clientUser = 6,
                           .hostName = 8};
    EventRecord secret = page;
    secret.eventId = 9;
    int loggedRecords = 0;
    trees.SetLoggedRecordReader([&](const EventRecord&) { ++loggedRecords; });
    const auto addAll = [&] {
        for (const bool blocked : {false, true})
            for (const EventRecord& record : {page, secret}) trees.AddToDBQueue(blocked, record, TreeFlag::kEnded);
        trees.AddToDBQueue(true, {.server = kNoStation, .eventId = 7}, 0);
    };

    addAll();
    trees.RestrictTo([](EventId event) { return event == 7; });
    addAll();
    trees.Flush();

    const auto visible = trees.Visible(TreeKind::Sessions);
    ASSERT_EQ(visible->LeafCount(), 2u);
    for (const NodeInfo& leaf : Leaves(*visible)) EXPECT_EQ(visible->GetLeafRecord(leaf.id), page);
    EXPECT_EQ(trees.Visible(TreeKind::Blocks)->LeafCount(), 2u);
    EXPECT_EQ(loggedRecords, 4);

    trees.LiftRestriction();
    EXPECT_EQ(trees.Visible(TreeKind::Sessions)->LeafCount(), 4u);
    EXPECT_EQ(trees.Visible(TreeKind::Blocks)->LeafCount(), 4u);
}

TEST_F(SessionTreesTest, BlocksListOnlyStationsThatTheNetworkIncludes) {
    CMyNetwork network{home.settings};
    CStationTable clients{StationSide::Client, network, home.options, home.notices};
    CStationTable servers{StationSide::Server, network, home.options, home.notices};
    const auto add = [](CStationTable& table, Ipv4Address ip, uint8_t mac) {
        return table.AddStation({.ip = ip, .mac = {{2, 0, 0, 0, 0, mac}}, .amount = 1},
                                StationCheck::RoutersAndSpoofing);
    };
    const StationId inside = add(clients, {198, 51, 100, 7}, 1);
    const StationId outside = add(clients, {203, 0, 113, 7}, 2);
    const StationId server = add(servers, {198, 51, 100, 80}, 3);
    network.SetDefinition({.subnets = {{{198, 51, 100, 0}, {255, 255, 255, 0}}}, .includeExternalClients = false});

    const SessionTrees::RecordFilter accepts = IncludedStations(clients, servers);
    const struct {
        StationId client, server;
        bool accepted;
    } cases[]{
        {inside, server, true},      {kNoStation, server, true}, {outside, server, false},
        {inside, kNoStation, false}, {inside, 0x7E0001, false},
    };
    for (const auto& [client, to, accepted] : cases)
        EXPECT_EQ(accepts({.client = client, .server = to}), accepted) << client << ' ' << to;
}

TEST_F(SessionTreesTest, ALeafStaysUntilItsLogCanGo) {
    SessionFile log(logs);
    ASSERT_TRUE(log.Create());
    const LogId id = log.GetId();
    trees.Sessions().InsertRecord(SessionRecord(SessionType::Ftp, 1, 2, 100, id), 0);

    EXPECT_EQ(trees.Sessions().DeleteSubtree(0, kRootNode).kept, 1u);
    ASSERT_TRUE(log.Close());
    ASSERT_TRUE(std::filesystem::exists(logs.GetPath(id)));
    EXPECT_EQ(trees.Sessions().DeleteSubtree(0, kRootNode).deleted, 1u);
    EXPECT_FALSE(std::filesystem::exists(logs.GetPath(id)));
}

TEST_F(SessionTreesTest, ASessionWhoseLogNeverReachesTheDiskIsListedWithoutIt) {
    trees.RestrictTo([](EventId) { return true; });
    WriteText(home.workspace.LogFolder() / "0", "no folder");
    const auto lostLog = [&](std::optional<int32_t> alertedAt) {
        SessionFile log(logs);
        EXPECT_TRUE(log.Create());
        const LogId id = log.GetId();
        if (alertedAt) {
            trees.AddToDBQueue(false, SessionRecord(SessionType::Ftp, 1, 2, *alertedAt, id), 0);
            trees.Flush();
        }
        EXPECT_FALSE(log.Close());
        return id;
    };
    // An alert files the session while it is logged; else its end does, after the log was lost.
    const LogId alerted = lostLog(100);
    const LogId quiet = lostLog(std::nullopt);
    trees.AddToDBQueue(false, SessionRecord(SessionType::Ftp, 1, 2, 100, alerted), TreeFlag::kEnded);
    trees.AddToDBQueue(false, SessionRecord(SessionType::Ftp, 1, 2, 200, quiet), TreeFlag::kEnded);
    trees.Flush();

    for (const CTreeMDB* store : {&trees.Sessions(), trees.Visible(TreeKind::Sessions).get()}) {
        const std::vector<NodeInfo> leaves = Leaves(*store);
        ASSERT_EQ(leaves.size(), 2u);
        for (const NodeInfo& leaf : leaves) {
            EXPECT_EQ(store->GetLeafRecord(leaf.id)->logId, kNoLog);
            EXPECT_TRUE(leaf.values.IsEnded());
        }
        EXPECT_FALSE(store->FindLeafOfLog(alerted) || store->FindLeafOfLog(quiet));
    }
}

TEST_F(SessionTreesTest, AnOlderParentLogGoesWithItsLastChild) {
    const Path folder = home.workspace.LogFolder() / "2";
    ASSERT_TRUE(MakePrivateFolder(folder));
    ByteBuffer parent(29);
    parent[16] = 1;  // closed
    parent[17] = 2;  // children
    SaveAtomically(folder / "000001C1.dir", parent);
    ByteBuffer child;
    for (const int32_t word : {3, 4, 449}) ByteWriter(child).I32LE(word);
    for (const char* name : {"000001C2.ftp", "000001C3.ftp"}) SaveAtomically(folder / name, child);

    constexpr TreeCode kFtp{4};
    EXPECT_TRUE(GetSessionLogPath(logs, 450, kFtp).value().olderLayout);
    EXPECT_TRUE(DeleteSessionLog(logs, 450, kFtp));
    EXPECT_TRUE(std::filesystem::exists(folder / "000001C1.dir"));
    EXPECT_TRUE(DeleteSessionLog(logs, 451, kFtp));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace ql
