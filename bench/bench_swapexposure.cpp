#include "kez/curves/ShockedYieldCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/rates/SwapPFECalculator.hpp"
#include "kez/metrics/rates/VanillaSwapAdapter.hpp"
#include "kez/swaps/RateConvention.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "swap_bench_market.hpp"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
namespace bench_swapexposure {

using bench_swap_market::convention;
using bench_swap_market::keyPillarCurve;
using bench_swap_market::kVal;

// A payer of 1 % on 1e6 from the valuation date on one curve in every role.
boost::shared_ptr<kez::metrics::VanillaSwapAdapter> payer(int years, kez::Frequency fixedFrequency, kez::Frequency floatFrequency,
                                                          const char* index) {
    const auto curve = keyPillarCurve(0.025);
    const auto swap = boost::make_shared<kez::VanillaSwap>(
        kVal, kVal, kVal.Advance(years, kez::Years), -1, convention(fixedFrequency, floatFrequency, index), 0.01,
        1e6, *curve, *curve, *curve, kez::Calendar(), std::map<kez::Date, double>{});
    return boost::make_shared<kez::metrics::VanillaSwapAdapter>(swap);
}

void useWorkers(int workers) {
    if (workers == 0) setenv("KEZ_RUNMODE", "CPU", 1);
    else setenv("KEZ_NUM_THREADS", std::to_string(workers).c_str(), 1);
}

void dropWorkers() {
    unsetenv("KEZ_RUNMODE");
    unsetenv("KEZ_NUM_THREADS");
}

// A receiver of 1 % on 1e6 for 19 years from the valuation date, annual fixed 30/360 against
// quarterly floating Act/360 on a 3M index, on one curve in every role.
boost::shared_ptr<kez::metrics::VanillaSwapAdapter> receiver19() {
    const auto curve = keyPillarCurve(0.025);
    const auto swap = boost::make_shared<kez::VanillaSwap>(
        kVal, kVal, kVal.Advance(19, kez::Years), 1, convention(kez::Annual, kez::Quarterly, "3M"), 0.01, 1e6, *curve,
        *curve, *curve, kez::Calendar(), std::map<kez::Date, double>{});
    return boost::make_shared<kez::metrics::VanillaSwapAdapter>(swap);
}

// The exposure calls of the 19-year receiver over 10,000 scenarios at 1Y, single-thread: argument 0
// calculateSwapEE alone, 1 calculateSwapEE then calculateSwapPFE, 2 calculateSwapExposure (EE, PFE
// and VaR of one simulation). Set against BM_SwapExposureBareControl.
void BM_SwapExposureNineteenYears(benchmark::State& state) {
    const auto adapter = receiver19();
    const kez::metrics::SwapPFECalculator calc;
    const kez::Period horizon("1Y");
    useWorkers(0);
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0: benchmark::DoNotOptimize(calc.calculateSwapEE(*adapter, kVal, horizon)); break;
        case 1:
            benchmark::DoNotOptimize(calc.calculateSwapEE(*adapter, kVal, horizon));
            benchmark::DoNotOptimize(calc.calculateSwapPFE(*adapter, kVal, horizon));
            break;
        default: benchmark::DoNotOptimize(calc.calculateSwapExposure(*adapter, kVal, horizon)); break;
        }
    }
    dropWorkers();
}
BENCHMARK(BM_SwapExposureNineteenYears)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The bare arithmetic of the same model for the same swap: the flows at their payment dates on the
// base factors, their Act/360 times and key-tenor places found once, and per scenario the shock at
// each date, one division per date and the two legs, EE over the scenarios. The calculator's own
// scenario shocks are its input, made before the timing (argument 1 times their making alone: the
// draws and the key-tenor moves, which the calculator's rows include).
void BM_SwapExposureBareControl(benchmark::State& state) {
    const int n = 10000;
    const kez::metrics::SwapPFEConfig config;
    const kez::metrics::PcaRateScenarios generator(config, config.rate_model);
    const auto curve = keyPillarCurve(0.025);
    const auto plan = generator.scenarioPlan(curve);
    const double root = kez::metrics::PcaRateScenarios::horizonRoot(kVal, kVal.Advance(1, kez::Years));
    std::vector<double> draws, shock;
    std::vector<std::vector<double>> shocks(n);
    auto makeShocks = [&] {
        for (int i = 0; i < n; ++i) {
            generator.scenarioDraws(i, draws);
            generator.scenarioShocks(draws, root, shock);
            shocks[static_cast<std::size_t>(i)] = shock;
        }
    };
    makeShocks();
    if (state.range(0) == 1) {
        for (auto _ : state) {
            makeShocks();
            benchmark::DoNotOptimize(shocks.data());
        }
        return;
    }
    // Quarterly dates carry both legs (every fourth one an annual fixed date).
    struct Point {
        double t, inverseBase, dx;
        std::size_t segment;
        int side;
    };
    std::vector<Point> points;
    const kez::DayCounter act360(kez::DayCounter::Act360);
    for (int k = 0; k <= 76; ++k) {
        const kez::Date d = kVal.Advance(3 * k, kez::Months);
        const double t = (d - kVal) / 360.0;
        const auto place = kez::ShockedYieldCurve::PlaceOf(plan.knots.data(), plan.knots.size(), true, t);
        points.push_back(Point{t, 1.0 / curve->DiscountFactor(d), place.dx, place.segment, place.side});
    }
    std::vector<double> tau(points.size(), 0.0);
    for (std::size_t k = 1; k < points.size(); ++k) tau[k] = points[k].t - points[k - 1].t;
    const std::size_t m = plan.knots.size();
    std::vector<double> slopes(m), factors(points.size());
    for (auto _ : state) {
        double ee = 0.0;
        for (const auto& v : shocks) {
            for (std::size_t k = 0; k + 1 < m; ++k) slopes[k] = (v[k + 1] - v[k]) / (plan.knots[k + 1] - plan.knots[k]);
            for (std::size_t k = 0; k < points.size(); ++k) {
                const Point& p = points[k];
                const double s = p.side < 0 ? v[0] : p.side > 0 ? v[m - 1] : v[p.segment] + slopes[p.segment] * p.dx;
                factors[k] = 1.0 / (p.inverseBase + s * p.t);
            }
            double fixed = 0.0, floating = 0.0;
            for (std::size_t k = 1; k < points.size(); ++k) {
                const double rate = (factors[k - 1] / factors[k] - 1.0) / tau[k];
                floating += 1e6 * rate * tau[k] * factors[k];
                if (k % 4 == 0) fixed += 1e6 * 0.01 * factors[k];
            }
            ee += std::max(fixed - floating, 0.0);
        }
        benchmark::DoNotOptimize(ee / n);
    }
}
BENCHMARK(BM_SwapExposureBareControl)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One scenario of a 5-year swap: the shocked curve and the revaluation on it.
void BM_SwapScenarioCurveAndReprice(benchmark::State& state) {
    const auto adapter = payer(5, kez::Annual, kez::Semiannual, "6M");
    const kez::metrics::SwapPFEConfig config;
    const kez::metrics::PcaRateScenarios generator(config, config.rate_model);
    const auto pricer = adapter->scenarioPricer();
    const auto base = adapter->getValuationCurve();
    const kez::Date horizon = kVal.Advance(1, kez::Years);
    int i = 0;
    for (auto _ : state) {
        const auto curve = generator.generateYieldCurveScenario(base, kVal, horizon, i++ % 100000);
        benchmark::DoNotOptimize(pricer(curve));
    }
}
BENCHMARK(BM_SwapScenarioCurveAndReprice)->Unit(benchmark::kMicrosecond);

// calculateSwapVaR over 10,000 scenarios: argument 0 single-thread (KEZ_RUNMODE=CPU), else that
// many workers.
void BM_CalculateSwapVaRTenThousand(benchmark::State& state) {
    const auto adapter = payer(5, kez::Annual, kez::Semiannual, "6M");
    const kez::metrics::SwapPFECalculator calc;
    useWorkers(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(calc.calculateSwapVaR(*adapter, kVal, kez::Period("1Y")));
    dropWorkers();
}
BENCHMARK(BM_CalculateSwapVaRTenThousand)->Arg(0)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// CVA of a 10-year quarterly swap over its 40 payment dates, 10,000 scenarios each, on 8 workers.
void BM_SwapCVATenYearQuarterlyGrid(benchmark::State& state) {
    const auto adapter = payer(10, kez::Quarterly, kez::Quarterly, "3M");
    // Milder components than the built-in ones: ten years out, those drive some simple scenario
    // rates below -1/t, where a curve has no discount factor and the simulation stops.
    kez::metrics::SwapPFEConfig config;
    config.pc_volatilities = {0.006, 0.003, 0.002};
    config.pc_vectors = {{0.4, 0.4, 0.4, 0.4, 0.4, 0.4, 0.4},
                         {-0.5, -0.3, -0.1, 0.1, 0.3, 0.5, 0.6},
                         {0.2, 0.1, -0.1, -0.3, -0.2, 0.1, 0.3}};
    config.key_tenors = {0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 30.0};
    const kez::metrics::SwapPFECalculator calc(config);
    useWorkers(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::vector<kez::Date> grid = adapter->getCVATimeGrid(kVal);
        std::vector<double> pds(grid.size(), 0.002);
        benchmark::DoNotOptimize(calc.calculateSwapCVAWithPDLGD(*adapter, kVal, grid, pds, 0.6));
    }
    dropWorkers();
}
BENCHMARK(BM_SwapCVATenYearQuarterlyGrid)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Key-rate DV01s of the 5-year swap at the 11 default tenors.
void BM_SwapKeyRateDV01Eleven(benchmark::State& state) {
    const auto adapter = payer(5, kez::Annual, kez::Semiannual, "6M");
    kez::metrics::VanillaSwapAdapter::setKrdCalculationEnabled(true);
    adapter->setKrdTenors(adapter->getDefaultKrdTenors());
    for (auto _ : state) benchmark::DoNotOptimize(adapter->calculateKRDMetrics());
    kez::metrics::VanillaSwapAdapter::setKrdCalculationEnabled(false);
}
BENCHMARK(BM_SwapKeyRateDV01Eleven)->Unit(benchmark::kMicrosecond);

} // namespace bench_swapexposure
} // namespace
