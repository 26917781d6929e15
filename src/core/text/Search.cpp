#include "core/text/Search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <tuple>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

/// One byte of a keyword as the candidate filters compare it: a letter in either case, if so asked.
struct ByteTest {
    uint8_t mask = 0;
    uint8_t value = 0;

    ByteTest() = default;
    ByteTest(char byte, bool ignoreCase)
        : mask(ignoreCase && IsLetter(byte) ? kCaseBit : 0), value(static_cast<uint8_t>(byte | mask)) {}
    bool Holds(uint8_t byte) const { return (byte | mask) == value; }
    /// A test that holds wherever this one or the other holds: the bits in which they differ are let through too.
    ByteTest Or(const ByteTest& other) const {
        ByteTest either;
        either.mask = static_cast<uint8_t>(mask | other.mask | (value ^ other.value));
        either.value = static_cast<uint8_t>(value | either.mask);
        return either;
    }
};

/// Sixteen bytes of a text, which the filters test side by side.
using Block = uint8_t __attribute__((vector_size(16)));
/// What a comparison of two blocks gives: all bits set in each byte that is the same.
using BlockTest = int8_t __attribute__((vector_size(16)));

Block BlockAt(std::string_view text, size_t offset) {
    Block block;
    std::memcpy(&block, &text[offset], sizeof block);
    return block;
}

BlockTest Holds(const ByteTest& test, const Block& block) {
    return (block | test.mask) == test.value;
}

bool Any(const BlockTest& hits) {
    uint64_t halves[2];
    std::memcpy(halves, &hits, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

/// Where the processor has them, blocks of 32 bytes halve the filter's work on long texts.
#if defined(__x86_64__)
// Asked while statics are made, so the processor's features are read first.
const bool kHasWideBlocks = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

/// A byte test spread over 32 bytes.
struct WideByteTest {
    __m256i mask;
    __m256i value;
};

__attribute__((target("avx2"))) inline WideByteTest Widen(const ByteTest& test) {
    return {_mm256_set1_epi8(static_cast<char>(test.mask)), _mm256_set1_epi8(static_cast<char>(test.value))};
}

__attribute__((target("avx2"))) inline __m256i WideHolds(const WideByteTest& test, const char* bytes) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    return _mm256_cmpeq_epi8(_mm256_or_si256(block, test.mask), test.value);
}

template <size_t Lasts>
__attribute__((target("avx2"))) inline __m256i WideHits(const char* firsts, size_t span, const WideByteTest& first,
                                                        const std::array<WideByteTest, Lasts>& lasts) {
    __m256i anyLast = WideHolds(lasts[0], firsts + span);
    for (size_t last = 1; last < Lasts; ++last)
        anyLast = _mm256_or_si256(anyLast, WideHolds(lasts[last], firsts + span));
    return _mm256_and_si256(WideHolds(first, firsts), anyLast);
}

/// From `at` on, passes over the stretches of 128 bytes in none of which a form's first byte stands with one of the
/// last bytes `span` after it; the first that may hold one is where the narrow blocks take over.
template <size_t Lasts>
__attribute__((target("avx2"))) size_t SkipWideBlocks(std::string_view text, size_t at, size_t span,
                                                      const ByteTest& firstByte,
                                                      const std::array<ByteTest, Lasts>& lastBytes) {
    constexpr size_t kWide = 32, kStride = 4 * kWide;
    const WideByteTest first = Widen(firstByte);
    std::array<WideByteTest, Lasts> lasts;
    for (size_t last = 0; last < Lasts; ++last) lasts[last] = Widen(lastBytes[last]);
    for (; at + span + kStride <= text.size(); at += kStride) {
        const char* const block = &text[at];
        const __m256i hits = _mm256_or_si256(
            _mm256_or_si256(WideHits(block, span, first, lasts), WideHits(block + kWide, span, first, lasts)),
            _mm256_or_si256(WideHits(block + 2 * kWide, span, first, lasts),
                            WideHits(block + 3 * kWide, span, first, lasts)));
        if (!_mm256_testz_si256(hits, hits)) break;
    }
    return at;
}
#else
constexpr bool kHasWideBlocks = false;

template <size_t Lasts>
size_t SkipWideBlocks(std::string_view /*text*/, size_t at, size_t /*span*/, const ByteTest& /*first*/,
                      const std::array<ByteTest, Lasts>& /*lasts*/) {
    return at;
}
#endif

/// Finds the places where a keyword's first and last bytes stand, sixteen at a time.
class CandidateFilter {
public:
    CandidateFilter(std::string_view text, std::string_view keyword, bool ignoreCase)
        : m_text(text),
          m_span(keyword.size() - 1),
          m_first(keyword.front(), ignoreCase),
          m_last(keyword.back(), ignoreCase) {}

    std::optional<size_t> Next(size_t start) const {
        while (start + m_span + sizeof(Block) <= m_text.size() && !BlockHasCandidate(start)) start += sizeof(Block);
        for (; start + m_span < m_text.size(); ++start) {
            if (m_first.Holds(ByteAt(m_text, start)) && m_last.Holds(ByteAt(m_text, start + m_span))) return start;
        }
        return std::nullopt;
    }

private:
    bool BlockHasCandidate(size_t start) const {
        return Any(Holds(m_first, BlockAt(m_text, start)) & Holds(m_last, BlockAt(m_text, start + m_span)));
    }

    std::string_view m_text;
    size_t m_span;
    ByteTest m_first;
    ByteTest m_last;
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

/// Whether the bytes at `at` stand as a word of their own among the characters around them.
bool IsWholeWordAt(std::string_view text, size_t at, size_t length) {
    return !EndsWithWordCharacter(text.substr(0, at)) && !BeginsWithWordCharacter(text.substr(at + length));
}

/// A form's share of a joint scan: where its bytes may stand, and what it found.
struct FormScan {
    size_t form;  ///< of the set's forms, whose bytes these are
    std::string_view bytes;
    size_t from;
    bool ignoreCase;
    ByteTest first;
    ByteTest last;
    size_t compared = 0;
    bool done = false;
    std::optional<size_t> start = std::nullopt;

    FormScan(size_t owner, std::string_view form, size_t offset, bool anyCase)
        : form(owner),
          bytes(form),
          from(offset),
          ignoreCase(anyCase),
          first(form.front(), anyCase),
          last(form.back(), anyCase) {}
    size_t Span() const { return bytes.size() - 1; }
};

/// A byte test spread over a block.
struct BlockByteTest {
    Block mask{};
    Block value{};

    BlockByteTest() = default;
    explicit BlockByteTest(const ByteTest& test) : mask(Block{} | test.mask), value(Block{} | test.value) {}
    BlockTest In(const Block& block) const { return (block | mask) == value; }
    ByteTest Test() const {
        ByteTest test;
        test.mask = mask[0];
        test.value = value[0];
        return test;
    }
};

/// The forms whose first bytes and spans are the same are tested together: the first bytes once, the last bytes in
/// one block. Its tests of last bytes are `lasts[lastsBegin, lastsEnd)` of the scan's memory.
struct FilterGroup {
    BlockByteTest first;
    size_t span;
    size_t lastsBegin;
    size_t lastsEnd;
};

/// What joint scans work in. Each thread keeps its own for its next scan, so that a scan of each page of a stream
/// does not allocate it again and again.
struct ScanMemory {
    std::vector<FormScan> scans;
    std::vector<FormScan*> active;
    std::vector<FilterGroup> groups;
    std::vector<BlockByteTest> lasts;
    std::vector<std::optional<TextMatch>> matches;
};

thread_local ScanMemory t_scanMemory;

/// Scan's work for several forms in one pass: the filter tests the bytes of all of them sixteen at a time, and each
/// form is compared where its own first and last bytes stand. `accept(form, start)` is Scan's test of an offset, and
/// `found(form)` hears of each form that is done, so that it may end the search of others.
class JointScan {
public:
    JointScan(std::string_view text, ScanMemory& memory)
        : m_text(text), m_forms(memory.scans), m_active(memory.active), m_groups(memory.groups), m_lasts(memory.lasts) {
        Refresh();
    }

    template <class Accept, class Found>
    void Run(const Accept& accept, const Found& found) {
        size_t at = std::string_view::npos;
        for (const FormScan* form : m_active) at = std::min(at, form->from);
        while (!m_active.empty() && at + m_widestSpan + sizeof(Block) <= m_text.size()) {
            at = NextCandidateBlock(at);
            if (at + m_widestSpan + sizeof(Block) > m_text.size()) break;
            for (size_t end = at + sizeof(Block); at < end && !m_active.empty(); ++at) TryAt(at, accept, found);
        }
        for (; !m_active.empty() && at < m_text.size(); ++at) TryAt(at, accept, found);
    }

private:
    /// The first block from `at` on in which some form's first and last bytes stand, else the first that the blocks
    /// cannot reach.
    size_t NextCandidateBlock(size_t at) const {
        if (m_groups.size() == 1) {
            switch (m_groups.front().lastsEnd - m_groups.front().lastsBegin) {
                case 1:
                    return NextCandidateBlockOfOneGroup<1>(at);
                case 2:
                    return NextCandidateBlockOfOneGroup<2>(at);
                case 3:
                    return NextCandidateBlockOfOneGroup<3>(at);
                default:
                    break;
            }
        }
        for (; at + m_widestSpan + sizeof(Block) <= m_text.size(); at += sizeof(Block)) {
            const Block firsts = BlockAt(m_text, at);
            BlockTest hits{};
            for (const FilterGroup& group : m_groups) {
                const Block lasts = BlockAt(m_text, at + group.span);
                BlockTest anyLast{};
                for (size_t last = group.lastsBegin; last < group.lastsEnd; ++last) anyLast |= m_lasts[last].In(lasts);
                hits |= group.first.In(firsts) & anyLast;
            }
            if (Any(hits)) break;
        }
        return at;
    }

    /// The same for the common sets whose forms all begin alike and are as long, with the tests in registers.
    /// Four blocks are tested before one branch; those of the four that holds a candidate are tested again one by one.
    template <size_t Lasts>
    size_t NextCandidateBlockOfOneGroup(size_t at) const {
        const BlockByteTest first = m_groups.front().first;
        const size_t span = m_groups.front().span;
        std::array<BlockByteTest, Lasts> lasts;
        std::copy_n(m_lasts.begin(), Lasts, lasts.begin());
        const auto hits = [&](size_t start) {
            const Block ends = BlockAt(m_text, start + span);
            BlockTest anyLast{};
            for (const BlockByteTest& last : lasts) anyLast |= last.In(ends);
            return first.In(BlockAt(m_text, start)) & anyLast;
        };
        if (kHasWideBlocks) {
            std::array<ByteTest, Lasts> lastBytes;
            for (size_t last = 0; last < Lasts; ++last) lastBytes[last] = lasts[last].Test();
            at = SkipWideBlocks(m_text, at, span, first.Test(), lastBytes);
        }
        constexpr size_t kStride = 4 * sizeof(Block);
        for (; at + span + kStride <= m_text.size(); at += kStride) {
            if (Any(hits(at) | hits(at + sizeof(Block)) | hits(at + 2 * sizeof(Block)) |
                    hits(at + 3 * sizeof(Block)))) {
                break;
            }
        }
        for (; at + span + sizeof(Block) <= m_text.size(); at += sizeof(Block)) {
            if (Any(hits(at))) break;
        }
        return at;
    }

    template <class Accept, class Found>
    void TryAt(size_t at, const Accept& accept, const Found& found) {
        bool changed = false;
        for (FormScan* form : m_active) {
            if (form->done || at < form->from || at + form->Span() >= m_text.size()) continue;
            if (!form->first.Holds(ByteAt(m_text, at)) || !form->last.Holds(ByteAt(m_text, at + form->Span()))) {
                continue;
            }
            const size_t index = static_cast<size_t>(form - m_forms.data());
            const auto accepts = [&](size_t start) { return accept(index, start); };
            const size_t length = form->bytes.size();
            if (form->compared > at - form->from + kSpareComparisons * length) {
                Finish(*form, ScanSteadily(m_text, at, form->bytes, form->ignoreCase, accepts), found);
                changed = true;
                continue;
            }
            size_t same = 0;
            while (same < length && Fold(ByteAt(m_text, at + same), form->ignoreCase) ==
                                        Fold(ByteAt(form->bytes, same), form->ignoreCase)) {
                ++same;
            }
            if (same == length && accepts(at)) {
                Finish(*form, at, found);
                changed = true;
                continue;
            }
            form->compared += same;
        }
        if (changed) Refresh();
    }

    template <class Found>
    void Finish(FormScan& form, std::optional<size_t> start, const Found& found) {
        form.done = true;
        form.start = start;
        found(static_cast<size_t>(&form - m_forms.data()));
    }

    void Refresh() {
        m_active.clear();
        m_widestSpan = 0;
        for (FormScan& form : m_forms) {
            if (form.done) continue;
            m_active.push_back(&form);
            m_widestSpan = std::max(m_widestSpan, form.Span());
        }
        // The forms are tried at an offset in any order: each finds its own match.
        const auto byGroup = [](const FormScan* a, const FormScan* b) {
            return std::tuple(a->first.mask, a->first.value, a->Span()) <
                   std::tuple(b->first.mask, b->first.value, b->Span());
        };
        std::ranges::sort(m_active, byGroup);
        m_groups.clear();
        m_lasts.clear();
        for (size_t at = 0; at < m_active.size(); ++at) {
            const FormScan& form = *m_active[at];
            if (at == 0 || byGroup(m_active[at - 1], &form)) {
                m_groups.push_back({BlockByteTest(form.first), form.Span(), m_lasts.size(), m_lasts.size()});
            }
            m_lasts.emplace_back(form.last);
            m_groups.back().lastsEnd = m_lasts.size();
        }
        for (FilterGroup& group : m_groups) MergeLasts(group);
    }

    /// A group's tests of last bytes, as one test that lets through few more bytes than they do, where there is one:
    /// a filter may let through more than it must, since each form is compared on its own, but a block costs a test
    /// for each last byte. Last bytes that differ in one bit, such as the digits 8 and 9, are tested as one.
    void MergeLasts(FilterGroup& group) {
        constexpr int kMostFreeBits = 2;
        if (group.lastsEnd - group.lastsBegin < 2) return;
        ByteTest merged = m_lasts[group.lastsBegin].Test();
        for (size_t at = group.lastsBegin + 1; at < group.lastsEnd; ++at) merged = merged.Or(m_lasts[at].Test());
        if (std::popcount(merged.mask) > kMostFreeBits) return;
        m_lasts[group.lastsBegin] = BlockByteTest(merged);
        group.lastsEnd = group.lastsBegin + 1;
    }

    std::string_view m_text;
    std::span<FormScan> m_forms;
    std::vector<FormScan*>& m_active;
    std::vector<FilterGroup>& m_groups;
    std::vector<BlockByteTest>& m_lasts;
    size_t m_widestSpan = 0;
};

}  // namespace

/// What a search learns of the whole text, once for all the keywords that search it.
struct Keyword::TextTraits {
    std::string_view text;
    std::optional<bool> utf8Excerpt = std::nullopt;
    std::optional<bool> readsAsUtf8 = std::nullopt;

    bool IsUtf8Excerpt() {
        if (!utf8Excerpt) utf8Excerpt = ql::IsUtf8Excerpt(text);
        return *utf8Excerpt;
    }
    bool ReadsAsUtf8() {
        if (!readsAsUtf8) readsAsUtf8 = ql::ReadsAsUtf8(text);
        return *readsAsUtf8;
    }
};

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
    TextTraits traits{text};
    return FindBy(text, from, traits, [&](bool native) { return FindForm(text, from, native ? m_native : m_utf8); });
}

template <class FormMatch>
std::optional<TextMatch> Keyword::FindBy(std::string_view text, size_t from, TextTraits& traits,
                                         const FormMatch& findForm) const {
    if (m_utf8.empty() || from >= text.size()) return std::nullopt;
    if (m_page == CodePage::Western) {
        const auto inUtf8 = findForm(false);
        if (!HasNativeForm()) return inUtf8;
        const auto inCodePage = findForm(true);
        return inCodePage && !traits.IsUtf8Excerpt() ? Earlier(inUtf8, inCodePage) : inUtf8;
    }
    if (traits.ReadsAsUtf8()) return findForm(false);
    // One stray byte must not hide a keyword that was sent in UTF-8.
    return Earlier(FindCharacters(text, from), m_native == m_utf8 ? std::nullopt : findForm(false));
}

size_t Keyword::Overlap() const {
    constexpr size_t kNeighbours = 8;
    constexpr size_t kEscapedCharacter = 5;
    return kNeighbours + std::max({m_utf8.size(), m_native.size(), m_codes.size() * kEscapedCharacter});
}

bool Keyword::TakesFormMatch(bool native, TextTraits& traits) const {
    if (m_page == CodePage::Western) return !native || !traits.IsUtf8Excerpt();
    return !native && (traits.ReadsAsUtf8() || m_native != m_utf8);
}

std::optional<TextMatch> Keyword::FindForm(std::string_view text, size_t from, std::string_view form) const {
    // A form that the text cannot hold from `from` on matches nowhere: many keywords are asked about a short title.
    if (form.size() > text.size() - std::min(from, text.size())) return std::nullopt;
    const auto start = Scan(text, from, form, m_options.ignoreCase,
                            [&](size_t at) { return !m_options.wholeWord || IsWholeWordAt(text, at, form.size()); });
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

    bool followsWord = false;
    CTextChar current = reader.NextChar();
    for (size_t slot = 0; !current.IsEnd();) {
        // Where the previous character ended is not always where this one begins: the bytes that the reader stepped
        // over in between, such as a stray lead byte with the byte after it, belong to neither.
        const size_t end = reader.GetPosition();
        recent[slot] = {end - current.Size(), followsWord};
        if (++slot == recent.size()) slot = 0;
        const bool complete = matcher.Feed(Fold(current.code, m_options.ignoreCase));
        followsWord = joinsWord(current);
        current = reader.NextChar();
        const Place& first = recent[slot];
        if (complete && first.offset >= from && !first.followsWord && !joinsWord(current)) {
            return TextMatch{first.offset, end};
        }
    }
    return std::nullopt;
}

KeywordSet::KeywordSet(std::vector<const Keyword*> keywords) : m_keywords(std::move(keywords)) {
    for (size_t at = 0; at < m_keywords.size(); ++at) {
        const Keyword& keyword = *m_keywords[at];
        if (keyword.m_utf8.empty()) continue;
        m_forms.push_back({keyword.m_utf8, at, false});
        if (keyword.HasNativeForm()) m_forms.push_back({keyword.m_native, at, true});
    }
}

void KeywordSet::FindEach(std::string_view text, std::span<const size_t> from,
                          std::span<std::optional<TextMatch>> matches) const {
    Search(text, from, false, matches);
}

std::optional<size_t> KeywordSet::FindFirst(std::string_view text, std::span<const size_t> from) const {
    std::vector<std::optional<TextMatch>>& matches = t_scanMemory.matches;
    matches.assign(m_keywords.size(), std::nullopt);
    Search(text, from, true, matches);
    for (size_t at = 0; at < matches.size(); ++at) {
        if (matches[at]) return at;
    }
    return std::nullopt;
}

/// The forms of all wanted keywords are scanned for together; then each keyword puts its match together from its
/// forms' as its Find does. For the first only, a keyword that surely matches ends the search of those after it.
void KeywordSet::Search(std::string_view text, std::span<const size_t> from, bool firstOnly,
                        std::span<std::optional<TextMatch>> matches) const {
    std::vector<FormScan>& scans = t_scanMemory.scans;
    scans.clear();
    for (size_t at = 0; at < m_forms.size(); ++at) {
        const Form& form = m_forms[at];
        if (from[form.keyword] >= text.size()) continue;
        scans.emplace_back(at, form.bytes, from[form.keyword], m_keywords[form.keyword]->m_options.ignoreCase);
    }
    const auto formOf = [&](size_t scan) -> const Form& { return m_forms[scans[scan].form]; };
    Keyword::TextTraits traits{text};
    const auto accept = [&](size_t scan, size_t start) {
        return !m_keywords[formOf(scan).keyword]->m_options.wholeWord ||
               IsWholeWordAt(text, start, scans[scan].bytes.size());
    };
    const auto found = [&](size_t scan) {
        const Form& form = formOf(scan);
        if (!firstOnly || !scans[scan].start || !m_keywords[form.keyword]->TakesFormMatch(form.native, traits)) return;
        for (size_t other = 0; other < scans.size(); ++other) {
            if (formOf(other).keyword >= form.keyword) scans[other].done = true;
        }
    };
    JointScan(text, t_scanMemory).Run(accept, found);

    bool surelyDecided = false;
    for (size_t at = 0; at < m_keywords.size(); ++at) {
        matches[at] = std::nullopt;
        if (surelyDecided || from[at] == kUnwanted) continue;
        matches[at] = m_keywords[at]->FindBy(text, from[at], traits, [&](bool native) -> std::optional<TextMatch> {
            for (size_t scan = 0; scan < scans.size(); ++scan) {
                const Form& form = formOf(scan);
                if (form.keyword != at || form.native != native || !scans[scan].start) continue;
                return TextMatch{*scans[scan].start, *scans[scan].start + scans[scan].bytes.size()};
            }
            return std::nullopt;
        });
        surelyDecided = firstOnly && matches[at].has_value();
    }
}

std::optional<size_t> FindKeywordMbcs(std::string_view text, std::string_view keyword, SearchOptions options,
                                      CodePage page) {
    const auto match = Keyword(keyword, options, page).Find(text);
    if (!match) return std::nullopt;
    return match->start;
}

}  // namespace ql
