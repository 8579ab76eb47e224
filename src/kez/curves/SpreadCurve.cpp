/*
 * Holds what a spread curve needs around its solver: which of four pricing roles it plays itself,
 * how a solver value becomes a stored node and back into a rate, the two bootstraps, and the
 * rebuilds for bumped quotes or replaced curves. A derived class sets the roles and the pillars
 * first, then starts a bootstrap, which prices through its ObjectiveFunction or pillarValue. The
 * trial values live in m_variables and m_times and reach pricing through RefreshInterpolation.
 * Bumped curves come from the derived class's rebuild, which receives null for each role the curve
 * plays.
 */
#include "kez/curves/SpreadCurve.hpp"

#include <boost/pointer_cast.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cmath>

#include "kez/core/Error.hpp"

namespace kez {

namespace {

// Bumps a quote for the life of one rebuild and gives the instrument back its quote on every way
// out, a failed rebuild included. Undoing the bump by the opposite bump may be off in the last bit,
// so the quote read first is written back whenever the instrument reads and writes its quote.
class QuoteBump {
public:
    // The quote is read before the bump, so that m_quote is the value to return to. An instrument
    // that cannot give its quote is still bumped, and the destructor then relies on the opposite
    // bump alone.
    QuoteBump(const CalibrationInstrumentPtr& instrument, double size) : m_instrument(instrument), m_size(size) {
        try {
            m_quote = m_instrument->Quote();
            m_haveQuote = true;
        } catch (...) {
            // No quote to keep: the undo bumps back by the size instead.
        }
        m_instrument->Bump(m_size);
    }
    // A copy would undo the same bump a second time when it is destroyed.
    QuoteBump(const QuoteBump&) = delete;
    QuoteBump& operator=(const QuoteBump&) = delete;
    ~QuoteBump() {
        try {
            m_instrument->Bump(-m_size);
            if (m_haveQuote && !same(m_instrument->Quote(), m_quote)) m_instrument->Quote(m_quote);
        } catch (...) {
            // Called from a destructor, which must not throw; the quote is restored whenever the instrument takes it.
        }
    }

private:
    // NaN never equals itself, so without the second test a NaN quote would count as changed and
    // be written back each time.
    static bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

    CalibrationInstrumentPtr m_instrument;
    double m_size;
    double m_quote = 0.0;
    bool m_haveQuote = false;
};

// Walks the role maps in step with the first; they must hold the same keys in the same order.
template <typename Build>
CurveMap rebuildForKeys(const char* function, const std::vector<const CurveMap*>& maps, Build build) {
    // Supplies the keys of the result; its curves are replaced one by one below. The list of maps
    // must not be empty.
    const CurveMap& keys = *maps.front();
    for (const CurveMap* map : maps)
        if (map->size() != keys.size())
            KEZ_FAIL_IN(function, "The dependent curve maps differ in size (", map->size(), " and ", keys.size(), ")");
    std::vector<CurveMap::const_iterator> at;
    for (const CurveMap* map : maps)
        at.push_back(map->begin());
    CurveMap out = keys;
    for (auto& entry : out) {
        std::vector<YieldCurvePtr> curves;
        for (auto& it : at) {
            if (it->first != entry.first)
                KEZ_FAIL_IN(function, "The dependent curve maps differ in keys ('", it->first, "' and '", entry.first,
                            "')");
            // A null entry, or one that is not a YieldCurve, comes out as null, and the rebuild
            // takes a null role as one played by the rebuilt curve itself.
            curves.push_back(boost::dynamic_pointer_cast<YieldCurve>(it->second));
            ++it;
        }
        entry.second = build(curves);
    }
    return out;
}

} // namespace

SpreadCurve::SpreadCurve() : m_underlyingCurve(new YieldCurve()) {
    setSelf();
    m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
}

// When a derived class is built, the GenericCurve initialiser here is skipped, since a virtual
// base is initialised by the most derived class; that class must pass the same date, variable and
// method. This constructor does not solve: roles, pillars and guesses are still to be set.
SpreadCurve::SpreadCurve(const Date& referenceDate, const CalibrationSetPtr& instruments,
                         const YieldCurvePtr& underlying, int interpolatedVariable, int interpolationMethod,
                         bool useGlobalSolver, int spreadExtrapolation, int pillarEndDate)
    : GenericCurve(referenceDate, interpolatedVariable, interpolationMethod),
      YieldCurve(referenceDate, interpolatedVariable, interpolationMethod),
      BootstrappedCurve(instruments, referenceDate, useGlobalSolver, interpolatedVariable, interpolationMethod,
                        pillarEndDate),
      m_spreadExtrapolation(spreadExtrapolation), m_underlyingCurve(underlying) {
    if (referenceDate.IsNull()) KEZ_FAIL("The reference date of a basis curve is null");
    if (!instruments) KEZ_FAIL("The calibration set of a basis curve is empty");
    if (spreadExtrapolation != 0 && spreadExtrapolation != 1)
        KEZ_FAIL("Spread extrapolation method is an invalid enumeration: ", spreadExtrapolation);
    // Pillar times are days / 365 in the bootstrap and in the spread range; the same day count
    // for every query keeps the pillars where the bootstrap put them.
    m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    m_pillarEndDate = pillarEndDate;
    haveFirstShortRateAlready = false;
}

// The underlying curve is shared with the source, not copied. The values kept for reuse during a
// global solve are not carried over.
SpreadCurve::SpreadCurve(const SpreadCurve& other)
    : ObjectInterface(other), GenericCurve(other), YieldCurve(other), BootstrappedCurve(other),
      m_spreadExtrapolation(other.m_spreadExtrapolation), m_underlyingCurve(other.m_underlyingCurve),
      m_firstDate(other.m_firstDate), m_lastDate(other.m_lastDate) {}

SpreadCurve::~SpreadCurve() = default;

const std::type_info& SpreadCurve::GetTypeInfo() const { return typeid(*this); }

// The one place where a pillar date becomes a node time, used for the nodes and for the ends of
// the spread range alike, so both agree exactly. A date 730 days after the reference date gives
// 2.0.
double SpreadCurve::pillarTime(const Date& date) const {
    return static_cast<double>(date.SerialNumber() - m_referenceDate.SerialNumber()) / 365.0;
}

// For variable 5 the nodes hold spreads, and the rate is the underlying curve's value plus the
// interpolated spread. With pillars from 1.0 to 5.0, a read at 7.0 gives the underlying value at
// 7.0 alone in mode 0, and that value plus the spread at 5.0 in mode 1.
double SpreadCurve::InterpolatedValue(double t) const {
    if (m_interpolatedVariable != 5) return YieldCurve::InterpolatedValue(t);
    if (!m_underlyingCurve) KEZ_FAIL("Need to specify an underlying curve when interpolating on spread");
    const double underlying = m_underlyingCurve->InterpolatedValue(t);
    // With no node there is no spread to add, so the curve reads as its underlying one.
    if (m_times.empty() || m_firstDate.IsNull() || m_lastDate.IsNull()) return underlying;
    const double tF = pillarTime(m_firstDate);
    const double tL = pillarTime(m_lastDate);
    // The small tolerance keeps a time that misses an end pillar by rounding inside the range; in
    // mode 0 it would otherwise lose the whole spread.
    if (tF - 1e-10 <= t && t <= tL + 1e-10) return underlying + m_interpolation.Interpolate(t);
    switch (m_spreadExtrapolation) {
    case 0: return underlying;
    // The curve's own spread at the nearer end pillar, read from its pillar values: measuring it
    // through the curve's rates there would come back to this branch.
    case 1: return underlying + m_interpolation.Interpolate(t < tF ? tF : tL);
    default: throw "Wrong spread extrapolation method";
    }
}

// Turns the solver's rate x into what a node at time t holds. For variable 2 that is a discount
// factor, so 0.03 at time 2 is stored as exp(-0.06), about 0.9418. For variable 5 it is the
// spread, so 0.034 over an underlying 0.030 is stored as 0.004, and InterpolatedValue adds the
// 0.030 back.
double SpreadCurve::storedValue(double x, double t) const {
    switch (m_interpolatedVariable) {
    case -1:
    case 0:
    case 1: return x;
    case 2: return std::exp(-x * t);
    case 5:
        if (!m_underlyingCurve) KEZ_FAIL("Need to specify an underlying curve when interpolating on spread");
        return x - m_underlyingCurve->InterpolatedValue(t);
    default: throw "Wrong interpolated variable";
    }
}

// The curve to price with in a role. The result is a reference, so a slot out of range needs the
// static null pointer to refer to.
const YieldCurvePtr& SpreadCurve::RoleCurve(std::size_t slot) const {
    static const YieldCurvePtr none;
    if (slot < m_isCurveBootstrapped.size() && m_isCurveBootstrapped[slot]) return m_selfPtr;
    return slot < m_yieldCurvesForSwapPricing.size() ? m_yieldCurvesForSwapPricing[slot] : none;
}

// Unlike RoleCurve, gives null for a role the curve plays itself. A rebuild needs that null:
// handed this curve instead, the new one would price against the old solution and not against
// itself.
YieldCurvePtr SpreadCurve::DependencyCurve(std::size_t slot) const {
    if (slot < m_isCurveBootstrapped.size() && m_isCurveBootstrapped[slot]) return YieldCurvePtr();
    return slot < m_yieldCurvesForSwapPricing.size() ? m_yieldCurvesForSwapPricing[slot] : YieldCurvePtr();
}

// Sets all four roles anew; a null argument means that this curve plays the role. For variable 5
// without an underlying curve, the first missing role whose partner is given takes that partner:
// with c2 missing and c3 given, c3 becomes the underlying curve. One already set is kept.
void SpreadCurve::SetSwapPricingYieldCurves(const YieldCurvePtr& c0, const YieldCurvePtr& c1, const YieldCurvePtr& c2,
                                            const YieldCurvePtr& c3) {
    const YieldCurvePtr given[4] = {c0, c1, c2, c3};
    static const int partner[4] = {1, 0, 3, 2};
    // The curve itself is not stored in its own slots: a slot it plays is marked by its flag and
    // resolved to the curve when pricing, so that no copy ever refers back to its source.
    m_isCurveBootstrapped.assign(4, false);
    m_yieldCurvesForSwapPricing.assign(4, YieldCurvePtr());
    Date previous;
    for (int k = 0; k < 4; ++k) {
        if (given[k]) {
            m_yieldCurvesForSwapPricing[k] = given[k];
        } else {
            m_isCurveBootstrapped[k] = true;
            if (given[partner[k]] && !m_underlyingCurve && m_interpolatedVariable == 5)
                m_underlyingCurve = given[partner[k]];
        }
        // A role played by this curve counts with its own reference date, so comparing neighbours
        // is enough to make the given curves agree with it as well as with each other.
        const Date reference = given[k] ? given[k]->m_referenceDate : m_referenceDate;
        if (k > 0 && reference != previous) throw "Reference date must be the same for all the yield curves";
        previous = reference;
    }
    if (!c0 && !c1 && !c2 && !c3) KEZ_FAIL("Can't build a basis curve without at least one curve dependency.");
    if (m_interpolatedVariable == 5) {
        if (!m_underlyingCurve) KEZ_FAIL("Need to specify an underlying curve when interpolating on spread");
    } else {
        // Other variables do not read the underlying curve, so it is dropped and later rebuilds
        // pass null for it.
        m_underlyingCurve.reset();
    }
}

// Fills the four roles for a rebuild: null where this curve plays the role, even if a substitute
// is offered for it, else the substitute, else the curve held now.
void SpreadCurve::keptDependencies(const std::map<int, BootstrappedCurvePtr>& substitutes,
                                   YieldCurvePtr (&out)[4]) const {
    for (int k = 0; k < 4; ++k) {
        out[k].reset();
        if (static_cast<std::size_t>(k) < m_isCurveBootstrapped.size() && m_isCurveBootstrapped[k]) continue;
        const auto it = substitutes.find(k);
        out[k] = it != substitutes.end() ? boost::dynamic_pointer_cast<YieldCurve>(it->second)
                                         : DependencyCurve(static_cast<std::size_t>(k));
    }
}

// The four curves are collected first because the call below clears the slots they are read from.
void SpreadCurve::SetSwapPricingYieldCurves(const std::map<int, BootstrappedCurvePtr>& curves) {
    YieldCurvePtr chosen[4];
    keptDependencies(curves, chosen);
    SetSwapPricingYieldCurves(chosen[0], chosen[1], chosen[2], chosen[3]);
}

// Roles played by this curve are left out, so a position in the list is not a role number. An
// entry is null where the curve is not a BootstrappedCurve. For variable 5 the underlying curve
// comes last, and appears twice if it also fills a role.
std::vector<BootstrappedCurvePtr> SpreadCurve::GetSwapPricingYieldCurves() {
    std::vector<BootstrappedCurvePtr> out;
    for (std::size_t k = 0; k < 4; ++k) {
        const YieldCurvePtr curve = DependencyCurve(k);
        if (curve) out.push_back(boost::dynamic_pointer_cast<BootstrappedCurve>(curve));
    }
    if (m_interpolatedVariable == 5) out.push_back(boost::dynamic_pointer_cast<BootstrappedCurve>(m_underlyingCurve));
    return out;
}

boost::shared_ptr<GenericCurve> SpreadCurve::UnderlyingCurve() { return m_underlyingCurve; }

// The first and last dates bound the range in which InterpolatedValue adds an interpolated spread,
// so they must be set before a solve reads the curve.
void SpreadCurve::setPillars(const InstrumentsByDate& pillars) {
    if (pillars.empty()) KEZ_FAIL("The calibration set gives the basis curve no pillar instrument");
    SetPillarInstruments(pillars);
    m_firstDate = pillars.begin()->first;
    m_lastDate = pillars.rbegin()->first;
}

// Solves the pillars one at a time in list order, each with the earlier nodes held fixed, so an
// instrument should need no node beyond its own. Nodes are appended, which is why the node lists
// must be empty at the start.
void SpreadCurve::LocalBootstrap() {
    if (m_useGlobalSolver) {
        GlobalBootstrap();
        return;
    }
    // Discount factors start from 1 at time 0. This extra node shifts the pillars, so that pillar
    // i sits at node i + 1.
    if (m_interpolatedVariable == 2) {
        m_dates.insert(m_dates.begin(), m_referenceDate);
        m_times.insert(m_times.begin(), 0.0);
        m_variables.insert(m_variables.begin(), 1.0);
    }
    m_currentInstrument = 0;
    m_currentFirstGuess = 0;
    for (; m_currentInstrument < m_pillarList.size(); ++m_currentInstrument, ++m_currentFirstGuess) {
        const Date& pillarDate = m_pillarList[m_currentInstrument].first;
        m_dates.push_back(pillarDate);
        m_times.push_back(pillarTime(pillarDate));
        // A placeholder that gives the new node a value before the interpolation is loaded; the
        // first trial overwrites it.
        switch (m_interpolatedVariable) {
        case -1:
        case 0:
        case 1:
        case 5: m_variables.push_back(0.0); break;
        case 2: m_variables.push_back(-1.0); break;
        default: throw "Wrong interpolated variable";
        }
        m_solvedIndex = m_times.size() - 1;
        RefreshInterpolation();
        if (m_currentFirstGuess >= m_firstGuesses.size()) KEZ_FAIL("Invalid first guesses");
        double x = m_firstGuesses[m_currentFirstGuess];
        // A guess at zero is moved away from it, so 0 starts as 0.1.
        if (std::fabs(x) <= 1e-10) x += 0.1;
        // Newton on the pillar's zero rate with a slope from relative bumps of 10 %; a rate that
        // comes near zero is bumped by an absolute amount, so that the slope stays a number.
        bool converged = false;
        for (int step = 0; step < 1000 && !converged; ++step) {
            // At x = 0.03 the bump is 0.003. For a negative x the bump is negative too, and the
            // slope keeps its sign because numerator and denominator both change theirs.
            const double h = std::fabs(x) > 1e-6 ? 0.1 * x : 1e-7;
            const double f = ObjectiveFunction(x);
            const double slope = (ObjectiveFunction(x + h) - ObjectiveFunction(x - h)) / (2.0 * h);
            const double move = f / slope;
            // A zero slope or a NaN price makes the step infinite or NaN; leaving the loop here
            // ends in the failure below, not in a node holding NaN.
            if (!std::isfinite(move)) break;
            x -= move;
            converged = std::fabs(move) < 1e-10;
        }
        if (!converged) KEZ_FAIL("Newton: cannot calibrate");
        // The last trial priced was x - h from before the final step, so the node still holds that
        // value and the solved x must be written explicitly.
        m_variables[m_solvedIndex] = storedValue(x, m_times[m_solvedIndex]);
        RefreshInterpolation();
    }
}

// Switches on the reuse of pillar prices for one solve. The kept prices hold only while quotes and
// other curves stand still, so the destructor drops them on every way out, an exception included.
void SpreadCurve::GlobalBootstrap() {
    struct Reuse {
        SpreadCurve& curve;
        explicit Reuse(SpreadCurve& c) : curve(c) { reset(true); }
        ~Reuse() { reset(false); }
        void reset(bool on) {
            curve.m_reuseValues = on;
            curve.m_lastTrial.clear();
            curve.m_lastValues.clear();
        }
    } reuse(*this);
    BootstrappedCurve::GlobalBootstrap();
}

// Prices every pillar for one trial vector. There is one node more than there are pillars, and the
// first trial value fills both of the first two nodes: three values a, b, c become the nodes a, a,
// b, c.
std::vector<double> SpreadCurve::objectiveVector(const std::vector<double>& x) {
    const std::size_t n = m_pillarList.size();
    if (x.size() != n || m_variables.size() != n + 1 || m_times.size() != n + 1)
        KEZ_FAIL("The trial values do not match the pillars");
    for (std::size_t i = 0; i <= n; ++i)
        m_variables[i] = storedValue(x[i == 0 ? 0 : i - 1], m_times[i]);
    RefreshInterpolation();
    // Trial value i sits on node i + 1 (and on node 0 too for i = 0); with a local interpolation
    // that node shapes the curve between nodes i and i + 2 only, and instrument k reads the curve
    // up to its own node k + 1, so instruments k <= i - 2 keep their values.
    std::size_t firstAffected = 0;
    const bool local = (m_interpolationMethod == 2 || m_interpolationMethod == 4) &&
                       m_interpolation.m_interpolationMethods.empty();
    bool partial = false;
    // Prices are reused only if exactly one trial value differs from the last full trial. A change
    // in value 4 makes firstAffected 3, so instruments 0 to 2 keep their prices; a change in value
    // 0 or 1 reprices them all.
    if (m_reuseValues && local && m_lastTrial.size() == n && m_lastValues.size() == n) {
        std::size_t changed = n, count = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (x[i] != m_lastTrial[i]) {
                changed = i;
                ++count;
            }
        if (count == 1) {
            partial = true;
            firstAffected = changed >= 2 ? changed - 1 : 0;
        }
    }
    std::vector<double> values(n, 0.0);
    // The loop counts in the member, so m_currentInstrument names the pillar being priced during
    // the call. It ends at n, past the last pillar.
    for (m_currentInstrument = 0; m_currentInstrument < n; ++m_currentInstrument)
        values[m_currentInstrument] =
            partial && m_currentInstrument < firstAffected ? m_lastValues[m_currentInstrument] : pillarValue(m_currentInstrument);
    // Only full evaluations are kept. A solver that bumps one value at a time is thus compared
    // with the same base trial each time, not with the previous bump.
    if (m_reuseValues && !partial) {
        m_lastTrial = x;
        m_lastValues = values;
    }
    return values;
}

std::map<Date, double> SpreadCurve::InstrumentSensitivities(const CalibrationInstrumentPtr&) { return {}; }

// One row per pillar, available only for variable 1 with method 2. A single pillar without
// sensitivities empties the whole result, since a matrix with rows missing would no longer match
// the pillars.
std::vector<std::vector<double>> SpreadCurve::ObjectiveFunctionDerivative(const std::vector<double>&) {
    if (m_interpolatedVariable != 1 || m_interpolationMethod != 2) return {};
    std::vector<std::vector<double>> rows;
    for (const auto& pillar : m_pillarList) {
        const std::map<Date, double> sensitivities = InstrumentSensitivities(pillar.second);
        if (sensitivities.empty()) return {};
        rows.push_back(SensitivityToPillars(sensitivities));
    }
    return rows;
}

// Returns 0.0 where no derivative is available, so a caller cannot tell that case from a true zero
// slope.
double SpreadCurve::ObjectiveFunctionDerivative(double) {
    if (m_interpolatedVariable != 1 || m_interpolationMethod != 2) return 0.0;
    if (m_currentInstrument >= m_pillarList.size()) return 0.0;
    return SensitivityToSolvedPillar(InstrumentSensitivities(m_pillarList[m_currentInstrument].second));
}

// Gives one rebuilt curve per pillar, each with only that pillar's quote bumped. With pillars at
// 1, 2, 3 and 5 years, firstDate at 1 and lastDate at 3 years, the pillars at 2 and 3 are bumped.
// The start is exclusive and the end inclusive, so ranges laid end to end do not bump a pillar
// twice.
CurveMap SpreadCurve::bumpedCurves(const Date& lastDate, double bumpSize, const Date& firstDate) {
    CurveMap out;
    const std::size_t n = m_pillarList.size();
    if (n == 0) return out;
    std::size_t last = n - 1;
    for (std::size_t i = 0; i < n; ++i)
        if (m_pillarList[i].first >= lastDate) {
            last = i;
            break;
        }
    // Stays at n, giving an empty result, if firstDate lies after the last pillar.
    std::size_t first = n;
    if (firstDate <= m_referenceDate) {
        first = 0;
    } else {
        for (std::size_t i = 0; i < n; ++i)
            if (m_pillarList[i].first >= firstDate) {
                first = i + 1;
                break;
            }
    }
    YieldCurvePtr deps[4];
    keptDependencies({}, deps);
    for (std::size_t i = first; i <= last && i < n; ++i) {
        const CalibrationInstrumentPtr instrument = m_pillarList[i].second;
        // The serial number keeps instruments with the same label but different dates apart; two
        // with an identical key would leave only the later curve.
        const std::string key = instrument->RiskType() + "-" + instrument->className(true) + "-" + instrument->Label() +
                                "-" + std::to_string(m_pillarList[i].first.SerialNumber());
        // Lives for one pass of the loop, so the quote is back before the next pillar is bumped.
        // The rebuild reads the portfolio, so the bump reaches it only if the pillar holds the
        // portfolio's own instrument.
        QuoteBump bump(instrument, bumpSize);
        out[key] = rebuild(m_instrumentsPortfolio, deps[0], deps[1], deps[2], deps[3], m_underlyingCurve, {});
    }
    return out;
}

// The bumps go to a clone of the calibration set and stay there, so nothing has to be undone. With
// pv01Only, instruments of other risk types keep their quotes but still take part in the solve.
BootstrappedCurvePtr SpreadCurve::bumpedCurveFlat(double bumpSize, bool pv01Only,
                                                  const std::map<int, BootstrappedCurvePtr>& curves) {
    const CalibrationSetPtr set = m_instrumentsPortfolio->clone();
    for (const CalibrationInstrumentPtr& instrument : set->GetAllInstruments())
        if (!pv01Only || instrument->RiskType() == "PV01") instrument->Bump(bumpSize);
    YieldCurvePtr deps[4];
    keptDependencies(curves, deps);
    return rebuild(set, deps[0], deps[1], deps[2], deps[3], m_underlyingCurve, {});
}

// Solves a new curve from the quotes as they stand now, so it can differ from this one if a quote
// has changed since; cloneCurve copies the nodes instead.
BootstrappedCurvePtr SpreadCurve::cloneRebootstrapCurve() {
    YieldCurvePtr deps[4];
    keptDependencies({}, deps);
    return rebuild(m_instrumentsPortfolio, deps[0], deps[1], deps[2], deps[3], m_underlyingCurve, {});
}

// The curves are passed on as the maps give them, without keptDependencies, so a role this curve
// plays must be null under every key. The underlying map is used only for variable 5, yet its keys
// must match in every case.
CurveMap SpreadCurve::RebuildCurvesForBumpedDependentCurves(const CurveMap& baseEstimation,
                                                            const CurveMap& baseDiscount,
                                                            const CurveMap& termEstimation,
                                                            const CurveMap& termDiscount, const CurveMap& underlying) {
    return rebuildForKeys("SpreadCurve::RebuildCurvesForBumpedDependentCurves",
                          {&baseEstimation, &baseDiscount, &termEstimation, &termDiscount, &underlying},
                          [&](const std::vector<YieldCurvePtr>& c) {
                              return rebuild(m_instrumentsPortfolio, c[0], c[1], c[2], c[3],
                                             m_interpolatedVariable == 5 ? c[4] : m_underlyingCurve, {});
                          });
}

CurveMap SpreadCurve::RebuildCurveForBumpedDependentMDO(const CurveMap& baseEstimation, const CurveMap& baseDiscount,
                                                        const CurveMap& termEstimation,
                                                        const CurveMap& termDiscount) {
    return rebuildForKeys("SpreadCurve::RebuildCurveForBumpedDependentMDO",
                          {&baseEstimation, &baseDiscount, &termEstimation, &termDiscount},
                          [&](const std::vector<YieldCurvePtr>& c) {
                              // The underlying curve held now is used under every key, so for
                              // variable 5 the spread is solved again over an unbumped underlying
                              // curve.
                              return rebuild(m_instrumentsPortfolio, c[0], c[1], c[2], c[3], m_underlyingCurve, {});
                          });
}

} // namespace kez
