#pragma once

namespace kez {

// Standard normal density. pi enters with ten digits (3.141592654), as every stored price of the
// library was computed with it.
double normalPdf(double x);

// Standard normal distribution function by Hart's double-precision algorithm (West's form). It is
// the one used by the Black-Scholes, Black-76 and barrier formulas; one exponential, no allocation.
double normalCdf(double x);

// Complementary error function by the 28-term Chebyshev series; z must be non-negative, otherwise
// the text "erfccheb requires nonnegative argument" is thrown.
double erfccheb(double z);

// Standard normal distribution function through erfccheb; serves the undiscounted Black and the
// normal-model formulas, whose results differ from normalCdf in the last digits.
double normalCdfByErfc(double x);

// Inverse of the distribution function by Acklam's rational approximation (relative error about
// 1.15e-9, no refinement step). Outside the open interval (0, 1) the result is not finite.
double inverseNormalCdf(double p);

} // namespace kez
