#pragma once

#include <cmath>

#include "kez/core/HostDevice.hpp"

namespace kez {

// Inputs of one option of the tree, grid and Monte Carlo family (European, American, Asian): rate r
// (continuously compounded discount rate), strike K, expiry T in years, volatility sigma, yield q
// (foreign rate or dividend yield), spot S, lattice steps n. The constructor takes S before q.
struct Option {
    double r;
    double K;
    double T;
    double sigma;
    double q;
    double S;
    int n;

    Option(double r_, double K_, double T_, double sigma_, double S_, double q_, int n_)
        : r(r_), K(K_), T(T_), sigma(sigma_), q(q_), S(S_), n(n_) {}

    // Whether any input is NaN: such an option prices to NaN rather than to a clean number.
    // Infinite inputs are no market either: they price NaN like NaN ones (an infinite spot or rate
    // would otherwise come out of the lattice as a clean 0).
    bool hasNaN() const {
        return !std::isfinite(r) || !std::isfinite(K) || !std::isfinite(T) || !std::isfinite(sigma) ||
               !std::isfinite(q) || !std::isfinite(S);
    }
};

// Cox-Ross-Rubinstein recombining lattice: up = exp(sigma sqrt(dt)), down = 1 / up, risk-neutral up
// probability p = (exp((r - q) dt) - down) / (up - down).
struct BinomialLattice {
    double steps;
    double p;
    double dt;
    double up;
    double down;
    double sigma;
    double S;
    double drift;

    BinomialLattice(double sigma_, int n, double S_, double drift_, double T)
        : steps(n), dt(T / n), up(std::exp(sigma_ * std::sqrt(T / n))), down(std::exp(-sigma_ * std::sqrt(T / n))),
          sigma(sigma_), S(S_), drift(drift_) {
        p = (std::exp(drift * dt) - down) / (up - down);
    }

    // The spot after i steps of which j went up.
    KEZ_HOST_DEVICE double NodeSpot(unsigned i, unsigned j) const {
        return S * std::pow(up, static_cast<double>(j)) * std::pow(down, static_cast<double>(i - j));
    }
};

} // namespace kez
