// Daily Monte Carlo: the European option over 100000 paths of 365 daily steps on the calling thread
// (mode 0), on worker threads (mode 1) and in the CPU emulation of the GPU kernel, each against the
// reference loop of the same 36.5 million steps (one polar normal, one exp, one multiply).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "kez/engines/European.hpp"
#include "kez/engines/GpuPricer.hpp"
#include "kez/engines/MersenneTwister.hpp"

namespace {
namespace bench_montecarlo {

namespace {

using namespace kez;

constexpr int kPaths = 100000;
constexpr int kDays = 365;

volatile double gSpot = 100.0;

void BM_ReferenceDailyLoop(benchmark::State& state) {
    const double growth = std::exp((0.03 - 0.02) / 365.0), vol = 0.2 * std::sqrt(1.0 / 365.0);
    for (auto _ : state) {
        NormalPolarGenerator z;
        z.Seed(1835156588U);
        double sum = 0.0;
        for (int p = 0; p < kPaths; ++p) {
            double level = gSpot;
            for (int d = 0; d < kDays; ++d) level *= growth * std::exp(vol * z.Next());
            sum += level;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPaths * kDays);
}
BENCHMARK(BM_ReferenceDailyLoop)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

void europeanMode(benchmark::State& state, int mode) {
    for (auto _ : state) {
        EuropeanCall option(0.05, 100, 1.0, 0.2, gSpot, 0.02, 10);
        benchmark::DoNotOptimize(option.PriceEuropeanOptionWithMonteCarlo(kPaths, mode));
    }
    state.SetItemsProcessed(state.iterations() * kPaths * kDays);
}

void BM_EuropeanMonteCarloMode0(benchmark::State& state) { europeanMode(state, 0); }
BENCHMARK(BM_EuropeanMonteCarloMode0)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

void BM_EuropeanMonteCarloMode1(benchmark::State& state) { europeanMode(state, 1); }
BENCHMARK(BM_EuropeanMonteCarloMode1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly()->UseRealTime();

// The default mode (-1) under KEZ_RUNMODE=SINGLETHREAD, as a risk job that runs one pricing per
// worker sets it: wall and process CPU time agree when the pricing stays on one thread.
void BM_EuropeanMonteCarloDefaultModeSingleThread(benchmark::State& state) {
    setenv("KEZ_RUNMODE", "SINGLETHREAD", 1);
    europeanMode(state, -1);
    unsetenv("KEZ_RUNMODE");
}
BENCHMARK(BM_EuropeanMonteCarloDefaultModeSingleThread)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly()->UseRealTime()->MeasureProcessCPUTime();

void BM_EmulatedEuropeanPricer(benchmark::State& state) {
    const cmc::GBM_GPU gbm{static_cast<float>(std::exp(0.01 / 365.0)), static_cast<float>(0.2 * std::sqrt(1.0 / 365.0))};
    const EuropeanGpuParams record{true, 100.0f};
    DeviceAccumulator accumulator;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            PriceEuropeanOnGpu(accumulator, kPaths, record, gbm, std::exp(-0.05), gSpot, kDays, GpuBackend::Emulated));
    state.SetItemsProcessed(state.iterations() * kPaths * kDays);
}
BENCHMARK(BM_EmulatedEuropeanPricer)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

} // namespace

}  // namespace bench_montecarlo
}  // namespace
