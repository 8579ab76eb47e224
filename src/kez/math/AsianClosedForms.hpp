#pragma once

// Closed forms of average-rate (Asian) options, per unit of the underlying.
//
// phi = 1 call, -1 put; n the number of fixings, m the number already taken; dt the interval
// between fixings in years; S spot; T time to expiry in years; r discount rate; q yield; sigma
// volatility; K strike; A the average of the fixings taken. The discrete formulas take the remaining
// fixings through their weighted mean time and variance time; A enters only once every fixing is
// taken. N is the logistic approximation of the normal distribution, except in the continuous
// formulas, which use the exact one.

namespace kez {

// ((n - m)/n)^2 T - (4n - 4m + 1)(n - m - 1)(n - m) dt / (6 n^2): the variance time of the weighted
// log geometric average of the remaining fixings.
double AverageVarianceTime(int m, double T, int n, double dt);
// Correlation of the log spot at expiry with the log geometric average.
double AverageSpotCorrelation(int n, int m, double dt, double T, double r, double q, double sigma);

double GeometricAsianFixedStrike(int phi, int n, int m, double dt, double S, double T, double r, double q,
                                 double sigma, double K, double A);
double ArithmeticAsianFixedStrike(int phi, int n, int m, double dt, double S, double T, double r, double q,
                                  double sigma, double K, double A);
double GeometricAsianFloatingStrike(int phi, int n, int m, double dt, double S, double T, double r, double q,
                                    double sigma, double A);
double ArithmeticAsianFloatingStrike(int phi, int n, int m, double dt, double S, double T, double r, double q,
                                     double sigma, double A);

// Moment-matched (Turnbull-Wakeman) arithmetic averages: m fixings taken and nRemaining to come, the
// first of them at t0; b the cost of carry. The second b and sigma serve the fixing-interval terms,
// T the expiry test and the normalisations, T2 the Black-Scholes volatility and discount time.
double AsianCallMomentMatched(double S, double A, double m, double K, double r, double b, double sigma, double t0,
                              double nRemaining, double b2, double sigma2, double T, double T2);
double AsianPutMomentMatched(double S, double A, double m, double K, double r, double b, double sigma, double t0,
                             double nRemaining, double b2, double sigma2, double T, double T2);
double AsianFloatingCallMomentMatched(double S, double A, double m, double r, double b, double sigma, double t0,
                                      double nRemaining, double b2, double sigma2, double T, double T2);
double AsianFloatingPutMomentMatched(double S, double A, double m, double r, double b, double sigma, double t0,
                                     double nRemaining, double b2, double sigma2, double T, double T2);

// Continuously sampled geometric average; rate serves as both the carry and the discount rate.
double GeometricContinuousFixedStrike(double K, double sigma, double S, double rate, double T);
double GeometricContinuousFloatingStrike(double sigma, double S, double rate, double T);

} // namespace kez
