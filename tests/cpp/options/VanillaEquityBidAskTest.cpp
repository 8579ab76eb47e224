// The vanilla option on a bid/ask equity surface: sides by position and type.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/options/VanillaOption.hpp"
#include "kez/vol/VolSurface2.hpp"
#include "support/Expect.hpp"

namespace {

using kez::Calendar;
using kez::Date;
using kez::VanillaOption;
using kez::VolSurface2;

const Date R(15, 1, 2025);

kez::YieldCurve flatCurve(double rate) {
    return kez::YieldCurve(R, {R + 30, R + 365, R + 3650}, {rate, rate, rate}, kez::Continuous, 1, 2);
}

// Bid 0.20/0.22/0.24, ask 0.24/0.26/0.28 at 90/100/110 on R+100 and R+200; spots 99 / 101,
// dividend 2%, rates 5% on both sides.
VolSurface2 equity() {
    const std::vector<Date> expiries{R + 100, R + 100, R + 100, R + 200, R + 200, R + 200};
    const std::vector<int> types(6, 0);
    return VolSurface2(R, 99.0, 101.0, expiries, {90, 100, 110, 90, 100, 110}, types, {}, {90, 100, 110, 90, 100, 110},
                       types, {}, kez::YieldCurve2(flatCurve(0.05), flatCurve(0.05)), 0.02, 0, Calendar(), 0,
                       {0.20, 0.22, 0.24, 0.20, 0.22, 0.24}, {0.24, 0.26, 0.28, 0.24, 0.26, 0.28}, R, 3, true);
}

TEST(VanillaOnEquityBidAsk, SidesByPositionAndType) {
    const VolSurface2 s = equity();
    auto option = [&](int callPut, int buySell) {
        return VanillaOption(callPut, R, R + 100, R + 102, 100.0, s, Date(), 0, 1, 1, buySell, 1.0, 1000, 0.0);
    };
    // A bought call reads the bid spot and volatility; a sold call the ask; a bought put the ask
    // spot and the bid volatility.
    EXPECT_DOUBLE_EQ(option(0, 1).GetSpot(), 99.0);
    EXPECT_DOUBLE_EQ(option(0, 1).GetVol(), 0.22);
    EXPECT_DOUBLE_EQ(option(0, -1).GetSpot(), 101.0);
    EXPECT_DOUBLE_EQ(option(0, -1).GetVol(), 0.26);
    EXPECT_DOUBLE_EQ(option(1, 1).GetSpot(), 101.0);
    EXPECT_DOUBLE_EQ(option(1, 1).GetVol(), 0.22);
    EXPECT_DOUBLE_EQ(option(0, 1).GetInputUndRate(), 0.02);
    EXPECT_EQ(option(0, 1).GetQuoteSide(), 1);
    EXPECT_EQ(kez_test::errorMessage([&] { option(0, 0); }), "unknow side");
}

} // namespace
