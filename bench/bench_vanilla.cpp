// Vanilla swaps: building a 10-year swap from a convention, its NPV and fair rate on given
// curves, and a 20-instrument curve of bills, diro futures and swaps with each solver.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <vector>

#include "kez/curves/SwapCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/swaps/VanillaSwapCurveData.hpp"

namespace {
namespace bench_vanilla {

namespace {

using namespace kez;

// Times building, valuing and solving curves for vanilla swaps. One market curve is made on first
// use and handed to each swap, so its cost stays out of the timed loops. Each benchmark prepares
// its convention, swap or instrument set before the loop, and the loop holds just the operation
// being measured. The last benchmark feeds one fixed instrument set to the curve builder and
// switches solver through its range argument.
const Date kRef(15, 1, 2025);
const DayCounter kAct360(DayCounter::Act360);

// A function-local static, so the first call builds the curve and later calls return the same
// object. Rates climb in a straight line with the month count: 0.03 + 0.01 * 12 / 360 = 3.033% at
// one year and 4% at 360 months.
const YieldCurve& curve() {
    static const YieldCurve c = [] {
        std::vector<Date> dates;
        std::vector<double> rates;
        for (int m : {1, 3, 6, 12, 24, 36, 60, 84, 120, 180, 240, 360}) {
            dates.push_back(kRef.Advance(m, Months));
            rates.push_back(0.03 + 0.01 * m / 360.0);
        }
        return YieldCurve(kRef, dates, rates, Continuous, 1, 2);
    }();
    return c;
}

// Returned by value, so a caller may change its copy without touching the other benchmarks, as
// twentyInstruments() does with the start lag. The 3M index matches the quarterly floating period.
RateConvention convention() {
    RateConvention c;
    c.swapStartLag = 2;
    c.fixedFrequency = Semiannual;
    c.floatFrequency = Quarterly;
    c.fixingIndexTenor = Period("3M");
    c.fixDaysBackward = 2;
    c.floatCompounding = false;
    return c;
}

const Calendar& usd() {
    static const Calendar c("USD");
    return c;
}

void BM_BuildTenYearSwap(benchmark::State& state) {
    const RateConvention c = convention();
    for (auto _ : state) {
        VanillaSwap swap(kRef, kRef, Period("10Y"), -1, c, 0.035, 1e6, curve(), curve(), curve(), usd(), true, {});
        benchmark::DoNotOptimize(swap);
    }
}
BENCHMARK(BM_BuildTenYearSwap);

void BM_NPVOnGivenCurves(benchmark::State& state) {
    VanillaSwap swap(kRef, kRef, Period("10Y"), -1, convention(), 0.035, 1e6, curve(), curve(), curve(), usd(), true,
                     {});
    // NPV takes shared pointers, so the static curve is copied to the heap once here, before
    // timing starts. The same pointer fills all three curve arguments.
    const YieldCurvePtr c = boost::make_shared<YieldCurve>(curve());
    for (auto _ : state)
        benchmark::DoNotOptimize(swap.NPV(c, c, c));
}
BENCHMARK(BM_NPVOnGivenCurves);

void BM_FairValue(benchmark::State& state) {
    VanillaSwap swap(kRef, kRef, Period("10Y"), -1, convention(), 0.035, 1e6, curve(), curve(), curve(), usd(), true,
                     {});
    const YieldCurvePtr c = boost::make_shared<YieldCurve>(curve());
    for (auto _ : state)
        benchmark::DoNotOptimize(swap.FairValue(c, c, c, c));
}
BENCHMARK(BM_FairValue);

// Four bills, six diro futures and ten swaps from 2 to 30 years.
CalibrationSetPtr twentyInstruments() {
    auto set = boost::make_shared<CalibrationSet>();
    for (int m : {1, 2, 3, 6})
        set->add(CalibrationInstrumentPtr(new Diro(kAct360, kRef, kRef.Advance(m, Months), 0.03 + 0.0005 * m)));
    // Futures periods join end to end: q = 1 runs from month 6 to month 9, q = 6 from month 21 to
    // month 24. They start where the 6M bill ends and stop before the first swap maturity at 3
    // years. The price for q = 1 is 100 - 3.35 = 96.65.
    for (int q = 1; q <= 6; ++q) {
        const Date start = kRef.Advance(3 * q + 3, Months);
        set->add(CalibrationInstrumentPtr(
            new DiroFuture(kAct360, start, start.Advance(3, Months), 100.0 - (3.3 + 0.05 * q), 0.0)));
    }
    std::vector<Date> maturities;
    std::vector<double> quotes;
    int k = 0;
    for (int y : {3, 4, 5, 6, 7, 8, 10, 12, 15, 20}) {
        maturities.push_back(kRef.Advance(y, Years));
        // The post-increment gives the first maturity 3.6% and adds half a basis point times ten
        // per step, so the tenth, at 20 years, gets 4.05%.
        quotes.push_back(0.036 + 0.0005 * k++);
    }
    RateConvention c = convention();
    c.swapStartLag = 0;
    const VanillaSwapCurveData swaps(kRef, maturities, quotes, c, {}, {}, usd());
    for (const auto& s : swaps.m_instruments)
        set->add(s);
    return set;
}

void BM_TwentyInstrumentCurve(benchmark::State& state) {
    const CalibrationSetPtr set = twentyInstruments();
    // Arg(0) and Arg(1) arrive here as false and true. The set is built once and shared by all
    // iterations, so the loop times curve construction alone.
    const bool global = state.range(0) != 0;
    for (auto _ : state) {
        SwapCurve built(kRef, set, 0, 2, kAct360, global);
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_TwentyInstrumentCurve)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace bench_vanilla
}  // namespace
