// Costs of the Python-facing fixed-rate bond classes, called from C++ as the binding calls them (texts
// parsed, handles checked). Release build, one thread:
//     python3 bench/run_topic.py --build build-rel bench_python_bondclasses --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Targets on a five-year semiannual bond: MFixedRateBond short constructor 40 us,
// DirtyPriceFromYieldCHN 15 us, YieldFromCleanPriceCHN 500 us, MDurationCHN 12 us. The Python side,
// with the call floor of the binding on top, is bench_python_bondclasses.py.

#include <benchmark/benchmark.h>

#include "bonds/MBondDerivatives.hpp"
#include "bonds/MFixedRateBond.hpp"
#include "bonds/MFunding.hpp"
#include "bonds/MSwapProducts.hpp"
#include "curves/MCurves.hpp"
#include "time/kezTime.hpp"

namespace {
namespace bench_python_bondclasses {

namespace {

const char* const kSettlement = "2025/03/17";
const char* const kMaturity = "2030/01/15";

// The bonds receive the address of this calendar, so it has to outlive them. A function static
// gives them one that lasts until exit.
kez::MCalendar& calendar() {
    static kez::MCalendar cal;
    return cal;
}

kez::MFixedRateBond& fiveYear() {
    // The argument calls calendar() first, so the calendar is complete before the bond and is
    // destroyed after it. Three benchmarks share this bond and reach it before their loops, which
    // keeps its construction out of their times.
    static kez::MFixedRateBond bond(&calendar(), kSettlement, kMaturity, 2, 0.035, 1);
    return bond;
}

void BM_MFixedRateBond_short_constructor(benchmark::State& state) {
    for (auto _ : state) {
        // The bond is built and destroyed in every iteration, so the time includes its destructor.
        kez::MFixedRateBond bond(&calendar(), kSettlement, kMaturity, 2, 0.035, 1);
        benchmark::DoNotOptimize(&bond);
    }
}
BENCHMARK(BM_MFixedRateBond_short_constructor);

void BM_DirtyPriceFromYieldCHN(benchmark::State& state) {
    kez::MFixedRateBond& bond = fiveYear();
    double y = 0.031;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bond.DirtyPriceFromYieldCHN(y, true));
        // Alternates between two yields so that consecutive calls differ and a result remembered
        // from the last call could not answer the next. The exact comparison works because y takes
        // no values but these two literals.
        y = y == 0.031 ? 0.0311 : 0.031;
    }
}
BENCHMARK(BM_DirtyPriceFromYieldCHN);

void BM_YieldFromCleanPriceCHN(benchmark::State& state) {
    kez::MFixedRateBond& bond = fiveYear();
    double price = 101.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bond.YieldFromCleanPriceCHN(price, true));
        // The price switches between 101.5 and 101.6 for the same reason as the yield above, so
        // the solve does not see the same input twice running.
        price = price == 101.5 ? 101.6 : 101.5;
    }
}
BENCHMARK(BM_YieldFromCleanPriceCHN);

void BM_MDurationCHN(benchmark::State& state) {
    kez::MFixedRateBond& bond = fiveYear();
    double y = 0.031;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bond.MDurationCHN(y));
        // Keeps consecutive inputs different here as well.
        y = y == 0.031 ? 0.0311 : 0.031;
    }
}
BENCHMARK(BM_MDurationCHN);

void BM_MAmortizingBond_constructor(benchmark::State& state) {
    for (auto _ : state) {
        // The schedule texts are lists of date:value pairs separated by semicolons. The three
        // amounts, 0.25, 0.25 and 0.5, add up to 1, so a change to one needs a change to another
        // to keep that total.
        kez::MAmortizingBond bond("2025/01/15", "2030/01/15", "2025/01/15", 2, 0.04, 1, 100.0,
                                  "2027/01/15:0.25;2028/01/15:0.25;2030/01/15:0.5", "2026/01/15:0.045");
        benchmark::DoNotOptimize(&bond);
    }
}
BENCHMARK(BM_MAmortizingBond_constructor);

void BM_MLoanAndDepos_NPV(benchmark::State& state) {
    kez::MYieldCurve curve("2025/01/06",
                           "[\"2026/01/06\",\"2027/01/06\",\"2028/01/06\",\"2030/01/06\",\"2035/01/06\"]",
                           "[0.03,0.031,0.032,0.033,0.034]", 366, 1, 2);
    kez::MLoanAndDepos loan("2025/01/06", "2025/01/06", "2025/01/06", "2027/01/06", 0.03, 1e6, true, false, 1, 4,
                            false, &calendar(), "[\"3M\"]");
    kez::LoanCurveArgument argument;
    // The kind tells which sort of object the pointer refers to, so the two must be set together.
    // The argument holds a plain pointer to the local curve, which therefore has to stay in scope
    // for the whole loop.
    argument.kind = kez::LoanCurveArgument::YieldCurveObject;
    argument.object = &curve;
    // The same argument fills both curve parameters, and the loan is built beforehand, so the time
    // is for pricing alone.
    for (auto _ : state) benchmark::DoNotOptimize(loan.NPV(argument, argument));
}
BENCHMARK(BM_MLoanAndDepos_NPV);

void BM_MCallableBond_build_and_price(benchmark::State& state) {
    kez::MYieldCurve curve("2025/01/06",
                           "[\"2026/01/06\",\"2027/01/06\",\"2028/01/06\",\"2030/01/06\",\"2035/01/06\"]",
                           "[0.03,0.031,0.032,0.033,0.034]", 366, 1, 2);
    kez::MFixedRateBond bond(&calendar(), "2025/01/06", "2030/01/06", 1, 0.04, 1);
    for (auto _ : state) {
        // The callable bond takes the addresses of the bond and the curve, which are declared
        // outside the loop and so outlive it. The three dates pair with the three prices, and the
        // last two lists must match in length as well.
        kez::MCallableBond callable("2025/01/06", &bond, 1, "[\"2027/01/06\",\"2028/01/06\",\"2029/01/06\"]",
                                    "[100,100,100]", &curve, "[\"2026/01/06\",\"2030/01/06\"]", "[0.01,0.01]");
        benchmark::DoNotOptimize(callable.Price(&curve));
    }
}
BENCHMARK(BM_MCallableBond_build_and_price);

void BM_MBondTRS_getCouponCashflowsJson(benchmark::State& state) {
    kez::MBondTRS swap("B1", 1e8, nullptr, "2025/01/15", "2029/01/15", 0.995, 0.012, 0.025, 2, nullptr, 1, 0.02, 1,
                       nullptr);
    // The swap is built once, so the loop times the JSON call and not the construction.
    for (auto _ : state) benchmark::DoNotOptimize(swap.getCouponCashflowsJson());
}
BENCHMARK(BM_MBondTRS_getCouponCashflowsJson);

} // namespace

}  // namespace bench_python_bondclasses
}  // namespace
