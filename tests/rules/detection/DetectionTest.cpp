#include <gmock/gmock.h>

#include <functional>

#include "rules/detection/SecViolThreshold.h"
#include "store/MyNetwork.h"
#include "store/ViolationSink.h"
#include "store/activity/StatTree.h"
#include "support/TestHome.h"

namespace ql {
namespace {

using enum ViolationKind;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr Ipv4Address kClient{10, 0, 0, 1};
constexpr Ipv4Address kServer{10, 0, 0, 2};
constexpr int32_t kNoService = -1;
constexpr int32_t kWeb = 3;

/// Feeds the tree as the analyzer does: without a service, whoever sends is the client.
class Detection : public testing::Test, public ViolationSink {
protected:
    Detection() { Clock::Set(1'800'000'000); }

    void Send(IpProtocol protocol, Endpoint from, Endpoint to, SessionMark mark, uint32_t bytes, int32_t service) {
        tree.Enqueue({.client = {.address = from.address},
                      .server = {.address = to.address},
                      .clientPort = from.port,
                      .serverPort = to.port,
                      .protocol = protocol,
                      .mark = mark,
                      .serviceKey = service,
                      .bytes = bytes});
        tree.Flush();
    }
    void Syn(Endpoint from, Endpoint to, int32_t service = kNoService) {
        Send(IpProtocol::Tcp, from, to, SessionMark::Opening, 60, service);
    }
    void Data(Endpoint from, Endpoint to, int32_t service = kNoService) {
        Send(IpProtocol::Tcp, from, to, SessionMark::Traffic, 60, service);
    }
    void Close(Endpoint from, Endpoint to, int32_t service = kNoService) {
        Data(from, to, service);
        Send(IpProtocol::Tcp, from, to, SessionMark::Closing, 60, service);
    }
    void Datagram(Endpoint from, Endpoint to) { Send(IpProtocol::Udp, from, to, SessionMark::Traffic, 60, kNoService); }
    void Ping(Ipv4Address to, uint32_t bytes = 98) {
        Send(IpProtocol::Icmp, {kClient, 0}, {to, 0}, SessionMark::Traffic, bytes, kNoService);
    }

    std::vector<ViolationKind> Found() const {
        std::vector<ViolationKind> kinds;
        for (const SecViolRecord& record : violations) kinds.push_back(ViolationKind{record.kind});
        return kinds;
    }

    void OnNewViolation(const SecViolRecord& record) override { violations.push_back(record); }

    TestHome home;
    std::vector<SecViolRecord> violations;
    CMyNetwork network{home.settings};
    CSecViolThreshold thresholds{home.settings, home.options, network, *this};
    CStatTree tree{&thresholds};
};

// A scan is seen in sessions of more than two packets; the single answers of the scanned server are not.
TEST_F(Detection, APortScanIsReportedOnceAndItsRepliesNever) {
    for (uint16_t port = 1; port <= 200; ++port) {
        Syn({kClient, 40'000}, {kServer, port});
        Data({kClient, 40'000}, {kServer, port});
        Close({kClient, 40'000}, {kServer, port});
        Close({kServer, port}, {kClient, 40'000});
        for (int n = 0; n < 3; ++n) Datagram({kClient, 40'000}, {kServer, port});
    }
    ASSERT_THAT(Found(), ElementsAre(UdpPortScan, TcpPortScan));
    const SecViolRecord scan = violations.back();
    EXPECT_EQ(scan.sourceIp, kClient);
    EXPECT_EQ(scan.targetIp, kServer);
    EXPECT_EQ(+scan.targetPort, 51);
}

// Two hundred short connections each to a service and to a port without one, twenty at a time and all closed by
// the client: one busy client of one port scans nothing, and the last acknowledgements after the ends open nothing.
TEST_F(Detection, OrdinaryConnectionsAreNoViolation) {
    for (uint16_t first = 40'000; first < 40'200; first += 20) {
        const auto forEachConnection = [&](auto step) {
            for (uint16_t port = first; port < first + 20; ++port)
                step(Endpoint{kClient, port}, Endpoint{kServer, 9000});
        };
        forEachConnection([&](Endpoint client, Endpoint server) {
            Syn(client, {kServer, 80}, kWeb);
            Data(client, {kServer, 80}, kWeb);
            Syn(client, server);
            Data(client, server);
            Data(server, client);
            Datagram(client, server);
            Datagram(server, client);
        });
        forEachConnection([&](Endpoint client, Endpoint server) { Close(client, server); });
        forEachConnection([&](Endpoint client, Endpoint server) { Data(client, server); });
    }
    EXPECT_THAT(Found(), IsEmpty());
}

// Without a service each port pair is a row of its own, so these send one packet to each of their rows. Each case
// has a client of its own.
TEST_F(Detection, RequestsToManyPortsOrFromManyClientPortsAreAScanOrAFloodButRefusalsAreNot) {
    struct Case {
        const char* name;
        uint16_t count;
        std::function<void(Endpoint client, uint16_t n)> send;
        std::vector<ViolationKind> found;
    };
    const Case cases[]{
        {"a SYN scan of closed ports",
         200,
         [&](Endpoint client, uint16_t n) {
             Syn(client, {kServer, n});
             Close({kServer, n}, client);
         },
         {TcpPortScan}},
        {"a SYN scan of filtered ports",
         200,
         [&](Endpoint client, uint16_t n) {
             Syn(client, {kServer, n});
         },
         {TcpPortScan}},
        {"a UDP scan",
         200,
         [&](Endpoint client, uint16_t n) {
             Datagram(client, {kServer, n});
         },
         {UdpPortScan}},
        {"a SYN flood of one port from one source",
         100,
         [&](Endpoint client, uint16_t n) {
             Syn({client.address, static_cast<uint16_t>(client.port + n)}, {kServer, 9000});
         },
         {SynAttack}},
        {"connections refused at one port",
         100,
         [&](Endpoint client, uint16_t n) {
             const Endpoint from{client.address, static_cast<uint16_t>(client.port + n)};
             Syn(from, {kServer, 9000});
             Close({kServer, 9000}, from);
         },
         {}},
        {"datagrams to one port from ever new client ports",
         100,
         [&](Endpoint client, uint16_t n) {
             Datagram({client.address, static_cast<uint16_t>(client.port + n)}, {kServer, 9000});
         },
         {}},
    };
    uint8_t host = 100;
    for (const Case& test : cases) {
        violations.clear();
        const Endpoint client{{10, 0, 1, host++}, 40'000};
        for (uint16_t n = 1; n <= test.count; ++n) test.send(client, n);
        EXPECT_EQ(Found(), test.found) << test.name;
    }
}

TEST_F(Detection, AnEndWithoutARequestLeavesNoConnectionHalfOpen) {
    Send(IpProtocol::Tcp, {kClient, 40'000}, {kServer, 80}, SessionMark::Closing, 60, kWeb);
    for (int n = 0; n < 3; ++n) Data({kClient, 40'000}, {kServer, 80}, kWeb);
    EXPECT_THAT(Found(), IsEmpty());
}

TEST_F(Detection, ASynFloodIsPostedEachSecondForInsideServersWhileSwitchedOn) {
    const auto flood = [&](Ipv4Address target, int count) {
        Clock::Advance(1s);
        for (int n = 0; n < count; ++n) Syn({kClient, static_cast<uint16_t>(2000 + n)}, {target, 80}, kWeb);
    };
    network.SetDefinition({.subnets = {{{10, 0, 0, 0}, {255, 0, 0, 0}}}});
    flood({203, 0, 113, 1}, 50);
    flood(kServer, 10);
    EXPECT_THAT(Found(), IsEmpty());
    flood(kServer, 1);
    flood(kServer, 50);
    home.options.SetViolationSetting(SynAttack, Options::kDetectionOff);
    flood(kServer, 50);
    EXPECT_THAT(Found(), ElementsAre(SynAttack, SynAttack));
}

TEST_F(Detection, PingsAreAFloodFromTheThirtiethUnlessTheyAreSlow) {
    const auto ping = [&](Ipv4Address target, int count, Duration pause) {
        for (int n = 0; n < count; ++n) {
            Clock::Advance(pause);
            Ping(target);
        }
    };
    ping({10, 0, 0, 3}, 40, 3s);
    ping(kServer, 29, 2s);
    EXPECT_THAT(Found(), IsEmpty());
    ping(kServer, 1, 2s);
    EXPECT_THAT(Found(), ElementsAre(PingFlooding));
}

TEST_F(Detection, TheThirdLargePingIsAbuseAndTheEleventhTargetASweep) {
    for (int n = 0; n < 2; ++n) Ping(kServer, 4000);
    for (uint8_t host = 3; host <= 11; ++host) Ping({10, 0, 0, host});
    EXPECT_THAT(Found(), IsEmpty());
    Ping(kServer, 4000);
    Ping({10, 0, 0, 12});
    EXPECT_THAT(Found(), ElementsAre(PingAbuse, Sweep));
}

}  // namespace
}  // namespace ql
