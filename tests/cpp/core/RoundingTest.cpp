/*
 * Checks two rounding functions against tables of hand-computed values: one rounds halves away
 * from zero to a number of decimals, the other picks its grid and direction from a numeric type
 * code. Each table row becomes a test of its own, named by its first field. Results are compared
 * as exact doubles, so a result one bit off fails. Unlisted type codes and NaN do not fit the
 * tables and have tests after them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kez/core/Rounding.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace rounding_test {

namespace {

struct HalfAwayCase {
    const char* name;
    double x;
    // Kept as int for the table and narrowed to std::uint8_t at the call, so a row must stay
    // within 0 to 255; a 256 would silently test 0 decimals.
    int decimals;
    double expected;
};

class RoundHalfAway : public ::testing::TestWithParam<HalfAwayCase> {};

TEST_P(RoundHalfAway, GivesTheHandComputedValue) {
    const HalfAwayCase& c = GetParam();
    EXPECT_EQ(kez::roundHalfAway(c.x, static_cast<std::uint8_t>(c.decimals)), c.expected) << c.x;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoundHalfAway,
    ::testing::Values(
        // 0.125 is exact in binary, a true half.
        HalfAwayCase{"Half", 0.125, 2, 0.13}, HalfAwayCase{"NegativeHalf", -0.125, 2, -0.13},
        HalfAwayCase{"HalfToUnits", 0.5, 0, 1}, HalfAwayCase{"NegativeHalfToUnits", -0.5, 0, -1},
        HalfAwayCase{"Down", 1.234, 2, 1.23}, HalfAwayCase{"NegativeUp", -1.236, 2, -1.24},
        // |x| * 100 in double: 2.675 -> 267.5 exactly, 1.005 -> 100.49999999999998579.
        HalfAwayCase{"Binary2675", 2.675, 2, 2.68}, HalfAwayCase{"Binary1005", 1.005, 2, 1.0},
        HalfAwayCase{"JustBelowHalf", 0.49999999999999994, 0, 0},
        HalfAwayCase{"OddAbove2p52", -4503599627370497.0, 0, -4503599627370497.0},
        // 1e300 * 10^5 is beyond 2^52 and 1.5 * 10^255 is finite: both already on the grid.
        HalfAwayCase{"Huge", 1e300, 5, 1e300}, HalfAwayCase{"ManyDecimals", 1.5, 255, 1.5},
        HalfAwayCase{"Max", std::numeric_limits<double>::max(), 10, std::numeric_limits<double>::max()}),
    [](const auto& info) { return std::string(info.param.name); });

struct ByTypeCase {
    const char* name;
    double x;
    // By the rows below, 1 rounds to the nearest decimal and 8, 16 and 32 to the nearest such
    // fraction, while 1001, 1008, 10000 and 10016 go away from zero to decimals, eighths,
    // sixteenths and thirty-seconds. For the fraction types, 0 decimals means no second rounding:
    // 1.03125 stays, where 2 decimals make it 1.03.
    std::int32_t type;
    int decimals;
    double expected;
};

class RoundByType : public ::testing::TestWithParam<ByTypeCase> {};

TEST_P(RoundByType, GivesTheHandComputedValue) {
    const ByTypeCase& c = GetParam();
    EXPECT_EQ(kez::roundByType(c.x, c.type, static_cast<std::uint8_t>(c.decimals)), c.expected) << c.x;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoundByType,
    ::testing::Values(
        ByTypeCase{"NoneKeeps", 1.23456, 0, 3, 1.23456},
        // Below 1e-10 in magnitude everything is 0, whatever the type.
        ByTypeCase{"NoneTiny", 1e-11, 0, 3, 0}, ByTypeCase{"UnknownTiny", -1e-10, 7, 0, 0},
        ByTypeCase{"NearestNegative", -1.26, 1, 1, -1.3}, ByTypeCase{"NearestNegativeDown", -1.24, 1, 1, -1.2},
        ByTypeCase{"NearestHalf", 0.125, 1, 2, 0.13}, ByTypeCase{"NearestNegativeHalf", -0.125, 1, 2, -0.13},
        ByTypeCase{"ExcessNegative", -1.26, 1001, 1, -1.3}, ByTypeCase{"ExcessPositive", 1.21, 1001, 1, 1.3},
        // 1.0312 * 32 = 32.9984 -> 33/32; 1.0313 * 32 = 33.0016 -> up to 34/32.
        ByTypeCase{"ThirtySecondNearest", 1.0312, 32, 0, 1.03125},
        ByTypeCase{"ThirtySecondExcess", 1.0312, 10016, 0, 1.03125},
        ByTypeCase{"ThirtySecondExcessUp", 1.0313, 10016, 0, 1.0625},
        // 1/16 is half an eighth: away from zero either side.
        ByTypeCase{"EighthHalf", 0.0625, 8, 0, 0.125}, ByTypeCase{"EighthNegativeHalf", -0.0625, 8, 0, -0.125},
        ByTypeCase{"EighthExcess", 0.1, 1008, 0, 0.125},
        // 2.03 * 16 = 32.48 -> 32/16; 2.01 * 16 = 32.16 -> up to 33/16.
        ByTypeCase{"SixteenthNearest", 2.03, 16, 0, 2.0}, ByTypeCase{"SixteenthExcess", 2.01, 10000, 0, 2.0625},
        ByTypeCase{"SixteenthExcessNegative", -2.01, 10000, 0, -2.0625},
        // A fraction rounded again to decimals: 1.03125 -> 103.125 -> 103 (nearest) or 104 (excess).
        ByTypeCase{"FractionThenDecimals", 1.0312, 32, 2, 1.03},
        ByTypeCase{"FractionThenDecimalsExcess", 1.0312, 10016, 2, 1.04},
        ByTypeCase{"HugeKeeps", 1e20, 1, 2, 1e20}, ByTypeCase{"HugeKeepsExcess", -1e20, 1001, 2, -1e20}),
    [](const auto& info) { return std::string(info.param.name); });

// The value must not be tiny: the UnknownTiny row shows that type 7 gives 0 without throwing for
// -1e-10. 1016, 1032 and 10032 look like members of the listed families but are refused as well.
TEST(RoundByType, UnlistedTypeThrowsTheBareText) {
    for (std::int32_t type : {7, 1016, 1032, 10032, -1}) {
        EXPECT_EQ(kez_test::bareText([&] { kez::roundByType(1.0, type, 2); }), "Unknown rounding type") << type;
    }
}

// NaN compares unequal to itself, so it cannot be a table row checked with EXPECT_EQ.
TEST(RoundByType, NaNStaysNaN) {
    for (std::int32_t type : {0, 1, 8, 1001, 10016}) EXPECT_TRUE(std::isnan(kez::roundByType(std::nan(""), type, 2)));
}

} // namespace

}  // namespace rounding_test
}  // namespace
