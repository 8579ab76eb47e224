// The one confidence rule of every VaR, ES and PFE figure, across the calculators, their
// configurations and the adapters' level lists: NaN takes the configured level, a level in (0, 1]
// is used as given (1 the largest loss), anything else is refused naming the confidence.
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/deltaone/CommodityFutureAdapter.hpp"
#include "kez/metrics/deltaone/FundAdapter.hpp"
#include "kez/metrics/portfolio/PortfolioBondPFECalculator.hpp"
#include "kez/metrics/portfolio/PortfolioBondScenarios.hpp"
#include "kez/metrics/portfolio/PortfolioBondVaRCalculator.hpp"
#include "kez/metrics/risk/BondPFECalculator.hpp"
#include "kez/metrics/risk/BondVaRCalculator.hpp"
#include "kez/metrics/risk/PositionVaRCalculators.hpp"
#include "kez/metrics/risk/TradeHistoricalVaR.hpp"

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/options/CommodityFuture.hpp"
#include "kez/options/Fund.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "support/FixedRateBondPosition.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace ConfidenceRuleTest {

using namespace kez::metrics;
using kez::Date;
using kez::Period;
using kez::YieldCurve;

// Drives a table of calculator and adapter calls through one set of confidence levels, so a
// further way of reading a level is covered by adding a row. entries() builds the rows; the
// parameterized test picks one by index and decides from the level and the row's configuredNaN
// flag whether to expect the configured figure, the reference figure or an exception. The helpers
// supply fixed inputs, so that run and reference differ only in how the level reaches the
// calculator. That comparison needs calculators with equal settings to simulate equal losses. A
// separate test sets the level lists of three adapters and reads them back.
const Date kVal(15, 1, 2025);
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Losses 1 ... 10 in no order. The order statistic at (m - 1) c: at 0.99, 8.91 -> 0.09 x 9 +
// 0.91 x 10 = 9.91; at 1 the largest, 10. Tails from index floor(8.91) = 8: the bond rule keeps
// the positive losses 9 and 10 (mean 9.5), the future rule those at least the VaR 9.91 (10).
// The position PFE reads the descending exposures at floor((1 - c) 9) = 0: 10.
const std::vector<double> kLosses = {4, 10, 1, 7, 3, 9, 2, 8, 6, 5};

// Gives an ascending copy for the functions that index straight into ordered losses. kLosses
// itself stays unsorted, so the quantile functions that take raw losses are also shown to do their
// own ordering.
std::vector<double> sortedLosses() {
    std::vector<double> s = kLosses;
    std::sort(s.begin(), s.end());
    return s;
}

// One fixed position for the fund, equity and commodity calculators: spot 100, notional 10, long,
// on a flat 2 % curve. It carries no volatility, which is why positionConfig has to set one.
struct StubPosition : IMonteCarloPosition {
    boost::shared_ptr<YieldCurve> curve = boost::make_shared<YieldCurve>(
        kVal, std::vector<Date>{Date(15, 1, 2026), Date(15, 1, 2030)}, std::vector<double>{0.02, 0.02},
        kez::Continuous, kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
    double getSpotPrice() const override { return 100.0; }
    double getNotional() const override { return 10.0; }
    int getDirection() const override { return 1; }
    boost::shared_ptr<YieldCurve> getDiscountCurve() const override { return curve; }
};

// Built on the first call and then shared by every row that uses it, hence the const reference.
// Rows that need to change settings use bondAdapter() instead, which gives a fresh object.
const kezsupport::FixedRateBondPosition& bond() {
    static const kezsupport::FixedRateBondPosition b(kVal, 0.035, 7, kezsupport::flatScenarioCurve(kVal, 0.028));
    return b;
}

BondVaRConfig bondVaRConfig(double level) {
    BondVaRConfig c;
    // A small run keeps the many cases quick. The count must be the same on both sides of a
    // comparison, since another number of simulated losses would move the order statistic and
    // break the 1e-9 match.
    c.num_simulations = 200;
    c.confidence_level = level;
    return c;
}

BondPFEConfig bondPFEConfig(double level) {
    BondPFEConfig c;
    c.num_simulations = 200;
    c.confidence_level = level;
    return c;
}

// A template because the fund, equity and commodity calculators each have their own configuration
// type with these same three fields. FundPFECalculator is also built from FundVaRConfig.
template <class Config>
Config positionConfig(double level) {
    Config c;
    c.num_simulations = 200;
    c.confidence_level = level;
    c.volatility = 0.25;
    return c;
}

// Returns a new adapter on each call, so levels, flags or a calculator set by one row cannot leak
// into another. The bond has the 3.5 % coupon, seven-year term and 2.8 % curve that bond() uses.
boost::shared_ptr<BondAdapter> bondAdapter() {
    auto b = boost::make_shared<kez::FixedRateBond>(kVal, kVal.Advance(7, kez::Years), kez::Annual, 0.035,
                                                    kez::INTEREST, Date(), 100.0,
                                                    kez::DayCounter(kez::DayCounter::Act365Fixed));
    auto a = boost::make_shared<BondAdapter>(b, "B7", "T-B7");
    a->setValuationCurve(kezsupport::flatScenarioCurve(kVal, 0.028));
    return a;
}

// A bond adapter whose VaR calculator runs at `level` over the ten-day horizon alone, and the same
// figure from a calculator configured at `level` directly.
boost::shared_ptr<BondAdapter> adapterAtLevel(double level) {
    auto a = bondAdapter();
    BondVaRConfig config = bondVaRConfig(level);
    // Leaving a single horizon means that a single level yields a single VaR figure, which lets
    // the VAR record row take the first match.
    config.horizons = {Period("10D")};
    a->setVaRCalculator(boost::make_shared<BondVaRCalculator>(config));
    return a;
}

double adapterReference(double level, const Period& horizon) {
    BondVaRConfig config = bondVaRConfig(level);
    config.horizons = {horizon};
    // No level is passed, so the configured one applies. The adapter rows go the other way, with
    // 0.95 configured and the level handed to the adapter; the two agree only if the adapter's
    // level really overrides the configured one.
    return BondVaRCalculator(config).calculateBondVaR(*bondAdapter(), kVal, horizon);
}

// One way of reading a level. run(level) is the figure at that level; reference(level) the same
// figure reached another way (the hand value of the order statistic, the calculator configured at
// that level and asked for NaN, or the explicit call on a default calculator); configuredNaN tells
// whether NaN takes a configured level (0.95 by default) or is refused as a configuration.
struct Entry {
    const char* name;
    std::function<double(double)> run;
    // Called only for levels in (0, 1], in practice 0.99 and 1, so the hand values need just those
    // two answers and the lambdas need no handling of NaN or refused levels.
    std::function<double(double)> reference;
    bool configuredNaN;
};

// The table is rebuilt for each test case and once more for its size. A row's position is its
// identity in the test names, so inserting a row in the middle renumbers the ones after it.
std::vector<Entry> entries() {
    // The lambdas capture these by copy because they outlive this function; a capture by reference
    // would dangle once the table is returned.
    const Period h10("10D"), h1m("1M");
    // In the hand-value rows, level 1 puts the order statistic at index 9 x 1 = 9, the loss 10.
    // The bond tail then starts at index 9 as well and holds only that loss, so its mean is 10
    // where 0.99 gives 9.5.
    return {
        // Order statistics on the hand-made losses.
        {"BondVaRCalculator::lossQuantile",
         [](double c) { std::vector<double> l = kLosses; return BondVaRCalculator::lossQuantile(l, c); },
         [](double c) { return c == 1.0 ? 10.0 : 9.91; }, false},
        {"BondVaRCalculator::bondTailMean",
         [](double c) { return BondVaRCalculator::bondTailMean(sortedLosses(), c, 9.91); },
         [](double c) { return c == 1.0 ? 10.0 : 9.5; }, false},
        {"BondVaRCalculator::bondFutureTailMean",
         [](double c) { return BondVaRCalculator::bondFutureTailMean(sortedLosses(), c, 9.91); },
         [](double) { return 10.0; }, false},
        {"BondPFECalculator::exposureQuantile", [](double c) { return BondPFECalculator::exposureQuantile(kLosses, c); },
         [](double c) { return c == 1.0 ? 10.0 : 9.91; }, false},
        {"PortfolioBondVaRCalculator::lossQuantile",
         [](double c) { std::vector<double> l = kLosses; return PortfolioBondVaRCalculator::lossQuantile(l, c); },
         [](double c) { return c == 1.0 ? 10.0 : 9.91; }, false},
        {"PortfolioBondPFECalculator::exposureQuantile",
         [](double c) { std::vector<double> l = kLosses; return PortfolioBondPFECalculator::exposureQuantile(l, c); },
         [](double c) { return c == 1.0 ? 10.0 : 9.91; }, false},
        {"varOfSortedLosses", [](double c) { return varOfSortedLosses(sortedLosses(), c); },
         [](double c) { return c == 1.0 ? 10.0 : 9.91; }, false},
        {"esOfSortedLosses", [](double c) { return esOfSortedLosses(sortedLosses(), c, 9.91); },
         [](double) { return 10.0; }, false},
        {"pfeOfSortedExposures",
         [](double c) {
             std::vector<double> d = sortedLosses();
             // pfeOfSortedExposures expects the largest exposure first. Left ascending, its index
             // 0 would read 1 instead of 10.
             std::reverse(d.begin(), d.end());
             return pfeOfSortedExposures(d, c);
         },
         [](double) { return 10.0; }, false},
        // The calculators' own level argument.
        {"BondVaRCalculator::calculateBondVaR",
         [h10](double c) { return BondVaRCalculator(bondVaRConfig(0.95)).calculateBondVaR(bond(), kVal, h10, c); },
         [h10](double c) { return BondVaRCalculator(bondVaRConfig(c)).calculateBondVaR(bond(), kVal, h10, kNaN); },
         true},
        {"BondVaRCalculator::calculateBondES",
         [h10](double c) { return BondVaRCalculator(bondVaRConfig(0.95)).calculateBondES(bond(), kVal, h10, c); },
         [h10](double c) { return BondVaRCalculator(bondVaRConfig(c)).calculateBondES(bond(), kVal, h10, kNaN); },
         true},
        {"BondPFECalculator::calculateBondPFE",
         [h1m](double c) { return BondPFECalculator(bondPFEConfig(0.95)).calculateBondPFE(bond(), kVal, h1m, c); },
         [h1m](double c) { return BondPFECalculator(bondPFEConfig(c)).calculateBondPFE(bond(), kVal, h1m, kNaN); },
         true},
        {"BondPFECalculator::calculateBondPFECurve",
         [h1m](double c) {
             // The one-month point of the curve has to equal the figure calculateBondPFE gives for
             // that horizon alone, so this row also ties the curve to the single-horizon call.
             return BondPFECalculator(bondPFEConfig(0.95)).calculateBondPFECurve(bond(), kVal, c).at(h1m);
         },
         [h1m](double c) { return BondPFECalculator(bondPFEConfig(c)).calculateBondPFE(bond(), kVal, h1m, kNaN); },
         true},
        {"FundVaRCalculator::calculateVaR",
         [h10](double c) {
             // Configuring 0.95 while passing c exposes an ignored argument: at 0.99 the result
             // would be the 95 % figure and would miss the reference.
             return FundVaRCalculator(positionConfig<FundVaRConfig>(0.95)).calculateVaR(StubPosition(), kVal, h10, c);
         },
         [h10](double c) {
             // Without a level argument the calculator falls back on its configuration, here c
             // itself.
             return FundVaRCalculator(positionConfig<FundVaRConfig>(c)).calculateVaR(StubPosition(), kVal, h10);
         },
         true},
        {"FundVaRCalculator::calculateES",
         [h10](double c) {
             return FundVaRCalculator(positionConfig<FundVaRConfig>(0.95)).calculateES(StubPosition(), kVal, h10, c);
         },
         [h10](double c) {
             return FundVaRCalculator(positionConfig<FundVaRConfig>(c)).calculateES(StubPosition(), kVal, h10);
         },
         true},
        {"FundPFECalculator::calculatePFE",
         [h1m](double c) {
             return FundPFECalculator(positionConfig<FundVaRConfig>(0.95)).calculatePFE(StubPosition(), kVal, h1m, c);
         },
         [h1m](double c) {
             return FundPFECalculator(positionConfig<FundVaRConfig>(c)).calculatePFE(StubPosition(), kVal, h1m);
         },
         true},
        {"EquityVaRCalculator::calculateVaR",
         [h10](double c) {
             return EquityVaRCalculator(positionConfig<EquityVaRConfig>(0.95)).calculateVaR(StubPosition(), kVal, h10,
                                                                                           c);
         },
         [h10](double c) {
             return EquityVaRCalculator(positionConfig<EquityVaRConfig>(c)).calculateVaR(StubPosition(), kVal, h10);
         },
         true},
        {"CommodityPFECalculator::calculatePFE",
         [h1m](double c) {
             // Same pattern as the fund rows: 0.95 configured and c passed, against c configured
             // and nothing passed.
             return CommodityPFECalculator(positionConfig<CommodityVaRConfig>(0.95))
                 .calculatePFE(StubPosition(), kVal, h1m, c);
         },
         [h1m](double c) {
             return CommodityPFECalculator(positionConfig<CommodityVaRConfig>(c)).calculatePFE(StubPosition(), kVal, h1m);
         },
         true},
        // The configured level itself: no level to fall back on, so NaN is refused too.
        {"BondVaRConfig.confidence_level",
         [h10](double c) { return BondVaRCalculator(bondVaRConfig(c)).calculateBondVaR(bond(), kVal, h10); },
         [h10](double c) { return BondVaRCalculator(bondVaRConfig(0.95)).calculateBondVaR(bond(), kVal, h10, c); },
         false},
        {"BondPFEConfig.confidence_level",
         [h1m](double c) { return BondPFECalculator(bondPFEConfig(c)).calculateBondPFE(bond(), kVal, h1m); },
         [h1m](double c) { return BondPFECalculator(bondPFEConfig(0.95)).calculateBondPFE(bond(), kVal, h1m, c); },
         false},
        {"FundVaRConfig.confidence_level",
         [h10](double c) {
             // The roles are swapped from the calculator rows: c now sits in the configuration and
             // the reference passes it explicitly. A NaN here has nothing behind it, hence the
             // false flag.
             return FundVaRCalculator(positionConfig<FundVaRConfig>(c)).calculateVaR(StubPosition(), kVal, h10);
         },
         [h10](double c) {
             return FundVaRCalculator(positionConfig<FundVaRConfig>(0.95)).calculateVaR(StubPosition(), kVal, h10, c);
         },
         false},
        // 99 read as a fraction used to give the portfolio's largest loss.
        {"PortfolioVaRConfig.confidence_level",
         [h10](double c) {
             PortfolioVaRConfig config;
             config.num_simulations = 200;
             config.confidence_level = c;
             // With a single bond there is nothing to net or diversify, so the portfolio VaR must
             // equal the VaR the bond calculator gives for the same bond.
             return PortfolioBondVaRCalculator(config).calculatePortfolioVaR({bondAdapter()}, kVal, h10);
         },
         [h10](double c) {
             BondVaRConfig config = bondVaRConfig(c);
             config.horizons = {h10};
             return BondVaRCalculator(config).calculateBondVaR(*bondAdapter(), kVal, h10);
         },
         false},
        // The adapter's own level paths: the profile hook sent levels outside (0, 1) to the
        // configured one, and the simulated records refused 1 as ERROR_FALLBACK.
        {"BondAdapter::calculateVaRCurve",
         [h10](double c) { return adapterAtLevel(0.95)->calculateVaRCurve(c).at(h10); },
         [h10](double c) { return adapterReference(c, h10); }, true},
        {"BondAdapter VAR record",
         [h10](double c) {
             const auto a = adapterAtLevel(0.95);
             a->setMonteCarloMetricsEnabled(true, false, false);
             // Only the VaR list is filled, matching the one metric enabled above. A level outside
             // the rule is refused by this setter, before any simulation starts; NaN is stored as
             // the configured 0.95.
             a->setConfidenceLevels({c}, {}, {});
             for (const MetricResult& r : a->calculateRiskMetrics())
                 if (r.metric_ == Metric::VAR) {
                     // Checks that the figure was really computed: a fallback record would carry
                     // another provenance, and its detail is printed to tell why.
                     EXPECT_EQ(r.provenance, MetricProvenance::NORMAL) << r.provenance_detail;
                     return r.value;
                 }
             // Reached when no VAR record exists. NaN fails both EXPECT_EQ and EXPECT_NEAR, so a
             // missing record cannot pass as a match.
             return kNaN;
         },
         [h10](double c) { return adapterReference(c, h10); }, true},
        // The historical rule ceil(n c) on the hand-made losses: the 10th of 10 at 0.99 and 1.
        // Levels outside (0, 1] used to give the largest loss.
        {"historicalVaRFromLosses",
         [](double c) {
             double var = 0.0, es = 0.0;
             // Both results come back through the reference arguments; only the VaR is compared
             // here.
             historicalVaRFromLosses(kLosses, c, var, es);
             return var;
         },
         [](double) { return 10.0; }, false},
        {"PortfolioBondPFECalculator confidence level",
         [](double c) {
             // The level goes in through the constructor, and the horizon is a date, 15 February
             // 2025, where the reference takes the period 1M. With one bond in the netting set
             // both must give the same exposure.
             return PortfolioBondPFECalculator(PCAConfig(), c, 200).calculateNettingSetPFE({bondAdapter()}, kVal,
                                                                                          kVal.Advance(1, kez::Months));
         },
         [h1m](double c) { return BondPFECalculator(bondPFEConfig(c)).calculateBondPFE(*bondAdapter(), kVal, h1m); },
         false},
    };
}

// The parameter is a row index and a level. Holding the index rather than the Entry lets the name
// generator below print it.
class ConfidenceRule : public ::testing::TestWithParam<std::tuple<std::size_t, double>> {};

TEST_P(ConfidenceRule, OneRuleForEveryCalculator) {
    // Copied on purpose: at() returns a reference into a temporary vector that is gone at the end
    // of this statement.
    const Entry entry = entries().at(std::get<0>(GetParam()));
    const double level = std::get<1>(GetParam());
    SCOPED_TRACE(std::string(entry.name) + " at " + std::to_string(level));
    // Both comparisons are false for NaN, so a NaN on a row without a configured level falls
    // through to the refusal branch.
    const bool inRange = level > 0.0 && level <= 1.0;
    if (std::isnan(level) && entry.configuredNaN) {
        // Exact equality is fair because both calls run the same configuration and should resolve
        // to the same level. The 0.95 must match the level the rows configure.
        EXPECT_EQ(entry.run(level), entry.run(0.95));
    } else if (inRange) {
        const double value = entry.run(level);
        // The tolerance is relative above 1 and absolute below it: a value of 9.91 may be off by
        // 9.91e-9, a value of 0.2 by 1e-9.
        EXPECT_NEAR(value, entry.reference(level), 1e-9 * std::max(1.0, std::fabs(value)));
        if (level == 1.0) {
            // Not strict, because several rows already return the largest loss at 0.99, for
            // example 10 against 10 in esOfSortedLosses.
            EXPECT_GE(value, entry.run(0.99));
        }
    } else {
        try {
            entry.run(level);
            ADD_FAILURE() << "level accepted";
        } catch (const std::invalid_argument& e) {
            // The message must name the confidence, so that a refusal of some other argument does
            // not count. An exception of another type is not caught here and fails the case.
            EXPECT_NE(std::string(e.what()).find("confidence"), std::string::npos) << e.what();
        }
    }
}

// Every row meets every level: 26 rows by 9 levels make 234 cases. The value 99.0 stands for a
// percentage passed where a fraction is expected.
INSTANTIATE_TEST_SUITE_P(Levels, ConfidenceRule,
                         ::testing::Combine(::testing::Range<std::size_t>(0, entries().size()),
                                            ::testing::Values(0.99, 1.0, kNaN, kInf, 99.0, 1.5, -0.2, -kInf, 0.0)),
                         [](const ::testing::TestParamInfo<std::tuple<std::size_t, double>>& info) {
                             const double c = std::get<1>(info.param);
                             // NaN and the infinities are spelled out first because converting
                             // them to int is undefined. The rest are named in hundredths: 0.99
                             // gives 99, 1.5 gives 150 and 99.0 gives 9900. Levels that differ
                             // only beyond the second decimal would get the same name, and names
                             // must be unique.
                             std::string level = std::isnan(c)   ? "nan"
                                                 : std::isinf(c) ? (c > 0 ? "inf" : "minus_inf")
                                                                 : std::to_string(static_cast<int>(c * 100));
                             // A test name may not contain a minus sign, so "-20" becomes
                             // "minus_20". Minus infinity already has its word and would lose a
                             // letter here.
                             if (c < 0 && !std::isinf(c)) level = "minus_" + level.substr(1);
                             return "entry" + std::to_string(std::get<0>(info.param)) + "_at_" + level;
                         });

// The adapters' level lists follow the rule when they are set: NaN is the configured level, (0, 1]
// is kept, and a refused list leaves every list as it was.
TEST(ConfidenceRule, AdapterLevelListsAreCheckedWhenSet) {
    // Keeps the adapter alive for the reference below and for the lambdas that capture that
    // reference.
    const auto bondHeld = bondAdapter();
    BondAdapter& bondRisk = *bondHeld;
    const kez::DayCounter act365(kez::DayCounter::Act365Fixed);
    FundAdapter fundAdapter(
        boost::make_shared<kez::Fund>("510500", 1, 1500.0, 1, kVal, 6.12, 0.0, 0.0, 1, kez::Calendar(), act365));
    CommodityFutureAdapter commodity(boost::make_shared<kez::CommodityFuture>(
        "CU", "CU2503", 5.0, 1.0, 1, kVal, kVal.Advance(2, kez::Months), kVal.Advance(2, kez::Months), 75000.0,
        75000.0, 75000.0, 1, kez::Calendar(), act365));
    // A common face for three adapter classes, so that one loop can set and read their lists.
    struct Lists {
        std::function<void(const std::vector<double>&)> set;
        std::function<std::vector<double>()> var, pfe;
    };
    // The lambdas capture the adapters by reference, so the adapters are declared first and
    // outlive this list. The fund's readers return empty lists, so the checks on stored levels
    // skip it.
    const std::vector<Lists> adapters = {
        {[&](const std::vector<double>& l) { bondRisk.setConfidenceLevels(l, l, l); },
         [&] { return bondRisk.getVaRConfidenceLevels(); }, [&] { return bondRisk.getPFEConfidenceLevels(); }},
        {[&](const std::vector<double>& l) { fundAdapter.setConfidenceLevels(l, l, l); }, [] {
             return std::vector<double>();
         }, [] { return std::vector<double>(); }},
        {[&](const std::vector<double>& l) { commodity.setConfidenceLevels(l, l, l); },
         [&] { return commodity.getVaRConfidenceLevels(); }, [&] { return commodity.getPFEConfidenceLevels(); }},
    };
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        const Lists& a = adapters[i];
        a.set({0.99, 1.0, kNaN});
        const std::vector<double> kept = a.var();
        // Index 1 is the fund adapter; reordering the list above means changing this number.
        if (i != 1) {
            // NaN is replaced when it is stored, not when it is used: a NaN left in the list would
            // make this comparison fail, since NaN equals nothing.
            EXPECT_EQ(kept, (std::vector<double>{0.99, 1.0, 0.95})) << i;
            EXPECT_EQ(a.pfe(), kept) << i;
        }
        for (double bad : {kInf, 99.0, 1.5, -0.2, -kInf, 0.0}) {
            try {
                // The good level comes first, so a setter that stored levels as it checked them
                // would leave 0.9 behind and fail the comparison with kept.
                a.set({0.9, bad});
                ADD_FAILURE() << i << " accepted " << bad;
            } catch (const std::invalid_argument& e) {
                EXPECT_NE(std::string(e.what()).find("confidence"), std::string::npos) << e.what();
            }
            EXPECT_EQ(a.var(), kept) << i << " at " << bad;
        }
    }
}

} // namespace ConfidenceRuleTest
} // namespace
