// Lines, folds and the empty line after a header, in message text whose lines end with CR LF or a bare LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ql {

/// Takes the first line off the text; the result is without its line end.
std::string_view TakeTextLine(std::string_view& text);

/// Takes the first line and those that continue it; the result still holds the folds, but not the last line end.
std::string_view TakeFoldedLine(std::string_view& text);

/// The text without the line ends that a blank or tab follows.
std::string Unfold(std::string_view text);

std::string_view WithoutLastLineEnd(std::string_view text);

/// What lies between the start of `text` and the start of `rest`, a later piece of the same bytes.
inline std::string_view TextBefore(std::string_view text, std::string_view rest) {
    return text.substr(0, static_cast<size_t>(rest.data() - text.data()));
}

struct HeaderAndBody {
    std::string_view header;  ///< Without its last line end.
    std::string_view body;
};

/// Splits at the first empty line; nothing when there is none.
std::optional<HeaderAndBody> SplitAtEmptyLine(std::string_view text);

}  // namespace ql
