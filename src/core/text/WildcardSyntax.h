// Reads a wildcard pattern into tokens of one character each.
#pragma once

#include <string_view>
#include <vector>

#include "core/text/CodePage.h"

namespace ql {

struct WildcardToken {
    std::vector<CodeRange> ranges = {};
    bool negated = false;
    bool lineEnd = false;  ///< Takes CR LF as one.
    bool optional = false;
    bool repeats = false;

    bool Accepts(uint16_t code) const;
};

/// No tokens when the pattern is malformed. A * or + with nothing to repeat stands for itself.
std::vector<WildcardToken> ParseWildcard(std::string_view pattern, CodePage page);

/// Takes the first character off a text that is not empty.
inline uint16_t TakeCharacter(std::string_view& text, CodePage page) {
    const auto first = static_cast<uint8_t>(text[0]);
    const bool isPair = IsLeadByte(page, first) && text.size() > 1;
    const uint16_t code = isPair ? static_cast<uint16_t>(first << 8 | static_cast<uint8_t>(text[1])) : first;
    text.remove_prefix(isPair ? 2 : 1);
    return code;
}

}  // namespace ql
