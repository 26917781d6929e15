#include <gmock/gmock.h>

#include "protocols/http/HTTPSession.h"
#include "protocols/http/HttpConnection.h"
#include "protocols/support/Recording.h"
#include "protocols/support/WebHarness.h"

namespace ql::test {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Pair;
using testing::StartsWith;

const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n";
const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

class HttpConnectionTest : public testing::Test, public WebHarness {
protected:
    /// What the client and the server sent.
    using Exchanges = std::vector<std::pair<std::string, std::string>>;

    HttpConnectionTest() {
        ShowBinaries();
        AddEvent();
    }

    Exchanges TakeLogged() {
        Exchanges exchanges;
        for (const LoggedSession& log : Logs()) {
            if (log.id <= m_lastTaken) continue;
            exchanges.emplace_back(log.Sent(Direction::Client), log.Sent(Direction::Server));
            m_lastTaken = log.id;
        }
        return exchanges;
    }

    /// What the dialogue leaves in the logs, which must be the same however it is cut.
    Exchanges Logged(const Dialogue& dialogue) {
        Play(dialogue);
        const Exchanges whole = TakeLogged();
        for (const Cut cut : {Cut::ByteByByte, Cut::AtRandom}) {
            Play(dialogue, cut);
            EXPECT_EQ(TakeLogged(), whole);
        }
        return whole;
    }

    /// The peer receives and acknowledges bytes that the capture does not see.
    static void Miss(TcpScript& connection, uint32_t serverBytes) {
        connection.serverNext += serverBytes;
        connection.FromClient(TcpFlag::kAck);
    }

private:
    LogId m_lastTaken = kNoLog;
};

TEST_F(HttpConnectionTest, ARecordedConnectionGivesASessionForEachRequest) {
    const Exchanges logged = Logged(LoadRecording("http-kept-alive"));
    const std::string sample = "\r\n\r\nMZ" + std::string(HTTPSession::kContentSample - 2, 'x');
    EXPECT_THAT(logged, ElementsAre(Pair(StartsWith("GET /one.html"), EndsWith("All about one.</body></html>\n")),
                                    Pair(StartsWith("HEAD /two.html"), EndsWith("bytes\r\n\r\n")),
                                    Pair(StartsWith("GET /chunked/"), HasSubstr("\r\n\r\n<html>")),
                                    Pair(StartsWith("GET /tool.exe"), EndsWith(sample)),
                                    Pair(StartsWith("GET /missing.html"), StartsWith("HTTP/1.1 404")),
                                    Pair(EndsWith("nnn"), StartsWith(kContinue + "HTTP/1.1 200")),
                                    Pair(StartsWith("GET /three.html"), HasSubstr("All about three."))));
    EXPECT_THAT(logged.at(5).first, HasSubstr("Authorization: Basic " + std::string(20, '*') + "\r\n"));
    EXPECT_EQ(miscTexts.GetText(Alerts().at(5).titleId), "POST - Stored");
}

TEST_F(HttpConnectionTest, PipelinedRequestsArePairedWithTheirRepliesInOrder) {
    const std::string post =
        "POST /b HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n12\r\nGET / HTTP/1.1\r\n\r\n\r\n0\r\n\r\n";
    const std::string unchanged = "HTTP/1.1 304 Not Modified\r\nContent-Length: 99\r\n\r\n";
    const std::string untilClose = "HTTP/1.0 200 OK\nContent-Type: text/html\n\n" + Reply("in the page");
    EXPECT_EQ(
        Logged({Client(Get("/a") + post + "\r\n" + Get("/c") + "GET /d H"), Server(Reply("A") + Reply("B")),
                Client("TTP/1.0\n\n"), Server(unchanged + untilClose)}),
        (Exchanges{
            {Get("/a"), Reply("A")}, {post, Reply("B")}, {Get("/c"), unchanged}, {"GET /d HTTP/1.0\n\n", untilClose}}));
}

TEST_F(HttpConnectionTest, ChunksLoseTheirFramingAndBrokenOnesNothing) {
    const std::pair<std::string, std::string> cases[] = {
        {"3;note=\"a very long extension\"\r\nabc\r\n0000000000000000000A\r\n0\r\n\r\n56789\r\n0\r\nSum: 1\r\n\r\n",
         "abc0\r\n\r\n56789"},
        {"3\nabc\n0\n\n", "abc"},
        {"3\r\nabc\r\n<p>no size</p>", "abc<p>no size</p>"},
        {"FFFFFFFFFFFFFFFFF\r\nrest", "FFF\r\nrest"},
    };
    for (const auto& [body, content] : cases) {
        EXPECT_EQ(Logged({Client(Get("/a")), Server(kChunkedHead + body), Client(Get("/b")), Server(Reply("B"))}),
                  (Exchanges{{Get("/a"), kChunkedHead + content}, {Get("/b"), Reply("B")}}));
    }
}

TEST_F(HttpConnectionTest, NoCredentialsReachALog) {
    const std::string refusal = "HTTP/1.1 401 Who?\r\nContent-Length: 0\r\n\r\n";
    const std::string field = "Authorization: Basic s3cr3t\r\n\r\n";
    const std::string start = "GET / HTTP/1.1\r\n";
    const auto padding = [&](size_t before) {
        return start + std::string(HttpHeadReader::kMaxLength - start.size() - before - 1, 'p') + "\n";
    };
    const Dialogue cases[] = {
        {Client("GET ftp://bob:s3cr3t@files.example/ HTTP/1.1\r\nReferer: http://bob:s3cr3t@a.example/\r\n\r\n")},
        {Client(start + "proxy-authorization:Digest user=bob,\r\n\tresponse=s3cr3t\r\nAuthorization: s3cr3t\r\n\r\n")},
        {Client("GET http://bob:s3cr3t")},
        {Client(padding(5) + field)},
        {Client(padding(22) + field)},
        {Client(start + "Authorization: Basic "), Server(refusal), Client("s3cr3t\r\n\r\n")},
        {Client("PUT / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 999\r\n\r\n"), Server(refusal),
         Client(start + field)},
        {Client("CONNECT a.example:80 HTTP/1.1\r\n\r\n"), Server("HTTP/1.1 200 Go\r\n\r\n"), Client(start + field)},
    };
    for (const Dialogue& dialogue : cases) {
        EXPECT_THAT(Logged(dialogue).back().first, HasSubstr("***"));
        ASSERT_FALSE(AnyLogHolds("cr3t")) << dialogue.front().bytes.substr(0, 60);
    }
    EXPECT_EQ(miscTexts.GetText(Alerts().at(0).titleId), "ftp://files.example/");
}

TEST_F(HttpConnectionTest, ATunnelAndWhatIsNoHttpStayInOneSessionAsPlainBytes) {
    const std::string connect = "CONNECT a.example:443 HTTP/1.1\r\n\r\n";
    const std::string accepted = "HTTP/1.1 200 Go\r\n\r\n";
    const std::string switched = "HTTP/1.1 101 Switching\r\n\r\n";
    EXPECT_EQ(Logged({Client(connect + "\x16\x03"), Server(accepted + "hi"), Client(Get("/")), Server(Reply("A"))}),
              (Exchanges{{connect + "\x16\x03" + Get("/"), accepted + "hi" + Reply("A")}}));
    EXPECT_EQ(Logged({Client(Get("/")), Server(switched + "\x81"), Client(Get("/b"))}),
              (Exchanges{{Get("/") + Get("/b"), switched + "\x81"}}));
    EXPECT_EQ(
        Logged({Server("unasked"), Client("SSH-2.0\r\n"), Server("SSH-2.0\r\n"), Client("\n\nkeys"), Server("too")}),
        (Exchanges{{"SSH-2.0\r\n\n\nkeys", "SSH-2.0\r\ntoo"}}));
    EXPECT_THAT(Logged({Client("  \r\n "), Server(Reply("A"))}), ElementsAre());
}

TEST_F(HttpConnectionTest, AnEarlyReplyLeavesTheRestOfTheUploadInItsSession) {
    const std::string put = "PUT /a HTTP/1.1\r\nContent-Length: 4\r\n\r\n";
    EXPECT_EQ(Logged({Client(put + "12"), Server(Reply("A")), Client("34" + Get("/b")), Server(Reply("B"))}),
              (Exchanges{{put + "1234", Reply("A")}, {Get("/b"), Reply("B")}}));
}

TEST_F(HttpConnectionTest, ARequestHeadRefusedBeforeItsEndKeepsAllItsBytesInItsExchange) {
    const std::string refusal = "HTTP/1.1 400 Bad Request\r\nContent-Length: 4\r\n";
    const std::string closing = refusal + "Connection: close\r\n\r\nnope";
    const std::string head = "GET / HTTP/1.1\r\nCookie: " + std::string(HttpHeadReader::kMaxLength + 9000, 'c');
    // The heads are too long to be shown when they differ; their lengths tell.
    const auto lengths = [](const Exchanges& exchanges) {
        std::vector<std::pair<size_t, size_t>> lengths;
        for (const auto& [request, reply] : exchanges) lengths.emplace_back(request.size(), reply.size());
        return lengths;
    };
    // Cut inside a line, and past the bound on the head's length.
    for (const size_t cut : {size_t{4000}, HttpHeadReader::kMaxLength + 2000}) {
        const std::string sent = head.substr(0, cut);
        const std::string rest = head.substr(cut) + "\r\n\r\n";
        const Dialogue dialogues[] = {
            {Client(sent), Server(closing), Client(rest)},
            {Client(sent), Server(refusal + "\r\nnope"), Client(rest + Get("/b")), Server(Reply("B"))},
        };
        const Exchanges expected[] = {
            {{sent + rest, closing}},
            {{sent + rest, refusal + "\r\nnope"}, {Get("/b"), Reply("B")}},
        };
        for (size_t i = 0; i < std::size(dialogues); ++i) {
            const Exchanges logged = Logged(dialogues[i]);
            EXPECT_EQ(lengths(logged), lengths(expected[i])) << cut;
            EXPECT_TRUE(logged == expected[i]) << cut;
        }
    }
    // What the server says after its reply is kept as it came.
    EXPECT_EQ(Logged({Client("GET / HTTP/1.1\r\nA: b"), Server(closing), Client("c\r\n\r\n"), Server("more")}),
              (Exchanges{{"GET / HTTP/1.1\r\nA: bc\r\n\r\n", closing + "more"}}));
}

TEST_F(HttpConnectionTest, BytesThatTheCaptureMissedDoNotShiftLaterExchanges) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 8\r\n\r\n";
    TcpScript connection = Connect();
    Miss(connection.Client(Get("/a") + Get("/b")).Server(head + "12"), 4);
    Miss(connection.Server("78" + Reply("B")).Client(Get("/c")), 30);
    connection.Server("the end of C").Client(Get("/d")).Server(Reply("D"));
    Close(connection);

    EXPECT_EQ(TakeLogged(), (Exchanges{{Get("/a"), head + "12    78"},
                                       {Get("/b"), Reply("B")},
                                       {Get("/c"), "the end of C"},
                                       {Get("/d"), Reply("D")}}));
    EXPECT_TRUE(Alerts().at(0).truncated);
    EXPECT_FALSE(Alerts().at(1).truncated);
}

TEST_F(HttpConnectionTest, AToldLengthMakesRoomForThePageButNoMoreThanALittle) {
    constexpr uint64_t kLittle = 1 << 20;
    for (const std::string_view length : {"99999999999999", "900000"}) {
        const std::string head =
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::string(length) + "\r\n\r\n";
        TcpScript connection = Connect();
        Feed(connection.Client(Get("/a")).Server(head + "abc").FromClient(TcpFlag::kAck));
        EXPECT_GT(parser->Sessions().Memory().Used(), 256 << 10);
        EXPECT_LT(parser->Sessions().Memory().Used(), kLittle);
        Close(connection);
        EXPECT_EQ(TakeLogged(), (Exchanges{{Get("/a"), head + "abc"}}));
    }
}

TEST_F(HttpConnectionTest, UnansweredRequestsAreBoundedAndTimeOut) {
    TcpScript connection = Connect();
    for (size_t i = 0; i < 2 * HttpConnection::kMaxOpenExchanges; ++i) Feed(connection.Client(Get("/")));
    EXPECT_EQ(Finished().size(), HttpConnection::kMaxOpenExchanges);
    Wait(62s);
    EXPECT_EQ(Finished().size(), HttpConnection::kMaxOpenExchanges + 1);
    EXPECT_EQ(parser->Sessions().Memory().Used(), 0);
}

// Many connections open at once, each in the middle of its reply, as when the frames of a crowd take turns.
TEST(HttpCrowd, BeyondTheMemoryLimitEachClosedConnectionIsCountedOnceAndLogsWhatItHad) {
    constexpr size_t kConnections = 400;
    const std::string page = Reply(std::string(2000, 'p'));
    for (const int64_t limit : {int64_t{64} << 20, int64_t{1} << 20, int64_t{512} << 10, int64_t{256} << 10}) {
        WebHarness crowd(limit);
        crowd.ShowBinaries();
        crowd.AddEvent();
        std::vector<TcpScript> connections;
        for (uint16_t port = 0; port < kConnections; ++port)
            connections.emplace_back(At("10.0.0.1", 40000 + port), crowd.server);
        const auto turn = [&](const std::function<void(TcpScript&)>& step) {
            for (TcpScript& connection : connections) {
                step(connection);
                crowd.Feed(connection);
            }
        };
        turn([](TcpScript& c) { c.FromClient(TcpFlag::kSyn); });
        turn([](TcpScript& c) { c.FromServer(TcpFlag::kSyn | TcpFlag::kAck); });
        turn([](TcpScript& c) { c.FromClient(TcpFlag::kAck); });
        for (int exchange = 0; exchange < 2; ++exchange) {
            turn([](TcpScript& c) { c.FromClient(TcpFlag::kAck | TcpFlag::kPsh, Get("/")); });
            turn([&](TcpScript& c) { c.FromServer(TcpFlag::kAck, page.substr(0, 1448)); });
            turn([&](TcpScript& c) { c.FromServer(TcpFlag::kAck, page.substr(1448)); });
            turn([](TcpScript& c) { c.FromClient(TcpFlag::kAck); });
        }
        turn([](TcpScript& c) { c.Close(); });

        size_t whole = 0;
        for (const LoggedSession& log : crowd.Logs()) {
            EXPECT_EQ(log.Sent(Direction::Client), Get("/"));
            const std::string reply = log.Sent(Direction::Server);
            EXPECT_TRUE(page.starts_with(reply)) << reply;
            whole += reply == page;
        }
        // A closed connection is not opened again by the rest of its frames, to be closed once more.
        const size_t closed = crowd.context.closedForMemory;
        EXPECT_EQ(closed + whole / 2, kConnections) << "limit " << limit;
        // Short of memory, the pages go to the logs as they come, which keeps all of them within 1 MiB.
        EXPECT_EQ(closed == 0, limit >= (1 << 20));
        EXPECT_EQ(crowd.parser->Sessions().Count(), 0U);

        // A new connection on the ports of a closed one is followed.
        TcpScript again(connections.front().client, connections.front().server);
        crowd.Feed(again.Handshake());
        crowd.Say(again, {Client(Get("/")), Server(page)});
        crowd.Close(again);
        EXPECT_EQ(crowd.Logs().back().Sent(Direction::Server), page);
    }
}

}  // namespace
}  // namespace ql::test
