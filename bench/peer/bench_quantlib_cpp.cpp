// The C++ kernels side by side with QuantLib's, in one process on the same inputs: the normal
// distribution function, a natural cubic and a linear lookup on 50 nodes, and a Black-Scholes
// calculator built and asked for its price. Each pair of rows first checks that the two agree
// (the counter max_diff is the largest absolute difference over the inputs); compare medians of
// interleaved runs:
//     build/bench/kez_bench_quantlib --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
// Built only where QuantLib's development package is installed (bench/CMakeLists.txt).
#include <benchmark/benchmark.h>

#include <ql/math/distributions/normaldistribution.hpp>
#include <ql/math/interpolations/cubicinterpolation.hpp>
#include <ql/math/interpolations/linearinterpolation.hpp>
#include <ql/pricingengines/blackcalculator.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kez/core/CurveEnumerations.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/math/Interpolation.hpp"
#include "kez/math/NormalDistribution.hpp"

namespace {
namespace bench_quantlib_cpp {

std::vector<double> spread(double lo, double hi, int count) {
    std::vector<double> xs(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) xs[static_cast<std::size_t>(i)] = lo + (hi - lo) * (i + 0.5) / count;
    return xs;
}

const std::vector<double>& cdfArguments() {
    static const std::vector<double> xs = spread(-9.0, 9.0, 1024);
    return xs;
}

void BM_PeerNormalCdfKez(benchmark::State& state) {
    const QuantLib::CumulativeNormalDistribution peer;
    double worst = 0.0;
    for (double x : cdfArguments()) worst = std::max(worst, std::fabs(kez::normalCdf(x) - peer(x)));
    for (auto _ : state)
        for (double x : cdfArguments()) benchmark::DoNotOptimize(kez::normalCdf(x));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cdfArguments().size()));
    state.counters["max_diff"] = worst;
}
BENCHMARK(BM_PeerNormalCdfKez);

void BM_PeerNormalCdfQuantLib(benchmark::State& state) {
    const QuantLib::CumulativeNormalDistribution peer;
    for (auto _ : state)
        for (double x : cdfArguments()) benchmark::DoNotOptimize(peer(x));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cdfArguments().size()));
}
BENCHMARK(BM_PeerNormalCdfQuantLib);

// 50 nodes of a discount curve over 30 years, 256 lookups spread over them. Medians of the
// ratio to QuantLib over interleaved runs (Release, three sessions at load average 7-10), before
// and after the kept tables gained one record per interval: linear 0.46-0.47x -> 0.39x, natural
// cubic 0.52-0.54x -> 0.39-0.42x.
struct Nodes {
    Nodes() {
        for (int i = 0; i < 50; ++i) {
            const double t = 30.0 * (i + 1) / 50;
            x.push_back(t);
            y.push_back(std::exp(-0.03 * t - 0.001 * t * t));
        }
        points = spread(x.front(), x.back(), 256);
    }
    std::vector<double> x, y, points;
};

const Nodes& nodes() {
    static const Nodes n;
    return n;
}

template <class Peer>
void lookupKez(benchmark::State& state, kez::InterpolationMethod method, const Peer& peer) {
    const Nodes& n = nodes();
    const kez::Interpolation<double, double, double> ours(n.x, n.y, method, kez::EXTRAP_FLAT);
    double worst = 0.0;
    for (double p : n.points) worst = std::max(worst, std::fabs(ours.Interpolate(p) - peer(p)));
    for (auto _ : state)
        for (double p : n.points) benchmark::DoNotOptimize(ours.Interpolate(p));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n.points.size()));
    state.counters["max_diff"] = worst;
}

template <class Peer>
void lookupPeer(benchmark::State& state, const Peer& peer) {
    const Nodes& n = nodes();
    for (auto _ : state)
        for (double p : n.points) benchmark::DoNotOptimize(peer(p));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n.points.size()));
}

QuantLib::CubicNaturalSpline peerCubic() {
    const Nodes& n = nodes();
    QuantLib::CubicNaturalSpline s(n.x.begin(), n.x.end(), n.y.begin());
    s.update();
    return s;
}

QuantLib::LinearInterpolation peerLinear() {
    const Nodes& n = nodes();
    QuantLib::LinearInterpolation s(n.x.begin(), n.x.end(), n.y.begin());
    s.update();
    return s;
}

void BM_PeerCubicLookup50Kez(benchmark::State& state) {
    const auto peer = peerCubic();
    lookupKez(state, kez::INTERP_CUBIC, [&](double p) { return peer(p); });
}
BENCHMARK(BM_PeerCubicLookup50Kez);

void BM_PeerCubicLookup50QuantLib(benchmark::State& state) {
    const auto peer = peerCubic();
    lookupPeer(state, [&](double p) { return peer(p); });
}
BENCHMARK(BM_PeerCubicLookup50QuantLib);

void BM_PeerLinearLookup50Kez(benchmark::State& state) {
    const auto peer = peerLinear();
    lookupKez(state, kez::INTERP_LINEAR, [&](double p) { return peer(p); });
}
BENCHMARK(BM_PeerLinearLookup50Kez);

void BM_PeerLinearLookup50QuantLib(benchmark::State& state) {
    const auto peer = peerLinear();
    lookupPeer(state, [&](double p) { return peer(p); });
}
BENCHMARK(BM_PeerLinearLookup50QuantLib);

// A call, S 100, K 105, vol 20 %, one year, r 3 %, q 1 %: the calculator built and priced, the
// strike moving so that nothing is kept between calls.
double peerBlack(double K) {
    const double T = 1.0, F = 100.0 * std::exp(0.02 * T), D = std::exp(-0.03 * T);
    const QuantLib::BlackCalculator c(QuantLib::Option::Call, K, F, 0.2 * std::sqrt(T), D);
    return c.value();
}

void BM_PeerBlackScholesKez(benchmark::State& state) {
    state.counters["max_diff"] = std::fabs(kez::BSVanilla(0, 105.0, 0.2, 1.0, 1.0, 0.03, 0.01, 100.0).Price() -
                                           peerBlack(105.0));
    double K = 105.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kez::BSVanilla(0, K, 0.2, 1.0, 1.0, 0.03, 0.01, 100.0).Price());
        K = K == 105.0 ? 95.0 : 105.0;
    }
}
BENCHMARK(BM_PeerBlackScholesKez);

void BM_PeerBlackScholesQuantLib(benchmark::State& state) {
    double K = 105.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(peerBlack(K));
        K = K == 105.0 ? 95.0 : 105.0;
    }
}
BENCHMARK(BM_PeerBlackScholesQuantLib);

} // namespace bench_quantlib_cpp
} // namespace
