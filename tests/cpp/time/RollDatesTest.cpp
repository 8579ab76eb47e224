#include <gtest/gtest.h>

#include "kez/core/Error.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/RollDates.hpp"
#include "support/Expect.hpp"

#include <string>

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace roll_dates_test {

namespace {

using kez::Calendar;
using kez::Date;

struct RollCase {
    const char* market;
    const char* from;
    const char* expected;
};

void PrintTo(const RollCase& c, std::ostream* os) { *os << c.market << " from " << c.from; }

class FutureRoll : public ::testing::TestWithParam<RollCase> {};

TEST_P(FutureRoll, NextRollDateStrictlyAfter) {
    Calendar calendar;
    const RollCase& c = GetParam();
    EXPECT_EQ(kez::NextFutureRollDate(calendar, c.market, Date(c.from)), Date(c.expected));
}

// Weekdays read off a printed 2024 calendar: 1 March, 1 June and 1 September 2024 are a Friday,
// a Saturday and a Sunday; 10 June is a Monday, 10 September a Tuesday; 15 June a Saturday;
// 28 June and 30 September are the last business days of their months.
INSTANTIATE_TEST_SUITE_P(
    Markets, FutureRoll,
    ::testing::Values(RollCase{"IMM", "2024-01-10", "2024-03-20"}, RollCase{"IMM", "2024-03-20", "2024-06-19"},
                      RollCase{"IMM", "2024-12-18", "2025-03-19"}, RollCase{"IMM", "2024-03-19", "2024-03-20"},
                      RollCase{"AU", "2024-04-01", "2024-06-14"}, RollCase{"AU", "2024-06-14", "2024-09-13"},
                      RollCase{"NZ", "2024-04-01", "2024-06-12"}, RollCase{"NZBOND", "2024-06-12", "2024-09-11"},
                      RollCase{"AUBOND", "2024-04-01", "2024-06-17"},
                      RollCase{"USTBOND", "2024-04-01", "2024-06-19"},
                      RollCase{"USTBOND", "2024-06-19", "2024-09-19"},
                      RollCase{"LIFFEBOND", "2024-04-01", "2024-06-26"},
                      RollCase{"EURBOND", "2024-04-01", "2024-06-06"},
                      RollCase{"EURBOND", "2024-06-06", "2024-09-06"},
                      RollCase{"CASH", "2024-01-15", "2024-01-31"}, RollCase{"CASH", "2024-01-31", "2024-02-29"},
                      RollCase{"CASH", "2024-05-31", "2024-06-30"}, RollCase{"CASH", "2024-12-31", "2025-01-31"}));

TEST(FutureRollHolidays, BondRollsCountBusinessDaysOfTheCalendar) {
    Calendar calendar;
    calendar.SetHolidays("USD", {Date("2024-06-19")});
    // Seven business days before Friday 28 June, skipping the 19th.
    EXPECT_EQ(kez::NextFutureRollDate(calendar, "USTBOND", Date("2024-04-01")), Date("2024-06-18"));
    calendar.SetHolidays("USD", {Date("2024-06-28")});
    // The last business day is now Thursday the 27th; two business days before it.
    EXPECT_EQ(kez::NextFutureRollDate(calendar, "LIFFEBOND", Date("2024-04-01")), Date("2024-06-25"));
}

TEST(FutureRollHolidays, AgreesWithTheImmAndLmeRollRules) {
    Calendar calendar;
    for (Date d("2023-11-01"); d < Date("2025-03-01"); ++d) {
        ASSERT_EQ(calendar.Adjust(d, kez::IMM), kez::NextFutureRollDate(calendar, "IMM", d)) << d;
        ASSERT_EQ(calendar.Adjust(d, kez::LME), kez::NextCommodityDeliveryDate("LME", d)) << d;
    }
}

TEST(CommodityDelivery, ThirdWednesdayOnOrAfter) {
    EXPECT_EQ(kez::NextCommodityDeliveryDate("LME", Date("2024-05-01")), Date("2024-05-15"));
    EXPECT_EQ(kez::NextCommodityDeliveryDate("LME", Date("2024-05-15")), Date("2024-05-15"));
    EXPECT_EQ(kez::NextCommodityDeliveryDate("LME", Date("2024-05-16")), Date("2024-06-19"));
    EXPECT_EQ(kez::NextCommodityDeliveryDate("LME", Date("2024-12-19")), Date("2025-01-15"));
}

using kez_test::errorOf;

TEST(FutureRollFailures, MarketsAreExactTexts) {
    Calendar calendar;
    for (const char* market : {"imm", "LME", "", "IMM "}) {
        const kez::Error e = errorOf([&] { kez::NextFutureRollDate(calendar, market, Date("2024-01-10")); });
        EXPECT_EQ(e.message(), "Unknown money market") << market;
        EXPECT_NE(std::string(e.what()).find("kez::Calendar::NextFutureRollDate"), std::string::npos);
    }
    const kez::Error e = errorOf([] { kez::NextCommodityDeliveryDate("IMM", Date("2024-01-10")); });
    EXPECT_EQ(e.message(), "Unknown commodity market");
    EXPECT_NE(std::string(e.what()).find("kez::Calendar::NextCommodityDeliveryDate"), std::string::npos);
}

TEST(DateAnchors, MonthEndAndNextFriday) {
    EXPECT_EQ(kez::MonthEnd(Date("2024-02-10")), Date("2024-02-29"));
    EXPECT_EQ(kez::MonthEnd(Date("2024-12-05")), Date("2024-12-31"));
    EXPECT_EQ(kez::MonthEnd(Date("2199-12-05")), Date("2199-12-31"));
    EXPECT_EQ(kez::NextFriday(Date("2024-05-31")), Date("2024-05-31"));
    EXPECT_EQ(kez::NextFriday(Date("2024-06-01")), Date("2024-06-07"));
}

TEST(CalendarRollDates, MembersAnswerAsTheRollFunctions) {
    Calendar calendar;
    calendar.SetHolidays("USD", {Date("2024-06-19")});
    // The member rolls over this calendar's holidays: seven business days before Friday 28 June
    // skip the 19th.
    EXPECT_EQ(calendar.NextFutureRollDate("USTBOND", Date("2024-04-01")), Date("2024-06-18"));
    EXPECT_EQ(calendar.NextFutureRollDate("IMM", Date("2024-03-20")), Date("2024-06-19"));
    EXPECT_EQ(calendar.NextFutureRollDate("CASH", Date("2024-01-31")), Date("2024-02-29"));
    EXPECT_EQ(Calendar::NextCommodityDeliveryDate("LME", Date("2024-05-16")), Date("2024-06-19"));
    EXPECT_EQ(Calendar::MonthEnd(Date("2024-02-10")), Date("2024-02-29"));
    EXPECT_EQ(Calendar::NextFriday(Date("2024-06-01")), Date("2024-06-07"));
    EXPECT_EQ(errorOf([&] { calendar.NextFutureRollDate("imm", Date("2024-01-10")); }).message(),
              "Unknown money market");
    EXPECT_EQ(errorOf([] { Calendar::NextCommodityDeliveryDate("lme", Date("2024-01-10")); }).message(),
              "Unknown commodity market");
}

} // namespace

}  // namespace roll_dates_test
}  // namespace
