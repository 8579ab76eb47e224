#include "kez/metrics/framework/PositionClock.hpp"
#include "kez/metrics/portfolio/BondPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/PortfolioBondPFECalculator.hpp"
#include "kez/metrics/portfolio/PortfolioBondVaRCalculator.hpp"

#include "kez/bonds/AmortizingBond.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/risk/PositionVaRCalculators.hpp"
#include "kez/metrics/risk/RunMode.hpp"
#include "kez/metrics/risk/ScenarioFlowPricer.hpp"
#include "kez/time/DayCounter.hpp"
#include "support/Expect.hpp"
#include "support/FixedRateBondPosition.hpp"
#include "support/ScopedEnv.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace PortfolioBondRiskTest {

using namespace kez::metrics;
using kez::Date;
using kez::Period;
using kez::YieldCurve;

const Date kVal(15, 1, 2025);
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

using kezsupport::ScopedEnv;
using kez_test::exceptionWhat;

// An annual bond settled on the valuation date, on a flat curve in the scenario conventions (so
// the unshocked scenario curve is the curve itself). The quantity is left unset when NaN (the
// adapter's "not set": the position is long); any other is set, so -1 is one unit short.
boost::shared_ptr<BondAdapter> bondPosition(const std::string& id, double coupon, int years, double face,
                                            double rate,
                                            double quantity = std::numeric_limits<double>::quiet_NaN()) {
    auto bond = boost::make_shared<kez::FixedRateBond>(kVal, kVal.Advance(years, kez::Years), kez::Annual, coupon,
                                                       kez::INTEREST, Date(), 100.0,
                                                       kez::DayCounter(kez::DayCounter::Act365Fixed));
    if (face != 100.0) bond->SetFaceValue(face);
    auto adapter = boost::make_shared<BondAdapter>(bond, id, "T-" + id);
    adapter->setValuationCurve(kezsupport::flatScenarioCurve(kVal, rate));
    if (!std::isnan(quantity)) adapter->setBondQuantityForMetrics(quantity);
    return adapter;
}

PortfolioVaRConfig smallConfig(int n) {
    PortfolioVaRConfig c;
    c.num_simulations = n;
    return c;
}

// ---------------------------------------------------------------- quantile and work split

TEST(PortfolioQuantile, InterpolatedOrderStatisticFlooredAtZero) {
    struct Row {
        std::vector<double> losses;
        double confidence;
        double expected;
    };
    const std::vector<Row> rows = {
        // p = 9 x 0.95 = 8.55: 0.45 x 9 + 0.55 x 10.
        {{10, 3, 1, 7, 5, 9, 2, 8, 4, 6}, 0.95, 9.55},
        {{10, 3, 1, 7, 5, 9, 2, 8, 4, 6}, 1.0, 10.0},
        {{10, 3, 1, 7, 5, 9, 2, 8, 4, 6}, 0.5, 5.5},
        {{-4.0}, 0.95, 0.0},
        {{2.5}, 0.95, 2.5},
        {{-3, -2, -1}, 0.95, 0.0},
        {{}, 0.95, 0.0},
    };
    for (const Row& row : rows) {
        std::vector<double> losses = row.losses;
        EXPECT_NEAR(PortfolioBondVaRCalculator::lossQuantile(losses, row.confidence), row.expected, 1e-12)
            << row.losses.size() << " losses at " << row.confidence;
    }
    // Levels outside (0, 1] are refused rather than read as the largest or smallest loss.
    for (double level : {3.0, 0.0}) {
        std::vector<double> losses = {10, 3, 1, 7, 5, 9, 2, 8, 4, 6};
        EXPECT_THROW(PortfolioBondVaRCalculator::lossQuantile(losses, level), std::invalid_argument) << level;
    }

    // 10,000 losses at 0.95: p = 9999 x 0.95 = 9499.05 in double arithmetic.
    const QuantilePosition q = portfolioQuantilePosition(10000, 0.95);
    EXPECT_EQ(q.index, 9499u);
    EXPECT_NEAR(q.fraction, 0.0499999999993, 1e-13);
    std::vector<double> losses(10000);
    for (int i = 0; i < 10000; ++i) losses[i] = i;
    std::shuffle(losses.begin(), losses.end(), std::mt19937(7));
    EXPECT_EQ(PortfolioBondVaRCalculator::lossQuantile(losses, 0.95), (1 - q.fraction) * 9499.0 + q.fraction * 9500.0);
}

TEST(PortfolioQuantile, ScenarioBlocksFollowTheForcedWorkerCount) {
    using Blocks = std::vector<std::pair<std::int32_t, std::int32_t>>;
    {
        ScopedEnv threads("KEZ_NUM_THREADS", "3");
        EXPECT_EQ(splitPathBlocks(10, resolveThreadCount(10)), (Blocks{{0, 4}, {4, 3}, {7, 3}})); // 0-3, 4-6, 7-9
    }
    ScopedEnv threads("KEZ_NUM_THREADS", "4");
    EXPECT_EQ(splitPathBlocks(10, resolveThreadCount(10)), (Blocks{{0, 3}, {3, 3}, {6, 2}, {8, 2}}));
}

// ---------------------------------------------------------------- portfolio bond VaR

TEST(PortfolioBondVaR, ScenariosShareOneDrawAcrossBonds) {
    const PortfolioBondVaRCalculator calc(smallConfig(2000));
    const Period h("10D");
    const auto a = bondPosition("A", 0.04, 10, 1000000.0, 0.03);
    const auto twin = bondPosition("A2", 0.04, 10, 1000000.0, 0.03);
    const auto shortA = bondPosition("A3", 0.04, 10, 1000000.0, 0.03, -10000.0);

    const double one = calc.calculatePortfolioVaR({a}, kVal, h);
    ASSERT_GT(one, 0.0);
    // Scenario k of every bond draws from seed k + 1: a twin moves with the bond, a short copy
    // cancels it. Seeds k + i would give the twin other draws, diversifying its risk away.
    EXPECT_EQ(calc.calculatePortfolioVaR({a, twin}, kVal, h), 2.0 * one);
    EXPECT_EQ(calc.calculatePortfolioVaR({a, shortA}, kVal, h), 0.0);
    // One unit short is a short too: the sign comes from the quantity, the size from the face.
    EXPECT_EQ(calc.calculatePortfolioVaR({a, bondPosition("A4", 0.04, 10, 1000000.0, 0.03, -1.0)}, kVal, h), 0.0);

    // One bond: the bond VaR on the same scenarios.
    BondVaRConfig single;
    single.num_simulations = 2000;
    EXPECT_NEAR(one / BondVaRCalculator(single).calculateBondVaR(*a, kVal, h, 0.95), 1.0, 1e-12);
}

TEST(PortfolioBondVaR, MatchesTheSpelledOutStepsOnEveryWorkerSplit) {
    PortfolioVaRConfig cfg = smallConfig(300);
    cfg.confidence_level = 0.9;
    const PortfolioBondVaRCalculator calc(cfg);
    // Two curves, long and short positions of different faces.
    const BondAdapterList bonds = {bondPosition("A", 0.05, 7, 2000000.0, 0.025),
                                   bondPosition("B", 0.02, 3, 500000.0, 0.031, -5000.0),
                                   bondPosition("C", 0.035, 20, 800000.0, 0.025)};
    const Date horizon = kVal + 30;

    std::vector<double> losses;
    const double v0 = calc.calculatePortfolioValue(bonds, {bonds[0]->getValuationCurve(),
                                                           bonds[1]->getValuationCurve(),
                                                           bonds[2]->getValuationCurve()}, horizon);
    for (int k = 0; k < 300; ++k)
        losses.push_back(v0 - calc.calculatePortfolioValue(
                                  bonds, calc.generateScenarioCurves(bonds, kVal, horizon, k), horizon));
    std::sort(losses.begin(), losses.end());
    const double t = 299 * 0.9;
    const std::size_t j = static_cast<std::size_t>(t);
    const double byHand = std::max(0.0, (1 - (t - j)) * losses[j] + (t - j) * losses[j + 1]);
    ASSERT_GT(byHand, 0.0);

    double first = std::nan("");
    const std::vector<std::pair<const char*, const char*>> modes = {
        {nullptr, "1"}, {nullptr, "3"}, {nullptr, "8"}, {"SINGLETHREAD", nullptr}};
    for (const auto& m : modes) {
        ScopedEnv mode("KEZ_RUNMODE", m.first), threads("KEZ_NUM_THREADS", m.second);
        const double var = calc.calculatePortfolioVaR(bonds, kVal, Period("30D"));
        if (&m == &modes.front()) first = var;
        EXPECT_EQ(var, first) << (m.second ? m.second : m.first);
    }
    EXPECT_NEAR(first / byHand, 1.0, 1e-12);
}

// ---------------------------------------------------------------- scenario values of bond kinds

// Positions of every kind the scenario engines meet, settled on 12 June 2025, each on a curve of its
// own (continuous zero rates at yearly pillars to 40 years, upward sloping): the scenario curves of
// the plain fixed-rate bonds are not built, their values come from the scenarios' pillar rates;
// the others are valued on the scenario curves. Either way a position's value in scenario k must
// be its price on the curve that generateYieldCurveScenario builds for k, to the bit.
const Date kMid(12, 6, 2025);

boost::shared_ptr<YieldCurve> slopedCurve(double level) {
    std::vector<Date> dates;
    std::vector<double> rates;
    for (int y = 1; y <= 40; ++y) {
        dates.push_back(kMid.Advance(y, kez::Years));
        rates.push_back(level + 0.0004 * y);
    }
    return boost::make_shared<YieldCurve>(kMid, dates, rates, kez::Continuous, 1, 2);
}

boost::shared_ptr<kez::FixedRateBond> midPeriodBond(const Date& maturity, kez::Frequency f, double coupon, int exDays) {
    return boost::make_shared<kez::FixedRateBond>(boost::make_shared<kez::Calendar>(), kMid, maturity, f, coupon,
                                                  kez::DayCounter(kez::DayCounter::Act365Fixed), exDays, 100.0, Date(),
                                                  Date(), "", nullptr, nullptr, nullptr, nullptr, nullptr, Date(),
                                                  Date(), Date(), true, false, false, false, kez::Actual);
}

struct ScenarioBondCase {
    const char* name;
    std::function<boost::shared_ptr<kez::Bond>()> bond;
    double quantity;  // NaN: long, unset
    bool fromPillars; // valued from the pillar rates, not on a curve object per scenario
};

std::ostream& operator<<(std::ostream& os, const ScenarioBondCase& c) { return os << c.name; }

class ScenarioBondValues : public ::testing::TestWithParam<ScenarioBondCase> {};

TEST_P(ScenarioBondValues, AreThePricesOnTheBuiltScenarioCurves) {
    const ScenarioBondCase& c = GetParam();
    auto adapter = boost::make_shared<BondAdapter>(c.bond(), "X");
    adapter->setValuationCurve(slopedCurve(0.021));
    if (!std::isnan(c.quantity)) adapter->setBondQuantityForMetrics(c.quantity);
    BondVaRConfig config;
    config.num_simulations = 40;
    const BondVaRCalculator generator(config);
    const Date horizon = kMid + 10;
    const double sign = adapter->curveValueSign();
    auto onCurve = [&](const boost::shared_ptr<YieldCurve>& curve) {
        return sign * adapter->calculatePriceWithCurve(curve.get());
    };

    // Which way the kind is valued: building a curve object per scenario for a plain bond is the
    // cost the pillar rates avoid.
    {
        const auto unshocked = generator.generateUnshockedScenario(adapter->getValuationCurve());
        const std::vector<double> rates(generator.scenarioPlan(adapter->getValuationCurve()).knots.size(), 0.0);
        ScenarioPillars pillars;
        ASSERT_TRUE(pillars.reset(*unshocked, rates));
        EXPECT_EQ(ScenarioFlowPricer(*adapter, *unshocked, pillars).usable(), c.fromPillars);
    }

    // The single-position engine (bond VaR and ES, the adapter's risk records), on every worker split.
    for (const char* threads : {"1", "8"}) {
        ScopedEnv mode("KEZ_NUM_THREADS", threads);
        const auto sv = generator.simulateValues(*adapter, adapter->getValuationCurve(), kMid, {horizon}, nullptr);
        EXPECT_EQ(sv.base, onCurve(generator.generateUnshockedScenario(adapter->getValuationCurve())));
        for (int k = 0; k < 40; ++k)
            ASSERT_EQ(sv.values[0][static_cast<std::size_t>(k)],
                      onCurve(generator.generateYieldCurveScenario(adapter->getValuationCurve(), kMid, horizon, k)))
                << "scenario " << k << ", " << threads << " workers";
    }

    // The portfolio engine, the position beside a plain bond on another curve of its own.
    auto other = boost::make_shared<BondAdapter>(midPeriodBond(Date(15, 3, 2033), kez::Annual, 0.03, 0), "O");
    other->setValuationCurve(slopedCurve(0.018));
    const PortfolioBondScenarios scenarios(generator, {adapter, other});
    const auto sums = scenarios.simulate(40, kMid, horizon, PortfolioBondScenarios::Combine::Sum);
    for (int k = 0; k < 40; ++k) {
        const double expected =
            onCurve(generator.generateYieldCurveScenario(adapter->getValuationCurve(), kMid, horizon, k)) +
            other->calculatePriceWithCurve(
                generator.generateYieldCurveScenario(other->getValuationCurve(), kMid, horizon, k).get());
        ASSERT_EQ(sums[static_cast<std::size_t>(k)], expected) << "scenario " << k;
    }
}

const double kLong = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    BondKinds, ScenarioBondValues,
    ::testing::Values(
        ScenarioBondCase{"annual_from_the_valuation_date",
                         [] {
                             return boost::make_shared<kez::FixedRateBond>(
                                 kMid, kMid.Advance(10, kez::Years), kez::Annual, 0.04, kez::INTEREST, Date(), 100.0,
                                 kez::DayCounter(kez::DayCounter::Act365Fixed));
                         },
                         kLong, true},
        ScenarioBondCase{"semiannual_mid_period",
                         [] { return midPeriodBond(Date(20, 9, 2037), kez::Semiannual, 0.045, 0); }, kLong, true},
        ScenarioBondCase{"short_quarterly", [] { return midPeriodBond(Date(1, 8, 2029), kez::Quarterly, 0.02, 0); },
                         -7.0, true},
        // Three days before its coupon with five ex-coupon days: the next coupon is left out.
        ScenarioBondCase{"ex_coupon", [] { return midPeriodBond(Date(15, 6, 2030), kez::Semiannual, 0.05, 5); }, kLong,
                         true},
        ScenarioBondCase{"zero_rate_spread",
                         [] {
                             auto b = midPeriodBond(Date(15, 11, 2036), kez::Annual, 0.035, 0);
                             b->ZeroRateSpread(0.0042);
                             return b;
                         },
                         kLong, true},
        // Flows past the last key tenor (30 years), where the scenario curve is flat.
        ScenarioBondCase{"beyond_the_last_pillar",
                         [] { return midPeriodBond(Date(15, 1, 2061), kez::Semiannual, 0.05, 0); }, kLong, true},
        // Instalments besides coupons and redemption: valued on the scenario curves.
        ScenarioBondCase{
            "amortizing",
            [] {
                const std::vector<kez::PrincipalEntry> schedule = {{Date(15, 6, 2027), 0.3}, {Date(15, 6, 2029), 0.3}};
                return boost::make_shared<kez::AmortizingBond>(
                    boost::make_shared<kez::Calendar>(), kMid, Date(15, 6, 2031), Date(15, 6, 2024), kez::Annual, 0.04,
                    kez::DayCounter(kez::DayCounter::Act365Fixed), 100.0, schedule, std::vector<kez::CouponReset>(), 0,
                    0, true, false, false, false, kez::Actual);
            },
            kLong, false}),
    [](const ::testing::TestParamInfo<ScenarioBondCase>& info) { return std::string(info.param.name); });

// Rates that discount by no positive factor at a pillar: the scenario curve refuses them, with its
// own message, whether the bond would be valued from the pillar rates or not.
TEST(ScenarioBondValues, PillarRatesWithoutAPositiveFactorAreRefusedByTheCurve) {
    BondVaRConfig config;
    config.num_simulations = 200;
    config.num_components = 1;
    config.pc_vectors = {std::vector<double>(7, 0.4)};
    config.pc_volatilities = {2.0};
    const BondVaRCalculator generator(config);
    auto adapter = bondPosition("A", 0.04, 10, 100.0, 0.03);
    const auto single = exceptionWhat(
        [&] { generator.simulateValues(*adapter, adapter->getValuationCurve(), kVal, {kVal + 10}, nullptr); });
    EXPECT_NE(single.find("gives no positive discount factor"), std::string::npos) << single;
    const PortfolioBondScenarios scenarios(generator, {adapter});
    const auto portfolio =
        exceptionWhat([&] { scenarios.simulate(200, kVal, kVal + 10, PortfolioBondScenarios::Combine::Sum); });
    EXPECT_NE(portfolio.find("gives no positive discount factor"), std::string::npos) << portfolio;
}

TEST(PortfolioBondVaR, CurveMergesEqualHorizonsAndReportsFailures) {
    PortfolioVaRConfig cfg = smallConfig(500);
    cfg.horizons = {Period("30D"), Period("0D"), Period("1M"), Period("10D")};
    const PortfolioBondVaRCalculator calc(cfg);
    const BondAdapterList bonds = {bondPosition("A", 0.04, 5, 1000000.0, 0.03)};

    const auto byHorizon = calc.calculatePortfolioVaRByHorizon(bonds, kVal);
    ASSERT_EQ(byHorizon.size(), 3u); // 0D, 10D, 30D (= 1M)
    EXPECT_EQ(byHorizon[0].horizon.text(), "0D");
    EXPECT_TRUE(std::isnan(byHorizon[0].value));
    EXPECT_NE(byHorizon[0].error.find("Invalid horizon years"), std::string::npos) << byHorizon[0].error;
    EXPECT_EQ(byHorizon[2].horizon.text(), "30D");
    EXPECT_EQ(byHorizon[2].value, calc.calculatePortfolioVaR(bonds, kVal, Period("1M"))); // the last one's VaR

    const auto curve = calc.calculatePortfolioVaRCurve(bonds, kVal);
    ASSERT_EQ(curve.size(), 2u);
    EXPECT_EQ(curve.begin()->first.text(), "10D");
    EXPECT_EQ(curve.rbegin()->first.text(), "30D");
    EXPECT_EQ(curve.at(Period("10D")), calc.calculatePortfolioVaR(bonds, kVal, Period("10D")));
    EXPECT_GT(curve.at(Period("30D")), curve.at(Period("10D")));
}

TEST(PortfolioBondVaR, BadInputFailsBeforeAnyScenario) {
    const auto good = bondPosition("A", 0.04, 5, 1000000.0, 0.03);
    auto bare = bondPosition("C", 0.04, 5, 1000000.0, 0.03);
    bare->setValuationCurve(boost::shared_ptr<YieldCurve>());
    const PortfolioBondVaRCalculator calc(smallConfig(200));

    EXPECT_EQ(exceptionWhat([&] { calc.calculatePortfolioVaR({good, good, bare}, kVal, Period("1D")); }),
              "Valuation curve not set for bond 2");
    EXPECT_TRUE(calc.calculatePortfolioVaRCurve({good, good, bare}, kVal).empty());
    for (const auto& r : calc.calculatePortfolioVaRByHorizon({good, good, bare}, kVal)) {
        EXPECT_TRUE(std::isnan(r.value));
        EXPECT_EQ(r.error, "Valuation curve not set for bond 2");
    }
    {
        ScopedEnv threads("KEZ_NUM_THREADS", "8");
        EXPECT_EQ(exceptionWhat([&] { calc.calculatePortfolioVaR({good, nullptr, good}, kVal, Period("1D")); }),
                  "Null bond at index 1");
    }

    PortfolioVaRConfig model0 = smallConfig(200);
    model0.rate_model = 0;
    const PortfolioBondVaRCalculator parallel(model0);
    EXPECT_EQ(exceptionWhat([&] { parallel.calculatePortfolioVaR({good}, kVal, Period("1D")); }),
              "Rate model 0 is not implemented yet. Only PCA method is currently supported.");
    EXPECT_TRUE(parallel.calculatePortfolioVaRCurve({good}, kVal).empty());

    PortfolioVaRConfig negative = smallConfig(-5);
    EXPECT_THROW(PortfolioBondVaRCalculator{negative}, std::invalid_argument);
    EXPECT_NE(exceptionWhat([&] { PortfolioBondVaRCalculator{negative}; }).find("num_simulations"), std::string::npos);
    PortfolioVaRConfig nanLevel;
    nanLevel.confidence_level = std::nan("");
    EXPECT_NE(exceptionWhat([&] { PortfolioBondVaRCalculator{nanLevel}; }).find("confidence_level"), std::string::npos);

    // The default configuration: an empty list is 0 at every horizon.
    const PortfolioBondVaRCalculator defaults;
    const auto empty = defaults.calculatePortfolioVaRCurve({}, kVal);
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty.at(Period("1D")), 0.0);
    EXPECT_EQ(empty.at(Period("10D")), 0.0);
    EXPECT_EQ(smallConfig(0).num_simulations, 0);
    EXPECT_EQ(PortfolioBondVaRCalculator(smallConfig(0)).calculatePortfolioVaR({good}, kVal, Period("1D")), 0.0);
}

// A book large enough that its set-up (plans, unshocked prices, pricers) is shared among workers:
// the figure is the one pass's on every split, and the failure raised is the first in bond order.
// Rows: bonds on a few shared plans (priced on the plan's curve by all workers), and every bond on
// a plan of its own (priced as soon as its plan's curve is built, the curve released at once), and
// bonds holding one curve object between them beside bonds holding equal curves of their own. How
// the curves are held must not move the figure: it is that of the book where every bond holds a
// curve of its own.
struct LargeBookCase {
    const char* name;
    int distinctCurves; // bond i is on curve i % distinctCurves
    double rateStep;
    int ownEvery = 1; // bond i holds a curve object of its own when i % ownEvery == 0, else its curve's first holder's
    int keptEvery = 0; // the caller holds bond i's curve object as well when i % keptEvery == 0
};

std::ostream& operator<<(std::ostream& os, const LargeBookCase& c) { return os << c.name; }

class LargeBookSetUp : public ::testing::TestWithParam<LargeBookCase> {};

TEST_P(LargeBookSetUp, IsTheOnePassOnEveryWorkerSplit) {
    const LargeBookCase& c = GetParam();
    BondAdapterList bonds;
    for (int i = 0; i < 300; ++i)
        bonds.push_back(bondPosition("B" + std::to_string(i), 0.02 + 0.0001 * (i % 17), 2 + i % 9,
                                     1000000.0 + 1000.0 * i, 0.02 + c.rateStep * (i % c.distinctCurves),
                                     i % 5 == 0 ? -2000.0 : kNaN));
    const PortfolioBondVaRCalculator calc(smallConfig(64));
    double ownCurves = std::nan("");
    {
        ScopedEnv mode("KEZ_RUNMODE", "SINGLETHREAD");
        ownCurves = calc.calculatePortfolioVaR(bonds, kVal, Period("10D"));
    }
    // The curve object held is that of the curve's first bond for even curves and of its second
    // for odd ones, so that a curve's first bond holds its object alone or not.
    for (int i = 2 * c.distinctCurves; i < 300; ++i) {
        const int curve = i % c.distinctCurves, holder = curve % 2 == 0 ? curve : curve + c.distinctCurves;
        if (i % c.ownEvery != 0)
            bonds[static_cast<std::size_t>(i)]->setValuationCurve(
                bonds[static_cast<std::size_t>(holder)]->getValuationCurve());
    }
    std::vector<boost::shared_ptr<YieldCurve>> kept;
    for (int i = 0; c.keptEvery && i < 300; i += c.keptEvery)
        kept.push_back(bonds[static_cast<std::size_t>(i)]->getValuationCurve());
    BondAdapterList broken = bonds;
    for (int i : {290, 150, 200}) {
        broken[static_cast<std::size_t>(i)] = bondPosition("X", 0.03, 5, 1e6, 0.03);
        broken[static_cast<std::size_t>(i)]->setValuationCurve(boost::shared_ptr<YieldCurve>());
    }
    // Several horizons in one call share the set-up, which must outlive every horizon's scenarios.
    const std::vector<Period> horizons = {Period("1D"), Period("10D"), Period("1M")};
    std::vector<double> alone;
    {
        ScopedEnv mode("KEZ_RUNMODE", "SINGLETHREAD");
        for (const Period& h : horizons) alone.push_back(calc.calculatePortfolioVaR(bonds, kVal, h));
    }
    double first = std::nan("");
    const std::vector<std::pair<const char*, const char*>> modes = {
        {"SINGLETHREAD", nullptr}, {nullptr, "1"}, {nullptr, "3"}, {nullptr, "8"}};
    for (const auto& m : modes) {
        ScopedEnv mode("KEZ_RUNMODE", m.first), threads("KEZ_NUM_THREADS", m.second);
        const double var = calc.calculatePortfolioVaR(bonds, kVal, Period("10D"));
        if (&m == &modes.front()) first = var;
        EXPECT_EQ(var, first) << (m.second ? m.second : m.first);
        EXPECT_EQ(var, ownCurves) << (m.second ? m.second : m.first);
        const auto together = calc.calculatePortfolioVaRByHorizon(bonds, kVal, horizons);
        ASSERT_EQ(together.size(), horizons.size());
        for (std::size_t h = 0; h < horizons.size(); ++h)
            EXPECT_EQ(together[h].value, alone[h]) << horizons[h].text() << " " << (m.second ? m.second : m.first);
        EXPECT_EQ(exceptionWhat([&] { calc.calculatePortfolioVaR(broken, kVal, Period("10D")); }),
                  "Valuation curve not set for bond 150")
            << (m.second ? m.second : m.first);
    }
    EXPECT_GT(first, 0.0);
}

INSTANTIATE_TEST_SUITE_P(PortfolioBondVaR, LargeBookSetUp,
                         ::testing::Values(LargeBookCase{"SharedPlans", 7, 0.0005},
                                           LargeBookCase{"OwnPlans", 300, 0.00001},
                                           LargeBookCase{"SharedAndOwnCurveObjects", 7, 0.0005, 3},
                                           LargeBookCase{"OwnCurveObjectsAlsoHeldByTheCaller", 300, 0.00001, 1, 2},
                                           LargeBookCase{"SharedAndCallerHeldCurveObjects", 7, 0.0005, 3, 4}),
                         [](const ::testing::TestParamInfo<LargeBookCase>& info) { return info.param.name; });

// The workers are kept between calls: calls from several threads at once each get workers of
// their own, and a child process made by fork (which holds none of the parent's threads) starts
// its own instead of waiting for threads it does not have.
TEST(PortfolioBondVaR, KeptWorkersServeConcurrentCallsAndForkedChildren) {
    BondAdapterList bonds;
    for (int i = 0; i < 200; ++i)
        bonds.push_back(bondPosition("B" + std::to_string(i), 0.02 + 0.0002 * (i % 11), 1 + i % 12, 1e6,
                                     0.02 + 0.00001 * i, i % 4 == 0 ? -3000.0 : kNaN));
    const PortfolioBondVaRCalculator calc(smallConfig(96));
    double alone = kNaN;
    {
        ScopedEnv mode("KEZ_RUNMODE", "SINGLETHREAD");
        alone = calc.calculatePortfolioVaR(bonds, kVal, Period("10D"));
    }
    ASSERT_GT(alone, 0.0);
    ScopedEnv threads("KEZ_NUM_THREADS", "4");
    EXPECT_EQ(calc.calculatePortfolioVaR(bonds, kVal, Period("10D")), alone);
    std::vector<double> got(4, kNaN);
    {
        std::vector<std::thread> callers;
        for (std::size_t c = 0; c < got.size(); ++c)
            callers.emplace_back([&, c] {
                for (int round = 0; round < 3; ++round) got[c] = calc.calculatePortfolioVaR(bonds, kVal, Period("10D"));
            });
        for (std::thread& t : callers) t.join();
    }
    for (double v : got) EXPECT_EQ(v, alone);
#if !defined(__SANITIZE_THREAD__)
    // The thread sanitizer refuses threads in a child of a process that has some.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(60); // a child waiting for the parent's threads would hang: end it instead
        const double v = calc.calculatePortfolioVaR(bonds, kVal, Period("10D"));
        const ssize_t written = ::write(fds[1], &v, sizeof v);
        ::_exit(written == static_cast<ssize_t>(sizeof v) ? 0 : 1);
    }
    ::close(fds[1]);
    double fromChild = kNaN;
    const ssize_t read = ::read(fds[0], &fromChild, sizeof fromChild);
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child did not end by itself (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(read, static_cast<ssize_t>(sizeof fromChild));
    EXPECT_EQ(fromChild, alone);
#endif
}

// A book of 300 positions on two curves (two plans of 150 like bonds, the two kinds taking turns
// in the list) over 900 scenarios: more position values than are kept at a time, and the plans
// priced apart. Each scenario's figure is the single-position engine's values of the two kinds
// added up in the list's order, to the bit, on every worker split.
TEST(PortfolioBondScenarios, LargeRunsAddEveryScenarioInBondOrder) {
    BondVaRConfig config;
    config.num_simulations = 900;
    const BondVaRCalculator generator(config);
    BondAdapterList bonds;
    for (int i = 0; i < 300; ++i)
        bonds.push_back(i % 2 ? bondPosition("B" + std::to_string(i), 0.02, 3, 500000.0, 0.031)
                              : bondPosition("A" + std::to_string(i), 0.05, 7, 2000000.0, 0.025));
    const Date horizon = kVal + 10;
    const auto a = generator.simulateValues(*bonds[0], bonds[0]->getValuationCurve(), kVal, {horizon}, nullptr);
    const auto b = generator.simulateValues(*bonds[1], bonds[1]->getValuationCurve(), kVal, {horizon}, nullptr);
    ASSERT_EQ(a.values.at(0).size(), 900u);
    ASSERT_EQ(b.values.at(0).size(), 900u);
    std::vector<double> expected(900);
    for (std::size_t k = 0; k < 900; ++k) {
        double total = 0.0;
        for (int i = 0; i < 300; ++i) total += i % 2 ? b.values[0][k] : a.values[0][k];
        expected[k] = total;
    }
    const std::vector<std::pair<const char*, const char*>> modes = {
        {"SINGLETHREAD", nullptr}, {nullptr, "1"}, {nullptr, "3"}, {nullptr, "8"}};
    for (const auto& m : modes) {
        ScopedEnv mode("KEZ_RUNMODE", m.first), threads("KEZ_NUM_THREADS", m.second);
        const PortfolioBondScenarios scenarios(generator, bonds);
        const auto sums = scenarios.simulate(900, kVal, horizon, PortfolioBondScenarios::Combine::Sum);
        ASSERT_EQ(sums.size(), 900u);
        for (std::size_t k = 0; k < 900; ++k)
            ASSERT_EQ(sums[k], expected[k]) << "scenario " << k << ", " << (m.second ? m.second : m.first);
        // Given with the set-up, the run is the same; the set-up is then released.
        std::vector<PortfolioBondScenarios::Simulation> runs(1);
        runs[0].n = 900;
        runs[0].valuationDate = kVal;
        runs[0].horizonDate = horizon;
        const PortfolioBondScenarios withRuns(generator, bonds, runs);
        ASSERT_FALSE(runs[0].error);
        EXPECT_EQ(runs[0].values, expected) << (m.second ? m.second : m.first);
        EXPECT_THROW(withRuns.simulate(8, kVal, horizon, PortfolioBondScenarios::Combine::Sum), std::logic_error);
    }
}

// Scenarios priced a few at a time and taken by workers as they come must still fail as one
// scenario after the other would: with the error of the first scenario that cannot be priced.
// One plan's 30-year rate sits some 20 basis points above the simple rate (about -1 / t, t some 30.4
// Act/360 years) that gives no discount factor at its pillar, and a 30-year bond reads it, so that a
// 10-day scenario now and then takes its last flows below (scenario 0 not among them); the other
// bonds' curves price throughout.
TEST(PortfolioBondVaR, FirstFailingScenarioIsRaisedOnEveryWorkerSplit) {
    const double edge = -360.0 / 10957.0 + 0.0022;
    std::vector<Period> pillars;
    for (const char* t : {"3M", "6M", "1Y", "2Y", "5Y", "10Y", "30Y"}) pillars.emplace_back(t);
    std::vector<double> rates(pillars.size(), 0.03);
    rates.back() = edge;
    const auto steep = boost::make_shared<YieldCurve>(kVal, pillars, rates, kez::NoFrequency, 0, 2, kez::Calendar(),
                                                      kez::DayCounter(kez::DayCounter::Act360), Date());
    BondAdapterList bonds;
    for (int i = 0; i < 200; ++i)
        bonds.push_back(bondPosition("B" + std::to_string(i), 0.03, 1 + i % 9, 1e6, 0.02 + 0.0001 * i));
    bonds[137] = bondPosition("B137", 0.03, 30, 1e6, 0.03);
    bonds[137]->setValuationCurve(steep);
    const PortfolioBondVaRCalculator calc(smallConfig(160));
    const Date horizon = kVal + 10;

    // The first failure met scenario by scenario through the spelled-out steps.
    std::string expected;
    int failing = 0, first = -1;
    for (int k = 0; k < 160; ++k) {
        const std::string what = exceptionWhat([&] {
            calc.calculatePortfolioValue(bonds, calc.generateScenarioCurves(bonds, kVal, horizon, k), horizon);
        });
        if (what == kez_test::nothingThrown) continue;
        if (expected.empty()) {
            expected = what;
            first = k;
        }
        ++failing;
    }
    ASSERT_NE(expected.find("gives no positive discount factor"), std::string::npos) << expected;
    // Failures in several workers' scenarios, the first not in the first scenarios.
    ASSERT_GT(failing, 4) << failing;
    ASSERT_GT(first, 0) << first;

    const std::vector<std::pair<const char*, const char*>> modes = {
        {"SINGLETHREAD", nullptr}, {nullptr, "1"}, {nullptr, "3"}, {nullptr, "8"}};
    for (const auto& m : modes) {
        ScopedEnv mode("KEZ_RUNMODE", m.first), threads("KEZ_NUM_THREADS", m.second);
        EXPECT_EQ(exceptionWhat([&] { calc.calculatePortfolioVaR(bonds, kVal, Period("10D")); }), expected)
            << (m.second ? m.second : m.first);
    }
}

TEST(PortfolioBondRecords, OneRecordPerHorizonAndFailuresAreFlagged) {
    PortfolioVaRConfig cfg = smallConfig(200);
    cfg.horizons = {Period("10D"), Period("1D")};
    const PortfolioBondVaRCalculator calc(cfg);
    const auto good = bondPosition("A", 0.04, 5, 1000000.0, 0.03);
    auto bare = bondPosition("C", 0.04, 5, 1000000.0, 0.03);
    bare->setValuationCurve(boost::shared_ptr<YieldCurve>());

    const auto ok = calc.calculatePortfolioVaRRecords({good}, kVal);
    ASSERT_EQ(ok.size(), 2u);
    EXPECT_EQ(ok[0].description, "Portfolio VaR at 1D");
    EXPECT_EQ(ok[1].value, calc.calculatePortfolioVaR({good}, kVal, Period("10D")));
    EXPECT_EQ(ok[1].metric_, Metric::PORTFOLIO_VAR);
    EXPECT_EQ(ok[1].bucket_spec.bucket_schema, "PORTFOLIO");
    EXPECT_EQ(ok[1].bucket_spec.bucket_value, "10D");
    EXPECT_EQ(ok[1].unit_raw, "currency");
    EXPECT_EQ(ok[1].risk_class, "RATES");
    EXPECT_EQ(ok[1].provenance, MetricProvenance::NORMAL);

    // A failure is one NaN record per horizon carrying the error, never a missing or zero figure.
    const auto failed = calc.calculatePortfolioVaRRecords({good, good, bare}, kVal);
    ASSERT_EQ(failed.size(), 2u);
    for (const MetricResult& r : failed) {
        EXPECT_TRUE(std::isnan(r.value));
        EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK);
        EXPECT_EQ(r.provenance_detail, "Valuation curve not set for bond 2");
    }

    PortfolioBondPFECalculator pfe(PCAConfig(), 0.95, 100);
    const auto pfeRecords = pfe.calculatePFERecords({good, bare}, kVal, {Period("1M"), Period("3M")});
    ASSERT_EQ(pfeRecords.size(), 2u);
    EXPECT_EQ(pfeRecords[0].description, "Portfolio PFE at 1M (Netting Set: DEFAULT)");
    EXPECT_EQ(pfeRecords[0].bucket_spec.bucket_value, "1M|DEFAULT");
    EXPECT_EQ(pfeRecords[1].metric_, Metric::PORTFOLIO_PFE);
    EXPECT_TRUE(std::isnan(pfeRecords[1].value));
    EXPECT_EQ(pfeRecords[1].provenance_detail, "Valuation curve not set for bond 1");
}

// ---------------------------------------------------------------- netting sets and buckets

TEST(PortfolioBondPFE, NettedGroupsOffsetGrossPositionsDoNot) {
    // Three scenarios of two positions at level 0.5 (p = 1, the middle total).
    const std::vector<std::vector<double>> scenarios = {{5, -3}, {2, 1}, {-4, 6}};
    std::vector<double> netted, gross;
    for (const auto& values : scenarios) {
        netted.push_back(PortfolioBondScenarios::combineValues(values, PortfolioBondScenarios::Combine::NettedExposure));
        gross.push_back(PortfolioBondScenarios::combineValues(values, PortfolioBondScenarios::Combine::GrossExposure));
    }
    EXPECT_EQ(PortfolioBondPFECalculator::exposureQuantile(netted, 0.5), 2.0); // totals 2, 3, 2
    EXPECT_EQ(PortfolioBondPFECalculator::exposureQuantile(gross, 0.5), 5.0);  // totals 5, 3, 6

    PortfolioBondPFECalculator calc(PCAConfig(), 0.95, 1000);
    const auto longA = bondPosition("A", 0.04, 10, 1000000.0, 0.03);
    const auto shortA = bondPosition("A-", 0.04, 10, 1000000.0, 0.03, -10000.0);
    const Date horizon = kVal.Advance(1, kez::Years);
    const double alone = calc.calculateNettingSetPFE({longA}, kVal, horizon);
    EXPECT_GT(alone, 9e5);
    EXPECT_LT(alone, 2e6);
    EXPECT_EQ(calc.calculateNettingSetPFE({longA, shortA}, kVal, horizon), 0.0);
    EXPECT_EQ(calc.calculateGroupPFE({longA, shortA}, "DEFAULT", kVal, horizon), alone);
    calc.setNettingEnabled(true);
    EXPECT_EQ(calc.calculateGroupPFE({longA, shortA}, "NS1", kVal, horizon), 0.0);
    EXPECT_EQ(calc.calculateNettingSetPFE({}, kVal, horizon), 0.0);

    auto bare = bondPosition("C", 0.04, 5, 1000000.0, 0.03);
    bare->setValuationCurve(boost::shared_ptr<YieldCurve>());
    EXPECT_EQ(exceptionWhat([&] { calc.calculateNettingSetPFE({longA, bare}, kVal, horizon); }),
              "Valuation curve not set for bond 1");
    EXPECT_THROW(PortfolioBondPFECalculator(PCAConfig(), 0.95, -1), std::invalid_argument);
}

TEST(PortfolioBondPFE, ByHorizonFollowsTheNettingSwitch) {
    PortfolioBondPFECalculator calc(PCAConfig(), 0.95, 200);
    const auto a = bondPosition("A", 0.04, 10, 1000000.0, 0.03);
    const auto b = bondPosition("B", 0.04, 10, 1000000.0, 0.03, -10000.0);
    const auto c = bondPosition("C", 0.02, 4, 300000.0, 0.03);
    calc.setNettingSets({{"NS1", {"A", "B"}}});
    const std::vector<Period> horizons = {Period("1M"), Period("3M")};

    auto off = calc.calculatePFEByHorizon({a, b, c}, kVal, horizons);
    ASSERT_EQ(off.size(), 2u);
    EXPECT_EQ(off[0].netting_set, "DEFAULT");
    EXPECT_GT(off[0].value, 0.0);

    calc.setNettingEnabled(true);
    auto on = calc.calculatePFEByHorizon({a, b, c}, kVal, horizons);
    ASSERT_EQ(on.size(), 4u);
    EXPECT_EQ(on[0].netting_set, "DEFAULT");
    EXPECT_EQ(on[1].netting_set, "NS1");
    EXPECT_EQ(on[1].value, 0.0); // A and B cancel within their set
    EXPECT_EQ(on[0].value, calc.calculateGroupPFE({c}, "DEFAULT", kVal, kVal.Advance(1, kez::Months)));
    EXPECT_EQ(on[3].horizon.text(), "3M");

    const auto failing = calc.calculatePFEByHorizon({a, nullptr}, kVal, {Period("1M")});
    ASSERT_EQ(failing.size(), 2u); // the null position is unlisted: DEFAULT fails, NS1 stands
    EXPECT_TRUE(std::isnan(failing[0].value));
    EXPECT_EQ(failing[0].error, "Null bond at index 0");
    EXPECT_FALSE(failing[1].failed());
}

// The bond portfolio adapter reports what the two calculators compute: one PORTFOLIO_VAR record per
// configured horizon, one PORTFOLIO_PFE record per horizon and netting set.
TEST(PortfolioBondPFE, BondPortfolioAdapterReportsTheCalculatorsFigures) {
    const auto a = bondPosition("A", 0.04, 10, 1000000.0, 0.03);
    const auto b = bondPosition("B", 0.04, 10, 1000000.0, 0.03, -10000.0);
    const auto c = bondPosition("C", 0.02, 4, 300000.0, 0.03);
    PortfolioVaRConfig cfg = smallConfig(300);
    cfg.horizons = {Period("1D"), Period("10D")};
    const auto var = std::make_shared<PortfolioBondVaRCalculator>(cfg);
    const auto pfe = std::make_shared<PortfolioBondPFECalculator>(PCAConfig(), 0.95, 200);
    pfe->setNettingSets({{"NS1", {"A", "B"}}});
    pfe->setNettingEnabled(true);

    BondPortfolioAdapter book("BOOK");
    book.addBonds({a, b, c});
    book.setPortfolioVaRCalculator(var);
    book.setPortfolioPFECalculator(pfe);
    setPositionClock([] { return kVal; });
    std::vector<const MetricResult*> vars, pfes;
    const auto risk = book.calculateRiskMetrics();
    for (const MetricResult& r : risk) {
        if (r.metric_ == Metric::PORTFOLIO_VAR) vars.push_back(&r);
        if (r.metric_ == Metric::PORTFOLIO_PFE) pfes.push_back(&r);
    }
    ASSERT_EQ(vars.size(), 2u);
    EXPECT_EQ(vars[0]->bucket_spec.bucket_value, "1D");
    EXPECT_EQ(vars[0]->value, var->calculatePortfolioVaR({a, b, c}, kVal, Period("1D")));
    EXPECT_EQ(vars[1]->value, var->calculatePortfolioVaR({a, b, c}, kVal, Period("10D")));
    ASSERT_EQ(pfes.size(), 8u);
    EXPECT_EQ(pfes[0]->bucket_spec.bucket_value, "1M|DEFAULT");
    EXPECT_EQ(pfes[0]->value, pfe->calculateGroupPFE({c}, "DEFAULT", kVal, kVal.Advance(1, kez::Months)));
    EXPECT_EQ(pfes[1]->bucket_spec.bucket_value, "1M|NS1");
    EXPECT_EQ(pfes[1]->value, 0.0); // A and B cancel within their netting set

    setPositionClock(nullptr);
    book.setPortfolioPFECalculator(nullptr);
    book.setPortfolioVaRCalculator(std::shared_ptr<PortfolioBondVaRCalculator>());
    for (const MetricResult& r : book.calculateRiskMetrics())
        EXPECT_TRUE(r.metric_ != Metric::PORTFOLIO_VAR && r.metric_ != Metric::PORTFOLIO_PFE);
}

TEST(PortfolioBondPFE, GroupByNettingSetAndExposureByBucket) {
    PortfolioBondPFECalculator calc;
    const auto b1 = bondPosition("B1", 0.04, 5, 100.0, 0.03);
    const auto b2 = bondPosition("B2", 0.04, 5, 100.0, 0.03);
    const auto b3 = bondPosition("B3", 0.04, 5, 100.0, 0.03);
    EXPECT_EQ(calc.groupByNettingSet({b1, b2, b3}), (std::map<std::string, BondAdapterList>{{"DEFAULT", {b1, b2, b3}}}));
    calc.setNettingSets({{"A", {"B1"}}, {"B", {"B1", "B2"}}});
    EXPECT_EQ(calc.groupByNettingSet({b1, b2, b3}),
              (std::map<std::string, BondAdapterList>{{"B", {b1, b2}}, {"DEFAULT", {b3}}}));
    EXPECT_TRUE(calc.groupByNettingSet({}).empty());

    auto record = [](double value, const std::string& bucket) {
        return makeMetricResult(Metric::DV01, value, "", "currency", "CNY", bucket.empty() ? "TOTAL" : "BY_TENOR",
                                bucket, "RATES", "", "", "", 0.0, "CNY", value);
    };
    EXPECT_EQ(exposureByBucket({record(-5, "X"), record(3, "X"), record(kInf, "X"), record(7, "")}),
              (std::map<std::string, double>{{"X", 8.0}}));
    EXPECT_EQ(exposureByBucket({record(std::nan(""), "Y"), record(0.0, "Z"), record(-2, "Y")}),
              (std::map<std::string, double>{{"Y", 2.0}, {"Z", 0.0}}));
}

} // namespace PortfolioBondRiskTest
} // namespace
