/*
 * Exercises the platform layer against the real kernel, PAM, shell and database, with files in a
 * TempFolder that goes away after each test. Most tests pair a refusal with proof that nothing was
 * changed, or with a control case that succeeds, so a failure for some unrelated reason does not
 * pass. Some change the state of the whole process, such as its user or its role as reaper, and
 * set it back before they check results.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/Account.h"
#include "platform/Database.h"
#include "platform/Process.h"
#include "platform/Socket.h"
#include "platform/WorkerThread.h"
#include "platform/support/TempFolder.h"

namespace ql {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::ThrowsMessage;

TEST(File, AStagedFileReplacesItsTargetOnlyWhenCommitted) {
    const TempFolder folder;
    SaveAtomically(folder / "a", AsBytes("old"));
    { const StagedFile abandoned(folder / "a", AsBytes("new")); }
    EXPECT_EQ(ReadText(folder / "a"), "old");
    // A single entry means that the abandoned copy left nothing beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Get()), {}), 1);
    EXPECT_EQ(status(folder / "a").permissions(), std::filesystem::perms{0600});
    EXPECT_THAT([&] { SaveAtomically(folder / "missing/b", {}); }, ThrowsMessage<Error>(HasSubstr("missing/b")));
}

/// A file of the test's own and a file of another account, and names that lead to them.
class PlantedFiles : public testing::Test {
protected:
    void SetUp() override {
        WriteText(ours, "ours");
        WriteText(theirs, "theirs");
        create_symlink(ours, folder / "link");
        // Nothing reads this pipe, so a plain blocking open for writing would hang the test.
        ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    }

    TempFolder folder;
    Path ours = folder / "ours";
    Path theirs = folder / "theirs";
};

TEST_F(PlantedFiles, EveryWayOfWritingRefusesALinkAForeignFileAndAnythingButAFile) {
    // Giving a file away takes root. Otherwise theirs still belongs to us, and its case is
    // skipped.
    const bool canGiveAway = geteuid() == 0 && chown(theirs.c_str(), 65534, 65534) == 0;
    for (const File::Mode mode :
         {File::Mode::Update, File::Mode::OpenOrCreate, File::Mode::Replace, File::Mode::Append}) {
        // A reason of 0 means that the open must fail, whatever errno says.
        const std::pair<const char*, int> cases[] = {{"link", ELOOP}, {"fifo", 0}, {"theirs", EPERM}};
        for (const auto& [name, reason] : cases) {
            if (name == std::string_view("theirs") && !canGiveAway) continue;
            SCOPED_TRACE(name);
            errno = 0;
            EXPECT_FALSE(OpenForWriting(folder / name, mode));
            if (reason != 0) {
                EXPECT_EQ(errno, reason);
            }
            EXPECT_FALSE(File::Open(folder / name, mode));
        }
        // The control: the same folder accepts an ordinary file. Update comes first in the loop
        // and cannot create, so CreateNew makes the file that the other modes then reopen.
        EXPECT_TRUE(OpenForWriting(folder / "made", mode == File::Mode::Update ? File::Mode::CreateNew : mode));
    }
    // An exclusive create does not follow links, so the link itself counts as existing.
    for (const char* name : {"link", "fifo", "theirs", "made"}) {
        errno = 0;
        EXPECT_FALSE(OpenForWriting(folder / name, File::Mode::CreateNew)) << name;
        EXPECT_EQ(errno, EEXIST) << name;
    }
    EXPECT_EQ(status(folder / "made").permissions(), std::filesystem::perms{0600});
    EXPECT_FALSE(OpenForWriting(folder.Get(), File::Mode::Update));
    // Replace would have emptied these files had it got through the link or past the owner check.
    EXPECT_EQ(ReadText(ours), "ours");
    EXPECT_EQ(ReadText(theirs), "theirs");
    EXPECT_EQ(ReadText(folder / "link"), "ours") << "reading still follows links";

    // The new file takes the place of the link itself, and the file it pointed to keeps its text.
    SaveAtomically(folder / "link", AsBytes("new"));
    EXPECT_EQ(ReadText(ours), "ours");
    EXPECT_FALSE(is_symlink(folder / "link"));
    EXPECT_EQ(status(folder / "link").permissions(), std::filesystem::perms{0600});
}

TEST_F(PlantedFiles, ADatabaseIsNeitherMadeNorChangedThroughALink) {
    { const Database made(folder / "d", Database::Mode::Create); }
    create_symlink(folder / "d", folder / "d-link");
    const std::string before = ReadText(folder / "d");
    for (const Database::Mode mode : {Database::Mode::Create, Database::Mode::ReadWrite}) {
        // Opening and writing are tried together: the throw may come from either, but the file
        // must stay the same.
        EXPECT_THAT([&] { Database(folder / "d-link", mode).ExecuteScript("CREATE TABLE T (Name TEXT)"); },
                    ThrowsMessage<DatabaseError>(HasSubstr("d-link")));
    }
    EXPECT_THROW(Database(folder / "link", Database::Mode::Create), DatabaseError);
    EXPECT_EQ(ReadText(folder / "d"), before);
    EXPECT_EQ(ReadText(ours), "ours");
}

TEST(WorkerThread, TheStopWaitsOnlyAsLongAsItIsTold) {
    // Declared before the thread that waits on it, so it outlives that thread.
    Signal release;
    WorkerThread stubborn = StartThread("stubborn", [&](const std::stop_token&) { release.Wait(kForever); });
    // The thread ignores its stop token, so this wait runs out while it is still running. Only the
    // signal lets the next Stop succeed.
    EXPECT_FALSE(stubborn.Stop(10ms));
    release.Set();
    EXPECT_TRUE(stubborn.Stop());

    WorkerThread sleeper = StartThread("sleeper", [](const std::stop_token& stop) { SleepFor(kForever, stop); });
    EXPECT_TRUE(sleeper.Stop(20s));
}

TEST(Process, PassesArgumentsAndInputUntouchedAndNoDescriptor) {
    // F_DUPFD takes the first free number from 77 up and leaves it inheritable, so a careless
    // start would show it in the child's listing.
    const Descriptor inheritable(fcntl(STDERR_FILENO, F_DUPFD, 77));
    // The second sh becomes $0 and the text after it $1. Its semicolon and $(b) must come out as
    // typed.
    const ProgramResult result =
        RunProgram({"sh", {"-c", "printf '[%s]' \"$1\"; cat; ls /proc/self/fd; exit 3", "sh", "a; $(b)"}, "in"}, 20s);
    EXPECT_EQ(result.status, 3);
    EXPECT_THAT(result.output, testing::StartsWith("[a; $(b)]in"));
    EXPECT_THAT(result.output, Not(HasSubstr("77")));
}

TEST(Process, ReportsAMissingProgramAndEndsASlowOne) {
    EXPECT_THAT([] { StartProgram({"/no/such/program"}); }, ThrowsMessage<Error>(HasSubstr("/no/such/program")));
    // A file of commands without its interpreter's line is no program, and no shell steps in for it.
    const TempFolder folder;
    const Path commands = folder / "commands";
    // If a shell ran the file after all, it would leave commands.ran beside it.
    WriteText(commands, "touch \"$0.ran\"\n");
    std::filesystem::permissions(commands, std::filesystem::perms::owner_all);
    EXPECT_THROW(RunProgram({commands}, 20s), Error);
    EXPECT_FALSE(std::filesystem::exists(folder / "commands.ran"));
    const ProgramResult result = RunProgram({"sleep", {"100"}}, 20ms);
    EXPECT_TRUE(result.killed && !result.Succeeded());
}

TEST(Process, AProgramThatWeWaitForEndsWhenWeAreKilled) {
    const TempFolder folder;
    const std::string said = (folder / "pid").string();
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);  // the orphan becomes our child, and tells how it ended
    const pid_t waiter = fork();
    ASSERT_GE(waiter, 0);
    if (waiter == 0) {
        // The number is written under another name and then moved, so the test never reads half of
        // it. exec keeps the process number for sleep.
        RunProgram({"sh", {"-c", "echo $$ > \"$0\".new && mv \"$0\".new \"$0\" && exec sleep 100", said}}, 200s);
        // Leaves without running destructors, which would remove the folder that the parent still
        // uses.
        _exit(0);
    }
    pid_t program = 0;
    // 2000 tries of 5 ms allow about ten seconds.
    for (int tries = 0; program == 0 && tries < 2000; ++tries) {
        std::this_thread::sleep_for(5ms);
        if (std::filesystem::exists(said)) program = std::stoi(ReadText(said));
    }
    // SIGKILL cannot be caught, so the waiter has no chance to end the program itself.
    kill(waiter, SIGKILL);
    waitpid(waiter, nullptr, 0);

    int status = 0;
    pid_t reaped = 0;
    for (int tries = 0; program != 0 && reaped == 0 && tries < 2000; ++tries) {
        std::this_thread::sleep_for(5ms);
        reaped = waitpid(program, &status, WNOHANG);
    }
    // Ends a program that survived, so it does not linger. reaped stays 0, and the check below
    // still fails.
    if (program != 0 && reaped == 0) {
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
    }
    // Reset before the first ASSERT, which may leave the test.
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_NE(program, 0);
    EXPECT_EQ(reaped, program);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST(Database, NeedsItsPasswordAndRollsBack) {
    const TempFolder folder;
    {
        Database database(folder / "d", Database::Mode::Create, "secret");
        database.ExecuteScript("CREATE TABLE T (Name TEXT)");
        database.Insert("INSERT INTO T VALUES (?)", {"x'); DROP TABLE T; --"});
        // Goes out of scope uncommitted, before the database does, so the deletion is undone and
        // the row is there to read below.
        const Transaction abandoned(database);
        database.Execute("DELETE FROM T");
    }
    // The inserted text must not be readable in the stored file.
    EXPECT_THAT(ReadText(folder / "d"), Not(HasSubstr("DROP TABLE")));
    EXPECT_THROW(Database(folder / "d", Database::Mode::ReadOnly, "wrong"), DatabaseError);
    EXPECT_THROW(Database(folder / "absent", Database::Mode::ReadWrite), DatabaseError);

    std::vector<std::string> failures;
    const Database database(folder / "d", Database::Mode::ReadOnly, "secret", [&](auto source, auto column) {
        failures.push_back(std::string(source) + "/" + std::string(column));
    });
    Rows rows = database.QueryNamed("T", "SELECT * FROM T");
    ASSERT_TRUE(rows.Next());
    // The column was declared as Name; the lookup ignores case.
    EXPECT_EQ(rows.Text("name"), "x'); DROP TABLE T; --");
    EXPECT_THROW(rows.Int("Age"), DatabaseError);
    EXPECT_THROW(database.QueryNamed("U", "SELECT * FROM U"), DatabaseError);
    // A missing column is reported with its source, and a failed query with an empty column.
    EXPECT_THAT(failures, testing::ElementsAre("T/Age", "U/"));
}

TEST(Socket, ALocalSocketWorksAtAnyDepth) {
    const TempFolder folder;
    // The folder name alone is longer than the 108 bytes that a Linux socket address has for a
    // path.
    const Path path = folder / std::string(150, 'd') / "socket";
    ASSERT_TRUE(MakePrivateFolder(path.parent_path()));
    const Socket listener = Socket::ListenLocal(path);
    // The client is gone after this statement; its connection and bytes wait in the listener's
    // queue.
    Socket::ConnectLocal(path).Send(AsBytes("hello"), 1s);
    EXPECT_EQ(AsText(listener.AcceptOwnUser({})->Receive(1s).value()), "hello");
}

TEST(Account, PamChecksThePasswordAndTheAccount) {
    const TempFolder folder;
    // pam_exec hands over the password on standard input with a closing zero byte, which tr
    // removes. The exit status is the verdict.
    WriteText(folder / "check", "#!/bin/sh\n[ \"$(tr -d '\\0')\" = right ]\n");
    permissions(folder / "check", std::filesystem::perms::owner_all);
    const std::string check = "auth required pam_exec.so quiet expose_authtok " + (folder / "check").string() + "\n";

    WriteText(folder / "quenderlane", check + "account required pam_permit.so\n");
    EXPECT_TRUE(Authenticate("root", "right", folder.Get()));
    EXPECT_FALSE(Authenticate("root", "wrong", folder.Get()));
    // The password is still right, but the account step now refuses.
    WriteText(folder / "quenderlane", check + "account required pam_deny.so\n");
    EXPECT_FALSE(Authenticate("root", "right", folder.Get()));
}

TEST(Account, WorkersAndProgramsTakeTheImpersonatedRights) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may impersonate";
    const TempFolder rootOnly;
    ASSERT_TRUE(Impersonate(FindAccount("nobody")));
    // Starts as true, so a worker that never ran would fail the test.
    bool created = true;
    StartThread("worker", [&](const std::stop_token&) {
        created = bool(File::Open(rootOnly / "f", File::Mode::CreateNew));
    }).Stop();
    const std::string user = RunProgram({"id", {"-un"}}, 20s).output;
    // Back to root before any check, and before the folder has to be removed.
    ASSERT_TRUE(Impersonate(std::nullopt));

    EXPECT_FALSE(created);
    EXPECT_EQ(user, "nobody\n");
    // The same name works for root, so the worker failed for lack of rights.
    EXPECT_TRUE(File::Open(rootOnly / "f", File::Mode::CreateNew));
}

}  // namespace
}  // namespace ql
