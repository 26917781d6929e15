// What the loaded policy means: to the sessions that ask it, and to the driver that is sent it.
#include "rules/support/RulesFixture.h"
#include "store/tables/LoginUserTable.h"

namespace ql {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using enum NetObjectType;

NetGroupRow Member(NetObjectId id) {
    return {.type = NetGroupRow::Type::Object, .objectId = id};
}

TEST(EffectiveTimeTest, BothEndsCountAndANightBelongsToItsFirstDay) {
    const CEffeTim office{0x1F, 9 * 60, 17 * 60};
    EXPECT_TRUE(office.IsActive({0, 9 * 60}) && office.IsActive({4, 17 * 60}));
    EXPECT_FALSE(office.IsActive({0, 9 * 60 - 1}) || office.IsActive({0, 17 * 60 + 1}) || office.IsActive({5, 600}));

    const CEffeTim sundayNight{0x40, 22 * 60, 6 * 60};
    EXPECT_TRUE(sundayNight.IsActive({6, 23 * 60}) && sundayNight.IsActive({0, 6 * 60}));
    EXPECT_FALSE(sundayNight.IsActive({6, 60}) || sundayNight.IsActive({0, 23 * 60}) || sundayNight.IsActive({6, 720}));
}

TEST(RuleParamTest, ReadsBytePatternsAndRatingLists) {
    const auto bytes = [](std::string digits) { return *CRuleParam::FromRow({ParamType::Bytes, 3, 0, "", digits}); };
    EXPECT_THAT(bytes("0A1F").data, ElementsAre(0x0A, 0x1F));
    EXPECT_EQ(bytes("0A1").number2, 1U);
    EXPECT_EQ(bytes("0a1f").number1, 0U);

    const auto rating = [](std::string text) { return CRuleParam::FromRow({ParamType::Rating, 0, 0, "", text}); };
    const CRatingLevels levels = rating("0\nv\n2\nn\n1\n\n1\nSS~~00A\n7\nSS~~001\n3")->ratingLevels.value();
    EXPECT_THAT(levels.systems[0], ElementsAre(RatingEntry{0, 1}, RatingEntry{2, 2}));
    EXPECT_THAT(levels.systems[1], ElementsAre(RatingEntry{10, 7}));
    for (const char* bad : {"2\nv\n1\n", "x\n", "0\nq\n1\n", "0\nv\n1\n\n0\nn\n1\n", "0\n\n", ""}) {
        EXPECT_FALSE(rating(bad)) << bad;
    }
}

using PolicyTest = RulesFixture;

TEST_F(PolicyTest, SessionsAndDriverAgreeOnEveryKindOfObject) {
    network.SetDefinition(
        {.subnets = {{Ip("192.0.2.0"), Ip("255.255.255.0")}, {Ip("203.0.113.0"), Ip("255.255.255.0")}}});
    const NetObjectId one = AddObject({.type = Address, .address = Ip("10.0.0.1")});
    const struct {
        NetObjectRow object;
        const char* in;
        const char* out;
    } cases[] = {
        {{.type = Mac, .mac = test::At("10.0.0.1").mac}, "10.0.0.1", "10.0.0.2"},
        {{.type = Subnet, .address = Ip("10.1.2.3"), .maskOrLast = Ip("255.255.0.0")}, "10.1.9.9", "10.2.2.3"},
        {{.type = Range, .address = Ip("10.0.0.250"), .maskOrLast = Ip("10.0.1.5")}, "10.0.1.3", "10.1.0.0"},
        {{.type = Group, .members = {{.address = Ip("10.0.0.7")}, Member(one)}}, "10.0.0.1", "10.0.0.2"},
        {{.type = Negation, .members = {Member(one)}}, "10.0.0.2", "10.0.0.1"},
        {{.type = Inside}, "203.0.113.9", "198.51.100.1"},
        {{.type = Outside}, "198.51.100.1", "172.20.0.1"},
    };
    for (const auto& [object, in, out] : cases) {
        SCOPED_TRACE(static_cast<int>(object.type));
        const EventId id = AddEvent({.event = {.clientId = AddObject(object)}}, BlockAction());
        rules.Initialize();
        const EventPtr event = rules.Events().FindById(id);
        EXPECT_TRUE(event->MatchClient(Ip(in), test::At(in).mac, ""));
        EXPECT_FALSE(event->MatchClient(Ip(out), test::At(out).mac, ""));
        EXPECT_EQ(Replay(Fetch(in, "9.9.9.9")), id);
        EXPECT_EQ(Replay(Fetch(out, "9.9.9.9")), kParsed);
        rules.EnableEvent(id, false);
    }
}

TEST_F(PolicyTest, CyclesAreCutAndANegationOfNothingMatchesNothing) {
    const NetObjectId group = AddObject({.type = Group, .members = {Member(2), {.address = Ip("10.0.0.1")}}});
    AddObject({.type = Group, .members = {Member(group)}});
    const NetObjectId notItself = AddObject({.type = Negation, .members = {Member(3)}});
    AddEvent({.event = {.clientId = notItself}}, BlockAction());
    rules.Initialize();

    EXPECT_TRUE(rules.NetObjects().FindById(group)->Match(Ip("10.0.0.1"), {}));
    EXPECT_FALSE(rules.NetObjects().FindById(group)->Match(Ip("10.0.0.2"), {}));
    EXPECT_FALSE(rules.NetObjects().FindById(notItself)->Match(Ip("10.0.0.2"), {}));
    EXPECT_EQ(Replay(Fetch("10.0.0.2", "9.9.9.9")), kParsed);
    EXPECT_THAT(home.TraceText(), HasSubstr("would contain itself"));
}

TEST_F(PolicyTest, UserPatternsMatchWholeNames) {
    const auto matches = [&](const char* domain, const char* pattern, const char* name) {
        return CNetObject({.type = User, .domain = domain, .user = pattern}, network).Match({}, {}, name);
    };
    EXPECT_TRUE(matches("corp", "Alice", "CORP\\alice") && matches("corp", "alice", "alice"));
    EXPECT_TRUE(matches(".*", "adm.*", "x\\admin") && matches("", "adm.*", "x\\adm"));
    for (const char* other : {"xalice", "alicex", "xcorp\\alice", ""}) EXPECT_FALSE(matches("corp", "alice", other));
    EXPECT_FALSE(
        CNetObject({.type = User, .user = "bob", .logonKind = LogonKind::RemoteAccess}, network).Match({}, {}, "bob"));
}

TEST_F(PolicyTest, DomainsAndUsersLearnAddressesWhileTracing) {
    servers.SetName(servers.AddStation({.ip = Ip("9.9.9.1"), .mac = test::At("9.9.9.1").mac}), "old.example.org");
    const NetObjectId domain = AddObject({.type = Domain, .domain = "example.org"});
    const EventId byDomain = AddEvent({.event = {.serverId = domain}}, BlockAction());
    const EventId byUser = AddEvent({.event = {.clientId = AddObject({.type = User, .user = "alice"})}}, BlockAction());
    rules.Initialize();
    CNetObjectList& objects = rules.NetObjects();

    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.1")), byDomain);
    const auto learn = [&](const char* name) {
        return [&, name] { objects.UpdateDomainObjects(name, Ip("9.9.9.2")); };
    };
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.2"), learn("badexample.org")), kParsed);
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.2"), learn("WWW.Example.org")), byDomain);

    const auto logOn = [&] {
        objects.UpdateUserNetObjects("Alice", Ip("10.0.0.1"), true, LogonKind::DomainController);
    };
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.3"), logOn), byUser);
}

TEST_F(PolicyTest, EventsRankByPriorityAndOrderWithPassThroughLast) {
    const EventId passing = AddEvent({.event = {.order = 1}}, BlockAction("", true));
    const EventId later = AddEvent({.event = {.order = 9}}, BlockAction());
    const EventId cannotBlock = AddEvent({.condition = Condition::Title, .event = {.order = 2}}, BlockAction());
    AddEvent({.event = {.deleted = true}});
    rules.Initialize();

    std::vector<std::pair<EventId, bool>> checked;
    for (const EventPtr& event : rules.Events().EventsOfParser(ParserId::Http)) {
        checked.emplace_back(event->Id(), event->NeedsSessionCheck());
    }
    using testing::Pair;
    EXPECT_THAT(checked, ElementsAre(Pair(cannotBlock, true), Pair(later, false), Pair(6, true), Pair(passing, true)));
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.9")), kParsed);
}

TEST_F(PolicyTest, TheDriverFollowsTheEffectiveTime) {
    std::tm monday{};
    monday.tm_year = 124;
    monday.tm_mday = 1;
    monday.tm_hour = 9;
    monday.tm_isdst = -1;
    Clock::Set(std::mktime(&monday));
    const CEffeTim nineOnMondays{1, 9 * 60, 9 * 60};
    const EventId blocker = AddEvent({.event = {.time = nineOnMondays}}, BlockAction());
    FilterRow{.serviceId = Service("SSH")->id, .time = nineOnMondays}.WriteToDB(Db());
    rules.Initialize();

    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.9", 22)), kExcluded);
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.9")), blocker);
    const auto aMinuteLater = [&] {
        Clock::Advance(60s);
        rules.PushStates();
    };
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.9"), aMinuteLater), kParsed);
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.9", 22)), kCountedOnly);
}

TEST_F(PolicyTest, SizeBlockersTakeTheirLimitAndBlockNothingWithoutOne) {
    AddEvent({.condition = Condition::UploadSize}, BlockAction());
    const EventId limited =
        AddEvent({.condition = Condition::UploadSize, .params = {{ParamType::Number, 500}}}, BlockAction());
    rules.Initialize();
    const auto post = [](size_t size) {
        const std::string head = Format("POST / HTTP/1.1\r\nContent-Length: %d\r\n\r\n", size);
        return Fetch("10.0.0.1", "9.9.9.9", 80, head + std::string(size, 'x'));
    };
    EXPECT_EQ(Replay(post(100)), kParsed);
    EXPECT_EQ(Replay(post(900)), limited);
}

TEST_F(PolicyTest, RatingBlockersMergeAndTheirLevelsEndWithThem) {
    for (const char* list : {"0\nv\n2\nn\n3\n", "0\nn\n1\n"}) {
        AddEvent({.condition = Condition::Rating, .params = {{.type = ParamType::Rating, .message = list}}},
                 BlockAction());
    }
    rules.Initialize();
    EXPECT_THAT(rules.GetRatingLevels()->systems[0], ElementsAre(RatingEntry{0, 1}, RatingEntry{2, 2}));

    Db().Execute("UPDATE Events SET Deleted = 1");
    rules.Initialize();
    EXPECT_FALSE(rules.GetRatingLevels());
}

}  // namespace
}  // namespace ql
