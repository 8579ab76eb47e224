// Bond adapter risk speed: DV01 and key-rate durations of a book of ten-year bonds on one curve,
// and the default VaR and ES records of one position.
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/time/DayCounter.hpp"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace bench_bondadapter_risk {

const kez::Date kSettle(15, 1, 2025);

boost::shared_ptr<kez::FixedRateBond> tenYear(double coupon) {
    return boost::make_shared<kez::FixedRateBond>(kSettle, kez::Date(15, 1, 2035), kez::Annual, coupon, kez::INTEREST,
                                                  kez::Date(), 100.0, kez::DayCounter(kez::DayCounter::Act365Fixed));
}

// Continuous zero rates at 20 dated pillars out to 30 years, upward sloping.
boost::shared_ptr<kez::YieldCurve> curve() {
    std::vector<kez::Date> dates;
    std::vector<double> rates;
    for (int m : {1, 3, 6, 9, 12, 18, 24, 36, 48, 60, 72, 84, 96, 108, 120, 144, 180, 240, 300, 360}) {
        dates.push_back(kSettle.Advance(m, kez::Months));
        rates.push_back(0.015 + 0.00004 * m);
    }
    return boost::make_shared<kez::YieldCurve>(kSettle, dates, rates, kez::Continuous, kez::CV_CONTINUOUS_ZERO_RATES,
                                               kez::INTERP_LINEAR);
}

// Target 0.5 s for 1,000 bonds on one core: DV01 (two bumped curves) and the 19 default key rates
// (two bumped curves and two prices each), linear in bonds x tenors.
void BM_BondAdapterDv01AndKeyRates(benchmark::State& state) {
    const auto c = curve();
    std::vector<std::unique_ptr<kez::metrics::BondAdapter>> book;
    for (int i = 0; i < state.range(0); ++i) {
        book.emplace_back(new kez::metrics::BondAdapter(tenYear(0.02 + 0.00002 * i)));
        book.back()->setValuationCurve(c);
        book.back()->setMonteCarloMetricsEnabled(false, false, false);
    }
    const bool old = kez::metrics::BondAdapter::isKrdCalculationEnabled();
    kez::metrics::BondAdapter::setKrdCalculationEnabled(true);
    for (auto _ : state)
        for (const auto& a : book) benchmark::DoNotOptimize(a->calculateRiskMetrics());
    kez::metrics::BondAdapter::setKrdCalculationEnabled(old);
}
BENCHMARK(BM_BondAdapterDv01AndKeyRates)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Target 0.6 s wall on 8 workers (KEZ_NUM_THREADS=8): the default VaR and ES records, 3 levels x 4
// horizons each from one 5,000-scenario simulation per level.
void BM_BondAdapterDefaultVaRAndES(benchmark::State& state) {
    kez::metrics::BondAdapter adapter(tenYear(0.03));
    adapter.setValuationCurve(curve());
    adapter.setMonteCarloSimulationCount(5000);
    for (auto _ : state) benchmark::DoNotOptimize(adapter.calculateRiskMetrics());
}
BENCHMARK(BM_BondAdapterDefaultVaRAndES)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace bench_bondadapter_risk
} // namespace
