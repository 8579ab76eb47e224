// The overnight-rate-linked leg over long runs of past fixings, against a day-by-day computation
// written from the definition; and the laid-out business days following changes of the calendar
// and of the fixings between pricings.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/overnight/OvernightRateLinkedLeg.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace overnight_leg_day_layout_test {

using kez::Calendar;
using kez::Date;
using kez::DayCounter;
using kez::OvernightRateLinkedLeg;

namespace {

using CalendarPtr = boost::shared_ptr<Calendar>;

CalendarPtr usHolidays2025() {
    auto calendar = boost::make_shared<Calendar>();
    calendar->AddHolidays({Date(20, 1, 2025), Date(17, 2, 2025), Date(26, 5, 2025), Date(4, 7, 2025),
                           Date(1, 9, 2025), Date(25, 12, 2025), Date(1, 1, 2026)});
    return calendar;
}

// A fixing on every business day of 2025, less a Wednesday and a Tuesday-to-Thursday run (those
// days take the closest earlier fixing), plus a Saturday entry that no business day may take.
std::map<Date, double> fixings2025(const Calendar& calendar) {
    std::map<Date, double> fixings;
    int k = 0;
    for (Date d(2, 1, 2025); d < Date(3, 1, 2026); ++d)
        if (calendar.IsBusinessDay(d)) {
            fixings[d] = 0.043 - 0.00002 * k + 0.0003 * (k % 5);
            ++k;
        }
    fixings.erase(Date(12, 3, 2025));
    for (int day = 10; day <= 12; ++day) fixings.erase(Date(day, 6, 2025));
    fixings[Date(14, 6, 2025)] = 0.5;
    return fixings;
}

OvernightRateLinkedLeg leg(const CalendarPtr& calendar, const Date& start, const Date& end, bool compounding,
                           int cutOff, const DayCounter& dayCounter, const std::map<Date, double>& fixings) {
    const kez::FloatingLeg floating(Date(), kez::Schedule(std::vector<Date>{start, end}), 1, {1e6, 1e6}, dayCounter,
                                    {0.0}, false, calendar, {kez::Period("1Y")}, 0, -99.0, -99.0, false, 0, 0, {}, -1,
                                    false, true, 0, 0, nullptr, nullptr, false, false, kez::COMP_NONE,
                                    kez::STUB_NONE, kez::STUBRATE_CLOSEST, kez::Following, false, false,
                                    kez::NoFrequency, dayCounter);
    return OvernightRateLinkedLeg(floating, compounding, cutOff, fixings);
}

// A curve dated after every period here, so that each day's rate is a fixing.
kez::YieldCurvePtr laterCurve() {
    return boost::make_shared<kez::YieldCurve>(Date(5, 1, 2026), std::vector<Date>{Date(5, 1, 2027)},
                                               std::vector<double>{0.04}, kez::Continuous, 1, 2);
}

double periodRate(OvernightRateLinkedLeg& l) {
    const auto curve = laterCurve();
    l.Price(curve, curve);
    return l.m_computedRates.at(0);
}

// Day by day from the definition: each business day from the start accrues to the next business
// day (the last one to the end) at its fixing, or the latest fixing of a business day before it;
// the days whose next business day passes the cut-off (|cutOff| business days before the end)
// hold the rate of the last day that did not, except a last part day on or before the cut-off.
double dayByDay(const Calendar& calendar, const std::map<Date, double>& fixings, const Date& start, const Date& end,
                bool compounding, int cutOff, const DayCounter& dayCounter) {
    const auto businessDayBefore = [&](Date d) {
        do --d;
        while (!calendar.IsBusinessDay(d));
        return d;
    };
    Date cut = end;
    for (int k = 0; k < -cutOff; ++k) cut = businessDayBefore(cut);
    const auto fixingOf = [&](Date d) {
        for (;;) {
            const auto found = fixings.find(d);
            if (found != fixings.end()) return found->second;
            d = businessDayBefore(d);
            if (d < start) return std::numeric_limits<double>::quiet_NaN();
        }
    };
    double acc = compounding ? 1.0 : 0.0;
    double held = std::numeric_limits<double>::quiet_NaN();
    for (Date d = start; d < end;) {
        Date next = d;
        do ++next;
        while (!calendar.IsBusinessDay(next));
        double rate;
        if (next <= end)
            rate = next <= cut ? (held = fixingOf(d)) : held;
        else
            rate = d <= cut ? fixingOf(d) : held;
        const double a = dayCounter.YearFraction(d, next <= end ? next : end);
        if (compounding)
            acc *= 1.0 + rate * a;
        else
            acc += rate * a;
        d = next;
    }
    return (compounding ? acc - 1.0 : acc) / dayCounter.YearFraction(start, end);
}

struct LayoutCase {
    const char* name;
    Date start;
    Date end;
    bool compounding;
    int cutOff;
    DayCounter::Convention dayCount;
};

class OvernightLegPastFixings : public ::testing::TestWithParam<LayoutCase> {};

void expectRate(OvernightRateLinkedLeg& l, const Calendar& calendar, const LayoutCase& c, const std::string& when) {
    const double expected =
        dayByDay(calendar, l.m_pastFixings, c.start, c.end, c.compounding, c.cutOff, DayCounter(c.dayCount));
    ASSERT_TRUE(std::isfinite(expected)) << c.name << " " << when;
    EXPECT_NEAR(periodRate(l), expected, 1e-14 * std::fabs(expected)) << c.name << " " << when;
}

} // namespace

TEST_P(OvernightLegPastFixings, RateMatchesTheDayByDayAccrual) {
    const LayoutCase c = GetParam();
    const CalendarPtr calendar = usHolidays2025();
    OvernightRateLinkedLeg l =
        leg(calendar, c.start, c.end, c.compounding, c.cutOff, DayCounter(c.dayCount), fixings2025(*calendar));
    expectRate(l, *calendar, c, "first pricing");
    // The same leg again: the days laid out by the first pricing serve the second.
    expectRate(l, *calendar, c, "second pricing");

    // A new holiday inside the period, on the calendar the leg holds.
    calendar->AddHolidays({Date(15, 4, 2025), Date(16, 4, 2025)});
    expectRate(l, *calendar, c, "after holidays were added");
    // Another calendar object in its place.
    l.m_fixingCalendar = usHolidays2025();
    expectRate(l, *l.m_fixingCalendar, c, "on another calendar");
    // Fixings changed and removed between pricings.
    l.m_pastFixings[Date(2, 4, 2025)] = 0.09;
    l.m_pastFixings.erase(Date(7, 4, 2025));
    expectRate(l, *l.m_fixingCalendar, c, "after the fixings changed");
    // Edits that keep the map's size, and all but one its keys: a value changed through an
    // iterator, and a fixing moved from one day to another.
    l.m_pastFixings.find(Date(3, 4, 2025))->second = -0.02;
    l.m_pastFixings.erase(Date(8, 4, 2025));
    l.m_pastFixings[Date(7, 4, 2025)] = 0.11;
    expectRate(l, *l.m_fixingCalendar, c, "after edits that keep the size");
    // A copy keeps the layout and follows its own calendar.
    OvernightRateLinkedLeg copy = l;
    copy.m_fixingCalendar = boost::make_shared<Calendar>();
    expectRate(copy, *copy.m_fixingCalendar, c, "copy on weekends only");
    expectRate(l, *l.m_fixingCalendar, c, "original after the copy");
}

INSTANTIATE_TEST_SUITE_P(
    Periods, OvernightLegPastFixings,
    ::testing::Values(
        LayoutCase{"YearCompoundedAct360", Date(2, 1, 2025), Date(2, 1, 2026), true, 0, DayCounter::Act360},
        LayoutCase{"YearSummedAct365", Date(2, 1, 2025), Date(2, 1, 2026), false, 0, DayCounter::Act365Fixed},
        LayoutCase{"YearCompoundedCutOffActAct", Date(2, 1, 2025), Date(2, 1, 2026), true, -2,
                   DayCounter::ActActISDA},
        LayoutCase{"QuarterToSundayCompoundedCutOff", Date(3, 3, 2025), Date(1, 6, 2025), true, -3,
                   DayCounter::Act360},
        LayoutCase{"QuarterToSundaySummed", Date(3, 3, 2025), Date(1, 6, 2025), false, 0, DayCounter::Act360}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// What the leg keeps its laid-out days by: a calendar's holiday version changes with its holidays,
// is never one an earlier set of holidays had, and is shared only by copies holding the same ones.
TEST(CalendarHolidayVersion, ChangesWithTheHolidaysAndNeverComesBack) {
    Calendar calendar;
    const auto first = calendar.HolidayVersion();
    Calendar copy(calendar);
    EXPECT_EQ(copy.HolidayVersion(), first);
    calendar.AddHolidays({Date(15, 4, 2025)});
    const auto changed = calendar.HolidayVersion();
    EXPECT_NE(changed, first);
    EXPECT_EQ(copy.HolidayVersion(), first);
    copy = calendar;
    EXPECT_EQ(copy.HolidayVersion(), changed);
    copy.AddHolidays({Date(16, 4, 2025)});
    EXPECT_NE(copy.HolidayVersion(), changed);
    EXPECT_NE(copy.HolidayVersion(), first);
    EXPECT_EQ(calendar.HolidayVersion(), changed);
}

}  // namespace overnight_leg_day_layout_test
}  // namespace
