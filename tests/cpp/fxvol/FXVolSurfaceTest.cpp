// The one-sided FX volatility surface: quote texts, construction, smile in time, rates, forwards
// and ATM volatilities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/VolatilitySurfaceAdapter.hpp"
#include "kez/math/Interpolation.hpp"
#include "kez/time/Frequency.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace fx_vol_surface_test {

namespace {

using kez::Calendar;
using kez::Date;
using kez::FXForwardPointsCurve;
using kez::FXVolSurface;
using kez::Period;
using kez::XMatrix;
using kez::YieldCurve;
using kez_test::bareText;
using kez_test::errorMessage;
using kez_test::thrownText;

// Wednesday 15 January 2025 on a calendar without centres: spot Friday 17 January; 3M delivers
// 17 April and expires 15 April, 1Y delivers Monday 19 January 2026 (the 17th is a Saturday) and
// expires Thursday 15 January 2026.
const Date kRef(15, 1, 2025);
// This is the date the surface has to derive by itself when it gets a null spot date, so tests
// that compare with it check the derivation and not an input.
const Date kSpotDate(17, 1, 2025);
constexpr double kSpot = 7.10;

// Each node carries the same rate, so a lookup at any date inside the curve gives back that rate
// and the expected figures can be worked by hand, without any interpolation between nodes.
YieldCurve flat(double rate) {
    std::vector<Date> dates;
    for (int years : {1, 2, 5, 10}) dates.push_back(Date(15, 1, 2025 + years));
    return YieldCurve(kRef, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
}

// USD/CNY points -1800 at every pillar, scale 10000.
FXForwardPointsCurve points() {
    // Equal points at each tenor make the curve's outright forward the same at the tested dates:
    // 7.10 - 1800 / 10000 = 6.92. That is the 6.92 the rate tests expect.
    std::vector<Period> tenors;
    for (const char* t : {"1M", "3M", "6M", "1Y", "2Y"}) tenors.emplace_back(t);
    return FXForwardPointsCurve(kRef, tenors, std::vector<double>(tenors.size(), -1800.0), kSpot, 2, Calendar(),
                                "USD/CNY", 10000.0);
}

std::vector<Period> tenors(std::initializer_list<const char*> texts) {
    std::vector<Period> out;
    for (const char* t : texts) out.emplace_back(t);
    return out;
}

// Quote columns: one per label, one value per tenor (3M, 1Y).
XMatrix quotes(const std::vector<std::vector<double>>& columns) { return XMatrix(columns); }

// Labels and columns go by position: column i of the quotes belongs to label i, and inside a
// column the first value is 3M and the second 1Y. Changing the order of one list means changing
// the other.
const std::vector<std::string> kMarketLabels{"ATM", "25RR", "25BF", "10RR", "10BF"};
const std::vector<std::vector<double>> kMarketQuotes{
    {0.095, 0.10}, {0.015, 0.02}, {0.004, 0.005}, {0.028, 0.035}, {0.014, 0.018}};

// The defaults give the plain case: forward worked from the two rate curves (target 1), market
// notation, and a null spot date that the surface fills in. With target 2 the foreign rate is the
// derived side, with target 3 the domestic rate. A smileInterp of 15 turns the same inputs into
// the engine form, which engineSurface below relies on.
FXVolSurface marketSurface(std::int32_t target = 1, std::vector<std::string> labels = kMarketLabels,
                           std::vector<std::vector<double>> columns = kMarketQuotes, double spot = kSpot,
                           const Date& spotDate = Date(), std::int32_t smileInterp = 2) {
    // The second flag after the points curve picks the ATM volatility type given to each pillar:
    // false gives 1, as expected below, and true gives 2, as in the surface of
    // WingRatiosAndCaches.
    return FXVolSurface(kRef, spot, tenors({"3M", "1Y"}), labels, quotes(columns), flat(0.045), flat(0.02),
                        Calendar(), 0, 0, smileInterp, points(), false, false, spotDate, target, "USD/CNY", 2);
}

// ---- quote texts -------------------------------------------------------------------------------

struct DeltaCase {
    const char* text;
    // 1 for a put, 0 for a call and for ATM. The adapter tested further down uses -1 and 1
    // instead, so the two conventions must not be mixed.
    std::int32_t phi;
    // A signed fraction, not a percentage: 25 in the text becomes 0.25, and a put carries the
    // minus sign.
    double delta;
};

class DeltaStrings : public ::testing::TestWithParam<DeltaCase> {};

TEST_P(DeltaStrings, ValueOfText) {
    const DeltaCase c = GetParam();
    // The pair holds the put/call flag first and the signed delta second.
    const auto value = FXVolSurface::DeltaStringToValue(c.text);
    EXPECT_EQ(value.first, c.phi);
    EXPECT_DOUBLE_EQ(value.second, c.delta);
}

INSTANTIATE_TEST_SUITE_P(Texts, DeltaStrings,
                         ::testing::Values(DeltaCase{"25DP", 1, -0.25}, DeltaCase{"25C", 0, 0.25},
                                           DeltaCase{"ATM", 0, 0.0}, DeltaCase{"0C", 0, 0.0},
                                           DeltaCase{"10P", 1, -0.10}, DeltaCase{"25 P", 1, -0.25},
                                           DeltaCase{"25.00C", 0, 0.25}, DeltaCase{"0.25P", 1, -0.0025},
                                           DeltaCase{"25PC", 1, -0.25}));

TEST(DeltaStrings, WrongFormats) {
    // 400 nines exceed the largest double, about 1.8e308, so this number cannot be held and has to
    // be refused like malformed text.
    const std::string huge(400, '9');
    // Zero is treated differently on the two sides: 0P is refused here, while 0C is accepted above
    // with delta 0. A sign in the text is refused too, since the letter alone decides the sign of
    // the delta.
    for (const std::string& text : std::vector<std::string>{"0P", "P25", "25RR", "XYZ", "", "C", "M", "-25C", "abcP", huge + "P", huge + "C"})
        EXPECT_EQ(errorMessage([&] { FXVolSurface::DeltaStringToValue(text); }), "Delta string wrong format!")
            << text;
}

// ---- construction from delta quotes --------------------------------------------------------------

TEST(FXVolSurfaceQuotes, RiskReversalsAndFliesBecomeCallPutRows) {
    const FXVolSurface s = marketSurface();
    // The five market quotes come out as five rows in a fixed order: puts from the far wing
    // inwards, ATM, then calls outwards. The quote order of the input is gone after construction.
    EXPECT_EQ(s.m_deltaStrings, (std::vector<std::string>{"10P", "25P", "ATM", "25C", "10C"}));
    // ATM + BF -/+ RR / 2, tenor by tenor.
    const double expected[5][2] = {{0.095, 0.1005}, {0.0915, 0.095}, {0.095, 0.10}, {0.1065, 0.115}, {0.123, 0.1355}};
    // Columns are the delta rows and rows are the tenors. As an example, 10P at 1Y is 0.10 + 0.018
    // - 0.035 / 2 = 0.1005, and 10C at 1Y is 0.10 + 0.018 + 0.035 / 2 = 0.1355.
    ASSERT_EQ(s.m_volatilities.cols(), 5u);
    ASSERT_EQ(s.m_volatilities.rows(), 2u);
    for (std::size_t r = 0; r < 5; ++r)
        for (std::size_t t = 0; t < 2; ++t) EXPECT_NEAR(s.m_volatilities.column(r)[t], expected[r][t], 1e-15) << r;
    // Deltas and flags run parallel to m_deltaStrings, so index 2 is ATM in all three. The ATM row
    // is marked by delta 0, which is how the ATM lookup can find it.
    EXPECT_EQ(s.m_deltas, (std::vector<double>{-0.10, -0.25, 0.0, 0.25, 0.10}));
    EXPECT_EQ(s.m_phi, (std::vector<std::int32_t>{1, 1, 0, 0, 0}));
    // No spot date was given, so this one comes from the reference date and the calendar.
    EXPECT_EQ(s.m_spotDate, kSpotDate);
    EXPECT_EQ(s.m_expiryDates, (std::vector<Date>{Date(15, 4, 2025), Date(15, 1, 2026)}));
    EXPECT_EQ(s.m_deliveryDates, (std::vector<Date>{Date(17, 4, 2025), Date(19, 1, 2026)}));
    // Act/365 fixed: 90 and 365 days from the reference date, 90 and 367 days from spot.
    EXPECT_DOUBLE_EQ(s.m_expiryTimes[0], 90.0 / 365.0);
    EXPECT_DOUBLE_EQ(s.m_expiryTimes[1], 1.0);
    // Delivery times count from the spot date and expiry times from the reference date, so the
    // same pillar has 367 days here and 365 above.
    EXPECT_DOUBLE_EQ(s.m_deliveryTimes[1], 367.0 / 365.0);
    EXPECT_EQ(s.m_deltaTypes, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(s.m_atmVolTypes, (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(s.m_baseCurrency, kez::Currency(kez::Currency::USD));
    EXPECT_EQ(s.m_termCurrency, kez::Currency(kez::Currency::CNY));
    EXPECT_EQ(s.m_dayCounter, kez::DayCounter(kez::DayCounter::Act365Fixed));
    // The smile interpolation of 2 keeps the surface in its own form; 15 would hand the smile to
    // the engine.
    EXPECT_FALSE(s.IsEngineForm());
}

TEST(FXVolSurfaceQuotes, WingsOfOtherDeltas) {
    // 5-delta wings under both spellings, 25 only: rows from 5P to 5C; a given spot date stays.
    const FXVolSurface s = marketSurface(1, {"ATM", "25RR", "25BF", "5RR", "05BF"},
                                         {{0.10, 0.11}, {0.01, 0.02}, {0.004, 0.005}, {0.03, 0.04}, {0.02, 0.03}},
                                         kSpot, Date(20, 1, 2025));
    // 5RR and 05BF are matched as one pair despite the leading zero, and the rows carry the
    // spelling without it.
    EXPECT_EQ(s.m_deltaStrings, (std::vector<std::string>{"5P", "25P", "ATM", "25C", "5C"}));
    // The 5P row at 1Y: 0.11 + 0.03 - 0.04 / 2 = 0.12.
    EXPECT_NEAR(s.m_volatilities.column(0)[1], 0.11 + 0.03 - 0.02, 1e-15);
    // The 5C row at 3M: 0.10 + 0.02 + 0.03 / 2 = 0.135.
    EXPECT_NEAR(s.m_volatilities.column(4)[0], 0.10 + 0.02 + 0.015, 1e-15);
    EXPECT_EQ(s.m_spotDate, Date(20, 1, 2025));
}

TEST(FXVolSurfaceQuotes, DirectNotationIsNormalised) {
    // Without risk reversals and flies the columns are already volatilities, so they are stored as
    // given, in the order given; just the labels are rewritten.
    const FXVolSurface s = marketSurface(1, {"25D PUT", "ATMM", "25DCALL"}, {{0.11, 0.12}, {0.10, 0.11}, {0.105, 0.115}});
    // The space in the first label survives the rewriting, so code that looks up a row by text
    // must use "25 P" here and not "25P". The delta is still read as -0.25.
    EXPECT_EQ(s.m_deltaStrings, (std::vector<std::string>{"25 P", "ATM", "25C"}));
    EXPECT_EQ(s.m_deltas, (std::vector<double>{-0.25, 0.0, 0.25}));
    EXPECT_EQ(s.m_volatilities.column(0), (std::vector<double>{0.11, 0.12}));
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> labels;
    // One inner vector per label, each with one value per tenor; SizeMismatch breaks this on
    // purpose.
    std::vector<std::vector<double>> columns;
    double spot;
    // A null date asks the surface to derive the spot date, so that the case fails for its own
    // reason and not for the date.
    Date spotDate;
    std::string message;
};

class QuoteRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(QuoteRefusals, Message) {
    const RefusalCase& c = GetParam();
    // The surface is built and thrown away: these refusals come out of the constructor itself,
    // before there is an object to query.
    EXPECT_EQ(thrownText([&] { marketSurface(1, c.labels, c.columns, c.spot, c.spotDate); }), c.message);
}

// Three and four columns of two tenors, to go with three or four labels. The sizes then agree in
// the cases that are about the label texts, and the size check does not answer first.
const std::vector<std::vector<double>> kThree{{0.10, 0.11}, {0.01, 0.02}, {0.004, 0.005}};
const std::vector<std::vector<double>> kFour{{0.10, 0.11}, {0.01, 0.02}, {0.004, 0.005}, {0.02, 0.03}};

// The message shows which reading the labels got. ATM, 25RR and 25P without a fly fall through to
// direct notation, where 25RR is no delta text. ATMM passes in direct notation but is refused
// beside risk reversals. NaN has its own case next to zero because every ordered comparison with
// NaN is false, so a plain test for spot <= 0 would let it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteRefusals,
    ::testing::Values(
        RefusalCase{"LoneWing", {"ATM", "25RR", "25BF", "10RR"}, kFour, kSpot, Date(), "delta size not same with vols!"},
        RefusalCase{"NoFly", {"ATM", "25RR", "25P"}, kThree, kSpot, Date(), "Delta string wrong format!"},
        RefusalCase{"LowerCaseAtm", {"atm", "25RR", "25BF"}, kThree, kSpot, Date(), "Unknown deltaString!"},
        RefusalCase{"AtmmInMarketNotation", {"ATMM", "25RR", "25BF"}, kThree, kSpot, Date(), "Unknown deltaString!"},
        RefusalCase{"NoAtm", {"10RR", "25RR", "25BF"}, kThree, kSpot, Date(), "Not found ATM vol!"},
        RefusalCase{"Duplicate", {"ATM", "25C", "25C"}, kThree, kSpot, Date(),
                    "Error: Duplicate strings exist in the vector."},
        RefusalCase{"ZeroSpot", {"ATM", "25RR", "25BF"}, kThree, 0.0, Date(), "MktVolSurface: no spot price!"},
        RefusalCase{"NaNSpot", {"ATM", "25RR", "25BF"}, kThree, std::numeric_limits<double>::quiet_NaN(), Date(),
                    "MktVolSurface: no spot price!"},
        RefusalCase{"SpotBeforeReference", {"ATM", "25RR", "25BF"}, kThree, kSpot, Date(14, 1, 2025),
                    "Spot Date should be later than Reference Date!"},
        RefusalCase{"SizeMismatch", {"ATM", "25RR"}, kThree, kSpot, Date(),
                    "DeltaStrings/Tenors/Volatilities size not match!"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(FXVolSurfaceQuotes, DuplicateIsABareText) {
    // Texts compare as the library's duplicate check reads them: trimmed and upper-cased.
    for (const std::vector<std::string>& labels : std::vector<std::vector<std::string>>{
             {"ATM", "ATM", "25C"}, {"25c", "ATM", "25C"}, {"ATM", " 25P\t", "25p"}})
        EXPECT_EQ(bareText([&] { marketSurface(1, labels, kThree); }), "Error: Duplicate strings exist in the vector.");
    // The duplicate check compares texts and not deltas: 25P and 25PP differ as text, so the
    // surface is built.
    EXPECT_EQ(bareText([] { marketSurface(1, {"ATM", "25P", "25PP"}, kThree); }), kez_test::nothingThrown);
}

TEST(FXVolSurfaceQuotes, PerPillarAndWingRatioForms) {
    // Three constructors are covered: pillar types alone, pillar types with one ratio per side,
    // and pillar types with a vector of ratios per side.
    const XMatrix q = quotes(kThree);
    // Two tenors need two ATM types, but the list {1} has one, so the constructor refuses.
    EXPECT_EQ(errorMessage([&] {
                  FXVolSurface(kRef, kSpot, tenors({"3M", "1Y"}), {"ATM", "25RR", "25BF"}, q, {0, 1}, {1}, flat(0.045),
                               flat(0.02), Calendar(), 0, 2, points(), false, Date(), 1, "USD/CNY");
              }),
              "Check input data size!");
    const FXVolSurface perPillar(kRef, kSpot, tenors({"3M", "1Y"}), {"ATM", "25RR", "25BF"}, q, {0, 1}, {2, 1}, 0.0,
                                 0.0, false, flat(0.045), flat(0.02), Calendar(), 0, 2, points(), Date(), 1, "USD/CNY");
    // A ratio of 0.0 stands for the default, 3.7 on the put side and 2.2 on the call side,
    // repeated for each tenor.
    EXPECT_EQ(perPillar.m_putWingRatios, (std::vector<double>{3.7, 3.7}));
    EXPECT_EQ(perPillar.m_callWingRatios, (std::vector<double>{2.2, 2.2}));
    // The per-pillar types are taken over in tenor order, unlike the single type in the other
    // constructors, which is repeated for each pillar.
    EXPECT_EQ(perPillar.m_deltaTypes, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(perPillar.m_atmVolTypes, (std::vector<std::int32_t>{2, 1}));
    // A null spot date is derived while the quotes are read.
    EXPECT_EQ(perPillar.m_spotDate, kSpotDate);
    EXPECT_EQ(perPillar.m_deltaStrings, (std::vector<std::string>{"25P", "ATM", "25C"}));
    // Per-tenor ratios are kept as given and checked when read.
    FXVolSurface vectors(kRef, kSpot, tenors({"3M", "1Y"}), {"ATM", "25RR", "25BF"}, q, {0, 1}, {2, 1},
                         std::vector<double>{1.0}, std::vector<double>{2.0, 3.0}, false, flat(0.045), flat(0.02),
                         Calendar(), 0, 9, points(), Date(), 1, "USD/CNY");
    // One put ratio for two tenors went through the constructor above; the mismatch comes out
    // here, when the ratios are processed.
    EXPECT_EQ(errorMessage([&] { vectors.processWingRatios(); }), "Put/Call Wing Ratios/tenors size not match!");
    // The false flag asks for the put side, which has one ratio for two expiry dates.
    EXPECT_EQ(errorMessage([&] { vectors.findClosestWingRatio(Date(1, 3, 2025), false); }),
              "Expiry dates and wing ratios must be of the same size and not empty.");
    // The call side has two ratios and answers although the put side is broken. 1 December 2025 is
    // 230 days after the first expiry and 45 days before the second, so the second ratio, 3.0, is
    // taken.
    EXPECT_DOUBLE_EQ(vectors.findClosestWingRatio(Date(1, 12, 2025), true), 3.0);
}

// ---- pillar conventions ------------------------------------------------------------------------

TEST(FXVolSurfaceConventions, NearestPillar) {
    FXVolSurface s = marketSurface();
    // Plain serial numbers 30 days apart replace the derived expiries, which makes the distances
    // below easy to count. The lookups read these fields at each call, so overwriting them is
    // enough.
    s.m_expiryDates = {Date(45000), Date(45030)};
    s.m_deltaTypes = {0, 0};
    s.m_deltaTypes[1] = 1;
    s.m_deltaTypes[0] = 0;
    s.m_atmVolTypes = {1, 3};
    // Day 45015 is 15 days from both pillars. A search that replaced its best pillar on an equal
    // distance would return 1 here.
    EXPECT_EQ(s.findClosestDeltaType(Date(45015)), 0); // tie: the earlier pillar
    EXPECT_EQ(s.findClosestATMVolType(Date(45015)), 1);
    // The limit is inclusive: 49030 - 45030 = 4000 still counts as near enough.
    EXPECT_EQ(s.findClosestDeltaType(Date(49030)), 1); // exactly 4000 days from the second
    EXPECT_EQ(s.findClosestATMVolType(Date(49030)), 3);
    // Both pillars now hold 0, so an answer of 1 for a date out of reach can come from the default
    // alone.
    s.m_deltaTypes = {0, 0};
    // The nearer pillar is 49100 - 45030 = 4070 days away, past the limit.
    EXPECT_EQ(s.findClosestDeltaType(Date(49100)), 1); // beyond 4000 days: the default
    // The ATM default 2 differs from both stored types, 1 and 3, so it cannot be mistaken for a
    // pillar's value.
    EXPECT_EQ(s.findClosestATMVolType(Date(49100)), 2);
    // One type for two expiry dates: the sizes are compared at each lookup, so a later change to
    // one vector is noticed.
    s.m_atmVolTypes = {1};
    EXPECT_EQ(errorMessage([&] { s.findClosestATMVolType(Date(45015)); }),
              "Expiry dates and delta types must be of the same size and not empty.");
}

TEST(FXVolSurfaceConventions, WingRatiosAndCaches) {
    FXVolSurface s(kRef, kSpot, tenors({"1M", "3M", "1Y"}), {"ATM", "25RR", "25BF"},
                   quotes({{0.1, 0.1, 0.1}, {0.01, 0.01, 0.01}, {0.002, 0.002, 0.002}}), flat(0.045), flat(0.02),
                   Calendar(), 0, 0, 9, points(), false, true, Date(), 1, "USD/CNY", 2);
    // No ratios were passed to this constructor, so the defaults answer for the put side (false)
    // and the call side (true).
    EXPECT_DOUBLE_EQ(s.findClosestWingRatio(Date(1, 6, 2025), false), 3.7);
    EXPECT_DOUBLE_EQ(s.findClosestWingRatio(Date(1, 6, 2025), true), 2.2);
    EXPECT_EQ(s.m_putWingRatios.size(), 3u);
    // Setting zero restores the default for the side named by the flag, here the calls. It does
    // not store a ratio of 0.
    s.SetWingRatio(0.0, true);
    EXPECT_EQ(s.m_callWingRatios, (std::vector<double>{2.2, 2.2, 2.2}));
    // A non-zero ratio overwrites each tenor of the put side and leaves the calls alone.
    s.SetWingRatio(1.5, false);
    EXPECT_EQ(s.m_putWingRatios, (std::vector<double>{1.5, 1.5, 1.5}));
    EXPECT_EQ(s.m_atmVolTypes, (std::vector<std::int32_t>{2, 2, 2}));
    // Year first with padded month and day, so the text order of the keys is the date order. The
    // smile caches below use this text as their key.
    EXPECT_EQ(FXVolSurface::ExpiryKey(Date(15, 1, 2026)), "2026/01/15");
    // The strike cache is keyed by delta text and then by date. The test writes to it directly, so
    // that a later hit can only come from the cache.
    s.m_strikeCache["25P"][Date(15, 4, 2025)] = 6.9;
    EXPECT_DOUBLE_EQ(s.CachedStrike("25P", Date(15, 4, 2025)), 6.9);
    // -1.0 marks a miss and cannot be confused with a strike of a positive spot. An unknown date
    // under a known text and an unknown text both give it.
    EXPECT_DOUBLE_EQ(s.CachedStrike("25P", Date(16, 4, 2025)), -1.0);
    EXPECT_DOUBLE_EQ(s.CachedStrike("10P", Date(15, 4, 2025)), -1.0);
    s.m_smileParams["2026/01/15"] = {1.0};
    EXPECT_TRUE(s.HasSmileParams("2026/01/15"));
    // Parameters and interpolations are kept in separate caches, so filling one does not make the
    // other report a hit.
    EXPECT_FALSE(s.HasSmileInterpolation("2026/01/15"));
    EXPECT_EQ(s.GetParams(Date(15, 1, 2026)), std::vector<double>{1.0});
    // A miss gives an empty vector and does not throw, so callers have to look at the size before
    // reading it.
    EXPECT_TRUE(s.GetParams(Date(16, 1, 2026)).empty());
    // A copy starts with empty caches; a setter empties them.
    const FXVolSurface copy(s);
    EXPECT_FALSE(copy.HasSmileParams("2026/01/15"));
    EXPECT_DOUBLE_EQ(copy.CachedStrike("25P", Date(15, 4, 2025)), -1.0);
    // Cached strikes and smile parameters depend on the rate curves. If they outlived a new curve,
    // later lookups would mix old strikes with new rates.
    s.SetDomesticRateCurve(flat(0.03));
    EXPECT_FALSE(s.HasSmileParams("2026/01/15"));
    EXPECT_DOUBLE_EQ(s.CachedStrike("25P", Date(15, 4, 2025)), -1.0);
}

// ---- smile between pillars ---------------------------------------------------------------------

// Pillars at days 30 and 60; three rows (middle row ATM).
struct SmileByTime : ::testing::Test {
    // InterpolateSmileByTime takes its pillars and smiles as arguments, so the surface is needed
    // just as the object to call it on; its own quotes play no part in these tests.
    FXVolSurface s = marketSurface();
    std::vector<std::int32_t> pillars{30, 60};
    // First index the pillar, second the delta row, so vols[1][0] = 0.13 is the first row at day
    // 60.
    std::vector<std::vector<double>> vols{{0.11, 0.10, 0.12}, {0.13, 0.12, 0.14}};
    // Weights for single days, keyed by the day's offset from the reference date. The method
    // empties this map, so a test has to fill it before the call that needs it.
    std::map<std::int32_t, double> weights;
    std::vector<std::vector<double>> out;
    std::int32_t ref = kRef.SerialNumber();
};

TEST_F(SmileByTime, VarianceForAtmAndDayTimesVolForTheOthers) {
    // The three 1.0 values weigh each kind of day alike, so day 45 lies halfway between the
    // pillars. A return of 0 means out has been written, with one smile per target.
    ASSERT_EQ(s.InterpolateSmileByTime(ref, pillars, vols, {45, 60}, 1.0, 1.0, 1.0, weights, out), 0);
    // sqrt((0.5 x 30 x 0.01 + 0.5 x 60 x 0.0144) / 45) and (30 x 0.11 + (60 x 0.13 - 30 x 0.11) / 2) / 45.
    EXPECT_NEAR(out[0][1], 0.1137248141, 1e-10);
    EXPECT_NEAR(out[0][0], 0.1233333333, 1e-10);
    // The same rule with numbers: (3.6 + (8.4 - 3.6) / 2) / 45 = 6 / 45 = 0.1333.
    EXPECT_NEAR(out[0][2], (30 * 0.12 + (60 * 0.14 - 30 * 0.12) / 2) / 45, 1e-15);
    EXPECT_EQ(out[1], vols[1]); // on a pillar: the pillar's smile
}

TEST_F(SmileByTime, TargetOutsideWritesNothingAndEmptiesWeights) {
    // A recognisable value is placed in out beforehand, so that a refused call which still touched
    // the output would show.
    out = {{-1.0}};
    weights[40] = 0.5;
    // Day 10 lies before the first pillar at 30. The method does not extrapolate: it reports -1
    // and leaves the choice to the caller.
    EXPECT_EQ(s.InterpolateSmileByTime(ref, pillars, vols, {10}, 1.0, 1.0, 1.0, weights, out), -1);
    EXPECT_EQ(out, (std::vector<std::vector<double>>{{-1.0}}));
    // The weights are dropped on the refused path too, so a caller cannot reuse them for a second
    // try.
    EXPECT_TRUE(weights.empty());
    // One day past the last pillar is enough to be outside.
    EXPECT_EQ(s.InterpolateSmileByTime(ref, pillars, vols, {61}, 1.0, 1.0, 1.0, weights, out), -1);
}

TEST_F(SmileByTime, WeekendWeightZero) {
    // Find a pillar day on a Friday (weekday 6) after the reference date; target the Sunday after.
    std::int32_t friday = 30;
    while (Date(ref + friday).Weekday() != 6) ++friday;
    // Friday to Friday over 14 days holds 10 weekdays and 4 weekend days. With weekend weight 0
    // the total weight between the pillars is therefore 10.
    const std::vector<std::int32_t> p{friday, friday + 14};
    ASSERT_EQ(s.InterpolateSmileByTime(ref, p, vols, {friday + 2}, 1.0, 0.0, 1.0, weights, out), 0);
    // No weekday after the pillar up to the target: only the first pillar's variance remains.
    EXPECT_NEAR(out[0][1], std::sqrt(static_cast<double>(friday) / (friday + 2) * 0.01), 1e-15);
    // Tuesday: 2 of the 10 weekdays between the pillars.
    ASSERT_EQ(s.InterpolateSmileByTime(ref, p, vols, {friday + 4}, 1.0, 0.0, 1.0, weights, out), 0);
    // Monday and Tuesday give 2 of 10, so the second pillar's share is 0.2 and the first keeps
    // 0.8. Each pillar's variance is scaled by its own day count over the target's.
    const double t = friday + 4;
    EXPECT_NEAR(out[0][1],
                std::sqrt(0.8 * friday / t * 0.01 + 0.2 * (friday + 14) / t * 0.0144), 1e-15);
}

TEST_F(SmileByTime, DayWeightsByOffsetAndZeroSum) {
    // A weight for one day replaces the rule for that day only: offset 31 weighs 3, others 1.
    weights[31] = 3.0;
    ASSERT_EQ(s.InterpolateSmileByTime(ref, pillars, vols, {31}, 1.0, 1.0, 1.0, weights, out), 0);
    // The map is emptied after a successful call as well, so the call at the end of this test runs
    // without the entry for day 31.
    EXPECT_TRUE(weights.empty());
    // The span covers days 31 to 60: the first pillar's day is left out and the target's day is
    // counted. Day 31 weighs 3 and the other 29 weigh 1, which gives 3 out of 32.
    const double share = 3.0 / 32.0;
    EXPECT_NEAR(out[0][1], std::sqrt((1 - share) * 30 / 31.0 * 0.01 + share * 60 / 31.0 * 0.0144), 1e-15);
    // With each weight at zero the share would be 0 / 0, so the call raises an error instead of
    // writing NaN.
    EXPECT_EQ(errorMessage([&] { s.InterpolateSmileByTime(ref, pillars, vols, {45}, 0.0, 0.0, 0.0, weights, out); }),
              "InterpolateSmileByTime: day weights sum to 0");
}

TEST_F(SmileByTime, MiddleRowAndMismatchedShapes) {
    // Four rows: row 1 is taken as ATM unless another row is named.
    std::vector<std::vector<double>> four{{0.11, 0.10, 0.12, 0.13}, {0.13, 0.12, 0.14, 0.15}};
    ASSERT_EQ(s.InterpolateSmileByTime(ref, pillars, four, {45}, 1.0, 1.0, 1.0, weights, out), 0);
    EXPECT_NEAR(out[0][1], 0.1137248141, 1e-10);
    // The last argument names row 3 as ATM. Row 1 then loses the variance rule and gets day times
    // volatility like the others.
    ASSERT_EQ(s.InterpolateSmileByTime(ref, pillars, four, {45}, 1.0, 1.0, 1.0, weights, out, 3), 0);
    // (3 + (7.2 - 3) / 2) / 45 = 0.11333, against 0.11372 by variance. The two rules lie close
    // together, so a loose tolerance would not tell them apart.
    EXPECT_NEAR(out[0][1], (30 * 0.10 + (60 * 0.12 - 30 * 0.10) / 2) / 45, 1e-15);
    EXPECT_NEAR(out[0][3], std::sqrt((0.5 * 30 * 0.13 * 0.13 + 0.5 * 60 * 0.15 * 0.15) / 45), 1e-15);
    // Three pillars with two smiles: the shapes are compared before any row is read.
    EXPECT_EQ(bareText([&] { s.InterpolateSmileByTime(ref, {30, 60, 90}, four, {45}, 1, 1, 1, weights, out); }),
              "Interpolation: Data dimensions don't match");
}

TEST(FXVolSurfaceInTime, AtmRowIsTheRowOfDeltaZero) {
    // Rows ATM, 25P, 25C: the middle row is a put, the ATM row comes first.
    const FXVolSurface s = marketSurface(1, {"ATM", "25P", "25C"}, {{0.095, 0.10}, {0.11, 0.12}, {0.10, 0.11}});
    // The last argument is the list of event dates with their weights; empty means that each day
    // weighs 1. The result has one volatility per label, in label order.
    const std::vector<double> v = s.interpolateVolsInTime(Date(4, 8, 2025), 1.0, 1.0, 1.0, {});
    // 201 days: 90-day pillar 0.095, 365-day pillar 0.10 in variance for ATM, day x vol for 25P.
    EXPECT_NEAR(v[0], 0.0986896510, 1e-10);
    // 111 of the 275 days between the pillars have passed: 201 - 90 over 365 - 90. Day times
    // volatility is 9.9 at the first pillar and 43.8 at the second.
    EXPECT_NEAR(v[1], (90 * 0.11 + (365 * 0.12 - 90 * 0.11) * 111.0 / 275.0) / 201.0, 1e-15);
    // GetATMVol has to agree with the ATM row of the full smile, so both must use the same rule
    // and the same equal day weights.
    EXPECT_NEAR(s.GetATMVol(Date(4, 8, 2025)), v[0], 1e-15);
    // An event date weighs its own day.
    const std::vector<double> w = s.interpolateVolsInTime(Date(4, 8, 2025), 1.0, 1.0, 1.0, {{Date(1, 8, 2025), 12.0}});
    EXPECT_NEAR(w[0], std::sqrt(((275.0 + 11 - 122) / 286) * 90 / 201 * 0.095 * 0.095 +
                                (122.0 / 286) * 365 / 201 * 0.01),
                1e-15);
}

// ---- rates, forwards and ATM -------------------------------------------------------------------

TEST(FXVolSurfaceRates, TriangleByTarget) {
    // The 1Y delivery date, passed with the second argument true to say that it is a delivery date
    // already and needs no shift.
    const Date delivery(19, 1, 2026);
    // Spot, two rates and a forward are tied together, so one of them must follow from the others.
    // Target 1 derives the forward, 2 the foreign rate and 3 the domestic rate; the remaining
    // sides come from their curves.
    const FXVolSurface t1 = marketSurface(1), t2 = marketSurface(2), t3 = marketSurface(3);
    // 367 days from spot: 7.10 (1 + 367 x 0.02 / 365) / (1 + 367 x 0.045 / 360).
    EXPECT_NEAR(t1.GetForward(delivery, true, false), 6.9250895969, 1e-10);
    // The derived forward less spot, times the scale: (6.9250895969 - 7.10) x 10000 = -1749.104.
    EXPECT_NEAR(t1.GetForwardPoint(delivery, true, false), -1749.1040306750, 1e-7);
    // A true third argument asks for the curve's own value, so target 1 returns the 6.92 of the
    // points curve here in place of the derived forward.
    EXPECT_NEAR(t1.GetForward(delivery, true, true), 6.92, 1e-12);
    // For targets 2 and 3 the forward is an input, so it matches the points curve even without the
    // flag.
    EXPECT_NEAR(t2.GetForward(delivery, true, false), 6.92, 1e-12);
    EXPECT_NEAR(t3.GetForward(delivery, true, false), 6.92, 1e-12);
    EXPECT_NEAR(t3.GetForwardPoint(delivery, true, false), -1800.0, 1e-9);
    // ((1 + 367 x 0.045 / 360) x 6.92 / 7.10 - 1) x 365 / 367 and the mirror for CCY1.
    EXPECT_NEAR(t3.GetDomesticRate(delivery, true, false), 0.0192543558, 1e-10);
    // The curve flag works on rates as well: the domestic curve's 0.02 comes back although target
    // 3 derives 0.01925.
    EXPECT_NEAR(t3.GetDomesticRate(delivery, true, true), 0.02, 1e-12);
    EXPECT_NEAR(t3.GetForeignRate(delivery, true, false), 0.045, 1e-12);
    // ((1 + 367 x 0.02 / 365) x 7.10 / 6.92 - 1) x 360 / 367 = 0.04575. The domestic side counts
    // on 365 days and the foreign side on 360.
    EXPECT_NEAR(t2.GetForeignRate(delivery, true, false), 0.0457545595, 1e-10);
    EXPECT_NEAR(t2.GetDomesticRate(delivery, true, false), 0.02, 1e-12);
    // The GetCurve methods bypass the target, so they return the input values even on the side
    // that the target derives.
    EXPECT_NEAR(t2.GetCurveForeignRate(delivery, true), 0.045, 1e-12);
    EXPECT_NEAR(t1.GetCurveForward(delivery, true), 6.92, 1e-12);
    EXPECT_NEAR(t1.GetCurveForwardPoint(delivery, true), -1800.0, 1e-9);
    // An expiry date is moved to its spot date first: 15 Jan 2026 delivers on the 19th.
    EXPECT_DOUBLE_EQ(t1.GetForward(Date(15, 1, 2026), false, false), t1.GetForward(delivery, true, false));
    // The spot date itself: the spot.
    EXPECT_DOUBLE_EQ(t1.GetForward(kSpotDate, true, false), kSpot);
    // Both a derived forward and one read from the points curve collapse to spot when no time
    // passes between spot and delivery.
    EXPECT_DOUBLE_EQ(t3.GetForward(kSpotDate, true, false), kSpot);
}

TEST(FXVolSurfaceRates, DatesBeforeTheReferenceAnswerForTheDayAfter) {
    const FXVolSurface t3 = marketSurface(3);
    // One day after the reference date, yet still before the spot date of 17 January.
    const Date after(16, 1, 2025);
    EXPECT_DOUBLE_EQ(t3.GetDomesticRate(Date(1, 1, 2025), true, false), t3.GetDomesticRate(after, true, false));
    // The reference date itself is moved too, not just earlier ones. The flag is true here, so the
    // curve's rate follows the same rule as the derived rate.
    EXPECT_DOUBLE_EQ(t3.GetDomesticRate(kRef, true, true), t3.GetDomesticRate(after, true, true));
    EXPECT_DOUBLE_EQ(t3.GetCurveForeignRate(Date(1, 1, 2024), true), t3.GetCurveForeignRate(after, true));
    EXPECT_TRUE(std::isfinite(t3.GetDomesticRate(Date(1, 1, 2025), true, false)));
}

TEST(FXVolSurfaceAtm, InsideAndOutsideThePillars) {
    const FXVolSurface s = marketSurface();
    // 201 days: sqrt((164/275 x 90/201 x 0.095^2 + 111/275 x 365/201 x 0.10^2)).
    EXPECT_NEAR(s.GetATMVol(Date(4, 8, 2025)), 0.0986896510, 1e-10);
    // Linear in time through the end segments: 546 and 30 days.
    EXPECT_NEAR(s.GetATMVol(Date(15, 7, 2026)), 0.1032909091, 1e-10);
    // The same line backwards from the first pillar: 0.095 - 0.005 x (90 - 30) / 275 = 0.09391.
    EXPECT_NEAR(s.GetATMVol(Date(14, 2, 2025)), 0.0939090909, 1e-10);
    // On a pillar the quote itself has to come back, whichever of the two rules would apply beside
    // it.
    EXPECT_DOUBLE_EQ(s.GetATMVol(Date(15, 4, 2025)), 0.095);
    EXPECT_DOUBLE_EQ(s.GetATMVol(Date(15, 1, 2026)), 0.10);
    // On or before the reference date: the day after.
    EXPECT_DOUBLE_EQ(s.GetATMVol(Date(1, 1, 2020)), s.GetATMVol(Date(16, 1, 2025)));
}

// One column per label, put, ATM and call, and one value per expiry, so the strikes have the same
// shape as the volatilities they belong to.
XMatrix strikeGrid() { return quotes({{6.8, 6.7}, {7.0, 6.95}, {7.2, 7.25}}); }

FXVolSurface strikeSurface(const std::vector<std::string>& labels = {"25D PUT", "ATM", "25C"}) {
    // Expiries 30 and 90 days after the reference date. With ATM quotes of 0.10 and 0.12 the
    // values in time can be worked by hand.
    const Date d1(kRef.SerialNumber() + 30), d2(kRef.SerialNumber() + 90);
    return FXVolSurface(kRef, kSpot, std::vector<Date>{d1, d2}, labels, strikeGrid(),
                        quotes({{0.11, 0.13}, {0.10, 0.12}, {0.105, 0.125}}), flat(0.045), flat(0.02), Calendar(), 0, 1,
                        2, points(), false, true, kSpotDate, 1, "USD/CNY");
}

TEST(FXVolSurfaceStrikes, GridsByDateAndTenor) {
    const FXVolSurface s = strikeSurface();
    // Strikes are given here instead of being solved from deltas, but the labels still go through
    // the same normalisation and fill the same delta and flag vectors.
    EXPECT_TRUE(s.m_strikeSurface);
    EXPECT_EQ(s.m_deltaStrings, (std::vector<std::string>{"25 P", "ATM", "25C"}));
    EXPECT_EQ(s.m_deltas, (std::vector<double>{-0.25, 0.0, 0.25}));
    EXPECT_EQ(s.m_phi, (std::vector<std::int32_t>{1, 0, 0}));
    // Delivery = spot date of each expiry: ref+30 is Friday 14 Feb, delivering Tuesday 18 Feb.
    EXPECT_EQ(s.m_deliveryDates.front(), Date(18, 2, 2025));
    EXPECT_EQ(s.m_atmVolTypes, (std::vector<std::int32_t>{2, 2}));
    // The 1 passed after the day lag argument to this constructor is repeated for both expiries.
    EXPECT_EQ(s.m_deltaTypes, (std::vector<std::int32_t>{1, 1}));
    // sqrt((0.5 x 30 x 0.01 + 0.5 x 90 x 0.0144) / 60); linear in time beyond: 0.10 + 0.02 x 90 / 60.
    EXPECT_NEAR(s.GetATMVol(Date(kRef.SerialNumber() + 60)), 0.1153256259, 1e-10);
    // 30 days past the last expiry on a slope of 0.02 over 60 days: 0.12 + 0.01 = 0.13.
    EXPECT_NEAR(s.GetATMVol(Date(kRef.SerialNumber() + 120)), 0.13, 1e-12);
    // A strike surface without an ATM label can be built; the missing row shows when an ATM
    // volatility is asked for.
    EXPECT_EQ(errorMessage([] { strikeSurface({"25P", "10P", "25C"}).GetATMVol(Date(1, 3, 2025)); }),
              "Not found atm vol!");

    const FXVolSurface byTenor(kRef, kSpot, tenors({"3M", "1Y"}), {"25P", "ATM", "25C"}, strikeGrid(),
                               quotes({{0.11, 0.13}, {0.10, 0.12}, {0.105, 0.125}}), flat(0.045), flat(0.02),
                               Calendar(), 0, 0, 2, points(), false, false, Date(), 1, "USD/CNY");
    // Given tenors, expiries are derived as for delta quotes, and they equal those of the market
    // surface for 3M and 1Y.
    EXPECT_EQ(byTenor.m_expiryDates, (std::vector<Date>{Date(15, 4, 2025), Date(15, 1, 2026)}));
    // The second flag is false here and true in strikeSurface, hence type 1 instead of 2.
    EXPECT_EQ(byTenor.m_atmVolTypes, (std::vector<std::int32_t>{1, 1}));
}

TEST(FXVolSurfaceStrikes, Refusals) {
    const Date d1(kRef.SerialNumber() + 30), d2(kRef.SerialNumber() + 90), d3(kRef.SerialNumber() + 180);
    const XMatrix vols = quotes({{0.11, 0.13}, {0.10, 0.12}, {0.105, 0.125}});
    // The volatilities stay fixed at three labels by two expiries, so each call below varies one
    // input and meets one refusal.
    auto byDates = [&](std::vector<Date> dates, const XMatrix& strikes, double spot) {
        FXVolSurface(kRef, spot, dates, {"25P", "ATM", "25C"}, strikes, vols, flat(0.045), flat(0.02), Calendar(), 0,
                     1, 2, points(), false, true, kSpotDate, 1, "USD/CNY");
    };
    // Three dates against two volatilities per column.
    EXPECT_EQ(errorMessage([&] { byDates({d1, d2, d3}, strikeGrid(), kSpot); }),
              "MaturityDates/Volatilities not same size!");
    // Two strike columns against three volatility columns.
    EXPECT_EQ(errorMessage([&] { byDates({d1, d2}, quotes({{6.8, 6.7}, {7.0, 6.95}}), kSpot); }),
              "Strikes/Volatilities not same size!");
    // A negative spot gets the same message as a zero or NaN spot in the quote constructor.
    EXPECT_EQ(errorMessage([&] { byDates({d1, d2}, strikeGrid(), -1.0); }), "MktVolSurface: no spot price!");
    EXPECT_EQ(errorMessage([&] {
                  FXVolSurface(kRef, kSpot, tenors({"3M"}), {"25P", "ATM", "25C"}, strikeGrid(), vols, flat(0.045),
                               flat(0.02), Calendar(), 0, 1, 2, points(), false, true, Date(), 1, "USD/CNY");
              }),
              "Tenors/Volatilities not same size!");
    // The tenor form applies the spot date rule to a given date: 1 January lies before the
    // reference date of 15 January.
    EXPECT_EQ(errorMessage([&] {
                  FXVolSurface(kRef, kSpot, tenors({"3M", "1Y"}), {"25P", "ATM", "25C"}, strikeGrid(), vols,
                               flat(0.045), flat(0.02), Calendar(), 0, 1, 2, points(), false, true, Date(1, 1, 2025),
                               1, "USD/CNY");
              }),
              "Spot Date should be later than Reference Date!");
}

// ---- lifecycle ---------------------------------------------------------------------------------

TEST(FXVolSurfaceLifecycle, CopiesCloneAndNames) {
    const FXVolSurface s = marketSurface(3);
    // The clone belongs to the shared pointer and is a separate object, so it has to answer by
    // itself from copied curves and quotes.
    const boost::shared_ptr<FXVolSurface> clone = s.Clone();
    // Read through the base interface, the name and type information must still be those of the
    // derived class.
    const kez::SimpleObjectInterface& base = *clone;
    EXPECT_EQ(base.GetTypeName(), "FXVolSurface");
    EXPECT_TRUE(base.GetTypeInfo() == typeid(FXVolSurface));
    const Date d(19, 1, 2026);
    // Target 3 derives the domestic rate from spot, points and foreign curve, so equal answers
    // mean that all of these came across with the target.
    EXPECT_DOUBLE_EQ(clone->GetDomesticRate(d, true, false), s.GetDomesticRate(d, true, false));
    EXPECT_DOUBLE_EQ(clone->GetATMVol(Date(4, 8, 2025)), s.GetATMVol(Date(4, 8, 2025)));
    const FXVolSurface empty;
    // A default surface starts with Act/Act ISDA, whereas the market surface built above carries
    // Act/365 fixed.
    EXPECT_EQ(empty.m_dayCounter, kez::DayCounter(kez::DayCounter::ActActISDA));
    EXPECT_EQ(empty.m_baseCurrency, kez::Currency());
    // Querying an empty surface raises an error: no row has delta 0, so there is nothing to read.
    EXPECT_EQ(errorMessage([&] { empty.GetATMVol(d); }), "Not found atm vol!");
    // Built empty first, so that the line below is a move assignment onto an existing object. The
    // source is not read again afterwards.
    FXVolSurface moved;
    FXVolSurface source = marketSurface(1);
    moved = std::move(source);
    EXPECT_NEAR(moved.GetForward(d, true, false), 6.9250895969, 1e-10);
}

TEST(FXVolSurfaceLifecycle, SettersReplaceCurvesAndQuotes) {
    // With target 3 the foreign rate and the forward are both inputs, so each setter shows
    // directly in the value read back.
    FXVolSurface s = marketSurface(3);
    const Date d(19, 1, 2026);
    s.SetForeignRateCurve(flat(0.05));
    EXPECT_NEAR(s.GetForeignRate(d, true, false), 0.05, 1e-12);
    // -1000 points on a scale of 10000 take 0.10 off the spot of 7.10, hence the forward of 7.00.
    s.SetFXForwardPointsCurve(FXForwardPointsCurve(kRef, tenors({"1M", "2Y"}), {-1000.0, -1000.0}, kSpot, 2,
                                                   Calendar(), "USD/CNY", 10000.0));
    EXPECT_NEAR(s.GetForward(d, true, false), 7.00, 1e-12);
    EXPECT_EQ(s.m_baseCurrency, kez::Currency(kez::Currency::USD));
    XMatrix bumped = s.m_volatilities;
    // Column 2 is ATM, because the stored rows run 10P, 25P, ATM, 25C, 10C and not in the order of
    // the market labels.
    bumped.column(2) = {0.2, 0.3};
    s.SetVolatilities(bumped);
    EXPECT_DOUBLE_EQ(s.GetATMVol(Date(15, 4, 2025)), 0.2);
    // One column does not fit five labels. The setter refuses, and the next line shows that the
    // earlier quotes are still in place.
    EXPECT_NE(errorMessage([&] { s.SetVolatilities(quotes({{0.1, 0.1}})); }), kez_test::nothingThrown);
    EXPECT_DOUBLE_EQ(s.GetATMVol(Date(15, 4, 2025)), 0.2);
    // The lookups read the new quotes: the ATM strike's volatility is the new ATM quote.
    const Date m(15, 4, 2025);
    // The path runs from the ATM label to a strike and back to a volatility. Both steps have to
    // work from the new quotes to return 0.2 to within 1e-12.
    EXPECT_NEAR(s.GetVolatility(s.GetStrike("ATM", m, 0.0), m, 0.0), 0.2, 1e-12);
}

// ---- quote adapter: label reading ----------------------------------------------------------------

TEST(AdapterQuotes, CallPutLabels) {
    // Volatilities are turned back into market quotes: the fly is (0.11 + 0.12) / 2 - 0.10 = 0.015
    // and the risk reversal, call less put, is 0.11 - 0.12 = -0.01. Each column holds a single
    // tenor.
    const auto q = kez::VolatilitySurfaceAdapter::ReadQuotes({"ATM", "25C", "25P", "10C", "10P"},
                                                             quotes({{0.10}, {0.11}, {0.12}, {0.13}, {0.14}}));
    EXPECT_NEAR(q.bf25[0], 0.015, 1e-15);
    EXPECT_NEAR(q.rr25[0], -0.01, 1e-15);
    EXPECT_NEAR(q.bf10[0], 0.035, 1e-15);
    EXPECT_NEAR(q.rr10[0], -0.01, 1e-15);
    // Normalised labels; 15C is ignored; no 10-delta rows leaves the 10-delta vectors empty.
    const auto n = kez::VolatilitySurfaceAdapter::ReadQuotes({"ATMM", "25DCALL", "25DPUT", "15C"},
                                                             quotes({{0.10}, {0.11}, {0.12}, {0.3}}));
    EXPECT_NEAR(n.rr25[0], -0.01, 1e-15);
    // Empty vectors tell the caller that there were no 10-delta quotes. Code that indexes them by
    // tenor has to test for that first.
    EXPECT_TRUE(n.bf10.empty() && n.rr10.empty());
    // The 25-delta pair is required as a pair; a call without its put is not enough.
    EXPECT_EQ(errorMessage([] { kez::VolatilitySurfaceAdapter::ReadQuotes({"ATM", "25C"}, quotes({{0.1}, {0.11}})); }),
              "25C/25P is a must!");
    EXPECT_EQ(errorMessage([] { kez::VolatilitySurfaceAdapter::ReadQuotes({"25P", "25C"}, quotes({{0.1}, {0.11}})); }),
              "Not found ATM vol!");
}

TEST(AdapterQuotes, MarketLabels) {
    // Market quotes are passed through without conversion. The 5-delta pair is accepted and left
    // out of the result, so its values of 1 and 2 do not matter.
    const auto q = kez::VolatilitySurfaceAdapter::ReadQuotes({"ATM", "25RR", "25BF", "10RR", "10BF", "5RR", "05BF"},
                                                             quotes({{0.1}, {0.02}, {0.005}, {0.03}, {0.01}, {1}, {2}}));
    EXPECT_EQ(q.atm, std::vector<double>{0.1});
    EXPECT_EQ(q.rr25, std::vector<double>{0.02});
    EXPECT_EQ(q.bf25, std::vector<double>{0.005});
    EXPECT_EQ(q.rr10, std::vector<double>{0.03});
    EXPECT_EQ(q.bf10, std::vector<double>{0.01});
    // Other deltas are handled by notation: 15RR is refused here, while 15C was passed over among
    // the call and put labels.
    EXPECT_EQ(errorMessage([] {
                  kez::VolatilitySurfaceAdapter::ReadQuotes({"ATM", "25RR", "25BF", "15RR"},
                                                            quotes({{0.1}, {0.02}, {0.005}, {0.01}}));
              }),
              "Unknown deltaString!");
    // The engine's type is the surface's smile interpolation less 10. Values such as 21 and 2 have
    // no counterpart and raise an error, which also stops the surface from being built.
    EXPECT_EQ(kez::VolatilitySurfaceAdapter::EngineSurfaceType(20), 10);
    EXPECT_EQ(kez::VolatilitySurfaceAdapter::EngineSurfaceType(15), 5);
    EXPECT_NE(thrownText([] { kez::VolatilitySurfaceAdapter::EngineSurfaceType(21); }), kez_test::nothingThrown);
    EXPECT_NE(thrownText([] { kez::VolatilitySurfaceAdapter::EngineSurfaceType(2); }), kez_test::nothingThrown);
    const auto put = kez::VolatilitySurfaceAdapter::DeltaStringToValue("25P");
    // Here a put is -1 and a call is 1, not the 1 and 0 of FXVolSurface::DeltaStringToValue.
    // Passing a flag from one to the other would turn a put into a call.
    EXPECT_EQ(put.first, -1);
    EXPECT_DOUBLE_EQ(put.second, -0.25);
    const auto call = kez::VolatilitySurfaceAdapter::DeltaStringToValue("25DCALL");
    EXPECT_EQ(call.first, 1);
    EXPECT_DOUBLE_EQ(call.second, 0.25);
    // ATM gets the same flag as a put, so the flag alone does not identify a put.
    EXPECT_EQ(kez::VolatilitySurfaceAdapter::DeltaStringToValue("ATM").first, -1);
    for (const char* bad : {"P25", "XYZ"})
        EXPECT_EQ(errorMessage([&] { kez::VolatilitySurfaceAdapter::DeltaStringToValue(bad); }),
                  "Delta string wrong format!");
}

// ---- cubic splines over day abscissae --------------------------------------------------------------

TEST(DaySplines, NaturalAndClampedEdgeCases) {
    using DayInterpolation = kez::Interpolation<int, double, double>;
    // The abscissae are whole days of type int, while values and results are doubles, so the
    // interval ratios inside the spline must be worked in double.
    const DayInterpolation hat({0, 1, 2}, {0.0, 1.0, 0.0}, kez::INTERP_CUBIC, kez::EXTRAP_LINEAR);
    EXPECT_DOUBLE_EQ(hat.Interpolate(1), 1.0);
    // Second derivatives 0, -1.5, 0 over days 0, 1, 3: at 2, a = b = 1/2, h = 2:
    // 0.5 + (-0.375 x -1.5) x 4 / 6 = 0.875.
    const DayInterpolation wide({0, 1, 3}, {0.0, 1.0, 0.0}, kez::INTERP_CUBIC, kez::EXTRAP_LINEAR);
    EXPECT_NEAR(wide.Interpolate(2), 0.875, 1e-15);
    // One day beyond the last node: the end slope (0 - 1) / 2 + (-1.5 / 2) x 2 / 3 = -1.
    EXPECT_NEAR(wide.cubicInterpolation(4, false, 0.0, 0.0, false), -1.0, 1e-15);
    // Clamped at the slopes of the end intervals (1 and -1/2) equals the implicit ends.
    for (int x : {0, 1, 2, 3, 4, -1})
        EXPECT_NEAR(wide.cubicInterpolation(x, true, 1.0, -0.5, false), wide.cubicInterpolation(x, true, 0.0, 0.0, true),
                    1e-15)
            << x;
    // The clamped spline is built first and its end slopes are assigned afterwards, so Interpolate
    // has to read them at the call and not rely on coefficients fixed in the constructor.
    DayInterpolation clamped({0, 1, 3}, {0.0, 1.0, 0.0}, kez::INTERP_CLAMPEDCUBIC, kez::EXTRAP_LINEAR);
    clamped.m_leftDer = 1.0;
    clamped.m_rightDer = -0.5;
    EXPECT_NEAR(clamped.Interpolate(2), wide.cubicInterpolation(2, true, 0.0, 0.0, true), 1e-15);
}

} // namespace

namespace {

// ---- engine form -------------------------------------------------------------------------------

FXVolSurface engineSurface(std::vector<std::string> labels = kMarketLabels,
                           std::vector<std::vector<double>> columns = kMarketQuotes, double spot = kSpot) {
    // The 15 at the end selects the engine form; the other inputs equal those of marketSurface, so
    // differences in the answers come from the form alone.
    return marketSurface(1, std::move(labels), std::move(columns), spot, Date(), 15);
}

TEST(FXVolSurfaceEngine, AnswersFromTheSmileEngine) {
    FXVolSurface s = engineSurface();
    ASSERT_TRUE(s.IsEngineForm());
    // The engine form keeps another day counter than the surface's own form, which has Act/365
    // fixed for the same inputs.
    EXPECT_EQ(s.m_dayCounter, kez::DayCounter(kez::DayCounter::ActActISDA));
    // The quotes are not converted into call and put rows here, so the vectors that describe such
    // rows stay empty. Code that walks m_deltas has to ask IsEngineForm first.
    EXPECT_TRUE(s.m_deltas.empty() && s.m_phi.empty());
    EXPECT_EQ(s.m_deltaStrings, kMarketLabels); // the quotes as given
    const Date expiry(15, 1, 2026), delivery(19, 1, 2026);
    // The tolerance is 1e-5, much wider than for the closed formulas around it.
    EXPECT_NEAR(s.GetVolatility(6.5432547202, expiry, 0.0), 0.0956946597, 1e-5);
    // Rates and forwards from the spot date: 7.10 exp((0.02 - 0.045) x 367 / 365).
    EXPECT_NEAR(s.GetForward(delivery, true, false), 6.9237518513, 1e-9);
    // The expiry is moved to its delivery date first, so it gives the same forward as the line
    // before. Rates compound continuously here, which is why the value differs from the 6.92509 of
    // the simple-rate form.
    EXPECT_NEAR(s.GetForward(expiry, false, false), 6.9237518513, 1e-9);
    EXPECT_DOUBLE_EQ(s.GetForward(kSpotDate, true, false), kSpot);
    // The engine form reports zero points although a points curve was passed in and the forward
    // differs from spot. Callers must not rebuild the forward from these points.
    EXPECT_DOUBLE_EQ(s.GetForwardPoint(delivery, true, false), 0.0);
    EXPECT_DOUBLE_EQ(s.GetCurveForwardPoint(delivery, true), 0.0);
    EXPECT_NEAR(s.GetDomesticRate(delivery, true, false), 0.02, 1e-12);
    EXPECT_NEAR(s.GetForeignRate(delivery, true, true), 0.045, 1e-12);
    EXPECT_NEAR(s.GetATMVol(expiry), 0.10, 1e-12);
    // The surface's own parameter cache is not filled in this form, so a pillar date gives an
    // empty vector too.
    EXPECT_TRUE(s.GetParams(expiry).empty());
    // Copies and clones share the engine and answer alike.
    FXVolSurface copy(s);
    const boost::shared_ptr<FXVolSurface> clone = s.Clone();
    EXPECT_TRUE(copy.IsEngineForm() && clone->IsEngineForm());
    // The same adapter object is held by both, not an equal one. That is why a setter must put a
    // new engine in place and not change the shared one.
    EXPECT_EQ(copy.Adapter(), s.Adapter());
    for (FXVolSurface* other : std::vector<FXVolSurface*>{&copy, clone.get()}) {
        EXPECT_DOUBLE_EQ(other->GetVolatility(6.5432547202, expiry, 0.0),
                         s.GetVolatility(6.5432547202, expiry, 0.0));
        EXPECT_DOUBLE_EQ(other->GetForward(delivery, true, false), s.GetForward(delivery, true, false));
        EXPECT_DOUBLE_EQ(other->GetATMVol(Date(4, 8, 2025)), s.GetATMVol(Date(4, 8, 2025)));
    }
}

TEST(FXVolSurfaceEngine, SettersRebuildTheEngine) {
    FXVolSurface s = engineSurface();
    // The copy is made before any setter runs and shares the engine at this point, so it can show
    // whether the setters reach beyond their own surface.
    const FXVolSurface before(s);
    const Date delivery(19, 1, 2026), expiry(15, 1, 2026);
    s.SetDomesticRateCurve(flat(0.03));
    EXPECT_NE(s.Adapter(), before.Adapter());
    EXPECT_NEAR(s.GetForward(delivery, true, false), 7.10 * std::exp((0.03 - 0.045) * 367.0 / 365.0), 1e-9);
    EXPECT_NEAR(before.GetForward(delivery, true, false), 6.9237518513, 1e-9); // the copy keeps its engine
    XMatrix bumped = s.m_volatilities;
    // In this form the columns keep the order of the market labels, so ATM is column 0 and not
    // column 2 as in the converted rows.
    bumped.column(0) = {0.105, 0.11};
    s.SetVolatilities(bumped);
    EXPECT_NEAR(s.GetATMVol(expiry), 0.11, 1e-12);
    // A failed rebuild leaves the surface as it was.
    XMatrix broken = bumped;
    // A NaN in the first ATM quote makes the rebuild fail, while the other quotes stay usable.
    broken.column(0) = {std::numeric_limits<double>::quiet_NaN(), 0.11};
    // Read before the failing call. The new engine must be complete before it replaces the old
    // one, or the surface would be left with half of each.
    const double atm = s.GetATMVol(expiry);
    EXPECT_NE(thrownText([&] { s.SetVolatilities(broken); }), kez_test::nothingThrown);
    EXPECT_DOUBLE_EQ(s.GetATMVol(expiry), atm);
}

TEST(FXVolSurfaceEngine, FailuresRaise) {
    // Without 10-delta quotes the engine refuses; the surface is not built.
    EXPECT_NE(thrownText([] { engineSurface({"ATM", "25C", "25P"}, {{0.10, 0.11}, {0.11, 0.12}, {0.12, 0.13}}); }),
              kez_test::nothingThrown);
    // The message is the one ReadQuotes gives for the same labels, so the adapter's refusal
    // reaches the caller of the constructor unchanged.
    EXPECT_EQ(thrownText([] { engineSurface({"ATM", "25RR", "25BF", "15RR"}, kFour); }), "Unknown deltaString!");
    EXPECT_NE(thrownText([] { engineSurface(kMarketLabels, kMarketQuotes, 0.0); }), kez_test::nothingThrown);
    // 21 is also outside the range that EngineSurfaceType accepts, so construction stops there.
    EXPECT_NE(thrownText([] { marketSurface(1, kMarketLabels, kMarketQuotes, kSpot, Date(), 21); }),
              kez_test::nothingThrown);
    // The spot date rule is the same in both forms, with the same message.
    EXPECT_EQ(thrownText([] { marketSurface(1, kMarketLabels, kMarketQuotes, kSpot, Date(14, 1, 2025), 15); }),
              "Spot Date should be later than Reference Date!");
    // Before the spot date the engine has no forward.
    EXPECT_EQ(thrownText([] { engineSurface().GetForward(Date(16, 1, 2025), true, false); }),
              "GetForward: time is less than zero");
}

} // namespace

namespace {

TEST(FXVolSurfaceHostile, FarPillarsAndTargets) {
    FXVolSurface s = marketSurface();
    std::map<std::int32_t, double> weights;
    std::vector<std::vector<double>> out;
    // One delta row per pillar: the smallest smile the method can be given.
    const std::vector<std::vector<double>> vols{{0.1}, {0.2}};
    // The largest 32-bit day offset. Adding the reference serial number to it no longer fits in 32
    // bits, so dates and spans have to be worked in a wider type.
    const std::int32_t far = std::numeric_limits<std::int32_t>::max();
    // Weighted days over a span no calendar covers refuse instead of walking it; with every day
    // weighing 1 no walk is needed.
    EXPECT_NE(errorMessage([&] {
                  // The weekend weight of 0.5 makes the days unequal, so each would have to be
                  // looked up by its date. Over some two billion days that is refused at once.
                  s.InterpolateSmileByTime(kRef.SerialNumber(), {1, far}, vols, {1000}, 1.0, 0.5, 1.0, weights, out);
              }),
              kez_test::nothingThrown);
    // With equal weights the share follows from the day counts alone. The span from -far to far is
    // twice the 32-bit maximum, so this difference must also be taken in a wider type.
    ASSERT_EQ(s.InterpolateSmileByTime(kRef.SerialNumber(), {-far, far}, vols, {1000}, 1.0, 1.0, 1.0, weights, out),
              0);
    EXPECT_TRUE(std::isfinite(out[0][0]));
    // Target on the reference day between pillars around it: no time to spread the variance over.
    EXPECT_NE(errorMessage([&] {
                  // The variance is divided by the target's day count, which is 0 here although
                  // the pillars lie on both sides of it.
                  s.InterpolateSmileByTime(kRef.SerialNumber(), {-10, 10}, vols, {0}, 1.0, 1.0, 1.0, weights, out);
              }),
              kez_test::nothingThrown);
    // NaN quotes give NaN, not a number.
    XMatrix nan = s.m_volatilities;
    // The ATM quote at 1Y. Unlike the engine form, this form accepts a NaN through the setter and
    // carries it into the results.
    nan.column(2)[1] = std::numeric_limits<double>::quiet_NaN();
    s.SetVolatilities(nan);
    EXPECT_TRUE(std::isnan(s.GetATMVol(Date(4, 8, 2025))));
    // Past the last pillar the line through both ATM quotes is used, so the NaN reaches this date
    // as well.
    EXPECT_TRUE(std::isnan(s.GetATMVol(Date(15, 7, 2026))));
}

} // namespace

}  // namespace fx_vol_surface_test
}  // namespace
