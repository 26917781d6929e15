#include "rules/define/BlockerQueue.h"
#include "rules/support/RulesFixture.h"

namespace ql {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr EventId kLogAllHttp = 6;
constexpr EventId kFirstDefined = 13;

class DefinitionsTest : public RulesFixture {
protected:
    static StationId Know(CStationTable& table, std::string_view address) {
        return table.AddStation({.ip = Ip(address), .mac = test::At(address).mac});
    }

    const StationId client = Know(clients, "10.0.0.1");
    const StationId server = Know(servers, "9.9.9.9");
};

TEST_F(DefinitionsTest, ALoggingRuleMakesItsServiceAndReusesWhatIsThere) {
    std::vector<ParserId> told;
    rules.SetEventsChangedHandler([&](ParserId parser) { told.push_back(parser); });
    const auto define = [&] {
        EXPECT_TRUE(rules.DefineNewEvent(0, client, ServicePort{IpProtocol::Tcp, 50000}, true));
    };
    const test::Frames frames =
        test::TcpScript(test::At("10.0.0.1", 40000), test::At("9.9.9.9", 50000)).Handshake().frames;

    EXPECT_EQ(Replay(frames), kCountedOnly);
    EXPECT_EQ(Replay(frames, define), kParsed);
    define();
    EXPECT_THAT(told, ElementsAre(ParserId::DefaultTcp, ParserId::DefaultTcp));

    const auto order = [&] {
        std::vector<EventId> ids;
        for (const EventPtr& event : rules.Events().All()) ids.push_back(event->Id());
        return ids;
    };
    const std::vector<EventId> running = order();
    rules.Initialize();
    EXPECT_EQ(order(), running);
    const EventPtr second = rules.Events().All()[1];
    EXPECT_EQ(second->Name(), "Quenderlane Defined TCP:50000 Quenderlane Defined Service - 1 Log Rule - 2");
    EXPECT_EQ(second->GetClient()->Name(), "10.0.0.1 - 1");
    EXPECT_EQ(Count("NetObjects"), 2);
    EXPECT_EQ(Count("NetObjects WHERE RefCount = 2"), 2);
    EXPECT_EQ(Count("Actions WHERE SpecId = 0 AND RefCount = 9"), 1);
}

TEST_F(DefinitionsTest, AFailureChangesNeitherTheFileNorTheRunningRules) {
    const size_t services = rules.Services().All().size();
    const size_t actions = rules.Actions().All().size();
    EXPECT_FALSE(rules.DefineNewEvent(server, client, ServicePort{IpProtocol::Icmp, 0}, true));
    EXPECT_FALSE(rules.DefineNewBlocker(client, server, 0, ServicePort{IpProtocol::Tcp, 50000}));
    EXPECT_FALSE(rules.DefineNewBlocker(client, server, 999, SessionType::Http));
    EXPECT_FALSE(rules.DefineNewURLBlocker(999, client, {"example.org", "/", {}, {4, 0}}));
    EXPECT_FALSE(rules.ActionDefineBlocker(client, 12345, Service("FTP")->id, "No"));
    EXPECT_FALSE(rules.ActionDefineBlocker(kNoStation, server, Service("FTP")->id, "No"));
    Db().Execute("CREATE TRIGGER Full BEFORE INSERT ON Events BEGIN SELECT RAISE(FAIL, 'disk full'); END");
    EXPECT_FALSE(rules.DefineNewEvent(server, client, ServicePort{IpProtocol::Udp, 5000}, false));

    EXPECT_EQ(Count("NetObjects"), 0);
    EXPECT_EQ(Count("Rules"), 7);
    EXPECT_EQ(rules.NetObjects().All().size(), 1U);
    EXPECT_EQ(rules.Services().All().size(), services);
    EXPECT_EQ(rules.Actions().All().size(), actions);
    EXPECT_THAT(home.TraceText(), HasSubstr("cannot find service by port 50000"));
    EXPECT_THAT(home.TraceText(), HasSubstr("Error: Invalid Event ID in DefineURLBlocker."));
}

TEST_F(DefinitionsTest, AnActionsBlockerActsAtOnceHoldsAfterARestartAndIsDefinedOnce) {
    BlockerQueue queue(rules);
    const auto fire = [&] {
        queue.RequestBlocker({client, server, Service("FTP")->id, "Go away"});
        queue.DrainBlockerQueue();
    };
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.9", 21), fire), kFirstDefined);
    rules.Initialize();
    for (int i = 0; i < 10; ++i) fire();

    EXPECT_EQ(Count("Events"), 8);
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.9", 21)), kFirstDefined);
    EXPECT_EQ(Replay(Fetch("10.0.0.2", "9.9.9.9", 21)), kParsed);
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.9", 21), [&] { rules.EnableEvent(kFirstDefined, false); }), kParsed);
}

TEST_F(DefinitionsTest, ABlockerTakesTheSidesOfItsEventAnyStationIncluded) {
    ASSERT_TRUE(rules.DefineNewBlocker(0, server, kLogAllHttp, SessionType::Http));
    EXPECT_EQ(Replay(Fetch("10.0.0.77", "9.9.9.9", 8080)), kFirstDefined);
    EXPECT_EQ(Replay(Fetch("10.0.0.77", "9.9.9.8", 8080)), kParsed);
}

TEST_F(DefinitionsTest, ABlockerWithoutAnEventBlocksTheSessionsOwnServiceAlsoAfterAReload) {
    ASSERT_TRUE(rules.DefineNewBlocker(client, server, 0, Service("FTP")->id));
    rules.Initialize();
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.9", 21)), kFirstDefined);
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.9", 80)), kParsed);
    EXPECT_EQ(Replay(Fetch("10.0.0.2", "9.9.9.9", 21)), kParsed);
}

TEST_F(DefinitionsTest, AnExclusionActsAtOnceAndHoldsAfterAReload) {
    const auto exclude = [&] { EXPECT_TRUE(rules.ExcludeService(kNoStation, Ip("10.0.0.1"), SessionType::Http)); };
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.9"), exclude), kExcluded);
    rules.Initialize();
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.9")), kExcluded);
    EXPECT_EQ(Replay(Fetch("10.0.0.2", "9.9.9.9")), kParsed);

    const ServiceId dns = Service("DNS over UDP")->id;
    rules.ExcludeService(0, 0, dns);
    EXPECT_TRUE(rules.GetDnsExcluded(false) && !rules.GetDnsExcluded(true));
    rules.DefineNewEvent(0, 0, dns, false);
    EXPECT_TRUE(rules.GetDnsFiltered(false) && !rules.GetDnsExcluded(false));
}

TEST_F(DefinitionsTest, WithDynamicAddressesAStationWithAKnownMacThatIsNotOutsideBecomesAMacObject) {
    const auto typeOf = [&](StationChoice station) {
        EXPECT_TRUE(rules.ExcludeService(0, station, SessionType::Ftp));
        return rules.NetObjects().FindById(rules.Filters().All().back()->row.clientId)->Type();
    };
    network.SetDefinition({.subnets = {}, .dynamicIpAssignment = false});
    EXPECT_EQ(typeOf(Know(clients, "10.0.0.5")), NetObjectType::Address);
    network.SetDefinition({.subnets = {}, .dynamicIpAssignment = true});
    EXPECT_EQ(typeOf(Know(clients, "10.0.0.2")), NetObjectType::Mac);
    EXPECT_EQ(typeOf(Know(clients, "8.8.4.4")), NetObjectType::Mac);

    network.SetDefinition({.subnets = {{Ip("10.0.0.0"), Ip("255.0.0.0")}}, .dynamicIpAssignment = true});
    EXPECT_EQ(typeOf(Know(clients, "10.0.0.3")), NetObjectType::Mac);
    EXPECT_EQ(typeOf(Ip("10.0.0.4")), NetObjectType::Address);
    EXPECT_EQ(typeOf(Know(clients, "8.8.8.8")), NetObjectType::Address);
}

TEST_F(DefinitionsTest, AProxyBlockerCoversASiteKnownByNameOnly) {
    const StationId site = servers.AddStation({.name = "www.example.org"});
    ASSERT_TRUE(rules.DefineNewProxyBlocker(kLogAllHttp, client, site, ProxyScheme::Http, "example.org"));
    const auto viaProxy = [](std::string_view host) {
        return Fetch("10.0.0.1", "10.0.0.254", 3128, Format("GET http://%s/ HTTP/1.0\r\n\r\n", host));
    };
    EXPECT_EQ(Replay(viaProxy("www.example.org")), kFirstDefined);
    EXPECT_EQ(Replay(viaProxy("www.example.com")), kParsed);
}

TEST_F(DefinitionsTest, AUrlBlockerBlocksOnlyItsSiteAlsoAfterReloads) {
    const UrlCategories games{1U << 31 | 4, 0};
    const auto define = [&] {
        EXPECT_TRUE(rules.DefineNewURLBlocker(kLogAllHttp, 0, {"Example.org:80", "/", {}, games}));
    };
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.9"), define), kFirstDefined);

    rules.Initialize();
    rules.Initialize();
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.9")), kFirstDefined);
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.9", 80, "GET / HTTP/1.1\r\nHost: other.org\r\n\r\n")), kParsed);
    EXPECT_EQ(engines.GetURLCategories("http://example.org/x"), games);
    EXPECT_EQ(Count("URLs WHERE DefaultCategory1 = 0"), 1);
}

TEST_F(DefinitionsTest, AUrlThatTheFileCannotKeepDefinesNoBlockerAndSaysWhy) {
    const UrlCategories games{1U << 31 | 4, 0};
    const int64_t filed = Count("URLs");
    const int64_t events = Count("Events");
    Db().Execute("CREATE TRIGGER Full BEFORE INSERT ON URLs BEGIN SELECT RAISE(FAIL, 'disk full'); END");
    const auto define = [&] {
        EXPECT_FALSE(rules.DefineNewURLBlocker(kLogAllHttp, 0, {"example.org", "/", {}, games}));
        EXPECT_THAT(CRulesDB::LastFailure(), HasSubstr("http://example.org/ could not be written to the URLs table"));
    };
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.9"), define), kParsed);
    EXPECT_EQ(Count("URLs"), filed);
    EXPECT_EQ(Count("Events"), events);
    // The categories hold for this run all the same, as for a blocker that failed after its URL was filed.
    EXPECT_EQ(engines.GetURLCategories("http://example.org/x"), games);

    Db().Execute("DROP TRIGGER Full");
    EXPECT_TRUE(rules.DefineNewURLBlocker(kLogAllHttp, 0, {"example.org", "/", {}, games}));
    EXPECT_TRUE(CRulesDB::LastFailure().empty());
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.9")), kFirstDefined);
}

}  // namespace
}  // namespace ql
