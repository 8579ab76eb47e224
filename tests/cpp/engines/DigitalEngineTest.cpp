#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "kez/core/Error.hpp"
#include "kez/engines/DigitalMC.hpp"
#include "kez/engines/DigitalOptionBS.hpp"
#include "kez/engines/FdmDigitalEngine.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace digital_engine_test {

namespace {

using namespace kez;

constexpr double S0 = 100, RD = 0.05, RF = 0.02, VOL = 0.2, T1 = 1.0;

template <typename F>
std::string message(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

TEST(DigitalOptionBS, ClosedFormAndSpreadReferences) {
    DigitalOptionBS call(S0, 100, RD, RF, VOL, T1, T1, 0.0, 1, 0, 1e-4);
    DigitalOptionBS put(S0, 100, RD, RF, VOL, T1, T1, 0.0, 2, 0, 1e-4);
    EXPECT_NEAR(call.Price(), 0.4945810911, 1e-10);
    EXPECT_NEAR(put.Price(), 0.4566483334, 1e-10);
    EXPECT_NEAR(call.Price() + put.Price(), std::exp(-RD), 1e-14);
    DigitalOptionBS spreadCall(S0, 100, RD, RF, VOL, T1, T1, 0.0, 1, 3, 1e-4);
    DigitalOptionBS spreadPut(S0, 100, RD, RF, VOL, T1, T1, 0.0, 2, 3, 1e-4);
    EXPECT_NEAR(spreadCall.Price(), 0.4945810911, 1e-8);
    EXPECT_NEAR(spreadPut.Price(), 0.4566483334, 1e-8);
    EXPECT_NEAR(call.Delta(true), 0.0189505788, 1e-10);
    EXPECT_NEAR(call.Vega(true), -0.0047376447, 1e-10);
    // The spread greeks approach the closed-form ones.
    EXPECT_NEAR(spreadCall.Delta(true), call.Delta(true), 1e-7);
    EXPECT_NEAR(spreadCall.Vega(true), call.Vega(true), 1e-7);
    EXPECT_NEAR(spreadCall.Gamma(true), call.Gamma(true), 1e-6);
    EXPECT_NEAR(spreadCall.Vanna(true), call.Vanna(true), 1e-6);
    // Closed-form vanna and volga against bump-and-reprice of the closed-form price.
    EXPECT_NEAR(call.calculateBSVolga(true), call.NumericalGreek("Volga", true), 1e-3 * std::fabs(call.calculateBSVolga(true)));
    EXPECT_NEAR(call.calculateBSVanna(true), call.NumericalGreek("Vanna", true), 1e-3 * std::fabs(call.calculateBSVanna(true)));
}

// Rho per 1% of the domestic rate: the call's is the derivative of DF N(d2),
// DF (n(d2) sqrt(T) / sigma - T N(d2)); the put (DF less the call) has -T DF less the call's. It
// used to add the call's rho instead of subtracting it.
TEST(DigitalOptionBS, RhoOfCallAndPut) {
    const double sd = VOL * std::sqrt(T1), DF = std::exp(-RD * T1);
    const double d2 = (std::log(S0 / 103.0) + (RD - RF - VOL * VOL / 2) * T1) / sd;
    const double n2 = std::exp(-d2 * d2 / 2) / std::sqrt(2 * M_PI), N2 = 0.5 * std::erfc(-d2 / std::sqrt(2.0));
    const double callRho = DF * (n2 * std::sqrt(T1) / VOL - T1 * N2) / 100.0;
    DigitalOptionBS call(S0, 103.0, RD, RF, VOL, T1, T1, 0.0, 1, 0, 1e-4);
    DigitalOptionBS put(S0, 103.0, RD, RF, VOL, T1, T1, 0.0, 2, 0, 1e-4);
    EXPECT_NEAR(call.calculateBSRho(true), callRho, 1e-12);
    EXPECT_NEAR(put.calculateBSRho(true), -T1 * DF / 100.0 - callRho, 1e-12);
}

TEST(DigitalOptionBS, ExpiryAndMethodErrors) {
    // At expiry the spread pays its linear ramp; the closed form 0.
    EXPECT_NEAR(DigitalOptionBS(100.00005, 100, RD, RF, VOL, 0, 0, 0, 1, 3, 1e-4).Price(), 0.75, 1e-9);
    EXPECT_EQ(DigitalOptionBS(120, 100, RD, RF, VOL, 0, 0, 0, 1, 0, 1e-4).Price(), 0.0);
    EXPECT_EQ(DigitalOptionBS(S0, 100, RD, RF, VOL, 1e-7, 1e-7, 0, 1, 9, 1e-4).calculateBSGamma(true), 0.0);
    EXPECT_EQ(message([] { DigitalOptionBS(S0, 100, RD, RF, VOL, 1, 1, 0, 1, 9, 1e-4).Price(); }),
              "Unknown pricing method for DigitalOptionBS!");
    EXPECT_EQ(message([] { DigitalOptionBS(S0, 100, RD, RF, VOL, 1, 1, 0, 1, 9, 1e-4).calculateBSGamma(true); }),
              "unknow pricing method for DigitalOptinBS!");
    EXPECT_EQ(message([] { DigitalOptionBS(S0, 100, RD, RF, VOL, 1, 1, 0, 1, 9, 1e-4).calculateBSVega(true); }),
              "unknown pricing method for DigitalOptionBS!");
}

TEST(FdmDigitalEngine, GridReferences) {
    // 100 nodes over [0, 5K]: the node at K pays one half.
    FdmDigitalEngine fd(100, RD, RF, VOL, T1, 0, 0, 100, 100, 5.0, 0.5, S0);
    fd.RollBack();
    EXPECT_NEAR(fd.InterpolatedValue(100), 0.4950400680, 1e-8);
    EXPECT_NEAR(fd.InterpolatedValue(101), 0.5139064830, 1e-8);
    EXPECT_DOUBLE_EQ(fd.PayoffValues()[20], 0.5);
    // European: the exercise boundary holds K.
    EXPECT_EQ(fd.CriticalSpot(), 100.0);
    // Put-call parity on the same grid.
    FdmDigitalEngine put(100, RD, RF, VOL, T1, 1, 0, 100, 100, 5.0, 0.5, S0);
    put.RollBack();
    EXPECT_NEAR(fd.InterpolatedValue(100) + put.InterpolatedValue(100), std::exp(-RD), 1e-6);
}

TEST(FdmDoubleDigitalEngine, NoTouchAndOneTouch) {
    FdmDoubleDigitalEngine noTouch(80, 120, RD, RF, VOL, T1, 1.0, 2, 0, 200, 200, 0.5, S0);
    noTouch.RollBack();
    FdmDoubleDigitalEngine oneTouch(80, 120, RD, RF, VOL, T1, 1.0, 1, 0, 200, 200, 0.5, S0);
    oneTouch.RollBack();
    // Paid at expiry vs at touch: no-touch + one-touch lies between e^(-rd T) and 1.
    const double sum = noTouch.ValueAt(S0) + oneTouch.ValueAt(S0);
    EXPECT_GT(sum, std::exp(-RD) - 1e-3);
    EXPECT_LT(sum, 1.0);
    EXPECT_EQ(noTouch.ValueAt(80), 0.0);
    EXPECT_EQ(oneTouch.ValueAt(130), 1.0);
    EXPECT_EQ(message([] { FdmDoubleDigitalEngine(100, 100, RD, RF, VOL, 1, 1, 2, 0, 1, 0, 0.5, S0); }),
              "FdmDoubleDigitalEngine: L must be < H");
    EXPECT_EQ(message([] { FdmDoubleDigitalEngine(80, 100, RD, RF, VOL, 1, 1, 2, 0, 1, 0, 0.5, S0); }),
              "FdmDoubleDigitalEngine: N must be >= 2");
    EXPECT_EQ(message([] { FdmDoubleDigitalEngine(80, 100, RD, RF, VOL, 1, 1, 2, 0, 2, 0, 0.5, S0); }),
              "FdmDoubleDigitalEngine: M must be >= 1");
}

TEST(DigitalMC, FreshEngineReference) {
    DigitalMC mc(S0, 100, 0, RD, RF, VOL, T1, 252, 2000);
    EXPECT_NEAR(mc.Price(), 0.497492989014, 1e-10);
    EXPECT_EQ(DigitalMC(S0, 100, 5, RD, RF, VOL, T1, 10, 100).Price(), 0.0);
}

} // namespace

}  // namespace digital_engine_test
}  // namespace
