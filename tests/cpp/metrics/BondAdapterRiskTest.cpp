/*
 * Checks the risk, credit, carry, attribution and accounting records that BondAdapter produces for
 * one five-year 3% bond, mostly against figures worked out here by hand or replayed through the
 * calculators. Each test builds an adapter, gives it curves, simulation settings and confidence
 * levels, asks for a list of MetricResult records, and picks records out of that list by metric or
 * by position. Expected numbers rest on the shared issue date, maturity and curve builders, so a
 * change to those moves the reference constants further down. The KRD switch, the position clock
 * and two environment variables are process-wide state, so tests that touch them put them back
 * before they end. Many tests turn simulation off, or keep the path count small, to stay quick and
 * to isolate the figure in question.
 */
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/framework/IPriceDataProvider.hpp"
#include "kez/metrics/framework/PositionClock.hpp"
#include "kez/metrics/risk/BondPFECalculator.hpp"
#include "kez/metrics/risk/BondVaRCalculator.hpp"

#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/DiscountedFlows.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"

#include "FailingCurve.hpp"
#include "support/ScopedEnv.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace BondAdapterRiskTest {

using namespace kez::metrics;
using kez::Date;
using kez::FixedRateBond;
using kez::Period;
using kez::YieldCurve;

// The issue date is also the reference date of the curves built here and the time origin of the
// flat hazard, so day counts in the hand formulas start from it. To maturity there are 1826 days,
// because 2028 is a leap year.
const Date kIssue(15, 1, 2025);
const Date kMaturity(15, 1, 2030);
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each call makes a new bond, so two adapters never share one. With annual 30/360 periods every
// coupon is exactly 3 per 100, which is why the hand prices below can use flows of 3, 3, 3, 3 and
// 103.
boost::shared_ptr<FixedRateBond> fiveYearBond() {
    return boost::make_shared<FixedRateBond>(kIssue, kMaturity, kez::Annual, 0.03, kez::INTEREST, Date(), 100.0,
                                             kez::DayCounter(kez::DayCounter::Thirty360));
}

// The curve builder and the key-rate test both read this list. They have to agree: key-rate bumps
// add up to a parallel shift only when the bumped tenors are the curve's own pillars.
const char* const kKeyPillars[] = {"3M", "6M", "1Y", "2Y", "5Y", "10Y", "30Y"};

// Simple Act360 zero rates at the seven key pillars: the rate scenarios' own conventions.
boost::shared_ptr<YieldCurve> keyPillarCurve(double rate) {
    // One rate is repeated for each pillar, so the two vectors always have the same length. As a
    // simple Act360 rate, 2.5% discounts the maturity by 1 / (1 + 0.025 x 1826 / 360) = 0.8875.
    std::vector<Period> pillars;
    for (const char* t : kKeyPillars) pillars.emplace_back(t);
    return boost::make_shared<YieldCurve>(kIssue, pillars, std::vector<double>(pillars.size(), rate), kez::NoFrequency,
                                          0, 2, kez::Calendar(), kez::DayCounter(kez::DayCounter::Act360), Date());
}

// The rates pair up with six dates, 1, 2, 3, 5, 7 and 10 years after issue, so callers pass
// exactly six values. A rate's index therefore selects its year: index 1 is the two-year point.
boost::shared_ptr<YieldCurve> continuousCurve(const std::vector<double>& rates) {
    std::vector<Date> dates;
    for (int y : {1, 2, 3, 5, 7, 10}) dates.push_back(Date(15, 1, 2025 + y));
    return boost::make_shared<YieldCurve>(kIssue, dates, rates, kez::Continuous, kez::CV_CONTINUOUS_ZERO_RATES,
                                          kez::INTERP_LINEAR);
}

// The result points into the caller's vector and keeps the order of the records, which the
// position-based checks rely on. The vector has to outlive the pointers; where a temporary is
// passed, only size or emptiness may be read within the same expression.
std::vector<const MetricResult*> all(const std::vector<MetricResult>& records, Metric metric) {
    std::vector<const MetricResult*> out;
    for (const MetricResult& r : records)
        if (r.metric_ == metric) out.push_back(&r);
    return out;
}

// Returns null when the metric has no record, so an absent record can be told apart from one that
// is present but NaN. Tests use both outcomes: null for a figure that was left out, a flagged NaN
// for one that failed.
const MetricResult* first(const std::vector<MetricResult>& records, Metric metric) {
    const auto v = all(records, metric);
    return v.empty() ? nullptr : v.front();
}

// Holds the key-rate switch at a value for one scope. The old value is read in the initialiser
// list, before the body changes the switch, and the destructor restores it even when an ASSERT
// leaves the test early. Without this, one test's setting would leak into the next.
struct KrdSwitch {
    explicit KrdSwitch(bool on) : old(BondAdapter::isKrdCalculationEnabled()) { BondAdapter::setKrdCalculationEnabled(on); }
    ~KrdSwitch() { BondAdapter::setKrdCalculationEnabled(old); }
    bool old;
};

// Pins today's date for one scope. The destructor clears the clock with null and does not bring
// back an earlier one, so two of these should not be nested.
struct FixedClock {
    explicit FixedClock(const Date& d) { setPositionClock([d] { return d; }); }
    ~FixedClock() { setPositionClock(nullptr); }
};

// A flat 2% hazard, continuous, time in days / 365 from the issue date: survival exp(-0.02 t).
class FlatHazardCurve : public kez::CreditCurve {
public:
    // Copies a calibrated curve for its dates and recovery set-up, then replaces only the default
    // probability. That gives an exact closed form to compare with, independent of how the
    // calibration bootstraps its spreads.
    explicit FlatHazardCurve(const kez::CreditCurve& calibrated) : kez::CreditCurve(calibrated) {}
    // The probability of default between two dates is the survival at the first minus the survival
    // at the second. From issue to maturity it is 1 - exp(-0.02 x 1826 / 365) = 0.0952. Equal
    // dates give 0, and the pieces of a split interval add up to the whole.
    double DefaultProbability(const Date& a, const Date& b) const override {
        return std::exp(-0.02 * ((a - kIssue) / 365.0)) - std::exp(-0.02 * ((b - kIssue) / 365.0));
    }
    // Code that clones the curve through its base type has to get this class again; otherwise the
    // copy would lose the flat hazard and the hand figures would no longer apply.
    boost::shared_ptr<kez::CreditCurve> Clone() const override { return boost::make_shared<FlatHazardCurve>(*this); }
};

// The two spreads only give the base class something valid to calibrate to. They have no effect on
// the default probabilities, which the derived class computes from its fixed hazard.
boost::shared_ptr<kez::CreditCurve> flatHazard(const boost::shared_ptr<YieldCurve>& discount) {
    const kez::CreditCurve calibrated(kIssue, std::map<std::string, double>{{"1Y", 100.0}, {"5Y", 120.0}}, discount,
                                      0.4, 3, 2, nullptr, 1, 1);
    return boost::make_shared<FlatHazardCurve>(calibrated);
}

// ---------------------------------------------------------------- failing curves

// A curve that fails every query (a throwing parametric form): a figure no route could make keeps
// its record, NaN and flagged ERROR_FALLBACK with the curve's text, where it used to vanish or read
// as a number; the valuation, whose price waterfall would otherwise end at a model price at yield
// 0, raises the failure.
struct BondFailingCase {
    const char* name;
    // A plain function pointer, so the set-up lambdas cannot capture anything and receive both
    // curves as arguments. Each case decides which role the failing curve plays and which roles
    // stay healthy.
    void (*setUp)(BondAdapter&, const boost::shared_ptr<YieldCurve>& failing,
                  const boost::shared_ptr<YieldCurve>& good);
    std::vector<MetricResult> (BondAdapter::*list)() const;
    std::vector<Metric> flagged; // empty: the list raises
};

class BondFailingCurve : public ::testing::TestWithParam<BondFailingCase> {};

TEST_P(BondFailingCurve, FigureIsFlaggedOrTheListRaises) {
    const BondFailingCase& c = GetParam();
    BondAdapter adapter(fiveYearBond(), "B1");
    // With the simulations off, a failure seen below comes from the analytic figures and not from
    // a simulated profile that also needs the curve.
    adapter.setMonteCarloMetricsEnabled(false, false, false);
    c.setUp(adapter, kez_test::failingCurve(kIssue), continuousCurve(std::vector<double>(6, 0.015)));
    // An empty list of metrics selects the other expectation: the whole call must raise, and the
    // message must still carry the failing curve's own text. A wrapper that swallowed the cause
    // would fail here. FAIL returns from the test, so reaching the catch block means something was
    // thrown.
    if (c.flagged.empty()) {
        try {
            (adapter.*c.list)();
            FAIL() << "the list did not raise";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(kez_test::kFailingCurveText), std::string::npos) << e.what();
        }
        return;
    }
    const std::vector<MetricResult> got = (adapter.*c.list)();
    for (Metric m : c.flagged) {
        SCOPED_TRACE(getMetricName(m));
        const MetricResult* r = first(got, m);
        // The assertion leaves the test before the pointer is read. A missing record therefore
        // shows up as a failure under the metric's name, given by SCOPED_TRACE, and not as a
        // crash.
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->provenance, MetricProvenance::ERROR_FALLBACK);
        EXPECT_TRUE(std::isnan(r->value));
        EXPECT_NE(r->provenance_detail.find(kez_test::kFailingCurveText), std::string::npos) << r->provenance_detail;
    }
}

// The same failing curve is placed in turn as valuation, benchmark, swap and previous-day curve.
// The generated test name comes from the case's name, so names have to be unique and hold only
// letters, digits or underscores, as gtest demands.
INSTANTIATE_TEST_SUITE_P(
    Lists, BondFailingCurve,
    ::testing::Values(BondFailingCase{"ValuationRaises",
                                      [](BondAdapter& a, const boost::shared_ptr<YieldCurve>& f,
                                         const boost::shared_ptr<YieldCurve>&) { a.setValuationCurve(f); },
                                      &BondAdapter::calculateValuationMetrics,
                                      {}},
                      BondFailingCase{"RiskDelta",
                                      [](BondAdapter& a, const boost::shared_ptr<YieldCurve>& f,
                                         const boost::shared_ptr<YieldCurve>&) { a.setValuationCurve(f); },
                                      &BondAdapter::calculateRiskMetrics,
                                      {Metric::DELTA}},
                      BondFailingCase{"RiskComparisonsWithTheBenchmark",
                                      [](BondAdapter& a, const boost::shared_ptr<YieldCurve>& f,
                                         const boost::shared_ptr<YieldCurve>& g) {
                                          // The valuation curve is healthy here, so the bond
                                          // itself can be priced and only the comparison with the
                                          // benchmark runs into the failure. If both curves
                                          // failed, the flagged record would not show which one
                                          // caused it.
                                          a.setValuationCurve(g);
                                          a.SetBenchmarkCurve(f);
                                      },
                                      &BondAdapter::calculateRiskMetrics,
                                      {Metric::REFERENCE_YIELD}},
                      BondFailingCase{"ValuationISpreadOverTheSwapCurve",
                                      [](BondAdapter& a, const boost::shared_ptr<YieldCurve>& f,
                                         const boost::shared_ptr<YieldCurve>& g) {
                                          a.setValuationCurve(g);
                                          a.SetSwapCurve(f);
                                      },
                                      &BondAdapter::calculateValuationMetrics,
                                      {Metric::I_SPREAD}},
                      BondFailingCase{"CarryTimeDecayAndTheoreticalCarry",
                                      [](BondAdapter& a, const boost::shared_ptr<YieldCurve>& f,
                                         const boost::shared_ptr<YieldCurve>&) { a.setValuationCurve(f); },
                                      &BondAdapter::calculateCarryMetrics,
                                      {Metric::TIME_DECAY, Metric::THEORETICAL_CARRY, Metric::CONVERGENCE_YIELD}},
                      BondFailingCase{"AttributionCampisiAgainstTheDayBefore",
                                      [](BondAdapter& a, const boost::shared_ptr<YieldCurve>& f,
                                         const boost::shared_ptr<YieldCurve>& g) {
                                          a.setValuationCurve(g);
                                          // Today's curve works and both previous-day arguments
                                          // fail, so the error must come from valuing the day
                                          // before.
                                          a.setPreviousMarketData(f, f);
                                      },
                                      &BondAdapter::calculateAttributionMetrics,
                                      {Metric::RATE_LEVEL_EFFECT_PORTFOLIO}}),
    [](const ::testing::TestParamInfo<BondFailingCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- sensitivities

TEST(BondAdapterRisk, Dv01AndDeltaIdentities) {
    const auto curve = continuousCurve(std::vector<double>(6, 0.015));
    BondAdapter adapter(fiveYearBond(), "B1");
    adapter.setValuationCurve(curve);
    adapter.setMonteCarloMetricsEnabled(false, false, false);
    const auto records = adapter.calculateRiskMetrics();

    auto bond = fiveYearBond();
    // The reference is a central difference: reprice one basis point up and one down, then halve
    // the gap. Prices fall as rates rise, so down minus up is positive. For this bond the result
    // is about 0.05 per 100. The near-exact tolerance means the adapter has to use the same
    // two-sided bump of the same size.
    const double up = bond->Price(boost::make_shared<YieldCurve>(curve->BumpCurve(1e-4)));
    const double down = bond->Price(boost::make_shared<YieldCurve>(curve->BumpCurve(-1e-4)));
    const MetricResult* dv01 = first(records, Metric::DV01);
    ASSERT_NE(dv01, nullptr);
    EXPECT_NEAR(dv01->value, (down - up) / 2.0, 1e-12);
    EXPECT_EQ(dv01->unit_raw, "currency per 1bp");

    // Delta is per basis point: -MDuration x P x 1e-4 lies within 2% of -DV01 (unscaled it is 1e4
    // off). The rest is the annual-yield modified duration against a continuous-rate shift: 1 / (1 + y).
    const MetricResult* delta = first(records, Metric::DELTA);
    // With a continuous rate of 1.5% the annual yield is exp(0.015) - 1 = 1.51%, so the expected
    // ratio is 1 / 1.0151 = 0.985. That lies inside the 2% band, while a wrong sign or a missing
    // 1e-4 falls far outside it.
    ASSERT_NE(delta, nullptr);
    EXPECT_NEAR(delta->value / -dv01->value, 1.0, 0.02);
    EXPECT_EQ(delta->unit_code, UnitCode::CCY_PER_BP);
    EXPECT_EQ(delta->bump_spec.bump_size, 1e-4);

    // With the simulations off there is no VaR record at all, not even an empty one. CS01 behaves
    // differently: without a spread curve its record stays in the list, marked as a placeholder.
    EXPECT_EQ(all(records, Metric::VAR).size(), 0u);
    EXPECT_EQ(first(records, Metric::CS01)->provenance, MetricProvenance::PLACEHOLDER);
}

TEST(BondAdapterRisk, KeyRatesAddUpToTheDv01) {
    const KrdSwitch on(true);
    const auto curve = keyPillarCurve(0.025);
    BondAdapter adapter(fiveYearBond(), "B1");
    adapter.setValuationCurve(curve);
    adapter.setMonteCarloMetricsEnabled(false, false, false);
    const std::vector<std::string> pillars(std::begin(kKeyPillars), std::end(kKeyPillars));
    // The tenors are set before the risk call and match the curve's pillars one for one, which the
    // count check below also relies on.
    adapter.setKrdTenors(pillars);
    const auto records = adapter.calculateRiskMetrics();
    const auto krd = all(records, Metric::KRD);
    ASSERT_EQ(krd.size(), pillars.size());
    double sum = 0.0;
    for (const MetricResult* r : krd) sum += r->value;
    const double P = adapter.calculatePriceWithCurve(curve.get());
    // Key-rate durations are relative to price, so the sum is multiplied by the price and by one
    // basis point to become currency. Here a sum of about 4.26 x 102.70 x 1e-4 gives about 0.0438,
    // the DV01. The comparison is a ratio, so the tolerance is one part in a thousand.
    EXPECT_NEAR(sum * P * 1e-4 / first(records, Metric::DV01)->value, 1.0, 1e-3);
}

TEST(BondAdapterRisk, KeyRatesOnlyWithTheSwitch) {
    // The adapter has a usable valuation curve, so the switch is the only thing that can empty the
    // list. Both routes are checked: the direct key-rate call and the full risk list.
    const KrdSwitch off(false);
    BondAdapter adapter(fiveYearBond());
    adapter.setValuationCurve(keyPillarCurve(0.025));
    adapter.setMonteCarloMetricsEnabled(false, false, false);
    EXPECT_TRUE(adapter.calculateKRDMetrics().empty());
    EXPECT_TRUE(all(adapter.calculateRiskMetrics(), Metric::KRD).empty());
}

TEST(BondAdapterRisk, Cs01IsPerBasisPointOverTheSpreadCurve) {
    // A bond curve flat at 3% continuous: every scenario pillar holds 3% +/- 1bp as an annually
    // compounded Act360 rate (the scenario curves' variable), so the two prices are hand prices.
    std::vector<Date> dates;
    std::vector<double> factors;
    // The discount factors are those of a 3% continuous rate on actual days over 365. The one-year
    // factor, for example, is exp(-0.03) = 0.9704.
    for (int y = 1; y <= 10; ++y) {
        dates.push_back(Date(15, 1, 2025 + y));
        factors.push_back(std::exp(-0.03 * (dates.back() - kIssue) / 365.0));
    }
    const kez::BondCurve bondCurve(kIssue, dates, factors, 0, kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
    // Only the spread curve is given to the adapter; there is no valuation curve. The base curve
    // at 2% lies a point below the bond curve, so a CS01 computed from the wrong one of the two
    // would not match the hand prices.
    auto spread = boost::make_shared<kez::BondSpreadCurve>(*keyPillarCurve(0.02), kIssue, bondCurve);
    const double z = spread->ZeroRate(Date(15, 1, 2027), kez::DayCounter(), true, kez::Continuous);
    EXPECT_NEAR(z, 0.03, 1e-6);
    // Prices the five flows with one annually compounded rate and a day count of days over 360. At
    // 3% the first coupon is 3 x 1.03^(-365/360) = 2.911. The rate is the zero rate read from the
    // spread curve, moved one basis point each way by the caller below.
    auto hand = [&](double r) {
        double p = 0.0;
        for (int k = 1; k <= 5; ++k)
            p += (k == 5 ? 103.0 : 3.0) * std::pow(1.0 + r, -(Date(15, 1, 2025 + k) - kIssue) / 360.0);
        return p;
    };
    BondAdapter adapter(fiveYearBond());
    adapter.SetSpreadCurve(spread);
    adapter.setMonteCarloMetricsEnabled(false, false, false);
    const auto records = adapter.calculateRiskMetrics();
    const MetricResult* cs01 = first(records, Metric::CS01);
    ASSERT_NE(cs01, nullptr);
    EXPECT_EQ(cs01->description, "CS01 (from BondSpreadCurve)");
    EXPECT_EQ(cs01->provenance, MetricProvenance::NORMAL);
    // Per basis point: (P(z - 1bp) - P(z + 1bp)) / 2, about 0.046 here (not 1e4 times that). The
    // pillars' zero rates differ from the 2Y one in the sixth digit (the bond curve's own day count).
    EXPECT_NEAR(cs01->value / ((hand(z - 1e-4) - hand(z + 1e-4)) / 2.0), 1.0, 1e-3);
}

// ---------------------------------------------------------------- VaR and ES records

TEST(BondAdapterRisk, VaRRecordsPerLevelAndHorizon) {
    BondAdapter adapter(fiveYearBond());
    adapter.setValuationCurve(keyPillarCurve(0.025));
    adapter.setMonteCarloSimulationCount(300);
    // The three flags switch VaR, ES and the credit simulation in that order, so only VaR records
    // are made here. Four horizons at three levels give the twelve records expected below.
    adapter.setMonteCarloMetricsEnabled(true, false, false);
    const auto records = adapter.calculateRiskMetrics();
    const auto var = all(records, Metric::VAR);
    ASSERT_EQ(var.size(), 12u);
    // The test never sets a calculator, yet after the risk call the adapter must hold one. Its
    // configuration is the starting point for the replay, so the replay runs with the same path
    // count and other settings.
    ASSERT_TRUE(adapter.getVaRCalculator());
    const std::vector<std::string> horizons{"1D", "10D", "1M", "3M"};
    const std::vector<std::pair<double, std::string>> levels{{0.9, "90"}, {0.95, "95"}, {0.99, "99"}};
    // The records run through all horizons of one level before the next level starts, and this
    // index follows them in that order. Index 4, for example, is 1D at 95%.
    std::size_t i = 0;
    for (const auto& level : levels) {
        BondVaRCalculator::VaRConfig config = adapter.getVaRCalculator()->getConfig();
        config.confidence_level = level.first;
        const auto profile = BondVaRCalculator(config).calculateBondVaRCurveOptimized(adapter, kIssue);
        char c2[16];
        // The identifiers carry the level with two decimals, so 0.9 appears as 0.90, while the
        // description and the bucket use the whole percentage, 90.
        std::snprintf(c2, sizeof c2, "%.2f", level.first);
        for (const std::string& h : horizons) {
            const MetricResult& r = *var[i++];
            EXPECT_EQ(r.description, "VaR at " + h + " (" + level.second + "%)");
            EXPECT_EQ(r.bucket_spec.bucket_schema, "BY_HORIZON");
            EXPECT_EQ(r.bucket_spec.bucket_value, h + ":" + level.second);
            EXPECT_EQ(r.risk_factor_id, std::string("IR:VAR:CNY:") + c2);
            EXPECT_EQ(r.run_id, "bond_var_" + h + "_" + c2);
            EXPECT_EQ(r.var_method, "MONTE_CARLO");
            EXPECT_EQ(r.confidence_level, level.first);
            // Exact equality is intended. The record and the separate calculator must draw the
            // same scenarios and do the same arithmetic, so a difference in the last digit already
            // means that the two routes have parted.
            EXPECT_EQ(r.value, profile.at(Period(h)));
            EXPECT_GT(r.value, 0.0);
        }
    }
    EXPECT_EQ(var.front()->risk_factor_id, "IR:VAR:CNY:0.90");
    EXPECT_EQ(var.front()->run_id, "bond_var_1D_0.90");
    EXPECT_EQ(var.back()->bucket_spec.bucket_value, "3M:99");
}

// The simulated records check the position's value as the calculator's own curve forms do (from
// the valuation's PV record): where that check fails, every record says why with the calculator's
// text; where it passes, the figures are the curve form's.
struct SimulatedValueCheckCase {
    const char* name;
    BondAdapter::PricingMode mode;
    // Zero stands for no market price, as the case in market mode without a price shows. One case
    // passes NaN to see that a price that is not a number is treated alike by the records and by
    // the calculator.
    double marketPrice;
    bool valuationCurve; // else only a benchmark curve
};

// Lets gtest print a failing parameter by its name instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const SimulatedValueCheckCase& c) { return os << c.name; }

class SimulatedValueCheck : public ::testing::TestWithParam<SimulatedValueCheckCase> {};

// Does not fix in advance which pricing set-ups pass. It runs the calculator directly for each
// level and takes its outcome, a profile or an exception, as the expectation for the adapter's
// records, so the two routes must agree on success as well as on failure.
TEST_P(SimulatedValueCheck, AsTheCurveFormsCheckIt) {
    const SimulatedValueCheckCase& c = GetParam();
    BondAdapter adapter(fiveYearBond(), "B1");
    adapter.setPricingMode(c.mode);
    adapter.setMarketPrice(c.marketPrice);
    if (c.valuationCurve)
        adapter.setValuationCurve(keyPillarCurve(0.025));
    else
        adapter.SetBenchmarkCurve(keyPillarCurve(0.02));
    adapter.setMonteCarloSimulationCount(300);
    adapter.setMonteCarloMetricsEnabled(true, true, false);
    const auto records = adapter.calculateRiskMetrics();
    ASSERT_TRUE(adapter.getVaRCalculator());
    for (const bool es : {false, true}) {
        const auto got = all(records, es ? Metric::ES : Metric::VAR);
        ASSERT_EQ(got.size(), 12u) << es;
        std::size_t i = 0;
        for (const double level : {0.9, 0.95, 0.99}) {
            BondVaRCalculator::VaRConfig config = adapter.getVaRCalculator()->getConfig();
            config.confidence_level = level;
            const BondVaRCalculator calc(config);
            std::map<Period, double> profile;
            std::string failure;
            // The profile stays empty when the calculator throws, so it is read below only if no
            // failure text was stored. The prefix added to the text is the one the records must
            // show, and the comparison covers the whole string.
            try {
                profile = es ? calc.calculateBondESCurveOptimized(adapter, kIssue)
                             : calc.calculateBondVaRCurveOptimized(adapter, kIssue);
            } catch (const std::exception& e) {
                failure = std::string(es ? "ES" : "VaR") + " step: " + e.what();
            }
            for (const char* h : {"1D", "10D", "1M", "3M"}) {
                // The index moves on for each horizon whether the profile worked or not, because a
                // failed level still has to fill its four records. If failed records were dropped,
                // later levels would be compared with the wrong ones.
                const MetricResult& r = *got[i++];
                if (failure.empty()) {
                    EXPECT_EQ(r.provenance, MetricProvenance::NORMAL) << h << " " << level;
                    EXPECT_EQ(r.value, profile.at(Period(h))) << h << " " << level;
                } else {
                    EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK) << h << " " << level;
                    EXPECT_EQ(r.provenance_detail, failure) << h << " " << level;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pricing, SimulatedValueCheck,
    ::testing::Values(SimulatedValueCheckCase{"curve_price", BondAdapter::AUTO, 0.0, true},
                      SimulatedValueCheckCase{"market_price", BondAdapter::MARKET, 101.5, true},
                      SimulatedValueCheckCase{"market_mode_without_a_price", BondAdapter::MARKET, 0.0, false},
                      SimulatedValueCheckCase{"market_price_not_a_number", BondAdapter::AUTO,
                                              std::numeric_limits<double>::quiet_NaN(), true}),
    [](const ::testing::TestParamInfo<SimulatedValueCheckCase>& info) { return std::string(info.param.name); });

TEST(BondAdapterRisk, LevelLabelsRoundBeforeTheyTruncate) {
    BondAdapter adapter(fiveYearBond());
    adapter.setValuationCurve(keyPillarCurve(0.025));
    adapter.setMonteCarloSimulationCount(100);
    // 0.29 x 100 is 28.999999999999996 in binary: the label is still 29.
    adapter.setConfidenceLevels({0.975, 0.29}, {0.975}, {});
    const auto records = adapter.calculateRiskMetrics();
    const auto var = all(records, Metric::VAR);
    ASSERT_EQ(var.size(), 8u);
    // 0.975 gives 97.5, which must become 97, while 28.999999999999996 must become 29. Plain
    // truncation would give 28 for the second and plain rounding 98 for the first, so neither
    // alone satisfies both checks.
    EXPECT_EQ(var[0]->description, "VaR at 1D (97%)");
    EXPECT_EQ(var[0]->bucket_spec.bucket_value, "1D:97");
    EXPECT_EQ(var[0]->risk_factor_id, "IR:VAR:CNY:0.97");
    EXPECT_EQ(var[0]->run_id, "bond_var_1D_0.97");
    EXPECT_EQ(var[4]->description, "VaR at 1D (29%)");
    EXPECT_EQ(var[4]->bucket_spec.bucket_value, "1D:29");
    const auto es = all(records, Metric::ES);
    ASSERT_EQ(es.size(), 4u);
    EXPECT_EQ(es[3]->run_id, "bond_es_3M_0.97");
    EXPECT_EQ(es[3]->risk_factor_id, "IR:ES:CNY:0.97");
}

// Runs the same simulation in single-thread mode and with 1, 3 and 8 workers and demands identical
// values bit for bit. That holds only if a scenario depends on its own index and not on the worker
// that runs it, and if results are combined in an order the split does not change.
TEST(BondAdapterRisk, SimulatedRecordsDoNotDependOnTheWorkers) {
    auto run = [](const char* mode, const char* threads) {
        if (mode) setenv("KEZ_RUNMODE", mode, 1);
        else unsetenv("KEZ_RUNMODE");
        if (threads) setenv("KEZ_NUM_THREADS", threads, 1);
        else unsetenv("KEZ_NUM_THREADS");
        BondAdapter adapter(fiveYearBond());
        adapter.setValuationCurve(keyPillarCurve(0.025));
        // 301 divides by neither 3 nor 8, so the paths cannot be shared out evenly and mistakes at
        // the edges of the blocks would show.
        adapter.setMonteCarloSimulationCount(301);
        adapter.setConfidenceLevels({0.95}, {0.99}, {0.9});
        std::vector<double> out;
        for (const MetricResult& r : adapter.calculateRiskMetrics())
            if (r.metric_ == Metric::VAR || r.metric_ == Metric::ES) out.push_back(r.value);
        for (const MetricResult& r : adapter.calculateCreditRiskMetrics()) out.push_back(r.value);
        return out;
    };
    const char* oldMode = std::getenv("KEZ_RUNMODE");
    const char* oldThreads = std::getenv("KEZ_NUM_THREADS");
    // The values are copied into strings before the environment is changed, because a pointer from
    // getenv may no longer be valid after setenv. The pointers are later tested only for null,
    // which tells a variable that was unset from one that was set to an empty text.
    const std::string keepMode = oldMode ? oldMode : "", keepThreads = oldThreads ? oldThreads : "";
    const std::vector<double> single = run("SINGLETHREAD", nullptr);
    EXPECT_EQ(single.size(), 16u); // 4 VaR, 4 ES, 4 EE, 4 PFE
    // Comparing the vectors also rules out NaN: a NaN never equals itself, so a failed figure
    // would break the comparison even if it failed the same way in both runs.
    EXPECT_EQ(run(nullptr, "1"), single);
    EXPECT_EQ(run(nullptr, "3"), single);
    EXPECT_EQ(run(nullptr, "8"), single);
    if (oldMode) setenv("KEZ_RUNMODE", keepMode.c_str(), 1);
    else unsetenv("KEZ_RUNMODE");
    if (oldThreads) setenv("KEZ_NUM_THREADS", keepThreads.c_str(), 1);
    else unsetenv("KEZ_NUM_THREADS");
}

// The five-year bond, priced only on curve objects, whose price is NaN on a scenario curve that
// discounts its maturity below a floor: only the scenarios with the largest rate rises fail, and
// they are scattered over the whole run.
class RateCeilingBond : public BondAdapter {
public:
    RateCeilingBond() : BondAdapter(fiveYearBond()) {}
    double calculatePriceWithCurve(YieldCurve* curve) const override {
        // The floor works out as 1 / (1 + 0.0265 x 1826 / 360) = 0.8815, against 0.8875 on the
        // unshocked curve. The base price and small moves therefore succeed, and only a rise of
        // more than about 15 basis points at the maturity returns NaN.
        if (curve->DiscountFactor(kMaturity) < kFloor) return kNaN;
        return BondAdapter::calculatePriceWithCurve(curve);
    }
    // Reports that no ready-made flows exist, so the simulation has to price through the curve
    // method above. If flows were supplied, the prices could bypass the floor and no scenario
    // would fail.
    bool discountedFlowsOnCurve(const Date&, kez::DiscountedFlows&) const override { return false; }
    // A five-year simple Act360 rate above 2.65 %, against 2.5 % unshocked (1826 days).
    static constexpr double kFloor = 1.0 / (1.0 + 0.0265 * 1826.0 / 360.0);
};

struct ScatteredFailureCase {
    const char* mode;
    const char* threads;
};

class ScatteredScenarioFailures : public ::testing::TestWithParam<ScatteredFailureCase> {};

// A failed run names one scenario; the record must name the one a single-thread run meets first,
// not whichever worker's block happens to stop first.
TEST_P(ScatteredScenarioFailures, NameTheScenarioTheSingleThreadRunNames) {
    // Returns the failure text of each simulated record. Since the lambda returns a value, it can
    // use only the non-fatal EXPECT checks; an ASSERT would try to return nothing.
    auto details = [](const char* mode, const char* threads) {
        kezsupport::ScopedEnv m("KEZ_RUNMODE", mode), t("KEZ_NUM_THREADS", threads);
        RateCeilingBond adapter;
        adapter.setValuationCurve(keyPillarCurve(0.025));
        adapter.setMonteCarloSimulationCount(4000);
        adapter.setMonteCarloMetricsEnabled(true, false, false);
        std::vector<std::string> out;
        for (const MetricResult& r : adapter.calculateRiskMetrics())
            if (r.metric_ == Metric::VAR || r.metric_ == Metric::ES) {
                EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK);
                out.push_back(r.provenance_detail);
            }
        return out;
    };
    const std::vector<std::string> single = details("SINGLETHREAD", nullptr);
    ASSERT_FALSE(single.empty());
    // A search backwards from position 0 can match only at the start, so this is a prefix test. It
    // makes sure that the texts do name a scenario; the next check then compares them in full,
    // scenario number included.
    ASSERT_EQ(single.front().rfind("VaR step: Scenario ", 0), 0u) << single.front();
    EXPECT_EQ(details(GetParam().mode, GetParam().threads), single);
}

INSTANTIATE_TEST_SUITE_P(Workers, ScatteredScenarioFailures,
                         ::testing::Values(ScatteredFailureCase{"SINGLETHREAD", nullptr},
                                           ScatteredFailureCase{nullptr, "1"}, ScatteredFailureCase{nullptr, "3"},
                                           ScatteredFailureCase{nullptr, "8"}),
                         [](const ::testing::TestParamInfo<ScatteredFailureCase>& info) {
                             return std::string(info.param.threads ? std::string("Workers") + info.param.threads
                                                                   : "SingleThread");
                         });

// ---------------------------------------------------------------- the hooks and the exposure figures

TEST(BondAdapterRisk, HookFiguresOfTheFiveYearBond) {
    // Price per 100 by hand: sum of 3 (and 100 at the end) / (1 + 0.025 days / 360) = 102.7016005256615.
    const auto curve = keyPillarCurve(0.025);
    // The first coupon is worth 3 / (1 + 0.025 x 365 / 360) = 2.9258 and the last flow 103 /
    // 1.12681 = 91.409; the three coupons between them make up the rest of the reference price.
    BondAdapter adapter(fiveYearBond());
    adapter.setValuationCurve(curve);
    EXPECT_NEAR(adapter.calculatePriceWithCurve(curve.get()), 102.7016005256615, 1e-10);
    BondVaRCalculator::VaRConfig v;
    v.num_simulations = 2000;
    adapter.setVaRCalculator(boost::make_shared<BondVaRCalculator>(v));
    BondPFECalculator::PFEConfig p;
    p.num_simulations = 2000;
    adapter.setPFECalculator(boost::make_shared<BondPFECalculator>(p));

    // Every hook values at the curve's date, whatever today is (a leap day lies in today's year).
    const FixedClock clock(Date(1, 3, 2027));
    EXPECT_NEAR(adapter.calculateEE(Period("1Y")) / 102.74140166882341, 1.0, 1e-4);
    EXPECT_NEAR(adapter.calculatePFE(Period("1Y"), 0.95) / 107.42063823145722, 1.0, 1e-4);
    // The reference figures put the scenario pillars at reference date + tenor; the tenor curve rolls
    // them from the spot date (1Y on 2026-01-19), which moves the tail loss by 1.6e-4 (the crosscheck
    // replays the simulation on the curve's own pillars to 1e-10).
    EXPECT_NEAR(adapter.calculateVaR(Period("1Y"), 0.95) / 4.387408658431202, 1.0, 2e-4);
    EXPECT_EQ(adapter.calculateVaR(Period("1Y"), 0.95),
              BondVaRCalculator(v).calculateBondVaR(adapter, kIssue, Period("1Y"), 0.95));

    // The profile is at the level asked for, by the one confidence rule (NaN the calculator's own).
    const auto at99 = adapter.calculateVaRCurve(0.99), at50 = adapter.calculateVaRCurve(0.5);
    ASSERT_EQ(at99.size(), 4u);
    EXPECT_GT(at99.at(Period("3M")), at50.at(Period("3M")));
    BondVaRCalculator::VaRConfig v99 = v;
    // The level now comes from the configuration, since the call below passes none. It must give
    // the same number as passing 0.99 to the adapter's curve method. In the line after that, NaN
    // must fall back to the calculator's level, which has to give the same map as 0.95.
    v99.confidence_level = 0.99;
    EXPECT_EQ(at99.at(Period("3M")), BondVaRCalculator(v99).calculateBondVaR(adapter, kIssue, Period("3M")));
    EXPECT_EQ(adapter.calculateVaRCurve(kNaN), adapter.calculateVaRCurve(0.95));
}

// A short's value is minus the bond's, so its losses are the long's gains and it has no exposure.
// The reference replays the calculator's own scenarios on the long and takes the order statistics
// by hand: losses sorted, the quantile at (m - 1) c interpolated, the tail mean of the positive
// losses from index floor((m - 1) c).
TEST(BondAdapterRisk, ShortLossesAreTheLongsGains) {
    const auto curve = keyPillarCurve(0.025);
    BondVaRCalculator::VaRConfig v;
    v.num_simulations = 1000;
    v.horizons = {Period("10D")};
    BondPFECalculator::PFEConfig p;
    p.num_simulations = 1000;
    p.horizons = {Period("3M")};
    // Builds two positions that differ only in the sign of the quantity and share the same curve
    // and configurations. Any difference between their figures therefore comes from the side of
    // the trade.
    auto position = [&](double quantity) {
        auto a = boost::make_shared<BondAdapter>(fiveYearBond());
        a->setValuationCurve(curve);
        a->setBondQuantityForMetrics(quantity);
        a->setVaRCalculator(boost::make_shared<BondVaRCalculator>(v));
        a->setPFECalculator(boost::make_shared<BondPFECalculator>(p));
        a->setConfidenceLevels({0.95}, {0.95}, {0.95});
        a->SetCreditCurve(flatHazard(curve));
        return a;
    };
    const auto longBond = position(1.0), shortBond = position(-1.0);

    const BondVaRCalculator scenarios(v);
    // The starting value is priced on the calculator's own unshocked scenario curve and not on the
    // input curve, so the changes below contain the shock alone and no difference in how the
    // curves are built.
    const double v0 = longBond->calculatePriceWithCurve(scenarios.generateUnshockedScenario(curve).get());
    std::vector<double> longLoss, shortLoss;
    // The scenario index fixes the shock, so this loop meets the same paths as the calculator. The
    // 1000 paths and the 10 days have to match the path count and the 10D horizon configured
    // above.
    for (int i = 0; i < 1000; ++i) {
        const auto shocked = scenarios.generateYieldCurveScenario(curve, kIssue, kIssue + 10, i);
        const double change = longBond->calculatePriceWithCurve(shocked.get()) - v0;
        longLoss.push_back(-change);
        shortLoss.push_back(change);
    }
    // Takes the losses by value because it sorts them. With 1000 losses at 95%, t is 949.05, so
    // the result is 0.95 x l[949] + 0.05 x l[950]. At level 1 there is no next element and the
    // largest loss is used. A negative quantile counts as no loss and becomes 0.
    auto quantile = [](std::vector<double> l, double c) {
        std::sort(l.begin(), l.end());
        const double t = (l.size() - 1) * c;
        const std::size_t k = static_cast<std::size_t>(t);
        return std::max(0.0, k + 1 < l.size() ? (1 - (t - k)) * l[k] + (t - k) * l[k + 1] : l.back());
    };
    // At 95% the tail starts at index 949 and holds 51 losses, and only the positive ones enter
    // the average. It needs at least one positive loss, since n would otherwise be zero.
    auto tailMean = [](std::vector<double> l, double c) {
        std::sort(l.begin(), l.end());
        double sum = 0.0;
        int n = 0;
        for (std::size_t i = static_cast<std::size_t>((l.size() - 1) * c); i < l.size(); ++i)
            if (l[i] > 0.0) sum += l[i], ++n;
        return sum / n;
    };
    // Matches the bucket as well as the metric, since several records share a metric. When nothing
    // matches, it reports a failure and returns NaN, which also fails the comparison in the table
    // below, so a missing record cannot pass as a zero.
    auto record = [](const std::vector<MetricResult>& records, Metric metric, const std::string& bucket) {
        for (const MetricResult& r : records)
            if (r.metric_ == metric && r.bucket_spec.bucket_value == bucket) {
                EXPECT_EQ(r.provenance, MetricProvenance::NORMAL) << r.provenance_detail;
                return r.value;
            }
        ADD_FAILURE() << "no record " << getMetricName(metric) << " " << bucket;
        return kNaN;
    };
    const auto risk = shortBond->calculateRiskMetrics();
    const auto credit = shortBond->calculateCreditRiskMetrics();
    const Period h("10D");
    struct Row {
        const char* name;
        double figure, expected;
    };
    const std::vector<Row> rows = {
        {"long VaR 95", longBond->calculateVaR(h, 0.95), quantile(longLoss, 0.95)},
        {"short VaR 95", shortBond->calculateVaR(h, 0.95), quantile(shortLoss, 0.95)},
        {"short VaR 99", shortBond->calculateVaR(h, 0.99), quantile(shortLoss, 0.99)},
        {"short VaR 1 (largest gain of the long)", shortBond->calculateVaR(h, 1.0),
         *std::max_element(shortLoss.begin(), shortLoss.end())},
        {"short ES 95", shortBond->calculateES(h, 0.95), tailMean(shortLoss, 0.95)},
        {"short VAR record 10D:95", record(risk, Metric::VAR, "10D:95"), quantile(shortLoss, 0.95)},
        {"short ES record 10D:95", record(risk, Metric::ES, "10D:95"), tailMean(shortLoss, 0.95)},
        {"short PFE 3M", shortBond->calculatePFE(Period("3M"), 0.95), 0.0},
        {"short EE 3M", shortBond->calculateEE(Period("3M")), 0.0},
        {"short PFE record 3M:95", record(credit, Metric::PFE, "3M:95"), 0.0},
        {"short EE record 3M", record(credit, Metric::EE, "3M"), 0.0},
        {"short CVA (no claim on the issuer)", record(credit, Metric::CVA, ""), 0.0},
        {"short DFE", record(credit, Metric::DFE, ""), 0.0},
    };
    // The tolerance is absolute for small figures and relative above 1, so the rows expecting
    // exactly 0 can share one loop with the simulated losses.
    for (const Row& row : rows) EXPECT_NEAR(row.figure, row.expected, 1e-9 * std::max(1.0, row.expected)) << row.name;
    // The rate moves are not symmetric in value (convexity): the short's VaR is not the long's.
    EXPECT_GT(std::fabs(rows[1].expected - rows[0].expected), 1e-3);
}

TEST(BondAdapterRisk, HooksWithoutCalculatorsSayWhich) {
    BondAdapter adapter(fiveYearBond());
    // Returns the text of a runtime_error, or a marker when nothing is thrown, so a call that
    // unexpectedly succeeds fails the comparison with a readable message. Other exception types
    // are not caught and end the test as a failure.
    auto message = [](auto f) {
        try {
            f();
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("(no exception)");
    };
    EXPECT_EQ(message([&] { adapter.calculateVaR(Period("1D")); }), "VaR calculator not set");
    EXPECT_EQ(message([&] { adapter.calculateVaRCurve(); }), "VaR calculator not set");
    EXPECT_EQ(message([&] { adapter.calculateES(Period("1D")); }), "VaR calculator not set (ES uses VaR calculator)");
    EXPECT_EQ(message([&] { adapter.calculatePFE(Period("1M")); }), "PFE calculator not set");
    EXPECT_EQ(message([&] { adapter.calculateEECurve(); }), "PFE calculator not set");
}

TEST(BondAdapterRisk, SimulatedCvaAndItsFormulaFallback) {
    const auto curve = keyPillarCurve(0.025);
    BondAdapter adapter(fiveYearBond());
    adapter.setValuationCurve(curve);
    adapter.SetCreditCurve(flatHazard(curve));
    adapter.SetRecoveryRate(0.4);
    // Empty levels remove the VaR, ES and PFE records. The expected exposure has no level, so its
    // four records are still made, as the count below checks.
    adapter.setConfidenceLevels({}, {}, {});

    // No calculator yet: PD(settlement, maturity) (1 - R) max(P, 0), DEGRADED with the reason.
    const auto fallback = adapter.calculateCreditRiskMetrics();
    const MetricResult* cva = first(fallback, Metric::CVA);
    ASSERT_NE(cva, nullptr);
    // The probability is 0.0952, and with 60% lost on a value of 102.70 the formula gives about
    // 5.87 per 100.
    const double pd5 = 1.0 - std::exp(-0.02 * (kMaturity - kIssue) / 365.0);
    EXPECT_NEAR(cva->value, pd5 * 0.6 * 102.7016005256615, 1e-9);
    EXPECT_EQ(cva->provenance, MetricProvenance::DEGRADED);
    EXPECT_NE(cva->provenance_detail.find("no PFE calculator"), std::string::npos);
    EXPECT_NEAR(first(fallback, Metric::DFE)->value, 102.7016005256615, 1e-9);
    EXPECT_EQ(all(fallback, Metric::EE).size(), 4u);
    // The same call that reports the formula figure for want of a calculator leaves the adapter
    // holding one. The fallback is therefore checked on the adapter's very first credit call,
    // before a calculator is set by hand.
    EXPECT_TRUE(adapter.getPFECalculator());

    BondPFECalculator::PFEConfig p;
    p.num_simulations = 1000;
    // These horizons stop at one year, so the simulated figure covers much less default risk than
    // the formula to maturity. Roughly, 1 - exp(-0.02) = 0.0198, times 0.6, times a value near
    // 101, gives 1.20, against 5.87 above.
    p.horizons = {Period("3M"), Period("6M"), Period("1Y")};
    adapter.setPFECalculator(boost::make_shared<BondPFECalculator>(p));
    const auto withCalculator = adapter.calculateCreditRiskMetrics();
    const MetricResult* simulated = first(withCalculator, Metric::CVA);
    ASSERT_NE(simulated, nullptr);
    EXPECT_NEAR(simulated->value / 1.1986244755575381, 1.0, 1e-4);
    EXPECT_EQ(simulated->provenance, MetricProvenance::NORMAL);

    // The third flag covers the credit simulation. With it off, the CVA must go back to the
    // degraded formula even though a calculator is still set.
    adapter.setMonteCarloMetricsEnabled(true, true, false);
    const auto switchedOff = adapter.calculateCreditRiskMetrics();
    const MetricResult* off = first(switchedOff, Metric::CVA);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->provenance, MetricProvenance::DEGRADED);
}

TEST(BondAdapterRisk, CreditProfilesAndTheirLabels) {
    const auto curve = keyPillarCurve(0.025);
    BondAdapter adapter(fiveYearBond());
    adapter.setValuationCurve(curve);
    adapter.setMonteCarloSimulationCount(200);
    adapter.setConfidenceLevels({}, {}, {0.95});
    const auto records = adapter.calculateCreditRiskMetrics();
    EXPECT_EQ(first(records, Metric::CVA), nullptr); // no credit curve
    // The profile has the horizons 1M, 3M, 6M and 1Y, so index 0 is 1M and index 3 is 1Y. The
    // exposure records carry no level in their labels, whereas the PFE labels add it to the bucket
    // and to both identifiers.
    const auto ee = all(records, Metric::EE), pfe = all(records, Metric::PFE);
    ASSERT_EQ(ee.size(), 4u);
    ASSERT_EQ(pfe.size(), 4u);
    EXPECT_EQ(ee[0]->description, "EE at 1M");
    EXPECT_EQ(ee[0]->run_id, "bond_ee_1M");
    EXPECT_EQ(ee[0]->risk_factor_id, "CREDIT:EE:CNY");
    EXPECT_EQ(pfe[3]->description, "PFE at 1Y (95%)");
    EXPECT_EQ(pfe[3]->bucket_spec.bucket_value, "1Y:95");
    EXPECT_EQ(pfe[3]->risk_factor_id, "CREDIT:PFE:CNY:0.95");
    EXPECT_EQ(pfe[3]->run_id, "bond_pfe_1Y_0.95");
    // The record and the direct call must agree exactly, which requires that both run the same
    // scenarios.
    EXPECT_EQ(pfe[3]->value, adapter.calculatePFE(Period("1Y"), 0.95));

    // A credit curve without a valuation curve: the bond's own three credit figures at most.
    BondAdapter bare(fiveYearBond());
    bare.SetCreditCurve(flatHazard(curve));
    for (const MetricResult& r : bare.calculateCreditRiskMetrics())
        EXPECT_TRUE(r.metric_ == Metric::DEFAULT_PROBABILITY || r.metric_ == Metric::EXPECTED_LOSS ||
                    r.metric_ == Metric::JUMP_TO_DEFAULT || r.metric_ == Metric::EE || r.metric_ == Metric::PFE)
            << getMetricName(r.metric_);
}

// A profile that cannot be made (here: no date to simulate from) stands in with the record of
// each configured horizon, NaN with the reason, and the next profile is still made.
TEST(BondAdapterRisk, CreditProfilesStandInPerHorizon) {
    struct StoppedClock {
        StoppedClock() {
            // Only a benchmark curve is set in this test, and the clock throws when it is asked
            // for the date, which gives the profiles a failure whose text can be recognised in the
            // records.
            setPositionClock([]() -> Date { throw std::runtime_error("the clock stopped"); });
        }
        ~StoppedClock() { setPositionClock(nullptr); }
    } stopped;
    BondAdapter adapter(fiveYearBond());
    adapter.SetBenchmarkCurve(keyPillarCurve(0.025));
    adapter.setMonteCarloSimulationCount(50);
    adapter.setConfidenceLevels({}, {}, {0.95, 0.99});
    const auto records = adapter.calculateCreditRiskMetrics();
    struct Row {
        Metric metric;
        const char *description, *bucket, *context;
    };
    const Row expected[] = {
        {Metric::EE, "EE at 1M", "1M", "the EE profile"},
        {Metric::EE, "EE at 3M", "3M", "the EE profile"},
        {Metric::EE, "EE at 6M", "6M", "the EE profile"},
        {Metric::EE, "EE at 1Y", "1Y", "the EE profile"},
        {Metric::PFE, "PFE at 1M (95%)", "1M:95", "the PFE profile"},
        {Metric::PFE, "PFE at 3M (95%)", "3M:95", "the PFE profile"},
        {Metric::PFE, "PFE at 6M (95%)", "6M:95", "the PFE profile"},
        {Metric::PFE, "PFE at 1Y (95%)", "1Y:95", "the PFE profile"},
        {Metric::PFE, "PFE at 1M (99%)", "1M:99", "the PFE profile"},
        {Metric::PFE, "PFE at 3M (99%)", "3M:99", "the PFE profile"},
        {Metric::PFE, "PFE at 6M (99%)", "6M:99", "the PFE profile"},
        {Metric::PFE, "PFE at 1Y (99%)", "1Y:99", "the PFE profile"},
    };
    // One EE profile with four horizons and two PFE levels with four each make twelve records.
    // This must be an ASSERT, because the loop reads the expected table by the same index.
    ASSERT_EQ(records.size(), std::size(expected));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const MetricResult& r = records[i];
        SCOPED_TRACE(r.description);
        EXPECT_EQ(r.metric_, expected[i].metric);
        EXPECT_EQ(r.description, expected[i].description);
        EXPECT_EQ(r.bucket_spec.bucket_value, expected[i].bucket);
        EXPECT_EQ(r.risk_class, "CREDIT");
        EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK);
        EXPECT_TRUE(std::isnan(r.value));
        // The reason must begin with the profile that failed, and the next check wants the
        // original error text after it. A reader of the record can then see both what was not made
        // and why.
        EXPECT_EQ(r.provenance_detail.rfind(expected[i].context, 0), 0u) << r.provenance_detail;
        EXPECT_NE(r.provenance_detail.find("the clock stopped"), std::string::npos) << r.provenance_detail;
    }
}

// ---------------------------------------------------------------- bad input

TEST(BondAdapterRisk, NoCurveAtAll) {
    BondAdapter adapter(fiveYearBond());
    adapter.setMonteCarloSimulationCount(50);
    const auto records = adapter.calculateRiskMetrics();
    const MetricResult* cs01 = first(records, Metric::CS01);
    ASSERT_NE(cs01, nullptr);
    // Not applicable is no number: a 0 would read as a bond without credit risk.
    EXPECT_TRUE(std::isnan(cs01->value));
    EXPECT_EQ(cs01->provenance, MetricProvenance::PLACEHOLDER);
    // The default levels are in force here, three for VaR and three for ES, so each metric still
    // fills all twelve places although nothing can be priced.
    const auto var = all(records, Metric::VAR), es = all(records, Metric::ES);
    EXPECT_EQ(var.size(), 12u);
    EXPECT_EQ(es.size(), 12u);
    for (const auto* r : var) {
        EXPECT_TRUE(std::isnan(r->value));
        EXPECT_EQ(r->provenance, MetricProvenance::ERROR_FALLBACK);
        EXPECT_NE(r->provenance_detail.find("curve"), std::string::npos) << r->provenance_detail;
    }
    // DV01 is left out altogether, unlike the simulated figures, which keep a flagged record for
    // each level and horizon.
    EXPECT_EQ(first(records, Metric::DV01), nullptr);
    EXPECT_TRUE(adapter.getVaRCalculator());
}

TEST(BondAdapterRisk, SpreadCurveWithoutPricingCurveGivesNoCs01) {
    const auto bench = keyPillarCurve(0.025);
    auto spread = boost::make_shared<kez::BondSpreadCurve>(*bench, kIssue, kez::BondCurve());
    // Both curves that the spread curve could price with are removed after construction. The
    // spread curve itself is still present, so this differs from having none: no CS01 record
    // appears at all, instead of a placeholder, and the call must not throw.
    spread->m_bondCurve.reset();
    spread->m_calibratedBondCurve.reset();
    BondAdapter adapter(fiveYearBond());
    adapter.SetSpreadCurve(spread);
    adapter.setMonteCarloMetricsEnabled(false, false, false);
    std::vector<MetricResult> records;
    ASSERT_NO_THROW(records = adapter.calculateRiskMetrics());
    EXPECT_EQ(first(records, Metric::CS01), nullptr);
}

TEST(BondAdapterRisk, EmptyConfidenceListsGiveNoSimulatedRecords) {
    BondAdapter adapter(fiveYearBond());
    adapter.setValuationCurve(keyPillarCurve(0.025));
    // The simulation flags are untouched and a valuation curve is set, so the empty lists alone
    // must be enough to leave out the records.
    adapter.setConfidenceLevels({}, {}, {});
    EXPECT_TRUE(all(adapter.calculateRiskMetrics(), Metric::VAR).empty());
    EXPECT_TRUE(all(adapter.calculateRiskMetrics(), Metric::ES).empty());
    EXPECT_TRUE(all(adapter.calculateCreditRiskMetrics(), Metric::PFE).empty());
}

TEST(BondAdapterRisk, NaNCurveRatesGiveNoNumber) {
    boost::shared_ptr<YieldCurve> curve;
    try {
        // Only the two-year rate is NaN. A curve type that rejects such input in its constructor
        // is acceptable as well, and the test is then skipped, since there is nothing left to
        // value.
        curve = continuousCurve({0.02, kNaN, 0.02, 0.02, 0.02, 0.02});
    } catch (...) {
        GTEST_SKIP() << "the curve refuses NaN rates itself";
    }
    BondAdapter adapter(fiveYearBond());
    adapter.setValuationCurve(curve);
    adapter.setMonteCarloSimulationCount(50);
    for (const MetricResult& r : adapter.calculateRiskMetrics()) {
        // Placeholders mark figures that do not apply and are not computed from the curve, so they
        // are passed over. Every other record must be both NaN and flagged; a finite value would
        // mean that the bad rate was lost on the way.
        if (r.provenance == MetricProvenance::PLACEHOLDER) continue;
        EXPECT_TRUE(std::isnan(r.value) && r.provenance == MetricProvenance::ERROR_FALLBACK)
            << getMetricName(r.metric_) << " " << r.value;
    }
}

// ---------------------------------------------------------------- accounting

TEST(BondAdapterRisk, AccountingRecords) {
    BondAdapter adapter(fiveYearBond());
    adapter.setValuationCurve(keyPillarCurve(0.025));
    // Without an accounting classification the list is empty. The classification added next
    // switches the twelve records on, and the previous price that is not numeric must be tolerated
    // without making any value NaN or infinite.
    EXPECT_TRUE(adapter.calculateAccountingMetrics().empty());
    adapter.addClassification("AccountingClassification", "AC");
    adapter.addClassification("PreviousCleanPrice", "not a number");
    adapter.setBondQuantityForMetrics(10.0, 100.0);
    const auto records = adapter.calculateAccountingMetrics();
    ASSERT_EQ(records.size(), 12u);
    // The order is part of what is checked, because the later checks read the records by position:
    // index 3 is interest income, 6 the unrealised result, 9 the OCI impact and 11 the impairment
    // allowance.
    const std::vector<Metric> order{Metric::AMORTIZED_COST,   Metric::EFFECTIVE_INTEREST_RATE,
                                    Metric::DAILY_ACCRUAL,    Metric::INTEREST_INCOME,
                                    Metric::PREMIUM_DISCOUNT_AMORTIZATION, Metric::FAIR_VALUE_CHANGE,
                                    Metric::UNREALIZED_PNL,   Metric::RPNL,
                                    Metric::PANDL_IMPACT,     Metric::OCI_IMPACT,
                                    Metric::ACCOUNTING_PNL,   Metric::IMPAIRMENT_ALLOWANCE};
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(records[i].metric_, order[i]);
        EXPECT_TRUE(std::isfinite(records[i].value));
    }
    EXPECT_EQ(records[3].description, "Interest income (EIR) [AC, FICC-1.1]");
    EXPECT_EQ(records[9].description, "OCI impact (FICC-1.1) [AC, FICC-1.1]");
    EXPECT_EQ(records[6].value, 0.0); // AC: no unrealised P&L
    EXPECT_EQ(records[9].value, 0.0);
    EXPECT_EQ(records[11].value, 0.0);
}

// Answers only the recent-quote query and returns nothing for the other two, so a previous price
// from the provider can have come by that one route only.
struct RecentQuote : IPriceDataProvider {
    std::optional<PriceQuote> quote;
    std::optional<double> getPrice(const std::string&, const std::string&, const std::string&) const override {
        return std::nullopt;
    }
    std::optional<PriceQuote> getQuote(const std::string&, const std::string&, const std::string&) const override {
        return std::nullopt;
    }
    std::optional<PriceQuote> getRecentQuote(const std::string&, const std::string&, int) const override {
        return quote;
    }
};

TEST(BondAdapterRisk, AccountingPreviousPriceNotionalAndRealisedPnl) {
    // FVTPL: the fair-value change is (clean - previous clean) x notional / 100, with the clean
    // price from the market price (101.25) and the notional 10 units x 100.
    struct Row {
        const char* previousText;
        std::optional<PriceQuote> quote;
        double openingPrice;
        double previous;
    };
    // The rows walk down the sources of the previous price: the classification text, then the
    // quote, then the opening trade price, and last the current clean price. Text that is not a
    // positive number is passed over, and so is the quote in the third row. The expected changes
    // are 17.5, 12.5, 32.5 and 0.
    const std::vector<Row> rows{
        {"99.5", PriceQuote{100.0, false}, 98.0, 99.5},
        {"abc", PriceQuote{100.0, false}, 98.0, 100.0},
        {"-3", PriceQuote{0.03, true}, 98.0, 98.0},
        {"", std::nullopt, 0.0, 101.25},
    };
    for (const Row& row : rows) {
        // The adapter receives the provider's address, so the provider is declared first and is
        // destroyed after the adapter.
        RecentQuote provider;
        provider.quote = row.quote;
        BondAdapter adapter(fiveYearBond(), "B1");
        adapter.setMarketPrice(101.25);
        adapter.setTradeDates("2025-01-10", "2025-01-15");
        adapter.setPriceDataProvider(&provider);
        adapter.setOpeningTradePrice(row.openingPrice);
        adapter.setBondQuantityForMetrics(10.0, 100.0);
        adapter.addClassification("AccountingClassification", "FVTPL");
        // Tests the first character, so an empty text adds no classification at all. The last row
        // thus covers a missing entry and not an unreadable one.
        if (*row.previousText) adapter.addClassification("PreviousCleanPrice", row.previousText);
        TradeState state;
        state.realized_pnl = 7.0;
        adapter.setTradeState(state);
        const auto records = adapter.calculateAccountingMetrics();
        ASSERT_EQ(records.size(), 12u);
        EXPECT_NEAR(first(records, Metric::FAIR_VALUE_CHANGE)->value, (101.25 - row.previous) * 10.0, 1e-9)
            << row.previousText;
        EXPECT_EQ(first(records, Metric::RPNL)->value, 7.0);
        EXPECT_EQ(first(records, Metric::FAIR_VALUE_CHANGE)->description, "Fair value change (clean) [FVTPL, FICC-1.1]");
    }
}

} // namespace BondAdapterRiskTest
} // namespace
