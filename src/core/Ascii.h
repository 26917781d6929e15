// Small operations on byte texts. Only ASCII letters have a case here, whatever the locale.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Bytes.h"

namespace ql {

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
constexpr bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
constexpr bool IsLetter(char c) {
    return IsUpper(c) || IsLower(c);
}
constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
constexpr bool IsControl(char c) {
    return static_cast<unsigned char>(c) < ' ' || c == '\x7F';
}
constexpr char ToLower(char c) {
    return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char ToUpper(char c) {
    return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

/// The value of a hexadecimal digit, or -1.
constexpr int HexDigitValue(char c) {
    if (IsDigit(c)) return c - '0';
    return ToLower(c) >= 'a' && ToLower(c) <= 'f' ? ToLower(c) - 'a' + 10 : -1;
}

std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);

bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);
/// Whether a host name is the domain or ends with it after a dot. Case and dots around the two do not count.
bool IsInDomain(std::string_view name, std::string_view domain);
/// For short needles of our own; the user's keywords go through FindKeyword.
size_t FindNoCase(std::string_view text, std::string_view needle, size_t from = 0);

struct LessNoCase {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

inline constexpr std::string_view kWhiteSpace = " \t\r\n";
std::string_view Trim(std::string_view text, std::string_view characters = kWhiteSpace);
std::string_view TrimLeft(std::string_view text, std::string_view characters = kWhiteSpace);
std::string_view TrimRight(std::string_view text, std::string_view characters = kWhiteSpace);

/// The non-empty pieces between any of the separators.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators);
/// What stands before and after the first separator; without one, the text and nothing.
std::pair<std::string_view, std::string_view> SplitOnce(std::string_view text, char separator);

std::string BlankControls(std::string_view text);

/// Upper-case digits, two a byte.
std::string ToHex(ByteView bytes);
std::optional<ByteBuffer> FromHex(std::string_view text);

/// The whole text as a number that fits the type.
template <class T>
std::optional<T> ParseNumber(std::string_view text, int base = 10) {
    T value{};
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    return error == std::errc{} && stop == end ? std::optional(value) : std::nullopt;
}

}  // namespace ql
