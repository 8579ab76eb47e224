// Scenario repricing of the TRS, basis swap and repo adapters beside the product's own price on the
// same curves: the difference is what the repricing adds (look-ups and the private copy of the swap).
#include "kez/bonds/RepurchaseProduct.hpp"
#include "kez/bonds/TotalReturnSwap.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/BasisSwapAdapter.hpp"
#include "kez/metrics/RepoAdapter.hpp"
#include "kez/metrics/TRSAdapter.hpp"
#include "kez/swaps/BasisSwap.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <memory>

namespace {
namespace bench_financing_reprice {

// Fixed rather than read from the clock, so the time to each maturity is the same in each run.
const kez::Date kToday(15, 1, 2025);

// One pillar at 10000 days, roughly 27 years, carries the rate. The longest product here ends
// after five years, well short of it.
boost::shared_ptr<kez::YieldCurve> flat(double rate) {
    auto curve = boost::make_shared<kez::YieldCurve>(kToday, std::vector<kez::Date>{kToday + 10000},
                                                     std::vector<double>{rate}, kez::Continuous, 1, 2);
    // Has to follow construction, because the day counter is not among the constructor arguments
    // used above.
    curve->m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    return curve;
}

// Hands out a reference to one static pointer, so calling it inside a timed loop costs a check of
// the static's guard and not a new curve.
const boost::shared_ptr<kez::YieldCurve>& scenarioCurve() {
    static const auto curve = flat(0.023);
    return curve;
}

// Makes a fresh scenario on each call, but its curve entry points at the one shared curve.
kez::metrics::UnifiedMarketScenario scenario() {
    kez::metrics::UnifiedMarketScenario s;
    s.yield_curves["CNY_SWAP"] = scenarioCurve();
    s.equity_prices["600000"] = 103.0;
    return s;
}

// One swap serves the direct price and the adapter, so both benchmarks measure the same trade.
boost::shared_ptr<kez::TotalReturnSwap> trs() {
    static const auto swap = [] {
        auto s = boost::make_shared<kez::TotalReturnSwap>(kToday, kez::Date(15, 1, 2026), 1e6, "CNY", 100.0, "FR007",
                                                          0.001, 1, "3M", boost::make_shared<kez::Calendar>(),
                                                          kez::DayCounter(kez::DayCounter::Act360));
        // Same value as the scenario's equity price for 600000. With 100.0 at the start this is a
        // 3 % rise on both sides of the comparison.
        s->setCurrentPrice(103.0);
        return s;
    }();
    return swap;
}

void BM_TrsPriceOnTheScenarioCurve(benchmark::State& state) {
    const auto swap = trs();
    for (auto _ : state) benchmark::DoNotOptimize(swap->Price(scenarioCurve(), scenarioCurve()));
}
BENCHMARK(BM_TrsPriceOnTheScenarioCurve);

void BM_TrsAdapterReprice(benchmark::State& state) {
    // Static so that the eight-thread run reprices through one adapter. The lambda finishes the
    // setters before the object becomes const and visible to the other threads.
    static const kez::metrics::TRSAdapter adapter = [] {
        kez::metrics::TRSAdapter a(trs(), "TRS", "T");
        // Has to match the key in equity_prices.
        a.setUnderlyingInfo("600000", "EQUITY");
        return a;
    }();
    static const kez::metrics::UnifiedMarketScenario s = scenario();
    for (auto _ : state) benchmark::DoNotOptimize(adapter.reprice(s));
}
BENCHMARK(BM_TrsAdapterReprice)->Threads(1)->Threads(8);

// Builds a new swap on each call, unlike trs(), so the two basis swap benchmarks work on equal but
// separate objects.
boost::shared_ptr<kez::BasisSwap> basis() {
    const auto cal = boost::make_shared<kez::Calendar>();
    const kez::DayCounter dc(kez::DayCounter::Act365Fixed);
    return boost::make_shared<kez::BasisSwap>(
        kToday, kToday, kez::Date(15, 1, 2030), 0.0025, cal, kez::Quarterly, dc, kez::Quarterly, dc, nullptr, 0, 0,
        1e6, -100.0, -100.0, -100.0, -100.0, kez::ModifiedFollowing, kez::ModifiedFollowing, false, false, 0.0, true,
        0, 0, cal, cal, true, 0, 0, cal, cal, 0, 0);
}

void BM_BasisSwapPriceOnTheScenarioCurve(benchmark::State& state) {
    const auto swap = basis();
    const auto bd = flat(0.025), td = flat(0.024);
    // The arguments alternate estimation and discount curve, base leg first: 2.3 %, 2.5 %, 2.3 %,
    // 2.4 %.
    for (auto _ : state) benchmark::DoNotOptimize(swap->Price(scenarioCurve(), bd, scenarioCurve(), td));
}
BENCHMARK(BM_BasisSwapPriceOnTheScenarioCurve);

void BM_BasisSwapAdapterReprice(benchmark::State& state) {
    const kez::metrics::BasisSwapAdapter adapter = [] {
        kez::metrics::BasisSwapAdapter a(basis(), "BS", "T");
        // The same discount rates as bd and td in the direct-price benchmark; change them in both
        // places.
        a.setBaseLegDiscountCurve(flat(0.025).get());
        a.setTermLegDiscountCurve(flat(0.024).get());
        return a;
    }();
    const kez::metrics::UnifiedMarketScenario s = scenario();
    for (auto _ : state) benchmark::DoNotOptimize(adapter.reprice(s));
}
BENCHMARK(BM_BasisSwapAdapterReprice);

void BM_RepoAdapterReprice(benchmark::State& state) {
    // Built once outside the loop, with an empty bond pointer, so the loop times repricing alone.
    const kez::metrics::RepoAdapter adapter(
        boost::make_shared<kez::RepurchaseProduct>(kez::Date(3, 2, 2025), kToday, kez::Date(15, 1, 2026), 0.02, 0.0,
                                                   kez::DayCounter(kez::DayCounter::Act365Fixed), 1e6, 0, 0.0,
                                                   kez::BondPtr(), 100.0, 0, kez::Calendar(), 0),
        "R", "T");
    const kez::metrics::UnifiedMarketScenario s = scenario();
    for (auto _ : state) benchmark::DoNotOptimize(adapter.reprice(s));
}
BENCHMARK(BM_RepoAdapterReprice);

} // namespace bench_financing_reprice
} // namespace
