/*
 * Solves a curve from a set of instruments in which the curve itself plays one or more of four
 * pricing roles, and prices those instruments for the solver. The constructor sets the roles,
 * takes the pillars, classifies them and then runs the solver inherited from SpreadCurve, which
 * calls back into ObjectiveFunction or pillarValue. Both end in price, which picks the curves for
 * an instrument from its kind. The kinds are held by pillar index, so they must be classified
 * again whenever the pillar list changes. Rebuilding goes through the constructor and solves
 * afresh, while cloneCurve copies the solved state.
 */
#include "kez/curves/SingleCurrencySpreadCurve.hpp"

#include <boost/make_shared.hpp>

#include "kez/core/Error.hpp"

namespace kez {

namespace {

bool spreadIsOneOf(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

} // namespace

SingleCurrencySpreadCurve::SingleCurrencySpreadCurve() = default;

// The steps depend on each other: the roles must be set before the flags are read, the flags
// choose the pillars, and the pillars must be in place before they are classified and solved. A
// null curve argument marks that role as played by the new curve.
SingleCurrencySpreadCurve::SingleCurrencySpreadCurve(
    const Date& referenceDate, const CalibrationSetPtr& instruments, const YieldCurvePtr& underlying,
    int interpolatedVariable, int interpolationMethod, bool useGlobalSolver, int spreadExtrapolation,
    const YieldCurvePtr& baseEstimation, const YieldCurvePtr& baseDiscount, const YieldCurvePtr& termEstimation,
    const YieldCurvePtr& termDiscount, int pillarEndDate, const std::vector<double>& firstGuesses)
    : GenericCurve(referenceDate, interpolatedVariable, interpolationMethod),
      SpreadCurve(referenceDate, instruments, underlying, interpolatedVariable, interpolationMethod, useGlobalSolver,
                  spreadExtrapolation, pillarEndDate) {
    if (!m_instrumentsPortfolio->HasSingleCurrencySpreadInstruments())
        KEZ_FAIL("The calibration set is not valid for a single currency basis curve");
    SetSwapPricingYieldCurves(baseEstimation, baseDiscount, termEstimation, termDiscount);
    const bool f0 = m_isCurveBootstrapped[0], f1 = m_isCurveBootstrapped[1], f2 = m_isCurveBootstrapped[2],
               f3 = m_isCurveBootstrapped[3];
    setPillars(m_instrumentsPortfolio->InstrumentsByMaturitySpread(m_pillarEndDate, f0, f1, f2, f3));
    classifyPillars();

    // setPillars has already refused an empty set, so there is a first pillar to read.
    const auto& [firstMaturity, firstInstrument] = m_pillarList.front();
    haveFirstShortRateAlready = false;
    if (firstInstrument->className(true) == "BasisSwap") {
        haveFirstShortRateAlready = true;
        // The first given role in the order 0, 2, 1, 3 supplies the rate under the basis quote: a
        // quote of 0.001 on a zero rate of 0.030 gives a short rate of 0.031. Roles played by this
        // curve are passed over, because it has no solved values yet.
        const std::size_t slot = !f0 ? 0 : !f2 ? 2 : !f1 ? 1 : !f3 ? 3 : 0;
        m_shortRate = firstInstrument->Quote() + RoleCurve(slot)->ZeroRate(firstMaturity,
                                                                          kez::DayCounter(kez::DayCounter::NONE),
                                                                          true, Continuous);
    } else {
        m_shortRate = firstInstrument->Quote();
    }

    if (firstGuesses.empty()) {
        m_firstGuesses.clear();
        // One guess per pillar, in pillar order: the continuous zero rate of the curve in role 0,
        // or in role 2 when this curve plays role 0. The check on both roles is made only here, so
        // a caller who passes guesses is not held to it.
        for (const auto& pillar : m_pillarList) {
            if (f0 && f2)
                KEZ_FAIL("Need to enter at least one estimation curve when building a single currency basis curve.");
            const YieldCurvePtr& estimation = RoleCurve(!f0 ? 0 : 2);
            m_firstGuesses.push_back(estimation->ZeroRate(pillar.first, estimation->m_dayCounter, true, Continuous));
        }
    } else {
        if (firstGuesses.size() != m_pillarList.size()) KEZ_FAIL("Invalid first guesses for SCB");
        m_firstGuesses = firstGuesses;
    }
    SetSpreadInterpolation();
    if (m_useGlobalSolver)
        GlobalBootstrap();
    else
        LocalBootstrap();
}

// ObjectInterface and GenericCurve are virtual bases, which the most derived class must initialise
// itself; left out here, they would be default-constructed and the copy would lose their state.
SingleCurrencySpreadCurve::SingleCurrencySpreadCurve(const SingleCurrencySpreadCurve& other)
    : ObjectInterface(other), GenericCurve(other), SpreadCurve(other), m_pillarKinds(other.m_pillarKinds) {}

SingleCurrencySpreadCurve::~SingleCurrencySpreadCurve() = default;

const std::type_info& SingleCurrencySpreadCurve::GetTypeInfo() const { return typeid(*this); }

std::string SingleCurrencySpreadCurve::className(bool shortForm) const {
    return shortForm ? "SingleCurrencySpreadCurve" : "class kez::SingleCurrencySpreadCurve";
}

ReportTable SingleCurrencySpreadCurve::Report() const {
    ReportTable table = YieldCurve::Report();
    AddBootstrapReport(table, false);
    return table;
}

// Keeps one kind per pillar at the same index as m_pillarList, so that price need not compare
// names on every trial of the solver. A name that matches nothing is recorded as Unknown and fails
// only when that pillar is priced.
void SingleCurrencySpreadCurve::classifyPillars() {
    m_pillarKinds.clear();
    for (const auto& pillar : m_pillarList) {
        const std::string name = pillar.second->className(false);
        if (spreadIsOneOf(name, {"class kez::OvernightRate", "class kez::Diro", "class kez::DiroFuture",
                           "N3ruv13OvernightRateE", "N3ruv4DiroE", "N3ruv10DiroFutureE"}))
            m_pillarKinds.push_back(Kind::ShortEnd);
        else if (spreadIsOneOf(name, {"class kez::VanillaSwap", "N3ruv11VanillaSwapE"}))
            m_pillarKinds.push_back(Kind::VanillaSwap);
        else if (spreadIsOneOf(name, {"class kez::BasisSwap", "N3ruv9BasisSwapE"}))
            m_pillarKinds.push_back(Kind::BasisSwap);
        else if (name == "class kez::OvernightRateLiborBasisSwap")
            m_pillarKinds.push_back(Kind::OvernightBasisSwap);
        else if (spreadIsOneOf(name, {"class kez::ForwardRateAgreement", "N3ruv20ForwardRateAgreementE"}))
            m_pillarKinds.push_back(Kind::FRA);
        else
            m_pillarKinds.push_back(Kind::Unknown);
    }
}

// RoleCurve puts this curve in the roles flagged as its own and the given curves in the others.
// Some kinds fix the role instead: short-end instruments read this curve in all four, a vanilla
// swap reads it in role 2 and an FRA in role 0, whatever the flags say.
double SingleCurrencySpreadCurve::price(std::size_t pillar, bool vectorForm) {
    const CalibrationInstrumentPtr& instrument = m_pillarList[pillar].second;
    switch (m_pillarKinds[pillar]) {
    case Kind::ShortEnd: return instrument->NPV(m_selfPtr, m_selfPtr, m_selfPtr, m_selfPtr, 1.0);
    case Kind::VanillaSwap: return instrument->Price(RoleCurve(0), RoleCurve(1), m_selfPtr, RoleCurve(3), 1.0);
    case Kind::OvernightBasisSwap:
        // In the one-pillar form this kind leaves the switch and ends in the failure below, so an
        // overnight basis swap is priced only through pillarValue.
        if (!vectorForm) break;
        return instrument->Price(RoleCurve(0), RoleCurve(1), RoleCurve(2), RoleCurve(3), 1.0);
    case Kind::BasisSwap: return instrument->Price(RoleCurve(0), RoleCurve(1), RoleCurve(2), RoleCurve(3), 1.0);
    case Kind::FRA: return instrument->Price(m_selfPtr, RoleCurve(1), RoleCurve(2), RoleCurve(3), 1.0);
    case Kind::Unknown: break;
    }
    KEZ_FAIL_IN("SingleCurrencySpreadCurve::ObjectiveFunction", "Unknown instrument for a single currency basis curve");
}

// Relies on LocalBootstrap having set m_solvedIndex and m_currentInstrument and appended the node.
// The two indices differ by one when the interpolated variable is 2, because a node at time 0 then
// precedes the pillars. The trial stays in the curve after the call.
double SingleCurrencySpreadCurve::ObjectiveFunction(double x) {
    if (m_solvedIndex >= m_variables.size() || m_currentInstrument >= m_pillarList.size())
        KEZ_FAIL("No pillar is being solved");
    m_variables[m_solvedIndex] = storedValue(x, m_times[m_solvedIndex]);
    // Only the solved node changes; the nodes were loaded when the pillar was appended.
    if (m_interpolation.Y.size() == m_variables.size() && m_interpolation.X.size() == m_times.size() &&
        m_interpolation.m_method != 8)
        m_interpolation.Y[m_solvedIndex] = m_variables[m_solvedIndex];
    else
        RefreshInterpolation();
    return price(m_currentInstrument, false);
}

std::vector<double> SingleCurrencySpreadCurve::ObjectiveFunction(const std::vector<double>& x) { return objectiveVector(x); }

double SingleCurrencySpreadCurve::pillarValue(std::size_t i) { return price(i, true); }

// An empty map means that no analytic sensitivity exists for the instrument, as for an overnight
// basis swap; ObjectiveFunctionDerivative then gives up the whole matrix. The selector passed on
// depends on which roles this curve plays.
std::map<Date, double> SingleCurrencySpreadCurve::InstrumentSensitivities(const CalibrationInstrumentPtr& instrument) {
    const std::string name = instrument->className(false);
    const bool f0 = m_isCurveBootstrapped[0], f1 = m_isCurveBootstrapped[1], f2 = m_isCurveBootstrapped[2],
               f3 = m_isCurveBootstrapped[3];
    if (name == "class kez::OvernightRate" || name == "class kez::Diro" || name == "class kez::DiroFuture")
        return instrument->dNPVdZ(m_selfPtr, m_selfPtr, m_selfPtr, m_selfPtr, 1.0, 0);
    if (name == "class kez::VanillaSwap") {
        // With role 1 played by this curve the result is 4 if it also plays 2 and 3, 3 if it plays
        // 3 but not 2, and 2 if it does not play 3. Otherwise role 3 alone decides between 1 and
        // 0.
        const int selector = f1 ? (f2 && f3 ? 4 : (f3 ? 3 : 2)) : (f3 ? 1 : 0);
        return instrument->dNPVdZ(RoleCurve(0), RoleCurve(1), RoleCurve(2), RoleCurve(3), 1.0, selector);
    }
    if (name == "class kez::BasisSwap") {
        const int selector = f2 ? (f1 && f3 ? 4 : 0) : (f0 ? 6 : 0);
        return instrument->dNPVdZ(RoleCurve(0), RoleCurve(1), RoleCurve(2), RoleCurve(3), 1.0, selector);
    }
    if (name == "class kez::ForwardRateAgreement") {
        const int selector = (!f0 && !f2 && (f1 || f3)) ? 1 : 0;
        return instrument->dNPVdZ(m_selfPtr, RoleCurve(1), RoleCurve(2), RoleCurve(3), 1.0, selector);
    }
    return {};
}

// A null among c0 to c3 gives that role to the new curve. With empty firstGuesses the constructor
// draws the guesses from the estimation curve, not from this curve's solved values.
BootstrappedCurvePtr SingleCurrencySpreadCurve::rebuild(const CalibrationSetPtr& set, const YieldCurvePtr& c0,
                                                        const YieldCurvePtr& c1, const YieldCurvePtr& c2,
                                                        const YieldCurvePtr& c3, const YieldCurvePtr& underlying,
                                                        const std::vector<double>& firstGuesses) const {
    return boost::make_shared<SingleCurrencySpreadCurve>(m_referenceDate, set, underlying, m_interpolatedVariable,
                                                         m_interpolationMethod, m_useGlobalSolver,
                                                         m_spreadExtrapolation, c0, c1, c2, c3, m_pillarEndDate,
                                                         firstGuesses);
}

BootstrappedCurvePtr SingleCurrencySpreadCurve::cloneCurve() {
    return boost::make_shared<SingleCurrencySpreadCurve>(*this);
}

void SingleCurrencySpreadCurve::Recalibrate(bool global) {
    // Solved on a copy and taken over only on success, so a failure leaves this curve whole.
    SingleCurrencySpreadCurve work(*this);
    // The guesses are read from this curve, whose nodes are still complete; those of the copy are
    // cleared just below. They must follow the order of m_pillarList, since the solver takes them
    // by position.
    work.m_firstGuesses.clear();
    for (const auto& pillar : m_pillarList)
        work.m_firstGuesses.push_back(InterpolatedValue(pillarTime(pillar.first)));
    // LocalBootstrap appends one node per pillar, so nodes left from the earlier solve would stay
    // in front of the new ones.
    work.m_variables.clear();
    work.m_times.clear();
    work.m_dates.clear();
    work.m_firstDate = m_pillarInstruments.begin()->first;
    work.m_lastDate = m_pillarInstruments.rbegin()->first;
    work.SetSpreadInterpolation();
    // Passing false still leads to the global solver when the curve was built with
    // m_useGlobalSolver, because LocalBootstrap hands over to it.
    if (global)
        work.GlobalBootstrap();
    else
        work.LocalBootstrap();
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

} // namespace kez
