/*
 * Times portfolio roll-ups at two levels: the member aggregation function on bare metric records,
 * and the valuation of 10,000 fund positions through two portfolio adapters. The aggregation row
 * works on ready-made lists, so it leaves out the cost of pricing. The two adapter rows take their
 * positions from the same builder, which makes their times comparable. Inputs are built before the
 * timed loops, and the one preparation inside a loop runs with the clock paused.
 */
#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/deltaone/FundAdapter.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/portfolio/FundPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/FuturePortfolioAdapter.hpp"
#include "kez/metrics/portfolio/PortfolioMemberAggregation.hpp"
#include "kez/options/Fund.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <string>
#include <utility>
#include <vector>

namespace {
namespace bench_portfolio_aggregation {

using namespace kez::metrics;

const kez::Date kToday(15, 1, 2025);

// 100 members of 2,000 tenor-bucketed DV01 records each: 200,000 records into 2,000 keys. The
// members' lists are built outside the timing (an adapter makes them anyway) and moved in.
void BM_MemberAggregation200kRecords2kKeys(benchmark::State& state) {
    using Records = std::vector<MetricResult>;
    // Member m holds one record for each bucket k with value -1 - m - k, so member 3 has -14 in
    // T10. A bucket name occurs once per member, and so 100 records meet on every key.
    std::vector<Records> lists(100);
    std::vector<boost::shared_ptr<int>> members;
    for (int m = 0; m < 100; ++m) {
        for (int k = 0; k < 2000; ++k) {
            MetricResult r(Metric::DV01, -1.0 - m - k, "CNY", UnitCode::CCY_PER_BP);
            r.bucket_spec = makeBucketSpec("BY_TENOR", "T" + std::to_string(k), Metric::DV01);
            r.risk_factor_id = "IR:SWAP_CURVE:CNY";
            lists[m].push_back(r);
        }
        // The member is just its own index, which the list callback below uses to find that
        // member's records.
        members.push_back(boost::make_shared<int>(m));
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The callback moves the lists out, so every iteration needs a new copy. Without it the
        // second iteration would aggregate emptied lists. The copy is large, hence the paused
        // clock.
        std::vector<Records> fresh = lists;
        state.ResumeTiming();
        benchmark::DoNotOptimize(aggregateMemberMetrics(
            members, [&fresh](const boost::shared_ptr<int>& m) { return std::move(fresh[*m]); },
            [](const boost::shared_ptr<int>&) { return 1.0; }, [](const boost::shared_ptr<int>&) { return 1.0; },
            "BOOK", "PORTFOLIO"));
    }
}
BENCHMARK(BM_MemberAggregation200kRecords2kKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

// Position i differs in quantity and partly in price, while codes repeat every 100 positions and
// prices every 50: i = 9999 gives code 510399, 10999.0 and 1.299. The adapter names I0 to I9999
// stay distinct. All adapters are given the same curve pointer.
std::vector<boost::shared_ptr<FundAdapter>> tenThousandFunds() {
    const auto curve = boost::make_shared<kez::YieldCurve>(
        kToday, std::vector<kez::Date>{kez::Date(15, 1, 2026), kez::Date(15, 1, 2030)}, std::vector<double>{0.02, 0.02},
        kez::Continuous, kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
    std::vector<boost::shared_ptr<FundAdapter>> funds;
    for (int i = 0; i < 10000; ++i) {
        auto fund = boost::make_shared<kez::Fund>("5103" + std::to_string(i % 100), 1, 1000.0 + i, 1, kToday,
                                                  1.25 + 0.001 * (i % 50), 1.1, 0.0, 1, kez::Calendar(),
                                                  kez::DayCounter(kez::DayCounter::Act365Fixed));
        auto adapter = boost::make_shared<FundAdapter>(fund, "I" + std::to_string(i), "T", "P");
        adapter->setDiscountCurve(curve);
        funds.push_back(adapter);
    }
    return funds;
}

// The portfolio is filled once, so an iteration is a valuation of the same 10,000 positions
// without the cost of adding them.
void BM_FundPortfolioValuation10kPositions(benchmark::State& state) {
    FundPortfolioAdapter portfolio("BOOK");
    portfolio.addFunds(tenThousandFunds());
    for (auto _ : state) benchmark::DoNotOptimize(portfolio.calculateValuationMetrics());
}
BENCHMARK(BM_FundPortfolioValuation10kPositions)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FuturePortfolioValuation10kPositions(benchmark::State& state) {
    FuturePortfolioAdapter portfolio("BOOK");
    // The same fund adapters go in one by one through the futures interface, so a gap between this
    // row and the fund row comes from the portfolio classes and not from the positions.
    for (const auto& fund : tenThousandFunds()) portfolio.addFutureInstrument(fund);
    for (auto _ : state) benchmark::DoNotOptimize(portfolio.calculateValuationMetrics());
}
BENCHMARK(BM_FuturePortfolioValuation10kPositions)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace bench_portfolio_aggregation
} // namespace
