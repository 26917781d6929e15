/*
 * Checks the workspace lock, the choice of data folder, the loading and saving of table files, and
 * the queue. The workspace tests share a fixture whose home, settings and folders are temporary,
 * and they compare returned states with the files left on disk. TextFile stands in for a real
 * table, so that a test can bring about damage or a failed write with plain text.
 */
#include <gmock/gmock.h>
#include <unistd.h>

#include "core/Queue.h"
#include "core/SavedTable.h"
#include "platform/Error.h"
#include "support/TestHome.h"

namespace ql {
namespace {

struct TextFile : SavedTable {
    TextFile(std::string name, std::string text) : name(std::move(name)), text(std::move(text)) {}

    std::string_view FileName() const override { return name; }
    ByteBuffer Save() const override { return ToBuffer(AsBytes(text)); }
    // An empty file counts as damaged, which lets a test damage a table by writing "". The comma
    // expression stores the text and then yields true.
    bool Load(ByteView file) override { return !file.empty() && (text = AsText(file), true); }
    void Clear() override { text.clear(); }

    std::string name;
    std::string text;
};

class Workspaces : public testing::Test, protected TestHome {};

TEST_F(Workspaces, OneClaimAtATimeAndACrashLeavesItStale) {
    {
        WorkspaceClaim crashing;
        EXPECT_EQ(crashing.LockWorkspace(workspace), MarkState::Absent);
        // A second claim is refused even within the process that holds the first.
        EXPECT_EQ(WorkspaceClaim().LockWorkspace(workspace), MarkState::InUse);
        EXPECT_EQ(CheckWorkspaceLock(workspace).holder, getpid());
    }
    // The end of the scope gives up the claim but leaves the mark behind, as a crash would.
    // UnlockWorkspace is what removes it, hence Absent at the end.
    EXPECT_EQ(CheckWorkspaceLock(workspace).state, MarkState::Stale);
    WorkspaceClaim next;
    // The result is the state that was found, so Stale here still means that the lock was taken.
    EXPECT_EQ(next.LockWorkspace(workspace), MarkState::Stale);
    next.UnlockWorkspace();
    EXPECT_EQ(CheckWorkspaceLock(workspace).state, MarkState::Absent);
}

TEST_F(Workspaces, TheDataFolderDefaultsToTheHome) {
    EXPECT_EQ(GetDataFolder(settings, home), folder / "workspace");
    // The folder in use is no switch, even when written with a slash at its end.
    EXPECT_FALSE(ScheduleWorkspaceSwitch(settings, home, folder / "workspace/"));
    EXPECT_TRUE(ScheduleWorkspaceSwitch(settings, home, "/srv/next"));
    EXPECT_EQ(GetSecondaryDataFolder(settings), "/srv/next");
    settings.WriteString("Directories", "DATA", "/srv/data/");
    EXPECT_EQ(GetDataFolder(settings, home).string(), "/srv/data");
}

TEST_F(Workspaces, ADamagedTableIsSetAsideEveryTime) {
    TextFile table("A.dat", "kept");
    EXPECT_EQ(LoadTable(table, folder.Get()), LoadResult::Missing);
    for (int round = 0; round < 2; ++round) {
        WriteText(folder / "A.dat", "");
        // LeaveAlone reports the damage and keeps the file in place; had it been moved, the next
        // call would return Missing. The second round finds A.dat.bad taken and must use
        // A.dat.bad2.
        EXPECT_EQ(LoadTable(table, folder.Get(), OnDamage::LeaveAlone), LoadResult::Damaged);
        EXPECT_EQ(LoadTable(table, folder.Get()), LoadResult::Damaged);
    }
    EXPECT_TRUE(!exists(folder / "A.dat") && exists(folder / "A.dat.bad") && exists(folder / "A.dat.bad2"));
    EXPECT_THAT(TraceText(), testing::HasSubstr("A.dat is damaged"));
}

TEST_F(Workspaces, AFailedSaveLeavesEveryOldFile) {
    const TextFile tree("Tree.dat", "new");
    // The subfolder does not exist, so writing this table fails. It comes after the good one,
    // which shows that no old file is replaced before the new ones have been written.
    const TextFile unwritable("missing/Names.dat", "new");
    WriteText(folder / "Tree.dat", "old");
    EXPECT_THROW(SaveTables(std::array<const SavedTable*, 2>{&tree, &unwritable}, folder.Get()), Error);
    EXPECT_EQ(ReadText(folder / "Tree.dat"), "old");
}

TEST(Queue, KeepsOrderAndRefusesUnlessForced) {
    Signal arrival;
    CQueue<int> queue(2, &arrival);
    EXPECT_FALSE(queue.Wait(0ms));
    // InsertTail returns the new length, or -1 when the queue is full. With a limit of 2 the value
    // 3 is refused, while the forced 4 goes in and makes the length 3.
    EXPECT_EQ(queue.InsertTail(1), 1);
    EXPECT_EQ(queue.InsertTail(2), 2);
    EXPECT_EQ(queue.InsertTail(3), -1);
    EXPECT_EQ(queue.InsertTail(4, true), 3);
    EXPECT_TRUE(arrival.Wait(0ms) && queue.Wait(0ms));
    EXPECT_EQ(queue.RemoveHead(), 1);
    EXPECT_THAT(queue.RemoveAll(), testing::ElementsAre(2, 4));
}

}  // namespace
}  // namespace ql
