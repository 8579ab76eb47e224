// Forward-points curves: construction kinds, side and date queries, the time-option window,
// pillar quotes and the money-market parity formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace fx_forward_points_curve_test {

namespace {

using kez::Calendar;
using kez::Currency;
using kez::Date;
using kez::FXForwardPointsCurve;
using kez::Period;
using kez_test::errorMessage;
using kez_test::bareText;

// Wednesday 15 January 2025. On a calendar of weekends only the spot is Friday 17 January, 1M is
// 17 February (33 days from the reference date), 3M 17 April (92 days), 6M 17 July (183 days).
const Date kRef(15, 1, 2025);
const Date kSpot(17, 1, 2025);
const Date k1M(17, 2, 2025);
const Date k3M(17, 4, 2025);

std::vector<Period> tenors(std::initializer_list<const char*> texts) {
    std::vector<Period> out;
    for (const char* t : texts)
        out.emplace_back(t);
    return out;
}

// USD/CNY points 10 at 1M and 30 at 3M, spot 7, scale factor 10000.
FXForwardPointsCurve usdCny() { return FXForwardPointsCurve(kRef, tenors({"1M", "3M"}), {10.0, 30.0}, 7.0, 2, Calendar(), 0.0); }

TEST(FXForwardPointsCurve, OutrightIsSpotPlusScaledInterpolatedPoints) {
    const FXForwardPointsCurve c = usdCny();
    EXPECT_EQ(c.m_spotDate, kSpot);
    EXPECT_DOUBLE_EQ(c.m_scaleFactor, 10000.0);
    EXPECT_EQ(c.m_baseCurrency, Currency(Currency::USD));
    EXPECT_EQ(c.m_termCurrency, Currency(Currency::CNY));
    struct Case {
        Date date;
        double points;
    };
    // Linear in Act/365 time: 19 March is 63 days out, 30 of the 59 days between the pillars.
    const Case cases[] = {{k1M, 10.0},
                          {k3M, 30.0},
                          {Date(19, 3, 2025), 10.0 + 20.0 * 30.0 / 59.0},
                          {Date(16, 1, 2025), 10.0},  // before the first pillar: flat
                          {Date(15, 1, 2055), 30.0},  // thirty years out: flat
                          {kSpot, 0.0}};              // the spot date has no points by definition
    for (const Case& k : cases) {
        EXPECT_NEAR(c.FXForwardPoints(k.date, "MID"), k.points, 1e-12) << k.date;
        EXPECT_NEAR(c.FXForwardOutright(k.date, "MID"), 7.0 + k.points / 10000.0, 1e-14) << k.date;
    }
}

TEST(FXForwardPointsCurve, TenorsGivenOutOfOrderInterpolateAsSorted) {
    const FXForwardPointsCurve sorted = usdCny();
    const FXForwardPointsCurve reversed(kRef, tenors({"3M", "1M"}), {30.0, 10.0}, 7.0, 2, Calendar(), 0.0);
    for (const Date& d : {Date(20, 1, 2025), k1M, Date(19, 3, 2025), k3M, Date(1, 6, 2025)})
        EXPECT_DOUBLE_EQ(reversed.FXForwardPoints(d, ""), sorted.FXForwardPoints(d, "")) << d;
    // The pillars themselves keep the order they were given in.
    EXPECT_EQ(reversed.m_dates.front(), k3M);
}

TEST(FXForwardPointsCurve, PillarDatesFollowTheCalendar) {
    // 17 February 2025 is a US holiday: the EUR/USD 1M date rolls to the 18th.
    const FXForwardPointsCurve c(kRef, tenors({"1M", "3M"}), {20.0, 60.0}, 1.10, 2, Calendar("USD/EUR"), "EUR/USD", 0);
    EXPECT_EQ(c.m_dates.front(), Date(18, 2, 2025));
    EXPECT_DOUBLE_EQ(c.FXForwardOutright(Date(18, 2, 2025), "MID"), 1.10 + 20.0 / 10000.0);
}

TEST(FXForwardPointsCurve, SidesAreReadCaseBlindAndChecked) {
    FXForwardPointsCurve c = usdCny();
    EXPECT_DOUBLE_EQ(c.FXForwardPoints(k1M, "mid"), 10.0);
    EXPECT_DOUBLE_EQ(c.FXForwardPoints(k1M, ""), 10.0);
    EXPECT_EQ(bareText([&] { c.FXForwardPoints(k1M, "XYZ"); }), "BidMidAsk must be Bid, Mid or Ask.");
    // The outright falls back to the mid spot and points for a side it does not hold.
    EXPECT_DOUBLE_EQ(c.FXForwardOutright(k1M, "XYZ"), 7.001);
    // GetSpot reads the side as keyed.
    EXPECT_DOUBLE_EQ(c.GetSpot(""), 7.0);
    EXPECT_DOUBLE_EQ(c.GetSpot("mid"), 0.0);

    // No bid or ask points: a one-sided query names the side instead of reading absent data.
    EXPECT_NE(errorMessage([&] { c.FXForwardPoints(k1M, "BID"); }).find("BID"), std::string::npos);
    EXPECT_NE(errorMessage([&] { c.FXForwardOutright(k1M, "ask"); }).find("ASK"), std::string::npos);
    c.m_bids = {8.0};
    EXPECT_NE(errorMessage([&] { c.FXForwardPoints(k1M, "BID"); }).find("BID"), std::string::npos);
    c.m_bids = {8.0, 28.0};
    c.m_offers = {12.0, 32.0};
    EXPECT_DOUBLE_EQ(c.FXForwardPoints(k3M, "bid"), 28.0);
    EXPECT_DOUBLE_EQ(c.FXForwardOutright(k1M, "ASK"), 7.0012);
    EXPECT_DOUBLE_EQ(c.FXForwardPoints(Date(19, 3, 2025), "BID"), 8.0 + 20.0 * 30.0 / 59.0);
}

TEST(FXForwardPointsCurve, SpotOfAnEmptyCurve) {
    const FXForwardPointsCurve empty;
    EXPECT_EQ(errorMessage([&] { empty.FXSpot(); }), "FXSpotRates size zero!");
    EXPECT_NE(std::string(kez_test::errorOf([&] { empty.FXSpot(); }).what()).find("kez::FXForwardPointsCurve::FXSpot"),
              std::string::npos);
    EXPECT_DOUBLE_EQ(usdCny().FXSpot(), 7.0);
}

TEST(FXForwardPointsCurve, KindsAndScaleFactors) {
    // Outright 7.1 over spot 7.0 is 1000 points at 10000.
    const FXForwardPointsCurve outright(kRef, {7.1, 7.2}, tenors({"1M", "3M"}), 2, Calendar(), 7.0, 0.0);
    EXPECT_EQ(outright.m_constructionKind, kez::FXForwardPointsKindOutright);
    EXPECT_NEAR(outright.m_variables[0], 1000.0, 1e-9);
    EXPECT_NEAR(outright.FXForwardOutright(k3M, "MID"), 7.2, 1e-12);

    struct Case {
        const char* pair;
        double given;
        double factor;
        Currency base;
    };
    const Case cases[] = {{"EUR/USD", 0.0, 10000.0, Currency(Currency::EUR)},
                          {"USDJPY", 0.0, 100.0, Currency(Currency::USD)},
                          {"JPY/USD", 0.0, 1000000.0, Currency(Currency::JPY)},
                          {"EUR/USD", 250.0, 250.0, Currency(Currency::EUR)},
                          {"MAD/USD", 0.0, 10000.0, Currency("MAD")},
                          {"ABC/XYZ", 50.0, 50.0, Currency()}};
    for (const Case& k : cases) {
        const FXForwardPointsCurve c(kRef, tenors({"1M"}), {1.0}, 1.0, 2, Calendar(), k.pair, k.given);
        EXPECT_EQ(c.m_constructionKind, kez::FXForwardPointsKindPair);
        EXPECT_DOUBLE_EQ(c.m_scaleFactor, k.factor) << k.pair;
        EXPECT_EQ(c.m_baseCurrency, k.base) << k.pair;
        EXPECT_EQ(c.m_pair, k.pair);
    }
    EXPECT_EQ(errorMessage([] {
                  FXForwardPointsCurve(kRef, tenors({"1M"}), {1.0}, 1.0, 2, Calendar(), "ABC/XYZ", 0.0);
              }),
              "Unknown currency pair requires explicit ScaleFactor: ABC/XYZ");
}

TEST(FXForwardPointsCurve, TenorAndPointCountsMustAgree) {
    const std::string message = "Tenor size must be same with FXForwardPoints size!";
    const auto three = tenors({"1M", "3M", "6M"});
    EXPECT_EQ(errorMessage([&] { FXForwardPointsCurve(kRef, three, {1.0, 2.0}, 7.0, 2, Calendar(), 0.0); }), message);
    EXPECT_EQ(errorMessage([&] { FXForwardPointsCurve(kRef, three, {1.0, 2.0}, 7.0, 2, Calendar(), "USD/CNY", 0.0); }),
              message);
    EXPECT_EQ(errorMessage([&] { FXForwardPointsCurve(kRef, {7.1, 7.2}, three, 2, Calendar(), 7.0, 0.0); }), message);
    FXForwardPointsCurve c = usdCny();
    EXPECT_EQ(errorMessage([&] { c.BuildFXForwardPointsCurve(kRef, three, {1.0}, 7.0, 2, Calendar()); }), message);
}

TEST(FXForwardPointsCurve, ShortAndLongTenorsNegativeAndMissingPoints) {
    // ON ends on the 16th, before spot, and is read like any other pillar; 30Y is Monday 18 January 2055 (the 17th is a Sunday).
    const FXForwardPointsCurve c(kRef, tenors({"ON", "1M", "30Y"}), {-0.5, -10.0, -2000.0}, 7.0, 2, Calendar(), 0.0);
    EXPECT_EQ(c.m_dates.front(), Date(16, 1, 2025));
    EXPECT_DOUBLE_EQ(c.FXForwardOutright(Date(16, 1, 2025), ""), 7.0 - 0.5e-4);
    EXPECT_DOUBLE_EQ(c.FXForwardOutright(Date(18, 1, 2055), ""), 6.8);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const FXForwardPointsCurve withNaN(kRef, tenors({"1M", "3M"}), {10.0, nan}, 7.0, 2, Calendar(), 0.0);
    EXPECT_TRUE(std::isnan(withNaN.FXForwardOutright(k3M, "")));
}

TEST(FXForwardPointsCurve, TimeOptionWindowLeavesOutItsEnd) {
    // Points rise by 20 / 59 a day between the pillars.
    const FXForwardPointsCurve c = usdCny();
    const Date d(3, 3, 2025);
    const double slope = 20.0 / 59.0;
    const double atD = c.FXForwardPoints(d, "MID");
    EXPECT_DOUBLE_EQ(c.TOForwardPoint(d, d, true), atD);
    EXPECT_NEAR(c.TOForwardPoint(d, d + 3, true), atD + 2 * slope, 1e-12);
    EXPECT_EQ(c.TimeOptionDate(d, d + 3, true), d + 2);
    EXPECT_DOUBLE_EQ(c.TOForwardPoint(d, d + 3, false), atD);
    EXPECT_EQ(c.TimeOptionDate(d, d + 3, false), d);
    EXPECT_NEAR(c.TOForwardOutright(d, d + 3, true), 7.0 + (atD + 2 * slope) / 10000.0, 1e-14);
    // A flat stretch keeps the first date.
    EXPECT_EQ(c.TimeOptionDate(Date(1, 6, 2025), Date(10, 6, 2025), true), Date(1, 6, 2025));
    const std::string reversed = "End date should be later than start date!";
    EXPECT_EQ(errorMessage([&] { c.TOForwardPoint(d, d - 1, true); }), reversed);
    EXPECT_EQ(errorMessage([&] { c.TOForwardOutright(d, d - 1, true); }), reversed);
    EXPECT_EQ(errorMessage([&] { c.TimeOptionDate(d, d - 1, true); }), reversed);
}

TEST(FXForwardPointsCurve, PillarQuoteFallsBackAcrossSides) {
    FXForwardPointsCurve c(kRef, tenors({"1W", "1M", "3M"}), {5.0, 0.0, 30.0}, 7.0, 2, Calendar(), 0.0);
    // Two labels align with the last two points.
    c.m_labels = {"1M", "3M"};
    c.m_bids = {4.0, 9.0, 0.0};
    c.m_offers = {6.0, 11.0, 0.0};
    EXPECT_DOUBLE_EQ(c.PillarQuote("1M", "MID"), 10.0); // mid 0: (bid + ask) / 2
    EXPECT_DOUBLE_EQ(c.PillarQuote("1M", ""), 10.0);
    EXPECT_DOUBLE_EQ(c.PillarQuote("1M", "BID"), 9.0);
    EXPECT_DOUBLE_EQ(c.PillarQuote("3M", "BID"), 30.0); // bid 0: mid
    EXPECT_DOUBLE_EQ(c.PillarQuote("3M", "ASK"), 30.0);
    EXPECT_DOUBLE_EQ(c.PillarQuote("3M", "mid"), 0.0);  // not a side as written
    EXPECT_DOUBLE_EQ(c.PillarQuote("6M", "MID"), 0.0);  // unknown label
    c.m_labels = {"1W", "1M", "3M", "6M"};
    EXPECT_THROW(c.PillarQuote("1W", "MID"), std::out_of_range);
}

// ---- parity formulas -----------------------------------------------------------------------

const Currency USD(Currency::USD);
const Currency CNY(Currency::CNY);
const Currency EUR(Currency::EUR);
const Currency CHF(Currency::CHF);

TEST(FXParityFormulas, PointsAndForwardFromRates) {
    // ((1 + 0.02 x 90 / 365) / (1 + 0.05 x 90 / 360) - 1) x 7 x 10000: USD counts 360 days, CNY 365.
    EXPECT_NEAR(FXForwardPointsCurve::ImpliedFwdPoints(USD, CNY, 0.05, 0.02, 7.0, 90, 90, 0), -523.2538474548, 1e-9);
    EXPECT_NEAR(FXForwardPointsCurve::ImpliedForward(USD, CNY, 0.05, 0.02, 7.0, 90, 90, 0), 7.0 - 0.05232538474548,
                1e-12);
    // Negative base rate: ((1 + 0.01 x 180 / 360) / (1 - 0.0075 x 180 / 360) - 1) x 0.95 x 10000.
    EXPECT_NEAR(FXForwardPointsCurve::ImpliedFwdPoints(CHF, EUR, -0.0075, 0.01, 0.95, 180, 180, 0),
                (1.005 / 0.99625 - 1.0) * 9500.0, 1e-9);
    // An explicit factor replaces the pair's.
    EXPECT_NEAR(FXForwardPointsCurve::ImpliedFwdPoints(USD, CNY, 0.05, 0.02, 7.0, 90, 90, 1.0), -0.05232538474548,
                1e-12);
    // No day count: no points.
    EXPECT_EQ(FXForwardPointsCurve::ImpliedFwdPoints(USD, CNY, 0.05, 0.02, 7.0, 0, 90, 0), 0.0);
    EXPECT_EQ(FXForwardPointsCurve::ImpliedForward(USD, CNY, 0.05, 0.02, 7.0, 90, 0, 0), 7.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(FXForwardPointsCurve::ImpliedForward(USD, CNY, nan, 0.02, 7.0, 90, 90, 0)));
}

TEST(FXParityFormulas, RatesBackFromPointsAndForwards) {
    const double points = -523.2538474548;
    const double forward = 7.0 + points / 10000.0;
    EXPECT_NEAR(FXForwardPointsCurve::ImpliedBaseRate(USD, CNY, points, 7.0, 0.02, 90, 90, 0), 0.05, 1e-12);
    EXPECT_NEAR(FXForwardPointsCurve::ImpliedTermRate(USD, CNY, points, 7.0, 0.05, 90, 90, 0), 0.02, 1e-12);
    EXPECT_NEAR(FXForwardPointsCurve::Forward2ImpliedBaseRate(USD, CNY, forward, 7.0, 0.02, 90, 90, 0), 0.05, 1e-12);
    EXPECT_NEAR(FXForwardPointsCurve::Forward2ImpliedTermRate(USD, CNY, forward, 7.0, 0.05, 90, 90, 0), 0.02, 1e-12);
    // A zero day count counts as one day: rB = ((1 + 0.02 / 365) / 1 - 1) x 360 with no points.
    EXPECT_NEAR(FXForwardPointsCurve::ImpliedBaseRate(USD, CNY, 0.0, 7.0, 0.02, 0, 0, 0), 0.02 * 360.0 / 365.0, 1e-12);
}

// ---- implied from two yield curves -----------------------------------------------------------

// Pillars at 30, 60, 90 and 180 days; 2025 has 365 days, so ActActISDA and Act/365 agree.
std::vector<Date> pillarDates() { return {kRef + 30, kRef + 60, kRef + 90, kRef + 180}; }

kez::YieldCurve continuousCurve(double rate, int variable) {
    const std::vector<Date> dates = pillarDates();
    return kez::YieldCurve(kRef, dates, std::vector<double>(dates.size(), rate), kez::Continuous, variable, 2);
}

TEST(FXForwardPointsCurve, ImpliedPointsUseDiscountFactorsWhateverTheCurveVariable) {
    // Term (CNY) 3 % and base (USD) 5 % continuous: F / S = exp(-0.05 t) / exp(-0.03 t).
    for (int variable : {0, 1, 2}) {
        const FXForwardPointsCurve c(kRef, 7.0, continuousCurve(0.03, variable), continuousCurve(0.05, variable),
                                     Calendar(), 10000.0);
        EXPECT_EQ(c.m_constructionKind, kez::FXForwardPointsKindImplied);
        ASSERT_EQ(c.m_times.size(), 4u);
        for (int days : {30, 60, 90, 180}) {
            const double t = days / 365.0;
            const double points = (std::exp(-0.02 * t) - 1.0) * 7.0 * 10000.0;
            EXPECT_NEAR(c.FXForwardPoints(kRef + days, "MID"), points, 1e-8) << variable << " " << days;
        }
        EXPECT_NEAR(c.ForwardOverSpot(90 / 365.0), std::exp(-0.02 * 90 / 365.0), 1e-12);
    }
}

TEST(FXForwardPointsCurve, ImpliedPointsNeedFourPillarsAfterTheReferenceDate) {
    const std::vector<Date> three = {kRef, kRef + 30, kRef + 60, kRef + 90};
    const kez::YieldCurve a(kRef, three, {0.03, 0.03, 0.03, 0.03}, kez::Continuous, 1, 2);
    EXPECT_EQ(errorMessage([&] { FXForwardPointsCurve(kRef, 7.0, a, a, Calendar(), 10000.0); }),
              "yieldCurve dates should be later than reference date!");
}

// A scaled copy moves every outright by the factor on every side, between and beyond the
// pillars, while forward over spot stays: a member left out (a side's points, the interpolator's
// own copy of the points) shows as an outright off the rule.
TEST(FXForwardPointsCurve, ScaledCopyMovesOutrightsAndKeepsForwardOverSpot) {
    const auto withSides = [] {
        FXForwardPointsCurve c = usdCny();
        c.m_bids = {8.0, 28.0};
        c.m_offers = {12.0, 32.0};
        return c;
    };
    struct Case {
        const char* name;
        FXForwardPointsCurve curve;
    };
    const Case cases[] = {
        {"points, linear, with sides", withSides()},
        {"points, spline", FXForwardPointsCurve(kRef, tenors({"1M", "3M", "6M", "1Y"}), {10.0, 35.0, 50.0, 140.0}, 7.0,
                                                8, Calendar(), 10000.0)},
        {"outrights",
         FXForwardPointsCurve(kRef, {7.002, 7.004, 7.011}, tenors({"1M", "3M", "6M"}), 2, Calendar(), 7.0, 10000.0)},
        {"implied from two curves",
         FXForwardPointsCurve(kRef, 7.0, continuousCurve(0.03, 1), continuousCurve(0.05, 1), Calendar(), 10000.0)},
    };
    const Date dates[] = {
        kSpot, Date(16, 1, 2025), k1M, Date(19, 3, 2025), k3M, Date(1, 6, 2025), Date(15, 11, 2025), Date(15, 1, 2040)};
    for (const Case& c : cases) {
        const bool sides = !c.curve.m_bids.empty();
        for (double factor : {0.92, 1.05}) {
            const auto scaled = c.curve.Scaled(factor);
            EXPECT_DOUBLE_EQ(scaled->m_scaleFactor, c.curve.m_scaleFactor) << c.name;
            EXPECT_DOUBLE_EQ(scaled->FXSpot(), 7.0 * factor) << c.name;
            for (const Date& d : dates) {
                for (const char* side : {"MID", "BID", "ASK"}) {
                    if (!sides && std::string(side) != "MID") continue;
                    EXPECT_NEAR(scaled->FXForwardOutright(d, side), c.curve.FXForwardOutright(d, side) * factor, 1e-13)
                        << c.name << " " << factor << " " << side << " " << d.ToString("-");
                }
                const double t = (d - kRef) / 365.0;
                EXPECT_NEAR(scaled->ForwardOverSpot(t), c.curve.ForwardOverSpot(t), 1e-15)
                    << c.name << " " << factor << " " << d.ToString("-");
            }
        }
        // The source is read, never moved.
        EXPECT_DOUBLE_EQ(c.curve.FXSpot(), 7.0) << c.name;
    }
    const FXForwardPointsCurve c = usdCny();
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_NE(errorMessage([&] { c.Scaled(bad); }).find("positive finite"), std::string::npos) << bad;
}

} // namespace

}  // namespace fx_forward_points_curve_test
}  // namespace
