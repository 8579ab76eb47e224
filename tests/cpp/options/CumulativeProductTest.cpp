#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kez/engines/MonteCarloBase.hpp"
#include "kez/options/AdjustmentTable.hpp"
#include "kez/options/DoubleCumulative.hpp"
#include "kez/options/SingleCumulative.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace cumulative_product_test {

namespace {

using kez::Calendar;
using kez::Date;
using kez::DayCounter;
using kez::DoubleCumulative;
using kez::SingleCumulative;
using kez_test::errorMessage;

constexpr int kMC = 10;
constexpr int kGrid = 2;

double N(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
double n(double x) { return std::exp(-0.5 * x * x) / std::sqrt(2.0 * M_PI); }

// The accrual sum in closed form: sum over the fixings t_a = a T / m of exp(-rd T) times the
// probability of the region, with its derivatives in S, sigma and rd.
struct Closed {
    double value = 0, delta = 0, vega = 0, rho = 0;
};
Closed closedAbove(double S, double L, double rd, double rf, double v, double T, int m, double amount = 1.0) {
    Closed c;
    const double D = std::exp(-rd * T);
    for (int a = 1; a <= m; ++a) {
        const double t = a * T / m, st = v * std::sqrt(t);
        const double x = std::log(S / L) + (rd - rf) * t;
        const double d2 = x / st - st / 2;
        c.value += amount * D * N(d2);
        c.delta += amount * D * n(d2) / (S * st);
        c.vega += amount * D * n(d2) * (-x / (v * st) - std::sqrt(t) / 2);
        c.rho += amount * (-T * D * N(d2) + D * n(d2) * t / st);
    }
    return c;
}
double closedBelow(double S, double L, double rd, double rf, double v, double T, int m) {
    double sum = 0;
    for (int a = 1; a <= m; ++a) {
        const double t = a * T / m, st = v * std::sqrt(t);
        sum += std::exp(-rd * T) * N(-((std::log(S / L) + (rd - rf) * t) / st - st / 2));
    }
    return sum;
}

const Date kRef(15, 1, 2025);
// 90 days under Act/360: T = 0.25 exactly, 91 fixings.
const Date kExpiry(15, 4, 2025);
const DayCounter kAct360(DayCounter::Act360);

SingleCumulative single(std::int32_t buySell = 1, const Date& valuation = Date(1, 1, 1901),
                        const Date& expiry = kExpiry, double spot = 100.0) {
    return SingleCumulative(kRef, 102.0, buySell, spot, 0.15, expiry, expiry, 0.03, 0.01, valuation, 1.0, 1.0,
                            Calendar(), kAct360, kGrid, 0, 0);
}

// A range around the spot of 100.
DoubleCumulative doubleRange(double T, std::int32_t buySell = 1, double spot = 100.0) {
    return DoubleCumulative(94.5, 105.0, T, T, buySell, spot, 0.15, 0.03, 0.01, 1.0, 2.0, 1.0, kGrid, 0, 0);
}

struct WideAccrual {
    double S, lower, upper, rd, rf, sigma;
    int days;
};

class CumulativeGridWide : public testing::TestWithParam<WideAccrual> {};

// Accrual grids against the closed-form sums (fixings a / 365, a = 1 ... days) across volatilities
// from 1 % to 200 %, levels far from the spot and rates from -3 % to 15 %: within 0.3 % and 1e-4 of
// the fixing count. A uniform grid tall enough for the volatility left a low level in its first
// cell and erred by 6 % (volatility 157 %, levels 1 and 5.7 under a spot of 123).
TEST_P(CumulativeGridWide, MatchesTheClosedFormSum) {
    const WideAccrual c = GetParam();
    const double T = c.days / 365.0;
    const double above = closedAbove(c.S, c.upper, c.rd, c.rf, c.sigma, T, c.days).value;
    const double below = closedBelow(c.S, c.lower, c.rd, c.rf, c.sigma, T, c.days);
    DoubleCumulative range(c.lower, c.upper, T, T, 1, c.S, c.sigma, c.rd, c.rf, 1.0, 1.0, 1.0, kGrid, 0, 0);
    EXPECT_NEAR(range.Price(kGrid, false), above + below, 3e-3 * (above + below) + 1e-4 * c.days);
    const Date expiry = kRef + c.days;
    SingleCumulative single(kRef, c.upper, 1, c.S, c.sigma, expiry, expiry, c.rd, c.rf, kRef, 1.0, 1.0, Calendar(),
                            DayCounter(DayCounter::Act365Fixed), kGrid, 0, 0);
    EXPECT_NEAR(single.Price(kGrid, false), above, 3e-3 * above + 1e-4 * c.days);
}

INSTANTIATE_TEST_SUITE_P(WideInputs, CumulativeGridWide,
                         testing::Values(WideAccrual{123.117, 0.98906, 5.68864, -0.01123, -0.02296, 1.56997, 658},
                                         WideAccrual{100.0, 94.5, 105.0, 0.03, 0.01, 0.5, 365},
                                         WideAccrual{100.0, 60.0, 160.0, 0.15, -0.03, 2.0, 730},
                                         WideAccrual{97.96, 97.7245, 98.0086, 0.0768, 0.0408, 0.0117, 1},
                                         WideAccrual{100.0, 99.0, 101.0, -0.03, 0.15, 0.01, 30},
                                         WideAccrual{5.0, 0.1, 250.0, 0.05, 0.0, 0.8, 1200}));

TEST(SingleCumulative, MonteCarloAndGridPrices) {
    auto p = single();
    EXPECT_DOUBLE_EQ(p.GetTimeToExpiry(), 0.25);
    EXPECT_EQ(p.GetValuationDate(), kRef);
    // Monte Carlo: 10000 paths of 91 daily steps from seed 5489.
    EXPECT_NEAR(p.Price(kMC, false), 29.742591954738, 1e-10);
    EXPECT_NEAR(p.Price(kMC, false), 29.742591954738, 1e-10); // a fresh engine each time
    // The grid fitted to the product, against the closed form of the sum 29.9071145237 (the fixed
    // grid of 200 steps up to 204, 29.9232439647, is pinned on the engine itself).
    const Closed c = closedAbove(100, 102, 0.03, 0.01, 0.15, 0.25, 91);
    EXPECT_NEAR(c.value, 29.9071145237, 1e-9);
    const double grid = p.Price(kGrid, false);
    EXPECT_NEAR(grid / c.value, 1.0, 3e-4);
    EXPECT_NEAR(p.Price(kMC, false) / c.value, 1.0, 0.02);
    // Signed: -buySell x value; unsigned per unit of notional.
    EXPECT_NEAR(p.Price(kGrid, true), -grid, 1e-12);
    EXPECT_NEAR(p.GetLastPrice(), -grid, 1e-12);
    EXPECT_NEAR(single(-1).Price(kGrid, true), grid, 1e-12);
}

TEST(SingleCumulative, GreeksAgainstTheClosedFormSum) {
    auto p = single();
    const Closed c = closedAbove(100, 102, 0.03, 0.01, 0.15, 0.25, 91);
    EXPECT_NEAR(p.Delta(true, false, kGrid) / c.delta, 1.0, 1e-2);
    EXPECT_NEAR(p.Vega(true, false, kGrid) / (c.vega / 100), 1.0, 1e-2);
    EXPECT_NEAR(p.Rho(true, false, kGrid) / (c.rho / 100), 1.0, 1e-2);
    // Premium-adjusted delta subtracts price / spot; signed greeks carry buySell.
    EXPECT_NEAR(p.Delta(false, false, kGrid), p.Delta(true, false, kGrid) - p.Price(kGrid, false) / 100, 1e-9);
    EXPECT_NEAR(p.Delta(true, true, kGrid), p.Delta(true, false, kGrid), 1e-12);
    EXPECT_NEAR(single(-1).Delta(true, true, kGrid), -p.Delta(true, false, kGrid), 1e-12);
    // The bumped inputs are put back.
    EXPECT_EQ(p.Price(kGrid, false), single().Price(kGrid, false));
}

TEST(CumulativeProducts, ThetaIsTheChangeOverOneDay) {
    // Explicit times one day apart: the raw unsigned theta is the one-day change of the price.
    const double T = 0.25, day = 1.0 / 365;
    auto now = doubleRange(T);
    auto tomorrow = doubleRange(T - day);
    const double change = tomorrow.Price(kGrid, false) - now.Price(kGrid, false);
    EXPECT_NEAR(now.Theta(true, false, kGrid), change, 1e-12);
    EXPECT_NEAR(now.Theta(false, false, kGrid), change / 100.0, 1e-12);
    auto mc = doubleRange(T);
    auto mcTomorrow = doubleRange(T - day);
    EXPECT_NEAR(mc.Theta(true, false, kMC), mcTomorrow.Price(kMC, false) - mc.Price(kMC, false), 1e-9);
}

TEST(DoubleCumulative, GridCountsOneAccrualPerFixingAndPrintsNothing) {
    for (double T : {0.25, 0.5, 1.0}) {
        const int m = static_cast<int>(365 * T);
        auto p = doubleRange(T);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const double grid = p.Price(kGrid, false);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // 2 per fixing below 94.5, 1 per fixing above 105.
        const double closed = 2.0 * closedBelow(100, 94.5, 0.03, 0.01, 0.15, T, m) +
                              closedAbove(100, 105, 0.03, 0.01, 0.15, T, m).value;
        EXPECT_NEAR(grid / closed, 1.0, 1e-3) << T; // 100 accruals would be 10% to 70% off
        const double mc = p.Price(kMC, false);
        EXPECT_NEAR(mc / closed, 1.0, 3e-2) << T;
    }
}

TEST(CumulativeProducts, WholeDaysCountEveryFixing) {
    // 365 x (12 / 365) is 11.999... in floating point: twelve fixings all the same.
    for (int days : {12, 29, 146, 365}) {
        const double T = days / 365.0;
        auto p = doubleRange(T);
        kez::DoubleCumulativeMC engine(100.0, 1.0, 94.5, 105.0, 2.0, 1.0, days, 0.03, 0.01, 0.15, T, 10000);
        EXPECT_DOUBLE_EQ(p.Price(kMC, false), engine.Price()) << days;
        SingleCumulative dated(kRef, 102.0, 1, 100.0, 0.15, kRef + days, kRef + days, 0.03, 0.01, kRef, 1.0, 1.0,
                               Calendar(), DayCounter(DayCounter::Act365Fixed), kMC, 0, 0);
        kez::SingleCumulativeMC single(100.0, 1.0, 102.0, 1.0, days, 0.03, 0.01, 0.15, T, 10000);
        EXPECT_DOUBLE_EQ(dated.Price(kMC, false), single.Price()) << days;
    }
}

TEST(DoubleCumulative, DatedFormMatchesExplicitTimes) {
    DoubleCumulative dated(kRef, 94.5, 105.0, 1, 100.0, 0.15, kExpiry, kExpiry, 0.03, 0.01, Date(1, 1, 1901), 1.0,
                           2.0, 1.0, Calendar(), kAct360, kGrid, 0, 0);
    auto plain = doubleRange(0.25);
    EXPECT_DOUBLE_EQ(dated.Price(kGrid, true), plain.Price(kGrid, true));
    EXPECT_DOUBLE_EQ(dated.Vanna(true, true, kMC), plain.Vanna(true, true, kMC));
    EXPECT_EQ(plain.GetReferenceDate(), Date(1, 1, 1901));
}

TEST(CumulativeProducts, UnknownBumpNameRaises) {
    auto s = single();
    auto d = doubleRange(0.25);
    EXPECT_EQ(errorMessage([&] { s.BumpedPrice("vol", 0.01, true, kGrid, 0); }), "not supported fieldName!");
    EXPECT_EQ(errorMessage([&] { d.BumpedPrice("spot_Volatility", 0.01, true, kGrid, 0); }),
              "not supported fieldName!");
    EXPECT_EQ(errorMessage([&] { s.BumpedPrice("spot_volatility", 0.01, true, kGrid, 0); }),
              "not supported fieldName!");
    EXPECT_DOUBLE_EQ(s.GetSpot(), 100.0);
    // The joint names move both inputs.
    const double joint = s.BumpedPrice("spot_Volatility", 1.0, false, kGrid, 0.01);
    SingleCumulative moved(kRef, 102.0, 1, 101.0, 0.16, kExpiry, kExpiry, 0.03, 0.01, kRef, 1.0, 1.0, Calendar(),
                           kAct360, kGrid, 0, 0);
    EXPECT_DOUBLE_EQ(joint, moved.Price(kGrid, false));
    EXPECT_DOUBLE_EQ(s.GetVolatility(), 0.15);
}

TEST(CumulativeProducts, ExpiredAndShortProducts) {
    // Less than a day: no fixing, price 0 both ways; greeks 0 at T = 0.
    auto s = single(1, Date(1, 1, 1901), kRef);
    EXPECT_EQ(s.Price(kGrid, true), 0.0);
    EXPECT_EQ(s.Price(kMC, true), 0.0);
    EXPECT_EQ(s.Delta(true, true, kGrid), 0.0);
    EXPECT_EQ(s.Theta(true, true, kGrid), 0.0);
    auto d = doubleRange(0.5 / 365);
    EXPECT_EQ(d.Price(kGrid, true), 0.0);
    EXPECT_EQ(d.Price(kMC, true), 0.0);
    // Under one day the theta shift leaves T at 0: the change is minus today's (zero) price.
    EXPECT_EQ(d.Theta(true, false, kGrid), 0.0);
    // A later valuation date shortens the times.
    auto later = single(1, Date(15, 2, 2025));
    EXPECT_DOUBLE_EQ(later.GetTimeToExpiry(), 59.0 / 360);
    EXPECT_DOUBLE_EQ(later.GetTimeToDelivery(), 59.0 / 360);
    EXPECT_DOUBLE_EQ(single(1, kRef).Price(kGrid, true), single().Price(kGrid, true));
}

TEST(CumulativeProducts, BadInput) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(single(1, kRef, kExpiry, nan).Price(kGrid, true)));
    EXPECT_TRUE(std::isnan(single(1, kRef, kExpiry, nan).Price(kMC, true)));
    EXPECT_TRUE(std::isnan(doubleRange(nan).Price(kGrid, true)));
    EXPECT_TRUE(std::isnan(doubleRange(0.25, 1, std::numeric_limits<double>::infinity()).Price(kMC, true)));
    EXPECT_NE(errorMessage([&] { single(1, kRef, kExpiry, -5.0).Price(kGrid, true); }), kez_test::nothingThrown);
    // A span no daily walk covers is refused rather than run for hours.
    EXPECT_NE(errorMessage([&] { doubleRange(5000.0).Price(kGrid, true); }), kez_test::nothingThrown);
    EXPECT_NE(errorMessage([&] { doubleRange(31.0).Price(kMC, true); }), kez_test::nothingThrown);
}

TEST(AdjustmentTable, StartsEmpty) {
    kez::AdjustmentTable table;
    EXPECT_TRUE(table.m_firstAxis.empty());
    EXPECT_TRUE(table.m_secondAxis.empty());
    for (std::size_t i = 0; i < kez::AdjustmentTable::kTables; ++i) EXPECT_EQ(table.RowCount(i), 0u);
    EXPECT_NE(errorMessage([&] { table.RowCount(6); }), kez_test::nothingThrown);
}

} // namespace

}  // namespace cumulative_product_test
}  // namespace
