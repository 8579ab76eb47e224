// Loads of overnight curves, swaps and futures that fail leave their target as it was, loads that
// succeed give objects that answer and save again, and one curve shared by many threads answers
// each of them as it answers one.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kez/persistence/Persistence.hpp"
#include "overnight/OvernightFixtures.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace overnight_load_and_thread_fault_test {

using namespace kez;
using namespace kez_test;
using boost::property_tree::ptree;

namespace {

boost::shared_ptr<Calendar> holidays() {
    auto calendar = boost::make_shared<Calendar>();
    calendar->AddHolidays({Date(20, 1, 2025), Date(17, 2, 2025), Date(26, 5, 2025), Date(4, 7, 2025),
                           Date(1, 9, 2025), Date(25, 12, 2025), Date(1, 1, 2026)});
    return calendar;
}

// OIS of the given tenors from the reference date, the first at `first`, each next 10 bp higher.
OvernightRateCurvePtr oisCurve(const boost::shared_ptr<Calendar>& calendar, const std::vector<std::string>& tenors,
                               double first) {
    auto set = boost::make_shared<CalibrationSet>();
    for (std::size_t i = 0; i < tenors.size(); ++i) {
        OisTerms terms;
        terms.start = referenceDate();
        terms.end = calendar->Adjust(calendar->Advance(terms.start, Period(tenors[i]), false, false), Following);
        terms.rate = first + 0.001 * static_cast<double>(i);
        terms.tenor = tenors[i];
        set->add(makeOis(terms, *calendar));
    }
    return makeCurve(referenceDate(), set, calendar);
}

const std::vector<std::string> kFive{"1M", "3M", "6M", "1Y", "2Y"};
const Date kProbe(4, 1, 2027);

FlatMap flatForm(const ObjectInterface& object) {
    WrittenObjectList list;
    return object.toMap(list, "");
}

ptree treeForm(const ObjectInterface& object) {
    WrittenObjectList list;
    return object.toPtree(list);
}

enum class Form { Flat, Tree };

struct CurveLoadCase {
    const char* name;
    Form form;
    std::function<void(FlatMap&)> breakMap;
    std::function<void(ptree&)> breakTree;
};

ptree& treeChild(ptree& tree, const char* name) { return tree.get_child(ptree::path_type(name, '\0')); }

class CurveLoadFaults : public ::testing::TestWithParam<CurveLoadCase> {};

} // namespace

// Each document is a saved curve (OIS from 3 %) with one entry broken; the target is a used curve
// (OIS from 3.5 %). Before, every one of these loads changed the target or loaded into a curve that
// then hung or could not be saved.
TEST_P(CurveLoadFaults, FailedLoadLeavesTheTargetAsItWas) {
    const CurveLoadCase& c = GetParam();
    const auto calendar = holidays();
    const auto source = oisCurve(calendar, kFive, 0.03);
    const auto target = oisCurve(calendar, kFive, 0.035);
    for (const Date& d : {Date(20, 2, 2025), Date(2, 7, 2025), Date(5, 1, 2026), kProbe}) {
        source->DiscountFactor(d);
        target->DiscountFactor(d);
    }
    const double targetDF = target->DiscountFactor(kProbe);
    const FlatMap before = flatForm(*target);

    WrittenObjectList list;
    std::string failure;
    if (c.form == Form::Flat) {
        FlatMap map = flatForm(*source);
        c.breakMap(map);
        failure = thrownText([&] { target->fromMap(map, list, ""); });
    } else {
        ptree tree = treeForm(*source);
        c.breakTree(tree);
        failure = thrownText([&] { target->fromPtree(tree, list); });
    }
    EXPECT_NE(failure, nothingThrown);
    EXPECT_EQ(flatForm(*target), before);
    EXPECT_EQ(target->m_instrumentsPortfolio->m_overnightIndexSwaps[0]->m_fixedRate, 0.035);
    EXPECT_EQ(target->DiscountFactor(kProbe), targetDF);
    // The unbroken document loads, answers as its source and saves again.
    if (c.form == Form::Flat)
        target->fromMap(flatForm(*source), list, "");
    else
        target->fromPtree(treeForm(*source), list);
    EXPECT_EQ(target->DiscountFactor(kProbe), source->DiscountFactor(kProbe));
    EXPECT_NO_THROW(flatForm(*target));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurveLoadFaults,
    ::testing::Values(
        // Before: DF(2027-01-04) 0.925143 -> 0.934261, first fixed rate 0.035 -> 0.03.
        CurveLoadCase{"FlatFX", Form::Flat, [](FlatMap& m) { m.at("oc:m_FX") = {"abc"}; }, {}},
        CurveLoadCase{"TreeFX", Form::Tree, {}, [](ptree& t) { treeChild(t, "m_FX").data() = "abc"; }},
        // Before: loaded, then DiscountFactor(2026-01-05) never returned.
        CurveLoadCase{"FlatCompoundingStart", Form::Flat,
                      [](FlatMap& m) {
                          std::vector<std::string>& list = m.at("oc:m_discountFactorCompoundingMap");
                          ASSERT_EQ(list.at(0), "0");
                          list[0] = "1";
                      },
                      {}},
        CurveLoadCase{"TreeCompoundingStart", Form::Tree, {},
                      [](ptree& t) {
                          ptree& node = treeChild(t, "m_discountFactorCompoundingMap");
                          ASSERT_EQ(node.begin()->first, "0");
                          // A start no other structure has (the tree keeps one row per start).
                          ptree first = node.begin()->second;
                          node.erase(node.begin());
                          node.push_front(ptree::value_type("3", first));
                      }},
        CurveLoadCase{"FlatCompoundingSteps", Form::Flat,
                      [](FlatMap& m) {
                          // The first structure's one-day steps, one more than the interval holds.
                          std::vector<std::string>& list = m.at("oc:m_discountFactorCompoundingMap");
                          ASSERT_GE(list.size(), 9u);
                          list[8] = std::to_string(std::stoi(list[8]) + 1);
                      },
                      {}},
        CurveLoadCase{"FlatDiscountFactor", Form::Flat,
                      [](FlatMap& m) { m.at("oc:m_discountFactorMap").at(3) = "nan"; }, {}},
        // Before: loaded into a used curve, which then could not be saved ("Member 'oc_e1_e1'
        // refers back to an object that is being written").
        CurveLoadCase{"FlatRoleNotPlayed", Form::Flat,
                      [](FlatMap& m) { m.at("oc_tc:m_isCurveBootstrapped") = {"N", "Y", "Y", "Y"}; }, {}},
        CurveLoadCase{"TreeRoleNotPlayed", Form::Tree, {},
                      [](ptree& t) {
                          ptree& flags = treeChild(t, "m_isCurveBootstrapped");
                          ASSERT_FALSE(flags.empty());
                          flags.begin()->second.data() = "false";
                      }}),
    [](const ::testing::TestParamInfo<CurveLoadCase>& info) { return std::string(info.param.name); });

TEST(OvernightInstrumentLoadFaults, FailedFlatLoadsLeaveSwapAndFutureAsTheyWere) {
    const auto calendar = holidays();
    OisTerms terms;
    terms.start = referenceDate();
    terms.end = Date(2, 1, 2026);
    terms.tenor = "1Y";
    const auto source = makeOis(terms, *calendar);
    source->m_historicalFixings = {{Date(31, 12, 2024), 0.02}};
    terms.rate = 0.035;
    terms.tenor = "6M";
    terms.end = Date(2, 7, 2025);
    const auto target = makeOis(terms, *calendar);
    target->SetAttribute("yc_termest", "OIS");
    const FlatMap before = flatForm(*target);
    for (const auto& [key, text] : std::vector<std::pair<std::string, std::string>>{
             {"oi:m_dayCount", "bogus"}, {"oi:m_adjusterRule", "sideways"}, {"oi:m_notional", "abc"}}) {
        FlatMap map = flatForm(*source);
        map.at(key) = {text};
        WrittenObjectList list;
        EXPECT_NE(thrownText([&] { target->fromMap(map, list, ""); }), nothingThrown) << key;
        EXPECT_EQ(flatForm(*target), before) << key;
        EXPECT_EQ(target->m_fixedRate, 0.035) << key;
    }

    const auto future = makeIBFuture(Date(1, 3, 2025), Date(31, 3, 2025), 0.031, 1e6, 30.0 / 365.0, "USD");
    const auto other = makeIBFuture(Date(1, 4, 2025), Date(30, 4, 2025), 0.029, 2e6, 30.0 / 365.0, "USD");
    const FlatMap futureBefore = flatForm(*other);
    FlatMap map = flatForm(*future);
    map.at("ib:m_notional") = {"abc"};
    WrittenObjectList list;
    EXPECT_NE(thrownText([&] { other->fromMap(map, list, ""); }), nothingThrown);
    EXPECT_EQ(flatForm(*other), futureBefore);
}

// One curve queried and priced on from eight threads at once, its caches cold, each thread in its
// own order: every thread gets the answers of a single-threaded run, bit for bit. Before, two
// threads disagreed in one run of five and eight threads crashed.
TEST(OvernightCurveThreads, EightThreadsShareOneCurve) {
    const auto calendar = holidays();
    const std::vector<std::string> tenors{"1W", "2W", "1M", "2M", "3M", "4M", "5M", "6M", "9M", "1Y",
                                          "18M", "2Y", "3Y", "4Y", "5Y", "7Y", "10Y", "15Y", "20Y", "30Y"};
    const auto curve = oisCurve(calendar, tenors, 0.03);
    const YieldCurvePtr c = curve->m_selfPtr;
    std::vector<Date> dates;
    for (Date d = referenceDate() + 1; d < Date(1, 1, 2055); d = d + 23) dates.push_back(d);

    const auto run = [&](std::size_t offset, std::vector<double>& out) {
        std::vector<OvernightIndexSwapPtr> swaps;
        for (const auto& swap : curve->m_instrumentsPortfolio->m_overnightIndexSwaps)
            swaps.push_back(boost::make_shared<OvernightIndexSwap>(*swap));
        out.assign(4 * dates.size() + 2 * swaps.size(), 0.0);
        for (std::size_t k = 0; k < dates.size(); ++k) {
            const std::size_t i = (k + offset) % dates.size();
            const Date& d = dates[i];
            out[4 * i] = curve->DiscountFactor(d);
            out[4 * i + 1] = curve->DiscountFactor(dates[i / 2], d);
            out[4 * i + 2] = curve->OvernightRate(d);
            out[4 * i + 3] = curve->ZeroRate(d, DayCounter(DayCounter::Act365Fixed));
        }
        for (std::size_t k = 0; k < swaps.size(); ++k) {
            const std::size_t i = (k + offset) % swaps.size();
            out[4 * dates.size() + 2 * i] = swaps[i]->FairValue(c, c, c, c, 1.0);
            out[4 * dates.size() + 2 * i + 1] = swaps[i]->Price(c, c, c, c, 1.0);
        }
    };

    curve->ClearDiscountFactorCache();
    std::vector<double> single;
    run(0, single);

    curve->ClearDiscountFactorCache();
    const std::size_t threads = 8;
    std::vector<std::vector<double>> results(threads);
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            run(t * 37, results[t]);
        });
    go = true;
    for (std::thread& w : workers) w.join();

    for (std::size_t t = 0; t < threads; ++t) {
        ASSERT_EQ(results[t].size(), single.size()) << t;
        for (std::size_t i = 0; i < single.size(); ++i) {
            EXPECT_EQ(results[t][i], single[i]) << "thread " << t << " value " << i;
        }
    }
}

}  // namespace overnight_load_and_thread_fault_test
}  // namespace
