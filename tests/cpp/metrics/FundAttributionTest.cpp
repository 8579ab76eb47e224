/*
 * Checks how FundAdapter splits a fund position's profit and loss into metric records, against
 * figures worked out by hand or recomputed from the same curves. A test builds a one-fund adapter,
 * feeds it market data, dates and previous state through setters, asks for the records and then
 * looks them up by metric or by description. The setters must run before the calculation, since
 * the records are built from whatever state the adapter holds at that moment. Bad input is covered
 * in two ways: an unusable quote throws, while the bond section answers with NaN records that
 * carry a reason. The last test works on a plain record list without an adapter.
 */
#include "kez/metrics/deltaone/FundAdapter.hpp"
#include "kez/metrics/framework/SnapshotAttribution.hpp"

#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/options/Fund.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>

#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace FundAttributionTest {

using namespace kez::metrics;
using kez::Date;
using kez::Fund;
using kez::YieldCurve;
using Snapshot = kez::valuation::MarketDataSnapshot;

// The reference date is fixed at 31 Jan 2025, which matters to tests that give no valuation date
// of their own. A tradePrice left at 0.0 counts as no trade price: the since-trade test relies on
// this to get no since-trade records.
boost::shared_ptr<Fund> makeFund(int type, double quantity, double nav, double tradePrice = 0.0) {
    return boost::make_shared<Fund>("510300", type, quantity, 1, Date(31, 1, 2025), nav, tradePrice, 0.0, 1,
                                    kez::Calendar(), kez::DayCounter(kez::DayCounter::Act365Fixed));
}

// Zero rates linear in time between pillars from one to thirty years.
boost::shared_ptr<YieldCurve> curve(const Date& reference, double shortRate, double longRate) {
    // Some dates read later, such as one day or two weeks out, lie before the first pillar at one
    // year. The expected values go through the same curve object, so the tests fix which dates are
    // read and not how the curve extends to them.
    return boost::make_shared<YieldCurve>(reference, std::vector<Date>{reference.Advance(1, kez::Years), reference.Advance(30, kez::Years)},
                                          std::vector<double>{shortRate, longRate}, kez::Continuous,
                                          kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
}

// The pointers refer into the caller's vector, so they hold only while that vector lives and is
// not resized. The result keeps record order.
std::vector<const MetricResult*> all(const std::vector<MetricResult>& records, Metric metric) {
    std::vector<const MetricResult*> out;
    for (const MetricResult& r : records)
        if (r.metric_ == metric) out.push_back(&r);
    return out;
}

// Several records may share a metric; this gives the first in record order. A nullptr result is
// how tests assert that a metric is absent.
const MetricResult* find(const std::vector<MetricResult>& records, Metric metric) {
    const auto found = all(records, metric);
    return found.empty() ? nullptr : found.front();
}

// Compares the whole text, so "Price Change PnL" does not match "Price Change PnL (Unified
// Attribution)". That is what lets a test show one is present and the other is not.
const MetricResult* described(const std::vector<MetricResult>& records, const std::string& description) {
    for (const MetricResult& r : records)
        if (r.description == description) return &r;
    return nullptr;
}

// Stores the quote as a bare number, the form the adapter reads as a price; the parameterised test
// further down covers forms it refuses.
boost::shared_ptr<Snapshot> quoteSnapshot(const std::string& date, double price) {
    auto s = boost::make_shared<Snapshot>();
    s->valuation_date_ = date;
    s->fund_quotes_["510300"] = price;
    return s;
}

TEST(FundAttribution, HoldingWindowFundingAndFees) {
    // 1e6 units bought at a close of 1.0 on 2025-01-01, valued 2025-01-31 at 1.01: 30 days of
    // funding at 2% on 1e6 is 1e6 x 0.02 x 30 / 365 = 1643.8356164384; fees 0.5% + 0.1% likewise.
    auto market = boost::make_shared<Snapshot>();
    // The fund has only its buy-date close here. The end price of the window is the 1.01 given to
    // makeFund.
    market->close_price_history_["510300"] = {{"2025-01-01", 1.0}};
    // The index moves from 4000 to 4040, a return of 40 / 4000 = 0.01, equal to the fund's own, so
    // the excess comes out as zero.
    market->close_price_history_["000300"] = {{"2025-01-01", 4000.0}, {"2025-01-31", 4040.0}};
    market->price_history_loaded_ = true;
    // One rate, dated on the buy date, has to serve for all 30 days of funding.
    market->funding_rates_cache_["2025-01-01"] = 0.02;
    // The benchmark name given here differs from the key of the index closes above, so the 1%
    // benchmark return expected below depends on the adapter linking the two.
    market->benchmark_by_code_["510300"] = "CSI300";
    market->instrument_properties_["510300"] = {{"management_fee_rate", 0.005}, {"custody_fee_rate", 0.001}};
    FundAdapter adapter(makeFund(2, 1e6, 1.01));
    adapter.setMarketDataSnapshot(market);
    adapter.setBuyDate("2025-01-01");
    // The trade date is left empty on purpose: the window starts from setBuyDate and ends at the
    // valuation date given here.
    adapter.setTradeDates("", "2025-01-31");
    // The two costs differ so that a mix-up shows. Only the 5.0 appears in the expected records;
    // the 7.0 must not enter the total.
    adapter.setCsvTransactionCosts(5.0, 7.0);
    const auto records = adapter.calculateAttributionMetrics();

    EXPECT_NEAR(find(records, Metric::FUNDING_COST_PNL)->value, -1643.8356164384, 1e-9);
    EXPECT_NEAR(described(records, "Funding Cost")->value, -1643.8356164384, 1e-9);
    EXPECT_EQ(described(records, "Funding Cost")->bucket_spec.toId(), "BY_COMPONENT:COMPONENT:FUNDING");
    // The two yearly rates add up to 0.006, so the fees are 6000 x 30 / 365 = 493.1507 for the
    // window.
    const double fees = 1e6 * 0.006 * 30.0 / 365.0;
    EXPECT_NEAR(find(records, Metric::CARRY_FEE_PNL)->value, -fees, 1e-9);
    EXPECT_NEAR(find(records, Metric::TRANSACTION_COST_PNL)->value, -5.0, 1e-12);
    EXPECT_NEAR(find(records, Metric::START_TRANSACTION_COST)->value, 5.0, 1e-12);
    // Price change (1.01 - 1.0) x 1e6 = 10000 on 1e6: 1%, against the index's 1%.
    EXPECT_NEAR(find(records, Metric::TOTAL_PNL)->value, 10000.0 - 5.0, 1e-6);
    // The total just checked is 9995, price change less the starting cost. Funding and fees are
    // not taken off it; they show up in their own records and in the carry sum of about -2136.99
    // below.
    EXPECT_NEAR(find(records, Metric::INSTRUMENT_RETURN)->value, 0.01, 1e-12);
    EXPECT_NEAR(find(records, Metric::BENCHMARK_RETURN)->value, 0.01, 1e-12);
    EXPECT_NEAR(find(records, Metric::EXCESS_PNL)->value, 0.0, 1e-6);
    EXPECT_NEAR(described(records, "Time/Carry PnL")->value, -1643.8356164384 - fees, 1e-9);
    // The holding-window price change feeds the unified record and is not reported twice.
    EXPECT_EQ(described(records, "Price Change PnL"), nullptr);
    ASSERT_NE(described(records, "Price Change PnL (Unified Attribution)"), nullptr);
    EXPECT_NEAR(described(records, "Price Change PnL (Unified Attribution)")->value, 10000.0, 1e-6);
}

TEST(FundAttribution, EtfTrackingDifferenceAndError) {
    // MV 1010 against 1000: r = 0.01, benchmark 0.004, TD = 0.006. Daily differences of the first
    // three pairs: 0.002, 0.005, -0.003; mean 0.0013333; squared deviations sum 3.26667e-5; sample
    // variance 1.63333e-5; TE = sqrt(1.63333e-5) x sqrt(252) = 0.0641560597.
    FundAdapter adapter(makeFund(1, 1000, 1.01));
    // The third argument is the previous market value, the base of the day's return: 1000 x 1.01 /
    // 1000 - 1 = 0.01.
    adapter.setPreviousState(0.0, 0.0, 1000.0);
    adapter.setBenchmarkReturn(0.004);
    // Longer than the benchmark history by two entries. The surplus is dropped from the end, and
    // the large 0.1 would visibly shift the tracking error if it were paired with anything.
    adapter.setETFReturnHistory({0.01, 0.02, -0.005, 0.003, 0.1});
    adapter.setBenchmarkReturnHistory({0.008, 0.015, -0.002});
    const auto records = adapter.calculateAttributionMetrics();
    EXPECT_NEAR(find(records, Metric::TRACKING_DIFFERENCE)->value, 0.006, 1e-12);
    EXPECT_NEAR(find(records, Metric::EXCESS_RETURN)->value, 0.006, 1e-12);
    EXPECT_NEAR(find(records, Metric::TRACKING_ERROR)->value, 0.0641560597, 1e-10);
    EXPECT_EQ(find(records, Metric::TRACKING_ERROR)->description,
              "Tracking Error (Annualized Std Dev of Tracking Difference)");

    // A benchmark return of zero is treated as no benchmark: the tracking error record disappears
    // even though both return histories are still set.
    adapter.setBenchmarkReturn(0.0);
    EXPECT_EQ(find(adapter.calculateAttributionMetrics(), Metric::TRACKING_ERROR), nullptr);
}

TEST(FundAttribution, DayRecordsAndTimeCarryPlaceholder) {
    FundAdapter adapter(makeFund(2, 100, 1.1));
    // The position is worth 100 x 1.1 = 110 against 100 before, which gives the daily P&L of 10.
    adapter.setPreviousState(0.0, 0.0, 100.0);
    const auto records = adapter.calculateAttributionMetrics();
    // The position in the list is part of the check: the daily P&L has to come first.
    EXPECT_EQ(records.front().metric_, Metric::DAILY_PNL);
    EXPECT_NEAR(records.front().value, 10.0, 1e-12);
    const MetricResult* carry = described(records, "Time Carry PnL (DAILY)");
    ASSERT_NE(carry, nullptr);
    EXPECT_NEAR(carry->value, 1.0, 1e-12);
    // The carry figure of 1.0 must be marked as a placeholder and give a reason, so that a reader
    // of the records can tell it from a computed amount.
    EXPECT_EQ(carry->provenance, MetricProvenance::PLACEHOLDER);
    EXPECT_FALSE(carry->provenance_detail.empty());
    EXPECT_EQ(carry->bucket_spec.toId(), "BY_HORIZON:HORIZON:DAILY");
}

TEST(FundAttribution, SinceTradeFromTradeDateValueOnce) {
    // Bought 1000 at 1.0, worth 1.1 now, 1.05 at yesterday's close: 100 since the trade (not the 50
    // since yesterday), reported by one SINCE_TRADE set even with a SINCE_TRADE snapshot stored.
    FundAdapter adapter(makeFund(2, 1000, 1.1, 1.0));
    // Yesterday's value is set to 1050 so that measuring from the wrong start would give 1100 -
    // 1050 = 50 and not 100.
    adapter.setPreviousState(0.0, 0.0, 1050.0);
    adapter.setTradeDates("2025-01-02", "2025-01-31");
    // The stored SINCE_TRADE quote of 0.9 would give 1100 - 900 = 200, so a result of 100 shows
    // that the trade price wins over the snapshot. The MTD quote of 1.02 gives 1100 - 1020 = 80.
    auto snapshots = boost::make_shared<FundAdapter::SnapshotMap>();
    (*snapshots)["SINCE_TRADE"] = quoteSnapshot("2025-01-02", 0.9);
    (*snapshots)["MTD"] = quoteSnapshot("2025-01-02", 1.02);
    adapter.setBucketSnapshots(snapshots);
    const auto records = adapter.calculateAttributionMetrics();
    std::vector<const MetricResult*> sinceTrade;
    for (const MetricResult& r : records)
        if (r.bucket_spec.bucket_value == "SINCE_TRADE") sinceTrade.push_back(&r);
    // Exactly two records make up one set. More would mean the stored snapshot had been reported
    // beside the trade-based figures.
    ASSERT_EQ(sinceTrade.size(), 2u);
    EXPECT_NEAR(sinceTrade[0]->value, 100.0, 1e-9);
    EXPECT_NEAR(sinceTrade[1]->value, 100.0, 1e-9);
    EXPECT_NEAR(described(records, "Horizon PnL (MTD)")->value, 80.0, 1e-9);
    EXPECT_EQ(described(records, "Time Carry PnL (MTD)")->provenance, MetricProvenance::PLACEHOLDER);
    // No trade-date value at all: no since-trade records, the horizon snapshot speaks instead.
    FundAdapter unpriced(makeFund(2, 1000, 1.1));
    // This fund has the same dates and snapshots but no trade price, so the 0.9 snapshot is now
    // used and the result is 200. The holding-period call has no start price to work from and
    // returns nothing.
    unpriced.setTradeDates("2025-01-02", "2025-01-31");
    unpriced.setBucketSnapshots(snapshots);
    EXPECT_NEAR(described(unpriced.calculateAttributionMetrics(), "Horizon PnL (SINCE_TRADE)")->value, 200.0, 1e-9);
    EXPECT_TRUE(unpriced.calculateHoldingPeriodAttribution("2025-01-02", "2025-01-31").empty());
}

TEST(FundAttribution, NearestSnapshotOwnMapAndNaNQuote) {
    // A start snapshot dated before the trade is replaced by the one nearest the trade date (within
    // three days) of the adapter's own map; equal trade dates and sizes do not share an answer.
    auto near = boost::make_shared<FundAdapter::SnapshotMap>();
    (*near)["MTD"] = quoteSnapshot("2025-01-01", 0.5);
    (*near)["Z"] = quoteSnapshot("2025-01-12", 1.0);
    // Here the only other snapshot is ten days after the 10 January trade, outside the three-day
    // limit, while in the first map it is two days after.
    auto far = boost::make_shared<FundAdapter::SnapshotMap>();
    (*far)["MTD"] = quoteSnapshot("2025-01-01", 0.5);
    (*far)["Z"] = quoteSnapshot("2025-01-20", 1.0);
    auto run = [](const boost::shared_ptr<FundAdapter::SnapshotMap>& map) {
        FundAdapter adapter(makeFund(2, 1000, 1.1));
        adapter.setTradeDates("2025-01-10", "");
        // Only MTD is asked for, so "Z" serves purely as a candidate replacement and is not a
        // horizon of its own.
        adapter.setAttributionHorizons({"MTD"});
        adapter.setBucketSnapshots(map);
        const auto records = adapter.calculateAttributionMetrics();
        const MetricResult* r = described(records, "Horizon PnL (MTD)");
        // NaN stands for "no such record", which lets the checks below treat a missing horizon as
        // a value.
        return r ? r->value : std::numeric_limits<double>::quiet_NaN();
    };
    // Running far, near, then far again shows that no answer is carried over between adapters. The
    // near case starts from the replacement quote: 1100 - 1000 = 100; the early 0.5 quote would
    // have given 600.
    EXPECT_TRUE(std::isnan(run(far)));
    EXPECT_NEAR(run(near), 100.0, 1e-9);
    EXPECT_TRUE(std::isnan(run(far)));

    // A start snapshot whose date does not read starts no horizon.
    auto undated = boost::make_shared<FundAdapter::SnapshotMap>();
    (*undated)["MTD"] = quoteSnapshot("2025-02-30", 1.0);
    // 30 February is no real date, and the map holds nothing else to replace it.
    EXPECT_TRUE(std::isnan(run(undated)));

    auto bad = boost::make_shared<FundAdapter::SnapshotMap>();
    (*bad)["MTD"] = quoteSnapshot("2025-01-20", std::numeric_limits<double>::quiet_NaN());
    // No horizons are set, so MTD is among those the adapter works through by default.
    FundAdapter adapter(makeFund(2, 1000, 1.1));
    adapter.setBucketSnapshots(bad);
    try {
        adapter.calculateAttributionMetrics();
        FAIL() << "a NaN quote was accepted";
    } catch (const std::invalid_argument& e) {
        // The message has to name both the horizon and the instrument, so that the bad quote can
        // be found in the data.
        EXPECT_NE(std::string(e.what()).find("'MTD'"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("'510300'"), std::string::npos) << e.what();
    }
}

// A snapshot quote that holds no price is an error naming it: read as 0 it reported the whole
// position lost since the snapshot (horizon P&L = today's value).
class FundQuoteWithoutPrice : public ::testing::TestWithParam<const char*> {};

// Each parameter is JSON text for one quote. The attribution has to throw for it, and so does the
// direct horizon call, where passing the same snapshot as start and end leaves that quote as the
// only input of interest.
TEST_P(FundQuoteWithoutPrice, IsAnErrorNotAZeroPrice) {
    auto map = boost::make_shared<FundAdapter::SnapshotMap>();
    auto start = boost::make_shared<Snapshot>();
    start->valuation_date_ = "2025-01-20";
    start->fund_quotes_["510300"] = nlohmann::json::parse(GetParam());
    (*map)["MTD"] = start;
    FundAdapter adapter(makeFund(2, 1000, 1.1));
    adapter.setAttributionHorizons({"MTD"});
    adapter.setBucketSnapshots(map);
    try {
        adapter.calculateAttributionMetrics();
        FAIL() << "a quote without a price was read";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("fund quote"), std::string::npos) << e.what();
    }
    EXPECT_THROW(adapter.calculateHorizonPnL("MTD", *start, *start), std::invalid_argument);
}

// The three forms are an object without a "price" key, a number held as text, and a "price" held
// as text. Neither "nav" nor text is converted to a price.
INSTANTIATE_TEST_SUITE_P(Quotes, FundQuoteWithoutPrice,
                         ::testing::Values(R"({"nav": 1.05})", R"("1.05")", R"({"price": "1.05"})"));

TEST(FundAttribution, BondEtfEffectsAtTheValuationDate) {
    // The curves' dates are the valuation date's, a year and a half before any clock this test
    // runs on, so that a result read at today's date would differ.
    const Date t(28, 6, 2024);
    const auto current = curve(t, 0.032, 0.040);
    const auto previous1 = curve(t, 0.036, 0.045);
    const auto previous2 = curve(t, 0.030, 0.036);
    FundAdapter adapter(makeFund(1, 1000, 1.0));
    adapter.setDiscountCurve(current);
    // The order matters: the rate level effect compares the current curve with the second one, and
    // the credit effect compares the first with the second.
    adapter.setPreviousMarketData(previous1, previous2);
    adapter.setPreviousState(0.0, 0.0, 1000.0);
    adapter.setDuration(2.0);
    adapter.setTradeDates("", "2024-06-28");
    // The tenors mix upper and lower case, days, weeks, years and overnight, which is read as one
    // day. The weights add up to 1.3, and the expected sum uses them as given, without scaling to
    // 1.
    adapter.setKRD({{"2W", 0.3}, {"1y", 0.7}, {"10D", 0.2}, {"O/N", 0.1}});
    const auto records = adapter.calculateBondETFAttribution();

    // The duration of 2.0 years sets the maturity read from the curves: 2.0 x 365 = 730 days.
    const Date h = t.Advance(730, kez::Days);
    const double dR = current->ParRate(h) - previous2->ParRate(h);
    double k = 0.0;
    // Each tenor contributes only its move beyond dR, the move already explained by the rate level
    // effect. A tenor that moved by exactly dR adds nothing.
    k -= 0.3 * ((current->ParRate(t.Advance(2, kez::Weeks)) - previous2->ParRate(t.Advance(2, kez::Weeks))) - dR);
    k -= 0.7 * ((current->ParRate(t.Advance(1, kez::Years)) - previous2->ParRate(t.Advance(1, kez::Years))) - dR);
    k -= 0.2 * ((current->ParRate(t.Advance(10, kez::Days)) - previous2->ParRate(t.Advance(10, kez::Days))) - dR);
    k -= 0.1 * ((current->ParRate(t.Advance(1, kez::Days)) - previous2->ParRate(t.Advance(1, kez::Days))) - dR);
    // The records are read by index from here, so their order is fixed: rate level, credit spread,
    // curve shape, carry. The values are fractions of the position and not amounts, as the 1000 of
    // market value does not appear in them.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_NEAR(records[0].value, -2.0 * dR, 1e-14);
    EXPECT_NEAR(records[1].value, 2.0 * (previous1->ParRate(h) - previous2->ParRate(h)), 1e-14);
    EXPECT_EQ(records[2].metric_, Metric::CURVE_SHAPE_EFFECT_PORTFOLIO);
    EXPECT_NEAR(records[2].value, k, 1e-14);
    EXPECT_NEAR(records[3].value, (current->ParRate(h) - current->ParRate(t.Advance(1, kez::Days))) * 2.0 / 365.0,
                1e-16);

    // A tenor that names no period is refused by name: each bond record is NaN with that reason,
    // from the section itself and in the attribution.
    adapter.setKRD({{"10Y", 1.0}, {"3X", 0.2}});
    // The valid 10Y entry does not rescue the result: one unreadable tenor turns all four effects
    // into NaN, even those that use no tenor weights.
    const auto refused = adapter.calculateBondETFAttribution();
    ASSERT_EQ(refused.size(), 4u);
    for (const MetricResult& r : refused) {
        EXPECT_TRUE(std::isnan(r.value)) << getMetricName(r.metric_);
        EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK);
        // A match at position 0 means the reason starts with this prefix, which tells a reader of
        // the full attribution which section failed.
        EXPECT_EQ(r.provenance_detail.rfind("Bond ETF effects: ", 0), 0u) << r.provenance_detail;
        EXPECT_NE(r.provenance_detail.find("'3X'"), std::string::npos) << r.provenance_detail;
    }
    const auto explain = adapter.calculateAttributionMetrics();
    // The failed section must appear once in the full attribution, neither dropped nor repeated.
    ASSERT_EQ(all(explain, Metric::RATE_LEVEL_EFFECT_PORTFOLIO).size(), 1u);
    for (Metric m : {Metric::RATE_LEVEL_EFFECT_PORTFOLIO, Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO,
                     Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, Metric::CARRY_EFFECT_PORTFOLIO}) {
        const MetricResult* r = find(explain, m);
        ASSERT_NE(r, nullptr) << getMetricName(m);
        EXPECT_TRUE(std::isnan(r->value)) << getMetricName(m);
        EXPECT_EQ(r->provenance, MetricProvenance::ERROR_FALLBACK);
        EXPECT_NE(r->provenance_detail.find("'3X'"), std::string::npos) << r->provenance_detail;
    }
}

// Without setTradeDates the effects are read at the fund's reference date (31 Jan 2025 here):
// the same figures as with that date given, by the closed forms of the test above. An input the
// section needs that is missing gives each of its records as NaN naming it, never no record.
TEST(FundAttribution, BondEtfEffectsWithoutTradeDatesOrInputs) {
    const Date t(31, 1, 2025);
    const auto current = curve(t, 0.032, 0.040);
    const auto previous1 = curve(t, 0.036, 0.045);
    const auto previous2 = curve(t, 0.030, 0.036);
    // Builds a bond fund with chosen inputs left out. It sets neither trade dates nor tenor
    // weights, and the checks below leave the curve shape effect aside.
    auto bondFund = [&](bool previousCurves, bool previousState) {
        auto a = std::make_unique<FundAdapter>(makeFund(1, 1000, 1.0));
        a->setDiscountCurve(current);
        if (previousCurves) a->setPreviousMarketData(previous1, previous2);
        if (previousState) a->setPreviousState(0.0, 0.0, 1000.0);
        a->setDuration(2.0);
        return a;
    };
    const Date h = t.Advance(730, kez::Days);
    const double dR = current->ParRate(h) - previous2->ParRate(h);
    // The adapter is a temporary that ends with this statement; the records are a copy and stay
    // valid.
    const auto explain = bondFund(true, true)->calculateAttributionMetrics();
    ASSERT_NE(find(explain, Metric::RATE_LEVEL_EFFECT_PORTFOLIO), nullptr);
    EXPECT_NEAR(find(explain, Metric::RATE_LEVEL_EFFECT_PORTFOLIO)->value, -2.0 * dR, 1e-14);
    EXPECT_NEAR(find(explain, Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO)->value,
                2.0 * (previous1->ParRate(h) - previous2->ParRate(h)), 1e-14);
    EXPECT_NEAR(find(explain, Metric::CARRY_EFFECT_PORTFOLIO)->value,
                (current->ParRate(h) - current->ParRate(t.Advance(1, kez::Days))) * 2.0 / 365.0, 1e-16);

    // The text in named is the setter that was skipped, which the reason in the record has to
    // mention.
    struct Row {
        bool previousCurves, previousState;
        const char* named;
    };
    for (const Row& row : {Row{false, true, "setPreviousMarketData"}, Row{true, false, "setPreviousState"}}) {
        const auto records = bondFund(row.previousCurves, row.previousState)->calculateAttributionMetrics();
        // Carry is computed from the current curve alone, yet it must be NaN as well when the
        // previous curves are missing: the section fails as a whole.
        for (Metric m : {Metric::RATE_LEVEL_EFFECT_PORTFOLIO, Metric::CARRY_EFFECT_PORTFOLIO}) {
            const MetricResult* r = find(records, m);
            ASSERT_NE(r, nullptr) << row.named << " " << getMetricName(m);
            EXPECT_TRUE(std::isnan(r->value));
            EXPECT_EQ(r->provenance, MetricProvenance::ERROR_FALLBACK);
            EXPECT_NE(r->provenance_detail.find(row.named), std::string::npos) << r->provenance_detail;
        }
    }
}

TEST(FundAttribution, RemoveTotalPriceChangeOnlyTheExactRecord) {
    // Record 0 is the one to remove. Each of the others differs from it in a single respect: a
    // bucket, a longer description, or another metric.
    std::vector<MetricResult> records(4);
    for (MetricResult& r : records) {
        r.setMetric(Metric::PRICE_CHANGE_PNL);
        r.description = "Price Change PnL";
    }
    records[1].bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", "DAILY");
    records[2].description = "Price Change PnL (DAILY)";
    records[3].setMetric(Metric::DAILY_PNL);
    removeTotalPriceChangePnL(records);
    // The survivors move up by one and keep their order, so old record 1 is now at index 0.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].bucket_spec.bucket_value, "DAILY");
    EXPECT_EQ(records[1].description, "Price Change PnL (DAILY)");
    EXPECT_EQ(records[2].metric_, Metric::DAILY_PNL);
}

} // namespace FundAttributionTest
} // namespace
