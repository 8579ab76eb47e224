#include "kez/rateoptions/SabrCalibration.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include <nlopt.h>

#include "kez/math/ClosedForm.hpp"
#include "kez/math/NormalDistribution.hpp"

namespace kez {

namespace {

// (F K)^(b/2) with the common exponents exact and cheap.
double halfPower(double x, double b) {
    if (b == 0.0) return 1.0;
    if (b == 1.0) return std::sqrt(x);
    if (b == 0.5) return std::sqrt(std::sqrt(x));
    return std::pow(x, b / 2.0);
}

// What the expansion needs of one strike that does not depend on alpha, rho or nu.
struct StrikeParts {
    bool atm;
    double invM;     // 1 / F^b at the money, 1 / (F K)^(b/2) otherwise
    double mL;       // m ln(F / K)
    double invDenom; // 1 / (m (1 + b² L² / 24 + b⁴ L⁴ / 1920)), or 1 / m at the money
};

StrikeParts partsOf(double K, double F, double beta) {
    const double b = 1.0 - beta;
    StrikeParts p;
    p.atm = std::fabs(K - F) < 1e-7;
    if (p.atm) {
        const double m = b == 1.0 ? F : halfPower(F * F, b);
        p.invM = 1.0 / m;
        p.mL = 0.0;
        p.invDenom = p.invM;
    } else {
        const double L = std::log(F / K);
        const double m = halfPower(F * K, b);
        const double b2L2 = b * b * L * L;
        p.invM = 1.0 / m;
        p.mL = m * L;
        p.invDenom = 1.0 / (m * (1.0 + b2L2 / 24.0 + b2L2 * b2L2 / 1920.0));
    }
    return p;
}

// What the expansion needs of alpha, rho, nu and beta, the same for every strike.
struct ParameterParts {
    double a, v, rho, c;
    double vOverA;       // z per unit of m L
    double invOneMinusRho;
    double c0, c1, c2;   // the time correction is c0 + c1 / m + c2 / m²
};

ParameterParts parametersOf(double T, double alpha, double rho, double nu, double beta) {
    ParameterParts q;
    q.a = std::max(alpha, 1e-10);
    q.v = std::max(nu, 1e-10);
    q.rho = rho;
    q.c = 2.0 - 3.0 * rho * rho;
    const double b = 1.0 - beta;
    q.vOverA = q.v / q.a;
    q.invOneMinusRho = 1.0 / (1.0 - rho);
    q.c0 = 1.0 + T * (q.c * q.v * q.v / 24.0);
    q.c1 = T * (rho * beta * q.v * q.a / 4.0);
    q.c2 = T * (b * b * q.a * q.a / 24.0);
    return q;
}

inline double sabrFromParts(const StrikeParts& p, const ParameterParts& q) {
    const double correction = q.c0 + (q.c1 + q.c2 * p.invM) * p.invM;
    if (p.atm) return q.a * p.invM * correction;
    const double z = p.mL * q.vOverA;
    double zOverX;
    if (std::fabs(z) < 1e-4) {
        // Near z = 0 the logarithm below loses every digit (and reaches 0 / 0 for a vanishing
        // vol-of-vol); its series is exact to O(z^3) there.
        zOverX = 1.0 - 0.5 * q.rho * z + q.c * z * z / 12.0;
    } else {
        const double root = std::sqrt(1.0 - 2.0 * q.rho * z + z * z);
        // Below z = rho the sum root + z - rho cancels (strikes far above the forward reach 0 and
        // a zero volatility); there it is written as (1 - rho^2) / (root - z + rho), which is exact.
        const double x = z >= q.rho ? std::log((root + z - q.rho) * q.invOneMinusRho)
                                    : std::log((1.0 + q.rho) / (root - z + q.rho));
        zOverX = z / x;
    }
    return zOverX * q.a * p.invDenom * correction;
}

// exp(u^2) erfc(u): erfc itself underflows beyond u = 26.5, where the wing prices still need it. The
// continued fraction of Laplace converges fast from u = 6 on; below that the product loses nothing.
double scaledErfc(double u) {
    if (u < 0.0) return 2.0 * std::exp(u * u) - scaledErfc(-u);
    if (u < 6.0) return std::exp(u * u) * std::erfc(u);
    constexpr double kTiny = 1e-300;
    double f = u, c = u, d = 0.0;
    for (int n = 1; n < 500; ++n) {
        const double a = 0.5 * n;
        d = u + a * d;
        d = 1.0 / (d == 0.0 ? kTiny : d);
        c = u + a / (c == 0.0 ? kTiny : c);
        const double delta = c * d;
        f *= delta;
        if (std::fabs(delta - 1.0) < 1e-16) break;
    }
    return 1.0 / (std::sqrt(M_PI) * f);
}

// ln of the out-of-the-money undiscounted Black price at total deviation s. With K phi(d2) = F phi(d1)
// the price is K exp(-d2^2 / 2) times half a difference of scaled erfc values, which stays finite
// where the price itself underflows.
double logOutOfMoneyBlack(double F, double K, double s) {
    const double x = std::log(F / K);
    const double w = F > K ? -1.0 : 1.0;
    const double d1 = x / s + 0.5 * s, d2 = d1 - s;
    const double difference = 0.5 * w * (scaledErfc(-w * d1 * M_SQRT1_2) - scaledErfc(-w * d2 * M_SQRT1_2));
    return std::log(K) - 0.5 * d2 * d2 + std::log(difference);
}

// 1 - z R(z), R the Mills ratio: the out-of-the-money Bachelier price over sd phi(z). Far out the
// difference cancels, and its asymptotic series takes over.
double bachelierWingFactor(double z) {
    if (z < 15.0) return 1.0 - z * std::sqrt(M_PI / 2.0) * scaledErfc(z * M_SQRT1_2);
    const double inv = 1.0 / (z * z);
    double term = inv, sum = 0.0;
    for (int k = 1; k <= 40; ++k) {
        sum += term;
        const double next = -term * (2 * k + 1) * inv;
        if (std::fabs(next) < 1e-17 * sum) break;
        term = next;
    }
    return sum;
}

// The normal volatility of an out-of-the-money Black price too small for a bisection on prices:
// Newton on ln(price) in ln(volatility), whose slope 1 / bachelierWingFactor is known exactly,
// bracketed so that a step that leaves the bracket bisects instead.
double wingNormalVol(double sigmaB, double F, double K, double T) {
    constexpr const char* kNoSolution = "Could not solve using bisection method!";
    const double rootT = std::sqrt(T);
    const double target = logOutOfMoneyBlack(F, K, sigmaB * rootT);
    if (!std::isfinite(target)) throw kNoSolution;
    const double gap = std::fabs(F - K);
    const auto logBachelier = [&](double y, double* slope) {
        const double sd = std::exp(y) * rootT;
        const double z = gap / sd;
        const double g = bachelierWingFactor(z);
        if (slope != nullptr) *slope = 1.0 / g;
        return std::log(sd) - 0.5 * z * z - 0.5 * std::log(2.0 * M_PI) + std::log(g);
    };
    // ln(price) ~ -z^2 / 2 gives the first guess; the bracket grows from it by factors of 2.
    const double z0 = target < 0.0 ? std::sqrt(-2.0 * target) : 1.0;
    double y = std::log(gap / (z0 * rootT));
    double lo = y - M_LN2, hi = y + M_LN2;
    for (int k = 0; logBachelier(lo, nullptr) > target; ++k) {
        if (k == 200) throw kNoSolution;
        lo -= M_LN2;
    }
    for (int k = 0; logBachelier(hi, nullptr) < target; ++k) {
        if (k == 200) throw kNoSolution;
        hi += M_LN2;
    }
    double miss = 0.0;
    for (int step = 0; step < 200; ++step) {
        double slope = 0.0;
        miss = logBachelier(y, &slope) - target;
        if (miss == 0.0) break;
        if (miss < 0.0)
            lo = y;
        else
            hi = y;
        double next = y - miss / slope;
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        const double moved = std::fabs(next - y);
        y = next;
        if (moved <= 1e-15 || hi - lo <= 1e-15) break;
    }
    miss = logBachelier(y, nullptr) - target;
    // A relative miss of the price moves the volatility by less than itself (the slope is at least 1).
    if (!(std::fabs(miss) <= 1e-11 * std::max(1.0, std::fabs(target)))) throw kNoSolution;
    return std::exp(y);
}

} // namespace

double sabrLognormalVol(double K, double F, double T, double alpha, double rho, double nu, double beta) {
    // The floors of alpha and nu would turn -inf into a finite smile, and the expansion has no
    // meaning before the valuation date.
    if (alpha == -std::numeric_limits<double>::infinity() || nu == -std::numeric_limits<double>::infinity() ||
        T < 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    return sabrFromParts(partsOf(K, F, beta), parametersOf(T, alpha, rho, nu, beta));
}

double sabrVolatility(double K, double F, double T, double alpha, double rho, double nu, double beta, double shift,
                      bool normal) {
    const double Fs = F + shift, Ks = K + shift;
    const double sigma = sabrLognormalVol(Ks, Fs, T, alpha, rho, nu, beta);
    return normal ? lognormalToNormalVol(sigma, Fs, Ks, T) : sigma;
}

double lognormalToNormalVol(double sigmaB, double F, double K, double T) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (std::isnan(sigmaB) || std::isnan(F) || std::isnan(K) || std::isnan(T)) return nan;
    if (!(F > 0.0) || !(K > 0.0) || T < 0.0) return nan;
    const double L = std::log(F / K);
    // Hagan's expansion: the first guess, and exact in the limit of no time or no volatility.
    const double s2T = sigmaB * sigmaB * T;
    const double D = 1.0 + s2T * s2T / 5760.0;
    double guess;
    if (std::fabs((F - K) / K) < 0.001)
        guess = std::sqrt(F * K) * sigmaB * (1.0 + L * L / 24.0) / (s2T / 24.0 + D);
    else
        guess = (F - K) / L * sigmaB / ((1.0 - L * L / 120.0) * s2T / 24.0 + D);
    // The system's one failure text for a conversion that finds no volatility; a negative expansion
    // volatility has no Black price to match.
    constexpr const char* kNoSolution = "Could not solve using bisection method!";
    constexpr double kWingPrice = 1e-20;
    if (sigmaB < 0.0 || !std::isfinite(s2T)) throw kNoSolution;
    if (s2T == 0.0) return guess;

    // The out-of-the-money side: parity is the same in both models, and its price is time value
    // alone, which fixes the volatility to the last digits where the in-the-money price would
    // carry the intrinsic value's rounding.
    const int w = F > K ? -1 : 1;
    const double target = BlackFormula(F, K, sigmaB, T, w);
    // Far in the wing the price underflows, or keeps too few digits for an absolute residual to
    // fix the volatility; there the inversion runs on logarithms.
    if (!(target >= kWingPrice) && sigmaB > 0.0 && F != K) return wingNormalVol(sigmaB, F, K, T);
    if (!(target > 0.0)) throw kNoSolution;
    // Bachelier's price with the density's exact constant: the library's pricer keeps pi to ten digits,
    // which would hold every volatility 6.5e-11 relative away from the one that meets the price.
    constexpr double kInvSqrt2Pi = 0.398942280401432677939946059934;
    const double rootT = std::sqrt(T);
    const auto bachelier = [&](double s) {
        const double sd = s * rootT;
        if (!(sd > 0.0)) return std::max(w * (F - K), 0.0);
        const double d = (F - K) / sd;
        return w * (F - K) * 0.5 * std::erfc(-w * d * M_SQRT1_2) + sd * std::exp(-0.5 * d * d) * kInvSqrt2Pi;
    };
    const auto residual = [&](double s) { return bachelier(s) - target; };

    // The Bachelier price rises in the volatility from 0 at no volatility: [lo, hi] brackets the root
    // and every Newton step that would leave it is replaced by a bisection.
    double lo = 0.0, hi = std::max(guess, 1e-12);
    if (!(hi > 0.0) || !std::isfinite(hi)) hi = std::fabs(F - K) + sigmaB * std::sqrt(F * K);
    for (int k = 0; residual(hi) < 0.0; ++k) {
        if (k == 2000) throw kNoSolution;
        lo = hi;
        hi *= 2.0;
    }
    double sigma = std::min(std::max(guess, lo), hi);
    for (int step = 0; step < 400; ++step) {
        const double r = residual(sigma);
        if (r == 0.0) break;
        if (r < 0.0) lo = sigma;
        else hi = sigma;
        const double d = (F - K) / (sigma * rootT);
        const double vega = rootT * std::exp(-0.5 * d * d) * kInvSqrt2Pi;
        double next = sigma - r / vega;
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        const double moved = std::fabs(next - sigma);
        sigma = next;
        if (moved <= 4.0 * std::numeric_limits<double>::epsilon() * sigma ||
            hi - lo <= 4.0 * std::numeric_limits<double>::epsilon() * hi)
            break;
    }
    // The price's own rounding is a few ulps of its larger term; the root is held well inside that.
    const double scale = std::fabs(F - K) + sigma * std::sqrt(T);
    const double miss = residual(sigma);
    if (!(std::fabs(miss) <= 1e-12 * scale + 1e-12 * target))
        throw kNoSolution;
    return sigma;
}

double sabrVega(double K, double F, double T, double alpha, double rho, double nu, double beta, double shift,
                bool normal) {
    const double sigma = sabrVolatility(K, F, T, alpha, rho, nu, beta, shift, normal);
    const double S = F + shift, X = K + shift;
    if (S < 1e-10) throw " Options::d1 spot cannot be zero";
    const double sT = sigma * std::sqrt(T);
    const double d1 = std::log(S / X) / sT + sT / 2.0;
    return S * normalPdf(d1) * std::sqrt(T);
}

double sabrCalibrationObjective(unsigned /*dimension*/, const double* x, double* /*gradient*/, void* data) {
    const SabrFitData& d = *static_cast<const SabrFitData*>(data);
    const double beta = d.betaFree ? x[3] : d.beta;
    const ParameterParts q = parametersOf(d.expiry, x[0], x[1], x[2], beta);
    // With beta fixed the strikes' parts are the same at every evaluation.
    const StrikeParts* kept = d.betaFree ? nullptr : static_cast<const StrikeParts*>(d.parts);
    const double* market = d.marketVols.data();
    const double* weights = d.weights.data();
    double sum = 0.0;
    for (std::size_t i = 0, n = d.n > 0 ? static_cast<std::size_t>(d.n) : 0; i < n; ++i) {
        if (!(market[i] >= 1e-6)) continue;
        const double g = sabrFromParts(kept ? kept[i] : partsOf(d.strikes[i], d.forward, beta), q);
        double h = 1.0;
        if (d.penalty > 1.0) {
            if (g < d.volLower[i] || g > d.volUpper[i]) h = d.penalty;
        } else if (d.penalty < 1.0) {
            if (d.volLower[i] <= g && g <= d.volUpper[i]) h = d.penalty;
        }
        const double e = g - market[i];
        sum += h * weights[i] * e * e;
    }
    return sum;
}

namespace IROVolSurface {

namespace {

const char* const kSabrWhere = "IROVolSurface::CalibrationSABR";

std::string located(const std::string& text, int line) {
    return text + "\n(Location: Line " + std::to_string(line) + ").";
}

struct Optimiser {
    nlopt_opt opt;
    explicit Optimiser(unsigned dimension) : opt(nlopt_create(NLOPT_LN_BOBYQA, dimension)) {}
    ~Optimiser() {
        if (opt) nlopt_destroy(opt);
    }
    Optimiser(const Optimiser&) = delete;
    Optimiser& operator=(const Optimiser&) = delete;
};

double calibrate(double& alpha, double& rho, double& nu, double& beta, int n, const std::vector<double>& strikes,
                 const std::vector<double>& marketVols, double forward, double expiry, double xTolerance,
                 double fTolerance, int maxEvaluations, const std::vector<double>& startValues,
                 const std::vector<double>& weighting, double penalty, const std::vector<double>& volLower,
                 const std::vector<double>& volUpper) {
    if (penalty <= 0.0) throw located("Penalty must be strict positive.", 353);
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (penalty != 1.0 && (count != volLower.size() || count != volUpper.size()))
        throw located("Wrong size of VolLB or VolUB", 354);
    // The objective reads n entries of each list, and the start values as many as it solves for.
    if (n < 0 || strikes.size() < count || marketVols.size() < count)
        throw std::string("Strike or volatility list shorter than the strike count");
    // A quote below 1e-6 is a missing one; any other must be a volatility the expansion can reach.
    std::size_t quoted = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double v = marketVols[i];
        if (std::isnan(v) || std::isinf(v))
            throw "Market volatility " + std::to_string(i) + " is not a finite number";
        if (v < 0.0) throw "Market volatility " + std::to_string(i) + " (" + std::to_string(v) + ") is negative";
        if (v < 1e-6) continue;
        ++quoted;
        if (!(strikes[i] > 0.0) || std::isinf(strikes[i]))
            throw "Strike " + std::to_string(i) + " (" + std::to_string(strikes[i]) +
                ") is not above zero: the lognormal SABR smile has no volatility there";
    }
    if (quoted == 0) throw std::string("No market volatility to fit: every one is missing (below 1e-6)");
    if (!(forward > 0.0) || std::isinf(forward))
        throw "The forward " + std::to_string(forward) +
            " is not above zero: the lognormal SABR smile has no volatility there";
    if (!(expiry >= 0.0) || std::isinf(expiry))
        throw "The expiry time " + std::to_string(expiry) + " is not a time";

    SabrFitData data;
    data.n = static_cast<int>(count);
    data.strikes.assign(strikes.begin(), strikes.begin() + static_cast<std::ptrdiff_t>(count));
    data.marketVols.assign(marketVols.begin(), marketVols.begin() + static_cast<std::ptrdiff_t>(count));
    data.forward = forward;
    data.expiry = expiry;
    data.penalty = penalty;
    data.volLower = volLower;
    data.volUpper = volUpper;

    data.weights.assign(count, 1.0);
    const double a = weighting.empty() ? 0.0 : weighting[0];
    const double base = std::max(1.0, weighting.size() > 1 ? weighting[1] : 1.0);
    if (std::fabs(a) > 1e-6 && count >= 1 && forward > 1e-4)
        for (std::size_t i = 0; i < count; ++i)
            data.weights[i] = std::exp(-a * std::fabs(data.strikes[i] - forward) / forward) + base;
    if (std::fabs(a) > 1e-6 && count >= 1) {
        double total = 0.0;
        for (double w : data.weights) total += w;
        for (double& w : data.weights) w *= static_cast<double>(count) / total;
    }

    data.betaFree = beta < 0.0;
    data.beta = beta;
    std::vector<StrikeParts> parts;
    parts.reserve(count);
    if (!data.betaFree) {
        for (std::size_t i = 0; i < count; ++i) parts.push_back(partsOf(data.strikes[i], forward, beta));
        data.parts = parts.data();
    }
    const unsigned dimension = data.betaFree ? 4u : 3u;
    if (startValues.size() < dimension) throw std::string("Too few start values for the SABR parameters");

    const double lower[4] = {1e-5, -0.999, 1e-4, 0.0};
    const double upper[4] = {10.0, 0.999, 20.0, 1.0};
    double x[4] = {startValues[0], startValues[1], startValues[2], data.betaFree ? startValues[3] : 0.0};

    Optimiser o(dimension);
    if (!o.opt) throw std::string("The optimizer failed. Please double check the inputs");
    nlopt_set_min_objective(o.opt, &sabrCalibrationObjective, &data);
    nlopt_set_lower_bounds(o.opt, lower);
    nlopt_set_upper_bounds(o.opt, upper);
    nlopt_set_xtol_rel(o.opt, xTolerance);
    nlopt_set_ftol_abs(o.opt, fTolerance);
    nlopt_set_maxeval(o.opt, maxEvaluations);
    double value = 0.0;
    const nlopt_result result = nlopt_optimize(o.opt, x, &value);
    // A NaN or infinite objective (a smile the expansion cannot reach) is no fit, whatever the code says.
    if (result < 0 || !std::isfinite(value) || !std::isfinite(x[0]) || !std::isfinite(x[1]) || !std::isfinite(x[2]) ||
        !std::isfinite(x[3]))
        throw std::string("The optimizer failed. Please double check the inputs");

    alpha = x[0];
    rho = x[1];
    nu = x[2];
    if (data.betaFree) beta = x[3];
    return value;
}

} // namespace

double CalibrationSABR(double& alpha, double& rho, double& nu, double& beta, int n, const std::vector<double>& strikes,
                       const std::vector<double>& marketVols, double forward, double expiry, double xTolerance,
                       double fTolerance, int maxEvaluations, const std::vector<double>& startValues,
                       const std::vector<double>& weighting, double penalty, const std::vector<double>& volLower,
                       const std::vector<double>& volUpper) {
    try {
        return calibrate(alpha, rho, nu, beta, n, strikes, marketVols, forward, expiry, xTolerance, fTolerance,
                         maxEvaluations, startValues, weighting, penalty, volLower, volUpper);
    } catch (const std::string& text) {
        throw text + "<-" + kSabrWhere + ". ";
    } catch (const char* text) {
        throw std::string(text) + "<-" + kSabrWhere + ". ";
    } catch (const std::exception& e) {
        throw std::string(e.what()) + "<-" + kSabrWhere + ". ";
    } catch (...) {
        throw std::string("Unknown exception. Probably accessing outside an array boundary.<-") + kSabrWhere + ". ";
    }
}

} // namespace IROVolSurface

} // namespace kez
