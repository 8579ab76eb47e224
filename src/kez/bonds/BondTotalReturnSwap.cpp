#include "kez/bonds/BondTotalReturnSwap.hpp"

#include <cmath>
#include <stdexcept>

#include "kez/curves/YieldCurve.hpp"

namespace kez {

namespace {

// More steps than any valid date range holds: a schedule that needs them would never end.
constexpr int kTrsMaxSteps = 50000;

} // namespace

BondTotalReturnSwap::BondTotalReturnSwap(const std::string& bondCode, double notional, const std::string& currency,
                                         const Date& startDate, const Date& maturityDate, double initialCleanPrice,
                                         double initialAccruedInterest, double couponRate, int couponFrequency,
                                         const Date& couponStartDate, const kez::DayCounter& dayCounter,
                                         double fundingRate, int direction,
                                         const boost::shared_ptr<Calendar>& calendar)
    : m_bondCode(bondCode), m_notional(notional), m_currency(currency), m_startDate(startDate),
      m_maturityDate(maturityDate), m_initialCleanPrice(initialCleanPrice),
      m_initialAccruedInterest(initialAccruedInterest), m_couponRate(couponRate), m_couponFrequency(couponFrequency),
      m_couponStartDate(couponStartDate), m_dayCounter(dayCounter), m_fundingRate(fundingRate),
      m_direction(direction), m_calendar(calendar), m_currentCleanPrice(initialCleanPrice),
      m_valuationDate(startDate) {
    buildCouponSchedule();
    buildFundingSchedule();
}

BondTotalReturnSwap::~BondTotalReturnSwap() = default;

void BondTotalReturnSwap::buildCouponSchedule() {
    m_couponDates.clear();
    if (m_couponFrequency <= 0)
        throw std::invalid_argument("BondTotalReturnSwap::buildCouponSchedule: invalid coupon frequency");
    int step = 12 / m_couponFrequency;
    if (step == 0) step = 1;
    Date d = m_couponStartDate;
    m_previousCouponDate = d;
    for (int n = 0; d <= m_startDate;) {
        if (++n > kTrsMaxSteps)
            throw std::runtime_error("BondTotalReturnSwap::buildCouponSchedule: exceeded max steps (check StartDate / "
                                     "CouponStartDate / frequency)");
        m_previousCouponDate = d;
        d = d.Advance(step, Months);
    }
    for (int n = 0; d <= m_maturityDate;) {
        m_couponDates.push_back(d);
        if (++n > kTrsMaxSteps)
            throw std::runtime_error(
                "BondTotalReturnSwap::buildCouponSchedule: coupon schedule too long (check MaturityDate & frequency)");
        d = d.Advance(step, Months);
    }
    if (m_couponDates.empty() || m_couponDates.back() != m_maturityDate) m_couponDates.push_back(m_maturityDate);
}

void BondTotalReturnSwap::buildFundingSchedule() {
    m_fundingStartDates.clear();
    m_fundingEndDates.clear();
    m_fundingStartDates.push_back(m_startDate);
    Date d = m_startDate.Advance(3, Months);
    for (int n = 0; d < m_maturityDate;) {
        m_fundingEndDates.push_back(d);
        m_fundingStartDates.push_back(d);
        if (++n > kTrsMaxSteps)
            throw std::runtime_error(
                "BondTotalReturnSwap::buildFundingSchedule: funding schedule too long (check MaturityDate)");
        d = d.Advance(3, Months);
    }
    m_fundingEndDates.push_back(m_maturityDate);
}

double BondTotalReturnSwap::CurrentFullPrice() const {
    // Before the first coupon inside the swap, interest runs from the bond's coupon date on or
    // before the start, not from the anchor, which may lie many periods back.
    Date last = m_previousCouponDate;
    Date next = m_maturityDate;
    for (const Date& c : m_couponDates) {
        if (c > m_valuationDate) {
            next = c;
            break;
        }
        last = c;
    }
    const double period = m_dayCounter.YearFraction(last, next);
    // NaN compares false both ways: it reaches the result instead of reading as no accrual.
    const double accrued = period <= 0.0 ? 0.0
                                         : m_dayCounter.YearFraction(last, m_valuationDate) / period * m_couponRate /
                                               m_couponFrequency;
    return m_currentCleanPrice + accrued;
}

double BondTotalReturnSwap::returnLegs(const YieldCurve& curve) const {
    const double coupon = m_couponRate / m_couponFrequency * m_notional;
    double sum = 0.0;
    for (const Date& c : m_couponDates)
        if (c > m_valuationDate) sum += coupon * curve.DiscountFactor(m_valuationDate, c);
    return sum +
           (CurrentFullPrice() - InitialFullPrice()) * m_notional * curve.DiscountFactor(m_valuationDate, m_maturityDate);
}

double BondTotalReturnSwap::Price(const Curve& discountCurve) const {
    if (!discountCurve) throw std::invalid_argument("BondTotalReturnSwap::Price: discountCurve is null");
    const YieldCurve& curve = *discountCurve;
    const double s = m_direction;
    const double base = InitialFullPrice() * m_notional * m_fundingRate;
    double funding = 0.0;
    for (std::size_t i = 0; i < m_fundingEndDates.size(); ++i) {
        const Date& end = m_fundingEndDates[i];
        if (end > m_valuationDate)
            funding += base * m_dayCounter.YearFraction(m_fundingStartDates[i], end) *
                       curve.DiscountFactor(m_valuationDate, end);
    }
    return s * returnLegs(curve) - s * funding;
}

double BondTotalReturnSwap::MarketParRate(const Curve& discountCurve) const {
    if (!discountCurve || m_notional == 0.0) return 0.0;
    const YieldCurve& curve = *discountCurve;
    const double base = InitialFullPrice() * m_notional;
    double denominator = 0.0;
    for (std::size_t i = 0; i < m_fundingEndDates.size(); ++i) {
        const Date& end = m_fundingEndDates[i];
        if (!(end > m_valuationDate)) continue;
        double tau = m_dayCounter.YearFraction(m_fundingStartDates[i], end);
        if (tau <= 0.0) tau = 0.0001;
        denominator += base * tau * curve.DiscountFactor(m_valuationDate, end);
    }
    if (std::fabs(denominator) < 1e-12) return 0.0;
    return returnLegs(curve) / denominator;
}

double BondTotalReturnSwap::getImpliedPrice(const Curve& discountCurve) const {
    if (m_notional == 0.0) return 0.0;
    return Price(discountCurve) / m_notional * 100.0;
}

std::vector<std::pair<Date, double>> BondTotalReturnSwap::CouponCashflows() const {
    std::vector<std::pair<Date, double>> flows;
    const double amount = m_couponRate / m_couponFrequency * m_notional * m_direction;
    for (const Date& c : m_couponDates)
        if (c > m_valuationDate) flows.emplace_back(c, amount);
    return flows;
}

std::vector<std::pair<Date, double>> BondTotalReturnSwap::FundingCashflows() const {
    std::vector<std::pair<Date, double>> flows;
    const double base = InitialFullPrice() * m_notional * m_fundingRate * -m_direction;
    for (std::size_t i = 0; i < m_fundingEndDates.size(); ++i) {
        const Date& end = m_fundingEndDates[i];
        if (end > m_valuationDate)
            flows.emplace_back(end, base * m_dayCounter.YearFraction(m_fundingStartDates[i], end));
    }
    return flows;
}

} // namespace kez
