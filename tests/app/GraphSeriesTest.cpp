#include <gmock/gmock.h>

#include "app/graphs/GraphSeries.h"

namespace ql {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;
using testing::Pointwise;

MATCHER(Near, "") {
    return std::abs(std::get<0>(arg) - std::get<1>(arg)) < 0.05;
}

std::vector<double> PointOf(GraphSeries& series, std::vector<double> values, double total = 0) {
    const std::optional<std::vector<double>> point = series.Add({std::move(values), total});
    return point.value_or(std::vector<double>{-1});
}

TEST(GraphSeries, StacksStationsUnderTheTotalAndCapsTheTop) {
    GraphSeries series(GraphKind::OverTime, 4, true);
    EXPECT_THAT(PointOf(series, {10, 20, 30}, 120), Pointwise(Near(), {8.3, 25.0, 50.0, 99.8}));
    // A total below the stations' sum, as after a reset of the totals alone, still tops the stack.
    EXPECT_THAT(PointOf(series, {10, 20, 30}, 0), Pointwise(Near(), {16.7, 50.0, 99.8, 99.8}));
}

TEST(GraphSeries, OneChannelOverTimeDraws) {
    GraphSeries series(GraphKind::OverTime, 1, false);
    EXPECT_THAT(PointOf(series, {500}), ElementsAre(99.8));
}

struct IdleCase {
    const char* name;
    bool accumulated;
    std::vector<double> second;
    std::vector<double> expected;
};

TEST(GraphSeries, AnIdleSecondOrAResetPlotsZeroGrowth) {
    const IdleCase cases[] = {
        {"idle", false, {100, 300}, {0, 0}},         {"reset", false, {0, 0}, {0, 0}},
        {"growth", false, {150, 400}, {33.3, 99.8}}, {"nothing yet", true, {0, 0}, {0, 0}},
        {"totals", true, {100, 300}, {25, 99.8}},
    };
    for (const IdleCase& test : cases) {
        GraphSeries series(GraphKind::OverTime, 2, false);
        series.SetAccumulated(test.accumulated);
        // The first sample has nothing to grow from.
        EXPECT_THAT(PointOf(series, {100, 300}),
                    Pointwise(Near(), test.accumulated ? std::vector{25.0, 99.8} : std::vector{0.0, 0.0}))
            << test.name;
        EXPECT_THAT(PointOf(series, test.second), Pointwise(Near(), test.expected)) << test.name;
    }
}

TEST(GraphSeries, BarsRedrawOnlyWhenAValueMoves) {
    GraphSeries series(GraphKind::Shares, 2, false);
    EXPECT_THAT(PointOf(series, {0, 0}), ElementsAre(-1));
    EXPECT_THAT(PointOf(series, {100, 300}), Pointwise(Near(), {0.25, 0.75}));
    EXPECT_THAT(PointOf(series, {100.5, 300}), ElementsAre(-1));
    series.SetAccumulated(false);
    // The growth since the previous sample, not since the start.
    EXPECT_THAT(PointOf(series, {200, 300}), Pointwise(Near(), {1.0, 0.0}));
}

TEST(GraphSeries, HugeValuesStayFinite) {
    GraphSeries series(GraphKind::OverTime, 3, true);
    for (const double bytes : {1e6 * 1514, 1e18, 0.0}) {
        for (const double percent : PointOf(series, {bytes, bytes}, 3 * bytes)) {
            EXPECT_TRUE(std::isfinite(percent));
            EXPECT_GE(percent, 0);
        }
    }
}

}  // namespace
}  // namespace ql
