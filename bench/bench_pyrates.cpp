// The Python-facing rates classes as Python reaches them: text arguments parsed on every call.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "kez/swaps/VanillaSwap.hpp"
#include "curves/MCurves.hpp"
#include "curves/MFXCurves.hpp"
#include "swaps/MSwaps.hpp"
#include "swaps/MVanillaSwap.hpp"
#include "time/kezTime.hpp"

namespace {
namespace bench_pyrates {

namespace {

// Builds a JSON array of quoted dates, one year apart: a count of 2 gives
// ["2025/06/30","2026/06/30"], and a count of 0 gives [].
std::string pillarDates(int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
        // A quoted date takes 12 characters and the terminator one more, so 16 is enough for
        // four-digit years.
        char date[16];
        std::snprintf(date, sizeof date, "\"%04d/06/30\"", 2025 + i);
        text += (i ? "," : "") + std::string(date);
    }
    return text + "]";
}

// The rates rise by 0.0001 per pillar: 20 values from 0.018 end at 0.0199. std::to_string writes
// six decimals, so finer steps in the rate would be lost.
std::string flatRates(int count, double rate) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::to_string(rate + 0.0001 * i);
    return text + "]";
}

struct Market {
    kez::MCalendar calendar{std::string(), std::string("CNY"), "[\"2025/01/01\",\"2025/10/01\"]"};
    kez::MRateConvention convention{"SHIBOR3M"};
    // The date and rate texts are temporaries that live until the constructor returns. Both counts
    // must stay equal, since the lists pair up by position.
    kez::MYieldCurve discount{"2025/01/02", pillarDates(20).c_str(), flatRates(20, 0.018).c_str(), 366, 1, 2};
    kez::MYieldCurve estimation{"2025/01/02", pillarDates(20).c_str(), flatRates(20, 0.020).c_str(), 366, 1, 2};
    kez::MYieldCurve floatDiscount{"2025/01/02", pillarDates(20).c_str(), flatRates(20, 0.019).c_str(), 366, 1, 2};
};

Market& market() {
    // Held by a pointer that is not deleted, so the handles and references taken from it stay
    // valid until the process ends, whatever the order in which other statics are destroyed.
    static Market* const m = new Market;
    return *m;
}

void BM_TenorSwapAndNPV(benchmark::State& state) {
    Market& m = market();
    // Handles are fetched once, outside the time. They are untyped, so the compiler cannot notice
    // if the curves or the calendar are passed in the wrong order.
    void* conv = m.convention.getHandler();
    void* cal = m.calendar.getHandler();
    void* c1 = m.discount.getHandler();
    void* c2 = m.estimation.getHandler();
    void* c3 = m.floatDiscount.getHandler();
    for (auto _ : state) {
        kez::MVanillaSwap swap("2025-01-02", "2025-01-06", "10Y", 1, conv, 0.02, 1e6, -1, -1, c1, c2, c3, cal);
        benchmark::DoNotOptimize(swap.NPV());
    }
}
BENCHMARK(BM_TenorSwapAndNPV)->Unit(benchmark::kMicrosecond);

// The same swap built straight from core objects: what the wrapper adds is the difference.
void BM_TenorSwapAndNPVCore(benchmark::State& state) {
    Market& m = market();
    // The shared pointers keep the curves alive through the loop, which passes them by
    // dereferencing.
    const boost::shared_ptr<kez::YieldCurve> c1 = m.discount.keeper(), c2 = m.estimation.keeper(),
                                             c3 = m.floatDiscount.keeper();
    const kez::RateConvention& convention = m.convention.convention();
    const kez::Calendar calendar("CNY");
    const std::map<kez::Date, double> none;
    for (auto _ : state) {
        // The two dates and the tenor are still built from text in every iteration, so their
        // parsing is part of this row too and not of the difference.
        kez::VanillaSwap swap(kez::Date("2025-01-02"), kez::Date("2025-01-06"), kez::Period("10Y"), 1, convention,
                              0.02, 1e6, *c1, *c2, *c3, calendar, false, none);
        benchmark::DoNotOptimize(swap.NPV());
    }
}
BENCHMARK(BM_TenorSwapAndNPVCore)->Unit(benchmark::kMicrosecond);

void BM_FortyPeriodColumn(benchmark::State& state) {
    Market& m = market();
    kez::MVanillaSwap swap("2025-01-02", "2025-01-06", "10Y", 1, m.convention.getHandler(), 0.02, 1e6, -1, -1,
                           m.discount.getHandler(), m.estimation.getHandler(), m.floatDiscount.getHandler(),
                           m.calendar.getHandler());
    // Priced once before the loop, so the time covers reading the payment column and neither the
    // build nor this first pricing.
    swap.NPV();
    for (auto _ : state) benchmark::DoNotOptimize(swap.FixedLegPayments());
}
BENCHMARK(BM_FortyPeriodColumn);

void BM_WrapperFXForwardOutright(benchmark::State& state) {
    Market& m = market();
    kez::MFXForwardPointsCurve curve("2025-01-02", "[\"1M\",\"3M\",\"6M\",\"1Y\",\"2Y\"]", "[-90,-260,-520,-1010,-1900]",
                                     7.30, 2, m.calendar.getHandler(), "USD/CNY");
    // The curve is built once, but the date goes in as text, so its handling is in the time of
    // every lookup.
    for (auto _ : state) benchmark::DoNotOptimize(curve.FXForwardOutright("2025-07-07"));
}
BENCHMARK(BM_WrapperFXForwardOutright);

void BM_NelsonSiegelFromSixRates(benchmark::State& state) {
    const char* dates = "[\"2026-01-02\",\"2027-01-04\",\"2028-01-03\",\"2030-01-02\",\"2032-01-02\",\"2035-01-02\"]";
    // The two literals join into one array of six rates, one per date; the comma that ends the
    // first piece is needed.
    const char* rates = "[0.03,0.033174284618383,0.035183532260776,0.03734522446321,0.038313490236263,"
                        "0.038940068356002]";
    for (auto _ : state) {
        kez::MParametricCurve curve("2025-01-02", dates, rates, 1, 1);
        // Passing the address makes the object count as used, so the compiler cannot drop a
        // construction whose result is not read.
        benchmark::DoNotOptimize(&curve);
    }
}
BENCHMARK(BM_NelsonSiegelFromSixRates)->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace bench_pyrates
}  // namespace
