// Strike notations, implied strikes and volatility, and the refusals of the vanilla option.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kez/math/NormalDistribution.hpp"
#include "kez/options/VanillaOption.hpp"
#include "support/Expect.hpp"

namespace {

using kez::Calendar;
using kez::Date;
using kez::DayCounter;
using kez::VanillaOption;
using kez_test::bareText;
using kez_test::errorMessage;

// USD/CNY, 15 January 2025 -> expiry 15 January 2026 (T 1 under Act/Act and Act/365F), spot 7.10,
// forward 7.125, sigma 10%.
VanillaOption pairOption(int callPut, double strike = 7.0) {
    // The forward 7.125 is passed in because the rates alone would not give it: 7.10 exp(0.025) is
    // 7.280 and 7.10 exp(-0.025) is 6.925. The strikes expected below therefore show whether spot
    // or forward was used.
    return VanillaOption(callPut, Date(15, 1, 2025), 7.10, Date(15, 1, 2026), Date(19, 1, 2026), strike, 0.02, 0.045,
                         0.10, Date(), 7.125, Calendar(), DayCounter(), 0, 1, 1, 1.0, 10000, 0.0, 0, "USD/CNY");
}

// One text with the kind and number the parser must return. An empty kind with value -1 stands for
// a text that is no notation.
struct ParseCase {
    const char* text;
    const char* kind;
    double value;
};

class StrikeNotationParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StrikeNotationParse, KindAndValue) {
    const ParseCase& c = GetParam();
    const auto parsed = VanillaOption::ParseStrikeNotation(c.text);
    EXPECT_EQ(parsed.first, c.kind) << c.text;
    // The number stays as written, so "25% OTM" gives 25 and not 0.25; scaling it is left to
    // StrikeFromNotation.
    EXPECT_DOUBLE_EQ(parsed.second, c.value) << c.text;
}

// Near misses mark the grammar's limits: "OTM25" parses but "D25" does not, and blanks around "
// atms\t" are accepted while the one inside "25 D" is not. The suite has no name generator, so
// gtest numbers the cases and inserting one renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrikeNotationParse,
    ::testing::Values(ParseCase{"ATMF+15PIP", "ATMF", 15.0}, ParseCase{"atmf - 2.5 bp", "ATMF", -2.5},
                      ParseCase{"ATMF-0.5BP", "ATMF", -0.5}, ParseCase{"ATMF+10", "ATMF", 10.0},
                      ParseCase{"ATM", "ATM", 0.0}, ParseCase{" atms\t", "ATMS", 0.0}, ParseCase{"ATMD", "ATMD", 0.0},
                      ParseCase{"25% OTM", "OTM", 25.0}, ParseCase{"25OTMF", "OTMF", 25.0},
                      ParseCase{"ITM 10%", "ITM", 10.0}, ParseCase{"5.5%ITMF", "ITMF", 5.5},
                      ParseCase{"OTM25", "OTM", 25.0}, ParseCase{"25D", "D", 25.0}, ParseCase{"10.5d", "D", 10.5},
                      ParseCase{"D25D", "D", 25.0}, ParseCase{"D10.25D", "D", 10.25},
                      // No notation.
                      ParseCase{"100D", "", -1.0}, ParseCase{"D25", "", -1.0}, ParseCase{"25 D", "", -1.0},
                      ParseCase{"atmf+ 15 pips", "", -1.0}, ParseCase{"ATMFX", "", -1.0}, ParseCase{"", "", -1.0},
                      ParseCase{"ATMF+1e5", "", -1.0}));

TEST(StrikeNotation, LongAndHugeTexts) {
    // Longer than any notation: none, without running the matcher over it.
    EXPECT_EQ(VanillaOption::ParseStrikeNotation(std::string(65, '1') + "OTM").first, "");
    EXPECT_EQ(VanillaOption::ParseStrikeNotation(std::string(100000, 'A')).first, "");
    // Numbers of up to 64 characters fit a double; a longer spread is no notation.
    EXPECT_EQ(VanillaOption::ParseStrikeNotation("ATMF+1" + std::string(400, '0') + "PIP").first, "");
    // Only the first 50 characters are used below, a 1 and 49 zeros, which is 1e49. With "OTM" the
    // text has 53 characters and stays under the length limit; all 321 digits would overflow a
    // double.
    const std::string huge = "1" + std::string(320, '0');
    EXPECT_EQ(VanillaOption::ParseStrikeNotation(huge.substr(0, 50) + "OTM").first, "OTM");
}

TEST(StrikeNotation, StrikesFromNotations) {
    const VanillaOption call = pairOption(0);
    const VanillaOption put = pairOption(1);
    // The last two arguments are spot and forward, in that order; -1 for both makes the option's
    // own 7.10 and 7.125 count.
    auto K = [](const VanillaOption& o, const char* text) {
        return VanillaOption::StrikeFromNotation(o, text, "mid", -1.0, -1.0);
    };
    // A pip is 0.0001 of the quote: 7.125 + 15 * 0.0001 = 7.1265.
    EXPECT_NEAR(K(call, "ATMF+15PIP"), 7.1265, 1e-12);
    // A bp here is also an absolute 0.0001 and not a fraction of the forward: 7.125 - 0.00025 =
    // 7.12475, where 2.5 bp of 7.125 would give about 7.1232.
    EXPECT_NEAR(K(call, "atmf - 2.5 bp"), 7.12475, 1e-12);
    // Plain ATM means the forward; the spot needs ATMS.
    EXPECT_DOUBLE_EQ(K(call, "ATM"), 7.125);
    EXPECT_DOUBLE_EQ(K(call, "ATMS"), 7.10);
    // F exp(-sigma^2 tau / 2), tau = 365 / 365.
    EXPECT_NEAR(K(call, "ATMD"), 7.0894639142, 1e-9);
    EXPECT_NEAR(K(call, "ATMD"), 7.125 * std::exp(-0.005), 1e-12);
    // OTM and ITM percentages move the spot, the F forms the forward, and the direction depends on
    // the option type. Out of the money is 7.10 * 1.1 = 7.81 for the call and 7.10 * 0.9 = 6.39
    // for the put; in the money on the forward, the call has 7.125 * 0.9 = 6.4125.
    EXPECT_NEAR(K(call, "10% OTM"), 7.81, 1e-12);
    EXPECT_NEAR(K(put, "10% OTM"), 6.39, 1e-12);
    EXPECT_NEAR(K(call, "ITMF 10"), 6.4125, 1e-12);
    // Forward delta 25%: K = F exp(sigma^2 T / 2 -+ sigma N^-1(0.25)).
    EXPECT_NEAR(K(call, "25D"), 7.6603578638, 1e-8);
    // The text carries no sign; the option type supplies it. With N^-1(0.25) = -0.67449 the put
    // strike is 7.125 exp(0.005 - 0.067449) = 6.69366, below the forward.
    EXPECT_NEAR(K(put, "25D"), 6.6936596077, 1e-8);
    EXPECT_NEAR(K(call, "25D"), 7.125 * std::exp(0.005 - 0.1 * kez::inverseNormalCdf(0.25)), 1e-8);
    // An unreadable text returns -1 here instead of raising an error, so a caller has to check for
    // it.
    for (const char* none : {"100D", "D25", "atmf+ 15 pips"}) EXPECT_EQ(K(call, none), -1.0) << none;
    // The given forward and spot win over the option's.
    EXPECT_DOUBLE_EQ(VanillaOption::StrikeFromNotation(call, "ATMF", "MID", 7.0, 7.2), 7.2);
}

TEST(StrikeNotation, StrikeTextConstructor) {
    const VanillaOption o(0, Date(15, 1, 2025), 7.10, Date(15, 1, 2026), Date(19, 1, 2026), std::string("25D"), 0.02,
                          0.045, 0.10, Date(), 7.125, Calendar(), DayCounter(), 0, 1, 1, 1.0, 10000, 0.0, 0,
                          "USD/CNY");
    EXPECT_NEAR(o.GetStrike(), 7.6603578638, 1e-8);
    // Unlike StrikeFromNotation, the constructor raises an error for such a text and quotes it.
    EXPECT_EQ(errorMessage([] {
                  VanillaOption(0, Date(15, 1, 2025), 7.10, Date(15, 1, 2026), Date(19, 1, 2026), std::string("D25"),
                                0.02, 0.045, 0.10, Date(), 7.125, Calendar(), DayCounter(), 0, 1, 1, 1.0, 10000, 0.0,
                                0, "USD/CNY");
              }),
              "'D25' is no strike notation");
}

TEST(VanillaImplied, VolatilityAndStrikes) {
    // Bought with a notional of 1e6, so scaled prices are negative (premium paid) while the scaled
    // call delta below is positive.
    const VanillaOption o(0, 100.0, 0.2, 1.0, 1.0, 0.05, 0.02, 100.0, 0, 1, 1, 1e6, 10000);
    // Scaled price of the option at 20%: -1e6 * 9.2270055082.
    EXPECT_NEAR(o.VolImpliedFromPrice(-9227005.508154, 1e-12), 0.2, 1e-9);
    EXPECT_NEAR(o.PriceAtVol(0.2), -9227005.508154, 1e-5);
    // Above the value at volatility 2: no bracket.
    EXPECT_EQ(bareText([&] { o.VolImpliedFromPrice(-1e9, 1e-10); }), "Bisection: root must be bracketed");
    // Strike of the plain spot delta 0.5868511461 is 100.
    EXPECT_NEAR(o.StrikeImpliedFromDelta(0.5868511461, true, false, 1e-10), 100.0, 1e-7);
    // By hand: d1 = (0.05 - 0.02 + 0.02) / 0.2 = 0.25, and exp(-0.02) N(0.25) = 0.980199 *
    // 0.598706 = 0.586851, times the notional.
    EXPECT_NEAR(o.DeltaImpliedFromStrike(100.0, true), 0.5868511461e6, 1e-3);
    EXPECT_EQ(errorMessage([&] { o.FuncFor_StrikeImpliedFromPrice(100.0); }), "Support FXVolSurface only!");
}

TEST(VanillaRefusals, Texts) {
    const Date ref(15, 1, 2025), exp(15, 1, 2026), del(19, 1, 2026);
    // The calls below vary these arguments so that each meets one refusal; messages are compared
    // whole, so rewording one breaks its check.
    auto pair = [&](const Date& e, const Date& d, int style, double forward, int source) {
        VanillaOption(0, ref, 7.1, e, d, 7.0, 0.02, 0.045, 0.1, Date(), forward, Calendar(), DayCounter(), style, 1,
                      1, 1.0, 100, 0.0, source, "USD/CNY");
    };
    EXPECT_EQ(errorMessage([&] { pair(Date(14, 1, 2025), del, 0, 7.0, 0); }), "Expiry date must after reference datel!");
    EXPECT_EQ(errorMessage([&] { pair(exp, Date(14, 1, 2026), 0, 7.0, 0); }),
              "Settlement date must on or after expiry date!");
    EXPECT_EQ(errorMessage([&] { pair(exp, del, 2, 7.0, 0); }), "unknown option type(expiry nature)!");
    // A negative forward is refused when the source argument is 1.
    EXPECT_EQ(errorMessage([&] { pair(exp, del, 0, -1.0, 1); }), "No input forward!");
    // The option is built outside errorMessage, with method 1, so the constructor has to accept
    // styles 2 and 5 and type 2; the refusal must come from Price and the method given to it.
    auto priced = [](int style, int callPut, int method) {
        VanillaOption o(callPut, 100.0, 0.2, 1.0, 1.0, 0.05, 0.02, 100.0, style, 1, 1, 1.0, 100);
        return errorMessage([&] { o.Price(method, false); });
    };
    EXPECT_EQ(priced(0, 0, 2), "not support Trinominal or BAW!");
    EXPECT_EQ(priced(0, 1, 5), "not support Trinominal or BAW!");
    EXPECT_EQ(priced(1, 0, 5), "not support Trinominal!");
    EXPECT_EQ(priced(1, 1, 5), "not support Trinominal or BAW!");
    EXPECT_EQ(priced(2, 0, 1), "Not support BERMUDAN!");
    // Method 3 is refused for style 0 only as a European price; the American tests use it.
    EXPECT_EQ(priced(0, 0, 3), "unsupported pricing method 3");
    EXPECT_EQ(priced(1, 0, 0), "unsupported pricing method 0");
    EXPECT_EQ(priced(0, 0, 8), "unsupported pricing method 8");
    EXPECT_EQ(priced(5, 0, 1), "unsupported exercise style 5");
    EXPECT_EQ(priced(0, 2, 1), "unsupported call/put type 2");
    VanillaOption o(0, 100.0, 0.2, 1.0, 1.0, 0.05, 0.02, 100.0, 1, 4, 1, 1.0, 100);
    EXPECT_EQ(errorMessage([&] { o.DeltaPrice("gamma", 0.1, false, 4); }), "not supported fieldName!");
    EXPECT_EQ(errorMessage([&] { o.GammaPrice("", 0.1, false, 4); }), "not supported fieldName!");
    EXPECT_EQ(errorMessage([] { VanillaOption(0, 100.0, 0.0, 1.0, 1.0, 0.05, 0.02, 100.0, 0, 1, 1, 1.0, 100); }),
              "volatility must be a positive percentage!");
    EXPECT_EQ(bareText([] { VanillaOption(0, 100.0, 0.2, 1.0, 1.0, 0.05, 0.02, -5.0, 0, 1, 1, 1.0, 100); }),
              " Spot must be positive.");
}

} // namespace

namespace {

TEST(VanillaRefusals, SimulationSizes) {
    auto priced = [](int style, int method, int paths, double T) {
        VanillaOption o(1, 100.0, 0.2, T, T, 0.05, 0.02, 100.0, style, method, 1, 1.0, paths);
        return errorMessage([&] { o.Price(method, false); });
    };
    // The path count is checked before the product of paths and steps, and both ends of its range
    // are allowed.
    EXPECT_EQ(priced(0, 10, 0, 1.0), "pricing method 10 needs a path count from 1 to 100000000, not 0");
    EXPECT_EQ(priced(1, 13, 2147483647, 1.0), "pricing method 13 needs a path count from 1 to 100000000, not 2147483647");
    // Here the count is in range and the product is refused: 1000000 * 500 = 5e8.
    EXPECT_EQ(priced(1, 13, 1000000, 1.0), "pricing method 13: 1000000 paths of 500 steps are more than one pricing can simulate");
    // Steps grow with expiry, 365 a year for this method: 1e4 years give 3650000 steps, so even
    // 10000 paths make 3.65e10.
    EXPECT_EQ(priced(1, 12, 10000, 1e4), "pricing method 12: 10000 paths of 3650000 steps are more than one pricing can simulate");
    // The largest allowed count passes the first check and fails on the product, 1e8 * 365 =
    // 3.65e10.
    EXPECT_EQ(priced(0, 10, 100000000, 1.0), "pricing method 10: 100000000 paths of 365 steps are more than one pricing can simulate");
}

} // namespace
