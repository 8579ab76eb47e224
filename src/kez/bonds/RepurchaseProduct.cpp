/*
 * Works out the cash amounts of a repo in the constructor and later only discounts them. The steps
 * build on each other: kind and adjusted dates first, then start cash from base and haircut, then
 * end cash, accrual and interest, and last the stored value. CurveValue discounts the stored start
 * and end cash, and Price returns the stored value when it has no curve. Changing a public input
 * member afterwards does not update the derived amounts.
 */
#include "kez/bonds/RepurchaseProduct.hpp"

#include <boost/make_shared.hpp>

#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"

#include <cmath>

namespace kez {

namespace {

// +1 or -1 by kind; only haircut method 1 and the coupon sum read it.
double directionOf(int repoType) {
    switch (repoType) {
    case 0:
    case 3:
    case 4: return 1.0;
    case 1:
    case 2:
    case 5: return -1.0;
    default: KEZ_FAIL("Repo type must be 0 to 5");
    }
}

} // namespace

RepurchaseProduct::RepurchaseProduct(const Date& valueDate, const Date& startDate, const Date& endDate,
                                     double repoRate, double coupon, const kez::DayCounter& dayCounter,
                                     double currentCapital, int haircutMethod, double haircut, const BondPtr& bond,
                                     double underlyingDirty, int repoType, const Calendar& paymentCalendar, int)
    : m_repoType(repoType), m_valueDate(valueDate), m_startDate(startDate), m_endDate(endDate),
      m_repoRate(repoRate), m_dayCounter(dayCounter), m_coupon(coupon), m_currentCapital(currentCapital),
      m_bond(bond), m_underlyingDirty(underlyingDirty), m_haircutMethod(haircutMethod), m_haircut(haircut) {
    // Comes first because it raises for a kind outside 0 to 5, before any amount is computed.
    m_direction = directionOf(m_repoType);
    m_adjustedValueDate = paymentCalendar.Adjust(m_valueDate, Following);
    m_adjustedEndDate = paymentCalendar.Adjust(m_endDate, Following);
    const bool onFace = m_repoType == 4 || m_repoType == 5;
    const double sign = onFace ? -1.0 : 1.0;

    // The dirty price is per 100 of face: a capital of 1,000,000 at 102 gives a base of 1,020,000.
    const double base = onFace ? m_currentCapital : m_underlyingDirty * 0.01 * m_currentCapital;
    // On a base of 1,020,000 a haircut of 2 gives 1,019,998 by method 1 with direction +1, 20,400
    // by method 2, 1,040,400 by method 3 and about 1,040,816 by method 4, whose haircut must not
    // be 100.
    switch (m_haircutMethod) {
    case 1: m_startNominal = base - m_direction * m_haircut; break;
    case 2: m_startNominal = m_haircut * 0.01 * base; break;
    case 3: m_startNominal = (m_haircut / 100.0 + 1.0) * base; break;
    case 4: m_startNominal = base / (1.0 - m_haircut * 0.01); break;
    default: m_startNominal = base;
    }

    const double y = m_dayCounter.YearFraction(m_startDate, m_adjustedEndDate);
    // Simple interest over the whole term, from the unadjusted start date to the adjusted end
    // date.
    m_endNominal = (y * m_repoRate + 1.0) * m_startNominal;
    // The coupon sum is per unit of face, hence the capital factor. Without a bond, kinds 2 and 3
    // keep their full end cash.
    if ((m_repoType == 2 || m_repoType == 3) && m_bond) m_endNominal -= reinvestedCoupons() * m_currentCapital;
    m_endNominal *= sign;

    double accrual = 0.0;
    if (m_startDate < m_adjustedValueDate)
        accrual = m_startNominal * m_repoRate * m_dayCounter.YearFraction(m_startDate, m_adjustedValueDate);
    if (m_valueDate == m_adjustedEndDate) accrual += m_startNominal;
    m_accrual = sign * accrual;
    m_interest = sign * y * m_startNominal * m_repoRate;
    m_npv = m_accrual + m_startNominal;
}

RepurchaseProduct::~RepurchaseProduct() = default;

double RepurchaseProduct::reinvestedCoupons() const {
    const Schedule schedule = m_bond->PaymentSchedule();
    const std::vector<Date>& dates = schedule.Dates();
    double sum = 0.0;
    bool any = false;
    // The schedule opens with the bond's settlement date, on which nothing is paid.
    for (std::size_t i = 1; i < dates.size(); ++i) {
        const Date& c = dates[i];
        // A coupon on the start date is left out and one on the end date counts. The window uses
        // the unadjusted end date, while the growth runs to the adjusted one.
        if (!(m_startDate < c && c <= m_endDate)) continue;
        any = true;
        sum += m_dayCounter.YearFraction(c, m_adjustedEndDate) * m_repoRate + 1.0;
    }
    // Leaves before the frequency check, so a bond without a coupon frequency is accepted as long
    // as it pays nothing inside the term.
    if (!any) return 0.0;
    const int frequency = static_cast<int>(m_bond->CouponFrequency());
    if (frequency <= 0)
        KEZ_FAIL("RepurchaseProduct: the bond pays inside the term but has no coupon frequency (", frequency, ")");
    // An annual coupon of 0.04 paid twice a year, with one payment 0.25 years before the end and a
    // repo rate of 0.02, gives 0.02 * 1.005 = 0.0201.
    return m_coupon / frequency * sum;
}

const std::type_info& RepurchaseProduct::GetTypeInfo() const { return typeid(*this); }

std::string RepurchaseProduct::className(bool shortForm) const {
    return shortForm ? "RepurchaseProduct" : "class kez::RepurchaseProduct";
}

boost::shared_ptr<RepurchaseProduct> RepurchaseProduct::clone() const {
    return boost::make_shared<RepurchaseProduct>(*this);
}

double RepurchaseProduct::CurveValue(const YieldCurve& curve) const {
    const Date ref = curve.m_referenceDate;
    // Kinds 4 and 5 store their end cash negated; the holder's sign comes from the kind alone.
    double v = 0.0;
    // Both tests are strict: cash due on the curve's own date counts as already exchanged. With
    // end cash 101 at 0.99 and start cash 100 at 0.995, a curve dated before the start gives 99.99
    // - 99.5 = 0.49, or -0.49 for kind 1.
    if (ref < m_adjustedEndDate) v += std::fabs(m_endNominal) * curve.DiscountFactor(m_adjustedEndDate);
    if (ref < m_startDate) v -= m_startNominal * curve.DiscountFactor(m_startDate);
    return ValueSign() * v;
}

double RepurchaseProduct::Price(const Curve& curve) const {
    if (!curve) return m_npv;
    return CurveValue(*curve);
}

double RepurchaseProduct::Price(const Curve& c0, const Curve&, const Curve&, const Curve&, double) {
    // The const reference leaves only const overloads to choose from, so the call reaches the
    // single-curve Price above; the other curves and the number are ignored.
    return static_cast<const RepurchaseProduct&>(*this).Price(c0);
}

} // namespace kez
