/*
 * Adds a smile correction to a flat-volatility price by charging its vega, vanna and volga at the
 * rates implied by three quoted structures: at-the-money, 25-delta risk reversal and 25-delta
 * butterfly. The pricing method builds pivot volatilities first, then strikes from them, then
 * solves a 3x3 system for the rates. A separate method reads a volatility per strike from the same
 * pivots.
 */
#include "kez/engines/VannaVolgaBase.hpp"

#include <cmath>

#include <Eigen/Dense>

#include "kez/math/BSVanilla.hpp"

namespace kez {

// Solves A x omega = Y, where each row of A holds one structure's Greeks and Y its cost at pivot
// volatilities minus its cost at ref. omega is thus price per unit of vega, vanna and volga, in
// BSVanilla's units.
void VannaVolgaBase::SolvePivotSystem(const Pivots& p, double ref, bool marketRows, double S, double rd, double rf,
                                      double T, double Td, double omega[3]) {
    const BSVanilla mAtm(0, p.kAtm, p.volAtm, T, Td, rd, rf, S);
    const BSVanilla m25c(0, p.k25c, p.vol25c, T, Td, rd, rf, S);
    const BSVanilla m25p(1, p.k25p, p.vol25p, T, Td, rd, rf, S);
    const BSVanilla rAtm(0, p.kAtm, ref, T, Td, rd, rf, S);
    const BSVanilla r25c(0, p.k25c, ref, T, Td, rd, rf, S);
    const BSVanilla r25p(1, p.k25p, ref, T, Td, rd, rf, S);
    // Only the 25-delta Greeks switch volatility; the at-the-money row stays at ref.
    const BSVanilla& c = marketRows ? m25c : r25c;
    const BSVanilla& q = marketRows ? m25p : r25p;
    const double atm[3] = {rAtm.Vega(), rAtm.Vanna(), rAtm.Volga()};
    const double gc[3] = {c.Vega(), c.Vanna(), c.Volga()};
    const double gp[3] = {q.Vega(), q.Vanna(), q.Volga()};
    Eigen::Matrix3d A;
    for (int j = 0; j < 3; ++j) {
        A(0, j) = atm[j];
        A(1, j) = gc[j] - gp[j];
        A(2, j) = 0.5 * (gc[j] + gp[j]) - atm[j];
    }
    Eigen::Vector3d Y;
    // Zero when ref equals the at-the-money volatility.
    Y(0) = mAtm.Price() - rAtm.Price();
    Y(1) = (m25c.Price() - m25p.Price()) - (r25c.Price() - r25p.Price());
    Y(2) = (0.5 * (m25p.Price() + m25c.Price()) - mAtm.Price()) -
           (0.5 * (r25p.Price() + r25c.Price()) - rAtm.Price());
    const Eigen::Vector3d W = A.colPivHouseholderQr().solve(Y);
    for (int i = 0; i < 3; ++i) omega[i] = W(i);
}

double VannaVolgaBase::VannaVolgaPrice(double price, double vega, double vanna, double volga,
                                       double referenceVolatility) {
    const double S = GetSpot(), T = GetExpiryTime(), Td = GetDeliveryTime();
    const double rd = GetDomesticRate(), rf = GetForeignRate(), atm = GetAtmVolatility();
    // Zero or a negative reference selects the at-the-money volatility and market-volatility wing
    // Greeks.
    const bool given = referenceVolatility > 0.0;
    const double ref = given ? referenceVolatility : atm;
    Pivots p;
    p.volAtm = atm;
    // With atm 0.10, butterfly 0.002 and risk reversal 0.01, the call gets 0.107 and the put
    // 0.097.
    p.vol25c = atm + m_butterfly + 0.5 * m_riskReversal;
    p.vol25p = atm + m_butterfly - 0.5 * m_riskReversal;
    p.kAtm = S * std::exp((rd - rf) * Td);
    p.k25c = BSVanilla::StrikeFromDelta(0.25, S, rd, rf, p.vol25c, T, Td, 0, 1, true, false, 0.0);
    p.k25p = BSVanilla::StrikeFromDelta(-0.25, S, rd, rf, p.vol25p, T, Td, 1, 1, true, false, 0.0);
    double omega[3];
    SolvePivotSystem(p, ref, !given, S, rd, rf, T, Td, omega);
    const double adjustment = vega * omega[0] + vanna * omega[1] + volga * omega[2];
    return BoundPrice(price, price + ComputeLambda() * adjustment);
}

double VannaVolgaBase::SmileVolatility(double K) {
    const double S = GetSpot(), T = GetExpiryTime(), Td = GetDeliveryTime();
    const double rd = GetDomesticRate(), rf = GetForeignRate(), atm = GetAtmVolatility();
    const double vol25c = atm + m_butterfly + 0.5 * m_riskReversal;
    const double vol25p = atm + m_butterfly - 0.5 * m_riskReversal;
    const double F = S * std::exp((rd - rf) * Td);
    const double k25c = BSVanilla::StrikeFromDelta(0.25, S, rd, rf, vol25c, T, Td, 0, 1, true, false, 0.0);
    const double k25p = BSVanilla::StrikeFromDelta(-0.25, S, rd, rf, vol25p, T, Td, 1, 1, true, false, 0.0);
    // Linear in strike on each side, meeting at atm when K = F; strikes beyond the pivots extend
    // the same line.
    if (K <= F) return vol25p + (atm - vol25p) * (K - k25p) / (F - k25p);
    return atm + (vol25c - atm) * (K - F) / (k25c - F);
}

} // namespace kez
