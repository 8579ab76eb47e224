#pragma once

// Entry points of kez_testhooks for the cross-checks of the barrier and digital engines against
// QuantLib (tests/crosscheck/test_barrier_digital.py): plain numbers in, one value out. Barrier
// codes 1 none, 2 down-in, 3 down-out, 4 up-in, 5 up-out, 6 double in, 7 double out; T = Td.

namespace kezhooks {

// Expiry-observed closed form; lower and upper are read for codes 6 and 7, H for the others.
double barrierClosedForm(bool call, double S, double K, double rd, double rf, double sigma, double T, double H,
                         double lower, double upper, int barrierType);
// Continuously observed barrier on the grid (N space steps, M time steps, Crank-Nicolson).
double barrierGrid(bool call, double S, double K, double rd, double rf, double sigma, double T, double H, int barrierType,
                   int N, int M);
// Cash-or-nothing digital paying 1: closed form (method 0) or call spread (method 3).
double digitalClosedForm(bool call, double S, double K, double rd, double rf, double sigma, double T, int method);
// The same on the grid of the digital product (the grid fitted to the option).
double digitalGrid(bool call, double S, double K, double rd, double rf, double sigma, double T);

} // namespace kezhooks
