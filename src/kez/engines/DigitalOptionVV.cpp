/*
 * Prices a digital by adjusting its Black-Scholes value for the smile with the vanna-volga base.
 * refreshFigures obtains the flat-volatility price, vega, vanna and volga from a temporary
 * DigitalOptionBS and caches them; Price refreshes that cache, rescales the figures and hands them
 * to VannaVolgaPrice. ComputeRho, ComputeRhoSym and BoundPrice work from the current inputs
 * without the cache.
 */
#include "kez/engines/DigitalOptionVV.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include "kez/engines/DigitalOptionBS.hpp"

namespace kez {

namespace {

double digitalVvCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

} // namespace

DigitalOptionVV::DigitalOptionVV(double S, double K, double rd, double rf, double sigma, double T, double Td,
                                 double forward, int digitalType, double riskReversal, double butterfly)
    : VannaVolgaBase(riskReversal, butterfly),
      OptionBase(S, rd, rf, sigma, T, Td, forward == 0.0 ? S * std::exp((rd - rf) * Td) : forward, 4),
      m_digitalType(digitalType) {
    m_strike = K;
    m_optionType = digitalType == 1 ? 0 : 1;
    refreshFigures();
}

std::unique_ptr<OptionBase> DigitalOptionVV::Clone() const { return std::make_unique<DigitalOptionVV>(*this); }

void DigitalOptionVV::refreshFigures() {
    const double inputs[7] = {m_spot, m_strike, m_rd, m_rf, m_sigma, m_T, m_Td};
    // Recomputes only when one of the seven inputs has changed. A NaN input never equals itself,
    // so it forces a fresh computation each time. The forward is no part of the key because the
    // closed-form price and the raw greeks do not read it.
    if (m_figuresValid && std::equal(inputs, inputs + 7, m_figuresFor)) return;
    // Method 0 is the closed form, so the last argument, the spread half-width, has no effect on
    // these figures.
    DigitalOptionBS bs(m_spot, m_strike, m_rd, m_rf, m_sigma, m_T, m_Td, m_forward, m_digitalType, 0, 1e-4);
    m_bsPrice = bs.Price();
    m_bsVega = bs.Vega(true);
    m_bsVanna = bs.Vanna(true);
    m_bsVolga = bs.Volga(true);
    std::copy(inputs, inputs + 7, m_figuresFor);
    m_figuresValid = true;
}

double DigitalOptionVV::BoundPrice(double, double adjusted) const {
    if (std::isnan(adjusted)) return adjusted;
    // A digital pays one unit at most, so its value lies between 0 and the discount factor: with
    // rd = 0.05 and Td = 1, a price of 0.97 is cut to about 0.951.
    return std::min(std::max(adjusted, 0.0), std::exp(-m_rd * m_Td));
}

double DigitalOptionVV::Price() {
    // The weight's inputs are checked before the pivots are built, so a bad input names itself.
    if (!(m_spot > 0.0) || !(m_T > 0.0) || !(m_sigma > 0.0))
        throw std::invalid_argument("Invalid spot price, time or volatility");
    refreshFigures();
    const double S = m_spot;
    // The factor 100 undoes the per-1% scaling of the Black-Scholes greeks, and dividing by S
    // restates them relative to spot.
    return VannaVolgaPrice(m_bsPrice, m_bsVega * 100.0 / S, m_bsVanna * 100.0 / S, m_bsVolga * 100.0 / S, -1.0);
}

double DigitalOptionVV::ComputeRho() {
    if (!(m_spot > 0.0) || !(m_T > 0.0) || !(m_sigma > 0.0))
        throw std::invalid_argument("Invalid spot price, time or volatility");
    const double d =
        (std::log(m_spot / m_strike) + (m_rd - m_rf - 0.5 * m_sigma * m_sigma) * m_T) / (m_sigma * std::sqrt(m_T));
    if (m_optionType == 0) return digitalVvCdf(-d);
    if (m_optionType == 1) return digitalVvCdf(d);
    // The constructor sets only 0 or 1, so this is reached only if the option type was changed
    // afterwards.
    throw std::invalid_argument("Unsupported digital option type");
}

double DigitalOptionVV::ComputeRhoSym() {
    const double sd = m_sigma * std::sqrt(m_T);
    const double x = std::log(m_spot / m_strike);
    double dp = (x + (m_rd - m_rf - 0.5 * m_sigma * m_sigma) * m_Td) / sd;
    // The second term repeats the first with the two rates exchanged; with equal rates the average
    // is simply their common value.
    double dm = (x + (m_rf - m_rd - 0.5 * m_sigma * m_sigma) * m_Td) / sd;
    if (m_optionType == 1) {
        dp = -dp;
        dm = -dm;
    }
    return (digitalVvCdf(dp) + digitalVvCdf(dm)) / 2.0;
}

} // namespace kez
