// Barrier and digital engines: closed forms, Vanna-Volga smile pricers, grids and Monte Carlo at the
// sizes the products use. BarrierMC (10000 paths x 365 fixings) is timed beside the plain loop of the
// same number of steps (one normal, one exp, one multiply), its floor.
#include <benchmark/benchmark.h>

#include <cmath>

#include "kez/engines/BarrierMC.hpp"
#include "kez/engines/DigitalOptionBS.hpp"
#include "kez/engines/EuropeanBarrierBS.hpp"
#include "kez/engines/EuropeanBarrierVV.hpp"
#include "kez/engines/FdmBarrierEngine.hpp"
#include "kez/engines/FdmDigitalEngine.hpp"
#include "kez/engines/MersenneTwister.hpp"

namespace {
namespace bench_barriers {

namespace {

using namespace kez;

// Volatile makes each use a real load, so the compiler cannot treat the spot as the constant 100
// and work out a closed form ahead of the timed loop.
volatile double gSpot = 100.0;

void BM_EuropeanBarrierBS(benchmark::State& state) {
    for (auto _ : state) {
        // The pricer is built inside the loop, so an iteration pays for construction as well as
        // Price, and nothing one object stores can shorten the next iteration.
        EuropeanBarrierBS bs(gSpot, 100, 0.05, 0.02, 0.2, 1, 1, 95, 3, 0, 0, 0);
        benchmark::DoNotOptimize(bs.Price());
    }
}
BENCHMARK(BM_EuropeanBarrierBS);

void BM_VannaVolgaClassic(benchmark::State& state) {
    for (auto _ : state) {
        // These arguments equal those of the next benchmark except the fourteenth, which is 5 here
        // and 4 there. Keep the rest in step, or the two timings stop being comparable.
        EuropeanBarrierVV vv(gSpot, 100, 0.05, 0.02, 0.2, 1, 1, 120, 5, 0, -0.01, 0.005, 0, 5, 1, true, 0);
        benchmark::DoNotOptimize(vv.Price());
    }
}
BENCHMARK(BM_VannaVolgaClassic)->Unit(benchmark::kMicrosecond);

void BM_VannaVolgaFisherKnockOut(benchmark::State& state) {
    for (auto _ : state) {
        EuropeanBarrierVV vv(gSpot, 100, 0.05, 0.02, 0.2, 1, 1, 120, 5, 0, -0.01, 0.005, 0, 4, 1, true, 0);
        benchmark::DoNotOptimize(vv.Price());
    }
}
BENCHMARK(BM_VannaVolgaFisherKnockOut)->Unit(benchmark::kMicrosecond);

void BM_DigitalOptionBS(benchmark::State& state) {
    for (auto _ : state) {
        DigitalOptionBS d(gSpot, 100, 0.05, 0.02, 0.2, 1, 1, 0, 1, 0, 1e-4);
        benchmark::DoNotOptimize(d.Price());
    }
}
BENCHMARK(BM_DigitalOptionBS);

void BM_FdmDigitalEngine(benchmark::State& state) {
    for (auto _ : state) {
        // Building the grid, rolling it back and reading it are timed together. RollBack has to
        // come before the read, and the read uses the same spot the grid was given.
        FdmDigitalEngine fd(100, 0.05, 0.02, 0.2, 1, 0, 0, 100, 100, 5.0, 0.5, gSpot);
        fd.RollBack();
        benchmark::DoNotOptimize(fd.InterpolatedValue(gSpot));
    }
}
BENCHMARK(BM_FdmDigitalEngine)->Unit(benchmark::kMicrosecond);

void BM_FdmDoubleDigitalEngine(benchmark::State& state) {
    for (auto _ : state) {
        FdmDoubleDigitalEngine fd(80, 120, 0.05, 0.02, 0.2, 1, 1.0, 2, 1, 200, 200, 0.5, gSpot);
        fd.RollBack();
        benchmark::DoNotOptimize(fd.ValueAt(gSpot));
    }
}
BENCHMARK(BM_FdmDoubleDigitalEngine)->Unit(benchmark::kMicrosecond);

void BM_FdmBarrierEngine(benchmark::State& state) {
    for (auto _ : state) {
        FdmBarrierEngine fd(gSpot, 100, 95, 0.05, 0.02, 0.2, 1, 0, 3, 800, 365, 1.0, 2.0);
        fd.RollBack();
        benchmark::DoNotOptimize(fd.ValueAt(gSpot));
    }
}
BENCHMARK(BM_FdmBarrierEngine)->Unit(benchmark::kMillisecond);

void BM_ReferenceLoop10000x365(benchmark::State& state) {
    // The drift matches the inputs of BM_BarrierMC: 0.05 - 0.02 = 0.03, less half of 0.2 squared,
    // 0.02, leaves 0.01 a year. Over 365 steps growth is about 1.0000274 and vol about 0.01047.
    // Both are computed once, outside the timed loop.
    const double growth = std::exp((0.03 - 0.02) / 365.0), vol = 0.2 * std::sqrt(1.0 / 365.0);
    for (auto _ : state) {
        NormalPolarGenerator z;
        // Reseeding with the same number makes every iteration draw the same normals, so all
        // repetitions do identical work.
        z.Seed(1835156588U);
        double sum = 0.0;
        for (int p = 0; p < 10000; ++p) {
            // The volatile spot is loaded once per path, which keeps that load out of the inner
            // loop.
            double level = gSpot;
            for (int d = 0; d < 365; ++d) level *= growth * std::exp(vol * z.Next());
            sum += level;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReferenceLoop10000x365)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_BarrierMC(benchmark::State& state) {
    for (auto _ : state) {
        // The 365 and 10000 must equal the loop bounds of BM_ReferenceLoop10000x365, 3.65 million
        // steps in all, for that loop to serve as a yardstick.
        BarrierMC mc(gSpot, 95, 100, 0, 3, 0.05, 0.02, 0.2, 1, 365, 10000);
        benchmark::DoNotOptimize(mc.Price());
    }
}
BENCHMARK(BM_BarrierMC)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace

}  // namespace bench_barriers
}  // namespace
