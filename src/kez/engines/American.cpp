/*
 * Values American calls and puts on a binomial lattice, rolling the payoff back from expiry and
 * taking the larger of holding and exercising at each node, or hands that same rule to an explicit
 * grid. AmericanCall and AmericanPut run a template roll-back with the rule inlined, while the
 * base class version goes through the virtual NodeValue. The two hold the same rule twice, so a
 * change to one belongs in the other.
 */
#include "kez/engines/American.hpp"

#include <cmath>
#include <limits>

#include "kez/engines/LatticeKernels.hpp"

namespace kez {

// The lattice grows at the carry r - q, while the roll-backs discount at r alone.
American::American(double r, double K, double T, double sigma, double S, double q, int n)
    : m_option(r, K, T, sigma, S, q, n), m_lattice(sigma, n, S, r - q, T) {}

namespace {

// The lattice roll-back of American::PriceAmericanOptionWithBinomialTree with the call's or the
// put's exercise rule inlined, without a virtual call per node.
template <bool Call>
double rollBackAmerican(const Option& option, const BinomialLattice& lattice) {
    const int n = option.n;
    // Comes before the vectors are sized: n = -2 cast to size_t, plus 1, would ask for a huge
    // length.
    detail::checkTreeSteps(n);
    if (option.hasNaN()) return std::numeric_limits<double>::quiet_NaN();
    detail::checkTreeProbability(option, lattice);
    // Node spots S up^j down^(i-j) from running products: the n + 1 powers cost two products
    // each, where pow costs as much as the whole roll-back.
    std::vector<double> up(static_cast<std::size_t>(n) + 1), down(static_cast<std::size_t>(n) + 1);
    up[0] = down[0] = 1.0;
    for (int j = 1; j <= n; ++j) {
        up[j] = up[j - 1] * lattice.up;
        down[j] = down[j - 1] * lattice.down;
    }
    std::vector<double> V(static_cast<std::size_t>(n) + 1);
    const double S = option.S;
    const double K = option.K;
    auto node = [K](double x, double continuation) {
        if (Call) {
            const double exercise = x - K;
            return continuation >= exercise ? continuation : exercise;
        }
        const double exercise = K - x;
        return continuation > exercise ? continuation : exercise;
    };
    // At expiry there is nothing to continue to, so a continuation of 0 turns the rule into the
    // payoff: a put struck at 100 gives 10 at spot 90 and 0 at spot 110.
    for (int j = 0; j <= n; ++j) V[j] = node(S * up[j] * down[n - j], 0.0);
    const double discount = std::exp(-option.r * lattice.dt);
    const double p = lattice.p;
    double* v = V.data();
    // Works in place because j rises: v[j] is overwritten while v[j + 1] still holds the value of
    // level i + 1. A falling j would mix two levels in one expectation.
    for (int i = n - 1; i >= 0; --i)
        for (int j = 0; j <= i; ++j) v[j] = node(S * up[j] * down[i - j], BinomialExpectation(discount, p, v[j], v[j + 1]));
    return V[0];
}

} // namespace

double AmericanCall::PriceAmericanOptionWithBinomialTree() const {
    return rollBackAmerican<true>(m_option, m_lattice);
}

double AmericanPut::PriceAmericanOptionWithBinomialTree() const {
    return rollBackAmerican<false>(m_option, m_lattice);
}

// Serves derived classes that supply NodeValue without overriding the tree, at the price of a
// virtual call per node.
double American::PriceAmericanOptionWithBinomialTree() const {
    const int n = m_option.n;
    detail::checkTreeSteps(n);
    // A NaN continuation would lose against any exercise value and come out as a clean number.
    if (m_option.hasNaN()) return std::numeric_limits<double>::quiet_NaN();
    detail::checkTreeProbability(m_option, m_lattice);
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
    // The grid index j is passed as the spot itself, so neighbouring nodes lie one unit of spot
    // apart. The first function gives the bare payoff, the second weighs exercise against the
    // continuation c.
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
