#include "protocols/line/LineConditions.h"

namespace ql {
namespace {

std::string_view WholeText(const CFragment& fragment) {
    return fragment.text;
}

std::string_view AfterTag(const CFragment& fragment) {
    return Words(fragment.text).rest;
}

bool BeginInTurn(const SessionData& data, FragmentRange range, const RuleParams& params,
                 std::string_view (*textOf)(const CFragment&)) {
    if (params.empty()) return false;
    const CRuleParam& param = params.front();
    const Direction first = param.number1 == 0 ? Direction::Server : Direction::Client;
    Direction awaited = first;
    return data.AnyFragment(range, [&](const CFragment& fragment) {
        const std::string_view beginning = awaited == Direction::Server ? param.text : AsText(param.data);
        if (fragment.direction != awaited || !StartsWithNoCase(textOf(fragment), beginning)) return false;
        awaited = Opposite(awaited);
        return awaited == first;
    });
}

}  // namespace

bool MatchCommandAndReply(const SessionData& data, FragmentRange range, const RuleParams& params) {
    return BeginInTurn(data, range, params, WholeText);
}

bool MatchTaggedCommandAndReply(const SessionData& data, FragmentRange range, const RuleParams& params) {
    // A reply that comes before a command belongs to the exchange before.
    return BeginInTurn(data, data.WithRecentTurns(range), params, AfterTag);
}

bool MatchLongTaggedCommand(const SessionData& data, FragmentRange range, const RuleParams& params) {
    if (params.empty()) return false;
    const CRuleParam& param = params.front();
    return data.AnyFragment(range, [&](const CFragment& fragment) {
        return fragment.IsFromClient() && fragment.text.size() > param.number2 &&
               (param.number1 == 0 || StartsWithNoCase(AfterTag(fragment), param.text));
    });
}

bool AnyCommand(const SessionData& data, FragmentRange range, const std::function<bool(const Words&)>& test) {
    return data.AnyFragment(
        range, [&](const CFragment& fragment) { return fragment.IsFromClient() && test(Words(fragment.text)); });
}

}  // namespace ql
