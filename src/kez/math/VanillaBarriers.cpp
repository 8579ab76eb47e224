#include "kez/math/VanillaBarriers.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "kez/core/GlobalConstants.hpp"
#include "kez/math/ClosedForm.hpp"
#include "kez/math/NormalDistribution.hpp"
#include "kez/math/Payoffs.hpp"

namespace kez {

namespace {

// NaN or infinite: an infinite spot, level, rate or time is no market, and must not fall through
// to a clean 0 or a vanilla value.
bool anyNaN(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return true;
    return false;
}

// The Reiner-Rubinstein terms of one single-barrier option, computed lazily: each formula needs only
// some of them.
struct Terms {
    double S, K, H, r, b, sigma, Tv, Tr, eta, phi;

    double A() const { return GeneralizedBlackScholes(S, K, r, b, sigma, Tv, Tr, eta, phi); }
    double B() const { return BarrierTermAB(S, K, H, r, b, sigma, Tv, Tr, eta, phi); }
    double C() const { return BarrierTermC(S, K, H, r, b, sigma, Tv, Tr, eta, phi); }
    double D() const { return BarrierTermD(S, K, H, r, b, sigma, Tv, Tr, eta, phi); }
    double E(double R) const { return R == 0.0 ? 0.0 : R * BarrierTermE(S, K, H, r, b, sigma, Tv, Tr, eta, phi); }
    double F(double R) const { return R == 0.0 ? 0.0 : R * BarrierTermF(S, K, H, r, b, sigma, Tv, Tr, eta, phi); }
};

double vanilla(double S, double K, double r, double b, double sigma, double Tv, double Tr, double phi) {
    return GeneralizedBlackScholes(S, K, r, b, sigma, Tv, Tr, 1.0, phi);
}

} // namespace

// --- Single barriers ---------------------------------------------------------------------------

double dDownInCall(double S, double K, double H, double R, double r, double b, double sigma, double Tv, double Tr) {
    if (anyNaN({S, K, H, R, r, b, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10) return S < H ? CallPayoff(S, K) : 0.0;
    if (S <= H) return vanilla(S, K, r, b, sigma, Tv, Tr, 1.0);
    const Terms t{S, K, H, r, b, sigma, Tv, Tr, 1.0, 1.0};
    return K > H ? t.C() + t.E(R) : t.A() - t.B() + t.D() + t.E(R);
}

double dDownInPut(double S, double K, double H, double R, double r, double b, double sigma, double Tv, double Tr) {
    if (anyNaN({S, K, H, R, r, b, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10) return S < H ? PutPayoff(S, K) : 0.0;
    if (S <= H) return vanilla(S, K, r, b, sigma, Tv, Tr, -1.0);
    const Terms t{S, K, H, r, b, sigma, Tv, Tr, 1.0, -1.0};
    return K > H ? t.B() - t.C() + t.D() + t.E(R) : t.A() + t.E(R);
}

double dDownOutCall(double S, double K, double H, double R, double r, double b, double sigma, double Tv, double Tr) {
    if (anyNaN({S, K, H, R, r, b, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10) return S > H ? CallPayoff(S, K) : 0.0;
    if (S <= H) return 0.0;
    const Terms t{S, K, H, r, b, sigma, Tv, Tr, 1.0, 1.0};
    return K > H ? t.A() - t.C() + t.F(R) : t.B() - t.D() + t.F(R);
}

double dDownOutPut(double S, double K, double H, double R, double r, double b, double sigma, double Tv, double Tr) {
    if (anyNaN({S, K, H, R, r, b, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10) return S > H ? PutPayoff(S, K) : 0.0;
    if (S <= H) return 0.0;
    const Terms t{S, K, H, r, b, sigma, Tv, Tr, 1.0, -1.0};
    return K > H ? t.A() - t.B() + t.C() - t.D() + t.F(R) : t.F(R);
}

double dUpInCall(double S, double K, double H, double R, double r, double b, double sigma, double Tv, double Tr) {
    if (anyNaN({S, K, H, R, r, b, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10) return S > H ? CallPayoff(S, K) : 0.0;
    if (S >= H) return vanilla(S, K, r, b, sigma, Tv, Tr, 1.0);
    const Terms t{S, K, H, r, b, sigma, Tv, Tr, -1.0, 1.0};
    return K > H ? t.A() + t.E(R) : t.B() - t.C() + t.D() + t.E(R);
}

double dUpInPut(double S, double K, double H, double R, double r, double b, double sigma, double Tv, double Tr) {
    if (anyNaN({S, K, H, R, r, b, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10) return S > H ? PutPayoff(S, K) : 0.0;
    if (S >= H) return vanilla(S, K, r, b, sigma, Tv, Tr, -1.0);
    const Terms t{S, K, H, r, b, sigma, Tv, Tr, -1.0, -1.0};
    return K > H ? t.A() - t.B() + t.D() + t.E(R) : t.C() + t.E(R);
}

double dUpOutCall(double S, double K, double H, double R, double r, double b, double sigma, double Tv, double Tr) {
    if (anyNaN({S, K, H, R, r, b, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10) return S < H ? CallPayoff(S, K) : 0.0;
    if (S >= H) return 0.0;
    const Terms t{S, K, H, r, b, sigma, Tv, Tr, -1.0, 1.0};
    return K > H ? t.F(R) : t.A() - t.B() + t.C() - t.D() + t.F(R);
}

double dUpOutPut(double S, double K, double H, double R, double r, double b, double sigma, double Tv, double Tr) {
    if (anyNaN({S, K, H, R, r, b, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10) return S < H ? PutPayoff(S, K) : 0.0;
    if (S >= H) return 0.0;
    const Terms t{S, K, H, r, b, sigma, Tv, Tr, -1.0, -1.0};
    return K > H ? t.B() - t.D() + t.F(R) : t.A() - t.C() + t.F(R);
}

// --- Double barriers ---------------------------------------------------------------------------

namespace {

constexpr double kSeriesTolerance = 3e-12;
constexpr int kMaxOrders = 1999;

// ln N(-a) for a >= 0, finite however far in the tail.
double doubleBarrierLogLowerTail(double a) {
    if (a < 7.07106781186547) return std::log(normalCdfLowerTail(a, std::exp(-a * a / 2.0)));
    double cf = a + 0.65;
    cf = a + 4.0 / cf;
    cf = a + 3.0 / cf;
    cf = a + 2.0 / cf;
    cf = a + 1.0 / cf;
    return -a * a / 2.0 - std::log(cf) - std::log(2.506628274631);
}

// exp(G) (N(da) - N(db)). At small volatilities the power factor exp(G) overflows while the
// difference underflows or cancels (two arguments far in one tail): the difference is taken from the
// tail both arguments lie in, and the product in logarithms when either factor leaves the doubles.
double doubleBarrierScaledDifference(double G, double da, double db) {
    if (da == db) return 0.0;
    const double sign = da > db ? 1.0 : -1.0;
    const double hi = std::max(da, db), lo = std::min(da, db);
    double diff = 0.0, logDiff = 0.0;
    if (lo >= 0.0 || hi <= 0.0) {
        const double near = lo >= 0.0 ? lo : -hi, far = lo >= 0.0 ? hi : -lo;
        const double logNear = doubleBarrierLogLowerTail(near), logFar = doubleBarrierLogLowerTail(far);
        logDiff = logNear + std::log1p(-std::exp(logFar - logNear));
        diff = std::exp(logDiff);
    } else {
        diff = normalCdf(hi) - normalCdf(lo);
        logDiff = std::log(diff);
    }
    const double power = std::exp(G);
    if (std::isfinite(power) && diff >= std::numeric_limits<double>::min()) return sign * power * diff;
    return sign * std::exp(G + logDiff);
}

// The Ikeda-Kunitomo series of a double knock-out with flat barriers: the undiscounted sum W of the
// orders 0, +1, -1, +2, -2, ... The paying range of the terminal spot is [lo, hi] (lo = max(K, L),
// hi = U for a call; lo = L, hi = min(K, U) for a put).
class DoubleKnockOutSeries {
public:
    DoubleKnockOutSeries(bool call, double S, double K, double L, double U, double lo, double hi, double b,
                         double sigma, double Tv, double Tr)
        : m_call(call), m_S(S), m_K(K), m_sigma(sigma), m_s(sigma * std::sqrt(Tv)), m_m(b * Tr + sigma * sigma * Tv / 2.0),
          m_mu(2.0 * b * Tr / (sigma * sigma * Tv) + 1.0), m_width(std::log(U / L)), m_logS(std::log(S)),
          m_logL(std::log(L)), m_logU(std::log(U)), m_logLo(std::log(lo)), m_logHi(std::log(hi)),
          m_growth(S * std::exp(b * Tr)) {}

    double sum() const {
        double W = order(0, false);
        if (!(m_S > m_S * kSeriesTolerance)) return W;
        for (int i = 1;; ++i) {
            if (i >= kMaxOrders) throw " No convergence, very small vol?";
            double size = 0.0;
            W += order(i, true);
            W += order(-i, true, &size);
            if (size <= m_S * kSeriesTolerance) break;
        }
        return W;
    }

private:
    // Whether a term of power factor exp(G) over the arguments (da, db) is negligible: its size is at
    // most exp(G) * n(d) * |da - db| with d the argument nearest to 0 (0 when they straddle it).
    bool negligible(double G, double da, double db, bool bySigma) const {
        const double nearest = (da < 0.0) != (db < 0.0) ? 0.0 : std::min(da * da, db * db);
        double estimate = std::exp(G - nearest / 2.0) * std::fabs(da - db) * 0.4;
        if (bySigma) estimate /= m_sigma;
        return estimate < kSeriesTolerance;
    }

    // The contribution of order n; with `skip` the negligible terms count 0. `size` receives the sum
    // of the magnitudes of the four terms.
    double order(int n, bool skip, double* size = nullptr) const {
        const double shift = 2.0 * n * m_width;
        // ln of S U^2n / (X L^2n) and of L^(2n+2) / (X S U^2n) for a level X.
        const auto up = [&](double logX) { return (m_logS - logX + shift + m_m) / m_s; };
        const auto down = [&](double logX) { return (2.0 * m_logL - logX - m_logS - shift + m_m) / m_s; };
        const double d1 = up(m_call ? m_logLo : m_logL);
        const double d2 = up(m_call ? m_logU : m_logHi);
        const double d3 = down(m_call ? m_logLo : m_logL);
        const double d4 = down(m_call ? m_logU : m_logHi);
        const double logP = n * m_width;
        const double logQ = m_logL - m_logS - n * m_width;
        // Which estimates are divided by sigma, by order sign (T1, T2, T3, T4).
        bool bySigma[4] = {false, false, false, false};
        if (n > 0) {
            bySigma[0] = true;
            if (!m_call) bySigma[2] = true;
        } else if (n < 0) {
            bySigma[3] = true;
            if (!m_call) bySigma[1] = true;
        }
        const bool useSkip = skip && n != 0;
        const double G[4] = {m_mu * logP, m_mu * logQ, (m_mu - 2.0) * logP, (m_mu - 2.0) * logQ};
        double T[4] = {0.0, 0.0, 0.0, 0.0};
        if (!(useSkip && negligible(G[0], d1, d2, bySigma[0])))
            T[0] = m_growth * doubleBarrierScaledDifference(G[0], d1, d2);
        if (!(useSkip && negligible(G[1], d3, d4, bySigma[1])))
            T[1] = m_growth * doubleBarrierScaledDifference(G[1], d3, d4);
        if (!(useSkip && negligible(G[2], d1, d2, bySigma[2])))
            T[2] = m_K * doubleBarrierScaledDifference(G[2], d1 - m_s, d2 - m_s);
        if (!(useSkip && negligible(G[3], d3, d4, bySigma[3])))
            T[3] = m_K * doubleBarrierScaledDifference(G[3], d3 - m_s, d4 - m_s);
        if (size != nullptr) *size = std::fabs(T[0]) + std::fabs(T[1]) + std::fabs(T[2]) + std::fabs(T[3]);
        return m_call ? T[0] - T[1] - T[2] + T[3] : -T[0] + T[1] + T[2] - T[3];
    }

    bool m_call;
    double m_S, m_K, m_sigma, m_s, m_m, m_mu, m_width, m_logS, m_logL, m_logU, m_logLo, m_logHi, m_growth;
};

// Whether a double knock-out paying at most maxPayoff is worth less than a thousandth of the series'
// tolerance. With w = ln(U/L) / (sigma sqrt(Tv)) the driftless survival probability is at most
// 1.3 exp(-pi^2 / (2 w^2)) (its eigenfunction series), and no drift raises it by more than
// exp(w^2 / 2) (the change of measure over a terminal log spot within the barriers). Barriers close
// together in standard deviations are where the series needs thousands of orders, and the option is
// then worth nothing.
bool doubleKnockOutNegligible(double S, double L, double U, double maxPayoff, double r, double sigma, double Tv,
                              double Tr) {
    const double w = std::log(U / L) / (sigma * std::sqrt(Tv));
    if (!(w > 0.0 && w < 1.0)) return false;
    const double logBound = -r * Tr + std::log(1.3 * maxPayoff) + w * w / 2.0 - M_PI * M_PI / (2.0 * w * w);
    return logBound < std::log(S * kSeriesTolerance * 1e-3);
}

} // namespace

double dDoubleBarrierOutCall(double S, double K, double L, double U, double r, double b, double sigma, double Tv,
                             double Tr, void*, bool) {
    if (anyNaN({S, K, L, U, r, b, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10) return L < S && S <= U ? CallPayoff(S, K) : 0.0;
    if (S <= L || S >= U || K >= U) return 0.0;
    if (doubleKnockOutNegligible(S, L, U, U - std::max(K, L), r, sigma, Tv, Tr)) return 0.0;
    const DoubleKnockOutSeries series(true, S, K, L, U, std::max(K, L), U, b, sigma, Tv, Tr);
    // Rounding in the alternating sum may leave a worthless option a few 1e-9 below 0.
    return std::max(std::exp(-r * Tr) * series.sum(), 0.0);
}

double dDoubleBarrierOutPut(double S, double K, double L, double U, double r, double b, double sigma, double Tv,
                            double Tr, void*, bool) {
    if (anyNaN({S, K, L, U, r, b, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10) return L <= S && S < U ? PutPayoff(S, K) : 0.0;
    if (S <= L || S >= U || K <= L) return 0.0;
    if (doubleKnockOutNegligible(S, L, U, std::min(K, U) - L, r, sigma, Tv, Tr)) return 0.0;
    const DoubleKnockOutSeries series(false, S, K, L, U, L, std::min(K, U), b, sigma, Tv, Tr);
    return std::max(std::exp(-r * Tr) * series.sum(), 0.0);
}

double dDoubleBarrierInCall(double S, double K, double L, double U, double r, double b, double sigma, double Tv,
                            double Tr, void*, bool) {
    if (anyNaN({S, K, L, U, r, b, sigma, Tv, Tr})) return kNaN;
    const double plain = BlackScholesCall(S, K, r, b, sigma, Tv, Tr);
    if (S <= L || S >= U) return plain;
    return plain - dDoubleBarrierOutCall(S, K, L, U, r, b, sigma, Tv, Tr);
}

double dDoubleBarrierInPut(double S, double K, double L, double U, double r, double b, double sigma, double Tv,
                           double Tr, void*, bool) {
    if (anyNaN({S, K, L, U, r, b, sigma, Tv, Tr})) return kNaN;
    const double plain = BlackScholesPut(S, K, r, b, sigma, Tv, Tr);
    if (S <= L || S >= U) return plain;
    return plain - dDoubleBarrierOutPut(S, K, L, U, r, b, sigma, Tv, Tr);
}

// --- Vanilla and American ----------------------------------------------------------------------

double dVanillaOption(double S, double K, double r, double b, double sigma, double Tv, double Tr, double phi) {
    if (anyNaN({S, K, r, b, sigma, Tv, Tr, phi})) return kNaN;
    if (Tv < 1e-10) return CallPayoff(phi * (S - K), 0.0);
    return vanilla(S, K, r, b, sigma, Tv, Tr, phi);
}

namespace {

constexpr int kMaxCriticalSteps = 500;

// 2r / (sigma^2 (1 - exp(-r T))), whose limit at r = 0 is 2 / (sigma^2 T).
double rateOverHorizon(double r, double sigma, double T) {
    const double sigma2 = sigma * sigma;
    return r == 0.0 ? 2.0 / (sigma2 * T) : 2.0 * r / (sigma2 * -std::expm1(-r * T));
}

// Newton steps on the early-exercise condition from the seed; the previous candidate is the
// answer, as the search has always reported it. A call's critical price lies above the strike and a
// put's between 0 and the strike; the plain iteration from the perpetual boundary leaves that range
// for some short expiries and carries above the rate, and then starts again from the seed of
// Barone-Adesi and Whaley (`second`), and failing that bisects the condition `f` (positive on the
// exercise side, negative at the strike) over its bracket.
template <typename Step, typename Condition>
double criticalPrice(bool call, double K, double seed, double second, Step step, Condition f) {
    const auto inRange = [&](double x) { return call ? (x > K && x < HUGE_VAL) : (x >= 1e-10 && x < K); };
    for (double start : {seed, second}) {
        if (!inRange(start)) continue;
        // At least one step from any strike: a fixed offset of the start ended the loop at once for
        // strikes above 1e4, which answered the perpetual boundary.
        double previous = start + 0.1 * K;
        double current = start;
        int steps = 0;
        bool left = false;
        while (steps == 0 || std::fabs(current - previous) / K > 1e-5) {
            // A search that stalls goes on from the next start, or to the bisection.
            if (++steps > kMaxCriticalSteps) {
                left = true;
                break;
            }
            previous = current;
            current = step(current);
            if (!inRange(current)) {
                left = true;
                break;
            }
        }
        if (!left) return previous;
    }
    // Bisection: the put's condition is positive near 0, the call's far above the strike.
    double exercise = call ? 2.0 * K : 1e-8 * K;
    for (int k = 0; call && !(f(exercise) > 0.0); ++k) {
        if (k == 200) throw " Critical price search failed";
        exercise *= 2.0;
    }
    if (!call) {
        // A put's boundary below 1e-8 K (a huge total variance with little interest): no exercise
        // region worth the name, reported as 0 for the European value.
        const double atFloor = f(exercise);
        if (atFloor <= 0.0) return 0.0;
        if (!(atFloor > 0.0)) throw " Critical price search failed";
    }
    double hold = K;
    for (int k = 0; k < 200 && std::fabs(exercise - hold) > 1e-12 * K; ++k) {
        const double middle = 0.5 * (exercise + hold);
        (f(middle) > 0.0 ? exercise : hold) = middle;
    }
    return 0.5 * (exercise + hold);
}

} // namespace

double dAmericanCall(double S, double K, double r, double b, double sigma, double Tv, double Tr) {
    if (anyNaN({S, K, r, b, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10) return CallPayoff(S, K);
    // Exercising a call early earns the yield q S = (r - b) S and gives up the interest r K on the
    // strike; where that is never positive above the strike (q <= 0 and q <= r, i.e. b >= r and
    // b >= 0) waiting never loses and the call is the European one. At a negative rate otherwise
    // early exercise can pay, possibly between two boundaries, which the single boundary of the
    // approximation does not cover: an error, not the European value.
    if (b >= r && b >= 0.0) return vanilla(S, K, r, b, sigma, Tv, Tr, 1.0);
    if (r < 0.0) throw " Barone-Adesi-Whaley approximation needs a non-negative rate for early exercise";
    const double sigma2 = sigma * sigma;
    const double N2 = 2.0 * b / sigma2;
    const double Mk = rateOverHorizon(r, sigma, Tr);
    const double q2 = (-(N2 - 1.0) + std::sqrt((N2 - 1.0) * (N2 - 1.0) + 4.0 * Mk)) / 2.0;
    const double M = 2.0 * r / sigma2;
    const double qInf = (-(N2 - 1.0) + std::sqrt((N2 - 1.0) * (N2 - 1.0) + 4.0 * M)) / 2.0;
    const double seed = K / (1.0 - 1.0 / qInf);
    const double carry = std::exp((b - r) * Tv);
    const double sT = sigma * std::sqrt(Tv);
    const double hCall = -(b * Tv + 2.0 * sT) * K / (seed - K);
    const double second = seed + (K - seed) * std::exp(hCall);
    const double Sstar = criticalPrice(
        true, K, seed, second,
        [&](double Si) {
            const double c = vanilla(Si, K, r, b, sigma, Tv, Tv, 1.0);
            const double d1 = Options::d1(Si, K, b, sigma, Tv, Tv);
            const double rhs = c + (1.0 - carry * normalCdf(d1)) * Si / q2;
            const double slope = carry * normalCdf(d1) * (1.0 - 1.0 / q2) + (1.0 - carry * normalPdf(d1) / sT) / q2;
            // A flat step (the boundary candidate many deviations out) leaves the search for the bisection.
            if (slope == 1.0) return kNaN;
            return (K + rhs - slope * Si) / (1.0 - slope);
        },
        [&](double Si) {
            const double d1 = Options::d1(Si, K, b, sigma, Tv, Tv);
            return Si - K - vanilla(Si, K, r, b, sigma, Tv, Tv, 1.0) - (1.0 - carry * normalCdf(d1)) * Si / q2;
        });
    if (S >= Sstar) return S - K;
    const double A2 = (1.0 - carry * normalCdf(Options::d1(Sstar, K, b, sigma, Tv, Tv))) * Sstar / q2;
    return std::max(vanilla(S, K, r, b, sigma, Tv, Tr, 1.0) + A2 * std::pow(S / Sstar, q2), S - K);
}

double dAmericanPut(double S, double K, double r, double b, double sigma, double Tv, double Tr) {
    if (anyNaN({S, K, r, b, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10) return PutPayoff(S, K);
    const double sigma2 = sigma * sigma;
    const double N2 = 2.0 * b / sigma2;
    const double Mk = rateOverHorizon(r, sigma, Tr);
    const double q1 = (-(N2 - 1.0) - std::sqrt((N2 - 1.0) * (N2 - 1.0) + 4.0 * Mk)) / 2.0;
    const double M = 2.0 * r / sigma2;
    const double qInf = (-(N2 - 1.0) - std::sqrt((N2 - 1.0) * (N2 - 1.0) + 4.0 * M)) / 2.0;
    // Exercising a put early earns the interest r K on the strike and gives up the yield
    // q S = (r - b) S; where that is never positive below the strike (r <= 0 and r <= q, i.e. b <= 0)
    // waiting never loses and the put is the European one. A zero rate with b > 0 still exercises
    // early (the spot drifts away from the strike) and takes the formula; a negative rate with b > 0
    // can have two exercise boundaries, which the approximation does not cover.
    if (r <= 0.0 && b <= 0.0) return vanilla(S, K, r, b, sigma, Tv, Tr, -1.0);
    if (r < 0.0) throw " Barone-Adesi-Whaley approximation needs a non-negative rate for early exercise";
    // The perpetual boundary (0 at r = 0 with 2b <= sigma^2) is only the first seed of the search.
    const double seed = K / (1.0 - 1.0 / qInf);
    const double carry = std::exp((b - r) * Tv);
    const double sT = sigma * std::sqrt(Tv);
    const double hPut = (b * Tv - 2.0 * sT) * K / (K - seed);
    const double second = seed + (K - seed) * std::exp(hPut);
    const double Sstar = criticalPrice(
        false, K, seed, second,
        [&](double Si) {
            const double p = vanilla(Si, K, r, b, sigma, Tv, Tv, -1.0);
            const double d1 = Options::d1(Si, K, b, sigma, Tv, Tv);
            const double rhs = p - (1.0 - carry * normalCdf(-d1)) * Si / q1;
            const double slope =
                -carry * normalCdf(-d1) * (1.0 - 1.0 / q1) - (1.0 + carry * normalPdf(d1) / sT) / q1;
            if (slope == -1.0) return kNaN;
            return (K - rhs + slope * Si) / (1.0 + slope);
        },
        [&](double Si) {
            const double d1 = Options::d1(Si, K, b, sigma, Tv, Tv);
            return K - Si - vanilla(Si, K, r, b, sigma, Tv, Tv, -1.0) + (1.0 - carry * normalCdf(-d1)) * Si / q1;
        });
    if (Sstar == 0.0) return vanilla(S, K, r, b, sigma, Tv, Tr, -1.0);
    if (S <= Sstar) return K - S;
    const double A1 = -(1.0 - carry * normalCdf(-Options::d1(Sstar, K, b, sigma, Tv, Tv))) * Sstar / q1;
    // Next to a boundary found to the search's 1e-5 tolerance the approximation can dip below
    // exercise; the American value never does.
    return std::max(vanilla(S, K, r, b, sigma, Tv, Tr, -1.0) + A1 * std::pow(S / Sstar, q1), K - S);
}

// --- Digitals and touches ----------------------------------------------------------------------

double dAssetOrNothingCall(double S, double K, double r, double b, double sigma, double Tv, double Tr) {
    if (anyNaN({S, K, r, b, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10) return S >= K ? S : 0.0;
    return AssetOrNothing(S, K, r, b, sigma, Tv, Tr, 1.0, 1.0);
}

double dAssetOrNothingPut(double S, double K, double r, double b, double sigma, double Tv, double Tr) {
    if (anyNaN({S, K, r, b, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10) return S <= K ? S : 0.0;
    return AssetOrNothing(S, K, r, b, sigma, Tv, Tr, 1.0, -1.0);
}

namespace {

double cashOrNothing(double S, double K, double R, double r, double q, double sigma, double Tv, double Tr,
                     double phi) {
    const double d = (std::log(S / K) + (r - q) * Tr - sigma * sigma * Tv / 2.0) / (sigma * std::sqrt(Tv));
    return R * std::exp(-r * Tr) * normalCdf(phi * d);
}

} // namespace

double dCashOrNothingCall(double S, double K, double R, double r, double q, double sigma, double Tv, double Tr) {
    if (anyNaN({S, K, R, r, q, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10) return S >= K ? R : 0.0;
    return cashOrNothing(S, K, R, r, q, sigma, Tv, Tr, 1.0);
}

double dCashOrNothingPut(double S, double K, double R, double r, double q, double sigma, double Tv, double Tr) {
    if (anyNaN({S, K, R, r, q, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10) return S <= K ? R : 0.0;
    return cashOrNothing(S, K, R, r, q, sigma, Tv, Tr, -1.0);
}

double dDownAssetAtTouch(double S, double H, double r, double b, double sigma, double Tv, double Tr) {
    if (anyNaN({S, H, r, b, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10 || S <= H) return S <= H ? S : 0.0;
    return H * BarrierTermF(S, 0.0, H, r, b, sigma, Tv, Tr, 1.0, 0.0);
}

double dDownCashAtTouch(double S, double H, double R, double r, double b, double sigma, double Tv, double Tr) {
    if (anyNaN({S, H, R, r, b, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10 || S <= H) return S <= H ? R : 0.0;
    return R * BarrierTermF(S, 0.0, H, r, b, sigma, Tv, Tr, 1.0, 0.0);
}

double dDownInAssetAtExpiry(double S, double H, double r, double b, double sigma, double Tv, double Tr) {
    if (anyNaN({S, H, r, b, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10) return S <= H ? S : 0.0;
    if (S <= H) return S * std::exp((b - r) * Tr);
    return AssetOrNothingAtLevel(S, 0.0, H, r, b, sigma, Tv, Tr, 1.0, -1.0) +
           BarrierTermDAsset(S, 0.0, H, r, b, sigma, Tv, Tr, 1.0, 0.0);
}

double dDownInAssetCall(double S, double K, double H, double r, double b, double sigma, double Tv, double Tr) {
    if (anyNaN({S, K, H, r, b, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10) return S <= H && S >= K ? S : 0.0;
    if (S <= H) return AssetOrNothing(S, K, r, b, sigma, Tv, Tr, 1.0, 1.0);
    if (K > H) return BarrierTermCAsset(S, K, H, r, b, sigma, Tv, Tr, 1.0, 0.0);
    return AssetOrNothing(S, K, r, b, sigma, Tv, Tr, 1.0, 1.0) -
           AssetOrNothingAtLevel(S, 0.0, H, r, b, sigma, Tv, Tr, 1.0, 1.0) +
           BarrierTermDAsset(S, 0.0, H, r, b, sigma, Tv, Tr, 1.0, 0.0);
}

double dDownOutAssetPut(double S, double K, double H, double r, double b, double sigma, double Tv, double Tr) {
    if (anyNaN({S, K, H, r, b, sigma, Tv, Tr})) return kNaN;
    if (Tv < 1e-10) return S > H && S <= K ? S : 0.0;
    if (S <= H || K <= H) return 0.0;
    return AssetOrNothing(S, K, r, b, sigma, Tv, Tr, 1.0, -1.0) -
           AssetOrNothingAtLevel(S, 0.0, H, r, b, sigma, Tv, Tr, 1.0, -1.0) +
           BarrierTermCAsset(S, K, H, r, b, sigma, Tv, Tr, 1.0, 0.0) -
           BarrierTermDAsset(S, 0.0, H, r, b, sigma, Tv, Tr, 1.0, 0.0);
}

} // namespace kez
