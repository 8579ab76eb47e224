/*
 * Times three small metric helpers: building one result record, looking up metric names, and
 * seeding a random generator for a few draws.
 */
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricTypes.hpp"
#include "kez/metrics/risk/NormalRandomGenerator.hpp"

#include <benchmark/benchmark.h>

namespace {
namespace bench_metrics {

void BM_MakeMetricResult(benchmark::State& state) {
    for (auto _ : state) {
        kez::metrics::MetricResult r = kez::metrics::makeMetricResult(
            kez::metrics::Metric::DV01, 12.5, "DV01", "currency per 1bp", "CNY", "BY_TENOR", "5Y", "RATES",
            "IR:SWAP_CURVE:CNY", "", "rate", 0.0001, "CNY", 12.5);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_MakeMetricResult);

void BM_GetMetricName(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        std::string name = kez::metrics::getMetricName(static_cast<kez::metrics::Metric>(i));
        benchmark::DoNotOptimize(name);
        // 37 and 258 share no factor, so the index takes every value from 0 to 257 before it
        // repeats: 0, 37, and so on to 222, then 259 wraps to 1.
        i = (i + 37) % 258;
    }
}
BENCHMARK(BM_GetMetricName);

void BM_NormalGeneratorSeedAndThreeDraws(benchmark::State& state) {
    int seed = 1;
    for (auto _ : state) {
        // Seed and generator are new in each iteration, so construction is part of the measured
        // time.
        kez::metrics::NormalRandomGenerator g(seed++);
        double sum = g.next(0.0, 1.0) + g.next(0.0, 1.0) + g.next(0.0, 1.0);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_NormalGeneratorSeedAndThreeDraws);

} // namespace bench_metrics
} // namespace
