#include <gmock/gmock.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QHeaderView>
#include <QPrinter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "capture/InternalCounters.h"
#include "controls/InfoPopup.h"
#include "controls/support/AppFixture.h"
#include "stats/InternalStatView.h"
#include "stats/graphs/StatGraph.h"
#include "stats/traffic/OtherServicesView.h"
#include "stats/traffic/StatView.h"
#include "views/content/TextView.h"

namespace ql::test {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::Gt;
using enum SessionType;

/// The statistics of the clients above the content pane, as the window has them.
class Graphs : public AppFixture {
protected:
    Graphs() {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(&content, 1);
        column->addWidget(&view, 1);
        window.resize(900, 700);
    }

    StationId AddClient(const std::string& address, SessionType protocol, double bytes) {
        const Host host = At(address);
        return app.Data().clients.AddStation(
            {.ip = host.address, .mac = host.mac, .category = protocol, .amount = bytes});
    }

    void Show() {
        Present(window);
        view.Refresh();
    }

    /// Right in the column of that title.
    QPoint InColumn(const QString& title) const {
        for (int column = 0; column < view.Model().columnCount(); ++column) {
            if (view.Model().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() != title) continue;
            return {view.header()->sectionViewportPosition(column) + 5, 5};
        }
        ADD_FAILURE() << title.toStdString();
        return {};
    }

    QChartView& ChartView() { return *graph.findChild<QChartView*>(); }

    QWidget window;
    CTextView content{app, frame};
    CStatGraph graph{app, content};
    CStatView view{app, CStatView::Kind::Clients, &graph};
};

struct GraphCase {
    const char* command;
    GraphChoice choice;
    const char* screenshot;
};

constexpr GraphCase kGraphCases[] = {
    {"Top 5 Stations - Total Traffic", GraphChoice::TopTotal, "top-total"},
    {"Top 5 Stations per Protocol", GraphChoice::TopPerProtocol, "top-http"},
    {"Protocol Distribution", GraphChoice::Distribution, "distribution"},
    {"Network Traffic over Time", GraphChoice::NetworkOverTime, "network-over-time"},
    {"Station Traffic over Time", GraphChoice::StationOverTime, "station-over-time"},
};

TEST_F(Graphs, EveryGraphDrawsWithOneProtocolAndWithAllSeven) {
    const std::vector<std::vector<SessionType>> mixes{{Http}, {Pop3, Imap, Smtp, Ftp, Http, Nntp, Telnet}};
    for (const std::vector<SessionType>& mix : mixes) {
        for (int station = 1; station <= 7; ++station) {
            for (const SessionType protocol : mix)
                AddClient("10.0.0." + std::to_string(station), protocol, 1000 * station);
        }
        Show();
        for (const GraphCase& test : kGraphCases) {
            SCOPED_TRACE(test.command);
            ClickRow(view, view.Model().index(3, 0));
            ASSERT_TRUE(ChooseFromContextMenu(view, test.command, InColumn("HTTP (World Wide Web)")));
            ASSERT_TRUE(graph.IsShown());
            EXPECT_EQ(graph.Choice(), test.choice);
            if (KindOf(test.choice) == GraphKind::Shares) {
                EXPECT_EQ(graph.Shares().size(), mix.size());
                EXPECT_NEAR(std::accumulate(graph.Shares().begin(), graph.Shares().end(), 0.0), 1, 1e-9);
            } else {
                ASSERT_EQ(graph.Points().size(), 1U);
                EXPECT_EQ(graph.Points().back().back(), kHighestShare);
            }
            Screenshot(window, QString("graph-%1-%2").arg(test.screenshot).arg(mix.size()));
        }
        app.Data().ResetStatistics();
    }
}

TEST_F(Graphs, TopStationsAreNamedAndTopped) {
    for (int station = 1; station <= 7; ++station) AddClient("10.0.0." + std::to_string(station), Http, 100 * station);
    AddClient("10.0.0.1", Smtp, 5000);
    Show();
    ASSERT_TRUE(ChooseFromContextMenu(view, "Top 5 Stations per Protocol", InColumn("HTTP (World Wide Web)")));
    EXPECT_EQ(graph.Chart().title(), "Top 5 stations - HTTP ");
    EXPECT_THAT(graph.ChannelNames(),
                ElementsAre("10.0.0.7", "10.0.0.6", "10.0.0.5", "10.0.0.4", "10.0.0.3", "Others"));
    // 700, then 600 more, of 2800 bytes of HTTP.
    EXPECT_NEAR(graph.Points().back()[0], 25, 0.01);
    EXPECT_NEAR(graph.Points().back()[1], 46.43, 0.01);

    EXPECT_FALSE(ChooseFromContextMenu(view, "Top 5 Stations per Protocol", InColumn(" Total")))
        << "needs a protocol column";
    ClickRow(view, view.Model().index(0, 0));
    EXPECT_FALSE(ChooseFromContextMenu(view, "Station Traffic over Time")) << "the totals are no station";
}

TEST_F(Graphs, AnIdleSecondPlotsZeroAndANewProtocolMovesNoValue) {
    AddClient("10.0.0.1", Http, 1000);
    Show();
    ASSERT_TRUE(ChooseFromContextMenu(view, "Network Traffic over Time"));
    ASSERT_TRUE(ChooseFromContextMenu(ChartView(), "Non-accumulated Data"));
    graph.Sample(false);
    AddClient("10.0.0.1", Http, 500);
    AddClient("10.0.0.2", Ftp, 500);  // a protocol that has no channel
    view.Refresh();
    graph.Sample(false);
    graph.Sample(false);
    ASSERT_GE(graph.Points().size(), 3U);
    const auto& points = graph.Points();
    EXPECT_THAT(graph.ChannelNames(), ElementsAre("HTTP"));
    EXPECT_THAT(points[points.size() - 2], ElementsAre(kHighestShare));
    EXPECT_THAT(points.back(), ElementsAre(0.0));

    app.Data().ResetStatistics();
    graph.Sample(false);
    EXPECT_THAT(graph.Points().back(), ElementsAre(0.0)) << "a reset is no negative traffic";
}

TEST_F(Graphs, CopyGivesAPictureAndPrintAPage) {
    AddClient("10.0.0.1", Http, 1000);
    AddClient("10.0.0.2", Pop3, 3000);
    Show();
    EXPECT_FALSE(content.CanDo(EditCommand::Print));
    ASSERT_TRUE(ChooseFromContextMenu(view, "Protocol Distribution"));
    ASSERT_TRUE(content.CanDo(EditCommand::Copy));
    QApplication::clipboard()->clear();
    content.Do(EditCommand::Copy);
    const QImage picture = QApplication::clipboard()->image();
    EXPECT_GE(picture.width(), 200);
    EXPECT_GE(picture.height(), 100);

    ASSERT_TRUE(content.CanDo(EditCommand::Print));
    const QTemporaryDir folder;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath("graph.pdf"));
    graph.Print(printer);
    EXPECT_GT(QFileInfo(folder.filePath("graph.pdf")).size(), 2000);

    content.Clear();
    EXPECT_FALSE(graph.Choice()) << "the graph ends with its page";
    EXPECT_FALSE(content.CanDo(EditCommand::Copy));
}

TEST_F(Graphs, AStationThatVanishesChartsAsNoTraffic) {
    AddClient("10.0.0.1", Http, 1000);
    const StationId gone = AddClient("10.0.0.2", Http, 3000);
    Show();
    ClickRow(view, view.Model().IndexOf(static_cast<ListModelBase::Key>(gone)));
    ASSERT_TRUE(ChooseFromContextMenu(view, "Station Traffic over Time"));
    ASSERT_TRUE(app.Data().clients.DeleteStation(gone));
    graph.Sample(false);
    EXPECT_THAT(graph.Points().back(), ElementsAre(0.0));

    // The list still has its row until its next refresh.
    ASSERT_TRUE(ChooseFromContextMenu(view, "Top 5 Stations - Total Traffic"));
    EXPECT_THAT(graph.ChannelNames(), ElementsAre("10.0.0.2", "10.0.0.1", "Others"));
    EXPECT_EQ(graph.Points().back().front(), 0);
    EXPECT_THAT(graph.Points().back(), Each(testing::AllOf(testing::Ge(0.0), testing::Le(kHighestShare))));
}

TEST_F(Graphs, TheGraphFollowsThePalette) {
    AddClient("10.0.0.1", Http, 1000);
    Show();
    ASSERT_TRUE(ChooseFromContextMenu(view, "Network Traffic over Time"));
    QPalette dark = window.palette();
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::Base, QColor(20, 20, 20));
    dark.setColor(QPalette::Text, Qt::white);
    window.setPalette(dark);
    QApplication::processEvents();
    EXPECT_EQ(graph.Chart().theme(), QChart::ChartThemeDark);
    EXPECT_EQ(graph.Chart().backgroundBrush().color(), QColor(20, 20, 20));
    EXPECT_EQ(graph.Points().size(), 1U) << "the points outlive the new colours";
    Screenshot(window, "graph-dark");
}

InfoPopup* OpenPopup() {
    InfoPopup* popup = nullptr;
    WaitFor([&] { return (popup = qobject_cast<InfoPopup*>(QApplication::activePopupWidget())) != nullptr; }, 5s);
    return popup;
}

struct StationCase {
    const char* address;
    bool dynamic;
    const char* name;
    const char* expected;
};

TEST_F(Graphs, StationInfoTellsInsideFromOutside) {
    const StationCase cases[] = {
        {"10.0.0.1", false, "",
         "MAC address: 02:00:0A:00:00:01\nIP address: 10.0.0.1\nDNS name (nickname): not resolved"},
        {"10.0.0.2", true, "desk", "MAC address: 02:00:0A:00:00:02\nIP address: Dynamic\nDNS name (nickname): desk"},
        {"198.51.100.5", true, "",
         "MAC address: External site\nIP address: 198.51.100.5\nDNS name (nickname): not resolved"},
    };
    for (const StationCase& test : cases) {
        SCOPED_TRACE(test.address);
        app.Data().network.SetDefinition(
            {.subnets = {{*Ipv4Address::Parse("10.0.0.0"), *Ipv4Address::Parse("255.0.0.0")}},
             .dynamicIpAssignment = test.dynamic});
        const StationId id = AddClient(test.address, Http, 100);
        if (*test.name) app.Data().clients.SetName(id, test.name);
        Show();
        const QModelIndex row = view.Model().IndexOf(static_cast<ListModelBase::Key>(id));
        ClickRow(view, row);
        ASSERT_TRUE(ChooseFromContextMenu(view, "Station Info"));
        InfoPopup* popup = OpenPopup();
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->Text(), test.expected);
        Screenshot(*popup, QString("popup-station-%1").arg(test.address));
        QTest::keyClick(popup, Qt::Key_Space);
        EXPECT_TRUE(WaitFor([] { return !QApplication::activePopupWidget(); }, 5s));
    }
}

TEST_F(Graphs, DetailsOfAServiceStayOnTheScreen) {
    app.Data().otherServices.AddBytes(OtherServiceKey::OfPort(9000, 6), 2000);
    COtherServicesView services(app);
    Present(services);
    services.Refresh();
    ClickRow(services, services.Model().index(1, 0));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCursor::setPos(screen.bottomRight() - QPoint(2, 2));
    ASSERT_TRUE(ChooseFromContextMenu(services, "Details"));
    InfoPopup* popup = OpenPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->Text(), "Ports: TCP:9000\nProtocol: TCP\nService name: Unknown service");
    EXPECT_TRUE(screen.contains(popup->frameGeometry())) << "moved onto the screen";
    Screenshot(*popup, "popup-service");
    popup->close();
}

TEST(InternalStatRows, ShowTheirSlots) {
    EXPECT_EQ(InternalCounterLabel(4), "Analyzer User Time");
    EXPECT_EQ(SlotOfRow(4), 3U);
}

class InternalStat : public AppFixture {};

TEST_F(InternalStat, ShowsZerosWhileTracingIsOffAndClears) {
    CInternalStatView window(app, nullptr);
    Present(window);
    window.Tick();
    const QTreeWidget& list = window.List();
    ASSERT_EQ(list.topLevelItemCount(), 71);
    EXPECT_EQ(list.topLevelItem(3)->text(0), "Analyzer Kernel Time");
    EXPECT_EQ(list.topLevelItem(70)->text(0), "DNS UDP Parser Kernel Time");
    for (int row = 0; row < list.topLevelItemCount(); ++row) EXPECT_EQ(list.topLevelItem(row)->text(1), "0");
    ClickButton(window, "Clear list");
    Screenshot(window, "internal-stat");
}

}  // namespace
}  // namespace ql::test
