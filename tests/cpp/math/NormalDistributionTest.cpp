#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "kez/math/NormalDistribution.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace normal_distribution_test {

namespace {

// Independent reference: the C library's complementary error function.
double referenceCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

class CdfAgainstErfc : public ::testing::TestWithParam<double> {};

TEST_P(CdfAgainstErfc, BothDistributionFunctionsMatchTheReference) {
    const double x = GetParam();
    const double ref = referenceCdf(x);
    // Hart's algorithm is accurate to double precision in absolute terms over the whole line.
    EXPECT_NEAR(kez::normalCdf(x), ref, 2e-16) << x;
    // The Chebyshev form is accurate relative to the tail itself; deep in the tail the rounding of
    // z*z in the exponential dominates (about 1e-13 at x = -37).
    const double tail = referenceCdf(-std::fabs(x));
    const double chebTail = x <= 0 ? kez::normalCdfByErfc(x) : 1.0 - kez::normalCdfByErfc(x);
    EXPECT_NEAR(chebTail / tail, 1.0, x > 0 ? 1e-14 / tail : 4e-13) << x;
}

INSTANTIATE_TEST_SUITE_P(Grid, CdfAgainstErfc,
                         ::testing::Values(-36.0, -20.0, -10.0, -7.5, -7.0710678, -7.0710679, -5.0, -3.0, -1.96,
                                           -1.0, -0.5, -1e-8, 0.3, 1.0, 1.96, 2.5, 6.0, 7.08));

// The coefficient tables of the three published approximations, checked on dense grids against
// the C library: a mistyped digit anywhere in a table shows as an error far above these bounds.
TEST(NormalCdf, DenseGridMatchesHartsAccuracy) {
    for (int i = -3700; i <= 3700; ++i) {
        const double x = i * 0.01;
        const double ref = referenceCdf(x);
        ASSERT_NEAR(kez::normalCdf(x), ref, 3e-16) << x;
        // Relative to the lower tail the algorithm holds about 1e-8 (the continued fraction just
        // beyond 7.07 is the weakest spot); the high-order coefficients only show here.
        if (x <= 0) {
            ASSERT_NEAR(kez::normalCdf(x) / ref, 1.0, 1e-8) << x;
        }
    }
}

// Against the extended-precision complementary error function, over both branches and the
// switch point between them: the distribution function stays within two ulps of 1 of the exact
// value (1.83e-16 at x = 0.356, where 1 - N(-x) rounds).
TEST(NormalCdf, DenseGridWithinRoundingOfALongDoubleReference) {
    double worst = 0.0;
    for (int i = -37000; i <= 37000; ++i) {
        const double x = i * 0.001;
        const long double ref = 0.5L * std::erfc(-static_cast<long double>(x) / std::sqrt(2.0L));
        worst = std::max(worst, static_cast<double>(std::fabs(static_cast<long double>(kez::normalCdf(x)) - ref)));
    }
    EXPECT_LE(worst, 2e-16);
}

TEST(Erfccheb, DenseGridMatchesTheChebyshevSeriesAccuracy) {
    for (int i = 0; i <= 2600; ++i) {
        const double z = i * 0.01;
        // The series itself is good to a few parts in 1e17; exp(-z*z) adds the rounding of z*z.
        ASSERT_NEAR(kez::erfccheb(z) / std::erfc(z), 1.0, 1e-15 + 5e-16 * z * z) << z;
    }
}

namespace {
// The quantile of p to full precision: Newton steps on the C library's erfc, from any start
// within the approximation's reach. Upper-tail arguments go through the mirror 1 - p, which is
// exact for p >= 0.5.
double referenceQuantile(double p, double start) {
    if (p > 0.5) return -referenceQuantile(1.0 - p, -start);
    double x = start;
    for (int k = 0; k < 3; ++k) x -= (referenceCdf(x) - p) / (std::exp(-x * x / 2.0) / std::sqrt(2.0 * M_PI));
    return x;
}
} // namespace

TEST(InverseNormalCdf, DenseGridWithinAcklamsPublishedBound) {
    std::vector<double> ps;
    for (int i = 1; i < 20000; ++i) ps.push_back(i / 20000.0);
    for (int e = -300; e <= -5; ++e) {
        ps.push_back(std::pow(10.0, e));
        ps.push_back(1.0 - std::pow(10.0, e / 30.0 - 5.0));
    }
    for (double p : ps) {
        if (p == 0.5) continue;
        const double x = kez::inverseNormalCdf(p);
        // Acklam: relative error below 1.15e-9 over the whole range.
        ASSERT_NEAR(x / referenceQuantile(p, x), 1.0, 1.15e-9) << p;
    }
}

TEST(NormalCdf, PublishedValuesAndLimits) {
    EXPECT_NEAR(kez::normalCdf(1.96), 0.9750021048517795, 1e-15);
    EXPECT_NEAR(kez::normalCdf(-1.0), 0.15865525393145707, 1e-15);
    EXPECT_EQ(kez::normalCdf(0.0), 0.5);
    EXPECT_EQ(kez::normalCdf(37.5), 1.0);
    EXPECT_EQ(kez::normalCdf(-37.5), 0.0);
    EXPECT_EQ(kez::normalCdf(std::numeric_limits<double>::infinity()), 1.0);
    EXPECT_EQ(kez::normalCdf(-std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_TRUE(std::isnan(kez::normalCdf(std::numeric_limits<double>::quiet_NaN())));
}

TEST(NormalCdf, BranchesMeetAtTheSwitchPoint) {
    const double edge = 7.07106781186547;
    const double below = kez::normalCdf(-std::nextafter(edge, 0.0));
    const double above = kez::normalCdf(-edge);
    EXPECT_NEAR(below, above, 1e-15);
    EXPECT_NEAR(below / referenceCdf(-edge), 1.0, 1e-8);
    EXPECT_NEAR(above / referenceCdf(-edge), 1.0, 1e-8);
}

TEST(NormalCdf, Symmetry) {
    for (double x = -6.0; x <= 6.0; x += 0.37) EXPECT_NEAR(kez::normalCdf(x) + kez::normalCdf(-x), 1.0, 1e-15) << x;
}

TEST(NormalPdf, UsesTenDigitPi) {
    EXPECT_EQ(kez::normalPdf(0.0), 0.39894228037538715);
    EXPECT_NEAR(kez::normalPdf(1.5), std::exp(-1.125) / std::sqrt(2.0 * 3.141592654), 1e-17);
    EXPECT_EQ(kez::normalPdf(2.0), kez::normalPdf(-2.0));
}

TEST(Erfccheb, MatchesLibraryErfcAndRefusesNegatives) {
    for (double z : {0.0, 1e-3, 0.5, 1.0, 2.0, 4.0}) EXPECT_NEAR(kez::erfccheb(z) / std::erfc(z), 1.0, 1e-14) << z;
    for (double z : {8.0, 15.0, 25.0}) EXPECT_NEAR(kez::erfccheb(z) / std::erfc(z), 1.0, 2e-13) << z;
    EXPECT_EQ(kez_test::bareText([] { (void)kez::erfccheb(-1.0); }), "erfccheb requires nonnegative argument");
    EXPECT_NEAR(kez::normalCdfByErfc(0.0), 0.5, 1e-16);
    EXPECT_TRUE(std::isnan(kez::normalCdfByErfc(std::numeric_limits<double>::quiet_NaN())));
}

class InverseRoundTrip : public ::testing::TestWithParam<double> {};

TEST_P(InverseRoundTrip, InverseOfCdfReturnsTheArgument) {
    const double p = GetParam();
    const double x = kez::inverseNormalCdf(p);
    // Acklam's bound is a relative error of 1.15e-9 in x; the density turns it into an error in p.
    const double density = std::exp(-x * x / 2.0) / std::sqrt(2.0 * M_PI);
    EXPECT_NEAR(referenceCdf(x), p, 1.15e-9 * std::fabs(x) * density * 1.01 + 1e-16 * p) << p;
}

INSTANTIATE_TEST_SUITE_P(ThreeRegions, InverseRoundTrip,
                         ::testing::Values(1e-300, 1e-12, 1e-5, 0.001, 0.02, 0.02425, 0.03, 0.1, 0.3, 0.5, 0.7,
                                           0.9, 0.97, 0.97575, 0.98, 0.999, 0.99999));

TEST(InverseNormalCdf, KnownPointsAndRegionBoundaries) {
    EXPECT_EQ(kez::inverseNormalCdf(0.5), 0.0);
    EXPECT_NEAR(kez::inverseNormalCdf(0.9750021048517795), 1.96, 2e-9);
    // p = 0.02425 and 0.97575 belong to the central formula, so the two are exact mirrors.
    EXPECT_EQ(kez::inverseNormalCdf(0.02425), -kez::inverseNormalCdf(0.97575));
    for (double x : {-2.0, -0.7, 0.0, 1.3, 2.5}) EXPECT_NEAR(kez::inverseNormalCdf(kez::normalCdf(x)), x, 1e-8) << x;
}

TEST(InverseNormalCdf, OutsideTheUnitIntervalIsNotFinite) {
    for (double p : {0.0, 1.0, -0.1, 1.1, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(std::isfinite(kez::inverseNormalCdf(p))) << p;
}

} // namespace

}  // namespace normal_distribution_test
}  // namespace
