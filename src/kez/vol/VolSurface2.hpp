#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/vol/ForwardCurve2.hpp"
#include "kez/vol/VolSurface.hpp"

namespace kez {

class YieldCurve2;

// Option-quote volatility surface on both sides of the market: a bid and an ask VolSurface of the
// same form, queried by side text ("BID", "ASK" in any case; anything else is the mid, the mean of
// the two sides).
class VolSurface2 {
public:
    // Equity form.
    VolSurface2(const Date& referenceDate, double bidSpot, double askSpot, std::vector<Date> expiryDates,
                std::vector<double> bidStrikes, std::vector<int> bidOptionTypes, std::vector<double> bidPremiums,
                std::vector<double> askStrikes, std::vector<int> askOptionTypes, std::vector<double> askPremiums,
                const YieldCurve2& riskFreeRateCurve2, double dividend, int smileInterp, const Calendar& calendar,
                int dateAdjusterRule, std::vector<double> bidImpVols, std::vector<double> askImpVols,
                const Date& spotDate, int miniStrikeSize, bool usingImpVols);
    // Commodity form.
    VolSurface2(const Date& referenceDate, std::vector<Date> expiryDates, std::vector<double> bidStrikes,
                std::vector<int> bidOptionTypes, std::vector<double> bidPremiums, std::vector<double> askStrikes,
                std::vector<int> askOptionTypes, std::vector<double> askPremiums, double riskFreeRate,
                const ForwardCurve2& forwardCurve2, int smileInterp, const Calendar& calendar, int dateAdjusterRule,
                std::vector<double> bidImpVols, std::vector<double> askImpVols, const Date& spotDate,
                int miniStrikeSize, bool usingImpVols);
    // Combined form.
    VolSurface2(const Date& referenceDate, std::vector<Date> expiryDates, std::vector<double> bidStrikes,
                std::vector<int> bidOptionTypes, std::vector<double> bidPremiums, std::vector<double> askStrikes,
                std::vector<int> askOptionTypes, std::vector<double> askPremiums,
                const YieldCurve2& riskFreeRateCurve2, const ForwardCurve2& forwardCurve2, int smileInterp,
                const Calendar& calendar, int dateAdjusterRule, std::vector<double> bidImpVols,
                std::vector<double> askImpVols, const Date& spotDate, int miniStrikeSize, bool usingImpVols);
    VolSurface2(const VolSurface2&) = default;
    VolSurface2& operator=(const VolSurface2&) = default;
    virtual ~VolSurface2();

    // Method code 2 (strike interpolation) only; a date on or before the reference date is answered
    // for the day after; results not above zero become 0.00001 (NaN stays NaN).
    double GetVolatility(double strike, const Date& date, const std::string& side, int method = 2,
                         double number = 0.0) const;
    double GetSpot(const std::string& side) const;
    // The side surface's forward (the mean of both for the mid).
    double GetForward(const Date& date, bool isValueDate, const std::string& side) const;
    double GetRiskFreeRate(const Date& date, bool isValueDate, const std::string& side) const;
    double GetDividend() const { return m_dividend; }
    std::vector<Date> ExpiryDates(const std::string& side) const;
    std::vector<double> ExpiryTimes(const std::string& side) const;
    std::vector<double> Strikes(const std::string& side) const;
    std::vector<std::vector<double>> Volatilities(const std::string& side) const;
    // GetForward at the value date of each date of ExpiryDates(side).
    std::vector<double> ForwardRates(const std::string& side) const;
    double StrikeFromString(const std::string& text, const std::string& side, int isPut, const Date& date,
                            double reference = 0.0) const;
    std::string DeltaStringFromStrike(double strike, int isPut, double reference) const;
    Date GetReferenceDate() const { return m_referenceDate; }
    Date GetSpotDate() const { return m_spotDate; }
    Calendar GetCalendar() const { return m_calendar; }
    DayCounter GetDayCounter() const { return DayCounter(DayCounter::Act365Fixed); }
    const VolSurface& GetSurface(const std::string& side) const;

    // The JSON forms read and write the private members.
    friend struct MarketObjectJsonAccess;

private:
    Date adjusted(const Date& date) const;

    int m_forwardType = 2;
    int m_smileInterp = 2;
    VolSurface m_bidVolSurface;
    VolSurface m_askVolSurface;
    Date m_referenceDate;
    double m_bidSpot = -1.0;
    double m_askSpot = -1.0;
    Date m_spotDate;
    int m_miniStrikeSize = 3;
    Calendar m_calendar;
    int m_dateAdjusterRule = 0;
    boost::shared_ptr<const YieldCurve2> m_riskFreeRateCurve2;
    bool m_hasRiskFreeRateCurve = false;
    double m_riskFreeRate = 0.0;
    boost::shared_ptr<const ForwardCurve2> m_forwardCurve2;
    double m_dividend = 0.0;
};

} // namespace kez
