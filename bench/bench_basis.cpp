// Swap risk and the other swaps: a 10-year vanilla swap's zero-rate sensitivities and FRTB GIRR
// deltas on a 20-pillar curve, a cross-currency swap's price, and a lattice discount factor by
// backward induction over 100 layers.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <vector>

#include "kez/swaps/CrossCurrencySwap.hpp"
#include "kez/swaps/SRLattice.hpp"
#include "kez/swaps/VanillaSwap.hpp"

namespace {
namespace bench_basis {

namespace {

using namespace kez;

const Date kRef(15, 1, 2025);

// Twenty pillars six months apart reach ten years, and the rate climbs 5 basis points per pillar.
// With level 0.03 the first pillar holds 0.0305 and the last 0.04.
YieldCurvePtr curve(double level) {
    std::vector<Date> dates;
    std::vector<double> rates;
    for (int i = 1; i <= 20; ++i) {
        dates.push_back(kRef.Advance(6 * i, Months));
        rates.push_back(level + 0.0005 * i);
    }
    return boost::make_shared<YieldCurve>(kRef, dates, rates, Continuous, 1, 2);
}

RateConvention convention() {
    // Fields not assigned below keep whatever the default constructor gives them.
    RateConvention c;
    c.swapStartLag = 0;
    c.fixedFrequency = Semiannual;
    c.floatFrequency = Quarterly;
    // The three-month index tenor agrees with the quarterly floating periods set above; change the
    // two together.
    c.fixingIndexTenor = Period("3M");
    c.fixedDayCount = DayCounter(DayCounter::Act365Fixed);
    c.floatDayCount = DayCounter(DayCounter::Act360);
    c.fixingDayCounter = DayCounter(DayCounter::Act360);
    c.fixInAdvance = true;
    c.fixingMethod = 1;
    c.forwardRateCompoundingFrequency = NoFrequency;
    return c;
}

VanillaSwap tenYearSwap() {
    const YieldCurvePtr c = curve(0.03);
    // One curve fills all three curve arguments, so the swap is projected and discounted on the
    // same rates. The end date falls on the curve's last pillar, ten years after kRef.
    return VanillaSwap(kRef, kRef, kRef.Advance(10, Years), -1, convention(), 0.035, 1e6, *c, *c, *c, Calendar(), {});
}

void BM_VanillaDNPVdZ(benchmark::State& state) {
    VanillaSwap swap = tenYearSwap();
    // This curve has the same values as the one inside tenYearSwap but is a separate object. It is
    // built before the loop, so only dNPVdZ is timed, with the one curve in all four curve
    // arguments.
    const YieldCurvePtr c = curve(0.03);
    for (auto _ : state) benchmark::DoNotOptimize(swap.dNPVdZ(c, c, c, c, 1.0, 4));
}
BENCHMARK(BM_VanillaDNPVdZ)->Unit(benchmark::kMicrosecond);

void BM_VanillaFrtbGirrDeltas(benchmark::State& state) {
    const VanillaSwap swap = tenYearSwap();
    // No curve is passed here, unlike dNPVdZ: the deltas rest on what the swap was built with.
    for (auto _ : state) benchmark::DoNotOptimize(swap.FrtbGirrDeltas(1.0));
}
BENCHMARK(BM_VanillaFrtbGirrDeltas)->Unit(benchmark::kMicrosecond);

void BM_CrossCurrencySwapPrice(benchmark::State& state) {
    const auto cal = boost::make_shared<Calendar>();
    const DayCounter dc(DayCounter::Act360);
    CrossCurrencySwap swap(kRef, kRef, kRef.Advance(5, Years), cal, dc, 0.001, 1.1, Quarterly, Quarterly, cal,
                           nullptr, nullptr, 1e6, 1, 0, 0, cal, cal, nullptr, 0, 0, -100.0, -100.0, -100.0, -100.0,
                           ModifiedFollowing, ModifiedFollowing, false, false, true, 0, 0, cal, cal, true, 0, 0, cal,
                           cal, dc);
    // The two curves lie a constant 1 % apart at every pillar, 0.03 against 0.02 as base level.
    const YieldCurvePtr b = curve(0.03), t = curve(0.02);
    for (auto _ : state) benchmark::DoNotOptimize(swap.Price(b, b, t, t, 1.1, b, t));
}
BENCHMARK(BM_CrossCurrencySwapPrice)->Unit(benchmark::kMicrosecond);

// A trinomial lattice of 101 layers, layer i holding 2 i + 1 nodes (capped at 41).
SRLatticePtr lattice() {
    auto L = boost::make_shared<SRLattice>();
    L->kind = 2;
    L->dt = 0.1;
    // With 101 layers there are 100 steps of 0.1, which gives the endTime of 10.0. The layer
    // count, the step, the end time and the resize below must change together.
    L->layerCount = 101;
    L->endTime = 10.0;
    L->yieldCurve = curve(0.03);
    L->layers.resize(101);
    for (int i = 0; i < 101; ++i) {
        SRLayer& layer = L->layers[static_cast<std::size_t>(i)];
        // Layer 0 has 1 node, layer 1 has 3, and layer 20 reaches 41, after which the width stays
        // constant.
        layer.nodeCount = std::min(2 * i + 1, 41);
        layer.nodes.resize(static_cast<std::size_t>(layer.nodeCount));
        const int nextCount = std::min(2 * (i + 1) + 1, 41);
        for (int n = 0; n < layer.nodeCount; ++n) {
            SRNode& node = layer.nodes[static_cast<std::size_t>(n)];
            // This is the signed distance from the middle node. In a layer of 5 nodes n = 0 to 4
            // gives -2 to 2, so rates run from 0.026 to 0.034; at the full width of 41 they run
            // from -0.01 to 0.07.
            const int centre = n - layer.nodeCount / 2;
            node.rate = 0.03 + 0.002 * centre;
            // The middle branch is clamped so that all three branches land inside the next layer.
            // At full width nextCount / 2 is 20, so the top node, centre 20, gets mid 19 and
            // offsets 18, 19 and 20; unclamped it would point to 21, beyond the last node. At
            // layer 0 the range shrinks to 0 alone.
            const int mid = std::max(-(nextCount / 2) + 1, std::min(nextCount / 2 - 1, centre));
            for (int k = 0; k < 3; ++k) node.offsets[k] = mid + k - 1;
            // The three weights sum to one, and the clamped edge nodes use the same weights as the
            // others.
            node.probabilities[0] = 1.0 / 6.0;
            node.probabilities[1] = 2.0 / 3.0;
            node.probabilities[2] = 1.0 / 6.0;
        }
    }
    return L;
}

void BM_LatticeBackwardInduction(benchmark::State& state) {
    const SRLatticePtr L = lattice();
    // The vector lives outside the loop so that its storage can be reused from one iteration to
    // the next.
    std::vector<double> df;
    for (auto _ : state) {
        L->latticeDiscountFactor(df, 0, 10.0, false);
        benchmark::DoNotOptimize(df.data());
    }
}
BENCHMARK(BM_LatticeBackwardInduction)->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace bench_basis
}  // namespace
