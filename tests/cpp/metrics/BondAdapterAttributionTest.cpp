#include "kez/metrics/bonds/BondAdapter.hpp"

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/MarketDataConverter.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace BondAdapterAttributionTest {

using namespace kez::metrics;
using kez::Date;
using kez::FixedRateBond;
using kez::YieldCurve;

const Date kSettle(15, 1, 2025);
const Date kMaturity(15, 1, 2032);

boost::shared_ptr<FixedRateBond> bond(double coupon = 0.03, double face = 100.0) {
    auto b = boost::make_shared<FixedRateBond>(kSettle, kMaturity, kez::Annual, coupon, kez::INTEREST, Date(), 100.0,
                                               kez::DayCounter(kez::DayCounter::Act365Fixed));
    if (face != 100.0) b->SetFaceValue(face);
    return b;
}

// Continuous zero rates, linear between 1Y and 20Y: slope 0 is a flat curve.
boost::shared_ptr<YieldCurve> curve(double rate1y, double rate20y, const Date& ref = kSettle) {
    return boost::make_shared<YieldCurve>(ref, std::vector<Date>{ref + 365, ref + 20 * 365},
                                          std::vector<double>{rate1y, rate20y}, kez::Continuous,
                                          kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
}

std::vector<const MetricResult*> select(const std::vector<MetricResult>& records, Metric metric,
                                        const std::string& schema, const std::string& label = "") {
    std::vector<const MetricResult*> out;
    for (const MetricResult& r : records)
        if (r.metric_ == metric && r.bucket_spec.bucket_schema == schema &&
            (label.empty() || r.bucket_spec.bucket_value == label))
            out.push_back(&r);
    return out;
}

double one(const std::vector<MetricResult>& records, Metric metric, const std::string& schema,
           const std::string& label = "") {
    const auto found = select(records, metric, schema, label);
    EXPECT_EQ(found.size(), 1u) << getMetricName(metric) << " " << schema << " " << label;
    return found.empty() ? std::nan("") : found.front()->value;
}

// Fixed key-rate durations, so that the tenor split does not depend on how they are computed.
class FixedKrdAdapter : public BondAdapter {
public:
    using BondAdapter::BondAdapter;
    std::map<std::string, double> krd{{"1Y", 0.4}, {"2Y", 0.9}, {"5Y", 2.6}, {"7Y", 2.1}};
    std::vector<MetricResult> calculateKRDMetrics() const override {
        std::vector<MetricResult> out;
        for (const auto& e : krd) {
            out.push_back(makeRateMetricResult(Metric::KRD, e.second, "KRD", "years"));
            out.back().bucket_spec = BucketSpec("BY_TENOR", "TENOR", e.first);
        }
        return out;
    }
};

class KrdSwitch {
public:
    explicit KrdSwitch(bool on) : m_was(BondAdapter::isKrdCalculationEnabled()) { BondAdapter::setKrdCalculationEnabled(on); }
    ~KrdSwitch() { BondAdapter::setKrdCalculationEnabled(m_was); }

private:
    bool m_was;
};

// ---------------------------------------------------------------------------------------------
// Campisi

struct RateLevelCase {
    double current;  // flat rate of the valuation (= benchmark) curve
    double previous; // flat rate of the previous benchmark
};
class BondCampisiRateLevel : public ::testing::TestWithParam<RateLevelCase> {};

// The rate level effect is the second-order price return of the benchmark move, with the duration
// and convexity of the bond at its current yield.
TEST_P(BondCampisiRateLevel, IsTheSecondOrderReturnOfTheBenchmarkMove) {
    const RateLevelCase c = GetParam();
    BondAdapter adapter(bond(), "B");
    const auto now = curve(c.current, c.current);
    const auto before = curve(c.previous, c.previous, kSettle - 1);
    adapter.setValuationCurve(now);
    adapter.setPreviousMarketData(before, before);

    const double y = now->ParRate(kMaturity);
    FixedRateBond reference(*bond());
    const double D = reference.MDurationCHN(y);
    FixedRateBond atSettle = reference.ToFixedRateBond(kSettle);
    const double C = atSettle.ConvexityCHN(y);
    const double db = now->ParRate(kMaturity) - before->ParRate(kMaturity);

    const auto records = adapter.calculateCampisiAttribution();
    const auto level = select(records, Metric::RATE_LEVEL_EFFECT_PORTFOLIO, "TOTAL");
    ASSERT_EQ(level.size(), 1u);
    EXPECT_NEAR(level.front()->value, C / 2.0 * db * db - D * db, 1e-12);
    EXPECT_EQ(level.front()->unit_raw, "fraction");
    // A government bond (the default kind without a spread curve): one zero credit record.
    const auto credit = select(records, Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, "TOTAL");
    ASSERT_EQ(credit.size(), 1u);
    EXPECT_EQ(credit.front()->value, 0.0);
    // No key rates by default: no tenor records and no curve shape record.
    EXPECT_TRUE(select(records, Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, "TOTAL").empty());
    EXPECT_TRUE(select(records, Metric::RATE_LEVEL_EFFECT_PORTFOLIO, "BY_TENOR").empty());
}

INSTANTIATE_TEST_SUITE_P(Moves, BondCampisiRateLevel,
                         ::testing::Values(RateLevelCase{0.03, 0.028}, RateLevelCase{0.025, 0.031},
                                           RateLevelCase{0.001, -0.002}, RateLevelCase{0.045, 0.045}));

// Tenor records add up to their totals, and each tenor's curve shape term is the part of its own
// par move the parallel move does not explain.
TEST(BondCampisi, TenorRecordsSumToTheirTotals) {
    const KrdSwitch on(true);
    FixedKrdAdapter adapter(bond(), "B", "", ProductType::CORPORATE_CREDIT);
    const auto now = curve(0.021, 0.035);
    const auto before = curve(0.025, 0.030, kSettle - 1);
    adapter.setValuationCurve(now);
    adapter.setPreviousMarketData(curve(0.03, 0.04, kSettle - 1), before, 0.0, 0.004);
    const auto records = adapter.calculateCampisiAttribution();

    const double db = now->ParRate(kMaturity) - before->ParRate(kMaturity);
    const std::map<std::string, Date> dates{{"1Y", Date(15, 1, 2026)}, {"2Y", Date(15, 1, 2027)},
                                            {"5Y", Date(15, 1, 2030)}, {"7Y", Date(15, 1, 2032)}};
    const auto tenors = select(records, Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, "BY_TENOR");
    ASSERT_EQ(tenors.size(), adapter.krd.size());
    double sum = 0.0;
    for (const MetricResult* r : tenors) {
        const std::string& t = r->bucket_spec.bucket_value;
        const Date d = dates.at(t);
        const double expected = -adapter.krd.at(t) * (now->ParRate(d) - before->ParRate(d) - db);
        EXPECT_NEAR(r->value, expected, 1e-15) << t;
        EXPECT_EQ(r->description, "Curve Shape Effect (Bond- " + t + ")");
        sum += r->value;
    }
    EXPECT_NEAR(one(records, Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, "TOTAL"), sum, 1e-15);
    EXPECT_NE(sum, 0.0);
    // Each tenor's rate level term is its shape term plus its share of the parallel move.
    const auto levels = select(records, Metric::RATE_LEVEL_EFFECT_PORTFOLIO, "BY_TENOR");
    ASSERT_EQ(levels.size(), tenors.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const std::string& t = levels[i]->bucket_spec.bucket_value;
        EXPECT_EQ(t, tenors[i]->bucket_spec.bucket_value);
        EXPECT_NEAR(levels[i]->value - tenors[i]->value, -adapter.krd.at(t) * db, 1e-15) << t;
    }

    for (Metric m : {Metric::CARRY_EFFECT_PORTFOLIO}) {
        double tenorSum = 0.0;
        for (const MetricResult* r : select(records, m, "BY_TENOR")) tenorSum += r->value;
        EXPECT_NEAR(tenorSum, one(records, m, "TOTAL"), 1e-15);
    }
    // Credit: the given previous spread s0 makes ds = y - b1 - s0, by tenor -k ds.
    const double ds = now->ParRate(kMaturity) - now->ParRate(kMaturity) - 0.004;
    for (const MetricResult* r : select(records, Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, "BY_TENOR"))
        EXPECT_NEAR(r->value, -adapter.krd.at(r->bucket_spec.bucket_value) * ds, 1e-15);
}

TEST(BondCampisi, HorizonFormGivesAtMostFourHorizonRecords) {
    const KrdSwitch on(true);
    FixedKrdAdapter adapter(bond(), "B", "", ProductType::CORPORATE_CREDIT);
    const auto now = curve(0.03, 0.03);
    adapter.setValuationCurve(now);
    const auto start = curve(0.027, 0.027, Date(31, 12, 2024));
    // Without a start total curve or previous market data, s0 = y - b0: ds = b0 - b1.
    const auto records = adapter.calculateCampisiAttributionForHorizon(start, nullptr, "MTD");
    ASSERT_EQ(records.size(), 4u);
    for (const MetricResult& r : records) {
        EXPECT_EQ(r.bucket_spec.bucket_schema, "BY_HORIZON");
        EXPECT_EQ(r.bucket_spec.bucket_value, "MTD");
    }
    const double y = now->ParRate(kMaturity);
    FixedRateBond reference(*bond());
    const double D = reference.MDurationCHN(y);
    const double C = reference.ToFixedRateBond(kSettle).ConvexityCHN(y);
    const double db = y - start->ParRate(kMaturity);
    EXPECT_NEAR(records[0].value, C / 2 * db * db - D * db, 1e-12);
    EXPECT_NEAR(records[1].value, C / 2 * db * db + D * db, 1e-12); // ds = -db
}

// The carry effect is a day's return at a constant yield, whatever the face, and on the eve of a
// coupon too: the coupon paid makes up for the dirty price's drop. It once added the day's coupon
// accrual to a dirty price change that already holds it, twice the yield's day.
TEST(BondCampisi, CarryIsADaysReturnAtTheYield) {
    for (const Date& settle : {kSettle, Date(14, 1, 2025)}) {
        std::vector<double> carry;
        double y = 0.0;
        for (double face : {100.0, 1e6}) {
            auto b = boost::make_shared<FixedRateBond>(settle, kMaturity, kez::Annual, 0.03, kez::INTEREST, Date(),
                                                       100.0, kez::DayCounter(kez::DayCounter::Act365Fixed));
            b->SetFaceValue(face);
            BondAdapter adapter(b, "B");
            const auto now = curve(0.03, 0.03, settle);
            adapter.setValuationCurve(now);
            adapter.setPreviousMarketData(curve(0.02, 0.02, settle - 1), curve(0.02, 0.02, settle - 1));
            carry.push_back(one(adapter.calculateCampisiAttribution(), Metric::CARRY_EFFECT_PORTFOLIO, "TOTAL"));
            y = now->ParRate(kMaturity);
        }
        EXPECT_NEAR(carry[1], carry[0], 1e-15);
        // The CHN dirty price grows by (1 + y)^(1/365) a day: y / 365 to first order.
        EXPECT_NEAR(carry[0], y / 365.0, 0.02 * y / 365.0) << settle.ToISOString();
    }
}

TEST(BondCampisi, MissingPreviousMarketDataGivesNoRecords) {
    BondAdapter adapter(bond(), "B");
    adapter.setValuationCurve(curve(0.03, 0.03));
    adapter.SetPreviousCurve(curve(0.02, 0.02, kSettle - 1));
    EXPECT_TRUE(adapter.calculateCampisiAttribution().empty());
    EXPECT_TRUE(adapter.calculateCampisiAttributionForHorizon(nullptr, nullptr, "MTD").empty());
}

// ---------------------------------------------------------------------------------------------
// Attribution and windows

boost::shared_ptr<kez::valuation::MarketDataSnapshot> snapshotOn(const std::string& date, double rate) {
    auto s = boost::make_shared<kez::valuation::MarketDataSnapshot>();
    s->valuation_date_ = date;
    s->yield_curves_["CNY_BOND"] = {{"Tenors", {"1Y", "20Y"}}, {"ZeroRates", {rate, rate + 0.004}}};
    return s;
}

struct WindowCase {
    double face;
    bool yieldGap;
};
class BondAttributionWindows : public ::testing::TestWithParam<WindowCase> {};

TEST_P(BondAttributionWindows, SevenComponentsAddUpToEachWindowsPnl) {
    const WindowCase c = GetParam();
    const bool was = BondAdapter::isConvergenceFormulaYieldGap();
    BondAdapter::setConvergenceFormulaYieldGap(c.yieldGap);
    // Settled inside a 365-day coupon period, where the bond's accrued interest and the accrued
    // inside its clean price agree, so that the residual is rounding alone.
    const Date settle(16, 6, 2025);
    auto b = boost::make_shared<FixedRateBond>(settle, kMaturity, kez::Annual, 0.035, kez::INTEREST, Date(), 100.0,
                                               kez::DayCounter(kez::DayCounter::Act365Fixed));
    b->SetFaceValue(c.face);
    BondAdapter adapter(b, "B");
    adapter.setValuationCurve(curve(0.028, 0.036, settle));
    adapter.SetPreviousCurve(curve(0.030, 0.034, settle - 1));
    auto snapshots = boost::make_shared<BondAdapter::SnapshotMap>();
    (*snapshots)["MTD"] = snapshotOn("2025-05-30", 0.026);
    (*snapshots)["QTD"] = snapshotOn("2025-03-31", 0.027);
    (*snapshots)["YTD"] = snapshotOn("2025-06-20", 0.026); // starts after settlement: no window
    adapter.setBucketSnapshots(snapshots);
    adapter.setMarketDataConverter(boost::make_shared<kez::valuation::MarketDataConverter>(), "CNY_BOND");
    const auto records = adapter.calculateAttributionMetrics();
    BondAdapter::setConvergenceFormulaYieldGap(was);

    const std::vector<Metric> parts{Metric::CURVE_PNL,        Metric::COUPON_INCOME,    Metric::CONVERGENCE_YIELD,
                                    Metric::ROLL_DOWN,        Metric::CONVEXITY_EFFECT, Metric::RESIDUAL_PNL};
    for (const std::string label : {"DAILY", "MTD", "QTD"}) {
        const double total = one(records, Metric::WINDOW_PNL, "BY_HORIZON", label);
        double sum = 0.0;
        for (Metric m : parts) sum += one(records, m, "BY_HORIZON", label);
        EXPECT_NEAR(sum, total, 1e-9 * c.face / 100.0) << label;
        EXPECT_NE(total, 0.0) << label;
        // A horizon's total is its yield move, which the split meets; the daily window's is the day's
        // change of the PV, and its residual takes the split's gap.
        if (!c.yieldGap && label != "DAILY") {
            EXPECT_NEAR(one(records, Metric::RESIDUAL_PNL, "BY_HORIZON", label), 0.0, 1e-9 * c.face) << label;
        }
    }
    // The daily window's total is the day's P&L everywhere it is stated, and the daily curve P&L
    // keeps its first description with the window's value.
    const double daily = one(records, Metric::WINDOW_PNL, "BY_HORIZON", "DAILY");
    EXPECT_EQ(one(records, Metric::DAILY_PNL, "TOTAL"), daily);
    EXPECT_EQ(one(records, Metric::HORIZON_PNL, "BY_HORIZON", "DAILY"), daily);
    EXPECT_EQ(one(records, Metric::PRICE_CHANGE_PNL, "BY_HORIZON", "DAILY"), daily);
    const auto curvePnl = select(records, Metric::CURVE_PNL, "BY_HORIZON", "DAILY");
    ASSERT_EQ(curvePnl.size(), 1u);
    EXPECT_EQ(curvePnl.front()->description, "Curve PNL (DAILY)");
    // A horizon whose window cannot start before settlement keeps its P&L but no components.
    EXPECT_EQ(select(records, Metric::HORIZON_PNL, "BY_HORIZON", "YTD").size(), 1u);
    EXPECT_TRUE(select(records, Metric::PRICE_CHANGE_PNL, "BY_HORIZON", "YTD").empty());
    EXPECT_TRUE(select(records, Metric::CURVE_PNL, "BY_HORIZON", "YTD").empty());
    EXPECT_TRUE(select(records, Metric::WINDOW_PNL, "TOTAL").empty());
}

INSTANTIATE_TEST_SUITE_P(Faces, BondAttributionWindows,
                         ::testing::Values(WindowCase{100.0, false}, WindowCase{1e6, false}, WindowCase{1e6, true}));

// The previous day's curves and two horizon snapshots (MTD, QTD) on the CNY_BOND key, which is
// also the benchmark: the set-up of the per-horizon Campisi cases.
struct HorizonSnapshots {
    boost::shared_ptr<BondAdapter::SnapshotMap> snapshots = boost::make_shared<BondAdapter::SnapshotMap>();
    boost::shared_ptr<kez::valuation::MarketDataConverter> converter =
        boost::make_shared<kez::valuation::MarketDataConverter>();

    explicit HorizonSnapshots(BondAdapter& adapter) {
        adapter.setPreviousMarketData(curve(0.03, 0.034, kSettle - 1), curve(0.029, 0.033, kSettle - 1));
        (*snapshots)["MTD"] = snapshotOn("2024-12-31", 0.026);
        (*snapshots)["QTD"] = snapshotOn("2024-09-30", 0.031);
        adapter.setBucketSnapshots(snapshots);
        adapter.setMarketDataConverter(converter, "CNY_BOND");
        adapter.setBenchmarkCurveKey("CNY_BOND");
        adapter.setAttributionHorizons({"MTD", "QTD"});
    }
};

// Each horizon snapshot gives its own Campisi set against the snapshot's benchmark curve, with the
// snapshot's valuation-key curve as the start total curve.
TEST(BondAttribution, CampisiPerHorizonSnapshot) {
    BondAdapter adapter(bond(), "B", "", ProductType::CORPORATE_CREDIT);
    adapter.setValuationCurve(curve(0.028, 0.036));
    const HorizonSnapshots horizons(adapter);
    const auto& snapshots = horizons.snapshots;
    const auto& converter = horizons.converter;
    const auto records = adapter.calculateAttributionMetrics();
    for (const std::string label : {"MTD", "QTD"}) {
        const auto start = converter->createYieldCurve(*snapshots->at(label), "CNY_BOND");
        const auto expected = adapter.calculateCampisiAttributionForHorizon(start, start, label);
        ASSERT_EQ(expected.size(), 3u) << label; // no key rates: no curve shape record
        for (const MetricResult& e : expected)
            EXPECT_EQ(one(records, e.metric_, "BY_HORIZON", label), e.value) << e.metric_name << " " << label;
        // The snapshot's total curve is its benchmark (s0 = 0) and the valuation curve is today's
        // benchmark too (ds = y - b1 = 0): no spread effect, only the rate level.
        EXPECT_EQ(expected[1].metric_, Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO);
        EXPECT_EQ(expected[1].value, 0.0);
        EXPECT_NE(expected[0].value, 0.0);
    }
}

// Key-rate durations that cannot be read: the curve shape of a horizon's split has nothing to split
// by, and the split's other figures have no need of them.
class FailingKrdAdapter : public BondAdapter {
public:
    using BondAdapter::BondAdapter;
    std::vector<MetricResult> calculateKRDMetrics() const override { throw std::runtime_error("no key rates"); }
};

// In the attribution list a figure of a horizon's split that cannot be made stands in alone, its
// record as declared; the horizon form on its own still raises.
TEST(BondAttribution, CampisiHorizonFigureThatFailsStandsInAlone) {
    const KrdSwitch off(false);
    FailingKrdAdapter adapter(bond(), "B", "", ProductType::CORPORATE_CREDIT);
    const auto now = curve(0.028, 0.036);
    adapter.setValuationCurve(now);
    const HorizonSnapshots horizons(adapter);
    const auto& snapshots = horizons.snapshots;
    const auto& converter = horizons.converter;
    const auto records = adapter.calculateAttributionMetrics();

    const double y = now->ParRate(kMaturity);
    FixedRateBond reference(*bond());
    const double D = reference.MDurationCHN(y);
    const double C = reference.ToFixedRateBond(kSettle).ConvexityCHN(y);
    for (const std::string label : {"MTD", "QTD"}) {
        const auto start = converter->createYieldCurve(*snapshots->at(label), "CNY_BOND");
        const double db = now->ParRate(kMaturity) - start->ParRate(kMaturity);
        const auto level = select(records, Metric::RATE_LEVEL_EFFECT_PORTFOLIO, "BY_HORIZON", label);
        ASSERT_EQ(level.size(), 1u) << label;
        EXPECT_EQ(level.front()->provenance, MetricProvenance::NORMAL) << label;
        EXPECT_NEAR(level.front()->value, C / 2.0 * db * db - D * db, 1e-12) << label;
        for (const Metric m : {Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, Metric::CARRY_EFFECT_PORTFOLIO}) {
            const auto found = select(records, m, "BY_HORIZON", label);
            ASSERT_EQ(found.size(), 1u) << getMetricName(m) << " " << label;
            EXPECT_EQ(found.front()->provenance, MetricProvenance::NORMAL) << getMetricName(m) << " " << label;
            EXPECT_TRUE(std::isfinite(found.front()->value)) << getMetricName(m) << " " << label;
        }
        const auto shape = select(records, Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, "BY_HORIZON", label);
        ASSERT_EQ(shape.size(), 1u) << label;
        EXPECT_EQ(shape.front()->provenance, MetricProvenance::ERROR_FALLBACK) << label;
        EXPECT_TRUE(std::isnan(shape.front()->value)) << label;
        EXPECT_EQ(shape.front()->description, "Curve Shape Effect (Bond)") << label;
        EXPECT_EQ(shape.front()->unit_raw, "fraction") << label;
        EXPECT_EQ(shape.front()->provenance_detail,
                  "the Campisi attribution of the horizon " + std::string(label) + " failed: no key rates");
        EXPECT_THROW(adapter.calculateCampisiAttributionForHorizon(start, start, label), std::runtime_error) << label;
    }
}

// The daily window's total is the day's change of the PV on the curves: the bond settled today on
// today's curve, plus the interest paid in between (the annual coupon of 3 per 100 falls on the
// settlement date), less the bond settled the day before on the previous curve, times face / 100.
TEST(BondAttribution, DailyWindowTotalIsTheRepricedChange) {
    BondAdapter adapter(bond(0.03, 5e5), "B");
    const auto now = curve(0.031, 0.031);
    const auto before = curve(0.029, 0.029, kSettle - 1);
    adapter.setValuationCurve(now);
    adapter.SetPreviousCurve(before);
    std::vector<MetricResult> records;
    adapter.appendWindowedPnlResidual(records);
    ASSERT_EQ(records.size(), 7u);
    FixedRateBond p0 = bond()->ToFixedRateBond(kSettle - 1);
    FixedRateBond p1 = bond()->ToFixedRateBond(kSettle);
    const double expected = (p1.Price(*now) + 3.0 - p0.Price(*before)) * 5e3;
    EXPECT_NEAR(one(records, Metric::WINDOW_PNL, "BY_HORIZON", "DAILY"), expected, 1e-9);
}

TEST(BondAttribution, WithoutPreviousDataTheDailyFiguresAreMarkedPlaceholders) {
    BondAdapter adapter(bond(), "B");
    adapter.setValuationCurve(curve(0.03, 0.03));
    const auto records = adapter.calculateAttributionMetrics();
    for (Metric m : {Metric::CURVE_PNL, Metric::WINDOW_PNL, Metric::RATE_LEVEL_EFFECT_PORTFOLIO, Metric::HORIZON_PNL})
        for (const MetricResult& r : records) EXPECT_NE(r.metric_, m) << getMetricName(m);
    const auto daily = select(records, Metric::DAILY_PNL, "TOTAL");
    ASSERT_EQ(daily.size(), 1u);
    EXPECT_EQ(daily.front()->provenance, MetricProvenance::PLACEHOLDER);
    EXPECT_EQ(daily.front()->description, "Daily PNL (requires previous curve)");
    // No coupon in the next day: no income.
    EXPECT_EQ(one(records, Metric::INTEREST_INCOME, "TOTAL"), 0.0);
    EXPECT_TRUE(adapter.calculateHoldingPeriodAttribution("", "2025-01-15").empty());
    BondAdapter bare(bond(), "B");
    EXPECT_TRUE(bare.calculateAttributionMetrics().empty());
}

TEST(BondAttribution, InterestIncomeIsTheDayOfCouponPaidAsAnAmount) {
    // Settled the day before a coupon: the next day pays one annual coupon of the position.
    auto b = boost::make_shared<FixedRateBond>(Date(14, 1, 2025), kMaturity, kez::Annual, 0.03, kez::INTEREST, Date(),
                                               100.0, kez::DayCounter(kez::DayCounter::Act365Fixed));
    b->SetFaceValue(1e6);
    BondAdapter adapter(b, "B");
    adapter.setValuationCurve(curve(0.03, 0.03, Date(14, 1, 2025)));
    EXPECT_NEAR(one(adapter.calculateAttributionMetrics(), Metric::INTEREST_INCOME, "TOTAL"), 0.03 * 1e6, 1e-6);
}

// The day's P&L discounted to the curve's date; a daily P&L or discount that cannot be made is an
// error record, where it once became 0.
TEST(BondAttribution, DailyPnlIsDiscountedToTheCurveDate) {
    std::vector<MetricResult> records;
    BondAdapter adapter(bond(), "B");
    const auto earlier = curve(0.03, 0.03, kSettle - 10);
    adapter.setValuationCurve(earlier);
    adapter.SetPreviousCurve(curve(0.031, 0.031, kSettle - 10));
    std::vector<MetricResult> good = records;
    adapter.syncDailyPnlFromWindowPnl(good);
    const double daily = adapter.dailyPnlOnCurves();
    EXPECT_EQ(one(good, Metric::DAILY_PNL, "TOTAL"), daily);
    EXPECT_NEAR(one(good, Metric::DISCOUNTED_PNL, "TOTAL"), daily * std::exp(-earlier->ParRate(kSettle) * 10.0 / 365.0),
                1e-9);

    adapter.setValuationCurve(curve(std::nan(""), std::nan(""), kSettle - 10));
    adapter.syncDailyPnlFromWindowPnl(records);
    const auto discounted = select(records, Metric::DISCOUNTED_PNL, "TOTAL");
    ASSERT_EQ(discounted.size(), 1u);
    EXPECT_EQ(discounted.front()->provenance, MetricProvenance::ERROR_FALLBACK);
    EXPECT_TRUE(std::isnan(discounted.front()->value));
    EXPECT_FALSE(discounted.front()->provenance_detail.empty());
}

TEST(BondAttribution, NonFiniteRatesGiveNoFigures) {
    BondAdapter adapter(bond(), "B");
    adapter.setValuationCurve(curve(0.03, 0.03));
    const auto bad = curve(std::nan(""), std::nan(""), kSettle - 1);
    adapter.SetPreviousCurve(bad);
    const auto records = adapter.calculateAttributionMetrics();
    for (const MetricResult& r : records)
        if (r.provenance == MetricProvenance::NORMAL) {
            EXPECT_TRUE(std::isfinite(r.value)) << r.metric_name;
        }
    EXPECT_TRUE(select(records, Metric::WINDOW_PNL, "BY_HORIZON").empty());
    EXPECT_TRUE(adapter.calculateAttributionForHorizon("X", bad, curve(0.03, 0.03)).empty());
}

TEST(BondAttribution, HorizonCurvePnlAndHoldingPeriod) {
    BondAdapter adapter(bond(), "B");
    const auto now = curve(0.03, 0.03);
    const auto before = curve(0.025, 0.025, kSettle - 1);
    adapter.setValuationCurve(now);
    adapter.SetPreviousCurve(before);
    FixedRateBond moved = bond()->ToFixedRateBond(kSettle);
    const double move = moved.dirtyPriceFromYieldCHN(now->ParRate(kMaturity), true, 0, true) -
                        moved.dirtyPriceFromYieldCHN(before->ParRate(kMaturity), true, 0, true);
    const auto horizon = adapter.calculateAttributionForHorizon("WTD", before, now);
    ASSERT_EQ(horizon.size(), 1u);
    EXPECT_NEAR(horizon.front().value, move, 1e-12);
    EXPECT_EQ(horizon.front().bucket_spec.bucket_value, "WTD");

    const auto holding = adapter.calculateHoldingPeriodAttribution("2025-01-01", "2025-01-15");
    ASSERT_EQ(holding.size(), 2u);
    FixedRateBond priced(*bond());
    EXPECT_NEAR(holding[0].value, priced.Price(*now) - priced.Price(*before), 1e-12);
    EXPECT_EQ(holding[1].bucket_spec.bucket_value, "SINCE_TRADE");
}

TEST(BondAttribution, PreviousMarketDataFormsReplaceEachOther) {
    BondAdapter adapter(bond(), "B");
    const auto c = curve(0.02, 0.02);
    adapter.setPreviousMarketData(c, c, 101.0, 0.001);
    EXPECT_TRUE(adapter.getPreviousValuationCurve());
    EXPECT_NE(adapter.getPreviousValuationCurve(), c); // a copy
    adapter.setPreviousMarketData(c, boost::shared_ptr<kez::BondSpreadCurve>());
    EXPECT_FALSE(adapter.getPreviousValuationCurve());
    EXPECT_TRUE(adapter.getPreviousBenchmarkCurve());
    EXPECT_EQ(adapter.getPreviousSpread(), -1.0);
}

} // namespace BondAdapterAttributionTest
} // namespace
