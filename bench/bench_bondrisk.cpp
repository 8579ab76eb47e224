// Bond risk speed on a 10-year semiannual bond and a 20-pillar curve: Z-spread, key-rate durations,
// FRTB deltas, a year's accrual income, and the price from a yield of an amortising bond.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <vector>

#include "kez/bonds/AmortizingBond.hpp"
#include "kez/bonds/BondInstrument.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace {
namespace bench_bondrisk {

using namespace kez;

namespace {

// The bond settles and the curve starts on this one date, so times on both sides run from the same
// zero. Semiannual dates stepped back from maturity fall on 15 June and 15 December, which puts
// settlement midway through a coupon period.
const Date kSettle(15, 3, 2025);
const Date kMaturity(15, 6, 2035);

FixedRateBond chnBond() {
    return FixedRateBond(kSettle, kMaturity, Semiannual, 0.04, INTEREST, Date(), 100.0,
                         DayCounter(DayCounter::Act365Fixed));
}

YieldCurve twentyPillarCurve() {
    std::vector<Date> dates;
    std::vector<double> rates;
    // The pillars run from 200 to 4000 days and the rates from 0.021 to 0.040. Maturity is 3744
    // days after settlement, so the last pillar lies past the final cash flow; a coupon on 15 June
    // 2025, at 92 days, falls before the first pillar.
    for (int i = 1; i <= 20; ++i) {
        dates.push_back(kSettle + 200 * i);
        rates.push_back(0.02 + 0.001 * i);
    }
    YieldCurve curve(kSettle, dates, rates, Continuous, 1, 2);
    // The constructor call above takes no day counter, so it is set here, before the curve is
    // handed out. Act365Fixed is also the day counter of both bonds in these benchmarks.
    curve.m_dayCounter = DayCounter(DayCounter::Act365Fixed);
    return curve;
}

void BM_ZSpread(benchmark::State& state) {
    FixedRateBond bond = chnBond();
    const YieldCurve curve = twentyPillarCurve();
    for (auto _ : state)
        benchmark::DoNotOptimize(bond.ZSpread(0.045, curve));
}
BENCHMARK(BM_ZSpread)->Unit(benchmark::kMicrosecond);

void BM_KeyRateDurationTenTenors(benchmark::State& state) {
    FixedRateBond bond = chnBond();
    const YieldCurve curve = twentyPillarCurve();
    // The 15Y, 20Y and 30Y tenors lie beyond both the maturity, at about 10.25 years, and the last
    // pillar, at about 10.96 years, so the timing includes tenors past the bond's life.
    const std::vector<Period> tenors{Period("6M"), Period("1Y"), Period("2Y"),  Period("3Y"),  Period("5Y"),
                                     Period("7Y"), Period("10Y"), Period("15Y"), Period("20Y"), Period("30Y")};
    for (auto _ : state)
        benchmark::DoNotOptimize(bond.KeyRateDuration(curve, tenors, true));
}
BENCHMARK(BM_KeyRateDurationTenTenors)->Unit(benchmark::kMicrosecond);

void BM_FrtbGirrDeltas(benchmark::State& state) {
    FixedRateBond bond = chnBond();
    const YieldCurve curve = twentyPillarCurve();
    for (auto _ : state)
        benchmark::DoNotOptimize(bond.FrtbGirrDeltas(curve, 1.0));
}
BENCHMARK(BM_FrtbGirrDeltas)->Unit(benchmark::kMicrosecond);

void BM_AmortisingDirtyPriceFromYield(benchmark::State& state) {
    std::vector<PrincipalEntry> principal;
    // Nine entries of 0.1 add up to 0.9; the tenth 15 June is the maturity itself and is not
    // listed.
    for (int y = 2026; y <= 2034; ++y)
        principal.push_back({Date(15, 6, y), 0.1});
    AmortizingBond bond(boost::make_shared<Calendar>(), kSettle, kMaturity, Date(15, 6, 2024), Semiannual, 0.04,
                        DayCounter(DayCounter::Act365Fixed), 100.0, principal, {}, 0, 0, true, false, false, false,
                        Actual);
    for (auto _ : state)
        benchmark::DoNotOptimize(bond.dirtyPriceFromYield(0.045, true, 0, true));
}
BENCHMARK(BM_AmortisingDirtyPriceFromYield)->Unit(benchmark::kMicrosecond);

void BM_AccrualIncomeOverAYear(benchmark::State& state) {
    const BondInstrument view(boost::make_shared<FixedRateBond>(chnBond()));
    // The window is 365 days long and contains the coupon dates 15 June and 15 December 2025, so
    // it is not confined to one coupon period.
    for (auto _ : state)
        benchmark::DoNotOptimize(view.AccrualIncome(kSettle, Date(15, 3, 2026)));
}
BENCHMARK(BM_AccrualIncomeOverAYear)->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace bench_bondrisk
}  // namespace
