#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "kez/fxvol/FlySolver.hpp"
#include "kez/fxvol/VolatilitySurface.hpp"

namespace {
namespace bench_fxsmile {

namespace {

constexpr std::int32_t kRef = 45672;  // 2025-01-15
constexpr std::int32_t kSpot = 45674; // 2025-01-17

// Eight expiries from a week to two years, smile-strangle or market-strangle butterflies.
struct Quotes {
    explicit Quotes(std::int32_t butterflyType, std::size_t count = 8) {
        const std::int32_t days[] = {7, 30, 61, 91, 182, 273, 365, 730};
        for (std::size_t i = 0; i < count; ++i) {
            const double s = static_cast<double>(i);
            expiries.push_back(kRef + days[i]);
            deliveries.push_back(kSpot + days[i]);
            atm.push_back(0.09 + 0.002 * s);
            fly25.push_back(0.003 + 0.0003 * s);
            fly10.push_back(0.011 + 0.001 * s);
            rr25.push_back(0.012 + 0.001 * s);
            rr10.push_back(0.024 + 0.002 * s);
            rd.push_back(0.018 + 0.0005 * s);
            rf.push_back(0.04 + 0.0007 * s);
        }
        deltaTypes.assign(count, 0);
        atmTypes.assign(count, 1);
        flyTypes.assign(count, butterflyType);
    }
    kez::VolatilitySurface build() const {
        return kez::VolatilitySurface(kRef, kSpot, 7.10, false, true, 2, 5, 2, expiries, deliveries, atm, fly25, fly10,
                                      rr25, rr10, rd, rf, deltaTypes, atmTypes, flyTypes, {}, {}, {}, {});
    }
    std::vector<std::int32_t> expiries, deliveries;
    std::vector<double> atm, fly25, fly10, rr25, rr10, rd, rf;
    std::vector<std::int32_t> deltaTypes, atmTypes, flyTypes;
};

// Quote form, 8 expiries, strike smiles (type 5), smile-strangle butterflies.
void BM_BuildSmileEngine(benchmark::State& state) {
    const Quotes q(2);
    for (auto _ : state) benchmark::DoNotOptimize(q.build());
}
BENCHMARK(BM_BuildSmileEngine);

// The same with market-strangle butterflies: one fly fit per expiry.
void BM_BuildSmileEngineMarketStrangles(benchmark::State& state) {
    const Quotes q(1);
    for (auto _ : state) benchmark::DoNotOptimize(q.build());
}
BENCHMARK(BM_BuildSmileEngineMarketStrangles);

// Two expiries (91 and 365 days) with market-strangle butterflies, built and asked once between
// them: the peer's row "FX smile surface: two expiries, market-strangle fit + one lookup"
// (bench_quantlib_peer.py) does the same work with the same quotes. Medians on a loaded machine:
// 70-75 us, 68.5 us once a trial at the flies a smile is laid out with reads it as it stands (the
// peer 685 us); BM_BuildSmileEngineMarketStrangles 308 us then 289 us.
void BM_BuildTwoExpiriesMarketStranglesAndLookup(benchmark::State& state) {
    const std::vector<std::int32_t> expiries{kRef + 91, kRef + 365}, deliveries{kSpot + 91, kSpot + 365};
    const std::vector<double> atm{0.095, 0.100}, rr25{0.015, 0.018}, bf25{0.004, 0.005}, rr10{0.028, 0.032},
        bf10{0.014, 0.017}, rd{0.018, 0.020}, rf{0.040, 0.042};
    const std::vector<std::int32_t> deltaTypes{0, 0}, atmTypes{1, 1}, flyTypes{1, 1};
    for (auto _ : state) {
        const kez::VolatilitySurface v(kRef, kSpot, 7.10, false, true, 2, 5, 2, expiries, deliveries, atm, bf25, bf10,
                                       rr25, rr10, rd, rf, deltaTypes, atmTypes, flyTypes, {}, {}, {}, {});
        benchmark::DoNotOptimize(v.GetVolatility(7.0, kRef + 200, 2));
    }
}
BENCHMARK(BM_BuildTwoExpiriesMarketStranglesAndLookup)->Unit(benchmark::kMicrosecond);

// One expiry's fly fit.
void BM_FlySolverSolve(benchmark::State& state) {
    for (auto _ : state) {
        kez::FlySolver solver(kRef, kSpot, 7.10, false, true, 2, 5, kRef + 365, kSpot + 367, 0.10, 0.02, 0.035, 0.02,
                              0.045, 0, 1, {});
        solver.SetMarketFlySpreads(0.005, 0.018);
        benchmark::DoNotOptimize(solver.Solve());
    }
}
BENCHMARK(BM_FlySolverSolve);

// A strike query between two expiries (total-variance time interpolation).
void BM_StrikeQueryBetweenExpiries(benchmark::State& state) {
    const kez::VolatilitySurface v = Quotes(2).build();
    const std::int32_t date = kRef + 200;
    const std::int32_t delivery = v.DeliveryDate(date);
    double strike = 6.9;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v.VolatilityByKind(0, 2, date, delivery, strike, 1, 2, true));
        strike += 1e-9;
    }
}
BENCHMARK(BM_StrikeQueryBetweenExpiries);

// The same through GetVolatility, which also derives the delivery date.
void BM_GetVolatilityStrike(benchmark::State& state) {
    const kez::VolatilitySurface v = Quotes(2).build();
    for (auto _ : state) benchmark::DoNotOptimize(v.GetVolatility(6.9, kRef + 200, 2));
}
BENCHMARK(BM_GetVolatilityStrike);

// Strike of the 25-delta put at a pillar expiry.
void BM_SolveStrikeFromDelta(benchmark::State& state) {
    const kez::VolatilitySurface v = Quotes(2).build();
    const std::int32_t expiry = kRef + 365;
    const std::int32_t delivery = kSpot + 365;
    for (auto _ : state) benchmark::DoNotOptimize(v.solveStrikeFromDelta(0, expiry, delivery, 0.25, 1, 2, false));
}
BENCHMARK(BM_SolveStrikeFromDelta);

} // namespace

}  // namespace bench_fxsmile
}  // namespace
