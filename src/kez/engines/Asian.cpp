/*
 * Prices an Asian option by listing all 2^n up and down paths, since the average depends on the
 * whole path and the nodes cannot be merged. Each leaf gets its average and last spot,
 * AveragePayoff of the call or put turns them into a payoff, and the leaves are folded pairwise
 * back to one value.
 */
#include "kez/engines/Asian.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/engines/LatticeKernels.hpp"

namespace kez {

namespace {
// Time and memory double with each step: 20 steps are already 1,048,576 leaves. It also sizes the
// spots array, so the check on n has to come before that array is filled.
constexpr int kMaxAsianSteps = 20;
}

Asian::Asian(double r, double K, double T, double sigma, double S, double q, bool fixedStrike, bool arithmetic,
             int n)
    : m_option(r, K, T, sigma, S, q, n), m_lattice(sigma, n, S, r - q, T), m_fixedStrike(fixedStrike),
      m_arithmetic(arithmetic) {}

double Asian::PriceAsianOptionWithBinomialTree() const {
    const int n = m_option.n;
    if (n > kMaxAsianSteps) KEZ_FAIL("Asian tree: at most 20 steps");
    if (n < 1) KEZ_FAIL("Asian tree: at least 1 step, not ", n);
    if (m_option.hasNaN()) return std::numeric_limits<double>::quiet_NaN();
    detail::checkTreeProbability(m_option, m_lattice);
    // Leaf k is the path whose step i (from the first) went up when bit n - i of k is set: the
    // order in which the tree lists its leaves, each node's down child before its up child.
    const std::size_t leaves = std::size_t{1} << n;
    std::vector<double> values(leaves);
    double spots[kMaxAsianSteps];
    for (std::size_t leaf = 0; leaf < leaves; ++leaf) {
        double s = m_option.S;
        for (int i = 0; i < n; ++i) {
            // With n = 3, leaf 5 is binary 101: up, down, up.
            s *= (leaf >> (n - 1 - i)) & 1U ? m_lattice.up : m_lattice.down;
            spots[i] = s;
        }
        double sum = 0.0;
        for (int i = n - 1; i >= 0; --i) sum += m_arithmetic ? spots[i] : std::log(spots[i]);
        const double average = m_arithmetic ? sum / n : std::exp(sum / n);
        values[leaf] = AveragePayoff(average, spots[n - 1]);
    }
    const double discount = std::exp(-m_option.r * m_lattice.dt);
    const double p = m_lattice.p;
    // Neighbours 2k and 2k + 1 differ in their last step alone, down then up, so each pass removes
    // one step. Writing to k is harmless in place because k is never above 2k, the first entry
    // read for it.
    for (std::size_t count = leaves; count > 1; count /= 2)
        for (std::size_t k = 0; k < count / 2; ++k)
            values[k] = BinomialExpectation(discount, p, values[2 * k], values[2 * k + 1]);
    return values[0];
}

AsianCall::AsianCall(double r, double K, double T, double sigma, double S, double q, bool fixedStrike,
                     bool arithmetic, int n)
    : Asian(r, K, T, sigma, S, q, fixedStrike, arithmetic, n) {}

// Pays against the strike whatever m_fixedStrike says; the tree calls AveragePayoff, which reads
// the flag.
double AsianCall::TerminalPayoff(double average) const {
    return average > m_option.K ? average - m_option.K : 0.0;
}

double AsianCall::AveragePayoff(double average, double last) const {
    if (m_fixedStrike) return average > m_option.K ? average - m_option.K : 0.0;
    // The average takes the strike's place: average 95 and last spot 100 pay 5.
    return average < last ? last - average : 0.0;
}

AsianPut::AsianPut(double r, double K, double T, double sigma, double S, double q, bool fixedStrike,
                   bool arithmetic, int n)
    : Asian(r, K, T, sigma, S, q, fixedStrike, arithmetic, n) {}

double AsianPut::TerminalPayoff(double average) const { return average < m_option.K ? m_option.K - average : 0.0; }

double AsianPut::AveragePayoff(double average, double last) const {
    if (m_fixedStrike) return average < m_option.K ? m_option.K - average : 0.0;
    return average > last ? average - last : 0.0;
}

} // namespace kez
