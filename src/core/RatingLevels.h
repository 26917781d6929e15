// The PICS rating of a page, or the levels at which a rule takes offence, and the comparison of the two.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ql {

struct RatingEntry {
    uint8_t category = 0xFF;
    uint8_t level = 0xFF;

    bool operator==(const RatingEntry&) const = default;
};

struct CRatingLevels {
    static constexpr size_t kRsaci = 0;
    static constexpr size_t kSafeSurf = 1;

    /// A system without entries has no rating.
    std::array<std::vector<RatingEntry>, 2> systems;

    bool IsEmpty() const { return systems[kRsaci].empty() && systems[kSafeSurf].empty(); }
    bool operator==(const CRatingLevels&) const = default;
};

/// Whether, in some category of some system, the page's level is at least the rule's. Entries may come in any order.
bool ReachesRatingLevels(const CRatingLevels& page, const CRatingLevels& rule);

}  // namespace ql
