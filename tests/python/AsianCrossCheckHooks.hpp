#pragma once

// Entry points of kez_testhooks for the cross-checks of the average-rate option against QuantLib
// (tests/crosscheck/test_asian.py): plain numbers in, one value out.

namespace kezhooks {

// The average-rate option from year fractions (no fixing done), priced by `method` (run mode `mode`
// for method 0: the Monte Carlo itself, 0 one thread, 1 threads, 3 the emulated GPU kernel).
double asianPrice(bool call, double K, double sigma, double elapsed, double T, double rd, double rf, double S,
                  int numFixings, bool geometric, bool fixedStrike, int method, int paths, int mode);

// The option family's daily Monte Carlo of an arithmetic average-price option (the spot and each
// whole day before expiry), `paths` paths on the process-wide normal source.
double asianDailyMonteCarlo(bool call, double K, double sigma, double T, double r, double q, double S, int paths);

// A snowball (type 1) or phoenix (type 2) on monthly observations over `days` days, one thread.
double autocallPrice(int type, double spot, double knockIn, double knockOut, double coupon, double noTouch,
                     double vol, double rate, double dividend, int days, int paths);

} // namespace kezhooks
