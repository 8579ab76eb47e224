/*
 * Reads volatilities, rates and forwards off the surface at dates between and beyond its quoted
 * pillars. interpolateVolsInTime lays the matrix out pillar by pillar and passes it to
 * InterpolateSmileByTime, which interpolates each row in time and then replaces the ATM row with
 * one interpolated in day-weighted total variance; GetATMVol takes the same ATM route without the
 * other rows. The rate and forward getters share the date adjustments and m_calculatedTarget,
 * which names the one quantity to be implied from the other two. When m_adapter is set, it takes
 * the place of the curves and pillars in the public getters.
 */
#include "kez/fxvol/FXVolSurface.hpp"

#include <cmath>
#include <utility>

#include "kez/core/Error.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Frequency.hpp"

namespace kez {

namespace {
// Differs from -1 on purpose: InterpolateSmileByTime reads -1 as a request for the middle row, and
// this value as no ATM row at all.
constexpr std::int32_t kNoAtmRow = -2;
const std::string kMidSide = "MID";
} // namespace

// ---- smile between pillars -------------------------------------------------------------------

double FXVolSurface::atmBetweenPillars(std::int32_t referenceSerial, std::int32_t t, std::int32_t t1, std::int32_t t2,
                                       double vol1, double vol2, double businessDayWeight, double weekendWeight,
                                       double holidayWeight, const std::map<std::int32_t, double>& dayWeights) const {
    // s gathers the weight of the days after t1 up to and including t, total that of the whole
    // segment up to t2; their ratio is how far t has moved through the segment.
    double s = 0.0;
    double total = 0.0;
    const std::int64_t span = static_cast<std::int64_t>(t2) - t1;
    if (dayWeights.empty() && businessDayWeight == 1.0 && weekendWeight == 1.0 && holidayWeight == 1.0) {
        // Every day weighs 1: the sums are day counts.
        s = static_cast<double>(static_cast<std::int64_t>(t) - t1);
        total = static_cast<double>(span);
    } else {
        // Day by day: a span no calendar covers would only walk for ages before failing.
        constexpr std::int64_t kLongestSpan = 200 * 366;
        // The limit is 73200 days and holds only for this weighted walk; the unweighted branch
        // above has no loop to bound.
        if (span > kLongestSpan)
            KEZ_FAIL_IN("kez::FXVolSurface::InterpolateSmileByTime", "InterpolateSmileByTime: pillars ", span,
                        " days apart, more than ", kLongestSpan, " days");
        for (std::int32_t l = t1 + 1; l <= t2; ++l) {
            double w;
            // A weight given for a particular day wins over the weekend, holiday and business-day
            // weights.
            const auto it = dayWeights.find(l);
            if (it != dayWeights.end()) {
                w = it->second;
            } else {
                // Days are offsets from the reference date, so the serial is rebuilt before the
                // weekday and the calendar can be asked.
                const Date day(static_cast<std::int32_t>(static_cast<std::int64_t>(referenceSerial) + l));
                const std::int32_t weekday = day.Weekday();
                // Weekday numbers 7 and 1 are taken as the weekend before the calendar is asked,
                // so such a day gets the weekend weight even if the calendar would call it a
                // business day.
                if (weekday == 7 || weekday == 1)
                    w = weekendWeight;
                else
                    w = m_calendar.IsBusinessDay(day, "") ? businessDayWeight : holidayWeight;
            }
            total += w;
            if (l <= t) s += w;
        }
    }
    // Weights may all be zero or cancel out, and the total is a divisor below.
    if (total == 0.0)
        KEZ_FAIL_IN("kez::FXVolSurface::InterpolateSmileByTime", "InterpolateSmileByTime: day weights sum to 0");
    // The variance is divided by t, so the reference date itself has no answer here.
    if (t <= 0)
        KEZ_FAIL_IN("kez::FXVolSurface::InterpolateSmileByTime", "InterpolateSmileByTime: target day ", t,
                    " is not after the reference date");
    // Total variance, vol squared times time, is interpolated by weight and divided by t. With
    // pillars at 30 and 60 days, vols 0.10 and 0.12, equal weights and t = 45, the ratio s / total
    // is 0.5 and the variance 0.5 * (30/45) * 0.01 + 0.5 * (60/45) * 0.0144 = 0.01293, a vol of
    // about 0.1137 where a straight line would give 0.11.
    const double variance = (total - s) / total * (static_cast<double>(t1) / t) * vol1 * vol1 +
                            (s / total) * (static_cast<double>(t2) / t) * vol2 * vol2;
    return std::sqrt(variance);
}

std::int32_t FXVolSurface::InterpolateSmileByTime(std::int32_t referenceSerial,
                                                  const std::vector<std::int32_t>& pillarDays,
                                                  const std::vector<std::vector<double>>& vols,
                                                  const std::vector<std::int32_t>& targetDays, double businessDayWeight,
                                                  double weekendWeight, double holidayWeight,
                                                  std::map<std::int32_t, double>& dayWeights,
                                                  std::vector<std::vector<double>>& result, std::int32_t atmRow) const {
    // Empties the caller's dayWeights on every way out, early returns and exceptions included, so
    // the map has to be filled again before another call.
    struct ClearOnExit {
        std::map<std::int32_t, double>& weights;
        ~ClearOnExit() { weights.clear(); }
    } clear{dayWeights};
    if (pillarDays.empty()) throw "Interpolation: empty data";
    if (targetDays.empty()) {
        result.clear();
        return 0;
    }
    // A target outside the pillars is reported by the return value -1, with result left untouched,
    // and not by an exception; one such target rejects the whole batch.
    for (std::int32_t t : targetDays)
        if (t < pillarDays.front() || t > pillarDays.back()) return -1;
    if (vols.size() != pillarDays.size()) throw "Interpolation: Data dimensions don't match";
    // vols has as many entries as pillarDays, which is not empty, so front() exists.
    const std::size_t rows = vols.front().size();
    for (const std::vector<double>& pillar : vols)
        if (pillar.size() != rows) throw "Interpolation: Data dimensions don't match";
    // Strictly increasing days are what lower_bound relies on, and they keep the span between two
    // neighbouring pillars above zero.
    for (std::size_t p = 1; p < pillarDays.size(); ++p)
        if (pillarDays[p] <= pillarDays[p - 1])
            KEZ_FAIL_IN("kez::FXVolSurface::InterpolateSmileByTime",
                        "InterpolateSmileByTime: pillar days must increase");

    std::int32_t atm = atmRow;
    // The middle row is the default: 9 rows give index 4. The empty case is split off because rows
    // - 1 would wrap around on an unsigned zero.
    if (atm == -1) atm = rows == 0 ? kNoAtmRow : static_cast<std::int32_t>((rows - 1) / 2);
    // An index outside the rows does not fail; it switches the ATM treatment off, and that smile
    // stays as the line interpolation left it.
    if (atm < 0 || static_cast<std::size_t>(atm) >= rows) atm = kNoAtmRow;

    // Results are built in a local table and swapped in at the end, so an exception on the way
    // leaves the caller's result as it was.
    std::vector<std::vector<double>> out(targetDays.size(), std::vector<double>(rows, 0.0));
    std::vector<double> values(pillarDays.size());
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t p = 0; p < pillarDays.size(); ++p) values[p] = vols[p][i];
        const Interpolation<int, double, double> line(pillarDays, values, INTERP_LINEARXY, EXTRAP_LINEAR);
        for (std::size_t k = 0; k < targetDays.size(); ++k) {
            // The range check above ensures that lower_bound finds a pillar, so it may be
            // dereferenced. A target on a pillar takes the quoted value itself, free of
            // interpolation rounding.
            const auto hit = std::lower_bound(pillarDays.begin(), pillarDays.end(), targetDays[k]);
            out[k][i] = *hit == targetDays[k] ? values[static_cast<std::size_t>(hit - pillarDays.begin())]
                                              : line.Interpolate(targetDays[k]);
        }
    }
    if (atm != kNoAtmRow) {
        const std::size_t a = static_cast<std::size_t>(atm);
        for (std::size_t k = 0; k < targetDays.size(); ++k) {
            const std::int32_t t = targetDays[k];
            const auto hit = std::lower_bound(pillarDays.begin(), pillarDays.end(), t);
            const std::size_t p2 = static_cast<std::size_t>(hit - pillarDays.begin());
            // Past this test t lies strictly after the first pillar, so p2 is at least 1 and p2 -
            // 1 is a valid index.
            if (*hit == t) {
                out[k][a] = vols[p2][a];
                continue;
            }
            out[k][a] = atmBetweenPillars(referenceSerial, t, pillarDays[p2 - 1], pillarDays[p2], vols[p2 - 1][a],
                                          vols[p2][a], businessDayWeight, weekendWeight, holidayWeight, dayWeights);
        }
    }
    result.swap(out);
    return 0;
}

// The exact comparison works because DeltaStringToValue returns a literal 0.0 for the ATM text.
// The first match wins, and -1 means there is none.
std::int32_t FXVolSurface::atmRowIndex() const {
    for (std::size_t i = 0; i < m_deltas.size(); ++i)
        if (m_deltas[i] == 0.0) return static_cast<std::int32_t>(i);
    return -1;
}

std::vector<double> FXVolSurface::interpolateVolsInTime(const Date& expiry, double businessDayWeight,
                                                        double weekendWeight, double holidayWeight,
                                                        const std::map<Date, double>& eventWeights) const {
    const std::int32_t ref = m_referenceDate.SerialNumber();
    std::vector<std::int32_t> pillarDays;
    pillarDays.reserve(m_expiryDates.size());
    for (const Date& d : m_expiryDates) pillarDays.push_back(d.SerialNumber() - ref);
    const std::size_t rows = m_volatilities.cols();
    if (pillarDays.size() != m_volatilities.rows()) throw "Interpolation: Data dimensions don't match";
    std::vector<std::vector<double>> vols(pillarDays.size(), std::vector<double>(rows));
    for (std::size_t i = 0; i < rows; ++i) {
        // One column holds a single delta across all expiries; the copy turns this round so that
        // vols[p] is the whole smile of pillar p, as InterpolateSmileByTime expects.
        const std::vector<double>& row = m_volatilities.column(i);
        for (std::size_t p = 0; p < pillarDays.size(); ++p) vols[p][i] = row[p];
    }
    std::map<std::int32_t, double> dayWeights;
    // Event dates become offsets from the same reference date as the pillars, since the weights
    // are looked up by offset.
    for (const auto& event : eventWeights) dayWeights[event.first.SerialNumber() - ref] = event.second;
    // A missing ATM row must be passed on as kNoAtmRow: a bare -1 would make the middle row be
    // treated as ATM.
    const std::int32_t atm = atmRowIndex();
    std::vector<std::vector<double>> result;
    const std::int32_t status =
        InterpolateSmileByTime(ref, pillarDays, vols, {expiry.SerialNumber() - ref}, businessDayWeight, weekendWeight,
                               holidayWeight, dayWeights, result, atm < 0 ? kNoAtmRow : atm);
    // The status for a date outside the pillars is turned into a failure here, so callers either
    // get a full smile or an exception.
    if (status != 0 || result.empty())
        KEZ_FAIL("interpolateVolsInTime: ", expiry.ToISOString(), " lies outside the pillar dates");
    return result.front();
}

// ---- rates, forwards and ATM -----------------------------------------------------------------

Date FXVolSurface::workingDate(const Date& date, bool isDeliveryDate) const {
    // A delivery date is used as it stands; any other date is first carried to its value date by
    // the calendar.
    return isDeliveryDate ? date : m_calendar.ValueDate(date, true, "");
}

Date FXVolSurface::rateDate(const Date& date, bool isDeliveryDate) const {
    const Date d = workingDate(date, isDeliveryDate);
    // Dates on or before the reference date are read one day after it, so the curves are asked for
    // a rate over at least one day.
    return d <= m_referenceDate ? Date(m_referenceDate.SerialNumber() + 1) : d;
}

double FXVolSurface::curveRate(const YieldCurve& curve, const Date& date) const {
    return curve.ZeroRate(date, DayCounter(DayCounter::NONE), true, Continuous);
}

// Serves the implied rates, whose points come from the curve: the curve's own scale applies when
// it has variables, the pair's factor otherwise. Forwards implied from two rates use the pair's
// factor directly.
double FXVolSurface::pointsScale() const {
    return m_fxForwardPointsCurve->m_variables.empty() ? m_pairPointsFactor : m_fxForwardPointsCurve->m_scaleFactor;
}

double FXVolSurface::GetDomesticRate(const Date& date, bool isDeliveryDate, bool fromCurve) const {
    if (m_adapter) return m_adapter->DomesticRate(date, isDeliveryDate);
    const Date d = rateDate(date, isDeliveryDate);
    // The rate is implied only when it is the calculated target and the caller has not insisted on
    // the curve. As only one target is set at a time, the points read below then come from the
    // points curve and not from an implied forward, which would need this rate.
    if (m_calculatedTarget != TargetCCY2 || fromCurve) return curveRate(*m_domesticRateCurve, d);
    // The points are read at the same working date as the rate, so that a date before the reference
    // date answers wholly for the day after it.
    const double points = GetForwardPoint(d, true, false);
    const double rf = curveRate(*m_foreignRateCurve, d);
    // Days run from the spot date, not from the reference date, because forward points are earned
    // from spot to delivery.
    const double n = static_cast<double>(d - m_spotDate);
    return FXForwardPointsCurve::ImpliedTermRate(m_baseCurrency, m_termCurrency, points, m_spot, rf, n, n,
                                                 pointsScale());
}

// Mirror image of GetDomesticRate: for TargetCCY1 the base-currency rate is implied from the
// points and the domestic curve.
double FXVolSurface::GetForeignRate(const Date& date, bool isDeliveryDate, bool fromCurve) const {
    if (m_adapter) return m_adapter->ForeignRate(date, isDeliveryDate);
    const Date d = rateDate(date, isDeliveryDate);
    if (m_calculatedTarget != TargetCCY1 || fromCurve) return curveRate(*m_foreignRateCurve, d);
    // d is already a working date, so it is passed as a delivery date to stop the calendar from
    // moving it a second time.
    const double points = GetForwardPoint(d, true, false);
    const double rd = curveRate(*m_domesticRateCurve, d);
    const double n = static_cast<double>(d - m_spotDate);
    return FXForwardPointsCurve::ImpliedBaseRate(m_baseCurrency, m_termCurrency, points, m_spot, rd, n, n,
                                                 pointsScale());
}

// Gives the same answer as GetDomesticRate with fromCurve set: the calculated target plays no
// part.
double FXVolSurface::GetCurveDomesticRate(const Date& date, bool isDeliveryDate) const {
    if (m_adapter) return m_adapter->DomesticRate(date, isDeliveryDate);
    return curveRate(*m_domesticRateCurve, rateDate(date, isDeliveryDate));
}

double FXVolSurface::GetCurveForeignRate(const Date& date, bool isDeliveryDate) const {
    if (m_adapter) return m_adapter->ForeignRate(date, isDeliveryDate);
    return curveRate(*m_foreignRateCurve, rateDate(date, isDeliveryDate));
}

// Only for TargetFXForward is the forward built from the two rate curves; otherwise it is the
// points curve's outright. The date goes through workingDate alone, without the lift to the day
// after the reference date that the rates get.
double FXVolSurface::GetForward(const Date& date, bool isDeliveryDate, bool fromCurve) const {
    if (m_adapter) return m_adapter->Forward(date, isDeliveryDate);
    const Date d = workingDate(date, isDeliveryDate);
    if (m_calculatedTarget != TargetFXForward || fromCurve)
        return m_fxForwardPointsCurve->FXForwardOutright(d, kMidSide);
    const double rf = curveRate(*m_foreignRateCurve, d);
    const double rd = curveRate(*m_domesticRateCurve, d);
    const double n = static_cast<double>(d - m_spotDate);
    return FXForwardPointsCurve::ImpliedForward(m_baseCurrency, m_termCurrency, rf, rd, m_spot, n, n,
                                                m_pairPointsFactor);
}

double FXVolSurface::GetCurveForward(const Date& date, bool isDeliveryDate) const {
    if (m_adapter) return m_adapter->Forward(date, isDeliveryDate);
    return m_fxForwardPointsCurve->FXForwardOutright(workingDate(date, isDeliveryDate), kMidSide);
}

double FXVolSurface::GetForwardPoint(const Date& date, bool isDeliveryDate, bool fromCurve) const {
    // With an adapter the points are reported as 0 and not worked out from its forward, so
    // GetForward is the one to ask in that case.
    if (m_adapter) return 0.0;
    const Date d = workingDate(date, isDeliveryDate);
    if (m_calculatedTarget != TargetFXForward || fromCurve) return m_fxForwardPointsCurve->FXForwardPoints(d, kMidSide);
    const double rf = curveRate(*m_foreignRateCurve, d);
    const double rd = curveRate(*m_domesticRateCurve, d);
    const double n = static_cast<double>(d - m_spotDate);
    return FXForwardPointsCurve::ImpliedFwdPoints(m_baseCurrency, m_termCurrency, rf, rd, m_spot, n, n,
                                                  m_pairPointsFactor);
}

double FXVolSurface::GetCurveForwardPoint(const Date& date, bool isDeliveryDate) const {
    if (m_adapter) return 0.0;
    return m_fxForwardPointsCurve->FXForwardPoints(workingDate(date, isDeliveryDate), kMidSide);
}

double FXVolSurface::GetATMVol(const Date& expiry) const {
    if (m_adapter) return m_adapter->ATMVol(expiry);
    // Raising early dates to the day after the reference date also keeps t at 1 or more, which
    // atmBetweenPillars needs for its division.
    const Date d = expiry <= m_referenceDate ? Date(m_referenceDate.SerialNumber() + 1) : expiry;
    const std::int32_t atm = atmRowIndex();
    if (atm < 0) KEZ_FAIL("Not found atm vol!");
    const std::size_t pillars = m_expiryDates.size();
    if (pillars == 0 || m_volatilities.rows() != pillars) KEZ_FAIL("term size not same with vols!");
    const std::vector<double>& row = m_volatilities.column(static_cast<std::size_t>(atm));
    if (d >= m_expiryDates.front() && d <= m_expiryDates.back()) {
        // The ATM row of interpolateVolsInTime, without building the other rows.
        const std::int32_t ref = m_referenceDate.SerialNumber();
        const std::int32_t t = d.SerialNumber() - ref;
        // The scan stops at the first pillar on or after d; the last pillar is not before d, so p2
        // stays in range.
        std::size_t p2 = 0;
        while (p2 < pillars && m_expiryDates[p2] < d) ++p2;
        if (m_expiryDates[p2] == d) return row[p2];
        // Order is checked only when two pillars have to be combined; a date that falls on a
        // pillar has already been answered with its quote.
        for (std::size_t p = 1; p < pillars; ++p)
            if (m_expiryDates[p] <= m_expiryDates[p - 1]) KEZ_FAIL("GetATMVol: expiry dates must increase");
        // The empty map and unit weights lead atmBetweenPillars to its day-count branch, so no
        // calendar is consulted.
        static const std::map<std::int32_t, double> noWeights;
        return atmBetweenPillars(ref, t, m_expiryDates[p2 - 1].SerialNumber() - ref,
                                 m_expiryDates[p2].SerialNumber() - ref, row[p2 - 1], row[p2], 1.0, 1.0, 1.0,
                                 noWeights);
    }
    // Outside the pillars: linear in time through the end segment.
    const double t = m_dayCounter.YearFraction(m_referenceDate, d);
    // A single pillar has no slope, so its volatility holds for all dates.
    if (pillars == 1) return row[0];
    // Picks the first two pillars for an early date and the last two for a late one.
    const std::size_t a = d < m_expiryDates.front() ? 0 : pillars - 2;
    const double t0 = m_dayCounter.YearFraction(m_referenceDate, m_expiryDates[a]);
    const double t1 = m_dayCounter.YearFraction(m_referenceDate, m_expiryDates[a + 1]);
    if (t1 == t0) KEZ_FAIL("GetATMVol: expiry dates must increase");
    // Here the volatility itself runs in a line, not the variance, and is not bounded: 0.10 at 0.5
    // years and 0.11 at 1 year give 0.12 at 1.5 years.
    return row[a] + (row[a + 1] - row[a]) * (t - t0) / (t1 - t0);
}

// An empty vector means that no parameters are held for the expiry, and is also the answer
// whenever an adapter is set. Nothing is fitted here; the surface's own map is tried before the
// lookup cache.
std::vector<double> FXVolSurface::GetParams(const Date& expiry) const {
    if (m_adapter) return {};
    const auto it = m_smileParams.find(ExpiryKey(expiry));
    if (it != m_smileParams.end()) return it->second;
    // The lookups keep their smiles in their own cache.
    const auto smile = m_lookupCache.ownSmile(expiry.SerialNumber());
    return smile ? smile->params : std::vector<double>();
}

} // namespace kez
