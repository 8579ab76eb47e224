// Equity-future position: every figure of one position, with stored rates and with flat curves.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/options/EquityFuture.hpp"

namespace {
namespace bench_positions {

using namespace kez;

namespace {

const Date kToday(15, 1, 2025);

// The stored funding and dividend rates, 0.03 and 0.01, equal the levels of the curves used in the
// second benchmark. Keep them in step if the two rows are to price the same market.
EquityFuture position() {
    EquityFuture f("000300", "IF2507", 10, 300, 1, kToday, Date(15, 7, 2025), Date(17, 7, 2025), 100.0, 100.5, 0.0, 2,
                   Calendar(), DayCounter(DayCounter::Act365Fixed));
    f.setFundingRate(0.03);
    f.setDividendYield(0.01);
    return f;
}

boost::shared_ptr<YieldCurve> flat(double r) {
    const std::vector<Date> pillars = {kToday + 30, kToday + 365, kToday + 3650};
    // The parentheses matter: they make three copies of r, one per pillar, where braces would make
    // the two values 3 and r.
    auto curve = boost::make_shared<YieldCurve>(kToday, pillars, std::vector<double>(3, r), Continuous, 1, 2);
    curve->m_dayCounter = DayCounter(DayCounter::Act365Fixed);
    return curve;
}

// One iteration is eight calls, so the reported time is for the whole set and not for a single
// figure.
void allMeasures(benchmark::State& state, const EquityFuture& f) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.FairValue());
        benchmark::DoNotOptimize(f.Price());
        benchmark::DoNotOptimize(f.Basis());
        benchmark::DoNotOptimize(f.Delta());
        benchmark::DoNotOptimize(f.Theta());
        benchmark::DoNotOptimize(f.DV01_Discounting());
        benchmark::DoNotOptimize(f.DV01_Dividend());
        benchmark::DoNotOptimize(f.DV01_Funding());
    }
}

void BM_EquityFutureAllMeasures(benchmark::State& state) { allMeasures(state, position()); }
BENCHMARK(BM_EquityFutureAllMeasures);

void BM_EquityFutureAllMeasuresOnCurves(benchmark::State& state) {
    // A separate copy, so the curves set here do not reach the stored-rate row. They are built
    // before the loop and stay out of the time.
    EquityFuture f = position();
    f.setDiscountCurve(flat(0.02));
    f.setFundingCurve(flat(0.03));
    f.setDividendCurve(flat(0.01));
    allMeasures(state, f);
}
BENCHMARK(BM_EquityFutureAllMeasuresOnCurves);

} // namespace

}  // namespace bench_positions
}  // namespace
