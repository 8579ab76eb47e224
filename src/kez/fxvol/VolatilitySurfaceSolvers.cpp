#include "kez/fxvol/VolatilitySurface.hpp"

#include <cmath>
#include <cstdint>
#include <utility>

#include "kez/core/GlobalConstants.hpp"
#include "kez/fxvol/VolatilitySurfaceDetail.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/math/NormalDistribution.hpp"

namespace kez {

namespace {
// Secant steps from the end with the smaller objective; returns true with the root in `root`.
template <typename Objective>
bool secantPhase(Objective& f, double xa, double fa, double xb, double fb, bool floorAndStop, double& root) {
    double xPrev = xa, fPrev = fa, xCur = xb, fCur = fb;
    if (std::fabs(fa) < std::fabs(fb)) {
        std::swap(xPrev, xCur);
        std::swap(fPrev, fCur);
    }
    for (int i = 0; i < 60; ++i) {
        const double denominator = fCur - fPrev;
        const bool last = floorAndStop && 1.0 / denominator > 10000.0;
        const double step = (xPrev - xCur) * fCur / denominator;
        double xNew = xCur + step;
        if (floorAndStop && xNew < 0.01) xNew = 0.1;
        const double fNew = f(xNew);
        if (!std::isfinite(fNew) || !std::isfinite(xNew)) return false;
        // A tiny step is a root only where the objective is small too; a stalled secant is not one.
        if (std::fabs(fNew) < 1e-10 || (std::fabs(step) < 1e-10 && std::fabs(fNew) < 1e-8)) {
            root = xNew;
            return true;
        }
        xPrev = xCur;
        fPrev = fCur;
        xCur = xNew;
        fCur = fNew;
        if (last) return false;
    }
    return false;
}

// Halvings from the end where the objective is negative towards the other end.
template <typename Objective>
bool bisectionPhase(Objective& f, double lo, double flo, double hi, double fhi, double& root) {
    if (!(flo * fhi < 0.0)) return false;
    double start, width;
    if (flo < 0.0) {
        start = lo;
        width = hi - lo;
    } else {
        start = hi;
        width = lo - hi;
    }
    for (int i = 0; i < 60; ++i) {
        width *= 0.5;
        const double mid = start + width;
        const double fm = f(mid);
        if (std::isnan(fm)) return false;
        if (fm <= 0.0) start = mid;
        if (std::fabs(width) < 1e-10 || fm == 0.0) {
            root = start;
            return std::fabs(f(start)) < 1e-8;
        }
    }
    return false;
}
} // namespace

double VolatilitySurface::solveStrikeFromDelta(std::int32_t callPut, std::int32_t expiryDate, std::int32_t deliveryDate,
                                               double delta, std::int32_t timeBasis, std::int32_t splineFlag,
                                               bool forwardDelta, double forward) const {
    constexpr const char* kFailed = "solveStrikeFromDelta: secant and bisection solvers failed";
    const std::size_t n = m_expiryDates.size();
    if (n == 0) throw "VolatilitySurface: the surface holds no expiries";
    if (!std::isfinite(delta)) throw kFailed;
    std::size_t k = firstExpiryOnOrAfter(expiryDate);
    if (k == n) k = n - 1;
    const double t = (static_cast<double>(deliveryDate) - m_spotDate) / 365.0;
    const double T = (static_cast<double>(expiryDate) - m_referenceDate) / 365.0;
    const double rf = ForeignRate(t);
    const double rd = DomesticRate(t);
    const double F = forward == 0.0 ? m_spot * std::exp((rd - rf) * t) : forward;
    const double toSpot = std::exp(-rf * t);

    double v = forwardDelta ? delta : delta * std::exp(rf * t);
    if (callPut == 1) v = 1.0 - v;
    const std::vector<double>& deltas = m_deltaAxis[k];
    const std::vector<double>& x = m_strikeAxis[k];
    const std::size_t count = x.size();
    std::size_t i = 0;
    while (i < count && !(v <= deltas[i] + 1e-5)) ++i;

    const std::int32_t type = m_surfaceType;
    const double scale10 = type == 10 ? m_atmVols[k] * m_atmVols[k] * m_expiryTimes[k] : 1.0;
    const auto toStrike = [&](double z) {
        if (type == 0) return F * std::exp(z);
        if (type == 10) return F * std::exp(z * scale10);
        return z;
    };
    const auto objective = [&](double K) {
        const double sigma =
            EvaluateVolatility(callPut, 2, expiryDate, deliveryDate, K, timeBasis, splineFlag, forwardDelta);
        const double d = this->forwardDelta(callPut, K, F, sigma, T);
        return forwardDelta ? delta - d : delta - d * toSpot;
    };

    // Bracket from the pillars around the target: (x[i-1], x[i]) between two pillars, a step below the
    // first pillar or above the last one outside them. The root wanted is the one on the quoted branch,
    // next to these pillars: beyond the outer pillars the smile continues linearly, and a volatility
    // that keeps growing with the strike turns the call delta up again, so a second, far root exists
    // there (a strike of ten times the forward at several hundred percent volatility). Searching from
    // a bracket that does not hold the root (the last interval read as "beyond the last pillar", or a
    // secant run off the bracket) lands on that far root. Hence: walk outwards from the pillar bracket
    // in small geometric steps to the first change of sign, then solve inside that bracket only.
    constexpr double kStep = 1.25;
    double lo, hi;
    if (i == 0) {
        hi = toStrike(x[0]);
        lo = hi / kStep;
    } else if (i < count) {
        lo = toStrike(x[i - 1]);
        hi = toStrike(x[i]);
    } else {
        lo = toStrike(x[count - 1]);
        hi = lo * kStep;
    }
    if (!(lo > 0.0) || !(hi > lo) || !std::isfinite(hi) || !(F > 0.0) || !std::isfinite(F)) throw kFailed;
    double flo = objective(lo);
    double fhi = objective(hi);
    // Along the quoted branch the call delta falls and the put delta rises with the strike, so the
    // sign of the objective says on which side the root lies.
    const auto rootAbove = [callPut](double f) { return (callPut == 1) == (f < 0.0); };
    for (int step = 0; step < 240 && std::isfinite(flo) && std::isfinite(fhi) && flo * fhi > 0.0; ++step) {
        // Both ends have one sign here, so they agree on the side of the root.
        if (rootAbove(fhi)) {
            lo = hi;
            flo = fhi;
            hi *= kStep;
            fhi = objective(hi);
        } else {
            hi = lo;
            fhi = flo;
            lo /= kStep;
            flo = objective(lo);
        }
        if (hi > 1e8 * F || lo < 1e-8 * F) break;
    }
    if (!std::isfinite(flo) || !std::isfinite(fhi)) throw kFailed;
    // A label at its quoted delta on a pillar date lands on the pillar itself.
    if (std::fabs(flo) < 1e-12 || std::fabs(fhi) < 1e-12) return std::fabs(flo) < std::fabs(fhi) ? lo : hi;
    if (!(flo * fhi < 0.0)) throw kFailed;
    // Regula falsi with the Illinois modification, kept inside the bracket.
    // `fa` is the weighted value the method steps with, `ga` the objective at a itself.
    double a = lo, fa = flo, ga = flo, b = hi, fb = fhi;
    for (int iter = 0; iter < 200; ++iter) {
        double c = (a * fb - b * fa) / (fb - fa);
        if (!(c > std::min(a, b) && c < std::max(a, b))) c = 0.5 * (a + b);
        const double fc = objective(c);
        if (!std::isfinite(fc)) throw kFailed;
        if (fc * fb < 0.0) {
            a = b;
            fa = ga = fb;
        } else {
            fa *= 0.5;
        }
        b = c;
        fb = fc;
        if (std::fabs(fb) < 1e-12 || std::fabs(b - a) < 1e-12 * std::fabs(b)) break;
    }
    const bool atA = std::fabs(ga) < std::fabs(fb);
    // The residual of the strike returned, never a non-root.
    if (!(std::fabs(atA ? ga : fb) < 1e-9)) throw kFailed;
    return atA ? a : b;
}

double VolatilitySurface::BisectionSolveStrikeFromForwardDelta(std::int32_t callPut, double target, double forward,
                                                               double vol, double expiryTime, bool plainDelta) const {
    const double w = callPut == 1 ? 1.0 : -1.0;
    const double s = vol * std::sqrt(expiryTime);
    const auto g = [&](double K) {
        const double d1 = (std::log(forward / K) + s * s / 2.0) / s;
        const double d = plainDelta ? normalCdf(w * d1) : normalCdf(w * (d1 - s)) * K / forward;
        return target - d;
    };
    double lo = 0.1 * m_spot, hi = 10.0 * m_spot;
    double flo = g(lo), fhi = g(hi);
    double root = 0.0;
    if (std::isfinite(flo) && std::isfinite(fhi) && secantPhase(g, lo, flo, hi, fhi, true, root)) return root;
    if (!(flo * fhi < 0.0)) {
        lo = 0.01 * m_spot;
        hi = 100.0 * m_spot;
        flo = g(lo);
        fhi = g(hi);
    }
    if (bisectionPhase(g, lo, flo, hi, fhi, root)) return root;
    throw "BisectionSolveStrikeFromForwardDelta: secant and bisection solvers failed";
}

double VolatilitySurface::solvePointsDeltaFromStrike(std::int32_t callPut, std::int32_t expiryDate,
                                                     std::int32_t deliveryDate, double strike, std::int32_t timeBasis,
                                                     std::int32_t splineFlag) const {
    constexpr const char* kFailed =
        "solvePointsDeltaFromStrike: maximum number of iterations exceeded in solveForStrike";
    const double t = (static_cast<double>(deliveryDate) - m_spotDate) / 365.0;
    const double T = (static_cast<double>(expiryDate) - m_referenceDate) / 365.0;
    const double F = m_spot * std::exp((DomesticRate(t) - ForeignRate(t)) * t);
    const auto h = [&](double sigma) {
        const double d = forwardDelta(callPut, strike, F, sigma, T);
        return sigma - EvaluateVolatility(callPut, 1, expiryDate, deliveryDate, d, timeBasis, splineFlag, true);
    };
    double xPrev = 0.001, xCur = 0.999;
    double fPrev = h(xPrev), fCur = h(xCur);
    if (std::fabs(fPrev) < std::fabs(fCur)) {
        std::swap(xPrev, xCur);
        std::swap(fPrev, fCur);
    }
    for (int i = 0; i < 60; ++i) {
        if (!std::isfinite(fCur) || !std::isfinite(fPrev)) throw kFailed;
        if (std::fabs(fCur) < 1e-10) return xCur;
        const double step = (xPrev - xCur) * fCur / (fCur - fPrev);
        const double xNew = xCur + step;
        const double fNew = h(xNew);
        xPrev = xCur;
        fPrev = fCur;
        xCur = xNew;
        fCur = fNew;
        if (std::fabs(fCur) < 1e-10 || (std::fabs(step) < 1e-10 && std::fabs(fCur) < 5e-9)) return xCur;
    }
    if (std::fabs(fCur) < 5e-9) return xCur;
    throw kFailed;
}

} // namespace kez
