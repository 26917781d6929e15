#include "capture/session/content/ContentConditions.h"
#include "capture/support/ParserHarness.h"

#include <gtest/gtest.h>

namespace ql::test {
namespace {

using Search = bool (*)(const SessionData&, FragmentRange, const RuleParams&);

CRuleParam Words(std::string text, SearchOptions options = kAnyCase) {
    return CRuleParam::OfText(std::move(text), options);
}

CRuleParam Param(std::string text, std::string_view data, uint32_t number1, uint32_t number2 = 0) {
    return {.text = std::move(text), .data = ToBuffer(AsBytes(data)), .number1 = number1, .number2 = number2};
}

bool AllWords(const SessionData& data, FragmentRange range, const RuleParams& params) {
    return MatchAllWords(data, {0, range.end}, params[0].text);
}

struct Case {
    Search search;
    CRuleParam param;
    Dialogue fragments;
    bool holds;
};

std::vector<Case> Cases() {
    const std::string filler(CFragment::kLookBack - 4, '.');
    return {
        {MatchText, Words("SECRET"), {Server("a se"), Server("c"), Server("ret")}, true},
        {MatchText, Words("secret"), {Client("sec"), Server("sec"), Client("ret")}, true},
        {MatchText, Words("secret"), {Client("sec"), Server("ret")}, false},
        {MatchText, Words("SECRET", kExactCase), {Client("secret")}, false},
        {MatchText, Words("cat", kWholeWordAnyCase), {Client("cats bob"), Client("cat"), Client(" ")}, false},

        {MatchServerText, Words("drop table"), {Client("DROP \r\n ta"), Client("ble")}, true},
        {MatchServerText, Words("drop table"), {Server("drop table")}, false},
        {MatchServerText, Words("drop table"), {Client("drop "), Server("?"), Client("table")}, false},
        {MatchServerText, Words("drop table"), {Client("raindrop" + filler), Client(" table")}, false},

        {MatchAnyString, Words("id=\\:d+;"), {Server("id=1"), Server("2;")}, true},
        {MatchAnyString, Words("[a-"), {Client("[a-")}, false},

        {MatchBytes, Param("", "AB", 0xFFFFFF03), {Server("..A"), Server("B")}, true},
        {MatchBytes, Param("", "AB", 0xFFFFFF01), {Server("AB")}, false},
        {MatchBytes, Param("", "ABC", 0x101), {Client("no"), Client(".A"), Client("B"), Client("C.")}, true},
        {MatchBytes, Param("", "ABC", 0x101), {Client("ABC"), Client("..ABC"), Client(".AB"), Client(".C")}, false},

        {MatchRequestReply,
         Param("login", "root", 0),
         {Server("Log"), Server("in:"), Client("r"), Client("oot")},
         true},
        {MatchRequestReply, Param("login", "root", 0), {Client("root"), Server("login")}, false},
        {MatchRequestReply, Param("denied", "su", 1), {Client("su"), Server("denied")}, true},

        {MatchLongRequest, Param("", "", 0, 512), {Client(std::string(513, 'x'))}, true},
        {MatchLongRequest,
         Param("", "", 0, 512),
         {Client(std::string(512, 'x')), Server(std::string(600, 'x'))},
         false},
        {MatchLongRequest, Param("USER", "", 1, 8), {Client("user aaaaaaaa")}, true},
        {MatchLongRequest, Param("USER", "", 1, 8), {Client("PASS user aaaa")}, false},
        {MatchLongRequest, Param("USER", "", 1, 8), {Client("USERNAME aaaa")}, false},

        {AllWords, Words("rm etc"), {Client("R"), Server("R"), Client("M /e"), Client("tc")}, true},
        {AllWords, Words("rm etc"), {Client("etc"), Client("rm"), Client(" "), Server("etc")}, false},
    };
}

class ContentConditionsTest : public testing::Test, public ParserHarness {
protected:
    static void Store(SessionData& data, const Turn& turn) {
        data.Append(turn.direction, FragmentKind::Data, turn.bytes);
        data.Complete();
    }

    MemoryBudget budget{context.memoryInUse, context.memoryLimit};
};

TEST_F(ContentConditionsTest, HoldWhenEachFragmentIsCheckedAsItComes) {
    for (size_t index = 0; const Case& tested : Cases()) {
        SessionData data(logs, budget);
        bool held = false;
        for (const Turn& turn : tested.fragments) {
            Store(data, turn);
            held |= tested.search(data, {data.All().end - 1, data.All().end}, {tested.param});
        }
        EXPECT_EQ(held, tested.holds) << "case " << index;
        ++index;
    }
}

TEST_F(ContentConditionsTest, HoldJustTheSameOverFragmentsThatWerePagedOut) {
    for (size_t index = 0; const Case& tested : Cases()) {
        SessionData data(logs, budget);
        for (const Turn& turn : tested.fragments) Store(data, turn);
        for (int i = 0; i < 8; ++i) Store(data, {kBothDirections[i % 2], "~"});
        ASSERT_TRUE(data.Log().Create() && data.Log().Write(data.InMemory()));
        data.PageOut();
        ASSERT_GE(data.InMemory().First(), tested.fragments.size());
        EXPECT_EQ(tested.search(data, data.All(), {tested.param}), tested.holds) << "case " << index;
        ++index;
    }
}

TEST_F(ContentConditionsTest, AnyRangeOfALongSessionReadsBackAsItWasStored) {
    SessionData data(logs, budget);
    ASSERT_TRUE(data.Log().Create());
    const auto textOf = [](FragmentNumber number) { return std::string(3000, '.') + std::to_string(number); };
    for (FragmentNumber number = 0; number < 2000; ++number) {
        Store(data, Client(textOf(number)));
        if (!data.IsWorthPagingOut()) continue;
        data.Log().Write(data.InMemory());
        data.PageOut();
    }
    EXPECT_LT(budget.Used(), 256 << 10);

    for (const FragmentRange range : {FragmentRange{1, 3}, {700, 1100}, {1900, 2000}}) {
        FragmentNumber expected = range.first;
        EXPECT_FALSE(data.AnyFragment(range, [&](const CFragment& fragment) {
            const std::string both = textOf(expected - 1) + textOf(expected);
            return fragment.text != textOf(expected++) || !both.ends_with(fragment.stream) ||
                   fragment.stream.size() != fragment.text.size() + CFragment::kLookBack;
        }));
        EXPECT_EQ(expected, range.end);
    }
}

}  // namespace
}  // namespace ql::test
