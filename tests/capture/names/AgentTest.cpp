#include <gtest/gtest.h>

#include <cstdio>

#include "capture/names/GVCPClient.h"
#include "platform/ByteWriter.h"
#include "support/TestHome.h"

namespace ql {
namespace {

using namespace std::string_literals;

ByteBuffer Message(uint8_t flags, uint16_t type, std::string_view body = {}, int32_t status = 0) {
    ByteBuffer message;
    ByteWriter out(message);
    out.U32LE(11 + body.size());
    out.U8(flags);
    out.U16LE(type);
    out.I32LE(status);
    out.Text(body);
    return message;
}

std::string User(const std::string& source) {
    return static_cast<char>(source.size()) + source + "\6b\0o\0b\0"s + "unread!" + "\x08\x0A\0\0\7more"s + "macmac";
}

class AgentDialogue : public testing::Test {
protected:
    CGVCPConnection Connect() {
        return {{{10, 0, 0, 1}, 7779}, cipher, [this](const UserLogon& logon) { logons.push_back(logon); }};
    }

    TestHome home;
    const CBlowfish cipher{"key"};
    std::vector<UserLogon> logons;
};

TEST_F(AgentDialogue, IsEncipheredAfterTheHelloAndMayBeCutAnywhere) {
    ByteBuffer stream = Message(1, 1, "\3\1\1");
    for (ByteBuffer message : {Message(0, 1), Message(1, 2, "\1" + User("ntras")), Message(1, 2, "\1" + User("other")),
                               Message(2, 4, "12345678" + User("NTPDC")), Message(0, 4, "12345678" + User("NTPDC")),
                               Message(1, 2, "\2" + User("NTPDC"))}) {
        cipher.EncryptBuffer(std::span(message).subspan(4));
        Append(stream, message);
    }
    for (const size_t piece : {size_t{1}, stream.size()}) {
        logons.clear();
        CGVCPConnection connection = Connect();
        for (ByteReader in(stream); !in.AtEnd();) ASSERT_TRUE(connection.Receive(in.Bytes(piece)));

        ByteBuffer requests = connection.TakeRequests();
        ASSERT_EQ(requests.size(), 14u + 16u);
        const MutableBytes subscribe = std::span(requests).subspan(14);
        cipher.DecryptBuffer(subscribe.subspan(4));
        EXPECT_EQ(AsText(subscribe), "\x10\0\0\0\4\0\0\0\0\0\2\0\0\0\3\0"s);

        ASSERT_EQ(logons.size(), 3u);
        EXPECT_EQ(logons[0].user, "bob");
        EXPECT_EQ(logons[0].kind, LogonKind::RemoteAccess);
        EXPECT_EQ(logons[0].ip, Ipv4Address(10, 0, 0, 7));
        EXPECT_EQ(AsText(logons[0].mac.bytes), "macmac");
        EXPECT_TRUE(logons[1].logon);
        EXPECT_FALSE(logons[2].logon);
    }
    EXPECT_NE(home.TraceText().find("invalid source type 'other'"), std::string::npos);
}

TEST_F(AgentDialogue, EndsAtWhatItCannotAccept) {
    const ByteBuffer messages[] = {
        Message(1, 1, "\2\1\0"s),
        Message(0, 1, "", 5),
        Message(1, 3),
        Message(0, 2),
        Message(1, 2,
                "\1\5NTPDC\xFF"
                "b"),
        Message(1, 2, "\1" + User("NTPDC").substr(0, 30)),
        Message(1, 2, std::string(5000, 'x')),
        ByteBuffer{3, 0, 0, 0},
    };
    for (const ByteBuffer& message : messages) EXPECT_FALSE(Connect().Receive(message)) << &message - messages;
    EXPECT_TRUE(logons.empty());
    EXPECT_NE(home.TraceText().find("GVCP agent at 10.0.0.1:7779. Err:status 5"), std::string::npos);
}

TEST(AgentClient, LearnsLogonsFromAnAgentAndSurvivesOneThatIsDown) {
    TestHome home;
    const std::unique_ptr<FILE, int (*)(FILE*)> agent(
        popen("python3 '" QL_SOURCE_DIR "/tests/capture/names/fixtures/agent.py' alice@10.0.0.1", "r"), pclose);
    uint16_t port = 0;
    ASSERT_EQ(fscanf(agent.get(), "%hu", &port), 1);
    const AgentAddress up{"127.0.0.1", port};
    const AgentAddress down{"127.0.0.1", 1};
    ASSERT_TRUE(SaveAgentList(home.settings, {true, {down, up}}));

    Locked<std::string> user;
    const CGVCPClient client(LoadAgentList(home.settings).agents, CBlowfish("key"),
                             [&](const UserLogon& logon) { user.Set(logon.user); });
    EXPECT_TRUE(Eventually([&] { return user.Get() == "alice"; }));
    EXPECT_EQ(client.GetAgentStatus(up), AgentStatus::LoggedOn);
    EXPECT_EQ(client.GetAgentStatus({"localhost", port}), AgentStatus::LoggedOn);
    EXPECT_EQ(client.GetAgentStatus({"127.0.0.2", port}), AgentStatus::NotConnected);
    EXPECT_TRUE(Eventually([&] { return client.GetAgentStatus(down) == AgentStatus::NotConnected; }));
    EXPECT_NE(home.TraceText().find("Error connecting to GVCP agent at 127.0.0.1:1."), std::string::npos);
}

TEST(AgentList, ReadsWhatAnotherProgramWroteAndStopsWhereTheValueIsCutShort) {
    struct Case {
        const char* what;
        std::string value;
        AgentList expected;
    };
    const AgentAddress dc1{"dc1", 7779};
    const Case cases[] = {
        {"whole",
         "\x01"
         "dc1\0\x63\x1E"
         "dc2\0\x40\x1F\0"s,
         {true, {dc1, {"dc2", 8000}}}},
        {"empty", ""s, {false, {}}},
        {"without its empty name",
         "\x01"
         "dc1\0\x63\x1E"s,
         {true, {dc1}}},
        {"in a port",
         "\x01"
         "dc1\0\x63\x1E"
         "dc2\0\x40"s,
         {true, {dc1}}},
        {"in a name",
         "\x01"
         "dc1\0\x63\x1E"
         "dc2"s,
         {true, {dc1}}},
    };
    for (const Case& c : cases) {
        TestHome home;
        ASSERT_TRUE(home.settings.WriteBinary("PDC", "PDC", AsBytes(c.value)));
        const AgentList read = LoadAgentList(home.settings);
        EXPECT_EQ(read.useAgents, c.expected.useAgents) << c.what;
        EXPECT_EQ(read.agents, c.expected.agents) << c.what;
    }
}

}  // namespace
}  // namespace ql
