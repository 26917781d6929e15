// The URL journal, and every text that the rules database hands to a parser.
#include <cstdlib>

#include "rules/Rule.h"
#include "rules/db/PolicyRows.h"
#include "rules/urls/UrlJournal.h"
#include "rules/urls/UrlText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ql;
    const std::string text(AsText({data, size}));
    // The result is a count of bytes, which can never exceed the input.
    const size_t whole = ReadJournal({data, size}, [](const JournalEntry& entry) {
        // Rating levels must survive being written as text and parsed again.
        if (ParseRatingLevels(FormatRatingLevels(entry.levels)) != entry.levels) std::abort();
    });
    if (whole > size) std::abort();

    // Text that is no URL is fine, but a URL that splits must have a path of 1 to 255 bytes that
    // begins with a slash.
    if (const auto url = SplitUrl(text); url && (!url->path.starts_with('/') || url->path.size() > 255)) std::abort();
    ParseRatingLevels(text);
    for (const ParamType type : {ParamType::Rating, ParamType::Bytes}) CRuleParam::FromRow({type, 0, 0, text, text});
    return 0;
}
