#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/VolSurface.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace vol_surface_test {

using kez::Calendar;
using kez::Date;
using kez::ForwardCurve;
using kez::VolSurface;
using kez::YieldCurve;

namespace {

const Date R(15, 1, 2025);
Date day(int n) { return R + n; }

YieldCurve flatCurve(double rate) {
    return YieldCurve(R, {day(30), day(365), day(3650)}, {rate, rate, rate}, kez::Continuous, 1, 2);
}

// Equity surface: spot 100, dividend 2%, flat continuous 5%.
VolSurface equitySurface(std::vector<Date> expiries, std::vector<double> strikes, std::vector<double> premiums,
                         int smile, int mini = 3) {
    std::vector<int> types(expiries.size(), 0);
    return VolSurface(R, 100.0, expiries, types, strikes, premiums, flatCurve(0.05), 0.02, smile, Calendar(), 0, R,
                      {}, mini, false);
}

VolSurface impliedSurface(std::vector<Date> expiries, std::vector<double> strikes, std::vector<double> vols,
                          int smile, int mini = 3) {
    std::vector<int> types(expiries.size(), 0);
    return VolSurface(R, 100.0, expiries, types, strikes, {}, flatCurve(0.05), 0.02, smile, Calendar(), 0, R, vols,
                      mini, true);
}

// Two usable expiries (R+100, R+200) on 90/100/110 and one with two strikes at R+120.
VolSurface twoExpirySurface(int mini = 3) {
    return impliedSurface({day(100), day(100), day(100), day(200), day(200), day(200), day(120), day(120)},
                          {90, 100, 110, 90, 100, 110, 95, 105}, {0.22, 0.20, 0.21, 0.32, 0.30, 0.31, 0.5, 0.5}, 0,
                          mini);
}

} // namespace

TEST(ForwardCurve, SortsAndInterpolatesLinearlyInDays) {
    const ForwardCurve curve(R, {day(200), day(100)}, {60.0, 50.0}, 2);
    EXPECT_EQ(curve.size(), 2u);
    EXPECT_DOUBLE_EQ(curve.ForwardRate(day(100)), 50.0);
    EXPECT_DOUBLE_EQ(curve.ForwardRate(day(150)), 55.0);
    EXPECT_DOUBLE_EQ(curve.ForwardRate(day(300)), 70.0); // linear continuation of the last segment
    EXPECT_DOUBLE_EQ(curve.ForwardRate(R), 40.0);
    const ForwardCurve single(R, {day(100)}, {42.0}, 2);
    EXPECT_DOUBLE_EQ(single.ForwardRate(day(5)), 42.0);
    EXPECT_DOUBLE_EQ(single.ForwardRate(day(500)), 42.0);
}

TEST(ForwardCurve, RefusesMismatchedListsAndEmptyQueries) {
    EXPECT_EQ(kez_test::errorMessage([] { ForwardCurve(R, {day(1), day(2)}, {1.0}, 2); }),
              "expiry dates size not same with underlying rates!");
    EXPECT_EQ(kez_test::bareText([] { ForwardCurve().ForwardRate(day(1)); }), "Interpolation: empty data");
}

// An expiry given twice is a jump: the rates, sorted, are met one after the other at its time, so
// the later holds from that time on; beyond a jump at an end the curve stays at the end rate.
// Hand values on rates 48 (R+40), 50 and 52 (R+100, twice) and 55 (R+200).
struct RepeatedExpiryCase {
    std::vector<int> days;
    std::vector<double> rates;
    int method;
    int query;
    double expected;
};

class ForwardCurveRepeatedExpiry : public ::testing::TestWithParam<RepeatedExpiryCase> {};

TEST_P(ForwardCurveRepeatedExpiry, AnswersByTheJumpRule) {
    const RepeatedExpiryCase& c = GetParam();
    std::vector<Date> dates;
    for (int d : c.days) dates.push_back(day(d));
    const ForwardCurve curve(R, dates, c.rates, c.method);
    EXPECT_EQ(curve.size(), c.days.size());
    EXPECT_NEAR(curve.ForwardRate(day(c.query)), c.expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ForwardCurveRepeatedExpiry,
    ::testing::Values(
        // Only the repeated expiry: the first rate up to it, the second after it.
        RepeatedExpiryCase{{100, 100}, {52, 50}, 2, 150, 52.0}, RepeatedExpiryCase{{100, 100}, {52, 50}, 2, 30, 50.0},
        RepeatedExpiryCase{{100, 100}, {52, 50}, 2, 100, 50.0},
        RepeatedExpiryCase{{100, 100}, {50, 52}, 4, 400, 52.0},
        // Repeated last expiry: the segment before it runs up to its first rate.
        RepeatedExpiryCase{{40, 100, 100}, {48, 50, 52}, 2, 70, 49.0},
        RepeatedExpiryCase{{40, 100, 100}, {48, 50, 52}, 2, 100, 52.0},
        RepeatedExpiryCase{{40, 100, 100}, {48, 50, 52}, 2, 160, 52.0},
        RepeatedExpiryCase{{40, 100, 100}, {48, 50, 52}, 0, 160, 52.0},
        // Repeated first expiry, then a segment from its second rate: (52 + 55) / 2 halfway.
        RepeatedExpiryCase{{100, 100, 200}, {52, 50, 55}, 2, 150, 53.5},
        RepeatedExpiryCase{{100, 100, 200}, {52, 50, 55}, 2, 10, 50.0},
        RepeatedExpiryCase{{100, 100, 200}, {52, 50, 55}, 2, 300, 58.0},
        // Repeated inner expiry: linear extrapolation at both ends is untouched.
        RepeatedExpiryCase{{40, 100, 100, 200}, {48, 50, 52, 55}, 2, 150, 53.5},
        RepeatedExpiryCase{{40, 100, 100, 200}, {48, 50, 52, 55}, 2, 300, 58.0},
        RepeatedExpiryCase{{40, 100, 100, 200}, {48, 50, 52, 55}, 2, 10, 47.0}));

TEST(ForwardCurve, RepeatedExpiryUnderASmoothMethodNamesTheDate) {
    for (int method : {5, 6, 7, 8}) {
        const ForwardCurve curve(R, {day(40), day(100), day(100), day(200)}, {48.0, 50.0, 52.0, 55.0}, method);
        EXPECT_EQ(kez_test::errorMessage([&] { curve.ForwardRate(day(150)); }),
                  "ForwardCurve: the expiry " + day(100).ToISOString() +
                      " is given more than once; interpolation method " + std::to_string(method) +
                      " needs distinct expiries")
            << method;
    }
}

// Calls at R+365 priced at 25% by Black-Scholes (spot 100, q 2%, r 5%).
class EquityPremiumSmile : public ::testing::TestWithParam<int> {};

TEST_P(EquityPremiumSmile, RecoversTheVolatility) {
    const VolSurface s =
        equitySurface({day(365), day(365), day(365)}, {90, 100, 110}, {16.6358101243, 11.1237619281, 7.1121023481},
                      GetParam());
    EXPECT_NEAR(s.GetVolatility(100.0, day(365)), 0.25, 1e-8);
    EXPECT_NEAR(s.GetVolatility(95.0, day(365)), 0.25, 1e-8);
    EXPECT_NEAR(s.GetForward(day(365), true), 103.045453395, 1e-8);
}

INSTANTIATE_TEST_SUITE_P(LinearAndSpline, EquityPremiumSmile, ::testing::Values(0, 2));

TEST(VolSurface, CommodityPremiumsInvertAgainstTheForward) {
    const ForwardCurve forward(R, {day(100), day(365), day(730)}, {80.0, 80.0, 80.0}, 2);
    const VolSurface s(R, {day(365), day(365), day(365)}, {0, 0, 0}, {70, 80, 90},
                       {14.3684621751, 9.25691572499, 5.72502259993}, 0.03, forward, 0, Calendar(), 0, R, {}, 3,
                       false);
    for (double k : {70.0, 75.0, 80.0, 90.0}) EXPECT_NEAR(s.GetVolatility(k, day(365)), 0.30, 1e-7) << k;
    EXPECT_DOUBLE_EQ(s.GetForward(day(365), true), 80.0);
    EXPECT_DOUBLE_EQ(s.GetRiskFreeRate(day(365), true), 0.03);
}

// A futures-option premium at its value without volatility, exp(-r T) (F - K) for an
// in-the-money call, implies no volatility: the quote is left out rather than read as the
// search's lower end 1.1e-4 (to which that value rounds).
TEST(VolSurface, CommodityPremiumAtItsIntrinsicValueIsLeftOut) {
    const ForwardCurve forward(R, {day(100), day(365), day(730)}, {80.0, 80.0, 80.0}, 2);
    const VolSurface s(R, {day(365), day(365), day(365)}, {0, 0, 0}, {70, 80, 90},
                       {std::exp(-0.03) * 10.0, 9.25691572499, 5.72502259993}, 0.03, forward, 0, Calendar(), 0, R,
                       {}, 2, false);
    const auto smile = s.GetSmile(day(365));
    ASSERT_EQ(smile.first.size(), 2u);
    EXPECT_EQ(smile.first.front(), 80.0);
    EXPECT_NEAR(s.GetVolatility(85.0, day(365)), 0.30, 1e-7);
}

// The linear smile 0.3 / 0.2 / 0.1 at 90 / 100 / 110 continues to 0.1 - 0.01 (K - 110): below zero
// beyond 120, which is no volatility, at the expiry and between expiries alike.
TEST(VolSurface, LinearSmileContinuedBelowZeroRaises) {
    const VolSurface s = impliedSurface({day(100), day(100), day(100), day(200), day(200), day(200)},
                                        {90, 100, 110, 90, 100, 110}, {0.3, 0.2, 0.1, 0.3, 0.2, 0.1}, 0);
    EXPECT_NEAR(s.GetVolatility(115.0, day(100)), 0.05, 1e-12);
    EXPECT_NEAR(s.GetVolatility(80.0, day(150)), 0.4, 1e-12);
    for (int d : {100, 150, 400}) {
        const std::string text = kez_test::errorMessage([&] { s.GetVolatility(200.0, day(d)); });
        EXPECT_NE(text.find("negative volatility"), std::string::npos) << d << ": " << text;
    }
}

struct TimeCase {
    double strike;
    int days;
    double vol;
};

class ImpliedVolTimeInterpolation : public ::testing::TestWithParam<TimeCase> {};

// Nodes R+100 (0.22/0.20/0.21) and R+200 (0.32/0.30/0.31); R+120 has two strikes and is no node.
// (95, R+150): midway of 0.21 and 0.31; (100, R+120): 0.20 + 0.10 * 20/100; (80, R+100): the
// 90-100 segment continued, 0.22 + 0.002 * 10.
TEST_P(ImpliedVolTimeInterpolation, MatchesHandValues) {
    const VolSurface s = twoExpirySurface();
    const TimeCase c = GetParam();
    EXPECT_NEAR(s.GetVolatility(c.strike, day(c.days)), c.vol, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Table, ImpliedVolTimeInterpolation,
                         ::testing::Values(TimeCase{95, 150, 0.26}, TimeCase{95, 50, 0.21}, TimeCase{95, 300, 0.31},
                                           TimeCase{100, 120, 0.22}, TimeCase{80, 100, 0.24},
                                           TimeCase{100, 100, 0.20}, TimeCase{110, 200, 0.31}));

TEST(VolSurface, CubicSplineSmileIsNaturalAndFlatOutside) {
    const VolSurface s = impliedSurface({day(100), day(100), day(100), day(100), day(100)}, {80, 90, 100, 110, 120},
                                        {0.28, 0.24, 0.21, 0.20, 0.22}, 2);
    EXPECT_NEAR(s.GetVolatility(95.0, day(100)), 0.223258928571, 1e-11);
    EXPECT_NEAR(s.GetVolatility(130.0, day(100)), 0.22, 1e-14);
    EXPECT_NEAR(s.GetVolatility(70.0, day(100)), 0.28, 1e-14);
}

// A 110 call at 150 has no volatility (above the spot), so R+100 keeps two points and is no node.
TEST(VolSurface, ExpiryLosingInversionsIsNoTimeNode) {
    const VolSurface s = equitySurface({day(100), day(100), day(100), day(200), day(200), day(200)},
                                       {90, 100, 110, 90, 100, 110},
                                       {11.9853616884, 5.58414844568, 150.0, 15.1174683628, 9.50345999902,
                                        5.61056433377},
                                       0);
    EXPECT_EQ(s.GetSmile(day(100)).first.size(), 2u);
    EXPECT_EQ(s.SkewVolatility(95.0, day(100)), -1.0);
    EXPECT_NEAR(s.GetVolatility(95.0, day(150)), 0.30, 1e-8);
    EXPECT_NEAR(s.GetVolatility(100.0, day(100)), 0.30, 1e-8);
    EXPECT_EQ(s.findExpiryDates(3).size(), 2u); // distinct quoted strikes still count three
}

TEST(VolSurface, SmileMergesRepeatedStrikesAndSkipsUnknownDates) {
    const VolSurface s = impliedSurface({day(100), day(100), day(100), day(100)}, {110, 90, 100, 90},
                                        {0.21, 0.20, 0.20, 0.24}, 0);
    const auto smile = s.GetSmile(day(100));
    EXPECT_EQ(smile.first, (std::vector<double>{90, 100, 110}));
    EXPECT_NEAR(smile.second[0], 0.22, 1e-15);
    EXPECT_TRUE(s.GetSmile(day(101)).first.empty());
    EXPECT_EQ(s.SkewVolatility(100.0, day(101)), -1.0);
}

TEST(VolSurface, ListsAndAccessors) {
    const VolSurface s = twoExpirySurface();
    EXPECT_EQ(s.ExpiryDates(), (std::vector<Date>{day(100), day(120), day(200)}));
    EXPECT_EQ(s.Strikes(), (std::vector<double>{90, 95, 100, 105, 110}));
    EXPECT_NEAR(s.ExpiryTimes()[1], 120.0 / 365.0, 1e-15);
    const auto grid = s.Volatilities({day(150), day(100)}, {95, 100});
    ASSERT_EQ(grid.size(), 2u);
    EXPECT_NEAR(grid[0][0], 0.26, 1e-12);
    EXPECT_NEAR(grid[1][1], 0.20, 1e-12);
    EXPECT_EQ(s.Volatilities({}, {}).size(), 3u);
    EXPECT_FALSE(s.HasForwardCurve());
    EXPECT_TRUE(s.HasRiskFreeRateCurve());
    EXPECT_EQ(s.GetForwardCurve(), nullptr);
    VolSurface copy = s;
    EXPECT_EQ(copy.SetSpot(0.0), 0.0);
    EXPECT_EQ(copy.SetSpot(-5.0), 0.0);
    EXPECT_EQ(copy.GetSpot(), 100.0);
    const kez::VolSurfaceConstructionData data = s.GetConstructionData();
    EXPECT_EQ(data.constructionType, 0);
    EXPECT_EQ(data.spot, 100.0);
    EXPECT_NE(data.riskFreeRateCurve, nullptr);
}

TEST(VolSurface, RefusesListsShorterThanTheExpiries) {
    const std::string text = "Strikes/ExpiryDates/Premiums not same size!";
    auto build = [](std::vector<int> types, std::vector<double> strikes, std::vector<double> premiums,
                    std::vector<double> vols, bool usingVols) {
        VolSurface(R, 100.0, {day(100), day(100)}, types, strikes, premiums, flatCurve(0.05), 0.0, 0, Calendar(), 0,
                   R, vols, 3, usingVols);
    };
    EXPECT_EQ(kez_test::errorMessage([&] { build({0, 0}, {90}, {}, {0.2, 0.2}, true); }), text);
    EXPECT_EQ(kez_test::errorMessage([&] { build({0}, {90, 100}, {}, {0.2, 0.2}, true); }), text);
    EXPECT_EQ(kez_test::errorMessage([&] { build({0, 0}, {90, 100}, {5.0}, {0.2}, false); }), text);
    EXPECT_EQ(kez_test::errorMessage([&] { build({0, 0}, {90, 100}, {5.0}, {0.2, 0.2}, false); }), text);
    const kez::Error e = kez_test::errorOf([&] { build({0, 0}, {90, 100}, {5.0}, {}, false); });
    EXPECT_NE(std::string(e.what()).find("kez::VolSurface::VolSurface"), std::string::npos);
    EXPECT_NE(kez_test::errorMessage([&] { build({0, 0}, {90, NAN}, {}, {0.2, 0.2}, true); }), kez_test::nothingThrown);
}

TEST(VolSurface, SmileCodesRefusedOnlyWithEnoughPoints) {
    for (int code : {3, 7}) {
        const VolSurface two = impliedSurface({day(100), day(100)}, {90, 110}, {0.2, 0.3}, code, 2);
        EXPECT_NEAR(two.GetVolatility(100.0, day(100)), 0.25, 1e-15);
        const VolSurface three = impliedSurface({day(100), day(100), day(100)}, {90, 100, 110}, {0.2, 0.3, 0.2},
                                                code, 2);
        EXPECT_EQ(kez_test::errorMessage([&] { three.GetVolatility(100.0, day(100)); }),
                  code == 3 ? "No support for VannaVolga!" : "Wrong type smile interpolation!");
    }
}

TEST(VolSurface, NoUsableExpiryRaisesTheRuntimeText) {
    const VolSurface s = impliedSurface({day(100), day(100)}, {90, 110}, {0.2, 0.3}, 0, 3);
    const std::string text = kez_test::thrownAs<std::runtime_error>([&] { s.GetVolatility(100.0, day(50)); });
    EXPECT_EQ(text, "VolSurface::GetVolatility: no expiries with enough strikes for time interpolation "
                    "(miniStrikeSize=3, m_expiryDates.size=2, m_spot=100.000000, refDate=2025-01-15, "
                    "requestedExpiry=2025-03-06). Check vol surface data / spot / findExpiryDates threshold.");
}

TEST(VolSurface, ForwardCurveSurfaceWithoutForwardRaises) {
    const ForwardCurve empty;
    const VolSurface s(R, {day(100), day(100), day(100)}, {0, 0, 0}, {70, 80, 90}, {}, 0.03, empty, 1, Calendar(),
                       0, R, {0.3, 0.3, 0.3}, 3, true);
    const std::string text = kez_test::errorMessage([&] { s.GetForward(day(100), true); });
    EXPECT_NE(text.find("2025-04-25"), std::string::npos) << text;
    // Linear and spline smiles need no forward; SVI does.
    const VolSurface linear(R, {day(100), day(100), day(100)}, {0, 0, 0}, {70, 80, 90}, {}, 0.03, empty, 0,
                            Calendar(), 0, R, {0.3, 0.3, 0.3}, 3, true);
    EXPECT_DOUBLE_EQ(linear.GetVolatility(75.0, day(100)), 0.3);
    EXPECT_NE(kez_test::errorMessage([&] { s.GetVolatility(75.0, day(100)); }), kez_test::nothingThrown);
    // A premium surface needs the forward for every inversion.
    const VolSurface premiums(R, {day(100), day(100), day(100)}, {0, 0, 0}, {70, 80, 90}, {10, 5, 2}, 0.03, empty,
                              0, Calendar(), 0, R, {}, 3, false);
    EXPECT_NE(kez_test::errorMessage([&] { premiums.GetVolatility(75.0, day(100)); }), kez_test::nothingThrown);
}

TEST(VolSurface, CacheFollowsTheSpotAndCurve) {
    const std::vector<Date> expiries{day(365), day(365), day(365)};
    const std::vector<double> strikes{90, 100, 110};
    const std::vector<double> premiums{16.6358101243, 11.1237619281, 7.1121023481};
    VolSurface s = equitySurface(expiries, strikes, premiums, 2);
    const double before = s.GetVolatility(100.0, day(365));
    EXPECT_EQ(s.SetSpot(101.0), 101.0);
    std::vector<int> types(3, 0);
    const VolSurface fresh(R, 101.0, expiries, types, strikes, premiums, flatCurve(0.05), 0.02, 2, Calendar(), 0, R,
                           {}, 3, false);
    EXPECT_EQ(s.GetVolatility(100.0, day(365)), fresh.GetVolatility(100.0, day(365)));
    EXPECT_NE(s.GetVolatility(100.0, day(365)), before);
    s.SetRiskFreeRateCurve(flatCurve(0.01));
    const VolSurface fresh2(R, 101.0, expiries, types, strikes, premiums, flatCurve(0.01), 0.02, 2, Calendar(), 0, R,
                            {}, 3, false);
    EXPECT_EQ(s.GetVolatility(95.0, day(365)), fresh2.GetVolatility(95.0, day(365)));
}

TEST(VolSurface, ConcurrentFirstReadersAgree) {
    const VolSurface reference = twoExpirySurface();
    std::vector<double> expected;
    for (int d = 40; d < 240; d += 7) expected.push_back(reference.GetVolatility(97.0, day(d)));
    const VolSurface shared = twoExpirySurface();
    std::vector<std::vector<double>> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int d = 40; d < 240; d += 7) seen[t].push_back(shared.GetVolatility(97.0, day(d)));
        });
    for (auto& th : threads) th.join();
    for (const auto& row : seen) EXPECT_EQ(row, expected);
}

// Quotes drawn from a smooth smile; the fitted SVI and SABR smiles reprice them closely.
class FittedSmile : public ::testing::TestWithParam<int> {};

TEST_P(FittedSmile, RepricesItsQuotes) {
    const std::vector<double> strikes{80, 90, 95, 100, 105, 110, 120};
    std::vector<double> vols;
    for (double k : strikes) vols.push_back(0.2 + 0.5 * std::pow(std::log(k / 103.0), 2) - 0.1 * std::log(k / 103.0));
    const VolSurface s = impliedSurface(std::vector<Date>(strikes.size(), day(365)), strikes, vols, GetParam());
    for (std::size_t i = 0; i < strikes.size(); ++i)
        EXPECT_NEAR(s.GetVolatility(strikes[i], day(365)), vols[i], 6e-3) << strikes[i];
    const double a = s.GetVolatility(97.0, day(365));
    EXPECT_EQ(s.GetVolatility(97.0, day(365)), a);
    EXPECT_TRUE(std::isfinite(s.GetVolatility(97.0, day(500))));
}

INSTANTIATE_TEST_SUITE_P(SVIAndSABR, FittedSmile, ::testing::Values(1, 4));

TEST(VolSurface, ForwardCurveFormsAndTheirConstructionData) {
    const ForwardCurve forward(R, {day(100), day(200)}, {80.0, 90.0}, 2);
    const std::vector<Date> expiries{day(100), day(100), day(200), day(200), day(200)};
    const std::vector<int> types(5, 0);
    const std::vector<double> strikes{80, 90, 80, 90, 100};
    const std::vector<double> vols{0.3, 0.3, 0.3, 0.3, 0.3};
    // The combined form reads a full volatility list even when told to use premiums.
    const VolSurface combined(R, expiries, types, strikes, {}, flatCurve(0.04), forward, 0, Calendar(), 0, R, vols, 3,
                              false);
    EXPECT_DOUBLE_EQ(combined.GetVolatility(85.0, day(200)), 0.3);
    EXPECT_EQ(combined.GetConstructionData().constructionType, 1);
    EXPECT_NEAR(combined.GetRiskFreeRate(day(200), true), 0.04, 1e-12);
    // The commodity form keeps the caller's choice: premiums, here absent, so it refuses.
    EXPECT_EQ(kez_test::errorMessage([&] {
                  VolSurface(R, expiries, types, strikes, {}, 0.03, forward, 0, Calendar(), 0, R, vols, 3, false);
              }),
              "Strikes/ExpiryDates/Premiums not same size!");
    const VolSurface commodity(R, expiries, types, strikes, {}, 0.03, forward, 0, Calendar(), 0, R, vols, 3, true);
    const kez::VolSurfaceConstructionData data = commodity.GetConstructionData();
    EXPECT_EQ(data.constructionType, 2);
    EXPECT_EQ(data.riskFreeRate, 0.03);
    ASSERT_NE(data.forwardCurve, nullptr);
    EXPECT_EQ(data.riskFreeRateCurve, nullptr);
    // One level per quote, at its value date; the forward of a date without value-date rolling.
    const std::vector<double> levels = commodity.ForwardRates();
    ASSERT_EQ(levels.size(), 5u);
    const Date delivery = Calendar().ValueDate(day(100), true, "");
    EXPECT_DOUBLE_EQ(levels[0], forward.ForwardRate(delivery));
    EXPECT_DOUBLE_EQ(commodity.GetForward(day(100), false), forward.ForwardRate(delivery));
    EXPECT_DOUBLE_EQ(commodity.GetForward(day(150), true), 85.0);
    EXPECT_EQ(commodity.GetSpot(), -1.0);
}

TEST(VolSurface, FittedSmilesRefuseStrikesWithoutALogarithm) {
    for (int code : {1, 4}) {
        const VolSurface s = impliedSurface({day(365), day(365), day(365), day(365)}, {80, 95, 105, 120},
                                            {0.26, 0.21, 0.2, 0.22}, code);
        for (double k : {0.0, -5.0})
            EXPECT_NE(kez_test::errorMessage([&] { s.GetVolatility(k, day(365)); }), kez_test::nothingThrown) << code;
        // No positive forward: an equity spot of 0.
        std::vector<int> types(4, 0);
        const VolSurface noSpot(R, 0.0, {day(365), day(365), day(365), day(365)}, types, {80, 95, 105, 120}, {},
                                flatCurve(0.05), 0.0, code, Calendar(), 0, R, {0.26, 0.21, 0.2, 0.22}, 3, true);
        EXPECT_NE(kez_test::errorMessage([&] { noSpot.GetVolatility(100.0, day(365)); }), kez_test::nothingThrown);
    }
}

}  // namespace vol_surface_test
}  // namespace
