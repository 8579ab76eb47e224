// SABR lognormal volatilities across the whole input range: strikes far from the forward, beta at
// both ends, vanishing vol-of-vol, very short and very long expiries.

#include <cmath>
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

#include "kez/rateoptions/SabrCalibration.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace sabr_region_test {

namespace {

// x(z) = ∫0^z dζ / √(1 - 2ρζ + ζ²), written through asinh: unlike the logarithm of the textbook
// form it keeps its digits for large negative z (strikes far above the forward).
double xOfZ(double z, double rho) {
    const double r = std::sqrt(1.0 - rho * rho);
    return std::asinh((z - rho) / r) + std::asinh(rho / r);
}

double haganReference(double K, double F, double T, double a, double rho, double nu, double beta) {
    const double b = 1.0 - beta;
    const double L = std::log(F / K);
    const double m = std::pow(F * K, b / 2.0);
    const double z = nu / a * m * L;
    const double zx = std::fabs(z) < 1e-6 ? 1.0 - 0.5 * rho * z : z / xOfZ(z, rho);
    const double corr = 1.0 + T * (b * b * a * a / (24.0 * m * m) + rho * beta * nu * a / (4.0 * m) +
                                   (2.0 - 3.0 * rho * rho) * nu * nu / 24.0);
    return zx * a / (m * (1.0 + b * b * L * L / 24.0 + std::pow(b * L, 4) / 1920.0)) * corr;
}

struct Region {
    const char* name;
    double K, F, T, alpha, rho, nu, beta;
};

std::ostream& operator<<(std::ostream& os, const Region& r) { return os << r.name; }

class SabrRegion : public ::testing::TestWithParam<Region> {};

TEST_P(SabrRegion, MatchesTheExpansionToRelativePrecision) {
    const Region& r = GetParam();
    const double v = kez::sabrLognormalVol(r.K, r.F, r.T, r.alpha, r.rho, r.nu, r.beta);
    const double ref = haganReference(r.K, r.F, r.T, r.alpha, r.rho, r.nu, r.beta);
    ASSERT_TRUE(std::isfinite(v)) << v;
    EXPECT_NEAR(v, ref, 1e-10 * std::fabs(ref));
}

INSTANTIATE_TEST_SUITE_P(
    Strikes, SabrRegion,
    ::testing::Values(Region{"ordinary", 0.035, 0.03, 2.0, 0.04, -0.3, 0.4, 0.5},
                      Region{"farAboveHalf", 3.0, 0.03, 5.0, 0.01, -0.3, 1.0, 0.5},
                      Region{"farAboveNormal", 5.0, 0.02, 1.0, 0.0005, 0.2, 2.0, 0.0},
                      Region{"farAboveHugeZ", 10.0, 0.01, 1.0, 1e-6, 0.5, 5.0, 0.0},
                      Region{"farAboveLognormal", 50.0, 0.03, 1.0, 0.01, -0.7, 1.5, 1.0},
                      Region{"farBelow", 1e-6, 0.03, 2.0, 0.04, -0.3, 0.4, 0.5},
                      Region{"farBelowRhoNearMinusOne", 1e-5, 0.03, 2.0, 0.02, -0.99, 0.8, 0.5},
                      Region{"farAboveRhoNearOne", 1.0, 0.03, 2.0, 0.02, 0.99, 0.8, 0.5},
                      Region{"betaZero", 0.05, 0.03, 1.0, 0.006, 0.1, 0.3, 0.0},
                      Region{"betaOne", 0.05, 0.03, 1.0, 0.2, 0.1, 0.3, 1.0},
                      Region{"oneDay", 0.031, 0.03, 1.0 / 365.0, 0.03, -0.2, 0.5, 0.5},
                      Region{"fiftyYears", 0.04, 0.03, 50.0, 0.03, -0.2, 0.05, 0.5},
                      Region{"negativeRatesShifted", 0.01, 0.025, 3.0, 0.01, 0.0, 0.3, 0.5}));

// Limits with closed forms of their own, independent of the expansion.
TEST(SabrRegionLimits, VanishingVolOfVolGivesTheCevVolatility) {
    // β = 1, ν → 0: the model is Black with volatility α. The vol-of-vol is floored at 1e-10, so
    // the time correction keeps a term ρ β ν α T / 4 of about 1e-11 here.
    for (double K : {1e-4, 0.01, 0.03, 0.2, 5.0})
        EXPECT_NEAR(kez::sabrLognormalVol(K, 0.03, 10.0, 0.25, -0.4, 1e-12, 1.0), 0.25, 1e-9) << K;
    // β = 0, ν → 0, T = 0: the normal model, σ_B = α ln(F/K) / (F - K), which the expansion's
    // √(FK) (1 + L²/24 + L⁴/1920) matches up to a term in L⁶.
    const double F = 0.03, a = 0.006;
    for (double K : {0.001, 0.02, 0.05, 0.5}) {
        const double L = std::log(F / K);
        const double lead = a * L / (F - K);
        EXPECT_NEAR(kez::sabrLognormalVol(K, F, 0.0, a, 0.3, 1e-12, 0.0), lead, lead * (1e-9 + 1e-5 * std::pow(L, 6)))
            << K;
    }
}

TEST(SabrRegionLimits, StrikesAboveTheForwardKeepDigitsAndStayPositive) {
    // Far above the forward the textbook logarithm meets 0 and the volatility would collapse to 0.
    const double F = 0.01;
    double last = 0.0;
    for (double K : {0.02, 0.1, 1.0, 10.0, 100.0}) {
        const double v = kez::sabrLognormalVol(K, F, 1.0, 1e-5, 0.0, 4.0, 0.0);
        ASSERT_GT(v, 0.0) << K;
        EXPECT_NEAR(v, haganReference(K, F, 1.0, 1e-5, 0.0, 4.0, 0.0), 1e-10 * v) << K;
        last = v;
    }
    EXPECT_GT(last, 0.0);
}

TEST(SabrRegionLimits, NanInputsGiveNan) {
    EXPECT_TRUE(std::isnan(kez::sabrLognormalVol(NAN, 0.03, 1.0, 0.03, 0.0, 0.3, 0.5)));
    EXPECT_TRUE(std::isnan(kez::sabrLognormalVol(0.03, NAN, 1.0, 0.03, 0.0, 0.3, 0.5)));
    // The floors of alpha and nu made -inf finite (1e-10 and a CEV smile), and a negative time
    // gave a smile before the valuation date.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(kez::sabrLognormalVol(0.04, 0.03, 1.0, -inf, 0.1, 0.3, 0.5))); // was 5.8e-10
    EXPECT_TRUE(std::isnan(kez::sabrLognormalVol(0.04, 0.03, 1.0, 0.02, 0.1, -inf, 0.5))); // was 0.107
    EXPECT_TRUE(std::isnan(kez::sabrLognormalVol(0.04, 0.03, -1.0, 0.02, 0.1, 0.3, 0.5)));
    EXPECT_TRUE(std::isnan(kez::sabrVolatility(0.04, 0.03, 1.0, 0.02, 0.1, -inf, 0.5, 0.0, true))); // was 0.0037
}

} // namespace

}  // namespace sabr_region_test
}  // namespace
