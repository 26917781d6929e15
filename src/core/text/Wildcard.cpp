#include "core/text/Wildcard.h"

#include <algorithm>
#include <array>
#include <functional>

#include "core/text/Utf8.h"
#include "core/text/WildcardSyntax.h"

namespace ql {
namespace {

// All readings of a pattern are followed at once, as a set of bits: bit i says that some reading is ready for token i,
// and the bit after the last token that one is complete.
using Word = uint64_t;
using OneWord = std::array<Word, 1>;
using ManyWords = std::vector<Word>;
constexpr size_t kWordBits = 64;

/// A character's part in a CR LF pair, which a line-end token takes whole, in the order in which the text is walked.
enum class PairRole : uint8_t { None, Opens, Closes };

/// The tokens of a pattern as bit masks, for walking a text in one direction.
struct Masks {
    explicit Masks(const std::vector<WildcardToken>& tokens)
        : tokenCount(tokens.size()),
          words(tokenCount / kWordBits + 1),
          optional(Where(tokens, &WildcardToken::optional)),
          repeats(Where(tokens, &WildcardToken::repeats)),
          lineEnds(Where(tokens, &WildcardToken::lineEnd)) {
        DivideCodes(tokens);
        for (const unsigned code : groupStarts) {
            const auto mask = Where(tokens, [code](auto& token) { return token.Accepts(static_cast<uint16_t>(code)); });
            accepting.insert(accepting.end(), mask.begin(), mask.end());
        }
    }

    /// Where the mask of the tokens that accept a character begins in `accepting`.
    size_t RowOf(uint16_t code) const {
        if (code <= UINT8_MAX) return code * words;
        return static_cast<size_t>(std::ranges::upper_bound(groupStarts, code) - groupStarts.begin() - 1) * words;
    }

    size_t tokenCount;
    size_t words;
    ManyWords optional;
    ManyWords repeats;
    ManyWords lineEnds;
    std::vector<unsigned> groupStarts;  ///< Each byte, then the runs of wider codes that no token tells apart.
    ManyWords accepting;

private:
    template <class Test>
    ManyWords Where(const std::vector<WildcardToken>& tokens, Test test) const {
        ManyWords mask(words);
        for (size_t i = 0; i < tokens.size(); ++i) {
            if (std::invoke(test, tokens[i])) mask[i / kWordBits] |= Word{1} << i % kWordBits;
        }
        return mask;
    }

    void DivideCodes(const std::vector<WildcardToken>& tokens) {
        for (unsigned code = 0; code <= UINT8_MAX + 1; ++code) groupStarts.push_back(code);
        for (const WildcardToken& token : tokens) {
            for (const CodeRange range : token.ranges)
                groupStarts.insert(groupStarts.end(), {range.first, range.last + 1U});
        }
        std::ranges::sort(groupStarts);
        groupStarts.erase(std::unique(groupStarts.begin(), groupStarts.end()), groupStarts.end());
    }
};

/// The readings that are alive during one walk over a text.
template <class Bits>
class Readings {
public:
    /// With `anchored` no reading begins after the first character.
    Readings(const Masks& masks, bool anchored) : m_masks(masks) {
        if constexpr (std::is_same_v<Bits, ManyWords>) m_ready = m_inPair = ManyWords(masks.words);
        Step(0, PairRole::None, false);
        m_newReading = anchored ? 0 : 1;
    }

    bool IsComplete() const { return (m_ready.back() >> m_masks.tokenCount % kWordBits & 1) != 0; }

    void Step(uint16_t code, PairRole role, bool isPairedReturn) {
        const size_t row = m_masks.RowOf(code);
        Word shiftedIn = m_newReading;
        Word carry = 0;
        for (size_t i = 0; i < m_ready.size(); ++i) {
            Word taken = m_ready[i] & m_masks.accepting[row + i];
            if (isPairedReturn) taken &= ~m_masks.lineEnds[i];
            if (role == PairRole::Opens) m_inPair[i] = m_ready[i] & m_masks.lineEnds[i];
            if (role == PairRole::Closes) taken |= m_inPair[i];

            const Word ready = taken << 1 | shiftedIn | (taken & m_masks.repeats[i]);
            shiftedIn = taken >> (kWordBits - 1);

            // The carry of this sum runs from a ready bit through all the optional tokens that follow it.
            const Word optional = m_masks.optional[i];
            const Word partial = (ready & optional) + optional;
            const Word sum = partial + carry;
            carry = partial < optional || sum < partial;
            m_ready[i] = ready | (sum ^ optional);
        }
    }

private:
    const Masks& m_masks;
    Bits m_ready{};
    Bits m_inPair{};  ///< Line-end tokens halfway through a CR LF.
    Word m_newReading = 1;
};

}  // namespace

class WildcardAutomaton {
public:
    WildcardAutomaton(const std::vector<WildcardToken>& tokens, CodePage page)
        : m_page(page), m_closing(tokens.back()), m_forward(tokens), m_backward({tokens.rbegin(), tokens.rend()}) {}

    bool Matches(std::string_view text) const {
        return (IsShort() ? FirstEnd<OneWord>(text, false) : FirstEnd<ManyWords>(text, false)).has_value();
    }

    bool MatchesWhole(std::string_view text) const {
        Readings<ManyWords> readings(m_forward, true);
        for (bool inPair = false; !text.empty();) inPair = StepForward(readings, text, inPair);
        return readings.IsComplete();
    }

    std::optional<TextMatch> Find(std::string_view text) const {
        const auto start = IsShort() ? FirstStart<OneWord>(text) : FirstStart<ManyWords>(text);
        if (!start) return std::nullopt;
        text.remove_prefix(*start);
        const size_t length = FirstEnd<ManyWords>(text, true).value_or(0);
        return TextMatch{*start, *start + length + ClosingOccurrence(text.substr(length))};
    }

private:
    bool IsShort() const { return m_forward.words == 1; }

    /// Takes the next character, and tells whether it opened a CR LF pair.
    template <class Bits>
    bool StepForward(Readings<Bits>& readings, std::string_view& rest, bool inPair) const {
        const uint16_t code = TakeCharacter(rest, m_page);
        const bool opens = code == '\r' && rest.starts_with('\n');
        readings.Step(code, opens ? PairRole::Opens : inPair ? PairRole::Closes : PairRole::None, opens);
        return opens;
    }

    template <class Bits>
    std::optional<size_t> FirstEnd(std::string_view text, bool anchored) const {
        Readings<Bits> readings(m_forward, anchored);
        std::string_view rest = text;
        for (bool inPair = false; !readings.IsComplete();) {
            if (rest.empty()) return std::nullopt;
            inPair = StepForward(readings, rest, inPair);
        }
        return text.size() - rest.size();
    }

    /// Walks the reversed pattern from the text's end: the last place where it is complete is the first start.
    template <class Bits>
    std::optional<size_t> FirstStart(std::string_view text) const {
        const std::vector<bool> isTrail = TrailBytes(text);
        Readings<Bits> readings(m_backward, false);
        std::optional<size_t> start;
        if (readings.IsComplete()) return 0;
        bool inPair = false;
        for (size_t at = text.size(); at-- > 0;) {
            uint16_t code = static_cast<uint8_t>(text[at]);
            if (!isTrail.empty() && isTrail[at]) code |= static_cast<uint16_t>(static_cast<uint8_t>(text[--at]) << 8);
            const bool opens = code == '\n' && at > 0 && text[at - 1] == '\r' && (isTrail.empty() || !isTrail[at - 1]);
            readings.Step(code, opens ? PairRole::Opens : inPair ? PairRole::Closes : PairRole::None, inPair);
            inPair = opens;
            if (readings.IsComplete()) start = at;
        }
        return start;
    }

    /// Empty under a single-byte code page.
    std::vector<bool> TrailBytes(std::string_view text) const {
        if (m_page == CodePage::Western) return {};
        std::vector<bool> isTrail(text.size());
        for (size_t at = 1; at < text.size(); ++at) {
            isTrail[at] = !isTrail[at - 1] && IsLeadByte(m_page, static_cast<uint8_t>(text[at - 1]));
        }
        return isTrail;
    }

    /// The length of the one occurrence that a closing * takes when it can.
    size_t ClosingOccurrence(std::string_view text) const {
        if (!m_closing.optional || text.empty()) return 0;
        if (m_closing.lineEnd && text.starts_with("\r\n")) return 2;
        std::string_view rest = text;
        return m_closing.Accepts(TakeCharacter(rest, m_page)) ? text.size() - rest.size() : 0;
    }

    CodePage m_page;
    WildcardToken m_closing;
    Masks m_forward;
    Masks m_backward;
};

CWildcardPattern::CWildcardPattern(std::string_view pattern, CodePage page) {
    if (IsAsciiText(pattern) || !IsUtf8(pattern)) {
        AddForm(pattern, page);
        return;
    }
    // Beyond ASCII the same characters have two spellings: UTF-8, matched byte by byte, and the code page's own.
    AddForm(pattern, CodePage::Western);
    if (const auto native = Utf8ToCodePage(pattern, page)) AddForm(*native, page);
}

void CWildcardPattern::AddForm(std::string_view pattern, CodePage page) {
    const auto tokens = ParseWildcard(pattern, page);
    if (!tokens.empty()) m_forms.push_back(std::make_shared<WildcardAutomaton>(tokens, page));
}

bool CWildcardPattern::Matches(std::string_view text) const {
    return std::ranges::any_of(m_forms, [text](const auto& form) { return form->Matches(text); });
}

bool CWildcardPattern::MatchesWhole(std::string_view text) const {
    return std::ranges::any_of(m_forms, [text](const auto& form) { return form->MatchesWhole(text); });
}

std::optional<TextMatch> CWildcardPattern::Find(std::string_view text) const {
    std::optional<TextMatch> first;
    for (const auto& form : m_forms) {
        const auto match = form->Find(text);
        if (match && (!first || match->start < first->start)) first = match;
    }
    return first;
}

std::optional<TextMatch> FindWildcard(std::string_view text, std::string_view pattern, CodePage page) {
    return CWildcardPattern(pattern, page).Find(text);
}

}  // namespace ql
