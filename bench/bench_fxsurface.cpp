// The one-sided FX volatility surface: construction from 8 tenors x 5 market quotes, the forward,
// an implied domestic rate and the ATM volatility between pillars.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/time/Frequency.hpp"

namespace {
namespace bench_fxsurface {

namespace {

using namespace kez;

// Builds one set of USD/CNY curves, quotes and holidays in Inputs and times the surface made from
// it in three ways: whole constructions, single queries on a finished surface, and separate parts
// of a construction such as curve copies and tenor dates. Inputs are made before the timing loop,
// so their cost stays out of the figures. Query benchmarks either move the date on each call or
// repeat one date, which lets the two costs be compared.
const Date kRef(15, 1, 2025);

Calendar holidays() {
    Calendar c;
    // The list covers 2025 under USD only, so tenors that end later meet no listed holiday there.
    c.SetHolidays("USD", {Date(20, 1, 2025), Date(17, 2, 2025), Date(26, 5, 2025), Date(4, 7, 2025),
                          Date(1, 9, 2025), Date(27, 11, 2025), Date(25, 12, 2025)});
    return c;
}

YieldCurve curve(double base) {
    std::vector<Date> dates;
    std::vector<double> rates;
    for (int m : {1, 3, 6, 12, 24, 36, 60, 120}) {
        // The cast drops the half day: 1 month gives 30 days, 3 months 91, and 120 months 3660.
        dates.push_back(kRef + static_cast<std::int64_t>(m * 30.5));
        // The rate rises by 0.0005 a year, so a base of 0.045 reaches 0.05 at 120 months.
        rates.push_back(base + 0.0005 * m / 12.0);
    }
    return YieldCurve(kRef, dates, rates, Continuous, 1, 2);
}

FXForwardPointsCurve points() {
    std::vector<Period> tenors;
    std::vector<double> values;
    int i = 0;
    for (const char* t : {"1W", "1M", "2M", "3M", "6M", "9M", "1Y", "2Y", "3Y"}) {
        tenors.emplace_back(t);
        // i is raised before use, so the first pillar gets -150 and the ninth, 3Y, gets -1350.
        values.push_back(-150.0 * ++i);
    }
    return FXForwardPointsCurve(kRef, tenors, values, 7.10, 2, holidays(), "USD/CNY", 10000.0);
}

// The member initialisers run before the constructor body, which then fills tenors and uses their
// count to size the quotes. The object is only read after that, so one instance can serve every
// iteration.
struct Inputs {
    std::vector<Period> tenors;
    std::vector<std::string> labels{"ATM", "25RR", "25BF", "10RR", "10BF"};
    // Placeholder until the constructor assigns the real matrix.
    XMatrix quotes{1, 1};
    YieldCurve usd = curve(0.045);
    YieldCurve cny = curve(0.02);
    FXForwardPointsCurve fwd = points();
    Calendar calendar = holidays();
    Inputs() {
        for (const char* t : {"1M", "2M", "3M", "6M", "9M", "1Y", "2Y", "3Y"}) tenors.emplace_back(t);
        // One column per label, in the order of labels, and one entry per tenor; a change to
        // either list must be carried over here.
        std::vector<std::vector<double>> columns(5, std::vector<double>(tenors.size()));
        for (std::size_t k = 0; k < tenors.size(); ++k) {
            // At the last tenor, k = 7, the five quotes are 0.102, 0.0185, 0.0047, 0.035 and
            // 0.0175.
            columns[0][k] = 0.095 + 0.001 * k;
            columns[1][k] = 0.015 + 0.0005 * k;
            columns[2][k] = 0.004 + 0.0001 * k;
            columns[3][k] = 0.028 + 0.001 * k;
            columns[4][k] = 0.014 + 0.0005 * k;
        }
        quotes = XMatrix(columns);
    }
    // Only target varies between callers; the other settings stay fixed so that results remain
    // comparable.
    FXVolSurface surface(int target) const {
        return FXVolSurface(kRef, 7.10, tenors, labels, quotes, usd, cny, calendar, 0, 0, 2, fwd, false, false, Date(),
                            target, "USD/CNY", 2);
    }
};

void BM_FXVolSurfaceQuoteForm(benchmark::State& state) {
    const Inputs in;
    for (auto _ : state) benchmark::DoNotOptimize(in.surface(1));
}
BENCHMARK(BM_FXVolSurfaceQuoteForm);

void BM_FXVolSurfaceGetForward(benchmark::State& state) {
    // The temporary Inputs is destroyed at the end of this statement, so the surface has to live
    // on its own copies of the curves.
    const FXVolSurface s = Inputs().surface(static_cast<int>(state.range(0)));
    std::int64_t day = 0;
    for (auto _ : state) {
        // Offsets run from 3 to 702 days and then repeat, so consecutive calls never ask for the
        // same date.
        benchmark::DoNotOptimize(s.GetForward(kRef + (3 + day % 700), true, false));
        ++day;
    }
}
// Each Arg reaches the benchmark as state.range(0) and becomes the surface's target.
BENCHMARK(BM_FXVolSurfaceGetForward)->Arg(1)->Arg(3);

void BM_FXVolSurfaceImpliedDomesticRate(benchmark::State& state) {
    const FXVolSurface s = Inputs().surface(3);
    std::int64_t day = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.GetDomesticRate(kRef + (3 + day % 700), true, false));
        ++day;
    }
}
BENCHMARK(BM_FXVolSurfaceImpliedDomesticRate);

void BM_FXVolSurfaceATMBetweenPillars(benchmark::State& state) {
    const FXVolSurface s = Inputs().surface(1);
    // Offsets start at the first expiry and stop one day short of the last, so no query falls
    // outside the pillars. The remainder needs a span above zero, hence at least two different
    // expiries.
    const std::int64_t first = s.m_expiryDates.front() - kRef;
    const std::int64_t span = s.m_expiryDates.back() - s.m_expiryDates.front();
    std::int64_t day = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.GetATMVol(kRef + (first + day % span)));
        ++day;
    }
}
BENCHMARK(BM_FXVolSurfaceATMBetweenPillars);

} // namespace

namespace {

// The FX option's case: one delivery date read again and again.
void BM_FXVolSurfaceGetForwardOneDate(benchmark::State& state) {
    const FXVolSurface s = Inputs().surface(static_cast<int>(state.range(0)));
    // A fixed date 369 days after kRef, in contrast to the moving dates above.
    const Date delivery(19, 1, 2026);
    for (auto _ : state) benchmark::DoNotOptimize(s.GetForward(delivery, true, false));
}
BENCHMARK(BM_FXVolSurfaceGetForwardOneDate)->Arg(1)->Arg(3);

void BM_FXVolSurfaceImpliedDomesticRateOneDate(benchmark::State& state) {
    const FXVolSurface s = Inputs().surface(3);
    const Date delivery(19, 1, 2026);
    for (auto _ : state) benchmark::DoNotOptimize(s.GetDomesticRate(delivery, true, false));
}
BENCHMARK(BM_FXVolSurfaceImpliedDomesticRateOneDate);

} // namespace

namespace {

// What every quote-form construction pays before reading a quote: its own copies of the three curves.
void BM_FXVolSurfaceCurveCopies(benchmark::State& state) {
    const Inputs in;
    // The copies are destroyed at the end of each pass, so the figure includes freeing them as
    // well as copying.
    for (auto _ : state) {
        YieldCurve a(in.usd), b(in.cny);
        FXForwardPointsCurve c(in.fwd);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_FXVolSurfaceCurveCopies);

} // namespace

namespace {

// The engine form: the quote adapter reads the quotes and builds the smile engine (fly solves).
void BM_FXVolSurfaceEngineForm(benchmark::State& state) {
    // Same inputs and target as the quote-form benchmark; the model argument is 15 here instead of
    // 2, so the difference between the two figures comes from that choice.
    const Inputs in;
    for (auto _ : state)
        benchmark::DoNotOptimize(FXVolSurface(kRef, 7.10, in.tenors, in.labels, in.quotes, in.usd, in.cny,
                                              in.calendar, 0, 0, 15, in.fwd, false, false, Date(), 1, "USD/CNY", 2));
}
BENCHMARK(BM_FXVolSurfaceEngineForm);

} // namespace

namespace {

// The calendar's part of a quote-form construction: expiry and delivery dates of the 8 tenors.
void BM_FXVolSurfaceTenorDates(benchmark::State& state) {
    const Inputs in;
    // The spot date is worked out once, outside the timing. One iteration covers all eight tenors,
    // so divide by eight for the cost of one.
    const Date spot = in.calendar.ValueDate(kRef, true, "");
    for (auto _ : state)
        for (const Period& tenor : in.tenors)
            benchmark::DoNotOptimize(in.calendar.FXODeliveryExpiryDates(kRef, tenor, spot, ""));
}
BENCHMARK(BM_FXVolSurfaceTenorDates);

} // namespace

}  // namespace bench_fxsurface
}  // namespace
