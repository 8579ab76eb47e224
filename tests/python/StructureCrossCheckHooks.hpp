#pragma once

// Entry points of kez_testhooks for the cross-check of the scripted structure's price and Greeks
// (tests/crosscheck/test_structure_greeks.py).

namespace kezhooks {

// A European option structure priced and differentiated, with the standard errors of its
// estimators: the price's from its per-path values, and Delta's, Gamma's and Vega's from the
// per-path values of the same bumped repricings (the same seed, so common random numbers).
struct StructureGreekRun {
    double price = 0, priceError = 0;
    double delta = 0, gamma = 0, vega = 0;
    double spotBump = 0, volatilityBump = 0;
    double deltaError = 0, gammaError = 0, vegaError = 0;
};

// The structure of one event `expiryOffset` days after the valuation date (serial
// `valuationSerial`) paying max(S - K, 0) (call) or max(K - S, 0), Black-Scholes, Act365Fixed,
// discounted at rate1, notional 1, amounts.
StructureGreekRun structureGreeksRun(int valuationSerial, int expiryOffset, int assetType, int direction, double spot,
                                     double strike, bool call, double volatility, double rate1, double rate2,
                                     int paths);

} // namespace kezhooks
