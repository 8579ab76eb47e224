// Persistence of FX forward-points curves of every kind in both forms: key sets and child order,
// round trips that keep the points and outrights, and reads that restore exactly what was
// written or fail naming the entry and leave the curve as it was.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/persistence/Persistence.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace fx_curve_persistence_test {

namespace {

using boost::property_tree::ptree;
using namespace kez;
using kez_test::thrownText;
using Texts = std::vector<std::string>;

// Wednesday 15 January 2025; on a weekends-only calendar spot is Friday the 17th.
const Date kRef(15, 1, 2025);

// Keeps the order of the texts, because the curve constructors pair tenors with points by
// position: 1M with 20 and 3M with 60 in eurUsd().
std::vector<Period> tenors(std::initializer_list<const char*> texts) {
    std::vector<Period> out;
    for (const char* t : texts) out.emplace_back(t);
    return out;
}

// An empty holiday list under a made-up code leaves only Saturdays and Sundays closed, so the spot
// and tenor dates below can be worked out by hand and depend on no real holiday table.
Calendar weekendsOnly() {
    Calendar c;
    c.SetHolidays("ZZZ", {});
    return c;
}

// Keys come out in the map's own iteration order, which the key-set test below expects to be
// sorted.
Texts keysOf(const FlatMap& map) {
    Texts keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    return keys;
}

// Child names come out in document order, not sorted, so comparing two of these lists checks the
// order of the children as well as their presence.
Texts namesOf(const ptree& node) {
    Texts names;
    for (const auto& child : node) names.push_back(child.first);
    return names;
}

// The three-month pillar falls on 17 April 2025, three months after spot, and carries 60 points;
// the last test of the file reads exactly that value back.
FXForwardPointsCurve eurUsd() {
    return FXForwardPointsCurve(kRef, tenors({"1M", "3M"}), {20.0, 60.0}, 1.10, 2, weekendsOnly(), "EUR/USD", 0.0);
}
FXForwardPointsCurve usdJpy() {
    return FXForwardPointsCurve(kRef, tenors({"1M", "6M"}), {-50.0, -300.0}, 150.0, 2, weekendsOnly(), "USD/JPY", 0.0);
}

// With the same continuous rate r at every pillar, linear interpolation gives r between them too,
// so the discount factor is exp(-r t) and tests can state expected forwards in closed form. The
// last pillar, in 2030, lies beyond every query date.
YieldCurvePtr flatContinuous(double rate) {
    const std::vector<Date> dates = {kRef + 30, kRef + 91, kRef + 182, Date(15, 1, 2026), Date(15, 1, 2030)};
    return boost::make_shared<YieldCurve>(kRef, dates, std::vector<double>(dates.size(), rate), Continuous, 1, 2);
}

struct Kind {
    const char* name;
    // A factory rather than a finished curve: each test gets its own object and may overwrite
    // members without affecting the others.
    std::function<FXForwardPointsCurve()> make;
};

// One curve of each kind the constructors make.
const std::vector<Kind>& kinds() {
    // The order matters: tests below take the implied curve as kinds()[4], so a new kind belongs
    // at the end.
    static const std::vector<Kind> all = {
        {"points", [] { return FXForwardPointsCurve(kRef, tenors({"1W", "1M", "3M", "1Y"}), {5.0, 20.0, 61.5, -240.0},
                                                    7.1, 2, weekendsOnly(), 0.0); }},
        {"pair", eurUsd},
        {"outright", [] { return FXForwardPointsCurve(kRef, {1.102, 1.106}, tenors({"1M", "3M"}), 2, weekendsOnly(),
                                                      1.10, 10000.0); }},
        {"cross", [] { return FXForwardPointsCurve(eurUsd(), usdJpy(), weekendsOnly(), Date(), "", 0.0, 0.0); }},
        {"implied", [] { return FXForwardPointsCurve(kRef, 7.1, *flatContinuous(0.02), *flatContinuous(0.045),
                                                     weekendsOnly(), 10000.0); }},
    };
    return all;
}

// For EUR/USD these are spot, the next business day, the 1M pillar, a day between pillars, the 3M
// pillar and two days past the last pillar. The date in 2027 also lies beyond the 1Y tenor of the
// "points" curve, so extrapolation is compared for it as well.
const Date kQueryDates[] = {Date(17, 1, 2025), Date(20, 1, 2025), Date(17, 2, 2025), Date(3, 3, 2025),
                            Date(17, 4, 2025), Date(1, 9, 2025),  Date(15, 1, 2027)};

// Doubles are compared with EXPECT_EQ, without tolerance: the stored text must give back the same
// bits, and the curve read must rebuild its interpolation from them identically. The yield curves
// of an implied curve are not compared as members; a difference in them shows through
// ForwardOverSpot.
void expectSameCurve(const FXForwardPointsCurve& a, const FXForwardPointsCurve& b) {
    EXPECT_EQ(a.m_baseCurrency, b.m_baseCurrency);
    EXPECT_EQ(a.m_termCurrency, b.m_termCurrency);
    EXPECT_EQ(a.m_spotDate, b.m_spotDate);
    EXPECT_EQ(a.m_FXSpotRates, b.m_FXSpotRates);
    EXPECT_EQ(a.m_labels, b.m_labels);
    EXPECT_EQ(a.m_scaleFactor, b.m_scaleFactor);
    EXPECT_EQ(a.m_constructionKind, b.m_constructionKind);
    EXPECT_EQ(a.m_pair, b.m_pair);
    // A size mismatch leaves this helper at once, before the loop could index past the shorter
    // list. The calling test carries on, since ASSERT only returns from the function it stands in.
    ASSERT_EQ(a.m_tenors.size(), b.m_tenors.size());
    for (std::size_t i = 0; i < a.m_tenors.size(); ++i) EXPECT_EQ(a.m_tenors[i].ToString(), b.m_tenors[i].ToString());
    for (const Date& d : kQueryDates) {
        EXPECT_EQ(a.FXForwardPoints(d, "MID"), b.FXForwardPoints(d, "MID")) << d.ToString("-");
        EXPECT_EQ(a.FXForwardOutright(d, "MID"), b.FXForwardOutright(d, "MID")) << d.ToString("-");
        // ForwardOverSpot takes a time in years, not a date. Each query date is after the
        // reference date, so t is positive, starting at 2/365.
        const double t = (d - kRef) / 365.0;
        EXPECT_EQ(a.ForwardOverSpot(t), b.ForwardOverSpot(t)) << d.ToString("-");
    }
}

// Reads into a default-constructed curve, so a member the map fails to carry shows up as its
// default and not as a leftover of the source.
FXForwardPointsCurve viaMap(const FXForwardPointsCurve& c) {
    FXForwardPointsCurve read;
    loadFromMap(read, saveToMap(c));
    return read;
}

FXForwardPointsCurve viaTree(const FXForwardPointsCurve& c) {
    FXForwardPointsCurve read;
    loadFromPtree(read, saveToPtree(c));
    return read;
}

class FXCurveRoundTrip : public ::testing::TestWithParam<Kind> {};

TEST_P(FXCurveRoundTrip, BothFormsKeepPointsOutrightsAndMembers) {
    // Five labels, three of them empty. The comparison covers the length as well, so dropping the
    // two trailing empty texts would fail.
    FXForwardPointsCurve curve = GetParam().make();
    // Labels with empty texts inside and at the end, which the tree must keep in place.
    curve.m_labels = {"1W", "", "3M", "", ""};
    SCOPED_TRACE(GetParam().name);
    {
        SCOPED_TRACE("flat key map");
        expectSameCurve(curve, viaMap(curve));
    }
    {
        SCOPED_TRACE("property tree");
        expectSameCurve(curve, viaTree(curve));
    }
}

// The generator turns each kind's name into the test's suffix, which googletest requires to be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Kinds, FXCurveRoundTrip, ::testing::ValuesIn(kinds()),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

TEST(FXCurvePersistence, ImpliedCurveCarriesItsYieldCurvesAndReadsTheirDiscountFactors) {
    const FXForwardPointsCurve curve = kinds()[4].make();
    // Both documents are written and read back before the loop body starts, so each pass only
    // inspects a finished curve.
    for (const auto& read : {viaMap(curve), viaTree(curve)}) {
        ASSERT_TRUE(read.m_isImplied);
        // Stops here if either pointer is null; ForwardOverSpot below is meant to answer from
        // these two curves.
        ASSERT_TRUE(read.m_termCurve && read.m_baseCurve);
        // Between pillars the implied curve answers from the yield curves, not the points:
        // F / S = DF_base / DF_term = exp((0.02 - 0.045) t) for term rate 2 % and base 4.5 %.
        const double t = 200.0 / 365.0;
        // 200 days lie between the 182-day and one-year pillars. With t = 0.547945 the exponent is
        // -0.025 t = -0.0136986, so the forward is about 0.986395 of spot. The first yield curve
        // passed to the constructor, at 2 %, is the term one.
        EXPECT_NEAR(read.ForwardOverSpot(t), std::exp((0.02 - 0.045) * t), 1e-12);
    }
}

// One stored yield curve as both member curves: written in full once, then by reference, and
// read back as one shared curve.
TEST(FXCurvePersistence, StoredMemberCurveIsWrittenOnceAndSharedOnReading) {
    FXForwardPointsCurve curve = kinds()[4].make();
    const std::string catalogue = "FXCP_stored_member";
    // The curve has to be in the store before it is saved, since the catalogue and handle written
    // below come from there. The store is global, hence a catalogue name that belongs to this test
    // alone.
    GlobalObjectStore->StoreObject("usd", curve.m_termCurve, catalogue);
    // Both members now point to one object, not to two equal ones; that identity is what the
    // writer must notice.
    curve.m_baseCurve = curve.m_termCurve;
    const FlatMap map = saveToMap(curve);
    // The term curve comes first and gets the full entry; the base curve, met second, gets only
    // the reference. Both entries hold the catalogue, then the handle.
    EXPECT_EQ(map.at("fc_tm:objinterface"), (Texts{catalogue, "usd"}));
    EXPECT_EQ(map.at("fc_bm:byreference"), (Texts{catalogue, "usd"}));
    // A member key of the yield curve under the base prefix would mean it had been written out a
    // second time.
    EXPECT_EQ(map.count("fc_bm:m_ZeroRateSpread"), 0u);
    const ptree tree = saveToPtree(curve);
    EXPECT_EQ(namesOf(tree.get_child("m_termCurve")), (Texts{"catalogue", "handle", "class", "members"}));
    // No "members" child: the reference consists of the catalogue, the handle and the class.
    EXPECT_EQ(namesOf(tree.get_child("m_baseCurve")), (Texts{"catalogue", "handle", "class"}));
    // Both documents are written before either is read: a load puts the curve it read in the
    // store in place of the one saved.
    FXForwardPointsCurve fromMap, fromTree;
    loadFromMap(fromMap, map);
    loadFromPtree(fromTree, tree);
    // Holds because the tree is loaded last: its curve is then the one in the store. With the two
    // loads swapped, the lookup would return the map's curve instead.
    EXPECT_EQ(fromTree.m_termCurve, GlobalObjectStore->FindIn("usd", catalogue));
    for (const FXForwardPointsCurve* read : {&fromMap, &fromTree}) {
        ASSERT_TRUE(read->m_termCurve);
        // Compares pointers, so two separate curves with equal contents would fail.
        EXPECT_EQ(read->m_termCurve, read->m_baseCurve);
        // Equal rates in both currencies: the forward is the spot at every time.
        EXPECT_NEAR(read->ForwardOverSpot(0.7), 1.0, 1e-15);
    }
}

// The cross is computed from its two legs, so any leg member the constructor reads and persistence
// loses or rounds would show as a difference from the cross built directly.
TEST(FXCurvePersistence, ReadBackPairCurvesStillBuildACross) {
    const FXForwardPointsCurve direct(eurUsd(), usdJpy(), weekendsOnly(), Date(), "", 0.0, 0.0);
    for (const auto& [a, b] : {std::make_pair(viaMap(eurUsd()), viaMap(usdJpy())),
                               std::make_pair(viaTree(eurUsd()), viaTree(usdJpy()))}) {
        const FXForwardPointsCurve rebuilt(a, b, weekendsOnly(), Date(), "", 0.0, 0.0);
        expectSameCurve(direct, rebuilt);
    }
}

TEST(FXCurvePersistence, FlatKeysAreTheGenericPartsAndTheOwnMembersUnderOnePrefix) {
    const FXForwardPointsCurve curve = eurUsd();
    const FlatMap map = saveToMap(curve);
    WrittenObjectList list;
    // The qualified call runs the base class's writer alone, under the prefix the full document
    // uses, giving the generic share of the keys without repeating them here.
    const Texts genericKeys = keysOf(curve.GenericCurve::toMap(list, "fc"));
    // An empty list would let the prefix loop pass without checking anything.
    ASSERT_FALSE(genericKeys.empty());
    // rfind with position 0 can match only at the start of the key, so it works as a "begins with"
    // test.
    for (const auto& key : genericKeys) EXPECT_TRUE(key.rfind("fc:", 0) == 0 || key.rfind("fc_ip", 0) == 0) << key;
    // The flat form has the two member-curve keys even for this curve, which has no yield curves;
    // their lists are then empty. The tree form leaves those children out.
    const Texts own = {"fc:m_FXSpotRates", "fc:m_baseCurrency", "fc:m_baseCurve", "fc:m_constructionKind",
                       "fc:m_isImplied", "fc:m_labels", "fc:m_pair", "fc:m_scaleFactor", "fc:m_spotDate",
                       "fc:m_tenors", "fc:m_termCurrency", "fc:m_termCurve"};
    Texts expected = genericKeys;
    expected.insert(expected.end(), own.begin(), own.end());
    std::sort(expected.begin(), expected.end());
    // An exact match: a missing or extra key fails, and so does an own key that repeats a generic
    // one, because it would stand twice in the expected list and once in the map.
    EXPECT_EQ(keysOf(map), expected);
    EXPECT_EQ(map.at("fc:m_tenors"), (Texts{"1M", "3M"}));
    EXPECT_EQ(map.at("fc:m_baseCurrency"), Texts{"EUR"});
    EXPECT_EQ(map.at("fc:m_spotDate"), Texts{"2025-01-17"});
    EXPECT_EQ(map.at("fc:m_termCurve"), Texts{});

    // A caller's prefix replaces "fc" everywhere.
    WrittenObjectList again;
    for (const auto& entry : curve.toMap(again, "xy")) EXPECT_EQ(entry.first.substr(0, 2), "xy") << entry.first;
}

TEST(FXCurvePersistence, TreeChildrenFollowTheGenericChildrenInOrder) {
    FXForwardPointsCurve curve = kinds()[4].make();
    WrittenObjectList list;
    // Generic children first, then the own ones in the fixed order below. A property tree keeps
    // insertion order, so nothing is sorted here, unlike in the flat key test.
    const Texts generic = namesOf(curve.GenericCurve::toPtree(list));
    const ptree tree = saveToPtree(curve);
    Texts expected = generic;
    for (const char* name : {"m_scaleFactor", "m_spotDate", "m_baseCurrency", "m_termCurrency", "m_labels",
                             "m_FXSpotRates", "m_tenors", "m_constructionKind", "m_pair", "m_isImplied", "m_termCurve",
                             "m_baseCurve"})
        expected.push_back(name);
    EXPECT_EQ(namesOf(tree), expected);
    // Member curves of no stored object: their class and their own tree.
    EXPECT_EQ(namesOf(tree.get_child("m_termCurve")), (Texts{"class", "members"}));
    // The default "" turns a missing child into a failed comparison instead of an exception.
    EXPECT_EQ(tree.get("m_termCurve.class", ""), "kez::YieldCurve");
    // A curve of no implied kind has no member-curve children.
    EXPECT_FALSE(saveToPtree(eurUsd()).get_child_optional("m_termCurve"));
}

TEST(FXCurvePersistence, SpotRatesAreSideThenRateInSideOrder) {
    FXForwardPointsCurve curve = eurUsd();
    // BID is given first, but the map orders its sides by name, so ASK is written first in both
    // forms.
    curve.m_FXSpotRates = {{"BID", 7.0}, {"ASK", 7.1}};
    // Rates are written with 17 significant digits, enough to restore any double exactly. 7.1 has
    // no exact binary form and shows as 7.0999999999999996, while 7 is exact and stays short.
    EXPECT_EQ(saveToMap(curve).at("fc:m_FXSpotRates"), (Texts{"ASK", "7.0999999999999996", "BID", "7"}));
    const ptree tree = saveToPtree(curve);
    EXPECT_EQ(namesOf(tree.get_child("m_FXSpotRates")), (Texts{"ASK", "BID"}));
    // Read as a string, since converting to double would hide how many digits were written.
    EXPECT_EQ(tree.get<std::string>("m_FXSpotRates.ASK"), "7.0999999999999996");
    EXPECT_EQ(tree.get<std::string>("m_FXSpotRates.BID"), "7");
}

TEST(FXCurvePersistence, NullSpotDateAndEmptyLabelsComeBackInBothForms) {
    FXForwardPointsCurve curve = eurUsd();
    curve.m_spotDate = Date();
    // Empty labels at the start, and two at the end, are the positions a reader could most easily
    // drop.
    curve.m_labels = {"", "A", "", ""};
    curve.m_FXSpotRates.clear();
    for (const auto& read : {viaMap(curve), viaTree(curve)}) {
        EXPECT_TRUE(read.m_spotDate.IsNull());
        EXPECT_EQ(read.m_labels, curve.m_labels);
        EXPECT_TRUE(read.m_FXSpotRates.empty());
    }
}

TEST(FXCurvePersistence, ReadingIntoAUsedCurveRestoresWhatWasWritten) {
    const FXForwardPointsCurve source = eurUsd();
    const FlatMap map = saveToMap(source);
    const ptree tree = saveToPtree(source);
    // A curve with other tenors and another quote side; the map read twice.
    FXForwardPointsCurve target = usdJpy();
    // A side the document doesn't have: loading must replace the map of rates, not merge into it,
    // or OTHER would survive and fail the comparison.
    target.m_FXSpotRates["OTHER"] = 3.0;
    loadFromMap(target, map);
    // The second load would double the tenors or labels if reading appended to the lists instead
    // of replacing them.
    loadFromMap(target, map);
    expectSameCurve(source, target);
    FXForwardPointsCurve treeTarget = usdJpy();
    treeTarget.m_FXSpotRates["OTHER"] = 3.0;
    loadFromPtree(treeTarget, tree);
    expectSameCurve(source, treeTarget);
}

// Each bad document fails naming its entry, and the curve read into is as it was.
struct BadFlat {
    const char* name;
    // Damages one entry of an otherwise valid map, so the expected message can come only from that
    // entry.
    std::function<void(FlatMap&)> spoil;
    const char* message;
};

class FXCurveBadFlat : public ::testing::TestWithParam<BadFlat> {};

TEST_P(FXCurveBadFlat, FailsNamingTheEntryAndChangesNothing) {
    FlatMap map = saveToMap(eurUsd());
    GetParam().spoil(map);
    // The target differs from the document in pair, spot rate, tenors and points, so a load that
    // failed halfway would leave visible traces of EUR/USD in it.
    FXForwardPointsCurve target = usdJpy();
    EXPECT_EQ(thrownText([&] { loadFromMap(target, map); }), GetParam().message);
    expectSameCurve(usdJpy(), target);
}

// The cases cover unreadable text, a missing value and well-formed text with no meaning. In
// SideWithoutRate, three texts pair BID with 1 and leave MID alone. In MemberCurveWithoutEntries,
// the entry names a class, but a EUR/USD curve writes nothing under fc_tm.
INSTANTIATE_TEST_SUITE_P(
    Cases, FXCurveBadFlat,
    ::testing::Values(
        BadFlat{"UnreadableScale", [](FlatMap& m) { m["fc:m_scaleFactor"] = {"abc"}; },
                "Entry fc:m_scaleFactor: \"abc\" is not a number"},
        BadFlat{"UnreadableRate", [](FlatMap& m) { m["fc:m_FXSpotRates"] = {"MID", "1.1x"}; },
                "Entry fc:m_FXSpotRates: \"1.1x\" is not a number"},
        BadFlat{"SideWithoutRate", [](FlatMap& m) { m["fc:m_FXSpotRates"] = {"BID", "1", "MID"}; },
                "Entry fc:m_FXSpotRates: quote side MID has no rate"},
        BadFlat{"EmptyScale", [](FlatMap& m) { m["fc:m_scaleFactor"] = {}; },
                "invalid vector subscript (fc:m_scaleFactor)"},
        BadFlat{"UnknownCurrency", [](FlatMap& m) { m["fc:m_termCurrency"] = {"Q1"}; },
                "Entry fc:m_termCurrency: \"Q1\" is not a currency: Error: Ccy String does not exist"},
        BadFlat{"EmptyTenor", [](FlatMap& m) { m["fc:m_tenors"] = {"1M", ""}; },
                "Entry fc:m_tenors: \"\" is not a period: Period string can't be an empty string"},
        BadFlat{"UnknownKind", [](FlatMap& m) { m["fc:m_constructionKind"] = {"9"}; },
                "Entry fc:m_constructionKind: 9 is not a kind of forward-points curve"},
        BadFlat{"MemberCurveWithoutEntries", [](FlatMap& m) { m["fc:m_termCurve"] = {"class kez::YieldCurve"}; },
                "Entry fc:m_termCurve: the map holds no entries of the curve under fc_tm"},
        // The generic part is read last of all: its failure too leaves the own members.
        BadFlat{"UnreadableGenericTime", [](FlatMap& m) { m["fc:m_times"] = {"0.1", "zz"}; },
                "Entry fc:m_times: \"zz\" is not a number"}),
    [](const ::testing::TestParamInfo<BadFlat>& info) { return std::string(info.param.name); });

struct BadTree {
    const char* name;
    std::function<void(ptree&)> spoil;
    const char* message;
};

class FXCurveBadTree : public ::testing::TestWithParam<BadTree> {};

TEST_P(FXCurveBadTree, FailsNamingTheChildAndChangesNothing) {
    ptree tree = saveToPtree(eurUsd());
    GetParam().spoil(tree);
    FXForwardPointsCurve target = usdJpy();
    // The whole text is compared, including the path in brackets, so a failure reported against
    // the wrong child doesn't pass.
    EXPECT_EQ(thrownText([&] { loadFromPtree(target, tree); }), GetParam().message);
    expectSameCurve(usdJpy(), target);
}

// Both an own child (m_tenors) and a generic one (m_times) are removed in turn, so a failure in
// either part must leave the target whole. The rate "1,1" must be refused outright, not read as 1
// up to the comma.
INSTANTIATE_TEST_SUITE_P(
    Cases, FXCurveBadTree,
    ::testing::Values(
        BadTree{"NoTenors", [](ptree& t) { t.erase("m_tenors"); }, "No such node (m_tenors)"},
        BadTree{"UnreadableScale", [](ptree& t) { t.put("m_scaleFactor", "x"); },
                "conversion of data to type \"double\" failed (m_scaleFactor)"},
        BadTree{"UnreadableRate", [](ptree& t) { t.put("m_FXSpotRates.MID", "1,1"); },
                "conversion of data to type \"double\" failed (m_FXSpotRates.MID)"},
        // A position far beyond the document's elements is refused rather than padded to.
        BadTree{"HugeLabelPosition", [](ptree& t) { t.put(ptree::path_type("m_labels/4000000000", '/'), "x"); },
                "invalid vector subscript: position '4000000000' lies far beyond the 1 elements of the node "
                "(m_labels)"},
        BadTree{"NoGenericTimes", [](ptree& t) { t.erase("m_times"); }, "No such node (m_times)"}),
    [](const ::testing::TestParamInfo<BadTree>& info) { return std::string(info.param.name); });

TEST(FXCurvePersistence, DocumentsWithoutTheKindMembersReadAsACurveOfNoKind) {
    ptree tree = saveToPtree(eurUsd());
    // These three children are optional on reading, while a missing m_tenors or m_times is an
    // error in the cases above.
    for (const char* name : {"m_constructionKind", "m_pair", "m_isImplied"}) tree.erase(name);
    const FXForwardPointsCurve read = [&] {
        FXForwardPointsCurve c;
        loadFromPtree(c, tree);
        return c;
    }();
    EXPECT_EQ(read.m_constructionKind, FXForwardPointsKindNone);
    EXPECT_EQ(read.m_pair, "");
    // The points still answer without the kind: 17 April 2025 is the 3M pillar, so the stored 60
    // comes back without interpolation.
    EXPECT_EQ(read.FXForwardPoints(Date(17, 4, 2025), "MID"), 60.0);
}

} // namespace

}  // namespace fx_curve_persistence_test
}  // namespace
