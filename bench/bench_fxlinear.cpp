// FX linear products and cumulative accruals: the closed-form FX forward built from quotes and
// asked for every figure, the forward built on a 20-pillar points curve and two yield curves, and
// the single cumulative product by Monte Carlo (10000 paths x 91 days, against the reference daily
// loop of the same steps) and on its 200 x 91 grid.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/engines/FdmSingleCumulativeEngine.hpp"
#include "kez/engines/MersenneTwister.hpp"
#include "kez/options/FXForward.hpp"
#include "kez/options/SingleCumulative.hpp"

namespace {
namespace bench_fxlinear {

namespace {

using namespace kez;

const Date kRef(15, 1, 2025);
const Date kDelivery(15, 7, 2025);
volatile double gSpot = 7.10;

void BM_FXForwardQuotesAllFigures(benchmark::State& state) {
    const Calendar calendar;
    const DayCounter dc(DayCounter::Act365Fixed);
    for (auto _ : state) {
        const Experimental::FXForward f(gSpot, 250.0, 7.0, kRef, kDelivery, 1, 1e6, calendar, dc, 0.02, 0.04,
                                        "USD/CNY");
        double sum = f.Price(true) + f.MarketValue(true) + f.DiscMarketValue(true) + f.PV(true) +
                     f.PnL(true, 0.0) + f.DiscPnL(true, 0.0) + f.Delta(false, true) + f.Gamma(false, true) +
                     f.Vega(false, true) + f.Theta(false, true) + f.Rho(false, true) + f.Phi(false, true) +
                     f.ForwardDelta(false, true) + f.Vanna(false, true) + f.Volga(false, true);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FXForwardQuotesAllFigures);

void BM_FXForwardOnPointsCurve(benchmark::State& state) {
    std::vector<Period> tenors;
    std::vector<double> points;
    const char* texts[] = {"1W", "2W", "3W", "1M", "2M", "3M", "4M", "5M", "6M", "7M",
                           "8M", "9M", "10M", "11M", "1Y", "18M", "2Y", "3Y", "4Y", "5Y"};
    for (int i = 0; i < 20; ++i) {
        tenors.emplace_back(texts[i]);
        points.push_back(-50.0 * (i + 1));
    }
    const FXForwardPointsCurve curve(kRef, tenors, points, 7.10, 2, Calendar(), "USD/CNY", 10000.0);
    std::vector<Date> dates;
    for (int y = 1; y <= 10; ++y) dates.push_back(Date(15, 1, 2025 + y));
    const YieldCurve dom(kRef, dates, std::vector<double>(dates.size(), 0.02), Continuous, 1, 2);
    const YieldCurve fgn(kRef, dates, std::vector<double>(dates.size(), 0.04), Continuous, 1, 2);
    const Calendar calendar;
    const DayCounter dc(DayCounter::Act365Fixed);
    for (auto _ : state) {
        const Experimental::FXForward f(curve, 7.0, kRef, kDelivery, 1, 1e6, calendar, dc, dom, fgn, "USD/CNY");
        benchmark::DoNotOptimize(f.DiscMarketValue(true) + f.Delta(false, true) + f.Rho(false, true));
    }
}
BENCHMARK(BM_FXForwardOnPointsCurve);

constexpr int kPaths = 10000;
constexpr int kDays = 91;

// The reference daily loop (one polar normal, one exp, one multiply per step) over the same steps.
void BM_ReferenceDailyLoop10000x91(benchmark::State& state) {
    const double growth = std::exp((0.03 - 0.01) / 365.0), vol = 0.15 * std::sqrt(1.0 / 365.0);
    for (auto _ : state) {
        NormalPolarGenerator z;
        z.Seed(1835156588U);
        double sum = 0.0;
        for (int p = 0; p < kPaths; ++p) {
            double level = 100.0;
            int count = 0;
            for (int d = 0; d < kDays; ++d) {
                level *= growth * std::exp(vol * z.Next());
                count += level > 102.0;
            }
            sum += count;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPaths * kDays);
}
BENCHMARK(BM_ReferenceDailyLoop10000x91)->Unit(benchmark::kMillisecond);

SingleCumulative product() {
    return SingleCumulative(kRef, 102.0, 1, 100.0, 0.15, Date(15, 4, 2025), Date(15, 4, 2025), 0.03, 0.01, kRef, 1.0,
                            1.0, Calendar(), DayCounter(DayCounter::Act360), 10, 0, 0);
}

void BM_SingleCumulativeMonteCarlo(benchmark::State& state) {
    auto p = product();
    for (auto _ : state) benchmark::DoNotOptimize(p.Price(10, true));
    state.SetItemsProcessed(state.iterations() * kPaths * kDays);
}
BENCHMARK(BM_SingleCumulativeMonteCarlo)->Unit(benchmark::kMillisecond);

void BM_SingleCumulativeGrid(benchmark::State& state) {
    auto p = product();
    for (auto _ : state) benchmark::DoNotOptimize(p.Price(2, true));
}
BENCHMARK(BM_SingleCumulativeGrid)->Unit(benchmark::kMicrosecond);

// The specified grid itself: 200 space steps to 204, 91 daily fixings. The product above fits a
// finer grid to its inputs.
void BM_SingleCumulativeGrid200x91(benchmark::State& state) {
    for (auto _ : state) {
        kez::FdmSingleCumulativeEngine engine(204, 1, 102, 1, 91, 0.03, 0.01, 0.15, 0.25, 200, 0, 0);
        engine.RollBack();
        benchmark::DoNotOptimize(engine.InterpolatedValue(100.0));
    }
}
BENCHMARK(BM_SingleCumulativeGrid200x91)->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace bench_fxlinear
}  // namespace
