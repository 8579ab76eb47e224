// Credit default swaps: a five-year swap priced exactly and by Simpson's rule, and a credit curve
// bootstrapped from six swaps of one to ten years.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <map>
#include <string>
#include <vector>

#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace {
namespace bench_credit {

namespace {

using namespace kez;

const Date kRef(17, 1, 2025);

// Continuous zero rates from 3 % to 4 % over 30 years, interpolated linearly.
boost::shared_ptr<YieldCurve> discount() {
    static const boost::shared_ptr<YieldCurve> c = [] {
        std::vector<Date> dates;
        std::vector<double> rates;
        for (int m : {1, 3, 6, 12, 24, 36, 60, 84, 120, 180, 240, 360}) {
            dates.push_back(kRef.Advance(m, Months));
            rates.push_back(0.03 + 0.01 * m / 360.0);
        }
        return boost::make_shared<YieldCurve>(kRef, dates, rates, Continuous, 1, 2);
    }();
    return c;
}

CreditDefaultSwapPtr swap(int years, double spread, int convention) {
    return boost::make_shared<CreditDefaultSwap>(1e7, kRef, Date(20, 3, 2025 + years), kRef, spread, 0.4,
                                                 boost::make_shared<Calendar>(), DayCounter(DayCounter::Act360),
                                                 convention, "bench");
}

CalibrationSetPtr sixSwaps(int convention) {
    auto set = boost::make_shared<CalibrationSet>();
    const int years[] = {1, 2, 3, 5, 7, 10};
    const double spreads[] = {0.006, 0.008, 0.010, 0.013, 0.015, 0.017};
    for (int i = 0; i < 6; ++i)
        set->add(swap(years[i], spreads[i], convention));
    return set;
}

void pricing(benchmark::State& state, int convention) {
    const auto credit = boost::make_shared<CreditCurve>(kRef, sixSwaps(1), discount(), 3, 2);
    const auto fiveYear = swap(5, 0.012, convention);
    for (auto _ : state)
        benchmark::DoNotOptimize(fiveYear->Price(credit, discount()));
}

void BM_CdsPriceExact(benchmark::State& state) { pricing(state, 1); }
void BM_CdsPriceSimpson(benchmark::State& state) { pricing(state, 0); }

void BM_CreditCurveSixSwaps(benchmark::State& state) {
    const auto set = sixSwaps(1);
    for (auto _ : state) {
        CreditCurve curve(kRef, set, discount(), 3, 2);
        benchmark::DoNotOptimize(curve.m_hazardRates.back());
    }
}

// Five CFETS quotes, 1Y-5Y at 60-120 bp, recovery 0.4, on a flat 3 % continuous curve (average
// hazard rates, the default method), and the first survival query: the peer's PiecewiseFlatHazardRate
// on five SpreadCdsHelpers plus its first query is the row of bench_quantlib_peer.py.
// Medians on a loaded machine: 469-559 us before the swap's legs shared one grid and the local
// methods skipped the repricing pass, 246-280 us after (peer 381-461 us); 279-442 us before the
// solved swap kept its grid, discounting and the survival before its pillar across trial hazards
// and secant steps from the credit triangle replaced the Newton steps, 52-60 us after (peer
// 380-395 us in the same runs).
void BM_CreditCurveFiveQuotesAndQuery(benchmark::State& state) {
    std::vector<Date> pillars;
    for (int m : {1, 12, 60, 120, 360}) pillars.push_back(kRef.Advance(m, Months));
    const auto flat = boost::make_shared<YieldCurve>(kRef, pillars, std::vector<double>(pillars.size(), 0.03),
                                                     Continuous, 1, 0);
    const std::map<std::string, double> quotes = {{"1Y", 60.0}, {"2Y", 75.0}, {"3Y", 90.0}, {"4Y", 105.0},
                                                  {"5Y", 120.0}};
    const auto calendar = boost::make_shared<Calendar>();
    for (auto _ : state) {
        CreditCurve curve(kRef, quotes, flat, 0.4, 3, 0, calendar, 0, 1);
        benchmark::DoNotOptimize(curve.NoDefaultProbability(kRef.Advance(3, Years)));
    }
}
BENCHMARK(BM_CreditCurveFiveQuotesAndQuery)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_CdsPriceExact)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CdsPriceSimpson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreditCurveSixSwaps)->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace bench_credit
}  // namespace
