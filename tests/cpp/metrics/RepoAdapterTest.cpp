/*
 * Pins the records that RepoAdapter produces for a repurchase trade: valuation, risk, cash flows,
 * carry and P&L attribution, plus its grouping inside a rate portfolio. A test builds a product
 * with repo(), wraps it in an adapter, attaches curves, a previous rate or snapshots where needed,
 * and then compares the list it asks for. Whole lists go through expectRecords() as ordered Row
 * tables, so the position of a record is tested too. What has been attached decides which records
 * appear and how they are flagged, so tests that reuse one adapter depend on the order of their
 * setter calls. Curves are passed as bare pointers while a shared pointer in the test body keeps
 * them alive.
 */
#include "kez/metrics/financing/RepoAdapter.hpp"
#include "kez/metrics/portfolio/RatePortfolioAdapter.hpp"

#include "FailingCurve.hpp"
#include "bonds/CreditFixtures.hpp"

#include "kez/bonds/RepurchaseProduct.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/UnifiedMarketScenario.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/AssetMultiDimensionalInfo.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace RepoAdapterTest {

using namespace kez::metrics;
using kez::Date;
using kez_test::flatDiscount;
using CurvePtr = boost::shared_ptr<kez::YieldCurve>;

const kez::DayCounter kAct365(kez::DayCounter::Act365Fixed);
const Date kStart(2, 1, 2025);
const Date kEnd(2, 1, 2026); // 365 days: YF 1 on Act365Fixed
// 32 days after kStart, so a trade valued here has accrued interest, while one valued at kStart
// has none.
const Date kValue(3, 2, 2025);

// Cash against a bond priced at 100 on a face of 1e6: start nominal 1e6 before any haircut.
boost::shared_ptr<kez::RepurchaseProduct> repo(int type, int haircutMethod = 0, double haircut = 0.0,
                                               const kez::DayCounter& dc = kAct365, const Date& value = kValue,
                                               const Date& end = kEnd, double rate = 0.02) {
    // The product takes the value date first and the rate before the day counter. The helper
    // reorders them so that the terms the tests seldom change can stay defaulted.
    return boost::make_shared<kez::RepurchaseProduct>(value, kStart, end, rate, 0.0, dc, 1e6, haircutMethod, haircut,
                                                      kez::BondPtr(), 100.0, type, kez::Calendar(), 0);
}

// One expected record. Rows are filled by position, so a row that sets bucketValue must also spell
// out riskFactor, bumpTarget and provenance before it.
struct Row {
    Metric metric;
    double value;
    std::string description;
    UnitCode unit;
    std::string riskFactor = "";
    std::string bumpTarget = "";
    MetricProvenance provenance = MetricProvenance::NORMAL;
    std::string bucketValue = "";
};

// Every repo record carries the adapter's currency and risk class RATES.
void expectRecords(const std::vector<MetricResult>& got, const std::vector<Row>& want) {
    // A fatal check: a length mismatch leaves this helper before the loop can index past the
    // shorter list. It does not stop the calling test.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i) + " " + want[i].description);
        const MetricResult& r = got[i];
        EXPECT_EQ(r.metric_, want[i].metric);
        // NaN compares unequal to itself, so an expected NaN needs its own branch. Otherwise the
        // tolerance is relative with a floor of 1e-10: an expected 1e6 allows 1e-4, an expected 0
        // allows 1e-10.
        if (std::isnan(want[i].value))
            EXPECT_TRUE(std::isnan(r.value));
        else
            EXPECT_NEAR(r.value, want[i].value, 1e-10 * std::max(1.0, std::abs(want[i].value)));
        EXPECT_EQ(r.description, want[i].description);
        EXPECT_EQ(r.unit_code, want[i].unit);
        EXPECT_EQ(r.currency, "CNY");
        EXPECT_EQ(r.measure_currency, "CNY");
        EXPECT_EQ(r.risk_class, "RATES");
        EXPECT_EQ(r.risk_factor_id, want[i].riskFactor);
        EXPECT_EQ(r.bump_spec.bump_target, want[i].bumpTarget);
        // The schema is fixed here rather than held in Row, so a caller with records under another
        // schema must rewrite it before calling, as the horizon test does.
        EXPECT_EQ(r.bucket_spec.bucket_schema, "TOTAL");
        EXPECT_EQ(r.bucket_spec.bucket_value, want[i].bucketValue);
        EXPECT_EQ(r.provenance, want[i].provenance);
        // An error record carries NaN in both value fields, and an equality check between two NaNs
        // would fail.
        if (r.provenance != MetricProvenance::ERROR_FALLBACK) {
            EXPECT_EQ(r.value_measure_ccy, r.value);
        }
    }
}

// Runs the same adapter before and after it gets a repo curve. The first eight records stay the
// same; the curve changes PAR_RATE and adds MARKET_PRICE between QUANTITY and TRADE_PRICE.
TEST(RepoAdapterTest, ValuationTableWithAndWithoutARepoCurve) {
    const auto product = repo(0);
    // 1e6 x 0.02 x 32 / 365 is about 1,753.42. With no valuation curve attached, the present value
    // is the nominal plus this accrual, about 1,001,753.42.
    const double accrual = 1e6 * 0.02 * 32 / 365.0; // start to the value date
    const double npv = 1e6 + accrual;
    RepoAdapter a(product, "R1", "T1", "P1");
    const std::vector<Row> head{
        {Metric::PV, npv, "Present Value", UnitCode::CCY},
        {Metric::MARKET_VALUE, npv, "Market Value", UnitCode::CCY},
        {Metric::AGGREGATION_WEIGHT, 1e6, "Aggregation Weight (Start Nominal)", UnitCode::CCY},
        {Metric::ACCRUED_INTEREST, accrual, "Accrued Interest", UnitCode::CCY},
        {Metric::REPO_INCOME, 20000.0, "Repo Interest Income", UnitCode::CCY},
        {Metric::START_NOMINAL, 1e6, "Start Nominal", UnitCode::CCY},
        {Metric::END_NOMINAL, 1.02e6, "End Nominal", UnitCode::CCY},
        {Metric::HAIRCUT_VALUE, 0.0, "Haircut Value", UnitCode::CCY}};
    std::vector<Row> without = head;
    // Without a repo curve the contract rate of 2% stands in as the fair rate. The DEGRADED flag
    // is what tells a reader that it was not taken from a market curve.
    without.push_back({Metric::PAR_RATE, 2.0, "Fair Repo Rate (contractual fallback: no repo_curve_)", UnitCode::PCT,
                       "", "", MetricProvenance::DEGRADED});
    without.push_back({Metric::QUANTITY, 1e6, "Quantity (Start Nominal)", UnitCode::CCY});
    without.push_back({Metric::TRADE_PRICE, 2.0, "Trade Price (Contract Repo Rate %)", UnitCode::PCT});
    expectRecords(a.calculateValuationMetrics(), without);

    const CurvePtr repoCurve = flatDiscount(kStart, 0.025);
    a.SetRepoCurve(repoCurve.get());
    std::vector<Row> with = head;
    // The fair rate is the curve's own 2.5%, not the simple one-year rate that the same
    // discounting implies, exp(0.025) - 1 or about 2.53%.
    with.push_back({Metric::PAR_RATE, 2.5, "Fair Repo Rate", UnitCode::PCT});
    with.push_back({Metric::QUANTITY, 1e6, "Quantity (Start Nominal)", UnitCode::CCY});
    with.push_back({Metric::MARKET_PRICE, 2.5, "Market Price (Current Repo Rate %)", UnitCode::PCT, "", "",
                    MetricProvenance::NORMAL, "MARKET_PRICE"});
    with.push_back({Metric::TRADE_PRICE, 2.0, "Trade Price (Contract Repo Rate %)", UnitCode::PCT});
    expectRecords(a.calculateValuationMetrics(), with);
}

// A fair rate the repo curve cannot give is NaN flagged ERROR_FALLBACK, not a made-up 2.5%.
// A rate portfolio groups a repo by the classification its repricing interface answers.
TEST(RepoAdapterTest, RatePortfolioGroupsTheRepoByItsClassification) {
    auto fin = boost::make_shared<RepoAdapter>(repo(0), "R1");
    fin->addClassification("sector", "FIN");
    // This repo never gets a "sector", so it must form no group of its own, not even one under an
    // empty key. That is why a single group is expected from two trades.
    auto unclassified = boost::make_shared<RepoAdapter>(repo(1), "R2");
    RatePortfolioAdapter book("BOOK");
    book.addRateInstrument(fin);
    book.addRateInstrument(unclassified);
    const auto groups = book.calculateMetricsByClassification("sector");
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups.count("FIN"), 1u);
    // The trade count closes the group's list, hence back(). A value of 1 shows that the
    // unclassified repo was not counted under FIN.
    EXPECT_EQ(groups.at("FIN").back().metric_, Metric::TRADE_COUNT);
    EXPECT_EQ(groups.at("FIN").back().value, 1.0);
}

TEST(RepoAdapterTest, FairRateWithoutDatesIsAnErrorNotAMock) {
    const auto product = repo(0);
    // The date is cleared before the adapter is built, because the adapter keeps the terms it saw
    // at construction and would not notice a later change to the product.
    product->m_startDate = Date();
    RepoAdapter a(product);
    const CurvePtr repoCurve = flatDiscount(kStart, 0.03);
    a.SetRepoCurve(repoCurve.get());
    // The checks on PAR_RATE sit inside the loop and would pass unnoticed if that record were
    // missing, so the flag proves that it was met.
    bool seen = false;
    for (const MetricResult& r : a.calculateValuationMetrics()) {
        // With no start date the market price record is left out altogether. A curve that fails on
        // a dated repo instead leaves that record in the list, flagged as an error.
        EXPECT_NE(r.metric_, Metric::MARKET_PRICE);
        if (r.metric_ != Metric::PAR_RATE) continue;
        seen = true;
        EXPECT_TRUE(std::isnan(r.value));
        EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK);
        EXPECT_EQ(r.provenance_detail, "the repo's start or end date is not set");
    }
    EXPECT_TRUE(seen);
    // Cash flows need the dates as well; the answer is an empty list rather than an exception or a
    // flow without a date.
    EXPECT_TRUE(a.calculateCashflows().empty());
}

// Finds the haircut by metric instead of by position. If the record is absent it returns NaN,
// which fails both the equality and the tolerance checks of the callers.
double haircutOf(const RepoAdapter& a) {
    for (const MetricResult& r : a.calculateValuationMetrics())
        if (r.metric_ == Metric::HAIRCUT_VALUE) return r.value;
    return std::nan("");
}

TEST(RepoAdapterTest, HaircutMethods) {
    // Method 3 adds h% to the base of 1e6: N 1,020,000 and a haircut of 20,000.
    RepoAdapter added(repo(0, 3, 2.0));
    EXPECT_DOUBLE_EQ(added.getNotional(), 1.02e6);
    EXPECT_NEAR(haircutOf(added), 20000.0, 1e-9);
    // Method 4 is h% of the start nominal, also at h = 100 (formerly 0/0).
    const auto grossed = repo(0, 4, 0.0);
    // The haircut is set after construction so that the start nominal stays at 1e6. Method 4
    // grosses the nominal up by 1 / (1 - h%), which at h = 100 would divide by zero.
    grossed->m_haircut = 100.0;
    EXPECT_EQ(haircutOf(RepoAdapter(grossed)), 1e6);
    // The nominal is grossed up to 1e6 / 0.8 = 1,250,000, and 20% of that gives a haircut of
    // 250,000.
    EXPECT_NEAR(haircutOf(RepoAdapter(repo(0, 4, 20.0))), 1e6 / 0.8 * 0.2, 1e-9);
    // Method 1 takes the haircut as an amount of money, so 1234 comes back unchanged. Method 2 on
    // the next line reads it as a percentage: 50% of 1e6 is 500,000.
    EXPECT_EQ(haircutOf(RepoAdapter(repo(0, 1, 1234.0))), 1234.0);
    EXPECT_NEAR(haircutOf(RepoAdapter(repo(0, 2, 50.0))), 1e6 * 0.5, 1e-9);
    // A method number outside the ones tested above yields a zero haircut, even though a haircut
    // of 5 was given.
    EXPECT_EQ(haircutOf(RepoAdapter(repo(0, 7, 5.0))), 0.0);
}

// A product type with the factor s by which the expected figures are scaled: DELTA is -100 x s,
// while DV01 and DURATION carry the sign of s itself.
struct SignCase {
    int type;
    double sign;
};

class RepoRiskSigns : public ::testing::TestWithParam<SignCase> {};

// N 1e6 over YF 1: DELTA (the repo-rate sensitivity) -N T 1bp for type 0, the opposite for types 1, 2
// and 5; DV01 the value lost when the curve's continuous zero rate rises 1bp, the end cash 1.02e6
// discounted one year: s x 1.02e6 x (exp(-0.0249) - exp(-0.0251)) / 2.
TEST_P(RepoRiskSigns, DeltaDv01AndDurationByType) {
    const SignCase c = GetParam();
    // The value date equals the start date here, so no accrued interest enters and the term is
    // exactly one year.
    RepoAdapter a(repo(c.type, 0, 0.0, kAct365, kStart));
    const std::string factor = "IR:REPO_RATE:CNY";
    // Before a valuation curve is attached the list holds a single zero DELTA; DV01 and DURATION
    // are absent rather than reported as zero.
    expectRecords(a.calculateRiskMetrics(),
                  {{Metric::DELTA, 0.0, "Delta (Repo Rate Sensitivity)", UnitCode::CCY_PER_BP, factor, "RATE"}});
    const CurvePtr curve = flatDiscount(kStart, 0.025);
    a.setValuationCurve(curve.get());
    // Duration uses the contract rate of 2%, not the curve's 2.5%: 1 / 1.02 is about 0.9804 years.
    // DELTA in the table below is 1e6 x 1 x 0.0001 = 100 per basis point, also independent of the
    // curve level.
    const double d = 1.0 / (1.0 + 0.02) * c.sign;
    expectRecords(
        a.calculateRiskMetrics(),
        {{Metric::DELTA, -100.0 * c.sign, "Delta (Repo Rate Sensitivity)", UnitCode::CCY_PER_BP, factor, "RATE"},
         {Metric::DV01, c.sign * 1.02e6 * (std::exp(-0.0249) - std::exp(-0.0251)) / 2.0, "DV01 (Valuation Curve)",
          UnitCode::CCY_PER_BP, "", "RATE"},
         {Metric::DURATION, d, "Repo Duration", UnitCode::YEAR, "", "TIME"}});

    // Three months on Act360 at 2.1% from the value date: duration 0.25 / (1 + 0.021 x 0.25).
    RepoAdapter quarter(repo(c.type, 0, 0.0, kez::DayCounter(kez::DayCounter::Act360), kStart, Date(2, 4, 2025), 0.021));
    // DURATION is read as the third record, which exists only because a valuation curve is
    // attached. The 90 days from 2 January to 2 April over 360 give the 0.25.
    quarter.setValuationCurve(curve.get());
    const auto risk = quarter.calculateRiskMetrics();
    ASSERT_EQ(risk.size(), 3u);
    EXPECT_NEAR(risk[2].value, 0.2486943546381497 * c.sign, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(Types, RepoRiskSigns,
                         ::testing::Values(SignCase{0, 1.0}, SignCase{1, -1.0}, SignCase{2, -1.0}, SignCase{3, 1.0},
                                           SignCase{4, 1.0}, SignCase{5, -1.0}));

TEST(RepoAdapterTest, CashFlowsByType) {
    // Type 0 receives the cash and repays it with interest; type 4 pays it out and gets it back.
    const auto flows0 = RepoAdapter(repo(0)).calculateCashflows();
    ASSERT_EQ(flows0.size(), 1u);
    // The flows form one leg, ordered by time: the start exchange first, then the maturity one.
    // The checks below index them in that order.
    ASSERT_EQ(flows0[0].size(), 2u);
    EXPECT_EQ(flows0[0][0].flow_type, "REPO_START");
    EXPECT_EQ(flows0[0][0].payment_date, "2025-01-02");
    EXPECT_EQ(flows0[0][0].amount, 1e6);
    EXPECT_EQ(flows0[0][1].flow_type, "REPO_MATURITY");
    EXPECT_EQ(flows0[0][1].payment_date, "2026-01-02");
    EXPECT_NEAR(flows0[0][1].amount, -1.02e6, 1e-6);
    EXPECT_EQ(flows0[0][1].currency, "CNY");
    const auto flows4 = RepoAdapter(repo(4)).calculateCashflows();
    EXPECT_EQ(flows4[0][0].amount, -1e6);
    EXPECT_NEAR(flows4[0][1].amount, 1.02e6, 1e-6);
    const auto flows5 = RepoAdapter(repo(5)).calculateCashflows();
    EXPECT_EQ(flows5[0][0].amount, 1e6);
    EXPECT_NEAR(flows5[0][1].amount, -1.02e6, 1e-6);
    // Discounted from the curve's reference date; a flow on or before it keeps factor 1.
    RepoAdapter a(repo(0));
    // The curve's reference date is kStart, the day of the first flow, so that flow is the
    // boundary case of factor 1 and the maturity flow lies a full year out.
    const CurvePtr curve = flatDiscount(kStart, 0.025);
    a.setValuationCurve(curve.get());
    const auto discounted = a.calculateCashflows(true);
    EXPECT_EQ(discounted[0][0].discount_factor, 1.0);
    EXPECT_NEAR(discounted[0][1].discount_factor, std::exp(-0.025), 1e-14);
    // The present value keeps the sign of the amount: -1.02e6 x exp(-0.025) is about -994,816.
    EXPECT_NEAR(discounted[0][1].present_value, -1.02e6 * std::exp(-0.025), 1e-6);
}

TEST(RepoAdapterTest, CarryAndDailyPnL) {
    RepoAdapter a(repo(0));
    // With no valuation curve the funding cost is zero, so the carry is the whole interest income
    // of 1e6 x 0.02 x 1 = 20,000. At 2.5% funding costs 25,000 and the carry turns to -5,000.
    expectRecords(a.calculateCarryMetrics(),
                  {{Metric::THEORETICAL_CARRY, 20000.0, "Repo Carry (Repo Income - Funding Cost)", UnitCode::CCY},
                   {Metric::FUNDING_COST, 0.0, "Funding Cost", UnitCode::CCY}});
    const CurvePtr curve = flatDiscount(kStart, 0.025);
    a.setValuationCurve(curve.get());
    // Funding at the curve's overnight continuous rate over the term.
    expectRecords(a.calculateCarryMetrics(),
                  {{Metric::THEORETICAL_CARRY, 20000.0 - 25000.0, "Repo Carry (Repo Income - Funding Cost)",
                    UnitCode::CCY},
                   {Metric::FUNDING_COST, 25000.0, "Funding Cost", UnitCode::CCY}});

    // The daily P&L is the change of the value between the two curves of one date: the end cash
    // 1.02e6 discounted a year at 2.5 % against 2.4 %.
    a.SetPreviousRepoRate(0.019);
    const CurvePtr previous = flatDiscount(kStart, 0.024);
    a.SetPreviousCurve(previous.get());
    const auto pnl = a.calculateAttributionMetrics();
    ASSERT_GE(pnl.size(), 7u);
    EXPECT_EQ(pnl[0].metric_, Metric::CURVE_PNL);
    EXPECT_EQ(pnl[0].description, "Repo Rate PNL");
    // The contract rate is 10 bp above the previous one, and one basis point on 1e6 over a year is
    // worth 100, so the result is 1,000.
    EXPECT_NEAR(pnl[0].value, (0.02 - 0.019) * 10000.0 * 1e6 * 1e-4, 1e-6);
    EXPECT_EQ(pnl[1].metric_, Metric::DAILY_PNL);
    // The rate rose from 2.4% to 2.5%, so the value falls by about 995 and the daily P&L is
    // negative.
    EXPECT_NEAR(pnl[1].value, 1.02e6 * (std::exp(-0.025) - std::exp(-0.024)), 1e-6);
    EXPECT_EQ(pnl[1].provenance, MetricProvenance::NORMAL);
    EXPECT_EQ(pnl[3].metric_, Metric::MTM_PNL);
    EXPECT_NEAR(pnl[3].value, 1.02e6 * std::exp(-0.025), 1e-6);
    for (const MetricResult& r : pnl) EXPECT_EQ(r.currency, "CNY");

    // No previous curve: no measured change, and the record says so.
    RepoAdapter fresh(repo(0));
    const auto none = fresh.calculateAttributionMetrics();
    ASSERT_GE(none.size(), 2u);
    EXPECT_EQ(none[0].metric_, Metric::DAILY_PNL);
    EXPECT_EQ(none[0].provenance, MetricProvenance::PLACEHOLDER);
}

// Horizon P&L against the snapshots present (a missing or empty one is skipped, not the end of the
// loop), then the rate attribution of a parallel move: -tau x the par-rate change at the end date,
// and the carry effect as the theoretical carry per unit of value.
TEST(RepoAdapterTest, HorizonAndRateAttribution) {
    RepoAdapter a(repo(0));
    const CurvePtr today = flatDiscount(kStart, 0.025);
    const CurvePtr yesterday = flatDiscount(kStart, 0.024);
    a.setValuationCurve(today.get());
    a.SetPreviousCurve(yesterday.get());
    auto snapshots = boost::make_shared<RepoAdapter::SnapshotMap>();
    (*snapshots)["MTD"] = boost::make_shared<kez::valuation::MarketDataSnapshot>();
    (*snapshots)["WTD"] = nullptr;
    // WTD maps to a null snapshot and DAILY has no entry, so MTD is the one horizon that yields
    // records. It is listed last to show that the loop carries on past the others.
    a.setBucketSnapshots(snapshots);
    a.setAttributionHorizons({"DAILY", "WTD", "MTD"});
    // The end cash on today's curve; the daily P&L its change from yesterday's, discounted over the term.
    const double V = 1.02e6 * std::exp(-0.025);
    const double daily = V - 1.02e6 * std::exp(-0.024);
    const double dr = today->ParRate(kEnd) - yesterday->ParRate(kEnd);
    // Guards the test itself: if the two par rates were equal, the expected rate level effect
    // would be zero and the row would prove nothing.
    ASSERT_GT(std::abs(dr), 1e-6);
    const auto got = a.calculateAttributionMetrics();
    // The carry effect divides the carry of 20,000 - 25,000 = -5,000 by V, about 994,816, which
    // gives roughly -0.005.
    const std::vector<Row> want{
        {Metric::DAILY_PNL, daily, "Daily PnL", UnitCode::CCY},
        {Metric::DISCOUNTED_PNL, daily * std::exp(-0.025), "Discounted Daily PnL", UnitCode::CCY},
        {Metric::MTM_PNL, V, "Mark-to-market PnL", UnitCode::CCY},
        {Metric::MTM_PNL_DC, V * std::exp(-0.025), "Discounted Mark-to-market PnL", UnitCode::CCY},
        {Metric::RPNL, 0.0, "Realized PnL", UnitCode::CCY},
        {Metric::HORIZON_PNL, 0.0, "Horizon PNL: MTD", UnitCode::CCY, "", "", MetricProvenance::NORMAL, "MTD"},
        {Metric::PRICE_CHANGE_PNL, 0.0, "Price Change PnL (MTD)", UnitCode::CCY, "", "", MetricProvenance::NORMAL,
         "MTD"},
        {Metric::RATE_LEVEL_EFFECT_PORTFOLIO, -1.0 * dr, "Rate Level Effect (Repo)", UnitCode::CCY},
        {Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, 0.0, "Credit Spread Effect (Repo)", UnitCode::CCY},
        {Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, 0.0, "Curve Shape Effect (Repo)", UnitCode::CCY},
        {Metric::CARRY_EFFECT_PORTFOLIO, -5000.0 / V, "Carry Effect (Repo)", UnitCode::CCY}};
    ASSERT_GE(got.size(), want.size());
    // The list may continue after these rows, so the comparison covers just the leading part.
    const std::vector<MetricResult> head(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(want.size()));
    // Records 5 and 6 are the two MTD rows. Their schema is checked here and then overwritten in a
    // copy, because expectRecords() accepts TOTAL alone; their bucket value is still compared
    // there.
    for (std::size_t i = 5; i < 7; ++i) EXPECT_EQ(head[i].bucket_spec.bucket_schema, "BY_HORIZON") << i;
    std::vector<MetricResult> totals = head;
    for (MetricResult& r : totals) r.bucket_spec.bucket_schema = "TOTAL";
    expectRecords(totals, want);
}

// A curve query that fails leaves its record in the list, NaN and flagged ERROR_FALLBACK with the
// failure's text, where it used to read 0.0 (funding), NaN without a flag (the discounted MTM) or
// vanish (market price, rate attribution).
struct FailingCurveCase {
    const char* name;
    // A plain function pointer, so the lambdas given for it cannot capture. They receive both
    // curves as arguments and attach the ones their case needs.
    void (*setUp)(RepoAdapter&, const CurvePtr& failing, const CurvePtr& good);
    std::vector<MetricResult> (RepoAdapter::*list)() const;
    std::vector<Metric> flagged;
};

class RepoFailingCurve : public ::testing::TestWithParam<FailingCurveCase> {};

TEST_P(RepoFailingCurve, RecordIsFlaggedWithTheFailure) {
    const FailingCurveCase& c = GetParam();
    RepoAdapter a(repo(0));
    const CurvePtr failing = kez_test::failingCurve(kStart);
    const CurvePtr good = flatDiscount(kStart, 0.025);
    c.setUp(a, failing, good);
    // Calls the list method chosen by the case through a member pointer. The failing curve must
    // surface as flagged records, since an exception escaping from this call would fail the test.
    const std::vector<MetricResult> got = (a.*c.list)();
    for (Metric m : c.flagged) {
        SCOPED_TRACE(getMetricName(m));
        const auto it = std::find_if(got.begin(), got.end(), [m](const MetricResult& r) { return r.metric_ == m; });
        // Must stay fatal, because the checks below dereference the iterator.
        ASSERT_NE(it, got.end());
        EXPECT_EQ(it->provenance, MetricProvenance::ERROR_FALLBACK);
        EXPECT_TRUE(std::isnan(it->value));
        EXPECT_TRUE(std::isnan(it->value_measure_ccy));
        // Searches for the text as a substring, so the adapter may add its own context around the
        // curve's message.
        EXPECT_NE(it->provenance_detail.find(kez_test::kFailingCurveText), std::string::npos) << it->provenance_detail;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, RepoFailingCurve,
    ::testing::Values(
        FailingCurveCase{"CarryFundingRate",
                         [](RepoAdapter& a, const CurvePtr& f, const CurvePtr&) { a.setValuationCurve(f.get()); },
                         &RepoAdapter::calculateCarryMetrics,
                         {Metric::THEORETICAL_CARRY, Metric::FUNDING_COST}},
        FailingCurveCase{"CurrentRepoRate",
                         [](RepoAdapter& a, const CurvePtr& f, const CurvePtr&) { a.SetRepoCurve(f.get()); },
                         &RepoAdapter::calculateValuationMetrics,
                         {Metric::PAR_RATE, Metric::MARKET_PRICE}},
        FailingCurveCase{"DiscountedPnLAndRateAttribution",
                         [](RepoAdapter& a, const CurvePtr& f, const CurvePtr& g) {
                             // The failing curve is today's and the good one is the previous
                             // day's, so the attribution has both curves it compares and the
                             // failure comes from the query, not from a missing curve.
                             a.setValuationCurve(f.get());
                             a.SetPreviousCurve(g.get());
                         },
                         &RepoAdapter::calculateAttributionMetrics,
                         {Metric::MTM_PNL_DC, Metric::RATE_LEVEL_EFFECT_PORTFOLIO,
                          Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, Metric::CURVE_SHAPE_EFFECT_PORTFOLIO,
                          Metric::CARRY_EFFECT_PORTFOLIO}}),
    [](const ::testing::TestParamInfo<FailingCurveCase>& info) { return std::string(info.param.name); });

TEST(RepoAdapterTest, ConstructionCopiesAndRefuses) {
    try {
        RepoAdapter(nullptr);
        // Reached only if the constructor returns, so a null repo that is accepted fails the test
        // instead of slipping past the catch.
        FAIL() << "a null repo was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "RepoAdapter: repo parameter is null");
    }
    const auto product = repo(0);
    RepoAdapter a(product, "I", "", "P");
    // Changing the product afterwards must not reach the adapter: its notional stays at 1e6.
    product->m_startNominal = 5.0;
    EXPECT_EQ(a.getNotional(), 1e6);
    EXPECT_EQ(a.getAssetID(), "I");
    EXPECT_EQ(a.getMaturityDate(), "2026-01-02");
    EXPECT_EQ(a.getRequiredMarketDataIDs(), std::vector<std::string>{"CNY_SWAP"});
    EXPECT_EQ(a.getProductType(), ProductType::REPO);
    // An empty scenario makes reprice() throw, whereas a null curve on the next line gives a price
    // of 0. Callers must handle the two cases differently.
    EXPECT_THROW(a.reprice(UnifiedMarketScenario()), std::runtime_error);
    EXPECT_EQ(a.calculatePriceWithCurve(nullptr), 0.0);
}

} // namespace RepoAdapterTest
} // namespace
