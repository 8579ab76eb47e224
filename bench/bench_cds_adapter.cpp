#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/metrics/bonds/CdsAdapter.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

namespace {
namespace bench_cds_adapter {

// A five-year buyer on 1e7 at 100 bp, recovery 0.4, on a credit curve bootstrapped from 1Y, 3Y and
// 5Y quotes and a flat 3 % discount curve.
kez::metrics::CdsAdapter& fiveYearBuyer() {
    static kez::metrics::CdsAdapter* adapter = [] {
        const kez::Date today(18, 3, 2024);
        auto discount = boost::make_shared<kez::YieldCurve>(today, std::vector<kez::Date>{today + 20000},
                                                            std::vector<double>{0.03}, kez::Continuous, 1, 2);
        auto calendar = boost::make_shared<kez::Calendar>();
        auto credit = boost::make_shared<kez::CreditCurve>(
            today, std::map<std::string, double>{{"1Y", 80.0}, {"3Y", 100.0}, {"5Y", 120.0}}, discount, 0.4, 3, 2,
            calendar, 1, 1);
        auto cds =
            boost::make_shared<kez::CreditDefaultSwap>(1e7, today, kez::Date(20, 3, 2029), today, 0.01, 0.4, calendar,
                                                       kez::DayCounter(kez::DayCounter::Act360), 1, "b");
        auto* a = new kez::metrics::CdsAdapter(cds, "CDS", "T");
        a->setCreditCurve(credit.get());
        a->setYieldCurve(discount.get());
        a->setNotional(1e7);
        return a;
    }();
    return *adapter;
}

// The valuation records alone, as Python's peer row (bench_quantlib_peer.py, "CDS 5Y buyer") times them.
// Medians on a loaded machine: 7093 ns before a period's survival at its start was taken from the
// period before, 3939-6254 ns after. Laid out through the vector sink, with a row's year fraction to
// its payment found once, by turns with the library before (CPU time): 5339-5515 ns before,
// 4304-6283 ns after, within the noise. The rows' figures read in one pass without making the rows
// (the pay dates' discount factors in one call, the quarter dates made directly, the calendar's
// codes resolved once), by turns with the library before (two sessions of three runs, load
// 2.9-4.1, CPU time): 3414-6257 ns before, 1881-2195 ns after.
void BM_CdsAdapterValuationRecords(benchmark::State& state) {
    const kez::metrics::CdsAdapter& adapter = fiveYearBuyer();
    for (auto _ : state) benchmark::DoNotOptimize(adapter.calculateValuationMetrics());
}
BENCHMARK(BM_CdsAdapterValuationRecords);

// The same swap. Medians on a loaded machine: 25875 ns before the valuation records were built in
// place, 11445-19465 ns after; 19862 ns before the survival at a period's start was reused,
// 10884-11854 ns after. The rows' figures read in one pass (as above): 9449-11254 ns before,
// 6477-8382 ns after.
void BM_CdsAdapterValuationAndRisk(benchmark::State& state) {
    const kez::Date today(18, 3, 2024);
    auto discount = boost::make_shared<kez::YieldCurve>(today, std::vector<kez::Date>{today + 20000},
                                                        std::vector<double>{0.03}, kez::Continuous, 1, 2);
    auto calendar = boost::make_shared<kez::Calendar>();
    auto credit = boost::make_shared<kez::CreditCurve>(
        today, std::map<std::string, double>{{"1Y", 80.0}, {"3Y", 100.0}, {"5Y", 120.0}}, discount, 0.4, 3, 2,
        calendar, 1, 1);
    auto cds = boost::make_shared<kez::CreditDefaultSwap>(1e7, today, kez::Date(20, 3, 2029), today, 0.01, 0.4,
                                                          calendar, kez::DayCounter(kez::DayCounter::Act360), 1, "b");
    kez::metrics::CdsAdapter adapter(cds, "CDS", "T");
    adapter.setCreditCurve(credit.get());
    adapter.setYieldCurve(discount.get());
    adapter.setNotional(1e7);
    for (auto _ : state) {
        benchmark::DoNotOptimize(adapter.calculateValuationMetrics());
        benchmark::DoNotOptimize(adapter.calculateRiskMetrics());
    }
}
BENCHMARK(BM_CdsAdapterValuationAndRisk);

} // namespace bench_cds_adapter
} // namespace
