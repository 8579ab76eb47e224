// Vendor table fills and lookups. Release build, one thread.

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <benchmark/benchmark.h>

#include "kez/marketdata/vendor/MXGeneratorSet.hpp"
#include "kez/marketdata/vendor/MXIRVolSurface.hpp"
#include "kez/marketdata/vendor/MXYldCurves.hpp"

namespace {
namespace bench_vendor {

using namespace kez;

// Times table fills and name, quote and smile lookups on vendor-style tables built in memory. Each
// function fills its tables with text cells first, then repeats one query with constant arguments.
// The quote and curve-name lookups make one call before timing, so work done on a first call does
// not enter the figures. The column list here gives the order of the seven cells that the deposit
// rows must follow.
const std::vector<std::string> kColumns = {"Tenor", "Matry Date", "Mkt BidRate", "Mkt AskRate", "Cnv BidSpread",
                                           "Cnv AskSpread", "Linked Flag"};

void FillTenThousandRows(benchmark::State& state) {
    std::vector<std::vector<std::string>> rows;
    // Seven cells per row, matching kColumns. Tenor labels run from 0M to 9999M, so no two rows
    // share a label.
    for (int i = 0; i < 10000; ++i) rows.push_back({std::to_string(i) + "M", "", "1.0", "1.1", "", "", ""});
    for (auto _ : state) {
        // A fresh reader per iteration keeps the fill starting from an empty table. Columns are
        // set before rows, the order used throughout these benchmarks.
        MXTableReader r;
        r.SetColumns(kColumns);
        r.AddRows("USD!DEPOSIT", rows);
        benchmark::DoNotOptimize(r.RowCount());
    }
}
BENCHMARK(FillTenThousandRows)->Unit(benchmark::kMillisecond);

void InstrumentQuoteAfterLoad(benchmark::State& state) {
    MXYldCurves curves;
    curves.referenceDate = Date(15, 1, 2025);
    curves.rateCurves = boost::make_shared<MXTableReader>();
    curves.rateCurves->SetColumns(kColumns);
    for (const char* t : {"1M", "3M", "6M", "9M", "12M"}) curves.rateCurves->AddRow("USD!DEPOSIT", {t, "", "1", "2", "", "", ""});
    // Untimed first query with the same arguments as the loop, so the loop measures the repeated
    // lookup.
    curves.GetInstrumentQuote("USD!DEPOSIT", "6M", "mid");
    for (auto _ : state) benchmark::DoNotOptimize(curves.GetInstrumentQuote("USD!DEPOSIT", "6M", "mid"));
}
BENCHMARK(InstrumentQuoteAfterLoad);

void ResolveCurveName(benchmark::State& state) {
    MXGeneratorSet g;
    g.curveAssignmentTable = "CA";
    g.curveAssignments.SetColumns({"Currency", "CalcType", "Curve", "GenType", "Index", "Generator", "Collateral",
                                   "Typology", "SecType"});
    // Odd rows are USD and even rows EUR, each with its own index name. The query for USD and
    // IDX101 therefore fits a single row, i = 101, whose curve is C101; it sits about halfway down
    // the 200 rows.
    for (int i = 0; i < 200; ++i)
        g.curveAssignments.AddRow("CA", {i % 2 ? "USD" : "EUR", "FORWARDS", "C" + std::to_string(i), "IR SWAP",
                                         "IDX" + std::to_string(i), "", "", "", ""});
    g.ResolveCurveName("G", "IR SWAP", "USD", "IDX101", "FORWARDS", "", "", "");
    for (auto _ : state)
        benchmark::DoNotOptimize(g.ResolveCurveName("G", "IR SWAP", "USD", "IDX101", "FORWARDS", "", "", ""));
}
BENCHMARK(ResolveCurveName);

void SmileVolatilityFourCorners(benchmark::State& state) {
    auto calendars = boost::make_shared<MXCalendarSet>();
    auto generators = boost::make_shared<MXGeneratorSet>(calendars, boost::make_shared<MXCurrencySet>(calendars));
    MXIRVolSurface s;
    s.generatorSet = generators;
    s.referenceDate = Date(15, 1, 2025);
    s.atmTable.SetColumns({"Option Expiry", "Swap Tenor", "Put Bid", "Put Ask", "Call Bid", "Call Ask"});
    s.smileTable.SetColumns({"Option Expiry", "Swap Tenor", "Strike Spread", "Put Bid", "Put Ask", "Call Bid", "Call Ask"});
    s.AddSurface("S", {"", "", "SWAP", "", "", ""});
    // Two expiries by two tenors, each with one at-the-money row, five smile rows and a grid
    // point. The query asks for tenor 7Y and expiry 18M, which lie strictly between the nodes in
    // both directions, so all four corners surround it. Note that the query takes the tenor first
    // while the rows hold the expiry first.
    for (const char* e : {"1Y", "2Y"})
        for (const char* t : {"5Y", "10Y"}) {
            s.atmTable.AddRow("S", {e, t, "20", "21", "20", "21"});
            for (const char* k : {"-1", "-0.5", "0", "0.5", "1"}) s.smileTable.AddRow("S", {e, t, k, "1", "1", "1", "1"});
            s.AddGridPoint("S", e, t, 3.0);
        }
    std::vector<double> corners;
    for (auto _ : state) {
        // The vector is handed to each query, so it is emptied first to stop entries from carrying
        // over. clear() keeps the capacity, which spares a reallocation per iteration.
        corners.clear();
        benchmark::DoNotOptimize(
            s.GetSmileVolatility("S", "7Y", "18M", corners, 0.2, true, "CUBIC", "put", "mid", true, false, false, ""));
    }
}
BENCHMARK(SmileVolatilityFourCorners);

} // namespace bench_vendor
} // namespace
