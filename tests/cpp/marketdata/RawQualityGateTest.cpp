#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/marketdata/raw/QualityRules.hpp"
#include "kez/marketdata/raw/RawBuilderHelpers.hpp"
#include "kez/marketdata/raw/RawMarketDataIndex.hpp"
#include "kez/marketdata/raw/RawMarketDataLoader.hpp"
#include "kez/marketdata/raw/TenorOrdering.hpp"
#include "kez/time/Period.hpp"

namespace {
namespace raw_quality_gate_test {

namespace {

using kez::Date;
using kez::Period;
using kez::raw::Json;
using kez::raw::RawCurveKind;

// An entry, whether the in-place reading of the gate must take it, and the tenors and first-side
// quotes the gate leaves (worked out by hand: maturity order, vendor prefixes dropped for forward
// points, a repeated tenor keeping its last quote).
struct GateCase {
    const char* name;
    RawCurveKind kind;
    Json entry;
    bool inPlace;
    std::vector<std::string> tenors;
    std::vector<double> first;
};

Json gatePoints(Json tenors, Json points) {
    return Json{{"curve_id", "P"},     {"ReferenceDate", "2025-01-02"}, {"Tenors", std::move(tenors)},
                {"ForwardPoints", std::move(points)}, {"FXSpotRate", 7.2}, {"Pair", "USD/CNY"}};
}

Json gatePoints2(Json tenors, Json bid, Json ask) {
    return Json{{"curve_id", "P2"},
                {"ReferenceDate", "2025-01-02"},
                {"Tenors", std::move(tenors)},
                {"BidForwardPoints", std::move(bid)},
                {"AskForwardPoints", std::move(ask)},
                {"BidFXSpotRate", 7.19},
                {"AskFXSpotRate", 7.21}};
}

Json gateZeros2(Json tenors, Json bid, Json ask) {
    return Json{{"curve_id", "Z2"},
                {"ReferenceDate", "2025-01-02"},
                {"Tenors", std::move(tenors)},
                {"BidZeroRates", std::move(bid)},
                {"AskZeroRates", std::move(ask)}};
}

// Forty monthly tenors given longest first, each quoted at minus its months: more tenors than the
// gate holds without the heap, so the in-place reading must spill them and keep them all.
GateCase longReversedPoints() {
    GateCase c{"FortyTenorsReversed", RawCurveKind::FXForwardPointsCurve, Json(), true, {}, {}};
    Json tenors = Json::array(), points = Json::array();
    for (int months = 40; months >= 1; --months) {
        tenors.push_back(std::to_string(months) + "M");
        points.push_back(-static_cast<double>(months));
    }
    for (int months = 1; months <= 40; ++months) {
        c.tenors.push_back(std::to_string(months) + "M");
        c.first.push_back(-static_cast<double>(months));
    }
    c.entry = gatePoints(std::move(tenors), std::move(points));
    return c;
}

class RawQuickGate : public ::testing::TestWithParam<GateCase> {};

// Whenever the gate reads an entry in place, it must leave exactly the quotes its full
// examination writes into the repaired copy; an entry it declines still builds through the copy.
TEST_P(RawQuickGate, AgreesWithTheFullExamination) {
    const GateCase& c = GetParam();
    const kez::raw::QualityRules rules;
    const auto kind = static_cast<std::int32_t>(c.kind);
    kez::raw::CheckedQuotes quotes;
    const bool inPlace = rules.quickCheckEntry(c.entry, kind, quotes);
    ASSERT_EQ(inPlace, c.inPlace);
    const kez::raw::QualityCheckResult full = rules.checkEntry(c.entry, kind, "X");
    ASSERT_TRUE(full.accepted());
    const char* firstKey = c.kind == RawCurveKind::FXForwardPointsCurve   ? "ForwardPoints"
                           : c.kind == RawCurveKind::FXForwardPointsCurve2 ? "BidForwardPoints"
                           : c.kind == RawCurveKind::YieldCurve2           ? "BidZeroRates"
                                                                           : "ZeroRates";
    EXPECT_EQ(full.entry.at("Tenors").get<std::vector<std::string>>(), c.tenors);
    EXPECT_EQ(full.entry.at(firstKey).get<std::vector<double>>(), c.first);
    if (!inPlace) return;
    ASSERT_TRUE(quotes.rewritten);
    EXPECT_EQ(std::vector<std::string>(quotes.tenors.begin(), quotes.tenors.end()), c.tenors);
    const std::vector<double>& first = quotes.values.empty() ? quotes.bid : quotes.values;
    EXPECT_EQ(first, c.first);
    if (!quotes.ask.empty()) {
        const char* askKey = c.kind == RawCurveKind::YieldCurve2 ? "AskZeroRates" : "AskForwardPoints";
        EXPECT_EQ(quotes.ask, full.entry.at(askKey).get<std::vector<double>>());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, RawQuickGate,
    ::testing::Values(GateCase{"Ordered",
                               RawCurveKind::FXForwardPointsCurve,
                               gatePoints({"1M", "3M", "1Y"}, {-1.0, -3.0, -12.0}),
                               true,
                               {"1M", "3M", "1Y"},
                               {-1.0, -3.0, -12.0}},
                      GateCase{"PaddedPrefixedLowerCase",
                               RawCurveKind::FXForwardPointsCurve,
                               gatePoints({" 1m", "P3M ", "fx1y"}, {-1.0, -3.0, -12.0}),
                               true,
                               {"1m", "3M", "1y"},
                               {-1.0, -3.0, -12.0}},
                      GateCase{"OutOfOrderAndRepeated",
                               RawCurveKind::FXForwardPointsCurve,
                               gatePoints({"1Y", "1M", "3M", "1M"}, {-12.0, -1.0, -3.0, -1.5}),
                               true,
                               {"1M", "3M", "1Y"},
                               {-1.5, -3.0, -12.0}},
                      // 12M and 1Y are close and equivalent: ordered by their maturity dates, both kept.
                      GateCase{"EquivalentPair",
                               RawCurveKind::FXForwardPointsCurve,
                               gatePoints({"1Y", "12M", "6M"}, {-12.0, -11.0, -6.0}),
                               true,
                               {"6M", "12M", "1Y"},
                               {-6.0, -11.0, -12.0}},
                      GateCase{"OvernightForms",
                               RawCurveKind::FXForwardPointsCurve,
                               gatePoints({"TN", "ON", "1W"}, {-0.2, -0.1, -0.7}),
                               true,
                               {"ON", "TN", "1W"},
                               {-0.1, -0.2, -0.7}},
                      // A quote written as text: the full examination reads it.
                      GateCase{"TextQuote",
                               RawCurveKind::FXForwardPointsCurve,
                               gatePoints({"1M", "3M"}, {"-1.0", -3.0}),
                               false,
                               {"1M", "3M"},
                               {-1.0, -3.0}},
                      GateCase{"TwoSidedReordered",
                               RawCurveKind::FXForwardPointsCurve2,
                               gatePoints2({"6M", "P1M", "3M"}, {-61.0, -11.0, -31.0}, {-59.0, -9.0, -29.0}),
                               true,
                               {"1M", "3M", "6M"},
                               {-11.0, -31.0, -61.0}},
                      GateCase{"ZeroCurvePadded",
                               RawCurveKind::YieldCurve,
                               Json{{"curve_id", "Z"},
                                    {"referenceDate", "2025-01-02"},
                                    {"Tenors", {"5Y", " 1Y"}},
                                    {"ZeroRates", {0.03, 0.02}}},
                               true,
                               {"1Y", "5Y"},
                               {0.02, 0.03}},
                      GateCase{"TwoSidedZerosReordered",
                               RawCurveKind::YieldCurve2,
                               gateZeros2({"2Y", "1M", "6M"}, {0.022, 0.020, 0.021}, {0.024, 0.022, 0.023}),
                               true,
                               {"1M", "6M", "2Y"},
                               {0.020, 0.021, 0.022}},
                      // 24M and 2Y are ten days apart, past the tolerance, yet equivalent: the order is worked
                      // out (same maturity date, then 720 before 730 days) and both texts stay.
                      GateCase{"FarEquivalentPair",
                               RawCurveKind::FXForwardPointsCurve,
                               gatePoints({"1M", "24M", "2Y"}, {-1.0, -24.0, -25.0}),
                               true,
                               {"1M", "24M", "2Y"},
                               {-1.0, -24.0, -25.0}},
                      longReversedPoints()),
    [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

// Rejections and entries of other forms never pass through the in-place reading.
TEST(RawQuickGate, DeclinesWhatItCannotTell) {
    const kez::raw::QualityRules rules;
    kez::raw::CheckedQuotes quotes;
    const auto fx = static_cast<std::int32_t>(RawCurveKind::FXForwardPointsCurve);
    Json placeholder = gatePoints({"1M", "3M"}, {-1.0, -3.0});
    placeholder["FXSpotRate"] = "{SPOT}";
    EXPECT_FALSE(rules.quickCheckEntry(placeholder, fx, quotes));
    EXPECT_FALSE(rules.checkEntry(placeholder, fx, "P").accepted());
    // One pillar under the minimum of two.
    EXPECT_FALSE(rules.quickCheckEntry(gatePoints({"1M"}, {-1.0}), fx, quotes));
    EXPECT_FALSE(rules.checkEntry(gatePoints({"1M"}, {-1.0}), fx, "P").accepted());
    Json numberId = gatePoints({"1M", "3M"}, {-1.0, -3.0});
    numberId["curve_id"] = 5;
    EXPECT_FALSE(rules.quickCheckEntry(numberId, fx, quotes));
    Json derived = Json{{"curve_id", "D"}, {"Construction", "BidFrom2"}, {"SourceCurve", "P2"}};
    EXPECT_FALSE(rules.quickCheckEntry(derived, fx, quotes));
    EXPECT_FALSE(rules.quickCheckEntry(Json::array(), fx, quotes));
    // A null quote refuses the entry, naming its tenor: the curve would otherwise span the gap.
    const Json nullQuote = gatePoints({"1M", "3M", "6M"}, {-1.0, nullptr, -6.0});
    EXPECT_FALSE(rules.quickCheckEntry(nullQuote, fx, quotes));
    const kez::raw::QualityCheckResult refused = rules.checkEntry(nullQuote, fx, "P");
    EXPECT_FALSE(refused.accepted());
    ASSERT_FALSE(refused.issues.empty());
    EXPECT_EQ(refused.issues.back().field, "ForwardPoints");
    EXPECT_EQ(refused.issues.back().message, "the 3M point is null");
    // A repeated tenor leaves the bid side of two-sided zeros shorter than the ask side.
    const Json repeated = gateZeros2({"1M", "1M", "6M"}, {0.020, 0.021, 0.022}, {0.022, 0.023, 0.024});
    const auto zeros2 = static_cast<std::int32_t>(RawCurveKind::YieldCurve2);
    EXPECT_FALSE(rules.quickCheckEntry(repeated, zeros2, quotes));
    EXPECT_FALSE(rules.checkEntry(repeated, zeros2, "Z2").accepted());
    kez::raw::QualityRules keepOrder;
    keepOrder.defaultSection.reorder_tenors = 2;
    EXPECT_FALSE(keepOrder.quickCheckEntry(gatePoints({"1M", "3M"}, {-1.0, -3.0}), fx, quotes));
}

// The builders read in place give the curves of the hand-ordered entries.
TEST(RawQuickGate, BuildsMatchHandOrderedEntries) {
    const kez::RawMarketDataLoader loader;
    const auto messy = loader.buildFXForwardPointsCurve(
        gatePoints({"1Y", " P1M", "3M", "FX1M"}, {-400.0, -20.0, -100.0, -30.0}), nullptr);
    const auto clean = loader.buildFXForwardPointsCurve(gatePoints({"1M", "3M", "1Y"}, {-30.0, -100.0, -400.0}), nullptr);
    ASSERT_TRUE(messy);
    ASSERT_TRUE(clean);
    ASSERT_EQ(messy->m_tenors, clean->m_tenors);
    ASSERT_EQ(messy->m_dates, clean->m_dates);
    // The repeated 1M keeps its last quote; outright = 7.2 + points / 10000 at every pillar.
    const double outright[] = {7.197, 7.19, 7.16};
    for (std::size_t i = 0; i < messy->m_dates.size(); ++i)
        EXPECT_NEAR(messy->FXForwardOutright(messy->m_dates[i], "MID"), outright[i], 1e-12) << i;

    const auto zeros = loader.buildYieldCurve2(gateZeros2({"2Y", " 1Y"}, {0.03, 0.02}, {0.032, 0.022}));
    const auto ordered = loader.buildYieldCurve2(gateZeros2({"1Y", "2Y"}, {0.02, 0.03}, {0.022, 0.032}));
    ASSERT_TRUE(zeros);
    ASSERT_TRUE(ordered);
    const Date start("2025-01-02");
    for (const Date& d : {Date("2025-07-02"), Date("2026-01-02"), Date("2026-07-02"), Date("2027-01-04")})
        for (const char* side : {"BID", "ASK", "MID"})
            EXPECT_EQ(zeros->GetCurve(side).DiscountFactor(start, d), ordered->GetCurve(side).DiscountFactor(start, d))
                << side;
}

// Plain tenor texts become the same period the text parser gives.
TEST(RawQuickGate, PeriodsOfTenorTexts) {
    for (const char* text : {"1D", "2W", "18M", "10Y", "1m", "3y", "01M", "0D", "ON", "T/N", "999999999M"}) {
        const Period expected{std::string(text)};
        const Period read = kez::raw::periodFromTenorText(text);
        EXPECT_EQ(read.length(), expected.length()) << text;
        EXPECT_EQ(read.units(), expected.units()) << text;
        EXPECT_EQ(read.text(), expected.text()) << text;
    }
    EXPECT_THROW(kez::raw::periodFromTenorText("1X"), std::exception);
}

// The order check on day counts alone (30-day months, 365-day years, 7-day weeks): each count must
// exceed the one before by more than the tolerance, and no two texts may be an equivalent pair.
struct OrderCase {
    const char* name;
    std::vector<std::string> tenors;
    std::int32_t tolerance;
    bool plain;
};

class RawTenorDayCounts : public ::testing::TestWithParam<OrderCase> {};

TEST_P(RawTenorDayCounts, ToldFromDayCounts) {
    const OrderCase& c = GetParam();
    const std::vector<std::string_view> views(c.tenors.begin(), c.tenors.end());
    std::vector<kez::raw::TenorParts> parts(views.size());
    EXPECT_EQ(kez::raw::plainlyInMaturityOrder(views.data(), views.size(), c.tolerance, parts.data()), c.plain);
    EXPECT_EQ(kez::raw::plainlyInMaturityOrder(views.data(), views.size(), c.tolerance), c.plain);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, RawTenorDayCounts,
    ::testing::Values(OrderCase{"Rising", {"1M", "3M", "1Y", "18M", "2Y"}, 7, true},
                      // 360 and 365 days: within the tolerance.
                      OrderCase{"TwelveMonthsThenAYear", {"12M", "1Y"}, 7, false},
                      // 720 and 730 days, 1080 and 1095: past the tolerance, but equivalent texts.
                      OrderCase{"TwentyFourMonthsThenTwoYears", {"1M", "24M", "2Y"}, 7, false},
                      OrderCase{"ThirtySixMonthsThenThreeYears", {"36M", "3y"}, 7, false},
                      // Within a wider tolerance the counts alone refuse them.
                      OrderCase{"ThirtySixMonthsWideTolerance", {"36M", "3Y"}, 20, false},
                      // 28 and 30 days with no tolerance: only the pair tells.
                      OrderCase{"FourWeeksThenAMonthNoTolerance", {"4w", "1m"}, 0, false},
                      OrderCase{"OneSideOfEachPair", {"4W", "12M", "2Y", "3Y"}, 7, true},
                      // Not a pair: 1440 before 1460 days.
                      OrderCase{"FortyEightMonthsThenFourYears", {"48M", "4Y"}, 7, true},
                      // "024M" is not the text "24M"; " 24M" is, once trimmed.
                      OrderCase{"LeadingZeroIsNoPairText", {"024M", "2Y"}, 7, true},
                      OrderCase{"PaddedPairText", {" 24M", "2Y"}, 7, false},
                      OrderCase{"OvernightForms", {"ON", "TN", "1W"}, 0, true},
                      OrderCase{"OvernightFormsWithinTolerance", {"ON", "TN", "1W"}, 7, false},
                      OrderCase{"Falling", {"1Y", "6M"}, 7, false},
                      OrderCase{"Unreadable", {"1M", "X"}, 7, false},
                      // 365 x 999999999 days does not fit the day count.
                      OrderCase{"TooLong", {"1M", "999999999Y"}, 7, false},
                      OrderCase{"LongestCommonForm", {"1M", "999999999D"}, 7, true}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// The lengths and units the check leaves for the builders: the common form only, without a leading
// zero, of either case; any other text is left to the period parser.
TEST(RawTenorDayCounts, LeavesTheCommonFormRead) {
    const std::vector<std::string> texts = {"1m", "18M", "024M", " 3Y", "10y", "999999999D"};
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    std::vector<kez::raw::TenorParts> parts(views.size());
    ASSERT_TRUE(kez::raw::plainlyInMaturityOrder(views.data(), views.size(), 7, parts.data()));
    const std::int32_t lengths[] = {1, 18, 0, 0, 10, 999999999};
    const int units[] = {kez::Months, kez::Months, -1, -1, kez::Years, kez::Days};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(parts[i].unit, units[i]) << texts[i];
        if (units[i] >= 0) {
            EXPECT_EQ(parts[i].length, lengths[i]) << texts[i];
        }
    }
}

// 48M and 4Y pass the day-count check (1440 before 1460 days) but are the same period: the builder
// keeps the first, as it keeps only a rising run of periods.
TEST(RawQuickGate, EqualPeriodsKeepTheFirst) {
    const kez::RawMarketDataLoader loader;
    const auto curve = loader.buildFXForwardPointsCurve(gatePoints({"1M", "48M", "4Y"}, {-30.0, -900.0, -950.0}), nullptr);
    ASSERT_TRUE(curve);
    ASSERT_EQ(curve->m_tenors, (std::vector<Period>{Period(1, kez::Months), Period(48, kez::Months)}));
    EXPECT_EQ(curve->m_tenors[1].text(), "48M");
    EXPECT_NEAR(curve->FXForwardOutright(curve->m_dates[1], "MID"), 7.2 - 900.0 / 10000.0, 1e-12);
}

// Members are found by name whatever else the entry holds: keys sharing a first byte, names of
// other sizes, names one byte off at the start, middle or end of short and long keys, an empty name.
TEST(RawEntryMembers, FindsEachWantedKey) {
    static constexpr std::array<std::string_view, 9> keys = {
        "Ab", "Abc", "Alpha", "Beta", "CrossPair", "CrossPairs", "alpha", "fx_forward_points_curve2_1",
        "fx_forward_points_curve2_2"};
    static constexpr kez::raw::MemberKeys<9> wanted(keys);
    const Json entry = {{"Abc", 1},        {"Abd", 2},        {"Alpha", 3},      {"", 4},
                        {"Beta", 5},       {"Zeta", 6},       {"alphA", 7},      {"CrossPaiR", 8},
                        {"CrossPairs", 9}, {"CrossXairs", 10}, {"fx_forward_points_curve2_2", 11},
                        {"fx_forward_points_curve2_3", 12}, {"fx_forward_Points_curve2_1", 13}};
    const kez::raw::EntryMembers<9> found(entry, wanted);
    const int expected[] = {0, 1, 3, 5, 0, 9, 0, 0, 11}; // 0: absent
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (expected[k] == 0) {
            EXPECT_EQ(found[k], nullptr) << keys[k];
        } else {
            ASSERT_NE(found[k], nullptr) << keys[k];
            EXPECT_EQ(*found[k], expected[k]) << keys[k];
        }
    }
    const kez::raw::EntryMembers<9> none(Json::array({1, 2}), wanted);
    for (std::size_t k = 0; k < keys.size(); ++k) EXPECT_EQ(none[k], nullptr);
}

} // namespace
} // namespace raw_quality_gate_test
} // namespace
