/*
 * Prices barrier options by adding a smile correction, scaled by the survival probability, to the
 * Black-Scholes price. Price() sends knock-outs to priceKO_Fisher, which solves for three weights
 * at the at-the-money and 25-delta strikes and applies them to finite-difference vega, vanna and
 * volga. Knock-ins go to priceKI_Fisher, which prices a smile vanilla and subtracts the knock-out
 * of a twin object. Both paths take the wing strikes from PivotStrikes and treat a zero m_barrier
 * as a double barrier.
 */
#include "kez/engines/EuropeanBarrierVV_Fisher.hpp"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <stdexcept>

#include "kez/engines/EuropeanBarrierBS.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/math/ClosedForm.hpp"

namespace kez {

namespace {

double fisherCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
double fisherForward(double F, double S, double rd, double rf, double Td) {
    return F == 0.0 ? S * std::exp((rd - rf) * Td) : F;
}

} // namespace

EuropeanBarrierVV_Fisher::EuropeanBarrierVV_Fisher(double S, double K, double rd, double rf, double sigmaAtm,
                                                   double T, double Td, double lowerBarrier, double upperBarrier,
                                                   int barrierType, int optionType, double riskReversal,
                                                   double butterfly, double forward, int deltaConvention,
                                                   bool premiumAdjusted, int atmConvention)
    : VannaVolgaBase(riskReversal, butterfly),
      OptionBase(S, rd, rf, sigmaAtm, T, Td, fisherForward(forward, S, rd, rf, Td), 4), m_barrier(0.0),
      m_lower(lowerBarrier), m_upper(upperBarrier), m_barrierType(barrierType), m_deltaConvention(deltaConvention),
      m_premiumAdjusted(premiumAdjusted), m_atmConvention(atmConvention) {
    if (barrierType != 6 && barrierType != 7)
        throw std::invalid_argument("EuropeanBarrierVV_Fisher: double-barrier ctor requires DKI/DKO type.");
    if (!(lowerBarrier < upperBarrier))
        throw std::invalid_argument("EuropeanBarrierVV_Fisher: barrierLow must be less than barrierUp.");
    m_strike = K;
    m_optionType = optionType == 0 ? 0 : 1;
}

EuropeanBarrierVV_Fisher::EuropeanBarrierVV_Fisher(double S, double K, double rd, double rf, double sigmaAtm,
                                                   double T, double Td, double barrier, int barrierType,
                                                   int optionType, double riskReversal, double butterfly,
                                                   double forward, int deltaConvention, bool premiumAdjusted,
                                                   int atmConvention)
    : VannaVolgaBase(riskReversal, butterfly),
      OptionBase(S, rd, rf, sigmaAtm, T, Td, fisherForward(forward, S, rd, rf, Td), 4), m_barrier(barrier),
      m_lower(barrier), m_upper(barrier), m_barrierType(barrierType), m_deltaConvention(deltaConvention),
      m_premiumAdjusted(premiumAdjusted), m_atmConvention(atmConvention) {
    if (barrierType == 6 || barrierType == 7)
        throw std::invalid_argument("EuropeanBarrierVV_Fisher: use the double-barrier constructor for DKI/DKO.");
    m_strike = K;
    m_optionType = optionType == 0 ? 0 : 1;
}

std::unique_ptr<OptionBase> EuropeanBarrierVV_Fisher::Clone() const {
    return std::make_unique<EuropeanBarrierVV_Fisher>(*this);
}

// Spot and sigma are arguments so that priceKO_Fisher can bump them without changing the object.
// The stored forward stays as it was, which has no effect because EuropeanBarrierBS::Price() works
// from the spot and the rates.
double EuropeanBarrierVV_Fisher::bsBarrier(double spot, double sigma) const {
    if (m_barrierType == 6 || m_barrierType == 7) {
        EuropeanBarrierBS bs(spot, m_strike, m_rd, m_rf, sigma, m_T, m_Td, m_lower, m_upper, m_barrierType,
                             m_optionType, m_forward, 0);
        return bs.Price();
    }
    EuropeanBarrierBS bs(spot, m_strike, m_rd, m_rf, sigma, m_T, m_Td, m_barrier, m_barrierType, m_optionType,
                         m_forward, 0);
    return bs.Price();
}

double EuropeanBarrierVV_Fisher::Price() {
    const bool knockIn = m_barrierType == 2 || m_barrierType == 4 || m_barrierType == 6;
    const double b = knockIn ? priceKI_Fisher() : priceKO_Fisher();
    if (std::isnan(b)) return b;
    // A negative tolerance switches this off. Otherwise the result becomes 0 only when both the
    // corrected and the plain Black-Scholes price are below it: with tolerance 1e-6, b = 5e-7 and
    // d = 2e-6 keep b.
    if (m_tolerance >= 0.0) {
        const double d = bsBarrier(m_spot, m_sigma);
        if (m_tolerance > std::fabs(b) && m_tolerance > std::fabs(d)) return 0.0;
    }
    return std::max(b, 0.0);
}

std::pair<double, double> EuropeanBarrierVV_Fisher::PivotStrikes() const {
    // An at-the-money volatility of 0.10, butterfly 0.002 and risk reversal 0.01 give 0.107 for
    // the call wing and 0.097 for the put wing. priceKO_Fisher and WingsAtmVolatility repeat these
    // formulas, so all three places must change together.
    const double vol25c = m_sigma + m_butterfly + 0.5 * m_riskReversal;
    const double vol25p = m_sigma + m_butterfly - 0.5 * m_riskReversal;
    const double k25c = BSVanilla::StrikeFromDelta(0.25, m_spot, m_rd, m_rf, vol25c, m_T, m_Td, 0, m_deltaConvention,
                                                   m_premiumAdjusted, false, 0.0);
    const double k25p = BSVanilla::StrikeFromDelta(-0.25, m_spot, m_rd, m_rf, vol25p, m_T, m_Td, 1,
                                                   m_deltaConvention, m_premiumAdjusted, false, 0.0);
    return {k25c, k25p};
}

// Convention 1 is the strike where the unadjusted call and put deltas offset each other; other
// codes give the forward itself. With F = 100, sigma = 0.2 and T = 1 that is 102.02 against 100.
double EuropeanBarrierVV_Fisher::atmStrike(int atmConvention) const {
    const double F = m_spot * std::exp((m_rd - m_rf) * m_Td);
    return atmConvention == 1 ? F * std::exp(0.5 * m_sigma * m_sigma * m_T) : F;
}

double EuropeanBarrierVV_Fisher::SurvivalProbability() const {
    const double S = m_spot, sigma = m_sigma, T = m_T;
    if (m_barrier == 0.0) {
        const double L = m_lower, U = m_upper;
        if (!(L > 0.0 && U > 0.0 && L < S && S < U)) return 1.0;
        // The undiscounted no-touch value of one unit is the survival probability; the carry runs
        // over the expiry time (a zero second time would drop the drift).
        const double p = DoubleNoTouch(S, L, U, 1.0, 0.0, m_rd - m_rf, sigma, T, T);
        return std::min(std::max(p, 0.0), 1.0);
    }
    if (!(m_barrier > 0.0 && sigma > 0.0 && T > 0.0)) return 1.0;
    // Codes without a single barrier, such as 1, get weight 1, so priceKO_Fisher adds the
    // correction in full.
    if (m_barrierType < 2 || m_barrierType > 5) return 1.0;
    const double mu = m_rd - m_rf - 0.5 * sigma * sigma;
    const double s = sigma * std::sqrt(T);
    const double x = std::log(m_barrier / S);
    const double p = std::pow(m_barrier / S, 2.0 * mu / (sigma * sigma));
    // Touch probability by reflection: the chance of ending beyond the barrier plus that of
    // touching it and ending back on the live side. For a down barrier at 90 with S = 100, sigma =
    // 0.1, T = 1 and rd = rf it is 0.158 + 0.150, leaving about 0.692. A spot already past the
    // barrier drives the sum above 1, and the clamp turns that into a survival of 0.
    const double touch = m_barrierType <= 3 ? fisherCdf((x - mu * T) / s) + p * fisherCdf((x + mu * T) / s)
                                            : fisherCdf((mu * T - x) / s) + p * fisherCdf(-(x + mu * T) / s);
    return std::min(std::max(1.0 - touch, 0.0), 1.0);
}

double EuropeanBarrierVV_Fisher::priceKO_Fisher() {
    const double S = m_spot, atm = m_sigma;
    Pivots p;
    p.kAtm = atmStrike(m_atmConvention);
    const auto strikes = PivotStrikes();
    p.k25c = strikes.first;
    p.k25p = strikes.second;
    p.volAtm = atm;
    p.vol25c = atm + m_butterfly + 0.5 * m_riskReversal;
    p.vol25p = atm + m_butterfly - 0.5 * m_riskReversal;
    double omega[3];
    SolvePivotSystem(p, atm, false, S, m_rd, m_rf, m_T, m_Td, omega);

    // Volatility is bumped upward only, because EuropeanBarrierBS rejects a volatility of 0 or
    // less. The spot bump is relative, so it scales from a spot of 1.1 (0.00011) to one of 150
    // (0.015).
    const double h = 1e-4, m = S * 1e-4;
    const double bs = bsBarrier(S, atm);
    const double up = bsBarrier(S, atm + h);
    const double vega = (up - bs) / h;
    // Equals (f(atm + 2h) - 2 f(atm + h) + f(atm)) / h^2, reusing the two prices already computed.
    const double volga = ((bsBarrier(S, atm + 2.0 * h) - up) / h - vega) / h;
    // Central difference in the spot at two volatilities, then a forward difference between them.
    const double vanna = ((bsBarrier(S + m, atm + h) - bsBarrier(S - m, atm + h)) / (2.0 * m) -
                          (bsBarrier(S + m, atm) - bsBarrier(S - m, atm)) / (2.0 * m)) /
                         h;
    const double lambda = SurvivalProbability();
    const double raw = vega * omega[0] + vanna * omega[1] + volga * omega[2];
    // lambda scales only the correction, so as the spot nears a single barrier and survival goes
    // to 0, the result tends to bs.
    const double ko = bs + lambda * raw;
    m_lastVega = vega;
    m_lastVanna = vanna;
    m_lastVolga = volga;
    if (m_debug) {
        std::ostream& out = std::cerr;
        const auto flags = out.flags();
        const auto precision = out.precision();
        out << std::fixed << std::setprecision(8) << "\n[Fisher-KO DEBUG]\n"
            << "  inputs: S=" << S << " K=" << m_strike << " B=" << (m_barrier == 0.0 ? m_lower : m_barrier)
            << " sigma_atm=" << atm << " T=" << m_T << " Tdel=" << m_Td << "\n"
            << "  K_atm=" << p.kAtm << "\n  K_25c=" << p.k25c << "\n  K_25p=" << p.k25p << "\n"
            << "  vols: atm=" << p.volAtm << " 25c=" << p.vol25c << " 25p=" << p.vol25p << "\n"
            << "  Omega   : atm=" << omega[0] << " rr=" << omega[1] << " bf=" << omega[2] << "\n"
            << "  lambda  = " << lambda << "  (survival prob, no-touch)\n"
            << "  vega=" << vega << " vanna=" << vanna << " volga=" << volga << "\n"
            << "  adj_raw = bg.Omega = " << raw
            << "   ( = vega*Omega_atm + vanna*Omega_rr + volga*Omega_bf )\n"
            << "  adj_scaled = lambda*adj_raw = " << lambda * raw << "\n"
            << "  KO_VV          = " << ko << "\n"
            << "  KO_VV(pip)     = " << ko * 10000.0 << "\n";
        out.flags(flags);
        out.precision(precision);
    }
    // With ko as first argument a NaN passes through, since the comparison inside std::max is
    // false; swapping the arguments would turn it into 0.
    return std::max(ko, 0.0);
}

double EuropeanBarrierVV_Fisher::priceKI_Fisher() {
    int outType;
    switch (m_barrierType) {
    case 2: outType = 3; break;
    case 4: outType = 5; break;
    case 6: outType = 7; break;
    default: throw std::logic_error("priceKI_Fisher called on non-KI barrierType");
    }
    // bsBarrier reads the barrier code from the object, so the knock-out needs its own object with
    // the matching out code. m_tolerance need not be copied: the twin is priced through
    // priceKO_Fisher, which does not read it.
    auto twin = m_barrier == 0.0
                    ? std::make_shared<EuropeanBarrierVV_Fisher>(m_spot, m_strike, m_rd, m_rf, m_sigma, m_T, m_Td,
                                                                 m_lower, m_upper, outType, m_optionType,
                                                                 m_riskReversal, m_butterfly, m_forward,
                                                                 m_deltaConvention, m_premiumAdjusted, m_atmConvention)
                    : std::make_shared<EuropeanBarrierVV_Fisher>(m_spot, m_strike, m_rd, m_rf, m_sigma, m_T, m_Td,
                                                                 m_barrier, outType, m_optionType, m_riskReversal,
                                                                 m_butterfly, m_forward, m_deltaConvention,
                                                                 m_premiumAdjusted, m_atmConvention);
    twin->m_wingMode = m_wingMode;
    twin->m_wingWidth = m_wingWidth;
    twin->m_debug = m_debug;
    // The vanilla uses at-the-money convention 1 whatever m_atmConvention holds, while the twin
    // keeps m_atmConvention for its pivots.
    const double sigmaK = WingsAtmVolatility(m_strike, 1);
    const BSVanilla vanilla(m_optionType, m_strike, sigmaK, m_T, m_Td, m_rd, m_rf, m_spot);
    const double smile = vanilla.Price();
    const double ko = twin->priceKO_Fisher();
    if (m_debug) {
        std::ostream& out = std::cerr;
        const auto flags = out.flags();
        const auto precision = out.precision();
        out << std::fixed << std::setprecision(8)
            << "\n[Fisher-KI DEBUG] parity decomposition: KI = vanilla_smile - KO_VV\n"
            << "\n[Fisher-VanillaSmile DEBUG]\n  sigma_K (Wings-ATM at K=" << m_strike << ") = " << sigmaK << "\n"
            << "  BS_vanilla(K, sigma_K) = " << smile << "\n"
            << "  (no VV adjustment applied ? smile vol already in price)\n"
            << "[Fisher-KI DEBUG] vanilla_smile=" << smile << " (pip=" << smile * 10000.0 << ") KO_VV=" << ko
            << " (pip=" << ko * 10000.0 << ") KI_VV=" << smile - ko << " (pip=" << (smile - ko) * 10000.0 << ")\n";
        out.flags(flags);
        out.precision(precision);
    }
    // The knock-out is at least 0, so this is at most the smile vanilla; it can be negative, and
    // Price() floors it.
    return smile - ko;
}

// Linear between the three pivots, then sliding back to the at-the-money volatility outside them.
double EuropeanBarrierVV_Fisher::WingsAtmVolatility(double K, int atmConvention) const {
    const double kAtm = atmStrike(atmConvention);
    const auto strikes = PivotStrikes();
    const double k25c = strikes.first, k25p = strikes.second;
    const double atm = m_sigma;
    const double vol25c = atm + m_butterfly + 0.5 * m_riskReversal;
    const double vol25p = atm + m_butterfly - 0.5 * m_riskReversal;
    if (K >= k25p && K <= k25c) {
        // Coinciding pivots would divide 0 by 0, so the at-the-money volatility is returned for
        // them. Halfway between k25p = 1.08 and kAtm = 1.10, volatilities 0.097 and 0.10 give
        // 0.0985.
        if (K <= kAtm) return kAtm == k25p ? atm : vol25p + (atm - vol25p) * (K - k25p) / (kAtm - k25p);
        return k25c == kAtm ? atm : atm + (vol25c - atm) * (K - kAtm) / (k25c - kAtm);
    }
    if (K > k25c) {
        if (!(k25c - kAtm > 0.0)) return vol25c;
        // The slide lasts m_wingWidth times the distance from kAtm to the wing, then stays flat.
        // With kAtm = 1.10, k25c = 1.12, width 2 and volatilities 0.10 and 0.107, K = 1.14 gives w
        // = 0.5 and 0.1035; from 1.16 on it is 0.10.
        const double w = std::min(std::max((K - k25c) / ((k25c - kAtm) * m_wingWidth), 0.0), 1.0);
        return vol25c + w * (atm - vol25c);
    }
    if (!(kAtm - k25p > 0.0)) return vol25p;
    const double w = std::min(std::max((k25p - K) / ((kAtm - k25p) * m_wingWidth), 0.0), 1.0);
    return vol25p + w * (atm - vol25p);
}

} // namespace kez
