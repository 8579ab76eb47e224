/*
 * Builds and maintains a volatility surface from a matrix with one row per expiry and one column
 * per delta label. The constructors that take quotes first have storeCommon copy the shared
 * inputs, then fix spot date and conventions, derive the pillar dates and times and read the
 * labels. An interpolation code of 10 or more in the first of them hands the quotes to an adapter
 * instead of preparing them here. The rate and volatility setters rebuild that adapter if there is
 * one, and all setters drop the cached smiles and strikes, since these depend on the data being
 * replaced.
 */
#include "kez/fxvol/FXVolSurface.hpp"

#include <boost/make_shared.hpp>

#include <utility>

#include "kez/core/Error.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurfaceDetail.hpp"
#include "kez/fxvol/VolatilitySurfaceAdapter.hpp"
#include "kez/time/Frequency.hpp"

namespace kez {

namespace {
// Passed to the failure helpers so that an error raised in a shared build step still names the
// constructor as its place.
constexpr const char* kFXVolSurfaceConstructor = "kez::FXVolSurface::FXVolSurface";
} // namespace

// ---- construction ----------------------------------------------------------------------------

FXVolSurface::FXVolSurface()
    : m_strikes(0, 0), m_volatilities(0, 0), m_dayCounter(DayCounter::ActActISDA),
      m_foreignRateCurve(boost::make_shared<const YieldCurve>()),
      m_domesticRateCurve(boost::make_shared<const YieldCurve>()),
      m_fxForwardPointsCurve(boost::make_shared<const FXForwardPointsCurve>()) {}

// First step of every quote-taking constructor. It also puts the adapter, the strike flag and the
// solver state back to empty, so a later step has only to switch on what its form needs.
void FXVolSurface::storeCommon(const Date& referenceDate, double spot, const std::vector<Period>& tenors,
                               const std::vector<std::string>& deltaStrings, const XMatrix& volatilities,
                               const YieldCurve& foreignRateCurve, const YieldCurve& domesticRateCurve,
                               const Calendar& calendar, std::int32_t dateAdjusterRule, std::int32_t smileInterp,
                               const FXForwardPointsCurve& fxForwardPointsCurve, bool premiumAdjusted,
                               std::int32_t calculatedTarget, const std::string& pair) {
    // The currencies come from the forward-points curve; the pair is stored as text and not parsed
    // here. The points factor below depends on them, so this order matters.
    m_baseCurrency = fxForwardPointsCurve.m_baseCurrency;
    m_termCurrency = fxForwardPointsCurve.m_termCurrency;
    m_pairPointsFactor = forwardPointsFactor(m_baseCurrency, m_termCurrency);
    m_calculatedTarget = calculatedTarget;
    m_referenceDate = referenceDate;
    m_spot = spot;
    m_tenors = tenors;
    m_deltaStrings = deltaStrings;
    m_volatilities = volatilities;
    m_calendar = calendar;
    // A starting value: the quote and strike forms change it to Act/365 Fixed before they compute
    // any time, and only the adapter form keeps Act/Act.
    m_dayCounter = DayCounter(DayCounter::ActActISDA);
    m_dateAdjusterRule = dateAdjusterRule;
    m_premiumAdjusted = premiumAdjusted;
    m_pair = pair;
    m_smileInterp = smileInterp;
    m_foreignRateCurve = boost::make_shared<const YieldCurve>(foreignRateCurve);
    m_domesticRateCurve = boost::make_shared<const YieldCurve>(domesticRateCurve);
    m_fxForwardPointsCurve = boost::make_shared<const FXForwardPointsCurve>(fxForwardPointsCurve);
    m_adapter.reset();
    m_strikeSurface = false;
    clearSolverState();
}

// One delta type and one at-the-money type for the whole surface. smileInterp decides between two
// forms: 10 and above keeps the quotes as given and works through an adapter, lower codes
// normalise and check them here.
FXVolSurface::FXVolSurface(const Date& referenceDate, double spot, const std::vector<Period>& tenors,
                           const std::vector<std::string>& deltaStrings, const XMatrix& volatilities,
                           const YieldCurve& foreignRateCurve, const YieldCurve& domesticRateCurve,
                           const Calendar& calendar, std::int32_t dateAdjusterRule, std::int32_t deltaType,
                           std::int32_t smileInterp, const FXForwardPointsCurve& fxForwardPointsCurve,
                           bool premiumAdjusted, bool isATMFwd, const Date& spotDate, std::int32_t calculatedTarget,
                           const std::string& pair, std::int32_t timeInterpolation)
    : m_strikes(0, 0), m_volatilities(0, 0) {
    storeCommon(referenceDate, spot, tenors, deltaStrings, volatilities, foreignRateCurve, domesticRateCurve,
                calendar, dateAdjusterRule, smileInterp, fxForwardPointsCurve, premiumAdjusted, calculatedTarget,
                pair);
    // A null spot date is replaced by the calendar's, while m_engineSpotDate below keeps what the
    // caller gave, null included, for the adapter.
    m_spotDate = spotDate.IsNull() ? m_calendar.ValueDate(m_referenceDate, true, "") : spotDate;
    m_deltaTypes.assign(tenors.size(), deltaType);
    // The types are coded 2 for at-the-money forward and 1 otherwise, as in buildStrikeForm.
    m_atmVolTypes.assign(tenors.size(), isATMFwd ? 2 : 1);
    // makeAdapter reads these four members, so they are set before it runs; the setters need them
    // again to rebuild the adapter.
    m_engineDeltaType = deltaType;
    m_engineATMFwd = isATMFwd;
    m_engineTimeInterpolation = timeInterpolation;
    m_engineSpotDate = spotDate;

    // Rows are tenors and columns are delta labels, in both forms. Three tenors with five labels
    // need a 3 x 5 matrix.
    if (deltaStrings.size() != volatilities.cols() || tenors.size() != volatilities.rows())
        KEZ_FAIL("DeltaStrings/Tenors/Volatilities size not match!");

    if (smileInterp >= 10) {
        // Engine form: the quotes go to the adapter as given; its failures propagate.
        tenorDates();
        m_adapter = makeAdapter(m_volatilities, *m_foreignRateCurve, *m_domesticRateCurve);
        // Leaves the labels unnormalised and m_phi and m_deltas empty, and skips CheckParameters.
        return;
    }

    // Set ahead of tenorDates, which turns dates into times with whatever day counter is in place.
    m_dayCounter = DayCounter(DayCounter::Act365Fixed);
    tenorDates();
    fxvolsurface_detail::checkDuplicates(deltaStrings);
    if (m_spotDate < m_referenceDate) KEZ_FAIL("Spot Date should be later than Reference Date!");
    std::vector<std::string> texts;
    std::vector<std::vector<double>> rows;
    fxvolsurface_detail::normaliseQuotes(deltaStrings, volatilities, kFXVolSurfaceConstructor, texts, rows);
    m_deltaStrings = texts;
    if (!rows.empty() && rows.size() == volatilities.cols()) m_volatilities = XMatrix(rows);
    // Negated so that a NaN spot fails as well as zero or a negative one.
    if (!(m_spot > 0.0)) KEZ_FAIL("MktVolSurface: no spot price!");
    for (const std::string& text : m_deltaStrings) {
        // m_phi and m_deltas grow together and stay index for index with the normalised
        // m_deltaStrings.
        const std::pair<std::int32_t, double> value = DeltaStringToValue(text);
        m_phi.push_back(value.first);
        m_deltas.push_back(value.second);
    }
    CheckParameters();
}

// Fills four vectors that run parallel to m_tenors. It reads the reference date, spot date,
// calendar and day counter, so all of these must be final; a day counter changed afterwards would
// leave the times on the old basis.
void FXVolSurface::tenorDates() {
    m_expiryDates.clear();
    m_deliveryDates.clear();
    m_expiryTimes.clear();
    m_deliveryTimes.clear();
    m_expiryDates.reserve(m_tenors.size());
    m_deliveryDates.reserve(m_tenors.size());
    m_expiryTimes.reserve(m_tenors.size());
    m_deliveryTimes.reserve(m_tenors.size());
    for (const Period& tenor : m_tenors) {
        // The first of the pair is the delivery date and the second the expiry; mixing them up
        // would still compile.
        const std::pair<Date, Date> dates = m_calendar.FXODeliveryExpiryDates(m_referenceDate, tenor, m_spotDate, "");
        m_deliveryDates.push_back(dates.first);
        m_expiryDates.push_back(dates.second);
        // Time to expiry runs from the reference date, time to delivery from the spot date. An
        // expiry 73 days out gives 73 / 365 = 0.2 under Act/365 Fixed.
        m_expiryTimes.push_back(m_dayCounter.YearFraction(m_referenceDate, dates.second));
        m_deliveryTimes.push_back(m_dayCounter.YearFraction(m_spotDate, dates.first));
        // The rows are read as pillars in time: a tenor that expires before the one above it would
        // be interpolated against the wrong neighbours.
        const std::size_t k = m_expiryDates.size() - 1;
        // Equal expiries pass; only a step backwards throws, such as 1W listed after 1M. The first
        // tenor has nothing above it to compare with.
        if (k > 0 && m_expiryDates[k] < m_expiryDates[k - 1])
            throw std::invalid_argument("FX vol surface: the tenors must run in order of expiry, but '" + tenor.text() +
                                        "' (" + m_expiryDates[k].ToISOString() + ") follows '" +
                                        m_tenors[k - 1].text() + "' (" + m_expiryDates[k - 1].ToISOString() + ")");
    }
}

// Common end of the constructors with one delta type and one at-the-money type per tenor. No
// adapter is made on this path, whatever the interpolation code.
void FXVolSurface::buildPerPillar(const std::vector<std::int32_t>& deltaTypes,
                                  const std::vector<std::int32_t>& atmVolTypes) {
    m_deltaTypes = deltaTypes;
    m_atmVolTypes = atmVolTypes;
    if (m_tenors.size() != atmVolTypes.size() || m_tenors.size() != deltaTypes.size() ||
        m_tenors.size() != m_volatilities.rows() || m_deltaStrings.size() != m_volatilities.cols())
        KEZ_FAIL_IN(kFXVolSurfaceConstructor, "Check input data size!");
    m_dayCounter = DayCounter(DayCounter::Act365Fixed);
    tenorDates();
    processDeltaStrings();
    CheckParameters();
}

FXVolSurface::FXVolSurface(const Date& referenceDate, double spot, const std::vector<Period>& tenors,
                           const std::vector<std::string>& deltaStrings, const XMatrix& volatilities,
                           const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
                           const YieldCurve& foreignRateCurve, const YieldCurve& domesticRateCurve,
                           const Calendar& calendar, std::int32_t dateAdjusterRule, std::int32_t smileInterp,
                           const FXForwardPointsCurve& fxForwardPointsCurve, bool premiumAdjusted,
                           const Date& spotDate, std::int32_t calculatedTarget, const std::string& pair)
    : m_strikes(0, 0), m_volatilities(0, 0) {
    storeCommon(referenceDate, spot, tenors, deltaStrings, volatilities, foreignRateCurve, domesticRateCurve,
                calendar, dateAdjusterRule, smileInterp, fxForwardPointsCurve, premiumAdjusted, calculatedTarget,
                pair);
    // Stored before buildPerPillar, because tenorDates uses it both to place the tenors and as the
    // start of the delivery times.
    m_spotDate = spotDate;
    buildPerPillar(deltaTypes, atmVolTypes);
}

FXVolSurface::FXVolSurface(const Date& referenceDate, double spot, const std::vector<Period>& tenors,
                           const std::vector<std::string>& deltaStrings, const XMatrix& volatilities,
                           const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
                           double putWingRatio, double callWingRatio, bool premiumAdjusted,
                           const YieldCurve& foreignRateCurve, const YieldCurve& domesticRateCurve,
                           const Calendar& calendar, std::int32_t dateAdjusterRule, std::int32_t smileInterp,
                           const FXForwardPointsCurve& fxForwardPointsCurve, const Date& spotDate,
                           std::int32_t calculatedTarget, const std::string& pair)
    : FXVolSurface(referenceDate, spot, tenors, deltaStrings, volatilities, deltaTypes, atmVolTypes, foreignRateCurve,
                   domesticRateCurve, calendar, dateAdjusterRule, smileInterp, fxForwardPointsCurve, premiumAdjusted,
                   spotDate, calculatedTarget, pair) {
    // Exactly 0 asks for the default ratio, 3.7 for puts and 2.2 for calls; other values are taken
    // as they are. Ratios 0 and 1.5 over three tenors give {3.7, 3.7, 3.7} and {1.5, 1.5, 1.5}.
    m_putWingRatios.assign(tenors.size(), putWingRatio == 0.0 ? 3.7 : putWingRatio);
    m_callWingRatios.assign(tenors.size(), callWingRatio == 0.0 ? 2.2 : callWingRatio);
}

FXVolSurface::FXVolSurface(const Date& referenceDate, double spot, const std::vector<Period>& tenors,
                           const std::vector<std::string>& deltaStrings, const XMatrix& volatilities,
                           const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
                           const std::vector<double>& putWingRatios, const std::vector<double>& callWingRatios,
                           bool premiumAdjusted, const YieldCurve& foreignRateCurve,
                           const YieldCurve& domesticRateCurve, const Calendar& calendar,
                           std::int32_t dateAdjusterRule, std::int32_t smileInterp,
                           const FXForwardPointsCurve& fxForwardPointsCurve, const Date& spotDate,
                           std::int32_t calculatedTarget, const std::string& pair)
    : FXVolSurface(referenceDate, spot, tenors, deltaStrings, volatilities, deltaTypes, atmVolTypes, foreignRateCurve,
                   domesticRateCurve, calendar, dateAdjusterRule, smileInterp, fxForwardPointsCurve, premiumAdjusted,
                   spotDate, calculatedTarget, pair) {
    // Kept as given: a 0 here stays 0 and does not turn into the default of the single-ratio form.
    m_putWingRatios = putWingRatios;
    m_callWingRatios = callWingRatios;
}

// Finishes a surface whose quotes come with their strikes. fromDates tells whether the pillars are
// the expiry dates already placed in m_expiryDates or the tenors still to be dated.
void FXVolSurface::buildStrikeForm(const XMatrix& strikes, std::int32_t deltaType, bool isATMFwd, bool fromDates) {
    // A date-based surface has an empty m_tenors, so counting tenors there would give 0.
    const std::size_t pillars = fromDates ? m_expiryDates.size() : m_tenors.size();
    m_deltaTypes.assign(pillars, deltaType);
    m_atmVolTypes.assign(pillars, isATMFwd ? 2 : 1);
    // Strikes and volatilities are matched cell by cell, so the shapes must agree: 4 x 5 strikes
    // with 5 x 4 volatilities fail even though both hold 20 numbers.
    if (strikes.rows() != m_volatilities.rows() || strikes.cols() != m_volatilities.cols() ||
        m_deltaStrings.size() != m_volatilities.cols())
        KEZ_FAIL_IN(kFXVolSurfaceConstructor, "Strikes/Volatilities not same size!");
    if (pillars != m_volatilities.rows()) {
        if (fromDates) KEZ_FAIL_IN(kFXVolSurfaceConstructor, "MaturityDates/Volatilities not same size!");
        KEZ_FAIL_IN(kFXVolSurfaceConstructor, "Tenors/Volatilities not same size!");
    }
    if (!(m_spot > 0.0)) KEZ_FAIL_IN(kFXVolSurfaceConstructor, "MktVolSurface: no spot price!");
    m_strikes = strikes;
    m_strikeSurface = true;
    m_dayCounter = DayCounter(DayCounter::Act365Fixed);
    const std::vector<std::string> given = m_deltaStrings;
    m_deltaStrings.clear();
    for (const std::string& text : given) m_deltaStrings.push_back(NormaliseDeltaString(text));
    if (fromDates) {
        // A spot date left null would put every delivery time a century out: take the calendar's.
        if (m_spotDate.IsNull()) m_spotDate = m_calendar.ValueDate(m_referenceDate, true, "");
        // The expiries are taken as given, and each delivery is the calendar's value date of its
        // expiry. The three vectors filled here start empty in a new surface and end up parallel
        // to m_expiryDates.
        for (const Date& expiry : m_expiryDates) {
            const Date delivery = m_calendar.ValueDate(expiry, true, "");
            m_deliveryDates.push_back(delivery);
            m_expiryTimes.push_back(m_dayCounter.YearFraction(m_referenceDate, expiry));
            m_deliveryTimes.push_back(m_dayCounter.YearFraction(m_spotDate, delivery));
        }
    } else {
        tenorDates();
    }
    for (const std::string& text : m_deltaStrings) {
        const std::pair<std::int32_t, double> value = DeltaStringToValue(text);
        m_phi.push_back(value.first);
        m_deltas.push_back(value.second);
    }
}

FXVolSurface::FXVolSurface(const Date& referenceDate, double spot, const std::vector<Date>& maturityDates,
                           const std::vector<std::string>& deltaStrings, const XMatrix& strikes,
                           const XMatrix& volatilities, const YieldCurve& foreignRateCurve,
                           const YieldCurve& domesticRateCurve, const Calendar& calendar,
                           std::int32_t dateAdjusterRule, std::int32_t deltaType, std::int32_t smileInterp,
                           const FXForwardPointsCurve& fxForwardPointsCurve, bool premiumAdjusted, bool isATMFwd,
                           const Date& spotDate, std::int32_t calculatedTarget, const std::string& pair)
    : m_strikes(0, 0), m_volatilities(0, 0) {
    storeCommon(referenceDate, spot, {}, deltaStrings, volatilities, foreignRateCurve, domesticRateCurve, calendar,
                dateAdjusterRule, smileInterp, fxForwardPointsCurve, premiumAdjusted, calculatedTarget, pair);
    m_spotDate = spotDate;
    // Must be in place before buildStrikeForm, which counts the pillars from it and checks that
    // count against the rows.
    m_expiryDates = maturityDates;
    buildStrikeForm(strikes, deltaType, isATMFwd, true);
}

FXVolSurface::FXVolSurface(const Date& referenceDate, double spot, const std::vector<Period>& tenors,
                           const std::vector<std::string>& deltaStrings, const XMatrix& strikes,
                           const XMatrix& volatilities, const YieldCurve& foreignRateCurve,
                           const YieldCurve& domesticRateCurve, const Calendar& calendar,
                           std::int32_t dateAdjusterRule, std::int32_t deltaType, std::int32_t smileInterp,
                           const FXForwardPointsCurve& fxForwardPointsCurve, bool premiumAdjusted, bool isATMFwd,
                           const Date& spotDate, std::int32_t calculatedTarget, const std::string& pair)
    : m_strikes(0, 0), m_volatilities(0, 0) {
    storeCommon(referenceDate, spot, tenors, deltaStrings, volatilities, foreignRateCurve, domesticRateCurve,
                calendar, dateAdjusterRule, smileInterp, fxForwardPointsCurve, premiumAdjusted, calculatedTarget,
                pair);
    m_spotDate = spotDate;
    buildStrikeForm(strikes, deltaType, isATMFwd, false);
}

// Written out by hand, so a new data member has to be added here and in the move assignment.
// Smile, strike and lookup caches and the solver state are left at their defaults, and the copy
// builds its own. Adapter and curves are shared, which works because the setters replace these
// pointers and do not change what they point to.
FXVolSurface::FXVolSurface(const FXVolSurface& other)
    : SimpleObjectInterface(other), m_adapter(other.m_adapter), m_baseCurrency(other.m_baseCurrency),
      m_termCurrency(other.m_termCurrency), m_calculatedTarget(other.m_calculatedTarget), m_smileCached(false),
      m_expiryDates(other.m_expiryDates), m_deliveryDates(other.m_deliveryDates),
      m_expiryTimes(other.m_expiryTimes), m_deliveryTimes(other.m_deliveryTimes),
      m_deltaStrings(other.m_deltaStrings), m_putWingRatios(other.m_putWingRatios),
      m_callWingRatios(other.m_callWingRatios), m_referenceDate(other.m_referenceDate),
      m_spotDate(other.m_spotDate), m_spot(other.m_spot), m_tenors(other.m_tenors), m_deltas(other.m_deltas),
      m_strikes(other.m_strikes), m_strikeSurface(other.m_strikeSurface), m_volatilities(other.m_volatilities),
      m_calendar(other.m_calendar), m_dayCounter(other.m_dayCounter),
      m_dateAdjusterRule(other.m_dateAdjusterRule), m_phi(other.m_phi), m_deltaTypes(other.m_deltaTypes),
      m_atmVolTypes(other.m_atmVolTypes), m_premiumAdjusted(other.m_premiumAdjusted), m_pair(other.m_pair),
      m_smileInterp(other.m_smileInterp), m_foreignRateCurve(other.m_foreignRateCurve),
      m_domesticRateCurve(other.m_domesticRateCurve), m_fxForwardPointsCurve(other.m_fxForwardPointsCurve),
      m_engineDeltaType(other.m_engineDeltaType), m_engineATMFwd(other.m_engineATMFwd),
      m_engineTimeInterpolation(other.m_engineTimeInterpolation), m_engineSpotDate(other.m_engineSpotDate),
      m_pairPointsFactor(other.m_pairPointsFactor) {}

// Takes over the smile and strike caches together with the data they were built from, unlike the
// copy.
FXVolSurface& FXVolSurface::operator=(FXVolSurface&& other) noexcept {
    // Moving a vector into itself may empty it, so self-assignment has to stop here.
    if (this == &other) return *this;
    m_adapter = std::move(other.m_adapter);
    m_baseCurrency = other.m_baseCurrency;
    m_termCurrency = other.m_termCurrency;
    m_calculatedTarget = other.m_calculatedTarget;
    // The flag travels with the three caches below; apart from them it would vouch for the wrong
    // contents.
    m_smileCached = other.m_smileCached;
    m_smileParams = std::move(other.m_smileParams);
    m_smileInterpolators = std::move(other.m_smileInterpolators);
    m_strikeCache = std::move(other.m_strikeCache);
    m_expiryDates = std::move(other.m_expiryDates);
    m_deliveryDates = std::move(other.m_deliveryDates);
    m_expiryTimes = std::move(other.m_expiryTimes);
    m_deliveryTimes = std::move(other.m_deliveryTimes);
    m_deltaStrings = std::move(other.m_deltaStrings);
    m_putWingRatios = std::move(other.m_putWingRatios);
    m_callWingRatios = std::move(other.m_callWingRatios);
    m_referenceDate = other.m_referenceDate;
    m_spotDate = other.m_spotDate;
    m_spot = other.m_spot;
    m_tenors = std::move(other.m_tenors);
    m_deltas = std::move(other.m_deltas);
    // Swapped, so the source ends up with this surface's old matrix and still holds a valid one.
    std::swap(m_strikes, other.m_strikes);
    m_strikeSurface = other.m_strikeSurface;
    std::swap(m_volatilities, other.m_volatilities);
    m_calendar = std::move(other.m_calendar);
    m_dayCounter = other.m_dayCounter;
    m_dateAdjusterRule = other.m_dateAdjusterRule;
    m_phi = std::move(other.m_phi);
    m_deltaTypes = std::move(other.m_deltaTypes);
    m_atmVolTypes = std::move(other.m_atmVolTypes);
    m_premiumAdjusted = other.m_premiumAdjusted;
    m_pair = std::move(other.m_pair);
    m_smileInterp = other.m_smileInterp;
    // The source keeps usable curves: these are shared, never emptied.
    m_foreignRateCurve = other.m_foreignRateCurve;
    m_domesticRateCurve = other.m_domesticRateCurve;
    m_fxForwardPointsCurve = other.m_fxForwardPointsCurve;
    m_solverState = other.m_solverState;
    m_engineDeltaType = other.m_engineDeltaType;
    m_engineATMFwd = other.m_engineATMFwd;
    m_engineTimeInterpolation = other.m_engineTimeInterpolation;
    m_engineSpotDate = other.m_engineSpotDate;
    // These lookups belong to the quotes this surface had before and cannot serve the new ones;
    // the source's are not carried over.
    m_lookupCache.clear();
    m_pairPointsFactor = other.m_pairPointsFactor;
    return *this;
}

FXVolSurface::~FXVolSurface() = default;

const std::type_info& FXVolSurface::GetTypeInfo() const { return typeid(*this); }

std::string FXVolSurface::GetTypeName() const { return "FXVolSurface"; }

// Goes through the copy constructor: the clone shares curves and adapter and starts with cold
// caches.
boost::shared_ptr<FXVolSurface> FXVolSurface::Clone() const { return boost::make_shared<FXVolSurface>(*this); }

// ---- setters ---------------------------------------------------------------------------------

void FXVolSurface::resetCaches() {
    // The flag goes down together with the contents it describes. Solver state is outside this
    // reset and is cleared by clearSolverState.
    m_smileCached = false;
    m_smileParams.clear();
    m_smileInterpolators.clear();
    m_strikeCache.clear();
    m_lookupCache.clear();
}

void FXVolSurface::clearSolverState() { m_solverState = StrikeSolverState(); }

void FXVolSurface::SetDomesticRateCurve(const YieldCurve& curve) {
    auto copy = boost::make_shared<const YieldCurve>(curve);
    // The new adapter is built before any member changes; if that throws, the surface keeps its
    // old curve, adapter and caches, which still agree.
    if (m_adapter) m_adapter = makeAdapter(m_volatilities, *m_foreignRateCurve, *copy);
    m_domesticRateCurve = copy;
    resetCaches();
}

void FXVolSurface::SetForeignRateCurve(const YieldCurve& curve) {
    auto copy = boost::make_shared<const YieldCurve>(curve);
    // The new curve takes the foreign slot, the first of the two; both have the same type, so the
    // compiler would not notice a mix-up.
    if (m_adapter) m_adapter = makeAdapter(m_volatilities, *copy, *m_domesticRateCurve);
    m_foreignRateCurve = copy;
    resetCaches();
}

void FXVolSurface::SetFXForwardPointsCurve(const FXForwardPointsCurve& curve) {
    // The engine reads no forward points, so an engine-form surface keeps its engine.
    m_fxForwardPointsCurve = boost::make_shared<const FXForwardPointsCurve>(curve);
    resetCaches();
}

void FXVolSurface::SetVolatilities(const XMatrix& volatilities) {
    // The quote form reads the matrix against its delta strings and pillars: a new shape would
    // pair quotes with the wrong labels.
    if (!m_adapter && (volatilities.cols() != m_volatilities.cols() || volatilities.rows() != m_volatilities.rows()))
        KEZ_FAIL("SetVolatilities: ", volatilities.rows(), " x ", volatilities.cols(),
                 " quotes do not fit a surface of ", m_volatilities.rows(), " pillars x ", m_volatilities.cols(),
                 " delta strings");
    // Built from the argument, not from m_volatilities, which still holds the old quotes; a
    // failure leaves the surface as it was. The shape check above does not cover this form, so the
    // adapter gets the matrix as it comes.
    if (m_adapter) m_adapter = makeAdapter(volatilities, *m_foreignRateCurve, *m_domesticRateCurve);
    m_volatilities = volatilities;
    resetCaches();
}

// Matrix and both curves are parameters so that a setter can try new data before storing it.
// Everything else is read from members and must be set by then. The spot date is m_engineSpotDate,
// as the caller gave it, and not the resolved m_spotDate.
boost::shared_ptr<const VolatilitySurfaceAdapter> FXVolSurface::makeAdapter(const XMatrix& volatilities,
                                                                           const YieldCurve& foreignRateCurve,
                                                                           const YieldCurve& domesticRateCurve) const {
    return boost::make_shared<const VolatilitySurfaceAdapter>(
        m_referenceDate, m_spot, m_tenors, m_deltaStrings, volatilities, foreignRateCurve, domesticRateCurve,
        m_calendar, m_dateAdjusterRule, m_engineDeltaType, m_smileInterp, *m_fxForwardPointsCurve, m_premiumAdjusted,
        m_engineATMFwd, m_engineSpotDate, m_calculatedTarget, m_engineTimeInterpolation);
}

} // namespace kez
