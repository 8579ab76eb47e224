/*
 * Times repricing and attribution for an equity spot and a fund, using market data made up in
 * memory. Each benchmark builds the position, its adapter and the data before the timed loop, so
 * the loop covers the adapter call; the last one also hands over the snapshot map again in every
 * pass. The attribution call takes no arguments and works from what the adapter holds, so the
 * setters have to run first. Dates are mostly offsets back from one valuation day, converted to
 * text because snapshots and trade dates are passed as strings.
 */
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/deltaone/EquitySpotAdapter.hpp"
#include "kez/metrics/deltaone/FundAdapter.hpp"
#include "kez/options/EquitySpot.hpp"
#include "kez/options/Fund.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <cstdio>
#include <memory>
#include <string>

namespace {
namespace bench_equity_spot_attribution {

const kez::Date kValuation(30, 6, 2025);

std::string dayText(const kez::Date& d) { return d.ToString("-"); }

// The price is quoted under the last of the six spellings, so every key is tried.
void BM_EquitySpotRepriceSixKeys(benchmark::State& state) {
    const kez::metrics::EquitySpotAdapter adapter(boost::make_shared<kez::EquitySpot>(
        "600000.SH", 200.0, 1, kValuation, 10.0, 8.0, kez::Calendar(), kez::DayCounter(kez::DayCounter::Act365Fixed)));
    kez::metrics::UnifiedMarketScenario scenario;
    // The position is held as 600000.SH, so a lookup under its own code misses and the price is
    // found only under this other spelling.
    scenario.equity_prices["FC_SH600000"] = 10.5;
    // The filler codes run from 601000.SH to 601039.SH. None equals the position's code, so they
    // enlarge the map to 41 entries without giving an earlier match.
    for (int i = 0; i < 40; ++i) scenario.equity_prices["60" + std::to_string(1000 + i) + ".SH"] = 1.0 + i;
    for (auto _ : state) benchmark::DoNotOptimize(adapter.reprice(scenario));
}
BENCHMARK(BM_EquitySpotRepriceSixKeys);

// A fund with the six default horizons over a map of 50 dated snapshots, a trade date that sends
// the early horizons to the nearest snapshot, a holding window priced from the valuation snapshot
// and the unified records (the attribution runs twice).
void BM_FundAttributionSixHorizonsFiftySnapshots(benchmark::State& state) {
    auto fund = boost::make_shared<kez::Fund>("510300", 2, 1000.0, 1, kValuation, 1.25, 1.1, 0.0, 1, kez::Calendar(),
                                              kez::DayCounter(kez::DayCounter::Act365Fixed));
    kez::metrics::FundAdapter adapter(fund, "I1", "T1", "P1");
    auto snapshots = boost::make_shared<kez::metrics::FundAdapter::SnapshotMap>();
    // Snapshots lie three days apart, from the valuation day (i = 0) back to 147 days before it (i
    // = 49). The quote rises by 0.001 per step back, so neighbouring snapshots give different
    // prices.
    for (int i = 0; i < 50; ++i) {
        auto s = boost::make_shared<kez::valuation::MarketDataSnapshot>();
        s->valuation_date_ = dayText(kValuation.Advance(-3 * i, kez::Days));
        s->fund_quotes_["510300"] = 1.0 + 0.001 * i;
        char key[16];
        std::snprintf(key, sizeof key, "S%02d", i);
        (*snapshots)[key] = s;
    }
    // These named snapshots are dated 150 days back, while the trade date set below is only 60
    // days back, so each of them predates the trade.
    for (const char* h : {"DAILY", "WTD", "MTD", "QTD", "YTD", "SINCE_TRADE"}) {
        auto s = boost::make_shared<kez::valuation::MarketDataSnapshot>();
        s->valuation_date_ = dayText(kValuation.Advance(-150, kez::Days));
        s->fund_quotes_["510300"] = 1.05;
        (*snapshots)[h] = s;
    }
    adapter.setBucketSnapshots(snapshots);
    auto market = boost::make_shared<kez::valuation::MarketDataSnapshot>();
    // The first history entry falls on the buy date set below, so the holding window has a price
    // at its start.
    market->close_price_history_["510300"] = {{"2025-01-02", 1.1}, {"2025-06-27", 1.2}};
    // The history is filled in by hand here, so the flag that marks it as loaded has to be set by
    // hand as well.
    market->price_history_loaded_ = true;
    market->funding_rates_cache_["2025-01-01"] = 0.02;
    adapter.setMarketDataSnapshot(market);
    adapter.setBuyDate("2025-01-02");
    // Sixty days back is also the date of snapshot S20 (3 x 20), so the map holds a snapshot
    // exactly on the trade date.
    adapter.setTradeDates(dayText(kValuation.Advance(-60, kez::Days)), dayText(kValuation));
    adapter.setPreviousState(0.0, 0.0, 1240.0);
    for (auto _ : state) benchmark::DoNotOptimize(adapter.calculateAttributionMetrics());
}
BENCHMARK(BM_FundAttributionSixHorizonsFiftySnapshots)->Unit(benchmark::kMicrosecond);

// An equity spot with its sector's benchmark data, style factors, the previous and current
// snapshots and the six horizon snapshots (three of them before the trade date).
void BM_EquitySpotAttributionSectorsSixHorizons(benchmark::State& state) {
    kez::metrics::EquitySpotAdapter adapter(boost::make_shared<kez::EquitySpot>(
        "600036", 1000.0, 1, kValuation, 40.0, 35.0, kez::Calendar(), kez::DayCounter(kez::DayCounter::Act365Fixed)));
    adapter.setSector("Bank");
    adapter.setPortfolioWeight(0.12);
    // The two maps are keyed by sector and need not match: Bank and Energy have both a weight and
    // a return, Tech has a weight only.
    adapter.setBenchmarkData({{"Bank", 0.08}, {"Energy", 0.1}, {"Tech", 0.3}}, {{"Bank", 0.02}, {"Energy", -0.01}});
    adapter.setFactorExposures({{"Market", 1.1}, {"Size", -0.3}, {"Value", 0.4}});
    adapter.setFactorReturns({{"Market", 0.01}, {"Size", 0.002}, {"Value", -0.001}});
    adapter.setPreviousState(39.0, 0.0, 39000.0);
    // Each call returns a separate snapshot holding one sector return. The key has to equal the
    // sector given to setSector for the position to find it.
    auto make = [](const kez::Date& d, double bank) {
        auto s = std::make_shared<kez::metrics::EquityMarketSnapshot>();
        s->snapshot_date = dayText(d);
        s->benchmark_sector_returns["Bank"] = bank;
        return s;
    };
    adapter.setPreviousMarketSnapshot(make(kValuation.Advance(-1, kez::Days), 0.01));
    adapter.setCurrentMarketSnapshot(make(kValuation, 0.015));
    auto snapshots = std::make_shared<kez::metrics::EquitySpotAdapter::SnapshotMap>();
    const int back[] = {3, 30, 180, 30, 90, 180};
    const char* keys[] = {"WTD", "MTD", "YTD", "1M", "3M", "6M"};
    // Days back and keys are paired by index, so the two arrays must stay the same length and in
    // step: i = 2 stores YTD at 180 days back with a return of 0.02. The T0 entry added next lies
    // 89 days back, one day after the trade date.
    for (int i = 0; i < 6; ++i) (*snapshots)[keys[i]] = make(kValuation.Advance(-back[i], kez::Days), 0.01 * i);
    (*snapshots)["T0"] = make(kValuation.Advance(-89, kez::Days), 0.02);
    adapter.setMarketSnapshots(snapshots);
    adapter.setTradeDates(dayText(kValuation.Advance(-90, kez::Days)), dayText(kValuation));
    for (auto _ : state) benchmark::DoNotOptimize(adapter.calculateAttributionMetrics());
}
BENCHMARK(BM_EquitySpotAttributionSectorsSixHorizons)->Unit(benchmark::kMicrosecond);

// The nearest-snapshot search itself: a fresh map version each time walks all 50 snapshots once.
void BM_FundAttributionFreshSnapshotMap(benchmark::State& state) {
    auto fund = boost::make_shared<kez::Fund>("510300", 2, 1000.0, 1, kValuation, 1.25, 1.1, 0.0, 1, kez::Calendar(),
                                              kez::DayCounter(kez::DayCounter::Act365Fixed));
    kez::metrics::FundAdapter adapter(fund);
    auto snapshots = boost::make_shared<kez::metrics::FundAdapter::SnapshotMap>();
    // The numbers start at 100, so every key has three digits. The snapshot for i = 30 is dated 90
    // days back, 1 April 2025, which is the trade date set below.
    for (int i = 0; i < 50; ++i) {
        auto s = boost::make_shared<kez::valuation::MarketDataSnapshot>();
        s->valuation_date_ = dayText(kValuation.Advance(-3 * i, kez::Days));
        s->fund_quotes_["510300"] = 1.0;
        (*snapshots)["S" + std::to_string(100 + i)] = s;
    }
    // Dated before the trade date, so the YTD horizon cannot simply use the snapshot stored under
    // its own name and the search has to run.
    auto ytd = boost::make_shared<kez::valuation::MarketDataSnapshot>();
    ytd->valuation_date_ = "2025-01-02";
    ytd->fund_quotes_["510300"] = 1.0;
    (*snapshots)["YTD"] = ytd;
    adapter.setTradeDates("2025-04-01", "");
    // One horizon keeps the measurement to a single search per pass.
    adapter.setAttributionHorizons({"YTD"});
    for (auto _ : state) {
        // This call belongs inside the loop. Set once ahead of it, the map would keep one version
        // and later passes could reuse the earlier search result.
        adapter.setBucketSnapshots(snapshots);
        benchmark::DoNotOptimize(adapter.calculateAttributionMetrics());
    }
}
BENCHMARK(BM_FundAttributionFreshSnapshotMap)->Unit(benchmark::kMicrosecond);

} // namespace bench_equity_spot_attribution
} // namespace
