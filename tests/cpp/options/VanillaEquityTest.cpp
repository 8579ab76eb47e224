// The vanilla option on an equity volatility surface.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/math/NormalDistribution.hpp"
#include "kez/options/VanillaOption.hpp"
#include "kez/vol/VolSurface.hpp"
#include "support/Expect.hpp"

namespace {

using kez::Date;
using kez::VanillaOption;
using kez::VolSurface;
using kez_test::errorMessage;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const Date kRef(15, 1, 2025);

// Spot 100, dividend yield 2%, flat 5% continuous curve; premiums of a smile
// 0.22 + 0.01 T - 0.15 x + 0.3 x^2 (x = ln(K / 100)) at 91, 182 and 365 days, strikes 80 to 120.
VolSurface equitySurface() {
    const kez::YieldCurve curve(kRef, {kRef + 30, kRef + 365, kRef + 3650}, {0.05, 0.05, 0.05}, kez::Continuous, 1, 2);
    std::vector<Date> expiries;
    std::vector<int> types;
    std::vector<double> strikes, premiums;
    for (int days : {91, 182, 365})
        for (double k = 80.0; k <= 120.0; k += 5.0) {
            const double T = days / 365.0, x = std::log(k / 100.0);
            const double vol = 0.22 + 0.01 * T - 0.15 * x + 0.3 * x * x;
            const int type = k < 100.0 ? 1 : 0;
            expiries.push_back(kRef + days);
            types.push_back(type);
            strikes.push_back(k);
            premiums.push_back(kez::BSVanilla(type, k, vol, T, T, 0.05, 0.02, 100.0).Price());
        }
    return VolSurface(kRef, 100.0, expiries, types, strikes, premiums, curve, 0.02, 2, kez::Calendar(), 0, kRef, {}, 3,
                      false);
}

TEST(VanillaOnEquitySurface, InputsAndPrice) {
    const VolSurface s = equitySurface();
    const Date expiry = kRef + 365;
    VanillaOption o(100.0, s, kRef, expiry, expiry, 0, Date(), 1, 1.0, kNaN, 0, 1);
    EXPECT_DOUBLE_EQ(o.GetSpot(), 100.0);
    // The smile's own volatility at the money, 1Y: 0.22 + 0.01.
    EXPECT_NEAR(o.GetVol(), 0.23, 2e-3);
    EXPECT_DOUBLE_EQ(o.GetInputUndRate(), 0.02);
    EXPECT_EQ(o.GetNumPaths(), 10000);
    // Rates over Act/365F from the spot date to delivery, continuous over T = 1.
    const double tau = (expiry - o.GetSpotDate()) / 365.0;
    const double rd = std::log(1.0 + o.GetInputAccRate() * tau), rf = std::log(1.0 + 0.02 * tau);
    EXPECT_NEAR(o.GetKernelAccRate(), rd, 1e-14);
    EXPECT_NEAR(o.GetKernelUndRate(), rf, 1e-14);
    // The kernel prices on the surface's forward.
    const double F = o.GetForward(), sigma = o.GetVol(), Td = o.GetTimeToDelivery();
    const double d1 = (std::log(F / 100.0) + sigma * sigma / 2.0) / sigma, d2 = d1 - sigma;
    EXPECT_NEAR(o.Price(1, false), std::exp(-rd * Td) * (F * kez::normalCdf(d1) - 100.0 * kez::normalCdf(d2)), 1e-12);
    // Without a dividend argument the form without dividend takes 0.
    VanillaOption noDividend(s, kRef, expiry, expiry, 100.0, 0, Date(), 1, 1.0, 0, 1);
    EXPECT_EQ(noDividend.GetInputUndRate(), 0.0);
    EXPECT_EQ(errorMessage([&] { VanillaOption(100.0, s, kRef, kRef - 1, expiry, 0, Date(), 1, 1.0, kNaN, 0, 1); }),
              "Expiry date must after reference date!");
    EXPECT_EQ(errorMessage([&] { VanillaOption(100.0, VolSurface(), kRef, expiry, expiry, 0, Date(), 1, 1.0, kNaN, 0, 1); }),
              "VolSurface is Null!");
}

} // namespace
