// The rule conditions of a web exchange.
#include "protocols/http/HTTPSession.h"

#include "core/Ascii.h"

#include <algorithm>

namespace ql {
namespace {

/// The target from its path on, with the query.
std::string_view WithoutHost(std::string_view target) {
    constexpr std::string_view kSlashes = "/\\";
    size_t start = target.find_first_of(kSlashes);
    const bool hasHost = start != target.npos && start > 0 && target.find_first_of(kSlashes, start + 1) == start + 1;
    if (hasHost) start = target.find_first_of(kSlashes, start + 2);
    return start == target.npos ? std::string_view() : target.substr(start);
}

}  // namespace

const ConditionMap& HTTPSession::GetConditionMap() const {
    static const ConditionMap map{&CTcpSession::GetConditionMap(),
                                  {
                                      {Condition::SessionEnd, kCall<&HTTPSession::MatchSessionEnd>},
                                      {Condition::UrlHost, kCall<&HTTPSession::MatchUrlHost>},
                                      {.condition = Condition::Title,
                                       .handler = kCall<&HTTPSession::MatchTitle>,
                                       .groupHandler = kCallGroup<&HTTPSession::FirstWithTitle>},
                                      {.condition = Condition::PageText,
                                       .handler = kCall<&HTTPSession::MatchPageText>,
                                       .groupHandler = kCallGroup<&HTTPSession::FirstWithPageText>},
                                      {.condition = Condition::File,
                                       .handler = kCall<&HTTPSession::MatchFileExtension>,
                                       .groupHandler = kCallGroup<&HTTPSession::FirstWithFileExtension>},
                                      {Condition::Rating, kCall<&HTTPSession::MatchRating>},
                                      {Condition::UrlCategory, kCall<&HTTPSession::MatchUrlCategory>},
                                      {Condition::ActiveContent, kCall<&HTTPSession::MatchActiveContent>},
                                      {Condition::UploadSize, kCall<&HTTPSession::MatchUploadSize>},
                                      {.condition = Condition::TransferSize,
                                       .handler = kCall<&HTTPSession::MatchTransferSize>,
                                       .immediate = true,
                                       .groupHandler = kCallGroup<&HTTPSession::FirstWithTransferSize>},
                                  }};
    return map;
}

bool HTTPSession::MatchSessionEnd(CRulePacket& packet, const RuleParams& params) {
    return IsShown() && !Trim(m_request).empty() && CTcpSession::MatchSessionEnd(packet, params);
}

bool HTTPSession::MatchUrlHost(CRulePacket& /*packet*/, const RuleParams& params) {
    if (!IsShownGet(params)) return false;
    const CRuleParam& param = params.front();
    return MatchesProxyTarget(RequestTarget(), static_cast<ProxyScheme>(param.number1), param.text);
}

bool HTTPSession::MatchTitle(CRulePacket& packet, const RuleParams& params) {
    const RuleParams* const rules[] = {&params};
    return FirstWithTitle(packet, rules) == 0;
}

/// The title is found once for all the rules. It is short, so each keyword searches it alone.
size_t HTTPSession::FirstWithTitle(CRulePacket& /*packet*/, RulesParams rules) {
    if (!IsShown() || !IsGet()) return rules.size();
    const std::optional<std::string>& title = PageTitle();
    if (!title) return rules.size();
    const auto holds = [&](const RuleParams* params) {
        return std::ranges::any_of(*params, [&](const CRuleParam& param) { return param.keyword.Matches(*title); });
    };
    return static_cast<size_t>(std::ranges::find_if(rules, holds) - rules.begin());
}

bool HTTPSession::MatchPageText(CRulePacket& packet, const RuleParams& params) {
    const RuleParams* const rules[] = {&params};
    return FirstWithPageText(packet, rules) == 0;
}

/// The keywords of all the rules are searched for together in each fragment; those of a rule after one that holds are
/// no longer wanted.
size_t HTTPSession::FirstWithPageText(CRulePacket& /*packet*/, RulesParams rules) {
    if (!IsShown() || !IsGet() || !HasReply()) return rules.size();
    std::vector<const Keyword*> keywords;
    std::vector<size_t> ruleOf;
    for (size_t rule = 0; rule < rules.size(); ++rule) {
        for (const CRuleParam& param : *rules[rule]) {
            keywords.push_back(&param.keyword);
            ruleOf.push_back(rule);
        }
    }
    if (keywords.empty()) return rules.size();
    const KeywordSet set(keywords);
    std::vector<size_t> from(keywords.size());
    size_t first = rules.size();
    uint64_t replyLength = 0;
    Data().AnyFragment({m_replyStart, Data().All().end}, [&](const CFragment& fragment) {
        if (fragment.kind != FragmentKind::Message) return false;
        replyLength += fragment.text.size();
        // The fragment and the bytes just before it, as far as they lie behind the head.
        const size_t length = std::min<uint64_t>(fragment.stream.size(), replyLength - m_replyHeadLength);
        const std::string_view content = fragment.stream.substr(fragment.stream.size() - length);
        for (size_t at = 0; at < keywords.size(); ++at) {
            const size_t searched = std::min(length, fragment.text.size() + keywords[at]->Overlap());
            from[at] = ruleOf[at] < first ? length - searched : KeywordSet::kUnwanted;
        }
        if (const std::optional<size_t> found = set.FindFirst(content, from)) first = ruleOf[*found];
        return first == 0;
    });
    return first;
}

bool HTTPSession::MatchFileExtension(CRulePacket& packet, const RuleParams& params) {
    const RuleParams* const rules[] = {&params};
    return FirstWithFileExtension(packet, rules) == 0;
}

/// The path is found once for all the rules.
size_t HTTPSession::FirstWithFileExtension(CRulePacket& /*packet*/, RulesParams rules) {
    if (!IsShown() || !IsGet()) return rules.size();
    std::string_view path = WithoutHost(RequestTarget());
    // Each extension begins with its dot, which no word test looks before: none can stand before the first dot.
    const size_t dot = path.find('.');
    if (dot == path.npos) return rules.size();
    path.remove_prefix(dot);
    std::string extension;
    for (size_t rule = 0; rule < rules.size(); ++rule) {
        for (const CRuleParam& param : *rules[rule]) {
            const bool dotted = param.text.starts_with('.');
            if (param.text.size() + (dotted ? 0 : 1) > path.size()) continue;
            extension.assign(dotted ? "" : ".").append(param.text);
            if (FindKeyword(path, extension, kWholeWordAnyCase)) return rule;
        }
    }
    return rules.size();
}

bool HTTPSession::MatchRating(CRulePacket& /*packet*/, const RuleParams& params) {
    return IsShownGet(params) && params.front().ratingLevels &&
           ReachesRatingLevels(Ratings(), *params.front().ratingLevels);
}

bool HTTPSession::MatchUrlCategory(CRulePacket& /*packet*/, const RuleParams& params) {
    return IsShownGet(params) && Categories().Intersects({params.front().number1, params.front().number2});
}

bool HTTPSession::MatchActiveContent(CRulePacket& /*packet*/, const RuleParams& params) {
    if (!(IsShown() || m_isApplet) || !IsGet() || params.empty() || !Url()) return false;
    std::optional<ContentFlags>& matched = Found().matchedContent;
    matched = FindActiveContent(UnpackContentFlags({params.front().number1, params.front().number2}));
    return matched.has_value();
}

bool HTTPSession::MatchUploadSize(CRulePacket& /*packet*/, const RuleParams& params) {
    return !IsGet() && !params.empty() && Data().Bytes(Direction::Client) > params.front().number1;
}

bool HTTPSession::MatchTransferSize(CRulePacket& /*packet*/, const RuleParams& params) {
    return !params.empty() && m_totalBytes >= params.front().number2;
}

size_t HTTPSession::FirstWithTransferSize(CRulePacket& packet, RulesParams rules) {
    const auto holds = [&](const RuleParams* params) { return MatchTransferSize(packet, *params); };
    return static_cast<size_t>(std::ranges::find_if(rules, holds) - rules.begin());
}

}  // namespace ql
