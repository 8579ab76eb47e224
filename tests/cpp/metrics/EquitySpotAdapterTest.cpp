#include "kez/metrics/deltaone/EquitySpotAdapter.hpp"
#include "kez/metrics/framework/IPriceDataProvider.hpp"
#include "kez/metrics/framework/SnapshotAttribution.hpp"

#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/options/EquitySpot.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace EquitySpotAdapterTest {

using namespace kez::metrics;
using kez::Date;
using kez::EquitySpot;

boost::shared_ptr<EquitySpot> makeSpot(const std::string& code, double quantity, int direction, double price,
                                       double tradePrice = 0.0) {
    return boost::make_shared<EquitySpot>(code, quantity, direction, Date(10, 3, 2025), price, tradePrice,
                                          kez::Calendar(), kez::DayCounter(kez::DayCounter::Act365Fixed));
}

std::vector<const MetricResult*> all(const std::vector<MetricResult>& records, Metric metric) {
    std::vector<const MetricResult*> out;
    for (const MetricResult& r : records)
        if (r.metric_ == metric) out.push_back(&r);
    return out;
}

const MetricResult* find(const std::vector<MetricResult>& records, Metric metric) {
    const auto found = all(records, metric);
    return found.empty() ? nullptr : found.front();
}

std::shared_ptr<EquityMarketSnapshot> snapshot(const std::string& date, double bankReturn = 0.0) {
    auto s = std::make_shared<EquityMarketSnapshot>();
    s->snapshot_date = date;
    if (bankReturn != 0.0) s->benchmark_sector_returns["Bank"] = bankReturn;
    return s;
}

TEST(EquitySpotConstruction, NullSpotAndOwnCopy) {
    try {
        EquitySpotAdapter adapter{boost::shared_ptr<EquitySpot>()};
        FAIL() << "a null position was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "EquitySpotAdapter: spot parameter is null");
    }
    const auto given = makeSpot("600000", 100, 1, 10.0);
    EquitySpotAdapter adapter(given);
    adapter.setSpotPrice(12.5);
    EXPECT_DOUBLE_EQ(given->getSpotPrice(), 10.0);
    EXPECT_DOUBLE_EQ(adapter.getMarketPrice(), 12.5);
    EXPECT_DOUBLE_EQ(adapter.calculateFairValue(), 12.5);
    EXPECT_EQ(adapter.getAssetID(), "");
    EXPECT_EQ(adapter.getRepricingCurrency(), "CNY");
    EXPECT_TRUE(adapter.isStock());
    EXPECT_FALSE(EquitySpotAdapter(makeSpot("600000.SH", 1, 1, 1.0)).isStock());
}

TEST(EquitySpotValuation, TradePriceRecordsAndShortSide) {
    // 1000 shares at 10 bought at 8: cost 8000, gain (10 - 8) x 1000.
    const EquitySpotAdapter longSide(makeSpot("600000", 1000, 1, 10.0, 8.0));
    const auto records = longSide.calculateValuationMetrics();
    EXPECT_DOUBLE_EQ(find(records, Metric::PV)->value, 10000.0);
    EXPECT_EQ(find(records, Metric::PV)->risk_factor_id, "");
    EXPECT_DOUBLE_EQ(find(records, Metric::PRICE_CHANGE_RATE)->value, 0.25);
    EXPECT_EQ(find(records, Metric::PRICE_CHANGE_RATE)->description, "Price Change Rate (\xe6\xb6\xa8\xe8\xb7\x8c\xe5\xb9\x85)");
    EXPECT_DOUBLE_EQ(find(records, Metric::COST_BASIS)->value, 8000.0);
    EXPECT_DOUBLE_EQ(find(records, Metric::UNREALIZED_PNL)->value, 2000.0);
    EXPECT_EQ(find(records, Metric::UNREALIZED_PNL)->risk_factor_id, "EQ:SPOT:600000");
    EXPECT_EQ(records.size(), 11u); // no TRADE_DATE without a buy date or a dated trade id

    // A short of 1000 (positive quantity, direction -1) bought back at 10 loses 1 a share when the
    // price rises to 11: the side decides the sign, as it does for the value.
    const EquitySpotAdapter shortSide(makeSpot("600000", 1000, -1, 11.0, 10.0));
    const auto shortRecords = shortSide.calculateValuationMetrics();
    EXPECT_DOUBLE_EQ(find(shortRecords, Metric::PV)->value, -11000.0);
    EXPECT_DOUBLE_EQ(find(shortRecords, Metric::UNREALIZED_PNL)->value, -1000.0);
    EXPECT_DOUBLE_EQ(find(shortRecords, Metric::COST_BASIS)->value, 10000.0);
}

TEST(EquitySpotValuation, TradeDateNumber) {
    struct Row {
        const char* buyDate;
        const char* tradeId;
        double number;
    };
    for (const Row& row : {Row{"2025-01-15", "", 20250115.0}, Row{"2025/01/15", "T-20240102", 20240102.0},
                           Row{"", "T-2024010X", 0.0}, Row{"", "T-20240102-", 0.0}}) {
        EquitySpotAdapter adapter(makeSpot("600000", 10, 1, 1.0), "I", row.tradeId);
        adapter.setBuyDate(row.buyDate);
        const auto records = adapter.calculateValuationMetrics();
        const MetricResult* r = find(records, Metric::TRADE_DATE);
        if (row.number == 0.0) {
            EXPECT_EQ(r, nullptr) << row.buyDate << row.tradeId;
        } else {
            ASSERT_NE(r, nullptr) << row.buyDate << row.tradeId;
            EXPECT_EQ(r->value, row.number);
        }
    }
}

TEST(EquitySpotRisk, DeltaMatchesBumpedRepricingAndDv01Factors) {
    EquitySpotAdapter adapter(makeSpot("600000", 1000, 1, 10.0, 8.0));
    adapter.setMonteCarloMetricsEnabled(false, false, false);
    const auto records = adapter.calculateRiskMetrics();
    ASSERT_EQ(records.size(), 4u);
    // Central difference of the repriced value over a relative 1% bump of the scenario price.
    UnifiedMarketScenario up, down;
    up.equity_prices["600000"] = 10.0 * 1.01;
    down.equity_prices["600000"] = 10.0 * 0.99;
    const double bumped = (adapter.reprice(up) - adapter.reprice(down)) / (2.0 * 0.01);
    EXPECT_NEAR(records[0].value, 10000.0, 1e-9);
    EXPECT_NEAR(records[0].value, bumped, 1e-6);
    EXPECT_EQ(records[0].bump_spec.toId(), "SPOT:RELATIVE:PCT:0.010000");
    EXPECT_DOUBLE_EQ(records[2].value, -1.0);
    EXPECT_EQ(records[2].risk_factor_id, "EQ:DIVIDEND:600000");
    EXPECT_EQ(records[2].risk_class, "EQUITY");
    EXPECT_EQ(records[2].unit_code, kez::metrics::UnitCode::CCY_PER_BP);
    EXPECT_DOUBLE_EQ(records[3].value, 1.0);
    EXPECT_EQ(records[3].risk_factor_id, "IR:SWAP_CURVE:CNY");
    EXPECT_EQ(records[3].risk_class, "RATES");
}

TEST(EquitySpotRisk, MissingCurveIsReportedNotDropped) {
    EquitySpotAdapter adapter(makeSpot("600000", 1000, 1, 10.0));
    adapter.setMonteCarloMetricsEnabled(true, false, false);
    TradeVaRConfig config;
    config.confidence_level = 0.99;
    config.horizon = "10D";
    config.mc_paths = 200;
    adapter.setTradeVaRConfig(config);
    const auto records = adapter.calculateRiskMetrics();
    const auto vars = all(records, Metric::VAR);
    ASSERT_EQ(vars.size(), 1u);
    EXPECT_EQ(vars[0]->description, "VaR at 10D (99%)");
    EXPECT_EQ(vars[0]->bucket_spec.bucket_value, "10D:99");
    EXPECT_DOUBLE_EQ(vars[0]->confidence_level, 0.99);
    EXPECT_TRUE(std::isnan(vars[0]->value));
    EXPECT_EQ(vars[0]->provenance, MetricProvenance::ERROR_FALLBACK);
}

struct KeyRow {
    const char* code;
    const char* instrumentId;
    std::vector<std::string> keys;
};

class EquitySpotRepricingKeys : public ::testing::TestWithParam<KeyRow> {};

TEST_P(EquitySpotRepricingKeys, InOrderWithoutDuplicates) {
    const KeyRow& row = GetParam();
    const EquitySpotAdapter adapter(makeSpot(row.code, 1, 1, 1.0), row.instrumentId);
    EXPECT_EQ(adapter.getRepricingKeys(), row.keys);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, EquitySpotRepricingKeys,
    ::testing::Values(
        KeyRow{"600000.SH", "", {"600000.SH", "FC_600000.SH", "600000", "FC_600000", "SH600000", "FC_SH600000"}},
        KeyRow{"600000", "", {"600000", "FC_600000", "600000.SH", "600000.SZ", "FC_600000.SH", "FC_600000.SZ"}},
        KeyRow{"FC_IF2503", "", {"FC_IF2503", "IF2503", "FC_FC_IF2503"}},
        KeyRow{".HK7", "", {".HK7", "FC_.HK7"}},
        KeyRow{"00700.", "", {"00700.", "FC_00700.", "00700..SH", "00700..SZ", "FC_00700..SH", "FC_00700..SZ"}},
        KeyRow{"", "EQ1", {"EQ1", "FC_EQ1"}}));

TEST(EquitySpotRepricing, PricesErrorsAndNaN) {
    const EquitySpotAdapter adapter(makeSpot("600000.SH", 200, 1, 9.0));
    UnifiedMarketScenario scenario;
    scenario.equity_prices["SH600000"] = 10.5;
    EXPECT_DOUBLE_EQ(adapter.reprice(scenario), 2100.0);
    scenario.equity_prices["600000"] = 0.0; // an earlier key, even at 0, wins
    EXPECT_DOUBLE_EQ(adapter.reprice(scenario), 0.0);
    EXPECT_DOUBLE_EQ(adapter.reprice(UnifiedMarketScenario()), 1800.0);
    EXPECT_DOUBLE_EQ(EquitySpotAdapter(makeSpot("600000", 100, -1, 12.0)).reprice(UnifiedMarketScenario()), -1200.0);

    try {
        EquitySpotAdapter(makeSpot("600000.SH", 200, 1, 0.0)).reprice(UnifiedMarketScenario());
        FAIL() << "no price and no own price were accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "EquitySpotAdapter: equity price not found in scenario (lookup keys: 600000.SH, "
                               "FC_600000.SH, 600000, FC_600000) and adapter has no valid spot price for equity: "
                               "600000.SH");
    }
    UnifiedMarketScenario bad;
    bad.equity_prices["FC_600000.SH"] = std::numeric_limits<double>::quiet_NaN();
    try {
        adapter.reprice(bad);
        FAIL() << "a NaN scenario price was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("'FC_600000.SH'"), std::string::npos) << e.what();
    }
}

TEST(EquitySpotAttribution, BrinsonOneSector) {
    // wp 0.10, wb 0.08, rb 0.02, rp = (1050 - 1000) / 1000 = 0.05:
    // allocation 0.02 x 0.02 = 0.0004, selection 0.08 x 0.03 = 0.0024, interaction 0.02 x 0.03 = 0.0006.
    EquitySpotAdapter adapter(makeSpot("600000", 105, 1, 10.0));
    adapter.setSector("Bank");
    adapter.setPortfolioWeight(0.10);
    adapter.setBenchmarkData({{"Bank", 0.08}}, {{"Bank", 0.02}});
    adapter.setPreviousState(0.0, 0.0, 1000.0);
    const auto records = adapter.calculateAttributionMetrics();
    const MetricResult* allocation = find(records, Metric::EQUITY_ALLOCATION_EFFECT);
    const MetricResult* selection = find(records, Metric::EQUITY_SELECTION_EFFECT);
    const MetricResult* interaction = find(records, Metric::EQUITY_INTERACTION_EFFECT);
    ASSERT_TRUE(allocation && selection && interaction);
    EXPECT_NEAR(allocation->value, 0.0004, 1e-15);
    EXPECT_NEAR(selection->value, 0.0024, 1e-15);
    EXPECT_NEAR(interaction->value, 0.0006, 1e-15);
    EXPECT_EQ(allocation->description, "Allocation Effect: Bank");
    EXPECT_EQ(allocation->risk_factor_id, "EQ:ALLOCATION:Bank");
    EXPECT_EQ(selection->risk_factor_id, "EQ:SELECTION:Bank");
    EXPECT_EQ(interaction->risk_factor_id, "EQ:INTERACTION:Bank");
    EXPECT_EQ(allocation->bucket_spec.toId(), "BY_HORIZON:HORIZON:DAILY");
    EXPECT_EQ(allocation->provenance, MetricProvenance::NORMAL);

    // A current snapshot's benchmark return replaces the adapter's unless it is 0.
    adapter.setPreviousMarketSnapshot(snapshot("2025-03-09"));
    adapter.setCurrentMarketSnapshot(snapshot("2025-03-10", 0.03));
    EXPECT_NEAR(find(adapter.calculateAttributionMetrics(), Metric::EQUITY_ALLOCATION_EFFECT)->value, 0.02 * 0.03, 1e-15);
    adapter.setCurrentMarketSnapshot(snapshot("2025-03-10", 0.0));
    const auto fallback = adapter.calculateAttributionMetrics();
    EXPECT_NEAR(find(fallback, Metric::EQUITY_ALLOCATION_EFFECT)->value, 0.0004, 1e-15);
    EXPECT_EQ(find(fallback, Metric::EQUITY_ALLOCATION_EFFECT)->description, "Allocation Effect: Bank (DAILY)");
}

TEST(EquitySpotAttribution, FactorsAndPlaceholders) {
    EquitySpotAdapter adapter(makeSpot("600000", 100, 1, 10.0));
    // No benchmark and no factor data at all: value-0 placeholders, marked as such.
    {
        const auto records = adapter.calculateAttributionMetrics();
        for (Metric m : {Metric::EQUITY_ALLOCATION_EFFECT, Metric::EQUITY_SELECTION_EFFECT,
                         Metric::EQUITY_INTERACTION_EFFECT, Metric::EQUITY_MARKET_FACTOR_PNL,
                         Metric::EQUITY_VOLATILITY_FACTOR_PNL}) {
            const MetricResult* r = find(records, m);
            ASSERT_NE(r, nullptr) << static_cast<int>(m);
            EXPECT_EQ(r->value, 0.0) << r->description;
            EXPECT_EQ(r->provenance, MetricProvenance::PLACEHOLDER) << r->description;
            EXPECT_FALSE(r->provenance_detail.empty());
        }
        EXPECT_EQ(find(records, Metric::EQUITY_ALLOCATION_EFFECT)->description,
                  "Allocation Effect (TODO: requires benchmark data)");
        EXPECT_EQ(all(records, Metric::EQUITY_ALLOCATION_EFFECT).size(), 1u);
    }
    // Half the data: no records and no placeholders.
    adapter.setBenchmarkData({{"Bank", 0.08}}, {});
    adapter.setFactorExposures({{"Market", 1.2}});
    {
        const auto records = adapter.calculateAttributionMetrics();
        EXPECT_EQ(find(records, Metric::EQUITY_ALLOCATION_EFFECT), nullptr);
        EXPECT_EQ(find(records, Metric::EQUITY_MARKET_FACTOR_PNL), nullptr);
    }
    // Market 1.2 x 1000 x 0.01 = 12; Industry is not a style factor of this adapter.
    adapter.setFactorExposures({{"Market", 1.2}, {"Industry", 0.5}});
    adapter.setFactorReturns({{"Market", 0.01}, {"Industry", 0.02}});
    adapter.setPreviousState(0.0, 0.0, 1000.0);
    const auto factors = adapter.calculateFactorAttribution();
    ASSERT_EQ(factors.size(), 1u);
    EXPECT_EQ(factors[0].metric_, Metric::EQUITY_MARKET_FACTOR_PNL);
    EXPECT_NEAR(factors[0].value, 12.0, 1e-12);
    EXPECT_EQ(factors[0].description, "Market Factor PnL");
    EXPECT_EQ(factors[0].risk_factor_id, "EQ:FACTOR:Market");
}

TEST(EquitySpotAttribution, DirectCallDropsTotalPriceChangeOnly) {
    auto market = boost::make_shared<kez::valuation::MarketDataSnapshot>();
    market->close_price_history_["600000"] = {{"2025-01-02", 8.0}, {"2025-02-28", 9.5}};
    market->price_history_loaded_ = true;
    EquitySpotAdapter adapter(makeSpot("600000", 100, 1, 10.0));
    adapter.setMarketDataSnapshot(market);
    adapter.setBuyDate("2025-01-02");
    adapter.setTradeDates("2025-01-02", "2025-03-01");
    const auto records = adapter.calculateAttributionMetrics();
    // The previous close comes from the day before the valuation date: (10 - 9.5) x 100.
    EXPECT_DOUBLE_EQ(find(records, Metric::DAILY_PNL)->value, 50.0);
    EXPECT_DOUBLE_EQ(find(records, Metric::TOTAL_PNL)->value, 200.0);
    for (const MetricResult& r : records)
        EXPECT_FALSE(r.description == "Price Change PnL" && r.bucket_spec.isTotal()) << r.description;
    const MetricResult* unified = nullptr;
    for (const MetricResult& r : records)
        if (r.description == "Price Change PnL (Unified Attribution)") unified = &r;
    ASSERT_NE(unified, nullptr);
    EXPECT_DOUBLE_EQ(unified->value, 200.0);
}

TEST(EquitySpotAttribution, PreviousDayText) {
    EXPECT_EQ(EquitySpotAdapter::previousDayText("2025-03-01"), "2025-02-28");
    EXPECT_EQ(EquitySpotAdapter::previousDayText("20250101"), "2024-12-31");
    EXPECT_EQ(EquitySpotAdapter::previousDayText("2025/03/01"), "");
    EXPECT_EQ(EquitySpotAdapter::previousDayText("2025-ab-01"), "");
    // The date's own failures, bare texts ("Day outside of month range"), reach the caller.
    EXPECT_THROW(EquitySpotAdapter::previousDayText("2025-02-30"), const char*);
    EXPECT_THROW(EquitySpotAdapter::previousDayText("2025-13-01"), const char*);
    EXPECT_THROW(EquitySpotAdapter::previousDayText("abcdefgh"), std::invalid_argument);

    // The impossible valuation date reaches the caller of the attribution.
    EquitySpotAdapter adapter(makeSpot("600000", 100, 1, 10.0));
    adapter.setMarketDataSnapshot(boost::make_shared<kez::valuation::MarketDataSnapshot>());
    adapter.setTradeDates("", "2025-02-30");
    EXPECT_THROW(adapter.calculateAttributionMetrics(), const char*);
}

struct StubProvider : IPriceDataProvider {
    mutable std::vector<std::string> asked;
    std::optional<double> getPrice(const std::string& code, const std::string& type,
                                   const std::string& date) const override {
        asked.push_back(code + "|" + type + "|" + date);
        return 9.0;
    }
    std::optional<PriceQuote> getQuote(const std::string&, const std::string&, const std::string&) const override {
        return std::nullopt;
    }
    std::optional<PriceQuote> getRecentQuote(const std::string&, const std::string&, int) const override {
        return std::nullopt;
    }
};

TEST(EquitySpotAttribution, ProviderAskedForTheDayBefore) {
    EquitySpotAdapter adapter(makeSpot("600000", 100, 1, 10.0));
    auto provider = boost::make_shared<StubProvider>();
    adapter.setPriceDataProvider(provider);
    adapter.setTradeDates("", "20250101");
    EXPECT_DOUBLE_EQ(find(adapter.calculateAttributionMetrics(), Metric::DAILY_PNL)->value, 100.0);
    ASSERT_FALSE(provider->asked.empty());
    EXPECT_EQ(provider->asked.front(), "600000|EQUITYSPOT|2024-12-31");
}

// Horizon YTD starts before the trade: the attribution starts it from the snapshot nearest the
// trade date instead, within three days.
std::vector<std::string> horizonLabels(const EquitySpotAdapter& adapter) {
    std::vector<std::string> labels;
    for (const MetricResult& r : adapter.calculateAttributionMetrics())
        if (r.metric_ == Metric::EQUITY_ALLOCATION_EFFECT) labels.push_back(r.bucket_spec.bucket_value);
    return labels;
}

EquitySpotAdapter sectorAdapter(const std::string& tradeDate) {
    EquitySpotAdapter adapter(makeSpot("600000", 105, 1, 10.0));
    adapter.setSector("Bank");
    adapter.setPortfolioWeight(0.10);
    adapter.setBenchmarkData({{"Bank", 0.08}}, {{"Bank", 0.02}});
    adapter.setPreviousState(0.0, 0.0, 1000.0);
    adapter.setCurrentMarketSnapshot(snapshot("2025-06-30", 0.01));
    adapter.setTradeDates(tradeDate, "");
    adapter.setAttributionHorizons({"YTD"});
    return adapter;
}

TEST(EquitySpotAttribution, NearestSnapshotPerMapAndTradeDate) {
    auto mapA = std::make_shared<EquitySpotAdapter::SnapshotMap>();
    (*mapA)["YTD"] = snapshot("2025-01-01");
    (*mapA)["Z1"] = snapshot("2025-03-12");
    auto mapB = std::make_shared<EquitySpotAdapter::SnapshotMap>();
    (*mapB)["YTD"] = snapshot("2025-01-01");
    (*mapB)["Z1"] = snapshot("2025-03-14");

    // Same trade date, maps of equal size: each adapter reads its own map (A within two days, B
    // four days away), in either order and repeatedly.
    EquitySpotAdapter a = sectorAdapter("2025-03-10");
    a.setMarketSnapshots(mapA);
    EquitySpotAdapter b = sectorAdapter("2025-03-10");
    b.setMarketSnapshots(mapB);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(horizonLabels(b), (std::vector<std::string>{"DAILY"})) << round;
        EXPECT_EQ(horizonLabels(a), (std::vector<std::string>{"DAILY", "YTD"})) << round;
    }
    // Different trade dates, equal sizes: 2025-03-15 is one day from B's 03-14 and three from A's 03-12.
    EquitySpotAdapter c = sectorAdapter("2025-03-16");
    c.setMarketSnapshots(mapA);
    EquitySpotAdapter d = sectorAdapter("2025-03-15");
    d.setMarketSnapshots(mapB);
    EXPECT_EQ(horizonLabels(c), (std::vector<std::string>{"DAILY"}));
    EXPECT_EQ(horizonLabels(d), (std::vector<std::string>{"DAILY", "YTD"}));

    // A map refreshed in place and set again is searched again.
    (*mapB)["Z1"] = snapshot("2025-03-11");
    b.setMarketSnapshots(mapB);
    EXPECT_EQ(horizonLabels(b), (std::vector<std::string>{"DAILY", "YTD"}));

    // One walk per (map, version, trade date), however many horizons and calls use it.
    EquitySpotAdapter e = sectorAdapter("2025-03-10");
    e.setAttributionHorizons({"YTD", "6M", "3M"});
    auto mapE = std::make_shared<EquitySpotAdapter::SnapshotMap>(*mapA);
    (*mapE)["6M"] = snapshot("2024-12-31");
    (*mapE)["3M"] = snapshot("2024-12-30");
    e.setMarketSnapshots(mapE);
    const auto before = nearestSnapshotSearchCount();
    for (int i = 0; i < 3; ++i) horizonLabels(e);
    EXPECT_EQ(nearestSnapshotSearchCount() - before, 1u);

    // A start snapshot whose date does not read starts no period.
    auto mapF = std::make_shared<EquitySpotAdapter::SnapshotMap>();
    (*mapF)["YTD"] = snapshot("not a date");
    EquitySpotAdapter f = sectorAdapter("2025-03-10");
    f.setMarketSnapshots(mapF);
    EXPECT_EQ(horizonLabels(f), (std::vector<std::string>{"DAILY"}));
}

TEST(EquitySpotAttribution, ThreadsKeepTheirOwnSearches) {
    // Eight threads attribute adapters over two maps of equal size at once; each finds what a lone
    // run finds.
    auto mapA = std::make_shared<EquitySpotAdapter::SnapshotMap>();
    (*mapA)["YTD"] = snapshot("2025-01-01");
    (*mapA)["Z1"] = snapshot("2025-03-12");
    auto mapB = std::make_shared<EquitySpotAdapter::SnapshotMap>();
    (*mapB)["YTD"] = snapshot("2025-01-01");
    (*mapB)["Z1"] = snapshot("2025-03-14");
    std::vector<std::vector<std::string>> seen(8);
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&, t] {
            EquitySpotAdapter adapter = sectorAdapter("2025-03-10");
            adapter.setMarketSnapshots(t % 2 ? mapB : mapA);
            for (int i = 0; i < 50; ++i) seen[static_cast<std::size_t>(t)] = horizonLabels(adapter);
        });
    for (std::thread& w : workers) w.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(seen[static_cast<std::size_t>(t)].size(), t % 2 ? 1u : 2u) << t;
}

TEST(EquitySpotSnapshots, FromMarketData) {
    kez::valuation::MarketDataSnapshot market;
    market.valuation_date_ = "2025-03-10";
    market.benchmark_sector_weights_ = {{"A", 0.6}, {"B", 0.4}};
    market.sector_returns_ = {{"A", 0.02}, {"C", 0.5}};
    const auto s = EquitySpotAdapter::createEquitySnapshotFromMarketData(market);
    EXPECT_NEAR(s->market_return, 0.012, 1e-15);
    EXPECT_EQ(s->sector_returns, market.sector_returns_);
    EXPECT_TRUE(s->style_factor_returns.empty());
    EXPECT_EQ(s->snapshot_date, "2025-03-10");
}

} // namespace EquitySpotAdapterTest
} // namespace
