#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/engines/CudaDevice.hpp"
#include "kez/engines/TargetRedemptionForward.hpp"
#include "kez/fxvol/VolatilitySurface.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace target_redemption_forward_test {

namespace {

using namespace kez;

// Expiries half a day past days 36, 73 and 109, so that the truncated maturity days are those.
const std::vector<double> kExpirys{36.5 / 365, 73.5 / 365, 109.5 / 365};

struct FlatCase {
    const char* name;
    int buySell;
    int style;
    double bonus;
    double expected;
};

// Zero volatility and zero drift: every path stays at 100. Strike 98, target 5, leverage 2, unit
// discounts: the gains 2, 2, 2 knock out at the third fixing (sum 6 >= 5).
class FlatTarf : public ::testing::TestWithParam<FlatCase> {};

TEST_P(FlatTarf, PricesTheFlatPathInEveryMode) {
    const FlatCase& c = GetParam();
    TargetRedemptionForward tarf(100.0, 98.0, 5.0, 2.0, c.buySell, kExpirys, {0.1, 0.2, 0.3}, {0.0, 0.0, 0.0},
                                 {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, c.style, 1.0, c.bonus, 200);
    EXPECT_NEAR(tarf.Price(0), c.expected, 1e-12);
    EXPECT_NEAR(tarf.Price(1), c.expected, 1e-12);
    EXPECT_NEAR(tarf.Price(3), c.expected, 1e-5);
    EXPECT_NEAR(tarf.Price(7), c.expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, FlatTarf,
    ::testing::Values(FlatCase{"fullPayment", -1, 0, 0.0, 6.0}, FlatCase{"knockOutFixingPaysNothing", -1, 1, 0.0, 4.0},
                      FlatCase{"paysUpToTarget", -1, 2, 0.0, 5.0}, FlatCase{"bonus", -1, 2, 0.5, 5.5},
                      // Seller: every fixing loses 2 x (98 - 100), the deal never knocks out; position 12.
                      FlatCase{"seller", 1, 0, 0.0, 12.0}),
    [](const ::testing::TestParamInfo<FlatCase>& i) { return std::string(i.param.name); });

TEST(TargetRedemptionForward, DiscountsAtTheAccrualRate) {
    // accRate = undRate = 0.03: no drift, discounts exp(-0.03 t) at t = 0.1, 0.2, 0.3.
    TargetRedemptionForward tarf(100.0, 98.0, 5.0, 2.0, -1, kExpirys, {0.1, 0.2, 0.3}, {0.03, 0.03, 0.03},
                                 {0.03, 0.03, 0.03}, {0.0, 0.0, 0.0}, 0, 1.0, 0.0, 100);
    EXPECT_NEAR(tarf.Discounts()[1], std::exp(-0.03 * 0.2), 1e-15);
    EXPECT_NEAR(tarf.Price(0), 5.9641256767, 1e-10);
}

TEST(TargetRedemptionForward, PivotOnTheFlatPath) {
    // At the pivot the low side counts: 100 - 97 = 3 a fixing; the sum 9 exceeds 6 at the third.
    PivotTargetRedemptionForward pivot(100.0, 103.0, 100.0, 97.0, 6.0, 2.0, -1, kExpirys, {0.1, 0.2, 0.3},
                                       {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, 0, 1.0, 100);
    EXPECT_NEAR(pivot.Price(0), 9.0, 1e-12);
    EXPECT_NEAR(pivot.Price(1), 9.0, 1e-12);
    EXPECT_NEAR(pivot.Price(3), 9.0, 1e-5);
    // Reaching the target exactly does not knock out: target 9 keeps all three fixings (style 1 too).
    PivotTargetRedemptionForward exact(100.0, 103.0, 100.0, 97.0, 9.0, 2.0, -1, kExpirys, {0.1, 0.2, 0.3},
                                       {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, 1, 2.0, 100);
    EXPECT_NEAR(exact.Price(0), 2.0 * 9.0, 1e-12);
}

// A deterministic path with drift: S_d = 100 exp(0.04 d / 365), strike 98, target 5, buyer of the
// level. Gains 100 e^{0.04 d/365} - 98 at d = 30, 60, 90, 120; the sum reaches 5 at the third fixing.
TEST(TargetRedemptionForward, ZeroVolatilityAgainstHandFormula) {
    const double rd = 0.05, rf = 0.01;
    const std::vector<double> expirys{30.5 / 365, 60.5 / 365, 90.5 / 365, 120.5 / 365};
    std::vector<double> settlements;
    for (double t : expirys) settlements.push_back(t + 2.0 / 365);
    const auto level = [&](int d) { return 100.0 * std::exp((rd - rf) * d / 365.0); };
    const auto df = [&](int i) { return std::exp(-rd * settlements[static_cast<std::size_t>(i)]); };
    const double g1 = level(30) - 98.0, g2 = level(60) - 98.0, g3 = level(90) - 98.0;
    ASSERT_LT(g1 + g2, 5.0);
    ASSERT_GE(g1 + g2 + g3, 5.0);
    const double full = g1 * df(0) + g2 * df(1) + g3 * df(2);
    const double expected[3] = {full, g1 * df(0) + g2 * df(1), g1 * df(0) + g2 * df(1) + (5.0 - g1 - g2) * df(2)};
    const std::vector<double> acc(4, rd), und(4, rf), vols(4, 0.0);
    for (int style = 0; style < 3; ++style) {
        TargetRedemptionForward tarf(100.0, 98.0, 5.0, 3.0, -1, expirys, settlements, acc, und, vols, style, 1.0, 0.0,
                                     50);
        EXPECT_NEAR(tarf.Price(0), expected[style], 1e-10) << style;
        // Single-precision levels drift by about 1e-5 relative over 90 daily steps.
        EXPECT_NEAR(tarf.Price(3), expected[style], 2e-3) << style;
    }
    // The seller loses leverage x (level - strike) at every fixing and never knocks out.
    double seller = 0.0;
    for (int i = 0; i < 4; ++i) seller += 3.0 * (98.0 - level(30 * (i + 1))) * df(i);
    TargetRedemptionForward short_(100.0, 98.0, 5.0, 3.0, 1, expirys, settlements, acc, und, vols, 0, 1.0, 0.0, 50);
    EXPECT_NEAR(short_.Price(0), -seller, 1e-10);

    // No knock-out (target far away): price sum (100 e^{mu t_i} - 98) df_i, Delta sum e^{mu t_i} df_i,
    // Rho(rf) per 1%: -sum 100 e^{mu t_i} (t_i) df_i / 100 with t_i the days / 365.
    TargetRedemptionForward far(100.0, 98.0, 1e6, 3.0, -1, expirys, settlements, acc, und, vols, 0, 1.0, 0.0, 50);
    double delta = 0.0, rhoF = 0.0, price = 0.0;
    for (int i = 0; i < 4; ++i) {
        const int d = 30 * (i + 1);
        price += (level(d) - 98.0) * df(i);
        delta += level(d) / 100.0 * df(i);
        rhoF -= level(d) * d / 365.0 * df(i) / 100.0;
    }
    EXPECT_NEAR(far.Price(0), price, 1e-10);
    EXPECT_NEAR(far.Delta(false, 0), delta, 1e-7);
    EXPECT_NEAR(far.Delta(true, 0), delta - price / 100.0, 1e-7);
    EXPECT_NEAR(far.Rho(false, 0), rhoF, 1e-7);
    EXPECT_NEAR(far.Gamma(false, 0), 0.0, 1e-4);
}

TEST(TargetRedemptionForward, BumpsAndGreeksLeaveTheProductAsBefore) {
    const std::vector<double> expirys{0.25, 0.5, 0.75, 1.0};
    TargetRedemptionForward tarf(100.0, 99.0, 4.0, 2.0, -1, expirys, expirys, std::vector<double>(4, 0.03),
                                 std::vector<double>(4, 0.01), std::vector<double>(4, 0.1), 0, 1.0, 0.0, 2000);
    const double p0 = tarf.Price(0), p1 = tarf.Price(1);
    EXPECT_EQ(tarf.Price(0), p0);
    EXPECT_EQ(tarf.Price(1), p1);
    EXPECT_NEAR(p0, p1, 1.5); // different random streams
    const std::vector<int> days = tarf.MaturityDays();
    const std::vector<double> discounts = tarf.Discounts();
    for (int mode : {0, 1}) {
        (void)tarf.Delta(true, mode);
        (void)tarf.Gamma(true, mode);
        const double vega = tarf.Vega(false, mode);
        (void)tarf.Theta(true, mode);
        (void)tarf.Rho(true, mode);
        (void)tarf.Rho(false, mode);
        EXPECT_TRUE(std::isfinite(vega));
    }
    EXPECT_EQ(tarf.Price(0), p0);
    EXPECT_EQ(tarf.Price(1), p1);
    EXPECT_EQ(tarf.MaturityDays(), days);
    EXPECT_EQ(tarf.Discounts(), discounts);
    // Time lengthens every expiry: the bumped product has later maturity days.
    EXPECT_NE(tarf.PriceWithBump("time", 10.0 / 365, 0), p0);
    EXPECT_EQ(tarf.PriceWithBump("spot", 0.0, 0), p0);
    EXPECT_THROW(tarf.PriceWithBump("Spot", 1.0, 0), Error);
    EXPECT_EQ(tarf.Price(0), p0);
    EXPECT_EQ(tarf.PriceWithBump("time", -2.0, 0), 0.0);
}

TEST(TargetRedemptionForward, ImpliedStrikeAndTargetRepriceWithinTolerance) {
    const std::vector<double> expirys{0.25, 0.5, 0.75, 1.0};
    const std::vector<double> acc(4, 0.03), und(4, 0.01), vols(4, 0.1);
    const double tol = 0.02;
    TargetRedemptionForward reference(100.0, 99.0, 4.0, 2.0, -1, expirys, expirys, acc, und, vols, 2, 1.0, 0.0, 2000);
    const double price = reference.Price(0);
    TargetRedemptionForward guess(100.0, 95.0, 4.0, 2.0, -1, expirys, expirys, acc, und, vols, 2, 1.0, 0.0, 2000);
    const double K = guess.StrikeImpliedFromPrice(price, 0, tol, 80);
    TargetRedemptionForward atK(100.0, K, 4.0, 2.0, -1, expirys, expirys, acc, und, vols, 2, 1.0, 0.0, 2000);
    EXPECT_NEAR(atK.Price(0), price, tol);
    EXPECT_NEAR(K, 99.0, 0.5);

    TargetRedemptionForward longer(100.0, 99.0, 8.0, 2.0, -1, expirys, expirys, acc, und, vols, 2, 1.0, 0.0, 2000);
    const double priceAt8 = longer.Price(0);
    const double T = reference.TargetImpliedFromPrice(priceAt8, 0, tol, 80);
    TargetRedemptionForward atT(100.0, 99.0, T, 2.0, -1, expirys, expirys, acc, und, vols, 2, 1.0, 0.0, 2000);
    EXPECT_NEAR(atT.Price(0), priceAt8, tol);

    // A price no strike in [60, 120] reaches is an Error, not a number.
    EXPECT_THROW(guess.StrikeImpliedFromPrice(1e6, 0, tol, 40), Error);
    EXPECT_THROW(guess.TargetImpliedFromPrice(1e9, 0, tol, 40), Error);
    EXPECT_THROW(guess.StrikeImpliedFromPrice(price, 0, tol, 1), Error);

    PivotTargetRedemptionForward pivotRef(100.0, 104.0, 100.0, 96.0, 10.0, 2.0, -1, expirys, expirys, acc, und,
                                          vols, 2, 1.0, 2000);
    PivotTargetRedemptionForward pivotGuess(100.0, 101.0, 100.0, 99.0, 10.0, 2.0, -1, expirys, expirys, acc, und,
                                            vols, 2, 1.0, 2000);
    const double w = pivotGuess.StrikeImpliedFromPrice(pivotRef.Price(0), 0, tol, 80);
    PivotTargetRedemptionForward atW(100.0, 100.0 + w, 100.0, 100.0 - w, 10.0, 2.0, -1, expirys, expirys, acc, und,
                                     vols, 2, 1.0, 2000);
    EXPECT_NEAR(atW.Price(0), pivotRef.Price(0), tol);
}

// The strike searches keep their iteration trace: a header, one line per bisection step in fixed
// columns (3, 19, 17 and 22 wide, ten significant digits) with the bracket before the step, and for
// the forward's own search the root, its residual and the time taken. The caller's stream is left
// with its own number format.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

std::string tenDigits(double x) {
    std::ostringstream out;
    out << std::setprecision(10) << x;
    return out.str();
}

// Checks the header and the step lines from lines[0]; returns the index after the last step.
std::size_t checkSteps(const std::vector<std::string>& lines, double lower, double upper, double tolerance) {
    EXPECT_GE(lines.size(), 3u);
    if (lines.size() < 3) return lines.size();
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "iterations (i)lower strike    upper strikeSchedRatioForward.Price()");
    std::size_t k = 2;
    double residual = 0.0;
    for (; k < lines.size() && !lines[k].empty(); ++k) {
        const std::string& line = lines[k];
        EXPECT_EQ(line.size(), 61u) << line;
        if (line.size() != 61u) break;
        EXPECT_EQ(std::stoi(line.substr(0, 3)), static_cast<int>(k - 1));
        // The bracket halves from its ends: each step keeps one end and moves the other to the mid point.
        EXPECT_EQ(line.substr(3, 19), std::string(19 - tenDigits(lower).size(), ' ') + tenDigits(lower)) << line;
        EXPECT_EQ(line.substr(22, 17), std::string(17 - tenDigits(upper).size(), ' ') + tenDigits(upper)) << line;
        residual = std::stod(line.substr(39));
        const double mid = 0.5 * (lower + upper);
        if (k + 1 < lines.size() && !lines[k + 1].empty()) {
            const double nextLower = std::stod(lines[k + 1].substr(3, 19));
            (std::fabs(nextLower - mid) <= 1e-9 * mid ? lower : upper) = mid;
        }
    }
    EXPECT_GT(k, 2u);
    EXPECT_LE(std::fabs(residual), tolerance);
    return k;
}

TEST(TargetRedemptionForward, StrikeSearchesWriteTheirTrace) {
    const std::vector<double> expirys{0.25, 0.5, 0.75, 1.0};
    const std::vector<double> acc(4, 0.03), und(4, 0.01), vols(4, 0.1);
    const double tol = 0.02;
    TargetRedemptionForward reference(100.0, 99.0, 4.0, 2.0, -1, expirys, expirys, acc, und, vols, 2, 1.0, 0.0, 500);
    TargetRedemptionForward guess(100.0, 95.0, 4.0, 2.0, -1, expirys, expirys, acc, und, vols, 2, 1.0, 0.0, 500);
    std::ostringstream out;
    guess.SetTraceStream(&out);
    const double K = guess.StrikeImpliedFromPrice(reference.Price(0), 0, tol, 80);
    EXPECT_EQ(out.precision(), 6);
    const std::vector<std::string> lines = linesOf(out.str());
    std::size_t k = checkSteps(lines, 60.0, 120.0, tol);
    ASSERT_EQ(lines.size(), k + 6) << out.str();
    EXPECT_EQ(lines[k], "");
    EXPECT_EQ(lines[k + 1], "");
    EXPECT_EQ(lines[k + 2], "Root = " + tenDigits(K));
    EXPECT_EQ(lines[k + 3].rfind("f(x)=", 0), 0u);
    EXPECT_LE(std::fabs(std::stod(lines[k + 3].substr(5))), tol);
    EXPECT_NE(lines[k + 4].find_first_of("0123456789"), std::string::npos);
    EXPECT_EQ(lines[k + 4].substr(lines[k + 4].find(' ')), " microseconds");
    EXPECT_EQ(lines[k + 5], "");

    // The pivot's search writes the header and the steps, no closing lines.
    PivotTargetRedemptionForward pivotRef(100.0, 104.0, 100.0, 96.0, 10.0, 2.0, -1, expirys, expirys, acc, und,
                                          vols, 2, 1.0, 500);
    PivotTargetRedemptionForward pivotGuess(100.0, 101.0, 100.0, 99.0, 10.0, 2.0, -1, expirys, expirys, acc, und,
                                            vols, 2, 1.0, 500);
    std::ostringstream pivotOut;
    pivotGuess.SetTraceStream(&pivotOut);
    pivotGuess.StrikeImpliedFromPrice(pivotRef.Price(0), 0, tol, 80);
    const std::vector<std::string> pivotLines = linesOf(pivotOut.str());
    k = checkSteps(pivotLines, 1e-6, 30.0, tol);
    EXPECT_EQ(pivotLines.size(), k + 1) << pivotOut.str();

    // No stream, no trace; the search itself is unchanged.
    guess.SetTraceStream(nullptr);
    EXPECT_EQ(guess.StrikeImpliedFromPrice(reference.Price(0), 0, tol, 80), K);
}

TEST(TargetRedemptionForward, RefusesBadInput) {
    const std::vector<double> v3{0.1, 0.2, 0.3}, v2{0.1, 0.2};
    const auto make = [](double spot, double strike, std::vector<double> e, std::vector<double> s) {
        return TargetRedemptionForward(spot, strike, 5.0, 2.0, -1, e, s, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0},
                                       {0.1, 0.1, 0.1}, 0, 1.0, 0.0, 100);
    };
    EXPECT_THROW(make(0.0, 98.0, v3, v3), Error);
    EXPECT_THROW(make(std::nan(""), 98.0, v3, v3), Error);
    EXPECT_THROW(make(100.0, -1.0, v3, v3), Error);
    try {
        make(100.0, 98.0, v3, v2);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Expirys should be same size with settlements!"), std::string::npos);
    }
    // Unsorted expiries: day 73 beyond the last day 36.
    try {
        make(100.0, 98.0, {0.2, 0.1, 0.1}, v3).Price(0);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("maturity days must lie in 1..36"), std::string::npos) << e.what();
    }
    // An expiry under one day has maturity day 0.
    EXPECT_THROW(make(100.0, 98.0, {0.001, 0.1, 0.2}, v3).Price(0), Error);
    EXPECT_THROW(make(100.0, 98.0, {}, {}), Error);
    EXPECT_THROW(TargetRedemptionForward(100.0, 98.0, 5.0, 2.0, -1, {}, {}, {}, {}, {}, 0, 1.0, 0.0, 10).Price(0),
                 Error);
    EXPECT_THROW(PivotTargetRedemptionForward(100.0, 99.0, 100.0, 97.0, 6.0, 2.0, -1, v3, v3, {0, 0, 0}, {0, 0, 0},
                                              {0, 0, 0}, 0, 1.0, 10),
                 Error);
    // NaN volatility gives NaN, never a number.
    TargetRedemptionForward nanVol(100.0, 98.0, 5.0, 2.0, -1, v3, v3, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0},
                                   {0.1, 0.1, std::nan("")}, 0, 1.0, 0.0, 100);
    EXPECT_TRUE(std::isnan(nanVol.Price(0)));
    if (!HasCudaDevice()) {
        try {
            make(100.0, 98.0, v3, v3).Price(2);
            ADD_FAILURE();
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("No GPU Installed!"), std::string::npos);
        }
    }
}

// A two-expiry market (reference 2025-01-15, spot 7.10, domestic rates 1.8-2%, foreign 4-4.5%) and a
// one-year monthly forward on it.
VolatilitySurface smile() {
    const std::int32_t ref = 45672, spotDate = 45674;
    return VolatilitySurface(ref, spotDate, 7.10, false, true, 2, 5, 2, {45762, 46037}, {spotDate + 90, spotDate + 367},
                             {0.095, 0.10}, {0.004, 0.005}, {0.014, 0.018}, {0.015, 0.02}, {0.028, 0.035},
                             {0.018, 0.02}, {0.04, 0.045}, {0, 0}, {1, 1}, {2, 2}, {}, {}, {}, {});
}

TargetRedemptionForward scheduled(const VolatilitySurface& surface, const Date& ref = Date(45672)) {
    return TargetRedemptionForward(ref, Date(45672 + 365), Monthly, 7.10, 7.0, 0.5, 2.0, -1, 0, 1.0, 0.0, Calendar(),
                                   surface, Date(), Date(45672), 0, false, false, true, DayCounter(6), false, 2000);
}

TEST(TargetRedemptionForward, ScheduleFormFromTheSmileSurface) {
    TargetRedemptionForward tarf = scheduled(smile());
    const std::vector<Date> settlements = tarf.SettlementSchedule().Dates();
    const std::vector<Date> fixings = tarf.FixingSchedule().Dates();
    // The first generated date is the reference date itself: past, so twelve settlements remain.
    ASSERT_EQ(settlements.size(), 12U);
    ASSERT_EQ(fixings.size(), 12U);
    EXPECT_GT(settlements.front(), Date(45672));
    for (std::size_t j = 0; j < 12; ++j) {
        EXPECT_LT(fixings[j], settlements[j]);
        EXPECT_GE(settlements[j].SerialNumber() - fixings[j].SerialNumber(), 2);
        EXPECT_EQ(tarf.MaturityDays()[j], settlements[j].SerialNumber() - 45672);
        // Accrual from the domestic curve, underlying from the foreign one; discounts below 1.
        EXPECT_GE(tarf.AccRates()[j], 0.0175);
        EXPECT_LE(tarf.AccRates()[j], 0.0205);
        EXPECT_GE(tarf.UndRates()[j], 0.0395);
        EXPECT_LE(tarf.UndRates()[j], 0.0455);
        EXPECT_GT(tarf.Vols()[j], 0.05);
        EXPECT_LT(tarf.Discounts()[j], 1.0);
    }
    const double p0 = tarf.Price(0);
    EXPECT_TRUE(std::isfinite(p0));
    const std::vector<int> days = tarf.MaturityDays();
    // The time bump moves the valuation date and is undone afterwards.
    const double theta = tarf.Theta(false, 0);
    EXPECT_TRUE(std::isfinite(theta));
    EXPECT_EQ(tarf.PriceWithBump("time", 400.0 / 365, 0), 0.0);
    EXPECT_EQ(tarf.Price(0), p0);
    EXPECT_EQ(tarf.MaturityDays(), days);
    EXPECT_EQ(tarf.SettlementSchedule().Dates(), settlements);

    // A later valuation keeps only the settlements after it.
    tarf.RegenerateSchedule(Date(45672 + 100));
    EXPECT_LT(tarf.SettlementSchedule().Dates().size(), 12U);
    try {
        tarf.GenerateSchedule(Date(45672 + 400), Date(45672 + 365), Monthly, Calendar(), Date(), Date(45672),
                              DayCounter(6), false, false, true, false, DateAdjusterRule::Actual);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Has matured. Reference Date: "), std::string::npos) << e.what();
    }
}

TEST(TargetRedemptionForward, PivotScheduleFormReadsTheSurfaceAtThePivot) {
    const VolatilitySurface surface = smile();
    PivotTargetRedemptionForward pivot(Date(45672), Date(45672 + 365), Monthly, 7.10, 7.3, 7.1, 6.9, 1.0, 2.0, -1, 0,
                                       1.0, Calendar(), surface, Date(), Date(45672), 0, false, false, true,
                                       DayCounter(6), false, 1000);
    TargetRedemptionForward forward = scheduled(surface);
    ASSERT_EQ(pivot.MaturityDays(), forward.MaturityDays());
    EXPECT_EQ(pivot.Discounts(), forward.Discounts());
    const std::vector<Date> fixings = pivot.FixingSchedule().Dates();
    for (std::size_t j = 0; j < fixings.size(); ++j)
        EXPECT_EQ(pivot.Vols()[j], surface.GetVolatility(7.1, fixings[j].SerialNumber(), 2, 1, 1, 2, 0));
    const double p0 = pivot.Price(0);
    EXPECT_TRUE(std::isfinite(p0));
    (void)pivot.Vega(true, 0);
    (void)pivot.Theta(true, 0);
    EXPECT_EQ(pivot.Price(0), p0);
    EXPECT_THROW(PivotTargetRedemptionForward(Date(45672), Date(45672 + 365), Monthly, 7.10, 7.0, 7.1, 6.9, 1.0, 2.0,
                                              -1, 0, 1.0, Calendar(), surface, Date(), Date(45672), 0, false, false,
                                              true, DayCounter(6), false, 1000),
                 Error);
}

TEST(TargetRedemptionForward, ScheduleFormRefusals) {
    // A surface without pillars leaves no discounts: pricing fails.
    TargetRedemptionForward bare = scheduled(VolatilitySurface());
    EXPECT_THROW(bare.Price(0), Error);
    EXPECT_THROW(scheduled(smile(), Date(45672 + 365)), Error);
    EXPECT_THROW(TargetRedemptionForward(Date(45672), Date(45672 + 365), NoFrequency, 7.10, 7.0, 0.5, 2.0, -1, 0,
                                         1.0, 0.0, Calendar(), smile(), Date(), Date(45672), 0, false, false, true,
                                         DayCounter(6), false, 100),
                 Error);
    TargetRedemptionForward vectorForm(100.0, 98.0, 5.0, 2.0, -1, kExpirys, {0.1, 0.2, 0.3}, {0.0, 0.0, 0.0},
                                       {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, 0, 1.0, 0.0, 10);
    try {
        (void)vectorForm.FixingSchedule();
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Schedule not generated!"), std::string::npos);
    }
}

} // namespace

}  // namespace target_redemption_forward_test
}  // namespace
