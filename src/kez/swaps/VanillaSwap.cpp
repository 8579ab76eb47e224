// The vanilla swap's construction from dates and conventions, its identity, and the calibration set's
// vanilla-swap row, registered when the library loads.
#include "kez/swaps/VanillaSwap.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/MarketCurveSet.hpp"
#include "kez/swaps/DatedAmount.hpp"
#include "kez/swaps/SwapTables.hpp"

namespace kez {

namespace {

// Replaces a missing compounding frequency by Continuous, but only when compounding is on. Without
// compounding the frequency passes through unchanged, even when it is 0 or NoFrequency.
Frequency continuousWhenUnset(bool compounded, Frequency frequency) {
    return compounded && (frequency == 0 || frequency == NoFrequency) ? Continuous : frequency;
}

} // namespace

// ------------------------------------------------------------------------------------------------
// Construction

VanillaSwap::VanillaSwap()
    : m_fixedLeg(boost::make_shared<FixedLeg>()), m_floatingLeg(boost::make_shared<FloatingLeg>()),
      m_paymentCalendar(boost::make_shared<Calendar>()), m_floatingCalendar(boost::make_shared<Calendar>()) {}

// Memberwise copy: the leg pointers are copied, not the legs, so the copy and the original refer
// to the same leg objects until one of them is given new legs.
VanillaSwap::VanillaSwap(const VanillaSwap& other) = default;

VanillaSwap::~VanillaSwap() = default;

// The main constructor, to which the other constructors with arguments lead. It first stores every
// argument in a member, then settles the derived settings, then builds the legs, and last fills
// the caches. The builders take their inputs from members, apart from the curves, so a setting
// assigned after the build calls would not reach the legs. The floating calendar is initialised
// from the payment calendar pointer, so the two share one object, and m_paymentCalendar must be
// declared before m_floatingCalendar in the class.
VanillaSwap::VanillaSwap(
    const Date& referenceDate, const Date& startDate, const Date& endDate, const Date& rollDate, int payReceive,
    double notional, double fixedRate, double margin, const Calendar& paymentCalendar,
    const YieldCurve& fixedDiscountCurve, Frequency fixedPaymentFrequency, DateAdjusterRule fixedPaymentDateAdjuster,
    const kez::DayCounter& fixedPaymentDayCount, Frequency fixedResetFrequency, DateAdjusterRule fixedResetDateAdjuster,
    const kez::DayCounter& fixedResetDayCount, Frequency floatPaymentFrequency,
    DateAdjusterRule floatPaymentDateAdjuster, const kez::DayCounter& floatPaymentDayCount,
    Frequency floatResetFrequency, DateAdjusterRule floatResetDateAdjuster, const kez::DayCounter& floatResetDayCount,
    Frequency fixingFrequency, const Period& fixingIndexTenor, DateAdjusterRule fixingDateAdjuster,
    const YieldCurve& floatEstimationCurve, const YieldCurve& floatDiscountCurve, const Calendar& fixingCalendar,
    bool fixInAdvance, int fixDaysBackward, int fixingMethod, const std::map<Date, double>& pastFixings,
    int fixedExchangeType, double fixedBalloon, int fixedBalloonIsRatio, const Date& fixedFirstAmortisationDate,
    int fixedAmortisationType, int floatingExchangeType, double floatingBalloon, int floatingBalloonIsRatio,
    const Date& floatingFirstAmortisationDate, int floatingAmortisationType,
    const std::vector<Date>& fixedCustomPaymentDates, const std::vector<double>& fixedInputResetRates,
    const std::vector<double>& fixedAmortisationAmounts, const std::vector<Date>& floatingCustomPaymentDates,
    const std::vector<double>& floatingInputResetRates, const std::vector<double>& floatingAmortisationAmounts,
    bool fixedEndOfMonth, bool fixedLongStub, bool fixedForward, bool fixedAdjustFirst, bool fixedAdjustLast,
    bool floatingEndOfMonth, bool floatingLongStub, bool floatingForward, bool floatingAdjustFirst,
    bool floatingAdjustLast, int fixedPaymentLag, int floatPaymentLag, bool fixedCompounding,
    Frequency fixedCompoundingFrequency, bool forwardRateCompounding, Frequency forwardRateCompoundingFrequency,
    const kez::DayCounter& fixingDayCounter)
    : m_rebuildLegsOnCurves(true), m_paymentCalendar(boost::make_shared<Calendar>(paymentCalendar)),
      m_floatingCalendar(m_paymentCalendar), m_fixedDiscountYieldCurve(fixedDiscountCurve),
      m_floatingEstimationYieldCurve(floatEstimationCurve), m_floatingDiscountYieldCurve(floatDiscountCurve) {
    m_fixedExchangeType = fixedExchangeType;
    m_floatingExchangeType = floatingExchangeType;
    if (fixedExchangeType == EXCHANGE_NONE && floatingExchangeType == EXCHANGE_NONE) {
        m_notionalExchange = m_initialExchange = m_finalExchange = false;
    } else {
        m_notionalExchange = true;
        // The initial and final flags follow the fixed leg's type alone. With EXCHANGE_INITIAL on
        // the fixed leg, the initial flag is true and the final one false, whatever the floating
        // leg uses. Each leg still receives its own exchange type when it is built.
        m_initialExchange = fixedExchangeType == EXCHANGE_BOTH || fixedExchangeType == EXCHANGE_INITIAL;
        m_finalExchange = fixedExchangeType == EXCHANGE_BOTH || fixedExchangeType == EXCHANGE_FINAL;
    }
    m_UnadjustedEndDate = endDate;
    // Set to 1 whatever the end-of-month arguments say; those reach the legs through the schedule
    // flags below.
    m_eomRule = 1;
    // The lag does not go below zero: a swap that started before the reference date gets 0, not a
    // negative difference.
    m_SwapStartLag = referenceDate <= startDate ? startDate - referenceDate : 0;
    m_fixedPaymentLag = fixedPaymentLag;
    m_floatPaymentLag = floatPaymentLag;
    m_referenceDate = referenceDate;
    m_startDate = startDate;
    m_endDate = endDate;
    m_rollDate = rollDate;
    m_payReceive = payReceive;
    m_notional = notional;
    m_fixedRate = fixedRate;
    m_floatingMargin = margin;
    m_calendar = paymentCalendar;
    m_fixedPaymentFrequency = fixedPaymentFrequency;
    m_fixedPaymentDateAdjuster = fixedPaymentDateAdjuster;
    m_fixedPaymentDayCount = fixedPaymentDayCount;
    m_fixedResetFrequency = fixedResetFrequency;
    m_fixedResetDateAdjuster = fixedResetDateAdjuster;
    m_fixedResetDayCount = fixedResetDayCount;
    m_floatPaymentFrequency = floatPaymentFrequency;
    m_floatPaymentDateAdjuster = floatPaymentDateAdjuster;
    m_floatPaymentDayCount = floatPaymentDayCount;
    m_floatResetFrequency = floatResetFrequency;
    m_floatResetDateAdjuster = floatResetDateAdjuster;
    m_floatResetDayCount = floatResetDayCount;
    m_fixingFrequency = fixingFrequency;
    m_fixingIndexTenor = fixingIndexTenor;
    m_fixingDateAdjuster = fixingDateAdjuster;
    m_fixingDayCounter = fixingDayCounter;
    m_fixedCompounding = fixedCompounding;
    // Settled here so that the rate conversions below find Continuous, not an unset frequency,
    // when compounding is on.
    m_fixedCompoundingFrequency = continuousWhenUnset(fixedCompounding, fixedCompoundingFrequency);
    m_forwardRateCompounding = forwardRateCompounding;
    m_forwardRateCompoundingFrequency = continuousWhenUnset(forwardRateCompounding, forwardRateCompoundingFrequency);
    m_fixingCalendarCopy = fixingCalendar;
    m_fixInAdvance = fixInAdvance;
    m_fixDaysBackward = fixDaysBackward;
    m_fixingMethod = fixingMethod;
    m_pastFixings = pastFixings;
    m_fixedBalloon = fixedBalloon;
    m_fixedBalloonIsRatio = fixedBalloonIsRatio;
    m_fixedFirstAmortisationDate = fixedFirstAmortisationDate;
    m_fixedAmortisationType = fixedAmortisationType;
    m_floatingBalloon = floatingBalloon;
    m_floatingBalloonIsRatio = floatingBalloonIsRatio;
    m_floatingFirstAmortisationDate = floatingFirstAmortisationDate;
    m_floatingAmortisationType = floatingAmortisationType;
    m_fixedCustomPaymentDates = fixedCustomPaymentDates;
    m_fixedInputResetRates = fixedInputResetRates;
    m_fixedAmortisationAmounts = fixedAmortisationAmounts;
    m_floatingCustomPaymentDates = floatingCustomPaymentDates;
    m_floatingInputResetRates = floatingInputResetRates;
    m_floatingAmortisationAmounts = floatingAmortisationAmounts;
    // The order is end of month, long stub, forward, adjust first, adjust last. The leg builders
    // pass these flags on by index, 0 to 4, so a change of order here must be repeated there.
    m_fixedScheduleFlags = {{fixedEndOfMonth, fixedLongStub, fixedForward, fixedAdjustFirst, fixedAdjustLast}};
    m_floatingScheduleFlags = {
        {floatingEndOfMonth, floatingLongStub, floatingForward, floatingAdjustFirst, floatingAdjustLast}};
    // Each leg accrues at its payment frequency; a different reset frequency only switches the
    // accrual day count to the payment one.
    if (floatResetFrequency != floatPaymentFrequency) {
        // Has to happen before the legs are built. buildFloatingLeg passes the payment frequency
        // in the reset position anyway, so for the leg it is the day count that makes the
        // difference; the frequency member is kept in step with what the leg uses.
        m_floatResetFrequency = floatPaymentFrequency;
        m_floatResetDayCount = floatPaymentDayCount;
    }
    if (fixedResetFrequency != fixedPaymentFrequency) {
        m_fixedResetFrequency = fixedPaymentFrequency;
        m_fixedResetDayCount = fixedPaymentDayCount;
    }
    // Readers of the schedule settings (carry and roll copies, default keys) find the legs' own.
    m_FixedFrequency = fixedPaymentFrequency;
    m_FloatingFrequency = floatPaymentFrequency;
    m_FixedAdjusterRule = fixedPaymentDateAdjuster;
    m_FloatAdjusterRule = floatPaymentDateAdjuster;
    m_FixedLastOpenday = false;
    m_FloatLastOpenday = false;
    m_IndexEstimation = true;

    // LME fixings follow the floating payment rule.
    m_legFixingRule = static_cast<int>(fixingDateAdjuster) == 6 ? floatPaymentDateAdjuster : fixingDateAdjuster;
    // buildFloatingLeg reads m_legFixingRule and m_legResetFrequency, not the fixing members
    // stored earlier, so both must be set before the leg is built.
    m_legResetFrequency = fixingFrequency;
    m_fixedDiscountCurve = boost::make_shared<YieldCurve>(fixedDiscountCurve);
    m_floatingEstimationCurve = boost::make_shared<YieldCurve>(floatEstimationCurve);
    m_floatingDiscountCurve = boost::make_shared<YieldCurve>(floatDiscountCurve);
    m_fixedLeg = buildFixedLeg(fixedDiscountCurve);
    // The floating side is the opposite of the fixed one: -1 gives 1, and any other value gives
    // -1. buildFloatingLeg works out the same expression for itself, so the two must be changed
    // together.
    m_floatingPayReceive = payReceive == -1 ? 1 : -1;
    m_floatingLeg = buildFloatingLeg(floatEstimationCurve, floatDiscountCurve);
    m_sign = m_fixedPayReceive = payReceive;
    m_SettlementDate = referenceDate;
    // Must come after both legs exist, since it copies their computed vectors.
    prefillCaches();
}

// Unpacks the terms into the main constructor by position. Many neighbouring parameters share a
// type, such as the ten schedule flags, so two swapped arguments would still compile; check the
// order against the main constructor whenever a parameter is added or moved.
VanillaSwap::VanillaSwap(const VanillaSwapTerms& t, const YieldCurve& fixedDiscountCurve,
                         const YieldCurve& floatEstimationCurve, const YieldCurve& floatDiscountCurve)
    : VanillaSwap(t.referenceDate, t.startDate, t.endDate, t.rollDate, t.payReceive, t.notional, t.fixedRate, t.margin,
                  t.paymentCalendar, fixedDiscountCurve, t.fixed.paymentFrequency, t.fixed.paymentDateAdjuster,
                  t.fixed.paymentDayCount, t.fixed.resetFrequency, t.fixed.resetDateAdjuster, t.fixed.resetDayCount,
                  t.floating.paymentFrequency, t.floating.paymentDateAdjuster, t.floating.paymentDayCount,
                  t.floating.resetFrequency, t.floating.resetDateAdjuster, t.floating.resetDayCount, t.fixingFrequency,
                  t.fixingIndexTenor, t.fixingDateAdjuster, floatEstimationCurve, floatDiscountCurve, t.fixingCalendar,
                  t.fixInAdvance, t.fixDaysBackward, t.fixingMethod, t.pastFixings, t.fixed.exchangeType,
                  t.fixed.balloon, t.fixed.balloonIsRatio, t.fixed.firstAmortisationDate, t.fixed.amortisationType,
                  t.floating.exchangeType, t.floating.balloon, t.floating.balloonIsRatio,
                  t.floating.firstAmortisationDate, t.floating.amortisationType, t.fixed.customPaymentDates,
                  t.fixed.inputResetRates, t.fixed.amortisationAmounts, t.floating.customPaymentDates,
                  t.floating.inputResetRates, t.floating.amortisationAmounts, t.fixed.endOfMonth, t.fixed.longStub,
                  t.fixed.forward, t.fixed.adjustFirst, t.fixed.adjustLast, t.floating.endOfMonth, t.floating.longStub,
                  t.floating.forward, t.floating.adjustFirst, t.floating.adjustLast, t.fixed.paymentLag,
                  t.floating.paymentLag, t.fixedCompounding, t.fixedCompoundingFrequency, t.forwardRateCompounding,
                  t.forwardRateCompoundingFrequency, t.fixingDayCounter) {}

// Compounding applies only to a fixed leg that pays once, and only when the caller gave no reset
// rates. Rates that were passed in are used as they are, even with compounding switched on.
bool VanillaSwap::fixedRateCompounds() const {
    return m_fixedPaymentFrequency == Once && m_fixedCompounding && m_fixedInputResetRates.empty();
}

// Gives the simple rate that grows as much over tau years as the compounded rate does. With a rate
// of 0.05, tau 2 and a frequency of 1, the growth is 1.05 squared less 1, or 0.1025, so the result
// is 0.05125. Continuous compounding gives (e^0.1 - 1) / 2, about 0.05259. expm1 and log1p keep
// precision when rate times time is close to zero.
double VanillaSwap::compoundedFixedRate(double rate, double tau) const {
    // Written as a negation so that a NaN tau is caught along with zero and negative ones. The
    // rate then comes back unchanged, with no division by tau.
    if (!(tau > 0.0)) return rate;
    if (m_fixedCompoundingFrequency == Continuous) return std::expm1(rate * tau) / tau;
    const double f = static_cast<double>(m_fixedCompoundingFrequency);
    // A frequency below 1 has no compounding periods to count, and 0 would divide by zero in the
    // next step, so the rate is returned as it is.
    if (!(f >= 1.0)) return rate;
    return std::expm1(f * tau * std::log1p(rate / f)) / tau;
}

// The inverse of compoundedFixedRate: it solves (1 + c / f)^(f tau) = 1 + simpleRate * tau for c.
// A simple rate of 0.05125 over 2 years at frequency 1 gives 1.1025, whose square root less 1 is
// 0.05. Its guards match those of the forward function, so a rate passed through unchanged there
// is passed through unchanged here too. The logarithm needs simpleRate * tau to be above -1.
double VanillaSwap::uncompoundedFixedRate(double simpleRate, double tau) const {
    if (!(tau > 0.0)) return simpleRate;
    if (m_fixedCompoundingFrequency == Continuous) return std::log1p(simpleRate * tau) / tau;
    const double f = static_cast<double>(m_fixedCompoundingFrequency);
    if (!(f >= 1.0)) return simpleRate;
    return f * std::expm1(std::log1p(simpleRate * tau) / (f * tau));
}

// Builds the leg once, and a second time when the fixed rate compounds. The compounded rate
// depends on the accrual year fractions, which are known only after a first leg has worked out its
// schedule.
FixedLegPtr VanillaSwap::buildFixedLeg(const YieldCurve& discountCurve) const {
    // Everything except the rates comes from the members and the given curve, so both builds use
    // the same schedule inputs and differ only in their rates. The payment frequency is passed in
    // the reset position as well, which makes the leg accrue by payment period.
    const auto build = [&](const std::vector<double>& rates) {
        return boost::make_shared<FixedLeg>(
            m_referenceDate, m_startDate, m_endDate, m_rollDate, m_payReceive, m_notional, m_fixedRate, discountCurve,
            m_calendar, m_fixedPaymentFrequency, m_fixedPaymentDateAdjuster, m_fixedPaymentDayCount,
            m_fixedPaymentFrequency, m_fixedResetDateAdjuster, m_fixedResetDayCount, 0, m_fixedCustomPaymentDates,
            rates, m_fixedAmortisationAmounts, m_fixedScheduleFlags[0], m_fixedScheduleFlags[1],
            m_fixedScheduleFlags[2], m_fixedScheduleFlags[3], m_fixedScheduleFlags[4], m_fixedExchangeType,
            m_fixedBalloon, m_fixedBalloonIsRatio, m_fixedFirstAmortisationDate, m_fixedAmortisationType);
    };
    FixedLegPtr leg = build(m_fixedInputResetRates);
    if (!fixedRateCompounds()) return leg;
    // A zero-coupon fixed leg pays N((1 + c / f)^(f t) - 1), N(e^(c t) - 1) when continuous: the leg
    // pays simple interest on the rate of the same growth.
    std::vector<double> rates;
    rates.reserve(leg->m_accrualYearFractions.size());
    // One rate for each accrual period, each converted with that period's own length, since the
    // same compounded rate gives a different simple rate over a different time.
    for (double tau : leg->m_accrualYearFractions) rates.push_back(compoundedFixedRate(m_fixedRate, tau));
    // The new rates are used only if there is exactly one for each accrual rate the leg holds.
    // Otherwise the first leg is kept, with the fixed rate not compounded.
    if (rates.size() != leg->m_accrualRates.size()) return leg;
    return build(rates);
}

// Builds the floating leg on the opposite side of the fixed one, from the stored settings and the
// two curves given. Forward-rate compounding is handed to the leg as a flag and a frequency, so
// unlike the fixed leg this one needs no second build.
FloatingLegPtr VanillaSwap::buildFloatingLeg(const YieldCurve& estimationCurve,
                                             const YieldCurve& discountCurve) const {
    return boost::make_shared<FloatingLeg>(
        m_referenceDate, m_startDate, m_endDate, m_rollDate, m_payReceive == -1 ? 1 : -1, m_notional,
        m_floatingMargin, m_floatPaymentFrequency, m_floatPaymentDateAdjuster, m_floatPaymentDayCount, m_calendar,
        m_floatPaymentFrequency, m_floatResetDateAdjuster, m_floatResetDayCount, m_legResetFrequency,
        m_fixingIndexTenor, m_legFixingRule, estimationCurve, discountCurve, m_fixingCalendarCopy, m_fixInAdvance,
        m_fixDaysBackward, static_cast<AveragingMethod>(m_fixingMethod), m_pastFixings, m_floatingCustomPaymentDates,
        m_floatingInputResetRates, m_floatingAmortisationAmounts, m_floatingScheduleFlags[0],
        m_floatingScheduleFlags[1], m_floatingScheduleFlags[2], m_floatingScheduleFlags[3],
        m_floatingScheduleFlags[4], m_floatingExchangeType, m_floatingBalloon, m_floatingBalloonIsRatio,
        m_floatingFirstAmortisationDate, m_floatingAmortisationType, m_forwardRateCompounding,
        m_forwardRateCompoundingFrequency, m_fixingDayCounter);
}

// Copies the results the legs worked out while being built into the swap's own cache members. The
// caches are a snapshot: a leg that is changed or replaced later does not update them.
void VanillaSwap::prefillCaches() {
    const FixedLeg& x = *m_fixedLeg;
    const FloatingLeg& f = *m_floatingLeg;
    // Neither leg builder passes a payment lag on, so the legs' payment dates, discount factors
    // and present values hold only for a swap without lags. A lag on either leg leaves these
    // caches unfilled for both legs.
    if (m_fixedPaymentLag == 0 && m_floatPaymentLag == 0) {
        m_fixedPaymentDates = x.m_paymentDates;
        m_fixedDiscountFactors = x.m_discountFactors;
        m_fixedPVs = x.m_presentValues;
        m_floatingPaymentDates = f.m_paymentDates;
        m_floatingDiscountFactors = f.m_discountFactors;
        m_floatingPVs = f.m_presentValues;
    }
    // From here on the copies are made with or without a lag, because accrual periods, rates and
    // payment amounts do not depend on the day the payment is made.
    m_fixedAccrStartDates = x.m_accrualStartDates;
    m_fixedAccrEndDates = x.m_accrualEndDates;
    m_fixedAccrDays = x.m_accrualDays;
    m_fixedAccrYearFracs = x.m_accrualYearFractions;
    m_fixedAccrRates = x.m_accrualRates;
    m_fixedPayments = x.m_payments;
    m_floatingAccrStartDates = f.m_accrualStartDates;
    m_floatingAccrEndDates = f.m_accrualEndDates;
    m_floatingAccrDays = f.m_accrualDays;
    m_floatingAccrYearFracs = f.m_accrualYearFractions;
    m_floatingAccrRates = f.m_accrualRates;
    m_floatingPayments = f.m_payments;
    // The fixed leg's reset dates are simply its reset start dates, so two caches share one
    // source. The floating leg keeps separate vectors for the two.
    m_fixedResetDates = x.m_resetStartDates;
    m_fixedResetStartDates = x.m_resetStartDates;
    m_fixedResetEndDates = x.m_resetEndDates;
    m_fixedResetDays = x.m_resetDays;
    m_fixedResetYearFracs = x.m_resetYearFractions;
    m_fixedResetRates = x.m_resetPeriodRates;
    m_floatingResetDates = f.m_resetDates;
    m_floatingResetStartDates = f.m_resetStartDates;
    m_floatingResetEndDates = f.m_resetEndDates;
    m_floatingResetDays = f.m_resetDays;
    m_floatingResetYearFracs = f.m_resetYearFractions;
    m_floatingResetRates = f.m_resetPeriodRates;
    // The quote caches are a second view of the floating resets: the quote date is the fixing
    // date, and the value date is the same reset date already copied to m_floatingResetDates.
    m_floatingQuoteDates = f.m_resetFixingDates;
    m_floatingQuoteValueDates = f.m_resetDates;
    m_floatingQuoteRates = f.m_resetRates;
    m_floatingQuoteTypes = f.m_resetRateSources;
}

namespace {

// Holds the settings of a rate convention that have a fallback, after the fallback has been
// applied.
struct ConventionTerms {
    kez::DayCounter fixedPaymentDc, fixedResetDc, floatPaymentDc, floatResetDc;
    Frequency fixingFrequency;
    int fixedLag, floatLag;
    bool forwardCompounding;
    Frequency forwardFrequency;
};

// Fills in what a convention leaves open. It depends on nothing but its argument, so calling it
// repeatedly for one convention gives the same terms each time.
ConventionTerms resolve(const RateConvention& c) {
    ConventionTerms t;
    // NONE stands for a day count that was not given. The payment and reset day counts of each leg
    // fall back separately to that leg's general day count, so one can be set without the other.
    t.fixedPaymentDc = c.fixedPaymentDayCount.convention() == DayCounter::NONE ? c.fixedDayCount
                                                                               : c.fixedPaymentDayCount;
    t.fixedResetDc = c.fixedResetDayCount.convention() == DayCounter::NONE ? c.fixedDayCount : c.fixedResetDayCount;
    t.floatPaymentDc = c.floatPaymentDayCount.convention() == DayCounter::NONE ? c.floatDayCount
                                                                               : c.floatPaymentDayCount;
    t.floatResetDc = c.floatResetDayCount.convention() == DayCounter::NONE ? c.floatDayCount : c.floatResetDayCount;
    t.fixingFrequency = c.fixingFrequency == NoFrequency ? c.floatFrequency : c.fixingFrequency;
    // A negative lag means not given and takes the swap's start lag: -1 with a start lag of 2
    // gives 2. A lag of 0 is a real setting and is kept.
    t.fixedLag = c.fixedPaymentLag < 0 ? c.swapStartLag : c.fixedPaymentLag;
    t.floatLag = c.floatPaymentLag < 0 ? c.swapStartLag : c.floatPaymentLag;
    // The flag and the frequency are taken as a pair, and the frequency decides which pair. If the
    // forward-rate frequency is NoFrequency, both come from the floating compounding settings, and
    // forwardRateCompounding is not looked at even when it is true.
    if (c.forwardRateCompoundingFrequency == NoFrequency) {
        t.forwardCompounding = c.floatCompounding;
        t.forwardFrequency = c.floatCompoundingFrequency;
    } else {
        t.forwardCompounding = c.forwardRateCompounding;
        t.forwardFrequency = c.forwardRateCompoundingFrequency;
    }
    return t;
}

// Moves the start by the convention's start lag in business days when spotLag is set; otherwise
// the given date is used as it is.
Date tenorStart(const Date& startDate, const RateConvention& c, const Calendar& calendar, bool spotLag) {
    return spotLag ? calendar.AddBusinessDays(startDate, c.swapStartLag) : startDate;
}

Date tenorEnd(const Date& startDate, const Period& tenor, const RateConvention& c, const Calendar& calendar,
              bool spotLag) {
    // The tenor runs from the shifted start, not from the date passed in. With a start lag of 2
    // and spotLag set, a five-year tenor is counted from two business days later. Callers must
    // therefore pass the unshifted date, or the lag is applied twice.
    const Date s = tenorStart(startDate, c, calendar, spotLag);
    // The date rule differs by case: Actual when the start was shifted, the convention's fixed
    // payment rule when it was not.
    return spotLag ? calendar.AddPeriod(s, tenor, Actual, false, false)
                   : calendar.AddPeriod(s, tenor, c.fixedPaymentDateAdjuster, false, false);
}

} // namespace

// Expands a convention into the full argument list. The margin comes in basis points, so 25
// becomes 0.0025. One calendar serves both payments and fixings, there is no notional exchange,
// and no custom dates, rates or amortisation amounts are given. Each leg gets the same frequency
// for payment and reset, so the main constructor does not replace the reset day counts that
// resolve chose. resolve is called once per argument, as a delegating initialiser has no place for
// a local variable.
VanillaSwap::VanillaSwap(const Date& referenceDate, const Date& startDate, const Date& endDate, const Date& rollDate,
                         int payReceive, RateConvention c, double fixedRate, double notional,
                         const YieldCurve& fixedDiscountCurve, const YieldCurve& floatEstimationCurve,
                         const YieldCurve& floatDiscountCurve, Calendar calendar,
                         const std::map<Date, double>& pastFixings)
    : VanillaSwap(referenceDate, startDate, endDate, rollDate, payReceive, notional, fixedRate, c.marginBps / 10000.0,
                  calendar, fixedDiscountCurve, c.fixedFrequency, c.fixedPaymentDateAdjuster, resolve(c).fixedPaymentDc,
                  c.fixedFrequency, c.fixedResetDateAdjuster, resolve(c).fixedResetDc, c.floatFrequency,
                  c.floatPaymentDateAdjuster, resolve(c).floatPaymentDc, c.floatFrequency, c.floatResetDateAdjuster,
                  resolve(c).floatResetDc, resolve(c).fixingFrequency, c.fixingIndexTenor, c.fixingDateAdjuster,
                  floatEstimationCurve, floatDiscountCurve, calendar, c.fixInAdvance, c.fixDaysBackward, c.fixingMethod,
                  pastFixings, EXCHANGE_NONE, 0.0, 0, Date(), 0, EXCHANGE_NONE, 0.0, 0, Date(), 0, {}, {}, {}, {}, {},
                  {}, true, false, true, true, true, true, false, true, true, true, resolve(c).fixedLag,
                  resolve(c).floatLag, c.fixedCompounding, c.fixedCompoundingFrequency, resolve(c).forwardCompounding,
                  resolve(c).forwardFrequency, c.fixingDayCounter) {}

// Uses the start date as the roll date.
VanillaSwap::VanillaSwap(const Date& referenceDate, const Date& startDate, const Date& endDate, int payReceive,
                         RateConvention c, double fixedRate, double notional, const YieldCurve& fixedDiscountCurve,
                         const YieldCurve& floatEstimationCurve, const YieldCurve& floatDiscountCurve,
                         Calendar calendar, const std::map<Date, double>& pastFixings)
    : VanillaSwap(referenceDate, startDate, endDate, startDate, payReceive, c, fixedRate, notional,
                  fixedDiscountCurve, floatEstimationCurve, floatDiscountCurve, calendar, pastFixings) {}

// Turns a start and a tenor into two dates. Both helpers receive the original start date, and each
// applies the lag itself, so the start and the end rest on the same shifted date. The roll date is
// used exactly as the caller gives it.
VanillaSwap::VanillaSwap(const Date& referenceDate, const Date& startDate, const Period& tenor,
                         const Date& rollDate, int payReceive, RateConvention c, double fixedRate, double notional,
                         const YieldCurve& fixedDiscountCurve, const YieldCurve& floatEstimationCurve,
                         const YieldCurve& floatDiscountCurve, Calendar calendar, bool spotLag,
                         const std::map<Date, double>& pastFixings)
    : VanillaSwap(referenceDate, tenorStart(startDate, c, calendar, spotLag),
                  tenorEnd(startDate, tenor, c, calendar, spotLag), rollDate, payReceive, c, fixedRate, notional,
                  fixedDiscountCurve, floatEstimationCurve, floatDiscountCurve, calendar, pastFixings) {}

// The roll date is the shifted start, so it agrees with the start the swap ends up with. The start
// itself is passed on unshifted, because the next constructor applies the lag.
VanillaSwap::VanillaSwap(const Date& referenceDate, const Date& startDate, const Period& tenor, int payReceive,
                         RateConvention c, double fixedRate, double notional, const YieldCurve& fixedDiscountCurve,
                         const YieldCurve& floatEstimationCurve, const YieldCurve& floatDiscountCurve,
                         Calendar calendar, bool spotLag, const std::map<Date, double>& pastFixings)
    : VanillaSwap(referenceDate, startDate, tenor, tenorStart(startDate, c, calendar, spotLag), payReceive, c,
                  fixedRate, notional, fixedDiscountCurve, floatEstimationCurve, floatDiscountCurve, calendar,
                  spotLag, pastFixings) {}

// ------------------------------------------------------------------------------------------------
// Identity

const std::type_info& VanillaSwap::GetTypeInfo() const { return typeid(VanillaSwap); }

// The long form is a literal, not the result of typeid, whose name text differs between compilers.
std::string VanillaSwap::className(bool shortForm) const {
    return shortForm ? "VanillaSwap" : "class kez::VanillaSwap";
}

// ------------------------------------------------------------------------------------------------
// The calibration set's vanilla-swap row

namespace {

// The constant exists for its initialiser, which runs during static initialisation and registers
// the row without anyone calling it. The order of static initialisation across source files is not
// fixed, so the lambda should not come to rely on global objects defined elsewhere.
const bool kVanillaRowRegistered = [] {
    CalibrationSet::VanillaSwapRow row;
    // Gives a null pointer when the instrument is not a VanillaSwap, so the result also tells
    // whether this row fits the instrument.
    row.cast = [](const CalibrationInstrumentPtr& i) { return boost::dynamic_pointer_cast<VanillaSwap>(i); };
    row.asInstrument = [](const VanillaSwapPtr& s) { return CalibrationInstrumentPtr(s); };
    row.deepCopy = [](const VanillaSwapPtr& s) { return CalibrationInstrumentPtr(s->Clone()); };
    // A payment frequency of 0 on the leg counts as not set, and the swap's own m_FixedFrequency
    // is used in its place. The leg pointer must not be null; the default constructor meets this
    // by creating empty legs.
    row.fixedSetting = [](const VanillaSwap& s) { return s.m_fixedLeg->m_paymentFrequency ? s.m_fixedLeg->m_paymentFrequency : static_cast<int>(s.m_FixedFrequency); };
    row.startLag = [](const VanillaSwap& s) { return s.m_SwapStartLag; };
    CalibrationSet::RegisterVanillaSwapRow(row);
    return true;
}();

} // namespace

} // namespace kez
