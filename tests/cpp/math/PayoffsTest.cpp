#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kez/math/Payoffs.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace payoffs_test {

namespace {

struct PayoffCase {
    double value;
    double level;
    double call;
    double put;
    double above; // digital paying 2.5
    double below;
};

class PayoffTable : public ::testing::TestWithParam<PayoffCase> {};

TEST_P(PayoffTable, IntrinsicAndDigitalValues) {
    const auto& c = GetParam();
    EXPECT_EQ(kez::CallPayoff(c.value, c.level), c.call);
    EXPECT_EQ(kez::PutPayoff(c.value, c.level), c.put);
    EXPECT_EQ(kez::DigitalPayoffAbove(c.value, c.level, 2.5), c.above);
    EXPECT_EQ(kez::DigitalPayoffBelow(c.value, c.level, 2.5), c.below);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, PayoffTable,
    ::testing::Values(PayoffCase{110.0, 100.0, 10.0, 0.0, 2.5, 0.0},
                      PayoffCase{90.0, 100.0, 0.0, 10.0, 0.0, 2.5},
                      // At the level both digitals pay: the comparisons are inclusive on both sides.
                      PayoffCase{100.0, 100.0, 0.0, 0.0, 2.5, 2.5},
                      PayoffCase{0.0, 0.0, 0.0, 0.0, 2.5, 2.5},
                      PayoffCase{-5.0, 5.0, 0.0, 10.0, 0.0, 2.5}));

TEST(Payoffs, NaNInputIsNotTurnedIntoAValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(kez::CallPayoff(nan, 100.0)));
    EXPECT_TRUE(std::isnan(kez::PutPayoff(100.0, nan)));
    EXPECT_TRUE(std::isnan(kez::DigitalPayoffAbove(nan, 100.0, 1.0)));
    EXPECT_TRUE(std::isnan(kez::DigitalPayoffBelow(100.0, nan, 1.0)));
}

TEST(Payoffs, ExtremeLevelsStayFinite) {
    EXPECT_EQ(kez::CallPayoff(1e300, -1e300), 2e300);
    EXPECT_EQ(kez::PutPayoff(-1e300, 1e300), 2e300);
}

} // namespace

}  // namespace payoffs_test
}  // namespace
