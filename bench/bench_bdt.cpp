// Black-Derman-Toy tree: the fit and valuation of a callable bond, and the option-adjusted
// spread search on a built tree.

#include <vector>

#include <benchmark/benchmark.h>

#include "kez/rateoptions/BDTTree.hpp"

namespace {
namespace bench_bdt {

namespace {

// A 5-year 5 % semiannual bond callable at par at years 1 to 4, on zero yields 4 / 4.5 / 5 %
// with a 15 % short-rate volatility, 50 lattice points.
kez::BDTTree callableBond() {
    return kez::BDTTree(0.05, 2, 5.0, 1, false, 100.0, std::vector<double>(4, 100.0), {1.0, 2.0, 3.0, 4.0},
                        {1.0, 2.0, 5.0}, {0.04, 0.045, 0.05}, {0.15, 0.15, 0.15}, 0, 0, 0.04, 0.15, 0.01, 1.0, 0.0, 50,
                        {true});
}

void BM_BDTTreeCallableBond(benchmark::State& state) {
    for (auto _ : state) {
        kez::BDTTree tree = callableBond();
        benchmark::DoNotOptimize(tree.Price());
    }
}
BENCHMARK(BM_BDTTreeCallableBond)->Unit(benchmark::kMicrosecond);

void BM_BDTOptionAdjustSpread(benchmark::State& state) {
    const kez::BDTTree built = callableBond();
    for (auto _ : state) {
        // A copy shares the fitted model and starts from the built tree's empty caches, so every
        // iteration searches.
        kez::BDTTree tree = built;
        benchmark::DoNotOptimize(tree.OptionAdjustSpread(99.0, 1e-6, 100));
    }
}
BENCHMARK(BM_BDTOptionAdjustSpread)->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace bench_bdt
}  // namespace
