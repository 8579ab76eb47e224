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

Frequency continuousWhenUnset(bool compounded, Frequency frequency) {
    return compounded && (frequency == 0 || frequency == NoFrequency) ? Continuous : frequency;
}

// A floating leg built on a ready schedule ends with the same conventions whoever builds it.
FloatingLegPtr scheduleFloatingLeg(const Date& reference, const Schedule& schedule, int payReceive,
                                   const std::vector<double>& notionals, const DayCounter& dayCounter,
                                   const std::vector<double>& margins, bool useIndexEstimation,
                                   const boost::shared_ptr<Calendar>& fixingCalendar,
                                   const std::vector<Period>& tenors, int paymentType, double firstFixing,
                                   double secondFixing, bool notionalExchange, int compoundingFrequency, int eomRule,
                                   bool lastOpenday, bool fixingInAdvance, int daysBackward, int daysForward,
                                   const boost::shared_ptr<Calendar>& calendarBackward,
                                   const boost::shared_ptr<Calendar>& calendarForward, bool initialExchange,
                                   bool finalExchange) {
    return boost::make_shared<FloatingLeg>(
        reference, schedule, payReceive, notionals, dayCounter, margins, useIndexEstimation, fixingCalendar, tenors,
        paymentType, firstFixing, secondFixing, notionalExchange, compoundingFrequency, eomRule, std::vector<double>(),
        static_cast<int>(NoFrequency), lastOpenday, fixingInAdvance, daysBackward, daysForward, calendarBackward,
        calendarForward, initialExchange, finalExchange, static_cast<CompoundingType>(5), STUB_NONE,
        STUBRATE_CLOSEST, ModifiedFollowing, false, true, Continuous, DayCounter(DayCounter::Act360));
}

Schedule legSchedule(const Date& start, const Date& end, Frequency frequency, const Calendar& calendar,
                     DateAdjusterRule rule, bool endOfMonth, bool forward, bool lastOpenday) {
    return Schedule(start, end, frequency, calendar, rule, endOfMonth, false, forward, lastOpenday, true, true, Date(),
                    false);
}

const char* const kNotPriced = "Error: vanilla swap could not be priced";
const char* const kCurvesNotSet = "Error: Not all required valuation curves have been set for vanilla swap object";

} // namespace

// ------------------------------------------------------------------------------------------------
// Construction

VanillaSwap::VanillaSwap()
    : m_fixedLeg(boost::make_shared<FixedLeg>()), m_floatingLeg(boost::make_shared<FloatingLeg>()),
      m_paymentCalendar(boost::make_shared<Calendar>()), m_floatingCalendar(boost::make_shared<Calendar>()) {}

VanillaSwap::VanillaSwap(const VanillaSwap& other) = default;

VanillaSwap::~VanillaSwap() = default;

VanillaSwap::VanillaSwap(
    const Date& a1, const Date& a2, const Date& a3, const Date& a4, int a5, double a6, double a7, double a8,
    const Calendar& a9, const YieldCurve& a10, Frequency a11, DateAdjusterRule a12, const kez::DayCounter& a13,
    Frequency a14, DateAdjusterRule a15, const kez::DayCounter& a16, Frequency a17, DateAdjusterRule a18,
    const kez::DayCounter& a19, Frequency a20, DateAdjusterRule a21, const kez::DayCounter& a22, Frequency a23,
    const Period& a24, DateAdjusterRule a25, const YieldCurve& a26, const YieldCurve& a27, const Calendar& a28,
    bool a29, int a30, int a31, const std::map<Date, double>& a32, int a33, double a34, int a35, const Date& a36,
    int a37, int a38, double a39, int a40, const Date& a41, int a42, const std::vector<Date>& a43,
    const std::vector<double>& a44, const std::vector<double>& a45, const std::vector<Date>& a46,
    const std::vector<double>& a47, const std::vector<double>& a48, bool a49, bool a50, bool a51, bool a52, bool a53,
    bool a54, bool a55, bool a56, bool a57, bool a58, int a59, int a60, bool a61, Frequency a62, bool a63,
    Frequency a64, const kez::DayCounter& a65)
    : m_rebuildLegsOnCurves(true), m_paymentCalendar(boost::make_shared<Calendar>(a9)),
      m_floatingCalendar(m_paymentCalendar), m_fixedDiscountYieldCurve(a10),
      m_floatingEstimationYieldCurve(a26), m_floatingDiscountYieldCurve(a27) {
    m_fixedExchangeType = a33;
    m_floatingExchangeType = a38;
    if (a33 == EXCHANGE_NONE && a38 == EXCHANGE_NONE) {
        m_notionalExchange = m_initialExchange = m_finalExchange = false;
    } else {
        m_notionalExchange = true;
        m_initialExchange = a33 == EXCHANGE_BOTH || a33 == EXCHANGE_INITIAL;
        m_finalExchange = a33 == EXCHANGE_BOTH || a33 == EXCHANGE_FINAL;
    }
    m_UnadjustedEndDate = a3;
    m_eomRule = 1;
    m_SwapStartLag = a1 <= a2 ? a2 - a1 : 0;
    m_fixedPaymentLag = a59;
    m_floatPaymentLag = a60;
    m_referenceDate = a1;
    m_startDate = a2;
    m_endDate = a3;
    m_rollDate = a4;
    m_payReceive = a5;
    m_notional = a6;
    m_fixedRate = a7;
    m_floatingMargin = a8;
    m_calendar = a9;
    m_fixedPaymentFrequency = a11;
    m_fixedPaymentDateAdjuster = a12;
    m_fixedPaymentDayCount = a13;
    m_fixedResetFrequency = a14;
    m_fixedResetDateAdjuster = a15;
    m_fixedResetDayCount = a16;
    m_floatPaymentFrequency = a17;
    m_floatPaymentDateAdjuster = a18;
    m_floatPaymentDayCount = a19;
    m_floatResetFrequency = a20;
    m_floatResetDateAdjuster = a21;
    m_floatResetDayCount = a22;
    m_fixingFrequency = a23;
    m_fixingIndexTenor = a24;
    m_fixingDateAdjuster = a25;
    m_fixingDayCounter = a65;
    m_fixedCompounding = a61;
    m_fixedCompoundingFrequency = continuousWhenUnset(a61, a62);
    m_forwardRateCompounding = a63;
    m_forwardRateCompoundingFrequency = continuousWhenUnset(a63, a64);
    m_fixingCalendarCopy = a28;
    m_fixInAdvance = a29;
    m_fixDaysBackward = a30;
    m_fixingMethod = a31;
    m_pastFixings = a32;
    m_fixedBalloon = a34;
    m_fixedBalloonIsRatio = a35;
    m_fixedFirstAmortisationDate = a36;
    m_fixedAmortisationType = a37;
    m_floatingBalloon = a39;
    m_floatingBalloonIsRatio = a40;
    m_floatingFirstAmortisationDate = a41;
    m_floatingAmortisationType = a42;
    m_fixedCustomPaymentDates = a43;
    m_fixedInputResetRates = a44;
    m_fixedAmortisationAmounts = a45;
    m_floatingCustomPaymentDates = a46;
    m_floatingInputResetRates = a47;
    m_floatingAmortisationAmounts = a48;
    m_fixedScheduleFlags = {{a49, a50, a51, a52, a53}};
    m_floatingScheduleFlags = {{a54, a55, a56, a57, a58}};
    // Each leg accrues at its payment frequency; a different reset frequency only switches the
    // accrual day count to the payment one.
    if (a20 != a17) {
        m_floatResetFrequency = a17;
        m_floatResetDayCount = a19;
    }
    if (a14 != a11) {
        m_fixedResetFrequency = a11;
        m_fixedResetDayCount = a13;
    }
    // Readers of the schedule settings (carry and roll copies, default keys) find the legs' own.
    m_FixedFrequency = a11;
    m_FloatingFrequency = a17;
    m_FixedAdjusterRule = a12;
    m_FloatAdjusterRule = a18;
    m_FixedLastOpenday = false;
    m_FloatLastOpenday = false;
    m_IndexEstimation = true;

    // LME fixings follow the floating payment rule.
    m_legFixingRule = static_cast<int>(a25) == 6 ? a18 : a25;
    m_legResetFrequency = a23;
    m_fixedDiscountCurve = boost::make_shared<YieldCurve>(a10);
    m_floatingEstimationCurve = boost::make_shared<YieldCurve>(a26);
    m_floatingDiscountCurve = boost::make_shared<YieldCurve>(a27);
    m_fixedLeg = buildFixedLeg(a10);
    m_floatingPayReceive = a5 == -1 ? 1 : -1;
    m_floatingLeg = buildFloatingLeg(a26, a27);
    m_sign = m_fixedPayReceive = a5;
    m_SettlementDate = a1;
    prefillCaches();
}

FixedLegPtr VanillaSwap::buildFixedLeg(const YieldCurve& discountCurve) const {
    return boost::make_shared<FixedLeg>(
        m_referenceDate, m_startDate, m_endDate, m_rollDate, m_payReceive, m_notional, m_fixedRate, discountCurve,
        m_calendar, m_fixedPaymentFrequency, m_fixedPaymentDateAdjuster, m_fixedPaymentDayCount,
        m_fixedPaymentFrequency, m_fixedResetDateAdjuster, m_fixedResetDayCount, 0, m_fixedCustomPaymentDates,
        m_fixedInputResetRates, m_fixedAmortisationAmounts, m_fixedScheduleFlags[0], m_fixedScheduleFlags[1],
        m_fixedScheduleFlags[2], m_fixedScheduleFlags[3], m_fixedScheduleFlags[4], m_fixedExchangeType,
        m_fixedBalloon, m_fixedBalloonIsRatio, m_fixedFirstAmortisationDate, m_fixedAmortisationType);
}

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

void VanillaSwap::prefillCaches() {
    const FixedLeg& x = *m_fixedLeg;
    const FloatingLeg& f = *m_floatingLeg;
    if (m_fixedPaymentLag == 0 && m_floatPaymentLag == 0) {
        m_fixedPaymentDates = x.m_paymentDates;
        m_fixedDiscountFactors = x.m_discountFactors;
        m_fixedPVs = x.m_presentValues;
        m_floatingPaymentDates = f.m_paymentDates;
        m_floatingDiscountFactors = f.m_discountFactors;
        m_floatingPVs = f.m_presentValues;
    }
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
    m_floatingQuoteDates = f.m_resetFixingDates;
    m_floatingQuoteValueDates = f.m_resetDates;
    m_floatingQuoteRates = f.m_resetRates;
    m_floatingQuoteTypes = f.m_resetRateSources;
}

namespace {

struct ConventionTerms {
    kez::DayCounter fixedPaymentDc, fixedResetDc, floatPaymentDc, floatResetDc;
    Frequency fixingFrequency;
    int fixedLag, floatLag;
    bool forwardCompounding;
    Frequency forwardFrequency;
};

ConventionTerms resolve(const RateConvention& c) {
    ConventionTerms t;
    t.fixedPaymentDc = c.fixedPaymentDayCount.convention() == DayCounter::NONE ? c.fixedDayCount
                                                                               : c.fixedPaymentDayCount;
    t.fixedResetDc = c.fixedResetDayCount.convention() == DayCounter::NONE ? c.fixedDayCount : c.fixedResetDayCount;
    t.floatPaymentDc = c.floatPaymentDayCount.convention() == DayCounter::NONE ? c.floatDayCount
                                                                               : c.floatPaymentDayCount;
    t.floatResetDc = c.floatResetDayCount.convention() == DayCounter::NONE ? c.floatDayCount : c.floatResetDayCount;
    t.fixingFrequency = c.fixingFrequency == NoFrequency ? c.floatFrequency : c.fixingFrequency;
    t.fixedLag = c.fixedPaymentLag < 0 ? c.swapStartLag : c.fixedPaymentLag;
    t.floatLag = c.floatPaymentLag < 0 ? c.swapStartLag : c.floatPaymentLag;
    if (c.forwardRateCompoundingFrequency == NoFrequency) {
        t.forwardCompounding = c.floatCompounding;
        t.forwardFrequency = c.floatCompoundingFrequency;
    } else {
        t.forwardCompounding = c.forwardRateCompounding;
        t.forwardFrequency = c.forwardRateCompoundingFrequency;
    }
    return t;
}

Date tenorStart(const Date& startDate, const RateConvention& c, const Calendar& calendar, bool spotLag) {
    return spotLag ? calendar.AddBusinessDays(startDate, c.swapStartLag) : startDate;
}

Date tenorEnd(const Date& startDate, const Period& tenor, const RateConvention& c, const Calendar& calendar,
              bool spotLag) {
    const Date s = tenorStart(startDate, c, calendar, spotLag);
    return spotLag ? calendar.AddPeriod(s, tenor, Actual, false, false)
                   : calendar.AddPeriod(s, tenor, c.fixedPaymentDateAdjuster, false, false);
}

} // namespace

VanillaSwap::VanillaSwap(const Date& referenceDate, const Date& startDate, const Date& endDate,
                         const Date& rollDate, int payReceive, RateConvention c, double fixedRate, double notional,
                         const YieldCurve& fixedDiscountCurve, const YieldCurve& floatEstimationCurve,
                         const YieldCurve& floatDiscountCurve, Calendar calendar,
                         const std::map<Date, double>& pastFixings)
    : VanillaSwap(referenceDate, startDate, endDate, rollDate, payReceive, notional, fixedRate, c.marginBps, calendar,
                  fixedDiscountCurve, c.fixedFrequency, c.fixedPaymentDateAdjuster, resolve(c).fixedPaymentDc,
                  c.fixedFrequency, c.fixedResetDateAdjuster, resolve(c).fixedResetDc, c.floatFrequency,
                  c.floatPaymentDateAdjuster, resolve(c).floatPaymentDc, c.floatFrequency, c.floatResetDateAdjuster,
                  resolve(c).floatResetDc, resolve(c).fixingFrequency, c.fixingIndexTenor, c.fixingDateAdjuster,
                  floatEstimationCurve, floatDiscountCurve, calendar, c.fixInAdvance, c.fixDaysBackward,
                  c.fixingMethod, pastFixings, EXCHANGE_NONE, 0.0, 0, Date(), 0, EXCHANGE_NONE, 0.0, 0, Date(), 0, {},
                  {}, {}, {}, {}, {}, true, false, true, true, true, true, false, true, true, true,
                  resolve(c).fixedLag, resolve(c).floatLag, c.fixedCompounding, c.fixedCompoundingFrequency,
                  resolve(c).forwardCompounding, resolve(c).forwardFrequency, c.fixingDayCounter) {}

VanillaSwap::VanillaSwap(const Date& referenceDate, const Date& startDate, const Date& endDate, int payReceive,
                         RateConvention c, double fixedRate, double notional, const YieldCurve& fixedDiscountCurve,
                         const YieldCurve& floatEstimationCurve, const YieldCurve& floatDiscountCurve,
                         Calendar calendar, const std::map<Date, double>& pastFixings)
    : VanillaSwap(referenceDate, startDate, endDate, startDate, payReceive, c, fixedRate, notional,
                  fixedDiscountCurve, floatEstimationCurve, floatDiscountCurve, calendar, pastFixings) {}

VanillaSwap::VanillaSwap(const Date& referenceDate, const Date& startDate, const Period& tenor,
                         const Date& rollDate, int payReceive, RateConvention c, double fixedRate, double notional,
                         const YieldCurve& fixedDiscountCurve, const YieldCurve& floatEstimationCurve,
                         const YieldCurve& floatDiscountCurve, Calendar calendar, bool spotLag,
                         const std::map<Date, double>& pastFixings)
    : VanillaSwap(referenceDate, tenorStart(startDate, c, calendar, spotLag),
                  tenorEnd(startDate, tenor, c, calendar, spotLag), rollDate, payReceive, c, fixedRate, notional,
                  fixedDiscountCurve, floatEstimationCurve, floatDiscountCurve, calendar, pastFixings) {}

VanillaSwap::VanillaSwap(const Date& referenceDate, const Date& startDate, const Period& tenor, int payReceive,
                         RateConvention c, double fixedRate, double notional, const YieldCurve& fixedDiscountCurve,
                         const YieldCurve& floatEstimationCurve, const YieldCurve& floatDiscountCurve,
                         Calendar calendar, bool spotLag, const std::map<Date, double>& pastFixings)
    : VanillaSwap(referenceDate, startDate, tenor, tenorStart(startDate, c, calendar, spotLag), payReceive, c,
                  fixedRate, notional, fixedDiscountCurve, floatEstimationCurve, floatDiscountCurve, calendar,
                  spotLag, pastFixings) {}

// ------------------------------------------------------------------------------------------------
// Re-dated copies

void VanillaSwap::takeOver(const VanillaSwap& x) {
    m_FixedFrequency = x.m_FixedFrequency;
    m_FloatingFrequency = x.m_FloatingFrequency;
    m_IndexEstimation = x.m_IndexEstimation;
    m_eomRule = x.m_eomRule;
    m_FixedLastOpenday = x.m_FixedLastOpenday;
    m_FloatLastOpenday = x.m_FloatLastOpenday;
    m_FixedAdjusterRule = x.m_FixedAdjusterRule;
    m_FloatAdjusterRule = x.m_FloatAdjusterRule;
    m_SwapStartLag = x.m_SwapStartLag;
    m_fixedPaymentLag = x.m_fixedPaymentLag;
    m_floatPaymentLag = x.m_floatPaymentLag;
    m_SettlementDate = x.m_SettlementDate;
    m_UnadjustedEndDate = x.m_UnadjustedEndDate;
    m_referenceData = x.m_referenceData;
    m_csaCurveKey = x.m_csaCurveKey;
    m_discBaseCurveKey = x.m_discBaseCurveKey;
    m_discTermCurveKey = x.m_discTermCurveKey;
    m_estBaseCurveKey = x.m_estBaseCurveKey;
    m_estTermCurveKey = x.m_estTermCurveKey;
    m_bValueAtRefDate = x.m_bValueAtRefDate;
    m_paymentCalendar = x.m_paymentCalendar;
    m_floatingCalendar = x.m_floatingCalendar;
    m_sign = m_fixedPayReceive = m_payReceive = -1;
    m_floatingPayReceive = 1;
}

void VanillaSwap::buildRedated(const VanillaSwap& x, const Date& s) {
    const Calendar plain;
    const Calendar& cal = m_paymentCalendar ? *m_paymentCalendar : plain;
    const Schedule fixedSchedule = legSchedule(s, m_UnadjustedEndDate, m_FixedFrequency, cal, m_FixedAdjusterRule,
                                               m_eomRule != 0, false, m_FixedLastOpenday);
    const FixedLeg& xf = *x.m_fixedLeg;
    const double face = xf.m_faceValues.empty() ? x.m_notional : xf.m_faceValues.front();
    const double rate = xf.m_rates.empty() ? x.m_fixedRate : xf.m_rates.front();
    const std::size_t nf = fixedSchedule.Dates().size();
    m_fixedLeg = boost::make_shared<FixedLeg>(m_SettlementDate, fixedSchedule, -1, std::vector<double>(nf, face),
                                              xf.m_dayCounter, std::vector<double>(nf ? nf - 1 : 0, rate),
                                              xf.m_paymentType, false, false, false);
    const Schedule floatSchedule = legSchedule(s, m_UnadjustedEndDate, m_FloatingFrequency, cal, m_FloatAdjusterRule,
                                               m_eomRule != 0, false, m_FloatLastOpenday);
    const std::size_t n = floatSchedule.Dates().size();
    if (n < 2) KEZ_FAIL_IN("kez::VanillaSwap::VanillaSwap", "Cannot build a swap with a one date schedule");
    std::vector<Period> tenors(n - 1, Period(m_FloatingFrequency));
    tenors[0] = periodForFrequency(m_tenor, m_FloatingFrequency);
    const FloatingLeg& xl = *x.m_floatingLeg;
    const double floatFace = xl.m_faceValues.empty() ? x.m_notional : xl.m_faceValues.front();
    // The copies keep the source's margin, so that their fair rates compare with the source's.
    const double margin = xl.m_margins.empty() ? x.m_floatingMargin : xl.m_margins.front();
    m_floatingMargin = margin;
    m_floatingLeg = scheduleFloatingLeg(
        m_SettlementDate, floatSchedule, 1, std::vector<double>(n, floatFace), xl.m_dayCounter,
        std::vector<double>(n - 1, margin), m_IndexEstimation, m_floatingCalendar, tenors, xl.m_paymentType,
        xl.m_firstFixing, xl.m_secondFixing, false, 0, 1, false, true, 0, 0, boost::shared_ptr<Calendar>(),
        boost::shared_ptr<Calendar>(), false, false);
    m_floatingLeg->m_useFirstFixing = xl.m_useFirstFixing;
    m_floatingLeg->m_useSecondFixing = xl.m_useSecondFixing;
    m_startDate = s;
    m_endDate = m_UnadjustedEndDate;
    m_notional = face;
    m_fixedRate = rate;
}

VanillaSwap::VanillaSwap(VanillaSwap x, const Date& horizon, bool forward) {
    takeOver(x);
    const Date S0 = x.m_fixedLeg->m_paymentSchedule.Dates().empty() ? x.m_startDate
                                                                     : x.m_fixedLeg->m_paymentSchedule.Dates().front();
    const Date T = m_SettlementDate;
    const int h = horizon - S0;
    Date s = S0;
    if (forward) {
        if (S0 <= T) s = horizon;
    } else {
        const Date shifted = S0 - static_cast<std::int64_t>(h);
        if (shifted >= T) s = shifted;
        m_UnadjustedEndDate = x.m_UnadjustedEndDate - static_cast<std::int64_t>(h);
    }
    buildRedated(x, s);
}

namespace {

// The tenor t shortened by the horizon p, in the finest unit either of them is written in.
Period shortened(const Period& t, const Period& p) {
    if (t.units() == Days || p.units() == Days)
        return Period(static_cast<std::int32_t>(t.ToDays() - p.ToDays()), Days);
    if (t.units() == Weeks || p.units() == Weeks)
        return Period(static_cast<std::int32_t>(t.ToWeeks() - p.ToWeeks()), Weeks);
    if (t.units() == Months || p.units() == Months)
        return Period(static_cast<std::int32_t>(t.ToMonths() - p.ToMonths()), Months);
    return Period(t.length() - p.length(), Years);
}

} // namespace

VanillaSwap::VanillaSwap(VanillaSwap x, const Period& horizon, bool forward) {
    takeOver(x);
    const Calendar plain;
    const Calendar& cal = m_paymentCalendar ? *m_paymentCalendar : plain;
    const Date S0 = x.m_fixedLeg->m_paymentSchedule.Dates().empty() ? x.m_startDate
                                                                     : x.m_fixedLeg->m_paymentSchedule.Dates().front();
    const Date T = m_SettlementDate;
    const bool eom = m_eomRule != 0;
    Date s = S0;
    if (forward) {
        if (S0 <= T) s = cal.Advance(S0, horizon, eom, false);
    } else {
        const Date shifted = cal.Advance(S0, Period(-horizon.length(), horizon.units()), eom, false);
        if (shifted >= T) s = shifted;
        if (!(x.m_tenor == Period())) {
            m_tenor = shortened(x.m_tenor, horizon);
            m_UnadjustedEndDate = cal.Advance(S0, m_tenor, eom, m_FloatLastOpenday);
        } else {
            m_UnadjustedEndDate = cal.Advance(x.m_UnadjustedEndDate, Period(-horizon.length(), horizon.units()), eom, m_FloatLastOpenday);
        }
    }
    buildRedated(x, s);
}

// ------------------------------------------------------------------------------------------------
// Constructors from index tenors, schedules and tenors

namespace {

Frequency fixingFrequencyOf(const Period& tenor) {
    static const std::pair<const char*, Frequency> table[] = {
        {"1D", Daily},      {"ON", Daily},     {"7D", Weekly},      {"1W", Weekly},  {"30D", Monthly}, {"1M", Monthly},
        {"90D", Quarterly}, {"3M", Quarterly}, {"180D", Semiannual}, {"6M", Semiannual}, {"1Y", Annual}};
    for (const auto& row : table)
        if (Period(row.first) == tenor) return row.second;
    KEZ_FAIL_IN("kez::VanillaSwap::VanillaSwap", "not supported fixing indx!");
}

// The curve a curve-building swap is built on before any real curve is known.
YieldCurve placeholderCurve(const Date& reference) {
    static const std::pair<const char*, double> pillars[] = {
        {"1W", 6.254}, {"2W", 6.27},  {"3W", 6.257}, {"1M", 6.255}, {"2M", 6.212}, {"3M", 6.227}, {"4M", 6.245},
        {"5M", 6.216}, {"6M", 6.197}, {"9M", 6.166}, {"1Y", 6.022}, {"18M", 5.584}, {"2Y", 5.323}, {"3Y", 4.991},
        {"4Y", 4.325}, {"5Y", 4.333}, {"6Y", 4.387}, {"7Y", 4.451}, {"10Y", 4.816}};
    const Calendar plain;
    std::vector<Date> dates;
    std::vector<double> rates;
    for (const auto& p : pillars) {
        dates.push_back(plain.AddPeriod(reference, Period(p.first), ModifiedFollowing, true, false));
        rates.push_back(p.second / 100.0);
    }
    return YieldCurve(reference, dates, rates, static_cast<Frequency>(0), 0, 2);
}

} // namespace

VanillaSwap::VanillaSwap(const Date& a1, const Date& a2, const Date& a3, double a4, const Calendar& a5,
                         DateAdjusterRule a6, DateAdjusterRule a7, Frequency a8, const kez::DayCounter& a9,
                         Frequency a10, const kez::DayCounter& a11, const Period& a12, bool a13, int a14, int a15,
                         double a16, const kez::DayCounter& a17, bool a18, Frequency a19, double a20, bool a21,
                         Frequency a22)
    : m_paymentCalendar(boost::make_shared<Calendar>()), m_floatingCalendar(boost::make_shared<Calendar>()) {
    m_rebuildLegsOnCurves = true;
    m_SettlementDate = a2;
    m_SwapStartLag = a1 <= a2 ? a2 - a1 : 0;
    m_fixedPaymentLag = m_floatPaymentLag = 0;
    m_referenceDate = a1;
    m_startDate = a2;
    m_endDate = a3;
    m_rollDate = a2;
    m_payReceive = -1;
    m_notional = a20;
    m_fixedRate = a4;
    m_floatingMargin = a16;
    m_calendar = a5;
    m_sign = m_fixedPayReceive = -1;
    m_floatingPayReceive = 1;
    m_fixedPaymentFrequency = m_fixedResetFrequency = a8;
    m_fixedPaymentDateAdjuster = a6;
    m_fixedResetDateAdjuster = a7;
    m_fixedPaymentDayCount = m_fixedResetDayCount = a9;
    m_floatPaymentFrequency = m_floatResetFrequency = a10;
    m_floatPaymentDateAdjuster = a6;
    m_floatResetDateAdjuster = a7;
    m_floatPaymentDayCount = m_floatResetDayCount = a11;
    m_fixingIndexTenor = a12;
    m_fixingDateAdjuster = a6;
    m_fixingDayCounter = a17;
    m_fixedCompounding = a21;
    m_fixedCompoundingFrequency = a22;
    m_forwardRateCompounding = a18;
    m_forwardRateCompoundingFrequency = a19;
    m_fixingCalendarCopy = a5;
    m_fixInAdvance = a13;
    m_fixDaysBackward = a14;
    m_fixingMethod = a15;
    m_fixingFrequency = fixingFrequencyOf(a12);
    m_FixedFrequency = a8;
    m_FloatingFrequency = a10;
    m_FixedAdjusterRule = m_FloatAdjusterRule = a6;
    m_eomRule = 1;
    *m_paymentCalendar = a5;
    *m_floatingCalendar = a5;
    legSchedule(a2, a3, a8, a5, a6, false, false, false);
    legSchedule(a2, a3, a10, a5, a6, false, false, false);
    const YieldCurve P = placeholderCurve(a1);
    m_fixedLeg = buildFixedLeg(P);
    // The index resets at its own frequency (daily for an overnight index compounded over a
    // yearly period), as a swap built from the same convention does; resetting at the payment
    // frequency would project one overnight forward over the whole period and bend the curve
    // bootstrapped on these swaps.
    m_legFixingRule = m_fixingDateAdjuster;
    m_legResetFrequency = m_fixingFrequency;
    m_floatingLeg = buildFloatingLeg(P, P);
}

VanillaSwap::VanillaSwap(const Date& b1, const Date& b2, const Date& b3, double b4, const Calendar& b5, Frequency b6,
                         const kez::DayCounter& b7, bool b8, Frequency b9, const kez::DayCounter& b10,
                         const YieldCurve&, const YieldCurve& b12, const YieldCurve& b13, const YieldCurve& b14,
                         const boost::shared_ptr<Calendar>& b15, double b16, double b17, int b18, Frequency b19,
                         double b20, const std::string& b21, int b22, double b23, DateAdjusterRule b24,
                         DateAdjusterRule b25, bool b26, bool b27, int b28, bool b29, int b30, int b31,
                         const Calendar& b32, const Calendar& b33, bool b34, int b35, int b36, bool b37, bool b38,
                         bool b39, const std::vector<double>& b40, double) {
    m_sign = m_fixedPayReceive = b28;
    m_floatingPayReceive = b28 == -1 ? 1 : -1;
    m_FixedFrequency = b6;
    m_FloatingFrequency = b9;
    m_SettlementDate = b1;
    m_floatingDayCounter = b10;
    m_fixedDiscountCurve = boost::make_shared<YieldCurve>(b12);
    m_floatingEstimationCurve = boost::make_shared<YieldCurve>(b13);
    m_floatingDiscountCurve = boost::make_shared<YieldCurve>(b14);
    // The own-curve discount factors are measured as the curves measure their own times, so that
    // they agree with the legs priced on the same curves.
    m_fixedPaymentDayCount = b12.m_dayCounter;
    m_floatPaymentDayCount = b14.m_dayCounter;
    m_resettableNotionals = b40;
    m_notionalExchange = b37;
    m_initialExchange = b38;
    m_finalExchange = b39;
    m_UnadjustedEndDate = b3;
    m_IndexEstimation = b8;
    m_eomRule = b18;
    m_SwapStartLag = m_fixedPaymentLag = m_floatPaymentLag = b22;
    m_FixedAdjusterRule = b24;
    m_FloatAdjusterRule = b25;
    m_FixedLastOpenday = b26;
    m_FloatLastOpenday = b27;
    m_notional = b20;
    m_floatingMargin = b23;
    if (b37) KEZ_FAIL_IN("kez::VanillaSwap::VanillaSwap", "Notional Exchange is not supported!!!");
    if (!b40.empty()) KEZ_FAIL_IN("kez::VanillaSwap::VanillaSwap", "Resettable Notionals is not supported!!!");
    m_csaCurveKey = b21;
    m_paymentCalendar = boost::make_shared<Calendar>(b5);
    m_bValueAtRefDate = b1.IsNull();
    m_floatingCalendar = boost::make_shared<Calendar>(b15 ? *b15 : b5);
    const Schedule fixedSchedule = legSchedule(b2, b3, b6, *m_paymentCalendar, b24, b18 != 0, b34, b26);
    const std::size_t nf = fixedSchedule.Dates().size();
    if (nf < 2) KEZ_FAIL_IN("kez::VanillaSwap::VanillaSwap", "Cannot build a swap with a one date schedule");
    m_fixedLeg = boost::make_shared<FixedLeg>(b1, fixedSchedule, b28, std::vector<double>(nf, b20), b7,
                                              std::vector<double>(nf - 1, b4), b35, b37, b38, b39);
    const Schedule floatSchedule = legSchedule(b2, b3, b9, *m_paymentCalendar, b25, b18 != 0, b34, b27);
    const std::vector<Period> tenors =
        GenerateTenorSchedule(floatSchedule, b9, m_floatingCalendar, b18 != 0, 0, false);
    const std::size_t n = floatSchedule.Dates().size();
    m_floatingLeg = scheduleFloatingLeg(b1, floatSchedule, m_floatingPayReceive, std::vector<double>(n, b20), b10,
                                        std::vector<double>(n - 1, b23), b8, m_floatingCalendar, tenors, b36, b16,
                                        b17, b37, b19, b18, b27, b29, b30, b31, boost::make_shared<Calendar>(b32),
                                        boost::make_shared<Calendar>(b33), b38, b39);
    m_payReceive = b28;
    m_fixedRate = b4;
}

VanillaSwap::VanillaSwap(const Date& c1, const Date& c2, const Period& c3, double c4,
                         const boost::shared_ptr<Calendar>& c5, Frequency c6, const kez::DayCounter& c7, bool c8,
                         Frequency c9, const kez::DayCounter& c10, const boost::shared_ptr<Calendar>& c11, double c12,
                         double c13, int c14, Frequency c15, double c16, const std::string& c17, int c18, double c19,
                         DateAdjusterRule c20, DateAdjusterRule c21, bool c22, bool c23, int c24, bool c25, int c26,
                         int c27, const boost::shared_ptr<Calendar>& c28, const boost::shared_ptr<Calendar>& c29,
                         bool c30, bool c31, int c32, int c33) {
    m_sign = m_fixedPayReceive = c24;
    m_floatingPayReceive = c24 == -1 ? 1 : -1;
    m_FixedFrequency = c6;
    m_FloatingFrequency = c9;
    m_IndexEstimation = c8;
    m_eomRule = c14;
    m_SwapStartLag = m_fixedPaymentLag = m_floatPaymentLag = c18;
    m_FixedLastOpenday = c22;
    m_FloatLastOpenday = c23;
    m_FixedAdjusterRule = c20;
    m_FloatAdjusterRule = c21;
    m_floatingMargin = c19;
    m_csaCurveKey = c17;
    m_tenor = c3;
    m_paymentCalendar = c5 ? c5 : boost::make_shared<Calendar>();
    m_bValueAtRefDate = c1.IsNull();
    m_floatingCalendar = c11 ? c11 : m_paymentCalendar;
    const Calendar& cal = *m_paymentCalendar;
    m_UnadjustedEndDate = cal.Advance(c2, c3, c14 != 0, c23);
    const Schedule fixedSchedule(c2, c3, c6, cal, c20, c14 != 0, false, c30, c22, true, true, Date(), false);
    const std::size_t nf = fixedSchedule.Dates().size();
    if (nf < 2) KEZ_FAIL_IN("kez::VanillaSwap::VanillaSwap", "Cannot build a swap with a one date schedule");
    m_fixedLeg = boost::make_shared<FixedLeg>(c1, fixedSchedule, c24, std::vector<double>(nf, c16), c7,
                                              std::vector<double>(nf - 1, c4), c32, false, false, false);
    const Schedule floatSchedule(c2, c3, c9, cal, c21, c14 != 0, false, c30, c23, true, true, Date(), false);
    const std::vector<Date>& fd = floatSchedule.Dates();
    const std::size_t n = fd.size();
    if (n < 2) KEZ_FAIL_IN("kez::VanillaSwap::VanillaSwap", "Cannot build a swap with a one date schedule");
    std::vector<Period> tenors(n - 1, Period(c9));
    tenors[0] = periodForFrequency(c3, c9);
    if (c31) {
        if (floatSchedule.FrontStubCreated())
            tenors.front() = Period(fd[1] - fd[0], Days);
        else if (floatSchedule.BackStubCreated())
            tenors.back() = Period(fd[n - 1] - fd[n - 2], Days);
    }
    m_floatingLeg = scheduleFloatingLeg(c1, floatSchedule, m_floatingPayReceive, std::vector<double>(n, c16), c10,
                                        std::vector<double>(n - 1, c19), c8, m_floatingCalendar, tenors, c33, c12,
                                        c13, false, c15, c14, c23, c25, c26, c27, c28, c29, false, false);
    m_SettlementDate = c1;
    m_payReceive = c24;
    m_notional = c16;
    m_fixedRate = c4;
}

VanillaSwap::VanillaSwap(const Date& g1, const Schedule& g2, double g3, const boost::shared_ptr<Calendar>& g4,
                         const kez::DayCounter& g5, bool g6, Frequency g7, const kez::DayCounter& g8, int g9,
                         Frequency g10, double g11, const std::string& g12, int g13, double g14, bool g15, int g16,
                         bool g17, int g18, int g19, const boost::shared_ptr<Calendar>& g20,
                         const boost::shared_ptr<Calendar>& g21, int g22, int g23) {
    m_sign = m_fixedPayReceive = g16;
    m_floatingPayReceive = g16 == -1 ? 1 : -1;
    m_FloatingFrequency = g7;
    m_IndexEstimation = g6;
    m_eomRule = g9;
    m_SwapStartLag = m_fixedPaymentLag = m_floatPaymentLag = g13;
    m_FloatLastOpenday = g15;
    m_FixedAdjusterRule = m_FloatAdjusterRule = ModifiedFollowing;
    m_floatingMargin = g14;
    m_csaCurveKey = g12;
    m_bValueAtRefDate = g1.IsNull();
    const std::size_t n = g2.Dates().size();
    if (n < 2) KEZ_FAIL_IN("kez::VanillaSwap::VanillaSwap", "Cannot build a swap with a one date schedule");
    m_fixedLeg = boost::make_shared<FixedLeg>(g1, g2, g16, std::vector<double>(n, g11), g5,
                                              std::vector<double>(n - 1, g3), g22, false, false, false);
    m_floatingLeg = scheduleFloatingLeg(g1, g2, m_floatingPayReceive, std::vector<double>(n, g11), g8,
                                        std::vector<double>(n - 1, g14), g6, g4,
                                        std::vector<Period>(n - 1, Period(g7)), g23, 0.0, 0.0, false, g10, g9, g15,
                                        g17, g18, g19, g20, g21, false, false);
    m_UnadjustedEndDate = g2.Dates().back();
    m_payReceive = g16;
    m_notional = g11;
    m_fixedRate = g3;
    // A payment lag moves dates on the payment calendar; the fixing calendar is the only one given.
    m_paymentCalendar = g4;
}

// ------------------------------------------------------------------------------------------------
// Identity

const std::type_info& VanillaSwap::GetTypeInfo() const { return typeid(VanillaSwap); }

std::string VanillaSwap::className(bool shortForm) const {
    return shortForm ? "VanillaSwap" : "class kez::VanillaSwap";
}

// ------------------------------------------------------------------------------------------------
// Per-leg vectors on the swap's own curves

Date VanillaSwap::movedByLag(const Date& date, int lag) const {
    if (lag == 0) return date;
    const Calendar plain;
    return (m_paymentCalendar ? *m_paymentCalendar : plain).AddBusinessDays(date, lag);
}

namespace {

std::vector<std::int32_t> daysBetween(const std::vector<Date>& starts, const std::vector<Date>& ends) {
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i < ends.size() && i < starts.size(); ++i)
        out.push_back(ends[i] - starts[i]);
    return out;
}

// The value of the last period is appended when exactly that one is missing; asking again finds
// the vector complete.
template <typename F>
void completeLast(std::vector<double>& values, const SwapLeg& leg, F lastValue) {
    const std::size_t n = leg.m_accrualEndDates.size();
    if (n >= 1 && values.size() + 1 == n && leg.m_accrualStartDates.size() >= n)
        values.push_back(lastValue(leg.m_accrualStartDates[n - 1], leg.m_accrualEndDates[n - 1]));
}

// A leg built from a ready schedule has no payment rows: its periods are those of its calculation
// schedule, and the swap's own-curve values are built on them.
bool hasPaymentRows(const SwapLeg& leg) { return !leg.m_accrualEndDates.empty(); }

std::vector<Date> periodStarts(const SwapLeg& leg) {
    return hasPaymentRows(leg) ? leg.m_accrualStartDates : leg.m_calculationStartDates.Dates();
}

std::vector<Date> periodEnds(const SwapLeg& leg) {
    return hasPaymentRows(leg) ? leg.m_accrualEndDates : leg.m_calculationEndDates.Dates();
}

YieldCurvePtr orLegCurve(const YieldCurvePtr& curve, const YieldCurve& legCurve) {
    if (curve) return curve;
    // Swaps built from tenors or a ready schedule keep no curves, and their legs none either.
    if (legCurve.m_dates.empty())
        KEZ_FAIL_IN("kez::VanillaSwap", "The swap keeps no curves to value it on: value it on curves given to it");
    return boost::make_shared<YieldCurve>(legCurve);
}

} // namespace

std::vector<Date> VanillaSwap::FixedLegAccrStartDates() {
    if (m_fixedAccrStartDates.empty()) m_fixedAccrStartDates = m_fixedLeg->m_calculationStartDates.Dates();
    return m_fixedAccrStartDates;
}

std::vector<Date> VanillaSwap::FixedLegAccrEndDates() {
    if (m_fixedAccrEndDates.empty()) m_fixedAccrEndDates = m_fixedLeg->m_calculationEndDates.Dates();
    return m_fixedAccrEndDates;
}

std::vector<Date> VanillaSwap::FloatingLegAccrStartDates() {
    if (m_floatingAccrStartDates.empty()) m_floatingAccrStartDates = periodStarts(*m_floatingLeg);
    return m_floatingAccrStartDates;
}

std::vector<Date> VanillaSwap::FloatingLegAccrEndDates() {
    if (m_floatingAccrEndDates.empty()) m_floatingAccrEndDates = periodEnds(*m_floatingLeg);
    return m_floatingAccrEndDates;
}

std::vector<std::int32_t> VanillaSwap::FixedLegAccrDays() {
    if (m_fixedAccrDays.empty())
        m_fixedAccrDays = daysBetween(m_fixedLeg->m_calculationStartDates.Dates(),
                                      m_fixedLeg->m_calculationEndDates.Dates());
    return m_fixedAccrDays;
}

std::vector<std::int32_t> VanillaSwap::FloatingLegAccrDays() {
    if (m_floatingAccrDays.empty())
        m_floatingAccrDays = daysBetween(m_floatingLeg->m_calculationStartDates.Dates(),
                                         m_floatingLeg->m_calculationEndDates.Dates());
    return m_floatingAccrDays;
}

std::vector<double> VanillaSwap::FixedLegAccrYearFrac() {
    if (m_fixedAccrYearFracs.empty()) {
        m_fixedAccrYearFracs = m_fixedLeg->m_calcPeriodYearFractions;
        completeLast(m_fixedAccrYearFracs, *m_fixedLeg,
                     [this](const Date& a, const Date& e) { return m_fixedResetDayCount.YearFraction(a, e); });
    }
    return m_fixedAccrYearFracs;
}

std::vector<double> VanillaSwap::FloatingLegAccrYearFrac() {
    if (m_floatingAccrYearFracs.empty()) {
        m_floatingAccrYearFracs = m_floatingLeg->m_calcPeriodYearFractions;
        completeLast(m_floatingAccrYearFracs, *m_floatingLeg,
                     [this](const Date& a, const Date& e) { return m_floatResetDayCount.YearFraction(a, e); });
    }
    return m_floatingAccrYearFracs;
}

std::vector<double> VanillaSwap::FixedLegAccrRates() {
    if (m_fixedAccrRates.empty()) m_fixedAccrRates = m_fixedLeg->m_accrualRates;
    completeLast(m_fixedAccrRates, *m_fixedLeg, [this](const Date&, const Date&) { return m_fixedRate; });
    return m_fixedAccrRates;
}

std::vector<double> VanillaSwap::FloatingLegAccrRates() {
    if (m_floatingAccrRates.empty()) m_floatingAccrRates = m_floatingLeg->m_accrualRates;
    if (m_floatingEstimationCurve) {
        const FloatingLeg& leg = *m_floatingLeg;
        completeLast(m_floatingAccrRates, leg, [&](const Date& a, const Date& e) {
            return m_floatingEstimationCurve->ForwardRate(a, e, leg.m_dayCounter, leg.m_indexCompounded,
                                                         leg.m_indexCompoundingFrequency) +
                   m_floatingMargin;
        });
    }
    return m_floatingAccrRates;
}

std::vector<Date> VanillaSwap::FixedLegPaymentDates() {
    if (m_fixedPaymentDates.empty())
        for (const Date& e : periodEnds(*m_fixedLeg))
            m_fixedPaymentDates.push_back(movedByLag(e, m_fixedPaymentLag));
    return m_fixedPaymentDates;
}

std::vector<Date> VanillaSwap::FloatingLegPaymentDates() {
    if (m_floatingPaymentDates.empty())
        for (const Date& e : periodEnds(*m_floatingLeg))
            m_floatingPaymentDates.push_back(movedByLag(e, m_floatPaymentLag));
    return m_floatingPaymentDates;
}

std::vector<double> VanillaSwap::FixedLegDiscountFactors() {
    if (m_fixedDiscountFactors.empty()) {
        // The curve's own factors, read on its own time: the payment day count measures accruals,
        // and taken as curve time it moved each factor by some 1e-3 off the curve's.
        const YieldCurvePtr C = orLegCurve(m_fixedDiscountCurve, m_fixedLeg->m_discountCurve);
        for (const Date& e : periodEnds(*m_fixedLeg)) {
            const Date p = movedByLag(e, m_fixedPaymentLag);
            m_fixedDiscountFactors.push_back(p > m_SettlementDate
                                                 ? C->DiscountFactor(m_SettlementDate, p, C->m_dayCounter)
                                                 : 0.0);
        }
    }
    return m_fixedDiscountFactors;
}

std::vector<double> VanillaSwap::FloatingLegDiscountFactors() {
    if (m_floatingDiscountFactors.empty()) {
        const YieldCurvePtr C = orLegCurve(m_floatingDiscountCurve, m_floatingLeg->m_discountCurve);
        for (const Date& e : periodEnds(*m_floatingLeg)) {
            const Date p = movedByLag(e, m_floatPaymentLag);
            m_floatingDiscountFactors.push_back(
                p > m_SettlementDate ? C->DiscountFactor(m_SettlementDate, p, C->m_dayCounter) : 0.0);
        }
    }
    return m_floatingDiscountFactors;
}

// The leg's own rows (a swap paid without a lag) list the start date first, the swap's rows on a
// lag one factor per period: the initial exchange needs its own factor there, at the start date,
// or every flow after it is discounted one payment early.
std::vector<double> VanillaSwap::factorsByPaymentRow(const SwapLeg& leg, const std::vector<double>& factors,
                                                     const YieldCurvePtr& curve) const {
    if (!(m_notionalExchange && m_initialExchange) || factors.size() != periodEnds(leg).size()) return factors;
    std::vector<double> rows;
    rows.reserve(factors.size() + 1);
    rows.push_back(m_startDate > m_SettlementDate ? curve->DiscountFactor(m_SettlementDate, m_startDate, curve->m_dayCounter)
                                                  : 0.0);
    rows.insert(rows.end(), factors.begin(), factors.end());
    return rows;
}

std::vector<double> VanillaSwap::FixedLegPaymentDateYearFracs() {
    if (m_fixedPaymentDateYearFracs.empty())
        for (const Date& d : FixedLegPaymentDates())
            m_fixedPaymentDateYearFracs.push_back(m_fixedLeg->m_dayCounter.YearFraction(m_SettlementDate, d));
    return m_fixedPaymentDateYearFracs;
}

std::vector<double> VanillaSwap::FloatingLegPaymentDateYearFracs() {
    if (m_floatingPaymentDateYearFracs.empty())
        for (const Date& d : FloatingLegPaymentDates())
            m_floatingPaymentDateYearFracs.push_back(m_floatingLeg->m_dayCounter.YearFraction(m_startDate, d));
    return m_floatingPaymentDateYearFracs;
}

namespace {

std::vector<double> selectedAmounts(const std::vector<DatedAmount>& flows, bool withInitial) {
    std::vector<double> out;
    for (std::size_t i = withInitial ? 0 : 1; i < flows.size(); ++i)
        out.push_back(flows[i].GetAmount());
    return out;
}

} // namespace

std::vector<double> VanillaSwap::FixedLegPayments() {
    if (m_fixedPayments.empty()) {
        FixedLeg& leg = *m_fixedLeg;
        m_fixedPayments = selectedAmounts(leg.DatedCashFlows(leg.m_rates, leg.m_notionalExchange, 15,
                                                             leg.m_hasInitialExchange, leg.m_hasFinalExchange,
                                                             m_resettableNotionals),
                                          m_notionalExchange && m_initialExchange);
    }
    const double s = m_payReceive == -1 ? -1.0 : 1.0;
    completeLast(m_fixedPayments, *m_fixedLeg, [&](const Date& a, const Date& e) {
        return s * m_notional * m_fixedRate * m_fixedResetDayCount.YearFraction(a, e);
    });
    return m_fixedPayments;
}

std::vector<double> VanillaSwap::FloatingLegPayments() {
    if (m_floatingPayments.empty()) {
        const YieldCurvePtr E = orLegCurve(m_floatingEstimationCurve, m_floatingLeg->m_estimationCurve);
        m_floatingPayments = selectedAmounts(m_floatingLeg->DatedCashFlows(E, m_resettableNotionals),
                                             m_notionalExchange && m_initialExchange);
    }
    if (m_floatingEstimationCurve) {
        const FloatingLeg& leg = *m_floatingLeg;
        const double s = m_floatingPayReceive == 1 ? 1.0 : -1.0;
        completeLast(m_floatingPayments, leg, [&](const Date& a, const Date& e) {
            const double F = m_floatingEstimationCurve->ForwardRate(a, e, m_floatResetDayCount, leg.m_indexCompounded,
                                                                    leg.m_indexCompoundingFrequency);
            return s * m_notional * (F + m_floatingMargin) * m_floatResetDayCount.YearFraction(a, e);
        });
    }
    return m_floatingPayments;
}

std::vector<double> VanillaSwap::FixedLegPVs() {
    if (m_fixedPVs.empty()) {
        const std::vector<double> payments = FixedLegPayments();
        const std::vector<double> df = factorsByPaymentRow(
            *m_fixedLeg, FixedLegDiscountFactors(), orLegCurve(m_fixedDiscountCurve, m_fixedLeg->m_discountCurve));
        for (std::size_t i = 0; i < payments.size() && i < df.size(); ++i)
            m_fixedPVs.push_back(df[i] * payments[i]);
    }
    return m_fixedPVs;
}

std::vector<double> VanillaSwap::FloatingLegPVs() {
    // Without a lag the leg's own present values serve, when it has payment rows to hold them.
    if (m_floatingPVs.empty() && (m_floatPaymentLag != 0 || !hasPaymentRows(*m_floatingLeg))) {
        const std::vector<double> payments = FloatingLegPayments();
        const std::vector<double> df =
            factorsByPaymentRow(*m_floatingLeg, FloatingLegDiscountFactors(),
                                orLegCurve(m_floatingDiscountCurve, m_floatingLeg->m_discountCurve));
        for (std::size_t i = 0; i < payments.size() && i < df.size(); ++i)
            m_floatingPVs.push_back(payments[i] * df[i]);
    }
    if (m_floatingPVs.empty()) m_floatingPVs = m_floatingLeg->m_presentValues;
    return m_floatingPVs;
}

namespace {

std::vector<double> runningSums(const std::vector<double>& values) {
    std::vector<double> out;
    double sum = 0.0;
    for (double v : values)
        out.push_back(sum += v);
    return out;
}

double lastOf(const std::vector<double>& values) { return values.empty() ? 0.0 : values.back(); }

} // namespace

std::vector<double> VanillaSwap::FixedLegCumPVs() {
    if (m_fixedCumPVs.empty()) m_fixedCumPVs = runningSums(FixedLegPVs());
    return m_fixedCumPVs;
}

std::vector<double> VanillaSwap::FloatingLegCumPVs() {
    if (m_floatingCumPVs.empty()) m_floatingCumPVs = runningSums(FloatingLegPVs());
    return m_floatingCumPVs;
}

double VanillaSwap::FixedLegNPV() { return m_fixedNPV = lastOf(FixedLegCumPVs()); }

double VanillaSwap::FloatingLegNPV() { return m_floatingNPV = lastOf(FloatingLegCumPVs()); }

double VanillaSwap::NPV() { return m_npv = lastOf(FixedLegCumPVs()) + lastOf(FloatingLegCumPVs()); }

namespace {

double legAnnuity(const SwapLeg& leg) {
    const double s = leg.m_payReceiveType == -1 ? -1.0 : 1.0;
    double a = 0.0, previous = 0.0;
    for (std::size_t i = 0; i < leg.m_discountFactors.size() && i < leg.m_paymentDates.size() &&
                            i < leg.m_faceValues.size();
         ++i) {
        const double t = leg.m_dayCounter.YearFraction(leg.m_startDate, leg.m_paymentDates[i]);
        a += s * leg.m_faceValues[i] * (t - previous) * leg.m_discountFactors[i];
        previous = t;
    }
    return a;
}

} // namespace

double VanillaSwap::laggedAnnuity(const SwapLeg& leg, const std::vector<double>& tau,
                                  const std::vector<double>& factors) const {
    const double s = leg.m_payReceiveType == -1 ? -1.0 : 1.0;
    const std::vector<double>& N = leg.m_faceValues;
    double a = 0.0;
    for (std::size_t k = 0; k < tau.size() && k < factors.size() && k < N.size(); ++k)
        a += tau[k] * N[k] * factors[k];
    return s * a;
}

// A leg paid a lag after its periods end is paid, and so discounted, on the swap's payment dates:
// the leg's own rows stop at the period ends.
double VanillaSwap::FixedLegAnnuity() {
    if (m_fixedPaymentLag == 0) return legAnnuity(*m_fixedLeg);
    return laggedAnnuity(*m_fixedLeg, FixedLegAccrYearFrac(), FixedLegDiscountFactors());
}

double VanillaSwap::FloatingLegAnnuity() {
    if (m_floatPaymentLag == 0) return legAnnuity(*m_floatingLeg);
    return laggedAnnuity(*m_floatingLeg, FloatingLegAccrYearFrac(), FloatingLegDiscountFactors());
}

double VanillaSwap::FixedLegPVBP() {
    const YieldCurvePtr c = boost::make_shared<YieldCurve>(m_fixedDiscountYieldCurve);
    return m_fixedLeg->PVBP(c, c);
}

double VanillaSwap::FloatingLegPVBP() {
    return m_floatingLeg->PVBP(orLegCurve(m_floatingEstimationCurve, m_floatingLeg->m_estimationCurve),
                               orLegCurve(m_floatingDiscountCurve, m_floatingLeg->m_discountCurve));
}

double VanillaSwap::CachedFixedLegAnnuity() const {
    double a = 0.0;
    for (std::size_t i = 0; i < m_fixedDiscountFactors.size() && i < m_fixedAccrYearFracs.size(); ++i)
        a += m_fixedAccrYearFracs[i] * m_fixedDiscountFactors[i];
    return a;
}

// ------------------------------------------------------------------------------------------------
// Valuation on given curves

std::vector<Date> VanillaSwap::pricingFixedDates(const FixedLeg& leg) {
    const std::vector<Date>& D = leg.m_paymentSchedule.Dates();
    std::vector<Date> dates;
    if (leg.m_hasInitialExchange) dates.push_back(leg.m_startDate);
    for (std::size_t k = 1; k < D.size(); ++k) dates.push_back(D[k]);
    return dates;
}

double VanillaSwap::pricingFixedValue(const FixedLeg& leg, const std::vector<Date>& dates, const YieldCurve& curve) {
    double value = 0.0;
    const std::size_t n = std::min(leg.m_payments.size(), dates.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Date& d = dates[i];
        if (leg.m_referenceDate < d) value += leg.m_payments[i] * curve.DiscountFactor(d);
    }
    return value;
}

double VanillaSwap::Value(const Curve& c1, const Curve& c2, const Curve& c3) const {
    double fixedValue = 0.0, floatValue = 0.0;
    try {
        if (!c1 || !c2 || !c3) throw std::invalid_argument("missing curve");
        std::vector<double> rates, spreadFlows;
        if (m_rebuildLegsOnCurves) {
            if (m_pricingFixedLeg && m_pricingFloatingLeg) {
                fixedValue = pricingFixedValue(*m_pricingFixedLeg, m_pricingFixedDates, *c1);
                floatValue = m_pricingFloatingLeg->Price(c2, c3, DIRECT_PROJECTION, rates, spreadFlows);
            } else {
                const FixedLegPtr fixed = buildFixedLeg(*c1);
                const FloatingLegPtr floating = buildFloatingLeg(*c2, *c3);
                fixedValue = pricingFixedValue(*fixed, pricingFixedDates(*fixed), *c1);
                floatValue = floating->Price(c2, c3, DIRECT_PROJECTION, rates, spreadFlows);
            }
        } else {
            fixedValue = m_fixedLeg->Price(c1, rates, spreadFlows);
            floatValue = m_floatingLeg->Price(c2, c3, DIRECT_PROJECTION, rates, spreadFlows);
        }
        if (m_bValueAtRefDate && !m_SettlementDate.IsNull()) {
            fixedValue *= c1->DiscountFactor(c1->m_referenceDate, m_SettlementDate);
            floatValue *= c3->DiscountFactor(c3->m_referenceDate, m_SettlementDate);
        }
    } catch (...) {
        throw std::runtime_error(kNotPriced);
    }
    return fixedValue + floatValue;
}

double VanillaSwap::NPV(const Curve& c1, const Curve& c2, const Curve& c3) {
    double fixedValue = 0.0, floatValue = 0.0;
    try {
        if (!c1 || !c2 || !c3) throw std::invalid_argument("missing curve");
        if (m_rebuildLegsOnCurves) {
            if (!m_pricingFixedLeg) {
                m_pricingFixedLeg = buildFixedLeg(*c1);
                m_pricingFloatingLeg = buildFloatingLeg(*c2, *c3);
                m_pricingFixedDates = pricingFixedDates(*m_pricingFixedLeg);
            }
            fixedValue = pricingFixedValue(*m_pricingFixedLeg, m_pricingFixedDates, *c1);
            floatValue = m_pricingFloatingLeg->Price(c2, c3, DIRECT_PROJECTION);
        } else {
            fixedValue = m_fixedLeg->Price(c1);
            floatValue = m_floatingLeg->Price(c2, c3, DIRECT_PROJECTION);
        }
        if (m_bValueAtRefDate && !m_SettlementDate.IsNull()) {
            fixedValue *= c1->DiscountFactor(c1->m_referenceDate, m_SettlementDate);
            floatValue *= c3->DiscountFactor(c3->m_referenceDate, m_SettlementDate);
        }
    } catch (...) {
        throw std::runtime_error(kNotPriced);
    }
    return fixedValue + floatValue;
}

double VanillaSwap::Price(const Curve&, const Curve& c2, const Curve& c3, const Curve& c4, double) {
    return NPV(c2, c3, c4);
}

double VanillaSwap::MultiCurveSingleCcyFairValue(const Curve&, const Curve& c2, const Curve& c3, const Curve& c4,
                                                 int method) {
    const double unit = m_fixedLeg->UnitRateValue(c2);
    const double floatValue = m_floatingLeg->Price(c3, c4, method);
    // A fixed leg worth nothing per unit of rate has no fair rate.
    if (!(std::fabs(unit) > 1e-12))
        KEZ_FAIL_IN("kez::VanillaSwap::FairValue", "The fixed leg has no value per unit of rate: no fair rate");
    return -floatValue / unit;
}

double VanillaSwap::FairValue(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4) {
    return MultiCurveSingleCcyFairValue(c1, c2, c3, c4, DIRECT_PROJECTION);
}

double VanillaSwap::FairValue(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double) {
    return FairValue(c1, c2, c3, c4);
}

double VanillaSwap::BasisPointValue(const Curve&, const Curve& c2, const Curve&, const Curve&, int) {
    return std::fabs(m_fixedLeg->UnitRateValue(c2)) / 1000000.0;
}

std::vector<std::string> VanillaSwap::ValuationCurveKeys() {
    std::vector<std::string> keys(6);
    keys[1] = GetAttribute("yc_basedisc");
    keys[2] = GetAttribute("yc_termest");
    keys[3] = GetAttribute("yc_termdisc");
    return keys;
}

double VanillaSwap::Price(const CurveSet& curveSet) {
    const std::vector<std::string> keys = ValuationCurveKeys();
    if (keys[1].empty() || keys[2].empty() || keys[3].empty()) throw std::runtime_error(kCurvesNotSet);
    if (!curveSet) KEZ_FAIL("No curve set to resolve the valuation curves");
    const Curve disc = curveSet->GetCurve(keys[1]);
    const Curve est = curveSet->GetCurve(keys[2]);
    const Curve termDisc = curveSet->GetCurve(keys[3]);
    return NPV(disc, est, termDisc);
}

namespace {

void mergeInto(CashFlowTable& table, const std::vector<DatedAmount>& flows, std::size_t column) {
    for (const DatedAmount& flow : flows) {
        const double serial = flow.GetDate().SerialNumber();
        auto& rows = table.rows;
        std::size_t i = 1;
        for (; i < rows.size(); ++i) {
            if (rows[i][0].second > serial) break;
            if (rows[i][0].second == serial) {
                rows[i][column].second += flow.GetAmount();
                break;
            }
        }
        if (i < rows.size() && rows[i][0].second == serial) continue;
        std::vector<std::pair<std::string, double>> row(3, {"", 0.0});
        row[0].second = serial;
        row[column].second = flow.GetAmount();
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(i), row);
    }
}

} // namespace

CashFlowTable VanillaSwap::CashFlows(const Curve&, const Curve& E) {
    const std::string ccy = GetAttribute("currency");
    CashFlowTable table;
    table.rows.push_back({{"CashFlows", 0.0}, {ccy + "_FIXED", 0.0}, {ccy + "_FLOAT", 0.0}});
    FixedLeg& fixed = *m_fixedLeg;
    mergeInto(table, fixed.DatedCashFlows(fixed.m_rates, m_notionalExchange, 15, false, false, {}), 1);
    mergeInto(table, m_floatingLeg->DatedCashFlows(E, {}), 2);
    return table;
}

CashFlowTable VanillaSwap::CashFlows(const CurveSet& curveSet) {
    const std::string key = GetAttribute("yc_termest");
    if (key.empty()) throw std::runtime_error(kCurvesNotSet);
    if (!curveSet) KEZ_FAIL("No curve set to resolve the valuation curves");
    return CashFlows(Curve(), curveSet->GetCurve(key));
}

// ------------------------------------------------------------------------------------------------
// Rates and risk

double VanillaSwap::CalculateSwapRateFromNPV(double x) {
    const double floatValue = FloatingLegNPV();
    const std::vector<double> tau = FixedLegAccrYearFrac();
    if (FixedLegDiscountFactors().empty()) KEZ_FAIL("The fixed leg has no discount factors: no swap rate");
    const std::vector<double> P = factorsByPaymentRow(*m_fixedLeg, FixedLegDiscountFactors(),
                                                      orLegCurve(m_fixedDiscountCurve, m_fixedLeg->m_discountCurve));
    const std::vector<std::int32_t> days = FixedLegAccrDays();
    const std::size_t f = m_fixedExchangeType == EXCHANGE_BOTH || m_fixedExchangeType == EXCHANGE_INITIAL ? 1 : 0;
    const double s = m_fixedPayReceive;
    const std::vector<double>& A = m_fixedLeg->m_amortizationAmounts;
    double M = 0.0;
    for (std::size_t i = 0; i < A.size() && i < P.size(); ++i)
        M += (i == 0 && f == 1 ? -1.0 : 1.0) * A[i] * P[i];
    M *= s;
    const std::vector<double>& N = m_fixedLeg->m_faceValues;
    const auto below = [f](std::size_t n) { return n > f ? n - f : 0; };
    const std::size_t count = std::min({days.size(), tau.size(), below(N.size()), below(P.size())});
    double B = 0.0;
    for (std::size_t k = 0; k < count; ++k)
        B += tau[k] * N[k + f] * P[k + f];
    B *= s;
    // The rate solves a linear equation; without sensitivity to the rate there is no answer.
    if (!(std::fabs(B) >= 1e-6)) KEZ_FAIL("The fixed leg's value does not depend on its rate: no swap rate");
    return (x - floatValue - M) / B;
}

double VanillaSwap::CalculateFloatingMarginFromNPV(double x) {
    const double fixedValue = FixedLegNPV();
    const std::vector<double> tau = FloatingLegAccrYearFrac();
    const std::vector<double> P =
        factorsByPaymentRow(*m_floatingLeg, FloatingLegDiscountFactors(),
                            orLegCurve(m_floatingDiscountCurve, m_floatingLeg->m_discountCurve));
    const std::vector<double> rho = FloatingLegAccrRates();
    const std::vector<std::int32_t> days = FloatingLegAccrDays();
    const std::size_t f =
        m_floatingExchangeType == EXCHANGE_BOTH || m_floatingExchangeType == EXCHANGE_INITIAL ? 1 : 0;
    const double s = m_floatingPayReceive;
    const std::vector<double>& A = m_floatingLeg->m_amortizationAmounts;
    double M = 0.0;
    for (std::size_t i = 0; i < A.size() && i < P.size(); ++i)
        M += (i == 0 && f == 1 ? -1.0 : 1.0) * A[i] * P[i];
    M *= s;
    const std::vector<double>& N = m_floatingLeg->m_faceValues;
    double B = 0.0, T = 0.0;
    for (std::size_t k = 0; k < days.size() && k < tau.size() && k < rho.size() && k + f < N.size() &&
                            k + f < P.size();
         ++k) {
        B += N[k + f] * tau[k] * P[k + f];
        T += N[k + f] * rho[k] * tau[k] * P[k + f];
    }
    B *= s;
    T *= s;
    if (!(std::fabs(B) >= 1e-6))
        KEZ_FAIL("The floating leg's value does not depend on its margin: no margin");
    return (x - M - fixedValue - T) / B + m_floatingMargin;
}

double VanillaSwap::MarketParRate() {
    const double r = CalculateSwapRateFromNPV(0.0);
    if (std::isfinite(r)) return r;
    if (!(m_floatingNPV >= 1e-6)) FloatingLegNPV();
    if (!(m_floatingAnnuity >= 1e-6)) m_floatingAnnuity = FloatingLegAnnuity();
    if (!(m_fixedAnnuity >= 1e-6)) m_fixedAnnuity = FixedLegAnnuity();
    if (!(std::fabs(m_fixedAnnuity) >= 1e-6)) KEZ_FAIL("The fixed leg has no annuity: no par rate");
    m_parRate = -(m_floatingNPV - m_sign * m_floatingMargin * m_floatingAnnuity) / m_fixedAnnuity;
    return m_parRate;
}

double VanillaSwap::Premium() {
    double sum = 0.0;
    for (double v : m_fixedLeg->m_presentValues)
        sum += v * 100.0 / m_notional;
    for (double v : m_floatingLeg->m_presentValues)
        sum += v * 100.0 / m_notional;
    return sum;
}

double VanillaSwap::FixedLegDuration() {
    if (m_fixedDuration >= 1e-6) return m_fixedDuration;
    m_fixedDuration = 0.0;
    std::vector<double> t = FixedLegPaymentDateYearFracs();
    const std::vector<double> pv = FixedLegPVs();
    if (!(m_fixedNPV >= 1e-6)) FixedLegNPV();
    const std::vector<double> P = factorsByPaymentRow(*m_fixedLeg, FixedLegDiscountFactors(),
                                                      orLegCurve(m_fixedDiscountCurve, m_fixedLeg->m_discountCurve));
    // The initial exchange's row, when the payment dates list periods only.
    if (P.size() == t.size() + 1) t.insert(t.begin(), m_fixedLeg->m_dayCounter.YearFraction(m_SettlementDate, m_startDate));
    const std::size_t m = std::min({t.size(), pv.size(), P.size()});
    if (m == 0) return 0.0;
    const double c = m_sign * m_notional;
    const double d = c * P[m - 1] + m_fixedNPV;
    if (d == 0.0) return 0.0;
    double D = 0.0;
    for (std::size_t i = 0; i < m; ++i)
        D += t[i] * (i + 1 == m ? pv[i] + c * P[i] : pv[i]) / d;
    return m_fixedDuration = m_payReceive * D;
}

double VanillaSwap::FloatingLegDuration() {
    for (const Date& d : FloatingLegPaymentDates())
        if (d > m_SettlementDate)
            return m_floatingDuration = m_floatingPayReceive * m_floatingDayCounter.YearFraction(m_SettlementDate, d);
    return 0.0;
}

double VanillaSwap::Duration() {
    const double fixed = m_fixedDuration >= 1e-6 ? m_fixedDuration : FixedLegDuration();
    const double floating = m_floatingDuration >= 1e-6 ? m_floatingDuration : FloatingLegDuration();
    return m_duration = fixed + floating;
}

double VanillaSwap::FixedLegMDuration() {
    if (m_fixedMDuration >= 1e-6) return m_fixedMDuration;
    const double D = m_fixedDuration >= 1e-6 ? m_fixedDuration : FixedLegDuration();
    if (D == 0.0) return 0.0;
    const double r = m_parRate >= 1e-6 ? m_parRate : (m_parRate = MarketParRate());
    return m_fixedMDuration = D / (1.0 + r);
}

double VanillaSwap::FloatingLegMDuration() {
    const double D = m_floatingDuration >= 1e-6 ? m_floatingDuration : FloatingLegDuration();
    if (D == 0.0) return 0.0;
    const double r = m_parRate >= 1e-6 ? m_parRate : (m_parRate = MarketParRate());
    return m_floatingMDuration = D / (1.0 + r);
}

double VanillaSwap::MDuration() { return FixedLegMDuration() + FloatingLegMDuration(); }

double VanillaSwap::FixedLegDV01() { return FixedLegMDuration() * m_notional / 10000.0; }

double VanillaSwap::FloatingLegDV01() { return FloatingLegMDuration() * m_notional / 10000.0; }

double VanillaSwap::DV01() {
    return FixedLegMDuration() * m_notional / 10000.0 + FloatingLegMDuration() * m_notional / 10000.0;
}

double VanillaSwap::PV01() { return m_fixedLeg->DV01() + m_floatingLeg->DV01(); }

std::vector<double> VanillaSwap::PV01(const boost::shared_ptr<BumpSet>& bumps) {
    if (!bumps) KEZ_FAIL("No bump set");
    const int K = bumps->buckets;
    if (K < 0 || static_cast<std::size_t>(K) > bumps->first.size() ||
        static_cast<std::size_t>(K) > bumps->second.size())
        KEZ_FAIL("The bump set holds fewer curves than buckets");
    std::vector<double> out(static_cast<std::size_t>(K), 0.0);
    double previous = 0.0;
    for (int i = 0; i < K; ++i) {
        const Curve& g = bumps->second[static_cast<std::size_t>(i)];
        const Curve& h = bumps->first[static_cast<std::size_t>(i)];
        const double raw = (NPV(h, h, h) - NPV(g, g, g)) * 0.5;
        out[static_cast<std::size_t>(K - 1 - i)] = bumps->incremental && i > 0 ? raw - previous : raw;
        previous = raw;
    }
    return out;
}

// ------------------------------------------------------------------------------------------------
// Calibration-instrument answers

void VanillaSwap::ResetCaches() {
    for (auto* v : {&m_fixedPaymentDates, &m_fixedAccrStartDates, &m_fixedAccrEndDates, &m_floatingPaymentDates,
                    &m_floatingAccrStartDates, &m_floatingAccrEndDates})
        v->clear();
    m_fixedAccrDays.clear();
    m_floatingAccrDays.clear();
    for (auto* v : {&m_fixedAccrYearFracs, &m_fixedAccrRates, &m_fixedPayments, &m_fixedDiscountFactors, &m_fixedPVs,
                    &m_fixedCumPVs, &m_fixedPaymentDateYearFracs, &m_floatingAccrYearFracs, &m_floatingAccrRates,
                    &m_floatingPayments, &m_floatingDiscountFactors, &m_floatingPVs, &m_floatingCumPVs,
                    &m_floatingPaymentDateYearFracs})
        v->clear();
    for (double* d : {&m_fixedNPV, &m_fixedAnnuity, &m_fixedDuration, &m_fixedMDuration, &m_floatingNPV,
                      &m_floatingAnnuity, &m_floatingDuration, &m_floatingMDuration, &m_npv, &m_parRate, &m_duration})
        *d = -1.0;
}

// The fixed rate feeds the rates, payments and values kept from earlier requests; they go.
void VanillaSwap::dropFixedRateCaches() {
    m_pricingFixedLeg.reset();
    m_pricingFloatingLeg.reset();
    m_fixedAccrRates.clear();
    m_fixedPayments.clear();
    m_fixedPVs.clear();
    m_fixedCumPVs.clear();
    for (double* d : {&m_fixedNPV, &m_fixedDuration, &m_fixedMDuration, &m_npv, &m_parRate, &m_duration,
                      &m_floatingMDuration})
        *d = -1.0;
}

// A bump or a new quote moves both the leg's rates and the kept rate that legs rebuilt on other
// curves are made from, so that curves built on the swap see the move.
void VanillaSwap::Bump(double size) {
    m_fixedLeg->ShiftRates(size);
    for (double& r : m_fixedLeg->m_accrualRates)
        r += size;
    m_fixedRate += size;
    for (double& r : m_fixedInputResetRates)
        r += size;
    dropFixedRateCaches();
}

void VanillaSwap::Quote(double quote) {
    m_fixedLeg->SetRates(quote);
    for (double& r : m_fixedLeg->m_accrualRates)
        r = quote;
    m_fixedRate = quote;
    for (double& r : m_fixedInputResetRates)
        r = quote;
    dropFixedRateCaches();
}

double VanillaSwap::Quote() { return m_fixedRate; }

double VanillaSwap::yield() { return m_fixedRate; }

double VanillaSwap::MarketRate() { return m_fixedRate; }

double VanillaSwap::Notional() { return m_notional; }

kez::DayCounter VanillaSwap::DayCounter() { return m_fixedLeg->m_dayCounter; }

Schedule VanillaSwap::FixingDates() { return m_floatingLeg->m_fixingDates; }

Date VanillaSwap::StartDate() {
    const std::vector<Date>& d = m_fixedLeg->m_paymentSchedule.Dates();
    return d.empty() ? m_startDate : d.front();
}

Date VanillaSwap::EndDate() {
    const std::vector<Date>& d = m_fixedLeg->m_paymentSchedule.Dates();
    return d.empty() ? m_endDate : d.back();
}

Date VanillaSwap::MaturityDate() { return EndDate(); }

std::string VanillaSwap::Currency() { return GetAttribute("currency"); }

Period VanillaSwap::Tenor() { return m_tenor; }

std::string VanillaSwap::Label() { return m_label; }

std::string VanillaSwap::RiskType() { return CalibrationInstrument::RiskType(); }

boost::shared_ptr<CalibrationInstrument> VanillaSwap::clone() {
    return boost::shared_ptr<CalibrationInstrument>(Clone());
}

bool VanillaSwap::SetParameter(const std::string& name, const std::vector<double>& values, int start) {
    const std::string key = trimBlanks(toLower(name));
    if (key == "floating notionals" || key == "float notionals")
        return m_floatingLeg->SetParameter("notionals", values, start);
    if (key == "fixed notionals") return m_fixedLeg->SetParameter("notionals", values, start);
    return false;
}

Date VanillaSwap::LastRelevantDate(bool eb, bool db, bool et, bool dt) {
    if (!eb && !db && !et && !dt)
        KEZ_FAIL("Can't retreive a last relevant date for vanilla swap if no curve is being bootstrapped.");
    Date last(1, 1, 1901);
    if (db) last = std::max(last, BaseLegMaturity());
    if (eb) last = std::max(last, BaseLegLastRateEndDate());
    if (et) last = std::max(last, TermLegLastRateEndDate());
    if (dt) last = std::max(last, TermLegMaturity());
    return last;
}

// ------------------------------------------------------------------------------------------------
// General-swap slots

Date VanillaSwap::BaseLegMaturity() {
    const std::vector<Date>& d = m_fixedLeg->m_paymentSchedule.Dates();
    if (d.empty()) KEZ_FAIL("The fixed leg has no payment schedule");
    return d.back();
}

Date VanillaSwap::BaseLegLastRateEndDate() { return BaseLegMaturity(); }

Date VanillaSwap::TermLegMaturity() {
    const std::vector<Date>& d = m_floatingLeg->m_paymentSchedule.Dates();
    if (d.empty()) KEZ_FAIL("The floating leg has no payment schedule");
    return d.back();
}

Date VanillaSwap::TermLegLastRateEndDate() { return m_floatingLeg->m_lastRateEndDate; }

int VanillaSwap::TermLegFrequency() { return m_floatingLeg->m_paymentFrequency ? m_floatingLeg->m_paymentFrequency : m_FloatingFrequency; }

int VanillaSwap::BaseLegFrequency() { return m_fixedLeg->m_paymentFrequency ? m_fixedLeg->m_paymentFrequency : m_FixedFrequency; }

double VanillaSwap::NextPayment(int leg, const Date& date) {
    if (leg == 1) return m_floatingLeg->PeriodAmount(date);
    if (leg == 0) return -m_fixedLeg->PeriodAmount(date);
    KEZ_FAIL("Leg Index is invalid, must be 0 or 1.");
}

Date VanillaSwap::NextPaymentDate(int leg) {
    if (leg != 0 && leg != 1) KEZ_FAIL("Leg Index is invalid, must be 0 or 1.");
    const std::vector<Date>& d =
        leg == 0 ? m_fixedLeg->m_paymentSchedule.Dates() : m_floatingLeg->m_paymentSchedule.Dates();
    if (m_SettlementDate.IsNull() || d.size() < 2) KEZ_FAIL("Swap need a settlement date");
    for (const Date& x : d)
        if (x > m_SettlementDate) return x;
    return d.back();
}

void VanillaSwap::SetDefaultCurveKeys() {
    m_discTermCurveKey = "disc";
    m_discBaseCurveKey = m_discTermCurveKey;
    switch (m_FloatingFrequency) {
    case Semiannual: m_estBaseCurveKey = "6m"; break;
    case Quarterly: m_estBaseCurveKey = "3m"; break;
    case Monthly: m_estBaseCurveKey = "1m"; break;
    case Daily: m_estBaseCurveKey = "ois"; break;
    default: m_estBaseCurveKey = "std"; break;
    }
}

// ------------------------------------------------------------------------------------------------
// Carry, roll and copies

double VanillaSwap::carryOrRoll(bool carry, const boost::shared_ptr<VanillaSwap>& rolled,
                                const boost::shared_ptr<VanillaSwap>& forward, const YieldCurve& y1,
                                const YieldCurve& y2, const YieldCurve& y3, const YieldCurve& y4) {
    const Curve c1 = boost::make_shared<YieldCurve>(y1), c2 = boost::make_shared<YieldCurve>(y2),
                c3 = boost::make_shared<YieldCurve>(y3), c4 = boost::make_shared<YieldCurve>(y4);
    const double F0 = FairValue(c1, c2, c3, c4);
    const double Froll = rolled->FairValue(c1, c2, c3, c4);
    const double Ffwd = forward->FairValue(c1, c2, c3, c4);
    return carry ? (Ffwd - F0) * 100.0 * 100.0 : (F0 - Froll) * 100.0 * 100.0;
}

double VanillaSwap::Carry(const Date& h, const YieldCurve& c1, const YieldCurve& c2, const YieldCurve& c3,
                          const YieldCurve& c4) {
    return carryOrRoll(true, boost::make_shared<VanillaSwap>(*this, h, false),
                       boost::make_shared<VanillaSwap>(*this, h, true), c1, c2, c3, c4);
}

double VanillaSwap::Carry(const Date& h, const YieldCurve& c) { return Carry(h, c, c, c, c); }

double VanillaSwap::Carry(const Period& h, const YieldCurve& c1, const YieldCurve& c2, const YieldCurve& c3,
                          const YieldCurve& c4) {
    return carryOrRoll(true, boost::make_shared<VanillaSwap>(*this, h, false),
                       boost::make_shared<VanillaSwap>(*this, h, true), c1, c2, c3, c4);
}

double VanillaSwap::Carry(const Period& h, const YieldCurve& c) { return Carry(h, c, c, c, c); }

double VanillaSwap::Roll(const Date& h, const YieldCurve& c1, const YieldCurve& c2, const YieldCurve& c3,
                         const YieldCurve& c4) {
    return carryOrRoll(false, boost::make_shared<VanillaSwap>(*this, h, false),
                       boost::make_shared<VanillaSwap>(*this, h, true), c1, c2, c3, c4);
}

double VanillaSwap::Roll(const Date& h, const YieldCurve& c) { return Roll(h, c, c, c, c); }

double VanillaSwap::Roll(const Period& h, const YieldCurve& c1, const YieldCurve& c2, const YieldCurve& c3,
                         const YieldCurve& c4) {
    return carryOrRoll(false, boost::make_shared<VanillaSwap>(*this, h, false),
                       boost::make_shared<VanillaSwap>(*this, h, true), c1, c2, c3, c4);
}

double VanillaSwap::Roll(const Period& h, const YieldCurve& c) { return Roll(h, c, c, c, c); }

std::map<Date, double> VanillaSwap::dNPVdZ(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4,
                                           double, int riskType) {
    std::map<Date, double> out;
    const auto floating = [&](int type) { AddSensitivities(out, m_floatingLeg->dNPVdZ(c3, c4, false, type, false)); };
    const auto fixed = [&] { AddSensitivities(out, m_fixedLeg->dNPVdZ(c1, c2, false, 1, false)); };
    switch (riskType) {
    case 0: floating(0); break;
    case 1: floating(1); break;
    case 2: fixed(); break;
    case 3: floating(1), fixed(); break;
    case 4: floating(0), floating(1), fixed(); break;
    default: KEZ_FAIL_IN("kez::VanillaSwap::dNPVdZ", "Invalid risk type");
    }
    return out;
}

VanillaSwap* VanillaSwap::Clone() const {
    const FixedLegPtr fixed = boost::make_shared<FixedLeg>(*m_fixedLeg);
    const FloatingLegPtr floating = boost::make_shared<FloatingLeg>(*m_floatingLeg);
    VanillaSwap* copy = new VanillaSwap(*this);
    copy->m_fixedLeg = fixed;
    copy->m_floatingLeg = floating;
    copy->m_pricingFixedLeg.reset();
    copy->m_pricingFloatingLeg.reset();
    return copy;
}

VanillaSwap VanillaSwap::CloneWithDates(const Date& start, const Date& end) const {
    return VanillaSwap(
        m_referenceDate, start, end, start, m_payReceive, m_notional, m_fixedRate, m_floatingMargin, m_calendar,
        m_fixedDiscountYieldCurve, m_fixedPaymentFrequency, m_fixedPaymentDateAdjuster, m_fixedPaymentDayCount,
        m_fixedResetFrequency, m_fixedResetDateAdjuster, m_fixedResetDayCount, m_floatPaymentFrequency,
        m_floatPaymentDateAdjuster, m_floatPaymentDayCount, m_floatResetFrequency, m_floatResetDateAdjuster,
        m_floatResetDayCount, m_fixingFrequency, m_fixingIndexTenor, m_fixingDateAdjuster,
        m_floatingEstimationYieldCurve, m_floatingDiscountYieldCurve, m_fixingCalendarCopy, m_fixInAdvance,
        m_fixDaysBackward, m_fixingMethod, m_pastFixings, m_fixedExchangeType, m_fixedBalloon, m_fixedBalloonIsRatio,
        m_fixedFirstAmortisationDate, m_fixedAmortisationType, m_floatingExchangeType, m_floatingBalloon,
        m_floatingBalloonIsRatio, m_floatingFirstAmortisationDate, m_floatingAmortisationType,
        m_fixedCustomPaymentDates, m_fixedInputResetRates, m_fixedAmortisationAmounts, m_floatingCustomPaymentDates,
        m_floatingInputResetRates, m_floatingAmortisationAmounts, m_fixedScheduleFlags[0], m_fixedScheduleFlags[1],
        m_fixedScheduleFlags[2], m_fixedScheduleFlags[3], m_fixedScheduleFlags[4], m_floatingScheduleFlags[0],
        m_floatingScheduleFlags[1], m_floatingScheduleFlags[2], m_floatingScheduleFlags[3], m_floatingScheduleFlags[4],
        m_fixedPaymentLag, m_floatPaymentLag, m_fixedCompounding, m_fixedCompoundingFrequency,
        m_forwardRateCompounding, m_forwardRateCompoundingFrequency, m_fixingDayCounter);
}

VanillaSwap VanillaSwap::RebuildForRisk(const Date& r, const YieldCurve& C) const {
    // Every term the swap was built with, so that the rebuilt swap on the swap's own curve and
    // reference date is worth the swap's NPV.
    return VanillaSwap(
        r, m_startDate, m_endDate, m_rollDate, m_payReceive, m_notional, m_fixedRate, m_floatingMargin, m_calendar,
        m_fixedDiscountYieldCurve, m_fixedPaymentFrequency, m_fixedPaymentDateAdjuster, m_fixedPaymentDayCount,
        m_fixedResetFrequency, m_fixedResetDateAdjuster, m_fixedResetDayCount, m_floatPaymentFrequency,
        m_floatPaymentDateAdjuster, m_floatPaymentDayCount, m_floatResetFrequency, m_floatResetDateAdjuster,
        m_floatResetDayCount, m_fixingFrequency, m_fixingIndexTenor, m_fixingDateAdjuster, C,
        m_floatingDiscountYieldCurve, m_fixingCalendarCopy, m_fixInAdvance, m_fixDaysBackward, m_fixingMethod,
        m_pastFixings, m_fixedExchangeType, m_fixedBalloon, m_fixedBalloonIsRatio, m_fixedFirstAmortisationDate,
        m_fixedAmortisationType, m_floatingExchangeType, m_floatingBalloon, m_floatingBalloonIsRatio,
        m_floatingFirstAmortisationDate, m_floatingAmortisationType, m_fixedCustomPaymentDates,
        m_fixedInputResetRates, m_fixedAmortisationAmounts, m_floatingCustomPaymentDates, m_floatingInputResetRates,
        m_floatingAmortisationAmounts, m_fixedScheduleFlags[0], m_fixedScheduleFlags[1], m_fixedScheduleFlags[2],
        m_fixedScheduleFlags[3], m_fixedScheduleFlags[4], m_floatingScheduleFlags[0], m_floatingScheduleFlags[1],
        m_floatingScheduleFlags[2], m_floatingScheduleFlags[3], m_floatingScheduleFlags[4], m_fixedPaymentLag,
        m_floatPaymentLag, m_fixedCompounding, m_fixedCompoundingFrequency, m_forwardRateCompounding,
        m_forwardRateCompoundingFrequency, m_fixingDayCounter);
}

namespace {

const double kGirrTimes[] = {0.25, 0.5, 1.0, 2.0, 3.0, 5.0, 10.0, 15.0, 20.0, 30.0};
const char* const kGirrTenors[] = {"3M", "6M", "1Y", "2Y", "3Y", "5Y", "10Y", "15Y", "20Y", "30Y"};
constexpr std::size_t kGirrCount = sizeof(kGirrTimes) / sizeof(kGirrTimes[0]);

// Reaches the curve's own rebuild from continuous zero rates, which keeps its variable, method,
// day counter and calendar.
struct GirrCurveBuilder : YieldCurve {
    using YieldCurve::fromContinuousRates;
};

// The estimation curve resampled on its own pillars and the GIRR vertex dates, in its own
// variable and day count, with vertex k's continuous zero rate raised by a bump that is 1 at the
// vertex and falls linearly to 0 at its neighbours (flat beyond the first and last): the bumps of
// all vertices add up to a parallel shift. No bump (k = kGirrCount) gives the curve itself.
class GirrCurves {
public:
    explicit GirrCurves(const YieldCurve& source) : m_source(source) {
        const Date& ref = source.m_referenceDate;
        const DayCounter& dc = source.m_dayCounter;
        const Calendar calendar;
        for (std::size_t k = 0; k < kGirrCount; ++k) {
            const Date d = calendar.AddPeriod(ref, Period(kGirrTenors[k]), Actual, false, false, "");
            m_vertexTimes[k] = dc.YearFraction(ref, d);
            m_dates.push_back(d);
        }
        for (const Date& d : source.m_dates)
            if (ref < d) m_dates.push_back(d);
        std::sort(m_dates.begin(), m_dates.end());
        m_dates.erase(std::unique(m_dates.begin(), m_dates.end()), m_dates.end());
        for (const Date& d : m_dates) {
            m_times.push_back(dc.YearFraction(ref, d));
            m_rates.push_back(source.ZeroRate(d, kez::DayCounter(kez::DayCounter::NONE), true, Continuous));
        }
    }

    YieldCurve operator()(std::size_t k) const {
        std::vector<double> rates = m_rates;
        if (k < kGirrCount)
            for (std::size_t i = 0; i < rates.size(); ++i) rates[i] += 0.0001 * weight(k, m_times[i]);
        return GirrCurveBuilder::fromContinuousRates(m_source, m_dates, rates);
    }

private:
    double weight(std::size_t k, double t) const {
        const double* T = m_vertexTimes;
        if (t <= T[k]) {
            if (k == 0) return 1.0;
            return t <= T[k - 1] ? 0.0 : (t - T[k - 1]) / (T[k] - T[k - 1]);
        }
        if (k + 1 == kGirrCount) return 1.0;
        return t >= T[k + 1] ? 0.0 : (T[k + 1] - t) / (T[k + 1] - T[k]);
    }

    const YieldCurve& m_source;
    double m_vertexTimes[kGirrCount] = {};
    std::vector<Date> m_dates;
    std::vector<double> m_times;
    std::vector<double> m_rates;
};

} // namespace

std::vector<double> VanillaSwap::FrtbGirrDeltas(double scale) const {
    static_assert(sizeof(kGirrTimes) / sizeof(kGirrTimes[0]) == sizeof(kGirrTenors) / sizeof(kGirrTenors[0]),
                  "Girr Delta Size should be same!");
    const GirrCurves curves(m_floatingEstimationYieldCurve);
    const double base = RebuildForRisk(m_referenceDate, curves(kGirrCount)).NPV();
    std::vector<double> deltas;
    deltas.reserve(kGirrCount);
    for (std::size_t k = 0; k < kGirrCount; ++k)
        deltas.push_back((RebuildForRisk(m_referenceDate, curves(k)).NPV() - base) * scale / 0.0001);
    return deltas;
}

std::string VanillaSwap::FrtbGirrDeltasJson(double scale) const {
    std::string text = "[";
    const std::vector<double> deltas = FrtbGirrDeltas(scale);
    for (std::size_t k = 0; k < deltas.size(); ++k) {
        char cell[512];
        std::snprintf(cell, sizeof cell, "%.17f", deltas[k]);
        if (k) text += ",";
        text += cell;
    }
    return text + "]";
}

double VanillaSwap::PNL(const Date& first, const Date& second) const {
    const double later = RebuildForRisk(second, m_floatingEstimationYieldCurve).NPV();
    const double earlier = RebuildForRisk(first, m_floatingEstimationYieldCurve).NPV();
    return later - earlier;
}

double VanillaSwap::ValuationDayCF() const {
    // Only proves that the swap can be rebuilt on its reference date and the business day before.
    VanillaSwap today = CloneWithDates(m_startDate, m_endDate);
    today.m_referenceDate = m_calendar.AddBusinessDays(m_referenceDate, -1);
    today.CloneWithDates(m_startDate, m_endDate);
    return 0.0;
}

// ------------------------------------------------------------------------------------------------
// The calibration set's vanilla-swap row

namespace {

const bool kVanillaRowRegistered = [] {
    CalibrationSet::VanillaSwapRow row;
    row.cast = [](const CalibrationInstrumentPtr& i) { return boost::dynamic_pointer_cast<VanillaSwap>(i); };
    row.asInstrument = [](const VanillaSwapPtr& s) { return CalibrationInstrumentPtr(s); };
    row.deepCopy = [](const VanillaSwapPtr& s) { return CalibrationInstrumentPtr(s->Clone()); };
    row.fixedSetting = [](const VanillaSwap& s) { return s.m_fixedLeg->m_paymentFrequency ? s.m_fixedLeg->m_paymentFrequency : static_cast<int>(s.m_FixedFrequency); };
    row.startLag = [](const VanillaSwap& s) { return s.m_SwapStartLag; };
    CalibrationSet::RegisterVanillaSwapRow(row);
    return true;
}();

} // namespace

} // namespace kez
