#include "app/statistics/DumpChannel.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "app/statistics/ChannelMessages.h"
#include "store/statistics/StatDatabase.h"
#include "support/TestHome.h"

namespace ql {
namespace {

DumpBatch Frame(uint32_t time, float value) {
    DumpBatch batch;
    batch.Add(DumpType::Time, FillTimeRecord(time, 12));
    batch.Add(DumpType::TrafficValue, TrafficRecord{.continuity = 0,
                                                    .time = time,
                                                    .kind = TrafficRowKind::Client,
                                                    .id = 7,
                                                    .protocol = 6,
                                                    .value = value,
                                                    .spare = 0});
    return batch;
}

DumpBatch Snapshot(const Path& target) {
    DumpBatch batch;
    batch.AddPath(target.string());
    batch.Add(DumpType::UserName, UserRecord{.id = 3, .name = "alice"});
    return batch;
}

/// The loader is the real program, which finds the home through the environment.
class Channel : public testing::Test {
protected:
    Channel() { setenv("QUENDERLANE_HOME", home.folder.Get().c_str(), 1); }
    ~Channel() override { unsetenv("QUENDERLANE_HOME"); }

    std::unique_ptr<DumpChannel> Open() {
        return std::make_unique<DumpChannel>(home.home, home.workspace, false, home.notices,
                                             Path(QL_PROGRAM_DIR) / "bin2db");
    }
    Path StatFile() const { return home.workspace.StatisticsFolder() / kStatDatabaseName; }
    double Growth() const {
        Database database(StatFile(), Database::Mode::ReadOnly);
        Rows rows = database.Query("SELECT total(Growth) AS Sum FROM Traffic");
        return rows.Next() ? std::stod(rows.Text("Sum")) : -1;
    }

    TestHome home;
};

TEST_F(Channel, TheLoaderStoresFramesAndSnapshotsAndWhatIsLeftWhenItEnds) {
    const Path target = home.folder / "Snap.mdb";
    WriteText(target, "an older snapshot");
    {
        const auto channel = Open();
        ASSERT_TRUE(channel->IsOpen());
        ASSERT_EQ(channel->Append(Frame(100, 50)), Appended::Written);
        ASSERT_EQ(channel->Append(Snapshot(target)), Appended::Written);
        EXPECT_EQ(channel->AwaitSnapshot(target, 20s), SnapshotOutcome::Done);
        ASSERT_EQ(channel->Append(Frame(200, 80)), Appended::Written);
    }
    EXPECT_EQ(Growth(), 80) << "the last frame was loaded before the loader ended";
    EXPECT_EQ(home.TraceText().find("statistics loader has ended"), std::string::npos) << "an end asked for";
    EXPECT_EQ(ReadFile(home.workspace.StatisticsFolder() / kDumpFileName)->size(), 0u);
    Database snapshot(target, Database::Mode::ReadOnly);
    EXPECT_EQ(snapshot.QueryInt("SELECT count(*) FROM Users WHERE Name = 'alice'"), 1);
}

TEST_F(Channel, ABusyDatabaseKeepsTheFrameAndADeadLoaderEndsTheWait) {
    const auto channel = Open();
    ASSERT_TRUE(Eventually([&] { return channel->IsLoaderRunning(); }));
    {
        // Another holds the database's lock: the frame waits in the file.
        Database other(StatFile(), Database::Mode::Create);
        other.ExecuteScript("BEGIN EXCLUSIVE");
        ASSERT_EQ(channel->Append(Frame(100, 50)), Appended::Written);
        SleepFor(7s, {});
        other.ExecuteScript("COMMIT");
    }
    ASSERT_EQ(channel->Append(Frame(200, 60)), Appended::Written);
    ASSERT_TRUE(Eventually([&] { return ReadFile(home.workspace.StatisticsFolder() / kDumpFileName)->empty(); }));
    EXPECT_EQ(Growth(), 60) << "each frame counted once";

    EXPECT_NE(home.TraceText().find("is busy, the frame waits"), std::string::npos);
    // A snapshot that a killed loader will never write fails at once rather than after the time limit.
    ASSERT_EQ(kill(channel->LoaderId(), SIGKILL), 0);
    const Path target = home.folder / "Never.mdb";
    EXPECT_EQ(channel->Append(Snapshot(target)), Appended::Written) << "the records wait for the next loader";
    const Duration start = Clock::Monotonic();
    EXPECT_EQ(channel->AwaitSnapshot(target, 60s), SnapshotOutcome::LoaderGone);
    EXPECT_LT(Clock::Monotonic() - start, 5s);
    EXPECT_FALSE(channel->IsLoaderRunning());
    EXPECT_TRUE(Eventually(
        [&] { return home.TraceText().find("statistics loader has ended; statistics wait in") != std::string::npos; }));
}

}  // namespace
}  // namespace ql
