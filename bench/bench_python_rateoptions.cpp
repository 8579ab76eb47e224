// Costs of the Python-facing rate-option classes, called from C++ as the binding calls them (texts
// parsed, handles checked), beside the core calls they wrap. Release build, one thread:
//     python3 bench/run_topic.py --build build-rel bench_python_rateoptions --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// A wrapper's own cost is its time less that of the matching Core_ case.

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kez/curves/SwapCurve.hpp"
#include "kez/rateoptions/CapVolStripping.hpp"
#include "kez/rateoptions/Caps.hpp"
#include "kez/rateoptions/Swaption.hpp"
#include "kez/rateoptions/SwaptionCube.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "CurveHandles.hpp"
#include "curves/MCurves.hpp"
#include "rateoptions/MBlack76Swaption.hpp"
#include "rateoptions/MCapVolStripping.hpp"
#include "rateoptions/MCaps.hpp"
#include "rateoptions/MSwaptionCube.hpp"
#include "swaps/MSwaps.hpp"
#include "swaps/MVanillaSwap.hpp"
#include "time/CalendarOwners.hpp"
#include "time/kezTime.hpp"

namespace {
namespace bench_python_rateoptions {

namespace {

// Measures caps, caplets, stripped cap volatilities, swaptions and a swaption cube through their
// Python-facing wrappers, with a core case beside most of them. Three markets, for caps, for swaps
// and for the cube, are built on first use and kept for the whole run; the cube borrows its
// calendar and curve from the cap market. The build cases create, price and destroy an instrument
// on each pass, while the query cases build it first and time one call. A pair is only comparable
// while both sides carry the same terms, and many of those are written twice, as text and as typed
// values.
const char* const kRef = "2025-01-15";
const char* const kPillars = "[\"2026-01-15\",\"2027-01-15\",\"2028-01-15\",\"2030-01-15\",\"2032-01-15\","
                             "\"2035-01-15\",\"2040-01-15\"]";
// One rate for each of the seven dates in kPillars; the two lists have to keep the same length.
const char* const kZeros = "[0.03,0.03,0.03,0.03,0.03,0.03,0.03]";

// 8 strikes by 7 terms of par volatilities with a smile, as the core cap benchmark strips.
struct CapMarket {
    // The calendar and the curve are declared before stripping because the constructor hands their
    // handles to it, and they are destroyed after it.
    kez::MCalendar calendar{std::string(), std::string("USD"), "[]"};
    kez::MYieldCurve curve{kRef, kPillars, kZeros, 366, 1, 2};
    // Held by pointer because the quote text has to be put together in the constructor body before
    // the object can be made.
    std::unique_ptr<kez::MCapVolStripping> stripping;

    CapMarket() {
        // These strikes appear again as text in the call below. The rows of quotes follow this
        // vector, so the two lists must keep the same values and order.
        const std::vector<double> strikes{0.01, 0.015, 0.02, 0.025, 0.03, 0.035, 0.04, 0.05};
        std::string quotes = "[";
        for (std::size_t s = 0; s < strikes.size(); ++s) {
            // A comma goes before every row but the first, as JSON allows none after the last.
            quotes += s ? ",[" : "[";
            // The volatility is lowest at strike 0.03 and falls by 0.004 a term. Strike 0.01 at
            // the first term gives 0.18 + 300 x 0.0004 = 0.30, and strike 0.03 at the seventh
            // gives 0.18 - 0.024 = 0.156. The seven columns match the seven terms from 1Y to 10Y.
            for (int j = 0; j < 7; ++j)
                quotes += (j ? "," : "") +
                          std::to_string(0.18 + 300.0 * (strikes[s] - 0.03) * (strikes[s] - 0.03) - 0.004 * j);
            quotes += "]";
        }
        quotes += "]";
        // The one curve is passed for both curve arguments. The strikes, terms and quotes are all
        // text here and are parsed by this call, outside any timed loop.
        stripping.reset(new kez::MCapVolStripping(
            kRef, "2D", "2D", "3M", "[0.01,0.015,0.02,0.025,0.03,0.035,0.04,0.05]",
            "[\"1Y\",\"2Y\",\"3Y\",\"4Y\",\"5Y\",\"7Y\",\"10Y\"]", quotes.c_str(), curve.getHandler(),
            curve.getHandler(), calendar.getHandler(), 1, 0, 0, 0, 2, 0, 0));
    }

    // The caller owns the returned object; the cases put it in a unique_ptr at once, so it is
    // freed after each pass or at the end of the case.
    kez::MCapFloor* tenYearCap() {
        return new kez::MCapFloor(1, "2025-01-17", "2025-01-17", "10Y", 4, 0.03, 0, false, curve.getHandler(),
                                  stripping->getHandler(), 0, 1, 1e6, calendar.getHandler());
    }
    // The core twin of tenYearCap(), owned by the caller in the same way. The dates, the period
    // and the copy of the calendar are made on each call, so the core build case pays for them
    // too. Act365Fixed stands where the wrapper takes the code 1.
    kez::CapFloor* coreTenYearCap() {
        return new kez::CapFloor(1, kez::Date("2025-01-17"), kez::Date("2025-01-17"), kez::Period("10Y"), 4, 0.03,
                                 0, false, *curve.keeper(), stripping->stripping(), 0,
                                 kez::DayCounter(kez::DayCounter::Act365Fixed), 1e6,
                                 *kez::cloneCalendarFromHandle(calendar.getHandler(), "bench"));
    }
};

CapMarket& capMarket() {
    // Only the pointer is static and the market is never deleted, so no destructor runs at exit
    // and the handles it gave out stay valid to the end.
    static CapMarket* const market = new CapMarket;
    return *market;
}

// A five-year swap starting in a year on a swap curve of par quotes.
struct SwapMarket {
    kez::MCalendar calendar{std::string(), std::string("CNY"), "[\"2025/01/01\",\"2025/10/01\"]"};
    // This takes the address of the calendar object, where other constructors take its handle;
    // calendar therefore has to be declared first. The lists run in parallel, four entries each:
    // the last instrument ends on 2035-01-03 at 0.03.
    kez::MSwapCurve curve{"2025-01-02", 0, 2, 1, 1, 1, &calendar, 0,
                          "[\"2025-01-03\",\"2025-01-03\",\"2025-01-03\",\"2025-01-03\"]",
                          "[\"2026-01-03\",\"2027-01-03\",\"2030-01-03\",\"2035-01-03\"]",
                          "[0.02,0.022,0.025,0.03]", "[4,4,4,4]", "[4,4,4,4]", "", ""};
    kez::MRateConvention convention{"SHIBOR3M"};
    std::unique_ptr<kez::MVanillaSwap> swap;

    SwapMarket() {
        // One handle fills all three curve arguments of the swap, so there is a single curve
        // behind it.
        void* h = curve.getHandler();
        swap.reset(new kez::MVanillaSwap("2025-01-02", "2026-01-05", "5Y", -1, convention.getHandler(), 0.032, 1e6,
                                         -1, -1, h, h, h, calendar.getHandler(), false));
    }
    // A dynamic_cast to a reference throws std::bad_cast if the held curve is not a SwapCurve, so
    // the result is never null.
    const kez::SwapCurve& coreCurve() { return dynamic_cast<const kez::SwapCurve&>(*curve.keeper()); }
    boost::shared_ptr<kez::VanillaSwap> coreSwap() {
        return kez::swapFromHandle(swap->getHandler(), "bench");
    }
};

SwapMarket& swapMarket() {
    // Kept for the whole run by the same undeleted pointer as in capMarket().
    static SwapMarket* const market = new SwapMarket;
    return *market;
}

// ----------------------------------------------------------------------------- build and price

void BM_MCapFloor_TenYearQuarterlyBuildAndPrice(benchmark::State& state) {
    CapMarket& m = capMarket();
    for (auto _ : state) {
        // The unique_ptr ends with the pass, so freeing the cap is timed along with building and
        // pricing it. Ten years at four periods a year make 40 quarters to set up each time.
        std::unique_ptr<kez::MCapFloor> cap(m.tenYearCap());
        benchmark::DoNotOptimize(cap->Price());
    }
}
BENCHMARK(BM_MCapFloor_TenYearQuarterlyBuildAndPrice)->Unit(benchmark::kMicrosecond);

void BM_Core_CapFloorTenYearQuarterlyBuildAndPrice(benchmark::State& state) {
    CapMarket& m = capMarket();
    for (auto _ : state) {
        std::unique_ptr<kez::CapFloor> cap(m.coreTenYearCap());
        benchmark::DoNotOptimize(cap->Price());
    }
}
BENCHMARK(BM_Core_CapFloorTenYearQuarterlyBuildAndPrice)->Unit(benchmark::kMicrosecond);

void BM_MBlack76Swaption_BuildAndPrice(benchmark::State& state) {
    SwapMarket& m = swapMarket();
    void* swap = m.swap->getHandler();
    void* curve = m.curve.getHandler();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (auto _ : state) {
        // The seventh argument is NaN here and 0.03 in BM_MBlack76Swaption_Price. Subtracting that
        // case from this one therefore does not give the cost of building alone.
        kez::MBlack76Swaption option(swap, "2026-01-02", 0.25, "2025-01-03", 0, -1, nan, 0, 1e6, curve, curve);
        benchmark::DoNotOptimize(option.Price());
    }
}
BENCHMARK(BM_MBlack76Swaption_BuildAndPrice)->Unit(benchmark::kMicrosecond);

void BM_Core_Black76SwaptionBuildAndPrice(benchmark::State& state) {
    SwapMarket& m = swapMarket();
    // The shared pointer is taken once and held through the loop, so the lookup from the handle is
    // not timed and the swap stays alive while options are built on it.
    const boost::shared_ptr<kez::VanillaSwap> swap = m.coreSwap();
    const kez::SwapCurve& curve = m.coreCurve();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (auto _ : state) {
        // Both dates are parsed from text inside the loop, as the wrapper has to do, so this part
        // of the work is in both figures.
        kez::Black76Swaption option(*swap, kez::Date("2026-01-02"), 0.25, kez::Date("2025-01-03"), 0, -1, nan, 0, 1e6,
                                    curve, curve);
        benchmark::DoNotOptimize(option.Price());
    }
}
BENCHMARK(BM_Core_Black76SwaptionBuildAndPrice)->Unit(benchmark::kMicrosecond);

// ----------------------------------------------------------------------------- queries

void BM_MCapFloor_Price(benchmark::State& state) {
    // The cap is built before the loop and reused, so this figure is the price call alone; set
    // against the build case it shows what construction adds.
    std::unique_ptr<kez::MCapFloor> cap(capMarket().tenYearCap());
    for (auto _ : state) benchmark::DoNotOptimize(cap->Price());
}
BENCHMARK(BM_MCapFloor_Price)->Unit(benchmark::kMicrosecond);

void BM_Core_CapFloorPrice(benchmark::State& state) {
    std::unique_ptr<kez::CapFloor> cap(capMarket().coreTenYearCap());
    for (auto _ : state) benchmark::DoNotOptimize(cap->Price());
}
BENCHMARK(BM_Core_CapFloorPrice)->Unit(benchmark::kMicrosecond);

void BM_MCapFloor_FwdDelta(benchmark::State& state) {
    std::unique_ptr<kez::MCapFloor> cap(capMarket().tenYearCap());
    for (auto _ : state) benchmark::DoNotOptimize(cap->FwdDelta());
}
BENCHMARK(BM_MCapFloor_FwdDelta)->Unit(benchmark::kMicrosecond);

void BM_Core_CapFloorFwdDeltaSum(benchmark::State& state) {
    std::unique_ptr<kez::CapFloor> cap(capMarket().coreTenYearCap());
    for (auto _ : state) {
        // Declared inside the loop so that each pass starts from zero. The core side visits the
        // caplets by index, from 0 to NumCaplets() - 1, and passing the sum to DoNotOptimize keeps
        // the additions from being removed.
        double sum = 0.0;
        for (int i = 0; i < cap->NumCaplets(); ++i) sum += cap->Caplet(i).FwdDelta();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Core_CapFloorFwdDeltaSum)->Unit(benchmark::kMicrosecond);

// There is no Core_ case for this call, so its time is a total and not a wrapper's share; the same
// holds for PaymentDate.
void BM_MCapFloor_ExpiryDates(benchmark::State& state) {
    std::unique_ptr<kez::MCapFloor> cap(capMarket().tenYearCap());
    for (auto _ : state) benchmark::DoNotOptimize(cap->ExpiryDates());
}
BENCHMARK(BM_MCapFloor_ExpiryDates)->Unit(benchmark::kMicrosecond);

void BM_MCapletFloorlet_SpotDelta(benchmark::State& state) {
    std::unique_ptr<kez::MCapFloor> cap(capMarket().tenYearCap());
    // The caplet is taken out before the loop, so the time is that of SpotDelta() without the
    // lookup. The core case uses the same index, 12, and the two must stay equal.
    kez::MCapletFloorlet caplet(cap->GetCaplet(12));
    for (auto _ : state) benchmark::DoNotOptimize(caplet.SpotDelta());
}
BENCHMARK(BM_MCapletFloorlet_SpotDelta);

void BM_Core_CapletSpotDelta(benchmark::State& state) {
    std::unique_ptr<kez::CapFloor> cap(capMarket().coreTenYearCap());
    // This makes a caplet object of its own from the thirteenth one, counting from 0 as the
    // summing loop above does; the cap itself also lives until the function returns.
    kez::CapletFloorlet caplet(cap->Caplet(12));
    for (auto _ : state) benchmark::DoNotOptimize(caplet.SpotDelta());
}
BENCHMARK(BM_Core_CapletSpotDelta);

void BM_MCapletFloorlet_PaymentDate(benchmark::State& state) {
    std::unique_ptr<kez::MCapFloor> cap(capMarket().tenYearCap());
    kez::MCapletFloorlet caplet(cap->GetCaplet(12));
    for (auto _ : state) benchmark::DoNotOptimize(caplet.PaymentDate());
}
BENCHMARK(BM_MCapletFloorlet_PaymentDate);

void BM_MCapVolStripping_YieldVolAtTandK(benchmark::State& state) {
    kez::MCapVolStripping& s = *capMarket().stripping;
    // The point lies between nodes both ways: the date is between the 4Y and 5Y terms and 0.027 is
    // between the strikes 0.025 and 0.03. The date is text and is parsed on each call.
    for (auto _ : state) benchmark::DoNotOptimize(s.YieldVolAtTandK("2029-03-20", 0.027));
}
BENCHMARK(BM_MCapVolStripping_YieldVolAtTandK);

void BM_Core_YieldVolAtTandK(benchmark::State& state) {
    // This is the core object inside the same wrapper, so both cases read the same stripped
    // volatilities and differ in the date, which is ready-made here.
    const kez::CapVolStripping& s = capMarket().stripping->stripping();
    const kez::Date d("2029-03-20");
    for (auto _ : state) benchmark::DoNotOptimize(s.YieldVolAtTandK(d, 0.027));
}
BENCHMARK(BM_Core_YieldVolAtTandK);

void BM_MBlack76Swaption_Price(benchmark::State& state) {
    SwapMarket& m = swapMarket();
    void* curve = m.curve.getHandler();
    // Built once with 0.03 as its seventh argument, and the core case below passes the same
    // number. Changing one alone would compare two different options.
    kez::MBlack76Swaption option(m.swap->getHandler(), "2026-01-02", 0.25, "2025-01-03", 0, -1, 0.03, 0, 1e6, curve,
                                 curve);
    for (auto _ : state) benchmark::DoNotOptimize(option.Price());
}
BENCHMARK(BM_MBlack76Swaption_Price)->Unit(benchmark::kMicrosecond);

void BM_Core_Black76SwaptionPrice(benchmark::State& state) {
    SwapMarket& m = swapMarket();
    kez::Black76Swaption option(*m.coreSwap(), kez::Date("2026-01-02"), 0.25, kez::Date("2025-01-03"), 0, -1, 0.03, 0,
                                1e6, m.coreCurve(), m.coreCurve());
    for (auto _ : state) benchmark::DoNotOptimize(option.Price());
}
BENCHMARK(BM_Core_Black76SwaptionPrice)->Unit(benchmark::kMicrosecond);

// A linear cube of 3 x 3 smiles on five spreads.
struct CubeMarket {
    // Initialised before cube, which needs the handles of its calendar and curve. The reference
    // cannot dangle, since the cap market is never deleted.
    CapMarket& caps = capMarket();
    // The nine labels take the three tenors in turn for each expiry, and the nine rows of
    // volatilities follow them, each with one number for each of the five spreads. All nine rows
    // are the same, which lets the core case state the row once.
    kez::MSwaptionCube cube{kRef,
                            "[\"1Y X 2Y\",\"1Y X 5Y\",\"1Y X 10Y\",\"2Y X 2Y\",\"2Y X 5Y\",\"2Y X 10Y\",\"5Y X 2Y\","
                            "\"5Y X 5Y\",\"5Y X 10Y\"]",
                            "[-100,-50,0,50,100]",
                            "[[22,21,20,20.5,21.5],[22,21,20,20.5,21.5],[22,21,20,20.5,21.5],[22,21,20,20.5,21.5],"
                            "[22,21,20,20.5,21.5],[22,21,20,20.5,21.5],[22,21,20,20.5,21.5],[22,21,20,20.5,21.5],"
                            "[22,21,20,20.5,21.5]]",
                            "[\"1Y\",\"2Y\",\"5Y\"]",
                            "[\"2Y\",\"5Y\",\"10Y\"]",
                            "[[18,18,18],[18,18,18],[18,18,18]]",
                            true,
                            0,
                            2,
                            1,
                            caps.calendar.getHandler(),
                            1,
                            4,
                            4,
                            caps.curve.getHandler()};
};

CubeMarket& cubeMarket() {
    static CubeMarket* const market = new CubeMarket;
    return *market;
}

void BM_MSwaptionCube_GetVolTenor(benchmark::State& state) {
    kez::MSwaptionCube& cube = cubeMarket().cube;
    // Expiry and tenor are both text here and are parsed on each call. The expiry is two years
    // after kRef, so it and the 5Y tenor both match entries the cube was given.
    for (auto _ : state) benchmark::DoNotOptimize(cube.getVol(0.035, "2027-01-15", "5Y", true));
}
BENCHMARK(BM_MSwaptionCube_GetVolTenor)->Unit(benchmark::kMicrosecond);

void BM_Core_SwaptionCubeGetVolTenor(benchmark::State& state) {
    CapMarket& caps = capMarket();
    // Unlike the other query pairs, this builds a second cube from typed values instead of
    // reaching into the wrapper, so every input must follow CubeMarket by hand. Grid(9, row)
    // repeats one row nine times, and Grid(3, row) does the same for the three rows of 18.
    const kez::SwaptionCube cube(
        kez::Date(kRef), {"1Y X 2Y", "1Y X 5Y", "1Y X 10Y", "2Y X 2Y", "2Y X 5Y", "2Y X 10Y", "5Y X 2Y", "5Y X 5Y",
                          "5Y X 10Y"},
        {-100, -50, 0, 50, 100}, kez::SwaptionCube::Grid(9, {22, 21, 20, 20.5, 21.5}), {"1Y", "2Y", "5Y"},
        {"2Y", "5Y", "10Y"}, kez::SwaptionCube::Grid(3, {18, 18, 18}), true, 0, 2,
        kez::DayCounter(kez::DayCounter::Act365Fixed),
        *kez::cloneCalendarFromHandle(caps.calendar.getHandler(), "bench"), 1, 4, 4, *caps.curve.keeper());
    // Expiry and tenor are converted before the loop, which leaves their parsing in the wrapper's
    // figure alone.
    const kez::Date expiry("2027-01-15");
    const kez::Period tenor("5Y");
    for (auto _ : state) benchmark::DoNotOptimize(cube.getVol(0.035, expiry, tenor));
}
BENCHMARK(BM_Core_SwaptionCubeGetVolTenor)->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace bench_python_rateoptions
}  // namespace
