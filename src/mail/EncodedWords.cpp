#include "mail/EncodedWords.h"

#include <algorithm>

#include "core/Ascii.h"
#include "core/text/CodePageText.h"
#include "core/text/Search.h"
#include "mail/Lines.h"
#include "mail/TransferEncoding.h"

namespace ql {
namespace {

constexpr std::string_view kCharsetNames[] = {"ISO-8859-1", "ISO-2022-JP", "EUC-JP", "EUC-KR"};
constexpr std::string_view kWordStart = "=?";
constexpr std::string_view kWordEnd = "?=";

struct EncodedWord {
    std::string_view before;
    std::string_view charset;
    char encoding;
    std::string_view text;
};

/// Takes the first "=?charset?E?text?=" off a line, with what stands before it.
std::optional<EncodedWord> TakeEncodedWord(std::string_view& line) {
    for (size_t start = line.find(kWordStart); start != std::string_view::npos;
         start = line.find(kWordStart, start + 1)) {
        const std::string_view word = line.substr(start + kWordStart.size());
        const size_t charsetEnd = word.find('?');
        if (charsetEnd == std::string_view::npos || charsetEnd + 2 >= word.size()) break;
        if (word[charsetEnd + 2] != '?' || std::ranges::any_of(word.substr(0, charsetEnd), IsBlank)) continue;

        const std::string_view text = word.substr(charsetEnd + 3);
        const auto end = FindExact(text, kWordEnd);
        if (!end) break;
        const EncodedWord found{line.substr(0, start), word.substr(0, charsetEnd), word[charsetEnd + 1],
                                text.substr(0, *end)};
        line = text.substr(*end + kWordEnd.size());
        return found;
    }
    return std::nullopt;
}

std::string DecodedBytes(const EncodedWord& word) {
    if (word.encoding == 'B' || word.encoding == 'b') return DecodeBase64Stream(word.text);
    std::string text(word.text);
    if (word.encoding != 'Q' && word.encoding != 'q') return text;
    std::ranges::replace(text, '_', ' ');
    return DecodeHexEscapes(text, '=');
}

TextMode ModeFor(std::optional<MailCharset> charset) {
    if (!charset) return TextMode::Plain;
    return *charset == MailCharset::EucJp || *charset == MailCharset::EucKr ? TextMode::Euc : TextMode::Escapes;
}

void AppendDecodedLine(std::string_view line, CodePage page, std::string& out) {
    bool followsWord = false;
    while (const auto word = TakeEncodedWord(line)) {
        if (!followsWord || !std::ranges::all_of(word->before, IsBlank)) out += word->before;
        for (const char c : DecodeText(DecodedBytes(*word), ModeFor(GetCharsetIndex(word->charset)), page)) {
            out += c == '\r' || c == '\n' ? ' ' : c;
        }
        followsWord = true;
    }
    out += line;
}

}  // namespace

std::optional<MailCharset> GetCharsetIndex(std::string_view name) {
    for (size_t index = 0; index < std::size(kCharsetNames); ++index) {
        if (StartsWithNoCase(kCharsetNames[index], name)) return static_cast<MailCharset>(index);
    }
    return std::nullopt;
}

std::string DecodeEncodedWords(std::string_view text, CodePage page) {
    const std::string unfolded = Unfold(text);
    std::string result;
    // Line by line, so that a word left open cannot swallow the fields after it.
    for (std::string_view rest = unfolded; !rest.empty();) {
        const std::string_view start = rest;
        TakeTextLine(rest);
        AppendDecodedLine(TextBefore(start, rest), page, result);
    }
    return result;
}

std::optional<std::string> DecodeHeaderBlock(std::string_view message, CodePage page) {
    const auto split = SplitAtEmptyLine(message);
    if (!split) return std::nullopt;
    return DecodeEncodedWords(split->header, page);
}

}  // namespace ql
