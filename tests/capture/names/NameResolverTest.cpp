#include "capture/names/NameResolver.h"

#include <gtest/gtest.h>

#include <atomic>

#include "capture/names/DnsNameCache.h"
#include "capture/names/NameLearner.h"
#include "rules/support/TestRules.h"

namespace ql {
namespace {

constexpr Ipv4Address kAddress{10, 0, 0, 7};
constexpr MacAddress kMac{{2, 0, 0, 0, 0, 7}};

TEST(DnsNameCache, KeepsTheFirstNameOfTheNewestAddresses) {
    CDnsNameCache cache;
    for (uint32_t host = 1; host <= CDnsNameCache::kCapacity + 1; ++host) {
        EXPECT_TRUE(cache.Add(Ipv4Address::FromHostOrder(host), "first"));
        EXPECT_FALSE(cache.Add(Ipv4Address::FromHostOrder(host), "second"));
    }
    EXPECT_FALSE(cache.GetName({0, 0, 0, 1}));
    EXPECT_EQ(cache.GetName({0, 0, 0, 2}), "first");
}

class Names : public testing::Test {
protected:
    Names() {
        domain = policy.AddObject({.name = "Ours", .type = NetObjectType::Domain, .domain = "example.org"});
        policy.rules.Initialize();
    }

    void Start(HostLookup lookup) {
        resolver.emplace(policy.clients, policy.servers, cache, policy.rules.NetObjects(), home.options,
                         std::move(lookup));
    }
    StationId AddServer() { return policy.servers.AddStation({.ip = kAddress, .mac = kMac}); }
    bool GetsName(StationId station, std::string_view name) {
        return Eventually([&] { return policy.servers.GetNameById(station) == name; });
    }
    bool IsInDomain() { return policy.rules.NetObjects().FindById(domain)->Match(kAddress, kMac); }

    TestHome home;
    TestRules policy{home};
    NetObjectId domain;
    CDnsNameCache cache;
    NameLearner learner{policy.clients, policy.servers, cache, policy.rules.NetObjects()};
    std::atomic<int> lookups = 0;
    std::optional<NameResolver> resolver;
};

TEST_F(Names, ASniffedAnswerNamesALaterStationWithoutALookup) {
    Start([&](auto...) { return ++lookups, HostAnswer{}; });
    EXPECT_TRUE(learner.OnDnsAnswer(kAddress, "www.example.org"));
    EXPECT_TRUE(IsInDomain());
    EXPECT_TRUE(GetsName(AddServer(), "www.example.org"));
    EXPECT_EQ(lookups, 0);
}

TEST_F(Names, WithoutActiveResolvingAStationWaitsForItsName) {
    const StationId station = AddServer();
    const StationId later = policy.servers.AddStation({.ip = {10, 0, 0, 8}, .mac = kMac});
    cache.Add({10, 0, 0, 8}, "later");
    Start({});
    ASSERT_TRUE(GetsName(later, "later"));
    cache.Add(kAddress, "at last");
    EXPECT_TRUE(GetsName(station, "at last"));
}

TEST_F(Names, ALookupIsRepeatedWhenAskedForAndItsAliasesCount) {
    home.options.multipleResolvingAttempts = true;
    Start([&](auto...) {
        if (++lookups == 1) return HostAnswer{};
        return HostAnswer{.status = HostAnswer::Status::Found, .name = "host", .aliases = {"www.example.org"}};
    });
    EXPECT_TRUE(GetsName(AddServer(), "host"));
    EXPECT_TRUE(Eventually([&] { return IsInDomain(); }));
}

TEST_F(Names, AHangingLookupDoesNotDelayTheEndAndItsStationStaysQueued) {
    const auto asked = std::make_shared<Signal>();
    const auto release = std::make_shared<Signal>();
    Start([=](auto...) {
        asked->Set();
        release->Wait(kForever);
        return HostAnswer{};
    });
    const StationId station = AddServer();
    ASSERT_TRUE(asked->Wait(20s));
    resolver.reset();
    release->Set();
    EXPECT_EQ(policy.servers.TakeLookup().value().id, station);
}

}  // namespace
}  // namespace ql
