#pragma once

// Entry points of kez_testhooks for the cross-checks of the option engines and closed forms against
// QuantLib (tests/crosscheck/test_option_engines.py): plain numbers in, one value out.

namespace kezhooks {

// Cox-Ross-Rubinstein tree of n steps (r, K, T, sigma, S, q as the option family takes them).
double crrTree(bool american, bool call, double r, double K, double T, double sigma, double S, double q, int n);
// The finite-difference vanilla engine (grid up to 2K), rolled back and read at the spot.
double fdmVanillaPrice(bool american, bool call, double K, double rd, double rf, double sigma, double T, int N,
                       int stepsPerYear, double theta, double S);
// Barone-Adesi-Whaley with carry b (one time for volatility and rates).
double baroneAdesiWhaley(bool call, double S, double K, double r, double b, double sigma, double T);
// Ju-Zhong quadratic approximation (iteration limit 5000, tolerance 1e-5).
double juZhong(bool call, double S, double K, double r, double q, double sigma, double T);
// Single barrier of barrier type 2 down-in, 3 down-out, 4 up-in, 5 up-out; rebate R.
double singleBarrier(int barrierType, bool call, double S, double K, double H, double R, double r, double b,
                     double sigma, double T);
// Double knock-in (knockIn) or knock-out between L and U.
double doubleBarrier(bool knockIn, bool call, double S, double K, double L, double U, double r, double b,
                     double sigma, double T);
// Discrete geometric average of n fixings dt apart, the last at T, none taken (logistic distribution).
double discreteGeometricAsian(bool call, int n, double dt, double S, double T, double r, double q, double sigma,
                              double K);
// Continuously sampled geometric average-price call; rate both carry and discount.
double continuousGeometricAsianCall(double K, double sigma, double S, double rate, double T);

} // namespace kezhooks
