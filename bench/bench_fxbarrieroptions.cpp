// FX barrier, digital and double-digital options and forward strips as products: construction and
// pricing together, the nine Greeks of a barrier option, and a strip implied strike on a smile
// engine. S 100, rd 5 %, rf 2 %, sigma 20 %, T = Td = 1 unless said.
#include <benchmark/benchmark.h>

#include <vector>

#include "kez/fxvol/VolatilitySurface.hpp"
#include "kez/options/DigitalOption.hpp"
#include "kez/options/DoubleDigitalOption.hpp"
#include "kez/options/ParForward.hpp"
#include "kez/options/RatioForward.hpp"
#include "kez/options/VanillaBarriers.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace {
namespace bench_fxbarrieroptions {

namespace {

using namespace kez;

// Volatile, so the spot is read afresh each time it is used and the compiler cannot work out a
// price ahead of the run.
volatile double gSpot = 100.0;

// Reads the spot on each call. Both levels, 90 and 95, lie below the spot of 100.
VanillaBarriers downAndOut() {
    return VanillaBarriers(0, 3, 90, 95, 0.2, 1.0, 1.0, 0.05, 0.02, gSpot, 1, 1e6, 0.0, 1, 0, 0.0, 0.0, 0.5826, true,
                           0.0, 0, false, 0);
}

void BM_VanillaBarriersBuildAndPrice(benchmark::State& state) {
    for (auto _ : state) {
        // Built inside the loop on purpose, because construction is part of what is measured.
        VanillaBarriers option = downAndOut();
        benchmark::DoNotOptimize(option.Price(true));
    }
}
BENCHMARK(BM_VanillaBarriersBuildAndPrice);

void BM_VanillaBarriersNineGreeks(benchmark::State& state) {
    // Built once here, so construction stays out of the Greeks' time.
    VanillaBarriers option = downAndOut();
    for (auto _ : state) {
        // The sum has no financial meaning. It makes a single value depend on the nine results, so
        // one DoNotOptimize keeps them all. The reported time covers the nine together.
        double sum = option.Delta(true, false) + option.ForwardDelta(true, false) + option.Gamma(true, false) +
                     option.Vega(true, false) + option.Theta(true, false) + option.Rho(true, false) +
                     option.Phi(true, false) + option.Vanna(true, false) + option.Volga(true, false);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_VanillaBarriersNineGreeks)->Unit(benchmark::kMicrosecond);

void BM_DigitalOptionBuildAndPrice(benchmark::State& state) {
    for (auto _ : state) {
        DigitalOption option(1, 1.0, 1.0, 1, gSpot, 100.0, 0.2, 0.05, 0.02, 1e6, 1, 0.0, 0.0, 0.0, 0);
        benchmark::DoNotOptimize(option.Price(true));
    }
}
BENCHMARK(BM_DigitalOptionBuildAndPrice);

void BM_DoubleDigitalClosedForm(benchmark::State& state) {
    // 2025 has no leap day, so reference + 365 is 15 January 2026, one year on Act/365.
    const Date reference(15, 1, 2025);
    for (auto _ : state) {
        // The levels 90 and 110 lie evenly on either side of the spot of 100.
        DoubleDigitalOption option(reference, reference, reference + 365, reference + 365, 90, 110, 2, 1, gSpot, 0.2,
                                   0.05, 0.02, 1e6, 0.0, 0.0, 0);
        benchmark::DoNotOptimize(option.Price(false));
    }
}
BENCHMARK(BM_DoubleDigitalClosedForm)->Unit(benchmark::kMicrosecond);

void BM_RatioForwardBuildAndPrice(benchmark::State& state) {
    for (auto _ : state) {
        RatioForward forward(7.1, 1, 1.0, 1.0, 7.0, 2.0, 0.02, 0.01, 0.05);
        benchmark::DoNotOptimize(forward.Price());
    }
}
BENCHMARK(BM_RatioForwardBuildAndPrice);

void BM_ParForwardImpliedStrike(benchmark::State& state) {
    // Day serials, with spot two days after the reference date. The expiries are ref + 90, ref +
    // 365 and ref + 730.
    const std::int32_t ref = 45672, spotDate = 45674;
    // Each filled list has three entries, one per expiry, so another expiry means extending every
    // one of them.
    const VolatilitySurface surface(ref, spotDate, 7.10, false, true, 2, 5, 2, {45762, 46037, 46402},
                                    {spotDate + 90, spotDate + 367, spotDate + 732}, {0.05, 0.052, 0.055},
                                    {0.002, 0.003, 0.003}, {0.006, 0.008, 0.009}, {0.004, 0.005, 0.006},
                                    {0.008, 0.01, 0.012}, {0.02, 0.02, 0.021}, {0.01, 0.011, 0.012}, {0, 0, 0},
                                    {1, 1, 1}, {1, 1, 1}, {}, {}, {}, {});
    // The surface is built before the loop, so the time is that of the strike search on a ready
    // surface.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ParForward::StrikeImpliedFromPrice(7.1, 0.0, 1.0, 1.0, surface, 1, DayCounter(1), false, 1e-6, 100));
}
BENCHMARK(BM_ParForwardImpliedStrike)->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace bench_fxbarrieroptions
}  // namespace
