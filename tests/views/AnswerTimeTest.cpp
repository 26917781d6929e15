// Measures the longest time for which the window does not answer. The figures depend on the machine, so these run
// only when asked: views_tests --gtest_also_run_disabled_tests --gtest_filter='*AnswerTime*'
#include <QElapsedTimer>
#include <thread>

#include "app/OptionChanges.h"
#include "app/statistics/StatisticsFeed.h"
#include "controls/LongWork.h"
#include "views/content/LargeLogBar.h"
#include "views/support/ViewsFixture.h"

namespace ql::test {
namespace {

constexpr int kLongestAnswerMs = 100;
constexpr int kSessionsPerTick = 100;
constexpr Duration kTick = 10ms;

class DISABLED_AnswerTime : public ViewsFixture {
protected:
    /// Gives the command, and goes on until `done`.
    void Measure(const char* what, const std::function<void()>& command, const std::function<bool()>& done = {}) {
        QElapsedTimer total, turn;
        total.start();
        turn.start();
        command();
        qint64 longest = 0;
        do {
            QCoreApplication::processEvents();
            longest = std::max(longest, turn.elapsed());
            std::this_thread::sleep_for(1ms);
            turn.restart();
        } while (done ? !done() : total.elapsed() < 3000);
        std::printf("%-50s longest %4lld ms in %5lld ms\n", what, longest, total.elapsed());
        EXPECT_LT(longest, kLongestAnswerMs) << what;
    }

    void FileSessionsWithLogs(int count) {
        CTreeMDB& store = app.Data().trees.Sessions();
        for (int session = 0; session < count; ++session) {
            store.InsertRecord(FtpSession(Format("pc%d", session % 500), 0, WriteLog(app.Data().logs, {})),
                               TreeFlag::kEnded);
        }
    }

    /// Runs the work as the window runs long work, beside its busy dialog, and takes it `limitMs` at most.
    void MeasureLongWork(const char* what, const std::function<void()>& work, qint64 limitMs = 5000) {
        QElapsedTimer total, turn;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(1ms);
        QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, turn.restart()); });
        window.show();
        total.start();
        turn.start();
        ticker.start();
        RunLongWork(&window, what, work);
        std::printf("%-50s longest %4lld ms in %5lld ms\n", what, longest, total.elapsed());
        EXPECT_LT(total.elapsed(), limitMs) << what;
        EXPECT_LT(longest, kLongestAnswerMs) << what;
    }

    /// Calls `arrive` 10,000 times a second.
    static std::jthread Arrivals(std::function<void(int)> arrive) {
        return std::jthread([arrive = std::move(arrive)](const std::stop_token& stop) {
            auto next = std::chrono::steady_clock::now();
            for (int number = 0; !stop.stop_requested(); std::this_thread::sleep_until(next += kTick)) {
                for (int count = 0; count < kSessionsPerTick; ++count) arrive(number++);
            }
        });
    }

    void MeasureTree(int clientCount) {
        pages->setCurrentWidget(blocks);
        std::vector<EventRecord> sessions;
        for (int client = 0; client < clientCount; ++client) sessions.push_back(FtpSession(Format("pc%d", client)));
        CTreeMDB& store = app.Data().trees.Sessions();
        for (int leaf = 0; leaf < 1'000'000; ++leaf) store.InsertRecord(sessions[leaf % clientCount], TreeFlag::kEnded);
        const NodeId last = File(FtpSession("pc0", 0, WriteLog(app.Data().logs, {})));

        const std::jthread arrivals = Arrivals([&](int number) {
            const bool newClient = clientCount > 1 && number % 2 == 0;
            store.QueueSession(newClient ? FtpSession(Format("pc%d+", number)) : sessions[0], TreeFlag::kEnded);
        });
        Measure("showing the tree", [&] { pages->setCurrentWidget(clients); });
        Measure("opening the path to the last leaf", [&] { clients->Select(last); });
        clients->Do(EditCommand::FindInTree);
        Measure("searching in vain", [&] { Find(*clients, "nowhere"); });
        Measure("hiding the tree", [&] { pages->setCurrentWidget(blocks); });
    }
};

TEST_F(DISABLED_AnswerTime, AMillionLeavesInOneBranch) {
    MeasureTree(1);
}

TEST_F(DISABLED_AnswerTime, AMillionLeavesOf50000Clients) {
    MeasureTree(50'000);
}

TEST_F(DISABLED_AnswerTime, ALogOf100Megabytes) {
    std::string record;
    while (record.size() < 1400) record += "The quick brown fox jumps over the lazy dog, again and again.\r\n";
    const LogId log =
        WriteLog(app.Data().logs, LogRecords((100 << 20) / record.size(), {LogRecordType::ServerData, record}));
    clients->Select(File(FtpSession("client", 0, log)));
    ASSERT_TRUE(WaitFor([&] { return content->findChild<LargeLogBar*>()->isVisible(); }));

    const auto loaded = [&] { return content->IsLoadComplete(); };
    Measure(
        "loading as text", [&] { ClickButton(*content, "Load All"); }, loaded);
    content->Do(EditCommand::Find);
    Measure("searching in vain", [&] { Find(*content, "nowhere"); });
    Measure(
        "loading as hex", [&] { ClickButton(*content, "Hex"); }, loaded);
    Measure("leaving the log", [&] { content->Clear(); });
}

TEST_F(DISABLED_AnswerTime, ANewNetworkOverAHundredThousandSessions) {
    struct Yes final : ChangeQuestions {
        bool ConfirmClear() override { return true; }
        bool ConfirmRestart() override { return true; }
    } yes;
    FileSessionsWithLogs(100'000);
    OptionChanges changes;
    changes.SetNetwork({.subnets = {{{10, 0, 0, 0}, {255, 0, 0, 0}}}});
    const ChangeWork work = PlanChanges(app, changes, yes);
    ASSERT_TRUE(work.install);

    MeasureLongWork("a new network over 100,000 sessions", [&] { CarryOut(app, work); });
    EXPECT_EQ(app.Data().logs.ListLogs().size(), 0U);
}

TEST_F(DISABLED_AnswerTime, ASwitchOfAHundredThousandSessionsWhileSessionsArrive) {
    FileSessionsWithLogs(100'000);
    // With the real loader, which finds the home through the environment, so that the switch takes its snapshot.
    setenv("QUENDERLANE_HOME", rig.folder.Get().c_str(), 1);
    app.Statistics().CloseChannel();
    app.Statistics().OpenChannel();
    unsetenv("QUENDERLANE_HOME");
    ASSERT_TRUE(WaitFor([&] { return app.Statistics().IsLoaderRunning(); }));
    const Path second = rig.folder.Get() / "second";
    app.Settings().WriteString("Directories", "DATA_SECONDARY", second.string());
    app.Settings().WriteInt("Directories", "ClearWSAfterSwitch", 1);

    // A thousand sessions a second.
    const std::jthread arrivals([&](const std::stop_token& stop) {
        for (int number = 0; SleepFor(1ms, stop); ++number) {
            app.Data().trees.Sessions().QueueSession(FtpSession(Format("new%d", number % 50)), TreeFlag::kEnded);
        }
    });
    bool switched = false;
    MeasureLongWork("a switch of 100,000 sessions", [&] { switched = app.Workspaces().SwitchWorkspace(); });
    EXPECT_TRUE(switched);
    EXPECT_EQ(app.Data().workspace.Folder(), second);
    EXPECT_TRUE(exists(rig.workspace.StatisticsFolder() / "QZSS0000.mdb"));
}

TEST_F(DISABLED_AnswerTime, ASaveOfAGigabyteOfLogsTellsItsProgress) {
    constexpr int kLogs = 1024;
    const std::string chunk(64 << 10, 'x');
    const LogRecords megabyte(16, {LogRecordType::ServerData, chunk});
    CTreeMDB& store = app.Data().trees.Sessions();
    for (int session = 0; session < kLogs; ++session) {
        store.InsertRecord(FtpSession(Format("pc%d", session % 50), 0, WriteLog(app.Data().logs, megabyte)),
                           TreeFlag::kEnded);
    }
    std::vector<double> shares;
    const Path copy = rig.folder.Get() / "copy";
    MeasureLongWork(
        "a save of 1 GB of logs",
        [&] {
            app.Workspaces().SaveWorkspace(
                copy, [](const std::string&) { return true; }, [&](double done) { shares.push_back(done); });
        },
        60'000);
    ASSERT_GE(shares.size(), static_cast<size_t>(kLogs));
    EXPECT_TRUE(std::ranges::is_sorted(shares));
    EXPECT_GT(shares.back(), 0.99);
    std::printf("%zu steps of progress\n", shares.size());
}

TEST_F(DISABLED_AnswerTime, TheActiveSessionsOfAScan) {
    pages->setCurrentWidget(active);
    active->List().sortByColumn(1, Qt::AscendingOrder);
    const EventRecord ends = FtpSession("scanner");
    NoticeSink& notices = app.GetEngine().parserContext.notices;
    constexpr int kOpen = 100'000;
    const std::jthread arrivals = Arrivals([&](int id) {
        notices.Post(notice::SessionStarted{{.clientStation = ends.client,
                                             .serverStation = ends.server,
                                             .clientIp = At("10.0.0.1").address,
                                             .serverIp = At("10.0.0.2").address,
                                             .sessionId = id}});
        if (id >= kOpen) notices.Post(notice::SessionEnded{id - kOpen});
    });
    Measure(
        "up to 100,000 open", [] {}, [&] { return active->List().model()->rowCount() >= kOpen; });
    Measure("100,000 open, coming and going", [] {});
    Measure("sorting them", [&] { active->List().sortByColumn(2, Qt::AscendingOrder); });
    pages->setCurrentWidget(blocks);
    Measure("showing them again", [&] { pages->setCurrentWidget(active); });
}

}  // namespace
}  // namespace ql::test
