/*
 * Times a fund position's Monte Carlo VaR, its full risk metrics and a scenario reprice. The
 * benchmarks build their adapter through one helper, so they value the same fund on the same 2 %
 * curve and 20 % volatility. The two simulation benchmarks set the worker count in the environment
 * before building anything and clear it after the loop, which keeps the setting from reaching
 * later benchmarks.
 */
#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/deltaone/FundAdapter.hpp"
#include "kez/metrics/risk/PositionVaRCalculators.hpp"
#include "kez/options/Fund.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <cstdlib>
#include <string>

namespace {
namespace bench_fund_positions {

const kez::Date kToday(15, 1, 2025);

boost::shared_ptr<kez::metrics::FundAdapter> makeAdapter() {
    auto fund = boost::make_shared<kez::Fund>("510300", 1, 1000.0, 1, kToday, 1.25, 1.1, 0.0, 1, kez::Calendar(),
                                              kez::DayCounter(kez::DayCounter::Act365Fixed));
    auto adapter = boost::make_shared<kez::metrics::FundAdapter>(fund, "I1", "T1", "P1");
    // Both pillars carry 2 %, so interpolating between them gives 2 % as well.
    adapter->setDiscountCurve(boost::make_shared<kez::YieldCurve>(
        kToday, std::vector<kez::Date>{kez::Date(15, 1, 2026), kez::Date(15, 1, 2030)},
        std::vector<double>{0.02, 0.02}, kez::Continuous, kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR));
    adapter->setVolatility(0.2);
    return adapter;
}

// One point operation: 10,000 paths, each seeding its own Mersenne state, on 8 workers.
void BM_FundVaRPointTenThousandPaths(benchmark::State& state) {
    ::setenv("KEZ_NUM_THREADS", "8", 1);
    const auto adapter = makeAdapter();
    const kez::metrics::FundVaRCalculator calculator{kez::metrics::FundVaRCalculator::VaRConfig()};
    const kez::Period horizon("10D");
    for (auto _ : state) benchmark::DoNotOptimize(calculator.calculateVaR(*adapter, kToday, horizon));
    ::unsetenv("KEZ_NUM_THREADS");
}
// The paths run on worker threads, so wall-clock time is reported; CPU time of the calling thread
// would miss their work.
BENCHMARK(BM_FundVaRPointTenThousandPaths)->Unit(benchmark::kMillisecond)->UseRealTime();

// VaR at 2 levels x 4 horizons: eight simulations of 10,000 paths.
void BM_FundRiskMetricsTwoLevels(benchmark::State& state) {
    ::setenv("KEZ_NUM_THREADS", "8", 1);
    const auto adapter = makeAdapter();
    // Only the first metric is switched on, which is why the other two level lists below are
    // empty.
    adapter->setMonteCarloMetricsEnabled(true, false, false);
    adapter->setConfidenceLevels({0.95, 0.99}, {}, {});
    for (auto _ : state) benchmark::DoNotOptimize(adapter->calculateRiskMetrics());
    ::unsetenv("KEZ_NUM_THREADS");
}
BENCHMARK(BM_FundRiskMetricsTwoLevels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FundReprice(benchmark::State& state) {
    const auto adapter = makeAdapter();
    kez::metrics::UnifiedMarketScenario scenario;
    // The key is the fund code with the prefix FC_. 1.3 against the fund's 1.25 is a 4 % rise.
    scenario.equity_prices["FC_510300"] = 1.3;
    for (auto _ : state) benchmark::DoNotOptimize(adapter->reprice(scenario));
}
BENCHMARK(BM_FundReprice);

} // namespace bench_fund_positions
} // namespace
