#include "kez/bonds/BondInstrument.hpp"

#include <memory>
#include <stdexcept>

#include "kez/bonds/AmortizingBond.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/Error.hpp"

namespace kez {

namespace {

const AmortizingBond* asAmortizing(const FixedRateBond& bond) { return dynamic_cast<const AmortizingBond*>(&bond); }

// The bond settled on another date: an amortising bond keeps its schedules, any other bond
// becomes the CHN bond of its terms.
std::unique_ptr<FixedRateBond> resettledInstrumentBond(const FixedRateBond& bond, const Date& date) {
    if (const AmortizingBond* amortising = asAmortizing(bond))
        return std::unique_ptr<FixedRateBond>(
            new AmortizingBond(amortising->ToAmortizingBond(date, amortising->m_faceValue)));
    return std::unique_ptr<FixedRateBond>(new FixedRateBond(bond.ToFixedRateBond(date)));
}

// The nominal coupon of the period that holds the settlement date of a coupon bond, which its CHN
// accrued interest reaches at the period end; 0 for a bond without coupon periods.
double currentPeriodCoupon(const FixedRateBond& bond) {
    if (bond.m_couponType != INTEREST || bond.m_frequency == Once || bond.m_frequency == NoFrequency) return 0.0;
    double base = bond.m_faceValue, rate = bond.m_coupon;
    if (const AmortizingBond* amortising = asAmortizing(bond)) {
        const Date& start = bond.m_unadjustedPrevCpnDate;
        if (amortising->m_interestOnFullFace == 0) base *= amortising->RemainingPrincipalFactor(start);
        rate = amortising->CouponRateOn(start);
    }
    return rate * base / static_cast<double>(bond.m_frequency);
}

// The accrual earned from one day to the next: the rise of the accrued interest, or, when the step
// reaches the end of the period (a coupon date or the maturity), what was left of its coupon plus
// the new period's accrual; any other fall counts the new accrual as the rule has it.
double dailyAccrual(double a0, double a1, bool periodEnds, double coupon) {
    if (periodEnds) return coupon - a0 + a1;
    return a1 > a0 ? a1 - a0 : a1;
}

} // namespace

BondInstrument::BondInstrument(const boost::shared_ptr<FixedRateBond>& bond) : m_bond(bond) {
    if (!m_bond) KEZ_FAIL("BondInstrument: bond cannot be null");
    m_bondFaceValue = m_bond->FaceValue();
}

Date BondInstrument::MaturityDate() const { return m_bond->m_maturity; }

std::vector<Date> BondInstrument::PaymentDates() const { return m_bond->PaymentDates().Dates(); }

kez::DayCounter BondInstrument::DayCounter() const { return m_bond->m_dayCounter; }

double BondInstrument::YearFraction(const Date& from, const Date& to) const { return m_bond->yearsBetween(from, to); }

int BondInstrument::AccruedDays() const { return static_cast<int>(m_bond->AccruedDays()); }

double BondInstrument::CashFlowOn(const Date& date) const {
    FixedRateBond& bond = *m_bond;
    if (const AmortizingBond* amortising = asAmortizing(bond)) {
        double coupon = 0.0;
        for (std::size_t i = 0; i < bond.m_interestCashFlows.Size(); ++i) {
            if (bond.m_interestCashFlows[i].GetDate() == date) {
                coupon = bond.m_interestCashFlows[i].GetAmount();
                break;
            }
        }
        return -(coupon + amortising->PrincipalOn(date));
    }
    if (bond.CouponFrequency() == Once) {
        // A single payment: what the bond pays at maturity, coupon and face together.
        if (date != bond.MaturityDate()) return 0.0;
        const std::vector<double> payments = bond.Payments();
        return payments.empty() ? 0.0 : -payments.back();
    }
    // The bond's own payment on that date, as it prices and lists it: the coupon of its period (pro
    // rata over an odd first period), with the face at maturity.
    const std::vector<double> payments = bond.Payments();
    const std::vector<Date> dates = PaymentDates();
    for (std::size_t i = 0; i < dates.size() && i < payments.size(); ++i)
        if (dates[i] == date) return -payments[i];
    return 0.0;
}

double BondInstrument::accruedOn(const Date& date) const {
    return resettledInstrumentBond(*m_bond, date)->AccruedInterestCHN();
}

double BondInstrument::AccrualIncomeDayByDay(const Date& from, const Date& to) const {
    const Date end = to < MaturityDate() ? to : MaturityDate();
    double income = 0.0;
    for (Date t = from; t < end; t = t + 1) {
        const std::unique_ptr<FixedRateBond> today = resettledInstrumentBond(*m_bond, t);
        const double a0 = today->AccruedInterestCHN();
        const double a1 = accruedOn(t + 1);
        const double coupon = currentPeriodCoupon(*today);
        const std::vector<Date>& ends = today->m_unadjustedEndSchedule.Dates();
        const bool periodEnds = coupon != 0.0 && !ends.empty() && !(t + 1 < ends.front());
        income += dailyAccrual(a0, a1, periodEnds, coupon);
    }
    return income;
}

namespace {

// Conventions whose day count can stand still from one day to the next, where the daily rule
// counts a whole accrual again.
bool mayStandStill(const kez::DayCounter& dc) {
    switch (dc.convention()) {
    case DayCounter::Thirty360:
    case DayCounter::ThirtyE360ISDA:
    case DayCounter::ThirtyEPlus360:
    case DayCounter::ThirtyU360:
    case DayCounter::Act252:
        return true;
    default:
        return false;
    }
}

// The CHN accrued interest of a coupon bond settled on any date from the start of its first
// period on, read from the periods of one settled copy instead of a copy per date.
class CouponAccrual {
public:
    explicit CouponAccrual(const FixedRateBond& bond) : m_bond(bond) {
        const AmortizingBond* amortising = asAmortizing(bond);
        const std::vector<Date>& s = bond.m_unadjustedStartSchedule.Dates();
        const std::vector<Date>& e = bond.m_unadjustedEndSchedule.Dates();
        const double f = static_cast<double>(bond.m_frequency);
        for (std::size_t i = 0; i < s.size() && i < e.size(); ++i) {
            double base = bond.m_faceValue, rate = bond.m_coupon;
            if (amortising) {
                if (amortising->m_interestOnFullFace == 0) base *= amortising->RemainingPrincipalFactor(s[i]);
                rate = amortising->CouponRateOn(s[i]);
            }
            m_periods.push_back({s[i], e[i], rate * base / f});
        }
    }

    double at(const Date& t) const {
        if (!(t < m_bond.m_maturity)) return 0.0;
        for (const Period& p : m_periods) {
            if (t < p.start || !(t < p.end)) continue;
            const double g = m_bond.m_dayCounter.DayCount(t, p.end);
            const double h = m_bond.m_dayCounter.DayCount(p.start, p.end);
            const double a = (1.0 - g / h) * p.coupon;
            return m_bond.m_accruedInterestRounder ? m_bond.m_accruedInterestRounder->Round(a) : a;
        }
        throw std::out_of_range("invalid vector subscript");
    }

    // The daily rule's step from t to the next day.
    double step(const Date& t) const {
        const double a0 = at(t), a1 = at(t + 1);
        for (const Period& p : m_periods)
            if (!(t < p.start) && t < p.end) return dailyAccrual(a0, a1, !(t + 1 < p.end), p.coupon);
        return dailyAccrual(a0, a1, false, 0.0);
    }

    struct Period {
        Date start;
        Date end;
        double coupon;
    };
    std::vector<Period> m_periods;

private:
    const FixedRateBond& m_bond;
};

} // namespace

double BondInstrument::AccrualIncome(const Date& from, const Date& to) const {
    const Date end = to < MaturityDate() ? to : MaturityDate();
    if (!(from < end)) return 0.0;
    const FixedRateBond& bond = *m_bond;
    const AmortizingBond* amortising = asAmortizing(bond);
    const bool couponBond = bond.m_couponType == INTEREST && bond.m_frequency != Once &&
                            bond.m_frequency != NoFrequency && !(amortising && bond.m_exInterestDays > 0);
    if (!couponBond) return AccrualIncomeDayByDay(from, to);
    const std::unique_ptr<FixedRateBond> first = resettledInstrumentBond(bond, from);
    const CouponAccrual accrual(*first);
    if (mayStandStill(first->m_dayCounter)) {
        double income = 0.0;
        for (Date t = from; t < end; t = t + 1)
            income += accrual.step(t);
        return income;
    }
    // Inside a period the accrual rises every day, so its daily rises add up to its value at the
    // end of the stretch less that at the start; the days next to a coupon date or the maturity
    // take the rule as it stands.
    double income = 0.0;
    Date t = from;
    for (const CouponAccrual::Period& p : accrual.m_periods) {
        if (!(t < end)) break;
        if (!(t < p.end)) continue;
        // Steps from t up to the day before the period end, then the step onto the end itself.
        const Date last = p.end < end ? p.end - 1 : end - 1;
        if (t == p.start && t < last) {
            income += accrual.step(t);
            t = t + 1;
        }
        if (t < last) {
            income += accrual.at(last) - accrual.at(t);
            t = last;
        }
        if (t == last) {
            income += accrual.step(t);
            t = t + 1;
        }
    }
    return income;
}

double BondInstrument::YieldFromCleanPrice(const Date& date, double cleanPrice) const {
    return resettledInstrumentBond(*m_bond, date)->YieldFromCleanPriceCHN(cleanPrice, true);
}

} // namespace kez
