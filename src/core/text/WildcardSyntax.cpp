#include "core/text/WildcardSyntax.h"

#include <algorithm>
#include <optional>

namespace ql {
namespace {

bool Take(std::string_view& pattern, char wanted) {
    if (!pattern.starts_with(wanted)) return false;
    pattern.remove_prefix(1);
    return true;
}

WildcardToken Literal(uint16_t code) {
    return {.ranges = {{code, code}}};
}

WildcardToken CharacterClass(uint16_t letter, CodePage page) {
    WildcardToken token;
    if (letter == 'a' || letter == 'c') std::ranges::copy(LetterRanges(page), std::back_inserter(token.ranges));
    if (letter == 'a' || letter == 'd') std::ranges::copy(DigitRanges(page), std::back_inserter(token.ranges));
    return token;
}

std::optional<WildcardToken> ReadEscape(std::string_view& pattern, CodePage page) {
    const bool isClass = Take(pattern, ':');
    if (pattern.empty()) return std::nullopt;
    const uint16_t code = TakeCharacter(pattern, page);
    return isClass ? CharacterClass(code, page) : Literal(code);
}

std::optional<WildcardToken> ReadSet(std::string_view& pattern, CodePage page) {
    WildcardToken token{.negated = Take(pattern, '^')};
    while (!Take(pattern, ']')) {
        if (pattern.empty()) return std::nullopt;
        const uint16_t first = TakeCharacter(pattern, page);
        const bool isRange = pattern.size() > 1 && pattern[1] != ']' && Take(pattern, '-');
        token.ranges.push_back({first, isRange ? TakeCharacter(pattern, page) : first});
    }
    return token;
}

std::optional<WildcardToken> ReadToken(std::string_view& pattern, CodePage page) {
    switch (const uint16_t code = TakeCharacter(pattern, page)) {
        case '.':
            return WildcardToken{.negated = true};
        case '$':
            return WildcardToken{.ranges = {{'\n', '\n'}, {'\r', '\r'}}, .lineEnd = true};
        case '\\':
            return ReadEscape(pattern, page);
        case '[':
            return ReadSet(pattern, page);
        default:
            return Literal(code);
    }
}

}  // namespace

bool WildcardToken::Accepts(uint16_t code) const {
    return negated != std::ranges::any_of(ranges, [code](CodeRange r) { return code >= r.first && code <= r.last; });
}

std::vector<WildcardToken> ParseWildcard(std::string_view pattern, CodePage page) {
    std::vector<WildcardToken> tokens;
    while (!pattern.empty()) {
        auto token = ReadToken(pattern, page);
        if (!token) return {};
        token->optional = Take(pattern, '*');
        token->repeats = token->optional || Take(pattern, '+');
        tokens.push_back(std::move(*token));
    }
    return tokens;
}

}  // namespace ql
