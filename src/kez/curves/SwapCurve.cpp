/*
 * Solves a yield curve from short-end instruments, forward rate agreements and swaps, so that each
 * pillar instrument is worth zero on it, then reads par swap rates, carry and roll from the
 * result. Construction runs through build, which assigns the pricing roles, picks and classifies
 * the pillars, seeds the guesses, runs the local or global solver and checks the repricing. The
 * solvers call back into the ObjectiveFunction overloads, which write trial values into the
 * pillars and value instruments through price. That path shares m_variables, m_interpolation and
 * m_currentInstrument, so one curve object cannot serve two solves at once. Bumped and dependent
 * curves are new objects solved from the start, while Recalibrate works on a copy and takes its
 * solution over.
 */
#include "kez/curves/SwapCurve.hpp"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <sstream>

#include "kez/core/Error.hpp"
#include "kez/curves/ParametricCurve.hpp"
#include "kez/curves/PillarBumps.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

namespace {

// A class name may arrive in readable form or in one of two mangled forms, so all three spellings
// count as the same class.
bool swapIsOneOf(const std::string& name, const char* platform, const char* mangledOld, const char* mangled) {
    return name == platform || name == mangledOld || name == mangled;
}

} // namespace

SwapCurve::SwapCurve() : m_swapCalendar(new Calendar()) {}

// Copies the set into a shared pointer before delegating, so the curve does not hold a reference
// to the caller's set object.
SwapCurve::SwapCurve(const Date& referenceDate, const CalibrationSet& instruments, int interpolatedVariable,
                     int interpolationMethod, const kez::DayCounter& dayCounter, bool useGlobalSolver,
                     const YieldCurvePtr& curve1, const YieldCurvePtr& curve2, const YieldCurvePtr& curve3,
                     int pillarEndDate, const std::vector<double>& firstGuesses)
    : SwapCurve(referenceDate, boost::make_shared<CalibrationSet>(instruments), interpolatedVariable,
                interpolationMethod, dayCounter, useGlobalSolver, curve1, curve2, curve3, pillarEndDate, firstGuesses) {
}

SwapCurve::SwapCurve(const Date& referenceDate, const CalibrationSetPtr& instruments, int interpolatedVariable,
                     int interpolationMethod, const kez::DayCounter& dayCounter, bool useGlobalSolver,
                     const YieldCurvePtr& curve1, const YieldCurvePtr& curve2, const YieldCurvePtr& curve3,
                     int pillarEndDate, const std::vector<double>& firstGuesses)
    : GenericCurve(referenceDate, interpolatedVariable, interpolationMethod),
      YieldCurve(referenceDate, interpolatedVariable, interpolationMethod),
      BootstrappedCurve(instruments, referenceDate, useGlobalSolver, interpolatedVariable, interpolationMethod,
                        pillarEndDate) {
    m_swapCalendar.reset(new Calendar());
    haveFirstShortRateAlready = false;
    m_pillarEndDate = pillarEndDate;
    m_dayCounter = dayCounter;
    // build solves the curve inside the constructor, so a failed solve leaves no object.
    // m_pillarEndDate has to be set by now because build passes it on when it selects the pillars.
    build(curve1, curve2, curve3, firstGuesses, useGlobalSolver);
}

// The pillars are first solved with interpolation method 2 and checked for repricing; the
// parametric curve is then fitted to the solved dates and values. It cannot be created earlier,
// since InterpolatedValue answers from it as soon as it exists and the solver's pillar moves would
// no longer show in the prices.
SwapCurve::SwapCurve(const Date& referenceDate, const CalibrationSet& instruments, int interpolatedVariable,
                     ParametricCurveModel model, const kez::DayCounter& dayCounter, bool useGlobalSolver,
                     const YieldCurvePtr& curve1, const YieldCurvePtr& curve2, const YieldCurvePtr& curve3,
                     int pillarEndDate, const std::vector<double>& firstGuesses)
    : SwapCurve(referenceDate, instruments, interpolatedVariable, 2, dayCounter, useGlobalSolver, curve1, curve2,
                curve3, pillarEndDate, firstGuesses) {
    m_parametricCurve.reset(new ParametricCurve(referenceDate, m_dates, m_variables, model, dayCounter, -99.0));
}

// Copies the solved state without solving again. The calendar and the parametric curve are shared
// with the source, not duplicated.
SwapCurve::SwapCurve(const SwapCurve& other)
    : ObjectInterface(other), GenericCurve(other), YieldCurve(other), BootstrappedCurve(other),
      m_swapCalendar(other.m_swapCalendar), m_fixedLegFrequency(other.m_fixedLegFrequency),
      m_swapStartLag(other.m_swapStartLag), m_parametricCurve(other.m_parametricCurve),
      m_isBase(other.m_isBase), m_pillarLabels(other.m_pillarLabels), m_pillarDates(other.m_pillarDates),
      m_pillarKinds(other.m_pillarKinds) {}

SwapCurve::~SwapCurve() = default;

const std::type_info& SwapCurve::GetTypeInfo() const { return typeid(*this); }

std::string SwapCurve::className(bool shortForm) const { return shortForm ? "SwapCurve" : "class kez::SwapCurve"; }

ReportTable SwapCurve::Report() const {
    ReportTable table = YieldCurve::Report();
    AddBootstrapReport(table, false);
    return table;
}

// The order of the steps matters. The roles come first because their flags decide which pillars
// InstrumentsByMaturity returns; classification follows because price looks up m_pillarKinds by
// pillar index; guesses and interpolation must be ready before a solver runs.
void SwapCurve::build(const YieldCurvePtr& curve1, const YieldCurvePtr& curve2, const YieldCurvePtr& curve3,
                      const std::vector<double>& firstGuesses, bool useGlobalSolver) {
    if (!m_instrumentsPortfolio || !m_instrumentsPortfolio->HasSwapCurveInstruments())
        KEZ_FAIL("The calibration set is not valid for a standard yield curve");
    // A failure below ends the construction, so the flag needs no guard.
    m_solving = !useGlobalSolver;
    suspendDayFactors(m_solving);
    SetSwapPricingYieldCurves(curve1, curve2, curve3);
    SetPillarInstruments(m_instrumentsPortfolio->InstrumentsByMaturity(
        m_pillarEndDate, m_isCurveBootstrapped[1], m_isCurveBootstrapped[2], m_isCurveBootstrapped[3]));
    classifyPillars();
    m_fixedLegFrequency = m_instrumentsPortfolio->FirstSwapSetting();
    m_swapStartLag = m_instrumentsPortfolio->FirstSwapStartLag();
    if (firstGuesses.empty()) {
        fillFirstGuesses();
    } else {
        // One guess per pillar is required, without an extra one for the reference node. Guesses
        // from the caller are used as they are, whereas fillFirstGuesses replaces yields that are
        // zero or negative.
        if (firstGuesses.size() != m_pillarList.size()) KEZ_FAIL("Invalid first guesses");
        m_firstGuesses = firstGuesses;
    }
    SetSpreadInterpolation();
    if (useGlobalSolver)
        GlobalBootstrap();
    else
        LocalBootstrap();
    // The solving state ends before the check, so the inputs are repriced on the curve in the
    // state in which its users will read it.
    m_solving = false;
    suspendDayFactors(false);
    requireInputsRepriced();
}

// Values each pillar instrument once more on the finished curve, because a solver can stop without
// having reached a zero price. The tolerance is absolute and per unit notional: an error of
// -0.00005 passes, 0.00025 raises. A price that is not a number also raises, since its comparison
// with the tolerance is false.
void SwapCurve::requireInputsRepriced() {
    constexpr double tolerance = 1e-4;
    for (std::size_t i = 0; i < m_pillarList.size() && i < m_pillarKinds.size(); ++i) {
        const double error = price(i);
        if (std::fabs(error) <= tolerance) continue;
        const CalibrationInstrumentPtr& instrument = m_pillarList[i].second;
        KEZ_FAIL("The bootstrap did not reprice ", describeCalibrationInstrument(instrument, instrument->Label()),
                 " (pillar ", m_pillarList[i].first.ToISOString(),
                 "): its price per unit notional on the solved curve is ", error,
                 ", not 0; the solver stopped on an unsound root. Check the quotes, or try the other solver");
    }
}

// Takes each instrument's own yield as the starting value, with 1e-6 in place of a yield at or
// below zero: -0.003 starts at 0.000001, 0.025 stays 0.025. The loop runs on the member counter
// and leaves it equal to the pillar count, so the scalar objective raises until a solver selects a
// pillar.
void SwapCurve::fillFirstGuesses() {
    m_firstGuesses.clear();
    for (m_currentInstrument = 0; m_currentInstrument < m_pillarList.size(); ++m_currentInstrument) {
        const double y = m_pillarList[m_currentInstrument].second->yield();
        m_firstGuesses.push_back(y <= 0.0 ? 1e-6 : y);
    }
}

// Fills m_pillarKinds in step with m_pillarList, one entry per pillar, so both can be read with
// the same index. It must run again whenever the pillar list changes. Sorting once here also
// spares price the string comparisons on each solver step.
void SwapCurve::classifyPillars() {
    m_pillarKinds.clear();
    for (const auto& pillar : m_pillarList) {
        const std::string name = pillar.second->className(false);
        if (swapIsOneOf(name, "class kez::OvernightRate", "N3ruv13OvernightRateE", "N3kez13OvernightRateE") ||
            swapIsOneOf(name, "class kez::Diro", "N3ruv4DiroE", "N3kez4DiroE") ||
            swapIsOneOf(name, "class kez::DiroFuture", "N3ruv10DiroFutureE", "N3kez10DiroFutureE"))
            m_pillarKinds.push_back(Kind::ShortEnd);
        else if (swapIsOneOf(name, "class kez::VanillaSwap", "N3ruv11VanillaSwapE", "N3kez11VanillaSwapE"))
            m_pillarKinds.push_back(Kind::Swap);
        else if (swapIsOneOf(name, "class kez::ForwardRateAgreement", "N3ruv20ForwardRateAgreementE",
                         "N3kez20ForwardRateAgreementE"))
            m_pillarKinds.push_back(Kind::FRA);
        else
            m_pillarKinds.push_back(Kind::Unknown);
    }
}

// The curve to price with in a role: this curve where the flag says it solves the role, else the
// stored one. Slot 0 is neither stored nor flagged by SetSwapPricingYieldCurves, so it yields the
// empty pointer. The static empty pointer lets an out-of-range role return a reference too.
const YieldCurvePtr& SwapCurve::RoleCurve(std::size_t role) const {
    static const YieldCurvePtr none;
    if (role < m_isCurveBootstrapped.size() && m_isCurveBootstrapped[role]) return m_selfPtr;
    return role < m_yieldCurvesForSwapPricing.size() ? m_yieldCurvesForSwapPricing[role] : none;
}

// Differs from RoleCurve in giving an empty pointer for a role this curve solves. Rebuilding
// depends on that: the new curve then plays the role itself instead of pricing off the old one.
YieldCurvePtr SwapCurve::DependencyCurve(std::size_t role) const {
    if (role < m_isCurveBootstrapped.size() && m_isCurveBootstrapped[role]) return YieldCurvePtr();
    return role < m_yieldCurvesForSwapPricing.size() ? m_yieldCurvesForSwapPricing[role] : YieldCurvePtr();
}

// An empty argument means that the curve under construction plays that role, so at least one of
// the three must be empty. With curve1 given and the others empty, slot 1 holds curve1 and the
// flags read false, false, true, true. Both checks come before the first assignment, so a refused
// call leaves the earlier roles unchanged.
void SwapCurve::SetSwapPricingYieldCurves(const YieldCurvePtr& curve1, const YieldCurvePtr& curve2,
                                          const YieldCurvePtr& curve3) {
    if (curve1 && curve2 && curve3) KEZ_FAIL("Instrument must be using the bootstrapped curve for solving");
    const YieldCurvePtr given[3] = {curve1, curve2, curve3};
    for (const YieldCurvePtr& c : given)
        if (c && c->m_referenceDate != m_referenceDate)
            KEZ_FAIL("Reference date must be the same for all yield curves used in the bootstrap");
    // The curve itself is not stored in its own roles: a role it solves is marked by its flag and
    // resolved to the curve when pricing, so that no copy ever refers back to its source.
    m_yieldCurvesForSwapPricing.assign(4, YieldCurvePtr());
    m_isCurveBootstrapped.assign(4, false);
    for (std::size_t k = 1; k <= 3; ++k) {
        if (given[k - 1])
            m_yieldCurvesForSwapPricing[k] = given[k - 1];
        else
            m_isCurveBootstrapped[k] = true;
    }
}

// Replaces dependency curves by role number, 1 to 3, without changing which roles the curve
// solves: an entry for a self-played role is ignored, and a role missing from the map keeps its
// present curve.
void SwapCurve::SetSwapPricingYieldCurves(const std::map<int, BootstrappedCurvePtr>& curves) {
    YieldCurvePtr chosen[3];
    for (int k = 1; k <= 3; ++k) {
        if (m_isCurveBootstrapped.size() > static_cast<std::size_t>(k) && m_isCurveBootstrapped[k]) continue;
        const auto it = curves.find(k);
        chosen[k - 1] = it != curves.end() ? boost::dynamic_pointer_cast<YieldCurve>(it->second)
                                           : DependencyCurve(static_cast<std::size_t>(k));
    }
    SetSwapPricingYieldCurves(chosen[0], chosen[1], chosen[2]);
}

// Values one pillar instrument per unit notional on the curve as it stands; a solved curve brings
// this to zero. Short-end instruments read this curve in all four roles, swaps take each role from
// RoleCurve, and forward rate agreements take this curve for slot 0 and RoleCurve for the rest. It
// goes by its argument, not by m_currentInstrument.
double SwapCurve::price(std::size_t pillar) {
    const CalibrationInstrumentPtr& instrument = m_pillarList[pillar].second;
    switch (m_pillarKinds[pillar]) {
    case Kind::ShortEnd: return instrument->NPV(m_selfPtr, m_selfPtr, m_selfPtr, m_selfPtr, 1.0);
    case Kind::Swap: return instrument->Price(RoleCurve(0), RoleCurve(1), RoleCurve(2), RoleCurve(3), 1.0);
    case Kind::FRA: return instrument->Price(m_selfPtr, RoleCurve(1), RoleCurve(2), RoleCurve(3), 1.0);
    default: KEZ_FAIL_IN("SwapCurve::ObjectiveFunction", "Unknown instrument for a standard curve");
    }
}

// The local solver's view: the price of the current instrument when the solved node takes the
// value x. The node and the instrument come from m_solvedIndex and m_currentInstrument, which must
// be set beforehand. The trial value stays in the curve after the call.
double SwapCurve::ObjectiveFunction(double x) {
    if (m_solvedIndex >= m_variables.size() || m_currentInstrument >= m_pillarList.size())
        KEZ_FAIL("No pillar is being solved");
    // The trial x is not necessarily in the units of the nodes; storedValue converts it for the
    // node's time.
    m_variables[m_solvedIndex] = storedValue(x, m_times[m_solvedIndex]);
    // Only the solved node changes; the nodes were loaded when the pillar was appended.
    if (m_interpolation.Y.size() == m_variables.size() && m_interpolation.X.size() == m_times.size() &&
        m_interpolation.m_method != 8)
        m_interpolation.Y[m_solvedIndex] = m_variables[m_solvedIndex];
    else
        RefreshInterpolation();
    return price(m_currentInstrument);
}

// Spreads n trial values over n + 1 nodes. Node 0, the reference pillar, has no instrument and
// borrows the first value: trials 0.02 and 0.03 give nodes built from 0.02, 0.02 and 0.03, each
// converted at its own time. The sizes are checked before anything is written.
void SwapCurve::loadTrial(const std::vector<double>& x) {
    const std::size_t n = m_pillarList.size();
    if (x.empty() || m_variables.size() != n + 1 || m_times.size() != n + 1 || x.size() != n)
        KEZ_FAIL("The trial values do not match the pillars");
    for (std::size_t i = 0; i <= n; ++i)
        m_variables[i] = storedValue(x[i == 0 ? 0 : i - 1], m_times[i]);
    RefreshInterpolation();
}

// Tells whether moving one pillar leaves the curve unchanged beyond its neighbours, which is what
// allows residuals to be reused in ObjectiveFunctionShifted. A new interpolation or extrapolation
// method may be admitted here only if it has that property; with a method of wider reach, stale
// residuals would be taken for current ones.
bool SwapCurve::pillarsActLocally() const {
    const int extrapolation = static_cast<int>(m_interpolation.m_extrapolation);
    return m_interpolationMethod == 2 && static_cast<int>(m_interpolation.m_method) == 2 &&
           m_interpolation.m_interpolationMethods.empty() && (extrapolation == 1 || extrapolation == 2) &&
           m_interpolatedVariable >= -1 && m_interpolatedVariable <= 2 && !m_parametricCurve &&
           !m_isParametricCurve && !m_isImpliedCurve;
}

namespace {

// Stops recording the reach of the reads when pricing ends, also by an exception.
struct ReachRecording {
    bool& flag;
    explicit ReachRecording(bool& f) : flag(f) {}
    ~ReachRecording() { flag = false; }
};

// Equality of bits is stricter than ==: 0.0 and -0.0 count as different, so a residual is reused
// only for exactly the same inputs.
std::uint64_t swapCurveBits(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

// Values all pillar instruments at a trial and, when pillars act locally, keeps the trial, the
// residuals and the furthest time each instrument read as the base for ObjectiveFunctionShifted.
std::vector<double> SwapCurve::ObjectiveFunction(const std::vector<double>& x) {
    // Dropping the old base first means that an exception during pricing leaves none behind, and
    // the next shifted call falls back to a full evaluation.
    m_baseTrial.clear();
    m_baseKept = false;
    loadTrial(x);
    const std::size_t n = m_pillarList.size();
    std::vector<double> values(n, 0.0);
    const bool record = pillarsActLocally();
    std::vector<double> reach(n, std::numeric_limits<double>::infinity());
    const bool trace = n == 18 && swapCurveDebugEnabled();
    // The dated answers of this trial are kept from the start: the instruments share many dates,
    // and the difference steps read the ones their pillar does not reach. Reads answered from
    // them count towards the reach as the interpolated ones do.
    if (record) m_baseKept = keepDayFactorsOfThisState();
    const ReachRecording recording(m_recordReach);
    if (record) recordDayFactorReachInto(&m_reach);
    try {
        for (m_currentInstrument = 0; m_currentInstrument < n; ++m_currentInstrument) {
            if (trace && m_currentInstrument == 0) traceObjective(true, values);
            m_recordReach = record;
            // Restarting at minus infinity gives each instrument its own reach. One that never
            // reads this curve keeps minus infinity and counts as untouched by a move of any
            // pillar after the first.
            m_reach = -std::numeric_limits<double>::infinity();
            values[m_currentInstrument] = price(m_currentInstrument);
            m_recordReach = false;
            reach[m_currentInstrument] = m_reach;
            if (trace && m_currentInstrument == 0)
                std::cerr << "[KEZEFFRDBG] ObjFnLoop first NPV0=" << values[0] << std::endl;
        }
    } catch (...) {
        // The redirection is undone on the failing path as well as the normal one below; otherwise
        // later reads would go on writing into m_reach.
        recordDayFactorReachInto(nullptr);
        throw;
    }
    recordDayFactorReachInto(nullptr);
    if (trace) traceObjective(false, values);
    // The base is stored once every instrument has been priced, so trial, residuals and reaches
    // belong to the same point.
    if (record) {
        m_baseTrial = x;
        m_baseResiduals = values;
        m_baseReach = std::move(reach);
    }
    return values;
}

// A pillar value enters the curve only between the pillars next to it (linear interpolation;
// beyond the last pillar flat, linear, or for discount factors the last segment's forward), so an
// instrument whose reads of this curve all lie before the pillar preceding the moved one prices
// exactly as it did at the base trial: its residual is taken from there, bit for bit, rather than
// priced again.
std::vector<double> SwapCurve::ObjectiveFunctionShifted(const std::vector<double>& x, std::size_t i) {
    const std::size_t n = m_pillarList.size();
    bool reuse = pillarsActLocally() && m_baseTrial.size() == n && x.size() == n && i < n &&
                 m_baseResiduals.size() == n && m_baseReach.size() == n && m_times.size() == n + 1 &&
                 !(n == 18 && swapCurveDebugEnabled());
    // Every component except i must match the base; a trial that differs elsewhere is evaluated in
    // full and becomes the new base where pillars act locally.
    for (std::size_t k = 0; reuse && k < n; ++k)
        if (k != i && swapCurveBits(x[k]) != swapCurveBits(m_baseTrial[k])) reuse = false;
    if (!reuse) return ObjectiveFunction(x);
    // The whole trial is loaded even though some residuals are reused, because the instruments
    // priced below read the curve at the shifted point.
    loadTrial(x);
    // Component i is the value of pillar i + 1; component 0 also sets the reference pillar, which
    // every read may meet. The base trial stays the point given to ObjectiveFunction.
    const double edge = i == 0 ? -std::numeric_limits<double>::infinity() : m_times[i];
    std::vector<double> values(n, 0.0);
    // The pillar moves the curve only between the pillars next to it (and beyond the last one
    // when it is one of the last two): dated answers outside that span are the base trial's.
    struct Window {
        SwapCurve& curve;
        Window(SwapCurve& c, bool open, double lo, double hi) : curve(c) {
            if (open) curve.openDayFactorWindow(lo, hi);
        }
        ~Window() { curve.closeDayFactorWindow(); }
    } window(*this, m_baseKept, edge,
             i + 2 >= n ? std::numeric_limits<double>::infinity() : m_times[i + 2]);
    for (m_currentInstrument = 0; m_currentInstrument < n; ++m_currentInstrument) {
        const std::size_t j = m_currentInstrument;
        // The comparison is strict, so a read exactly on the edge is priced again. With node times
        // 0, 1, 2, 3 and i = 2 the edge is 2: a reach of 1.5 reuses the base residual, a reach of
        // 2 does not. For i = 0 the edge is minus infinity and nothing is reused.
        values[j] = m_baseReach[j] < edge ? m_baseResiduals[j] : price(j);
    }
    return values;
}

// Writes one line to the error stream, before the first instrument is priced or after the last.
// Role 0 prints a factor of 0 because RoleCurve has no curve for it.
void SwapCurve::traceObjective(bool before, const std::vector<double>& values) {
    try {
        const CalibrationInstrumentPtr& first = m_pillarList.front().second;
        const Date start = first->StartDate();
        const Date end = first->EndDate();
        const kez::DayCounter dc = first->DayCounter();
        std::ostringstream line;
        if (before) {
            line << "[KEZEFFRDBG] ObjFnLoop first cls=" << first->className(false) << " Start=" << start.SerialNumber()
                 << " End=" << end.SerialNumber() << " y=" << first->yield() << " conv=" << dc.convention();
            for (std::size_t k = 0; k < 4; ++k) {
                double df = 0.0;
                try {
                    if (RoleCurve(k)) df = RoleCurve(k)->DiscountFactor(end);
                } catch (...) {
                    // A trace line shows what it can read: a curve with no factor there prints 0.
                }
                line << " pDF" << k << "=" << df;
            }
        } else {
            const auto safeDF = [this](const Date& d) {
                try {
                    return DiscountFactor(d);
                } catch (...) {
                    return 0.0;
                }
            };
            line << "[KEZEFFRDBG] ObjFn n=18 NPV0=" << values.front() << " NPVN=" << values.back()
                 << " t0=" << m_times[0] << " t1=" << m_times[1] << " t2=" << (m_times.size() > 2 ? m_times[2] : -9.0)
                 << " tN=" << m_times.back() << " v0=" << m_variables[0] << " v1=" << m_variables[1]
                 << " v2=" << (m_variables.size() > 2 ? m_variables[2] : -9.0)
                 << " instr0 Start=" << start.SerialNumber() << " End=" << end.SerialNumber() << " y=" << first->yield()
                 << " conv=" << dc.convention() << " yf=" << dc.YearFraction(start, end) << " DFs=" << safeDF(start)
                 << " DFe=" << safeDF(end);
        }
        std::cerr << line.str() << std::endl;
    } catch (...) {
        // A trace never stops the fit it describes.
    }
}

// Notes the furthest time read while an instrument is being priced. The note precedes both
// branches, so that no interpolated read escapes the reach on which residual reuse relies.
double SwapCurve::InterpolatedValue(double t) const {
    if (m_recordReach && t > m_reach) m_reach = t;
    if (m_parametricCurve) return m_parametricCurve->InterpolatedValue(t);
    return YieldCurve::InterpolatedValue(t);
}

// Null while a local solve moves the pillars or when the values do not come from the pillars.
// m_solving stays false during a global solve, where the vector objective manages the kept dated
// answers itself.
const std::type_info* SwapCurve::dayFactorType() const {
    if (m_solving || m_parametricCurve || !answersFromPillars()) return nullptr;
    return &typeid(SwapCurve);
}

double SwapCurve::ZeroRate(const Date& date, const kez::DayCounter& dayCounter) const {
    return YieldCurve::ZeroRate(date, dayCounter, true, Continuous);
}

// Prices nothing itself: it asks the instrument for its sensitivities by date, with the same
// curves per role as price. The selector encodes which roles move with this curve.
std::map<Date, double> SwapCurve::InstrumentSensitivities(const CalibrationInstrumentPtr& instrument) {
    const std::string name = instrument->className(false);
    const bool f0 = m_isCurveBootstrapped[0], f1 = m_isCurveBootstrapped[1], f2 = m_isCurveBootstrapped[2],
               f3 = m_isCurveBootstrapped[3];
    if (name == "class kez::OvernightRate" || name == "class kez::Diro" || name == "class kez::DiroFuture")
        return instrument->dNPVdZ(m_selfPtr, m_selfPtr, m_selfPtr, m_selfPtr, 1.0, 0);
    if (name == "class kez::VanillaSwap") {
        // With roles 1, 2 and 3 all solved here the selector is 4; with 1 and 3 it is 3; with 1
        // but not 3 it is 2, whatever role 2 is. Without role 1 it is 1 when role 3 is solved here
        // and 0 otherwise.
        const int selector = f1 ? (f2 && f3 ? 4 : (f3 ? 3 : 2)) : (f3 ? 1 : 0);
        return instrument->dNPVdZ(RoleCurve(0), RoleCurve(1), RoleCurve(2), RoleCurve(3), 1.0, selector);
    }
    if (name == "class kez::ForwardRateAgreement") {
        const int selector = (!f0 && !f2 && (f1 || f3)) ? 1 : 0;
        return instrument->dNPVdZ(m_selfPtr, RoleCurve(1), RoleCurve(2), RoleCurve(3), 1.0, selector);
    }
    return {};
}

// One row per pillar instrument, one entry per pillar. The argument is ignored: the derivative is
// taken on the curve as it stands, so the trial must already be loaded. Any variable other than 1
// or method other than 2 gives an empty result, not a matrix of zeros.
std::vector<std::vector<double>> SwapCurve::ObjectiveFunctionDerivative(const std::vector<double>&) {
    if (m_interpolatedVariable != 1 || m_interpolationMethod != 2) return {};
    std::vector<std::vector<double>> rows;
    for (const auto& pillar : m_pillarList)
        rows.push_back(SensitivityToPillars(InstrumentSensitivities(pillar.second)));
    return rows;
}

double SwapCurve::ObjectiveFunctionDerivative(double) {
    if (m_interpolatedVariable != 1 || m_interpolationMethod != 2) return 0.0;
    if (m_currentInstrument >= m_pillarList.size()) return 0.0;
    return SensitivityToSolvedPillar(InstrumentSensitivities(m_pillarList[m_currentInstrument].second));
}

// Runs a complete construction, solve and repricing check included, with this curve's settings. An
// empty curve argument makes the new curve play that role, and empty guesses make it start from
// the instruments' yields.
boost::shared_ptr<SwapCurve> SwapCurve::rebuild(const CalibrationSetPtr& set, const YieldCurvePtr& c1,
                                                const YieldCurvePtr& c2, const YieldCurvePtr& c3,
                                                const std::vector<double>& firstGuesses) const {
    return boost::make_shared<SwapCurve>(m_referenceDate, set, m_interpolatedVariable, m_interpolationMethod,
                                         m_dayCounter, m_useGlobalSolver, c1, c2, c3, m_pillarEndDate, firstGuesses);
}

BootstrappedCurvePtr SwapCurve::cloneCurve() { return boost::make_shared<SwapCurve>(*this); }

// Unlike cloneCurve, which copies the solved pillars, this solves again from the same calibration
// set, so it reflects the quotes the instruments hold now.
BootstrappedCurvePtr SwapCurve::cloneRebootstrapCurve() {
    return rebuild(m_instrumentsPortfolio, DependencyCurve(1), DependencyCurve(2), DependencyCurve(3), {});
}

// Each call of the builder solves anew from m_instrumentsPortfolio without guesses, so its
// starting values are the yields the instruments show at that moment.
CurveMap SwapCurve::bumpedCurves(const Date& lastDate, double bumpSize, const Date& firstDate) {
    // The dependency curves are read only when there is a pillar to bump.
    if (m_pillarList.empty()) return CurveMap();
    const YieldCurvePtr c1 = DependencyCurve(1), c2 = DependencyCurve(2), c3 = DependencyCurve(3);
    return pillar_bumps::bumpedPillarCurves(m_pillarList, m_referenceDate, lastDate, bumpSize, firstDate,
                                            [&] { return rebuild(m_instrumentsPortfolio, c1, c2, c3, {}); });
}

// Moves the quotes on a clone of the set and solves a new curve from it. With pv01Only,
// instruments of another risk type keep their quotes. Roles solved by this curve stay solved by
// the new one, even if the map offers a curve for them.
BootstrappedCurvePtr SwapCurve::bumpedCurveFlat(double bumpSize, bool pv01Only,
                                                const std::map<int, BootstrappedCurvePtr>& curves) {
    const CalibrationSetPtr set = m_instrumentsPortfolio->clone();
    for (const CalibrationInstrumentPtr& instrument : set->GetAllInstruments())
        if (!pv01Only || instrument->RiskType() == "PV01") instrument->Bump(bumpSize);
    YieldCurvePtr deps[3];
    for (int k = 1; k <= 3; ++k) {
        if (m_isCurveBootstrapped[k]) continue;
        const auto it = curves.find(k);
        deps[k - 1] = it != curves.end() ? boost::dynamic_pointer_cast<YieldCurve>(it->second)
                                         : DependencyCurve(static_cast<std::size_t>(k));
    }
    return rebuild(set, deps[0], deps[1], deps[2], {});
}

namespace {

// Walks the role maps in step with the key map; they must hold the same keys in the same order.
template <typename Build>
CurveMap rebuildSwapForKeys(const CurveMap& keys, const CurveMap& role1, const CurveMap& role2, const CurveMap& role3,
                        Build build) {
    // The iterators below advance without an end check, so equal sizes must be established first.
    if (role1.size() != keys.size() || role2.size() != keys.size() || role3.size() != keys.size())
        KEZ_FAIL_IN("SwapCurve::RebuildCurvesForBumpedDependentCurves", "The dependent curve maps differ in size");
    // The copy supplies the keys; its curves are all overwritten. An empty entry in a role map
    // makes the rebuilt curve play that role.
    CurveMap out = keys;
    auto i1 = role1.begin(), i2 = role2.begin(), i3 = role3.begin();
    for (auto& entry : out) {
        if (i1->first != entry.first || i2->first != entry.first || i3->first != entry.first)
            KEZ_FAIL_IN("SwapCurve::RebuildCurvesForBumpedDependentCurves", "The dependent curve maps differ in keys");
        entry.second = build(boost::dynamic_pointer_cast<YieldCurve>(i1->second),
                             boost::dynamic_pointer_cast<YieldCurve>(i2->second),
                             boost::dynamic_pointer_cast<YieldCurve>(i3->second));
        ++i1;
        ++i2;
        ++i3;
    }
    return out;
}

} // namespace

CurveMap SwapCurve::RebuildCurvesForBumpedDependentCurves(const CurveMap& keys, const CurveMap& role1,
                                                          const CurveMap& role2, const CurveMap& role3,
                                                          const CurveMap&) {
    // The solver starts from this curve's pillar zero rates, close to the new solution when the
    // dependencies have moved little. If their count does not match the pillars, an empty vector
    // is passed, because build would refuse a wrong number of guesses.
    const std::vector<double> guesses = PillarZeroRates(true);
    const std::vector<double> firstGuesses = guesses.size() == m_pillarList.size() ? guesses : std::vector<double>();
    return rebuildSwapForKeys(
        keys, role1, role2, role3,
        [&](const YieldCurvePtr& a, const YieldCurvePtr& b, const YieldCurvePtr& c) -> BootstrappedCurvePtr {
            return rebuild(m_instrumentsPortfolio, a, b, c, firstGuesses);
        });
}

// Same walk as above, but each solve starts from the instruments' yields instead of this curve's
// rates.
CurveMap SwapCurve::RebuildCurveForBumpedDependentMDO(const CurveMap& keys, const CurveMap& role1,
                                                      const CurveMap& role2, const CurveMap& role3) {
    return rebuildSwapForKeys(
        keys, role1, role2, role3,
        [&](const YieldCurvePtr& a, const YieldCurvePtr& b, const YieldCurvePtr& c) -> BootstrappedCurvePtr {
            return rebuild(m_instrumentsPortfolio, a, b, c, {});
        });
}

// Solves the same pillars in the same roles again. Changed quotes take effect because
// fillFirstGuesses and the pricing read the instruments afresh. The argument picks the solver for
// this run and is not written to m_useGlobalSolver.
void SwapCurve::Recalibrate(bool global) {
    // Solved on a copy and taken over only on success, so a failure leaves this curve whole.
    SwapCurve work(*this);
    work.m_solving = !global;
    work.suspendDayFactors(work.m_solving);
    work.fillFirstGuesses();
    // The old nodes are cleared before the interpolation is set up, so the new solve does not
    // begin on top of the previous solution.
    work.m_dates.clear();
    work.m_times.clear();
    work.m_variables.clear();
    work.SetSpreadInterpolation();
    if (global)
        work.GlobalBootstrap();
    else
        work.LocalBootstrap();
    work.m_solving = false;
    work.suspendDayFactors(false);
    work.requireInputsRepriced();
    m_firstGuesses = work.m_firstGuesses;
    m_dates = work.m_dates;
    m_times = work.m_times;
    m_variables = work.m_variables;
    m_interpolatedVariable = work.m_interpolatedVariable;
    m_interpolation = work.m_interpolation;
    m_solvedIndex = work.m_solvedIndex;
    m_currentInstrument = work.m_currentInstrument;
    m_currentFirstGuess = work.m_currentFirstGuess;
}

Date SwapCurve::advance(const Date& date, const Period& tenor) const {
    return m_swapCalendar->Advance(date, tenor, true, false, "");
}

// Par rate with both legs on this curve: the drop in discount factor from start to end, divided by
// the sum of year fraction times discount factor over the payment dates. Factors of 1, 0.97 and
// 0.94 at yearly dates give 0.06 / 1.91, about 3.14%. The period must have positive length, or the
// annuity is zero.
double SwapCurve::ParSwapRate(const Date& start, const Date& end, const kez::DayCounter& dayCounter,
                              Frequency frequency) const {
    const Schedule schedule(start, end, frequency, *m_swapCalendar, Actual, false, false, false, false, true, true,
                            Date(), false);
    double annuity = 0.0;
    Date previous = start;
    for (const Date& d : schedule.Dates()) {
        annuity += dayCounter.YearFraction(previous, d) * DiscountFactor(d);
        previous = d;
    }
    return (DiscountFactor(start) - DiscountFactor(end)) / annuity;
}

// The frequency is the one build took from the first swap setting of the calibration set.
double SwapCurve::ParSwapRate(const Date& start, const Date& end) const {
    return ParSwapRate(start, end, m_dayCounter, static_cast<Frequency>(m_fixedLegFrequency));
}

double SwapCurve::ParSwapRate(const Date& start, const Period& tenor) const {
    return ParSwapRate(start, advance(start, tenor));
}

// Both tenors count from the reference date, so 1Y and 5Y describe a four-year swap starting in
// one year. The overload with a start date counts its tenor from that date instead.
double SwapCurve::ParSwapRate(const Period& startTenor, const Period& endTenor) const {
    return ParSwapRate(advance(m_referenceDate, startTenor), advance(m_referenceDate, endTenor));
}

// The end date stays fixed while the start moves to the horizon. If the spot rate is 3.00% and the
// forward rate to the same end is 3.10%, the carry is 0.0010, as a decimal.
double SwapCurve::Carry(const Date& horizon, const Period& tenor) const {
    const Date end = advance(m_referenceDate, tenor);
    return ParSwapRate(horizon, end) - ParSwapRate(m_referenceDate, end);
}

double SwapCurve::Carry(const Period& horizon, const Period& tenor) const {
    return Carry(horizon, tenor, m_dayCounter, static_cast<Frequency>(m_fixedLegFrequency));
}

// Starts from the reference date plus m_swapStartLag, whereas the overload with a horizon date
// starts from the reference date itself; the two can differ when the lag is not zero.
double SwapCurve::Carry(const Period& horizon, const Period& tenor, const kez::DayCounter& dayCounter,
                        Frequency frequency) const {
    const Date spot = m_referenceDate + m_swapStartLag;
    const Date h = advance(spot, horizon);
    const Date end = advance(spot, tenor);
    return ParSwapRate(h, end, dayCounter, frequency) - ParSwapRate(spot, end, dayCounter, frequency);
}

// Both swaps start at the reference date, and the second ends earlier by the time to the horizon.
// It shows what ageing does to the rate on an unchanged curve: 3.00% for the full tenor and 2.97%
// for the shortened one give 0.0003.
double SwapCurve::Roll(const Date& horizon, const Period& tenor) const {
    const Date end = advance(m_referenceDate, tenor);
    const Date shortEnd = end - (horizon - m_referenceDate);
    return ParSwapRate(m_referenceDate, end) - ParSwapRate(m_referenceDate, shortEnd);
}

double SwapCurve::Roll(const Period& horizon, const Period& tenor) const {
    return Roll(horizon, tenor, m_dayCounter, static_cast<Frequency>(m_fixedLegFrequency));
}

// The horizon tenor is first turned into a date through the calendar, so the shortening equals the
// actual distance to that adjusted date.
double SwapCurve::Roll(const Period& horizon, const Period& tenor, const kez::DayCounter& dayCounter,
                       Frequency frequency) const {
    const Date end = advance(m_referenceDate, tenor);
    const Date h = advance(m_referenceDate, horizon);
    const Date shortEnd = end - (h - m_referenceDate);
    return ParSwapRate(m_referenceDate, end, dayCounter, frequency) -
           ParSwapRate(m_referenceDate, shortEnd, dayCounter, frequency);
}

} // namespace kez
