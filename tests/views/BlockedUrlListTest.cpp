/*
 * Files blocked sessions in the store and checks how the list beside the tree shows, sorts and
 * refreshes them. A test blocks its sessions first and then selects the branch of their rule,
 * which fills the list; sessions blocked later are brought in with Update. The checks read the
 * texts of a column back from the list's model, so they see the order of the rows as shown.
 */
#include <QElapsedTimer>

#include "views/content/BlockedUrlList.h"
#include "views/support/ViewsFixture.h"

namespace ql::test {
namespace {

class BlockedUrlListTest : public ViewsFixture {
protected:
    // The tree of blocks is brought to the front, as SelectRuleBranch selects in it and waits for
    // its list to be visible.
    BlockedUrlListTest() { pages->setCurrentWidget(blocks); }

    /// Blocked by the first rule, in the branch of that rule.
    void Block(const std::string& client, int32_t start, const std::string& path = "/") {
        EventRecord session = FtpSession(client, start);
        session.sessionType = SessionType::Http;
        session.url = app.Data().miscTexts.GetId(path);
        store.InsertRecord(session, 0);
    }
    void SelectRuleBranch() {
        const std::vector<NodeId> rules = store.ListChildren(kRootNode, BlocksOrdering::kBlockerClientServer);
        // Block puts its sessions under one rule, so a single branch is expected. At least one
        // session has to be blocked before, or there is no branch to select.
        ASSERT_EQ(rules.size(), 1u);
        blocks->Select(rules[0]);
        ASSERT_TRUE(WaitFor([&] { return list().isVisible(); }));
    }
    CBlockedUrlList& list() const { return content->BlockedList(); }
    QStringList Column(int column) const { return ColumnTexts(*list().model(), column); }

    CTreeMDB& store = app.Data().trees.Blocks();
};

TEST_F(BlockedUrlListTest, ABranchListsItsSessionsSortedByTheShownTextOrByTime) {
    // Station ids follow the order of arrival, which is not that of the names.
    Block("zeta", 300, "/c");
    Block("Alpha", 100, "/b");
    Block("mike", 200, "/a");
    SelectRuleBranch();
    EXPECT_EQ(list().model()->columnCount(), 6);
    EXPECT_EQ(Column(CBlockedUrlList::kClient), QStringList({"Alpha", "mike", "zeta"})) << "by time at first";
    Screenshot(window, "blocked-list");

    // The client column is read whatever the sort column is, as the names tell the rows apart. By
    // path, /a, /b and /c belong to mike, Alpha and zeta, an order that neither time nor name
    // gives.
    const std::pair<int, QStringList> orders[] = {
        {CBlockedUrlList::kPath, {"mike", "Alpha", "zeta"}},
        {CBlockedUrlList::kClient, {"Alpha", "mike", "zeta"}},
        {CBlockedUrlList::kDateTime, {"Alpha", "mike", "zeta"}},
    };
    for (const auto& [column, clients] : orders) {
        list().sortByColumn(column, Qt::AscendingOrder);
        EXPECT_EQ(Column(CBlockedUrlList::kClient), clients) << "sorted by column " << column;
    }
    list().sortByColumn(CBlockedUrlList::kClient, Qt::DescendingOrder);
    EXPECT_EQ(Column(CBlockedUrlList::kClient), QStringList({"zeta", "mike", "Alpha"}));
}

TEST_F(BlockedUrlListTest, NewSessionsJoinAndADeletionRefillsTheList) {
    Block("first", 100);
    Block("second", 200);
    SelectRuleBranch();
    ASSERT_EQ(list().RowCount(), 2);

    Block("third", 300);
    list().Update();
    EXPECT_EQ(Column(CBlockedUrlList::kClient), QStringList({"first", "second", "third"}));

    // The freed places of the deleted leaves go to the next sessions.
    const NodeId rule = store.ListChildren(kRootNode, BlocksOrdering::kBlockerClientServer)[0];
    const NodeId firstClient = store.ListChildren(rule, BlocksOrdering::kBlockerClientServer)[0];
    store.DeleteSubtree(BlocksOrdering::kBlockerClientServer, firstClient);
    Block("fourth", 400);
    list().Update();
    QStringList shown = Column(CBlockedUrlList::kClient);
    // The place of the fourth session in the refilled list is left open, so the names are sorted
    // before they are compared.
    shown.sort();
    EXPECT_EQ(shown, QStringList({"fourth", "second", "third"}));
}

// The figure depends on the machine, so this runs only when asked:
// views_tests --gtest_also_run_disabled_tests --gtest_filter='*RowsSortQuickly'
TEST_F(BlockedUrlListTest, DISABLED_AHundredThousandRowsSortQuickly) {
    constexpr int kRows = 100'000;
    std::vector<EventRecord> sessions;
    for (int client = 0; client < 500; ++client) sessions.push_back(FtpSession(Format("pc%d", client)));
    for (int row = 0; row < kRows; ++row) {
        // 7919 shares no factor with 500, so any 500 rows in a row meet all 500 clients, in a
        // scattered order: row 1 takes client 419, row 2 client 338. The rows thus come in sorted
        // by time but not by client.
        EventRecord session = sessions[(row * 7919) % sessions.size()];
        session.startTime = row;
        session.url = app.Data().miscTexts.GetId(Format("/page%d", row % 1000));
        store.InsertRecord(session, 0);
    }
    QElapsedTimer timer;
    timer.start();
    SelectRuleBranch();
    std::printf("filling %d rows: %lld ms\n", kRows, timer.elapsed());
    ASSERT_EQ(list().RowCount(), kRows);

    for (const int column : {CBlockedUrlList::kClient, CBlockedUrlList::kPath, CBlockedUrlList::kDateTime}) {
        timer.restart();
        list().sortByColumn(column, Qt::AscendingOrder);
        const qint64 elapsed = timer.elapsed();
        std::printf("sorting by column %d: %lld ms\n", column, elapsed);
        EXPECT_LT(elapsed, 200) << "column " << column;
    }
    // The last sort of the loop was by time, and row 0, the earliest, went to client 0.
    EXPECT_EQ(list().model()->index(0, CBlockedUrlList::kClient).data(), "pc0");
}

}  // namespace
}  // namespace ql::test
