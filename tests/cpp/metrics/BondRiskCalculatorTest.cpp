/*
 * Checks the risk calculators against figures obtained another way: closed formulas, quantiles
 * worked by hand, full sorts, or one curve built per scenario. A configuration goes into a
 * calculator, which completes it where the rate model allows, draws seeded scenarios of key-tenor
 * shocks and revalues the position on them; the tests look at each of these stages and then at the
 * resulting VaR, ES, PFE, EE and CVA. Scenario numbering is what ties the stages together, because
 * a scenario rebuilt here by its index has to be the one the calculator used. Many comparisons are
 * therefore exact, across worker counts, block groupings and horizons. Run mode and thread count
 * come from environment variables, which the tests set through scoped objects, so those settings
 * are process-wide while a calculation runs.
 */
#include "kez/metrics/rates/SwapPFECalculator.hpp"
#include "kez/metrics/rates/XCCYPFECalculator.hpp"
#include "kez/metrics/risk/BondPFECalculator.hpp"
#include "kez/metrics/risk/BondVaRCalculator.hpp"
#include "kez/metrics/risk/BondVaRHorizonLosses.hpp"
#include "kez/metrics/risk/PcaRateScenarios.hpp"
#include "kez/metrics/risk/RiskCalculatorConfigs.hpp"

#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/DiscountedFlows.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/ShockedYieldCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/risk/NormalRandomGenerator.hpp"
#include "kez/metrics/risk/ScenarioFlowPricer.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "support/FixedRateBondPosition.hpp"
#include "support/ScopedEnv.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

namespace {
namespace BondRiskCalculatorTest {

using namespace kez::metrics;
using kez::Date;
using kez::Period;
using kez::YieldCurve;

const Date kVal(15, 1, 2025);
const double kNaN = std::numeric_limits<double>::quiet_NaN();

using kezsupport::ScopedEnv;

using FixedBond = kezsupport::FixedRateBondPosition;

boost::shared_ptr<YieldCurve> flatCurve(double rate) { return kezsupport::flatScenarioCurve(kVal, rate); }

BondVaRConfig levelOnly(double vol, int n) {
    BondVaRConfig c;
    c.pc_volatilities = {vol, 0.0, 0.0};
    c.num_simulations = n;
    return c;
}

// Turns a refusal into text that can be compared. When f returns normally the result is a marker
// string, so an expected refusal that does not happen shows up as a readable mismatch. The
// exception's type is lost here, so a test that cares about it needs its own EXPECT_THROW.
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

TEST(RiskCalculatorConfigs, DefaultsAndDerivedSettings) {
    const BondVaRConfig v;
    EXPECT_EQ(periodsToStrings(v.horizons), (std::vector<std::string>{"1D", "10D", "1M", "3M"}));
    EXPECT_EQ(periodsToStrings(BondPFEConfig().horizons), (std::vector<std::string>{"1M", "3M", "6M", "1Y"}));
    EXPECT_EQ(periodsToStrings(PortfolioVaRConfig().horizons), (std::vector<std::string>{"1D", "10D"}));
    EXPECT_EQ(v.num_components, 3);
    // Empty means not configured: the constructor's completion fills just these blocks, so a
    // default that already held values could not be told apart from a caller's choice.
    EXPECT_TRUE(v.pc_volatilities.empty() && v.pc_vectors.empty() && v.key_tenors.empty());
    EXPECT_EQ(v.confidence_level, 0.95);
    EXPECT_EQ(v.num_simulations, 10000);
    EXPECT_EQ(v.rate_model, 1);
    EXPECT_EQ(XCCYPFEConfig().fx_volatility, 0.10);

    // The derived VaR settings keep the PFE horizons of 1M to 1Y instead of falling back to VaR's
    // 1D to 3M, and an empty vector block stays empty, to be completed later by the calculator
    // that receives it.
    SwapPFEConfig s;
    s.pc_volatilities = {0.01};
    const BondVaRConfig d = deriveBondVaRConfig(s);
    EXPECT_EQ(periodsToStrings(d.horizons), (std::vector<std::string>{"1M", "3M", "6M", "1Y"}));
    EXPECT_EQ(d.pc_volatilities, std::vector<double>{0.01});
    EXPECT_TRUE(d.pc_vectors.empty());

    // Completion: only for PCA, only what is empty; PFE settings come back unchanged.
    const auto full = BondVaRCalculator().getConfig();
    EXPECT_EQ(full.key_tenors, (std::vector<double>{0.25, 0.5, 1, 2, 5, 10, 30}));
    EXPECT_EQ(full.pc_volatilities, (std::vector<double>{0.015, 0.008, 0.005}));
    ASSERT_EQ(full.pc_vectors.size(), 3u);
    EXPECT_EQ(full.pc_vectors[1], (std::vector<double>{-0.5, -0.3, -0.1, 0.1, 0.3, 0.5, 0.6}));
    BondVaRConfig model2;
    model2.rate_model = 2;
    EXPECT_TRUE(BondVaRCalculator(model2).getConfig().key_tenors.empty());
    EXPECT_TRUE(BondPFECalculator().getConfig().pc_volatilities.empty());
    // Three vectors of seven loadings fit the default of 3 components and the seven completed key
    // tenors, so the two volatilities are the single mismatch. A partly filled block is not topped
    // up to three; it is refused.
    BondVaRConfig twoVols;
    twoVols.pc_volatilities = {0.01, 0.02};
    twoVols.pc_vectors = {{1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}};
    EXPECT_EQ(messageOf([&] { BondVaRCalculator(twoVols).generatePCAScenario(flatCurve(0.03), kVal, kVal + 10, 1); }),
              "PCA pc_volatilities size mismatch: expected 3, got 2");
}

// The label is chosen by closeness to whole years first, then by rounded months. 2.0000001 is near
// enough to 2 to be 2Y, 1.5 is 18 months, and 0.04 is 0.48 of a month, which rounds to 0M. Exactly
// 0.0 counts as a whole number of years and gives 0Y.
TEST(PCAScenario, PillarLabels) {
    const std::vector<std::pair<double, std::string>> rows = {
        {0.25, "3M"}, {1.5, "18M"}, {2.0000001, "2Y"}, {0.04, "0M"}, {0.0, "0Y"}, {0.5, "6M"}, {30.0, "30Y"}};
    for (const auto& row : rows) EXPECT_EQ(BondVaRCalculator::pillarForTenor(row.first).text(), row.second) << row.first;
}

TEST(PCAScenario, FirstScenarioIsSeededAndRepeats) {
    // Seed 1 (index 0 + 1) through mt19937 and the polar method, computed outside the library:
    // sqrt(10/365) (0.4 z0 + v1 z1 + v2 z2) at each key tenor.
    const double expected[] = {-0.0012022462490436, -0.0012613406995469, -0.0012339381845726,
                               -0.0012065356695983, -0.0014386240510567, -0.0018437063634703,
                               -0.0020894960024159};
    const BondVaRCalculator calc;
    // The second pass uses the same calculator, so a generator whose state carried over from one
    // scenario to the next would miss the expected values on it.
    for (int run = 0; run < 2; ++run) {
        // The shocks can be read only from the concrete curve type. A failed cast gives a null
        // pointer, which is why the next check has to stop the test before the pointer is used.
        const auto s = boost::dynamic_pointer_cast<kez::ShockedYieldCurve>(
            calc.generateYieldCurveScenarioPublic(flatCurve(0.03), kVal, kVal + 10, 0));
        ASSERT_TRUE(s);
        ASSERT_EQ(s->shocks().size(), 7u);
        for (int i = 0; i < 7; ++i) EXPECT_NEAR(s->shocks()[i], expected[i], 1e-15) << i;
        EXPECT_EQ(s->m_dayCounter.convention(), kez::DayCounter::Act360);
    }
}

TEST(PCAScenario, OneYearMomentsMatchTheModel) {
    // sd(30Y) = sqrt((0.4 .015)^2 + (0.6 .008)^2 + (0.3 .005)^2); corr(3M, 30Y) from the loadings.
    const BondVaRCalculator calc;
    const auto base = flatCurve(0.03);
    // A horizon of 365 days makes the time factor sqrt(365/365) = 1, so the shocks can be compared
    // with the annual volatilities directly. The draws are seeded, so the sample moments are the
    // same on each run and the tolerances do not make the test fail at random.
    const int n = 4000;
    double s3 = 0, s30 = 0, s33 = 0, s3030 = 0, s330 = 0;
    for (int i = 0; i < n; ++i) {
        const auto c =
            boost::dynamic_pointer_cast<kez::ShockedYieldCurve>(calc.generatePCAScenario(base, kVal, kVal + 365, i));
        ASSERT_TRUE(c);
        const double a = c->shocks()[0], b = c->shocks()[6];
        s3 += a, s30 += b, s33 += a * a, s3030 += b * b, s330 += a * b;
    }
    // Population moments from running sums: mean of squares less square of the mean, and likewise
    // for the product.
    const double v3 = s33 / n - (s3 / n) * (s3 / n), v30 = s3030 / n - (s30 / n) * (s30 / n);
    const double cov = s330 / n - (s3 / n) * (s30 / n);
    // The variance is 3.6e-5 + 2.304e-5 + 0.225e-5 = 6.129e-5, whose root is 0.0078288. With 4000
    // draws the sampling error of a standard deviation is about 1/sqrt(8000), or 1.1 %, so 4 %
    // leaves room for sampling but not for a missing component.
    EXPECT_NEAR(std::sqrt(v30) / 0.0078288, 1.0, 0.04);
    const double sd3 = std::sqrt(std::pow(0.4 * 0.015, 2) + std::pow(0.5 * 0.008, 2) + std::pow(0.2 * 0.005, 2));
    // The second component loads -0.5 at 3M and +0.6 at 30Y, so its term is subtracted: 3.6e-5 -
    // 1.92e-5 + 0.15e-5 = 1.83e-5. Divided by 0.0072801 * 0.0078288 this gives 0.3211. Losing the
    // sign of a loading would push the correlation well above that.
    const double corr = (0.4 * 0.015 * 0.4 * 0.015 - 0.5 * 0.008 * 0.6 * 0.008 + 0.2 * 0.005 * 0.3 * 0.005) /
                        (sd3 * 0.0078288);
    EXPECT_NEAR(corr, 0.3211, 5e-5);
    EXPECT_NEAR(cov / std::sqrt(v3 * v30), 0.3211, 0.04);
}

TEST(PCAScenario, RefusedInputs) {
    const BondVaRCalculator calc;
    const auto base = flatCurve(0.03);
    EXPECT_EQ(messageOf([&] { calc.generatePCAScenario(nullptr, kVal, kVal + 1, 1); }),
              "Base curve is null in generatePCAScenario");
    // A horizon on the valuation date and one before it are refused with different messages: the
    // first is a year fraction of zero, the second is reported with both dates.
    EXPECT_EQ(messageOf([&] { calc.generatePCAScenario(base, kVal, kVal, 1); }), "Invalid horizon years: 0.000000");
    EXPECT_EQ(messageOf([&] { calc.generatePCAScenario(base, kVal, kVal - 1, 1); }),
              "Horizon date is before valuation date in generatePCAScenario: horizon " + (kVal - 1).ToISOString() +
                  ", valuation date " + kVal.ToISOString());
    EXPECT_THROW(calc.generatePCAScenario(base, kVal, kVal - 1, 1), std::invalid_argument);
    BondVaRConfig model2;
    model2.rate_model = 2;
    EXPECT_EQ(messageOf([&] { BondVaRCalculator(model2).generateYieldCurveScenario(base, kVal, kVal + 1, 1); }),
              "Rate model 2 is not implemented yet. Only PCA method is currently supported.");
    BondVaRConfig zero;
    // Volatilities and vectors are given so that completion has no reason to replace them; what is
    // left to refuse is the count of zero.
    zero.num_components = 0;
    zero.pc_volatilities = {0.01};
    zero.pc_vectors = {{1, 1, 1, 1, 1, 1, 1}};
    EXPECT_EQ(messageOf([&] { BondVaRCalculator(zero).generatePCAScenario(base, kVal, kVal + 1, 1); }),
              "PCA num_components must be positive");
}

// The generator alone: rate model 1 completes an empty block to the built-in model (seven key
// tenors, three components of volatility 1.5 %, 0.8 % and 0.5 %); any other model keeps the block as
// given and refuses to build a curve. On a flat 3 % curve the unshocked scenario is 3 % at every
// key tenor.
TEST(PCAScenario, GeneratorCompletesOnlyThePcaModel) {
    const PcaRateScenarios pca(PCAConfig(), 1);
    EXPECT_EQ(pca.pca().key_tenors, (std::vector<double>{0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 30.0}));
    EXPECT_EQ(pca.pca().pc_volatilities, (std::vector<double>{0.015, 0.008, 0.005}));
    ASSERT_EQ(pca.pca().pc_vectors.size(), 3u);
    for (const auto& v : pca.pca().pc_vectors) EXPECT_EQ(v.size(), 7u);
    const auto flat = pca.generateUnshockedScenario(flatCurve(0.03));
    for (double t : pca.pca().key_tenors) EXPECT_NEAR(flat->InterpolatedValue(t), 0.03, 1e-15) << t;

    const PcaRateScenarios vasicek(PCAConfig(), 3);
    EXPECT_TRUE(vasicek.pca().key_tenors.empty());
    EXPECT_EQ(messageOf([&] { vasicek.generateUnshockedScenario(flatCurve(0.03)); }),
              "Rate model 3 is not implemented yet. Only PCA method is currently supported.");
}

// Every calculator that holds a scenario generator refuses a configured level outside (0, 1]
// when it is built, naming the setting.
struct ConfiguredLevelCase {
    const char* name;
    std::function<void(double)> build;
};

class ScenarioHolderLevels : public ::testing::TestWithParam<ConfiguredLevelCase> {};

TEST_P(ScenarioHolderLevels, RefuseALevelOutsideTheUnitInterval) {
    // 99.0 is a percentage given where a fraction is expected. NaN has a case of its own because
    // its comparisons are false, so a check written as level <= 0 || level > 1 would let it
    // through.
    for (double level : {99.0, 0.0, -0.5, kNaN}) {
        try {
            GetParam().build(level);
            // Reached only when the constructor accepted the level. An exception of another type
            // is not caught here and fails the test as well.
            ADD_FAILURE() << GetParam().name << " took " << level;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("confidence_level"), std::string::npos) << e.what();
        }
    }
    // The interval is closed at the top: level 1 asks for the largest loss and has to be accepted.
    EXPECT_NO_THROW(GetParam().build(1.0));
}

// Builds the calculator and discards it, since the refusal has to come from the constructor,
// before a scenario is drawn.
template <class Calculator, class Config>
std::function<void(double)> buildAtLevel() {
    return [](double level) {
        Config c;
        c.confidence_level = level;
        Calculator calculator(c);
        (void)calculator;
    };
}

INSTANTIATE_TEST_SUITE_P(
    Calculators, ScenarioHolderLevels,
    ::testing::Values(ConfiguredLevelCase{"BondVaR", buildAtLevel<BondVaRCalculator, BondVaRConfig>()},
                      ConfiguredLevelCase{"BondPFE", buildAtLevel<BondPFECalculator, BondPFEConfig>()},
                      ConfiguredLevelCase{"SwapPFE", buildAtLevel<SwapPFECalculator, SwapPFEConfig>()},
                      ConfiguredLevelCase{"XCCYPFE", buildAtLevel<XCCYPFECalculator, XCCYPFEConfig>()}),
    [](const ::testing::TestParamInfo<ConfiguredLevelCase>& info) { return std::string(info.param.name); });

TEST(BondVaR, QuantileAndTailRules) {
    std::vector<double> losses = {10, 2, 3, 1};
    // Sorted, the losses are 1, 2, 3, 10 and the position is 3 * 0.5 = 1.5, halfway between 2 and
    // 3, so 2.5.
    const double var = BondVaRCalculator::lossQuantile(losses, 0.5);
    EXPECT_DOUBLE_EQ(var, 2.5);
    // The two tail means differ in where the tail starts. The bond's begins at the lower order
    // statistic, index 1: (2 + 3 + 10) / 3 = 5. The bond future's takes the losses beyond 2.5: (3
    // + 10) / 2 = 6.5.
    EXPECT_DOUBLE_EQ(BondVaRCalculator::bondTailMean(losses, 0.5, var), 5.0);
    EXPECT_DOUBLE_EQ(BondVaRCalculator::bondFutureTailMean(losses, 0.5, var), 6.5);
    // With gains alone the quantile would be negative; VaR is floored at zero.
    std::vector<double> gains = {-3, -2, -1};
    EXPECT_EQ(BondVaRCalculator::lossQuantile(gains, 0.95), 0.0);
    std::vector<double> one = {4};
    EXPECT_EQ(BondVaRCalculator::lossQuantile(one, 0.95), 4.0);
    // Exposures are floored at zero, so -5 counts as 0. The quantile sits halfway between 1 and 2,
    // and the mean is (0 + 1 + 2 + 3) / 4 = 1.5, with the floored value still counted in the
    // divisor.
    EXPECT_DOUBLE_EQ(BondPFECalculator::exposureQuantile({-5, 1, 2, 3}, 0.5), 1.5);
    EXPECT_DOUBLE_EQ(BondPFECalculator::expectedExposure({-5, 1, 2, 3}), 1.5);
    EXPECT_EQ(BondPFECalculator::exposureQuantile({-5, -1}, 0.95), 0.0);
    // Default probability times loss given default times exposure times discount factor: 0.02 * (1
    // - 0.4) * 100 * 0.97 = 1.164.
    EXPECT_NEAR(BondPFECalculator::cvaTerm(0.02, 0.4, 100.0, 0.97), 1.164, 1e-12);
}

// Level-only moves of a flat curve: scenario i shifts every rate by 0.4 z_i sqrt(T), so the loss
// quantile is the bond's value change at the shift quantile.
TEST(BondVaR, LevelOnlyMatchesShiftedCurveAndRepeatsAcrossWorkers) {
    const double r = 0.03;
    const auto base = flatCurve(r);
    FixedBond bond(kVal, 0.04, 10, base);
    const BondVaRCalculator calc(levelOnly(0.015, 10000));
    const Period h("10D");

    // The quantile rule applied here to the calculator's own scenarios.
    std::vector<double> losses;
    // Values are taken at kVal here, although the scenarios are drawn for kVal + 10. The loss is
    // the effect of the rate move alone, with no ten days of carry in it.
    const double v0 = calc.calculateBondValuePublic(bond, base, kVal);
    for (int i = 0; i < 10000; ++i)
        losses.push_back(v0 - calc.calculateBondValuePublic(
                                  bond, calc.generateYieldCurveScenarioPublic(base, kVal, kVal + 10, i), kVal));
    std::sort(losses.begin(), losses.end());
    // The position is 9999 * 0.95 = 9499.05, so the result is 95 % of sorted loss 9499 and 5 % of
    // loss 9500.
    const double t = 9999 * 0.95;
    const std::size_t k = static_cast<std::size_t>(t);
    const double byHand = (1 - (t - k)) * losses[k] + (t - k) * losses[k + 1];

    double first = 0.0;
    // Each row holds a run mode and a thread count. The results must be equal to the last bit, so
    // a scenario may not depend on which worker handled it, nor the quantile on the order in which
    // workers finish.
    const std::vector<std::pair<const char*, const char*>> modes = {
        {nullptr, "1"}, {nullptr, "3"}, {nullptr, "8"}, {"CPU", nullptr}};
    for (const auto& m : modes) {
        ScopedEnv mode("KEZ_RUNMODE", m.first), threads("KEZ_NUM_THREADS", m.second);
        const double var = calc.calculateBondVaR(bond, kVal, h, 0.95);
        // The address comparison works because m is a reference into the vector. With a copy it
        // would never match, and first would stay 0.
        if (&m == &modes.front()) first = var;
        EXPECT_EQ(var, first) << (m.second ? m.second : m.first);
    }
    EXPECT_NEAR(first / byHand, 1.0, 1e-12);
    // The bond's loss rises steadily with a parallel shift, so the quantile of the losses is the
    // loss at the quantile of the shifts. The constant is that sampled shift quantile. It is tied
    // to the theoretical one next: 0.006 * sqrt(10/365) * 1.64485 = 0.0016335, within 3 % of it.
    const double shifted = v0 - calc.calculateBondValuePublic(bond, flatCurve(r + 0.0016368387548343), kVal);
    EXPECT_NEAR(first / shifted, 1.0, 1e-6);
    const double closedShift = 0.4 * 0.015 * std::sqrt(10.0 / 365.0) * 1.6448536269514722;
    EXPECT_NEAR(0.0016368387548343 / closedShift, 1.0, 0.03);
    EXPECT_NEAR(closedShift, 0.0016335, 1e-7);

    // Optimized and plain forms see the same scenarios.
    BondVaRConfig cfg = levelOnly(0.015, 2000);
    // The 10D horizon is listed twice on purpose. Results are keyed by period, so three entries
    // give two results.
    cfg.horizons = {Period("10D"), Period("1M"), Period("10D")};
    const BondVaRCalculator two(cfg);
    const auto opt = two.calculateBondVaRCurveOptimized(bond, kVal);
    ASSERT_EQ(opt.size(), 2u);
    EXPECT_DOUBLE_EQ(opt.at(Period("1M")), two.calculateBondVaR(bond, kVal, Period("1M")));
    const auto optEs = two.calculateBondESCurveOptimized(bond, kVal);
    EXPECT_DOUBLE_EQ(optEs.at(Period("10D")), two.calculateBondES(bond, kVal, Period("10D")));
    // The tail mean averages losses from the quantile upward, so it cannot be below the quantile.
    EXPECT_GE(optEs.at(Period("10D")), opt.at(Period("10D")));
}

TEST(BondVaR, ZeroVolatilityIsZeroLossEvenOffTheScenarioConventions) {
    // The position's own curve is continuous Act365: a rebuild on the scenario conventions values the
    // bond differently, and measuring against PV0 made a non-zero VaR out of no move at all.
    std::vector<Period> pillars;
    for (const char* t : {"3M", "6M", "1Y", "2Y", "5Y", "10Y", "30Y"}) pillars.emplace_back(t);
    // The scenario curves count days Act360, as FirstScenarioIsSeededAndRepeats checks, while this
    // one uses Act365Fixed: 365 days are 1.0139 years on one and 1 on the other.
    const auto own = boost::make_shared<YieldCurve>(kVal, pillars, std::vector<double>(7, 0.03), kez::Continuous, 1, 2,
                                                    kez::Calendar(), kez::DayCounter(kez::DayCounter::Act365Fixed),
                                                    Date());
    FixedBond bond(kVal, 0.04, 10, own);
    // With all three volatilities at zero each scenario equals the unshocked one. Exactly 0.0 can
    // be required if the loss is measured from the bond's value on that unshocked scenario curve.
    BondVaRConfig cfg = levelOnly(0.0, 500);
    for (const char* mode : {"CPU", "MT"}) {
        ScopedEnv m("KEZ_RUNMODE", mode);
        EXPECT_EQ(BondVaRCalculator(cfg).calculateBondVaR(bond, kVal, Period("10D")), 0.0) << mode;
        EXPECT_EQ(BondVaRCalculator(cfg).calculateBondES(bond, kVal, Period("10D")), 0.0) << mode;
        EXPECT_EQ(BondVaRCalculator(cfg).calculateBondFutureVaR(bond, kVal, Period("10D")), 0.0) << mode;
    }
}

TEST(BondVaR, FailuresReachTheCaller) {
    const auto base = flatCurve(0.03);
    FixedBond bond(kVal, 0.04, 10, base);
    // NaN values inside workers: named by index, the process goes on.
    bond.nanValues = true;
    const double pv = 100.0;
    // The override is a pointer to a local, so the local has to outlive the calls that read it.
    // Fixing the present value at 100 keeps the NaN valuations from being reported as a missing
    // PV.
    bond.pv0Override = &pv;
    for (const char* mode : {"CPU", "MT"}) {
        ScopedEnv m("KEZ_RUNMODE", mode);
        // An exception that leaves a std::thread's function ends the process, so under MT the
        // failure has to be carried from the worker to the calling thread for messageOf to see it.
        const std::string text = messageOf([&] { BondVaRCalculator(levelOnly(0.01, 200)).calculateBondFutureVaR(bond, kVal, Period("10D")); });
        EXPECT_NE(text.find("NaN"), std::string::npos) << text;
    }
    bond.nanValues = false;
    const double zero = 0.0;
    bond.pv0Override = &zero;
    EXPECT_EQ(messageOf([&] { BondVaRCalculator().calculateBondVaR(bond, kVal, Period("1D")); }),
              "Failed to get current bond value (PV)");
    bond.pv0Override = &pv;
    FixedBond noCurve(kVal, 0.04, 10, nullptr);
    // The override gets this bond past the PV check tested above, so the missing curves are what
    // is reported.
    noCurve.pv0Override = &pv;
    EXPECT_EQ(messageOf([&] { BondVaRCalculator().calculateBondVaR(noCurve, kVal, Period("1D")); }),
              "Benchmark and valuation curves not set for bond VaR");
    // The same bond makes the single-horizon call throw, but the call over all configured horizons
    // leaves out those that fail and returns an empty map. A caller has to read a missing key as a
    // failure, not as zero risk.
    EXPECT_TRUE(BondVaRCalculator().calculateBondVaRCurve(noCurve, kVal).empty());
    EXPECT_EQ(messageOf([&] { BondVaRCalculator(levelOnly(0.01, 0)).calculateBondVaR(bond, kVal, Period("1D")); }),
              "num_simulations must be positive, got 0");
    {
        ScopedEnv m("KEZ_RUNMODE", nullptr);
        // A period of 0D puts the horizon on the valuation date. The prefix shows that one
        // scenario is tried before the simulation starts, so an unusable set-up is reported once,
        // with its cause.
        EXPECT_EQ(messageOf([&] { BondVaRCalculator(levelOnly(0.01, 100)).calculateBondVaR(bond, kVal, Period("0D")); }),
                  "Bond VaR: PCA scenario preflight failed: Invalid horizon years: 0.000000");
        BondVaRConfig model2 = levelOnly(0.01, 100);
        model2.rate_model = 2;
        EXPECT_EQ(messageOf([&] { BondVaRCalculator(model2).calculateBondVaR(bond, kVal, Period("1D")); }),
                  "Bond VaR: PCA scenario preflight failed: Rate model 2 is not implemented yet. Only PCA method is "
                  "currently supported.");
    }
    // NaN confidence takes the configured level.
    const BondVaRCalculator calc(levelOnly(0.01, 300));
    EXPECT_EQ(calc.calculateBondVaR(bond, kVal, Period("10D"), kNaN), calc.calculateBondVaR(bond, kVal, Period("10D"), 0.95));
}

TEST(BondPFE, ExposuresAndCVA) {
    const auto base = flatCurve(0.03);
    // The short position is the same bond with quantity -1, so its values are negative and its
    // exposure is floored to zero.
    FixedBond bond(kVal, 0.04, 5, base), shortBond(kVal, 0.04, 5, base, -1.0);
    BondPFEConfig cfg;
    cfg.pc_volatilities = {0.015, 0.0, 0.0};
    cfg.num_simulations = 400;
    const BondPFECalculator calc(cfg);
    const BondVaRCalculator& s = calc.scenarioCalculator();
    std::vector<double> values;
    // Unlike the VaR test, the bond is valued at the horizon date itself, because an exposure is
    // what the position is worth on that future day.
    const Date d = kVal.Advance(3, kez::Months);
    for (int i = 0; i < 400; ++i)
        values.push_back(s.calculateBondValuePublic(bond, s.generateYieldCurveScenario(base, kVal, d, i), d));
    double mean = 0;
    for (double v : values) mean += v;
    // EE equals the plain mean here because this bond's values are positive, so the floor at zero
    // changes none of them.
    EXPECT_NEAR(calc.calculateBondEE(bond, kVal, Period("3M")) / (mean / 400), 1.0, 1e-12);
    std::sort(values.begin(), values.end());
    // 399 * 0.95 = 379.05, so the PFE is 95 % of sorted value 379 and 5 % of value 380.
    const double t = 399 * 0.95;
    const std::size_t k = static_cast<std::size_t>(t);
    EXPECT_NEAR(calc.calculateBondPFE(bond, kVal, Period("3M")), (1 - (t - k)) * values[k] + (t - k) * values[k + 1],
                1e-9);
    EXPECT_EQ(calc.calculateBondPFE(shortBond, kVal, Period("3M")), 0.0);
    EXPECT_EQ(calc.calculateBondEE(shortBond, kVal, Period("3M")), 0.0);
    EXPECT_EQ(calc.calculateBondPFECurve(bond, kVal).size(), 4u);

    // Without a credit curve the CVA is zero and not an error, even though this bond has no
    // valuation curve either.
    EXPECT_EQ(calc.calculateBondCVA(FixedBond(kVal, 0.04, 5, nullptr), kVal, nullptr, 0.4), 0.0);
    const auto credit = boost::make_shared<kez::CreditCurve>(
        kVal, std::map<std::string, double>{{"1Y", 100.0}, {"5Y", 150.0}}, base, 0.4, 3, 2, nullptr, 1, 1);
    // Out-of-order grid: the sum runs in date order with marginal default probabilities.
    BondPFECalculator::CVAConfig grid;
    grid.time_grid = {Period("6M"), Period("3M")};
    double expected = 0.0;
    Date prev = kVal;
    // The expected sum visits 3M and then 6M, though the grid lists them the other way round. Each
    // step takes the survival probability at the previous date less that at the present one. Taken
    // in grid order, the 3M term would be negative and the 6M term would count the whole half
    // year.
    for (const char* p : {"3M", "6M"}) {
        const Date dd = kVal + Period(p);
        const double pd = credit->NoDefaultProbability(prev) - credit->NoDefaultProbability(dd);
        expected += pd * 0.6 * calc.calculateBondEE(bond, kVal, Period(p)) * base->DiscountFactor(kVal, dd);
        prev = dd;
    }
    EXPECT_NEAR(calc.calculateBondCVA(bond, kVal, credit, 0.4, grid) / expected, 1.0, 1e-9);
    // Keeps the ratio above meaningful: a zero expected sum would mean that neither default
    // probability nor exposure had been tested.
    EXPECT_GT(expected, 0.0);
    EXPECT_NE(messageOf([&] { calc.calculateBondCVA(bond, kVal, credit, 1.2, grid); }).find("recovery"),
              std::string::npos);
    // NaN fails both comparisons of a range check, so it needs to be refused explicitly; otherwise
    // it would pass into the sum and make the whole CVA NaN.
    EXPECT_NE(messageOf([&] { calc.calculateBondCVA(bond, kVal, credit, kNaN, grid); }).find("recovery"),
              std::string::npos);
}

// ---------------------------------------------------------------- order statistics of a level

struct LossTailCase {
    const char* name;
    std::size_t size;
    std::vector<double> levels; // in the order they are asked for
    // Every 1/512th loss (where a threshold for a short tail could be read) made the largest: a
    // threshold read from them leaves fewer losses above it than the tail.
    bool spacedLargest = false;
};

// GoogleTest uses this to print the parameter of a failing case. It must sit in the struct's own
// namespace to be found by argument-dependent lookup; without it the parameter is printed as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const LossTailCase& c) { return os << c.name; }

class LossTail : public ::testing::TestWithParam<LossTailCase> {};

// Ordering only the tail a level reads gives every figure of that level and of the levels asked
// before it as a full sort does, bit for bit, whatever the order the levels come in.
TEST_P(LossTail, ReadsAsAFullSort) {
    const LossTailCase& c = GetParam();
    std::mt19937 rng(7);
    std::normal_distribution<double> normal(0.2, 1.0);
    std::vector<double> losses(c.size);
    // Rounded to 1/8, so that ties are common.
    for (double& l : losses) l = std::round(8.0 * normal(rng)) / 8.0 + (&l - losses.data()) % 3 * 1e-3;
    // For 5000 losses the indices are 0, 9, 19, 29 and so on, 512 in all, with values from 100 to
    // 106 and many ties. That is more than the 251 losses read at level 0.95 but fewer than the
    // roughly 1000 read at 0.8, so both sides of the case are covered.
    if (c.spacedLargest)
        for (std::size_t i = 0; i < 512; ++i) losses[i * c.size / 512] = 100.0 + static_cast<double>(i % 7);
    std::vector<double> sorted = losses;
    std::sort(sorted.begin(), sorted.end());
    // Starts at the size, meaning that no part is ordered yet. It is kept outside the loop and
    // passed to each call, so that a later level can build on the tail already ordered. It
    // describes this vector alone and must not be reused for another one.
    std::size_t sortedFrom = losses.size();
    std::vector<double> asked;
    for (double q : c.levels) {
        bondVaRSortLossTail(losses, sortedFrom, q);
        asked.push_back(q);
        for (double level : asked) {
            const double var = BondVaRCalculator::sortedLossQuantile(sorted, level);
            EXPECT_EQ(BondVaRCalculator::sortedLossQuantile(losses, level), var) << level;
            EXPECT_EQ(BondVaRCalculator::bondTailMean(losses, level, var),
                      BondVaRCalculator::bondTailMean(sorted, level, var))
                << level;
        }
        // The lower of the two order statistics that the interpolation reads. For 5000 losses at
        // 0.95, 4999 * 0.95 = 4749.05 gives index 4749, so the last 251 places must match the full
        // sort. What lies below may be in any order.
        const std::size_t k = static_cast<std::size_t>(std::floor((c.size - 1) * q));
        EXPECT_TRUE(std::equal(losses.begin() + static_cast<std::ptrdiff_t>(k), losses.end(),
                               sorted.begin() + static_cast<std::ptrdiff_t>(k)))
            << q;
    }
    // Nothing was lost or invented.
    std::sort(losses.begin(), losses.end());
    EXPECT_EQ(losses, sorted);
}

// Ascending levels ask for tails inside the one already ordered; descending levels make it grow.
// With 1001 losses, level 1.0 reads just the last place and 0.5 then starts at index 500. For two
// losses at 0.99 the position is 0.99, so the lower index is 0 and both are read.
INSTANTIATE_TEST_SUITE_P(Levels, LossTail,
                         ::testing::Values(LossTailCase{"adapter_levels_ascending", 5000, {0.9, 0.95, 0.99}},
                                           LossTailCase{"descending", 5000, {0.99, 0.95, 0.9}},
                                           LossTailCase{"largest_loss_then_median", 1001, {1.0, 0.5}},
                                           LossTailCase{"same_level_twice", 200, {0.95, 0.95}},
                                           LossTailCase{"one_loss", 1, {0.9, 1.0}},
                                           LossTailCase{"two_losses", 2, {0.99, 0.1}},
                                           LossTailCase{"spaced_largest_then_lower", 5000, {0.8, 0.95, 0.5}, true},
                                           LossTailCase{"spaced_largest_short_tail", 5000, {0.95, 0.9}, true},
                                           LossTailCase{"fewest_for_a_threshold", 2048, {0.9, 0.99}},
                                           LossTailCase{"tail_too_long_for_a_threshold", 5000, {0.7}},
                                           LossTailCase{"gains_and_losses_in_the_tail", 5000, {0.05, 0.01}}),
                         [](const ::testing::TestParamInfo<LossTailCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- scenario draws

struct DrawCase {
    const char* name;
    std::vector<double> vols;
};

std::ostream& operator<<(std::ostream& os, const DrawCase& c) { return os << c.name; }

class ScenarioDraws : public ::testing::TestWithParam<DrawCase> {};

// Scenario i's draws are those of the generator seeded i + 1, whichever scenarios were drawn
// before and however they are grouped (a component of standard deviation 0 takes no draw).
TEST_P(ScenarioDraws, AreTheGeneratorOfTheirSeed) {
    const DrawCase& c = GetParam();
    PCAConfig pca;
    pca.num_components = static_cast<std::int32_t>(c.vols.size());
    pca.pc_volatilities = c.vols;
    pca.key_tenors = {1.0, 5.0};
    pca.pc_vectors.assign(c.vols.size(), std::vector<double>{0.5, 0.5});
    const PcaRateScenarios scenarios(pca, 1);
    // The reference makes a fresh generator for each scenario and draws its components in order,
    // so reordering the components would change the numbers.
    auto byGenerator = [&](int index) {
        NormalRandomGenerator g(index + 1);
        std::vector<double> z;
        for (double v : c.vols) z.push_back(g.next(0.0, v));
        return z;
    };
    // The order is deliberately irregular, beginning with a high index and returning to 0, so a
    // result that depended on the previous scenario would show. The pairs 63 and 64, and 65535 and
    // 65536, lie on either side of powers of two.
    for (int index : {70001, 0, 1, 63, 64, 65535, 65536, 4999}) {
        std::vector<double> z;
        scenarios.scenarioDraws(index, z);
        EXPECT_EQ(z, byGenerator(index)) << "scenario " << index;
    }
    // Blocks of four that start off a multiple of four: 62 to 65 runs across 64, and 65534 to
    // 65537 across 65536. Entry j of the block must belong to scenario first + j.
    for (int first : {62, 65534, 100000}) {
        std::vector<double> block[4];
        scenarios.scenarioDrawBlock(first, 4, block);
        for (int j = 0; j < 4; ++j) EXPECT_EQ(block[j], byGenerator(first + j)) << "scenario " << first + j;
    }
}

INSTANTIATE_TEST_SUITE_P(Components, ScenarioDraws,
                         ::testing::Values(DrawCase{"three", {0.015, 0.008, 0.005}},
                                           DrawCase{"zero_between", {0.01, 0.0, 0.02, -0.0, 0.03}},
                                           DrawCase{"one", {0.02}},
                                           DrawCase{"five_drawn", {0.01, 0.02, 0.03, 0.04, 0.05}}),
                         [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- scenario values over horizons

class HorizonValues : public ::testing::TestWithParam<std::vector<double>> {};

// A plain bond valued from each scenario's pillar rates at several horizons at once is valued as
// on the scenario curve built for that horizon, bit for bit, for any number of key tenors.
TEST_P(HorizonValues, AreThePricesOnTheBuiltScenarioCurves) {
    const std::vector<double>& tenors = GetParam();
    BondVaRConfig config;
    config.key_tenors = tenors;
    config.pc_volatilities = {0.015, 0.008};
    config.num_components = 2;
    config.pc_vectors.clear();
    for (int k = 0; k < 2; ++k) {
        std::vector<double> v;
        // The first component moves all tenors alike. The second runs from -0.5 upward in steps of
        // 0.1, reaching +0.3 for nine tenors, so the curve also twists and a mix-up between
        // neighbouring pillars would alter the price.
        for (std::size_t i = 0; i < tenors.size(); ++i) v.push_back(k == 0 ? 0.4 : -0.5 + 0.1 * static_cast<double>(i));
        config.pc_vectors.push_back(v);
    }
    config.num_simulations = 60;
    const BondVaRCalculator calc(config);
    auto adapter = boost::make_shared<BondAdapter>(
        boost::make_shared<kez::FixedRateBond>(kVal, kVal.Advance(7, kez::Years), kez::Semiannual, 0.04, kez::INTEREST,
                                               Date(), 100.0, kez::DayCounter(kez::DayCounter::Act365Fixed)),
        "H");
    adapter->setValuationCurve(flatCurve(0.031));
    const auto curve = adapter->getValuationCurve();
    {
        const auto unshocked = calc.generateUnshockedScenario(curve);
        const std::vector<double> rates(calc.scenarioPlan(curve).knots.size(), 0.0);
        ScenarioPillars pillars;
        ASSERT_TRUE(pillars.reset(*unshocked, rates));
        // Confirms that the flow pricer accepts this bond and curve before prices are compared.
        // The zero rates only give the pillars the right number of knots for the check.
        ASSERT_TRUE(ScenarioFlowPricer(*adapter, *unshocked, pillars).usable());
    }
    const std::vector<Date> horizons = {kVal + 1, kVal + 30, kVal + 365};
    ScopedEnv mode("KEZ_RUNMODE", "SINGLETHREAD");
    const auto sv = calc.simulateValues(*adapter, curve, kVal, horizons, nullptr);
    ASSERT_EQ(sv.values.size(), horizons.size());
    // Equality is exact, not within a tolerance, so the fast valuation has to keep the order of
    // its floating-point operations in line with pricing on a built curve. Values are indexed by
    // horizon first and scenario second.
    for (std::size_t j = 0; j < horizons.size(); ++j)
        for (int i = 0; i < 60; ++i)
            ASSERT_EQ(
                sv.values[j][static_cast<std::size_t>(i)],
                adapter->calculatePriceWithCurve(calc.generateYieldCurveScenario(curve, kVal, horizons[j], i).get()))
                << "horizon " << j << ", scenario " << i;
}

INSTANTIATE_TEST_SUITE_P(KeyTenors, HorizonValues,
                         ::testing::Values(std::vector<double>{1.0, 10.0},
                                           std::vector<double>{0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 30.0},
                                           std::vector<double>{0.25, 0.5, 1.0, 2.0, 3.0, 5.0, 7.0, 10.0, 30.0}));

// ---------------------------------------------------------------- scenario values of other bonds

struct BlockValueCase {
    const char* name;
    double coupon;
    int months; // life from the curve's date
    kez::Frequency frequency;
    int settlementLag;      // days after the curve's date
    int exCouponDays;       // 0: none
    double spread;          // over the curve's zero rates
    double quantity;        // a short's values are minus the bond's
    double volatilityScale; // of the default components: large moves take the bounds' other side
    int scenarios;          // not a multiple of the block of four, for most
};

std::ostream& operator<<(std::ostream& os, const BlockValueCase& c) { return os << c.name; }

class BlockValues : public ::testing::TestWithParam<BlockValueCase> {};

// Scenarios valued several at a time from their pillar rates are valued as on the scenario curve
// built for each, bit for bit, with the position's sign: for ex-coupon, spread and forward-settling
// bonds, draws inside and outside the range where every pillar check passes, and scenario counts
// that leave part of a block, on one worker and on three (whose blocks start off the multiples of
// four).
TEST_P(BlockValues, AreThePricesOnTheBuiltScenarioCurves) {
    const BlockValueCase& c = GetParam();
    BondVaRConfig config;
    config.num_simulations = c.scenarios;
    const BondVaRCalculator defaults(config);
    // A plain configuration has no volatilities to scale, so the completed ones are read back from
    // a default calculator. A scale of 6 turns 0.015, 0.008 and 0.005 into 0.09, 0.048 and 0.03.
    config.pc_volatilities = defaults.getConfig().pc_volatilities;
    for (double& v : config.pc_volatilities) v *= c.volatilityScale;
    const BondVaRCalculator calc(config);
    const Date settlement = kVal + c.settlementLag;
    const Date maturity = kVal.Advance(c.months, kez::Months);
    auto bond = boost::make_shared<kez::FixedRateBond>(
        boost::make_shared<kez::Calendar>(), settlement, maturity, c.frequency, c.coupon,
        kez::DayCounter(kez::DayCounter::Act365Fixed), c.exCouponDays, 100.0, Date(), Date(), std::string("X"), nullptr,
        nullptr, nullptr, nullptr, nullptr, Date(), Date(), Date(), false, false, false, true, kez::Actual);
    if (c.spread != 0.0) bond->ZeroRateSpread(c.spread);
    auto adapter = boost::make_shared<BondAdapter>(bond, "B");
    adapter->setValuationCurve(flatCurve(0.031));
    adapter->setBondQuantityForMetrics(c.quantity);
    const auto curve = adapter->getValuationCurve();
    {
        // The case is what it says, and its price is the flow pricer's.
        kez::DiscountedFlows flows;
        // These checks hold the case table to its descriptions: a row named for ex-coupon or
        // spread that produced ordinary flows would still pass the price comparison and leave that
        // path untested.
        ASSERT_TRUE(adapter->discountedFlowsOnCurve(kVal, flows));
        EXPECT_EQ(flows.exCoupon, c.exCouponDays > 0);
        EXPECT_EQ(flows.shift, c.spread);
        EXPECT_EQ(flows.settlement, settlement);
        const auto unshocked = calc.generateUnshockedScenario(curve);
        const std::vector<double> rates(calc.scenarioPlan(curve).knots.size(), 0.0);
        ScenarioPillars pillars;
        ASSERT_TRUE(pillars.reset(*unshocked, rates));
        ASSERT_TRUE(ScenarioFlowPricer(*adapter, *unshocked, pillars).usable());
    }
    const std::vector<Date> horizons = {kVal + 1, kVal + 30, kVal + 91};
    const double sign = adapter->curveValueSign();
    // The sign carries direction but not size: a quantity of -2 gives -1, so the simulated values
    // below are those of one bond, negated.
    EXPECT_EQ(sign, c.quantity < 0.0 ? -1.0 : 1.0);
    // Both counts are compared with the same separately built prices, so a scenario must come out
    // alike whether it falls in a full block of four or in what is left over at the end of a
    // worker's share.
    for (const char* threads : {"1", "3"}) {
        ScopedEnv mode("KEZ_RUNMODE", nullptr), workers("KEZ_NUM_THREADS", threads);
        const auto sv = calc.simulateValues(*adapter, curve, kVal, horizons, nullptr);
        ASSERT_EQ(sv.values.size(), horizons.size());
        for (std::size_t j = 0; j < horizons.size(); ++j)
            for (int i = 0; i < c.scenarios; ++i)
                ASSERT_EQ(sv.values[j][static_cast<std::size_t>(i)],
                          sign * adapter->calculatePriceWithCurve(
                                     calc.generateYieldCurveScenario(curve, kVal, horizons[j], i).get()))
                    << threads << " workers, horizon " << j << ", scenario " << i;
    }
}

// A life of 49 months with annual coupons, counted back from maturity on 15 February 2029, puts a
// coupon 31 days after kVal, inside the 40-day ex-coupon window. The scenario counts leave
// remainders of one, two or three after blocks of four: 61 leaves 1, 62 leaves 2 and 63 leaves 3.
// Counts of 1 and 3 never fill a block.
INSTANTIATE_TEST_SUITE_P(
    Bonds, BlockValues,
    ::testing::Values(BlockValueCase{"five_year_annual", 0.03, 60, kez::Annual, 0, 0, 0.0, 1.0, 1.0, 61},
                      BlockValueCase{"short_large_moves", 0.03, 60, kez::Annual, 0, 0, 0.0, -2.0, 6.0, 63},
                      BlockValueCase{"ex_coupon", 0.035, 48 + 1, kez::Annual, 0, 40, 0.0, 1.0, 1.0, 62},
                      BlockValueCase{"ex_coupon_large_moves", 0.035, 48 + 1, kez::Annual, 0, 40, 0.0, 1.0, 6.0, 41},
                      BlockValueCase{"zero_rate_spread", 0.04, 39, kez::Semiannual, 0, 0, 0.002, 1.0, 1.0, 45},
                      BlockValueCase{"negative_spread_forward_settling", 0.03, 120, kez::Annual, 3, 0, -0.001, 1.0, 1.0,
                                     47},
                      BlockValueCase{"thirty_year_quarterly", 0.05, 360, kez::Quarterly, 0, 0, 0.0, 1.0, 3.0, 21},
                      BlockValueCase{"one_scenario", 0.02, 12, kez::Annual, 0, 0, 0.0, 1.0, 1.0, 1},
                      BlockValueCase{"three_scenarios", 0.02, 30, kez::Semiannual, 0, 0, 0.0, 1.0, 1.0, 3}),
    [](const ::testing::TestParamInfo<BlockValueCase>& info) { return std::string(info.param.name); });

} // namespace BondRiskCalculatorTest
} // namespace
