#pragma once

#include <cmath>

namespace kez {

// Standard normal density. pi enters with ten digits (3.141592654), as every stored price of the
// library was computed with it.
double normalPdf(double x);

// The lower tail N(-a) of normalCdf for 0 <= a <= 37, given e = exp(-a * a / 2.0) as normalCdf
// computes it; for callers that have e already (the Black-Scholes pair shares one exponential).
inline double normalCdfLowerTail(double a, double e) {
    if (a < 7.07106781186547) {
        double num = 3.52624965998911e-02 * a + 0.700383064443688;
        num = num * a + 6.37396220353165;
        num = num * a + 33.912866078383;
        num = num * a + 112.079291497871;
        num = num * a + 221.213596169931;
        num = num * a + 220.206867912376;
        double den = 8.83883476483184e-02 * a + 1.75566716318264;
        den = den * a + 16.064177579207;
        den = den * a + 86.7807322029461;
        den = den * a + 296.564248779674;
        den = den * a + 637.333633378831;
        den = den * a + 793.826512519948;
        den = den * a + 440.413735824752;
        return e * num / den;
    }
    // The continued fraction a + 1/(a + 2/(a + 3/(a + 4/(a + 0.65)))) as the ratio p4 / p3 of its
    // convergents' numerators: one division instead of five, the same value to rounding.
    const double p0 = a + 0.65;
    const double p1 = a * p0 + 4.0;
    const double p2 = a * p1 + 3.0 * p0;
    const double p3 = a * p2 + 2.0 * p1;
    const double p4 = a * p3 + p2;
    return e * p3 / (p4 * 2.506628274631);
}

// Standard normal distribution function by Hart's double-precision algorithm (West's form). It is
// the one used by the Black-Scholes, Black-76 and barrier formulas; one exponential, no allocation.
// Defined here so that the pricing formulas, which call it on two independent arguments, inline
// both calls and overlap them; the arithmetic is the same wherever it is compiled.
inline double normalCdf(double x) {
    const double a = std::fabs(x);
    if (a > 37.0) return x > 0.0 ? 1.0 : 0.0;
    const double lower = normalCdfLowerTail(a, std::exp(-a * a / 2.0));
    return x > 0.0 ? 1.0 - lower : lower;
}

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
