// The local-volatility object: one volatility of a Future object (Act365Fixed) and of an Equity
// object (Act252), and the construction of the Future object from 15 premiums.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/LocalVol.hpp"

namespace {
namespace bench_localvolobject {

namespace {

using kez::Date;

// The reference date, 6 January 2025 (day, month, year). Curve pillars, expiries and query dates
// are all day offsets from it, so moving it shifts the whole set-up together.
const Date R(6, 1, 2025);
const std::vector<double> kBeta{-0.1, 0.02, 0.3, -0.005, 0.01, 0.2};

// Every pillar carries the same continuously compounded rate. The last one, at 3650 days, lies
// well beyond the longest expiry of 364 days.
kez::YieldCurve flatCurve(double rate) {
    std::vector<Date> dates;
    for (int days : {365, 730, 1825, 3650}) dates.push_back(R + days);
    return kez::YieldCurve(R, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
}

// Parallel vectors: index i of all four describes one quote, so they must be filled together.
struct Quotes {
    std::vector<Date> expiries;
    std::vector<std::int32_t> types;
    std::vector<double> strikes, premiums;
};

// Puts 60/70, calls 80/90/100 on three expiries of the flat forward 80 at 3%.
Quotes futureQuotes() {
    Quotes q;
    for (int days : {91, 182, 364})
        for (double K : {60.0, 70.0, 80.0, 90.0, 100.0}) {
            // Time is days over 365, and x is the log of strike over the forward 80. At K = 80 and
            // 182 days, x is 0 and T about 0.4986, so only the T terms and the constant remain:
            // 0.00997 - 0.00124 + 0.2 = 0.2087.
            const double T = days / 365.0, x = std::log(K / 80.0);
            const double vol =
                kBeta[0] * x + kBeta[1] * T + kBeta[2] * x * x + kBeta[3] * T * T + kBeta[4] * x * T + kBeta[5];
            const int type = K < 80 ? 1 : 0;
            q.expiries.push_back(R + days);
            q.types.push_back(type);
            q.strikes.push_back(K);
            q.premiums.push_back(kez::BSVanilla::FutureOptPrice(type, K, 80.0, 0.03, vol, T));
        }
    return q;
}

// Both futures benchmarks build through this helper, so the object whose volatility is read has
// the same settings as the one whose construction is timed.
kez::LocalVol futureObject(const Quotes& q, const kez::YieldCurve& curve, const kez::ForwardCurve& forward) {
    return kez::LocalVol(R, q.expiries, q.types, q.strikes, q.premiums, curve, forward, 4, 6, "", kez::Calendar(), 0,
                         R + 2, {}, 3, false, {});
}

void LocalVolGetVolatilityFuture(benchmark::State& state) {
    // The forward pillars at 30 and 400 days enclose the expiries from 91 to 364 days, and both
    // hold 80, the forward the quotes were priced on. A different level here would no longer agree
    // with the premiums.
    const kez::LocalVol lv = futureObject(futureQuotes(), flatCurve(0.03), kez::ForwardCurve(R, {R + 30, R + 400}, {80.0, 80.0}, 2));
    // Strike 90 at 182 days is itself a quoted point, unlike the equity query.
    double K = 90;
    Date d = R + 182;
    for (auto _ : state) {
        benchmark::DoNotOptimize(K);
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(lv.GetVolatility(K, d));
    }
}
BENCHMARK(LocalVolGetVolatilityFuture)->Unit(benchmark::kNanosecond);

void LocalVolGetVolatilityEquity(benchmark::State& state) {
    // The 5% rate, 1% yield and spot of 100 appear both in the pricing of the premiums and in the
    // object built from them, and must stay equal in both places.
    const kez::YieldCurve curve = flatCurve(0.05);
    Quotes q;
    for (int days : {91, 182, 364})
        for (double K : {80.0, 90.0, 100.0, 110.0, 120.0}) {
            // The volatility is a smile symmetric in ln(K/100) and the same for each expiry: 0.2
            // at K = 100, and about 0.2033 at K = 120, where the squared log is 0.0332.
            const double T = days / 365.0;
            const int type = K < 100 ? 1 : 0;
            q.expiries.push_back(R + days);
            q.types.push_back(type);
            q.strikes.push_back(K);
            q.premiums.push_back(kez::BSVanilla(type, K, 0.2 + 0.1 * std::log(K / 100) * std::log(K / 100), T, T, 0.05,
                                                0.01, 100.0)
                                     .Price());
        }
    // This constructor takes the spot and the yield where the futures one takes a forward curve.
    const kez::LocalVol lv(R, 100.0, q.expiries, q.types, q.strikes, q.premiums, curve, 0.01, 4, 6, "",
                           kez::Calendar(), 0, R + 2, {}, 3, false, false, {});
    // Strike 105 and day 200 fall between quoted strikes and between the 182 and 364 day expiries.
    double K = 105;
    Date d = R + 200;
    for (auto _ : state) {
        benchmark::DoNotOptimize(K);
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(lv.GetVolatility(K, d));
    }
}
BENCHMARK(LocalVolGetVolatilityEquity)->Unit(benchmark::kNanosecond);

void LocalVolBuildFuture(benchmark::State& state) {
    // Quotes and curves are prepared once, so the loop times the object's construction and
    // destruction but not the pricing of its premiums.
    const Quotes q = futureQuotes();
    const kez::YieldCurve curve = flatCurve(0.03);
    const kez::ForwardCurve forward(R, {R + 30, R + 400}, {80.0, 80.0}, 2);
    for (auto _ : state) {
        const kez::LocalVol lv = futureObject(q, curve, forward);
        benchmark::DoNotOptimize(lv.Parameters().data());
    }
}
BENCHMARK(LocalVolBuildFuture)->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace bench_localvolobject
}  // namespace
