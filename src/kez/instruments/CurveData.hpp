#pragma once

#include <string>
#include <vector>

#include "kez/instruments/CalibrationInstrument.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DateAdjusterRule.hpp"

namespace kez {

// A quote record: parallel lists of dates or tenors, quotes, bumps and use flags, and the
// instruments built from the used entries, each bumped by its entry's bump.
class CurveData {
public:
    CurveData();
    CurveData(const CurveData& other);
    CurveData& operator=(const CurveData& other);
    virtual ~CurveData();

    // Each tenor added to the start date (no end-of-month or business-day rule), then rolled.
    static std::vector<Date> DatesFromTenors(Calendar& calendar, const Date& start, const std::vector<Period>& tenors,
                                             DateAdjusterRule rule);
    // Blanks removed and upper-cased; "1x4" becomes "1M-4M".
    static std::string NormalizeFRALabel(const std::string& label);

    kez::DayCounter m_dayCounter;
    Date m_settlementDate;
    std::vector<Date> m_maturityDates;
    std::vector<Period> m_tenors;
    std::vector<double> m_quotes;
    Calendar m_calendar;
    int m_rollRule = 0;
    bool m_endOfMonth = false;
    bool m_businessDays = false;
    std::vector<double> m_bumps;
    std::vector<bool> m_isUsed;
    std::vector<CalibrationInstrumentPtr> m_instruments;

protected:
    // The quotes with their bumps and use flags, as given (normalise brings them to one length).
    void setQuotes(const std::vector<double>& quotes, const std::vector<double>& bumps,
                   const std::vector<bool>& isUsed);
    // Bumps and use flags brought to the number of quotes; `entries` is the length of the list
    // compared with the quotes. Raises the record's errors under `function`.
    void normalise(std::size_t entries, const char* function);
    // Adds the entry's bump to a new instrument and keeps it.
    void keep(const CalibrationInstrumentPtr& instrument, std::size_t entry);
};

class DiroCurveData : public CurveData {
public:
    DiroCurveData(const kez::DayCounter& dayCounter, const Date& settlement, const std::vector<Date>& maturities,
                  const std::vector<double>& yields, const std::vector<double>& bumps, const std::vector<bool>& isUsed);
    DiroCurveData(const kez::DayCounter& dayCounter, const Date& settlement, const std::vector<Period>& tenors,
                  const std::vector<double>& yields, const std::vector<double>& bumps, const std::vector<bool>& isUsed,
                  const Calendar& calendar, DateAdjusterRule rule, bool endOfMonth, bool businessDays);
};

class DiroFutureCurveData : public CurveData {
public:
    DiroFutureCurveData(const kez::DayCounter& dayCounter, const std::vector<Date>& startDates,
                        const std::vector<Date>& endDates, const std::vector<double>& prices,
                        const std::vector<double>& convexities, const std::vector<double>& bumps,
                        const std::vector<bool>& isUsed);
    DiroFutureCurveData(const kez::DayCounter& dayCounter, const std::vector<Date>& startDates,
                        const std::vector<Period>& tenors, const std::vector<double>& prices,
                        const std::vector<double>& convexities, const std::vector<double>& bumps,
                        const std::vector<bool>& isUsed, const Calendar& calendar, DateAdjusterRule rule,
                        bool endOfMonth, bool businessDays);

    std::vector<Date> m_startDates;
    std::vector<double> m_convexities;
};

class OvernightRateCurveData : public CurveData {
public:
    OvernightRateCurveData(const kez::DayCounter& dayCounter, const Date& settlement,
                           const std::vector<Date>& maturities, const std::vector<double>& rates,
                           const std::vector<double>& bumps, const std::vector<bool>& isUsed);
    OvernightRateCurveData(const kez::DayCounter& dayCounter, const Date& settlement, const std::vector<Period>& tenors,
                           const std::vector<double>& rates, const std::vector<double>& bumps,
                           const std::vector<bool>& isUsed, const Calendar& calendar);
};

class FRACurveData : public CurveData {
public:
    FRACurveData(const Date& settlement, const std::vector<std::string>& labels, const std::vector<double>& rates,
                 const kez::DayCounter& dayCounter, const std::vector<double>& bumps, const std::vector<bool>& isUsed,
                 const Calendar& calendar, unsigned endOfMonthFlags, bool fromSettlement, DateAdjusterRule rule,
                 bool businessDays, bool upfrontPayment, double notional);

    std::vector<std::string> m_labels;
};

} // namespace kez
