// Structured-product expansion and risk measures: a three-year daily schedule expanded into event
// scripts (about 750 events with three date expressions each), and the VaR curve over five
// horizons read from 100,000 simulated paths of a priced product.
#include "kez/structured/ProductTradeData.hpp"
#include "kez/structured/ScriptTextPreparation.hpp"
#include "kez/structured/StructuredDerivativeProduct.hpp"
#include "kez/structured/StructuredDerivativeProductDef.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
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
    std::size_t events = 0;
    for (auto _ : state) {
        const auto expanded = kez::StructuredDerivativeProduct::expandPackage(config, trade);
        events = expanded.size();
        benchmark::DoNotOptimize(expanded);
    }
    state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_ExpandThreeYearDailyPackage)->Unit(benchmark::kMillisecond);

// About 100 kB of one repeated piece: the longest texts the scanners are fuzzed with.
std::string hundredKilobytesOf(const std::string& piece) {
    std::string text;
    while (text.size() < 100000) text += piece;
    return text;
}

// Unclosed count calls one inside another: every call's argument runs to the end of the text.
void BM_PreprocessUnclosedCountCalls(benchmark::State& state) {
    const kez::ProductTradeData trade = dailyTrade();
    const std::string text = hundredKilobytesOf("daysBetween(");
    for (auto _ : state)
        benchmark::DoNotOptimize(kez::preprocessDateExpressions(text, kez::Date("2025-06-30"), trade));
}
BENCHMARK(BM_PreprocessUnclosedCountCalls)->Unit(benchmark::kMillisecond);

// About 10,000 date names and 10,000 placeholders rewritten in one text each.
void BM_PreprocessManyDateNames(benchmark::State& state) {
    const kez::ProductTradeData trade = dailyTrade();
    const std::string text = hundredKilobytesOf("StartDate ");
    for (auto _ : state)
        benchmark::DoNotOptimize(kez::preprocessDateExpressions(text, kez::Date("2025-06-30"), trade));
}
BENCHMARK(BM_PreprocessManyDateNames)->Unit(benchmark::kMillisecond);

void BM_SubstituteManyPlaceholders(benchmark::State& state) {
    const kez::ProductTradeData trade = dailyTrade();
    const std::string text = hundredKilobytesOf("@Notional ");
    for (auto _ : state) benchmark::DoNotOptimize(kez::substituteFieldPlaceholders(text, trade));
}
BENCHMARK(BM_SubstituteManyPlaceholders)->Unit(benchmark::kMillisecond);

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

// A European call whose definition asks for the value at five VaR horizons, written once into a
// folder of its own.
class VaRDefinition {
public:
    VaRDefinition()
        : m_folder(std::filesystem::temp_directory_path() / ("kez_bench_structured_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(m_folder);
        m_path = (m_folder / "european_var.yaml").string();
        std::ofstream(m_path, std::ios::binary)
            << "packages:\n"
               "  - name: EuropeanCallVaR\n"
               "    structure:\n"
               "      strikes: [Strike]\n"
               "      basis: Act365Fixed\n"
               "      var_config: {enabled: true, default_horizons: [1D, 5D, 10D, 1M, 3M]}\n"
               "    payoff:\n"
               "      ExpiryDate: \"OPT PAYS MAX(SPOT() - Strike, 0)\"\n"
               "      VarObservationDate: \"VAR_VALUE = MAX(SPOT() - Strike, 0)\"\n";
    }
    ~VaRDefinition() {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    const std::string& path() const { return m_path; }

private:
    std::filesystem::path m_folder;
    std::string m_path;
};

// Pricing (the simulation that keeps every path) runs once before the timing; the timed work is
// the curve itself: per horizon, the losses of 100,000 paths sorted and read at 99%.
void BM_VaRCurveOfPricedProduct(benchmark::State& state) {
    static const VaRDefinition file;
    const kez::StructuredDerivativeProductDef definition("EuropeanCallVaR", file.path());
    const kez::Date reference("2025-01-15");
    kez::StructuredDerivativeProduct product(definition, reference, reference, kez::Date("2026-01-15"), kez::Date(),
                                             100.0, 1.0, 0.2, 1, 0.02, kez::Calendar(), {}, 0.05,
                                             kez::DayCounter(kez::DayCounter::Act365Fixed), 2, -1, 100000,
                                             {{"Strike", 100.0}}, {}, {}, 4);
    product.Price(true);
    for (const char* horizon : {"1D", "5D", "10D", "1M", "3M"})
        if (product.VariablePaths().at(std::string("VAR_VALUE_") + horizon).size() != 100000u)
            throw std::runtime_error("the priced product did not keep 100,000 paths per horizon");
    for (auto _ : state) {
        const auto curve = product.VaRCurve(0.99);
        if (curve.size() != 5u) state.SkipWithError("the VaR curve does not have five horizons");
        benchmark::DoNotOptimize(curve);
    }
}
BENCHMARK(BM_VaRCurveOfPricedProduct)->Unit(benchmark::kMillisecond);

} // namespace bench_structured
} // namespace
