#include "kez/bonds/FixedRateBond.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/portfolio/PortfolioBondPFECalculator.hpp"
#include "kez/metrics/portfolio/PortfolioBondVaRCalculator.hpp"

#include "../tests/cpp/support/FixedRateBondPosition.hpp"

#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cstdlib>
#include <string>
#include <vector>

namespace {
namespace bench_portfoliobondrisk {

const kez::Date kVal(15, 1, 2025);

// Bonds of 1 to 30 years on one flat curve (each adapter keeps its own copy of it), every fifth
// held short.
kez::metrics::BondAdapterList portfolio(int count) {
    kez::metrics::BondAdapterList bonds;
    for (int p = 0; p < count; ++p) {
        const int years = 1 + p % 30;
        auto bond = boost::make_shared<kez::FixedRateBond>(kVal, kVal.Advance(years, kez::Years), kez::Annual,
                                                           0.01 + 0.0003 * p, kez::INTEREST, kez::Date(), 100.0,
                                                           kez::DayCounter(kez::DayCounter::Act365Fixed));
        bond->SetFaceValue(1000000.0);
        auto adapter = boost::make_shared<kez::metrics::BondAdapter>(bond, "B" + std::to_string(p));
        adapter->setValuationCurve(kezsupport::flatScenarioCurve(kVal, 0.03));
        if (p % 5 == 4) adapter->setBondQuantityForMetrics(-10000.0);
        bonds.push_back(adapter);
    }
    return bonds;
}

void setWorkers(int workers) {
    if (workers == 0) setenv("KEZ_RUNMODE", "CPU", 1);
    else setenv("KEZ_NUM_THREADS", std::to_string(workers).c_str(), 1);
}

void clearWorkers() {
    unsetenv("KEZ_RUNMODE");
    unsetenv("KEZ_NUM_THREADS");
}

// The VaR curve (1D and 10D) of {bonds, scenarios, workers}; workers 0 runs single-thread. The
// one-worker rows show the cost linear in bonds x scenarios.
void BM_PortfolioBondVaRCurve(benchmark::State& state) {
    const auto bonds = portfolio(static_cast<int>(state.range(0)));
    kez::metrics::PortfolioVaRConfig config;
    config.num_simulations = static_cast<std::int32_t>(state.range(1));
    const kez::metrics::PortfolioBondVaRCalculator calc(config);
    setWorkers(static_cast<int>(state.range(2)));
    for (auto _ : state) benchmark::DoNotOptimize(calc.calculatePortfolioVaRCurve(bonds, kVal));
    clearWorkers();
    state.counters["bond_scenarios_per_s"] = benchmark::Counter(
        static_cast<double>(state.range(0) * state.range(1) * 2), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PortfolioBondVaRCurve)
    ->Args({100, 10000, 8})
    ->Args({100, 10000, 1})
    ->Args({50, 10000, 1})
    ->Args({100, 5000, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The 1Y PFE of one netting set of 100 bonds over 10,000 scenarios on 8 workers.
void BM_PortfolioBondNettingSetPFE(benchmark::State& state) {
    const auto bonds = portfolio(100);
    const kez::metrics::PortfolioBondPFECalculator calc(kez::metrics::PCAConfig(), 0.95, 10000);
    setWorkers(8);
    for (auto _ : state)
        benchmark::DoNotOptimize(calc.calculateNettingSetPFE(bonds, kVal, kVal.Advance(1, kez::Years)));
    clearWorkers();
}
BENCHMARK(BM_PortfolioBondNettingSetPFE)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace bench_portfoliobondrisk
} // namespace
