// Bid/ask forward-points curves and yield-curve pairs: cross rates, the quoted, implied and
// calculated kinds, and their refusals.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/time/Frequency.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace fx_bid_ask_curves_test {

namespace {

using kez::Calendar;
using kez::CrossRateBidAsk;
using kez::Date;
using kez::FXForwardPointsCurve2;
using kez::Period;
using kez::YieldCurve2;
using kez_test::errorMessage;
using kez_test::thrownText;

// Wednesday 15 January 2025, no centres: spot Friday 17 January; one year after spot delivers
// Monday 19 January 2026.
const Date kRef(15, 1, 2025);
const Date kSpotDate(17, 1, 2025);
// One year after spot is Saturday 17 January 2026, which rolls to Monday. That makes 367 days from
// spot and 369 from kRef, the two day counts used further down.
const Date kOneYear(19, 1, 2026);

// Both pillars of a side carry the same rate, so the zero rate does not depend on the date asked
// and the parity formulas can be written out by hand. The closing Date() gives no value date.
YieldCurve2 flatPair(double bid, double ask, int days1 = 365, int days2 = 730) {
    const std::vector<Date> dates{kRef + days1, kRef + days2};
    return YieldCurve2(kRef, dates, {bid, bid}, {ask, ask}, kez::Continuous, 1, 2, Date());
}

// The initializer_list parameter lets callers write the tenors as a braced list of texts;
// emplace_back builds each Period from its text.
std::vector<Period> tenors(std::initializer_list<const char*> texts) {
    std::vector<Period> out;
    for (const char* t : texts) out.emplace_back(t);
    return out;
}

// ---- cross rates -------------------------------------------------------------------------------

struct CrossCase {
    // A set flag means that the leg enters the cross as its reciprocal, which also swaps the roles
    // of its bid and ask.
    bool firstInverted, secondInverted;
    double bid, ask;
};

class CrossRates : public ::testing::TestWithParam<CrossCase> {};

// Legs 1.1000/1.1002 and 1.2500/1.2503: b1/a2, a1/b2; b1 b2, a1 a2; 1/(a1 a2), 1/(b1 b2); b2/a1, a2/b1.
TEST_P(CrossRates, FourFlagPairs) {
    const CrossCase c = GetParam();
    const auto r = CrossRateBidAsk({1.1000, 1.1002}, {1.2500, 1.2503}, c.firstInverted, c.secondInverted);
    EXPECT_NEAR(r.first, c.bid, 1e-11);
    EXPECT_NEAR(r.second, c.ask, 1e-11);
    // The order catches sides paired wrongly: dividing bid by bid and ask by ask would give
    // 0.88000 and 0.87995, a bid above the ask.
    EXPECT_LT(r.first, r.second);
}

INSTANTIATE_TEST_SUITE_P(Flags, CrossRates,
                         ::testing::Values(CrossCase{false, false, 0.879788850676, 0.88016},
                                           CrossCase{false, true, 1.375, 1.37558006},
                                           CrossCase{true, false, 0.726966048054, 0.727272727273},
                                           CrossCase{true, true, 1.136157062352, 1.136636363636}));

// ---- quoted kind -------------------------------------------------------------------------------

FXForwardPointsCurve2 quoted() {
    // Points are divided by 10000 before they are added to a spot. No pair is named, so the tests
    // also see the default one.
    return FXForwardPointsCurve2(kRef, 7.0, {10, 20}, 7.2, {12, 24}, tenors({"1M", "1Y"}), 2, Calendar(), 10000, 1);
}

TEST(FXForwardPointsCurve2Quoted, MidPointsSpotsAndSides) {
    const FXForwardPointsCurve2 c = quoted();
    EXPECT_EQ(c.m_midCurve->m_variables.size(), c.m_bidCurve->m_variables.size());
    const Date oneYear = c.m_bidCurve->m_dates.back();
    // The mid is the mean of the two sides, (20 + 24) / 2, and side texts are read without regard
    // to case.
    EXPECT_NEAR(c.FXForwardPoints(oneYear, "MID"), 22.0, 1e-9);
    EXPECT_NEAR(c.FXForwardPoints(oneYear, "bid"), 20.0, 1e-9);
    EXPECT_NEAR(c.FXForwardPoints(oneYear, "Ask"), 24.0, 1e-9);
    // For points, a side text that is not recognised is answered with the mid.
    EXPECT_NEAR(c.FXForwardPoints(oneYear, "anything"), 22.0, 1e-9);
    // The ask spot plus the scaled ask points: 7.2 + 24 / 10000.
    EXPECT_NEAR(c.FXForwardOutright(oneYear, "ASK"), 7.2024, 1e-12);
    EXPECT_DOUBLE_EQ(c.FXSpotRate(""), 7.1);
    EXPECT_DOUBLE_EQ(c.FXSpotRate("MID"), 7.1);
    // Unlike the points, the spot of an unknown side is 0 for this kind; the empty text still
    // means the mid.
    EXPECT_DOUBLE_EQ(c.FXSpotRate("XYZ"), 0.0);
    EXPECT_EQ(c.GetSpotDate(), kSpotDate);
    EXPECT_EQ(c.m_pair, "USD/CNY");
}

TEST(FXForwardPointsCurve2Quoted, PairDefaultsAndRefusals) {
    // Zeros for the scale and the quote unit ask for the defaults of the pair: a quote unit of 2
    // for USD/JPY and 4 for EUR/USD, with the scale taken from forwardPointsFactor.
    const FXForwardPointsCurve2 jpy(kRef, 150, {10}, 150.1, {12}, tenors({"1Y"}), 2, Calendar(), "USD/JPY", 0, 0);
    EXPECT_DOUBLE_EQ(jpy.m_quoteUnit, 2.0);
    EXPECT_DOUBLE_EQ(jpy.ScaleFactor("BID"), kez::forwardPointsFactor(kez::Currency("USD"), kez::Currency("JPY")));
    const FXForwardPointsCurve2 eur(kRef, 1.1, {10}, 1.1002, {12}, tenors({"1Y"}), 2, Calendar(), "EUR/USD", 0, 0);
    EXPECT_DOUBLE_EQ(eur.m_quoteUnit, 4.0);
    EXPECT_EQ(thrownText([] {
                  FXForwardPointsCurve2(kRef, 7.0, {10}, 7.1, {12}, tenors({"1M", "1Y"}), 2, Calendar(), 10000, 1);
              }),
              "Tenor size must be same with FXForwardPoints size!");
    // The bid side fits its single tenor here, so it is the comparison between the two sides that
    // refuses.
    EXPECT_EQ(thrownText([] {
                  FXForwardPointsCurve2(kRef, 7.0, {10}, 7.1, {12, 13}, tenors({"1Y"}), 2, Calendar(), 10000, 1);
              }),
              "Vector sizes are not equal");
    const FXForwardPointsCurve2 c = quoted();
    // Time-option queries work on quoted points; the implied kind below refuses the same call.
    EXPECT_NO_THROW(c.TOForwardPoint(kRef + 30, kRef + 60, true, "BID"));
}

// ---- implied kind ------------------------------------------------------------------------------

FXForwardPointsCurve2 implied() {
    // The first pair holds the base-currency rates and the second the term-currency rates.
    // Swapping them would turn the sign of the points.
    return FXForwardPointsCurve2(kRef, 7.0, 7.1, flatPair(0.01, 0.012), flatPair(0.03, 0.032), Calendar(), 10000, 1);
}

// t = 365/360: bid ((1 + 0.03 t) / (1 + 0.012 t) - 1) 7.0e4, ask ((1 + 0.032 t) / (1 + 0.01 t) - 1) 7.1e4.
TEST(FXForwardPointsCurve2Implied, ParityPointsOnEachSidesSpot) {
    const FXForwardPointsCurve2 c = implied();
    const Date d = kRef + 365;
    const double t = 365.0 / 360.0;
    // Sides are crossed to make the bid the low end: the lower term rate over the higher base rate
    // on the bid spot. The ask takes the opposite choice on the ask spot.
    const double bid = ((1 + 0.03 * t) / (1 + 0.012 * t) - 1) * 7.0e4;
    const double ask = ((1 + 0.032 * t) / (1 + 0.01 * t) - 1) * 7.1e4;
    EXPECT_NEAR(c.FXForwardPoints(d, "BID"), 1262.1439156924, 1e-8);
    EXPECT_NEAR(c.FXForwardPoints(d, "BID"), bid, 1e-8);
    EXPECT_NEAR(c.FXForwardPoints(d, "ASK"), 1567.7987075485, 1e-8);
    EXPECT_NEAR(c.FXForwardPoints(d, "ASK"), ask, 1e-8);
    EXPECT_NEAR(c.FXForwardPoints(d, "MID"), 1414.9713116204, 1e-8);
    // 7.1 + 1567.7987 / 10000 = 7.25678.
    EXPECT_NEAR(c.FXForwardOutright(d, "ASK"), 7.2567798708, 1e-10);
    // An unknown side gives the mid spot (7.0 + 7.1) / 2 here, where the quoted kind gives 0.
    EXPECT_DOUBLE_EQ(c.FXSpotRate("XYZ"), 7.05);
    // No time has passed at the reference date, so both growth factors are 1 and the points vanish
    // on every side.
    for (const char* side : {"BID", "ASK", "MID"}) EXPECT_DOUBLE_EQ(c.FXForwardPoints(kRef, side), 0.0) << side;
    EXPECT_DOUBLE_EQ(c.FXForwardOutright(kRef, "ASK"), 7.1);
    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different closure types and the braced list could not be deduced.
    for (auto call : {+[](const FXForwardPointsCurve2& x) { x.TOForwardPoint(kRef + 10, kRef + 20, true, "BID"); },
                      +[](const FXForwardPointsCurve2& x) { x.TOForwardOutright(kRef + 10, kRef + 20, true, "BID"); },
                      +[](const FXForwardPointsCurve2& x) { x.TimeOptionDate(kRef + 10, kRef + 20, true, "BID"); }})
        EXPECT_EQ(errorMessage([&] { call(c); }), "No support for implied curve!");
    // The pair sets the currencies and so the sampled curve's pair.
    const FXForwardPointsCurve2 eur(kRef, 1.1, 1.1002, flatPair(0.01, 0.012), flatPair(0.03, 0.032), Calendar(),
                                    10000, 1, "EUR/USD");
    EXPECT_EQ(eur.m_baseCurrency, kez::Currency("EUR"));
    EXPECT_EQ(eur.GetCurve("MID").m_baseCurrency, kez::Currency("EUR"));
}

TEST(FXForwardPointsCurve2Implied, SampledCurveSkipsRepeatedDates) {
    const FXForwardPointsCurve2 c = implied();
    const auto curve = c.GetCurve("BID");
    // Strictly rising dates are what interpolation between pillars needs; a repeated date would
    // give an interval of length zero.
    for (std::size_t i = 1; i < curve.m_dates.size(); ++i) EXPECT_LT(curve.m_dates[i - 1], curve.m_dates[i]);
    // The sampled curve holds one side only, so its own "MID" is the bid it was sampled from. The
    // tolerance of 2 points allows for interpolation between sampled dates, where the implied
    // curve evaluates the parity directly.
    EXPECT_NEAR(curve.FXForwardPoints(kRef + 365, "MID"), c.FXForwardPoints(kRef + 365, "BID"), 2.0);
    EXPECT_DOUBLE_EQ(curve.GetSpot("MID"), 7.0);
}

// ---- curve pairs -------------------------------------------------------------------------------

TEST(YieldCurve2Pair, MidCurveSidesAndValueDate) {
    const YieldCurve2 c(kRef, std::vector<Date>{kRef + 365, kRef + 730}, {0.01, 0.02}, {0.03, 0.04}, kez::Continuous,
                        1, 2, Date());
    // No value date was passed, so the curve derives it: two days after kRef, Friday 17 January.
    EXPECT_EQ(c.GetValueDate(), kSpotDate);
    EXPECT_NEAR(c.ZeroRate(kRef + 365, "Bid"), 0.01, 1e-12);
    EXPECT_NEAR(c.ZeroRate(kRef + 365, "MID"), 0.02, 1e-12);
    // An unknown side reads the mid here as well: (0.02 + 0.04) / 2 = 0.03.
    EXPECT_NEAR(c.ZeroRate(kRef + 730, "other"), 0.03, 1e-12);
    EXPECT_NEAR(c.ZeroRate(kRef + 730, "ask"), 0.04, 1e-12);
    // 365 days make one year and the compounding is continuous, hence exp(-0.03 x 1).
    EXPECT_NEAR(c.DiscountFactor(kRef + 365, "ASK"), std::exp(-0.03), 1e-12);
    EXPECT_EQ(thrownText([] {
                  YieldCurve2(kRef, std::vector<Date>{kRef + 365, kRef + 730}, {0.01, 0.02}, {0.03}, kez::Continuous,
                              1, 2, Date());
              }),
              "Vector sizes are not equal");
}

TEST(YieldCurve2Pair, FromTwoCurves) {
    const YieldCurve2 low = flatPair(0.01, 0.01), high = flatPair(0.03, 0.03);
    // The first curve becomes the bid side and the second the ask side, whichever side of its own
    // pair each came from. Day 500 lies between the pillars, so the mid of 0.02 must hold under
    // interpolation too.
    const YieldCurve2 pair(*low.m_bidCurve, *high.m_bidCurve);
    EXPECT_NEAR(pair.ZeroRate(kRef + 500, "MID"), 0.02, 1e-12);
    // With the same curve on both sides the mid has to coincide with it, before the first pillar
    // (day 100), on the pillars and between them.
    const YieldCurve2 same(*low.m_bidCurve, *low.m_bidCurve);
    for (int days : {100, 365, 500, 730})
        EXPECT_NEAR(same.DiscountFactor(kRef + days, "MID"), low.DiscountFactor(kRef + days, "BID"), 1e-14);
    // One day of difference in the reference date is enough for the pair to be refused.
    const kez::YieldCurve later(kRef + 1, std::vector<Date>{kRef + 365}, {0.01}, kez::Continuous, 1, 2);
    EXPECT_EQ(errorMessage([&] { YieldCurve2(*low.m_bidCurve, later); }), "Reference Date of two curve are not same!");
    const kez::YieldCurve three(kRef, std::vector<Date>{kRef + 100, kRef + 365, kRef + 730}, {0.01, 0.01, 0.01},
                                kez::Continuous, 1, 2);
    EXPECT_EQ(thrownText([&] { YieldCurve2(*low.m_bidCurve, three); }), "Vector sizes are not equal");
}

// USD/CNY spots 7.10/7.11, 1Y points -1800/-1760; t = 367/360 from spot.
FXForwardPointsCurve2 cnyPoints() {
    return FXForwardPointsCurve2(kRef, 7.10, {-1800, -1800}, 7.11, {-1760, -1760}, tenors({"1Y", "2Y"}), 2,
                                 Calendar(), "USD/CNY", 10000, 4);
}

TEST(YieldCurve2Calculated, TermRatesFromParity) {
    const YieldCurve2 usd = flatPair(0.044, 0.046);
    // With TargetTerm the pair passed in is the base currency's, and the result is the term
    // currency's curve pair.
    const YieldCurve2 cny(cnyPoints(), usd, YieldCurve2::TargetTerm, nullptr, Date());
    const double t = 367.0 / 360.0;
    // Bid: ((1 + 0.044 t) (7.11 - 0.18) / 7.11 - 1) / t; ask: ((1 + 0.046 t) (7.10 - 0.176) / 7.10 - 1) / t.
    const double bid = ((1 + 0.044 * t) * 6.93 / 7.11 - 1) / t;
    const double ask = ((1 + 0.046 * t) * 6.924 / 7.10 - 1) / t;
    EXPECT_NEAR(cny.ZeroRate(kOneYear, "BID"), 0.0180524954, 1e-10);
    EXPECT_NEAR(cny.ZeroRate(kOneYear, "BID"), bid, 1e-10);
    EXPECT_NEAR(cny.ZeroRate(kOneYear, "ASK"), 0.0205437955, 1e-10);
    EXPECT_NEAR(cny.ZeroRate(kOneYear, "ASK"), ask, 1e-10);
    EXPECT_NEAR(cny.ZeroRate(kOneYear, "mid"), (bid + ask) / 2, 1e-12);
    EXPECT_NEAR(cny.DiscountFactor(kOneYear, "BID"), 0.9819290528, 1e-10);
    EXPECT_NEAR(cny.DiscountFactor(kOneYear, "BID"), 1 / (1 + bid * t), 1e-12);
    // Up to and including the spot date there is no accrual period from spot, so the rate is 0 and
    // the discount factor 1; dividing by t would fail there.
    for (const Date& d : {kRef, kSpotDate}) {
        EXPECT_DOUBLE_EQ(cny.ZeroRate(d, "BID"), 0.0);
        EXPECT_DOUBLE_EQ(cny.DiscountFactor(d, "ASK"), 1.0);
    }
    // An unknown side yields the neutral answers, rate 0 and factor 1, and not the mid.
    EXPECT_DOUBLE_EQ(cny.ZeroRate(kOneYear, "OFFER"), 0.0);
    EXPECT_DOUBLE_EQ(cny.DiscountFactor(kOneYear, "OFFER"), 1.0);
    // The extracted one-sided curve measures from the reference date, so the simple rate implied
    // by its discount factor runs over 369 days and not over the 367 from spot.
    EXPECT_NEAR(cny.GetCurve("BID").ZeroRate(kOneYear, kez::DayCounter(kez::DayCounter::Act360), false,
                                             kez::NoFrequency),
                (1 / cny.GetCurve("BID").DiscountFactor(kOneYear) - 1) / (369.0 / 360.0), 1e-12);
}

TEST(YieldCurve2Calculated, BaseRatesAndRefusals) {
    const YieldCurve2 cnyPair = flatPair(0.019, 0.021);
    // With TargetBase the roles turn round: the term pair goes in and the base rates come out. The
    // base bid therefore divides by the ask ratio 6.924 / 7.10 that the term ask multiplies by.
    const YieldCurve2 usd(cnyPoints(), cnyPair, YieldCurve2::TargetBase, nullptr, Date());
    const double t = 367.0 / 360.0;
    EXPECT_NEAR(usd.ZeroRate(kOneYear, "BID"), 0.0444169630, 1e-10);
    EXPECT_NEAR(usd.ZeroRate(kOneYear, "BID"), ((1 + 0.019 * t) * 7.10 / 6.924 - 1) / t, 1e-10);
    EXPECT_EQ(errorMessage([&] { YieldCurve2(cnyPoints(), cnyPair, 1, nullptr, Date()); }),
              "calculatedTarget not support FXForward");
}

// From a spot date in February of a common year, 4W and 1M of the sampled grid fall on one date
// (spot + 28 days); from 15 January 2025 (spot 17 January) they do not. Points flat from one week
// on (-1800 bid, -1760 ask on 7.10/7.11), so the term bid rate at a pillar d is the parity
// ((1 + 0.044 t) (7.11 - 0.18) / 7.11 - 1) / t with t = (d - spot) / 360.
TEST(YieldCurve2Calculated, WeekAndMonthTenorsOnOneDateAreOnePillar) {
    struct Case {
        Date ref, spot, shared;
        std::size_t pillars;
    };
    // Spot 7 February 2022 plus 28 days is 7 March, which is also one month on, so two tenors
    // share a pillar and 33 remain. From 17 January 2025 they give 14 and 17 February, and all 34
    // stay.
    const Case cases[] = {{Date(3, 2, 2022), Date(7, 2, 2022), Date(7, 3, 2022), 33},
                          {Date(28, 1, 2021), Date(1, 2, 2021), Date(1, 3, 2021), 33},
                          {kRef, kSpotDate, Date(14, 2, 2025), 34}};
    for (const Case& c : cases) {
        const FXForwardPointsCurve2 points(c.ref, 7.10, {-1800, -1800, -1800}, 7.11, {-1760, -1760, -1760},
                                           tenors({"1W", "1Y", "2Y"}), 2, Calendar(), "USD/CNY", 10000, 4);
        const std::vector<Date> pillars{c.ref + 365, c.ref + 730};
        const YieldCurve2 usdPair(c.ref, pillars, {0.044, 0.044}, {0.046, 0.046}, kez::Continuous, 1, 2, Date());
        const YieldCurve2 cnyPair(c.ref, pillars, {0.019, 0.019}, {0.021, 0.021}, kez::Continuous, 1, 2, Date());
        const YieldCurve2 usd(points, usdPair, YieldCurve2::TargetTerm, nullptr, Date());
        const YieldCurve2 cny(points, cnyPair, YieldCurve2::TargetBase, nullptr, Date());
        for (const YieldCurve2* implied : {&usd, &cny})
            for (const char* side : {"BID", "ASK", "MID"}) {
                const kez::YieldCurve curve = implied->GetCurve(side);
                // A fatal assertion, so that a wrong pillar count ends the test before the dates
                // are walked.
                ASSERT_EQ(curve.m_pillarTenors.size(), c.pillars) << c.ref.ToISOString() << " " << side;
                for (std::size_t i = 1; i < curve.m_dates.size(); ++i) EXPECT_LT(curve.m_dates[i - 1], curve.m_dates[i]);
                EXPECT_EQ(std::count(curve.m_dates.begin(), curve.m_dates.end(), c.shared), 1);
            }
        const double t = (c.shared - c.spot) / 360.0;
        const kez::YieldCurve bid = usd.GetCurve("BID");
        // std::find returns end() for a missing date, which makes the index equal to the size. The
        // assertion below must come before the index is used.
        const std::size_t at = std::find(bid.m_dates.begin(), bid.m_dates.end(), c.shared) - bid.m_dates.begin();
        ASSERT_LT(at, bid.m_dates.size());
        // t = 28 / 360 = 0.0778, and 1.003422 x 0.974684 - 1 = -0.02198, a rate of about -0.283:
        // points this large over four weeks force a strongly negative term rate.
        EXPECT_NEAR(bid.m_variables[at], ((1 + 0.044 * t) * 6.93 / 7.11 - 1) / t, 1e-12) << c.ref.ToISOString();
    }
}

} // namespace

}  // namespace fx_bid_ask_curves_test
}  // namespace
