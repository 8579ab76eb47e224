// The risk adapters' calls as a caller makes them, beside what they stand for: a plain bond's
// risk records against its valuation, and a ten-year swap's valuation and risk records against the
// peer's NPV and a central one-basis-point bump (bench_quantlib_peer.py, "10Y receiver" rows).
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/rates/VanillaSwapAdapter.hpp"
#include "kez/swaps/RateConvention.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/time/DayCounter.hpp"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <map>
#include <vector>

namespace {
namespace bench_riskadapter_records {

const kez::Date kVal(15, 1, 2025);

// Continuous zero rates at 12 dated pillars out to 30 years.
boost::shared_ptr<kez::YieldCurve> flatContinuous(double rate) {
    std::vector<kez::Date> dates;
    for (int m : {1, 3, 6, 12, 24, 36, 60, 84, 120, 180, 240, 360}) dates.push_back(kVal.Advance(m, kez::Months));
    return boost::make_shared<kez::YieldCurve>(kVal, dates, std::vector<double>(dates.size(), rate), kez::Continuous,
                                               kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
}

// A receiver of 3.5 % annual Act/365 against 3M quarterly Act/360 on 1e7 from the valuation date,
// on one flat 3 % curve in every role.
boost::shared_ptr<kez::metrics::VanillaSwapAdapter> tenYearReceiver() {
    kez::RateConvention c;
    c.swapStartLag = 0;
    c.fixedFrequency = kez::Annual;
    c.floatFrequency = kez::Quarterly;
    c.fixedDayCount = kez::DayCounter(kez::DayCounter::Act365Fixed);
    c.floatDayCount = kez::DayCounter(kez::DayCounter::Act360);
    c.fixingDayCounter = kez::DayCounter(kez::DayCounter::Act360);
    c.fixingIndexTenor = kez::Period("3M");
    c.fixingMethod = 1;
    c.fixInAdvance = true;
    c.fixDaysBackward = 0;
    c.floatCompounding = false;
    c.floatCompoundingFrequency = kez::NoFrequency;
    c.forwardRateCompoundingFrequency = kez::NoFrequency;
    c.marginBps = 0.0;
    const auto curve = flatContinuous(0.03);
    const auto swap = boost::make_shared<kez::VanillaSwap>(kVal, kVal, kVal.Advance(10, kez::Years), 1, c, 0.035, 1e7,
                                                           *curve, *curve, *curve, kez::Calendar(),
                                                           std::map<kez::Date, double>{});
    return boost::make_shared<kez::metrics::VanillaSwapAdapter>(swap);
}

void BM_SwapAdapterTenYearValuationRecords(benchmark::State& state) {
    const auto adapter = tenYearReceiver();
    for (auto _ : state) benchmark::DoNotOptimize(adapter->calculateValuationMetrics());
}
BENCHMARK(BM_SwapAdapterTenYearValuationRecords)->Unit(benchmark::kMicrosecond);

void BM_SwapAdapterTenYearRiskRecords(benchmark::State& state) {
    const auto adapter = tenYearReceiver();
    for (auto _ : state) benchmark::DoNotOptimize(adapter->calculateRiskMetrics());
}
BENCHMARK(BM_SwapAdapterTenYearRiskRecords)->Unit(benchmark::kMicrosecond);

// Both calls, as the 1.88x compares them with the peer's three NPVs.
// Medians, before and after the swap's curves that give the same numbers were valued and bumped as
// one, the records laid out in place and the bumped copies' factors found by a walk over the nodes
// (same records to the bit), the two builds by turns on a loaded machine (load 10-16): valuation
// 9.4-10.6 us -> 3.3-4.3 us, risk 39-41 -> 27-30 us, both 51-54 -> 32-34 us (up to 45 us at
// load 24).
// Then the reset-rate DV01's two pillar curves made one curve on the stack, bumped without a
// copy of the given curve (same records), the two libraries by turns at load 9-12: risk 24-30 ->
// 21-26 us, both 28-34 -> 25-31 us (valuation unchanged, 3.5-6 us on either).
// Then the two values of each leg's PVBP discounted on one set of factors, and the swap's NPV,
// leg values and par rate read from its kept leg tables in place (same records), the two libraries
// by turns, 15 rounds at load 7-8: valuation 6.2 -> 5.8 us, risk 35.5 -> 32.7 us, both 42.0 ->
// 39.4 us (fastest rounds 4.1 -> 3.4, 26.8 -> 19.8, 30.3 -> 24.0 us). Then the bumped curves
// read at the leg plans' kept times (same records), by turns, 12 rounds at load 14: valuation
// 3.43 -> 3.23 us, risk 19.9 -> 18.1 us, both 23.7 -> 20.8 us. Then the descriptions copied at their
// known lengths and the floating leg plan's scratch on the stack (same records), by turns, four
// runs of five repetitions at load 2.3-4.9: valuation 3.09 -> 2.99 us, risk 17.7 -> 16.5 us, both
// 20.9 -> 20.0 us.
void BM_SwapAdapterTenYearValuationAndRiskRecords(benchmark::State& state) {
    const auto adapter = tenYearReceiver();
    for (auto _ : state) {
        benchmark::DoNotOptimize(adapter->calculateValuationMetrics());
        benchmark::DoNotOptimize(adapter->calculateRiskMetrics());
    }
}
BENCHMARK(BM_SwapAdapterTenYearValuationAndRiskRecords)->Unit(benchmark::kMicrosecond);

// A plain five-year 3 % annual bond on a flat 3 % curve, with the adapter's defaults (the VaR and
// ES records of three levels and four horizons over 5,000 scenarios). Target: the risk call at
// most 20 times the valuation call. Wall time: the simulation runs on the run mode's workers.
// Medians of ten interleaved rounds (CPU time, one worker: the run is too small for more), before
// and after the value check took the PV figure alone instead of the whole valuation, a one-worker
// run stopped reading the processor count, the draw vectors were built in registers and the
// tails were ordered by bucket (same records to the bit), load 6-14: valuation 43.8 -> 44.3 us,
// risk 960 -> 824 us, risk / valuation 21.0 -> 18.4 (the Python calls, five-year bond on a
// three-pillar curve: 17.4 -> 14.2).
kez::metrics::BondAdapter& fiveYearBond() {
    static kez::metrics::BondAdapter adapter(boost::make_shared<kez::FixedRateBond>(
        kVal, kez::Date(15, 1, 2030), kez::Annual, 0.03, kez::INTEREST, kez::Date(), 100.0,
        kez::DayCounter(kez::DayCounter::Act365Fixed)));
    adapter.setValuationCurve(flatContinuous(0.03));
    return adapter;
}

void BM_BondAdapterFiveYearValuationRecords(benchmark::State& state) {
    const kez::metrics::BondAdapter& adapter = fiveYearBond();
    for (auto _ : state) benchmark::DoNotOptimize(adapter.calculateValuationMetrics());
}
BENCHMARK(BM_BondAdapterFiveYearValuationRecords)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BondAdapterFiveYearRiskRecords(benchmark::State& state) {
    const kez::metrics::BondAdapter& adapter = fiveYearBond();
    for (auto _ : state) benchmark::DoNotOptimize(adapter.calculateRiskMetrics());
}
BENCHMARK(BM_BondAdapterFiveYearRiskRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace bench_riskadapter_records
} // namespace
