#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

// A plain FX forward: the contract terms and the market numbers given at construction, valued in
// closed form from those stored numbers (no curve is consulted afterwards). Rates are continuously
// compounded; the accounting rate is the term (domestic) currency's, the underlying rate the base
// (foreign) currency's. Spots, strikes and forwards are term units per base unit.
class FXForward {
public:
    // What Price values against: the market forward, or the forward from spot and both rates.
    enum ForwardType : std::int32_t { MarketForward = 1, ModelForward = 2 };

    // Numeric form: the two times are stored as given; every date is null, the calendar empty and
    // the day counter ActActISDA.
    FXForward(double strike, double spot, double accountingRate, double underlyingRate, double marketForward,
              double timeToExpiry, double timeToDelivery, std::int32_t forwardType = MarketForward,
              std::int32_t buySell = 1, double faceValue = 1.0);
    // Dated form: the times are year fractions from the reference date to the expiry and to the
    // settlement date under the day counter; the calendar is copied.
    FXForward(double strike, double spot, double accountingRate, double underlyingRate, double marketForward,
              const Date& referenceDate, const Date& expiryDate, const Date& settlementDate, const Calendar& calendar,
              const DayCounter& dayCounter, std::int32_t forwardType = MarketForward, std::int32_t buySell = 1,
              double faceValue = 1.0);
    // Pair form: forward mode 1 values against the model forward (type 2), any other mode against
    // the market forward (type 1). Mode 2 implies the payoff underlying rate and mode 3 the payoff
    // accounting rate from the market points (days from the spot to the settlement date). A pair
    // that does not name two known currencies raises the currency error.
    FXForward(const Date& referenceDate, const Date& spotDate, const Date& expiryDate, const Date& settlementDate,
              double strike, double spot, double accountingRate, double underlyingRate, double marketForward,
              const DayCounter& dayCounter, std::int32_t buySell, double faceValue, std::int32_t forwardMode,
              const std::string& pair);

    // -buySell x c x (F - strike) x exp(-accounting rate x time to expiry), c the face value when
    // notional is set, else 1. Source 1 takes F = the market forward and fails with "no market
    // forward price!" unless it is above 0; any other source takes the stored forward and fails with
    // "no ccy intereest rate!" when the accounting rate is not finite.
    double Price(std::int32_t source, bool notional) const;
    // Price for the stored forward type.
    double Price(bool notional) const { return Price(m_forwardType, notional); }
    // -Price.
    double PV(bool notional) const { return -Price(notional); }
    // -Price undiscounted over the time to delivery.
    double MarketValue(bool notional) const;
    // MarketValue discounted from the settlement to the reference date (no discounting without
    // the two dates).
    double DiscMarketValue(bool notional) const;
    double PnL(bool notional, double premium) const { return MarketValue(notional) + premium; }
    double DiscPnL(bool notional, double premium) const { return DiscMarketValue(notional) + premium; }
    // buySell; times the face value when notional, and then times the spot when inSpot.
    double Delta(bool inSpot, bool notional) const;
    double ForwardDelta(bool inSpot, bool notional) const { return Delta(inSpot, notional); }
    // Sensitivities of the model forward to the underlying (Phi) and accounting (Rho) rate, by a
    // central difference of 0.001 on either side, signed like Delta; 0 for the market forward type.
    double Phi(bool inSpot, bool notional) const;
    double Rho(bool inSpot, bool notional) const;

    // The payoff profile on a date: {sorted levels, values}. With no levels, 100 levels from
    // max(0.01, 0.7 K) to 1.3 K. Between the reference and the expiry date the values are
    // discounted from the settlement date with the payoff accounting rate (in rate mode 2, the pair
    // form's forward mode 2, against the level's forward under the payoff underlying rate); any
    // other date, or a null one, gives the undiscounted
    // (level - K) x sign x face value. Levels and values are rounded to 6 decimals. A level that
    // is not a number raises an Error.
    std::vector<std::vector<double>> Payoff(const Date& date, std::vector<double> levels = {}) const;

    // The stored spot date or, when it is null, the FX value date of the reference date on the
    // held calendar.
    Date SpotDate() const;

    double GetFaceValue() const { return m_faceValue; }
    std::int32_t GetBuySell() const { return m_buySell; }
    const Date& GetReferenceDate() const { return m_referenceDate; }
    const Date& GetSpotDate() const { return m_spotDate; }
    const Date& GetExpiryDate() const { return m_expiryDate; }
    const Date& GetSettlementDate() const { return m_settlementDate; }
    const Calendar& GetCalendar() const { return m_calendar; }
    const DayCounter& GetDayCounter() const { return m_dayCounter; }
    double GetTimeToExpiry() const { return m_timeToExpiry; }
    double GetTimeToDelivery() const { return m_timeToDelivery; }
    double GetSpot() const { return m_spot; }
    double GetStrike() const { return m_strike; }
    double GetAccRate() const { return m_accountingRate; }
    double GetUndRate() const { return m_underlyingRate; }
    double GetMarketForward() const { return m_marketForward; }
    double GetForward() const { return m_forward; }
    double GetPayoffAccRate() const { return m_payoffAccountingRate; }
    double GetPayoffUndRate() const { return m_payoffUnderlyingRate; }
    std::int32_t GetForwardType() const { return m_forwardType; }
    // The pair form's forward mode; 0 for the other forms.
    std::int32_t GetRateMode() const { return m_rateMode; }

private:
    void setForward();

    double m_faceValue = 1.0;
    std::int32_t m_buySell = 1;
    Date m_referenceDate;
    Date m_spotDate;
    Date m_expiryDate;
    Date m_settlementDate;
    Calendar m_calendar;
    DayCounter m_dayCounter;
    double m_timeToExpiry = 0.0;
    double m_timeToDelivery = 0.0;
    double m_spot = 0.0;
    double m_strike = 0.0;
    double m_accountingRate = 0.0;
    double m_underlyingRate = 0.0;
    double m_marketForward = 0.0;
    double m_forward = 0.0;
    double m_payoffAccountingRate = 0.0;
    double m_payoffUnderlyingRate = 0.0;
    std::int32_t m_forwardType = MarketForward;
    std::int32_t m_rateMode = 0;
};

} // namespace kez
