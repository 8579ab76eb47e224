/*
 * Checks how a fund position is priced and turned into metric records, how bad or missing inputs
 * show up, and how WMProductAdapter passes its calls on to a shared FundAdapter. The tests build a
 * small position with makeFund, give the adapter a scenario, snapshot, price provider or curve,
 * and then pick records out of the returned list by metric. Missing data appears in two ways: a
 * record stays in the list as NaN with an error provenance, while a direct pricing call may throw
 * and name the fund code. The Monte Carlo tests pin the clock first, because their figures depend
 * on the current day.
 */
#include "kez/metrics/deltaone/FundAdapter.hpp"
#include "kez/metrics/deltaone/WMProductAdapter.hpp"
#include "kez/metrics/framework/IPriceDataProvider.hpp"
#include "kez/metrics/framework/PositionClock.hpp"

#include "kez/core/CurveEnumerations.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/options/Fund.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

namespace {
namespace FundAdapterTest {

using namespace kez::metrics;
using kez::Date;
using kez::Fund;
using kez::Period;
using kez::YieldCurve;

// The fund's date, the start of the discount curve and the pinned clock share this day, so no time
// passes between them.
const Date kToday(15, 1, 2025);

// A direction of 1 is long and -1 is short. The trade and market price default to 0, which stands
// for no price, so by default the NAV is the one source of value on the fund itself.
boost::shared_ptr<Fund> makeFund(int direction, double quantity, double nav, double tradePrice = 0.0,
                                 double marketPrice = 0.0, int method = 1, const std::string& code = "510300") {
    return boost::make_shared<Fund>(code, 1, quantity, direction, kToday, nav, tradePrice, marketPrice, method,
                                    kez::Calendar(), kez::DayCounter(kez::DayCounter::Act365Fixed));
}

// Two nodes at the same rate, so linear interpolation returns that rate anywhere between them.
boost::shared_ptr<YieldCurve> flatCurve(double rate) {
    return boost::make_shared<YieldCurve>(kToday, std::vector<Date>{Date(15, 1, 2026), Date(15, 1, 2030)},
                                          std::vector<double>{rate, rate}, kez::Continuous,
                                          kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
}

// Pins "today" of the Monte Carlo records for one test.
struct FixedClock {
    // The clock is set through a free function and so outlives the test unless it is put back. The
    // destructor does that, also when a failed ASSERT leaves the test early.
    FixedClock() { setPositionClock([] { return kToday; }); }
    ~FixedClock() { setPositionClock(nullptr); }
};

// A price source that knows a few codes.
struct MapProvider : IPriceDataProvider {
    std::map<std::string, double> prices;
    mutable int calls = 0;
    // Gives no price, as does getRecentQuote below, so a value in the test can have come through
    // getQuote alone.
    std::optional<double> getPrice(const std::string&, const std::string&, const std::string&) const override {
        return std::nullopt;
    }
    std::optional<PriceQuote> getQuote(const std::string& code, const std::string& type,
                                       const std::string&) const override {
        ++calls;
        const auto it = prices.find(code);
        // The type has to match exactly: a request under another type finds nothing even when the
        // code is in the map.
        if (type != "FUND" || it == prices.end()) return std::nullopt;
        return PriceQuote{it->second, false};
    }
    std::optional<PriceQuote> getRecentQuote(const std::string&, const std::string&, int) const override {
        return std::nullopt;
    }
};

// Returns the first match or null. The pointer goes into the caller's vector, so it is good while
// that vector lives and is not resized.
const MetricResult* find(const std::vector<MetricResult>& records, Metric metric) {
    for (const MetricResult& r : records)
        if (r.metric_ == metric) return &r;
    return nullptr;
}

TEST(FundValuation, RecordsInOrderAndMoneyMarket) {
    const FundAdapter adapter(makeFund(1, 1000, 1.25));
    const auto records = adapter.calculateValuationMetrics();
    // The order of the records is part of what is tested, since the checks below read them by
    // position.
    const std::vector<Metric> order{Metric::PV,           Metric::MARKET_VALUE,       Metric::AGGREGATION_WEIGHT,
                                    Metric::FAIR_VALUE,   Metric::MARKET_PRICE,       Metric::QUANTITY,
                                    Metric::CLEAN_MARKET_VALUE, Metric::UNREALIZED_PNL, Metric::RPNL,
                                    Metric::CURRENT_NAV};
    ASSERT_EQ(records.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(records[i].metric_, order[i]) << i;
    // 1000 units at a NAV of 1.25.
    EXPECT_DOUBLE_EQ(records[0].value, 1250.0);
    EXPECT_EQ(records[0].risk_factor_id, "");
    EXPECT_EQ(records[3].bucket_spec.bucket_value, "NAV");
    EXPECT_DOUBLE_EQ(records[4].value, 1.25);
    EXPECT_EQ(records[4].description, "NAV (Net Asset Value)");
    EXPECT_EQ(records[4].risk_factor_id, "510300");
    EXPECT_DOUBLE_EQ(records[5].value, 1000.0);
    EXPECT_EQ(records[5].unit(), "shares");
    EXPECT_EQ(records[0].currency, "CNY");
    EXPECT_EQ(records[0].risk_class, "FUND");
    // Without a cost basis the whole value reads as gain: kept, but marked.
    EXPECT_DOUBLE_EQ(records[7].value, 1250.0);
    EXPECT_EQ(records[7].provenance, MetricProvenance::DEGRADED);
    EXPECT_FALSE(records[7].provenance_detail.empty());

    FundAdapter money(makeFund(1, 1000, 1.02));
    // For a money-market fund the two figures part: the PV uses the NAV, 1000 x 1.02 = 1020, while
    // the market value is 1000, the same units at 1.00.
    money.setFundCategory("Money_Market");
    const auto mm = money.calculateValuationMetrics();
    EXPECT_DOUBLE_EQ(find(mm, Metric::PV)->value, 1020.0);
    EXPECT_DOUBLE_EQ(find(mm, Metric::MARKET_VALUE)->value, 1000.0);

    // With a cost basis the unrealised P&L is a plain figure.
    const FundAdapter costed(makeFund(1, 1000, 1.25, 1.1));
    const auto costedRecords = costed.calculateValuationMetrics();
    const MetricResult* pnl = find(costedRecords, Metric::UNREALIZED_PNL);
    ASSERT_NE(pnl, nullptr);
    EXPECT_NEAR(pnl->value, 150.0, 1e-9);
    EXPECT_EQ(pnl->provenance, MetricProvenance::NORMAL);
}

// A fee rate the snapshot holds as text cannot be read: that record alone is NaN, naming the rate,
// and the rates beside it and the rest of the valuation stand.
TEST(FundValuation, AnUnreadableFeeRateFlagsOnlyItsRecord) {
    auto snapshot = boost::make_shared<kez::valuation::MarketDataSnapshot>();
    // The first rate is a JSON string and the other two are numbers. The difference in type is
    // what makes the first unreadable, although its text looks like a number.
    snapshot->instrument_properties_["510300"] = {
        {"management_fee_rate", "0.015"}, {"subscription_fee_rate", 0.012}, {"redemption_fee_rate", 0.005}};
    FundAdapter adapter(makeFund(1, 1000, 1.25));
    adapter.setMarketDataSnapshot(snapshot);
    const auto records = adapter.calculateValuationMetrics();
    const MetricResult* management = find(records, Metric::MANAGEMENT_FEE_RATE);
    ASSERT_NE(management, nullptr);
    EXPECT_TRUE(std::isnan(management->value));
    EXPECT_EQ(management->provenance, MetricProvenance::ERROR_FALLBACK);
    // A search backwards from position 0 matches at the start or not at all, so this tests for a
    // prefix; the rest of the text is left open.
    EXPECT_EQ(management->provenance_detail.rfind("the management fee rate could not be read: ", 0), 0u)
        << management->provenance_detail;
    struct Row {
        Metric metric;
        double value;
    };
    for (const Row& row : {Row{Metric::PV, 1250.0}, Row{Metric::SUBSCRIPTION_FEE_RATE, 0.012},
                           Row{Metric::REDEMPTION_FEE_RATE, 0.005}, Row{Metric::CURRENT_NAV, 1.25}}) {
        const MetricResult* r = find(records, row.metric);
        ASSERT_NE(r, nullptr) << getMetricName(row.metric);
        EXPECT_DOUBLE_EQ(r->value, row.value) << getMetricName(row.metric);
        EXPECT_NE(r->provenance, MetricProvenance::ERROR_FALLBACK) << getMetricName(row.metric);
    }
}

TEST(FundValuation, TradeDateDigitsAndProvider) {
    struct Row {
        const char* text;
        double number;
    };
    // A number of 0 in a row means that no trade-date record is expected. The first text gives
    // 20250115; month 13 and a two-digit year give no record instead of a wrong number.
    for (const Row& row : {Row{"2025/01/15", 20250115.0}, Row{"2025-13-01", 0.0}, Row{"25/1/15", 0.0}}) {
        FundAdapter adapter(makeFund(1, 10, 1.0));
        adapter.setTradeDates(row.text, "");
        const auto records = adapter.calculateValuationMetrics();
        const MetricResult* r = find(records, Metric::TRADE_DATE);
        if (row.number > 0.0) {
            ASSERT_NE(r, nullptr) << row.text;
            EXPECT_EQ(r->value, row.number);
        } else {
            EXPECT_EQ(r, nullptr) << row.text;
        }
    }
    // No stored price: the provider is asked for the code, then for the code before its last '.'.
    FundAdapter adapter(makeFund(1, 1000, 0.0, 0.0, 0.0, 1, "510300.SH"));
    {
        // The map knows 510300 but not 510300.SH, so the first request fails and the second,
        // shortened one gives 1.5, for 1000 x 1.5 = 1500.
        auto provider = boost::make_shared<MapProvider>();
        provider->prices["510300"] = 1.5;
        adapter.setPriceDataProvider(provider);
    } // the adapter shares the provider: dropping the caller's handle leaves it alive
    // The list of records is a temporary that lives to the end of this statement, just long enough
    // for the pointer returned by find.
    EXPECT_DOUBLE_EQ(find(adapter.calculateValuationMetrics(), Metric::MARKET_VALUE)->value, 1500.0);
}

TEST(FundPricing, DirectionRuleAndScenarioLookup) {
    // A short (direction -1) is short everywhere (reprice used to count a short long: +200).
    const FundAdapter adapter(makeFund(-1, 100, 2.0));
    EXPECT_DOUBLE_EQ(adapter.computeBatchAlignedSignedPv(), -200.0);
    // An empty scenario leaves the fund at its own NAV: -1 x 100 x 2.0 = -200.
    UnifiedMarketScenario scenario;
    EXPECT_DOUBLE_EQ(adapter.reprice(scenario), -200.0);
    scenario.equity_prices["FC_510300"] = 3.0;
    EXPECT_DOUBLE_EQ(adapter.reprice(scenario), -300.0);
    // fund_prices comes first; a non-positive price there sends to the fallback at once.
    scenario.fund_prices["FC_510300"] = 4.0;
    EXPECT_DOUBLE_EQ(adapter.reprice(scenario), -400.0);
    // The plain code is looked up before the contract form. Its -1.0 ends the search, so the 4.0
    // under FC_510300 is not used and the value returns to the NAV's -200.
    scenario.fund_prices["510300"] = -1.0;
    EXPECT_DOUBLE_EQ(adapter.reprice(scenario), -200.0);
    scenario.is_var_valuation_base = true;
    // A NaN does no harm while the base flag is set, because the base does not read the scenario's
    // prices. With the flag cleared below, the same entry is an error that names the code.
    scenario.fund_prices["510300"] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_DOUBLE_EQ(adapter.reprice(scenario), -200.0);
    scenario.is_var_valuation_base = false;
    try {
        adapter.reprice(scenario);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("'510300'"), std::string::npos) << e.what();
    }
    // The fund table has to be emptied first, or the search would stop at its NaN and not reach
    // the infinite equity price.
    scenario.fund_prices.clear();
    scenario.equity_prices["510300"] = std::numeric_limits<double>::infinity();
    EXPECT_THROW(adapter.reprice(scenario), std::invalid_argument);
}

TEST(FundPricing, SnapshotQuotesAndHorizons) {
    FundAdapter adapter(makeFund(1, 100, 2.0));
    kez::valuation::MarketDataSnapshot snapshot;
    EXPECT_DOUBLE_EQ(adapter.pvUnderSnapshot(snapshot), 200.0); // not quoted: the signed PV
    snapshot.fund_quotes_["FC_510300"] = nlohmann::json{{"price", 2.5}};
    EXPECT_DOUBLE_EQ(adapter.pvUnderSnapshot(snapshot), 250.0);
    // The entry under FC_510300 with its price of 2.5 is still there, but the plain code is found
    // first. An entry that lacks a price is an error and does not send the search on to the next
    // one.
    snapshot.fund_quotes_["510300"] = nlohmann::json{{"close", 3.0}}; // found, without a price: no price of 0
    EXPECT_THROW(adapter.pvUnderSnapshot(snapshot), std::invalid_argument);

    EXPECT_EQ(adapter.getEffectiveHorizons().size(), 6u);
    adapter.setAttributionHorizons({"MTD", "1M"});
    const auto horizons = adapter.getEffectiveHorizons();
    ASSERT_EQ(horizons.size(), 2u);
    EXPECT_EQ(horizons[1], std::make_pair(std::string("1M"), std::string("1M")));
    // An empty list does not mean no horizons: it brings back the default set, which starts with
    // DAILY.
    adapter.setAttributionHorizons({});
    EXPECT_EQ(adapter.getEffectiveHorizons().front().first, "DAILY");
}

// Units held at no price (no NAV, market, quoted or trade price) have no value: each pricing rule
// says so instead of valuing them at 0. With a NAV of 2 the same calls give 100 x 2 = 200, and the
// horizon from a start quoted at 1.4 gains 200 - 140 = 60.
struct UnpricedCase {
    double nav;
    double startPv;    // pvUnderSnapshot of an unquoted snapshot, NaN for none
    double horizonPnl; // PRICE_CHANGE_PNL of the MTD window from a start quoted at 1.4, NaN for none
};

class FundUnpriced : public ::testing::TestWithParam<UnpricedCase> {};

TEST_P(FundUnpriced, EveryPricingRuleGivesTheValueOrItsAbsence) {
    const UnpricedCase c = GetParam();
    FundAdapter adapter(makeFund(1, 100, c.nav));
    kez::valuation::MarketDataSnapshot unquoted;
    auto start = boost::make_shared<kez::valuation::MarketDataSnapshot>();
    // This quote is a bare number, whereas the quotes in the test above are objects with a price
    // field. Both forms can stand in the table.
    start->fund_quotes_["510300"] = 1.4;
    const double unquotedPv = adapter.pvUnderSnapshot(unquoted);
    // NaN marks an expected absence and must be tested with isnan, since it compares unequal to
    // itself.
    if (std::isnan(c.startPv)) {
        EXPECT_TRUE(std::isnan(unquotedPv)) << unquotedPv;
        try {
            adapter.computeBatchAlignedSignedPv();
            ADD_FAILURE() << "no price valued";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("510300"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("nav"), std::string::npos) << e.what();
        }
    } else {
        EXPECT_DOUBLE_EQ(unquotedPv, c.startPv);
        EXPECT_DOUBLE_EQ(adapter.computeBatchAlignedSignedPv(), c.startPv);
    }

    auto snapshots = boost::make_shared<FundAdapter::SnapshotMap>();
    (*snapshots)["MTD"] = start;
    adapter.setBucketSnapshots(snapshots);
    adapter.setAttributionHorizons({"MTD"});
    // Two ways to the same figure: the attribution run, which finds its start in the bucket
    // snapshots stored above, and a direct call that is handed both ends. The end is unquoted, so
    // it is valued from the NAV.
    std::vector<std::vector<MetricResult>> routes{adapter.calculateAttributionMetrics(),
                                                  adapter.calculateHorizonPnL("MTD", *start, unquoted)};
    for (const std::vector<MetricResult>& records : routes) {
        bool seen = false;
        for (const MetricResult& r : records) {
            // Holds for the whole list and not just the record looked for: a NaN may be reported,
            // but not under a normal provenance.
            EXPECT_FALSE(std::isnan(r.value) && r.provenance == MetricProvenance::NORMAL) << r.description;
            if (r.metric_ != Metric::PRICE_CHANGE_PNL || r.description.find("(MTD)") == std::string::npos) continue;
            seen = true;
            if (std::isnan(c.horizonPnl)) {
                EXPECT_TRUE(std::isnan(r.value)) << r.value;
                EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK);
                EXPECT_NE(r.provenance_detail.find("nav"), std::string::npos) << r.provenance_detail;
            } else {
                EXPECT_NEAR(r.value, c.horizonPnl, 1e-9);
            }
        }
        // Without this a list that lacks the MTD record would pass, because the checks inside the
        // loop would not run.
        EXPECT_TRUE(seen);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FundUnpriced,
                         ::testing::Values(UnpricedCase{2.0, 200.0, 60.0},
                                           UnpricedCase{0.0, std::numeric_limits<double>::quiet_NaN(),
                                                        std::numeric_limits<double>::quiet_NaN()}));

TEST(FundRisk, DeltaAgainstBumpedRepricing) {
    const FundAdapter adapter(makeFund(1, 1000, 1.25));
    const auto records = adapter.calculateRiskMetrics();
    ASSERT_EQ(records.size(), 2u);
    const MetricResult& delta = records[0];
    EXPECT_EQ(delta.metric_, Metric::DELTA);
    // The delta is the value change scaled to a full relative move. A 1 % step gives 1262.5 up and
    // 1237.5 down, and 25 / 0.02 = 1250, which the last comparison repeats through two scenarios.
    EXPECT_DOUBLE_EQ(delta.value, 1250.0);
    EXPECT_EQ(delta.bump_spec.bump_target, "NAV");
    EXPECT_EQ(delta.bump_spec.bump_method, "RELATIVE");
    EXPECT_EQ(delta.bump_spec.bump_unit, "PCT");
    EXPECT_DOUBLE_EQ(delta.bump_spec.bump_size, 0.01);
    UnifiedMarketScenario up, down;
    up.fund_prices["510300"] = 1.25 * 1.01;
    down.fund_prices["510300"] = 1.25 * 0.99;
    EXPECT_NEAR((adapter.reprice(up) - adapter.reprice(down)) / 0.02, delta.value, 1e-9);
}

TEST(FundRisk, VaRRecordsByLevelAndHorizon) {
    FixedClock clock;
    FundAdapter adapter(makeFund(1, 1000, 1.25));
    adapter.setVolatility(0.2);
    adapter.setMonteCarloMetricsEnabled(true, true, false);
    // Two VaR levels and one ES level over four horizons give the 8 and 4 records counted below.
    // The third list is empty because the third switch above is off.
    adapter.setConfidenceLevels({0.95, 0.99}, {0.975}, {});
    adapter.setFundCategory("STOCK");

    // No discount curve: every figure is reported, as NaN marked ERROR_FALLBACK (it used to vanish).
    auto records = adapter.calculateRiskMetrics();
    std::vector<MetricResult> vars;
    for (const MetricResult& r : records)
        if (r.metric_ == Metric::VAR) vars.push_back(r);
    ASSERT_EQ(vars.size(), 8u);
    for (const MetricResult& r : vars) {
        EXPECT_TRUE(std::isnan(r.value));
        EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK);
        EXPECT_NE(r.provenance_detail.find("Discount curve"), std::string::npos);
    }
    EXPECT_NE(find(records, Metric::BETA), nullptr);

    adapter.setDiscountCurve(flatCurve(0.02));
    records = adapter.calculateRiskMetrics();
    vars.clear();
    std::vector<MetricResult> ess;
    for (const MetricResult& r : records) {
        if (r.metric_ == Metric::VAR) vars.push_back(r);
        if (r.metric_ == Metric::ES) ess.push_back(r);
    }
    ASSERT_EQ(vars.size(), 8u);
    ASSERT_EQ(ess.size(), 4u);
    // The level is the outer loop and the horizon the inner one, so index 4 is the first figure at
    // 99 % and index 7 is 3M at 99 %. The checks by index below rely on it.
    const char* labels[] = {"1D:95", "10D:95", "1M:95", "3M:95", "1D:99", "10D:99", "1M:99", "3M:99"};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(vars[i].bucket_spec.bucket_value, labels[i]);
        EXPECT_EQ(vars[i].bucket_spec.bucket_schema, "BY_HORIZON");
        EXPECT_EQ(vars[i].provenance, MetricProvenance::NORMAL);
        EXPECT_GT(vars[i].value, 0.0);
    }
    EXPECT_EQ(vars[0].description, "VaR at 1D (95%)");
    EXPECT_DOUBLE_EQ(vars[4].confidence_level, 0.99);
    // The level of 97.5 % appears as 97 % in the text.
    EXPECT_EQ(ess[0].description, "ES at 1D (97%)");
    // The records equal the calculator's figures for today.
    FundVaRCalculator::VaRConfig config;
    // The configuration repeats what the adapter was given. The exact equality below needs the
    // same volatility, level, day and horizon, and a simulation that repeats itself for equal
    // inputs.
    config.volatility = 0.2;
    config.confidence_level = 0.99;
    EXPECT_EQ(vars[7].value, FundVaRCalculator(config).calculateVaR(adapter, kToday, Period("3M")));
    // Both are 3M figures. ES averages the losses beyond its level, and here that level, 97.5 %,
    // is also higher than the VaR's 95 %, so it cannot be the smaller one.
    EXPECT_GE(ess[3].value, vars[3].value);
}

TEST(FundCredit, PfeRecordsAndCalculatorRefresh) {
    FixedClock clock;
    FundAdapter adapter(makeFund(1, 1000, 1.25));
    adapter.setDiscountCurve(flatCurve(0.02));
    adapter.setVolatility(0.25);
    // The curve and the volatility are in place, but the PFE switch is still off, so there are no
    // records at all, not even error records.
    EXPECT_TRUE(adapter.calculateCreditRiskMetrics().empty());
    adapter.setMonteCarloMetricsEnabled(false, false, true);
    const auto records = adapter.calculateCreditRiskMetrics();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].description, "PFE at 1D (95%)");
    EXPECT_EQ(records[3].bucket_spec.bucket_value, "3M:95");
    EXPECT_EQ(records[0].risk_class, "CREDIT");
    EXPECT_DOUBLE_EQ(adapter.getPFECalculator()->config.volatility, 0.25);

    FundVaRCalculator::VaRConfig six;
    // A calculator supplied from outside with a single horizon. The later change of volatility has
    // to reach it without bringing back the four default horizons, hence one record at 6M with a
    // volatility of 0.3.
    six.horizons = {Period("6M")};
    adapter.setPFECalculator(std::make_shared<FundPFECalculator>(six));
    adapter.setVolatility(0.3);
    const auto later = adapter.calculateCreditRiskMetrics();
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].description, "PFE at 6M (95%)");
    EXPECT_DOUBLE_EQ(adapter.getPFECalculator()->config.volatility, 0.3);
}

TEST(FundAdapterInputs, ConstructionTradeInfoAndCosts) {
    try {
        // The braces matter: with round brackets this line would declare a function and construct
        // nothing, and the exception would not be tested.
        FundAdapter adapter{boost::shared_ptr<Fund>()};
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "FundAdapter: fund parameter is null");
    }
    auto fund = makeFund(1, 1000, 1.25);
    FundAdapter adapter(fund, "I1", "T1", "P1");
    // The NAV was read at construction, so a later change to the fund does not show in the
    // adapter, which keeps 1.25.
    fund->setNAV(9.0);
    EXPECT_DOUBLE_EQ(adapter.getNAV(), 1.25);
    EXPECT_EQ(adapter.getAssetID(), "T1");
    EXPECT_EQ(FundAdapter(fund, "I1").getAssetID(), "I1");
    EXPECT_EQ(adapter.getRequiredMarketDataIDs(), std::vector<std::string>{"510300"});
    EXPECT_EQ(adapter.getProductType(), ProductType::FUND);

    adapter.setTradeInfo(101.5, 2000.0);
    // The second call leaves out the PV and must not erase the 2000 given by the first.
    adapter.setTradeInfo(101.5);
    EXPECT_TRUE(adapter.getTradeState().has_trade_pv);
    EXPECT_DOUBLE_EQ(adapter.getTradeState().trade_pv, 2000.0);
    EXPECT_DOUBLE_EQ(adapter.getTradeState().trade_notional, 1000.0);

    // A negative cost is cut to 0 and the positive one is kept.
    const auto pair = makeTransactionCostPair(-5.0, 3.0);
    EXPECT_EQ(pair, std::make_pair(0.0, 3.0));
    // The flag picks the first cost of the pair, otherwise the second. The callback is asked when
    // both are 0, as in the third call, so the null callbacks here are not needed.
    EXPECT_EQ(resolveTransactionCost({2.0, 3.0}, true, nullptr), 2.0);
    EXPECT_EQ(resolveTransactionCost({2.0, 3.0}, false, nullptr), 3.0);
    EXPECT_EQ(resolveTransactionCost({0.0, 0.0}, false, [] { return 7.0; }), 7.0);
    EXPECT_EQ(resolveStartTransactionCost({0.0, 0.0}, true, 7.0), 7.0);
    // The chosen cost is 0 but its partner is 2, so the pair counts as given and the fallback of 7
    // is not used.
    EXPECT_EQ(resolveStartTransactionCost({2.0, 0.0}, false, 7.0), 0.0);
    EXPECT_EQ(transactionCostPnl(4.0), -4.0);
    EXPECT_TRUE(std::isnan(transactionCostPnl(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(adapter.feeCallback("510300", 10, 1.0, true)(), 0.0);

    adapter.setConfidenceLevels({}, {0.99}, {});
    // The calculator is put in before the liquidity window is set, because the test wants to see
    // the window reach a calculator that is already held.
    adapter.setVaRCalculator(std::make_shared<FundVaRCalculator>(FundVaRCalculator::VaRConfig()));
    adapter.setLiquidityAdjustment(Date(1, 1, 2025), Date(2, 1, 2025), 0.9);
    EXPECT_DOUBLE_EQ(adapter.getLiquidityAdjustment().haircut, 0.9);
    // The calculator held is rebuilt with the new window.
    EXPECT_DOUBLE_EQ(adapter.getVaRCalculator()->config.liquidity.haircut, 0.9);
    EXPECT_EQ(adapter.getVaRCalculator()->config.liquidity.end_date, Date(2, 1, 2025));
}

TEST(WMProduct, ForwardsToTheSharedFundAdapter) {
    try {
        WMProductAdapter wm{boost::shared_ptr<FundAdapter>()};
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "WMProductAdapter: fund_adapter parameter is null");
    }
    auto fund = boost::make_shared<FundAdapter>(makeFund(1, 1000, 1.25), "WM1", "T9");
    const WMProductAdapter wm(fund);
    EXPECT_EQ(static_cast<int>(wm.getProductType()), 59);
    EXPECT_EQ(wm.getTradeId(), "T9");
    EXPECT_EQ(wm.calculateValuationMetrics().size(), fund->calculateValuationMetrics().size());
    // The wrapper shares the adapter and keeps no copy, so the new NAV shows at once: 1000 x 2.0 =
    // 2000.
    fund->setNAV(2.0);
    EXPECT_DOUBLE_EQ(wm.calculateValuationMetrics()[0].value, 2000.0);
    EXPECT_TRUE(wm.calculateAccountingMetrics().empty());
}

} // namespace FundAdapterTest
} // namespace
