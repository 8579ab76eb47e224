#pragma once

// Python-facing configuration-driven structured product. The definition comes from a product name
// (its file found by findProductConfigFile) or from an MStructuredDerivativeProductDef; the
// underlying follows a local volatility (MLocalVol, or its handle) or a flat volatility. Dates are
// texts; variables, dateVariables and textVariables are JSON objects of numbers, date texts and texts.
//
// What the product is given it keeps: the local volatility and the calendar are copied, the
// discount curve is shared with its MYieldCurve (disposing of or deleting that wrapper changes
// nothing), the definition is copied. Prices are amounts (positionScaled True) or per unit of
// notional (False); Greeks are multiplied by the direction when positionScaled is True.

#include <boost/shared_ptr.hpp>
#include <cmath>
#include <memory>
#include <string>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class MCalendar;
class MLocalVol;
class MStructuredDerivativeProductDef;
class MYieldCurve;
class StructuredDerivativeProduct;
class StructuredDerivativeProductDef;

class MStructuredDerivativeProduct {
public:
    // Local volatility, definition by product name. initialPrice NaN or 0: the local volatility's spot.
    MStructuredDerivativeProduct(const char* productName, const char* referenceDate, const char* startDate,
                                 const char* expiryDate, const char* endDate, double notional, MLocalVol* localVol,
                                 double initialPrice = NAN, MCalendar* calendar = nullptr,
                                 MYieldCurve* discountCurve = nullptr, int buySell = -1, int numSimulations = 10000,
                                 const char* variables = "", const char* dateVariables = "",
                                 const char* textVariables = "", int logLevel = 4, int dayCounter = 1,
                                 int assetType = 2);
    // The same with handles: LocalVol, Calendar and YieldCurve handles (getHandler()).
    MStructuredDerivativeProduct(const char* productName, const char* referenceDate, const char* startDate,
                                 const char* expiryDate, const char* endDate, double notional, void* localVol,
                                 double initialPrice = NAN, void* calendar = nullptr, void* discountCurve = nullptr,
                                 int buySell = -1, int numSimulations = 10000, const char* variables = "",
                                 const char* dateVariables = "", const char* textVariables = "", int logLevel = 4,
                                 int dayCounter = 1, int assetType = 2);
    // Local volatility, definition object.
    MStructuredDerivativeProduct(MStructuredDerivativeProductDef* definition, const char* referenceDate,
                                 const char* startDate, const char* expiryDate, const char* endDate, double notional,
                                 MLocalVol* localVol, double initialPrice = NAN, MCalendar* calendar = nullptr,
                                 MYieldCurve* discountCurve = nullptr, int buySell = -1, int numSimulations = 10000,
                                 const char* variables = "", const char* dateVariables = "",
                                 const char* textVariables = "", int logLevel = 4, int dayCounter = 1,
                                 int assetType = 2);
    // The same with handles: the definition's handle (MStructuredDerivativeProductDef.getHandler()).
    MStructuredDerivativeProduct(void* definition, const char* referenceDate, const char* startDate,
                                 const char* expiryDate, const char* endDate, double notional, void* localVol,
                                 double initialPrice = NAN, void* calendar = nullptr, void* discountCurve = nullptr,
                                 int buySell = -1, int numSimulations = 10000, const char* variables = "",
                                 const char* dateVariables = "", const char* textVariables = "", int logLevel = 4,
                                 int dayCounter = 1, int assetType = 2);
    // Flat volatility (modelType 1 Black-Scholes, 2 Bachelier), definition by product name;
    // riskFreeRate (continuous) discounts when no discount curve is given.
    MStructuredDerivativeProduct(const char* productName, const char* referenceDate, const char* startDate,
                                 const char* expiryDate, const char* endDate, double initialPrice, double notional,
                                 double volatility, int modelType, double underlyingRate = 0.0,
                                 MCalendar* calendar = nullptr, MYieldCurve* discountCurve = nullptr,
                                 double riskFreeRate = NAN, int dayCounter = 1, int assetType = 2, int buySell = -1,
                                 int numSimulations = 10000, const char* variables = "",
                                 const char* dateVariables = "", const char* textVariables = "", int logLevel = 4);
    // Flat volatility, definition object.
    MStructuredDerivativeProduct(MStructuredDerivativeProductDef* definition, const char* referenceDate,
                                 const char* startDate, const char* expiryDate, const char* endDate,
                                 double initialPrice, double notional, double volatility, int modelType,
                                 double underlyingRate = 0.0, MCalendar* calendar = nullptr,
                                 MYieldCurve* discountCurve = nullptr, double riskFreeRate = NAN, int dayCounter = 1,
                                 int assetType = 2, int buySell = -1, int numSimulations = 10000,
                                 const char* variables = "", const char* dateVariables = "",
                                 const char* textVariables = "", int logLevel = 4);
    ~MStructuredDerivativeProduct();
    MStructuredDerivativeProduct(const MStructuredDerivativeProduct&) = delete;
    MStructuredDerivativeProduct& operator=(const MStructuredDerivativeProduct&) = delete;

    double Price(bool positionScaled = true);
    double Premium(bool positionScaled = true);
    double PV(bool positionScaled = true);
    double NPV(bool positionScaled = true);
    double MarketValue(bool positionScaled = true);
    double Delta(bool positionScaled = true);
    double Gamma(bool positionScaled = true);
    double Vega(bool positionScaled = true);
    double Theta(bool positionScaled = true);
    double Rho(bool positionScaled = true);
    double Vanna(bool positionScaled = true);
    double Volga(bool positionScaled = true);
    double ForwardDelta(bool positionScaled = true);
    double Charm(bool positionScaled = true);
    double Speed(bool positionScaled = true);
    double Color(bool positionScaled = true);
    double Ultima(bool positionScaled = true);
    double EquityDelta(bool positionScaled = true);
    double EquityDeltaCash(bool positionScaled = true);
    double EquityGamma(bool positionScaled = true);
    double EquityVega(bool positionScaled = true);
    double EquityTheta(bool positionScaled = true);
    double EquityRho(bool positionScaled = true);
    double EquityRhoCurve(bool positionScaled = true);
    double EquityRhoQ(bool positionScaled = true);
    double DeltaDiff1Pct(bool positionScaled = true);
    double DeltaDiff1PctCash(bool positionScaled = true);
    double GammaDiff1Pct(bool positionScaled = true);
    // The flag is accepted and not used.
    double EquityGammaCash(bool positionScaled = true);
    double GammaDiff1PctCash(bool positionScaled = true);
    double AnnualizedPrice();
    double PnL(double cost = 0.0, bool positionScaled = true);
    double PriceAtBumpedSpot(double shift, bool positionScaled = true);
    double PriceAtBumpedRate(double shift, bool positionScaled = true);
    double PriceAtParallelDiscountCurve(double shift, bool positionScaled = true);
    double ResultByVariable(const char* variableName);
    double getStrike();
    double getUnderlyingPrice();
    // "YYYY-MM-DD".
    const char* getExpiryDate();
    const char* GetTraceFileName();
    const char* EventDates();
    const char* Events();
    // JSON objects {"name":value,...}.
    const char* AllGreeks(bool positionScaled = true);
    const char* BasicGreeks(bool positionScaled = true);
    const char* AllMetrics();
    // Distances in volatility units, two decimals, joined by "|"; "" without barriers.
    const char* DistanceToBarrierSigma();
    // horizon a period text ("10D"); NaN for an empty or malformed horizon or any failure.
    double VaR(const char* horizon, double confidenceLevel = 0.95);
    double CVaR(const char* horizon, double confidenceLevel = 0.95);
    double ES(const char* horizon, double confidenceLevel = 0.95);
    double PFE(const char* horizon, double confidenceLevel = 0.95);
    // {"10D":value,...} over the configured horizons; "{}" on any failure.
    const char* VaRCurve(double confidenceLevel = 0.95);
    const char* CVaRCurve(double confidenceLevel = 0.95);
    const char* ESCurve(double confidenceLevel = 0.95);
    const char* PFECurve(double confidenceLevel = 0.95);
    // Why VaR / ES (PFE with pfe) of the horizon, or of every curve horizon for "", is NaN; "" when
    // the figure can be read. Python warns with it when one of those figures comes out NaN.
    const char* RiskUnavailableReason(const char* horizon, bool pfe = false);
    // The definition file found for a name-built product; "" otherwise and after Dispose.
    const char* getConfigFilePath();
    // The product's handle, recorded as StructuredDerivativeProduct; None after Dispose.
    void* getHandler();
    // Lets go of the product; repeatable.
    void Dispose();

#ifndef SWIG
    // The product held (null after Dispose).
    StructuredDerivativeProduct* product() const { return m_product.get(); }

    struct Request;

#ifndef SWIG
    // The held product, shared with whoever else holds it (empty when none is held).
    const boost::shared_ptr<StructuredDerivativeProduct>& sharedProduct() const { return m_product; }
#endif

private:
    void buildFromName(const char* productName, const Request& request);
    void buildFromDefinition(const StructuredDerivativeProductDef* definition, const Request& request);
    StructuredDerivativeProduct& held(const char* function) const;

    boost::shared_ptr<StructuredDerivativeProduct> m_product;
    bool m_initialized = false;
    std::string m_configFilePath;
    TypeRegistry::Registration m_registration;
#endif
};

} // namespace kez

#ifndef SWIG
KEZ_TYPE_NAME(kez::StructuredDerivativeProduct, "class kez::StructuredDerivativeProduct")
#endif
