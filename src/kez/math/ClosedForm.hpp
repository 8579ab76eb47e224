#pragma once

#include <cstdint>
#include <vector>

// Closed-form building blocks of the barrier, digital, rebate, Asian, American and caplet pricers:
// the generalized Black-Scholes family with a cost of carry, the Reiner-Rubinstein single-barrier
// terms, double-barrier touch values by series, the undiscounted Black and normal-model formulas,
// a logistic approximation of the normal distribution, the critical price of the quadratic
// American approximation and a geometric Brownian path simulator. How the terms combine into the
// price of a product is the product's business.
//
// Notation: S spot, K strike, L a level, H a barrier, r the discount rate, b the cost of carry,
// sigma the volatility, T the volatility time, T2 the carry and discounting time, phi = +1 call /
// -1 put, eta = +1 / -1 the barrier direction chosen by the product. Arguments named `ignored` do
// not enter the result; callers pass any value.

namespace kez {

namespace Options {
// ln(S/L)/(sigma*sqrt(T)) + (1 + mu)*sigma*sqrt(T) with mu = (b*T2 - sigma^2*T/2)/(sigma^2*T).
// S below 1e-10 throws the text " Options::d1 spot cannot be zero"; every term built on d1 passes
// it on.
double d1(double S, double L, double b, double sigma, double T, double T2);
} // namespace Options

// --- Generalized Black-Scholes family ----------------------------------------------------------
double AssetOrNothing(double S, double L, double r, double b, double sigma, double T, double T2, double ignored,
                      double phi);
double CashOrNothing(double S, double L, double r, double b, double sigma, double T, double T2, double ignored,
                     double phi);
// Volatilities of 1e-10 or less are floored at 1e-10, which keeps the zero-volatility price finite.
double GeneralizedBlackScholes(double S, double K, double r, double b, double sigma, double T, double T2,
                               double ignored, double phi);
double BlackScholesCall(double S, double K, double r, double b, double sigma, double T, double T2);
double BlackScholesPut(double S, double K, double r, double b, double sigma, double T, double T2);
double GeneralizedBlackScholesVega(double S, double K, double r, double b, double sigma, double T, double T2);
double AssetOrNothingAtLevel(double S, double ignored, double H, double r, double b, double sigma, double T,
                             double T2, double ignored2, double phi);

// --- Single-barrier terms A to F ---------------------------------------------------------------
// L = K gives term A, L = H term B.
double BarrierTermAB(double S, double K, double L, double r, double b, double sigma, double T, double T2,
                     double ignored, double phi);
double BarrierTermCAsset(double S, double K, double H, double r, double b, double sigma, double T, double T2,
                         double eta, double ignored);
double BarrierTermC(double S, double K, double H, double r, double b, double sigma, double T, double T2, double eta,
                    double phi);
double BarrierTermDAsset(double S, double ignored, double H, double r, double b, double sigma, double T, double T2,
                         double eta, double ignored2);
double BarrierTermD(double S, double K, double H, double r, double b, double sigma, double T, double T2, double eta,
                    double phi);
// Rebate paid at T2 when the barrier is not touched, per unit of rebate.
double BarrierTermE(double S, double ignored, double H, double r, double b, double sigma, double T, double T2,
                    double eta, double ignored2);
// Rebate paid when the barrier is touched, per unit of rebate. Finite for negative rates too, where
// m^2 + 2 r sigma^2 (T2/T) < 0 leaves lambda without a real square root (eta must then be +1 or -1).
double BarrierTermF(double S, double ignored, double H, double r, double b, double sigma, double T, double T2,
                    double eta, double ignored2);

// --- Double-barrier touch values (lower barrier L < upper barrier U) ---------------------------
// Every value here is finite for negative rates too (m^2 + 2 r sigma^2 below zero has a real
// continuation), is summed to a tolerance of the unit payoff whatever the units of the spot, and is
// NaN for a NaN spot or barrier.
// Discounted value of reaching a level at log-distance x under log-drift m.
double BarrierHitValue(double x, double r, double m, double sigma, double T, double T2);
// Value of 1 paid when U is touched before L and before T (and its mirror image). A spot on or
// beyond a barrier has touched it; L >= U gives NaN.
double UpperBarrierHitSeries(double S, double L, double U, double r, double b, double sigma, double T, double T2);
double LowerBarrierHitSeries(double S, double L, double U, double r, double b, double sigma, double T, double T2);
// Value of the amount of the barrier touched first.
double DoubleOneTouch(double S, double L, double U, double amountAtL, double amountAtU, double r, double b,
                      double sigma, double T, double T2);
// Value of the amount paid at T2 when neither barrier is touched.
double DoubleNoTouch(double S, double L, double U, double amount, double r, double b, double sigma, double T,
                     double T2);

// --- Undiscounted and normal-model formulas (w = +1 call, -1 put) ------------------------------
double BlackFormula(double F, double K, double sigma, double T, int w);
// sigma is an absolute (price) volatility here.
double BachelierPrice(double F, double K, double sigma, double T, int w);
double BachelierVega(double F, double K, double sigma, double T);

// --- Approximations and the American critical price --------------------------------------------
double logisticNormalCdf(double x);
double gaussianDensity(double x);
// Black-Scholes with logisticNormalCdf in place of N; type 1 call, -1 put, anything else raises Error.
double BlackScholesApprox(double S, double K, double r, double q, double sigma, double T, int type);

struct CriticalPriceSearchSettings {
    double initialGuess;
    double tolerance;
    int iterationLimit;
};

struct AmericanOptionParameters {
    double K;
    double r;
    double q; // foreign rate or dividend yield
    double sigma;
    double T;
    char kind; // 'C' call, anything else put
};

// Critical underlying level of the quadratic American approximation, by Newton steps on the
// squared residual with central differences of step K/1000 (0.1 at a strike of 100), so that the
// answer scales with the units of the underlying. A non-positive tolerance or
// limit gives the single step from the initial guess. Nothing is reported: a flat curvature gives
// a non-finite level.
double criticalPriceSearch(const AmericanOptionParameters& option, const CriticalPriceSearchSettings& settings);

// --- Path simulation ---------------------------------------------------------------------------
// steps + 1 rows of `paths` levels; row 0 holds S0. Each call owns its MT19937 generator, seeded
// from the platform's random device, or from `seed` for a repeatable run. Normals come from the
// polar method written here, so runs agree across standard libraries. Negative counts raise Error.
std::vector<std::vector<double>> simulateGbmPaths(double S0, double r, double q, double sigma, double T, int steps,
                                                  int paths);
std::vector<std::vector<double>> simulateGbmPaths(double S0, double r, double q, double sigma, double T, int steps,
                                                  int paths, std::uint32_t seed);

} // namespace kez
