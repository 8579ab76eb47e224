/*
 * Places index fixings on dates, turns each pair of index levels into a growth rate and compounds
 * the rates into a capital value per 100. CPIIndexationArguments::Init has to run first, because
 * it builds the two fixing schedules that DoIndex reads. The flow number inside the arguments
 * selects the period: DoIndex reads it, while CapitalValue moves it through the whole schedule and
 * leaves it past the end. The same arguments object therefore needs its flow number reset, or a
 * fresh clone, before it can be indexed again.
 */
#include "kez/bonds/Indexation.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/curves/InflationCurve.hpp"

namespace kez {

// Scales up, rounds to a whole number and scales back: 0.125 at 2 digits becomes 12.5, then 13,
// then 0.13, and -0.125 gives -0.13.
double roundIndexation(double x, int digits) {
    const double scale = std::pow(10.0, digits);
    return std::round(x * scale) / scale;
}

CPIIndexationArguments::CPIIndexationArguments(const boost::shared_ptr<InflationCurve>& inflationCurve,
                                               const boost::shared_ptr<InflationCurve>& baseInflationCurve,
                                               const Period& prevFixingLag, const Period& nextFixingLag,
                                               const boost::shared_ptr<Calendar>& calendar, double multiplier,
                                               bool round, std::uint8_t roundingDigits)
    : m_multiplier(multiplier), m_roundingDigits(roundingDigits), m_inflationCurve(inflationCurve),
      m_baseInflationCurve(baseInflationCurve), m_prevFixingLag(prevFixingLag), m_nextFixingLag(nextFixingLag),
      m_calendar(calendar), m_round(round) {}

// The curves and the calendar stay shared with the original; the flow number and the schedules are
// the copy's own, so indexing the copy does not move the original.
boost::shared_ptr<IndexationArguments> CPIIndexationArguments::clone() const {
    return boost::shared_ptr<IndexationArguments>(new CPIIndexationArguments(*this));
}

// Only the year and month of the given date count; its day is replaced by one taken from the base
// curve's reference date.
Date CPIIndexationArguments::FixingDate(const Date& date) const {
    const InflationCurve& base = *m_baseInflationCurve;
    const bool eom = base.m_endOfMonth;
    const int year = date.Year(), month = date.Month();
    // The reference day in the observation month, kept inside the month (a 31st in a shorter
    // month is its last day, a day pulled below the 1st is the 1st).
    const int lastDay = Date(1, month, year).EndOfMonth().DayOfMonth();
    // A reference day of 31 gives 30 in April; with end-of-month set, a reference day of 2 gives
    // -1, which is raised to 1.
    const int day = std::min(std::max(base.m_referenceDate.DayOfMonth() - (eom ? 3 : 0), 1), lastDay);
    Date f(day, month, year);
    const int m = static_cast<int>(base.m_publicationFrequency);
    if (m == 12) {
        f = f.Advance(-base.m_observationLag.length(), base.m_observationLag.units());
    } else {
        // For an index not published monthly, moves forward to the next month divisible by the
        // step, and the observation lag is not applied. Frequency 4 gives step 3, so May becomes
        // June; a frequency outside 1 to 12 gives step 12, so December. Each possible step divides
        // 12, so the loop stops by December at the latest.
        const int step = m > 0 && m <= 12 ? 12 / m : 12;
        while (f.Month() % step != 0)
            f = f.Advance(1, Months);
    }
    return eom ? f.EndOfMonth() : f;
}

void CPIIndexationArguments::Init(const Schedule& schedule) {
    if (!m_calendar) KEZ_FAIL("Calendar required in CPI indexation arguments");
    if (!m_baseInflationCurve) KEZ_FAIL("Base inflation curve required in CPI indexation arguments");
    const std::vector<Date>& t = schedule.Dates();
    std::vector<Date> first, second;
    // n boundaries give n - 1 periods. A period's second fixing and the next period's first both
    // start from the same boundary, so with equal lags they coincide and the growth rates chain
    // without a gap. Fewer than two boundaries leave both lists empty, and DoIndex then rejects
    // any flow number.
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        first.push_back(FixingDate(m_calendar->Advance(t[i], m_prevFixingLag, false, false)));
        second.push_back(FixingDate(m_calendar->Advance(t[i + 1], m_nextFixingLag, false, false)));
    }
    m_prevFixingSchedule = Schedule(first);
    m_nextFixingSchedule = Schedule(second);
}

Indexation::Indexation(int type, const boost::shared_ptr<IndexationArguments>& arguments,
                       const std::map<Date, double>& fixings)
    : m_type(type), m_arguments(arguments), m_fixings(fixings) {}

boost::shared_ptr<Indexation> Indexation::clone() const {
    auto copy = boost::shared_ptr<Indexation>(new Indexation(*this));
    // The copy constructor alone would share the arguments, and indexing through one object would
    // move the flow number of the other.
    if (m_arguments) copy->m_arguments = m_arguments->clone();
    return copy;
}

double Indexation::DoIndex(IndexationArguments& arguments) {
    // Cleared before any check, so a call that fails early leaves no values from the previous
    // period behind. The levels are stored before they are tested, so after a failure on a bad
    // level they can still be read.
    m_lastValues.clear();
    m_lastFixingDates.clear();
    if (m_type != 0) throw "Unknown indexation type";
    auto* cpi = dynamic_cast<CPIIndexationArguments*>(&arguments);
    if (!cpi) KEZ_FAIL("Invalid arguments type for CPI indexation");
    if (!cpi->m_inflationCurve) KEZ_FAIL("Missing inflation curve in CPI indexation");
    const std::vector<Date>& first = cpi->m_prevFixingSchedule.Dates();
    const std::vector<Date>& second = cpi->m_nextFixingSchedule.Dates();
    const std::uint64_t k = cpi->m_flowNumber;
    if (k >= first.size()) KEZ_FAIL("Invalid flow number CPI indexation");
    if (first.size() != second.size()) KEZ_FAIL("Invalid schedules in CPI indexation");
    const Date a = first[k], b = second[k];
    // A published fixing is used only when its date matches exactly; there is no search for a
    // nearby date.
    const auto level = [&](const Date& d) {
        const auto published = m_fixings.find(d);
        return published != m_fixings.end() ? published->second : cpi->m_inflationCurve->IndexLevel(d);
    };
    const double ia = level(a), ib = level(b);
    m_lastValues["prevCPI"] = ia;
    m_lastValues["nextCPI"] = ib;
    m_lastFixingDates["prevCPI"] = a;
    m_lastFixingDates["nextCPI"] = b;
    // NaN fails here too: it is not above zero.
    if (!(ia > 0.0 && ib > 0.0)) KEZ_FAIL("Invalid CPI values obtained from the inflation curve");
    // With m_scale at 100 and a multiplier of 1, levels 200 and 204 give 4 * 100 / 200 = 2
    // percent.
    const double rate = (ib - ia) * cpi->m_scale / ia * cpi->m_multiplier;
    return cpi->m_round ? roundIndexation(rate, cpi->m_roundingDigits) : rate;
}

double Indexation::CapitalValue(double& lastRate, IndexationArguments& arguments) {
    if (m_type != 0) throw "Unknown indexation type";
    auto* cpi = dynamic_cast<CPIIndexationArguments*>(&arguments);
    if (!cpi) KEZ_FAIL("Invalid arguments type for CPI indexation");
    const std::size_t n = cpi->m_prevFixingSchedule.Size();
    // Also stops an empty schedule, and arguments that an earlier call has already run through.
    if (cpi->m_flowNumber >= n) KEZ_FAIL("Invalid flow number CPI indexation");
    double value = 100.0;
    for (std::size_t k = 0; k < n; ++k) {
        cpi->m_flowNumber = k;
        const double r = DoIndex(arguments);
        lastRate = r;
        // Rates of 2 and 3 give 102 and then 105.06. With rounding on at 1 digit the running value
        // is rounded in every period as well as the rate, giving 105.1, so rounding carries into
        // later periods.
        value *= 1.0 + r / 100.0;
        if (cpi->m_round) value = roundIndexation(value, cpi->m_roundingDigits);
    }
    cpi->m_flowNumber = n;
    return value;
}

} // namespace kez
