#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/portfolio/PortfolioBondVaRCalculator.hpp"
#include "kez/metrics/risk/BondVaRCalculator.hpp"
#include "kez/metrics/risk/HistoricalVaRReportWriter.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
namespace bench_bondvar {

const kez::Date kVal(15, 1, 2025);

// A flat curve in the rate scenarios' conventions (simple zero rates, linear, Act360, no holidays),
// so that the unshocked scenario curve is the curve itself.
boost::shared_ptr<kez::YieldCurve> flatCurve(double rate) {
    std::vector<kez::Period> pillars;
    for (const char* t : {"3M", "6M", "1Y", "2Y", "5Y", "10Y", "30Y"}) pillars.emplace_back(t);
    return boost::make_shared<kez::YieldCurve>(kVal, pillars, std::vector<double>(pillars.size(), rate),
                                               kez::NoFrequency, 0, 2, kez::Calendar(),
                                               kez::DayCounter(kez::DayCounter::Act360), kez::Date());
}

// The library's bond position: an annual bond settled on the valuation date, held by a BondAdapter
// that values it through FixedRateBond on any curve it is given.
boost::shared_ptr<kez::metrics::BondAdapter> bondAdapter(double coupon, int years,
                                                         const boost::shared_ptr<kez::YieldCurve>& curve) {
    auto bond = boost::make_shared<kez::FixedRateBond>(kVal, kVal.Advance(years, kez::Years), kez::Annual, coupon,
                                                       kez::INTEREST, kez::Date(), 100.0,
                                                       kez::DayCounter(kez::DayCounter::Act365Fixed));
    auto adapter = boost::make_shared<kez::metrics::BondAdapter>(bond, "B" + std::to_string(years));
    adapter->setValuationCurve(curve);
    return adapter;
}

// One scenario: draws, a scenario curve and the revaluation of a 10-year annual bond.
void BM_BondVaRScenarioGenerateAndReprice(benchmark::State& state) {
    const auto base = flatCurve(0.03);
    const auto bond = bondAdapter(0.04, 10, base);
    const kez::metrics::BondVaRCalculator calc;
    const kez::Date horizon = kVal + 10;
    int i = 0;
    for (auto _ : state) {
        const auto curve = calc.generatePCAScenario(base, kVal, horizon, i++);
        benchmark::DoNotOptimize(bond->calculatePriceWithCurve(curve.get()));
    }
}
BENCHMARK(BM_BondVaRScenarioGenerateAndReprice);

// calculateBondVaR with 10,000 scenarios: argument 0 runs single-thread (KEZ_RUNMODE=CPU), any
// other value on that many workers.
void BM_CalculateBondVaRTenThousand(benchmark::State& state) {
    const auto base = flatCurve(0.03);
    const auto bond = bondAdapter(0.04, 10, base);
    const kez::metrics::BondVaRCalculator calc;
    const int workers = static_cast<int>(state.range(0));
    if (workers == 0) setenv("KEZ_RUNMODE", "CPU", 1);
    else setenv("KEZ_NUM_THREADS", std::to_string(workers).c_str(), 1);
    for (auto _ : state) benchmark::DoNotOptimize(calc.calculateBondVaR(*bond, kVal, kez::Period("10D")));
    unsetenv("KEZ_RUNMODE");
    unsetenv("KEZ_NUM_THREADS");
}
BENCHMARK(BM_CalculateBondVaRTenThousand)->Arg(0)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// The revaluation target: 1,000 bond positions (annual, 1 to 30 years) revalued on 500 scenario
// curves of the VaR calculator's generator within 0.5 s on 8 workers. Each value goes through
// BondAdapter::calculatePriceWithCurve and FixedRateBond's curve price. The argument is the number
// of workers, each taking every n-th position.
void BM_RevalueThousandBondsOnFiveHundredCurves(benchmark::State& state) {
    const auto base = flatCurve(0.03);
    const kez::metrics::BondVaRCalculator calc;
    std::vector<boost::shared_ptr<kez::YieldCurve>> curves;
    for (int i = 0; i < 500; ++i) curves.push_back(calc.generatePCAScenario(base, kVal, kVal + 10, i));
    std::vector<boost::shared_ptr<kez::metrics::BondAdapter>> bonds;
    for (int p = 0; p < 1000; ++p) bonds.push_back(bondAdapter(0.01 + 0.00005 * p, 1 + p % 30, base));
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<double> values(bonds.size() * curves.size());
    for (auto _ : state) {
        std::vector<std::thread> workers;
        for (std::size_t w = 0; w < n; ++w)
            workers.emplace_back([&, w]() {
                for (std::size_t p = w; p < bonds.size(); p += n)
                    for (std::size_t s = 0; s < curves.size(); ++s)
                        values[p * curves.size() + s] = bonds[p]->calculatePriceWithCurve(curves[s].get());
            });
        for (std::thread& t : workers) t.join();
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["goal_seconds_on_8_workers"] = 0.5;
}
BENCHMARK(BM_RevalueThousandBondsOnFiveHundredCurves)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// Bonds of 1 to 30 years (annual coupons), every fifth held short. With own curves each bond has a
// curve of its own rates (continuous zero rates, yearly pillars to 40 years, each bond a little
// higher and steeper), so that no two share a scenario curve; otherwise all share one curve object.
kez::metrics::BondAdapterList scenarioPortfolio(int count, bool ownCurves) {
    auto curveFor = [](int p) {
        std::vector<kez::Date> dates;
        std::vector<double> rates;
        for (int y = 1; y <= 40; ++y) {
            dates.push_back(kVal.Advance(y, kez::Years));
            rates.push_back(0.02 + 0.00001 * p + 0.0004 * y);
        }
        return boost::make_shared<kez::YieldCurve>(kVal, dates, rates, kez::Continuous, 1, 2);
    };
    const auto shared = curveFor(0);
    kez::metrics::BondAdapterList bonds;
    for (int p = 0; p < count; ++p) {
        auto adapter = bondAdapter(0.01 + 0.00005 * p, 1 + p % 30, ownCurves ? curveFor(p) : shared);
        if (p % 5 == 4) adapter->setBondQuantityForMetrics(-10000.0);
        bonds.push_back(adapter);
    }
    return bonds;
}

void positionScenarioCounters(benchmark::State& state, double positionScenarios) {
    state.counters["position_scenario_us"] = benchmark::Counter(
        positionScenarios * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Portfolio bond VaR at 10D over {bonds, scenarios, workers} (workers 0: single-thread run mode).
// Targets with own curves: per position-scenario at most 3 times the bare arithmetic below, linear
// in bonds x scenarios, and at 1,000 x 500 at least 5 times faster on 8 workers than on 1.
// Medians of 3 repetitions, quiet machine (load 1.4-4): before the workers were kept between calls
// (and the set-up's curves read, and blocks released, on them) 1000/500 took 51.9-52.1 ms on 1
// worker and 12.9-15.5 ms on 8 (3.4-4.0x), 1000/8/8 5.4 ms; after, 49.5-55.8 ms against 8.9-12.2 ms,
// session medians 4.8-5.1x, 1000/8/8 2.8 ms. Then less of the set-up on one thread (the own-curve
// sort skipped for curve objects no one else holds, the plans' owners merged instead of the plans,
// a short look before a team thread sleeps): by turns with the build before, 8 rounds of 3 each on
// a machine whose single-thread time wandered from 59 to 98 ms, 8 workers 13.25 -> 13.15 ms
// (median; 12.8 -> 12.5 ms in an earlier 6 rounds), the ratio's median 5.60x -> 5.79x.
void BM_PortfolioBondVaROwnCurves(benchmark::State& state) {
    const auto bonds = scenarioPortfolio(static_cast<int>(state.range(0)), true);
    kez::metrics::PortfolioVaRConfig config;
    config.num_simulations = static_cast<std::int32_t>(state.range(1));
    const kez::metrics::PortfolioBondVaRCalculator calc(config);
    const int workers = static_cast<int>(state.range(2));
    if (workers == 0)
        setenv("KEZ_RUNMODE", "CPU", 1);
    else
        setenv("KEZ_NUM_THREADS", std::to_string(workers).c_str(), 1);
    for (auto _ : state) benchmark::DoNotOptimize(calc.calculatePortfolioVaR(bonds, kVal, kez::Period("10D")));
    unsetenv("KEZ_RUNMODE");
    unsetenv("KEZ_NUM_THREADS");
    positionScenarioCounters(state, static_cast<double>(state.range(0) * state.range(1)));
}
BENCHMARK(BM_PortfolioBondVaROwnCurves)
    ->Args({1000, 500, 1})
    ->Args({1000, 500, 8})
    ->Args({500, 500, 1})
    ->Args({1000, 250, 1})
    ->Args({1000, 8, 1}) // one group of scenarios: mostly the set-up
    ->Args({1000, 8, 8})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same on one shared curve, one worker.
void BM_PortfolioBondVaRSharedCurve(benchmark::State& state) {
    const auto bonds = scenarioPortfolio(1000, false);
    kez::metrics::PortfolioVaRConfig config;
    config.num_simulations = 500;
    const kez::metrics::PortfolioBondVaRCalculator calc(config);
    setenv("KEZ_NUM_THREADS", "1", 1);
    for (auto _ : state) benchmark::DoNotOptimize(calc.calculatePortfolioVaR(bonds, kVal, kez::Period("10D")));
    unsetenv("KEZ_NUM_THREADS");
    positionScenarioCounters(state, 1000.0 * 500.0);
}
BENCHMARK(BM_PortfolioBondVaRSharedCurve)->UseRealTime()->Unit(benchmark::kMillisecond);

// The bare arithmetic of a position-scenario, one thread: the same 1,000 bonds' cash flows times
// discount factors looked up on a scenario curve (one curve per scenario, built beforehand, the
// flows' curve times computed beforehand).
void BM_PortfolioBondScenarioBareArithmetic(benchmark::State& state) {
    const auto bonds = scenarioPortfolio(1000, false);
    const kez::metrics::BondVaRCalculator calc;
    std::vector<boost::shared_ptr<kez::YieldCurve>> curves;
    for (int k = 0; k < 500; ++k)
        curves.push_back(calc.generatePCAScenario(bonds.front()->getValuationCurve(), kVal, kVal + 14, k));
    const kez::DayCounter act360(kez::DayCounter::Act360);
    std::vector<std::vector<double>> times(bonds.size()), amounts(bonds.size());
    for (std::size_t p = 0; p < bonds.size(); ++p) {
        const auto bond = boost::dynamic_pointer_cast<kez::FixedRateBond>(bonds[p]->getBond());
        for (const kez::DatedAmount& f : bond->m_interestCashFlows.m_strip) {
            times[p].push_back(act360.YearFraction(kVal, f.GetDate()));
            amounts[p].push_back(f.GetAmount());
        }
        times[p].push_back(act360.YearFraction(kVal, bond->m_redemptionCashFlow.GetDate()));
        amounts[p].push_back(bond->m_redemptionCashFlow.GetAmount());
    }
    for (auto _ : state) {
        double total = 0.0;
        for (const auto& curve : curves)
            for (std::size_t p = 0; p < bonds.size(); ++p) {
                double v = 0.0;
                for (std::size_t f = 0; f < times[p].size(); ++f)
                    v += amounts[p][f] * curve->DiscountFactor(times[p][f]);
                total += v;
            }
        benchmark::DoNotOptimize(total);
    }
    positionScenarioCounters(state, 1000.0 * 500.0);
}
BENCHMARK(BM_PortfolioBondScenarioBareArithmetic)->UseRealTime()->Unit(benchmark::kMillisecond);

kez::metrics::HistoricalScenarioPnL reportPnl(int trades, int scenarios) {
    kez::metrics::HistoricalScenarioPnL pnl;
    pnl.base_portfolio_value = 0.0;
    pnl.scenario_pvs.assign(static_cast<std::size_t>(scenarios), 0.0);
    for (int t = 0; t < trades; ++t) {
        const std::string id = "TRADE" + std::to_string(t);
        pnl.base_trade_values[id] = 100.0;
        auto& pvs = pnl.trade_scenario_pvs[id];
        auto& losses = pnl.trade_losses[id];
        for (int s = 0; s < scenarios; ++s) {
            const double pv = 100.0 + std::sin(0.37 * s + t);
            pvs.push_back(pv);
            losses.push_back(100.0 - pv);
            pnl.scenario_pvs[static_cast<std::size_t>(s)] += pv;
        }
        pnl.base_portfolio_value += 100.0;
    }
    for (double pv : pnl.scenario_pvs) {
        pnl.losses.push_back(pnl.base_portfolio_value - pv);
        pnl.dates_t.push_back("2024-06-28");
        pnl.dates_t_minus_1.push_back("2024-06-27");
    }
    return pnl;
}

void BM_TradeVaRBreakdownThousandByFiveHundred(benchmark::State& state) {
    const auto pnl = reportPnl(1000, 500);
    for (auto _ : state) benchmark::DoNotOptimize(kez::metrics::computeTradeVaRBreakdown(pnl, {0.95, 0.99}));
}
BENCHMARK(BM_TradeVaRBreakdownThousandByFiveHundred)->Unit(benchmark::kMillisecond);

// The four report files of 1,000 trades and 500 scenarios.
void BM_WriteFourVaRReportFiles(benchmark::State& state) {
    const auto pnl = reportPnl(1000, 500);
    kez::metrics::HistoricalVaRResults res;
    res.num_scenarios = 500;
    res.var_by_level["0.95"]["1D"] = 10.0;
    res.var_by_level["0.99"]["1D"] = 15.0;
    kez::metrics::HistoricalVaRRunConfig cfg;
    cfg.confidence_levels = {0.95, 0.99};
    cfg.horizons = {"1D"};
    kez::metrics::HistoricalVaRReportOptions o;
    const auto dir = std::filesystem::temp_directory_path() / ("kez_bench_var_" + std::to_string(::getpid()));
    o.output_dir = dir.string();
    o.report_id = "BENCH";
    o.write_html = true;
    const kez::metrics::HistoricalVaRReportWriter writer(o);
    for (auto _ : state) writer.generateReport(pnl, res, cfg);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriteFourVaRReportFiles)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace bench_bondvar
} // namespace
