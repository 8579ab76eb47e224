/*
 * Times the financing adapters with Google Benchmark: basis swap, total-return swaps on a bond and
 * on an equity, bond lending and repo. Products, adapters, curves and scenarios are built ahead of
 * the timed loops, so the loops hold only valuation, risk or repricing calls. Curves come from one
 * flat-curve helper tied to a fixed date, which keeps runs on different days comparable. The later
 * benchmarks share one scenario curve, so that an adapter's repricing can be set against the
 * direct price of the same kind of swap. That comparison holds only while the rates and prices on
 * both sides stay equal.
 */
#include "kez/bonds/BondTotalReturnSwap.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/bonds/RepurchaseProduct.hpp"
#include "kez/bonds/TotalReturnSwap.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/financing/BondLendingAdapter.hpp"
#include "kez/metrics/financing/BondTRSAdapter.hpp"
#include "kez/metrics/financing/RepoAdapter.hpp"
#include "kez/metrics/financing/TRSAdapter.hpp"
#include "kez/metrics/rates/BasisSwapAdapter.hpp"
#include "kez/swaps/BasisSwap.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

namespace {
namespace bench_financing_adapters {

// Dates are given as day, month, year: 15 January 2025. The curves start here, so moving it shifts
// the distance to the maturities, which are written out as fixed dates.
const kez::Date kToday(15, 1, 2025);

// Builds a curve from a single pillar 10000 days out. The longest maturity used here, 15 January
// 2030, is 1826 days away, so the pillar lies beyond it and there is no second rate to interpolate
// towards.
boost::shared_ptr<kez::YieldCurve> flat(double rate) {
    auto curve = boost::make_shared<kez::YieldCurve>(kToday, std::vector<kez::Date>{kToday + 10000},
                                                     std::vector<double>{rate}, kez::Continuous, 1, 2);
    // The constructor call takes no day counter, so it is set on the member afterwards, before the
    // curve is handed to anyone.
    curve->m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    return curve;
}

// A five-year quarterly basis swap paying a 25bp margin.
boost::shared_ptr<kez::BasisSwap> fiveYearBasis() {
    const auto cal = boost::make_shared<kez::Calendar>();
    const kez::DayCounter dc(kez::DayCounter::Act365Fixed);
    // Both legs are quarterly with the same day counter, so five years give 5 x 4 = 20 periods a
    // leg.
    return boost::make_shared<kez::BasisSwap>(
        kToday, kToday, kez::Date(15, 1, 2030), 0.0025, cal, kez::Quarterly, dc, kez::Quarterly, dc, nullptr, 0, 0,
        1e6, -100.0, -100.0, -100.0, -100.0, kez::ModifiedFollowing, kez::ModifiedFollowing, false, false, 0.0, true,
        0, 0, cal, cal, true, 0, 0, cal, cal, 0, 0);
}

// The five-year swap on four distinct curves: DV01 prices eight times on eight shifted copies.
void BM_BasisSwapAdapterDv01(benchmark::State& state) {
    kez::metrics::BasisSwapAdapter adapter(fiveYearBasis(), "BS", "T");
    adapter.setBaseLegEstimationCurve(flat(0.020).get());
    adapter.setBaseLegDiscountCurve(flat(0.025).get());
    adapter.setTermLegEstimationCurve(flat(0.022).get());
    adapter.setTermLegDiscountCurve(flat(0.024).get());
    // DoNotOptimize keeps the result alive; without it the compiler could drop work whose result
    // is unused.
    for (auto _ : state) benchmark::DoNotOptimize(adapter.calculateRiskMetrics());
}
BENCHMARK(BM_BasisSwapAdapterDv01);

// A two-year semiannual bond total-return swap repriced at a scenario clean price; on eight threads
// the one adapter reprices concurrently.
void BM_BondTrsAdapterReprice(benchmark::State& state) {
    // Google Benchmark runs this function once per thread. The statics are initialised once, by
    // the first thread to arrive, so the threads share one swap, adapter and scenario instead of
    // building their own.
    static const auto swap = boost::make_shared<kez::BondTotalReturnSwap>(
        "240001.IB", 1e8, "CNY", kToday, kez::Date(15, 1, 2027), 0.99, 0.01, 0.03, 2, kez::Date(15, 7, 2024),
        kez::DayCounter(kez::DayCounter::Act365Fixed), 0.02, 1, boost::make_shared<kez::Calendar>());
    static const kez::metrics::BondTRSAdapter adapter(swap, "BTRS", "T");
    static const kez::metrics::UnifiedMarketScenario scenario = [] {
        kez::metrics::UnifiedMarketScenario s;
        s.yield_curves["CNY_SWAP"] = flat(0.025);
        // The key is the same string as the swap's bond code above; change both together.
        s.bond_clean_prices["240001.IB"] = 99.5;
        return s;
    }();
    for (auto _ : state) benchmark::DoNotOptimize(adapter.reprice(scenario));
}
// Registers two runs. The one-thread run is the baseline that shows what sharing the adapter costs
// at eight.
BENCHMARK(BM_BondTrsAdapterReprice)->Threads(1)->Threads(8);

void BM_TrsAdapterValuationAndRisk(benchmark::State& state) {
    const auto swap = boost::make_shared<kez::TotalReturnSwap>(
        kToday, kez::Date(15, 1, 2026), 1e6, "CNY", 100.0, "FR007", 0.001, 1, "3M",
        boost::make_shared<kez::Calendar>(), kez::DayCounter(kez::DayCounter::Act360));
    // A move from 100.0 to 104.0 is a 4 % rise, so the swap is valued away from its starting
    // price.
    swap->setCurrentPrice(104.0);
    kez::metrics::TRSAdapter adapter(swap, "TRS", "T");
    adapter.setDiscountCurve(flat(0.025));
    adapter.setFundingCurve(flat(0.02));
    // One iteration holds both calls, so the reported time is their sum.
    for (auto _ : state) {
        benchmark::DoNotOptimize(adapter.calculateValuationMetrics());
        benchmark::DoNotOptimize(adapter.calculateRiskMetrics());
    }
}
BENCHMARK(BM_TrsAdapterValuationAndRisk);

void BM_BondLendingAdapterValuationAndRisk(benchmark::State& state) {
    const auto bond = boost::make_shared<kez::FixedRateBond>(boost::make_shared<kez::Calendar>(), kToday,
                                                             kez::Date(15, 1, 2030), kez::Annual, 0.03,
                                                             kez::DayCounter(kez::DayCounter::Act365Fixed));
    // The loan runs 90 days, from 15 January to 15 April 2025, well inside the bond's five-year
    // life.
    kez::metrics::BondLendingAdapter adapter(bond, kToday, kez::Date(15, 4, 2025), 1e6, 0.01, 0.0, "BL", "T");
    adapter.setValuationCurve(flat(0.025).get());
    adapter.setDiscountCurve(flat(0.02).get());
    for (auto _ : state) {
        benchmark::DoNotOptimize(adapter.calculateValuationMetrics());
        benchmark::DoNotOptimize(adapter.calculateRiskMetrics());
    }
}
BENCHMARK(BM_BondLendingAdapterValuationAndRisk);

// Scenario repricing of the TRS, basis swap and repo adapters beside the product's own price on the
// same curves: the difference is what the repricing adds (look-ups and the private copy of the swap).

const boost::shared_ptr<kez::YieldCurve>& scenarioCurve() {
    // Built on first use and then kept, so the scenario and the direct-price benchmarks refer to
    // the same curve object.
    static const auto curve = flat(0.023);
    return curve;
}

kez::metrics::UnifiedMarketScenario scenario() {
    kez::metrics::UnifiedMarketScenario s;
    s.yield_curves["CNY_SWAP"] = scenarioCurve();
    // Must equal the current price set in repricedTrs, or the adapter and the direct price would
    // value different moves.
    s.equity_prices["600000"] = 103.0;
    return s;
}

// Returns the same swap on each call. The price is set inside the initialiser, before any
// benchmark can see the swap.
boost::shared_ptr<kez::TotalReturnSwap> repricedTrs() {
    static const auto swap = [] {
        auto s = boost::make_shared<kez::TotalReturnSwap>(kToday, kez::Date(15, 1, 2026), 1e6, "CNY", 100.0, "FR007",
                                                          0.001, 1, "3M", boost::make_shared<kez::Calendar>(),
                                                          kez::DayCounter(kez::DayCounter::Act360));
        s->setCurrentPrice(103.0);
        return s;
    }();
    return swap;
}

void BM_TrsPriceOnTheScenarioCurve(benchmark::State& state) {
    const auto swap = repricedTrs();
    for (auto _ : state) benchmark::DoNotOptimize(swap->Price(scenarioCurve(), scenarioCurve()));
}
BENCHMARK(BM_TrsPriceOnTheScenarioCurve);

void BM_TrsAdapterReprice(benchmark::State& state) {
    static const kez::metrics::TRSAdapter adapter = [] {
        kez::metrics::TRSAdapter a(repricedTrs(), "TRS", "T");
        // The code given here is the key under which the scenario stores the equity price, 103.0.
        a.setUnderlyingInfo("600000", "EQUITY");
        return a;
    }();
    static const kez::metrics::UnifiedMarketScenario s = scenario();
    for (auto _ : state) benchmark::DoNotOptimize(adapter.reprice(s));
}
BENCHMARK(BM_TrsAdapterReprice)->Threads(1)->Threads(8);


void BM_BasisSwapPriceOnTheScenarioCurve(benchmark::State& state) {
    const auto swap = fiveYearBasis();
    // Local pointers keep both discount curves alive for the loop. Their rates, 2.5 % and 2.4 %,
    // are repeated in the adapter benchmark below so that the two times can be compared.
    const auto bd = flat(0.025), td = flat(0.024);
    for (auto _ : state) benchmark::DoNotOptimize(swap->Price(scenarioCurve(), bd, scenarioCurve(), td));
}
BENCHMARK(BM_BasisSwapPriceOnTheScenarioCurve);

void BM_BasisSwapAdapterReprice(benchmark::State& state) {
    // Runs on one thread, so a plain local is enough here. Only discount curves are set on the
    // adapter; the scenario brings the 2.3 % curve that the direct price uses for estimation.
    const kez::metrics::BasisSwapAdapter adapter = [] {
        kez::metrics::BasisSwapAdapter a(fiveYearBasis(), "BS", "T");
        a.setBaseLegDiscountCurve(flat(0.025).get());
        a.setTermLegDiscountCurve(flat(0.024).get());
        return a;
    }();
    const kez::metrics::UnifiedMarketScenario s = scenario();
    for (auto _ : state) benchmark::DoNotOptimize(adapter.reprice(s));
}
BENCHMARK(BM_BasisSwapAdapterReprice);

void BM_RepoAdapterReprice(benchmark::State& state) {
    // The bond pointer is empty, so no bond object takes part in the repricing.
    const kez::metrics::RepoAdapter adapter(
        boost::make_shared<kez::RepurchaseProduct>(kez::Date(3, 2, 2025), kToday, kez::Date(15, 1, 2026), 0.02, 0.0,
                                                   kez::DayCounter(kez::DayCounter::Act365Fixed), 1e6, 0, 0.0,
                                                   kez::BondPtr(), 100.0, 0, kez::Calendar(), 0),
        "R", "T");
    const kez::metrics::UnifiedMarketScenario s = scenario();
    for (auto _ : state) benchmark::DoNotOptimize(adapter.reprice(s));
}
BENCHMARK(BM_RepoAdapterReprice);

} // namespace bench_financing_adapters
} // namespace
