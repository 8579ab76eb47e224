/*
 * Times a bond adapter's valuation records along two routes, from a market yield and from curves
 * with spreads, then the bare price on a supplied curve, and finally the records of a whole book.
 * Bonds, curves and adapters are all set up before the loops, so the timings cover repeated calls
 * on unchanged inputs. The bonds share one ten-year annual shape, and only the book varies the
 * coupon.
 */
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/time/DayCounter.hpp"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <memory>
#include <vector>

namespace {
namespace bench_bondadapter {

const kez::Date kSettle(15, 1, 2025);

boost::shared_ptr<kez::FixedRateBond> tenYearAnnual(double coupon = 0.03) {
    return boost::make_shared<kez::FixedRateBond>(kSettle, kez::Date(15, 1, 2035), kez::Annual, coupon, kez::INTEREST,
                                                  kez::Date(), 100.0, kez::DayCounter(kez::DayCounter::Act365Fixed));
}

boost::shared_ptr<kez::YieldCurve> flat(double rate) {
    std::vector<kez::Date> dates;
    // Pillars fall on the anniversaries of the settlement date, 2026 to 2055. All carry the same
    // rate, so linear interpolation between them returns that rate too.
    for (int y = 1; y <= 30; ++y)
        dates.emplace_back(15, 1, 2025 + y);
    return boost::make_shared<kez::YieldCurve>(kSettle, dates, std::vector<double>(dates.size(), rate), kez::Continuous,
                                               kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
}

// Target 40 us: the valuation records of a position priced from its market yield.
void BM_BondAdapterValuationFromMarketYield(benchmark::State& state) {
    kez::metrics::BondAdapter adapter(tenYearAnnual(), "CIB-240001-IB");
    adapter.setMarketYieldFromTrade(0.025);
    for (auto _ : state) benchmark::DoNotOptimize(adapter.calculateValuationMetrics());
}
BENCHMARK(BM_BondAdapterValuationFromMarketYield)->Unit(benchmark::kMicrosecond);

// Target 150 us: priced on the benchmark curve, with the Z, G, I, OAS and asset-swap spreads.
void BM_BondAdapterValuationOnCurvesWithSpreads(benchmark::State& state) {
    kez::metrics::BondAdapter adapter(tenYearAnnual(), "CIB-240001-IB");
    // The three curves sit at different levels: the valuation curve is 40 basis points above the
    // benchmark and 20 above the swap curve, so the spreads have real gaps to measure.
    adapter.setValuationCurve(flat(0.026));
    adapter.SetBenchmarkCurve(flat(0.022));
    adapter.SetSwapCurve(flat(0.024));
    for (auto _ : state) benchmark::DoNotOptimize(adapter.calculateValuationMetrics());
}
BENCHMARK(BM_BondAdapterValuationOnCurvesWithSpreads)->Unit(benchmark::kMicrosecond);

// Target 3 us, no allocation: the price the VaR workers ask for.
void BM_BondAdapterPriceWithCurve(benchmark::State& state) {
    kez::metrics::BondAdapter adapter(tenYearAnnual(), "CIB-240001-IB");
    // The curve is kept in a local because the call below receives only its raw pointer.
    const auto curve = flat(0.025);
    for (auto _ : state) benchmark::DoNotOptimize(adapter.calculatePriceWithCurve(curve.get()));
}
BENCHMARK(BM_BondAdapterPriceWithCurve)->Unit(benchmark::kMicrosecond);

// Target 40 ms for 1,000: linear in positions (the argument) and in coupons (10-year annual bonds).
void BM_BondAdapterPortfolioValuation(benchmark::State& state) {
    std::vector<std::unique_ptr<kez::metrics::BondAdapter>> adapters;
    for (int i = 0; i < state.range(0); ++i) {
        // Coupons step by a thousandth of a percent, from 2 % at i = 0 to 2.999 % at i = 999, so
        // no two bonds in the book are equal.
        adapters.emplace_back(new kez::metrics::BondAdapter(tenYearAnnual(0.02 + 0.00001 * i), "B" + std::to_string(i)));
        adapters.back()->setMarketYieldFromTrade(0.025);
    }
    // One iteration values the whole book, so the time per bond is the reported time divided by
    // the argument.
    for (auto _ : state)
        for (const auto& a : adapters)
            benchmark::DoNotOptimize(a->calculateValuationMetrics());
    // This gives the library the problem size that Complexity() needs to fit a growth rate across
    // the two arguments. With linear cost the run of 1000 takes about four times as long as the
    // run of 250.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BondAdapterPortfolioValuation)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace bench_bondadapter
} // namespace
