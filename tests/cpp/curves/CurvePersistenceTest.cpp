// Persistence of the curve family: the interpolator's flat form, the generic and yield curves,
// the parametric refusal and the swap curve with its calibration set, calendar and member curves.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "curves/CurveFixtures.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/ParametricCurve.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/instruments/ForwardRateAgreement.hpp"
#include "kez/persistence/Persistence.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace curve_persistence_test {

namespace {

using boost::property_tree::ptree;
using namespace kez;
using kez_test::thrownText;
using kez_test::ymd;
using Texts = std::vector<std::string>;

// Date takes day, month, year here, while ymd takes year, month, day. The curve tests measure
// their pillar dates as day offsets from this date, so moving it moves the expected text
// 2025-04-16 (kRef + 91) and the place of the 18 April holiday too.
const Date kRef(15, 1, 2025);
// The fixtures mix two day counts on purpose: the instruments accrue on Act/360 and the swap
// curves measure time on Act/365. A 91-day bill therefore accrues 91/360 = 0.2528, while its
// pillar lies at 91/365 = 0.2493.
const DayCounter kAct360(DayCounter::Act360);
const DayCounter kAct365(DayCounter::Act365Fixed);

// Keeps the map's own iteration order, which is sorted by key. That is why expected key lists,
// written in member order, go through sorted() before they are compared.
Texts keysOf(const FlatMap& map) {
    Texts keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    return keys;
}

// Lists direct children only, in the order they were written, and keeps repeated names.
// Comparisons on it are not sorted, so they pin the order of the tree's children as well as their
// presence.
Texts namesOf(const ptree& node) {
    Texts names;
    for (const auto& child : node) names.push_back(child.first);
    return names;
}

// Takes its argument by value, so the caller's list keeps its order.
Texts sorted(Texts t) {
    std::sort(t.begin(), t.end());
    return t;
}

Texts join(Texts a, const Texts& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Puts the running test's name into the catalogue name, so tests that store objects under the same
// handle in the global store do not meet each other's entries. It needs a running test: outside
// one, current_test_info() is null.
std::string catalogue(const char* name) {
    return std::string("CP_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// The order matters, because this list is compared with the tree's children as written. The
// interpolator is one nested child here, whereas the flat form spreads its members over keys of
// their own.
const Texts kGenericChildren{"m_label",          "m_last_time_index",   "m_first_time",
                             "m_last_time",      "m_rate_value_at_first_time", "m_rate_value_at_last_time",
                             "m_referenceDate",  "m_interpolatedVariable", "m_interpolationMethod",
                             "m_dates",          "m_times",             "m_variables",
                             "m_bids",           "m_offers",            "m_spline_lower_nodes",
                             "m_spline_table",   "m_interpolation"};

// The flat keys of a generic curve under prefix p. The interpolator's members take the prefix
// extended by _ip, so "yc_gc" gives "yc_gc_ip:m_X". Only six interpolator keys are listed, because
// an interpolator without nodes writes no method keys.
Texts genericKeys(const std::string& p) {
    return {p + ":m_label",      p + ":m_last_time_index", p + ":m_first_time", p + ":m_last_time",
            p + ":m_rate_value_at_first_time", p + ":m_rate_value_at_last_time", p + ":m_referenceDate",
            p + ":m_interpolatedVariable", p + ":m_interpolationMethod", p + ":m_dates", p + ":m_times",
            p + ":m_variables", p + ":m_bids", p + ":m_offers", p + ":m_spline_lower_nodes", p + ":m_spline_table",
            p + "_ip:m_shortRate", p + "_ip:m_leftDer", p + "_ip:m_rightDer", p + "_ip:m_X", p + "_ip:m_Y",
            p + "_ip:m_Z"};
}

// The three further keys an interpolator writes once it has nodes. Add them to genericKeys for a
// curve that has been built, and leave them out for a default one.
Texts withMethods(const std::string& p) {
    return {p + "_ip:m_method", p + "_ip:m_extrapolation", p + "_ip:m_interpolationMethods"};
}

enum class Form { Map, Tree };

// Saves and reads back in one step, so a single test body can cover both forms. The target may
// already hold values, and whatever the load does not overwrite stays visible to the checks that
// follow.
template <typename T>
void restoreInto(T& target, const ObjectInterface& source, Form form) {
    if (form == Form::Map)
        loadFromMap(target, saveToMap(source));
    else
        loadFromPtree(target, saveToPtree(source));
}

const char* formName(Form form) { return form == Form::Map ? "Map" : "Tree"; }

// --- Interpolator --------------------------------------------------------------------------------

CurveInterpolation sampleInterpolation() {
    // Three unevenly spaced nodes, so an interpolated value depends on the true node distance. The
    // methods are cast from numbers; the flat form writes 2 as "linear" and 6 as "cubic".
    CurveInterpolation ip({0.0, 1.0, 2.5}, {0.01, 0.02, 0.0275}, static_cast<InterpolationMethod>(2),
                          static_cast<ExtrapolationMethod>(1));
    // Set directly after construction, so these are values to carry through the text and not
    // results of a fit. The 6.5 makes sure that a fraction survives next to whole numbers.
    ip.Z = {{1.0, 2.0, 3.0}, {4.0, 5.0, 6.5}};
    // Each key is the start of a range and holds until the next key: linear from 0, cubic from 2.
    ip.m_interpolationMethods = {{0.0, static_cast<InterpolationMethod>(2)}, {2.0, static_cast<InterpolationMethod>(6)}};
    ip.m_shortRate = 0.0125;
    return ip;
}

// An empty prefix makes the interpolator use its own, "ip"; a given prefix replaces it, as "q"
// does in the next test.
TEST(InterpolationFlatForm, KeysTextsAndRoundTrip) {
    WrittenObjectList list;
    const CurveInterpolation ip = sampleInterpolation();
    const FlatMap map = ip.toFlatMap(list, "");
    EXPECT_EQ(keysOf(map), sorted(join({"ip:m_shortRate", "ip:m_leftDer", "ip:m_rightDer", "ip:m_X", "ip:m_Y", "ip:m_Z"},
                                       {"ip:m_method", "ip:m_extrapolation", "ip:m_interpolationMethods"})));
    // The table is flattened row by row, each row led by its length: 3, then 1 2 3, then 3, then 4
    // 5 6.5. Rows of different lengths, empty ones included, can be told apart this way.
    EXPECT_EQ(map.at("ip:m_Z"), (Texts{"3", "1", "2", "3", "3", "4", "5", "6.5"}));
    // Ranges are written as alternating start and method name, so the list has two texts for each
    // range.
    EXPECT_EQ(map.at("ip:m_interpolationMethods"), (Texts{"0", "linear", "2", "cubic"}));
    EXPECT_EQ(map.at("ip:m_Y"), (Texts{"0.01", "0.02", "0.0275"}));

    // Starts from a default interpolator, so every value compared below must have come out of the
    // map.
    CurveInterpolation restored;
    restored.fromFlatMap(map, list, "");
    EXPECT_EQ(restored.X, ip.X);
    EXPECT_EQ(restored.Y, ip.Y);
    EXPECT_EQ(restored.Z, ip.Z);
    EXPECT_EQ(restored.m_method, ip.m_method);
    EXPECT_EQ(restored.m_extrapolation, ip.m_extrapolation);
    EXPECT_EQ(restored.m_interpolationMethods, ip.m_interpolationMethods);
    EXPECT_EQ(restored.m_shortRate, 0.0125);
    // Linear up to 2 between 1 and 2.5: 0.02 + 0.0075 * (1.75 - 1) / 1.5.
    EXPECT_NEAR(restored.Interpolate(1.75), 0.02375, 1e-15);
}

TEST(InterpolationFlatForm, RangesMergeAndEmptyNodesLeaveMethods) {
    WrittenObjectList list;
    CurveInterpolation target = sampleInterpolation();
    FlatMap map = target.toFlatMap(list, "q");
    // The target already has ranges at 0 and 2. Reading starts 0 and 5 replaces the method at 0,
    // adds the one at 5 and leaves the one at 2, which makes three ranges and not two.
    map["q:m_interpolationMethods"] = {"0", "flat", "5", "cubic"};
    target.fromFlatMap(map, list, "q");
    ASSERT_EQ(target.m_interpolationMethods.size(), 3u);
    EXPECT_EQ(InterpolationMethodToString(target.m_interpolationMethods.at(0.0)), "flat");
    EXPECT_EQ(InterpolationMethodToString(target.m_interpolationMethods.at(2.0)), "cubic");
    EXPECT_EQ(InterpolationMethodToString(target.m_interpolationMethods.at(5.0)), "cubic");

    // Without nodes the three method entries are left out, which leaves six keys. A reader must
    // therefore accept their absence. The empty table is still written, as a list with no
    // elements.
    const CurveInterpolation empty;
    const FlatMap emptyMap = empty.toFlatMap(list, "");
    EXPECT_EQ(emptyMap.size(), 6u);
    EXPECT_EQ(emptyMap.at("ip:m_Z"), Texts{});
}

TEST(InterpolationFlatForm, BadTextNamesItsKeyAndChangesNothing) {
    WrittenObjectList list;
    CurveInterpolation target = sampleInterpolation();
    FlatMap map = target.toFlatMap(list, "");
    // A valid new short rate is placed beside a bad m_Y. The short rate must still be 0.0125 after
    // the failure, which shows that values are parsed before any of them is assigned.
    map["ip:m_shortRate"] = {"0.5"};
    map["ip:m_Y"] = {"0.1", "abc", "0.3"};
    EXPECT_NE(thrownText([&] { target.fromFlatMap(map, list, ""); }).find("ip:m_Y"), std::string::npos);
    EXPECT_EQ(target.m_shortRate, 0.0125);
    // Repairs m_Y so that the next failure can come from m_Z alone.
    map["ip:m_Y"] = {"0.1", "0.2", "0.3"};
    // A row length of 2147483647 followed by a single number. The length has to be checked against
    // the texts that are left before it is used as a size, and the error must name m_Z.
    map["ip:m_Z"] = {"2147483647", "1"};
    EXPECT_NE(thrownText([&] { target.fromFlatMap(map, list, ""); }).find("ip:m_Z"), std::string::npos);
    EXPECT_EQ(target.Y, sampleInterpolation().Y);
}

// --- Generic and yield curves ---------------------------------------------------------------------

TEST(GenericCurvePersistence, DefaultCurveKeysAndChildren) {
    // A default curve still writes every generic key. Its unset reference date is one empty text,
    // while its empty spline table is a list without elements; the two must not be confused when
    // read.
    const GenericCurve curve;
    const FlatMap map = saveToMap(curve);
    EXPECT_EQ(keysOf(map), sorted(genericKeys("gc")));
    EXPECT_EQ(map.at("gc:m_referenceDate"), Texts{""});
    EXPECT_EQ(map.at("gc:m_spline_table"), Texts{});
    EXPECT_EQ(namesOf(saveToPtree(curve)), kGenericChildren);
}

// A yield curve with every generic member set, including a null date at the end of the pillar
// dates, a spline table with an empty row and the beginning-of-day flag.
boost::shared_ptr<YieldCurve> sampleYieldCurve() {
    // The constructor puts a pillar for the reference date in front of these three, so the 1-year
    // pillar is found at index 2 of m_times. The middle rate is negative, which covers signed
    // texts and a discount factor above 1 before the spread.
    auto curve = boost::make_shared<YieldCurve>(kRef, std::vector<Date>{kRef + 31, kRef + 365, kRef + 3653},
                                                std::vector<double>{0.021, -0.004, 0.0355}, Continuous, 1, 2);
    curve->m_label = "EUR 6M";
    curve->m_bIsBOD = true;
    curve->m_ZeroRateSpread = 0.0015;
    // The members from here on are changed on the finished curve and do not rebuild it. The null
    // date is added to m_dates alone, with no matching time or rate, and must come back as the
    // empty text it is written as.
    curve->m_dates.push_back(Date());
    curve->m_bids = {0.02, 0.03};
    curve->m_spline_table = {{1.0, 2.0}, {}};
    curve->m_spline_lower_nodes = {0.5};
    return curve;
}

// Compares doubles with plain equality, since the text forms are expected to restore them exactly
// and not merely closely. A swap curve can be passed as well, because its two base branches share
// one generic part.
void expectSameGeneric(const GenericCurve& a, const GenericCurve& b) {
    EXPECT_EQ(a.m_label, b.m_label);
    EXPECT_EQ(a.m_last_time_index, b.m_last_time_index);
    EXPECT_EQ(a.m_first_time, b.m_first_time);
    EXPECT_EQ(a.m_last_time, b.m_last_time);
    EXPECT_EQ(a.m_referenceDate, b.m_referenceDate);
    EXPECT_EQ(a.m_interpolatedVariable, b.m_interpolatedVariable);
    EXPECT_EQ(a.m_interpolationMethod, b.m_interpolationMethod);
    EXPECT_EQ(a.m_dates, b.m_dates);
    EXPECT_EQ(a.m_times, b.m_times);
    EXPECT_EQ(a.m_variables, b.m_variables);
    EXPECT_EQ(a.m_bids, b.m_bids);
    EXPECT_EQ(a.m_offers, b.m_offers);
    EXPECT_EQ(a.m_spline_table, b.m_spline_table);
    EXPECT_EQ(a.m_spline_lower_nodes, b.m_spline_lower_nodes);
    EXPECT_EQ(a.m_interpolation.X, b.m_interpolation.X);
    EXPECT_EQ(a.m_interpolation.Y, b.m_interpolation.Y);
}

// Tests on this fixture run once for each Form, so a check added to one of them must hold for both
// the flat map and the tree.
class CurveRoundTrip : public ::testing::TestWithParam<Form> {};

TEST_P(CurveRoundTrip, YieldCurveKeepsMembersFlagAndDiscountFactors) {
    const auto curve = sampleYieldCurve();
    YieldCurve restored;
    restoreInto(restored, *curve, GetParam());
    expectSameGeneric(*curve, restored);
    EXPECT_TRUE(restored.m_bIsBOD);
    EXPECT_EQ(restored.m_ZeroRateSpread, 0.0015);
    // The times cover zero, a point before the first dated pillar, points between pillars, and 40
    // years, which is past the last pillar at about 10. Extrapolation is thus compared too.
    for (double t : {0.0, 0.05, 0.5, 1.0, 3.7, 10.0, 40.0}) EXPECT_EQ(restored.DiscountFactor(t), curve->DiscountFactor(t));
    // At the 1-year pillar (after the reference date's): exp(-(r + spread) t).
    EXPECT_NEAR(restored.DiscountFactor(curve->m_times[2]), std::exp(-(-0.004 + 0.0015) * curve->m_times[2]), 1e-14);
}

// A curve on another day count than the default answers by date as it did: the day counter
// comes back with it.
TEST_P(CurveRoundTrip, YieldCurveKeepsItsDayCounter) {
    const std::vector<Period> tenors{Period("1M"), Period("1Y"), Period("5Y")};
    // Built from tenors with Act/360 passed explicitly. The comparison below is by date and not by
    // time, because only a date goes through the day counter: 200 days is 200/360 = 0.5556 years
    // here, and another day count would read the curve at a different point.
    const YieldCurve curve(kRef, tenors, {0.02, 0.025, 0.03}, Continuous, 1, 2, Calendar(), kAct360, kRef);
    YieldCurve restored;
    restoreInto(restored, curve, GetParam());
    EXPECT_EQ(restored.m_dayCounter.ToString(), kAct360.ToString());
    for (int days : {10, 200, 700, 1500})
        EXPECT_EQ(restored.DiscountFactor(kRef + days), curve.DiscountFactor(kRef + days)) << days;
}

TEST(YieldCurvePersistence, KeysAndChildren) {
    const auto curve = sampleYieldCurve();
    const FlatMap map = saveToMap(*curve);
    // The yield curve adds three keys under its own prefix, and its generic part sits under
    // "yc_gc". Having nodes, its interpolator writes the method keys as well.
    EXPECT_EQ(keysOf(map), sorted(join(join(genericKeys("yc_gc"), withMethods("yc_gc")),
                                       {"yc:m_ZeroRateSpread", "yc:m_bIsBOD", "yc:m_dayCounter"})));
    EXPECT_EQ(map.at("yc:m_bIsBOD"), Texts{"Y"});
    // Row lengths again: 2, the values 1 and 2, then 0 for the empty second row. Without that 0
    // the row would be lost on reading.
    EXPECT_EQ(map.at("yc_gc:m_spline_table"), (Texts{"2", "1", "2", "0"}));
    EXPECT_EQ(map.at("yc_gc:m_dates").back(), "");
    const ptree tree = saveToPtree(*curve);
    EXPECT_EQ(namesOf(tree), join(kGenericChildren, {"m_ZeroRateSpread", "m_bIsBOD", "m_dayCounter"}));
    ASSERT_EQ(tree.get_child("m_dates").size(), curve->m_dates.size());
    // List elements are children named by their index from 0, so the last name is the size less
    // one. The null date at the end keeps its own child.
    EXPECT_EQ(tree.get_child("m_dates").back().first, std::to_string(curve->m_dates.size() - 1));
    // A tree of a curve without the flag reads as an end-of-day curve.
    ptree older = tree;
    older.erase("m_bIsBOD");
    YieldCurve restored;
    // Set to true before loading, so that the false found afterwards is the work of the load and
    // not the member's default.
    restored.m_bIsBOD = true;
    loadFromPtree(restored, older);
    EXPECT_FALSE(restored.m_bIsBOD);
}

// --- Parametric curves ------------------------------------------------------------------------------

TEST(ParametricCurvePersistence, EveryOperationRefusesForTheFormWouldBeLost) {
    // The pillars lie 1, 2, 3 and 5 years out. The refusal is the same text for writing and for
    // reading, and the reads are given an empty map and an empty tree, so they must refuse before
    // looking for any entry.
    ParametricCurve curve(kRef, {kRef + 365, kRef + 730, kRef + 1095, kRef + 1826}, {0.01, 0.015, 0.02, 0.024}, 1,
                          kAct365);
    WrittenObjectList list;
    const std::string refused = "Function not implemented for this class";
    EXPECT_EQ(thrownText([&] { curve.toMap(list, ""); }), refused);
    EXPECT_EQ(thrownText([&] { curve.toPtree(list); }), refused);
    EXPECT_EQ(thrownText([&] { curve.fromMap(FlatMap(), list, ""); }), refused);
    EXPECT_EQ(thrownText([&] { curve.fromPtree(ptree(), list); }), refused);
    // This constructor takes a parametric model where the other swap curves take an interpolation
    // method. Such a curve has to refuse as well, although swap curves otherwise can be saved.
    const SwapCurve parametricSwap(kRef, *kez_test::ladder(kRef, 6, 91, 0.02, 0.001), 1,
                                   static_cast<ParametricCurveModel>(1), kAct365, false);
    EXPECT_EQ(thrownText([&] { parametricSwap.toMap(list, ""); }), refused);
    EXPECT_EQ(thrownText([&] { parametricSwap.toPtree(list); }), refused);
}

// --- Swap curves ------------------------------------------------------------------------------------

// Bills every quarter for two years, a bill future and a 1x4 FRA on the curve's own calendar.
struct SwapFixture {
    // One calendar object is handed both to the FRA and to the curve. The tests on sharing compare
    // pointers, so a copy in either place would defeat them.
    boost::shared_ptr<Calendar> calendar = boost::make_shared<Calendar>();
    boost::shared_ptr<SwapCurve> curve;

    // A role left null is played by the curve itself and its flag in m_isCurveBootstrapped is set;
    // a role given a curve has its flag cleared. Role 1 is null in every fixture, and index 0
    // stands for no role and stays false.
    explicit SwapFixture(int pillarEndDate = 2, const YieldCurvePtr& role2 = YieldCurvePtr(),
                         const YieldCurvePtr& role3 = YieldCurvePtr()) {
        calendar->AddHolidays({ymd(2025, 4, 18), ymd(2025, 12, 25)});
        // Eight bills maturing 91 to 728 days out, with yields from 0.021 up to 0.021 + 7 x 0.0012
        // = 0.0294. The second, 182 days at 0.0222, is the one a later test checks by hand.
        auto set = kez_test::ladder(kRef, 8, 91, 0.021, 0.0012);
        set->add(boost::make_shared<DiroFuture>(kAct360, kRef + 200, kRef + 291, 97.6, 0.0));
        set->add(boost::make_shared<ForwardRateAgreement>(kRef, "1M-4M", 0.0225, kAct360, calendar, 0u, false,
                                                          ModifiedFollowing, false, false, 1.0));
        curve = boost::make_shared<SwapCurve>(kRef, set, 1, 2, kAct365, false, YieldCurvePtr(), role2, role3,
                                              pillarEndDate);
        // Set after the curve has been bootstrapped, so these members are carried data and do not
        // move its discount factors. The empty labels and the null date check that blank entries
        // keep their place in a list.
        curve->m_swapCalendar = calendar;
        curve->m_label = "EUR";
        curve->m_isBase = true;
        curve->m_pillarLabels = {"3M", "", "9M", ""};
        curve->m_pillarDates = {kRef + 91, Date()};
    }
};

// A curve implied from the other currency's curve and the pair's forward points keeps both
// (covered interest parity: DF_term = DF_base S / F), each as the class it is.
TEST_P(CurveRoundTrip, ImpliedCurveKeepsItsSourceAndPoints) {
    const auto points = boost::make_shared<FXForwardPointsCurve>(
        kRef, std::vector<Period>{Period("6M"), Period("1Y"), Period("2Y")}, std::vector<double>{-150.0, -320.0, -700.0},
        7.0, 2, Calendar(), 0.0);
    const SwapFixture source;
    // The flag marks the implied curve as that of the pair's second currency and is read back as
    // m_isCCY2. The source is a swap curve held through a base class pointer, which is what makes
    // the class check below worthwhile.
    const YieldCurve implied(points, source.curve, true, Calendar());
    YieldCurve restored;
    restoreInto(restored, implied, GetParam());
    EXPECT_TRUE(restored.m_isImpliedCurve);
    EXPECT_TRUE(restored.m_isCCY2);
    ASSERT_TRUE(restored.m_impliedBaseCurve && restored.m_impliedFxPointsCurve);
    // Dereferencing gives the object's dynamic class. A source read back as a plain YieldCurve
    // could hold the same pointer type and would fail here.
    EXPECT_EQ(std::string(typeid(*restored.m_impliedBaseCurve).name()), typeid(SwapCurve).name());
    for (int days : {30, 182, 365, 600}) {
        const Date d = kRef + days;
        EXPECT_EQ(restored.DiscountFactor(d), implied.DiscountFactor(d)) << days;
        // Recomputes the discount factor from the original source and points, so the check does
        // not rest on the implied curve agreeing with itself. The time comes from the implied
        // curve's own day counter, as its lookup by date does.
        const double t = implied.m_dayCounter.YearFraction(kRef, d);
        EXPECT_NEAR(restored.DiscountFactor(d), source.curve->DiscountFactor(t) / points->ForwardOverSpot(t), 1e-14);
    }
    // Written as a plain curve, the curve reads back as one that is not implied.
    ptree tree = saveToPtree(implied);
    // The tree names the class as "kez::SwapCurve", whereas the flat form writes "class kez::"
    // before the name.
    EXPECT_EQ(tree.get<std::string>("m_impliedBaseCurve.class"), "kez::SwapCurve");
    for (const char* name : {"m_isImpliedCurve", "m_isCCY2", "m_impliedBaseCurve", "m_impliedFxPointsCurve"})
        tree.erase(name);
    // Starts as a copy of the implied curve, so the load has to clear the flag and drop the
    // source. Reading into a default curve would not show that.
    YieldCurve plain(implied);
    loadFromPtree(plain, tree);
    EXPECT_FALSE(plain.m_isImpliedCurve);
    EXPECT_FALSE(plain.m_impliedBaseCurve);
}

TEST(YieldCurvePersistence, AnImpliedCurveMissingItsSourceIsRefused) {
    const auto points = boost::make_shared<FXForwardPointsCurve>(kRef, std::vector<Period>{Period("1Y")},
                                                                 std::vector<double>{-300.0}, 7.0, 2, Calendar(), 0.0);
    const YieldCurve implied(points, sampleYieldCurve(), false, Calendar());
    FlatMap map = saveToMap(implied);
    EXPECT_EQ(map.at("yc:m_impliedBaseCurve"), Texts{"class kez::YieldCurve"});
    // The points remain while the source is gone. An implied curve needs both, so the load must
    // fail and leave the target as an ordinary curve.
    map.erase("yc:m_impliedBaseCurve");
    YieldCurve target;
    EXPECT_NE(thrownText([&] { loadFromMap(target, map); }).find("source curve"), std::string::npos);
    EXPECT_FALSE(target.m_isImpliedCurve);
    ptree tree = saveToPtree(implied);
    tree.erase("m_impliedFxPointsCurve");
    // In the tree the missing part shows as an absent child, and the error is the property tree's
    // own text with the child's name.
    EXPECT_EQ(thrownText([&] { loadFromPtree(target, tree); }), "No such node (m_impliedFxPointsCurve)");
}

// Keeps just the dates of the maturity table. The instruments of a restored curve are new objects,
// so comparing the pairs would compare pointers that cannot match.
std::vector<Date> pillarDates(const BootstrappedCurve& curve) {
    std::vector<Date> dates;
    for (const auto& pillar : curve.PillarInstruments()) dates.push_back(pillar.first);
    return dates;
}

TEST_P(CurveRoundTrip, SwapCurveGivesTheSameDiscountFactorsAndPrices) {
    const SwapFixture f;
    // Stored before saving, so the calendar has a handle under which the document can name it. Its
    // second use can then be written as a reference and resolve to the same object on reading.
    GlobalObjectStore->StoreObject("cal", f.calendar, catalogue("c"));
    SwapCurve restored;
    restoreInto(restored, *f.curve, GetParam());
    expectSameGeneric(*f.curve, restored);
    // Steps of 13 days hit dates on and between the pillars and run to day 897, past the last bill
    // at 728, so extrapolation is covered.
    for (int days = 0; days <= 900; days += 13)
        EXPECT_EQ(restored.DiscountFactor(kRef + days), f.curve->DiscountFactor(kRef + days)) << days;
    // The bills' own par condition, independently: DF(end) = 1 / (1 + y d / 360).
    EXPECT_NEAR(restored.DiscountFactor(kRef + 182), 1.0 / (1.0 + 0.0222 * 182.0 / 360.0), 1e-11);
    EXPECT_EQ(restored.m_dayCounter.ToString(), kAct365.ToString());
    EXPECT_TRUE(restored.m_isBase);
    EXPECT_EQ(restored.m_pillarLabels, f.curve->m_pillarLabels);
    EXPECT_EQ(restored.m_pillarDates, f.curve->m_pillarDates);
    EXPECT_EQ(restored.m_isCurveBootstrapped, f.curve->m_isCurveBootstrapped);
    EXPECT_EQ(restored.m_firstGuesses, f.curve->m_firstGuesses);
    EXPECT_EQ(restored.m_pillarEndDate, 2);
    // The maturity table is the one of the pillar end date read (the FRA keyed by its payment date).
    EXPECT_EQ(pillarDates(restored), pillarDates(*f.curve));
    // The curve lives on the stack, so the pointer gets a deleter that does nothing; the default
    // one would free the curve a second time. It must not be used after restored is gone.
    const YieldCurvePtr self(&restored, [](YieldCurve*) {});
    // Every calibration instrument reprices to par on the restored curve.
    for (const auto& instrument : restored.m_instrumentsPortfolio->GetAllInstruments()) {
        // The FRA is valued through Price and the bills and the future through NPV. At par either
        // value is zero, so one tolerance serves them all.
        const bool fra = dynamic_cast<ForwardRateAgreement*>(instrument.get()) != nullptr;
        const double value = fra ? instrument->Price(self, self, self, self, 1.0)
                                 : instrument->NPV(self, self, self, self, 1.0);
        EXPECT_NEAR(value, 0.0, 1e-10) << instrument->Label();
    }
    // The calendar the curve shares with its FRA is one object again.
    ASSERT_EQ(restored.m_instrumentsPortfolio->m_ForwardRateAgreementObjects.size(), 1u);
    // Compares pointers and not contents: two equal calendars would fail.
    EXPECT_EQ(restored.m_swapCalendar, restored.m_instrumentsPortfolio->m_ForwardRateAgreementObjects[0]->m_paymentCalendar);
    // 18 April 2025 is a Friday, so it is closed because of the stored holiday and not because of
    // a weekend.
    EXPECT_FALSE(restored.m_swapCalendar->IsBusinessDay(ymd(2025, 4, 18)));
}

TEST(SwapCurvePersistence, LayoutWritesTheSharedCalendarOnce) {
    const SwapFixture f;
    GlobalObjectStore->StoreObject("cal", f.calendar, catalogue("c"));
    const ptree tree = saveToPtree(*f.curve);
    const Texts boot{"m_instrumentsPortfolio", "m_useGlobalSolver", "haveFirstShortRateAlready", "m_pillarEndDate",
                     "m_shortRate", "m_interpolationOffset", "m_isCurveBootstrapped", "m_firstGuesses", "m_dZdR"};
    // The generic children appear twice, since the curve writes itself through two bases that
    // share that part. There is no child for the pricing curves because all of them are null here.
    EXPECT_EQ(namesOf(tree), join(join(join(join(kGenericChildren, {"m_ZeroRateSpread", "m_bIsBOD"}), kGenericChildren), boot),
                                  {"m_calendar", "m_isBase", "m_dayCounter", "m_pillarLabels", "m_pillarDates"}));
    // The instruments are written before m_calendar, so the FRA's calendar is the first use and
    // carries the members. This later one holds just the reference. Changing the order of the
    // children would swap the two roles.
    EXPECT_EQ(namesOf(tree.get_child("m_calendar")), (Texts{"catalogue", "handle", "class"}));
    EXPECT_EQ(namesOf(tree.get_child("m_instrumentsPortfolio.members.m_ForwardRateAgreementObjects.0.members.m_paymentCalendar")),
              (Texts{"catalogue", "handle", "class", "members"}));
    EXPECT_EQ(namesOf(tree.get_child("m_pillarLabels")), (Texts{"0", "1", "2", "3"}));

    const FlatMap map = saveToMap(*f.curve);
    for (const char* key : {"sc:m_isBase", "sc:m_dayCounter", "sc:m_pillarLabels", "sc:m_pillarDates",
                            "sc_yc:m_ZeroRateSpread", "sc_yc:m_bIsBOD", "sc_yc_gc:m_label", "sc_tc_gc:m_label",
                            "sc_tc:m_pillarEndDate", "sc_tc_cs:m_diroObjects", "sc_ca:byreference"})
        EXPECT_EQ(map.count(key), 1u) << key;
    // The flat form makes the same choice: the curve's calendar is a byreference entry and its
    // content is not repeated under this prefix.
    EXPECT_EQ(map.count("sc_ca:m_calendarHolder"), 0u);
    EXPECT_EQ(map.at("sc_tc:m_isCurveBootstrapped"), (Texts{"N", "Y", "Y", "Y"}));
    // Null pricing curves leave one empty text each in the flat form, so the list keeps its four
    // places, while the tree writes no child at all.
    EXPECT_EQ(map.at("sc_tc:m_yieldCurvesForSwapPricing"), (Texts{"", "", "", ""}));
    // The flat form holds a count here, and the bills themselves sit under numbered prefixes that
    // count from 1, such as sc_tc_cs_bi8 for the eighth.
    EXPECT_EQ(map.at("sc_tc_cs:m_diroObjects"), Texts{"8"});
    EXPECT_EQ(map.at("sc:m_pillarDates"), (Texts{"2025-04-16", ""}));
}

// Roles the curve plays itself, held as the curve: nothing is written for them and the flags
// bring them back, whether or not the store holds the curve.
TEST_P(CurveRoundTrip, RolesPlayedByTheCurveItselfAreNotWrittenAgain) {
    const SwapFixture f;
    // Index 0 is skipped because it is no role. The pointers do not own the curve: an owning one
    // would make the curve hold itself and never be freed.
    for (std::size_t role = 1; role <= 3; ++role)
        f.curve->m_yieldCurvesForSwapPricing[role] = YieldCurvePtr(f.curve.get(), [](YieldCurve*) {});
    SwapCurve restored;
    restoreInto(restored, *f.curve, GetParam());
    EXPECT_EQ(restored.m_isCurveBootstrapped, (std::vector<bool>{false, true, true, true}));
    ASSERT_EQ(restored.m_yieldCurvesForSwapPricing.size(), 4u);
    // The roles come back null with their flags set, which is how a curve that prices with itself
    // is represented after reading.
    for (const auto& role : restored.m_yieldCurvesForSwapPricing) EXPECT_FALSE(role);
    EXPECT_EQ(restored.DiscountFactor(kRef + 400), f.curve->DiscountFactor(kRef + 400));
}

// A document that names the curve itself, by reference, in a role its flag gives to the curve
// (as a writer that knows no better writes it): the role reads back empty, never as a curve
// that holds itself.
TEST(SwapCurvePersistence, OwnRoleNamedByReferenceReadsAsTheFlag) {
    const SwapFixture f;
    // The curve must be in the store so that the reference below can be resolved. Otherwise the
    // load could fail on an unknown handle before the role's flag comes into play.
    GlobalObjectStore->StoreObject("curve", f.curve, catalogue("c"));
    ptree tree = saveToPtree(*f.curve);
    ptree reference;
    reference.put("catalogue", catalogue("c"));
    reference.put("handle", "curve");
    reference.put("class", "kez::SwapCurve");
    // The saved tree has no child for the pricing curves, so put_child creates it together with
    // element 1. The flag for role 1 is still set in the document and takes precedence over the
    // reference.
    tree.put_child("m_yieldCurvesForSwapPricing.1", reference);
    SwapCurve restored;
    loadFromPtree(restored, tree);
    ASSERT_EQ(restored.m_yieldCurvesForSwapPricing.size(), 4u);
    EXPECT_FALSE(restored.m_yieldCurvesForSwapPricing[1]);
    EXPECT_TRUE(restored.m_isCurveBootstrapped[1]);
}

TEST_P(CurveRoundTrip, MemberCurvesComeBackAsTheClassWritten) {
    const auto plain = sampleYieldCurve();
    const SwapFixture other;
    // Role 2 gets a plain yield curve and role 3 a full swap curve with its own instruments, so
    // the reader must build each from its written class name. Role 1 stays with the curve, which
    // gives the flags false, true, false, false.
    const SwapFixture f(2, plain, other.curve);
    SwapCurve restored;
    restoreInto(restored, *f.curve, GetParam());
    ASSERT_EQ(restored.m_yieldCurvesForSwapPricing.size(), 4u);
    const auto& role2 = restored.m_yieldCurvesForSwapPricing[2];
    const auto& role3 = restored.m_yieldCurvesForSwapPricing[3];
    ASSERT_TRUE(role2 && role3);
    EXPECT_EQ(std::string(typeid(*role2).name()), typeid(YieldCurve).name());
    EXPECT_EQ(std::string(typeid(*role3).name()), typeid(SwapCurve).name());
    EXPECT_EQ(role2->DiscountFactor(2.0), plain->DiscountFactor(2.0));
    EXPECT_EQ(role3->DiscountFactor(kRef + 300), other.curve->DiscountFactor(kRef + 300));
    EXPECT_EQ(restored.m_isCurveBootstrapped, (std::vector<bool>{false, true, false, false}));
}

TEST_P(CurveRoundTrip, CurveWithoutSetOrPricingCurvesReadsBack) {
    SwapCurve empty;
    // Makes the set null instead of empty. Reading back gives an empty set, so the null does not
    // survive the round trip and code using the restored curve finds a set to ask.
    empty.m_instrumentsPortfolio.reset();
    SwapCurve restored;
    restoreInto(restored, empty, GetParam());
    ASSERT_TRUE(restored.m_instrumentsPortfolio);
    EXPECT_TRUE(restored.m_instrumentsPortfolio->GetAllInstruments().empty());
    EXPECT_TRUE(restored.m_yieldCurvesForSwapPricing.empty());
}

// The name function ends the test names in Map or Tree, which shows at once which form failed.
INSTANTIATE_TEST_SUITE_P(Forms, CurveRoundTrip, ::testing::Values(Form::Map, Form::Tree),
                         [](const auto& info) { return std::string(formName(info.param)); });

// The spoil function receives both documents and is expected to change one of them. The test tells
// which by comparing the map with an unspoiled copy. The expected text need only be a part of the
// error.
struct CurveBadInput {
    const char* name;
    std::function<void(FlatMap&, ptree&)> spoil;
    const char* expected;
};

// Between them the cases spoil the curve's own entries, its generic part, the interpolator, the
// pricing curves, the calendar and single bills. Late entries such as the eighth bill matter most,
// because much has been read by then that must not reach the target.
std::vector<CurveBadInput> curveBadInputs() {
    return {
        {"FlatInteger", [](FlatMap& m, ptree&) { m["sc_tc:m_pillarEndDate"] = {"12abc"}; }, "sc_tc:m_pillarEndDate"},
        {"FlatNumberList", [](FlatMap& m, ptree&) { m["sc_yc_gc:m_times"] = {"0.5", "abc"}; }, "sc_yc_gc:m_times"},
        {"FlatEmptyList", [](FlatMap& m, ptree&) { m["sc_yc:m_ZeroRateSpread"] = {}; }, "sc_yc:m_ZeroRateSpread"},
        {"FlatUnknownClass", [](FlatMap& m, ptree&) { m["sc_tc:m_yieldCurvesForSwapPricing"] = {"", "class kez::Nope"}; },
         "(sc_tc:m_yieldCurvesForSwapPricing): Unknown class 'class kez::Nope'"},
        {"FlatInterpolationMethod", [](FlatMap& m, ptree&) { m["sc_yc_gc_ip:m_method"] = {"bogus"}; },
         "sc_yc_gc_ip:m_method"},
        {"TreeInterpolationMethod", [](FlatMap&, ptree& t) { t.put("m_interpolation.m_method", "bogus"); },
         "Child m_interpolation"},
        {"FlatMissingMember", [](FlatMap& m, ptree&) { m["sc_tc:m_yieldCurvesForSwapPricing"] = {"class kez::YieldCurve"}; },
         "sc_tc_y1"},
        {"FlatLateElement", [](FlatMap& m, ptree&) { m["sc_tc_cs_bi8_se:m_yield"] = {"x"}; }, "sc_tc_cs_bi8_se:m_yield"},
        {"FlatUnknownHandle", [](FlatMap& m, ptree&) { m["sc_ca:byreference"] = {"CP_nowhere", "no-such-calendar"}; },
         "no-such-calendar"},
        {"FlatMethod", [](FlatMap& m, ptree&) { m["sc_yc_gc:m_interpolationMethod"] = {"bogus"}; },
         "sc_yc_gc:m_interpolationMethod"},
        {"TreeMissingChild", [](FlatMap&, ptree& t) { t.erase("m_isBase"); }, "No such node (m_isBase)"},
        {"TreeVariable", [](FlatMap&, ptree& t) { t.put("m_interpolatedVariable", "bogus"); }, "m_interpolatedVariable"},
        {"TreeTimes", [](FlatMap&, ptree& t) { t.put("m_times.1", "x"); }, "(m_times)"},
        {"TreeGuesses", [](FlatMap&, ptree& t) { t.put("m_firstGuesses.0", "x"); }, "(m_firstGuesses)"},
        {"TreeBadCalendar", [](FlatMap&, ptree& t) { t.put_child("m_calendar.members", ptree()); }, "m_calendarHolder"},
        {"TreeRoleOutOfRange", [](FlatMap&, ptree& t) { t.put("m_yieldCurvesForSwapPricing.7.class", "kez::YieldCurve"); },
         "invalid vector subscript"},
        {"TreeUnknownClass", [](FlatMap&, ptree& t) {
             // The path creates role 1, which the saved tree lacks. With a member beside the class
             // name it has the shape of a written curve, leaving the class name as the thing that
             // fails.
             t.put("m_yieldCurvesForSwapPricing.1.class", "kez::Nope");
             t.put("m_yieldCurvesForSwapPricing.1.members.m_label", "x");
         },
         "kez::Nope"},
        {"TreeBadSetElement",
         [](FlatMap&, ptree& t) { t.put("m_instrumentsPortfolio.members.m_diroObjects.3.members.m_yield", "q"); },
         "m_yield"},
    };
}

class SwapCurveBadInput : public ::testing::TestWithParam<CurveBadInput> {};

// Failures name where the document is bad and are never swallowed; the curve read into is left
// exactly as it was.
TEST_P(SwapCurveBadInput, RaisesAndLeavesTheCurveWhole) {
    const SwapFixture f;
    // Gives the curve a calendar apart from the FRA's, so m_calendar has content of its own for a
    // case to spoil instead of pointing to the one the FRA wrote.
    f.curve->m_swapCalendar = boost::make_shared<Calendar>();
    FlatMap map = saveToMap(*f.curve);
    ptree tree = saveToPtree(*f.curve);
    const FlatMap cleanMap = map;
    GetParam().spoil(map, tree);
    // The target has pillar end date 0 where the saved curve has 2, so an assignment made before
    // the failure would show in the check below.
    const SwapFixture target(0);
    const SwapCurve& curve = *target.curve;
    const auto set = curve.m_instrumentsPortfolio;
    const auto calendar = curve.m_swapCalendar;
    const double before = curve.DiscountFactor(kRef + 500);
    // A changed map selects the flat load; otherwise the tree is loaded. A new case that altered
    // both documents would have only its map tested.
    const std::string text = map != cleanMap ? thrownText([&] { loadFromMap(*target.curve, map); })
                                             : thrownText([&] { loadFromPtree(*target.curve, tree); });
    EXPECT_NE(text.find(GetParam().expected), std::string::npos) << text;
    // The same pointers as before mean that neither the set nor the calendar was replaced. The
    // bill count at the end covers the other way to go wrong, adding instruments to the existing
    // set.
    EXPECT_EQ(curve.m_instrumentsPortfolio, set);
    EXPECT_EQ(curve.m_swapCalendar, calendar);
    EXPECT_EQ(curve.m_pillarEndDate, 0);
    EXPECT_EQ(curve.m_label, "EUR");
    EXPECT_EQ(curve.DiscountFactor(kRef + 500), before);
    EXPECT_EQ(set->m_diroObjects.size(), 8u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SwapCurveBadInput, ::testing::ValuesIn(curveBadInputs()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Stored numbers a curve answers from ----------------------------------------------------------
//
// A stored curve whose nodes, values or spread are not finite, or whose interpolator lists differ in
// length, would read back as a curve answering NaN, 0 or another curve's discount factors (the saved
// curve below gives DF(ref + 30) 0.998275; with its first node "nan" it read back as 0.997045).

struct StoredNumberCase {
    // Becomes part of the generated test name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* member; // the entry (flat key suffix) or tree child that is changed
    int index;          // element changed; -1 drops the last element
    const char* text;
};

class StoredCurveNumbers : public ::testing::TestWithParam<std::tuple<Form, StoredNumberCase>> {};

// The first tree node of that name, depth first.
ptree* findChild(ptree& node, const std::string& name) {
    // Looks at a child before descending into it, and finishes its subtree before going on to the
    // next sibling. The result points into the tree, so it can be used to change the node but is
    // invalid once that node is erased.
    for (auto& child : node) {
        if (child.first == name) return &child.second;
        if (ptree* found = findChild(child.second, name)) return found;
    }
    return nullptr;
}

TEST_P(StoredCurveNumbers, AreRefusedNamingTheEntry) {
    const auto& [form, c] = GetParam();
    const YieldCurve saved(kRef, {kRef + 182, kRef + 365, kRef + 1826, kRef + 3652}, {0.021, 0.024, 0.031, 0.036},
                           Continuous, 1, 0);
    YieldCurve target;
    std::string text;
    if (form == Form::Map) {
        FlatMap map = saveToMap(saved);
        // Finds the entry whatever its prefix: ":m_X" matches "yc_gc_ip:m_X". The colon makes the
        // whole member name match, and the size test comes first so that the subtraction after it
        // cannot wrap round.
        auto it = std::find_if(map.begin(), map.end(), [&](const auto& e) {
            const std::string& key = e.first;
            const std::string suffix = std::string(":") + c.member;
            return key.size() > suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0;
        });
        ASSERT_NE(it, map.end()) << c.member;
        // Shortening one list leaves its partner as it was, so m_X and m_Y differ in length by
        // one. For a replacement, at() throws if a case names an element the list does not have.
        if (c.index < 0)
            it->second.pop_back();
        else
            it->second.at(static_cast<std::size_t>(c.index)) = c.text;
        text = thrownText([&] { loadFromMap(target, map); });
    } else {
        ptree tree = saveToPtree(saved);
        ptree* node = findChild(tree, c.member);
        ASSERT_NE(node, nullptr) << c.member;
        // A single value such as the spread is a node without children and holds its text itself.
        // A list has one child for each element, so the text goes into the chosen child.
        if (node->empty()) {
            node->put_value(c.text);
        } else if (c.index < 0) {
            // Stepping back from end() needs at least one child, which the branch for an empty
            // node above has already made sure of.
            auto last = node->end();
            node->erase(--last);
        } else {
            auto child = node->begin();
            std::advance(child, c.index);
            child->second.put_value(c.text);
        }
        text = thrownText([&] { loadFromPtree(target, tree); });
    }
    // The member name appears in the flat key as well as in the tree's child name, so one check
    // serves both forms. If nothing is thrown there is no such text to find and the test fails.
    EXPECT_NE(text.find(c.member), std::string::npos) << text;
}

// Each case breaks one thing in an otherwise valid curve. The index is 0 for the spread because
// its flat entry is a list of one text.
const StoredNumberCase kStoredNumberCases[] = {
    {"NodeNaN", "m_X", 0, "nan"},
    {"NodeMinusInfinity", "m_X", 1, "-inf"},
    {"ValueNaN", "m_Y", 0, "nan"},
    {"ValueInfinity", "m_Y", 2, "inf"},
    {"NodesShort", "m_X", -1, ""},
    {"ValuesShort", "m_Y", -1, ""},
    {"SpreadInfinity", "m_ZeroRateSpread", 0, "inf"},
    {"SpreadNaN", "m_ZeroRateSpread", 0, "nan"},
    {"TimeNaN", "m_times", 1, "nan"},
    {"VariableInfinity", "m_variables", 0, "inf"},
};

// Every case runs in both forms, so ten cases give twenty tests, named for instance Map_NodeNaN
// and Tree_NodeNaN.
INSTANTIATE_TEST_SUITE_P(Cases, StoredCurveNumbers,
                         ::testing::Combine(::testing::Values(Form::Map, Form::Tree),
                                            ::testing::ValuesIn(kStoredNumberCases)),
                         [](const auto& info) {
                             return std::string(formName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
                         });

// The counterpart of the refusals: the same curve, left unchanged, must load in both forms, so a
// check that rejected good numbers would be noticed. Day 30 lies before the first dated pillar at
// 182, and 400 and 3000 lie between later ones.
TEST(StoredCurveNumbers, ASavedCurveStillReadsBack) {
    const YieldCurve saved(kRef, {kRef + 182, kRef + 365, kRef + 1826, kRef + 3652}, {0.021, 0.024, 0.031, 0.036},
                           Continuous, 1, 0);
    for (const Form form : {Form::Map, Form::Tree}) {
        YieldCurve restored;
        restoreInto(restored, saved, form);
        for (int days : {30, 400, 3000})
            EXPECT_EQ(restored.DiscountFactor(kRef + days), saved.DiscountFactor(kRef + days));
    }
}

} // namespace

}  // namespace curve_persistence_test
}  // namespace
