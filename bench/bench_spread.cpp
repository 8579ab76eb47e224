/*
 * Times two curve-based swap calculations: the inflation leg value of a period-on-period swap, and
 * the construction of a spread curve from basis swaps. Both build their market from flat discount
 * curves on 15 January 2025 and prepare the instruments before the timed loop. In the second, each
 * swap is quoted at its fair value on a known target curve, so the solver is given quotes that one
 * curve can meet together.
 */
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <vector>

#include "kez/curves/InflationCurve.hpp"
#include "kez/curves/SingleCurrencySpreadCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/swaps/BasisSwap.hpp"
#include "kez/swaps/PeriodOnPeriodInflationSwap.hpp"

namespace {
namespace bench_spread {

namespace {

// A single pillar 365 days out carries the rate z. Under the Act365Fixed day counter set below it
// lies at exactly one year.
kez::YieldCurvePtr flatDiscount(const kez::Date& ref, double z) {
    auto curve = boost::make_shared<kez::YieldCurve>(ref, std::vector<kez::Date>{kez::Date(ref.SerialNumber() + 365)},
                                                     std::vector<double>{z}, kez::Continuous, 1, 2);
    curve->m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    return curve;
}

// A ten-year quarterly period-on-period swap on an index projected by continuous inflation rates.
void BM_PeriodOnPeriodInflationNPV(benchmark::State& state) {
    const kez::Date ref(15, 1, 2025);
    const kez::DayCounter dc(kez::DayCounter::Act365Fixed);
    std::vector<kez::Date> pillars;
    std::vector<double> rates;
    for (int y = 1; y <= 12; ++y) {
        // Pillars run from December 2025 to December 2036, with rates from 0.021 to 0.032, so they
        // reach past the swap's end in January 2035.
        pillars.push_back(kez::Date(15, 12, 2024 + y));
        rates.push_back(0.02 + 0.001 * y);
    }
    const auto index = boost::make_shared<kez::InflationCurve>(
        ref, kez::Date(15, 11, 2024), 99.0, kez::Date(15, 12, 2024), 100.0, kez::Period(3, kez::Months), kez::Monthly,
        dc, kez::Date(), 17, kez::InflationSeasonality(), false, dc, false, std::vector<kez::Date>(),
        std::vector<double>(), pillars, rates, 2);
    std::vector<kez::Date> dates;
    // Forty quarters need 41 dates. Each is advanced from ref and not from the date before it; the
    // last is 120 months on, matching the 10Y tenor.
    for (int q = 0; q <= 40; ++q)
        dates.push_back(ref.Advance(3 * q, kez::Months));
    kez::PeriodOnPeriodInflationSwap swap(kez::Period("10Y"), ref, dates.front(), dates.back(), 0.025,
                                          kez::Calendar(), dc, dc, kez::Schedule(dates), kez::Schedule(dates));
    const kez::YieldCurvePtr discount = flatDiscount(ref, 0.03);
    for (auto _ : state)
        benchmark::DoNotOptimize(swap.InflationNPV(index, discount));
}
BENCHMARK(BM_PeriodOnPeriodInflationNPV)->Unit(benchmark::kMicrosecond);

// A single-currency spread curve solving the base-leg projection curve from fifteen yearly basis
// swaps quarterly against quarterly, all at once; the other three roles are a flat curve.
void BM_SingleCurrencySpreadCurveGlobal(benchmark::State& state) {
    const kez::Date ref(15, 1, 2025);
    const kez::DayCounter dc(kez::DayCounter::Act365Fixed);
    const auto cal = boost::make_shared<kez::Calendar>();
    const kez::YieldCurvePtr market = flatDiscount(ref, 0.03);
    const kez::YieldCurvePtr target = flatDiscount(ref, 0.034);
    auto set = boost::make_shared<kez::CalibrationSet>();
    for (int y = 1; y <= 15; ++y) {
        auto swap = boost::make_shared<kez::BasisSwap>(
            ref, ref, kez::Date(15, 1, 2025 + y), 0.0, cal, kez::Quarterly, dc, kez::Quarterly, dc, nullptr, 0, 0,
            1e6, -100.0, -100.0, -100.0, -100.0, kez::ModifiedFollowing, kez::ModifiedFollowing, false, false, 0.0,
            true, 0, 0, cal, cal, true, 0, 0, cal, cal, 0, 0);
        swap->m_tenor = kez::Period(y, kez::Years);
        // The target at 0.034 takes the first curve role and the market at 0.03 the other three.
        // The timed constructor gets the same market curve for three roles and has to solve the
        // remaining one from these quotes.
        swap->Quote(swap->FairValue(target, market, market, market, 1.0));
        set->add(swap);
    }
    for (auto _ : state) {
        // The curve is rebuilt in every pass, so each one pays for a full construction and one
        // discount factor in 2035, inside the 2040 reach of the longest swap.
        kez::SingleCurrencySpreadCurve curve(ref, set, kez::YieldCurvePtr(), 1, 2, true, 0, kez::YieldCurvePtr(),
                                             market, market, market, 0);
        benchmark::DoNotOptimize(curve.DiscountFactor(kez::Date(15, 1, 2035)));
    }
}
BENCHMARK(BM_SingleCurrencySpreadCurveGlobal)->Unit(benchmark::kMillisecond);

} // namespace

}  // namespace bench_spread
}  // namespace
