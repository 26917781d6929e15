#include <gmock/gmock.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>

#include "app/statistics/ReportLinks.h"
#include "app/statistics/StatisticsFeed.h"
#include "app/support/TestApp.h"
#include "platform/Database.h"
#include "platform/FileLock.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

constexpr int kSessions = 300;

test::Frames ManyPages(int count, std::string_view prefix) {
    test::Frames frames;
    for (int page = 0; page < count; ++page) frames = frames + WebPage(Format("/%s%d", prefix, page), page % 50 + 1);
    return frames;
}

/// Every session log below a folder.
size_t LogsIn(const Path& folder) {
    size_t logs = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator at(folder, error), end; at != end; at.increment(error)) {
        if (at->is_regular_file() && SessionLogFolder::IdOfFile(at->path()) != kNoLog) ++logs;
    }
    return logs;
}

/// Each file below a folder with its content, to show that nothing was written.
std::map<std::string, std::string> Contents(const Path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename() == "QZSign.bin") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().lexically_relative(folder).string()].assign(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

class WorkspaceOperationsTest : public testing::Test, protected TestApp {
protected:
    static constexpr auto kYes = [](const std::string&) { return true; };
    static constexpr auto kNo = [](const std::string&) { return false; };

    WorkspaceOperationsTest() {
        Start();
        Replay(ManyPages(kSessions, "first"));
    }
    void TearDown() override { app.reset(); }

    size_t Leaves() { return app->Data().trees.Sessions().LeafCount(); }
    WorkspaceOperations& Operations() { return app->Workspaces(); }
    const Path& Current() { return app->Data().workspace.Folder(); }
    void SetSecondary(const Path& folder, bool clear = true) {
        app->Settings().WriteString("Directories", "DATA_SECONDARY", folder.string());
        app->Settings().WriteInt("Directories", "ClearWSAfterSwitch", clear ? 1 : 0);
    }
    std::string Setting(const char* name) { return app->Settings().GetString("Directories", name); }

    /// A saved copy of the workspace in `name`.
    Path SavedCopy(const std::string& name) {
        const Path copy = folder / name;
        EXPECT_TRUE(Operations().SaveWorkspace(copy, kNo));
        return copy;
    }
};

TEST_F(WorkspaceOperationsTest, SaveCopiesEveryLogAndTableAndTheCopyOpensForViewing) {
    const Path copy = SavedCopy("copy");
    EXPECT_EQ(Current(), workspace.Folder());
    EXPECT_EQ(LogsIn(copy), static_cast<size_t>(kSessions));
    EXPECT_EQ(LogsIn(workspace.LogFolder()), static_cast<size_t>(kSessions));
    EXPECT_FALSE(exists(copy / "QZSign.bin"));

    // The user keeps what the target holds.
    fs::remove(copy / "volog" / "0" / "00000000.QZ3");
    EXPECT_FALSE(Operations().SaveWorkspace(copy, kNo));
    EXPECT_EQ(LogsIn(copy), static_cast<size_t>(kSessions - 1));

    fs::remove(copy / "volog" / "Blocks.dat");
    const std::map<std::string, std::string> before = Contents(copy);
    TestApp viewer;
    viewer.Start({.viewedFolder = copy});
    EXPECT_EQ(viewer.app->Data().trees.Sessions().LeafCount(), static_cast<size_t>(kSessions));
    EXPECT_EQ(viewer.app->Data().alerts.Count(), app->Data().alerts.Count());
    viewer.app.reset();
    EXPECT_EQ(Contents(copy), before);
}

TEST_F(WorkspaceOperationsTest, SaveCopiesTheStatisticsWhenTheLoaderHasLeftThemAndDropsAnOldSnapshot) {
    const Path statistics = workspace.StatisticsFolder() / "StatDB.mdb";
    if (!exists(statistics)) WriteText(statistics, "statistics");
    const Path copy = folder / "copy";
    const Path oldSnapshot = Workspace(copy).StatisticsFolder() / "SnapShot.mdb";
    Workspace(copy).Prepare();
    WriteText(oldSnapshot, "the statistics of another workspace");

    std::optional<FileLock> loading = FileLock::Acquire(statistics);
    auto saving = std::async(std::launch::async, [&] { return Operations().SaveWorkspace(copy, kYes); });
    EXPECT_EQ(saving.wait_for(2s), std::future_status::timeout);
    EXPECT_FALSE(exists(Workspace(copy).StatisticsFolder() / "StatDB.mdb"));
    loading.reset();
    EXPECT_TRUE(saving.get());
    EXPECT_TRUE(exists(Workspace(copy).StatisticsFolder() / "StatDB.mdb"));
    EXPECT_FALSE(exists(oldSnapshot) && ReadText(oldSnapshot) == "the statistics of another workspace");
}

TEST_F(WorkspaceOperationsTest, EachBadTargetIsRefusedAndTheWorkspaceStaysAsItWas) {
    const Path outside = folder / "outside";
    fs::create_directories(outside);
    fs::create_symlink(outside, folder / "link");
    std::ofstream(folder / "plain-file") << "no folder";
    const Path readOnly = folder / "read-only";
    fs::create_directories(readOnly);
    chmod(readOnly.c_str(), 0500);

    struct Case {
        const char* name;
        Path target;
        const char* says;
    };
    const Case cases[] = {
        {"a symbolic link", folder / "link", "symbolic link"},
        {"the current folder by another name", workspace.Folder() / ".." / workspace.Folder().filename(), "current"},
        {"inside the current one", workspace.LogFolder() / "copy", "inside"},
        {"a file", folder / "plain-file", "Cannot"},
        {"a read-only folder", readOnly, "Cannot"},
        {"nothing", Path(), "No folder"},
    };
    const std::pair<const char*, std::function<void(const Path&)>> operations[] = {
        {"save", [&](const Path& target) { Operations().SaveWorkspace(target, kYes); }},
        {"new", [&](const Path& target) { Operations().NewWorkspace(target, kYes); }},
        {"switch",
         [&](const Path& target) {
             SetSecondary(target);
             Operations().SwitchWorkspace();
         }},
    };
    for (const Case& bad : cases) {
        if (bad.target == readOnly && geteuid() == 0) continue;  // permissions do not bind the superuser
        for (const auto& [operation, run] : operations) {
            if (bad.target.empty() && std::string_view(operation) == "switch") continue;  // nothing to switch to
            SCOPED_TRACE(Format("%s to %s", operation, bad.name));
            try {
                run(bad.target);
                ADD_FAILURE() << "not refused";
            } catch (const Error& error) {
                EXPECT_THAT(error.what(), HasSubstr(bad.says));
            }
            EXPECT_EQ(Current(), workspace.Folder());
            EXPECT_EQ(Leaves(), static_cast<size_t>(kSessions));
            EXPECT_EQ(LogsIn(workspace.LogFolder()), static_cast<size_t>(kSessions));
            EXPECT_TRUE(exists(workspace.MarkFile()));
        }
    }
    EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(WorkspaceOperationsTest, AFolderWithoutRoomIsRefusedBeforeAnythingIsCopied) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs the superuser";
    const Path small = folder / "small";
    fs::create_directories(small);
    ASSERT_EQ(mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k"), 0) << ErrorText();
    struct Unmount {
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
        Path path;
    } unmount{small};
    try {
        Operations().SaveWorkspace(small, kYes);
        ADD_FAILURE() << "not refused";
    } catch (const Error& error) {
        EXPECT_THAT(error.what(), HasSubstr("no disk space available"));
        EXPECT_THAT(error.what(), HasSubstr("has no room"));
    }
    EXPECT_FALSE(exists(Workspace(small).LogFolder() / "0")) << "no log was copied";

    // Full to the last block, it is refused for every operation, and the workspace goes on as it was.
    std::ofstream(small / "filler") << std::string(64 << 10, 'x');
    SetSecondary(small);
    const TracingState before = app->GetTracing().State();
    for (const auto& run : std::initializer_list<std::function<void()>>{
             [&] { Operations().SaveWorkspace(small, kYes); }, [&] { Operations().NewWorkspace(small, kYes); },
             [&] { Operations().SwitchWorkspace(); }}) {
        EXPECT_THROW(run(), Error);
        EXPECT_EQ(Current(), workspace.Folder());
        EXPECT_EQ(app->GetTracing().State(), before);
    }
    EXPECT_EQ(Leaves(), static_cast<size_t>(kSessions));
    EXPECT_THAT(ReadText(home.TraceFile()), HasSubstr("The workspace switch was skipped"));
    Replay(ManyPages(3, "after"));
    EXPECT_EQ(Leaves(), static_cast<size_t>(kSessions + 3)) << "tracing goes on in the workspace";
}

TEST_F(WorkspaceOperationsTest, SaveTellsHowFarTheCopyHasCome) {
    std::vector<double> shares;
    ASSERT_TRUE(Operations().SaveWorkspace(folder / "copy", kNo, [&](double done) { shares.push_back(done); }));
    ASSERT_GE(shares.size(), static_cast<size_t>(kSessions));
    EXPECT_TRUE(std::ranges::is_sorted(shares));
    EXPECT_GT(shares.back(), 0.5) << "the logs are most of the workspace";
    EXPECT_LE(shares.back(), 1.0);
}

TEST_F(WorkspaceOperationsTest, OpenRefusesWhatIsNoWorkspaceAndTheCurrentOne) {
    fs::create_directories(folder / "empty");
    EXPECT_THROW(Operations().OpenWorkspace(folder / "empty"), Error);
    EXPECT_THROW(Operations().OpenWorkspace(workspace.Folder() / ""), Error);
    EXPECT_EQ(Leaves(), static_cast<size_t>(kSessions));
}

TEST_F(WorkspaceOperationsTest, ASwitchMovesLaterSessionsToTheSecondFolderAndTheNextOneComesBack) {
    const Path second = folder / "second";
    SetSecondary(second);
    ASSERT_TRUE(Operations().SwitchWorkspace());
    EXPECT_EQ(Current(), second);
    EXPECT_EQ(Setting("DATA_PRIMARY"), second.string());
    EXPECT_EQ(Setting("DATA_SECONDARY"), workspace.Folder().string());
    EXPECT_EQ(Leaves(), 0U);
    EXPECT_FALSE(exists(workspace.MarkFile()));
    EXPECT_TRUE(exists(Workspace(second).MarkFile()));
    EXPECT_GT(app->Data().clients.Count(), 0U) << "the stations go along";

    Replay(ManyPages(20, "second"));
    EXPECT_EQ(Leaves(), 20U);
    EXPECT_EQ(LogsIn(second), 20U);
    EXPECT_EQ(LogsIn(workspace.LogFolder()), static_cast<size_t>(kSessions));

    // Without clearing, the first folder comes back with all its sessions.
    app->Settings().WriteInt("Directories", "ClearWSAfterSwitch", 0);
    ASSERT_TRUE(Operations().SwitchWorkspace());
    EXPECT_EQ(Current(), workspace.Folder());
    EXPECT_EQ(Leaves(), static_cast<size_t>(kSessions));
    EXPECT_EQ(Setting("DATA_SECONDARY"), second.string());

    // And it goes on after a restart.
    Start();
    EXPECT_EQ(Current(), workspace.Folder());
    EXPECT_EQ(Leaves(), static_cast<size_t>(kSessions));
}

/// The statistics loader that the application started.
int LoaderOf(pid_t parent) {
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::optional<ByteBuffer> stat = ReadFile(entry.path() / "stat");
        if (!stat) continue;
        const std::string text(AsText(*stat));
        const size_t name = text.find("(bin2db) ");
        if (name != std::string::npos && std::stoi(text.substr(name + 11)) == parent) return std::stoi(text);
    }
    return -1;
}

TEST_F(WorkspaceOperationsTest, ASwitchLeavesANumberedSnapshotAndGoesOnWithoutOneWhenTheLoaderIsGone) {
    // The loader finds the home through the environment.
    setenv("QUENDERLANE_HOME", folder.Get().c_str(), 1);
    Start();
    unsetenv("QUENDERLANE_HOME");
    const Path second = folder / "second";
    SetSecondary(second);
    const Path statistics = workspace.StatisticsFolder();
    WriteText(statistics / "QZSS0009.mdb", "older");
    WriteText(statistics / "QZSS000A.mdb", "older");
    ASSERT_TRUE(Operations().SwitchWorkspace());
    const Path snapshot = statistics / "QZSS000B.mdb";
    EXPECT_EQ(ReadText(statistics / "SnapShot.txt"), snapshot.string() + '\0');
    {
        Database written(snapshot, Database::Mode::ReadOnly);
        EXPECT_EQ(written.QueryInt("SELECT count(*) FROM Sessions"), kSessions);
    }
    EXPECT_EQ(NextSwitchSnapshot(Workspace(second).StatisticsFolder()).filename(), "QZSS0000.mdb");

    // Back again, with the loader of the second folder killed: the switch neither waits nor stays.
    ASSERT_TRUE(Eventually([&] { return LoaderOf(getpid()) > 0; }, 10s));
    ASSERT_EQ(kill(LoaderOf(getpid()), SIGKILL), 0);
    ASSERT_TRUE(Eventually([&] { return !app->Statistics().IsLoaderRunning(); }, 10s));
    const Duration start = Clock::Monotonic();
    ASSERT_TRUE(Operations().SwitchWorkspace());
    EXPECT_LT(Clock::Monotonic() - start, 5s);
    EXPECT_EQ(Current(), workspace.Folder());
    EXPECT_THAT(ReadText(home.TraceFile()),
                HasSubstr("The workspace switches without a statistics snapshot: The snapshot " +
                          (Workspace(second).StatisticsFolder() / "QZSS0000.mdb").string() +
                          " was not written: the statistics loader is not running."));
    EXPECT_FALSE(exists(Workspace(second).StatisticsFolder() / "SnapShot.txt"));
    Replay(ManyPages(5, "back"));
    EXPECT_EQ(Leaves(), 5U) << "tracing goes on in the cleared folder";
}

/// The report scheduler that the application started.
int SchedulerOf(pid_t parent) {
    const std::string ours = "/scheduler" + std::string(1, '\0') + "-QZ" + std::to_string(parent) + '\0';
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::optional<ByteBuffer> line = ReadFile(entry.path() / "cmdline");
        if (line && AsText(*line).ends_with(ours)) return std::stoi(entry.path().filename().string());
    }
    return -1;
}

TEST_F(WorkspaceOperationsTest, TheSchedulersSwitchFlagsAddASnapshotAndAMessageAfterTheSwitch) {
    // The loaders and the scheduler find the home through the environment.
    setenv("QUENDERLANE_HOME", folder.Get().c_str(), 1);
    Start();
    app->Settings().WriteInt("Directories", "TakeSnapshotOnSwitchWS", 0);
    ReportLinks& reports = app->Reports();
    ASSERT_TRUE(reports.StartScheduler());
    ASSERT_TRUE(Eventually([&] { return SchedulerOf(getpid()) > 0; }, 10s));
    const int scheduler = SchedulerOf(getpid());
    // It sends its own flags once it runs: none, as its settings ask for no report at a switch.
    const std::string own = "The report scheduler set its switch flags to 4.";
    ASSERT_TRUE(Eventually([&] { return ReadText(home.TraceFile()).find(own) != std::string::npos; }, 10s));
    const Path first = workspace.Folder(), second = folder / "second";
    SetSecondary(second);
    const auto snapshots = [](const Path& in) {
        size_t count = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(Workspace(in).StatisticsFolder()))
            count += entry.path().filename().string().starts_with("QZSS");
        return count;
    };
    const auto told = [&](const std::string& snapshot) {
        return Eventually([&] {
            return ReadText(home.TraceFile())
                       .find("scheduler - the workspace has switched; its snapshot is " + snapshot + ".") !=
                   std::string::npos;
        });
    };

    EXPECT_FALSE(reports.OnSchedulerRequest(getpid(), kNoSnapshotRequest | kSignalSwitched | kSnapshotBeforeSwitch))
        << "only the scheduler that we started sets them";
    ASSERT_TRUE(Operations().SwitchWorkspace());
    EXPECT_EQ(snapshots(first), 0U);

    ASSERT_TRUE(reports.OnSchedulerRequest(scheduler, kNoSnapshotRequest | kSignalSwitched | kSnapshotBeforeSwitch));
    ASSERT_TRUE(Operations().SwitchWorkspace());
    const Path snapshot = Workspace(second).StatisticsFolder() / "QZSS0000.mdb";
    EXPECT_TRUE(exists(snapshot));
    EXPECT_TRUE(told(snapshot.string()));
    EXPECT_EQ(reports.ReporterRequest().snapshot, snapshot) << "Start Reporter opens it as the last snapshot";

    // Told without a snapshot.
    ASSERT_TRUE(reports.OnSchedulerRequest(scheduler, kNoSnapshotRequest | kSignalSwitched));
    ASSERT_TRUE(Operations().SwitchWorkspace());
    EXPECT_EQ(snapshots(first), 0U);
    EXPECT_TRUE(told("missing"));
    unsetenv("QUENDERLANE_HOME");
}

TEST_F(WorkspaceOperationsTest, ASchedulerThatReportsOnSwitchesWritesTheReportOfTheWorkspaceLeft) {
    setenv("QUENDERLANE_HOME", folder.Get().c_str(), 1);
    Start();
    const Path reports = folder / "reports";
    app->Settings().Write({{"Directories", "TakeSnapshotOnSwitchWS", int64_t{0}},
                           {"Scheduler", "ReportOnSwitch", int64_t{1}},
                           {"Scheduler", "Folder", reports.string()}});
    ASSERT_TRUE(app->Reports().StartScheduler());
    const std::string flags = "The report scheduler set its switch flags to 7.";
    ASSERT_TRUE(Eventually([&] { return ReadText(home.TraceFile()).find(flags) != std::string::npos; }, 10s));
    SetSecondary(folder / "second");
    ASSERT_TRUE(Operations().SwitchWorkspace());
    const Path snapshot = workspace.StatisticsFolder() / "QZSS0000.mdb";
    EXPECT_TRUE(exists(snapshot)) << "the scheduler's wish alone";
    const auto report = [&]() -> Path {
        std::error_code none;
        for (const fs::directory_entry& entry : fs::directory_iterator(reports, none)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("Switch-") && name.ends_with(".html")) return entry.path();  // not while it is written
        }
        return {};
    };
    ASSERT_TRUE(Eventually([&] { return !report().empty(); }, 60s));
    EXPECT_THAT(ReadText(report()), HasSubstr(snapshot.string()));
    EXPECT_THAT(ReadText(report()), HasSubstr("/first1"));
    unsetenv("QUENDERLANE_HOME");
}

TEST_F(WorkspaceOperationsTest, ASwitchToAWorkspaceWithATableBrokenKeepsItsLogs) {
    const Path copy = SavedCopy("copy");
    Replay(ManyPages(5, "more"));
    SetSecondary(copy, false);

    // A table that cannot be read at all: the switch fails, and the first folder stays with all its data.
    fs::remove(copy / "volog" / "Sessions.dat");
    fs::create_directory(copy / "volog" / "Sessions.dat");
    EXPECT_THROW(Operations().SwitchWorkspace(), Error);
    EXPECT_EQ(Current(), workspace.Folder());
    EXPECT_EQ(Leaves(), static_cast<size_t>(kSessions + 5));
    EXPECT_EQ(LogsIn(copy), static_cast<size_t>(kSessions));
    EXPECT_FALSE(exists(Workspace(copy).MarkFile()));

    // A damaged one is set aside and its table starts empty; the rest, and every log, are there.
    fs::remove(copy / "volog" / "Sessions.dat");
    ASSERT_TRUE(Operations().SaveWorkspace(copy, kYes));
    std::ofstream(copy / "volog" / "Blocks.dat", std::ios::trunc) << "garbage";
    ASSERT_TRUE(Operations().SwitchWorkspace());
    EXPECT_EQ(Current(), copy);
    EXPECT_EQ(Leaves(), static_cast<size_t>(kSessions + 5));
    EXPECT_EQ(LogsIn(copy), static_cast<size_t>(kSessions + 5));
    EXPECT_TRUE(exists(copy / "volog" / "Blocks.dat.bad"));
    EXPECT_TRUE(Eventually([&] { return !notices.Of<notice::MessageBox>().empty(); }));
}

TEST_F(WorkspaceOperationsTest, ASwitchToAWorkspaceWithAlertsTornSaysWhichAreKept) {
    for (const char* message : {"first", "second"}) {
        app->Data().alerts.AddAlert({.source = AlertSource::System, .actionName = "Note", .message = message});
    }
    const Path copy = SavedCopy("copy");
    const size_t saved = app->Data().alerts.Count();
    const Path alerts = copy / "volog" / "AlView.dat";
    WriteText(alerts, ReadText(alerts) + std::string("\5\0\0\0torn!", 9));
    SetSecondary(copy, false);
    ASSERT_TRUE(Operations().SwitchWorkspace());
    EXPECT_EQ(app->Data().alerts.Count(), saved);
    const std::string told = Format("AlView.dat is damaged. The %u alerts read before the damage are kept.", saved);
    const auto isTold = [&told](const notice::MessageBox& box) { return box.text.ends_with(told); };
    EXPECT_TRUE(Eventually([&] { return std::ranges::any_of(notices.Of<notice::MessageBox>(), isTold); })) << told;
}

TEST_F(WorkspaceOperationsTest, NewAsksBeforeItReplacesAWorkspaceAndTakesTheRulesAndStations) {
    const Path copy = SavedCopy("copy");
    EXPECT_FALSE(Operations().NewWorkspace(copy, kNo));
    EXPECT_EQ(Current(), workspace.Folder());
    EXPECT_EQ(LogsIn(copy), static_cast<size_t>(kSessions));

    ASSERT_TRUE(Operations().NewWorkspace(copy, kYes));
    EXPECT_EQ(Current(), copy);
    EXPECT_EQ(Leaves(), 0U);
    EXPECT_EQ(LogsIn(copy), 0U);
    EXPECT_EQ(LogsIn(workspace.LogFolder()), static_cast<size_t>(kSessions));
    EXPECT_GT(app->Data().clients.Count(), 0U);
    EXPECT_TRUE(IsValidWorkspace(copy));
    EXPECT_EQ(Setting("DATA"), copy.string());
}

TEST_F(WorkspaceOperationsTest, AViewingInstanceMovesToAnotherWorkspaceAndWritesNothing) {
    const Path first = SavedCopy("first");
    Replay(ManyPages(7, "more"));
    const Path second = SavedCopy("second");
    app.reset();
    const auto before = std::pair(Contents(first), Contents(second));

    Start({.viewedFolder = first});
    ASSERT_TRUE(Operations().OpenWorkspace(second));
    EXPECT_EQ(Current(), second);
    EXPECT_EQ(Leaves(), static_cast<size_t>(kSessions + 7));
    EXPECT_THROW(Operations().OpenWorkspace(folder / "missing"), Error);
    EXPECT_EQ(Leaves(), static_cast<size_t>(kSessions + 7));
    EXPECT_THROW(Operations().SaveWorkspace(folder / "third", kYes), Error);
    app.reset();
    EXPECT_EQ(std::pair(Contents(first), Contents(second)), before);
}

}  // namespace
}  // namespace ql
