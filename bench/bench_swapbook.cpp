#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/portfolio/RatePortfolioAdapter.hpp"
#include "kez/metrics/rates/VanillaSwapAdapter.hpp"
#include "kez/swaps/RateConvention.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "swap_bench_market.hpp"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <map>
#include <vector>

namespace {
namespace bench_swapbook {

using bench_swap_market::kVal;

// Swaps of 2 to 20 years, payers and receivers in turn, rates from 1 % up.
std::vector<boost::shared_ptr<kez::metrics::RateInstrument>> book(int count) {
    const auto curve = bench_swap_market::keyPillarCurve(0.025);
    std::vector<boost::shared_ptr<kez::metrics::RateInstrument>> swaps;
    for (int p = 0; p < count; ++p) {
        const auto swap = boost::make_shared<kez::VanillaSwap>(
            kVal, kVal, kVal.Advance(2 + p % 19, kez::Years), p % 2 == 0 ? -1 : 1, bench_swap_market::convention(),
            0.01 + 0.0001 * (p % 50), 1e6 * (1 + p % 7), *curve, *curve, *curve, kez::Calendar(),
            std::map<kez::Date, double>{});
        swaps.push_back(boost::make_shared<kez::metrics::VanillaSwapAdapter>(swap));
    }
    return swaps;
}

// A book's risk records against the sum of its members' own risk calls ({swaps}; argument 1 is 0
// for the book, 1 for the members' calls alone). The book's cost over the members' is the merge.
void BM_SwapBookRiskRecords(benchmark::State& state) {
    const auto swaps = book(static_cast<int>(state.range(0)));
    kez::metrics::RatePortfolioAdapter portfolio("BOOK");
    portfolio.addRateInstruments(swaps);
    const bool members = state.range(1) == 1;
    for (auto _ : state) {
        if (members) {
            for (const auto& swap : swaps) benchmark::DoNotOptimize(swap->calculateRiskMetrics());
        } else {
            benchmark::DoNotOptimize(portfolio.calculateRiskMetrics());
        }
    }
}
BENCHMARK(BM_SwapBookRiskRecords)
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace bench_swapbook
} // namespace
