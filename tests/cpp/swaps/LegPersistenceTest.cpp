// Swap legs in the flat key map and the property tree: the exact keys and child order of each
// leg class, round trips that price and pay the same, past fixings and the fixing calendar, and
// documents that are bad in one place leaving the leg as it was.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kez/persistence/Persistence.hpp"
#include "kez/swaps/DatedAmount.hpp"
#include "support/Expect.hpp"
#include "swaps/LegFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace leg_persistence_test {

namespace {

using namespace kez;
using boost::property_tree::ptree;
using kez_test::flatCurvePtr;
using kez_test::FloatTerms;
using kez_test::FixedTerms;
using kez_test::thrownText;
using kez_test::ymd;
using Texts = std::vector<std::string>;
using KeySet = std::set<std::string>;

// The using-declaration makes the inherited holder public here, so a test can fill it directly.
// The struct adds no data of its own, and slicing it back to a Calendar on return loses nothing.
struct OpenCalendar : Calendar {
    using Calendar::m_calendarHolder;
};

// London Christmas and Boxing Day 2025 and US Independence Day 2025, with the empty "Added" entry
// that every calendar holds.
Calendar holidayCalendar() {
    OpenCalendar calendar;
    calendar.m_calendarHolder = {{"Added", {}}, {"GBP", {ymd(2025, 12, 25), ymd(2025, 12, 26)}}, {"USD", {ymd(2025, 7, 4)}}};
    // The holder was assigned directly, so the rebuild has to come after it. The round trip tests
    // compare NonUsdHolidays as well as the holiday map, and that set has to match the holder's
    // entries.
    calendar.RebuildNonUsd();
    return calendar;
}

// Lists the direct children only, in the order they stand and with duplicates kept. Comparing the
// result with a Texts therefore checks the order as well as the names.
Texts namesOf(const ptree& node) {
    Texts names;
    for (const auto& child : node) names.push_back(child.first);
    return names;
}

// Collects the keys without their texts. Set equality then reports a missing key and an unexpected
// one alike, but says nothing about order.
KeySet keysOf(const FlatMap& map) {
    KeySet keys;
    for (const auto& entry : map) keys.insert(entry.first);
    return keys;
}

// Through JSON text, as a stored document is.
ptree viaJson(const ptree& tree) {
    std::ostringstream out;
    // JSON text carries each value of a property tree as a string, so numbers, flags and dates
    // have to survive as text. The last argument turns off indentation, which has no effect on
    // what is read back.
    boost::property_tree::write_json(out, tree, false);
    std::istringstream in(out.str());
    ptree back;
    boost::property_tree::read_json(in, back);
    return back;
}

// A fixed leg over two years with amortising face values, exchanged at both ends.
FixedLeg sampleFixedLeg() {
    FixedTerms t;
    // With these terms the built leg has its notional, initial and final exchange flags set. The
    // round trip and flat map tests rely on that: one expects all three to come back true, the
    // other that "y" and "true" turn two of them off.
    t.exchange = 0;
    t.amortizationType = 2;
    FixedLeg leg = t.build();
    leg.m_currency = "EUR";
    return leg;
}

// A floating leg on one year of quarterly periods whose first period fixed before the curve date
// at 7 %, with a margin, on a calendar with holidays. Continuously compounded index forwards:
// the index conventions are not stored, and a restored leg projects with the default ones.
FloatingLeg plainFloatingLeg() {
    FloatTerms t;
    // The reference date falls inside the first quarter, 15 January to 15 April 2025. That
    // period's rate therefore can not be projected from a curve starting on 3 March and has to
    // come from the past fixing set below.
    t.reference = ymd(2025, 3, 3);
    t.start = ymd(2025, 1, 15);
    t.maturity = ymd(2026, 1, 15);
    t.margin = 0.0015;
    t.indexCompounded = true;
    t.indexCompounding = Continuous;
    t.fixingCalendar = holidayCalendar();
    FloatingLeg leg = t.build();
    leg.SetPastFixings({{ymd(2025, 1, 15), 0.07}}, 0, nullptr);
    return leg;
}

// The same with every stored member away from its default.
FloatingLeg sampleFloatingLeg() {
    // The members are changed directly on a leg that is already built, and nothing is rebuilt
    // afterwards. This leg serves to compare stored members; the pricing comparison uses
    // plainFloatingLeg instead.
    FloatingLeg leg = plainFloatingLeg();
    leg.m_maturityDate = ymd(2026, 1, 15);
    // The second period differs from its neighbours, so a reader that loses the position of an
    // element is noticed; the round trip test looks at index 1 for "6M".
    leg.m_tenorSchedule = {Period("3M"), Period("6M"), Period("3M"), Period("3M")};
    leg.m_leverages = {1.0, 1.0, 1.0, 1.0};
    leg.m_lastRateEndDate = ymd(2026, 4, 15);
    leg.m_compoundingMethod = COMP_I_AT_IM;
    leg.m_stubType = STUB_BOTH_ENDS_FRWD_LONG;
    leg.m_stubMethod = STUBRATE_PREVIOUS;
    leg.m_eomRule = 1;
    leg.m_compoundingFrequency = 4;
    leg.m_fixingSpread = 0.1;
    leg.m_fixingWeight = 1.5;
    leg.m_rateFixings = true;
    leg.m_indexCompounded = false;
    leg.m_indexCompoundingFrequency = Annual;
    leg.m_stubAdjusterRule = Preceding;
    // Dated apart from the past fixing of 15 January 2025, so that exchanging the two fixing maps
    // on the way out or back would show.
    leg.m_knownFixings = {{ymd(2024, 12, 13), 0.031}};
    return leg;
}

// --- Exact keys and child order ---------------------------------------------------------------

const Texts kPriceableKeys{"m_currency", "m_additionalFlows", "m_referenceData", "m_valuationData"};
// Used once for each schedule prefix in the flat key map. In the tree a schedule is a single named
// child instead, and these names stand inside it.
const Texts kScheduleKeys{"m_dates", "m_frontStubCreated", "m_backStubCreated"};
// Serves both forms: addKeys turns the names into a set for the flat key map, while the tree test
// uses the sequence itself. Reordering this list changes what ChildrenStandInTheLayoutsOrder
// expects.
const Texts kLegKeys{"m_settlementDate", "m_maturityDate",  "m_dayCounter",
                     "m_payReceiveType", "m_paymentType",   "m_frequency",
                     "m_faceValues",     "m_computedRates", "m_multiCurveSpreadAdjFlows",
                     "m_calcPeriodYearFractions"};
const Texts kFixedKeys{"m_notionalExchange", "m_hasInitialExchange", "m_hasFinalExchange", "m_rates"};
// Only the set of names is checked from this list. The tree test spells out its own sequence,
// because there m_fixingSpread and m_fixingWeight come before m_compoundingFrequency and
// m_eomRule.
const Texts kFloatingKeys{"m_useFirstFixing",     "m_useSecondFixing", "m_notionalExchange",  "m_rateFixings",
                          "m_useIndexEstimation", "m_lastOpenday",     "m_hasInitialExchange", "m_hasFinalExchange",
                          "m_firstFixing",        "m_secondFixing",    "m_compoundingFrequency", "m_eomRule",
                          "m_fixingSpread",       "m_fixingWeight",    "m_lastRateEndDate",   "m_compoundingMethod",
                          "m_stubType",           "m_stubMethod",      "m_margins",           "m_leverages",
                          "m_tenorSchedule",      "m_pastFixings"};
// The members the rate projection reads beyond the layout's, written after them.
const Texts kProjectionKeys{"m_indexCompounded", "m_indexCompoundingFrequency", "m_useAverageRate",
                            "m_stubAdjusterRule", "m_knownFixings"};

// Joins prefix and name with a colon, so "fi" and "m_rates" give "fi:m_rates". Inserting a key
// that is already present does nothing, so a name listed twice would go unnoticed here.
void addKeys(KeySet& keys, const std::string& prefix, const Texts& names) {
    for (const auto& name : names) keys.insert(prefix + ":" + name);
}

// Builds the keys both leg classes share. For "fi_sl" these are 4 under "fi_sl_po", 3 under each
// of "fi_sl_s1" to "fi_sl_s3" and 10 under "fi_sl" itself, 23 in all. The suffix _s3 is the
// payment schedule, as the schedule test further down shows.
KeySet legPartKeys(const std::string& legPrefix) {
    KeySet keys;
    addKeys(keys, legPrefix + "_po", kPriceableKeys);
    for (const char* s : {"_s1", "_s2", "_s3"}) addKeys(keys, legPrefix + s, kScheduleKeys);
    addKeys(keys, legPrefix, kLegKeys);
    return keys;
}

// One key layout to check. The prefix is what toMap is given, while the keys are built from the
// prefix expected in the output, so the two can differ when the leg class falls back on its own.
// The name becomes the test's suffix and may hold only letters, digits and underscores.
struct KeyCase {
    const char* name;
    std::string prefix;
    bool floating;
    KeySet keys;
};

// Takes the prefix as it appears in the written keys. The common part goes under that prefix with
// "_sl" added and the fixed leg's own 4 members directly under it, which makes 27 keys.
KeySet fixedKeys(const std::string& p) {
    KeySet keys = legPartKeys(p + "_sl");
    addKeys(keys, p, kFixedKeys);
    return keys;
}

// Adds to the 23 common keys the 22 floating members, the 5 projection members, the calendar
// holder under "_c1" and 3 keys for each of the two further schedules, 57 in all. A new stored
// member has to be added to one of the lists or the exact comparison fails.
KeySet floatingKeys(const std::string& p) {
    KeySet keys = legPartKeys(p + "_sl");
    addKeys(keys, p, kFloatingKeys);
    addKeys(keys, p, kProjectionKeys);
    keys.insert(p + "_c1:m_calendarHolder");
    for (const char* s : {"_s4", "_s5"}) addKeys(keys, p + s, kScheduleKeys);
    return keys;
}

class LegKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(LegKeys, AreExactlyTheLayoutsKeys) {
    const KeyCase& c = GetParam();
    WrittenObjectList list;
    // The list is the caller's record of stored objects already written. It starts empty for each
    // case, so one case can not influence what another writes.
    const FlatMap map = c.floating ? sampleFloatingLeg().toMap(list, c.prefix) : sampleFixedLeg().toMap(list, c.prefix);
    EXPECT_EQ(keysOf(map), c.keys);
    // The calendar is a copy that the store does not hold: no marker, and nothing in the list.
    EXPECT_TRUE(list.empty());
}

// Each class is written once under its own prefix, "fi" or "vi", and once under a given one. The
// given prefix has an underscore in it, which shows that the suffixes are appended to the whole
// prefix.
INSTANTIATE_TEST_SUITE_P(
    Classes, LegKeys,
    ::testing::Values(KeyCase{"FixedDefault", "", false, fixedKeys("fi")},
                      KeyCase{"FixedGiven", "swap_fl", false, fixedKeys("swap_fl")},
                      KeyCase{"FloatingDefault", "", true, floatingKeys("vi")},
                      KeyCase{"FloatingGiven", "swap_vl", true, floatingKeys("swap_vl")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LegTree, ChildrenStandInTheLayoutsOrder) {
    // The sequence both classes share is assembled first: the currency group, the three schedules
    // as nested children, then the leg members. Each class's own children follow it.
    Texts common = kPriceableKeys;
    for (const char* name : {"m_calculationStartDates", "m_calculationEndDates", "m_paymentSchedule"})
        common.push_back(name);
    common.insert(common.end(), kLegKeys.begin(), kLegKeys.end());

    Texts fixed = common;
    fixed.insert(fixed.end(), kFixedKeys.begin(), kFixedKeys.end());
    WrittenObjectList list;
    EXPECT_EQ(namesOf(sampleFixedLeg().toPtree(list)), fixed);

    Texts floating = common;
    for (const char* name : {"m_fixingCalendar", "m_fixingDates", "m_rateEndDates"}) floating.push_back(name);
    // The tree puts the numbers before the two integers, unlike the flat key map.
    for (const char* name : {"m_useFirstFixing", "m_useSecondFixing", "m_notionalExchange", "m_rateFixings",
                             "m_useIndexEstimation", "m_lastOpenday", "m_hasInitialExchange", "m_hasFinalExchange",
                             "m_firstFixing", "m_secondFixing", "m_fixingSpread", "m_fixingWeight",
                             "m_compoundingFrequency", "m_eomRule", "m_lastRateEndDate", "m_compoundingMethod",
                             "m_stubType", "m_stubMethod", "m_margins", "m_leverages", "m_tenorSchedule",
                             "m_pastFixings"})
        floating.push_back(name);
    floating.insert(floating.end(), kProjectionKeys.begin(), kProjectionKeys.end());
    const ptree tree = sampleFloatingLeg().toPtree(list);
    EXPECT_EQ(namesOf(tree), floating);
    // This calendar is not in the object store, so its node has no catalogue or handle and holds
    // just the class name and the contents. A stored calendar's node is checked in the LegCalendar
    // tests.
    EXPECT_EQ(namesOf(tree.get_child("m_fixingCalendar")), (Texts{"class", "members"}));
    EXPECT_EQ(tree.get<std::string>("m_fixingCalendar.class"), "kez::Calendar");
    EXPECT_TRUE(list.empty());
}

// --- Texts of single values -------------------------------------------------------------------

TEST(LegTexts, NumbersDatesEnumerationsAndFixingsAreWrittenAsStored) {
    FloatingLeg leg = sampleFloatingLeg();
    // The later date is given first on purpose. The map sorts by date, so both written forms start
    // with 2 January.
    leg.m_pastFixings = {{ymd(2024, 1, 3), 0.036}, {ymd(2024, 1, 2), 0.035}};
    leg.m_margins = {0.1, 1.5, 100.0, -std::numeric_limits<double>::quiet_NaN(),
                     -std::numeric_limits<double>::infinity()};
    leg.m_settlementDate = Date();
    // The number is not kept for a value without a name: 7 is written as "none" and comes back
    // below as COMP_NONE, not as 7.
    leg.m_compoundingMethod = static_cast<CompoundingType>(7); // no name: written "none"
    // Direction and payment type are held as integers but stored as words: -1 becomes "pay" here
    // and 1 on the next line becomes "InAdvance".
    leg.m_payReceiveType = -1;
    leg.m_paymentType = 1;
    const FlatMap map = saveToMap(leg);
    // 0.035 and 0.036 are not binary fractions: 17 digits show the nearest doubles.
    EXPECT_EQ(map.at("vi:m_pastFixings"), (Texts{"2024-01-02", "0.035000000000000003", "2024-01-03",
                                                  "0.035999999999999997"}));
    EXPECT_EQ(map.at("vi:m_margins"), (Texts{"0.10000000000000001", "1.5", "100", "-nan", "-inf"}));
    EXPECT_EQ(map.at("vi_sl:m_settlementDate"), Texts{""});
    EXPECT_EQ(map.at("vi_sl:m_maturityDate"), Texts{"2026-01-15"});
    EXPECT_EQ(map.at("vi_sl:m_payReceiveType"), Texts{"pay"});
    EXPECT_EQ(map.at("vi_sl:m_paymentType"), Texts{"InAdvance"});
    EXPECT_EQ(map.at("vi:m_compoundingMethod"), Texts{"none"});
    EXPECT_EQ(map.at("vi:m_stubType"), Texts{"both ends frwd long"});
    EXPECT_EQ(map.at("vi:m_tenorSchedule"), (Texts{"3M", "6M", "3M", "3M"}));
    EXPECT_EQ(map.at("vi:m_rateFixings"), Texts{"Y"});
    EXPECT_EQ(map.at("vi:m_useFirstFixing"), Texts{"N"});
    EXPECT_EQ(map.at("vi:m_eomRule"), Texts{"1"});

    const ptree tree = saveToPtree(leg);
    const ptree& fixings = tree.get_child("m_pastFixings");
    // Fixings use the date as the child's name and the rate as its text, whereas a plain vector
    // such as the margins names its children by position from 0.
    EXPECT_EQ(namesOf(fixings), (Texts{"2024-01-02", "2024-01-03"}));
    EXPECT_EQ(fixings.front().second.data(), "0.035000000000000003");
    EXPECT_EQ(namesOf(tree.get_child("m_margins")), (Texts{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(tree.get<std::string>("m_compoundingMethod"), "none");

    FloatingLeg back;
    loadFromMap(back, map);
    EXPECT_EQ(back.m_compoundingMethod, COMP_NONE);
    EXPECT_EQ(back.m_stubType, STUB_BOTH_ENDS_FRWD_LONG);
    EXPECT_EQ(back.m_pastFixings, leg.m_pastFixings);
    // Exact equality is intended: 17 significant digits are enough for a double to be read back as
    // the very same value. The NaN is tested with isnan because it never compares equal to itself.
    EXPECT_EQ(back.m_margins[0], 0.1);
    EXPECT_TRUE(std::isnan(back.m_margins[3]));
    EXPECT_EQ(back.m_margins[4], -std::numeric_limits<double>::infinity());
}

TEST(LegTexts, EveryNamedConventionReadsBackAsWritten) {
    const Frequency frequencies[] = {NoFrequency, Once,     Annual,   Semiannual, EveryFourthMonth, Quarterly,
                                     Bimonthly,   Monthly,  Fourweekly, Biweekly, Weekly,           Daily,
                                     Continuous};
    // The loops cover 13 frequencies, 3 payment types and 2 directions, 78 legs in all, and each
    // goes through both the flat key map and the tree. Zero is left out of the directions, since
    // it has no text to be written as.
    for (const Frequency frequency : frequencies) {
        for (const int paymentType : {0, 1, 2}) {
            for (const int payReceive : {-1, 1}) {
                FixedLeg leg = sampleFixedLeg();
                leg.m_frequency = frequency;
                leg.m_paymentType = paymentType;
                leg.m_payReceiveType = payReceive;
                FixedLeg fromMap, fromTree;
                loadFromMap(fromMap, saveToMap(leg));
                loadFromPtree(fromTree, saveToPtree(leg));
                for (const FixedLeg* back : {&fromMap, &fromTree}) {
                    EXPECT_EQ(back->m_frequency, frequency);
                    EXPECT_EQ(back->m_paymentType, paymentType) << FrequencyToString(frequency);
                    EXPECT_EQ(back->m_payReceiveType, payReceive);
                }
            }
        }
    }
    for (int stub = 0; stub <= 8; ++stub) {
        for (int method = 0; method <= 5; ++method) {
            FloatingLeg leg = plainFloatingLeg();
            leg.m_stubType = static_cast<RateStub>(stub);
            leg.m_stubMethod = static_cast<RateStubMethod>(method);
            // The value 7 has no name and would come back as COMP_NONE, so 8 takes its place. Stub
            // values 0 to 6 are used unchanged as the compounding method, and stub values 7 and 8
            // both give 8.
            leg.m_compoundingMethod = static_cast<CompoundingType>(stub == 7 ? 8 : stub);
            FloatingLeg back;
            loadFromMap(back, saveToMap(leg));
            EXPECT_EQ(back.m_stubType, stub);
            EXPECT_EQ(back.m_stubMethod, method);
            EXPECT_EQ(back.m_compoundingMethod, leg.m_compoundingMethod);
        }
    }
    // A default leg has no direction, and no text stands for none.
    EXPECT_NE(thrownText([] { saveToMap(FixedLeg()); }), kez_test::nothingThrown);
}

// --- Round trips ------------------------------------------------------------------------------

struct Form {
    // Selects the stored form for one run of the round trip tests. The name only labels the test.
    const char* name;
    bool tree;
};

class LegRoundTrip : public ::testing::TestWithParam<Form> {
protected:
    // Saves the leg in the form under test and loads it into a leg the caller supplies. Because
    // the target comes from outside, a test can fill it with other values first and see whether
    // loading replaces them. The tree form also passes through JSON text.
    template <typename Leg>
    void restore(const Leg& leg, Leg& back) const {
        if (GetParam().tree)
            loadFromPtree(back, viaJson(saveToPtree(leg)));
        else
            loadFromMap(back, saveToMap(leg));
    }
};

void expectSameRows(const std::vector<DatedAmount>& a, const std::vector<DatedAmount>& b) {
    // A size mismatch has to stop here, since the loop indexes both vectors by the first one's
    // size. A fatal assertion leaves this helper only; the calling test carries on after it.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].GetDate(), b[i].GetDate()) << "row " << i;
        EXPECT_EQ(a[i].GetAmount(), b[i].GetAmount()) << "row " << i;
    }
}

TEST_P(LegRoundTrip, AFixedLegPricesAndPaysTheSame) {
    FixedLeg leg = sampleFixedLeg();
    FixedLeg back;
    restore(leg, back);
    EXPECT_EQ(back.m_currency, "EUR");
    EXPECT_EQ(back.m_faceValues, leg.m_faceValues);
    EXPECT_EQ(back.m_rates, leg.m_rates);
    EXPECT_TRUE(back.m_notionalExchange && back.m_hasInitialExchange && back.m_hasFinalExchange);
    const auto curve = flatCurvePtr(ymd(2025, 1, 15), 0.03);
    const double value = leg.Price(curve);
    // Without this check two legs that both price to zero would satisfy the comparison that
    // follows.
    EXPECT_NE(value, 0.0);
    // Compared without a tolerance: the stored texts restore each double exactly, so the same
    // calculation has to give the same result to the last bit.
    EXPECT_EQ(back.Price(curve), value);
    expectSameRows(back.DatedCashFlows({}, true, 15, true, true, {}), leg.DatedCashFlows({}, true, 15, true, true, {}));
}

TEST_P(LegRoundTrip, AFloatingLegKeepsItsFixingsCalendarAndPrice) {
    FloatingLeg leg = sampleFloatingLeg();
    FloatingLeg back;
    restore(leg, back);
    EXPECT_EQ(back.m_pastFixings, (std::map<Date, double>{{ymd(2025, 1, 15), 0.07}}));
    EXPECT_EQ(back.m_fixingCalendar->HolidayMap(), leg.m_fixingCalendar->HolidayMap());
    // Compared with a freshly built calendar too, because the check above would also hold if both
    // legs had lost their holidays.
    EXPECT_EQ(back.m_fixingCalendar->HolidayMap().at("GBP"), holidayCalendar().HolidayMap().at("GBP"));
    EXPECT_EQ(back.m_fixingCalendar->NonUsdHolidays(), leg.m_fixingCalendar->NonUsdHolidays());
    EXPECT_EQ(back.m_fixingDates.Dates(), leg.m_fixingDates.Dates());
    EXPECT_EQ(back.m_rateEndDates.Dates(), leg.m_rateEndDates.Dates());
    EXPECT_EQ(back.m_tenorSchedule[1].ToString(), "6M");
    EXPECT_EQ(back.m_lastRateEndDate, ymd(2026, 4, 15));
    EXPECT_EQ(back.m_compoundingMethod, COMP_I_AT_IM);
    EXPECT_EQ(back.m_stubMethod, STUBRATE_PREVIOUS);
    EXPECT_EQ(back.m_fixingWeight, 1.5);
    EXPECT_TRUE(back.m_rateFixings);

    EXPECT_EQ(back.m_compoundingFrequency, 4);
    EXPECT_EQ(back.m_eomRule, 1);
    EXPECT_EQ(back.m_indexCompounded, leg.m_indexCompounded);
    EXPECT_EQ(back.m_indexCompoundingFrequency, leg.m_indexCompoundingFrequency);
    EXPECT_EQ(back.m_knownFixings, leg.m_knownFixings);
    EXPECT_EQ(back.m_stubAdjusterRule, Preceding);

    // A second pair is used for pricing, since the sample leg's schedules and conventions were
    // edited after it was built. The copy is restored before either leg is priced, so it starts
    // from the saved state.
    FloatingLeg plain = plainFloatingLeg();
    FloatingLeg plainBack;
    restore(plain, plainBack);
    const auto curve = flatCurvePtr(ymd(2025, 3, 3), 0.03);
    const double value = plain.Price(curve, curve, DIRECT_PROJECTION);
    EXPECT_EQ(plainBack.Price(curve, curve, DIRECT_PROJECTION), value);
    // The first period fixed before the curve date at the stored past fixing plus the margin.
    EXPECT_NEAR(plainBack.m_computedRates.at(0), 0.07 + 0.0015, 1e-15);
    expectSameRows(plainBack.DatedCashFlows({}, false, 15, false, false, {}),
                   plain.DatedCashFlows({}, false, 15, false, false, {}));
}

TEST_P(LegRoundTrip, NullDatesDefaultPeriodsAndEmptyVectorsComeBack) {
    FloatingLeg leg = sampleFloatingLeg();
    leg.m_settlementDate = Date();
    leg.m_lastRateEndDate = Date();
    // Compared further down through periodsToStrings, so the test asks that the default period at
    // the end keeps its place and its text. A reader that dropped it would return one period
    // instead of two.
    leg.m_tenorSchedule = {Period("3M"), Period()}; // a trailing default period
    leg.m_leverages.clear();
    leg.m_pastFixings.clear();
    FloatingLeg back;
    // The target starts with values where the saved leg has none. A reader that skipped empty
    // vectors or null dates would leave these behind, so emptiness has to be stored and applied
    // like any other value.
    back.m_pastFixings = {{ymd(2020, 1, 2), 0.01}};
    back.m_leverages = {2.0};
    back.m_lastRateEndDate = ymd(2020, 1, 2);
    restore(leg, back);
    EXPECT_TRUE(back.m_settlementDate.IsNull());
    EXPECT_TRUE(back.m_lastRateEndDate.IsNull());
    EXPECT_EQ(periodsToStrings(back.m_tenorSchedule), periodsToStrings(leg.m_tenorSchedule));
    EXPECT_TRUE(back.m_leverages.empty());
    EXPECT_TRUE(back.m_pastFixings.empty()) << "a leg saved without past fixings restores none";
}

TEST_P(LegRoundTrip, RangeEndDatesNegativeAndNonFiniteNumbersComeBack) {
    FloatingLeg leg = sampleFloatingLeg();
    leg.m_pastFixings = {{ymd(1901, 1, 1), -0.005}, {ymd(2199, 12, 31), 1e-300}};
    leg.m_maturityDate = ymd(2199, 12, 31);
    // Checked element by element below: a whole-vector comparison would fail even after a perfect
    // round trip, because NaN is unequal to itself.
    leg.m_margins = {-0.0025, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()};
    leg.m_firstFixing = -99.9;
    FloatingLeg back;
    restore(leg, back);
    EXPECT_EQ(back.m_pastFixings, leg.m_pastFixings);
    EXPECT_EQ(back.m_maturityDate, ymd(2199, 12, 31));
    ASSERT_EQ(back.m_margins.size(), 4u);
    EXPECT_EQ(back.m_margins[0], -0.0025);
    EXPECT_TRUE(std::isnan(back.m_margins[1]));
    EXPECT_EQ(back.m_margins[2], std::numeric_limits<double>::infinity());
    EXPECT_EQ(back.m_margins[3], -std::numeric_limits<double>::infinity());
    EXPECT_EQ(back.m_firstFixing, -99.9);
}

// Runs each round trip test once per form, so a new LegRoundTrip test covers the flat key map and
// the tree without further work.
INSTANTIATE_TEST_SUITE_P(Forms, LegRoundTrip, ::testing::Values(Form{"FlatKeyMap", false}, Form{"PropertyTree", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Flat key map readers -----------------------------------------------------------------------

TEST(LegFlatMap, AbsentKeysKeepMembersAndOnlyYIsTrue) {
    FixedLeg leg = sampleFixedLeg();
    // The sample leg has these flags set, so "y" and "true" really change the first two: any text
    // but "Y" counts as false and is not refused. Members whose keys are not in the map stay as
    // they are.
    FlatMap map{{"fi:m_notionalExchange", {"y"}}, {"fi:m_hasInitialExchange", {"true"}}, {"fi:m_hasFinalExchange", {"Y"}}};
    loadFromMap(leg, map);
    EXPECT_FALSE(leg.m_notionalExchange);
    EXPECT_FALSE(leg.m_hasInitialExchange);
    EXPECT_TRUE(leg.m_hasFinalExchange);
    EXPECT_EQ(leg.m_rates, sampleFixedLeg().m_rates);
    EXPECT_EQ(leg.m_frequency, sampleFixedLeg().m_frequency);

    // A map whose common part stands under another prefix restores the flags alone.
    FlatMap moved = saveToMap(sampleFixedLeg(), "x");
    FixedLeg other;
    loadFromMap(other, moved, "x");
    EXPECT_EQ(other.m_faceValues, sampleFixedLeg().m_faceValues);
    // The face value stands under "other_sl", which a leg read under its own prefix "fi" never
    // looks up. The rates are replaced by the single 0.05 and the face values stay.
    const FlatMap rates{{"fi:m_rates", {"0.05"}}, {"other_sl:m_faceValues", {"1"}}};
    FixedLeg partial = sampleFixedLeg();
    loadFromMap(partial, rates);
    EXPECT_EQ(partial.m_rates, std::vector<double>{0.05});
    EXPECT_EQ(partial.m_faceValues, sampleFixedLeg().m_faceValues);
    // A leg never built holds no pay/receive type, which such a map can not leave it without.
    FixedLeg unbuilt;
    EXPECT_NE(thrownText([&] { loadFromMap(unbuilt, rates); }).find("Entry fi_sl:m_payReceiveType is required"),
              std::string::npos);
    // The rates in the map were readable, yet they are not applied either: a failure in the common
    // part leaves the leg's own members untouched too.
    EXPECT_TRUE(unbuilt.m_rates.empty());
}

TEST(LegFlatMap, ScheduleEntriesReplaceWhatTheyNameAndKeepTheRest) {
    FixedLeg leg = sampleFixedLeg();
    const std::vector<Date> dates = leg.m_paymentSchedule.Dates();
    ASSERT_GE(dates.size(), 2u);
    // Dates read from the map replace the old ones. If they were appended, the schedule would hold
    // each date twice.
    loadFromMap(leg, saveToMap(sampleFixedLeg())); // into a leg that holds the same dates already
    EXPECT_EQ(leg.m_paymentSchedule.Dates(), dates);
    loadFromMap(leg, FlatMap{{"fi_sl_s3:m_frontStubCreated", {"Y"}}});
    EXPECT_EQ(leg.m_paymentSchedule.Dates(), dates);
    EXPECT_TRUE(leg.m_paymentSchedule.FrontStubCreated());
    // Depends on the flag set by the load before it. One date replaces the whole list, while the
    // stub flag stays true because this map does not mention it.
    loadFromMap(leg, FlatMap{{"fi_sl_s3:m_dates", {"2030-01-15"}}});
    EXPECT_EQ(leg.m_paymentSchedule.Dates(), std::vector<Date>{ymd(2030, 1, 15)});
    EXPECT_TRUE(leg.m_paymentSchedule.FrontStubCreated());
}

// Each map is the sample leg's with one entry changed; the read fails naming the key and leaves
// the leg exactly as it was.
struct BadEntry {
    // The texts replace everything stored under the key, and the remaining entries stay valid. A
    // failure can therefore only come from this one entry.
    const char* name;
    std::string key;
    Texts texts;
    std::string expected; // part of the failure text
};

class LegFlatMapFailure : public ::testing::TestWithParam<BadEntry> {};

TEST_P(LegFlatMapFailure, NamesTheKeyAndLeavesTheLegAsItWas) {
    const BadEntry& c = GetParam();
    FloatingLeg leg = sampleFloatingLeg();
    FlatMap map = saveToMap(leg);
    map[c.key] = c.texts;
    FloatingLeg target = sampleFloatingLeg();
    // These two members are set apart from the values in the map, so a reader that assigned some
    // members before meeting the bad entry would be noticed in the final comparison.
    target.m_pastFixings = {{ymd(2020, 6, 1), 0.02}};
    target.m_firstFixing = 0.5;
    const FlatMap before = saveToMap(target);
    const std::string text = thrownText([&] { loadFromMap(target, map); });
    EXPECT_NE(text, kez_test::nothingThrown);
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    // Comparing the saved maps covers each stored member at once, including the schedules and the
    // calendar, without naming them here.
    EXPECT_EQ(saveToMap(target), before);
}

// The cases spread over the leg's own members, the common part, the calendar and a schedule,
// because a failure in any of these parts must hold back the others. In OddFixings three texts
// leave the last date without a rate, since fixings are read as pairs of date and rate.
INSTANTIATE_TEST_SUITE_P(
    Entries, LegFlatMapFailure,
    ::testing::Values(
        BadEntry{"Number", "vi:m_firstFixing", {"0.0x1"}, "vi:m_firstFixing"},
        BadEntry{"Integer", "vi:m_eomRule", {"one"}, "vi:m_eomRule"},
        BadEntry{"Margin", "vi:m_margins", {"0.01", "abc"}, "vi:m_margins"},
        BadEntry{"FaceValue", "vi_sl:m_faceValues", {""}, "vi_sl:m_faceValues"},
        BadEntry{"OddFixings", "vi:m_pastFixings", {"2024-01-02", "0.035", "2024-01-03"}, "vi:m_pastFixings"},
        BadEntry{"OneFixingText", "vi:m_pastFixings", {"2024-01-02"}, "vi:m_pastFixings"},
        BadEntry{"FixingRate", "vi:m_pastFixings", {"2024-01-02", "high"}, "vi:m_pastFixings"},
        BadEntry{"FixingDate", "vi:m_pastFixings", {"someday", "0.01"}, "vi:m_pastFixings"},
        BadEntry{"StubType", "vi:m_stubType", {"sideways"}, "Rate Stub is an invalid enumeration: sideways"},
        BadEntry{"PayReceive", "vi_sl:m_payReceiveType", {"lend"}, "vi_sl:m_payReceiveType"},
        BadEntry{"Period", "vi:m_tenorSchedule", {"3M", "3Q"}, "vi:m_tenorSchedule"},
        BadEntry{"EmptyFlag", "vi:m_lastOpenday", {}, "invalid vector subscript (vi:m_lastOpenday)"},
        BadEntry{"CalendarCount", "vi_c1:m_calendarHolder", {"GBP", "9"}, "invalid vector subscript"},
        BadEntry{"Currency", "vi_sl_po:m_currency", {}, "invalid vector subscript"},
        BadEntry{"ScheduleDate", "vi_sl_s3:m_dates", {"2025-01-15", "never"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Property tree readers ----------------------------------------------------------------------

TEST(LegTree, OnlyTheFixingCalendarMayBeAbsent) {
    const ptree full = saveToPtree(sampleFloatingLeg());
    ptree noCalendar = full;
    noCalendar.erase("m_fixingCalendar");
    FloatingLeg leg;
    // The leg is given a calendar first, since an absent child means that the calendar held is
    // kept. The other members are still read from the tree.
    leg.m_fixingCalendar = boost::make_shared<Calendar>(holidayCalendar());
    loadFromPtree(leg, noCalendar);
    EXPECT_EQ(leg.m_fixingCalendar->HolidayMap(), holidayCalendar().HolidayMap());
    EXPECT_EQ(leg.m_pastFixings, sampleFloatingLeg().m_pastFixings);

    // The names are drawn from different parts of the leg: its own members, the common members, a
    // schedule and the currency group. Unlike the flat key map, where an absent key keeps the
    // member, the tree needs these children.
    for (const char* name : {"m_pastFixings", "m_frequency", "m_fixingDates", "m_currency", "m_tenorSchedule"}) {
        ptree missing = full;
        missing.erase(name);
        FloatingLeg target = sampleFloatingLeg();
        // Set to a fixing the tree does not have, so that clearing the old fixings before looking
        // up the child would be seen.
        target.m_pastFixings = {{ymd(2020, 6, 1), 0.02}};
        const FlatMap before = saveToMap(target);
        EXPECT_EQ(kez_test::exceptionWhat([&] { loadFromPtree(target, missing); }),
                  std::string("No such node (") + name + ")");
        EXPECT_EQ(saveToMap(target), before) << name << ": the past fixings are kept when their child is missing";
    }
}

struct BadChild {
    // The path is split at slashes, while failure texts join the names with dots: "m_margins/1" is
    // reported as "m_margins.1".
    const char* name;
    std::string path;
    std::string text;
    std::string expected;
};

class LegTreeFailure : public ::testing::TestWithParam<BadChild> {};

TEST_P(LegTreeFailure, RaisesAndLeavesTheLegAsItWas) {
    const BadChild& c = GetParam();
    ptree tree = saveToPtree(sampleFloatingLeg());
    // Overwrites the text of a node that exists and adds one that does not.
    // "m_pastFixings/2025-01-15" changes the rate of the stored fixing, while
    // "m_pastFixings/someday" adds a second child beside it.
    tree.put(ptree::path_type(c.path, '/'), c.text);
    FloatingLeg target = sampleFloatingLeg();
    target.m_firstFixing = 0.25;
    const FlatMap before = saveToMap(target);
    const std::string text = thrownText([&] { loadFromPtree(target, tree); });
    EXPECT_NE(text, kez_test::nothingThrown);
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    EXPECT_EQ(saveToMap(target), before);
}

// Plain flags and numbers fail with the property tree library's own conversion text, so those
// cases look for the type name. Vector elements and fixings are expected to name the child that
// could not be read.
INSTANTIATE_TEST_SUITE_P(
    Children, LegTreeFailure,
    ::testing::Values(
        BadChild{"Flag", "m_useFirstFixing", "yes", "conversion of data to type \"bool\" failed"},
        BadChild{"Number", "m_fixingSpread", "wide", "conversion of data to type \"double\" failed"},
        BadChild{"StubMethod", "m_stubMethod", "far", "Rate Stub Method is an invalid enumeration: far"},
        BadChild{"Frequency", "m_frequency", "whenever", "m_frequency"},
        BadChild{"Margin", "m_margins/1", "x", "m_margins.1"},
        // A position far beyond the elements present is refused before anything is allocated.
        BadChild{"HugePosition", "m_margins/4000000000", "0.01", "m_margins.4000000000"},
        BadChild{"FixingRate", "m_pastFixings/2025-01-15", "seven", "m_pastFixings.2025-01-15"},
        BadChild{"FixingDate", "m_pastFixings/someday", "0.01", "m_pastFixings"},
        BadChild{"Period", "m_tenorSchedule/0", "3Q", "m_tenorSchedule"},
        BadChild{"CalendarDate", "m_fixingCalendar/members/m_calendarHolder/GBP/0", "never", ""},
        BadChild{"ScheduleFlag", "m_rateEndDates/m_backStubCreated", "maybe", "bool"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LegTree, ACalendarNodeWithoutMembersOrReferenceIsRefused) {
    ptree tree = saveToPtree(sampleFloatingLeg());
    // What is left is the class name alone, with neither contents to read nor a catalogue and
    // handle to look up. That is an error, whereas a calendar node missing altogether keeps the
    // calendar the leg has.
    tree.get_child("m_fixingCalendar").erase("members");
    FloatingLeg target = sampleFloatingLeg();
    const FlatMap before = saveToMap(target);
    EXPECT_NE(thrownText([&] { loadFromPtree(target, tree); }), kez_test::nothingThrown);
    EXPECT_EQ(saveToMap(target), before);
}

TEST(LegTree, FlagsReadAsTheTreeReadsBooleans) {
    ptree tree = saveToPtree(sampleFixedLeg());
    // The tree accepts 0 and 1 as well as true and false, the usual reading of a bool in a
    // property tree. The flat key map differs: there "1" and "true" would both read as false.
    tree.put("m_notionalExchange", "0");
    tree.put("m_hasInitialExchange", "1");
    tree.put("m_hasFinalExchange", "false");
    FixedLeg leg;
    loadFromPtree(leg, tree);
    EXPECT_FALSE(leg.m_notionalExchange);
    EXPECT_TRUE(leg.m_hasInitialExchange);
    EXPECT_FALSE(leg.m_hasFinalExchange);
}

// --- The fixing calendar by reference ------------------------------------------------------------

TEST(LegCalendar, AStoredCalendarNamedByReferenceIsSharedByTheLeg) {
    // The object store is shared by the whole test program, and both calendar tests use the handle
    // "fixing". Naming the catalogue after the running test keeps their entries apart.
    const std::string catalogue =
        std::string("LEG_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const auto stored = boost::make_shared<Calendar>(holidayCalendar());
    GlobalObjectStore->StoreObject("fixing", stored, catalogue);

    ptree tree = saveToPtree(sampleFloatingLeg());
    ptree node;
    // The node names a stored object and carries no members, so the calendar can only come from
    // the store.
    node.put("catalogue", catalogue);
    node.put("handle", "fixing");
    node.put("class", "kez::Calendar");
    tree.put_child("m_fixingCalendar", node);
    FloatingLeg fromTree;
    loadFromPtree(fromTree, tree);
    EXPECT_EQ(fromTree.m_fixingCalendar->HolidayMap(), holidayCalendar().HolidayMap());

    FlatMap map = saveToMap(sampleFloatingLeg());
    // The full contents have to go before the reference is added, so that the entry is a reference
    // alone. Its two texts are the catalogue and then the handle.
    map.erase("vi_c1:m_calendarHolder");
    map["vi_c1:byreference"] = {catalogue, "fixing"};
    FloatingLeg fromMap;
    loadFromMap(fromMap, map);
    EXPECT_EQ(fromMap.m_fixingCalendar->HolidayMap(), holidayCalendar().HolidayMap());
    // Both forms give the leg the stored calendar itself, as the leg that was written held it.
    EXPECT_EQ(fromTree.m_fixingCalendar, stored);
    EXPECT_EQ(fromMap.m_fixingCalendar, stored);
}

// A leg built on its swap's calendar shares it; a calendar the store holds is written in full
// once and restored as one object for both holders.
TEST(LegCalendar, ACalendarSharedByTwoLegsIsWrittenOnceAndRestoredShared) {
    const std::string catalogue =
        std::string("LEG_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const auto shared = boost::make_shared<Calendar>(holidayCalendar());
    GlobalObjectStore->StoreObject("fixing", shared, catalogue);
    FloatingLeg first = sampleFloatingLeg(), second = plainFloatingLeg();
    // Both legs now hold the same pointer, and it is the one registered in the store. That
    // identity is what lets the second leg be written as a reference.
    first.m_fixingCalendar = shared;
    second.m_fixingCalendar = shared;

    // The same list goes to both calls, and through it the second leg learns that the calendar has
    // already been written. The order matters as well: "a" receives the contents and "b" only
    // names them.
    WrittenObjectList written;
    ptree tree;
    tree.add_child("a", first.toPtree(written));
    tree.add_child("b", second.toPtree(written));
    EXPECT_EQ(namesOf(tree.get_child("a.m_fixingCalendar")), (Texts{"catalogue", "handle", "class", "members"}));
    EXPECT_EQ(namesOf(tree.get_child("b.m_fixingCalendar")), (Texts{"catalogue", "handle", "class"}));
    // The flat key map needs a list of its own. The one used for the tree already records the
    // calendar, and the first leg would then be written with a mere reference.
    WrittenObjectList mapWritten;
    FlatMap map = first.toMap(mapWritten, "a");
    mergeFlatMap(map, second.toMap(mapWritten, "b"));
    // The suffix tells the two cases apart: "objinterface" stands beside a full copy and names
    // where it belongs, while "byreference" stands alone in place of the contents.
    EXPECT_EQ(map.at("a_c1:objinterface"), (Texts{catalogue, "fixing"}));
    EXPECT_EQ(map.at("b_c1:byreference"), (Texts{catalogue, "fixing"}));
    EXPECT_EQ(map.count("b_c1:m_calendarHolder"), 0u);

    // Read back with the store holding the calendar: the tree gives both holders the stored calendar
    // itself, the flat key map registers the calendar it reads in full and both hold that one.
    const auto readBoth = [](const ptree& t, const FlatMap& m, FloatingLeg* legs) {
        // Each form has its own record of objects read, and within a form "a" is read before "b",
        // because the reference in "b" may depend on the calendar registered while reading "a".
        // Legs 0 and 1 come from the tree, 2 and 3 from the map.
        WrittenObjectList treeRead, mapRead;
        legs[0].fromPtree(t.get_child("a"), treeRead);
        legs[1].fromPtree(t.get_child("b"), treeRead);
        legs[2].fromMap(m, mapRead, "a");
        legs[3].fromMap(m, mapRead, "b");
    };
    FloatingLeg held[4];
    // The tree legs are read first inside this call. The map read registers a calendar under the
    // same catalogue and handle, so a tree read after it could no longer count on finding the
    // original pointer.
    readBoth(tree, map, held);
    EXPECT_EQ(held[0].m_fixingCalendar, shared);
    EXPECT_EQ(held[1].m_fixingCalendar, shared);
    EXPECT_EQ(held[2].m_fixingCalendar, held[3].m_fixingCalendar);
    // Named in a catalogue the store lacks: the first holder's full copy is registered there and
    // the second holder's reference finds it, so the two share one new calendar.
    for (const char* leg : {"a", "b"}) tree.put(std::string(leg) + ".m_fixingCalendar.catalogue", catalogue + "_tree");
    // The map's catalogue ends in "_map" and the tree's in "_tree", so neither form can find the
    // calendar the other has registered. Both entries must name the same catalogue, or the
    // reference in "b" would have nothing to match.
    map["a_c1:objinterface"] = {catalogue + "_map", "fixing"};
    map["b_c1:byreference"] = {catalogue + "_map", "fixing"};
    FloatingLeg restored[4];
    readBoth(tree, map, restored);
    EXPECT_EQ(restored[0].m_fixingCalendar, restored[1].m_fixingCalendar);
    EXPECT_EQ(restored[2].m_fixingCalendar, restored[3].m_fixingCalendar);
    // A different object proves that the calendar was built from the document and not fetched from
    // the original catalogue. The next line then checks that its contents are equal all the same.
    EXPECT_NE(restored[0].m_fixingCalendar, shared);
    EXPECT_EQ(restored[3].m_fixingCalendar->HolidayMap(), holidayCalendar().HolidayMap());
}

} // namespace

}  // namespace leg_persistence_test
}  // namespace
