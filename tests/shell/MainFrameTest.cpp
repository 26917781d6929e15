#include "shell/MainFrame.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTextBrowser>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include "app/support/ConsoleClient.h"
#include "controls/Help.h"
#include "controls/ListView.h"
#include "controls/LongWork.h"
#include "controls/support/AppFixture.h"
#include "core/strings/Tips.h"
#include "dialogs/VirusListWnd.h"
#include "driver/support/VethLink.h"
#include "shell/NoticeInbox.h"
#include "shell/PaneArea.h"
#include "shell/PropertyView.h"
#include "shell/TipBar.h"
#include "stats/SplPropSheet.h"
#include "stats/findings/AlertView.h"
#include "stats/findings/SecViolView.h"
#include "stats/graphs/StatGraph.h"
#include "views/active/ActiveSessionsWnd.h"
#include "views/content/HtmlView.h"
#include "views/content/LogView.h"
#include "views/content/TextView.h"
#include "views/tree/EventTreeCtrl.h"
#include "views/tree/KTAView.h"

namespace ql::test {
namespace {

constexpr const char* kReadAgain = "to its end already";
/// The tab of a side's active sessions.
constexpr int kActiveSessionsTab = 4;

class MainFrame : public testing::Test {
protected:
    MainFrame() {
        WritePcap(rig.folder / "traffic.pcap", SmallCapture());
        Configure("ShowEntryWarning", 0);
    }

    void Configure(std::string_view option, int value) {
        CRegProfile(rig.home.SettingsFile()).WriteInt("Options", option, value);
    }

    /// Ends the program if it runs, and starts it anew on the same home.
    void Start(CommandLine line = {.user = "ADMINISTRATOR"}) {
        if (frame) {
            EXPECT_TRUE(frame->ShutDown());
        }
        frame.reset();
        app.reset();
        app = std::make_unique<CKTAApp>(rig.home, std::move(line), inbox);
        frame = std::make_unique<CMainFrame>(*app, inbox);
        frame->Open();
        Settle();
    }

    void Settle() {
        QApplication::processEvents();
        ASSERT_TRUE(WaitFor([&] { return dialogs.AllAnswered(); }));
        Present(*frame);
    }

    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        Present(*frame);
        QTest::keyClick(frame->windowHandle(), key, modifiers);
    }

    void Choose(const QString& command) {
        QAction* action = FindAction(*frame, command);
        ASSERT_TRUE(action && WaitFor([&] { return action->isEnabled(); })) << command.toStdString();
        action->trigger();
    }

    /// Types into the dialog's fields, and presses Enter.
    static void Fill(QDialog& dialog, const QStringList& texts) {
        const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
        for (qsizetype i = 0; i < texts.size(); ++i) {
            edits.at(i)->selectAll();
            QTest::keyClick(edits.at(i), Qt::Key_Delete);
            QTest::keyClicks(edits.at(i), texts[i]);
        }
        QTest::keyClick(&dialog, Qt::Key_Return);
    }

    static void ClickTab(const QTabWidget& pages, int tab) {
        QTest::mouseClick(pages.tabBar(), Qt::LeftButton, {}, pages.tabBar()->tabRect(tab).center());
    }

    /// Starts the program on the client end of the link, where port 23 answers; tracing waits for Start.
    void StartOnLink(VethLink& link) {
        link.Join(23);
        if (IsSkipped() || HasFatalFailure()) return;
        CRegProfile(rig.home.SettingsFile()).WriteString("Driver", "Adapters", "client");
        Configure("Autostart", 0);
        Start();
    }

    /// The active sessions of the logged side, on their tab.
    ListView& ShowActiveSessions() {
        CPropertyView& pages = frame->Panes()->Trees().Pages(Side::Logged);
        ClickTab(pages, kActiveSessionsTab);
        return static_cast<CActiveSessionsWnd*>(pages.currentWidget())->List();
    }

    /// Waits for the list's one session and opens its log in the content pane.
    static void ViewTheOnlySession(ListView& list) {
        ASSERT_TRUE(WaitFor([&] { return list.model()->rowCount() == 1; }));
        ClickRow(list, list.model()->index(0, 0));
        ASSERT_TRUE(ChooseFromContextMenu(list, "View Session Log"));
    }

    /// What Select All and Copy take from the content pane.
    QString CopiedLog() {
        QApplication::clipboard()->clear();
        frame->Panes()->Content().Log().setFocus();
        Press(Qt::Key_A, Qt::ControlModifier);
        Press(Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text();
    }

    bool StatusBecomes(const QString& text) {
        return WaitFor([&] { return frame->findChild<QLabel*>("tracingState")->text() == text; });
    }
    bool CaptureEnds() {
        return WaitFor([&] { return Sessions() > 0 && app->GetTracing().State() == TracingState::Stopped; });
    }
    size_t Sessions() const { return app->Data().trees.Sessions().LeafCount(); }

    TestApp rig;
    DialogAnswers dialogs;
    NoticeInbox inbox;
    std::unique_ptr<CKTAApp> app;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(MainFrame, TheAdministratorLogsOnWithoutAPasswordAndSetsOne) {
    Configure("ShowEntryWarning", 1);
    dialogs.Expect([&](QDialog& login) {
        Screenshot(login, "login");
        EXPECT_FALSE(login.findChildren<QLineEdit*>().at(1)->isEnabled());
        Fill(login, {"nobody"});
        Fill(login, {"administrator"});
        EXPECT_FALSE(app->User().HasAccess());
        Fill(login, {});
    });
    dialogs.ExpectBox("Invalid user name");
    dialogs.Expect([](QDialog& warning) { ClickButton(warning, "Exit"); });
    dialogs.Expect([](QDialog& warning) {
        Screenshot(warning, "entry-warning");
        ClickButton(warning, "Do not show this warning next time.");
        ClickButton(warning, "Continue");
    });
    Start({});
    ASSERT_NE(frame->Panes(), nullptr);
    ASSERT_TRUE(CaptureEnds());

    dialogs.Expect([](QDialog& password) {
        Screenshot(password, "password");
        Fill(password, {"guess", "secret", "secret"});
        Fill(password, {"", "secret", "secert"});
        Fill(password, {"", "secret", "secret"});
    });
    dialogs.ExpectBox("is incorrect");
    dialogs.ExpectBox("do not match");
    Choose("User Password");

    dialogs.ExpectBox(kReadAgain, QMessageBox::No);
    dialogs.Expect([](QDialog& login) {
        Fill(login, {"ADMINISTRATOR", ""});
        Fill(login, {"ADMINISTRATOR", "secret"});
    });
    dialogs.ExpectBox("cannot log you on");
    Start({});
    EXPECT_NE(frame->Panes(), nullptr);
}

TEST_F(MainFrame, ShowsAndDoesNothingWhileNobodyIsLoggedOn) {
    dialogs.Expect([](QDialog& login) { ClickButton(login, "Cancel"); });
    Start({});
    ASSERT_TRUE(CaptureEnds()) << "the tracing does not wait for a log-on";
    dialogs.Expect([](QDialog& login) { Fill(login, {}); });
    ClickButton(*frame->centralWidget(), "Login");
    Choose("Alert Messages");
    inbox.Post(notice::MessageBox{.text = "10.0.0.5 is overloading us"});
    QApplication::processEvents();

    dialogs.ExpectBox("want to log off", QMessageBox::Yes);
    Choose("Log off ADMINISTRATOR");
    inbox.Post(notice::MessageBox{.text = "And again"});
    Press(Qt::Key_N, Qt::ControlModifier);
    QApplication::processEvents();
    for (const QWidget* widget : QApplication::allWidgets()) {
        EXPECT_FALSE(widget->isVisible() && (widget->inherits("QAbstractScrollArea") || widget->inherits("QDialog")));
    }
    Screenshot(*frame, "logged-off");

    dialogs.Expect([](QDialog& login) { ClickButton(login, "Cancel"); });
    EXPECT_FALSE(frame->close());
}

TEST_F(MainFrame, AnOrdinaryUserIsRefusedOnEveryRoute) {
    Start();
    ASSERT_TRUE(CaptureEnds());
    AddUser(*app, "carol", "hers", {});
    const size_t sessions = Sessions();
    dialogs.Expect([](QDialog& login) { Fill(login, {"carol", "hers"}); });
    app->GetOptions().autostart = false;
    Start({});

    for (const Qt::Key key : {Qt::Key_U, Qt::Key_N, Qt::Key_S, Qt::Key_Q}) {
        dialogs.ExpectRefusal();
        Press(key, Qt::ControlModifier);
    }
    for (const char* command : {"Definitions", "Exclude Services", "Quake", "Outbox", "Workstation users",
                                "Monitor/Block/Alert Rules", "Suspicious Network Activity Detection Rules"}) {
        dialogs.ExpectRefusal();
        Choose(command);
    }
    dialogs.ExpectRefusal();
    ClickButton(*frame, "Start");
    dialogs.ExpectRefusal();
    EXPECT_FALSE(frame->close());

    EXPECT_EQ(app->GetTracing().State(), TracingState::Stopped);
    EXPECT_EQ(Sessions(), sessions);
    EXPECT_FALSE(app->GetOptions().blockQuake || FindAction(*frame, "Quake")->isChecked());
}

TEST_F(MainFrame, AScheduledSwitchToAWorkspaceThatDoesNotKnowTheUserLogsTheUserOff) {
    Start();
    ASSERT_TRUE(CaptureEnds());
    const Path strange = rig.folder / "strange";
    ASSERT_TRUE(app->Workspaces().SaveWorkspace(strange, [](const std::string&) { return true; }));
    AddUser(*app, "carol", "hers", {});
    dialogs.Expect([](QDialog& login) { Fill(login, {"carol", "hers"}); });
    app->GetOptions().autostart = false;
    Start({});
    ASSERT_EQ(app->User().State(), LoginState::LoggedOn);

    app->Settings().WriteString("Directories", "DATA_SECONDARY", strange.string());
    app->Settings().WriteInt("Directories", "ClearWSAfterSwitch", 0);
    dialogs.ExpectBox("User \"carol\" is not registered for this workspace");
    inbox.Post(notice::WorkspaceSwitchDue{});
    ASSERT_TRUE(WaitFor([&] { return app->Data().workspace.Folder() == strange; }));
    Settle();
    EXPECT_EQ(app->User().State(), LoginState::LoggedOff);
    EXPECT_EQ(frame->Panes(), nullptr) << "nothing of the workspace is shown";
}

TEST_F(MainFrame, OpensASessionByItselfAndThenTheOneThatIsPicked) {
    Start();
    ASSERT_TRUE(CaptureEnds());
    EXPECT_TRUE(WaitFor([&] { return !CopiedLog().isEmpty(); }));
    frame->LogOffUser();
    dialogs.Expect([](QDialog& login) { Fill(login, {}); });
    frame->LogOn();
    Present(*frame);
    EXPECT_TRUE(WaitFor([&] { return !CopiedLog().isEmpty(); })) << "also when the tree is full from the start";

    CPropertyView& pages = frame->Panes()->Trees().Pages(Side::Logged);
    ClickTab(pages, 2);
    CEventTreeCtrl& tree = static_cast<CKTAView*>(pages.currentWidget())->Tree();
    const qsizetype server = ColumnTexts(*tree.model(), 0).indexOf(QRegularExpression("10.0.0.23.*"));
    ClickRow(tree, tree.model()->index(static_cast<int>(server), 0));
    for (int level = 0; level < 8; ++level) Press(Qt::Key_Right);
    EXPECT_TRUE(WaitFor([&] { return CopiedLog().contains("Welcome <b>home</b> & goodbye"); }))
        << CopiedLog().toStdString();
    Screenshot(*frame, "frame");
}

TEST_F(MainFrame, PausesResumesAndEndsAnActiveSessionOnARealLink) {
    VethLink link;
    StartOnLink(link);
    if (IsSkipped() || HasFatalFailure()) return;
    ClickButton(*frame, "Start");
    ASSERT_TRUE(StatusBecomes("Tracing active"));
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        EXPECT_EQ(app->GetTracing().State(), TracingState::Active);
        dialogs.ExpectBox("Proceed with pause", answer);
        Press(Qt::Key_U, Qt::ControlModifier);
    }
    frame->ApplyRules();
    ASSERT_TRUE(StatusBecomes("Tracing paused"));
    ClickButton(*frame, "Resume");
    ASSERT_TRUE(StatusBecomes("Tracing active"));

    const Socket client = Socket::ConnectTcp({{10, 0, 0, 2}, 23}, 10s);
    const Socket server = link.Accept();
    server.Send(AsBytes("Still here\r\n"), 10s);
    ListView& list = ShowActiveSessions();
    ASSERT_NO_FATAL_FAILURE(ViewTheOnlySession(list));
    EXPECT_TRUE(WaitFor([&] { return CopiedLog().contains("Still here"); }));
    Screenshot(*frame, "active");

    ASSERT_TRUE(ChooseFromContextMenu(list, "Terminate Session"));
    EXPECT_TRUE(WaitFor([&] { return list.model()->rowCount() == 0; }));
    EXPECT_THROW(ReadToEnd(server), Error);
    EXPECT_TRUE(StatusBecomes("Tracing active"));
}

TEST_F(MainFrame, AFailedStartSaysWhy) {
    std::filesystem::remove(rig.folder / "traffic.pcap");
    dialogs.ExpectBox("traffic.pcap");
    Start();
    EXPECT_TRUE(StatusBecomes("Tracing not active"));
}

TEST_F(MainFrame, AStartOnAFileReadToItsEndAsksBeforeReadingItAgain) {
    Start();
    ASSERT_TRUE(CaptureEnds());
    const size_t sessions = Sessions();
    dialogs.Expect([](QDialog& question) {
        Screenshot(question, "read-again");
        EXPECT_TRUE(question.findChild<QLabel*>("qt_msgbox_label")->text().contains("traffic.pcap"));
        ClickButton(question, "No");
    });
    Start();
    EXPECT_EQ(app->GetTracing().State(), TracingState::Stopped);
    EXPECT_EQ(Sessions(), sessions);

    dialogs.ExpectBox(kReadAgain, QMessageBox::Yes);
    ClickButton(*frame, "Start");
    EXPECT_TRUE(
        WaitFor([&] { return Sessions() == 2 * sessions && app->GetTracing().State() == TracingState::Stopped; }));
}

TEST_F(MainFrame, ClearAsksAndKeepsTheStationsUnlessTold) {
    Start();
    ASSERT_TRUE(CaptureEnds());
    const auto clear = [&](const QStringList& buttons) {
        dialogs.Expect([buttons](QDialog& question) {
            Screenshot(question, "clear");
            for (const QString& button : buttons) ClickButton(question, button);
        });
        Press(Qt::Key_N, Qt::ControlModifier);
    };
    const auto stations = [&] { return app->Data().clients.ChangesSince(0).rows.size(); };
    const size_t known = stations();

    clear({"No"});
    EXPECT_GT(Sessions(), 0U);
    clear({"Yes"});
    EXPECT_EQ(Sessions(), 0U);
    EXPECT_EQ(stations(), known);
    clear({"Clear Station Information", "Yes"});
    EXPECT_LT(stations(), known);
}

TEST_F(MainFrame, TheUsersTabComesAndGoesWithOneQuestionAndAClearThatKeepsTheStations) {
    Start();
    ASSERT_TRUE(CaptureEnds());
    const size_t known = app->Data().clients.Count();
    const auto tabs = [&] {
        QStringList titles;
        const QTabWidget& statistics = frame->Panes()->Statistics();
        for (int tab = 0; tab < statistics.count(); ++tab) titles << statistics.tabText(tab);
        return titles;
    };
    ASSERT_TRUE(tabs().contains("Users"));

    dialogs.Expect([](QDialog& options) {
        ClickButton(options, "Show workstation users");
        ClickButton(options, "OK");
    });
    dialogs.ExpectBox("current workspace should be cleared", QMessageBox::Yes);
    Choose("UserID/Client View Options");
    ASSERT_TRUE(WaitFor([&] { return dialogs.AllAnswered(); }));
    EXPECT_EQ(Sessions(), 0U);
    EXPECT_EQ(app->Data().clients.Count(), known);
    EXPECT_FALSE(tabs().contains("Users"));
}

/// Clicks a tab of the session trees every few milliseconds, as a user who waits for nothing would, and keeps the
/// longest time in which the window did not answer. A click must change the tab or be refused in sight.
class Impatience {
public:
    explicit Impatience(CPropertyView& pages) : m_pages(pages) {
        m_ticks.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticks, &QTimer::timeout, [this] { Click(); });
        m_ticks.start(5);
        m_since.start();
    }

    qint64 LongestStretch() const { return m_longest; }
    int Clicks() const { return m_clicks; }
    int Swallowed() const { return m_swallowed; }

private:
    void Click() {
        m_longest = std::max(m_longest, m_since.restart());
        QTabBar& tabs = *m_pages.tabBar();
        const int wanted = tabs.currentIndex() == 0 ? 1 : 0;
        QWindow* window = tabs.window()->windowHandle();
        QTest::mouseClick(window, Qt::LeftButton, {}, tabs.mapTo(tabs.window(), tabs.tabRect(wanted).center()));
        ++m_clicks;
        const QWidget* refusal = FindRefusal();
        if (tabs.currentIndex() != wanted && !(refusal && refusal->isVisible())) ++m_swallowed;
        m_since.restart();
    }

    static const QWidget* FindRefusal() {
        for (const QWidget* top : QApplication::topLevelWidgets()) {
            if (const auto* note = top->findChild<QWidget*>("refusal")) return note;
        }
        return nullptr;
    }

    CPropertyView& m_pages;
    QTimer m_ticks;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
    int m_clicks = 0;
    int m_swallowed = 0;
};

TEST_F(MainFrame, ClearingFortyThousandSessionsAnswersEveryClickAtOnce) {
    constexpr size_t kPages = 40'000;
    Frames frames;
    for (int page = 0; page < static_cast<int>(kPages); ++page) {
        const Frames one = WebPage(Format("/p%d", page), page % 200 + 1);
        frames.insert(frames.end(), one.begin(), one.end());
    }
    WritePcap(rig.folder / "traffic.pcap", frames);
    Start();
    ASSERT_TRUE(
        WaitFor([&] { return Sessions() == kPages && app->GetTracing().State() == TracingState::Stopped; }, 120s))
        << Sessions();

    std::optional<Impatience> user;
    CPropertyView& pages = frame->Panes()->Trees().Pages(Side::Logged);
    dialogs.Expect([&](QDialog& question) {
        ClickButton(question, "Yes");
        user.emplace(pages);
    });
    QElapsedTimer clear;
    clear.start();
    Press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(user);
    std::printf("cleared in %lld ms; %d clicks, %d swallowed, the longest stretch without an answer %lld ms\n",
                clear.elapsed(), user->Clicks(), user->Swallowed(), user->LongestStretch());
    EXPECT_EQ(Sessions(), 0U);
    EXPECT_EQ(user->Swallowed(), 0);
    EXPECT_LT(user->LongestStretch(), 100);
}

TEST_F(MainFrame, ClosesAfterAQuestionAndReopensAsItWasLeft) {
    Start();
    ASSERT_TRUE(CaptureEnds());
    frame->showNormal();
    frame->setGeometry(20, 30, 720, 520);
    Choose("Display Blocked Events");
    ClickTab(frame->Panes()->Trees().Pages(Side::Blocked), 2);
    Choose("Toolbar");
    Choose("Context Menu Buttons");
    const int widthBefore = frame->Panes()->Trees().width();
    Choose("Horizontal");
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Return}) Press(key);
    const QSize trees = frame->Panes()->Trees().size();
    EXPECT_GT(trees.width(), widthBefore);

    const QSignalSpy closed(frame.get(), &CMainFrame::Closed);
    dialogs.ExpectBox("Close Quenderlane-3", QMessageBox::No);
    frame->close();
    EXPECT_EQ(closed.count(), 0);
    dialogs.ExpectBox("Close Quenderlane-3", QMessageBox::Yes);
    frame->close();
    EXPECT_EQ(closed.count(), 1);

    dialogs.ExpectBox(kReadAgain, QMessageBox::No);
    Start();
    EXPECT_EQ(frame->geometry(), QRect(20, 30, 720, 520));
    EXPECT_EQ(frame->Panes()->Trees().size(), trees);
    EXPECT_EQ(frame->Panes()->Trees().Tab(), 7);
    EXPECT_FALSE(frame->findChild<QToolBar*>({}, Qt::FindDirectChildrenOnly)->isVisible());
    EXPECT_FALSE(frame->Panes()->HasCornerButtons());
}

TEST_F(MainFrame, ClosingTheAutomaticProgramOnlyLogsOffUnlessTold) {
    Start({.automatic = true, .user = "ADMINISTRATOR"});
    dialogs.Expect([](QDialog& question) {
        Screenshot(question, "terminate");
        ClickButton(question, "OK");
    });
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(frame->Panes(), nullptr);

    dialogs.Expect([](QDialog& login) { Fill(login, {}); });
    dialogs.Expect([](QDialog& question) {
        ClickButton(question, "Exit and Terminate service");
        ClickButton(question, "OK");
    });
    EXPECT_TRUE(frame->close());
}

TEST_F(MainFrame, TheConsoleLocksOnlyTheUserThatItNamesAndLogsOnByName) {
    Start({.automatic = true, .user = "ADMINISTRATOR"});
    ASSERT_NE(frame->Panes(), nullptr);
    const ConsoleClient client(rig.folder.Get(), rig.home);
    ASSERT_TRUE(app->Console().StartConsoleClient(client.Call()));
    ASSERT_TRUE(WaitFor([&] { return client.IsLinked(); }));
    const auto ask = [&](ActivationCode code, const std::string& name = {}) {
        inbox.Post(notice::ConsoleRequest{static_cast<uint32_t>(code), name});
    };
    ask(ActivationCode::ConsoleLock, "administrator");
    ASSERT_TRUE(WaitFor([&] { return frame->isMinimized(); }));
    EXPECT_NE(frame->Panes(), nullptr);
    frame->showNormal();

    // The dialog ends first, and the user's data goes once its caller has returned.
    dialogs.Expect([&](QDialog& options) {
        ask(ActivationCode::ConsoleLock, "ADMINISTRATOR");
        EXPECT_TRUE(WaitFor([&] { return !options.isVisible(); }));
    });
    Choose("Options...");
    ASSERT_TRUE(WaitFor([&] { return frame->Panes() == nullptr && frame->isMinimized(); }));
    EXPECT_EQ(app->User().State(), LoginState::LoggedOff);
    EXPECT_TRUE(WaitFor([&] { return client.Logged("0 15 2 0 \n"); })) << client.Log();

    // A log-on by name ends the log-on dialog and opens the panes.
    dialogs.Expect([&](QDialog& login) {
        ask(ActivationCode::ConsoleLogOn, "ADMINISTRATOR");
        EXPECT_TRUE(WaitFor([&] { return !login.isVisible(); }));
    });
    frame->showNormal();
    ClickButton(*frame->centralWidget(), "Login");
    ASSERT_TRUE(WaitFor([&] { return frame->Panes() != nullptr; }));
    EXPECT_EQ(app->User().Name(), "ADMINISTRATOR");
    EXPECT_FALSE(frame->isMinimized());

    // A forced log-off ends the user session once, until the window is shown again.
    for (int i = 0; i < 2; ++i) ask(ActivationCode::ConsoleLogOff);
    ASSERT_TRUE(WaitFor([&] { return frame->Panes() == nullptr && frame->isMinimized(); }));
    QApplication::processEvents();
    const std::string trace = ReadText(rig.home.TraceFile());
    const auto count = [&](std::string_view line) {
        int found = 0;
        for (size_t at = trace.find(line); at != std::string::npos; at = trace.find(line, at + 1)) ++found;
        return found;
    };
    EXPECT_EQ(count("Started to process forced logoff\r\n"), 1);
    EXPECT_EQ(count("Ended to process forced logoff\r\n"), 1);

    frame->ApplyRules();
    EXPECT_TRUE(WaitFor([&] { return client.Logged("0 15 3 0 \n"); })) << client.Log();

    // Without a dialog the log-on by name shows the window at once; a lock waits for the long work under way, whose
    // caller may still use the panes.
    ask(ActivationCode::ConsoleLogOn, "ADMINISTRATOR");
    ASSERT_TRUE(WaitFor([&] { return frame->Panes() != nullptr; }));
    EXPECT_FALSE(frame->isMinimized());
    RunLongWork(frame.get(), "Working", [&] {
        ask(ActivationCode::ConsoleLock, "ADMINISTRATOR");
        SleepFor(150ms, {});
    });
    EXPECT_NE(frame->Panes(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return frame->Panes() == nullptr; }));
}

TEST_F(MainFrame, EqualMessagesFoldAndAFatalOneEndsTheProgram) {
    Configure("AutoLogin", 0);
    Start({});
    const QSignalSpy closed(frame.get(), &CMainFrame::Closed);
    for (int i = 0; i < 3; ++i) inbox.Post(notice::MessageBox{.text = "Low on <b>disk</b>", .detail = "Free some"});
    inbox.Post(notice::MessageBox{.text = "Broken", .fatal = true});
    QApplication::processEvents();

    // Only this test's messages: beside a test program no statistics loader is there to start.
    QList<QMessageBox*> boxes = frame->findChildren<QMessageBox*>();
    boxes.removeIf(
        [](const QMessageBox* box) { return box->text() != "Low on <b>disk</b>" && box->text() != "Broken"; });
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(closed.count(), 0);
    ClickButton(*boxes[1], "OK");
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(frame->ShutDown());
}

TEST_F(MainFrame, OffersToCompactLongLists) {
    Start();
    ASSERT_TRUE(CaptureEnds());
    for (int i = 0; i < 10'000; ++i) app->Data().alerts.AddAlert({.source = AlertSource::System, .message = "Again"});
    // The replay's new stations raise alerts of their own, as its frames please.
    const auto added = [&] {
        return std::ranges::count(app->Data().alerts.ChangesSince(0).rows, "Again", &AlertItem::message);
    };
    dialogs.ExpectBox(kReadAgain, QMessageBox::No);
    dialogs.Expect([](QDialog& question) {
        Screenshot(question, "compact");
        ClickButton(question, "Leave as is");
    });
    Start();
    EXPECT_EQ(added(), 10'000);
    dialogs.ExpectBox(kReadAgain, QMessageBox::No);
    dialogs.Expect([](QDialog& question) { ClickButton(question, "OK"); });
    Start();
    EXPECT_EQ(added(), 0);
}

TEST_F(MainFrame, ALockFromTheConsoleThatEndsTheCompactQuestionAbandonsTheLogOn) {
    Start();
    ASSERT_TRUE(CaptureEnds());
    for (int i = 0; i < 10'000; ++i) app->Data().alerts.AddAlert({.source = AlertSource::System, .message = "Again"});
    dialogs.ExpectBox(kReadAgain, QMessageBox::No);
    dialogs.Expect([&](QDialog& question) {
        inbox.Post(notice::ConsoleRequest{static_cast<uint32_t>(ActivationCode::ConsoleLock), {}});
        EXPECT_TRUE(WaitFor([&] { return !question.isVisible(); }));
    });
    Start();
    EXPECT_TRUE(WaitFor([&] { return frame->isMinimized(); }));
    EXPECT_EQ(frame->Panes(), nullptr);
    EXPECT_EQ(app->User().State(), LoginState::LoggedOff);
}

TEST_F(MainFrame, AConsoleRequestWaitsForADialogThatWouldNotCloseUntilTheUserClosesIt) {
    Start();
    struct Stubborn final : QDialog {
        using QDialog::QDialog;
        void reject() override { ++asked; }
        int asked = 0;
    } dialog(frame.get());
    dialogs.Expect([&](QDialog&) {
        inbox.Post(notice::ConsoleRequest{static_cast<uint32_t>(ActivationCode::ConsoleLock), {}});
        QTest::qWait(400);
        EXPECT_EQ(dialog.asked, 1) << "asked again and again";
        EXPECT_FALSE(frame->isMinimized());
        EXPECT_THAT(ReadText(rig.home.TraceFile()), testing::HasSubstr("stays open"));
        dialog.done(QDialog::Rejected);
    });
    dialog.exec();
    EXPECT_TRUE(WaitFor([&] { return frame->isMinimized(); }));
}

/// Types a folder into the folder browser and accepts it.
void ChooseFolder(QDialog& browser, const Path& folder) {
    auto* name = browser.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(folder.string()));
    QTest::keyClick(name, Qt::Key_Return);
}

TEST_F(MainFrame, SavesCreatesAndSwitchesWorkspacesOfAFewHundredSessions) {
    Frames frames;
    for (int page = 0; page < 200; ++page) frames = frames + WebPage(Format("/page%d", page), page % 40 + 1);
    WritePcap(rig.folder / "traffic.pcap", frames);
    Start();
    ASSERT_TRUE(WaitFor([&] { return Sessions() == 200 && app->GetTracing().State() == TracingState::Stopped; }));
    const Path first = app->Data().workspace.Folder();

    const Path copy = rig.folder / "copy";
    std::filesystem::create_directories(copy);
    dialogs.Expect([&](QDialog& browser) {
        Screenshot(browser, "save-workspace");
        EXPECT_EQ(browser.windowTitle(), "Save Workspace");
        ChooseFolder(browser, copy);
    });
    Choose("Save Workspace");
    Settle();
    EXPECT_TRUE(IsValidWorkspace(copy));
    EXPECT_EQ(app->Data().workspace.Folder(), first);

    // A target that holds a workspace is replaced only when the user says so.
    dialogs.Expect([&](QDialog& browser) { ChooseFolder(browser, copy); });
    dialogs.ExpectBox("already holds a workspace", QMessageBox::No);
    Choose("New Workspace");
    Settle();
    EXPECT_EQ(app->Data().workspace.Folder(), first);
    EXPECT_EQ(Sessions(), 200U);

    // A refused target is said, and nothing changes.
    dialogs.Expect([&](QDialog& browser) { ChooseFolder(browser, first / "volog"); });
    dialogs.ExpectBox("inside the current workspace");
    Choose("New Workspace");
    Settle();
    EXPECT_EQ(Sessions(), 200U);

    const Path fresh = rig.folder / "fresh";
    std::filesystem::create_directories(fresh);
    dialogs.Expect([&](QDialog& browser) { ChooseFolder(browser, fresh); });
    Choose("New Workspace");
    Settle();
    EXPECT_EQ(app->Data().workspace.Folder(), fresh);
    ASSERT_NE(frame->Panes(), nullptr);
    EXPECT_EQ(Sessions(), 0U);

    // The scheduled switch goes back to the first folder, whose sessions come back when it does not clear.
    app->Settings().WriteString("Directories", "DATA_SECONDARY", first.string());
    app->Settings().WriteInt("Directories", "ClearWSAfterSwitch", 0);
    inbox.Post(notice::WorkspaceSwitchDue{});
    ASSERT_TRUE(WaitFor([&] { return app->Data().workspace.Folder() == first; }));
    Settle();
    EXPECT_EQ(Sessions(), 200U);
    ASSERT_NE(frame->Panes(), nullptr);
    Screenshot(*frame, "switched-back");

    // A viewing instance opens the saved copy in its own window.
    Start({.viewedFolder = fresh, .user = "ADMINISTRATOR"});
    EXPECT_EQ(Sessions(), 0U);
    dialogs.Expect([&](QDialog& browser) {
        EXPECT_EQ(browser.windowTitle(), "Open Workspace");
        ChooseFolder(browser, copy);
    });
    Choose("Open Workspace");
    Settle();
    EXPECT_EQ(app->Data().workspace.Folder(), copy);
    EXPECT_EQ(Sessions(), 200U);
    ASSERT_NE(frame->Panes(), nullptr);
    EXPECT_FALSE(FindAction(*frame, "Save Workspace")->isEnabled());
}

/// Fills the Switch Workspace dialog; a null folder leaves it as it is.
void FillSwitch(QDialog& dialog, const Path* folder, const QStringList& days, bool enabled = true) {
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        if (box->text() == "&Enable switching workspace") box->setChecked(enabled);
    }
    if (folder) dialog.findChild<QLineEdit*>()->setText(QString::fromStdString(folder->string()));
    const QStringList week{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (QCheckBox* day : dialog.findChildren<QCheckBox*>()) {
        const QString name = QString(day->text()).remove('&');
        if (!week.contains(name)) continue;
        if (days.contains(name) != day->isChecked()) QTest::mouseClick(day, Qt::LeftButton);
    }
}

TEST_F(MainFrame, TheSwitchIsScheduledWithItsOptionsAndRunsOnRequest) {
    Frames frames;
    for (int page = 0; page < 300; ++page) frames = frames + WebPage(Format("/page%d", page), page % 50 + 1);
    WritePcap(rig.folder / "traffic.pcap", frames);
    Start();
    ASSERT_TRUE(WaitFor([&] { return Sessions() == 300 && app->GetTracing().State() == TracingState::Stopped; }));
    const Path first = app->Data().workspace.Folder();
    const Path second = rig.folder / "second";

    // Each refusal is said and the dialog stays, until the choice holds.
    const Path inside = first / "volog";
    dialogs.Expect([&](QDialog& dialog) {
        EXPECT_TRUE(dialog.windowTitle().endsWith(QString::fromStdString(first.string())));
        FillSwitch(dialog, nullptr, {"Mon", "Fri"});
        ClickButton(dialog, "OK");
        ASSERT_TRUE(dialog.isVisible());
        FillSwitch(dialog, &inside, {});
        ClickButton(dialog, "OK");
        FillSwitch(dialog, &inside, {"Sun"});
        ClickButton(dialog, "OK");
        ASSERT_TRUE(dialog.isVisible());
        FillSwitch(dialog, &second, {"Mon", "Fri"});
        auto* time = dialog.findChild<QTimeEdit*>();
        time->setFocus();
        time->setTime(QTime(23, 30));
        QCheckBox* stations = nullptr;
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
            if (box->text().startsWith("Clear stations")) stations = box;
        }
        ASSERT_NE(stations, nullptr);
        stations->click();
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
            if (box->text().startsWith("&Clear") || box->text().startsWith("Reset")) {
                EXPECT_TRUE(box->isChecked() && !box->isEnabled()) << box->text().toStdString();
            }
        }
        stations->click();
        Screenshot(dialog, "switch-workspace");
        ClickButton(dialog, "OK");
    });
    dialogs.ExpectBox("No alternate workspace specified");
    dialogs.ExpectBox("Please select at least one day");
    dialogs.ExpectBox("inside the current workspace");
    Choose("Switch Workspace");
    Settle();
    Options& options = app->GetOptions();
    EXPECT_TRUE(options.switchEnabled);
    EXPECT_EQ(options.switchOnDays, 0b10001);
    EXPECT_EQ(options.switchAtMinute, 23 * 60 + 30);
    CRegProfile stored(rig.home.SettingsFile());
    EXPECT_EQ(stored.GetString("Directories", "DATA_SECONDARY"), second.string());
    EXPECT_EQ(stored.GetString("Directories", "DATA_PRIMARY"), first.string());
    EXPECT_EQ(stored.GetInt("Autosave", "SwitchAtTime", 0), 23 * 60 + 30);
    EXPECT_EQ(app->Data().workspace.Folder(), first);

    // Switch Now with clearing: the second folder starts empty, the first keeps every session.
    const QSize trees = frame->Panes()->Trees().size();
    dialogs.Expect([&](QDialog& dialog) { ClickButton(dialog, "Switch Now"); });
    Choose("Switch Workspace");
    ASSERT_TRUE(WaitFor([&] { return app->Data().workspace.Folder() == second; }));
    Settle();
    EXPECT_EQ(Sessions(), 0U);
    ASSERT_NE(frame->Panes(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return frame->Panes()->Trees().size() == trees; }))
        << "the panes keep their sizes: " << frame->Panes()->Trees().width() << " for " << trees.width();

    // Back without clearing, and with switching off: the folder stays stored, and the sessions come back.
    dialogs.Expect([&](QDialog& dialog) {
        FillSwitch(dialog, nullptr, {}, false);
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
            if (box->text().startsWith("&Clear") || box->text().startsWith("Ta&ke snapshot")) box->setChecked(false);
        }
        ClickButton(dialog, "Switch Now");
    });
    Choose("Switch Workspace");
    ASSERT_TRUE(WaitFor([&] { return app->Data().workspace.Folder() == first; }));
    Settle();
    EXPECT_EQ(Sessions(), 300U);
    EXPECT_FALSE(options.switchEnabled);
    EXPECT_EQ(CRegProfile(rig.home.SettingsFile()).GetString("Directories", "DATA_SECONDARY"), second.string());
    EXPECT_EQ(CRegProfile(rig.home.SettingsFile()).GetInt("Directories", "TakeSnapshotOnSwitchWS", 1), 0);
    EXPECT_THAT(ReadText(rig.home.TraceFile()), testing::HasSubstr((first / "vodb/QZSS0000.mdb").string()));
    EXPECT_THAT(ReadText(rig.home.TraceFile()),
                testing::Not(testing::HasSubstr((second / "vodb/QZSS0000.mdb").string())))
        << "no snapshot without the option";
    Screenshot(*frame, "switched-on-request");
}

TEST_F(MainFrame, TheAboutBoxShowsTheVersion) {
    Start();
    dialogs.Expect([](QDialog& about) {
        Screenshot(about, "about");
        EXPECT_THAT(about.findChild<QLabel*>("version")->text().toStdString(),
                    testing::MatchesRegex("Version [0-9]+ Release [0-9]+ \\(build v[0-9.]+\\)"));
        ClickButton(about, "Close");
    });
    Choose("About Quenderlane-3");
    Settle();
}

/// A click in the middle of that part of the scroll bar.
void ClickScrollBar(QScrollBar& bar, QStyle::SubControl part) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    const QRect area = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, area.center());
}

int RowOfTip(const StringEntry& tip) {
    const auto tips = TipTable();
    return static_cast<int>(std::ranges::find(tips, tip.id, [](const TipRow& row) { return row.text.id; }) -
                            tips.begin());
}

TEST_F(MainFrame, TheUsageAssistantRunsTheCommandOfATipByItsIconOnly) {
    Start();
    ASSERT_TRUE(CaptureEnds());
    auto* bar = frame->findChild<CTipBar*>();
    ASSERT_TRUE(bar && bar->isVisible()) << "shown at the first start";
    CTipListBox& tips = bar->Tips();
    const QPoint icon = tips.IconArea().center();
    const QPoint text(tips.viewport()->width() / 2, icon.y());

    // Neither the icon of a tip without a command nor the text of one with a command does anything.
    tips.SetTopRow(RowOfTip(Str::TipRightButton));
    QTest::mouseClick(tips.viewport(), Qt::LeftButton, {}, icon);
    tips.SetTopRow(RowOfTip(Str::TipBackup));
    QTest::mouseClick(tips.viewport(), Qt::LeftButton, {}, text);
    Settle();
    Screenshot(*frame, "tip-bar");

    // The two tips of Switch Workspace open it, and not New Workspace.
    for (const StringEntry& tip : {Str::TipBackup, Str::TipScheduleSwitch}) {
        tips.SetTopRow(RowOfTip(tip));
        QTest::mouseMove(tips.viewport(), text);
        QTest::mouseMove(tips.viewport(), icon);
        EXPECT_TRUE(WaitFor([&] { return tips.HotState() == CTipListBox::Hot::Over; }));
        Screenshot(*bar, "tip-over-icon");
        dialogs.Expect([](QDialog& dialog) {
            EXPECT_TRUE(dialog.windowTitle().startsWith("Switch Workspace")) << dialog.windowTitle().toStdString();
            ClickButton(dialog, "Cancel");
        });
        QTest::mouseClick(tips.viewport(), Qt::LeftButton, {}, icon);
        Settle();
    }

    // The arrows go round.
    tips.SetTopRow(0);
    ClickScrollBar(*tips.verticalScrollBar(), QStyle::SC_ScrollBarSubLine);
    EXPECT_EQ(tips.TopRow(), tips.count() - 1);
    ClickScrollBar(*tips.verticalScrollBar(), QStyle::SC_ScrollBarAddLine);
    EXPECT_EQ(tips.TopRow(), 0);
    ClickScrollBar(*tips.verticalScrollBar(), QStyle::SC_ScrollBarAddLine);
    EXPECT_EQ(tips.TopRow(), 1);

    Choose("Usage Assistant");
    EXPECT_FALSE(bar->isVisible());
    dialogs.ExpectBox(kReadAgain, QMessageBox::No);
    Start();
    EXPECT_FALSE(frame->findChild<CTipBar*>()->isVisible()) << "the next start remembers";
    Choose("Usage Assistant");
    EXPECT_TRUE(frame->findChild<CTipBar*>()->isVisible());
}

QString HelpText() {
    QWidget* help = HelpWindow();
    return help && help->isVisible() ? help->findChild<QTextBrowser*>()->toPlainText() : QString();
}

/// Clicks the link with that text in the help window.
void ClickHelpLink(const QString& text) {
    auto* browser = HelpWindow()->findChild<QTextBrowser*>();
    const QTextCursor link = browser->document()->find(text);
    ASSERT_FALSE(link.isNull()) << text.toStdString();
    QTextCursor middle = link;
    middle.setPosition((link.selectionStart() + link.selectionEnd()) / 2);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->cursorRect(middle).center());
}

TEST_F(MainFrame, HelpOpensThePageOfTheWindowInFront) {
    Start();
    ASSERT_TRUE(CaptureEnds());
    Press(Qt::Key_F1);
    ASSERT_TRUE(WaitFor([] { return HelpText().contains("Quick Guide to Using Quenderlane"); }));
    ClickHelpLink("Switch Workspace");
    EXPECT_TRUE(WaitFor([] { return HelpText().contains("Switch Now switches at once"); })) << HelpText().toStdString();
    Screenshot(*HelpWindow(), "help");
    QTest::keyClick(HelpWindow()->findChild<QTextBrowser*>(), Qt::Key_F1);
    EXPECT_TRUE(HelpText().startsWith("Quenderlane-3 Help")) << "F1 in the help shows its contents";
    EXPECT_EQ(HelpWindow()->parentWidget(), frame.get());
    HelpWindow()->close();

    // Beside a modal dialog the help must stay usable, so it belongs to the dialog.
    dialogs.Expect([](QDialog& password) {
        QTest::keyClick(&password, Qt::Key_F1);
        EXPECT_TRUE(HelpText().startsWith("Users, log-on and passwords")) << HelpText().toStdString();
        EXPECT_EQ(HelpWindow()->parentWidget(), &password);
        Screenshot(*HelpWindow(), "help-password");
        ClickHelpLink("Quick Guide to Using Quenderlane");
        EXPECT_TRUE(HelpText().startsWith("Quick Guide to Using Quenderlane"));
        ClickButton(password, "Cancel");
    });
    Choose("User Password");
    Settle();

    // Each floating list opens its own page.
    for (const auto& [list, page] : {std::pair<QWidget*, QString>(&frame->Panes()->Alerts(), "Alert Messages"),
                                     {&frame->Panes()->Violations(), "Security Violations"}}) {
        QWidget& window = *list->window();
        ASSERT_NE(&window, frame.get());
        Present(window);
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &window; }));
        QTest::keyClick(&window, Qt::Key_F1);
        EXPECT_TRUE(HelpText().startsWith(page)) << HelpText().toStdString();
        window.close();
    }

    // The virus list shows, also when the engine knows no virus, and has a page of its own.
    Choose("Virus List");
    auto* viruses = frame->findChild<CVirusHelpWnd*>();
    ASSERT_TRUE(viruses);
    ASSERT_TRUE(WaitFor([&] { return viruses->isVisible(); }, 10s));
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == viruses; }));
    QTest::keyClick(viruses, Qt::Key_F1);
    EXPECT_TRUE(HelpText().startsWith("Detectable virus list")) << HelpText().toStdString();
    viruses->close();
}

TEST_F(MainFrame, TheToolBarShowsOnlyTheRefreshModeAndTheSideThatItSwitchesTo) {
    Start();
    const auto button = [&](const QString& text) {
        for (QToolButton* button : frame->findChildren<QToolButton*>()) {
            if (button->text() == text) return button;
        }
        return static_cast<QToolButton*>(nullptr);
    };
    QToolButton* logged = button("Logged");
    QToolButton* blocked = button("Blocked");
    ASSERT_TRUE(logged && blocked);
    CPropertyViewParent& trees = frame->Panes()->Trees();
    ASSERT_EQ(trees.ShownSide(), Side::Logged);
    for (const Side side : {Side::Blocked, Side::Logged}) {
        QToolButton* other = side == Side::Blocked ? blocked : logged;
        ASSERT_TRUE(WaitFor([&] { return other->isVisible() && !(other == blocked ? logged : blocked)->isVisible(); }));
        QTest::mouseClick(other, Qt::LeftButton);
        EXPECT_EQ(trees.ShownSide(), side);
        EXPECT_TRUE(FindAction(*frame, side == Side::Blocked ? "Display Blocked Events" : "Display Logged Events")
                        ->isChecked());
    }
    ASSERT_TRUE(WaitFor([&] { return blocked->isVisible() && !logged->isVisible(); }));

    QToolButton* automatic = button("Automatic Refresh");
    QToolButton* manual = button("Manual Refresh");
    ASSERT_TRUE(automatic && manual);
    ASSERT_TRUE(app->GetOptions().autoRefresh);
    for (const bool toAutomatic : {false, true}) {
        EXPECT_NE(automatic->isVisible(), manual->isVisible());
        EXPECT_TRUE(manual->isChecked());
        QTest::mouseClick(toAutomatic ? automatic : manual, Qt::LeftButton);
        EXPECT_EQ(app->GetOptions().autoRefresh, toAutomatic);
        EXPECT_TRUE(
            WaitFor([&] { return automatic->isVisible() != toAutomatic && manual->isVisible() == toAutomatic; }));
        EXPECT_TRUE(FindAction(*frame, toAutomatic ? "Automatic Refresh" : "Manual Refresh")->isChecked());
    }
}

TEST_F(MainFrame, AnActiveSessionShownFollowsItsDataOnlyWithAutomaticRefresh) {
    Configure("AutoRefreshTime", 1);
    VethLink link;
    StartOnLink(link);
    if (IsSkipped() || HasFatalFailure()) return;
    ClickButton(*frame, "Start");
    ASSERT_TRUE(StatusBecomes("Tracing active"));
    const Socket client = Socket::ConnectTcp({{10, 0, 0, 2}, 23}, 10s);
    const Socket server = link.Accept();
    server.Send(AsBytes("first line\r\n"), 10s);
    ListView& list = ShowActiveSessions();
    ASSERT_NO_FATAL_FAILURE(ViewTheOnlySession(list));
    ASSERT_TRUE(WaitFor([&] { return CopiedLog().contains("first line"); }));

    server.Send(AsBytes("second line\r\n"), 10s);
    EXPECT_TRUE(WaitFor([&] { return CopiedLog().contains("second line"); })) << "automatic refresh is on";

    ClickButton(*frame, "Manual Refresh");
    ASSERT_FALSE(app->GetOptions().autoRefresh);
    server.Send(AsBytes("third line\r\n"), 10s);
    EXPECT_FALSE(WaitFor([&] { return CopiedLog().contains("third line"); }, 3s));
    Press(Qt::Key_F5);
    EXPECT_TRUE(WaitFor([&] { return CopiedLog().contains("third line"); })) << "Refresh reads it";
    Screenshot(*frame, "manual-refresh");
}

TEST_F(MainFrame, AnEndedActiveSessionGivesWayToTheProtocolDistributionOnceTrafficWasCounted) {
    VethLink link;
    StartOnLink(link);
    if (IsSkipped() || HasFatalFailure()) return;
    CTextView& content = frame->Panes()->Content();
    CStatGraph& graph = frame->Panes()->Graph();
    content.Clear();
    EXPECT_FALSE(graph.IsShown()) << "nothing was shown yet";

    ClickButton(*frame, "Start");
    ASSERT_TRUE(StatusBecomes("Tracing active"));
    std::optional<Socket> client = Socket::ConnectTcp({{10, 0, 0, 2}, 23}, 10s);
    std::optional<Socket> server = link.Accept();
    server->Send(AsBytes("login: "), 10s);
    ListView& list = ShowActiveSessions();
    ASSERT_NO_FATAL_FAILURE(ViewTheOnlySession(list));
    ASSERT_TRUE(WaitFor([&] { return content.ShownActiveSession().has_value(); }));
    ASSERT_TRUE(WaitFor([&] { return CountActiveCategories(app->Data().clients.GetTotals(), false) > 0; }));

    client.reset();
    server.reset();
    ASSERT_TRUE(WaitFor([&] { return !content.ShownActiveSession(); })) << "the session ended";
    ASSERT_TRUE(WaitFor([&] { return graph.IsShown(); })) << "the empty page was shown";
    EXPECT_EQ(graph.Choice(), GraphChoice::Distribution);
    EXPECT_EQ(graph.Chart().title(), "Current protocol distribution");
    EXPECT_THAT(graph.ChannelNames(), testing::Contains("Telnet"));
    Screenshot(*frame, "cleared-to-distribution");
}

TEST_F(MainFrame, FindAndFontWorkInTheTextView) {
    TcpScript telnet(At("10.0.0.5", 4001), At("10.0.0.23", 23));
    telnet.Handshake()
        .Server("login: ")
        .Client("alice\r\n")
        .Server("Welcome alice\r\nYou were welcome before\r\n")
        .Close();
    WritePcap(rig.folder / "traffic.pcap", telnet.frames);
    Start();
    ASSERT_TRUE(CaptureEnds());
    ASSERT_TRUE(WaitFor([&] { return CopiedLog().contains("You were welcome"); }));
    LogView& log = frame->Panes()->Content().Log();
    QTest::mouseClick(log.viewport(), Qt::LeftButton, {}, {0, log.LineRect(0).center().y()});

    Press(Qt::Key_F3);
    QLineEdit* text = nullptr;
    for (QLineEdit* edit : frame->Panes()->Content().findChildren<QLineEdit*>()) {
        if (edit->placeholderText() == "Find Text in Event Log") text = edit;
    }
    ASSERT_TRUE(text && text->isVisible() && text->hasFocus());
    QTest::keyClicks(text, "welcome");
    const QLabel& state = *text->parentWidget()->findChild<QLabel*>();
    for (const char* hit : {"Welcome", "welcome", "", "Welcome"}) {
        QTest::keyClick(text, Qt::Key_Return);
        if (*hit == 0) {
            EXPECT_TRUE(WaitFor([&] { return state.text() == "Search completed"; }));
            Screenshot(*frame, "find");
        } else {
            EXPECT_TRUE(WaitFor([&] { return log.SelectedText(100) == hit; })) << log.SelectedText(100).toStdString();
        }
    }
    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_FALSE(text->isVisible());

    dialogs.Expect([](QDialog& dialog) {
        auto& fonts = dynamic_cast<QFontDialog&>(dialog);
        QFont font = fonts.currentFont();
        font.setPointSize(17);
        fonts.setCurrentFont(font);
        Screenshot(dialog, "font");
        ClickButton(dialog, "OK");
    });
    Choose("Font");
    Settle();
    EXPECT_EQ(log.font().pointSize(), 17);
    EXPECT_EQ(CRegProfile(rig.home.SettingsFile()).GetInt("Window", "EditFontHeight", 0), 17 * 20);
}

TEST_F(MainFrame, WhileAPageIsShownFontSetsItsSize) {
    WritePcap(rig.folder / "traffic.pcap", WebPage("/index.html"));
    Start();
    ASSERT_TRUE(CaptureEnds());
    CTextView& content = frame->Panes()->Content();
    ASSERT_TRUE(WaitFor([&] { return content.ShownKind() == PaneKind::Html; }));
    auto* page = static_cast<CHTMLView*>(content.Child(PaneKind::Html));

    QMenuBar& bar = *frame->menuBar();
    QAction* settings = nullptr;
    for (QAction* menu : bar.actions()) {
        if (menu->text() == "&Settings") settings = menu;
    }
    ASSERT_NE(settings, nullptr);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(settings).center());
    ASSERT_TRUE(WaitFor([&] { return settings->menu()->isVisible(); }));
    QStringList shown;
    for (const QAction* item : settings->menu()->actions()) {
        if (item->isVisible() && !item->isSeparator()) shown << item->text();
    }
    EXPECT_TRUE(shown.contains("&Font") && !shown.contains("&Font...")) << shown.join(", ").toStdString();
    Screenshot(*settings->menu(), "zoom-menu");
    settings->menu()->close();

    const qreal before = page->Browser().document()->defaultFont().pointSizeF();
    Choose("Largest");
    EXPECT_EQ(page->ZoomLevel(), 4);
    EXPECT_GT(page->Browser().document()->defaultFont().pointSizeF(), before);
    EXPECT_TRUE(FindAction(*frame, "Largest")->isChecked());
    Choose("Smallest");
    EXPECT_EQ(page->ZoomLevel(), 0);
}

}  // namespace
}  // namespace ql::test
