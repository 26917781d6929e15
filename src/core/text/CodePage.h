// The code pages that captured text is read in: which one the system uses, and what its characters are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ql {

enum class CodePage : uint16_t { Japanese = 932, Korean = 949, Western = 1252 };

/// The code page of a locale name such as "ja_JP.UTF-8".
CodePage CodePageOfLocale(std::string_view locale);
/// The code page of the locale that the process was started in.
CodePage SystemCodePage();

constexpr bool IsLeadByte(CodePage page, uint8_t byte) {
    if (page == CodePage::Japanese) return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    return page == CodePage::Korean && byte >= 0x81 && byte <= 0xFE;
}

/// Whether the two bytes form a double-byte character of the code page.
bool IsLegalPair(CodePage page, uint8_t lead, uint8_t trail);

/// Whether the byte at `offset` is the second of a double-byte character. At the text's length: whether the text ends
/// with a lone lead byte.
bool IsTrailBytePos(std::string_view text, size_t offset, CodePage page = SystemCodePage());

/// Character codes from `first` to `last`. A code is a byte, or lead byte << 8 | trail byte.
struct CodeRange {
    uint16_t first;
    uint16_t last;
};

std::span<const CodeRange> LetterRanges(CodePage page);
std::span<const CodeRange> DigitRanges(CodePage page);
bool IsLetterOrDigit(CodePage page, uint16_t code);

/// Text of the code page as UTF-8; what is no character of it becomes U+FFFD.
std::string CodePageToUtf8(std::string_view text, CodePage page);
/// What a conversion does with bytes that are no character of their set.
enum class Unconvertible { Refuse, Replace };
/// Text in a character set named as iconv knows it, as UTF-8. Nothing when the set is unknown, and with `Refuse` when
/// the text is no text of it; `Replace` puts U+FFFD for each byte, or invalid pair, that is no character.
std::optional<std::string> CharsetToUtf8(std::string_view text, std::string_view charset, Unconvertible unconvertible);
/// UTF-8 text in the code page; nothing when the code page lacks one of its characters.
std::optional<std::string> Utf8ToCodePage(std::string_view text, CodePage page);
/// Captured text for showing: well-formed UTF-8 stays as it is, anything else is read in the code page.
std::string ToDisplayUtf8(std::string_view text, CodePage page = SystemCodePage());

}  // namespace ql
