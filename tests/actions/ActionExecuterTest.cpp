#include <gmock/gmock.h>

#include "actions/kinds/ActionArchiveLog.h"
#include "actions/kinds/ActionBlock.h"
#include "actions/kinds/ActionExportLog.h"
#include "actions/kinds/ActionLog.h"
#include "actions/kinds/ActionMessage.h"
#include "actions/kinds/ActionUserDefined.h"
#include "actions/support/ActionRig.h"
#include "core/Ascii.h"

namespace ql {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

class ActionExecuterTest : public testing::Test, protected ActionRig {
protected:
    ActionExecuterTest() { setenv("QL_CALL_LOG", calls.c_str(), 1); }

    std::shared_ptr<Action> Logging(int64_t content) {
        auto action = NewAction();
        action->Add<ActionLog>().logContent.Set(content);
        return action;
    }

    std::vector<uint32_t> RecordTypes(const Path& path) {
        SessionFile log(logs);
        std::vector<uint32_t> types;
        if (log.Open(path) != LogOpenResult::Opened) return types;
        for (bool more = log.FirstRecord(); more; more = log.NextRecord())
            types.push_back(static_cast<uint32_t>(log.GetRecordType()));
        return types;
    }

    const Path calls = home.folder / "calls";
};

TEST_F(ActionExecuterTest, AKeptLogGetsItsAlertAndIsSignedAndEnciphered) {
    const ActionPacket end = SessionEnd(Logging(ActionLog::kKeepContent | ActionLog::kEncipher | ActionLog::kSign));
    Serve({end});

    const Path path = logs.GetPath(end.record.logId);
    EXPECT_THAT(filed, ElementsAre(end.record));
    EXPECT_EQ(SessionFile::TestById(logs, end.record.logId), DigestResult::Intact);
    EXPECT_THAT(ReadText(path), Not(HasSubstr("secret")));
    EXPECT_THAT(RecordTypes(path), ElementsAre(0x650065, 0x780001, 0x780002, 0x780016, 0x780003, 0x780005, 0x780006,
                                               0x780007, 0x780008, 0x780009, 0x780014, 0x78000B, 0x78000C, 0x780015));
    SessionFile log(logs);
    log.OpenById(end.record.logId);
    ASSERT_TRUE(log.SeekRecord(log.GetIndexEntry(kAlertIndexSlot).value()));
    EXPECT_EQ(log.ReadValue<SessionType>(), SessionType::Http);
}

TEST_F(ActionExecuterTest, OnlyWantedLogsStay) {
    ActionPacket unmatched = SessionEnd(nullptr);
    unmatched.eventId = kNoEvent;
    ActionPacket byUser = SessionEnd(nullptr);
    byUser.eventId = ActionPacket::kLoggedByUser;
    const ActionPacket noSession = ActionPacket::ForSystemAlert(SystemAlert::LowDiskSpace, Logging(1));
    Serve({unmatched, byUser, SessionEnd(Logging(0)), noSession});

    EXPECT_THAT(logs.ListLogs(), ElementsAre(byUser.record.logId));
    ASSERT_EQ(filed.size(), 2U);
    EXPECT_EQ(filed[0].logId, byUser.record.logId);
    EXPECT_EQ(filed[1].logId, kNoLog);
}

// Helpers write the logs of a batch side by side; what a session's alerts do still comes in the order of arrival.
TEST(ActionExecuterWritersTest, EachLogGetsItsAlertsOnceAndTheTreesTheirOrder) {
    ActionRig rig(3);
    const auto action = rig.NewAction();
    action->Add<ActionLog>().logContent.Set(ActionLog::kKeepContent);
    std::vector<ActionPacket> packets;
    for (int i = 0; i < 300; ++i) {
        packets.push_back(rig.SessionEnd(action));
        packets.back().record.startTime = i;
        // Logged again by the user: a second alert in the same log, which must not be written beside the first.
        if (i % 7 == 0) packets.push_back(packets.back());
    }
    rig.Serve(packets);

    ASSERT_EQ(rig.filed.size(), packets.size());
    for (size_t i = 0; i < packets.size(); ++i) EXPECT_EQ(rig.filed[i], packets[i].record);
    for (const ActionPacket& packet : packets) {
        SessionFile log(rig.logs);
        ASSERT_EQ(log.OpenById(packet.record.logId), LogOpenResult::Opened);
        size_t alerts = 0;
        bool more = log.FirstRecord();
        EXPECT_EQ(AsText(log.ReadRecord().value()), "GET /secret HTTP/1.0\r\n\r\n");
        for (; more; more = log.NextRecord()) alerts += log.GetRecordType() == LogRecordType::AlertSessionType;
        EXPECT_EQ(alerts, packet.record.startTime % 7 == 0 ? 2U : 1U);
    }
}

// The names of the three server records each come from their own station, whichever of them are the same.
TEST(ActionExecuterWritersTest, EachServerRecordNamesItsOwnStation) {
    ActionRig rig(3);
    const auto action = rig.NewAction();
    action->Add<ActionLog>().logContent.Set(ActionLog::kKeepContent);
    const auto station = [&](uint8_t last, const char* name) {
        const StationId id = rig.servers.AddStation({.ip = {203, 0, 113, last}});
        rig.servers.SetName(id, name);
        return id;
    };
    const StationId proxy = station(10, "proxy.example.org"), real = station(11, "real.example.org");
    const StationId www = rig.SessionEnd(action).urlHostId;
    struct Case {
        StationId server, urlHost, realServer;
        std::vector<std::string> names;  // the real server's, the URL's host's and the server's records
    };
    const std::vector<Case> cases{
        {www, www, 0, {"www.example.org", "www.example.org"}},
        {proxy, real, real, {"real.example.org", "real.example.org", "proxy.example.org"}},
        {proxy, www, real, {"real.example.org", "www.example.org", "proxy.example.org"}},
        {www, proxy, www, {"www.example.org", "proxy.example.org", "www.example.org"}},
    };
    std::vector<ActionPacket> packets;
    for (const Case& c : cases) {
        packets.push_back(rig.SessionEnd(action));
        packets.back().serverStationId = c.server;
        packets.back().urlHostId = c.urlHost;
        packets.back().realServerId = c.realServer;
    }
    rig.Serve(packets);

    for (size_t i = 0; i < cases.size(); ++i) {
        SessionFile log(rig.logs);
        ASSERT_EQ(log.OpenById(packets[i].record.logId), LogOpenResult::Opened);
        std::vector<std::string> names;
        for (bool more = log.FirstRecord(); more; more = log.NextRecord()) {
            const LogRecordType type = log.GetRecordType();
            if (type == LogRecordType::AlertRealServer || type == LogRecordType::AlertUrlHost ||
                type == LogRecordType::AlertServerName)
                names.emplace_back(AsText(log.ReadRecord().value()));
        }
        EXPECT_EQ(names, cases[i].names) << "case " << i;
    }
}

TEST_F(ActionExecuterTest, ExportsReadableCopiesAndKeepsWhatItCouldNotExport) {
    const TempFolder exports;
    const auto working = Logging(ActionLog::kKeepContent | ActionLog::kEncipher);
    working->Add<ActionExportLog>().folder.Set(exports.Get());
    const auto failing = NewAction();
    failing->Add<ActionExportLog>().folder.Set(exports / "missing");
    ActionPacket hidden = SessionEnd(working);
    hidden.hiddenContent = true;
    Serve({hidden, SessionEnd(working), SessionEnd(failing)});

    const std::vector<Path> copies(std::filesystem::directory_iterator(exports.Get()), {});
    ASSERT_EQ(copies.size(), 1U);
    EXPECT_THAT(ReadText(copies[0]), testing::AllOf(HasSubstr("secret"), HasSubstr("A page")));
    EXPECT_EQ(logs.ListLogs().size(), 3U);
    EXPECT_THAT(home.TraceText(), HasSubstr("was not exported"));
    SessionFile log(logs);
    log.OpenById(hidden.record.logId);
    const auto flags = log.GetHeader().flags;  // a copy: the header is packed
    EXPECT_EQ(flags, LogFlag::kEnciphered | LogFlag::kHiddenContent);
}

TEST_F(ActionExecuterTest, ABusyLogHoldsUpNeitherOthersNorTheStop) {
    const ActionPacket busy = SessionEnd(nullptr), other = SessionEnd(nullptr), wanted = SessionEnd(Logging(1));
    SessionFile viewer(logs), otherViewer(logs);
    viewer.OpenById(busy.record.logId);
    otherViewer.OpenById(wanted.record.logId);
    encryptor.Start();
    executer.Start();
    for (const ActionPacket& packet : {busy, other, wanted, wanted}) executer.AddAction(packet);
    EXPECT_TRUE(Eventually([&] { return !logs.Exists(other.record.logId); }));
    viewer.Close();
    EXPECT_TRUE(Eventually([&] { return !logs.Exists(busy.record.logId); }));

    executer.Stop(50ms);
    encryptor.Stop(0ms);
    EXPECT_THAT(home.TraceText(), HasSubstr("1 alerts left"));
}

TEST_F(ActionExecuterTest, AFloodIsBoundedButSessionsStillEnd) {
    const ActionPacket match = Match(Logging(0));
    for (size_t i = 0; i < CActionExecuter::kQueueLimit; ++i) ASSERT_TRUE(executer.AddAction(match));
    EXPECT_FALSE(executer.AddAction(match));
    Serve({SessionEnd(match.action)});
    EXPECT_EQ(filed.size(), CActionExecuter::kQueueLimit + 1);
    EXPECT_EQ(executer.Backlog(), 0U);
}

TEST_F(ActionExecuterTest, NotifiesAtTheMatchAndCallsTheLibraryAtTheEnd) {
    const auto action = NewAction();
    action->Add<ActionMessage>().message.Set("$(ClientName) did it");
    auto& library = action->Add<ActionUserDefined>();
    library.library.Set(QL_MODULE_DIR "/libCallRecorder.so");
    library.function.Set("CountArguments");
    library.parameters.Set("$(Title)\n\n$(ClientIP)");
    ActionPacket end = SessionEnd(action);
    end.titleId = texts.GetId("one\ntwo");
    Serve({Match(action), end});

    EXPECT_EQ(alerts.Count(), 1U);
    EXPECT_EQ(ReadText(calls), "CountArguments|one two|10.0.0.7\n");
}

TEST_F(ActionExecuterTest, BlockAndArchiveHandsOverALogOfItsOwn) {
    std::filesystem::create_symlink(QL_MODULE_DIR "/libCallRecorder.so", home.folder / "libRARuz.so");
    home.settings.WriteString("QZ3 Data client", "INSTALL", home.folder.Get().string());
    const auto action = NewAction();
    action->Add<ActionBlock>();
    action->Add<ActionArchiveLog>().withContent.Set(false);
    ActionPacket hidden = Match(action);
    hidden.hiddenContent = true;
    const Path made = logs.GetPath(logs.GetNextId());
    Serve({Match(action), hidden});

    EXPECT_EQ(ReadText(calls), "CopyLog|" + made.string() + "\nCopyLogNoContent|Hidden\n");
    EXPECT_TRUE(logs.ListLogs().empty());
    const std::vector<uint32_t> types = RecordTypes(calls.string() + ".copy");
    ASSERT_GT(types.size(), 6U);
    EXPECT_EQ(types.front(), 0x820008U);
    EXPECT_THAT(std::span(types).last(6), ElementsAre(0x820004, 0x820003, 0x82000A, 0x820005, 0x820001, 0x820002));
}

TEST_F(ActionExecuterTest, VerifiesLogsOfTheOlderLayout) {
    using namespace std::string_literals;
    const Path path = home.folder / "a";
    const std::string unsignedPart = "\1\0\0\0\2\0\0\0xy"s;
    const std::string md5OfAbc(AsText(FromHex("902fbdd2b1df0c4f70b4a5d23525e932").value()));  // of "A" and "BC"
    const std::string signedPart = "\x10\0\7\0\x18\0\0\0\0\0\0\0\1\0\0\0"s + md5OfAbc + "\1\0\0\0\2\0\0\0B"s;
    EXPECT_EQ(CEncryptor::VerifySignature(path), DigestResult::CannotOpen);
    for (const auto& [content, result] : {std::pair{unsignedPart, DigestResult::NotSigned},
                                          {unsignedPart + signedPart + 'C', DigestResult::Intact},
                                          {unsignedPart + signedPart + 'c', DigestResult::Modified}}) {
        WriteText(path, content);
        EXPECT_EQ(CEncryptor::VerifySignature(path), result);
    }
}

}  // namespace
}  // namespace ql
