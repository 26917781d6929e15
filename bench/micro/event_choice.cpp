// How long a session takes to choose its candidates among 1,000 events of its service, and the rules to load.
#include <chrono>
#include <cstdio>

#include "rules/support/TestRules.h"

namespace {

template <class Work>
double Microseconds(int rounds, Work work) {
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) work(round);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / rounds;
}

}  // namespace

int main() {
    using namespace ql;
    constexpr uint32_t kEvents = 1000;
    const auto station = [](uint32_t number) { return Ipv4Address::FromHostOrder(0x0A000000 + number % kEvents); };

    TestHome home;
    TestRules test(home);
    Transaction transaction(test.Db());
    for (uint32_t i = 0; i < kEvents; ++i) {
        test.AddEvent({.event = {.clientId = test.AddObject({.type = NetObjectType::Address, .address = station(i)})}});
    }
    transaction.Commit();
    std::printf("loading: %.0f ms\n", Microseconds(5, [&](int) { test.rules.Initialize(); }) / 1000);

    const std::vector<EventPtr> events = test.rules.Events().EventsOfParser(ParserId::Http);
    const ServiceId http = test.Service("HTTP")->id;
    size_t candidates = 0;
    const double choosing = Microseconds(100'000, [&](int round) {
        for (const EventPtr& event : events) {
            candidates += event->NeedsSessionCheck() && event->IsForService(http) &&
                          event->MatchClient(station(static_cast<uint32_t>(round)), {}, "") &&
                          event->MatchServer({}, {}) && event->IsActiveNow();
        }
    });
    std::printf("choosing: %.1f us a session (%zu candidates in all)\n", choosing, candidates);
}
