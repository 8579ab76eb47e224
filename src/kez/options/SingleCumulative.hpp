#pragma once

#include <cstdint>
#include <string>

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

// Pays at expiry amount x notional for every daily fixing of the spot strictly above the level.
// Method 10 prices by Monte Carlo (10000 paths, one step a day, seed 5489 for every price, so
// bumped prices share their draws); any other method on a Crank-Nicolson grid of 200 space steps
// and one time step a day. The fixings are n = floor(365 T); n <= 0 prices 0, and more than thirty
// years of fixings are refused.
class SingleCumulative {
public:
    // start = the valuation date when it is later than the reference date (1901-01-01 stands for
    // none), else the reference date; T and Td are year fractions from start to the expiry and the
    // delivery date under the day counter.
    SingleCumulative(const Date& referenceDate, double level, std::int32_t buySell, double spot, double volatility,
                     const Date& expiryDate, const Date& deliveryDate, double domesticRate, double foreignRate,
                     const Date& valuationDate, double notional, double amount, Calendar calendar,
                     const DayCounter& dayCounter, std::int32_t method, std::int32_t enginePayoffType,
                     std::int32_t engineExerciseType);

    // signed: -buySell x value; otherwise |value / notional|. Stored as the last price.
    double Price(std::int32_t method, bool isSigned);
    // The price with one input moved: "spot" or "forward" (S), "volatility", "rd", "rf", "t" (T and
    // Td, floored at 0) or "spot_Volatility" (S by bump, volatility by extra). Inputs are restored
    // afterwards; any other name raises "not supported fieldName!".
    double BumpedPrice(const std::string& name, double bump, bool isSigned, std::int32_t method, double extra = 0.0);

    // Greeks by bump and reprice of absolute prices, times buySell when signed; 0 when T <= 1e-12.
    // raw multiplies the spot-scaled figures (Gamma, Theta, Vega, Volga, Vanna) by the spot; for
    // Delta it keeps the plain delta (false subtracts price / spot); for Rho it selects the domestic
    // rate (false: the foreign rate, opposite sign, per unit of spot). Theta is per calendar day.
    double Delta(bool raw, bool isSigned, std::int32_t method);
    double ForwardDelta(bool raw, bool isSigned, std::int32_t method);
    double Gamma(bool raw, bool isSigned, std::int32_t method);
    double Rho(bool raw, bool isSigned, std::int32_t method);
    double Theta(bool raw, bool isSigned, std::int32_t method);
    double Vanna(bool raw, bool isSigned, std::int32_t method);
    double Vega(bool raw, bool isSigned, std::int32_t method);
    double Volga(bool raw, bool isSigned, std::int32_t method);

    const Date& GetReferenceDate() const { return m_referenceDate; }
    const Date& GetExpiryDate() const { return m_expiryDate; }
    const Date& GetDeliveryDate() const { return m_deliveryDate; }
    const Date& GetValuationDate() const { return m_valuationDate; }
    std::int32_t GetBuySell() const { return m_buySell; }
    double GetSpot() const { return m_spot; }
    double GetLevel() const { return m_level; }
    double GetVolatility() const { return m_volatility; }
    double GetDomesticRate() const { return m_domesticRate; }
    double GetForeignRate() const { return m_foreignRate; }
    double GetNotional() const { return m_notional; }
    double GetAmount() const { return m_amount; }
    std::int32_t GetMethod() const { return m_method; }
    double GetTimeToExpiry() const { return m_timeToExpiry; }
    double GetTimeToDelivery() const { return m_timeToDelivery; }
    double GetLastPrice() const { return m_lastPrice; }

    // What the shared greek routine needs to know of the product.
    static constexpr const char* kJointName = "spot_Volatility";
    static constexpr double kSmallVegaVolatility = 1e-8;
    static constexpr double kShortThetaShift = 0.0027297260273972603;

private:
    Date m_referenceDate;
    Date m_expiryDate;
    Date m_deliveryDate;
    Date m_valuationDate;
    std::int32_t m_buySell;
    double m_spot;
    double m_level;
    double m_volatility;
    double m_domesticRate;
    double m_foreignRate;
    double m_notional;
    double m_amount;
    std::int32_t m_method;
    std::int32_t m_enginePayoffType;
    std::int32_t m_engineExerciseType;
    Calendar m_calendar;
    DayCounter m_dayCounter;
    double m_timeToExpiry = 0.0;
    double m_timeToDelivery = 0.0;
    double m_lastPrice = 0.0;
};

} // namespace kez
