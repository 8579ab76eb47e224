/*
 * Moves a base curve's discount factors by a scenario of rate shocks given at knots.
 * ScenarioRateMove reads the base factor for a date or time, finds where that time lies among the
 * knots, and combines the inverse factor with the shock there. ScenarioBaseFactors can be shared
 * by scenarios on the same base and knots, so that base factors, inverses and knot places are
 * worked out once per date. ShockedYieldCurve wraps a ScenarioRateMove as a yield curve. Times on
 * the shocked side are days / 360 from the base curve's reference date.
 */
#include "kez/curves/ShockedYieldCurve.hpp"

#include "kez/core/Error.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>

namespace kez {

ScenarioRateMove::ScenarioRateMove(const boost::shared_ptr<YieldCurve>& base, const std::vector<double>& knots,
                                   const std::vector<double>& shocks,
                                   const boost::shared_ptr<ScenarioBaseFactors>& kept)
    : m_base(base), m_knots(knots), m_shocks(shocks) {
    // Kept factors that do not serve this base and these knots are dropped without an error, and
    // the base curve is then asked each time.
    if (kept && kept->serves(base.get(), knots)) m_kept = kept;
    if (!m_base) KEZ_FAIL("ShockedYieldCurve: the base curve is null");
    if (m_knots.size() != m_shocks.size() || m_knots.empty())
        KEZ_FAIL("ShockedYieldCurve: ", m_knots.size(), " knots for ", m_shocks.size(), " shocks");
    m_referenceDate = m_base->m_referenceDate;
    const std::size_t n = m_knots.size();
    // One slope per segment between knots, with the last entry left at zero. Shocks of 0.001 at
    // knot 1 and 0.003 at knot 2 give a slope of 0.002.
    m_slopes.assign(n, 0.0);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        // Strict comparison: a repeated knot also clears the flag, and PlaceOf then scans instead
        // of using a binary search.
        m_ascending = m_ascending && m_knots[k] < m_knots[k + 1];
        m_slopes[k] = (m_shocks[k + 1] - m_shocks[k]) / (m_knots[k + 1] - m_knots[k]);
    }
    // A NaN shock does not equal zero, so it clears the flag and is reported by moved() rather
    // than passing as no shock.
    for (double s : m_shocks) m_zero = m_zero && s == 0.0;
}

// Base discount factor at an Act/360 time. The time is turned back into a date where possible,
// because the base curve may measure time with another day count.
double ScenarioRateMove::BaseFactor(double t) const {
    const double days = t * 360.0;
    const double day = std::round(days);
    // The tolerance absorbs the rounding of day / 360 * 360. The bound on the day count comes
    // before the conversion to an integer date offset.
    if (std::fabs(days - day) <= 1e-7 && std::fabs(day) < 1e7) {
        const Date date = m_referenceDate + static_cast<std::int64_t>(day);
        if (m_kept) {
            const ScenarioBaseFactors::Entry* e = m_kept->at(date);
            if (e) return e->base;
        }
        return m_base->DiscountFactor(date);
    }
    // Negated so that NaN and infinite times also go straight to the base curve instead of into
    // the integer conversions below.
    if (!(std::fabs(days) < 1e7)) return m_base->DiscountFactor(t);
    // Between two days: the base curve's own time, as far between its times of the two days.
    const double lo = std::floor(days);
    const DayCounter& dc = m_base->m_dayCounter;
    const double a = dc.YearFraction(m_referenceDate, m_referenceDate + static_cast<std::int64_t>(lo));
    const double b = dc.YearFraction(m_referenceDate, m_referenceDate + static_cast<std::int64_t>(lo + 1.0));
    // For t = 0.25125, or 90.45 days, on an Act/365 base, a is 90/365 and b is 91/365, so the base
    // is asked at 90.45/365, about 0.24781.
    return m_base->DiscountFactor(a + (b - a) * (days - lo));
}

double ScenarioRateMove::moved(double base, double t) const {
    // With no shock the base factor is returned as it is, so no rounding is added by inverting it
    // twice.
    if (m_zero || !(t > 0.0)) return base;
    const ShockedYieldCurve::Place p = ShockedYieldCurve::PlaceOf(m_knots.data(), m_knots.size(), m_ascending, t);
    return moved(base, 1.0 / base, t, p.side, p.segment, p.dx);
}

// Takes the inverse and the knot place ready-made, so kept entries skip both the division and the
// search.
double ScenarioRateMove::moved(double base, double inverseBase, double t, int side, std::size_t segment,
                               double dx) const {
    if (m_zero || !(t > 0.0)) return base;
    ShockedYieldCurve::Place p;
    p.side = side;
    p.segment = segment;
    p.dx = dx;
    const double s = ShockedYieldCurve::ShockAt(m_shocks.data(), m_slopes.data(), m_knots.size(), p);
    const double d = ShockedYieldCurve::Denominator(inverseBase, s, t);
    // Negated so that a NaN denominator fails here too; a NaN shock gets its own message.
    if (!(d > 0.0)) {
        const Date date = m_referenceDate + static_cast<std::int64_t>(std::round(t * 360.0));
        if (std::isnan(s)) KEZ_FAIL("YieldCurve: the scenario shock at ", date.ToISOString(), " is NaN");
        KEZ_FAIL("YieldCurve: the scenario shock ", s, " at ", date.ToISOString(), " on the base discount factor ",
                 base, " gives no positive discount factor");
    }
    return 1.0 / d;
}

double ScenarioRateMove::Factor(double t) const {
    if (std::isnan(t)) return t;
    if (t <= 0.0) return 1.0;
    if (m_kept) {
        // A time on a day whose date was read: its base factor, and its inverse and place when the
        // time is that date's own.
        const double days = t * 360.0;
        const double day = std::round(days);
        if (std::fabs(days - day) <= 1e-7 && std::fabs(day) < 1e7) {
            const ScenarioBaseFactors::Entry* e = m_kept->at(m_referenceDate + static_cast<std::int64_t>(day));
            // The kept inverse and place belong to the entry's exact time. A time that merely
            // rounds to the same day uses the base factor alone and finds its own place.
            if (e && e->t == t) return moved(e->base, e->inverse, t, e->place.side, e->place.segment, e->place.dx);
            if (e) return moved(e->base, t);
        }
    }
    return moved(BaseFactor(t), t);
}

double ScenarioRateMove::Factor(const Date& date) const {
    if (m_kept) {
        const ScenarioBaseFactors::Entry* e = m_kept->at(date);
        if (e) return moved(e->base, e->inverse, e->t, e->place.side, e->place.segment, e->place.dx);
    }
    // The shock is placed by Act/360 time, the same time that a kept entry holds, so both paths
    // agree.
    return moved(m_base->DiscountFactor(date), (date - m_referenceDate) / 360.0);
}

double ScenarioRateMove::Factor(const Date& date, const DayCounter& dayCounter) const {
    if (dayCounter.convention() < 0 || dayCounter == DayCounter(DayCounter::Act360)) return Factor(date);
    // The base curve's reading of the date in that day count, moved by the shock at the date.
    return moved(m_base->DiscountFactor(date, dayCounter), (date - m_referenceDate) / 360.0);
}

ShockedYieldCurve::ShockedYieldCurve(const boost::shared_ptr<YieldCurve>& base, const std::vector<double>& knots,
                                     const std::vector<double>& shocks,
                                     const boost::shared_ptr<ScenarioBaseFactors>& kept)
    : GenericCurve(base ? base->m_referenceDate : Date(), 0, 2),
      YieldCurve(base ? base->m_referenceDate : Date(), 0, 2) {
    // This comes before any use of base in the body, because it throws on a null base; the
    // initialisers above substitute an empty Date to get this far.
    m_rateMove = boost::make_shared<const ScenarioRateMove>(base, knots, shocks, kept);
    // Matches the days / 360 times that ScenarioRateMove expects.
    m_dayCounter = DayCounter(DayCounter::Act360);
    // Pricers that roll dates on a curve's calendar, or look at its pillar dates, read the base curve's.
    m_dates = base->m_dates;
    m_times = base->m_times;
    m_calendar = base->m_calendar ? base->m_calendar : boost::make_shared<Calendar>();
}

ShockedYieldCurve::ShockedYieldCurve(const ShockedYieldCurve& other)
    : ObjectInterface(other), GenericCurve(other), YieldCurve(other) {}

ShockedYieldCurve::~ShockedYieldCurve() = default;

boost::shared_ptr<YieldCurve> ShockedYieldCurve::Clone() const { return boost::make_shared<ShockedYieldCurve>(*this); }

boost::shared_ptr<YieldCurve> ShockedYieldCurve::CloneAsYieldCurve() const { return Clone(); }

namespace {

// Days from the reference date kept by ScenarioBaseFactors: beyond them the base curve is asked.
constexpr std::int64_t kScenarioKeptDays = 60 * 366;

} // namespace

// Reads no factors yet; at() fetches each one when its date is first asked for.
ScenarioBaseFactors::ScenarioBaseFactors(const boost::shared_ptr<YieldCurve>& base, const std::vector<double>& knots)
    : m_base(base), m_knots(knots) {
    if (!m_base) KEZ_FAIL("ScenarioBaseFactors: the base curve is null");
    m_reference = m_base->m_referenceDate;
    for (std::size_t k = 0; k + 1 < m_knots.size(); ++k) m_ascending = m_ascending && m_knots[k] < m_knots[k + 1];
}

// Returns the kept numbers for a date, reading the base curve the first time. The callers here use
// the returned entry before asking for another date.
const ScenarioBaseFactors::Entry* ScenarioBaseFactors::at(const Date& date) {
    const std::int64_t day = static_cast<std::int64_t>(date - m_reference);
    // Null sends the caller to the base curve: for dates before the reference date, from 21960
    // days on, or without knots.
    if (day < 0 || day >= kScenarioKeptDays || m_knots.empty()) return nullptr;
    const std::size_t i = static_cast<std::size_t>(day);
    if (i < m_index.size() && m_index[i] >= 0) return &m_entries[static_cast<std::size_t>(m_index[i])];
    // The index has one slot per day, with -1 for a day not read yet. If day 90 is read first, the
    // index grows to 91 slots and slot 90 points to entry 0, whose t is 0.25.
    if (i >= m_index.size()) m_index.resize(i + 1, -1);
    // The numbers ScenarioRateMove::Factor(date) works out for the date, kept; the entries lie in
    // the order the dates are first read, which is the order every scenario reads them in.
    Entry e;
    e.base = m_base->DiscountFactor(date);
    e.inverse = 1.0 / e.base;
    e.t = (date - m_reference) / 360.0;
    e.place = ShockedYieldCurve::PlaceOf(m_knots.data(), m_knots.size(), m_ascending, e.t);
    // Set only after the base curve has answered, so a read that throws leaves the day marked
    // unread.
    m_index[i] = static_cast<std::int32_t>(m_entries.size());
    m_entries.push_back(e);
    return &m_entries.back();
}

// Finds where a time lies among the knots: before, after, or in a segment with its distance from
// the segment's left knot. With a single knot the time falls on one side or the other.
ShockedYieldCurve::Place ShockedYieldCurve::PlaceOf(const double* x, std::size_t n, bool ascending, double t) {
    Place p;
    if (n == 0) return p;
    if (t > x[0] && t < x[n - 1]) {
        std::size_t i = 0;
        if (ascending) {
            // The first and last knots are left out of the search, so the result is a valid
            // segment. For knots 1, 2, 5 and t = 3 only 2 is searched, giving segment 1 and dx =
            // 1; t = 2 gives the same segment with dx = 0.
            i = static_cast<std::size_t>(std::upper_bound(x + 1, x + n - 1, t) - (x + 1));
        } else {
            while (i + 2 < n && x[i + 1] <= t) ++i;
        }
        p.segment = i;
        p.dx = t - x[i];
    } else {
        // A time exactly on the first or last knot counts as outside, so it needs no slope.
        p.side = t <= x[0] ? -1 : 1;
    }
    return p;
}

} // namespace kez
