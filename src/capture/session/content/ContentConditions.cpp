#include "capture/session/content/ContentConditions.h"

#include "core/text/Search.h"

#include <algorithm>
#include <cctype>

namespace ql {
namespace {

/// How `Number1` of a byte pattern is made up.
constexpr uint32_t kInClientData = 1;
constexpr uint32_t kInServerData = 2;
constexpr unsigned kOffsetShift = 8;
constexpr uint32_t kAnywhere = 0xFFFFFF;

bool IsWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool SeparatesWords(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

/// The end of `context` in which a text of that length can lie when it ends in the fragment.
std::string_view Reaching(std::string_view context, const CFragment& fragment, size_t length) {
    return context.substr(context.size() - std::min(context.size(), fragment.text.size() + length - 1));
}

/// The fragment's run, without the rest of a word that the limit of the look-back may have cut.
std::string_view WholeWordsOfRun(const CFragment& fragment) {
    if (fragment.run.size() - fragment.text.size() < CFragment::kLookBack) return fragment.run;
    const std::string_view before = fragment.run.substr(0, CFragment::kLookBack);
    return fragment.run.substr(std::ranges::find_if_not(before, IsWordCharacter) - before.begin());
}

template <class Test>
bool AnyFragmentAndParam(const SessionData& data, FragmentRange range, const RuleParams& params, Test test) {
    return !params.empty() && data.AnyFragment(range, [&](const CFragment& fragment) {
        return std::ranges::any_of(params, [&](const CRuleParam& param) { return test(fragment, param); });
    });
}

bool FindBytesAnywhere(const SessionData& data, FragmentRange range, Direction direction, std::string_view pattern) {
    return data.AnyFragment(range, [&](const CFragment& fragment) {
        return fragment.direction == direction &&
               FindExact(Reaching(fragment.stream, fragment, pattern.size()), pattern);
    });
}

/// The pattern starts at the offset of some fragment, and may run on into the following ones.
bool FindBytesAt(const SessionData& data, FragmentRange range, Direction direction, std::string_view pattern,
                 size_t offset) {
    std::vector<std::string_view> awaited;  // what is missing of the matches that have begun
    const auto completes = [](std::string_view text, std::string_view& missing) {
        if (text.starts_with(missing)) return true;
        missing = missing.starts_with(text) ? missing.substr(text.size()) : std::string_view();
        return false;
    };
    return data.AnyFragment(data.WithRecentTurns(range), [&](const CFragment& fragment) {
        if (fragment.direction != direction) return false;
        for (std::string_view& missing : awaited) {
            if (completes(fragment.text, missing)) return true;
        }
        if (offset < fragment.text.size() && completes(fragment.text.substr(offset), awaited.emplace_back(pattern))) {
            return true;
        }
        std::erase(awaited, std::string_view());
        return false;
    });
}

bool FindBytes(const SessionData& data, FragmentRange range, Direction direction, const CRuleParam& param) {
    const uint32_t selected = direction == Direction::Client ? kInClientData : kInServerData;
    if ((param.number1 & selected) == 0 || param.data.empty()) return false;
    const uint32_t offset = param.number1 >> kOffsetShift;
    return offset == kAnywhere ? FindBytesAnywhere(data, range, direction, AsText(param.data))
                               : FindBytesAt(data, range, direction, AsText(param.data), offset);
}

std::string_view TakeWord(std::string_view& text) {
    const auto start = std::ranges::find_if_not(text, SeparatesWords);
    const auto end = std::find_if(start, text.end(), SeparatesWords);
    text = {end, text.end()};
    return {start, end};
}

}  // namespace

bool FindText(const CFragment& fragment, const Keyword& keyword) {
    const size_t before = fragment.stream.size() - fragment.text.size();
    return keyword.Find(fragment.stream, before - std::min(before, keyword.Overlap())).has_value();
}

bool MatchServerText(const SessionData& data, FragmentRange range, const RuleParams& params) {
    return AnyFragmentAndParam(data, range, params, [](const CFragment& fragment, const CRuleParam& param) {
        return fragment.IsFromClient() && FindPhrase(WholeWordsOfRun(fragment), param.text);
    });
}

bool MatchText(const SessionData& data, FragmentRange range, const RuleParams& params) {
    return AnyFragmentAndParam(data, range, params, [](const CFragment& fragment, const CRuleParam& param) {
        return FindText(fragment, param.keyword);
    });
}

bool MatchAnyString(const SessionData& data, FragmentRange range, const RuleParams& params) {
    return AnyFragmentAndParam(data, range, params, [](const CFragment& fragment, const CRuleParam& param) {
        return param.pattern.Matches(fragment.run);
    });
}

bool MatchBytes(const SessionData& data, FragmentRange range, const RuleParams& params) {
    return std::ranges::any_of(params, [&](const CRuleParam& param) {
        return FindBytes(data, range, Direction::Client, param) || FindBytes(data, range, Direction::Server, param);
    });
}

bool MatchRequestReply(const SessionData& data, FragmentRange range, const RuleParams& params) {
    if (params.empty()) return false;
    const CRuleParam& param = params.front();
    PerDirection<std::string_view> texts;
    texts[Direction::Server] = param.text;
    texts[Direction::Client] = AsText(param.data);

    const Direction first = param.number1 == 0 ? Direction::Server : Direction::Client;
    Direction awaited = first;
    return data.AnyFragment(data.WithRecentTurns(range), [&](const CFragment& fragment) {
        const std::string_view text = texts[awaited];
        if (fragment.direction != awaited) return false;
        if (!FindKeyword(Reaching(fragment.run, fragment, text.size()), text, kAnyCase)) return false;
        awaited = Opposite(awaited);
        return awaited == first;
    });
}

bool MatchLongRequest(const SessionData& data, FragmentRange range, const RuleParams& params) {
    if (params.empty()) return false;
    const CRuleParam& param = params.front();
    return data.AnyFragment(range, [&](const CFragment& fragment) {
        if (!fragment.IsFromClient() || fragment.text.size() <= param.number2) return false;
        // One character more, so that the whole-word test sees what follows the command.
        return param.number1 == 0 ||
               FindKeyword(fragment.text.substr(0, param.text.size() + 1), param.text, kWholeWordAnyCase) == 0;
    });
}

bool MatchAllWords(const SessionData& data, FragmentRange range, std::string_view text) {
    std::string_view word = TakeWord(text);
    size_t allowed = CFragment::kLookBack;  // how many earlier bytes the awaited word may begin in
    return !word.empty() && data.AnyFragment(range, [&](const CFragment& fragment) {
        if (!fragment.IsFromClient()) return false;
        std::string_view rest = Reaching(fragment.stream, fragment, std::min(allowed + 1, word.size()));
        allowed += fragment.text.size();
        while (const std::optional<size_t> start = FindKeywordMbcs(rest, word, kAnyCase)) {
            rest.remove_prefix(*start);
            allowed = rest.size();
            word = TakeWord(text);
            if (word.empty()) return true;
        }
        return false;
    });
}

}  // namespace ql
