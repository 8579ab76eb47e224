#pragma once

// Closed-form values of barrier, touch, digital, double-barrier and American options: one unit of
// the option, present value, from plain numbers. Single barriers by the Reiner-Rubinstein terms of
// ClosedForm.hpp, double knock-outs by the Ikeda-Kunitomo series with flat barriers, American
// options by the Barone-Adesi-Whaley quadratic approximation.
//
// S spot, K strike, H barrier, L < U the two barriers of a double barrier, R rebate (single
// barriers) or cash amount, r discount rate, b cost of carry, q foreign rate or dividend yield (the
// cash-or-nothing pair only), sigma volatility, Tv the volatility time, Tr the carry and discounting
// time. Tv below 1e-10 is expiry: every function then returns its expiry value. A NaN input gives
// NaN. A knocked-out single barrier is worth 0 (no rebate); a knocked-in one the plain vanilla.

namespace kez {

// --- Single barriers ---------------------------------------------------------------------------
double dDownInCall(double S, double K, double H, double R, double r, double b, double sigma, double Tv, double Tr);
double dDownInPut(double S, double K, double H, double R, double r, double b, double sigma, double Tv, double Tr);
double dDownOutCall(double S, double K, double H, double R, double r, double b, double sigma, double Tv, double Tr);
double dDownOutPut(double S, double K, double H, double R, double r, double b, double sigma, double Tv, double Tr);
double dUpInCall(double S, double K, double H, double R, double r, double b, double sigma, double Tv, double Tr);
double dUpInPut(double S, double K, double H, double R, double r, double b, double sigma, double Tv, double Tr);
double dUpOutCall(double S, double K, double H, double R, double r, double b, double sigma, double Tv, double Tr);
double dUpOutPut(double S, double K, double H, double R, double r, double b, double sigma, double Tv, double Tr);

// --- Double barriers (the pointer and the flag are accepted and not read) ------------------------
// A series that has not met its stopping test after 1999 orders throws the plain text
// " No convergence, very small vol?".
double dDoubleBarrierOutCall(double S, double K, double L, double U, double r, double b, double sigma, double Tv,
                             double Tr, void* unused = nullptr, bool unusedFlag = false);
double dDoubleBarrierOutPut(double S, double K, double L, double U, double r, double b, double sigma, double Tv,
                            double Tr, void* unused = nullptr, bool unusedFlag = false);
double dDoubleBarrierInCall(double S, double K, double L, double U, double r, double b, double sigma, double Tv,
                            double Tr, void* unused = nullptr, bool unusedFlag = false);
double dDoubleBarrierInPut(double S, double K, double L, double U, double r, double b, double sigma, double Tv,
                           double Tr, void* unused = nullptr, bool unusedFlag = false);

// --- Vanilla and American ----------------------------------------------------------------------
// phi +1 call, -1 put.
double dVanillaOption(double S, double K, double r, double b, double sigma, double Tv, double Tr, double phi);
// Barone-Adesi-Whaley. The critical-price search stops after 500 Newton steps, or at a slope of
// exactly +-1, with the plain text " Critical price search failed".
double dAmericanCall(double S, double K, double r, double b, double sigma, double Tv, double Tr);
double dAmericanPut(double S, double K, double r, double b, double sigma, double Tv, double Tr);

// --- Digitals and touches ----------------------------------------------------------------------
double dAssetOrNothingCall(double S, double K, double r, double b, double sigma, double Tv, double Tr);
double dAssetOrNothingPut(double S, double K, double r, double b, double sigma, double Tv, double Tr);
double dCashOrNothingCall(double S, double K, double R, double r, double q, double sigma, double Tv, double Tr);
double dCashOrNothingPut(double S, double K, double R, double r, double q, double sigma, double Tv, double Tr);
// Pays H at the first touch of H from above.
double dDownAssetAtTouch(double S, double H, double r, double b, double sigma, double Tv, double Tr);
// Pays R at the first touch of H from above.
double dDownCashAtTouch(double S, double H, double R, double r, double b, double sigma, double Tv, double Tr);
// Pays the asset at expiry when H was touched.
double dDownInAssetAtExpiry(double S, double H, double r, double b, double sigma, double Tv, double Tr);
// Pays the asset at expiry when it ends above K and H was touched.
double dDownInAssetCall(double S, double K, double H, double r, double b, double sigma, double Tv, double Tr);
// Pays the asset at expiry when it ends below K and H was never touched.
double dDownOutAssetPut(double S, double K, double H, double r, double b, double sigma, double Tv, double Tr);

} // namespace kez
