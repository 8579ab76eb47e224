// Speed of the FX smile fits (SABR, SVI) and of the bisection that finds the strike of a delta.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kez/fxvol/SmileFit.hpp"
#include "kez/math/Bisection.hpp"
#include "kez/math/NormalDistribution.hpp"

namespace {
namespace bench_smilefit {

namespace {

// A one-year smile at a forward of 6.92: 10 and 25 delta puts, at the money, 25 and 10 delta calls.
const std::vector<double> kStrikes{6.1305043551, 6.5421770293, 6.9548771863, 7.4966534507, 8.2790741072};
const std::vector<double> kVols{0.1005, 0.095, 0.10, 0.115, 0.1355};
constexpr double kForward = 6.92;

void BM_SABRFitFivePoints(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(kez::SABRFit(1.0, kForward, kStrikes, kVols, {0.045, 0.1, 0.55, 1e-5}));
}
BENCHMARK(BM_SABRFitFivePoints)->Unit(benchmark::kMicrosecond);

void BM_SVIFitFivePoints(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(kez::SVIFit(1.0, kForward, kStrikes, kVols, {0.045, 0.1, 0.55, 1e-5, 0.015}));
}
BENCHMARK(BM_SVIFitFivePoints)->Unit(benchmark::kMicrosecond);

void BM_SABRFormula(benchmark::State& state) {
    double k = 6.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kez::SABRFormula(k, kForward, 1.0, 0.6, -0.3, 0.8, 0.3));
        k = k < 7.5 ? k + 0.01 : 6.5;
    }
}
BENCHMARK(BM_SABRFormula);

// The premium-included forward delta of a put as a function of its strike, flat volatility.
struct PutDelta {
    double F, sigma, T;
    double value(double K) const {
        const double s = sigma * std::sqrt(T);
        const double d2 = (std::log(F / K) - 0.5 * s * s) / s;
        return -K / F * kez::normalCdf(-d2);
    }
};

// The strike of the 25-delta put to 1e-8, bracketed four standard deviations about the forward.
void BM_BisectionStrikeOfDelta(benchmark::State& state) {
    const PutDelta f{kForward, 0.1, 1.0};
    for (auto _ : state) {
        kez::Bisection<const PutDelta> b(&f, &PutDelta::value);
        b.m_lowerBound = kForward * (1.0 - 0.4);
        b.m_upperBound = kForward * (1.0 + 0.4);
        b.m_domainSet = true;
        b.m_accuracy = 1e-8;
        b.m_maxIterations = 100;
        benchmark::DoNotOptimize(b.Solve(-0.25));
    }
}
BENCHMARK(BM_BisectionStrikeOfDelta);

} // namespace

}  // namespace bench_smilefit
}  // namespace
