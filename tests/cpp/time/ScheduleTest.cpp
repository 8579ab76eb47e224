#include <gtest/gtest.h>

#include "kez/core/Error.hpp"
#include "kez/time/CalendarReport.hpp"
#include "kez/time/Schedule.hpp"
#include "support/Expect.hpp"

#include <string>
#include <vector>

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace schedule_test {

namespace {

using kez::Calendar;
using kez::Date;
using kez::Period;
using kez::Schedule;

std::vector<Date> dates(std::initializer_list<const char*> texts) {
    std::vector<Date> out;
    for (const char* t : texts) out.emplace_back(t);
    return out;
}

// Arguments of the start-and-end constructor, with the defaults of the common case: a calendar
// without holidays, rule Actual, every flag false, no anchor.
struct Args {
    const char* start;
    const char* end;
    kez::Frequency frequency;
    kez::DateAdjusterRule rule = kez::Actual;
    bool endOfMonth = false;
    bool longStub = false;
    bool endStub = false;
    bool businessEndOfMonth = false;
    bool adjustFirst = false;
    bool adjustLast = false;
    const char* anchor = "";
    bool rollFromAdjusted = false;
};

Schedule build(const Args& a, const Calendar& calendar = Calendar()) {
    return Schedule(Date(a.start), Date(a.end), a.frequency, calendar, a.rule, a.endOfMonth, a.longStub, a.endStub,
                    a.businessEndOfMonth, a.adjustFirst, a.adjustLast, Date(a.anchor), a.rollFromAdjusted);
}

struct GenerationCase {
    const char* name;
    Args args;
    std::vector<Date> expected;
    bool frontStub;
    bool backStub;
};

void PrintTo(const GenerationCase& c, std::ostream* os) { *os << c.name; }

class ScheduleGeneration : public ::testing::TestWithParam<GenerationCase> {};

TEST_P(ScheduleGeneration, DatesAndStubFlags) {
    const GenerationCase& c = GetParam();
    const Schedule s = build(c.args);
    EXPECT_EQ(s.Dates(), c.expected);
    EXPECT_EQ(s.FrontStubCreated(), c.frontStub);
    EXPECT_EQ(s.BackStubCreated(), c.backStub);
    EXPECT_EQ(s.Size(), c.expected.size());
}

Args withFlags(Args a, bool longStub, bool endStub) {
    a.longStub = longStub;
    a.endStub = endStub;
    return a;
}

const Args kQuarterly{"2025-02-15", "2025-12-15", kez::Quarterly};

INSTANTIATE_TEST_SUITE_P(
    Stubs, ScheduleGeneration,
    ::testing::Values(
        GenerationCase{"backward short front stub", kQuarterly,
                       dates({"2025-02-15", "2025-03-15", "2025-06-15", "2025-09-15", "2025-12-15"}), true, false},
        GenerationCase{"backward long front stub", withFlags(kQuarterly, true, false),
                       dates({"2025-02-15", "2025-06-15", "2025-09-15", "2025-12-15"}), true, false},
        GenerationCase{"forward short back stub", withFlags(kQuarterly, false, true),
                       dates({"2025-02-15", "2025-05-15", "2025-08-15", "2025-11-15", "2025-12-15"}), false, true},
        GenerationCase{"forward long back stub", withFlags(kQuarterly, true, true),
                       dates({"2025-02-15", "2025-05-15", "2025-08-15", "2025-12-15"}), false, true},
        GenerationCase{"even division has no stub", Args{"2025-03-15", "2025-12-15", kez::Quarterly},
                       dates({"2025-03-15", "2025-06-15", "2025-09-15", "2025-12-15"}), false, false},
        GenerationCase{"even division forward", withFlags(Args{"2025-03-15", "2025-12-15", kez::Quarterly}, true, true),
                       dates({"2025-03-15", "2025-06-15", "2025-09-15", "2025-12-15"}), false, false},
        // 2025-04-30 is a month end, so every rolled date goes to its month end.
        GenerationCase{"month-end roll",
                       Args{"2024-10-31", "2025-04-30", kez::Quarterly, kez::Actual, true},
                       dates({"2024-10-31", "2025-01-31", "2025-04-30"}), false, false},
        GenerationCase{"no month-end roll", Args{"2024-10-31", "2025-04-30", kez::Quarterly},
                       dates({"2024-10-31", "2025-01-30", "2025-04-30"}), true, false},
        // Each date comes from the anchor: 2025-01-31, not 2025-01-28 from 2025-02-28.
        GenerationCase{"rolled from the anchor", Args{"2024-12-31", "2025-03-31", kez::Monthly},
                       dates({"2024-12-31", "2025-01-31", "2025-02-28", "2025-03-31"}), false, false},
        GenerationCase{"once", Args{"2025-01-15", "2025-06-15", kez::Once},
                       dates({"2025-01-15", "2025-06-15"}), false, false},
        // An anchor inside the period: both sides are stubs, never merged on the anchor's side.
        GenerationCase{"anchor inside, short stubs",
                       Args{"2025-01-10", "2025-12-20", kez::Quarterly, kez::Actual, false, false, true, false, false,
                            false, "2025-03-15"},
                       dates({"2025-01-10", "2025-03-15", "2025-06-15", "2025-09-15", "2025-12-15", "2025-12-20"}),
                       true, true},
        GenerationCase{"anchor inside, long stub",
                       Args{"2025-01-10", "2025-12-20", kez::Quarterly, kez::Actual, false, true, true, false, false,
                            false, "2025-03-15"},
                       dates({"2025-01-10", "2025-03-15", "2025-06-15", "2025-09-15", "2025-12-20"}), true, true},
        GenerationCase{"anchor before the start, backward",
                       Args{"2025-02-15", "2025-12-15", kez::Quarterly, kez::Actual, false, false, false, false, false,
                            false, "2025-01-01"},
                       dates({"2025-02-15", "2025-12-15"}), false, false},
        // Anchors outside the period leave no dates beyond the start or the end.
        GenerationCase{"anchor after the end, backward",
                       Args{"2025-02-15", "2025-12-15", kez::Quarterly, kez::Actual, false, false, false, false, false,
                            false, "2026-05-01"},
                       dates({"2025-02-15", "2025-05-01", "2025-08-01", "2025-11-01", "2025-12-15"}), true, true},
        GenerationCase{"anchor before the start, forward",
                       Args{"2025-02-15", "2025-12-15", kez::Quarterly, kez::Actual, false, false, true, false, false,
                            false, "2024-12-01"},
                       dates({"2025-02-15", "2025-03-01", "2025-06-01", "2025-09-01", "2025-12-01", "2025-12-15"}),
                       true, true},
        GenerationCase{"start equals end", Args{"2025-06-02", "2025-06-02", kez::Monthly},
                       dates({"2025-06-02"}), false, false},
        // The last valid date, 2199-12-31 (a Tuesday), as the end and the anchor.
        GenerationCase{"month ends back from the last date",
                       Args{"2199-03-31", "2199-12-31", kez::Quarterly, kez::Actual, true},
                       dates({"2199-03-31", "2199-06-30", "2199-09-30", "2199-12-31"}), false, false},
        // 2199-06-30 is a Sunday and 2199-03-29 a Friday, each the last business day of its month.
        GenerationCase{"business month ends back from the last date",
                       Args{"2199-03-29", "2199-12-31", kez::Quarterly, kez::Actual, true, false, false, true},
                       dates({"2199-03-29", "2199-06-28", "2199-09-30", "2199-12-31"}), false, false},
        GenerationCase{"month ends forward onto the last date",
                       Args{"2199-01-31", "2199-12-31", kez::Monthly, kez::Actual, true, false, true},
                       dates({"2199-01-31", "2199-02-28", "2199-03-31", "2199-04-30", "2199-05-31", "2199-06-30",
                              "2199-07-31", "2199-08-31", "2199-09-30", "2199-10-31", "2199-11-30", "2199-12-31"}),
                       false, false}));

// Weekday reference: 2025-03-01 Sat, 2025-05-31 Sat, 2025-06-01 Sun, 2025-06-15 Sun, 2025-08-31 Sun,
// 2025-12-25 Thu, 2025-10-25 Sat, 2026-01-25 Sun.
INSTANTIATE_TEST_SUITE_P(
    Adjustment, ScheduleGeneration,
    ::testing::Values(
        GenerationCase{"inner dates adjusted, ends kept",
                       Args{"2025-01-31", "2025-08-31", kez::Monthly, kez::ModifiedFollowing, true},
                       dates({"2025-01-31", "2025-02-28", "2025-03-31", "2025-04-30", "2025-05-30", "2025-06-30",
                              "2025-07-31", "2025-08-31"}),
                       false, false},
        GenerationCase{"last date adjusted",
                       Args{"2025-01-31", "2025-08-31", kez::Monthly, kez::ModifiedFollowing, true, false, false,
                            false, false, true},
                       dates({"2025-01-31", "2025-02-28", "2025-03-31", "2025-04-30", "2025-05-30", "2025-06-30",
                              "2025-07-31", "2025-08-29"}),
                       false, false},
        GenerationCase{"once with adjusted end",
                       Args{"2025-01-04", "2025-06-15", kez::Once, kez::ModifiedFollowing, false, false, false, false,
                            false, true},
                       dates({"2025-01-04", "2025-06-16"}), false, false},
        // Both ends roll to Monday 2025-06-02: the start and Following(end), whatever the rule.
        GenerationCase{"degenerate period", Args{"2025-05-31", "2025-06-01", kez::Monthly, kez::Following},
                       dates({"2025-05-31", "2025-06-02"}), false, false},
        GenerationCase{"degenerate period, preceding", Args{"2025-05-31", "2025-06-01", kez::Monthly, kez::Preceding},
                       dates({"2025-05-31", "2025-06-02"}), false, false},
        GenerationCase{"rolled from the given dates",
                       Args{"2025-03-01", "2025-06-01", kez::Monthly, kez::Following, false, false, false, false, true,
                            true},
                       dates({"2025-03-03", "2025-04-01", "2025-05-01", "2025-06-02"}), false, false},
        GenerationCase{"rolled from the adjusted dates",
                       Args{"2025-03-01", "2025-06-01", kez::Monthly, kez::Following, false, false, false, false, true,
                            true, "", true},
                       dates({"2025-03-03", "2025-04-02", "2025-05-02", "2025-06-02"}), true, false}));

TEST(ScheduleHolidays, InnerDatesSkipTheCalendarsHolidays) {
    Calendar calendar;
    calendar.SetHolidays("GBP", dates({"2025-12-25", "2025-12-26"}));
    const Schedule s = build(Args{"2025-10-25", "2026-01-25", kez::Monthly, kez::Following}, calendar);
    EXPECT_EQ(s.Dates(), dates({"2025-10-25", "2025-11-25", "2025-12-29", "2026-01-25"}));
}

// Saturday 2024-06-29 adjusts (modified following) back to Friday 06-28, before the given start:
// the adjusted start is the anchor of the forward roll and must stay one. Sunday 2024-12-15 adjusts
// to Monday 12-16. Monthly from 06-28: 07-28 (Sunday, to 07-29), 08-28, 09-28 (Saturday, to 09-30),
// 10-28, and 11-28 merged into the long last period. US holidays of the period (07-04, 09-02,
// 10-14, 11-11, 11-28, 12-25) move none of these dates.
TEST(ScheduleHolidays, RollsFromAStartAdjustedBackBeforeIt) {
    Calendar usd;
    usd.SetHolidays("USD", dates({"2024-07-04", "2024-09-02", "2024-10-14", "2024-11-11", "2024-11-28", "2024-12-25"}));
    // The arguments of MSchedule('2024-06-29', '2024-12-15', 12, usd, 2, False, True, True, False, True, True, '',
    // True): long stub at the end, both ends adjusted, rolled from the adjusted dates.
    const Schedule s = build(Args{"2024-06-29", "2024-12-15", kez::Monthly, kez::ModifiedFollowing, false, true, true,
                                  false, true, true, "", true},
                             usd);
    EXPECT_EQ(s.Dates(), dates({"2024-06-28", "2024-07-29", "2024-08-28", "2024-09-30", "2024-10-28", "2024-12-16"}));
    EXPECT_FALSE(s.FrontStubCreated());
    EXPECT_TRUE(s.BackStubCreated());
    // With a short stub the 11-28 date stays (Thanksgiving, to Friday 11-29).
    const Schedule shortStub = build(Args{"2024-06-29", "2024-12-15", kez::Monthly, kez::ModifiedFollowing, false,
                                          false, true, false, true, true, "", true},
                                     usd);
    EXPECT_EQ(shortStub.Dates(), dates({"2024-06-28", "2024-07-29", "2024-08-28", "2024-09-30", "2024-10-28",
                                        "2024-11-29", "2024-12-16"}));
    EXPECT_FALSE(shortStub.FrontStubCreated());
    EXPECT_TRUE(shortStub.BackStubCreated());
}

// Quarterly back from Sunday 2025-11-30 on a calendar whose only holiday is Friday 2025-05-30: the
// rolled dates 05-30, Saturday 08-30 and 11-30 go forward (06-02, Monday 09-01, Monday 12-01) under
// Following and back within their month (Thursday 05-29, Friday 08-29, Friday 11-28) under
// ModifiedFollowing; Friday 02-28 and Wednesday 01-15 stay. Each schedule of the pair is also the
// one the constructor builds under its rule.
TEST(ScheduleTwoRules, EachRuleAdjustsTheSameRolledDates) {
    Calendar calendar;
    calendar.SetHolidays("GBP", dates({"2025-05-30"}));
    struct Case {
        const char* start;
        std::vector<Date> following, modified;
        bool frontStub;
    };
    const Case cases[] = {
        {"2025-02-28", dates({"2025-02-28", "2025-06-02", "2025-09-01", "2025-12-01"}),
         dates({"2025-02-28", "2025-05-29", "2025-08-29", "2025-11-28"}), false},
        {"2025-01-15", dates({"2025-01-15", "2025-02-28", "2025-06-02", "2025-09-01", "2025-12-01"}),
         dates({"2025-01-15", "2025-02-28", "2025-05-29", "2025-08-29", "2025-11-28"}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const auto both = Schedule::UnderTwoRules(Date(c.start), Date("2025-11-30"), kez::Quarterly, calendar,
                                                  kez::Following, kez::ModifiedFollowing, false, false, false, false,
                                                  true, true, Date());
        EXPECT_EQ(both.first.Dates(), c.following);
        EXPECT_EQ(both.second.Dates(), c.modified);
        for (const Schedule* s : {&both.first, &both.second}) {
            EXPECT_EQ(s->FrontStubCreated(), c.frontStub);
            EXPECT_FALSE(s->BackStubCreated());
        }
        for (const auto& rule : {std::make_pair(kez::Following, &both.first),
                                 std::make_pair(kez::ModifiedFollowing, &both.second)}) {
            const Schedule one = build(Args{c.start, "2025-11-30", kez::Quarterly, rule.first, false, false, false,
                                            false, true, true},
                                       calendar);
            EXPECT_EQ(one.Dates(), rule.second->Dates());
        }
    }
    // Start and end that one rule adjusts onto the same day take the general path for that rule.
    const auto degenerate = Schedule::UnderTwoRules(Date("2025-05-31"), Date("2025-06-01"), kez::Monthly, calendar,
                                                    kez::Following, kez::Preceding, false, false, false, false, true,
                                                    true, Date());
    EXPECT_EQ(degenerate.first.Dates(),
              build(Args{"2025-05-31", "2025-06-01", kez::Monthly, kez::Following, false, false, false, false, true,
                         true},
                    calendar)
                  .Dates());
    EXPECT_EQ(degenerate.second.Dates(),
              build(Args{"2025-05-31", "2025-06-01", kez::Monthly, kez::Preceding, false, false, false, false, true,
                         true},
                    calendar)
                  .Dates());
}

TEST(ScheduleTenor, EndIsTheStartAdvancedByTheTenor) {
    const Schedule yearly(Date("2025-01-15"), Period("1Y"), kez::Quarterly, Calendar(), kez::Actual, false, false,
                          false, false, false, false, Date(), false);
    EXPECT_EQ(yearly.Dates(), dates({"2025-01-15", "2025-04-15", "2025-07-15", "2025-10-15", "2026-01-15"}));
    // A day tenor switches the month-end rule off: the end is 2024-03-01, not 2024-03-31.
    const Schedule days(Date("2024-01-31"), Period("30D"), kez::Monthly, Calendar(), kez::Actual, true, false, false,
                        false, false, false, Date(), false);
    EXPECT_EQ(days.Dates(), dates({"2024-01-31", "2024-02-01", "2024-03-01"}));
    EXPECT_TRUE(days.FrontStubCreated());
    // Business month ends: Friday 2024-05-31 is the last business day of May, so are 06-28 and 08-30.
    const Schedule business(Date("2024-05-31"), Period("3M"), kez::Monthly, Calendar(), kez::Actual, true, false,
                            true, true, false, false, Date(), false);
    EXPECT_EQ(business.Dates(), dates({"2024-05-31", "2024-06-28", "2024-07-31", "2024-08-30"}));
}

TEST(ScheduleLists, ExplicitListIsKeptAsGiven) {
    const std::vector<Date> given = dates({"2025-03-01", "2025-01-01", "2025-01-01"});
    const Schedule s(given);
    EXPECT_EQ(s.Dates(), given);
    EXPECT_FALSE(s.FrontStubCreated());
    EXPECT_FALSE(s.BackStubCreated());
    EXPECT_EQ(Schedule().Size(), 0u);
}

using kez_test::bareText;
using kez_test::errorOf;

TEST(ScheduleFailures, FrequencyAndDateChecks) {
    const kez::Error none = errorOf([] { build(Args{"2025-01-01", "2025-06-01", kez::NoFrequency}); });
    EXPECT_EQ(none.message(), "Cannot build a schedule with no frequency");
    EXPECT_NE(std::string(none.what()).find("kez::Schedule::Schedule"), std::string::npos);
    EXPECT_EQ(errorOf([] { build(Args{"2025-01-01", "2025-06-01", kez::Continuous}); }).message(),
              "Cannot build a schedule with continuous frequency");
    // The frequency is checked before the dates.
    EXPECT_EQ(errorOf([] { build(Args{"2025-06-01", "2025-01-01", kez::Continuous}); }).message(),
              "Cannot build a schedule with continuous frequency");
    const kez::Error order = errorOf([] { build(Args{"2025-12-15", "2025-02-15", kez::Quarterly}); });
    EXPECT_EQ(order.message(), "Cannot build a schedule with start(15/12/2025) > end(15/02/2025)");
    EXPECT_NE(std::string(order.what()).find("kez::Schedule::Schedule"), std::string::npos);
    EXPECT_EQ(bareText([] { build(Args{"2025-01-01", "2025-06-01", static_cast<kez::Frequency>(5)}); }),
              "unknown frequency");
    EXPECT_EQ(bareText([] { build(Args{"2025-06-02", "2025-06-02", static_cast<kez::Frequency>(260)}); }),
              "unknown frequency");
    EXPECT_EQ(bareText([] { build(Args{"", "2025-06-01", kez::Quarterly}); }), "Can't adjust a null date");
    const kez::Error tenor = errorOf([] {
        Schedule(Date("2025-01-01"), Period("1Y"), kez::NoFrequency, Calendar(), kez::Actual, false, false, false,
                 false, false, false, Date(), false);
    });
    EXPECT_EQ(tenor.message(), "Cannot build a schedule with no frequency");
}

TEST(ScheduleLimits, RollingNearTheEndOfTheDateRangeStops) {
    // Forward rolling asks for 2200-02-15, which no Date can hold; it is past the end anyway.
    const Schedule s = build(Args{"2199-02-15", "2199-12-20", kez::Quarterly, kez::Actual, false, false, true});
    EXPECT_EQ(s.Dates(), dates({"2199-02-15", "2199-05-15", "2199-08-15", "2199-11-15", "2199-12-20"}));
    EXPECT_TRUE(s.BackStubCreated());
}

TEST(ScheduleTimes, DatesToTimes) {
    const std::vector<Date> ds = dates({"2024-01-01", "2024-12-31"});
    EXPECT_EQ(kez::datesToTimes(ds, Date("2024-07-01"), false), (std::vector<double>{-182 / 365.0, 183 / 365.0}));
    EXPECT_EQ(kez::datesToTimes(ds, Date("2024-07-01"), true), (std::vector<double>{0.0, 183 / 365.0}));
}

TEST(ScheduleTimes, AddPeriodWorksOnACopyOfTheCalendar) {
    Calendar calendar;
    // Saturday 2024-08-31 after one month from 2024-07-31 rolls back inside August.
    EXPECT_EQ(kez::addPeriod(calendar, Date("2024-07-31"), Period("1M"), false, false), Date("2024-08-30"));
    EXPECT_EQ(calendar.CentreCodes(), std::vector<std::string>{"Added"});
}

TEST(ScheduleReport, OneDatesColumn) {
    const Schedule s(dates({"2025-01-15", "2025-04-15"}));
    const kez::ReportTable report = s.Report();
    ASSERT_EQ(report.size(), 1u);
    const std::vector<kez::Any>& column = report.at("Dates");
    ASSERT_EQ(column.size(), 2u);
    ASSERT_NE(column[1].get<Date>(), nullptr);
    EXPECT_EQ(*column[1].get<Date>(), Date("2025-04-15"));
    EXPECT_EQ(s.GetTypeInfo(), typeid(Schedule));
}

TEST(CalendarReport, OneColumnPerCentre) {
    Calendar calendar;
    calendar.SetHolidays("GBP", dates({"2025-12-26", "2025-12-25"}));
    const kez::ReportTable report = kez::CalendarReport(calendar);
    // "Added" (empty), "GBP" and the non-USD union.
    ASSERT_EQ(report.size(), 3u);
    EXPECT_TRUE(report.at("Added").empty());
    ASSERT_EQ(report.at("GBP").size(), 2u);
    EXPECT_EQ(*report.at("GBP")[0].get<Date>(), Date("2025-12-25"));
    EXPECT_EQ(report.at("NONUSD").size(), 2u);
}

} // namespace

}  // namespace schedule_test
}  // namespace
