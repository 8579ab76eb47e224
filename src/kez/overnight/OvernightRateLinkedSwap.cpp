/*
 * Values a swap of two floating legs, either of which may accumulate overnight rates, and solves
 * for the margin that brings it to a wanted price. Price first rewrites the legs' face values
 * where notionals reset, then prices each leg on its own curves and adds them up in base currency.
 * SolveMargin drives Price through NewtonSolver, one trial margin at a time, so margins, face
 * values and stored leg prices are working state that changes during a solve. The two basis swaps
 * at the end add their currency texts and persistence, and are registered with CalibrationSet
 * during static initialisation.
 */
#include "kez/overnight/OvernightRateLinkedSwap.hpp"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cmath>
#include <stdexcept>

#include "kez/core/Error.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/overnight/OvernightRateLinkedLeg.hpp"

namespace kez {

namespace {

// Builds the three conversions the calibration set needs for one swap type. The cast gives a null
// pointer for an instrument of another type; the deep copy goes through the swap's copy
// constructor, which copies the legs too.
template <typename Swap>
CalibrationSet::SwapRow<Swap> linkedRow() {
    CalibrationSet::SwapRow<Swap> row;
    row.cast = [](const CalibrationInstrumentPtr& i) { return boost::dynamic_pointer_cast<Swap>(i); };
    row.asInstrument = [](const boost::shared_ptr<Swap>& s) { return CalibrationInstrumentPtr(s); };
    row.deepCopy = [](const boost::shared_ptr<Swap>& s) {
        return CalibrationInstrumentPtr(boost::make_shared<Swap>(*s));
    };
    return row;
}

// The flag exists for its initialiser, which registers both rows as a side effect when this
// translation unit's statics are initialised.
const bool kLinkedRowsRegistered = [] {
    CalibrationSet::RegisterOvernightRateLiborBasisSwapRow(linkedRow<OvernightRateLiborBasisSwap>());
    CalibrationSet::RegisterCrossCurrencyOvernightRateBasisSwapRow(linkedRow<CrossCurrencyOvernightRateBasisSwap>());
    return true;
}();

// A leg of its own: an overnight-rate-linked leg stays one.
FloatingLegPtr copyLeg(const FloatingLegPtr& leg) {
    if (!leg) return leg;
    // Tested before the plain copy, since constructing a FloatingLeg from an overnight leg would
    // slice off its compounding flag, cut-off and fixings.
    if (auto linked = boost::dynamic_pointer_cast<OvernightRateLinkedLeg>(leg))
        return boost::make_shared<OvernightRateLinkedLeg>(*linked);
    return boost::make_shared<FloatingLeg>(*leg);
}

// Thrown as the pointer itself, so a handler has to catch const char*; one for std::exception does
// not see it.
const char* const kNewtonFailure = "Newton: can not calibrate";

} // namespace

// --- NewtonSolver ------------------------------------------------------------------------------

NewtonSolver::NewtonSolver(std::function<double(double)> objective) : m_objective(std::move(objective)) {}

// Newton's method with the slope taken from central differences at 10% above and below x, so a
// pass costs three evaluations of the objective. For f(x) = 2x - 0.3, target 0 and start 0, x
// begins at 0.1: f0 is -0.1, the slope (-0.08 + 0.12) / 0.02 = 2, the step -0.05, and x becomes
// 0.15. The next step is zero within tolerance and ends the search.
double NewtonSolver::Solve(double start, double target, double tolerance) const {
    if (!m_objective) throw std::invalid_argument("NewtonSolver: no objective");
    // The probes are relative to x, so at zero they would coincide and give no slope; a start that
    // close to zero is moved by 0.1.
    double x = std::fabs(start) < 1e-10 ? start + 0.1 : start;
    std::vector<double> steps;
    steps.reserve(8);
    const auto within = [&](double f) { return std::fabs(f - target) <= tolerance; };
    for (int i = 0; i < 1000; ++i) {
        const double f0 = m_objective(x);
        const double fu = m_objective(1.1 * x);
        const double fd = m_objective(0.9 * x);
        const double g = (f0 - target) / ((fu - fd) / (0.2 * x));
        // A flat objective makes the slope zero and the step infinite or NaN; stopping here keeps
        // that out of x.
        if (!std::isfinite(g)) throw kNewtonFailure;
        steps.push_back(g);
        // From the sixth pass on, x is also accepted when the last four steps have a standard
        // deviation below 1e-9 and the objective is within tolerance. This x is the one just
        // evaluated, before the new step is taken.
        if (i > 4) {
            const std::size_t m = steps.size();
            double mean = 0.0;
            for (std::size_t k = m - 4; k < m; ++k) mean += steps[k];
            mean /= 4.0;
            double var = 0.0;
            for (std::size_t k = m - 4; k < m; ++k) var += (steps[k] - mean) * (steps[k] - mean);
            if (std::sqrt(var / 4.0) < 1e-9 && within(f0)) return x;
        }
        x -= g;
        // Here the tolerance bounds the step in x, whereas within() applies the same number to the
        // objective's distance from the target.
        if (std::fabs(g) < tolerance) return x;
        // An x this near zero would spoil the next slope: the first pass moves it away, later ones
        // accept it if the objective is already on target.
        if (std::fabs(x) < 1e-10) {
            if (i == 0)
                x += 0.1;
            else if (within(m_objective(x)))
                return x;
        }
    }
    throw kNewtonFailure;
}

// --- OvernightRateLinkedSwap -------------------------------------------------------------------

OvernightRateLinkedSwap::OvernightRateLinkedSwap()
    : m_baseLeg(boost::make_shared<FloatingLeg>()), m_termLeg(boost::make_shared<FloatingLeg>()),
      m_basepaymentCalendar(boost::make_shared<Calendar>()), m_basefloatingCalendar(boost::make_shared<Calendar>()),
      m_termpaymentCalendar(boost::make_shared<Calendar>()), m_termfloatingCalendar(boost::make_shared<Calendar>()),
      m_resettable_calendarBackward(boost::make_shared<Calendar>()),
      m_resettable_calendarBaseForward(boost::make_shared<Calendar>()),
      m_resettable_calendarExternalForward(boost::make_shared<Calendar>()) {}

// The legs are copied: valuing or bumping the copy (a cloned calibration set) must leave the
// original's margins and face values alone. Calendars and curves stay shared.
OvernightRateLinkedSwap::OvernightRateLinkedSwap(const OvernightRateLinkedSwap& other)
    : ObjectInterface(other), PriceableObject(other), GeneralSwap(other), CalibrationInstrument(other),
      m_notional(other.m_notional), m_baseLeg(copyLeg(other.m_baseLeg)), m_termLeg(copyLeg(other.m_termLeg)),
      m_basepaymentCalendar(other.m_basepaymentCalendar), m_basefloatingCalendar(other.m_basefloatingCalendar),
      m_termpaymentCalendar(other.m_termpaymentCalendar), m_termfloatingCalendar(other.m_termfloatingCalendar),
      m_settlementDate(other.m_settlementDate), m_resettable(other.m_resettable),
      m_resettable_daysBackward(other.m_resettable_daysBackward),
      m_resettable_daysBaseCcyForward(other.m_resettable_daysBaseCcyForward),
      m_resettable_calendarBackward(other.m_resettable_calendarBackward),
      m_resettable_calendarBaseForward(other.m_resettable_calendarBaseForward),
      m_resettable_calendarExternalForward(other.m_resettable_calendarExternalForward),
      m_baseLegEomRule(other.m_baseLegEomRule), m_termLegEomRule(other.m_termLegEomRule),
      m_baseFrequency(other.m_baseFrequency), m_termFrequency(other.m_termFrequency),
      m_baseInitialReset(other.m_baseInitialReset), m_bothPrincipalsGiven(other.m_bothPrincipalsGiven),
      m_estimationCurveBaseForMarginSolver(other.m_estimationCurveBaseForMarginSolver),
      m_estimationCurveTermForMarginSolver(other.m_estimationCurveTermForMarginSolver),
      m_discountingCurveBaseForMarginSolver(other.m_discountingCurveBaseForMarginSolver),
      m_discountingCurveTermForMarginSolver(other.m_discountingCurveTermForMarginSolver),
      m_fxCurveBaseForMarginSolver(other.m_fxCurveBaseForMarginSolver),
      m_fxCurveTermForMarginSolver(other.m_fxCurveTermForMarginSolver),
      m_fxRateForMarginSolver(other.m_fxRateForMarginSolver), m_priceToSolveFor(other.m_priceToSolveFor),
      m_baseMargin(other.m_baseMargin), m_baseLegIsOIS(other.m_baseLegIsOIS), m_baseLegPrice(other.m_baseLegPrice),
      m_termLegPrice(other.m_termLegPrice), m_pastFixings(other.m_pastFixings) {}

OvernightRateLinkedSwap::~OvernightRateLinkedSwap() = default;

const std::type_info& OvernightRateLinkedSwap::GetTypeInfo() const { return typeid(*this); }

std::string OvernightRateLinkedSwap::className(bool shortForm) const {
    return shortForm ? "OvernightRateLinkedSwap" : "class kez::OvernightRateLinkedSwap";
}

// In mode 1 the payment date itself is the reset date. Otherwise the date goes back on one
// calendar, forward on a second, and then on to a business day of the third; the order matters
// because each step counts on a different calendar.
Date OvernightRateLinkedSwap::resetDate(const Date& date) const {
    if (m_resettable == 1) return date;
    Date d = m_resettable_calendarBackward->AddBusinessDays(date, -m_resettable_daysBackward);
    d = m_resettable_calendarBaseForward->AddBusinessDays(d, m_resettable_daysBaseCcyForward);
    // The guard ends the loop with an error after 3661 moves, should the calendar never offer a
    // business day.
    for (int guard = 0; !m_resettable_calendarExternalForward->IsBusinessDay(d); ++guard) {
        if (guard > 3660) KEZ_FAIL("The external reset calendar has no business day within ten years of ", d);
        d = m_resettable_calendarExternalForward->AddBusinessDays(d, 1);
    }
    return d;
}

// An overnight leg needs its own two-curve pricing. The qualified call for other legs bypasses
// virtual dispatch and runs FloatingLeg's version. Pricing may write to the leg, such as an
// overnight leg's computed rates, although this method is const.
double OvernightRateLinkedSwap::legPrice(FloatingLeg& leg, const Curve& estimation, const Curve& discount) const {
    if (auto* linked = dynamic_cast<OvernightRateLinkedLeg*>(&leg)) return linked->Price(estimation, discount);
    return leg.FloatingLeg::Price(estimation, discount, DIRECT_PROJECTION);
}

// The rate x counts units of term currency per unit of base currency, hence Vt / x in the sum. The
// legs' face values are overwritten along the way, but the face value that the others derive from
// stays as it was, so pricing again with the same inputs starts from the same notional.
double OvernightRateLinkedSwap::Price(const Curve& e1, const Curve& d1, const Curve& e2, const Curve& d2, double x,
                                      const Curve& fxBase, const Curve& fxTerm) {
    static const char* const kWhere = "kez::OvernightRateLinkedSwap::Price";
    if (!std::isfinite(x) || x <= 0.0) KEZ_FAIL_IN(kWhere, "The FX rate must be positive and finite, it is ", x);
    if (!d1) KEZ_FAIL_IN(kWhere, "No base discount curve was given");
    if (!m_baseLeg || !m_termLeg) KEZ_FAIL_IN(kWhere, "The swap has no base or term leg");
    FloatingLeg& base = *m_baseLeg;
    FloatingLeg& term = *m_termLeg;
    const std::vector<Date>& basePay = base.m_paymentSchedule.Dates();
    const std::vector<Date>& termPay = term.m_paymentSchedule.Dates();
    if (basePay.empty()) KEZ_FAIL_IN(kWhere, "The base leg has no payment dates");
    if (termPay.empty()) KEZ_FAIL_IN(kWhere, "The term leg has no payment dates");
    if (base.m_faceValues.empty()) KEZ_FAIL_IN(kWhere, "The base leg has no face values");
    if (term.m_faceValues.empty()) KEZ_FAIL_IN(kWhere, "The term leg has no face values");

    const bool resets = m_resettable == 1 || m_resettable == 2;
    // The forward FX rate for a date, by the ratio of the two curves' discount factors from
    // settlement. With x = 1.2, a base factor of 0.99 and a term factor of 0.96 it is 1.2 * 0.99 /
    // 0.96 = 1.2375, so a base notional of 100 resets the term face value to 123.75. The FX curves
    // are required only once a forward is asked for.
    const auto fxForward = [&](const Date& m) {
        if (!fxBase || !fxTerm) KEZ_FAIL_IN(kWhere, "Resetting notionals need both FX curves");
        return x * fxBase->DiscountFactor(m_settlementDate, m) / fxTerm->DiscountFactor(m_settlementDate, m);
    };
    // The base notional comes from the first term face value, which must therefore be read before
    // the term leg is reset below.
    if (m_baseInitialReset) {
        const double f = resets ? fxForward(resetDate(basePay.front())) : x;
        const double face = term.m_faceValues.front() / f;
        for (double& v : base.m_faceValues) v = face;
    }
    // Taken after the initial reset, because the term resets below multiply this notional.
    m_notional = base.m_faceValues.front();
    const std::size_t last = termPay.size() - 1;
    if (resets) {
        // The first term face value is kept when the base notional was derived from it or when
        // both principals were given; otherwise it resets like the rest.
        const std::size_t from = (m_baseInitialReset || m_bothPrincipalsGiven) ? 1 : 0;
        for (std::size_t i = from; i < last && i < term.m_faceValues.size(); ++i)
            term.m_faceValues[i] = m_notional * fxForward(resetDate(termPay[i]));
    }
    // An entry at the index of the last payment date repeats the one before it, with or without
    // resets: with five payment dates, entry 4 takes the value of entry 3.
    if (last >= 1 && last < term.m_faceValues.size()) term.m_faceValues[last] = term.m_faceValues[last - 1];

    const double Vb = legPrice(base, e1, d1);
    const double Vt = legPrice(term, e2, d2);
    // Each leg's price is stored in its own currency, so the term price is not yet divided by x.
    m_baseLegPrice = Vb;
    m_termLegPrice = Vt;
    const double V = Vb + Vt / x;
    const Date r = d1->m_referenceDate;
    if (m_settlementDate.IsNull()) return V;
    // Both branches pass the earlier date first. With settlement after the curve's date, a sum of
    // 100 and a factor of 0.999 give 99.9; with settlement before it, the sum is divided by the
    // factor instead. A null settlement date leaves the sum unscaled.
    return r > m_settlementDate ? V / d1->DiscountFactor(m_settlementDate, r) : V * d1->DiscountFactor(r, m_settlementDate);
}

// Without separate FX curves, the two discount curves also supply the FX forwards.
double OvernightRateLinkedSwap::Price(const Curve& e1, const Curve& d1, const Curve& e2, const Curve& d2, double x) {
    return Price(e1, d1, e2, d2, x, d1, d2);
}

double OvernightRateLinkedSwap::NPV(const Curve& e1, const Curve& d1, const Curve& e2, const Curve& d2, double x) {
    return Price(e1, d1, e2, d2, x);
}

// The first four keys follow the order of Price's curves: base estimation, base discount, term
// estimation, term discount.
std::vector<std::string> OvernightRateLinkedSwap::ValuationCurveKeys() {
    return {GetAttribute("yc_baseest"), GetAttribute("yc_basedisc"), GetAttribute("yc_termest"),
            GetAttribute("yc_termdisc"), "", ""};
}

// Finds the margin of the chosen leg at which Price equals the target, then puts the starting
// margin back and returns the solution without applying it. The inputs are stored in members that
// the objective reads, and each trial reprices the swap in place, so two solves on one swap must
// not overlap.
double OvernightRateLinkedSwap::SolveMargin(bool baseLeg, const Curve& e1, const Curve& d1, const Curve& e2,
                                            const Curve& d2, double fx, const Curve& fxBase, const Curve& fxTerm,
                                            double target) {
    FloatingLegPtr leg = baseLeg ? m_baseLeg : m_termLeg;
    if (!leg || leg->m_margins.empty())
        KEZ_FAIL_IN("kez::OvernightRateLinkedSwap::SolveMargin", "The ", baseLeg ? "base" : "term",
                    " leg has no margin to solve");
    const double m0 = leg->m_margins.front();
    m_estimationCurveBaseForMarginSolver = e1;
    m_estimationCurveTermForMarginSolver = e2;
    m_discountingCurveBaseForMarginSolver = d1;
    m_discountingCurveTermForMarginSolver = d2;
    m_fxCurveBaseForMarginSolver = fxBase;
    m_fxCurveTermForMarginSolver = fxTerm;
    m_fxRateForMarginSolver = fx;
    m_priceToSolveFor = target;
    m_baseMargin = baseLeg;
    // The target is subtracted here, which is why the solver is asked for zero.
    const auto objective = [this, &leg](double m) {
        leg->SetRates(m);
        return Price(m_estimationCurveBaseForMarginSolver, m_discountingCurveBaseForMarginSolver,
                     m_estimationCurveTermForMarginSolver, m_discountingCurveTermForMarginSolver,
                     m_fxRateForMarginSolver, m_fxCurveBaseForMarginSolver, m_fxCurveTermForMarginSolver) -
               m_priceToSolveFor;
    };
    // Repricing at the starting margin matters as much as resetting it: the stored leg prices and
    // computed rates would otherwise remain those of the last trial.
    const auto restore = [&] {
        leg->SetRates(m0);
        objective(m0);
    };
    double solved;
    try {
        solved = NewtonSolver(objective).Solve(m0, 0.0, 1e-9);
    } catch (...) {
        // The solver's failure is the one reported, whatever the revaluation does.
        try {
            restore();
        } catch (...) {
            // Nothing to add: the solver's failure goes on.
        }
        // The inner handler has ended by now, so this rethrows the solver's exception and not one
        // from restore.
        throw;
    }
    restore();
    return solved;
}

// The fair quote is the base leg margin that gives the swap a price of zero.
double OvernightRateLinkedSwap::FairValue(const Curve& e1, const Curve& d1, const Curve& e2, const Curve& d2,
                                          double fx, const Curve& fxBase, const Curve& fxTerm) {
    return SolveMargin(true, e1, d1, e2, d2, fx, fxBase, fxTerm, 0.0);
}

double OvernightRateLinkedSwap::FairValue(const Curve& e1, const Curve& d1, const Curve& e2, const Curve& d2,
                                          double fx) {
    return FairValue(e1, d1, e2, d2, fx, d1, d2);
}

namespace {

// Relies on payment dates in rising order; `which` only names the leg in the error.
Date lastPayment(const FloatingLegPtr& leg, const char* which) {
    if (!leg || leg->m_paymentSchedule.Dates().empty()) KEZ_FAIL("The ", which, " leg has no payment dates");
    return leg->m_paymentSchedule.Dates().back();
}

Date firstPayment(const FloatingLegPtr& leg, const char* which) {
    if (!leg || leg->m_paymentSchedule.Dates().empty()) KEZ_FAIL("The ", which, " leg has no payment dates");
    return leg->m_paymentSchedule.Dates().front();
}

} // namespace

Date OvernightRateLinkedSwap::BaseLegMaturity() { return lastPayment(m_baseLeg, "base"); }
Date OvernightRateLinkedSwap::TermLegMaturity() { return lastPayment(m_termLeg, "term"); }
// Unlike the maturities, the two rate end dates are read without a check, so both legs must be
// set.
Date OvernightRateLinkedSwap::BaseLegLastRateEndDate() { return m_baseLeg->m_lastRateEndDate; }
Date OvernightRateLinkedSwap::TermLegLastRateEndDate() { return m_termLeg->m_lastRateEndDate; }
Date OvernightRateLinkedSwap::StartDate() { return firstPayment(m_baseLeg, "base"); }
Date OvernightRateLinkedSwap::EndDate() { return lastPayment(m_baseLeg, "base"); }

// How far the curves being bootstrapped must reach: an estimation curve to the leg's last rate
// end, a discount curve to its last payment. If base rates end on 15 March and the term leg last
// pays on 17 March, asking for base estimation and term discount gives 17 March.
Date OvernightRateLinkedSwap::LastRelevantDate(bool baseEstimation, bool baseDiscount, bool termEstimation,
                                               bool termDiscount) {
    if (!baseEstimation && !baseDiscount && !termEstimation && !termDiscount)
        KEZ_FAIL_IN("kez::OvernightRateLinkedSwap::LastRelevantDate",
                    "Can't retreive a last relevant date for Xccy basis swap if no curve is being bootstrapped.");
    // The floor of the search, returned if no date taken lies after it.
    Date latest(1, 1, 1901);
    const auto take = [&](const Date& d) {
        if (d > latest) latest = d;
    };
    if (baseEstimation) take(m_baseLeg->m_lastRateEndDate);
    if (baseDiscount) take(BaseLegMaturity());
    if (termEstimation) take(m_termLeg->m_lastRateEndDate);
    if (termDiscount) take(TermLegMaturity());
    return latest;
}

void OvernightRateLinkedSwap::Bump(double size) { m_baseLeg->ShiftRates(size); }
kez::DayCounter OvernightRateLinkedSwap::DayCounter() { return m_baseLeg->m_dayCounter; }
double OvernightRateLinkedSwap::yield() { throw std::runtime_error("not implemented"); }
// The swap is quoted as its base leg's margin, the same figure FairValue solves for; the term
// leg's margins are left alone.
void OvernightRateLinkedSwap::Quote(double quote) { m_baseLeg->SetRates(quote); }

double OvernightRateLinkedSwap::Quote() {
    if (m_baseLeg->m_margins.empty()) KEZ_FAIL("The base leg has no margin");
    return m_baseLeg->m_margins.front();
}

// Leg prices and computed rates are those of the latest pricing; nothing is revalued here.
ReportTable OvernightRateLinkedSwap::Report() const {
    ReportTable t;
    const auto copy = [&t](const FloatingLegPtr& leg, const std::string& side) {
        // The call is still virtual through the base reference, so an overnight leg reports its
        // own table. A null leg is read as an empty table.
        ReportTable legTable = leg ? static_cast<const ObjectInterface&>(*leg).Report() : ReportTable();
        const std::pair<const char*, const char*> rows[] = {
            {"payment", "Payment"},      {"calculation start", "Calculation start"},
            {"calculation end", "Calculation end"}, {"margins", "Margins"},
            {"face values", "Face values"}, {"computed rates", "Computed rates"}};
        for (const auto& [label, column] : rows) t[side + " " + label] = legTable[column];
    };
    copy(m_baseLeg, "Base");
    copy(m_termLeg, "Term");
    t["Base leg price"] = {Any(m_baseLegPrice)};
    t["Term leg price"] = {Any(m_termLegPrice)};
    return t;
}

// --- The two basis swaps -------------------------------------------------------------------------

OvernightRateLiborBasisSwap::OvernightRateLiborBasisSwap() = default;
// Virtual bases are initialised by the most derived class, so they are named again here; the
// entries in OvernightRateLinkedSwap's list do not count for this object. A member added to the
// class has to be added to this list as well.
OvernightRateLiborBasisSwap::OvernightRateLiborBasisSwap(const OvernightRateLiborBasisSwap& other)
    : ObjectInterface(other), PriceableObject(other), GeneralSwap(other), OvernightRateLinkedSwap(other),
      m_currencyText(other.m_currencyText) {}
OvernightRateLiborBasisSwap::~OvernightRateLiborBasisSwap() = default;
const std::type_info& OvernightRateLiborBasisSwap::GetTypeInfo() const { return typeid(*this); }
std::string OvernightRateLiborBasisSwap::className(bool shortForm) const {
    return shortForm ? "OvernightRateLiborBasisSwap" : "class kez::OvernightRateLiborBasisSwap";
}
// The qualified name selects ObjectInterface's implementation; a plain virtual call would come
// straight back here. The other three persistence methods do the same.
FlatMap OvernightRateLiborBasisSwap::toMap(WrittenObjectList& list, std::string prefix) const {
    return ObjectInterface::toMap(list, prefix);
}
void OvernightRateLiborBasisSwap::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    ObjectInterface::fromMap(map, list, prefix);
}
boost::property_tree::ptree OvernightRateLiborBasisSwap::toPtree(WrittenObjectList& list) const {
    return ObjectInterface::toPtree(list);
}
void OvernightRateLiborBasisSwap::fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) {
    ObjectInterface::fromPtree(tree, list);
}

CrossCurrencyOvernightRateBasisSwap::CrossCurrencyOvernightRateBasisSwap() = default;
// Same pattern as the other basis swap, with one currency text for each leg to carry over.
CrossCurrencyOvernightRateBasisSwap::CrossCurrencyOvernightRateBasisSwap(
    const CrossCurrencyOvernightRateBasisSwap& other)
    : ObjectInterface(other), PriceableObject(other), GeneralSwap(other), OvernightRateLinkedSwap(other),
      m_baseCurrencyText(other.m_baseCurrencyText), m_termCurrencyText(other.m_termCurrencyText) {}
CrossCurrencyOvernightRateBasisSwap::~CrossCurrencyOvernightRateBasisSwap() = default;
const std::type_info& CrossCurrencyOvernightRateBasisSwap::GetTypeInfo() const { return typeid(*this); }
std::string CrossCurrencyOvernightRateBasisSwap::className(bool shortForm) const {
    return shortForm ? "CrossCurrencyOvernightRateBasisSwap" : "class kez::CrossCurrencyOvernightRateBasisSwap";
}
FlatMap CrossCurrencyOvernightRateBasisSwap::toMap(WrittenObjectList& list, std::string prefix) const {
    return ObjectInterface::toMap(list, prefix);
}
void CrossCurrencyOvernightRateBasisSwap::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    ObjectInterface::fromMap(map, list, prefix);
}
boost::property_tree::ptree CrossCurrencyOvernightRateBasisSwap::toPtree(WrittenObjectList& list) const {
    return ObjectInterface::toPtree(list);
}
void CrossCurrencyOvernightRateBasisSwap::fromPtree(const boost::property_tree::ptree& tree,
                                                    WrittenObjectList& list) {
    ObjectInterface::fromPtree(tree, list);
}

} // namespace kez
