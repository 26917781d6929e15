// The driver on a real interface. The test's process moves into a network namespace of its own, where a veth pair
// joins it, as the client, to a server's namespace. The kernel's offloads stay on.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "core/Format.h"
#include "driver/RuledDriver.h"
#include "platform/Error.h"
#include "platform/Socket.h"
#include "support/TestHome.h"

namespace ql::test {
namespace {

constexpr Endpoint kServer{{10, 0, 0, 2}, 80};

Descriptor CurrentNamespace() {
    return Descriptor(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC));
}

bool Ip(const std::string& commands) {
    return std::system(Format("echo '%s' | PATH=$PATH:/usr/sbin:/sbin ip -batch -", commands).c_str()) == 0;
}

std::string ReadToEnd(const Socket& socket) {
    std::string text;
    for (auto bytes = socket.Receive(10s); bytes && !bytes->empty(); bytes = socket.Receive(10s))
        text += AsText(*bytes);
    return text;
}

struct LiveTest : testing::Test {
    void SetUp() override {
        if (unshare(CLONE_NEWNET) != 0) {
            ASSERT_EQ(std::getenv("CI"), nullptr) << "cannot make a network namespace";
            GTEST_SKIP() << "this user may not make network namespaces";
        }
        const Descriptor clientSide = CurrentNamespace();
        ASSERT_EQ(unshare(CLONE_NEWNET), 0);
        ASSERT_TRUE(
            Ip(Format("link add server type veth peer name client netns /proc/%d/fd/%d\n"
                      "address add 10.0.0.2/24 dev server\nlink set server up",
                      getpid(), clientSide.Number())));
        listener = Socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(kServer.port)};
        ASSERT_EQ(bind(listener.Number(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(listener.Number(), 8), 0);

        ASSERT_EQ(setns(clientSide.Number(), CLONE_NEWNET), 0);
        ASSERT_TRUE(Ip("address add 10.0.0.1/24 dev client\nlink set client up\nlink set lo up"));
        driver.OpenDriver(ParseAdapterList(""));
        LoadServicesAndStations(driver);
        driver.StartTracing(sink);
    }

    void TearDown() override { setns(outside.Number(), CLONE_NEWNET); }

    Socket Accept() const { return Socket(accept4(listener.Number(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)); }

    const Descriptor outside = CurrentNamespace();
    Socket listener;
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
