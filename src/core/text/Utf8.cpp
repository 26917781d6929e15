#include "core/text/Utf8.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace ql {
namespace {

constexpr size_t kLongestCharacter = 4;

bool IsAsciiByte(char byte) {
    return static_cast<uint8_t>(byte) < 0x80;
}

bool IsContinuation(char byte) {
    return (static_cast<uint8_t>(byte) & 0xC0) == 0x80;
}

size_t AnnouncedLength(char lead) {
    return static_cast<size_t>(std::countl_one(static_cast<uint8_t>(lead)));
}

std::string_view SkipWellFormed(std::string_view text) {
    while (const auto next = FirstUtf8Char(text)) text.remove_prefix(next->length);
    return text;
}

}  // namespace

std::optional<Utf8Char> FirstUtf8Char(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (IsAsciiByte(text[0])) return Utf8Char{static_cast<char32_t>(text[0]), 1};

    const size_t length = AnnouncedLength(text[0]);
    if (length < 2 || length > kLongestCharacter || length > text.size()) return std::nullopt;
    char32_t codePoint = static_cast<uint8_t>(text[0]) & (0x7F >> length);
    for (const char byte : text.substr(1, length - 1)) {
        if (!IsContinuation(byte)) return std::nullopt;
        codePoint = codePoint << 6 | (byte & 0x3F);
    }
    constexpr char32_t kSmallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool isSurrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < kSmallestOfLength[length] || codePoint > 0x10FFFF || isSurrogate) return std::nullopt;
    return Utf8Char{codePoint, length};
}

std::optional<Utf8Char> LastUtf8Char(std::string_view text) {
    for (size_t length = 1; length <= std::min(text.size(), kLongestCharacter); ++length) {
        const auto last = FirstUtf8Char(text.substr(text.size() - length));
        if (last && last->length == length) return last;
    }
    return std::nullopt;
}

bool IsAsciiText(std::string_view text) {
    return std::ranges::all_of(text, IsAsciiByte);
}

bool IsUtf8(std::string_view text) {
    return SkipWellFormed(text).empty();
}

bool IsUtf8Excerpt(std::string_view text) {
    size_t cut = 0;
    while (cut < std::min(text.size(), kLongestCharacter - 1) && IsContinuation(text[cut])) ++cut;
    const std::string_view rest = SkipWellFormed(text.substr(cut));
    if (cut == 0 && rest.empty()) return true;

    const bool endsInCharacter =
        rest.empty() || (rest.size() < AnnouncedLength(rest[0]) && AnnouncedLength(rest[0]) <= kLongestCharacter &&
                         std::ranges::all_of(rest.substr(1), IsContinuation));
    // Odd bytes at the edges are as likely to be another encoding, unless a whole character between them vouches.
    return endsInCharacter && !IsAsciiText(text.substr(cut, text.size() - cut - rest.size()));
}

}  // namespace ql
