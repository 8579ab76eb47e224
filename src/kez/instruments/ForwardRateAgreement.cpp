/*
 * Builds a forward-rate agreement from a near-far label, prices it on an estimation and a discount
 * curve, and works out its sensitivities to dates on those curves. The two full constructors
 * settle the dates once, and the valuation methods only read them. The forward rate runs from the
 * start to m_rateEndDate but accrual runs to m_calculationEndDate, and calendar adjustment can set
 * the two apart. m_mid is strike, yield and quote in one, so Bump moves the price as well as the
 * quote.
 */
#include "kez/instruments/ForwardRateAgreement.hpp"

#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace kez {

namespace {

// The two parts of a near-far label; an empty text between separators counts as a part.
std::pair<std::string, std::string> splitLabel(const std::string& label) {
    // Starting with one empty part makes n separators give n + 1 parts: "1m-4m" gives two, while
    // "1m" gives one and is refused.
    std::vector<std::string> parts(1);
    for (char c : label) {
        if (c == '-')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    if (parts.size() != 2) KEZ_FAIL("Need a label of the form 1m-4m for FRA instruments");
    return {parts[0], parts[1]};
}

// Takes the pointer by reference, so a default calendar made here stays with the instrument whose
// member was passed.
Calendar& calendarOf(boost::shared_ptr<Calendar>& calendar) {
    if (!calendar) calendar.reset(new Calendar());
    return *calendar;
}

} // namespace

ForwardRateAgreement::ForwardRateAgreement() : m_paymentCalendar(new Calendar()) {}

ForwardRateAgreement::ForwardRateAgreement(const Date& settlement, const Date& calculationStart,
                                           const Date& calculationEnd, const Period& rateTenor,
                                           const std::string& label, double mid, const kez::DayCounter& dayCounter,
                                           boost::shared_ptr<Calendar> paymentCalendar, int endOfMonthFlags,
                                           DateAdjusterRule rule, bool businessDays, bool upfrontPayment,
                                           double notional)
    : m_mid(mid), m_notional(notional), m_settlementDate(settlement), m_calculationStartDate(calculationStart),
      m_calculationEndDate(calculationEnd), m_rateTenor(rateTenor), m_isUpfrontPayment(upfrontPayment),
      m_paymentCalendar(std::move(paymentCalendar)), m_dayCounter(dayCounter) {
    const auto [near, far] = splitLabel(label);
    // "1m-4m" is stored as "1mx4m". The stored form has no '-', so splitLabel would refuse it.
    m_label = near + "x" + far;
    // The rate end comes from the rate tenor, not from the calculation end handed in, so the two
    // may differ.
    m_rateEndDate =
        calendarOf(m_paymentCalendar)
            .AdvanceAdjusted(m_calculationStartDate, m_rateTenor, rule, (endOfMonthFlags & 1) != 0, businessDays);
    m_paymentDate = m_isUpfrontPayment ? m_calculationStartDate : m_calculationEndDate;
}

ForwardRateAgreement::ForwardRateAgreement(const Date& settlement, const std::string& label, double mid,
                                           const kez::DayCounter& dayCounter,
                                           boost::shared_ptr<Calendar> paymentCalendar, unsigned endOfMonthFlags,
                                           bool fromSettlement, DateAdjusterRule rule, bool businessDays,
                                           bool upfrontPayment, double notional)
    : m_mid(mid), m_notional(notional), m_settlementDate(settlement), m_isUpfrontPayment(upfrontPayment),
      m_paymentCalendar(std::move(paymentCalendar)), m_dayCounter(dayCounter) {
    const auto [nearText, farText] = splitLabel(label);
    const Period nearTenor(nearText);
    const Period farTenor(farText);
    // Lengths can be subtracted only in one unit: "1m-4m" leaves a rate tenor of 3 in the unit of
    // the far part.
    if (nearTenor.units() != farTenor.units()) KEZ_FAIL("Can only add 2 periods with the same unit");
    m_rateTenor = Period(farTenor.length() - nearTenor.length(), farTenor.units());
    m_label = nearText + "x" + farText;
    const bool endOfMonth = (endOfMonthFlags & 2u) != 0;
    Calendar& calendar = calendarOf(m_paymentCalendar);
    // The start and the calculation end are adjusted by ModifiedFollowing whatever the rule
    // argument says; that rule applies to the rate end alone.
    m_calculationStartDate =
        calendar.Adjust(calendar.Advance(settlement, nearTenor, endOfMonth, businessDays), ModifiedFollowing);
    // The two routes differ once the start has been moved. For 1m-4m from 15 January with the
    // start moved to 16 February, counting from settlement leads to 15 May and counting from the
    // start to 16 May, before adjustment.
    const Date endBase = fromSettlement
                             ? calendar.Advance(settlement, farTenor, endOfMonth, businessDays)
                             : calendar.Advance(m_calculationStartDate, m_rateTenor, endOfMonth, businessDays);
    m_calculationEndDate = calendar.Adjust(endBase, ModifiedFollowing);
    m_rateEndDate = calendar.AdvanceAdjusted(m_calculationStartDate, m_rateTenor, rule, endOfMonth, businessDays);
    m_paymentDate = m_isUpfrontPayment ? m_calculationStartDate : m_calculationEndDate;
}

// The virtual bases are named because this class, when most derived, constructs them; left out,
// they would be default-constructed and lose the values of other. The calendar is shared with
// other, not cloned.
ForwardRateAgreement::ForwardRateAgreement(const ForwardRateAgreement& other)
    : ObjectInterface(other), PriceableObject(other), CalibrationInstrument(other), m_mid(other.m_mid),
      m_notional(other.m_notional), m_settlementDate(other.m_settlementDate), m_paymentDate(other.m_paymentDate),
      m_calculationStartDate(other.m_calculationStartDate), m_calculationEndDate(other.m_calculationEndDate),
      m_rateEndDate(other.m_rateEndDate), m_rateTenor(other.m_rateTenor), m_isUpfrontPayment(other.m_isUpfrontPayment),
      m_paymentCalendar(other.m_paymentCalendar), m_dayCounter(other.m_dayCounter), m_label(other.m_label) {}

ForwardRateAgreement::~ForwardRateAgreement() = default;

const std::type_info& ForwardRateAgreement::GetTypeInfo() const { return typeid(*this); }

std::string ForwardRateAgreement::className(bool shortForm) const {
    return shortForm ? "ForwardRateAgreement" : "class kez::ForwardRateAgreement";
}

// Only the first two curves count; the other two and the number are ignored.
double ForwardRateAgreement::Price(const Curve& c0, const Curve& c1, const Curve&, const Curve&, double) {
    return Price(c0, c1);
}

// With F 3%, m_mid 2.5%, notional 1,000,000, tau 0.25 and P 0.99 the value is 1,237.50. Upfront
// payment divides by 1 + 0.25 * 0.03 = 1.0075, which with the same P gives about 1,228.29.
double ForwardRateAgreement::Price(const Curve& estimation, const Curve& discount) {
    const double F = estimation->ForwardRate(m_calculationStartDate, m_rateEndDate, m_dayCounter, false, NoFrequency);
    const double tau = m_dayCounter.YearFraction(m_calculationStartDate, m_calculationEndDate);
    const double P = discount->DiscountFactor(m_settlementDate, m_paymentDate);
    double value = (F - m_mid) * m_notional * tau * P;
    if (m_isUpfrontPayment) value *= 1.0 / (1.0 + tau * F);
    return value;
}

// Selector 0 gives entries for the estimation curve c1, selector 1 for the discount curve c2;
// another selector gives an empty map.
std::map<Date, double> ForwardRateAgreement::dNPVdZ(const Curve& c1, const Curve& c2, const Curve&, const Curve&,
                                                    double, int selector) {
    std::map<Date, double> out;
    if (selector == 0) {
        const Date& r = c1->m_referenceDate;
        const double P = c2->DiscountFactor(m_paymentDate);
        const double F = c1->ForwardRate(m_calculationStartDate, m_rateEndDate, m_dayCounter, false, NoFrequency);
        const double tau1 = m_dayCounter.YearFraction(m_calculationStartDate, m_calculationEndDate);
        const double tau2 = m_calculationEndDate == m_rateEndDate
                                ? tau1
                                : m_dayCounter.YearFraction(m_calculationStartDate, m_rateEndDate);
        // Rescales from the rate period to the accrual period: 0.25 over 0.26 gives about 0.96. A
        // rate period of zero length gives 0 instead of a division by zero.
        const double w = tau2 == 0.0 ? 0.0 : tau1 / tau2;
        const double f = (1.0 + tau2 * F) * P * m_notional * w;
        // A higher zero rate at the start lowers the forward and one at the end raises it, hence
        // the opposite signs. Dates 90 and 180 days after r give about -0.247 f and +0.493 f.
        out[m_calculationStartDate] = static_cast<double>(r - m_calculationStartDate) / 365.0 * f;
        out[m_rateEndDate] = static_cast<double>(m_rateEndDate - r) / 365.0 * f;
    } else if (selector == 1) {
        const Date& r = c2->m_referenceDate;
        // A discount factor exp(-z t) has the derivative -t times itself, so the price is simply
        // scaled: a payment 365 days after r gives minus the price.
        out[m_paymentDate] = -static_cast<double>(m_paymentDate - r) / 365.0 * Price(c1, c2);
    }
    return out;
}

void ForwardRateAgreement::Bump(double size) { m_mid += size; }
double ForwardRateAgreement::yield() { return m_mid; }
// For an upfront agreement this is the start of the period, not its end.
Date ForwardRateAgreement::EndDate() { return m_paymentDate; }

Date ForwardRateAgreement::LastRelevantDate(bool baseEstimation, bool baseDiscount, bool, bool) {
    // Estimation is tested first, so when both base curves are being built the rate end is
    // returned.
    if (baseEstimation) return m_rateEndDate;
    if (baseDiscount) return m_paymentDate;
    KEZ_FAIL("Can't retreive a last relevant date for a FRA if no curve is being bootstrapped.");
}

std::string ForwardRateAgreement::Label() { return m_label; }
double ForwardRateAgreement::Quote() { return m_mid; }

std::vector<std::string> ForwardRateAgreement::ValuationCurveKeys() {
    return {GetAttribute("yc_baseest"),
            GetAttribute("yc_basedisc"),
            GetAttribute("yc_termest"),
            GetAttribute("yc_termdisc"),
            "",
            ""};
}

} // namespace kez
