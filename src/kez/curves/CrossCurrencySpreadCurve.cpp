/*
 * Solves one curve of a currency pair as spreads over an underlying curve. The constructor fixes
 * the four role curves, builds and classifies the pillars, seeds the first guesses, sets the
 * interpolation and then runs a bootstrap, which comes back through ObjectiveFunction into price.
 * The pillar list and m_pillarKinds run in parallel, so code that replaces the pillars must
 * reclassify them before anything is priced. Unqualified, m_underlyingCurve means the term FX
 * curve here; the curve under the spreads is the SpreadCurve member of the same name.
 */
#include "kez/curves/CrossCurrencySpreadCurve.hpp"

#include <boost/make_shared.hpp>

#include <cmath>

#include "kez/core/Error.hpp"

namespace kez {

CrossCurrencySpreadCurve::CrossCurrencySpreadCurve() = default;

// Turns each pillar's class name into a kind once, so that price can switch on it during solving
// instead of comparing strings. A class not named here becomes Other.
void CrossCurrencySpreadCurve::classifyPillars() {
    m_pillarKinds.clear();
    for (const auto& pillar : m_pillarList) {
        const std::string name = pillar.second->className(false);
        m_pillarKinds.push_back(name == "class kez::Diro" || name == "class kez::OvernightRate" ? Kind::ShortEnd
                                : name == "class kez::CrossCurrencySwap"                        ? Kind::CrossCurrencySwap
                                                                                                : Kind::Other);
    }
}

CrossCurrencySpreadCurve::CrossCurrencySpreadCurve(
    const Date& referenceDate, const CalibrationSetPtr& instruments, const YieldCurvePtr& underlying,
    int interpolatedVariable, int interpolationMethod, bool useGlobalSolver, int spreadExtrapolation,
    const YieldCurvePtr& baseEstimation, const YieldCurvePtr& baseDiscount, const YieldCurvePtr& termEstimation,
    const YieldCurvePtr& termDiscount, double fx, const YieldCurvePtr& fxBaseCurve, const YieldCurvePtr& fxTermCurve,
    const std::vector<double>& firstGuesses)
    : GenericCurve(referenceDate, interpolatedVariable, interpolationMethod),
      SpreadCurve(referenceDate, instruments, underlying, interpolatedVariable, interpolationMethod, useGlobalSolver,
                  spreadExtrapolation, 1),
      m_fx(fx), m_fxBaseYieldCurve(fxBaseCurve), m_underlyingCurve(fxTermCurve) {
    // Written as a negated condition so that NaN is refused together with zero, negative and
    // infinite factors; a plain fx <= 0.0 test would let NaN through.
    if (!(std::isfinite(fx) && fx > 0.0)) KEZ_FAIL("CrossCurrencySpreadCurve: invalid FX factor ", fx);
    if (!m_instrumentsPortfolio->HasCrossCurrencySwaps() && !m_instrumentsPortfolio->HasFXForwardPoints())
        KEZ_FAIL("The calibration set is not valid for a cross currency basis curve");
    // The role curves are set before the pillars are built, because the role flags read just below
    // decide which pillars are asked for.
    SetSwapPricingYieldCurves(baseEstimation, baseDiscount, termEstimation, termDiscount);
    haveFirstShortRateAlready = false;
    setPillars(m_instrumentsPortfolio->InstrumentsByMaturity(m_isCurveBootstrapped[0], m_isCurveBootstrapped[1],
                                                             m_isCurveBootstrapped[2], m_isCurveBootstrapped[3]));
    // The list is in ascending date order, so testing the first pillar covers the rest. A pillar
    // on the reference date itself is refused too.
    if (m_pillarList.front().first <= m_referenceDate)
        KEZ_FAIL("Reference date is after the first instrument's pillar date.");
    classifyPillars();
    // Guesses are continuously compounded zero rates read at the pillar dates from the underlying
    // curve, or from the base estimation curve without one. With neither curve, each pillar starts
    // from its own quote.
    if (firstGuesses.empty()) {
        const YieldCurvePtr& guessCurve = underlying ? underlying : baseEstimation;
        m_firstGuesses.clear();
        for (const auto& pillar : m_pillarList)
            m_firstGuesses.push_back(guessCurve ? guessCurve->ZeroRate(pillar.first, guessCurve->m_dayCounter, true,
                                                                       Continuous)
                                                : pillar.second->Quote());
    } else {
        if (firstGuesses.size() != m_pillarList.size()) KEZ_FAIL("Invalid first guesses XCB");
        m_firstGuesses = firstGuesses;
    }
    SetSpreadInterpolation();
    // Solving starts in this constructor's body because virtual calls made from SpreadCurve's
    // constructor would not reach this class's ObjectiveFunction.
    if (m_useGlobalSolver)
        GlobalBootstrap();
    else
        LocalBootstrap();
}

// Takes over the solved state without bootstrapping again. The FX curves are shared with the
// source, not duplicated.
CrossCurrencySpreadCurve::CrossCurrencySpreadCurve(const CrossCurrencySpreadCurve& other)
    : ObjectInterface(other), GenericCurve(other), SpreadCurve(other), m_fx(other.m_fx),
      m_fxBaseYieldCurve(other.m_fxBaseYieldCurve), m_underlyingCurve(other.m_underlyingCurve),
      m_pillarKinds(other.m_pillarKinds) {}

CrossCurrencySpreadCurve::~CrossCurrencySpreadCurve() = default;

const std::type_info& CrossCurrencySpreadCurve::GetTypeInfo() const { return typeid(*this); }

std::string CrossCurrencySpreadCurve::className(bool shortForm) const {
    return shortForm ? "CrossCurrencySpreadCurve" : "class kez::CrossCurrencySpreadCurve";
}

ReportTable CrossCurrencySpreadCurve::Report() const {
    ReportTable table = YieldCurve::Report();
    AddBootstrapReport(table, false);
    return table;
}

const YieldCurvePtr& CrossCurrencySpreadCurve::FxBaseCurve() const {
    return m_fxBaseYieldCurve ? m_fxBaseYieldCurve : RoleCurve(1);
}

const YieldCurvePtr& CrossCurrencySpreadCurve::FxTermCurve() const {
    return m_underlyingCurve ? m_underlyingCurve : RoleCurve(3);
}

// The short end is priced with this curve in all four slots and a factor of 1.0, so the other
// curves have no part in it. Swaps also get the two FX curves; other instruments get the role
// curves and the factor alone.
double CrossCurrencySpreadCurve::price(std::size_t pillar) {
    const CalibrationInstrumentPtr& instrument = m_pillarList[pillar].second;
    switch (m_pillarKinds[pillar]) {
    case Kind::ShortEnd: return instrument->NPV(m_selfPtr, m_selfPtr, m_selfPtr, m_selfPtr, 1.0);
    case Kind::CrossCurrencySwap:
        return instrument->Price(RoleCurve(0), RoleCurve(1), RoleCurve(2), RoleCurve(3), m_fx, FxBaseCurve(),
                                 FxTermCurve());
    case Kind::Other: break;
    }
    return instrument->Price(RoleCurve(0), RoleCurve(1), RoleCurve(2), RoleCurve(3), m_fx);
}

double CrossCurrencySpreadCurve::ObjectiveFunction(double x) {
    if (m_solvedIndex >= m_variables.size() || m_currentInstrument >= m_pillarList.size())
        KEZ_FAIL("No pillar is being solved");
    // The trial value is written into the curve itself and stays there after the call. The
    // interpolation must be refreshed before pricing, or the instrument would be valued on the
    // previous trial.
    m_variables[m_solvedIndex] = storedValue(x, m_times[m_solvedIndex]);
    RefreshInterpolation();
    return price(m_currentInstrument);
}

std::vector<double> CrossCurrencySpreadCurve::ObjectiveFunction(const std::vector<double>& x) { return objectiveVector(x); }

double CrossCurrencySpreadCurve::pillarValue(std::size_t i) { return price(i); }

std::map<Date, double> CrossCurrencySpreadCurve::InstrumentSensitivities(const CalibrationInstrumentPtr& instrument) {
    const std::string name = instrument->className(false);
    if (name == "class kez::Diro" || name == "class kez::OvernightRate")
        return instrument->dNPVdZ(m_selfPtr, m_selfPtr, m_selfPtr, m_selfPtr, 1.0, 0);
    if (name != "class kez::CrossCurrencySwap") return {};
    // With no separate base FX curve, FxBaseCurve returns the slot 1 curve, the comparison holds
    // and 2 is passed; a curve of its own gives 1. Slot 3 chooses between 3 and 0 in the same way.
    if (m_isCurveBootstrapped[1])
        return instrument->dNPVdZ(RoleCurve(0), RoleCurve(1), RoleCurve(2), RoleCurve(3), m_fx,
                                  RoleCurve(1) == FxBaseCurve() ? 2 : 1);
    if (m_isCurveBootstrapped[3])
        return instrument->dNPVdZ(RoleCurve(0), RoleCurve(1), RoleCurve(2), RoleCurve(3), m_fx,
                                  RoleCurve(3) == FxTermCurve() ? 3 : 0);
    return {};
}

BootstrappedCurvePtr CrossCurrencySpreadCurve::rebuild(const CalibrationSetPtr& set, const YieldCurvePtr& c0,
                                                       const YieldCurvePtr& c1, const YieldCurvePtr& c2,
                                                       const YieldCurvePtr& c3, const YieldCurvePtr& underlying,
                                                       const std::vector<double>& firstGuesses) const {
    // The constructor bootstraps, so the curve returned is already solved.
    return boost::make_shared<CrossCurrencySpreadCurve>(m_referenceDate, set, underlying, m_interpolatedVariable,
                                                        m_interpolationMethod, m_useGlobalSolver,
                                                        m_spreadExtrapolation, c0, c1, c2, c3, m_fx, YieldCurvePtr(),
                                                        YieldCurvePtr(), firstGuesses);
}

BootstrappedCurvePtr CrossCurrencySpreadCurve::cloneCurve() { return boost::make_shared<CrossCurrencySpreadCurve>(*this); }

} // namespace kez
