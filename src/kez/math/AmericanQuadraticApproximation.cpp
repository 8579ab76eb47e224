#include "kez/math/AmericanQuadraticApproximation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kez/core/Error.hpp"
#include "kez/math/ClosedForm.hpp"

namespace kez {

namespace {

// The early-exercise condition that the critical price solves, R(x) = 0 (the residual whose square
// the search minimises).
double exerciseResidual(const AmericanOptionParameters& o, double x) {
    const double sigma2 = o.sigma * o.sigma;
    const double Nb = 2.0 * (o.r - o.q) / sigma2;
    const double rateOverKf = o.r == 0.0 ? 1.0 / o.T : -o.r / std::expm1(-o.r * o.T);
    const double h = std::sqrt((Nb - 1.0) * (Nb - 1.0) + 4.0 * (2.0 / sigma2) * rateOverKf);
    const double d1 = (std::log(x / o.K) + (o.r - o.q + sigma2 / 2.0) * o.T) / (o.sigma * std::sqrt(o.T));
    const double carryDiscount = std::exp(-o.q * o.T);
    if (o.kind == 'C')
        return BlackScholesApprox(x, o.K, o.r, o.q, o.sigma, o.T, 1) +
               (1.0 - carryDiscount * logisticNormalCdf(d1)) * x / ((1.0 - Nb + h) / 2.0) - x + o.K;
    return BlackScholesApprox(x, o.K, o.r, o.q, o.sigma, o.T, -1) -
           (1.0 - carryDiscount * logisticNormalCdf(-d1)) * x / ((1.0 - Nb - h) / 2.0) + x - o.K;
}

// Whether the early-exercise condition changes sign within the search's own resolution (its
// difference step K/1000) around x: a root there, not a flat stretch of small residual (for a deep
// put with little interest R stays within K (1 - exp(-rT)) of 0 everywhere below the root).
bool bracketsRoot(const AmericanOptionParameters& o, double x) {
    const double step = 2e-3 * o.K;
    const double lo = exerciseResidual(o, std::max(x - step, 0.5 * x));
    const double hi = exerciseResidual(o, x + step);
    return (lo <= 0.0 && hi >= 0.0) || (lo >= 0.0 && hi <= 0.0);
}

// The root by bisection over the bracket of the condition: (0, K] for a put, [K, ...) for a call.
double bisectedCriticalPrice(const AmericanOptionParameters& o) {
    double lo = o.kind == 'C' ? o.K : 1e-12 * o.K;
    double hi = o.kind == 'C' ? 2.0 * o.K : o.K;
    const double rLo = exerciseResidual(o, lo);
    for (int k = 0; o.kind == 'C' && !(exerciseResidual(o, hi) * rLo <= 0.0); ++k) {
        if (k == 200) return std::numeric_limits<double>::quiet_NaN();
        hi *= 2.0;
    }
    if (!(exerciseResidual(o, hi) * rLo <= 0.0)) return std::numeric_limits<double>::quiet_NaN();
    for (int k = 0; k < 200 && hi - lo > 1e-12 * o.K; ++k) {
        const double middle = 0.5 * (lo + hi);
        (exerciseResidual(o, middle) * rLo > 0.0 ? lo : hi) = middle;
    }
    return 0.5 * (lo + hi);
}

// The critical price from the spot, as the approximation has always searched it, unless that search
// settles on a stationary point of R^2 that is no root of R (it does from spots far in the money):
// then from the strike, and from twice or half of it, and failing those by bisection. A condition
// with no root is an error.
double quadraticCriticalPrice(const AmericanOptionParameters& o, double S, int iterationLimit, double tolerance) {
    // The search stops on its step size with differences of step K/1000, which leaves residuals of
    // some 1e-6 K at a root; a stationary point that is no root leaves one of the order of K, or,
    // with little interest to earn, a small one with no change of sign around it.
    const double allowed = 1e-3 * o.K;
    double found = std::numeric_limits<double>::quiet_NaN();
    for (double start : {S, o.K, o.kind == 'C' ? 2.0 * o.K : 0.5 * o.K}) {
        found = criticalPriceSearch(o, {start, tolerance, iterationLimit});
        if (found > 0.0 && std::isfinite(found) && std::fabs(exerciseResidual(o, found)) <= allowed &&
            bracketsRoot(o, found))
            return found;
    }
    const double bisected = bisectedCriticalPrice(o);
    if (bisected > 0.0 && std::isfinite(bisected) && std::fabs(exerciseResidual(o, bisected)) <= 1e-6 * o.K)
        return bisected;
    KEZ_FAIL("no critical exercise price for the American ", o.kind == 'C' ? "call" : "put", " of strike ", o.K,
             " (the search ended at ", found, ")");
}

} // namespace

double AmericanQuadraticApproximation(double S, double K, double r, double q, double sigma, double T, int phi,
                                      int iterationLimit, double tolerance, double) {
    if (std::isnan(S) || std::isnan(K) || std::isnan(r) || std::isnan(q) || std::isnan(sigma) || std::isnan(T))
        return std::numeric_limits<double>::quiet_NaN();
    if (phi != 1 && phi != -1) KEZ_FAIL("option type must be 1 (call) or -1 (put), not ", phi);
    const double f = phi;
    // Exercising a put early earns the interest r K on the strike and gives up the yield q S of the
    // asset; where r K - q S <= 0 at every spot below the strike (r <= 0 and r <= q) the discounted
    // exercise value is a submartingale, waiting never loses, and the American put is the European
    // one. The call mirrors it (it earns q S - r K): q <= 0 and q <= r. At a rate not above 0
    // otherwise (a put with q < r <= 0, a call with r < 0 < q - r) early exercise can pay, possibly
    // between two boundaries, which the approximation's single boundary does not cover (and the put's
    // form divides by r): an error, not the European value.
    if (phi == -1 && r <= 0.0 && r <= q) return BlackScholesApprox(S, K, r, q, sigma, T, -1);
    if (phi == 1 && q <= 0.0 && q <= r) return BlackScholesApprox(S, K, r, q, sigma, T, 1);
    if (r < 0.0 || (phi == -1 && r == 0.0))
        KEZ_FAIL("the Ju-Zhong approximation needs a positive rate for early exercise (r = ", r, ", q = ", q, ")");

    const AmericanOptionParameters option{K, r, q, sigma, T, phi == 1 ? 'C' : 'P'};
    const double Sstar = quadraticCriticalPrice(option, S, iterationLimit, tolerance);

    const double sigma2 = sigma * sigma;
    const double sT = sigma * std::sqrt(T);
    const double h = -std::expm1(-r * T);
    const double alpha = 2.0 * r / sigma2;
    const double b = r - q;
    const double beta = 2.0 * b / sigma2;
    const double VEstar = BlackScholesApprox(Sstar, K, r, q, sigma, T, phi);
    const double A = f * (Sstar - K) - VEstar;
    const double d1 = (std::log(Sstar / K) + (b + sigma2 / 2.0) * T) / sT;

    double lambda, B, C;
    if (r != 0.0 || phi != 1) {
        const double s = std::sqrt((beta - 1.0) * (beta - 1.0) + 4.0 * alpha / h);
        lambda = (f * s + 1.0 - beta) / 2.0;
        const double lambdaPrime = -f * alpha / (h * h * s);
        const double growth = std::exp(b * T);
        const double D = Sstar * gaussianDensity(d1) * sigma * growth / (2.0 * r * std::sqrt(T)) -
                         f * q * Sstar * logisticNormalCdf(f * d1) * growth / r +
                         f * K * logisticNormalCdf(f * (d1 - sT));
        const double denominator = 2.0 * lambda + beta - 1.0;
        B = (1.0 - h) * alpha * lambdaPrime / (2.0 * denominator);
        C = -((1.0 - h) * alpha / denominator) * (D / A + 1.0 / h + lambdaPrime / denominator);
    } else {
        const double s = std::sqrt(8.0 / (sigma2 * T) + (beta - 1.0) * (beta - 1.0));
        lambda = (s + 1.0 - beta) / 2.0;
        const double sigma4T2s2 = sigma2 * sigma2 * T * T * s * s;
        B = -2.0 / sigma4T2s2;
        const double yieldDiscount = std::exp(-q * T);
        // The limit r -> 0 of the general form: alpha D / A tends to (S* n(d1) e^(-qT) / (sigma sqrt T)
        // - 2 q S* N(d1) e^(-qT) / sigma^2) / A (the yield term once lacked its 1 / (sigma^2 A), which
        // doubled the premium of a call at a zero rate).
        C = -(1.0 / s) * ((Sstar * gaussianDensity(d1) * yieldDiscount / sT -
                           2.0 * q * Sstar * yieldDiscount * logisticNormalCdf(d1) / sigma2) / A +
                          2.0 / (sigma2 * T) - 4.0 / sigma4T2s2);
    }

    if (f * (Sstar - S) > 0.0) {
        const double x = std::log(S / Sstar);
        // The approximated premium can fall short far in the money (a call with a long expiry and a
        // yield); the American value is never below immediate exercise.
        return std::max(BlackScholesApprox(S, K, r, q, sigma, T, phi) +
                            A * std::pow(S / Sstar, lambda) / (1.0 - (B * x * x + C * x)),
                        f * (S - K));
    }
    return f * (S - K);
}

} // namespace kez
