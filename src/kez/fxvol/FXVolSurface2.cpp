/*
 * Builds an FX volatility surface with bid, ask and mid sides, either from quoted matrices or by
 * crossing two other surfaces, and answers queries for volatilities, strikes, rates, spots and
 * forwards. The constructors that take data go through build, which derives one of three curves
 * (foreign rate, domestic rate, forward points) from the other two, then makes the side surfaces
 * and one ask-minus-bid spread interpolation per delta. Strike queries start from the mid surface
 * and move by half the spread, which a least-recently-used cache behind a shared mutex keeps per
 * expiry and forward. Text helpers at the end turn strike notations into strikes and back.
 */
#include "kez/fxvol/FXVolSurface2.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <regex>
#include <stdexcept>

#include "kez/core/CurveEnumerations.hpp"
#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/QuoteSide.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

namespace detail {

// The mutex cannot be copied, so the members start out default-built and the assignment operator
// then fills in the entries and the clock under the other cache's lock.
SpreadCache::SpreadCache(const SpreadCache& other) { *this = other; }

// Works in two phases: a private copy is made under the other cache's shared lock, then swapped in
// under this cache's exclusive lock. The two locks are not held together, so two threads that
// assign a to b and b to a cannot deadlock.
SpreadCache& SpreadCache::operator=(const SpreadCache& other) {
    if (this == &other) return *this;
    std::unordered_map<Key, std::unique_ptr<Entry>, Hash> copy;
    std::uint64_t clock = 0;
    {
        std::shared_lock<std::shared_mutex> lock(other.m_mutex);
        for (const auto& kv : other.m_entries) {
            // An entry holds an atomic stamp and so has no copy constructor; value and stamp are
            // carried over one by one. Keeping the stamps, and the clock below, preserves the
            // eviction order in the copy.
            std::unique_ptr<Entry> e(new Entry);
            e->value = kv.second->value;
            e->lastUse.store(kv.second->lastUse.load(std::memory_order_relaxed), std::memory_order_relaxed);
            copy.emplace(kv.first, std::move(e));
        }
        clock = other.m_clock.load(std::memory_order_relaxed);
    }
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    // After the swap the old entries sit in the local map, which was declared before this lock and
    // is therefore destroyed after the lock is released. Freeing them does not hold up readers.
    m_entries.swap(copy);
    m_clock.store(clock, std::memory_order_relaxed);
    return *this;
}

SpreadCache::Key SpreadCache::keyOf(std::int32_t days, double forward) {
    // Forwards that print alike with six decimals share an entry.
    const double scaled = std::nearbyint(forward * 1e6);
    // Casting a double that does not fit the integer type is undefined behaviour, so NaN,
    // infinities and magnitudes from 9e18 up (the type ends near 9.22e18) are sent to the smallest
    // integer instead. All such forwards share one entry per day count.
    const std::int64_t micros = std::isfinite(scaled) && std::fabs(scaled) < 9e18
                                    ? static_cast<std::int64_t>(scaled)
                                    : std::numeric_limits<std::int64_t>::min();
    return Key{days, micros};
}

// Stamps the entry as the most recently used one and returns its value. fetch_add yields the old
// clock, so the 1 is added again to get the new reading. Both counters are atomic, which is why
// readers holding just the shared lock may call this; relaxed order is enough because the stamp
// guards no other data.
SpreadCache::Value SpreadCache::touch(const Entry& e) const {
    e.lastUse.store(m_clock.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return e.value;
}

// A miss returns an empty Value. A hit changes the entry's stamp but not the map, so the shared
// lock suffices.
SpreadCache::Value SpreadCache::find(const Key& key) const {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    auto it = m_entries.find(key);
    return it == m_entries.end() ? Value() : touch(*it->second);
}

// The caller must already hold the exclusive lock, since the map is changed here without taking
// one. The key should be absent: emplace keeps an existing entry, yet a full cache would by then
// have given one up.
void SpreadCache::insertLocked(const Key& key, const Value& value) const {
    if (m_entries.size() >= kCapacity) {
        // Eviction is a linear scan for the smallest stamp, that is, the entry whose last use lies
        // furthest back. It costs one pass over the map, and it runs when a new key meets a full
        // cache.
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->second->lastUse.load(std::memory_order_relaxed) <
                oldest->second->lastUse.load(std::memory_order_relaxed))
                oldest = it;
        m_entries.erase(oldest);
    }
    std::unique_ptr<Entry> e(new Entry);
    e->value = value;
    // Called for its side effect: without a fresh stamp the new entry could look like the oldest
    // and be the next to go.
    touch(*e);
    m_entries.emplace(key, std::move(e));
}

std::size_t SpreadCache::size() const {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_entries.size();
}

} // namespace detail

namespace {

const char* const kFXVolSurface2Ctor = "kez::FXVolSurface2::FXVolSurface2";
// Tenors at which ForwardPointsCurve samples a derived curve. They must stay in rising order,
// because that method drops a repeated delivery date by comparing it with the previous one alone.
const char* const kForwardPointsGrid[] = {
    "ON", "TN", "SN",  "1W",  "2W",  "3W",  "4W", "1M", "2M", "3M", "4M", "5M",  "6M",  "7M",
    "8M", "9M", "10M", "11M", "1Y",  "15M", "18M", "21M", "2Y", "27M", "30M", "33M", "3Y", "4Y",
    "5Y", "6Y", "7Y",  "8Y",  "9Y",  "10Y", "12Y", "15Y", "18Y", "20Y", "22Y", "25Y", "30Y"};

// The outer index of the result is the matrix column and the inner one the matrix row. For the
// volatility matrices, with tenors down and deltas across, this gives one vector per delta holding
// a value for each tenor.
std::vector<std::vector<double>> rowsOf(const XMatrix& m) {
    std::vector<std::vector<double>> rows;
    rows.reserve(m.cols());
    for (std::uint64_t c = 0; c < m.cols(); ++c) rows.push_back(m.column(c));
    return rows;
}

// Swaps bid and ask; mid, and a side that is none of the three, come out as mid.
QuoteSide oppositeSide(QuoteSide s) {
    return s == QuoteSide::Bid ? QuoteSide::Ask : s == QuoteSide::Ask ? QuoteSide::Bid : QuoteSide::Mid;
}

const char* quoteSideText(QuoteSide s) { return s == QuoteSide::Bid ? "BID" : s == QuoteSide::Ask ? "ASK" : "MID"; }

// The side text handed on to the curves: upper-cased, so that they read it as the caller meant.
std::string handOn(const std::string& side) { return toUpper(side); }

// Turns a null clone into an exception at once, so that the curves built in build are not handed a
// null calendar.
boost::shared_ptr<Calendar> cloneCalendar(const Calendar& calendar) {
    boost::shared_ptr<Calendar> copy = calendar.Clone();
    if (!copy) throw std::runtime_error("Calendar::Clone returned null");
    return copy;
}

} // namespace

struct FXVolSurface2::Conventions {};

FXVolSurface2::FXVolSurface2() = default;
FXVolSurface2::~FXVolSurface2() = default;

// Member-wise copying makes the copy point to the same side surfaces. These are held as pointers
// to const, and code that needs a changed surface has to put a modified copy in its place, as the
// wing-ratio constructors do.
FXVolSurface2::FXVolSurface2(const FXVolSurface2& other) = default;
FXVolSurface2& FXVolSurface2::operator=(const FXVolSurface2& other) = default;

std::string FXVolSurface2::GetTypeName() const { return "FXVolSurface2"; }

// Takes the volatility of a cross from its two legs by the cosine rule; the correlation term
// changes sign when just one leg is inverted. With 0.10, 0.08 and correlation 0.5, legs facing the
// same way give sqrt(0.0164 - 0.008) = 0.0917, opposed legs sqrt(0.0164 + 0.008) = 0.1562.
double FXVolSurface2::CrossVolatility(double sigma1, double sigma2, double correlation, bool firstLegInverted,
                                      bool secondLegInverted) {
    const double s = firstLegInverted == secondLegInverted ? 1.0 : -1.0;
    const double variance = sigma1 * sigma1 + sigma2 * sigma2 - 2.0 * s * correlation * sigma1 * sigma2;
    // A correlation beyond 1 in size can push the variance below zero: 0.10, 0.10 and 1.2 give
    // 0.02 - 0.024 = -0.004. The result is then NaN, which the caller must expect, as no exception
    // is thrown.
    return variance < 0.0 ? std::numeric_limits<double>::quiet_NaN() : std::sqrt(variance);
}

// ---- construction ------------------------------------------------------------------------------

FXVolSurface2::FXVolSurface2(const Date& referenceDate, const std::vector<Period>& tenors,
                             const std::vector<std::string>& deltaStrings, const XMatrix& bidVolatilities,
                             const XMatrix& askVolatilities, const FXForwardPointsCurve2& fxForwardPointsCurve2,
                             const YieldCurve2& foreignRateCurve2, const YieldCurve2& domesticRateCurve2,
                             std::int32_t calculatedTarget, std::int32_t smileInterpolation,
                             const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
                             const Calendar& calendar, std::int32_t dateAdjusterRule, bool premiumAdjusted,
                             const Date& spotDate, const std::string& pair, std::int32_t unused)
    : m_referenceDate(referenceDate), m_calendar(calendar), m_tenors(tenors), m_pair(pair),
      m_calculatedTarget(calculatedTarget), m_smileInterpolation(smileInterpolation),
      m_dateAdjusterRule(dateAdjusterRule), m_premiumAdjusted(premiumAdjusted), m_deltaTypes(deltaTypes),
      m_atmVolTypes(atmVolTypes), m_timeInterpolation(unused) {
    // This form hands the per-tenor delta and ATM type vectors to the surfaces. The last
    // constructor argument is stored in m_timeInterpolation, but build does not pass it on for
    // Form::PerTenor.
    build(deltaStrings, bidVolatilities, askVolatilities, fxForwardPointsCurve2, foreignRateCurve2,
          domesticRateCurve2, spotDate, Form::PerTenor);
}

FXVolSurface2::FXVolSurface2(const Date& referenceDate, const std::vector<Period>& tenors,
                             const std::vector<std::string>& deltaStrings, const XMatrix& bidVolatilities,
                             const XMatrix& askVolatilities, const FXForwardPointsCurve2& fxForwardPointsCurve2,
                             const YieldCurve2& foreignRateCurve2, const YieldCurve2& domesticRateCurve2,
                             std::int32_t calculatedTarget, std::int32_t smileInterpolation,
                             const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
                             double putWingRatio, double callWingRatio, const Calendar& calendar,
                             std::int32_t dateAdjusterRule, bool premiumAdjusted, const Date& spotDate,
                             const std::string& pair)
    : FXVolSurface2(referenceDate, tenors, deltaStrings, bidVolatilities, askVolatilities, fxForwardPointsCurve2,
                    foreignRateCurve2, domesticRateCurve2, calculatedTarget, smileInterpolation, deltaTypes,
                    atmVolTypes, calendar, dateAdjusterRule, premiumAdjusted, spotDate, pair, 3) {
    // The delegated constructor has already built all three surfaces as pointers to const, so each
    // is copied, given its put ratio (false) and call ratio (true), and put back. The spread cache
    // needs no clearing, since build makes no volatility query that could have filled it.
    for (auto* surface : {&m_bidSurface, &m_askSurface, &m_midSurface}) {
        boost::shared_ptr<FXVolSurface> copy(new FXVolSurface(**surface));
        copy->SetWingRatio(putWingRatio, false);
        copy->SetWingRatio(callWingRatio, true);
        *surface = copy;
    }
    // The ratios came in as two single numbers, so the vectors kept here are read back from the
    // mid surface after the setters have run.
    m_putWingRatios = m_midSurface->m_putWingRatios;
    m_callWingRatios = m_midSurface->m_callWingRatios;
}

FXVolSurface2::FXVolSurface2(const Date& referenceDate, const std::vector<Period>& tenors,
                             const std::vector<std::string>& deltaStrings, const XMatrix& bidVolatilities,
                             const XMatrix& askVolatilities, const FXForwardPointsCurve2& fxForwardPointsCurve2,
                             const YieldCurve2& foreignRateCurve2, const YieldCurve2& domesticRateCurve2,
                             std::int32_t calculatedTarget, std::int32_t smileInterpolation,
                             const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
                             const std::vector<double>& putWingRatios, const std::vector<double>& callWingRatios,
                             const Calendar& calendar, std::int32_t dateAdjusterRule, bool premiumAdjusted,
                             const Date& spotDate, const std::string& pair)
    : FXVolSurface2(referenceDate, tenors, deltaStrings, bidVolatilities, askVolatilities, fxForwardPointsCurve2,
                    foreignRateCurve2, domesticRateCurve2, calculatedTarget, smileInterpolation, deltaTypes,
                    atmVolTypes, calendar, dateAdjusterRule, premiumAdjusted, spotDate, pair, 3) {
    for (auto* surface : {&m_bidSurface, &m_askSurface, &m_midSurface}) {
        boost::shared_ptr<FXVolSurface> copy(new FXVolSurface(**surface));
        copy->SetWingRatios(putWingRatios, false);
        copy->SetWingRatios(callWingRatios, true);
        *surface = copy;
    }
    // Here the caller gave whole vectors, and they are stored as they came instead of being read
    // back from a surface.
    m_putWingRatios = putWingRatios;
    m_callWingRatios = callWingRatios;
}

FXVolSurface2::FXVolSurface2(const Date& referenceDate, const std::vector<Period>& tenors,
                             const std::vector<std::string>& deltaStrings, const XMatrix& bidVolatilities,
                             const XMatrix& askVolatilities, const FXForwardPointsCurve2& fxForwardPointsCurve2,
                             const YieldCurve2& foreignRateCurve2, const YieldCurve2& domesticRateCurve2,
                             std::int32_t calculatedTarget, std::int32_t smileInterpolation, const Calendar& calendar,
                             std::int32_t dateAdjusterRule, std::int32_t deltaType, bool premiumAdjusted,
                             bool isATMFwd, const Date& spotDate, const std::string& pair,
                             std::int32_t timeInterpolation)
    : m_referenceDate(referenceDate), m_calendar(calendar), m_tenors(tenors), m_pair(pair),
      m_calculatedTarget(calculatedTarget), m_smileInterpolation(smileInterpolation),
      m_dateAdjusterRule(dateAdjusterRule), m_premiumAdjusted(premiumAdjusted), m_deltaType(deltaType),
      m_isATMFwd(isATMFwd), m_timeInterpolation(timeInterpolation) {
    // In this form one delta type and one ATM flag serve all tenors, and m_timeInterpolation does
    // reach the side surfaces.
    build(deltaStrings, bidVolatilities, askVolatilities, fxForwardPointsCurve2, foreignRateCurve2,
          domesticRateCurve2, spotDate, Form::Market);
}

// Shared second half of construction. The order matters: spot date, then expiry and delivery
// dates, then curves, then the surfaces that take all of these, then the spreads between surfaces.
// It appends to the date and day vectors without clearing them, so it has to run once, on an
// object whose date members are still empty.
void FXVolSurface2::build(const std::vector<std::string>& deltaStrings, const XMatrix& bid, const XMatrix& ask,
                          const FXForwardPointsCurve2& points, const YieldCurve2& foreign,
                          const YieldCurve2& domestic, const Date& spotDate, Form form) {
    // The date 1901-01-01 is the marker for "no spot date given"; the calendar then works out the
    // value date from the reference date. The serial number is static, so the text is parsed once.
    static const std::int32_t kNotGiven = Date("1901-01-01").SerialNumber();
    m_spotDate = spotDate.SerialNumber() == kNotGiven ? m_calendar.ValueDate(m_referenceDate, true) : spotDate;

    // Fixes the layout that the rest of the class relies on: one matrix row per tenor and one
    // column per delta string.
    if (deltaStrings.size() != bid.cols() || m_tenors.size() != bid.rows())
        KEZ_FAIL_IN(kFXVolSurface2Ctor, "DeltaStrings/Tenors/Volatilities size not match!");
    if (ask.size() != bid.size()) KEZ_FAIL_IN(kFXVolSurface2Ctor, "BID/ASK vols size should be same!");

    for (const Period& tenor : m_tenors) {
        // The calendar returns the delivery date first and the expiry date second. Both vectors
        // run parallel to m_tenors, which GetTimes and the rate lists depend on.
        const auto dates = m_calendar.FXODeliveryExpiryDates(m_referenceDate, tenor, m_spotDate);
        m_deliveryDates.push_back(dates.first);
        m_expiryDates.push_back(dates.second);
    }
    // The mean of the quotes, value by value (an ask of another shape is refused by its surface).
    m_midVolatilities = XMatrix(bid.rows(), bid.cols());
    for (std::uint64_t c = 0; c < bid.cols(); ++c)
        for (std::uint64_t r = 0; r < bid.rows(); ++r) {
            // Position of the value when the matrix is counted down its columns. With 3 rows, row
            // 2 of column 1 is 1 * 3 + 2 = 5, and an ask matrix of the same shape turns 5 back
            // into row 5 % 3 = 2, column 5 / 3 = 1. Equal sizes keep the index inside the ask
            // matrix whatever its shape.
            const std::uint64_t flat = c * bid.rows() + r;
            m_midVolatilities.at(r, c) =
                (bid.at(r, c) + ask.at(flat % ask.rows(), flat / ask.rows())) * 0.5;
        }

    // The curves as given are kept beside the working set, because queries with fromInput must
    // still see them after one of the three has been replaced by a derived curve below.
    m_inputDomesticRateCurve2.reset(new YieldCurve2(domestic));
    m_inputForeignRateCurve2.reset(new YieldCurve2(foreign));
    m_inputFXForwardPointsCurve2.reset(new FXForwardPointsCurve2(points));

    // The target picks which curve is derived: 2 the foreign rates, 3 the domestic rates, anything
    // else the forward points. The two that are not derived share the input objects. A derived
    // rate curve takes the calendar of the curve it replaces.
    if (m_calculatedTarget == 2) {
        m_foreignRateCurve2.reset(
            new YieldCurve2(points, domestic, 2, cloneCalendar(foreign.CalendarOrEmpty()), Date()));
        m_domesticRateCurve2 = m_inputDomesticRateCurve2;
        m_fxForwardPointsCurve2 = m_inputFXForwardPointsCurve2;
    } else if (m_calculatedTarget == 3) {
        m_foreignRateCurve2 = m_inputForeignRateCurve2;
        m_domesticRateCurve2.reset(
            new YieldCurve2(points, foreign, 3, cloneCalendar(domestic.CalendarOrEmpty()), Date()));
        m_fxForwardPointsCurve2 = m_inputFXForwardPointsCurve2;
    } else {
        m_foreignRateCurve2 = m_inputForeignRateCurve2;
        m_domesticRateCurve2 = m_inputDomesticRateCurve2;
        // The derived points keep the bid and ask spot, the mid scale factor and the pair of the
        // given points; the two rate curves supply the rest.
        m_fxForwardPointsCurve2.reset(new FXForwardPointsCurve2(
            m_referenceDate, points.FXSpotRate("BID"), points.FXSpotRate("ASK"), foreign, domestic, m_calendar,
            points.ScaleFactor("MID"), 1.0, points.PairText()));
    }

    const FXForwardPointsCurve pointsMid = m_fxForwardPointsCurve2->GetCurve("MID");
    const YieldCurve foreignMid = m_foreignRateCurve2->GetCurve("MID");
    const YieldCurve domesticMid = m_domesticRateCurve2->GetCurve("MID");

    // All three surfaces get the mid curves and the same delta strings. They differ in just the
    // spot and the volatility matrix, so the distance between bid and ask surface stems from these
    // two.
    auto surface = [&](double spot, const std::vector<std::string>& texts, const XMatrix& vols) {
        if (form == Form::PerTenor)
            return boost::shared_ptr<const FXVolSurface>(new FXVolSurface(
                m_referenceDate, spot, m_tenors, texts, vols, m_deltaTypes, m_atmVolTypes, foreignMid, domesticMid,
                m_calendar, m_dateAdjusterRule, m_smileInterpolation, pointsMid, m_premiumAdjusted, m_spotDate,
                m_calculatedTarget, m_pair));
        return boost::shared_ptr<const FXVolSurface>(new FXVolSurface(
            m_referenceDate, spot, m_tenors, texts, vols, foreignMid, domesticMid, m_calendar, m_dateAdjusterRule,
            m_deltaType, m_smileInterpolation, pointsMid, m_premiumAdjusted, m_isATMFwd, m_spotDate,
            m_calculatedTarget, m_pair, m_timeInterpolation));
    };
    m_bidSurface = surface(points.FXSpotRate("BID"), deltaStrings, bid);
    // Volatilities and delta strings are read back from the surface instead of taken from the
    // arguments, so that the column numbers used for spreads and lookups agree with what the
    // surface holds.
    m_bidVolatilities = m_bidSurface->m_volatilities;
    m_deltaStrings = m_bidSurface->m_deltaStrings;
    m_askSurface = surface(points.FXSpotRate("ASK"), deltaStrings, ask);
    m_askVolatilities = m_askSurface->m_volatilities;
    // Needs both matrices read back above. A spread is ask minus bid, so later code subtracts half
    // of it for the bid and adds half for the ask.
    m_spreadVolatilities = m_askVolatilities - m_bidVolatilities;
    m_midSurface = surface(pointsMid.GetSpot(""), deltaStrings, m_midVolatilities);

    // Days from the reference date are the horizontal axis of the spread interpolations, so later
    // lookups have to pass the same difference and not a year fraction.
    for (const Date& expiry : m_expiryDates) m_expiryDays.push_back(expiry - m_referenceDate);
    m_spreadInterpolations.clear();
    // One interpolation over time per delta, with index i matching m_deltaStrings[i]. With no
    // deltas or no expiries the list stays empty, and GetATMVol checks its index against that.
    if (!m_deltaStrings.empty() && !m_expiryDays.empty())
        for (std::size_t i = 0; i < m_deltaStrings.size(); ++i)
            m_spreadInterpolations.emplace_back(m_expiryDays, m_spreadVolatilities.column(i),
                                                static_cast<InterpolationMethod>(2),
                                                static_cast<ExtrapolationMethod>(2));
}

// Makes the surface of a cross pair from two legs with a currency in common. Deltas and tenors
// that both legs quote are kept, their volatilities are combined through CrossVolatility, and the
// result goes through build like a quoted market.
FXVolSurface2::FXVolSurface2(const Date& referenceDate, const FXVolSurface2& first, const FXVolSurface2& second,
                             double correlation, bool firstLegInverted, bool secondLegInverted,
                             const Calendar& calendar, std::int32_t dateAdjusterRule, std::int32_t calculatedTarget,
                             std::int32_t smileInterpolation, bool useGivenCurve,
                             const FXForwardPointsCurve2& fxForwardPointsCurve2, std::int32_t deltaType,
                             bool premiumAdjusted, bool isATMFwd, const Date& spotDate, bool spotFromLegs,
                             double bidSpot, double askSpot, double scaleFactor, double quoteUnit)
    : m_correlation(correlation), m_firstLegInverted(firstLegInverted), m_secondLegInverted(secondLegInverted),
      m_referenceDate(referenceDate), m_calendar(calendar), m_calculatedTarget(calculatedTarget),
      m_smileInterpolation(smileInterpolation), m_dateAdjusterRule(dateAdjusterRule),
      m_premiumAdjusted(premiumAdjusted), m_deltaType(deltaType), m_isATMFwd(isATMFwd), m_timeInterpolation(3) {
    // Reference dates need not be equal: a leg may lie up to 7 days before or after the cross's
    // date, and 8 days fail.
    for (const FXVolSurface2* leg : {&first, &second})
        if (std::abs(leg->m_referenceDate - referenceDate) > 7)
            KEZ_FAIL_IN(kFXVolSurface2Ctor, "Reference Date of two surface not same!");
    // A default-constructed surface has no curves, and the lines below dereference them. Testing
    // one pointer per leg is enough, since build sets the three working curves together.
    if (!first.m_fxForwardPointsCurve2 || !second.m_fxForwardPointsCurve2)
        KEZ_FAIL_IN(kFXVolSurface2Ctor, "a leg of the cross has no curves");
    // The common currency drops out, leaving one curve from each leg. With EURUSD as first leg and
    // an inverted USDJPY as second, the foreign curve comes from EURUSD's foreign side and the
    // domestic one from USDJPY's domestic side, which makes EURJPY.
    const YieldCurve2& foreign = firstLegInverted ? *first.m_domesticRateCurve2 : *first.m_foreignRateCurve2;
    const YieldCurve2& domestic = secondLegInverted ? *second.m_domesticRateCurve2 : *second.m_foreignRateCurve2;

    // A spot of zero counts as not given, and one zero is enough for both to be taken from the
    // legs, so a caller's quote is not paired with a derived one.
    if (spotFromLegs || bidSpot == 0.0 || askSpot == 0.0) {
        const auto spots = CrossRateBidAsk({first.GetSpot("BID"), first.GetSpot("ASK")},
                                           {second.GetSpot("BID"), second.GetSpot("ASK")}, firstLegInverted,
                                           secondLegInverted);
        bidSpot = spots.first;
        askSpot = spots.second;
    }
    // With useGivenCurve the caller's curve also supplies the spots that build reads, and bidSpot
    // and askSpot have no further effect.
    const FXForwardPointsCurve2 points =
        useGivenCurve ? fxForwardPointsCurve2
                      : FXForwardPointsCurve2(referenceDate, *first.m_fxForwardPointsCurve2,
                                              *second.m_fxForwardPointsCurve2, firstLegInverted, secondLegInverted,
                                              bidSpot, askSpot, spotFromLegs, calendar, spotDate, scaleFactor,
                                              quoteUnit, first.m_fxForwardPointsCurve2->m_quoteUnit,
                                              second.m_fxForwardPointsCurve2->m_quoteUnit);

    // Pairs each delta string of the first leg with its place in the second; strings that the
    // second leg lacks are dropped. The order is the first leg's. Despite the name, these index
    // pairs become the columns of the new matrices, while the vector called columns holds the
    // tenor pairs and becomes their rows.
    std::vector<std::string> texts;
    std::vector<std::pair<std::size_t, std::size_t>> rows;
    for (std::size_t i = 0; i < first.m_deltaStrings.size(); ++i) {
        const auto it = std::find(second.m_deltaStrings.begin(), second.m_deltaStrings.end(), first.m_deltaStrings[i]);
        if (it == second.m_deltaStrings.end()) continue;
        texts.push_back(first.m_deltaStrings[i]);
        rows.emplace_back(i, static_cast<std::size_t>(it - second.m_deltaStrings.begin()));
    }
    std::vector<std::pair<std::size_t, std::size_t>> columns;
    for (std::size_t j = 0; j < first.m_tenors.size(); ++j)
        for (std::size_t l = 0; l < second.m_tenors.size(); ++l)
            if (first.m_tenors[j] == second.m_tenors[l]) {
                m_tenors.push_back(first.m_tenors[j]);
                columns.emplace_back(j, l);
                // Stops at the first match, so a tenor that the second leg lists twice does not
                // appear twice for one tenor of the first.
                break;
            }
    XMatrix bid(columns.size(), rows.size()), ask(columns.size(), rows.size());
    for (std::size_t d = 0; d < rows.size(); ++d)
        for (std::size_t t = 0; t < columns.size(); ++t) {
            const auto i = rows[d].first, k = rows[d].second, j = columns[t].first, l = columns[t].second;
            // Tenor index first, delta index second, each in its own leg's numbering: j and i
            // belong to the first leg, l and k to the second. Bid is crossed with bid and ask with
            // ask.
            bid.at(t, d) = CrossVolatility(first.m_bidVolatilities.at(j, i), second.m_bidVolatilities.at(l, k),
                                           correlation, firstLegInverted, secondLegInverted);
            ask.at(t, d) = CrossVolatility(first.m_askVolatilities.at(j, i), second.m_askVolatilities.at(l, k),
                                           correlation, firstLegInverted, secondLegInverted);
        }
    // The cross's own currencies name its pair (and so its day bases and point scale).
    m_pair = points.PairText();
    // The matrices were sized from the same matches that filled m_tenors and texts, so they meet
    // the size check in build. m_pair has to be set before this call because the surfaces receive
    // it there.
    build(texts, bid, ask, points, foreign, domestic, spotDate, Form::Market);
}

// ---- queries -----------------------------------------------------------------------------------

Date FXVolSurface2::rollDate(const Date& date, bool isValueDate) const {
    if (!m_fxForwardPointsCurve2) KEZ_FAIL("the surface is empty");
    // An expiry date is first turned into its value date; a date that already is one stays as it
    // is. Results on or before the reference date move to the day after it, so the curves are
    // asked for at least one day. The check above also covers the rate and point getters, which
    // call this before they touch a curve.
    Date d = isValueDate ? date : m_calendar.ValueDate(date, true);
    if (d <= m_referenceDate) d = m_referenceDate + 1;
    return d;
}

// Number by which quoted points are divided to give a price difference: at 10000, 25 points are
// 0.0025. A positive factor on the curve wins; otherwise the currency pair decides, and 10000
// stands in when there is no curve.
double FXVolSurface2::pointsScale(const FXForwardPointsCurve2* curve, const std::string& side) const {
    if (curve == nullptr) return 10000.0;
    const double k = curve->ScaleFactor(side);
    if (k > 0.0) return k;
    return forwardPointsFactor(curve->m_baseCurrency, curve->m_termCurrency);
}

// Merges the caller's bid and ask smile parameters into one set for the mid surface, by name. A
// name given on both sides is averaged, so 0.2 and 0.4 give 0.3; a name given on one side is
// averaged with the other side's own surface parameter at that expiry. Names without a usable
// partner are left out.
std::map<std::string, double> FXVolSurface2::averageSmileParameters(const Date& expiry,
                                                                    const std::map<std::string, double>& bid,
                                                                    const std::map<std::string, double>& ask) const {
    std::map<std::string, double> result;
    if (bid.empty() && ask.empty()) return result;
    const auto Pb = m_bidSurface->SmileParametersAt(expiry);
    const auto Pa = m_askSurface->SmileParametersAt(expiry);
    for (const auto& kv : bid) {
        const auto a = ask.find(kv.first);
        if (a != ask.end()) {
            result[kv.first] = (a->second + kv.second) * 0.5;
        } else {
            const auto p = Pa.find(kv.first);
            if (p != Pa.end() && p->second > 0.0) result[kv.first] = (p->second + kv.second) * 0.5;
        }
    }
    for (const auto& kv : ask) {
        // Names averaged in the first loop are done; this pass adds those that the caller gave for
        // the ask alone.
        if (result.count(kv.first)) continue;
        const auto p = Pb.find(kv.first);
        if (p != Pb.end()) result[kv.first] = (p->second + kv.second) * 0.5;
    }
    return result;
}

double FXVolSurface2::GetVolatility(double strike, const Date& expiryGiven, const std::string& side,
                                    double forward, const std::map<std::string, double>& bidParameters,
                                    const std::map<std::string, double>& askParameters) const {
    if (!m_midSurface) KEZ_FAIL("the surface is empty");
    const QuoteSide s = parseQuoteSide(side);
    // As in the quote-label form: a side that is none of the three is not taken for the ask.
    if (s == QuoteSide::Other) KEZ_FAIL("BidMidAsk error!");
    const Date expiry = expiryGiven <= m_referenceDate ? m_referenceDate + 1 : expiryGiven;
    // A forward of exactly zero means "not given" and is replaced by the mid outright for the
    // expiry's value date. Bid and ask queries use the mid forward too, so the three sides share
    // one spread entry.
    if (forward == 0.0)
        forward = m_fxForwardPointsCurve2->FXForwardOutright(m_calendar.ValueDate(expiryGiven, true), "MID");
    const double v = bidParameters.empty() && askParameters.empty()
                         ? m_midSurface->GetVolatility(strike, expiry, forward)
                         : m_midSurface->GetVolatility(strike, expiry, forward,
                                                       averageSmileParameters(expiry, bidParameters, askParameters));
    // A strike or forward that is not a number gives no number, not the floor.
    if (s == QuoteSide::Mid || std::isnan(v) || std::isnan(strike)) return std::isnan(strike) ? strike : v;

    const std::int32_t days = expiry - m_referenceDate;
    // The spread across strikes is built once per day count and rounded forward. The key can leave
    // out the smile parameters because neither the spreads nor the strikes below use them. For the
    // same reason the surfaces must not change once queries have filled the cache.
    const auto spread = m_volatilityCache.findOrInsert(detail::SpreadCache::keyOf(days, forward), [&] {
        std::vector<double> strikes, spreads;
        strikes.reserve(m_deltaStrings.size());
        spreads.reserve(m_deltaStrings.size());
        for (std::size_t i = 0; i < m_deltaStrings.size(); ++i) {
            // Each delta gives one point of the curve: its spread at this expiry, placed at the
            // strike which that delta has on the mid surface. This turns spreads quoted by delta
            // into a function of strike.
            spreads.push_back(m_spreadInterpolations.at(i).Interpolate(days));
            strikes.push_back(m_midSurface->GetStrike(m_deltaStrings[i], expiry, forward));
        }
        return std::make_shared<const Interpolation<double, double, double>>(
            strikes, spreads, static_cast<InterpolationMethod>(2), static_cast<ExtrapolationMethod>(2));
    });
    // With a mid volatility of 0.10 and a spread of 0.004 at this strike, the bid is 0.098 and the
    // ask 0.102.
    const double half = spread->Interpolate(strike) * 0.5;
    const double r = s == QuoteSide::Bid ? v - half : v + half;
    // NaN has to leave before the floor: it compares false with zero and would otherwise come back
    // as 1e-5. Zero and negative results do get the floor, which can happen when half the spread
    // is as large as the mid.
    if (std::isnan(r)) return r;
    return r > 0.0 ? r : 1e-5;
}

double FXVolSurface2::GetVolatility(const std::string& quote, const Date& expiry, const std::string& side,
                                    double forward, const std::map<std::string, double>& bidParameters,
                                    const std::map<std::string, double>& askParameters) const {
    if (!m_midSurface) KEZ_FAIL("the surface is empty");
    const QuoteSide s = parseQuoteSide(side);
    // Each side uses its own surface and its own parameters, and the lambdas put off the work
    // until a side is chosen. Mid is the mean of the two results, not a query to the mid surface
    // as in the strike form.
    auto bid = [&] { return m_bidSurface->GetVolatility(quote, expiry, forward, bidParameters); };
    auto ask = [&] { return m_askSurface->GetVolatility(quote, expiry, forward, askParameters); };
    switch (s) {
    case QuoteSide::Bid:
        return bid();
    case QuoteSide::Ask:
        return ask();
    case QuoteSide::Mid:
        return (bid() + ask()) * 0.5;
    default:
        KEZ_FAIL("BidMidAsk error!");
    }
}

double FXVolSurface2::GetATMVol(const Date& expiry, const std::string& side) const {
    if (!m_midSurface) KEZ_FAIL("the surface is empty");
    const double v = m_midSurface->GetATMVol(expiry);
    const QuoteSide s = parseQuoteSide(side);
    if (s == QuoteSide::Mid) return v;
    // The spread column is found by the exact label "ATM". Bid and ask need that label among the
    // delta strings, while the mid value returned above does not.
    const auto it = std::find(m_deltaStrings.begin(), m_deltaStrings.end(), "ATM");
    const std::size_t i = static_cast<std::size_t>(it - m_deltaStrings.begin());
    if (it == m_deltaStrings.end() || i >= m_spreadInterpolations.size())
        KEZ_FAIL("ATM delta not found in FXVolSurface2 spread interps");
    const double half = m_spreadInterpolations[i].Interpolate(expiry - m_referenceDate) * 0.5;
    return s == QuoteSide::Bid ? v - half : v + half;
}

std::vector<std::vector<double>> FXVolSurface2::GetVolatilities(const std::string& side) const {
    const QuoteSide s = parseQuoteSide(side);
    if (s == QuoteSide::Bid) return rowsOf(m_bidVolatilities);
    if (s == QuoteSide::Ask) return rowsOf(m_askVolatilities);
    // Averages the matrices read back from the side surfaces instead of returning
    // m_midVolatilities, which was made from the raw arguments.
    return rowsOf((m_bidVolatilities + m_askVolatilities) * 0.5);
}

double FXVolSurface2::GetStrike(const std::string& deltaString, const Period& tenor, const std::string&) const {
    if (!m_midSurface) KEZ_FAIL("the surface is empty");
    return m_midSurface->GetStrike(deltaString, tenor);
}

// Half the distance between ask and bid outright at the expiry's value date, in price units, ready
// to be added to a strike.
double FXVolSurface2::halfForwardSpread(const Date& expiry) const {
    const Date d = m_calendar.ValueDate(expiry, true);
    return (m_fxForwardPointsCurve2->FXForwardOutright(d, "ASK") -
            m_fxForwardPointsCurve2->FXForwardOutright(d, "BID")) *
           0.5;
}

double FXVolSurface2::StrikeFromDeltaString(const std::string& deltaString, const Date& expiry,
                                            const std::string& side) const {
    if (!m_midSurface) KEZ_FAIL("the surface is empty");
    // The strike is solved on the mid surface and then moved by half the forward spread. With
    // outrights 1.1000 and 1.1004 the shift is 0.0002, so a mid strike of 1.1200 becomes 1.1198
    // for the bid and 1.1202 for the ask.
    const double k = m_midSurface->GetStrike(deltaString, expiry, 0.0);
    const QuoteSide s = parseQuoteSide(side);
    if (s == QuoteSide::Bid) return k - halfForwardSpread(expiry);
    if (s == QuoteSide::Ask) return k + halfForwardSpread(expiry);
    return k;
}

std::vector<double> FXVolSurface2::GetParams(const Date& expiry, const std::string&) const {
    if (!m_midSurface) KEZ_FAIL("the surface is empty");
    return m_midSurface->GetParams(expiry);
}

double FXVolSurface2::GetDomesticRate(const Date& date, bool isValueDate, const std::string& side,
                                      bool fromInput) const {
    const Date d = rollDate(date, isValueDate);
    const std::string up = handOn(side);
    if (fromInput) return m_inputDomesticRateCurve2->ZeroRate(d, up);
    if (m_calculatedTarget != 3) return m_domesticRateCurve2->ZeroRate(d, up);
    // With target 3 the domestic rate is worked out from points, foreign rate and spot of the same
    // side instead of being read from the derived curve. The original date is passed on, not d,
    // because GetForwardPoint rolls it itself and an expiry would otherwise be moved twice.
    const double fp = GetForwardPoint(date, isValueDate, up, false);
    const double rf = m_foreignRateCurve2->ZeroRate(d, up);
    const double S = GetSpot(up);
    // Days are counted from the spot date, where the forward points start, and not from the
    // reference date.
    const double n = d - m_spotDate;
    const FXForwardPointsCurve2& c = *m_fxForwardPointsCurve2;
    return FXForwardPointsCurve::ImpliedTermRate(c.m_baseCurrency, c.m_termCurrency, fp, S, rf, n, n,
                                                 pointsScale(&c, up));
}

double FXVolSurface2::GetForeignRate(const Date& date, bool isValueDate, const std::string& side,
                                     bool fromInput) const {
    const Date d = rollDate(date, isValueDate);
    const std::string up = handOn(side);
    if (fromInput) return m_inputForeignRateCurve2->ZeroRate(d, up);
    if (m_calculatedTarget != 2) return m_foreignRateCurve2->ZeroRate(d, up);
    // The implied foreign rate of a side is made of the other side's quotes.
    const std::string o = quoteSideText(oppositeSide(parseQuoteSide(up)));
    // From here on the inputs belong to side o, so a bid rate is made from ask points, the ask
    // domestic rate and the ask spot; the scale is read for that side as well.
    const double fp = GetForwardPoint(date, isValueDate, o, false);
    const double rd = m_domesticRateCurve2->ZeroRate(d, o);
    const double S = GetSpot(o);
    const double n = d - m_spotDate;
    const FXForwardPointsCurve2& c = *m_fxForwardPointsCurve2;
    return FXForwardPointsCurve::ImpliedBaseRate(c.m_baseCurrency, c.m_termCurrency, fp, S, rd, n, n,
                                                 pointsScale(&c, o));
}

double FXVolSurface2::GetForwardPoint(const Date& date, bool isValueDate, const std::string& side,
                                      bool fromInput) const {
    const Date d = rollDate(date, isValueDate);
    const std::string up = handOn(side);
    if (fromInput) return m_inputFXForwardPointsCurve2->FXForwardPoints(d, up);
    if (m_calculatedTarget == 1) {
        // Points of a side combine that side's domestic rate and spot with the foreign rate of the
        // other side: bid points use the bid domestic and ask foreign rate. The rates come
        // straight from the curves, so this does not call back into GetDomesticRate or
        // GetForeignRate.
        const std::string o = quoteSideText(oppositeSide(parseQuoteSide(up)));
        const double rf = m_foreignRateCurve2->ZeroRate(d, o);
        const double rd = m_domesticRateCurve2->ZeroRate(d, up);
        const double S = GetSpot(up);
        const double n = d - m_spotDate;
        const FXForwardPointsCurve2& c = *m_fxForwardPointsCurve2;
        return FXForwardPointsCurve::ImpliedFwdPoints(c.m_baseCurrency, c.m_termCurrency, rf, rd, S, n, n,
                                                      pointsScale(&c, up));
    }
    return m_fxForwardPointsCurve2->FXForwardPoints(d, up);
}

double FXVolSurface2::GetForward(const Date& date, bool isValueDate, const std::string& side, bool fromInput) const {
    // Runs first because it also rejects an empty surface, before the curve pointers are used
    // below.
    const double fp = GetForwardPoint(date, isValueDate, side, fromInput);
    const std::string up = handOn(side);
    const FXForwardPointsCurve2* curve =
        fromInput && m_inputFXForwardPointsCurve2 ? m_inputFXForwardPointsCurve2.get() : m_fxForwardPointsCurve2.get();
    // Spot, scale and points must come from the same curve, input or working, or the sum would mix
    // two sources. With 25 points, a scale of 10000 and a spot of 1.1000 the forward is 1.1025.
    const double spot = fromInput && m_inputFXForwardPointsCurve2 ? curve->FXSpotRate(up) : GetSpot(up);
    return fp / pointsScale(curve, up) + spot;
}

double FXVolSurface2::GetSpot(const std::string& side) const {
    if (!m_fxForwardPointsCurve2) KEZ_FAIL("the surface is empty");
    return m_fxForwardPointsCurve2->FXSpotRate(handOn(side));
}

std::pair<double, double> FXVolSurface2::GetSpotBidAsk() const { return {GetSpot("BID"), GetSpot("ASK")}; }

FXForwardPointsCurve FXVolSurface2::ForwardPointsCurve(const std::string& side) const {
    if (!m_fxForwardPointsCurve2) KEZ_FAIL("the surface is empty");
    const std::string up = handOn(side);
    // Unless the points were the calculated target, the stored curve can be handed out directly.
    // For target 1 a new one is sampled from the derived curve at the grid tenors.
    if (m_calculatedTarget != 1) return m_fxForwardPointsCurve2->GetCurve(up);
    std::vector<Period> tenors;
    std::vector<double> points;
    Date previous;
    for (const char* text : kForwardPointsGrid) {
        const Period tenor(text);
        const Date d = m_calendar.FXODeliveryExpiryDates(m_referenceDate, tenor, Date()).first;
        // Two neighbouring tenors can fall on the same delivery date; the first one is kept, so
        // the curve does not get two nodes for one day.
        if (d == previous) continue;
        previous = d;
        tenors.push_back(tenor);
        points.push_back(m_fxForwardPointsCurve2->FXForwardPoints(d, up));
    }
    return FXForwardPointsCurve(m_referenceDate, tenors, points, m_fxForwardPointsCurve2->FXSpotRate(up), 2,
                                m_calendar, m_fxForwardPointsCurve2->PairText(),
                                m_fxForwardPointsCurve2->ScaleFactor(up));
}

FXVolSurface FXVolSurface2::SideSurface(const std::string& side) const {
    if (!m_midSurface) KEZ_FAIL("the surface is empty");
    const QuoteSide s = parseQuoteSide(side);
    return FXVolSurface(s == QuoteSide::Bid ? *m_bidSurface : s == QuoteSide::Ask ? *m_askSurface : *m_midSurface);
}

std::vector<double> FXVolSurface2::GetDomesticRates(const std::string& side) const {
    std::vector<double> out;
    // Delivery dates already are value dates, so true keeps them from being rolled forward a
    // second time. The list runs parallel to m_tenors, one rate per tenor.
    for (const Date& d : m_deliveryDates) out.push_back(GetDomesticRate(d, true, side, false));
    return out;
}

std::vector<double> FXVolSurface2::GetForeignRates(const std::string& side) const {
    std::vector<double> out;
    for (const Date& d : m_deliveryDates) out.push_back(GetForeignRate(d, true, side, false));
    return out;
}

std::vector<double> FXVolSurface2::GetForwards(const std::string& side) const {
    std::vector<double> out;
    const std::string up = handOn(side);
    for (const Date& d : m_deliveryDates) out.push_back(m_fxForwardPointsCurve2->FXForwardOutright(d, up));
    return out;
}

// The outer index is the tenor and the inner one the delta, the other way round from
// GetVolatilities: 2 tenors and 5 deltas give 2 vectors of 5 here and 5 vectors of 2 there.
std::vector<std::vector<double>> FXVolSurface2::GetStrikes() const {
    std::vector<std::vector<double>> out;
    for (const Period& tenor : m_tenors) {
        std::vector<double> row;
        for (const std::string& text : m_deltaStrings) row.push_back(m_midSurface->GetStrike(text, tenor));
        out.push_back(row);
    }
    return out;
}

// The first list holds year fractions from reference date to expiry, the second from spot date to
// delivery. Both divide actual days by 365, so 73 days are 0.2.
std::pair<std::vector<double>, std::vector<double>> FXVolSurface2::GetTimes() const {
    const DayCounter dc(DayCounter::Act365Fixed);
    std::pair<std::vector<double>, std::vector<double>> out;
    for (std::size_t i = 0; i < m_expiryDates.size(); ++i) {
        out.first.push_back(dc.YearFraction(m_referenceDate, m_expiryDates[i]));
        out.second.push_back(dc.YearFraction(m_spotDate, m_deliveryDates[i]));
    }
    return out;
}

// ---- strike notation texts ---------------------------------------------------------------------

std::pair<std::string, double> FXVolSurface2::ParseStrikeNotation(const std::string& text) {
    // The patterns are used with regex_match, which must consume the whole text. ATM standing
    // before ATMD, or OTM before OTMF, therefore does not cut the longer word short.
    static const std::regex atm("ATMF|ATMS|ATM|ATMD");
    static const std::regex numberFirst(R"((\d+(?:\.\d+)?)\s*(?:%)?\s*(OTM|ITM|OTMF|ITMF))");
    static const std::regex kindFirst(R"((OTM|ITM|OTMF|ITMF)\s*(\d+(?:\.\d+)?)\s*(?:%)?)");
    // Accepts "25D" and "D25D", with at most two digits before the decimal point. Group 2 holds
    // the number of the first form and group 4 that of the second; the put or call is not part of
    // the text and is supplied by the caller.
    static const std::regex delta(R"((([0-9]{1,2}(\.[0-9]+)?)|D([0-9]{1,2}(\.[0-9]+)?))D)");
    // The matcher recurses per character: a text longer than any notation is none.
    constexpr std::size_t kLongestText = 1000;
    if (text.size() > kLongestText) return {"", -1.0};
    const std::string t = toUpper(MUtilsText::trim(text));
    auto number = [](const std::string& s) {
        if (s.empty()) return 0.0;
        try {
            return std::stod(s);
        } catch (const std::out_of_range&) {
            // Rethrown with a fixed message, so the text does not depend on the standard library's
            // own wording. Digits alone can get here: a number of 400 digits fits the pattern but
            // not a double.
            throw std::out_of_range("stod argument out of range");
        }
    };
    std::smatch m;
    if (std::regex_match(t, m, atm)) return {t, 0.0};
    // The kind comes first in the result whichever way round the text has it: "5% otm" and "OTM 5"
    // both give OTM and 5.
    if (std::regex_match(t, m, numberFirst)) return {m[2].str(), number(m[1].str())};
    if (std::regex_match(t, m, kindFirst)) return {m[1].str(), number(m[2].str())};
    if (std::regex_match(t, m, delta)) return {"D", number(m[2].matched ? m[2].str() : m[4].str())};
    return {"", -1.0};
}

double FXVolSurface2::StrikeFromString(const std::string& text, const std::string& side, std::int32_t isPut,
                                       const Date& expiry, double spot, double forward) const {
    if (!m_fxForwardPointsCurve2) KEZ_FAIL("the surface is empty");
    const std::string up = handOn(side);
    const auto parsed = ParseStrikeNotation(text);
    const std::string& kind = parsed.first;
    const double n = parsed.second;
    const bool put = isPut != 0;
    // A positive spot or forward from the caller wins over the curve. Both are lambdas, so the
    // curve is read just for the notation that needs it.
    auto S = [&] { return spot > 0.0 ? spot : m_fxForwardPointsCurve2->FXSpotRate(up); };
    auto F = [&] {
        return forward > 0.0 ? forward
                             : m_fxForwardPointsCurve2->FXForwardOutright(m_calendar.ValueDate(expiry, true), up);
    };
    if (kind == "ATM" || kind == "ATMF") return F();
    if (kind == "ATMS") return S();
    if (kind == "ATMD") {
        const double sigma = GetATMVol(expiry, up);
        const double T = DayCounter(DayCounter::Act365Fixed).YearFraction(m_referenceDate, expiry);
        return F() * std::exp(-0.5 * sigma * sigma * T);
    }
    // In the money means above the level for a put and below it for a call, and out of the money
    // the reverse. With a spot of 1.10, 5% OTM is 1.155 for a call and 1.045 for a put. The kinds
    // ending in F measure from the forward instead.
    if (kind == "ITM") return S() * (put ? 1.0 + n / 100.0 : 1.0 - n / 100.0);
    if (kind == "OTM") return S() * (put ? 1.0 - n / 100.0 : 1.0 + n / 100.0);
    if (kind == "ITMF") return F() * (put ? 1.0 + n / 100.0 : 1.0 - n / 100.0);
    if (kind == "OTMF") return F() * (put ? 1.0 - n / 100.0 : 1.0 + n / 100.0);
    if (kind == "D") {
        // The pattern allows two digits before the point, so the number printed with six decimals
        // easily fits. A 25 delta put becomes "25.000000DP", the form handed to the mid surface.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%f", n);
        return StrikeFromDeltaString(std::string(buffer) + "D" + (put ? "P" : "C"), expiry, up);
    }
    // Text that matches no notation ends here as -1.0 rather than as an exception, so callers must
    // test for it before using the strike.
    return -1.0;
}

std::string FXVolSurface2::DeltaStringFromStrike(double strike, std::int32_t isPut, bool isForward,
                                                 double reference) const {
    // Written as a negated comparison so that a NaN reference is refused along with zero and
    // negative ones.
    if (!(reference > 0.0)) KEZ_FAIL("DeltaStringFromStrike: reference level must be positive");
    if (std::isnan(strike)) KEZ_FAIL("DeltaStringFromStrike: strike is not a number");
    const double d = std::fabs((strike - reference) / reference);
    // A strike within 0.001% of the reference counts as at the money, which is also the finest
    // step that the three printed decimals can show.
    if (d <= 1e-5) return isForward ? "ATMF" : "ATMS";
    const bool put = isPut != 0;
    const bool inTheMoney = put ? strike >= reference : strike <= reference;
    const char* suffix = isForward ? (inTheMoney ? "ITMF" : "OTMF") : (inTheMoney ? "ITM" : "OTM");
    // Rounds the distance to three decimals of a percent. A call strike of 1.155 against a spot of
    // 1.10 has d = 0.05, giving 5000 / 1000 and the text "5.000%OTM", which ParseStrikeNotation
    // can read back. The text does not say put or call, so the same flag is needed again on the
    // way back.
    const double percent = std::floor(d * 100000.0 + 0.5) / 1000.0;
    char buffer[64];
    // Stops an infinite strike, and keeps the printed number to 16 digits before the point so that
    // it fits the buffer with its suffix.
    if (!std::isfinite(percent) || percent > 1e15) KEZ_FAIL("DeltaStringFromStrike: strike is out of range");
    std::snprintf(buffer, sizeof buffer, "%.3f%%%s", percent, suffix);
    return buffer;
}

} // namespace kez
