// The texts of the URL lists: a URL's site and path, and the stored form of a page's rating.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/RatingLevels.h"

namespace ql {

struct SiteAndPath {
    std::string site;
    std::string path;

    bool operator==(const SiteAndPath&) const = default;
};

/// Without scheme and port. The path begins with a slash, and a long one is cut after a slash. Nothing without a site.
std::optional<SiteAndPath> SplitUrl(std::string_view url);

/// For each system the number of its entries in eight hexadecimal digits, then four digits an entry.
std::string FormatRatingLevels(const CRatingLevels& levels);
/// Nothing when the text is bad or shorter than its counts say.
std::optional<CRatingLevels> ParseRatingLevels(std::string_view text);

}  // namespace ql
