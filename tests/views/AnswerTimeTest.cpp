// Measures the longest time for which the window does not answer. The figures depend on the machine, so these run
// only when asked: views_tests --gtest_also_run_disabled_tests --gtest_filter='*AnswerTime*'
#include <sys/stat.h>
#include <zlib.h>

#include <QElapsedTimer>
#include <thread>

#include "app/OptionChanges.h"
#include "app/statistics/StatisticsFeed.h"
#include "controls/LongWork.h"
#include "platform/support/TempFolder.h"
#include "store/log/SessionFile.h"
#include "views/content/HtmlPage.h"
#include "views/content/LargeLogBar.h"
#include "views/mail/MailChild.h"
#include "views/mail/MailView.h"
#include "views/support/ViewsFixture.h"

namespace ql::test {
namespace {

constexpr int kLongestAnswerMs = 100;
// With ticks of 10 ms there are 100 ticks a second, so 100 sessions a tick make the 10,000 a
// second of Arrivals.
constexpr int kSessionsPerTick = 100;
constexpr Duration kTick = 10ms;

// GoogleTest skips a suite whose name begins with DISABLED_, so a fixture derived from this one
// needs the prefix in its own name too.
class DISABLED_AnswerTime : public ViewsFixture {
protected:
    explicit DISABLED_AnswerTime(bool withMessageViews = false) : ViewsFixture(withMessageViews) {}

    /// Gives the command, and goes on until `done`.
    void Measure(const char* what, const std::function<void()>& command, const std::function<bool()>& done = {}) {
        // `turn` starts before the command, so the first turn holds the command itself along with
        // the events that it leaves behind.
        QElapsedTimer total, turn;
        total.start();
        turn.start();
        command();
        qint64 longest = 0;
        // The events are handled at least once, even where `done` holds from the start. With
        // `done` the loop goes on until it holds, for 20 s at most; without it the window is
        // watched for a flat 3 s.
        do {
            QCoreApplication::processEvents();
            // Read before the pause and restarted after it, so that the sleep of 1 ms does not
            // count as time without an answer.
            longest = std::max(longest, turn.elapsed());
            std::this_thread::sleep_for(1ms);
            turn.restart();
        } while (done ? !done() && total.elapsed() < 20000 : total.elapsed() < 3000);
        if (done) {
            EXPECT_TRUE(done()) << what;
        }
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
        // `restart` gives the time since the tick before and begins the next interval at once. The
        // timer fires from the event loop, so a gap well above 1 ms is time in which the loop did
        // not turn.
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
        // The destructor of a jthread asks it to stop and joins it, so the arrivals end with the
        // scope that holds the thread. What `arrive` captures by reference has to be declared
        // before that thread, so as to outlive it.
        return std::jthread([arrive = std::move(arrive)](const std::stop_token& stop) {
            auto next = std::chrono::steady_clock::now();
            // Each wake-up is set 10 ms after the one planned before, not after the work ended, so
            // a late tick is caught up and the rate holds on average. A stop is noticed between
            // two ticks.
            for (int number = 0; !stop.stop_requested(); std::this_thread::sleep_until(next += kTick)) {
                for (int count = 0; count < kSessionsPerTick; ++count) arrive(number++);
            }
        });
    }

    void MeasureTree(int clientCount) {
        // The tree of clients is filled while another page is in front, so that showing it is a
        // step of its own to measure.
        pages->setCurrentWidget(blocks);
        std::vector<EventRecord> sessions;
        for (int client = 0; client < clientCount; ++client) sessions.push_back(FtpSession(Format("pc%d", client)));
        CTreeMDB& store = app.Data().trees.Sessions();
        // The leaves go round the clients: 50,000 clients get 20 leaves each, a single client gets
        // the whole million.
        for (int leaf = 0; leaf < 1'000'000; ++leaf) store.InsertRecord(sessions[leaf % clientCount], TreeFlag::kEnded);
        const NodeId last = File(FtpSession("pc0", 0, WriteLog(app.Data().logs, {})));

        const std::jthread arrivals = Arrivals([&](int number) {
            // With several clients, even numbers bring a new one (pc0+, pc2+ and so on, the plus
            // keeping them apart from those filed above) and odd numbers go to pc0. With one
            // client all go to pc0, so no second branch appears.
            const bool newClient = clientCount > 1 && number % 2 == 0;
            // The threads of these tests hand sessions over with QueueSession; InsertRecord is
            // called from the test's own thread.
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
    // One line has 63 bytes, so a record grows to 23 lines or 1,449 bytes, and 104,857,600 / 1,449
    // gives 72,365 records.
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
    // The channel is opened again while the variable is set, and the variable is taken back at
    // once, so that it does not reach the tests that follow in this process.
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
    // 16 records of 64 KB make a log of 1 MB, and 1,024 such logs make the gigabyte. The
    // parentheses ask for 16 copies of one record.
    const LogRecords megabyte(16, {LogRecordType::ServerData, chunk});
    CTreeMDB& store = app.Data().trees.Sessions();
    for (int session = 0; session < kLogs; ++session) {
        store.InsertRecord(FtpSession(Format("pc%d", session % 50), 0, WriteLog(app.Data().logs, megabyte)),
                           TreeFlag::kEnded);
    }
    std::vector<double> shares;
    const Path copy = rig.folder.Get() / "copy";
    // The limit is 60 s here and not the usual 5, as a gigabyte has to be written.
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
    // From number 100,000 on, each start is followed by the end of the session begun 100,000
    // earlier: 100,000 ends 0, 100,001 ends 1. So the count climbs to 100,000 and then stays about
    // there.
    const std::jthread arrivals = Arrivals([&](int id) {
        notices.Post(notice::SessionStarted{{.clientStation = ends.client,
                                             .serverStation = ends.server,
                                             .clientIp = At("10.0.0.1").address,
                                             .serverIp = At("10.0.0.2").address,
                                             .sessionId = id}});
        if (id >= kOpen) notices.Post(notice::SessionEnded{id - kOpen});
    });
    // No command is needed, as the arrivals fill the list. At 10,000 a second they take some 10 s,
    // within the 20 s that Measure allows.
    Measure(
        "up to 100,000 open", [] {}, [&] { return active->List().model()->rowCount() >= kOpen; });
    Measure("100,000 open, coming and going", [] {});
    Measure("sorting them", [&] { active->List().sortByColumn(2, Qt::AscendingOrder); });
    pages->setCurrentWidget(blocks);
    Measure("showing them again", [&] { pages->setCurrentWidget(active); });
}

/// Pages and messages, each shown by its own view, or by the text view where that cannot show it.
class DISABLED_ContentAnswerTime : public DISABLED_AnswerTime {
protected:
    DISABLED_ContentAnswerTime() : DISABLED_AnswerTime(true) {}

    NodeId Page(const std::string& reply) {
        return Leaf(SessionType::Http, WriteLog(app.Data().logs, {{LogRecordType::ServerMessage, reply}}));
    }
    NodeId Mail(const std::string& message) { return Leaf(SessionType::Smtp, MessageLog(message)); }
    /// Opens the leaf within a second, the window answering all the while, and in the view expected.
    void Open(const char* what, NodeId leaf, PaneKind kind) {
        QElapsedTimer timer;
        timer.start();
        Measure(
            what, [&] { clients->Select(leaf); },
            [&] {
                // A large log stops to ask whether to read it all.
                if (content->ShownKind() != kind) return false;
                if (kind != PaneKind::Text) return !content->Child(kind)->IsBuilding();
                // For text it is enough that nothing is being read at the moment; waiting for
                // IsLoadComplete is left to ReadAll.
                return !content->IsLoading();
            });
        // Measure bounds a single turn and allows 20 s in all; this bounds the whole opening.
        EXPECT_LT(timer.elapsed(), 1000) << what;
        EXPECT_EQ(content->ShownKind(), kind) << what;
    }
    /// Answers the question of a long log with Load All.
    void ReadAll(const char* what) {
        // To be called after an Open that ended in the text view with the bar in sight.
        ASSERT_TRUE(content->findChild<LargeLogBar*>()->isVisible()) << what;
        QElapsedTimer timer;
        timer.start();
        Measure(
            what, [&] { ClickButton(*content, "Load All"); }, [&] { return content->IsLoadComplete(); });
        EXPECT_LT(timer.elapsed(), 1000) << what;
    }
};

/// The line again and again, to the size.
std::string Filled(size_t size, std::string_view line) {
    std::string text;
    // The text can pass `size` by up to one line less a byte, and the reserve covers that, so it
    // is not moved while it grows. The line must not be empty, or the loop would not end.
    text.reserve(size + line.size());
    while (text.size() < size) text += line;
    return text;
}

std::string TenMegabytesOf(std::string_view line) {
    return Filled(10 << 20, line);
}

TEST_F(DISABLED_ContentAnswerTime, TenMegabytesOfAPageOrAMessage) {
    // The size is taken from PageLimits, so the case moves with the bound. The filling stops at
    // nine tenths of it, which leaves room for the tags around it.
    Open("a page just below the bound",
         Page("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<html><body>" +
              Filled(PageLimits{}.largestPage * 9 / 10, "<p>Grüße aus <b>Köln</b>, a paragraph of a long page.</p>\n") +
              "</body></html>"),
         PaneKind::Html);
    // Beyond the bound of a page, its log is shown as text, which asks before it reads all of a long log.
    Open("a page of 10 MB",
         Page("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<html><body>" +
              TenMegabytesOf("<p>Grüße aus <b>Köln</b>, a paragraph of a long page.</p>\n") + "</body></html>"),
         PaneKind::Text);
    ReadAll("the page of 10 MB read as text");
    const LogId log =
        WriteLog(app.Data().logs, {{LogRecordType::ServerData, TenMegabytesOf("226 Transfer done, Grüße.\r\n")}});
    Open("a log of 10 MB", File(FtpSession("client", 0, log)), PaneKind::Text);
    ReadAll("the log of 10 MB read as text");
    content->Do(EditCommand::Find);
    Measure("searching the log in vain", [&] { Find(*content, "nowhere"); });

    // Ends without the blank line that closes the head, so each mail below adds that line itself,
    // some after a Content-Type.
    const std::string head = "From: a@example.test\r\nTo: b@example.test\r\nSubject: Long\r\n";
    Open("a mail of 10 MB of text",
         Mail(head + "\r\n" + TenMegabytesOf("A line of the body of a long message, Grüße.\r\n")), PaneKind::Mail);
    Screenshot(window, "mail-of-10-MB");
    content->Do(EditCommand::Find);
    Measure("searching the mail in vain", [&] { Find(*content, "nowhere"); });
    Open("a mail of HTML just below the bound of a page",
         Mail(head + "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body>" +
              Filled(PageLimits{}.largestPage * 9 / 10, "<p>A line of <i>the body</i> of a long message.</p>\r\n") +
              "</body></html>\r\n"),
         PaneKind::Mail);
    // The pane is the same for plain text and for HTML, so the view has to be asked which of them
    // it shows.
    EXPECT_TRUE(static_cast<MailChild*>(content->Child(PaneKind::Mail))->View().IsShowingHtml());
    Open("a mail of 10 MB of HTML",
         Mail(head + "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body>" +
              TenMegabytesOf("<p>A line of <i>the body</i> of a long message.</p>\r\n") + "</body></html>\r\n"),
         PaneKind::Mail);
}

TEST_F(DISABLED_ContentAnswerTime, HostileInputsLeaveTheWindowAnswering) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
    const std::string fifo = (rig.folder.Get() / "fifo").string();
    // Opening a FIFO to read normally blocks until someone opens it to write, and /dev/zero never
    // comes to an end, so a view that read either would overrun the second that Open allows.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string nested = "<html><body>";
    for (int level = 0; level < 1000; ++level) nested += "<table><tr><td>";
    std::string bomb(20 << 20, 'a');
    // compressBound gives the room for the worst case; `compress` then sets `packed` to the size
    // really used, to which the string is cut.
    uLongf packed = compressBound(static_cast<uLong>(bomb.size()));
    std::string deflated(packed, '\0');
    compress(reinterpret_cast<Bytef*>(deflated.data()), &packed, reinterpret_cast<const Bytef*>(bomb.data()),
             static_cast<uLong>(bomb.size()));
    deflated.resize(packed);
    Open("a page naming /dev/zero, a FIFO and remote images",
         Page(head +
              "\r\n<html><body><img src=\"http://remote.test/a.png\"><img src=\"file:///dev/zero\">"
              "<img src=\"file://" +
              fifo + "\"><link rel=stylesheet href=\"" + fifo + "\">text</body></html>"),
         PaneKind::Html);
    Open("a thousand nested tables", Page(head + "\r\n" + nested), PaneKind::Text);
    Open("100 MB of markup", Page(head + "\r\n<html><body>" + std::string(100 << 20, 'x')), PaneKind::Text);
    Open("broken gzip", Page(head + "Content-Encoding: gzip\r\n\r\n\x1f\x8b\x08 rubbish"), PaneKind::Text);
    Open("a zip bomb", Page(head + "Content-Encoding: deflate\r\n\r\n" + deflated), PaneKind::Text);
    Open("a charset that iconv refuses",
         Page("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=x-refused\r\n\r\n"
              "<html><body>caf\xe9</body></html>"),
         PaneKind::Html);

    std::string manyParts = "Subject: many\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
    // Each line of five bytes opens another part, so about 5 MB declare a million of them, all
    // empty.
    for (int part = 0; part < 1'000'000; ++part) manyParts += "--b\r\n";
    std::string deep = "Subject: deep\r\n";
    // Each level is a message whose body is the next message, so a reader that recursed would go
    // 10,000 calls deep.
    for (int level = 0; level < 10'000; ++level) deep += "Content-Type: message/rfc822\r\n\r\n";
    Open("a mail of a million parts", Mail(manyParts), PaneKind::Mail);
    Open("a part nested 10,000 deep", Mail(deep), PaneKind::Mail);
    Open("an undecodable encoded word", Mail("Subject: =?x-nonsense?B?////?= =?UTF-8?Q?=FF=FE?=\r\n\r\nbody\r\n"),
         PaneKind::Mail);

    // The record of the message says that it holds 2 GB.
    const std::string text = "Subject: huge\r\n\r\nbody\r\n";
    const NodeId huge = Mail(text);
    const Path path = app.Data().logs.GetPath(app.Data().trees.Sessions().GetLeafRecord(huge)->logId);
    std::string bytes = ReadText(path);
    const size_t at = bytes.find(text);
    ASSERT_NE(at, std::string::npos);
    const uint32_t declared = 0x80000000;
    // The four bytes before the text are overwritten with 0x80000000, that is 2,147,483,648, in
    // the byte order of the machine. The file keeps its length, so the rest of it stays in place.
    bytes.replace(at - sizeof declared, sizeof declared, reinterpret_cast<const char*>(&declared), sizeof declared);
    WriteText(path, bytes);
    Open("a message that declares 2 GB", huge, PaneKind::Text);
    EXPECT_TRUE(Shows("The log file is corrupted and can't be read"));
}

}  // namespace
}  // namespace ql::test
