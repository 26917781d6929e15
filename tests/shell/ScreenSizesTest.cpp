// The main window and every dialog that its menus open, on a small screen and on a large one at twice the scale.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "app/support/TestApp.h"
#include "controls/ScreenFit.h"
#include "controls/support/AppFixture.h"
#include "controls/support/Gui.h"
#include "core/Options.h"
#include "dialogs/LoginDlg.h"
#include "shell/MainFrame.h"
#include "shell/NoticeInbox.h"
#include "shell/PaneArea.h"
#include "shell/PropertyView.h"
#include "stats/SplPropSheet.h"
#include "views/content/ContentHeader.h"
#include "views/content/TextView.h"

namespace ql::test {
namespace {

// Measures windows and their controls against the screen, for the main window and for the dialogs
// reached from its menus. The test at the end starts this program again once per screen, with an
// offscreen platform of that size and scale, and an environment variable tells the child which
// screen it has. In the child, the fixture builds the application and a walker, driven by a timer,
// visits and closes each modal window while the test waits. The parent judges the child by its
// exit code and its output.
struct Screen {
    const char* name;
    QSize pixels;
    // Widgets are laid out in pixels divided by this factor, so 2880x1620 at 2 leaves them
    // 1440x810.
    int scale;
};

constexpr Screen kScreens[] = {
    {"1366x768", {1366, 768}, 1}, {"2880x1620@2", {2880, 1620}, 2}, {"1024x640", {1024, 640}, 1}};
// Set only for a child run. Its presence decides which tests run or skip, and its value begins the
// names of the pictures.
constexpr const char* kScreenVariable = "QL_SCREEN";
/// A dialog opens those that its buttons named "..." open, down to this depth.
constexpr int kDepth = 2;
/// Commands that end the session or the program rather than open a window.
const QStringList kNotWalked{"Exit", "Log off ADMINISTRATOR", "Start", "Pause", "Resume"};

QString Bare(QString text) {
    return text.remove('&').remove("...").trimmed();
}

QString Describe(const QWidget& control) {
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) text = button->text();
    return QString("%1 \"%2\" %3").arg(control.metaObject()->className(), Bare(text), control.objectName());
}

/// Inside a scrolling area a control is reached by scrolling.
bool Scrolls(const QWidget& control, const QWidget& window) {
    // The direct child of a scroll area that holds its content is the viewport, so the climb looks
    // for an ancestor that is the viewport of its own parent. A scroll area itself does not count
    // as scrolled unless it lies within another one, so its outer edge is still checked.
    for (const QWidget* above = control.parentWidget(); above && above != &window; above = above->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(above->parentWidget());
        if (area && area->viewport() == above) return true;
    }
    return false;
}

/// Every control that the user may reach lies on the screen and within its window.
void ExpectOnScreen(QWidget& window, const QString& name) {
    // Delivers the layout requests still in the queue. Without this the geometry read below could
    // be that of the layout before the last change.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QRect screen = window.screen()->availableGeometry();
    const QRect inside = window.geometry();
    const bool maximized = window.windowState() & Qt::WindowMaximized;
    // geometry() leaves out the window frame, so the allowance for it is added before comparing
    // sizes. A maximized window is compared without it.
    const QSize framed = maximized ? inside.size() : inside.size().grownBy(kFrameAllowance);
    EXPECT_TRUE(framed.width() <= screen.width() && framed.height() <= screen.height())
        << name.toStdString() << " is " << inside.width() << "x" << inside.height() << " with its frame on a screen of "
        << screen.width() << "x" << screen.height();
    // A maximized window is the window manager's to place, to the rounding of its frame at a scale.
    EXPECT_TRUE(maximized || screen.contains(inside))
        << name.toStdString() << " at " << inside.x() << "," << inside.y() << " " << inside.width() << "x"
        << inside.height() << " lies off the screen of " << screen.width() << "x" << screen.height();
    for (QWidget* control : window.findChildren<QWidget*>()) {
        const bool reachable = qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
                               qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractScrollArea*>(control);
        // findChildren also returns the controls of dialogs that are children of this window, and
        // those have a window() of their own. Controls on hidden tab pages drop out through
        // isVisibleTo, which is why the callers turn the pages one by one.
        if (!reachable || !control->isVisibleTo(&window) || control->window() != &window || Scrolls(*control, window)) {
            continue;
        }
        // Mapped to global coordinates, because the screen and the window geometry are given in
        // them too.
        const QRect rect(control->mapToGlobal(QPoint(0, 0)), control->size());
        EXPECT_TRUE(screen.contains(rect) && inside.contains(rect))
            << name.toStdString() << ": " << Describe(*control).toStdString() << " at " << rect.x() << "," << rect.y()
            << " " << rect.width() << "x" << rect.height() << " in " << inside.width() << "x" << inside.height();
    }
}

/// Visits each modal window that comes up: checks it and each of its tab pages against the screen, pictures it,
/// opens in turn what its "..." buttons open, and closes it.
class DialogWalker final : public QObject {
public:
    // The prefix starts the name of each window visited, which keeps the pictures of different
    // screens apart.
    explicit DialogWalker(QString prefix) : m_prefix(std::move(prefix)) {
        // Queued, because a timer does not fire again while its own call is still within a dialog.
        connect(&m_timer, &QTimer::timeout, this, &DialogWalker::Poll, Qt::QueuedConnection);
        m_timer.start(20ms);
    }

    /// Runs the command, and waits until all that it opened is closed again.
    void Walk(QAction& command) {
        m_done = false;
        // Triggered from the event loop, because a command that runs a modal dialog does not
        // return until that dialog is closed. Meanwhile the wait below keeps events flowing, so
        // that Poll can work on the dialog. The flag is set only once the command has returned,
        // and m_open empties on a later tick of Poll.
        QTimer::singleShot(0, &command, [&] {
            command.trigger();
            m_done = true;
        });
        EXPECT_TRUE(WaitFor([&] { return m_done && m_open.empty() && !QApplication::activeModalWidget(); }, 60s))
            << Bare(command.text()).toStdString();
    }

    QStringList visited;

private:
    // One modal window on the stack and its buttons still to be clicked. Both are guarded
    // pointers, since a dialog or a button may be destroyed between two ticks.
    struct Open {
        QPointer<QWidget> window;
        QList<QPointer<QAbstractButton>> pending;
    };

    // Takes one step per tick: drops closed windows from the stack, then visits a new window,
    // clicks one pending button or closes the top window. For a dialog with two such buttons the
    // ticks visit it, click the first, visit and close what that opened, do the same for the
    // second, and then close the dialog itself.
    void Poll() {
        // Visit runs the event loop while it waits, so ticks arrive in the middle of it. They must
        // not click or close anything in the window being measured.
        if (m_visiting) return;
        while (!m_open.empty() && (!m_open.back().window || !m_open.back().window->isVisible())) m_open.pop_back();
        QWidget* top = QApplication::activeModalWidget();
        // A progress window is neither visited nor closed here; the walker waits until it is gone.
        if (!top || top->objectName() == "progress") return;
        // A modal window that is not the top of the stack has just come up, whether from the
        // command, from a button or from closing another window.
        if (m_open.empty() || m_open.back().window != top) return Visit(*top);
        Open& open = m_open.back();
        while (!open.pending.isEmpty() && !IsLive(open.pending.front())) open.pending.pop_front();
        if (open.pending.isEmpty()) return Close(*top);
        // Removed from the list before the click, so each button is clicked once even if it opens
        // nothing. The click is posted, because it may run a dialog of its own and Poll has to
        // return first. With the button as context, the call is dropped if the button is destroyed
        // before then.
        const QPointer<QAbstractButton> button = open.pending.takeFirst();
        QTimer::singleShot(0, button, [button] { button->click(); });
    }

    static bool IsLive(const QPointer<QAbstractButton>& button) {
        return button && button->isVisible() && button->isEnabled();
    }

    void Visit(QWidget& window) {
        m_visiting = true;
        // The title becomes part of a file name: on the screen 1366x768 a window called "&Log
        // Settings..." gives "1366x768-log-settings". A name already used gets the count of
        // windows visited so far, so a repeat after seven visits ends in "-7".
        QString name =
            m_prefix + "-" + Bare(window.windowTitle()).toLower().replace(QRegularExpression("[^a-z0-9]+"), "-");
        if (visited.contains(name)) name += QString("-%1").arg(visited.size());
        visited << name;
        Open open{&window, {}};
        // On a real display the window manager places the window a moment after it is shown.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window)) << name.toStdString();
        QTest::qWait(100);
        ExpectOnScreen(window, name);
        Screenshot(window, name);
        // An empty list shows the titles of all its columns, and a tab bar all its tabs, unless the screen is too
        // narrow.
        const bool narrowScreen = window.width() >= RoomFor(window).width();
        for (const QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
            if (narrowScreen || !tabs->isVisible()) continue;
            // A tab bar narrower than its size hint has to hide tabs behind scroll buttons.
            EXPECT_LE(tabs->tabBar()->sizeHint().width(), tabs->tabBar()->width())
                << name.toStdString() << ": some tabs are behind scroll buttons";
        }
        for (const QTreeView* list : window.findChildren<QTreeView*>()) {
            if (narrowScreen || !list->isVisible() || list->isHeaderHidden() || list->model()->rowCount() > 0) continue;
            // The header length is the sum of the column widths; one pixel of excess is tolerated.
            EXPECT_LE(list->header()->length(), list->viewport()->width() + 1)
                << name.toStdString() << ": the columns of an empty list are wider than the list";
        }
        for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
            if (!tabs->isVisible()) continue;
            // The page shown at first is restored afterwards, so the walk goes on with the dialog
            // as it opened.
            const int shown = tabs->currentIndex();
            for (int page = 0; page < tabs->count(); ++page) {
                tabs->setCurrentIndex(page);
                ExpectOnScreen(window, name + " page " + Bare(tabs->tabText(page)));
            }
            tabs->setCurrentIndex(shown);
        }
        // A choice may bring controls of its own, such as the conditions of a rule.
        QList<QPointer<QComboBox>> choices;
        // Gathered into guarded pointers before anything is chosen, because a choice may destroy
        // boxes further down the list.
        for (QComboBox* choice : window.findChildren<QComboBox*>()) choices << choice;
        for (const QPointer<QComboBox>& choice : choices) {
            // Editable boxes are left out, as are boxes hidden or disabled at the time their turn
            // comes.
            if (!choice || !choice->isVisible() || !choice->isEnabled() || choice->isEditable()) continue;
            const int chosen = choice->currentIndex();
            // The box is tested again on each round, since choosing an item and processing events
            // may destroy the box itself. The count is read anew for the same reason: the items
            // may change.
            for (int item = 0; choice && item < choice->count(); ++item) {
                const QString text = Bare(choice->itemText(item));
                choice->setCurrentIndex(item);
                QApplication::processEvents();
                ExpectOnScreen(window, name + " with " + text);
                if (window.findChild<QScrollArea*>("fittedToScreen")) Screenshot(window, name + "-scrolled");
            }
            if (choice) choice->setCurrentIndex(chosen);
        }
        // The window being visited is not yet on the stack, hence the 1. For a first dialog 0 + 1
        // is below 2 and its buttons are gathered; for one opened from it 1 + 1 is not, so it is
        // only checked and closed.
        if (m_open.size() + 1 < kDepth) {
            for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
                if (button->text().endsWith("...") && IsLive(button)) open.pending << button;
            }
        }
        // Pushed after all checks, and only then is the guard lifted, so the next tick finds this
        // window on top and goes on with its buttons instead of visiting it again.
        m_open.push_back(open);
        m_visiting = false;
    }

    /// With the answer that changes nothing.
    static void Close(QWidget& window) {
        // Must be tested before QDialog, from which QMessageBox derives. The order of preference
        // is the escape button, then the first button with a reject or no role, then the first
        // button of the box.
        if (auto* box = qobject_cast<QMessageBox*>(&window)) {
            QAbstractButton* answer = box->escapeButton();
            for (QAbstractButton* button : box->buttons()) {
                const QMessageBox::ButtonRole role = box->buttonRole(button);
                if (!answer && (role == QMessageBox::RejectRole || role == QMessageBox::NoRole)) answer = button;
            }
            return (answer ? answer : box->buttons().constFirst())->click();
        }
        if (auto* dialog = qobject_cast<QDialog*>(&window)) return dialog->reject();
        window.close();
    }

    const QString m_prefix;
    std::vector<Open> m_open;
    QTimer m_timer;
    bool m_done = false;
    bool m_visiting = false;
};

// Flattens a menu and its submenus into one list, in menu order. Disabled commands are included;
// the caller decides about them.
QList<QAction*> Commands(const QMenu& menu) {
    QList<QAction*> commands;
    for (QAction* action : menu.actions()) {
        if (action->menu()) {
            commands += Commands(*action->menu());
        } else if (!action->isSeparator() && !kNotWalked.contains(Bare(action->text()))) {
            commands << action;
        }
    }
    return commands;
}

/// Runs within one screen, as a child of the test below.
class OnScreen : public testing::Test {
protected:
    void SetUp() override {
        // In an ordinary run of the program these tests skip themselves, as the real screen would
        // give other sizes.
        if (!qEnvironmentVariableIsSet(kScreenVariable)) GTEST_SKIP() << "runs on a screen of the test ScreenSizes";
        m_screen = qEnvironmentVariable(kScreenVariable);
        // Written before Start creates the application on the same home folder.
        CRegProfile(rig.home.SettingsFile()).WriteInt("Options", "ShowEntryWarning", 0);
    }

    // Apart from SetUp, so that a test can first put a capture or a saved layout in place. The
    // autostart option is set before the window opens.
    void Start(bool tracing = false) {
        app = std::make_unique<CKTAApp>(rig.home, CommandLine{.user = "ADMINISTRATOR"}, inbox);
        app->GetOptions().autostart = tracing;
        frame = std::make_unique<CMainFrame>(*app, inbox);
        frame->Open();
        Present(*frame);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    void TearDown() override {
        // There is no frame when SetUp skipped the test, for TearDown runs even then.
        if (frame) {
            EXPECT_TRUE(frame->ShutDown());
        }
    }

    QString m_screen;
    TestApp rig;
    NoticeInbox inbox;
    std::unique_ptr<CKTAApp> app;
    // Declared last and so destroyed first, while the application and the inbox it was given still
    // exist.
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(OnScreen, TheMainWindowShowsItsPanesInProportionAndAllItsButtons) {
    // Left by a run on a screen twice as wide and high as this one is at scale 1.
    CRegProfile(rig.home.SettingsFile()).WriteString("Window", "Layout", "0 0 2880 1620 960 1080 1 1 1 1 3 0");
    WritePcap(rig.folder / "traffic.pcap", SmallCapture());
    Start(true);
    ASSERT_TRUE(WaitFor([&] { return frame->Panes() != nullptr; }));
    ASSERT_TRUE(WaitFor([&] { return app->Data().trees.Sessions().LeafCount() > 0; }));
    // The first session opens by itself.
    auto* header = frame->Panes()->Content().findChild<ContentHeader*>();
    ASSERT_NE(header, nullptr);
    const auto shown = [&] {
        const QList<QLabel*> labels = header->findChildren<QLabel*>();
        // Two labels with text are taken as the sign that the header has been filled.
        return std::ranges::count_if(labels, [](QLabel* label) { return !label->text().isEmpty(); }) >= 2;
    };
    EXPECT_TRUE(WaitFor(shown));
    QTest::qWait(1200);
    for (const QLabel* label : header->findChildren<QLabel*>()) {
        if (label->text().isEmpty() || !label->isVisible()) continue;
        // A label may cut its text short, but must have room for the first 12 characters, or for
        // the whole text if that is shorter.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text().left(12)))
            << "the header keeps " << label->text().toStdString();
    }
    ExpectOnScreen(*frame, m_screen + " main window");
    Screenshot(*frame, m_screen + "-main");

    const auto splitters = frame->Panes()->findChildren<QSplitter*>();
    for (QSplitter* splitter : splitters) {
        const QList<int> sizes = splitter->sizes();
        // Fatal, because the shares below index both entries.
        ASSERT_EQ(sizes.size(), 2);
        const double first = static_cast<double>(sizes[0]) / (sizes[0] + sizes[1]);
        // The saved layout has 960 of 2880 and 1080 of 1620, which are one third and two thirds.
        // The panes must keep these shares on a screen of another size, within 0.06, so a first
        // share of 0.30 passes for the third and 0.25 fails.
        const double stored = splitter->orientation() == Qt::Horizontal ? 1.0 / 3 : 2.0 / 3;
        EXPECT_NEAR(first, stored, 0.06) << m_screen.toStdString() << ": " << sizes[0] << " and " << sizes[1];
        // The line has to end in " px", as the parent run passes on only such lines and the count
        // of dialogs.
        std::cout << m_screen.toStdString()
                  << (splitter->orientation() == Qt::Horizontal ? " trees and content: "
                                                                : " upper panes and statistics: ")
                  << sizes[0] << " and " << sizes[1] << " px\n";
    }
    // The order tabs of either side show their names where the window is 1366 px wide or more.
    const bool wide = frame->width() >= 1366 - 8;
    CPropertyViewParent& trees = frame->Panes()->Trees();
    for (const Side side : {Side::Blocked, Side::Logged}) {
        trees.ShowSide(side);
        QApplication::processEvents();
        const QTabBar& tabs = *trees.Pages(side).tabBar();
        for (int tab = 0; tab < tabs.count(); ++tab) {
            EXPECT_TRUE(!wide || !tabs.tabText(tab).isEmpty())
                << m_screen.toStdString() << ": tab " << tab << " of " << tabs.width() << " px";
            const int title = tabs.fontMetrics().size(0, tabs.tabText(tab)).height();
            // Two steps are checked: the tab must be as high as its title, and the bar as high as
            // the tab.
            EXPECT_TRUE(tabs.tabRect(tab).height() >= title && tabs.height() >= tabs.tabRect(tab).height())
                << m_screen.toStdString() << ": the title of tab " << tab << " is cut off: " << title << " px in "
                << tabs.tabRect(tab).height() << " of " << tabs.height();
        }
        if (side == Side::Blocked) Screenshot(*frame, m_screen + "-main-blocked");
    }
    for (QToolBar* bar : frame->findChildren<QToolBar*>()) {
        if (!bar->isVisible()) continue;
        // Qt gives this name to the button that a tool bar shows when not all of its items fit.
        for (const QToolButton* more : bar->findChildren<QToolButton*>("qt_toolbar_ext_button")) {
            EXPECT_FALSE(more->isVisible()) << "an overflow hides buttons of " << bar->objectName().toStdString()
                                            << " at " << bar->width() << " px";
        }
    }
}

TEST_F(OnScreen, EveryDialogOfTheMenusFits) {
    Start();
    ASSERT_TRUE(WaitFor([&] { return frame->Panes() != nullptr; }));
    // Must exist before the first dialog is run, since its timer is what closes the dialogs.
    DialogWalker walker(m_screen);
    {
        bool done = false;
        QTimer::singleShot(0, frame.get(), [&] {
            // Run directly rather than through a menu command. exec() blocks until the walker
            // closes the dialog, so it is posted and the wait below sees it finish.
            CLoginDlg(*app, frame.get()).exec();
            done = true;
        });
        EXPECT_TRUE(WaitFor([&] { return done; }));
    }
    for (QAction* menu : frame->menuBar()->actions()) {
        for (QAction* command : Commands(*menu->menu())) {
            // Asked just before each walk, so that the effect of earlier commands on this one
            // counts.
            if (!command->isEnabled()) continue;
            walker.Walk(*command);
            // The walker sees modal windows only. Windows that a command leaves open beside the
            // main one are checked here and closed, so they do not stay for the next command.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window == frame.get() || !window->isVisible() || window->inherits("QMenu")) continue;
                ExpectOnScreen(*window, m_screen + " " + window->windowTitle());
                Screenshot(*window, m_screen + "-" + Bare(window->windowTitle()).toLower().replace(' ', '-'));
                window->close();
            }
        }
    }
    // Guards against a walk that passes because hardly anything opened.
    EXPECT_GT(walker.visited.size(), 20) << walker.visited.join(", ").toStdString();
    std::cout << walker.visited.size() << " dialogs on " << m_screen.toStdString() << "\n";
}

/// The screens are those of the offscreen platform, given to a child run of this program.
TEST(ScreenSizes, TheWindowAndEveryDialogFitEachScreen) {
    // Keeps a child run from starting children of its own.
    if (qEnvironmentVariableIsSet(kScreenVariable)) GTEST_SKIP();
    const QTemporaryDir folder;
    for (const Screen& screen : kScreens) {
        const QString config = folder.filePath(QString(screen.name) + ".json");
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            QString(R"({"screens": [{"name": "%1", "x": 0, "y": 0, "width": %2, "height": %3, "logicalDpi": 96}]})")
                .arg(screen.name)
                .arg(screen.pixels.width())
                .arg(screen.pixels.height())
                .toUtf8());
        // Closed before the child starts, so that the whole text is on disk when the platform
        // plugin reads it.
        file.close();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Platform and scale are read when the application object is created, so each screen needs
        // a process of its own.
        environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
        environment.insert("QT_SCALE_FACTOR", QString::number(screen.scale));
        environment.insert(kScreenVariable, screen.name);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=OnScreen.*"});
        // The limit of four minutes holds for each screen separately.
        ASSERT_TRUE(child.waitForFinished(240'000)) << screen.name;
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << screen.name << "\n" << output.right(20'000).toStdString();
        // The exit code is 0 also when tests were skipped or the filter matched none, so the
        // number passed is checked as well. It has to follow the number of OnScreen tests.
        EXPECT_TRUE(output.contains("[  PASSED  ] 2 tests")) << output.right(2'000).toStdString();
        for (const QString& line : output.split('\n')) {
            // Repeats the measured sizes and the count of dialogs in the parent's output, also
            // when the child passed.
            if (line.endsWith(" px") || line.contains("dialogs on")) std::cout << line.toStdString() << "\n";
        }
    }
}

}  // namespace
}  // namespace ql::test
