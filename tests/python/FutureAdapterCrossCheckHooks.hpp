#pragma once

// Test hooks of the equity and commodity future adapters: one position on flat continuous curves
// (Act/365 Fixed), dates counted in days from 2025-01-02.

#include <map>
#include <string>

// Records of an equity-future adapter on funding rate r, dividend yield q and discount rate d (NaN:
// no discount curve): FAIR_VALUE, NPV, THETA, DV01_FUNDING, DV01_DIVIDEND, DV01_DISCOUNTING, DELTA,
// and REPRICE_UP / REPRICE_DOWN, the position repriced at spot x (1 +- bump).
std::map<std::string, double> futureAdapterEquityFigures(double spot, double r, double q, double d, int deliveryDays,
                                                         int settlementDays, double tradePrice, double quantity,
                                                         double multiplier, int direction, double bump);
// VaR, ES and PFE records of a commodity-future adapter at one horizon and level (the valuation date
// pinned to 2025-01-02), 10,000 paths, drift at the flat discount rate d (NaN: none).
std::map<std::string, double> futureAdapterCommodityMonteCarlo(double spot, double quantity, double multiplier,
                                                               int direction, double volatility, double d,
                                                               const std::string& horizon, double level);
