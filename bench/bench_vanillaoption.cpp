// The vanilla option: construction with a closed-form price, the closed-form Greeks, the American
// tree and PDE, the American delta by bump and a delta strike from a notation.
#include <benchmark/benchmark.h>

#include "kez/options/VanillaOption.hpp"
#include "kez/time/Calendar.hpp"

namespace {
namespace bench_vanillaoption {

namespace {

using kez::Calendar;
using kez::Date;
using kez::DayCounter;
using kez::VanillaOption;

// Times the option class on each of its pricing routes: closed form, tree and PDE. Where
// construction is part of the question the option is built inside the loop; elsewhere it is built
// once and then asked repeatedly. The closed-form case flips its strike between iterations so that
// two neighbouring ones never price the same inputs. Results go through DoNotOptimize, without
// which the compiler could drop the work. The last case solves a strike from a text delta instead
// of pricing.
void BM_VanillaTimesGivenConstructAndPrice(benchmark::State& state) {
    double K = 100.0;
    for (auto _ : state) {
        VanillaOption o(0, K, 0.2, 1.0, 1.0, 0.05, 0.02, 100.0, 0, 1, 1, 1e6, 10000);
        benchmark::DoNotOptimize(o.Price(1, false));
        K = K == 100.0 ? 100.5 : 100.0;
    }
}
BENCHMARK(BM_VanillaTimesGivenConstructAndPrice);

void BM_VanillaNineClosedFormGreeks(benchmark::State& state) {
    VanillaOption o(0, 100.0, 0.2, 1.0, 1.0, 0.05, 0.02, 100.0, 0, 1, 1, 1e6, 10000);
    // The Greeks are called through the base class, the interface under test here. The option is
    // fixed for the whole loop, so one iteration costs nine Greek calls and no construction.
    kez::FXOptionBase& b = o;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.Delta(true, true));
        benchmark::DoNotOptimize(b.ForwardDelta(true, true));
        benchmark::DoNotOptimize(b.Gamma(false, true));
        benchmark::DoNotOptimize(b.Vega(false, true));
        benchmark::DoNotOptimize(b.Theta(false, true));
        benchmark::DoNotOptimize(b.Rho(false, true));
        benchmark::DoNotOptimize(b.Phi(false, true));
        benchmark::DoNotOptimize(b.Vanna(true, true));
        benchmark::DoNotOptimize(b.Volga(true, true));
    }
}
BENCHMARK(BM_VanillaNineClosedFormGreeks);

void BM_VanillaAmericanTreePrice(benchmark::State& state) {
    // The tenth argument is 4, the same code that Price(4, false) passes below. The ninth is 1
    // here and in the other American cases, and 0 in the European ones.
    VanillaOption o(1, 100.0, 0.2, 1.0, 1.0, 0.05, 0.0, 100.0, 1, 4, 1, 1.0, 10000);
    for (auto _ : state) benchmark::DoNotOptimize(o.Price(4, false));
}
BENCHMARK(BM_VanillaAmericanTreePrice);

void BM_VanillaAmericanPdeConstruction(benchmark::State& state) {
    // Construction sits inside the loop together with the read of the PDE price, so the figure
    // covers both, wherever between them the grid is solved.
    for (auto _ : state) {
        VanillaOption o(1, 100.0, 0.2, 1.0, 1.0, 0.05, 0.0, 100.0, 1, 7, 1, 1.0, 10000);
        benchmark::DoNotOptimize(o.GetPdeAmericanPrice());
    }
}
BENCHMARK(BM_VanillaAmericanPdeConstruction)->Unit(benchmark::kMillisecond);

// Long-dated and volatile, spot far above the strike: the grid's most time steps (1500).
void BM_VanillaAmericanPdeConstructionLongVolatile(benchmark::State& state) {
    for (auto _ : state) {
        VanillaOption o(1, 254.5, 0.67, 20.8, 20.8, 0.15, 0.05, 4173.0, 1, 7, 1, 1.0, 10000);
        benchmark::DoNotOptimize(o.GetPdeAmericanPrice());
    }
}
BENCHMARK(BM_VanillaAmericanPdeConstructionLongVolatile)->Unit(benchmark::kMillisecond);

void BM_VanillaAmericanTreeDeltaByBump(benchmark::State& state) {
    // Same option as in the tree price benchmark, so the two timings can be set against each other
    // to see how many tree valuations one bumped delta costs.
    VanillaOption o(1, 100.0, 0.2, 1.0, 1.0, 0.05, 0.0, 100.0, 1, 4, 1, 1.0, 10000);
    for (auto _ : state) benchmark::DoNotOptimize(o.Delta(true, false));
}
BENCHMARK(BM_VanillaAmericanTreeDeltaByBump);

void BM_Vanilla25DeltaStrikeByNotation(benchmark::State& state) {
    const VanillaOption o(0, Date(15, 1, 2025), 7.10, Date(15, 1, 2026), Date(19, 1, 2026), 7.0, 0.02, 0.045, 0.10,
                          Date(), 7.125, Calendar(), DayCounter(), 0, 1, 1, 1.0, 10000, 0.0, 0, "USD/CNY");
    // StrikeFromNotation is static and takes the option as its source of market data. The option
    // is const and built once, so each iteration repeats the same strike search.
    for (auto _ : state) benchmark::DoNotOptimize(VanillaOption::StrikeFromNotation(o, "25D", "MID", -1.0, -1.0));
}
BENCHMARK(BM_Vanilla25DeltaStrikeByNotation);

} // namespace

}  // namespace bench_vanillaoption
}  // namespace
