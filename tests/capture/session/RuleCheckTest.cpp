#include "capture/session/check/RuleCheck.h"

#include "actions/Action.h"
#include "actions/kinds/ActionBlock.h"
#include "rules/Service.h"
#include "store/MyNetwork.h"
#include "store/tables/TextTable.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

namespace ql::test {
namespace {

const Ipv4Address kOurs{10, 0, 0, 1};
const Ipv4Address kTheirs{10, 0, 0, 9};
// The session's end, and the page text, whose rules are tested together.
const ConditionMap kPageTextInGroups{
    nullptr,
    {{Condition::SessionEnd},
     {.condition = Condition::PageText,
      .groupHandler = [](CNSession&, CRulePacket&, RulesParams) -> size_t { return 0; }}}};
const RuleCheck::GroupTest kNoGroups = [](const ConditionMapEntry&, RulesParams, CRulePacket&) -> size_t {
    ADD_FAILURE() << "no condition here tests a group";
    return 0;
};

class RuleCheckTest : public testing::Test {
protected:
    NetObjectPtr Object(NetObjectRow row) { return std::make_shared<CNetObject>(std::move(row), network); }
    NetObjectPtr At(Ipv4Address address) { return Object({.type = NetObjectType::Address, .address = address}); }

    void Add(NetObjectPtr client) {
        const auto id = static_cast<EventId>(100 + events.size());
        EventParts parts{.client = std::move(client),
                         .server = Object({}),
                         .rule = std::make_shared<CRule>(CRule{.service = service}),
                         .action = std::make_shared<Action>(1, Action::kOrdinary, "Test")};
        events.push_back(std::make_shared<CQZEvent>(EventRow{.id = id, .order = id}, std::move(parts)));
    }

    /// The events that a new session from this address is tried against, in turn.
    std::vector<EventId> Tried(const RuleList& rules, Ipv4Address client) {
        const SessionEndpoints endpoints{.client = {.ip = client}, .server = {.ip = {10, 0, 0, 2}}};
        static const ConditionMap kEnds{nullptr, {{Condition::SessionEnd}}};
        const RuleCheck::Subject subject{SessionTypeMask::kAll, service->id, endpoints, userNames, kEnds};
        std::vector<EventId> tried;
        CRulePacket packet{};
        RuleCheck().FindMatch(
            rules, subject, packet,
            [&](const ConditionMapEntry&, const CRule&, CRulePacket& asked) {
                tried.push_back(asked.eventId);
                return false;
            },
            kNoGroups);
        return tried;
    }

    /// An event for any client, of a rule with this condition and block kind, whose action blocks or not.
    struct Policy {
        Condition condition = Condition::SessionEnd;
        BlockKind blockKind = BlockKind::None;
        bool blocks = false;
        bool passThrough = false;
        bool disabled = false;
        uint32_t sessionTypes = SessionTypeMask::kAll;
        ServicePtr otherService = nullptr;
    };
    void Add(const Policy& policy) {
        const auto id = static_cast<EventId>(100 + events.size());
        auto action = std::make_shared<Action>(1, Action::kOrdinary, "Test");
        if (policy.blocks) action->Add<ActionBlock>().passThrough.Set(policy.passThrough);
        EventParts parts{
            .client = Object({}),
            .server = Object({}),
            .rule = std::make_shared<CRule>(CRule{.service = policy.otherService ? policy.otherService : service,
                                                  .sessionTypeMask = policy.sessionTypes,
                                                  .condition = policy.condition,
                                                  .blockKind = policy.blockKind,
                                                  .params = {CRuleParam{.number1 = static_cast<uint32_t>(id)}}}),
            .action = std::move(action)};
        const EventRow row{.id = id, .order = id, .disabled = policy.disabled};
        events.push_back(std::make_shared<CQZEvent>(row, std::move(parts)));
    }

    /// A protocol session of the service, from one of ours to a server of theirs, that knows these conditions.
    RuleCheck::Subject ProtocolSession(const ConditionMap& conditions) const {
        return {SessionTypeMask::kProtocolSession, service->id, ourSession, userNames, conditions};
    }

    TestHome home;
    CMyNetwork network{home.settings};
    CTextTable userNames{TextTableKind::UserNames};
    std::shared_ptr<CService> service = [] {
        auto made = std::make_shared<CService>();
        made->id = 7;
        return made;
    }();
    std::vector<EventPtr> events;
    const SessionEndpoints ourSession{.client = {.ip = kOurs}, .server = {.ip = kTheirs}};
};

TEST_F(RuleCheckTest, ASessionIsTriedAgainstEveryEventOfItsClientInTheOrderOfTheList) {
    const NetObjectPtr domain = Object({.type = NetObjectType::Domain, .domain = "example.test"});
    Add(At(kOurs));                                                                                    // 100
    Add(Object({}));                                                                                   // 101 anybody
    Add(At(kTheirs));                                                                                  // 102
    Add(At(kOurs));                                                                                    // 103
    Add(Object({.type = NetObjectType::Subnet, .address = kOurs, .maskOrLast = {255, 255, 255, 0}}));  // 104
    Add(At(kTheirs));                                                                                  // 105
    Add(domain);                                                                                       // 106
    Add(Object({.type = NetObjectType::Group, .members = {{.address = kOurs}}}));                      // 107
    Add(At(kOurs));                                                                                    // 108
    Add(Object({.type = NetObjectType::Address, .address = kOurs, .deleted = true}));                  // 109
    Add(At(kOurs));                                                                                    // 110
    const auto rules = std::make_shared<const OrderedEvents>(events);
    // A domain learns its addresses after the list is made.
    ASSERT_TRUE(domain->AddDomainAddress(kOurs));

    const struct {
        Ipv4Address client;
        std::vector<EventId> tried;
    } kCases[] = {
        {kOurs, {100, 101, 103, 104, 106, 107, 108, 110}},
        {kTheirs, {101, 102, 104, 105}},
        {{10, 0, 1, 5}, {101}},
    };
    for (const auto& [client, tried] : kCases) EXPECT_EQ(Tried(rules, client), tried) << client.ToString();
}

// Whatever a session cannot match is left out of its candidates; the first event that holds still wins.
TEST_F(RuleCheckTest, TheSameEventMatchesWhenWhatCannotMatchIsNotTried) {
    Add({.condition = Condition::Title, .blockKind = BlockKind::ProxyText, .blocks = true});  // 100 the driver's
    Add({.condition = Condition::Subject});                                                   // 101 unknown here
    Add({.condition = Condition::Title});                                                     // 102
    Add({.condition = Condition::Title, .disabled = true});                                   // 103
    Add({.condition = Condition::TransferSize,
         .blockKind = BlockKind::HttpSize,
         .blocks = true,
         .passThrough = true});                                                               // 104 the session's too
    Add({.condition = Condition::TransferSize, .blockKind = BlockKind::HttpSize});            // 105 logs only
    Add({.condition = Condition::Title, .blockKind = BlockKind::BySession, .blocks = true});  // 106
    Add({.condition = Condition::SessionEnd});                                                // 107
    Add({.condition = Condition::Title, .sessionTypes = SessionTypeMask::kMessage});          // 108 other sessions'
    Add({.condition = Condition::Title, .otherService = std::make_shared<CService>()});       // 109 another service's
    const auto rules = std::make_shared<const OrderedEvents>(events);
    static const ConditionMap kConditions{
        nullptr,
        {{Condition::SessionEnd}, {Condition::Title}, {.condition = Condition::TransferSize, .immediate = true}}};

    const struct {
        CheckKind kind;
        std::vector<EventId> holding;  ///< whose conditions hold, where the session is asked
        std::vector<EventId> tried;
        EventId matched;  ///< kNoEvent for none
    } kCases[] = {
        {CheckKind::Closing, {100, 101, 102, 107}, {102}, 102},
        {CheckKind::Closing, {100, 101, 103, 107}, {102, 104, 105, 106, 107}, 107},
        {CheckKind::Closing, {105, 106}, {102, 104, 105}, 105},
        {CheckKind::Closing, {}, {102, 104, 105, 106, 107}, kNoEvent},
        {CheckKind::Closing, {108, 109}, {102, 104, 105, 106, 107}, kNoEvent},
        // An immediate check matches only by what such a check may test.
        {CheckKind::Immediate, {102, 105, 107}, {102, 104, 105}, 105},
        {CheckKind::Immediate, {102, 107}, {102, 104, 105, 106, 107}, kNoEvent},
    };
    const RuleCheck::Subject subject = ProtocolSession(kConditions);
    for (const auto& check : kCases) {
        std::vector<EventId> asked;
        CRulePacket packet{.kind = check.kind};
        const CQZEvent* event = RuleCheck().FindMatch(
            rules, subject, packet,
            [&](const ConditionMapEntry& entry, const CRule&, CRulePacket& tested) {
                asked.push_back(tested.eventId);
                return (tested.kind != CheckKind::Immediate || entry.immediate) &&
                       std::ranges::count(check.holding, tested.eventId) > 0;
            },
            kNoGroups);
        EXPECT_EQ(asked, check.tried);
        EXPECT_EQ(event ? event->Id() : kNoEvent, check.matched);
    }
}

// Where only events for anybody can concern a session, a thread keeps its choice for the next session of the same
// kind; a session of another kind, or of another list, chooses anew.
TEST_F(RuleCheckTest, SessionsOfOneKindAreTriedAgainstTheSameEvents) {
    const auto otherService = std::make_shared<CService>();
    Add({.condition = Condition::Title});                                                  // 100
    Add({.condition = Condition::SessionEnd, .sessionTypes = SessionTypeMask::kMessage});  // 101
    Add({.condition = Condition::Subject});                                                // 102
    Add({.condition = Condition::SessionEnd, .otherService = otherService});               // 103
    Add({.condition = Condition::SessionEnd});                                             // 104
    static const ConditionMap kTitles{nullptr, {{Condition::SessionEnd}, {Condition::Title}}};
    static const ConditionMap kSubjects{nullptr, {{Condition::SessionEnd}, {Condition::Subject}}};
    const SessionEndpoints endpoints{.client = {.ip = kOurs}, .server = {.ip = kTheirs}};
    const auto tried = [&](const RuleList& rules, uint32_t type, ServiceId serviceId, const ConditionMap& conditions) {
        const RuleCheck::Subject subject{type, serviceId, endpoints, userNames, conditions};
        std::vector<EventId> asked;
        CRulePacket packet{.kind = CheckKind::Closing};
        RuleCheck().FindMatch(
            rules, subject, packet,
            [&](const ConditionMapEntry&, const CRule&, CRulePacket& tested) {
                asked.push_back(tested.eventId);
                return false;
            },
            kNoGroups);
        return asked;
    };
    const uint32_t protocol = SessionTypeMask::kProtocolSession, message = SessionTypeMask::kMessage;
    auto rules = std::make_shared<const OrderedEvents>(events);
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(tried(rules, protocol, service->id, kTitles), (std::vector<EventId>{100, 104}));
        EXPECT_EQ(tried(rules, protocol, service->id, kTitles), (std::vector<EventId>{100, 104}));
        EXPECT_EQ(tried(rules, message, service->id, kTitles), (std::vector<EventId>{100, 101, 104}));
        EXPECT_EQ(tried(rules, protocol, service->id, kSubjects), (std::vector<EventId>{102, 104}));
        EXPECT_EQ(tried(rules, protocol, otherService->id, kTitles), (std::vector<EventId>{103}));
        EXPECT_EQ(tried(rules, protocol, service->id, kTitles), (std::vector<EventId>{100, 104}));
    }
    // A new list, perhaps where the old one was.
    events.erase(events.begin());
    rules.reset();
    rules = std::make_shared<const OrderedEvents>(events);
    EXPECT_EQ(tried(rules, protocol, service->id, kTitles), (std::vector<EventId>{104}));
}

// A condition that tests its rules together is asked once, at its first candidate, about all of its candidates in
// their order; only the one that it names is asked alone, and the event that matches is the one that the list gives.
TEST_F(RuleCheckTest, AGroupOfRulesTestedTogetherGivesTheSameMatch) {
    Add({.condition = Condition::PageText});                    // 100
    Add({.condition = Condition::SessionEnd});                  // 101
    Add({.condition = Condition::PageText, .disabled = true});  // 102
    Add({.condition = Condition::PageText});                    // 103
    Add({.condition = Condition::SessionEnd});                  // 104
    Add({.condition = Condition::PageText});                    // 105
    const auto rules = std::make_shared<const OrderedEvents>(events);

    const struct {
        std::vector<EventId> holding;
        std::vector<EventId> asked;  ///< alone
        EventId matched;
    } kCases[] = {
        {{}, {101, 104}, kNoEvent},         {{100, 101}, {100}, 100},           {{101, 103}, {101}, 101},
        {{102, 103, 105}, {101, 103}, 103}, {{102, 104, 105}, {101, 104}, 104}, {{105}, {101, 104, 105}, 105},
    };
    const RuleCheck::Subject subject = ProtocolSession(kPageTextInGroups);
    const auto holds = [](const std::vector<EventId>& holding, EventId id) {
        return std::ranges::count(holding, id) > 0;
    };
    for (const auto& check : kCases) {
        std::vector<EventId> asked;
        std::vector<std::vector<EventId>> groups;
        CRulePacket packet{.kind = CheckKind::Closing};
        const CQZEvent* event = RuleCheck().FindMatch(
            rules, subject, packet,
            [&](const ConditionMapEntry&, const CRule&, CRulePacket& tested) {
                asked.push_back(tested.eventId);
                return holds(check.holding, tested.eventId);
            },
            [&](const ConditionMapEntry&, RulesParams group, CRulePacket&) {
                std::vector<EventId> ids;
                for (const RuleParams* params : group) ids.push_back(static_cast<EventId>(params->front().number1));
                groups.push_back(ids);
                const auto first =
                    std::ranges::find_if(ids, [&](EventId id) { return holds(check.holding, id); }) - ids.begin();
                return static_cast<size_t>(first);
            });
        EXPECT_EQ(groups, (std::vector<std::vector<EventId>>{{100, 103, 105}}));
        EXPECT_EQ(asked, check.asked);
        EXPECT_EQ(event ? event->Id() : kNoEvent, check.matched);
    }
}

// Checks of sessions of one kind in one minute share what they work out, but an event may be disabled and enabled
// again between any two of them.
TEST_F(RuleCheckTest, AnEventDisabledBetweenTwoChecksIsNoLongerTried) {
    Add({.condition = Condition::PageText});    // 100
    Add({.condition = Condition::SessionEnd});  // 101
    Add({.condition = Condition::PageText});    // 102
    const auto rules = std::make_shared<const OrderedEvents>(events);
    const RuleCheck::Subject subject = ProtocolSession(kPageTextInGroups);
    const auto check = [&] {
        std::vector<EventId> grouped;
        CRulePacket packet{.kind = CheckKind::Closing};
        const CQZEvent* event = RuleCheck().FindMatch(
            rules, subject, packet, [](const ConditionMapEntry&, const CRule&, CRulePacket&) { return true; },
            [&](const ConditionMapEntry&, RulesParams group, CRulePacket&) {
                for (const RuleParams* params : group) grouped.push_back(static_cast<EventId>(params->front().number1));
                return size_t{0};
            });
        return std::pair(event ? event->Id() : kNoEvent, grouped);
    };
    using Tried = std::pair<EventId, std::vector<EventId>>;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(check(), (Tried{100, {100, 102}}));
        EXPECT_EQ(check(), (Tried{100, {100, 102}}));
        events[0]->Enable(false);
        EXPECT_EQ(check(), (Tried{101, {}}));
        EXPECT_EQ(check(), (Tried{101, {}}));
        events[0]->Enable(true);
    }
}

}  // namespace
}  // namespace ql::test
