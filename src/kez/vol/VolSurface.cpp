/*
 * Holds option quotes by expiry and strike and answers volatilities from them. The constructors
 * store the quotes and index them by distinct expiry; an expiry's smile is built at its first
 * query, from given volatilities or by implying them from premiums, and is kept in a cache that
 * later queries read without a lock. GetVolatility answers from the date's own smile where that
 * has enough strikes, and otherwise interpolates in time between usable expiries. Smiles carry the
 * rate and forward they were built with, so a method that changes a market input has to clear the
 * cache.
 */
#include "kez/vol/VolSurface.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <stdexcept>

#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/SmileFit.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/math/Interpolation.hpp"
#include "kez/time/Frequency.hpp"

namespace kez {

namespace detail {

// One expiry's smile with what its queries need, built once.
struct VolSmile {
    // Ascending and distinct once buildSmile is done; vols[i] is the mean volatility of the quotes
    // at strikes[i].
    std::vector<double> strikes;
    std::vector<double> vols;
    double time = 0.0;
    // Rate and forward stay 0 when the volatilities were given and the smile kind is not a fitted
    // one, as nothing reads them then.
    double rate = 0.0;
    double forward = 0.0;
    // A forward that could not be found; raised by the queries that need it.
    std::exception_ptr forwardError;
    // Answers what the slopes below do not cover: the end strikes, points beyond them, spline
    // smiles and smiles with a single strike.
    Interpolation<double, double, double> interpolator;
    // Linear smiles: slope of each segment, formed as the interpolator forms it, so that a point
    // between the strikes is answered here with the interpolator's bits.
    bool linear = false;
    std::vector<double> slopes;
    // Result of the fit, read by smileValue as five numbers for SVI and four for SABR; empty when
    // no fit was run or the fit failed.
    std::vector<double> parameters;
    // A failed fit is kept here instead of thrown, so that GetSmile can still return the points;
    // smileValue raises it.
    std::exception_ptr fitError;
};

VolSmileCache::VolSmileCache() = default;
// Copies nothing, because the slots point to smiles that the source owns. The new cache has to be
// sized with reset before a slot is read.
VolSmileCache::VolSmileCache(const VolSmileCache&) {}
// Takes nothing from the other cache: it drops its own smiles and keeps its own slot count.
VolSmileCache& VolSmileCache::operator=(const VolSmileCache&) {
    clear();
    return *this;
}
VolSmileCache::~VolSmileCache() = default;

// Makes expiryCount empty slots and frees the smiles and node list held so far. Pointers and
// references handed out by smileAt and usableNodes dangle afterwards, and no lock is taken, so no
// other thread may be querying the surface meanwhile.
void VolSmileCache::reset(std::size_t expiryCount) {
    count = expiryCount;
    slots.reset(new std::atomic<const VolSmile*>[expiryCount]);
    for (std::size_t i = 0; i < expiryCount; ++i) slots[i].store(nullptr, std::memory_order_relaxed);
    owned.clear();
    nodes.store(nullptr, std::memory_order_relaxed);
    ownedNodes.reset();
}

// For a change of market data with the expiries unchanged: each smile is built again at its next
// query.
void VolSmileCache::clear() { reset(count); }

} // namespace detail

namespace {

constexpr const char* kVolSurfaceConstructor = "kez::VolSurface::VolSurface";
constexpr const char* kSkew = "kez::VolSurface::SkewVolatility";
constexpr const char* kSizeText = "Strikes/ExpiryDates/Premiums not same size!";
// The rounding of an option's value at no volatility, as the implied-volatility searches allow it.
constexpr double kVolSurfaceRounding = 8.0 * std::numeric_limits<double>::epsilon();

// A fitted smile that gives no number at a positive strike is a failure, never an answer.
double checkedFormulaValue(double value, double strike) {
    if (!std::isfinite(value)) KEZ_FAIL_IN(kSkew, "the fitted smile gives no volatility at strike ", strike);
    return value;
}

} // namespace

VolSurface::VolSurface() : m_dayCounter(DayCounter::Act365Fixed) { m_cache.reset(0); }

// Spot form: forward type 2 makes forwards from spot, rate curve and dividend. The surface holds
// its own clone of the curve.
VolSurface::VolSurface(const Date& referenceDate, double spot, std::vector<Date> expiryDates,
                       std::vector<int> optionTypes, std::vector<double> strikes, std::vector<double> premiums,
                       const YieldCurve& riskFreeRateCurve, double dividend, int smileInterp,
                       const Calendar& calendar, int dateAdjusterRule, const Date& spotDate,
                       std::vector<double> impVols, int miniStrikeSize, bool usingImpVols)
    : m_referenceDate(referenceDate), m_expiryDates(std::move(expiryDates)), m_optionTypes(std::move(optionTypes)),
      m_strikes(std::move(strikes)), m_premiums(std::move(premiums)), m_miniStrikeSize(miniStrikeSize),
      m_riskFreeRateCurve(riskFreeRateCurve.Clone()), m_hasRiskFreeRateCurve(true), m_calendar(calendar),
      m_dateAdjusterRule(dateAdjusterRule), m_smileInterp(smileInterp), m_spotDate(spotDate), m_dividend(dividend),
      m_spot(spot), m_forwardType(2), m_dayCounter(DayCounter::Act365Fixed) {
    finishConstruction(impVols, usingImpVols, false);
}

// Flat-rate form with forwards from a curve (forward type 3). The spot of -1 means none, which
// keeps forwardAt from falling back on it until SetSpot supplies one.
VolSurface::VolSurface(const Date& referenceDate, std::vector<Date> expiryDates, std::vector<int> optionTypes,
                       std::vector<double> strikes, std::vector<double> premiums, double riskFreeRate,
                       const ForwardCurve& forwardCurve, int smileInterp, const Calendar& calendar,
                       int dateAdjusterRule, const Date& spotDate, std::vector<double> impVols, int miniStrikeSize,
                       bool usingImpVols)
    : m_referenceDate(referenceDate), m_expiryDates(std::move(expiryDates)), m_optionTypes(std::move(optionTypes)),
      m_strikes(std::move(strikes)), m_premiums(std::move(premiums)), m_miniStrikeSize(miniStrikeSize),
      m_hasRiskFreeRateCurve(false), m_riskFreeRate(riskFreeRate), m_calendar(calendar),
      m_dateAdjusterRule(dateAdjusterRule), m_smileInterp(smileInterp), m_forwardCurve(forwardCurve),
      m_spotDate(spotDate), m_dividend(0.0), m_spot(-1.0), m_forwardType(3), m_dayCounter(DayCounter::Act365Fixed) {
    finishConstruction(impVols, usingImpVols, false);
}

VolSurface::VolSurface(const Date& referenceDate, std::vector<Date> expiryDates, std::vector<int> optionTypes,
                       std::vector<double> strikes, std::vector<double> premiums, const YieldCurve& riskFreeRateCurve,
                       const ForwardCurve& forwardCurve, int smileInterp, const Calendar& calendar,
                       int dateAdjusterRule, const Date& spotDate, std::vector<double> impVols, int miniStrikeSize,
                       bool usingImpVols)
    : m_referenceDate(referenceDate), m_expiryDates(std::move(expiryDates)), m_optionTypes(std::move(optionTypes)),
      m_strikes(std::move(strikes)), m_premiums(std::move(premiums)), m_miniStrikeSize(miniStrikeSize),
      m_riskFreeRateCurve(riskFreeRateCurve.Clone()), m_hasRiskFreeRateCurve(true), m_riskFreeRate(0.0),
      m_calendar(calendar), m_dateAdjusterRule(dateAdjusterRule), m_smileInterp(smileInterp),
      m_forwardCurve(forwardCurve), m_spotDate(spotDate), m_dividend(0.0), m_spot(-1.0), m_forwardType(3),
      m_dayCounter(DayCounter::Act365Fixed) {
    // The final true makes the given volatilities count whenever there is one per quote, whatever
    // usingImpVols says.
    finishConstruction(impVols, usingImpVols, true);
}

// Lists the members by hand because the cache must not be copied; a new member has to be added
// here and in the assignment operator. The rate curve is shared with the source, not cloned, and
// SetRiskFreeRateCurve swaps the pointer, so a new curve on one surface leaves the other alone.
VolSurface::VolSurface(const VolSurface& other)
    : m_referenceDate(other.m_referenceDate), m_expiryDates(other.m_expiryDates),
      m_optionTypes(other.m_optionTypes), m_strikes(other.m_strikes), m_premiums(other.m_premiums),
      m_impVols(other.m_impVols), m_usingImpVols(other.m_usingImpVols),
      m_parallelVolMultiplier(other.m_parallelVolMultiplier), m_miniStrikeSize(other.m_miniStrikeSize),
      m_riskFreeRateCurve(other.m_riskFreeRateCurve), m_hasRiskFreeRateCurve(other.m_hasRiskFreeRateCurve),
      m_riskFreeRate(other.m_riskFreeRate), m_calendar(other.m_calendar),
      m_dateAdjusterRule(other.m_dateAdjusterRule), m_smileInterp(other.m_smileInterp),
      m_forwardCurve(other.m_forwardCurve), m_spotDate(other.m_spotDate), m_dividend(other.m_dividend),
      m_spot(other.m_spot), m_forwardType(other.m_forwardType), m_deliveryDates(other.m_deliveryDates),
      m_dayCounter(other.m_dayCounter), m_distinctExpiries(other.m_distinctExpiries),
      m_expiryDays(other.m_expiryDays), m_quotesOfExpiry(other.m_quotesOfExpiry) {
    // Gives the copy one empty slot per copied expiry; smileAt indexes the slots by expiry.
    m_cache.reset(m_distinctExpiries.size());
}

VolSurface& VolSurface::operator=(const VolSurface& other) {
    // Leaving early on self-assignment also keeps the smiles already built.
    if (this == &other) return *this;
    m_referenceDate = other.m_referenceDate;
    m_expiryDates = other.m_expiryDates;
    m_optionTypes = other.m_optionTypes;
    m_strikes = other.m_strikes;
    m_premiums = other.m_premiums;
    m_impVols = other.m_impVols;
    m_usingImpVols = other.m_usingImpVols;
    m_parallelVolMultiplier = other.m_parallelVolMultiplier;
    m_miniStrikeSize = other.m_miniStrikeSize;
    m_riskFreeRateCurve = other.m_riskFreeRateCurve;
    m_hasRiskFreeRateCurve = other.m_hasRiskFreeRateCurve;
    m_riskFreeRate = other.m_riskFreeRate;
    m_calendar = other.m_calendar;
    m_dateAdjusterRule = other.m_dateAdjusterRule;
    m_smileInterp = other.m_smileInterp;
    m_forwardCurve = other.m_forwardCurve;
    m_spotDate = other.m_spotDate;
    m_dividend = other.m_dividend;
    m_spot = other.m_spot;
    m_forwardType = other.m_forwardType;
    m_deliveryDates = other.m_deliveryDates;
    m_dayCounter = other.m_dayCounter;
    m_distinctExpiries = other.m_distinctExpiries;
    m_expiryDays = other.m_expiryDays;
    m_quotesOfExpiry = other.m_quotesOfExpiry;
    // Uses reset and not clear, because clear would keep the slot count of the expiries just
    // replaced.
    m_cache.reset(m_distinctExpiries.size());
    return *this;
}

VolSurface::~VolSurface() = default;

boost::shared_ptr<VolSurface> VolSurface::Clone() const { return boost::shared_ptr<VolSurface>(new VolSurface(*this)); }

// Shared end of the quote constructors: chooses between volatilities and premiums, checks the
// lists, then derives delivery dates and the expiry index. Volatilities count only with one per
// quote. A list of another length is stored but not used, and the premiums must then match: ten
// quotes with an empty volatility list need ten premiums.
void VolSurface::finishConstruction(const std::vector<double>& impVols, bool usingImpVols, bool combined) {
    m_parallelVolMultiplier = 1.0;
    const std::size_t e = m_expiryDates.size();
    m_impVols = impVols;
    if (impVols.size() == e)
        m_usingImpVols = combined ? true : usingImpVols;
    else
        m_usingImpVols = false;
    // Every list read by quote index must have one entry per expiry.
    const std::size_t values = m_usingImpVols ? m_impVols.size() : m_premiums.size();
    // Only the list that drives the smiles is measured, so a surface quoted in volatilities may
    // come without premiums.
    if (m_strikes.size() != e || m_optionTypes.size() != e || values != e) KEZ_FAIL_IN(kVolSurfaceConstructor, kSizeText);
    // A NaN has no place in an ordering, and the sorts in buildSmile, Strikes and findExpiryDates
    // rely on one.
    for (std::size_t i = 0; i < e; ++i)
        if (!std::isfinite(m_strikes[i]))
            KEZ_FAIL_IN(kVolSurfaceConstructor, "strike of quote ", i, " is not a finite number");
    m_deliveryDates.clear();
    m_deliveryDates.reserve(e);
    // One delivery date per quote, in quote order and with repeats; ForwardRates answers in that
    // same order.
    for (const Date& expiry : m_expiryDates) m_deliveryDates.push_back(m_calendar.ValueDate(expiry, true, ""));
    indexExpiries();
}

// Builds parallel lists over the distinct expiries in ascending order: date, serial number and the
// quotes that belong to it. Quotes on expiries B, A, B, with A the earlier, give the entries A and
// B with the quote lists {1} and {0, 2}.
void VolSurface::indexExpiries() {
    m_distinctExpiries = m_expiryDates;
    std::sort(m_distinctExpiries.begin(), m_distinctExpiries.end());
    m_distinctExpiries.erase(std::unique(m_distinctExpiries.begin(), m_distinctExpiries.end()),
                             m_distinctExpiries.end());
    m_expiryDays.clear();
    for (const Date& d : m_distinctExpiries) m_expiryDays.push_back(d.SerialNumber());
    m_quotesOfExpiry.assign(m_distinctExpiries.size(), {});
    // Runs after m_expiryDays is filled because expiryIndex searches that list. Each quote's date
    // is in it, so the -1 for an unknown date cannot occur and the cast holds.
    for (std::size_t q = 0; q < m_expiryDates.size(); ++q)
        m_quotesOfExpiry[static_cast<std::size_t>(expiryIndex(m_expiryDates[q]))].push_back(q);
    m_cache.reset(m_distinctExpiries.size());
}

// Position of a date among the distinct expiries, or -1 when it is none of them; callers must test
// for that before using it as an index. The search lands on the next expiry for a date in between,
// hence the comparison for equality.
long VolSurface::expiryIndex(const Date& date) const {
    const std::int32_t serial = date.SerialNumber();
    const auto it = std::lower_bound(m_expiryDays.begin(), m_expiryDays.end(), serial);
    if (it == m_expiryDays.end() || *it != serial) return -1;
    return static_cast<long>(it - m_expiryDays.begin());
}

// A zero, negative or NaN spot changes nothing and returns 0. An accepted spot drops the smiles,
// since those implied from premiums or fitted to a forward may hold the old one.
double VolSurface::SetSpot(double spot) {
    if (!(spot > 0.0)) return 0.0;
    m_spot = spot;
    m_cache.clear();
    return spot;
}

bool VolSurface::SmileMovesWithSpot() const {
    // Smiles use a forward when they are implied from premiums or fitted by SVI (1) or SABR (4).
    // buildSmile decides by the same test, and the two must stay alike.
    const bool readsForward = !m_usingImpVols || m_smileInterp == 1 || m_smileInterp == 4;
    // A forward curve that gives no level falls back to the spot, so only a surface with one is
    // spot-free.
    return readsForward && (m_forwardType == 2 || m_forwardCurve.size() == 0);
}

// Null on a flat-rate surface. Otherwise a clone, because a change to the surface's own curve
// would pass by the cached smiles.
boost::shared_ptr<YieldCurve> VolSurface::GetRiskFreeRateCurve() const {
    if (!m_hasRiskFreeRateCurve || !m_riskFreeRateCurve) return boost::shared_ptr<YieldCurve>();
    return m_riskFreeRateCurve->Clone();
}

boost::shared_ptr<ForwardCurve> VolSurface::GetForwardCurve() const {
    if (m_forwardCurve.size() == 0) return boost::shared_ptr<ForwardCurve>();
    return boost::shared_ptr<ForwardCurve>(new ForwardCurve(m_forwardCurve));
}

// Also turns a flat-rate surface into one with a curve, as rateAt prefers the curve from then on.
// Cached smiles were built with the old rates and have to go.
void VolSurface::SetRiskFreeRateCurve(const YieldCurve& curve) {
    m_riskFreeRateCurve = curve.Clone();
    m_hasRiskFreeRateCurve = true;
    m_cache.clear();
}

// The curve is asked for a continuously compounded rate, because forwardAt and buildSmile put the
// result into exp(rate * time).
double VolSurface::rateAt(const Date& date) const {
    if (m_hasRiskFreeRateCurve && m_riskFreeRateCurve)
        return m_riskFreeRateCurve->ZeroRate(date, DayCounter(DayCounter::NONE), true, Continuous);
    return m_riskFreeRate;
}

// Type 2 grows the spot at rate less dividend: 100 at 3% and 1% over one year gives 100 *
// exp(0.02), about 102.02. Otherwise the rate is not used: the forward curve is asked first, then
// the spot stands in, and with neither the call fails.
double VolSurface::forwardAt(const Date& date, double rate) const {
    const double t = m_dayCounter.YearFraction(m_referenceDate, date);
    if (m_forwardType == 2) return m_spot * std::exp(t * (rate - m_dividend));
    double forward = 0.0;
    bool found = false;
    // A curve that throws is treated like one that gives zero, a negative number or NaN, so that
    // the spot still gets its turn.
    try {
        forward = m_forwardCurve.ForwardRate(date);
        found = std::isfinite(forward) && forward > 0.0;
    } catch (...) {
        found = false;
    }
    if (found) return forward;
    if (m_spot > 0.0) return m_spot;
    KEZ_FAIL_IN("kez::VolSurface::GetForward", "no positive forward at ", date.ToString("-"),
                ": the forward curve gives none and the surface has no spot");
}

// A date that is not yet a value date is first moved by the calendar. The rate is read only where
// the forward is made from it, so a forward-curve surface does not consult its rate curve here.
double VolSurface::GetForward(const Date& date, bool isValueDate) const {
    const Date d = isValueDate ? date : m_calendar.ValueDate(date, true, "");
    const double r = m_forwardType == 2 ? rateAt(d) : 0.0;
    return forwardAt(d, r);
}

double VolSurface::GetRiskFreeRate(const Date& date, bool isValueDate) const {
    // A flat rate is the same on all dates, so the calendar is not needed.
    if (!m_hasRiskFreeRateCurve) return m_riskFreeRate;
    const Date d = isValueDate ? date : m_calendar.ValueDate(date, true, "");
    return rateAt(d);
}

// One entry per quote, not per distinct expiry. The curve is read directly, without the spot
// fallback of forwardAt, so an exception from it reaches the caller.
std::vector<double> VolSurface::ForwardRates() const {
    std::vector<double> out;
    out.reserve(m_deliveryDates.size());
    for (const Date& d : m_deliveryDates) out.push_back(m_forwardCurve.ForwardRate(d));
    return out;
}

std::vector<Date> VolSurface::ExpiryDates() const { return m_distinctExpiries; }

std::vector<double> VolSurface::ExpiryTimes() const {
    std::vector<double> out;
    for (const Date& d : m_distinctExpiries) out.push_back(m_dayCounter.YearFraction(m_referenceDate, d));
    return out;
}

// The distinct strikes over all expiries together, ascending; a single expiry need not have a
// quote at each of them.
std::vector<double> VolSurface::Strikes() const {
    std::vector<double> out(m_strikes);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Hands the inputs back in the shape of one of the constructors: type 0 is spot and dividend, 1 is
// rate curve with forward curve, 2 is flat rate with forward curve. The curves are copies, so the
// data stands apart from the surface.
VolSurfaceConstructionData VolSurface::GetConstructionData() const {
    VolSurfaceConstructionData data;
    data.referenceDate = m_referenceDate;
    data.expiryDates = m_expiryDates;
    data.optionTypes = m_optionTypes;
    data.strikes = m_strikes;
    data.premiums = m_premiums;
    data.impVols = m_impVols;
    data.usingImpVols = m_usingImpVols;
    data.miniStrikeSize = m_miniStrikeSize;
    data.smileInterp = m_smileInterp;
    data.calendar = m_calendar;
    data.dateAdjusterRule = m_dateAdjusterRule;
    data.spotDate = m_spotDate;
    const bool hasForwardCurve = m_forwardCurve.size() > 0;
    const bool hasCurve = m_hasRiskFreeRateCurve && m_riskFreeRateCurve;
    // With false only the type is set, and the market fields keep the defaults of the data object.
    auto spotForm = [&](bool withValues) {
        data.constructionType = 0;
        if (withValues) {
            data.spot = m_spot;
            data.dividend = m_dividend;
            if (hasCurve) data.riskFreeRateCurve = m_riskFreeRateCurve->Clone();
        }
    };
    // Dereferences the rate curve, so it may be called only where hasCurve holds.
    auto curveForm = [&] {
        data.constructionType = 1;
        data.riskFreeRateCurve = m_riskFreeRateCurve->Clone();
        data.forwardCurve.reset(new ForwardCurve(m_forwardCurve));
    };
    auto rateForm = [&] {
        data.constructionType = 2;
        data.riskFreeRate = m_riskFreeRate;
        if (hasForwardCurve) data.forwardCurve.reset(new ForwardCurve(m_forwardCurve));
    };
    // The first three branches match the form the surface was built in; the later ones go by what
    // is there. A forward-curve surface whose curve is empty ends in the spot form once SetSpot
    // has given it a spot.
    if (m_forwardType == 2 && m_spot > 0.0 && m_dividend >= 0.0) {
        spotForm(true);
    } else if (m_forwardType == 3 && hasForwardCurve && hasCurve) {
        curveForm();
    } else if (m_forwardType == 3 && hasForwardCurve && !m_hasRiskFreeRateCurve) {
        rateForm();
    } else if (m_spot > 0.0 && m_dividend >= 0.0) {
        spotForm(true);
    } else if (hasCurve && hasForwardCurve) {
        curveForm();
    } else if (!hasForwardCurve) {
        spotForm(false);
    } else {
        rateForm();
    }
    return data;
}

// Builds one expiry's smile: time, rate and forward first, then a point per usable quote, then the
// merging of equal strikes, and last the interpolator, slopes and fit. smileAt calls it with the
// cache lock held, so it must not call smileAt or usableNodes, which take the same lock.
std::unique_ptr<detail::VolSmile> VolSurface::buildSmile(std::size_t index) const {
    std::unique_ptr<detail::VolSmile> smile(new detail::VolSmile());
    const Date& expiry = m_distinctExpiries[index];
    smile->time = m_dayCounter.YearFraction(m_referenceDate, expiry);
    const bool needForward = !m_usingImpVols || m_smileInterp == 1 || m_smileInterp == 4;
    if (needForward) {
        if (m_usingImpVols) {
            // With given volatilities the forward serves only the fit, so its failure is stored
            // and GetSmile can still return the points.
            try {
                smile->rate = rateAt(expiry);
                smile->forward = forwardAt(expiry, smile->rate);
                if (!(smile->forward > 0.0) || !std::isfinite(smile->forward))
                    KEZ_FAIL_IN(kSkew, "no positive forward at ", expiry.ToString("-"), " for the smile fit (",
                                smile->forward, ")");
            } catch (...) {
                smile->forwardError = std::current_exception();
            }
        } else {
            // Premiums give no volatility without a forward, so a failure here leaves the method
            // and no smile is cached.
            smile->rate = rateAt(expiry);
            smile->forward = forwardAt(expiry, smile->rate);
        }
    }
    std::vector<std::pair<double, double>> points;
    for (std::size_t q : m_quotesOfExpiry[index]) {
        const double strike = m_strikes[q];
        if (m_usingImpVols) {
            points.emplace_back(strike, m_impVols[q]);
            continue;
        }
        const double premium = m_premiums[q];
        if (!std::isfinite(premium))
            KEZ_FAIL_IN("kez::VolSurface::GetSmile", "premium of quote ", q, " (expiry ", expiry.ToString("-"),
                        ", strike ", strike, ") is not a finite number");
        double vol;
        if (m_forwardType == 3) {
            // A premium at the value of no volatility (a deep quote settled at its intrinsic value),
            // to within that value's rounding, implies no volatility: the quote is left out.
            const double w = m_optionTypes[q] == 0 ? 1.0 : -1.0;
            // w is 1 for option type 0 and -1 otherwise, which makes the intrinsic value the
            // discounted gap between forward and strike on the paying side. Forward 100, strike 90
            // and a zero rate give 10, with a band of about 3.4e-13 around it.
            const double df = std::exp(-smile->rate * smile->time);
            const double intrinsicValue = df * std::max(w * (smile->forward - strike), 0.0);
            // Out of the money the intrinsic value is exactly 0 and so is the band, so only a
            // premium of exactly 0 is dropped.
            const double band = intrinsicValue > 0.0 ? kVolSurfaceRounding * df * (smile->forward + strike) : 0.0;
            if (std::fabs(premium - intrinsicValue) <= band) continue;
            vol = BSVanilla::VolImpliedFromFutureOptPrice(m_optionTypes[q], strike, smile->forward, smile->rate,
                                                          smile->time, premium, 0.0001);
        } else {
            // A premium outside the prices the search interval spans has no volatility: the quote
            // is left out of the smile, as the search's own refusal would leave it.
            const int type = m_optionTypes[q];
            // The prices at volatilities 1e-10 and 2.0 bound what the search can reach. The same
            // two numbers are passed to the search below and must change together with these.
            const BSVanilla atLow(type, strike, 1e-10, smile->time, smile->time, smile->rate, m_dividend, m_spot);
            const double low = atLow.Price();
            const double high =
                BSVanilla(type, strike, 2.0, smile->time, smile->time, smile->rate, m_dividend, m_spot).Price();
            // A premium at the value of no volatility (to within its rounding) implies none either.
            const double lowEnd =
                low > 0.0 ? low + kVolSurfaceRounding * std::exp(-smile->rate * smile->time) * (atLow.Forward() + strike)
                          : low;
            // The product is positive when the premium lies outside the two prices. With 4 and 30,
            // a premium of 3 gives 27 and is dropped, while 10 gives -120 and stays. The negation
            // also drops the quote when a bound is NaN.
            if (!((premium - low) * (premium - high) <= 0.0) || premium <= lowEnd) continue;
            vol = BSVanilla::VolImpliedFromPrice(type, m_spot, smile->time, smile->time, strike, m_dividend,
                                                 smile->rate, premium, 2.0, 1e-10, 100);
        }
        // An answer of exactly -1 is taken as no volatility found, and the quote is left out
        // without an error.
        if (vol == -1.0) continue;
        if (!std::isfinite(vol))
            KEZ_FAIL_IN("kez::VolSurface::GetSmile", "no implied volatility for quote ", q, " (expiry ",
                        expiry.ToString("-"), ", strike ", strike, ", premium ", premium, ")");
        points.emplace_back(strike, vol);
    }
    // Compares strikes only and keeps quotes of equal strike in their original order, so the sums
    // below are added in a fixed order and round the same way at each rebuild.
    std::stable_sort(points.begin(), points.end(),
                     [](const std::pair<double, double>& a, const std::pair<double, double>& b) {
                         return a.first < b.first;
                     });
    for (std::size_t i = 0; i < points.size();) {
        // Takes the run of equal strikes from i to j as one point with their mean: two quotes at
        // 90 with 0.20 and 0.22 give 0.21. Left apart they would make a slope that divides by
        // zero.
        std::size_t j = i;
        double sum = 0.0;
        while (j < points.size() && points[j].first == points[i].first) sum += points[j++].second;
        smile->strikes.push_back(points[i].first);
        smile->vols.push_back(sum / static_cast<double>(j - i));
        i = j;
    }
    const std::size_t n = smile->strikes.size();
    // A spline needs three strikes; with fewer, kind 2 is interpolated like the others.
    const bool spline = m_smileInterp == 2 && n >= 3;
    smile->interpolator = Interpolation<double, double, double>(
        smile->strikes, smile->vols, static_cast<InterpolationMethod>(spline ? 6 : 2),
        static_cast<ExtrapolationMethod>(spline ? 1 : 2));
    smile->linear = !spline && n >= 2;
    if (smile->linear)
        for (std::size_t i = 0; i + 1 < n; ++i)
            smile->slopes.push_back((smile->vols[i + 1] - smile->vols[i]) /
                                    (smile->strikes[i + 1] - smile->strikes[i]));
    // Fewer than three strikes are interpolated in smileValue and need no fit. Smiles with three
    // or more but fewer than m_miniStrikeSize get none either; SkewVolatility,
    // volatilityBeforeCheck and usableNodes turn them away, so smileValue does not meet their
    // empty parameters.
    if ((m_smileInterp == 1 || m_smileInterp == 4) && n >= 3 && static_cast<long>(n) >= m_miniStrikeSize &&
        !smile->forwardError) {
        try {
            if (m_smileInterp == 1)
                smile->parameters =
                    SVIFit(smile->time, smile->forward, smile->strikes, smile->vols, {0.045, 0.1, 0.55, 0.00001, 0.015});
            else
                smile->parameters =
                    SABRFit(smile->time, smile->forward, smile->strikes, smile->vols, {0.045, 0.1, 0.55, 0.00001});
        } catch (...) {
            smile->fitError = std::current_exception();
        }
    }
    return smile;
}

// Returns the smile of a distinct expiry and builds it at first use; the index must come from
// expiryIndex or usableNodes, or lie below the number of distinct expiries. The acquire load pairs
// with the release store below, so a thread that sees the pointer also sees the finished smile.
// The pointer lives until the cache is reset.
const detail::VolSmile* VolSurface::smileAt(std::size_t index) const {
    const detail::VolSmile* smile = m_cache.slots[index].load(std::memory_order_acquire);
    if (smile) return smile;
    std::lock_guard<std::mutex> lock(m_cache.mutex);
    // Another thread may have built this smile while this one waited for the lock. The mutex
    // already orders the two, so a relaxed load is enough.
    smile = m_cache.slots[index].load(std::memory_order_relaxed);
    if (smile) return smile;
    // The smile sits behind its own pointer, so growth of the list does not move it and addresses
    // already published stay valid. If the build throws, the slot stays null and the next query
    // tries again.
    m_cache.owned.push_back(buildSmile(index));
    smile = m_cache.owned.back().get();
    m_cache.slots[index].store(smile, std::memory_order_release);
    return smile;
}

// Indices, in date order, of the expiries with enough strikes to interpolate between. The first
// call builds the smile of each expiry, so a quote that fails at one expiry is reported to a query
// that asked about another date.
const std::vector<std::size_t>& VolSurface::usableNodes() const {
    if (const std::vector<std::size_t>* nodes = m_cache.nodes.load(std::memory_order_acquire)) return *nodes;
    // Smiles first (each takes the lock itself), then the list under the lock.
    const std::size_t least = static_cast<std::size_t>(std::max(m_miniStrikeSize, 1));
    std::unique_ptr<std::vector<std::size_t>> nodes(new std::vector<std::size_t>());
    for (std::size_t i = 0; i < m_distinctExpiries.size(); ++i)
        if (smileAt(i)->strikes.size() >= least) nodes->push_back(i);
    std::lock_guard<std::mutex> lock(m_cache.mutex);
    // Two threads can each have made a list. The first one published stays and the second is
    // discarded, because references to the first may already be in use.
    if (const std::vector<std::size_t>* existing = m_cache.nodes.load(std::memory_order_relaxed)) return *existing;
    m_cache.ownedNodes = std::move(nodes);
    m_cache.nodes.store(m_cache.ownedNodes.get(), std::memory_order_release);
    return *m_cache.ownedNodes;
}

// Value of one smile at a strike, without the parallel multiplier. Kinds 0 and 2, and smiles of
// fewer than three strikes whatever the kind, are interpolated; 1 uses SVI, 4 uses SABR, and the
// rest fail.
double VolSurface::smileValue(const detail::VolSmile& smile, double strike) const {
    const std::size_t n = smile.strikes.size();
    // A NaN strike is answered with NaN on each smile kind, before the positive-strike test could
    // turn it into an error.
    if (std::isnan(strike)) return strike;
    if (m_smileInterp == 0 || n < 3 || m_smileInterp == 2) {
        // Both bounds are strict, so a segment with a strike on either side exists. The end
        // strikes and points beyond them go to the interpolator and its extrapolation.
        if (smile.linear && strike > smile.strikes.front() && strike < smile.strikes.back()) {
            // The last strike at or below the point, by halving without branches (queries that
            // alternate between segments would defeat the branch predictor of a binary search).
            const double* xs = smile.strikes.data();
            const double* base = xs;
            std::size_t length = n;
            // Keeps base at or below the point while the range halves. For 95 among 80, 90, 100,
            // 110: 100 is too high, so base stays and two strikes remain; 90 fits, so base moves
            // there and the segment index is 1.
            while (length > 1) {
                const std::size_t half = length / 2;
                base = base[half] <= strike ? base + half : base;
                length -= half;
            }
            const std::size_t i = static_cast<std::size_t>(base - xs);
            return smile.vols[i] + smile.slopes[i] * (strike - xs[i]);
        }
        return smile.interpolator.Interpolate(strike);
    }
    if ((m_smileInterp == 1 || m_smileInterp == 4) && !(strike > 0.0))
        KEZ_FAIL_IN(kSkew, "strike ", strike, " must be positive on an SVI or SABR smile");
    switch (m_smileInterp) {
    case 1:
        // The forward error comes first: with it set no fit was tried, so fitError is empty too
        // and the parameters read below would not exist.
        if (smile.forwardError) std::rethrow_exception(smile.forwardError);
        if (smile.fitError) std::rethrow_exception(smile.fitError);
        return checkedFormulaValue(SVIFormula(strike, smile.forward, smile.time, smile.parameters[0],
                                              smile.parameters[1], smile.parameters[2], smile.parameters[3],
                                              smile.parameters[4]),
                                   strike);
    case 4:
        if (smile.forwardError) std::rethrow_exception(smile.forwardError);
        if (smile.fitError) std::rethrow_exception(smile.fitError);
        return checkedFormulaValue(SABRFormula(strike, smile.forward, smile.time, smile.parameters[0],
                                               smile.parameters[1], smile.parameters[2], smile.parameters[3]),
                                   strike);
    case 3:
        KEZ_FAIL_IN(kSkew, "No support for VannaVolga!");
    default:
        KEZ_FAIL_IN(kSkew, "Wrong type smile interpolation!");
    }
}

// Returns the averaged quote points, not the fitted curve, and without the parallel multiplier. An
// unknown expiry gives two empty lists; an expiry below m_miniStrikeSize is still answered. The
// lists are copies and outlast a cache reset.
std::pair<std::vector<double>, std::vector<double>> VolSurface::GetSmile(const Date& expiry) const {
    const long index = expiryIndex(expiry);
    if (index < 0) return {};
    const detail::VolSmile* smile = smileAt(static_cast<std::size_t>(index));
    return {smile->strikes, smile->vols};
}

// Answers on listed expiries only, without time interpolation or multiplier. An unknown date or
// too few strikes gives -1, which callers must tell apart from a volatility.
double VolSurface::SkewVolatility(double strike, const Date& expiry) const {
    const long index = expiryIndex(expiry);
    if (index < 0) return -1.0;
    const detail::VolSmile& smile = *smileAt(static_cast<std::size_t>(index));
    if (static_cast<long>(smile.strikes.size()) < m_miniStrikeSize) return -1.0;
    return smileValue(smile, strike);
}

// Counts the distinct strikes quoted, without building smiles. An expiry whose premiums imply no
// volatility therefore still counts here, though usableNodes may leave it out.
std::vector<Date> VolSurface::findExpiryDates(int minimum) const {
    const std::size_t least = static_cast<std::size_t>(std::max(minimum, 1));
    std::vector<Date> out;
    std::vector<double> strikes;
    for (std::size_t i = 0; i < m_distinctExpiries.size(); ++i) {
        strikes.clear();
        for (std::size_t q : m_quotesOfExpiry[i]) strikes.push_back(m_strikes[q]);
        std::sort(strikes.begin(), strikes.end());
        // Only the length of the distinct part is needed, so the rest is not erased: 90, 90, 100
        // counts as two.
        const std::size_t distinct =
            static_cast<std::size_t>(std::unique(strikes.begin(), strikes.end()) - strikes.begin());
        if (distinct >= least) out.push_back(m_distinctExpiries[i]);
    }
    return out;
}

namespace {

// A linear smile continued beyond its end strikes can fall below zero; that is no volatility.
double checkedSurfaceVolatility(double vol, double strike, const Date& date) {
    // NaN is not below zero and passes, so a NaN strike is answered with NaN and not with this
    // error.
    if (vol < 0.0)
        KEZ_FAIL_IN("kez::VolSurface::GetVolatility", "the smile continued to strike ", strike, " at ",
                    date.ToString("-"), " gives the negative volatility ", vol);
    return vol;
}

} // namespace

// The unnamed last argument has no effect. The sign is tested on the final number, after time
// interpolation and multiplier, not on each smile.
double VolSurface::GetVolatility(double strike, const Date& date, double) const {
    return checkedSurfaceVolatility(volatilityBeforeCheck(strike, date), strike, date);
}

// A date that is an expiry with enough strikes is answered from its own smile. One with too few is
// treated like a date between expiries and gets its value from the usable neighbours.
double VolSurface::volatilityBeforeCheck(double strike, const Date& date) const {
    const long index = expiryIndex(date);
    if (index >= 0) {
        const detail::VolSmile& smile = *smileAt(static_cast<std::size_t>(index));
        if (static_cast<long>(smile.strikes.size()) >= m_miniStrikeSize)
            return smileValue(smile, strike) * m_parallelVolMultiplier;
    }
    const std::vector<std::size_t>& nodes = usableNodes();
    if (nodes.empty()) {
        // The spot is formatted apart so that the message shows it with six decimals; snprintf
        // cuts a number too long for the buffer.
        char spot[64];
        std::snprintf(spot, sizeof spot, "%f", m_spot);
        throw std::runtime_error(detail::concat(
            "VolSurface::GetVolatility: no expiries with enough strikes for time interpolation (miniStrikeSize=",
            m_miniStrikeSize, ", m_expiryDates.size=", m_expiryDates.size(), ", m_spot=", spot,
            ", refDate=", m_referenceDate.ToString("-"), ", requestedExpiry=", date.ToString("-"),
            "). Check vol surface data / spot / findExpiryDates threshold."));
    }
    const std::int32_t serial = date.SerialNumber();
    // Ends at the first usable expiry after the date. With expiries at days 30, 60 and 90, day 45
    // gives 1, so the neighbours are 30 and 60; 0 means the date lies before the first, and the
    // list size that it lies past the last.
    std::size_t upper = 0;
    while (upper < nodes.size() && m_expiryDays[nodes[upper]] <= serial) ++upper;
    // Flat before the first usable expiry and after the last.
    if (upper == 0)
        return smileValue(*smileAt(nodes.front()), strike) * m_parallelVolMultiplier;
    if (upper == nodes.size())
        return smileValue(*smileAt(nodes.back()), strike) * m_parallelVolMultiplier;
    const std::size_t i0 = nodes[upper - 1], i1 = nodes[upper];
    const double v0 = smileValue(*smileAt(i0), strike);
    const double v1 = smileValue(*smileAt(i1), strike);
    const std::int32_t ref = m_referenceDate.SerialNumber();
    // The times are whole days over 365, all counted from the reference date. The expiry serials
    // strictly ascend, so t1 is greater than t0 and the division below has a nonzero divisor.
    const double t0 = static_cast<double>(m_expiryDays[i0] - ref) / 365.0;
    const double t1 = static_cast<double>(m_expiryDays[i1] - ref) / 365.0;
    const double t = static_cast<double>(serial - ref) / 365.0;
    // Linear in the volatility itself, not in variance: 0.20 at day 30 and 0.26 at day 60 give
    // 0.23 at day 45.
    const double v = t == t0 ? v0 : v0 + (v1 - v0) / (t1 - t0) * (t - t0);
    return v * m_parallelVolMultiplier;
}

// One row per date and one column per strike, in the order given. An empty list stands for the
// surface's own expiries or strikes. A single point that fails raises for the whole grid.
std::vector<std::vector<double>> VolSurface::Volatilities(const std::vector<Date>& dates,
                                                          const std::vector<double>& strikes) const {
    const std::vector<Date> rowDates = dates.empty() ? ExpiryDates() : dates;
    const std::vector<double> columnStrikes = strikes.empty() ? Strikes() : strikes;
    std::vector<std::vector<double>> grid(rowDates.size(), std::vector<double>(columnStrikes.size()));
    for (std::size_t i = 0; i < rowDates.size(); ++i)
        for (std::size_t j = 0; j < columnStrikes.size(); ++j)
            grid[i][j] = GetVolatility(columnStrikes[j], rowDates[i], 0.0);
    return grid;
}

// Turns a relative strike into a level: with reference 100, "5% OTM" gives 95 for a put and 105
// for a call. ATMF, ATMD, OTMF, ITMF, the D forms and text that cannot be read all give -1.
double VolSurface::StrikeFromString(const std::string& text, int isPut, const Date& date, double reference) const {
    const StrikeNotation parsed = ParseStrikeNotation(text);
    // Called only by the notations that need a level, so the forward curve is not asked for text
    // that ends in -1. A positive reference wins; otherwise type 3 reads the forward curve
    // directly, without the spot fallback, and type 2 uses the spot.
    auto level = [&]() -> double {
        if (reference > 0.0) return reference;
        if (m_forwardType == 3) return m_forwardCurve.ForwardRate(date);
        return m_spot;
    };
    if (parsed.notation == "ATM" || parsed.notation == "ATMS") return level();
    const double n = parsed.number;
    if (parsed.notation == "ITM") return isPut ? level() * (1.0 + n / 100.0) : level() * (1.0 - n / 100.0);
    if (parsed.notation == "OTM") return isPut ? level() * (1.0 - n / 100.0) : level() * (1.0 + n / 100.0);
    return -1.0;
}

} // namespace kez
