/*
 * Prices average-rate options by three routes that share no state. The discrete fixing formulas
 * screen their inputs for NaN and infinity, settle expired or fully fixed averages, and then build
 * one Discrete, whose means and variance times feed a closed form. The moment-matched formulas
 * instead fit a carry and a volatility to the remaining average and hand them to a Black-Scholes
 * call or put. The continuous formulas work directly from their arguments. Public functions of the
 * first route only choose between geometric and arithmetic averaging, while the pricing itself
 * sits in the unnamed namespace.
 */
#include "kez/math/AsianClosedForms.hpp"

#include <cmath>
#include <initializer_list>
#include <limits>

#include "kez/math/ClosedForm.hpp"
#include "kez/math/Payoffs.hpp"

namespace kez {

namespace {

// Any phi other than 1 is paid as a put.
double payoff(int phi, double value, double strike) {
    return phi == 1 ? CallPayoff(value, strike) : PutPayoff(value, strike);
}

// 0.5 erfc(-x / sqrt 2), the exact normal distribution of the continuous formulas.
double exactCdf(double x) { return 0.5 * std::erfc(-x / 1.4142135623730951); }

// The quantities every discrete formula shares: the weighted mean time t1 and the variance time t2
// of the remaining fixings, and G, the discounted expectation of their geometric average.
struct Discrete {
    double mu, t1, t2, G;

    // The fields build on each other, so the order matters: G needs t1 and t2. With n = 4, m = 0,
    // dt = 0.25 and T = 1 the fixings fall at 0.25, 0.5, 0.75 and 1, giving t1 = (1 - 0.375) * 4 /
    // 4 = 0.625, their mean, and t2 = 0.46875.
    Discrete(int n, int m, double dt, double S, double T, double r, double q, double sigma) {
        const double sigma2 = sigma * sigma;
        mu = r - q - sigma2 / 2.0;
        const double remaining = n - m;
        t1 = (T - (remaining - 1.0) * dt / 2.0) * remaining / n;
        t2 = AverageVarianceTime(m, T, n, dt);
        // This is S exp(mu t1 + sigma2 t2 / 2 - r T) with mu multiplied out, so G is already
        // discounted to today and must not be discounted again.
        G = S * std::exp(-q * t1 - r * (T - t1) - sigma2 * (t1 - t2) / 2.0);
    }
};

// The moment correction W of an arithmetic average over its geometric one.
double arithmeticCorrection(int n, double dt, double mu, double sigma) {
    // The cast comes before the product, because n * n in int overflows from n = 46341.
    const double nn = static_cast<double>(n) * n;
    const double u = (mu * mu * dt / 2.0 + sigma * sigma / n) * (nn - 1.0) * dt / 6.0;
    const double v = (3.0 * nn - 2.0) * (nn - 1.0) * mu * mu * sigma * sigma * dt * dt * dt / (15.0 * nn * n) + u;
    // A single fixing makes nn - 1 zero, hence u = v = 0 and W = 1: the arithmetic and geometric
    // averages then coincide.
    return 1.0 + u / 2.0 + v * v / 4.0;
}

// NaN or infinite market inputs price NaN (an infinite yield or time once gave 0 or a negative value).
bool anyNonFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return true;
    return false;
}

double fixedStrike(bool arithmetic, int phi, int n, int m, double dt, double S, double T, double r, double q,
                   double sigma, double K, double A) {
    if (anyNonFinite({dt, S, T, r, q, sigma, K, A})) return std::numeric_limits<double>::quiet_NaN();
    // With no fixing left t2 is 0 and st2 would divide by zero below, so a completed average is
    // settled here, even when time remains.
    if (T < 1e-10 || n == m) return payoff(phi, A, K);
    const Discrete g(n, m, dt, S, T, r, q, sigma);
    const double W = arithmetic ? arithmeticCorrection(n, dt, g.mu, sigma) : 1.0;
    const double st2 = sigma * std::sqrt(g.t2);
    // d plays the part of d2 and d + st2 that of d1. W scales the spot here and G in the price, so
    // both see the same corrected average.
    const double d = (std::log(W * S / K) + g.mu * g.t1) / st2;
    return phi * (W * g.G * logisticNormalCdf(phi * (d + st2)) - K * std::exp(-r * T) * logisticNormalCdf(phi * d));
}

double floatingStrike(bool arithmetic, int phi, int n, int m, double dt, double S, double T, double r, double q,
                      double sigma, double A) {
    if (anyNonFinite({dt, S, T, r, q, sigma, A})) return std::numeric_limits<double>::quiet_NaN();
    if (T < 1e-10) return payoff(phi, S, A);
    // Once all fixings are taken the average is a known number, which leaves an ordinary option on
    // S struck at A.
    if (n == m) return BlackScholesApprox(S, A, r, q, sigma, T, phi);
    const Discrete g(n, m, dt, S, T, r, q, sigma);
    const double rho = AverageSpotCorrelation(n, m, dt, T, r, q, sigma);
    // Variance of the log spot less the log average: the two variance times T and t2, less twice
    // their covariance.
    const double s = sigma * std::sqrt(T - 2.0 * rho * std::sqrt(T * g.t2) + g.t2);
    const double W = arithmetic ? arithmeticCorrection(n, dt, g.mu, sigma) : 1.0;
    const double D = (g.mu * (T - g.t1) - std::log(W) + (rho * std::sqrt(T * g.t2) - 1.0) * sigma * sigma) / s;
    return phi * (W * S * std::exp(-q * T) * logisticNormalCdf(phi * (D + s)) - g.G * logisticNormalCdf(phi * D));
}

// Carry bA and volatility sigmaA of the lognormal law matched to the remaining arithmetic average.
struct Matched {
    double carry, vol;
};

// Callers must have dealt with T near 0 first, since both results divide by T. The starting values
// describe a single fixing at t0, and they also stand when the fixings span no measurable time,
// where delta would be zero or undefined.
Matched matchFixedStrike(double b, double sigma, double t0, double nr, double b2, double sigma2, double T) {
    double V = sigma * sigma * t0;
    double carry = b;
    if (nr > 1.0 && std::fabs(T - t0) > 1e-6) {
        const double delta = (T - t0) / (nr - 1.0);
        // Mean growth of the remaining fixings, summed as a geometric series with ratio exp(b2
        // delta). As b2 goes to 0 the quotient becomes 0 / 0 and its limit is nr / nr = 1, hence
        // the separate branch.
        const double M = std::fabs(b2) > 1e-6
                             ? std::exp(b * t0) * std::expm1(b2 * delta * nr) / (nr * std::expm1(b2 * delta))
                             : std::exp(b * t0);
        carry = std::log(M) / T;
        // Adds the variance gathered after t0. For t0 = 0.25, delta = 0.25 and nr = 4 the factor
        // is 3 * 7 / 24 = 0.875, so equal volatilities give a variance time of 0.25 + 0.21875 =
        // 0.46875, the same as AverageVarianceTime.
        V += sigma2 * sigma2 * delta * (nr - 1.0) * (2.0 * nr - 1.0) / (6.0 * nr);
    }
    return {carry, std::sqrt(V / T)};
}

double floatingMomentMatched(bool call, double S, double A, double m, double r, double b, double sigma, double t0,
                             double nr, double b2, double sigma2, double T, double T2) {
    if (T < 1e-10) return call ? CallPayoff(S, A) : PutPayoff(S, A);
    double R = A;
    double o = b;
    const double base = sigma * sigma * t0;
    double V1 = base, V2 = base, V3 = base;
    if (nr > 1.0 && std::fabs(T - t0) > 1e-6) {
        const double delta = (T - t0) / (nr - 1.0);
        // R is the price level the average is measured from. Before the first fixing there is no A
        // to use, so the spot stands in and m * R contributes nothing.
        R = m > 0.0 ? A : S;
        const double growth = std::fabs(b2) > 1e-6
                                  ? std::exp(b * t0) * std::expm1(b2 * delta * nr) / std::expm1(b2 * delta)
                                  : nr * std::exp(b * t0);
        const double E = m * R + S * growth;
        // o is the growth rate that carries R to the expected final average, E / (m + nr), over T.
        // Passing b - o as the carry below lets R act as a strike that grows at o.
        o = std::log(E / ((m + nr) * R)) / T;
        const double s2d = sigma2 * sigma2 * delta;
        V1 += s2d * (nr - 1.0) * (2.0 * nr - 1.0) / (6.0 * nr);
        V2 += s2d * (nr - 1.0);
        V3 += s2d * (nr - 1.0) / 2.0;
    }
    // V1 belongs to the average, V2 to the final spot and V3 to their covariance. The variance up
    // to t0 is in all three and cancels, as it moves both alike; for nr = 4 the rest is (0.875 + 3
    // - 2 * 1.5) s2d = 0.875 s2d.
    const double volF = std::sqrt((V1 + V2 - 2.0 * V3) / T);
    return call ? BlackScholesCall(S, R, r, b - o, volF, T, T2) : BlackScholesPut(S, R, r, b - o, volF, T, T2);
}

} // namespace

// The argument order is m, T, n, dt, unlike the neighbouring functions, and a swap of m and n
// would compile silently.
double AverageVarianceTime(int m, double T, int n, double dt) {
    const double remaining = n - m;
    const double nn = static_cast<double>(n) * n;
    return remaining * remaining / nn * T - (4.0 * remaining + 1.0) * (remaining - 1.0) * remaining * dt / (6.0 * nn);
}

// With m = 0 the mu terms cancel and this reduces to t1 / sqrt(T t2). Four fixings 0.25 apart with
// T = 1 give 0.625 / sqrt(0.46875), about 0.913.
double AverageSpotCorrelation(int n, int m, double dt, double T, double r, double q, double sigma) {
    const double sigma2 = sigma * sigma;
    const double mu = r - q - sigma2 / 2.0;
    const double remaining = n - m;
    const double t1 = (T - (remaining - 1.0) * dt / 2.0) * remaining / n;
    const double t2 = AverageVarianceTime(m, T, n, dt);
    return ((T - (n - 1.0) * dt / 2.0) * (mu * mu * T + sigma2) - mu * mu * T * t1) / (sigma2 * std::sqrt(T * t2));
}

double GeometricAsianFixedStrike(int phi, int n, int m, double dt, double S, double T, double r, double q,
                                 double sigma, double K, double A) {
    return fixedStrike(false, phi, n, m, dt, S, T, r, q, sigma, K, A);
}

double ArithmeticAsianFixedStrike(int phi, int n, int m, double dt, double S, double T, double r, double q,
                                  double sigma, double K, double A) {
    return fixedStrike(true, phi, n, m, dt, S, T, r, q, sigma, K, A);
}

double GeometricAsianFloatingStrike(int phi, int n, int m, double dt, double S, double T, double r, double q,
                                    double sigma, double A) {
    return floatingStrike(false, phi, n, m, dt, S, T, r, q, sigma, A);
}

double ArithmeticAsianFloatingStrike(int phi, int n, int m, double dt, double S, double T, double r, double q,
                                     double sigma, double A) {
    return floatingStrike(true, phi, n, m, dt, S, T, r, q, sigma, A);
}

double AsianCallMomentMatched(double S, double A, double m, double K, double r, double b, double sigma, double t0,
                              double nRemaining, double b2, double sigma2, double T, double T2) {
    if (T < 1e-10) return CallPayoff(A, K);
    // Moves the fixings already taken into the strike, leaving an option on the remaining average
    // scaled by w. With m = 2, nRemaining = 2, K = 100 and A = 110 the strike is (400 - 220) / 2 =
    // 90 and w = 0.5. nRemaining must not be zero.
    const double seasoned = ((m + nRemaining) * K - m * A) / nRemaining;
    const Matched law = matchFixedStrike(b, sigma, t0, nRemaining, b2, sigma2, T);
    const double w = nRemaining / (m + nRemaining);
    // High past fixings can push the strike to zero or below, where the logarithm of S over strike
    // has no value. The other branch prices at 0.01 S and adds the discounted strike difference,
    // which is zero at the threshold, so the two join there.
    if (seasoned > 0.01 * S) return w * BlackScholesCall(S, seasoned, r, law.carry, law.vol, T, T2);
    // Past one hundredth of the spot the call is the forward of the average less the strike.
    return w * (BlackScholesCall(S, 0.01 * S, r, law.carry, law.vol, T, T2) +
                std::exp(-r * T) * (0.01 * S - seasoned));
}

double AsianPutMomentMatched(double S, double A, double m, double K, double r, double b, double sigma, double t0,
                             double nRemaining, double b2, double sigma2, double T, double T2) {
    if (T < 1e-10) return PutPayoff(A, K);
    const double seasoned = ((m + nRemaining) * K - m * A) / nRemaining;
    const Matched law = matchFixedStrike(b, sigma, t0, nRemaining, b2, sigma2, T);
    const double w = nRemaining / (m + nRemaining);
    // A NaN on either side makes this comparison false, so it reaches the last return, where the
    // sum carries it on.
    if (seasoned > 0.01 * S) return w * BlackScholesPut(S, seasoned, r, law.carry, law.vol, T, T2);
    // A NaN strike or spot must not fall through to a clean 0.
    return seasoned != seasoned || S != S ? seasoned + S : 0.0;
}

double AsianFloatingCallMomentMatched(double S, double A, double m, double r, double b, double sigma, double t0,
                                      double nRemaining, double b2, double sigma2, double T, double T2) {
    return floatingMomentMatched(true, S, A, m, r, b, sigma, t0, nRemaining, b2, sigma2, T, T2);
}

double AsianFloatingPutMomentMatched(double S, double A, double m, double r, double b, double sigma, double t0,
                                     double nRemaining, double b2, double sigma2, double T, double T2) {
    return floatingMomentMatched(false, S, A, m, r, b, sigma, t0, nRemaining, b2, sigma2, T, T2);
}

// Averaging cuts the volatility by sqrt 3 and lowers the carry: sigma = 0.3 and rate = 0.05 give
// volG = 0.173 and carryG = (0.05 - 0.015) / 2 = 0.0175. T and sigma must be positive, as sT is a
// divisor.
double GeometricContinuousFixedStrike(double K, double sigma, double S, double rate, double T) {
    const double volG = sigma / std::sqrt(3.0);
    const double carryG = (rate - sigma * sigma / 6.0) / 2.0;
    const double sT = volG * std::sqrt(T);
    const double d1 = (std::log(S / K) + (carryG + volG * volG / 2.0) * T) / sT;
    return S * std::exp((carryG - rate) * T) * exactCdf(d1) - K * std::exp(-rate * T) * exactCdf(d1 - sT);
}

// The price is proportional to S, since the bracket depends on sigma, rate and T alone. T must be
// positive because s3 divides.
double GeometricContinuousFloatingStrike(double sigma, double S, double rate, double T) {
    const double s3 = std::sqrt(T * T * T / 3.0);
    const double x = sigma * rate * T * T / (4.0 * s3);
    return S * (exactCdf(x) - std::exp(sigma * sigma * T / 6.0 - sigma * sigma * rate * T / 4.0) * exactCdf(x - sigma * s3));
}

} // namespace kez
