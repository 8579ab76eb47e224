// Costs of the Python-facing FX forwards, average-rate option and historical volatilities, called from
// C++ as the binding calls them (texts parsed, handles confirmed). Release build, one thread:
//     python3 bench/run_topic.py --build build-rel bench_python_fxproducts --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Targets: MFXForward numeric form built and priced <= 8 us; EMFXForward numeric form built and valued
// <= 10 us; MAsianOption short form built and priced by method 13 <= 20 us; MHistVols.GetVol <= 3 us.

#include <cmath>
#include <string>

#include <benchmark/benchmark.h>

#include "options/MExotics.hpp"
#include "options/MFXForwards.hpp"
#include "options/MHistVols.hpp"
#include "time/kezTime.hpp"

namespace {
namespace bench_python_fxproducts {

namespace {

void BM_MFXForwardNumericBuiltAndPriced(benchmark::State& state) {
    double strike = 1.10;
    for (auto _ : state) {
        kez::MFXForward forward(strike, 1.00, 0.03, 0.01, 0.0, 0.5, 0.5, 2);
        benchmark::DoNotOptimize(forward.Price());
    }
}
BENCHMARK(BM_MFXForwardNumericBuiltAndPriced);

void BM_EMFXForwardNumericBuiltAndValued(benchmark::State& state) {
    for (auto _ : state) {
        kez::EMFXForward forward(7.10, 250, 7.0, "2025-01-15", "2025-07-15", 1, 1e6, nullptr, 1, 0.02, 0.04,
                                 "USD/CNY");
        benchmark::DoNotOptimize(forward.PV());
    }
}
BENCHMARK(BM_EMFXForwardNumericBuiltAndValued);

void BM_MAsianOptionShortFormMethod13(benchmark::State& state) {
    kez::MCalendar calendar(std::string(), std::string("CNY"), "[]");
    void* handle = calendar.getHandler();
    for (auto _ : state) {
        const int numFixings = 12, dayCount = 1, averageType = 0, strikeType = 0, method = 13, buySell = 1;
        const int numSteps = 100, paths = 10000;
        kez::MAsianOption option(0, "2025-01-15", 100.0, 100.0, "2025-02-14", "2026-01-15", "2026-01-19", 100.0, 0.03,
                                 0.01, 0.2, "2025-01-15", numFixings, handle, dayCount, averageType, strikeType, method,
                                 buySell, 1.0, numSteps, paths);
        benchmark::DoNotOptimize(option.Price());
    }
}
BENCHMARK(BM_MAsianOptionShortFormMethod13);

void BM_MHistVolsGetVol(benchmark::State& state) {
    std::string dates = "[", prices = "[";
    for (int i = 0; i < 260; ++i) {
        if (i > 0) {
            dates += ",";
            prices += ",";
        }
        dates += "\"" + std::string(kez::MDateFuntion().long2Date(45293 + i)) + "\"";
        prices += std::to_string(100.0 * std::exp(0.01 * std::sin(i)));
    }
    dates += "]";
    prices += "]";
    kez::MHistVols vols("px", "2024-01-02", dates.c_str(), prices.c_str(), 20, 0, 1, 252.0, 0.0, 0, 1);
    for (auto _ : state) benchmark::DoNotOptimize(vols.GetVol("2024-06-14"));
}
BENCHMARK(BM_MHistVolsGetVol);

} // namespace

}  // namespace bench_python_fxproducts
}  // namespace
