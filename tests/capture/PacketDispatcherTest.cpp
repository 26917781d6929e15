#include "capture/decode/PacketDispatcher.h"

#include <gtest/gtest.h>

#include "capture/support/CaptureRig.h"
#include "driver/support/VethLink.h"

namespace ql::test {
namespace {

const Host kClient = At("10.0.0.1", 40000);
const Host kWeb = At("10.0.0.2", 80);

class Dispatcher : public testing::Test, public CaptureRig {
protected:
    EventId BlockWeb() { return policy.AddEvent({.condition = Condition::SessionEnd}, BlockAction()); }
    static Frames Request(std::string_view request, const Host& server = kWeb) {
        return TcpScript(kClient, server).Handshake().Client(request).frames;
    }
};

TEST_F(Dispatcher, BothDirectionsReachTheParserWithOneClientAndAreCounted) {
    users.SetStationUser({.user = "alice", .ip = kClient.address, .mac = kClient.mac});
    const Frames frames = TcpScript(kClient, kWeb).Handshake().Client("question").Server("answer").Close().frames;
    const auto posted = Replay(frames);

    ASSERT_EQ(posted.size(), frames.size());
    std::string said[2];
    double bytes = 0;
    for (const auto& [parser, packet, payload] : posted) {
        EXPECT_EQ(parser, ParserId::Http);
        EXPECT_EQ(packet.client.mac, kClient.mac);
        EXPECT_EQ(packet.server.port, kWeb.port);
        EXPECT_EQ(packet.server.station, policy.servers.FindStation(kWeb.address, kWeb.mac));
        EXPECT_EQ(userNames.GetText(packet.clientUser), "alice");
        said[packet.fromClient] += payload;
        bytes += static_cast<double>(packet.FrameLength());
    }
    EXPECT_EQ(said[true], "question");
    EXPECT_EQ(said[false], "answer");

    constexpr auto kHttp = static_cast<size_t>(SessionType::Http);
    EXPECT_EQ(policy.clients.GetStationSums().amounts[kHttp], bytes);
    EXPECT_EQ(policy.servers.GetStationSums().amounts[kHttp], bytes);
    EXPECT_EQ(loginUsers.GetTotals()[kHttp], bytes);
    EXPECT_EQ(recentActivity.GetRows().size(), 1u);
    EXPECT_EQ(tcpCounters.queued, 1u);
    EXPECT_EQ(grabber.GetFrameCounts(), (FrameCounts{.read = frames.size(), .analysed = frames.size()}));
}

TEST_F(Dispatcher, WhatNoEventNamesIsOnlyCountedAndWhatIsDamagedNotEvenThat) {
    const Frames counted{UdpFrame(kClient, At("10.0.0.3", 123), "time"), UdpFrame(kClient, At("10.0.0.3", 9999), "?"),
                         IcmpFrame(kClient, At("10.0.0.3"), 8)};
    Frames frames = counted;
    ++frames.emplace_back(TcpFrame(kClient, kWeb, TcpFlag::kAck, 1, 1, "damaged")).back();

    EXPECT_TRUE(Replay(frames).empty());
    EXPECT_EQ(otherServices.ChangesSince(0).rows.size(), counted.size());
    EXPECT_EQ(otherServices.GetTotal(), counted[0].size() + counted[1].size() + counted[2].size());
    EXPECT_EQ(policy.servers.FindStation(kWeb.address, kWeb.mac), kNoStation);
}

TEST_F(Dispatcher, EachFrameOfAHostileFileIsCountedOnceByWhatBecameOfIt) {
    const auto changed = [](ByteBuffer frame, size_t offset, uint8_t value) {
        frame[offset] ^= value;
        return frame;
    };
    const ByteBuffer time = UdpFrame(kClient, At("10.0.0.3", 123), "time");
    const ByteBuffer web = TcpFrame(At("10.0.0.5", 5555), kWeb, TcpFlag::kAck, 1, 1, "damaged");
    constexpr size_t kIp = kEthernetHeaderSize;
    const Frames analysed = Request("GET / HTTP/1.0\r\n\r\n");
    const Frames filtered{changed(time, 13, 0x06), changed(time, kIp + 9, 17 ^ 47)};  // ARP; an unknown protocol
    const Frames damaged{ToBuffer(ByteView(time).first(kIp + 10)), changed(time, kIp + 10, 0xFF),
                         changed(web, kIp + kIpHeaderSize + 12, 0x50 ^ 0x40), changed(web, web.size() - 1, 1)};
    Frames file = analysed;
    for (const Frames* more : {&filtered, &damaged}) file.insert(file.end(), more->begin(), more->end());
    Replay(file);

    EXPECT_EQ(grabber.GetFrameCounts(),
              (FrameCounts{.read = file.size(), .analysed = analysed.size(), .filtered = 2, .damaged = 4}));
}

TEST_F(Dispatcher, ATableWhoseTabIsSwitchedOffIsNotFed) {
    home.options.showOtherServicesTab = false;
    Replay({UdpFrame(kClient, At("10.0.0.3", 123), "time")});
    EXPECT_EQ(policy.clients.Count(), 1u);
    EXPECT_EQ(otherServices.GetTotal(), 0);
}

TEST_F(Dispatcher, AStationThatIsNotMonitoredKeepsItsPacketsFromTheParsers) {
    policy.network.SetDefinition({.subnets = {{{10, 0, 0, 0}, {255, 0, 0, 0}}}, .includeExternalServers = false});
    EXPECT_TRUE(Replay(Request("GET /", At("150.1.2.3", 80))).empty());
    EXPECT_EQ(tcpCounters.ended, 1u);
}

// On a gateway, every outside server stands behind one of our own addresses.
TEST_F(Dispatcher, AnOutsideServerBehindOurOwnAdapterIsAStation) {
    VethLink link;
    link.Join(kWeb.port);
    if (IsSkipped() || HasFatalFailure()) return;
    Host outside = At("150.1.2.3", 80);
    outside.mac = MacAddress{{0x02, 0, 0x5E, 0, 0, 0x01}};
    ASSERT_TRUE(Ip("link set client address 02:00:5e:00:00:01"));
    policy.network.SetDefinition({.subnets = {{{10, 0, 0, 0}, {255, 0, 0, 0}}}});

    const auto posted = ReplayLive("client", Request("GET /", outside));
    ASSERT_FALSE(posted.empty());
    const StationId server = policy.servers.FindStation(outside.address, outside.mac);
    EXPECT_NE(server, kNoStation);
    for (const Posted& each : posted) EXPECT_EQ(each.packet.server.station, server);
}

TEST_F(Dispatcher, ReportsTheAttacksThatOnePacketGivesAway) {
    const Host victim = At("10.0.0.5", 139);
    Host everybody = At("10.0.0.255");
    everybody.mac = kBroadcastMac;
    ByteBuffer urgent = TcpFrame(kClient, victim, TcpFlag::kAck | TcpFlag::kUrg, 1, 1, "x");
    const ByteBuffer urgentWithoutPointer = urgent;
    const MutableBytes datagram = std::span(urgent).subspan(kEthernetHeaderSize);
    PutField16(datagram, kIpHeaderSize + 18, 1);
    FinishTransportChecksum(datagram);
    const ByteBuffer big = UdpFrame(kClient, victim, std::string(100, 'x'));

    const struct {
        Frames frames;
        std::optional<ViolationKind> kind;
    } cases[] = {
        {{TcpFrame(victim, victim, TcpFlag::kSyn, 1, 0)}, ViolationKind::Land},
        {{UdpFrame(victim, victim, "x")}, ViolationKind::Land},
        {{UdpFrame(At("10.0.0.1", 19), At("10.0.0.5", 7), "x")}, ViolationKind::UdpFlooding},
        {{urgent}, ViolationKind::WinNuke},
        {{IcmpFrame(victim, everybody, 8)}, ViolationKind::Smurf},
        {{Fragments(big, 32)[0], Fragments(big, 24)[1]}, ViolationKind::Teardrop},
        {{urgentWithoutPointer, IcmpFrame(victim, everybody, 0), UdpFrame(At("10.0.0.1", 53), At("10.0.0.5", 7), "x")}},
    };
    for (const auto& c : cases) {
        violations.clear();
        Replay(c.frames);
        ASSERT_EQ(violations.size(), c.kind ? 1u : 0u) << &c - cases;
        if (!c.kind) continue;
        EXPECT_EQ(ViolationKind{violations[0].kind}, c.kind);
        EXPECT_EQ(violations[0].targetIp, victim.address);

        home.options.SetViolationSetting(*c.kind, Options::kDetectionOff);
        Replay(c.frames);
        EXPECT_EQ(violations.size(), 1u);
        home.options.SetViolationSetting(*c.kind, 0);
    }
}

TEST_F(Dispatcher, ADriverBlockRaisesOneAlertWithItsUrlAndClosesTheSession) {
    const EventId event = BlockWeb();
    const auto posted = Replay(Request("GET http://Example.org:8080/A:b?x=.gif HTTP/1.1\r\nHost: example.org\r\n\r\n"));
    EXPECT_TRUE(posted.back().packet.driverMatch);

    ASSERT_EQ(actions.Packets().size(), 1u);
    const ActionPacket alert = actions.Packets()[0];
    EXPECT_TRUE(alert.runKinds && alert.blockedTree && alert.matchedByDriver);
    EXPECT_EQ(alert.record.eventId, event);
    EXPECT_EQ(alert.record.client, policy.clients.FindStation(kClient.address, kClient.mac));
    EXPECT_EQ(miscTexts.GetText(alert.record.url), "/a:b?x=.gif");
    EXPECT_EQ(miscTexts.GetText(alert.record.hostName), "example.org");
    EXPECT_EQ(policy.servers.GetNameById(alert.realServerId), "example.org");
    EXPECT_EQ(alert.urlPort, 8080);
}

TEST_F(Dispatcher, ABlockedPictureIsNotReported) {
    BlockWeb();
    EXPECT_TRUE(Replay(Request("GET /Images/LOGO.GIF HTTP/1.0\r\n\r\n")).back().packet.driverMatch);
    ASSERT_FALSE(policy.rules.ShowHttpBinaries());
    EXPECT_TRUE(actions.Packets().empty());
}

TEST_F(Dispatcher, ABlockedGameIsFiledWithoutAnAlert) {
    home.options.blockQuake = true;
    Replay({UdpFrame(kClient, At("10.0.0.9", 26000), "hello")});
    trees.Flush();
    const auto leaves = trees.Blocks().ListLeaves(kRootNode, 0);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(trees.Blocks().GetLeafRecord(leaves[0]).value().eventId, BuiltInEvent::kQuake);
    EXPECT_TRUE(actions.Packets().empty());
}

TEST_F(Dispatcher, ASessionsBlockIsFiledButLeavesTheActionToTheSession) {
    const EventId event = BlockWeb();
    Open({});
    DriverEvents events(context);
    const SessionEndpoints endpoints{.client = {kClient.mac, kClient.address, kClient.port},
                                     .server = {kWeb.mac, kWeb.address, kWeb.port}};
    const BlockOrder order{
        endpoints, *policy.Service("HTTP"), event, 0, {TcpFrame(kWeb, kClient, TcpFlag::kRst, 1, 0)}};
    EXPECT_TRUE(events.Block(order));
    grabber.StopCapture();
    EXPECT_FALSE(events.Block(order));

    ASSERT_EQ(actions.Packets().size(), 1u);
    EXPECT_TRUE(actions.Packets()[0].blockedTree);
    EXPECT_FALSE(actions.Packets()[0].runKinds);
}

}  // namespace
}  // namespace ql::test
