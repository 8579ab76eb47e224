// FX forward and swap position adapters under scenarios: one 1-year forward repriced under a
// scenario that moves its pair (tier-2/3 on its own points curve, tier-1 from compact scalars), its
// risk records, and a book of 1,000 forwards under 500 historical spot scenarios on 8 workers.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <thread>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/FXForwardOutright.hpp"
#include "kez/metrics/fx/FXForwardSwapAdapter.hpp"

namespace {
namespace bench_fxlinearadapters {

namespace {

using namespace kez;
using namespace kez::metrics;

// Each benchmark prepares its curves, adapters and scenarios before the timing loop, so the
// figures cover repricing or risk alone. The points and discount curves are passed in as shared
// pointers and can serve many adapters, while adapter() makes a new forward and two new 4% curves
// on each call. The book benchmark also starts and joins its threads inside the timed loop, so
// their cost is part of its figure.
const Date kRef(15, 1, 2025);

boost::shared_ptr<FXForwardPointsCurve> points() {
    std::vector<Period> tenors;
    std::vector<double> pts;
    const char* texts[] = {"1W", "1M", "3M", "6M", "9M", "1Y", "2Y", "3Y", "5Y"};
    // The bound must match the number of texts, since a larger one would read past the array.
    // Points step by pillar index, not by time: -200 at 1W, -1200 at 1Y, -1800 at 5Y.
    for (int i = 0; i < 9; ++i) {
        tenors.emplace_back(texts[i]);
        pts.push_back(-200.0 * (i + 1));
    }
    return boost::make_shared<FXForwardPointsCurve>(kRef, tenors, pts, 7.10, 2, Calendar(), "USD/CNY", 10000.0);
}

boost::shared_ptr<YieldCurve> flat(double r) {
    std::vector<Date> dates;
    // Steps of 365 days drift off the calendar anniversary after a leap year: y = 4 gives 14
    // January 2029.
    for (int y = 1; y <= 10; ++y) dates.push_back(kRef + 365 * y);
    return boost::make_shared<YieldCurve>(kRef, dates, std::vector<double>(dates.size(), r), Continuous, 1, 2);
}

FXForwardSwapAdapter adapter(const boost::shared_ptr<FXForwardPointsCurve>& p,
                             const boost::shared_ptr<YieldCurve>& disc, double notional, int days) {
    FXForwardSwapAdapter a(boost::make_shared<FXForwardOutright>(7.0, notional, kRef, kRef + 2, kRef + days, "USD/CNY"),
                           "USDCNY");
    a.setForwardPointsCurve(p);
    a.setCurves(flat(0.04), flat(0.04), disc, disc);
    a.setFxRate(7.10);
    return a;
}

void BM_FxAdapterPvUnderScenarioTier23(benchmark::State& state) {
    const FXForwardSwapAdapter a = adapter(points(), flat(0.018), 1e6, 365);
    UnifiedMarketScenario s;
    s.fx_spots["USDCNY"] = 7.20;
    for (auto _ : state) benchmark::DoNotOptimize(a.computePvUnderScenario(s));
}
BENCHMARK(BM_FxAdapterPvUnderScenarioTier23);

void BM_FxAdapterPvUnderScenarioTier1(benchmark::State& state) {
    FXForwardSwapAdapter a = adapter(points(), flat(0.018), 1e6, 365);
    Tier1FxMarketScalars t;
    t.valid = true;
    t.currency_pair = "USDCNY";
    t.reference_date = kRef;
    // Doubling m gives 1, 2, 4, 8 and 16, so there are five pillars from 30 to 480 days, and the
    // 365-day forward falls between the last two.
    for (int m = 1; m <= 24; m *= 2) {
        t.pillar_dates.push_back(kRef + 30 * m);
        t.forward_points.push_back(-60.0 * m);
    }
    t.spot = 7.10;
    // Same rate as the flat discount curve given to the adapter above.
    t.term_rate = 0.018;
    t.has_term_rate = true;
    a.setTier1MarketScalars(t);
    UnifiedMarketScenario s;
    s.fx_spots["USDCNY"] = 7.20;
    for (auto _ : state) benchmark::DoNotOptimize(a.computePvUnderScenario(s));
}
BENCHMARK(BM_FxAdapterPvUnderScenarioTier1);

void BM_FxAdapterRiskOneForward(benchmark::State& state) {
    const FXForwardSwapAdapter a = adapter(points(), flat(0.018), 1e6, 365);
    for (auto _ : state) benchmark::DoNotOptimize(a.calculateRiskMetrics());
}
BENCHMARK(BM_FxAdapterRiskOneForward);

// 1,000 positions x 500 scenarios, positions split over 8 workers joined within the call.
void BM_FxAdapterBook1000x500(benchmark::State& state) {
    const auto p = points();
    const auto disc = flat(0.018);
    std::vector<FXForwardSwapAdapter> book;
    book.reserve(1000);
    // Notionals cycle from 1e5 to 7e5. As 37 and 1700 share no factor, the 1,000 maturities are
    // all different and lie within 30 to 1729 days.
    for (int i = 0; i < 1000; ++i) book.push_back(adapter(p, disc, 1e5 * (1 + i % 7), 30 + (i * 37) % 1700));
    std::vector<UnifiedMarketScenario> scenarios(500);
    // Spots run from 6.9225 at k = 0 through the unshifted 7.10 at k = 250 to about 7.277 at k =
    // 499.
    for (int k = 0; k < 500; ++k) scenarios[k].fx_spots["USDCNY"] = 7.10 * (1.0 + 0.0001 * (k - 250));
    for (auto _ : state) {
        std::vector<double> pnl(8, 0.0);
        std::vector<std::thread> workers;
        // w is captured by value because the loop changes it while earlier workers run; the rest
        // is captured by reference and outlives the threads.
        for (int w = 0; w < 8; ++w)
            workers.emplace_back([&, w] {
                double sum = 0.0;
                // The stride must equal the number of workers: each then takes 125 positions, with
                // none skipped or counted twice.
                for (std::size_t i = w; i < book.size(); i += 8)
                    for (const auto& s : scenarios) sum += book[i].computePvUnderScenario(s);
                // One write per worker to its own slot needs no lock and keeps the inner loop off
                // memory shared with its neighbours.
                pnl[w] = sum;
            });
        // Joining must come before pnl is read and before the vector goes, as destroying a
        // joinable std::thread ends the program.
        for (auto& t : workers) t.join();
        benchmark::DoNotOptimize(pnl.data());
    }
}
BENCHMARK(BM_FxAdapterBook1000x500)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

} // namespace bench_fxlinearadapters
} // namespace
