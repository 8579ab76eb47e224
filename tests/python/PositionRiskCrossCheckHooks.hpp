#pragma once

// Test hooks of the position Monte Carlo calculators and the fund adapter: a position given by its
// spot, units and direction, on a flat continuous discount curve or none.

#include <string>
#include <vector>

// [VaR, ES, PFE] of the position at the horizon from the valuation date, by the calculators of
// `family` ("FUND", "EQUITY" or "COMMODITY"). `rate` NaN means no discount curve; `dividendYield`
// is read by the equity family only.
std::vector<double> positionRiskFigures(const std::string& family, double spot, double units, int direction,
                                        double volatility, const std::string& valuationDate,
                                        const std::string& horizon, double level, int paths, double rate,
                                        double dividendYield);
// The first standard normal draw of NormalRandomGenerator(i + 1), i = 0 .. count - 1: the draw of path i.
std::vector<double> positionRiskPathDraws(int count);
// The year fraction of the horizon (whole calendar days / 365) and the discount curve's rate there.
std::vector<double> positionRiskHorizon(const std::string& valuationDate, const std::string& horizon, double rate);
// [DELTA, reprice at fund price nav x (1 + bump), reprice at nav x (1 - bump)] of a fund position.
std::vector<double> positionRiskFundDelta(double nav, double units, int direction, double bump);
