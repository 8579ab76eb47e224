#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kez/curves/YieldCurve.hpp"
#include "kez/rateoptions/BDT.hpp"
#include "kez/rateoptions/BDTTree.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace bdt_test {

using kez::BDT;
using kez::BDTData;
using kez::BDTTree;
using kez::Date;
using kez_test::bareText;
using kez_test::errorMessage;

namespace {

const std::vector<bool> kSilent{true};

// Zero semiannual yields 4 % (1Y), 4.5 % (2Y), 5 % (5Y), short-rate volatility 15 %.
const std::vector<double> kYieldTimes{1.0, 2.0, 5.0};
const std::vector<double> kYields{0.04, 0.045, 0.05};
const std::vector<double> kVols{0.15, 0.15, 0.15};

// The zero yield the model reads at T: linear in yield x maturity between the pillars.
double handYield(double T) {
    if (T <= 1.0) return 0.04;
    if (T <= 2.0) return (0.04 * 1.0 + (T - 1.0) * (0.045 * 2.0 - 0.04 * 1.0)) / T;
    if (T <= 5.0) return (0.09 + (T - 2.0) * (0.05 * 5.0 - 0.09) / 3.0) / T;
    return 0.05;
}
double handZeroPrice(double T) { return 100.0 * std::pow(1.0 + handYield(T) / 2.0, -2.0 * T); }
double yieldOf(double price, double T) { return 2.0 * (std::pow(price / 100.0, -1.0 / (2.0 * T)) - 1.0); }

BDTTree tree(double coupon, double maturity, int optionType, const std::vector<double>& strikes,
             const std::vector<double>& exercises, int points = 50, bool embedded = false,
             const std::vector<bool>& outputs = kSilent) {
    return BDTTree(coupon, 2, maturity, optionType, embedded, 100.0, strikes, exercises, kYieldTimes, kYields, kVols, 0,
                   0, 0.04, 0.15, 0.01, 1.0, 0.0, points, outputs);
}

// The model itself, in percent, with every input that the reports show set apart.
BDT model(double coupon, int frequency, double maturity, const std::vector<double>& exercises, int points,
          const std::vector<bool>& outputs) {
    return BDT(coupon, frequency, maturity, 1, false, 100.0, std::vector<double>(exercises.size(), 90.0), exercises,
               {1.0, 2.0, 5.0}, {4.0, 4.5, 5.0}, {15.0, 15.0, 15.0}, 0, 0, 4.0, 15.0, 1.0, 1.0, 0.0, points, 0.0,
               outputs);
}

std::string pad(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}
std::string blanks(std::size_t n) { return std::string(n, ' '); }

} // namespace

// Zero bonds: the fitted lattice reprices the curve it was fitted to, a call struck 90 at
// maturity pays 10 in every state, and the spread that gives back the straight value is 0.
class BDTZeroBond : public ::testing::TestWithParam<std::pair<double, double>> {};

TEST_P(BDTZeroBond, RepricesTheCurveAndItsSpreadIsZero) {
    const double T = GetParam().first, reference = GetParam().second;
    EXPECT_NEAR(handZeroPrice(T), reference, 1e-9);
    BDTTree t = tree(0.0, T, 1, {90.0}, {T});
    EXPECT_NEAR(yieldOf(t.OptionFreePrice(), T), handYield(T), 1e-4);
    EXPECT_NEAR(t.OptionPrice(), 0.1 * t.OptionFreePrice(), 1e-12 * t.OptionFreePrice());
    EXPECT_EQ(t.Price(), t.OptionFreePrice() - t.OptionPrice());
    EXPECT_EQ(t.OptionAdjustSpread(t.OptionFreePrice()), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Maturities, BDTZeroBond,
                         ::testing::Values(std::make_pair(1.0, 96.11687812379853), std::make_pair(2.0, 91.48433452518681),
                                           std::make_pair(3.0, 86.79266411362075),
                                           std::make_pair(5.0, 78.11984017257274)));

TEST(BDTModel, ParAndZeroVolatilityInputsFitTheirTargets) {
    // A flat par curve is the same flat zero curve; zero-yield volatilities are matched step by step.
    const BDT par(0.0, 2, 3.0, 4, false, 100.0, {0.0}, {3.0}, {1.0, 5.0}, {5.0, 5.0}, {20.0, 20.0}, 1, 1, 5.0, 20.0,
                  1.0, 1.0, 0.0, 30, 0.0, kSilent);
    EXPECT_NEAR(yieldOf(par.OptionFreePrice(), 3.0), 0.05, 1e-4);
    EXPECT_FALSE(par.FitNotPerfect());
    for (int i = 1; i < par.LatticePoints(); ++i) EXPECT_NEAR(par.FittedVolatilities()[i], 0.20, 1e-4) << i;

    // A constant short-rate volatility ignores the volatility inputs.
    const BDT a(0.0, 2, 3.0, 4, false, 100.0, {0.0}, {3.0}, {1.0, 5.0}, {5.0, 5.0}, {20.0, 20.0}, 0, 0, 5.0, 20.0, 1.0,
                1.0, 0.0, 30, 0.0, kSilent);
    const BDT b(0.0, 2, 3.0, 4, false, 100.0, {0.0}, {3.0}, {1.0, 5.0}, {5.0, 5.0}, {60.0, 1.0}, 0, 0, 5.0, 20.0, 1.0,
                1.0, 0.0, 30, 0.0, kSilent);
    EXPECT_EQ(a.OptionFreePrice(), b.OptionFreePrice());
}

TEST(BDTModel, RequestsBelowTwoLatticePointsRunWithTwo) {
    for (int points : {0, 1}) EXPECT_EQ(model(0.0, 2, 1.0, {1.0}, points, kSilent).LatticePoints(), 2);
}

// An exercise level is taken only where it pays the holder: a call exercisable at years 1 to 4
// is worth at least each of its one-date calls (it was the first date's value before), puts
// likewise; a one-date option keeps its European value.
TEST(BDTModel, BermudanOptionsTakeTheHoldersBetterValue) {
    const std::vector<double> dates{1.0, 2.0, 3.0, 4.0};
    for (int type : {1, 0}) {
        SCOPED_TRACE(type);
        const double strike = type == 1 ? 100.0 : 98.0;
        const BDTTree all = tree(0.05, 5.0, type, std::vector<double>(4, strike), dates);
        double best = 0.0;
        for (double date : dates) {
            const double one = tree(0.05, 5.0, type, {strike}, {date}).OptionPrice();
            // Calls count positive, puts (which the holder of the bond owns) negative.
            if (type == 1) EXPECT_GE(all.OptionPrice(), one - 1e-12) << date;
            else EXPECT_LE(all.OptionPrice(), one + 1e-12) << date;
            if (std::fabs(one) > std::fabs(best)) best = one;
        }
        EXPECT_GT(std::fabs(all.OptionPrice()), std::fabs(best) + 0.01);
    }
}

// Exercise times that round to one step keep the strike of the first of them.
TEST(BDTModel, OneStepOneStrike) {
    EXPECT_EQ(tree(0.05, 5.0, 1, {99.0, 90.0}, {2.0, 2.01}).OptionPrice(), tree(0.05, 5.0, 1, {99.0}, {2.0}).OptionPrice());
}

// The fit depends on the inputs only: a valuation at another spread keeps it, and coming back to
// a spread gives back its values to the bit.
TEST(BDTModel, FitIsKeptAcrossSpreads) {
    BDT m = model(5.0, 2, 5.0, {1.0, 2.0}, 40, kSilent);
    const std::vector<double> fitted = m.FittedYields();
    const double free = m.OptionFreePrice(), option = m.OptionPrice();
    m.setTreeSpread(0.01);
    EXPECT_LT(m.OptionFreePrice(), free);
    EXPECT_EQ(m.FittedYields(), fitted);
    m.setTreeSpread(0.0);
    EXPECT_EQ(m.OptionFreePrice(), free);
    EXPECT_EQ(m.OptionPrice(), option);
}

// A coupon within half a step of time 0 is paid before the valuation: it enters neither value,
// so embedded mode nets to 0 and a worthless option leaves the bond whole.
TEST(BDTModel, StepZeroCashFlowStaysOutOfBothValues) {
    // Semiannual coupons of 5 at 1.01, 0.51 and 0.01 years; 0.01 rounds to step 0 of 50 steps
    // of 0.0202 (and 0.51 to step 25, time 0.505).
    const BDTTree embedded = tree(0.10, 1.01, 1, {100.0}, {1.0}, 50, true);
    EXPECT_EQ(embedded.OptionPrice(), embedded.OptionFreePrice());
    EXPECT_EQ(embedded.Price(), 0.0);
    const double dirtyless =
        105.0 * std::pow(1.0 + handYield(1.01) / 2.0, -2.0 * 1.01) + 5.0 * std::pow(1.0 + 0.04 / 2.0, -2.0 * 0.505);
    EXPECT_NEAR(embedded.OptionFreePrice(), dirtyless, 2e-4 * dirtyless);

    const BDTTree worthless = tree(0.10, 1.01, 4, {100.0}, {1.0});
    EXPECT_EQ(worthless.OptionPrice(), 0.0);
    EXPECT_EQ(worthless.Price(), worthless.OptionFreePrice());
}

// Spread sensitivities of a zero bond against the per-step discounting by hand: with
// P(s) = E[prod 1 / (1 + (R + s) dt)], -P'/P ~ T / (1 + r dt) and P''/P ~ (T² + T dt) / (1 + r dt)².
TEST(BDTTree, SpreadSensitivitiesOfAZeroBond) {
    const double T = 5.0, dt = 0.1, r = 0.05, bump = 1e-4;
    BDTTree t = tree(0.0, T, 4, {0.0}, {T});
    const double price = t.OptionFreePrice();
    const double D = t.Duration(price, bump);
    EXPECT_NEAR(D, T / (1.0 + r * dt), 0.01);
    EXPECT_NEAR(t.Convexity(price, bump), 0.5 * (T * T + T * dt) / ((1.0 + r * dt) * (1.0 + r * dt)), 0.15);
    const double pvbp = t.PVBP(price, bump);
    EXPECT_NEAR(pvbp, -D * bump * price, 1e-3 * std::fabs(pvbp));
    EXPECT_EQ(t.DV01(price, bump, 1e6), 1e4 * pvbp);
    // The tolerance and iteration count of a sensitivity do not reach its spread search.
    BDTTree other = tree(0.0, T, 4, {0.0}, {T});
    EXPECT_EQ(other.Duration(price, bump, 1e-12, 1), D);
}

// Requests whose price x bump agree are different requests.
TEST(BDTTree, SensitivityCachesAreKeyedByPriceAndBump) {
    BDTTree t = tree(0.0, 5.0, 4, {0.0}, {5.0});
    const double price = t.OptionFreePrice();
    const double first = t.Duration(price, 1e-4);
    const double second = t.Duration(price / 2.0, 2e-4);
    BDTTree fresh = tree(0.0, 5.0, 4, {0.0}, {5.0});
    EXPECT_EQ(second, fresh.Duration(price / 2.0, 2e-4));
    EXPECT_GT(first - second, 0.03);
}

TEST(BDTTree, SpreadSearches) {
    BDTTree t = tree(0.05, 5.0, 1, std::vector<double>(4, 100.0), {1.0, 2.0, 3.0, 4.0});
    // The straight value at the spread found is the price asked for; a nearby price shares it.
    const double oas = t.OptionAdjustSpread(99.0);
    const BDT at(5.0, 2, 5.0, 1, false, 100.0, std::vector<double>(4, 100.0), {1.0, 2.0, 3.0, 4.0}, {1.0, 2.0, 5.0},
                 {4.0, 4.5, 5.0}, {15.0, 15.0, 15.0}, 0, 0, 4.0, 15.0, 1.0, 1.0, 0.0, 50, oas, kSilent);
    EXPECT_NEAR(at.OptionFreePrice(), 99.0, 1e-5);
    EXPECT_EQ(t.OptionAdjustSpread(99.000000001), oas);
    // The discount spread matches the value net of the option instead.
    const double discount = t.BinaryTreeDiscountSpread(97.0);
    const BDT net(5.0, 2, 5.0, 1, false, 100.0, std::vector<double>(4, 100.0), {1.0, 2.0, 3.0, 4.0}, {1.0, 2.0, 5.0},
                  {4.0, 4.5, 5.0}, {15.0, 15.0, 15.0}, 0, 0, 4.0, 15.0, 1.0, 1.0, 0.0, 50, discount, kSilent);
    EXPECT_NEAR(net.Price(), 97.0, 1e-5);
    EXPECT_EQ(bareText([&] { t.OptionAdjustSpread(98.0, 1e-15, 3); }),
              "bisection method: max number interation reached!");
    // The construction-time results stay.
    EXPECT_EQ(t.OptionFreePrice(), tree(0.05, 5.0, 1, std::vector<double>(4, 100.0), {1.0, 2.0, 3.0, 4.0}).OptionFreePrice());
}

// No spread in [-0.9, 0.9] reaches the price: the spread is -1, remembered, and the
// sensitivities refuse rather than value the tree at -1.
TEST(BDTTree, PriceWithoutSpreadRaisesInTheSensitivities) {
    BDTTree t = tree(0.0, 5.0, 4, {0.0}, {5.0});
    EXPECT_EQ(t.OptionAdjustSpread(0.5), -1.0);
    EXPECT_EQ(t.OptionAdjustSpread(0.5), -1.0);
    EXPECT_EQ(t.BinaryTreeDiscountSpread(0.5), -1.0);
    const std::string text = "no tree spread in [-0.9, 0.9] gives the price 0.5";
    EXPECT_EQ(errorMessage([&] { t.Duration(0.5, 1e-4); }), text);
    EXPECT_EQ(errorMessage([&] { t.Convexity(0.5, 1e-4); }), text);
    EXPECT_EQ(errorMessage([&] { t.PVBP(0.5, 1e-4); }), text);
    EXPECT_EQ(errorMessage([&] { t.DV01(0.5, 1e-4, 1e6); }), text);
}

TEST(BDTTree, NaNPriceOrBumpAnswersNaN) {
    BDTTree t = tree(0.0, 5.0, 4, {0.0}, {5.0});
    const double nan = std::numeric_limits<double>::quiet_NaN(), price = t.OptionFreePrice();
    EXPECT_TRUE(std::isnan(t.OptionAdjustSpread(nan)));
    EXPECT_TRUE(std::isnan(t.BinaryTreeDiscountSpread(nan)));
    EXPECT_TRUE(std::isnan(t.Duration(nan, 1e-4)));
    EXPECT_TRUE(std::isnan(t.Convexity(price, nan)));
    EXPECT_TRUE(std::isnan(t.PVBP(nan, 1e-4)));
    EXPECT_TRUE(std::isnan(t.DV01(price, nan, 1e6)));
    // Nothing of it was remembered.
    EXPECT_EQ(t.OptionAdjustSpread(price), 0.0);
}

TEST(BDTTree, DatedAndCurveInputs) {
    const Date value("2025-01-15");
    const kez::DayCounter act365(kez::DayCounter::Act365Fixed);
    const BDTData data({value + 365, value + 730, value + 1825}, kYields, kVols, 0, 0);
    const BDTTree dated(0.05, 2, value, value + 1825, 1, false, 100.0, {100.0}, {value + 730}, data, 0.04, 0.15, 0.01,
                        1.0, 0.0, 50, act365, kSilent);
    EXPECT_EQ(dated.Price(), tree(0.05, 5.0, 1, {100.0}, {2.0}).Price());

    // The curve's continuous zero rate is read as the semiannual yield.
    const kez::YieldCurve flat(value, {value + 365, value + 3650}, {0.05, 0.05}, kez::Continuous, 1, 2);
    const BDTTree onCurve(value, 0.0, 2, value + 1095, 4, false, 100.0, {0.0}, {value + 1095}, flat, 0.01, 1.0, 0.0,
                          30, act365, 0, 0, 0.0, 0.0, 0, kSilent);
    EXPECT_NEAR(yieldOf(onCurve.OptionFreePrice(), 3.0), 0.05, 1e-4);
}

TEST(BDTTree, BadInputRaisesNamedFailures) {
    EXPECT_EQ(errorMessage([] { tree(0.05, 5.0, 1, {100.0}, {2.0}, 201); }), "latticePoints must <=200!");
    EXPECT_EQ(tree(0.0, 1.0, 4, {0.0}, {1.0}, 200).Model().LatticePoints(), 200);
    EXPECT_EQ(bareText([] { tree(0.05, 5.0, 1, {100.0, 100.0}, {2.0, 1.0}); }), "option exercise time not sorted!");
    EXPECT_NO_THROW(tree(0.05, 5.0, 1, {100.0, 100.0, 100.0}, {1.0, 1.0, 2.0}));
    EXPECT_EQ(bareText([] {
                  BDTTree(0.05, 2, 5.0, 1, false, 100.0, {100.0}, {2.0}, {2.0, 1.0}, {0.04, 0.05}, {0.1, 0.1}, 0, 0,
                          0.04, 0.15, 0.01, 1.0, 0.0, 50, kSilent);
              }),
              "yield date time not sorted!");
    EXPECT_EQ(errorMessage([] {
                  BDTTree(0.05, 0, 5.0, 1, false, 100.0, {100.0}, {2.0}, kYieldTimes, kYields, kVols, 0, 0, 0.04,
                          0.15, 0.01, 1.0, 0.0, 50, kSilent);
              }),
              "Coupon frequency must be greater or equal than zero.");
    EXPECT_EQ(bareText([] { tree(0.05, 5.0, 1, {}, {}); }),
              "BDT::setTreeSpread: m_exerciseTimes is empty! Cannot access m_exerciseTimes[0].");
    EXPECT_EQ(errorMessage([] { tree(0.05, 5.0, 1, {100.0}, {2.0}, 50, false, {}); }),
              "Ouputs option size(7): silence(global), data, yldcrv, lattice_yldcve, diagnostics, lattice, results!");

    const Date value("2025-01-15");
    const kez::DayCounter act365(kez::DayCounter::Act365Fixed);
    EXPECT_EQ(errorMessage([&] { BDTData({value + 365}, {0.04, 0.05}, {0.1}, 0, 1); }),
              "date, rate, and date size should be equal!");
    const BDTData data({value + 365, value + 1825}, {0.04, 0.05}, {0.15, 0.15}, 0, 1);
    const auto dated = [&](int frequency, const std::vector<double>& strikes, const std::vector<Date>& dates) {
        BDTTree(0.05, frequency, value, value + 1825, 1, false, 100.0, strikes, dates, data, 0.04, 0.15, 0.01, 1.0,
                0.0, 50, act365, kSilent);
    };
    EXPECT_EQ(errorMessage([&] { dated(2, {100.0, 100.0}, {value + 730}); }),
              "Option strike size should be equal with exercise date!");
    EXPECT_EQ(errorMessage([&] { dated(0, {100.0}, {value + 730}); }),
              "Coupon frequency must be greater or equal than zero.");
    EXPECT_EQ(errorMessage([&] { dated(2, {100.0}, {value + 1826}); }), "Bond Matures before Option Expires");
}

// The checks that ended the process raise with the message it printed.
TEST(BDTModel, FormerProcessEndingChecksRaise) {
    EXPECT_EQ(errorMessage([] { tree(0.05, 5.0, 1, {100.0}, {5.5}); }), "Bond Matures before Option Expires");
    EXPECT_EQ(errorMessage([] { model(5.0, 0, 5.0, {1.0}, 10, kSilent); }),
              "Coupon Frequency Must be Positive for Coupon Bond");
    EXPECT_EQ(errorMessage([] { model(0.0, 2, 100.5, {1.0}, 10, kSilent); }),
              "Par Bond to Zero Conversion Can Handle Only 100 Years");
    EXPECT_NO_THROW(model(0.0, 2, 100.0, {1.0}, 10, kSilent));
}

// A lognormal lattice has no negative or missing yields: they are refused by name, not left to a
// fit that grows the lattice until it gives up.
TEST(BDTModel, YieldsItCannotFitRaise) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, const char*> cases[] = {{-0.01, "BDT rates must be positive: yield -1% at 1 years"},
                                                    {nan, "BDT rates must be positive: yield nan% at 1 years"}};
    for (const auto& [y, text] : cases) {
        EXPECT_EQ(errorMessage([&] {
                      BDTTree(0.0, 2, 2.0, 4, false, 100.0, {0.0}, {2.0}, {1.0, 5.0}, {y, 0.03}, {0.1, 0.1}, 0, 0,
                              0.02, 0.15, 0.01, 1.0, 0.0, 10, kSilent);
                  }),
                  text)
            << y;
    }
}

// Reports: printf layouts, compared whole where their numbers are known by hand.
TEST(BDTReports, InputDataReport) {
    testing::internal::CaptureStdout();
    BDT(5.0, 2, 2.5, 0, false, 100.0, {98.0}, {1.0}, {1.0, 3.0}, {4.0, 5.0}, {20.0, 18.0}, 1, 2, 3.5, 22.0, 1.0, 1.5,
        0.25, 1, 0.0, {false, true, false, false, false, false, false});
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string expected =
        blanks(20) + " I n p u t    D a t a\n" +                                         //
        "\n" + blanks(20) + " A. Bond Particulars\n" +                                  //
        pad("Bond Maturity", 30) + " 2 years 183 days\n" +                              //
        pad("Coupon Rate ", 30) + "     5.0000%\n" +                                    //
        pad("Coupon Frequency ", 30) + "          2\n" +                                //
        pad("Redemption Value", 30) + "     100.00\n" +                                 //
        "\n" + blanks(20) + " B. Yield Curve\n" +                                       //
        pad("Short Rate", 30) + "     3.5000%\n" +                                      //
        pad("Short Rate Volatility", 30) + "    22.0000%\n" +                           //
        pad("Yield/Volatility Curve", 30) + "   Maturity      Yield Volatility\n" +     //
        " " + blanks(40) + " (Par Bond) (Par Bond)\n" +                                 //
        blanks(30) + "       1.00      4.00%     20.00%\n" +                            //
        blanks(30) + "       3.00      5.00%     18.00%\n" +                            //
        pad("Minimum Local Volatility", 30) + "     1.0000%\n" +                        //
        "Weightage (Yield v. Volatility)     1.5000\n" +                                //
        pad("Spread above Yield Curve", 30) + "     0.2500%\n" +                        //
        "\n" + blanks(20) + "C. Option Particulars\n" +                                 //
        pad("Option Type", 30) + "        Put\n" +                                      //
        pad("Exercise Price", 30) + "    98.0000\n" +                                   //
        pad("Expires at Time", 30) + "     1.0000\n" +                                  //
        pad("Exercise at or after Time", 30) + "     1.0000\n" +                        //
        "\n" + blanks(20) + " D. Computation and Outputs\n" +                           //
        pad("No of Lattice Points", 30) + "          1\n" +                             //
        "No of Lattice Points Changed to           2\n" +                               //
        "Outputs:\n" + blanks(5) + "Data. \n" +                                         //
        "\n";
    ASSERT_GE(out.size(), expected.size()) << out;
    EXPECT_EQ(out.substr(0, expected.size()), expected);
    // Then the root of the lattice, once.
    const std::string root = "Step = 0 (Time = 0.000). Legend: \n[Rate, Bond, Option]\n";
    EXPECT_EQ(out.substr(expected.size(), root.size()), root);
}

TEST(BDTReports, YieldCurveAndLatticeOfTheLastStep) {
    testing::internal::CaptureStdout();
    BDT(0.0, 2, 1.0, 1, false, 100.0, {90.0}, {1.0}, {1.0}, {5.0}, {15.0}, 0, 0, 5.0, 15.0, 1.0, 1.0, 0.0, 2, 0.0,
        {false, false, true, false, false, false, false});
    // A flat semiannual zero curve is its own par curve.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), blanks(20) + " Y i  e l d   C u r v e\n\n" +
                                                          "  Maturity  ZeroYield   ParYield\n" +
                                                          "      0.50      5.00%      5.00%\n" +
                                                          "      1.00      5.00%      5.00%\n\n");

    testing::internal::CaptureStdout();
    BDT(0.0, 2, 1.0, 1, false, 100.0, {90.0}, {1.0}, {1.0}, {5.0}, {15.0}, 0, 0, 5.0, 15.0, 1.0, 1.0, 0.0, 2, 0.0,
        {false, false, false, false, false, true, false});
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string top = blanks(25) + " L a t t i c e\n\n" + "Step = 2 (Time = 1.000). Legend: \n[Rate, Bond, Option]\n" +
                            "[0.00%, 100, 10]  \n[0.00%, 100, 10]  \n[0.00%, 100, 10]  \n\n";
    EXPECT_EQ(out.substr(0, top.size()), top);
    EXPECT_NE(out.find("step 1: snew =(O) "), std::string::npos);
    // The call at maturity is no level that the rollback exercises.
    EXPECT_EQ(out.find("\n!Option on this level"), std::string::npos);
}

TEST(BDTReports, SwitchesChooseTheReports) {
    const auto run = [](const std::vector<bool>& outputs) {
        testing::internal::CaptureStdout();
        model(0.0, 2, 1.0, {0.5}, 2, outputs);
        return testing::internal::GetCapturedStdout();
    };
    EXPECT_EQ(run({true}), "");
    const std::string all = run({false});
    for (const char* heading : {"I n p u t    D a t a", "Y i  e l d   C u r v e", "Yield and Volatility Curve Diagnostics",
                                "Lattice-point-wise Yield Curve", "L a t t i c e", "step 0: bnew", "V a l u a t i o n"})
        EXPECT_NE(all.find(heading), std::string::npos) << heading;
    // Only the valuation; two steps with the expiry at step 1 estimate one delta and one duration.
    const std::string results = run({false, false, false, false, false, false, true});
    EXPECT_EQ(results.rfind(blanks(10) + " V a l u a t i o n \n\n", 0), 0u) << results;
    EXPECT_EQ(results.find("I n p u t"), std::string::npos);
    EXPECT_NE(results.find("\nDelta   "), std::string::npos);
    EXPECT_NE(results.find("\nStochastic Duration   "), std::string::npos);
    const std::string tail = "Lattice too coarse.  Gamma and Theta not estimated\n";
    EXPECT_EQ(results.substr(results.size() - tail.size()), tail);
}

// A two-step lattice built by hand: half-year steps on the flat 4 % semiannual curve below one
// year, a one-year zero bond and an option exercisable at half a year (step 1). The root rate is
// r0 = (1.02 - 1) / 0.5; step 1 has rates r1 and r1 / k with k = exp(2 * 0.15 * sqrt(0.5)) (the
// constant short-rate volatility) and r1 chosen so the tree reprices the one-year zero bond.
// The option value is signed so that Price = OptionFreePrice - OptionPrice is the bond with its
// option: a call the issuer holds is subtracted, a put the bondholder holds (valued negative) adds.
struct HandTreeCase {
    const char* name;
    int optionType;
    double strike;
    bool embedded;
};

class BDTHandTree : public ::testing::TestWithParam<HandTreeCase> {};

TEST_P(BDTHandTree, MatchesAPlainBackwardInduction) {
    const HandTreeCase& c = GetParam();
    const double dt = 0.5;
    const double r0 = (1.02 - 1.0) / dt;
    const double k = std::exp(2.0 * 0.15 * std::sqrt(dt));
    const double zero1 = 100.0 / (1.02 * 1.02);
    auto treePrice = [&](double r1) {
        return 0.5 * (100.0 / (1.0 + r1 * dt) + 100.0 / (1.0 + r1 / k * dt)) / (1.0 + r0 * dt);
    };
    double lo = 1e-6, hi = 1.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (treePrice(mid) > zero1 ? lo : hi) = mid;
    }
    const double r1 = 0.5 * (lo + hi);
    const double b[2] = {100.0 / (1.0 + r1 * dt), 100.0 / (1.0 + r1 / k * dt)};
    const double straight = 0.5 * (b[0] + b[1]) / (1.0 + r0 * dt);
    double payoff[2];
    for (int j = 0; j < 2; ++j)
        payoff[j] = c.optionType == 1 ? std::max(b[j] - c.strike, 0.0) : -std::max(c.strike - b[j], 0.0);
    const double option = c.embedded ? straight : 0.5 * (payoff[0] + payoff[1]) / (1.0 + r0 * dt);

    BDT m(0.0, 2, 1.0, c.optionType, c.embedded, 100.0, {c.strike}, {0.5}, {1.0, 2.0, 5.0}, {4.0, 4.5, 5.0},
          {15.0, 15.0, 15.0}, 0, 0, 4.0, 15.0, 1.0, 1.0, 0.0, 2, 0.0, kSilent);
    ASSERT_EQ(m.LatticePoints(), 2);
    // The fit stops within 1e-4 of the target yield: a few thousandths on a bond of 100.
    const double tol = 5e-3;
    EXPECT_NEAR(m.OptionFreePrice(), straight, tol);
    EXPECT_NEAR(m.OptionPrice(), option, tol);
    EXPECT_DOUBLE_EQ(m.Price(), m.OptionFreePrice() - m.OptionPrice());
    if (c.embedded) {
        EXPECT_EQ(m.Price(), 0.0);
    } else if (c.optionType == 1) {
        EXPECT_GE(m.OptionPrice(), 0.0);
        EXPECT_LE(m.Price(), m.OptionFreePrice());
    } else {
        EXPECT_LE(m.OptionPrice(), 0.0);
        EXPECT_GE(m.Price(), m.OptionFreePrice());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BDTHandTree,
    ::testing::Values(HandTreeCase{"CallInTheMoneyAtTheLowNode", 1, 98.0, false},
                      HandTreeCase{"PutInTheMoneyAtTheHighNode", 0, 98.0, false},
                      // Put far above the bond: the holder sells at 1000 in half a year, so the bond
                      // with its put is worth 1000 / 1.02 and the put that less the straight bond.
                      HandTreeCase{"PutStruckAt1000", 0, 1000.0, false},
                      HandTreeCase{"CallStruckAt1000", 1, 1000.0, false},
                      HandTreeCase{"PutOutOfTheMoneyAt90", 0, 90.0, false},
                      // Embedded mode rolls the options back like the bond.
                      HandTreeCase{"Embedded", 1, 98.0, true}),
    [](const ::testing::TestParamInfo<HandTreeCase>& info) { return std::string(info.param.name); });

}  // namespace bdt_test
}  // namespace
