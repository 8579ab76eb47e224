/*
 * Builds a bond-market yield curve, either by solving its nodes against fixed-rate bonds and bills
 * or from arrays of zero rates, discount factors or par yields. Calibration runs through
 * bootstrap, with ObjectiveFunction writing trial values to the nodes and repricing the pillar
 * instruments. The array constructors end in buildFromArrays, which keeps one direct interpolation
 * per given array and also fills the inherited nodes. Queries use the direct interpolation of
 * their own kind first and the nodes otherwise. Node dates, times and values are parallel vectors,
 * and the interpolation must be refreshed after they change.
 */
#include "kez/bonds/BondCurve.hpp"

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cmath>
#include <stdexcept>
#include <string>

#include "kez/bonds/FixedRateBondCurveData.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/PillarBumps.hpp"

namespace kez {

namespace {

constexpr double kNonZero = 1e-14;

// NaN counts as given, so that it reaches the answers instead of silently dropping its array.
bool anyNonZero(const std::vector<double>& values) {
    // The negated comparison is what catches NaN: NaN <= kNonZero is false, so the test succeeds.
    // An empty array gives false, like one of zeros.
    for (double v : values)
        if (!(std::fabs(v) <= kNonZero)) return true;
    return false;
}

// An empty array passes, because it stands for one that was not given.
void checkSize(const std::vector<double>& values, const char* name, std::size_t times) {
    if (!values.empty() && values.size() != times)
        throw std::invalid_argument(std::string("BondCurve ctor: size of ") + name + " (" +
                                    std::to_string(values.size()) + ") must match timeToMaturities size (" +
                                    std::to_string(times) + ")");
}

CurveInterpolation directInterpolation(const std::vector<double>& times, const std::vector<double>& values,
                                       int method) {
    return CurveInterpolation(times, values, static_cast<InterpolationMethod>(method),
                              static_cast<ExtrapolationMethod>(1));
}

} // namespace

BondCurve::BondCurve() = default;

BondCurve::BondCurve(const Date& referenceDate, const CalibrationSet& instruments, int interpolatedVariable,
                     int interpolationMethod, const kez::DayCounter& dayCounter, bool useGlobalSolver)
    : BondCurve(referenceDate, boost::make_shared<CalibrationSet>(instruments), interpolatedVariable,
                interpolationMethod, dayCounter, useGlobalSolver) {}

// GenericCurve is a virtual base, so this class must initialise it itself; arguments passed to it
// by the other bases are ignored here.
BondCurve::BondCurve(const Date& referenceDate, const CalibrationSetPtr& instruments, int interpolatedVariable,
                     int interpolationMethod, const kez::DayCounter& dayCounter, bool useGlobalSolver)
    : GenericCurve(referenceDate, interpolatedVariable, interpolationMethod),
      YieldCurve(referenceDate, interpolatedVariable, interpolationMethod),
      BootstrappedCurve(instruments, referenceDate, useGlobalSolver, interpolatedVariable, interpolationMethod, 1) {
    m_dayCounter = dayCounter;
    // Called from this body because virtual calls reach BondCurve::ObjectiveFunction only once the
    // bases are built. The day counter is not passed to the bases, so it is stored first.
    bootstrap(useGlobalSolver);
}

// Resets the calibration state, loads the pillars by maturity and hands over to one of two
// solvers. A set without fixed-rate bonds is refused before this method changes anything, even if
// it holds bills.
void BondCurve::bootstrap(bool useGlobalSolver) {
    if (!m_instrumentsPortfolio || !m_instrumentsPortfolio->HasFixedRateBonds())
        KEZ_FAIL("The calibration set is not valid for a bond curve");
    m_isCurveBootstrapped.assign(4, false);
    m_yieldCurvesForSwapPricing.assign(4, YieldCurvePtr());
    haveFirstShortRateAlready = false;
    // Comes before the loop below, which reads m_pillarList to take one starting yield per pillar,
    // in pillar order.
    SetPillarInstruments(m_instrumentsPortfolio->InstrumentsByMaturity());
    m_firstGuesses.clear();
    for (const auto& pillar : m_pillarList)
        m_firstGuesses.push_back(pillar.second->yield());
    SetSpreadInterpolation();
    if (useGlobalSolver)
        GlobalBootstrap();
    else
        LocalBootstrap();
}

BondCurve::BondCurve(const Date& referenceDate, const std::vector<double>& timeToMaturities, int interpolatedVariable,
                     int interpolationMethod, const Calendar& calendar, const kez::DayCounter& dayCounter,
                     const std::vector<double>& zeroRates, const std::vector<double>& discountFactors,
                     const std::vector<double>& parYields)
    : m_timeToMaturities(timeToMaturities), m_zeroRates(zeroRates), m_discountFactors(discountFactors),
      m_parYields(parYields) {
    // The bases are default-constructed here, so both settings must be stored before
    // buildFromArrays, which reads them from the members.
    m_interpolatedVariable = interpolatedVariable;
    m_interpolationMethod = interpolationMethod;
    buildFromArrays(referenceDate, timeToMaturities, calendar, dayCounter);
}

BondCurve::BondCurve(const Date& referenceDate, const std::vector<Period>& tenors, int interpolatedVariable,
                     int interpolationMethod, const Calendar& calendar, const kez::DayCounter& dayCounter,
                     const std::vector<double>& zeroRates, const std::vector<double>& discountFactors,
                     const std::vector<double>& parYields)
    : m_zeroRates(zeroRates), m_discountFactors(discountFactors), m_parYields(parYields) {
    m_interpolatedVariable = interpolatedVariable;
    m_interpolationMethod = interpolationMethod;
    for (const Period& tenor : tenors) {
        const Date end = calendar.AddPeriod(referenceDate, tenor, Actual, false, false, "");
        m_timeToMaturities.push_back(dayCounter.YearFraction(referenceDate, end));
    }
    buildFromArrays(referenceDate, m_timeToMaturities, calendar, dayCounter);
    // Stored last because adoptCurve, called inside buildFromArrays, overwrites m_pillarTenors.
    m_pillarTenors = tenors;
}

// Zero rates supply the nodes when present, then par yields through a bootstrap, and discount
// factors only when neither of those is given. The member arrays must already be filled. The times
// may be m_timeToMaturities itself, so that vector must not change in here.
void BondCurve::buildFromArrays(const Date& referenceDate, const std::vector<double>& times, const Calendar& calendar,
                                const kez::DayCounter& dayCounter) {
    if (times.empty()) KEZ_FAIL("BondCurve ctor: timeToMaturities must not be empty");
    m_calendar = boost::make_shared<Calendar>(calendar);
    m_hasZeroRates = anyNonZero(m_zeroRates);
    m_hasDiscountFactors = anyNonZero(m_discountFactors);
    m_hasParYields = anyNonZero(m_parYields);
    if (!m_hasZeroRates && !m_hasDiscountFactors && !m_hasParYields)
        throw std::invalid_argument(
            "BondCurve ctor: at least one of zeroRates, discountFactors or parYields must be non-zero");
    // Arrays of zeros are emptied before the size checks, so an unused one may have any length.
    // With three times, zeroRates {0, 0} is dropped, while {0.02, 0.03} is refused.
    if (!m_hasZeroRates) m_zeroRates.clear();
    if (!m_hasDiscountFactors) m_discountFactors.clear();
    if (!m_hasParYields) m_parYields.clear();
    checkSize(m_zeroRates, "zeroRates", times.size());
    checkSize(m_discountFactors, "discountFactors", times.size());
    checkSize(m_parYields, "parYields", times.size());
    for (double t : times)
        if (std::isnan(t)) KEZ_FAIL("BondCurve ctor: timeToMaturities must be numbers");

    const int method = m_interpolationMethod;
    if (m_hasZeroRates) m_zeroRateInterpolation = directInterpolation(times, m_zeroRates, method);
    if (m_hasParYields) m_parYieldInterpolation = directInterpolation(times, m_parYields, method);
    if (m_hasDiscountFactors) m_discountFactorInterpolation = directInterpolation(times, m_discountFactors, method);

    std::vector<Date> dates;
    dates.reserve(times.size());
    for (double t : times)
        dates.push_back(dayCounter.YearFractionToDate(referenceDate, t));
    // Only an exact 0.0 in first place counts. Times {0, 1, 2} with zero rates {0.02, 0.025, 0.03}
    // go on as two dates with {0.025, 0.03}, while the direct interpolation above keeps all three
    // points.
    const bool dropFirst = times.front() == 0.0;
    const auto tail = [&](const std::vector<double>& v) {
        return dropFirst ? std::vector<double>(v.begin() + 1, v.end()) : v;
    };
    // The discount-factor branch passes its array whole, so its dates must keep the point at time
    // 0; dates and values have to match in length either way.
    if (dropFirst && (m_hasZeroRates || m_hasParYields)) dates.erase(dates.begin());

    if (m_hasZeroRates || m_hasParYields) {
        const std::vector<double> values = tail(m_hasZeroRates ? m_zeroRates : m_parYields);
        if (m_hasZeroRates) {
            adoptCurve(YieldCurve(referenceDate, dates, values, NoFrequency, m_interpolatedVariable,
                                  m_interpolationMethod));
        } else {
            // Par yields have to be solved for, so a temporary curve is calibrated to par bonds
            // with the local solver. adoptCurve takes over only its YieldCurve side, which is why
            // the calibration fields are copied one by one below; the bump methods work on them.
            const BondCurve bootstrapped(
                referenceDate, buildCalibrationSetFromParYields(referenceDate, dates, values, dayCounter, calendar),
                m_interpolatedVariable, m_interpolationMethod, dayCounter, false);
            adoptCurve(bootstrapped);
            m_useGlobalSolver = bootstrapped.m_useGlobalSolver;
            m_instrumentsPortfolio = bootstrapped.m_instrumentsPortfolio;
            m_firstGuesses = bootstrapped.m_firstGuesses;
            m_pillarInstruments = bootstrapped.m_pillarInstruments;
            m_pillarList = bootstrapped.m_pillarList;
            m_isCurveBootstrapped = bootstrapped.m_isCurveBootstrapped;
            m_yieldCurvesForSwapPricing = bootstrapped.m_yieldCurvesForSwapPricing;
            m_pillarEndDate = bootstrapped.m_pillarEndDate;
        }
        if (m_times.empty() || m_times.front() != 0.0) {
            // The first value also stands at the reference date (a discount factor of 1 there).
            m_dates.insert(m_dates.begin(), referenceDate);
            m_times.insert(m_times.begin(), 0.0);
            m_variables.insert(m_variables.begin(), m_interpolatedVariable == 2 ? 1.0 : values.front());
            // The interpolation was adopted before the new node existed. The three inserts belong
            // together, or times and values would no longer line up.
            RefreshInterpolation();
        }
    } else {
        adoptCurve(YieldCurve(referenceDate, dates, m_discountFactors, m_interpolatedVariable, m_interpolationMethod));
    }
}

// The has-flags stay false, so this curve answers from its nodes, and ShiftedCurve and CloneCurve
// take their node path.
BondCurve::BondCurve(const Date& referenceDate, const std::vector<Date>& dates,
                     const std::vector<double>& discountFactors, int, int interpolatedVariable,
                     int interpolationMethod) {
    adoptCurve(YieldCurve(referenceDate, dates, discountFactors, interpolatedVariable, interpolationMethod));
}

// ObjectInterface and GenericCurve are virtual bases: left out of this list, they would be
// default-constructed and their data lost in the copy. A new field of this class has to be added
// here too.
BondCurve::BondCurve(const BondCurve& other)
    : ObjectInterface(other), GenericCurve(other), YieldCurve(other), BootstrappedCurve(other),
      m_hasZeroRates(other.m_hasZeroRates), m_hasParYields(other.m_hasParYields),
      m_hasDiscountFactors(other.m_hasDiscountFactors), m_timeToMaturities(other.m_timeToMaturities),
      m_zeroRates(other.m_zeroRates), m_discountFactors(other.m_discountFactors), m_parYields(other.m_parYields),
      m_zeroRateInterpolation(other.m_zeroRateInterpolation),
      m_discountFactorInterpolation(other.m_discountFactorInterpolation),
      m_parYieldInterpolation(other.m_parYieldInterpolation) {}

BondCurve::~BondCurve() = default;

// A hand-kept list: a YieldCurve field missing from it keeps this object's old value. The
// has-flags, arrays and calibration fields are left alone.
void BondCurve::adoptCurve(const YieldCurve& source) {
    m_referenceDate = source.m_referenceDate;
    m_dates = source.m_dates;
    m_times = source.m_times;
    m_variables = source.m_variables;
    m_bids = source.m_bids;
    m_offers = source.m_offers;
    m_spline_table = source.m_spline_table;
    m_spline_lower_nodes = source.m_spline_lower_nodes;
    m_last_time_index = source.m_last_time_index;
    m_first_time = source.m_first_time;
    m_last_time = source.m_last_time;
    m_rate_value_at_first_time = source.m_rate_value_at_first_time;
    m_rate_value_at_last_time = source.m_rate_value_at_last_time;
    m_label = source.m_label;
    m_interpolatedVariable = source.m_interpolatedVariable;
    m_interpolationMethod = source.m_interpolationMethod;
    m_pillarTenors = source.m_pillarTenors;
    m_interpolation = source.m_interpolation;
    // Reset, not copied, since no pillar is being solved on a curve just taken over.
    m_solvedIndex = kNoPillar;
    m_dayCounter = source.m_dayCounter;
    m_valueDate = source.m_valueDate;
    m_auxFlag = source.m_auxFlag;
    m_ZeroRateSpread = source.m_ZeroRateSpread;
}

FlatMap BondCurve::toMap(WrittenObjectList& list, std::string prefix) const {
    return ObjectInterface::toMap(list, prefix);
}
void BondCurve::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    ObjectInterface::fromMap(map, list, prefix);
}
boost::property_tree::ptree BondCurve::toPtree(WrittenObjectList& list) const {
    return ObjectInterface::toPtree(list);
}
void BondCurve::fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) {
    ObjectInterface::fromPtree(tree, list);
}

ReportTable BondCurve::Report() const { return YieldCurve::Report(); }

boost::shared_ptr<YieldCurve> BondCurve::Clone() const { return boost::make_shared<BondCurve>(*this); }

// Zero rates given as an array take precedence over the nodes. NaN is returned before it can reach
// an interpolation.
double BondCurve::InterpolatedValue(double t) const {
    if (std::isnan(t)) return t;
    if (m_hasZeroRates && !m_zeroRateInterpolation.Y.empty()) return m_zeroRateInterpolation.Interpolate(t);
    return YieldCurve::InterpolatedValue(t);
}

// Given discount factors win here even when zero rates are present too, while InterpolatedValue
// then still reads the zero rates.
double BondCurve::DiscountFactor(double t) const {
    if (m_hasDiscountFactors && !m_discountFactorInterpolation.Y.empty())
        return m_discountFactorInterpolation.Interpolate(t);
    // The base reads the rate through InterpolatedValue, which is this curve's own.
    return YieldCurve::DiscountFactor(t);
}

double BondCurve::ParRate(double t) const {
    if (m_hasParYields && !m_parYieldInterpolation.Y.empty()) return m_parYieldInterpolation.Interpolate(t);
    return YieldCurve::ParRate(t);
}

// The yields go in twice, as coupon and as quoted yield, which is what makes each one a par bond:
// 0.03 gives a 3% annual coupon quoted at 3%.
CalibrationSet BondCurve::buildCalibrationSetFromParYields(const Date& referenceDate, const std::vector<Date>& dates,
                                                           const std::vector<double>& parYields,
                                                           const kez::DayCounter& dayCounter,
                                                           const Calendar& calendar) {
    if (dates.size() != parYields.size()) KEZ_FAIL("Time to maturities and par yields must have the same size");
    const std::size_t n = dates.size();
    const FixedRateBondCurveData record(referenceDate, dates, std::vector<int>(n, Annual), parYields, parYields,
                                       dayCounter, true, std::vector<double>(n, 0.0), std::vector<bool>(n, true),
                                       calendar);
    return CalibrationSet(std::vector<CurveData>{record});
}

// Values one pillar's instrument on the nodes as they stand; both ObjectiveFunction forms end
// here. The index is not checked, so callers keep it below m_pillarList.size().
double BondCurve::price(std::size_t pillar) {
    const CalibrationInstrumentPtr& instrument = m_pillarList[pillar].second;
    const std::string name = instrument->className(false);
    // The kind is told by its class-name text, so a new kind of instrument needs its name added
    // here or calibration stops with the error below.
    const bool accepted = name == "class kez::OvernightRate" || name == "N3ruv13OvernightRateE" ||
                          name == "N3kez13OvernightRateE" || name == "class kez::Diro" || name == "N3ruv4DiroE" ||
                          name == "N3kez4DiroE" || name == "class kez::FixedRateBond";
    if (!accepted)
        KEZ_FAIL_IN("BondCurve::ObjectiveFunction", "Wrong instrument : ", name);
    return instrument->NPV(m_selfPtr, m_selfPtr, m_selfPtr, m_selfPtr, 1.0);
}

// Trial step for one pillar: x goes into node m_solvedIndex and instrument m_currentInstrument is
// valued. Both indexes must be set first, and the trial value stays in the curve afterwards.
double BondCurve::ObjectiveFunction(double x) {
    if (m_solvedIndex >= m_variables.size() || m_currentInstrument >= m_pillarList.size())
        KEZ_FAIL("No pillar is being solved");
    m_variables[m_solvedIndex] = storedValue(x, m_times[m_solvedIndex]);
    RefreshInterpolation();
    return price(m_currentInstrument);
}

// Trial step for all pillars: n values fill n + 1 nodes, because node 0 shares the first value.
// With x = {a, b, c} the nodes take a, a, b, c, each converted by storedValue at its own time. All
// nodes are written before any instrument is valued, since an instrument may depend on several.
std::vector<double> BondCurve::ObjectiveFunction(const std::vector<double>& x) {
    const std::size_t n = m_pillarList.size();
    if (x.empty() || m_variables.size() != n + 1 || m_times.size() != n + 1 || x.size() != n)
        KEZ_FAIL("The trial values do not match the pillars");
    for (std::size_t i = 0; i <= n; ++i)
        m_variables[i] = storedValue(x[i == 0 ? 0 : i - 1], m_times[i]);
    RefreshInterpolation();
    std::vector<double> values(n, 0.0);
    // The member itself is the loop counter, so it marks the pillar being valued if price raises,
    // and equals n after a full pass.
    for (m_currentInstrument = 0; m_currentInstrument < n; ++m_currentInstrument)
        values[m_currentInstrument] = price(m_currentInstrument);
    return values;
}

Calendar BondCurve::calendarOrDefault() const { return m_calendar ? *m_calendar : Calendar(); }

// Dates and values must have the same length; times are worked out afresh from the dates. The
// interpolation is refreshed last, once both are in place. The result gets no direct arrays and no
// calibration set from this curve.
BondCurve BondCurve::withNodes(const Date& referenceDate, const std::vector<Date>& dates,
                               const std::vector<double>& values) const {
    BondCurve curve;
    curve.m_referenceDate = referenceDate;
    curve.m_valueDate = referenceDate;
    curve.m_interpolatedVariable = m_interpolatedVariable;
    curve.m_interpolationMethod = m_interpolationMethod;
    curve.m_dayCounter = m_dayCounter;
    curve.m_calendar = m_calendar;
    curve.m_label = m_label;
    curve.SetSpreadInterpolation();
    curve.m_dates = dates;
    curve.m_times.clear();
    for (const Date& d : dates)
        curve.m_times.push_back(m_dayCounter.YearFraction(referenceDate, d));
    curve.m_variables = values;
    curve.RefreshInterpolation();
    return curve;
}

// x is a plain rate, so 0.0001 turns 0.02 into 0.0201. When par yields were given, the result is
// calibrated again from the moved yields alone.
BondCurve BondCurve::ShiftedCurve(double x) const {
    if (m_hasParYields) {
        std::vector<double> shifted = m_parYields;
        for (double& y : shifted)
            y += x;
        return BondCurve(m_referenceDate, m_timeToMaturities, m_interpolatedVariable, m_interpolationMethod,
                         calendarOrDefault(), m_dayCounter, {}, {}, shifted);
    }
    if (m_hasZeroRates || m_hasDiscountFactors) {
        std::vector<double> zeros = m_zeroRates, factors = m_discountFactors;
        for (double& z : zeros)
            z += x;
        // Adding x to a continuously compounded zero rate scales the factor at time t by exp(-x
        // t): 0.95 at 2 years with x = 0.01 becomes about 0.9312.
        for (std::size_t i = 0; i < factors.size(); ++i)
            factors[i] *= std::exp(-x * m_timeToMaturities[i]);
        return BondCurve(m_referenceDate, m_timeToMaturities, m_interpolatedVariable, m_interpolationMethod,
                         calendarOrDefault(), m_dayCounter, zeros, factors, {});
    }
    // A curve without arrays: its node zero rates (in its own variable) move by x.
    std::vector<double> values = m_variables;
    // Variable 2 is scaled like a discount factor, so a value of 1 at time 0 stays 1; the others
    // move by adding x.
    for (std::size_t i = 0; i < values.size(); ++i) {
        switch (m_interpolatedVariable) {
        case -1:
        case 0:
        case 1: values[i] += x; break;
        case 2: values[i] *= std::exp(-x * m_times[i]); break;
        default: throw "Wrong interpolated variable";
        }
    }
    return withNodes(m_referenceDate, m_dates, values);
}

// With arrays, the curve is built again at the new date, which for par yields means a new
// bootstrap. Otherwise each node date moves by the days between the two reference dates.
BondCurve BondCurve::CloneCurve(const Date& referenceDate) const {
    if (m_hasZeroRates || m_hasParYields || m_hasDiscountFactors)
        return BondCurve(referenceDate, m_timeToMaturities, m_interpolatedVariable, m_interpolationMethod,
                         calendarOrDefault(), m_dayCounter, m_zeroRates, m_discountFactors, m_parYields);
    const std::int64_t shift = referenceDate - m_referenceDate;
    std::vector<Date> moved;
    moved.reserve(m_dates.size());
    for (const Date& d : m_dates)
        moved.push_back(d + shift);
    return withNodes(referenceDate, moved, m_variables);
}

boost::shared_ptr<BondCurve> BondCurve::rebuild(const CalibrationSetPtr& set) const {
    return boost::make_shared<BondCurve>(m_referenceDate, set, m_interpolatedVariable, m_interpolationMethod,
                                         m_dayCounter, m_useGlobalSolver);
}

// The callback calibrates to m_instrumentsPortfolio as it stands when called. It captures this
// object, so it must not be kept beyond the object's life.
CurveMap BondCurve::bumpedCurves(const Date& lastDate, double bumpSize, const Date& firstDate) {
    return pillar_bumps::bumpedPillarCurves(m_pillarList, m_referenceDate, lastDate, bumpSize, firstDate,
                                            [&] { return rebuild(m_instrumentsPortfolio); });
}

// Bumps a clone of the set, not this curve's own portfolio, then calibrates to it. With pv01Only,
// only instruments whose RiskType is PV01 move; otherwise all do. Needs a calibration set, which
// calibrated curves and those nodes solved from par yields have.
BootstrappedCurvePtr BondCurve::bumpedCurveFlat(double bumpSize, bool pv01Only,
                                                const std::map<int, BootstrappedCurvePtr>&) {
    const CalibrationSetPtr set = m_instrumentsPortfolio->clone();
    for (const CalibrationInstrumentPtr& instrument : set->GetAllInstruments())
        if (!pv01Only || instrument->RiskType() == "PV01") instrument->Bump(bumpSize);
    return rebuild(set);
}

// Empty because price passes the same curve in all four slots, so no outside curves are taken in.
void BondCurve::SetSwapPricingYieldCurves(const std::map<int, BootstrappedCurvePtr>&) {}

BootstrappedCurvePtr BondCurve::cloneRebootstrapCurve() { return rebuild(m_instrumentsPortfolio->clone()); }

} // namespace kez
