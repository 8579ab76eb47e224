// Scenario repricing: what reprice adds to the product's own price on the scenario's objects, and
// a book of bonds, swaps, equity, fund and futures positions repriced under many scenarios with the
// quantile of its summed P&L, on 1 and 8 worker threads.
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/deltaone/EquityFutureAdapter.hpp"
#include "kez/metrics/deltaone/EquitySpotAdapter.hpp"
#include "kez/metrics/deltaone/FundAdapter.hpp"
#include "kez/metrics/rates/VanillaSwapAdapter.hpp"
#include "kez/metrics/rates/XCurrencySwapAdapter.hpp"
#include "kez/options/EquityFuture.hpp"
#include "kez/options/EquitySpot.hpp"
#include "kez/options/Fund.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/swaps/XCurrencySwap.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace bench_scenario_repricing {

using namespace kez::metrics;
using kez::Date;
using CurvePtr = boost::shared_ptr<kez::YieldCurve>;

// Common valuation date for the curves, trades and positions below. The helpers write maturity
// years as 2024 + years or 2025 + years, so moving this date means revising them too.
const Date kRef(2, 1, 2025);

// Both pillars carry the same rate, so linear interpolation stays flat between them; the 2060
// pillar lies beyond the last maturity used here.
CurvePtr flat(double rate) {
    return boost::make_shared<kez::YieldCurve>(kRef, std::vector<Date>{Date(2, 1, 2026), Date(2, 1, 2060)},
                                               std::vector<double>{rate, rate}, kez::Continuous,
                                               kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
}

// Maturity counts from June 2024, not from kRef: years = 5 ends on 15 June 2029, and years = 1 on
// 15 June 2025, the shortest that is still alive at kRef.
boost::shared_ptr<kez::FixedRateBond> bond(int years, double coupon) {
    return boost::make_shared<kez::FixedRateBond>(kRef, Date(15, 6, 2024 + years), kez::Annual, coupon, kez::INTEREST,
                                                  Date(15, 6, 2024), 100.0,
                                                  kez::DayCounter(kez::DayCounter::ActActISDA));
}

kez::RateConvention convention() {
    kez::RateConvention c;
    c.swapStartLag = 0;
    c.fixedFrequency = kez::Annual;
    c.floatFrequency = kez::Quarterly;
    c.fixedDayCount = kez::DayCounter(kez::DayCounter::Act365Fixed);
    c.floatDayCount = kez::DayCounter(kez::DayCounter::Act365Fixed);
    c.fixingDayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    // The three-month index matches the quarterly floating frequency, so one fixing spans one
    // floating period; change the two together.
    c.fixingIndexTenor = kez::Period("3M");
    c.fixingMethod = 1;
    c.fixInAdvance = true;
    c.fixDaysBackward = 0;
    c.floatCompounding = false;
    c.floatCompoundingFrequency = kez::NoFrequency;
    c.forwardRateCompoundingFrequency = kez::NoFrequency;
    c.fixedPaymentDateAdjuster = kez::ModifiedFollowing;
    c.fixedResetDateAdjuster = kez::ModifiedFollowing;
    c.floatPaymentDateAdjuster = kez::ModifiedFollowing;
    c.floatResetDateAdjuster = kez::ModifiedFollowing;
    c.fixingDateAdjuster = kez::ModifiedFollowing;
    c.marginBps = 0.0;
    return c;
}

// One curve fills all three curve roles and is dereferenced, so it must not be null. The fixings
// map is empty, which suits a swap that starts on kRef and has no earlier reset.
boost::shared_ptr<kez::VanillaSwap> swap(int years, double coupon, const CurvePtr& curve) {
    return boost::make_shared<kez::VanillaSwap>(kRef, kRef, Date(2, 1, 2025 + years), -1, convention(), coupon, 1e6,
                                                *curve, *curve, *curve, kez::Calendar(), std::map<Date, double>{});
}

// ---- reprice against the product's own price on the same curve

void BM_BondPriceOnCurve(benchmark::State& state) {
    // Same bond terms and 2.6 % curve as BM_BondReprice, so the gap between the two timings is
    // what reprice adds. Keep the inputs equal.
    auto b = bond(5, 0.03);
    const CurvePtr c = flat(0.026);
    for (auto _ : state) benchmark::DoNotOptimize(b->Price(*c));
}
BENCHMARK(BM_BondPriceOnCurve);

void BM_BondReprice(benchmark::State& state) {
    BondAdapter a(bond(5, 0.03), "B1");
    UnifiedMarketScenario s;
    // The adapter is given no valuation curve of its own, so this entry is the only curve supplied
    // to it.
    s.yield_curves["CNY_SWAP"] = flat(0.026);
    for (auto _ : state) benchmark::DoNotOptimize(a.reprice(s));
}
BENCHMARK(BM_BondReprice);

void BM_SwapNpvOnCurves(benchmark::State& state) {
    const CurvePtr own = flat(0.025), c = flat(0.026);
    auto sw = swap(5, 0.025, own);
    for (auto _ : state) {
        // Cloned inside the loop on purpose: the copy and its release are timed along with the
        // pricing, while BM_SwapNpvOnCurvesKeptCopy leaves them out.
        boost::shared_ptr<kez::VanillaSwap> copy(sw->Clone());
        benchmark::DoNotOptimize(copy->NPV(own, c, own));
    }
}
BENCHMARK(BM_SwapNpvOnCurves);

// The same valuation on one copy kept across calls: the cost of the pricing alone.
void BM_SwapNpvOnCurvesKeptCopy(benchmark::State& state) {
    const CurvePtr own = flat(0.025), c = flat(0.026);
    auto sw = swap(5, 0.025, own);
    boost::shared_ptr<kez::VanillaSwap> copy(sw->Clone());
    for (auto _ : state) benchmark::DoNotOptimize(copy->NPV(own, c, own));
}
BENCHMARK(BM_SwapNpvOnCurvesKeptCopy);

void BM_SwapReprice(benchmark::State& state) {
    const CurvePtr own = flat(0.025);
    // The swap was built on the 2.5 % curve and the scenario brings 2.6 %, the same pair of rates
    // as in the direct NPV benchmarks.
    VanillaSwapAdapter a(swap(5, 0.025, own), "S1");
    UnifiedMarketScenario s;
    s.yield_curves["CNY_SWAP"] = flat(0.026);
    for (auto _ : state) benchmark::DoNotOptimize(a.reprice(s));
}
BENCHMARK(BM_SwapReprice);

// A five-year fixed USD against fixed CNY swap, each leg on its own flat curve.
boost::shared_ptr<kez::XCurrencySwap> crossSwap() {
    const kez::DayCounter a365(kez::DayCounter::Act365Fixed);
    // Copied into locals because the pointer returned by flat() is a temporary that ends with this
    // statement; a reference to its curve would dangle.
    const kez::YieldCurve usd(*flat(0.04)), cny(*flat(0.02));
    const kez::CurrencySwapLeg base(0.04, usd, kez::Calendar(), kez::Semiannual, kez::ModifiedFollowing, a365,
                                    kez::Semiannual, kez::ModifiedFollowing, a365, false);
    const kez::CurrencySwapLeg term(0.02, cny, kez::Calendar(), kez::Quarterly, kez::ModifiedFollowing, a365,
                                    kez::Quarterly, kez::ModifiedFollowing, a365, false);
    return boost::make_shared<kez::XCurrencySwap>(kRef, kRef, Date(2, 1, 2030), 1e6, base, term, 1, 7.1, true, true,
                                                  0.0);
}

void BM_XccyNpvOnCurves(benchmark::State& state) {
    const auto sw = crossSwap();
    const CurvePtr usd = flat(0.041), cny = flat(0.021);
    // Fetched before the loop so that only the valuation is timed. Each leg then gets its moved
    // curve, 10 basis points above the one it was built on, followed by its own.
    const CurvePtr ownUsd = sw->BaseLegDiscountCurve(), ownCny = sw->TermLegDiscountCurve();
    for (auto _ : state) benchmark::DoNotOptimize(sw->NPVWithCurves(usd, ownUsd, cny, ownCny, 7.2, true));
}
BENCHMARK(BM_XccyNpvOnCurves);

void BM_XccyReprice(benchmark::State& state) {
    XCurrencySwapAdapter a(crossSwap(), "X1");
    // crossSwap() names no currency, so the hints supply them. They have to agree with the
    // scenario's USD_SWAP and CNY_SWAP curves and its USDCNY spot.
    a.setScheduleCurrencyHints("", "USD", "CNY");
    UnifiedMarketScenario s;
    s.yield_curves = {{"USD_SWAP", flat(0.041)}, {"CNY_SWAP", flat(0.021)}};
    s.fx_spots["USDCNY"] = 7.2;
    for (auto _ : state) benchmark::DoNotOptimize(a.reprice(s));
}
BENCHMARK(BM_XccyReprice);

// ---- a book under many scenarios

struct Book {
    // Owned here, but repriced by several threads at once under different scenarios, so a position
    // type added to the book must allow concurrent reprice calls.
    std::vector<std::unique_ptr<IUnifiedRepricing>> positions;
    std::vector<UnifiedMarketScenario> scenarios;
};

// 40 % bonds, 20 % swaps, 40 % equity spot, fund and equity futures; each scenario moves the CNY
// swap curve and every equity, fund and futures price by its own seeded amount.
const Book& book(std::size_t positions, std::size_t scenarioCount) {
    // Kept until the program ends, so the 1-thread and 8-thread runs value the very same book and
    // repeated calls skip the construction. There is no lock: call it from one thread only.
    static std::map<std::pair<std::size_t, std::size_t>, std::unique_ptr<Book>> books;
    auto& slot = books[{positions, scenarioCount}];
    if (slot) return *slot;
    slot = std::make_unique<Book>();
    const CurvePtr own = flat(0.025);
    std::vector<boost::shared_ptr<kez::VanillaSwap>> swaps;
    for (int y = 1; y <= 10; ++y) swaps.push_back(swap(y, 0.02 + 0.001 * y, own));
    for (std::size_t i = 0; i < positions; ++i) {
        // The last digit of i picks the kind: 0-3 bond, 4-5 swap, 6-7 equity, 8 fund, 9 future.
        // With 1,000 positions that makes 400, 200, 200, 100 and 100.
        const std::size_t k = i % 10;
        const std::string code = "E" + std::to_string(i % 50);
        if (k < 4) {
            // For i = 23 this is a 24-year bond with a coupon of 0.02 + 0.0005 * 3 = 2.15 %.
            slot->positions.push_back(
                std::make_unique<BondAdapter>(bond(1 + static_cast<int>(i % 30), 0.02 + 0.0005 * (i % 20)), "B"));
        } else if (k < 6) {
            // The adapters receive a shared pointer, so many positions refer to one swap object.
            slot->positions.push_back(std::make_unique<VanillaSwapAdapter>(swaps[i % swaps.size()], "S"));
        } else if (k < 8) {
            slot->positions.push_back(std::make_unique<EquitySpotAdapter>(boost::make_shared<kez::EquitySpot>(
                code, 100.0, 1, kRef, 10.0, 9.0, kez::Calendar(), kez::DayCounter(kez::DayCounter::Act365Fixed))));
        } else if (k < 9) {
            slot->positions.push_back(std::make_unique<FundAdapter>(boost::make_shared<kez::Fund>(
                code, 1, 1000.0, 1, kRef, 1.25, 0.0, 0.0, 1, kez::Calendar(),
                kez::DayCounter(kez::DayCounter::Act365Fixed))));
        } else {
            slot->positions.push_back(std::make_unique<EquityFutureAdapter>(
                boost::make_shared<kez::EquityFuture>(code, "F" + code, 1, 300, 1, kRef, Date(21, 3, 2025),
                                                      Date(21, 3, 2025), 4000.0, 3950.0, 4010.0, 1, kez::Calendar(),
                                                      kez::DayCounter(kez::DayCounter::Act365Fixed)),
                "F" + code, "T"));
        }
    }
    // The fixed seed makes every run draw the same scenarios. Draws are taken in sequence, so
    // adding or reordering one changes all that follow and with them the reported quantile.
    unsigned state = 12345u;
    auto uniform = [&state]() {
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits of a 32-bit state leaves 24; dividing by 2^24 and subtracting
        // 0.5 gives a value in [-0.5, 0.5).
        return (state >> 8) / 16777216.0 - 0.5;
    };
    slot->scenarios.resize(scenarioCount);
    for (UnifiedMarketScenario& s : slot->scenarios) {
        // The rate stays within 2.3 % to 2.7 %; the prices below move by at most 5 % either way,
        // for example 9.5 to 10.5 for an equity.
        s.yield_curves["CNY_SWAP"] = flat(0.025 + 0.004 * uniform());
        // Must cover the same 50 codes that the positions use, including the F-prefixed futures
        // codes.
        for (int e = 0; e < 50; ++e) {
            const std::string code = "E" + std::to_string(e);
            s.equity_prices[code] = 10.0 * (1.0 + 0.1 * uniform());
            s.fund_prices[code] = 1.25 * (1.0 + 0.1 * uniform());
            s.equity_prices["F" + code] = 4000.0 * (1.0 + 0.1 * uniform());
        }
    }
    return *slot;
}

// Runs job(t) for t = 0 .. threads-1, each on a thread of its own, and raises the first failure.
template <class Job>
void onWorkers(unsigned threads, Job&& job) {
    // One slot per thread, sized before any thread starts, so failures are stored without a lock.
    std::vector<std::exception_ptr> errors(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            // An exception that left the thread function would end the process, so it is carried
            // back to the caller instead.
            try {
                job(t);
            } catch (...) {
                errors[t] = std::current_exception();
            }
        });
    // All threads are joined before any error is raised, since they refer to this frame's locals.
    // The failure raised is that of the lowest thread number, not the earliest in time.
    for (std::thread& w : workers) w.join();
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
}

// The 95 % quantile of the book's summed P&L; each position's base valued once, then the
// scenarios, both split among the workers (valued on the calling thread alone, the bases took a
// tenth of an eight-thread run).
double bookQuantile(const Book& b, unsigned threads) {
    const std::size_t n = b.scenarios.size();
    const std::size_t m = b.positions.size();
    UnifiedMarketScenario baseScenario;
    baseScenario.is_var_valuation_base = true;
    std::vector<double> base(m);
    onWorkers(threads, [&](unsigned t) {
        // Worker t takes t, t + threads, t + 2 * threads and so on: with 8 threads, worker 3
        // values positions 3, 11, 19. Each element has a single writer.
        for (std::size_t p = t; p < m; p += threads) base[p] = b.positions[p]->reprice(baseScenario);
    });
    std::vector<double> pnl(n, 0.0);
    // Starts only after the first onWorkers call has joined, so base is complete and merely read
    // here.
    onWorkers(threads, [&](unsigned t) {
        for (std::size_t s = t; s < n; s += threads) {
            double sum = 0.0;
            // One thread sums a whole scenario in position order, so rounding does not depend on
            // the thread count. Splitting the positions of a scenario among workers would lose
            // that.
            for (std::size_t p = 0; p < m; ++p) sum += b.positions[p]->reprice(b.scenarios[s]) - base[p];
            pnl[s] = sum;
        }
    });
    std::vector<double> losses(n);
    for (std::size_t s = 0; s < n; ++s) losses[s] = -pnl[s];
    // Rounds down to an index: 100 scenarios give 0.95 * 99 = 94.05, hence 94, the 95th smallest
    // loss. At least one scenario is needed, because n - 1 is unsigned.
    const std::size_t k = static_cast<std::size_t>(0.95 * static_cast<double>(n - 1));
    // Only element k has to be in its sorted place, so a full sort is avoided.
    std::nth_element(losses.begin(), losses.begin() + static_cast<std::ptrdiff_t>(k), losses.end());
    return losses[k];
}

// Arguments: positions, scenarios, threads. The quantile is reported so that runs on 1 and 8
// threads can be compared (they must be identical).
void BM_BookQuantile(benchmark::State& state) {
    // Built or looked up before the timed loop, so construction is not measured.
    const Book& b = book(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    double q = 0.0;
    for (auto _ : state) q = bookQuantile(b, static_cast<unsigned>(state.range(2)));
    state.counters["var95"] = q;
    // Scenario repricings per iteration, 1,000 * 100 = 100,000 in the smaller run; the base
    // valuations are not counted.
    state.counters["calls"] = static_cast<double>(state.range(0) * state.range(1));
}
BENCHMARK(BM_BookQuantile)->Args({1000, 100, 1})->Args({1000, 100, 8})->Unit(benchmark::kMillisecond);
// The full book (10,000 positions, 500 scenarios): run with --benchmark_filter=BookQuantileFull.
void BM_BookQuantileFull(benchmark::State& state) { BM_BookQuantile(state); }
// One iteration already makes 10,000 * 500 = 5,000,000 scenario repricings, so the count is fixed
// rather than left to the library.
BENCHMARK(BM_BookQuantileFull)->Args({10000, 500, 1})->Args({10000, 500, 8})->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace bench_scenario_repricing
} // namespace
