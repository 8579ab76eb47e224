#pragma once

// The SABR routines the smile calibration and the cube's vega reach by these names: the shifted
// volatility (lognormal, or normal at the same undiscounted price) and the fit objective in the
// shape of an NLopt callback.

namespace kez {

// SABR at K + shift and F + shift; with `normal` set, the Bachelier volatility of the same
// undiscounted option price at the shifted forward and strike.
double shiftedSabrVol(double K, double F, double T, double alpha, double rho, double nu, double beta, double shift,
                      bool normal);

// x = (alpha, rho, nu[, beta]); data is a SabrFitData. The weighted, penalised sum of squared
// differences between SABR and market volatilities over the quotes of 1e-6 or more; the gradient
// slot is not written.
double sabrFitObjective(unsigned dimension, const double* x, double* gradient, void* data);

} // namespace kez
