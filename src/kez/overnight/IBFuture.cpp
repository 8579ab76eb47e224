/*
 * Prices an interbank cash-rate future from an overnight-rate curve. Price and NPV both pass their
 * curves through checkedCurve and then take the month's mean rate from AverageRate, which asks the
 * curve for a rate on business days and carries it over the days off. The results are returned and
 * not stored, so m_price keeps whatever was loaded into it. Initializing this unit also registers
 * the type with CalibrationSet.
 */
#include "kez/overnight/IBFuture.hpp"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include "kez/core/Error.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/overnight/OvernightRateCurve.hpp"

namespace kez {

namespace {

// The constant exists to make the lambda run when the unit is initialized. In the row,
// asInstrument hands on the same object under its base type, while deepCopy builds a new IBFuture.
const bool kIBFutureRowRegistered = [] {
    CalibrationSet::SwapRow<IBFuture> row;
    row.cast = [](const CalibrationInstrumentPtr& i) { return boost::dynamic_pointer_cast<IBFuture>(i); };
    row.asInstrument = [](const IBFuturePtr& f) { return CalibrationInstrumentPtr(f); };
    row.deepCopy = [](const IBFuturePtr& f) { return CalibrationInstrumentPtr(boost::make_shared<IBFuture>(*f)); };
    CalibrationSet::RegisterIBFutureRow(row);
    return true;
}();

} // namespace

IBFuture::IBFuture() = default;

IBFuture::IBFuture(const IBFuture& other)
    : ObjectInterface(other), PriceableObject(other), CalibrationInstrument(other), m_startDate(other.m_startDate),
      m_yield(other.m_yield), m_price(other.m_price), m_cashRateAtStartOfMonth(other.m_cashRateAtStartOfMonth),
      m_changeInCashRateAtMeetingDate(other.m_changeInCashRateAtMeetingDate),
      m_meetingDateInMaturityMonth(other.m_meetingDateInMaturityMonth), m_notional(other.m_notional),
      m_yearFracFor30Days(other.m_yearFracFor30Days),
      m_firstBusinessDayOfNextMonth(other.m_firstBusinessDayOfNextMonth), m_lastTradingDate(other.m_lastTradingDate),
      m_lagLastTradingToFinalSettlement(other.m_lagLastTradingToFinalSettlement),
      m_finalSettlementDate(other.m_finalSettlementDate) {}

IBFuture::~IBFuture() = default;

const std::type_info& IBFuture::GetTypeInfo() const { return typeid(*this); }

std::string IBFuture::className(bool shortForm) const { return shortForm ? "IBFuture" : "class kez::IBFuture"; }

// The function name is passed in so that a failure names the public method that was called, not
// this helper.
const OvernightRateCurve& IBFuture::checkedCurve(const Curve& c1, const Curve& c2, const char* function) const {
    const auto* curve = dynamic_cast<const OvernightRateCurve*>(c1.get());
    if (!curve) KEZ_FAIL_IN(function, "Cannot convert generic curve to curve type '", "class kez::OvernightRateCurve", "'");
    if (!c2) KEZ_FAIL_IN(function, "Cannot convert generic curve to curve type '", "class kez::YieldCurve", "'");
    return *curve;
}

double IBFuture::AverageRate(const OvernightRateCurve& curve) const {
    if (m_startDate.IsNull()) KEZ_FAIL("The interbank future has no start date");
    const Calendar& calendar = curve.BusinessDayCalendar();
    const Date& reference = curve.m_referenceDate;
    const auto rateOn = [&](const Date& day) {
        return curve.OvernightRate(static_cast<double>(day - reference) / 365.0);
    };
    // A month that opens on a day off starts with the last business day before it: a start on
    // Saturday the 1st takes Friday's rate for Saturday and Sunday.
    Date d = m_startDate;
    while (!calendar.IsBusinessDay(d)) --d;
    double x = rateOn(d);
    // M days are counted from m_startDate, so they match the calendar month when that date is the
    // 1st.
    const int M = Date::monthLength(m_startDate.Month(), Date::isLeapYear(m_startDate.Year()));
    double sum = x;
    Date day = m_startDate;
    for (int k = 1; k < M; ++k) {
        ++day;
        if (calendar.IsBusinessDay(day)) x = rateOn(day);
        sum += x;
    }
    return sum / M;
}

double IBFuture::Price(const Curve& c1, const Curve& c2, const Curve&, const Curve&, double) {
    const OvernightRateCurve& curve = checkedCurve(c1, c2, "kez::IBFuture::Price");
    return 100.0 - 100.0 * AverageRate(curve);
}

double IBFuture::NPV(const Curve& c1, const Curve& c2, const Curve&, const Curve&, double) {
    const OvernightRateCurve& curve = checkedCurve(c1, c2, "kez::IBFuture::NPV");
    // With a yield of 0.05, an average of 0.045, a notional of 1,000,000 and a year fraction of
    // 0.08 the value is 0.005 * 1,000,000 * 0.08 = 400.
    return (m_yield - AverageRate(curve)) * m_notional * m_yearFracFor30Days;
}

} // namespace kez
