#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"

namespace kez {

class YieldCurve;
class FXForwardPointsCurve2;

// One currency's rates on both sides of the market. Pair kind: bid, mid and ask curves (the mid
// from the mean zero rates). Calculated kind: the rates implied by covered interest parity from a
// bid/ask forward-points curve and the pair's other currency's YieldCurve2. Side texts are
// upper-cased; the pair kind reads anything but "BID"/"ASK" as the mid, the calculated kind knows
// exactly "BID", "ASK" and "MID" (any other text gives rate 0, discount factor 1). Immutable after
// construction; copies share the held curves.
class YieldCurve2 {
public:
    // Which currency of the points curve's pair a calculated curve is.
    enum Target : std::int32_t { TargetFXForward = 1, TargetBase = 2, TargetTerm = 3 };

    YieldCurve2();
    YieldCurve2(const Date& referenceDate, const std::vector<Date>& dates, const std::vector<double>& bidRates,
                const std::vector<double>& askRates, std::int32_t compoundingFrequency,
                std::int32_t interpolatedVariable, std::int32_t interpolationMethod, const Date& valueDate);
    YieldCurve2(const Date& referenceDate, const std::vector<Period>& tenors, const std::vector<double>& bidRates,
                const std::vector<double>& askRates, std::int32_t compoundingFrequency,
                std::int32_t interpolatedVariable, std::int32_t interpolationMethod,
                const boost::shared_ptr<Calendar>& calendar, std::int32_t dayCounter, const Date& valueDate);
    YieldCurve2(const Date& referenceDate, const std::vector<Period>& tenors, const std::vector<double>& bidRates,
                const std::vector<double>& askRates, std::int32_t compoundingFrequency,
                std::int32_t interpolatedVariable, std::int32_t interpolationMethod, const Calendar& calendar,
                std::int32_t dayCounter, const Date& valueDate);
    // Calculated kind; target 2: this is the pair's base currency, 3: its term currency.
    YieldCurve2(const FXForwardPointsCurve2& points, const YieldCurve2& other, std::int32_t calculatedTarget,
                const boost::shared_ptr<Calendar>& calendar, const Date& valueDate);
    // From two curves of one reference date; the mid reads the mean continuous zero rates at the
    // ask curve's pillars as continuous zero rates, so two equal curves give that same curve.
    YieldCurve2(const YieldCurve& bidCurve, const YieldCurve& askCurve);
    YieldCurve2(const YieldCurve2&) = default;
    YieldCurve2& operator=(const YieldCurve2&) = default;
    virtual ~YieldCurve2();

    // Pair kind: the side's curve. Calculated kind: 1 / (1 + r t), r the side's simple Act/360
    // rate and t Act/360 from the spot date; 1 on or before the spot date.
    virtual double DiscountFactor(const Date& date, const std::string& side) const;
    // Pair kind: the side's continuous zero rate. Calculated kind: the simple Act/360 rate from
    // the spot date implied by parity, 0 on or before the spot date.
    virtual double ZeroRate(const Date& date, const std::string& side) const;
    // A one-sided curve of the side (the calculated kind sampled on a fixed tenor grid).
    YieldCurve GetCurve(const std::string& side) const;

    const Date& GetReferenceDate() const { return m_referenceDate; }
    const Date& GetValueDate() const { return m_valueDate; }
    bool IsCalculated() const { return m_calculated; }
    // The calendar, or the shared weekends-only one when the curve has none.
    const Calendar& CalendarOrEmpty() const;
    const boost::shared_ptr<Calendar>& GetCalendar() const { return m_calendar; }

    Date m_referenceDate;
    Date m_valueDate;
    boost::shared_ptr<Calendar> m_calendar;
    std::int32_t m_compoundingFrequency = 0;
    std::int32_t m_interpolatedVariable = 0;
    std::int32_t m_interpolationMethod = 0;
    boost::shared_ptr<const YieldCurve> m_bidCurve;
    boost::shared_ptr<const YieldCurve> m_midCurve;
    boost::shared_ptr<const YieldCurve> m_askCurve;
    bool m_calculated = false;
    boost::shared_ptr<const FXForwardPointsCurve2> m_fxForwardPointsCurve2;
    boost::shared_ptr<const YieldCurve2> m_otherYieldCurve2;
    std::int32_t m_calculatedTarget = 0;
    // Calculated kind: the spot date under the points curve's calendar, where the rates start.
    Date m_rateStartDate;

private:
    void buildPair(const std::vector<double>& bidRates, const std::vector<double>& askRates,
                   const std::vector<Date>* dates, const std::vector<Period>* tenors, std::int32_t dayCounter,
                   const Date& curveValueDate);
    const YieldCurve& sideCurve(const std::string& side) const;
    double calculatedRate(const Date& date, const std::string& side) const;
};

// The process-wide weekends-only calendar, made once.
const Calendar& emptyCalendar();

} // namespace kez
