#include "core/text/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "core/text/Utf8.h"

namespace ql {
namespace {

constexpr CodeRange kWesternLetters[] = {{'A', 'Z'},   {'a', 'z'},   {0x83, 0x83}, {0x8A, 0x8A},
                                         {0x8C, 0x8C}, {0x8E, 0x8E}, {0x9A, 0x9A}, {0x9C, 0x9C},
                                         {0x9E, 0x9F}, {0xC0, 0xD6}, {0xD8, 0xF6}, {0xF8, 0xFF}};
constexpr CodeRange kWesternDigits[] = {{'0', '9'}};
// Ideographs and syllables are no letters: they are written without blanks, so each may begin or end a word.
constexpr CodeRange kJapaneseLetters[] = {{'A', 'Z'}, {'a', 'z'}, {0xA6, 0xDF}, {0x8260, 0x8279}, {0x8281, 0x829A}};
constexpr CodeRange kJapaneseDigits[] = {{'0', '9'}, {0x824F, 0x8258}};
constexpr CodeRange kKoreanLetters[] = {{'A', 'Z'}, {'a', 'z'}, {0xA3C1, 0xA3DA}, {0xA3E1, 0xA3FA}};
constexpr CodeRange kKoreanDigits[] = {{'0', '9'}, {0xA3B0, 0xA3B9}};

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
/// Of the converted text that one call of the converter writes.
constexpr size_t kBlockSize = 1024;

bool Contains(std::span<const CodeRange> ranges, uint16_t code) {
    return std::ranges::any_of(ranges, [code](CodeRange range) { return code >= range.first && code <= range.last; });
}

std::string EncodingName(CodePage page) {
    return "CP" + std::to_string(static_cast<int>(page));
}

class Converter {
public:
    Converter(const std::string& from, const std::string& to) : m_handle(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (IsOpen()) iconv_close(m_handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    /// Moves text from `in` to `out`, up to the first fault. False when it stopped at one: in front of the bytes that
    /// are no character, or, where the converter swallows such a character, behind them.
    bool Convert(std::string_view& in, std::string& out) {
        while (IsOpen() && !in.empty()) {
            char block[kBlockSize];
            char* source = const_cast<char*>(in.data());
            char* target = block;
            size_t left = in.size();
            size_t room = sizeof block;
            const bool fault =
                iconv(m_handle, &source, &left, &target, &room) == static_cast<size_t>(-1) && errno != E2BIG;
            const bool moved = left != in.size();
            out.append(block, target);
            in.remove_prefix(in.size() - left);
            if (fault || !moved) return false;
        }
        return true;
    }

    /// The whole text, or nothing when a byte of it is no character of the set.
    std::optional<std::string> ConvertAll(std::string_view in) {
        std::string out;
        if (!Convert(in, out) || !in.empty()) return std::nullopt;
        return out;
    }

    bool IsOpen() const { return reinterpret_cast<intptr_t>(m_handle) != -1; }

private:
    iconv_t m_handle;
};

std::string ConvertReplacing(Converter& converter, std::string_view text) {
    std::string result;
    // A fault is replaced where the converter stopped. Whether it stopped in front of the faulty byte or swallowed it
    // shows only at the next step: a byte that does not convert there either is the one already replaced.
    bool replaced = false;
    while (!text.empty()) {
        const size_t left = text.size();
        const bool whole = converter.Convert(text, result);
        if (text.size() == left) {
            if (!replaced) result += kReplacementCharacter;
            text.remove_prefix(1);
            replaced = false;
            continue;
        }
        replaced = !whole;
        if (replaced) result += kReplacementCharacter;
    }
    return result;
}

}  // namespace

CodePage CodePageOfLocale(std::string_view locale) {
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    if (language == "ja") return CodePage::Japanese;
    return language == "ko" ? CodePage::Korean : CodePage::Western;
}

CodePage SystemCodePage() {
    static const CodePage page = [] {
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            if (const char* locale = std::getenv(name); locale && *locale) return CodePageOfLocale(locale);
        }
        return CodePage::Western;
    }();
    return page;
}

bool IsLegalPair(CodePage page, uint8_t lead, uint8_t trail) {
    if (!IsLeadByte(page, lead)) return false;
    if (page == CodePage::Japanese) return trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
    return (trail >= 'A' && trail <= 'Z') || (trail >= 'a' && trail <= 'z') || (trail >= 0x81 && trail <= 0xFE);
}

bool IsTrailBytePos(std::string_view text, size_t offset, CodePage page) {
    if (offset > text.size()) return false;
    // A byte that cannot lead always ends a character, so only the run of possible lead bytes before the offset counts.
    size_t leads = 0;
    while (leads < offset && IsLeadByte(page, static_cast<uint8_t>(text[offset - leads - 1]))) ++leads;
    return leads % 2 == 1;
}

std::span<const CodeRange> LetterRanges(CodePage page) {
    if (page == CodePage::Japanese) return kJapaneseLetters;
    if (page == CodePage::Korean) return kKoreanLetters;
    return kWesternLetters;
}

std::span<const CodeRange> DigitRanges(CodePage page) {
    if (page == CodePage::Japanese) return kJapaneseDigits;
    if (page == CodePage::Korean) return kKoreanDigits;
    return kWesternDigits;
}

bool IsLetterOrDigit(CodePage page, uint16_t code) {
    return Contains(LetterRanges(page), code) || Contains(DigitRanges(page), code);
}

std::string CodePageToUtf8(std::string_view text, CodePage page) {
    if (IsAsciiText(text)) return std::string(text);
    Converter converter(EncodingName(page), "UTF-8");
    return ConvertReplacing(converter, text);
}

std::optional<std::string> CharsetToUtf8(std::string_view text, std::string_view charset, Unconvertible unconvertible) {
    Converter converter(std::string(charset), "UTF-8");
    if (!converter.IsOpen()) return std::nullopt;
    if (unconvertible == Unconvertible::Replace) return ConvertReplacing(converter, text);
    return converter.ConvertAll(text);
}

std::optional<std::string> Utf8ToCodePage(std::string_view text, CodePage page) {
    if (IsAsciiText(text)) return std::string(text);
    std::string result;
    Converter("UTF-8", EncodingName(page)).Convert(text, result);
    if (!text.empty()) return std::nullopt;
    return result;
}

std::string ToDisplayUtf8(std::string_view text, CodePage page) {
    return IsUtf8(text) ? std::string(text) : CodePageToUtf8(text, page);
}

}  // namespace ql
