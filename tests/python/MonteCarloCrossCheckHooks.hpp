#pragma once

// Entry points of kez_testhooks for the cross-checks of the daily Monte Carlo against QuantLib
// (tests/crosscheck/test_monte_carlo.py): plain numbers in, one value out.

namespace kezhooks {

// European Monte Carlo of the option family (r, K, T, sigma, S, q as it takes them) in run mode
// `mode` (0 calling thread, 1 worker threads, 2 GPU, -1 either).
double europeanMonteCarlo(bool call, double r, double K, double T, double sigma, double S, double q, int paths,
                          int mode);
// The GPU European pricer in its CPU emulation: `days` daily steps of 1/365 years, discounted with
// exp(-r T).
double emulatedEuropeanGpu(bool call, double r, double K, double T, double sigma, double S, double q, int paths,
                           int days);

} // namespace kezhooks
