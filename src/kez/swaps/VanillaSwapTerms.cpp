// The vanilla swap built from index tenors, schedules and tenors given term by term.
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
#include "kez/swaps/VanillaSwapDetail.hpp"

namespace kez {

// ------------------------------------------------------------------------------------------------
// Constructors from index tenors, schedules and tenors

namespace {

// Matches by Period equality, not by text, and the first equal row wins: a 3M index gives
// Quarterly, 6M gives Semiannual. A tenor equal to no row raises an error instead of taking a
// default, because the result becomes the floating leg's reset frequency.
Frequency fixingFrequencyOf(const Period& tenor) {
    // The day-count spellings stand beside the month ones, so 90D and 3M both reach Quarterly
    // however Period compares days with months. A new index tenor needs a row here before a
    // curve-building swap can use it.
    static const std::pair<const char*, Frequency> table[] = {
        {"1D", Daily},        {"ON", Daily},      {"7D", Weekly},     {"1W", Weekly},
        {"30D", Monthly},     {"1M", Monthly},    {"90D", Quarterly}, {"3M", Quarterly},
        {"180D", Semiannual}, {"6M", Semiannual}, {"1Y", Annual}};
    for (const auto& row : table)
        if (Period(row.first) == tenor) return row.second;
    KEZ_FAIL_IN("kez::VanillaSwap::VanillaSwap", "not supported fixing indx!");
}

// The curve a curve-building swap is built on before any real curve is known.
YieldCurve placeholderCurve(const Date& reference) {
    // Rates are in percent, in ascending order of tenor. The two vectors filled from this table
    // must stay parallel, one date to one rate.
    static const std::pair<const char*, double> pillars[] = {
        {"1W", 6.254}, {"2W", 6.27},  {"3W", 6.257}, {"1M", 6.255}, {"2M", 6.212},  {"3M", 6.227}, {"4M", 6.245},
        {"5M", 6.216}, {"6M", 6.197}, {"9M", 6.166}, {"1Y", 6.022}, {"18M", 5.584}, {"2Y", 5.323}, {"3Y", 4.991},
        {"4Y", 4.325}, {"5Y", 4.333}, {"6Y", 4.387}, {"7Y", 4.451}, {"10Y", 4.816}};
    // A default-constructed calendar places the pillars, so the placeholder does not depend on the
    // calendar the swap is given.
    const Calendar plain;
    std::vector<Date> dates;
    std::vector<double> rates;
    for (const auto& p : pillars) {
        // Modified following moves a pillar that falls on a non-business day to the next business
        // day, or back to the previous one where the next lies in another month.
        dates.push_back(plain.AddPeriod(reference, Period(p.first), ModifiedFollowing, true, false));
        // From percent to a fraction: 6.254 is stored as 0.06254.
        rates.push_back(p.second / 100.0);
    }
    return YieldCurve(reference, dates, rates, static_cast<Frequency>(0), 0, 2);
}

} // namespace

// Records every term in members first and builds the legs last, since buildFixedLeg and
// buildFloatingLeg are handed nothing but curves and must find the rest in the object. A term
// assigned after those calls would not reach the legs built here.
VanillaSwap::VanillaSwap(const Date& referenceDate, const Date& startDate, const Date& endDate, double fixedRate,
                         const Calendar& calendar, DateAdjusterRule paymentRule, DateAdjusterRule resetRule,
                         Frequency fixedFrequency, const kez::DayCounter& fixedDayCounter, Frequency floatingFrequency,
                         const kez::DayCounter& floatingDayCounter, const Period& fixingIndexTenor, bool fixInAdvance,
                         int fixDaysBackward, int fixingMethod, double margin, const kez::DayCounter& fixingDayCounter,
                         bool forwardRateCompounding, Frequency forwardRateCompoundingFrequency, double notional,
                         bool fixedCompounding, Frequency fixedCompoundingFrequency)
    : m_paymentCalendar(boost::make_shared<Calendar>()), m_floatingCalendar(boost::make_shared<Calendar>()) {
    // Sends NPV and Value to pricing legs built on the curves they are given, not to the legs
    // built below. NPV keeps the pricing legs of its first call and reuses them;
    // VanillaSwapScenarioValuer::make returns null for a swap without this flag.
    m_rebuildLegsOnCurves = true;
    m_SettlementDate = startDate;
    // Days from reference to start, floored at 0: a start two days after the reference gives 2, a
    // start already past gives 0 and not a negative lag.
    m_SwapStartLag = referenceDate <= startDate ? startDate - referenceDate : 0;
    // With a zero lag payAfterLag returns at once, so the payment rows stay at the period ends.
    m_fixedPaymentLag = m_floatPaymentLag = 0;
    m_referenceDate = referenceDate;
    m_startDate = startDate;
    m_endDate = endDate;
    m_rollDate = startDate;
    m_payReceive = -1;
    m_notional = notional;
    m_fixedRate = fixedRate;
    m_floatingMargin = margin;
    m_calendar = calendar;
    // The legs carry opposite signs because NPV and Value simply add the two leg values; the
    // direction has to be in the legs already.
    m_sign = m_fixedPayReceive = -1;
    m_floatingPayReceive = 1;
    m_fixedPaymentFrequency = m_fixedResetFrequency = fixedFrequency;
    m_fixedPaymentDateAdjuster = paymentRule;
    m_fixedResetDateAdjuster = resetRule;
    m_fixedPaymentDayCount = m_fixedResetDayCount = fixedDayCounter;
    m_floatPaymentFrequency = m_floatResetFrequency = floatingFrequency;
    m_floatPaymentDateAdjuster = paymentRule;
    m_floatResetDateAdjuster = resetRule;
    m_floatPaymentDayCount = m_floatResetDayCount = floatingDayCounter;
    m_fixingIndexTenor = fixingIndexTenor;
    // Fixing dates follow the payment rule; resetRule goes only to the two reset adjusters. The
    // value is passed on to m_legFixingRule below, ahead of the floating leg's build.
    m_fixingDateAdjuster = paymentRule;
    m_fixingDayCounter = fixingDayCounter;
    m_fixedCompounding = fixedCompounding;
    m_fixedCompoundingFrequency = fixedCompoundingFrequency;
    m_forwardRateCompounding = forwardRateCompounding;
    m_forwardRateCompoundingFrequency = forwardRateCompoundingFrequency;
    m_fixingCalendarCopy = calendar;
    m_fixInAdvance = fixInAdvance;
    m_fixDaysBackward = fixDaysBackward;
    m_fixingMethod = fixingMethod;
    // An unsupported index tenor stops the construction here, before any leg is built.
    m_fixingFrequency = fixingFrequencyOf(fixingIndexTenor);
    m_FixedFrequency = fixedFrequency;
    m_FloatingFrequency = floatingFrequency;
    m_FixedAdjusterRule = m_FloatAdjusterRule = paymentRule;
    m_eomRule = 1;
    *m_paymentCalendar = calendar;
    *m_floatingCalendar = calendar;
    vanilla_swap_detail::legSchedule(startDate, endDate, fixedFrequency, calendar, paymentRule, false, false, false);
    vanilla_swap_detail::legSchedule(startDate, endDate, floatingFrequency, calendar, paymentRule, false, false, false);
    // FairValue, BasisPointValue and CashFlows read m_fixedLeg and m_floatingLeg directly, so for
    // this swap they work on the legs built from the placeholder, whereas NPV and Value use the
    // separate pricing legs.
    const YieldCurve P = placeholderCurve(referenceDate);
    m_fixedLeg = buildFixedLeg(P);
    // The index resets at its own frequency (daily for an overnight index compounded over a
    // yearly period), as a swap built from the same convention does; resetting at the payment
    // frequency would project one overnight forward over the whole period and bend the curve
    // bootstrapped on these swaps.
    m_legFixingRule = m_fixingDateAdjuster;
    // Must be set before buildFloatingLeg runs. With a 3M index and annual floating payments this
    // is Quarterly, not Annual.
    m_legResetFrequency = m_fixingFrequency;
    m_floatingLeg = buildFloatingLeg(P, P);
}

// Builds both legs at once from explicit start and end dates, and keeps copies of the three named
// curves. The unnamed curve and the unnamed last number are accepted but have no effect.
VanillaSwap::VanillaSwap(const Date& referenceDate, const Date& startDate, const Date& endDate, double fixedRate,
                         const Calendar& paymentCalendar, Frequency fixedFrequency,
                         const kez::DayCounter& fixedDayCounter, bool indexEstimation, Frequency floatingFrequency,
                         const kez::DayCounter& floatingDayCounter, const YieldCurve&,
                         const YieldCurve& fixedDiscountCurve, const YieldCurve& floatEstimationCurve,
                         const YieldCurve& floatDiscountCurve, const boost::shared_ptr<Calendar>& floatingCalendar,
                         double firstFixing, double secondFixing, int eomRule, Frequency compoundingFrequency,
                         double notional, const std::string& csa, int lag, double margin, DateAdjusterRule fixedRule,
                         DateAdjusterRule floatingRule, bool fixedLastOpenday, bool floatingLastOpenday, int payReceive,
                         bool fixingInAdvance, int daysBackward, int daysForward, const Calendar& calendarBackward,
                         const Calendar& calendarForward, bool forwardGeneration, int fixedPaymentType,
                         int floatingPaymentType, bool notionalExchange, bool initialExchange, bool finalExchange,
                         const std::vector<double>& resettableNotionals, double) {
    m_sign = m_fixedPayReceive = payReceive;
    // Only -1 turns the floating side to 1; every other value, 0 included, gives -1.
    m_floatingPayReceive = payReceive == -1 ? 1 : -1;
    m_FixedFrequency = fixedFrequency;
    m_FloatingFrequency = floatingFrequency;
    m_SettlementDate = referenceDate;
    m_floatingDayCounter = floatingDayCounter;
    // Each member gets a YieldCurve object of its own, constructed from the argument, so the swap
    // does not point at the caller's curve objects.
    m_fixedDiscountCurve = boost::make_shared<YieldCurve>(fixedDiscountCurve);
    m_floatingEstimationCurve = boost::make_shared<YieldCurve>(floatEstimationCurve);
    m_floatingDiscountCurve = boost::make_shared<YieldCurve>(floatDiscountCurve);
    // The own-curve discount factors are measured as the curves measure their own times, so that
    // they agree with the legs priced on the same curves.
    m_fixedPaymentDayCount = fixedDiscountCurve.m_dayCounter;
    m_floatPaymentDayCount = floatDiscountCurve.m_dayCounter;
    m_resettableNotionals = resettableNotionals;
    m_notionalExchange = notionalExchange;
    m_initialExchange = initialExchange;
    m_finalExchange = finalExchange;
    m_UnadjustedEndDate = endDate;
    m_IndexEstimation = indexEstimation;
    m_eomRule = eomRule;
    // One lag serves the start and both legs' payments. The legs built below keep their payment
    // rows at the period ends; when the lag is not 0, NPV and Value price copies whose rows
    // payAfterLag has moved.
    m_SwapStartLag = m_fixedPaymentLag = m_floatPaymentLag = lag;
    m_FixedAdjusterRule = fixedRule;
    m_FloatAdjusterRule = floatingRule;
    m_FixedLastOpenday = fixedLastOpenday;
    m_FloatLastOpenday = floatingLastOpenday;
    m_notional = notional;
    m_floatingMargin = margin;
    // Past these two checks notionalExchange is false and the resettable notionals are empty, so
    // the leg calls below always receive no notional exchange. The initial and final exchange
    // flags are still passed on as given.
    if (notionalExchange) KEZ_FAIL_IN("kez::VanillaSwap::VanillaSwap", "Notional Exchange is not supported!!!");
    if (!resettableNotionals.empty())
        KEZ_FAIL_IN("kez::VanillaSwap::VanillaSwap", "Resettable Notionals is not supported!!!");
    m_csaCurveKey = csa;
    // Has to come before the schedules, which dereference this pointer.
    m_paymentCalendar = boost::make_shared<Calendar>(paymentCalendar);
    // NPV and Value carry the result to the settlement date only when this flag is set and that
    // date is not null. A null reference date sets the flag but also leaves m_SettlementDate null,
    // so nothing is carried until a settlement date is assigned.
    m_bValueAtRefDate = referenceDate.IsNull();
    // Without a floating calendar the payment calendar stands in, as a separate copy.
    m_floatingCalendar = boost::make_shared<Calendar>(floatingCalendar ? *floatingCalendar : paymentCalendar);
    const Schedule fixedSchedule =
        vanilla_swap_detail::legSchedule(startDate, endDate, fixedFrequency, *m_paymentCalendar, fixedRule,
                                         eomRule != 0, forwardGeneration, fixedLastOpenday);
    const std::size_t nf = fixedSchedule.Dates().size();
    // The check precedes the unsigned nf - 1 below, which would wrap to a huge size for an empty
    // schedule. Notionals go one per date and rates one per period: 5 dates take 5 notionals and 4
    // rates.
    if (nf < 2) KEZ_FAIL_IN("kez::VanillaSwap::VanillaSwap", "Cannot build a swap with a one date schedule");
    m_fixedLeg = boost::make_shared<FixedLeg>(
        referenceDate, fixedSchedule, payReceive, std::vector<double>(nf, notional), fixedDayCounter,
        std::vector<double>(nf - 1, fixedRate), fixedPaymentType, notionalExchange, initialExchange, finalExchange);
    // The floating schedule also runs on the payment calendar; the floating calendar enters
    // through the tenors and the leg itself.
    const Schedule floatSchedule =
        vanilla_swap_detail::legSchedule(startDate, endDate, floatingFrequency, *m_paymentCalendar, floatingRule,
                                         eomRule != 0, forwardGeneration, floatingLastOpenday);
    const std::vector<Period> tenors =
        GenerateTenorSchedule(floatSchedule, floatingFrequency, m_floatingCalendar, eomRule != 0, 0, false);
    const std::size_t n = floatSchedule.Dates().size();
    m_floatingLeg = vanilla_swap_detail::scheduleFloatingLeg(
        referenceDate, floatSchedule, m_floatingPayReceive, std::vector<double>(n, notional), floatingDayCounter,
        std::vector<double>(n - 1, margin), indexEstimation, m_floatingCalendar, tenors, floatingPaymentType,
        firstFixing, secondFixing, notionalExchange, compoundingFrequency, eomRule, floatingLastOpenday,
        fixingInAdvance, daysBackward, daysForward, boost::make_shared<Calendar>(calendarBackward),
        boost::make_shared<Calendar>(calendarForward), initialExchange, finalExchange);
    m_payReceive = payReceive;
    m_fixedRate = fixedRate;
}

// Takes a tenor in place of an end date and lets each schedule work out its own end. Calendars
// arrive as shared pointers and are kept or passed on without copying, so the swap and its caller
// share the same objects.
VanillaSwap::VanillaSwap(const Date& referenceDate, const Date& startDate, const Period& tenor, double fixedRate,
                         const boost::shared_ptr<Calendar>& paymentCalendar, Frequency fixedFrequency,
                         const kez::DayCounter& fixedDayCounter, bool indexEstimation, Frequency floatingFrequency,
                         const kez::DayCounter& floatingDayCounter, const boost::shared_ptr<Calendar>& floatingCalendar,
                         double firstFixing, double secondFixing, int eomRule, Frequency compoundingFrequency,
                         double notional, const std::string& csa, int lag, double margin, DateAdjusterRule fixedRule,
                         DateAdjusterRule floatingRule, bool fixedLastOpenday, bool floatingLastOpenday, int payReceive,
                         bool fixingInAdvance, int daysBackward, int daysForward,
                         const boost::shared_ptr<Calendar>& calendarBackward,
                         const boost::shared_ptr<Calendar>& calendarForward, bool forwardGeneration, bool stubTenor,
                         int fixedPaymentType, int floatingPaymentType) {
    m_sign = m_fixedPayReceive = payReceive;
    m_floatingPayReceive = payReceive == -1 ? 1 : -1;
    m_FixedFrequency = fixedFrequency;
    m_FloatingFrequency = floatingFrequency;
    m_IndexEstimation = indexEstimation;
    m_eomRule = eomRule;
    m_SwapStartLag = m_fixedPaymentLag = m_floatPaymentLag = lag;
    m_FixedLastOpenday = fixedLastOpenday;
    m_FloatLastOpenday = floatingLastOpenday;
    m_FixedAdjusterRule = fixedRule;
    m_FloatAdjusterRule = floatingRule;
    m_floatingMargin = margin;
    m_csaCurveKey = csa;
    m_tenor = tenor;
    m_paymentCalendar = paymentCalendar ? paymentCalendar : boost::make_shared<Calendar>();
    m_bValueAtRefDate = referenceDate.IsNull();
    // Depends on m_paymentCalendar being filled just above: the fallback shares that very object,
    // which is never null by then.
    m_floatingCalendar = floatingCalendar ? floatingCalendar : m_paymentCalendar;
    const Calendar& cal = *m_paymentCalendar;
    m_UnadjustedEndDate = cal.Advance(startDate, tenor, eomRule != 0, floatingLastOpenday);
    const Schedule fixedSchedule(startDate, tenor, fixedFrequency, cal, fixedRule, eomRule != 0, false,
                                 forwardGeneration, fixedLastOpenday, true, true, Date(), false);
    const std::size_t nf = fixedSchedule.Dates().size();
    if (nf < 2) KEZ_FAIL_IN("kez::VanillaSwap::VanillaSwap", "Cannot build a swap with a one date schedule");
    m_fixedLeg = boost::make_shared<FixedLeg>(
        referenceDate, fixedSchedule, payReceive, std::vector<double>(nf, notional), fixedDayCounter,
        std::vector<double>(nf - 1, fixedRate), fixedPaymentType, false, false, false);
    const Schedule floatSchedule(startDate, tenor, floatingFrequency, cal, floatingRule, eomRule != 0, false,
                                 forwardGeneration, floatingLastOpenday, true, true, Date(), false);
    const std::vector<Date>& fd = floatSchedule.Dates();
    const std::size_t n = fd.size();
    if (n < 2) KEZ_FAIL_IN("kez::VanillaSwap::VanillaSwap", "Cannot build a swap with a one date schedule");
    std::vector<Period> tenors(n - 1, Period(floatingFrequency));
    // The first period's tenor is worked out from the swap's tenor as well as the frequency; the
    // others keep the plain frequency tenor. The check on n guarantees that element 0 exists.
    tenors[0] = periodForFrequency(tenor, floatingFrequency);
    // A stub's index tenor becomes its actual length: first dates 45 days apart give a 45-day
    // tenor, replacing the value set above. A front stub is tested first, so at most one end
    // changes; without stubTenor the stub keeps its earlier tenor.
    if (stubTenor) {
        if (floatSchedule.FrontStubCreated())
            tenors.front() = Period(fd[1] - fd[0], Days);
        else if (floatSchedule.BackStubCreated())
            tenors.back() = Period(fd[n - 1] - fd[n - 2], Days);
    }
    m_floatingLeg = vanilla_swap_detail::scheduleFloatingLeg(
        referenceDate, floatSchedule, m_floatingPayReceive, std::vector<double>(n, notional), floatingDayCounter,
        std::vector<double>(n - 1, margin), indexEstimation, m_floatingCalendar, tenors, floatingPaymentType,
        firstFixing, secondFixing, false, compoundingFrequency, eomRule, floatingLastOpenday, fixingInAdvance,
        daysBackward, daysForward, calendarBackward, calendarForward, false, false);
    m_SettlementDate = referenceDate;
    m_payReceive = payReceive;
    m_notional = notional;
    m_fixedRate = fixedRate;
}

// Both legs share the one schedule given, so their periods coincide and no fixed frequency is
// asked for or recorded.
VanillaSwap::VanillaSwap(const Date& referenceDate, const Schedule& schedule, double fixedRate,
                         const boost::shared_ptr<Calendar>& fixingCalendar, const kez::DayCounter& fixedDayCounter,
                         bool indexEstimation, Frequency floatingFrequency, const kez::DayCounter& floatingDayCounter,
                         int eomRule, Frequency compoundingFrequency, double notional, const std::string& csa, int lag,
                         double margin, bool floatingLastOpenday, int payReceive, bool fixingInAdvance,
                         int daysBackward, int daysForward, const boost::shared_ptr<Calendar>& calendarBackward,
                         const boost::shared_ptr<Calendar>& calendarForward, int fixedPaymentType,
                         int floatingPaymentType) {
    m_sign = m_fixedPayReceive = payReceive;
    m_floatingPayReceive = payReceive == -1 ? 1 : -1;
    m_FloatingFrequency = floatingFrequency;
    m_IndexEstimation = indexEstimation;
    m_eomRule = eomRule;
    m_SwapStartLag = m_fixedPaymentLag = m_floatPaymentLag = lag;
    m_FloatLastOpenday = floatingLastOpenday;
    // Recorded on the swap only; the legs take the schedule's dates as they are given.
    m_FixedAdjusterRule = m_FloatAdjusterRule = ModifiedFollowing;
    m_floatingMargin = margin;
    m_csaCurveKey = csa;
    m_bValueAtRefDate = referenceDate.IsNull();
    const std::size_t n = schedule.Dates().size();
    if (n < 2) KEZ_FAIL_IN("kez::VanillaSwap::VanillaSwap", "Cannot build a swap with a one date schedule");
    m_fixedLeg = boost::make_shared<FixedLeg>(referenceDate, schedule, payReceive, std::vector<double>(n, notional),
                                              fixedDayCounter, std::vector<double>(n - 1, fixedRate), fixedPaymentType,
                                              false, false, false);
    // Every period gets the full frequency tenor, even a shorter or longer one, and both first
    // fixings are passed as 0. The fixing calendar goes through as given, with no fallback for
    // null.
    m_floatingLeg = vanilla_swap_detail::scheduleFloatingLeg(
        referenceDate, schedule, m_floatingPayReceive, std::vector<double>(n, notional), floatingDayCounter,
        std::vector<double>(n - 1, margin), indexEstimation, fixingCalendar,
        std::vector<Period>(n - 1, Period(floatingFrequency)), floatingPaymentType, 0.0, 0.0, false,
        compoundingFrequency, eomRule, floatingLastOpenday, fixingInAdvance, daysBackward, daysForward,
        calendarBackward, calendarForward, false, false);
    // The last schedule date stands for the end date; the check for two dates above ensures that
    // there is one.
    m_UnadjustedEndDate = schedule.Dates().back();
    m_payReceive = payReceive;
    m_notional = notional;
    m_fixedRate = fixedRate;
    // A payment lag moves dates on the payment calendar; the fixing calendar is the only one given.
    m_paymentCalendar = fixingCalendar;
}

} // namespace kez
