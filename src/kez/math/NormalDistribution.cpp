/*
 * Evaluates the standard normal density, its distribution function by way of the complementary
 * error function, and the inverse of that distribution. The distribution function folds its
 * argument onto the nonnegative half-line, where erfccheb sums a Chebyshev series. The inverse is
 * independent of the other functions and picks one of three rational approximations by the size of
 * p. Nothing is shared between calls except constants.
 */
#include "kez/math/NormalDistribution.hpp"

#include <cmath>

namespace kez {

double normalPdf(double x) {
    // sqrt(2 * 3.141592654), with pi to ten digits on purpose.
    static const double root = std::sqrt(2.0 * 3.141592654);
    return std::exp(-x * x / 2.0) / root;
}

namespace {

constexpr int kErfcTerms = 28;
constexpr double kErfcCoefficients[kErfcTerms] = {
    -1.3026537197817094,  6.4196979235649026e-1, 1.9476473204185836e-2, -9.561514786808631e-3,
    -9.46595344482036e-4, 3.66839497852761e-4,   4.2523324806907e-5,    -2.0278578112534e-5,
    -1.624290004647e-6,   1.303655835580e-6,     1.5626441722e-8,       -8.5238095915e-8,
    6.529054439e-9,       5.059343495e-9,        -9.91364156e-10,       -2.27365122e-10,
    9.6467911e-11,        2.394038e-12,          -6.886027e-12,         8.94487e-13,
    3.13092e-13,          -1.12708e-13,          3.81e-16,              7.106e-15,
    -1.523e-15,           -9.4e-17,              1.21e-16,              -2.8e-17};

} // namespace

double erfccheb(double z) {
    if (z < 0.0) throw "erfccheb requires nonnegative argument";
    // Maps z from [0, inf) to t in (0, 1], and ty is twice the Chebyshev argument 2t - 1: z = 0
    // gives t = 1 and ty = 2.
    const double t = 2.0 / (2.0 + z);
    const double ty = 4.0 * t - 2.0;
    double d = 0.0;
    double dd = 0.0;
    // Clenshaw's recurrence runs from the highest coefficient down and stops before index 0, which
    // enters halved in the return expression.
    for (int j = kErfcTerms - 1; j > 0; --j) {
        const double tmp = d;
        d = ty * d - dd + kErfcCoefficients[j];
        dd = tmp;
    }
    return t * std::exp(-z * z + 0.5 * (kErfcCoefficients[0] + ty * d) - dd);
}

double normalCdfByErfc(double x) {
    // N(x) = erfc(-x / sqrt(2)) / 2. For x = 1, z is about -0.7071, so the reflection gives 2 -
    // 0.3173 = 1.6827, and half of that is 0.8413.
    const double z = -x * 0.7071067811865476;
    // A NaN z fails both comparisons and must not reach erfccheb's sign check as a negative.
    const double erfc = z >= 0.0 ? erfccheb(z) : (z < 0.0 ? 2.0 - erfccheb(-z) : z);
    return erfc / 2.0;
}

double inverseNormalCdf(double p) {
    static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                                   1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                   6.680131188771972e+01,  -1.328068155288572e+01};
    static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                   -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                   3.754408661907416e+00};
    constexpr double low = 0.02425;
    constexpr double high = 0.97575;

    const auto tail = [&](double q) {
        return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
               ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    };
    if (p < low) return tail(std::sqrt(-2.0 * std::log(p)));
    // By symmetry the upper tail is the negated lower tail of 1 - p: 0.01 gives about -2.326 and
    // 0.99 about +2.326.
    if (p > high) return -tail(std::sqrt(-2.0 * std::log(1.0 - p)));
    // The central fit is odd in q, so p = 0.5 returns exactly 0.
    const double q = p - 0.5;
    const double r = q * q;
    return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
           (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
}

} // namespace kez
