// Speed of the pricing kernels that every option price and implied-volatility search runs through.
#include <benchmark/benchmark.h>

#include <vector>

#include "kez/math/BSVanilla.hpp"
#include "kez/math/ClosedForm.hpp"
#include "kez/math/NormalDistribution.hpp"

namespace {
namespace bench_math {

namespace {

// A spread of arguments across the central region and both tails, so that every branch is timed.
std::vector<double> arguments(double lo, double hi, int count) {
    std::vector<double> xs(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) xs[static_cast<std::size_t>(i)] = lo + (hi - lo) * (i + 0.5) / count;
    return xs;
}

void BM_NormalCdf(benchmark::State& state) {
    const auto xs = arguments(-9.0, 9.0, 1024);
    for (auto _ : state)
        for (double x : xs) benchmark::DoNotOptimize(kez::normalCdf(x));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(xs.size()));
}
BENCHMARK(BM_NormalCdf);

void BM_NormalCdfByErfc(benchmark::State& state) {
    const auto xs = arguments(-9.0, 9.0, 1024);
    for (auto _ : state)
        for (double x : xs) benchmark::DoNotOptimize(kez::normalCdfByErfc(x));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(xs.size()));
}
BENCHMARK(BM_NormalCdfByErfc);

void BM_InverseNormalCdf(benchmark::State& state) {
    const auto ps = arguments(1e-6, 1.0 - 1e-6, 1024);
    for (auto _ : state)
        for (double p : ps) benchmark::DoNotOptimize(kez::inverseNormalCdf(p));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ps.size()));
}
BENCHMARK(BM_InverseNormalCdf);

// One configured calculator and everything a vanilla option reports from it.
void BM_BSVanillaPriceAndGreeks(benchmark::State& state) {
    double K = 90.0;
    for (auto _ : state) {
        const kez::BSVanilla o(0, K, 0.2, 1.0, 1.01, 0.05, 0.02, 100.0);
        benchmark::DoNotOptimize(o.Price());
        benchmark::DoNotOptimize(o.Delta(true));
        benchmark::DoNotOptimize(o.Delta(false));
        benchmark::DoNotOptimize(o.Gamma());
        benchmark::DoNotOptimize(o.Vega());
        benchmark::DoNotOptimize(o.Theta());
        benchmark::DoNotOptimize(o.Rho());
        benchmark::DoNotOptimize(o.Phi());
        benchmark::DoNotOptimize(o.Vanna());
        benchmark::DoNotOptimize(o.Volga());
        K = K < 110.0 ? K + 0.01 : 90.0;
    }
}
BENCHMARK(BM_BSVanillaPriceAndGreeks);

// What an option valuation pays for its price alone: a calculator and one Price.
void BM_BSVanillaPrice(benchmark::State& state) {
    double K = 90.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kez::BSVanilla(0, K, 0.2, 1.0, 1.01, 0.05, 0.02, 100.0).Price());
        K = K < 110.0 ? K + 0.01 : 90.0;
    }
}
BENCHMARK(BM_BSVanillaPrice);

void BM_VolImpliedFromPrice(benchmark::State& state) {
    const double price = kez::BSVanilla(0, 105, 0.23, 0.75, 0.76, 0.03, 0.01, 100).Price();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            kez::BSVanilla::VolImpliedFromPrice(0, 100, 0.75, 0.76, 105, 0.01, 0.03, price, 2.0, 1e-10, 200));
}
BENCHMARK(BM_VolImpliedFromPrice);

void BM_VolImpliedFromForwardPrice(benchmark::State& state) {
    const double price = kez::BSVanilla::UndiscountedOptionPrice(1, 1.2, 1.25, 0.11, 0.5);
    for (auto _ : state)
        benchmark::DoNotOptimize(kez::BSVanilla::VolImpliedFromForwardPrice(1, 1.2, 1.25, 0.5, price, 0.01));
}
BENCHMARK(BM_VolImpliedFromForwardPrice);

// Closed-form inverse of a plain forward delta, as the FX surfaces turn delta quotes into strikes.
void BM_StrikeFromDeltaClosedForm(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            kez::BSVanilla::strikeFromDelta(0.25, 1.25, 0.03, 0.01, 0.11, 0.5, 0.51, 0, 1, false, false, 0.11, 1.24));
}
BENCHMARK(BM_StrikeFromDeltaClosedForm);

// Premium-adjusted deltas go through the Newton search.
void BM_StrikeFromDeltaPremiumAdjusted(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            kez::BSVanilla::strikeFromDelta(0.25, 1.25, 0.03, 0.01, 0.11, 0.5, 0.51, 0, 1, true, false, 0.11, 1.24));
}
BENCHMARK(BM_StrikeFromDeltaPremiumAdjusted);

void BM_DoubleNoTouch(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(kez::DoubleNoTouch(100, 85, 115, 1.0, 0.05, 0.02, 0.2, 0.5, 0.5));
}
BENCHMARK(BM_DoubleNoTouch);

} // namespace

}  // namespace bench_math
}  // namespace
