#include "core/Ascii.h"

#include <algorithm>

#include "core/text/Search.h"

namespace ql {
namespace {

constexpr auto kFold = [](char c) { return static_cast<unsigned char>(ToLower(c)); };

template <class Change>
std::string Mapped(std::string_view text, Change change) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), change);
    return result;
}

}  // namespace

std::string ToLower(std::string_view text) {
    return Mapped(text, [](char c) { return ToLower(c); });
}

std::string ToUpper(std::string_view text) {
    return Mapped(text, [](char c) { return ToUpper(c); });
}

std::string BlankControls(std::string_view text) {
    return Mapped(text, [](char c) { return IsControl(c) ? ' ' : c; });
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, kFold, kFold);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

bool IsInDomain(std::string_view name, std::string_view domain) {
    name = Trim(name, ".");
    domain = Trim(domain, ".");
    if (domain.empty() || !EndsWithNoCase(name, domain)) return false;
    return name.size() == domain.size() || name[name.size() - domain.size() - 1] == '.';
}

size_t FindNoCase(std::string_view text, std::string_view needle, size_t from) {
    if (from > text.size()) return std::string_view::npos;
    const auto found = FindKeyword(text.substr(from), needle, kAnyCase);
    return found ? from + *found : std::string_view::npos;
}

bool LessNoCase::operator()(std::string_view a, std::string_view b) const {
    return std::ranges::lexicographical_compare(a, b, {}, kFold, kFold);
}

std::string_view TrimLeft(std::string_view text, std::string_view characters) {
    return text.substr(std::min(text.find_first_not_of(characters), text.size()));
}

std::string_view TrimRight(std::string_view text, std::string_view characters) {
    return text.substr(0, text.find_last_not_of(characters) + 1);
}

std::string_view Trim(std::string_view text, std::string_view characters) {
    return TrimRight(TrimLeft(text, characters), characters);
}

std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    while (!(text = TrimLeft(text, separators)).empty()) {
        pieces.push_back(text.substr(0, text.find_first_of(separators)));
        text.remove_prefix(pieces.back().size());
    }
    return pieces;
}

std::pair<std::string_view, std::string_view> SplitOnce(std::string_view text, char separator) {
    const size_t at = text.find(separator);
    if (at == std::string_view::npos) return {text, {}};
    return {text.substr(0, at), text.substr(at + 1)};
}

std::string ToHex(ByteView bytes) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * bytes.size());
    for (const uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

std::optional<ByteBuffer> FromHex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    ByteBuffer bytes;
    for (; !text.empty(); text.remove_prefix(2)) {
        const std::optional<uint8_t> byte = ParseNumber<uint8_t>(text.substr(0, 2), 16);
        if (!byte) return std::nullopt;
        bytes.push_back(*byte);
    }
    return bytes;
}

}  // namespace ql
