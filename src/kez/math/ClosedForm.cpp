#include "kez/math/ClosedForm.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <random>

#include "kez/core/Error.hpp"
#include "kez/math/Payoffs.hpp"
#include "kez/math/NormalDistribution.hpp"

namespace kez {

namespace {

// The time-scaled drift exponent shared by d1 and the barrier terms C and D.
double muScaled(double b, double sigma, double T, double T2) {
    return (b * T2 - sigma * sigma * T / 2.0) / (sigma * sigma * T);
}

constexpr double kSqrtPi = 1.7724538509055160273;
constexpr double kLn2 = 0.69314718055994530942;

// sqrt(pi) * exp(z^2) * erfc(z) by its continued fraction, for large z where erfc underflows.
double erfcContinuedFraction(double z) {
    double f = z;
    for (int k = 24; k >= 1; --k) f = z + (0.5 * k) / f;
    return f;
}

// ln erfc(x), finite far beyond the point where erfc itself underflows.
double logErfc(double x) {
    if (!(x >= 26.0)) return std::log(std::erfc(x));
    return -x * x - std::log(kSqrtPi) - std::log(erfcContinuedFraction(x));
}

// ln N(z): the hit values multiply tail probabilities by exponentials that may be far beyond the
// range of a double, so both are carried as logarithms until the product is formed.
double logNormalCdf(double z) {
    if (z < 0.0) return logErfc(-z * 0.7071067811865476) - kLn2;
    return std::log1p(-0.5 * std::erfc(z * 0.7071067811865476));
}

// factor * base^power * N(z), formed in logarithms: for a small volatility the power overflows
// exactly where the tail probability underflows, and their plain product would be inf * 0.
double powerTimesCdf(double factor, double base, double power, double z) {
    return factor * std::exp(power * std::log(base) + logNormalCdf(z));
}

} // namespace

double Options::d1(double S, double L, double b, double sigma, double T, double T2) {
    if (S < 1e-10) throw " Options::d1 spot cannot be zero";
    const double s = sigma * std::sqrt(T);
    return std::log(S / L) / s + (1.0 + muScaled(b, sigma, T, T2)) * s;
}

// --- Generalized Black-Scholes family ----------------------------------------------------------

double AssetOrNothing(double S, double L, double r, double b, double sigma, double T, double T2, double,
                      double phi) {
    return S * std::exp((b - r) * T2) * normalCdf(phi * Options::d1(S, L, b, sigma, T, T2));
}

double CashOrNothing(double S, double L, double r, double b, double sigma, double T, double T2, double,
                     double phi) {
    return std::exp(-r * T2) * normalCdf(phi * (Options::d1(S, L, b, sigma, T, T2) - sigma * std::sqrt(T)));
}

double GeneralizedBlackScholes(double S, double K, double r, double b, double sigma, double T, double T2,
                               double ignored, double phi) {
    // The floor must not turn a NaN volatility into a clean zero-volatility price.
    const double vol = sigma > 1e-10 || std::isnan(sigma) ? sigma : 1e-10;
    return phi * (AssetOrNothing(S, K, r, b, vol, T, T2, ignored, phi) -
                  K * CashOrNothing(S, K, r, b, vol, T, T2, ignored, phi));
}

double BlackScholesCall(double S, double K, double r, double b, double sigma, double T, double T2) {
    if (T < 1e-10) return CallPayoff(S, K);
    return GeneralizedBlackScholes(S, K, r, b, sigma, T, T2, 0.0, 1.0);
}

double BlackScholesPut(double S, double K, double r, double b, double sigma, double T, double T2) {
    if (T < 1e-10) return PutPayoff(S, K);
    return GeneralizedBlackScholes(S, K, r, b, sigma, T, T2, 0.0, -1.0);
}

double GeneralizedBlackScholesVega(double S, double K, double r, double b, double sigma, double T, double T2) {
    return S * std::exp((b - r) * T2) * normalPdf(Options::d1(S, K, b, sigma, T, T2)) * std::sqrt(T);
}

double AssetOrNothingAtLevel(double S, double, double H, double r, double b, double sigma, double T, double T2,
                             double, double phi) {
    return S * std::exp((b - r) * T2) * normalCdf(phi * Options::d1(S, H, b, sigma, T, T2));
}

// --- Single-barrier terms ----------------------------------------------------------------------

double BarrierTermAB(double S, double K, double L, double r, double b, double sigma, double T, double T2, double,
                     double phi) {
    const double s = sigma * std::sqrt(T);
    const double x = Options::d1(S, L, b, sigma, T, T2);
    return phi * S * std::exp((b - r) * T2) * normalCdf(phi * x) - phi * K * std::exp(-r * T2) * normalCdf(phi * (x - s));
}

double BarrierTermCAsset(double S, double K, double H, double r, double b, double sigma, double T, double T2,
                         double eta, double) {
    const double mu = muScaled(b, sigma, T, T2);
    // ln(H^2 / (S K)) as ln(H / (S K / H)): H * H as the first ratio term falls under d1's zero-spot
    // guard for any barrier below 1e-5, where the barrier itself is a valid level.
    const double y1 = Options::d1(H, S * K / H, b, sigma, T, T2);
    return powerTimesCdf(S * std::exp((b - r) * T2), H / S, 2.0 * (mu + 1.0), eta * y1);
}

double BarrierTermC(double S, double K, double H, double r, double b, double sigma, double T, double T2, double eta,
                    double phi) {
    const double s = sigma * std::sqrt(T);
    const double mu = muScaled(b, sigma, T, T2);
    // ln(H^2 / (S K)) as ln(H / (S K / H)): H * H as the first ratio term falls under d1's zero-spot
    // guard for any barrier below 1e-5, where the barrier itself is a valid level.
    const double y1 = Options::d1(H, S * K / H, b, sigma, T, T2);
    return phi * (powerTimesCdf(S * std::exp((b - r) * T2), H / S, 2.0 * (mu + 1.0), eta * y1) -
                  powerTimesCdf(K * std::exp(-r * T2), H / S, 2.0 * mu, eta * (y1 - s)));
}

double BarrierTermDAsset(double S, double, double H, double r, double b, double sigma, double T, double T2,
                         double eta, double) {
    const double mu = muScaled(b, sigma, T, T2);
    const double y2 = Options::d1(H, S, b, sigma, T, T2);
    return powerTimesCdf(S * std::exp((b - r) * T2), H / S, 2.0 * (mu + 1.0), eta * y2);
}

double BarrierTermD(double S, double K, double H, double r, double b, double sigma, double T, double T2, double eta,
                    double phi) {
    const double s = sigma * std::sqrt(T);
    const double mu = muScaled(b, sigma, T, T2);
    const double y2 = Options::d1(H, S, b, sigma, T, T2);
    return phi * (powerTimesCdf(S * std::exp((b - r) * T2), H / S, 2.0 * (mu + 1.0), eta * y2) -
                  powerTimesCdf(K * std::exp(-r * T2), H / S, 2.0 * mu, eta * (y2 - s)));
}

double BarrierTermE(double S, double, double H, double r, double b, double sigma, double T, double T2, double eta,
                    double) {
    const double s = sigma * std::sqrt(T);
    // Unlike C and D, the exponent here is not time-scaled: E differs from them when T2 != T.
    const double mu0 = (b - sigma * sigma / 2.0) / (sigma * sigma);
    const double x2 = Options::d1(S, H, b, sigma, T, T2);
    const double y2 = Options::d1(H, S, b, sigma, T, T2);
    return std::exp(-r * T2) *
           (normalCdf(eta * (x2 - s)) - powerTimesCdf(1.0, H / S, 2.0 * mu0, eta * (y2 - s)));
}

namespace {

// The driftless finite-horizon passage transform I(d) = E[exp(-rho * tau_d); tau_d <= T] of a
// Brownian motion with volatility sigma to a level at distance d >= 0, rho = nu2 / (2 sigma^2).
// With drift m and discount rate r the hit value of a level at log-distance x is
// exp(m x / sigma^2) * I(|x|), nu2 = m^2 + 2 r sigma^2. nu2 < 0 happens for negative rates with a
// small drift; I is a function of nu2 alone and stays finite there, so that case takes the
// expansion of exp(-rho t) in powers of rho over the finite horizon instead of the square root.
class PassageTransform {
public:
    PassageTransform(double nu2, double sigma, double T)
        : m_nu2(nu2), m_sigma2(sigma * sigma), m_T(T), m_s(sigma * std::sqrt(T)),
          m_nu(nu2 >= 0.0 ? std::sqrt(nu2) : 0.0) {}

    // exp(logFactor) * I(d), each product formed from logarithms so that it is lost only when it
    // is itself negligible.
    double scaled(double d, double logFactor) const {
        if (m_nu2 >= 0.0) {
            const double k = m_nu * d / m_sigma2;
            const double drift = m_nu * m_T;
            return std::exp(logFactor - k + logNormalCdf((drift - d) / m_s)) +
                   std::exp(logFactor + k + logNormalCdf(-(d + drift) / m_s));
        }
        return std::exp(logFactor + logOfNegativeCase(d));
    }

    // The bound 2 N(-d/s) * max(1, exp(-rho T)) on I(d), in logs: the passage probability of the
    // driftless motion, with the largest growth a negative rho can give it.
    double logBound(double d) const {
        const double growth = m_nu2 < 0.0 ? -m_nu2 * m_T / (2.0 * m_sigma2) : 0.0;
        return kLn2 + logNormalCdf(-d / m_s) + growth;
    }

private:
    // I(d) = sum_j (|rho| T)^j / j! * K_j with K_j = (2/sqrt(pi)) int_{s0}^inf (s0/u)^(2j) exp(-u^2) du,
    // s0 = d / (s sqrt 2): K_0 = erfc(s0) and, by parts, K_j = (M K_0 - 2 s0^2 K_{j-1}) / (2j - 1)
    // with M = (2/sqrt(pi)) s0 exp(-s0^2) / erfc(s0). The ratios K_j / K_0 fall from 1 towards 0.
    double logOfNegativeCase(double d) const {
        const double x = -m_nu2 * m_T / (2.0 * m_sigma2);
        const double s0 = d / (m_s * 1.4142135623730951);
        const double logK0 = logErfc(s0);
        const double M = s0 < 26.0 ? 2.0 / kSqrtPi * s0 * std::exp(-s0 * s0) / std::erfc(s0)
                                   : 2.0 * s0 * erfcContinuedFraction(s0);
        double ratio = 1.0;
        double weight = 1.0;
        double sum = 1.0;
        for (int j = 1; j <= 600; ++j) {
            weight *= x / j;
            // Rounding in the recurrence must not carry a ratio outside its bounds.
            ratio = std::min(ratio, std::max(0.0, (M - 2.0 * s0 * s0 * ratio) / (2.0 * j - 1.0)));
            const double term = weight * ratio;
            sum += term;
            if (j > x && !(term > 1e-17 * sum)) break;
        }
        return logK0 + std::log(sum);
    }

    double m_nu2, m_sigma2, m_T, m_s, m_nu;
};

} // namespace

double BarrierTermF(double S, double, double H, double r, double b, double sigma, double T, double T2, double eta,
                    double) {
    const double s = sigma * std::sqrt(T);
    const double sigma2 = sigma * sigma;
    const double m = b * T2 / T - sigma2 / 2.0;
    const double mu = m / sigma2;
    const double lambda2 = (m * m + 2.0 * r * sigma2 * T2 / T) / (sigma2 * sigma2);
    const double d = std::log(H / S);
    if (!(lambda2 < 0.0)) {
        const double lambda = std::sqrt(lambda2);
        const double z = d / s + lambda * s;
        return std::exp((mu + lambda) * d + logNormalCdf(eta * z)) +
               std::exp((mu - lambda) * d + logNormalCdf(eta * z - 2.0 * eta * lambda * s));
    }
    // The value is even in lambda, so a negative lambda^2 has a real continuation: with the
    // direction pointing at the barrier it is the passage transform; pointing away, the same
    // expression equals 2 cosh(lambda d) - I(|d|), and cosh turns into cos.
    if (eta != 1.0 && eta != -1.0) return std::numeric_limits<double>::quiet_NaN();
    const PassageTransform passage(lambda2 * sigma2 * sigma2, sigma, T);
    const double towards = passage.scaled(std::fabs(d), mu * d);
    if (d == 0.0 || (eta > 0.0) == (d < 0.0)) return towards;
    return 2.0 * std::exp(mu * d) * std::cos(std::sqrt(-lambda2) * d) - towards;
}

// --- Double-barrier touch values ---------------------------------------------------------------

double BarrierHitValue(double x, double r, double m, double sigma, double T, double T2) {
    const double sigma2 = sigma * sigma;
    const PassageTransform passage(m * m + 2.0 * r * sigma2 * T2 / T, sigma, T);
    return passage.scaled(std::fabs(x), m * x / sigma2);
}

namespace {

// A corridor L < S < U in log coordinates over the volatility time T: the log-spot moves with
// drift m = b T2 / T - sigma^2/2 per unit of T and volatility sigma, and a payment at the hit is
// discounted at r T2 / T per unit of T. y0 = ln(S/L) is the distance to the lower barrier and
// Z = ln(U/L) the width.
//
// Two exact series serve it. The images of each barrier in the other give a sum of single-barrier
// passage transforms that converges fast when the corridor is wide against sigma sqrt(T); the sine
// eigenfunctions of the corridor give one that converges fast when it is narrow. Each is summed
// until the bound of what is left is below kNegligible of a unit payoff, so the answer does not
// depend on the units of the spot.
class Corridor {
public:
    Corridor(double S, double L, double U, double r, double b, double sigma, double T, double T2)
        : m_sigma2(sigma * sigma), m_T(T), m_m(b * T2 / T - m_sigma2 / 2.0), m_rate(r * T2 / T),
          m_rho(m_rate + m_m * m_m / (2.0 * m_sigma2)), m_Z(std::log(U / L)), m_y0(std::log(S / L)),
          m_lambda1(m_sigma2 * M_PI * M_PI / (2.0 * m_Z * m_Z)),
          m_passage(m_m * m_m + 2.0 * m_rate * m_sigma2, sigma, T) {
        // The eigenfunction series needs rho away from the poles -lambda_k of its stationary part,
        // which a negative rate can reach only for a wide corridor, where the images converge.
        m_eigen = m_sigma2 * T >= 0.5 * m_Z * m_Z && m_rho >= -0.5 * m_lambda1;
    }

    // Value of 1 paid when U is touched before L (upper) or L before U (lower), before T.
    double touch(bool upper) const { return m_eigen ? touchByEigenfunctions(upper) : touchByImages(upper); }

    // Probability that neither barrier is touched before T (to be called with a zero rate).
    double survival() const {
        if (!m_eigen) return 1.0 - touchByImages(true) - touchByImages(false);
        // (2/Z) sum_k sin(k pi y0/Z) beta_k (exp(-a y0) - (-1)^k exp(a (Z - y0))) exp(-mu_k T) / (a^2 + beta_k^2),
        // a = m / sigma^2, beta_k = k pi / Z: the killed density integrated over the corridor.
        const double a = m_m / m_sigma2;
        double sum = 0.0;
        for (int k = 1; k <= kMaxTerms; ++k) {
            const double beta = k * M_PI / m_Z;
            const double decay = (m_rho + m_lambda1 * k * k) * m_T;
            const double sign = (k % 2 == 0) ? 1.0 : -1.0;
            sum += std::sin(beta * m_y0) * beta / (a * a + beta * beta) *
                   (std::exp(-a * m_y0 - decay) - sign * std::exp(a * (m_Z - m_y0) - decay));
            if (tailNegligible(k, std::max(-a * m_y0, a * (m_Z - m_y0)))) break;
        }
        return 2.0 / m_Z * sum;
    }

private:
    static constexpr int kMaxTerms = 100000;
    static constexpr double kLogNegligible = -39.1439465808987777; // ln(1e-17)

    // With images at y = (2n+1)Z - y0 (upper) or 2nZ + y0 (lower) and their reflections.
    double touchByImages(bool upper) const {
        const double logFactor = upper ? m_m * (m_Z - m_y0) / m_sigma2 : -m_m * m_y0 / m_sigma2;
        const double near = upper ? m_Z - m_y0 : m_y0;
        const double far = upper ? m_Z + m_y0 : 2.0 * m_Z - m_y0;
        double sum = 0.0;
        for (int n = 0; n < kMaxTerms; ++n) {
            const double shift = 2.0 * n * m_Z;
            sum += m_passage.scaled(near + shift, logFactor) - m_passage.scaled(far + shift, logFactor);
            // I falls fast in the distance, so the bound of the next image bounds the rest.
            if (!(logFactor + m_passage.logBound(near + shift + 2.0 * m_Z) >= kLogNegligible)) break;
        }
        return sum;
    }

    // The stationary solution of the discounted problem, g(y) = S(y)/S(Z) with S = sinh, identity
    // or sin as rho is positive, zero or negative, less the transient sine series:
    // exp(logFactor) * [g(y) - sum_k c_k (sigma^2 k pi / Z^2) sin(k pi y0 / Z) exp(-mu_k T) / mu_k],
    // mu_k = rho + lambda_k, c_k = (-1)^(k+1) for the upper barrier and 1 for the lower, y = y0 or Z - y0.
    double touchByEigenfunctions(bool upper) const {
        const double logFactor = upper ? m_m * (m_Z - m_y0) / m_sigma2 : -m_m * m_y0 / m_sigma2;
        const double y = upper ? m_y0 : m_Z - m_y0;
        double stationary;
        if (m_rho > 0.0) {
            const double kappa = std::sqrt(2.0 * m_rho / m_sigma2);
            stationary = std::exp(logFactor - kappa * (m_Z - y)) * std::expm1(-2.0 * kappa * y) /
                         std::expm1(-2.0 * kappa * m_Z);
        } else if (m_rho == 0.0) {
            stationary = std::exp(logFactor) * y / m_Z;
        } else {
            const double omega = std::sqrt(-2.0 * m_rho / m_sigma2);
            stationary = std::exp(logFactor) * std::sin(omega * y) / std::sin(omega * m_Z);
        }
        double transient = 0.0;
        for (int k = 1; k <= kMaxTerms; ++k) {
            const double mu = m_rho + m_lambda1 * k * k;
            const double sign = (!upper || k % 2 == 1) ? 1.0 : -1.0;
            transient += sign * (m_sigma2 * k * M_PI / (m_Z * m_Z)) / mu * std::sin(k * M_PI * m_y0 / m_Z) *
                         std::exp(logFactor - mu * m_T);
            if (tailNegligible(k, logFactor)) break;
        }
        return stationary - transient;
    }

    // The terms after k are at most about exp(logFactor - mu_j T) each, j > k, and fall faster than
    // geometrically once mu_j T grows with j^2.
    bool tailNegligible(int k, double logFactor) const {
        const double next = (m_rho + m_lambda1 * (k + 1) * (k + 1)) * m_T;
        return !(logFactor - next >= kLogNegligible) && m_lambda1 * (k + 1) * m_T > 1.0;
    }

    double m_sigma2, m_T, m_m, m_rate, m_rho, m_Z, m_y0, m_lambda1;
    PassageTransform m_passage;
    bool m_eigen = false;
};

bool anyIsNaN(std::initializer_list<double> values) {
    for (double v : values)
        if (std::isnan(v)) return true;
    return false;
}

// Outside the corridor the barrier on that side is already touched.
double barrierTouch(bool upper, double S, double L, double U, double r, double b, double sigma, double T, double T2) {
    if (anyIsNaN({S, L, U, r, b, sigma, T, T2}) || !(L < U)) return std::numeric_limits<double>::quiet_NaN();
    if (S <= L) return upper ? 0.0 : 1.0;
    if (S >= U) return upper ? 1.0 : 0.0;
    return Corridor(S, L, U, r, b, sigma, T, T2).touch(upper);
}

} // namespace

double UpperBarrierHitSeries(double S, double L, double U, double r, double b, double sigma, double T, double T2) {
    return barrierTouch(true, S, L, U, r, b, sigma, T, T2);
}

double LowerBarrierHitSeries(double S, double L, double U, double r, double b, double sigma, double T, double T2) {
    return barrierTouch(false, S, L, U, r, b, sigma, T, T2);
}

double DoubleOneTouch(double S, double L, double U, double amountAtL, double amountAtU, double r, double b,
                      double sigma, double T, double T2) {
    if (T < 1e-10) return DigitalPayoffBelow(S, L, amountAtL) + DigitalPayoffAbove(S, U, amountAtU);
    if (std::isnan(S) || std::isnan(L) || std::isnan(U)) return std::numeric_limits<double>::quiet_NaN();
    if (L >= S) return amountAtL;
    if (S >= U) return amountAtU;
    return amountAtU * UpperBarrierHitSeries(S, L, U, r, b, sigma, T, T2) +
           amountAtL * LowerBarrierHitSeries(S, L, U, r, b, sigma, T, T2);
}

double DoubleNoTouch(double S, double L, double U, double amount, double r, double b, double sigma, double T,
                     double T2) {
    // A NaN level would pass the corridor tests below and come out as a clean price.
    if (std::isnan(S) || std::isnan(L) || std::isnan(U)) return std::numeric_limits<double>::quiet_NaN();
    if (S <= L || S >= U) return 0.0;
    const double D = std::exp(-r * T2);
    if (T < 1e-10) return D * amount;
    if (anyIsNaN({b, sigma, T, T2})) return std::numeric_limits<double>::quiet_NaN();
    // With a zero rate the hit values are touch probabilities rather than discounted values.
    // A probability: the alternating series may round a certain knock-out a hair below 0.
    const double survival = Corridor(S, L, U, 0.0, b, sigma, T, T2).survival();
    return D * amount * std::min(std::max(survival, 0.0), 1.0);
}

// --- Undiscounted and normal-model formulas ----------------------------------------------------

double BlackFormula(double F, double K, double sigma, double T, int w) {
    const double s = sigma * std::sqrt(T);
    const double d1 = (std::log(F / K) + s * s / 2.0) / s;
    return w * (F * normalCdfByErfc(w * d1) - K * normalCdfByErfc(w * (d1 - s)));
}

double BachelierPrice(double F, double K, double sigma, double T, int w) {
    const double s = sigma * std::sqrt(T);
    if (s <= 0.0) return CallPayoff(w * (F - K), 0.0);
    const double d = (F - K) / s;
    return w * (F - K) * normalCdfByErfc(w * d) + s * normalPdf(d);
}

double BachelierVega(double F, double K, double sigma, double T) {
    if (T <= 0.0) return 0.0;
    return std::sqrt(T) * normalPdf((F - K) / (sigma * std::sqrt(T)));
}

// --- Approximations and the American critical price --------------------------------------------

double logisticNormalCdf(double x) {
    // The polynomial in the exponent turns back beyond |x| = 7.96 (its x^5 term takes over) and the
    // approximation would climb back to 1/2 and past it far in the tails; it is held at its
    // value there (about 1e-11 from 0 or 1), so that it stays a distribution function.
    constexpr double kTurn = 7.96;
    if (x > kTurn) x = kTurn;
    if (x < -kTurn) x = -kTurn;
    const double x3 = x * x * x;
    const double x5 = x3 * x * x;
    // 1.7724538509055159 = sqrt(pi).
    return 1.0 / (1.0 + std::exp(-1.7724538509055159 * (0.9 * x + 0.0418198 * x3 - 0.0004406 * x5)));
}

double gaussianDensity(double x) { return std::exp(-x * x / 2.0) / std::sqrt(6.28318); }

double BlackScholesApprox(double S, double K, double r, double q, double sigma, double T, int type) {
    if (type != 1 && type != -1) KEZ_FAIL("option type must be 1 (call) or -1 (put), not ", type);
    const double s = sigma * std::sqrt(T);
    const double d1 = (std::log(S / K) + (sigma * sigma / 2.0 + r - q) * T) / s;
    const double d2 = d1 - s;
    const double forwardAsset = S * std::exp(-q * T);
    const double discountedStrike = K * std::exp(-r * T);
    const double call = forwardAsset * logisticNormalCdf(d1) - discountedStrike * logisticNormalCdf(d2);
    return type == 1 ? call : call - forwardAsset + discountedStrike;
}

double criticalPriceSearch(const AmericanOptionParameters& o, const CriticalPriceSearchSettings& settings) {
    const double sigma2 = o.sigma * o.sigma;
    const double Nb = 2.0 * (o.r - o.q) / sigma2;
    // M / Kf with M = 2r/sigma^2 and Kf = 1 - exp(-rT) is 0/0 at r = 0; its limit there is 2/(sigma^2 T).
    const double rateOverKf = o.r == 0.0 ? 1.0 / o.T : -o.r / std::expm1(-o.r * o.T);
    const double h = std::sqrt((Nb - 1.0) * (Nb - 1.0) + 4.0 * (2.0 / sigma2) * rateOverKf);
    const double carryDiscount = std::exp(-o.q * o.T);
    const double rateDiscount = std::exp(-o.r * o.T);
    const double sT = o.sigma * std::sqrt(o.T);
    const double driftT = (sigma2 / 2.0 + o.r - o.q) * o.T;
    const bool call = o.kind == 'C';
    const double q2 = (1.0 - Nb + h) / 2.0;
    const double q1 = (1.0 - Nb - h) / 2.0;

    // The Black-Scholes value (with the logistic distribution) and the early-exercise term share
    // one logarithm and their distribution values; the discount factors are fixed for the search.
    const auto g = [&](double x) {
        if (x < 0.0) return 1e100;
        const double d1 = (std::log(x / o.K) + driftT) / sT;
        const double N1 = logisticNormalCdf(d1);
        const double value = x * carryDiscount * N1 - o.K * rateDiscount * logisticNormalCdf(d1 - sT);
        double residual;
        if (call) {
            residual = value + (1.0 - carryDiscount * N1) * x / q2 - x + o.K;
        } else {
            const double put = value - x * carryDiscount + o.K * rateDiscount;
            // The logistic distribution is symmetric: N(-d1) = 1 - N(d1), to rounding that this
            // term, one minus a discounted probability, does not feel.
            residual = put - (1.0 - carryDiscount * (1.0 - N1)) * x / q1 + x - o.K;
        }
        return residual * residual;
    };
    // The difference step scales with the strike, so that the search gives the same relative
    // answer in any unit of the underlying: 0.1 at a strike of 100.
    const double step = 1e-3 * std::fabs(o.K);
    // One Newton step on g from x: g'(x) and g''(x) by central differences of g and of g', with
    // g(x) evaluated once for both.
    const auto newton = [&](double x) {
        const double gm2 = g(x - 2.0 * step), gm = g(x - step), g0 = g(x), gp = g(x + step), gp2 = g(x + 2.0 * step);
        const double g1 = (gp - gm) * 0.5 / step;
        const double g1p = (gp2 - g0) * 0.5 / step;
        const double g1m = (g0 - gm2) * 0.5 / step;
        const double g2 = (g1p - g1m) * 0.5 / step;
        return x - g1 / g2;
    };

    double x = newton(settings.initialGuess);
    if (settings.iterationLimit > 0 && 1.5 * settings.tolerance > settings.tolerance) {
        int count = 0;
        double previous;
        do {
            previous = x;
            ++count;
            x = newton(x);
        } while (std::fabs(previous - x) > settings.tolerance && count < settings.iterationLimit);
    }
    return x;
}

// --- Path simulation ---------------------------------------------------------------------------

namespace {

// Standard normals by Marsaglia's polar method on uniforms built from the engine's raw output;
// the second value of each pair is kept for the next draw.
class PolarNormal {
public:
    explicit PolarNormal(std::mt19937& engine) : m_engine(engine) {}

    double operator()() {
        if (m_hasSaved) {
            m_hasSaved = false;
            return m_saved;
        }
        double x, y, r2;
        do {
            x = 2.0 * uniform() - 1.0;
            y = 2.0 * uniform() - 1.0;
            r2 = x * x + y * y;
        } while (r2 > 1.0 || r2 == 0.0);
        const double factor = std::sqrt(-2.0 * std::log(r2) / r2);
        m_saved = x * factor;
        m_hasSaved = true;
        return y * factor;
    }

private:
    // 53 random bits in [0, 1).
    double uniform() {
        const std::uint64_t high = m_engine() >> 5;
        const std::uint64_t low = m_engine() >> 6;
        return static_cast<double>(high * 67108864ULL + low) * (1.0 / 9007199254740992.0);
    }

    std::mt19937& m_engine;
    double m_saved = 0.0;
    bool m_hasSaved = false;
};

std::vector<std::vector<double>> simulate(double S0, double r, double q, double sigma, double T, int steps,
                                          int paths, std::uint32_t seed) {
    std::mt19937 engine(seed);
    PolarNormal normal(engine);
    std::vector<std::vector<double>> levels(static_cast<std::size_t>(steps) + 1,
                                            std::vector<double>(static_cast<std::size_t>(paths), S0));
    const double dt = T / steps;
    const double drift = (r - q - sigma * sigma / 2.0) * dt;
    const double diffusion = sigma * std::sqrt(dt);
    for (int i = 1; i <= steps; ++i)
        for (int j = 0; j < paths; ++j) levels[i][j] = levels[i - 1][j] * std::exp(drift + diffusion * normal());
    return levels;
}

void checkCounts(int steps, int paths) {
    if (steps < 0 || paths < 0) KEZ_FAIL_IN("kez::simulateGbmPaths", "steps (", steps, ") and paths (", paths,
                                            ") cannot be negative");
}

} // namespace

std::vector<std::vector<double>> simulateGbmPaths(double S0, double r, double q, double sigma, double T, int steps,
                                                  int paths) {
    checkCounts(steps, paths);
    std::random_device device;
    return simulate(S0, r, q, sigma, T, steps, paths, device());
}

std::vector<std::vector<double>> simulateGbmPaths(double S0, double r, double q, double sigma, double T, int steps,
                                                  int paths, std::uint32_t seed) {
    checkCounts(steps, paths);
    return simulate(S0, r, q, sigma, T, steps, paths, seed);
}

} // namespace kez
