// Speed of the FX volatility surface's lookups: a volatility from a kept smile, a smile's first
// build (splines and SABR), the strike of a label and a risk reversal.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/time/Frequency.hpp"

namespace {
namespace bench_fxvollookup {

namespace {

const kez::Date kRef(15, 1, 2025);
const kez::Date kExpiry(15, 1, 2026);

kez::YieldCurve flat(double rate) {
    std::vector<kez::Date> dates;
    for (int years : {1, 2, 5, 10}) dates.push_back(kez::Date(15, 1, 2025 + years));
    return kez::YieldCurve(kRef, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
}

// USD/CNY at 7.10, points -1800, pillars 3M and 1Y quoted as ATM, 25 and 10 delta RR and BF.
kez::FXVolSurface surface(std::int32_t model) {
    std::vector<kez::Period> tenors;
    for (const char* t : {"1M", "3M", "6M", "1Y", "2Y"}) tenors.emplace_back(t);
    const kez::FXForwardPointsCurve points(kRef, tenors, std::vector<double>(tenors.size(), -1800.0), 7.10, 2,
                                           kez::Calendar(), "USD/CNY", 10000.0);
    const kez::XMatrix quotes(std::vector<std::vector<double>>{
        {0.095, 0.10}, {0.015, 0.02}, {0.004, 0.005}, {0.028, 0.035}, {0.014, 0.018}});
    return kez::FXVolSurface(kRef, 7.10, {kez::Period("3M"), kez::Period("1Y")}, {"ATM", "25RR", "25BF", "10RR", "10BF"},
                             quotes, flat(0.045), flat(0.02), kez::Calendar(), 0, 0, model, points, false, false,
                             kez::Date(), 1, "USD/CNY", 2);
}

void BM_GetVolatilityCached(benchmark::State& state) {
    const kez::FXVolSurface s = surface(0);
    double K = 6.5;
    benchmark::DoNotOptimize(s.GetVolatility(K, kExpiry, 0.0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.GetVolatility(K, kExpiry, 0.0));
        K = K < 7.5 ? K + 0.001 : 6.5;
    }
}
BENCHMARK(BM_GetVolatilityCached);

// Every call a new expiry: more expiries than the cache keeps, so each builds its smile.
void firstLookups(benchmark::State& state, std::int32_t model) {
    const kez::FXVolSurface s = surface(model);
    std::int32_t day = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.GetVolatility(7.0, kez::Date(kRef.SerialNumber() + 30 + day), 0.0));
        day = (day + 1) % 1500;
    }
}
void BM_GetVolatilityFirstSpline(benchmark::State& state) { firstLookups(state, 0); }
BENCHMARK(BM_GetVolatilityFirstSpline)->Unit(benchmark::kMicrosecond);
void BM_GetVolatilityFirstSABR(benchmark::State& state) { firstLookups(state, 4); }
BENCHMARK(BM_GetVolatilityFirstSABR)->Unit(benchmark::kMicrosecond);

void BM_GetStrike25PCachedSmile(benchmark::State& state) {
    const kez::FXVolSurface s = surface(0);
    benchmark::DoNotOptimize(s.GetStrike("25P", kExpiry, 0.0));
    for (auto _ : state) benchmark::DoNotOptimize(s.GetStrike("25P", kExpiry, 0.0));
}
BENCHMARK(BM_GetStrike25PCachedSmile)->Unit(benchmark::kMicrosecond);

void BM_GetVolatility25RR(benchmark::State& state) {
    const kez::FXVolSurface s = surface(0);
    const std::string label = "25RR";
    benchmark::DoNotOptimize(s.GetVolatility(label, kExpiry, 0.0));
    for (auto _ : state) benchmark::DoNotOptimize(s.GetVolatility(label, kExpiry, 0.0));
}
BENCHMARK(BM_GetVolatility25RR)->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace bench_fxvollookup
}  // namespace
