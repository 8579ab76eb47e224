/*
 * Tests the instrument adapters, attribution summaries and key-rate durations against stubs whose
 * figures can be worked out by hand. A stub supplies the attribution records, curve and price, the
 * inherited adapter methods turn them into metric records, and the tests check values, order,
 * units and provenance. The option cases feed a previous state and current market inputs to the
 * Greek attribution, which then passes through the unified attribution. The key-rate cases reprice
 * the stub on bumped curves and compare with a closed form. Fixtures are built afresh in each
 * test, so no state passes from one to another.
 */
#include "kez/marketdata/UnifiedMarketScenario.hpp"
#include "kez/metrics/framework/AssetMultiDimensionalInfo.hpp"
#include "kez/metrics/framework/AttributionRecords.hpp"
#include "kez/metrics/framework/CashFlowRecords.hpp"
#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/framework/OptionInstrument.hpp"
#include "kez/metrics/framework/TypeMismatchException.hpp"
#include "kez/metrics/framework/UnifiedAttributionCalculator.hpp"
#include "kez/metrics/risk/KeyRateDuration.hpp"

#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"
#include "support/StubOptionInstrument.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {
namespace MetricAdapterTest {

using namespace kez::metrics;
using kez::Date;
using kez::Period;
using kez::YieldCurve;

// NaN compares unequal to itself, so results are checked with std::isnan and this constant serves
// as an input or as a marker in a case table.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const Date kRef(15, 1, 2025);

// The smallest concrete adapter: the attribution and prices are whatever a test puts in.
class StubRate : public RateInstrument {
public:
    ProductType type = ProductType::CASH_RATES;
    std::vector<MetricResult> attribution;
    // Null until a test sets it, which is how the absence of a valuation curve is exercised.
    boost::shared_ptr<YieldCurve> curve;
    // What getKrdTenors falls back to when the tenors set on the adapter are empty.
    std::vector<std::string> defaults;
    Date pillar;           // priced as the discount factor to this date
    bool fixed = false;       // when set, fixedPrice on every curve
    double fixedPrice = 0.0;
    int attributionCalls = 0;

    ProductType getProductType() const override { return type; }
    std::vector<MetricResult> calculateValuationMetrics() const override { return {}; }
    std::vector<MetricResult> calculateRiskMetrics() const override { return {}; }
    std::vector<MetricResult> calculateAttributionMetrics() const override {
        ++const_cast<StubRate*>(this)->attributionCalls;
        // An adapter whose attribution asks for the unified one again must not recurse.
        EXPECT_TRUE(calculateUnifiedAttributionMetrics().empty());
        return attribution;
    }
    std::vector<MetricResult> calculateCarryMetrics() const override { return {}; }
    std::vector<MetricResult> calculateCreditRiskMetrics() const override { return {}; }
    std::vector<std::vector<CashFlow>> calculateCashflows(bool) const override { return {}; }
    std::string getInstrumentId() const override { return "ID1"; }
    std::string getTradeId() const override { return "T1"; }
    std::string getPortfolioKey() const override { return "P"; }
    double getNotional() const override { return 100.0; }
    std::string getCurrency() const override { return "CNY"; }
    std::string getMaturityDate() const override { return "2030-01-15"; }
    boost::shared_ptr<YieldCurve> getValuationCurve() const override { return curve; }
    std::vector<std::string> getDefaultKrdTenors() const override { return defaults; }
    // With fixed set, the price ignores the curve, so up and down bumps give the same number.
    // Otherwise the stub is worth one unit paid at pillar, which makes its sensitivity to that
    // pillar's zero rate known exactly. The curve pointer is dereferenced in that second case and
    // must not be null.
    double calculatePriceWithCurve(YieldCurve* c) const override {
        if (fixed) return fixedPrice;
        return c->DiscountFactor(pillar);
    }
};

// Throws from inside the unified attribution call, at the point where the recursion guard is held.
class ThrowingRate : public StubRate {
public:
    std::vector<MetricResult> calculateAttributionMetrics() const override { throw std::runtime_error("boom"); }
};

// Fills the metric, value, description and currency and leaves the other fields at their defaults.
// A test that needs a unit, a risk factor or a measure-currency figure sets it on the returned
// record.
MetricResult record(Metric m, double v, const std::string& description = "", const std::string& currency = "") {
    MetricResult r;
    r.setMetric(m);
    r.value = v;
    r.description = description;
    r.currency = currency;
    return r;
}

TEST(TradeStateOfAdapter, DefaultsSetResetAccumulate) {
    StubRate a;
    EXPECT_FALSE(a.hasTradeState());
    EXPECT_FALSE(a.hasTradeVaRConfig());
    // Nothing has been set yet, so these are the defaults a caller gets while hasTradeVaRConfig is
    // false.
    const TradeVaRConfig& c = a.getTradeVaRConfig();
    EXPECT_EQ(c.method, "Parametric");
    EXPECT_EQ(c.confidence_level, 0.99);
    EXPECT_EQ(c.horizon, "1D");
    EXPECT_EQ(c.lookback_days, 250);
    EXPECT_EQ(c.mc_paths, 10000);
    EXPECT_EQ(c.mc_seed, 42);
    // With no list of levels given, the effective list is the single confidence_level, here
    // {0.99}.
    EXPECT_EQ(c.effectiveConfidenceLevels(), std::vector<double>{0.99});

    // The getter is a view of the live record.
    const TradeState& live = a.getTradeState();
    // Both totals add up separately: 10 - 4 = 6 undiscounted and 9 - 3.5 = 5.5 discounted. These
    // numbers are exact in binary, so plain equality is enough.
    a.accumulateRealizedPnL(10, 9);
    a.accumulateRealizedPnL(-4, -3.5);
    EXPECT_EQ(live.realized_pnl, 6.0);
    EXPECT_EQ(live.realized_pnl_discounted, 5.5);
    // Accumulating PnL changes the record without counting as setting a trade state; setTradeState
    // is what turns the flag on.
    EXPECT_FALSE(a.hasTradeState());

    TradeState s;
    s.trade_date = "2025-01-02";
    s.issue_date = "2024-01-02";
    // The incoming record says it is not initialized, yet hasTradeState is true after the call:
    // handing a state over is enough, whatever its own flag says.
    s.initialized = false;
    a.setTradeState(s);
    EXPECT_TRUE(a.hasTradeState());
    // Read through the reference taken before the set. The adapter must assign into its existing
    // record, as replacing the object would leave earlier references dangling.
    EXPECT_EQ(live.trade_date, "2025-01-02");
    a.resetTradeState();
    EXPECT_FALSE(a.hasTradeState());
    EXPECT_EQ(live.trade_date, "");
    EXPECT_EQ(live.issue_date, "");
    EXPECT_EQ(live.realized_pnl, 0.0);

    TradeVaRConfig v;
    v.confidence_level = 0.9;
    // A list that is not empty wins over the single level: 0.9 does not appear in the effective
    // levels.
    v.confidence_levels = {0.95, 0.99};
    a.setTradeVaRConfig(v);
    EXPECT_TRUE(a.hasTradeVaRConfig());
    EXPECT_EQ(a.getTradeVaRConfig().effectiveConfidenceLevels(), (std::vector<double>{0.95, 0.99}));
}

TEST(RateAdapter, CurvesTenorsAndRateRecord) {
    StubRate a;
    EXPECT_FALSE(a.getCurveForKeyRateRisk());
    a.curve = boost::make_shared<YieldCurve>();
    // The key-rate curve is the valuation curve itself, compared by pointer and not by content.
    EXPECT_EQ(a.getCurveForKeyRateRisk(), a.curve);
    a.defaults = {"2Y", "5Y"};
    a.setKrdTenors({"1Y"});
    EXPECT_EQ(a.getKrdTenors(), std::vector<std::string>{"1Y"});
    // Setting an empty list does not mean no tenors; it brings the adapter's defaults back.
    a.setKrdTenors({});
    EXPECT_EQ(a.getKrdTenors(), (std::vector<std::string>{"2Y", "5Y"}));

    // The helper takes the currency from the adapter and uses it for the measure currency too, so
    // the measure figure equals the value with no conversion. The unit text "currency per 1bp"
    // comes back as a unit code.
    const MetricResult r = a.makeRateMetricResult(Metric::DV01, 2.5, "DV01", "currency per 1bp");
    EXPECT_EQ(r.currency, "CNY");
    EXPECT_EQ(r.measure_currency, "CNY");
    EXPECT_EQ(r.value_measure_ccy, 2.5);
    EXPECT_EQ(r.risk_class, "RATES");
    EXPECT_TRUE(r.bucket_spec.isTotal());
    EXPECT_EQ(r.unit_code, UnitCode::CCY_PER_BP);
}

TEST(TypeMismatch, Message) {
    const TypeMismatchException e("Bond or derived class", "class kez::FixedRateBond", "BondAdapter constructor");
    // The message puts the third argument, the context, first. EXPECT_STREQ compares the
    // characters, where EXPECT_EQ on two char pointers would compare addresses.
    EXPECT_STREQ(e.what(),
                 "Type mismatch in BondAdapter constructor: Expected Bond or derived class, but got class kez::FixedRateBond");
}

TEST(UnifiedAttribution, EmptyAttributionGivesZeroRecords) {
    StubRate a;
    const auto out = a.calculateUnifiedAttributionMetrics();
    ASSERT_EQ(out.size(), 4u);
    // The order is part of the contract, since other tests here read these records by index.
    const Metric expected[] = {Metric::PRICE_CHANGE_PNL, Metric::TIME_CARRY_PNL, Metric::TRANSACTION_COST_PNL,
                               Metric::RESIDUAL_PNL};
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].metric_, expected[i]);
        EXPECT_EQ(out[i].value, 0.0);
        // With no source record to take a currency from, the adapter's own currency is used.
        EXPECT_EQ(out[i].currency, "CNY");
        EXPECT_EQ(out[i].risk_class, "");
        EXPECT_EQ(out[i].unit(), "currency");
    }
    // An option type gets one more record. The residual stays last, which is why the option test
    // below finds it at index 4 of the unified block.
    a.type = ProductType::FX_OPTIONS;
    EXPECT_EQ(a.calculateUnifiedAttributionMetrics().size(), 5u);
}

TEST(UnifiedAttribution, HoldingPeriodAndEquitySearch) {
    StubRate a;
    // The record's USD differs from the adapter's CNY on purpose: the currency of the source
    // record must win, and on all the unified records, including those that have no source of
    // their own.
    a.attribution = {record(Metric::PRICE_CHANGE_PNL, 12.5, "Price Change PnL (HOLDING_PERIOD)", "USD")};
    const auto out = a.calculateUnifiedAttributionMetrics();
    EXPECT_EQ(out[0].value, 12.5);
    EXPECT_EQ(out[0].description, "Price Change PnL (HOLDING_PERIOD)");
    for (const auto& r : out) EXPECT_EQ(r.currency, "USD");

    StubRate eq;
    eq.type = ProductType::EQUITY_SPOT;
    MetricResult price = record(Metric::PRICE_CHANGE_PNL, 7.0, "Price Change PnL");
    price.risk_factor_id = "EQ:SPOT:600000";
    // The price change is picked by its metric and the daily PnL is not added to it, so the result
    // is 7 and not 10. The risk factor comes along, while a description without the holding-period
    // mark is replaced by the unified one.
    eq.attribution = {price, record(Metric::DAILY_PNL, 3.0)};
    const auto e = eq.calculateUnifiedAttributionMetrics();
    EXPECT_EQ(e[0].value, 7.0);
    EXPECT_EQ(e[0].risk_factor_id, "EQ:SPOT:600000");
    EXPECT_EQ(e[0].description, "Price Change PnL (Unified Attribution)");
}

TEST(UnifiedAttribution, GuardReleasedAfterThrow) {
    ThrowingRate a;
    EXPECT_THROW(a.calculateUnifiedAttributionMetrics(), std::runtime_error);
    // The second call is the real check. If the first throw left the recursion guard set, this
    // call would be taken for a nested one and return an empty list without throwing.
    EXPECT_THROW(a.calculateUnifiedAttributionMetrics(), std::runtime_error);
}

using StubOption = kezsupport::StubOptionInstrument;

TEST(OptionAttribution, FallbackRecordsArePlaceholders) {
    StubOption o;
    const auto out = o.calculateAttributionMetrics();
    // One MTM PnL record followed by the six Greek terms, hence the i + 1 in the loop below.
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[0].metric_, Metric::MTM_PNL);
    // No trade value and no previous state: no figure, said so (they were 0 and fixed fractions of
    // the price that a book total added).
    EXPECT_TRUE(std::isnan(out[0].value));
    EXPECT_EQ(out[0].provenance, MetricProvenance::PLACEHOLDER);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(std::isnan(out[i + 1].value)) << i;
        EXPECT_EQ(out[i + 1].provenance, MetricProvenance::PLACEHOLDER);
        EXPECT_FALSE(out[i + 1].provenance_detail.empty());
    }
    EXPECT_EQ(out[1].risk_factor_id, "OP_DELTA_USDCNY");
    EXPECT_EQ(out[1].bucket_spec.bucket_value, "USDCNY");
}

TEST(OptionAttribution, GreeksDailyAndHorizon) {
    StubOption o;
    o.spot = 102.0;
    OptionPreviousState prev;
    prev.spot = 100.0;
    prev.greeks.delta = 0.5;
    prev.greeks.gamma = 0.02;
    prev.initialized = true;
    // The Greeks come from the previous state and the move from the spots: delta gives 0.5 x (102
    // - 100) = 1, gamma gives 0.5 x 0.02 x 2^2 = 0.04. The horizon label goes into both the
    // description and the bucket.
    const auto h = o.calculateGreeksAttribution(prev, "1W", 0.0);
    ASSERT_EQ(h.size(), 6u);
    EXPECT_DOUBLE_EQ(h[0].value, 1.0);
    EXPECT_DOUBLE_EQ(h[1].value, 0.04);
    EXPECT_EQ(h[0].description, "Delta PnL (1W)");
    EXPECT_EQ(h[0].bucket_spec.toId(), "BY_HORIZON:HORIZON:1W");
    EXPECT_EQ(h[0].value_measure_ccy, h[0].value);

    // Daily: the six records followed by the unified ones, which do not recurse into a second set.
    o.setPreviousState(prev);
    // An empty horizon label selects the daily form, which appends the unified records; the "1W"
    // call above returns the six terms alone.
    const auto d = o.calculateGreeksAttribution(prev, "", o.getTimeDelta());
    ASSERT_EQ(d.size(), 6u + 5u);
    EXPECT_EQ(d[6].metric_, Metric::PRICE_CHANGE_PNL);
    // Through the unified attribution: delta + gamma + rho are price change, the residual the rest.
    EXPECT_NEAR(d[6].value, 1.04, 1e-12);
    // The residual offsets the explained move: 1.04 - 1.04 = 0.
    EXPECT_NEAR(d[10].value, -1.04, 1e-12);
    const auto unified = o.calculateUnifiedAttributionMetrics();
    EXPECT_EQ(unified.size(), 5u);

    // "DAILY" and the empty label name the daily state, which is held apart from the horizon
    // states, so neither is stored. The match is case-sensitive: "daily" below is kept as an
    // ordinary horizon.
    o.setHorizonPreviousState("DAILY", prev);
    o.setHorizonPreviousState("", prev);
    EXPECT_TRUE(o.getHorizonPreviousStates().empty());
    o.setHorizonPreviousState("daily", prev);
    EXPECT_EQ(o.getHorizonPreviousStates().count("daily"), 1u);
}

// An input that cannot be had fails the terms that read it, each record in its place, and no other:
// a current price that cannot be made leaves the residual (and the MTM PnL) flagged, the moves explained.
class StubOptionWithoutPrice : public StubOption {
public:
    bool volatilityFails = false;
    // Fails in every case. Delta and gamma still come out because they read the Greeks of the
    // previous state and not the current ones.
    OptionGreeks getCurrentGreeks() const override { throw std::runtime_error("no price today"); }
    double getCurrentVolatility() const override {
        if (volatilityFails) throw std::runtime_error("no surface");
        return vol;
    }
};

TEST(OptionAttribution, AFailedInputFlagsTheTermsThatReadIt) {
    StubOptionWithoutPrice o;
    o.spot = 102.0;
    o.vol = 0.25;
    OptionPreviousState prev;
    prev.spot = 100.0;
    prev.volatility = 0.2;
    prev.greeks.delta = 0.5;
    prev.greeks.gamma = 0.02;
    prev.greeks.vega = 10.0;
    prev.initialized = true;
    // The price is missing in both rows, and the second loses the volatility as well. The residual
    // then carries the volatility's text, so when both inputs fail it is that reason which is
    // reported.
    const struct {
        bool volatilityFails;
        double vega;                // NaN: flagged
        const char* residualReason; // the text the residual's record carries
    } cases[] = {
        {false, 0.5, "no price today"},
        {true, kNaN, "no surface"},
    };
    for (const auto& c : cases) {
        o.volatilityFails = c.volatilityFails;
        const auto h = o.calculateGreeksAttribution(prev, "1W", 0.0);
        ASSERT_EQ(h.size(), 6u);
        // 2 x 0.5; 0.5 x 0.02 x 2^2; 0.05 x 10.
        EXPECT_DOUBLE_EQ(h[0].value, 1.0);
        EXPECT_DOUBLE_EQ(h[1].value, 0.04);
        EXPECT_EQ(h[0].provenance, MetricProvenance::NORMAL);
        if (std::isnan(c.vega)) {
            EXPECT_TRUE(std::isnan(h[2].value));
            EXPECT_EQ(h[2].provenance, MetricProvenance::ERROR_FALLBACK);
            EXPECT_EQ(h[2].provenance_detail, "no surface");
        } else {
            EXPECT_NEAR(h[2].value, c.vega, 1e-12);
        }
        // The term after vega reads neither failed input and must stay normal in both rows.
        EXPECT_EQ(h[3].provenance, MetricProvenance::NORMAL);
        EXPECT_EQ(h[5].metric_, Metric::OPTION_RESIDUAL_PNL);
        EXPECT_EQ(h[5].description, "Option Residual PnL (1W)");
        EXPECT_TRUE(std::isnan(h[5].value));
        EXPECT_EQ(h[5].provenance, MetricProvenance::ERROR_FALLBACK);
        EXPECT_EQ(h[5].provenance_detail, c.residualReason);
    }
    // Without a previous state the MTM PnL against a trade PV needs the price too.
    TradeState t;
    // A trade PV gives the MTM PnL something to compare with, so the current price is now asked
    // for and its failure is reported as an error. Without a trade PV the same record is a mere
    // placeholder, as in the fallback test above.
    t.has_trade_pv = true;
    t.trade_pv = 1.0;
    o.setTradeState(t);
    const auto fallback = o.calculateAttributionMetrics();
    ASSERT_EQ(fallback.size(), 7u);
    EXPECT_EQ(fallback[0].metric_, Metric::MTM_PNL);
    EXPECT_EQ(fallback[0].provenance, MetricProvenance::ERROR_FALLBACK);
    EXPECT_EQ(fallback[0].provenance_detail, "no price today");
    // The previous state was passed as an argument and never stored on the adapter, so the Greek
    // terms have nothing to work from and remain placeholders.
    EXPECT_EQ(fallback[1].provenance, MetricProvenance::PLACEHOLDER);
}

TEST(AttributionSummary, FamiliesAndFixUps) {
    using UAC = UnifiedAttributionCalculator;
    // Product types are folded into families: a fund counts as equity spot, a swap as cash rates
    // and an FX option as equity options, while TRS stays itself.
    EXPECT_EQ(UAC::summarizeToSimpleFramework({}, ProductType::FUND, "F").product_type, ProductType::EQUITY_SPOT);
    EXPECT_EQ(UAC::summarizeToSimpleFramework({}, ProductType::IRS).product_type, ProductType::CASH_RATES);
    EXPECT_EQ(UAC::summarizeToSimpleFramework({}, ProductType::FX_OPTIONS).product_type, ProductType::EQUITY_OPTIONS);
    EXPECT_EQ(UAC::summarizeToSimpleFramework({}, ProductType::TRS).product_type, ProductType::TRS);

    MetricResult level = record(Metric::RATE_LEVEL_EFFECT_PORTFOLIO, 0.01);
    // A fraction is turned into money with the size of the market value: 0.01 x 2,000,000 =
    // 20,000. The sign of the -2e6 is dropped, so a short position does not flip the effect.
    level.unit_raw = "fraction";
    const auto rates = UAC::summarizeToSimpleFramework({level, record(Metric::MARKET_VALUE, -2e6)}, ProductType::CASH_RATES);
    EXPECT_NEAR(rates.price_change_pnl, 20000.0, 1e-9);
    EXPECT_EQ(rates.market_value, 2e6);
    level.unit_raw = "percent";
    EXPECT_NEAR(UAC::summarizeToSimpleFramework({level, record(Metric::MARKET_VALUE, -2e6)}, ProductType::CASH_RATES)
                    .price_change_pnl,
                0.01, 1e-15);

    MetricResult pv = record(Metric::PV, 0.0);
    // The plain value is zero, so the market value and its currency are taken from the
    // measure-currency pair.
    pv.value_measure_ccy = 500.0;
    pv.measure_currency = "USD";
    const auto measured = UAC::summarizeToSimpleFramework({pv}, ProductType::REPO);
    EXPECT_EQ(measured.market_value, 500.0);
    EXPECT_EQ(measured.currency, "USD");
    // A market value this close to zero is treated as none, which keeps it from serving as a
    // divisor.
    EXPECT_EQ(UAC::summarizeToSimpleFramework({record(Metric::MARKET_VALUE, 1e-6)}, ProductType::TRS).market_value, 0.0);

    const auto generic = UAC::summarizeToSimpleFramework(
        {record(Metric::CURVE_PNL, 1), record(Metric::VEGA_PNL, 2), record(Metric::CARRY_PNL, 3),
         record(Metric::MARKET_VALUE, 100), record(Metric::MTM_PNL, 20)},
        ProductType::TRS);
    // The reported MTM PnL takes precedence over the sum of the parts, 1 + 2 + 3 = 6. The return
    // is measured on the opening value: 20 / (100 - 20) = 0.25.
    EXPECT_EQ(generic.total_pnl, 20.0);
    EXPECT_DOUBLE_EQ(generic.return_rate, 0.25);
    const auto fixedUp = UAC::summarizeToSimpleFramework(
        {record(Metric::CURVE_PNL, 1), record(Metric::VEGA_PNL, 2), record(Metric::CARRY_PNL, 3)}, ProductType::TRS);
    // With no MTM PnL given, the total is filled in from the parts.
    EXPECT_EQ(fixedUp.total_pnl, 6.0);
}

TEST(AttributionSummary, RollUps) {
    using UAC = UnifiedAttributionCalculator;
    SimplifiedAttributionResult a, b;
    a.instrument_id = "A";
    a.market_value = 60;
    a.return_rate = 0.1;
    a.total_pnl = 6;
    a.price_change_pnl = 6;
    // A contribution entry left from an earlier roll-up. The portfolio roll-up writes its own
    // entries by instrument id and must not carry this one along.
    a.price_breakdown["CONTRIBUTION_X"] = 99;
    a.price_breakdown["CURVE_PNL"] = 6;
    b.instrument_id = "B";
    b.market_value = 40;
    b.total_pnl = 3;
    b.time_carry_pnl = 3;
    b.product_type = ProductType::IRS;
    const auto p = UAC::aggregatePortfolioAttribution({a, b});
    EXPECT_NEAR(p.price_breakdown.at("CONTRIBUTION_A"), 6.0, 1e-12);
    // No return rate was set on this result, yet its contribution equals its total PnL of 3.
    EXPECT_EQ(p.price_breakdown.at("CONTRIBUTION_B"), 3.0);
    EXPECT_EQ(p.price_breakdown.count("CONTRIBUTION_X"), 0u);
    EXPECT_EQ(p.total_pnl, 9.0);
    EXPECT_EQ(p.market_value, 100.0);

    // Grouping uses the product type as it stands: IRS is not folded into cash rates here, unlike
    // in the summary.
    const auto byType = UAC::aggregateByProductType({a, b});
    ASSERT_EQ(byType.size(), 2u);
    EXPECT_EQ(byType.at(ProductType::IRS).instrument_id, "AGGREGATED_3");
    // Unlike the portfolio roll-up, a product-type group keeps the contribution entries of its
    // members.
    EXPECT_EQ(byType.at(ProductType::CASH_RATES).price_breakdown.at("CONTRIBUTION_X"), 99.0);
}

TEST(Records, DefaultsAndSharing) {
    const CashFlow three("2025-06-30", 5.0, "CNY");
    EXPECT_EQ(three.flow_type, "COUPON");
    EXPECT_EQ(three.certainty_status, "CONFIRMED");
    // The coupon default belongs to the three-argument constructor; a default-constructed flow has
    // no type.
    EXPECT_EQ(CashFlow().flow_type, "");
    const CashflowScheduleRow row;
    EXPECT_EQ(row.scenario_id, "BASE");
    EXPECT_EQ(row.scenario_grain, "LEAF");
    EXPECT_EQ(row.record_level, "TRADE");
    EXPECT_EQ(row.fx_to_report, 1.0);
    EXPECT_EQ(SimplifiedAttributionResult().currency, "CNY");

    UnifiedMarketScenario s;
    EXPECT_EQ(s.probability_weight, 1.0);
    s.yield_curves["CNY_SWAP"] = boost::make_shared<YieldCurve>();
    // Copying a scenario copies the map but shares the curves. Adding a key to the copy leaves the
    // original alone, while a change made to a shared curve object would show in both.
    UnifiedMarketScenario copy = s;
    copy.yield_curves["USD_SWAP"] = boost::make_shared<YieldCurve>();
    EXPECT_EQ(s.yield_curves.size(), 1u);
    EXPECT_EQ(copy.yield_curves.at("CNY_SWAP"), s.yield_curves.at("CNY_SWAP"));
    EXPECT_EQ(s.yield_curves.count("cny_swap"), 0u);

    CampisiMarketDataSnapshot c;
    c.benchmark_curve = s.yield_curves.at("CNY_SWAP");
    const CampisiMarketDataSnapshot cc = c;
    EXPECT_EQ(cc.benchmark_curve, c.benchmark_curve);
}

// A continuous linear-zero curve; the stub is the discount factor to the 5Y pillar, whose KRD at
// that pillar is (e^{ht} - e^{-ht}) / 2h = sinh(ht)/h, and 0 at the others.
struct KrdFixture {
    StubRate stub;
    // The curve's own year fraction to the 5Y pillar, so the expected value uses the same time as
    // the discount factor. It stays 0 if the pillar is not found.
    double t5 = 0.0;
    KrdFixture() {
        // Pillars on the dates the key-rate bump re-pillars the curve at, so that a bumped pillar
        // moves the stub's discount factor exactly.
        const kez::Calendar calendar;
        std::vector<Date> dates;
        // The order must match the rates passed to the curve below, and dates[2] is relied on as
        // the 5Y pillar.
        for (const char* tenor : {"1Y", "2Y", "5Y", "10Y"})
            dates.push_back(calendar.AddPeriod(kRef, Period(tenor), kez::Actual, false, false, ""));
        stub.curve = boost::make_shared<YieldCurve>(kRef, dates, std::vector<double>{0.02, 0.025, 0.03, 0.035},
                                                    kez::Continuous, kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
        stub.pillar = dates[2];
        // The time is looked up by date, which avoids assuming that the curve keeps its pillars at
        // the indices they were passed in.
        for (std::size_t i = 0; i < stub.curve->m_dates.size(); ++i)
            if (stub.curve->m_dates[i] == stub.pillar) t5 = stub.curve->m_times[i];
        stub.setKrdTenors({"2Y", "5Y", "10Y"});
    }
};

TEST(KeyRateDurations, StubAgainstSinh) {
    KrdFixture f;
    // Stops the test if the lookup in the fixture failed: with a time of 0 the expected duration
    // would be 0 too.
    ASSERT_GT(f.t5, 4.9);
    const double h = 1e-4;
    const auto out = calculateKeyRateDurationMetrics(&f.stub, h);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_NEAR(out[0].value, 0.0, 1e-12);
    // For a time near 5 the closed form exceeds the time itself by about h^2 t^3 / 6, some 2e-7.
    // The tolerance of 1e-9 is tight enough to tell the central difference from a plain time to
    // maturity.
    EXPECT_NEAR(out[1].value, std::sinh(h * f.t5) / h, 1e-9);
    EXPECT_NEAR(out[2].value, 0.0, 1e-12);
    EXPECT_EQ(out[1].unit_code, UnitCode::YEAR_PER_BP);
    EXPECT_EQ(out[1].unit(), "years per 1bp");
    EXPECT_EQ(out[1].bucket_spec.toId(), "BY_TENOR:TENOR:5Y");
    EXPECT_EQ(out[1].description, "Key Rate Duration at 5Y");
    EXPECT_EQ(out[1].risk_factor_id, "IR:SWAP_CURVE:CNY");
    EXPECT_EQ(out[1].bump_spec.toId(), "RATE:ABSOLUTE:BP:0.000100");
    EXPECT_EQ(out[1].provenance, MetricProvenance::NORMAL);
}

TEST(KeyRateDurations, DegenerateInputsGiveNoRecords) {
    EXPECT_TRUE(calculateKeyRateDurationMetrics(nullptr, 1e-4).empty());
    {
        KrdFixture f;
        f.stub.curve.reset();
        EXPECT_TRUE(calculateKeyRateDurationMetrics(&f.stub, 1e-4).empty());
    }
    {
        KrdFixture f;
        // Empty tenors fall back to the adapter's defaults, which the fixture leaves empty, so
        // there is really nothing to bump.
        f.stub.setKrdTenors({});
        EXPECT_TRUE(calculateKeyRateDurationMetrics(&f.stub, 1e-4).empty());
    }
    {
        KrdFixture f;
        f.stub.curve = boost::make_shared<YieldCurve>(); // reference date unset
        EXPECT_TRUE(calculateKeyRateDurationMetrics(&f.stub, 1e-4).empty());
    }
}

// A duration over a base value that is not a positive number means nothing: every tenor is there,
// NaN and flagged with the base value, never a dropped bucket.
TEST(KeyRateDurations, BaseValueNotPositiveFlagsEveryTenor) {
    // NaN has its own place in the list because it fails every ordered comparison, so a test for
    // price <= 0 alone would let it through.
    for (double price : {0.0, -5.0, kNaN}) {
        KrdFixture f;
        f.stub.fixed = true;
        // The price is the same on the bumped curves. Without a check of the base, -5 would give a
        // zero price change and pass for a valid duration of 0.
        f.stub.fixedPrice = price;
        const auto out = calculateKeyRateDurationMetrics(&f.stub, 1e-4);
        ASSERT_EQ(out.size(), 3u) << price;
        for (const MetricResult& r : out) {
            EXPECT_TRUE(std::isnan(r.value)) << price;
            EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK) << price;
            EXPECT_NE(r.provenance_detail.find("base value"), std::string::npos) << r.provenance_detail;
        }
    }
}

// A price that moves by more than 100 years of duration has a base too small for a duration: every
// tenor is flagged with the base value. A price that is not a number on a bumped curve flags that
// tenor alone. A repricing that throws on a bumped curve flags every tenor with its text. No tenor
// is dropped, and nothing raises out of the call.
class JumpyRate : public StubRate {
public:
    double calculatePriceWithCurve(YieldCurve* c) const override {
        const double df = c->DiscountFactor(pillar);
        const double base = curve->DiscountFactor(pillar);
        // An unchanged discount factor means the curve is unbumped or bumped at another pillar.
        // The comparison can be exact because a 2Y bump leaves the rate at the 5Y pillar
        // untouched, so the 2Y tenor sees a price of 1 both ways.
        if (df == base) return 1.0;
        if (mode == 2) throw std::runtime_error("bumped curve refused");
        // A 1bp bump moves the 5Y discount factor by roughly 4e-4, which the factor 1e6 turns into
        // a price move of about 430 on a base of 1. That is millions of years of duration, far
        // over the limit of 100.
        return mode == 0 ? 1.0 + (df - base) * 1e6 : kNaN;
    }
    // 0 gives a huge price move, 1 a NaN price and 2 an exception, each on curves that move the
    // pillar.
    int mode = 0;
};

TEST(KeyRateDurations, HugeAndNaNTenorsFlaggedNeverDropped) {
    for (int mode : {0, 1, 2}) {
        JumpyRate j;
        KrdFixture f;
        j.curve = f.stub.curve;
        j.pillar = f.stub.pillar;
        j.mode = mode;
        // One tenor that leaves the price alone and one that moves it, so the test can tell a flag
        // on a single tenor from a flag on all.
        j.setKrdTenors({"2Y", "5Y"});
        const auto out = calculateKeyRateDurationMetrics(&j, 1e-4);
        ASSERT_EQ(out.size(), 2u) << mode;
        EXPECT_EQ(out[0].bucket_spec.bucket_value, "2Y");
        EXPECT_EQ(out[1].bucket_spec.bucket_value, "5Y");
        EXPECT_TRUE(std::isnan(out[1].value));
        EXPECT_EQ(out[1].provenance, MetricProvenance::ERROR_FALLBACK);
        // The 2Y tenor on its own would be a clean 0. It is flagged as well because the huge 5Y
        // figure discredits the base value they share.
        if (mode == 0) {
            EXPECT_TRUE(std::isnan(out[0].value));
            EXPECT_NE(out[1].provenance_detail.find("base value 1"), std::string::npos) << out[1].provenance_detail;
        } else if (mode == 2) {
            for (const MetricResult& r : out) {
                EXPECT_TRUE(std::isnan(r.value));
                EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK);
                EXPECT_NE(r.provenance_detail.find("bumped curve refused"), std::string::npos) << r.provenance_detail;
            }
        } else {
            // Both bumped prices are the literal 1.0, so the difference is exactly zero and needs
            // no tolerance.
            EXPECT_EQ(out[0].value, 0.0);
            EXPECT_EQ(out[0].provenance, MetricProvenance::NORMAL);
            EXPECT_NE(out[1].provenance_detail.find("5Y"), std::string::npos) << out[1].provenance_detail;
        }
    }
}

} // namespace MetricAdapterTest
} // namespace
