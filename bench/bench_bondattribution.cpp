/*
 * Times one attribution call that explains a bond position over three horizons. The daily window
 * rests on today's and the previous day's curves, while the two longer ones start from market
 * snapshots that go through a converter. The link between these inputs is by name: snapshot map
 * keys must equal the horizon names, and the curve key must be the same in the snapshots, the
 * converter call and the benchmark setting. Everything is attached before the loop, so only the
 * attribution is timed.
 */
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/MarketDataConverter.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/time/DayCounter.hpp"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <string>
#include <vector>

namespace {
namespace bench_bondattribution {

const kez::Date kSettle(16, 6, 2025);

// The reference date is a parameter because the previous day's curves are dated three days
// earlier, and their pillars shift with them.
boost::shared_ptr<kez::YieldCurve> flat(double rate, const kez::Date& ref) {
    std::vector<kez::Date> dates;
    for (int y = 1; y <= 30; ++y)
        dates.push_back(ref + 365 * y);
    return boost::make_shared<kez::YieldCurve>(ref, dates, std::vector<double>(dates.size(), rate), kez::Continuous,
                                               kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
}

boost::shared_ptr<kez::valuation::MarketDataSnapshot> snapshot(const std::string& date, double rate) {
    auto s = boost::make_shared<kez::valuation::MarketDataSnapshot>();
    s->valuation_date_ = date;
    // Tenors and rates are parallel lists, so both need the same length and order. With one rate
    // at all four tenors the snapshot curve is flat.
    s->yield_curves_["CNY_BOND"] = {{"Tenors", {"1Y", "5Y", "10Y", "30Y"}}, {"ZeroRates", {rate, rate, rate, rate}}};
    return s;
}

// Target 5 ms: the whole attribution of a ten-year position with the daily window, two horizon
// windows from snapshots and the previous day's Campisi market.
void BM_BondAttributionDailyAndTwoHorizons(benchmark::State& state) {
    // Settlement on 16 June falls between the January and July coupon dates, so the position is
    // valued inside a coupon period.
    auto bond = boost::make_shared<kez::FixedRateBond>(kSettle, kez::Date(15, 1, 2035), kez::Semiannual, 0.03,
                                                       kez::INTEREST, kez::Date(15, 1, 2025), 100.0,
                                                       kez::DayCounter(kez::DayCounter::Act365Fixed));
    bond->SetFaceValue(1e7);
    kez::metrics::BondAdapter adapter(bond, "CIB-250001-IB");
    adapter.setValuationCurve(flat(0.026, kSettle));
    // 16 June 2025 is a Monday, so three days back is Friday, the previous weekday. The curve
    // falls from 2.7 to 2.6 % over this window, whereas against the 2.5 and 2.4 % of the snapshots
    // it has risen.
    adapter.SetPreviousCurve(flat(0.027, kSettle - 3));
    adapter.setPreviousMarketData(flat(0.028, kSettle - 3), flat(0.027, kSettle - 3));
    auto snapshots = boost::make_shared<kez::metrics::BondAdapter::SnapshotMap>();
    (*snapshots)["MTD"] = snapshot("2025-05-30", 0.025);
    (*snapshots)["QTD"] = snapshot("2025-03-31", 0.024);
    adapter.setBucketSnapshots(snapshots);
    adapter.setMarketDataConverter(boost::make_shared<kez::valuation::MarketDataConverter>(), "CNY_BOND");
    adapter.setBenchmarkCurveKey("CNY_BOND");
    // MTD and QTD each need an entry under the same name in the snapshot map above; DAILY has none
    // and relies on the previous curves.
    adapter.setAttributionHorizons({"DAILY", "MTD", "QTD"});
    for (auto _ : state) benchmark::DoNotOptimize(adapter.calculateAttributionMetrics());
}
BENCHMARK(BM_BondAttributionDailyAndTwoHorizons)->Unit(benchmark::kMillisecond);

} // namespace bench_bondattribution
} // namespace
