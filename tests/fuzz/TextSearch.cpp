// The first line is a keyword and a pattern, the rest the text that is searched, under every code page.
#include <cstdlib>

#include "core/Ascii.h"
#include "core/text/CodePageText.h"
#include "core/text/Wildcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ql;
    const auto [wanted, text] = SplitOnce(AsText({data, size}), '\n');
    FindPhrase(text, wanted);
    for (const CodePage page : {CodePage::Western, CodePage::Japanese, CodePage::Korean}) {
        const auto keyword = Keyword(wanted, kWholeWordAnyCase, page).Find(text);
        if (keyword && keyword->end > text.size()) std::abort();
        const CWildcardPattern pattern(wanted, page);
        if (pattern.Matches(text) != pattern.Find(text).has_value()) std::abort();
        ToDisplayUtf8(DecodeText(text, static_cast<TextMode>(size % 7), page), page);
    }
    return 0;
}
