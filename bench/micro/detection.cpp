// The cost of counting a record in the recent activity and testing it against every threshold, under scans and floods
// that make a new row with each packet.
#include <malloc.h>

#include <chrono>
#include <cstdio>

#include "platform/support/Resident.h"
#include "rules/detection/SecViolThreshold.h"
#include "store/MyNetwork.h"
#include "store/ViolationSink.h"
#include "store/activity/StatTree.h"
#include "support/TestHome.h"

namespace ql {
namespace {

constexpr uint32_t kRecords = 1'000'000;
constexpr uint32_t kRounds = 4;

struct Counted final : ViolationSink {
    void OnNewViolation(const SecViolRecord&) override { ++violations; }
    uint64_t violations = 0;
};

template <class Record>
void Measure(const char* name, Record record) {
    malloc_trim(0);
    TestHome home;
    const CMyNetwork network(home.settings);
    Counted sink;
    CSecViolThreshold thresholds(home.settings, home.options, network, sink);
    CStatTree tree(&thresholds);
    std::printf("%-28s ns a record, by million:", name);
    for (uint32_t round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (uint32_t n = round * kRecords; n < (round + 1) * kRecords; ++n) tree.Enqueue(record(n), WhenFull::Wait);
        tree.Flush();
        const std::chrono::duration<double, std::nano> time = std::chrono::steady_clock::now() - start;
        std::printf(" %.0f", time.count() / kRecords);
    }
    std::printf("; %zu rows, %zu MB resident, %lu violations\n", tree.GetRows().size(), ResidentMegabytes(),
                static_cast<unsigned long>(sink.violations));
}

constexpr Ipv4Address kServer{10, 0, 0, 1};

}  // namespace
}  // namespace ql

int main() {
    using namespace ql;
    Clock::Set(1'800'000'000);
    Measure("one busy connection", [](uint32_t) {
        return ActivityRecord{.client = {.address = {10, 0, 0, 2}},
                              .server = {.address = kServer},
                              .clientPort = 40'000,
                              .serverPort = 80,
                              .protocol = IpProtocol::Tcp,
                              .bytes = 1500};
    });
    Measure("a scan of every port", [](uint32_t n) {
        return ActivityRecord{.client = {.address = {10, 0, 0, 2}},
                              .server = {.address = kServer},
                              .clientPort = 40'000,
                              .serverPort = static_cast<uint16_t>(1 + n % 65'535),
                              .protocol = IpProtocol::Tcp,
                              .mark = SessionMark::Opening,
                              .bytes = 60};
    });
    Measure("a SYN flood, forged sources", [](uint32_t n) {
        return ActivityRecord{.client = {.address = Ipv4Address::FromHostOrder(0x0B000000 + n)},
                              .server = {.address = kServer},
                              .clientPort = static_cast<uint16_t>(n),
                              .serverPort = 80,
                              .protocol = IpProtocol::Tcp,
                              .mark = SessionMark::Opening,
                              .bytes = 60};
    });
    Measure("a ping flood, forged sources", [](uint32_t n) {
        return ActivityRecord{.client = {.address = Ipv4Address::FromHostOrder(0x0B000000 + n)},
                              .server = {.address = kServer},
                              .protocol = IpProtocol::Icmp,
                              .bytes = 98};
    });
}
