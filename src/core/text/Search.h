// Keyword searches over captured bytes. All take time linear in the text, and a zero byte never ends one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/CodePage.h"

namespace ql {

struct SearchOptions {
    bool wholeWord = false;
    bool ignoreCase = false;  ///< Of ASCII letters.
};

inline constexpr SearchOptions kExactCase{};
inline constexpr SearchOptions kAnyCase{.ignoreCase = true};
inline constexpr SearchOptions kWholeWordAnyCase{.wholeWord = true, .ignoreCase = true};

/// The bytes that may stand beside a whole word. Without a set: all but the ASCII letters and digits.
struct WordDelimiters {
    std::optional<std::string_view> left = std::nullopt;
    std::optional<std::string_view> right = std::nullopt;
};

/// Where a match lies in the text; `end` is the offset just after it.
struct TextMatch {
    size_t start;
    size_t end;
    bool operator==(const TextMatch&) const = default;
};

/// The offset of the first occurrence of any bytes at all.
std::optional<size_t> FindExact(std::string_view text, std::string_view bytes);

/// The offset of the earliest match, comparing bytes. It needs no preparation and so suits markers and field names.
/// An empty keyword matches at 0; one that begins with a zero byte never matches.
std::optional<size_t> FindKeyword(std::string_view text, std::string_view keyword, SearchOptions options = {},
                                  const WordDelimiters& delimiters = {});

/// Whether the words of `phrase` occur in the text in their order, as whole words in any case.
bool FindPhrase(std::string_view text, std::string_view phrase);

/// A user's keyword, prepared once for searching by characters: it never matches inside a double-byte character, and
/// is found in UTF-8 as well as in the encodings of the code page. Threads may share one.
class Keyword {
public:
    /// `keyword` is UTF-8, or else in the code page. An empty keyword never matches.
    explicit Keyword(std::string_view keyword, SearchOptions options = {}, CodePage page = SystemCodePage());

    /// The earliest match that starts at `from` or later; the bytes before it still tell where words and characters
    /// begin.
    std::optional<TextMatch> Find(std::string_view text, size_t from = 0) const;
    bool Matches(std::string_view text) const { return Find(text).has_value(); }

    /// How many bytes of a stream to search again with the next ones, so that a match across the border is found.
    size_t Overlap() const;

private:
    friend class KeywordSet;
    struct TextTraits;

    /// The match by the matches of its byte forms, which `findForm(native)` gives: the UTF-8 form's, else the code
    /// page's.
    template <class FormMatch>
    std::optional<TextMatch> FindBy(std::string_view text, size_t from, TextTraits& traits,
                                    const FormMatch& findForm) const;
    std::optional<TextMatch> FindForm(std::string_view text, size_t from, std::string_view form) const;
    std::optional<TextMatch> FindCharacters(std::string_view text, size_t from) const;
    /// Whether a search may ask for the code page's form of the bytes as well as the UTF-8 one.
    bool HasNativeForm() const { return m_page == CodePage::Western && !m_native.empty() && m_native != m_utf8; }
    /// Whether FindBy takes a match of the form for a match of the keyword, whatever the other form and the
    /// characters find.
    bool TakesFormMatch(bool native, TextTraits& traits) const;

    SearchOptions m_options;
    CodePage m_page;
    std::string m_utf8;
    std::string m_native;           ///< Empty when the code page cannot spell the keyword.
    std::vector<uint16_t> m_codes;  ///< Its characters under a double-byte code page.
};

/// Several keywords searched for side by side, with one pass over the text for the bytes of them all where each of
/// them would pass over it once. Each finds the same match as its own Find; the keywords must outlive the set.
class KeywordSet {
public:
    explicit KeywordSet(std::vector<const Keyword*> keywords);

    size_t Size() const { return m_keywords.size(); }

    /// Leaves a keyword out of a search.
    static constexpr size_t kUnwanted = std::string_view::npos;
    /// The earliest match of each keyword as `Find(text, from[i])` gives it, of one left out none. Both spans have a
    /// place for each keyword.
    void FindEach(std::string_view text, std::span<const size_t> from,
                  std::span<std::optional<TextMatch>> matches) const;
    /// Of the keywords in the set's order, the first that matches: the same as asking each one's Find in turn.
    std::optional<size_t> FindFirst(std::string_view text, std::span<const size_t> from) const;

private:
    /// A keyword's bytes in one of its two forms.
    struct Form {
        std::string_view bytes;
        size_t keyword;  ///< its position in the set
        bool native;
    };

    void Search(std::string_view text, std::span<const size_t> from, bool firstOnly,
                std::span<std::optional<TextMatch>> matches) const;

    std::vector<const Keyword*> m_keywords;
    std::vector<Form> m_forms;
};

/// The offset of the first match of a Keyword that is used only once.
std::optional<size_t> FindKeywordMbcs(std::string_view text, std::string_view keyword, SearchOptions options = {},
                                      CodePage page = SystemCodePage());

}  // namespace ql
