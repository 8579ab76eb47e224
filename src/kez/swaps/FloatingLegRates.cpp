// Projection of floating rates from a curve: fixings, forwards, daily averages, leverage, margin
// and compounding of several periods into one payment.
#include <array>
#include <cmath>

#include "kez/core/Error.hpp"
#include "kez/swaps/FloatingLeg.hpp"
#include "kez/swaps/ForwardChain.hpp"

namespace kez {

namespace {

constexpr std::int32_t kLastSerial = 110000;

} // namespace

std::vector<double> FloatingLeg::ProjectRates(const YieldCurvePtr& curvePtr) {
    return ProjectRates(curvePtr, &m_averageRateEntries);
}

std::vector<double> FloatingLeg::ProjectRates(const YieldCurvePtr& curvePtr,
                                              std::vector<AverageRateEntry>* entries) const {
    if (!curvePtr) KEZ_FAIL("No curve to project the rates on");
    const YieldCurve& curve = *curvePtr;
    const Date R0 = curve.m_referenceDate;
    const std::vector<Date>& f = m_fixingDates.Dates();
    const std::vector<Date>& starts = m_calculationStartDates.Dates();
    const std::vector<Date>& ends = m_calculationEndDates.Dates();
    const std::vector<Date>& rateEnds = m_rateEndDates.Dates();
    const std::size_t n = f.size();
    std::vector<double> rate(n, 0.0);
    std::vector<bool> given(n, false);

    if (m_pastFixings.empty() && m_useFirstFixing && n > 0) {
        std::size_t c = 0;
        while (c < n && f[c] <= R0) ++c;
        if (m_useSecondFixing) {
            const std::size_t a = c >= 2 ? c - 2 : 0;
            const std::size_t b = std::min(a + 1, n - 1);
            rate[a] = m_firstFixing;
            rate[b] = m_secondFixing;
            given[a] = given[b] = true;
        } else {
            const std::size_t a = c >= 1 ? c - 1 : 0;
            rate[a] = m_firstFixing;
            given[a] = true;
        }
    }
    const auto period = [&](std::size_t i) {
        if (i < starts.size()) return i;
        if (starts.empty()) KEZ_FAIL("The leg has no calculation periods");
        return starts.size() - 1;
    };
    const double weight = m_fixingWeight == 0.0 ? 1.0 : m_fixingWeight;
    detail::ForwardChain chain(curve, m_indexCompounded, m_indexCompoundingFrequency);
    // A period that resets more often than it accrues (overnight compounding) pays its resets
    // combined, not one forward over the period in the index's compounding.
    const bool resetsInPeriod = !m_useIndexEstimation && m_resetFrequency > m_accrualFrequency;

    for (std::size_t i = 0; i < n; ++i) {
        if (f[i] >= R0) {
            const auto past = f[i] == R0 ? m_pastFixings.find(f[i]) : m_pastFixings.end();
            if (past != m_pastFixings.end()) {
                rate[i] = past->second;
            } else if (resetsInPeriod && i < starts.size()) {
                rate[i] = resetPeriodRate(curve, starts[i], ends.at(i));
            } else if (!m_useIndexEstimation) {
                const std::size_t j = period(i);
                rate[i] = chain(starts[j], ends.at(j), m_dayCounter);
            } else if (m_useAverageRate) {
                const std::size_t j = period(i);
                rate[i] = starts[j].SerialNumber() > kLastSerial || ends.at(j).SerialNumber() > kLastSerial
                              ? 0.0
                              : CalcAvgRate(curvePtr, starts[j], ends.at(j), entries);
            } else if (i < rateEnds.size()) {
                rate[i] = chain(f[i], rateEnds[i], m_dayCounter);
            } else {
                const std::size_t k = std::min(n, rateEnds.size());
                rate[i] = k == 0 ? 0.0 : forward(curve, f[k - 1], rateEnds[k - 1], m_dayCounter);
            }
        } else {
            const auto past = m_pastFixings.find(f[i]);
            if (past != m_pastFixings.end()) {
                rate[i] = past->second;
            } else if (!given[i]) {
                // Fixed before the curve date with no past fixing set: the fixings known when the
                // leg was built, else the forward over what is left of the period, as at
                // construction.
                const double known = LookupFixing(f[i], m_knownFixings, true);
                if (!std::isnan(known)) {
                    rate[i] = known;
                } else {
                    const std::size_t j = period(i);
                    const Date a = starts[j] < R0 && R0 < ends.at(j) ? R0 : starts[j];
                    rate[i] = forward(curve, a, ends.at(j), m_dayCounter);
                }
            }
        }
        rate[i] = weight * rate[i] + m_fixingSpread;
    }
    return rate;
}

void FloatingLeg::ComputeRates(const YieldCurvePtr& curve, bool includeMargin) {
    ComputeRates(curve, includeMargin, m_computedRates, &m_averageRateEntries);
}

void FloatingLeg::ComputeRates(const YieldCurvePtr& curve, bool includeMargin, std::vector<double>& c,
                               std::vector<AverageRateEntry>* entries) const {
    const std::vector<double> p = ProjectRates(curve, entries);
    const std::size_t n = p.size();
    const std::vector<double>& lev = m_leverages;
    const std::vector<double>& mar = m_margins;
    const std::vector<double>& y = m_calcPeriodYearFractions;

    if (m_compoundingFrequency == 0 || m_compoundingFrequency == 1) {
        c = p;
        for (std::size_t i = 0; i < n; ++i) {
            c[i] *= lev.at(i);
            if (includeMargin) c[i] += mar.at(i);
            if (m_paymentType == IN_DISCOUNT) c[i] /= 1.0 + c[i] * y.at(i);
        }
        return;
    }

    const int method = m_compoundingMethod;
    if (includeMargin && (method == 0 || method == 1 || method == 5)) c = mar;
    else c.assign(n, 0.0);
    if (c.size() < n) c.resize(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) c[i] = (c[i] + lev.at(i) * p[i]) * y.at(i);
    const bool marginCompounds = includeMargin && (method == 0 || method == 3 || method == 4);
    const int F = m_compoundingFrequency;
    if (F < 2) return; // no complete block: every period keeps its interest
    for (std::size_t k = static_cast<std::size_t>(F) - 1; k < n; k += static_cast<std::size_t>(F)) {
        double S = 0.0;
        for (std::size_t j = k + 1 - static_cast<std::size_t>(F); j < k; ++j) {
            const double g = (lev.at(j + 1) * p[j + 1] + (marginCompounds ? mar.at(j + 1) : 0.0)) * y.at(j + 1);
            S = (S + c[j]) * (1.0 + g);
            c[j] = 0.0;
        }
        c[k] = (c[k] + S) / y.at(k);
    }
}

// The steps of CalcAvgRate's walk are the start, every business day after it and before the end,
// and the end: laid out from one table of the calendar's business days, with the curve's discount
// factors taken as one run. Each rate is the one detail::ForwardChain gives for its step, in the
// same operations, and the sum adds them in the same order.
double FloatingLeg::avgRateOverBusinessDays(const YieldCurve& curve, const Date& start, const Date& end,
                                            std::vector<AverageRateEntry>* kept) const {
    std::vector<Date> days;
    std::vector<double> factors;
    days.reserve(static_cast<std::size_t>(end - start) + 2);
    // Business days strictly inside (start, end); the step after the last of them is asked of the
    // calendar itself, so that a walk past the calendar's last date fails as stepping would.
    m_fixingCalendar->BusinessDaysIn(start + 1, end - 1, days);
    const Date last = days.empty() ? start : days.back();
    Date after = m_fixingCalendar->AddBusinessDays(last, 1);
    if (after > end) after = end;
    days.insert(days.begin(), start);
    days.push_back(after);
    const std::size_t steps = days.size() - 1;
    factors.resize(days.size());
    curve.DiscountFactors(days.data(), days.size(), factors.data());

    // Each step's growth first, in place: the divisions follow one another instead of each
    // waiting behind the logarithm of the step before.
    for (std::size_t k = 0; k < steps; ++k) factors[k] = factors[k] / factors[k + 1];

    const double D = static_cast<double>(end - start);
    std::vector<AverageRateEntry> entries(steps);
    // Under these conventions a step's fraction is its count of days over a fixed year, the same
    // division for every step of the same length: each length's fraction and weight are worked
    // out once.
    const bool byGap = m_dayCounter.convention() == DayCounter::Act360 ||
                       m_dayCounter.convention() == DayCounter::Act365Fixed;
    constexpr std::int32_t kGaps = 8;
    double gapFractions[kGaps] = {-1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0};
    double gapWeights[kGaps] = {};
    // The steps' rates are independent of one another; only the sum below runs in order. Each
    // step's weighted rate takes its growth's place.
    for (std::size_t k = 0; k < steps; ++k) {
        const Date x = days[k];
        const Date next = days[k + 1];
        const double F = factors[k];
        const std::int32_t n = next - x;
        double tau, weight;
        if (byGap && n > 0 && n < kGaps) {
            if (gapFractions[n] < 0.0) {
                gapFractions[n] = m_dayCounter.YearFraction(x, next);
                gapWeights[n] = n / D;
            }
            tau = gapFractions[n];
            weight = gapWeights[n];
        } else {
            tau = m_dayCounter.YearFraction(x, next);
            weight = n / D;
        }
        // Each step pays its growth as simple interest, whatever the index's compounding.
        const double r = detail::ForwardChain::periodRate(F, tau);
        factors[k] = weight * r;
        // Field by field: an entry built whole on the stack and copied in stalls the copy's wide
        // load on the narrow stores that built it.
        AverageRateEntry& entry = entries[k];
        entry.fixingDate = x;
        entry.forwardRate = r;
        entry.days = n;
    }
    double sum = 0.0;
    for (std::size_t k = 0; k < steps; ++k) sum += factors[k];
    if (kept) *kept = std::move(entries);
    return sum;
}

double FloatingLeg::CalcAvgRate(const YieldCurvePtr& curvePtr, const Date& start, const Date& end) {
    return CalcAvgRate(curvePtr, start, end, &m_averageRateEntries);
}

double FloatingLeg::CalcAvgRate(const YieldCurvePtr& curvePtr, const Date& start, const Date& end,
                                std::vector<AverageRateEntry>* kept) const {
    const std::uint32_t ua = static_cast<std::uint32_t>(start.SerialNumber());
    const std::uint32_t ub = static_cast<std::uint32_t>(end.SerialNumber());
    const std::int64_t a = start.SerialNumber();
    const std::int64_t b = end.SerialNumber();
    if (ua > static_cast<std::uint32_t>(kLastSerial) || ub > static_cast<std::uint32_t>(kLastSerial))
        KEZ_FAIL("CalcAvgRate: Invalid date range - startDate: ", a, ", endDate: ", b);
    if (start >= end) return 0.0;
    if (b - a > 3650)
        KEZ_FAIL("CalcAvgRate: Date range too large - startDate: ", a, ", endDate: ", b, ", range: ", b - a);
    if (!curvePtr) KEZ_FAIL("No curve to project the rates on");
    const YieldCurve& curve = *curvePtr;
    // Every step's days are capped at the end date, so the steps cover exactly b - a days and the
    // weights sum to 1 even when the end date is a holiday.
    const double D = static_cast<double>(b - a);
    const std::int64_t L = (b - a >= 1 && b - a <= 9999) ? 2 * (b - a) : 10000;

    if (curve.m_interpolationMethod != 9 &&
        !(m_indexCompounded && (m_indexCompoundingFrequency == Once || m_indexCompoundingFrequency == NoFrequency)))
        return avgRateOverBusinessDays(curve, start, end, kept);

    detail::ForwardChain chain(curve, m_indexCompounded, m_indexCompoundingFrequency);
    std::vector<AverageRateEntry> entries;
    entries.reserve(static_cast<std::size_t>(b - a));
    std::array<Date, 20> history{};
    std::size_t held = 0, oldest = 0;
    Date x = start;
    Date previous = start;
    double sum = 0.0;
    std::int64_t i = 0;
    int stalled = 0;
    while (x < end) {
        if (i >= L)
            KEZ_FAIL("CalcAvgRate: Maximum iterations reached - possible infinite loop. startDate: ", a,
                     ", endDate: ", b, ", finalFixingDate: ", x.SerialNumber(), ", iterations: ", i);
        Date next = m_fixingCalendar->AddBusinessDays(x, 1);
        if (next > x) {
            stalled = 0;
        } else {
            ++stalled;
            if (stalled >= 10)
                KEZ_FAIL("CalcAvgRate: Date not advancing - possible infinite loop. fixingDate: ", x.SerialNumber(),
                         ", fixingEndDate: ", next.SerialNumber(), ", endDate: ", b);
            next = x + 1;
        }
        if (next > end) next = end;
        const double r = chain(x, next, m_dayCounter);
        const std::int32_t days = next - x;
        sum += days / D * r;
        entries.push_back(AverageRateEntry{x, r, days});
        x = next;
        ++i;
        if (x >= end) break;
        if (i > 50 && x.SerialNumber() - a < 20)
            KEZ_FAIL("CalcAvgRate: Possible date loop detected - fixingDate: ", x.SerialNumber(), ", startDate: ", a,
                     ", endDate: ", b, ", iterations: ", i);
        if (held < history.size()) {
            history[held++] = x;
        } else {
            // While the dates rise, every date kept is below x and none can repeat it.
            if (!(x > previous))
                for (std::size_t h = 0; h < history.size(); ++h)
                    if (h != oldest && history[h] == x)
                        KEZ_FAIL("CalcAvgRate: Date cycle detected - fixingDate: ", x.SerialNumber(),
                                 ", startDate: ", a, ", endDate: ", b, ", iterations: ", i);
            history[oldest] = x;
            oldest = oldest + 1 == history.size() ? 0 : oldest + 1;
        }
        previous = x;
    }
    if (i >= L)
        KEZ_FAIL("CalcAvgRate: Maximum iterations reached - possible infinite loop. startDate: ", a, ", endDate: ", b,
                 ", finalFixingDate: ", x.SerialNumber(), ", iterations: ", i);
    if (kept) *kept = std::move(entries);
    return sum;
}

void FloatingLeg::SetPastFixings(const std::map<Date, double>& fixings, int lag,
                                 const boost::shared_ptr<Calendar>& calendar) {
    boost::shared_ptr<Calendar> cal = calendar;
    if (!cal && lag != 0) cal = m_fixingCalendar;
    for (const Date& f : m_fixingDates.Dates()) {
        const Date key = lag == 0 ? f : cal->AddBusinessDays(f, lag);
        const auto it = fixings.find(key);
        if (it != fixings.end()) m_pastFixings[f] = it->second;
    }
}

} // namespace kez
