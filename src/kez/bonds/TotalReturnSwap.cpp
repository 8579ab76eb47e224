/*
 * Values a swap of an underlying's price return against funding on the same notional. The
 * constructor lays out the funding periods as parallel lists of start and payment dates, and the
 * pricing methods walk them by a shared index. Whether a payment is still due is judged by the
 * discount curve's date, whether a period is already running by the forecast curve's. The
 * performance leg is 0 until setCurrentPrice moves the price away from the initial one.
 */
#include "kez/bonds/TotalReturnSwap.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Period.hpp"

namespace kez {

TotalReturnSwap::TotalReturnSwap(const Date& startDate, const Date& maturityDate, double notional,
                                 const std::string& currency, double initialPrice, const std::string& floatingIndex,
                                 double spread, int direction, const std::string& fundingTenor,
                                 const boost::shared_ptr<Calendar>& calendar, const kez::DayCounter& dayCounter)
    : m_startDate(startDate), m_maturityDate(maturityDate), m_notional(notional), m_currency(currency),
      m_initialPrice(initialPrice), m_floatingIndex(floatingIndex), m_spread(spread), m_direction(direction),
      m_fundingTenor(fundingTenor), m_calendar(calendar), m_dayCounter(dayCounter), m_currentPrice(initialPrice) {
    // The schedule is built here and nowhere else, so changing the date, tenor or calendar fields
    // later leaves it as it was.
    buildFundingSchedule();
}

TotalReturnSwap::~TotalReturnSwap() = default;

void TotalReturnSwap::buildFundingSchedule() {
    m_performanceDates.clear();
    m_performanceAmounts.clear();
    m_fundingPaymentDates.clear();
    m_fundingStartDates.clear();
    if (!m_calendar) return;
    const Period tenor(m_fundingTenor);
    // A tenor that does not move forward would repeat its first period for ever.
    if (tenor.length() <= 0)
        KEZ_FAIL("TotalReturnSwap: the funding tenor \"", m_fundingTenor, "\" must be a positive period");
    const Calendar& calendar = *m_calendar;
    Date s = m_startDate;
    while (s < m_maturityDate) {
        Date e = m_maturityDate;
        try {
            // If the steps from 15 January land on 15 April, 15 July and 15 October and the
            // maturity is 1 August, the third period is cut short at 1 August.
            e = std::min(calendar.Advance(s, tenor, false, false), m_maturityDate);
        } catch (const Error&) {
            // The step left the valid dates, so it ends beyond the maturity anyway.
        } catch (const char*) {
            // The same, from a kernel that throws its bare text.
        }
        const Date p = calendar.Adjust(e, Following);
        m_fundingStartDates.push_back(s);
        m_fundingPaymentDates.push_back(p);
        m_performanceDates.push_back(p);
        m_performanceAmounts.push_back(0.0);
        if (e >= m_maturityDate) break;
        // The next period starts from the unadjusted end, so a payment date moved past a holiday
        // does not shift the later periods.
        s = e;
    }
    if (m_fundingStartDates.empty()) {
        // Reached when the start is not before the maturity: one period is still recorded, so
        // hasPeriods holds.
        m_fundingStartDates.push_back(m_startDate);
        m_fundingPaymentDates.push_back(m_maturityDate);
        m_performanceDates.push_back(m_maturityDate);
        m_performanceAmounts.push_back(0.0);
    }
}

void TotalReturnSwap::setFundingLegType(int type, double rate) {
    m_fixedFundingRate = rate;
    m_fundingLegType = type == 1 ? 1 : 0;
}

void TotalReturnSwap::setCurrentPeriodFixing(double rate) {
    if (std::isinf(rate))
        throw std::invalid_argument("TotalReturnSwap.setCurrentPeriodFixing: rate must be finite (NaN clears it)");
    m_currentPeriodFixing = rate;
}

bool TotalReturnSwap::runsAcross(std::size_t i, const YieldCurve& forecast) const {
    const Date& ref = forecast.m_referenceDate;
    // Both bounds are strict: a period starting on the curve's date is projected as an ordinary
    // forward, and one paid on that date has no time left to run.
    return m_fundingStartDates[i] < ref && ref < m_fundingPaymentDates[i];
}

bool TotalReturnSwap::EstimatesCurrentPeriodFixing(const Curve& forecastCurve) const {
    if (m_fundingLegType == 1 || !forecastCurve || !hasPeriods() || !std::isnan(m_currentPeriodFixing)) return false;
    for (std::size_t i = 0; i < m_fundingStartDates.size(); ++i)
        if (runsAcross(i, *forecastCurve)) return true;
    return false;
}

double TotalReturnSwap::accrual(std::size_t i) const {
    const double tau = m_dayCounter.YearFraction(m_fundingStartDates[i], m_fundingPaymentDates[i]);
    // The floor keeps the division in fundingRate defined. A period of no length at 5% on
    // 1,000,000 pays 1,000,000 * 0.05 * 0.0001 = 5.
    return tau <= 0.0 ? 0.0001 : tau;
}

double TotalReturnSwap::fundingRate(std::size_t i, const YieldCurve* forecast) const {
    // A fixed leg pays this rate without m_spread and does not touch the forecast pointer; a
    // floating one dereferences it, so callers check it first.
    if (m_fundingLegType == 1) return m_fixedFundingRate;
    if (runsAcross(i, *forecast)) {
        if (!std::isnan(m_currentPeriodFixing)) return m_currentPeriodFixing + m_spread;
        // The curve knows nothing before its date, and a forward from it would accrue only the
        // part of the period still to run. Its zero rate to the period's end, taken over the whole
        // period in the curve's own time, pays the period in full.
        const Date& ref = forecast->m_referenceDate;
        const double remaining = forecast->m_dayCounter.YearFraction(ref, m_fundingPaymentDates[i]);
        const double whole = forecast->m_dayCounter.YearFraction(m_fundingStartDates[i], m_fundingPaymentDates[i]);
        // With 0.25 years left of 0.5 and a factor of 0.99, growth is 0.99^-2 = 1.0203, and over
        // an accrual of 0.5 the rate is 4.06% before the spread.
        const double growth = std::pow(forecast->DiscountFactor(m_fundingPaymentDates[i]), -whole / remaining);
        return (growth - 1.0) / accrual(i) + m_spread;
    }
    return forecast->ForwardRate(m_fundingStartDates[i], m_fundingPaymentDates[i], m_dayCounter, false, NoFrequency) +
           m_spread;
}

double TotalReturnSwap::performance() const {
    return (m_currentPrice - m_initialPrice) / m_initialPrice * m_notional;
}

double TotalReturnSwap::Price(const Curve& discountCurve, const Curve& forecastCurve) const {
    if (!discountCurve || !forecastCurve || !hasPeriods() || m_initialPrice <= 0.0) return 0.0;
    const YieldCurve& D = *discountCurve;
    const Date& valuation = D.m_referenceDate;
    const double s = m_direction;
    double value = 0.0;
    const Date& last = m_performanceDates.back();
    // Strictly later: a flow falling on the valuation date itself is left out, here and in the
    // funding loop.
    if (last > valuation) value += performance() * s * D.DiscountFactor(valuation, last);
    for (std::size_t i = 0; i < m_fundingPaymentDates.size(); ++i) {
        const Date& pay = m_fundingPaymentDates[i];
        if (pay > valuation)
            value -= fundingRate(i, forecastCurve.get()) * m_notional * accrual(i) * s * D.DiscountFactor(valuation, pay);
    }
    return value;
}

// The direction cancels out and the forecast curve is not needed. A price up 10% on 1,000,000 with
// one half-year period and a factor of 0.98 gives 98,000 / 490,000 = 0.2.
double TotalReturnSwap::MarketParRate(const Curve& discountCurve, const Curve&) const {
    if (!discountCurve || !hasPeriods() || m_initialPrice <= 0.0 || m_notional == 0.0) return 0.0;
    const YieldCurve& D = *discountCurve;
    const Date& valuation = D.m_referenceDate;
    double denominator = 0.0;
    for (std::size_t i = 0; i < m_fundingPaymentDates.size(); ++i) {
        const Date& pay = m_fundingPaymentDates[i];
        if (pay > valuation) denominator += D.DiscountFactor(valuation, pay) * accrual(i) * m_notional;
    }
    // Also the way out when no payment is left after the valuation date.
    if (std::fabs(denominator) < 1e-12) return 0.0;
    return performance() * D.DiscountFactor(valuation, m_performanceDates.back()) / denominator;
}

double TotalReturnSwap::getImpliedPrice(const Curve& discountCurve, const Curve& forecastCurve) const {
    if (m_notional == 0.0) return 0.0;
    return Price(discountCurve, forecastCurve) / m_notional;
}

std::vector<double> TotalReturnSwap::FundingLegCashFlows(const Curve& forecastCurve) const {
    std::vector<double> flows;
    if (!forecastCurve || !hasPeriods()) return flows;
    flows.reserve(m_fundingPaymentDates.size());
    for (std::size_t i = 0; i < m_fundingPaymentDates.size(); ++i)
        flows.push_back(fundingRate(i, forecastCurve.get()) * m_notional * accrual(i) * -m_direction);
    return flows;
}

std::vector<double> TotalReturnSwap::PerformanceCashFlows() const {
    std::vector<double> flows = m_performanceAmounts;
    if (!flows.empty() && !(m_initialPrice <= 0.0)) flows.back() = performance() * m_direction;
    return flows;
}

} // namespace kez
