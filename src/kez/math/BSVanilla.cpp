#include "kez/math/BSVanilla.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kez/core/Error.hpp"
#include "kez/core/GlobalConstants.hpp"
#include "kez/core/Logger.hpp"
#include "kez/math/DeltaStrikeRange.hpp"
#include "kez/math/NoImpliedVolatility.hpp"
#include "kez/math/Payoffs.hpp"
#include "kez/math/NormalDistribution.hpp"

namespace kez {

namespace {

constexpr double kMinVolatility = 1e-10;
constexpr double kBump = 1e-10; // strike bump of the numerical derivatives of the Newton searches

double weight(int type) { return type == 0 ? 1.0 : -1.0; }

double intrinsic(int type, double S, double K) { return type == 0 ? CallPayoff(S, K) : PutPayoff(S, K); }

// The denominator of normalPdf: sqrt(2 * 3.141592654), the double its square root rounds to.
constexpr double kRootTwoPi = 2.5066282747946493;

// normalCdf(x) with |x| = a, from e = exp(-a * a / 2), as normalCdf computes it.
double cdfFromExponential(double x, double a, double e) {
    if (a > 37.0) return x > 0.0 ? 1.0 : 0.0;
    const double lower = normalCdfLowerTail(a, e);
    return x > 0.0 ? 1.0 - lower : lower;
}

// Bisection of the Numerical Recipes kind between 1.1 * volLimit and 5 (or 20) for a price that
// rises with the volatility. Targets below 1e-6 are scaled up so that the absolute price
// differences stay well above rounding. The interval is checked to hold a sign change first: an
// unbracketed search would otherwise walk to one of its ends and return that end as a volatility.
// lowEnd is the price's limit at no volatility (the discounted intrinsic value of the forward) and
// cap its limit at infinite volatility (the discounted forward of a call, strike of a put), each
// widened by its rounding: no finite positive volatility gives a price at or beyond either.
template <typename Pricer>
double bisectVolatility(const Pricer& price, double target, double volLimit, const char* where, double lowEnd,
                        double cap) {
    const double scale = target < 1e-6 ? 1e6 : 1.0;
    const double scaledTarget = target * scale;
    const auto f = [&](double sigma) { return price(sigma) * scale - scaledTarget; };

    if (volLimit < 0.0)
        KEZ_FAIL_IN(where, "VolatilityImpliedFromForwardPrice: volatility limit cannot be less than zero");
    const double x1 = 1.1 * volLimit;
    double x2 = 5.0;
    double f2 = f(x2);
    if (f2 < 0.0) {
        x2 = 20.0;
        f2 = f(x2);
    }
    const double f1 = f(x1);
    // The lower end itself reproducing the price is an answer, which the halving below (that
    // keeps only points with f <= 0 from the upper end) could not reach. At a positive lower end
    // that holds only for a price above the value at no volatility: a price at that value merely
    // rounds to the lower end's, and its root, 0, lies below the interval.
    if (f1 == 0.0 && (x1 == 0.0 || target > lowEnd)) return x1;
    // A price at either limit is reached by no volatility in the interval, even where an end's
    // value rounds to it.
    const bool atLimit = target >= cap || (x1 > 0.0 && target <= lowEnd);
    const bool bracketed = !atLimit && f1 != 0.0 && std::isfinite(f1) && std::isfinite(f2) &&
                           ((f1 < 0.0) ? f2 >= 0.0 : f2 <= 0.0);
    if (!bracketed) {
        // Only a price the bounds rule out is "no volatility"; NaN anywhere is an input fault.
        if (std::isnan(target) || !std::isfinite(f1) || !std::isfinite(f2))
            KEZ_FAIL_IN(where, "VolatilityImpliedFromForwardPrice: no volatility between ", x1, " and ", x2,
                        " reproduces the price ", target);
        KEZ_FAIL_NO_VOLATILITY_IN(where, "VolatilityImpliedFromForwardPrice: no volatility between ", x1, " and ",
                                  x2, " reproduces the price ", target);
    }

    double start, dx;
    if (f1 < 0.0) {
        start = x1;
        dx = x2 - x1;
    } else {
        start = x2;
        dx = x1 - x2;
    }
    for (int i = 0; i < 60; ++i) {
        dx *= 0.5;
        const double mid = start + dx;
        const double fmid = f(mid);
        if (fmid <= 0.0) start = mid;
        if (std::fabs(dx) < 1e-10 || fmid == 0.0) return start;
    }
    KEZ_FAIL_IN(where, "VolatilityImpliedFromForwardPrice: too many bisections");
}

// Spot delta of a trial strike against the target, with d1 taken from the given forward. The
// calculator is built from spot so that a negative spot is refused as everywhere else.
double deltaGap(int type, double K, double sigma, double T, double Td, double rf, double rd, double S, double F,
                bool plain, double targetDelta) {
    const BSVanilla calc(type, K, sigma, T, Td, rd, rf, S);
    const double w = weight(type);
    const double s = sigma * std::sqrt(T);
    const double d1 = (std::log(F / K) + s * s / 2.0) / s;
    double delta = std::exp(-rf * Td) * w * normalCdf(w * d1);
    if (!plain) delta -= calc.Price() / S;
    return delta - targetDelta;
}

// The strike whose price is the target, halving in the logarithm of the strike from a bracket
// grown around K0: the price falls with the strike for a call (w = 1) and rises for a put, so
// -w (P - target) rises. Stops at the relative tolerance; no bracket, or none that can be halved
// to it, fails as the Newton search does.
template <typename PriceAt>
double strikeOfPriceByBisection(const PriceAt& priceAt, double target, double K0, double w, double tolerance) {
    const char* const noConvergence = " Newton-Raphson didn't converge: can't find implied strike.";
    const double x0 = std::log(K0);
    const auto rising = [&](double x) { return -w * (priceAt(std::exp(x)) - target); };
    double step = 0.5, lo = x0 - step, hi = x0 + step;
    double uLo = rising(lo), uHi = rising(hi);
    for (int i = 0; i < 12 && uLo > 0.0; ++i) uLo = rising(lo -= (step *= 2.0));
    step = 0.5;
    for (int i = 0; i < 12 && uHi < 0.0; ++i) uHi = rising(hi += (step *= 2.0));
    if (!(uLo <= 0.0 && uHi >= 0.0)) throw noConvergence;
    for (int i = 0; i < 400; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (!(lo < mid && mid < hi)) break;
        const double u = rising(mid);
        if (std::fabs(u / target) <= tolerance) return std::exp(mid);
        if (u < 0.0)
            lo = mid;
        else if (u > 0.0)
            hi = mid;
        else
            break;
    }
    throw noConvergence;
}

// Premium-adjusted deltas have no closed-form inverse: the strike is searched on the delta of
// DeltaForStrike, written in x = ln(K / F) with s = sigma sqrt(T). The forward form is
// w e^x N(w d2) with d2 = -(x + s^2 / 2) / s; the spot form is that times F exp(-rd Td) / S, the
// domestic discount running to delivery (not to expiry), so the quote is turned into a forward
// delta once and both forms are one search. A put's delta grows with x without bound; a call's
// rises to a hump and falls again, and the strike the market quotes is the one above the hump.
// Solved by halving in x to the last bit and taken only where it meets the delta to 1e-10.
double premiumAdjustedStrike(int type, double delta, double F, double S, double sigma, double T, double Td, double rd,
                             double rf, int deltaConvention) {
    if (type == 0 ? !(delta > 0.0) : !(delta < 0.0))
        KEZ_FAIL_IN("kez::BSVanilla::StrikeImpliedFromDelta",
                    "OptionType = Call, delta must > 0. eg. 0.6; OptionType = Put, delta must < 0. eg. -0.6");
    // Refuses a volatility below its floor and a negative spot with the calculator's own errors.
    (void)BSVanilla(type, F, sigma, T, Td, rd, rf, S);
    const char* const failed = " Newton-Raphson failed.";
    const double toForward = deltaConvention == 1 ? 1.0 : S * std::exp(rd * Td) / F;
    const double target = std::fabs(delta) * toForward;
    const double s = sigma * std::sqrt(T);
    if (!(target > 0.0 && std::isfinite(target) && s > 0.0 && std::isfinite(s) && F > 0.0 && std::isfinite(F)))
        throw failed;
    const bool call = type == 0;
    const auto size = [&](double x) {
        const double d = (x + s * s / 2.0) / s;
        return std::exp(x) * normalCdf(call ? -d : d);
    };
    // Where the size no longer changes in x, x has its bits; the better end is the answer.
    const auto meets = [&](double x) { return std::fabs(size(x) - target) / toForward <= 1e-10; };
    const auto halve = [&](double lo, double hi) {
        // size(lo) on the far side of the target from size(hi).
        const bool loAbove = size(lo) > target;
        for (int i = 0; i < 2200; ++i) {
            const double mid = 0.5 * (lo + hi);
            if (!(mid > lo && mid < hi)) break;
            ((size(mid) > target) == loAbove ? lo : hi) = mid;
        }
        const double x = std::fabs(size(lo) - target) <= std::fabs(size(hi) - target) ? lo : hi;
        if (!meets(x)) throw failed;
        return F * std::exp(x);
    };
    // Steps from x in the direction given, doubling, until the size passes the target (stepping
    // further only loses it to overflow or underflow).
    const auto reach = [&](double x, double direction, bool wantAbove) {
        for (double step = std::max(s, 1e-3); step < 1e4; step *= 2.0) {
            const double y = x + direction * step;
            if ((size(y) > target) == wantAbove) return y;
        }
        throw failed;
    };
    if (!call) {
        const bool above = size(0.0) > target;
        return above ? halve(reach(0.0, -1.0, false), 0.0) : halve(0.0, reach(0.0, 1.0, true));
    }
    // The top of the call's hump: d/dx of e^x N(-d) is e^x (s N(-d) - n(d)) / s, and s N(-d) - n(d)
    // falls in d from s (d -> -infinity) to below 0 at d = s, so its root d* is found by halving.
    const auto slope = [&](double d) { return s * normalCdf(-d) - normalPdf(d); };
    double dLo = -1.0, dHi = s;
    while (!(slope(dLo) > 0.0) && dLo > -64.0) dLo *= 2.0;
    for (int i = 0; i < 2200; ++i) {
        const double mid = 0.5 * (dLo + dHi);
        if (!(mid > dLo && mid < dHi)) break;
        (slope(mid) > 0.0 ? dLo : dHi) = mid;
    }
    const double top = s * dLo - s * s / 2.0;
    if (!(size(top) > target)) {
        if (meets(top)) return F * std::exp(top);
        throw failed; // beyond the largest premium-adjusted delta a call has
    }
    return halve(top, reach(top, 1.0, false));
}

// Closed-form inverse of the plain delta; `spotFactor` turns a spot delta into a forward one.
double plainDeltaStrike(int type, double delta, double F, double sigma, double T, double spotFactor,
                        const char* where) {
    const double w = weight(type);
    const double forwardDelta = w * delta * spotFactor;
    // Outside (0, 1) the inverse distribution function has no finite value and the strike would be
    // 0, infinite or NaN.
    if (!(forwardDelta > 0.0 && forwardDelta < 1.0))
        KEZ_FAIL_IN(where, "delta ", delta, " cannot be reached by this option type and delta convention");
    return F * std::exp(sigma * sigma * T / 2.0 - w * sigma * std::sqrt(T) * inverseNormalCdf(forwardDelta));
}

} // namespace

// --- Construction ------------------------------------------------------------------------------

void BSVanilla::SetBasicParameters(int type, double K, double sigma, double T, double Td, double rd, double rf) {
    m_type = type;
    m_w = weight(type);
    m_K = K;
    m_sigma = sigma;
    // Written so that a NaN volatility is refused too rather than priced into NaN Greeks.
    if (!(sigma >= kMinVolatility)) KEZ_FAIL("volatility must be a positive percentage!");
    m_T = T;
    m_Td = Td;
    m_rd = rd;
    m_rf = rf;
    m_DFd = std::exp(-rd * Td);
    m_DFf = std::exp(-rf * Td);
}

// The same steps as SetBasicParameters and computeTerms, in the same order and with the same
// operations, but on local values: the chain from the rates to the two distribution values is the
// whole cost of a price, and members written and read back between out-of-line calls lengthen it.
BSVanilla::BSVanilla(int type, double K, double sigma, double T, double Td, double rd, double rf, double S) {
    const double w = weight(type);
    m_type = type;
    m_w = w;
    m_K = K;
    m_sigma = sigma;
    // A refused volatility fails where it always has, with that function's own error.
    if (!(sigma >= kMinVolatility)) SetBasicParameters(type, K, sigma, T, Td, rd, rf);
    m_T = T;
    m_Td = Td;
    m_rd = rd;
    m_rf = rf;
    const double DFd = std::exp(-rd * Td);
    const double DFf = std::exp(-rf * Td);
    m_DFd = DFd;
    m_DFf = DFf;
    m_S = S;
    if (!(S >= 0.0)) throw " Spot must be positive.";
    const double F = S * DFf / DFd;
    m_F = F;
    const double sigma2 = sigma * sigma;
    const double sqrtT = std::sqrt(T);
    const double sigmaSqrtT = sigma * sqrtT;
    const double d1 = (std::log(F / K) + sigma2 * T / 2.0) / sigmaSqrtT;
    const double d2 = d1 - sigmaSqrtT;
    m_sigma2 = sigma2;
    m_sqrtT = sqrtT;
    m_sigmaSqrtT = sigmaSqrtT;
    m_d1 = d1;
    m_d2 = d2;
    distributionValues(w, d1, d2, F, K);
    m_dd1dsigma = 0.0;
}

BSVanilla::BSVanilla(ForwardTag, double F, int type, double K, double sigma, double T, double Td, double rd,
                     double rf, double S) {
    if (S == -1.0) S = F / std::pow((1.0 + rd) / (1.0 + rf), T);
    m_S = S;
    SetBasicParameters(type, K, sigma, T, Td, rd, rf);
    m_F = F;
    if (!(F >= 0.0)) throw " Forward must be positive.";
    computeTerms();
}

void BSVanilla::computeTerms() {
    m_sigma2 = m_sigma * m_sigma;
    m_sqrtT = std::sqrt(m_T);
    m_sigmaSqrtT = m_sigma * m_sqrtT;
    m_d1 = (std::log(m_F / m_K) + m_sigma2 * m_T / 2.0) / m_sigmaSqrtT;
    m_d2 = m_d1 - m_sigmaSqrtT;
    distributionValues(m_w, m_d1, m_d2, m_F, m_K);
    m_dd1dsigma = 0.0;
}

// One exponential serves both distribution values and the density at d1, since
// exp(-d2^2 / 2) = exp(-d1^2 / 2) F / K. Where either argument is far out in the tail (or anything
// is not finite) the second is computed on its own, as the product could underflow.
void BSVanilla::distributionValues(double w, double d1, double d2, double F, double K) {
    const double a1 = std::fabs(d1);
    const double a2 = std::fabs(d2);
    const double e1 = std::exp(-a1 * a1 / 2.0);
    const double e2 = a1 < 30.0 && a2 < 30.0 ? e1 * (F / K) : std::exp(-a2 * a2 / 2.0);
    m_Nwd1 = cdfFromExponential(w * d1, a1, e1);
    m_Nwd2 = cdfFromExponential(w * d2, a2, e2);
    // normalPdf(d1), bit for bit: -d1 * d1 / 2 is -a1 * a1 / 2.
    m_nd1 = e1 / kRootTwoPi;
    m_nd2 = std::numeric_limits<double>::quiet_NaN();
}

// --- Price and Greeks --------------------------------------------------------------------------

double BSVanilla::Price() const {
    if (expired()) return intrinsic(m_type, m_S, m_K);
    return m_w * m_DFd * (m_F * m_Nwd1 - m_K * m_Nwd2);
}

double BSVanilla::expiredDelta() const {
    const bool outOfTheMoney = m_type == 0 ? m_K > m_S : m_S > m_K;
    return outOfTheMoney ? 0.0 : m_w;
}

double BSVanilla::Delta(bool plain) const {
    const double delta = expired() ? expiredDelta() : m_DFf * m_w * m_Nwd1;
    return plain ? delta : delta - Price() / m_S;
}

double BSVanilla::ForwardDelta(bool plain) const {
    if (expired()) return expiredDelta();
    return plain ? m_w * m_Nwd1 : m_w * m_Nwd2 * m_K / m_F;
}

double BSVanilla::Gamma() const {
    if (expired()) return 0.0;
    return m_DFf * m_DFf * nd1() / (m_DFd * m_F * m_sigmaSqrtT);
}

double BSVanilla::Vega() const {
    if (expired()) return 0.0;
    return m_DFd * m_F * nd1() * m_sqrtT;
}

double BSVanilla::Theta() const {
    if (expired()) return 0.0;
    // Both exponentials run over the expiry time; rf enters as the carry difference (rd - rf) - rd.
    const double A = m_S * std::exp(-m_rf * m_T);
    const double theta = -A * nd1() * m_sigma / (2.0 * m_sqrtT) + m_rf * m_w * A * m_Nwd1 -
                         m_rd * m_w * m_K * std::exp(-m_rd * m_T) * m_Nwd2;
    return theta / 365.0;
}

double BSVanilla::Rho() const {
    if (expired()) return 0.0;
    return m_T * m_w * m_K * m_DFd * m_Nwd2;
}

double BSVanilla::Phi() const {
    if (expired()) return 0.0;
    return m_Td * m_w * m_S * m_DFf * m_Nwd1;
}

// Vanna and Volga take no expiry test, unlike their twins DvegaDspot and DvegaDvol: below the
// expiry threshold they keep the formula's (small) value, and at a zero expiry time its NaN.
// Callers that want a clean zero at expiry use the twins. Before expiry a vanished density (a
// zero strike or spot makes d1 infinite) outweighs the powers of d1 and d2 beside it, as in
// DvegaDvol: the limit is 0, not 0 x inf.
double BSVanilla::Vanna() const {
    if (m_T > 0.0 && nd1() == 0.0) return 0.0;
    return -m_DFf * nd1() * m_d2 / m_sigma;
}

double BSVanilla::DvegaDspot() const {
    if (expired()) return 0.0;
    if (nd1() == 0.0) return 0.0;
    return m_DFf * nd1() * m_sqrtT * (1.0 - m_d1 / m_sigmaSqrtT);
}

double BSVanilla::Volga() const {
    if (m_T > 0.0 && nd1() == 0.0) return 0.0;
    return m_DFd * m_F * m_sqrtT * nd1() * m_d1 * m_d2 / m_sigma;
}

double BSVanilla::dd1dsigma() const {
    return (m_sigma2 * m_T / 2.0 - std::log(m_F / m_K)) / (m_sigma2 * m_sqrtT);
}

double BSVanilla::DvegaDvol() const {
    if (expired()) return 0.0;
    m_dd1dsigma = dd1dsigma();
    // A vanished density (a zero strike makes d1 infinite) outweighs the powers of d1 beside it.
    if (nd1() == 0.0) return 0.0;
    return -m_DFd * m_F * m_d1 * nd1() * m_dd1dsigma * m_sqrtT;
}

double BSVanilla::Dd1Dvol() const {
    if (m_dd1dsigma != 0.0) return m_dd1dsigma;
    if (expired()) return 0.0;
    m_dd1dsigma = dd1dsigma();
    return m_dd1dsigma;
}

double BSVanilla::VegaDigital() const {
    if (expired()) return 0.0;
    if (nd2() == 0.0) return 0.0; // as in DvegaDvol: an infinite d2 must not make 0 x inf
    return -nd2() * (m_d2 / m_sigma + m_sqrtT);
}

double BSVanilla::VegaIDDigital() const {
    if (expired()) return 0.0;
    if (nd1() == 0.0) return 0.0; // as in DvegaDvol
    return nd1() * m_d2 / m_sigma;
}

// --- Prices without a calculator -----------------------------------------------------------------

double BSVanilla::UndiscountedOptionPrice(int type, double K, double F, double sigma, double T) {
    const double w = weight(type);
    const double s = sigma * std::sqrt(T);
    // No volatility or no time leaves the intrinsic value, also at the money, where d1 is 0 / 0.
    if (s == 0.0) return std::max(w * (F - K), 0.0);
    const double d1 = (std::log(F / K) + s * s / 2.0) / s;
    return w * (F * normalCdf(w * d1) - K * normalCdf(w * (d1 - s)));
}

double BSVanilla::FutureOptPrice(int type, double K, double F, double r, double sigma, double T) {
    return std::exp(-r * T) * UndiscountedOptionPrice(type, K, F, sigma, T);
}

double BSVanilla::ForwardOptionPrice(double K, double F, int type, double sigma, double T, double Td, double r,
                                     double /*unusedRate*/, double S) {
    if (!(sigma >= kMinVolatility)) KEZ_FAIL("volatility must be a positive percentage!");
    if (!(F >= 0.0)) throw " Forward must be positive.";
    if (S == -1.0) S = F;
    if (T < 1e-10) return intrinsic(type, S, K);
    const double w = weight(type);
    const double s = sigma * std::sqrt(T);
    const double d1 = (std::log(F / K) + s * s / 2.0) / s;
    return std::exp(-r * Td) * w * (F * normalCdf(w * d1) - K * normalCdf(w * (d1 - s)));
}

// --- Deltas and strikes --------------------------------------------------------------------------

double BSVanilla::DeltaImpliedFromStrike(int type, double K, double sigma, double T, double Td, double rf,
                                         double rd, double S, bool plain) {
    return BSVanilla(type, K, sigma, T, Td, rd, rf, S).Delta(plain);
}

double BSVanilla::DeltaForStrike(int type, double K, double sigma, double T, double Td, double rf, double rd,
                                 double S, double F, int deltaConvention, bool premiumAdjusted) {
    if (F == 0.0) F = S * std::exp((rd - rf) * Td);
    const double w = weight(type);
    const double s = sigma * std::sqrt(T);
    const double d1 = (std::log(F / K) + s * s / 2.0) / s;
    const double d2 = d1 - s;
    if (premiumAdjusted) {
        return deltaConvention == 0 ? std::exp(-rd * Td) * w * (K / S) * normalCdf(w * d2)
                                    : w * (K / F) * normalCdf(w * d2);
    }
    return deltaConvention == 0 ? std::exp(-rf * Td) * w * normalCdf(w * d1) : w * normalCdf(w * d1);
}

double BSVanilla::StrikeImpliedFromDelta(int type, double delta, double sigma, double T, double Td, double rf,
                                         double rd, double S, double F, double initialStrike, bool plain,
                                         bool returnMinusOneOnFailure) {
    if (type == 0 ? !(delta > 0.0) : !(delta < 0.0))
        KEZ_FAIL("OptionType = Call, delta must > 0. eg. 0.6; OptionType = Put, delta must < 0. eg. -0.6");

    const auto gap = [&](double K) { return deltaGap(type, K, sigma, T, Td, rf, rd, S, F, plain, delta); };
    constexpr double tolerance = 1e-10;
    constexpr int maxSteps = 100;

    double K = initialStrike;
    double g = gap(K);
    // The tolerance is tested before the step limit, so that a search meeting it on its last
    // permitted step succeeds; a NaN gap never counts as converged.
    // Newton stalls where the delta is flat in the strike (next to a premium-adjusted call's hump,
    // or far in a tail): the strike is then searched in a bracket of the quoted branch, where the
    // delta falls with the strike, and taken only where it meets the tolerance.
    const auto bracketed = [&]() -> double {
        const double centre = F > 0.0 ? F : initialStrike;
        if (!(centre > 0.0) || !std::isfinite(centre)) return kNaN;
        double lower = centre / 1.25, upper = centre * 1.25;
        widenDeltaStrikeRange(lower, upper, gap);
        double gl = gap(lower), gu = gap(upper);
        if (!(gl > 0.0 && gu < 0.0)) return kNaN;
        for (int i = 0; i < 400; ++i) {
            const double mid = 0.5 * (lower + upper);
            const double gm = gap(mid);
            if (std::fabs(gm) <= tolerance) return mid;
            if (std::isnan(gm) || !(mid > lower && mid < upper)) break;
            if (gm > 0.0) {
                lower = mid;
                gl = gm;
            } else {
                upper = mid;
                gu = gm;
            }
        }
        if (std::fabs(gl) <= tolerance) return lower;
        if (std::fabs(gu) <= tolerance) return upper;
        return kNaN;
    };
    const auto fail = [&]() -> double {
        const double K = bracketed();
        if (!std::isnan(K)) return K;
        if (returnMinusOneOnFailure) return -1.0;
        throw " Newton-Raphson failed.";
    };
    double lastSlope = kNaN;
    for (int steps = 0; !(std::fabs(g) <= tolerance); ++steps) {
        if (steps == maxSteps) return fail();
        const double D = (gap(K + kBump) - gap(K - kBump)) * (1.0 / (kBump + kBump));
        if (!(std::fabs(D) > 1e-10)) return fail();
        lastSlope = D;
        K = K - g / D;
        g = gap(K);
    }
    // A premium-adjusted call delta rises to a hump and falls again; a root on the rising branch
    // (Newton from a forward below the hump) is not the strike the market quotes, the one above it.
    // The slope of the last step tells the branch; a search that started on its root measures it.
    const bool rising = !plain && type == 0 &&
                        (std::isnan(lastSlope) ? gap(K * (1.0 + 1e-6)) > gap(K * (1.0 - 1e-6)) : lastSlope > 0.0);
    if (rising) {
        const double above = bracketed();
        if (!std::isnan(above)) return above;
        if (returnMinusOneOnFailure) return -1.0;
        throw " Newton-Raphson failed.";
    }
    return K;
}

double BSVanilla::StrikeFromDelta(double delta, double S, double rd, double rf, double sigma, double T2, double T,
                                  int type, int deltaConvention, bool premiumAdjusted, bool atmForward,
                                  double /*refVol*/) {
    const double F = S * std::exp((rd - rf) * T);
    if (delta == 0.0) return atmForward ? F : F * std::exp(-sigma * sigma * T / 2.0);
    if (premiumAdjusted)
        return premiumAdjustedStrike(type, delta, F, S, sigma, T2, T, rd, rf, deltaConvention);
    const double spotFactor = deltaConvention == 0 ? std::exp(rf * T) : 1.0;
    return plainDeltaStrike(type, delta, F, sigma, T, spotFactor, "kez::BSVanilla::StrikeFromDelta");
}

double BSVanilla::strikeFromDelta(double delta, double F, double rd, double rf, double sigma, double T, double T2,
                                  int type, int deltaConvention, bool premiumAdjusted, bool atmForward,
                                  double /*refVol*/, double S) {
    if (delta == 0.0) {
        if (atmForward) return F;
        return F * std::exp((premiumAdjusted ? -1.0 : 1.0) * sigma * sigma * T2 / 2.0);
    }
    if (premiumAdjusted)
        return premiumAdjustedStrike(type, delta, F, S, sigma, T, T2, rd, rf, deltaConvention);
    const double spotFactor = deltaConvention == 0 ? std::exp(rf * T2) : 1.0;
    return plainDeltaStrike(type, delta, F, sigma, T, spotFactor, "kez::BSVanilla::strikeFromDelta");
}

double BSVanilla::ImpliedStrike(int type, double price, double sigma, double T, double Td, double rd, double rf,
                                double S, bool /*unusedFlag*/, double initialStrike, double tolerance,
                                int iterationLimit) {
    const auto priceAt = [&](double K) { return BSVanilla(type, K, sigma, T, Td, rd, rf, S).Price(); };
    double K = initialStrike == 0.0 ? S * std::exp((rd - rf) * T) : initialStrike;
    double gap = priceAt(K) - price;
    double rel = gap / price;
    // A NaN relative gap (a NaN input, or a zero target price at the money) never counts as converged.
    for (int k = 1; !(std::fabs(rel) <= tolerance) && k < iterationLimit; ++k) {
        const double D = (priceAt(K + kBump) - priceAt(K - kBump)) / (kBump + kBump);
        // The price is convex in the strike, so a tangent from the far side of the root can
        // overshoot below zero strike, or a step land where the price no longer moves with the
        // strike (or where the bump of 1e-10 is lost in the strike's or the price's last digits):
        // the root is then bracketed and halved instead. A flat start the caller chose is the
        // caller's failure.
        const bool usable = std::isfinite(K) && K > 0.0;
        if (-1e-10 < D && D < 1e-10) {
            if ((k > 1 || initialStrike == 0.0) && usable) return strikeOfPriceByBisection(priceAt, price, K, type == 0 ? 1.0 : -1.0, tolerance);
            throw " Can't find implied strike: function has local min or max.";
        }
        const double next = K - gap / D;
        if (usable && std::isfinite(next) && !(next > 0.0))
            return strikeOfPriceByBisection(priceAt, price, K, type == 0 ? 1.0 : -1.0, tolerance);
        K = next;
        gap = priceAt(K) - price;
        rel = gap / price;
        // A NaN strike or gap stays NaN through every later step; a caller's large limit must not
        // keep the search pricing it.
        if (std::isnan(rel)) break;
    }
    if (!(std::fabs(rel) <= tolerance)) throw " Newton-Raphson didn't converge: can't find implied strike.";
    return K;
}

// --- Implied volatilities ----------------------------------------------------------------------

namespace {

// The limits of a Black price on a forward, discounted by df, widened by their rounding (a caller's
// own intrinsic value lands a few units of the last place away): at no volatility the intrinsic
// value, at infinite volatility the forward (call) or the strike (put).
constexpr double kBlackLimitRounding = 8.0 * std::numeric_limits<double>::epsilon();
double blackZeroVolatilityValue(int type, double K, double F, double df) {
    const double value = df * std::max(weight(type) * (F - K), 0.0);
    return value > 0.0 ? value + kBlackLimitRounding * df * (F + K) : value;
}
double blackInfiniteVolatilityValue(int type, double K, double F, double df) {
    return df * (type == 0 ? F : K) * (1.0 - kBlackLimitRounding);
}

} // namespace

double BSVanilla::VolImpliedFromForwardPrice(double K, double F, int type, double T, double Td, double r,
                                             double unusedRate, double price, double volLimit) {
    // Below the expiry threshold the price is the undiscounted intrinsic value whatever the
    // volatility.
    const bool expiredForward = T < 1e-10;
    const double df = expiredForward ? 1.0 : std::exp(-r * Td);
    return bisectVolatility(
        [&](double sigma) { return ForwardOptionPrice(K, F, type, sigma, T, Td, r, unusedRate, -1.0); }, price,
        volLimit, "kez::BSVanilla::VolImpliedFromForwardPrice", blackZeroVolatilityValue(type, K, F, df),
        expiredForward ? blackZeroVolatilityValue(type, K, F, df) : blackInfiniteVolatilityValue(type, K, F, df));
}

double BSVanilla::VolImpliedFromForwardPrice(int type, double K, double F, double T, double price,
                                             double volLimit) {
    return bisectVolatility([&](double sigma) { return UndiscountedOptionPrice(type, K, F, sigma, T); }, price,
                            volLimit, "kez::BSVanilla::VolImpliedFromForwardPrice",
                            blackZeroVolatilityValue(type, K, F, 1.0), blackInfiniteVolatilityValue(type, K, F, 1.0));
}

double BSVanilla::VolImpliedFromFutureOptPrice(int type, double K, double F, double r, double T, double price,
                                               double volLimit) {
    const double df = std::exp(-r * T);
    return bisectVolatility([&](double sigma) { return FutureOptPrice(type, K, F, r, sigma, T); }, price, volLimit,
                            "kez::BSVanilla::VolImpliedFromFutureOptPrice", blackZeroVolatilityValue(type, K, F, df),
                            blackInfiniteVolatilityValue(type, K, F, df));
}

double BSVanilla::VolImpliedFromPrice(int type, double S, double T, double Td, double K, double rf, double rd,
                                      double price, double upper, double tolerance, int iterationLimit) {
    // One calculator checks the inputs as every price would (a negative spot throws here) and
    // gives the terms that do not depend on the volatility; each trial then costs one logarithm
    // less and no construction. The price is the calculator's expression, step for step.
    double lo = 1e-10;
    double hi = std::max(1.0, upper);
    const BSVanilla atLo(type, K, lo, T, Td, rd, rf, S);
    const double w = atLo.m_w, DFd = atLo.m_DFd, F = atLo.m_F, sqrtT = atLo.m_sqrtT;
    const double logMoneyness = std::log(F / K);
    const bool expired = atLo.expired();
    const double intrinsicValue = expired ? atLo.Price() : 0.0;
    // Price and vega at a volatility.
    const auto evaluate = [&](double sigma, double& vega) {
        if (expired) {
            vega = 0.0;
            return intrinsicValue;
        }
        const double sigmaSqrtT = sigma * sqrtT;
        const double d1 = (logMoneyness + sigma * sigma * T / 2.0) / sigmaSqrtT;
        const double d2 = d1 - sigmaSqrtT;
        vega = DFd * F * normalPdf(d1) * sqrtT;
        return w * DFd * (F * normalCdf(w * d1) - K * normalCdf(w * d2));
    };

    double vega = 0.0;
    double gapHi = price - evaluate(hi, vega);
    // A price outside the range the interval spans has no implied volatility in it; answering -1
    // would hand the caller a number that reads as a volatility. NaN fails the test as well.
    if (!((price - atLo.Price()) * gapHi <= 0.0)) {
        logError("Function has same signs at ends of interval");
        // Only a price the bounds rule out is "no volatility"; NaN anywhere is an input fault.
        if (std::isnan(price) || std::isnan(gapHi) || std::isnan(atLo.Price()))
            KEZ_FAIL("Function has same signs at ends of interval");
        KEZ_FAIL_NO_VOLATILITY("Function has same signs at ends of interval");
    }
    // A price at either end of what volatilities reach (the value at no volatility, which is all
    // an expired option has, or the discounted forward of a call / strike of a put that only an
    // infinite volatility reaches) pins no volatility down: every trial near that end reproduces
    // it to the tolerance, and the search would hand back whichever it met first.
    // Within the rounding of those ends (the value at no volatility is a difference of two rounded
    // terms, the upper end a product) a price pins nothing either: a caller's own intrinsic value
    // lands a few units of the last place away from the library's.
    const double cap = DFd * (type == 0 ? F : K);
    const double floorValue = atLo.Price();
    const double lowEnd = floorValue > 0.0 ? floorValue + kBlackLimitRounding * DFd * (F + K) : floorValue;
    if (!(price > lowEnd && price < blackInfiniteVolatilityValue(type, K, F, DFd)))
        KEZ_FAIL_NO_VOLATILITY("the price ", price, " is the value at ", price <= lowEnd ? "zero" : "infinite",
                 " volatility (no-arbitrage bounds ", floorValue + 0.0, " and ", cap, "): no volatility is implied");
    // Newton steps kept inside the bracket, which every trial narrows; a step that would leave it,
    // or that would not at least halve the step before last, is a bisection instead (so the search
    // is never slower than bisection). The first trial is the bisection's first midpoint. The
    // tolerance is tested before the step limit; the search also stops once the bracket can no
    // longer be split, so a tolerance below the price's resolution cannot make it run on.
    const char* const noConvergence = " Dorvy Bisection Method didn't converge: can't find implied vol.";
    double sigma = (lo + hi) / 2.0;
    if (!(lo < sigma && sigma < hi)) throw noConvergence;
    double stepBefore = hi - lo;
    double lastStep = stepBefore;
    for (int k = 1;; ++k) {
        const double gap = price - evaluate(sigma, vega);
        if (gap * gapHi > 0.0) {
            hi = sigma;
            gapHi = gap;
        } else {
            lo = sigma;
        }
        if (std::fabs(gap) < tolerance) return sigma;
        if (k >= iterationLimit) throw noConvergence;
        const double newton = sigma + gap / vega;
        double next;
        if (lo < newton && newton < hi && std::fabs(gap / vega) * 2.0 <= std::fabs(stepBefore)) {
            next = newton;
        } else {
            next = (lo + hi) / 2.0;
            if (!(lo < next && next < hi)) throw noConvergence;
        }
        stepBefore = lastStep;
        lastStep = next - sigma;
        sigma = next;
    }
}

} // namespace kez
