#include "mail/PicsLabels.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

using Entries = std::vector<RatingEntry>;

std::string Meta(const std::string& ratings) {
    return "<meta http-equiv=\"PICS-Label\" content='(PICS-1.1 \"http://r.example/\" l r (" + ratings + "))'>";
}

TEST(PicsLabels, ReadsTheFirstLabelOfEachSystem) {
    CRatingLevels levels;
    ASSERT_TRUE(ParsePicsLabels("<HEAD><meta http-equiv=refresh>" + Meta("SS~~000 1 ss~~00A 9") +
                                    Meta("n 0 s 1 V 2 l 3") + Meta("n 4 s 4 v 4 l 4") + "</head>",
                                levels));
    EXPECT_EQ(levels.systems[CRatingLevels::kRsaci], (Entries{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(levels.systems[CRatingLevels::kSafeSurf], (Entries{{0, 1}, {10, 9}}));
}

TEST(PicsLabels, IgnoresMalformedAndMisplacedLabels) {
    const std::string good = Meta("n 0 s 1 v 2 l 3");
    for (const std::string& page : {good + "</head>", "<head>" + good, "<head></head>" + good,
                                    "<head>" + Meta("l 0 s 1 v 2 n 3") + Meta("n 0 0 s v 2 l 3") + "</head>",
                                    "<head>" + Meta("SS~~000 1 SS~~001") + "</head>"}) {
        CRatingLevels levels;
        EXPECT_FALSE(ParsePicsLabels(page, levels)) << page;
        EXPECT_TRUE(levels.IsEmpty());
    }
}

}  // namespace
}  // namespace ql
