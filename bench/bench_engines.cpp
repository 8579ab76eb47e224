// Option engines and closed forms: the American put on the 800 x 365 implicit grid, 100-step
// binomial trees, the American approximations, single and double barriers and the Asian closed
// forms (S = K = 100, sigma 0.2, T 1 unless said).
#include <benchmark/benchmark.h>

#include "kez/engines/American.hpp"
#include "kez/engines/European.hpp"
#include "kez/engines/FdmVanillaEngine.hpp"
#include "kez/math/AmericanQuadraticApproximation.hpp"
#include "kez/math/AsianClosedForms.hpp"
#include "kez/math/VanillaBarriers.hpp"

namespace {
namespace bench_engines {

namespace {

using namespace kez;

// Inputs read through a volatile so that the compiler cannot fold the call away.
volatile double gSpot = 100.0;

// The engine is constructed in every pass, so the time includes setting up the grid, and no pass
// begins from a grid that was already rolled back. RollBack has to come before Price, which is
// read for the value at the spot.
void BM_FdmAmericanPut800x365(benchmark::State& state) {
    for (auto _ : state) {
        FdmVanillaEngine engine(100, 0.05, 0.0, 0.2, 1.0, 1, 1, 800, 365, 2.0, 1.0, gSpot);
        engine.RollBack();
        benchmark::DoNotOptimize(engine.Price());
    }
}
BENCHMARK(BM_FdmAmericanPut800x365)->Unit(benchmark::kMillisecond);

// A new option object per pass keeps results stored by an earlier pass from shortening a later
// one. The closing 100 is the number of tree steps; the earlier 100 is the strike.
void BM_CrrEuropean100(benchmark::State& state) {
    for (auto _ : state) {
        EuropeanCall option(0.05, 100, 1, 0.2, gSpot, 0.02, 100);
        benchmark::DoNotOptimize(option.PriceEuropeanOptionWithBinomialTree());
    }
}
BENCHMARK(BM_CrrEuropean100)->Unit(benchmark::kMicrosecond);

// Same tree size and volatility as the European benchmark, but a put, and with 0.0 where the call
// passes 0.02.
void BM_CrrAmerican100(benchmark::State& state) {
    for (auto _ : state) {
        AmericanPut option(0.05, 100, 1, 0.2, gSpot, 0.0, 100);
        benchmark::DoNotOptimize(option.PriceAmericanOptionWithBinomialTree());
    }
}
BENCHMARK(BM_CrrAmerican100)->Unit(benchmark::kMicrosecond);

// The volatile spot is read again in each pass, so the compiler cannot treat the call as a
// constant and move it out of the loop.
void BM_BaroneAdesiWhaleyPut(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(dAmericanPut(gSpot, 100, 0.05, 0.05, 0.2, 1, 1));
}
BENCHMARK(BM_BaroneAdesiWhaleyPut);

void BM_JuZhongPut(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(AmericanQuadraticApproximation(gSpot, 100, 0.05, 0.0, 0.2, 1, -1, 5000, 1e-5, 0.01));
}
BENCHMARK(BM_JuZhongPut);

// The barrier at 95 lies below the spot of 100, so the option is still alive at the start and the
// full formula applies, not the knocked-out case.
void BM_DownOutCall(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(dDownOutCall(gSpot, 100, 95, 3, 0.08, 0.04, 0.25, 0.5, 0.5));
}
BENCHMARK(BM_DownOutCall);

// Mirror image of the down-and-out call: the barrier of 105 lies above the spot, so the option has
// not yet knocked in. The remaining numbers are the same.
void BM_UpInPut(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(dUpInPut(gSpot, 100, 105, 3, 0.08, 0.04, 0.25, 0.5, 0.5));
}
BENCHMARK(BM_UpInPut);

// The spot of 100 sits between the barriers at 80 and 120, so neither has been touched at the
// start.
void BM_DoubleBarrierOutCall(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(dDoubleBarrierOutCall(gSpot, 100, 80, 120, 0.1, 0.1, 0.15, 0.25, 0.25));
}
BENCHMARK(BM_DoubleBarrierOutCall);

// The fixing interval is written 1.0 / 12 because the integer division 1 / 12 would give 0. Twelve
// such intervals span exactly the one-year term.
void BM_GeometricAsianFixedStrike(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(GeometricAsianFixedStrike(1, 12, 0, 1.0 / 12, gSpot, 1, 0.05, 0.02, 0.2, 100, 0));
}
BENCHMARK(BM_GeometricAsianFixedStrike);

// Takes the same arguments as the geometric version, so the difference in time comes from the
// averaging formula and not from the inputs.
void BM_ArithmeticAsianFixedStrike(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ArithmeticAsianFixedStrike(1, 12, 0, 1.0 / 12, gSpot, 1, 0.05, 0.02, 0.2, 100, 0));
}
BENCHMARK(BM_ArithmeticAsianFixedStrike);

// The argument list is that of the fixed-strike benchmark without its final 0; the numbers the two
// share are equal.
void BM_GeometricAsianFloatingStrike(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(GeometricAsianFloatingStrike(1, 12, 0, 1.0 / 12, gSpot, 1, 0.05, 0.02, 0.2, 100));
}
BENCHMARK(BM_GeometricAsianFloatingStrike);

void BM_ArithmeticAsianFloatingStrike(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ArithmeticAsianFloatingStrike(1, 12, 0, 1.0 / 12, gSpot, 1, 0.05, 0.02, 0.2, 100));
}
BENCHMARK(BM_ArithmeticAsianFloatingStrike);

// The call and the put below are given identical arguments, so their times can be compared
// directly.
void BM_AsianCallMomentMatched(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            AsianCallMomentMatched(gSpot, 0, 0, 100, 0.05, 0.03, 0.2, 1.0 / 12, 12, 0.03, 0.2, 1, 1));
}
BENCHMARK(BM_AsianCallMomentMatched);

void BM_AsianPutMomentMatched(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            AsianPutMomentMatched(gSpot, 0, 0, 100, 0.05, 0.03, 0.2, 1.0 / 12, 12, 0.03, 0.2, 1, 1));
}
BENCHMARK(BM_AsianPutMomentMatched);

// Here the payoff sets its own strike from the average, so the 100 passed to the two fixed-strike
// functions above drops out. The other inputs are unchanged.
void BM_AsianFloatingCallMomentMatched(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            AsianFloatingCallMomentMatched(gSpot, 0, 0, 0.05, 0.03, 0.2, 1.0 / 12, 12, 0.03, 0.2, 1, 1));
}
BENCHMARK(BM_AsianFloatingCallMomentMatched);

// Continuous averaging has no fixing dates, hence no count of 12 and no interval among the
// arguments.
void BM_GeometricContinuousFixedStrike(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(GeometricContinuousFixedStrike(100, 0.2, gSpot, 0.03, 1));
}
BENCHMARK(BM_GeometricContinuousFixedStrike);

void BM_GeometricContinuousFloatingStrike(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(GeometricContinuousFloatingStrike(0.2, gSpot, 0.03, 1));
}
BENCHMARK(BM_GeometricContinuousFloatingStrike);

} // namespace

}  // namespace bench_engines
}  // namespace
