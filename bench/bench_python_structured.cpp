// Costs of the Python-facing structured-product classes, called from C++ as the binding calls them
// (texts parsed, event texts expanded), beside the core calls they wrap. Release build, one thread:
//     python3 bench/run_topic.py --build build-rel bench_python_structured --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Targets: an MVAdovazStructure from a 250-entry event text with one schedule builds in under 5 ms;
// each method adds under 2 us to its core call, texts included.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kez/structured/StructuredDerivativeProduct.hpp"
#include "kez/structured/VAdovazStructure.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "StaticParse.hpp"
#include "structured/MStructuredDerivativeProduct.hpp"
#include "structured/MStructuredDerivativeProductDef.hpp"
#include "structured/MVAdovazStructure.hpp"
#include "time/kezTime.hpp"

namespace {
namespace bench_python_structured {

namespace {

// 249 daily statements under date keys and one coupon statement over a monthly schedule of a year.
std::string eventText() {
    // The entries of the loop and the payoff entry end in a comma and the schedule entry does not,
    // so that one has to stay last for the text to be valid JSON.
    std::string text = "{";
    kez::Date day("2025-01-16");
    for (int i = 0; i < 249; ++i, ++day) text += "\"" + day.ToString("-") + "\": \"X" + std::to_string(i) + " = 1\",";
    text += "\"2026/01/15\": \"OPT PAYS MAX(SPOT() - 100, 0)\",";
    // This key is no date. The statement applies to the dates of the schedule handed over beside
    // the text, and buildEvents takes both to produce dated entries.
    text += "\"schedule1\": \"CPN = CPN + 0.05 * t()\"}";
    return text;
}

// Returns a JSON array of twelve dates, the 15th of each month from 2025-02-15 to 2026-01-15. The
// last one is the expiry date, which also carries the payoff statement in eventText.
std::string monthlyDates() {
    std::string text = "[";
    for (int m = 2; m <= 13; ++m) {
        // Counting past December keeps the loop a single range: m = 12 gives 2025-12, and m = 13
        // wraps to year 2026, month 1.
        const int year = m > 12 ? 2026 : 2025, month = m > 12 ? m - 12 : m;
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-15", year, month);
        text += std::string(m == 2 ? "" : ",") + "\"" + date + "\"";
    }
    return text + "]";
}

// Callers pass events.c_str() and the address of schedule, so this object has to outlive those
// calls and events must not change while such a pointer is in use.
struct Inputs {
    std::string events = eventText();
    kez::MSchedule schedule{monthlyDates().c_str()};
};

// Built on the first call and never deleted, so no destructor of it runs at exit and pointers into
// it stay valid for the whole process.
Inputs& inputs() {
    static Inputs* const i = new Inputs;
    return *i;
}

// One structure shared by the getter benchmarks, with the arguments of
// BM_WrapperStructureBuild250. Callers fetch it before their timed loop, so its construction is
// not part of a getter's time.
kez::MVAdovazStructure& structure() {
    static kez::MVAdovazStructure* const s = new kez::MVAdovazStructure(
        "2025-01-15", 100.0, "2025-01-15", "2026-01-15", 1, 0.05, 0.02, 1.0, inputs().events.c_str(), 1000, 0.2, "[]",
        6, "", -1, 0.05, &inputs().schedule);
    return *s;
}

// The definition is created first because the product takes its address, and like the product it
// is never deleted. It declares one parameter, Strike, whose value, 100, comes with the last
// argument of the product.
kez::MStructuredDerivativeProduct& product() {
    static kez::MStructuredDerivativeProductDef* const d =
        new kez::MStructuredDerivativeProductDef("Bench", -1, "", "[\"Strike\"]");
    static kez::MStructuredDerivativeProduct* const p = new kez::MStructuredDerivativeProduct(
        d, "2025-01-15", "2025-01-15", "2026-01-15", "2026-01-15", 100.0, 1.0, 0.2, 1, 0.02, nullptr, nullptr, 0.05,
        1, 2, -1, 1000, "{\"Strike\": 100}");
    return *p;
}

} // namespace

// Times construction and destruction together, since s leaves scope at the end of the iteration.
// The event text and the schedule exist before the loop; turning them into dated events is part of
// the time.
void BM_WrapperStructureBuild250(benchmark::State& state) {
    Inputs& in = inputs();
    for (auto _ : state) {
        kez::MVAdovazStructure s("2025-01-15", 100.0, "2025-01-15", "2026-01-15", 1, 0.05, 0.02, 1.0,
                                 in.events.c_str(), 1000, 0.2, "[]", 6, "", -1, 0.05, &in.schedule);
        benchmark::DoNotOptimize(&s);
    }
}
BENCHMARK(BM_WrapperStructureBuild250)->Unit(benchmark::kMicrosecond);

// Counterpart of BM_WrapperStructureBuild250 with the same numbers, but with dates, day counter
// and events ready before the loop. The gap between the two is what the wrapper adds for texts and
// event expansion.
void BM_CoreStructureBuild250(benchmark::State& state) {
    Inputs& in = inputs();
    // The event map the wrapper builds, expanded once outside the loop.
    std::map<kez::Date, std::string> expanded;
    {
        kez::MVAdovazStructure e;
        std::map<std::string, std::string> byText;
        kez::StaticParse::tryParseTextMap(byText, e.buildEvents("2025-01-15", in.events.c_str(), &in.schedule));
        // Changes the keys from text to Date. If two texts name the same day, the one later in
        // text order replaces the earlier one.
        for (const auto& [date, text] : byText) expanded[kez::Date(date)] = text;
    }
    const kez::Date ref("2025-01-15"), expiry("2026-01-15");
    const kez::DayCounter dc(std::string("Act365Fixed"));
    for (auto _ : state) {
        kez::VAdovazStructure s(ref, 100.0, ref, expiry, expanded, 1, 0.05, 0.02, kez::Date(), 1.0, 1000, 0.2, {}, 6,
                                -1, 0.05, dc, 0, {});
        benchmark::DoNotOptimize(&s);
    }
}
BENCHMARK(BM_CoreStructureBuild250)->Unit(benchmark::kMicrosecond);

void BM_WrapperStructureGetForward(benchmark::State& state) {
    kez::MVAdovazStructure& s = structure();
    for (auto _ : state) benchmark::DoNotOptimize(s.GetForward());
}
BENCHMARK(BM_WrapperStructureGetForward);

void BM_CoreStructureGetForward(benchmark::State& state) {
    // Reads the core object of the shared structure, so wrapper and core benchmarks work on the
    // same data. The reference stays good because that structure is never destroyed.
    const kez::VAdovazStructure& s = *structure().core();
    for (auto _ : state) benchmark::DoNotOptimize(s.GetSpot());
}
BENCHMARK(BM_CoreStructureGetForward);

void BM_WrapperStructureGetUniqueID(benchmark::State& state) {
    kez::MVAdovazStructure& s = structure();
    for (auto _ : state) benchmark::DoNotOptimize(s.GetUniqueID());
}
BENCHMARK(BM_WrapperStructureGetUniqueID);

void BM_CoreStructureGetUniqueID(benchmark::State& state) {
    const kez::VAdovazStructure& s = *structure().core();
    for (auto _ : state) benchmark::DoNotOptimize(s.GetUniqueID());
}
BENCHMARK(BM_CoreStructureGetUniqueID);

void BM_WrapperStructureEvents(benchmark::State& state) {
    kez::MVAdovazStructure& s = structure();
    for (auto _ : state) benchmark::DoNotOptimize(s.Events());
}
BENCHMARK(BM_WrapperStructureEvents);

// The core of Events: the event map as JSON (the wrapper first cuts it to twenty entries).
void BM_CoreStructureEvents(benchmark::State& state) {
    // Core events are keyed by day number, so the lambda puts them under dates before they are
    // abbreviated. This runs once, and the loop times the JSON conversion alone.
    const std::map<kez::Date, std::string> shown = kez::MVAdovazStructure::abbreviateEvents([] {
        std::map<kez::Date, std::string> m;
        for (const auto& [day, text] : structure().core()->GetEvents())
            m[kez::VAdovazStructure::dateOfDayNumber(day)] = text;
        return m;
    }());
    for (auto _ : state) benchmark::DoNotOptimize(kez::StaticParse::dateTextMapToJson(shown));
}
BENCHMARK(BM_CoreStructureEvents);

void BM_WrapperProductGetStrike(benchmark::State& state) {
    kez::MStructuredDerivativeProduct& p = product();
    for (auto _ : state) benchmark::DoNotOptimize(p.getStrike());
}
BENCHMARK(BM_WrapperProductGetStrike);

void BM_CoreProductGetStrike(benchmark::State& state) {
    const kez::StructuredDerivativeProduct& p = *product().product();
    for (auto _ : state) benchmark::DoNotOptimize(p.getStrike());
}
BENCHMARK(BM_CoreProductGetStrike);

void BM_WrapperProductExpiryDate(benchmark::State& state) {
    kez::MStructuredDerivativeProduct& p = product();
    for (auto _ : state) benchmark::DoNotOptimize(p.getExpiryDate());
}
BENCHMARK(BM_WrapperProductExpiryDate);

void BM_CoreProductExpiryDate(benchmark::State& state) {
    const kez::StructuredDerivativeProduct& p = *product().product();
    // The conversion to text is timed along with the getter, so this measures more than the bare
    // date access.
    for (auto _ : state) benchmark::DoNotOptimize(p.getExpiryDate().ToString("-"));
}
BENCHMARK(BM_CoreProductExpiryDate);

void BM_WrapperProductEventDates(benchmark::State& state) {
    kez::MStructuredDerivativeProduct& p = product();
    for (auto _ : state) benchmark::DoNotOptimize(p.EventDates());
}
BENCHMARK(BM_WrapperProductEventDates);

void BM_CoreProductEventDates(benchmark::State& state) {
    const kez::StructuredDerivativeProduct& p = *product().product();
    for (auto _ : state) benchmark::DoNotOptimize(p.EventDates());
}
BENCHMARK(BM_CoreProductEventDates);

} // namespace bench_python_structured
} // namespace
