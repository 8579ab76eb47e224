#pragma once

// Entry points of kez_testhooks for the cross-checks of the FX barrier, digital and double-digital
// options and the forward strips against QuantLib (tests/crosscheck/test_fx_barrier_options.py):
// plain numbers in, one value out. Times in years, T = Td.

namespace kezhooks {

// VanillaBarriers from explicit numbers (buy 1, notional 1, method 1), priced per unit by `method`
// (1 expiry-observed closed form, 6 grid, 10 Monte Carlo). lower is the lower barrier of types 6, 7.
double fxBarrierPrice(int callPut, int barrierType, double S, double K, double H, double lower, double rd, double rf,
                      double sigma, double T, int method);
// Its bumped Delta with the first flag set (domestic units, unscaled).
double fxBarrierDelta(int callPut, int barrierType, double S, double K, double H, double lower, double rd, double rf,
                      double sigma, double T);
// DigitalOption from numbers (notional 1): unit price by engine kind, and Delta(true, false).
double fxDigitalPrice(int digitalType, double S, double K, double rd, double rf, double sigma, double T, int kind);
double fxDigitalDelta(int digitalType, double S, double K, double rd, double rf, double sigma, double T, int kind);
// DoubleDigitalOption dated 2025-01-15 + days (sold, so the price is positive), closed form.
double fxDoubleDigitalPrice(int touchType, double S, double L, double H, double rd, double rf, double sigma, int days,
                            double payout);
// RatioForward from year fractions and market inputs.
double fxRatioForwardPrice(double S, int side, double T1, double T2, double K, double leverage, double rd, double rf,
                           double sigma);

} // namespace kezhooks
