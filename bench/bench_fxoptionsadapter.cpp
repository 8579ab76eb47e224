// The FX options adapter under scenarios: one reprice of a vanilla and of a down-and-out barrier
// under a spot shift (each one price of the rebuilt product), the barrier's own closed-form price
// for comparison, and the sixteen Greek records. USD/CNY call K 7.2, spot 7.1, vol 5 %, rd 2 %,
// rf 5 %, T = Td = 1, notional 1e6.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include "kez/metrics/options/FXOptionsAdapter.hpp"
#include "kez/options/VanillaBarriers.hpp"
#include "kez/options/VanillaOption.hpp"

namespace {
namespace bench_fxoptionsadapter {

using kez::FXOptionBase;
using kez::VanillaBarriers;
using kez::VanillaOption;
using kez::metrics::FXOptionsAdapter;
using kez::metrics::UnifiedMarketScenario;

boost::shared_ptr<FXOptionBase> vanilla() {
    return boost::make_shared<VanillaOption>(0, 7.2, 0.05, 1.0, 1.0, 0.02, 0.05, 7.1, 0, 1, 1, 1e6, 10000);
}

boost::shared_ptr<VanillaBarriers> downAndOut() {
    return boost::make_shared<VanillaBarriers>(0, 3, 7.2, 6.8, 0.05, 1.0, 1.0, 0.02, 0.05, 7.1, 1, 1e6, 0.0, 1, 0,
                                               0.0, 0.0, 0.5826, true, 0.0, 0, false, 0);
}

FXOptionsAdapter adapter(const boost::shared_ptr<FXOptionBase>& option) {
    FXOptionsAdapter a(option, "USDCNY");
    a.setVarReferenceFxSpot(7.0);
    return a;
}

void BM_FxOptionsAdapterRepriceVanillaSpotShift(benchmark::State& state) {
    const FXOptionsAdapter a = adapter(vanilla());
    UnifiedMarketScenario s;
    s.fx_spots["USDCNY"] = 7.05;
    for (auto _ : state) benchmark::DoNotOptimize(a.reprice(s));
}
BENCHMARK(BM_FxOptionsAdapterRepriceVanillaSpotShift);

void BM_FxOptionsAdapterRepriceBarrierSpotShift(benchmark::State& state) {
    const FXOptionsAdapter a = adapter(downAndOut());
    UnifiedMarketScenario s;
    s.fx_spots["USDCNY"] = 7.05;
    for (auto _ : state) benchmark::DoNotOptimize(a.reprice(s));
}
BENCHMARK(BM_FxOptionsAdapterRepriceBarrierSpotShift);

void BM_FxOptionsAdapterBarrierClosedFormPrice(benchmark::State& state) {
    const auto b = downAndOut();
    for (auto _ : state) benchmark::DoNotOptimize(b->DiscMarketValue(true));
}
BENCHMARK(BM_FxOptionsAdapterBarrierClosedFormPrice);

void BM_FxOptionsAdapterVanillaPrice(benchmark::State& state) {
    const auto v = vanilla();
    for (auto _ : state) benchmark::DoNotOptimize(v->DiscMarketValue(true));
}
BENCHMARK(BM_FxOptionsAdapterVanillaPrice);

// Medians on a loaded machine: 4407 ns before records moved only their non-empty texts, 2462-4242 ns
// after (the vector's own copy from the laid-out records is unchanged; the move is what Python's
// records pay for on top). Laid out through the vector sink, by turns with the library before (a
// loaded machine, CPU time): 3099-3756 ns before, 3009-4207 ns after; Python's records no longer
// take this path (see bench_quantlib_peer.py, "FX call"). The pair's currencies found once on
// construction and each record made from its metric, value, currency and unit and then given the
// layout's texts rather than copied whole, by turns with the library before (three runs, load
// 3.0-3.2, CPU time): 2752-3334 ns before, 2275-2665 ns after.
void BM_FxOptionsAdapterRiskMetricsVanilla(benchmark::State& state) {
    const FXOptionsAdapter a = adapter(vanilla());
    for (auto _ : state) benchmark::DoNotOptimize(a.calculateRiskMetrics());
}
BENCHMARK(BM_FxOptionsAdapterRiskMetricsVanilla);

} // namespace bench_fxoptionsadapter
} // namespace
