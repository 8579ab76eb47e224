// The equity and commodity option adapters: one scenario repricing of a vanilla (spot moved, so a
// full re-creation) and the risk records. Flat surface spot 100, vol 20 %, r 3 %, q 1 %, T 1.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <exception>
#include <limits>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/options/CommodityOptionAdapter.hpp"
#include "kez/metrics/options/EquityOptionAdapter.hpp"
#include "kez/options/VanillaOption.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/vol/VolSurface.hpp"

namespace {
namespace bench_optionadapters {

namespace {

using namespace kez;
using namespace kez::metrics;

const Date kRef(2, 1, 2025);
// 365 days after kRef, so one year on an Act365Fixed count.
const Date kExpiry(2, 1, 2026);

// Returns a surface with the same 20 % volatility at all 15 quotes, three expiries by five
// strikes. The strikes run from 10 to 1000, so they enclose both spots used here, 100 and 500.
VolSurface flatSurface(double spot) {
    const YieldCurve curve(kRef, {kRef + 30, kRef + 365, kRef + 3650}, {0.03, 0.03, 0.03}, Continuous, 1, 2);
    std::vector<Date> expiries;
    std::vector<int> types;
    std::vector<double> strikes, premiums, vols;
    for (int days : {30, 365, 3650})
        for (double k : {10.0, 50.0, 100.0, 200.0, 1000.0}) {
            // The five vectors run in parallel: each pass must append one entry to every one of
            // them.
            expiries.push_back(kRef + days);
            types.push_back(0);
            strikes.push_back(k);
            // Volatilities are passed in directly, so the premium entries are just zeros that fill
            // their places.
            premiums.push_back(0.0);
            vols.push_back(0.2);
        }
    return VolSurface(kRef, spot, expiries, types, strikes, premiums, curve, 0.01, 2, Calendar(), 0, kRef, vols, 3,
                      true);
}

EquityOptionAdapter equityAdapter() {
    const VolSurface s = flatSurface(100.0);
    auto option = boost::make_shared<VanillaOption>(105.0, s, kRef, kExpiry, kExpiry, 0, Date(), 1, 100.0,
                                                    std::numeric_limits<double>::quiet_NaN(), 0, 1);
    EquityOptionAdapter a(option, "000300.SH");
    a.setVolSurface(&s);
    return a;
}

void BM_EquityOptionReprice(benchmark::State& state) {
    const EquityOptionAdapter a = equityAdapter();
    UnifiedMarketScenario sc;
    // The scenario's surface keeps spot 100 while its price entry says 110, so the move comes from
    // the price alone. The surface is keyed by the plain underlying code, the price by that code
    // with the FC_ prefix.
    sc.equity_vol_surfaces["000300.SH"] = boost::make_shared<VolSurface>(flatSurface(100.0));
    sc.equity_prices["FC_000300.SH"] = 110.0;
    for (auto _ : state) benchmark::DoNotOptimize(a.reprice(sc));
}
BENCHMARK(BM_EquityOptionReprice);

// Smiles implied from premiums move with the spot, so a new spot needs a shifted copy of the surface.
void BM_EquityOptionRepricePremiumSurface(benchmark::State& state) {
    // Same rates and pillars as in flatSurface; the premiums below use the same 3 % and the 1 %
    // yield, so they fit this curve.
    const YieldCurve curve(kRef, {kRef + 30, kRef + 365, kRef + 3650}, {0.03, 0.03, 0.03}, Continuous, 1, 2);
    std::vector<Date> expiries;
    std::vector<int> types;
    std::vector<double> strikes, premiums;
    for (int days : {182, 365, 730})
        for (double k : {80.0, 90.0, 100.0, 110.0, 120.0}) {
            // Black-Scholes call premiums at 20 % volatility, where 0.02 is the 3 % rate less the
            // 1 % yield. For 365 days and strike 100: sd = 0.2, d1 = 0.1 + 0.1 = 0.2, d1 - sd = 0,
            // and the premium is about 8.83.
            const double T = days / 365.0, sd = 0.2 * std::sqrt(T);
            const double d1 = (std::log(100.0 / k) + 0.02 * T) / sd + 0.5 * sd;
            // The normal distribution function through erfc, which keeps precision in the lower
            // tail.
            const auto N = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
            expiries.push_back(kRef + days);
            types.push_back(0);
            strikes.push_back(k);
            premiums.push_back(100.0 * std::exp(-0.01 * T) * N(d1) - k * std::exp(-0.03 * T) * N(d1 - sd));
        }
    // An exception from building the surface or from repricing marks this benchmark as failed with
    // its message; uncaught, it would end the whole run.
    try {
        // No volatilities are given and the last flag is false, in contrast to flatSurface, so the
        // smile has to come from the premiums.
        const VolSurface s(kRef, 100.0, expiries, types, strikes, premiums, curve, 0.01, 2, Calendar(), 0, kRef, {},
                           3, false);
        auto option = boost::make_shared<VanillaOption>(105.0, s, kRef, kExpiry, kExpiry, 0, Date(), 1, 100.0,
                                                        std::numeric_limits<double>::quiet_NaN(), 0, 1);
        EquityOptionAdapter a(option, "000300.SH");
        a.setVolSurface(&s);
        UnifiedMarketScenario sc;
        sc.equity_prices["FC_000300.SH"] = 100.5; // the quotes still imply volatilities there
        for (auto _ : state) benchmark::DoNotOptimize(a.reprice(sc));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_EquityOptionRepricePremiumSurface);

void BM_EquityOptionRiskMetrics(benchmark::State& state) {
    EquityOptionAdapter a = equityAdapter();
    // Switched off before the loop, so the timing covers the risk records without the Monte Carlo
    // metrics.
    a.setMonteCarloMetricsEnabled(false, false, false);
    for (auto _ : state) benchmark::DoNotOptimize(a.calculateRiskMetrics().size());
}
BENCHMARK(BM_EquityOptionRiskMetrics);

void BM_CommodityOptionReprice(benchmark::State& state) {
    // A European on the closed form with a large path count: the count must not start a simulation.
    auto option = boost::make_shared<VanillaOption>(0, kRef, 500.0, kExpiry, kExpiry, 520.0, 0.02, 0.02, 0.25, Date(),
                                                    Calendar(), DayCounter(DayCounter::Act365Fixed), 0, 1, 1, 1.0,
                                                    500000, 0.0);
    CommodityOptionAdapter a(option, "CU2406");
    a.setSpotPrice(500.0);
    // The surface is a local of this function and is handed over by address, so it must outlive
    // the loop.
    const VolSurface s = flatSurface(500.0);
    a.setVolSurface(&s);
    UnifiedMarketScenario sc;
    // The key must equal the code given to the adapter. Spot moves from 500 to 510.
    sc.commodity_prices["CU2406"] = 510.0;
    for (auto _ : state) benchmark::DoNotOptimize(a.reprice(sc));
}
BENCHMARK(BM_CommodityOptionReprice);

void BM_CommodityOptionRiskMetrics(benchmark::State& state) {
    // This constructor takes times in years instead of dates, and the adapter gets neither a spot
    // price nor a surface, so the option's own numbers are the inputs.
    auto option = boost::make_shared<VanillaOption>(0, 520.0, 0.25, 1.0, 1.0, 0.02, 0.02, 500.0, 0, 1, 1, 1.0, 10000);
    CommodityOptionAdapter a(option, "CU2406");
    for (auto _ : state) benchmark::DoNotOptimize(a.calculateRiskMetrics().size());
}
BENCHMARK(BM_CommodityOptionRiskMetrics);

} // namespace

} // namespace bench_optionadapters
} // namespace
