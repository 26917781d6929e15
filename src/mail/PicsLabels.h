// Reads the PICS rating labels, RSACi and SafeSurf, that a web page carries in its head.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/RatingLevels.h"

namespace ql {

/// Fills the systems of `levels` that have no entries yet from the page's META elements; true when it filled one.
bool ParsePicsLabels(std::string_view page, CRatingLevels& levels);

/// The same from one group of ratings, given without its parentheses.
bool ParsePicsLabel(std::string_view label, CRatingLevels& levels);

/// The category of the letter n, s, v or l.
std::optional<uint8_t> RsaciCategoryIndex(char letter);

/// The category of a text that begins like "SS~~00A".
std::optional<uint8_t> SafeSurfLevel(std::string_view text);

}  // namespace ql
