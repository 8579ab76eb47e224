/*
 * Values barrier options in closed form by integrating the lognormal terminal spot over the range
 * that survives. Price() checks its inputs, settles expired options directly, then computes the
 * plain call and put and picks one of three knock-out formulas by the barrier code. Knock-ins come
 * from subtracting the knock-out from the vanilla.
 */
#include "kez/engines/EuropeanBarrierBS.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace kez {

namespace {

double cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

double forwardOrDefault(double F, double S, double rd, double rf, double Td) {
    return F == 0.0 ? S * std::exp((rd - rf) * Td) : F;
}

} // namespace

EuropeanBarrierBS::EuropeanBarrierBS(double S, double K, double rd, double rf, double sigma, double T, double Td,
                                     double lower, double upper, int barrierType, int putFlag, double forward,
                                     int method)
    : OptionBase(S, rd, rf, sigma, T, Td, forwardOrDefault(forward, S, rd, rf, Td), method), m_H(0.0), m_L(lower),
      m_U(upper), m_barrierType(barrierType), m_putFlag(putFlag) {
    if (barrierType != 6 && barrierType != 7)
        throw std::invalid_argument(
            "For double barrier, barrierType must be DOUBLE_KNOCK_IN or DOUBLE_KNOCK_OUT.");
    if (!(lower < upper)) throw std::invalid_argument("For double barrier, barrierLow must be less than barrierUp.");
    m_strike = K;
    m_optionType = putFlag == 0 ? 0 : 1;
}

// The barrier code is not checked here; an unknown one surfaces as the std::runtime_error of
// Price().
EuropeanBarrierBS::EuropeanBarrierBS(double S, double K, double rd, double rf, double sigma, double T, double Td,
                                     double H, int barrierType, int putFlag, double forward, int method)
    : OptionBase(S, rd, rf, sigma, T, Td, forwardOrDefault(forward, S, rd, rf, Td), method), m_H(H), m_L(H), m_U(H),
      m_barrierType(barrierType), m_putFlag(putFlag) {
    m_strike = K;
    m_optionType = putFlag == 0 ? 0 : 1;
}

std::unique_ptr<OptionBase> EuropeanBarrierBS::Clone() const { return std::make_unique<EuropeanBarrierBS>(*this); }

double EuropeanBarrierBS::Price() {
    const int type = m_barrierType;
    if (type < 1 || type > 7) throw std::runtime_error("Unknown barrier type in EuropeanBarrierBS::Price().");
    if (!(m_sigma > 0.0)) throw std::invalid_argument("volatility must be positive");
    const double S = m_spot, K = m_strike, T = m_T, H = m_H, L = m_L, U = m_U;
    const bool put = m_putFlag != 0;
    if (std::isnan(S) || std::isnan(K) || std::isnan(T) || std::isnan(m_rd) || std::isnan(m_rf) || std::isnan(H) ||
        std::isnan(L) || std::isnan(U))
        return std::numeric_limits<double>::quiet_NaN();

    if (T <= 0.0) {
        // At expiry the option is its intrinsic value where the spot survives the barrier.
        const double call = std::max(S - K, 0.0), putValue = std::max(K - S, 0.0);
        const double vanilla = put ? putValue : call;
        // Survival is strict, so a spot exactly on the barrier is knocked out: with S = H = 105
        // and K = 100 a down-and-out call gives 0 and the down-and-in call 5.
        bool alive = true;
        switch (type) {
        case 3: case 2: alive = S > H; break;
        case 5: case 4: alive = S < H; break;
        case 7: case 6: alive = S > L && S < U; break;
        default: break;
        }
        const double out = alive ? vanilla : 0.0;
        if (type == 1) return vanilla;
        if (type == 3 || type == 5 || type == 7) return out;
        return vanilla - out;
    }

    const double DFd = std::exp(-m_rd * T), DFf = std::exp(-m_rf * T);
    const double sd = m_sigma * std::sqrt(T);
    const double mu = (m_rd - m_rf + 0.5 * m_sigma * m_sigma) * T;
    // cdf(d2(X)) is the risk-neutral probability of ending above X, and S DFf cdf(d1(X)) the
    // present value of receiving the spot there. The formulas below take differences of these at
    // two levels to price a band.
    const auto d1 = [&](double X) { return (std::log(S / X) + mu) / sd; };
    const auto d2 = [&](double X) { return d1(X) - sd; };
    const double C = S * DFf * cdf(d1(K)) - K * DFd * cdf(d2(K));
    const double P = K * DFd * cdf(-d2(K)) - S * DFf * cdf(-d1(K));

    // The call pays above the higher of barrier and strike. With K = 100 and H = 105 the integral
    // starts at 105 but the payoff still subtracts 100, hence m inside d1 and d2 and K in front.
    const auto downOut = [&]() {
        if (!put) {
            const double m = std::max(H, K);
            return std::max(S * DFf * cdf(d1(m)) - K * DFd * cdf(d2(m)), 0.0);
        }
        if (K < H) return 0.0;
        return std::max(K * DFd * (cdf(-d2(K)) - cdf(-d2(H))) - S * DFf * (cdf(-d1(K)) - cdf(-d1(H))), 0.0);
    };
    // An up-and-out call lives between K and H, so K >= H leaves nothing to pay. For a put with K
    // <= H the paying spots already lie below the barrier, and the vanilla put is returned.
    const auto upOut = [&]() {
        if (!put) {
            if (K >= H) return 0.0;
            return std::max(S * DFf * (cdf(d1(K)) - cdf(d1(H))) - K * DFd * (cdf(d2(K)) - cdf(d2(H))), 0.0);
        }
        if (K <= H) return P;
        return std::max(K * DFd * cdf(-d2(H)) - S * DFf * cdf(-d1(H)), 0.0);
    };
    // The band is the overlap of the survival range with the paying side of the strike: a call
    // with K = 80, L = 90 and U = 120 pays the terminal spot less 80 between 90 and 120.
    const auto doubleOut = [&]() {
        if (!put) {
            const double m = std::max(K, L);
            if (m >= U) return 0.0;
            return S * DFf * (cdf(d1(m)) - cdf(d1(U))) - K * DFd * (cdf(d2(m)) - cdf(d2(U)));
        }
        const double m = std::min(U, K);
        if (L >= m) return 0.0;
        return std::max(K * DFd * (cdf(-d2(m)) - cdf(-d2(L))) - S * DFf * (cdf(-d1(m)) - cdf(-d1(L))), 0.0);
    };
    const double vanilla = put ? P : C;
    switch (type) {
    case 1: return vanilla;
    case 3: return downOut();
    case 2: return put ? std::max(P - downOut(), 0.0) : C - downOut();
    case 5: return upOut();
    case 4: return vanilla - upOut();
    case 7: return doubleOut();
    default: return vanilla - doubleOut();
    }
}

} // namespace kez
