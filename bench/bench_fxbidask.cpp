// Speed of the bid/ask FX surface: construction, a side's volatility by strike from a kept spread
// interpolator and at a new (expiry, forward), and the implied forward points of a curve pair.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/time/Frequency.hpp"

namespace {
namespace bench_fxbidask {

namespace {

const kez::Date kRef(15, 1, 2025);
const kez::Date kExpiry(15, 1, 2026);

// The same bid and the same ask at 1, 2, 5 and 10 years, so each side is flat and their gap is
// constant.
kez::YieldCurve2 flatPair(double bid, double ask) {
    std::vector<kez::Date> dates;
    for (int years : {1, 2, 5, 10}) dates.push_back(kez::Date(15, 1, 2025 + years));
    return kez::YieldCurve2(kRef, dates, std::vector<double>(4, bid), std::vector<double>(4, ask), kez::Continuous, 1,
                            2, kez::Date());
}

// The same points at each tenor. Scaled by 10000, the bid outright is 7.095 - 0.181 = 6.914 and
// the ask 7.105 - 0.179 = 6.926, with a middle of 6.92, the forward used in the cached lookup
// below.
kez::FXForwardPointsCurve2 points() {
    std::vector<kez::Period> tenors;
    for (const char* t : {"1M", "3M", "6M", "1Y", "2Y"}) tenors.emplace_back(t);
    return kez::FXForwardPointsCurve2(kRef, 7.095, std::vector<double>(tenors.size(), -1810.0), 7.105,
                                      std::vector<double>(tenors.size(), -1790.0), tenors, 2, kez::Calendar(),
                                      "USD/CNY", 10000, 4);
}

// The member initialisers build the curves; the tenors and the two matrices start empty and are
// filled by inputs().
struct Inputs {
    std::vector<kez::Period> tenors;
    kez::XMatrix bid{0, 0}, ask{0, 0};
    kez::FXForwardPointsCurve2 fx = points();
    kez::YieldCurve2 usd = flatPair(0.044, 0.046), cny = flatPair(0.0195, 0.0205);
};

// Eight tenors, rows ATM, 25RR, 25BF, 10RR, 10BF.
Inputs inputs() {
    Inputs in;
    for (const char* t : {"1W", "1M", "2M", "3M", "6M", "9M", "1Y", "2Y"}) in.tenors.emplace_back(t);
    std::vector<std::vector<double>> bid, ask;
    const std::vector<double> base{0.10, 0.015, 0.004, 0.028, 0.014};
    for (std::size_t r = 0; r < base.size(); ++r) {
        std::vector<double> b, a;
        for (std::size_t t = 0; t < in.tenors.size(); ++t) {
            // Each tenor adds 2 % of the base: ATM runs from 0.10 at 1W to 0.10 x 1.14 = 0.114 at
            // 2Y.
            const double v = base[r] * (1.0 + 0.02 * t);
            // Only the ATM row has a spread, 0.099 to 0.101 at 1W; the other rows are equal on
            // both sides.
            b.push_back(r == 0 ? v - 0.001 : v);
            a.push_back(r == 0 ? v + 0.001 : v);
        }
        bid.push_back(b);
        ask.push_back(a);
    }
    in.bid = kez::XMatrix(bid);
    in.ask = kez::XMatrix(ask);
    return in;
}

kez::FXVolSurface2 build(const Inputs& in) {
    // The names must stand in the order of the matrix rows, ATM first, or quotes would be read as
    // the wrong kind.
    return kez::FXVolSurface2(kRef, in.tenors, {"ATM", "25RR", "25BF", "10RR", "10BF"}, in.bid, in.ask, in.fx, in.cny,
                              in.usd, 2, 0, kez::Calendar(), 0, 0, false, false, kez::Date("1901-01-01"), "USD/CNY",
                              2);
}

void BM_FXVolSurface2Build(benchmark::State& state) {
    const Inputs in = inputs();
    for (auto _ : state) benchmark::DoNotOptimize(build(in));
}
BENCHMARK(BM_FXVolSurface2Build)->Unit(benchmark::kMicrosecond);

void BM_GetVolatilityBidCached(benchmark::State& state) {
    const kez::FXVolSurface2 s = build(inputs());
    double K = 6.5;
    // Untimed first call, so the interpolator for this expiry and forward is already kept when the
    // loop starts.
    benchmark::DoNotOptimize(s.GetVolatility(K, kExpiry, "BID", 6.92));
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.GetVolatility(K, kExpiry, "BID", 6.92));
        // Walks the strike from 6.5 to about 7.5 and starts over. Only the strike changes; a new
        // expiry or forward would time a build instead.
        K = K < 7.5 ? K + 0.001 : 6.5;
    }
}
BENCHMARK(BM_GetVolatilityBidCached);

// Every call a new forward: the spread interpolator and the mid smile are built for it.
void BM_GetVolatilityBidFirst(benchmark::State& state) {
    const kez::FXVolSurface2 s = build(inputs());
    double F = 6.80;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.GetVolatility(7.0, kExpiry, "BID", F));
        // The step is small enough to keep the forward realistic: 10000 calls move it by 0.1, from
        // 6.80 to 6.90.
        F += 1e-5;
    }
}
BENCHMARK(BM_GetVolatilityBidFirst)->Unit(benchmark::kMicrosecond);

void BM_ImpliedFXForwardPoints(benchmark::State& state) {
    // Takes two rate curves in place of quoted points, so the points have to be derived from the
    // rates on each query.
    const kez::FXForwardPointsCurve2 c(kRef, 7.0, 7.1, flatPair(0.01, 0.012), flatPair(0.03, 0.032), kez::Calendar(),
                                       10000, 1);
    // 15 January 2026, which is the first pillar of both curves.
    const kez::Date d = kRef + 365;
    for (auto _ : state) benchmark::DoNotOptimize(c.FXForwardPoints(d, "BID"));
}
BENCHMARK(BM_ImpliedFXForwardPoints);

} // namespace

}  // namespace bench_fxbidask
}  // namespace
