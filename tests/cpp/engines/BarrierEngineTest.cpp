#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "kez/engines/BarrierMC.hpp"
#include "kez/engines/EuropeanBarrierBS.hpp"
#include "kez/engines/FdmBarrierEngine.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace barrier_engine_test {

namespace {

using namespace kez;

// S 100, rd 0.05, rf 0.02, sigma 0.2, T = Td = 1.
constexpr double S0 = 100, RD = 0.05, RF = 0.02, VOL = 0.2, T1 = 1.0;

double single(double K, double H, int type, int put) {
    return EuropeanBarrierBS(S0, K, RD, RF, VOL, T1, T1, H, type, put, 0.0, 0).Price();
}
double dbl(double K, double L, double U, int type, int put) {
    return EuropeanBarrierBS(S0, K, RD, RF, VOL, T1, T1, L, U, type, put, 0.0, 0).Price();
}

struct ClosedCase {
    const char* name;
    double K, H;
    int type, put;
    double expected;
};

class EuropeanBarrierBSTable : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(EuropeanBarrierBSTable, MatchesReference) {
    const ClosedCase& c = GetParam();
    EXPECT_NEAR(single(c.K, c.H, c.type, c.put), c.expected, 1e-9) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Values, EuropeanBarrierBSTable,
                         ::testing::Values(ClosedCase{"vanilla", 90, 95, 1, 0, 15.1237080710},
                                           ClosedCase{"down-out call", 90, 95, 3, 0, 14.8891237333},
                                           ClosedCase{"down-in call", 90, 95, 2, 0, 0.2345843377},
                                           ClosedCase{"up-out call", 100, 120, 5, 0, 2.8158659382},
                                           ClosedCase{"up-in call", 100, 120, 4, 0, 6.4111395699},
                                           ClosedCase{"down-out put", 105, 95, 3, 1, 0.9495836508}));

TEST(EuropeanBarrierBS, DoubleKnockOutAndParity) {
    EXPECT_NEAR(dbl(100, 90, 110, 7, 0), 0.8532012658, 1e-9);
    for (int put = 0; put <= 1; ++put) {
        const double vanilla = single(100, 100, 1, put);
        EXPECT_NEAR(dbl(100, 90, 110, 6, put) + dbl(100, 90, 110, 7, put), vanilla, 1e-12);
        EXPECT_NEAR(single(100, 120, 4, put) + single(100, 120, 5, put), vanilla, 1e-12);
    }
    EXPECT_NEAR(single(100, 90, 2, 0) + single(100, 90, 3, 0), single(100, 90, 1, 0), 1e-12);
    // Down-and-out call with H <= K is the vanilla; up-and-out put with K <= H likewise.
    EXPECT_DOUBLE_EQ(single(100, 90, 3, 0), single(100, 90, 1, 0));
    EXPECT_DOUBLE_EQ(single(100, 110, 5, 1), single(100, 110, 1, 1));
    EXPECT_EQ(dbl(115, 90, 110, 7, 0), 0.0);
    EXPECT_EQ(dbl(85, 90, 110, 7, 1), 0.0);
}

TEST(EuropeanBarrierBS, ExpiredAndBadInput) {
    // At expiry types 5 and 7 are the surviving intrinsic value, like type 3.
    EXPECT_DOUBLE_EQ(EuropeanBarrierBS(105, 100, RD, RF, VOL, 0, 0, 110, 5, 0, 0, 0).Price(), 5.0);
    EXPECT_DOUBLE_EQ(EuropeanBarrierBS(112, 100, RD, RF, VOL, 0, 0, 110, 5, 0, 0, 0).Price(), 0.0);
    EXPECT_DOUBLE_EQ(EuropeanBarrierBS(105, 100, RD, RF, VOL, 0, 0, 90, 110, 7, 0, 0, 0).Price(), 5.0);
    EXPECT_DOUBLE_EQ(EuropeanBarrierBS(111, 100, RD, RF, VOL, 0, 0, 90, 110, 7, 0, 0, 0).Price(), 0.0);
    EXPECT_DOUBLE_EQ(EuropeanBarrierBS(111, 100, RD, RF, VOL, 0, 0, 90, 110, 6, 0, 0, 0).Price(), 11.0);

    const auto message = [](auto&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([] { EuropeanBarrierBS(S0, 100, RD, RF, VOL, 1, 1, 90, 110, 3, 0, 0, 0); }),
              "For double barrier, barrierType must be DOUBLE_KNOCK_IN or DOUBLE_KNOCK_OUT.");
    EXPECT_EQ(message([] { EuropeanBarrierBS(S0, 100, RD, RF, VOL, 1, 1, 110, 110, 7, 0, 0, 0); }),
              "For double barrier, barrierLow must be less than barrierUp.");
    EXPECT_EQ(message([] { EuropeanBarrierBS(S0, 100, RD, RF, VOL, 1, 1, 90, 8, 0, 0, 0).Price(); }),
              "Unknown barrier type in EuropeanBarrierBS::Price().");
    EXPECT_THROW(EuropeanBarrierBS(S0, 100, RD, RF, 0.0, 1, 1, 90, 3, 0, 0, 0).Price(), std::invalid_argument);
    EXPECT_EQ(message([] { EuropeanBarrierBS(S0, 100, RD, RF, -0.1, 1, 1, 90, 3, 0, 0, 0).Price(); }),
              "volatility must be positive");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(EuropeanBarrierBS(nan, 100, RD, RF, VOL, 1, 1, 90, 3, 0, 0, 0).Price()));
    EXPECT_TRUE(std::isnan(EuropeanBarrierBS(S0, 100, RD, RF, VOL, 1, 1, nan, 3, 0, 0, 0).Price()));
}

TEST(BarrierMC, FreshEngineReference) {
    BarrierMC mc(S0, 95, 100, 0, 3, RD, RF, VOL, T1, 365, 1000);
    EXPECT_NEAR(mc.Price(), 5.162187069946, 1e-10);
}

TEST(BarrierMC, VanillaAndDoubleBarriersAreNotZero) {
    // Vanilla Monte Carlo against the closed form (20000 paths: about 0.1 standard error).
    BarrierMC vanilla(S0, 0.0, 100, 0, 1, RD, RF, VOL, T1, 12, 20000);
    const double closed = single(100, 100, 1, 0);
    EXPECT_NEAR(vanilla.Price(), closed, 0.4);
    BarrierMC out(S0, 80, 130, 100, 0, 7, RD, RF, VOL, T1, 50, 20000);
    BarrierMC in(S0, 80, 130, 100, 0, 6, RD, RF, VOL, T1, 50, 20000);
    const double ko = out.Price(), ki = in.Price();
    EXPECT_GT(ko, 1.0);
    EXPECT_GT(ki, 1.0);
    // Same draws on both fresh engines: the two halves add up to the vanilla of those draws.
    BarrierMC sameDraws(S0, 0.0, 100, 0, 1, RD, RF, VOL, T1, 50, 20000);
    EXPECT_NEAR(ko + ki, sameDraws.Price(), 1e-9);
    // A spot already beyond the out barrier is knocked at the start.
    EXPECT_EQ(BarrierMC(S0, 100, 100, 0, 3, RD, RF, VOL, T1, 10, 100).Price(), 0.0);
    EXPECT_EQ(BarrierMC(S0, 70, 100, 100, 0, 7, RD, RF, VOL, T1, 10, 100).Price(), 0.0);
    EXPECT_THROW(BarrierMC(S0, 110, 100, 100, 0, 7, RD, RF, VOL, T1, 10, 100), std::invalid_argument);
    // A barrier that is not a number is never touched: it priced the vanilla (9.80).
    EXPECT_TRUE(std::isnan(BarrierMC(S0, std::nan(""), 100, 0, 3, RD, RF, VOL, T1, 10, 100).Price()));
    EXPECT_TRUE(std::isnan(BarrierMC(S0, std::nan(""), 100, 0, 4, RD, RF, VOL, T1, 10, 100).Price()));
}

TEST(FdmBarrierEngine, DownAndOutCallNearContinuousValue) {
    // Continuous down-and-out call, K 100, H 95 (Merton-Reiner-Rubinstein): 4.8835244987.
    for (double theta : {0.5, 1.0}) {
        FdmBarrierEngine fd(S0, 100, 95, RD, RF, VOL, T1, 0, 3, 800, 365, theta, 2.0);
        fd.RollBack();
        EXPECT_NEAR(fd.ValueAt(S0), 4.8835244987, 0.01 * 4.8835244987) << theta;
        EXPECT_NEAR(fd.Price(), fd.ValueAt(S0), 1e-15);
        EXPECT_EQ(fd.ValueAt(95.0), 0.0);
    }
}

TEST(FdmBarrierEngine, VanillaKnockInAndDoubleAgainstReferences) {
    // Vanilla grid against the closed-form call.
    FdmBarrierEngine vanilla(S0, 100, 0.0, RD, RF, VOL, T1, 0, 1, 400, 200, 0.5, 0.0);
    vanilla.RollBack();
    EXPECT_NEAR(vanilla.ValueAt(S0), single(100, 100, 1, 0), 0.01);
    // Down-and-in = vanilla - down-and-out.
    FdmBarrierEngine in(S0, 100, 95, RD, RF, VOL, T1, 0, 2, 800, 365, 0.5, 2.0);
    in.RollBack();
    EXPECT_NEAR(in.ValueAt(S0), single(100, 100, 1, 0) - 4.8835244987, 0.06);
    // Up-and-out put, continuous (reflection): checked against the double knock-out's limits.
    FdmBarrierEngine dko(S0, 100, 80, 120, RD, RF, VOL, T1, 0, 7, 400, 365, 0.5, 0.0);
    dko.RollBack();
    const double v = dko.ValueAt(S0);
    EXPECT_GT(v, 0.0);
    EXPECT_LT(v, dbl(100, 80, 120, 7, 0));  // continuous monitoring kills more than expiry-only
    FdmBarrierEngine dki(S0, 100, 80, 120, RD, RF, VOL, T1, 0, 6, 400, 365, 0.5, 0.0);
    dki.RollBack();
    FdmBarrierEngine v4(S0, 100, 0.0, RD, RF, VOL, T1, 0, 1, 400, 365, 0.5, 0.0);
    v4.RollBack();
    EXPECT_NEAR(dki.ValueAt(S0) + v, v4.ValueAt(S0), 1e-12);
}

TEST(FdmBarrierEngine, RefusesBadGrids) {
    const auto message = [](auto&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([] { FdmBarrierEngine(S0, 100, 95, RD, RF, VOL, 1, 0, 3, 1, 10, 0.5, 2.0); }), "N must be >= 2.");
    EXPECT_EQ(message([] { FdmBarrierEngine(S0, 100, 95, RD, RF, VOL, 1, 0, 3, 10, 0, 0.5, 2.0); }), "M must be >= 1.");
    EXPECT_EQ(message([] { FdmBarrierEngine(S0, 100, -5, RD, RF, VOL, 1, 0, 5, 10, 10, 0.5, 2.0); }),
              "Invalid domain, Smax <= Smin!");
    // A down barrier above the upper spot asked (2 K) still has a grid: the spot below it is out.
    FdmBarrierEngine out(S0, 100, 250, RD, RF, VOL, 1, 0, 3, 10, 10, 0.5, 2.0);
    out.RollBack();
    EXPECT_EQ(out.ValueAt(S0), 0.0);
    EXPECT_THROW(FdmBarrierEngine(S0, 100, std::nan(""), RD, RF, VOL, 1, 0, 3, 10, 10, 0.5, 2.0), std::runtime_error);
}

// Continuous barriers across the range, against the peer's analytic barrier engine (QuantLib
// AnalyticBarrierEngine, Act/365 days, no rebate), on the product's grid (800 nodes, 365 implicit
// steps, upper spot 2) and on Crank-Nicolson. The even grid in the spot missed these: a quiet spot
// one node from the barrier (5.30 for 5.875), a down-and-in put struck below its barrier refused
// ("Invalid domain"), a very volatile long put cut off at 20 times the spot (116.05 for 121.71),
// and negative knock-ins (-0.031 for 9e-7).
struct FittedGridCase {
    int type;
    int put;
    double K, H, rd, rf, sigma;
    int days;
    double expected;
    double tolerance;
};

class FdmBarrierFittedGrid : public ::testing::TestWithParam<FittedGridCase> {};

TEST_P(FdmBarrierFittedGrid, MatchesTheContinuousClosedForm) {
    const FittedGridCase& c = GetParam();
    const double T = c.days / 365.0;
    for (double theta : {1.0, 0.5}) {
        FdmBarrierEngine fd(S0, c.K, c.H, c.rd, c.rf, c.sigma, T, c.put, c.type, 800, 365, theta, 2.0);
        fd.RollBack();
        const double v = fd.ValueAt(S0);
        EXPECT_GE(v, 0.0) << theta;
        EXPECT_NEAR(v, c.expected, c.tolerance) << theta;
    }
}

INSTANTIATE_TEST_SUITE_P(
    WideInputs, FdmBarrierFittedGrid,
    ::testing::Values(FittedGridCase{3, 0, 92.3086, 99.2666, 0.0147, 0.1049, 0.0187, 14, 5.875319910234504, 2e-3},
                      FittedGridCase{2, 1, 44.7285, 99.9473, 0.0093, 0.0018, 0.2972, 875, 0.438408176905301, 3e-3},
                      FittedGridCase{4, 1, 95.389, 100.0308, -0.0198, -0.0147, 1.5844, 4589, 121.71104658738368,
                                     0.02},
                      FittedGridCase{4, 1, 99.8074, 100.4278, 0.147, 0.0506, 0.0154, 12, 8.891594744102511e-07, 1e-6},
                      FittedGridCase{5, 0, 99.7429, 100.1398, 0.1057, 0.0579, 0.0269, 1, 0.1300701885037121, 5e-4}));

} // namespace

}  // namespace barrier_engine_test
}  // namespace
