#include <gmock/gmock.h>

#include "core/Checksum.h"
#include "core/Format.h"
#include "driver/BlockFrames.h"
#include "driver/Injector.h"
#include "driver/RuledDriver.h"

namespace ql::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

struct BlockingTest : RuledDriver {
    /// Each sent frame as "port-it-goes-to flags sequence text", once its addressing and checksums are found right.
    std::vector<std::string> Sent() {
        std::vector<std::string> lines;
        for (const ByteBuffer& frame : TakeSent()) {
            const LinkHeader link = ReadLinkHeader(Media::Ethernet, frame).value();
            const IpHeader ip = ReadIpHeader(ByteView(frame).subspan(link.size)).value();
            EXPECT_EQ(link.dest, At(ip.dest.ToString()).mac);
            EXPECT_TRUE(InetChecksum(ip.header) == 0 && HasRightTransportChecksum(ip));
            if (ip.protocol == IpProtocol::Icmp) {
                lines.push_back(Format("icmp %u/%u to %s", ip.payload[0], ip.payload[1], ip.dest.ToString()));
                continue;
            }
            const TcpHeader tcp = ReadTcpHeader(ip.payload).value();
            lines.push_back(Format("%u %02X %u %s", tcp.destPort, tcp.flags, tcp.sequence, AsText(tcp.payload)));
        }
        return lines;
    }

    /// The event that reports a block of a new connection on which the client sends these segments; 0 for none.
    int32_t Blocks(Host server, const std::vector<std::string>& segments) {
        TcpScript script(At("10.0.0.1", ++lastPort), server);
        script.Handshake();
        for (const std::string& segment : segments) script.Client(segment);
        return ReportedEvent(script.frames);
    }

    int32_t ReportedEvent(const Frames& frames) {
        int32_t event = 0;
        for (const KeptRecord& record : Feed(frames)) {
            if (record.match == kNoDriverMatch) continue;
            EXPECT_EQ(std::exchange(event, record.match), 0) << "reported twice";
        }
        return event;
    }

    void AddUrlBlocker(UrlBlockFilterRecord blocker) {
        blocker.serviceId = kWeb;
        AddEvent(driver, blocker.eventId, kAnyone, kWeb, kAnyServerObjectId);
        driver.AddURLBlockFilter(blocker);
        Activate(driver, blocker.eventId, blocker.kind);
    }

    static std::string Get(std::string_view target, std::string_view host) {
        return Format("GET %s HTTP/1.1\r\nHost: %s\r\n\r\n", target, host);
    }

    uint16_t lastPort = 41000;
};

TEST_F(BlockingTest, APageAnswersTheRequestAndTheConnectionStaysDead) {
    AddConnectionBlocker(driver, {.eventId = 7, .clientId = kAlice, .serviceId = kWeb, .text = kPage});
    TcpScript script(alice, web);
    EXPECT_EQ(Marks(script.Handshake().FromClient(kAck, "GET /").frames), "PPPp");
    EXPECT_THAT(Sent(), ElementsAre("40000 19 500001 " + kPage, "40000 04 500028 ", "80 04 1006 "));

    EXPECT_EQ(Marks({TcpFrame(alice, web, kAck, 1006, 500028)}), "S");
    EXPECT_THAT(Sent(), ElementsAre("80 04 1006 "));
    EXPECT_EQ(Marks({TcpFrame(web, alice, kAck | kFin, 500001, 1006, "late")}), "S");
    EXPECT_THAT(Sent(), ElementsAre("80 04 1006 ", "40000 04 500006 "));
    EXPECT_EQ(Marks({TcpFrame(alice, web, kRst, 1006, 0)}), "S");
    EXPECT_THAT(Sent(), IsEmpty());

    EXPECT_EQ(Marks(TcpScript(bob, web).Handshake().FromClient(kAck, "GET /").frames), "SSSS");
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(BlockingTest, AConnectionThatIsAlreadyOpenIsHitFromEitherSide) {
    driver.AddBlockFilter({.eventId = 7, .serviceId = kMail, .text = "no"});
    const Frames banner{TcpFrame(mail, alice, kAck, 9000, 100, "220")};
    EXPECT_EQ(ReportedEvent(banner), 0);
    Activate(driver, 7, BlockerKind::Connection);
    EXPECT_EQ(ReportedEvent(banner), 7);
    EXPECT_THAT(Sent(), ElementsAre("40000 19 9003 no", "40000 04 9006 ", "25 04 100 "));
}

TEST_F(BlockingTest, ADynamicBlockerEndsAtANewSynOrWhenIdle) {
    const Frames data{TcpFrame(alice, web, kAck, 1, 1, "x")};
    const auto isReset = [&] { return Feed(data), !Sent().empty(); };
    driver.AddDynBlocker({{alice.address, alice.port}, {web.address, web.port}});
    for (int round = 0; round < 2; ++round) {
        Clock::Advance(100s);
        EXPECT_TRUE(isReset());
    }
    Clock::Advance(121s);
    EXPECT_FALSE(isReset());

    driver.AddDynBlocker({{alice.address, alice.port}, {web.address, web.port}});
    Feed({TcpFrame(alice, web, kSyn, 0, 0)});
    EXPECT_FALSE(isReset());
}

TEST_F(BlockingTest, PassThroughComesFirstWheneverItArrived) {
    AddConnectionBlocker(driver, {.eventId = 7, .serviceId = kWeb});
    AddConnectionBlocker(driver, {.eventId = 8, .serviceId = kWeb});
    AddConnectionBlocker(driver,
                         {.eventId = 9, .clientId = kAlice, .serviceId = kWeb, .passThrough = true, .text = kPage});
    EXPECT_EQ(Marks(TcpScript(alice, web).Handshake().Client("GET /").frames), "PPPPP");
    EXPECT_EQ(ReportedEvent(TcpScript(bob, web).Handshake().frames), 7);
}

TEST_F(BlockingTest, UdpIsRefusedEveryTimeAndReportedOnce) {
    AddConnectionBlocker(driver, {.eventId = 7, .serviceId = kDns});
    EXPECT_EQ(Marks({UdpFrame(alice, dns, "?"), UdpFrame(dns, alice, "!"), UdpFrame(alice, dns, "?")}), "sSS");
    EXPECT_THAT(Sent(), ElementsAre("icmp 3/3 to 10.0.0.1", "icmp 3/3 to 10.0.0.1"));
}

TEST_F(BlockingTest, NetGames) {
    driver.SetNetGameBlocking({.quake = true});
    EXPECT_EQ(Marks({UdpFrame(alice, At("10.0.0.9", 666), "doom")}), "S");
    EXPECT_EQ(Marks(TcpScript(At("10.0.0.1", 27500), web).Handshake().frames), "SSS");
    EXPECT_THAT(Sent(), IsEmpty());

    const KeptRecord hit = Feed({UdpFrame(alice, At("10.0.0.9", 27910), "quake")}).at(0);
    EXPECT_TRUE(hit.netGameHit == NetGame::Quake && hit.match == kNoDriverMatch && hit.statisticsOnly);
    driver.SetNetGameBlocking({.doom = true});
    EXPECT_EQ(Marks(TcpScript(alice, At("10.0.0.9", 666)).Handshake().Client("x").frames), "SSsSS");
}

TEST_F(BlockingTest, UrlList) {
    const auto violence = [](uint8_t level) { return CRatingLevels{{{{{2, level}}, {}}}}; };
    AddUrlBlocker({.eventId = 10, .kind = BlockerKind::UrlCategory, .mask1 = 1, .mask2 = 8});
    AddUrlBlocker({.eventId = 11, .kind = BlockerKind::ActiveContent, .mask1 = 0x201});
    AddUrlBlocker({.eventId = 12, .kind = BlockerKind::UrlRating, .levels = violence(3)});
    driver.AddCategoryURL(web.address, "http://Bad.example:80/x", "/Dir/", 0, 8);
    driver.AddCategoryURL(web.address, "other.example", "/", 2, 0);
    driver.AddCategoryURL(web.address, "pardoned.example", "/", 1, 0);
    driver.AddCategoryURL(web.address, "pardoned.example", "/", 0, 0);
    driver.AddActiveURL(web.address, "", "/applets/", 1, 0);
    driver.AddActiveURL(web.address, "", "/scanned", 0x200, 0);
    driver.AddRatedURL(web.address, "", "/rough", violence(3));
    driver.AddRatedURL(web.address, "", "/mild", violence(2));

    const Host proxy = At("10.0.0.99", 8080);
    const std::string post = "POST /a HTTP/1.1\r\nHost: good.example\r\nContent-Length: 3\r\n\r\n";
    const struct {
        Host server;
        std::vector<std::string> segments;
        int32_t event;
    } cases[] = {
        {web, {Get("/dir/sub\\page?x=/", "BAD.example.:80")}, 10},
        {web, {Get("/dir2/", "bad.example")}, 0},
        {web, {Get("/dir/", "good.example")}, 0},
        {web, {Get("/", "other.example")}, 0},
        {web, {Get("/", "pardoned.example")}, 0},
        {web, {"GET /dir/ HTTP/1.0\r\n\r\n"}, 10},
        {proxy, {Get("http://bad.example/dir/a", "good.example")}, 10},
        {proxy, {Get("http://good.example/dir/a", "bad.example")}, 0},
        {web, {"G", "ET /dir/ HTTP/1.1\r\nHo", "st: bad.example\r\n\r", "\n"}, 10},
        {web, {Get("/", "good.example") + Get("/dir/", "bad.example")}, 10},
        {web, {post, "abc" + Get("/dir/", "bad.example")}, 10},
        {web, {"GET /dir/ HTTP/1.1\r\nHost: bad.example\r\nCookie: " + std::string(9000, 'c')}, 10},
        {web, {Get("/applets/", "good.example")}, 11},
        {web, {Get("/applets/below", "good.example")}, 0},
        {web, {Get("/scanned", "good.example")}, 0},
        {web, {Get("/rough", "good.example")}, 12},
        {web, {Get("/mild", "good.example")}, 0},
        {proxy, {Get("/rough", "good.example")}, 0},
    };
    for (const auto& each : cases) EXPECT_EQ(Blocks(each.server, each.segments), each.event) << each.segments[0];
}

TEST_F(BlockingTest, ARequestIsFoundDespiteDecoysAndReordering) {
    AddUrlBlocker({.eventId = 10, .mask1 = 1});
    driver.AddCategoryURL(web.address, "bad.example", "/", 1, 0);
    const std::string request = Get("/", "bad.example");

    ByteBuffer decoy = TcpFrame(alice, web, kAck, 100, 1, std::string(500, '#'));
    decoy.back() ^= 1;
    EXPECT_EQ(ReportedEvent({decoy, TcpFrame(alice, web, kAck, 100, 1, request.substr(0, 9)),
                             TcpFrame(alice, web, kAck, 104, 1, request.substr(4))}),
              10);
    EXPECT_EQ(ReportedEvent({TcpFrame(bob, web, kAck, 100 + request.size() - 2, 1, "\r\n"),
                             TcpFrame(bob, web, kAck, 100, 1, request.substr(0, request.size() - 2))}),
              10);

    const ByteBuffer mirrored = TcpFrame(At("10.0.0.3", 4000), web, kAck, 100, 1, "GET / HTTP/1.1\r\n");
    EXPECT_EQ(ReportedEvent({mirrored, mirrored}), 0);
}

TEST_F(BlockingTest, NoOrderOfSegmentsAndNoForgeryHidesARequest) {
    AddUrlBlocker({.eventId = 10, .mask1 = 1});
    driver.AddCategoryURL(web.address, "bad.example", "/", 1, 0);
    const std::string request = Get("/", "bad.example");
    const auto size = static_cast<uint32_t>(request.size());

    // Each step sends that part of the request, or of blanks behind it.
    struct Step {
        uint32_t from = 0;
        uint32_t count = 0;
        uint8_t flags = kAck;
    };
    std::vector<Step> backwards;
    for (uint32_t at = size; at-- > 0;) backwards.push_back({at, 1});
    const std::vector<Step> cases[] = {
        backwards,
        {{16, size}, {0, 16}},
        {{0, 5}, {20, size}, {5, 15}},
        {{0, 20}, {77777, 0, kRst}, {20, size}},
        {{0, 20}, {77777, 0, kSyn}, {20, size}},
        {{0, 20}, {50000, 9}, {20, size}},
        {{0, 20}, {1U << 30, 9}, {20, size}},
    };
    for (const std::string& earlier : {std::string(), Get("/", "good.example")}) {
        for (const std::vector<Step>& steps : cases) {
            TcpScript script(At("10.0.0.1", ++lastPort), web);
            script.Handshake().Client(earlier);
            for (const auto& [from, count, flags] : steps) {
                const std::string data = from < size ? request.substr(from, count) : std::string(count, ' ');
                script.frames.push_back(TcpFrame(script.client, web, flags, script.clientNext + from, 1, data));
            }
            EXPECT_EQ(ReportedEvent(script.frames), 10) << "case " << &steps - cases << " after " << earlier;
        }
    }

    // What the capture missed and the server acknowledges is not waited for.
    TcpScript lossy(alice, web);
    lossy.Handshake().clientNext += 300;
    EXPECT_EQ(ReportedEvent(lossy.Server("page").Client(request.substr(0, 20)).Client(request.substr(20)).frames), 10);

    const std::string padded = "GET / HTTP/1.1\r\nX: " + std::string(8160, 'x') + "\r\nHost: bad.example\r\n\r\n";
    EXPECT_EQ(Blocks(web, {padded}), 10) << "the limit of the head cuts the host's name";
}

TEST_F(BlockingTest, ProxyAndSizeBlockers) {
    AddEvent(driver, 20, kAnyone, kWeb);
    driver.AddTextBlockFilter({.eventId = 20, .scheme = ProxyScheme::Ftp, .hostEnding = ".Example"});
    Activate(driver, 20, BlockerKind::ProxyText);
    EXPECT_EQ(Blocks(web, {Get("FTP://files.example:21/a", "x")}), 20);
    EXPECT_EQ(Blocks(web, {Get("http://files.example/a", "x"), Get("ftp://x/a.example", "files.example")}), 0);
    // Requests that no blocker can hit are passed at once: each scheme asked for, and the smallest limit, still counts.
    AddEvent(driver, 22, kAnyone, kWeb);
    driver.AddTextBlockFilter({.eventId = 22, .scheme = ProxyScheme::Http, .hostEnding = ".example"});
    Activate(driver, 22, BlockerKind::ProxyText);
    EXPECT_EQ(Blocks(web, {Get("http://files.example/a", "x")}), 22);
    EXPECT_EQ(Blocks(web, {Get("ftp://files.example/a", "x")}), 20);

    const std::string post = "POST / HTTP/1.1\r\nContent-Length: 60\r\n\r\n" + std::string(60, 'b');
    driver.AddHTTPBlockFilter({.eventId = 6, .serviceId = kWeb, .sizeLimit = static_cast<uint32_t>(post.size())});
    Activate(driver, 6, BlockerKind::HttpSize);
    EXPECT_EQ(Blocks(web, {post, post, Get("/" + std::string(300, 'a'), "x")}), 0);
    EXPECT_EQ(Blocks(web, {"PUT / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", std::string(200, 'b')}), 6);
    driver.AddHTTPBlockFilter({.eventId = 7, .serviceId = kWeb, .sizeLimit = 30});
    Activate(driver, 7, BlockerKind::HttpSize);
    EXPECT_EQ(Blocks(web, {"POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n"}), 7);

    AddEvent(driver, 5, kAnyone, kMail);
    driver.AddSMTPBlockFilter({.eventId = 5, .sizeLimit = 10});
    Activate(driver, 5, BlockerKind::SmtpSize);
    const std::string begin = "MAIL FROM:<somebody@a.example>\r\nDATA\r\n";
    EXPECT_EQ(Blocks(mail, {begin, "12345678\r\n.", "\r\n" + begin + "12345678\r\n.\r\nQUIT\r\n"}), 0);
    EXPECT_EQ(Blocks(mail, {begin, "123456789\r\n.\r\n" + begin}), 5);
    EXPECT_EQ(Blocks(mail, {"MAIL FROM:<>\r\nBDAT 6\r\n123456BDAT 5 LAST\r\n12345"}), 5);

    // Tried after the blockers of requests, a connection blocker still hits the segments that carry none.
    AddConnectionBlocker(driver, {.eventId = 21, .serviceId = kWeb});
    EXPECT_EQ(ReportedEvent(TcpScript(bob, web).Handshake().frames), 21);
}

TEST_F(BlockingTest, EveryFrameOfABurstIsKnownAgain) {
    // A hundred frames sent at once: in a table of one signature a slot, two of them would share one now and then.
    std::vector<ByteBuffer> frames;
    for (uint32_t sequence = 0; sequence <= 100; ++sequence) frames.push_back(TcpFrame(alice, mail, kAck, sequence, 1));
    const auto header = [&frames](size_t i) { return ReadIpHeader(DatagramOf(frames[i])).value(); };
    SentFrames sent;
    for (size_t i = 0; i < 100; ++i) sent.Remember(header(i));
    int known = 0;
    for (size_t i = 0; i < 100; ++i) known += sent.Contains(header(i));
    EXPECT_EQ(known, 100);
    EXPECT_FALSE(sent.Contains(header(100)));
}

TEST_F(BlockingTest, SentFramesSuitTheWireAndAreNotDeliveredWhenTheyComeBack) {
    AddConnectionBlocker(driver, {.eventId = 7, .serviceId = kMail, .text = std::string(3000, 't')});
    driver.UseAdapterSourceAddress();
    const VlanTags tags{0x88A80005, 0x81000007};
    const KeptRecord hit =
        Feed({BuildEthernetFrame(alice.mac, mail.mac, DatagramOf(TcpFrame(alice, mail, kAck, 1, 1)), tags)}).at(0);
    EXPECT_EQ(hit.linkBytes, BuildEthernetFrame(alice.mac, mail.mac, {}));

    const Frames sent = TakeSent();
    std::string flags;
    for (const ByteBuffer& frame : sent) {
        const LinkHeader link = ReadLinkHeader(Media::Ethernet, frame).value();
        EXPECT_TRUE(link.tags.outer == tags.outer && link.tags.inner == tags.inner && link.source == kAdapterMac);
        EXPECT_LE(frame.size() - link.size, kEthernetMtu);
        flags += Format("%02X ", frame.at(link.size + kIpHeaderSize + HeaderField::kTcpFlags));
    }
    EXPECT_EQ(flags, "18 18 19 04 04 ");
    EXPECT_EQ(Marks(sent), "");

    driver.SetStealthBlocking();
    const TcpPeer thisMachine{kAdapterMac, {web.address, 80}, 1};
    for (const ByteBuffer& frame :
         BuildTcpBlock({bob.mac, {bob.address, 4000}, 1}, {web.mac, {web.address, 80}, 1}, "")) {
        EXPECT_TRUE(driver.SendPacket(0, frame));
        EXPECT_NE(ReadLinkHeader(Media::Ethernet, TakeSent().at(0))->source, kAdapterMac);
    }
    EXPECT_TRUE(driver.SendPacket(0, BuildTcpReset({bob.mac, {bob.address, 4000}, 1}, thisMachine)));
    EXPECT_EQ(TakeSentThroughHost().size(), 1);
    EXPECT_FALSE(driver.SendPacket(1, sent[0]));
}

}  // namespace
}  // namespace ql::test
