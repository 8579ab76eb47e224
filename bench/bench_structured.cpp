// Structured-product expansion and risk measures: a three-year daily schedule expanded into event
// scripts (about 750 events with three date expressions each), and the VaR curve over five
// horizons read from 100,000 simulated paths.
#include "kez/structured/ProductTradeData.hpp"
#include "kez/structured/StructuredDerivativeProduct.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {
namespace bench_structured {

kez::PackageConfig dailyPackage() {
    kez::PackageConfig config;
    config.m_name = "Daily";
    config.m_strikeFields = {"Strike"};
    kez::ScheduleConfig schedule;
    schedule.m_name = "Observation";
    schedule.m_start = "@StartDate";
    schedule.m_end = "@ExpiryDate";
    schedule.m_frequency = "Daily";
    schedule.m_dateAdjuster = "Following";
    config.m_schedules.push_back(schedule);
    config.m_payoff = {{"Observation", "m = monthsBetween(@StartDate, currentDate()) "
                                       "d = daysBetween(@StartDate, currentDate()) x = t() * @Strike"},
                       {"ExpiryDate", "OPT PAYS MAX(SPOT() - Strike, 0)"}};
    return config;
}

kez::ProductTradeData dailyTrade() {
    kez::ProductTradeData trade;
    trade.referenceDate = trade.startDate = kez::Date("2025-01-15");
    trade.expiryDate = kez::Date("2028-01-14");
    trade.strikes = kez::BoundSet::fromValues({100.0});
    trade.numbers["strike"] = 100.0;
    trade.notional = 1e6;
    trade.dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    trade.calendar = kez::tradeCalendar(trade);
    return trade;
}

void BM_ExpandThreeYearDailyPackage(benchmark::State& state) {
    const kez::PackageConfig config = dailyPackage();
    const kez::ProductTradeData trade = dailyTrade();
    for (auto _ : state) benchmark::DoNotOptimize(kez::StructuredDerivativeProduct::expandPackage(config, trade));
}
BENCHMARK(BM_ExpandThreeYearDailyPackage)->Unit(benchmark::kMillisecond);

// The curve's work after pricing: per horizon, losses of 100,000 paths sorted once.
void BM_VaRQuantilesFiveHorizons(benchmark::State& state) {
    std::mt19937 engine(7);
    std::vector<std::vector<double>> paths(5, std::vector<double>(100000));
    for (auto& horizon : paths)
        for (double& v : horizon) v = static_cast<double>(engine()) / 4294967296.0 - 0.5;
    for (auto _ : state) {
        double sum = 0.0;
        for (const auto& horizon : paths) {
            std::vector<double> losses(horizon.size());
            for (std::size_t i = 0; i < horizon.size(); ++i) losses[i] = 0.1 - horizon[i];
            std::sort(losses.begin(), losses.end());
            sum += kez::StructuredDerivativeProduct::interpolatedQuantile(losses, 0.95);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_VaRQuantilesFiveHorizons)->Unit(benchmark::kMillisecond);

} // namespace bench_structured
} // namespace
