#include "driver/RuledDriver.h"
#include "driver/tables/NetObjectTable.h"

namespace ql::test {
namespace {

using VerdictTest = RuledDriver;

TEST_F(VerdictTest, OnlyWhatAnActiveEventNamesIsParsedInBothDirections) {
    const Frames alices = TcpScript(alice, web).Handshake().frames;
    driver.AddCaptureFilter({.id = EventFilterId(1), .clientId = kAlice, .serviceId = kWeb});
    EXPECT_EQ(Marks(alices), "SSS");

    driver.SetFilterStates(std::array{FilterState{EventFilterId(1), true}});
    EXPECT_EQ(Marks(alices), "PPP");
    EXPECT_EQ(Marks(TcpScript(bob, web).Handshake().frames), "SSS");
    EXPECT_EQ(Marks(TcpScript(alice, mail).Handshake().frames), "SSS");
    EXPECT_EQ(Marks(TcpScript(At("10.0.0.1", 50000), At("10.0.0.9", 8085)).Handshake().frames), "PPP");
    EXPECT_EQ(Marks({IcmpFrame(alice, web, 8), UdpFrame(alice, web, "no such service")}), "SS");
}

TEST_F(VerdictTest, AnExclusionBeatsEventsAndBlockersButNotTheDnsRecord) {
    AddConnectionBlocker(driver, {.eventId = 1, .serviceId = kWeb});
    driver.AddCaptureFilter({.id = 1, .clientId = kAlice, .serviceId = kWeb, .exclude = true, .active = true});
    driver.AddCaptureFilter({.id = 2, .serviceId = kDns, .exclude = true, .active = true});
    EXPECT_EQ(Marks(TcpScript(alice, web).Handshake().frames), "");
    EXPECT_EQ(Marks({UdpFrame(alice, dns, "?")}), "");
    EXPECT_TRUE(TakeSent().empty());

    driver.AddCaptureFilter({.id = 0x7FFFFFF0, .serviceId = kDns, .active = true});
    EXPECT_EQ(Marks({UdpFrame(alice, dns, "?")}), "P");
}

TEST_F(VerdictTest, AGroupChangesWhileTracing) {
    driver.AddNetObject({.id = 5, .kind = DriverObjectKind::Group});
    AddEvent(driver, 1, 5, kDns);
    const Frames query{UdpFrame(bob, dns, "?")};
    EXPECT_EQ(Marks(query), "S");
    driver.SetUserNetObjectAddress(5, bob.address, true);
    EXPECT_EQ(Marks(query), "P");
    driver.SetUserNetObjectAddress(5, bob.address, false);
    EXPECT_EQ(Marks(query), "S");

    // An event for one address is filed under it, and filed anew when its object changes.
    AddEvent(driver, 2, kAlice, kDns);
    EXPECT_EQ(Marks({UdpFrame(alice, dns, "?"), UdpFrame(bob, dns, "?")}), "PS");
    driver.AddNetObject({.id = kAlice, .kind = DriverObjectKind::Address, .address = bob.address});
    EXPECT_EQ(Marks({UdpFrame(alice, dns, "?"), UdpFrame(bob, dns, "?")}), "SP");
    driver.AddNetObject(
        {.id = kAlice, .kind = DriverObjectKind::Range, .address = alice.address, .maskOrLast = bob.address});
    EXPECT_EQ(Marks({UdpFrame(alice, dns, "?"), UdpFrame(bob, dns, "?")}), "PP");
}

// Frames of the two in turns, so that neither finds the other's policy.
TEST_F(VerdictTest, StationsThatShareAnAddressAreToldApartByTheirCards) {
    constexpr int32_t kAlicesCard = 7;
    driver.AddNetObject({.id = kAlicesCard, .kind = DriverObjectKind::Mac, .mac = alice.mac});
    AddEvent(driver, 1, kAlicesCard, kDns);
    Host impostor = alice;
    impostor.mac.bytes[5] ^= 1;
    const Frames turns{UdpFrame(alice, dns, "?"), UdpFrame(impostor, dns, "?"), UdpFrame(alice, dns, "?"),
                       UdpFrame(impostor, dns, "?")};
    EXPECT_EQ(Marks(turns), "PSPS");
}

TEST_F(VerdictTest, LaterFragmentsFollowTheFirstOrGoToParsing) {
    Frames fragments = Fragments(UdpFrame(alice, dns, std::string(3000, 'x')), 1480);
    EXPECT_EQ(Marks({fragments[2], fragments[0], fragments[1]}), "PSS");
}

TEST_F(VerdictTest, ModesWithholdFramesButCountingGoesOn) {
    AddEvent(driver, 1, kAlice, kWeb);
    driver.AddCaptureFilter({.id = 1, .serviceId = kMail, .exclude = true, .active = true});
    const ByteBuffer parsed = TcpFrame(web, alice, kSyn | kAck, 1, 1);
    const ByteBuffer ping = IcmpFrame(alice, web, 8);
    const ByteBuffer logon = TcpFrame(bob, At("10.0.0.9", 445), kAck, 1, 1, "name");
    const ByteBuffer excluded = TcpFrame(mail, alice, kSyn | kAck, 1, 1);
    const Frames all{parsed, ping, logon, excluded};

    EXPECT_EQ(Marks(all), "PSS");
    driver.SetMonitoredOnly(true);
    EXPECT_EQ(Marks(all), "PS");
    driver.SetMonitoredOnlyNoDetection(true);
    EXPECT_EQ(Marks(all), "P");
    driver.SetGVCPAgents(true);
    EXPECT_EQ(Marks(all), "PC");
    driver.SuspendCapture();
    EXPECT_EQ(Marks(all), "");
    EXPECT_EQ(sink.Counted(FrameFate::Dropped), 2);

    const DriverStatistics counted = driver.GetDriverStatistics();
    EXPECT_EQ(counted.bytesToParse, 5 * parsed.size());
    EXPECT_EQ(counted.bytesExcluded, 5 * excluded.size());
    EXPECT_EQ(counted.bytesStatisticsOnly, 5 * (ping.size() + logon.size()));
    EXPECT_EQ(counted.totalBytes, counted.bytesToParse + counted.bytesExcluded + counted.bytesStatisticsOnly);
    EXPECT_EQ((std::array{counted.sessionsToParse, counted.sessionsExcluded, counted.sessionsStatisticsOnly}),
              (std::array<uint64_t, 3>{5, 5, 0}));
}

TEST(NetObjectTableTest, MatchesEveryKind) {
    using enum DriverObjectKind;
    enum : int32_t { kRange = 1, kMac, kOutside, kInside, kNotRange, kNotUnknown, kLoop, kNotLoop, kMixed };
    NetObjectTable table;
    const auto addMember = [&](int32_t group, int32_t member) {
        table.AddMember({.groupId = group, .kind = DriverMemberKind::Object, .objectId = member});
    };
    table.Add({.id = kNotRange, .kind = Not, .excludedId = kRange});
    table.Add({.id = kRange, .kind = Range, .address = {10, 0, 0, 250}, .maskOrLast = {10, 0, 1, 5}});
    table.Add({.id = kMac, .kind = Mac, .mac = At("8.8.8.8").mac});
    table.Add({.id = kOutside, .kind = Outside});
    table.Add({.id = kInside, .kind = Inside});
    table.Add({.id = kNotUnknown, .kind = Not, .excludedId = 99});
    table.Add({.id = kLoop, .kind = Group});
    table.Add({.id = kNotLoop, .kind = Not, .excludedId = kLoop});
    table.Add({.id = kMixed, .kind = Group});
    addMember(kLoop, kNotLoop);
    for (const int32_t member : {int32_t{kLoop}, 99, int32_t{kMac}}) addMember(kMixed, member);

    const auto matching = [&](std::string_view address) {
        std::vector<int32_t> ids;
        for (int32_t id = kRange; id <= kMixed; ++id) {
            if (table.Matches(id, {At(address).address, At(address).mac})) ids.push_back(id);
        }
        return ids;
    };
    using Ids = std::vector<int32_t>;
    table.Add({.id = kMySubnetObjectId, .kind = Any});
    EXPECT_EQ(matching("10.0.0.255"), (Ids{kRange, kOutside, kInside}));

    table.Add({.id = kMySubnetObjectId, .kind = Group});
    table.Add({.id = -257, .kind = Subnet, .address = {192, 0, 2, 9}, .maskOrLast = {255, 255, 255, 0}});
    addMember(kMySubnetObjectId, -257);
    EXPECT_EQ(matching("10.0.1.6"), (Ids{kInside, kNotRange}));
    EXPECT_EQ(matching("192.0.2.77"), (Ids{kInside, kNotRange}));
    EXPECT_EQ(matching("172.32.0.1"), (Ids{kOutside, kNotRange}));
    EXPECT_EQ(matching("8.8.8.8"), (Ids{kMac, kOutside, kNotRange, kMixed}));
}

TEST(PortMapTest, PrefersTheLikelierServerPortAndTheNewerService) {
    EXPECT_TRUE(IsServerPort(1025, 80) && IsServerPort(1030, 1040) && IsServerPort(80, 1024));
    EXPECT_FALSE(IsServerPort(80, 1025) || IsServerPort(25, 110) || IsServerPort(1024, 80));

    PortMap ports;
    ports.Add(IpProtocol::Tcp, {20, 65535}, 1);
    ports.Add(IpProtocol::Tcp, {80, 80}, 2);
    EXPECT_EQ(ports.Find(IpProtocol::Tcp, 80, 65535)->index, 2);
    EXPECT_FALSE(ports.Find(IpProtocol::Tcp, 80, 65535)->fromClient);
    EXPECT_TRUE(ports.Find(IpProtocol::Tcp, 7, 80)->fromClient);
    EXPECT_FALSE(ports.Find(IpProtocol::Udp, 7, 80));
}

}  // namespace
}  // namespace ql::test
