#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "kez/core/Error.hpp"
#include "kez/core/Rounder.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace rounder_test {

namespace {

using kez::Rounder;
using kez_test::bareText;
using kez_test::errorMessage;

struct RoundCase {
    const char* name;
    std::int32_t direction;
    std::int32_t precision;
    double x;
    double expected;
};

class RounderRound : public ::testing::TestWithParam<RoundCase> {};

// Expectations are exact doubles: k / 10^n is correctly rounded, so it equals the literal k·10^-n.
TEST_P(RounderRound, GivesTheHandComputedValue) {
    const RoundCase& c = GetParam();
    const Rounder r(static_cast<Rounder::Direction>(c.direction), c.precision);
    EXPECT_EQ(r.Round(c.x), c.expected) << c.x;
}

constexpr double kMaxDouble = std::numeric_limits<double>::max();

INSTANTIATE_TEST_SUITE_P(
    Table, RounderRound,
    ::testing::Values(
        RoundCase{"NearestDown", Rounder::NEAREST, 2, 1.234, 1.23},
        RoundCase{"NearestUp", Rounder::NEAREST, 2, 1.236, 1.24},
        RoundCase{"NearestNegative", Rounder::NEAREST, 2, -1.234, -1.23},
        // Halves go towards plus infinity, for negative numbers too.
        RoundCase{"NearestHalf", Rounder::NEAREST, 0, 2.5, 3},
        RoundCase{"NearestNegativeHalf", Rounder::NEAREST, 0, -2.5, -2},
        RoundCase{"NearestMinusHalf", Rounder::NEAREST, 0, -0.5, 0},
        // Negative precision rounds to hundreds: 12.345 -> 12, 12.5 -> 13.
        RoundCase{"NearestHundreds", Rounder::NEAREST, -2, 1234.5, 1200},
        RoundCase{"NearestHundredsHalf", Rounder::NEAREST, -2, 1250, 1300},
        // The half is judged on the double product x * 100: 2.675 is stored a little below 2.675,
        // but 2.675 * 100 rounds to exactly 267.5, a half; 1.005 * 100 rounds to
        // 100.49999999999998579, below the half.
        RoundCase{"NearestBinary2675", Rounder::NEAREST, 2, 2.675, 2.68},
        RoundCase{"NearestBinary1005", Rounder::NEAREST, 2, 1.005, 1.0},
        // The largest double below one half is not a half (floor(y + 0.5) said 1).
        RoundCase{"NearestJustBelowHalf", Rounder::NEAREST, 0, 0.49999999999999994, 0},
        // An odd integer above 2^52 is already whole (floor(y + 0.5) moved it to the next even one).
        RoundCase{"NearestOddAbove2p52", Rounder::NEAREST, 0, 4503599627370497.0, 4503599627370497.0},
        // x * 10^p overflowing, or 10^p itself infinite, leaves x as it is rather than inf or NaN.
        RoundCase{"NearestProductOverflow", Rounder::NEAREST, 2, kMaxDouble, kMaxDouble},
        RoundCase{"NearestHugePrecision", Rounder::NEAREST, 400, 0.1, 0.1},
        // A step of 10^400 has no multiple in range besides 0.
        RoundCase{"NearestHugeNegativePrecision", Rounder::NEAREST, -400, 5e300, 0},
        RoundCase{"FloorPositive", Rounder::FLOOR, 2, 1.239, 1.23},
        RoundCase{"FloorNegative", Rounder::FLOOR, 2, -1.231, -1.24},
        RoundCase{"FloorNegativeHalf", Rounder::FLOOR, 0, -0.5, -1},
        RoundCase{"FloorHundreds", Rounder::FLOOR, -2, 1299, 1200},
        RoundCase{"FloorOddAbove2p52", Rounder::FLOOR, 2, 4503599627370497.0, 4503599627370497.0},
        // 99.51: fraction .51 * 32 = 16.32 -> 16/32; 99.52: 16.64 -> 17/32; 99.515625 is 16.5/32.
        RoundCase{"FracBelow", Rounder::FRAC, 32, 99.51, 99.5},
        RoundCase{"FracAbove", Rounder::FRAC, 32, 99.52, 99.53125},
        RoundCase{"FracHalf", Rounder::FRAC, 32, 99.515625, 99.53125},
        RoundCase{"FracEighthHalf", Rounder::FRAC, 8, 100.0625, 100.125},
        // -0.02 = -1 + 0.98; 0.98 * 32 = 31.36 -> 31/32, so -1 + 0.96875.
        RoundCase{"FracNegative", Rounder::FRAC, 32, -0.02, -0.03125},
        RoundCase{"FracNegativeToZero", Rounder::FRAC, 32, -0.01, 0},
        RoundCase{"NoneKeeps", Rounder::NONE, 2, 1.23456, 1.23456},
        RoundCase{"UnknownDirectionKeeps", 9, 2, 1.23456, 1.23456},
        RoundCase{"NegativeDirectionKeeps", -1, 2, 1.23456, 1.23456}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RounderRound, NonFiniteValuesPassThrough) {
    const double inf = std::numeric_limits<double>::infinity();
    for (auto direction : {Rounder::NEAREST, Rounder::FLOOR, Rounder::FRAC}) {
        const Rounder r(direction, 8);
        EXPECT_EQ(r.Round(inf), inf);
        EXPECT_EQ(r.Round(-inf), -inf);
        EXPECT_TRUE(std::isnan(r.Round(std::nan(""))));
    }
}

TEST(RounderRound, UpAndDownAreRefusedButStored) {
    const Rounder up(Rounder::UP, 2);
    const Rounder down("DOWN", 2);
    EXPECT_EQ(up.m_direction, Rounder::UP);
    EXPECT_EQ(down.m_direction, Rounder::DOWN);
    EXPECT_EQ(bareText([&] { up.Round(1.0); }), "UP rounding not implemented");
    EXPECT_EQ(bareText([&] { down.Round(1.0); }), "DOWN rounding not implemented");
}

TEST(RounderRound, FracWithoutPositiveDenominatorIsRefused) {
    for (std::int32_t precision : {0, -8}) {
        const Rounder r(Rounder::FRAC, precision);
        EXPECT_EQ(errorMessage([&] { r.Round(1.3); }),
                  "FRAC rounding needs a positive precision, not " + std::to_string(precision));
    }
}

struct TextCase {
    const char* text;
    std::int32_t precision;
    Rounder::Direction direction;
};

class RounderFromText : public ::testing::TestWithParam<TextCase> {};

TEST_P(RounderFromText, SetsTheDirection) {
    const TextCase& c = GetParam();
    const Rounder r(std::string(c.text), c.precision);
    EXPECT_EQ(r.m_direction, c.direction);
    EXPECT_EQ(r.m_precision, c.precision);
}

INSTANTIATE_TEST_SUITE_P(Texts, RounderFromText,
                         ::testing::Values(TextCase{"NONE", 0, Rounder::NONE}, TextCase{"NONE", 3, Rounder::FLOOR},
                                           TextCase{"NEAREST", 2, Rounder::NEAREST},
                                           TextCase{"DEFAULT", 2, Rounder::NEAREST},
                                           TextCase{"NEAR", 2, Rounder::NEAREST}, TextCase{"UP", 2, Rounder::UP},
                                           TextCase{"DOWN", 2, Rounder::DOWN}, TextCase{"FRAC", 32, Rounder::FRAC}));

TEST(RounderFromText, NoneWithPrecisionFloorsAndWithoutKeeps) {
    EXPECT_EQ(Rounder("NONE", 3).Round(1.2349), 1.234);
    EXPECT_EQ(Rounder("NONE", 0).Round(1.2349), 1.2349);
    EXPECT_EQ(Rounder().Round(1.2349), 1.2349);
}

TEST(RounderFromText, UnknownOrLowerCaseNameIsRefused) {
    for (const char* text : {"nearest", "FLOOR", ""}) {
        EXPECT_EQ(errorMessage([&] { Rounder r(std::string(text), 2); }),
                  std::string("Unknown rounding direction: ") + text);
    }
}

} // namespace

}  // namespace rounder_test
}  // namespace
