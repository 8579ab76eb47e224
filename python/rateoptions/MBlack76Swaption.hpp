#pragma once

// The Python-facing Black-76 swaption on a vanilla swap. The swap (a VanillaSwap) and the curves
// (swap curves, recorded as YieldCurve) are given as wrapper objects or handles, confirmed by type
// and copied. The swaption's handle is recorded as Black76Swaption while the object lives.

#include <memory>
#include <string>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class Black76Swaption;
class MSwapCurve;
class MVanillaSwap;

class MBlack76Swaption {
public:
    // payReceive -1 a payer, 1 a receiver; a NaN strike takes the swap's fixed rate; a curve
    // without pillars takes the swap's own; the settlement date must come before the expiry.
    // `unused` takes no part.
    MBlack76Swaption(MVanillaSwap* underlyingSwap, const std::string& expiryDate, double volatility,
                     const std::string& settlementDate, int unused, int payReceive, double strike, int pricingSwitch,
                     double notional, MSwapCurve* estimationCurve, MSwapCurve* discountingCurve);
    MBlack76Swaption(void* underlyingSwap, const std::string& expiryDate, double volatility,
                     const std::string& settlementDate, int unused, int payReceive, double strike, int pricingSwitch,
                     double notional, void* estimationCurve, void* discountingCurve);
    // At the swap's fixed rate, notional 1; the settlement date is not checked against the expiry.
    MBlack76Swaption(MVanillaSwap* underlyingSwap, const std::string& expiryDate, double volatility,
                     bool volatilityGiven, int payReceive, const std::string& settlementDate, int pricingSwitch);
    MBlack76Swaption(void* underlyingSwap, const std::string& expiryDate, double volatility, bool volatilityGiven,
                     int payReceive, const std::string& settlementDate, int pricingSwitch);
    ~MBlack76Swaption();

    MBlack76Swaption(const MBlack76Swaption&) = delete;
    MBlack76Swaption& operator=(const MBlack76Swaption&) = delete;

    // The Black-76 value per unit notional: the fixed leg's annuity times Black(F, K, sigma, T).
    double Price();
    // The holder's value, notional x Price (a negative notional is the sold option).
    double NPV();
    double PV01();
    double DV01();
    double Delta();
    double Gamma();
    double Vega();
    double Vanna();
    double Vomma();
    double Theta();

    // The swaption's handle, recorded as Black76Swaption.
    void* getHandler();
    MBlack76Swaption* getInstance();

private:
    void buildShort(void* underlyingSwap, const std::string& expiryDate, double volatility, bool volatilityGiven,
                    int payReceive, const std::string& settlementDate, int pricingSwitch, const char* function);

    std::unique_ptr<Black76Swaption> m_instance;
    TypeRegistry::Registration m_registration;
};

} // namespace kez
