#include "mail/Lines.h"

#include "core/Ascii.h"

namespace ql {

std::string_view WithoutLastLineEnd(std::string_view text) {
    if (text.ends_with('\n')) text.remove_suffix(text.ends_with("\r\n") ? 2 : 1);
    return text;
}

std::string_view TakeTextLine(std::string_view& text) {
    const size_t lineFeed = text.find('\n');
    const std::string_view line = lineFeed == std::string_view::npos ? text : text.substr(0, lineFeed + 1);
    text.remove_prefix(line.size());
    return WithoutLastLineEnd(line);
}

std::string_view TakeFoldedLine(std::string_view& text) {
    const std::string_view start = text;
    do {
        TakeTextLine(text);
    } while (!text.empty() && IsBlank(text.front()));
    return WithoutLastLineEnd(TextBefore(start, text));
}

std::string Unfold(std::string_view text) {
    std::string result;
    while (!text.empty()) {
        const std::string_view start = text;
        const std::string_view line = TakeTextLine(text);
        result += !text.empty() && IsBlank(text.front()) ? line : TextBefore(start, text);
    }
    return result;
}

std::optional<HeaderAndBody> SplitAtEmptyLine(std::string_view text) {
    for (std::string_view rest = text; !rest.empty();) {
        const std::string_view header = TextBefore(text, rest);
        if (TakeTextLine(rest).empty()) return HeaderAndBody{WithoutLastLineEnd(header), rest};
    }
    return std::nullopt;
}

}  // namespace ql
