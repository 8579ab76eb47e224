#include "kez/overnight/OvernightRateLinkedLeg.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace kez {

namespace {

// Kept out of line: inside the pricing loop the running value would live on the stack, and its
// store and reload would be part of every day's step.
[[gnu::noinline]] double compounded(double growth, const double* rates, const double* fractions, std::size_t days) {
    for (std::size_t k = 0; k < days; ++k) growth *= 1.0 + rates[k] * fractions[k];
    return growth;
}

// Each day's own fixing into rates, from the first day up to the first one the fixings lack, whose
// index is returned (or the end's). The days rise, so one search and an ordered walk find them all.
std::size_t ownFixings(const std::map<Date, double>& fixings, const Date* days, std::size_t first, std::size_t end,
                       double* rates) {
    if (first >= end) return end;
    auto it = fixings.lower_bound(days[first]);
    const auto last = fixings.end();
    for (std::size_t k = first; k < end; ++k) {
        const Date day = days[k];
        if (it != last && it->first == day) {
            rates[k] = it->second;
            ++it;
            continue;
        }
        while (it != last && it->first < day) ++it;
        if (it == last || day < it->first) return k;
        rates[k] = it->second;
        ++it;
    }
    return end;
}

[[gnu::noinline]] double summed(double total, const double* rates, const double* fractions, std::size_t days) {
    for (std::size_t k = 0; k < days; ++k) total += rates[k] * fractions[k];
    return total;
}

} // namespace

OvernightRateLinkedLeg::OvernightRateLinkedLeg() = default;

OvernightRateLinkedLeg::OvernightRateLinkedLeg(const OvernightRateLinkedLeg& other) = default;

OvernightRateLinkedLeg::OvernightRateLinkedLeg(const FloatingLeg& leg, bool compounding, int rateCutOff,
                                               const std::map<Date, double>& pastFixings)
    : ObjectInterface(leg), PriceableObject(leg), FloatingLeg(leg), m_compounding(compounding),
      m_rateCutOff(rateCutOff), m_pastFixings(pastFixings) {}

OvernightRateLinkedLeg::~OvernightRateLinkedLeg() = default;

const std::type_info& OvernightRateLinkedLeg::GetTypeInfo() const { return typeid(*this); }

double OvernightRateLinkedLeg::pastFixing(const Date& day, const Date& firstStart, FixingCursor& at) const {
    // The cursor is left on the first fixing not before the last day asked for: the days of a
    // period come in rising order, so it mostly moves on by one entry.
    const auto begin = m_pastFixings.begin();
    const auto end = m_pastFixings.end();
    const auto seek = [&](const Date& d) {
        if (at != end && at->first < d) {
            for (int steps = 0; at != end && at->first < d; ++at)
                if (++steps == 4) {
                    at = m_pastFixings.lower_bound(d);
                    break;
                }
        } else if (at != begin && !(std::prev(at)->first < d)) {
            at = m_pastFixings.lower_bound(d);
        }
        return at != end && at->first == d;
    };
    // A day without a fixing takes the closest earlier business day that has one, searching no
    // further back than the leg's first period start.
    Date d = day;
    std::size_t index = m_days.size();
    for (;;) {
        if (seek(d)) return at->second;
        if (d <= firstStart) break;
        d = businessDays(d, -1, index);
    }
    KEZ_FAIL_IN("kez::OvernightRateLinkedLeg::Price", "No valid historical OIS fixings supplied!");
}

void OvernightRateLinkedLeg::layOutDays(const Date& from, const Date& to) {
    const Calendar& calendar = *m_fixingCalendar;
    if (m_daysCalendar == &calendar && m_daysVersion == calendar.HolidayVersion() && !(from < m_daysFrom) &&
        !(m_daysTo < to))
        return;
    // Marked empty first, so that a failure part way leaves nothing that could be taken as laid out.
    m_days.clear();
    m_daysFrom = m_daysTo = Date();
    m_daysCalendar = nullptr;
    if (to < from) return;
    for (Date d = from;; ++d) {
        if (calendar.IsBusinessDay(d)) m_days.push_back(d);
        if (!(d < to)) break;
    }
    m_daysFrom = from;
    m_daysTo = to;
    m_daysCalendar = &calendar;
    m_daysVersion = calendar.HolidayVersion();
}

Date OvernightRateLinkedLeg::businessDays(const Date& day, int n, std::size_t& at) const {
    // Every business day from m_daysFrom to m_daysTo is laid out, so an answer found among them
    // counts the same days as the calendar would.
    const std::size_t count = m_days.size();
    if (n == 1 && at + 1 < count && m_days[at] == day) return m_days[++at];
    if (n == 0) {
        at = count;
        return day;
    }
    if (count != 0 && !(day < m_daysFrom) && !(m_daysTo < day)) {
        const auto first = m_days.begin();
        if (n > 0) {
            const std::size_t i =
                static_cast<std::size_t>(std::upper_bound(first, m_days.end(), day) - first) + (n - 1);
            if (i < count) return m_days[at = i];
        } else {
            const std::size_t below = static_cast<std::size_t>(std::lower_bound(first, m_days.end(), day) - first);
            const std::size_t back = static_cast<std::size_t>(-static_cast<std::int64_t>(n));
            if (back <= below) return m_days[at = below - back];
        }
    }
    at = count;
    return m_fixingCalendar->AddBusinessDays(day, n);
}

double OvernightRateLinkedLeg::Price(const YieldCurvePtr& estimationCurve, const YieldCurvePtr& discountCurve) {
    static const char* const kWhere = "kez::OvernightRateLinkedLeg::Price";
    if (!estimationCurve) KEZ_FAIL_IN(kWhere, "No estimation curve was given to the overnight-rate-linked leg");
    if (!discountCurve) KEZ_FAIL_IN(kWhere, "No discount curve was given to the overnight-rate-linked leg");
    const std::vector<Date>& s = m_calculationStartDates.Dates();
    const std::vector<Date>& e = m_calculationEndDates.Dates();
    const std::vector<Date>& q = m_paymentSchedule.Dates();
    const std::size_t n = e.size();
    if (s.size() != n)
        KEZ_FAIL_IN(kWhere, "The overnight-rate-linked leg has ", s.size(), " period starts for ", n,
                    " period ends");
    if (q.size() != n + 1)
        KEZ_FAIL_IN(kWhere, "The overnight-rate-linked leg needs one payment date more than its ", n,
                    " periods, it has ", q.size());
    if (m_margins.size() < n)
        KEZ_FAIL_IN(kWhere, "The overnight-rate-linked leg has ", m_margins.size(), " margins for ", n, " periods");

    m_computedRates.assign(n, 0.0);
    if (n == 0 || q.back() < m_settlementDate) return 0.0;
    m_multiCurveSpreadAdjFlows.assign(n, 0.0);
    if (m_calcPeriodYearFractions.size() < n) {
        m_calcPeriodYearFractions.resize(n);
        for (std::size_t i = 0; i < n; ++i) m_calcPeriodYearFractions[i] = m_dayCounter.YearFraction(s[i], e[i]);
    }

    {
        // The span the periods step through, with room for the cut-off and the search for fixings.
        static const Date earliest(1, 1, 1901);
        static const Date latest(31, 12, 2199);
        std::int32_t lo = s.front().SerialNumber();
        std::int32_t hi = e.front().SerialNumber();
        for (std::size_t i = 0; i < n; ++i) {
            lo = std::min(lo, s[i].SerialNumber());
            hi = std::max(hi, e[i].SerialNumber());
        }
        const std::int64_t from = std::max<std::int64_t>(earliest.SerialNumber(), std::int64_t{lo} - 14);
        const std::int64_t to = std::min<std::int64_t>(
            latest.SerialNumber(), std::int64_t{hi} + 14 + 2 * std::abs(std::int64_t{m_rateCutOff}));
        if (s.front().IsNull() || to - from > 40000) {
            m_days.clear();
            m_daysFrom = m_daysTo = Date();
            m_daysCalendar = nullptr;
        } else {
            layOutDays(Date(static_cast<std::int32_t>(from)), Date(static_cast<std::int32_t>(to)));
        }
    }

    const YieldCurve& E = *estimationCurve;
    const Date r = E.m_referenceDate;
    const Calendar& calendar = *m_fixingCalendar;
    const Date firstStart = s.front();
    // The curve's simple forward from one day to the next business day, as YieldCurve::ForwardRate
    // gives it; each day's discount factor serves as the end of one step and the start of the next.
    const bool ratioForwards = E.m_interpolationMethod != 9;
    Date lastDate;
    double lastDf = 1.0;
    const auto discount = [&](const Date& day) {
        if (day == lastDate) return lastDf;
        return E.DiscountFactor(day);
    };
    // The overnight rate of one day: its fixing before the curve's date, else the forward to the
    // next business day.
    FixingCursor fixingAt = m_pastFixings.begin();
    const auto dayRate = [&](const Date& day, const Date& next) {
        if (day < r) return pastFixing(day, firstStart, fixingAt);
        if (!ratioForwards) return E.ForwardRate(day, next, m_dayCounter, false, NoFrequency);
        const double start = discount(day);
        const double end = E.DiscountFactor(next);
        lastDate = next;
        lastDf = end;
        const double tau = m_dayCounter.YearFraction(day, next);
        return tau == 0.0 ? 0.0 : (start / end - 1.0) / tau;
    };
    const auto accrue = [&](double& acc, double rate, double a) {
        if (m_compounding)
            acc *= 1.0 + rate * a;
        else
            acc += rate * a;
    };

    std::size_t at = m_days.size();
    std::size_t elsewhere = m_days.size();
    // Under these conventions a day's fraction is its count of days over a fixed year, the same
    // division for every step of the same length: each length is divided once.
    const bool byGap = m_dayCounter.convention() == DayCounter::Act360 ||
                       m_dayCounter.convention() == DayCounter::Act365Fixed;
    constexpr std::int32_t kGaps = 8;
    double gapFractions[kGaps] = {-1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0};
    if (byGap) {
        const Date first(Date::MinSerial);
        for (std::int32_t gap = 1; gap < kGaps; ++gap)
            gapFractions[gap] = m_dayCounter.YearFraction(first, Date(Date::MinSerial + gap));
    }
    // The usual step, kept inline: the laid-out day after the last one.
    const auto following = [&](const Date& day) {
        if (at + 1 < m_days.size() && m_days[at] == day) return m_days[++at];
        return businessDays(day, 1, at);
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (q[i + 1] <= m_settlementDate) continue;
        Date d = s[i];
        Date next = businessDays(d, 1, at);
        const Date cut = businessDays(e[i], m_rateCutOff, elsewhere);
        double acc = m_compounding ? 1.0 : 0.0;
        double rate = 0.0;
        bool haveRate = false;
        Date rateFrom, rateTo;
        double pendingGrowth = 0.0;
        bool ratePending = false;
        // Days before the curve's date take their fixings one by one.
        if (next <= cut && d < r) {
            // The days' rates and fractions are gathered first, so that the accrual below runs
            // without calls that would take its running product out of registers.
            const std::size_t count = m_days.size();
            // Each day steps past at least one calendar day before the curve's date and the cut-off.
            const std::size_t room = static_cast<std::size_t>(std::min(r - d, cut - d + 1));
            if (m_dayRates.size() < room) {
                m_dayRates.resize(room);
                m_dayFractions.resize(room);
                m_dayStarts.resize(room);
            }
            double* const rates = m_dayRates.data();
            double* const fractions = m_dayFractions.data();
            Date* const starts = m_dayStarts.data();
            // The days and their fractions first, walking the laid-out days; then their fixings in
            // one ordered pass over the map, read afresh at every pricing since callers may change
            // it in place between pricings.
            std::size_t days = 0;
            std::size_t j = at;
            // A step's fraction, from the table of step lengths where the day count allows.
            const auto fraction = [&](const Date from, const Date to) {
                const std::int32_t gap = to - from;
                if (byGap && static_cast<std::uint32_t>(gap - 1) < kGaps - 1) return gapFractions[gap];
                return m_dayCounter.YearFraction(from, to);
            };
            for (;;) {
                {
                    // Copies of the dates whose addresses never leave, so that they stay in registers.
                    const Date* const laid = m_days.data();
                    Date from = d, to = next;
                    std::size_t k = j;
                    if (to <= cut && from < r && k + 1 < count && laid[k] == to) {
                        // The steps to the laid-out days that follow, while they end on or before
                        // the cut-off, start before the curve's date and leave a laid-out day after
                        // them: the last one found by two searches instead of three tests a day.
                        // (The laid-out day before this step's end is on or before its start, so
                        // before the curve's date.)
                        const std::size_t afterCut =
                            static_cast<std::size_t>(std::upper_bound(laid, laid + count, cut) - laid);
                        const std::size_t fromCurve =
                            static_cast<std::size_t>(std::lower_bound(laid, laid + count, r) - laid);
                        const std::size_t last = std::min({afterCut - 1, fromCurve, count - 2});
                        fractions[days] = fraction(from, to);
                        starts[days++] = from;
                        for (++k; k <= last; ++k) {
                            fractions[days] = fraction(laid[k - 1], laid[k]);
                            starts[days++] = laid[k - 1];
                        }
                        from = laid[k - 1];
                        to = laid[k];
                    }
                    d = from;
                    next = to;
                    j = k;
                }
                if (!(next <= cut && d < r)) break;
                // A step past the laid-out days, by the calendar.
                fractions[days] = fraction(d, next);
                starts[days++] = d;
                d = next;
                at = j;
                next = businessDays(next, 1, at);
                j = at;
            }
            for (std::size_t k = ownFixings(m_pastFixings, starts, 0, days, rates); k < days;
                 k = ownFixings(m_pastFixings, starts, k + 1, days, rates)) {
                // A day without its own fixing takes an earlier one.
                rates[k] = pastFixing(starts[k], firstStart, fixingAt);
            }
            acc = m_compounding ? compounded(acc, rates, fractions, days) : summed(acc, rates, fractions, days);
            rate = rates[days - 1];
            at = j;
            haveRate = true;
        }
        // Compounded curve forwards telescope: the days from d up to the last business day on or
        // before the cut-off grow by DF(d) / DF(that day). Only the last day's rate is kept apart,
        // for the days after the cut-off that hold it.
        if (m_compounding && ratioForwards && next <= cut) {
            const Date last = calendar.IsBusinessDay(cut) ? cut : businessDays(cut, -1, elsewhere);
            Date previous = businessDays(last, -1, elsewhere);
            if (previous < d) previous = d;
            const double dfStart = discount(d);
            const double dfPrevious = previous == d ? dfStart : E.DiscountFactor(previous);
            const double dfLast = E.DiscountFactor(last);
            acc *= dfStart / dfLast;
            lastDate = last;
            lastDf = dfLast;
            rateFrom = previous;
            rateTo = last;
            pendingGrowth = dfPrevious / dfLast - 1.0;
            ratePending = true;
            haveRate = true;
            d = last;
            next = businessDays(last, 1, at);
        }
        // Summed (or other) curve forwards, day by day: a day adds its forward's growth
        // DF(d) / DF(next) - 1; its rate is worked out only when a later day holds it.
        while (next <= cut) {
            if (ratioForwards && !(d < r)) {
                const double end = E.DiscountFactor(next);
                const double growth = discount(d) / end - 1.0;
                lastDate = next;
                lastDf = end;
                if (m_compounding)
                    acc *= 1.0 + growth;
                else
                    acc += growth;
                rateFrom = d;
                rateTo = next;
                pendingGrowth = growth;
                ratePending = true;
            } else {
                rate = dayRate(d, next);
                ratePending = false;
                accrue(acc, rate, m_dayCounter.YearFraction(d, next));
            }
            haveRate = true;
            d = next;
            next = following(next);
        }
        if (ratePending) {
            const double tau = m_dayCounter.YearFraction(rateFrom, rateTo);
            rate = tau == 0.0 ? 0.0 : pendingGrowth / tau;
        }
        if (!haveRate && next <= e[i]) {
            // A cut-off before the first business day after the start: the cut-off day's rate
            // holds for the whole period.
            rate = dayRate(cut, businessDays(cut, 1, elsewhere));
            haveRate = true;
        }
        while (next <= e[i]) {
            accrue(acc, rate, m_dayCounter.YearFraction(d, next));
            d = next;
            next = following(next);
        }
        // A period ending on a non-business day: the last business day accrues up to the end,
        // at its own rate before the cut-off and at the held rate after it.
        if (d < e[i]) {
            if (d <= cut || !haveRate) rate = dayRate(d, next);
            accrue(acc, rate, m_dayCounter.YearFraction(d, e[i]));
        }
        const double F = m_compounding ? acc - 1.0 : acc;
        m_computedRates[i] = F / m_dayCounter.YearFraction(s[i], e[i]) + m_margins[i];
    }

    std::size_t k = 0;
    while (k < n && q[k + 1] <= m_settlementDate) ++k;
    if (k < n) {
        if (m_useFirstFixing) m_computedRates[k] = m_firstFixing;
        if (m_useSecondFixing && k + 1 < n) m_computedRates[k + 1] = m_secondFixing;
    }
    return PresentValue(discountCurve, m_notionalExchange, 15, true, true);
}

double OvernightRateLinkedLeg::Price(const Curve& c0, const Curve& c1, const Curve&, const Curve&, double) {
    return Price(c0, c1);
}

namespace {

std::vector<Any> datesColumn(const Schedule& schedule) {
    std::vector<Any> column;
    for (const Date& d : schedule.Dates()) column.emplace_back(d);
    return column;
}

std::vector<Any> numbersColumn(const std::vector<double>& values) {
    std::vector<Any> column;
    for (double v : values) column.emplace_back(v);
    return column;
}

} // namespace

ReportTable OvernightRateLinkedLeg::Report() const {
    ReportTable t;
    t["Payment"] = datesColumn(m_paymentSchedule);
    t["Calculation start"] = datesColumn(m_calculationStartDates);
    t["Calculation end"] = datesColumn(m_calculationEndDates);
    t["Computed rates"] = numbersColumn(m_computedRates);
    t["Margins"] = numbersColumn(m_margins);
    t["Face values"] = numbersColumn(m_faceValues);
    return t;
}

} // namespace kez
