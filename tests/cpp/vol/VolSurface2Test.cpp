#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/vol/ForwardCurve2.hpp"
#include "kez/vol/VolSurface2.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace vol_surface2_test {

using kez::Calendar;
using kez::Date;
using kez::ForwardCurve2;
using kez::VolSurface2;
using kez::YieldCurve;
using kez::YieldCurve2;

namespace {

const Date R(15, 1, 2025);
Date day(int n) { return R + n; }

YieldCurve flatCurve(double rate) {
    return YieldCurve(R, {day(30), day(365), day(3650)}, {rate, rate, rate}, kez::Continuous, 1, 2);
}

// Bid 0.20/0.22/0.24, ask 0.24/0.26/0.28 at 90/100/110 on R+100 and R+200 (the ask's second expiry
// quotes a 120 strike in place of 110); spots 99 and 101, dividend 2%, rates 5% on both sides.
VolSurface2 equity(int smile = 0) {
    const std::vector<Date> expiries{day(100), day(100), day(100), day(200), day(200), day(200)};
    const std::vector<int> types(6, 0);
    return VolSurface2(R, 99.0, 101.0, expiries, {90, 100, 110, 90, 100, 110}, types, {},
                       {90, 100, 110, 90, 100, 120}, types, {}, YieldCurve2(flatCurve(0.05), flatCurve(0.05)), 0.02,
                       smile, Calendar(), 0, {0.20, 0.22, 0.24, 0.20, 0.22, 0.24},
                       {0.24, 0.26, 0.28, 0.24, 0.26, 0.28}, R, 3, true);
}

} // namespace

TEST(ForwardCurve2, SidesAndMid) {
    const ForwardCurve2 curve(R, {day(200), day(100)}, {60.0, 50.0}, {62.0, 52.0}, 2);
    EXPECT_DOUBLE_EQ(curve.ForwardRate(day(150), "MID"), 56.0);
    EXPECT_DOUBLE_EQ(curve.ForwardRate(day(150), "bid"), 55.0);
    EXPECT_DOUBLE_EQ(curve.ForwardRate(day(150), "Ask"), 57.0);
    EXPECT_DOUBLE_EQ(curve.GetCurve("").ForwardRate(day(100)), 51.0);
    EXPECT_EQ(curve.size(), 2u);
}

TEST(ForwardCurve2, RefusesBadInput) {
    EXPECT_EQ(kez_test::errorMessage([] { ForwardCurve2(R, {}, {}, {}, 2); }), "no input expiry and underlying rates");
    EXPECT_EQ(kez_test::errorMessage([] { ForwardCurve2(R, {R, day(10)}, {1, 2}, {1, 2}, 2); }),
              "reference date must before expiry dates!");
    EXPECT_EQ(kez_test::errorMessage([] { ForwardCurve2(R, {day(10)}, {1}, {1, 2}, 2); }),
              "expiry dates size not same with unerlying rates!");
    // Only the first listed expiry is compared with the reference date.
    EXPECT_EQ(ForwardCurve2(R, {day(10), day(-5)}, {1, 2}, {1, 2}, 2).size(), 2u);
}

TEST(VolSurface2, SidesMidAndDates) {
    const VolSurface2 s = equity();
    for (const char* side : {"bid", "Bid", "BID"}) EXPECT_DOUBLE_EQ(s.GetVolatility(100.0, day(100), side), 0.22);
    EXPECT_DOUBLE_EQ(s.GetVolatility(100.0, day(100), "ask"), 0.26);
    for (const char* side : {"MID", "", "other"}) EXPECT_DOUBLE_EQ(s.GetVolatility(100.0, day(100), side), 0.24);
    // On the reference date: answered for R+1, flat before the first expiry.
    EXPECT_DOUBLE_EQ(s.GetVolatility(95.0, R, "BID"), s.GetVolatility(95.0, day(1), "BID"));
    EXPECT_DOUBLE_EQ(s.GetSpot("mid"), 100.0);
    EXPECT_EQ(s.ExpiryDates("MID"), (std::vector<Date>{day(100), day(200)}));
    EXPECT_EQ(s.Strikes("MID"), (std::vector<double>{90, 100, 110, 120}));
    EXPECT_EQ(s.Strikes("BID"), (std::vector<double>{90, 100, 110}));
    const auto grid = s.Volatilities("MID");
    ASSERT_EQ(grid.size(), 2u);
    ASSERT_EQ(grid[0].size(), 4u);
    EXPECT_NEAR(grid[0][1], 0.24, 1e-15);
    EXPECT_EQ(kez_test::errorMessage([&] { s.GetVolatility(100.0, day(100), "BID", 1); }),
              "support strike interp only!");
}

TEST(VolSurface2, FloorsNonPositiveVolatilities) {
    // The linear smile continued far to the left falls below zero.
    const std::vector<Date> expiries{day(100), day(100), day(100)};
    const std::vector<int> types(3, 0);
    const VolSurface2 s(R, 100.0, 100.0, expiries, {90, 100, 110}, types, {}, {90, 100, 110}, types, {},
                        YieldCurve2(flatCurve(0.05), flatCurve(0.05)), 0.0, 0, Calendar(), 0, {0.3, 0.2, 0.1},
                        {0.3, 0.2, 0.1}, R, 3, true);
    EXPECT_EQ(s.GetVolatility(200.0, day(100), "MID"), 0.00001);
    EXPECT_TRUE(std::isnan(s.GetVolatility(NAN, day(100), "BID")));
    EXPECT_TRUE(std::isnan(s.GetVolatility(NAN, day(150), "MID")));
}

TEST(VolSurface2, EquityForwardIsTheSideSurfaces) {
    const VolSurface2 s = equity();
    EXPECT_NEAR(s.GetForward(day(365), true, "BID"), 102.014998861, 1e-8); // 99 exp(0.03)
    EXPECT_NEAR(s.GetForward(day(365), true, "MID"), 100.0 * std::exp(0.03), 1e-9);
    EXPECT_NEAR(s.GetRiskFreeRate(day(365), true, "ASK"), 0.05, 1e-12);
    const auto forwards = s.ForwardRates("BID");
    ASSERT_EQ(forwards.size(), 2u);
    EXPECT_NEAR(forwards[0], s.GetForward(day(100), false, "BID"), 1e-12);
}

TEST(VolSurface2, ForwardCurveFormsAndTexts) {
    const ForwardCurve2 forwards(R, {day(100), day(365)}, {79.0, 79.0}, {81.0, 81.0}, 2);
    const std::vector<Date> expiries{day(100), day(100), day(100)};
    const std::vector<int> types(3, 0);
    const VolSurface2 s(R, expiries, {70, 80, 90}, types, {}, {70, 80, 90}, types, {}, 0.03, forwards, 0, Calendar(),
                        0, {0.3, 0.3, 0.3}, {0.32, 0.32, 0.32}, R, 3, true);
    EXPECT_DOUBLE_EQ(s.GetForward(day(100), true, "MID"), 80.0);
    EXPECT_DOUBLE_EQ(s.GetSpot("BID"), -1.0);
    EXPECT_DOUBLE_EQ(s.GetRiskFreeRate(day(100), true, "BID"), 0.03);
    EXPECT_DOUBLE_EQ(s.StrikeFromString("10% OTM", "MID", 0, day(100)), 88.0);
    EXPECT_DOUBLE_EQ(s.StrikeFromString("ATM", "BID", 0, day(100)), 79.0);
    EXPECT_DOUBLE_EQ(s.StrikeFromString("ATM", "BID", 0, day(100), 50.0), 50.0);
    EXPECT_EQ(s.DeltaStringFromStrike(105, 1, 100), "5.000%ITM");
    const VolSurface2 e = equity();
    EXPECT_DOUBLE_EQ(e.StrikeFromString("10% ITM", "BID", 1, day(100)), 99.0 * 1.1);
}

TEST(VolSurface2, RefusesSideListsOfTheWrongLength) {
    const std::vector<Date> expiries{day(100), day(100)};
    auto build = [&](std::vector<double> askStrikes, std::vector<int> askTypes) {
        VolSurface2(R, 99.0, 101.0, expiries, {90, 100}, {0, 0}, {}, askStrikes, askTypes, {},
                    YieldCurve2(flatCurve(0.05), flatCurve(0.05)), 0.0, 0, Calendar(), 0, {0.2, 0.2}, {0.2, 0.2}, R,
                    3, true);
    };
    EXPECT_EQ(kez_test::errorMessage([&] { build({90}, {0, 0}); }), "Expiry Dates size not same with Strikes!");
    EXPECT_EQ(kez_test::errorMessage([&] { build({90, 100}, {0}); }), "Expiry Dates size not same with OptionTypes!");
}

}  // namespace vol_surface2_test
}  // namespace
