/*
 * Prices barrier and digital options with the vanna-volga smile correction and holds the results
 * to fixed references, to Black-Scholes and to exact identities. The tests share one market (spot
 * 100, domestic rate 5%, foreign rate 2%, volatility 20%, one year), so a case varies little
 * beyond strike, barrier, type and smile. Zero risk reversal and butterfly make the correction
 * vanish, which turns the plain Black-Scholes classes into a reference. With a real smile the
 * checks lean on pivot repricing, in-out parity and limits instead. Refusals are compared by the
 * full text of the exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "kez/engines/DigitalOptionBS.hpp"
#include "kez/engines/DigitalOptionVV.hpp"
#include "kez/engines/EuropeanBarrierBS.hpp"
#include "kez/engines/EuropeanBarrierVV.hpp"
#include "kez/engines/EuropeanBarrierVV_Fisher.hpp"
#include "kez/math/BSVanilla.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace vanna_volga_test {

namespace {

using namespace kez;

constexpr double S0 = 100, RD = 0.05, RF = 0.02, VOL = 0.2, T1 = 1.0;

// Turns an exception into its text so that a refusal can be compared as a string. A call that
// throws nothing gives "no error", which then shows in the failure output; a thrown object not
// derived from std::exception passes through.
template <typename F>
std::string message(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

double bsSingle(double K, double H, int type, int put) {
    return EuropeanBarrierBS(S0, K, RD, RF, VOL, T1, T1, H, type, put, 0.0, 0).Price();
}

TEST(EuropeanBarrierVV, ProbabilitiesAgainstReferences) {
    EuropeanBarrierVV down(S0, 100, RD, RF, VOL, T1, T1, 90, 3, 0, 0.0, 0.0, 0.0, 5, 1, true, 0);
    EuropeanBarrierVV up(S0, 100, RD, RF, VOL, T1, T1, 110, 5, 0, 0.0, 0.0, 0.0, 5, 1, true, 0);
    EXPECT_NEAR(down.SingleBarrierProb(RD, RF), 0.4174668662, 1e-10);
    EXPECT_NEAR(up.SingleBarrierProb(RD, RF), 0.3512878357, 1e-10);
    EuropeanBarrierVV_Fisher dko(S0, 100, RD, RF, VOL, T1, T1, 90, 110, 7, 0, -0.01, 0.005, 0.0, 1, true, 0);
    EXPECT_NEAR(dko.SurvivalProbability(), 0.0094112409, 1e-9);
    // The simulated survival of the same double barrier, daily monitoring, lies slightly above.
    EuropeanBarrierVV dvv(S0, 100, RD, RF, VOL, T1, T1, 90, 110, 7, 0, 0.0, 0.0, 0.0, 5, 1, true, 0);
    // Monitoring once a day misses touches between two dates, which lifts the simulated survival,
    // hence the loose cap of 0.05. The lower slack of 0.003 is more than four standard errors:
    // sqrt(0.0094 x 0.9906 / 20000) is about 0.0007.
    const double mc = dvv.DoubleBarrierProbMC(RD, RF, 20000, 252);
    EXPECT_GT(mc, 0.0094112409 - 0.003);
    EXPECT_LT(mc, 0.05);
    EXPECT_EQ(message([&] { dvv.SingleBarrierProb(RD, RF); }), "Unsupported barrier type for single barrier prob");
    EuropeanBarrierVV vanilla(S0, 100, RD, RF, VOL, T1, T1, 90, 1, 0, 0.0, 0.0, 0.0, 5, 1, true, 0);
    EXPECT_EQ(vanilla.ComputeRho(), 1.0);
    EXPECT_EQ(message([&] { vanilla.ComputeRhoSym(); }), "Unsupported barrier type");
}

TEST(EuropeanBarrierVV, FlatSmileReproducesBlackScholes) {
    // The option is in the money at the barrier in every case (95 - 90 = 5, 120 - 100 = 20, 105 -
    // 95 = 10), so the barrier cuts through the region that pays.
    struct Case {
        double K, H;
        int type, put;
    } cases[] = {{90, 95, 3, 0}, {90, 95, 2, 0}, {100, 120, 5, 0}, {100, 120, 4, 0}, {105, 95, 3, 1}};
    for (const Case& c : cases) {
        for (int method : {4, 5}) {
            EuropeanBarrierVV vv(S0, c.K, RD, RF, VOL, T1, T1, c.H, c.type, c.put, 0.0, 0.0, 0.0, method, 1, true, 0);
            EXPECT_NEAR(vv.Price(), bsSingle(c.K, c.H, c.type, c.put), 1e-9) << c.type << " method " << method;
        }
    }
    EuropeanBarrierVV dko(S0, 100, RD, RF, VOL, T1, T1, 90, 110, 7, 0, 0.0, 0.0, 0.0, 5, 1, true, 0);
    EXPECT_NEAR(dko.Price(), 0.8532012658, 1e-9);
}

TEST(EuropeanBarrierVV, PivotRepricesItsMarketPriceAndSmileHitsPivots) {
    const double rr = -0.01, bf = 0.005;
    EuropeanBarrierVV vv(S0, 100, RD, RF, VOL, T1, T1, 90, 3, 0, rr, bf, 0.0, 5, 1, true, 0);
    // 25C = 0.2 + 0.005 - 0.005 = 0.20 and 25P = 0.2 + 0.005 + 0.005 = 0.21: the negative risk
    // reversal favours the puts.
    const double vol25c = VOL + bf + rr / 2, vol25p = VOL + bf - rr / 2;
    const double k25c = BSVanilla::StrikeFromDelta(0.25, S0, RD, RF, vol25c, T1, T1, 0, 1, true, false, 0.0);
    const double k25p = BSVanilla::StrikeFromDelta(-0.25, S0, RD, RF, vol25p, T1, T1, 1, 1, true, false, 0.0);
    const BSVanilla atVol(0, k25c, VOL, T1, T1, RD, RF, S0);
    const BSVanilla market(0, k25c, vol25c, T1, T1, RD, RF, S0);
    EXPECT_NEAR(vv.VannaVolgaPrice(atVol.Price(), atVol.Vega(), atVol.Vanna(), atVol.Volga(), VOL), market.Price(),
                1e-10);
    // The year to expiry is 1 and so left out of the exponent. F is about 103.05, the pivot that
    // carries VOL itself.
    const double F = S0 * std::exp(RD - RF);
    EXPECT_NEAR(vv.SmileVolatility(F), VOL, 1e-14);
    EXPECT_NEAR(vv.SmileVolatility(k25p), vol25p, 1e-14);
    EXPECT_NEAR(vv.SmileVolatility(k25c), vol25c, 1e-14);
}

TEST(EuropeanBarrierVV, SmileMovesPricesAndBadInputFails) {
    // Knock-ins of the classic scheme are the Black-Scholes price at the smile volatility of K.
    EuropeanBarrierVV ki(S0, 100, RD, RF, VOL, T1, T1, 90, 2, 0, -0.02, 0.01, 0.0, 5, 1, true, 0);
    const double sigmaK = ki.SmileVolatility(100);
    EXPECT_NEAR(ki.Price(), EuropeanBarrierBS(S0, 100, RD, RF, sigmaK, T1, T1, 90, 2, 0, 0, 0).Price(), 1e-12);
    // Fisher knock-in by parity: the smile vanilla minus the knock-out.
    EuropeanBarrierVV_Fisher fki(S0, 100, RD, RF, VOL, T1, T1, 90, 2, 0, -0.02, 0.01, 0.0, 1, true, 0);
    EuropeanBarrierVV_Fisher fko(S0, 100, RD, RF, VOL, T1, T1, 90, 3, 0, -0.02, 0.01, 0.0, 1, true, 0);
    const BSVanilla smile(0, 100, fki.WingsAtmVolatility(100, 1), T1, T1, RD, RF, S0);
    EXPECT_NEAR(fki.priceKI_Fisher(), smile.Price() - fko.priceKO_Fisher(), 1e-12);
    EXPECT_EQ(message([&] { fko.priceKI_Fisher(); }), "priceKI_Fisher called on non-KI barrierType");
    // A barrier at the spot: touched for sure, no correction.
    EuropeanBarrierVV_Fisher atSpot(S0, 100, RD, RF, VOL, T1, T1, 100, 3, 0, -0.02, 0.01, 0.0, 1, true, 0);
    EXPECT_NEAR(atSpot.SurvivalProbability(), 0.0, 1e-15);
    // The number of arguments picks the constructor: the second barrier selects the double form,
    // which is then handed the single-barrier type 3.
    EXPECT_EQ(message([] { EuropeanBarrierVV_Fisher(S0, 100, RD, RF, VOL, 1, 1, 90, 110, 3, 0, 0, 0, 0, 1, true, 0); }),
              "EuropeanBarrierVV_Fisher: double-barrier ctor requires DKI/DKO type.");
    // Type 7 passes the type check, so it is the order of the barriers that gets refused.
    EXPECT_EQ(message([] { EuropeanBarrierVV_Fisher(S0, 100, RD, RF, VOL, 1, 1, 110, 90, 7, 0, 0, 0, 0, 1, true, 0); }),
              "EuropeanBarrierVV_Fisher: barrierLow must be less than barrierUp.");
    EXPECT_EQ(message([] { EuropeanBarrierVV_Fisher(S0, 100, RD, RF, VOL, 1, 1, 90, 7, 0, 0, 0, 0, 1, true, 0); }),
              "EuropeanBarrierVV_Fisher: use the double-barrier constructor for DKI/DKO.");
    // Construction alone raises this text, although it names Price().
    EXPECT_EQ(message([] { EuropeanBarrierVV(S0, 100, RD, RF, VOL, 1, 1, 90, 9, 0, 0, 0, 0, 5, 1, true, 0); }),
              "Unknown barrier type in EuropeanBarrierBS::Price().");
    // Far wings revert to the at-the-money volatility.
    EXPECT_NEAR(fko.WingsAtmVolatility(1000, 0), VOL, 1e-15);
    EXPECT_NEAR(fko.WingsAtmVolatility(1, 0), VOL, 1e-15);
}

TEST(DigitalOptionVV, FlatSmileBoundsAndBumpedFigures) {
    DigitalOptionVV flat(S0, 100, RD, RF, VOL, T1, T1, 0.0, 1, 0.0, 0.0);
    // exp(-RD) N(d2) with d2 = (0.05 - 0.02 - 0.02) / 0.2 = 0.05: 0.95123 x 0.51994 = 0.49458.
    EXPECT_NEAR(flat.Price(), 0.4945810911, 1e-10);
    // The digital pays at most one unit, so its price must stay within 0 and exp(-0.05) = 0.9512
    // even when the wings are 5 points apart.
    for (double rr : {-0.05, -0.01, 0.01, 0.05}) {
        DigitalOptionVV vv(S0, 100, RD, RF, VOL, T1, T1, 0.0, 1, rr, 0.01);
        const double p = vv.Price();
        EXPECT_GE(p, 0.0);
        EXPECT_LE(p, std::exp(-RD));
    }
    // A negative risk reversal makes high strikes cheaper in vol: the call digital gains (skew term).
    DigitalOptionVV skew(S0, 100, RD, RF, VOL, T1, T1, 0.0, 1, -0.02, 0.0);
    EXPECT_GT(skew.Price(), 0.4945810911);
    // Bumped clones reprice the Black-Scholes figures: the flat-smile delta is the closed-form one.
    DigitalOptionBS bs(S0, 100, RD, RF, VOL, T1, T1, 0.0, 1, 0, 1e-4);
    // A bumped delta meets a closed form here, so the tolerance leaves room for the bump error;
    // the vegas below are both bumped and agree more closely.
    EXPECT_NEAR(flat.Delta(true), bs.calculateBSDelta(true), 1e-6);
    EXPECT_NEAR(flat.Vega(true), bs.NumericalGreek("Vega", true), 1e-8);
    EXPECT_EQ(message([] { DigitalOptionVV(S0, 100, RD, RF, VOL, 0.0, 0.0, 0.0, 1, 0.01, 0.0).Price(); }),
              "Invalid spot price, time or volatility");
}

} // namespace

}  // namespace vanna_volga_test
}  // namespace
