// Every command that stops or changes a live run, given under traffic while another thread looks on as the window
// does. It finds most under ThreadSanitizer.
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include "app/support/TestApp.h"
#include "core/Format.h"
#include "driver/support/VethLink.h"
#include "platform/Database.h"
#include "rules/db/RulesFile.h"

namespace ql::test {
namespace {

Frames MixedTraffic(int round) {
    const auto to = [round](uint16_t port) {
        const Host client = At(Format("10.0.%d.%d", 1 + round % 7, 1 + round % 200), 20000 + round % 20000);
        return TcpScript(client, At("10.0.0.80", port)).Handshake();
    };
    TcpScript mail = to(25);
    mail.Server("220 Hello\r\n").Client("MAIL FROM:<a@example>\r\n").Server("250 Yes\r\n");
    mail.Client("DATA\r\n").Server("354 Go on\r\n").Client(Format("To: %d@example\r\n\r\nText\r\n.\r\n", round));
    return mail.Server("250 Sent\r\n").Close().frames +
           to(80)
               .Client(Format("GET /%d HTTP/1.1\r\nHost: www.example\r\n\r\n", round))
               .Server("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<title>Busy</title>")
               .Close()
               .frames +
           to(21).Server("220 Left open\r\n").Client("USER ann\r\n").frames +
           Fragments(UdpFrame(At("10.0.0.80", 7), At("10.0.0.80", 7), std::string(100, 'x')), 48);
}

struct LiveCommands : testing::Test, VethLink, TestApp {
    void SetUp() override {
        Join(80);
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(Ip("link add monitor type veth peer name sender\nlink set monitor up\nlink set sender up"));
        cable = Descriptor(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0));
        const sockaddr_ll sender{.sll_family = AF_PACKET, .sll_ifindex = static_cast<int>(if_nametoindex("sender"))};
        ASSERT_EQ(bind(cable.Number(), reinterpret_cast<const sockaddr*>(&sender), sizeof sender), 0);
        CRegProfile(home.SettingsFile()).WriteString("Driver", "Adapters", "monitor");
        Start().GetTracing().StartTracing();
    }
    // The application's threads call this front end until they end: before it is destroyed.
    void TearDown() override { app.reset(); }

    void Send(const Frames& frames) const {
        for (const ByteBuffer& frame : frames) send(cable.Number(), frame.data(), frame.size(), 0);
    }

    void LookOn() {
        const CAnalyzer& analyzer = app->GetEngine().analyzer;
        for (const SessionViewItem& session : app->Control().Sessions().ChangesSince(0).rows) {
            session.sessionId % 2 == 0 ? analyzer.ShowSession(session) : analyzer.KillSession(session);
        }
        app->GetEngine().analyzer.GetInternalStat();
        app->Data().clients.ChangesSince(0);
        const auto tree = app->Data().trees.Visible(TreeKind::Sessions);
        for (const NodeId leaf : tree->ListLeaves(kRootNode, 0)) {
            if (const auto record = tree->GetLeafRecord(leaf))
                app->GetEngine().ruleTexts.GetRuleStrings(record->eventId);
        }
        app->GetSaver().Save();
    }

    void SetLogging(bool on) {
        RulesFile(workspace, app->Settings()).Open()->Execute("UPDATE Events SET Disabled = ?", {on ? 0 : 1});
        app->GetTracing().ApplyRules();
    }

    size_t Leaves() { return app->Data().trees.Sessions().LeafCount(); }
    bool GoesOnLogging() {
        return Eventually([this, before = Leaves()] { return Leaves() > before + 4; }, 60s);
    }

    Descriptor cable;
};

TEST_F(LiveCommands, RuleChangesPausesAndClearingUnderTrafficLeaveEveryLeafItsLog) {
    const WorkerThread traffic = StartThread("traffic", [this](const std::stop_token& stop) {
        for (int round = 0; SleepFor(5ms, stop); ++round) Send(MixedTraffic(round));
    });
    const WorkerThread window = StartThread("window", [this](const std::stop_token& stop) {
        while (SleepFor(30ms, stop)) LookOn();
    });

    Tracing& tracing = app->GetTracing();
    for (const ClearScope scope : {ClearScope::KeepStations, ClearScope::Everything, ClearScope::KeepStations}) {
        ASSERT_TRUE(GoesOnLogging());
        SetLogging(false);
        tracing.Pause();
        SetLogging(true);
        EXPECT_EQ(tracing.State(), TracingState::Paused);
        tracing.StartTracing();
        ASSERT_TRUE(GoesOnLogging());
        tracing.Pause();
        tracing.StartTracing();
        ASSERT_TRUE(GoesOnLogging());
        app->ClearWorkspace(scope);
    }
    ASSERT_TRUE(GoesOnLogging());
    tracing.StopTracing();

    const CTreeMDB& tree = app->Data().trees.Sessions();
    for (const NodeId leaf : tree.ListLeaves(kRootNode, 0)) {
        EXPECT_TRUE(app->Data().logs.Exists(tree.GetLeafRecord(leaf).value().logId));
    }
}

}  // namespace
}  // namespace ql::test
