#pragma once

#include <cstdint>
#include <string>

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

// Pays at expiry, per unit of notional, amountBelow for every daily fixing strictly below the lower
// level and amountAbove for every fixing strictly above the upper level. Method 10 prices by Monte
// Carlo (10000 paths, seed 5489 for every price); any other method on a Crank-Nicolson grid of 100
// space steps and one time step per fixing, n = floor(365 T) (n <= 0 prices 0; more than thirty years
// of fixings are refused).
class DoubleCumulative {
public:
    // Dates as for SingleCumulative.
    DoubleCumulative(const Date& referenceDate, double lowerLevel, double upperLevel, std::int32_t buySell,
                     double spot, double volatility, const Date& expiryDate, const Date& deliveryDate,
                     double domesticRate, double foreignRate, const Date& valuationDate, double notional,
                     double amountBelow, double amountAbove, Calendar calendar, const DayCounter& dayCounter,
                     std::int32_t method, std::int32_t enginePayoffType, std::int32_t engineExerciseType);
    // Explicit times: the four dates are 1901-01-01, the calendar empty, the day counter ActActISDA.
    DoubleCumulative(double lowerLevel, double upperLevel, double timeToExpiry, double timeToDelivery,
                     std::int32_t buySell, double spot, double volatility, double domesticRate, double foreignRate,
                     double notional, double amountBelow, double amountAbove, std::int32_t method,
                     std::int32_t enginePayoffType, std::int32_t engineExerciseType);

    double Price(std::int32_t method, bool isSigned);
    // Names as for SingleCumulative, the joint one being "spot_volatility".
    double BumpedPrice(const std::string& name, double bump, bool isSigned, std::int32_t method, double extra = 0.0);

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
    double GetLowerLevel() const { return m_lowerLevel; }
    double GetUpperLevel() const { return m_upperLevel; }
    double GetSpot() const { return m_spot; }
    double GetVolatility() const { return m_volatility; }
    double GetDomesticRate() const { return m_domesticRate; }
    double GetForeignRate() const { return m_foreignRate; }
    double GetNotional() const { return m_notional; }
    double GetAmountBelow() const { return m_amountBelow; }
    double GetAmountAbove() const { return m_amountAbove; }
    std::int32_t GetMethod() const { return m_method; }
    double GetTimeToExpiry() const { return m_timeToExpiry; }
    double GetTimeToDelivery() const { return m_timeToDelivery; }
    double GetLastPrice() const { return m_lastPrice; }

    static constexpr const char* kJointName = "spot_volatility";
    static constexpr double kSmallVegaVolatility = 1e-6;
    static constexpr double kShortThetaShift = 0.00273872602739726;

private:
    Date m_referenceDate;
    Date m_expiryDate;
    Date m_deliveryDate;
    Date m_valuationDate;
    double m_lowerLevel;
    double m_upperLevel;
    std::int32_t m_buySell;
    double m_spot;
    double m_volatility;
    double m_domesticRate;
    double m_foreignRate;
    double m_notional;
    double m_amountBelow;
    double m_amountAbove;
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
