// Persistence of the FX calibration instruments in both forms: key sets and child order, round
// trips that keep prices, the two labels of a forward-point quote, flags, strict reads that leave
// the instrument as it was, and calibration sets holding forward points.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/FXForwardOutright.hpp"
#include "kez/instruments/FXForwardPoint.hpp"
#include "kez/instruments/FXNDF.hpp"
#include "kez/instruments/FXSwap.hpp"
#include "kez/persistence/Persistence.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace fx_instrument_persistence_test {

namespace {

using boost::property_tree::ptree;
using namespace kez;
using kez_test::thrownText;
using Texts = std::vector<std::string>;

// Wednesday 15 January 2025, spot Friday the 17th, 3M 17 April.
const Date kRef(15, 1, 2025);
const Date kSpot(17, 1, 2025);
const Date k3M(17, 4, 2025);

Texts keysOf(const FlatMap& map) {
    Texts keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    return keys;
}

Texts namesOf(const ptree& node) {
    Texts names;
    for (const auto& child : node) names.push_back(child.first);
    return names;
}

Texts join(Texts a, const Texts& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Texts sorted(Texts t) {
    std::sort(t.begin(), t.end());
    return t;
}

// The keys of the instrument base and its priceable part under `p`.
Texts baseKeys(const std::string& p) {
    return {p + ":m_label", p + ":m_risktype", p + ":m_tenor", p + "_po:m_additionalFlows", p + "_po:m_currency",
            p + "_po:m_referenceData", p + "_po:m_valuationData"};
}

const Texts kBaseChildren = {"m_currency", "m_additionalFlows", "m_referenceData", "m_valuationData",
                             "m_label",    "m_risktype",        "m_tenor"};

YieldCurvePtr flat(double rate) {
    const std::vector<Date> dates = {kRef + 1, Date(15, 1, 2026)};
    return boost::make_shared<YieldCurve>(kRef, dates, std::vector<double>{rate, rate}, Continuous, 1, 2);
}

template <typename T>
void fillBase(T& i) {
    i.m_currency = "USD";
    i.m_additionalFlows = {{Date(1, 3, 2025), 10.5}};
    i.m_referenceData = {{"book", "fx"}};
    i.CalibrationInstrument::m_label = "base label";
    i.m_risktype = "FX01";
}

template <typename T>
void expectSameBase(T& a, T& b) {
    EXPECT_EQ(a.m_currency, b.m_currency);
    EXPECT_EQ(a.m_additionalFlows, b.m_additionalFlows);
    EXPECT_EQ(a.m_referenceData, b.m_referenceData);
    EXPECT_EQ(a.CalibrationInstrument::m_label, b.CalibrationInstrument::m_label);
    EXPECT_EQ(a.m_risktype, b.m_risktype);
    EXPECT_EQ(a.m_tenor.ToString(), b.m_tenor.ToString());
}

// A regular 3M quote and one from before spot (near minus far), in either notional currency.
FXForwardPoint regular(bool baseNotional) {
    FXForwardPoint p(kRef, kSpot, kSpot, k3M, 59.0, 60.0, 61.0, 59.5, 60.25, 61.5, 10000.0, baseNotional, "3M");
    fillBase(p);
    p.m_label = "own 3M";
    return p;
}

FXForwardPoint preSpot() {
    FXForwardPoint p(kRef, kSpot, kRef, kRef + 1, 0.4, 0.5, 0.6, 0.2, 0.3, 0.35, 10000.0, false, "ON");
    fillBase(p);
    return p;
}

FXForwardOutright outright() {
    FXForwardOutright o(1.1075, -2.5e6, kRef, kSpot, k3M, "EUR/USD");
    fillBase(o);
    o.m_tenor = Period("3M");
    return o;
}

template <typename T>
T viaMap(const T& source) {
    T read;
    loadFromMap(read, saveToMap(source));
    return read;
}

template <typename T>
T viaTree(const T& source) {
    T read;
    loadFromPtree(read, saveToPtree(source));
    return read;
}

double pointPrice(FXForwardPoint& p) { return p.Price(nullptr, flat(0.045), nullptr, flat(0.02), 1.10); }
double outrightPrice(FXForwardOutright& o) { return o.Price(flat(0.01), nullptr, flat(0.03), flat(0.03), 1.10); }

void expectSamePoint(FXForwardPoint a, FXForwardPoint b) {
    expectSameBase(a, b);
    EXPECT_EQ(a.m_label, b.m_label);
    EXPECT_EQ(a.m_referenceDate, b.m_referenceDate);
    EXPECT_EQ(a.m_spotDate, b.m_spotDate);
    EXPECT_EQ(a.m_startDate, b.m_startDate);
    EXPECT_EQ(a.m_endDate, b.m_endDate);
    EXPECT_EQ(a.m_baseNotionalCcy, b.m_baseNotionalCcy);
    EXPECT_EQ(a.m_scaleFactor, b.m_scaleFactor);
    EXPECT_EQ(a.Bid(), b.Bid());
    EXPECT_EQ(a.Mid(), b.Mid());
    EXPECT_EQ(a.Ask(), b.Ask());
    EXPECT_EQ(a.m_bidNear, b.m_bidNear);
    EXPECT_EQ(a.m_askFar, b.m_askFar);
    EXPECT_EQ(pointPrice(a), pointPrice(b));
}

TEST(FXInstrumentPersistence, ForwardPointsRoundTripInBothFormsWithEqualPrices) {
    for (const FXForwardPoint& p : {regular(true), regular(false), preSpot()}) {
        SCOPED_TRACE(p.m_label);
        expectSamePoint(p, viaMap(p));
        expectSamePoint(p, viaTree(p));
    }
}

// Non-finite quotes and the ends of the date range come back as they were.
TEST(FXInstrumentPersistence, NonFiniteNumbersAndRangeEndDatesRoundTrip) {
    FXForwardPoint p = regular(true);
    p.m_bid = std::numeric_limits<double>::quiet_NaN();
    p.m_ask = std::numeric_limits<double>::infinity();
    p.m_bidFar = -std::numeric_limits<double>::infinity();
    p.m_referenceDate = Date(1, 1, 1901);
    p.m_endDate = Date(31, 12, 2199);
    for (const FXForwardPoint& read : {viaMap(p), viaTree(p)}) {
        EXPECT_TRUE(std::isnan(read.m_bid));
        EXPECT_EQ(read.m_ask, std::numeric_limits<double>::infinity());
        EXPECT_EQ(read.m_bidFar, -std::numeric_limits<double>::infinity());
        EXPECT_EQ(read.m_referenceDate, Date(1, 1, 1901));
        EXPECT_EQ(read.m_endDate, Date(31, 12, 2199));
    }
}

TEST(FXInstrumentPersistence, OutrightsRoundTripInBothFormsWithEqualPrices) {
    FXForwardOutright source = outright();
    FXForwardOutright nullSpot = outright();
    nullSpot.m_spotDate = Date();
    for (FXForwardOutright read : {viaMap(source), viaTree(source)}) {
        expectSameBase(source, read);
        EXPECT_EQ(read.m_forwardOutright, 1.1075);
        EXPECT_EQ(read.m_notional, -2.5e6);
        EXPECT_EQ(read.m_baseCcy, "EUR");
        EXPECT_EQ(read.m_termCcy, "USD");
        EXPECT_EQ(read.m_startDate, kSpot);
        EXPECT_EQ(read.m_endDate, k3M);
        EXPECT_EQ(outrightPrice(source), outrightPrice(read));
    }
    for (const FXForwardOutright& read : {viaMap(nullSpot), viaTree(nullSpot)}) EXPECT_TRUE(read.m_spotDate.IsNull());
    EXPECT_EQ(saveToMap(nullSpot).at("fo:m_spotDate"), Texts{""});
}

TEST(FXInstrumentPersistence, FlatKeysOfEachClass) {
    EXPECT_EQ(keysOf(saveToMap(regular(true))),
              sorted(join(baseKeys("fp_ci"),
                          {"fp:m_referenceDate", "fp:m_spotDate", "fp:m_startDate", "fp:m_endDate", "fp:m_tenor",
                           "fp:m_bid", "fp:m_mid", "fp:m_ask", "fp:m_scaleFactor", "fp:m_bidNear", "fp:m_midNear",
                           "fp:m_askNear", "fp:m_bidFar", "fp:m_midFar", "fp:m_askFar", "fp:m_baseNotionalCcy",
                           "fp:m_label"})));
    EXPECT_EQ(keysOf(saveToMap(outright())),
              sorted(join(baseKeys("fo_ci"), {"fo:m_referenceDate", "fo:m_spotDate", "fo:m_startDate", "fo:m_endDate",
                                               "fo:m_forwardOutright", "fo:m_notional", "fo:m_baseCcy", "fo:m_termCcy"})));
    // The swap and the NDF persist their instrument base alone.
    const FXSwap swap(1.10, 1.11, 5e6, kRef, kSpot, kSpot, k3M, "EUR/USD", true);
    const FXNDF ndf(kRef, kRef, k3M, 7.1, 1e6, true, "USD/CNY", "");
    EXPECT_EQ(keysOf(saveToMap(swap)), sorted(baseKeys("ci")));
    EXPECT_EQ(keysOf(saveToMap(ndf)), sorted(baseKeys("ci")));
    // A caller's prefix for the quote.
    WrittenObjectList list;
    EXPECT_EQ(regular(true).toMap(list, "q").count("q_ci:m_label"), 1u);
}

// The swap and the NDF restore their instrument base in both forms and keep their own terms.
TEST(FXInstrumentPersistence, SwapAndNdfRestoreOnlyTheirInstrumentBase) {
    FXSwap source(1.10, 1.11, 5e6, kRef, kSpot, kSpot, k3M, "EUR/USD", true);
    fillBase(source);
    source.m_tenor = Period("3M");
    FXNDF ndfSource(kRef, kRef, k3M, 7.1, 1e6, true, "USD/CNY", "");
    fillBase(ndfSource);
    for (bool tree : {false, true}) {
        SCOPED_TRACE(tree ? "tree" : "map");
        FXSwap read(1.20, 1.25, 1e6, kRef, kSpot, kSpot, kSpot + 7, "GBP/USD", false);
        FXNDF ndfRead(kRef, kRef, kSpot + 7, 6.9, 2e6, false, "USD/INR", "USD");
        if (tree) {
            loadFromPtree(read, saveToPtree(source));
            loadFromPtree(ndfRead, saveToPtree(ndfSource));
        } else {
            loadFromMap(read, saveToMap(source));
            loadFromMap(ndfRead, saveToMap(ndfSource));
        }
        expectSameBase(source, read);
        expectSameBase(ndfSource, ndfRead);
        EXPECT_EQ(read.GetFaceValue(), 1e6);
        EXPECT_EQ(read.m_far.m_endDate, kSpot + 7);
        EXPECT_EQ(ndfRead.Strike(), 6.9);
        EXPECT_EQ(ndfRead.SettlementCurrency(), "USD");
    }
}

TEST(FXInstrumentPersistence, TreeChildrenInOrder) {
    EXPECT_EQ(namesOf(saveToPtree(regular(true))),
              join(kBaseChildren, {"m_referenceDate", "m_spotDate", "m_startDate", "m_endDate", "m_bid", "m_mid",
                                   "m_ask", "m_scaleFactor", "m_bidNear", "m_midNear", "m_askNear", "m_bidFar",
                                   "m_midFar", "m_askFar", "m_baseNotionalCcy", "m_label"}));
    EXPECT_EQ(namesOf(saveToPtree(outright())),
              join(kBaseChildren, {"m_referenceDate", "m_spotDate", "m_startDate", "m_endDate", "m_forwardOutright",
                                   "m_notional", "m_baseCcy", "m_termCcy"}));
    EXPECT_EQ(namesOf(saveToPtree(FXSwap(1.10, 1.11, 5e6, kRef, kSpot, kSpot, k3M, "EUR/USD", true))), kBaseChildren);
    // Held as member objects they are written under their own class names.
    WrittenObjectList list;
    const auto swap = boost::make_shared<FXSwap>(1.10, 1.11, 5e6, kRef, kSpot, kSpot, k3M, "EUR/USD", true);
    const auto ndf = boost::make_shared<FXNDF>(kRef, kRef, k3M, 7.1, 1e6, true, "USD/CNY", "");
    EXPECT_EQ(saveMemberObjectToPtree(swap, list, "swap").get<std::string>("class"), "kez::FXSwap");
    EXPECT_EQ(saveMemberObjectToPtree(ndf, list, "ndf").get<std::string>("class"), "kez::FXNDF");
}

TEST(FXInstrumentPersistence, QuoteLabelAndBaseLabelStayApartInTheTree) {
    const ptree tree = saveToPtree(regular(true));
    EXPECT_EQ(tree.get<std::string>("m_label"), "base label");
    EXPECT_EQ(tree.back().second.data(), "own 3M");
    const FXForwardPoint read = viaTree(regular(true));
    EXPECT_EQ(read.CalibrationInstrument::m_label, "base label");
    EXPECT_EQ(read.m_label, "own 3M");
    // A document with a single label child gives both labels its text.
    ptree single = tree;
    single.pop_back();
    FXForwardPoint fromSingle;
    loadFromPtree(fromSingle, single);
    EXPECT_EQ(fromSingle.m_label, "base label");
    EXPECT_EQ(fromSingle.CalibrationInstrument::m_label, "base label");
}

TEST(FXInstrumentPersistence, OwnTenorEntryWinsOverTheBaseEntryInTheMap) {
    FlatMap map = saveToMap(regular(true));
    map["fp_ci:m_tenor"] = {"1M"};
    FXForwardPoint read;
    loadFromMap(read, map);
    EXPECT_EQ(read.m_tenor.ToString(), "3M");
    map.erase("fp:m_tenor");
    loadFromMap(read, map);
    EXPECT_EQ(read.m_tenor.ToString(), "1M");
}

struct FlagCase {
    bool tree;
    const char* text;
    bool expected;
};

TEST(FXInstrumentPersistence, NotionalCurrencyFlagTexts) {
    EXPECT_EQ(saveToMap(regular(true)).at("fp:m_baseNotionalCcy"), Texts{"Y"});
    EXPECT_EQ(saveToMap(regular(false)).at("fp:m_baseNotionalCcy"), Texts{"N"});
    EXPECT_EQ(saveToPtree(regular(true)).get<std::string>("m_baseNotionalCcy"), "true");
    EXPECT_EQ(saveToPtree(regular(false)).get<std::string>("m_baseNotionalCcy"), "false");
    const FlagCase cases[] = {{false, "Y", true},    {false, "y", false},  {false, "YES", false}, {false, "N", false},
                              {true, "true", true},  {true, "false", false}, {true, "1", true},   {true, "0", false},
                              {true, "2", true},     {true, "-0.5", true},   {true, "0.0", false}};
    for (const FlagCase& c : cases) {
        FXForwardPoint read = regular(!c.expected);
        if (c.tree) {
            ptree tree = saveToPtree(regular(!c.expected));
            tree.put("m_baseNotionalCcy", c.text);
            loadFromPtree(read, tree);
        } else {
            FlatMap map = saveToMap(regular(!c.expected));
            map["fp:m_baseNotionalCcy"] = {c.text};
            loadFromMap(read, map);
        }
        EXPECT_EQ(read.m_baseNotionalCcy, c.expected) << (c.tree ? "tree " : "map ") << c.text;
    }
}

// Bad documents fail naming the entry and leave the instrument read into as it was.
struct BadPoint {
    const char* name;
    std::function<void(FlatMap&, ptree&)> spoil;
    const char* message;
};

class FXPointBadInput : public ::testing::TestWithParam<BadPoint> {};

TEST_P(FXPointBadInput, FailsNamingTheEntryAndChangesNothing) {
    FlatMap map = saveToMap(regular(true));
    ptree tree = saveToPtree(regular(true));
    const FlatMap clean = map;
    GetParam().spoil(map, tree);
    FXForwardPoint target = preSpot();
    const std::string text = map != clean ? thrownText([&] { loadFromMap(target, map); })
                                          : thrownText([&] { loadFromPtree(target, tree); });
    EXPECT_EQ(text, GetParam().message);
    expectSamePoint(preSpot(), target);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FXPointBadInput,
    ::testing::Values(
        BadPoint{"FlatMidNotANumber", [](FlatMap& m, ptree&) { m["fp:m_mid"] = {"abc"}; },
                 "Entry fp:m_mid: \"abc\" is not a number"},
        BadPoint{"FlatEmptyScale", [](FlatMap& m, ptree&) { m["fp:m_scaleFactor"] = {}; },
                 "invalid vector subscript (fp:m_scaleFactor)"},
        BadPoint{"FlatBadDate", [](FlatMap& m, ptree&) { m["fp:m_endDate"] = {"2025-13-45"}; },
                 "Entry fp:m_endDate: \"2025-13-45\" is not a date: Month out of bound. It must be in January-December range [1,12]"},
        BadPoint{"FlatBadBaseEntry", [](FlatMap& m, ptree&) { m["fp_ci_po:m_additionalFlows"] = {"2025-01-01"}; },
                 "Entry fp_ci_po:m_additionalFlows: a flow date without its amount"},
        BadPoint{"TreeNoFarAsk", [](FlatMap&, ptree& t) { t.erase("m_askFar"); }, "No such node (m_askFar)"},
        BadPoint{"TreeBadNumber", [](FlatMap&, ptree& t) { t.put("m_bidNear", "1..2"); },
                 "conversion of data to type \"double\" failed (m_bidNear)"},
        BadPoint{"TreeBadFlag", [](FlatMap&, ptree& t) { t.put("m_baseNotionalCcy", "yes"); },
                 "conversion of data to type \"double\" failed (m_baseNotionalCcy)"},
        BadPoint{"TreeNoRiskType", [](FlatMap&, ptree& t) { t.erase("m_risktype"); }, "No such node (m_risktype)"}),
    [](const ::testing::TestParamInfo<BadPoint>& info) { return std::string(info.param.name); });

TEST(FXInstrumentPersistence, OutrightBadNotionalChangesNothing) {
    FlatMap map = saveToMap(outright());
    map["fo:m_notional"] = {"1e6x"};
    FXForwardOutright target;
    EXPECT_EQ(thrownText([&] { loadFromMap(target, map); }), "Entry fo:m_notional: \"1e6x\" is not a number");
    EXPECT_EQ(target.m_notional, 0.0);
    EXPECT_TRUE(target.m_endDate.IsNull());
    EXPECT_EQ(target.m_currency, FXForwardOutright().m_currency);
    // A missing key leaves its member as it was; the tree requires it.
    map.erase("fo:m_notional");
    target.m_notional = 42.0;
    loadFromMap(target, map);
    EXPECT_EQ(target.m_notional, 42.0);
    ptree tree = saveToPtree(outright());
    tree.erase("m_notional");
    EXPECT_EQ(thrownText([&] { loadFromPtree(target, tree); }), "No such node (m_notional)");
}

TEST(FXInstrumentPersistence, CalibrationSetWithForwardPointsRoundTrips) {
    const auto source = boost::make_shared<CalibrationSet>();
    const auto a = boost::make_shared<FXForwardPoint>(regular(true));
    const auto b = boost::make_shared<FXForwardPoint>(preSpot());
    source->add(a);
    source->add(b);
    const FlatMap map = saveToMap(*source);
    EXPECT_EQ(map.at("cs:m_FXForwardPointObjects"), Texts{"2"});
    EXPECT_EQ(map.count("cs_fp1:m_mid"), 1u);
    EXPECT_EQ(map.count("cs_fp2_ci:m_label"), 1u);
    const ptree tree = saveToPtree(*source);
    EXPECT_EQ(namesOf(tree), Texts{"m_FXForwardPointObjects"});
    EXPECT_EQ(namesOf(tree.get_child("m_FXForwardPointObjects")), (Texts{"0", "1"}));
    CalibrationSet fromMap, fromTree;
    loadFromMap(fromMap, map);
    loadFromPtree(fromTree, tree);
    for (const CalibrationSet* read : {&fromMap, &fromTree}) {
        ASSERT_EQ(read->m_FXForwardPointObjects.size(), 2u);
        expectSamePoint(*a, *read->m_FXForwardPointObjects[0]);
        expectSamePoint(*b, *read->m_FXForwardPointObjects[1]);
    }
}

TEST(FXInstrumentPersistence, CalibrationSetCountBeyondTheDocumentFailsWithoutReading) {
    const auto source = boost::make_shared<CalibrationSet>();
    source->add(boost::make_shared<FXForwardPoint>(regular(true)));
    FlatMap map = saveToMap(*source);
    map["cs:m_FXForwardPointObjects"] = {"2147483647"};
    CalibrationSet target;
    const auto kept = boost::make_shared<FXForwardPoint>(preSpot());
    target.add(kept);
    EXPECT_NE(thrownText([&] { loadFromMap(target, map); }).find("no element cs_fp2"), std::string::npos);
    ASSERT_EQ(target.m_FXForwardPointObjects.size(), 1u);
    EXPECT_EQ(target.m_FXForwardPointObjects[0], kept);
}

} // namespace

}  // namespace fx_instrument_persistence_test
}  // namespace
