/*
 * Checks the return attribution of bond portfolios and the PnL attribution of options against
 * figures worked out by hand or by a second route. On the bond side, probe bonds valued on flat
 * curves are put into positions, a portfolio or a hierarchy, and a start and an end snapshot turn
 * them into a list of records that the tests look up by metric. Switches on the probe bonds make
 * single metric lists throw, and their counters show how often each list was asked for. On the
 * option side, a stub option holds today's market and Greeks, and the calculator writes the start
 * snapshot into the option's previous state before it explains the move. Call counts add up over a
 * bond's life, so they must be read before the next attribution runs.
 */
#include "kez/metrics/bonds/CampisiAttribution.hpp"
#include "kez/metrics/options/OptionAttributionCalculator.hpp"
#include "kez/metrics/portfolio/BondPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/HierarchicalPortfolioManager.hpp"

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"
#include "support/FixedRateBondPosition.hpp"
#include "support/StubOptionInstrument.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace CampisiOptionAttributionTest {

using namespace kez::metrics;
using kez::Date;
using kez::YieldCurve;

// The bonds are built from this day, the flat curves take it as their date, and snapshot() writes
// the same day as text. Change one and the others must follow, because the tests that expect no
// carry rely on a period of zero days.
const Date kVal(15, 1, 2025);

boost::shared_ptr<kez::FixedRateBond> annualBond(double coupon, int years) {
    return boost::make_shared<kez::FixedRateBond>(kVal, kVal.Advance(years, kez::Years), kez::Annual, coupon,
                                                  kez::INTEREST, Date(), 100.0,
                                                  kez::DayCounter(kez::DayCounter::Act365Fixed));
}

// A bond adapter whose chosen metric lists fail or are counted, to see what each step skips and
// how often the attribution asks a bond for a list.
class ProbeBond : public BondAdapter {
public:
    // The bond always starts on kVal and pays an annual coupon, so two probes differ only in
    // coupon, length and the curve they are given.
    ProbeBond(const std::string& id, double coupon, int years) : BondAdapter(annualBond(coupon, years), id, "T-" + id) {}
    std::vector<MetricResult> calculateKRDMetrics() const override {
        // The counter goes up before the throw, so a failed call is counted too.
        // ThrowingBondSkippedPerStepAndNamed needs this to show that a failing list is asked for
        // once and not tried again.
        ++krdCalls;
        if (failKrd) throw std::runtime_error("no key rates");
        return BondAdapter::calculateKRDMetrics();
    }
    std::vector<MetricResult> calculateCarryMetrics() const override {
        ++carryCalls;
        if (failCarry) throw std::runtime_error("no carry");
        return BondAdapter::calculateCarryMetrics();
    }
    std::vector<MetricResult> calculateValuationMetrics() const override {
        ++valuationCalls;
        if (failValuation) throw std::runtime_error("no valuation");
        // A positive override replaces the whole valuation list with one dirty price record; 0
        // means off. The check for failure comes first, so failValuation wins when both are set.
        if (dirtyOverride > 0.0) {
            MetricResult r;
            r.setMetric(Metric::DIRTY_PRICE);
            r.value = dirtyOverride;
            return {r};
        }
        return BondAdapter::calculateValuationMetrics();
    }
    bool failKrd = false, failCarry = false, failValuation = false;
    double dirtyOverride = 0.0;
    // Mutable because the overridden methods are const and still have to count.
    mutable int krdCalls = 0, carryCalls = 0, valuationCalls = 0;
};

// The rate is the bond's own flat curve, apart from the benchmark curves in the snapshots. A rate
// of 0.035 against a 0.03 benchmark gives the bond a spread of about 50bp.
boost::shared_ptr<ProbeBond> probe(const std::string& id, double coupon, int years, double rate) {
    auto b = boost::make_shared<ProbeBond>(id, coupon, years);
    b->setValuationCurve(kezsupport::flatScenarioCurve(kVal, rate));
    return b;
}

CampisiMarketDataSnapshot snapshot(const boost::shared_ptr<YieldCurve>& curve) {
    CampisiMarketDataSnapshot s;
    // Start and end snapshots carry the same date, so the period has no days and any effect that
    // accrues over the snapshot dates is 0. The credit spreads stay empty unless a test fills them
    // in.
    s.snapshot_date = "2025-01-15";
    s.benchmark_curve = curve;
    return s;
}

// The expected values in ProxyDurationPlacedOnTheKeyTenors and the par-rate loop in
// RateLevelExcessIsTheDurationGapOverTheAverageMove are worked out for exactly these three tenors.
// Changing the list means changing both.
const std::vector<std::string> kTenors = {"1Y", "5Y", "10Y"};

// Returns the first record of the metric as a reference into the list, so the list has to outlive
// it. Calls on a temporary list, such as record(single(a), ...).value, copy the number out within
// the same statement. A missing record throws, which fails the test instead of comparing a default
// value.
const MetricResult& record(const std::vector<MetricResult>& out, Metric m) {
    for (const MetricResult& r : out)
        if (r.metric_ == m) return r;
    throw std::runtime_error("no record of metric " + std::to_string(static_cast<int>(m)));
}

// ------------------------------------------------------------------ portfolio Campisi

TEST(CampisiPortfolio, SameCurveGivesEighteenRecordsWithTheMarketTermsZero) {
    const auto curve = kezsupport::flatScenarioCurve(kVal, 0.03);
    BondPortfolioAdapter portfolio("BOOK1");
    portfolio.addBond(probe("B1", 0.03, 3, 0.03));
    portfolio.addBond(probe("B2", 0.04, 7, 0.035));
    portfolio.addBond(probe("B3", 0.025, 12, 0.028));
    const auto out = portfolio.calculateCampisiAttribution(snapshot(curve), snapshot(curve), kTenors);

    // The order is part of what is checked: ids 110 to 112 come after 127, not first. Code that
    // reads the records by position depends on it.
    const std::vector<int> order = {113, 114, 115, 116, 117, 118, 119, 120, 121,
                                    122, 123, 124, 125, 126, 127, 110, 111, 112};
    ASSERT_EQ(out.size(), order.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].metric_id, order[i]) << i;
        EXPECT_EQ(out[i].unit_raw, "fraction") << i;
        EXPECT_EQ(out[i].currency, "CNY");
        EXPECT_EQ(out[i].risk_class, "RATES");
        EXPECT_TRUE(out[i].bucket_spec.isTotal());
        EXPECT_EQ(out[i].provenance, MetricProvenance::NORMAL) << out[i].provenance_detail;
        EXPECT_TRUE(std::isfinite(out[i].value)) << i;
    }
    // These are compared with exactly 0.0, without a tolerance, because both ends use the same
    // curve object and each rate difference is a number minus itself.
    for (int zero : {111, 113, 114, 115, 116, 117, 118, 120, 123, 126})
        EXPECT_EQ(record(out, static_cast<Metric>(zero)).value, 0.0) << zero;
    // The residual closes the excess return whatever the terms are.
    double explained = 0.0;
    for (int m : {115, 118, 121, 124, 125, 126}) explained += record(out, static_cast<Metric>(m)).value;
    EXPECT_NEAR(record(out, Metric::RESIDUAL_EFFECT).value, record(out, Metric::EXCESS_RETURN).value - explained,
                1e-15);

    // A portfolio without bonds gives an empty list, not eighteen zero records, so callers must
    // check the size before they index.
    EXPECT_TRUE(BondPortfolioAdapter("EMPTY").calculateCampisiAttribution(snapshot(curve), snapshot(curve), kTenors)
                    .empty());
}

TEST(CampisiPortfolio, PortfolioAdapterValuesEachBondOnceAndPassesItsFailuresOn) {
    const auto s0 = kezsupport::flatScenarioCurve(kVal, 0.03);
    const auto s1 = kezsupport::flatScenarioCurve(kVal, 0.031);
    BondPortfolioAdapter portfolio("BOOK1");
    auto a = probe("A", 0.03, 4, 0.03), b = probe("B", 0.02, 6, 0.03);
    b->addClassification("bucket_key", "CORP");
    portfolio.addBond(a);
    portfolio.addBond(b);
    const auto out = portfolio.calculateCampisiAttribution(snapshot(s0), snapshot(s1), kTenors);
    ASSERT_EQ(out.size(), 18u);
    // One attribution has run so far, so a count of 1 means the valuation list was read once and
    // shared by the steps that need it. The second run below would raise the count, so these
    // checks come first.
    EXPECT_EQ(a->valuationCalls, 1);
    EXPECT_EQ(b->valuationCalls, 1);
    EXPECT_EQ(a->krdCalls, 1);
    // Through the portfolio adapter a failing valuation leaves as an exception.
    // calculateCampisiPortfolioAttribution, called directly on positions, keeps going and marks
    // the return record DEGRADED instead, as ThrowingBondSkippedPerStepAndNamed shows.
    a->failValuation = true;
    EXPECT_THROW(portfolio.calculateCampisiAttribution(snapshot(s0), snapshot(s1), kTenors), std::runtime_error);
}

// The parent's Campisi runs over every bond of the bond portfolios below the key: the same as one
// portfolio holding them all.
TEST(CampisiPortfolio, ParentOfTheHierarchyCoversEveryBondBelowIt) {
    const auto s0 = kezsupport::flatScenarioCurve(kVal, 0.03);
    const auto s1 = kezsupport::flatScenarioCurve(kVal, 0.031);
    auto a = probe("A", 0.03, 4, 0.03), b = probe("B", 0.02, 6, 0.03);
    b->addClassification("bucket_key", "CORP");
    // The flat portfolio shares the bond objects with the hierarchy, so curves and classifications
    // are the same on both routes and only the way the bonds are gathered differs.
    BondPortfolioAdapter whole("W");
    whole.addBond(a);
    whole.addBond(b);
    auto x = boost::make_shared<BondPortfolioAdapter>("a/x");
    x->addBond(a);
    auto y = boost::make_shared<BondPortfolioAdapter>("a/x/y");
    y->addBond(b);
    HierarchicalPortfolioManager manager;
    manager.addPortfolioAdapter(x);
    manager.addPortfolioAdapter(y);
    const auto single = whole.calculateCampisiAttribution(snapshot(s0), snapshot(s1), kTenors);
    // No adapter is registered under "a" itself. The key is found only as the start of the paths
    // "a/x" and "a/x/y", which still counts as a valid parent.
    const auto parent = manager.calculateParentCampisiAttribution("a", snapshot(s0), snapshot(s1), kTenors);
    ASSERT_EQ(parent.size(), 18u);
    ASSERT_EQ(single.size(), 18u);
    for (std::size_t i = 0; i < parent.size(); ++i) {
        EXPECT_EQ(parent[i].metric_, single[i].metric_);
        EXPECT_NEAR(parent[i].value, single[i].value, 1e-15) << parent[i].description;
    }
    // A key with no portfolio at or below it is an error and not an empty result, unlike a
    // portfolio that exists but holds no bonds.
    EXPECT_THROW(manager.calculateParentCampisiAttribution("b", snapshot(s0), snapshot(s1), kTenors),
                 std::invalid_argument);
    // The key's own book counts with its sub-books: "a/x" holds bond A, "a/x/y" bond B.
    const auto own = manager.calculateParentCampisiAttribution("a/x", snapshot(s0), snapshot(s1), kTenors);
    ASSERT_EQ(own.size(), single.size());
    for (std::size_t i = 0; i < own.size(); ++i) EXPECT_NEAR(own[i].value, single[i].value, 1e-15) << own[i].description;
}

TEST(CampisiPortfolio, CreditAndCarryAreTheBondsOwnWeighted) {
    const auto s0 = kezsupport::flatScenarioCurve(kVal, 0.03);
    const auto s1 = kezsupport::flatScenarioCurve(kVal, 0.031);
    auto a = probe("A", 0.03, 4, 0.034), b = probe("B", 0.05, 9, 0.036);
    // The own curves move in opposite directions, A from 3.3% to 3.4% and B from 3.7% to 3.6%,
    // while the bonds' benchmark stays at s0. A mix-up of the two bonds or their weights would
    // therefore change the weighted credit sum.
    a->setPreviousMarketData(kezsupport::flatScenarioCurve(kVal, 0.033), s0);
    b->setPreviousMarketData(kezsupport::flatScenarioCurve(kVal, 0.037), s0);
    const auto own = [](const boost::shared_ptr<ProbeBond>& bond, Metric m) {
        // NaN marks a metric that was not found. The finiteness check on the sum below then fails,
        // because one NaN makes the whole sum NaN.
        double v = std::nan("");
        for (const MetricResult& r : bond->calculateCampisiAttribution())
            if (r.metric_ == m && r.bucket_spec.bucket_value.empty()) {
                v = r.value;
                // For credit the search stops at the first total record; for carry it runs on and
                // keeps the last one. Records that name a bucket are passed over in both cases.
                // Moving the break out of the condition would change which carry record is read.
                if (m == Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO) break;
            }
        return v;
    };
    const double creditA = own(a, Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO), creditB = own(b, Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO);
    const double carryA = own(a, Metric::CARRY_EFFECT_PORTFOLIO), carryB = own(b, Metric::CARRY_EFFECT_PORTFOLIO);
    ASSERT_TRUE(std::isfinite(creditA + creditB + carryA + carryB));
    ASSERT_NE(carryB, 0.0);
    // The second entry sets the weights: 300 and 100 out of 400 give 0.75 and 0.25. The third
    // entry is 1.0 for both bonds and so cannot explain a difference.
    const std::vector<BondPosition> positions = {{a, 300.0, 1.0, "", "", ""}, {b, 100.0, 1.0, "", "", ""}};
    const auto out = calculateCampisiPortfolioAttribution(positions, {}, snapshot(s0), snapshot(s1), kTenors);
    EXPECT_NEAR(record(out, Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO).value, 0.75 * creditA + 0.25 * creditB, 1e-15);
    EXPECT_NEAR(record(out, Metric::CARRY_EFFECT_PORTFOLIO).value, 0.75 * carryA + 0.25 * carryB, 1e-15);
    // The proxy has no spread duration: the spread change of the buckets moves nothing.
    EXPECT_EQ(record(out, Metric::CREDIT_SPREAD_EFFECT_BENCHMARK).value, 0.0);
}

TEST(CampisiPortfolio, GivenBenchmarkAndSpreadChanges) {
    const auto curve = kezsupport::flatScenarioCurve(kVal, 0.03);
    auto a = probe("A", 0.03, 4, 0.03), b = probe("B", 0.05, 9, 0.03);
    // A null adapter still weighs: M = 400, the bucket-A positions hold 3/4 between them.
    const std::vector<BondPosition> positions = {
        {a, 200.0, 1.0, "", "", "A"}, {nullptr, 100.0, 1.0, "", "", "A"}, {b, 100.0, 1.0, "", "", "B"}};
    BondBenchmarkPosition bench;
    bench.name = "INDEX";
    bench.weight = 0.8;
    bench.return_rate = 0.01;
    bench.duration = 5.0;
    bench.spread_duration = 4.0;
    bench.key_rate_durations = {1.0}; // shorter than the key tenors: the rest count 0
    auto s0 = snapshot(curve), s1 = snapshot(curve);
    // B has a spread only at the end and C only at the start, so neither gives a change. A spread
    // missing at one end must not be read as 0, or B would show a jump of 0.05.
    s0.credit_spreads = {{"A", 0.010}, {"C", 0.02}};
    s1.credit_spreads = {{"A", 0.012}, {"B", 0.05}};
    const auto out = calculateCampisiPortfolioAttribution(positions, {bench}, s0, s1, kTenors);
    ASSERT_EQ(out.size(), 18u);
    // The benchmark's weight scales its return: 0.8 x 0.01 = 0.008, with no rescaling to a total
    // weight of 1.
    EXPECT_NEAR(record(out, Metric::BENCHMARK_RETURN).value, 0.008, 1e-15);
    // Only bucket A has a change in both snapshots: s = 0.002, benchmark = -0.8 x 4 x 0.002.
    EXPECT_NEAR(record(out, Metric::CREDIT_SPREAD_EFFECT_BENCHMARK).value, -0.0064, 1e-15);
    // Same curve at both ends: no rate move, and a period of no days carries nothing.
    EXPECT_EQ(record(out, Metric::RATE_LEVEL_EFFECT_BENCHMARK).value, 0.0);
    EXPECT_EQ(record(out, Metric::CARRY_EFFECT_BENCHMARK).value, 0.0);
}

TEST(CampisiPortfolio, ProxyCarriesThePortfolioDurationOnTheStartCurve) {
    // Rates up 50bp: the proxy's return is its own rate-level effect, and a bond valued on the start
    // benchmark curve itself has no rate-level excess over the proxy.
    const auto s0 = kezsupport::flatScenarioCurve(kVal, 0.03);
    const auto s1 = kezsupport::flatScenarioCurve(kVal, 0.035);
    auto bond = probe("B1", 0.03, 7, 0.03);
    bond->setValuationCurve(s0);
    const std::vector<BondPosition> positions = {{bond, 100.0, 100.0, "", "", "GOV"}};
    // The empty benchmark list is what brings in the proxy, which takes its duration from the
    // portfolio itself.
    const auto out = calculateCampisiPortfolioAttribution(positions, {}, snapshot(s0), snapshot(s1), kTenors);
    ASSERT_EQ(out.size(), 18u);
    const double benchmark = record(out, Metric::BENCHMARK_RETURN).value;
    EXPECT_LT(benchmark, 0.0);
    // The proxy has no carry, spread or residual of its own here, so its whole return must equal
    // its rate-level effect. The sign check above rules out both being 0.
    EXPECT_NEAR(record(out, Metric::RATE_LEVEL_EFFECT_BENCHMARK).value, benchmark, 1e-15);
    EXPECT_NEAR(record(out, Metric::RATE_LEVEL_EFFECT_EXCESS).value, 0.0, 1e-15);
    EXPECT_NEAR(record(out, Metric::RATE_LEVEL_EFFECT_PORTFOLIO).value, benchmark, 1e-15);
}

TEST(CampisiPortfolio, RateLevelExcessIsTheDurationGapOverTheAverageMove) {
    // The portfolio's duration is taken on the bond's own curve, the proxy's on the start benchmark:
    // excess = -(MD_own - MD_start) x mean over key tenors of the par-rate change.
    const auto s0 = kezsupport::flatScenarioCurve(kVal, 0.02);
    const auto s1 = kezsupport::flatScenarioCurve(kVal, 0.027);
    // The bond is valued at 5% and the benchmark starts at 2%, so the same cash flows have two
    // clearly different modified durations. With equal curves the excess would be 0, as in the
    // test before this one.
    auto bond = probe("B1", 0.045, 12, 0.05);
    const std::vector<BondPosition> positions = {{bond, 100.0, 100.0, "", "", ""}};
    const auto out = calculateCampisiPortfolioAttribution(positions, {}, snapshot(s0), snapshot(s1), kTenors);
    // Rebuilds the average move outside the calculator: each tenor's date is counted from the
    // start curve's reference date, the par rates of both curves are read there, and each change
    // weighs one third.
    double dy = 0.0;
    for (const char* tenor : {"1Y", "5Y", "10Y"}) {
        const kez::Period p(tenor);
        const Date d = s0->m_referenceDate.Advance(p.length(), p.units());
        dy += (s1->ParRate(d) - s0->ParRate(d)) / 3.0;
    }
    // The adapter hands out its bond through a type without the duration call used here, so it is
    // cast back. The null check must stop the test, since the next line dereferences the pointer.
    auto* fixed = dynamic_cast<kez::FixedRateBond*>(bond->getBond().get());
    ASSERT_NE(fixed, nullptr);
    const double own = fixed->MDuration(bond->getValuationCurve()), start = fixed->MDuration(s0);
    // Without a real gap the checks below could not tell which curve a duration came from. A gap
    // of 0.05 times a move near 0.007 is about 0.00035, far above the tolerance of 1e-14.
    ASSERT_GT(std::fabs(own - start), 0.05);
    EXPECT_NEAR(record(out, Metric::RATE_LEVEL_EFFECT_PORTFOLIO).value, -own * dy, 1e-14);
    EXPECT_NEAR(record(out, Metric::RATE_LEVEL_EFFECT_BENCHMARK).value, -start * dy, 1e-14);
    EXPECT_NEAR(record(out, Metric::RATE_LEVEL_EFFECT_EXCESS).value, -(own - start) * dy, 1e-14);
}

TEST(CampisiPortfolio, ProxyDurationPlacedOnTheKeyTenors) {
    struct Row {
        double D;
        std::vector<std::string> tenors;
        std::vector<double> expected;
    };
    // The duration is split between the two tenors around it by distance, and the parts add up to
    // it. For D = 7 between 5 and 10 years, 5Y gets 7 x (10 - 7) / 5 = 4.2 and 10Y gets 7 x (7 -
    // 5) / 5 = 2.8. Outside the range the nearest end takes everything, so 12 goes to 10Y and 0.5
    // to 1Y. With "18M" the first tenor is 1.5 years, so D = 1 lies below it and is not split.
    const std::vector<Row> rows = {
        {7.0, kTenors, {0.0, 3.0 * 7.0 / 5.0, 2.0 * 7.0 / 5.0}},
        {12.0, kTenors, {0.0, 0.0, 12.0}},
        {0.5, kTenors, {0.5, 0.0, 0.0}},
        {5.0, kTenors, {0.0, 5.0, 0.0}},
        {0.0, kTenors, {0.0, 0.0, 0.0}},
        // A lower-case unit letter reads as 0 years: D = 1 lies between 0 and 5.
        {1.0, {"18m", "5Y"}, {4.0 / 5.0, 1.0 / 5.0}},
        {1.0, {"18M", "5Y"}, {1.0, 0.0}},
    };
    for (const Row& row : rows) {
        const std::vector<double> got = placeDurationOnKeyTenors(row.D, row.tenors);
        // The result must have one entry per tenor; a wrong size has to stop the test before the
        // loop indexes both lists.
        ASSERT_EQ(got.size(), row.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], row.expected[i], 1e-12) << row.D << " " << i;
    }
}

TEST(CampisiPortfolio, PreviousDirtyPriceGivesTheReturn) {
    const auto s0 = kezsupport::flatScenarioCurve(kVal, 0.03);
    const auto s1 = kezsupport::flatScenarioCurve(kVal, 0.04);
    auto bond = probe("B1", 0.03, 5, 0.03);
    // End price 101 over previous dirty price 100 gives 0.01. The benchmark rises from 3% to 4% in
    // the same run, so a return taken from the curves would not match. The value of 1000 has no
    // effect, as a single position has weight 1.
    bond->dirtyOverride = 101.0;
    bond->setPreviousMarketData(s0, s0, 100.0);
    const std::vector<BondPosition> positions = {{bond, 1000.0, 1000.0, "", "", ""}};
    const auto out = calculateCampisiPortfolioAttribution(positions, {}, snapshot(s0), snapshot(s1), kTenors);
    EXPECT_NEAR(record(out, Metric::PORTFOLIO_RETURN).value, 0.01, 1e-15);
}

TEST(CampisiPortfolio, ZeroOrMissingTotalValue) {
    const auto curve = kezsupport::flatScenarioCurve(kVal, 0.03);
    auto a = probe("A", 0.03, 5, 0.03), b = probe("B", 0.04, 8, 0.03);
    // Long and short legs that cancel: no weights to form.
    const std::vector<BondPosition> flat = {{a, 50.0, 0.0, "", "", ""}, {b, -50.0, 0.0, "", "", ""}};
    // 50 and -50 add up to 0, and dividing by that total would give infinite weights. The result
    // is an empty list, the same as for no positions at all.
    EXPECT_TRUE(calculateCampisiPortfolioAttribution(flat, {}, snapshot(curve), snapshot(curve), kTenors).empty());
    EXPECT_TRUE(calculateCampisiPortfolioAttribution({}, {}, snapshot(curve), snapshot(curve), kTenors).empty());
    // A NaN total does not compare equal to 0, so it misses the empty case. The caller gets all
    // eighteen records, each NaN and marked ERROR_FALLBACK, so the failure stays visible.
    const std::vector<BondPosition> nan = {{a, std::nan(""), 0.0, "", "", ""}};
    const auto out = calculateCampisiPortfolioAttribution(nan, {}, snapshot(curve), snapshot(curve), kTenors);
    ASSERT_EQ(out.size(), 18u);
    for (const MetricResult& r : out) {
        EXPECT_TRUE(std::isnan(r.value));
        EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK);
    }
}

TEST(CampisiPortfolio, MissingEndCurveLeavesOwnCreditAndCarryInTheResidual) {
    const auto s0 = kezsupport::flatScenarioCurve(kVal, 0.03);
    auto bond = probe("B1", 0.03, 5, 0.03);
    const std::vector<BondPosition> positions = {{bond, 100.0, 100.0, "", "", ""}};
    // The default end snapshot has no benchmark curve, so no rate move can be formed. The bond's
    // credit and carry come from its own data and are still reported.
    const auto out =
        calculateCampisiPortfolioAttribution(positions, {}, snapshot(s0), CampisiMarketDataSnapshot(), kTenors);
    ASSERT_EQ(out.size(), 18u);
    for (int zero : {110, 111, 113, 114, 115, 116, 117, 118, 123, 125, 126})
        EXPECT_EQ(record(out, static_cast<Metric>(zero)).value, 0.0) << zero;
    // With an excess return of 0 the residual has to cancel what the bond itself reports: a credit
    // effect of 0.001 and a carry of 0.0002 would leave -0.0012.
    EXPECT_NEAR(record(out, Metric::RESIDUAL_EFFECT).value,
                -(record(out, Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO).value +
                  record(out, Metric::CARRY_EFFECT_PORTFOLIO).value),
                1e-15);
}

TEST(CampisiPortfolio, ThrowingBondSkippedPerStepAndNamed) {
    const auto s0 = kezsupport::flatScenarioCurve(kVal, 0.03);
    const auto s1 = kezsupport::flatScenarioCurve(kVal, 0.032);
    auto good = probe("GOOD", 0.03, 5, 0.03);
    auto bad = probe("BAD", 0.04, 9, 0.031);
    bad->failKrd = true;
    // Both lists fail, but only the key rates leave a mark below. The carry records stay NORMAL,
    // so their provenance does not tell a reader that a bond's carry list threw.
    bad->failCarry = true;
    const std::vector<BondPosition> positions = {{good, 100.0, 100.0, "", "", "A"}, {bad, 100.0, 100.0, "", "", "B"}};
    const auto out = calculateCampisiPortfolioAttribution(positions, {}, snapshot(s0), snapshot(s1), kTenors);
    ASSERT_EQ(out.size(), 18u);
    for (const MetricResult& r : out) {
        // Key rates feed the portfolio's curve shape effect, and from there the excess and the
        // residual. Those three records are degraded, and their detail gives the bond's id and the
        // exception text, while the bond still counts in the other steps.
        const bool shape = r.metric_ == Metric::CURVE_SHAPE_EFFECT_PORTFOLIO ||
                           r.metric_ == Metric::CURVE_SHAPE_EFFECT_EXCESS || r.metric_ == Metric::RESIDUAL_EFFECT;
        EXPECT_EQ(r.provenance, shape ? MetricProvenance::DEGRADED : MetricProvenance::NORMAL) << r.metric_id;
        if (shape) {
            EXPECT_NE(r.provenance_detail.find("BAD"), std::string::npos) << r.provenance_detail;
            EXPECT_NE(r.provenance_detail.find("no key rates"), std::string::npos);
            EXPECT_EQ(r.provenance_detail.find("GOOD"), std::string::npos);
        }
        EXPECT_TRUE(std::isfinite(r.value)) << r.metric_id;
    }
    // One call per list per bond: the carry list is read by two steps, the failure is kept.
    EXPECT_EQ(bad->krdCalls, 1);
    EXPECT_EQ(bad->carryCalls, 1);
    EXPECT_EQ(good->carryCalls, 1);
    EXPECT_EQ(good->krdCalls, 1);

    // The same portfolio without the failing lists: the bad bond's key rates now count.
    bad->failKrd = false;
    // failCarry is still set, so the shape record going back to NORMAL depends on the key rates
    // alone.
    const auto clean = calculateCampisiPortfolioAttribution(positions, {}, snapshot(s0), snapshot(s1), kTenors);
    EXPECT_EQ(record(clean, Metric::CURVE_SHAPE_EFFECT_PORTFOLIO).provenance, MetricProvenance::NORMAL);

    // Failures are kept apart by step: a bond without a valuation degrades the portfolio return,
    // while its key rates still count and the shape effect stays NORMAL.
    good->failValuation = true;
    const auto noValue = calculateCampisiPortfolioAttribution(positions, {}, snapshot(s0), snapshot(s1), kTenors);
    EXPECT_EQ(record(noValue, Metric::PORTFOLIO_RETURN).provenance, MetricProvenance::DEGRADED);
    EXPECT_NE(record(noValue, Metric::PORTFOLIO_RETURN).provenance_detail.find("GOOD"), std::string::npos);
    EXPECT_EQ(record(noValue, Metric::CURVE_SHAPE_EFFECT_PORTFOLIO).provenance, MetricProvenance::NORMAL);
}

TEST(CampisiPortfolio, BucketsAreEquallyWeighted) {
    // Two buckets, portfolio weights 3/4 and 1/4, on one shifted curve. With equal benchmark weights
    // selection + allocation = sum(wb (rp - rb)) + sum((wp - wb)(rb - RB)); the hand form below
    // uses the buckets' own returns and durations from a one-bond run each.
    const auto s0 = kezsupport::flatScenarioCurve(kVal, 0.03);
    const auto s1 = kezsupport::flatScenarioCurve(kVal, 0.034);
    auto a = probe("A", 0.03, 3, 0.03), b = probe("B", 0.05, 10, 0.03);
    a->failCarry = b->failCarry = true; // coupon returns 0: a bucket's return is its price return
    // Running one bond alone gives it weight 1 in a single bucket, so the benchmark proxy takes
    // that bond's duration and its return is the bucket's benchmark return rb.
    const auto single = [&](const boost::shared_ptr<ProbeBond>& bond) {
        const std::vector<BondPosition> p = {{bond, 1.0, 1.0, "", "", "X"}};
        return calculateCampisiPortfolioAttribution(p, {}, snapshot(s0), snapshot(s1), kTenors);
    };
    // Alone, a bucket's selection is rp - rb and its allocation 0.
    const double selA = record(single(a), Metric::SELECTION_EFFECT).value;
    const double selB = record(single(b), Metric::SELECTION_EFFECT).value;
    // With one bucket the portfolio and benchmark weights are both 1, so wp - wb is exactly 0.
    EXPECT_EQ(record(single(a), Metric::ALLOCATION_EFFECT).value, 0.0);
    const double proxyA = record(single(a), Metric::BENCHMARK_RETURN).value; // -MD_A dy = rb of A
    const double proxyB = record(single(b), Metric::BENCHMARK_RETURN).value;
    // B has an empty bucket name and still forms a bucket of its own next to "A". If it were
    // dropped or merged into A, the allocation effect would be 0.
    const std::vector<BondPosition> both = {{a, 75.0, 1.0, "", "", "A"}, {b, 25.0, 1.0, "", "", ""}};
    const auto out = calculateCampisiPortfolioAttribution(both, {}, snapshot(s0), snapshot(s1), kTenors);
    // Selection uses the benchmark weights, so each bucket counts 0.5 although the portfolio holds
    // 0.75 and 0.25.
    EXPECT_NEAR(record(out, Metric::SELECTION_EFFECT).value, 0.5 * selA + 0.5 * selB, 1e-14);
    const double RB = 0.5 * (proxyA + proxyB);
    // The weight gaps are 0.75 - 0.5 = 0.25 and 0.25 - 0.5 = -0.25. With bucket returns of -0.01
    // and -0.03, RB is -0.02 and the effect is 0.25 x 0.01 + 0.25 x 0.01 = 0.005: holding less of
    // the weaker bucket adds to the result.
    EXPECT_NEAR(record(out, Metric::ALLOCATION_EFFECT).value, 0.25 * (proxyA - RB) - 0.25 * (proxyB - RB), 1e-14);
}

// ------------------------------------------------------------------ option attribution

// An equity option whose current market and Greeks are set by hand.
using SnapshotOption = kezsupport::StubOptionInstrument;

// These are the end-of-period figures. The calculator reads them from the option, which is why the
// tests can pass an empty end snapshot.
boost::shared_ptr<SnapshotOption> snapshotOption() {
    auto o = boost::make_shared<SnapshotOption>();
    o->underlying = "600000.SH";
    o->riskClass = "EQUITY";
    o->productType = ProductType::EQUITY_OPTIONS;
    o->spot = 104.0;
    o->vol = 0.22;
    o->rate = 0.021;
    o->current.delta = 0.6;
    o->current.gamma = 0.03;
    o->current.vega = 40.0;
    // Theta is per year, so one day costs 7.3 / 365 = 0.02.
    o->current.theta = -7.3;
    o->current.rho = 25.0;
    o->current.price = 9.5;
    return o;
}

TEST(OptionAttributionCalculator, ExplainsAgainstTheStartSnapshot) {
    auto o = snapshotOption();
    OptionMarketSnapshot start;
    start.snapshot_date = "2025-01-14";
    start.underlying_prices = {{"600000.SH", 100.0}, {"OTHER", 1.0}};
    start.implied_volatilities = {{"600000.SH", 0.20}};
    start.risk_free_rate = 0.02;
    const auto out = OptionAttributionCalculator::calculateOptionAttribution(o, start, OptionMarketSnapshot());
    // The attribution changes the option it is given: its previous state is overwritten on each
    // call. This reference therefore shows the new values after the second call further down.
    const OptionPreviousState& p = o->getPreviousState();
    EXPECT_TRUE(p.initialized);
    EXPECT_EQ(p.spot, 100.0);
    EXPECT_EQ(p.volatility, 0.20);
    EXPECT_EQ(p.rate, 0.02);
    // The start snapshot holds no option price or Greeks, so the current ones are taken for the
    // start as well. The price change is then 0.
    EXPECT_EQ(p.price, 9.5);
    EXPECT_EQ(p.greeks.delta, 0.6);
    EXPECT_EQ(p.snapshot_date, "2025-01-14");
    // Hand figures: dS 4, d(vol) 0.02, d(rate) 0.001, one day, price unchanged.
    const double delta = 4.0 * 0.6, gamma = 0.5 * 0.03 * 16.0, vega = 0.02 * 40.0, theta = -7.3 / 365.0,
                 rho = 0.001 * 25.0;
    EXPECT_NEAR(record(out, Metric::DELTA_PNL).value, delta, 1e-12);
    EXPECT_NEAR(record(out, Metric::GAMMA_PNL).value, gamma, 1e-12);
    EXPECT_NEAR(record(out, Metric::VEGA_PNL).value, vega, 1e-12);
    EXPECT_NEAR(record(out, Metric::THETA_PNL).value, theta, 1e-12);
    EXPECT_NEAR(record(out, Metric::RHO_PNL).value, rho, 1e-12);
    // The terms are 2.4, 0.24, 0.8, -0.02 and 0.025, together 3.445. As the price did not change,
    // the residual is -3.445.
    EXPECT_NEAR(record(out, Metric::OPTION_RESIDUAL_PNL).value, -(delta + gamma + vega + theta + rho), 1e-12);
    for (const MetricResult& r : out) EXPECT_NE(r.provenance, MetricProvenance::ERROR_FALLBACK);

    // Without the volatility the previous one is the current one: no vega PnL.
    start.implied_volatilities.clear();
    // The option still holds 0.20 from the first run. Reading 0.22 afterwards shows that a missing
    // volatility is filled from the current market and not left over from the earlier call.
    const auto noVol = OptionAttributionCalculator::calculateOptionAttribution(o, start, OptionMarketSnapshot());
    EXPECT_EQ(o->getPreviousState().volatility, 0.22);
    EXPECT_EQ(record(noVol, Metric::VEGA_PNL).value, 0.0);
}

TEST(OptionAttributionCalculator, MissingUnderlyingGivesNaNNamingIt) {
    auto o = snapshotOption();
    OptionMarketSnapshot start;
    start.underlying_prices = {{"600000.sh", 100.0}}; // exact matches only
    const auto out = OptionAttributionCalculator::calculateOptionAttribution(o, start, OptionMarketSnapshot());
    // Without this check an empty list would skip the loop and the test would pass with nothing
    // looked at.
    ASSERT_FALSE(out.empty());
    for (const MetricResult& r : out) {
        EXPECT_TRUE(std::isnan(r.value)) << r.metric_name;
        EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK);
        EXPECT_NE(r.provenance_detail.find("600000.SH"), std::string::npos) << r.provenance_detail;
    }
    // A made-up start spot (a share of today's) would have shown up as a delta PnL.
    EXPECT_FALSE(std::isfinite(o->getPreviousState().spot));
}

TEST(OptionAttributionCalculator, NullOptionAndSummary) {
    // A null option gives an empty list, while a known option with missing market data gives NaN
    // records. Callers can tell the two cases apart.
    EXPECT_TRUE(OptionAttributionCalculator::calculateOptionAttribution(nullptr, OptionMarketSnapshot(),
                                                                        OptionMarketSnapshot())
                    .empty());
    MetricResult d;
    d.setMetric(Metric::DELTA_PNL);
    d.value = 3.0;
    const SimplifiedAttributionResult row =
        OptionAttributionCalculator::summarizeToSimpleFramework({d}, ProductType::FX_OPTIONS, "X");
    // FX_OPTIONS goes in and EQUITY_OPTIONS comes out, so the row's product type does not tell one
    // option family from another.
    EXPECT_EQ(row.product_type, ProductType::EQUITY_OPTIONS);
    // The delta PnL ends up in the price change column of the shared row layout.
    EXPECT_EQ(row.price_change_pnl, 3.0);
    EXPECT_EQ(row.instrument_id, "X");
    // The bond summary reports CASH_RATES even for a list that holds only an option metric, so the
    // type follows the calculator that is called and not the records.
    EXPECT_EQ(CampisiAttributionCalculator::summarizeToSimpleFramework({d}, "Y").product_type,
              ProductType::CASH_RATES);
}

} // namespace CampisiOptionAttributionTest
} // namespace
