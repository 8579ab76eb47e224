/*
 * Checks simulated VaR, ES and PFE for commodity, equity and fund positions against closed forms,
 * a hand-written repeat of the simulation and exact special cases. A stub position supplies spot,
 * notional, direction and curves, a config supplies volatility and path count, and the calculators
 * combine both with a valuation date and a horizon. Path i draws from a generator seeded with i +
 * 1, which lets the tests recompute figures and demand equal results for different thread counts.
 * The other tests cover label and block helpers, refused settings and inputs that yield NaN or
 * zero.
 */
#include "kez/metrics/framework/FutureInstrument.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/risk/NormalRandomGenerator.hpp"
#include "kez/metrics/risk/PositionVaRCalculators.hpp"

#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/math/NormalDistribution.hpp"
#include "kez/time/Period.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

namespace {
namespace PositionVaRCalculatorTest {

using namespace kez::metrics;
using kez::Date;
using kez::Period;
using kez::YieldCurve;

const Date kValuation(15, 1, 2025);

// A position with its figures set directly.
struct StubPosition : IMonteCarloPosition {
    // Value today is 400 x 50 = 20000, the starting value in the closed-form and single-path
    // tests.
    double spot = 400.0;
    double notional = 50.0;
    int direction = 1;
    // Null until a test sets it; the commodity calculator then works with zero drift, while the
    // fund calculator refuses a point figure.
    boost::shared_ptr<YieldCurve> curve;
    boost::shared_ptr<YieldCurve> dividends;
    double getSpotPrice() const override { return spot; }
    double getNotional() const override { return notional; }
    int getDirection() const override { return direction; }
    boost::shared_ptr<YieldCurve> getDiscountCurve() const override { return curve; }
    boost::shared_ptr<YieldCurve> getDividendCurve() const override { return dividends; }
};

boost::shared_ptr<YieldCurve> flatCurve(double rate) {
    std::vector<Date> dates{Date(15, 1, 2026), Date(15, 1, 2030)};
    return boost::make_shared<YieldCurve>(kValuation, dates, std::vector<double>{rate, rate}, kez::Continuous,
                                          kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
}

// Sets an environment variable for one scope and restores what was there.
class ScopedEnv {
public:
    // A null value unsets the variable for the scope. The name is kept as a pointer, so it must
    // outlive the object, as the string literals here do.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // The old text is copied before the change, since setenv may invalidate what getenv
            // returned. had_ tells a variable set to empty text from one that was not set at all.
            had_ = true;
            old_ = old;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(LevelLabel, RoundsBeforeTruncating) {
    // The bare truncation of c x 100 reads 0.57 as "56", 0.58 as "57" and 0.29 as "28".
    const std::pair<double, const char*> rows[] = {{0.95, "95"}, {0.975, "97"}, {0.999, "99"}, {0.995, "99"},
                                                   {0.58, "58"}, {0.57, "57"},  {0.29, "29"}};
    // 0.975 and 0.999 give 97.5 and 99.9, which must be cut to 97 and 99; plain rounding to the
    // nearest whole number would fail those rows just as bare truncation fails 0.57.
    for (const auto& row : rows) EXPECT_EQ(confidenceLevelLabel(row.first), row.second) << row.first;
    EXPECT_EQ(confidenceLevelLabel(-0.5), "-50");
}

// Pairs are first path and path count. 10 paths over 4 workers leave 2 over, so the first two take
// 3 and the others 2. Workers beyond the path count get an empty block that starts at the end, so
// the blocks still cover the paths without gaps.
TEST(PathBlocks, FirstWorkersTakeTheRemainder) {
    using Blocks = std::vector<std::pair<std::int32_t, std::int32_t>>;
    EXPECT_EQ(splitPathBlocks(10, 3), (Blocks{{0, 4}, {4, 3}, {7, 3}}));
    EXPECT_EQ(splitPathBlocks(10, 4), (Blocks{{0, 3}, {3, 3}, {6, 2}, {8, 2}}));
    EXPECT_EQ(splitPathBlocks(2, 4), (Blocks{{0, 1}, {1, 1}, {2, 0}, {2, 0}}));
}

// Lognormal closed forms with zero drift: S_T/S_0 = exp(-s^2/2 + s Z), s = sigma sqrt(T).
struct ClosedForm {
    double var, es, pfe;
};
ClosedForm lognormal(double v0, double sigma, double t, double c) {
    const double s = sigma * std::sqrt(t);
    const double zLow = kez::inverseNormalCdf(1.0 - c);
    const double zHigh = kez::inverseNormalCdf(c);
    const double var = v0 * (1.0 - std::exp(-0.5 * s * s + s * zLow));
    // E[S_T/S_0 ; Z < zLow] = N(zLow - s).
    const double es = v0 * (1.0 - kez::normalCdf(zLow - s) / (1.0 - c));
    // PFE is a value and not a loss, so it reads the high quantile; the same inputs give about
    // 22486.6.
    const double pfe = v0 * std::exp(-0.5 * s * s + s * zHigh);
    return {var, es, pfe};
}

TEST(CommodityCalculator, LognormalClosedFormsAndStatedFigures) {
    StubPosition position; // 400 x 10 lots x multiplier 5, no curve: drift 0
    CommodityVaRCalculator::VaRConfig config;
    config.volatility = 0.25;
    const CommodityVaRCalculator var(config);
    const CommodityPFECalculator pfe(config);
    struct Row {
        const char* horizon;
        double var, es, pfe;
    };
    for (const Row& row : {Row{"1M", 2305.78, 2830.14, 22486.57}, Row{"10D", 1331.99, 1649.85, 21390.37}}) {
        const Period h(row.horizon);
        // Calendar days over 365: from 15 January one month is 31 days. The closed form needs the
        // same year fraction as the calculators, or the two sides drift apart.
        const double t = (kValuation.Advance(h.length(), h.units()).SerialNumber() - kValuation.SerialNumber()) / 365.0;
        const ClosedForm exact = lognormal(20000.0, 0.25, t, 0.95);
        const double v = var.calculateVaR(position, kValuation, h);
        const double e = var.calculateES(position, kValuation, h);
        const double p = pfe.calculatePFE(position, kValuation, h);
        // The bands leave room for sampling noise; 1% of the one-month PFE is about 225, already
        // wider than 5% of its VaR, about 115.
        EXPECT_NEAR(v, row.var, 0.05 * row.var) << row.horizon;
        EXPECT_NEAR(e, row.es, 0.05 * row.es) << row.horizon;
        EXPECT_NEAR(p, row.pfe, 0.01 * row.pfe) << row.horizon;
        EXPECT_NEAR(v, exact.var, 0.05 * exact.var) << row.horizon;
        EXPECT_NEAR(e, exact.es, 0.05 * exact.es) << row.horizon;
        EXPECT_NEAR(p, exact.pfe, 0.01 * exact.pfe) << row.horizon;
        EXPECT_GE(e, v);
    }
}

TEST(EquityCalculator, RulesOnTheSameDrawsAndDividendYield) {
    StubPosition position;
    position.spot = 37.5;
    position.notional = 300.0;
    position.curve = flatCurve(0.03);
    EquityVaRCalculator::VaRConfig config;
    config.volatility = 0.4;
    config.num_simulations = 777;
    config.dividend_yield = 0.02;
    config.use_dividend_curve = true; // no dividend curve on the position: the yield stands
    const EquityVaRCalculator var(config);
    const EquityPFECalculator pfe(config);
    const Period h("3M");
    const double t = (kValuation.Advance(3, kez::Months).SerialNumber() - kValuation.SerialNumber()) / 365.0;
    const double mu = position.curve->InterpolatedValue(t);
    const double v0 = 300.0 * 37.5;
    std::vector<double> losses, exposures;
    for (int i = 0; i < 777; ++i) {
        NormalRandomGenerator g(i + 1);
        const double z = g.next(0.0, 1.0);
        // 0.08 is half the squared volatility, 0.4 x 0.4 / 2, and 0.02 is the dividend yield taken
        // off the rate.
        const double v = 300.0 * 37.5 * std::exp((mu - 0.02 - 0.08) * t + 0.4 * std::sqrt(t) * z);
        losses.push_back(v0 - v);
        exposures.push_back(std::max(v, 0.0));
    }
    std::sort(losses.begin(), losses.end());
    std::sort(exposures.rbegin(), exposures.rend());
    const double c = 0.99;
    // With 777 losses the position is 776 x 0.99 = 768.24, so VaR lies 0.24 of the way from
    // losses[768] to losses[769].
    const double hIndex = 776 * c;
    const auto k = static_cast<std::size_t>(hIndex);
    const double f = hIndex - k;
    const double expectedVaR = (1 - f) * losses[k] + f * losses[k + 1];
    double sum = 0;
    int count = 0;
    // Starting at k skips losses that cannot exceed VaR; losses[k] itself counts only when it
    // equals VaR, as with ties.
    for (std::size_t j = k; j < losses.size(); ++j)
        if (losses[j] >= expectedVaR) sum += losses[j], ++count;
    // 0.01 x 776 = 7.76 is truncated to 7, the eighth largest exposure; unlike VaR there is no
    // interpolation.
    const double expectedPfe = exposures[static_cast<std::size_t>((1 - c) * 776)];
    EXPECT_NEAR(var.calculateVaR(position, kValuation, h, c), expectedVaR, 1e-12 * v0);
    EXPECT_NEAR(var.calculateES(position, kValuation, h, c), sum / count, 1e-12 * v0);
    EXPECT_NEAR(pfe.calculatePFE(position, kValuation, h, c), expectedPfe, 1e-12 * v0);
}

TEST(Calculators, ThreadCountsAndRunsGiveIdenticalFigures) {
    StubPosition position;
    position.curve = flatCurve(0.02);
    FundVaRCalculator::VaRConfig config;
    // 1001 divides evenly by neither 3 nor 8, so the workers cannot all get equal shares.
    config.num_simulations = 1001;
    config.volatility = 0.3;
    const FundVaRCalculator var(config);
    const FundPFECalculator pfe(config);
    auto figures = [&] {
        return std::vector<double>{var.calculateVaR(position, kValuation, Period("1M")),
                                   var.calculateES(position, kValuation, Period("1M")),
                                   pfe.calculatePFE(position, kValuation, Period("1M"))};
    };
    std::vector<double> reference;
    {
        ScopedEnv mode("KEZ_RUNMODE", "CPU");
        reference = figures();
    }
    for (const char* threads : {"1", "3", "8"}) {
        ScopedEnv mode("KEZ_RUNMODE", nullptr);
        ScopedEnv count("KEZ_NUM_THREADS", threads);
        // Exact equality on doubles: even a changed order of summation could fail it.
        EXPECT_EQ(figures(), reference) << threads;
        EXPECT_EQ(figures(), reference) << threads << " second run";
    }
}

TEST(Calculators, SinglePathRepeats) {
    // Path 0 used to be seeded from the clock: one path then gave a new figure on every run.
    StubPosition position;
    CommodityVaRCalculator::VaRConfig config;
    config.num_simulations = 1;
    const CommodityPFECalculator pfe(config);
    NormalRandomGenerator g(1);
    const double t = 31.0 / 365.0;
    // With one path the sole exposure is the PFE. 0.02 is 0.2 x 0.2 / 2, so the test also pins the
    // default volatility at 0.2.
    const double expected = 20000.0 * std::exp(-0.02 * t + 0.2 * std::sqrt(t) * g.next(0.0, 1.0));
    EXPECT_DOUBLE_EQ(pfe.calculatePFE(position, kValuation, Period("1M")), expected);
    EXPECT_DOUBLE_EQ(pfe.calculatePFE(position, kValuation, Period("1M")), expected);
}

TEST(FundCalculator, LiquidityWindowAtHorizonZero) {
    StubPosition position;
    position.spot = 1.25;
    position.notional = 1000.0;
    position.curve = flatCurve(0.02);
    FundVaRCalculator::VaRConfig config;
    config.num_simulations = 50;
    struct Row {
        int direction;
        bool window;
        double factor, var, es, pfe;
    };
    // At horizon zero nothing moves, so the value stays at 1000 x 1.25 = 1250 and differences come
    // from direction and liquidity settings. In the first row 1187.5 is 95% of 1250 and the
    // missing 62.5 is the loss; without a window the full 1250 remains.
    for (const Row& row : {Row{1, true, 1.0, 62.5, 62.5, 1187.5}, Row{-1, true, 0.5, 0.0, 0.0, 0.0},
                           Row{1, false, 1.0, 0.0, 0.0, 1250.0}}) {
        position.direction = row.direction;
        // Reset for each row, otherwise the last row would inherit the dates of the one before.
        // The factor is set after the reset, which would wipe it.
        config.liquidity = FundVaRCalculator::VaRConfig::LiquidityAdjustment();
        if (row.window) {
            config.liquidity.start_date = Date(1, 1, 2025);
            config.liquidity.end_date = Date(31, 1, 2025);
        }
        config.liquidity.negative_value_factor = row.factor;
        const FundVaRCalculator var(config);
        const FundPFECalculator pfe(config);
        EXPECT_NEAR(var.calculateVaR(position, kValuation, Period("0D")), row.var, 1e-9);
        EXPECT_NEAR(var.calculateES(position, kValuation, Period("0D")), row.es, 1e-9);
        EXPECT_NEAR(pfe.calculatePFE(position, kValuation, Period("0D")), row.pfe, 1e-9);
    }
}

TEST(Calculators, BadInputs) {
    FundVaRCalculator::VaRConfig fund;
    fund.volatility = 0.0;
    try {
        FundVaRCalculator calculator(fund);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "FundVaRCalculator: volatility must be positive");
    }
    CommodityVaRCalculator::VaRConfig commodity;
    commodity.volatility = -0.1;
    try {
        // The PFE calculator refuses with the VaR calculator's message, so the text does not tell
        // which of the two was being built.
        CommodityPFECalculator calculator(commodity);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "CommodityVaRCalculator: volatility must be positive");
    }
    EquityVaRCalculator::VaRConfig equity;
    equity.volatility = -0.1;
    // The equity calculator accepts a negative volatility but refuses a negative path count.
    EXPECT_NO_THROW(EquityVaRCalculator{equity});
    equity.num_simulations = -5;
    try {
        EquityVaRCalculator calculator(equity);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("num_simulations"), std::string::npos);
    }

    // No discount curve: the fund point operations throw, the curve operation has no entry.
    StubPosition position;
    const FundVaRCalculator var{FundVaRCalculator::VaRConfig()};
    try {
        var.calculateVaR(position, kValuation, Period("1D"));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Discount curve not set for fund");
    }
    // Same missing curve, other answer: a caller must read an empty result as no figure, not as
    // zero risk.
    EXPECT_TRUE(var.calculateVaRCurve(position, kValuation).empty());

    // NaN spot or volatility: NaN figures, never 0.
    position.curve = flatCurve(0.02);
    position.spot = std::numeric_limits<double>::quiet_NaN();
    const FundPFECalculator pfe{FundVaRCalculator::VaRConfig()};
    EXPECT_TRUE(std::isnan(var.calculateVaR(position, kValuation, Period("1D"))));
    EXPECT_TRUE(std::isnan(var.calculateES(position, kValuation, Period("1D"))));
    EXPECT_TRUE(std::isnan(pfe.calculatePFE(position, kValuation, Period("1D"))));
    // A normal spot again, so the NaN below can come from the volatility alone. A NaN volatility
    // passes the constructor, unlike -0.1.
    position.spot = 10.0;
    CommodityVaRCalculator::VaRConfig nanVol;
    nanVol.volatility = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(CommodityVaRCalculator(nanVol).calculateVaR(position, kValuation, Period("1D"))));

    // Zero paths: every figure 0; a curve listing a horizon twice has one entry.
    FundVaRCalculator::VaRConfig none;
    none.num_simulations = 0;
    none.horizons = {Period("1M"), Period("1M"), Period("1D")};
    const FundVaRCalculator empty(none);
    EXPECT_EQ(empty.calculateVaR(position, kValuation, Period("1D")), 0.0);
    EXPECT_EQ(empty.calculateVaRCurve(position, kValuation).size(), 2u);
}

} // namespace PositionVaRCalculatorTest
} // namespace
