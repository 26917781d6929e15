// The text in which a rule keeps its rating levels: for each system a line with its number, then pairs of lines with a
// category and its level, then an empty line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/RatingLevels.h"

namespace ql {

inline constexpr size_t kMaxRatingEntries = 100;

/// Nothing when the text is bad. A last line without its line feed is not read.
std::optional<CRatingLevels> ParseRatingList(std::string_view text);
std::string FormatRatingList(const CRatingLevels& levels);

/// Adds another rule's levels; of two for one category the lower stays.
void MergeRatingLevels(CRatingLevels& merged, const CRatingLevels& levels);

}  // namespace ql
