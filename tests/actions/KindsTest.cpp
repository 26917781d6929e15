#include <gmock/gmock.h>

#include "actions/kinds/ActionAppendFile.h"
#include "actions/kinds/ActionArchiveLog.h"
#include "actions/kinds/ActionDefineBlocker.h"
#include "actions/kinds/ActionEMail.h"
#include "actions/kinds/ActionGrollemvinder.h"
#include "actions/kinds/ActionMessage.h"
#include "actions/kinds/ActionRun.h"
#include "actions/kinds/ActionSyslog.h"
#include "actions/support/ActionRig.h"
#include "outbox/support/Peers.h"

namespace ql {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

class KindsTest : public testing::Test, protected ActionRig {
protected:
    std::shared_ptr<Action> action = NewAction();
};

TEST_F(KindsTest, AHostileTitleIsOneArgumentAndOneLine) {
    const FakeProgram hook(home.folder.Get(), "hook");
    auto& run = action->Add<ActionRun>();
    run.program.Set(home.folder / "hook");
    run.arguments.Set(R"~(-t $(Title) "from $(ClientName)" "")~");
    auto& append = action->Add<ActionAppendFile>();
    append.file.Set(home.folder / "lines");
    append.text.Set("$(Title)");
    Serve({Match(action, "-rf \"; touch x;\n$(id)")});

    EXPECT_EQ(hook.Calls(), "[-t][ -rf \"; touch x; $(id)][from pc7][]\n");
    EXPECT_EQ(ReadText(home.folder / "lines"), "-rf \"; touch x; $(id)\r\n");
}

TEST_F(KindsTest, AFailingKindIsTracedAndStopsNoOther) {
    action->Add<ActionAppendFile>().file.Set(home.folder / "missing/lines");
    action->Add<ActionRun>().program.Set(home.folder / "missing-program");
    action->Add<ActionArchiveLog>();
    action->Add<ActionDefineBlocker>();
    Serve({Match(action), SessionEnd(action)});
    outbox.Stop();
    EXPECT_THAT(home.TraceText(), AllOf(HasSubstr("missing/lines"), HasSubstr("missing-program"),
                                        HasSubstr("Cannot archive a session log")));
    EXPECT_EQ(rules.blockers.size(), 1U);
}

TEST_F(KindsTest, ABlockerIsDefinedOnlyForKnownStationsAndServices) {
    action->Add<ActionDefineBlocker>().message.Set("Default Blocking Message");
    home.options.defaultBlockMessage.Set("No.");
    const ActionPacket known = Match(action);
    ActionPacket stranger = known, unmonitored = known, otherService = known;
    stranger.clientIp = {10, 0, 0, 99};
    unmonitored.serverStationId = kNoStation;
    otherService.serviceId = 99;
    Serve({stranger, unmonitored, otherService, known});

    const StationId client = clients.FindStation(known.clientIp, known.clientMac);
    EXPECT_THAT(rules.blockers, ElementsAre(CDefineBlockerRequest{client, known.urlHostId, OneRule::kService, "No."}));
}

TEST_F(KindsTest, ASenderAddsNoRecipient) {
    LinePeer server;
    server.ListenAsMailServer();
    home.options.useSmtp = true;
    home.options.smtpServer.Set(server.HostAndPort());
    action->Add<ActionEMail>().recipients.Set({"admin@example.org, boss@example.org", "$(SenderName)"});
    ActionPacket packet = Match(action);
    packet.senderId = users.GetId("x@evil.example,y@evil.example");
    Serve({packet});
    outbox.Stop();
    EXPECT_THAT(server.Heard(),
                AllOf(HasSubstr("TO:<admin@example.org>\nRCPT TO:<boss@example.org>\nDATA"), Not(HasSubstr("evil"))));
}

TEST_F(KindsTest, OurOwnSyslogTrafficRaisesAnAlertButNoFurtherDatagram) {
    LoopbackPort server(LoopbackPort::Type::Datagram);
    auto& syslog = action->Add<ActionSyslog>();
    syslog.host.Set(server.HostAndPort());
    syslog.message.Set("$(RuleName)");
    action->Add<ActionMessage>();
    Serve({Match(action)});
    EXPECT_EQ(server.Receive(), Format("<13>Feb  3 04:05:06 Vantrel Quenderlane-3[%d]: Watch the web", getpid()));

    ActionPacket echo = Match(action);
    echo.clientIp = echo.serverIp = server.Address().address;
    echo.clientPort = server.LastPeer().port;
    echo.serverPort = server.Address().port;
    Serve({echo});
    outbox.Stop();
    EXPECT_EQ(server.Receive(0ms), "");
    EXPECT_EQ(alerts.Count(), 2U);
}

TEST_F(KindsTest, TheAuditLibraryIsUsedOnceItIsThere) {
    setenv("QL_CALL_LOG", (home.folder / "calls").c_str(), 1);
    ActionPacket packet = Match(action);
    packet.ntUserId = users.GetId("SALES\\ann");
    packet.realServerId = servers.AddStation({.name = "real.example.org"});
    AuditSubmission submission = DescribeForAudit({packet, services.tables}, 'I', "a category that is too long", "");
    submission.host = "audit";
    submission.port = 5;

    AuditLibrary library(home.folder.Get());
    library.Submit(submission);
    std::filesystem::create_symlink(QL_MODULE_DIR "/libCallRecorder.so", home.folder / "libgvsubmit.so");
    library.Submit(submission);

    EXPECT_THAT(home.TraceText(), AllOf(HasSubstr("Error uploading gvsubmit.dll."), HasSubstr("GVSubmit returned 5.")));
    EXPECT_THAT(
        ReadText(home.folder / "calls"),
        AllOf(
            StartsWith("audit|SALES|ann|a category that is |QZ3_ClientDNSName=pc7|QZ3_ServerDNSName=real.example.org|"),
            HasSubstr("QZ3_ProxyName=www.example.org|QZ3_URL=http://www.example.org:80/a/b|"),
            EndsWith("QZ3_ClientIP=10.0.0.7|QZ3_ServerIP=203.0.113.9\n")));
}

}  // namespace
}  // namespace ql
