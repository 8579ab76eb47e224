#pragma once

// Python-facing barrier options (MVanillaBarriers), digitals (MDigitalOption), range digitals
// (MDoubleDigitalOption) and the static closed-form kernels of digitals (MDigitals) and of the
// Black-Scholes implied quantities (MBSVanilla).
//
// Each wrapper owns its core option; getHandler records it in the type registry under its exact
// class and the entry goes with the option. Surface and calendar handles are confirmed in the
// registry before use. A wrapper that holds nothing (built without arguments, or after Dispose)
// raises RuntimeError "<Class>: no product" from every method but Dispose and getHandler (None).

#include <boost/shared_ptr.hpp>
#include <memory>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class DigitalOption;
class DoubleDigitalOption;
class MFXVolSurface;
class MVolSurface;
class VanillaBarriers;

class MVanillaBarriers {
public:
    MVanillaBarriers();
    // B1/B2 on an FX surface handle (MFXVolSurface.getHandler()); without a pricing method Price()
    // uses code 0 while the option's other values use 1.
    MVanillaBarriers(int type, int barrierType, int buySell, const char* referenceDate, const char* premiumDate,
                     const char* expiryDate, const char* deliveryDate, double strike, double barrier,
                     void* fxVolSurface, double notional = 1000000.0, double secondAmount = 0.0);
    MVanillaBarriers(int type, int barrierType, int buySell, const char* referenceDate, const char* premiumDate,
                     const char* expiryDate, const char* deliveryDate, double strike, double barrier,
                     void* fxVolSurface, double notional, double secondAmount, int pricingMethod);
    // B3 explicit, on a calendar handle (MCalendar.getHandler()).
    MVanillaBarriers(int type, int barrierType, const char* referenceDate, double spot, int buySell,
                     const char* expiryDate, const char* deliveryDate, double strike, double barrier,
                     double domesticRate, double foreignRate, double volatility, double notional,
                     double secondAmount, int pricingMethod, int barrierMode, double lowerBarrier,
                     double riskReversal, double butterfly, double smileWeight, bool smileFlag, void* calendar,
                     int dayCount, const char* premiumDate, int paths, int deltaConvention = 0,
                     bool deltaFlag = true, int atmConvention = 1);
    ~MVanillaBarriers();
    MVanillaBarriers(const MVanillaBarriers&) = delete;
    MVanillaBarriers& operator=(const MVanillaBarriers&) = delete;

    double Price(int method, bool scaled = true);
    double Price(bool scaled = true);
    double MarketValue(bool scaled = true);
    double DiscMarketValue(bool scaled = true);
    double PnL(bool scaled = true, double premium = 0.0);
    double DiscPnL(bool scaled = true, double premium = 0.0);
    double Delta(bool flag = false, bool scaled = true);
    double ForwardDelta(bool flag = false, bool scaled = true);
    double Gamma(bool flag = false, bool scaled = true);
    double Vega(bool flag = false, bool scaled = true);
    double Theta(bool flag = false, bool scaled = true);
    double Rho(bool flag = false, bool scaled = true);
    double Phi(bool flag = false, bool scaled = true);
    double Vanna(bool flag = false, bool scaled = true);
    double Volga(bool flag = false, bool scaled = true);
    // The payoff profile at a time to expiry (years), or on a date for a JSON list of spots.
    const char* Payoff(double level);
    const char* Payoff(const char* date);
    const char* Payoff(const char* date, const char* spots);

    void* getHandler();
    MVanillaBarriers* getInstance() { return this; }
    void Dispose();

    // Closed-form kernels, one unit: S, K, H, rebate, r, b (cost of carry), sigma, Tv, Tr; the handle
    // and the flag are accepted and not read.
    static double dDownInCall(double S, double K, double H, double R, double r, double b, double sigma, double Tv,
                              double Tr, void* unused = nullptr, bool unusedFlag = false);
    static double dDownInPut(double S, double K, double H, double R, double r, double b, double sigma, double Tv,
                             double Tr, void* unused = nullptr, bool unusedFlag = false);
    static double dDownOutCall(double S, double K, double H, double R, double r, double b, double sigma, double Tv,
                               double Tr, void* unused = nullptr, bool unusedFlag = false);
    static double dDownOutPut(double S, double K, double H, double R, double r, double b, double sigma, double Tv,
                              double Tr, void* unused = nullptr, bool unusedFlag = false);
    static double dUpInCall(double S, double K, double H, double R, double r, double b, double sigma, double Tv,
                            double Tr, void* unused = nullptr, bool unusedFlag = false);
    static double dUpInPut(double S, double K, double H, double R, double r, double b, double sigma, double Tv,
                           double Tr, void* unused = nullptr, bool unusedFlag = false);
    static double dUpOutCall(double S, double K, double H, double R, double r, double b, double sigma, double Tv,
                             double Tr, void* unused = nullptr, bool unusedFlag = false);
    static double dUpOutPut(double S, double K, double H, double R, double r, double b, double sigma, double Tv,
                            double Tr, void* unused = nullptr, bool unusedFlag = false);
    // S, K, L, U, r, b, sigma, Tv, Tr.
    static double dDoubleBarrierInCall(double S, double K, double L, double U, double r, double b, double sigma,
                                       double Tv, double Tr, void* unused = nullptr, bool unusedFlag = false);
    static double dDoubleBarrierInPut(double S, double K, double L, double U, double r, double b, double sigma,
                                      double Tv, double Tr, void* unused = nullptr, bool unusedFlag = false);
    static double dDoubleBarrierOutCall(double S, double K, double L, double U, double r, double b, double sigma,
                                        double Tv, double Tr, void* unused = nullptr, bool unusedFlag = false);
    static double dDoubleBarrierOutPut(double S, double K, double L, double U, double r, double b, double sigma,
                                       double Tv, double Tr, void* unused = nullptr, bool unusedFlag = false);
    // S, K, r, b, sigma, Tv, Tr (Barone-Adesi-Whaley).
    static double dAmericanCall(double S, double K, double r, double b, double sigma, double Tv, double Tr);
    static double dAmericanPut(double S, double K, double r, double b, double sigma, double Tv, double Tr);
    // S, K, r, b, sigma, Tv, Tr and the call/put sign (1 call, -1 put).
    static double dVanillaOption(double S, double K, double r, double b, double sigma, double Tv, double Tr,
                                 int phi);

#ifndef SWIG
    // The held product, shared with whoever else holds it (empty when none is held).
    const boost::shared_ptr<VanillaBarriers>& sharedProduct() const { return m_instance; }
#endif

private:
    VanillaBarriers& held() const;
    boost::shared_ptr<VanillaBarriers> m_instance;
    int m_defaultMethod = 0;
    TypeRegistry::Registration m_registration;
};

class MDigitalOption {
public:
    MDigitalOption();
    // G1 on an FX surface handle (or MFXVolSurface object).
    MDigitalOption(const char* referenceDate, const char* premiumDate, const char* expiryDate,
                   const char* deliveryDate, double strike, int digitalType, int buySell, void* fxVolSurface,
                   double notional = 1000000.0, int exercise = 0);
    MDigitalOption(const char* referenceDate, const char* premiumDate, const char* expiryDate,
                   const char* deliveryDate, double strike, int digitalType, int buySell,
                   MFXVolSurface* fxVolSurface, double notional = 1000000.0, int exercise = 0);
    // G2 explicit, on a calendar handle (MCalendar.getHandler()).
    MDigitalOption(const char* referenceDate, int digitalType, int buySell, double spot, double strike,
                   double volatility, const char* expiryDate, const char* deliveryDate, double domesticRate,
                   double foreignRate, const char* premiumDate, double notional, void* calendar, int dayCount,
                   int pricingMethod, double secondLevel, double further1, double further2, int exercise = 0);
    ~MDigitalOption();
    MDigitalOption(const MDigitalOption&) = delete;
    MDigitalOption& operator=(const MDigitalOption&) = delete;

    double Price(int method, bool scaled = true);
    double Price(bool scaled = true);
    double MarketValue(bool scaled = true);
    double DiscMarketValue(bool scaled = true);
    double PnL(bool scaled = true, double premium = 0.0);
    double DiscPnL(bool scaled = true, double premium = 0.0);
    double Delta(bool flag = false, bool scaled = true);
    double ForwardDelta(bool flag = false, bool scaled = true);
    double Gamma(bool flag = false, bool scaled = true);
    double Vega(bool flag = false, bool scaled = true);
    double Theta(bool flag = false, bool scaled = true);
    double Rho(bool flag = false, bool scaled = true);
    double Phi(bool flag = false, bool scaled = true);
    double Vanna(bool flag = false, bool scaled = true);
    double Volga(bool flag = false, bool scaled = true);
    const char* Payoff(const char* date);
    const char* Payoff(const char* date, const char* spots);
    const char* GetTurningPoints();

    void* getHandler();
    MDigitalOption* getInstance() { return this; }
    void Dispose();

#ifndef SWIG
    // The held product, shared with whoever else holds it (empty when none is held).
    const boost::shared_ptr<DigitalOption>& sharedProduct() const { return m_instance; }
#endif

private:
    DigitalOption& held() const;
    boost::shared_ptr<DigitalOption> m_instance;
    int m_defaultMethod = 1;
    TypeRegistry::Registration m_registration;
};

class MDoubleDigitalOption {
public:
    // H1 explicit numbers.
    MDoubleDigitalOption(const char* referenceDate, const char* premiumDate, const char* expiryDate,
                         const char* deliveryDate, double lowBarrier, double highBarrier, int kind, int buySell,
                         double spot, double volatility, double domesticRate, double foreignRate,
                         double payout = 1000000.0, double lowerPayout = 0.0, double upperPayout = 0.0,
                         int exercise = 0);
    // H2 on an MFXVolSurface, H3 on an MVolSurface.
    MDoubleDigitalOption(const char* referenceDate, const char* premiumDate, const char* expiryDate,
                         const char* deliveryDate, double lowBarrier, double highBarrier, int kind, int buySell,
                         MFXVolSurface* fxVolSurface, double payout = 1000000.0, double lowerPayout = 0.0,
                         double upperPayout = 0.0, int exercise = 0);
    MDoubleDigitalOption(const char* referenceDate, const char* premiumDate, const char* expiryDate,
                         const char* deliveryDate, double lowBarrier, double highBarrier, int kind, int buySell,
                         MVolSurface* volSurface, double payout = 1000000.0, double lowerPayout = 0.0,
                         double upperPayout = 0.0, int exercise = 0);
    ~MDoubleDigitalOption();
    MDoubleDigitalOption(const MDoubleDigitalOption&) = delete;
    MDoubleDigitalOption& operator=(const MDoubleDigitalOption&) = delete;

    double Price(bool scaled = true);
    double MarketValue(bool scaled = true);
    double DiscMarketValue(bool scaled = true);
    double PnL(bool scaled = true, double premium = 0.0);
    double DiscPnL(bool scaled = true, double premium = 0.0);
    double Delta(bool flag = false, bool scaled = true);
    double ForwardDelta(bool flag = false, bool scaled = true);
    double Gamma(bool flag = false, bool scaled = true);
    double Vega(bool flag = false, bool scaled = true);
    double Theta(bool flag = false, bool scaled = true);
    double Rho(bool flag = false, bool scaled = true);
    double Phi(bool flag = false, bool scaled = true);
    double Vanna(bool flag = false, bool scaled = true);
    double Volga(bool flag = false, bool scaled = true);
    bool GetExerciseStyle();
    void SetExerciseStyle(int style);

    void* getHandler();
    MDoubleDigitalOption* getInstance() { return this; }
    void Dispose();

#ifndef SWIG
    // The held product, shared with whoever else holds it (empty when none is held).
    const boost::shared_ptr<DoubleDigitalOption>& sharedProduct() const { return m_instance; }
#endif

private:
    DoubleDigitalOption& held() const;
    boost::shared_ptr<DoubleDigitalOption> m_instance;
    TypeRegistry::Registration m_registration;
};

// Closed-form digitals, one unit.
class MDigitals {
public:
    // S, K, r, b, sigma, Tv, Tr.
    static double dAssetOrNothingCall(double S, double K, double r, double b, double sigma, double Tv, double Tr);
    static double dAssetOrNothingPut(double S, double K, double r, double b, double sigma, double Tv, double Tr);
    // S, H, r, b, sigma, Tv, Tr.
    static double dDownAssetAtTouch(double S, double H, double r, double b, double sigma, double Tv, double Tr);
    static double dDownInAssetAtExpiry(double S, double H, double r, double b, double sigma, double Tv, double Tr);
    // S, K, cash R, r, q, sigma, Tv, Tr.
    static double dCashOrNothingCall(double S, double K, double R, double r, double q, double sigma, double Tv,
                                     double Tr);
    static double dCashOrNothingPut(double S, double K, double R, double r, double q, double sigma, double Tv,
                                    double Tr);
    // S, H, cash R, r, b, sigma, Tv, Tr.
    static double dDownCashAtTouch(double S, double H, double R, double r, double b, double sigma, double Tv,
                                   double Tr);
    // S, K, H, r, b, sigma, Tv, Tr.
    static double dDownInAssetCall(double S, double K, double H, double r, double b, double sigma, double Tv,
                                   double Tr);
    static double dDownOutAssetPut(double S, double K, double H, double r, double b, double sigma, double Tv,
                                   double Tr);
};

// Black-Scholes implied quantities; type 0 call, 1 put.
class MBSVanilla {
public:
    // (type, K, sigma, T, Td, rf, rd, S, plain)
    static double DeltaImpliedFromStrike(int type, double K, double sigma, double T, double Td, double rf,
                                         double rd, double S, bool plain);
    // (type, delta, sigma, T, Td, rf, rd, S, F, initialStrike, plain)
    static double StrikeImpliedFromDelta(int type, double delta, double sigma, double T, double Td, double rf,
                                         double rd, double S, double F, double initialStrike, bool plain);
    // (type, price, sigma, T, Td, rd, rf, S)
    static double StrikeImpliedFromPrice(int type, double price, double sigma, double T, double Td, double rd,
                                         double rf, double S);
    // (type, K, F, T, price, volLimit)
    static double VolImpliedFromForwardPrice(int type, double K, double F, double T, double price, double volLimit);
    // (type, S, T, Td, K, rf, rd, price, upper, tolerance, iterationLimit)
    static double VolImpliedFromPrice(int type, double S, double T, double Td, double K, double rf, double rd,
                                      double price, double upper, double tolerance, int iterationLimit);
};

} // namespace kez
