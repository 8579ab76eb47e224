#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>
#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cmath>
#include <limits>

#include "kez/persistence/Persistence.hpp"
#include "overnight/OvernightFixtures.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace overnight_persistence_test {

using namespace kez;
using namespace kez_test;
using boost::property_tree::ptree;

namespace {

boost::shared_ptr<Calendar> holidays() {
    auto calendar = boost::make_shared<Calendar>();
    calendar->AddHolidays({Date(20, 1, 2025), Date(17, 2, 2025), Date(26, 5, 2025), Date(4, 7, 2025)});
    return calendar;
}

OvernightRateCurvePtr ladderCurve(const boost::shared_ptr<Calendar>& calendar, const YieldCurvePtr& discounting = {}) {
    auto set = boost::make_shared<CalibrationSet>();
    const std::vector<std::string> tenors{"1M", "3M", "6M", "1Y", "2Y"};
    for (std::size_t i = 0; i < tenors.size(); ++i) {
        OisTerms terms;
        terms.start = referenceDate();
        terms.end = calendar->Adjust(calendar->Advance(terms.start, Period(tenors[i]), false, false), Following);
        terms.rate = 0.03 + 0.001 * static_cast<double>(i);
        terms.tenor = tenors[i];
        set->add(makeOis(terms, *calendar));
    }
    set->add(makeIBFuture(Date(1, 3, 2025), Date(3, 3, 2025) + 28, 0.031, 1e6, 30.0 / 365.0, "USD"));
    CurveSettings s;
    s.overrides = {};
    return boost::make_shared<OvernightRateCurve>(
        referenceDate(), set, 2, s.interpolation, 10, s.meetings, s.fixingDates, s.fixingValues, s.switchDates,
        YieldCurvePtr(), discounting, YieldCurvePtr(), YieldCurvePtr(), 1.0, s.overrides, std::vector<Date>(),
        calendar, DayCounter(DayCounter::Act360), true, 0.0, 5e-6, false);
}

enum class Form { Flat, Tree };

OvernightRateCurvePtr roundTrip(const OvernightRateCurve& curve, Form form, const std::string& prefix = "") {
    auto back = boost::make_shared<OvernightRateCurve>();
    WrittenObjectList written, read;
    if (form == Form::Flat)
        back->fromMap(curve.toMap(written, prefix), read, prefix);
    else
        back->fromPtree(curve.toPtree(written), read);
    return back;
}

class CurveForms : public ::testing::TestWithParam<Form> {};

} // namespace

TEST_P(CurveForms, OneOvernightRateCurveComesBackWithItsDiscountFactorsAndPlaysItself) {
    const auto curve = flatCurve(0.04, boost::make_shared<Calendar>());
    const auto back = roundTrip(*curve, GetParam());
    EXPECT_NEAR(back->DiscountFactor(Date(3, 1, 2025), Date(6, 1, 2025)), 0.9996713409290097, 1e-12);
    EXPECT_EQ(back->m_variables, curve->m_variables);
    for (const YieldCurvePtr* member :
         {&back->m_estimationCurve1, &back->m_discountingCurve1, &back->m_estimationCurve2, &back->m_discountingCurve2})
        EXPECT_EQ(member->get(), static_cast<YieldCurve*>(back.get()));
    EXPECT_EQ(back->m_yieldCurvesForSwapPricing[1].get(), static_cast<YieldCurve*>(back.get()));
    EXPECT_EQ(back->InstrumentsByMaturity().size(), 1u);
    EXPECT_EQ(back->m_switchDate, curve->m_switchDate);
    EXPECT_TRUE(back->m_switchBackDate.IsNull());
}

TEST_P(CurveForms, LadderCurveComesBackWithItsSetCachesAndDependentCurve) {
    const auto calendar = holidays();
    const auto other = flatCurve(0.05, boost::make_shared<Calendar>());
    const auto curve = ladderCurve(calendar, other);
    const Date probes[] = {Date(20, 2, 2025), Date(2, 7, 2025), Date(5, 1, 2026), Date(4, 1, 2027)};
    for (const Date& d : probes) curve->DiscountFactor(d);
    const auto back = roundTrip(*curve, GetParam(), "zz");

    EXPECT_EQ(back->m_dates, curve->m_dates);
    EXPECT_EQ(back->m_variables, curve->m_variables);
    EXPECT_EQ(back->m_useFastMethodForDFs, curve->m_useFastMethodForDFs);
    EXPECT_EQ(back->DiscountFactorCacheSize(), curve->DiscountFactorCacheSize());
    EXPECT_EQ(back->CompoundingCacheSize(), curve->CompoundingCacheSize());
    EXPECT_EQ(back->DiscountFactorCompoundingMap(), curve->DiscountFactorCompoundingMap());
    for (const Date& d : probes) EXPECT_EQ(back->DiscountFactor(d), curve->DiscountFactor(d)) << d.ToISOString();
    // Factors the caches do not hold are computed again alike.
    back->ClearDiscountFactorCache();
    curve->ClearDiscountFactorCache();
    for (const Date& d : {Date(13, 3, 2025), Date(30, 9, 2026)})
        EXPECT_NEAR(back->DiscountFactor(d) / curve->DiscountFactor(d), 1.0, 1e-15);

    // The set comes back with its swaps and future; each prices as before on the restored curve.
    ASSERT_EQ(back->m_instrumentsPortfolio->OvernightIndexSwapCount(), 5u);
    ASSERT_EQ(back->m_instrumentsPortfolio->m_ibFutureObjects.size(), 1u);
    EXPECT_EQ(back->InstrumentsByMaturity().size(), curve->InstrumentsByMaturity().size());
    const YieldCurvePtr c = curve->m_selfPtr, b = back->m_selfPtr;
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& swap = curve->m_instrumentsPortfolio->m_overnightIndexSwaps[i];
        const auto& swapBack = back->m_instrumentsPortfolio->m_overnightIndexSwaps[i];
        EXPECT_NEAR(swapBack->Price(b, b, b, b, 1.0), swap->Price(c, c, c, c, 1.0), 1e-9) << i;
    }
    // The discounting curve given at construction is read back as the class it was written as.
    const auto discounting = boost::dynamic_pointer_cast<OvernightRateCurve>(back->m_discountingCurve1);
    ASSERT_TRUE(discounting);
    EXPECT_NE(discounting.get(), back.get());
    EXPECT_EQ(discounting->DiscountFactor(Date(6, 1, 2025)), other->DiscountFactor(Date(6, 1, 2025)));
    EXPECT_EQ(back->m_estimationCurve1.get(), static_cast<YieldCurve*>(back.get()));
    EXPECT_EQ(back->m_isCurveBootstrapped, (std::vector<bool>{true, false, true, true}));
}

INSTANTIATE_TEST_SUITE_P(Forms, CurveForms, ::testing::Values(Form::Flat, Form::Tree));

TEST(OvernightCurvePersistence, KeysValuesAndAbsentEntries) {
    CurveSettings settings;
    settings.overrides = {{0.1, {0.05, 1}}, {1e-05, {0.01, 2}}};
    const auto curve = flatCurve(0.04, boost::make_shared<Calendar>(), settings);
    WrittenObjectList list;
    const FlatMap map = curve->toMap(list, "");
    for (const char* key : {"oc:m_FX", "oc:m_tolerance", "oc:m_meetingDates", "oc:m_discountFactorCompoundingMap",
                            "oc_yc:m_ZeroRateSpread", "oc_tc:m_isCurveBootstrapped"})
        EXPECT_EQ(map.count(key), 1u) << key;
    // The curve plays every role itself: no member curve is written.
    for (const char* suffix : {"oc_e1", "oc_d1", "oc_e2", "oc_d2"}) EXPECT_FALSE(hasMemberEntries(map, suffix));
    EXPECT_TRUE(hasMemberEntries(map, "oc_ca"));
    EXPECT_EQ(map.at("oc:m_overrides"),
              (std::vector<std::string>{"1.0000000000000001e-05", "2", "0.01", "2", "0.10000000000000001", "2",
                                        "0.050000000000000003", "1"}));
    EXPECT_EQ(map.at("oc:m_switchBackDate"), std::vector<std::string>{""});

    // Absent flat keys leave the members; absent tree values fail.
    FlatMap partial = map;
    partial.erase("oc:m_tolerance");
    auto back = boost::make_shared<OvernightRateCurve>();
    back->m_tolerance = 0.25;
    back->fromMap(partial, list, "");
    EXPECT_EQ(back->m_tolerance, 0.25);
    EXPECT_EQ(back->m_overrides, curve->m_overrides);
    EXPECT_EQ(back->OvernightRate(0.1), 0.05);

    ptree tree = curve->toPtree(list);
    const ptree& overrides = tree.get_child(ptree::path_type("m_overrides", '\0'));
    std::vector<std::string> names;
    for (const auto& child : overrides) names.push_back(child.first);
    EXPECT_EQ(names, (std::vector<std::string>{"1.0000000000000001e-05", "0.10000000000000001"}));
    EXPECT_EQ(boost::lexical_cast<double>(names[1]), 0.1);
    ptree broken = tree;
    broken.get_child(ptree::path_type("m_overrides", '\0')).push_back(ptree::value_type("1e", VectorToPtree(std::vector<double>{1.0, 1.0})));
    EXPECT_THROW(boost::make_shared<OvernightRateCurve>()->fromPtree(broken, list), boost::bad_lexical_cast);
    ptree missing = tree;
    missing.erase("m_tolerance");
    EXPECT_THROW(boost::make_shared<OvernightRateCurve>()->fromPtree(missing, list),
                 boost::property_tree::ptree_bad_path);
    ptree noMethods = tree;
    noMethods.erase("m_interpolationMethods");
    auto withoutMethods = boost::make_shared<OvernightRateCurve>();
    withoutMethods->fromPtree(noMethods, list);
    EXPECT_TRUE(withoutMethods->m_interpolationMethods.empty());
}

TEST(OvernightInstrumentTrees, SwapAndFutureRoundTripThroughTheTreeAndTheSet) {
    auto calendar = Calendar();
    calendar.AddHolidays({Date(20, 1, 2025)});
    OisTerms terms;
    terms.start = referenceDate();
    terms.end = Date(2, 1, 2027);
    auto swap = makeOis(terms, calendar);
    swap->m_roundingRuleFinalRate = {1, 0};
    swap->m_historicalFixings = {{Date(31, 12, 2024), 0.05}};
    swap->m_bValueAtRefDate = true;
    swap->m_computedRates = {0.01};
    WrittenObjectList list;
    const ptree tree = swap->toPtree(list);
    EXPECT_EQ(tree.count("m_bValueAtRefDate"), 1u);
    EXPECT_EQ(tree.count("m_tenor"), 1u);
    OvernightIndexSwap back;
    back.fromPtree(tree, list);
    EXPECT_EQ(back.m_baseDates.Dates(), swap->m_baseDates.Dates());
    EXPECT_EQ(back.m_fixedRate, swap->m_fixedRate);
    EXPECT_TRUE(back.m_bValueAtRefDate);
    EXPECT_EQ(back.m_roundingRuleFinalRate.type, 1);
    EXPECT_EQ(back.m_roundingRuleFinalRate.precision, 0);
    EXPECT_EQ(back.m_historicalFixings, swap->m_historicalFixings);
    EXPECT_EQ(back.m_computedRates, swap->m_computedRates);
    EXPECT_FALSE(back.m_businessDayCalendar->IsBusinessDay(Date(20, 1, 2025)));

    // Without the fixings child the map is empty; without the tenor the read fails and the swap
    // stays as it was.
    ptree noFixings = tree;
    noFixings.erase("m_historicalFixings");
    back.fromPtree(noFixings, list);
    EXPECT_TRUE(back.m_historicalFixings.empty());
    ptree noTenor = tree;
    noTenor.erase("m_tenor");
    back.m_fixedRate = 0.5;
    EXPECT_THROW(back.fromPtree(noTenor, list), boost::property_tree::ptree_bad_path);
    EXPECT_EQ(back.m_fixedRate, 0.5);
    ptree badCalendar = tree;
    badCalendar.get_child("m_businessDayCalendar").erase("members");
    EXPECT_NE(thrownText([&] { back.fromPtree(badCalendar, list); }), nothingThrown);

    const auto future = makeIBFuture(Date(1, 3, 2025), Date(1, 4, 2025), 0.0435, 1e6, 30.0 / 365.0);
    IBFuture futureBack;
    futureBack.fromPtree(future->toPtree(list), list);
    EXPECT_EQ(futureBack.m_yield, 0.0435);
    EXPECT_EQ(futureBack.m_startDate, Date(1, 3, 2025));
    EXPECT_EQ(futureBack.Currency(), "AUD");

    // Through a calibration set, in both forms.
    auto set = boost::make_shared<CalibrationSet>();
    set->add(swap);
    set->add(future);
    for (Form form : {Form::Flat, Form::Tree}) {
        auto restored = boost::make_shared<CalibrationSet>();
        WrittenObjectList written, read;
        if (form == Form::Flat)
            restored->fromMap(set->toMap(written, ""), read, "");
        else
            restored->fromPtree(set->toPtree(written), read);
        ASSERT_EQ(restored->OvernightIndexSwapCount(), 1u);
        ASSERT_EQ(restored->m_ibFutureObjects.size(), 1u);
        EXPECT_EQ(restored->OvernightIndexSwap(0)->m_paymentDates.Dates(), swap->m_paymentDates.Dates());
        EXPECT_EQ(restored->m_ibFutureObjects[0]->m_yearFracFor30Days, 30.0 / 365.0);
        EXPECT_EQ(restored->InstrumentCount(), 2u);
    }
}

TEST(OvernightInstrumentTrees, IBFutureFromFlatKeysPricesOnTheRestoredCurve) {
    const auto curve = roundTrip(*flatCurve(0.04, boost::make_shared<Calendar>()), Form::Tree);
    FlatMap map{{"ib:m_startDate", {"2025-03-01"}},
                {"ib:m_yield", {"0.0435"}},
                {"ib:m_notional", {"1000000"}},
                {"ib:m_yearFracFor30Days", {"0.082191780821917804"}}};
    IBFuture future;
    WrittenObjectList list;
    future.fromMap(map, list, "");
    const YieldCurvePtr c = curve->m_selfPtr;
    EXPECT_NEAR(future.NPV(c, c, c, c, 1.0), 287.671232876712, 1e-4);
    EXPECT_NEAR(future.Price(c, c, c, c, 1.0), 96.0, 1e-12);
}

TEST(OvernightInstrumentTrees, FixingsOfEveryFormComeBackInBothForms) {
    OisTerms terms;
    terms.start = referenceDate();
    terms.end = Date(2, 1, 2026);
    auto swap = makeOis(terms, Calendar());
    const double missing = OvernightIndexSwap::kMissingFixing;
    swap->m_historicalFixings = {{Date(1, 1, 1901), -0.005},
                                 {Date(30, 12, 2024), std::nan("")},
                                 {Date(31, 12, 2024), missing},
                                 {Date(31, 12, 2199), -std::numeric_limits<double>::infinity()}};
    for (Form form : {Form::Flat, Form::Tree}) {
        WrittenObjectList written, read;
        OvernightIndexSwap back;
        if (form == Form::Flat)
            back.fromMap(swap->toMap(written, ""), read, "");
        else
            back.fromPtree(swap->toPtree(written), read);
        ASSERT_EQ(back.m_historicalFixings.size(), 4u);
        EXPECT_EQ(back.m_historicalFixings.at(Date(1, 1, 1901)), -0.005);
        EXPECT_TRUE(std::isnan(back.m_historicalFixings.at(Date(30, 12, 2024))));
        EXPECT_EQ(back.m_historicalFixings.at(Date(31, 12, 2024)), missing);
        EXPECT_EQ(back.m_historicalFixings.at(Date(31, 12, 2199)), -std::numeric_limits<double>::infinity());
    }
    // A date the reader cannot place names its entry.
    WrittenObjectList list;
    FlatMap map = swap->toMap(list, "");
    map["oi:m_historicalFixings"] = {"2024-02-30", "0.01"};
    EXPECT_NE(errorMessage([&] { OvernightIndexSwap().fromMap(map, list, ""); }).find("oi:m_historicalFixings"),
              std::string::npos);
}

}  // namespace overnight_persistence_test
}  // namespace
