#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/vol/VolSurface.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace moneyness_text_test {

using kez::Date;
using kez::VolSurface;

namespace {

const Date R(15, 1, 2025);

struct ParseCase {
    std::string text;
    std::string notation;
    double number;
};

class ParseNotation : public ::testing::TestWithParam<ParseCase> {};

} // namespace

TEST_P(ParseNotation, ReadsTheText) {
    const ParseCase c = GetParam();
    const kez::StrikeNotation parsed = kez::ParseStrikeNotation(c.text);
    EXPECT_EQ(parsed.notation, c.notation) << c.text;
    EXPECT_EQ(parsed.number, c.number) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseNotation,
    ::testing::Values(ParseCase{" atm ", "ATM", 0}, ParseCase{"ATMF", "ATMF", 0}, ParseCase{"atmd", "ATMD", 0},
                      ParseCase{"10%OTM", "OTM", 10}, ParseCase{"10 % otm", "OTM", 10}, ParseCase{"OTM 10%", "OTM", 10},
                      ParseCase{"2.5ITMF", "ITMF", 2.5}, ParseCase{"otmf5", "OTMF", 5}, ParseCase{"ITM 5", "ITM", 5},
                      ParseCase{"25D", "D", 25}, ParseCase{"D25", "D", 25}, ParseCase{"5d", "D", 5},
                      ParseCase{"25 D", "", -1}, ParseCase{"100D", "", -1}, ParseCase{"ATM5", "", -1},
                      ParseCase{"10.OTM", "", -1}, ParseCase{"OTM 10% ", "OTM", 10}, ParseCase{"", "", -1},
                      ParseCase{"%OTM", "", -1}, ParseCase{"5.000%ITM", "ITM", 5}));

TEST(MoneynessText, HugeNumbersAndLongTextsDoNotCrash) {
    const std::string huge = std::string(400, '9') + "% OTM";
    EXPECT_THROW(kez::ParseStrikeNotation(huge), std::out_of_range);
    const std::string longText = std::string(200000, '1') + "x";
    EXPECT_EQ(kez::ParseStrikeNotation(longText).notation, "");
}

TEST(MoneynessText, StrikesFromTexts) {
    const kez::YieldCurve curve(R, {R + 365}, {0.05}, kez::Continuous, 1, 2);
    const VolSurface s(R, 100.0, {R + 100}, {0}, {100}, {}, curve, 0.0, 0, kez::Calendar(), 0, R, {0.2}, 1, true);
    EXPECT_DOUBLE_EQ(s.StrikeFromString("10% OTM", 0, R + 100), 110.0);
    EXPECT_DOUBLE_EQ(s.StrikeFromString("10% OTM", 1, R + 100), 90.0);
    EXPECT_DOUBLE_EQ(s.StrikeFromString("10% ITM", 0, R + 100), 90.0);
    EXPECT_DOUBLE_EQ(s.StrikeFromString("10% ITM", 1, R + 100), 110.0);
    EXPECT_DOUBLE_EQ(s.StrikeFromString("ATM", 0, R + 100), 100.0);
    EXPECT_DOUBLE_EQ(s.StrikeFromString("OTM 10", 0, R + 100, 50.0), 55.0);
    for (const char* text : {"ATMF", "ATMD", "5ITMF", "5OTMF", "25D", "junk"})
        EXPECT_EQ(s.StrikeFromString(text, 0, R + 100), -1.0) << text;

    const kez::ForwardCurve forward(R, {R + 100, R + 365}, {80.0, 80.0}, 2);
    const VolSurface f(R, {R + 100}, {0}, {80}, {}, 0.03, forward, 0, kez::Calendar(), 0, R, {0.3}, 1, true);
    EXPECT_DOUBLE_EQ(f.StrikeFromString("10% OTM", 0, R + 100), 88.0);
    EXPECT_DOUBLE_EQ(f.StrikeFromString("10% OTM", 1, R + 100), 72.0);
    EXPECT_DOUBLE_EQ(f.StrikeFromString("ATM", 0, R + 100), 80.0);
    EXPECT_DOUBLE_EQ(f.StrikeFromString("ATM", 0, R + 100, 50.0), 50.0);
}

struct DeltaCase {
    double strike;
    int isPut;
    double reference;
    std::string text;
};

class DeltaString : public ::testing::TestWithParam<DeltaCase> {};

TEST_P(DeltaString, DescribesTheStrike) {
    const DeltaCase c = GetParam();
    EXPECT_EQ(kez::DeltaStringFromStrike(c.strike, c.isPut, c.reference), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, DeltaString,
                         ::testing::Values(DeltaCase{105, 1, 100, "5.000%ITM"}, DeltaCase{100.0005, 0, 100, "ATM"},
                                           DeltaCase{105, 0, 100, "5.000%OTM"}, DeltaCase{95, 1, 100, "5.000%OTM"},
                                           DeltaCase{100, 0, 100, "ATM"}, DeltaCase{95, 0, 100, "5.000%ITM"},
                                           // 1e6 times the level: beyond a 32-bit count of 1e-5 steps
                                           DeltaCase{1e8, 0, 100, "99999900.000%OTM"}));

TEST(MoneynessText, FormatsAndRefusesBadLevels) {
    EXPECT_EQ(kez::FormatMoneynessPercent(0.123456, "OTM"), "12.346%OTM");
    EXPECT_EQ(kez::FormatMoneynessPercent(0.05, "OTM"), "5.000%OTM");
    for (double level : {0.0, -1.0, double(NAN), double(INFINITY)})
        EXPECT_NE(kez_test::errorMessage([&] { kez::DeltaStringFromStrike(100.0, 0, level); }),
                  kez_test::nothingThrown)
            << level;
    EXPECT_NE(kez_test::errorMessage([] { kez::DeltaStringFromStrike(NAN, 0, 100.0); }), kez_test::nothingThrown);
    EXPECT_NE(kez_test::errorMessage([] { kez::FormatMoneynessPercent(NAN, "OTM"); }), kez_test::nothingThrown);
}

}  // namespace moneyness_text_test
}  // namespace
