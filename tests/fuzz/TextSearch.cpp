// The first line is a keyword and a pattern, the rest the text that is searched, under every code page. Cut at its
// tabs, the first line is also a set of keywords, each of which must find in the set what it finds alone.
#include <cstdlib>
#include <vector>

#include "core/Ascii.h"
#include "core/text/CodePageText.h"
#include "core/text/Wildcard.h"

namespace {

void ExpectTheSameInASet(std::string_view wanted, std::string_view text, ql::CodePage page) {
    using namespace ql;
    constexpr SearchOptions kOptions[] = {{}, kAnyCase, kWholeWordAnyCase};
    std::vector<Keyword> keywords;
    for (std::string_view rest = wanted; !rest.empty() || keywords.empty();) {
        const auto [one, others] = SplitOnce(rest, '\t');
        keywords.emplace_back(one, kOptions[keywords.size() % std::size(kOptions)], page);
        rest = others;
    }
    std::vector<const Keyword*> pointers;
    std::vector<size_t> from;
    for (const Keyword& keyword : keywords) {
        pointers.push_back(&keyword);
        from.push_back(from.size() * 3 % (text.size() + 1));
    }
    const KeywordSet set(pointers);
    std::vector<std::optional<TextMatch>> matches(keywords.size());
    set.FindEach(text, from, matches);
    std::optional<size_t> first;
    for (size_t at = 0; at < keywords.size(); ++at) {
        const auto alone = keywords[at].Find(text, from[at]);
        if (matches[at] != alone) std::abort();
        if (alone && !first) first = at;
    }
    if (set.FindFirst(text, from) != first) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ql;
    const auto [wanted, text] = SplitOnce(AsText({data, size}), '\n');
    FindPhrase(text, wanted);
    for (const CodePage page : {CodePage::Western, CodePage::Japanese, CodePage::Korean}) {
        const auto keyword = Keyword(wanted, kWholeWordAnyCase, page).Find(text);
        if (keyword && keyword->end > text.size()) std::abort();
        ExpectTheSameInASet(wanted, text, page);
        const CWildcardPattern pattern(wanted, page);
        if (pattern.Matches(text) != pattern.Find(text).has_value()) std::abort();
        ToDisplayUtf8(DecodeText(text, static_cast<TextMode>(size % 7), page), page);
    }
    return 0;
}
