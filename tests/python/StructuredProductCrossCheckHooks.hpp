#pragma once

// Entry points of kez_testhooks for the cross-check of the configuration-driven structured product
// (tests/crosscheck/test_structured_product.py), until the product has Python classes of its own.

#include <string>

namespace kezhooks {

// The product's first price and the standard error of that price, taken from the per-path values
// of the payoff variable "OPT" that the first pricing keeps.
struct StructuredProductRun {
    double price = 0, priceError = 0;
    int paths = 0;
};

// The package `packageName` of the definition file `configPath`, built on flat volatility (model
// 1, Black-Scholes) without a curve: reference and start date the serial `referenceSerial`, expiry
// `expirySerial`, Act365Fixed, notional 1, the trade variables "Strike" and (when callPut is not 0)
// "CallPut"; `Price(true)`.
StructuredProductRun structuredProductPriceRun(const std::string& configPath, const std::string& packageName,
                                               int referenceSerial, int expirySerial, double spot, double strike,
                                               int callPut, double volatility, double underlyingRate,
                                               double riskFreeRate, int direction, int paths);

// EquityRho of the same product (per unit, then as an amount), on the flat risk-free rate alone
// or (withCurve) on a flat continuously compounded curve at that rate.
struct StructuredProductRhoRun {
    double rho = 0, rhoAmount = 0;
};

StructuredProductRhoRun structuredProductRhoRun(const std::string& configPath, const std::string& packageName,
                                                int referenceSerial, int expirySerial, double spot, double strike,
                                                int callPut, double volatility, double underlyingRate,
                                                double riskFreeRate, int direction, int paths, bool withCurve);

} // namespace kezhooks
