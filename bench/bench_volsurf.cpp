// Speed of the option-quote volatility surface: a volatility between two expiries from kept
// smiles (linear, cubic spline, SVI, SABR), the first query of an expiry quoted by premiums, and a
// grid of volatilities.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/vol/VolSurface.hpp"
#include "kez/vol/VolSurface2.hpp"

namespace {
namespace bench_volsurf {

namespace {

// Times volatility queries on surfaces whose quotes all come from one formula, smileVol, so
// different smile models and quoting styles work on like data. Volatility-quoted surfaces are
// queried once before timing and then measure lookups on kept smiles. Premium-quoted ones price
// the same formula first and measure the first query, where the volatilities must be recovered.
// Quotes travel as parallel vectors, one entry per option, so expiry, type, strike and value must
// be pushed together.
const kez::Date kRef(15, 1, 2025);

// The same rate on four pillars from 1 to 10 years, past the longest quoted expiry of 730 days.
kez::YieldCurve flat(double rate) {
    std::vector<kez::Date> dates;
    for (int years : {1, 2, 5, 10}) dates.push_back(kez::Date(15, 1, 2025 + years));
    return kez::YieldCurve(kRef, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
}

// A skewed smile in log-moneyness against 100. At k = 100 the x terms vanish and one year gives
// 0.22; at k = 70, x = -0.3567 and the result is 0.22 + 0.0509 + 0.0357 = 0.3066.
double smileVol(double k, double t) {
    const double x = std::log(k / 100.0);
    return 0.2 + 0.02 * t + 0.4 * x * x - 0.1 * x;
}

// Five expiries (1, 3, 6, 12, 24 months) of 13 strikes 70..130.
kez::VolSurface impliedSurface(int smile) {
    std::vector<kez::Date> expiries;
    std::vector<int> types;
    std::vector<double> strikes, vols;
    for (int days : {30, 91, 182, 365, 730})
        for (int i = 0; i < 13; ++i) {
            const double k = 70.0 + 5.0 * i;
            expiries.push_back(kRef + days);
            types.push_back(0);
            strikes.push_back(k);
            vols.push_back(smileVol(k, days / 365.0));
        }
    // The premium list is empty and the volatilities are given, with true as the last argument.
    // Premium-quoted surfaces below do the reverse: premiums filled, volatilities empty, false at
    // the end. The two must change together.
    return kez::VolSurface(kRef, 100.0, expiries, types, strikes, {}, flat(0.03), 0.01, smile, kez::Calendar(), 0,
                           kRef, vols, 3, true);
}

void BM_GetVolatilityBetweenExpiries(benchmark::State& state) {
    const kez::VolSurface s = impliedSurface(static_cast<int>(state.range(0)));
    // 120 days lies between the 91 and 182 day expiries, so the query needs the smiles of both
    // neighbours.
    const kez::Date date = kRef + 120;
    double k = 93.0;
    // Warms the surface: smiles fitted on a first query are paid for here, not in the loop.
    benchmark::DoNotOptimize(s.GetVolatility(k, date));
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.GetVolatility(k, date));
        // Swaps between one strike below and one above the spot, neither of them a quoted strike,
        // so consecutive queries differ and need interpolation.
        k = k == 93.0 ? 107.0 : 93.0;
    }
}
// 0 linear, 2 cubic spline, 1 SVI, 4 SABR
BENCHMARK(BM_GetVolatilityBetweenExpiries)->Arg(0)->Arg(2)->Arg(1)->Arg(4);

void BM_FirstQueryOfPremiumExpiry(benchmark::State& state) {
    std::vector<kez::Date> expiries;
    std::vector<int> types;
    std::vector<double> strikes, premiums;
    const double T = 182 / 365.0;
    for (int i = 0; i < 20; ++i) {
        const double k = 62.0 + 4.0 * i;
        // Puts below 100 and calls above it: strikes 62 to 98 give ten puts and 102 to 138 give
        // ten calls. Out-of-the-money options hold no intrinsic value, which helps when a
        // volatility is read back from the premium.
        const int type = k < 100.0 ? 1 : 0;
        expiries.push_back(kRef + 182);
        types.push_back(type);
        strikes.push_back(k);
        premiums.push_back(kez::BSVanilla(type, k, smileVol(k, T), T, T, 0.03, 0.01, 100.0).Price());
    }
    const kez::VolSurface prototype(kRef, 100.0, expiries, types, strikes, premiums, flat(0.03), 0.01, 0,
                                    kez::Calendar(), 0, kRef, {}, 3, false);
    for (auto _ : state) {
        // The copy is made with the clock stopped, so the timed part is the first query alone.
        // Reusing one surface would measure a kept smile after the first iteration.
        state.PauseTiming();
        kez::VolSurface s(prototype); // copies start without smiles
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.GetVolatility(97.0, kRef + 182));
    }
}
BENCHMARK(BM_FirstQueryOfPremiumExpiry);

// The surface of five expiries (1, 3, 6, 12, 24 months) of 13 strikes 70..130 quoted by 65
// premiums (puts below the spot, calls from it), built and asked once between two expiries: the
// peer's 65 blackFormulaImpliedStdDev, BlackVarianceSurface and first query is the row of
// bench_quantlib_peer.py.
void BM_EquitySurfaceFromPremiumsAndFirstQuery(benchmark::State& state) {
    std::vector<kez::Date> expiries;
    std::vector<int> types;
    std::vector<double> strikes, premiums;
    for (int days : {30, 91, 182, 365, 730})
        for (int i = 0; i < 13; ++i) {
            const double k = 70.0 + 5.0 * i, T = days / 365.0;
            const int type = k < 100.0 ? 1 : 0;
            expiries.push_back(kRef + days);
            types.push_back(type);
            strikes.push_back(k);
            premiums.push_back(kez::BSVanilla(type, k, smileVol(k, T), T, T, 0.03, 0.01, 100.0).Price());
        }
    // The rate curve is built outside the loop; what is timed is the surface constructor and one
    // query between expiries.
    const auto rates = flat(0.03);
    for (auto _ : state) {
        const kez::VolSurface s(kRef, 100.0, expiries, types, strikes, premiums, rates, 0.01, 0, kez::Calendar(), 0,
                                kRef, {}, 3, false);
        benchmark::DoNotOptimize(s.GetVolatility(97.0, kRef + 120));
    }
}
BENCHMARK(BM_EquitySurfaceFromPremiumsAndFirstQuery)->Unit(benchmark::kMicrosecond);

void BM_VolatilitiesGrid(benchmark::State& state) {
    const kez::VolSurface s = impliedSurface(0);
    std::vector<kez::Date> dates;
    std::vector<double> strikes;
    // Dates run from 20 to 650 days in steps of 70, so the first falls before the earliest expiry
    // of 30 days and none passes the last at 730. With 20 strikes from 72 to 129 one call returns
    // 200 volatilities.
    for (int i = 0; i < 10; ++i) dates.push_back(kRef + 20 + 70 * i);
    for (int j = 0; j < 20; ++j) strikes.push_back(72.0 + 3.0 * j);
    benchmark::DoNotOptimize(s.Volatilities(dates, strikes));
    for (auto _ : state) benchmark::DoNotOptimize(s.Volatilities(dates, strikes));
}
BENCHMARK(BM_VolatilitiesGrid);

void BM_VolSurface2MidVolatility(benchmark::State& state) {
    std::vector<kez::Date> expiries;
    std::vector<int> types;
    std::vector<double> strikes, bid, ask;
    for (int days : {30, 91, 182, 365, 730})
        for (int i = 0; i < 13; ++i) {
            const double k = 70.0 + 5.0 * i;
            expiries.push_back(kRef + days);
            types.push_back(0);
            strikes.push_back(k);
            // Bid and ask sit half a volatility point either side of the formula, so the mid is
            // smileVol itself.
            bid.push_back(smileVol(k, days / 365.0) - 0.005);
            ask.push_back(smileVol(k, days / 365.0) + 0.005);
        }
    // Strikes and types are passed twice, once for each side of the quotes, each followed by an
    // empty premium list because the volatilities are given directly.
    const kez::VolSurface2 s(kRef, 99.9, 100.1, expiries, strikes, types, {}, strikes, types, {},
                             kez::YieldCurve2(flat(0.03), flat(0.031)), 0.01, 0, kez::Calendar(), 0, bid, ask, kRef, 3,
                             true);
    const kez::Date date = kRef + 120;
    // Kept as a string outside the loop, so turning a literal into one is not part of each timed
    // call.
    const std::string mid = "MID";
    double k = 93.0;
    benchmark::DoNotOptimize(s.GetVolatility(k, date, mid));
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.GetVolatility(k, date, mid));
        k = k == 93.0 ? 107.0 : 93.0;
    }
}
BENCHMARK(BM_VolSurface2MidVolatility);

} // namespace

}  // namespace bench_volsurf
}  // namespace
