/*
 * Times three ways of interpolating a discount curve: an interpolation object with a selectable
 * method, a free function that takes the pillars on each call, and a cubic spline evaluated from a
 * table prepared beforehand. All of them read the same 256 points from a shared curve fixture, and
 * set-up stays outside the timed loops. Throughput is reported per evaluated point, so results for
 * 10 and 50 pillars can be compared directly.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kez/math/Interpolation.hpp"
#include "kez/math/InterpolationFunctions.hpp"

namespace {
namespace bench_interp {

namespace {

// A discount curve on n pillars over 30 years and the points to evaluate at.
struct Curve {
    explicit Curve(int n) {
        for (int i = 0; i < n; ++i) {
            // The pillars are evenly spaced, start after zero and end at 30: with n = 10 they are
            // 3, 6, ..., 30.
            const double t = 30.0 * (i + 1) / n;
            x.push_back(t);
            y.push_back(std::exp(-0.03 * t - 0.001 * t * t));
        }
        // Midpoints of 256 equal steps run from about 0.06 to 29.94, so none passes the last
        // pillar, but some fall before the first: 26 points with 10 pillars (below 3) and 5 with
        // 50 pillars (below 0.6).
        for (int k = 0; k < 256; ++k) points.push_back(30.0 * (k + 0.5) / 256.0);
    }
    std::vector<double> x, y, points;
};

void BM_Interpolate(benchmark::State& state) {
    // Argument 0 is the method and argument 1 the pillar count, in the order of the registered
    // product.
    const Curve curve(static_cast<int>(state.range(1)));
    kez::Interpolation<double, double, double> interp(curve.x, curve.y,
                                                      static_cast<kez::InterpolationMethod>(state.range(0)),
                                                      kez::EXTRAP_FLAT);
    for (auto _ : state)
        for (double p : curve.points) benchmark::DoNotOptimize(interp.Interpolate(p));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(curve.points.size()));
}
// Methods: linear, loglinear, natural cubic, ffq; on 10 and 50 pillars.
BENCHMARK(BM_Interpolate)->ArgsProduct({{kez::INTERP_LINEAR, kez::INTERP_LOGLINEAR, kez::INTERP_CUBIC, kez::INTERP_FFQ},
                                        {10, 50}});

void BM_Interpolate1d(benchmark::State& state) {
    const Curve curve(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (double p : curve.points) benchmark::DoNotOptimize(kez::interpolate1d(curve.x, curve.y, p, true));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(curve.points.size()));
}
BENCHMARK(BM_Interpolate1d)->Arg(10)->Arg(50);

// One spline set-up, then evaluations from its table.
void BM_SplineEvaluation(benchmark::State& state) {
    const Curve curve(static_cast<int>(state.range(0)));
    // The table needs one entry per pillar; the set-up call fills it and the timed overload reads
    // it.
    std::vector<double> y2(curve.x.size(), 0.0);
    kez::interpolate1d3Spline(curve.x, curve.y, 0.0, 0.0, y2, false);
    for (auto _ : state)
        for (double p : curve.points) benchmark::DoNotOptimize(kez::interpolate1d3Spline(curve.x, curve.y, y2, p));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(curve.points.size()));
}
BENCHMARK(BM_SplineEvaluation)->Arg(10)->Arg(50);

} // namespace

}  // namespace bench_interp
}  // namespace
