#include "capture/session/check/RuleCheck.h"

#include "actions/Action.h"
#include "rules/Service.h"
#include "store/MyNetwork.h"
#include "store/tables/TextTable.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

namespace ql::test {
namespace {

const Ipv4Address kOurs{10, 0, 0, 1};
const Ipv4Address kTheirs{10, 0, 0, 9};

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
        const RuleCheck::Subject subject{SessionTypeMask::kAll, service->id, endpoints, userNames};
        std::vector<EventId> tried;
        CRulePacket packet{};
        RuleCheck().FindMatch(rules, subject, packet, [&](const CRule&, CRulePacket& asked) {
            tried.push_back(asked.eventId);
            return false;
        });
        return tried;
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

}  // namespace
}  // namespace ql::test
