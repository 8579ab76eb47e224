#pragma once

// Python-facing cumulative accrual products: MSingleCumulative (pays per period while the spot stays
// beyond one level) and MDoubleCumulative (beyond either of two levels). Pricing-method code 10 is
// Monte Carlo, every other code the finite-difference engine. Each wrapper owns its core product;
// getHandler records it in the type registry under its exact class. A wrapper that holds nothing
// (built without arguments, or after Dispose) prices and reports its Greeks as 0.0; its market
// values raise RuntimeError "<Class>: no product".

#include <memory>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class DoubleCumulative;
class SingleCumulative;

class MSingleCumulative {
public:
    MSingleCumulative();
    // U1, on a calendar handle (MCalendar.getHandler()).
    MSingleCumulative(const char* referenceDate, double level, int buySell, double spot, double volatility,
                      const char* expiryDate, const char* deliveryDate, double domesticRate, double foreignRate,
                      const char* startDate, double notional, double payoutRate, void* calendar, int dayCount,
                      int pricingMethod, int engineSetting1, int engineSetting2);
    ~MSingleCumulative();
    MSingleCumulative(const MSingleCumulative&) = delete;
    MSingleCumulative& operator=(const MSingleCumulative&) = delete;

    double Price(int method, bool scaled = true);
    double Price(bool scaled = true);
    double MarketValue(bool scaled = true);
    double DiscMarketValue(bool scaled = true);
    double PnL(bool scaled = true, double premium = 0.0);
    double DiscPnL(bool scaled = true, double premium = 0.0);
    // The Greeks always use the finite-difference code 6.
    double Delta(bool flag = false, bool flag2 = true);
    double ForwardDelta(bool flag = false, bool flag2 = true);
    double Gamma(bool flag = false, bool flag2 = true);
    double Vega(bool flag = false, bool flag2 = true);
    double Theta(bool flag = false, bool flag2 = true);
    double Rho(bool flag = false, bool flag2 = true);
    double Vanna(bool flag = false, bool flag2 = true);
    double Volga(bool flag = false, bool flag2 = true);
    void* getHandler();
    void Dispose();

private:
    SingleCumulative& held() const;
    std::unique_ptr<SingleCumulative> m_instance;
    int m_defaultMethod = 10;
    TypeRegistry::Registration m_registration;
};

class MDoubleCumulative {
public:
    MDoubleCumulative();
    // C1 from numbers (times in years).
    MDoubleCumulative(double lowerLevel, double upperLevel, double timeToExpiry, double timeToDelivery, int buySell,
                      double spot, double volatility, double domesticRate, double foreignRate, double notional,
                      double rateBelow, double rateAbove, int pricingMethod, int engineSetting1,
                      int engineSetting2);
    // C2 with dates, on a calendar handle (MCalendar.getHandler()).
    MDoubleCumulative(const char* referenceDate, double lowerLevel, double upperLevel, int buySell, double spot,
                      double volatility, const char* expiryDate, const char* deliveryDate, double domesticRate,
                      double foreignRate, const char* startDate, double notional, double rateBelow,
                      double rateAbove, void* calendar, int dayCount, int pricingMethod, int engineSetting1,
                      int engineSetting2);
    ~MDoubleCumulative();
    MDoubleCumulative(const MDoubleCumulative&) = delete;
    MDoubleCumulative& operator=(const MDoubleCumulative&) = delete;

    double Price(int method, bool scaled = true);
    double Price(bool scaled = true);
    double MarketValue(bool scaled = true);
    double DiscMarketValue(bool scaled = true);
    double PnL(bool scaled = true, double premium = 0.0);
    double DiscPnL(bool scaled = true, double premium = 0.0);
    // The Greeks always use the Monte Carlo code 10.
    double Delta(bool flag = false, bool flag2 = true);
    double ForwardDelta(bool flag = false, bool flag2 = true);
    double Gamma(bool flag = false, bool flag2 = true);
    double Vega(bool flag = false, bool flag2 = true);
    double Theta(bool flag = false, bool flag2 = true);
    double Rho(bool flag = false, bool flag2 = true);
    double Vanna(bool flag = false, bool flag2 = true);
    double Volga(bool flag = false, bool flag2 = true);
    // Always None.
    void* Clone(const char* a, const char* b);
    void* getHandler();
    void Dispose();

private:
    DoubleCumulative& held() const;
    std::unique_ptr<DoubleCumulative> m_instance;
    int m_defaultMethod = 10;
    TypeRegistry::Registration m_registration;
};

} // namespace kez
