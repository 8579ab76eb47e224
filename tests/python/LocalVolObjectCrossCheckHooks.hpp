#pragma once

// Entry points of kez_testhooks for the cross-checks of the local-volatility object against
// QuantLib (tests/crosscheck/test_local_vol_object.py). Dates are serial day numbers; the calendar
// is one without centres (weekends only); rates are flat and continuously compounded.

#include <vector>

namespace kezhooks {

// An Equity object (Dupire, implied dividend) on a flat risk-free rate, its forwards and dividends
// implied from the premiums and its model calibrated on the implied volatilities (on the premiums
// when no volatility is given); for each query date its implied forward, then the implied dividend
// curve's discount factor there.
std::vector<double> localVolImpliedCurves(int referenceSerial, double spot, double rate,
                                          const std::vector<int>& expirySerials, const std::vector<int>& optionTypes,
                                          const std::vector<double>& strikes, const std::vector<double>& premiums,
                                          const std::vector<double>& impliedVols, const std::vector<int>& querySerials);

// A Future object (Dupire) on a forward curve through the given expiries and forwards and a flat
// rate curve, calibrated to the premiums; its 22 parameters, then its volatility at each (strike,
// date) query.
std::vector<double> localVolFuture(int referenceSerial, double rate, const std::vector<int>& forwardSerials,
                                   const std::vector<double>& forwards, const std::vector<int>& expirySerials,
                                   const std::vector<int>& optionTypes, const std::vector<double>& strikes,
                                   const std::vector<double>& premiums, const std::vector<double>& queryStrikes,
                                   const std::vector<int>& querySerials);

// A Heston Equity object calibrated to Black-Scholes quotes at 20% (calls and puts at 80-120% of
// the spot on three expiries) within bounds that leave the Black-Scholes corner (theta = v0 = 0.04,
// vol of vol ~ 0); for each horizon the mean and variance of the simulated S_T (both path sets,
// with the seed), then the fitted square root of v0.
std::vector<double> localVolHestonMoments(int referenceSerial, double spot, double rate, double dividend,
                                          const std::vector<double>& horizons, int steps, int paths, unsigned seed);

// A Forex object (Dupire, USD/CNY-style: flat continuous domestic and foreign curves, points flat
// from one month on at scale 10000) built from the premiums with their volatilities also given;
// the first six parameters of the object, of its rebuild with a zero shift (mode 2) and of its
// rebuild with the given shift.
std::vector<double> localVolForexBumps(int referenceSerial, double spot, double domesticRate, double foreignRate,
                                       double points, int target, const std::vector<int>& expirySerials,
                                       const std::vector<int>& optionTypes, const std::vector<double>& strikes,
                                       const std::vector<double>& premiums, const std::vector<double>& impliedVols,
                                       double shift);

// An Equity object (asset class 2: the spot, a flat continuous curve at the rate, the flat dividend)
// or a Future object (3: the forward flat at the given spot level, the same curve), Dupire, built
// from the premiums with their volatilities also given and the given spot date; the first six
// parameters of the object, of its rebuild with a zero shift (mode 2) and of its rebuild with the
// given shift.
std::vector<double> localVolEquityFutureBumps(int referenceSerial, int assetClass, double spot, double rate,
                                              double dividend, int spotDateSerial,
                                              const std::vector<int>& expirySerials,
                                              const std::vector<int>& optionTypes, const std::vector<double>& strikes,
                                              const std::vector<double>& premiums,
                                              const std::vector<double>& impliedVols, double shift);

} // namespace kezhooks
