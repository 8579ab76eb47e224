/*
 * Prices FX barrier, digital, double digital and ratio forward contracts from plain numbers, and
 * gives deltas for the first two. Each call builds its own option object, fills the contract terms
 * the caller does not supply with constants, and asks it for one figure.
 */
#include "FXBarrierCrossCheckHooks.hpp"

#include "kez/options/DigitalOption.hpp"
#include "kez/options/DoubleDigitalOption.hpp"
#include "kez/options/RatioForward.hpp"
#include "kez/options/VanillaBarriers.hpp"
#include "kez/time/Date.hpp"

namespace kezhooks {

namespace {

// Shared by the price and delta hooks so that both describe the same contract. The library takes
// strike and barrier before the market data and the spot after the rates, so the arguments are
// reordered here.
kez::VanillaBarriers barrier(int callPut, int barrierType, double S, double K, double H, double lower, double rd,
                             double rf, double sigma, double T) {
    return kez::VanillaBarriers(callPut, barrierType, K, H, sigma, T, T, rd, rf, S, 1, 1.0, 0.0, 1, 0, 0.0, 0.0,
                                0.5826, true, lower, 0, false, 0);
}

} // namespace

// The method code goes to Price and plays no part in building the option; the delta hook has no
// such choice.
double fxBarrierPrice(int callPut, int barrierType, double S, double K, double H, double lower, double rd, double rf,
                      double sigma, double T, int method) {
    return barrier(callPut, barrierType, S, K, H, lower, rd, rf, sigma, T).Price(method, false);
}

double fxBarrierDelta(int callPut, int barrierType, double S, double K, double H, double lower, double rd, double rf,
                      double sigma, double T) {
    return barrier(callPut, barrierType, S, K, H, lower, rd, rf, sigma, T).Delta(true, false);
}

double fxDigitalPrice(int digitalType, double S, double K, double rd, double rf, double sigma, double T, int kind) {
    kez::DigitalOption option(digitalType, T, T, 1, S, K, sigma, rd, rf, 1.0, kind, 0.0, 0.0, 0.0, 0);
    return option.Price(false);
}

// The constructor arguments must stay identical to those in fxDigitalPrice, or the delta would
// belong to a different contract from the price.
double fxDigitalDelta(int digitalType, double S, double K, double rd, double rf, double sigma, double T, int kind) {
    kez::DigitalOption option(digitalType, T, T, 1, S, K, sigma, rd, rf, 1.0, kind, 0.0, 0.0, 0.0, 0);
    return option.Delta(true, false);
}

double fxDoubleDigitalPrice(int touchType, double S, double L, double H, double rd, double rf, double sigma, int days,
                            double payout) {
    // A fixed reference date keeps results independent of the day of the run. The term is counted
    // in calendar days: days = 365 ends on 15 January 2026.
    const kez::Date reference(15, 1, 2025);
    kez::DoubleDigitalOption option(reference, reference, reference + days, reference + days, L, H, touchType, -1, S,
                                    sigma, rd, rf, payout, 0.0, 0.0, 0);
    return option.Price(false);
}

double fxRatioForwardPrice(double S, int side, double T1, double T2, double K, double leverage, double rd, double rf,
                           double sigma) {
    return kez::RatioForward(S, side, T1, T2, K, leverage, rd, rf, sigma).Price();
}

} // namespace kezhooks
