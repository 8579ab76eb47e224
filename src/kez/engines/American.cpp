#include "kez/engines/American.hpp"

#include <cmath>
#include <limits>

#include "kez/engines/LatticeKernels.hpp"

namespace kez {

American::American(double r, double K, double T, double sigma, double S, double q, int n)
    : m_option(r, K, T, sigma, S, q, n), m_lattice(sigma, n, S, r - q, T) {}

double American::PriceAmericanOptionWithBinomialTree() const {
    const int n = m_option.n;
    detail::checkTreeSteps(n);
    // A NaN continuation would lose against any exercise value and come out as a clean number.
    if (m_option.hasNaN()) return std::numeric_limits<double>::quiet_NaN();
    const detail::LatticePowers powers(m_lattice, n);
    std::vector<double> V(static_cast<std::size_t>(n) + 1);
    const double S = m_option.S;
    for (int j = 0; j <= n; ++j) V[j] = NodeValue(powers.spot(S, n, j), 0.0);
    const double discount = std::exp(-m_option.r * m_lattice.dt);
    const double p = m_lattice.p;
    for (int i = n - 1; i >= 0; --i)
        for (int j = 0; j <= i; ++j)
            V[j] = NodeValue(powers.spot(S, i, j), BinomialExpectation(discount, p, V[j], V[j + 1]));
    return V[0];
}

std::vector<double> American::PriceAmericanOptionWithFiniteDifference() const {
    return detail::explicitGrid(
        m_option, [this](int j) { return NodeValue(j, 0.0); },
        [this](int j, double c) { return NodeValue(j, c); });
}

AmericanCall::AmericanCall(double r, double K, double T, double sigma, double S, double q, int n)
    : American(r, K, T, sigma, S, q, n) {}

double AmericanCall::NodeValue(double x, double continuation) const {
    const double exercise = x - m_option.K;
    return continuation >= exercise ? continuation : exercise;
}

AmericanPut::AmericanPut(double r, double K, double T, double sigma, double S, double q, int n)
    : American(r, K, T, sigma, S, q, n) {}

double AmericanPut::NodeValue(double x, double continuation) const {
    const double exercise = m_option.K - x;
    return continuation > exercise ? continuation : exercise;
}

} // namespace kez
