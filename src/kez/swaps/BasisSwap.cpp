/*
 * Builds, values and describes a swap of two floating legs, base and term, whose direction sits in
 * the legs themselves, so a price is the plain sum of two leg values. The legs come either from
 * flat terms or from rate conventions; only the convention route also stores the four curves that
 * the calls without curve arguments rely on. Pricing from a curve set looks up curve names in the
 * swap's attributes, fetches the curves and ends in the same four-curve Price. Curves travel in
 * one order throughout: base estimation, base discount, term estimation, term discount. Quote,
 * notional, start and end dates are read from the base leg.
 */
#include "kez/swaps/BasisSwap.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>

#include "kez/core/Error.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/MarketCurveSet.hpp"
#include "kez/swaps/DatedAmount.hpp"
#include "kez/swaps/SwapTables.hpp"
#include "kez/swaps/TwoLegSwapCopies.hpp"

namespace kez {

namespace {

const char* const kBasisNotPriced = "Error: single currency basis swap could not be priced";
const char* const kOwnCurvesNotPriced =
    "Error: basis swap could not be priced (missing cached curves? use the RateConvention-based constructor)";
const char* const kBasisCurvesNotSet = "Error: Not all required valuation curves have been set for basis swap object";
// Location text for the leg helpers below, which run on behalf of the constructors, so that their
// failures are reported under the constructor's name.
const char* const kBasisCtor = "kez::BasisSwap::BasisSwap";

// Builds one leg with a flat notional and a flat margin over a ready schedule. The notional is
// repeated per schedule date and the margin per period, so a schedule of 5 dates gives 5 notionals
// and 4 margins.
FloatingLegPtr basisLeg(const Date& settlement, const Schedule& schedule, int payReceive, double notional,
                        const DayCounter& dayCounter, double margin, const boost::shared_ptr<Calendar>& fixingCalendar,
                        Frequency frequency, int eomRule, int paymentType, double firstFixing, double secondFixing,
                        int compoundingFrequency, bool lastOpenday, bool inAdvance, int daysBackward, int daysForward,
                        const boost::shared_ptr<Calendar>& calendarBackward,
                        const boost::shared_ptr<Calendar>& calendarForward) {
    const std::size_t n = schedule.Dates().size();
    // One date spans no period. The check also protects the n - 1 below, which is unsigned and
    // would wrap to a huge count for an empty schedule.
    if (n < 2) KEZ_FAIL_IN(kBasisCtor, "Cannot build a swap with a one date schedule");
    const std::vector<Period> tenors =
        GeneralSwap::GenerateTenorSchedule(schedule, frequency, fixingCalendar, eomRule != 0, 0, false);
    // The arguments are positional and many neighbours share a type or convert silently, so a
    // swapped pair can still compile. The literals are settings common to both legs; what differs
    // between base and term arrives through the parameters.
    return boost::make_shared<FloatingLeg>(
        settlement, schedule, payReceive, std::vector<double>(n, notional), dayCounter,
        std::vector<double>(n - 1, margin), true, fixingCalendar, tenors, paymentType, firstFixing, secondFixing,
        false, compoundingFrequency, eomRule, std::vector<double>(), static_cast<int>(frequency), lastOpenday,
        inAdvance, daysBackward, daysForward, calendarBackward, calendarForward, false, false,
        static_cast<CompoundingType>(5), STUB_NONE, STUBRATE_CLOSEST, ModifiedFollowing, false, true, Continuous,
        DayCounter(DayCounter::Act360));
}

} // namespace

// Creates empty legs and calendars rather than null pointers, because most accessors below
// dereference the legs without a check. The curves stay unset, so PriceOnOwnCurves raises on such
// a swap.
BasisSwap::BasisSwap()
    : m_baseLeg(boost::make_shared<FloatingLeg>()), m_termLeg(boost::make_shared<FloatingLeg>()),
      m_paymentCalendar(boost::make_shared<Calendar>()), m_floatingCalendar(boost::make_shared<Calendar>()) {}

// Copies the leg pointers and not the legs: the copy and its source share them, and a Bump or a
// new Quote on one shows in the other. Use Clone when the legs must be independent.
BasisSwap::BasisSwap(const BasisSwap& other) = default;

BasisSwap::~BasisSwap() = default;

BasisSwap::BasisSwap(const Date& settlementDate, const Date& startDate, const Date& endDate, double baseMargin,
                     const boost::shared_ptr<Calendar>& paymentCalendar, Frequency baseFrequency,
                     const kez::DayCounter& baseDayCounter, Frequency termFrequency,
                     const kez::DayCounter& termDayCounter, const boost::shared_ptr<Calendar>& floatingCalendar,
                     int baseCompoundingFrequency, int eomRule, double notional, double baseFirstFixing,
                     double baseSecondFixing, double termFirstFixing, double termSecondFixing,
                     DateAdjusterRule baseRollRule, DateAdjusterRule termRollRule, bool baseLastOpenday,
                     bool termLastOpenday, double termMargin, bool baseFixingInAdvance, int baseDaysBackward,
                     int baseDaysForward, const boost::shared_ptr<Calendar>& baseCalendarBackward,
                     const boost::shared_ptr<Calendar>& baseCalendarForward, bool termFixingInAdvance,
                     int termDaysBackward, int termDaysForward,
                     const boost::shared_ptr<Calendar>& termCalendarBackward,
                     const boost::shared_ptr<Calendar>& termCalendarForward, int basePaymentType,
                     int termPaymentType) {
    // The payment calendar has to be settled first, since it is the fallback for the floating
    // calendar on the next line. With neither given, both members point to one default calendar.
    m_paymentCalendar = paymentCalendar ? paymentCalendar : boost::make_shared<Calendar>();
    m_floatingCalendar = floatingCalendar ? floatingCalendar : m_paymentCalendar;
    m_eomRule = eomRule;
    m_baseLastOpenday = baseLastOpenday;
    m_termLastOpenday = termLastOpenday;
    m_settlementDate = settlementDate;
    m_bValueAtRefDate = settlementDate.IsNull();
    const bool eom = m_eomRule != 0;
    // Each leg gets its own schedule because frequency, roll rule and last-open-day flag may
    // differ: over one year a quarterly base has 4 periods against 2 for a semiannual term. Both
    // schedules roll on the payment calendar; the floating calendar goes to the legs for fixings.
    const Schedule baseSchedule(startDate, endDate, baseFrequency, Calendar(*m_paymentCalendar), baseRollRule, eom,
                                false, false, m_baseLastOpenday, true, true, Date(), false);
    // The base leg carries sign -1 and the term leg below +1. This direction is fixed here, while
    // the convention-based constructor lets the caller choose it.
    m_baseLeg = basisLeg(settlementDate, baseSchedule, -1, notional, baseDayCounter, baseMargin, m_floatingCalendar,
                         baseFrequency, m_eomRule, basePaymentType, baseFirstFixing, baseSecondFixing,
                         baseCompoundingFrequency, m_baseLastOpenday, baseFixingInAdvance, baseDaysBackward,
                         baseDaysForward, baseCalendarBackward, baseCalendarForward);
    const Schedule termSchedule(startDate, endDate, termFrequency, Calendar(*m_paymentCalendar), termRollRule, eom,
                                false, false, m_termLastOpenday, true, true, Date(), false);
    // The compounding frequency is the literal 0 for this leg; the constructor takes such a
    // parameter for the base leg only.
    m_termLeg = basisLeg(settlementDate, termSchedule, 1, notional, termDayCounter, termMargin, m_floatingCalendar,
                         termFrequency, m_eomRule, termPaymentType, termFirstFixing, termSecondFixing, 0,
                         m_termLastOpenday, termFixingInAdvance, termDaysBackward, termDaysForward,
                         termCalendarBackward, termCalendarForward);
}

namespace {

// A day count of NONE in the convention means not given, and the floating day count takes its
// place.
DayCounter orFloatDayCount(const DayCounter& dc, const RateConvention& c) {
    return dc.convention() == DayCounter::NONE ? c.floatDayCount : dc;
}

// A floating leg from a convention, as the Python basis-swap class describes it.
FloatingLegPtr conventionLeg(const Date& reference, const Date& start, const Date& end, const RateConvention& c,
                             int payReceive, double notional, double margin, const Calendar& paymentCalendar,
                             const Calendar& fixingCalendar, const YieldCurvePtr& estimation,
                             const YieldCurvePtr& discount, const std::map<Date, double>& pastFixings) {
    // Both curves are dereferenced below to hand copies to the leg, so a null pointer has to be
    // stopped here.
    if (!estimation || !discount) KEZ_FAIL_IN(kBasisCtor, "A basis swap leg needs its estimation and discount curves");
    // NoFrequency marks the forward-rate compounding as unset. The compounding type and its
    // frequency are then both taken from the floating settings, so the two always come from the
    // same source and are never mixed.
    const bool forwardUnset = c.forwardRateCompoundingFrequency == NoFrequency;
    // Gaps in the convention are filled while the arguments are listed: a fixing frequency of
    // NoFrequency becomes the floating frequency, and a fixing adjuster of value 6 gives way to
    // the payment adjuster. A quarterly floating leg without a fixing frequency therefore fixes
    // quarterly.
    return boost::make_shared<FloatingLeg>(
        reference, start, end, start, payReceive, notional, margin, c.floatFrequency, c.floatPaymentDateAdjuster,
        orFloatDayCount(c.floatPaymentDayCount, c), Calendar(paymentCalendar), c.floatFrequency,
        c.floatResetDateAdjuster, orFloatDayCount(c.floatResetDayCount, c),
        c.fixingFrequency == NoFrequency ? c.floatFrequency : c.fixingFrequency, c.fixingIndexTenor,
        static_cast<int>(c.fixingDateAdjuster) == 6 ? c.floatPaymentDateAdjuster : c.fixingDateAdjuster,
        YieldCurve(*estimation), YieldCurve(*discount), Calendar(fixingCalendar), c.fixInAdvance, c.fixDaysBackward,
        static_cast<AveragingMethod>(c.fixingMethod), pastFixings, std::vector<Date>(), std::vector<double>(),
        std::vector<double>(), true, false, true, true, true, 3, 0.0, 0, Date(), 0,
        forwardUnset ? c.floatCompounding : c.forwardRateCompounding,
        forwardUnset ? c.floatCompoundingFrequency : c.forwardRateCompoundingFrequency, c.fixingDayCounter);
}

} // namespace

BasisSwap::BasisSwap(const Date& referenceDate, const Date& startDate, const Date& endDate, const RateConvention& base,
                     const RateConvention& term, const YieldCurvePtr& baseEstimation,
                     const YieldCurvePtr& baseDiscount, const YieldCurvePtr& termEstimation,
                     const YieldCurvePtr& termDiscount, const boost::shared_ptr<Calendar>& paymentCalendar,
                     double notional, double baseMargin, double termMargin, int payReceive,
                     const boost::shared_ptr<Calendar>& floatingCalendar,
                     const std::map<Date, double>& basePastFixings, const std::map<Date, double>& termPastFixings) {
    const boost::shared_ptr<Calendar> calendar = paymentCalendar ? paymentCalendar : boost::make_shared<Calendar>();
    // Both members take the payment calendar even when a floating calendar is passed; that one
    // serves the term leg's fixings only.
    m_paymentCalendar = m_floatingCalendar = calendar;
    // The start date serves as settlement date, so NextPaymentDate searches from it. The reference
    // date goes to the legs alone and is not kept in the swap.
    m_settlementDate = startDate;
    m_eomRule = 1;
    // With the flag off, leg values are used as the legs return them, without the extra discount
    // factor of legValue.
    m_bValueAtRefDate = false;
    m_baseLeg = conventionLeg(referenceDate, startDate, endDate, base, payReceive, notional, baseMargin, *calendar,
                              *calendar, baseEstimation, baseDiscount, basePastFixings);
    const Calendar& termFixing = floatingCalendar ? *floatingCalendar : *calendar;
    // The term leg takes the side opposite to the base leg: payReceive -1 gives base -1 and term
    // 1, payReceive 1 gives base 1 and term -1. Any value other than -1 makes the term leg -1.
    m_termLeg = conventionLeg(referenceDate, startDate, endDate, term, payReceive == -1 ? 1 : -1, notional, termMargin,
                              *calendar, termFixing, termEstimation, termDiscount, termPastFixings);
    // The swap keeps the caller's curve pointers for the overloads without curve arguments, next
    // to the copies given to the legs.
    m_baseEstimationCurve = baseEstimation;
    m_baseDiscountCurve = baseDiscount;
    m_termEstimationCurve = termEstimation;
    m_termDiscountCurve = termDiscount;
}

namespace {

// Rolls the end date by modified following: if the tenor ends on Saturday the 31st, the end moves
// back to Friday the 30th instead of into the next month. Without a payment calendar a default
// Calendar decides which days are open.
Date basisTenorEnd(const Date& start, const Period& tenor, const boost::shared_ptr<Calendar>& calendar) {
    const Calendar plain;
    return (calendar ? *calendar : plain).AddPeriod(start, tenor, ModifiedFollowing, false, false);
}

} // namespace

BasisSwap::BasisSwap(const Date& referenceDate, const Date& startDate, const Period& tenor, const RateConvention& base,
                     const RateConvention& term, const YieldCurvePtr& baseEstimation,
                     const YieldCurvePtr& baseDiscount, const YieldCurvePtr& termEstimation,
                     const YieldCurvePtr& termDiscount, const boost::shared_ptr<Calendar>& paymentCalendar,
                     double notional, double baseMargin, double termMargin, int payReceive,
                     const boost::shared_ptr<Calendar>& floatingCalendar,
                     const std::map<Date, double>& basePastFixings, const std::map<Date, double>& termPastFixings)
    : BasisSwap(referenceDate, startDate, basisTenorEnd(startDate, tenor, paymentCalendar), base, term, baseEstimation,
                baseDiscount, termEstimation, termDiscount, paymentCalendar, notional, baseMargin, termMargin,
                payReceive, floatingCalendar, basePastFixings, termPastFixings) {
    // A delegating constructor cannot initialise members in its list, so the tenor is set here,
    // after the legs exist. The constructors taking an end date leave it at its default, which
    // Tenor and Label then return.
    m_tenor = tenor;
}

const std::type_info& BasisSwap::GetTypeInfo() const { return typeid(BasisSwap); }

std::string BasisSwap::className(bool shortForm) const {
    return shortForm ? "BasisSwap" : "class kez::BasisSwap";
}

// ------------------------------------------------------------------------------------------------
// Prices

namespace {

// A leg's value, brought from its discount curve's reference date to the settlement date when
// the swap is valued at the reference date.
double legValue(FloatingLeg& leg, const YieldCurvePtr& estimation, const YieldCurvePtr& discount, bool rescale,
                const Date& settlement) {
    double v = leg.Price(estimation, discount, DIRECT_PROJECTION);
    // For example, a leg worth 100 at the reference date with a factor of 0.98 to settlement
    // counts as 98. A null settlement date offers nothing to discount to, and the value stays as
    // it is.
    if (rescale && !settlement.IsNull()) v *= discount->DiscountFactor(discount->m_referenceDate, settlement);
    return v;
}

// Counterpart of legValue for a const leg: the caller supplies the vectors for rates and spread
// flows. The scaling must stay the same as in legValue, or Value and Price would disagree.
double legValueReadOnly(const FloatingLeg& leg, const YieldCurvePtr& estimation, const YieldCurvePtr& discount,
                        bool rescale, const Date& settlement, std::vector<double>& rates,
                        std::vector<double>& spreadFlows) {
    double v = leg.Price(estimation, discount, DIRECT_PROJECTION, rates, spreadFlows);
    if (rescale && !settlement.IsNull()) v *= discount->DiscountFactor(discount->m_referenceDate, settlement);
    return v;
}

} // namespace

// Adds the two signed leg values: a base leg of -101.2 and a term leg of 103.0 give 1.8. The
// curves are checked first because legValue dereferences the discount curve. Every exception,
// whatever its cause, leaves as the one general message, so the original text is lost to the
// caller.
double BasisSwap::Price(const YieldCurvePtr& be, const YieldCurvePtr& bd, const YieldCurvePtr& te,
                        const YieldCurvePtr& td) {
    try {
        if (!be || !bd || !te || !td) throw std::runtime_error("missing curve");
        const double vb = legValue(*m_baseLeg, be, bd, m_bValueAtRefDate, m_settlementDate);
        const double vt = legValue(*m_termLeg, te, td, m_bValueAtRefDate, m_settlementDate);
        return vt + vb;
    } catch (...) {
        throw std::runtime_error(kBasisNotPriced);
    }
}

// Same sum as Price, but const: the working vectors are local and shared by the two leg calls. It
// also checks the leg pointers, which Price does not.
double BasisSwap::Value(const YieldCurvePtr& be, const YieldCurvePtr& bd, const YieldCurvePtr& te,
                        const YieldCurvePtr& td) const {
    try {
        if (!be || !bd || !te || !td) throw std::runtime_error("missing curve");
        if (!m_baseLeg || !m_termLeg) throw std::runtime_error("missing leg");
        std::vector<double> rates, spreadFlows;
        const double vb = legValueReadOnly(*m_baseLeg, be, bd, m_bValueAtRefDate, m_settlementDate, rates, spreadFlows);
        const double vt = legValueReadOnly(*m_termLeg, te, td, m_bValueAtRefDate, m_settlementDate, rates, spreadFlows);
        return vt + vb;
    } catch (...) {
        throw std::runtime_error(kBasisNotPriced);
    }
}

// The last argument is ignored; this overload only forwards to the four-curve price.
double BasisSwap::Price(const Curve& c0, const Curve& c1, const Curve& c2, const Curve& c3, double) {
    return Price(c0, c1, c2, c3);
}

// Catches the general message of Price and replaces it with one that points to the constructor,
// since a swap built from flat terms has no stored curves and ends up here.
double BasisSwap::PriceOnOwnCurves() {
    try {
        return Price(m_baseEstimationCurve, m_baseDiscountCurve, m_termEstimationCurve, m_termDiscountCurve);
    } catch (...) {
        throw std::runtime_error(kOwnCurvesNotPriced);
    }
}

std::vector<std::string> BasisSwap::ValuationCurveKeys() {
    // Six slots are returned but four are filled, in the argument order of Price. The last two
    // stay empty, so a caller must not treat an empty string there as a missing curve.
    std::vector<std::string> keys(6);
    keys[0] = GetAttribute("yc_baseest");
    keys[1] = GetAttribute("yc_basedisc");
    keys[2] = GetAttribute("yc_termest");
    keys[3] = GetAttribute("yc_termdisc");
    return keys;
}

double BasisSwap::Price(const CurveSet& curveSet) {
    const std::vector<std::string> keys = ValuationCurveKeys();
    // Only the four filled slots are tested. The names are checked before the curve set, so a swap
    // without its attributes reports that cause even when the set is null too.
    for (int i = 0; i < 4; ++i)
        if (keys[i].empty()) throw std::runtime_error(kBasisCurvesNotSet);
    if (!curveSet) KEZ_FAIL("No curve set to resolve the valuation curves");
    const Curve c0 = curveSet->GetCurve(keys[0]);
    const Curve c1 = curveSet->GetCurve(keys[1]);
    const Curve c2 = curveSet->GetCurve(keys[2]);
    const Curve c3 = curveSet->GetCurve(keys[3]);
    // A null curve coming back from the set is not caught here but by the check in Price, and
    // surfaces as the general pricing error.
    return Price(c0, c1, c2, c3);
}

// Uses the same sign and settlement scaling as Price, so on the same curves the base and term leg
// prices add up to the swap price.
double BasisSwap::BaseLegPrice(const YieldCurvePtr& e, const YieldCurvePtr& d) {
    try {
        if (!e || !d) throw std::runtime_error("missing curve");
        return legValue(*m_baseLeg, e, d, m_bValueAtRefDate, m_settlementDate);
    } catch (...) {
        throw std::runtime_error("Error: basis swap base leg could not be priced");
    }
}

double BasisSwap::BaseLegPrice() { return BaseLegPrice(m_baseEstimationCurve, m_baseDiscountCurve); }

double BasisSwap::TermLegPrice(const YieldCurvePtr& e, const YieldCurvePtr& d) {
    try {
        if (!e || !d) throw std::runtime_error("missing curve");
        return legValue(*m_termLeg, e, d, m_bValueAtRefDate, m_settlementDate);
    } catch (...) {
        throw std::runtime_error("Error: basis swap term leg could not be priced");
    }
}

double BasisSwap::TermLegPrice() { return TermLegPrice(m_termEstimationCurve, m_termDiscountCurve); }

// Solves for the base leg's rate variable at which the swap is worth zero, treating the base leg
// as linear in it: baseAtZero + x * annuity + term = 0. With term 12, baseAtZero -11.5 and annuity
// -500, x is -(0.5) / -500 = 0.001. The leg's current quote does not enter the result, and nothing
// is stored.
double BasisSwap::FairValue(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double) {
    const double baseAtZero = m_baseLeg->PriceWithVariableEquals0(c1, c2, DIRECT_PROJECTION);
    const double annuity = m_baseLeg->UnitRateValue(c1, c2);
    const double term = m_termLeg->Price(c3, c4, DIRECT_PROJECTION);
    return -(term + baseAtZero) / annuity;
}

// ------------------------------------------------------------------------------------------------
// Cash flows

CashFlowTable BasisSwap::CashFlows(const Curve& be, const Curve& te) {
    const std::string ccy = GetAttribute("currency");
    CashFlowTable table;
    // The first row serves as the header: its keys name the columns and its zeros carry no
    // amounts. For currency USD the names are CashFlows, USD_BASE and USD_TERM.
    table.rows.push_back({{"CashFlows", 0.0}, {ccy + "_BASE", 0.0}, {ccy + "_TERM", 0.0}});
    // The last argument is the column, counted from 0 with the dates first, so 1 and 2 must keep
    // matching the header's order.
    MergeDatedFlows(table, m_baseLeg->DatedCashFlows(be, {}), 1);
    MergeDatedFlows(table, m_termLeg->DatedCashFlows(te, {}), 2);
    return table;
}

CashFlowTable BasisSwap::CashFlows(const CurveSet& curveSet) {
    const std::string baseKey = GetAttribute("yc_baseest");
    const std::string termKey = GetAttribute("yc_termest");
    // Only the two estimation names are required, because the flows are projected and not
    // discounted. A swap can therefore list its flows from a set while its discount names are
    // still empty.
    if (baseKey.empty() || termKey.empty()) throw std::runtime_error(kBasisCurvesNotSet);
    if (!curveSet) KEZ_FAIL("No curve set to resolve the valuation curves");
    const Curve base = curveSet->GetCurve(baseKey);
    const Curve term = curveSet->GetCurve(termKey);
    return CashFlows(base, term);
}

CashFlowTable BasisSwap::CashFlows() { return CashFlows(m_baseEstimationCurve, m_termEstimationCurve); }

// ------------------------------------------------------------------------------------------------
// Dates and calibration answers

namespace {

// Takes the last entry as the latest date, which relies on the schedule being in ascending order.
// The empty case must raise, as back() on an empty vector is undefined.
Date lastPaymentDate(const FloatingLeg& leg, const char* which) {
    const std::vector<Date>& d = leg.m_paymentSchedule.Dates();
    if (d.empty()) KEZ_FAIL("The ", which, " leg has no payment schedule");
    return d.back();
}

} // namespace

int BasisSwap::TermLegFrequency() { return m_termLeg->m_frequency; }
int BasisSwap::BaseLegFrequency() { return m_baseLeg->m_frequency; }
Date BasisSwap::BaseLegMaturity() { return lastPaymentDate(*m_baseLeg, "base"); }
Date BasisSwap::TermLegMaturity() { return lastPaymentDate(*m_termLeg, "term"); }
Date BasisSwap::BaseLegLastRateEndDate() { return m_baseLeg->m_lastRateEndDate; }
Date BasisSwap::TermLegLastRateEndDate() { return m_termLeg->m_lastRateEndDate; }

Date BasisSwap::LastRelevantDate(bool be, bool bd, bool te, bool td) {
    // Each flag says whether that curve is being bootstrapped, in the usual curve order. With none
    // set there is no curve whose end could matter, so the call raises instead of returning an
    // arbitrary date.
    if (!be && !bd && !te && !td)
        KEZ_FAIL_IN("kez::BasisSwap::LastRelevantDate",
                    "Can't retreive a last relevant date for basis swap if no curve is being bootstrapped.");
    return SwapLastRelevantDate(*this, be, bd, te, td);
}

Date BasisSwap::NextPaymentDate(int leg) {
    // Leg 0 is the base and 1 the term, as in NextPayment. The search starts from the stored
    // settlement date, not from today or from a curve's reference date.
    if (leg != 0 && leg != 1)
        KEZ_FAIL_IN("kez::BasisSwap::NextPaymentDate", "Leg Index is invalid, must be 0 or 1.");
    const std::vector<Date>& d = (leg == 0 ? m_baseLeg : m_termLeg)->m_paymentSchedule.Dates();
    return NextDateAfter(d, m_settlementDate, "kez::BasisSwap::NextPaymentDate");
}

double BasisSwap::NextPayment(int leg, const Date& date) {
    // The base leg's period amount is returned with its sign turned, so 250 reads as -250, while
    // the term leg's passes unchanged.
    if (leg == 0) return -m_baseLeg->PeriodAmount(date);
    if (leg == 1) return m_termLeg->PeriodAmount(date);
    KEZ_FAIL_IN("kez::BasisSwap::NextPayment", "Leg Index is invalid, must be 0 or 1.");
}

std::map<Date, double> BasisSwap::dNPVdZ(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4,
                                         double, int riskType) {
    std::map<Date, double> out;
    // Each helper adds one leg's sensitivities to one curve into the shared map; the fourth
    // argument selects the curve, 0 for estimation and 1 for discount.
    const auto termEstimation = [&] { AddSensitivities(out, m_termLeg->dNPVdZ(c3, c4, false, 0, false)); };
    const auto termDiscount = [&] { AddSensitivities(out, m_termLeg->dNPVdZ(c3, c4, false, 1, false)); };
    const auto baseEstimation = [&] { AddSensitivities(out, m_baseLeg->dNPVdZ(c1, c2, false, 0, false)); };
    const auto baseDiscount = [&] { AddSensitivities(out, m_baseLeg->dNPVdZ(c1, c2, false, 1, false)); };
    // Types 0 and 6 cover a single estimation curve, of the term and the base leg respectively.
    // Types 4 and 5 take the same two and add the discount sensitivities of both legs. All other
    // values raise, including 1 to 3.
    switch (riskType) {
    case 0: termEstimation(); break;
    case 4: termEstimation(), termDiscount(), baseDiscount(); break;
    case 5: baseEstimation(), termDiscount(), baseDiscount(); break;
    case 6: baseEstimation(); break;
    default: KEZ_FAIL_IN("kez::BasisSwap::dNPVdZ", "Invalid risk type");
    }
    return out;
}

// Moves the base leg only and changes it in place, so later prices see the shift, as does any copy
// that shares the leg.
void BasisSwap::Bump(double size) { m_baseLeg->ShiftRates(size); }
// Inside the class the name DayCounter means this method, which is why the type has to be written
// with its namespace.
kez::DayCounter BasisSwap::DayCounter() { return m_baseLeg->m_dayCounter; }
double BasisSwap::yield() { throw std::runtime_error("not implemented"); }

// The first face value stands for the whole swap, which fits legs built with one flat notional. An
// amortising base leg would report only its opening amount.
double BasisSwap::Notional() {
    if (m_baseLeg->m_faceValues.empty()) KEZ_FAIL("The base leg has no face value");
    return m_baseLeg->m_faceValues[0];
}

// Read from the term leg, unlike the dates and the notional, which come from the base leg.
Schedule BasisSwap::FixingDates() { return m_termLeg->m_fixingDates; }

Date BasisSwap::StartDate() {
    const std::vector<Date>& d = m_baseLeg->m_paymentSchedule.Dates();
    if (d.empty()) KEZ_FAIL("The base leg has no payment schedule");
    return d.front();
}

Date BasisSwap::EndDate() { return BaseLegMaturity(); }
std::string BasisSwap::Currency() { return m_currency; }
void BasisSwap::Quote(double quote) { m_baseLeg->SetRates(quote); }

double BasisSwap::Quote() {
    if (m_baseLeg->m_margins.empty()) KEZ_FAIL("The base leg has no margin");
    // The first margin speaks for all periods, since the constructors give the base leg a single
    // flat margin.
    return m_baseLeg->m_margins[0];
}

Period BasisSwap::Tenor() { return m_tenor; }
std::string BasisSwap::Label() { return m_tenor.text(); }
std::string BasisSwap::RiskType() { return "BS01"; }

// Gives the clone legs of its own, unlike the copy constructor, so bumping or requoting the clone
// leaves this swap as it was.
BasisSwap* BasisSwap::Clone() const { return two_leg_swap::CloneWithOwnLegs(*this); }

// ------------------------------------------------------------------------------------------------
// The calibration set's row for this swap

namespace {

// The initialiser runs during static initialisation and exists for its side effect; the bool
// merely gives it something to initialise. The registration happens only if this object file is
// linked into the program, and it must not depend on globals of other source files that may not be
// constructed yet.
const bool kBasisRowRegistered = [] {
    CalibrationSet::RegisterBasisSwapRow(two_leg_swap::CalibrationRow<BasisSwap>());
    return true;
}();

} // namespace

} // namespace kez
