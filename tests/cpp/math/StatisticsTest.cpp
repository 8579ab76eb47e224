/*
 * Checks the error measures, the rank correlation and the standard deviation on small inputs whose
 * results can be worked out by hand. Refused input has to raise an error, while a statistic that
 * is undefined for its input has to come back as NaN. The correlation rows share one parameterised
 * body, so a new row needs just two vectors and the expected coefficient.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/math/Statistics.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace statistics_test {

namespace {

using V = std::vector<double>;

TEST(MeanAbsolutePercentageError, HandComputedValues) {
    // Predictions come first and actual values second, the divisor: 1/2 and 2/4 average to 50
    // percent. Swapped arguments would give 100.
    EXPECT_DOUBLE_EQ(kez::meanAbsolutePercentageError({1, 2}, {2, 4}), 50.0);
    // |(-2 - -1)/-2| = 0.5, |(4 - 5)/4| = 0.25, 0 -> 100 * 0.75 / 3
    EXPECT_DOUBLE_EQ(kez::meanAbsolutePercentageError({-1, 5, 3}, {-2, 4, 3}), 25.0);
}

TEST(MeanAbsolutePercentageError, RefusedInputRaises) {
    const auto message = [](const V& p, const V& a) {
        return kez_test::errorMessage([&] { (void)kez::meanAbsolutePercentageError(p, a); });
    };
    EXPECT_EQ(message({1, 2}, {1}), "Vectors must be of the same size and not empty.");
    // Two empty vectors agree in size, so this reaches the emptiness half of the condition.
    EXPECT_EQ(message({}, {}), "Vectors must be of the same size and not empty.");
    EXPECT_EQ(message({1, 2, 3}, {1, 0, 3}), "Actual values must not contain zero.");
}

TEST(RootMeanSquareError, ValuesAndRefusals) {
    // differences 3 and 4: sqrt((9 + 16) / 2)
    EXPECT_DOUBLE_EQ(kez::rootMeanSquareError({1, 2}, {4, 6}), std::sqrt(12.5));
    EXPECT_EQ(kez::rootMeanSquareError({7}, {7}), 0.0);
    EXPECT_THROW((void)kez::rootMeanSquareError({1}, {1, 2}), kez::Error);
    EXPECT_THROW((void)kez::rootMeanSquareError({}, {}), kez::Error);
}

struct RankCase {
    V x;
    V y;
    double expected;
};

class RankCorrelation : public ::testing::TestWithParam<RankCase> {};

TEST_P(RankCorrelation, SpearmanWithLowestRankTies) {
    const auto& c = GetParam();
    // The call gets copies, so the comparisons after it show whether ranking reordered its inputs.
    const V x = c.x, y = c.y;
    EXPECT_NEAR(kez::correlationCoefficient(x, y), c.expected, 1e-15);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RankCorrelation,
    ::testing::Values(RankCase{{1, 2, 3}, {10, 20, 30}, 1.0}, RankCase{{1, 2, 3}, {3, 2, 1}, -1.0},
                      // Monotone but non-linear: ranks agree.
                      RankCase{{1, 2, 3, 4}, {1, 8, 27, 1000}, 1.0},
                      // Ranks x: 1 2 3 4, y: 2 1 4 3 -> deviations (-1.5,-0.5,0.5,1.5), (-0.5,-1.5,1.5,0.5)
                      // sum of products 0.75+0.75+0.75+0.75 = 3, sums of squares 5 and 5 -> 0.6
                      RankCase{{1, 2, 3, 4}, {20, 10, 40, 30}, 0.6},
                      // Tie: y ranks 1 1 3 (lowest rank, no averaging); means 2 and 5/3.
                      // dx (-1,0,1), dy (-2/3,-2/3,4/3): sxy = 2, sxx = 2, syy = 8/3 -> 2/sqrt(16/3)
                      RankCase{{1, 2, 3}, {5, 5, 9}, 2.0 / std::sqrt(16.0 / 3.0)}));

TEST(RankCorrelationRefusals, BadInput) {
    EXPECT_THROW((void)kez::correlationCoefficient({1, 2}, {1}), kez::Error);
    EXPECT_THROW((void)kez::correlationCoefficient({}, {}), kez::Error);
    // Equal values all take rank 1, so every deviation of x is 0 and the quotient is 0/0.
    EXPECT_TRUE(std::isnan(kez::correlationCoefficient({1, 1, 1}, {1, 2, 3})));
    // NaN compares false with every number and so has no rank; the result must be NaN, not a
    // coefficient from an arbitrary ordering.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(kez::correlationCoefficient({1, nan, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 17},
                                                       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17})));
}

TEST(StandardDeviation, PopulationFormula) {
    // Squared deviations from 2.5 sum to 5; dividing by n = 4 gives 1.25, where n - 1 would give
    // 5/3.
    EXPECT_DOUBLE_EQ(kez::standardDeviation({1, 2, 3, 4}), std::sqrt(1.25));
    EXPECT_EQ(kez::standardDeviation({5}), 0.0);
    EXPECT_TRUE(std::isnan(kez::standardDeviation({})));
}

} // namespace

}  // namespace statistics_test
}  // namespace
