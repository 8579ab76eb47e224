#pragma once

// Entry points of kez_testhooks for the cross-checks of the FX forwards, swaps, cross forward
// points and cumulative accrual products (tests/crosscheck/test_fx_linear.py). Dates are texts
// "YYYY-MM-DD"; times are Act/365 fixed.

#include <string>
#include <vector>

namespace kezhooks {

// The plain FX forward of the numeric form with forward type 2: {forward, Price(2, scaled)}.
std::vector<double> plainForwardModel(double strike, double spot, double accountingRate, double underlyingRate,
                                      double timeToExpiry, int buySell, double faceValue, bool scaled);

// The closed-form forward from quotes: {Price, MarketValue, DiscMarketValue, Delta(false), Theta,
// Rho(domestic), Phi(foreign flag clear)}, all for the face value.
std::vector<double> quotedForwardFigures(double spot, double points, double strike, const std::string& reference,
                                         const std::string& delivery, int buySell, double faceValue,
                                         double domesticRate, double foreignRate, const std::string& pair);

// The forward on a flat points curve and two flat continuous curves: {spot, forward, domestic
// rate, foreign rate, discount factor, DiscMarketValue, Rho(domestic)}.
std::vector<double> curveForwardFigures(double spot, double points, double strike, const std::string& reference,
                                        const std::string& delivery, int buySell, double faceValue,
                                        double domesticRate, double foreignRate);

// The swap on the same curves: {MarketValue, DiscMarketValue, Rho(domestic), Theta}.
std::vector<double> curveSwapFigures(double spot, double points, double swapRate, double nearPoints,
                                     double farPoints, const std::string& reference, const std::string& nearDate,
                                     const std::string& farDate, int buySell, double faceValue, double domesticRate,
                                     double foreignRate);

// CrossForwardPoints: {bid points, ask points}.
std::vector<double> crossForwardPoints(double spotBid1, double spotAsk1, double spotBid2, double spotAsk2,
                                       double pointsBid1, double pointsAsk1, double pointsBid2, double pointsAsk2,
                                       bool invertFirst, bool multiplySecond, int factor1, int factor2,
                                       int resultFactor);

// Unsigned unit prices (per unit of notional) of the cumulative products over `days` days of
// Act/365 fixed (T = days / 365), by method (10 Monte Carlo, 2 grid).
double singleCumulativePrice(double spot, double level, double domesticRate, double foreignRate, double volatility,
                             int days, double amount, int method);
double doubleCumulativePrice(double spot, double lowerLevel, double upperLevel, double domesticRate,
                             double foreignRate, double volatility, int days, double amountBelow, double amountAbove,
                             int method);

} // namespace kezhooks
