#include "store/log/SessionFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <future>
#include <span>
#include <thread>

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "platform/FileLock.h"
#include "store/log/RemoveFoldersThread.h"
#include "store/log/SessionLogFolder.h"
#include "support/TestHome.h"

namespace ql {
namespace {

using std::filesystem::exists;
using Texts = std::vector<std::string>;
constexpr auto kData = LogRecordType::ClientData;

class SessionLog : public testing::Test {
protected:
    LogId Write(const Texts& records) {
        SessionFile file(logs);
        EXPECT_TRUE(file.Create());
        for (const std::string& record : records) EXPECT_TRUE(file.AddRecord(kData, AsBytes(record)));
        return file.GetId();
    }

    Texts Read(LogId id) {
        SessionFile file(logs);
        EXPECT_EQ(file.OpenById(id), LogOpenResult::Opened);
        Texts records;
        for (bool more = file.FirstRecord(); more; more = file.NextRecord()) {
            records.emplace_back(AsText(file.ReadRecord().value()));
        }
        return records;
    }

    LogDeleteResult Delete(LogId id) {
        SessionFile file(logs);
        file.OpenById(id);
        return file.CloseAndDelete();
    }

    bool Crypt(LogId id, uint32_t flags) {
        SessionFile file(logs);
        file.OpenById(id);
        return file.Crypt(flags);
    }

    std::string Raw(LogId id) { return ReadText(logs.GetPath(id)); }

    TestHome home;
    const Path folder = home.workspace.LogFolder();
    SessionLogFolder logs{folder, CBlowfish("key"), home.notices};
};

TEST_F(SessionLog, HasTheStoredLayout) {
    logs.RaiseNextId(199);
    SessionFile parent(logs);
    SessionFile child(logs);
    ASSERT_TRUE(parent.Create());
    EXPECT_EQ(parent.AddRecord(kData, AsBytes("abc")), 169U);
    ASSERT_TRUE(parent.AddChildFile(child));
    ASSERT_TRUE(parent.SetIndexEntry(kAlertIndexSlot, 169));
    ASSERT_TRUE(parent.Close() && child.Close());

    ByteBuffer expected;
    ByteWriter out(expected);
    out.PaddedText("Vantrel1.3", 20);
    out.U32LE(3);
    out.U16LE(169);
    out.U8(0);
    for (const int32_t field : {199, -1, 0, 1, 0, 0}) out.I32LE(field);
    out.Zeros(16);
    out.U16LE(20);
    for (int slot = 0; slot < 20; ++slot) out.I32LE(slot == 5 ? 169 : -1);
    out.Zeros(20);
    for (const int32_t field : {0x650065, 3}) out.I32LE(field);
    out.Text("abc");
    for (const int32_t field : {1, 4, 200}) out.I32LE(field);
    EXPECT_EQ(ReadText(folder / "0/000000C7.QZ3"), AsText(expected));

    const std::string childBytes = ReadText(folder / "1/000000C8.QZ3");
    ByteReader in(AsBytes(childBytes));
    in.Seek(27);
    EXPECT_EQ((in.Read<std::array<int32_t, 3>>()), (std::array{200, 199, 180}));
}

TEST_F(SessionLog, NamesEachLogByItsSubfolderAndEightHexDigits) {
    for (const auto& [id, name] : std::initializer_list<std::pair<LogId, std::string_view>>{
             {0, "0/00000000.QZ3"},
             {0x1234ABCD, "1527208/1234ABCD.QZ3"},
             {0x7FFFFFFF, "10737418/7FFFFFFF.QZ3"},
         }) {
        EXPECT_EQ(logs.GetPath(id), folder / name) << id;
    }
    logs.RaiseNextId(0xABCDE);
    SessionFile log(logs);
    ASSERT_TRUE(log.Create() && log.AddRecord(kData, AsBytes("abc")) && log.Close());
    EXPECT_TRUE(exists(folder / "3518/000ABCDE.QZ3"));
}

TEST_F(SessionLog, AllHandlesSeeOneFileWhetherItIsInMemoryOrOnDisk) {
    SessionFile writer(logs);
    ASSERT_TRUE(writer.Create());
    const LogId id = writer.GetId();
    const uint64_t first = writer.AddRecord(kData, AsBytes("PASS secret")).value();
    logs.FlushOpenLogs();
    EXPECT_FALSE(exists(logs.GetPath(id)));
    EXPECT_TRUE(logs.Exists(id));
    EXPECT_EQ(Read(id), Texts{"PASS secret"});

    {
        SessionFile appender(logs);
        ASSERT_EQ(appender.OpenById(id, LogAccess::Append), LogOpenResult::Opened);
        appender.AddRecord(LogRecordType::AlertTitle, AsBytes("alert"));
    }
    EXPECT_TRUE(Raw(id).ends_with("alert"));

    const std::string large(200'000, 'x');
    writer.AddRecord(kData, AsBytes(large));
    const uint64_t last = writer.AddRecord(kData, AsBytes("PASS again")).value();
    for (const uint64_t record : {first, last}) {
        ASSERT_TRUE(writer.SeekRecord(record));
        EXPECT_TRUE(writer.UpdateRecordData(5, AsBytes("*****")));
        EXPECT_FALSE(writer.UpdateRecordData(7, AsBytes("*****")));
    }
    logs.FlushOpenLogs();
    EXPECT_TRUE(Raw(id).ends_with("PASS *****"));
    EXPECT_EQ(Delete(id), LogDeleteResult::InUse);
    EXPECT_FALSE(Crypt(id, LogFlag::kEnciphered));

    writer.Close();
    EXPECT_EQ(Read(id), (Texts{"PASS *****t", "alert", large, "PASS *****"}));
}

// New logs are made in their subfolder by its descriptor, which must not outlive the folder on disk.
TEST_F(SessionLog, ANewLogGoesToItsSubfolderAfterThatWasDeletedAndMadeAnew) {
    Write({"first"});
    std::filesystem::remove_all(folder / "0");
    const LogId second = Write({"second"});
    EXPECT_EQ(Read(second), Texts{"second"});
    std::filesystem::remove_all(folder / "0");
    std::filesystem::create_directory(folder / "0");
    const LogId third = Write({"third"});
    EXPECT_EQ(Read(third), Texts{"third"});
    EXPECT_EQ(logs.ListLogs(), std::vector{third});

    const Path other = home.folder / "other";
    logs.SetWorkspace(other);
    EXPECT_EQ(Read(Write({"elsewhere"})), Texts{"elsewhere"});
    EXPECT_EQ(std::filesystem::status(other / "0").permissions(), std::filesystem::perms::owner_all);
}

// The writers of logs near the end of a subfolder go back and forth between it and the next one, and more than one
// subfolder is held open for them.
TEST_F(SessionLog, LogsWrittenOutOfOrderAcrossSubfoldersEachGoToTheirOwn) {
    constexpr LogId kFirst = SessionLogFolder::kFilesPerFolder * 3 - 2;
    logs.RaiseNextId(kFirst);
    std::vector<std::unique_ptr<SessionFile>> files;
    for (int i = 0; i < 6; ++i) {
        files.push_back(std::make_unique<SessionFile>(logs));
        ASSERT_TRUE(files.back()->Create() && files.back()->AddRecord(kData, AsBytes(std::to_string(i))));
    }
    for (const int i : {2, 0, 3, 1, 5, 4}) EXPECT_TRUE(files[i]->Close());
    EXPECT_EQ(logs.ListLogs(), (std::vector{kFirst, kFirst + 1, kFirst + 2, kFirst + 3, kFirst + 4, kFirst + 5}));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Read(kFirst + i), Texts{std::to_string(i)});
}

TEST_F(SessionLog, NumberingNeverOverwritesALog) {
    logs.RaiseNextId(450);
    Write({"old"});
    std::filesystem::create_directory(folder / "7");
    logs.SetWorkspace(folder);
    WriteText(logs.GetPath(1400), "foreign");
    EXPECT_EQ(Write({"new"}), 1401);
    EXPECT_EQ(Raw(1400), "foreign");
    EXPECT_EQ(logs.ListLogs(), (std::vector{450, 1400, 1401}));
}

// A subfolder was made for logs that were given out, even when it has been emptied since.
TEST_F(SessionLog, NumberingGoesOnInTheHighestSubfolder) {
    for (const char* name : {"0", "1", "2", "3", "4"}) std::filesystem::create_directory(folder / name);
    logs.SetWorkspace(folder);
    EXPECT_EQ(Write({"new"}), 800);
    std::filesystem::create_directory(folder / "99999999");
    logs.SetWorkspace(folder);
    EXPECT_EQ(Write({"newer"}), 801);
}

TEST_F(SessionLog, AParentGoesWithItsLastChildOnlyWhenItsOwnDeletionWasPutOff) {
    for (const bool kept : {true, false}) {
        SessionFile parent(logs), first(logs), second(logs);
        ASSERT_TRUE(parent.Create() && parent.AddChildFile(first) && parent.AddChildFile(second));
        const LogId parentId = parent.GetId(), secondId = second.GetId();
        EXPECT_EQ(first.CloseAndDelete(), LogDeleteResult::Deleted);
        second.Close();
        if (!kept) {
            EXPECT_EQ(parent.CloseAndDelete(), LogDeleteResult::PutOff);
        }
        parent.Close();
        EXPECT_TRUE(logs.Exists(parentId));

        EXPECT_EQ(Delete(secondId), LogDeleteResult::Deleted);
        EXPECT_EQ(logs.Exists(parentId), kept);
    }
    EXPECT_EQ(logs.ListLogs(), std::vector{0});
    EXPECT_EQ(Delete(0), LogDeleteResult::Deleted);
}

TEST_F(SessionLog, ASignedEncipheredLogReadsBackAndShowsTampering) {
    const Texts records{"twenty bytes of text", "", std::string(150'001, 'z')};
    const LogId id = Write(records);
    EXPECT_EQ(SessionFile::TestById(logs, id), DigestResult::NotSigned);
    ASSERT_TRUE(Crypt(id, LogFlag::kSigned | LogFlag::kEnciphered | LogFlag::kHiddenContent));
    ASSERT_TRUE(Crypt(id, LogFlag::kEnciphered));

    std::string raw = Raw(id);
    EXPECT_EQ(raw[47], 7);
    EXPECT_EQ(raw.find("twenty"), std::string::npos);
    EXPECT_EQ(raw.substr(177 + 16, 4), "text");
    EXPECT_EQ(Read(id), records);
    EXPECT_EQ(SessionFile::TestById(logs, id), DigestResult::Intact);

    SessionFile file(logs);
    EXPECT_EQ(file.OpenById(id, LogAccess::Append), LogOpenResult::Failed);
    ASSERT_EQ(file.OpenById(id), LogOpenResult::Opened);
    ByteBuffer part(30);
    part.resize(file.ReadRecordData(11, part));
    EXPECT_EQ(AsText(part), "s of text");
    file.Close();

    WriteText(logs.GetPath(id + 1), raw);
    EXPECT_EQ(SessionFile::TestById(logs, id + 1), DigestResult::Modified);
    raw[180] ^= 1;
    WriteText(logs.GetPath(id), raw);
    EXPECT_EQ(SessionFile::TestById(logs, id), DigestResult::Modified);
    WriteText(logs.GetPath(id), raw.substr(0, 1000));
    EXPECT_EQ(SessionFile::TestById(logs, id), DigestResult::Corrupted);
    EXPECT_EQ(SessionFile::TestById(logs, 99), DigestResult::CannotOpen);
}

TEST_F(SessionLog, TheDigestCoversTheNameAndThePlainData) {
    const LogId id = Write({"ab", "c"});
    ASSERT_TRUE(Crypt(id, LogFlag::kSigned));
    EXPECT_EQ(ToHex(AsBytes(Raw(id).substr(51, 16))), "BC27DFCB17AFB3183C9FD60BBB98D66E");  // of "00000000.QZ3abc"
}

TEST_F(SessionLog, ATornRecordEndsTheReadingAndCanBeCutOff) {
    const LogId id = Write({"whole", "torn"});
    const std::string raw = Raw(id);
    for (const size_t missing : {1, 9}) {
        WriteText(logs.GetPath(id), raw.substr(0, raw.size() - missing));
        EXPECT_EQ(Read(id), Texts{"whole"});
        EXPECT_FALSE(Crypt(id, LogFlag::kEnciphered));
        EXPECT_EQ(Raw(id), raw.substr(0, raw.size() - missing));

        SessionFile file(logs);
        file.OpenById(id);
        EXPECT_TRUE(file.CutTornRecord());
        EXPECT_FALSE(file.CutTornRecord());
        EXPECT_EQ(Raw(id), raw.substr(0, raw.size() - 12));
    }
    WriteText(logs.GetPath(id), raw.substr(0, 168));
    EXPECT_EQ(SessionFile(logs).OpenById(id), LogOpenResult::Failed);
}

TEST_F(SessionLog, AFailedWriteLeavesTheFileWhole) {
    const LogId id = Write({"kept"});
    const std::string before = Raw(id);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small{10'000, limit.rlim_max};
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);

    SessionFile file(logs);
    file.OpenById(id, LogAccess::Append);
    EXPECT_FALSE(file.AddRecord(kData, ByteBuffer(100'000)));
    file.Create();
    file.AddRecord(kData, ByteBuffer(20'000));
    EXPECT_FALSE(file.Close());

    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_EQ(Raw(id), before);
    EXPECT_EQ(logs.ListLogs(), std::vector{id});
}

TEST_F(SessionLog, TheLockExcludesThreadsAndProcesses) {
    const LogId id = Write({});
    const auto tryOpen = [&] { return SessionFile(logs).OpenById(id, LogAccess::Read, 5ms); };
    {
        SessionFile holder(logs);
        holder.OpenById(id);
        EXPECT_EQ(std::async(std::launch::async, tryOpen).get(), LogOpenResult::Busy);
    }
    {
        const FileLock otherProcess = FileLock::Acquire(logs.GetPath(id));
        EXPECT_EQ(tryOpen(), LogOpenResult::Busy);
    }

    const auto append = [&] {
        for (int i = 0; i < 200; ++i) {
            SessionFile file(logs);
            file.OpenById(id, LogAccess::Append);
            file.AddRecord(kData, AsBytes("record"));
        }
    };
    { const std::jthread one(append), two(append), three(append); }
    EXPECT_EQ(Read(id), Texts(600, "record"));
}

TEST_F(SessionLog, LowDiskSpaceIsReportedOnceAfterAMebibyte) {
    int actions = 0;
    logs.GetDiskWatch().InitDiskWatch(folder, 101, [&] { ++actions; });
    const std::string data(600'000, 'x');
    Write({data});
    EXPECT_EQ(actions, 0);
    Write({data, data, data, data});
    EXPECT_EQ(actions, 1);

    logs.GetDiskWatch().InitDiskWatch(folder, 0, [&] { ++actions; });
    Write({data, data});
    EXPECT_EQ(home.notices.Of<notice::MessageBox>().size(), 1U);
}

TEST_F(SessionLog, LogsThatCannotBeWrittenAreCountedAndToldAndLaterOnesAreWrittenOnceTheyCanBe) {
    const Path subfolder = folder / "0";
    const std::vector<std::pair<const char*, std::function<void()>>> damages{
        {"a file", [&] { WriteText(subfolder, "not a folder"); }},
        {"a link to nowhere", [&] { create_directory_symlink(folder / "gone", subfolder); }},
    };
    const auto session = [&](const std::string& text) {
        SessionFile file(logs);
        file.Create();
        file.AddRecord(kData, AsBytes(text));
        return file.Close();
    };
    size_t told = 0;
    for (const auto& [damage, make] : damages) {
        SCOPED_TRACE(damage);
        const size_t unwritten = logs.UnwrittenLogs();
        make();
        EXPECT_FALSE(session("lost"));
        EXPECT_FALSE(session("lost too"));
        EXPECT_EQ(logs.UnwrittenLogs(), unwritten + 2);
        EXPECT_EQ(logs.ListLogs(), std::vector<LogId>{});
        const auto boxes = home.notices.Of<notice::MessageBox>();
        ASSERT_EQ(boxes.size(), ++told);
        EXPECT_NE(boxes.back().text.find(subfolder.string()), std::string::npos) << boxes.back().text;

        std::filesystem::remove(subfolder);
        EXPECT_TRUE(session("kept"));
        EXPECT_EQ(Read(logs.ListLogs().at(0)), Texts{"kept"});
        std::filesystem::remove_all(subfolder);
    }
    EXPECT_EQ(logs.UnwrittenLogs(), 4U);
}

TEST_F(SessionLog, EmptyFoldersBelowTheCurrentOneAreRemoved) {
    Write({"in folder 0"});
    logs.RaiseNextId(1234);
    for (const char* name : {"abc", "5", "6", "7"}) std::filesystem::create_directory(folder / name);
    CRemoveFoldersThread cleaner(logs, 1ms);
    cleaner.Start();
    EXPECT_TRUE(Eventually([&] { return !exists(folder / "5") && !exists(folder / "abc"); }));
    cleaner.Stop();
    EXPECT_TRUE(exists(folder / "0") && exists(folder / "6") && exists(folder / "7"));
}

TEST_F(SessionLog, ALogThatIsHandedOverIsWrittenByItsNextUserOrElseWithinTheSecond) {
    const auto handOver = [&] {
        SessionFile file(logs);
        file.Create();
        file.AddRecord(kData, AsBytes("session"));
        const LogId id = file.GetId();
        EXPECT_TRUE(file.HandOver());
        return id;
    };
    const LogId taken = handOver();
    const LogId forgotten = handOver();
    const LogId unwanted = handOver();
    EXPECT_TRUE(logs.Exists(taken));

    SessionFile next(logs);
    ASSERT_EQ(next.OpenById(taken, LogAccess::Append), LogOpenResult::Opened);
    next.AddRecord(kData, AsBytes("alert"));
    next.Close();
    EXPECT_TRUE(exists(logs.GetPath(taken)));
    EXPECT_EQ(Delete(unwanted), LogDeleteResult::Deleted);

    logs.FlushOpenLogs();
    EXPECT_TRUE(exists(logs.GetPath(forgotten)));
    EXPECT_FALSE(logs.Exists(unwanted));
    EXPECT_EQ(Read(taken), (Texts{"session", "alert"}));
    EXPECT_EQ(Read(forgotten), Texts{"session"});
}

TEST_F(SessionLog, TheOneSecondWorkLeavesANewlyHandedOverLogToItsNextUser) {
    const auto handOver = [&](std::string_view text) {
        SessionFile file(logs);
        file.Create();
        file.AddRecord(kData, AsBytes(text));
        const LogId id = file.GetId();
        EXPECT_TRUE(file.HandOver());
        return id;
    };
    const LogId taken = handOver("session");
    const LogId forgotten = handOver("forgotten");
    logs.FlushOpenLogs(SessionLogFolder::kHandOverWait);
    EXPECT_FALSE(exists(logs.GetPath(taken)));
    EXPECT_FALSE(exists(logs.GetPath(forgotten)));

    SessionFile next(logs);
    ASSERT_EQ(next.OpenById(taken, LogAccess::Append), LogOpenResult::Opened);
    next.AddRecord(kData, AsBytes("alert"));
    next.Close();
    EXPECT_EQ(Read(taken), (Texts{"session", "alert"}));

    logs.FlushOpenLogs(SessionLogFolder::kHandOverWait);
    EXPECT_FALSE(exists(logs.GetPath(forgotten)));
    logs.FlushOpenLogs(0ms);
    EXPECT_EQ(Read(forgotten), Texts{"forgotten"});
}

TEST_F(SessionLog, ALogHandedOverWhileTooManyWaitWaitsForRoomOrElseIsWrittenAtOnce) {
    // Large records, so that a few logs fill the room of those that wait in memory.
    const std::string page(60 * 1024, 'p');
    const auto handOver = [&](Duration patience) {
        SessionFile file(logs);
        file.Create();
        file.AddRecord(kData, AsBytes(page));
        const LogId id = file.GetId();
        EXPECT_TRUE(file.HandOver(patience));
        return id;
    };
    std::vector<LogId> waiting;
    while (waiting.size() < 1000) {
        waiting.push_back(handOver(0ms));
        if (exists(logs.GetPath(waiting.back()))) break;
    }
    // The last found no room and was written by its creator; those before wait for their next user.
    ASSERT_LT(waiting.size(), 1000U);
    EXPECT_FALSE(exists(logs.GetPath(waiting.front())));

    std::promise<void> started;
    auto nextUser = std::async(std::launch::async, [&] {
        started.set_value();
        std::this_thread::sleep_for(50ms);
        SessionFile next(logs);
        EXPECT_EQ(next.OpenById(waiting.front(), LogAccess::Append), LogOpenResult::Opened);
        next.AddRecord(kData, AsBytes("alert"));
    });
    started.get_future().wait();
    const LogId patient = handOver(10s);
    nextUser.get();
    EXPECT_FALSE(exists(logs.GetPath(patient))) << "it should have waited for the room that the next user made";
    EXPECT_EQ(Read(waiting.front()), (Texts{page, "alert"}));

    logs.FlushOpenLogs();
    for (const LogId id : std::span(waiting).subspan(1)) EXPECT_EQ(Read(id), Texts{page});
    EXPECT_EQ(Read(patient), Texts{page});
}

}  // namespace
}  // namespace ql
