#pragma once

// Entry points of kez_testhooks for the whole-range sweep of the numerical engines against QuantLib
// (tests/crosscheck/test_engines_sweep.py): plain numbers in, one value out.

namespace kezhooks {

// Monte Carlo barrier (codes 1 vanilla, 2 down-in, 3 down-out, 4 up-in, 5 up-out, 6 double
// knock-in, 7 double knock-out; H the single level, L and U the double ones), `steps` equal steps.
double barrierMonteCarlo(bool call, double S, double K, double H, double L, double U, double rd, double rf,
                         double sigma, double T, int barrierType, int steps, int paths);
// Monte Carlo cash-or-nothing digital paying 1 above (call) or below (put) the strike.
double digitalMonteCarlo(bool call, double S, double K, double rd, double rf, double sigma, double T, int steps,
                         int paths);
// The grid barrier engine with every argument (double barriers L < U for types 6 and 7).
double barrierGridFull(bool call, double S, double K, double H, double L, double U, double rd, double rf, double sigma,
                       double T, int barrierType, int N, int M, double theta, double upperSpot);
// The uniform digital grid over [0, multiple K].
double digitalGridUniform(bool call, bool american, double S, double K, double rd, double rf, double sigma, double T,
                          int N, int stepsPerYear, double multiple, double theta);
// The digital grid fitted to the option, European or American (pays 1 at the touch).
double digitalFittedGrid(bool call, bool american, double S, double K, double rd, double rf, double sigma, double T);
// The European Monte Carlo of the option family on worker threads as if the machine had
// `hardwareThreads` of them.
double europeanOnThreads(bool call, double r, double K, double T, double sigma, double S, double q, int paths,
                         int hardwareThreads);

} // namespace kezhooks
