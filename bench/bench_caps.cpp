// Cap stripping, cap pricing and SABR timings. Release build, one thread.

#include <vector>

#include <benchmark/benchmark.h>

#include "kez/rateoptions/Caps.hpp"
#include "kez/rateoptions/CapVolStripping.hpp"
#include "kez/rateoptions/SabrCalibration.hpp"

namespace {
namespace bench_caps {

namespace {

const kez::Date kRef("2025-01-15");

kez::YieldCurve flatCurve(double rate) {
    std::vector<kez::Date> dates;
    // Sixteen pillars reach 5840 days, well past the ten-year end of the longest quoted term and
    // of the cap priced below.
    for (int y = 1; y <= 16; ++y) dates.push_back(kRef + 365 * y);
    return kez::YieldCurve(kRef, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
}

// 40 quarterly caplets, 8 strikes by 7 terms, a smile that rises with the strike distance.
kez::CapVolStripping strip(const kez::YieldCurve& curve) {
    const std::vector<double> strikes{0.01, 0.015, 0.02, 0.025, 0.03, 0.035, 0.04, 0.05};
    const std::vector<kez::Period> terms{kez::Period("1Y"), kez::Period("2Y"), kez::Period("3Y"), kez::Period("4Y"),
                                         kez::Period("5Y"), kez::Period("7Y"), kez::Period("10Y")};
    kez::VolMatrix quotes(strikes.size(), std::vector<double>(terms.size()));
    // Rows are strikes and columns are terms. At strike 0.03 and 1Y the quote is 0.18; at 0.01 or
    // 0.05 the squared distance 0.0004 times 300 adds 0.12, giving 0.30. Each later term takes off
    // 0.004, so the lowest quote is 0.156, at 0.03 and 10Y, and all stay positive.
    for (std::size_t s = 0; s < strikes.size(); ++s)
        for (std::size_t j = 0; j < terms.size(); ++j)
            quotes[s][j] = 0.18 + 3.0 * (strikes[s] - 0.03) * (strikes[s] - 0.03) * 100 - 0.004 * j;
    // One curve fills both curve arguments.
    return kez::CapVolStripping(kRef, kez::Period("2D"), kez::Period("2D"), kez::Period("3M"), strikes, terms, quotes,
                                curve, curve, kez::Calendar(), kez::DayCounter(kez::DayCounter::Act365Fixed), 0, 0, 0,
                                2, 0, kez::ETOVolStripping(), 0);
}

void BM_StripByNewton(benchmark::State& state) {
    const kez::YieldCurve curve = flatCurve(0.03);
    // Each pass strips from scratch, so the time also includes filling the strikes, terms and
    // quotes. The caplet count only gives DoNotOptimize a result to hold.
    for (auto _ : state) benchmark::DoNotOptimize(strip(curve).CapletCount());
}
BENCHMARK(BM_StripByNewton)->Unit(benchmark::kMillisecond);

void BM_YieldVolAtTandK(benchmark::State& state) {
    const kez::CapVolStripping s = strip(flatCurve(0.03));
    // The date lies between the 4Y and 5Y terms and the strike 0.027 between 0.025 and 0.03, so
    // the lookup does not land on a quoted node.
    const kez::Date d("2029-03-20");
    double k = 0.027;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.YieldVolAtTandK(d, k));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_YieldVolAtTandK);

void BM_TenYearCap(benchmark::State& state) {
    const kez::YieldCurve curve = flatCurve(0.03);
    const kez::CapVolStripping s = strip(curve);
    for (auto _ : state) {
        // The cap is built again in every pass, so construction and pricing are timed together,
        // while the stripped surface is made once beforehand. The dates span exactly ten years,
        // starting two days after the reference date.
        kez::CapFloor cap(1, kRef, kez::Date("2025-01-17"), kez::Date("2035-01-17"), 4, 0.03, 0, false, curve, s, 0,
                          kez::DayCounter(kez::DayCounter::Act365Fixed), 1e6, kez::Calendar());
        benchmark::DoNotOptimize(cap.Price());
    }
}
BENCHMARK(BM_TenYearCap)->Unit(benchmark::kMicrosecond);

void BM_SabrLognormalVol(benchmark::State& state) {
    double k = 0.025;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kez::sabrLognormalVol(k, 0.03, 2.0, 0.035, -0.25, 0.45, 0.5));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SabrLognormalVol);

void BM_SabrFit9(benchmark::State& state) {
    std::vector<double> strikes, vols;
    // The nine strikes run from 0.01025 to 0.05025. The offset of 0.00025 keeps the middle one at
    // 0.03025, off the forward of 0.03, where the log of forward over strike would be zero.
    for (int i = -4; i <= 4; ++i) {
        strikes.push_back(0.03 + 0.005 * i + 0.00025);
        // The vols come from the SABR formula itself with 0.035, -0.25, 0.45 and 0.5, so
        // parameters that reproduce them exactly exist. The fit below starts elsewhere, at 0.05,
        // 0.0, 0.3 and 0.5, and has to move to reach them.
        vols.push_back(kez::sabrLognormalVol(strikes.back(), 0.03, 2.0, 0.035, -0.25, 0.45, 0.5));
    }
    for (auto _ : state) {
        // Declared inside the loop, so every pass begins with the same values whatever the
        // previous fit left in them.
        double a = 0, rho = 0, nu = 0, beta = 0.5;
        benchmark::DoNotOptimize(kez::IROVolSurface::CalibrationSABR(a, rho, nu, beta, 9, strikes, vols, 0.03, 2.0,
                                                                     1e-6, 1e-12, 200, {0.05, 0.0, 0.3, 0.5},
                                                                     {0.0, 0.0}, 1.0, {}, {}));
    }
}
BENCHMARK(BM_SabrFit9)->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace bench_caps
}  // namespace
