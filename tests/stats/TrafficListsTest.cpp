/*
 * Drives the traffic lists as a user does, by header clicks, row clicks and context menus, and
 * checks the texts they then show. The fixture's helpers fill the shared app data, either with
 * ready figures or with replayed frames. A view is built on that data and shown with Present
 * before it is clicked. Dialogs are answered by a handler that is registered before the menu
 * command that opens them.
 */
#include <gmock/gmock.h>

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>

#include "controls/support/AppFixture.h"
#include "stats/SplPropSheet.h"
#include "stats/traffic/NewActivityPane.h"
#include "stats/traffic/OtherServicesView.h"
#include "stats/traffic/StatTreeView.h"
#include "stats/traffic/StatView.h"
#include "views/content/TextView.h"

namespace ql::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class TrafficLists : public AppFixture {
protected:
    StationId AddClient(const std::string& address, SessionType protocol, double bytes) {
        const Host host = At(address);
        return app.Data().clients.AddStation(
            {.ip = host.address, .mac = host.mac, .category = protocol, .amount = bytes});
    }

    static Frames Connection(uint16_t clientPort, const char* client = "10.0.0.5") {
        return TcpScript(At(client, clientPort), At("10.0.0.9", 9000)).Handshake().Client("hello").Close().frames;
    }
};

QStringList VisibleTitles(const QTreeView& view) {
    QStringList titles;
    for (int column = 0; column < view.model()->columnCount(); ++column) {
        if (!view.isColumnHidden(column)) titles << view.model()->headerData(column, Qt::Horizontal).toString();
    }
    return titles;
}

// A fatal assertion returns from this helper only, not from the test that called it. A text that
// is not found gives row -1 and is reported before any click.
void ClickText(QTreeView& view, const QString& text) {
    const int row = ColumnTexts(*view.model(), 0).indexOf(text);
    ASSERT_GE(row, 0) << text.toStdString();
    ClickRow(view, view.model()->index(row, 0));
}

TEST_F(TrafficLists, StationsSortByNumberBelowTheTotalsAndResetTogether) {
    AddClient("10.0.0.3", SessionType::Http, 999);
    AddClient("10.0.0.2", SessionType::Http, 1234);
    AddClient("10.0.0.1", SessionType::Pop3, 999);
    // Less than a tenth of a byte is not enough to show a column: FTP is missing from the titles
    // below, though it still makes this client's total 999.09.
    AddClient("10.0.0.1", SessionType::Ftp, 0.09);
    CStatView view(app, CStatView::Kind::Clients);
    view.resize(900, 300);
    Present(view);
    EXPECT_THAT(VisibleTitles(view),
                ElementsAre("Client/Bytes", " Total", DisplayLine(GetProtocolName(SessionType::Pop3)),
                            "HTTP (World Wide Web)"));

    // The second click must not turn the order round. Compared as text, 999 would stand above
    // 1,234.
    for (int click = 0; click < 2; ++click) {
        ClickHeader(view, 1);
        EXPECT_THAT(ColumnTexts(view.Model(), 1), ElementsAre("3,232", "1,234", "999", "999"));
    }
    AddClient("10.0.0.3", SessionType::Http, 0.09);
    view.Refresh();
    EXPECT_THAT(ColumnTexts(view.Model(), 0), ElementsAre("Total", "10.0.0.2", "10.0.0.1", "10.0.0.3"));

    ASSERT_TRUE(ChooseFromContextMenu(view, "Reset Statistics"));
    EXPECT_THAT(ColumnTexts(view.Model(), 1), ElementsAre("0", "0", "0", "0"));
    EXPECT_EQ(VisibleTitles(view).size(), 4);
}

TEST_F(TrafficLists, FiguresAreRoundedWithCommasInAnyLocaleAndNearlyEqualOnesGoByName) {
    // The member is initialised before the constructor's body runs, so it holds the former default
    // locale. The destructor puts it back even when a fatal assertion leaves the test early, which
    // keeps German separators out of later tests.
    struct GermanLocale {
        GermanLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
        ~GermanLocale() { QLocale::setDefault(before); }
        const QLocale before;
    } german;
    const std::pair<const char*, double> clients[] = {
        {"10.0.0.4", 0.5}, {"10.0.0.5", 0.6}, {"10.0.0.3", 1000.008}, {"10.0.0.2", 1000}, {"10.0.0.1", 1234567.5}};
    for (const auto& [address, bytes] : clients) AddClient(address, SessionType::Http, bytes);
    CStatView view(app, CStatView::Kind::Clients);
    view.resize(900, 300);
    Present(view);
    ClickHeader(view, 1);
    EXPECT_THAT(ColumnTexts(view.Model(), 0),
                ElementsAre("Total", "10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.5", "10.0.0.4"));
    // Halves go to the even neighbour: 0.5 becomes 0 and 1234567.5 becomes 1,234,568.
    EXPECT_THAT(ColumnTexts(view.Model(), 1), ElementsAre("1,236,569", "1,234,568", "1,000", "1,000", "1", "0"));

    app.Data().otherServices.AddBytes(OtherServiceKey::OfPort(9000, 17), 1000);
    app.Data().otherServices.AddBytes(OtherServiceKey::OfPort(9000, 6), 2000);
    COtherServicesView services(app);
    Present(services);
    EXPECT_THAT(ColumnTexts(services.Model(), 1), testing::Contains("2,000"));
    EXPECT_THAT(ColumnTexts(services.Model(), 2), testing::Contains("66.667"));
}

TEST_F(TrafficLists, SelectionAndScrollPositionSurviveTheRefresh) {
    for (int i = 1; i <= 200; ++i) AddClient("10.0.0." + std::to_string(i), SessionType::Http, i);
    CStatView view(app, CStatView::Kind::Clients);
    view.resize(900, 300);
    Present(view);
    ClickHeader(view, 1);
    ClickText(view, "10.0.0.100");
    const int position = view.verticalScrollBar()->value();
    ASSERT_GT(position, 0);

    AddClient("10.0.0.100", SessionType::Http, 5000);
    AddClient("10.0.1.1", SessionType::Telnet, 9000);
    // The view picks up the new figures without a call to Refresh. The client now has 5,100 bytes
    // and stands in row 2, below the total and the newcomer's 9,000. The selection goes with it
    // while the scroll bar stays.
    ASSERT_TRUE(WaitFor([&] { return view.Model().rowCount() == 202; }));
    view.grab();
    EXPECT_EQ(view.SelectedRow(), 2);
    EXPECT_EQ(view.Chosen()->name, "10.0.0.100");
    EXPECT_EQ(view.verticalScrollBar()->value(), position);
}

TEST_F(TrafficLists, ARuleDefinedOnARowLogsTheNextConnectionOfThatPair) {
    Replay(Connection(4000) + Frames{IcmpFrame(At("10.0.0.5"), At("10.0.0.9"), 8)});
    ASSERT_TRUE(app.Data().trees.Sessions().IsEmpty());
    CStatTreeView view(app);
    Present(view);
    ClickRow(view, view.Model().index(view.Model().rowCount() - 1, 0));
    EXPECT_FALSE(ChooseFromContextMenu(view, "Define Rule")) << "ICMP has no ports";

    ClickText(view, "TCP:9000 (4000)");
    dialogs.Expect([](QDialog& dialog) {
        EXPECT_THAT(dialog.findChild<QLabel*>()->text().toStdString(),
                    HasSubstr("Log all data for service TCP:9000 for the specific client and server."));
        ClickButton(dialog, "OK");
    });
    ASSERT_TRUE(ChooseFromContextMenu(view, "Define Rule"));
    // Only the first of these fits the rule, which holds for one client, one server and one
    // service; the client's own port may differ from the row's 4000. The second comes from another
    // client and must not be logged.
    Replay(Connection(4001) + Connection(4002, "10.0.0.6"));
    EXPECT_EQ(app.Data().trees.Sessions().ListLeaves(kRootNode, 0).size(), 1U);
}

TEST_F(TrafficLists, OtherServicesShowTheirSharesAndCanBeExcluded) {
    app.Data().otherServices.AddBytes(OtherServiceKey::OfPort(9000, 17), 1000);
    app.Data().otherServices.AddBytes(OtherServiceKey::OfPort(9000, 6), 2000);
    COtherServicesView view(app);
    view.resize(900, 300);
    Present(view);
    ClickHeader(view, 2);
    EXPECT_THAT(ColumnTexts(view.Model(), 0), ElementsAre("Total", "TCP:9000", "UDP:9000"));
    EXPECT_THAT(ColumnTexts(view.Model(), 2), ElementsAre("100.000", "66.667", "33.333"));

    ClickText(view, "Total");
    EXPECT_FALSE(ChooseFromContextMenu(view, "Exclude Service"));
    ClickText(view, "TCP:9000");
    dialogs.Expect([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Exclude Service");
        EXPECT_THAT(ColumnTexts(*dialog.findChild<QListWidget*>()->model(), 0),
                    ElementsAre("Any Station <-> Any Station"));
        ClickButton(dialog, "OK");
    });
    ASSERT_TRUE(ChooseFromContextMenu(view, "Exclude Service"));
    Replay(Connection(4000));
    // The total stays at the 3,000 bytes added above: the exclusion keeps the replayed connection
    // out and takes nothing away from what was counted before.
    EXPECT_EQ(app.Data().otherServices.GetTotal(), 3000);
}

TEST_F(TrafficLists, AnOrdinaryUserResetsNothingThroughAnotherList) {
    Replay(Connection(4000));
    LogOnOrdinaryUser();
    CStatTreeView view(app);
    Present(view);
    dialogs.ExpectRefusal();
    ChooseFromContextMenu(view, "Reset Statistics");
    // The command came from the tree view, so the rows of another list show that the refusal
    // covers more than the list it was given in.
    EXPECT_FALSE(app.Data().recentActivity.GetRows().empty());
}

TEST_F(TrafficLists, NewActivityPutsTheNewestOnTopWithoutMovingWhatIsRead) {
    app.GetOptions().showNewActivityTab = app.GetOptions().detectNewClient = true;
    const auto announce = [&](int last) {
        const StationId station = AddClient("10.0.0." + std::to_string(last), SessionType::Http, 0);
        app.Data().newActivity.OnNewStation({.station = station});
    };
    for (int last = 1; last <= 100; ++last) announce(last);
    CNewActivityPane pane(app);
    Present(pane);
    EXPECT_TRUE(ColumnTexts(pane.Model(), 0).front().contains("10.0.0.100 "));

    // A new line on top pushes the rest down, so the pane has to scroll on by as much to keep the
    // same text under the same point. An unchanged scroll bar value would show the line above it
    // instead.
    pane.verticalScrollBar()->setValue(30);
    const QString read = pane.indexAt({5, 5}).data().toString();
    announce(101);
    pane.Refresh();
    EXPECT_EQ(pane.indexAt({5, 5}).data().toString(), read);

    // A selection that starts on the sixth line prints from it, after the time and an empty line.
    const QStringList all = pane.PrintedLines(false);
    ASSERT_EQ(all.size(), 2 + 101);
    EXPECT_TRUE(all[0].startsWith("New network activity detected at "));
    EXPECT_EQ(all[1], "");
    EXPECT_TRUE(all[2].contains("10.0.0.101 "));
    // Rows 5 to 7 give three lines after the two heading lines, so the last of them is selected[4]
    // and equals all[2 + 7].
    pane.selectionModel()->select(QItemSelection(pane.Model().index(5, 0), pane.Model().index(7, 0)),
                                  QItemSelectionModel::ClearAndSelect);
    const QStringList selected = pane.PrintedLines(true);
    ASSERT_EQ(selected.size(), 2 + 3);
    EXPECT_EQ(selected[2], pane.Model().index(5, 0).data().toString());
    EXPECT_EQ(selected[4], all[2 + 7]);

    ASSERT_TRUE(ChooseFromContextMenu(pane, "Clear"));
    EXPECT_EQ(pane.Model().rowCount(), 0);
    EXPECT_FALSE(ChooseFromContextMenu(pane, "Print")) << "nothing to print";
}

TEST_F(TrafficLists, TabsFollowTheOptionsAndKeepTheirOrder) {
    CTextView content(app, frame);
    CSplPropSheet sheet(app, content);
    const auto current = [&] { return sheet.tabText(sheet.currentIndex()); };
    sheet.setCurrentIndex(3);
    app.GetOptions().userViewLayout = 2;
    app.GetOptions().showNewActivityTab = true;
    sheet.UpdateOptionalPanes();
    EXPECT_EQ(current(), "Recent activity");
    EXPECT_EQ(sheet.tabText(4), "New network activity");

    app.GetOptions().showRecentActivityTab = false;
    sheet.UpdateOptionalPanes();
    // When the current tab is taken away another becomes current, here Servers, and five tabs
    // become four.
    EXPECT_EQ(current(), "Servers");
    EXPECT_EQ(sheet.count(), 4);
}

}  // namespace
}  // namespace ql::test
