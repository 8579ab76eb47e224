// Costs of the Python-facing bond, spread and credit curves, called from C++ as the binding calls them
// (texts parsed, handles checked), beside the core calls they wrap. Release build, one thread:
//     python3 bench/run_topic.py --build build-rel bench_python_bonds --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Targets: a credit curve from six CDS quotes 650 us, a bond curve from ten bond quotes 450 us,
// NoDefaultProbability(t) 100 ns, zeroSpreads of 50 dates 50 us.

#include <map>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include <benchmark/benchmark.h>

#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/FixedRateBondCurveData.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "bonds/MBondCurves.hpp"
#include "curves/MCurves.hpp"

namespace {
namespace bench_python_bonds {

namespace {

// Times the building and querying of credit, bond and spread curves through the M-prefixed
// classes, which take their quotes as text, and the same builds on the core classes from typed
// values. A flat 3 % yield curve and a set of ten bonds are built once, on first use, and shared
// by the cases. Each case fetches them before its loop, so their construction stays out of the
// timings. The build cases come in pairs on the same quotes, so an edit to one side of a pair has
// to be repeated on the other.
const char* const kRef = "2025/01/06";
const char* const kSixQuotes = "{\"3M\":62.15,\"6M\":76.45,\"9M\":77.62,\"1Y\":86.88,\"2Y\":99.62,\"3Y\":108.35}";

kez::MYieldCurve& flatCurve() {
    static kez::MYieldCurve curve(kRef,
                                  "[\"2026/01/06\",\"2027/01/06\",\"2028/01/06\",\"2030/01/06\",\"2035/01/06\","
                                  "\"2045/01/06\"]",
                                  "[0.03,0.03,0.03,0.03,0.03,0.03]", 366, 1, 2);
    return curve;
}

// Ten annual bonds, one to ten years, coupons 2 % to 4.25 %, quoted at yields a little above them.
struct TenBonds {
    std::vector<kez::Date> maturities;
    // Ten ones, which the wrapper cases repeat as the literal "[1,1,1,1,1,1,1,1,1,1]"; the two
    // have to agree for the pair to price the same bonds.
    std::vector<int> frequencies = std::vector<int>(10, 1);
    std::vector<double> coupons, yields;
    // The same columns as JSON arrays for the wrapper. The bracket opened here is closed after the
    // loop in the constructor.
    std::string maturitiesText = "[", couponsText = "[", yieldsText = "[";
    TenBonds() {
        for (int k = 1; k <= 10; ++k) {
            const std::string date = std::to_string(2025 + k) + "/01/06";
            maturities.push_back(kez::Date(date));
            // Bond 1 gets coupon 0.02 and yield 0.022, bond 10 gets 0.0425 and 0.0445: the yield
            // stays 0.002 above the coupon.
            coupons.push_back(0.02 + 0.0025 * (k - 1));
            yields.push_back(0.022 + 0.0025 * (k - 1));
            const char* sep = k == 1 ? "" : ",";
            // The inner parentheses make a std::string first; without them sep and the quote mark
            // would be two character pointers, which cannot be added.
            maturitiesText += sep + ("\"" + date + "\"");
            // std::to_string writes six decimals, enough for steps of 0.0025. A finer coupon would
            // be rounded in the text and differ from the number the core case uses.
            couponsText += sep + std::to_string(coupons.back());
            yieldsText += sep + std::to_string(yields.back());
        }
        maturitiesText += "]";
        couponsText += "]";
        yieldsText += "]";
    }
};

const TenBonds& tenBonds() {
    static const TenBonds bonds;
    return bonds;
}

void Py_MCreditCurve_SixQuotes(benchmark::State& state) {
    kez::MYieldCurve& curve = flatCurve();
    // The curve is destroyed at the end of each pass, so the time covers parsing, building and
    // destruction.
    for (auto _ : state) {
        kez::MCreditCurve credit(kRef, kSixQuotes, &curve, 0.4, 3, 2);
        benchmark::DoNotOptimize(credit.getHandler());
    }
}
BENCHMARK(Py_MCreditCurve_SixQuotes)->Unit(benchmark::kMicrosecond);

void Core_CreditCurve_SixQuotes(benchmark::State& state) {
    // These repeat kSixQuotes and must change with it. The map orders its keys as text, so "1Y"
    // comes before "3M" whatever the order written here.
    const std::map<std::string, double> spreads{{"3M", 62.15}, {"6M", 76.45}, {"9M", 77.62},
                                                {"1Y", 86.88}, {"2Y", 99.62}, {"3Y", 108.35}};
    const boost::shared_ptr<kez::YieldCurve> curve = flatCurve().keeper();
    const auto calendar = boost::make_shared<kez::Calendar>();
    const kez::Date reference(kRef);
    for (auto _ : state) {
        kez::CreditCurve credit(reference, spreads, curve, 0.4, 3, 2, calendar, 1, 1);
        benchmark::DoNotOptimize(credit.m_hazardRates.data());
    }
}
BENCHMARK(Core_CreditCurve_SixQuotes)->Unit(benchmark::kMicrosecond);

void Py_MBondCurve_TenBondQuotes(benchmark::State& state) {
    const TenBonds& b = tenBonds();
    for (auto _ : state) {
        // The cast gives the last argument the type void*, so overload resolution sees a handle
        // and not a bare nullptr that fits every pointer type.
        kez::MBondCurve curve(kRef, 0, 0, 6, b.maturitiesText.c_str(), "[1,1,1,1,1,1,1,1,1,1]",
                              b.couponsText.c_str(), b.yieldsText.c_str(), true, "[]", "[]",
                              static_cast<void*>(nullptr));
        benchmark::DoNotOptimize(curve.getHandler());
    }
}
BENCHMARK(Py_MBondCurve_TenBondQuotes)->Unit(benchmark::kMicrosecond);

void Core_BondCurve_TenBondQuotes(benchmark::State& state) {
    const TenBonds& b = tenBonds();
    const kez::Date reference(kRef);
    const kez::DayCounter counter(6);
    for (auto _ : state) {
        // Record, set and curve are all made inside the loop, so assembling the bond data counts
        // as core time; only the reference date and day counter are ready beforehand.
        const kez::FixedRateBondCurveData record(reference, b.maturities, b.frequencies, b.coupons, b.yields, counter,
                                                 true, {}, {}, kez::Calendar());
        const kez::CalibrationSet set(std::vector<kez::CurveData>{record});
        kez::BondCurve curve(reference, set, 0, 0, counter, false);
        benchmark::DoNotOptimize(curve.m_referenceDate);
    }
}
BENCHMARK(Core_BondCurve_TenBondQuotes)->Unit(benchmark::kMicrosecond);

void Py_MCreditCurve_NoDefaultProbability(benchmark::State& state) {
    kez::MCreditCurve credit(kRef, kSixQuotes, &flatCurve(), 0.4, 3, 2);
    double t = 0.7;
    for (auto _ : state) {
        benchmark::DoNotOptimize(credit.NoDefaultProbability(t));
        // Steps through 0.7, 0.71 and so on to about 3.0 and then starts again, so successive
        // calls ask for different times.
        t = t < 3.0 ? t + 0.01 : 0.7;
    }
}
BENCHMARK(Py_MCreditCurve_NoDefaultProbability);

void Py_MBondSpreadCurve_ZeroSpreads50(benchmark::State& state) {
    const TenBonds& b = tenBonds();
    // The third argument is 2 here and 0 in the build cases, so this is not the same curve as the
    // one timed there.
    kez::MBondCurve bonds(kRef, 0, 2, 6, b.maturitiesText.c_str(), "[1,1,1,1,1,1,1,1,1,1]", b.couponsText.c_str(),
                          b.yieldsText.c_str(), true, "[]", "[]", static_cast<void*>(nullptr));
    kez::MBondSpreadCurve spread(&flatCurve(), kRef, &bonds);
    std::string dates = "[";
    for (int k = 0; k < 50; ++k) {
        kez::Date d(kRef);
        // Each date is offset from kRef afresh, by 70, 140 and so on up to 3500.
        d += 70 * (k + 1);
        dates += (k ? ",\"" : "\"") + d.ToString("/") + "\"";
    }
    dates += "]";
    // One pass is one call for all 50 dates, text parsing included, so 50 us a pass means 1 us a
    // date.
    for (auto _ : state) benchmark::DoNotOptimize(spread.zeroSpreads(dates.c_str()));
}
BENCHMARK(Py_MBondSpreadCurve_ZeroSpreads50)->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace bench_python_bonds
}  // namespace
