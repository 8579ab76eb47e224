/*
 * Gives the inflation index level at a date and the date on which the index for a flow is
 * observed. The constructor validates its input and turns pillar dates into times from the base
 * date, which the divisions and table searches of the later methods rely on. IndexLevel answers
 * dates up to the base date from two stored levels, and later ones either from the fixing table
 * through levelFromFixings or by interpolating the pillar values. IndexObservationDate is
 * independent of both and works on the calendar, the publication frequency and the lag.
 */
#include "kez/curves/InflationCurve.hpp"

#include <algorithm>
#include <cmath>

#include "kez/core/Error.hpp"

namespace kez {

namespace {

// Counts calendar months and ignores the day, so 31 January to 1 February is 1. The result is
// negative when to lies in an earlier month.
int monthsBetween(const Date& from, const Date& to) {
    const Date::YMD a = from.YearMonthDay();
    const Date::YMD b = to.YearMonthDay();
    return 12 * (b.year - a.year) + b.month - a.month;
}

// Keeps 12 / frequency a whole number of months and rules out a division by zero in
// IndexObservationDate.
bool dividesYear(Frequency frequency) {
    const int f = static_cast<int>(frequency);
    return f >= 1 && f <= 12 && 12 % f == 0;
}

} // namespace

// The seasonality object is created even here because levelFromFixings dereferences the pointer
// without a test.
InflationCurve::InflationCurve() : m_seasonality(new InflationSeasonality()) {}

// GenericCurve is a virtual base, so a class derived from this one must initialise it itself; the
// initialiser here is then ignored. The inflation variable is stored twice, as
// m_interpolatedVariable and as m_inflationVariable, and IndexLevel reads the latter.
InflationCurve::InflationCurve(const Date& referenceDate, const Date& previousFixingDate, double previousFixingIndex,
                               const Date& baseDate, double baseIndexLevel, const Period& observationLag,
                               Frequency publicationFrequency, const kez::DayCounter& growthDayCount,
                               const Date& lagEndDate, int inflationVariable, const InflationSeasonality& seasonality,
                               bool useFixings, const kez::DayCounter& timeDayCount, bool endOfMonth,
                               const std::vector<Date>& indexFixingDates, const std::vector<double>& indexFixingValues,
                               const std::vector<Date>& pillarDates, const std::vector<double>& pillarValues,
                               int interpolationMethod)
    : GenericCurve(referenceDate, inflationVariable, interpolationMethod), m_previousFixingDate(previousFixingDate),
      m_previousFixingIndex(previousFixingIndex), m_baseDate(baseDate), m_baseIndexLevel(baseIndexLevel),
      m_observationLag(observationLag), m_publicationFrequency(publicationFrequency), m_growthDayCount(growthDayCount),
      m_lagEndDate(lagEndDate), m_inflationVariable(inflationVariable),
      m_seasonality(new InflationSeasonality(seasonality)), m_useFixings(useFixings), m_timeDayCount(timeDayCount),
      m_endOfMonth(endOfMonth), m_indexFixingDates(indexFixingDates), m_indexFixingValues(indexFixingValues) {
    const auto positive = [](double x) { return std::isfinite(x) && x > 0.0; };
    if (referenceDate.IsNull()) KEZ_FAIL("InflationCurve: the reference date is null");
    if (previousFixingDate.IsNull() || baseDate.IsNull())
        KEZ_FAIL("InflationCurve: the previous fixing date and the base date must be given");
    // IndexLevel switches from the previous fixing index to the base level between these two
    // dates.
    if (!(previousFixingDate < baseDate))
        KEZ_FAIL("InflationCurve: the previous fixing date must lie before the base date");
    if (!positive(previousFixingIndex)) KEZ_FAIL("InflationCurve: invalid previous fixing index ", previousFixingIndex);
    if (!positive(baseIndexLevel)) KEZ_FAIL("InflationCurve: invalid base index level ", baseIndexLevel);
    if (inflationVariable < 15 || inflationVariable > 19)
        KEZ_FAIL("InflationCurve: the inflation variable must be 15 to 19, not ", inflationVariable);
    if (seasonality.mode != 0 && seasonality.mode != 1)
        KEZ_FAIL("InflationCurve: the seasonality mode must be 0 or 1, not ", seasonality.mode);
    // Mode 1 divides by a factor, so zero and negative values are refused there; in mode 0 the
    // values are added to the growth and may have either sign.
    for (double s : seasonality.values)
        if (!std::isfinite(s) || (seasonality.mode == 1 && s <= 0.0))
            KEZ_FAIL("InflationCurve: invalid seasonality value ", s);
    if (!dividesYear(publicationFrequency))
        KEZ_FAIL("InflationCurve: the publication frequency must divide 12, not ", static_cast<int>(publicationFrequency));
    if (indexFixingDates.size() != indexFixingValues.size())
        KEZ_FAIL("InflationCurve: ", indexFixingDates.size(), " index fixing dates but ", indexFixingValues.size(),
                 " index fixing values");
    if (useFixings && indexFixingDates.size() < 2)
        KEZ_FAIL("InflationCurve: the fixing table needs two index fixings at least");
    for (std::size_t i = 0; i < indexFixingDates.size(); ++i) {
        if (indexFixingDates[i].IsNull()) KEZ_FAIL("InflationCurve: index fixing date ", i, " is null");
        if (!positive(indexFixingValues[i]))
            KEZ_FAIL("InflationCurve: invalid index fixing value ", indexFixingValues[i], " at position ", i);
        // Two fixings in one month would make the month count zero, and levelFromFixings divides
        // by it.
        if (i > 0 && monthsBetween(indexFixingDates[i - 1], indexFixingDates[i]) <= 0)
            KEZ_FAIL("InflationCurve: index fixing dates must ascend in distinct months (position ", i, ")");
    }
    if (pillarDates.size() != pillarValues.size())
        KEZ_FAIL("InflationCurve: ", pillarDates.size(), " pillar dates but ", pillarValues.size(), " pillar values");
    if (!useFixings && pillarDates.empty()) KEZ_FAIL("InflationCurve: the curve values need one pillar at least");
    for (std::size_t i = 0; i < pillarDates.size(); ++i) {
        // The base date itself never becomes a node.
        if (!(baseDate < pillarDates[i])) KEZ_FAIL("InflationCurve: pillar date ", i, " is not after the base date");
        if (i > 0 && !(pillarDates[i - 1] < pillarDates[i]))
            KEZ_FAIL("InflationCurve: pillar dates must ascend (position ", i, ")");
        if (!std::isfinite(pillarValues[i])) KEZ_FAIL("InflationCurve: invalid pillar value at position ", i);
        m_dates.push_back(pillarDates[i]);
        m_times.push_back(m_timeDayCount.YearFraction(baseDate, pillarDates[i]));
        m_variables.push_back(pillarValues[i]);
    }
    // The method must be set before RefreshInterpolation, which tests it to decide on the boundary
    // derivatives.
    m_interpolation.m_method = static_cast<InterpolationMethod>(interpolationMethod);
    m_interpolation.m_extrapolation = EXTRAP_FLAT;
    RefreshInterpolation();
}

// The copy shares the seasonality object with its source, since only the shared_ptr is copied; a
// change made through one curve shows in the other.
InflationCurve::InflationCurve(const InflationCurve& other) = default;

InflationCurve::~InflationCurve() = default;

const std::type_info& InflationCurve::GetTypeInfo() const { return typeid(*this); }

std::string InflationCurve::className(bool shortForm) const {
    return shortForm ? "InflationCurve" : "class kez::InflationCurve";
}

namespace {

int monthLength(int year, int month) {
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : lengths[month - 1];
}

// A date held as its fields while it is moved by whole months, the day kept within each month it
// passes through, as Date::Advance does step by step.
struct MonthCursor {
    int year;
    int month;
    int day;

    void back(int months) {
        // Months are numbered from year 0 so that a year boundary needs no special case. February
        // 2024 back 3 is 24289 - 3 = 24286, which is 2023 with remainder 10, hence November 2023.
        const int index = year * 12 + (month - 1) - months;
        year = index / 12;
        month = index % 12 + 1;
        day = std::min(day, monthLength(year, month));
    }
};

bool wholeMonths(const Period& lag) { return lag.units() == Months || lag.units() == Years; }

int lagMonths(const Period& lag) { return lag.units() == Years ? 12 * lag.length() : lag.length(); }

} // namespace

// Puts the date on the fixing day of its month, rolls back to a month that closes a publication
// period, applies the lag, and last of all moves to the month's end if asked. With fixing day 15,
// quarterly publication and no lag, 20 May becomes 15 May and then 15 March.
Date InflationCurve::IndexObservationDate(const Date& date) const {
    const Date::YMD ymd = date.YearMonthDay();
    const int fixingDay = m_previousFixingDate.DayOfMonth() - (m_endOfMonth ? 3 : 0);
    // Monthly publication is lagged at all times, other frequencies only while the reference date
    // lies before m_lagEndDate.
    const bool lagged =
        m_publicationFrequency == Monthly || m_referenceDate < m_lagEndDate;
    if (fixingDay >= 1 && (!lagged || wholeMonths(m_observationLag))) {
        // The common case on the date's fields alone; the general path below gives the same date.
        // A fixing day past the month's end (the 31st in a shorter month) is the month's last day.
        MonthCursor cursor{ymd.year, ymd.month, std::min(fixingDay, monthLength(ymd.year, ymd.month))};
        if (m_publicationFrequency != Monthly) {
            const int step = 12 / static_cast<int>(m_publicationFrequency);
            // Stops at multiples of the step: March, June, September and December for a step of 3,
            // and December alone for 12.
            while (cursor.month % step != 0)
                cursor.back(1);
        }
        if (lagged) cursor.back(lagMonths(m_observationLag));
        // Only the years 1901 to 2199 pass.
        if (cursor.year <= 1900 || cursor.year >= 2200) throw "Year out of bounds after increasing date";
        // Must follow the lag, because the month's length depends on the month finally reached.
        if (m_endOfMonth) cursor.day = monthLength(cursor.year, cursor.month);
        return Date(cursor.day, cursor.month, cursor.year);
    }
    Date observed(fixingDay >= 1 ? std::min(fixingDay, monthLength(ymd.year, ymd.month)) : fixingDay, ymd.month,
                  ymd.year);
    if (m_publicationFrequency == Monthly) {
        observed = observed.Advance(-m_observationLag.length(), m_observationLag.units());
    } else {
        const int step = 12 / static_cast<int>(m_publicationFrequency);
        while (observed.Month() % step != 0)
            observed = observed.Advance(-1, Months);
        if (m_referenceDate < m_lagEndDate)
            observed = observed.Advance(-m_observationLag.length(), m_observationLag.units());
    }
    if (m_endOfMonth) observed = observed.EndOfMonth();
    return observed;
}

// Grows the earlier fixing of a bracketing pair at the constant monthly rate that joins the two,
// adjusted for seasonality. Fixings of 100 and 103 three months apart give g = 1.03^(1/3) - 1,
// about 0.0099. The caller makes sure that the table holds two fixings.
double InflationCurve::levelFromFixings(const Date& date) const {
    if (date > m_indexFixingDates.back()) return m_indexFixingValues.back();
    std::size_t i = 1;
    // The test above guarantees that this search ends, at the latest on the last fixing. A date
    // before the first fixing uses the first pair.
    while (m_indexFixingDates[i] < date)
        ++i;
    const Date& dp = m_indexFixingDates[i - 1];
    const double ip = m_indexFixingValues[i - 1];
    const double in = m_indexFixingValues[i];
    const double g = std::pow(in / ip, 1.0 / monthsBetween(dp, m_indexFixingDates[i])) - 1.0;
    const std::array<double, 12>& s = m_seasonality->values;
    if (m_seasonality->mode == 1) {
        const int k = monthsBetween(dp, date);
        return ip * std::pow(1.0 + g, k) * s[date.Month() - 1] / s[dp.Month() - 1];
    }
    const Period step(m_publicationFrequency);
    double level = ip;
    // Each step is taken from the fixing itself, so that a short month does not pull later days in.
    for (int n = 1;; ++n) {
        const Date stepped = dp.Advance(n * step.length(), step.units());
        // Only whole steps that land on or before the date count. With one-month steps from 15
        // January, 20 March takes the steps to 15 February and 15 March and stops at 15 April.
        if (stepped > date) break;
        level *= 1.0 + g + s[stepped.Month() - 1];
    }
    return level;
}

double InflationCurve::IndexLevel(const Date& date) const {
    // Up to the base date the level is a step function, and neither the fixing table nor the
    // pillars are consulted.
    if (date <= m_baseDate) return date > m_previousFixingDate ? m_baseIndexLevel : m_previousFixingIndex;
    if (m_useFixings) {
        if (m_indexFixingDates.size() < 2) KEZ_FAIL("InflationCurve: the fixing table needs two index fixings at least");
        return levelFromFixings(date);
    }
    if (m_variables.empty()) KEZ_FAIL("InflationCurve: the curve has no values");
    const double t = m_timeDayCount.YearFraction(m_baseDate, date);
    // A single pillar makes the curve flat in v, without going through the interpolator.
    const double v = m_variables.size() == 1 ? m_variables.front() : m_interpolation.Interpolate(t);
    const double growthTime = m_growthDayCount.YearFraction(m_baseDate, date);
    // Two time measures meet here: t, on the time day count, locates v and undoes its scaling,
    // while growthTime, on the growth day count, compounds it. In cases 16 and 18 v is a rate
    // already multiplied by time. From a base of 100 with both times equal to 2, case 15 with v =
    // 0.02 and case 16 with v = 0.04 both give 104.04.
    switch (m_inflationVariable) {
    case 15: return m_baseIndexLevel * std::pow(1.0 + v, growthTime);
    case 16: return m_baseIndexLevel * std::pow(1.0 + v / t, growthTime);
    case 17: return m_baseIndexLevel * std::exp(v * growthTime);
    case 18: return m_baseIndexLevel * std::exp(v / t * growthTime);
    // Here v is the index level itself, so the base level plays no part.
    case 19: return v;
    default: throw "Wrong interpolation variable";
    }
}

} // namespace kez
