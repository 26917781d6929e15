#include "core/text/Search.h"

#include <algorithm>
#include <cstring>

#include "core/Ascii.h"
#include "core/text/CodePageText.h"
#include "core/text/Utf8.h"

namespace ql {
namespace {

constexpr uint8_t kCaseBit = 0x20;
constexpr std::string_view kPhraseBlanks = " \t\r\n\v";
// The comparisons beyond one for each byte passed, in keyword lengths, after which a text counts as laborious.
constexpr size_t kSpareComparisons = 4;

constexpr uint16_t Fold(uint16_t code, bool ignoreCase) {
    return ignoreCase && code >= 'A' && code <= 'Z' ? code | kCaseBit : code;
}

uint8_t ByteAt(std::string_view text, size_t offset) {
    return static_cast<uint8_t>(text[offset]);
}

/// Knuth, Morris and Pratt's matcher: it is fed a text one character at a time and never looks back.
class SequenceMatcher {
public:
    explicit SequenceMatcher(std::vector<uint16_t> codes) : m_codes(std::move(codes)), m_border(m_codes.size() + 1) {
        for (size_t length = 2; length <= m_codes.size(); ++length) {
            m_border[length] = Extend(m_border[length - 1], m_codes[length - 1]);
        }
    }

    /// Whether the sequence ends with this character.
    bool Feed(uint16_t code) {
        m_matched = Extend(m_matched == m_codes.size() ? m_border[m_matched] : m_matched, code);
        return m_matched == m_codes.size();
    }

private:
    size_t Extend(size_t matched, uint16_t code) const {
        while (matched > 0 && m_codes[matched] != code) matched = m_border[matched];
        return m_codes[matched] == code ? matched + 1 : 0;
    }

    std::vector<uint16_t> m_codes;
    std::vector<size_t> m_border;
    size_t m_matched = 0;
};

/// Finds the places where a keyword's first and last bytes stand, sixteen at a time.
class CandidateFilter {
public:
    CandidateFilter(std::string_view text, std::string_view keyword, bool ignoreCase)
        : m_text(text),
          m_span(keyword.size() - 1),
          m_firstMask(MaskFor(keyword.front(), ignoreCase)),
          m_lastMask(MaskFor(keyword.back(), ignoreCase)),
          m_first(static_cast<uint8_t>(keyword.front() | m_firstMask)),
          m_last(static_cast<uint8_t>(keyword.back() | m_lastMask)) {}

    std::optional<size_t> Next(size_t start) const {
        while (start + m_span + sizeof(Block) <= m_text.size() && !BlockHasCandidate(start)) start += sizeof(Block);
        for (; start + m_span < m_text.size(); ++start) {
            if (((ByteAt(m_text, start) | m_firstMask) == m_first) &&
                ((ByteAt(m_text, start + m_span) | m_lastMask) == m_last)) {
                return start;
            }
        }
        return std::nullopt;
    }

private:
    using Block = uint8_t __attribute__((vector_size(16)));

    static uint8_t MaskFor(char byte, bool ignoreCase) { return ignoreCase && IsLetter(byte) ? kCaseBit : 0; }

    Block BlockAt(size_t offset) const {
        Block block;
        std::memcpy(&block, &m_text[offset], sizeof block);
        return block;
    }

    bool BlockHasCandidate(size_t start) const {
        const auto hits =
            ((BlockAt(start) | m_firstMask) == m_first) & ((BlockAt(start + m_span) | m_lastMask) == m_last);
        uint64_t halves[2];
        std::memcpy(halves, &hits, sizeof halves);
        return (halves[0] | halves[1]) != 0;
    }

    std::string_view m_text;
    size_t m_span;
    uint8_t m_firstMask;
    uint8_t m_lastMask;
    uint8_t m_first;
    uint8_t m_last;
};

template <class Accept>
std::optional<size_t> ScanSteadily(std::string_view text, size_t from, std::string_view keyword, bool ignoreCase,
                                   const Accept& accept) {
    std::vector<uint16_t> codes;
    for (const char byte : keyword) codes.push_back(Fold(static_cast<uint8_t>(byte), ignoreCase));
    SequenceMatcher matcher(std::move(codes));
    for (size_t at = from; at < text.size(); ++at) {
        if (matcher.Feed(Fold(ByteAt(text, at), ignoreCase)) && accept(at + 1 - keyword.size())) {
            return at + 1 - keyword.size();
        }
    }
    return std::nullopt;
}

/// The first occurrence of a non-empty keyword whose offset `accept` takes. Comparing at the filter's candidates is
/// fastest on ordinary text; a text that makes it laborious is handed to the matcher that cannot be slowed down.
template <class Accept>
std::optional<size_t> Scan(std::string_view text, size_t from, std::string_view keyword, bool ignoreCase,
                           const Accept& accept) {
    const CandidateFilter filter(text, keyword, ignoreCase);
    size_t compared = 0;
    for (auto start = filter.Next(from); start; start = filter.Next(*start + 1)) {
        if (compared > *start - from + kSpareComparisons * keyword.size())
            return ScanSteadily(text, *start, keyword, ignoreCase, accept);
        size_t same = 0;
        while (same < keyword.size() &&
               Fold(ByteAt(text, *start + same), ignoreCase) == Fold(ByteAt(keyword, same), ignoreCase)) {
            ++same;
        }
        if (same == keyword.size() && accept(*start)) return start;
        compared += same;
    }
    return std::nullopt;
}

bool IsWordByte(char byte, const std::optional<std::string_view>& delimiters) {
    if (delimiters) return delimiters->find(byte) == std::string_view::npos;
    return IsLetter(byte) || IsDigit(byte);
}

/// The letters and digits of the scripts that set their words apart.
bool IsWordCodePoint(char32_t code) {
    if (code < 0x80) return IsWordByte(static_cast<char>(code), std::nullopt);
    constexpr char32_t kAccentedLatin = 0xC0, kTimes = 0xD7, kDivide = 0xF7, kThai = 0xE00;
    constexpr char32_t kLatinExtendedAdditional = 0x1E00, kGeneralPunctuation = 0x2000;
    return (code >= kAccentedLatin && code < kThai && code != kTimes && code != kDivide) ||
           (code >= kLatinExtendedAdditional && code < kGeneralPunctuation);
}

bool BeginsWithWordCharacter(std::string_view text) {
    if (const auto first = FirstUtf8Char(text)) return IsWordCodePoint(first->codePoint);
    return !text.empty() && IsLetterOrDigit(CodePage::Western, ByteAt(text, 0));
}

bool EndsWithWordCharacter(std::string_view text) {
    if (const auto last = LastUtf8Char(text)) return IsWordCodePoint(last->codePoint);
    return !text.empty() && IsLetterOrDigit(CodePage::Western, ByteAt(text, text.size() - 1));
}

/// ISO 2022 text has only ASCII bytes, so its escapes are what tells it from UTF-8.
bool ReadsAsUtf8(std::string_view text) {
    return IsUtf8Excerpt(text) && !FindExact(text, "\x1B$");
}

std::optional<TextMatch> Earlier(const std::optional<TextMatch>& a, const std::optional<TextMatch>& b) {
    return !b || (a && a->start <= b->start) ? a : b;
}

}  // namespace

std::optional<size_t> FindExact(std::string_view text, std::string_view bytes) {
    if (bytes.empty()) return 0;
    return Scan(text, 0, bytes, false, [](size_t) { return true; });
}

std::optional<size_t> FindKeyword(std::string_view text, std::string_view keyword, SearchOptions options,
                                  const WordDelimiters& delimiters) {
    if (keyword.empty()) return 0;
    if (keyword.front() == '\0') return std::nullopt;
    const bool testLeft = options.wholeWord && IsWordByte(keyword.front(), delimiters.left);
    const bool testRight = options.wholeWord && IsWordByte(keyword.back(), delimiters.right);
    return Scan(text, 0, keyword, options.ignoreCase, [&](size_t start) {
        const size_t end = start + keyword.size();
        return !(testLeft && start > 0 && IsWordByte(text[start - 1], delimiters.left)) &&
               !(testRight && end < text.size() && IsWordByte(text[end], delimiters.right));
    });
}

bool FindPhrase(std::string_view text, std::string_view phrase) {
    WordDelimiters delimiters;
    size_t start = phrase.find_first_not_of(kPhraseBlanks);
    if (start == std::string_view::npos) return false;
    while (start != std::string_view::npos) {
        const size_t end = std::min(phrase.find_first_of(kPhraseBlanks, start), phrase.size());
        delimiters.right = end < phrase.size() ? std::optional(kPhraseBlanks) : std::nullopt;
        const auto found = FindKeyword(text, phrase.substr(start, end - start), kWholeWordAnyCase, delimiters);
        if (!found) return false;
        text.remove_prefix(*found + end - start);
        delimiters.left = kPhraseBlanks;
        start = phrase.find_first_not_of(kPhraseBlanks, end);
    }
    return true;
}

Keyword::Keyword(std::string_view keyword, SearchOptions options, CodePage page) : m_options(options), m_page(page) {
    if (IsUtf8(keyword)) {
        m_utf8 = keyword;
        m_native = Utf8ToCodePage(keyword, page).value_or("");
    } else {
        m_utf8 = CodePageToUtf8(keyword, page);
        m_native = keyword;
    }
    if (page == CodePage::Western) return;

    CCodePageText reader(page);
    reader.SetText(m_native);
    const CTextChar first = reader.NextChar();
    for (CTextChar next = first; first.valid && !next.IsEnd(); next = reader.NextChar()) {
        m_codes.push_back(Fold(next.code, options.ignoreCase));
    }
}

std::optional<TextMatch> Keyword::Find(std::string_view text, size_t from) const {
    if (m_utf8.empty() || from >= text.size()) return std::nullopt;
    const bool hasOneForm = m_native == m_utf8;
    if (m_page == CodePage::Western) {
        const auto inUtf8 = FindForm(text, from, m_utf8);
        if (hasOneForm || m_native.empty()) return inUtf8;
        const auto inCodePage = FindForm(text, from, m_native);
        return inCodePage && !IsUtf8Excerpt(text) ? Earlier(inUtf8, inCodePage) : inUtf8;
    }
    if (ReadsAsUtf8(text)) return FindForm(text, from, m_utf8);
    // One stray byte must not hide a keyword that was sent in UTF-8.
    return Earlier(FindCharacters(text, from), hasOneForm ? std::nullopt : FindForm(text, from, m_utf8));
}

size_t Keyword::Overlap() const {
    constexpr size_t kNeighbours = 8;
    constexpr size_t kEscapedCharacter = 5;
    return kNeighbours + std::max({m_utf8.size(), m_native.size(), m_codes.size() * kEscapedCharacter});
}

std::optional<TextMatch> Keyword::FindForm(std::string_view text, size_t from, std::string_view form) const {
    const auto start = Scan(text, from, form, m_options.ignoreCase, [&](size_t at) {
        return !m_options.wholeWord ||
               (!EndsWithWordCharacter(text.substr(0, at)) && !BeginsWithWordCharacter(text.substr(at + form.size())));
    });
    if (!start) return std::nullopt;
    return TextMatch{*start, *start + form.size()};
}

std::optional<TextMatch> Keyword::FindCharacters(std::string_view text, size_t from) const {
    if (m_codes.empty()) return std::nullopt;
    const auto joinsWord = [this](const CTextChar& neighbour) {
        return m_options.wholeWord && neighbour.valid && IsLetterOrDigit(m_page, neighbour.code);
    };
    struct Place {
        size_t offset;
        bool followsWord;
    };
    std::vector<Place> recent(m_codes.size());  // A ring: where the last characters began.
    SequenceMatcher matcher(m_codes);
    CCodePageText reader(m_page);
    reader.SetText(text);

    Place place{0, false};
    CTextChar current = reader.NextChar();
    for (size_t slot = 0; !current.IsEnd();) {
        recent[slot] = place;
        if (++slot == recent.size()) slot = 0;
        const bool complete = matcher.Feed(Fold(current.code, m_options.ignoreCase));
        place = {reader.GetPosition(), joinsWord(current)};
        current = reader.NextChar();
        const Place& first = recent[slot];
        if (complete && first.offset >= from && !first.followsWord && !joinsWord(current)) {
            return TextMatch{first.offset, place.offset};
        }
    }
    return std::nullopt;
}

std::optional<size_t> FindKeywordMbcs(std::string_view text, std::string_view keyword, SearchOptions options,
                                      CodePage page) {
    const auto match = Keyword(keyword, options, page).Find(text);
    if (!match) return std::nullopt;
    return match->start;
}

}  // namespace ql
