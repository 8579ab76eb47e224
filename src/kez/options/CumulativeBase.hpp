#pragma once

#include <cstdint>
#include <string>

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

// What the single and double cumulative products share: the market inputs, the times to expiry and
// delivery, the bumped prices and the greeks. Product is the product itself; it supplies Price and
// the constants the greeks read (see CumulativeGreeks.hpp).
template <class Product>
class CumulativeBase {
public:
    // The price with one input moved: "spot" or "forward" (S), "volatility", "rd", "rf", "t" (T and
    // Td, floored at 0) or the product's joint name (S by bump, volatility by extra). Inputs are
    // restored afterwards; any other name raises "not supported fieldName!".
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
    double GetVolatility() const { return m_volatility; }
    double GetDomesticRate() const { return m_domesticRate; }
    double GetForeignRate() const { return m_foreignRate; }
    double GetNotional() const { return m_notional; }
    std::int32_t GetMethod() const { return m_method; }
    double GetTimeToExpiry() const { return m_timeToExpiry; }
    double GetTimeToDelivery() const { return m_timeToDelivery; }
    double GetLastPrice() const { return m_lastPrice; }

protected:
    // start = the valuation date when it is later than the reference date (1901-01-01 stands for
    // none), else the reference date; T and Td are year fractions from start to the expiry and the
    // delivery date under the day counter.
    CumulativeBase(const Date& referenceDate, const Date& expiryDate, const Date& deliveryDate,
                   const Date& valuationDate, std::int32_t buySell, double spot, double volatility,
                   double domesticRate, double foreignRate, double notional, std::int32_t method,
                   std::int32_t enginePayoffType, std::int32_t engineExerciseType, Calendar calendar,
                   const DayCounter& dayCounter);
    // Explicit times: the four dates are 1901-01-01, the calendar empty, the day counter the default.
    CumulativeBase(double timeToExpiry, double timeToDelivery, std::int32_t buySell, double spot, double volatility,
                   double domesticRate, double foreignRate, double notional, std::int32_t method,
                   std::int32_t enginePayoffType, std::int32_t engineExerciseType);

    // The price of the product from its inputs (the market inputs of this class among them): NaN
    // when one is not finite, 0 without a fixing, else by Monte Carlo (method 10) or on the grid,
    // each given the number of fixings. Signed: -buySell x value; otherwise |value / notional|.
    // Stored as the last price.
    template <std::size_t N, class MonteCarlo, class Grid>
    double priceOf(const double (&inputs)[N], std::int32_t method, bool isSigned, MonteCarlo monteCarlo, Grid grid);

    Date m_referenceDate;
    Date m_expiryDate;
    Date m_deliveryDate;
    Date m_valuationDate;
    std::int32_t m_buySell;
    double m_spot;
    double m_volatility;
    double m_domesticRate;
    double m_foreignRate;
    double m_notional;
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
