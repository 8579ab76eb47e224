#pragma once

#include <cstdint>
#include <string>

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace Experimental {

// An FX linear product whose market numbers (spot, rates, forwards, discount factors, time to
// delivery, points scale) are worked out once at construction; every figure is then a closed
// formula over them. No curve is kept. The notional flag of each figure multiplies it by the face
// value; without it the figure is per unit of the first currency. A buy/sell code of 1 buys the
// first currency at delivery (the far date of a swap); any other code sells it. A leg whose
// delivery date is not after the reference date contributes nothing.
class FXInstrument {
public:
    virtual ~FXInstrument();

    // The figures in the order the FX adapters and the Python forward call them.
    virtual double Price(bool flag) const = 0;
    virtual double MarketValue(bool notional) const = 0;
    virtual double DiscMarketValue(bool notional) const = 0;
    virtual double PV(bool notional) const;
    virtual double PnL(bool notional, double premium) const = 0;
    virtual double DiscPnL(bool notional, double premium) const = 0;
    // plain false subtracts DiscMarketValue / spot (when the spot is positive).
    virtual double Delta(bool plain, bool notional) const = 0;
    virtual double Gamma(bool plain, bool notional) const;
    virtual double Vega(bool plain, bool notional) const;
    // Value change per calendar day.
    virtual double Theta(bool flag, bool notional) const = 0;
    // Change of DiscMarketValue per 1% (0.01) rise of the domestic rate (foreign false) or of the
    // foreign rate (foreign true).
    virtual double Rho(bool foreign, bool notional) const = 0;
    // Rho with the first flag negated.
    virtual double Phi(bool foreign, bool notional) const = 0;
    virtual double ForwardDelta(bool plain, bool notional) const = 0;
    virtual double Vanna(bool plain, bool notional) const;
    virtual double Volga(bool plain, bool notional) const;

    // The forward-points scale of a pair ("EUR/USD" or "EURUSD"); an unknown currency raises the
    // currency error.
    static double ScaleFactor(const std::string& pair);

    const std::string& GetCurrencyPair() const { return m_currencyPair; }
    double GetFaceValue() const { return m_faceValue; }
    std::int32_t GetBuySell() const { return m_buySell; }
    const kez::Date& GetReferenceDate() const { return m_referenceDate; }
    const kez::Date& GetDeliveryDate() const { return m_deliveryDate; }
    const kez::Calendar& GetCalendar() const { return m_calendar; }
    const kez::DayCounter& GetDayCounter() const { return m_dayCounter; }
    double GetSpot() const { return m_spot; }
    double GetDomesticRate() const { return m_domesticRate; }
    double GetForeignRate() const { return m_foreignRate; }
    double GetTimeToDelivery() const { return m_timeToDelivery; }
    double GetScaleFactor() const { return m_scaleFactor; }
    double GetDiscountFactor() const { return m_discountFactor; }

protected:
    // Time to delivery under the day counter, discount factor exp(-rd t) and the pair's scale. A
    // null reference or delivery date raises an Error.
    FXInstrument(const kez::Date& referenceDate, const kez::Date& deliveryDate, double spot, std::int32_t buySell,
                 double faceValue, const kez::Calendar& calendar, const kez::DayCounter& dayCounter,
                 double domesticRate, double foreignRate, const std::string& currencyPair);
    FXInstrument(const FXInstrument&) = default;
    FXInstrument& operator=(const FXInstrument&) = default;

    // +1 when buying, -1 otherwise.
    double sign() const { return m_buySell == 1 ? 1.0 : -1.0; }
    double units(bool notional) const { return notional ? m_faceValue : 1.0; }
    bool alive(const kez::Date& date) const { return date.SerialNumber() > m_referenceDate.SerialNumber(); }

    std::string m_currencyPair;
    double m_faceValue;
    std::int32_t m_buySell;
    kez::Date m_referenceDate;
    kez::Date m_deliveryDate;
    kez::Calendar m_calendar;
    kez::DayCounter m_dayCounter;
    double m_spot;
    double m_domesticRate;
    double m_foreignRate;
    double m_timeToDelivery = 0.0;
    double m_scaleFactor = 0.0;
    double m_discountFactor = 1.0;
};

} // namespace Experimental
