#include "core/RatingLevels.h"

#include <algorithm>

namespace ql {

bool ReachesRatingLevels(const CRatingLevels& page, const CRatingLevels& rule) {
    for (size_t system = 0; system < rule.systems.size(); ++system) {
        for (const RatingEntry limit : rule.systems[system]) {
            const auto reaches = [limit](RatingEntry rated) {
                return rated.category == limit.category && rated.level >= limit.level;
            };
            if (std::ranges::any_of(page.systems[system], reaches)) return true;
        }
    }
    return false;
}

}  // namespace ql
