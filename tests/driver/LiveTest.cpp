// The driver on a real interface.
#include <gmock/gmock.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <future>
#include <numeric>
#include <thread>

#include "driver/RuledDriver.h"
#include "driver/support/VethLink.h"
#include "platform/ByteReader.h"
#include "platform/Error.h"
#include "platform/Socket.h"
#include "support/TestHome.h"

namespace ql::test {
namespace {

constexpr Endpoint kServer{{10, 0, 0, 2}, 80};

struct LiveTest : testing::Test, VethLink {
    void SetUp() override {
        Join(kServer.port);
        if (IsSkipped() || HasFatalFailure()) return;
        driver.OpenDriver(ParseAdapterList(""));
        LoadServicesAndStations(driver);
        driver.StartTracing(sink);
    }

    RecordingSink sink;
    CaptureDriver driver;
};

TEST_F(LiveTest, ADownloadArrivesWholeWithRightChecksumsAlsoAfterTheInterfaceWasDown) {
    ASSERT_TRUE(Ip("link set client down\nlink set client up"));
    std::string page;
    while (page.size() < 3'000'000) page += std::to_string(page.size());
    const Socket client = Socket::ConnectTcp(kServer, 10s);
    const auto serving = std::async(std::launch::async, [&] { Accept().Send(AsBytes(page), 10s); });
    ASSERT_TRUE(ReadToEnd(client) == page);

    std::string seen(page.size(), ' ');
    uint32_t first = 0;
    EXPECT_TRUE(Eventually([&] {
        for (const KeptRecord& record : sink.Take()) {
            EXPECT_TRUE(record.datagramBytes.size() <= kMaxDatagramSize && HasRightTransportChecksum(record.Ip()));
            const TcpHeader tcp = record.Tcp();
            if (tcp.Has(kSyn | kAck)) first = tcp.NextSequence();
            if (!tcp.payload.empty()) seen.replace(tcp.sequence - first, tcp.payload.size(), AsText(tcp.payload));
        }
        return seen == page;
    }));
}

// The reader lets frames gather in the ring while they keep coming: those that arrive meanwhile are all delivered,
// in the order of the wire, across the ends of its batches.
TEST_F(LiveTest, FramesThatComeInBurstsAreAllDeliveredInTheirOrder) {
    constexpr uint32_t kDatagrams = 5000;
    constexpr uint32_t kBurst = 100;
    const Socket resolved = Socket::ConnectTcp(kServer, 10s);  // no datagram waits for the server's address
    const Descriptor sender(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const sockaddr_in to{.sin_family = AF_INET, .sin_port = htons(53), .sin_addr = {kServer.address.NetworkOrder()}};
    for (uint32_t number = 0; number < kDatagrams; ++number) {
        ASSERT_GT(sendto(sender.Number(), &number, sizeof number, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
                  0);
        if (number % kBurst == kBurst - 1) std::this_thread::sleep_for(1ms);
    }

    std::vector<uint32_t> seen;
    EXPECT_TRUE(Eventually([&] {
        for (const KeptRecord& record : sink.Take()) {
            const auto udp = ReadUdpHeader(record.Ip().payload);
            if (record.Ip().protocol != IpProtocol::Udp || !udp || udp->payload.size() != sizeof(uint32_t)) continue;
            seen.push_back(ByteReader(udp->payload).U32LE());
        }
        return seen.size() >= kDatagrams;
    }));
    std::vector<uint32_t> sent(kDatagrams);
    std::iota(sent.begin(), sent.end(), 0);
    EXPECT_EQ(seen, sent);
}

TEST_F(LiveTest, TheClientGetsThePageAndTheServerAReset) {
    AddConnectionBlocker(driver, {.eventId = 7, .clientId = kAlice, .serviceId = kWeb, .text = kPage});
    const Socket client = Socket::ConnectTcp(kServer, 10s);
    const Socket server = Accept();
    client.Send(AsBytes("GET / HTTP/1.0\r\n\r\n"), 10s);
    EXPECT_EQ(ReadToEnd(client), kPage);
    EXPECT_THAT([&] { ReadToEnd(server); }, testing::ThrowsMessage<Error>(testing::HasSubstr("reset")));

    driver.StopTracing();
    const auto records = sink.Take();
    EXPECT_EQ(std::ranges::count(records, 7, &KeptRecord::match), 1);
    for (const KeptRecord& record : records) EXPECT_NE(AsText(record.Tcp().payload), kPage);
}

}  // namespace
}  // namespace ql::test
