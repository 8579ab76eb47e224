/*
 * Builds one tree of 200 leaf portfolios with 10,000 positions and times the risk roll-up at its
 * root against the leaves' own risk calls. Both rows read the same book, which is built on first
 * use and handed out as const. The gap between them is what the hierarchy adds to the work of the
 * leaves.
 */
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/portfolio/HierarchicalPortfolioManager.hpp"

#include "../tests/cpp/support/FixedListRatePosition.hpp"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <string>
#include <vector>

namespace {
namespace bench_portfolio_hierarchy {

using namespace kez::metrics;

// A position with a total DV01, five tenor DV01s and a yield, so the roll-ups meet sums, buckets
// and a weighted average.
boost::shared_ptr<kezsupport::FixedListRatePosition> position(int seed) {
    // The seed varies the figures in short cycles: seed 8 gives a total of -11, buckets of -4, a
    // yield of 0.023 and a PV of 1000008. The buckets are set independently of the total and do
    // not add up to it.
    auto p = boost::make_shared<kezsupport::FixedListRatePosition>();
    p->notional = 1e6;
    MetricResult dv01(Metric::DV01, -10.0 - seed % 7, "CNY", UnitCode::CCY_PER_BP);
    p->risk.push_back(dv01);
    for (const char* tenor : {"1Y", "2Y", "5Y", "7Y", "10Y"}) {
        // Copying the total keeps metric, currency and unit equal, so a bucket record differs from
        // it in value and bucket spec alone.
        MetricResult bucket = dv01;
        bucket.value = -2.0 - seed % 3;
        bucket.bucket_spec = makeBucketSpec("BY_TENOR", tenor, Metric::DV01);
        p->risk.push_back(bucket);
    }
    p->risk.push_back(MetricResult(Metric::YIELD, 0.02 + 0.001 * (seed % 5), "CNY", UnitCode::PCT));
    p->valuation.push_back(MetricResult(Metric::PV, 1e6 + seed, "CNY", UnitCode::CCY));
    return p;
}

// root/d<i>/s<j>/l<k>: 2 x 10 x 10 = 200 leaves at depth 4, 50 positions each; only leaves hold
// portfolios.
struct Book {
    HierarchicalPortfolioManager manager;
    // The same adapters the manager holds, kept here so that the reference row can call them
    // without going through the tree.
    std::vector<boost::shared_ptr<RatePortfolioAdapter>> leaves;
    Book() {
        // Runs on across all leaves, so positions get seeds 0 to 9999. Leaf root/d1/s4/l7 is
        // number 147 and holds seeds 7350 to 7399.
        int seed = 0;
        for (int d = 0; d < 2; ++d)
            for (int s = 0; s < 10; ++s)
                for (int l = 0; l < 10; ++l) {
                    auto leaf = boost::make_shared<RatePortfolioAdapter>("root/d" + std::to_string(d) + "/s" +
                                                                         std::to_string(s) + "/l" + std::to_string(l));
                    for (int p = 0; p < 50; ++p) leaf->addRateInstrument(position(seed++));
                    manager.addPortfolioAdapter(leaf);
                    leaves.push_back(leaf);
                }
    }
};

const Book& book() {
    // Built on the first call, which both benchmarks make before their loops, so the build is not
    // in either time.
    static const Book instance;
    return instance;
}

void BM_HierarchyParentRiskAtRoot200Leaves(benchmark::State& state) {
    const Book& b = book();
    for (auto _ : state) benchmark::DoNotOptimize(b.manager.calculateParentRiskMetrics("root"));
}
BENCHMARK(BM_HierarchyParentRiskAtRoot200Leaves)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference for the root: each leaf's own call, once.
void BM_HierarchyLeavesOwnRisk200Leaves(benchmark::State& state) {
    const Book& b = book();
    for (auto _ : state)
        for (const auto& leaf : b.leaves) benchmark::DoNotOptimize(leaf->calculateRiskMetrics());
}
BENCHMARK(BM_HierarchyLeavesOwnRisk200Leaves)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace bench_portfolio_hierarchy
} // namespace
