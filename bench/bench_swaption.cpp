// Swaption cube reads and Black-76 swaption figures. Release build, one thread.

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <benchmark/benchmark.h>

#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/rateoptions/Swaption.hpp"
#include "kez/rateoptions/SwaptionCube.hpp"

namespace {
namespace bench_swaption {

namespace {

using namespace kez;

const Date kRef("2025-01-15");
const DayCounter kAct365(DayCounter::Act365Fixed);

// Pillars are 365 days apart, not calendar years, so the last one lies 10,950 days out, slightly
// short of the thirtieth anniversary. The same rate stands at each pillar.
YieldCurve flatCurve(double rate) {
    std::vector<Date> dates;
    for (int y = 1; y <= 30; ++y) dates.push_back(kRef + 365 * y);
    return YieldCurve(kRef, dates, std::vector<double>(dates.size(), rate), Continuous, 1, 2);
}

// Smiles on four expiries by four tenors at nine spreads, an ATM grid of six by six.
SwaptionCube cube(int type) {
    const std::vector<std::string> smileExpiries{"3M", "1Y", "5Y", "10Y"}, smileTenors{"1Y", "2Y", "5Y", "10Y"};
    const std::vector<double> spreads{-200, -100, -50, -25, 0, 25, 50, 100, 200};
    std::vector<std::string> labels;
    SwaptionCube::Grid smile;
    // The expiry is the outer loop and the tenor the inner one, and label and row are pushed
    // together, so smile row i belongs to labels[i]. The 5Y expiry with the 2Y tenor, for
    // instance, is row 9 of 16.
    for (const std::string& e : smileExpiries)
        for (const std::string& u : smileTenors) {
            labels.push_back(e + "x" + u);
            std::vector<double> row;
            // A shallow parabola with a downward tilt: spread -200 gives 20 + 0.08 + 1 = 21.08,
            // spread 0 gives 20 and spread 200 gives 19.08. The values follow the order of
            // spreads.
            for (double s : spreads) row.push_back(20.0 + 2e-4 * s * s / 100.0 - 0.005 * s);
            smile.push_back(row);
        }
    const std::vector<std::string> atmExpiries{"1M", "6M", "1Y", "2Y", "5Y", "10Y"},
        atmTenors{"1Y", "2Y", "5Y", "10Y", "20Y", "30Y"};
    SwaptionCube::Grid atm(atmExpiries.size(), std::vector<double>(atmTenors.size()));
    // Falls with expiry and tenor from 22.0 in the first cell to 22 - 2.5 - 1.5 = 18.0 in the
    // last, so the whole grid stays positive.
    for (std::size_t i = 0; i < atm.size(); ++i)
        for (std::size_t j = 0; j < atm[i].size(); ++j) atm[i][j] = 22.0 - 0.5 * i - 0.3 * j;
    return SwaptionCube(kRef, labels, spreads, smile, atmExpiries, atmTenors, atm, true, type, 2, kAct365, Calendar(),
                        Annual, Quarterly, Quarterly, flatCurve(0.03));
}

void BM_CubeGetVolLinear(benchmark::State& state) {
    const SwaptionCube c = cube(SwaptionCube::LINEAR);
    // Eighteen months out lies between the 1Y and 2Y ATM expiries and between the 1Y and 5Y smile
    // expiries, so the read falls between nodes in expiry, while the 5Y tenor is on both grids.
    // The ATM strike is found before the loop, which leaves getVol alone in the timing.
    const Date expiry("2026-07-15");
    const double F = c.atmStrike(expiry, Period("5Y"));
    for (auto _ : state) benchmark::DoNotOptimize(c.getVol(F + 0.0037, expiry, Period("5Y")));
}
BENCHMARK(BM_CubeGetVolLinear)->Unit(benchmark::kMicrosecond);

// Same expiry, tenor and strike offset as the linear read, so the two figures differ by the cube
// type alone. Keep both queries in step. Whatever the constructor does is outside the timing.
void BM_CubeGetVolSabr(benchmark::State& state) {
    const SwaptionCube c = cube(SwaptionCube::SABR);
    const Date expiry("2026-07-15");
    const double F = c.atmStrike(expiry, Period("5Y"));
    for (auto _ : state) benchmark::DoNotOptimize(c.getVol(F + 0.0037, expiry, Period("5Y")));
}
BENCHMARK(BM_CubeGetVolSabr)->Unit(benchmark::kMicrosecond);

void BM_CubeVolCubeLinear(benchmark::State& state) {
    const SwaptionCube c = cube(SwaptionCube::LINEAR);
    for (auto _ : state) benchmark::DoNotOptimize(c.volCube().size());
}
BENCHMARK(BM_CubeVolCubeLinear)->Unit(benchmark::kMillisecond);

// One SABR fit per expiry and tenor of the default grid.
void BM_CubeVolCubeSabr(benchmark::State& state) {
    const SwaptionCube c = cube(SwaptionCube::SABR);
    for (auto _ : state) benchmark::DoNotOptimize(c.volCube().size());
}
BENCHMARK(BM_CubeVolCubeSabr)->Unit(benchmark::kMillisecond);

// Twenty deposits every six months out to ten years.
SwapCurve depositCurve() {
    auto set = boost::make_shared<CalibrationSet>();
    // Dates rise in steps of 182 days, from 182 days at 0.0254 to 3,640 days at 0.033. The last
    // date falls in early January 2035, beyond the 2031 end of the swap priced on this curve.
    for (int i = 1; i <= 20; ++i)
        set->add(boost::make_shared<Diro>(kAct365, kRef, kRef + static_cast<std::int64_t>(182 * i), 0.025 + 0.0004 * i));
    return SwapCurve(kRef, set, 1, 2, kAct365, false);
}

Black76Swaption swaption(const SwapCurve& curve) {
    const Calendar cal;
    const Date start("2026-01-19");
    const VanillaSwap swap(kRef, start, start + Period(5, Years), 0.03, cal, Annual, kAct365, false, Quarterly, kAct365,
                           curve, curve, curve, curve, boost::make_shared<Calendar>(cal), -99.9, -99.9, 1, Once, 100.0,
                           "", 2, 0.0, ModifiedFollowing, ModifiedFollowing, false, false, -1, true, 0, 4, cal, cal,
                           false, 0, 0, false, false, false, std::vector<double>(), 1.0);
    return Black76Swaption(swap, Date("2026-01-15"), 0.2, kRef, 0, -1, 0.03, 0, 1e6, curve, curve);
}

void BM_SwaptionPrice(benchmark::State& state) {
    const SwapCurve curve = depositCurve();
    Black76Swaption o = swaption(curve);
    for (auto _ : state) benchmark::DoNotOptimize(o.Price());
}
BENCHMARK(BM_SwaptionPrice)->Unit(benchmark::kMicrosecond);

// The twenty in the name is the number of deposits depositCurve adds, so a change to that loop
// must be carried into this name. The option is the one used for the price benchmark, and it is
// built once before the timing.
void BM_SwaptionPV01On20Instruments(benchmark::State& state) {
    const SwapCurve curve = depositCurve();
    Black76Swaption o = swaption(curve);
    for (auto _ : state) benchmark::DoNotOptimize(o.PV01());
}
BENCHMARK(BM_SwaptionPV01On20Instruments)->Unit(benchmark::kMillisecond);

} // namespace

}  // namespace bench_swaption
}  // namespace
