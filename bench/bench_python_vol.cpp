// Costs of the Python-facing equity volatility classes, called from C++ as the binding calls them
// (texts parsed, handles confirmed), beside the core calls they wrap. Release build, one thread:
//     python3 bench/run_topic.py --build build-rel bench_python_vol --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Targets: an MVolSurface of 60 quotes builds within its core construction + 50 us; each query within
// 1 us of its core call.

#include <cmath>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/LocalVol.hpp"
#include "kez/vol/VolSurface.hpp"
#include "Arguments.hpp"
#include "CurveHandles.hpp"
#include "StaticParse.hpp"
#include "curves/MCurves.hpp"
#include "time/kezTime.hpp"
#include "vol/MForwardCurves.hpp"
#include "vol/MLocalVol.hpp"
#include "vol/MVolSurface.hpp"

namespace {
namespace bench_python_vol {

namespace {

const char* const kRef = "2025-01-06";
const char* const kPillars = "[\"2026-01-06\",\"2027-01-06\",\"2030-01-06\",\"2035-01-06\"]";
// A quoted expiry, the second of the four in Quotes. The strike queried with it, 103, lies between
// the quoted strikes 100 and 105.
const char* const kExpiry = "2025-07-07";

// Standard normal distribution function through erfc, which keeps its relative accuracy far in the
// lower tail, where 1 + erf would cancel. normCdf(0) is 0.5.
double normCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// 60 quotes: four expiries, fifteen strikes 65 to 135, out-of-the-money options at a skewed
// volatility, Black-Scholes on spot 100, r 5%, q 2%.
struct Quotes {
    // The four texts are parallel arrays: entry n of each describes quote n. The opening brackets
    // are in place before the constructor body starts to append.
    std::string expiries = "[", types = "[", strikes = "[", premiums = "[";
    Quotes() {
        const char* dates[] = {"2025-04-07", "2025-07-07", "2026-01-06", "2027-01-06"};
        // Days from kRef to the date at the same position in dates: 2025-04-07 is 91 days after
        // 2025-01-06. A change to kRef or to dates needs a change here.
        const int days[] = {91, 182, 365, 730};
        bool first = true;
        for (int e = 0; e < 4; ++e)
            for (int i = 0; i < 15; ++i) {
                // The forward grows at 5% - 2% = 3%. For the one-year expiry F = 100 * exp(0.03) =
                // 103.05, which makes the eight strikes from 65 to 100 puts and the seven from 105
                // to 135 calls.
                const double K = 65.0 + 5.0 * i, T = days[e] / 365.0, F = 100.0 * std::exp(0.03 * T);
                // The smile is centred on the forward: 0.25 at K = F, and 0.25 + 0.02 + 0.003 =
                // 0.273 where log(K / F) = -0.1.
                const double vol = 0.25 - 0.2 * std::log(K / F) + 0.3 * std::log(K / F) * std::log(K / F);
                const int put = K < F ? 1 : 0;
                // w lets one formula price both types: +1 gives the call, F N(d1) - K N(d2), and
                // -1 the put, K N(-d2) - F N(-d1), with d2 = d1 - sd.
                const double sd = vol * std::sqrt(T), d1 = (std::log(F / K) + 0.5 * sd * sd) / sd, w = put ? -1 : 1;
                const double p = std::exp(-0.05 * T) * w * (F * normCdf(w * d1) - K * normCdf(w * (d1 - sd)));
                // first lives outside both loops, so the separator is empty for the very first
                // quote and not again at the start of a new expiry.
                const std::string sep = first ? "" : ",";
                first = false;
                expiries += sep + "\"" + dates[e] + "\"";
                types += sep + std::to_string(put);
                strikes += sep + std::to_string(K);
                premiums += sep + std::to_string(p);
            }
        expiries += "]";
        types += "]";
        strikes += "]";
        premiums += "]";
    }
};

struct Market {
    kez::MCalendar calendar;
    kez::MYieldCurve curve{kRef, kPillars, "[0.05,0.05,0.05,0.05]", 366, 1, 2};
    kez::MForwardCurve forward{kRef, "[\"2025-02-05\",\"2027-02-05\"]", "[100,100]", 2};
    Quotes quotes;
};

Market& market() {
    static Market m;
    return m;
}

kez::MVolSurface& wrapper() {
    // Calling market() first also sets the order at exit: function statics are destroyed in
    // reverse order of construction, so the surface goes before the curve and calendar whose
    // handles it was given.
    Market& m = market();
    static kez::MVolSurface s(kRef, 100.0, m.quotes.expiries.c_str(), m.quotes.types.c_str(),
                              m.quotes.strikes.c_str(), m.quotes.premiums.c_str(), m.curve.getHandler(), 0.02, 2,
                              m.calendar.getHandler(), 0, "", "[]", 3, false);
    return s;
}

void BM_WrapperBuild60(benchmark::State& state) {
    Market& m = market();
    void* curve = m.curve.getHandler();
    void* calendar = m.calendar.getHandler();
    for (auto _ : state) {
        kez::MVolSurface s(kRef, 100.0, m.quotes.expiries.c_str(), m.quotes.types.c_str(), m.quotes.strikes.c_str(),
                           m.quotes.premiums.c_str(), curve, 0.02, 2, calendar, 0, "", "[]", 3, false);
        benchmark::DoNotOptimize(&s);
    }
}
BENCHMARK(BM_WrapperBuild60)->Unit(benchmark::kMicrosecond);

void BM_CoreBuild60(benchmark::State& state) {
    Market& m = market();
    // curveFromHandle turns the wrapper's handle into the core curve, so both build benchmarks use
    // the same one. The four quote texts are parsed once below, which keeps that work out of the
    // core time.
    const kez::YieldCurve& curve = *kez::curveFromHandle(m.curve.getHandler(), "bench", false);
    const kez::Calendar calendar = kez::arguments::calendarOf(m.calendar.getHandler(), "bench");
    const std::vector<kez::Date> expiries = kez::StaticParse::char2VecDate(m.quotes.expiries.c_str());
    const std::vector<int> types = kez::StaticParse::char2VecCallPutType(m.quotes.types.c_str());
    const std::vector<double> strikes = kez::StaticParse::char2VecDouble(m.quotes.strikes.c_str());
    const std::vector<double> premiums = kez::StaticParse::char2VecDouble(m.quotes.premiums.c_str());
    const kez::Date ref(kRef);
    for (auto _ : state) {
        kez::VolSurface s(ref, 100.0, expiries, types, strikes, premiums, curve, 0.02, 2, calendar, 0, kez::Date(),
                          {}, 3, false);
        benchmark::DoNotOptimize(&s);
    }
}
BENCHMARK(BM_CoreBuild60)->Unit(benchmark::kMicrosecond);

void BM_WrapperGetVolatility(benchmark::State& state) {
    kez::MVolSurface& s = wrapper();
    for (auto _ : state) benchmark::DoNotOptimize(s.GetVolatility(103.0, kExpiry));
}
BENCHMARK(BM_WrapperGetVolatility);

void BM_CoreGetVolatility(benchmark::State& state) {
    const kez::VolSurface& s = *wrapper().keeper();
    // Parsed before the loop. BM_WrapperGetVolatility passes the text on each call, so the
    // difference between the two includes handling the date text.
    const kez::Date expiry(kExpiry);
    for (auto _ : state) benchmark::DoNotOptimize(s.GetVolatility(103.0, expiry, 0.0));
}
BENCHMARK(BM_CoreGetVolatility);

void BM_WrapperGetForward(benchmark::State& state) {
    kez::MVolSurface& s = wrapper();
    for (auto _ : state) benchmark::DoNotOptimize(s.GetForward(kExpiry, false));
}
BENCHMARK(BM_WrapperGetForward);

void BM_CoreGetForward(benchmark::State& state) {
    const kez::VolSurface& s = *wrapper().keeper();
    const kez::Date expiry(kExpiry);
    for (auto _ : state) benchmark::DoNotOptimize(s.GetForward(expiry, false));
}
BENCHMARK(BM_CoreGetForward);

void BM_WrapperStrikeFromString(benchmark::State& state) {
    kez::MVolSurface& s = wrapper();
    // The strike text is passed on each call here and in the core benchmark, so its interpretation
    // counts in both; the expiry is a text here and a ready Date there.
    for (auto _ : state) benchmark::DoNotOptimize(s.StrikeFromString("10% OTM", 0, kExpiry));
}
BENCHMARK(BM_WrapperStrikeFromString);

void BM_CoreStrikeFromString(benchmark::State& state) {
    const kez::VolSurface& s = *wrapper().keeper();
    const kez::Date expiry(kExpiry);
    for (auto _ : state) benchmark::DoNotOptimize(s.StrikeFromString("10% OTM", 0, expiry));
}
BENCHMARK(BM_CoreStrikeFromString);

void BM_WrapperForwardRate(benchmark::State& state) {
    kez::MForwardCurve& c = market().forward;
    for (auto _ : state) benchmark::DoNotOptimize(c.ForwardRate(kExpiry));
}
BENCHMARK(BM_WrapperForwardRate);

void BM_CoreForwardRate(benchmark::State& state) {
    const kez::ForwardCurve& c = *market().forward.keeper();
    const kez::Date date(kExpiry);
    for (auto _ : state) benchmark::DoNotOptimize(c.ForwardRate(date));
}
BENCHMARK(BM_CoreForwardRate);

kez::MLocalVol& localVol() {
    Market& m = market();
    // Uses the same 60 quotes as the surface, but takes a forward curve by handle where the
    // surface gets a spot and a dividend number. As in wrapper(), market() completes first, so
    // this object is destroyed before the curves behind its handles.
    static kez::MLocalVol lv(kRef, m.quotes.expiries.c_str(), m.quotes.types.c_str(), m.quotes.strikes.c_str(),
                             m.quotes.premiums.c_str(), m.curve.getHandler(), m.forward.getHandler(), 4, 6, "",
                             nullptr, 0, "2025-01-08", "[]", 3, false, "", "");
    return lv;
}

void BM_WrapperLocalVolatility(benchmark::State& state) {
    kez::MLocalVol& lv = localVol();
    for (auto _ : state) benchmark::DoNotOptimize(lv.GetVolatility(103.0, kExpiry));
}
BENCHMARK(BM_WrapperLocalVolatility);

void BM_CoreLocalVolatility(benchmark::State& state) {
    // If localVol() has not run yet, the model is built here, before the loop, so its construction
    // does not enter the query time.
    const kez::LocalVol& lv = *localVol().keeper();
    const kez::Date date(kExpiry);
    for (auto _ : state) benchmark::DoNotOptimize(lv.GetVolatility(103.0, date));
}
BENCHMARK(BM_CoreLocalVolatility);

} // namespace

}  // namespace bench_python_vol
}  // namespace
