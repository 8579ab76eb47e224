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

Frequency continuousWhenUnset(bool compounded, Frequency frequency) {
    return compounded && (frequency == 0 || frequency == NoFrequency) ? Continuous : frequency;
}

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
// Identity

const std::type_info& VanillaSwap::GetTypeInfo() const { return typeid(VanillaSwap); }

std::string VanillaSwap::className(bool shortForm) const {
    return shortForm ? "VanillaSwap" : "class kez::VanillaSwap";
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
