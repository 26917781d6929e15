// The cost of the session layer alone: decoded packets in, log files out. Set TMPDIR to choose where those go.
#include "capture/support/ParserHarness.h"
#include "protocols/generic/DefaultParsers.h"

#include <chrono>
#include <cstdio>

namespace {

using namespace ql;

constexpr uint32_t kExchanges = 40000;

/// Plays one exchange from many clients, `atOnce` of them in step.
void Measure(const char* title, uint32_t atOnce, size_t pageSize, const std::vector<test::TestEvent>& events) {
    test::ParserHarness harness;
    harness.Use<CDefaultTcpParser>();
    for (const test::TestEvent& event : events) harness.AddEvent(event);

    test::TcpScript script(harness.client, harness.server);
    script.Handshake().Client(std::string(100, 'q')).Server(std::string(pageSize, 'p')).Close();
    std::vector<CPacket> packets;
    for (const ByteBuffer& frame : script.frames) packets.push_back(harness.Decode(frame));

    const auto start = std::chrono::steady_clock::now();
    uint32_t played = 0;
    for (; played < kExchanges; played += atOnce) {
        for (CPacket& packet : packets) {
            for (uint32_t client = played; client < played + atOnce; ++client) {
                packet.client.ip = Ipv4Address::FromHostOrder(0x0A010000 + client);
                harness.parser->Sessions().OnNewPacket(packet);
            }
        }
    }
    const std::chrono::duration<double> time = std::chrono::steady_clock::now() - start;
    std::printf("%-36s %6.3f s, %5.0f ns a frame, %zu logs\n", title, time.count(),
                time.count() * 1e9 / static_cast<double>(played * packets.size()), harness.logs.ListLogs().size());
}

}  // namespace

int main() {
    const test::TestEvent logAll;
    const test::TestEvent keyword{.condition = Condition::Text, .params = {CRuleParam::OfText("needle")}};
    Measure("12 KB, all logged", 50, 12000, {logAll});
    Measure("12 KB, searched, none logged", 50, 12000, {keyword});
    Measure("1 KB, searched, 50 open", 50, 1000, {keyword});
    Measure("1 KB, searched, 50,000 open", 50000, 1000, {keyword});
}
