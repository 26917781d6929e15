#include "store/tree/TreeMDB.h"

#include <gmock/gmock.h>

#include <random>

#include "store/support/TreeRecords.h"
#include "store/tree/TreeWatch.h"
#include "support/TestHome.h"

namespace ql {
namespace {

using enum SessionType;
using namespace SessionsOrdering;
using testing::ElementsAre;

constexpr int32_t kNow = 1'800'000'000;
constexpr int32_t kDay = 86'400;

class TreeMDB : public testing::Test {
protected:
    TreeMDB() { Clock::Set(kNow); }

    void File(const EventRecord& record, uint8_t flags = 0) {
        store->QueueSession(record, flags);
        store->Flush();
    }

    void End(EventRecord record, int32_t time) {
        record.lastTime = time;
        File(record, TreeFlag::kEnded);
    }

    std::vector<int32_t> EndTimes(Ordering ordering = 0) const {
        std::vector<int32_t> times;
        for (const NodeInfo& leaf : Leaves(*store, ordering))
            times.push_back(leaf.values.IsEnded() ? leaf.values.lastTime : -1);
        return times;
    }

    TestHome home;
    std::vector<LogId> deletedLogs;
    LogId busyLog = kNoLog;
    std::shared_ptr<CTreeMDB> store = std::make_shared<CTreeMDB>(TreeKind::Sessions, [this](LogId log, TreeCode) {
        if (log != busyLog) deletedLogs.push_back(log);
        return log != busyLog;
    });
};

TEST_F(TreeMDB, FilesEachTypeUnderItsOwnLevels) {
    const struct {
        SessionType type;
        NewsKind news;
        int32_t serviceOrActivity;
        std::array<const char*, kOrderings> outlines;
    } cases[]{
        {Pop3, {}, 0, {"P0(M4(n6))", "C1(P0(M4(n6)))", "S2(P0(M4(n6)))", "R8(M4(n6))"}},
        {Pop3, {}, 1, {"P1(C1(S2(t7)))", "C1(P1(S2(t7)))", "S2(P1(C1(t7)))", "R8(C1(S2(t7)))"}},
        {Http, {}, 0, {"P6(C1(S2(n6)))", "C1(P6(S2(n6)))", "S2(P6(C1(n6)))", "R8(C1(S2(n6)))"}},
        {Nntp, NewsKind::Session, 0, {"", "", "", ""}},
        {Nntp, NewsKind::Posting, 0, {"P10(U3(n6))", "C1(P10(U3(n6)))", "S2(P10(U3(n6)))", "R8(U3(n6))"}},
        {Nntp,
         NewsKind::IncomingArticle,
         0,
         {"P12(C1(G5(n6)))", "C1(P12(G5(n6)))", "S2(P12(C1(n6)))", "R8(C1(G5(n6)))"}},
        {Telnet, {}, 0, {"P14(C1(U3(S2(t7))))", "C1(P14(U3(S2(t7))))", "S2(P14(C1(U3(t7))))", "R8(C1(U3(S2(t7))))"}},
        {Other, {}, 9, {"P16(V9(C1(S2(t7))))", "C1(P16(V9(S2(t7))))", "S2(P16(V9(C1(t7))))", "R8(V9(C1(S2(t7))))"}},
    };
    for (const auto& [type, news, serviceOrActivity, outlines] : cases) {
        store->Clear();
        File({type, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, news, serviceOrActivity});
        CTreeMDB copy(TreeKind::Sessions);
        store->CopyTo(copy, [](const NodeValues&) { return true; });
        for (Ordering ordering = 0; ordering < kOrderings; ++ordering) {
            EXPECT_EQ(Outline(*store, ordering), outlines[ordering]);
            EXPECT_EQ(Outline(copy, ordering), outlines[ordering]);
        }
    }
}

TEST_F(TreeMDB, SortsProtocolsByRankAndKeepsKindsApart) {
    for (const SessionType type : {Smtp, Imap, Ftp, Pop3}) File({.sessionType = type, .client = 1, .user = 1});
    File({.sessionType = Pop3, .client = 1, .serviceOrActivity = 1});
    EXPECT_EQ(Outline(*store, kServices), "P0(M0(n0)) P1(C1(S0(t0))) P18(M0(n0)) P2(U1(n0)) P4(C1(S0(t0)))");
    EXPECT_EQ(Outline(*store, kRules), "R0(M0(n0 n0) C1(S0(t0 t0)) U1(n0))");
}

TEST_F(TreeMDB, AnEndRecordEndsTheLeafOfItsOwnSession) {
    for (const LogId log : {0, 1, kNoLog, kNoLog}) File(SessionRecord(Ftp, 1, 2, 100, log));
    const size_t nodes = store->NodeCount();

    End(SessionRecord(Ftp, 1, 2, 100, 1), 150);
    End(SessionRecord(Ftp, 1, 2, 100, 1), 140);
    EXPECT_THAT(EndTimes(), ElementsAre(-1, 150, -1, -1));
    for (const int32_t time : {160, 170, 180}) End(SessionRecord(Ftp, 1, 2, 100, kNoLog), time);
    EXPECT_THAT(EndTimes(kRules), ElementsAre(160, 150, 170, 180));
    EXPECT_EQ(store->NodeCount(), nodes);
}

TEST_F(TreeMDB, RequestsOfOneTitleNeverMerge) {
    for (int request = 0; request < 2; ++request)
        File(SessionRecord(Http, 1, 2, 100, 5), TreeFlag::kEnded | TreeFlag::kNeverMerge);
    EXPECT_EQ(Outline(*store, kServices), "P6(C1(S2(n0 n0)))");
}

TEST_F(TreeMDB, MarkEndedLooksBelowEveryUserOfTheStation) {
    EventRecord record = SessionRecord(Telnet, 1, 2, 100, kNoLog);
    File(record);
    record.clientUser = 9;
    record.user = 3;
    record.startTime = 101;
    File(record);

    EXPECT_FALSE(store->MarkEnded(SessionRecord(Telnet, 1, 3, 101, 0)));
    EXPECT_TRUE(store->MarkEnded(SessionRecord(Telnet, 1, 2, 101, 0)));
    End(record, 120);  // the session's own end record, arriving late
    EXPECT_THAT(EndTimes(), ElementsAre(-1, kNow));
}

TEST_F(TreeMDB, DeletingByAgeSparesOpenSessionsAndBusyLogs) {
    File(SessionRecord(Telnet, 1, 2, kNow - 60, 0));
    File(SessionRecord(Http, 1, 2, kNow - 60, 1));
    File(SessionRecord(Telnet, 1, 2, kNow - 11 * kDay, 2));
    End(SessionRecord(Ftp, 1, 2, 100, 3), kNow - 10 * kDay);
    End(SessionRecord(Ftp, 1, 2, 100, 4), kNow - 10 * kDay + 1);
    End(SessionRecord(Ftp, 1, 2, 100, busyLog = 5), 200);

    const DeleteResult result = store->DeleteOlderThan(kServices, kRootNode, 10);
    EXPECT_THAT(deletedLogs, ElementsAre(3, 2));
    EXPECT_EQ(result.deleted, 2u);
    EXPECT_EQ(result.kept, 1u);

    busyLog = kNoLog;
    EXPECT_EQ(store->DeleteOlderThan(kServices, kRootNode, -1).deleted, 4u);
    EXPECT_EQ(store->NodeCount(), 1u);
}

TEST_F(TreeMDB, DeletesEveryNodeOfAStationAndForgetsTheirIds) {
    EventRecord record = SessionRecord(Ftp, 1, 2, 100, 0);
    File(record);
    record.clientUser = 9;
    record.logId = 1;
    File(record);
    File(SessionRecord(Ftp, 5, 2, 102, 2));
    const NodeId gone = *store->FindLeafOfLog(1);

    store->DeleteStationNode(kClients, 1);
    EXPECT_THAT(deletedLogs, ElementsAre(0, 1));
    EXPECT_EQ(Outline(*store, kServers), "S2(P4(C5(t102)))");

    File(record);
    EXPECT_FALSE(store->GetNode(gone, kClients));
    EXPECT_EQ(store->DropLeaves({&gone, 1}), 0u);
}

TEST_F(TreeMDB, BlocksTellRulesFromBlockersAndTouchNoLog) {
    CTreeMDB blocks(TreeKind::Blocks, [](LogId, TreeCode) -> bool { throw std::logic_error("deleted a log"); });
    blocks.InsertRecord(SessionRecord(Http, 1, 2, 100, 0), 0);
    blocks.InsertRecord(SessionRecord(Ftp, 1, 2, 101, 1), 0);
    EXPECT_EQ(Outline(blocks, BlocksOrdering::kServerClientBlocker), "S2(C1(R-2147483641(t101) R7(t100)))");
    const auto rules = blocks.ListChildren(kRootNode, BlocksOrdering::kBlockerClientServer);
    EXPECT_TRUE(blocks.HasLog(rules[0]));
    EXPECT_FALSE(blocks.HasLog(rules[1]));
    EXPECT_EQ(blocks.DeleteSubtree(0, kRootNode).deleted, 2u);
}

TEST_F(TreeMDB, AWatchMirrorsItsBranchWhileTheWorkerFilesAndSessionsGo) {
    TreeWatch tree(store, kClients);
    TreeWatch list(store, kServers, TreeWatch::Scope::Leaves);
    std::set<NodeId> clients;
    std::set<NodeId> leaves;
    const auto follow = [](TreeWatch& watch, std::set<NodeId>& rows) {
        for (const TreeChange& change : watch.TakeChanges().changes) {
            const bool isKnown =
                change.what == NodeChange::Added ? !rows.insert(change.node).second : rows.erase(change.node) == 1;
            EXPECT_EQ(isKnown, change.what == NodeChange::Removed);
        }
    };
    tree.Open(kRootNode);
    list.Open(kRootNode);
    store->StartThread();
    std::mt19937 random(1);
    for (LogId log = 0; log < 20'000; ++log) {
        // Some parents have a few children and some have hundreds, which are indexed differently.
        const auto client = [&] { return static_cast<StationId>(random() % (log / 2000 % 2 ? 5 : 400)); };
        store->QueueSession(SessionRecord(Ftp, client(), static_cast<StationId>(random() % 12), log, log), 0);
        if (log % 8 == 0) store->DeleteStationNode(kClients, static_cast<StationId>(random() % 400));
        if (log % 50 == 0) follow(tree, clients), follow(list, leaves);
    }
    store->StopThread();
    follow(tree, clients);
    follow(list, leaves);

    EXPECT_THAT(store->ListChildren(kRootNode, kClients), testing::UnorderedElementsAreArray(clients));
    EXPECT_THAT(store->ListLeaves(kRootNode, kRules), testing::UnorderedElementsAreArray(leaves));
    EXPECT_EQ(leaves.size() + deletedLogs.size(), 20'000u);
    const auto top = store->GetNodes(store->ListChildren(kRootNode, kClients), kClients);
    EXPECT_EQ(std::ranges::adjacent_find(top, std::greater_equal{}, [](auto& node) { return node.values.key; }),
              top.end());
    EXPECT_TRUE(CTreeMDB(TreeKind::Sessions).Load(store->Save()));

    store->Clear();
    EXPECT_TRUE(tree.TakeChanges().reset);
}

}  // namespace
}  // namespace ql
