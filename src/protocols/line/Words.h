// The words of a command or reply line.
#pragma once

#include <optional>
#include <string_view>

#include "core/Ascii.h"

namespace ql {

/// A text's first word and what follows it, both without white space around them. They lie in the text.
struct Words {
    explicit Words(std::string_view text) {
        text = Trim(text);
        first = text.substr(0, text.find_first_of(kWhiteSpace));
        rest = TrimLeft(text.substr(first.size()));
    }

    template <class... Names>
    bool Is(Names... names) const {
        return (EqualsNoCase(first, names) || ...);
    }

    std::string_view first;
    std::string_view rest;
};

/// The three digits that begin a line of a numbered reply.
struct ReplyCode {
    int number = 0;  ///< 0: the line is no reply
    bool continued = false;

    bool IsSuccess() const { return number / 100 == 2; }
};

inline ReplyCode ReadReplyCode(std::string_view line) {
    constexpr size_t kDigits = 3;
    line = TrimLeft(line);
    if (line.size() <= kDigits || IsDigit(line[kDigits])) return {};
    const std::optional<unsigned> number = ParseNumber<unsigned>(line.substr(0, kDigits));
    return number ? ReplyCode{static_cast<int>(*number), line[kDigits] == '-'} : ReplyCode{};
}

}  // namespace ql
