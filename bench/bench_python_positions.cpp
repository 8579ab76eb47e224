// Costs of the Python-facing equity-future position, called from C++ as the binding calls them
// (date texts parsed, codes mapped). Release build, one thread:
//     python3 bench/run_topic.py --build build-rel bench_python_positions --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Target: MEquityFuture built, rates set and every figure read, 10 us.

#include <benchmark/benchmark.h>

#include "options/MPositions.hpp"

namespace {
namespace bench_python_positions {

namespace {

void BM_MEquityFuture_built_with_all_figures(benchmark::State& state) {
    for (auto _ : state) {
        kez::MEquityFuture f("000300", "IF2507", 10, 300, 1, "2025-01-15", "2025-07-15", "2025-07-17", 100.0, 100.5,
                             0.0, 2);
        f.setFundingRate(0.03);
        f.setDividendYield(0.01);
        benchmark::DoNotOptimize(f.FairValue());
        benchmark::DoNotOptimize(f.Price());
        benchmark::DoNotOptimize(f.Basis());
        benchmark::DoNotOptimize(f.Delta());
        benchmark::DoNotOptimize(f.Theta());
        benchmark::DoNotOptimize(f.DV01_Discounting());
        benchmark::DoNotOptimize(f.DV01_Dividend());
        benchmark::DoNotOptimize(f.DV01_Funding());
    }
}
BENCHMARK(BM_MEquityFuture_built_with_all_figures);

} // namespace

}  // namespace bench_python_positions
}  // namespace
