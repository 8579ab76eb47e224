#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/core/HostDevice.hpp"
#include "kez/engines/Option.hpp"

// The per-node arithmetic of the option family's lattices and grids, shared by the CPU pricers and
// any device code.

namespace kez {

// One backward step of a binomial node: the discounted expectation of its two children.
KEZ_HOST_DEVICE inline double BinomialExpectation(double discount, double p, double down, double up) {
    return discount * ((1.0 - p) * down + p * up);
}

// One explicit step of the Black-Scholes equation at grid node j (spot j in absolute units, unit
// spacing) from the previous level W.
KEZ_HOST_DEVICE inline double ExplicitGridUpdate(const double* W, int j, double dt, double r, double q, double sigma) {
    const double x = j;
    return W[j] - dt * (r * W[j] - (r - q) * x * (W[j + 1] - W[j]) -
                        0.5 * sigma * sigma * x * x * (W[j + 1] + W[j - 1] - 2.0 * W[j]));
}

namespace detail {

constexpr int kMaxTreeSteps = 20000;
constexpr int kGridPoints = 201;
constexpr double kGridStepsPerYear = 100000.0;
constexpr double kMaxGridSteps = 1e7;

inline void checkTreeSteps(int n) {
    if (n < 1 || n > kMaxTreeSteps) KEZ_FAIL("binomial tree steps must be from 1 to ", kMaxTreeSteps, ", not ", n);
}

// The up probability (exp((r - q) dt) - down) / (up - down) leaves [0, 1] where the drift over a
// step exceeds the volatility's move (low volatility, long steps, rates far apart): the lattice would
// weight its nodes by negative numbers and answer anything (1e37 and -5e96 have been seen), so it is
// refused. An expiry of 0 keeps its own answer.
inline void checkTreeProbability(const Option& o, const BinomialLattice& lattice) {
    if (o.T > 0.0 && !(lattice.p >= 0.0 && lattice.p <= 1.0))
        KEZ_FAIL("binomial tree of ", o.n, " steps has no up probability in [0, 1] (", lattice.p, ") for volatility ",
                 o.sigma, ", rates ", o.r, " / ", o.q, " and ", o.T, " years: more steps or a higher volatility needed");
}

// The powers up^0 ... up^n and down^0 ... down^n, so that a node spot costs two products.
struct LatticePowers {
    std::vector<double> up, down;

    explicit LatticePowers(const BinomialLattice& lattice, int n)
        : up(static_cast<std::size_t>(n) + 1), down(static_cast<std::size_t>(n) + 1) {
        for (int j = 0; j <= n; ++j) {
            up[j] = std::pow(lattice.up, j);
            down[j] = std::pow(lattice.down, j);
        }
    }

    double spot(double S, int i, int j) const { return S * up[j] * down[i - j]; }
};

// The 201-point explicit grid: values at expiry from `initial`, then floor(100000 T) steps, each
// node through `update` (the continuation value at spot j -> the stored value); both ends keep the
// payoff. T below 1e-5 leaves the payoff.
template <typename Initial, typename Update>
std::vector<double> explicitGrid(const Option& o, Initial initial, Update update) {
    std::vector<double> V(kGridPoints);
    if (o.hasNaN()) {
        std::fill(V.begin(), V.end(), std::nan(""));
        return V;
    }
    for (int j = 0; j < kGridPoints; ++j) V[j] = initial(j);
    const double steps = std::floor(o.T * kGridStepsPerYear);
    if (steps > kMaxGridSteps) KEZ_FAIL("expiry ", o.T, " years needs more than ", kMaxGridSteps, " grid steps");
    if (!(steps >= 1.0)) return V;
    const double dt = o.T / steps;
    std::vector<double> W(kGridPoints);
    for (long k = 0; k < static_cast<long>(steps); ++k) {
        W = V;
        for (int j = 1; j < kGridPoints - 1; ++j) V[j] = update(j, ExplicitGridUpdate(W.data(), j, dt, o.r, o.q, o.sigma));
    }
    return V;
}

} // namespace detail
} // namespace kez
