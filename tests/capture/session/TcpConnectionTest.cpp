#include "capture/session/tcp/TcpParser.h"
#include "capture/session/tcp/TcpSession.h"
#include "capture/support/ParserHarness.h"

#include <gtest/gtest.h>

namespace ql::test {
namespace {

using namespace TcpFlag;

class TcpConnectionTest : public testing::Test, public ParserHarness {
protected:
    TcpConnectionTest() {
        Use<CTcpParser>(ParserId::DefaultTcp, "Test parser", CTcpParser::CreateSession<CTcpSession>);
        AddEvent();
    }

    /// What each session logged, as "client's bytes|server's bytes".
    std::vector<std::string> Logged() {
        std::vector<std::string> sessions;
        for (const LoggedSession& log : Logs()) {
            sessions.push_back(log.Sent(Direction::Client) + "|" + log.Sent(Direction::Server));
        }
        return sessions;
    }
    size_t OpenFlows() { return parser->Sessions().Count(); }
};

using Texts = std::vector<std::string>;

TEST_F(TcpConnectionTest, StartsWithASynOrDataButNotWithABareAckOrAnEnd) {
    Feed({TcpFrame(client, server, kAck, 1, 1), TcpFrame(client, server, kAck | kFin, 1, 1, "x"),
          TcpFrame(client, server, kRst, 1, 0)});
    EXPECT_EQ(OpenFlows(), 0U);

    TcpScript midway(client, server);
    Feed(midway.FromClient(kAck, "before ").FromClient(kAck, "any answer").Server("answer").Close());
    EXPECT_EQ(Logged(), Texts{"before any answer|answer"});
    EXPECT_EQ(OpenFlows(), 0U);
}

TEST_F(TcpConnectionTest, KeepsDataOnTheSynAndTheReplyToAHalfClosedClient) {
    TcpScript connection(client, server);
    connection.FromClient(kSyn, "early ").FromServer(kSyn | kAck).FromClient(kAck | kFin, "request");
    Feed(connection.Server("late reply").FromServer(kAck | kFin).FromClient(kAck));
    EXPECT_EQ(Logged(), Texts{"early request|late reply"});
    EXPECT_EQ(tcpCounters.started, 1U);
    EXPECT_EQ(tcpCounters.ended, 1U);
}

TEST_F(TcpConnectionTest, IgnoresForgedSegmentsOutsideTheWindow) {
    TcpScript connection = Connect();
    Say(connection, {Client("real ")});
    for (const uint32_t distance : {1U << 20, 1U << 30, 0U - (1U << 20)}) {
        const uint32_t sequence = connection.clientNext + distance;
        Feed({TcpFrame(connection.client, server, kRst, sequence, 0),
              TcpFrame(connection.client, server, kAck | kFin, sequence, connection.serverNext),
              TcpFrame(connection.client, server, kAck, sequence, connection.serverNext, "forged"),
              TcpFrame(connection.client, server, kSyn, sequence, 0, "forged"),
              TcpFrame(server, connection.client, kAck, connection.serverNext, sequence)});
    }
    Feed(connection.Client("data").FromServer(kAck, "unacknowledged").FromClient(kRst));
    EXPECT_EQ(Logged(), Texts{"real data|unacknowledged"});
}

TEST_F(TcpConnectionTest, AnEndThatThePeerNeverTookHidesNothing) {
    TcpScript connection = Connect();
    const auto forge = [&](uint8_t flags, std::string_view bytes = {}) {
        Feed({TcpFrame(connection.client, server, flags, connection.clientNext, connection.serverNext, bytes)});
    };
    forge(kPsh, "decoy");  // without ACK
    Feed(connection.Client("one "));
    forge(kAck | kFin);
    Feed(connection.Client("two ").FromClient(kAck, "three"));
    forge(kAck | kFin);
    Feed({TcpFrame(server, connection.client, kAck | kFin, connection.serverNext, connection.clientNext - 5)});
    Feed(connection.Client("four").Close());
    EXPECT_EQ(Logged(), (Texts{"one two three|", "four|"}));
}

TEST_F(TcpConnectionTest, AFinWaitsForTheRetransmissionOfWhatCameBeforeIt) {
    TcpScript connection = Connect();
    Feed(connection.FromClient(kAck | kFin));
    const uint32_t start = connection.serverNext;
    const ByteBuffer first = TcpFrame(server, connection.client, kAck, start, connection.clientNext, "first ");
    Feed({TcpFrame(server, connection.client, kAck | kFin, start + 6, connection.clientNext, "last"), first});
    EXPECT_EQ(Logged(), Texts{"|first last"});

    // The client lost it once more. That is no new session.
    Feed({first, TcpFrame(connection.client, server, kAck, connection.clientNext, start + 11)});
    EXPECT_EQ(OpenFlows(), 0U);
    EXPECT_EQ(Logs().size(), 1U);
}

TEST_F(TcpConnectionTest, AppliesTheWindowScale) {
    const ByteBuffer scale{3, 3, 7, 0};
    TcpScript connection(client, server);
    const auto syn = [&](uint8_t flags, uint32_t sequence, uint32_t acknowledgement) {
        return TcpHeader{
            .sequence = sequence, .acknowledgement = acknowledgement, .flags = flags, .options = scale, .payload = {}};
    };
    Feed({TcpFrame(client, server, syn(kSyn, connection.clientNext - 1, 0)),
          TcpFrame(server, client, syn(kSyn | kAck, connection.serverNext - 1, connection.clientNext))});
    Feed(connection.FromClient(kAck));

    std::string reply;
    for (char c = 'a'; c <= 'z'; ++c) {
        connection.FromServer(kAck, std::string(20000, c));
        reply.append(20000, c);
    }
    std::ranges::reverse(connection.frames);
    Feed(connection.Close());
    EXPECT_TRUE(Logged() == Texts{"|" + reply});
}

TEST_F(TcpConnectionTest, FillsWhatTheCaptureMissedWithBlanksInItsPlace) {
    TcpScript connection = Connect();
    connection.clientNext += 5;
    Feed(connection.Server("reply").Client("next"));
    connection.serverNext += 3 << 20;
    Feed(connection.FromClient(kAck).Server("after").Close());

    const LoggedSession log = Logs().at(0);
    EXPECT_EQ(log.records.at(1).data, "     ");
    EXPECT_EQ(log.Sent(Direction::Client), "     next");
    EXPECT_TRUE(log.Sent(Direction::Server) == "reply" + std::string(65536, ' ') + "after");
}

TEST_F(TcpConnectionTest, ASegmentThatIsCapturedAfterItsAcknowledgementIsNoLoss) {
    TcpScript connection = Connect();
    connection.Server("one ").Server("two ").Server("three");
    std::rotate(connection.frames.begin(), connection.frames.begin() + 1, connection.frames.end());
    Feed(connection.Client("thanks").Close());
    EXPECT_EQ(Logged(), Texts{"thanks|one two three"});
}

TEST_F(TcpConnectionTest, ATrickleOfForgedGapsDoesNotFillTheDisk) {
    for (int round = 0; round < 4; ++round, ++client.port) {
        for (uint32_t piece = 0; piece < 200; ++piece) Feed({TcpFrame(client, server, kAck, piece << 16, 1, "x")});
        parser->Sessions().CloseAllSessions();
    }
    size_t logged = 0;
    for (const std::string& session : Logged()) {
        EXPECT_EQ(std::ranges::count(session, 'x'), 200);
        logged += session.size();
    }
    EXPECT_GT(logged, GapFiller::kFullAllowance);
    EXPECT_LT(logged, GapFiller::kFullAllowance + (64 << 10));
}

TEST_F(TcpConnectionTest, ANewHandshakeOnTheSamePortsStartsANewSession) {
    TcpScript first(client, server);
    Feed(first.Handshake().Client("one"));
    TcpScript second(client, server);
    second.clientNext = 7;
    second.serverNext = 9;
    Feed(second.Handshake().Client("two").Close());
    EXPECT_EQ(Logged(), (Texts{"one|", "two|"}));
}

TEST_F(TcpConnectionTest, ReportsAnOverlapOnlyWhenItsBytesDiffer) {
    home.options.SetViolationSetting(ViolationKind::TcpOverlap, 0);
    TcpScript connection = Connect();
    const auto segment = [&](std::string_view bytes) {
        return TcpFrame(connection.client, server, kAck, connection.clientNext, connection.serverNext, bytes);
    };
    Feed({segment("good"), segment("good")});
    EXPECT_TRUE(violations.records.empty());
    Feed({segment("evil")});
    ASSERT_EQ(violations.records.size(), 1U);
    EXPECT_EQ(+violations.records[0].targetPort, server.port);
    parser->Sessions().CloseAllSessions();
    EXPECT_EQ(Logged(), Texts{"good|"});
}

TEST_F(TcpConnectionTest, TimesOutSoonerWithoutDataAndFlushesThen) {
    Connect();
    TcpScript used = Connect();
    Feed(used.Client("hello").FromServer(kAck, "pending"));
    Wait(119s);
    EXPECT_EQ(OpenFlows(), 2U);
    Wait(2s);
    EXPECT_EQ(OpenFlows(), 1U);
    Wait(1h);
    EXPECT_EQ(Logged(), Texts{"hello|pending"});
}

TEST_F(TcpConnectionTest, ASynFloodStaysWithinTheBudgetAndSparesSessionsWithData) {
    context.memoryLimit = 1 << 20;
    Use<CTcpParser>(ParserId::DefaultTcp, "Test parser", CTcpParser::CreateSession<CTcpSession>);
    AddEvent();
    TcpScript connection = Connect();
    Say(connection, {Client("before ")});
    for (uint16_t port = 1; port <= 5000; ++port) Feed({TcpFrame(At("10.9.9.9", port), server, kSyn, 1, 0)});
    EXPECT_LE(parser->Sessions().Memory().Used(), context.memoryLimit);

    Feed(connection.Client("and after").Close());
    EXPECT_EQ(Logged(), Texts{"before and after|"});
    parser->Sessions().CloseAllSessions();
    EXPECT_EQ(parser->Sessions().Memory().Used(), 0);
}

}  // namespace
}  // namespace ql::test
