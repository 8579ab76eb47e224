/*
 * Builds the coupon periods of a loan or deposit once, in the constructor, and then values or
 * lists them on curves. The constructor finds the coupon period holding the value date and keeps
 * only the schedule from there to the end date. Price and CashFlows walk that same schedule and
 * both take each period's rate from periodRate. They differ in tolerance: Price raises when a
 * curve it needs is missing, while CashFlows fills in neutral values and still returns a table.
 */
#include "kez/bonds/LoanAndDepos.hpp"

#include <boost/make_shared.hpp>

#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/math/InterpolationFunctions.hpp"

namespace kez {

namespace {

// Keeps the generation flags in one place, so that the two schedules the constructor builds differ
// only in start date and adjustment rule.
Schedule couponSchedule(const Date& start, const Date& end, Frequency frequency, const Calendar& calendar,
                        DateAdjusterRule rule, bool scheduleFlag) {
    return Schedule(start, end, frequency, calendar, rule, false, false, scheduleFlag, false, true, true, Date(),
                    false);
}

} // namespace

LoanAndDepos::LoanAndDepos(const Date& valueDate, const Date& settlement, const Date& startDate, const Date& endDate,
                           double rateOrMargin, double notional, bool isLoan, bool isFloatingRate,
                           const kez::DayCounter& dayCounter, Frequency frequency, bool scheduleFlag,
                           const CalendarPtr& calendar, const std::vector<Period>& fixingPeriods, double fixingRate)
    : m_fixingRate(fixingRate), m_valueDate(valueDate), m_settlement(settlement), m_startDate(startDate),
      m_endDate(endDate), m_prevCouponDate(startDate), m_nextCouponDate(endDate), m_rateOrMargin(rateOrMargin),
      m_notional(notional), m_isLoan(isLoan), m_isFloatingRate(isFloatingRate), m_dayCounter(dayCounter),
      m_frequency(frequency),
      // Every date step needs a calendar; without one only weekends are holidays.
      m_calendar(calendar ? calendar : boost::make_shared<Calendar>()), m_fixingPeriods(fixingPeriods) {
    if (m_endDate < m_startDate) throw "End date cannot be before start date";
    // With a single date the period loops in Price and CashFlows, which start at index 1, do not
    // run. The previous and next coupon dates keep the start and end dates given in the
    // initialiser list.
    if (m_startDate == m_endDate) {
        // Nothing accrues between the two exchanges.
        m_calculationSchedule = Schedule(std::vector<Date>{m_startDate});
        return;
    }
    const Calendar& searchCalendar = *m_calendar;
    // This first schedule only serves to locate the current period; the one kept is generated
    // again from that period's start under ModifiedFollowing.
    const Schedule search = couponSchedule(m_startDate, m_endDate, m_frequency, searchCalendar, Actual, scheduleFlag);
    const std::vector<Date>& dates = search.Dates();
    for (std::size_t i = 1; i < dates.size(); ++i) {
        // The test is strict, so a value date falling on a coupon date opens the new period: with
        // dates 15 Jan, 15 Apr and 15 Jul, a value date of 15 Apr gives 15 Apr as previous coupon.
        // If the value date is on or after the last date nothing matches, and the schedule runs
        // from the start date.
        if (dates[i] > m_valueDate) {
            m_prevCouponDate = dates[i - 1];
            break;
        }
    }
    m_calculationSchedule =
        couponSchedule(m_prevCouponDate, m_endDate, m_frequency, searchCalendar, ModifiedFollowing, scheduleFlag);
    const std::vector<Date>& periods = m_calculationSchedule.Dates();
    // Read back from the final schedule, since its adjustment rule may have moved the date found
    // in the search.
    if (!periods.empty()) m_prevCouponDate = periods.front();
    m_nextCouponDate = periods.size() > 1 ? periods[1] : m_endDate;
}

LoanAndDepos::~LoanAndDepos() = default;

const std::type_info& LoanAndDepos::GetTypeInfo() const { return typeid(*this); }

std::string LoanAndDepos::className(bool shortForm) const {
    return shortForm ? "LoanAndDepos" : "class kez::LoanAndDepos";
}

std::vector<std::string> LoanAndDepos::ValuationCurveKeys() {
    std::vector<std::string> keys(6);
    // The order follows the arguments of Price and CashFlows: estimation curve first, then
    // discount curve.
    keys[0] = GetAttribute("yc_baseest");
    keys[1] = GetAttribute("yc_basedisc");
    return keys;
}

// The order of the tests matters: a fixed rate needs no curve, and neither does a floating period
// that began before settlement, since its fixing is known. A period starting on the settlement
// date itself is read off the curve.
double LoanAndDepos::periodRate(const Date& s, const Date& e, bool last, const YieldCurve* estimation,
                                const Period& tenor) const {
    if (!m_isFloatingRate) return m_rateOrMargin;
    if (s < m_settlement) return m_rateOrMargin + m_fixingRate;
    // Reached from CashFlows only; Price has already raised for such a period through needsCurve.
    if (!estimation) return m_rateOrMargin;
    // The constructor with arguments always sets a calendar, but a default-constructed object has
    // none.
    if (!m_calendar) KEZ_FAIL("LoanAndDepos: no calendar to find the ends of the fixing periods on");
    if (!last || m_fixingPeriods.empty()) {
        // The forward runs over the full coupon tenor from s, not to the accrual end e, so the two
        // end dates can differ.
        const Date end = m_calendar->AddPeriod(s, tenor, true, true);
        return m_rateOrMargin + estimation->ForwardRate(s, end, m_dayCounter, false, NoFrequency);
    }
    // The stub at the end reads its rate off the listed tenors' forward rates, linear in days.
    std::vector<double> days, rates;
    // Applies to the last period whatever its length, once fixing tenors are listed. If the tenors
    // end 30 and 60 days after s with forwards of 2% and 3%, a 45-day period gets 2.5% plus the
    // margin.
    days.reserve(m_fixingPeriods.size());
    rates.reserve(m_fixingPeriods.size());
    for (const Period& p : m_fixingPeriods) {
        const Date end = m_calendar->AddPeriod(s, p, true, true);
        days.push_back(static_cast<double>(end - s));
        rates.push_back(estimation->ForwardRate(s, end, m_dayCounter, false, NoFrequency));
    }
    return m_rateOrMargin + interpolate1d(days, rates, static_cast<double>(e - s), false);
}

double LoanAndDepos::Price(const Curve& estimationCurve, const Curve& discountCurve) {
    if (!discountCurve) KEZ_FAIL("LoanAndDepos: no discount curve to value the ", m_isLoan ? "loan" : "deposit", " on");
    const YieldCurve& D = *discountCurve;
    const std::vector<Date>& dates = m_calculationSchedule.Dates();
    const Period tenor(m_frequency);
    double interest = 0.0;
    for (std::size_t i = 1; i < dates.size(); ++i) {
        const Date& s = dates[i - 1];
        const Date& e = dates[i];
        // Checked period by period, so a floating trade whose remaining periods all started before
        // settlement is priced without an estimation curve.
        if (!estimationCurve && needsCurve(s))
            KEZ_FAIL("LoanAndDepos: no estimation curve for the floating rate of the period from ", s);
        const double rate = periodRate(s, e, i + 1 == dates.size(), estimationCurve.get(), tenor);
        interest += rate * m_notional * m_dayCounter.YearFraction(s, e) * D.DiscountFactor(m_settlement, e);
    }
    const double repayment = m_notional * D.DiscountFactor(m_settlement, m_endDate);
    // Once the start date is before settlement the notional is deducted undiscounted, so the
    // result is the gain or loss against the notional rather than the full value of the remaining
    // flows.
    const double startExchange =
        m_startDate < m_settlement ? m_notional : m_notional * D.DiscountFactor(m_settlement, m_startDate);
    const double sign = m_isLoan ? -1.0 : 1.0;
    // The flows are discounted to settlement, and this one factor takes the total back to the
    // value date. For a deposit of 100 started before settlement, with one half-year period at 4%
    // and a factor of 0.98, the bracket is 98 - 100 + 1.96 = -0.04; the loan gets +0.04.
    return D.DiscountFactor(m_valueDate, m_settlement) * sign * (repayment - startExchange + interest);
}

CashFlowTable LoanAndDepos::CashFlows(const Curve& estimationCurve, const Curve& discountCurve) {
    CashFlowTable table;
    std::string currency = GetAttribute("currency");
    if (currency.empty()) currency = "CCY";
    // Row values are numbers, so the header carries its text in the names, with zeros as values;
    // dates in later rows are stored as serial numbers for the same reason.
    table.rows.push_back({{"CashFlows", 0.0}, {currency + (m_isFloatingRate ? "_FLOATING" : "_FIXED"), 0.0}});
    const std::vector<Date>& dates = m_calculationSchedule.Dates();
    const Period tenor(m_frequency);
    // Discounts to settlement, not to the value date. The PV column also has no sign for loans and
    // no row for the initial exchange, so its sum is not the figure Price returns.
    auto df = [&](const Date& d) { return discountCurve ? discountCurve->DiscountFactor(m_settlement, d) : 1.0; };
    for (std::size_t i = 1; i < dates.size(); ++i) {
        const Date& s = dates[i - 1];
        const Date& e = dates[i];
        const double y = m_dayCounter.YearFraction(s, e);
        const double rate = periodRate(s, e, i + 1 == dates.size(), estimationCurve.get(), tenor);
        const double amount = rate * m_notional * y;
        const double discount = df(e);
        table.rows.push_back({{"Payment", static_cast<double>(e)},
                              {"Accrual_Start", static_cast<double>(s)},
                              {"Accrual_End", static_cast<double>(e)},
                              {"Days", static_cast<double>(e - s)},
                              {"Year_Frac", y},
                              {"Rate", rate},
                              {"Amount", amount},
                              {"DF", discount},
                              {"PV", amount * discount}});
    }
    // The repayment is dated on the end date itself, as in Price, while coupon rows use the
    // adjusted schedule dates.
    const double end = static_cast<double>(m_endDate);
    const double discount = df(m_endDate);
    table.rows.push_back({{"Payment", end},
                          {"Accrual_Start", end},
                          {"Accrual_End", end},
                          {"Days", 0.0},
                          {"Year_Frac", 0.0},
                          {"Rate", 0.0},
                          {"Amount", m_notional},
                          {"DF", discount},
                          {"PV", discount * m_notional}});
    return table;
}

} // namespace kez
