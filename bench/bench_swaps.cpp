// Swap legs: building and pricing a 10-year quarterly floating leg, the present value of a
// 10-year fixed leg, and the daily average of one-day forwards over a year.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <map>
#include <vector>

#include "kez/swaps/FixedLeg.hpp"
#include "kez/swaps/FloatingLeg.hpp"

namespace {
namespace bench_swaps {

namespace {

using namespace kez;

// The arguments are day, month, year: 15 January 2025. It is the curve's reference date and also
// the date both legs are built from.
const Date kRef(15, 1, 2025);

// Continuous zero rates from 3 % to 4 % over 30 years, interpolated linearly.
const YieldCurve& curve() {
    // Built on the first call and shared afterwards. tenYearFloater asks for it inside a timed
    // loop, so a plain local would add the curve's construction to every iteration.
    static const YieldCurve c = [] {
        std::vector<Date> dates;
        std::vector<double> rates;
        const int months[] = {1, 3, 6, 12, 24, 36, 60, 84, 120, 180, 240, 360};
        for (int m : months) {
            dates.push_back(kRef.Advance(m, Months));
            // The product with 0.01 is a double before the division, so no month count is
            // truncated: 12 months give 0.03033 and 360 months give 0.04.
            rates.push_back(0.03 + 0.01 * m / 360.0);
        }
        return YieldCurve(kRef, dates, rates, Continuous, 1, 2);
    }();
    return c;
}

const Calendar& usd() {
    static const Calendar c("USD");
    return c;
}

FloatingLeg tenYearFloater() {
    const DayCounter act360(DayCounter::Act360);
    return FloatingLeg(kRef, kRef, Date(15, 1, 2035), Date(), 1, 1e6, 0.001, Quarterly, ModifiedFollowing, act360,
                       usd(), Quarterly, ModifiedFollowing, act360, Quarterly, Period("3M"), ModifiedFollowing, curve(),
                       curve(), usd(), true, 2, AVG_COMPOUNDING, std::map<Date, double>(), {}, {}, {}, false, false,
                       true, true, true, 3, 0.0, 0, Date(), 0, false, NoFrequency, act360);
}

// The leg is built anew in each iteration, so the figure covers construction plus Price, and
// nothing a previous Price left in the leg can be reused. The curve is copied once, before the
// timing.
void BM_FloatingLegBuildAndPrice(benchmark::State& state) {
    const YieldCurvePtr c = boost::make_shared<YieldCurve>(curve());
    for (auto _ : state) {
        FloatingLeg leg = tenYearFloater();
        benchmark::DoNotOptimize(leg.Price(c, c, DIRECT_PROJECTION));
    }
}
BENCHMARK(BM_FloatingLegBuildAndPrice)->Unit(benchmark::kMicrosecond);

void BM_FixedLegPresentValue(benchmark::State& state) {
    const DayCounter dc(DayCounter::Thirty360);
    FixedLeg leg(kRef, kRef, Date(15, 1, 2035), Date(), 1, 1e6, 0.035, curve(), usd(), Quarterly, ModifiedFollowing, dc,
                 Quarterly, ModifiedFollowing, dc, 0, {}, {}, {}, false, false, true, true, true, 3, 0.0, 0, Date(), 0);
    // The loop calls PresentValue directly, so the computed rates are filled from the leg's own
    // rates once, ahead of the timing.
    leg.m_computedRates = leg.m_rates;
    const YieldCurvePtr c = boost::make_shared<YieldCurve>(curve());
    for (auto _ : state) benchmark::DoNotOptimize(leg.PresentValue(c, false, 15, true, true));
}
BENCHMARK(BM_FixedLegPresentValue)->Unit(benchmark::kMicrosecond);

void BM_CalcAvgRateOneYear(benchmark::State& state) {
    FloatingLeg leg = tenYearFloater();
    // Set here and not in tenYearFloater, which the build-and-price benchmark also uses: a change
    // there would alter that figure too.
    leg.m_indexCompounded = true;
    leg.m_indexCompoundingFrequency = Continuous;
    const YieldCurvePtr c = boost::make_shared<YieldCurve>(curve());
    const Date start(15, 1, 2026), end(15, 1, 2027);
    for (auto _ : state) benchmark::DoNotOptimize(leg.CalcAvgRate(c, start, end));
}
BENCHMARK(BM_CalcAvgRateOneYear)->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace bench_swaps
}  // namespace
