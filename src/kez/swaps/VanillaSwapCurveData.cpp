/*
 * Turns a strip of swap quotes into the swaps a curve is calibrated to. Each constructor checks
 * that maturities or tenors match the quotes in number, stores the market data in the inherited
 * members, and then passes the leg terms to build. The order matters: quotes, calendar and
 * maturity dates must be in place before build runs, since it reads them from the members and not
 * from its arguments. The convention-based constructors differ from the explicit one in where the
 * terms and the calendar come from.
 */
#include "kez/swaps/VanillaSwapCurveData.hpp"

#include "kez/core/Error.hpp"
#include "kez/swaps/VanillaSwap.hpp"

namespace kez {

namespace {

const char* const kWhere = "kez::VanillaSwapCurveData::VanillaSwapCurveData";

// A calendar of pseudo-centres only knows no market's holidays; the convention's serves then.
Calendar swapCalendar(const Calendar& given, const RateConvention& convention) {
    // One real centre is enough to keep the whole given calendar: codes "Added" and "LON" return
    // it unchanged. With "Added" and "NONUSD" alone, or no codes at all, the loop finds nothing
    // and the convention's payment calendar is used.
    for (const std::string& code : given.CentreCodes())
        if (code != "Added" && code != "NONUSD") return given;
    return convention.paymentCalendar;
}

} // namespace

VanillaSwapCurveData::VanillaSwapCurveData(const Date& settlement, const std::vector<Date>& maturities,
                                           const std::vector<double>& quotes, const RateConvention& c,
                                           const std::vector<double>& bumps, const std::vector<bool>& isUsed,
                                           const Calendar& calendar) {
    if (maturities.size() != quotes.size()) KEZ_FAIL_IN(kWhere, "coupons and maturityDates not same size!");
    m_settlementDate = settlement;
    m_maturityDates = maturities;
    setQuotes(quotes, bumps, isUsed);
    m_calendar = swapCalendar(calendar, c);
    // build reads the used flags and bumps by quote index with no length check of its own, so the
    // lists must match the quotes before it is called.
    normalise(maturities.size(), kWhere);
    // The convention gives its margin in basis points and build wants a rate: 25 becomes 0.0025.
    build(c.swapStartLag, c.fixedPaymentDateAdjuster, c.fixedResetDateAdjuster, c.fixedFrequency, c.floatFrequency,
          c.fixedDayCount, c.floatDayCount, c.fixingIndexTenor, c.fixingMethod, c.fixInAdvance, c.fixDaysBackward,
          c.marginBps / 10000.0, c.fixingDayCounter, c.floatCompounding, c.floatCompoundingFrequency, 1000000.0,
          c.fixedCompounding, c.fixedCompoundingFrequency);
}

VanillaSwapCurveData::VanillaSwapCurveData(const Date& settlement, const std::vector<Period>& tenors,
                                           const std::vector<double>& quotes, const RateConvention& c,
                                           const std::vector<double>& bumps, const std::vector<bool>& isUsed,
                                           const Calendar& calendar) {
    if (tenors.size() != quotes.size()) KEZ_FAIL_IN(kWhere, "Data size must be equal!");
    m_settlementDate = settlement;
    m_tenors = tenors;
    setQuotes(quotes, bumps, isUsed);
    m_calendar = swapCalendar(calendar, c);
    // Tenors count from the lagged start, not from settlement, so a 5Y swap ends five years after
    // it starts. The calendar has to be set by now, as it drives both this step and the maturity
    // dates.
    const Date start = m_calendar.AddBusinessDays(settlement, c.swapStartLag);
    m_maturityDates = DatesFromTenors(m_calendar, start, tenors, c.fixedPaymentDateAdjuster);
    normalise(tenors.size(), kWhere);
    build(c.swapStartLag, c.fixedPaymentDateAdjuster, c.fixedResetDateAdjuster, c.fixedFrequency, c.floatFrequency,
          c.fixedDayCount, c.floatDayCount, c.fixingIndexTenor, c.fixingMethod, c.fixInAdvance, c.fixDaysBackward,
          c.marginBps / 10000.0, c.fixingDayCounter, c.floatCompounding, c.floatCompoundingFrequency, 1000000.0,
          c.fixedCompounding, c.fixedCompoundingFrequency);
}

VanillaSwapCurveData::VanillaSwapCurveData(
    const Date& settlement, int swapStartLag, const std::vector<Date>& maturities, const Calendar& calendar,
    DateAdjusterRule fixedPaymentRule, DateAdjusterRule fixedResetRule, const std::vector<double>& quotes,
    Frequency fixedFrequency, Frequency floatingFrequency, const kez::DayCounter& fixedDayCounter,
    const kez::DayCounter& floatingDayCounter, const Period& fixingIndexTenor, int fixingMethod, bool fixInAdvance,
    int fixDaysBackward, double margin, const std::vector<double>& bumps, const std::vector<bool>& isUsed,
    const kez::DayCounter& fixingDayCounter, bool floatCompounding, Frequency floatCompoundingFrequency,
    double notional, bool fixedCompounding, Frequency fixedCompoundingFrequency) {
    if (maturities.size() != quotes.size()) KEZ_FAIL_IN(kWhere, "coupons and maturityDates not same size!");
    m_settlementDate = settlement;
    m_maturityDates = maturities;
    setQuotes(quotes, bumps, isUsed);
    // The caller's calendar is used as given here; there is no convention to fall back on, so
    // swapCalendar plays no part.
    m_calendar = calendar;
    normalise(maturities.size(), kWhere);
    build(swapStartLag, fixedPaymentRule, fixedResetRule, fixedFrequency, floatingFrequency, fixedDayCounter,
          floatingDayCounter, fixingIndexTenor, fixingMethod, fixInAdvance, fixDaysBackward, margin, fixingDayCounter,
          floatCompounding, floatCompoundingFrequency, notional, fixedCompounding, fixedCompoundingFrequency);
}

void VanillaSwapCurveData::build(int swapStartLag, DateAdjusterRule fixedPaymentRule, DateAdjusterRule fixedResetRule,
                                 Frequency fixedFrequency, Frequency floatingFrequency,
                                 const kez::DayCounter& fixedDayCounter, const kez::DayCounter& floatingDayCounter,
                                 const Period& fixingIndexTenor, int fixingMethod, bool fixInAdvance,
                                 int fixDaysBackward, double margin, const kez::DayCounter& fixingDayCounter,
                                 bool floatCompounding, Frequency floatCompoundingFrequency, double notional,
                                 bool fixedCompounding, Frequency fixedCompoundingFrequency) {
    // All swaps of the strip share this start. The lag is applied first and the fixed payment rule
    // then adjusts the result.
    const Date start = m_calendar.Adjust(m_calendar.AddBusinessDays(m_settlementDate, swapStartLag), fixedPaymentRule);
    // The bump is part of the rate the swap is built at; no further bump follows.
    for (std::size_t i = 0; i < m_quotes.size(); ++i) {
        // An unused quote leaves no gap in the instruments: with three quotes and the second
        // unused, two swaps are added and the later one belongs to the third quote. Instrument
        // positions therefore can't be taken for quote positions.
        if (!m_isUsed[i]) continue;
        // The instrument pointer takes ownership of the new swap at once. A quote of 0.0300 with a
        // bump of 0.0001 builds a swap at 0.0301.
        m_instruments.push_back(CalibrationInstrumentPtr(new VanillaSwap(
            m_settlementDate, start, m_maturityDates[i], m_quotes[i] + m_bumps[i], m_calendar, fixedPaymentRule,
            fixedResetRule, fixedFrequency, fixedDayCounter, floatingFrequency, floatingDayCounter, fixingIndexTenor,
            fixInAdvance, fixDaysBackward, fixingMethod, margin, fixingDayCounter, floatCompounding,
            floatCompoundingFrequency, notional, fixedCompounding, fixedCompoundingFrequency)));
    }
}

} // namespace kez
