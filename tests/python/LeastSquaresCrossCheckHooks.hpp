#pragma once

#include <map>
#include <string>

// Entry points of kez_testhooks for the cross-checks of the least-squares American Monte Carlo
// against QuantLib (tests/crosscheck/test_least_squares_monte_carlo.py): plain numbers in, one
// value out.

namespace kezhooks {

// The Longstaff-Schwartz pricer: drift `carry`, discount `rate`, run mode as it takes it.
double longstaffSchwartz(int mode, int N, bool isPut, double K, double T, double S, double rate, double carry,
                         double vol);
// The host path's algorithm on normals from the library's own MRG32k3a (seed 12354), with daily
// steps as the pricer takes them and `paths` paths.
double longstaffSchwartzOwnNormals(bool isPut, double K, double T, double S, double rate, double carry, double vol,
                                   int paths);
// The vanilla option's flat-volatility branch: drift rd - rf; "call" or any other text for a put.
double lsmcConstantVol(double S, double K, double rd, double rf, double sigma, double T, int steps, int paths,
                       const std::string& type);
// An American vanilla option from times (T = Tdel) under a least-squares method (10, 12 or 13) on
// `paths` paths: its unit price and Greeks in the peer's units, "price", "delta" (dP/dS), "rho"
// (dP/drd) and "dividendRho" (dP/drf).
std::map<std::string, double> vanillaLeastSquaresGreeks(int callPut, double K, double vol, double T, double S,
                                                        double rd, double rf, int method, int paths);
// The option family's least-squares Monte Carlo (r, K, T, sigma, S, q as the family takes them).
double familyLeastSquares(bool isPut, double r, double K, double T, double sigma, double S, double q, int paths);

} // namespace kezhooks
