#pragma once

// Entry points of kez_testhooks for the cross-checks of forward curves and option-quote
// volatility surfaces against QuantLib (tests/crosscheck/test_vol_surface.py). Dates are ISO texts
// and day offsets from the reference date; rates are flat and continuously compounded.

#include <string>
#include <vector>

namespace kezhooks {

// The forward curve's levels at the query offsets.
std::vector<double> forwardCurveLevels(const std::string& referenceDate, const std::vector<int>& expiryOffsets,
                                       const std::vector<double>& levels, int method,
                                       const std::vector<int>& queryOffsets);

// GetVolatility of an implied-volatility surface (spot 100, no dividend, rate 0) at each
// (queryOffsets[i], queryStrikes[i]).
std::vector<double> impliedVolSurface(const std::string& referenceDate, const std::vector<int>& expiryOffsets,
                                      const std::vector<double>& strikes, const std::vector<double>& vols,
                                      int smileInterp, int miniStrikeSize, const std::vector<int>& queryOffsets,
                                      const std::vector<double>& queryStrikes);

// The smile volatilities (ascending strikes) implied from premiums of one expiry: the equity form
// (spot, dividend, rate) when spot > 0, else the commodity form over a flat forward.
std::vector<double> premiumSmile(const std::string& referenceDate, double spot, double forward, double dividend,
                                 double rate, int expiryOffset, const std::vector<int>& optionTypes,
                                 const std::vector<double>& strikes, const std::vector<double>& premiums);

} // namespace kezhooks
