#include "app/statistics/ReportLinks.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <future>

#include "app/statistics/ReportScheduler.h"
#include "app/support/TestApp.h"
#include "store/statistics/DumpReader.h"

namespace ql {
namespace {

TEST(ReporterArguments, PassEachSwitchOnceAndEachValueWhole) {
    const ReportRequest request{.snapshot = "/tmp/QZS a\".mdb",
                                .statistics = "/tmp/QZD.mdb",
                                .shownTime = "Dec 29,2026 07:00:00",
                                .openFirstReport = true,
                                .deleteAtExit = true,
                                .underAccount = true};
    const std::vector<std::string> arguments = ReporterArgumentsOf(request);
    EXPECT_EQ(arguments, (std::vector<std::string>{"-w", "-q", "-e", "-s", "/tmp/QZS a\".mdb", "-d", "/tmp/QZD.mdb",
                                                   "-t", "Dec 29,2026 07:00:00"}));
    const ReportRequest parsed = ParseReporterArguments(arguments);
    EXPECT_EQ(parsed.snapshot, request.snapshot);
    EXPECT_EQ(parsed.shownTime, request.shownTime);
    EXPECT_TRUE(parsed.deleteAtExit && parsed.openFirstReport);
    EXPECT_TRUE(ReporterArgumentsOf({}).empty()) << "Start Reporter before any snapshot";
    EXPECT_THROW(ParseReporterArguments({"-s"}), Error);
    EXPECT_THROW(ParseReporterArguments({"-x"}), Error);
}

TEST(ReporterPresence, ASecondStartAsksTheRunningReportProgramToComeForward) {
    TempFolder folder;
    const Home home(folder.Get());
    home.Prepare();
    EXPECT_FALSE(RaiseRunningReporter(home)) << "none runs";
    const std::optional<ReporterPresence> presence = ReporterPresence::Hold(home);
    ASSERT_TRUE(presence);
    EXPECT_FALSE(ReporterPresence::Hold(home));
    std::future<bool> asked = std::async(std::launch::async, [&home] { return RaiseRunningReporter(home); });
    ASSERT_TRUE(WaitUntil(Readiness::Readable, presence->Listener(), 10s));
    EXPECT_TRUE(presence->TakeRequest());
    EXPECT_TRUE(asked.get());
}

TEST(ViewedSnapshot, IsTheFileNameOfSnapShotTxtInsideTheViewedStatisticsFolder) {
    TempFolder folder;
    const struct {
        std::optional<std::string> text;
        const char* name;
    } cases[] = {{std::nullopt, "SnapShot.mdb"},
                 {"C:\\old\\place\\vodb\\Mine.mdb", "Mine.mdb"},
                 {std::string("/etc/../../secret.mdb\0rest", 26), "secret.mdb"},
                 {"Report.mdb\r\n", "Report.mdb"},
                 {"..", "SnapShot.mdb"},
                 {"", "SnapShot.mdb"}};
    for (const auto& test : cases) {
        std::filesystem::remove(folder / "SnapShot.txt");
        if (test.text) WriteText(folder / "SnapShot.txt", *test.text);
        EXPECT_EQ(ReportLinks::ViewedSnapshot(folder.Get()), folder / test.name) << test.text.value_or("none");
    }
    EXPECT_EQ(ReportLinks::ScheduledSnapshot("/w/vodb", 26), Path("/w/vodb/Schd001A.mdb"));
}

std::time_t Local(int day, int hour, int minute) {
    std::tm time{.tm_sec = 0, .tm_min = minute, .tm_hour = hour, .tm_mday = day, .tm_mon = 0, .tm_year = 127};
    time.tm_isdst = -1;
    return std::mktime(&time);
}

TEST(ReportSchedule, IsDueOnTheNextChosenDayAtItsMinute) {
    // 1 January 2027 is a Friday.
    const std::time_t friday = Local(1, 10, 0);
    constexpr uint8_t kMonday = 1, kFriday = 1 << 4;
    const struct {
        uint8_t days;
        int minute;
        std::optional<std::time_t> due;
    } cases[] = {{ReportSchedule::kEveryDay, 10 * 60 + 1, Local(1, 10, 1)},
                 {ReportSchedule::kEveryDay, 10 * 60, Local(2, 10, 0)},
                 {kFriday, 9 * 60, Local(8, 9, 0)},
                 {kMonday, 0, Local(4, 0, 0)},
                 {0, 0, std::nullopt}};
    for (const auto& test : cases) {
        EXPECT_EQ(NextDue({.days = test.days, .minute = test.minute, .folder = {}}, friday), test.due)
            << int(test.days) << " " << test.minute;
    }
}

/// The scheduler program is the real one; it finds the home through the environment.
class SchedulerLink : public testing::Test {
protected:
    SchedulerLink() {
        setenv("QUENDERLANE_HOME", test.folder.Get().c_str(), 1);
        test.Start();
    }
    ~SchedulerLink() override { unsetenv("QUENDERLANE_HOME"); }

    ReportLinks Links(Path programs = QL_PROGRAM_DIR) {
        return ReportLinks(test.home, test.workspace, test.app->Statistics(), test.notices, false, false, programs);
    }
    /// The snapshot targets that went out on the channel.
    std::vector<std::string> Targets() const {
        const auto bytes = ReadFile(test.workspace.StatisticsFolder() / "DumpDB.tmp").value_or(ByteBuffer{});
        std::vector<std::string> targets;
        for (const DumpBatchView& batch : ParseDump(bytes).batches) {
            if (batch.kind == BatchKind::Snapshot) targets.push_back(SnapshotTargetOf(batch.records.front()));
        }
        return targets;
    }

    TestApp test;
};

TEST_F(SchedulerLink, QueuesTheRequestsOfItsOwnSchedulerOnlyAndGoesIdleWhenItEnds) {
    ReportLinks links = Links();
    ASSERT_TRUE(links.StartScheduler());
    EXPECT_FALSE(links.StartScheduler()) << "one scheduler at a time";
    int scheduler = 0;
    ASSERT_TRUE(Eventually([&] {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            // Ours, not that of another test that runs beside this one.
            const std::string ours =
                (Path(QL_PROGRAM_DIR) / "scheduler").string() + '\0' + "-QZ" + std::to_string(getpid()) + '\0';
            const auto status = ReadFile(entry.path() / "cmdline");
            if (status && AsText(*status) == ours) {
                scheduler = std::stoi(entry.path().filename().string());
                return true;
            }
        }
        return false;
    }));

    EXPECT_FALSE(links.OnSchedulerRequest(getpid(), 1 << 16)) << "another process";
    EXPECT_TRUE(links.OnSchedulerRequest(scheduler, 1 << 16 | kNoSnapshotRequest)) << "its switch flags, no snapshot";
    EXPECT_TRUE(links.OnSchedulerRequest(scheduler, 2 << 16));
    EXPECT_TRUE(links.OnSchedulerRequest(scheduler, 3 << 16)) << "a request during a snapshot waits its turn";
    const Path folder = test.workspace.StatisticsFolder();
    EXPECT_TRUE(Eventually([&] { return Targets().size() == 2; }));
    EXPECT_EQ(Targets(),
              (std::vector<std::string>{(folder / "Schd0002.mdb").string(), (folder / "Schd0003.mdb").string()}));

    ASSERT_EQ(kill(scheduler, SIGKILL), 0);
    EXPECT_TRUE(Eventually([&] { return !links.IsSchedulerRunning(); }));
    EXPECT_TRUE(links.StartScheduler()) << "the command is enabled again";
}

TEST_F(SchedulerLink, AFailedStartIsSaidAndLeavesTheLinkIdle) {
    ReportLinks links = Links(test.folder / "nothing");
    EXPECT_FALSE(links.StartScheduler());
    EXPECT_FALSE(links.IsSchedulerRunning());
    const auto boxes = test.notices.Of<notice::MessageBox>();
    EXPECT_TRUE(std::ranges::any_of(boxes, [](const notice::MessageBox& box) {
        return box.text == "Error Loading child process" && box.detail.find("nothing/scheduler") != std::string::npos;
    }));
}

}  // namespace
}  // namespace ql
