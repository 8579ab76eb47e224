// FX forward points: an outright read from a 20-pillar curve, the parity forward formula, and a
// cross curve built from two 20-pillar legs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"

namespace {
namespace bench_fxcurves {

namespace {

using namespace kez;

const Date kRef(15, 1, 2025);

// Exactly twenty, in rising order; leg() makes twenty points to go with them.
std::vector<Period> twentyTenors() {
    std::vector<Period> out;
    for (const char* t : {"1W", "2W", "3W", "1M", "2M", "3M", "4M", "5M", "6M", "7M", "8M", "9M", "10M", "11M", "1Y",
                          "18M", "2Y", "3Y", "4Y", "5Y"})
        out.emplace_back(t);
    return out;
}

// A calendar with a year of holidays in two centres, as a sample file would give.
Calendar holidays() {
    Calendar c;
    c.SetHolidays("USD", {Date(20, 1, 2025), Date(17, 2, 2025), Date(26, 5, 2025), Date(4, 7, 2025),
                          Date(1, 9, 2025), Date(27, 11, 2025), Date(25, 12, 2025)});
    c.SetHolidays("EUR", {Date(18, 4, 2025), Date(21, 4, 2025), Date(1, 5, 2025), Date(25, 12, 2025),
                          Date(26, 12, 2025)});
    return c;
}

FXForwardPointsCurve leg(const char* pair, double spot, double step) {
    std::vector<double> points;
    // Points grow in a straight line: a step of 5 gives 5 to 100, a step of -40 gives -40 to -800.
    for (int i = 1; i <= 20; ++i)
        points.push_back(step * i);
    return FXForwardPointsCurve(kRef, twentyTenors(), points, spot, 2, holidays(), pair, 0.0);
}

void BM_FXForwardOutright(benchmark::State& state) {
    const FXForwardPointsCurve curve = leg("EUR/USD", 1.10, 5.0);
    const std::string side = "MID";
    std::int64_t day = 0;
    for (auto _ : state) {
        // Cycles through kRef + 3 to kRef + 1502, about four years, so queries hit many intervals
        // but stay before the 5Y pillar.
        benchmark::DoNotOptimize(curve.FXForwardOutright(kRef + (3 + day % 1500), side));
        ++day;
    }
}
BENCHMARK(BM_FXForwardOutright);

void BM_ImpliedForward(benchmark::State& state) {
    const Currency usd(Currency::USD), cny(Currency::CNY);
    double rate = 0.05;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FXForwardPointsCurve::ImpliedForward(usd, cny, rate, 0.02, 7.0, 90, 90, 0));
        // Changes the input a little each time, so the result cannot be computed once and reused.
        // A million calls move the rate only from 5 % to 5.1 %.
        rate += 1e-9;
    }
}
BENCHMARK(BM_ImpliedForward);

void BM_CrossCurveFromTwentyPillarLegs(benchmark::State& state) {
    // The legs share USD, so the cross is EUR/JPY, with a spot near 1.10 x 150 = 165.
    const FXForwardPointsCurve eurUsd = leg("EUR/USD", 1.10, 5.0);
    const FXForwardPointsCurve usdJpy = leg("USD/JPY", 150.0, -40.0);
    const Calendar calendar = holidays();
    for (auto _ : state) {
        FXForwardPointsCurve cross(eurUsd, usdJpy, calendar, Date(), "", 0.0, 0.0);
        // Taking the data pointer costs almost nothing and keeps the built curve from being
        // optimised away.
        benchmark::DoNotOptimize(cross.m_variables.data());
    }
}
BENCHMARK(BM_CrossCurveFromTwentyPillarLegs)->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace bench_fxcurves
}  // namespace
