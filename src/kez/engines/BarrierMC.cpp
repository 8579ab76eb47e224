/*
 * Prices barrier options by supplying MonteCarloBase with a payoff for one simulated path. The
 * constructors store levels and codes, and PathPayoff later combines the vanilla payoff at the
 * last price with a scan of the whole path for a touch. Clone copies the whole object, levels
 * included.
 */
#include "kez/engines/BarrierMC.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace kez {

// Both range levels are set to H, so PathPayoff can check all three for NaN. Codes 6 and 7 built
// this way count any price that is a number as a touch.
BarrierMC::BarrierMC(double S, double H, double K, int payoffType, int barrierType, double rd, double rf,
                     double sigma, double T, int timeSteps, int paths)
    : MonteCarloBase(S, rd, rf, sigma, T, timeSteps, paths), m_H(H), m_payoffType(payoffType),
      m_barrierType(barrierType), m_L(H), m_U(H) {
    m_strike = K;
    m_optionType = payoffType == 0 ? 0 : 1;
}

BarrierMC::BarrierMC(double S, double lower, double upper, double K, int payoffType, int barrierType, double rd,
                     double rf, double sigma, double T, int timeSteps, int paths)
    : MonteCarloBase(S, rd, rf, sigma, T, timeSteps, paths), m_H(0.0), m_payoffType(payoffType),
      m_barrierType(barrierType), m_L(lower), m_U(upper) {
    // This constructor leaves m_H at 0.0, so the single-barrier codes would have no real level to
    // test.
    if (barrierType != 6 && barrierType != 7)
        throw std::invalid_argument(
            "For double barrier, barrierType must be DOUBLE_KNOCK_IN or DOUBLE_KNOCK_OUT.");
    // Written as a negation so that a NaN bound is refused too, as are equal bounds.
    if (!(lower < upper)) throw std::invalid_argument("For double barrier, barrierLow must be less than barrierUp.");
    m_strike = K;
    m_optionType = payoffType == 0 ? 0 : 1;
}

std::unique_ptr<OptionBase> BarrierMC::Clone() const { return std::make_unique<BarrierMC>(*this); }

double BarrierMC::PathPayoff(const std::vector<double>& path) const {
    // Needs a path with at least one price.
    const double last = path.back();
    const double vanilla = m_payoffType == 0 ? std::max(last - m_strike, 0.0) : std::max(m_strike - last, 0.0);
    const double H = m_H, L = m_L, U = m_U;
    // A level that is not a number is never touched: NaN, not the vanilla or 0.
    if (std::isnan(H) || std::isnan(L) || std::isnan(U)) return std::numeric_limits<double>::quiet_NaN();
    // The scan stops at the first touch, and the path's first element counts as well.
    const auto touched = [&](auto knocks) { return std::any_of(path.begin(), path.end(), knocks); };
    switch (m_barrierType) {
    case 1: return vanilla;
    case 3: return touched([H](double s) { return s <= H; }) ? 0.0 : vanilla;
    case 2: return touched([H](double s) { return s <= H; }) ? vanilla : 0.0;
    case 5: return touched([H](double s) { return s >= H; }) ? 0.0 : vanilla;
    case 4: return touched([H](double s) { return s >= H; }) ? vanilla : 0.0;
    case 7: return touched([L, U](double s) { return s <= L || s >= U; }) ? 0.0 : vanilla;
    case 6: return touched([L, U](double s) { return s <= L || s >= U; }) ? vanilla : 0.0;
    default: return 0.0;
    }
}

} // namespace kez
