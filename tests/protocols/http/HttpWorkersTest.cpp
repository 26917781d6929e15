// The web parser spread over several workers, fed through its queue as the analyzer feeds it.
#include <gmock/gmock.h>

#include <map>
#include <set>

#include "capture/intake/OverloadValve.h"
#include "core/MemoryPool.h"
#include "protocols/support/WebHarness.h"

namespace ql::test {
namespace {

constexpr size_t kConnections = 48;
constexpr size_t kExchanges = 3;
constexpr size_t kSpread = 4;

std::string PathOf(size_t connection, size_t exchange) {
    return Format("/c%d/e%d", connection, exchange);
}

class HttpWorkersTest : public testing::Test {
protected:
    /// What the client and the server sent, of each logged session.
    using Logged = std::multiset<std::pair<std::string, std::string>>;

    /// Frames of all the connections taken turn about, so that every worker has several of them open at once.
    static Frames Interleaved(WebHarness& web) {
        std::vector<Frames> each;
        for (size_t connection = 0; connection < kConnections; ++connection) {
            TcpScript script(web.client, web.server);
            ++web.client.port;
            script.Handshake();
            for (size_t exchange = 0; exchange < kExchanges; ++exchange) {
                script.Client(Get(PathOf(connection, exchange)));
                script.Server(Reply(Format("page %d of connection %d", exchange, connection)));
            }
            each.push_back(std::move(script.Close().frames));
        }
        Frames frames;
        for (size_t turn = 0; frames.size() < kConnections * each.front().size(); ++turn) {
            for (const Frames& connection : each) frames.push_back(connection.at(turn));
        }
        return frames;
    }

    void Post(WebHarness& web, const Frames& frames, size_t batchSize = 64) {
        for (size_t first = 0; first < frames.size(); first += batchSize) {
            PacketBatch batch;
            for (size_t i = first; i < std::min(frames.size(), first + batchSize); ++i)
                batch.packets.push_back(web.Decode(frames[i]).CopyTo(pool));
            batch.ticket = valve.AddQueued(kBacklogOfPacket * batch.packets.size() + first % 3);
            EXPECT_EQ(web.parser->PostPackets(std::move(batch)), 0U);
        }
    }

    /// Checks that each connection's sessions ended, and raised their alerts, in the order of their requests.
    static void ExpectOrderOfEachConnection(WebHarness& web, const std::vector<ActionPacket>& packets) {
        std::map<LogId, std::string> requests;
        for (const LoggedSession& log : web.Logs()) requests[log.id] = log.Sent(Direction::Client);
        std::map<size_t, std::vector<size_t>> exchanges;
        for (const ActionPacket& packet : packets) {
            size_t connection = 0;
            size_t exchange = 0;
            ASSERT_EQ(
                std::sscanf(requests[packet.SessionLog().value()].c_str(), "GET /c%zu/e%zu", &connection, &exchange),
                2);
            exchanges[connection].push_back(exchange);
        }
        ASSERT_EQ(exchanges.size(), kConnections);
        for (const auto& [connection, order] : exchanges)
            EXPECT_THAT(order, testing::ElementsAre(0, 1, 2)) << connection;
    }

    Logged Replay(size_t workers) {
        WebHarness web({}, workers);
        EXPECT_EQ(web.parser->WorkerCount(), workers);
        web.ShowBinaries();
        web.AddEvent();
        EXPECT_TRUE(web.parser->Start());
        Post(web, Interleaved(web));
        EXPECT_TRUE(Eventually([&] { return web.Finished().size() == kConnections * kExchanges; }));
        // Each worker gives back its share of every batch, and the shares add up to the whole.
        EXPECT_TRUE(Eventually([&] { return valve.BytesInUse() == 0; })) << valve.BytesInUse();
        web.parser->Stop();

        ExpectOrderOfEachConnection(web, web.Finished());
        ExpectOrderOfEachConnection(web, web.Alerts());
        Logged logged;
        for (const LoggedSession& log : web.Logs())
            logged.emplace(log.Sent(Direction::Client), log.Sent(Direction::Server));
        return logged;
    }

    static constexpr size_t kBacklogOfPacket = 1000;

    OverloadValve valve{[](DeliveryModes) {}, [] { return true; }};
    CMemoryPool pool{2048, 4096};  ///< outlives the harnesses, whose queues hold its blocks
};

TEST_F(HttpWorkersTest, EachSessionKeepsItsOrderAndTheLogsAreThoseOfOneWorker) {
    const Logged one = Replay(1);
    EXPECT_EQ(one.size(), kConnections * kExchanges);
    EXPECT_EQ(one.count({Get(PathOf(7, 2)), Reply("page 2 of connection 7")}), 1U);
    EXPECT_EQ(Replay(kSpread), one);
}

TEST_F(HttpWorkersTest, TheWorkersAreOneParserToItsFiguresAndItsLimits) {
    WebHarness web({}, kSpread);
    web.home.settings.WriteInt("ANConfig\\HTTP parser", "MaxTracedSessions", 20);
    web.AddEvent();
    ASSERT_TRUE(web.parser->Start());
    Frames frames;
    for (size_t connection = 0; connection < 2 * kConnections; ++connection) {
        TcpScript script(web.client, web.server);
        ++web.client.port;
        std::ranges::move(script.Handshake().Client(Get(PathOf(connection, 0))).frames, std::back_inserter(frames));
    }
    Post(web, frames);
    ASSERT_TRUE(Eventually([&] { return web.parser->GetStats().queuedPackets == 0; }));
    ASSERT_TRUE(Eventually([&] { return web.parser->GetStats().sessions == 20; }));
    EXPECT_GT(web.parser->GetStats().heapBytes, 0U);

    web.parser->Pause();
    EXPECT_TRUE(Eventually([&] { return web.parser->GetStats().sessions == 0; }));
    web.parser->Stop();
}

}  // namespace
}  // namespace ql::test
