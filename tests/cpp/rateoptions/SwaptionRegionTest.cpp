// Black-76 swaptions across strikes and volatilities: far strikes, vanishing and huge volatilities,
// checked against Black on a hand-built forward and annuity, parity and bounds; strikes at or
// below zero are outside the lognormal model and refused.

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/rateoptions/Swaption.hpp"

#include "SwaptionFixture.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace swaption_region_test {

using kez::Black76Swaption;
using kez::Date;
using kez::Period;

namespace {

using namespace swaption_fixture;

struct SwaptionRegion {
    const char* name;
    double strikeOverF; // 0 = zero strike
    double vol;
};

std::ostream& operator<<(std::ostream& os, const SwaptionRegion& r) { return os << r.name; }

class SwaptionRegionTest : public ::testing::TestWithParam<SwaptionRegion> {};

TEST_P(SwaptionRegionTest, BlackOnTheForwardParityAndBounds) {
    const SwaptionRegion& r = GetParam();
    static const kez::SwapCurve curve = depositCurve();
    static const Forward h = byHand(curve);
    const kez::YieldCurvePtr c = boost::make_shared<kez::SwapCurve>(curve);
    const double K = r.strikeOverF * h.F, T = 1.0;
    Black76Swaption payer(swapOn(curve), kExpiry, r.vol, kRef, 0, -1, K, 0, 1e6, curve, curve);
    Black76Swaption receiver(swapOn(curve), kExpiry, r.vol, kRef, 0, 1, K, 0, 1e6, curve, curve);
    if (K <= 0.0) {
        // A lognormal rate has no strike at or below zero: refused, not priced at a limit.
        for (Black76Swaption* o : {&payer, &receiver})
            EXPECT_NE(kez_test::errorMessage([&] { o->Price(c, c, c, c); }).find("is not above zero"), std::string::npos);
        return;
    }
    const double p = payer.Price(c, c, c, c), q = receiver.Price(c, c, c, c);
    ASSERT_TRUE(std::isfinite(p) && std::isfinite(q)) << p << " " << q;
    const double scale = h.A * std::max(h.F, std::fabs(K));
    EXPECT_NEAR(p, h.A * black76(h.F, K, r.vol, T, 1), 1e-10 * scale);
    EXPECT_NEAR(q, h.A * black76(h.F, K, r.vol, T, -1), 1e-10 * scale);
    EXPECT_NEAR(p - q, h.A * (h.F - K), 1e-10 * scale);
    EXPECT_GE(p, h.A * std::max(0.0, h.F - K) - 1e-10 * scale);
    EXPECT_LE(p, h.A * h.F + 1e-10 * scale);
    EXPECT_GE(q, h.A * std::max(0.0, K - h.F) - 1e-10 * scale);
    EXPECT_LE(q, h.A * K + 1e-10 * scale);
}

INSTANTIATE_TEST_SUITE_P(Regions, SwaptionRegionTest,
                         ::testing::Values(SwaptionRegion{"atm", 1.0, 0.2}, SwaptionRegion{"tinyVolIn", 0.9, 1e-8},
                                           SwaptionRegion{"tinyVolOut", 1.1, 1e-8},
                                           SwaptionRegion{"tinyVolAtm", 1.0, 1e-8},
                                           SwaptionRegion{"hugeVol", 1.0, 5.0},
                                           SwaptionRegion{"hugeVolOut", 3.0, 5.0},
                                           SwaptionRegion{"deepIn", 0.01, 0.3}, SwaptionRegion{"deepOut", 100.0, 0.3},
                                           SwaptionRegion{"zeroStrike", 0.0, 0.3},
                                           SwaptionRegion{"negativeStrike", -0.5, 0.3},
                                           SwaptionRegion{"tinyNegativeStrike", -1e-7, 5.0}));

// Vega is the price change for one volatility point, a central difference of +-0.01. Below one
// point the lower leg was priced at a negative volatility, where Black's formula gives minus the
// other side's price: a vega 14 % too high at 1e-4 and 0.1 % in the money. It now starts the
// difference at zero volatility (the exercise value) and scales it to one point.
TEST(SwaptionRegionLimits, VegaBelowOneVolatilityPointStartsAtZeroVolatility) {
    static const kez::SwapCurve curve = depositCurve();
    static const Forward h = byHand(curve);
    const kez::YieldCurvePtr c = boost::make_shared<kez::SwapCurve>(curve);
    for (double vol : {1e-4, 0.005, 0.0099, 0.02})
        for (double k : {0.999, 1.0, 1.001})
            for (int s : {-1, 1}) {
                const double K = k * h.F, w = s == -1 ? 1 : -1;
                Black76Swaption o(swapOn(curve), kExpiry, vol, kRef, 0, s, K, 0, 1e6, curve, curve);
                const double lower = std::max(vol - 0.01, 0.0);
                const double down = lower > 0.0 ? black76(h.F, K, lower, 1.0, w) : std::max(w * (h.F - K), 0.0);
                const double hand =
                    h.A * (black76(h.F, K, vol + 0.01, 1.0, w) - down) * 0.01 / (vol + 0.01 - lower);
                EXPECT_NEAR(o.Vega(c, c, c, c), hand, 1e-12 * h.A) << vol << " " << k << " " << s;
            }
}

} // namespace

}  // namespace swaption_region_test
}  // namespace
