#include <gmock/gmock.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "app/ConsoleLink.h"
#include "app/support/ConsoleClient.h"
#include "platform/Socket.h"
#include "support/TestHome.h"

namespace ql {
namespace {

using testing::HasSubstr;

/// Sends one message on a connection of its own and says what came back.
std::string Stranger(const Path& socket, uint32_t code, const std::string& data) {
    const Socket peer = Socket::ConnectLocal(socket);
    ByteBuffer message;
    for (const uint32_t word : {0u, code, 0u, static_cast<uint32_t>(data.size())}) Append(message, BytesOf(word));
    Append(message, AsBytes(data));
    peer.Send(message, 1s);
    return std::string(AsText(peer.Receive(2s).value_or(ByteBuffer{'?'})));
}

class ConsoleLinks : public testing::Test, protected TestHome {
protected:
    ConsoleLinks() {
        client.Ask(ActivationCode::ConsoleLogOff);
        instance.Serve([this](Activation) { return ++otherRequests, true; },
                       [this](Socket peer) { link.Accept(std::move(peer)); });
    }
    ~ConsoleLinks() override {
        instance.StopServing();
        link.Stop(1s);
    }

    std::string Log() const { return client.Log(); }
    bool Logged(std::string_view line) const { return client.Logged(line); }
    ProgramCall Client() const { return client.Call(); }
    Path SocketPath() const { return home.RuntimeFolder() / "KTA_App_Activate"; }

    test::ConsoleClient client{folder.Get(), home};
    SingleInstance instance{home};
    std::vector<std::pair<ActivationCode, std::string>> requests;
    std::mutex requestsMutex;
    int otherRequests = 0;
    ConsoleLink link{[] {
                         return ConsoleLogin{"/srv/workspace", "anna", "secret"};
                     },
                     [this](ActivationCode code, const std::string& name) {
                         const std::lock_guard lock(requestsMutex);
                         requests.emplace_back(code, name);
                     }};
};

TEST_F(ConsoleLinks, OurClientGetsTheAnswerTheLoginAndEachAlertAndItsRequestsCount) {
    ASSERT_TRUE(link.StartConsoleClient(Client()));
    ASSERT_TRUE(Eventually([&] { return Logged("1 1 0 1040 "); })) << Log();
    EXPECT_THAT(Log(), HasSubstr("key 0A00FF7801020304 args _w1 _k\n"));
    EXPECT_THAT(Log(), HasSubstr("0 14 " + std::to_string(getpid()) + " 0 \n"));
    // The four texts, each with its NUL.
    EXPECT_THAT(Log(),
                HasSubstr(" 2f7372762f776f726b737061636500616e6e610041444d494e4953545241544f52007365637265740000"));

    link.SendToConsole(ConsoleData::Alert, AsBytes("first"));
    link.NotifyConsole(ConsoleNotice::RulesReapplied);
    link.SendToConsole(ConsoleData::Alert, AsBytes("second"));
    ASSERT_TRUE(Eventually([&] { return Logged("1 2 0 6 7365636f6e64\n"); })) << Log();
    EXPECT_THAT(Log(), HasSubstr("1 2 0 5 6669727374\n0 15 3 0 \n1 2 0 6"));
    ASSERT_TRUE(Eventually([&] { return !requests.empty(); }));
    const std::lock_guard lock(requestsMutex);
    EXPECT_EQ(requests.front().first, ActivationCode::ConsoleLogOff);
}

TEST_F(ConsoleLinks, AClientStartedByAPassingThreadOutlivesIt) {
    // As the window does, which builds the application on a worker.
    std::jthread([&] { ASSERT_TRUE(link.StartConsoleClient(Client())); }).join();
    ASSERT_TRUE(Eventually([&] { return Logged("1 1 0 1040 "); })) << Log();
    link.SendToConsole(ConsoleData::Alert, AsBytes("later"));
    EXPECT_TRUE(Eventually([&] { return Logged("1 2 0 5 6c61746572\n"); })) << Log();
    EXPECT_TRUE(link.IsClientRunning());
}

TEST_F(ConsoleLinks, AnotherProcessThatAnnouncesItselfOrAsksGetsNothing) {
    ASSERT_TRUE(link.StartConsoleClient(Client()));
    ASSERT_TRUE(Eventually([&] { return Logged("1 1 0 1040 "); }));
    const std::string logBefore = Log();

    EXPECT_EQ(Stranger(SocketPath(), 13, ""), "");
    EXPECT_EQ(Stranger(SocketPath(), 17, std::string("admin\0", 6)), "");
    EXPECT_EQ(Stranger(SocketPath(), 18, ""), "");
    link.SendToConsole(ConsoleData::Alert, AsBytes("after"));
    ASSERT_TRUE(Eventually([&] { return Logged("1 2 0 5 6166746572\n"); }));
    // The client's link survived, and the strangers were neither linked nor served.
    EXPECT_EQ(Log().find("1 1 0 1040 ", logBefore.size()), std::string::npos);
    EXPECT_EQ(otherRequests, 0);
    // The client's own request may come late on a busy machine; the strangers' never come.
    EXPECT_TRUE(Eventually([&] {
        const std::lock_guard lock(requestsMutex);
        return requests.size() == 1;
    }));
    {
        const std::lock_guard lock(requestsMutex);
        EXPECT_EQ(requests.size(), 1u);
    }
    EXPECT_THAT(TraceText(), HasSubstr("announced itself as the console client and was ignored"));
    EXPECT_THAT(TraceText(), HasSubstr("console request 17 from process"));
}

TEST_F(ConsoleLinks, AStoppedClientLosesTheLinkWithoutHoldingUpTheSender) {
    ASSERT_TRUE(link.StartConsoleClient(Client()));
    ASSERT_TRUE(Eventually([&] { return Logged("1 1 0 1040 "); }));
    const pid_t client = std::stoi(Log().substr(std::string_view("pid ").size()));
    ASSERT_EQ(kill(client, SIGSTOP), 0);

    const ByteBuffer alert(60'000, 'a');
    const Duration start = Clock::Monotonic();
    for (int i = 0; i < 2000; ++i) link.SendToConsole(ConsoleData::Alert, alert);
    EXPECT_LT(Clock::Monotonic() - start, 1s);
    EXPECT_TRUE(Eventually(
        [&] { return TraceText().find("link to the console client was dropped") != std::string::npos; }, 10s));
    kill(client, SIGCONT);
}

TEST_F(ConsoleLinks, AClientThatDiesWithoutReadingLosesTheLinkAndNothingElse) {
    ASSERT_TRUE(link.StartConsoleClient(Client()));
    ASSERT_TRUE(Eventually([&] { return Logged("1 1 0 1040 "); }));
    const pid_t client = std::stoi(Log().substr(std::string_view("pid ").size()));
    ASSERT_EQ(kill(client, SIGSTOP), 0);
    // What it leaves unread resets the connection.
    link.SendToConsole(ConsoleData::Alert, AsBytes("unread"));
    SleepFor(100ms, {});
    ASSERT_EQ(kill(client, SIGKILL), 0);
    EXPECT_TRUE(Eventually(
        [&] { return TraceText().find("link to the console client was dropped") != std::string::npos; }, 10s));
}

TEST(ConsoleLoginRecord, TextsThatDoNotFitLeaveNoRecord) {
    // Four NULs and "ADMINISTRATOR" take 17 of the 1040 bytes.
    EXPECT_EQ(LoginRecord({std::string(1020, 'x'), "ab", "c"})->size(), 1040u);
    EXPECT_FALSE(LoginRecord({std::string(1020, 'x'), "ab", "cd"}));
}

}  // namespace
}  // namespace ql
