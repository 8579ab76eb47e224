#pragma once

#include <map>
#include <string>

// Entry points of kez_testhooks for the cross-checks of the vanilla option against QuantLib
// (tests/crosscheck/test_vanilla_options.py): an option built from times (T = Tdel), continuous
// rates as given, notional 1, bought.

namespace kezhooks {

// Unit price by a method code; style 0 European, 1 American.
double vanillaPrice(int callPut, double K, double vol, double T, double S, double rd, double rf, int style,
                    int method);
// The interface's unscaled Greeks of a European option turned back into per-unit sensitivities:
// "price", "delta", "gamma" (d2V/dS2), "vega" (per 1.0 of volatility), "theta" (per year), "rho"
// (per 1.0 of rd), "phi" (the foreign-rate term as the option reports it, per 1.0 of rf).
std::map<std::string, double> vanillaGreeks(int callPut, double K, double vol, double T, double S, double rd,
                                            double rf);
// Volatility that reproduces a unit price, to `tolerance`.
double vanillaImpliedVol(int callPut, double K, double T, double S, double rd, double rf, double price,
                         double tolerance);
// The American delta by bump under a method.
double vanillaAmericanDelta(int callPut, double K, double vol, double T, double S, double rd, double rf, int method);

} // namespace kezhooks
