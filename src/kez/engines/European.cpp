/*
 * Prices calls and puts by backward induction on a binomial tree and by an explicit grid. The base
 * class owns both algorithms and asks TerminalPayoff, which each subclass supplies, for the values
 * at expiry.
 */
#include "kez/engines/European.hpp"

#include <cmath>
#include <limits>

#include "kez/engines/LatticeKernels.hpp"

namespace kez {

European::European(double r, double K, double T, double sigma, double S, double q, int n, bool call)
    : m_option(r, K, T, sigma, S, q, n), m_lattice(sigma, n, S, r - q, T), m_call(call) {}

double European::PriceEuropeanOptionWithBinomialTree() const {
    const int n = m_option.n;
    // The step count is checked before the NaN test, so a bad n is reported even when another
    // input is NaN.
    detail::checkTreeSteps(n);
    if (m_option.hasNaN()) return std::numeric_limits<double>::quiet_NaN();
    detail::checkTreeProbability(m_option, m_lattice);
    const detail::LatticePowers powers(m_lattice, n);
    std::vector<double> V(static_cast<std::size_t>(n) + 1);
    for (int j = 0; j <= n; ++j) V[j] = TerminalPayoff(powers.spot(m_option.S, n, j));
    const double discount = std::exp(-m_option.r * m_lattice.dt);
    const double p = m_lattice.p;
    // Works in place: j ascends, so V[j + 1] still holds its value from level i + 1 when V[j] is
    // overwritten; a descending loop would mix levels.
    for (int i = n - 1; i >= 0; --i)
        for (int j = 0; j <= i; ++j) V[j] = BinomialExpectation(discount, p, V[j], V[j + 1]);
    return V[0];
}

std::vector<double> European::PriceEuropeanOptionWithFiniteDifference() const {
    return detail::explicitGrid(
        m_option, [this](int j) { return TerminalPayoff(j); }, [](int, double c) { return c; });
}

EuropeanCall::EuropeanCall(double r, double K, double T, double sigma, double S, double q, int n)
    : European(r, K, T, sigma, S, q, n, true) {}

double EuropeanCall::TerminalPayoff(double x) const { return x > m_option.K ? x - m_option.K : 0.0; }

EuropeanPut::EuropeanPut(double r, double K, double T, double sigma, double S, double q, int n)
    : European(r, K, T, sigma, S, q, n, false) {}

double EuropeanPut::TerminalPayoff(double x) const { return x < m_option.K ? m_option.K - x : 0.0; }

} // namespace kez
