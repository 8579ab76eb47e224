// Saving and restoring fixed-rate bonds in each persistence form: one iteration is a save and a
// restore into a new object. The bonds are 10-year semiannual ones whose calendar the object store
// holds and which the save has already noted, so that every bond refers to it by reference (as
// the bonds of a set after the first one do) instead of writing it again.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/persistence/Persistence.hpp"

namespace {
namespace bench_bondpersist {

namespace {

using namespace kez;

const Date kSettle(15, 1, 2025);

boost::shared_ptr<Calendar> storedCalendar() {
    static const boost::shared_ptr<Calendar> calendar = [] {
        auto c = boost::make_shared<Calendar>();
        c->AddHolidays({Date(25, 12, 2025), Date(25, 12, 2026)});
        GlobalObjectStore->StoreObject("calendar", c, "BENCH_BONDPERSIST");
        return c;
    }();
    return calendar;
}

FixedRateBondPtr tenYearBond(double coupon) {
    return boost::make_shared<FixedRateBond>(storedCalendar(), kSettle, Date(15, 1, 2035), Semiannual, coupon,
                                             DayCounter(DayCounter::ActActICMA));
}

boost::shared_ptr<CalibrationSet> twentyBonds() {
    auto set = boost::make_shared<CalibrationSet>();
    for (int i = 0; i < 20; ++i) set->add(tenYearBond(0.02 + 0.001 * i));
    return set;
}

// A list of written objects that already holds the calendar.
WrittenObjectList calendarNoted() {
    WrittenObjectList list;
    bool written = false;
    saveObjectToMap(storedCalendar(), list, written, "calendar");
    return list;
}

template <typename T>
FlatMap saveMap(const T& object) {
    WrittenObjectList list = calendarNoted();
    return object.toMap(list, "");
}

template <typename T>
boost::property_tree::ptree saveTree(const T& object) {
    WrittenObjectList list = calendarNoted();
    return object.toPtree(list);
}

void BM_BondRoundTripMap(benchmark::State& state) {
    const auto bond = tenYearBond(0.035);
    for (auto _ : state) {
        const FlatMap map = saveMap(*bond);
        FixedRateBond restored;
        loadFromMap(restored, map);
        benchmark::DoNotOptimize(restored.m_coupon);
    }
}
BENCHMARK(BM_BondRoundTripMap)->Unit(benchmark::kMicrosecond);

void BM_BondRoundTripTree(benchmark::State& state) {
    const auto bond = tenYearBond(0.035);
    for (auto _ : state) {
        const boost::property_tree::ptree tree = saveTree(*bond);
        FixedRateBond restored;
        loadFromPtree(restored, tree);
        benchmark::DoNotOptimize(restored.m_coupon);
    }
}
BENCHMARK(BM_BondRoundTripTree)->Unit(benchmark::kMicrosecond);

void BM_TwentyBondSetRoundTripMap(benchmark::State& state) {
    const auto set = twentyBonds();
    for (auto _ : state) {
        const FlatMap map = saveMap(*set);
        CalibrationSet restored;
        loadFromMap(restored, map);
        benchmark::DoNotOptimize(restored.InstrumentCount());
    }
}
BENCHMARK(BM_TwentyBondSetRoundTripMap)->Unit(benchmark::kMillisecond);

void BM_TwentyBondSetRoundTripTree(benchmark::State& state) {
    const auto set = twentyBonds();
    for (auto _ : state) {
        const boost::property_tree::ptree tree = saveTree(*set);
        CalibrationSet restored;
        loadFromPtree(restored, tree);
        benchmark::DoNotOptimize(restored.InstrumentCount());
    }
}
BENCHMARK(BM_TwentyBondSetRoundTripTree)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The halves of the tree round trip and the object a restore starts from, to see where the time goes.
void BM_BondSaveTree(benchmark::State& state) {
    const auto bond = tenYearBond(0.035);
    for (auto _ : state) benchmark::DoNotOptimize(saveTree(*bond).size());
}
BENCHMARK(BM_BondSaveTree)->Unit(benchmark::kMicrosecond);

void BM_BondLoadTree(benchmark::State& state) {
    const auto tree = saveTree(*tenYearBond(0.035));
    for (auto _ : state) {
        FixedRateBond restored;
        loadFromPtree(restored, tree);
        benchmark::DoNotOptimize(restored.m_coupon);
    }
}
BENCHMARK(BM_BondLoadTree)->Unit(benchmark::kMicrosecond);

void BM_BondDefaultConstruction(benchmark::State& state) {
    for (auto _ : state) {
        FixedRateBond bond;
        benchmark::DoNotOptimize(bond.m_coupon);
    }
}
BENCHMARK(BM_BondDefaultConstruction)->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace bench_bondpersist
}  // namespace
