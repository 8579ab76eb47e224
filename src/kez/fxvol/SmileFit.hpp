#pragma once

// The SABR and raw SVI smiles of one expiry, as volatilities in strike, and their bounded
// least-squares fits to (strike, volatility) points. Fit results are the parameters followed by
// the time T and forward F they were fitted at:
//   SABR: alpha, rho, nu, beta, T, F        -> SABRFormula(K, r[5], r[4], r[0], r[1], r[2], r[3])
//   SVI:  a, b, rho, m, sigma, T, F         -> SVIFormula(K, r[6], r[5], r[0], r[1], r[2], r[3], r[4])
// Failures are thrown as bare texts.

#include <vector>

namespace kez {

// Hagan's lognormal SABR volatility (the swaption cube's expansion): alpha and nu are floored at
// 1e-10, strikes within 1e-7 of the forward take the at-the-money form.
double SABRFormula(double K, double F, double T, double alpha, double rho, double nu, double beta);

// a + b (rho k + sqrt(k² + sigma²)) with k = ln(K / F) - m, read as a volatility; T is not used.
// NaN unless 0 < K, F < inf.
double SVIFormula(double K, double F, double T, double a, double b, double rho, double m, double sigma);

// Fits alpha, rho, nu and beta from the guess (alpha, rho, nu, beta) within [0, 199] x [-1, 1] x
// [0, 199] x [0, 1]. Points whose volatility is below 1e-8 are missing and do not count.
std::vector<double> SABRFit(double T, double F, std::vector<double> strikes, std::vector<double> vols,
                            std::vector<double> initialGuess);

// Fits a, b, rho, m, sigma from the guess within [-1, largest volatility] x [0, 10] x [-1, 1] x
// [0, 0.01] x [1e-5, 0.1]; a guess outside the box starts from its nearest point inside.
std::vector<double> SVIFit(double T, double F, std::vector<double> strikes, std::vector<double> vols,
                           std::vector<double> initialGuess);

// The weights of the fits' points: exp(-|K - F| / F) + 5 when F > 1e-4, else 1, scaled to sum to
// the number of points.
std::vector<double> smileFitWeights(double F, const std::vector<double>& strikes);

// What a fit hands its objective; the arrays hold `count` values each and belong to the fit.
struct SmileFitData {
    int count = 0;
    const double* strikes = nullptr;
    const double* vols = nullptr;
    double forward = 0.0;
    double time = 0.0;
    double fixedBeta = 1.0;
    bool betaFree = true;
    const double* weights = nullptr;
    double penalty = 5.0;
    const double* lowerBand = nullptr;
    const double* upperBand = nullptr;
};

// NLopt minimisation objectives: the weighted squared volatility errors of the points whose
// volatility is at least 1e-8, times the penalty where the model leaves the point's band. The
// gradient is not used; data is a SmileFitData.
double SABRFitObjective(unsigned n, const double* x, double* gradient, void* data);
double SVIFitObjective(unsigned n, const double* x, double* gradient, void* data);

} // namespace kez
