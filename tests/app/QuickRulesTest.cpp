#include "app/quick/QuickRules.h"

#include <gmock/gmock.h>

#include "app/support/TestApp.h"

namespace ql {
namespace {

using testing::ElementsAre;

TEST(QuickRules, EachSideOffersItsChoicesInOrderWithTheClientOuter) {
    const auto codes = [](PairSides sides) {
        std::vector<int> found;
        for (const SidePair pair : sides.Rows()) found.push_back(pair.Code());
        return found;
    };
    EXPECT_THAT(codes({}), ElementsAre(0, 2, 1, 3));
    EXPECT_THAT(codes({.clientFirst = 1}), ElementsAre(1, 3));
    EXPECT_THAT(codes({.clientFirst = 1, .serverFirst = 1}), ElementsAre(3));
    EXPECT_THAT(codes({.serverLast = 0}), ElementsAre(0, 1));
    EXPECT_EQ(ServiceRuleSides({}, {}).Rows().size(), 1U);
}

TEST(QuickRules, TheSchemeOfAUrlPicksTheProtocol) {
    const std::pair<std::string_view, std::optional<ProxyScheme>> cases[] = {{"http://www.example/", ProxyScheme::Http},
                                                                             {"FTP://files/", ProxyScheme::Ftp},
                                                                             {"gopher", ProxyScheme::Gopher},
                                                                             {":http", std::nullopt},
                                                                             {"", std::nullopt},
                                                                             {"https://www.example/", std::nullopt}};
    for (const auto& [url, scheme] : cases) EXPECT_EQ(SchemeOfUrl(url), scheme) << url;
}

TEST(QuickRules, AProxyBlockerNeedsAProtocolAndAHostSuffix) {
    TestApp rig;
    CRulesDB& rules = rig.Start().GetEngine().rules;
    const BlockSubject subject{.event = 6, .type = SessionType::Http};
    const size_t events = rules.Events().All().size();
    EXPECT_TRUE(DefineProxyBlocker(rules, subject, {1, 1}, std::nullopt, "example.org"));
    EXPECT_TRUE(DefineProxyBlocker(rules, subject, {1, 1}, ProxyScheme::Http, " \t "));
    EXPECT_EQ(rules.Events().All().size(), events);
    EXPECT_FALSE(DefineProxyBlocker(rules, subject, {1, 1}, ProxyScheme::Http, " example.org "));
    EXPECT_EQ(rules.Events().All().size(), events + 1);
}

}  // namespace
}  // namespace ql
