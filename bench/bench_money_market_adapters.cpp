/*
 * Times valuation plus risk for five money-market adapters. Each benchmark builds its curve or
 * curves and its adapter before the loop, attaches the curves, and hands the adapter to one shared
 * template that holds the timed loop. The adapters receive curves as raw pointers, so the
 * shared_ptr in the benchmark function has to stay in scope until that loop ends. All trades and
 * curves start from the same fixed date, which keeps the runs comparable.
 */
#include "kez/bonds/LoanAndDepos.hpp"
#include "kez/bonds/RepurchaseProduct.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/ForwardRateAgreement.hpp"
#include "kez/metrics/financing/DiroDiscountAdapter.hpp"
#include "kez/metrics/financing/DiroRepoAdapter.hpp"
#include "kez/metrics/financing/FRAAdapter.hpp"
#include "kez/metrics/financing/LoanAndDeposAdapter.hpp"
#include "kez/metrics/financing/RepoAdapter.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <vector>

namespace {
namespace bench_money_market_adapters {

// A money-market curve of eight pillars out to two years, continuous zero rates on Act365Fixed.
boost::shared_ptr<kez::YieldCurve> shortEndCurve(const kez::Date& today) {
    std::vector<kez::Date> dates;
    std::vector<double> rates;
    // Pillars are day offsets from today, in rising order, and the rate grows with the offset:
    // 0.01801 at 1 day, 0.0253 at 730 days.
    for (int days : {1, 7, 30, 91, 182, 365, 548, 730}) {
        dates.push_back(today + days);
        rates.push_back(0.018 + 0.00001 * days);
    }
    auto curve = boost::make_shared<kez::YieldCurve>(today, dates, rates, kez::Continuous, 1, 2);
    // The constructor call takes no day counter, so it is set here, before the curve reaches an
    // adapter.
    curve->m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    return curve;
}

// Date takes day, month, year: this is 2 January 2025.
const kez::Date kToday(2, 1, 2025);

// One iteration is a valuation call followed by a risk call, so the reported time is the sum of
// both. The adapter is const here, so its curves must be set beforehand.
template <class Adapter>
void valueAndRisk(benchmark::State& state, const Adapter& adapter) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(adapter.calculateValuationMetrics());
        benchmark::DoNotOptimize(adapter.calculateRiskMetrics());
    }
}

// A quarterly fixed deposit over one year.
void BM_LoanAndDeposAdapterValuationAndRisk(benchmark::State& state) {
    const auto curve = shortEndCurve(kToday);
    auto deposit = boost::make_shared<kez::LoanAndDepos>(
        kToday, kToday, kToday, kez::Date(2, 1, 2026), 0.02, 1e6, false, false,
        kez::DayCounter(kez::DayCounter::Act360), kez::Quarterly, false, boost::make_shared<kez::Calendar>(),
        std::vector<kez::Period>{}, 0.0);
    kez::metrics::LoanAndDeposAdapter adapter(deposit, "DEP");
    adapter.setValuationCurve(curve.get());
    valueAndRisk(state, adapter);
}
BENCHMARK(BM_LoanAndDeposAdapterValuationAndRisk);

// A 3x6 FRA on separate estimation and discount curves (the two-curve DV01: four repricings).
void BM_FRAAdapterValuationAndRisk(benchmark::State& state) {
    // Two curve objects with equal numbers: the adapter gets distinct pointers for estimation and
    // discounting, although both give the same rates.
    const auto estimation = shortEndCurve(kToday);
    const auto discount = shortEndCurve(kToday);
    auto fra = boost::make_shared<kez::ForwardRateAgreement>(
        kToday, kez::Date(2, 4, 2025), kez::Date(2, 7, 2025), kez::Period("3M"), "3m-6m", 0.02,
        kez::DayCounter(kez::DayCounter::Act365Fixed), boost::make_shared<kez::Calendar>(), 0, kez::ModifiedFollowing,
        false, false, 1e6);
    kez::metrics::FRAAdapter adapter(fra, 1e6, "FRA");
    adapter.setEstimationCurve(estimation.get());
    adapter.setDiscountCurve(discount.get());
    valueAndRisk(state, adapter);
}
BENCHMARK(BM_FRAAdapterValuationAndRisk);

void BM_DiroDiscountAdapterValuationAndRisk(benchmark::State& state) {
    const auto curve = shortEndCurve(kToday);
    // The second date lies 30 days back, on 3 December 2024, so the instrument is already running
    // today.
    kez::metrics::DiroDiscountAdapter adapter(kToday, kToday + (-30), kez::Date(2, 7, 2025), 1e6, "DIRO");
    adapter.setValuationCurve(curve.get());
    valueAndRisk(state, adapter);
}
BENCHMARK(BM_DiroDiscountAdapterValuationAndRisk);

void BM_DiroRepoAdapterValuationAndRisk(benchmark::State& state) {
    const auto curve = shortEndCurve(kToday);
    kez::metrics::DiroRepoAdapter adapter(kToday, kToday, kez::Date(16, 3, 2025), 1e6, 0.02, kez::Date(2, 1, 2026),
                                          0.0, "DREPO");
    // Both roles point to the same curve object, unlike the FRA benchmark with its two curves.
    adapter.setDiscountCurve(curve.get());
    adapter.setDiroCurve(curve.get());
    valueAndRisk(state, adapter);
}
BENCHMARK(BM_DiroRepoAdapterValuationAndRisk);

// A three-month repo with a repo curve (fair and current rates) and a valuation curve.
void BM_RepoAdapterValuationAndRisk(benchmark::State& state) {
    const auto curve = shortEndCurve(kToday);
    auto repo = boost::make_shared<kez::RepurchaseProduct>(
        kToday, kToday, kez::Date(2, 4, 2025), 0.021, 0.0, kez::DayCounter(kez::DayCounter::Act360), 1e6, 3, 2.0,
        kez::BondPtr(), 100.0, 0, kez::Calendar(), 0);
    kez::metrics::RepoAdapter adapter(repo, "REPO");
    // One curve serves for valuation and for the repo rates; both setters must run before the
    // loop.
    adapter.setValuationCurve(curve.get());
    adapter.SetRepoCurve(curve.get());
    valueAndRisk(state, adapter);
}
BENCHMARK(BM_RepoAdapterValuationAndRisk);

} // namespace bench_money_market_adapters
} // namespace
