#include <benchmark/benchmark.h>

#include <vector>

#include "kez/engines/American.hpp"
#include "kez/engines/LeastSquaresVanilla.hpp"
#include "kez/engines/LongstaffSchwartz.hpp"

namespace {
namespace bench_lsmc {

namespace {

// The whole host pricing: 10240 paths of 365 daily steps, normals included.
void BM_LsmcHostPath(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(kez::PriceAmericanLSMC(0, 10000, true, 100.0, 1.0, 100.0, 0.05, 0.05, 0.2));
}
BENCHMARK(BM_LsmcHostPath)->Unit(benchmark::kMillisecond);

// Pricings too short for the regressions to matter: what each pricing pays besides its paths.
// Two daily steps on 5120 paths, and 51200 paths of 50 steps.
void BM_LsmcHostPathTwoSteps(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(kez::PriceAmericanLSMC(0, 5000, true, 100.0, 2.0 / 365, 100.0, 0.05, 0.05, 0.2));
}
BENCHMARK(BM_LsmcHostPathTwoSteps)->Unit(benchmark::kMillisecond);

void BM_LsmcHostPathFiftySteps(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(kez::PriceAmericanLSMC(0, 50000, true, 100.0, 50.0 / 365, 100.0, 0.05, 0.05, 0.2));
}
BENCHMARK(BM_LsmcHostPathFiftySteps)->Unit(benchmark::kMillisecond);

// The normals alone (MRG32k3a seeded 12354).
void BM_LsmcNormals(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kez::LsmcNormals(365, 10240));
}
BENCHMARK(BM_LsmcNormals)->Unit(benchmark::kMillisecond);

// Paths and regressions on given normals.
void BM_LsmcHostPathOnNormals(benchmark::State& state) {
    const std::vector<double> normals = kez::LsmcNormals(365, 10240);
    for (auto _ : state)
        benchmark::DoNotOptimize(kez::RunLongstaffSchwartzCpuOnNormals(365, 10240, true, 100.0, 1.0 / 365, 100.0,
                                                                       0.05, 0.05, 0.2, normals));
}
BENCHMARK(BM_LsmcHostPathOnNormals)->Unit(benchmark::kMillisecond);

void BM_LsmcEmulatedDeviceOnNormals(benchmark::State& state) {
    const std::vector<double> normals = kez::LsmcNormals(365, 10240);
    for (auto _ : state)
        benchmark::DoNotOptimize(kez::RunLongstaffSchwartzEmulated(365, 10240, true, 100.0, 1.0 / 365, 100.0, 0.05,
                                                                   0.05, 0.2, normals));
}
BENCHMARK(BM_LsmcEmulatedDeviceOnNormals)->Unit(benchmark::kMillisecond);

// The vanilla option's branch: 10000 paths x 500 steps.
void BM_LsmcAmericanConstantVol(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(kez::LsmcAmericanConstantVol(100.0, 100.0, 0.05, 0.02, 0.2, 1.0, 500, 10000, "put"));
}
BENCHMARK(BM_LsmcAmericanConstantVol)->Unit(benchmark::kMillisecond);

void BM_LeastSquaresTwoFactors(benchmark::State& state) {
    std::vector<double> y(5000), x1(5000), x2(5000);
    for (int i = 0; i < 5000; ++i) {
        x1[i] = 80.0 + 0.004 * i;
        x2[i] = x1[i] * x1[i];
        y[i] = 100.0 - x1[i] + 0.001 * (i % 17);
    }
    for (auto _ : state) benchmark::DoNotOptimize(kez::LeastSquaresTwoFactors(y, x1, x2));
}
BENCHMARK(BM_LeastSquaresTwoFactors)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {
// The library's own MRG32k3a normals, which builds without the device library use.
void BM_OwnMrg32k3aNormals(benchmark::State& state) {
    std::vector<double> normals(365 * 10240);
    for (auto _ : state) {
        kez::Mrg32k3a generator(12354);
        for (double& z : normals) z = generator.NextNormal();
        benchmark::DoNotOptimize(normals.data());
    }
}
BENCHMARK(BM_OwnMrg32k3aNormals)->Unit(benchmark::kMillisecond);
} // namespace

}  // namespace bench_lsmc
}  // namespace
