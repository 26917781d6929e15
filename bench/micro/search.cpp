// The speed of the three searches on ordinary and on hostile text. Each runs over 1 MB and over 16 MB: a search that
// was quadratic would be sixteen times slower in the second column.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/text/Search.h"
#include "core/text/Wildcard.h"

namespace {

using namespace ql;
using Search = std::function<bool(std::string_view)>;

constexpr size_t kMegabyte = 1 << 20;
constexpr size_t kLargeText = 16 * kMegabyte;

std::string Prose() {
    const char* const words[] = {"the ",   "Quarterly ", "report ", "shows ",    "that ",
                                 "our ",   "costs ",     "will ",   "continue ", "to ",
                                 "fall, ", "and ",       "local ",  "sales ",    "rise.\r\n"};
    std::minstd_rand random;
    std::string text;
    while (text.size() < kLargeText) text += words[random() % std::size(words)];
    return text;
}

std::string Repeat(std::string_view piece, size_t count) {
    std::string text;
    while (count-- > 0) text += piece;
    return text;
}

double MegabytesPerSecond(std::string_view text, const Search& search) {
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        if (search(text)) std::puts("unexpected match");
        const std::chrono::duration<double> time = std::chrono::steady_clock::now() - start;
        best = std::max(best, static_cast<double>(text.size()) / kMegabyte / time.count());
    }
    return best;
}

void Report(const char* name, std::string_view text, const Search& search) {
    std::printf("%-52s %9.0f %9.0f\n", name, MegabytesPerSecond(text.substr(0, kMegabyte), search),
                MegabytesPerSecond(text.substr(0, kLargeText), search));
}

Search Bytes(std::string keyword) {
    return [keyword](std::string_view text) { return FindKeyword(text, keyword, kWholeWordAnyCase).has_value(); };
}

Search Characters(std::string_view keyword, CodePage page) {
    return [compiled = Keyword(keyword, kWholeWordAnyCase, page)](std::string_view text) {
        return compiled.Matches(text);
    };
}

/// Like the page-text events of bench/policy.sql, which no page holds.
const std::vector<Keyword> kTwoKeywords{Keyword("secret1998", kAnyCase, CodePage::Western),
                                        Keyword("secret1999", kAnyCase, CodePage::Western)};

Search OneAfterTheOther() {
    return [](std::string_view text) {
        return std::ranges::any_of(kTwoKeywords, [text](const Keyword& keyword) { return keyword.Matches(text); });
    };
}

Search Together() {
    return [set = KeywordSet({&kTwoKeywords[0], &kTwoKeywords[1]})](std::string_view text) {
        const size_t from[] = {0, 0};
        return set.FindFirst(text, from).has_value();
    };
}

Search Pattern(std::string_view pattern) {
    return [compiled = CWildcardPattern(pattern, CodePage::Western)](std::string_view text) {
        return compiled.Matches(text);
    };
}

}  // namespace

int main() {
    const std::string prose = Prose();
    const std::string same(kLargeText, 'a');
    const std::string run(1000, 'a');

    std::printf("%-52s %9s %9s\n", "MB/s", "1 MB", "16 MB");
    Report("FindKeyword, prose", prose, Bytes("confidential"));
    Report("FindKeyword, prose, common first and last letters", prose, Bytes("secrets"));
    Report("FindKeyword, a...aba...a in a...a", same, Bytes(run + 'b' + run));
    Report("FindKeyword, a...a everywhere but never a word", same, Bytes(run));
    Report("Keyword, prose", prose, Characters("confidential", CodePage::Western));
    Report("Keyword, prose, code page 932", prose, Characters("confidential", CodePage::Japanese));
    Report("Keyword, a...a everywhere but never a word", same, Characters(run, CodePage::Western));
    Report("Keyword, a near miss everywhere in Shift-JIS", Repeat("\x82\xA0", kLargeText / 2),
           Characters(Repeat("あ", 1000) + "い", CodePage::Japanese));
    Report("Keyword, prose, two one after the other", prose, OneAfterTheOther());
    Report("KeywordSet, prose, the same two together", prose, Together());
    Report("Wildcard, GET .*/cgi-bin/\\:a+ in prose", prose, Pattern("GET .*/cgi-bin/\\:a+"));
    Report("Wildcard, .*x in a...a", same, Pattern(".*x"));
    Report("Wildcard, a* 127 times and x in a...a", same, Pattern(Repeat("a*", 127) + 'x'));
}
