// Persistence of the two-leg swaps: the general-swap part, vanilla, basis and cross-currency swaps
// (layouts, texts, round trips that price the same, calendars by reference, bad input) and their
// collections in a calibration set.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kez/curves/SwapCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/ForwardRateAgreement.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/persistence/Persistence.hpp"
#include "kez/swaps/BasisSwap.hpp"
#include "kez/swaps/CrossCurrencySwap.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/swaps/VanillaSwapCurveData.hpp"
#include "support/Expect.hpp"
#include "swaps/BasisFixtures.hpp"
#include "swaps/SwapFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace swap_persistence_test {

namespace {

using boost::property_tree::ptree;
using namespace kez;
using kez_test::flatCurvePtr;
using kez_test::thrownText;
using kez_test::ymd;
using Texts = std::vector<std::string>;

// The date the sample swaps and flat curves start from, a Wednesday. The tests also expect the
// sample basis swap to settle on it and the cross-currency reset schedule to equal
// plainQuarterEnds(), so it has to move together with the shared fixtures.
const Date kStart = ymd(2025, 1, 15);

// Child names in the order they stand in the node, repeats included. A property tree may hold one
// name several times, and the layout test depends on seeing both occurrences of m_currency and its
// neighbours.
Texts namesOf(const ptree& node) {
    Texts names;
    for (const auto& child : node) names.push_back(child.first);
    return names;
}

// The colon is part of the match, so a prefix finds its own members and not those of a longer
// prefix: "vs" matches "vs:m_eomRule" but not "vs_gs:m_bValueAtRefDate". What is returned is the
// text after the colon, so "vs_c2:m_calendarHolder" under "vs_c2" gives "m_calendarHolder".
Texts keysUnder(const FlatMap& map, const std::string& prefix) {
    Texts keys;
    for (const auto& entry : map)
        if (entry.first.compare(0, prefix.size() + 1, prefix + ":") == 0) keys.push_back(entry.first.substr(prefix.size() + 1));
    return keys;
}

// Takes a copy, so the caller's list keeps its order. Flat keys are compared through this because
// their order in the map is not part of the layout, whereas a missing, extra or repeated name
// still shows.
Texts sorted(Texts t) {
    std::sort(t.begin(), t.end());
    return t;
}

// Catalogue name built from the running test, so it can be called only while a test runs:
// GoogleTest has no current test info outside one. The tests here leave what they put in
// GlobalObjectStore there, and a name per test keeps one test's entries apart from another's.
std::string uniqueCatalogue(const char* name) {
    return std::string("SWP_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// A tree through JSON text and back, as a stored document is read.
ptree viaJson(const ptree& tree) {
    // JSON text written by Boost holds each value as a quoted string and read_json gives strings
    // back, so numbers, dates and flags have to survive as text. Repeated child names survive too,
    // which the swaps need because their tree holds m_currency twice.
    std::stringstream text;
    boost::property_tree::write_json(text, tree);
    ptree back;
    boost::property_tree::read_json(text, back);
    return back;
}

// A swap with every persisted part set to something other than its default.
template <typename Swap>
void decorate(Swap& swap) {
    swap.m_discBaseCurveKey = "EUR.DISC";
    swap.m_discTermCurveKey = "USD.DISC";
    swap.m_estBaseCurveKey = "EUR.3M";
    swap.m_estTermCurveKey = "USD.3M";
    swap.m_fxBaseCurveKey = "";
    swap.m_fxTermCurveKey = "USD.FX";
    swap.m_currency = "EUR";
    swap.m_label = "2Y";
    swap.m_risktype = "PV01";
    swap.m_tenor = Period("2Y");
    // Two flows on the same day, ten days after the start, one of them negative: the round trips
    // then cover a repeated date and a sign as well as a plain amount.
    swap.m_additionalFlows = {{kStart + 10, 100.0}, {kStart + 10, -5.5}};
}

// Builds on the plain swap, whose quote is 0.04 and notional 1e6 as the round-trip test expects,
// and then sets the vanilla members. The two adjuster rules and the two frequencies differ from
// each other, so a reader that swapped the fixed and floating entries would be caught.
VanillaSwap sampleVanilla() {
    VanillaSwap swap = kez_test::plainSwap(0.03);
    decorate(swap);
    // Negative on purpose: it tests the sign in both text forms, and it moves the floating
    // payments to two weekdays before each quarter ends, which the closed form in the round-trip
    // test reproduces.
    swap.m_floatPaymentLag = -2;
    swap.m_SwapStartLag = 2;
    // A null date is a value of its own here. It is written as an empty text in both forms and has
    // to read back as null, not as a parse failure.
    swap.m_UnadjustedEndDate = Date();
    swap.m_FixedAdjusterRule = ModifiedFollowing;
    swap.m_FloatAdjusterRule = Preceding;
    swap.m_FixedFrequency = Annual;
    swap.m_FloatingFrequency = Quarterly;
    swap.m_FloatLastOpenday = true;
    return swap;
}

// The floating calendar is replaced by a separate one that closes on 1 May 2025. That day is a
// Thursday, so the added holiday alone makes it a non-business day, and the tests use it to tell
// the two calendars apart after a read.
BasisSwap sampleBasis() {
    kez_test::BasisTerms terms;
    terms.baseMargin = 0.0015;
    BasisSwap swap = terms.build();
    decorate(swap);
    swap.m_floatingCalendar = boost::make_shared<Calendar>();
    swap.m_floatingCalendar->AddHolidays({ymd(2025, 5, 1)});
    swap.m_eomRule = 1;
    swap.m_termLastOpenday = true;
    return swap;
}

// A resettable two-year quarterly swap at FX 1.25 on weekends-only calendars.
CrossCurrencySwap sampleXccy(int resettable = 1) {
    // One calendar object goes into all the calendar arguments. It is not put in the object store,
    // so sharing the pointer does not shorten the output: the layout test expects each of the
    // seven calendar members to be written with its own content.
    const auto cal = boost::make_shared<Calendar>();
    const DayCounter dc(DayCounter::Act365Fixed);
    CrossCurrencySwap swap(kStart, kStart, ymd(2027, 1, 15), cal, dc, 0.001, 1.25, Quarterly, Quarterly, cal, nullptr,
                           nullptr, 1e6, resettable, 0, 0, cal, cal, nullptr, 0, 0, -100.0, -100.0, -100.0, -100.0,
                           ModifiedFollowing, ModifiedFollowing, false, false, true, 0, 0, cal, cal, true, 0, 0, cal,
                           cal, dc);
    decorate(swap);
    // Set after construction, so these two values are data to be carried by the round trip and did
    // not take part in building the legs and the reset schedule.
    swap.m_resettable_daysBackward = -2;
    swap.m_termLegEomRule = 1;
    return swap;
}

// Members of the part that occurs twice in a swap, once below the general-swap part and once below
// the instrument part. In the flat map the prefixes _gs_po and _ci_po keep the two apart; in the
// tree the same four names simply appear twice. The order is the tree order.
const Texts kPriceable{"m_currency", "m_additionalFlows", "m_referenceData", "m_valuationData"};
// The general-swap members in tree order. The tree test compares this sequence as it stands, while
// the flat test sorts it first, so reordering the list breaks only the former.
const Texts kGeneral{"m_discBaseCurveKey", "m_discTermCurveKey", "m_estBaseCurveKey", "m_estTermCurveKey",
                     "m_fxBaseCurveKey",   "m_fxTermCurveKey",   "m_bValueAtRefDate"};

// What one swap class is expected to look like in both forms. The tree keys and the flat prefixes
// are separate lists because the two forms name the same part differently: the tree's m_fixedLeg
// is vs_fi in the flat map.
struct Layout {
    const char* name;
    // A factory and not an object, so each test works on a swap of its own and nothing one test
    // does to it can reach the next.
    std::function<boost::shared_ptr<ObjectInterface>()> make;
    std::string prefix;
    Texts legs;      // tree keys
    Texts legPrefixes;
    Texts calendars; // tree keys, in order
    Texts calendarPrefixes;
    Texts scalars;
    Texts trailing; // children after the scalars
};

// The expected layouts, written out by hand and not derived from the classes, so a renamed, moved
// or dropped member fails a test. Stored documents depend on these names; a change here means that
// the format has changed. Building the table runs no factory, so no swap is created until a test
// asks for one.
std::vector<Layout> layouts() {
    return {
        {"Vanilla", [] { return boost::make_shared<VanillaSwap>(sampleVanilla()); }, "vs",
         {"m_fixedLeg", "m_floatingLeg"}, {"vs_fi", "vs_vi"}, {"m_paymentCalendar", "m_floatingCalendar"},
         {"vs_c2", "vs_c3"},
         {"m_SettlementDate", "m_UnadjustedEndDate", "m_IndexEstimation", "m_FixedLastOpenday", "m_FloatLastOpenday",
          "m_eomRule", "m_SwapStartLag", "m_fixedPaymentLag", "m_floatPaymentLag", "m_FixedFrequency",
          "m_FloatingFrequency", "m_FixedAdjusterRule", "m_FloatAdjusterRule"},
         {}},
        {"Basis", [] { return boost::make_shared<BasisSwap>(sampleBasis()); }, "bs", {"m_baseLeg", "m_termLeg"},
         {"bs_vb", "bs_vt"}, {"m_paymentCalendar", "m_floatingCalendar"}, {"bs_c2", "bs_c3"},
         {"m_settlementDate", "m_baseLastOpenday", "m_termLastOpenday", "m_eomRule"},
         {}},
        {"CrossCurrency", [] { return boost::make_shared<CrossCurrencySwap>(sampleXccy()); }, "xs",
         {"m_baseLeg", "m_termLeg"}, {"xs_vb", "xs_vt"},
         {"m_basepaymentCalendar", "m_basefloatingCalendar", "m_termpaymentCalendar", "m_termfloatingCalendar",
          "m_resettable_calendarBackward", "m_resettable_calendarBaseForward", "m_resettable_calendarExternalForward"},
         {"xs_c2", "xs_c3", "xs_c4", "xs_c5", "xs_c6", "xs_c7", "xs_c8"},
         {"m_settlementDate", "m_baseLastOpenday", "m_termLastOpenday", "m_baseLegEomRule", "m_termLegEomRule",
          "m_resettable", "m_resettable_daysBackward", "m_resettable_daysBaseCcyForward", "m_baseFrequency",
          "m_termFrequency"},
         {"m_resetSchedule"}},
    };
}

class SwapLayout : public ::testing::TestWithParam<Layout> {};

// Flat key map with an empty prefix: the own members under the class prefix, the parts, legs and
// calendars under their sub-prefixes, nothing else.
TEST_P(SwapLayout, FlatKeysStandUnderTheClassPrefixes) {
    const Layout& l = GetParam();
    const FlatMap map = saveToMap(*l.make());
    // Just the swap's own scalars may stand directly under the class prefix. Since both sides are
    // sorted and compared whole, a new persisted member fails here until it is added to the table.
    EXPECT_EQ(sorted(keysUnder(map, l.prefix)), sorted(l.scalars));
    EXPECT_EQ(sorted(keysUnder(map, l.prefix + "_gs")), sorted(kGeneral));
    EXPECT_EQ(sorted(keysUnder(map, l.prefix + "_gs_po")), sorted(kPriceable));
    EXPECT_EQ(sorted(keysUnder(map, l.prefix + "_ci")), sorted(Texts{"m_tenor", "m_label", "m_risktype"}));
    EXPECT_EQ(sorted(keysUnder(map, l.prefix + "_ci_po")), sorted(kPriceable));
    // A leg's content is not checked member by member here; the test asks only that its _sl part
    // has written something. The leg prefix is streamed so that a failure tells which leg was
    // empty.
    for (const auto& leg : l.legPrefixes) EXPECT_FALSE(keysUnder(map, leg + "_sl").empty()) << leg;
    // Calendars that the store does not hold: their own entries, without a marker.
    for (const auto& calendar : l.calendarPrefixes) {
        EXPECT_EQ(keysUnder(map, calendar), Texts{"m_calendarHolder"}) << calendar;
        EXPECT_EQ(map.count(calendar + ":objinterface") + map.count(calendar + ":byreference"), 0u);
    }
    // Every key belongs to one of the parts named above.
    Texts prefixes{l.prefix + ":", l.prefix + "_gs", l.prefix + "_ci"};
    // The class prefix above carries its colon and the others do not. A bare "vs" would match each
    // key of the map and make the check empty, while "vs_gs" has to stay open at the end so that
    // it also covers nested parts such as "vs_gs_po:m_currency".
    for (const auto& p : l.legPrefixes) prefixes.push_back(p);
    for (const auto& p : l.calendarPrefixes) prefixes.push_back(p);
    // The reset schedule is the one trailing part in the table, and its flat keys stand under _s6,
    // for instance xs_s6 for the cross-currency swap.
    if (!l.trailing.empty()) prefixes.push_back(l.prefix + "_s6");
    for (const auto& entry : map)
        EXPECT_TRUE(std::any_of(prefixes.begin(), prefixes.end(),
                                [&](const std::string& p) { return entry.first.compare(0, p.size(), p) == 0; }))
            << entry.first;
}

TEST_P(SwapLayout, TreeChildrenStandInTheSchemesOrder) {
    const Layout& l = GetParam();
    const ptree tree = saveToPtree(*l.make());
    // The expected order is put together from the parts: priceable, general, priceable again, the
    // three instrument members, then legs, calendars, scalars and what trails them. The base parts
    // have no node of their own in the tree, which is why their names run on in one list and the
    // first four come back.
    Texts expected = kPriceable;
    expected.insert(expected.end(), kGeneral.begin(), kGeneral.end());
    expected.insert(expected.end(), kPriceable.begin(), kPriceable.end());
    for (const char* name : {"m_label", "m_risktype", "m_tenor"}) expected.push_back(name);
    for (const auto* part : {&l.legs, &l.calendars, &l.scalars, &l.trailing})
        expected.insert(expected.end(), part->begin(), part->end());
    EXPECT_EQ(namesOf(tree), expected);
    // A leg is written inline; a calendar as a member node.
    EXPECT_EQ(tree.get_child(l.legs[0]).count("members") + tree.get_child(l.legs[0]).count("class"), 0u);
    // Two children mean that the calendar is not in the object store. A stored one would have
    // catalogue and handle in front of these, as the calendar tests below show.
    EXPECT_EQ(namesOf(tree.get_child(l.calendars[0])), (Texts{"class", "members"}));
    EXPECT_EQ(tree.get<std::string>(l.calendars[0] + ".class"), "kez::Calendar");
}

INSTANTIATE_TEST_SUITE_P(Classes, SwapLayout, ::testing::ValuesIn(layouts()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GeneralSwapPersistence, OwnFormWithPrefixesAndFlagTexts) {
    VanillaSwap swap = sampleVanilla();
    swap.m_bValueAtRefDate = true;
    WrittenObjectList list;
    // The qualified call runs the general-swap writer alone instead of the vanilla swap's own.
    // With an empty prefix it falls back to its own "gs", so the keys read "gs:m_fxTermCurveKey"
    // and not "vs_gs:m_fxTermCurveKey".
    const FlatMap own = swap.GeneralSwap::toMap(list, "");
    EXPECT_EQ(sorted(keysUnder(own, "gs")), sorted(kGeneral));
    EXPECT_EQ(sorted(keysUnder(own, "gs_po")), sorted(kPriceable));
    EXPECT_EQ(own.at("gs:m_bValueAtRefDate"), Texts{"Y"});
    EXPECT_EQ(own.at("gs:m_fxTermCurveKey"), Texts{"USD.FX"});

    // A prefix that is given takes the place of the class prefix: with "s" the parts stand under
    // "s_gs" and "s_ci" where saveToMap gives "vs_gs" and "vs_ci".
    const FlatMap map = swap.toMap(list, "s");
    for (const char* key : {"s_gs:m_discBaseCurveKey", "s_gs_po:m_currency", "s_ci:m_label", "s_ci_po:m_currency"})
        EXPECT_EQ(map.count(key), 1u) << key;
    const ptree tree = saveToPtree(swap);
    EXPECT_EQ(tree.get<std::string>("m_bValueAtRefDate"), "true");
    // Both priceable parts write m_currency into the same node, so the count is two. Code that
    // looks the name up by path gets the first of them.
    EXPECT_EQ(tree.count("m_currency"), 2u);

    // In the flat form a flag is true for exactly "Y"; "y" and "Yes" read as false and raise
    // nothing. The saved flag is true, so a false result comes from the changed text. Each case
    // loads into a fresh swap, so no earlier result carries over.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, bool>>{{"Y", true}, {"y", false}, {"Yes", false}}) {
        FlatMap m = saveToMap(swap);
        m["vs_gs:m_bValueAtRefDate"] = {text};
        VanillaSwap back;
        loadFromMap(back, m);
        EXPECT_EQ(back.m_bValueAtRefDate, expected) << text;
    }
    ptree one = tree;
    // The tree form writes "true" but also takes "1", as Boost's own bool conversion does. A text
    // it cannot convert raises an error there, unlike the flat form; the TreeFlag case below
    // covers that with "yes".
    one.put("m_bValueAtRefDate", "1");
    VanillaSwap back;
    loadFromPtree(back, one);
    EXPECT_TRUE(back.m_bValueAtRefDate);
}

// --- Round trips --------------------------------------------------------------------------------

struct Form {
    // Becomes the last part of the generated test name, so it has to be unique within the suite
    // and consist of letters, digits and underscores.
    const char* name;
    // True selects the property tree, sent through JSON text on the way; false selects the flat
    // key map, handed over directly.
    bool tree;
};

class SwapRoundTrip : public ::testing::TestWithParam<Form> {
protected:
    // Loads into a swap the caller already has, so it can also put a changed swap back to its
    // saved state, as the vanilla test does after a bump.
    template <typename Swap>
    void restore(const Swap& swap, Swap& back) const {
        if (GetParam().tree)
            loadFromPtree(back, viaJson(saveToPtree(swap)));
        else
            loadFromMap(back, saveToMap(swap));
    }
};

// Expects a swap that went through decorate(): several checks compare with the literals set there,
// such as "EUR" and "2Y", and not with the saved swap. A value lost before saving would leave both
// swaps equal and still fail here. Change the literals in both places together.
template <typename Swap>
void expectSameGeneralParts(const Swap& back, const Swap& swap) {
    EXPECT_EQ(back.m_discBaseCurveKey, swap.m_discBaseCurveKey);
    EXPECT_EQ(back.m_estTermCurveKey, swap.m_estTermCurveKey);
    EXPECT_EQ(back.m_fxBaseCurveKey, "");
    EXPECT_EQ(back.m_fxTermCurveKey, swap.m_fxTermCurveKey);
    EXPECT_EQ(back.m_currency, "EUR");
    EXPECT_EQ(back.m_label, "2Y");
    EXPECT_EQ(back.m_tenor.ToString(), "2Y");
    EXPECT_EQ(back.m_additionalFlows, swap.m_additionalFlows);
}

// The restored swap prices its legs as the saved one does; the plain swap's value also against
// the closed form of a fixed leg against a floating leg on one flat curve (the floating leg
// telescopes to 1 - DF(end) per unit of notional).
TEST_P(SwapRoundTrip, VanillaSwapKeepsItsMembersAndPrice) {
    VanillaSwap swap = sampleVanilla();
    VanillaSwap back;
    restore(swap, back);
    expectSameGeneralParts(back, swap);
    EXPECT_EQ(back.m_floatPaymentLag, -2);
    EXPECT_EQ(back.m_SwapStartLag, 2);
    EXPECT_TRUE(back.m_UnadjustedEndDate.IsNull());
    EXPECT_EQ(back.m_FixedAdjusterRule, ModifiedFollowing);
    EXPECT_EQ(back.m_FloatAdjusterRule, Preceding);
    EXPECT_EQ(back.m_FixedFrequency, Annual);
    EXPECT_TRUE(back.m_FloatLastOpenday);
    EXPECT_EQ(back.m_SettlementDate, swap.m_SettlementDate);
    EXPECT_EQ(back.m_fixedLeg->m_rates, swap.m_fixedLeg->m_rates);
    // The quote and notional come back with the legs, and a bump moves the restored swap's rate.
    EXPECT_EQ(back.Quote(), 0.04);
    EXPECT_EQ(back.Notional(), 1e6);
    // The bump is added to the quote and has to reach the fixed leg's rates as well: 0.04 + 0.001
    // = 0.041 in both. A restored swap whose quote was detached from its legs would change one and
    // not the other.
    back.Bump(0.001);
    EXPECT_DOUBLE_EQ(back.Quote(), 0.041);
    EXPECT_DOUBLE_EQ(back.m_fixedLeg->m_rates.back(), 0.041);
    // Reading the saved swap again undoes the bump. Without this the price below would be taken at
    // 0.041 and differ from the original's at 0.04.
    restore(swap, back);

    const auto curve = flatCurvePtr(kStart, 0.03);
    const double value = swap.NPV(curve, curve, curve);
    // Exact equality is intended. The same numbers through the same arithmetic give the same
    // result, so any digit lost when a rate, notional or date fraction was written shows up here.
    EXPECT_EQ(back.NPV(curve, curve, curve), value);
    // The floating leg pays its quarters two weekdays before they end (the lag of -2): each simple
    // forward N (DF(s)/DF(e) - 1) is discounted there.
    const std::vector<Date> q = kez_test::plainQuarterEnds();
    // Steps back a day at a time and counts only days that are not weekend days, whose numbers are
    // 1 and 7. From Tuesday 15 April 2025 it counts Monday the 14th, passes over Sunday and
    // Saturday, and stops on Friday the 11th.
    const auto twoWeekdaysBefore = [](Date d) {
        for (int n = 0; n < 2;) {
            d = d + (-1);
            if (d.Weekday() != 1 && d.Weekday() != 7) ++n;
        }
        return d;
    };
    // Floating value per unit of notional. The first date in q is the start, so periods begin at
    // index 1. Paid at the period end, a term would reduce to DF(s) - DF(e) and the sum would
    // telescope; with the earlier payment dates it does not, hence the loop.
    double floating = 0.0;
    for (std::size_t i = 1; i < q.size(); ++i)
        floating += (kez_test::flatDf(0.03, kStart, q[i - 1]) / kez_test::flatDf(0.03, kStart, q[i]) - 1.0) *
                    kez_test::flatDf(0.03, kStart, twoWeekdaysBefore(q[i]));
    // Floating minus fixed, so the swap receives the floating leg and pays 0.04 on the annuity.
    // The fixed payments carry no such lag and are discounted on the period dates themselves.
    const double closedForm = 1e6 * (floating - 0.04 * kez_test::flatAnnuity(0.03, q));
    EXPECT_NEAR(back.NPV(curve, curve, curve), closedForm, 1e-6);
}

TEST_P(SwapRoundTrip, BasisSwapKeepsItsCalendarsAndPrice) {
    BasisSwap swap = sampleBasis();
    BasisSwap back;
    restore(swap, back);
    expectSameGeneralParts(back, swap);
    EXPECT_EQ(back.m_eomRule, 1);
    EXPECT_TRUE(back.m_termLastOpenday);
    EXPECT_FALSE(back.m_baseLastOpenday);
    EXPECT_EQ(back.m_settlementDate, kStart);
    ASSERT_TRUE(back.m_paymentCalendar && back.m_floatingCalendar);
    // The two members held different, unstored calendars, so they must come back as different
    // objects. The next two checks show that they also did not change places: the 1 May holiday
    // belongs to the floating calendar alone.
    EXPECT_NE(back.m_paymentCalendar, back.m_floatingCalendar);
    EXPECT_FALSE(back.m_floatingCalendar->IsBusinessDay(ymd(2025, 5, 1)));
    EXPECT_TRUE(back.m_paymentCalendar->IsBusinessDay(ymd(2025, 5, 1)));
    // Estimation and discounting use different rates, 3.1% and 2.8%, so that the two curves play
    // different parts in the value.
    const auto est = flatCurvePtr(kStart, 0.031), disc = flatCurvePtr(kStart, 0.028);
    const double value = swap.Price(est, disc, est, disc, 1.0);
    // Guards the next comparison: if the value were zero, a restored swap that had lost its legs
    // could still match it.
    EXPECT_NE(value, 0.0);
    EXPECT_EQ(back.Price(est, disc, est, disc, 1.0), value);
}

TEST_P(SwapRoundTrip, CrossCurrencySwapKeepsItsResetsAndPrice) {
    const CrossCurrencySwap swap = sampleXccy();
    CrossCurrencySwap back;
    restore(swap, back);
    expectSameGeneralParts(back, swap);
    EXPECT_EQ(back.m_resettable, 1);
    EXPECT_EQ(back.m_resettable_daysBackward, -2);
    EXPECT_EQ(back.m_termLegEomRule, 1);
    EXPECT_EQ(back.m_baseFrequency, Quarterly);
    EXPECT_EQ(back.m_resetSchedule.Dates(), kez_test::plainQuarterEnds());
    // Neither the original nor the restored swap has been priced yet: pricing resets notionals.
    CrossCurrencySwap original = swap;
    // Fresh copies of both legs, so that the notional resets made while pricing this swap write to
    // neither leg of the const sample.
    original.m_baseLeg = boost::make_shared<FloatingLeg>(*swap.m_baseLeg);
    original.m_termLeg = boost::make_shared<FloatingLeg>(*swap.m_termLeg);
    const auto b = flatCurvePtr(kStart, 0.03), t = flatCurvePtr(kStart, 0.012);
    // Priced at a rate of 1.3 although the swap was built at 1.25, which makes the notional resets
    // work from a rate other than the initial one.
    const double value = original.Price(b, b, t, t, 1.3, b, t);
    EXPECT_NE(value, 0.0);
    EXPECT_EQ(back.Price(b, b, t, t, 1.3, b, t), value);
}

TEST_P(SwapRoundTrip, TheLastRoundTripChangesNothing) {
    for (const auto& layout : layouts()) {
        const auto swap = layout.make();
        // The empty object is made from the type info alone, as when a stored document names its
        // class, and is then filled through the base interface. This covers the registration of
        // each class along with its reader.
        const auto back = createPersistentObject(swap->GetTypeInfo());
        if (GetParam().tree) {
            loadFromPtree(*back, viaJson(saveToPtree(*swap)));
            // Saving what was just read must give the same document. That covers every member the
            // swap writes, including those the price and member checks above do not look at, and
            // for the tree it covers the order of the children too.
            EXPECT_EQ(saveToPtree(*back), saveToPtree(*swap)) << layout.name;
        } else {
            loadFromMap(*back, saveToMap(*swap));
            EXPECT_EQ(saveToMap(*back), saveToMap(*swap)) << layout.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, SwapRoundTrip, ::testing::Values(Form{"FlatKeyMap", false}, Form{"PropertyTree", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Calendars --------------------------------------------------------------------------------------

// One stored calendar in both calendar members: in full under the first member's key, by
// reference under the second's; both come back as one object.
TEST(SwapCalendars, OneStoredCalendarIsWrittenOnceAndRestoredShared) {
    BasisSwap swap = sampleBasis();
    const auto calendar = swap.m_floatingCalendar;
    // Both members now hold the same pointer. The writer goes through the payment calendar first,
    // so that one carries the content and the floating calendar becomes the reference.
    swap.m_paymentCalendar = calendar;
    const std::string catalogue = uniqueCatalogue("c");
    // Being in the store is what makes the by-reference form possible: catalogue and handle give
    // the calendar a name that the second mention can use. The calendar has to be stored before
    // the swap is saved.
    GlobalObjectStore->StoreObject("target", calendar, catalogue);

    const ptree tree = saveToPtree(swap);
    EXPECT_EQ(namesOf(tree.get_child("m_paymentCalendar")), (Texts{"catalogue", "handle", "class", "members"}));
    EXPECT_EQ(namesOf(tree.get_child("m_floatingCalendar")), (Texts{"catalogue", "handle", "class"}));
    const FlatMap map = saveToMap(swap);
    EXPECT_EQ(map.at("bs_c2:objinterface"), (Texts{catalogue, "target"}));
    EXPECT_EQ(map.at("bs_c3:byreference"), (Texts{catalogue, "target"}));
    // The reference is the sole entry under this prefix; no m_calendarHolder stands beside it that
    // could disagree with the full copy.
    EXPECT_EQ(keysUnder(map, "bs_c3"), Texts{"byreference"});

    BasisSwap fromTree, fromMap;
    loadFromPtree(fromTree, tree);
    loadFromMap(fromMap, map);
    for (const BasisSwap* back : {&fromTree, &fromMap}) {
        // Compares the pointers, not the contents: two equal calendars would fail. The holiday
        // check that follows makes sure that the shared object is the saved calendar and not an
        // empty one.
        EXPECT_EQ(back->m_paymentCalendar, back->m_floatingCalendar);
        EXPECT_FALSE(back->m_paymentCalendar->IsBusinessDay(ymd(2025, 5, 1)));
    }
}

// A calendar child the tree lacks keeps the calendar the swap holds and the members after it read.
TEST(SwapCalendars, AnAbsentCalendarKeepsTheSwapsOwn) {
    BasisSwap swap = sampleBasis();
    // A null calendar is left out of the tree altogether, not written as an empty node, so its
    // absence is a normal case for the reader.
    swap.m_floatingCalendar.reset();
    const ptree tree = saveToPtree(swap);
    EXPECT_EQ(tree.count("m_floatingCalendar"), 0u);
    BasisSwap back;
    const auto own = back.m_floatingCalendar;
    loadFromPtree(back, tree);
    EXPECT_EQ(back.m_floatingCalendar, own);
    // m_eomRule stands after the calendars in the tree, so its value of 1 shows that the reader
    // went on past the missing child.
    EXPECT_EQ(back.m_eomRule, 1);

    CrossCurrencySwap xccy = sampleXccy(0);
    xccy.m_resettable_calendarBackward.reset();
    xccy.m_resettable_calendarBaseForward.reset();
    xccy.m_resettable_calendarExternalForward.reset();
    const ptree xtree = saveToPtree(xccy);
    for (const char* name : {"m_resettable_calendarBackward", "m_resettable_calendarBaseForward",
                             "m_resettable_calendarExternalForward"})
        EXPECT_EQ(xtree.count(name), 0u) << name;
    CrossCurrencySwap xback;
    // Keeps the pointer the new swap started with. The check after the load compares it by
    // identity, so a reader that put a new default calendar in its place would fail.
    const auto backward = xback.m_resettable_calendarBackward;
    loadFromPtree(xback, xtree);
    EXPECT_EQ(xback.m_resettable_calendarBackward, backward);
    EXPECT_EQ(xback.m_termFrequency, Quarterly);
}

// --- Texts and lenient reads the layouts fix ---------------------------------------------------------

TEST(SwapTexts, NumbersDatesAndLagsAsWritten) {
    const VanillaSwap swap = sampleVanilla();
    const FlatMap map = saveToMap(swap);
    const ptree tree = saveToPtree(swap);
    EXPECT_EQ(map.at("vs:m_floatPaymentLag"), Texts{"-2"});
    EXPECT_EQ(tree.get<std::string>("m_floatPaymentLag"), "-2");
    EXPECT_EQ(map.at("vs:m_UnadjustedEndDate"), Texts{""});
    EXPECT_EQ(tree.get<std::string>("m_UnadjustedEndDate"), "");
    // The expected texts for dates, rules and frequencies come from the library's own conversion
    // functions, so these checks fix which conversion is used. The lags and flags around them are
    // fixed letter by letter.
    EXPECT_EQ(map.at("vs:m_SettlementDate"), Texts{swap.m_SettlementDate.ToString("-")});
    EXPECT_EQ(map.at("vs:m_FloatAdjusterRule"), Texts{DateAdjusterRuleToString(Preceding)});
    EXPECT_EQ(map.at("vs:m_FixedFrequency"), Texts{FrequencyToString(Annual)});
    // A flag has a different text in each form: "Y" in the flat map and "true" in the tree.
    EXPECT_EQ(map.at("vs:m_FloatLastOpenday"), Texts{"Y"});
    EXPECT_EQ(tree.get<std::string>("m_FloatLastOpenday"), "true");

    const FlatMap xmap = saveToMap(sampleXccy());
    EXPECT_EQ(xmap.at("xs:m_resettable_daysBackward"), Texts{"-2"});
    EXPECT_FALSE(keysUnder(xmap, "xs_s6").empty());
}

TEST(SwapTexts, PaymentLagsMayBeAbsentFromTheTree) {
    ptree tree = saveToPtree(sampleVanilla());
    tree.erase("m_floatPaymentLag");
    tree.erase("m_fixedPaymentLag");
    VanillaSwap back;
    // Three different values make the outcome clear: the saved lag was -2, the target holds 5, and
    // the result must be 0. An absent lag therefore resets the member; it does not keep what was
    // there. Other scalars are required in the tree, such as m_SwapStartLag, whose absence raises
    // an error.
    back.m_floatPaymentLag = 5;
    loadFromPtree(back, tree);
    EXPECT_EQ(back.m_floatPaymentLag, 0);
    EXPECT_EQ(back.m_fixedPaymentLag, 0);
}

TEST(SwapTexts, AbsentFlatKeysKeepTheirMembers) {
    FlatMap map = saveToMap(sampleVanilla());
    // One key each from the swap's own members, the general part and the instrument part. In the
    // flat form a missing key means "leave the member alone", which is the opposite of the tree,
    // where the same curve keys and label are required.
    for (const char* key : {"vs:m_SwapStartLag", "vs_gs:m_discTermCurveKey", "vs_ci:m_label"}) map.erase(key);
    VanillaSwap back;
    back.m_SwapStartLag = 7;
    back.m_discTermCurveKey = "kept";
    back.m_label = "mine";
    loadFromMap(back, map);
    EXPECT_EQ(back.m_SwapStartLag, 7);
    EXPECT_EQ(back.m_discTermCurveKey, "kept");
    EXPECT_EQ(back.m_label, "mine");
    // A key that was not erased is still read, so the kept values above do not come from a load
    // that did nothing.
    EXPECT_EQ(back.m_floatPaymentLag, -2);
}

// A swap read into one that rebuilds its legs from the terms it was built from prices the legs
// read, not the old ones.
TEST(SwapTexts, ASwapReadIntoABuiltOnePricesTheLegsRead) {
    VanillaSwap cheap = kez_test::plainSwap(0.03, 0.01);
    const auto curve = flatCurvePtr(kStart, 0.03);
    // Priced once before the load, so that anything the swap builds or keeps for its first
    // valuation exists by then and would show if it outlived the read.
    const double before = cheap.NPV(curve, curve, curve);
    const VanillaSwap dear = sampleVanilla();
    loadFromPtree(cheap, saveToPtree(dear));
    // The sample is const, so it is priced through a copy.
    VanillaSwap copy = dear;
    EXPECT_NE(cheap.NPV(curve, curve, curve), before);
    EXPECT_EQ(cheap.NPV(curve, curve, curve), copy.NPV(curve, curve, curve));
}

// --- Bad input -----------------------------------------------------------------------------------

struct BadSwapInput {
    const char* name;
    // Receives both forms, but each case changes exactly one of them. The test finds out which by
    // comparing the map with a clean copy; a case that changed both would run on the map only.
    std::function<void(FlatMap&, ptree&)> spoil;
    // A part of the error text, not the whole of it, so the wording around the key may change
    // without breaking the case.
    const char* expected;
};

// Names starting with Flat spoil the map and those starting with Tree spoil the tree. Erasing a
// node is a case only for the tree, because a missing flat key is allowed. Some lists are good up
// to their last entry, such as the rates "0.04", "x": the failure then comes after part of the
// list has been read.
std::vector<BadSwapInput> badInputs() {
    return {
        {"FlatLag", [](FlatMap& m, ptree&) { m["vs:m_SwapStartLag"] = {"3x"}; }, "vs:m_SwapStartLag"},
        {"FlatEmptyList", [](FlatMap& m, ptree&) { m["vs:m_eomRule"] = {}; }, "invalid vector subscript"},
        {"FlatFrequency", [](FlatMap& m, ptree&) { m["vs:m_FloatingFrequency"] = {"sometimes"}; },
         "'sometimes' is an invalid Frequency"},
        {"FlatRule", [](FlatMap& m, ptree&) { m["vs:m_FixedAdjusterRule"] = {"sideways"}; }, "vs:m_FixedAdjusterRule"},
        {"FlatDate", [](FlatMap& m, ptree&) { m["vs:m_SettlementDate"] = {"2025-13-45"}; }, "vs:m_SettlementDate"},
        {"FlatLegRate", [](FlatMap& m, ptree&) { m["vs_fi:m_rates"] = {"0.04", "x"}; }, "vs_fi:m_rates"},
        {"FlatTenor", [](FlatMap& m, ptree&) { m["vs_ci:m_tenor"] = {"2Q"}; }, "vs_ci:m_tenor"},
        {"FlatScheduleDate", [](FlatMap& m, ptree&) { m["vs_fi_sl_s3:m_dates"] = {"2025-01-15", "someday"}; },
         "vs_fi_sl_s3:m_dates"},
        {"FlatUnknownCalendar", [](FlatMap& m, ptree&) { m["vs_c3:byreference"] = {"SWP_nowhere", "nothing"}; },
         "nothing"},
        {"TreeStartLag", [](FlatMap&, ptree& t) { t.erase("m_SwapStartLag"); }, "No such node (m_SwapStartLag)"},
        {"TreeLagText", [](FlatMap&, ptree& t) { t.put("m_fixedPaymentLag", "two"); }, "m_fixedPaymentLag"},
        {"TreeCurveKey", [](FlatMap&, ptree& t) { t.erase("m_estTermCurveKey"); }, "No such node (m_estTermCurveKey)"},
        {"TreeFlag", [](FlatMap&, ptree& t) { t.put("m_FixedLastOpenday", "yes"); },
         "conversion of data to type \"bool\" failed"},
        {"TreeLeg", [](FlatMap&, ptree& t) { t.erase("m_floatingLeg"); }, "No such node (m_floatingLeg)"},
        {"TreeLegValue", [](FlatMap&, ptree& t) { t.put("m_fixedLeg.m_rates.0", "lots"); }, "m_rates.0"},
        {"TreeDamagedCalendar", [](FlatMap&, ptree& t) { t.put_child("m_floatingCalendar.members", ptree()); },
         "m_calendarHolder"},
        {"TreeLabel", [](FlatMap&, ptree& t) { t.erase("m_label"); }, "No such node (m_label)"},
        {"TreeScheduleDate", [](FlatMap&, ptree& t) { t.put("m_fixedLeg.m_paymentSchedule.m_dates.1", "someday"); },
         "Entry m_dates: \"someday\" is not a date"},
        {"TreeScheduleFlag", [](FlatMap&, ptree& t) { t.put("m_floatingLeg.m_fixingDates.m_backStubCreated", "perhaps"); },
         "(m_backStubCreated)"},
    };
}

class SwapBadInput : public ::testing::TestWithParam<BadSwapInput> {};

// Every failure names its key and leaves the swap read into exactly as it was.
TEST_P(SwapBadInput, RaisesNamingTheKeyAndLeavesTheSwapWhole) {
    FlatMap map = saveToMap(sampleVanilla());
    ptree tree = saveToPtree(sampleVanilla());
    const FlatMap cleanMap = map;
    GetParam().spoil(map, tree);
    // Differs from the saved sample in quote, label and currency, so a value that was copied
    // before the failure would show in the comparison with the state taken below.
    VanillaSwap target = kez_test::plainSwap(0.02, 0.05);
    target.m_label = "untouched";
    target.m_currency = "GBP";
    const auto fixedLeg = target.m_fixedLeg;
    const FlatMap before = saveToMap(target);
    const std::string text = map != cleanMap ? thrownText([&] { loadFromMap(target, map); })
                                             : thrownText([&] { loadFromPtree(target, tree); });
    EXPECT_NE(text.find(GetParam().expected), std::string::npos) << text;
    EXPECT_EQ(saveToMap(target), before);
    // The leg must be the same object, not merely an equal one. Other code may hold this pointer,
    // and a failed load must not detach it.
    EXPECT_EQ(target.m_fixedLeg, fixedLeg);
}

INSTANTIATE_TEST_SUITE_P(Cases, SwapBadInput, ::testing::ValuesIn(badInputs()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SwapBadInputs, CrossCurrencyFrequencyAndBasisFlag) {
    ptree tree = saveToPtree(sampleXccy());
    // In the tree the frequency comes near the end, long after m_label. The label that is still
    // empty afterwards shows that the members read successfully before the error were not written
    // to the swap.
    tree.put("m_baseFrequency", "fortnightly-ish");
    CrossCurrencySwap xccy;
    EXPECT_NE(thrownText([&] { loadFromPtree(xccy, tree); }).find("'fortnightly-ish' is an invalid Frequency"),
              std::string::npos);
    EXPECT_EQ(xccy.m_label, "");

    FlatMap map = saveToMap(sampleBasis());
    // The same text that the tree refuses is accepted here and reads as false. The sample's flag
    // was true, so the result follows the text and not the saved value.
    map["bs:m_termLastOpenday"] = {"yes"};
    BasisSwap basis;
    loadFromMap(basis, map);
    EXPECT_FALSE(basis.m_termLastOpenday);
}

// --- Calibration sets holding swaps ------------------------------------------------------------------

TEST(SwapCollections, ASetOfSwapsRoundTripsInBothForms) {
    CalibrationSet set;
    set.add(boost::make_shared<VanillaSwap>(sampleVanilla()));
    set.add(boost::make_shared<VanillaSwap>(kez_test::plainSwap(0.03, 0.035)));
    set.add(boost::make_shared<BasisSwap>(sampleBasis()));
    set.add(boost::make_shared<CrossCurrencySwap>(sampleXccy()));

    const FlatMap map = saveToMap(set);
    // In the flat map a collection is a count under its name, and its elements follow under
    // numbered prefixes that begin at 1: cs_vs1 and cs_vs2 for the two vanilla swaps. The tree
    // numbers the same elements from 0 and writes no count.
    EXPECT_EQ(map.at("cs:m_vanillaSwapObjects"), Texts{"2"});
    EXPECT_EQ(map.at("cs:m_basisSwapObjects"), Texts{"1"});
    EXPECT_EQ(map.at("cs:m_xccySwapObjects"), Texts{"1"});
    for (const char* key : {"cs_vs1:m_SettlementDate", "cs_vs2_fi_sl:m_faceValues", "cs_bs1:m_eomRule",
                            "cs_xs1_vt:m_useFirstFixing"})
        EXPECT_EQ(map.count(key), 1u) << key;
    const ptree tree = saveToPtree(set);
    // Empty collections leave no node. The set also has, for example, a list of forward rate
    // agreements, and with nothing in it the tree does not mention it.
    EXPECT_EQ(namesOf(tree), (Texts{"m_vanillaSwapObjects", "m_basisSwapObjects", "m_xccySwapObjects"}));
    EXPECT_EQ(namesOf(tree.get_child("m_vanillaSwapObjects")), (Texts{"0", "1"}));
    EXPECT_EQ(tree.get<std::string>("m_vanillaSwapObjects.1.class"), "kez::VanillaSwap");

    const auto curve = flatCurvePtr(kStart, 0.029);
    for (bool viaTree : {false, true}) {
        CalibrationSet back;
        if (viaTree)
            loadFromPtree(back, viaJson(tree));
        else
            loadFromMap(back, map);
        EXPECT_EQ(back.InstrumentCount(), 4u);
        // The sizes are asserted, not just expected, because the loops below index into these
        // lists.
        ASSERT_EQ(back.m_vanillaSwapObjects.size(), 2u);
        ASSERT_EQ(back.m_basisSwapObjects.size(), 1u);
        ASSERT_EQ(back.m_xccySwapObjects.size(), 1u);
        EXPECT_EQ(back.GetAllInstruments().size(), 4u);
        EXPECT_EQ(back.FirstSwapSetting(), Annual);
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_EQ(back.m_vanillaSwapObjects[i]->NPV(curve, curve, curve),
                      set.m_vanillaSwapObjects[i]->NPV(curve, curve, curve))
                << i;
        EXPECT_EQ(back.m_basisSwapObjects[0]->Price(curve, curve, curve, curve, 1.0),
                  set.m_basisSwapObjects[0]->Price(curve, curve, curve, curve, 1.0));
    }
}

// A count beyond the elements present fails at the first missing element, without allocating,
// and leaves the set as it was.
TEST(SwapCollections, ACountBeyondTheElementsFailsNamingTheElement) {
    CalibrationSet set;
    set.add(boost::make_shared<BasisSwap>(sampleBasis()));
    FlatMap map = saveToMap(set);
    // The map holds one basis swap, cs_bs1. Element 1 is read, element 2 is the first one missing,
    // and its prefix has to appear in the error; reserving room for two billion elements up front
    // would fail in a different way.
    map["cs:m_basisSwapObjects"] = {"2000000000"};
    CalibrationSet target;
    target.add(boost::make_shared<VanillaSwap>(sampleVanilla()));
    const std::string text = thrownText([&] { loadFromMap(target, map); });
    EXPECT_NE(text.find("cs_bs2"), std::string::npos) << text;
    // The one element that could be read must not have been added, and the vanilla swap the target
    // already held stays: the collections are replaced together or not at all.
    EXPECT_EQ(target.m_basisSwapObjects.size(), 0u);
    EXPECT_EQ(target.InstrumentCount(), 1u);
}

// --- A swap curve sharing one calendar with its instruments --------------------------------------------

// Four bills, a FRA and fifteen annual swaps; the curve, the FRA, every swap and every floating
// leg hold one calendar, which the object store holds.
struct SharedCalendarCurve {
    // Created before the constructor body runs, so the FRA and the swaps can be given this one
    // object while the set is built.
    boost::shared_ptr<Calendar> calendar = boost::make_shared<Calendar>();
    boost::shared_ptr<SwapCurve> curve;

    SharedCalendarCurve() {
        // Both days fall on weekdays, a Thursday and a Friday, so they are closed only because of
        // these entries. The restored calendar is checked on the second one.
        calendar->AddHolidays({ymd(2025, 12, 25), ymd(2026, 12, 25)});
        const DayCounter act360(DayCounter::Act360);
        auto set = boost::make_shared<CalibrationSet>();
        // Bills of 30, 90, 180 and 270 days with rates rising by 0.0004 a month, from 0.0304 for
        // one month to 0.0336 for nine.
        for (int m : {1, 3, 6, 9})
            set->add(boost::make_shared<Diro>(act360, kStart, kStart + static_cast<std::int64_t>(30 * m), 0.03 + 0.0004 * m));
        set->add(boost::make_shared<ForwardRateAgreement>(kStart, "9M-12M", 0.0335, act360, calendar, 0u, false,
                                                          ModifiedFollowing, false, false, 1.0));
        RateConvention convention = kez_test::plainConvention();
        convention.fixedFrequency = Annual;
        std::vector<Date> maturities;
        std::vector<double> quotes;
        // Fifteen maturities, from January 2027 to January 2041, quoted from 0.035 to 0.042. The
        // holder count in the test below relies on this number.
        for (int y = 2; y <= 16; ++y) {
            maturities.push_back(ymd(2025 + y, 1, 15));
            quotes.push_back(0.034 + 0.0005 * y);
        }
        const VanillaSwapCurveData record(kStart, maturities, quotes, convention, {}, {}, Calendar());
        for (const auto& instrument : record.m_instruments) {
            const auto swap = boost::dynamic_pointer_cast<VanillaSwap>(instrument);
            // The record was given an empty calendar of its own; these three lines put the shared
            // one in its place. It has to happen before the curve is built below, since the curve
            // solves its pillars from the instruments as they stand then.
            swap->m_paymentCalendar = calendar;
            swap->m_floatingCalendar = calendar;
            swap->m_floatingLeg->m_fixingCalendar = calendar;
            set->add(swap);
        }
        curve = boost::make_shared<SwapCurve>(kStart, set, 0, 2, DayCounter(DayCounter::Act365Fixed), false);
        // The curve's constructor takes no calendar, so its own member is set afterwards. This
        // makes the curve itself one of the holders that are counted.
        curve->m_swapCalendar = calendar;
        curve->m_label = "EUR";
    }
};

// Nodes and entries that name the calendar: those written in full and those by reference.
void countTreeMentions(const ptree& node, const std::string& catalogue, int& full, int& byReference) {
    // Both names must match; a node without them gives an empty optional, which equals no text.
    // The handle "cal" is the one the test stores the calendar under. A match with members is the
    // full copy and one without is a reference. The search returns after a match, so nothing below
    // it is counted twice.
    if (node.get_optional<std::string>("catalogue") == catalogue && node.get_optional<std::string>("handle") == std::string("cal")) {
        (node.count("members") ? full : byReference) += 1;
        if (node.count("members")) countTreeMentions(node.get_child("members"), catalogue, full, byReference);
        return;
    }
    for (const auto& child : node) countTreeMentions(child.second, catalogue, full, byReference);
}

// Lists one pointer per holder, repeats included, so the size is the number of holders and not of
// calendars. For a saved curve that size is what the number of written mentions is checked
// against.
std::vector<boost::shared_ptr<Calendar>> calendarsHeld(const SwapCurve& curve) {
    std::vector<boost::shared_ptr<Calendar>> held{curve.m_swapCalendar};
    const CalibrationSet& set = *curve.m_instrumentsPortfolio;
    for (const auto& fra : set.m_ForwardRateAgreementObjects) held.push_back(fra->m_paymentCalendar);
    for (const auto& swap : set.m_vanillaSwapObjects)
        for (const auto& c : {swap->m_paymentCalendar, swap->m_floatingCalendar, swap->m_floatingLeg->m_fixingCalendar})
            held.push_back(c);
    return held;
}

class SharedCalendarCurveRoundTrip : public ::testing::TestWithParam<Form> {};

TEST_P(SharedCalendarCurveRoundTrip, WritesTheCalendarOnceAndRestoresItShared) {
    const SharedCalendarCurve f;
    const std::string catalogue = uniqueCatalogue(GetParam().name);
    // Has to come before the save: a calendar the store does not hold would be written in full for
    // every holder.
    GlobalObjectStore->StoreObject("cal", f.calendar, catalogue);
    const std::size_t holders = calendarsHeld(*f.curve).size();
    // One for the curve, one for the FRA and three for each of the fifteen swaps, 47 in all. A
    // fixture that stopped sharing out calendars would fail here and not in a less obvious count
    // below.
    ASSERT_EQ(holders, 1u + 1u + 3u * 15u);

    SwapCurve restored;
    if (GetParam().tree) {
        const ptree tree = saveToPtree(*f.curve);
        int full = 0, byReference = 0;
        countTreeMentions(tree, catalogue, full, byReference);
        EXPECT_EQ(full, 1);
        // 47 holders less the one written in full leaves 46 references.
        EXPECT_EQ(byReference, static_cast<int>(holders) - 1);
        loadFromPtree(restored, viaJson(tree));
    } else {
        const FlatMap map = saveToMap(*f.curve);
        std::size_t full = 0, byReference = 0, calendarEntries = 0;
        for (const auto& [key, value] : map) {
            const bool marker = value == Texts{catalogue, "cal"};
            // The numbers 13 and 12 are the lengths of ":objinterface" and ":byreference"; the
            // suffixes have to be compared at exactly these lengths. The value must also name this
            // test's catalogue and handle, so markers of other stored objects do not count.
            full += marker && key.size() > 13 && key.compare(key.size() - 13, 13, ":objinterface") == 0;
            byReference += marker && key.size() > 12 && key.compare(key.size() - 12, 12, ":byreference") == 0;
            calendarEntries += key.find(":m_calendarHolder") != std::string::npos;
        }
        EXPECT_EQ(full, 1u);
        EXPECT_EQ(byReference, holders - 1);
        // The markers alone would not show a calendar whose content was written again without one,
        // so the content entries are counted as well.
        EXPECT_EQ(calendarEntries, 1u);
        loadFromMap(restored, map);
    }

    const auto held = calendarsHeld(restored);
    ASSERT_EQ(held.size(), holders);
    // Pointer comparison: all holders of the restored curve must share one object, as those of the
    // saved curve do.
    for (const auto& calendar : held) EXPECT_EQ(calendar, held.front());
    EXPECT_FALSE(held.front()->IsBusinessDay(ymd(2026, 12, 25)));

    // Every 97 days from the start up to day 5820, which is still before the last maturity on day
    // 5844. The factors must be equal to the last bit, so the restored curve works from the saved
    // state exactly.
    for (int days = 0; days <= 16 * 366; days += 97)
        EXPECT_EQ(restored.DiscountFactor(kStart + days), f.curve->DiscountFactor(kStart + days)) << days;
    // Every instrument values on the restored curve as the saved one does on the saved curve, and
    // at par: each pillar was solved to price its instrument to zero.
    const YieldCurvePtr saved(f.curve.get(), [](YieldCurve*) {});
    // A pointer with a deleter that does nothing. The curve is a local variable, and an ordinary
    // shared pointer would try to delete it; the pointer must therefore not outlive the test body.
    const YieldCurvePtr self(&restored, [](YieldCurve*) {});
    const auto before = f.curve->m_instrumentsPortfolio->GetAllInstruments();
    const auto after = restored.m_instrumentsPortfolio->GetAllInstruments();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        // A bill's price is its discount factor; its value against the quote is its NPV.
        const bool bill = dynamic_cast<const Diro*>(after[i].get()) != nullptr;
        // Passes the one curve for all four curve arguments and 1.0 as the last one, so estimation
        // and discounting agree with the way the single curve was solved.
        const auto value = [bill](const CalibrationInstrumentPtr& instrument, const YieldCurvePtr& c) {
            return bill ? instrument->NPV(c, c, c, c, 1.0) : instrument->Price(c, c, c, c, 1.0);
        };
        const double restoredValue = value(after[i], self);
        EXPECT_NEAR(restoredValue, value(before[i], saved), 1e-6) << i;
        EXPECT_NEAR(restoredValue, 0.0, 1e-4) << i;
    }
    EXPECT_EQ(restored.m_fixedLegFrequency, f.curve->m_fixedLegFrequency);
    // The restored instruments build the same curve again.
    const SwapCurve rebuilt(kStart, restored.m_instrumentsPortfolio, 0, 2, DayCounter(DayCounter::Act365Fixed), false);
    // A small tolerance instead of equality, because the rebuilt curve solves its pillars anew and
    // the solver's last digits may differ. The step of 211 days samples other dates than the loop
    // above.
    for (int days = 30; days <= 16 * 366; days += 211)
        EXPECT_NEAR(rebuilt.DiscountFactor(kStart + days), f.curve->DiscountFactor(kStart + days), 1e-12) << days;
    // The pillars are the same instruments by maturity, quoted as they were.
    const auto& savedPillars = f.curve->PillarInstruments();
    const auto& restoredPillars = restored.PillarInstruments();
    ASSERT_EQ(restoredPillars.size(), savedPillars.size());
    for (std::size_t i = 0; i < savedPillars.size(); ++i) {
        // Maturity and quote are compared, not the pointers: the restored curve holds instruments
        // of its own.
        EXPECT_EQ(restoredPillars[i].first, savedPillars[i].first) << i;
        EXPECT_EQ(restoredPillars[i].second->Quote(), savedPillars[i].second->Quote()) << i;
    }
}

// The same two forms as for the single swaps. The form's name also goes into the catalogue name,
// so the two runs store their calendars apart from each other.
INSTANTIATE_TEST_SUITE_P(Forms, SharedCalendarCurveRoundTrip,
                         ::testing::Values(Form{"FlatKeyMap", false}, Form{"PropertyTree", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

}  // namespace swap_persistence_test
}  // namespace
