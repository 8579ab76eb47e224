#pragma once

// Entry points of kez_testhooks for the cross-checks against QuantLib (tests/crosscheck): each
// builds one library object from plain numbers and date texts and returns what it computes, for
// the parts of the library that the Python module does not expose. Dates are "YYYY-MM-DD" texts.

#include <map>
#include <string>
#include <vector>

namespace kezhooks {

// Black-Scholes calculator (type 0 call, 1 put; T expiry time, Td payment time): "price", "delta"
// (plain spot delta), "gamma", "vega", "theta", "rho".
std::map<std::string, double> bsVanilla(int type, double K, double sigma, double T, double Td, double rd, double rf,
                                        double S);
// The volatility implied from a price by the calculator's solver.
double bsImpliedVolatility(int type, double S, double T, double Td, double K, double rf, double rd, double price,
                           double upper, double tolerance, int iterationLimit);

// SABR volatilities at the strikes (shifted when shift is not 0; normal volatilities when normal).
std::vector<double> sabrVolatilities(const std::vector<double>& strikes, double forward, double expiry, double alpha,
                                     double rho, double nu, double beta, double shift, bool normal);

// Historical volatilities of dated prices read at the query dates (without the floor).
std::vector<double> historicalVolatilities(const std::string& referenceDate, const std::vector<std::string>& dates,
                                           const std::vector<double>& quotes, int sampleNum, int model,
                                           int returnType, double annualFactor, double lambda,
                                           int interpolationMethod, int dayCounter,
                                           const std::vector<std::string>& queryDates);

// A fixed-rate bond of the general form (unadjusted schedule on an empty calendar, face 100) and its
// figures: "accrued", "dirty" and "clean" from the yield, "yield" from the dirty price given, and,
// on the curve behind the handle, "curve price".
std::map<std::string, double> fixedRateBondFigures(const std::string& settlement, const std::string& maturity,
                                                   int frequency, double coupon, int dayCounter, double yield,
                                                   double dirtyPrice, void* curveHandle);
// The Z-spread of that bond at the yield over the curve behind the handle.
double fixedRateBondZSpread(const std::string& settlement, const std::string& maturity, int frequency, double coupon,
                            int dayCounter, double yield, void* curveHandle);
// The same bond under the CHN conventions (coupon type 3, value date the issue date): "accrued",
// "dirty" from the yield, "yield" from the dirty price given, "duration", "modified duration",
// "convexity", "pvbp".
std::map<std::string, double> chnBondFigures(const std::string& settlement, const std::string& maturity,
                                             const std::string& issue, int frequency, double coupon, int dayCounter,
                                             double yield, double dirtyPrice);

// An overnight-rate curve solved (tolerance 1e-12) from overnight index swaps starting on the reference
// date, on a calendar of weekends and the given holidays: discount factors at the query dates, then
// the fixed and floating leg values of a further swap on that curve, priced with the past fixings.
// Swap periods run every periodMonths months from the start (rolled Following), the end last.
std::vector<double> overnightCurveAndSwap(const std::string& referenceDate, const std::vector<std::string>& holidays,
                                          int dayCounter, const std::vector<std::string>& oisEnds,
                                          const std::vector<double>& oisRates, int periodMonths,
                                          const std::vector<std::string>& queryDates, const std::string& swapStart,
                                          const std::string& swapEnd, double swapRate,
                                          const std::vector<std::string>& fixingDates,
                                          const std::vector<double>& fixingRates);

// The period rates of one-period overnight-linked legs (no rate cut-off, paid at the period end, the
// curve's day count, weekends and the holidays) on the curve of the overnight swaps above: the
// compounded rate or the day-weighted average, plus the margin; past fixings feed the days before
// the reference date.
std::vector<double> overnightLinkedRates(const std::string& referenceDate, const std::vector<std::string>& holidays,
                                         int dayCounter, const std::vector<std::string>& oisEnds,
                                         const std::vector<double>& oisRates, const std::vector<std::string>& starts,
                                         const std::vector<std::string>& ends, bool compounding, double margin,
                                         const std::vector<std::string>& fixingDates,
                                         const std::vector<double>& fixingRates);

// An amortising bond (face 100, Act365Fixed, no coupon resets, interest on the outstanding
// principal, unadjusted dates) repaying the fractions on the dates: "dirty", "accrued", "yield" (from
// the dirty price given), "duration" under the CHN conventions, and "curve price" on the curve behind
// the handle, then "payment <i>" for every flow.
std::map<std::string, double> amortisingBondFigures(const std::string& settlement, const std::string& maturity,
                                                    const std::string& issue, int frequency, double coupon,
                                                    const std::vector<std::string>& principalDates,
                                                    const std::vector<double>& fractions, double yield,
                                                    double dirtyPrice, void* curveHandle);

// A credit curve (survival probabilities interpolated log-linearly, variable 4 and method 4) solved
// from credit default swaps traded on the valuation date (convention 1, Act360, weekends only, the
// given recovery) on a flat continuous Act365Fixed discount rate (discount factors log-linear); then a further swap on it:
// [fee leg, contingent leg (both exact), survival probabilities at the query dates...].
std::vector<double> creditDefaultSwapFigures(const std::string& valuationDate, const std::string& tradeDate,
                                             const std::string& maturityDate, double spread, double recovery,
                                             double notional, double rate, const std::vector<std::string>& quoteEnds,
                                             const std::vector<double>& quoteSpreads,
                                             const std::vector<std::string>& queryDates);

// Heston prices by the Carr-Madan transform (parameters kappa, theta, sigma, rho, sqrt v0; one
// entry per quote in every vector; option type 1 put, else call; asset class 3 reads the
// underlyings as futures prices).
std::vector<double> hestonPrices(const std::vector<double>& parameters, const std::vector<double>& strikes,
                                 const std::vector<double>& maturities, const std::vector<double>& underlyings,
                                 const std::vector<double>& domesticRates, const std::vector<double>& foreignRates,
                                 int assetClass, const std::vector<int>& optionTypes);


// Smile volatilities at the strikes: kind "SABR" with parameters (alpha, rho, nu, beta), "SVI" with
// (a, b, rho, m, sigma); T the time in years.
std::vector<double> smileVolatilities(const std::string& kind, const std::vector<double>& strikes, double forward,
                                      double T, const std::vector<double>& parameters);
// The fit of that kind to the points from the guess: the parameters, then T and F.
std::vector<double> smileFit(const std::string& kind, double T, double forward, const std::vector<double>& strikes,
                             const std::vector<double>& vols, const std::vector<double>& guess);

// The root of f(x) = target found by the bracketing root finders, with the count of f's calls last.
// f by kind: "polynomial" sum of c[i] x^i; "delta" the forward delta
// phi N(phi d1) of strike x with c = (F, sigma, T, phi), d1 = (ln(F / x) + sigma² T / 2) / (sigma sqrt T).
// method "bisection" on [lower, upper] with the accuracy on x, "secant" from lower with relative step
// 0.01 and the relative accuracy; both capped at maxIterations.
std::vector<double> rootOf(const std::string& method, const std::string& kind, const std::vector<double>& c,
                           double target, double lower, double upper, double accuracy, int maxIterations);
// FX volatility surface of the pair (e.g. "USD/CNY") from flat-free continuous zero curves of both
// currencies (rates at the pillar dates, linear in rate) and forward points at the tenors; spot date
// by the calendar without centres. Per query date, taken as a delivery date: forward, forward points,
// domestic (CCY2) rate and foreign (CCY1) rate under the calculated target.
std::vector<std::vector<double>> fxSurfaceForwardsAndRates(
    const std::string& referenceDate, double spot, const std::string& pair, const std::vector<std::string>& pillarDates,
    const std::vector<double>& foreignRates, const std::vector<double>& domesticRates,
    const std::vector<std::string>& pointTenors, const std::vector<double>& points, int calculatedTarget,
    const std::vector<std::string>& queryDates);
// ATM volatilities of a strike-form FX surface whose only row is "ATM", with the pillars at the
// given expiry dates, at the query dates.
std::vector<double> fxSurfaceAtmVolatilities(const std::string& referenceDate, const std::vector<std::string>& expiries,
                                             const std::vector<double>& atmVols,
                                             const std::vector<std::string>& queryDates);
// The day-abscissa interpolator (method 6 natural cubic spline, 8 clamped with the end slopes) at
// the query days.
std::vector<double> daySplineValues(const std::vector<int>& days, const std::vector<double>& values, int method,
                                    double leftSlope, double rightSlope, const std::vector<int>& queryDays);

// A one-sided FX volatility surface (USD/CNY, reference date, pillars 3M and 1Y quoted as ATM,
// 25RR, 25BF, 10RR, 10BF: quotes holds the five quotes of 3M then the five of 1Y) on a calendar
// without centres, flat forward points (scale 10000) and flat continuous curves, calculated
// target 1: [the strikes of the labels at the expiry..., the volatilities at the strikes...,
// T (Act365F), Td, the working forward, the smile's quotes at the expiry: ATM, 25RR, 25BF, 10RR,
// 10BF].
std::vector<double> fxSurfaceLookups(const std::string& referenceDate, double spot, double points, double foreignRate,
                                     double domesticRate, const std::vector<double>& quotes, int deltaType,
                                     bool premiumAdjusted, bool atmForward, int smileInterp,
                                     const std::string& expiry, const std::vector<std::string>& labels,
                                     const std::vector<double>& strikes);
// The same market with the pillars given (quotes holds five quotes per pillar, in that order),
// flat forward points to 10Y and the delta convention given: [per label, the strike of a call, put
// or ATM label, the volatility of an RR or BF label..., T (Act365F), Td, the working forward, the
// pillars' expiry times (Act365F)...].
std::vector<double> fxSurfaceQuoteLookups(const std::string& referenceDate, double spot, double points,
                                          double foreignRate, double domesticRate,
                                          const std::vector<std::string>& tenors, const std::vector<double>& quotes,
                                          int deltaType, bool premiumAdjusted, const std::string& expiry,
                                          const std::vector<std::string>& labels);

} // namespace kezhooks

namespace kezhooks {

// A delta-quoted smile engine of the quote form (interest-rate type 2; smile-strangle butterflies,
// or market strangles with butterflyType 1; per expiry one delta type and one ATM type for all)
// and its figures: per expiry i, "atm strike i",
// "atm delta i", "forward i", and per pillar j "strike i j", "delta i j", "vol i j"; then
// "vol at <k>" for each query strike at the query date and "forward at <k>" for each query time
// (k counts the queries).
std::map<std::string, double> smileEngineFigures(const std::string& referenceDate, const std::string& spotDate,
                                                 double spot, bool putMinusCall, bool plainDeltas, int surfaceType,
                                                 int timeInterpolation, const std::vector<std::string>& expiries,
                                                 const std::vector<std::string>& deliveries,
                                                 const std::vector<double>& atmVols, const std::vector<double>& fly25,
                                                 const std::vector<double>& fly10, const std::vector<double>& rr25,
                                                 const std::vector<double>& rr10, const std::vector<double>& rd,
                                                 const std::vector<double>& rf, int deltaType, int atmType,
                                                 const std::string& queryDate, const std::vector<double>& queryStrikes,
                                                 const std::vector<double>& queryTimes, int butterflyType = 2);

// The fly solver of one expiry (continuous rates, smile type given): the residuals of its objective
// at trial smile flies (25, 10), the market strangle flies being set first.
std::vector<double> flySolverResiduals(const std::string& referenceDate, const std::string& spotDate, double spot,
                                       bool plainDeltas, int surfaceType, const std::string& expiry,
                                       const std::string& delivery, double atmVol, double rr25, double rr10,
                                       double rd, double rf, int deltaType, int atmType, double marketFly25,
                                       double marketFly10, double trialFly25, double trialFly10);
// The same solver's checked fit, as the smile engine uses it: (fly 25, fly 10, attempt, status,
// iterations, squared residual norm).
std::vector<double> flySolverSolve(const std::string& referenceDate, const std::string& spotDate, double spot,
                                   bool plainDeltas, int surfaceType, const std::string& expiry,
                                   const std::string& delivery, double atmVol, double rr25, double rr10, double rd,
                                   double rf, int deltaType, int atmType, double marketFly25, double marketFly10);

} // namespace kezhooks

namespace kezhooks {

// The library's Levenberg-Marquardt (finite-difference form, tolerances 1e-12, 500 iterations, no
// effective bound) fitting a exp(b t) + c to the points from the start (a, b, c): the parameters,
// then the status.
std::vector<double> levenbergMarquardtExponentialFit(const std::vector<double>& times,
                                                     const std::vector<double>& values,
                                                     const std::vector<double>& start, bool broyden);

} // namespace kezhooks
