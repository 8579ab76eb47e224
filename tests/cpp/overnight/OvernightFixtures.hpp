/*
 * Turns a handful of plain terms into test objects that are ready to price. For an instrument, the
 * terms become dates and numbers written as text entries of a flat key map, and the instrument's
 * own reader loads that map into a default-constructed object. Curves take a calibration set and a
 * bundle of settings, so a test names just the settings it changes. The functions keep no state
 * between calls, but a curve is handed the caller's calendar pointer.
 */
#pragma once

// Overnight index swaps, interbank futures and overnight-rate curves for the tests. The two
// instruments have no constructor from terms: they are filled through their flat-key-map readers,
// as a calibration set read back from storage fills them.

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/overnight/IBFuture.hpp"
#include "kez/overnight/OvernightIndexSwap.hpp"
#include "kez/overnight/OvernightRateCurve.hpp"
#include "kez/persistence/ValueEncoding.hpp"
#include "kez/persistence/WrittenObjectList.hpp"
#include "kez/time/Calendar.hpp"

namespace kez_test {

using kez::Date;
using kez::DayCounter;

inline std::vector<std::string> dateTexts(const std::vector<Date>& dates) {
    std::vector<std::string> texts;
    for (const Date& d : dates) texts.push_back(d.ToISOString());
    return texts;
}

// A test sets at least start and end, which get no value here; the other terms default to a
// one-year USD swap.
struct OisTerms {
    Date start;
    Date end;
    double rate = 0.03;
    DayCounter dayCount = DayCounter(DayCounter::Act360);
    int periodMonths = 12; // 0: one period
    double notional = 1e6;
    std::string currency = "USD";
    std::string tenor = "1Y";
    std::string adjusterRule = "Following";
};

// Calculation dates from the start every periodMonths months (rolled Following on the calendar),
// the end last; payment dates the same.
inline std::vector<Date> oisDates(const OisTerms& terms, const kez::Calendar& calendar) {
    std::vector<Date> dates{terms.start};
    if (terms.periodMonths > 0) {
        for (int k = 1;; ++k) {
            // Counting from the start, not from the previous date, keeps one rolled date from
            // shifting those after it.
            const Date d = calendar.Adjust(terms.start.Advance(k * terms.periodMonths, kez::Months), kez::Following);
            // A date that reaches the end only after rolling stops the loop too. From 2025-01-02
            // to 2027-01-02 in 12-month steps, k = 2 lands on a Saturday, rolls to 2027-01-04 and
            // breaks, which leaves three dates with the end.
            if (d >= terms.end) break;
            dates.push_back(d);
        }
    }
    // The end goes in as given, unrolled, even on a weekend.
    dates.push_back(terms.end);
    return dates;
}

inline kez::FlatMap oisMap(const OisTerms& terms, const kez::Calendar& calendar) {
    const std::vector<std::string> dates = dateTexts(oisDates(terms, calendar));
    kez::FlatMap map;
    // The calculation and payment schedules are nested objects with prefixes of their own, and
    // both start out equal. Tests that need later payments replace m_paymentDates afterwards.
    map["oi_s1:m_dates"] = dates;
    map["oi_s2:m_dates"] = dates;
    map["oi:m_settlementDate"] = {terms.start.ToISOString()};
    map["oi:m_valueDate"] = {terms.start.ToISOString()};
    map["oi:m_dayCount"] = {terms.dayCount.ToString()};
    map["oi:m_tenor"] = {terms.tenor};
    map["oi:m_notional"] = {kez::NumberToText(terms.notional)};
    map["oi:m_fixedRate"] = {kez::NumberToText(terms.rate)};
    map["oi:m_currency"] = {terms.currency};
    map["oi:m_adjusterRule"] = {terms.adjusterRule};
    return map;
}

inline kez::OvernightIndexSwapPtr makeOis(const OisTerms& terms, const kez::Calendar& calendar) {
    auto swap = boost::make_shared<kez::OvernightIndexSwap>();
    kez::WrittenObjectList list;
    // An empty prefix makes the reader look under "oi". The map carries no holidays, so the
    // calendar is assigned after the load, through the pointer that a new swap already holds.
    swap->fromMap(oisMap(terms, calendar), list, "");
    *swap->m_businessDayCalendar = calendar;
    return swap;
}

// The end is stored as the first business day of the next month, so it can lie after the first
// calendar day, as 2025-03-03 does for February 2025.
inline kez::IBFuturePtr makeIBFuture(const Date& start, const Date& end, double yield, double notional,
                                     double t30, const std::string& currency = "AUD") {
    kez::FlatMap map;
    map["ib:m_startDate"] = {start.ToISOString()};
    map["ib:m_firstBusinessDayOfNextMonth"] = {end.ToISOString()};
    map["ib:m_yield"] = {kez::NumberToText(yield)};
    map["ib:m_notional"] = {kez::NumberToText(notional)};
    map["ib:m_yearFracFor30Days"] = {kez::NumberToText(t30)};
    map["ib:m_currency"] = {currency};
    auto future = boost::make_shared<kez::IBFuture>();
    kez::WrittenObjectList list;
    future->fromMap(map, list, "");
    return future;
}

struct CurveSettings {
    int method = 2;
    std::vector<int> interpolation{0};
    int variable = 10;
    std::vector<Date> meetings;
    std::vector<Date> fixingDates;
    std::vector<double> fixingValues;
    std::vector<Date> switchDates;
    kez::OvernightRateCurve::OverrideMap overrides;
    DayCounter dayCount = DayCounter(DayCounter::Act360);
    bool doNotSolve = false;
};

inline kez::OvernightRateCurvePtr makeCurve(const Date& reference, const kez::CalibrationSetPtr& set,
                                            const boost::shared_ptr<kez::Calendar>& calendar,
                                            const CurveSettings& s = CurveSettings()) {
    return boost::make_shared<kez::OvernightRateCurve>(
        reference, set, s.method, s.interpolation, s.variable, s.meetings, s.fixingDates, s.fixingValues,
        s.switchDates, kez::YieldCurvePtr(), kez::YieldCurvePtr(), kez::YieldCurvePtr(), kez::YieldCurvePtr(), 1.0,
        s.overrides, std::vector<Date>(), calendar, s.dayCount, true, 0.0, 5e-6, s.doNotSolve);
}

// 2025-01-02 (a Thursday) and the curve flat at 4 %: one overnight rate to 2025-01-03.
inline Date referenceDate() { return Date(2, 1, 2025); }

// The settings come by value because the day count is overwritten below; a caller's own dayCount
// has no effect here.
inline kez::OvernightRateCurvePtr flatCurve(double rate, const boost::shared_ptr<kez::Calendar>& calendar,
                                            CurveSettings settings = CurveSettings()) {
    auto set = boost::make_shared<kez::CalibrationSet>();
    set->add(boost::make_shared<kez::OvernightRate>(DayCounter(DayCounter::Act365Fixed), referenceDate(),
                                                    Date(3, 1, 2025), rate));
    settings.dayCount = DayCounter(DayCounter::Act365Fixed);
    return makeCurve(referenceDate(), set, calendar, settings);
}

} // namespace kez_test
