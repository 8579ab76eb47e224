// The FX-converted cross-currency swap: a five-year swap of a fixed base leg against a floating
// term leg carrying a collateral curve, built (both legs and the adjusted discount curve), valued
// from its built legs, and valued on given curves (two legs rebuilt per call).
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <vector>

#include "kez/swaps/XCurrencySwap.hpp"

namespace {
namespace bench_xccy {

namespace {

using namespace kez;

const Date kRef(15, 1, 2025);

YieldCurve curve(double level) {
    std::vector<Date> dates;
    std::vector<double> rates;
    for (int i = 1; i <= 20; ++i) {
        dates.push_back(kRef.Advance(6 * i, Months));
        rates.push_back(level + 0.0005 * i);
    }
    return YieldCurve(kRef, dates, rates, Continuous, 1, 2);
}

FXForwardPointsCurvePtr collateral() {
    std::vector<Period> tenors;
    std::vector<double> points;
    for (int y = 1; y <= 10; ++y) {
        tenors.emplace_back(std::to_string(y) + "Y");
        points.push_back(0.01 * y);
    }
    return boost::make_shared<FXForwardPointsCurve>(kRef, tenors, points, 1.1, 2, Calendar(), 1.0);
}

XCurrencySwap swap() {
    const DayCounter a365(DayCounter::Act365Fixed), a360(DayCounter::Act360);
    const CurrencySwapLeg base(0.03, curve(0.03), Calendar(), Semiannual, ModifiedFollowing, a365, Semiannual,
                               ModifiedFollowing, a365, false);
    const CurrencySwapLeg term(0.0, Quarterly, ModifiedFollowing, a360, Calendar(), Quarterly, ModifiedFollowing, a360,
                               Quarterly, Period("3M"), ModifiedFollowing, curve(0.02), curve(0.02), Calendar(), true,
                               0, false, AVG_COMPOUNDING, {}, collateral(), true, 0);
    return XCurrencySwap(kRef, kRef, kRef.Advance(5, Years), 1e6, base, term, 1, 1.1, true, true, 0.0);
}

void BM_XCurrencySwapBuild(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(swap());
}
BENCHMARK(BM_XCurrencySwapBuild)->Unit(benchmark::kMicrosecond);

void BM_XCurrencySwapNPV(benchmark::State& state) {
    XCurrencySwap s = swap();
    for (auto _ : state) benchmark::DoNotOptimize(s.NPV(true));
}
BENCHMARK(BM_XCurrencySwapNPV)->Unit(benchmark::kMicrosecond);

void BM_XCurrencySwapNPVWithCurves(benchmark::State& state) {
    const XCurrencySwap s = swap();
    const YieldCurvePtr b = boost::make_shared<YieldCurve>(curve(0.031));
    const YieldCurvePtr t = boost::make_shared<YieldCurve>(curve(0.021));
    for (auto _ : state) benchmark::DoNotOptimize(s.NPVWithCurves(b, b, t, t, 1.12, true));
}
BENCHMARK(BM_XCurrencySwapNPVWithCurves)->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace bench_xccy
}  // namespace
