// Bond-curve and callable-bond speed: a curve bootstrapped from ten bonds, and a callable bond's
// price on a new 200-step Black-Derman-Toy tree.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <vector>

#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/CallableBond.hpp"
#include "kez/bonds/FixedRateBondCurveData.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace {
namespace bench_bondcurves {

using namespace kez;

namespace {

const Date kSettle(15, 3, 2025);
const DayCounter kAct365(DayCounter::Act365Fixed);

// Ten semiannual bonds, one to ten years, quoted by yield on a rising curve.
CalibrationSetPtr tenBonds() {
    // The three lists are parallel, one entry per bond, and must stay the same length as the ten
    // frequencies passed below.
    std::vector<Date> maturities;
    std::vector<double> coupons, yields;
    for (int y = 1; y <= 10; ++y) {
        maturities.push_back(Date(15, 3, 2025 + y));
        // Coupons rise faster than yields: 2.2 against 2.28 % at one year, 3 % for both at five,
        // and 4 against 3.9 % at ten. The set therefore mixes bonds below, near and above par.
        coupons.push_back(0.02 + 0.002 * y);
        yields.push_back(0.021 + 0.0018 * y);
    }
    const FixedRateBondCurveData record(kSettle, maturities, std::vector<int>(10, Semiannual), coupons, yields,
                                        kAct365, true, {}, {}, Calendar());
    // All ten bonds travel in a single record, so the calibration set holds one entry rather than
    // ten.
    return boost::make_shared<CalibrationSet>(std::vector<CurveData>{record});
}

void BM_BondCurveFromTenBonds(benchmark::State& state) {
    const CalibrationSetPtr set = tenBonds();
    for (auto _ : state) {
        // No separate fitting call follows, so building the curve is the whole of the timed work;
        // the calibration set is shared by all iterations.
        BondCurve curve(kSettle, set, 1, 2, kAct365, false);
        benchmark::DoNotOptimize(curve.m_variables.data());
    }
}
BENCHMARK(BM_BondCurveFromTenBonds)->Unit(benchmark::kMicrosecond);

void BM_CallableBondPriceOnNewTree(benchmark::State& state) {
    const FixedRateBond bond(boost::make_shared<Calendar>(), kSettle, Date(15, 3, 2035), Semiannual, 0.045, kAct365);
    // The single pillar lies 10000 days out, about 27 years, well past the bond's 2035 maturity,
    // so one rate covers its whole life.
    const YieldCurve benchmarkCurve(kSettle, std::vector<Date>{kSettle + 10000}, std::vector<double>{0.03},
                                    Continuous, 1, 2);
    std::vector<Date> exercise, volDates;
    // Seven call dates, 2028 to 2034, each get a price of 100 below. The volatility dates are a
    // separate list of ten that runs to maturity.
    for (int y = 3; y <= 9; ++y)
        exercise.push_back(Date(15, 3, 2025 + y));
    for (int y = 1; y <= 10; ++y)
        volDates.push_back(Date(15, 3, 2025 + y));
    CallableBond callable(kSettle, bond, 1, exercise, std::vector<double>(exercise.size(), 100.0), 0,
                          benchmarkCurve, volDates, std::vector<double>(volDates.size(), 0.15));
    // The pricing curve is 10 basis points above the benchmark curve given at construction. At 3.1
    // % it is far below the 4.5 % coupon, which makes calls at 100 relevant to the price.
    const auto curve = boost::make_shared<YieldCurve>(kSettle, std::vector<Date>{kSettle + 10000},
                                                      std::vector<double>{0.031}, Continuous, 1, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(callable.Price(curve));
}
BENCHMARK(BM_CallableBondPriceOnNewTree)->Unit(benchmark::kMillisecond);

} // namespace

}  // namespace bench_bondcurves
}  // namespace
