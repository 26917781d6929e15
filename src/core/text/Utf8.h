// Recognising UTF-8 in captured bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace ql {

struct Utf8Char {
    char32_t codePoint;
    size_t length;
};

/// The well-formed character that the text begins with, or ends with.
std::optional<Utf8Char> FirstUtf8Char(std::string_view text);
std::optional<Utf8Char> LastUtf8Char(std::string_view text);

bool IsAsciiText(std::string_view text);
bool IsUtf8(std::string_view text);
/// As IsUtf8 for a piece cut from a stream, which may begin and end inside a character.
bool IsUtf8Excerpt(std::string_view text);

}  // namespace ql
