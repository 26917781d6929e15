#include "mail/HeaderSearch.h"

#include <algorithm>

#include "core/text/Search.h"
#include "mail/EncodedWords.h"
#include "mail/Lines.h"

namespace ql {
namespace {

constexpr std::string_view kAttachmentMarkers[] = {"BASE64", "MULTIPART", "\r\nBEGIN",  "\r\nEND", "\r\nUU", "\r\nXX",
                                                   "\r\nh",  "\r\nM",     "ATTACHMENT", "\r\n:",   "<HTML>"};

std::string_view SearchedText(std::string_view text, FieldOptions options) {
    const auto split = options.withinHeader ? SplitAtEmptyLine(text) : std::nullopt;
    return split ? split->header : text;
}

/// The text after the first occurrence of the name.
std::optional<std::string_view> AfterName(std::string_view text, std::string_view name, SearchOptions search,
                                          bool atLineStart) {
    if (!atLineStart) {
        const auto found = FindKeyword(text, name, search);
        return found ? std::optional(text.substr(*found + name.size())) : std::nullopt;
    }
    if (FindKeyword(text.substr(0, name.size() + 1), name, search) == 0U) return text.substr(name.size());
    return AfterName(text, "\n" + std::string(name), search, false);
}

}  // namespace

std::optional<std::string> FindHeaderField(std::string_view text, std::string_view name, FieldOptions options) {
    auto rest = AfterName(SearchedText(text, options), name, {.ignoreCase = options.anyCase}, options.atLineStart);
    if (!rest) return std::nullopt;
    return options.fold ? Unfold(TakeFoldedLine(*rest)) : std::string(*rest);
}

bool FindFieldKeyword(std::string_view text, std::string_view name, const KeywordTest& test, FieldOptions options) {
    text = SearchedText(text, options);
    // A later occurrence within a value only has a part of that value, so the search goes on behind it.
    while (auto rest = AfterName(text, name, kWholeWordAnyCase, options.atLineStart)) {
        if (!options.fold) return test(*rest);
        if (test(Unfold(TakeFoldedLine(*rest)))) return true;
        if (rest->empty()) break;
        text = *rest;
    }
    return false;
}

bool FindFieldText(std::string_view text, std::string_view name, std::string_view texts, FieldOptions options) {
    const auto holdsText = [texts](std::string_view value) {
        for (std::string_view rest = texts; !rest.empty();) {
            const std::string_view wanted = TakeTextLine(rest);
            if (!wanted.empty() && FindExact(value, wanted)) return true;
        }
        return false;
    };
    return FindFieldKeyword(text, name, holdsText, options);
}

std::optional<std::string> MatchDecodedField(std::string_view message, std::string_view name, const KeywordTest& test,
                                             FieldOptions options, CodePage page) {
    auto header = DecodeHeaderBlock(message, page);
    if (!header || !FindFieldKeyword(*header, name, test, options)) return std::nullopt;
    return header;
}

bool HasAttachment(std::string_view message) {
    return std::ranges::any_of(kAttachmentMarkers, [message](std::string_view marker) {
        return FindKeyword(message, marker, kWholeWordAnyCase).has_value();
    });
}

}  // namespace ql
