#include "kez/math/ClosedForm.hpp"

#include <cmath>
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
    const double y1 = Options::d1(H * H, S * K, b, sigma, T, T2);
    return S * std::exp((b - r) * T2) * std::pow(H / S, 2.0 * (mu + 1.0)) * normalCdf(eta * y1);
}

double BarrierTermC(double S, double K, double H, double r, double b, double sigma, double T, double T2, double eta,
                    double phi) {
    const double s = sigma * std::sqrt(T);
    const double mu = muScaled(b, sigma, T, T2);
    const double y1 = Options::d1(H * H, S * K, b, sigma, T, T2);
    return phi * (S * std::exp((b - r) * T2) * std::pow(H / S, 2.0 * (mu + 1.0)) * normalCdf(eta * y1) -
                  K * std::exp(-r * T2) * std::pow(H / S, 2.0 * mu) * normalCdf(eta * (y1 - s)));
}

double BarrierTermDAsset(double S, double, double H, double r, double b, double sigma, double T, double T2,
                         double eta, double) {
    const double mu = muScaled(b, sigma, T, T2);
    const double y2 = Options::d1(H, S, b, sigma, T, T2);
    return S * std::exp((b - r) * T2) * std::pow(H / S, 2.0 * (mu + 1.0)) * normalCdf(eta * y2);
}

double BarrierTermD(double S, double K, double H, double r, double b, double sigma, double T, double T2, double eta,
                    double phi) {
    const double s = sigma * std::sqrt(T);
    const double mu = muScaled(b, sigma, T, T2);
    const double y2 = Options::d1(H, S, b, sigma, T, T2);
    return phi * (S * std::exp((b - r) * T2) * std::pow(H / S, 2.0 * (mu + 1.0)) * normalCdf(eta * y2) -
                  K * std::exp(-r * T2) * std::pow(H / S, 2.0 * mu) * normalCdf(eta * (y2 - s)));
}

double BarrierTermE(double S, double, double H, double r, double b, double sigma, double T, double T2, double eta,
                    double) {
    const double s = sigma * std::sqrt(T);
    // Unlike C and D, the exponent here is not time-scaled: E differs from them when T2 != T.
    const double mu0 = (b - sigma * sigma / 2.0) / (sigma * sigma);
    const double x2 = Options::d1(S, H, b, sigma, T, T2);
    const double y2 = Options::d1(H, S, b, sigma, T, T2);
    return std::exp(-r * T2) *
           (normalCdf(eta * (x2 - s)) - std::pow(H / S, 2.0 * mu0) * normalCdf(eta * (y2 - s)));
}

double BarrierTermF(double S, double, double H, double r, double b, double sigma, double T, double T2, double eta,
                    double) {
    const double s = sigma * std::sqrt(T);
    const double sigma2 = sigma * sigma;
    const double m = b * T2 / T - sigma2 / 2.0;
    const double mu = m / sigma2;
    const double lambda = std::sqrt(m * m + 2.0 * r * sigma2 * T2 / T) / sigma2;
    const double z = std::log(H / S) / s + lambda * s;
    return std::pow(H / S, mu + lambda) * normalCdf(eta * z) +
           std::pow(H / S, mu - lambda) * normalCdf(eta * z - 2.0 * eta * lambda * s);
}

// --- Double-barrier touch values ---------------------------------------------------------------

double BarrierHitValue(double x, double r, double m, double sigma, double T, double T2) {
    const double sigma2 = sigma * sigma;
    const double nu = std::sqrt(m * m + 2.0 * r * sigma2 * T2 / T);
    const double sg = x > 0.0 ? 1.0 : -1.0;
    const double s = sigma * std::sqrt(T);
    const double A = normalCdf(-sg * (x + nu * T) / s);
    const double B = normalCdf(-sg * (x - nu * T) / s);
    // A negligible probability skips its exponential, which may overflow far from the level.
    const double a = A < 1e-10 ? 0.0 : std::exp((m + nu) * x / sigma2) * A;
    const double c = B < 1e-10 ? 0.0 : std::exp((m - nu) * x / sigma2) * B;
    return a + c;
}

namespace {

struct SeriesTerms {
    double m, a, c, sigma2;
};

SeriesTerms seriesTerms(double r, double b, double sigma, double T, double T2) {
    const double sigma2 = sigma * sigma;
    const double m = b * T2 / T - sigma2 / 2.0;
    const double nu = std::sqrt(m * m + 2.0 * r * sigma2 * T2 / T);
    // nu = 0 only for a zero log-drift without a rate, which the no-touch value always uses: m/nu
    // is 0/0 there. The hit value is then even in its distance, so a = +1 and a = -1 give the same
    // series, the limit from either side.
    const double a = nu == 0.0 ? 1.0 : m / nu;
    return {m, a, 2.0 * m / sigma2, sigma2};
}

// Sums terms i = 2, 4, ..., 20 while the previous one exceeds 1e-6 of the spot, and halves the sum.
template <typename Term>
double sumBarrierSeries(double S, const Term& term) {
    double previous = S;
    double sum = 0.0;
    for (int i = 2; i <= 20 && std::fabs(previous) > S * 1e-6; i += 2) {
        previous = term(static_cast<double>(i));
        sum += previous;
    }
    return sum / 2.0;
}

// The hit series of `barrier`, with the other barrier at `opposite`, written for the upper one
// with onePlusA = 1 + a and oneMinusA = 1 - a. The lower barrier's series is its mirror image: the
// barriers swap and so do the two factors (a turns sign).
double barrierHitSeries(double S, double barrier, double opposite, double onePlusA, double oneMinusA,
                        const SeriesTerms& p, double r, double sigma, double T, double T2) {
    const double U = barrier, L = opposite;
    const auto h = [&](double x) { return BarrierHitValue(x, r, p.m, sigma, T, T2); };
    return sumBarrierSeries(S, [&](double i) {
        const double w = (i - 2.0) * std::log(U / L) + std::log(U / S);
        const double f = (i - 1.0) * std::log(L / U) + std::log(L / S);
        const double k = (i - 2.0) * p.m / p.sigma2;
        return onePlusA * std::pow(L / U, k) * h(w) + oneMinusA * std::pow(U / L, k) * std::pow(U / S, p.c) * h(-w) -
               oneMinusA * std::pow(U / L, i * p.m / p.sigma2) * h(f) -
               onePlusA * std::pow(L / S, p.c) * std::pow(L / U, k) * h(-f);
    });
}

} // namespace

double UpperBarrierHitSeries(double S, double L, double U, double r, double b, double sigma, double T, double T2) {
    const SeriesTerms p = seriesTerms(r, b, sigma, T, T2);
    return barrierHitSeries(S, U, L, 1.0 + p.a, 1.0 - p.a, p, r, sigma, T, T2);
}

double LowerBarrierHitSeries(double S, double L, double U, double r, double b, double sigma, double T, double T2) {
    const SeriesTerms p = seriesTerms(r, b, sigma, T, T2);
    return barrierHitSeries(S, L, U, 1.0 - p.a, 1.0 + p.a, p, r, sigma, T, T2);
}

double DoubleOneTouch(double S, double L, double U, double amountAtL, double amountAtU, double r, double b,
                      double sigma, double T, double T2) {
    if (T < 1e-10) return DigitalPayoffBelow(S, L, amountAtL) + DigitalPayoffAbove(S, U, amountAtU);
    if (L >= S) return amountAtL;
    if (S >= U) return amountAtU;
    return amountAtU * UpperBarrierHitSeries(S, L, U, r, b, sigma, T, T2) +
           amountAtL * LowerBarrierHitSeries(S, L, U, r, b, sigma, T, T2);
}

double DoubleNoTouch(double S, double L, double U, double amount, double r, double b, double sigma, double T,
                     double T2) {
    if (S <= L || S >= U) return 0.0;
    const double D = std::exp(-r * T2);
    if (T < 1e-10) return D * amount;
    // With a zero rate the hit values are touch probabilities rather than discounted values.
    const double P = UpperBarrierHitSeries(S, L, U, 0.0, b, sigma, T, T2) +
                     LowerBarrierHitSeries(S, L, U, 0.0, b, sigma, T, T2);
    return D * amount * (1.0 - P);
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
    const double M = 2.0 * o.r / sigma2;
    const double Kf = 1.0 - std::exp(-o.r * o.T);
    const double h = std::sqrt((Nb - 1.0) * (Nb - 1.0) + 4.0 * M / Kf);
    const double carryDiscount = std::exp(-o.q * o.T);
    const bool call = o.kind == 'C';

    const auto g = [&](double x) {
        if (x < 0.0) return 1e100;
        const double d1 = (std::log(x / o.K) + (o.r - o.q + sigma2 / 2.0) * o.T) / (o.sigma * std::sqrt(o.T));
        double residual;
        if (call) {
            const double q2 = (1.0 - Nb + h) / 2.0;
            residual = BlackScholesApprox(x, o.K, o.r, o.q, o.sigma, o.T, 1) +
                       (1.0 - carryDiscount * logisticNormalCdf(d1)) * x / q2 - x + o.K;
        } else {
            const double q1 = (1.0 - Nb - h) / 2.0;
            residual = BlackScholesApprox(x, o.K, o.r, o.q, o.sigma, o.T, -1) -
                       (1.0 - carryDiscount * logisticNormalCdf(-d1)) * x / q1 + x - o.K;
        }
        return residual * residual;
    };
    constexpr double step = 0.1; // absolute, in units of the underlying
    const auto g1 = [&](double x) { return (g(x + step) - g(x - step)) * 0.5 / step; };
    const auto g2 = [&](double x) { return (g1(x + step) - g1(x - step)) * 0.5 / step; };

    double x = settings.initialGuess - g1(settings.initialGuess) / g2(settings.initialGuess);
    if (settings.iterationLimit > 0 && 1.5 * settings.tolerance > settings.tolerance) {
        int count = 0;
        double previous;
        do {
            previous = x;
            ++count;
            x = x - g1(x) / g2(x);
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
