// Costs of the Python-facing basis and cross-currency swap classes as the module calls them (text
// arguments parsed, handles checked), without the interpreter's own call overhead.

#include <benchmark/benchmark.h>

#include <string>

#include "curves/MCurves.hpp"
#include "curves/MFXCurves.hpp"
#include "swaps/MBasisSwap.hpp"
#include "swaps/MCurrencySwapLeg.hpp"
#include "swaps/MSwaps.hpp"
#include "swaps/MXCurrencySwap.hpp"
#include "time/kezTime.hpp"

namespace {
namespace bench_python_swaps {

namespace {

const char* const kRef = "2025-01-02";
// Twenty tenors. The loop in zeros() writes exactly twenty rates to go with them, so the two have
// to change together.
const char* const kTenors =
    "[\"1M\",\"2M\",\"3M\",\"6M\",\"9M\",\"1Y\",\"18M\",\"2Y\",\"3Y\",\"4Y\",\"5Y\",\"6Y\",\"7Y\",\"8Y\",\"9Y\","
    "\"10Y\",\"12Y\",\"15Y\",\"20Y\",\"30Y\"]";

// Returns a JSON array of rates that are linear in the tenor's position, not in time: zeros(0.018,
// 0.0004) runs from 0.018000 to 0.018 + 19 * 0.0004 = 0.025600. std::to_string keeps six decimals,
// enough for these steps.
std::string zeros(double level, double slope) {
    std::string out = "[";
    for (int i = 0; i < 20; ++i) out += (i ? "," : "") + std::to_string(level + slope * i);
    return out + "]";
}

// Members are initialized in the order of their declaration, and that order matters here: the
// curves take the address of calendar, points takes its handle, and conv and cal are read from
// shibor and calendar, so those must come first.
struct Market {
    kez::MCalendar calendar{std::string(), std::string("CNY"), "[\"2025/01/01\",\"2025/10/01\"]"};
    kez::MYieldCurve c1{kRef, kTenors, zeros(0.018, 0.0004).c_str(), 2, &calendar, 1, ""};
    kez::MYieldCurve c2{kRef, kTenors, zeros(0.019, 0.0003).c_str(), 2, &calendar, 1, ""};
    kez::MYieldCurve c3{kRef, kTenors, zeros(0.020, 0.0004).c_str(), 2, &calendar, 1, ""};
    kez::MYieldCurve usd{kRef, kTenors, zeros(0.040, -0.0002).c_str(), 2, &calendar, 1, ""};
    kez::MRateConvention shibor{"SHIBOR3M"};
    kez::MFXForwardPointsCurve points{kRef,        "[\"1M\",\"1Y\",\"5Y\",\"10Y\"]", "[-100,-1000,-5000,-9000]", 7.1, 2,
                                      calendar.getHandler(), "USD/CNY"};
    void* conv = shibor.getHandler();
    void* cal = calendar.getHandler();
};

// Never deleted, so the curves, the calendar and the convention behind the handles exist until the
// process ends.
Market& market() {
    static Market* const m = new Market;
    return *m;
}


// Built from texts and handles, then valued: what one Python line of each does.
void BM_MBasisSwap_TenorForm_NPV(benchmark::State& state) {
    Market& m = market();
    for (auto _ : state) {
        // The curve handles are fetched inside the loop, so those calls are part of the time,
        // while conv and cal were fetched once in Market. c2 fills two of the four curve
        // arguments.
        kez::MBasisSwap swap(kRef, "2025-01-03", "10Y", m.conv, m.conv, m.c1.getHandler(), m.c2.getHandler(),
                             m.c3.getHandler(), m.c2.getHandler(), m.cal, 1e6, 0.001);
        benchmark::DoNotOptimize(swap.NPV());
    }
}
BENCHMARK(BM_MBasisSwap_TenorForm_NPV)->Unit(benchmark::kMicrosecond);

void BM_MBasisSwap_Cashflows_10Y(benchmark::State& state) {
    Market& m = market();
    kez::MBasisSwap swap(kRef, "2025-01-03", "10Y", m.conv, m.conv, m.c1.getHandler(), m.c2.getHandler(),
                         m.c3.getHandler(), m.c2.getHandler(), m.cal, 1e6, 0.001);
    for (auto _ : state) benchmark::DoNotOptimize(swap.Cashflows());
}
BENCHMARK(BM_MBasisSwap_Cashflows_10Y)->Unit(benchmark::kMicrosecond);

void BM_MXCurrencySwap_FromDescriptions_NPV(benchmark::State& state) {
    Market& m = market();
    // The base leg is made from a number, 0.04, and the term leg from a convention name. The swap
    // receives pointers to both, so they are built before it and outlive it, and their cost is not
    // timed.
    kez::MCurrencySwapLeg base(0.04, "SOFR", m.usd.getHandler(), m.cal, 4);
    kez::MCurrencySwapLeg term("SHIBOR3M", m.c1.getHandler(), m.c2.getHandler(), m.cal);
    for (auto _ : state) {
        kez::MXCurrencySwap swap(kRef, "2025-01-03", "2035-01-03", 1e6, &base, &term, 1, 7.1, &m.points, true, true);
        benchmark::DoNotOptimize(swap.NPV(true));
    }
}
BENCHMARK(BM_MXCurrencySwap_FromDescriptions_NPV)->Unit(benchmark::kMicrosecond);

void BM_MXCurrencySwap_BaseLegPVs_40(benchmark::State& state) {
    Market& m = market();
    kez::MCurrencySwapLeg base(0.04, "SOFR", m.usd.getHandler(), m.cal, 4);
    kez::MCurrencySwapLeg term("SHIBOR3M", m.c1.getHandler(), m.c2.getHandler(), m.cal);
    // Built once, with the last two flags false where the valuation benchmark above passes true.
    // The loop times BaseLegPVs alone.
    kez::MXCurrencySwap swap(kRef, "2025-01-03", "2035-01-03", 1e6, &base, &term, 1, 7.1, &m.points, false, false);
    for (auto _ : state) benchmark::DoNotOptimize(swap.BaseLegPVs(true));
}
BENCHMARK(BM_MXCurrencySwap_BaseLegPVs_40)->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace bench_python_swaps
}  // namespace
