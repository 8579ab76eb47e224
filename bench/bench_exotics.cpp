// Average-rate options: the daily Monte Carlo on the calling thread (10000 paths of 365 days, 12
// monthly fixings) against the reference loop of the same 3.65 million steps, and the closed forms.
#include <benchmark/benchmark.h>

#include <cmath>

#include "kez/engines/AsianOption.hpp"
#include "kez/engines/AutoCallPay.hpp"
#include "kez/engines/AutoCallProducts.hpp"
#include "kez/engines/MersenneTwister.hpp"
#include "kez/engines/MonteCarloThreads.hpp"
#include "kez/engines/TargetRedemptionForward.hpp"

namespace {
namespace bench_exotics {

namespace {

using namespace kez;

// Paths times days gives the 3.65 million steps of the reference loop. The Asian benchmarks take
// the same path count, so a change here moves both sides of the comparison.
constexpr int kPaths = 10000;
constexpr int kDays = 365;

// Volatile, so each read is a real load and the compiler cannot compute a price in advance from a
// known spot.
volatile double gSpot = 100.0;

void BM_ReferenceDailyLoop10k(benchmark::State& state) {
    // The constant factors of a daily step are computed once outside the loop, which leaves one
    // normal draw, one exponential and two multiplications per step.
    const double growth = std::exp((0.03 - 0.02) / 365.0), vol = 0.2 * std::sqrt(1.0 / 365.0);
    for (auto _ : state) {
        NormalPolarGenerator z;
        // Seeding inside the pass makes every repetition draw the same numbers, so the repetitions
        // differ only by machine noise.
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
// One pass per repetition, five repetitions: the reported mean, median and deviation are taken
// over five single runs, because one run is already long enough to time.
BENCHMARK(BM_ReferenceDailyLoop10k)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

// Keeps the contract the same for all Monte Carlo benchmarks, which vary only the method and the
// path count. The first fixing offset is written -1.0 / 12.0 in floating point; integer division
// would give 0.
AsianOption makeAsian(int method, int paths) {
    return AsianOption(0, 100.0, 0.2, -1.0 / 12.0, 1.0, 1.0, 0.05, 0.02, gSpot, 0.0, 12, 0, 0, 0, method, 1, 1.0, 10,
                       paths);
}

// The option is built once and priced again in each pass, so construction is not part of the time.
void BM_AsianMonteCarloOneThread(benchmark::State& state) {
    AsianOption option = makeAsian(12, kPaths);
    for (auto _ : state) benchmark::DoNotOptimize(option.MonteCarloPrice(0));
}
BENCHMARK(BM_AsianMonteCarloOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

// The default mode (-1, worker threads here), as Price(10) runs it.
void BM_AsianMonteCarloDefaultMode(benchmark::State& state) {
    AsianOption option = makeAsian(10, kPaths);
    for (auto _ : state) benchmark::DoNotOptimize(option.MonteCarloPrice(-1));
}
// Work done on worker threads does not show in the calling thread's CPU time. Wall-clock time
// therefore drives the measurement, and the CPU column counts the whole process.
BENCHMARK(BM_AsianMonteCarloDefaultMode)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly()->UseRealTime()->MeasureProcessCPUTime();

// The option is the same as in the default-mode benchmark and only the argument to MonteCarloPrice
// differs, so the two times compare execution modes.
void BM_AsianEmulatedGpuKernel(benchmark::State& state) {
    AsianOption option = makeAsian(10, kPaths);
    for (auto _ : state) benchmark::DoNotOptimize(option.MonteCarloPrice(3));
}
BENCHMARK(BM_AsianEmulatedGpuKernel)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

// The method is passed twice, to the constructor and to Price, and both take it from the one
// parameter so that they agree. The final 100 is a small path count, since a closed form simulates
// nothing.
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

// Snowball and TARF rules on the CPU path batch, 100000 paths, against the reference loop of the
// same step count.
namespace {

// With 365 days per path this makes 36.5 million steps, ten times the first reference loop.
constexpr int kManyPaths = 100000;

// Same step, seed and growth as the 10000-path loop. Its time is the yardstick for the rule
// benchmarks below, which run the same number of paths and days.
void BM_ReferenceDailyLoop100k(benchmark::State& state) {
    const double growth = std::exp((0.03 - 0.02) / 365.0), vol = 0.2 * std::sqrt(1.0 / 365.0);
    for (auto _ : state) {
        NormalPolarGenerator z;
        z.Seed(1835156588U);
        double sum = 0.0;
        for (int p = 0; p < kManyPaths; ++p) {
            double level = gSpot;
            for (int d = 0; d < kDays; ++d) level *= growth * std::exp(vol * z.Next());
            sum += level;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReferenceDailyLoop100k)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

void BM_SnowballRuleOneThread(benchmark::State& state) {
    std::vector<int> monthly;
    // Multiplying before dividing keeps the months spread over the full year: m = 1 gives day 30,
    // m = 2 gives 60 and m = 12 gives 365. Written as m * (365 / 12), the last observation would
    // fall on day 360.
    for (int m = 1; m <= 12; ++m) monthly.push_back(m * 365 / 12);
    std::vector<int> daily;
    // Days count from 1 to 365, so the start day itself is not observed.
    for (int d = 1; d <= kDays; ++d) daily.push_back(d);
    const AutoCallPay payoff(0.03, 80.0, daily, 103.0, monthly, 0.15, 0.15, 0.0, 1, 100.0, kDays);
    for (auto _ : state) {
        // A fresh simulator with a fixed seed in each pass replays the same paths, so every run
        // does the same work. The payoff is const and can be shared by all passes.
        GBM simulator(0.01, 0.2, 1.0 / 365.0, 1835156588U);
        benchmark::DoNotOptimize(mc::RunMonteCarloOnOneThread(kManyPaths, payoff, simulator, 1.0, gSpot, kDays));
    }
}
BENCHMARK(BM_SnowballRuleOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

void BM_TarfRuleOneThread(benchmark::State& state) {
    std::vector<int> monthly;
    std::vector<double> discounts;
    // Both vectors grow together, so entry i of the discounts belongs to entry i of the fixing
    // days: the first is day 30 with exp(-0.0025), about 0.9975, the last day 365 with about
    // 0.9704.
    for (int m = 1; m <= 12; ++m) {
        monthly.push_back(m * 365 / 12);
        discounts.push_back(std::exp(-0.03 * m / 12.0));
    }
    const TarfPay payoff(100.0, 2.0, 10.0, 1.0, -1, 0.0, discounts, monthly, 0, 100.0);
    for (auto _ : state) {
        GBM simulator(0.01, 0.1, 1.0 / 365.0, 1835156588U);
        benchmark::DoNotOptimize(mc::RunMonteCarloOnOneThread(kManyPaths, payoff, simulator, 1.0, gSpot, kDays));
    }
}
BENCHMARK(BM_TarfRuleOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

} // namespace

// The product's own pricing (one thread): 12 monthly fixings, 100000 paths of 365 days.
namespace {

void BM_TarfProductPriceOneThread(benchmark::State& state) {
    std::vector<double> expirys;
    // The added half day keeps each time clear of a whole-day boundary. For m = 1 the time is 30.5
    // / 365, and multiplying by 365 and rounding down gives 30 even after a small floating-point
    // error; 30 / 365 could come out just under 30.
    for (int m = 1; m <= 12; ++m) expirys.push_back((m * 365 / 12 + 0.5) / 365.0);
    // The same dates are passed for both schedules, and the rate and volatility vectors have 12
    // entries to match the 12 fixings. A different number of fixings means changing all of them.
    const kez::TargetRedemptionForward tarf(100.0, 100.0, 10.0, 2.0, -1, expirys, expirys,
                                            std::vector<double>(12, 0.03), std::vector<double>(12, 0.02),
                                            std::vector<double>(12, 0.1), 0, 1.0, 0.0, kManyPaths);
    for (auto _ : state) benchmark::DoNotOptimize(tarf.Price(0));
}
BENCHMARK(BM_TarfProductPriceOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

} // namespace

// The snowball product's own pricing (one thread, trace off): monthly knock-out and daily knock-in
// observations from dates, 100000 paths of 365 days.
namespace {

void BM_SnowballProductPriceOneThread(benchmark::State& state) {
    const kez::Date valuation(15, 1, 2025);
    // The note runs 365 days from the valuation date, to 15 January 2026, which matches the day
    // count of the rule benchmark. The valuation date also serves as the start of both observation
    // schedules.
    const kez::SnowBall note(valuation, valuation + 365, 100.0, 1, 80.0, kez::Daily, valuation, 1.0, 103.0, 0.15,
                             kez::Monthly, valuation, 0.15, 0.2, 0.03, 0.02, 1.0, kez::Calendar(),
                             kez::DateAdjusterRule::Following, false, false, false, kez::DayCounter(6), kManyPaths);
    for (auto _ : state) benchmark::DoNotOptimize(note.Price(0));
}
BENCHMARK(BM_SnowballProductPriceOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

} // namespace

}  // namespace bench_exotics
}  // namespace
