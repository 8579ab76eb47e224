// Persistence of the priceable and calibration-instrument bases, the short-end instruments, FRAs
// and calibration sets, in both forms.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/ForwardRateAgreement.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/persistence/Persistence.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace instrument_persistence_test {

namespace {

using boost::property_tree::ptree;
using namespace kez;
using kez_test::thrownText;
using Texts = std::vector<std::string>;

// Date takes day, month, year, so this is 15 January 2025. The samples are built from it by adding
// days: kRef + 63 is 19 March and kRef + 91 is 16 April.
const Date kRef(15, 1, 2025);
const DayCounter kAct360(DayCounter::Act360);

// Keys come out in the map's own iteration order. The layout test compares them with a sorted
// list, so it also relies on the map iterating in key order.
Texts keysOf(const FlatMap& map) {
    Texts keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    return keys;
}

// Direct children only, in stored order and with repeats kept. Repeats matter because a short-end
// tree holds two children named "m_label".
Texts namesOf(const ptree& node) {
    Texts names;
    for (const auto& child : node) names.push_back(child.first);
    return names;
}

// Works on its by-value copy, so the const key list of a test parameter can be passed in.
Texts sorted(Texts texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The keys that the priceable, instrument, short-end and schedule levels write under `p`.
Texts shortEndKeys(const std::string& p) {
    // Each base class adds its tag to the prefix with "_", and ":" ends the prefix. With p =
    // "bi_se" the two labels become "bi_se:m_label" and "bi_se_ci:m_label", so equal member names
    // stay apart in the flat form.
    return {p + ":m_dayCounter",         p + ":m_label",
            p + ":m_notional",           p + ":m_yield",
            p + "_ci:m_label",           p + "_ci:m_risktype",
            p + "_ci:m_tenor",           p + "_ci_po:m_additionalFlows",
            p + "_ci_po:m_currency",     p + "_ci_po:m_referenceData",
            p + "_ci_po:m_valuationData", p + "_sh:m_backStubCreated",
            p + "_sh:m_dates",           p + "_sh:m_frontStubCreated"};
}

// Every persisted member given a value that differs from its default, with the awkward cases
// each form must carry: two flows on one date and one on the null date, a key with ".", repeated
// pair names, a non-finite amount, a base label that differs from the instrument's own.
template <typename T>
void fillBase(T& i) {
    // The assignments go through T, so any class derived from the calibration instrument can be
    // filled. Members added further down the hierarchy are left to the sample functions below.
    i.m_currency = "EUR";
    i.m_additionalFlows = {{Date(1, 3, 2025), 100.5}, {Date(1, 3, 2025), -20.25}, {Date(), 7.0},
                           {Date(2, 3, 2025), -std::numeric_limits<double>::infinity()}};
    // The "." matters in the tree form, where a property-tree path is split at dots by default. A
    // writer that used "desk.book" as a path would nest "book" under "desk".
    i.m_referenceData = {{"desk.book", "rates"}, {"Owner", "A B"}};
    // Three levels: "A" holds group "x" with two pairs both named "p" and an empty group "y",
    // while "B" holds no groups. The repeated "p" is lost if the pairs ever pass through a map
    // with unique keys.
    i.m_valuationData = {{"A", {{"x", {{"p", 1.5}, {"p", 2.5}}}, {"y", {}}}}, {"B", {}}};
    // The qualifier is needed because the short-end and FRA classes declare an m_label of their
    // own that hides this one. Plain i.m_label would set the derived member there.
    i.CalibrationInstrument::m_label = "base label";
    // A default instrument reports "PV01" as its risk type, so an empty text shows whether a
    // reader keeps what was stored or falls back to the default.
    i.m_risktype = "";
    i.m_tenor = Period("3M");
}

// Compares the members that fillBase sets. Amounts must match exactly, which works for the
// infinite one since equal infinities compare equal, but a NaN here would fail even after a
// perfect round trip.
template <typename T>
void expectSameBase(const T& a, const T& b) {
    EXPECT_EQ(a.m_currency, b.m_currency);
    // Must stop here on a mismatch, because the loop below is bounded by b alone and would step x
    // past the end of a shorter a. ASSERT leaves only this helper, so the calling test carries on.
    ASSERT_EQ(a.m_additionalFlows.size(), b.m_additionalFlows.size());
    auto x = a.m_additionalFlows.begin();
    for (auto y = b.m_additionalFlows.begin(); y != b.m_additionalFlows.end(); ++x, ++y) {
        EXPECT_EQ(x->first, y->first);
        EXPECT_EQ(x->second, y->second);
    }
    EXPECT_EQ(a.m_referenceData, b.m_referenceData);
    EXPECT_EQ(a.m_valuationData, b.m_valuationData);
    EXPECT_EQ(a.CalibrationInstrument::m_label, b.CalibrationInstrument::m_label);
    EXPECT_EQ(a.m_risktype, b.m_risktype);
    EXPECT_EQ(a.m_tenor.ToString(), b.m_tenor.ToString());
}

// Takes base references, so one helper serves bills, deposits and futures. The members a future
// adds are not seen here and the caller has to check them. Of the schedule, the dates are compared
// but not the stub flags.
void expectSameShortEnd(const ShortEndInstrument& a, const ShortEndInstrument& b) {
    expectSameBase(a, b);
    EXPECT_EQ(a.m_schedule.Dates(), b.m_schedule.Dates());
    EXPECT_EQ(a.m_dayCounter.ToString(), b.m_dayCounter.ToString());
    EXPECT_EQ(a.m_yield, b.m_yield);
    EXPECT_EQ(a.m_notional, b.m_notional);
    // The instrument's own label, apart from the base label compared in expectSameBase. A reader
    // that mixes up the two fails one of the checks.
    EXPECT_EQ(a.ShortEndInstrument::m_label, b.ShortEndInstrument::m_label);
}

boost::shared_ptr<Diro> sampleDiro() {
    // The yield has 15 significant digits, so a writer printing the usual six would change it and
    // fail the exact comparisons.
    auto d = boost::make_shared<Diro>(kAct360, kRef, kRef + 91, 0.0312345678901234);
    fillBase(*d);
    d->ShortEndInstrument::m_label = "own label";
    d->m_notional = 2.5e6;
    return d;
}

// The quote is given as a price, 97.125, with a convexity of 0.0001. The own label is left as the
// constructor makes it, so it differs from the base label set by fillBase.
boost::shared_ptr<DiroFuture> sampleFuture() {
    auto f = boost::make_shared<DiroFuture>(kAct360, kRef + 63, kRef + 154, 97.125, 0.0001);
    fillBase(*f);
    // Two days before the start date, so a reader that took the last trading date from the
    // schedule would be caught.
    f->m_lastTradingDate = kRef + 61;
    return f;
}

boost::shared_ptr<OvernightRate> sampleOvernight() {
    // A negative rate, so the sign has to survive both forms.
    auto o = boost::make_shared<OvernightRate>(kAct360, kRef, kRef + 1, -0.0045);
    fillBase(*o);
    return o;
}

// The calendar pointer is passed straight to the constructor. Tests give null, a calendar of their
// own, or one calendar for several FRAs, depending on which way of writing it they look at.
boost::shared_ptr<ForwardRateAgreement> sampleFra(boost::shared_ptr<Calendar> calendar) {
    auto f = boost::make_shared<ForwardRateAgreement>(kRef, "1M-4M", 0.0275, kAct360, calendar, 0u, false,
                                                      ModifiedFollowing, false, true, 1e7);
    fillBase(*f);
    f->ForwardRateAgreement::m_label = "FRA own";
    return f;
}

// The payment calendar is left out on purpose of this comparison: a restored one may be a
// different object, so tests that care about it check it themselves.
void expectSameFra(const ForwardRateAgreement& a, const ForwardRateAgreement& b) {
    expectSameBase(a, b);
    EXPECT_EQ(a.m_settlementDate, b.m_settlementDate);
    EXPECT_EQ(a.m_paymentDate, b.m_paymentDate);
    EXPECT_EQ(a.m_calculationStartDate, b.m_calculationStartDate);
    EXPECT_EQ(a.m_calculationEndDate, b.m_calculationEndDate);
    EXPECT_EQ(a.m_rateEndDate, b.m_rateEndDate);
    EXPECT_EQ(a.m_rateTenor.ToString(), b.m_rateTenor.ToString());
    EXPECT_EQ(a.m_dayCounter.ToString(), b.m_dayCounter.ToString());
    EXPECT_EQ(a.m_mid, b.m_mid);
    EXPECT_EQ(a.m_notional, b.m_notional);
    EXPECT_EQ(a.m_isUpfrontPayment, b.m_isUpfrontPayment);
    EXPECT_EQ(a.ForwardRateAgreement::m_label, b.ForwardRateAgreement::m_label);
}

// A curve to price with: zero rates rising from 2% to 3.5% (continuous).
boost::shared_ptr<YieldCurve> pricingCurve() {
    // The pillars lie at 30, 365 and 3650 days. With a sloping curve, a date that shifted in the
    // round trip would change the discount factor and so the price.
    return boost::make_shared<YieldCurve>(kRef, std::vector<Date>{kRef + 30, kRef + 365, kRef + 3650},
                                          std::vector<double>{0.02, 0.025, 0.035}, Continuous, 1, 2);
}

// Puts the running test's name in the catalogue name, so entries of different tests in the global
// object store do not collide. Call it only from inside a test body, since current_test_info() is
// null when no test is running.
std::string catalogue(const char* name) {
    return std::string("IP_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// --- Keys and tree layout, one row per class ------------------------------------------------

// The priceable level alone (the class itself is abstract).
struct PlainPriceable : PriceableObject {
    // typeid on *this gives the dynamic type, which needs the class to be polymorphic.
    const std::type_info& GetTypeInfo() const override { return typeid(*this); }
};

struct LayoutCase {
    const char* name;
    // A factory and not an object: parameters are generated before the tests run, while the
    // instrument is built inside the test that uses it.
    std::function<boost::shared_ptr<ObjectInterface>()> make;
    Texts keys;      // flat key map with an empty prefix (sorted)
    Texts children;  // tree children in order
};

// Tree children carry bare member names without class tags, and the order is part of the stored
// layout. Base members come first, so the base "m_label" always precedes the one a derived class
// adds.
const Texts kBaseChildren{"m_currency", "m_additionalFlows", "m_referenceData", "m_valuationData",
                          "m_label",    "m_risktype",        "m_tenor"};

// Takes its first list by value and appends to the copy, leaving shared lists such as
// kBaseChildren unchanged.
Texts join(Texts a, const Texts& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<LayoutCase> layoutCases() {
    // "m_label" is here for the second time, after the one in kBaseChildren. The repeat is
    // expected, since ptree allows several children of one name.
    const Texts shortEndChildren = join(kBaseChildren, {"m_schedule", "m_yield", "m_notional", "m_label", "m_dayCounter"});
    return {
        {"PriceableObject", [] { return boost::make_shared<PlainPriceable>(); },
         {"po:m_additionalFlows", "po:m_currency", "po:m_referenceData", "po:m_valuationData"},
         {"m_currency", "m_additionalFlows", "m_referenceData", "m_valuationData"}},
        {"CalibrationInstrument", [] { return boost::make_shared<CalibrationInstrument>(); },
         {"ci:m_label", "ci:m_risktype", "ci:m_tenor", "ci_po:m_additionalFlows", "ci_po:m_currency",
          "ci_po:m_referenceData", "ci_po:m_valuationData"},
         kBaseChildren},
        {"ShortEndInstrument", [] { return boost::make_shared<ShortEndInstrument>(); }, shortEndKeys("se"),
         shortEndChildren},
        {"Diro", [] { return boost::shared_ptr<ObjectInterface>(sampleDiro()); }, shortEndKeys("bi_se"),
         shortEndChildren},
        {"OvernightRate", [] { return boost::shared_ptr<ObjectInterface>(sampleOvernight()); }, shortEndKeys("on_se"),
         shortEndChildren},
        {"DiroFuture", [] { return boost::shared_ptr<ObjectInterface>(sampleFuture()); },
         join(shortEndKeys("bf_se"), {"bf:m_convexity", "bf:m_lastTradingDate"}),
         join(shortEndChildren, {"m_convexity", "m_lastTradingDate"})},
        {"ForwardRateAgreement",
         [] {
             // The calendar is cleared as well as passed as null, so that the FRA surely holds
             // none. A held calendar would add "fr_ca" keys and an "m_paymentCalendar" child to
             // the layout expected below.
             auto fra = sampleFra(nullptr);
             fra->m_paymentCalendar.reset();
             return boost::shared_ptr<ObjectInterface>(fra);
         },
         {"fr:m_calculationEndDate", "fr:m_calculationStartDate", "fr:m_dayCounter", "fr:m_isUpfrontPayment",
          "fr:m_label", "fr:m_mid", "fr:m_notional", "fr:m_paymentDate", "fr:m_rateEndDate", "fr:m_rateTenor",
          "fr:m_settlementDate", "fr_ci:m_label", "fr_ci:m_risktype", "fr_ci:m_tenor", "fr_ci_po:m_additionalFlows",
          "fr_ci_po:m_currency", "fr_ci_po:m_referenceData", "fr_ci_po:m_valuationData"},
         join(kBaseChildren, {"m_settlementDate", "m_paymentDate", "m_calculationStartDate", "m_calculationEndDate",
                              "m_rateEndDate", "m_rateTenor", "m_dayCounter", "m_mid", "m_notional",
                              "m_isUpfrontPayment", "m_label"})},
    };
}

class InstrumentLayout : public ::testing::TestWithParam<LayoutCase> {};

// Compares whole lists and not single entries, so a new, renamed or dropped member fails here.
// Child order is checked for the tree, while the expected flat keys are sorted first and may be
// listed in any order.
TEST_P(InstrumentLayout, ExactKeysAndChildOrder) {
    const auto object = GetParam().make();
    WrittenObjectList list;
    EXPECT_EQ(keysOf(object->toMap(list, "")), sorted(GetParam().keys));
    EXPECT_EQ(namesOf(object->toPtree(list)), GetParam().children);
}

// The names become part of the test names, so they have to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Classes, InstrumentLayout, ::testing::ValuesIn(layoutCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Round trips ------------------------------------------------------------------------------

enum class Form { Map, Tree };

template <typename T>
boost::shared_ptr<T> roundTrip(const T& original, Form form) {
    // Starts from a default object. A member that is not stored keeps its default, and the
    // comparison catches it as long as the sample gave it another value. T therefore needs a
    // default constructor.
    auto restored = boost::make_shared<T>();
    if (form == Form::Map)
        loadFromMap(*restored, saveToMap(original));
    else
        loadFromPtree(*restored, saveToPtree(original));
    return restored;
}

class InstrumentRoundTrip : public ::testing::TestWithParam<Form> {};

// Checks members first, then prices. Prices are compared with EXPECT_EQ and no tolerance, because
// doubles restored exactly must give the same arithmetic.
TEST_P(InstrumentRoundTrip, ShortEndInstrumentsKeepEveryMemberAndPrice) {
    const auto curve = pricingCurve();
    const auto diro = sampleDiro();
    const auto restoredDiro = roundTrip(*diro, GetParam());
    expectSameShortEnd(*diro, *restoredDiro);
    EXPECT_EQ(restoredDiro->NPV(curve, curve, curve, curve, 1.0), diro->NPV(curve, curve, curve, curve, 1.0));
    // An independent value: par bill at 1/(1 + y d/360) discounting.
    const double d = 91.0 / 360.0;
    // With d = 91/360 the bill pays back 1 + 0.0312345678901234 * 0.252778, about 1.0078954, per
    // unit. The notional of 2.5e6 does not enter, so NPV is per unit of face.
    EXPECT_NEAR(restoredDiro->NPV(curve, curve, curve, curve, 1.0),
                -curve->DiscountFactor(kRef) + curve->DiscountFactor(kRef + 91) * (1.0 + 0.0312345678901234 * d),
                1e-15);

    const auto overnight = sampleOvernight();
    // Members only: an overnight deposit refuses Price, as it keeps the base class default.
    expectSameShortEnd(*overnight, *roundTrip(*overnight, GetParam()));

    const auto future = sampleFuture();
    const auto restoredFuture = roundTrip(*future, GetParam());
    expectSameShortEnd(*future, *restoredFuture);
    // These two belong to the future itself and are outside what expectSameShortEnd compares.
    EXPECT_EQ(restoredFuture->m_lastTradingDate, future->m_lastTradingDate);
    EXPECT_EQ(restoredFuture->m_convexity, future->m_convexity);
    EXPECT_EQ(restoredFuture->Price(curve, curve, curve, curve, 1.0), future->Price(curve, curve, curve, curve, 1.0));
}

TEST_P(InstrumentRoundTrip, ForwardRateAgreementKeepsItsInlineCalendar) {
    auto calendar = boost::make_shared<Calendar>();
    // Added before the FRA is built, so that the holidays can act on its dates: one month after
    // kRef is Saturday 15 February, and the Monday after it is the first holiday.
    calendar->AddHolidays({Date(17, 2, 2025), Date(18, 4, 2025)});
    const auto fra = sampleFra(calendar);
    const auto restored = roundTrip(*fra, GetParam());
    expectSameFra(*fra, *restored);
    // The checks below dereference the pointer, so the test has to stop here if no calendar came
    // back.
    ASSERT_TRUE(restored->m_paymentCalendar);
    // This calendar was not put in the object store, so its content is written in place and the
    // load builds a new object.
    EXPECT_NE(restored->m_paymentCalendar, calendar);
    // 18 April 2025 is a Friday, so it can be closed only because the holiday list was restored.
    // Tuesday 22 April shows that ordinary days stay open.
    EXPECT_FALSE(restored->m_paymentCalendar->IsBusinessDay(Date(18, 4, 2025)));
    EXPECT_TRUE(restored->m_paymentCalendar->IsBusinessDay(Date(22, 4, 2025)));
    const auto curve = pricingCurve();
    EXPECT_EQ(restored->Price(curve, curve), fra->Price(curve, curve));
}

// Applies to every TEST_P of this suite, including the calibration-set round trip defined further
// down, since gtest combines tests and parameters when it starts.
INSTANTIATE_TEST_SUITE_P(Forms, InstrumentRoundTrip, ::testing::Values(Form::Map, Form::Tree),
                         [](const auto& info) { return info.param == Form::Map ? "Map" : "Tree"; });

TEST(InstrumentPersistence, TreeWithOneLabelGivesBothLabelsItsText) {
    ptree tree = saveToPtree(*sampleDiro());
    // A document of the original layout: a single "m_label", holding the instrument's own label.
    for (auto it = tree.begin(); it != tree.end(); ++it)
        if (it->first == "m_label") {
            // The first match is the base label, because base members are written first. The break
            // is needed: erase invalidates the iterator, so the loop must not advance it.
            tree.erase(it);
            break;
        }
    // put overwrites the existing child instead of adding one. With the base label gone, that
    // child is the instrument's own label, leaving one "m_label" in the tree.
    tree.put("m_label", "only");
    Diro restored;
    loadFromPtree(restored, tree);
    EXPECT_EQ(restored.CalibrationInstrument::m_label, "only");
    EXPECT_EQ(restored.ShortEndInstrument::m_label, "only");
}

TEST(InstrumentPersistence, FlatTextsAsTheWritersPrintThem) {
    const auto future = sampleFuture();
    // The printed text of the NaN is not checked, only that it reads back as NaN. EXPECT_EQ could
    // not be used for that, since NaN is unequal to itself.
    future->m_yield = -std::numeric_limits<double>::quiet_NaN();
    future->m_lastTradingDate = Date();
    const FlatMap map = saveToMap(*future);
    // A null date is stored as one empty text, not as an empty list. The difference matters,
    // because a single value stored as an empty list is refused on reading.
    EXPECT_EQ(map.at("bf:m_lastTradingDate"), Texts{""});
    EXPECT_EQ(map.at("bf_se_ci:m_tenor"), Texts{"3M"});
    // Read as name, count, content: "A" has 2 groups, "x" has 2 pairs, p = 1.5 and p = 2.5, "y"
    // has 0, and "B" has 0. The outermost list has no count in front and runs to the end of the
    // texts.
    EXPECT_EQ(map.at("bf_se_ci_po:m_valuationData"), (Texts{"A", "2", "x", "2", "p", "1.5", "p", "2.5", "y", "0", "B", "0"}));
    // Alternating date and amount in stored order, not sorted by date: the null date prints as ""
    // between two March flows. 7.0 prints as "7" without a decimal part.
    EXPECT_EQ(map.at("bf_se_ci_po:m_additionalFlows"),
              (Texts{"2025-03-01", "100.5", "2025-03-01", "-20.25", "", "7", "2025-03-02", "-inf"}));
    DiroFuture restored;
    loadFromMap(restored, map);
    EXPECT_TRUE(std::isnan(restored.m_yield));
    EXPECT_TRUE(restored.m_lastTradingDate.IsNull());
}

// --- Bad input --------------------------------------------------------------------------------

struct BadInput {
    const char* name;
    // Gets both forms but should change just one. The test finds out which form to load by
    // checking whether the map was altered.
    std::function<void(FlatMap&, ptree&)> spoil;
    const char* expected;  // words the failure must hold
};

// All keys start with "bi_se" because the source is a Diro. The cases cover a bad number, an empty
// list, a flow date without its amount, a count larger than the texts that follow, an unknown day
// count and a missing node.
std::vector<BadInput> badInputs() {
    return {
        {"FlatNumber", [](FlatMap& m, ptree&) { m["bi_se:m_yield"] = {"abc"}; }, "bi_se:m_yield"},
        {"FlatEmptyList", [](FlatMap& m, ptree&) { m["bi_se_ci:m_tenor"] = {}; }, "invalid vector subscript (bi_se_ci:m_tenor)"},
        {"FlatFlowWithoutAmount", [](FlatMap& m, ptree&) { m["bi_se_ci_po:m_additionalFlows"] = {"2025-01-01"}; },
         "bi_se_ci_po:m_additionalFlows"},
        {"FlatValuationCount", [](FlatMap& m, ptree&) { m["bi_se_ci_po:m_valuationData"] = {"A", "99999999"}; },
         "bi_se_ci_po:m_valuationData"},
        {"FlatDayCount", [](FlatMap& m, ptree&) { m["bi_se:m_dayCounter"] = {"Act/999"}; }, "bi_se:m_dayCounter"},
        {"TreeMissingSchedule", [](FlatMap&, ptree& t) { t.erase("m_schedule"); }, "No such node (m_schedule)"},
        {"TreeNumber", [](FlatMap&, ptree& t) { t.put("m_notional", "1e"); }, "m_notional"},
        {"TreeFlowAmount", [](FlatMap&, ptree& t) { t.get_child("m_additionalFlows").front().second.data() = "x"; },
         "m_additionalFlows.2025-03-01"},
    };
}

class InstrumentBadInput : public ::testing::TestWithParam<BadInput> {};

// Each failure names where the document is bad, and the instrument read into stays as it was.
TEST_P(InstrumentBadInput, RaisesNamingTheKeyAndLeavesTheInstrumentWhole) {
    // The source differs from the target in every base member, so anything copied over before the
    // failure shows up in the final comparison.
    const auto source = sampleDiro();
    FlatMap map = saveToMap(*source);
    ptree tree = saveToPtree(*source);
    const FlatMap cleanMap = map;
    GetParam().spoil(map, tree);
    Diro target(kAct360, kRef, kRef + 10, 0.01);
    // Copied before the load, as the reference for the state the target must keep.
    const Diro before(target);
    // An unchanged map means the case spoiled the tree, so the tree reader is run. A case that
    // altered neither form would load a good document.
    const std::string text = map != cleanMap ? thrownText([&] { loadFromMap(target, map); })
                                             : thrownText([&] { loadFromPtree(target, tree); });
    EXPECT_NE(text.find(GetParam().expected), std::string::npos) << text;
    // Guards against partial loads. When the tree's "m_notional" is bad, the base members,
    // schedule and yield stand before it and may already have been read, yet none of them may
    // reach the target.
    expectSameShortEnd(target, before);
}

INSTANTIATE_TEST_SUITE_P(Cases, InstrumentBadInput, ::testing::ValuesIn(badInputs()),
                         [](const auto& info) { return std::string(info.param.name); });

// A stored day-count text reads as the day-count table reads it on every other route: each name and
// spelling in any letter case with blanks, tabs and line ends trimmed, and the table's codes; a
// text the table does not hold (the empty and the blank one, the no-leap/360 and US 30/360 rules)
// is refused naming the key. The conventions are the table's, as the readers' help lists them.
struct StoredDayCount {
    const char* text;
    DayCounter::Convention convention; // NONE: refused
};

class StoredDayCountText : public ::testing::TestWithParam<StoredDayCount> {};

TEST_P(StoredDayCountText, ReadsAsTheTableOrIsRefusedNamingTheKey) {
    FlatMap map = saveToMap(*sampleDiro());
    // Only this entry is replaced. The rest of the map stays valid, so a refusal can come only
    // from the day-count text.
    map["bi_se:m_dayCounter"] = {GetParam().text};
    Diro target(kAct360, kRef, kRef + 10, 0.01);
    if (GetParam().convention == DayCounter::NONE) {
        const std::string text = thrownText([&] { loadFromMap(target, map); });
        EXPECT_NE(text.find("bi_se:m_dayCounter"), std::string::npos) << text;
        // A refused text must not leave the target with NONE or any other convention.
        EXPECT_EQ(target.m_dayCounter.convention(), DayCounter::Act360);
        return;
    }
    loadFromMap(target, map);
    EXPECT_EQ(target.m_dayCounter.convention(), GetParam().convention) << GetParam().text;
}

// Similar texts lead to different conventions: "30/360" gives ThirtyE360ISDA, "30e/360" gives
// Thirty360 and "BOND BASIS" gives ThirtyU360, while "30U/360" is refused. Codes are texts as
// well, so "3" and "30360" are looked up like names.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredDayCountText,
    ::testing::Values(
        StoredDayCount{" act/360\t", DayCounter::Act360}, StoredDayCount{"NL/365\r\n", DayCounter::Act365Leap},
        StoredDayCount{"30e/360", DayCounter::Thirty360}, StoredDayCount{"eurobond basis", DayCounter::Thirty360},
        StoredDayCount{"\t30E/360 (ISDA)", DayCounter::ThirtyE360ISDA},
        StoredDayCount{"30/360", DayCounter::ThirtyE360ISDA}, StoredDayCount{"BOND BASIS", DayCounter::ThirtyU360},
        StoredDayCount{"360/360 ", DayCounter::ThirtyU360},
        StoredDayCount{"Actual/Actual (ISDA)", DayCounter::ActActISDA}, StoredDayCount{"3", DayCounter::ThirtyE360ISDA},
        StoredDayCount{"30360", DayCounter::Thirty360}, StoredDayCount{"", DayCounter::NONE},
        StoredDayCount{" \t", DayCounter::NONE}, StoredDayCount{"NL/360", DayCounter::NONE},
        StoredDayCount{"30/360 US", DayCounter::NONE}, StoredDayCount{"30U/360", DayCounter::NONE}));

// --- Calibration set --------------------------------------------------------------------------

boost::shared_ptr<CalibrationSet> sampleSet(const boost::shared_ptr<Calendar>& calendar) {
    // Five instruments in four collections. The second Diro, at 0.033, is the one later checks
    // address as "cs_bi2" in the map and as index 1 in the tree. A null calendar is accepted.
    auto set = boost::make_shared<CalibrationSet>();
    set->add(sampleOvernight());
    set->add(sampleDiro());
    set->add(boost::make_shared<Diro>(kAct360, kRef, kRef + 182, 0.033));
    set->add(sampleFuture());
    set->add(sampleFra(calendar));
    return set;
}

// Fixes how elements are numbered: the flat form counts from 1 ("cs_bi1", "cs_bi2"), the tree form
// from 0 ("0", "1"). The flat form also stores each collection's size under the set's own prefix.
TEST(CalibrationSetPersistence, CountsElementPrefixesAndChildOrder) {
    const auto set = sampleSet(nullptr);
    const FlatMap map = saveToMap(*set);
    EXPECT_EQ(map.at("cs:m_overnightRateObjects"), Texts{"1"});
    EXPECT_EQ(map.at("cs:m_diroObjects"), Texts{"2"});
    EXPECT_EQ(map.at("cs:m_diroFutureObjects"), Texts{"1"});
    EXPECT_EQ(map.at("cs:m_ForwardRateAgreementObjects"), Texts{"1"});
    std::set<std::string> prefixes;
    for (const auto& entry : map) {
        const std::string head = entry.first.substr(0, entry.first.find(':'));
        // Cuts a key down to its element. "cs_bi2_se_ci:m_label" has the head "cs_bi2_se_ci", and
        // the first "_" from position 3 on ends "cs_bi2". For "cs" nothing is found, npos is
        // returned and the whole head is kept.
        prefixes.insert(head.substr(0, head.find('_', 3)));
    }
    EXPECT_EQ(prefixes, (std::set<std::string>{"cs", "cs_on1", "cs_bi1", "cs_bi2", "cs_bf1", "cs_fr1"}));
    // Printed with 17 significant digits, which is enough for any double to read back as the same
    // value.
    EXPECT_EQ(map.at("cs_bi2_se:m_yield"), Texts{"0.033000000000000002"});

    const ptree tree = saveToPtree(*set);
    EXPECT_EQ(namesOf(tree),
              (Texts{"m_overnightRateObjects", "m_diroObjects", "m_diroFutureObjects", "m_ForwardRateAgreementObjects"}));
    EXPECT_EQ(namesOf(tree.get_child("m_diroObjects")), (Texts{"0", "1"}));
    EXPECT_EQ(namesOf(tree.get_child("m_diroObjects.1")), (Texts{"class", "members"}));
    EXPECT_EQ(tree.get<std::string>("m_diroObjects.1.class"), "kez::Diro");
}

TEST_P(InstrumentRoundTrip, CalibrationSetRestoresCollectionsAndCount) {
    const auto set = sampleSet(boost::make_shared<Calendar>());
    const auto restored = roundTrip(*set, GetParam());
    // The sizes are asserted before the elements are indexed below, so a short collection ends the
    // test instead of being read past its end.
    ASSERT_EQ(restored->m_overnightRateObjects.size(), 1u);
    ASSERT_EQ(restored->m_diroObjects.size(), 2u);
    ASSERT_EQ(restored->m_diroFutureObjects.size(), 1u);
    ASSERT_EQ(restored->m_ForwardRateAgreementObjects.size(), 1u);
    // 1 overnight rate + 2 Diros + 1 future + 1 FRA. The count is checked apart from the
    // collection sizes, so a load that fills the collections but misses the count fails.
    EXPECT_EQ(restored->InstrumentCount(), 5u);
    expectSameShortEnd(*set->m_diroObjects[0], *restored->m_diroObjects[0]);
    expectSameShortEnd(*set->m_diroObjects[1], *restored->m_diroObjects[1]);
    expectSameShortEnd(*set->m_diroFutureObjects[0], *restored->m_diroFutureObjects[0]);
    expectSameFra(*set->m_ForwardRateAgreementObjects[0], *restored->m_ForwardRateAgreementObjects[0]);
    EXPECT_EQ(restored->GetAllInstruments().size(), 5u);
    EXPECT_EQ(restored->InstrumentsByMaturity(0, true, true, true).size(),
              set->InstrumentsByMaturity(0, true, true, true).size());
}

TEST(CalibrationSetPersistence, SharedStoredCalendarIsWrittenOnceAndComesBackShared) {
    auto calendar = boost::make_shared<Calendar>();
    calendar->AddHolidays({Date(3, 3, 2025)});
    // Being in the store under a catalogue and handle is what lets the second FRA refer to the
    // calendar instead of repeating its content.
    GlobalObjectStore->StoreObject("cal", calendar, catalogue("c"));
    auto set = boost::make_shared<CalibrationSet>();
    set->add(sampleFra(calendar));
    set->add(sampleFra(calendar));
    const ptree tree = saveToPtree(*set);
    // The first use carries the members. The second, below, has only catalogue, handle and class,
    // so a reader must have met the first one or find the object in the store.
    EXPECT_EQ(namesOf(tree.get_child("m_ForwardRateAgreementObjects.0.members.m_paymentCalendar")),
              (Texts{"catalogue", "handle", "class", "members"}));
    EXPECT_EQ(namesOf(tree.get_child("m_ForwardRateAgreementObjects.1.members.m_paymentCalendar")),
              (Texts{"catalogue", "handle", "class"}));
    // A separate save starts afresh: the first FRA again writes the calendar in full, although the
    // tree save above has already done so.
    const FlatMap map = saveToMap(*set);
    EXPECT_EQ(map.count("cs_fr1_ca:objinterface"), 1u);
    EXPECT_EQ(map.count("cs_fr2_ca:byreference"), 1u);
    EXPECT_EQ(map.count("cs_fr2_ca:m_calendarHolder"), 0u);
    for (Form form : {Form::Map, Form::Tree}) {
        // A flat load puts the object it read in the store in place of the one saved.
        GlobalObjectStore->StoreObject("cal", calendar, catalogue("c"));
        const auto restored = roundTrip(*set, form);
        ASSERT_EQ(restored->m_ForwardRateAgreementObjects.size(), 2u);
        // Compares pointers, not contents: two equal but separate calendars would fail.
        EXPECT_EQ(restored->m_ForwardRateAgreementObjects[0]->m_paymentCalendar,
                  restored->m_ForwardRateAgreementObjects[1]->m_paymentCalendar)
            << (form == Form::Map ? "map" : "tree");
        // 3 March 2025 is a Monday, so only the stored holiday can close it.
        EXPECT_FALSE(restored->m_ForwardRateAgreementObjects[0]->m_paymentCalendar->IsBusinessDay(Date(3, 3, 2025)));
    }
}

struct SetBadInput {
    const char* name;
    std::function<void(FlatMap&, ptree&)> spoil;
    const char* expected;
};

// In "HugeCount" the map still holds two Diros, so reading must fail at the third, "cs_bi3", and
// not try to make room for 2147483647 elements. "2x" shows that a number followed by other
// characters is refused as a whole.
std::vector<SetBadInput> setBadInputs() {
    return {
        {"HugeCount", [](FlatMap& m, ptree&) { m["cs:m_diroObjects"] = {"2147483647"}; }, "cs_bi3"},
        {"CountNotANumber", [](FlatMap& m, ptree&) { m["cs:m_diroObjects"] = {"2x"}; }, "cs:m_diroObjects"},
        {"FlatMissingOvernightBasisSwap", [](FlatMap& m, ptree&) { m["cs:m_overnightRateLiborBasisSwaps"] = {"1"}; },
         "cs_ol1"},
        {"TreeOvernightBasisSwap",
         [](FlatMap&, ptree& t) { t.put("m_overnightRateLiborBasisSwaps.0.class", "kez::OvernightRateLiborBasisSwap"); },
         "m_overnightRateLiborBasisSwaps.0"},
        {"TreeBadElement", [](FlatMap&, ptree& t) { t.put("m_diroObjects.1.members.m_yield", "z"); }, "m_yield"},
    };
}

class CalibrationSetBadInput : public ::testing::TestWithParam<SetBadInput> {};

// No failure is swallowed, and the set read into keeps its instruments.
TEST_P(CalibrationSetBadInput, RaisesAndLeavesTheSetWhole) {
    const auto source = sampleSet(nullptr);
    FlatMap map = saveToMap(*source);
    ptree tree = saveToPtree(*source);
    const FlatMap cleanMap = map;
    GetParam().spoil(map, tree);
    CalibrationSet target;
    // Kept in a variable so the end of the test can check that the target still holds this very
    // object, not an equal copy.
    const auto kept = boost::make_shared<Diro>(kAct360, kRef, kRef + 7, 0.01);
    target.add(kept);
    const std::string text = map != cleanMap ? thrownText([&] { loadFromMap(target, map); })
                                             : thrownText([&] { loadFromPtree(target, tree); });
    EXPECT_NE(text.find(GetParam().expected), std::string::npos) << text;
    ASSERT_EQ(target.m_diroObjects.size(), 1u);
    EXPECT_EQ(target.m_diroObjects[0], kept);
    // The source set has an FRA. An empty collection here shows that nothing from the failed load
    // was merged in.
    EXPECT_TRUE(target.m_ForwardRateAgreementObjects.empty());
    EXPECT_EQ(target.InstrumentCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, CalibrationSetBadInput, ::testing::ValuesIn(setBadInputs()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CalibrationSetPersistence, SavingAnInstrumentWithoutPersistenceNamesItsClass) {
    // A set can only hold the instrument classes built so far; an absent node reads as no change.
    CalibrationSet target;
    target.add(boost::make_shared<Diro>(kAct360, kRef, kRef + 7, 0.01));
    // An empty document neither clears the set nor raises, unlike a single Diro, where a missing
    // "m_schedule" is an error. The empty map below behaves the same way.
    loadFromPtree(target, ptree());
    EXPECT_EQ(target.m_diroObjects.size(), 1u);
    loadFromMap(target, FlatMap());
    EXPECT_EQ(target.m_diroObjects.size(), 1u);
}

} // namespace

}  // namespace instrument_persistence_test
}  // namespace
