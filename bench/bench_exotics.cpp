// Average-rate options: the daily Monte Carlo on the calling thread (10000 paths of 365 days, 12
// monthly fixings) against the reference loop of the same 3.65 million steps, and the closed forms.
#include <benchmark/benchmark.h>

#include <cmath>

#include "kez/engines/AsianOption.hpp"
#include "kez/engines/MersenneTwister.hpp"

namespace {

using namespace kez;

constexpr int kPaths = 10000;
constexpr int kDays = 365;

volatile double gSpot = 100.0;

void BM_ReferenceDailyLoop10k(benchmark::State& state) {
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
}
BENCHMARK(BM_ReferenceDailyLoop10k)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

AsianOption makeAsian(int method, int paths) {
    return AsianOption(0, 100.0, 0.2, -1.0 / 12.0, 1.0, 1.0, 0.05, 0.02, gSpot, 0.0, 12, 0, 0, 0, method, 1, 1.0, 10,
                       paths);
}

void BM_AsianMonteCarloOneThread(benchmark::State& state) {
    AsianOption option = makeAsian(12, kPaths);
    for (auto _ : state) benchmark::DoNotOptimize(option.MonteCarloPrice(0));
}
BENCHMARK(BM_AsianMonteCarloOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

void BM_AsianEmulatedGpuKernel(benchmark::State& state) {
    AsianOption option = makeAsian(10, kPaths);
    for (auto _ : state) benchmark::DoNotOptimize(option.MonteCarloPrice(3));
}
BENCHMARK(BM_AsianEmulatedGpuKernel)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

void closedForm(benchmark::State& state, int method, int averageType) {
    AsianOption option(0, 100.0, 0.2, -1.0 / 12.0, 1.0, 1.0, 0.05, 0.02, gSpot, 0.0, 12, 0, averageType, 0, method, 1,
                       1.0, 10, 100);
    for (auto _ : state) benchmark::DoNotOptimize(option.Price(method, false));
}
void BM_AsianDiscreteClosedForm(benchmark::State& state) { closedForm(state, 1, 0); }
BENCHMARK(BM_AsianDiscreteClosedForm)->Repetitions(5)->ReportAggregatesOnly();
void BM_AsianContinuousGeometric(benchmark::State& state) { closedForm(state, 11, 1); }
BENCHMARK(BM_AsianContinuousGeometric)->Repetitions(5)->ReportAggregatesOnly();
void BM_AsianMomentMatched(benchmark::State& state) { closedForm(state, 13, 0); }
BENCHMARK(BM_AsianMomentMatched)->Repetitions(5)->ReportAggregatesOnly();

} // namespace
