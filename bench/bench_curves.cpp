// Curve building and querying: a 20-instrument short-end curve bootstrapped sequentially and
// globally, the three rate queries, and the PV01 bumped-curve set of that curve.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include "kez/curves/PV01Set.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"

namespace {
namespace bench_curves {

namespace {

using namespace kez;

// Day offsets in the benchmarks below count from this date. Benchmark registration only stores the
// functions, so this constant is initialised before any of them runs.
const Date kRef(15, 1, 2025);

// Twenty bills, one a month out to twenty months, rates rising from 2 %.
CalibrationSetPtr twentyBills() {
    auto set = boost::make_shared<CalibrationSet>();
    // The count starts at 1 so that no bill matures on the reference date. i = 1 gives 30 days at
    // 0.0205, and i = 20 gives 600 days at 0.03, which is the last pillar.
    for (int i = 1; i <= 20; ++i)
        set->add(boost::make_shared<Diro>(DayCounter(DayCounter::Act360), kRef,
                                          kRef + static_cast<std::int64_t>(30 * i), 0.02 + 0.0005 * i));
    return set;
}

void BM_BootstrapSequential20(benchmark::State& state) {
    const CalibrationSetPtr set = twentyBills();
    // The instrument set is shared by all passes while the curve is constructed and destroyed in
    // each one, so the time covers the whole bootstrap but not the making of the bills.
    for (auto _ : state) {
        SwapCurve curve(kRef, set, 1, 2, DayCounter(DayCounter::ActActISDA), false);
        benchmark::DoNotOptimize(curve.m_variables.data());
    }
}
BENCHMARK(BM_BootstrapSequential20)->Unit(benchmark::kMicrosecond);

// Differs from the sequential benchmark only in the last constructor argument, so the two times
// compare the two solving methods on equal input.
void BM_BootstrapGlobal20(benchmark::State& state) {
    const CalibrationSetPtr set = twentyBills();
    for (auto _ : state) {
        SwapCurve curve(kRef, set, 1, 2, DayCounter(DayCounter::ActActISDA), true);
        benchmark::DoNotOptimize(curve.m_variables.data());
    }
}
BENCHMARK(BM_BootstrapGlobal20)->Unit(benchmark::kMicrosecond);

// The curve is built on the first call and lives until exit, so the returned reference stays
// valid. Callers fetch it ahead of their timed loop, which keeps the bootstrap out of the query
// times.
const SwapCurve& builtCurve() {
    static const SwapCurve curve(kRef, twentyBills(), 1, 2, DayCounter(DayCounter::ActActISDA), false);
    return curve;
}

void BM_DiscountFactor(benchmark::State& state) {
    const SwapCurve& curve = builtCurve();
    std::int64_t day = 0;
    for (auto _ : state) {
        // Offsets run from 1 to 600 and then wrap: day 599 asks for 600, the last bill's maturity,
        // and day 600 asks for 1 again. No query goes past the last pillar.
        benchmark::DoNotOptimize(curve.DiscountFactor(kRef + (1 + day % 600)));
        ++day;
    }
}
BENCHMARK(BM_DiscountFactor);

void BM_ZeroRate(benchmark::State& state) {
    const SwapCurve& curve = builtCurve();
    const DayCounter none(DayCounter::NONE);
    std::int64_t day = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.ZeroRate(kRef + (1 + day % 600), none));
        ++day;
    }
}
BENCHMARK(BM_ZeroRate);

void BM_ForwardRate(benchmark::State& state) {
    const SwapCurve& curve = builtCurve();
    const DayCounter act360(DayCounter::Act360);
    std::int64_t day = 0;
    for (auto _ : state) {
        // The modulus is 500 here because the period ends 91 days later: the latest start is 500,
        // the latest end 591, still inside the 600 days of bills.
        const Date start = kRef + (1 + day % 500);
        benchmark::DoNotOptimize(curve.ForwardRate(start, start + 91, act360, false, NoFrequency));
        ++day;
    }
}
BENCHMARK(BM_ForwardRate);

void BM_PV01Set20(benchmark::State& state) {
    const auto curve =
        boost::make_shared<SwapCurve>(kRef, twentyBills(), 1, 2, DayCounter(DayCounter::ActActISDA), false);
    for (auto _ : state) {
        PV01_Set set(curve, {0.0, 0.0001}, false);
        benchmark::DoNotOptimize(set.m_bumpedUpCurves.data());
    }
}
BENCHMARK(BM_PV01Set20)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// The query without the date arithmetic: the time is given.
void BM_DiscountFactorAtTime(benchmark::State& state) {
    const SwapCurve& curve = builtCurve();
    std::int64_t day = 0;
    for (auto _ : state) {
        // Same 1 to 600 day cycle as the date query, turned into years by a floating-point
        // division, so times run from about 0.0027 to 1.644.
        benchmark::DoNotOptimize(curve.DiscountFactor(static_cast<double>(1 + day % 600) / 365.0));
        ++day;
    }
}
BENCHMARK(BM_DiscountFactorAtTime);

} // namespace

}  // namespace bench_curves
}  // namespace
