#include "capture/support/ParserHarness.h"
#include "core/MemoryPool.h"
#include "platform/ByteReader.h"
#include "protocols/generic/DefaultParsers.h"
#include "protocols/nfs/NFSParsers.h"
#include "store/tree/TreeNode.h"

#include <gtest/gtest.h>

namespace ql::test {
namespace {

class DefaultParsersTest : public testing::Test, public ParserHarness {
protected:
    DefaultParsersTest() { Use<CDefaultTcpParser>(); }

    static TestEvent Keyword(std::string text, std::optional<std::string> blockWith = {}) {
        return {.condition = Condition::Text, .params = {CRuleParam::OfText(std::move(text))}, .blockWith = blockWith};
    }
    void Command(SessionCommand command) {
        parser->Sessions().OnCommand(command, home.notices.Of<notice::SessionStarted>().back().item.sessionId);
    }
    static TcpHeader TcpOf(const ByteBuffer& frame) { return *ReadTcpHeader(ReadIpHeader(DatagramOf(frame))->payload); }
};

TEST_F(DefaultParsersTest, AMatchedSessionIsLoggedAndReportedTwice) {
    Clock::Set(1000);
    clientUser = userNames.GetId("alice");
    AddEvent(Keyword("absent"));
    const EventId first = AddEvent(Keyword("needle"));
    AddEvent(Keyword("needle"));
    TcpScript connection = Connect();
    Say(connection, {Client("a needle"), Server("another needle")});
    Clock::Set(1005);
    Close(connection);

    const LoggedSession log = Logs().at(0);
    ASSERT_EQ(log.records.size(), 4U);
    EXPECT_EQ(log.records[0].type, LogRecordType::TcpAddresses);
    const auto addresses = ByteReader(AsBytes(log.records[0].data)).Read<SessionAddressBlock>();
    EXPECT_EQ(addresses.serverPort, server.port);
    EXPECT_EQ(addresses.client.Name(), "10.0.0.1");
    EXPECT_EQ(log.Of(LogRecordType::UserName).at(0), "alice");
    EXPECT_EQ(log.Of(LogRecordType::ServerData).at(0), "another needle");

    const std::vector<ActionPacket> packets = actions.Packets();
    ASSERT_EQ(packets.size(), 2U);
    EXPECT_TRUE(packets[0].runKinds && !packets[0].finished && packets[1].finished && !packets[1].runKinds);
    EXPECT_EQ(packets[0].clientPort, connection.client.port);
    EXPECT_EQ(packets[1].recordCode, TreeFlag::kEnded);
    const EventRecord expected{.sessionType = SessionType::Other,
                               .client = clients.FindStation(client.address, client.mac),
                               .server = servers.FindStation(server.address, server.mac),
                               .startTime = 1000,
                               .eventId = first,
                               .lastTime = 1005,
                               .serviceOrActivity = kServiceId,
                               .logId = log.id,
                               .clientUser = clientUser};
    EXPECT_EQ(packets[1].record, expected);
    EXPECT_EQ(home.notices.Of<notice::SessionEnded>().size(), 1U);
}

TEST_F(DefaultParsersTest, EventsForOtherClientsOrSessionTypesAndEmptySessionsLeaveNoLog) {
    AddEvent({.client = std::make_shared<CNetObject>(NetObjectRow{.type = NetObjectType::Group}, network)});
    AddEvent({.sessionTypeMask = SessionTypeMask::kMessage});
    Play({Client(std::string(300000, 'x'))});
    AddEvent();
    Play({});
    EXPECT_TRUE(Logs().empty());
    EXPECT_TRUE(actions.Packets().empty());
}

TEST_F(DefaultParsersTest, AKeywordSentByteByByteBlocksAtItsLastByteAndOnce) {
    const EventId event = AddEvent(Keyword("forbidden", "Go away"));
    TcpScript connection = Connect();
    Say(connection, {Server("hi"), Client("forbidde")}, Cut::ByteByByte);
    EXPECT_TRUE(blocks.sent.empty());
    Say(connection, {Client("n")});
    const uint32_t blockedAt = connection.clientNext;
    Say(connection, {Client("forbidden, and already under way")});

    ASSERT_EQ(blocks.sent.size(), 1U);
    EXPECT_EQ(blocks.sent[0].event, event);
    const BlockFrames& frames = blocks.sent[0].frames;
    EXPECT_EQ(AsText(TcpOf(frames.front()).payload), service->FormatBlockMsg("Go away"));
    EXPECT_EQ(TcpOf(frames.front()).sequence, connection.serverNext);
    EXPECT_EQ(TcpOf(frames.back()).sequence, blockedAt);
    EXPECT_EQ(Alerts().size(), 1U);
    EXPECT_EQ(Logs().at(0).Sent(Direction::Client), "forbidden");
}

TEST_F(DefaultParsersTest, ALongSessionStaysSmallAndALateRuleStillSeesItsStart) {
    TcpScript connection = Connect();
    std::string sent = "needle";
    while (sent.size() < 4 << 20) sent += std::to_string(random());
    Say(connection, {Server(sent)});
    EXPECT_LT(parser->Sessions().Memory().Used(), 256 << 10);

    AddEvent(Keyword("needle"));
    Say(connection, {Client("thanks")});
    EXPECT_TRUE(Alerts().empty());
    Close(connection);
    EXPECT_TRUE(Logs().at(0).Sent(Direction::Server) == sent);
}

TEST_F(DefaultParsersTest, TheUserCanShowLogAndKillAnOpenSession) {
    TcpScript connection = Connect();
    Say(connection, {Client("hello")});
    Command(SessionCommand::Show);
    const notice::SessionDataDump dump = home.notices.Of<notice::SessionDataDump>().at(0);
    EXPECT_EQ(dump.logId, kNoLog);
    EXPECT_EQ(AsText(dump.entries), std::string("\x65\0\x65\0\5\0\0\0hello", 13));

    Command(SessionCommand::Log);
    EXPECT_EQ(Alerts().at(0).eventId, BuiltInEvent::kUserIntervention);
    Command(SessionCommand::Log);
    blocks.works = false;
    Command(SessionCommand::Kill);
    EXPECT_EQ(home.notices.Of<notice::SessionCommandFailed>().size(), 2U);
    EXPECT_TRUE(Finished().empty());

    blocks.works = true;
    Command(SessionCommand::Kill);
    EXPECT_EQ(blocks.sent.size(), 1U);
    EXPECT_EQ(home.notices.Of<notice::SessionEnded>().size(), 1U);
    EXPECT_EQ(Logs().at(0).Sent(Direction::Client), "hello");
}

TEST_F(DefaultParsersTest, AUdpSessionEndsAtItsHundredthDatagramOrAfterTwoMinutes) {
    Use<CDefaultUdpParser>();
    AddEvent();
    Feed({UdpFrame(server, client, "")});
    for (int i = 0; i < 100; ++i) Feed({UdpFrame(client, server, "ping")});
    ASSERT_EQ(Logs().size(), 1U);
    EXPECT_EQ(Logs()[0].records.at(0).type, LogRecordType::UdpAddresses);
    EXPECT_EQ(Logs()[0].Of(LogRecordType::ClientData).size(), 99U);

    Command(SessionCommand::Kill);
    EXPECT_EQ(home.notices.Of<notice::SessionCommandFailed>().size(), 1U);
    Wait(121s);
    EXPECT_EQ(Logs().size(), 2U);
}

TEST_F(DefaultParsersTest, NfsIsCheckedInBlocksOf64KB) {
    Use<CNFSTcpParser>();
    AddEvent(Keyword("needle"));
    TcpScript connection = Connect();
    Say(connection, {Client("needle"), Server(std::string(65535 - 6, 'x'))});
    EXPECT_TRUE(Alerts().empty());
    Say(connection, {Server("x")});
    EXPECT_EQ(Alerts().size(), 1U);
}

// Each command reaches the session on whichever worker holds it; a session that none holds is told of once.
TEST(SpreadParserTest, CommandsFindTheirSessionsOnAnyWorker) {
    ParserHarness harness;
    harness.Use<CTcpParser>(ParserId::DefaultTcp, "Default TCP parser", CTcpParser::CreateSession<CDefaultTcpSession>,
                            4);
    harness.AddEvent();
    ASSERT_TRUE(harness.parser->Start());
    CMemoryPool pool{2048, 256};
    PacketBatch batch;
    for (int connection = 0; connection < 16; ++connection) {
        TcpScript script(harness.client, harness.server);
        ++harness.client.port;
        for (const ByteBuffer& frame : script.Handshake().Client("hello").frames)
            batch.packets.push_back(harness.Decode(frame).CopyTo(pool));
    }
    harness.parser->PostPackets(std::move(batch));
    const auto started = [&] { return harness.home.notices.Of<notice::SessionStarted>(); };
    ASSERT_TRUE(Eventually([&] { return started().size() == 16; }));

    for (const notice::SessionStarted& session : started())
        EXPECT_TRUE(harness.parser->KillSession(session.item.sessionId));
    EXPECT_TRUE(harness.parser->KillSession(1'000'000));
    EXPECT_TRUE(Eventually([&] { return harness.home.notices.Of<notice::SessionEnded>().size() == 16; }));
    EXPECT_TRUE(Eventually([&] { return !harness.home.notices.Of<notice::SessionCommandFailed>().empty(); }));
    harness.parser->Stop();
    const auto failed = harness.home.notices.Of<notice::SessionCommandFailed>();
    ASSERT_EQ(failed.size(), 1U);
    EXPECT_EQ(failed[0].sessionId, 1'000'000);
    EXPECT_EQ(harness.blocks.sent.size(), 16U);
}

}  // namespace
}  // namespace ql::test
