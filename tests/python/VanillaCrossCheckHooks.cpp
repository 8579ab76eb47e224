/*
 * Prices a vanilla option from plain numbers, building a fresh object for each call so that
 * nothing carries over between calls. Each entry point goes through the local helper, which fixes
 * the constructor's argument order, then asks the object for a price, a sensitivity or a
 * volatility.
 */
#include "VanillaCrossCheckHooks.hpp"

#include "kez/options/VanillaOption.hpp"

namespace kezhooks {

namespace {

kez::VanillaOption option(int callPut, double K, double vol, double T, double S, double rd, double rf, int style,
                          int method, int buySell = 1) {
    // T fills both time arguments, and S moves behind the rates. The neighbouring arguments are
    // all doubles, so a swapped pair would still compile.
    return kez::VanillaOption(callPut, K, vol, T, T, rd, rf, S, style, method, buySell, 1.0, 10000);
}

} // namespace

double vanillaPrice(int callPut, double K, double vol, double T, double S, double rd, double rf, int style,
                    int method) {
    return option(callPut, K, vol, T, S, rd, rf, style, method).Price(method, false);
}

std::map<std::string, double> vanillaGreeks(int callPut, double K, double vol, double T, double S, double rd,
                                            double rf) {
    kez::VanillaOption o = option(callPut, K, vol, T, S, rd, rf, 0, 1);
    // Going through the base type makes the calls below resolve against its signatures: Price
    // takes one flag here, while vanillaPrice passes a method code first.
    kez::FXOptionBase& b = o;
    const double F = o.GetKernelForward();
    // Vega is scaled by the forward, the other scaled entries by spot. With S = 1.25, gamma is
    // multiplied by 80, rho and phi by 125, and theta by 456.25.
    return {{"price", b.Price(false)},
            {"delta", b.Delta(true, false)},
            {"gamma", b.Gamma(false, false) * 100.0 / S},
            {"vega", b.Vega(false, false) * F * 100.0},
            {"theta", b.Theta(false, false) * S * 365.0},
            {"rho", b.Rho(false, false) * S * 100.0},
            {"phi", b.Phi(false, false) * S * 100.0}};
}

double vanillaImpliedVol(int callPut, double K, double T, double S, double rd, double rf, double price,
                         double tolerance) {
    // Sold, so that the scaled price is the unit price itself.
    return option(callPut, K, 0.2, T, S, rd, rf, 0, 1, -1).VolImpliedFromPrice(price, tolerance);
}

double vanillaAmericanDelta(int callPut, double K, double vol, double T, double S, double rd, double rf, int method) {
    return option(callPut, K, vol, T, S, rd, rf, 1, method).Delta(true, false);
}

} // namespace kezhooks
