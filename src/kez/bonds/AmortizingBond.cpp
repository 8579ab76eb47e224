/*
 * Prices a bond that repays its face in instalments, on top of the fixed-rate bond. The
 * constructor lets the base lay out periods and payment dates, checks the two input schedules,
 * then refills the coupon strip, fills the instalment strip and sets the redemption. The yield
 * price adds discounted instalments to the fixed-rate price, while the CHN methods work out
 * nominal flows afresh from the same rate and outstanding-principal lookups. Any new face or
 * coupon has to rebuild the flows and drop the caches, as SetFaceValue and Quote do.
 */
#include "kez/bonds/AmortizingBond.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "kez/bonds/CashFlowStrip.hpp"
#include "kez/bonds/CouponPeriods.hpp"
#include "kez/core/Error.hpp"

namespace kez {

namespace {

std::string isoDate(const Date& d) { return d.ToString("-"); }

// Default stream precision keeps six significant digits, so 0.123456789 reads 0.123457; meant for
// messages, not for values that are read back.
std::string bondNumber(double x) {
    std::ostringstream out;
    out << x;
    return out.str();
}

} // namespace

AmortizingBond::AmortizingBond(const CalendarPtr& calendar, const Date& settlement, const Date& maturity,
                               const Date& issueDate, Frequency frequency, double coupon,
                               const kez::DayCounter& dayCounter, double faceValue,
                               const std::vector<PrincipalEntry>& principalSchedule,
                               const std::vector<CouponReset>& couponSchedule, int interestOnFullFace,
                               int exInterestDays, bool endToEnd, bool scheduleFlag1, bool scheduleFlag2,
                               bool applyDayCount, DateAdjusterRule rollRule)
    : FixedRateBond(calendar, settlement, maturity, frequency, coupon, dayCounter, exInterestDays, faceValue, Date(),
                    Date(), "", RounderPtr(), RounderPtr(), RounderPtr(), RounderPtr(), RounderPtr(), issueDate,
                    Date(), Date(), endToEnd, scheduleFlag1, scheduleFlag2, applyDayCount, rollRule),
      m_principalSchedule(principalSchedule), m_couponSchedule(couponSchedule),
      m_interestOnFullFace(interestOnFullFace), m_scheduleFlag1(scheduleFlag1), m_scheduleFlag2(scheduleFlag2),
      m_rollRule(rollRule) {
    // Runs on the schedules in the caller's order, so one that is unsorted or repeats a date is
    // refused here. It reads m_paymentSchedule, which the base constructor has to have filled by
    // now.
    ValidateAmortizingInputs();
    std::sort(m_principalSchedule.begin(), m_principalSchedule.end(),
              [](const PrincipalEntry& a, const PrincipalEntry& b) { return a.date < b.date; });
    std::sort(m_couponSchedule.begin(), m_couponSchedule.end(),
              [](const CouponReset& a, const CouponReset& b) { return a.date < b.date; });
    buildAmortizingFlows();
    dropAmortizingCaches();
    // The payment schedule holds one date more than there are coupons, because coupon i is paid on
    // date i + 1: four periods need five dates. Payments and the discounting loops rely on that
    // offset.
    if (!m_calculationStartSchedule.Dates().empty() && m_interestCashFlows.Size() + 1 != m_paymentSchedule.Size())
        KEZ_FAIL("AmortizingBond: interest flow count mismatch");
}

AmortizingBond::AmortizingBond(const AmortizingBond& other) = default;
AmortizingBond::~AmortizingBond() = default;

std::string AmortizingBond::className(bool shortForm) const {
    return shortForm ? "AmortizingBond" : "class kez::AmortizingBond";
}

// The caller owns the returned object.
AmortizingBond* AmortizingBond::clone() const { return new AmortizingBond(*this); }

void AmortizingBond::ValidateAmortizingInputs() const {
    if (m_issueDate.IsNull()) KEZ_FAIL("AmortizingBond: issueDate must be provided (schedule anchor).");
    if (m_couponType != INTEREST) KEZ_FAIL("AmortizingBond: only BondCouponType::INTEREST is supported in Phase 1");
    if (m_frequency == Once) KEZ_FAIL("AmortizingBond: Frequency::Once is not supported in Phase 1");
    const std::vector<Date>& pay = m_paymentSchedule.Dates();
    double sum = 0.0;
    for (std::size_t i = 0; i < m_principalSchedule.size(); ++i) {
        const Date& d = m_principalSchedule[i].date;
        const double f = m_principalSchedule[i].fraction;
        if (i > 0 && !(m_principalSchedule[i - 1].date < d))
            KEZ_FAIL("AmortizingBond: principal_schedule dates must be strictly ascending; duplicate/out-of-order at ",
                     isoDate(d));
        // Written as a negated range so that NaN, which fails both comparisons, is refused as
        // well.
        if (!(f > 0.0 && f <= 1.0))
            KEZ_FAIL("AmortizingBond: principal fraction must be in (0,1]; got ", bondNumber(f), " at ", isoDate(d));
        if (d < m_issueDate || d > m_maturity)
            KEZ_FAIL("AmortizingBond: principal date ", isoDate(d), " outside [issue, maturity]");
        // Only instalments after settlement have to fall on a payment date, since later code finds
        // them by exact date match. Earlier ones stay in the schedule because they still reduce
        // the outstanding principal.
        if (d > m_settlement && std::find(pay.begin(), pay.end(), d) == pay.end())
            KEZ_FAIL("AmortizingBond: principal date ", isoDate(d),
                     " is not on the coupon payment grid (not supported in Phase 1)");
        sum += f;
    }
    // The margin absorbs floating-point error in the sum, as when ten fractions of 0.1 are added.
    // A sum below 1 is accepted: the rest is paid with the redemption.
    if (sum > 1.000000001) KEZ_FAIL("AmortizingBond: sum of principal fractions exceeds 1: ", bondNumber(sum));
    for (std::size_t i = 0; i < m_couponSchedule.size(); ++i) {
        const Date& d = m_couponSchedule[i].date;
        if (i > 0 && !(m_couponSchedule[i - 1].date < d))
            KEZ_FAIL("AmortizingBond: coupon_schedule dates must be strictly ascending");
        if (d < m_issueDate || d > m_maturity)
            KEZ_FAIL("AmortizingBond: coupon reset date ", isoDate(d), " outside [issue, maturity]");
        const double r = m_couponSchedule[i].rate;
        if (!std::isfinite(r) || r < 0.0) KEZ_FAIL("AmortizingBond: coupon rate must be finite and non-negative");
    }
}

AmortizingBond AmortizingBond::ToAmortizingBond(const Date& settlement, double faceValue) const {
    // Passes on the unadjusted maturity, so the roll rule is applied anew, and the current
    // m_coupon, so an earlier Quote carries over. The new bond gets its own calendar object, a
    // default one if this bond has none.
    return AmortizingBond(boost::make_shared<Calendar>(m_calendar ? *m_calendar : Calendar()), settlement,
                          m_unadjustedMaturity, m_issueDate, m_frequency, m_coupon, m_dayCounter, faceValue,
                          m_principalSchedule, m_couponSchedule, m_interestOnFullFace, m_exInterestDays, m_EndToEnd,
                          m_scheduleFlag1, m_scheduleFlag2, m_ApplyDayCount, m_rollRule);
}

double AmortizingBond::CouponRateOn(const Date& date) const {
    double rate = m_coupon;
    for (const CouponReset& reset : m_couponSchedule) {
        // Stopping at the first later reset needs ascending dates. A reset counts from its own
        // day: with a coupon of 0.04 and a reset to 0.05 on 1 July, 30 June gives 0.04 and 1 July
        // gives 0.05.
        if (reset.date > date) break;
        rate = reset.rate;
    }
    return rate;
}

double AmortizingBond::RemainingPrincipalFactor(const Date& date) const {
    double repaid = 0.0;
    // An instalment counts as repaid on its own date, so a period starting that day bears interest
    // on the reduced principal. After two instalments of 0.25 the factor is 0.5.
    for (const PrincipalEntry& entry : m_principalSchedule)
        if (entry.date <= date) repaid += entry.fraction;
    return 1.0 - repaid;
}

double AmortizingBond::RemainingPrincipal(const Date& date) const { return RemainingPrincipalFactor(date) * m_faceValue; }

void AmortizingBond::buildAmortizingFlows() {
    const std::vector<Date>& starts = m_calculationStartSchedule.Dates();
    const std::vector<Date>& ends = m_calculationEndSchedule.Dates();
    const std::vector<Date>& pay = m_paymentSchedule.Dates();
    // With no remaining periods the strips and the redemption stay as they were; the constructor
    // skips its count check in the same case.
    if (starts.empty()) return;
    m_interestCashFlows.Clear();
    const std::size_t n = starts.size();
    const double f = static_cast<double>(m_frequency);
    const std::vector<Date>& unadjustedStarts = m_unadjustedStartSchedule.Dates();
    // The fixed-rate bond's rules, so that without instalments both pay the same coupons: an
    // irregular first period earns its part of the regular coupon, another stub accrues against
    // the regular period that ends with it.
    const CouponPeriodShare first = firstPeriodShare();
    // True when the first period ends on the next call date instead of its own unadjusted end. The
    // regular-period share is then not applied to it.
    const bool firstCut = !m_nextCallDate.IsNull() && !ends.empty() && ends[0] == m_nextCallDate &&
                          !m_unadjustedEndSchedule.Dates().empty() && m_unadjustedEndSchedule.Dates()[0] != ends[0];
    const bool firstShort = !m_matured && m_frequency != Once && !firstCut && !unadjustedStarts.empty() &&
                            first.referenceStart != unadjustedStarts[0];
    for (std::size_t i = 0; i < n && i + 1 < pay.size(); ++i) {
        const bool stub = (i == 0 && HasFrontStub()) || (n > 1 && i == n - 1 && HasBackStub());
        // A regular period earns 1 / f of the annual rate, 0.5 when semiannual. Stubs are measured
        // by their dates, and so is each period when m_ApplyDayCount is set.
        double yf = stub || m_ApplyDayCount ? periodFraction(starts[i], ends[i]) : 1.0 / f;
        // Comes after the day-count choice and overrides it: a share of 0.6 with two coupons a
        // year gives 0.3, so 4% on 100 pays 1.2 instead of 2.
        if (i == 0 && firstShort) yf = first.share / f;
        // Rate and outstanding principal are both read at the unadjusted start, so moving a period
        // start to a business day does not by itself change either.
        const Date& ref = i < unadjustedStarts.size() ? unadjustedStarts[i] : starts[i];
        const double base = m_interestOnFullFace != 0 ? m_faceValue : RemainingPrincipalFactor(ref) * m_faceValue;
        // With a face of 100, a quarter repaid, a rate of 0.04 and half a year, the coupon is 0.04
        // * 75 * 0.5 = 1.5; on the full face it would be 2.
        m_interestCashFlows.Add(DatedAmount(pay[i + 1], CouponRateOn(ref) * base * yf));
    }
    const Date last = pay.empty() ? m_maturity : pay.back();
    double repaid = 0.0;
    // An entry dated on the last payment date is left out of the sum and so becomes part of the
    // redemption. Fractions 0.25, 0.25 and a final 0.5 on that date leave 50 of a face of 100.
    // Instalments paid before settlement do count here.
    for (const PrincipalEntry& entry : m_principalSchedule)
        if (entry.date < last) repaid += entry.fraction;
    buildPrincipalFlows();
    m_redemptionCashFlow = DatedAmount(last, (1.0 - repaid) * m_faceValue);
}

void AmortizingBond::buildPrincipalFlows() {
    m_principalCashFlows.Clear();
    if (m_calculationStartSchedule.Dates().empty()) return;
    const std::vector<Date>& pay = m_paymentSchedule.Dates();
    const Date last = pay.empty() ? m_maturity : pay.back();
    // Both bounds are strict: an instalment on the settlement date is treated as already paid, and
    // one on the last payment date belongs to the redemption, so adding it here would pay it
    // twice.
    for (const PrincipalEntry& entry : m_principalSchedule)
        if (entry.date > m_settlement && entry.date < last && entry.fraction > 0.0)
            m_principalCashFlows.Add(DatedAmount(entry.date, entry.fraction * m_faceValue));
}

void AmortizingBond::dropAmortizingCaches() {
    dropCaches();
    m_interestPayments.clear();
    m_principalPayments.clear();
}

void AmortizingBond::SetFaceValue(double value) {
    if (!std::isfinite(value)) KEZ_FAIL("SetFaceValue: the face value ", value, " of ", describe(), " must be finite");
    // A matured bond ignores the new face without an error, but a non-finite value is refused
    // first, even then.
    if (m_maturity < m_settlement) return;
    m_faceValue = value;
    buildAmortizingFlows();
    dropAmortizingCaches();
}

// A new coupon rebuilds the amortising flows: the fixed-rate rebuild would pay it on the full face.
void AmortizingBond::Quote(double value) {
    if (m_maturity < m_settlement) return;
    // This is the rate before the first reset. Coupons whose period starts on or after a reset
    // keep the reset rate, so neither Quote nor Bump moves them.
    m_coupon = value;
    buildAmortizingFlows();
    dropAmortizingCaches();
}

void AmortizingBond::Bump(double shift) { Quote(m_coupon + shift); }

double AmortizingBond::PrincipalOn(const Date& date) const {
    const std::vector<Date>& pay = m_paymentSchedule.Dates();
    // The redemption is looked up first because the instalment strip never holds the last date. An
    // instalment already paid by settlement is not in the strip and gives 0.
    if (!pay.empty() && date == pay.back()) return m_redemptionCashFlow.GetAmount();
    for (std::size_t i = 0; i < m_principalCashFlows.Size(); ++i)
        if (m_principalCashFlows[i].GetDate() == date) return m_principalCashFlows[i].GetAmount();
    return 0.0;
}

std::vector<double> AmortizingBond::Payments() {
    if (m_maturity < m_settlement) return {};
    // Called for its effect, with the result discarded: the loop below reads m_paymentDates.
    PaymentDates();
    const std::size_t n = m_paymentDates.size();
    m_flowAmounts.clear();
    m_interestPayments.assign(n, 0.0);
    m_principalPayments.assign(n, 0.0);
    if (m_interestCashFlows.Size() != n) KEZ_FAIL("AmortizingBond: interest flow count mismatch");
    for (std::size_t i = 0; i < n; ++i) {
        m_interestPayments[i] = m_interestCashFlows[i].GetAmount();
        m_principalPayments[i] = PrincipalOn(m_paymentDates[i]);
        m_flowAmounts.push_back(m_interestPayments[i] + m_principalPayments[i]);
    }
    return m_flowAmounts;
}

std::vector<double> AmortizingBond::InterestPayments() {
    // Payments fills the total, interest and principal vectors together, so an empty total stands
    // for all three. Whatever clears the two split vectors must leave m_flowAmounts empty too, or
    // they are returned without being refilled.
    if (m_flowAmounts.empty()) Payments();
    return m_interestPayments;
}

std::vector<double> AmortizingBond::PrincipalPayments() {
    if (m_flowAmounts.empty()) Payments();
    return m_principalPayments;
}

double AmortizingBond::extraFlowsValue(const YieldCurve& curve, double shift, const CreditCurve* creditCurve) const {
    return m_principalCashFlows.Empty() ? 0.0 : m_principalCashFlows.Price(curve, shift, creditCurve);
}

// ----------------------------------------------------------------------------------------------
// Pricing from a yield

std::vector<double> AmortizingBond::yieldDiscountFactorsPerPeriod(double y, int lagDays) {
    const std::size_t n = m_paymentSchedule.Size();
    // Two payment dates mean one period left. An instalment falls strictly before the last payment
    // date, so none can remain, and an empty result is enough.
    if (hasMatured() || n == 2) {
        if (!m_principalCashFlows.Empty()) KEZ_FAIL("AmortizingBond: unexpected intermediate principal in last period");
        return {};
    }
    if (IsExCouponWithTwoPeriods()) return {};
    const std::vector<Date>& s = m_calculationStartSchedule.Dates();
    const std::vector<Date>& e = m_calculationEndSchedule.Dates();
    if (n < 2 || s.size() < n - 1 || e.size() < n - 1) throw std::out_of_range("invalid vector subscript");
    const double f = static_cast<double>(m_frequency);
    // At a yield of 0.04 with two coupons a year, one full period discounts by 1 / 1.02, about
    // 0.9804.
    const double w = 1.0 / (1.0 + y / f);
    const Date v = lagDays == 0 ? m_settlement : m_calendar->AddBusinessDays(m_settlement, lagDays);
    // The same per-period factors the fixed-rate price gives its coupons, so that an instalment
    // and the coupon paid with it are discounted alike.
    std::vector<double> factors(n - 1);
    // The exponent counts periods, not years: a quarter of a year to the period end, with f = 2,
    // gives 0.5.
    factors[0] = std::pow(w, f * timeToPeriodEnd(s[0], e[0], v));
    const std::size_t last = n - 2;
    for (std::size_t i = 1; i <= last; ++i) {
        double wi = w;
        // The last period is irregular when one regular step from its start misses its end. Its
        // exponent is then its days over those of the regular period ending there: 91 of 182 days
        // gives 0.5.
        if (i == last && advanceUnadjusted(s[last], 1) != e[last]) {
            const double d = m_dayCounter.DayCount(s[last], e[last]);
            const double regular = m_dayCounter.DayCount(advanceUnadjusted(e[last], -1), e[last]);
            wi = std::pow(w, d / regular);
        }
        factors[i] = factors[i - 1] * wi;
    }
    return factors;
}

double AmortizingBond::dirtyPriceFromYield(double y, bool periodic, int lagDays, bool simpleLastPeriod) {
    if (!periodic) KEZ_FAIL("AmortizingBond: simple-yield branch not supported in Phase 1");
    // This price leaves the instalments out; the loop below adds them at the factors of their
    // payment dates.
    double price = FixedRateBond::dirtyPriceFromYield(y, periodic, lagDays, simpleLastPeriod);
    if (m_principalCashFlows.Empty()) return price;
    const std::vector<double> factors = yieldDiscountFactorsPerPeriod(y, lagDays);
    const std::vector<Date>& pay = m_paymentSchedule.Dates();
    for (std::size_t k = 0; k < m_principalCashFlows.Size(); ++k) {
        const DatedAmount& flow = m_principalCashFlows[k];
        for (std::size_t j = 0; j < factors.size() && j + 1 < pay.size(); ++j) {
            // factors[j] belongs to pay[j + 1], the same offset the coupons use.
            if (pay[j + 1] == flow.GetDate()) {
                price += flow.GetAmount() * factors[j];
                break;
            }
        }
    }
    return price;
}

double AmortizingBond::cleanPriceFromYield(double y, bool periodic, int lagDays) {
    if (m_settlement == m_maturity) return 100.0;
    if (m_maturity < m_settlement) return 0.0;
    return dirtyPriceFromYield(y, periodic, lagDays, true) - AccruedInterest();
}

std::vector<double> AmortizingBond::chnFlows() const {
    const std::vector<Date>& ue = m_unadjustedEndSchedule.Dates();
    const std::vector<Date>& us = m_unadjustedStartSchedule.Dates();
    const std::vector<Date>& pay = m_paymentSchedule.Dates();
    if (ue.empty() || us.size() < ue.size() || pay.size() < ue.size() + 1)
        throw std::out_of_range("invalid vector subscript");
    const double f = static_cast<double>(m_frequency);
    const double share = firstPeriodShare().share;
    std::vector<double> flows(ue.size());
    for (std::size_t k = 0; k < ue.size(); ++k) {
        // Unlike buildAmortizingFlows, no day count enters: a period pays rate / f, and only the
        // first is scaled by its share. With 75 outstanding at 0.04, semiannual, and 25 repaid at
        // the period end, the flow is 1.5 + 25 = 26.5.
        const double base = m_interestOnFullFace != 0 ? m_faceValue : RemainingPrincipalFactor(us[k]) * m_faceValue;
        flows[k] = CouponRateOn(us[k]) * base / f * (k == 0 ? share : 1.0) + PrincipalOn(pay[k + 1]);
    }
    return flows;
}

double AmortizingBond::dirtyPriceFromYieldCHN(double y, bool periodic, int lagDays, bool simpleLastPeriod) {
    requireYield(y, yieldFloorCHN(), "dirtyPriceFromYieldCHN");
    if (m_settlement == m_maturity) return 100.0;
    if (m_maturity < m_settlement) return 0.0;
    if (m_couponType == BULLET || m_couponType == DISCOUNT || m_frequency == Once)
        return FixedRateBond::dirtyPriceFromYieldCHN(y, periodic, lagDays, simpleLastPeriod);
    // By the CHN conventions every period pays its nominal coupon (rate x outstanding / f), whatever
    // its length, as the fixed-rate bond's CHN price does.
    const std::vector<double> cf = chnFlows();
    const std::vector<Date>& ue = m_unadjustedEndSchedule.Dates();
    // In regular periods, as the fixed-rate bond counts them.
    const Date reference = firstPeriodShare().referenceStart;
    // The part of the regular first period still to run: 45 days left of 180 gives 0.25.
    const double o = static_cast<double>(m_dayCounter.DayCount(m_settlement, ue.front())) /
                     static_cast<double>(m_dayCounter.DayCount(reference, ue.front()));
    const double T = yearsBetween(m_settlement, m_maturity);
    const double f = static_cast<double>(m_frequency);
    if (T <= static_cast<double>(1 / static_cast<int>(m_frequency))) return cf.back() / (1.0 + o * y / f);
    const double q = 1.0 / (1.0 + y / f);
    double D = std::pow(q, o);
    double price = 0.0;
    // The first flow is discounted by q to the power o and each later one by a further q, so with
    // o = 0.25 the second uses 1.25.
    for (std::size_t k = 0; k < ue.size() && k < cf.size(); ++k, D *= q)
        price += cf[k] * D;
    return price;
}

double AmortizingBond::DurationCHN(double y) {
    if (m_maturity < m_settlement) return 0.0;
    const double f = static_cast<double>(m_frequency);
    // The continuous rate equal to the periodic yield, since the sum below discounts by exp(-t *
    // yc): 0.04 semiannual becomes 2 * ln(1.02), about 0.0396.
    const double yc = m_frequency == Once ? y : f * std::log(1.0 + y / f);
    const std::vector<Date>& ue = m_unadjustedEndSchedule.Dates();
    if (ue.empty()) return 0.0;
    const double P = dirtyPriceFromYieldCHN(y, true, 0, true);
    const std::vector<double> cf = chnFlows();
    double sum = 0.0;
    for (std::size_t i = 0; i < ue.size() && i < cf.size(); ++i) {
        const double t = yearsBetween(m_settlement, ue[i]);
        sum += t * cf[i] * std::exp(-t * yc);
    }
    return sum / P;
}

double AmortizingBond::PVBPCHN(double y) {
    if (m_maturity < m_settlement) return 0.0;
    // Half the difference is the price change for 1e-5 of yield, and the factor 10 scales it to
    // one basis point. The result is positive when price falls as yield rises. The lower yield, y
    // - 1e-5, has to pass the floor check too.
    return (dirtyPriceFromYieldCHN(y - 1e-5, true, 0, true) - dirtyPriceFromYieldCHN(y + 1e-5, true, 0, true)) * 10.0 *
           0.5;
}

double AmortizingBond::AccruedInterestCHN() {
    if (m_settlement >= m_maturity) return 0.0;
    if (m_couponType == BULLET || m_couponType == DISCOUNT || m_frequency == Once)
        return FixedRateBond::AccruedInterestCHN();
    const Date& r = m_unadjustedPrevCpnDate;
    requireAccrualStarted(r);
    const double base = m_interestOnFullFace != 0 ? m_faceValue : RemainingPrincipalFactor(r) * m_faceValue;
    const double coupon = CouponRateOn(r) * base / static_cast<double>(m_frequency);
    const std::vector<Date>& ue = m_unadjustedEndSchedule.Dates();
    if (ue.empty()) throw std::out_of_range("invalid vector subscript");
    // a is the days left, b the days in the whole period. With b = 180, a = 45, a regular period
    // of 180 and a coupon of 1.5, accrued is 0.75 * 1.5 = 1.125. In the ex-interest window it
    // turns negative, as the buyer misses the coupon: a = 9 gives -0.05 * 1.5 = -0.075.
    const double a = m_dayCounter.DayCount(m_settlement, ue.front());
    const double b = m_dayCounter.DayCount(r, ue.front());
    const double regular = m_dayCounter.DayCount(firstPeriodShare().referenceStart, ue.front());
    // Nothing has accrued on a coupon date, as for the fixed-rate bond; a short first period
    // accrues from its start over the days of the regular period.
    const double accrued = (m_isExInterestDays ? -(a / regular) : (b - a) / regular) * coupon;
    return m_accruedInterestRounder ? m_accruedInterestRounder->Round(accrued) : accrued;
}

// Overridden so that a call through a base reference fails with a message instead of running an
// inherited solver.
double AmortizingBond::Yield(double) {
    KEZ_FAIL("AmortizingBond: Yield(dirtyPrice) generic solver not supported in Phase 1; use yieldFromDirtyPriceCHN");
}

} // namespace kez
