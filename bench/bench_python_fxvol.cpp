// Costs of the Python-facing FX volatility surface, called from C++ as the binding calls it (texts
// parsed, handles confirmed), beside the core calls it wraps. Release build, one thread:
//     python3 bench/run_topic.py --build build-rel bench_python_fxvol --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Targets: MFXVolSurface form 3 from 8 tenors x 5 quotes within its core construction + 20 us; each
// query within 1 us of its core call.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/math/XMatrix.hpp"
#include "kez/time/Calendar.hpp"
#include "curves/MCurves.hpp"
#include "curves/MFXCurves.hpp"
#include "fxvol/MFXVolSurface.hpp"
#include "time/CalendarOwners.hpp"
#include "time/kezTime.hpp"

namespace {
namespace bench_python_fxvol {

namespace {

// Compares the FX volatility surface reached through its text-and-handle wrapper with the core
// surface underneath. The construction pair builds the same surface from the same market on both
// sides. The query pairs go further and ask one shared surface object, the core side reaching it
// through the wrapper's keeper(). What the core cases can prepare, such as dates, tenors and the
// quote matrix, is converted before their loops, so the difference within a pair shows the
// wrapper's conversions and checks.
const char* const kRef = "2025-01-15";
const char* const kTenors = "[\"1W\",\"1M\",\"2M\",\"3M\",\"6M\",\"9M\",\"1Y\",\"2Y\"]";
// The order of the labels fixes the order of the five numbers in each row that quotesText()
// writes.
const char* const kLabels = "[\"ATM\",\"25RR\",\"25BF\",\"10RR\",\"10BF\"]";
const char* const kPillars = "[\"2026-01-15\",\"2027-01-15\",\"2030-01-15\",\"2035-01-15\"]";

std::string quotesText() {
    std::string text;
    // One row for each of the eight entries of kTenors, so a tenor added there needs a row here.
    // The first row reads "0.090000,0.015,0.004,0.028,0.014", and the first number rises by 0.002
    // a row to 0.104.
    for (int k = 0; k < 8; ++k) {
        if (k > 0) text += ";";
        text += std::to_string(0.09 + 0.002 * k) + ",0.015,0.004,0.028,0.014";
    }
    return text;
}

// The order of the members matters: points takes the calendar's handle in its initialiser, so
// calendar has to be declared, and so built, before it.
struct Market {
    kez::MCalendar calendar;
    kez::MYieldCurve foreign{kRef, kPillars, "[0.045,0.045,0.045,0.045]", 366, 1, 2};
    kez::MYieldCurve domestic{kRef, kPillars, "[0.02,0.02,0.02,0.02]", 366, 1, 2};
    kez::MFXForwardPointsCurve points{kRef, "[\"1M\",\"3M\",\"6M\",\"1Y\",\"2Y\",\"3Y\"]",
                                      "[-1800,-1800,-1800,-1800,-1800,-1800]", 7.10, 2, calendar.getHandler(),
                                      "USD/CNY", 10000.0};
    std::string quotes = quotesText();
};

Market& market() {
    static Market m;
    return m;
}

kez::MFXVolSurface& wrapper() {
    // Calling market() before the static below completes the market first. Statics are destroyed
    // in reverse order, so the market also outlives the surface that was given its handles.
    Market& m = market();
    static kez::MFXVolSurface s(kRef, 7.10, kTenors, kLabels, m.quotes.c_str(), m.foreign.getHandler(),
                                m.domestic.getHandler(), m.calendar.getHandler(), 0, 0, 0, m.points.getHandler(),
                                false, false, "", 1, "USD/CNY", 2);
    return s;
}

void BM_WrapperForm3(benchmark::State& state) {
    Market& m = market();
    // The handles are fetched once, so the loop times the use of them and not the getHandler()
    // calls.
    void* f = m.foreign.getHandler();
    void* d = m.domestic.getHandler();
    void* c = m.calendar.getHandler();
    void* p = m.points.getHandler();
    for (auto _ : state) {
        kez::MFXVolSurface s(kRef, 7.10, kTenors, kLabels, m.quotes.c_str(), f, d, c, 0, 0, 0, p, false, false, "", 1,
                             "USD/CNY", 2);
        // Passing the address makes the object observable, so the compiler cannot drop a
        // construction whose result is not otherwise read.
        benchmark::DoNotOptimize(&s);
    }
}
BENCHMARK(BM_WrapperForm3)->Unit(benchmark::kMicrosecond);

void BM_CoreForm3(benchmark::State& state) {
    Market& m = market();
    // Plain references are enough here, since the static Market goes on owning the curves.
    const kez::YieldCurve& foreign = *m.foreign.keeper();
    const kez::YieldCurve& domestic = *m.domestic.keeper();
    const kez::FXForwardPointsCurve& points = *m.points.keeper();
    // The calendar the wrapper copies, so that both build on the same one.
    const kez::Calendar calendar(*kez::cloneCalendarFromHandle(m.calendar.getHandler(), "bench"));
    // The tenors, labels and quote matrix are converted outside the loop, while the wrapper case
    // does that work on each pass. They must stay equal to kTenors, kLabels and the market's
    // quotes.
    std::vector<kez::Period> tenors;
    for (const char* t : {"1W", "1M", "2M", "3M", "6M", "9M", "1Y", "2Y"}) tenors.emplace_back(t);
    const std::vector<std::string> labels{"ATM", "25RR", "25BF", "10RR", "10BF"};
    const kez::XMatrix quotes(m.quotes);
    const kez::Date ref(kRef);
    for (auto _ : state) {
        kez::FXVolSurface s(ref, 7.10, tenors, labels, quotes, foreign, domestic, calendar, 0, 0, 0, points, false,
                            false, kez::Date(), 1, "USD/CNY", 2);
        benchmark::DoNotOptimize(&s);
    }
}
BENCHMARK(BM_CoreForm3)->Unit(benchmark::kMicrosecond);

void BM_WrapperFXGetVolatility(benchmark::State& state) {
    kez::MFXVolSurface& s = wrapper();
    // The expiry goes in as text on each call, where the core case below passes a ready Date.
    for (auto _ : state) benchmark::DoNotOptimize(s.GetVolatility(7.0, "2026-01-15"));
}
BENCHMARK(BM_WrapperFXGetVolatility);

void BM_CoreFXGetVolatility(benchmark::State& state) {
    // This is the object inside the shared wrapper, not a second surface, so both cases query the
    // same state.
    const kez::FXVolSurface& s = *wrapper().keeper();
    const kez::Date expiry("2026-01-15");
    for (auto _ : state) benchmark::DoNotOptimize(s.GetVolatility(7.0, expiry, 0.0, {}));
}
BENCHMARK(BM_CoreFXGetVolatility);

void BM_WrapperGetStrike(benchmark::State& state) {
    kez::MFXVolSurface& s = wrapper();
    // "25P" is text on both sides of this pair, so reading the label costs both alike; the date is
    // text only here.
    for (auto _ : state) benchmark::DoNotOptimize(s.GetStrike("25P", "2026-01-15"));
}
BENCHMARK(BM_WrapperGetStrike);

void BM_CoreGetStrike(benchmark::State& state) {
    const kez::FXVolSurface& s = *wrapper().keeper();
    const kez::Date expiry("2026-01-15");
    for (auto _ : state) benchmark::DoNotOptimize(s.GetStrike("25P", expiry, 0.0));
}
BENCHMARK(BM_CoreGetStrike);

void BM_WrapperFXGetForward(benchmark::State& state) {
    kez::MFXVolSurface& s = wrapper();
    for (auto _ : state) benchmark::DoNotOptimize(s.GetForward("2026-01-15"));
}
BENCHMARK(BM_WrapperFXGetForward);

void BM_CoreFXGetForward(benchmark::State& state) {
    const kez::FXVolSurface& s = *wrapper().keeper();
    const kez::Date date("2026-01-15");
    for (auto _ : state) benchmark::DoNotOptimize(s.GetForward(date, false, false));
}
BENCHMARK(BM_CoreFXGetForward);

void BM_WrapperGetATMVol(benchmark::State& state) {
    kez::MFXVolSurface& s = wrapper();
    // This date lies between the 6M and 9M tenors, whereas the other queries use 2026-01-15, one
    // year after kRef, where the 1Y tenor falls before any calendar adjustment.
    for (auto _ : state) benchmark::DoNotOptimize(s.GetATMVol("2025-08-04"));
}
BENCHMARK(BM_WrapperGetATMVol);

void BM_CoreGetATMVol(benchmark::State& state) {
    const kez::FXVolSurface& s = *wrapper().keeper();
    const kez::Date date("2025-08-04");
    for (auto _ : state) benchmark::DoNotOptimize(s.GetATMVol(date));
}
BENCHMARK(BM_CoreGetATMVol);

} // namespace

}  // namespace bench_python_fxvol
}  // namespace
