/*
 * Turns plain numbers into calls on the option engines and closed forms and returns one value per
 * call. The tree and finite-difference hooks build an engine object for that call, while the
 * others go straight to library functions. No state is kept between calls, so the work here is
 * choosing the right function and translating the call flag into the form each one expects.
 */
#include "EngineCrossCheckHooks.hpp"

#include <stdexcept>

#include "kez/engines/American.hpp"
#include "kez/engines/European.hpp"
#include "kez/engines/FdmVanillaEngine.hpp"
#include "kez/math/AmericanQuadraticApproximation.hpp"
#include "kez/math/AsianClosedForms.hpp"
#include "kez/math/VanillaBarriers.hpp"

namespace kezhooks {

// Style is decided first, then call or put, because each of the four combinations is a class of
// its own. The American and European pricing methods also differ in name.
double crrTree(bool american, bool call, double r, double K, double T, double sigma, double S, double q, int n) {
    if (american) {
        if (call) return kez::AmericanCall(r, K, T, sigma, S, q, n).PriceAmericanOptionWithBinomialTree();
        return kez::AmericanPut(r, K, T, sigma, S, q, n).PriceAmericanOptionWithBinomialTree();
    }
    if (call) return kez::EuropeanCall(r, K, T, sigma, S, q, n).PriceEuropeanOptionWithBinomialTree();
    return kez::EuropeanPut(r, K, T, sigma, S, q, n).PriceEuropeanOptionWithBinomialTree();
}

// RollBack must run before Price, which reads the result of the backward sweep. The 2.0 sets the
// top of the grid as a multiple of the strike, so K = 100 gives a grid up to 200 and S should lie
// inside it.
double fdmVanillaPrice(bool american, bool call, double K, double rd, double rf, double sigma, double T, int N,
                       int stepsPerYear, double theta, double S) {
    kez::FdmVanillaEngine engine(K, rd, rf, sigma, T, call ? 0 : 1, american ? 1 : 0, N, stepsPerYear, 2.0, theta, S);
    engine.RollBack();
    return engine.Price();
}

// T is passed twice because the library takes separate times for volatility and rates. The carry b
// equals r - q for an asset yielding q, so r = 0.05 and q = 0.02 mean b = 0.03.
double baroneAdesiWhaley(bool call, double S, double K, double r, double b, double sigma, double T) {
    return call ? kez::dAmericanCall(S, K, r, b, sigma, T, T) : kez::dAmericanPut(S, K, r, b, sigma, T, T);
}

// This function takes the yield q itself, not a carry, and marks calls and puts as 1 and -1,
// unlike the 0 and 1 of the finite-difference engine.
double juZhong(bool call, double S, double K, double r, double q, double sigma, double T) {
    return kez::AmericanQuadraticApproximation(S, K, r, q, sigma, T, call ? 1 : -1, 5000, 1e-5, 0.01);
}

double singleBarrier(int barrierType, bool call, double S, double K, double H, double R, double r, double b,
                     double sigma, double T) {
    switch (barrierType) {
    case 2: return call ? kez::dDownInCall(S, K, H, R, r, b, sigma, T, T) : kez::dDownInPut(S, K, H, R, r, b, sigma, T, T);
    case 3: return call ? kez::dDownOutCall(S, K, H, R, r, b, sigma, T, T) : kez::dDownOutPut(S, K, H, R, r, b, sigma, T, T);
    case 4: return call ? kez::dUpInCall(S, K, H, R, r, b, sigma, T, T) : kez::dUpInPut(S, K, H, R, r, b, sigma, T, T);
    case 5: return call ? kez::dUpOutCall(S, K, H, R, r, b, sigma, T, T) : kez::dUpOutPut(S, K, H, R, r, b, sigma, T, T);
    // Double barriers have their own hook, so a code such as 6 is refused here.
    default: throw std::invalid_argument("barrier type must be 2 to 5");
    }
}

double doubleBarrier(bool knockIn, bool call, double S, double K, double L, double U, double r, double b,
                     double sigma, double T) {
    if (knockIn)
        return call ? kez::dDoubleBarrierInCall(S, K, L, U, r, b, sigma, T, T)
                    : kez::dDoubleBarrierInPut(S, K, L, U, r, b, sigma, T, T);
    return call ? kez::dDoubleBarrierOutCall(S, K, L, U, r, b, sigma, T, T)
                : kez::dDoubleBarrierOutPut(S, K, L, U, r, b, sigma, T, T);
}

// With the last fixing at T, the first falls at T - (n - 1) dt: n = 12, dt = 1/12 and T = 1 put it
// at 1/12. That time should not be negative.
double discreteGeometricAsian(bool call, int n, double dt, double S, double T, double r, double q, double sigma,
                              double K) {
    return kez::GeometricAsianFixedStrike(call ? 1 : -1, n, 0, dt, S, T, r, q, sigma, K, 0.0);
}

double continuousGeometricAsianCall(double K, double sigma, double S, double rate, double T) {
    return kez::GeometricContinuousFixedStrike(K, sigma, S, rate, T);
}

} // namespace kezhooks
