#pragma once

// SABR smiles of the swaption cube: Hagan's lognormal expansion, its shifted and normal forms,
// the Black vega at a SABR volatility and the bounded least-squares fit of one smile.

#include <string>
#include <vector>

namespace kez {

double sabrLognormalVol(double K, double F, double T, double alpha, double rho, double nu, double beta);
double sabrVolatility(double K, double F, double T, double alpha, double rho, double nu, double beta,
                      double shift, bool normal);
// The normal volatility whose Bachelier price equals the Black price at sigmaB; fails with
// "Could not solve using bisection method!".
double lognormalToNormalVol(double sigmaB, double F, double K, double T);
double sabrVega(double K, double F, double T, double alpha, double rho, double nu, double beta,
                double shift, bool normal);

// The record the fit hands its objective.
struct SabrFitData {
    int n = 0;
    std::vector<double> strikes;
    std::vector<double> marketVols;
    double forward = 0.0;
    double expiry = 0.0;
    double beta = 0.0;
    bool betaFree = false;
    std::vector<double> weights;
    double penalty = 1.0;
    std::vector<double> volLower;
    std::vector<double> volUpper;
    // Optional per-strike constants of a fixed beta, kept by the fit; null means none.
    const void* parts = nullptr;
};

// NLopt objective: weighted squared volatility errors; data is a SabrFitData.
double sabrCalibrationObjective(unsigned dimension, const double* x, double* gradient, void* data);

namespace IROVolSurface {

// Fits alpha, rho, nu (and beta when it is negative on entry) by BOBYQA; returns the objective at
// the solution. Every failure leaves as a std::string ending "<-IROVolSurface::CalibrationSABR. ".
double CalibrationSABR(double& alpha, double& rho, double& nu, double& beta, int n, const std::vector<double>& strikes,
                       const std::vector<double>& marketVols, double forward, double expiry, double xTolerance,
                       double fTolerance, int maxEvaluations, const std::vector<double>& startValues,
                       const std::vector<double>& weighting, double penalty, const std::vector<double>& volLower,
                       const std::vector<double>& volUpper);

} // namespace IROVolSurface

} // namespace kez
