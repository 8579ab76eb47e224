// Bond future, loan, total-return swap and repo speed: conversion factor, cheapest deliverable and
// fair value on five 10-year deliverables, a 5-year quarterly floating loan's value, either
// total-return swap's value over 5 years and a repo's construction.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <vector>

#include "kez/bonds/BondFuture.hpp"
#include "kez/bonds/BondTotalReturnSwap.hpp"
#include "kez/bonds/LoanAndDepos.hpp"
#include "kez/bonds/RepurchaseProduct.hpp"
#include "kez/bonds/TotalReturnSwap.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace {
namespace bench_bondext {

using namespace kez;

namespace {

const Date kToday(10, 1, 2025);

boost::shared_ptr<Calendar> calendar() {
    // The function-local static is built on the first call and lives until the program ends, so
    // all instruments here share one calendar and its creation is not repeated in later
    // benchmarks.
    static const auto c = boost::make_shared<Calendar>();
    return c;
}

boost::shared_ptr<YieldCurve> twentyPillarCurve() {
    std::vector<Date> dates;
    std::vector<double> rates;
    // Pillars 200 days apart reach 4000 days, almost 11 years, which is past the longest
    // deliverable, February 2035. Rates rise from 2.1 % to 4 %.
    for (int i = 1; i <= 20; ++i) {
        dates.push_back(kToday + 200 * i);
        rates.push_back(0.02 + 0.001 * i);
    }
    auto curve = boost::make_shared<YieldCurve>(kToday, dates, rates, Continuous, 1, 2);
    curve->m_dayCounter = DayCounter(DayCounter::Act365Fixed);
    return curve;
}

FixedRateBondPtr deliverable(double coupon, const Date& maturity) {
    return boost::make_shared<FixedRateBond>(calendar(), kToday, maturity, Semiannual, coupon,
                                             DayCounter(DayCounter::ActActICMA));
}

BondFuture future() {
    BondFuture f(calendar(), kToday, Period("10Y"), Date(1, 3, 2025), 0.03, 2, DayCounter(DayCounter::ActActICMA),
                 1e7);
    // The five bonds mature between May 2034 and February 2035. Their coupons lie on both sides of
    // the 3 % given to the future, from 2.25 to 3.5 %, with one exactly on it, so the choice of
    // the cheapest has distinct candidates.
    f.SetDeliverableBonds({deliverable(0.025, Date(15, 8, 2034)), deliverable(0.03, Date(15, 11, 2034)),
                           deliverable(0.0275, Date(15, 2, 2035)), deliverable(0.0225, Date(15, 5, 2034)),
                           deliverable(0.035, Date(15, 9, 2034))});
    return f;
}

void BM_ConversionFactor(benchmark::State& state) {
    const BondFuture f = future();
    // The first deliverable is taken out before the loop, so the timing covers the conversion
    // factor of one bond and not the lookup.
    const FixedRateBondPtr bond = f.m_deliverableBonds.front();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.ConversionFactor(bond, Date()));
}
BENCHMARK(BM_ConversionFactor);

void BM_CheapestToDeliver(benchmark::State& state) {
    // The future and its basket are built once. Each iteration repeats the search over the same
    // five bonds and the same curve.
    const BondFuture f = future();
    const auto curve = twentyPillarCurve();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.CheapestToDeliver(curve, Date()));
}
BENCHMARK(BM_CheapestToDeliver);

void BM_BondFutureFairValue(benchmark::State& state) {
    const BondFuture f = future();
    const auto curve = twentyPillarCurve();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.FairValue(curve));
}
BENCHMARK(BM_BondFutureFairValue);

void BM_FloatingLoanPrice(benchmark::State& state) {
    // The loan runs five years from kToday, and the twenty-pillar curve extends well beyond its
    // end.
    LoanAndDepos loan(kToday, kToday, kToday, Date(10, 1, 2030), 0.001, 1e6, true, true,
                      DayCounter(DayCounter::Act360), Quarterly, false, calendar(), {}, 0.0);
    const auto curve = twentyPillarCurve();
    // The same curve fills both arguments, so no basis between two curves enters the value.
    for (auto _ : state)
        benchmark::DoNotOptimize(loan.Price(curve, curve));
}
BENCHMARK(BM_FloatingLoanPrice);

void BM_TotalReturnSwapPrice(benchmark::State& state) {
    TotalReturnSwap swap(kToday, Date(10, 1, 2030), 1e6, "CNY", 100.0, "FR007", 0.001, 1, "3M", calendar(),
                         DayCounter(DayCounter::Act360));
    // The current price is set after construction and before the loop. Against the 100 given to
    // the constructor, 103 is a rise of 3 %.
    swap.setCurrentPrice(103.0);
    const auto curve = twentyPillarCurve();
    for (auto _ : state)
        benchmark::DoNotOptimize(swap.Price(curve, curve));
}
BENCHMARK(BM_TotalReturnSwapPrice);

void BM_BondTotalReturnSwapPrice(benchmark::State& state) {
    BondTotalReturnSwap swap("240001.IB", 1e6, "CNY", kToday, Date(10, 1, 2030), 0.99, 0.004, 0.03, 2,
                             Date(15, 8, 2024), DayCounter(DayCounter::Act360), 0.025, 1, calendar());
    // Prices here are per unit of face, 0.99 at the start and 1.01 now, whereas the swap above
    // works with 100 and 103. Mixing the two scales would put a value out by a factor of 100.
    swap.setCurrentCleanPrice(1.01);
    const auto curve = twentyPillarCurve();
    for (auto _ : state)
        benchmark::DoNotOptimize(swap.Price(curve));
}
BENCHMARK(BM_BondTotalReturnSwapPrice);

void BM_RepoConstruction(benchmark::State& state) {
    // The bond runs to March 2030, long after the last repo date of April 2025, so it is still
    // outstanding throughout the repo.
    const BondPtr bond = deliverable(0.04, Date(15, 3, 2030));
    // The reference outlives the temporary shared pointer because the static inside calendar()
    // still owns the object.
    const Calendar& cal = *calendar();
    for (auto _ : state) {
        // The repo is built inside the loop because construction is what is being measured.
        // Reading NPV afterwards gives the optimizer a result it has to keep, and that call is
        // part of the time as well.
        RepurchaseProduct repo(Date(3, 2, 2025), Date(2, 1, 2025), Date(2, 4, 2025), 0.02, 0.04,
                               DayCounter(DayCounter::Act360), 1e6, 2, 95.0, bond, 101.5, 3, cal, 0);
        benchmark::DoNotOptimize(repo.NPV());
    }
}
BENCHMARK(BM_RepoConstruction);

} // namespace

}  // namespace bench_bondext
}  // namespace
