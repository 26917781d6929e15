#include <QAbstractItemModelTester>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QToolButton>
#include <QWindow>
#include <mutex>

#include "controls/ButtonListBox.h"
#include "controls/CheckRows.h"
#include "controls/CommandSet.h"
#include "controls/CornerButton.h"
#include "controls/Help.h"
#include "controls/ListView.h"
#include "controls/LongWork.h"
#include "controls/support/AppFixture.h"

namespace ql::test {
namespace {

struct Station {
    uint64_t id;
    std::string name;
    double bytes;
};

struct List : testing::Test {
    static std::vector<Station> Many(uint64_t count, uint64_t seed) {
        std::vector<Station> rows;
        for (uint64_t id = 0; id < count; ++id) rows.push_back({id, Format("10.0.%u", id), double(id * seed % 99991)});
        return rows;
    }

    ListModel<Station> model{{{.title = "Name", .text = [](const Station& row) { return DisplayLine(row.name); }},
                              {.title = "Bytes", .number = &Station::bytes}},
                             &Station::id};
    ListView view{&model, "Nothing yet"};
};

TEST_F(List, KeepsOrderAndSelectionThroughUpdates) {
    const QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Present(view);
    model.SetRows({{1, "10.0.0.10", 900}, {2, "10.0.0.9", 10000}, {3, "Zeta\r\n", 20}, {4, "alpha", 5}});
    view.sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(ColumnTexts(model, 0), QStringList({"10.0.0.9", "10.0.0.10", "alpha", "Zeta  "}));

    model.Pin(4);
    view.sortByColumn(1, Qt::DescendingOrder);
    ClickRow(view, model.IndexOf(1));
    model.Apply({2, false, {{1, "10.0.0.10", 20000}, {5, "new", 100}}});
    EXPECT_EQ(ColumnTexts(model, 1), QStringList({"5", "20,000", "10,000", "100", "20"}));
    EXPECT_EQ(view.SelectedKeys(), std::vector<uint64_t>{1});

    view.setSelectionMode(QAbstractItemView::SingleSelection);
    model.SetRows({{2, "10.0.0.9", 1}, {5, "new", 100}});
    EXPECT_EQ(ColumnTexts(model, 0), QStringList({"new", "10.0.0.9"}));
    EXPECT_FALSE(view.HasSelection()) << "a row that nobody chose";
}

TEST_F(List, StaysQuickAndInPlaceWithManyRows) {
    Present(view);
    view.sortByColumn(1, Qt::DescendingOrder);
    model.SetRows(Many(100'000, 7));
    view.Select(500);
    const int position = view.verticalScrollBar()->value();

    auto rows = Many(100'000, 7919);
    QElapsedTimer watch;
    watch.start();
    model.SetRows(std::move(rows));
    view.grab();
    RecordProperty("milliseconds", static_cast<int>(watch.elapsed()));
    EXPECT_LT(watch.elapsed(), 3000);
    EXPECT_EQ(view.SelectedKeys(), std::vector<uint64_t>{500});
    EXPECT_EQ(view.verticalScrollBar()->value(), position);
}

using Commands = AppFixture;

TEST_F(Commands, AreRefusedOnEveryRouteWithoutTheRight) {
    ListModel<int> model({{.title = "Number", .number = [](int row) { return row; }}}, [](int row) { return row; });
    ListView view(&model, {});
    auto* corner = new CCornerButton(&view);
    auto* commands = new CommandSet(app.User(), WindowKind::AlertList, &view);
    int runs = 0;
    QAction* clear =
        commands->Add({.text = "Clear", .right = Command::ClearList, .shortcut = Qt::Key_F8, .run = [&] { ++runs; }});
    QObject::connect(&view, &ListView::MenuRequested, [&](QPoint at) { commands->Popup(at, {clear}); });
    Present(view);

    QTest::keyClick(&view, Qt::Key_F8);
    EXPECT_TRUE(ChooseFromContextMenu(view, "Clear"));
    EXPECT_EQ(runs, 2);

    LogOnOrdinaryUser();
    Present(view);
    dialogs.ExpectRefusal();
    QTest::keyClick(&view, Qt::Key_F8);
    dialogs.ExpectRefusal();
    ChooseFromContextMenu(view, "Clear");
    app.User().LogOff();
    clear->trigger();  // before it has turned grey
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_EQ(runs, 2);

    // Beside the rows, not over the first of them.
    const QRect button(corner->mapToGlobal(QPoint(0, 0)), corner->size());
    const QRect rows(view.viewport()->mapToGlobal(QPoint(0, 0)), view.viewport()->size());
    EXPECT_TRUE(corner->isVisible());
    EXPECT_FALSE(button.intersects(rows));
    EXPECT_LE(button.top(), rows.top());
    EXPECT_LE(button.left() - rows.right(), 2);
    QTest::mouseClick(corner, Qt::LeftButton);
    EXPECT_NE(QApplication::activePopupWidget(), nullptr);
}

TEST_F(Commands, ASubmenuIsGreyWhileAllItsItemsAre) {
    QWidget owner;
    auto* commands = new CommandSet(app.User(), WindowKind::AlertList, &owner);
    bool second = false;
    auto* submenu = new QMenu("Ignore", &owner);
    submenu->addAction(commands->Add({.text = "First", .run = [] {}, .enabled = [] { return false; }}));
    submenu->addSeparator();
    submenu->addAction(commands->Add({.text = "Second", .run = [] {}, .enabled = [&] { return second; }}));
    commands->Update();
    EXPECT_FALSE(submenu->menuAction()->isEnabled());
    second = true;
    commands->Update();
    EXPECT_TRUE(submenu->menuAction()->isEnabled());
}

/// The progress indicator, when one is in sight.
QWidget* Indicator() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == "progress" && window->isVisible()) return window;
    }
    return nullptr;
}

TEST(LongWork, KeepsTheWindowsAliveAndHandsBackTheFailure) {
    std::atomic<bool> indicatorSeen = false;
    QTimer watcher;
    watcher.callOnTimeout([&] { indicatorSeen = indicatorSeen || Indicator(); });
    watcher.start(10ms);
    const auto work = [&] {
        if (Eventually([&] { return indicatorSeen.load(); })) throw Error("Failed");
    };
    EXPECT_THROW(RunLongWork(nullptr, "Working", work), Error);
    EXPECT_EQ(Indicator(), nullptr);
}

TEST(LongWork, RefusesAClickInSightAtOnceAndLetsANewWindowTakeInput) {
    QWidget window;
    auto* button = new QPushButton("Act", &window);
    int acted = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++acted; });
    Present(window);
    QPushButton later("Later");
    QObject::connect(&later, &QPushButton::clicked, [&] { ++acted; });

    std::atomic<bool> done = false;
    QElapsedTimer since;
    qint64 refusedAfter = -1;
    QTimer user;
    user.callOnTimeout([&] {
        if (refusedAfter < 0) {
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
            const QWidget* note = Indicator() ? Indicator()->findChild<QWidget*>("refusal") : nullptr;
            if (note && note->isVisible()) refusedAfter = since.elapsed();
            later.show();
        } else if (acted == 0) {
            QTest::mouseClick(later.windowHandle(), Qt::LeftButton, {}, later.rect().center());
            done = acted == 1;
        }
    });
    since.start();
    user.start(20ms);
    RunLongWork(&window, "Working", [&] { EXPECT_TRUE(Eventually([&] { return done.load(); })); });
    EXPECT_GE(refusedAfter, 0);
    EXPECT_LT(refusedAfter, 200) << "the indicator waits for no moment when a click is refused";
    EXPECT_EQ(acted, 1);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    EXPECT_EQ(acted, 2) << "the window takes input again";
}

TEST(LongWork, ShowsTheStepUnderWay) {
    std::mutex mutex;  // the work looks from its own thread
    std::vector<QString> seen;
    QTimer watcher;
    watcher.callOnTimeout([&] {
        QWidget* indicator = Indicator();
        const auto* label = indicator ? indicator->findChild<QLabel*>() : nullptr;
        const std::lock_guard lock(mutex);
        if (label && (seen.empty() || seen.back() != label->text())) seen.push_back(label->text());
    });
    watcher.start(10ms);
    const auto shown = [&](const char* label) {
        const std::lock_guard lock(mutex);
        return !seen.empty() && seen.back() == label;
    };
    RunLongWork(nullptr, "Preparing", [&](const Relabel& relabel) {
        EXPECT_TRUE(Eventually([&] { return shown("Preparing"); }));
        relabel("Working");
        EXPECT_TRUE(Eventually([&] { return shown("Working"); }));
    });
    EXPECT_EQ(seen, (std::vector<QString>{"Preparing", "Working"}));
}

TEST(Help, TheKeyboardGoesBackAndClosesTheWindow) {
    ShowHelp(kHelpContents, nullptr);
    QPointer<QWidget> help = HelpWindow();
    ASSERT_TRUE(help);
    Present(*help);
    auto& browser = *help->findChild<QTextBrowser*>();
    const QString contents = browser.source().toString();
    ShowHelp(help::AlertList, nullptr);
    ASSERT_NE(browser.source().toString(), contents);
    QTest::keySequence(&browser, QKeySequence::Back);
    EXPECT_EQ(browser.source().toString(), contents);
    QTest::keyClick(&browser, Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return !help; }, 2s)) << "Escape closes the help window";
    ShowHelp(kHelpContents, nullptr);
    help = HelpWindow();
    Present(*help);
    QTest::keySequence(help->findChild<QTextBrowser*>(), QKeySequence::Close);
    EXPECT_TRUE(WaitFor([&] { return !help; }, 2s)) << "and so does Ctrl+W";
}

TEST(ButtonListBox, TheCheckIsTheInverseOfTheOffBit) {
    CButtonListBox list;
    list.AddItem("On", 7, false);
    list.AddItem("Off", 9, true);
    int clicked = -1;
    QObject::connect(&list, &CButtonListBox::ActionClicked, [&](int row) { clicked = row; });
    Present(list);

    QTest::mouseClick(list.findChildren<QToolButton*>().at(1), Qt::LeftButton);
    EXPECT_EQ(clicked, 1);
    QTest::keyClick(&list, Qt::Key_Space);
    list.ToggleItem(0);
    EXPECT_EQ(list.GetItemData(0), 7 | CButtonListBox::kOff);
    EXPECT_EQ(list.GetItemData(1), 9U);
}

TEST(CheckRows, SpaceSetsEverySelectedRowLikeTheCurrentOne) {
    CheckRowsView view;
    view.SetRows(new CheckRowsModel({"a", "b", "c", "d"}, false));
    QAbstractItemModelTester tester(view.model());
    CheckRowsModel& rows = *view.Rows();
    Present(view);
    ClickRow(view, rows.index(0));
    ClickRow(view, rows.index(2), Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_TRUE(rows.IsChecked(0) && rows.IsChecked(2));
    EXPECT_FALSE(rows.IsChecked(1) || rows.IsChecked(3));
    EXPECT_EQ(rows.CheckedCount(), 2U);

    ClickRow(view, rows.index(3));
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_EQ(rows.CheckedCount(), 3U);
    rows.SetAllChecked(false);
    EXPECT_EQ(rows.CheckedCount(), 0U);
}

TEST(CheckRows, ReadOnlyRowsShowTheirChecksButTakeNoChange) {
    CheckRowsView view;
    view.SetRows(new CheckRowsModel({"a", "b", "c"}, false));
    CheckRowsModel& rows = *view.Rows();
    rows.SetChecks({true, false, true});
    rows.SetReadOnly(true);
    Present(view);
    view.setCurrentIndex(rows.index(1));
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_FALSE(rows.setData(rows.index(1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(rows.Checks(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(rows.CheckedCount(), 2U);
    EXPECT_FALSE(rows.flags(rows.index(0)).testFlag(Qt::ItemIsEnabled));
}

}  // namespace
}  // namespace ql::test
