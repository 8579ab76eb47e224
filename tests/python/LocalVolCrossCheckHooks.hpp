#pragma once

// Entry points of kez_testhooks for the cross-checks of the local-volatility models against
// QuantLib (tests/crosscheck/test_local_vol.py). Every per-quote vector holds one entry per quote;
// forwards may be empty where the asset class does not read them.

#include <vector>

namespace kezhooks {

// Calibrates a Dupire model (no trace) and returns its 22 parameters followed by its volatility
// at each (strike, time) of the last two vectors.
std::vector<double> dupireFit(int assetClass, int forwardMode, double spot, const std::vector<double>& forwards,
                              const std::vector<double>& maturities, const std::vector<double>& strikes,
                              const std::vector<int>& optionTypes, const std::vector<double>& premiums,
                              const std::vector<double>& riskFreeRates, const std::vector<double>& underlyingRates,
                              const std::vector<double>& queryStrikes, const std::vector<double>& queryTimes);

// Prices of the quotes by a Dupire model holding the given six coefficients, uncalibrated.
std::vector<double> dupireQuotePrices(const std::vector<double>& coefficients, int assetClass, int forwardMode,
                                      double spot, const std::vector<double>& forwards,
                                      const std::vector<double>& maturities, const std::vector<double>& strikes,
                                      const std::vector<int>& optionTypes, const std::vector<double>& riskFreeRates,
                                      const std::vector<double>& underlyingRates);

} // namespace kezhooks
