/*
 * Checks keyword, phrase and wildcard search in plain and multibyte text. Tables of cases pin down
 * the byte offsets that are expected, and random texts compare each fast search with a slow one
 * that is easy to trust: the string's own find for FindKeyword, the keywords one by one for
 * KeywordSet, and backtracking for CWildcardPattern. The random generators have fixed seeds, so a
 * failure can be repeated.
 */
#include "core/text/Search.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <random>

#include "core/Ascii.h"
#include "core/text/Wildcard.h"
#include "core/text/WildcardSyntax.h"

namespace ql {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using enum CodePage;
constexpr std::nullopt_t kNone = std::nullopt;
constexpr SearchOptions kWholeWord{.wholeWord = true};

// The length runs from 0 to `longest` inclusive, so empty texts occur. Repeating a letter in the
// alphabet makes it more frequent, which yields the long runs and near misses that the tests want.
std::string RandomText(std::mt19937& random, std::string_view alphabet, size_t longest) {
    std::string text(random() % (longest + 1), ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    return text;
}

TEST(FindKeyword, ObeysCaseAndWordBoundaries) {
    // The "cat" inside "concat" at 3 has a letter before it, so the search must go on to 7.
    EXPECT_EQ(FindKeyword("concat cat", "cat", kWholeWord), 7U);
    // The last argument replaces the characters that may stand to the left of a word: with just
    // the space allowed, the hyphen is no boundary.
    EXPECT_EQ(FindKeyword("x-cat", "cat", kWholeWord, {.left = " "}), kNone);
    // A keyword that begins and ends with punctuation needs no boundary beside it, so letters may
    // touch it.
    EXPECT_EQ(FindKeyword("a<b>c", "<b>", kWholeWord), 1U);
    EXPECT_EQ(FindKeyword("a CAT cat", "cat", kAnyCase), 2U);
    // These two brackets differ by the same bit as upper and lower case; folding must be limited
    // to letters.
    EXPECT_EQ(FindKeyword("{x", "[X", kAnyCase), kNone);
    EXPECT_EQ(FindKeyword("a\0cat"sv, "cat"), 2U);
    EXPECT_EQ(FindKeyword("", ""), 0U);
    // A zero byte in the text is passed over like any other, but a keyword that begins with one is
    // not found here; FindExact compares such bytes too.
    EXPECT_EQ(FindKeyword("a\0b"sv, "\0b"sv), kNone);
    EXPECT_EQ(FindExact("a\0b"sv, "\0b"sv), 1U);
}

TEST(FindKeyword, AgreesWithAPlainSearchOnRepetitiveText) {
    std::mt19937 random(1);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = RandomText(random, "aaaaaAAb ", 120);
        // The leading letter keeps the keyword from being empty, and its alphabet has no space, so
        // it is a single word.
        const std::string keyword = "a" + RandomText(random, "aaAb", 6);
        // The added spaces give the first and last words a blank on both sides. They also make the
        // offsets agree: in "a ab" the word is at 2, and in " a ab " the match of " ab " begins at
        // its space, also at 2.
        const std::string folded = " " + ToLower(text) + " ";
        const auto position = [](size_t at) { return at == std::string::npos ? kNone : std::optional(at); };
        ASSERT_EQ(FindKeyword(text, keyword), position(text.find(keyword))) << keyword << " in " << text;
        ASSERT_EQ(FindKeyword(text, keyword, kWholeWordAnyCase), position(folded.find(" " + ToLower(keyword) + " ")))
            << keyword << " in " << text;
    }
}

TEST(FindPhrase, WantsTheWordsInOrder) {
    // Case, repeated blanks and words in between do not matter. Order does, and a hyphen does not
    // separate two words of the phrase.
    EXPECT_TRUE(FindPhrase("VRFY\t x  ROOT.", "  vrfy   root"));
    EXPECT_FALSE(FindPhrase("root vrfy", "vrfy root"));
    EXPECT_FALSE(FindPhrase("vrfy-root", "vrfy root"));
    // A phrase without words matches nothing, rather than everything.
    EXPECT_FALSE(FindPhrase("text", " "));
}

TEST(Keyword, SearchesByCharactersInEveryEncoding) {
    const struct {
        CodePage page;
        std::string_view text, keyword;
        SearchOptions options;
        // Byte offset in the text as sent, not in its decoded form: behind a three-byte escape the
        // first character is at 3 and the second at 5.
        std::optional<size_t> start;
    } cases[] = {
        {Japanese, "\x83Z\x83z Z", "Z", kAnyCase, 5},
        {Japanese, "\x82\xA0xcat cat", "cat", kWholeWord, 7},
        {Japanese, "x\xA4\xA2\xA4\xA4", "い", {}, 3},
        {Japanese, "\x1B$B$\"$$\x1B(B", "い", {}, 5},
        {Japanese, "\x1B$Bab\x1B(B", "ab", {}, kNone},
        {Japanese, "あsecret", "secret", kWholeWord, 3},
        {Japanese, "\x82\xA0\0cat"sv, "cat", {}, 3},
        {Japanese, "ab\x83 x", "x", {}, 4},
        {Japanese, "\x83 \x83\x1F\x82\xA0", "あ", {}, 4},
        {Japanese, "\x1B$B$\"$$\x1B(B", "あ", {}, 3},
        {Korean, "ab\x83 x", "x", {}, 4},
        {Korean, "한글", "글", {}, 3},
        {Korean, "\xFF 한글", "글", {}, 5},
        {Korean, "\xC7\xD1\xB1\xDB", "글", {}, 2},
        {Western, "un café", "café", kWholeWord, 3},
        {Western, "un caf\xE9", "café", kWholeWord, 3},
        {Western, "un café", "caf\xE9", {}, 3},
        {Western, "caf釜", "café", {}, kNone},
        {Western, "café caf\xE9 “caf”", "caf", kWholeWord, 14},
        {Western, "text", "", {}, kNone},
    };
    // Trail bytes are no letters: in 83 Z 83 z, space, Z the match is at 5, not at 1. Keyword and
    // text may differ in encoding, so a UTF-8 é finds the single byte E9. That byte also begins
    // the UTF-8 form of 釜, and there it must not match. An accented letter continues a word, while
    // a curly quote ends it, which gives 14 in the last whole-word case.
    for (const auto& c : cases) EXPECT_EQ(FindKeywordMbcs(c.text, c.keyword, c.options, c.page), c.start) << c.text;
}

TEST(Keyword, FindsFromWhereACharacterBeginsAfterBytesThatItSteppedOver) {
    const struct {
        CodePage page;
        std::string_view text, keyword;
        // An offset into the original bytes. The search starts there, but the reading has to take
        // account of what comes before: in the last case the escape lies in front of offset 3 and
        // still decides that two bytes form one character.
        size_t from;
        std::optional<TextMatch> match;
    } cases[] = {
        {Japanese, "ab\x83 x", "x", 4, {{4, 5}}},
        {Japanese, "ab\x83 x", "x", 5, kNone},
        {Korean, "ab\x83 x", "x", 4, {{4, 5}}},
        {Japanese, "\x1B$B$\"$$\x1B(B", "あ", 3, {{3, 5}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Keyword(c.keyword, {}, c.page).Find(c.text, c.from), c.match) << c.text << " from " << c.from;
    }
}

TEST(Keyword, BytesBeforeTheStartStillBoundWords) {
    for (const CodePage page : {Western, Japanese}) {
        // Offset 10 is the "cat" within "concat". The n at 9 lies before the start and still
        // denies it a word boundary, so the match is the word at 14.
        EXPECT_EQ(Keyword("cat", kWholeWord, page).Find("cat \x82\xA0 concat cat", 10), (TextMatch{14, 17}));
    }
}

// Owns its text and keywords, because cases are also built on the fly from joined strings that
// would not outlive a view.
struct SetCase {
    CodePage page;
    std::string text;
    std::vector<std::pair<std::string, SearchOptions>> keywords;
};

/// Each keyword of the set finds what its own Find finds from the same offset, and the first to match is the first of
/// those; from each of the offsets, alike for all and staggered, and with some keywords left out.
void ExpectSameAsAlone(const SetCase& c, const std::vector<size_t>& starts) {
    std::vector<Keyword> keywords;
    for (const auto& [bytes, options] : c.keywords) keywords.emplace_back(bytes, options, c.page);
    std::vector<const Keyword*> pointers;
    // Pointers are taken after the last keyword is in place; a vector that grows moves its
    // elements, and earlier pointers would dangle.
    for (const Keyword& keyword : keywords) pointers.push_back(&keyword);
    const KeywordSet set(pointers);
    std::vector<size_t> from(keywords.size());
    std::vector<std::optional<TextMatch>> matches(keywords.size());
    for (const size_t start : starts) {
        for (const size_t stagger : {size_t{0}, size_t{1}, size_t{5}}) {
            // The first value is no index of a keyword, so nothing is left out; the others leave
            // out the first and the last.
            for (const size_t unwanted : {keywords.size(), size_t{0}, keywords.size() - 1}) {
                std::optional<size_t> first;
                for (size_t at = 0; at < keywords.size(); ++at) {
                    // The stagger gives each keyword its own start. With a stagger of 5 and a
                    // start of 10, the third begins at 20, which may lie beyond the end of the
                    // text.
                    from[at] = at == unwanted ? KeywordSet::kUnwanted : start + at * stagger;
                    // "First" is by position in the set, not in the text: a keyword listed earlier
                    // wins even if its match comes later.
                    if (!first && at != unwanted && keywords[at].Find(c.text, from[at])) first = at;
                }
                // The same result vector serves each call, so an entry that FindEach failed to
                // write would show the match of an earlier round.
                set.FindEach(c.text, from, matches);
                for (size_t at = 0; at < keywords.size(); ++at) {
                    const auto alone = at == unwanted ? kNone : keywords[at].Find(c.text, from[at]);
                    ASSERT_EQ(matches[at], alone) << c.keywords[at].first << " from " << from[at] << " in " << c.text;
                }
                ASSERT_EQ(set.FindFirst(c.text, from), first) << "from " << start << " in " << c.text;
            }
        }
    }
}

TEST(KeywordSet, FindsWhatEachKeywordFindsAlone) {
    // No keyword contains a hyphen, and hyphens bound words, so the filler moves the matches
    // without adding or spoiling any.
    const std::string filler(37, '-');
    // Long enough for the filter's widest steps to pass over it before they meet the keywords.
    const std::string longFiller(300, '-');
    const SetCase cases[] = {
        {Western, "abcabd", {{"abc", {}}, {"cab", {}}, {"bd", {}}, {"abd", kWholeWord}}},
        {Western,
         "secret1999 Secret1998 secret",
         {{"secret1998", kAnyCase}, {"secret1999", {}}, {"secret", kWholeWord}}},
        // Last bytes that the filter tests as one, and one more that the joint test lets through.
        {Western, "key; key9 key:8 key8", {{"key8", {}}, {"key9", {}}, {"key:", kWholeWord}}},
        {Western, "cat in a hat", {{"cat", kWholeWord}, {"hat", kWholeWord}, {"a", {}}, {"t", kAnyCase}}},
        {Western, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", {{"aaab", {}}, {"aaaaaaab", {}}, {"ab", kWholeWord}}},
        {Western, "un caf\xE9 café cafe", {{"café", kWholeWord}, {"caf\xE9", {}}, {"CAFE", kAnyCase}}},
        {Western, "caf\xE9 only", {{"café", {}}, {"only", kWholeWord}}},
        {Western, "ou caf\xE9", {{"café", {}}, {"ou", {}}}},
        {Western, "é ou", {{"Ã©", {}}, {"ou", {}}}},
        {Western, "a\0cat\0"s, {{"cat", kWholeWord}, {"\0c"s, {}}, {"", {}}}},
        {Japanese, "\x83Z\x83z Z", {{"Z", kAnyCase}, {"z", {}}, {"\x83", {}}}},
        {Japanese, "\x83Z\x83 あ", {{"Z", {}}, {"あ", {}}}},
        {Japanese, "あsecret \x82\xA0xcat cat", {{"secret", kWholeWord}, {"cat", kWholeWord}, {"あ", {}}}},
        {Japanese, "\x1B$B$\"$$\x1B(B", {{"い", {}}, {"$", {}}}},
        {Korean, "\xFF 한글 글", {{"글", {}}, {"한", kWholeWord}, {"\xFF", {}}}},
    };
    const auto everyStart = [](const SetCase& c) {
        // The offsets run from 0 to one past the end, so that both an empty rest and a start
        // outside the text are tried.
        std::vector<size_t> starts(c.text.size() + 2);
        std::iota(starts.begin(), starts.end(), 0);
        return starts;
    };
    for (const SetCase& c : cases) {
        // Each case runs alone, between fillers, with filler behind it and far into the text,
        // since a filter that reads blocks may behave differently at each distance from either
        // end.
        for (const SetCase& placed :
             {c, SetCase{c.page, filler + c.text + filler, c.keywords}, SetCase{c.page, c.text + filler, c.keywords},
              SetCase{c.page, longFiller + c.text + filler, c.keywords}}) {
            ExpectSameAsAlone(placed, everyStart(placed));
        }
    }
}

TEST(KeywordSet, AgreesWithTheKeywordsAloneOnRandomText) {
    std::mt19937 random(3);
    const SearchOptions options[] = {{}, kAnyCase, kWholeWord, kWholeWordAnyCase};
    for (int round = 0; round < 5000; ++round) {
        const CodePage page = std::array{Western, Japanese, Korean}[round % 3];
        // The alphabet contains 82, A0 and E9, so the Japanese and Korean rounds meet whole pairs,
        // lone lead bytes and bad pairs. One text in ten may reach 400 bytes.
        SetCase c{page, RandomText(random, "aaaaaaAAb \x82\xA0\xE9", round % 10 == 0 ? 400 : 90), {}};
        for (size_t count = 1 + random() % 4; count-- > 0;) {
            c.keywords.emplace_back("a" + RandomText(random, "aaAb\xE9", 5), options[random() % std::size(options)]);
        }
        ExpectSameAsAlone(c, {0, random() % (c.text.size() + 1)});
    }
    // Near misses at every offset make the filter laborious, wherever the match is.
    for (size_t lead = 0; lead < 40; ++lead) {
        // The long keyword matches at offset `lead`, with a near miss at each offset before it.
        // "aaab" occurs too, but the a that follows denies it a word boundary.
        const SetCase c{Western, std::string(lead, 'a') + "aaaaaaaaba a", {{"aaaaaaaaba", {}}, {"aaab", kWholeWord}}};
        ExpectSameAsAlone(c, {0, 1, 7});
    }
}

TEST(Wildcard, FindsTheEarliestMatch) {
    const struct {
        // As the cases show, a star at the front is a literal star, and a pattern with an unclosed
        // bracket or a bare backslash at its end matches nothing, not even its own text.
        std::string_view pattern, text;
        // Start and end in bytes. `$` takes the line break into the match, hence 16 for "/phf"
        // with its CR LF, and one line break cannot serve two `$`. In Japanese text `.` takes a
        // whole double-byte character.
        std::optional<TextMatch> match;
        CodePage page = Western;
    } cases[] = {
        {"a.c", "abc", {{0, 3}}},        {"\\:d+", "x42y", {{1, 2}}},
        {"[^0-9]*", "x42y", {{0, 1}}},   {"a.*b", "ab", {{0, 2}}},
        {"ab*", "xa", {{1, 2}}},         {"GET .*/phf$", "GET /phfx /phf\r\n", {{0, 16}}},
        {"a$$b", "a\r\nb", kNone},       {"\\:c\\:a\\.", "1a2.", {{1, 4}}},
        {"[a-]+x", "b-ax", {{1, 4}}},    {"*a", "a*a", {{1, 3}}},
        {"abc", "ABC", kNone},           {"\\:z", "z", kNone},
        {"[ab", "[ab", kNone},           {"a\\", "a\\", kNone},
        {"a\\:", "a:", kNone},           {"café", "caf\xE9", {{0, 4}}},
        {"Z", "\x83Z", kNone, Japanese}, {"x[あ-ん].y", "x\x82\xA2\x88\x9Fy", {{0, 6}}, Japanese},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindWildcard(c.text, c.pattern, c.page), c.match) << c.pattern;
        EXPECT_EQ(CWildcardPattern(c.pattern, c.page).Matches(c.text), c.match.has_value()) << c.pattern;
    }
}

// Tells whether the tokens match at the very start of the text; the rest of the text may be
// anything. An optional token may be skipped, and a repeating one may stay in place after taking a
// character, so a star has both flags. Each call drops a token or some text, so the recursion
// ends, but its cost can grow steeply: keep the inputs short.
bool MatchesByBacktracking(std::span<const WildcardToken> tokens, std::string_view text) {
    if (tokens.empty()) return true;
    const WildcardToken& token = tokens.front();
    if (token.optional && MatchesByBacktracking(tokens.subspan(1), text)) return true;
    if (text.empty() || !token.Accepts(static_cast<uint8_t>(text[0]))) return false;
    // A line-end token takes CR LF as one step. Taking the CR alone would let a second `$` match
    // the LF.
    text.remove_prefix(token.lineEnd && text.starts_with("\r\n") ? 2 : 1);
    return MatchesByBacktracking(tokens.subspan(1), text) || (token.repeats && MatchesByBacktracking(tokens, text));
}

TEST(Wildcard, AgreesWithBacktracking) {
    std::mt19937 random(2);
    for (int round = 0; round < 3000; ++round) {
        // The run of z moves the random tokens across the border between two words of the automaton.
        const std::string lead(round % 2 == 0 ? 0 : 58 + random() % 7, 'z');
        const std::string pattern = lead + "a" + RandomText(random, "aab.$**+", 10);
        const std::string text = lead + RandomText(random, "aaab\r\n", 12);
        const auto tokens = ParseWildcard(pattern, Western);
        std::optional<size_t> start;
        // Goes from the end down to 0, so the last value stored is the earliest start. The end
        // itself is included because a pattern such as "a*" matches there with nothing.
        for (size_t at = text.size() + 1; at-- > 0;) {
            if (MatchesByBacktracking(tokens, std::string_view(text).substr(at))) start = at;
        }
        const CWildcardPattern compiled(pattern, Western);
        const auto match = compiled.Find(text);
        // Just the start is compared: the backtracking answers yes or no and does not know where a
        // match ends.
        ASSERT_EQ(match ? std::optional(match->start) : kNone, start) << pattern << " in " << text;
        ASSERT_EQ(compiled.Matches(text), start.has_value()) << pattern << " in " << text;
    }
}

}  // namespace
}  // namespace ql
