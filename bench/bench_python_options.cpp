// Costs of the Python-facing vanilla, barrier and digital options, called from C++ as the binding calls
// them (texts parsed, handles confirmed), beside the core calls they wrap. Release build, one thread:
//     python3 bench/run_topic.py --build build-rel bench_python_options --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Targets: MVanillaOption on explicit numbers built and priced <= 15 us; on an FX surface handle built
// and priced <= 30 us; each Greek within 2 us of its core call; MVanillaBarriers on explicit numbers
// built and priced <= 15 us; a static kernel call <= 2 us.

#include <cmath>
#include <limits>

#include <benchmark/benchmark.h>

#include "kez/options/VanillaOption.hpp"
#include "curves/MCurves.hpp"
#include "curves/MFXCurves.hpp"
#include "fxvol/MFXVolSurface.hpp"
#include "options/MBarrierDigitals.hpp"
#include "options/MVanillaOptions.hpp"
#include "time/kezTime.hpp"

namespace {
namespace bench_python_options {

namespace {

// Times vanilla, barrier and digital options in three ways: built and priced afresh on each pass,
// asked for one Greek on an option that already exists, and computed by static functions with no
// object at all. The market with its curves and surface is built once and lends its handles to the
// cases that need them. Each Greek is measured through the wrapper and through the core option
// inside that same wrapper, so the two figures differ only by the way in.
const char* const kRef = "2025-01-15";
const char* const kPillars = "[\"2026-01-15\",\"2027-01-15\",\"2030-01-15\",\"2035-01-15\"]";
// NaN compares unequal to everything, itself included, so code that receives it has to test with
// isnan and not with ==.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The members are built in the order written: surface comes last because it takes the handles of
// both curves, the calendar and the points. Moving it up would read members not yet constructed.
struct Market {
    kez::MCalendar calendar;
    kez::MYieldCurve foreign{kRef, kPillars, "[0.045,0.045,0.045,0.045]", 366, 1, 2};
    kez::MYieldCurve domestic{kRef, kPillars, "[0.02,0.02,0.02,0.02]", 366, 1, 2};
    kez::MFXForwardPointsCurve points{kRef, "[\"1M\",\"3M\",\"6M\",\"1Y\",\"2Y\",\"3Y\"]",
                                      "[-1800,-1800,-1800,-1800,-1800,-1800]", 7.10, 2, calendar.getHandler(),
                                      "USD/CNY", 10000.0};
    // Two tenors, so two rows separated by a semicolon, each with five numbers in the order of the
    // labels: the first row belongs to 3M, the second to 1Y.
    kez::MFXVolSurface surface{kRef,
                               7.10,
                               "[\"3M\",\"1Y\"]",
                               "[\"ATM\",\"25RR\",\"25BF\",\"10RR\",\"10BF\"]",
                               "0.095,0.015,0.004,0.028,0.014;0.10,0.02,0.005,0.035,0.018",
                               foreign.getHandler(),
                               domestic.getHandler(),
                               calendar.getHandler(),
                               0,
                               0,
                               0,
                               points.getHandler(),
                               false,
                               false,
                               "",
                               1,
                               "USD/CNY",
                               2};
};

Market& market() {
    // Built on the first call, which the cases make before their loops, so the cost of the curves
    // and the surface is not timed.
    static Market m;
    return m;
}

void BM_VanillaNumbersBuiltAndPriced(benchmark::State& state) {
    double strike = 100.0;
    for (auto _ : state) {
        // Numbers alone: no date text to parse and no handle, unlike the surface case that
        // follows.
        kez::MVanillaOption option(0, strike, 0.2, 1.0, 1.0, 0.05, 0.02, 100.0, 1, 1e6);
        benchmark::DoNotOptimize(option.Price());
    }
}
BENCHMARK(BM_VanillaNumbersBuiltAndPriced)->Unit(benchmark::kMicrosecond);

void BM_VanillaFXSurfaceBuiltAndPriced(benchmark::State& state) {
    Market& m = market();
    void* surface = m.surface.getHandler();
    void* calendar = m.calendar.getHandler();
    for (auto _ : state) {
        // Five numeric arguments are NaN, and the surface handle is passed beside them. The expiry
        // is one year after kRef, matching the surface's 1Y row before any calendar adjustment.
        kez::MVanillaOption option(0, kRef, "2026-01-15", "2026-01-19", 7.0, surface, "", 1, kNaN, kNaN, kNaN, kNaN,
                                   kNaN, 0.0, calendar);
        benchmark::DoNotOptimize(option.Price());
    }
}
BENCHMARK(BM_VanillaFXSurfaceBuiltAndPriced)->Unit(benchmark::kMicrosecond);

// Each Greek through the wrapper and through the core option it holds.
kez::MVanillaOption& numbersOption() {
    // Takes the same arguments as the built-and-priced case on numbers. One instance serves all
    // six Greek cases, so a change to it moves wrapper and core figures together.
    static kez::MVanillaOption option(0, 100.0, 0.2, 1.0, 1.0, 0.05, 0.02, 100.0, 1, 1e6);
    return option;
}

void BM_WrapperDelta(benchmark::State& state) {
    kez::MVanillaOption& o = numbersOption();
    for (auto _ : state) benchmark::DoNotOptimize(o.Delta(false, true));
}
BENCHMARK(BM_WrapperDelta);

void BM_CoreDelta(benchmark::State& state) {
    // held() is called once, before the loop, so its cost is not in the core figure. The reference
    // stays valid because the option it comes from is static.
    kez::FXOptionBase& o = numbersOption().held("Delta");
    for (auto _ : state) benchmark::DoNotOptimize(o.Delta(false, true));
}
BENCHMARK(BM_CoreDelta);

void BM_WrapperVega(benchmark::State& state) {
    // Delta, Vega and Gamma are all asked with the same two flags, false and true, on both sides;
    // a pair is comparable only while its flags agree.
    kez::MVanillaOption& o = numbersOption();
    for (auto _ : state) benchmark::DoNotOptimize(o.Vega(false, true));
}
BENCHMARK(BM_WrapperVega);

void BM_CoreVega(benchmark::State& state) {
    kez::FXOptionBase& o = numbersOption().held("Vega");
    for (auto _ : state) benchmark::DoNotOptimize(o.Vega(false, true));
}
BENCHMARK(BM_CoreVega);

void BM_WrapperGamma(benchmark::State& state) {
    kez::MVanillaOption& o = numbersOption();
    for (auto _ : state) benchmark::DoNotOptimize(o.Gamma(false, true));
}
BENCHMARK(BM_WrapperGamma);

void BM_CoreGamma(benchmark::State& state) {
    kez::FXOptionBase& o = numbersOption().held("Gamma");
    for (auto _ : state) benchmark::DoNotOptimize(o.Gamma(false, true));
}
BENCHMARK(BM_CoreGamma);

void BM_BarrierNumbersBuiltAndPriced(benchmark::State& state) {
    // Only the calendar is used, but the first call to market() builds the whole market, surface
    // included; this happens before timing starts.
    Market& m = market();
    void* calendar = m.calendar.getHandler();
    for (auto _ : state) {
        // The date texts are parsed again on each pass, so the figure covers parsing,
        // construction, pricing and destruction.
        kez::MVanillaBarriers option(0, 3, "2025-01-02", 100.0, 1, "2026-01-02", "2026-01-02", 90.0, 95.0, 0.05, 0.02,
                                     0.2, 1e6, 0.0, 1, 0, 0.0, 0.0, 0.0, 0.5826, true, calendar, 1, "2025-01-02",
                                     10000);
        benchmark::DoNotOptimize(option.Price());
    }
}
BENCHMARK(BM_BarrierNumbersBuiltAndPriced)->Unit(benchmark::kMicrosecond);

// Without a Unit() call the result is reported in nanoseconds, the library's default, while the
// built-and-priced cases report microseconds.
void BM_StaticDownOutCall(benchmark::State& state) {
    double spot = 100.0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            kez::MVanillaBarriers::dDownOutCall(spot, 90, 95, 3, 0.08, 0.04, 0.25, 0.5, 0.5, nullptr, false));
}
BENCHMARK(BM_StaticDownOutCall);

void BM_StaticCashOrNothingCall(benchmark::State& state) {
    double spot = 100.0;
    // All inputs are plain numbers and no option object is made, so nothing but the function
    // itself is timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(kez::MDigitals::dCashOrNothingCall(spot, 100, 10, 0.05, 0.02, 0.2, 1, 1));
}
BENCHMARK(BM_StaticCashOrNothingCall);

} // namespace

}  // namespace bench_python_options
}  // namespace
