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

TEST_F(TcpConnectionTest, ASessionWithDataEndsAfterTheSessionTimeout) {
    struct Case {
        int32_t minutes;
        Duration stillOpen;
    };
    // The default is the hour that sessions always had; 0 stored by hand counts as one minute.
    for (const Case& c : {Case{60, 59min}, Case{5, 4min}, Case{0, 50s}}) {
        if (c.minutes != 60) home.options.sessionTimeoutMinutes = c.minutes;
        TcpScript used = Connect();
        Feed(used.Client("hello"));
        Wait(c.stillOpen);
        EXPECT_EQ(OpenFlows(), 1U) << c.minutes;
        Wait(c.stillOpen / 20 + 2min);
        EXPECT_EQ(OpenFlows(), 0U) << c.minutes;
    }
}

/// One end of a modelled connection: what it sent, which bytes the peer has, and which ones the capture saw.
struct ModelEnd {
    Host host;
    uint32_t first = 0;  ///< the number of its first data byte
    std::string sent;
    std::vector<bool> arrived;
    std::vector<bool> seen;

    size_t ArrivedInOrder() const { return std::ranges::find(arrived, false) - arrived.begin(); }
    /// What its peer holds, with a blank for each byte that the capture never saw.
    std::string Logged() const {
        std::string bytes = sent;
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = seen[i] ? bytes[i] : ' ';
        return bytes;
    }
};

// The network loses, repeats, joins and reorders segments, and the capture misses some frames and doubles others, but
// each sender goes on until its peer has everything. The end of the connection is captured.
TEST_F(TcpConnectionTest, LogsWhatEachReceiverGotWhateverTheNetworkAndTheCaptureDid) {
    for (unsigned seed = 0; seed < 300; ++seed) {
        std::mt19937 random(seed);
        const auto chance = [&](unsigned percent) { return random() % 100 < percent; };
        TcpScript handshake(client, server);
        handshake.clientNext = static_cast<uint32_t>(-(random() % 5000));  // near the wrap
        handshake.serverNext = random();
        Feed(handshake.Handshake());
        PerDirection<ModelEnd> ends;
        ends[Direction::Client] = {client, handshake.clientNext};
        ends[Direction::Server] = {server, handshake.serverNext};
        const auto acknowledgementOf = [&](Direction direction) {
            const ModelEnd& peer = ends[Opposite(direction)];
            return peer.first + static_cast<uint32_t>(peer.ArrivedInOrder());
        };
        const auto capture = [&](Frames& captured, ByteBuffer frame) {
            if (chance(12)) return;
            if (chance(5)) captured.push_back(frame);
            captured.push_back(std::move(frame));
        };

        const size_t turns = 1 + random() % 6;
        for (size_t turn = 0; turn < turns; ++turn) {
            const Direction sender = turn % 2 == 0 ? Direction::Client : Direction::Server;
            ModelEnd& end = ends[sender];
            const size_t start = end.sent.size();
            for (size_t length = 2 + random() % 3000; length > 0; --length) end.sent += char('a' + random() % 26);
            end.arrived.resize(end.sent.size());
            end.seen.resize(end.sent.size());
            // Segments of at least two bytes: a single lost byte at the end would look like a missed FIN.
            std::vector<size_t> bounds{start};
            while (bounds.back() < end.sent.size()) {
                const size_t next = bounds.back() + 2 + random() % 300;
                bounds.push_back(next + 2 > end.sent.size() ? end.sent.size() : next);
            }
            while (end.ArrivedInOrder() < end.sent.size()) {
                std::vector<std::pair<size_t, size_t>> copies;
                for (size_t i = 0; i + 1 < bounds.size(); ++i) {
                    const bool missing = !end.arrived[bounds[i]] || !end.arrived[bounds[i + 1] - 1];
                    if (!missing && !chance(5)) continue;
                    if (!copies.empty() && copies.back().second == bounds[i] && chance(30)) {
                        copies.back().second = bounds[i + 1];  // sent again as one
                    } else {
                        copies.emplace_back(bounds[i], bounds[i + 1]);
                    }
                }
                for (size_t i = 1; i < copies.size(); ++i) {
                    if (chance(20)) std::swap(copies[i - 1], copies[i]);
                }
                Frames captured;
                for (const auto& [from, to] : copies) {
                    const bool seen = !chance(10);
                    if (seen) std::fill(end.seen.begin() + from, end.seen.begin() + to, true);
                    if (!chance(15)) std::fill(end.arrived.begin() + from, end.arrived.begin() + to, true);
                    if (!seen) continue;
                    captured.push_back(TcpFrame(end.host, ends[Opposite(sender)].host, kAck | kPsh,
                                                end.first + static_cast<uint32_t>(from), acknowledgementOf(sender),
                                                std::string_view(end.sent).substr(from, to - from)));
                    if (chance(5)) captured.push_back(captured.back());
                }
                const ModelEnd& peer = ends[Opposite(sender)];
                capture(captured, TcpFrame(peer.host, end.host, kAck, peer.first + uint32_t(peer.sent.size()),
                                           acknowledgementOf(Opposite(sender))));
                // The capture may take an acknowledgement before what it acknowledges.
                if (captured.size() > 1 && chance(20)) std::swap(captured.back(), captured[captured.size() - 2]);
                Feed(captured);
            }
        }
        TcpScript closing(client, server);
        closing.clientNext = ends[Direction::Client].first + static_cast<uint32_t>(ends[Direction::Client].sent.size());
        closing.serverNext = ends[Direction::Server].first + static_cast<uint32_t>(ends[Direction::Server].sent.size());
        Feed(closing.Close());

        const Texts logged = Logged();
        ASSERT_EQ(logged.size(), seed + 1);
        ASSERT_EQ(logged.back(), ends[Direction::Client].Logged() + "|" + ends[Direction::Server].Logged())
            << "seed " << seed;
        ++client.port;
    }
}

TEST_F(TcpConnectionTest, ASynFloodStaysWithinTheBudgetAndSparesSessionsWithData) {
    context.memoryLimit = 1 << 20;
    const ActionPtr overload = std::make_shared<Action>(1, Action::kOrdinary, "Overload");
    context.overloadAction = [&] { return overload; };
    Use<CTcpParser>(ParserId::DefaultTcp, "Test parser", CTcpParser::CreateSession<CTcpSession>);
    AddEvent();
    TcpScript connection = Connect();
    Say(connection, {Client("before ")});
    for (uint16_t port = 1; port <= 5000; ++port) Feed({TcpFrame(At("10.9.9.9", port), server, kSyn, 1, 0)});
    EXPECT_LE(parser->Sessions().Memory().Used(), context.memoryLimit);

    // The sessions closed for the budget are counted, and the user is told once an alert interval, never in silence.
    const size_t open = OpenFlows();
    EXPECT_GT(context.closedForMemory, 0U);
    EXPECT_EQ(context.closedForMemory, 5001 - open);
    const auto boxes = home.notices.Of<notice::MessageBox>();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_NE(boxes[0].detail.find("sessions closed so far"), std::string::npos) << boxes[0].detail;
    std::vector<ActionPacket> alerts = Alerts();
    std::erase_if(alerts, [](const ActionPacket& alert) { return alert.alertClass != AlertClass::System; });
    ASSERT_EQ(alerts.size(), 1U);
    EXPECT_EQ(alerts[0].systemAlert, SystemAlert::NetworkOverload);
    EXPECT_EQ(alerts[0].action, overload);

    Feed(connection.Client("and after").Close());
    EXPECT_EQ(Logged(), Texts{"before and after|"});
    parser->Sessions().CloseAllSessions();
    EXPECT_EQ(parser->Sessions().Memory().Used(), 0);

    // The places of the sessions closed for memory count against no limit of traced sessions.
    parser->Sessions().SetMaxTracedSessions(1);
    ++client.port;
    TcpScript next = Connect();
    Feed(next.Client("next").Close());
    EXPECT_EQ(Logged().back(), "next|");
}

}  // namespace
}  // namespace ql::test
