#pragma once

// Test hooks of the option attribution: an option whose current market and Greeks the test gives
// (from a peer's Black-Scholes), explained against a start snapshot.

#include <string>
#include <vector>

// The Greek PnL records [delta, gamma, vega, theta, rho, residual] of an option on `underlying`
// whose current spot, volatility and rate are `current` (3 values) and whose current Greeks are
// `greeks` [delta, gamma, vega, theta, rho, price], explained by the option attribution against a
// start snapshot holding the spot and volatility in `start` [spot, volatility, rate] under
// `snapshotUnderlying` (NaN leaves the entry out); then 1 when every record is an ERROR_FALLBACK
// naming the underlying, else 0.
std::vector<double> optionAttributionExplain(const std::string& underlying, const std::vector<double>& current,
                                             const std::vector<double>& greeks, const std::string& snapshotUnderlying,
                                             const std::vector<double>& start);
