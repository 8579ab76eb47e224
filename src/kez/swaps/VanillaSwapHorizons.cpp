// The vanilla swap re-dated to a horizon, its carry and roll, copies, FRTB GIRR deltas and P&L.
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
// Re-dated copies

void VanillaSwap::takeOver(const VanillaSwap& x) {
    // Only conventions, calendars, curve keys and reference data are taken here. Legs, start and
    // end dates, notional and rate are left to buildRedated, which reads these members and so must
    // run afterwards.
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
    // The copy has a fixed leg of sign -1 and a floating leg of sign +1, whichever way round the
    // source stands; buildRedated passes the same signs to the legs.
    m_sign = m_fixedPayReceive = m_payReceive = -1;
    m_floatingPayReceive = 1;
}

void VanillaSwap::buildRedated(const VanillaSwap& x, const Date& s) {
    // This default calendar stands in when the swap has no payment calendar. It is a named local
    // because the reference below may bind to it for the rest of the method.
    const Calendar plain;
    const Calendar& cal = m_paymentCalendar ? *m_paymentCalendar : plain;
    // The end date comes from m_UnadjustedEndDate, so the constructors have to finish moving that
    // member before they call this method.
    const Schedule fixedSchedule = vanilla_swap_detail::legSchedule(
        s, m_UnadjustedEndDate, m_FixedFrequency, cal, m_FixedAdjusterRule, m_eomRule != 0, false, m_FixedLastOpenday);
    const FixedLeg& xf = *x.m_fixedLeg;
    // The first face and the first rate stand for the whole leg. Faces of 100, 80 and 60 in the
    // source become 100 throughout in the copy, and stepped rates become level in the same way.
    const double face = xf.m_faceValues.empty() ? x.m_notional : xf.m_faceValues.front();
    const double rate = xf.m_rates.empty() ? x.m_fixedRate : xf.m_rates.front();
    const std::size_t nf = fixedSchedule.Dates().size();
    // A schedule of nf dates has nf - 1 periods, hence one face per date but one rate per period.
    // The test on nf keeps an empty schedule from wrapping the unsigned subtraction round to a
    // huge size.
    m_fixedLeg = boost::make_shared<FixedLeg>(m_SettlementDate, fixedSchedule, -1, std::vector<double>(nf, face),
                                              xf.m_dayCounter, std::vector<double>(nf ? nf - 1 : 0, rate),
                                              xf.m_paymentType, false, false, false);
    const Schedule floatSchedule =
        vanilla_swap_detail::legSchedule(s, m_UnadjustedEndDate, m_FloatingFrequency, cal, m_FloatAdjusterRule,
                                         m_eomRule != 0, false, m_FloatLastOpenday);
    const std::size_t n = floatSchedule.Dates().size();
    // Two dates make one period. Below that, n - 1 would give no tenor to write to at index 0, or
    // would wrap round when n is zero.
    if (n < 2) KEZ_FAIL_IN("kez::VanillaSwap::VanillaSwap", "Cannot build a swap with a one date schedule");
    std::vector<Period> tenors(n - 1, Period(m_FloatingFrequency));
    tenors[0] = periodForFrequency(m_tenor, m_FloatingFrequency);
    const FloatingLeg& xl = *x.m_floatingLeg;
    const double floatFace = xl.m_faceValues.empty() ? x.m_notional : xl.m_faceValues.front();
    // The copies keep the source's margin, so that their fair rates compare with the source's.
    const double margin = xl.m_margins.empty() ? x.m_floatingMargin : xl.m_margins.front();
    // The margin is kept on the swap as well as on the leg, so that both agree.
    m_floatingMargin = margin;
    m_floatingLeg = vanilla_swap_detail::scheduleFloatingLeg(
        m_SettlementDate, floatSchedule, 1, std::vector<double>(n, floatFace), xl.m_dayCounter,
        std::vector<double>(n - 1, margin), m_IndexEstimation, m_floatingCalendar, tenors, xl.m_paymentType,
        xl.m_firstFixing, xl.m_secondFixing, false, 0, 1, false, true, 0, 0, boost::shared_ptr<Calendar>(),
        boost::shared_ptr<Calendar>(), false, false);
    // The first and second fixings went in through the constructor, but whether the leg uses them
    // is a separate pair of flags that the shared helper doesn't take, so they are set afterwards.
    m_floatingLeg->m_useFirstFixing = xl.m_useFirstFixing;
    m_floatingLeg->m_useSecondFixing = xl.m_useSecondFixing;
    // The swap's own terms are brought into line with the legs just built; Quote, Notional and the
    // later rebuilds read these members, not the legs.
    m_startDate = s;
    m_endDate = m_UnadjustedEndDate;
    m_notional = face;
    m_fixedRate = rate;
}

VanillaSwap::VanillaSwap(VanillaSwap x, const Date& horizon, bool forward) {
    // Two kinds of copy are made. The forward copy starts at the horizon and keeps its end; the
    // rolled copy ends earlier by the days between the source's start and the horizon. Carry and
    // Roll compare the fair rates of these copies with the source's.
    takeOver(x);
    const Date S0 = x.m_fixedLeg->m_paymentSchedule.Dates().empty() ? x.m_startDate
                                                                    : x.m_fixedLeg->m_paymentSchedule.Dates().front();
    const Date T = m_SettlementDate;
    const int h = horizon - S0;
    Date s = S0;
    if (forward) {
        // A swap that starts after settlement is already a forward one, so its start is left where
        // it is.
        if (S0 <= T) s = horizon;
    } else {
        const Date shifted = S0 - static_cast<std::int64_t>(h);
        // The start moves back only if it doesn't fall before settlement. With S0 = T and h = 90
        // the start stays and the swap is 90 days shorter; with S0 = T + 100 it moves to T + 10
        // and the length in days is kept.
        if (shifted >= T) s = shifted;
        m_UnadjustedEndDate = x.m_UnadjustedEndDate - static_cast<std::int64_t>(h);
    }
    buildRedated(x, s);
}

namespace {

// The tenor t shortened by the horizon p, in the finest unit either of them is written in.
Period shortened(const Period& t, const Period& p) {
    // The units are tested from finest to coarsest so that both periods are converted to the finer
    // one: 1Y less 3M gives 12 - 3 = 9M, and 5Y less 1Y reaches the last line and gives 4Y. A
    // horizon longer than the tenor gives a negative period.
    if (t.units() == Days || p.units() == Days) return Period(static_cast<std::int32_t>(t.ToDays() - p.ToDays()), Days);
    if (t.units() == Weeks || p.units() == Weeks)
        return Period(static_cast<std::int32_t>(t.ToWeeks() - p.ToWeeks()), Weeks);
    if (t.units() == Months || p.units() == Months)
        return Period(static_cast<std::int32_t>(t.ToMonths() - p.ToMonths()), Months);
    return Period(t.length() - p.length(), Years);
}

} // namespace

VanillaSwap::VanillaSwap(VanillaSwap x, const Period& horizon, bool forward) {
    // This works as the dated constructor does, but steps through the calendar by a period instead
    // of counting days, so the month-end rule applies to the moves.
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
        // The horizon's length is negated to step backwards. As in the dated form, the earlier
        // start is taken only when it isn't before settlement.
        const Date shifted = cal.Advance(S0, Period(-horizon.length(), horizon.units()), eom, false);
        if (shifted >= T) s = shifted;
        if (!(x.m_tenor == Period())) {
            // The end is counted from the source's start S0, not from the moved start s. For 10Y
            // and 3M it lies 117 months after S0; if the start has also gone back 3 months, the
            // swap still spans 120 months before date adjustments.
            m_tenor = shortened(x.m_tenor, horizon);
            m_UnadjustedEndDate = cal.Advance(S0, m_tenor, eom, m_FloatLastOpenday);
        } else {
            // A default Period means the swap was not described by a tenor, so its end date itself
            // is stepped back by the horizon.
            m_UnadjustedEndDate =
                cal.Advance(x.m_UnadjustedEndDate, Period(-horizon.length(), horizon.units()), eom, m_FloatLastOpenday);
        }
    }
    buildRedated(x, s);
}

// ------------------------------------------------------------------------------------------------
// Carry, roll and copies

double VanillaSwap::carryOrRoll(bool carry, const boost::shared_ptr<VanillaSwap>& rolled,
                                const boost::shared_ptr<VanillaSwap>& forward, const YieldCurve& y1,
                                const YieldCurve& y2, const YieldCurve& y3, const YieldCurve& y4) {
    // The curves are copied once and shared by the three valuations below, so the fair rates
    // differ through the swaps' dates and not through the market data.
    const Curve c1 = boost::make_shared<YieldCurve>(y1), c2 = boost::make_shared<YieldCurve>(y2),
                c3 = boost::make_shared<YieldCurve>(y3), c4 = boost::make_shared<YieldCurve>(y4);
    const double F0 = FairValue(c1, c2, c3, c4);
    const double Froll = rolled->FairValue(c1, c2, c3, c4);
    const double Ffwd = forward->FairValue(c1, c2, c3, c4);
    // Rates are turned into basis points by the factor 100 * 100. With F0 = 0.0300, Ffwd = 0.0304
    // and Froll = 0.0295, carry is 4 and roll is 5. Both copies are valued whichever answer is
    // wanted, so a failure in either one stops both.
    return carry ? (Ffwd - F0) * 100.0 * 100.0 : (F0 - Froll) * 100.0 * 100.0;
}

double VanillaSwap::Carry(const Date& h, const YieldCurve& c1, const YieldCurve& c2, const YieldCurve& c3,
                          const YieldCurve& c4) {
    // The rolled copy goes first and the forward copy second. They have the same type, so
    // exchanging them would compile and quietly change the answer.
    return carryOrRoll(true, boost::make_shared<VanillaSwap>(*this, h, false),
                       boost::make_shared<VanillaSwap>(*this, h, true), c1, c2, c3, c4);
}

// One curve fills all four curve roles, for the fixed and the floating leg alike.
double VanillaSwap::Carry(const Date& h, const YieldCurve& c) { return Carry(h, c, c, c, c); }

double VanillaSwap::Carry(const Period& h, const YieldCurve& c1, const YieldCurve& c2, const YieldCurve& c3,
                          const YieldCurve& c4) {
    return carryOrRoll(true, boost::make_shared<VanillaSwap>(*this, h, false),
                       boost::make_shared<VanillaSwap>(*this, h, true), c1, c2, c3, c4);
}

double VanillaSwap::Carry(const Period& h, const YieldCurve& c) { return Carry(h, c, c, c, c); }

double VanillaSwap::Roll(const Date& h, const YieldCurve& c1, const YieldCurve& c2, const YieldCurve& c3,
                         const YieldCurve& c4) {
    // Roll builds the same pair of copies as Carry; the false flag is what selects the difference
    // between the swap and its rolled copy.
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

std::map<Date, double> VanillaSwap::dNPVdZ(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double,
                                           int riskType) {
    // Each leg's sensitivities are merged into this one map by date, so a date touched by both
    // legs has a single entry. The unnamed double argument has no effect on the result.
    std::map<Date, double> out;
    // The floating leg is given c3 and c4 and the fixed leg c1 and c2. The type passed on matters
    // for the floating leg only; the fixed leg is asked for type 1 each time.
    const auto floating = [&](int type) { AddSensitivities(out, m_floatingLeg->dNPVdZ(c3, c4, false, type, false)); };
    const auto fixed = [&] { AddSensitivities(out, m_fixedLeg->dNPVdZ(c1, c2, false, 1, false)); };
    switch (riskType) {
    case 0: floating(0); break;
    case 1: floating(1); break;
    case 2: fixed(); break;
    // Type 3 joins the results of types 1 and 2, while type 4 adds the floating leg's type 0 to
    // them. A new risk type needs its own case, since the default fails.
    case 3: floating(1), fixed(); break;
    case 4: floating(0), floating(1), fixed(); break;
    default: KEZ_FAIL_IN("kez::VanillaSwap::dNPVdZ", "Invalid risk type");
    }
    return out;
}

VanillaSwap* VanillaSwap::Clone() const {
    // A plain copy of the swap would share its legs through the pointers, and a bump on one would
    // show in the other. The legs are copied before the swap is allocated, so a throw while
    // copying a leg leaks nothing.
    const FixedLegPtr fixed = boost::make_shared<FixedLeg>(*m_fixedLeg);
    const FloatingLegPtr floating = boost::make_shared<FloatingLeg>(*m_floatingLeg);
    VanillaSwap* copy = new VanillaSwap(*this);
    copy->m_fixedLeg = fixed;
    copy->m_floatingLeg = floating;
    // The pricing legs and plans came across with the plain copy and are still the source's
    // objects, so the clone lets go of them.
    copy->m_pricingFixedLeg.reset();
    copy->m_pricingFloatingLeg.reset();
    copy->m_pricingFixedPlan.reset();
    copy->m_pricingFloatingPlan.reset();
    // The caller owns the returned object; clone() hands it straight to a shared pointer.
    return copy;
}

// The copy is built from the stored inputs and not from the legs. Rate moves made by Bump and
// Quote carry over because those methods also write m_fixedRate and m_fixedInputResetRates. The
// new start date also serves as the roll date, the fourth argument.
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
        m_fixedPaymentLag, m_floatPaymentLag, m_fixedCompounding, m_fixedCompoundingFrequency, m_forwardRateCompounding,
        m_forwardRateCompoundingFrequency, m_fixingDayCounter);
}

// Just two things can differ from the stored terms: r replaces the reference date and C the
// floating estimation curve. Both discount curves stay as they were, so a bump in C reaches the
// value through the projected rates alone. The long argument list is positional and has neighbours
// of the same type, so it must be kept in step with the one in CloneWithDates.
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
        m_floatingFirstAmortisationDate, m_floatingAmortisationType, m_fixedCustomPaymentDates, m_fixedInputResetRates,
        m_fixedAmortisationAmounts, m_floatingCustomPaymentDates, m_floatingInputResetRates,
        m_floatingAmortisationAmounts, m_fixedScheduleFlags[0], m_fixedScheduleFlags[1], m_fixedScheduleFlags[2],
        m_fixedScheduleFlags[3], m_fixedScheduleFlags[4], m_floatingScheduleFlags[0], m_floatingScheduleFlags[1],
        m_floatingScheduleFlags[2], m_floatingScheduleFlags[3], m_floatingScheduleFlags[4], m_fixedPaymentLag,
        m_floatPaymentLag, m_fixedCompounding, m_fixedCompoundingFrequency, m_forwardRateCompounding,
        m_forwardRateCompoundingFrequency, m_fixingDayCounter);
}

namespace {

// These times serve only to count the vertices; the weights use times measured on the curve's own
// day count instead.
const double kGirrTimes[] = {0.25, 0.5, 1.0, 2.0, 3.0, 5.0, 10.0, 15.0, 20.0, 30.0};
// The tenors must stay in ascending order, because the weights take the entries on either side as
// a vertex's neighbours.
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
            // Vertex times and curve dates are measured with the same day counter from the same
            // reference date, so a vertex's own date gets a weight of exactly 1.
            m_vertexTimes[k] = dc.YearFraction(ref, d);
            m_dates.push_back(d);
        }
        // Pillars on or before the reference date are left out; the others are added so that the
        // resampled curve keeps the source's own shape between vertices.
        for (const Date& d : source.m_dates)
            if (ref < d) m_dates.push_back(d);
        // A pillar can fall on a vertex date and appear twice. std::unique removes only adjacent
        // equals, so the sort has to come first.
        std::sort(m_dates.begin(), m_dates.end());
        m_dates.erase(std::unique(m_dates.begin(), m_dates.end()), m_dates.end());
        for (const Date& d : m_dates) {
            m_times.push_back(dc.YearFraction(ref, d));
            // The rates are read as continuous zero rates, the form in which the rebuild takes
            // them back.
            m_rates.push_back(source.ZeroRate(d, kez::DayCounter(kez::DayCounter::NONE), true, Continuous));
        }
    }

    YieldCurve operator()(std::size_t k) const {
        // Each call bumps a fresh copy of the base rates, so the bump of one vertex never carries
        // into the next. The bump is one basis point at its peak, and FrtbGirrDeltas divides by
        // the same 0.0001; the two must change together.
        std::vector<double> rates = m_rates;
        if (k < kGirrCount)
            for (std::size_t i = 0; i < rates.size(); ++i) rates[i] += 0.0001 * weight(k, m_times[i]);
        return GirrCurveBuilder::fromContinuousRates(m_source, m_dates, rates);
    }

private:
    // At a time of 4, between vertices at 3 and 5, the 3Y weight is (5 - 4) / (5 - 3) = 0.5 and
    // the 5Y weight is (4 - 3) / (5 - 3) = 0.5, which add up to 1.
    double weight(std::size_t k, double t) const {
        const double* T = m_vertexTimes;
        if (t <= T[k]) {
            // The first vertex has no left neighbour. Returning here gives it the flat end and
            // also keeps T[k - 1] from being read before the array; the test for the last vertex
            // does the same for T[k + 1].
            if (k == 0) return 1.0;
            return t <= T[k - 1] ? 0.0 : (t - T[k - 1]) / (T[k] - T[k - 1]);
        }
        if (k + 1 == kGirrCount) return 1.0;
        return t >= T[k + 1] ? 0.0 : (T[k + 1] - t) / (T[k + 1] - T[k]);
    }

    // Only a reference is held, so the source curve must outlive this object. FrtbGirrDeltas
    // passes a member of the swap, which does.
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
    // The base value uses the resampled curve without a bump, not the stored curve itself. Any
    // change caused by resampling is then in both values and drops out of the difference.
    const double base = RebuildForRisk(m_referenceDate, curves(kGirrCount)).NPV();
    std::vector<double> deltas;
    deltas.reserve(kGirrCount);
    // Each vertex costs one full rebuild and valuation. If a bump raises the NPV by 45, the delta
    // at scale 1 is 45 / 0.0001 = 450,000, a change per unit of rate and not per basis point.
    for (std::size_t k = 0; k < kGirrCount; ++k)
        deltas.push_back((RebuildForRisk(m_referenceDate, curves(k)).NPV() - base) * scale / 0.0001);
    return deltas;
}

std::string VanillaSwap::FrtbGirrDeltasJson(double scale) const {
    // The array holds bare numbers without tenor names, so a reader must rely on the order of
    // kGirrTenors, from 3M to 30Y.
    std::string text = "[";
    const std::vector<double> deltas = FrtbGirrDeltas(scale);
    for (std::size_t k = 0; k < deltas.size(); ++k) {
        // Fixed notation writes out every integer digit. The largest double needs 309 of them,
        // plus a sign, the point and 17 decimals, 328 characters in all, so a finite value fits.
        char cell[512];
        std::snprintf(cell, sizeof cell, "%.17f", deltas[k]);
        if (k) text += ",";
        text += cell;
    }
    return text + "]";
}

double VanillaSwap::PNL(const Date& first, const Date& second) const {
    // Both values use the same stored curves and differ only in the swap's reference date, so the
    // result shows the passing of time and no market move. With 1,200 at the second date and 1,000
    // at the first it is 200; exchanging the dates flips the sign.
    const double later = RebuildForRisk(second, m_floatingEstimationYieldCurve).NPV();
    const double earlier = RebuildForRisk(first, m_floatingEstimationYieldCurve).NPV();
    return later - earlier;
}

double VanillaSwap::ValuationDayCF() const {
    // Only proves that the swap can be rebuilt on its reference date and the business day before.
    VanillaSwap today = CloneWithDates(m_startDate, m_endDate);
    // The date is moved on the local copy, so this swap stays unchanged. The second rebuild is
    // discarded: what counts is whether either construction throws, and the returned amount is 0.0
    // whatever the dates.
    today.m_referenceDate = m_calendar.AddBusinessDays(m_referenceDate, -1);
    today.CloneWithDates(m_startDate, m_endDate);
    return 0.0;
}

} // namespace kez
