/*
 * Prices barrier options with a smile by one of two routes. Method 4 forwards the current inputs
 * to a fresh EuropeanBarrierVV_Fisher; other methods price under Black-Scholes at the strike's
 * smile volatility, return that for knock-ins, and otherwise pass the price and its Greeks to
 * VannaVolgaPrice. ComputeRho and ComputeRhoSym supply survival or touch probabilities, in closed
 * form for one barrier and simulated for two. A zero m_barrier marks the double-barrier case.
 */
#include "kez/engines/EuropeanBarrierVV.hpp"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include "kez/engines/EuropeanBarrierBS.hpp"
#include "kez/engines/EuropeanBarrierVV_Fisher.hpp"

namespace kez {

namespace {

double barrierVvCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
double barrierVvForward(double F, double S, double rd, double rf, double Td) {
    return F == 0.0 ? S * std::exp((rd - rf) * Td) : F;
}

} // namespace

EuropeanBarrierVV::EuropeanBarrierVV(double S, double K, double rd, double rf, double sigmaAtm, double T, double Td,
                                     double lowerBarrier, double upperBarrier, int barrierType, int optionType,
                                     double riskReversal, double butterfly, double forward, int pricingMethod,
                                     int deltaConvention, bool premiumAdjusted, int atmConvention)
    : VannaVolgaBase(riskReversal, butterfly),
      OptionBase(S, rd, rf, sigmaAtm, T, Td, barrierVvForward(forward, S, rd, rf, Td), pricingMethod), m_barrier(0.0),
      m_lower(lowerBarrier), m_upper(upperBarrier), m_barrierType(barrierType), m_deltaConvention(deltaConvention),
      m_premiumAdjusted(premiumAdjusted), m_atmConvention(atmConvention) {
    if (barrierType != 6 && barrierType != 7)
        throw std::invalid_argument(
            "For double barrier, barrierType must be DOUBLE_KNOCK_IN or DOUBLE_KNOCK_OUT.");
    if (!(lowerBarrier < upperBarrier))
        throw std::invalid_argument("For double barrier, barrierLow must be less than barrierUp.");
    m_strike = K;
    m_optionType = optionType == 0 ? 0 : 1;
    // The price is thrown away; computing it makes the constructor fail at once on a volatility
    // that is not positive, instead of at the first Price() call.
    EuropeanBarrierBS(S, K, rd, rf, sigmaAtm, T, Td, lowerBarrier, upperBarrier, barrierType, m_optionType, m_forward,
                      0)
        .Price();
}

EuropeanBarrierVV::EuropeanBarrierVV(double S, double K, double rd, double rf, double sigmaAtm, double T, double Td,
                                     double barrier, int barrierType, int optionType, double riskReversal,
                                     double butterfly, double forward, int pricingMethod, int deltaConvention,
                                     bool premiumAdjusted, int atmConvention)
    : VannaVolgaBase(riskReversal, butterfly),
      OptionBase(S, rd, rf, sigmaAtm, T, Td, barrierVvForward(forward, S, rd, rf, Td), pricingMethod),
      m_barrier(barrier), m_lower(barrier), m_upper(barrier), m_barrierType(barrierType),
      m_deltaConvention(deltaConvention), m_premiumAdjusted(premiumAdjusted), m_atmConvention(atmConvention) {
    m_strike = K;
    m_optionType = optionType == 0 ? 0 : 1;
    // Also rejects a barrier code outside 1 to 7, since the single-barrier constructor of
    // EuropeanBarrierBS takes the code unchecked and its Price() tests it.
    EuropeanBarrierBS(S, K, rd, rf, sigmaAtm, T, Td, barrier, barrierType, m_optionType, m_forward, 0).Price();
}

std::unique_ptr<OptionBase> EuropeanBarrierVV::Clone() const { return std::make_unique<EuropeanBarrierVV>(*this); }

double EuropeanBarrierVV::Price() {
    if (m_method == 4) {
        if (m_barrier != 0.0)
            return EuropeanBarrierVV_Fisher(m_spot, m_strike, m_rd, m_rf, m_sigma, m_T, m_Td, m_barrier, m_barrierType,
                                            m_optionType, m_riskReversal, m_butterfly, m_forward, m_deltaConvention,
                                            m_premiumAdjusted, m_atmConvention)
                .Price();
        return EuropeanBarrierVV_Fisher(m_spot, m_strike, m_rd, m_rf, m_sigma, m_T, m_Td, m_lower, m_upper,
                                        m_barrierType, m_optionType, m_riskReversal, m_butterfly, m_forward,
                                        m_deltaConvention, m_premiumAdjusted, m_atmConvention)
            .Price();
    }
    // sigmaK replaces the at-the-money volatility for the whole Black-Scholes step, so the Greeks
    // below are also taken around sigmaK rather than m_sigma.
    const double sigmaK = SmileVolatility(m_strike);
    std::unique_ptr<EuropeanBarrierBS> bs =
        m_barrier != 0.0
            ? std::make_unique<EuropeanBarrierBS>(m_spot, m_strike, m_rd, m_rf, sigmaK, m_T, m_Td, m_barrier,
                                                  m_barrierType, m_optionType, m_forward, 0)
            : std::make_unique<EuropeanBarrierBS>(m_spot, m_strike, m_rd, m_rf, sigmaK, m_T, m_Td, m_lower, m_upper,
                                                  m_barrierType, m_optionType, m_forward, 0);
    const double P = bs->Price();
    // Knock-ins stop here with the smile-volatility price; code 1 goes on to the correction
    // together with the knock-outs.
    if (m_barrierType == 2 || m_barrierType == 4 || m_barrierType == 6) return P;
    const double vega = bs->Vega(true) * 100.0;
    const double vanna = bs->Vanna(false) * 100.0;
    const double volga = bs->Volga(true) * 100.0;
    return VannaVolgaPrice(P, vega, vanna, volga, sigmaK);
}

// Reflection principle for Brownian motion with drift: the first term is the chance of ending on
// the live side, the second removes paths that touched the barrier and came back. At S = H, p is 1
// and the terms cancel to 0. For a down barrier with a = b, sigma 0.1, T 1, S 100 and H 90, mu is
// -0.005, p is 100/90 and the result about 0.692.
double EuropeanBarrierVV::SingleBarrierProb(double a, double b) const {
    const double sigma = m_sigma, S = m_spot, H = m_barrier;
    const double mu = a - b - 0.5 * sigma * sigma;
    const double s = sigma * std::sqrt(m_T);
    const double p = std::pow(H / S, 2.0 * mu / (sigma * sigma));
    if (m_barrierType == 2 || m_barrierType == 3)
        return barrierVvCdf((std::log(S / H) + mu * m_T) / s) - p * barrierVvCdf((std::log(H / S) + mu * m_T) / s);
    if (m_barrierType == 4 || m_barrierType == 5)
        return barrierVvCdf((std::log(H / S) - mu * m_T) / s) - p * barrierVvCdf((std::log(S / H) - mu * m_T) / s);
    throw std::invalid_argument("Unsupported barrier type for single barrier prob");
}

double EuropeanBarrierVV::DoubleBarrierProbMC(double a, double b, int paths, int steps) const {
    if (paths < 1) throw std::invalid_argument("DoubleBarrierProbMC: paths must be >= 1");
    // A new seed on each call makes repeated results differ: at 10000 paths a probability near 0.5
    // has a standard error of about 0.005, so smaller differences between two calls are noise.
    std::random_device source;
    std::mt19937 generator(source());
    // Polar method on uniforms of (0, 1) from the generator's 32-bit outputs.
    bool hasKept = false;
    double kept = 0.0;
    const auto normal = [&]() {
        if (hasKept) {
            hasKept = false;
            return kept;
        }
        double u, v, r;
        // Points outside the unit circle are rejected to keep the direction uniform, and r = 0
        // because log(r) / r would not be finite.
        do {
            u = 2.0 * ((generator() + 0.5) / 4294967296.0) - 1.0;
            v = 2.0 * ((generator() + 0.5) / 4294967296.0) - 1.0;
            r = u * u + v * v;
        } while (r >= 1.0 || r == 0.0);
        const double f = std::sqrt(-2.0 * std::log(r) / r);
        // Each accepted point yields two independent normals; the second waits for the next call.
        kept = v * f;
        hasKept = true;
        return u * f;
    };
    const double dt = steps > 0 ? m_T / steps : 0.0;
    const double drift = (a - b - 0.5 * m_sigma * m_sigma) * dt;
    const double diffusion = m_sigma * std::sqrt(std::max(dt, 0.0));
    int survived = 0;
    for (int p = 0; p < paths; ++p) {
        double x = m_spot;
        bool alive = true;
        // The barriers are tested only at the step ends, so a touch between two steps goes unseen,
        // and a path stops at its first breach. With steps of 0 or less nothing is tested and the
        // result is 1.
        for (int i = 1; i <= steps && alive; ++i) {
            x *= std::exp(drift + diffusion * normal());
            alive = x > m_lower && x < m_upper;
        }
        if (alive) ++survived;
    }
    return static_cast<double>(survived) / paths;
}

double EuropeanBarrierVV::ComputeRho() {
    switch (m_barrierType) {
    case 1: return 1.0;
    case 2: case 3: case 4: case 5: return SingleBarrierProb(m_rd, m_rf);
    case 6: case 7: return DoubleBarrierProbMC(m_rd, m_rf, 10000, 252);
    default: throw std::invalid_argument("Unsupported barrier type");
    }
}

// Averages the probabilities under the drifts rd - rf and rf - rd, taking the touch probability
// for knock-ins. Survival of 0.7 and 0.6 gives 0.65 for a knock-out and 0.35 for a knock-in. For
// double barriers the two terms come from separate simulations.
double EuropeanBarrierVV::ComputeRhoSym() {
    switch (m_barrierType) {
    case 2: case 4:
        return ((1.0 - SingleBarrierProb(m_rd, m_rf)) + (1.0 - SingleBarrierProb(m_rf, m_rd))) / 2.0;
    case 3: case 5: return (SingleBarrierProb(m_rd, m_rf) + SingleBarrierProb(m_rf, m_rd)) / 2.0;
    case 6:
        return ((1.0 - DoubleBarrierProbMC(m_rd, m_rf, 10000, 252)) + (1.0 - DoubleBarrierProbMC(m_rf, m_rd, 10000, 252))) /
               2.0;
    case 7: return (DoubleBarrierProbMC(m_rd, m_rf, 10000, 252) + DoubleBarrierProbMC(m_rf, m_rd, 10000, 252)) / 2.0;
    default: throw std::invalid_argument("Unsupported barrier type");
    }
}

} // namespace kez
