#pragma once

// Entry points of kez_testhooks for the cross-checks of the local-volatility object against
// QuantLib (tests/crosscheck/test_local_vol_object.py). Dates are serial day numbers; the calendar
// is one without centres (weekends only); rates are flat and continuously compounded.

#include <vector>

namespace kezhooks {

// An Equity object (Dupire, implied dividend) on a flat risk-free rate, its forwards and dividends
// implied from the premiums and its model calibrated on the implied volatilities; for each query
// date its implied forward, then the implied dividend curve's discount factor there.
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

} // namespace kezhooks
