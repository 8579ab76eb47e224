/*
 * Builds market data entries as JSON in memory and checks what the raw builders turn them into.
 * Some tests hand an entry straight to a RawMarketDataLoader with a null index; tests that go
 * through the manager, including those whose curves name other curves, write a whole day through
 * Day and ask its RawMarketDataManager by curve id. Results are compared with figures worked out
 * by hand, with a curve constructed directly from the same inputs, or with the text of a log line
 * or error. The small JSON helpers give valid entries, which a test then alters in the one respect
 * it is about. The last test mutates such entries at random and requires that no builder throws.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kez/bonds/CreditCurve.hpp"
#include "kez/core/Currency.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/marketdata/raw/RawBuilderHelpers.hpp"
#include "kez/marketdata/raw/RawMarketDataManager.hpp"
#include "kez/time/Period.hpp"
#include "kez/vol/LocalVol.hpp"

namespace {
namespace raw_builders_test {

namespace {

namespace fs = std::filesystem;
using kez::Date;
using kez::Period;
using kez::RawMarketDataLoader;
using kez::RawMarketDataManager;
using kez::raw::Json;
using kez::raw::RawCurveKind;
using kez::raw::RawMarketDataIndex;

// The JSON helpers repeat this date as text and Day puts it in its file name as 20250102, so the
// three have to change together.
const Date kDay("2025-01-02");

// One day's file in a fresh directory, and a manager over it.
class Day {
public:
    // The process id keeps test processes running at the same time apart, and the counter keeps
    // several Day objects within one process apart, as in the test that holds both d and longDay.
    explicit Day(const Json& document)
        : m_path(fs::temp_directory_path() / ("kez_rawb_" + std::to_string(::getpid()) + "_" + std::to_string(s_n++))) {
        // A process id can be reused, so a directory left by an earlier run that was cut short is
        // emptied first.
        fs::remove_all(m_path);
        fs::create_directories(m_path);
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the manager is constructed on the directory.
        std::ofstream(m_path / "KEZ_MARKET_DATA_20250102.json") << document.dump();
        manager.reset(new RawMarketDataManager(m_path.string()));
    }
    ~Day() {
        // The error_code overload reports a failed removal through e instead of throwing, which
        // would end the program if it left a destructor.
        std::error_code e;
        fs::remove_all(m_path, e);
    }
    // Stays null until the constructor body has written the file, because the manager takes the
    // finished directory.
    std::unique_ptr<RawMarketDataManager> manager;

private:
    static inline int s_n = 0;
    fs::path m_path;
};

// One-sided points entry with two tenors, so points needs two values unless the caller replaces
// "Tenors" as well. A point is worth 1 / scale of spot: -200 at scale 10000 is -0.02.
Json points1(const std::string& id, const std::string& pair, double spot, const std::vector<double>& points,
             double scale) {
    return Json{{"curve_id", id},        {"ReferenceDate", "2025-01-02"}, {"Tenors", {"6M", "1Y"}},
                {"ForwardPoints", points}, {"FXSpotRate", spot},           {"ScaleFactor", scale},
                {"Pair", pair}};
}

// Two-sided entry with fixed points, bid below ask at both tenors. It carries no "ScaleFactor", so
// the builder has to find the factor from the pair.
Json points2(const std::string& id, const std::string& pair, double bid, double ask) {
    return Json{{"curve_id", id},
                {"ReferenceDate", "2025-01-02"},
                {"Tenors", {"6M", "1Y"}},
                {"BidForwardPoints", {-120.0, -260.0}},
                {"AskForwardPoints", {-100.0, -240.0}},
                {"BidFXSpotRate", bid},
                {"AskFXSpotRate", ask},
                {"Pair", pair}};
}

TEST(RawFXPoints, OneSidedQuotedOutrightsAndSpotKey) {
    Json entry = points1("USDCNY", "USD/CNY", 7.2, {-200.0, -400.0}, 10000.0);
    // Two spellings with a prefix, which have to give the same pillars as plain 6M and 1Y in the
    // direct curve below.
    entry["Tenors"] = {"P6M", "FX1Y"};
    RawMarketDataLoader loader;
    const auto curve = loader.buildFXForwardPointsCurve(entry, nullptr);
    ASSERT_TRUE(curve);
    // The entry names no calendar, so equal dates also pin the builder's fallback to the pillars
    // that "China.IB" gives.
    const kez::FXForwardPointsCurve direct(kDay, {Period("6M"), Period("1Y")}, {-200.0, -400.0}, 7.2, 2,
                                           kez::raw::calendarFromKey("China.IB"), "USD/CNY", 10000.0);
    ASSERT_EQ(curve->m_dates, direct.m_dates);
    // Counting from the end picks the 6M and 1Y pillars whatever precedes them.
    const std::size_t n = curve->m_dates.size();
    // Outright = spot + points / 10000: 7.2 - 0.02 and 7.2 - 0.04.
    EXPECT_NEAR(curve->FXForwardOutright(curve->m_dates[n - 2], "MID"), 7.18, 1e-12);
    EXPECT_NEAR(curve->FXForwardOutright(curve->m_dates[n - 1], "MID"), 7.16, 1e-12);
    // "SpotRate" is not accepted in place of "FXSpotRate": with the same 7.2 under the other key
    // the builder returns null.
    entry.erase("FXSpotRate");
    entry["SpotRate"] = 7.2;
    EXPECT_FALSE(loader.buildFXForwardPointsCurve(entry, nullptr));
}

// Prefixed tenors out of maturity order: the gate must read them as periods, or "P1M" and "FX3M"
// stay behind "1Y" and the builder drops them with their points.
TEST(RawFXPoints, PrefixedTenorsOutOfOrderKeepTheirPoints) {
    // The empty points are a placeholder; tenors and points are both replaced below, so that their
    // lengths agree at four.
    Json entry = points1("USDCNY", "USD/CNY", 7.2, {}, 10000.0);
    entry["Tenors"] = {"1Y", "P1M", "6M", "FX3M"};
    entry["ForwardPoints"] = {-400.0, -30.0, -200.0, -100.0};
    // The same shuffled tenors with quotes either side of the one-sided points, for instance -410
    // and -390 around -400 at 1Y. No two tenors share a value, so a point attached to the wrong
    // tenor shows up in the outright.
    const Json twoSided{{"curve_id", "USDCNY2"},
                        {"ReferenceDate", "2025-01-02"},
                        {"Tenors", {"1Y", "P1M", "6M", "FX3M"}},
                        {"BidForwardPoints", {-410.0, -31.0, -210.0, -101.0}},
                        {"AskForwardPoints", {-390.0, -29.0, -190.0, -99.0}},
                        {"BidFXSpotRate", 7.19},
                        {"AskFXSpotRate", 7.21},
                        {"Pair", "USD/CNY"}};
    Day day(Json{{"FXForwardPointsCurve", {entry}}, {"FXForwardPointsCurve2", {twoSided}}});
    const auto one = day.manager->getFXForwardPointsCurve("USDCNY", kDay);
    const auto two = day.manager->getFXForwardPointsCurve2("USDCNY2", kDay);
    ASSERT_TRUE(one);
    ASSERT_TRUE(two);
    // The order after sorting by maturity. The input positions were 1, 3, 2, 0, and the points
    // have to move with their tenors.
    const std::vector<Period> expected{Period("1M"), Period("3M"), Period("6M"), Period("1Y")};
    // Fatal on mismatch, because the loop below uses positions in this list to index the curve's
    // dates.
    ASSERT_EQ(one->m_tenors, expected);
    // Spot + points / 10000 at each pillar, the points of the tenor they were quoted with.
    const double mid[] = {7.197, 7.19, 7.18, 7.16};
    // Each side starts from its own spot: the 1M bid is 7.19 - 31 / 10000 = 7.1869 and the 1M ask
    // is 7.21 - 29 / 10000 = 7.2071.
    const double bid[] = {7.19 - 0.0031, 7.19 - 0.0101, 7.19 - 0.021, 7.19 - 0.041};
    const double ask[] = {7.21 - 0.0029, 7.21 - 0.0099, 7.21 - 0.019, 7.21 - 0.039};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(one->FXForwardOutright(one->m_dates[i], "MID"), mid[i], 1e-12) << i;
        // The two-sided curve is read at the one-sided curve's dates, so this also needs both
        // builders to place a tenor on the same day.
        EXPECT_NEAR(two->FXForwardOutright(one->m_dates[i], "BID"), bid[i], 1e-12) << i;
        EXPECT_NEAR(two->FXForwardOutright(one->m_dates[i], "ASK"), ask[i], 1e-12) << i;
    }
}

// A missing factor is not an error: the curve is still built, with a single warning. The first
// build, with the factor present, has to leave stderr empty, which shows that the warning comes
// from the missing key alone.
TEST(RawFXPoints, JpyPairWithoutScaleFactorWarnsOnce) {
    Json entry = points1("USDJPY", "USD/JPY", 150.0, {-700.0, -1400.0}, 100.0);
    RawMarketDataLoader loader;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(loader.buildFXForwardPointsCurve(entry, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    entry.erase("ScaleFactor");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(loader.buildFXForwardPointsCurve(entry, nullptr));
    const std::string log = testing::internal::GetCapturedStderr();
    // rfind with start position 0 can match only at the beginning, so this is a prefix test; what
    // follows the curve id is left open.
    EXPECT_EQ(log.rfind("[WARN][RawMarketDataLoader::buildFXForwardPointsCurve] FXForwardPointsCurve 'USDJPY'", 0), 0u)
        << log;
    // One newline means one line in total, so a second message of whatever level would fail here
    // too.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

// One case of a two-sided cross: two legs with a currency in common, which drops out, and the
// expected spots of the pair that remains.
struct TwoSidedCross {
    const char* pair1;
    double bid1, ask1;
    const char* pair2;
    double bid2, ask2;
    const char* cross;
    double bid, ask; // hand figures of the cross spots
};

class RawFXCross2 : public testing::TestWithParam<TwoSidedCross> {};

// The cross entry gives just its legs and "CrossPair", with no spot and no direction flags, so
// whether to divide or multiply, and which leg goes on top, has to follow from the pair names.
TEST_P(RawFXCross2, SpotsFromLegsAndPointsWithoutScaleFactor) {
    const TwoSidedCross& c = GetParam();
    const Json day = {{"FXForwardPointsCurve2",
                       {points2("L1", c.pair1, c.bid1, c.ask1), points2("L2", c.pair2, c.bid2, c.ask2),
                        {{"curve_id", "X"}, {"Leg1", "L1"}, {"Leg2", "L2"}, {"CrossPair", c.cross}}}}};
    Day d(day);
    const auto cross = d.manager->getFXForwardPointsCurve2("X", kDay);
    ASSERT_TRUE(cross);
    // The hand figures carry at most seven decimals, so half a unit of the last one is the
    // tightest fair tolerance.
    EXPECT_NEAR(cross->FXSpotRate("BID"), c.bid, 5e-8);
    EXPECT_NEAR(cross->FXSpotRate("ASK"), c.ask, 5e-8);
    // Without "ScaleFactor" the cross takes its pair's factor, so its points are not all 0.
    EXPECT_EQ(cross->ScaleFactor("MID"),
              kez::forwardPointsFactor(cross->m_baseCurrency, cross->m_termCurrency));
    EXPECT_NE(cross->FXForwardPoints(Date("2026-01-06"), "BID"), 0.0);
}

// A quotient's bid takes the low side on top and the high side below, and its ask the reverse.
// Pairing bid with bid would give 1.08 / 1.26 = 0.857 for EUR/GBP instead of 0.84375, so these
// figures catch a mix-up of sides.
INSTANTIATE_TEST_SUITE_P(
    Legs, RawFXCross2,
    testing::Values(
        // Both legs direct: bid = 149.9 / 7.21, ask = 150.1 / 7.19.
        TwoSidedCross{"USD/CNY", 7.19, 7.21, "USD/JPY", 149.9, 150.1, "CNY/JPY", 20.7905687, 20.8762170},
        // Neither: bid = 1.08 / 1.28, ask = 1.10 / 1.26.
        TwoSidedCross{"EUR/USD", 1.08, 1.10, "GBP/USD", 1.26, 1.28, "EUR/GBP", 0.84375, 0.8730159}));

// The USDCNY and USDJPY legs have the same points at both tenors, so the CNY/JPY cross has one
// expected value for all its pillars and the check does not depend on pillar dates.
TEST(RawFXPoints, OneSidedCrossMatchesHandFormulas) {
    const Json day = {
        {"FXForwardPointsCurve",
         {points1("USDCNY", "USD/CNY", 7.2, {-2000.0, -2000.0}, 10000.0),
          points1("USDJPY", "USD/JPY", 150.0, {-700.0, -700.0}, 100.0),
          points1("EURUSD", "EUR/USD", 1.09, {50.0, 90.0}, 10000.0),
          {{"curve_id", "CNYJPY"}, {"Leg1", "USDCNY"}, {"Leg2", "USDJPY"}, {"CrossPair", "CNY/JPY"},
           {"ScaleFactor", 100.0}, {"calendar", "CNY"}},
          {{"curve_id", "CNYJPY_NOSCALE"}, {"Leg1", "USDCNY"}, {"Leg2", "USDJPY"}, {"CrossPair", "CNY/JPY"}},
          {{"curve_id", "CNYEUR"}, {"Leg1", "USDCNY"}, {"Leg2", "EURUSD"}, {"CrossPair", "CNY/EUR"}}}}};
    Day d(day);
    const auto cross = d.manager->getFXForwardPointsCurve("CNYJPY", kDay);
    ASSERT_TRUE(cross);
    // Spot 150 / 7.2; forwards 7.2 - 0.2 = 7.0 and 150 - 7 = 143, points (143/7 - 150/7.2) x 100.
    EXPECT_NEAR(cross->FXSpot(), 20.8333333, 5e-8);
    // Without this the loop below would pass on a curve with no pillars.
    ASSERT_FALSE(cross->m_dates.empty());
    // Worked through: 143 / 7 = 20.4285714, less 20.8333333 is -0.4047619, times the entry's
    // factor of 100 is -40.4761905. Scaling with a leg's 10000 instead would be off a hundredfold.
    for (const Date& pillar : cross->m_dates) EXPECT_NEAR(cross->FXForwardPoints(pillar, "MID"), -40.4761905, 5e-8);
    // The same legs with no factor of their own: the points must not collapse to 0.
    const auto noScale = d.manager->getFXForwardPointsCurve("CNYJPY_NOSCALE", kDay);
    ASSERT_TRUE(noScale);
    EXPECT_NE(noScale->FXForwardPoints(noScale->m_dates.back(), "MID"), 0.0);
    // Leg 2 indirect: 1 / (7.2 x 1.09).
    const auto cnyEur = d.manager->getFXForwardPointsCurve("CNYEUR", kDay);
    ASSERT_TRUE(cnyEur);
    EXPECT_NEAR(cnyEur->FXSpot(), 0.12742100, 5e-9);
}

// Covers sorting and repeats together: 2M is out of place and 3M is quoted twice. The later 3M
// quote wins on both sides, -31 and -29 rather than -30 and -28.
TEST(RawFXPoints, TwoSidedTenorsOrderedAndMergedOnBothSides) {
    Json entry = points2("Q", "USD/CNY", 7.19, 7.21);
    entry["Tenors"] = {"1M", "3M", "3M", "2M", "6M"};
    entry["BidForwardPoints"] = {-10.0, -30.0, -31.0, -20.0, -60.0};
    entry["AskForwardPoints"] = {-8.0, -28.0, -29.0, -18.0, -58.0};
    RawMarketDataLoader loader;
    const auto curve = loader.buildFXForwardPointsCurve2(entry, nullptr);
    ASSERT_TRUE(curve);
    // The expected curve is given the tenors already sorted and merged, four per side, in the
    // order 1M, 2M, 3M, 6M.
    const kez::FXForwardPointsCurve2 direct(kDay, 7.19, {-10.0, -20.0, -31.0, -60.0}, 7.21, {-8.0, -18.0, -29.0, -58.0},
                                            {Period("1M"), Period("2M"), Period("3M"), Period("6M")}, 2,
                                            kez::raw::calendarFromKey("China.IB"), "USD/CNY", 0.0, 0.0);
    ASSERT_EQ(curve->m_bidCurve->m_dates, direct.m_bidCurve->m_dates);
    // Exact equality is fair here, since both curves are of the same class and should have
    // received identical numbers.
    for (const Date& pillar : direct.m_bidCurve->m_dates)
        for (const char* side : {"BID", "ASK"})
            EXPECT_EQ(curve->FXForwardPoints(pillar, side), direct.FXForwardPoints(pillar, side)) << side;
}

// Six tenors with one rate, so a rate read between pillars does not depend on where the pillars
// fall.
Json flatYield(const std::string& id, double rate) {
    return Json{{"curve_id", id},      {"referenceDate", "2025-01-02"}, {"Tenors", {"1M", "6M", "1Y", "2Y", "5Y", "10Y"}},
                {"ZeroRates", {rate, rate, rate, rate, rate, rate}}, {"DayCounter", "Act365Fixed"}};
}

// Checks covered interest parity: the implied discount factor is the USD factor times spot over
// forward. The USD side is flat at 5% continuous, so its factor is known in closed form as
// e^(-0.05 t).
TEST(RawImpliedCurve, ParityAtEveryPillar) {
    // USD flat 5% continuous: simple rates (e^(0.05 t) - 1) / t at the pillars, read back as
    // continuous rates.
    Json usd = flatYield("USD", 0.05);
    usd["InterpolatedVariable"] = "CONTINUOUSRATES";
    const std::vector<std::string> tenors = {"1M", "6M", "1Y", "2Y", "5Y", "10Y"};
    const kez::Calendar calendar = kez::raw::calendarFromKey("China.IB");
    std::vector<double> simple;
    for (const std::string& t : tenors) {
        // The times have to be those of the curve's own pillars, adjusted for holidays by the same
        // calendar. Nominal times such as 0.5 would make the converted rate miss 5% slightly and
        // break the 1e-12 tolerance.
        const Date pillar = calendar.ValueDate(kDay, Period(t), "", true);
        const double years = (pillar - kDay) / 365.0;
        // Solves 1 + r t = e^(0.05 t) for r. At t = 1 this is 0.0512711, above 5% because a simple
        // rate has no compounding to help it.
        simple.push_back((std::exp(0.05 * years) - 1.0) / years);
    }
    usd["ZeroRates"] = simple;
    Json fx = points1("USDCNY", "USD/CNY", 7.2, {-200.0, -400.0}, 10000.0);
    // The implied entry has no rates of its own; it names the points curve and the USD curve, so
    // all three have to be in the same day.
    const Json day = {{"YieldCurve",
                       {usd,
                        {{"curve_id", "CNY_IMPLIED"}, {"FXForwardPointsCurve", "USDCNY"}, {"YieldCurve", "USD"},
                         {"IsCCY2", true}}}},
                      {"FXForwardPointsCurve", {fx}}};
    Day d(day);
    const auto implied = d.manager->getYieldCurve("CNY_IMPLIED", kDay);
    const auto points = d.manager->getFXForwardPointsCurve("USDCNY", kDay);
    ASSERT_TRUE(implied && points);
    for (const Date& pillar : points->m_dates) {
        // A pillar on or before the curve date has no positive time to discount over.
        if (pillar <= kDay) continue;
        const double t = (pillar - kDay) / 365.0;
        // The forward lies below spot, so 7.2 / F is above 1 and the implied factor is higher than
        // the USD one, which means a lower CNY rate.
        const double expected = std::exp(-0.05 * t) * 7.2 / points->FXForwardOutright(pillar, "MID");
        EXPECT_NEAR(implied->DiscountFactor(pillar), expected, 1e-12) << pillar.ToISOString();
    }
    const double t1 = (points->m_dates.back() - kDay) / 365.0;
    // Uses the literal 7.16 = 7.2 - 400 / 10000, so at the last pillar the check no longer leans
    // on the points curve's own outright.
    EXPECT_NEAR(implied->DiscountFactor(points->m_dates.back()), std::exp(-0.05 * t1) * 7.2 / 7.16, 1e-12);
    // With a pillar time of exactly 1 the figure is e^-0.05 x 7.2 / 7.16.
    EXPECT_NEAR(std::exp(-0.05) * 7.2 / 7.16, 0.956543555364, 1e-12);
}

TEST(RawCreditCurve, FlatSpreadSurvivalAndRepeatedTenors) {
    const Json credit = {{"curve_id", "CDS"}, {"referenceDate", "2025-01-02"}, {"yield_curve", "CNY"},
                         {"Tenors", {"1Y", "3Y", "5Y"}},   {"Spreads", {100.0, 100.0, 100.0}}};
    // Quotes 1Y twice, around 5Y. The later spread has to win, leaving 1Y at 120 and 5Y at 150,
    // which is what the plain entry states directly.
    Json repeated = credit;
    repeated["curve_id"] = "CDS_REP";
    repeated["Tenors"] = {"1Y", "5Y", "1Y"};
    repeated["Spreads"] = {100.0, 150.0, 120.0};
    Json plain = credit;
    plain["curve_id"] = "CDS_PLAIN";
    plain["Tenors"] = {"1Y", "5Y"};
    plain["Spreads"] = {120.0, 150.0};
    const Json day = {{"YieldCurve", {flatYield("CNY", 0.03)}}, {"CreditCurve", {credit, repeated, plain}}};
    Day d(day);
    const auto curve = d.manager->getCreditCurve("CDS", kDay);
    ASSERT_TRUE(curve);
    // Hazard about s / (1 - R) = 0.01 / 0.6: survival e^(-5/60) = 0.920.
    EXPECT_NEAR(curve->NoDefaultProbability(Date("2030-01-02")), 0.920, 0.002);
    const auto a = d.manager->getCreditCurve("CDS_REP", kDay);
    const auto b = d.manager->getCreditCurve("CDS_PLAIN", kDay);
    ASSERT_TRUE(a && b);
    // The dates reach from before the repeated 1Y tenor out to 5Y, so a wrong spread on either
    // segment shows. Equality is exact because both curves should be built from the same numbers.
    for (const char* date : {"2025-07-02", "2026-01-02", "2028-06-30", "2030-01-02"})
        EXPECT_EQ(a->NoDefaultProbability(Date(date)), b->NoDefaultProbability(Date(date))) << date;
}

// Flat two-sided zero rates, one constant per side over five tenors.
Json yield2(const std::string& id, double bid, double ask) {
    return Json{{"curve_id", id},
                {"ReferenceDate", "2025-01-02"},
                {"Tenors", {"1M", "3M", "6M", "1Y", "2Y"}},
                {"BidZeroRates", {bid, bid, bid, bid, bid}},
                {"AskZeroRates", {ask, ask, ask, ask, ask}}};
}

// A complete day for one two-sided volatility surface. The surface entry names its points curve
// and both rate curves by id, so renaming one of them means changing the reference as well.
Json volSurface2Day() {
    // One row per tenor and one column per delta string, in the order of "Tenors" and
    // "DeltaStrings" below; a row added or a column moved here has to be matched there.
    const Json bid = {{0.050, -0.004, 0.002, -0.008, 0.006},
                      {0.052, -0.005, 0.0025, -0.009, 0.007},
                      {0.054, -0.006, 0.003, -0.010, 0.008},
                      {0.056, -0.007, 0.0035, -0.011, 0.009}};
    Json ask = bid;
    // Only the ATM column differs between the sides, by 0.004, so 1M is 0.050 bid and 0.054 ask.
    // The RR and BF columns are equal on both.
    for (auto& row : ask) row[0] = row[0].get<double>() + 0.004;
    Json fx = points2("USDCNY2", "USD/CNY", 7.19, 7.21);
    // points2 comes with two tenors, so tenors, bid points and ask points are replaced together to
    // keep their lengths equal.
    fx["Tenors"] = {"1M", "3M", "6M", "1Y"};
    fx["BidForwardPoints"] = {-40.0, -120.0, -240.0, -480.0};
    fx["AskForwardPoints"] = {-30.0, -110.0, -230.0, -470.0};
    return Json{{"YieldCurve2", {yield2("USD2", 0.045, 0.047), yield2("CNY2", 0.018, 0.020)}},
                {"FXForwardPointsCurve2", {fx}},
                {"FXVolSurface2",
                 {{{"curve_id", "VOL2"},
                   {"ReferenceDate", "2025-01-02"},
                   {"Tenors", {"1M", "3M", "6M", "1Y"}},
                   {"DeltaStrings", {"ATM", "25RR", "25BF", "10RR", "10BF"}},
                   {"BidVolatilities", bid},
                   {"AskVolatilities", ask},
                   {"fx_forward_points_curve2", "USDCNY2"},
                   {"foreign_rate_curve2", "USD2"},
                   {"domestic_rate_curve2", "CNY2"}}}}};
}

TEST(RawFXVolSurface2, MidIsMeanOfSidesAndCachedOnce) {
    Day d(volSurface2Day());
    const auto surface = d.manager->getFXVolSurface2("VOL2", kDay);
    ASSERT_TRUE(surface);
    // Compares the pointers: the second request has to return the same object, not an equal one
    // built anew.
    EXPECT_EQ(surface, d.manager->getFXVolSurface2("VOL2", kDay));
    // Each expiry lies between two quoted tenors, so the mean has to hold for interpolated
    // volatilities too, not merely at the quotes.
    for (const char* expiry : {"2025-02-10", "2025-05-02", "2025-11-20"})
        for (double strike : {6.9, 7.1, 7.3}) {
            const Date e(expiry);
            const double mid = surface->GetVolatility(strike, e, "MID", 0.0);
            const double bid = surface->GetVolatility(strike, e, "BID", 0.0);
            const double ask = surface->GetVolatility(strike, e, "ASK", 0.0);
            EXPECT_NEAR(mid, (bid + ask) / 2.0, 1e-12) << expiry << " " << strike;
        }
    try {
        // The std::string picks the overload that takes a delta string instead of a strike.
        surface->GetVolatility(std::string("25RR"), Date("2025-05-02"), "XYZ", 0.0);
        FAIL() << "side XYZ was accepted";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("BidMidAsk error!"), std::string::npos) << e.what();
    }
}

TEST(RawOptionQuotes, OptionTypesAnyCaseAndTooFewOptions) {
    EXPECT_EQ(kez::raw::parseOptionType("Call"), 0);
    EXPECT_EQ(kez::raw::parseOptionType("PUT"), 1);
    EXPECT_EQ(kez::raw::parseOptionType("put"), 1);
    EXPECT_EQ(kez::raw::parseOptionType("cAlL"), 0);
    // Texts one letter, one byte or one character off either name: the bytes just outside a-z
    // ('`' and '{') and a Latin-1 capital do not fold onto the names' letters. The message names
    // the text up to a NUL.
    for (const char* text : {"Straddle", "Put ", "Pu", "Puts", "`all", "{ut", "C\xC1LL", "PUT\0"}) {
        // The list holds char pointers, so the length of "PUT\0" is lost and it reads as plain
        // "PUT". That one entry is rebuilt with an explicit length of 4, so the parser receives
        // the NUL as part of the text.
        const std::string name = std::string(text) == "PUT\0" ? std::string("PUT\0", 4) : std::string(text);
        try {
            kez::raw::parseOptionType(name);
            FAIL() << name << " was read as an option type";
        } catch (const std::invalid_argument& e) {
            // c_str() cuts the name at a NUL, so for the last text the search is for "PUT without
            // a closing quote; the other names are searched for in full.
            EXPECT_NE(std::string(e.what()).find("unknown option type \"" + std::string(name.c_str())), std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(kez::raw::parseCalculatedTarget("ccy2"), 3);
    Json local = {{"curve_id", "LV"}, {"ReferenceDate", "2025-01-02"}, {"risk_free_rate_curve", "CNY"},
                  {"Spot", 100.0},    {"Dividend", 0.01},              {"ExpiryDates", Json::array()},
                  {"OptionTypes", Json::array()}, {"Strikes", Json::array()}, {"Premiums", Json::array()},
                  {"ImpVols", Json::array()}};
    // Nine options, one short of the ten required: strikes 90 to 110 at the first expiry and 90 to
    // 105 at the second. The five arrays grow together, so the count is the one thing wrong with
    // the entry.
    for (int i = 0; i < 9; ++i) {
        local["ExpiryDates"].push_back(i < 5 ? "2025-07-02" : "2026-01-02");
        local["OptionTypes"].push_back("Call");
        local["Strikes"].push_back(90.0 + 5.0 * (i % 5));
        local["Premiums"].push_back(12.0 - 2.0 * (i % 5));
        local["ImpVols"].push_back(0.2);
    }
    const Json day = {{"YieldCurve", {flatYield("CNY", 0.03)}}, {"LocalVol", {local}}};
    Day d(day);
    std::string error;
    testing::internal::CaptureStderr();
    // The manager returns null and puts the reason in error instead of throwing.
    EXPECT_FALSE(d.manager->getLocalVol("LV", kDay, &error));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(error.rfind("LocalVol: not enough option data (<10)!", 0), 0u) << error;
}

// Counts the occurrences of the tag, not lines; starting one past the last hit keeps find from
// returning the same one again.
std::size_t rawBuildersErrorLines(const std::string& log) {
    std::size_t count = 0;
    for (std::size_t at = log.find("[ERROR]"); at != std::string::npos; at = log.find("[ERROR]", at + 1)) ++count;
    return count;
}

// A failure deep in a chain of references passes back through every curve that asked for it. These
// cases require the build to stop and the log to hold one error, not one per level.
TEST(RawDependencies, CyclesAndLongChainsStopWithOneLine) {
    // A and B name each other as first leg, and SELF names itself as its yield curve. Q and P are
    // valid, so the cycles are what stops these builds.
    const Json day = {
        {"FXForwardPointsCurve2",
         {{{"curve_id", "A"}, {"Leg1", "B"}, {"Leg2", "Q"}, {"IsCur1Direct", true}, {"IsCur2Direct", true}},
          {{"curve_id", "B"}, {"Leg1", "A"}, {"Leg2", "Q"}, {"IsCur1Direct", true}, {"IsCur2Direct", true}},
          points2("Q", "USD/CNY", 7.19, 7.21)}},
        {"YieldCurve",
         {{{"curve_id", "SELF"}, {"FXForwardPointsCurve", "P"}, {"YieldCurve", "SELF"}, {"IsCCY2", true}}}},
        {"FXForwardPointsCurve", {points1("P", "USD/CNY", 7.2, {-200.0, -400.0}, 10000.0)}}};
    Day d(day);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(d.manager->getFXForwardPointsCurve2("A", kDay));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rawBuildersErrorLines(log), 1u) << log;
    EXPECT_NE(log.find("dependency cycle: FXForwardPointsCurve2:A -> FXForwardPointsCurve2:B -> FXForwardPointsCurve2:A"),
              std::string::npos)
        << log;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(d.manager->getYieldCurve("SELF", kDay));
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rawBuildersErrorLines(log), 1u) << log;

    // A chain of 10,000 crosses, each naming the next as its first leg.
    Json chain = Json::array();
    // C9999 names C10000, which has no entry. The build has to stop at the depth limit long before
    // it gets there, so the error is about depth and not about a missing curve.
    for (int i = 0; i < 10000; ++i)
        chain.push_back({{"curve_id", "C" + std::to_string(i)}, {"Leg1", "C" + std::to_string(i + 1)}, {"Leg2", "P"}});
    chain.push_back(points1("P", "USD/CNY", 7.2, {-200.0, -400.0}, 10000.0));
    Day longDay(Json{{"FXForwardPointsCurve", chain}});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(longDay.manager->getFXForwardPointsCurve("C0", kDay));
    log = testing::internal::GetCapturedStderr();
    // The printed log is cut to 2000 characters so that a failure over 10,000 entries stays
    // readable.
    EXPECT_EQ(rawBuildersErrorLines(log), 1u) << log.substr(0, 2000);
    EXPECT_NE(log.find("deeper than 32"), std::string::npos);
}

// Entries of every kind with one member replaced by a value of another JSON kind (or removed):
// no build throws, crashes or hangs. KEZ_RAW_BUILDER_FUZZ_COUNT entries per kind (a few hundred by
// default; 20,000 in the AddressSanitizer build).
TEST(RawBuilderFuzz, MutatedEntriesNeverCrash) {
    const char* countText = std::getenv("KEZ_RAW_BUILDER_FUZZ_COUNT");
    // Text that atoi cannot read as a number gives 0, and then no entries are tried.
    const int count = countText != nullptr ? std::atoi(countText) : 200;
    // The surface day supplies the two-sided sections and the others are added here, so the curves
    // a target refers to are present and a build can get past its lookups.
    Json base = volSurface2Day();
    base["YieldCurve"] = {flatYield("CNY", 0.03), flatYield("USD", 0.05),
                          {{"curve_id", "IMP"}, {"FXForwardPointsCurve", "P"}, {"YieldCurve", "USD"}, {"IsCCY2", true}}};
    base["FXForwardPointsCurve"] = {points1("P", "USD/CNY", 7.2, {-200.0, -400.0}, 10000.0),
                                    points1("J", "USD/JPY", 150.0, {-700.0, -700.0}, 100.0),
                                    {{"curve_id", "X"}, {"Leg1", "P"}, {"Leg2", "J"}, {"CrossPair", "CNY/JPY"}}};
    // The outermost braces make the section an array holding one entry; with one level fewer it
    // would be the entry object itself.
    base["CreditCurve"] = {{{"curve_id", "CDS"}, {"referenceDate", "2025-01-02"}, {"yield_curve", "CNY"},
                            {"Tenors", {"1Y", "5Y"}}, {"Spreads", {100.0, 120.0}}}};
    base["ForwardCurve"] = {{{"curve_id", "F"}, {"ReferenceDate", "2025-01-02"}, {"Tenors", {"6M", "1Y"}},
                             {"UnderlyingRates", {100.0, 101.0}}}};
    base["VolSurface"] = {{{"curve_id", "V"}, {"ReferenceDate", "2025-01-02"}, {"risk_free_rate_curve", "CNY"},
                           {"forward_curve", "F"}, {"ExpiryDates", {"2025-07-02"}}, {"OptionTypes", {"Call"}},
                           {"Strikes", {100.0}}, {"Premiums", {5.0}}}};
    // Covers each JSON kind, with empty and mixed arrays, text where numbers belong, and 1e308,
    // which is close enough to the largest double for arithmetic on it to overflow to infinity.
    const std::vector<Json> replacements = {Json(), Json("x"), Json("{spot}"), Json(-1.0), Json(0), Json(true),
                                            Json::array(), Json::object(), Json::array({Json("a"), Json(1)}),
                                            Json("ON"), Json(1e308)};
    // The curve asked for in each section. The mutated entry may be this one or another in its
    // section, so for X a damaged leg P or J is tried as well.
    const std::vector<std::pair<RawCurveKind, std::string>> targets = {
        {RawCurveKind::FXForwardPointsCurve, "X"}, {RawCurveKind::FXForwardPointsCurve2, "USDCNY2"},
        {RawCurveKind::YieldCurve, "IMP"},         {RawCurveKind::CreditCurve, "CDS"},
        {RawCurveKind::FXVolSurface2, "VOL2"},     {RawCurveKind::VolSurface, "V"},
        {RawCurveKind::ForwardCurve, "F"}};
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failure can
    // be repeated. All kinds draw from the one generator, so another count changes the mutations
    // of the later kinds.
    std::mt19937 rng(20250102);
    RawMarketDataLoader loader;
    testing::internal::CaptureStderr();
    for (const auto& target : targets) {
        // Has to name a section present in base: the modulo below divides by the number of its
        // entries.
        const std::string section = kez::raw::curveKindName(target.first);
        for (int n = 0; n < count; ++n) {
            Json doc = base;
            Json& entries = doc[section];
            Json& entry = entries[rng() % entries.size()];
            const std::size_t member = rng() % entry.size();
            auto it = entry.begin();
            std::advance(it, member);
            // One time in five the member is removed. Otherwise a non-empty array has, half the
            // time, a single element replaced, which keeps its length right and gets past length
            // checks; in the remaining cases the whole member is replaced.
            if (rng() % 5 == 0) entry.erase(it.key());
            else if (it->is_array() && !it->empty() && rng() % 2 == 0) (*it)[rng() % it->size()] = replacements[rng() % replacements.size()];
            else *it = replacements[rng() % replacements.size()];
            std::unique_ptr<RawMarketDataIndex> index;
            // Building the index and looking up a curve may refuse a bad document by throwing, and
            // such a document is skipped. The ban on exceptions applies to the builders alone.
            try {
                index.reset(new RawMarketDataIndex(doc, ""));
            } catch (const std::exception&) {
                continue;
            }
            const Json* e = nullptr;
            try {
                e = index->findCurve(target.second, target.first);
            } catch (const std::exception&) {
                continue;
            }
            // The lookup can come back empty, for instance when the mutation hit the target's
            // "curve_id".
            if (e == nullptr) continue;
            // The returned curve is ignored, since null is a proper answer to a damaged entry;
            // what fails the test is an exception.
            ASSERT_NO_THROW({
                switch (target.first) {
                case RawCurveKind::FXForwardPointsCurve: loader.buildFXForwardPointsCurve(*e, index.get()); break;
                case RawCurveKind::FXForwardPointsCurve2: loader.buildFXForwardPointsCurve2(*e, index.get()); break;
                case RawCurveKind::YieldCurve: loader.buildImpliedYieldCurve(*e, index.get()); break;
                case RawCurveKind::CreditCurve: loader.buildCreditCurve(*e, index.get()); break;
                case RawCurveKind::FXVolSurface2: loader.buildFXVolSurface2(*e, index.get()); break;
                case RawCurveKind::VolSurface: loader.buildVolSurface(*e, index.get()); break;
                // Stands for ForwardCurve, the one target left; its builder takes no index.
                default: loader.buildForwardCurve(*e); break;
                }
            });
        }
    }
    // Ends the capture and drops the text, as the many expected error messages are of no interest
    // here.
    testing::internal::GetCapturedStderr();
}

} // namespace
} // namespace raw_builders_test
} // namespace
