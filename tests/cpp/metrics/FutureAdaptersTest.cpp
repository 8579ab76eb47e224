/*
 * Checks the equity and commodity future adapters against figures worked out by hand from closed
 * formulas. Helper functions build positions on one reference date with delivery 73 days later; a
 * test wraps such a position in an adapter, gives it curves, a previous state, snapshots or a VaR
 * configuration, and only then asks for metrics. Results come back as a flat vector of records,
 * which the tests search by metric and description or, where layout matters, by index. The source
 * number given to a future decides whether its fair value follows a quote, the carry model or a
 * forward curve. Two tests touch process-wide state: the captured stderr and the position clock.
 */
#include "kez/metrics/deltaone/CommodityFutureAdapter.hpp"
#include "kez/metrics/deltaone/EquityFutureAdapter.hpp"
#include "kez/metrics/framework/PositionClock.hpp"

#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/options/CommodityFuture.hpp"
#include "kez/options/EquityFuture.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/vol/ForwardCurve.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {
namespace FutureAdaptersTest {

using namespace kez::metrics;
using kez::CommodityFuture;
using kez::Date;
using kez::EquityFuture;
using kez::YieldCurve;

const Date kRef(1, 1, 2025);
const Date kDelivery(15, 3, 2025); // 73 days: T = 0.2
// Act/365 turns the 73 days into exactly 0.2, so exponents such as 0.01 x 0.2 = 0.002 hold without
// rounding of the year fraction.
const kez::DayCounter kAct365(kez::DayCounter::Act365Fixed);
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Source 1 values from the market price, 2 from the carry model and 3 from a forward curve. The
// defaults give a long carry-priced position, quoted at 0, bought at 3950 with spot at 4000.
boost::shared_ptr<EquityFuture> equityFuture(double q, double m, int source = 2, double trade = 3950.0,
                                             double market = 0.0, double spot = 4000.0, int direction = 1) {
    auto f = boost::make_shared<EquityFuture>("000300", "IF2503", q, m, direction, kRef, kDelivery, kDelivery, spot,
                                              trade, market, source, kez::Calendar(), kAct365);
    // Both rates are set for each source, but they drive the fair value of the carry source: net
    // carry is 0.025 - 0.015 = 0.01 a year.
    f->setFundingRate(0.025);
    f->setDividendYield(0.015);
    return f;
}

// Unlike the equity helper, this one defaults to the market-price source and to a spot of 0, which
// the adapter does not accept as a valid spot. Tests of the carry source must therefore pass a
// spot or reprice under a scenario that has one.
boost::shared_ptr<CommodityFuture> commodityFuture(double q, double m, int source = 1, double trade = 700.0,
                                                   double market = 0.0, double spot = 0.0, int direction = 1) {
    return boost::make_shared<CommodityFuture>("CU", "CU2503", q, m, direction, kRef, kDelivery, kDelivery, spot,
                                               trade, market, source, kez::Calendar(), kAct365);
}

// Equal rates at both pillars make interpolation between them return the same rate. Delivery falls
// before the first pillar, so tests that expect this rate at T = 0.2 also rely on the curve
// staying flat there.
boost::shared_ptr<YieldCurve> flatCurve(double rate) {
    return boost::make_shared<YieldCurve>(kRef, std::vector<Date>{Date(1, 1, 2026), Date(1, 1, 2030)},
                                          std::vector<double>{rate, rate}, kez::Continuous,
                                          kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
}

// Returns the first match, or null if there is none. An empty description accepts any record of
// the metric, so name one where several share it, as the DV01 records do. The pointer refers into
// the vector and is valid only while that vector lives unchanged.
const MetricResult* find(const std::vector<MetricResult>& records, Metric metric, const std::string& description = "") {
    for (const MetricResult& r : records)
        if (r.metric_ == metric && (description.empty() || r.description == description)) return &r;
    return nullptr;
}

// Throws when the record is absent, so a missing metric fails the test instead of passing for a
// value of 0.
double valueOf(const std::vector<MetricResult>& records, Metric metric, const std::string& description = "") {
    const MetricResult* r = find(records, metric, description);
    if (!r) throw std::runtime_error("no record " + description);
    return r->value;
}

// The position clock is global, so it is replaced for a scope. The destructor clears it even when
// an ASSERT leaves the test body early, which keeps the fixed date out of later tests.
struct FixedClock {
    FixedClock() { setPositionClock([] { return kRef; }); }
    ~FixedClock() { setPositionClock(nullptr); }
};

// ---------------------------------------------------------------- equity future

// Spot 4000, funding 2.5 %, dividend 1.5 %, T = 73/365 = 0.2, no curves:
// F = 4000 e^{0.01 x 0.2} = 4008.0080053360; 2 x 300 long at 3950: NPV = 600 (F - 3950);
// Theta = 600 x 0.01 x F / 365; DV01 funding = 1e-4 x 0.2 x F x 600; discounting = -NPV x 0.2 x 1e-4.
TEST(EquityFutureAdapterTest, ValuationAndRiskOfACarryPricedPosition) {
    // The quote of 4010 differs from the carry value of about 4008.01 on purpose: PV and basis
    // must follow the quote, while NPV must follow the model.
    EquityFutureAdapter adapter(equityFuture(2, 300, 2, 3950.0, 4010.0), "IF2503", "T1");
    const double F = 4000.0 * std::exp(0.002);
    EXPECT_NEAR(adapter.calculateFairValue(), 4008.0080053360, 1e-9);
    const auto valuation = adapter.calculateValuationMetrics();
    EXPECT_NEAR(valueOf(valuation, Metric::NPV), 34804.8032016007, 1e-8);
    EXPECT_NEAR(valueOf(valuation, Metric::BASIS_LEVEL), 4010.0 - F, 1e-9);
    EXPECT_NEAR(valueOf(valuation, Metric::BASIS_LEVEL), 1.9919946640, 1e-9);
    EXPECT_DOUBLE_EQ(valueOf(valuation, Metric::PV), 2 * 300 * 4010.0);
    EXPECT_DOUBLE_EQ(valueOf(valuation, Metric::COST_BASIS), 2 * 300 * 3950.0);
    // The valueOf calls above throw if PV is missing, so this pointer cannot be null here.
    EXPECT_EQ(find(valuation, Metric::PV)->risk_factor_id, "");
    EXPECT_EQ(find(valuation, Metric::FAIR_VALUE)->risk_factor_id, "EQ:SPOT:000300");

    const auto risk = adapter.calculateRiskMetrics();
    // Delta is the cash amount on spot, 600 x 4000. Taken on the forward it would be about
    // 2,404,805.
    EXPECT_DOUBLE_EQ(valueOf(risk, Metric::DELTA), 2400000.0);
    EXPECT_NEAR(valueOf(risk, Metric::THETA), 65.8850631014, 1e-9);
    EXPECT_NEAR(valueOf(risk, Metric::DV01, "DV01 Funding"), 48.0960960640, 1e-9);
    // The dividend yield enters the exponent with the opposite sign to funding, so the same bump
    // gives the same size and the other sign.
    EXPECT_NEAR(valueOf(risk, Metric::DV01, "DV01 Dividend"), -48.0960960640, 1e-9);
    EXPECT_NEAR(valueOf(risk, Metric::DV01, "DV01 Discounting"), -0.6960960640, 1e-9);
    EXPECT_EQ(find(risk, Metric::DV01, "DV01 Funding")->risk_class, "RATES");
    EXPECT_EQ(find(risk, Metric::DV01, "DV01 Dividend")->risk_factor_id, "EQ:DIVIDEND:000300");
}

// Carry is one day of Theta, not a 365th of it.
TEST(EquityFutureAdapterTest, CarryIsOneDayOfTheta) {
    EquityFutureAdapter adapter(equityFuture(2, 300), "IF2503", "T1");
    // Needed before attribution: without a previous state CARRY_PNL falls back to 0. Dividing
    // Theta by 365 a second time would give about 0.18 instead of 65.89.
    adapter.setPreviousState(1.0, 4000.0, 0.0);
    EXPECT_NEAR(valueOf(adapter.calculateAttributionMetrics(), Metric::CARRY_PNL), 65.8850631014, 1e-9);
    EXPECT_NEAR(valueOf(adapter.calculateCarryMetrics(), Metric::THEORETICAL_CARRY), 65.8850631014, 1e-9);
}

TEST(EquityFutureAdapterTest, MissingPreviousStateIsAFallbackWithItsLogLine) {
    EquityFutureAdapter adapter(equityFuture(2, 300), "IF2503", "T1");
    // The captured text is compared as a whole, so nothing but the call under test may write to
    // stderr between these two capture calls.
    testing::internal::CaptureStderr();
    const auto records = adapter.calculateAttributionMetrics();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "[WARN][EquityFutureAdapter] CARRY_PNL cannot be computed for trade=T1 "
                             "instrument=IF2503: previous state not set (no historical close price). Returning 0.";
    // One line per call: the nested run behind the unified records does not repeat it.
    EXPECT_EQ(err, line + "\n");
    const MetricResult* carry = find(records, Metric::CARRY_PNL);
    ASSERT_NE(carry, nullptr);
    EXPECT_EQ(carry->value, 0.0);
    EXPECT_EQ(carry->provenance, MetricProvenance::ERROR_FALLBACK);
    // The record holds the same text as the log, without the line break.
    EXPECT_EQ(carry->provenance_detail, line);
    // The equity attribution effects of a single future are placeholders of value 0.
    const MetricResult* effect = find(records, Metric::EQUITY_ALLOCATION_EFFECT);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->value, 0.0);
    EXPECT_EQ(effect->provenance, MetricProvenance::PLACEHOLDER);
}

// The scenario's underlying price moves every fair-value source.
TEST(EquityFutureAdapterTest, RepriceMovesTheCarryModelAndTheMarketQuote) {
    UnifiedMarketScenario scenario;
    scenario.equity_prices["000300"] = 4100.0;
    // Carry source: F = 4100 e^{0.002}; 600 (F - 3950).
    EquityFutureAdapter carry(equityFuture(2, 300, 2, 3950.0, 4010.0), "IF2503", "T1");
    EXPECT_NEAR(carry.reprice(scenario), 94924.9232816406, 1e-8);
    // The same scenario is priced twice and must give the same number, so a reprice may leave
    // nothing behind that changes the next one; the quote of 4010 must survive as well.
    EXPECT_NEAR(carry.reprice(scenario), 600.0 * (4100.0 * std::exp(0.002) - 3950.0), 1e-8);
    EXPECT_DOUBLE_EQ(carry.getMarketPrice(), 4010.0);
    // Market-price source: 300 (4100 - 4000).
    EquityFutureAdapter market(equityFuture(1, 300, 1, 4000.0, 4050.0), "IF2503", "T1");
    // The scenario price replaces the quote. Had the quote of 4050 been used, the result would be
    // 15000.
    EXPECT_DOUBLE_EQ(market.reprice(scenario), 30000.0);
    // Forward-curve source: the curve moves with the underlying, 4100/4000 of its level.
    auto f = equityFuture(1, 300, 3, 4000.0, 0.0);
    // The first pillar is the delivery date itself, so the forward is read as 4020 with no
    // interpolation.
    f->setForwardCurve(boost::make_shared<kez::ForwardCurve>(kRef, std::vector<Date>{kDelivery, Date(15, 6, 2025)},
                                                             std::vector<double>{4020.0, 4040.0}, 1));
    EquityFutureAdapter forward(f, "IF2503", "T1");
    // The scaled forward is 4020 x 1.025 = 4120.5, which gives 300 x 120.5 = 36150.
    EXPECT_NEAR(forward.reprice(scenario), 300.0 * (4020.0 * 4100.0 / 4000.0 - 4000.0), 1e-8);
    // With this flag the curve keeps its own level although the scenario still quotes 4100: 300 x
    // 20 = 6000.
    scenario.is_var_valuation_base = true;
    EXPECT_NEAR(forward.reprice(scenario), 300.0 * (4020.0 - 4000.0), 1e-8);
}

TEST(EquityFutureAdapterTest, RepriceRefusesNonFinitePricesAndMissingData) {
    EquityFutureAdapter adapter(equityFuture(1, 300, 1, 4000.0, 0.0, 0.0), "IF2503", "T1");
    UnifiedMarketScenario scenario;
    // The inner catch checks the message and must rethrow, since EXPECT_THROW sees only what
    // leaves the block.
    EXPECT_THROW(
        {
            try {
                adapter.reprice(scenario);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "EquityFutureAdapter: equity price not found in scenario (000300)");
                throw;
            }
        },
        std::runtime_error);
    // A price that is present but not finite is a different failure from an absent one.
    // std::invalid_argument does not derive from std::runtime_error, so the two checks cannot
    // stand in for each other.
    scenario.equity_prices["000300"] = kNaN;
    EXPECT_THROW(adapter.reprice(scenario), std::invalid_argument);
    EXPECT_THROW(EquityFutureAdapter(boost::shared_ptr<EquityFuture>()), std::invalid_argument);
}

// Filled by brace lists, so member order matters. The optional text comes last to let ordinary
// cases omit it; a default member value in an aggregate needs C++14 or later.
struct ParametricCase {
    double confidence;
    std::string horizon;
    double var;       // reference
    bool regulatory;  // the ten-day 99 % record is added
    // Set for a level or horizon that gives no figure: the VaR and ES records are NaN
    // ERROR_FALLBACK with this text in their detail; the regulatory record still stands.
    const char* failure = nullptr;
};

class EquityFutureParametricVaR : public testing::TestWithParam<ParametricCase> {};

// D = 10 x 300 x 4000 = 12,000,000; V = z D 0.25 sqrt(days / 252): 1D 95 %: 1.645 D 0.25 / sqrt(252);
// 1M 99 %: 2.326 D 0.25 sqrt(21/252); 3M 95 %: 1.645 D 0.25 sqrt(63/252) = 2467500 exactly;
// 2W 97 %: the exact quantile 1.8807936081512509 with 10 days.
TEST_P(EquityFutureParametricVaR, RecordsFollowTheHorizonAndLevel) {
    const ParametricCase c = GetParam();
    EquityFutureAdapter adapter(equityFuture(10, 300), "IF2503", "T1");
    TradeVaRConfig config;
    config.confidence_level = c.confidence;
    config.horizon = c.horizon;
    adapter.setTradeVaRConfig(config);
    const auto risk = adapter.calculateRiskMetrics();
    // Order counts: the record for the configured level and horizon comes first, the regulatory
    // one second. The pointers refer into risk, which must outlive them.
    std::vector<const MetricResult*> vars;
    for (const MetricResult& r : risk)
        if (r.metric_ == Metric::VAR) vars.push_back(&r);
    ASSERT_FALSE(vars.empty());
    const MetricResult* es = nullptr;
    for (const MetricResult& r : risk)
        if (r.metric_ == Metric::ES) es = &r;
    ASSERT_NE(es, nullptr);
    if (c.failure) {
        // The expected figure of a failing case is not read, which is why those cases pass 0.0.
        for (const MetricResult* r : {vars[0], es}) {
            EXPECT_TRUE(std::isnan(r->value)) << r->value;
            EXPECT_EQ(r->provenance, MetricProvenance::ERROR_FALLBACK);
            EXPECT_NE(r->provenance_detail.find(c.failure), std::string::npos) << r->provenance_detail;
        }
    } else {
        EXPECT_NEAR(vars[0]->value, c.var, 1e-6);
        // ES is tied to VaR by the fixed factor 1.25, whatever the level: 2467500 gives 3084375.
        EXPECT_NEAR(es->value, 1.25 * c.var, 1e-6);
        EXPECT_EQ(es->provenance, MetricProvenance::NORMAL);
    }
    // A configuration of 99 % over ten days is already the regulatory figure, so no second record
    // is added. 2W at 97 % also spans ten days but differs in level, so it keeps both.
    EXPECT_EQ(vars.size(), c.regulatory ? 2u : 1u);
    if (c.regulatory) {
        // 2.326 x 3,000,000 x sqrt(10/252), the same in each case because it depends on neither
        // the configured level nor the horizon.
        EXPECT_NEAR(vars[1]->value, 1390050.8726558997, 1e-6);
    }
}

// The factor 3e6 is D x 0.25. Levels 95 % and 99 % use the rounded quantiles 1.645 and 2.326, so
// exact quantiles there would miss the 1e-6 tolerance.
INSTANTIATE_TEST_SUITE_P(
    Cases, EquityFutureParametricVaR,
    testing::Values(ParametricCase{0.95, "1D", 310875.7790500894, true},
                    ParametricCase{0.99, "1M", 2014375.0892026043, true},
                    ParametricCase{0.95, "3M", 2467500.0, true},
                    ParametricCase{0.99, "10D", 2.326 * 3e6 * std::sqrt(10.0 / 252.0), false},
                    ParametricCase{0.97, "2W", 1.8807936081512509 * 3e6 * std::sqrt(10.0 / 252.0), true},
                    // The one confidence rule: NaN is the default 95 %; level 1 has an infinite
                    // normal quantile; 99 (meant as 99 %), 0 and 1.5 are refused. They used to
                    // drop all three records (1, 1.5), or pass for 95 % (0).
                    ParametricCase{std::numeric_limits<double>::quiet_NaN(), "1D", 310875.7790500894, true},
                    ParametricCase{1.0, "1D", 0.0, true, "confidence_level 1 has no parametric normal VaR"},
                    ParametricCase{99.0, "1D", 0.0, true, "confidence_level must lie in (0, 1]"},
                    ParametricCase{0.0, "1D", 0.0, true, "confidence_level must lie in (0, 1]"},
                    ParametricCase{1.5, "1D", 0.0, true, "confidence_level must lie in (0, 1]"},
                    ParametricCase{0.95, "1X", 0.0, true, "parametric VaR not computed"}));

TEST(EquityFutureAdapterTest, CurvesAreClonedAndNullCurvesIgnored) {
    EquityFutureAdapter adapter(equityFuture(1, 300), "IF2503", "T1");
    auto funding = flatCurve(0.025);
    adapter.setFundingCurve(funding);
    const double before = adapter.calculateFairValue();
    funding.reset();
    EXPECT_DOUBLE_EQ(adapter.calculateFairValue(), before);
    adapter.setDiscountCurve(nullptr);
    EXPECT_DOUBLE_EQ(adapter.calculateFairValue(), before);
    // Neither a negative nor a NaN cost may reach the P&L; the record must read exactly 0.
    adapter.setCsvTransactionCosts(-5.0, kNaN);
    adapter.setPreviousState(1.0, 4000.0);
    EXPECT_EQ(valueOf(adapter.calculateAttributionMetrics(), Metric::TRANSACTION_COST_PNL), 0.0);
}

// ---------------------------------------------------------------- commodity future

TEST(CommodityFutureAdapterTest, RepriceUsesTheContractsOwnKeyOnly) {
    CommodityFutureAdapter adapter(commodityFuture(1, 5, 1, 700.0), "CU2503", "T1");
    UnifiedMarketScenario scenario;
    scenario.commodity_prices = {{"CU", 710.0}, {"FC_CU", 720.0}};
    // With both keys quoted, CU wins: 5 x (710 - 700). FC_CU would give 100, and is used only when
    // CU is absent, as next.
    EXPECT_DOUBLE_EQ(adapter.reprice(scenario), 50.0);
    scenario.commodity_prices = {{"FC_CU", 720.0}};
    EXPECT_DOUBLE_EQ(adapter.reprice(scenario), 100.0);
    // Other contracts of the metal are not this one's price.
    scenario.commodity_prices = {{"CU2502", 705.0}, {"CU2501", 700.0}, {"CUX", 1.0}};
    // Keys must match in full, not by prefix. The helper's spot of 0 leaves no fallback either, so
    // the call has to throw.
    try {
        adapter.reprice(scenario);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CommodityFutureAdapter: commodity price not found in scenario (CU) and adapter has "
                               "no valid spot price");
    }
    scenario.commodity_prices = {{"CU", std::numeric_limits<double>::infinity()}};
    EXPECT_THROW(adapter.reprice(scenario), std::invalid_argument);
    // Carry-priced: the scenario price is the spot of the model.
    CommodityFutureAdapter carry(commodityFuture(1, 5, 2, 700.0, 0.0, 690.0), "CU2503", "T1");
    scenario.commodity_prices = {{"CU", 710.0}};
    // With no curve and no convenience yield set, the forward equals the spot. Using the
    // position's own spot of 690 would give -50.
    EXPECT_NEAR(carry.reprice(scenario), 5.0 * (710.0 - 700.0), 1e-9);
}

// Two long contracts x 10, buy-date close 500, last close 520, fee 3.
TEST(CommodityFutureAdapterTest, PriceChangeSinceBuyFromSnapshotCloses) {
    kez::valuation::MarketDataSnapshot snapshot;
    snapshot.price_history_loaded_ = true;
    // Closes are filed under the commodity code CU, not the contract code CU2503. The last one is
    // two days before the valuation date set below, so the latest available close has to serve.
    snapshot.close_price_history_["CU"] = {{"2025-01-02", 500.0}, {"2025-01-03", 510.0}, {"2025-01-06", 520.0}};
    kez::valuation::FeeRule fee;
    fee.kind = "TRANSACTION";
    fee.side = "BOTH";
    fee.rate = 3.0;
    fee.basis = "FLAT";
    snapshot.fee_rules_[{"CU", "COMMODITYFUTURE"}] = {fee};
    for (int direction : {1, -1}) {
        CommodityFutureAdapter adapter(commodityFuture(2, 10, 1, 500.0, 520.0, 0.0, direction), "CU2503", "T1");
        // Passed by address, so the snapshot is declared outside the loop and outlives both
        // adapters.
        adapter.setMarketDataSnapshot(&snapshot);
        adapter.setBuyDate("2025-01-02");
        adapter.setTradeDates("", "2025-01-08");
        adapter.setPreviousState(0.0, 0.0, 0.0);
        const auto records = adapter.calculateAttributionMetrics();
        EXPECT_DOUBLE_EQ(valueOf(records, Metric::PRICE_CHANGE_PNL, "Price Change PnL"), 400.0 * direction);
        EXPECT_DOUBLE_EQ(valueOf(records, Metric::TRANSACTION_COST_PNL, "Transaction Cost PnL"), -3.0);
        // The direction flips the price move of 20 x 20 = 400 but not the fee, which is a cost
        // either way: 400 - 3 and -400 - 3. FLAT means 3 in total, not 3 for each of the two
        // contracts.
        EXPECT_DOUBLE_EQ(valueOf(records, Metric::TOTAL_PNL), direction == 1 ? 397.0 : -403.0);
        // The start value is 20 x 500 and stays positive for the short position too.
        EXPECT_DOUBLE_EQ(valueOf(records, Metric::START_MARKET_VALUE), 10000.0);
    }
}

TEST(CommodityFutureAdapterTest, HoldingAndHorizonPnLCarryTheDirection) {
    auto earlier = std::make_shared<kez::valuation::MarketDataSnapshot>();
    earlier->commodity_prices_["CU"] = 680.0;
    auto map = std::make_shared<CommodityFutureAdapter::SnapshotMap>();
    (*map)["WTD"] = earlier;
    for (int direction : {1, -1}) {
        CommodityFutureAdapter adapter(commodityFuture(1, 5, 1, 690.0, 700.0, 0.0, direction), "CU2503", "T1");
        adapter.setBucketSnapshots(map);
        adapter.setTradeDates("2025-01-02", "2025-01-08");
        adapter.setPreviousState(0.0, 0.0, 0.0);
        const auto records = adapter.calculateAttributionMetrics();
        // Measured from the WTD snapshot price of 680, giving 100 for the long side. The
        // SINCE_TRADE record starts from the trade price of 690 and gives 50, so the two share a
        // metric but not a base.
        EXPECT_DOUBLE_EQ(valueOf(records, Metric::HORIZON_PNL, "Horizon PNL: WTD"), direction * 5.0 * (700.0 - 680.0));
        EXPECT_DOUBLE_EQ(valueOf(records, Metric::HORIZON_PNL, "Horizon PnL (SINCE_TRADE)"),
                         direction * 5.0 * (700.0 - 690.0));
    }
}

TEST(CommodityFutureAdapterTest, ValuationRecordsAndTradeDate) {
    CommodityFutureAdapter adapter(commodityFuture(10, 5, 1, 380.0, 400.0), "CU2503", "T1");
    adapter.setTradeDates("2024/03/15", "2025-01-08");
    kez::valuation::MarketDataSnapshot snapshot;
    // Contract units are keyed by the contract code, unlike the prices and closes, which use CU.
    snapshot.contract_units_["CU2503"] = "5 tons/lot";
    adapter.setMarketDataSnapshot(&snapshot);
    const auto records = adapter.calculateValuationMetrics();
    EXPECT_DOUBLE_EQ(valueOf(records, Metric::PV), 20000.0);
    EXPECT_DOUBLE_EQ(valueOf(records, Metric::COST_BASIS), 19000.0);
    EXPECT_DOUBLE_EQ(valueOf(records, Metric::UNREALIZED_PNL), 1000.0);
    // The date travels as a plain number in a double, which holds eight digits exactly.
    EXPECT_DOUBLE_EQ(valueOf(records, Metric::TRADE_DATE), 20240315.0);
    EXPECT_EQ(find(records, Metric::CONTRACT_UNIT)->unit_raw, "5 tons/lot");
    // Pins the full record count, so adding or dropping a valuation record must be matched here.
    EXPECT_EQ(records.size(), 16u);
}

TEST(CommodityFutureAdapterTest, DateNumbersFollowTheEightDigitRule) {
    EXPECT_EQ(parseDateAsYyyymmdd("2024-03-15").value(), 20240315);
    EXPECT_EQ(parseDateAsYyyymmdd("2024/03/15").value(), 20240315);
    EXPECT_FALSE(parseDateAsYyyymmdd("2025-13-01"));
    EXPECT_FALSE(parseDateAsYyyymmdd("15/01/25"));
    EXPECT_FALSE(parseDateAsYyyymmdd(""));
    // Well formed with eight digits, yet refused: the year has a lower bound as well as a format.
    EXPECT_FALSE(parseDateAsYyyymmdd("1899-12-31"));
}

// A long position of 1 x 10 at spot 100 under 25 % volatility and no discount curve: the drift is
// 0, so the VaR at horizon h and level c is 10 x 100 (1 - exp(-σ²h/2 + σ sqrt(h) z_{1-c})) up to
// sampling error; the calculator's own statistics are tested with it. Here the records' layout.
TEST(CommodityFutureAdapterTest, MonteCarloRecordsPerLevelAndHorizon) {
    // Must be in place before the first calculation and stay until the test ends.
    FixedClock clock;
    CommodityFutureAdapter adapter(commodityFuture(1, 10, 2, 100.0, 0.0, 100.0), "CU2503", "T1");
    EXPECT_EQ(adapter.calculateRiskMetrics().size(), 6u);
    adapter.setVolatility(0.25);
    adapter.setMonteCarloMetricsEnabled(true, true, true);
    // The arguments are the VaR, ES and PFE levels in that order. The empty ES list falls back to
    // 95 %, as the description of record 10 shows.
    adapter.setConfidenceLevels({0.99}, {}, {0.9});
    const auto risk = adapter.calculateRiskMetrics();
    // Six basic records come first, then four horizons of VaR from index 6 and four of ES from
    // index 10.
    ASSERT_EQ(risk.size(), 6u + 4u + 4u);
    EXPECT_EQ(risk[6].description, "VaR at 1D (99%)");
    EXPECT_EQ(risk[6].bucket_spec.bucket_value, "1D:99");
    EXPECT_EQ(risk[10].description, "ES at 1D (95%)");
    // One day is 1/365 of a year here, whereas the parametric equity VaR counts 252 days.
    const double h = 1.0 / 365.0;
    const double reference = 1000.0 * (1.0 - std::exp(-0.5 * 0.0625 * h + 0.25 * std::sqrt(h) * -2.3263478740408408));
    // The reference is about 30.07, so the 5 % band allows about 1.5 of sampling error.
    EXPECT_NEAR(risk[6].value, reference, 0.05 * reference);
    EXPECT_DOUBLE_EQ(adapter.getVaRCalculator()->config.volatility, 0.25);
    const auto pfe = adapter.calculateCreditRiskMetrics();
    ASSERT_EQ(pfe.size(), 4u);
    EXPECT_EQ(pfe[0].description, "PFE at 1D (90%)");
    EXPECT_EQ(pfe[0].risk_class, "CREDIT");
}

TEST(CommodityFutureAdapterTest, TheoreticalCarryFromTheFairValue) {
    // Carry source with convenience yield 4 % and no curves: r = 0, y = -ln(F/S)/T = 0.04,
    // carry = 0.04 x 5 x 700 / 365.
    auto f = commodityFuture(1, 5, 2, 700.0, 0.0, 700.0);
    f->setConvenienceYield(0.04);
    CommodityFutureAdapter adapter(f, "CU2503", "T1");
    // The yield is recovered as r - ln(F/S)/T and carry is that yield less r, so here the whole 4
    // % counts: 140 / 365, about 0.38.
    EXPECT_NEAR(valueOf(adapter.calculateCarryMetrics(), Metric::THEORETICAL_CARRY), 0.04 * 3500.0 / 365.0, 1e-12);
    // With a 3 % discount curve: r = 0.03, F = S e^{(0.03 - 0.04) T}, y = 0.04 again.
    adapter.setDiscountCurve(flatCurve(0.03));
    // The curve raises r and the forward together, so the recovered yield stays at 4 % while carry
    // drops to 35 / 365, about 0.096.
    EXPECT_NEAR(valueOf(adapter.calculateCarryMetrics(), Metric::THEORETICAL_CARRY), (0.04 - 0.03) * 3500.0 / 365.0,
                1e-9);
}

} // namespace FutureAdaptersTest
} // namespace
