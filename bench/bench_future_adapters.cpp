/*
 * Times scenario repricing and risk metrics for an equity index future and a commodity future. Two
 * helpers build the adapters with their curves, and the benchmarks add only what they need, such
 * as a shocked price or a volatility. The Monte Carlo case also fixes the worker count through the
 * environment for its own duration.
 */
#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/deltaone/CommodityFutureAdapter.hpp"
#include "kez/metrics/deltaone/EquityFutureAdapter.hpp"
#include "kez/options/CommodityFuture.hpp"
#include "kez/options/EquityFuture.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <cstdlib>

namespace {
namespace bench_future_adapters {

const kez::Date kToday(2, 1, 2025);
// 78 days after kToday, so the contracts end before the curves' first pillar at one year.
const kez::Date kDelivery(21, 3, 2025);

// Two pillars with the same rate, so interpolation between them returns that rate.
boost::shared_ptr<kez::YieldCurve> flatCurve(double rate) {
    return boost::make_shared<kez::YieldCurve>(
        kToday, std::vector<kez::Date>{kez::Date(2, 1, 2026), kez::Date(2, 1, 2030)}, std::vector<double>{rate, rate},
        kez::Continuous, kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
}

boost::shared_ptr<kez::metrics::EquityFutureAdapter> equityAdapter() {
    auto future = boost::make_shared<kez::EquityFuture>("000300", "IF2503", 2, 300, 1, kToday, kDelivery, kDelivery,
                                                        4000.0, 3950.0, 4010.0, 2, kez::Calendar(),
                                                        kez::DayCounter(kez::DayCounter::Act365Fixed));
    auto adapter = boost::make_shared<kez::metrics::EquityFutureAdapter>(future, "IF2503", "T1");
    // Three different rates, 2 %, 2.5 % and 1.5 %, so discounting, funding and dividends do not
    // cancel out.
    adapter->setDiscountCurve(flatCurve(0.02));
    adapter->setFundingCurve(flatCurve(0.025));
    adapter->setDividendCurve(flatCurve(0.015));
    return adapter;
}

boost::shared_ptr<kez::metrics::CommodityFutureAdapter> commodityAdapter() {
    auto future = boost::make_shared<kez::CommodityFuture>("CU", "CU2503", 4, 5, 1, kToday, kDelivery, kDelivery,
                                                           70000.0, 69000.0, 70500.0, 2, kez::Calendar(),
                                                           kez::DayCounter(kez::DayCounter::Act365Fixed));
    auto adapter = boost::make_shared<kez::metrics::CommodityFutureAdapter>(future, "CU2503", "T1");
    // Only a discount curve is set here, and no volatility; the Monte Carlo benchmark adds its
    // own.
    adapter->setDiscountCurve(flatCurve(0.02));
    return adapter;
}

void BM_EquityFutureAdapterReprice(benchmark::State& state) {
    const auto adapter = equityAdapter();
    kez::metrics::UnifiedMarketScenario scenario;
    // Keyed by the underlying's code, not by the contract IF2503. 4100 is 2.5 % above the 4000
    // used to build the future.
    scenario.equity_prices["000300"] = 4100.0;
    for (auto _ : state) benchmark::DoNotOptimize(adapter->reprice(scenario));
}
BENCHMARK(BM_EquityFutureAdapterReprice);

void BM_CommodityFutureAdapterReprice(benchmark::State& state) {
    const auto adapter = commodityAdapter();
    kez::metrics::UnifiedMarketScenario scenario;
    // Again the underlying's code, CU, and not the contract CU2503.
    scenario.commodity_prices["CU"] = 71000.0;
    for (auto _ : state) benchmark::DoNotOptimize(adapter->reprice(scenario));
}
BENCHMARK(BM_CommodityFutureAdapterReprice);

void BM_EquityFutureAdapterRiskMetrics(benchmark::State& state) {
    const auto adapter = equityAdapter();
    for (auto _ : state) benchmark::DoNotOptimize(adapter->calculateRiskMetrics());
}
BENCHMARK(BM_EquityFutureAdapterRiskMetrics);

// VaR and ES at one level over the four default horizons, 10,000 paths on 8 workers: twelve
// simulations.
void BM_CommodityFutureAdapterRiskMetricsMonteCarlo(benchmark::State& state) {
    ::setenv("KEZ_NUM_THREADS", "8", 1);
    auto adapter = commodityAdapter();
    adapter->setVolatility(0.25);
    // Turns on VaR and ES and leaves the third metric off; switching it on would add work and make
    // earlier timings incomparable.
    adapter->setMonteCarloMetricsEnabled(true, true, false);
    for (auto _ : state) benchmark::DoNotOptimize(adapter->calculateRiskMetrics());
    ::unsetenv("KEZ_NUM_THREADS");
}
// Wall-clock time, because the simulation is spread over worker threads.
BENCHMARK(BM_CommodityFutureAdapterRiskMetricsMonteCarlo)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace bench_future_adapters
} // namespace
