// Fixed-rate bond speed: construction, price from yield, yield from price and value on a curve of
// a 10-year semiannual bond.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <vector>

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace {
namespace bench_bonds {

using namespace kez;

namespace {

const Date kSettle(15, 3, 2025);
const Date kMaturity(15, 6, 2035);

// The calendar is made on the first call and shared by every bond from generalBond, so
// BM_ConstructGeneral pays for its allocation at most once and not in each iteration.
boost::shared_ptr<Calendar> calendar() {
    static const auto c = boost::make_shared<Calendar>();
    return c;
}

FixedRateBond generalBond() {
    return FixedRateBond(calendar(), kSettle, kMaturity, Semiannual, 0.04, DayCounter(DayCounter::ActActICMA));
}

// This takes the constructor without a calendar, while generalBond takes the one with a calendar
// and ActActICMA. The two construction timings therefore compare different constructor paths on
// the same dates and coupon.
FixedRateBond chnBond() {
    return FixedRateBond(kSettle, kMaturity, Semiannual, 0.04, INTEREST, Date(), 100.0,
                         DayCounter(DayCounter::Act365Fixed));
}

boost::shared_ptr<YieldCurve> twentyPillarCurve() {
    std::vector<Date> dates;
    std::vector<double> rates;
    // Pillar i sits 200 * i days out at 0.02 + 0.001 * i: the first is 200 days at 0.021, the last
    // 4000 days at 0.040. The bond matures 3744 days after settlement, inside the last pillar.
    for (int i = 1; i <= 20; ++i) {
        dates.push_back(kSettle + 200 * i);
        rates.push_back(0.02 + 0.001 * i);
    }
    auto curve = boost::make_shared<YieldCurve>(kSettle, dates, rates, Continuous, 1, 2);
    // The day counter has to be set while the pointer is still to a mutable curve and before
    // pricing, since the constructor call does not supply one.
    curve->m_dayCounter = DayCounter(DayCounter::Act365Fixed);
    return curve;
}

void BM_ConstructGeneral(benchmark::State& state) {
    for (auto _ : state) {
        // The bond is created and destroyed inside the loop, so the figure covers destruction as
        // well. Passing the size of its cash flow strip to DoNotOptimize keeps the result in use.
        FixedRateBond bond = generalBond();
        benchmark::DoNotOptimize(bond.m_interestCashFlows.Size());
    }
}
BENCHMARK(BM_ConstructGeneral);

void BM_ConstructCHN(benchmark::State& state) {
    for (auto _ : state) {
        FixedRateBond bond = chnBond();
        benchmark::DoNotOptimize(bond.m_interestCashFlows.Size());
    }
}
BENCHMARK(BM_ConstructCHN);

void BM_DirtyPriceFromYield(benchmark::State& state) {
    FixedRateBond bond = generalBond();
    double y = 0.04;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bond.DirtyPrice(y));
        // The barrier makes the compiler assume that reachable memory has changed, so it cannot
        // carry a price over from the previous pass.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirtyPriceFromYield);

void BM_YieldFromDirtyPrice(benchmark::State& state) {
    FixedRateBond bond = generalBond();
    for (auto _ : state)
        benchmark::DoNotOptimize(bond.Yield(99.0));
}
BENCHMARK(BM_YieldFromDirtyPrice);

void BM_YieldFromDirtyPriceCHN(benchmark::State& state) {
    FixedRateBond bond = chnBond();
    for (auto _ : state)
        benchmark::DoNotOptimize(bond.YieldFromDirtyPriceCHN(99.0, true));
}
BENCHMARK(BM_YieldFromDirtyPriceCHN);

void BM_PriceOnTwentyPillarCurve(benchmark::State& state) {
    FixedRateBond bond = generalBond();
    const auto curve = twentyPillarCurve();
    for (auto _ : state)
        benchmark::DoNotOptimize(bond.Price(curve));
}
BENCHMARK(BM_PriceOnTwentyPillarCurve);

void BM_PriceOnTwentyPillarCurveWithSpread(benchmark::State& state) {
    FixedRateBond bond = generalBond();
    // The spread is put on the bond once, outside the timed loop. Bond and curve otherwise match
    // BM_PriceOnTwentyPillarCurve, so the gap between the two timings is the cost of the spread.
    bond.ZeroRateSpread(0.01);
    const auto curve = twentyPillarCurve();
    for (auto _ : state)
        benchmark::DoNotOptimize(bond.Price(curve));
}
BENCHMARK(BM_PriceOnTwentyPillarCurveWithSpread);

} // namespace

}  // namespace bench_bonds
}  // namespace
