/*
 * Holds one leg of a currency swap, fixed or floating, either as bare terms or as a full leg with
 * dates, a notional and per-period figures. The template constructors turn a rate convention into
 * explicit terms by delegating step by step to a constructor that stores them. The full
 * constructors store the terms too, then build a FixedLeg or FloatingLeg and set isFullLeg. The
 * per-period questions reach that object through builtLeg() and answer with empty vectors or 0.0
 * when there is none. A floating leg with a positive payment lag takes another path:
 * PaymentDates() shifts the dates, DiscountFactors() rereads the curve at them, and PVs(),
 * CumPVs() and NPV() build on those factors.
 */
#include "kez/swaps/CurrencySwapLeg.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>

namespace kez {

namespace {

// DayCounter::NONE marks a day count the convention leaves open. A convention that fills in only
// its general fixedDayCount therefore uses it for both payment and accrual, while a specific one
// wins where it is given.
DayCounter orFallback(const DayCounter& preferred, const DayCounter& fallback) {
    return preferred.convention() == DayCounter::NONE ? fallback : preferred;
}

// A calendar of pseudo-centres only ("Added", "NONUSD" or unnamed) knows no market's holidays.
bool namesRealCentre(const Calendar& calendar) {
    // One real code is enough, even among placeholders.
    for (const std::string& code : calendar.CentreCodes())
        if (!code.empty() && code != "Added" && code != "NONUSD") return true;
    // Also the answer for a calendar without codes, so the caller falls back to its other
    // calendar.
    return false;
}

// A frequency of -1 means "take the convention's own". Any other number is cast unchecked, so the
// caller must pass a value of the Frequency enumeration.
Frequency fixedFrequencyOf(const RateConvention& c, int frequency) {
    return frequency == -1 ? c.fixedFrequency : static_cast<Frequency>(frequency);
}

// Same -1 rule as for the fixed side, read from the convention's floating frequency.
Frequency floatFrequencyOf(const RateConvention& c, int frequency) {
    return frequency == -1 ? c.floatFrequency : static_cast<Frequency>(frequency);
}

// The convention's fixing frequency wins even over a frequency the caller asks for. With a
// quarterly fixing frequency and a semi-annual request, payments and accruals become semi-annual
// while resets stay quarterly. Only without a fixing frequency do resets follow the floating
// frequency.
Frequency resetFrequencyOf(const RateConvention& c, int frequency) {
    if (c.fixingFrequency != NoFrequency) return c.fixingFrequency;
    return floatFrequencyOf(c, frequency);
}

// The pointer to member lets one helper serve the date, integer and floating-point columns alike.
// The null test sits here so that the accessors need none of their own.
template <class T>
std::vector<T> copyOrEmpty(const SwapLeg* leg, std::vector<T> SwapLeg::*member) {
    // The column is returned by value, so a caller may change its copy without touching the leg.
    return leg ? leg->*member : std::vector<T>();
}

// An empty vector sums to 0.0, which is what makes NPV() zero on a leg that was never built.
double sum(const std::vector<double>& v) {
    double s = 0.0;
    for (double x : v) s += x;
    return s;
}

} // namespace

// Folds two flags into the one code that the leg constructors take.
int ExchangePrincipalType(bool initialExchange, bool finalExchange) {
    // Must come first: with both flags set, the test below would otherwise match and the final
    // exchange would be lost.
    if (initialExchange && finalExchange) return EXCHANGE_BOTH;
    if (initialExchange) return EXCHANGE_INITIAL;
    if (finalExchange) return EXCHANGE_FINAL;
    return EXCHANGE_NONE;
}

// ------------------------------------------------------------------------------------------------
// Templates

void CurrencySwapLeg::setFixedTerms(double fixedRate, const Calendar& paymentCalendar, Frequency paymentFrequency,
                                    DateAdjusterRule paymentAdjuster, const DayCounter& paymentDays,
                                    Frequency accrualFrequency, DateAdjusterRule accrualAdjuster,
                                    const DayCounter& accrualDays, bool flag) {
    // A reference, not a copy: the assignments below write into the member itself.
    FixedLegTerms& t = fixedTerms;
    t.fixedRate = fixedRate;
    t.paymentCalendar = paymentCalendar;
    t.paymentFrequency = paymentFrequency;
    t.paymentAdjuster = paymentAdjuster;
    t.paymentDayCounter = paymentDays;
    t.accrualFrequency = accrualFrequency;
    t.accrualAdjuster = accrualAdjuster;
    t.accrualDayCounter = accrualDays;
    t.flag = flag;
    // Kept a second time outside the terms so that PaymentDateYearFracs() can use it without
    // asking whether the leg is fixed or floating.
    paymentDayCounter = paymentDays;
}

void CurrencySwapLeg::setFloatingTerms(double margin, Frequency paymentFrequency, DateAdjusterRule paymentAdjuster,
                                       const DayCounter& paymentDays, const Calendar& paymentCalendar,
                                       Frequency accrualFrequency, DateAdjusterRule resetAdjuster,
                                       const DayCounter& accrualDays, Frequency resetFrequency,
                                       const Period& indexTenor, DateAdjusterRule fixingAdjuster,
                                       const Calendar& fixingCalendar, bool fixInAdvance, int fixDaysBackward,
                                       AveragingMethod averagingMethod, const std::map<Date, double>& pastFixings) {
    // Covers only the terms that both floating constructors share. Collateral curve, its flag,
    // secondFlag and payment lag are not among them and are written separately by the template
    // constructor.
    FloatingLegTerms& t = floatingTerms;
    t.margin = margin;
    t.paymentFrequency = paymentFrequency;
    t.paymentAdjuster = paymentAdjuster;
    t.paymentDayCounter = paymentDays;
    t.paymentCalendar = paymentCalendar;
    t.accrualFrequency = accrualFrequency;
    t.resetAdjuster = resetAdjuster;
    t.accrualDayCounter = accrualDays;
    t.resetFrequency = resetFrequency;
    t.indexTenor = indexTenor;
    t.fixingAdjuster = fixingAdjuster;
    t.fixingCalendar = fixingCalendar;
    t.fixInAdvance = fixInAdvance;
    t.fixDaysBackward = fixDaysBackward;
    t.averagingMethod = averagingMethod;
    t.pastFixings = pastFixings;
    // As on the fixed side, this copy feeds PaymentDateYearFracs().
    paymentDayCounter = paymentDays;
}

// Fixed template. A fixed coupon needs no estimated rates, so the one curve given fills the
// estimation slot as well as the discount slot. No FixedLeg is built and isFullLeg is not set
// here.
CurrencySwapLeg::CurrencySwapLeg(double fixedRate, const YieldCurve& discount, const Calendar& paymentCalendar,
                                 Frequency paymentFrequency, DateAdjusterRule paymentAdjuster,
                                 const DayCounter& paymentDays, Frequency accrualFrequency,
                                 DateAdjusterRule accrualAdjuster, const DayCounter& accrualDays, bool flag)
    : fixedTerms(discount, discount), discountCurve(discount), estimationCurve(discount) {
    setFixedTerms(fixedRate, paymentCalendar, paymentFrequency, paymentAdjuster, paymentDays, accrualFrequency,
                  accrualAdjuster, accrualDays, flag);
}

// Spells out a convention as explicit terms. One frequency drives both payment and accrual, so
// each accrual period has its own payment; payment and accrual day counts fall back separately to
// the general fixed day count.
CurrencySwapLeg::CurrencySwapLeg(double fixedRate, const RateConvention& c, const YieldCurve& discount,
                                 const Calendar& paymentCalendar, int frequency, bool flag)
    : CurrencySwapLeg(fixedRate, discount, paymentCalendar, fixedFrequencyOf(c, frequency),
                      c.fixedPaymentDateAdjuster, orFallback(c.fixedPaymentDayCount, c.fixedDayCount),
                      fixedFrequencyOf(c, frequency), c.fixedResetDateAdjuster,
                      orFallback(c.fixedResetDayCount, c.fixedDayCount), flag) {}

// Looks the convention up by name and leaves the rest to the constructor above.
CurrencySwapLeg::CurrencySwapLeg(double fixedRate, const std::string& conventionName, const YieldCurve& discount,
                                 const Calendar& paymentCalendar, int frequency, bool flag)
    : CurrencySwapLeg(fixedRate, RateConvention::FindByName(conventionName), discount, paymentCalendar, frequency,
                      flag) {}

// Floating template that the convention-based constructors end in. It stores terms and curves but
// builds no FloatingLeg.
CurrencySwapLeg::CurrencySwapLeg(double margin, Frequency paymentFrequency, DateAdjusterRule paymentAdjuster,
                                 const DayCounter& paymentDays, const Calendar& paymentCalendar,
                                 Frequency accrualFrequency, DateAdjusterRule resetAdjuster,
                                 const DayCounter& accrualDays, Frequency resetFrequency, const Period& indexTenor,
                                 DateAdjusterRule fixingAdjuster, const YieldCurve& estimation,
                                 const YieldCurve& discount, const Calendar& fixingCalendar, bool fixInAdvance,
                                 int fixDaysBackward, bool secondFlag, AveragingMethod averagingMethod,
                                 const std::map<Date, double>& pastFixings,
                                 const boost::shared_ptr<FXForwardPointsCurve>& collateralCurve, bool collateralFlag,
                                 int paymentLag)
    : isFloatingLeg(true), floatingTerms(estimation, discount), discountCurve(discount), estimationCurve(estimation) {
    setFloatingTerms(margin, paymentFrequency, paymentAdjuster, paymentDays, paymentCalendar, accrualFrequency,
                     resetAdjuster, accrualDays, resetFrequency, indexTenor, fixingAdjuster, fixingCalendar,
                     fixInAdvance, fixDaysBackward, averagingMethod, pastFixings);
    // These four follow the shared setter because it does not take them. Of them, paymentLag
    // steers the code below: lagged() tests it and PaymentDates() counts it in business days.
    floatingTerms.collateralCurve = collateralCurve;
    floatingTerms.collateralFlag = collateralFlag;
    floatingTerms.secondFlag = secondFlag;
    floatingTerms.paymentLag = paymentLag;
}

// The convention's spread is in basis points and adds to the margin: a margin of 0.001 with
// marginBps 25 gives 0.001 + 0.0025 = 0.0035. The override calendar replaces only the payment
// calendar, and only if it names a real centre; fixings keep the plain calendar. A negative
// floatPaymentLag means "not given" and takes swapStartLag instead, so -1 with a start lag of 2
// gives 2, while an explicit 0 stays 0.
CurrencySwapLeg::CurrencySwapLeg(const RateConvention& c, const YieldCurve& estimation, const YieldCurve& discount,
                                 const Calendar& calendar, const std::map<Date, double>& pastFixings, int frequency,
                                 double margin, bool secondFlag,
                                 const boost::shared_ptr<FXForwardPointsCurve>& collateralCurve, bool collateralFlag,
                                 const Calendar& overrideCalendar)
    : CurrencySwapLeg(margin + c.marginBps / 10000.0, floatFrequencyOf(c, frequency), c.floatPaymentDateAdjuster,
                      orFallback(c.floatPaymentDayCount, c.floatDayCount),
                      namesRealCentre(overrideCalendar) ? overrideCalendar : calendar, floatFrequencyOf(c, frequency),
                      c.floatResetDateAdjuster, orFallback(c.floatResetDayCount, c.floatDayCount),
                      resetFrequencyOf(c, frequency), c.fixingIndexTenor, c.fixingDateAdjuster, estimation, discount,
                      calendar, c.fixInAdvance, c.fixDaysBackward, secondFlag,
                      static_cast<AveragingMethod>(c.fixingMethod), pastFixings, collateralCurve, collateralFlag,
                      c.floatPaymentLag < 0 ? c.swapStartLag : c.floatPaymentLag) {}

// Name lookup only; frequency -1 and the calendar override are resolved in the constructor above.
CurrencySwapLeg::CurrencySwapLeg(const std::string& conventionName, const YieldCurve& estimation,
                                 const YieldCurve& discount, const Calendar& calendar,
                                 const std::map<Date, double>& pastFixings, int frequency, double margin,
                                 bool secondFlag, const boost::shared_ptr<FXForwardPointsCurve>& collateralCurve,
                                 bool collateralFlag, const Calendar& overrideCalendar)
    : CurrencySwapLeg(RateConvention::FindByName(conventionName), estimation, discount, calendar, pastFixings,
                      frequency, margin, secondFlag, collateralCurve, collateralFlag, overrideCalendar) {}

// ------------------------------------------------------------------------------------------------
// Full legs

CurrencySwapLeg::CurrencySwapLeg(const Date& reference, const Date& start, const Date& maturityDate,
                                 const Date& rollDate, int payReceive, double notional_, double fixedRate,
                                 const YieldCurve& estimation, const YieldCurve& discount,
                                 const Calendar& paymentCalendar, Frequency paymentFrequency,
                                 DateAdjusterRule paymentAdjuster, const DayCounter& paymentDays,
                                 Frequency accrualFrequency, DateAdjusterRule accrualAdjuster,
                                 const DayCounter& accrualDays, bool initialExchange, bool finalExchange)
    : fixedTerms(estimation, discount), discountCurve(discount), estimationCurve(estimation) {
    // The terms are stored next to the built leg, so a full leg can be asked for its terms just
    // like a template.
    setFixedTerms(fixedRate, paymentCalendar, paymentFrequency, paymentAdjuster, paymentDays, accrualFrequency,
                  accrualAdjuster, accrualDays, false);
    // The fixed leg receives only the discount curve; the estimation curve is merely kept in the
    // terms and in this object. The two exchange flags travel as one code.
    fixedLeg = boost::make_shared<FixedLeg>(
        reference, start, maturityDate, rollDate, payReceive, notional_, fixedRate, discount, paymentCalendar,
        paymentFrequency, paymentAdjuster, paymentDays, accrualFrequency, accrualAdjuster, accrualDays, 0,
        std::vector<Date>(), std::vector<double>(), std::vector<double>(), true, false, true, true, true,
        ExchangePrincipalType(initialExchange, finalExchange), 0.0, 0, Date(), static_cast<int>(AMRT_NONE));
    // Opens builtLeg(), and with it the per-period questions, so it belongs with the creation of
    // the leg object: set without one, the accessors would still answer as if nothing had been
    // built.
    isFullLeg = true;
    // Origin for PaymentDateYearFracs() and for the factors of a lagged leg.
    referenceDate = reference;
    startDate = start;
    // Annuity() multiplies by this copy rather than by the notional inside the leg.
    notional = notional_;
    payReceiveType = payReceive;
}

CurrencySwapLeg::CurrencySwapLeg(const Date& reference, const Date& start, const Date& maturityDate,
                                 const Date& rollDate, int payReceive, double notional_, double margin,
                                 Frequency paymentFrequency, DateAdjusterRule paymentAdjuster,
                                 const DayCounter& paymentDays, const Calendar& paymentCalendar,
                                 Frequency accrualFrequency, DateAdjusterRule resetAdjuster,
                                 const DayCounter& accrualDays, Frequency resetFrequency, const Period& indexTenor,
                                 DateAdjusterRule fixingAdjuster, const YieldCurve& estimation,
                                 const YieldCurve& discount, const Calendar& fixingCalendar, bool fixInAdvance,
                                 int fixDaysBackward, AveragingMethod averagingMethod,
                                 const std::map<Date, double>& pastFixings, bool initialExchange, bool finalExchange)
    : isFloatingLeg(true), floatingTerms(estimation, discount), discountCurve(discount), estimationCurve(estimation) {
    // This constructor takes no payment lag. lagged() reads the lag from the terms on every call,
    // so it acts on the answers below and not on the leg built here.
    setFloatingTerms(margin, paymentFrequency, paymentAdjuster, paymentDays, paymentCalendar, accrualFrequency,
                     resetAdjuster, accrualDays, resetFrequency, indexTenor, fixingAdjuster, fixingCalendar,
                     fixInAdvance, fixDaysBackward, averagingMethod, pastFixings);
    // Unlike the fixed leg, this one gets both curves: estimation for its floating rates, discount
    // for present values. The margin goes in as given, since no convention is involved here to add
    // a spread.
    floatingLeg = boost::make_shared<FloatingLeg>(
        reference, start, maturityDate, rollDate, payReceive, notional_, margin, paymentFrequency, paymentAdjuster,
        paymentDays, paymentCalendar, accrualFrequency, resetAdjuster, accrualDays, resetFrequency, indexTenor,
        fixingAdjuster, estimation, discount, fixingCalendar, fixInAdvance, fixDaysBackward, averagingMethod,
        pastFixings, std::vector<Date>(), std::vector<double>(), std::vector<double>(), true, false, true, true,
        true, ExchangePrincipalType(initialExchange, finalExchange), 0.0, 0, Date(), static_cast<int>(AMRT_NONE),
        true, Continuous, DayCounter(DayCounter::Act360));
    // Together with isFloatingLeg from the initialiser list, this makes builtLeg() choose
    // floatingLeg.
    isFullLeg = true;
    referenceDate = reference;
    startDate = start;
    notional = notional_;
    payReceiveType = payReceive;
}

// ------------------------------------------------------------------------------------------------
// Per-period questions

const SwapLeg* CurrencySwapLeg::builtLeg() const {
    // Null means "nothing to report", either because this is a template or because the leg pointer
    // is empty. The leg stays owned by the shared pointer member, so callers here use the raw
    // pointer only within one call.
    if (!isFullLeg) return nullptr;
    if (isFloatingLeg) return floatingLeg.get();
    return fixedLeg.get();
}

// Zero and negative lags count as no lag, and a fixed leg is never lagged. When this is false, the
// leg's own stored dates, factors and present values are returned unchanged.
bool CurrencySwapLeg::lagged() const {
    return isFullLeg && isFloatingLeg && floatingLeg && floatingTerms.paymentLag > 0;
}

// This accessor and its neighbours return copies of columns the leg has already computed. They do
// no pricing, and the payment lag does not touch them.
std::vector<Date> CurrencySwapLeg::AccrStartDates() const { return copyOrEmpty(builtLeg(), &SwapLeg::m_accrualStartDates); }
std::vector<Date> CurrencySwapLeg::AccrEndDates() const { return copyOrEmpty(builtLeg(), &SwapLeg::m_accrualEndDates); }
std::vector<std::int32_t> CurrencySwapLeg::AccrDays() const { return copyOrEmpty(builtLeg(), &SwapLeg::m_accrualDays); }
std::vector<double> CurrencySwapLeg::AccrYearFrac() const {
    return copyOrEmpty(builtLeg(), &SwapLeg::m_accrualYearFractions);
}
std::vector<double> CurrencySwapLeg::AccrRates() const { return copyOrEmpty(builtLeg(), &SwapLeg::m_accrualRates); }
std::vector<double> CurrencySwapLeg::Payments() const { return copyOrEmpty(builtLeg(), &SwapLeg::m_payments); }
std::vector<double> CurrencySwapLeg::CFs() const { return copyOrEmpty(builtLeg(), &SwapLeg::m_cfAmounts); }
std::vector<Date> CurrencySwapLeg::CFDates() const { return copyOrEmpty(builtLeg(), &SwapLeg::m_cfDates); }
std::vector<double> CurrencySwapLeg::Notionals() const { return copyOrEmpty(builtLeg(), &SwapLeg::m_faceValues); }
std::vector<Date> CurrencySwapLeg::ResetStartDates() const {
    return copyOrEmpty(builtLeg(), &SwapLeg::m_resetStartDates);
}
std::vector<Date> CurrencySwapLeg::ResetEndDates() const { return copyOrEmpty(builtLeg(), &SwapLeg::m_resetEndDates); }
std::vector<Date> CurrencySwapLeg::ResetDates() const {
    return copyOrEmpty(builtLeg(), &SwapLeg::m_customPaymentDates);
}
std::vector<std::int32_t> CurrencySwapLeg::ResetDays() const { return copyOrEmpty(builtLeg(), &SwapLeg::m_resetDays); }
std::vector<double> CurrencySwapLeg::ResetYearFrac() const {
    return copyOrEmpty(builtLeg(), &SwapLeg::m_resetYearFractions);
}
std::vector<double> CurrencySwapLeg::ResetRates() const {
    return copyOrEmpty(builtLeg(), &SwapLeg::m_resetPeriodRates);
}

// Asks the leg's method instead of copying a column, hence its own null test in place of
// copyOrEmpty().
std::vector<double> CurrencySwapLeg::InterestPayments() const {
    const SwapLeg* leg = builtLeg();
    return leg ? leg->InterestPayments() : std::vector<double>();
}

// The four quote accessors go straight to floatingLeg, so a fixed leg answers with an empty vector
// even when it is fully built.
std::vector<Date> CurrencySwapLeg::QuoteDates() const {
    return isFullLeg && isFloatingLeg && floatingLeg ? floatingLeg->m_resetFixingDates : std::vector<Date>();
}
std::vector<Date> CurrencySwapLeg::QuoteValueDates() const {
    return isFullLeg && isFloatingLeg && floatingLeg ? floatingLeg->m_resetDates : std::vector<Date>();
}
std::vector<double> CurrencySwapLeg::QuoteRates() const {
    return isFullLeg && isFloatingLeg && floatingLeg ? floatingLeg->m_resetRates : std::vector<double>();
}
std::vector<char> CurrencySwapLeg::QuoteTypes() const {
    return isFullLeg && isFloatingLeg && floatingLeg ? floatingLeg->m_resetRateSources : std::vector<char>();
}

// Row i of the result matches row i of the leg's payment dates, which DiscountFactors() and PVs()
// rely on. With a lag of 2, a payment on a Friday moves to the following Tuesday if no holiday
// falls between.
std::vector<Date> CurrencySwapLeg::PaymentDates() const {
    const SwapLeg* leg = builtLeg();
    if (!leg) return {};
    if (!lagged()) return leg->m_paymentDates;
    std::vector<Date> dates;
    dates.reserve(leg->m_paymentDates.size());
    for (std::size_t i = 0; i < leg->m_paymentDates.size(); ++i) {
        const Date& d = leg->m_paymentDates[i];
        // The initial exchange settles on the start date; only coupons and repayments are lagged.
        if (i == 0 && floatingTerms.initialExchange) dates.push_back(d);
        else dates.push_back(floatingTerms.paymentCalendar.AddBusinessDays(d, floatingTerms.paymentLag));
    }
    return dates;
}

// Going through PaymentDates() makes the times include any lag. They run from the reference date,
// not from the start of the leg.
std::vector<double> CurrencySwapLeg::PaymentDateYearFracs() const {
    std::vector<double> out;
    for (const Date& d : PaymentDates()) out.push_back(paymentDayCounter.YearFraction(referenceDate, d));
    return out;
}

// The leg's stored factors belong to its unlagged dates, so a lagged leg needs new ones, read from
// the discount curve between the reference date and the shifted date.
std::vector<double> CurrencySwapLeg::DiscountFactors() const {
    const SwapLeg* leg = builtLeg();
    if (!leg) return {};
    if (!lagged()) return leg->m_discountFactors;
    const std::vector<Date> dates = PaymentDates();
    const std::vector<double>& legFactors = leg->m_discountFactors;
    const std::size_t n = std::min(dates.size(), legFactors.size());
    // Starting from zeros lets the loop simply skip a row that is worth nothing and still keep the
    // rows aligned with the payments.
    std::vector<double> out(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        // A flow the leg itself no longer discounts, or one already paid, is worth nothing.
        if (legFactors[i] == 0.0 || !(referenceDate < dates[i])) continue;
        // Read in the curve's own day count, as the leg's unlagged factors are: times counted
        // under the payment day counter would move every factor, not just the lagged days.
        out[i] = floatingTerms.discountCurve.DiscountFactor(referenceDate, dates[i]);
    }
    return out;
}

// Values the leg's own payments at the lagged factors; the amounts do not change, only the time of
// payment. A payment of 25,000 at a factor of 0.98 counts 24,500.
std::vector<double> CurrencySwapLeg::PVs() const {
    const SwapLeg* leg = builtLeg();
    if (!leg) return {};
    if (!lagged()) return leg->m_presentValues;
    const std::vector<double> factors = DiscountFactors();
    // The shorter column sets the length, so neither index can run past its end.
    const std::size_t n = std::min(factors.size(), leg->m_payments.size());
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = factors[i] * leg->m_payments[i];
    return out;
}

std::vector<double> CurrencySwapLeg::CumPVs() const {
    std::vector<double> out = PVs();
    // Running total in place: {10, -4, 6} becomes {10, 6, 12}, and the last entry equals NPV().
    // Starting at 1 also leaves an empty vector alone.
    for (std::size_t i = 1; i < out.size(); ++i) out[i] += out[i - 1];
    return out;
}

// Built on PVs(), so a payment lag is reflected in the result.
double CurrencySwapLeg::NPV() const { return sum(PVs()); }

double CurrencySwapLeg::CumPV() const {
    const SwapLeg* leg = builtLeg();
    return leg ? sum(leg->m_presentValues) : 0.0;
}

double CurrencySwapLeg::CumCF() const {
    const SwapLeg* leg = builtLeg();
    return leg ? sum(leg->m_cfAmounts) : 0.0;
}

// Expressed in percent of the leg's notional: present values adding up to 12,500 on a notional of
// 1,000,000 give 1.25.
double CurrencySwapLeg::Premium() const {
    const SwapLeg* leg = builtLeg();
    return leg ? 100.0 * sum(leg->m_presentValues) / leg->m_notional : 0.0;
}

// Value of a rate of 1 paid over the accrual periods: year fraction times notional times discount
// factor, summed. A quarter of 0.25 on 1,000,000 at a factor of 0.99 adds 247,500. The same
// notional is applied to every period.
double CurrencySwapLeg::Annuity() const {
    if (!isFullLeg) return 0.0;
    const std::vector<double> fractions = AccrYearFrac();
    const std::vector<double> factors = DiscountFactors();
    const std::size_t n = fractions.size(), m = factors.size();
    // An initial exchange adds a payment row ahead of the first period.
    const std::size_t k = m > n ? 1 : 0;
    double a = 0.0;
    // With four periods and five factors, k is 1, so period 0 pairs with factor 1 and the initial
    // exchange is passed over. The second bound stops the loop if there are fewer factors than
    // periods.
    for (std::size_t i = 0; i < n && i + k < m; ++i) a += fractions[i] * notional * factors[i + k];
    return a;
}

double CurrencySwapLeg::LegDuration(const SwapLeg& leg) {
    const std::vector<Date>& dates = leg.m_paymentDates;
    const std::vector<double>& pv = leg.m_presentValues;
    const std::size_t n = std::min(dates.size(), pv.size());
    if (n == 0) return 0.0;
    // The notional takes the sign of the leg's direction, so that for type -1 it adds to negative
    // present values instead of cancelling them.
    const double c = leg.m_payReceiveType == -1 ? -leg.m_notional : leg.m_notional;
    const double lastFactor = leg.m_discountFactors.empty() ? 0.0 : leg.m_discountFactors.back();
    const double G = sum(pv) + c * lastFactor;
    // G is the divisor of each weight below; without this exit a zero total would divide by zero.
    if (G == 0.0) return 0.0;
    double d = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // Only the last row carries the notional, the same amount that was added to G, so the
        // weights sum to 1.
        const double w = i + 1 == n ? pv[i] + c * lastFactor : pv[i];
        // Time runs from the leg's start date in the leg's own day count, not from the reference
        // date.
        d += leg.m_dayCounter.YearFraction(leg.m_startDate, dates[i]) * w / G;
    }
    return d;
}

double CurrencySwapLeg::Duration() const {
    const SwapLeg* leg = builtLeg();
    return leg ? LegDuration(*leg) : 0.0;
}

double CurrencySwapLeg::PV01() const {
    if (!isFullLeg) return 0.0;
    if (isFloatingLeg) return floatingLeg ? floatingLeg->DV01() : 0.0;
    return fixedLeg ? fixedLeg->DV01() : 0.0;
}

// Reads the amount the leg has already stored; nothing is recomputed for another date.
double CurrencySwapLeg::Accrued() const {
    const SwapLeg* leg = builtLeg();
    return leg ? leg->m_accruedInterest : 0.0;
}

} // namespace kez
