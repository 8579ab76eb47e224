#include <gtest/gtest.h>

#include "kez/core/Error.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/HolidayTable.hpp"
#include "kez/time/Schedule.hpp"
#include "support/Expect.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace day_counter_test {

namespace {

using kez::Date;
using kez::DayCounter;

using kez_test::bareText;
using kez_test::errorOf;

struct CountCase {
    DayCounter::Convention convention;
    const char* from;
    const char* to;
    int days;
    double fraction;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.convention << " " << c.from << " -> " << c.to; }

class DayCountTable : public ::testing::TestWithParam<CountCase> {};

TEST_P(DayCountTable, DaysAndYearFraction) {
    const CountCase& c = GetParam();
    const DayCounter dc(c.convention);
    EXPECT_EQ(dc.DayCount(Date(c.from), Date(c.to)), c.days);
    EXPECT_NEAR(dc.YearFraction(Date(c.from), Date(c.to)), c.fraction, 1e-15);
}

// Day counts by hand: Jan 31 -> Mar 31 is two 30-day months under every 30/360 rule except C,
// which reads the 31st as the 1st of April; Feb 28 -> Mar 31 differs by whether the 28th is a
// month end (2023) and whether the 31st is kept.
INSTANTIATE_TEST_SUITE_P(
    Conventions, DayCountTable,
    ::testing::Values(
        CountCase{DayCounter::Act360, "2024-01-01", "2024-07-01", 182, 182 / 360.0},
        CountCase{DayCounter::Act365Fixed, "2024-01-01", "2024-07-01", 182, 182 / 365.0},
        CountCase{DayCounter::Thirty360, "2024-01-31", "2024-03-31", 60, 60 / 360.0},
        CountCase{DayCounter::ThirtyE360ISDA, "2024-01-31", "2024-03-31", 60, 60 / 360.0},
        CountCase{DayCounter::ThirtyEPlus360, "2024-01-31", "2024-03-31", 61, 61 / 360.0},
        CountCase{DayCounter::ThirtyU360, "2024-01-31", "2024-03-31", 60, 60 / 360.0},
        CountCase{DayCounter::Thirty360, "2024-02-28", "2024-03-31", 32, 32 / 360.0},
        CountCase{DayCounter::ThirtyE360ISDA, "2024-02-28", "2024-03-31", 32, 32 / 360.0},
        CountCase{DayCounter::ThirtyEPlus360, "2024-02-28", "2024-03-31", 33, 33 / 360.0},
        CountCase{DayCounter::ThirtyU360, "2024-02-28", "2024-03-31", 33, 33 / 360.0},
        CountCase{DayCounter::Thirty360, "2023-02-28", "2023-03-31", 32, 32 / 360.0},
        CountCase{DayCounter::ThirtyE360ISDA, "2023-02-28", "2023-03-31", 30, 30 / 360.0},
        CountCase{DayCounter::ThirtyE360ISDA, "2024-02-29", "2024-08-31", 180, 0.5},
        CountCase{DayCounter::ThirtyU360, "2024-01-30", "2024-03-31", 60, 60 / 360.0},
        CountCase{DayCounter::ThirtyU360, "2024-01-29", "2024-03-31", 62, 62 / 360.0},
        // 184 days to the year end over 365, then 182 days of 2024 over 366.
        CountCase{DayCounter::ActActISDA, "2023-07-01", "2024-07-01", 366, 184 / 365.0 + 182 / 366.0},
        CountCase{DayCounter::ActActISDA, "2024-01-01", "2024-07-01", 182, 182 / 366.0},
        CountCase{DayCounter::ActActISDA, "2022-12-31", "2025-01-01", 732, 1 / 365.0 + 2 + 0.0},
        // The last valid year: no 1 January 2200 is needed.
        CountCase{DayCounter::ActActISDA, "2199-03-01", "2199-12-31", 305, 305 / 365.0},
        // Every 29 February drops out, 2008 and 2060 included.
        CountCase{DayCounter::Act365Leap, "2024-01-01", "2025-01-01", 365, 1.0},
        CountCase{DayCounter::Act365Leap, "2010-01-01", "2011-01-01", 365, 1.0},
        CountCase{DayCounter::Act365Leap, "2008-01-01", "2009-01-01", 365, 1.0},
        CountCase{DayCounter::Act365Leap, "2060-02-29", "2064-02-29", 1460, 4.0},
        CountCase{DayCounter::Act365Leap, "1999-06-01", "2009-06-01", 3650, 10.0},
        // Anchor 2025-02-28: one whole year and one day.
        CountCase{DayCounter::ActActXTR, "2024-02-29", "2025-03-01", 366, 1 + 1 / 365.0},
        CountCase{DayCounter::ActActXTR, "2020-05-10", "2024-05-09", 1460, 3 + 365 / 365.0},
        CountCase{DayCounter::Act360Inclusive, "2024-01-01", "2024-01-01", 1, 1 / 360.0},
        CountCase{DayCounter::Act365Inclusive, "2024-01-01", "2024-01-31", 31, 31 / 365.0},
        // Monday to Monday: five business days; weekends at both ends move inwards.
        CountCase{DayCounter::Act252, "2024-06-03", "2024-06-10", 7, 5 / 252.0},
        CountCase{DayCounter::Act252, "2024-06-01", "2024-06-09", 8, 4 / 252.0},
        // The whole valid range, 1901-01-01 (a Tuesday) to 2199-12-31 (a Tuesday, a month end):
        // 299 years of 365 days and the 73 leap days of 1904 .. 2196 without 2100, less one day,
        // make 109207 actual days. The 30/360 counts are 298 years, 11 months and the days:
        // (298 x 12 + 11) x 30 = 107610, plus D2 - D1 = 30 - 1 (rules A, B) or, with the 31st
        // kept or read as the 1st of a 13th month, 31 - 1 (rules C, D).
        CountCase{DayCounter::Act360, "1901-01-01", "2199-12-31", 109207, 109207 / 360.0},
        CountCase{DayCounter::Act365Fixed, "1901-01-01", "2199-12-31", 109207, 109207 / 365.0},
        CountCase{DayCounter::Act360Inclusive, "1901-01-01", "2199-12-31", 109208, 109208 / 360.0},
        CountCase{DayCounter::Act365Inclusive, "1901-01-01", "2199-12-31", 109208, 109208 / 365.0},
        CountCase{DayCounter::Thirty360, "1901-01-01", "2199-12-31", 107639, 107639 / 360.0},
        CountCase{DayCounter::ThirtyE360ISDA, "1901-01-01", "2199-12-31", 107639, 107639 / 360.0},
        CountCase{DayCounter::ThirtyEPlus360, "1901-01-01", "2199-12-31", 107640, 107640 / 360.0},
        CountCase{DayCounter::ThirtyU360, "1901-01-01", "2199-12-31", 107640, 107640 / 360.0},
        // Both ends are month ends under rule B: one 30-day month.
        CountCase{DayCounter::ThirtyE360ISDA, "2199-11-30", "2199-12-31", 30, 30 / 360.0},
        CountCase{DayCounter::ThirtyE360ISDA, "2199-12-31", "2199-12-31", 0, 0.0},
        CountCase{DayCounter::ThirtyE360ISDA, "2199-12-31", "2199-11-30", -30, -30 / 360.0},
        // 365 days of 1901 over 365, 297 whole years, 364 days of 2199 over 365.
        CountCase{DayCounter::ActActISDA, "1901-01-01", "2199-12-31", 109207, 1 + 297 + 364 / 365.0},
        CountCase{DayCounter::ActActISDA, "2198-12-31", "2199-12-31", 365, 1 / 365.0 + 0 + 364 / 365.0},
        CountCase{DayCounter::ActActISDA, "2199-12-31", "2199-12-31", 0, 0.0},
        CountCase{DayCounter::Act365Leap, "1901-01-01", "2199-12-31", 109207 - 73, (109207 - 73) / 365.0},
        // Anchor 2199-01-01: 298 whole years and 364 days.
        CountCase{DayCounter::ActActXTR, "1901-01-01", "2199-12-31", 109207, 298 + 364 / 365.0},
        // Tuesday to Tuesday, no holidays of the centre in those years.
        CountCase{DayCounter::Act252, "2199-12-24", "2199-12-31", 7, 5 / 252.0},
        CountCase{DayCounter::Act252, "1901-01-01", "1901-01-08", 7, 5 / 252.0}));

class ReversedDates : public ::testing::TestWithParam<DayCounter::Convention> {};

TEST_P(ReversedDates, GiveTheNegative) {
    const DayCounter dc(GetParam());
    const char* pairs[][2] = {{"2024-01-31", "2024-03-31"}, {"2023-07-01", "2024-07-01"}, {"2019-11-30", "2024-03-01"}};
    for (const auto& p : pairs) {
        const Date a(p[0]), b(p[1]);
        EXPECT_EQ(dc.DayCount(b, a), -dc.DayCount(a, b)) << p[0];
        EXPECT_DOUBLE_EQ(dc.YearFraction(b, a), -dc.YearFraction(a, b)) << p[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Symmetric, ReversedDates,
                         ::testing::Values(DayCounter::Act360, DayCounter::Act365Fixed, DayCounter::Thirty360,
                                           DayCounter::ThirtyE360ISDA, DayCounter::ThirtyEPlus360,
                                           DayCounter::ThirtyU360, DayCounter::ActActISDA, DayCounter::Act365Leap));

TEST(DayCounterInclusive, AddsItsDayToTheNegativeCount) {
    EXPECT_EQ(DayCounter(DayCounter::Act360Inclusive).DayCount(Date("2024-01-31"), Date("2024-01-01")), -29);
    EXPECT_EQ(DayCounter(DayCounter::Act365Inclusive).DayCount(Date("2024-01-31"), Date("2024-01-01")), -29);
}

TEST(DayCounterCoupon, ActActICMAAndItsComplement) {
    // Reference period 2024-01-15 .. 2024-07-15 is 182 days; 60 days accrued; semiannual.
    const Date d1("2024-01-15"), d2("2024-03-15"), next("2024-07-15");
    EXPECT_DOUBLE_EQ(DayCounter(DayCounter::ActActICMA).YearFraction(d1, d2, next, kez::Semiannual), 60 / 364.0);
    EXPECT_DOUBLE_EQ(DayCounter(DayCounter::ActActICMAComplement).YearFraction(d1, d2, next, kez::Semiannual),
                     0.5 - 60 / 364.0);
    EXPECT_EQ(bareText([&] { DayCounter(DayCounter::ActActICMA).YearFraction(d1, d2); }),
              "Cannot use convention Act/Act (ICMA) without a next coupon date and a frequency");
    EXPECT_EQ(bareText([&] { DayCounter(DayCounter::ActActICMAComplement).YearFraction(d1, d2, Date(), kez::Annual); }),
              "Cannot use convention Act/Act (ICMA) without a next coupon date and a frequency");
    const kez::Error once = errorOf([&] { DayCounter(DayCounter::ActActICMA).YearFraction(d1, d2, next, kez::Once); });
    EXPECT_EQ(once.message(), "Cannot day count with once frequency");
    EXPECT_NE(std::string(once.what()).find("kez::DayCounter::ActActICMAYearFraction"), std::string::npos);
    // An empty reference period is refused instead of dividing by zero days.
    EXPECT_FALSE(
        errorOf([&] { DayCounter(DayCounter::ActActICMA).YearFraction(d1, d2, d1, kez::Annual); }).message().empty());
}

TEST(DayCounterCoupon, Act365LDenominator) {
    const DayCounter dc(DayCounter::Act365L);
    // Annual: 29 Feb 2024 lies inside the period.
    EXPECT_DOUBLE_EQ(dc.YearFraction(Date("2023-06-01"), Date("2024-06-01"), Date("2024-06-01"), kez::Annual), 1.0);
    EXPECT_DOUBLE_EQ(dc.YearFraction(Date("2024-03-01"), Date("2025-03-01"), Date("2025-03-01"), kez::Annual),
                     365 / 365.0);
    // Other frequencies: the year of the next coupon decides.
    EXPECT_DOUBLE_EQ(dc.YearFraction(Date("2024-01-15"), Date("2024-03-15"), Date("2024-07-15"), kez::Semiannual),
                     60 / 366.0);
    EXPECT_DOUBLE_EQ(dc.YearFraction(Date("2024-10-15"), Date("2024-12-15"), Date("2025-01-15"), kez::Quarterly),
                     61 / 365.0);
    EXPECT_EQ(bareText([&] { dc.YearFraction(Date("2024-01-15"), Date("2024-03-15")); }),
              "Cannot use convention Act/365L without a next coupon date and a frequency");
    const kez::Error cont = errorOf(
        [&] { dc.YearFraction(Date("2024-01-15"), Date("2024-03-15"), Date("2024-07-15"), kez::Continuous); });
    EXPECT_EQ(cont.message(), "Cannot day count with continuous frequency");
    EXPECT_NE(std::string(cont.what()).find("kez::DayCounter::Act365LYearFraction"), std::string::npos);
}

TEST(DayCounterFailures, UnimplementedConventions) {
    EXPECT_EQ(bareText([] { DayCounter(DayCounter::NONE).DayCount(Date("2024-01-01"), Date("2024-02-01")); }),
              "Convention not implemented");
    EXPECT_EQ(bareText([] { DayCounter(DayCounter::NONE).YearFraction(Date("2024-01-01"), Date("2024-02-01")); }),
              "Convention not implemented");
    EXPECT_EQ(bareText([] { DayCounter(DayCounter::ActActAFB).YearFraction(Date("2024-01-01"), Date("2024-02-01")); }),
              "ActActAFB convention not implemented");
    EXPECT_EQ(DayCounter(DayCounter::ActActAFB).DayCount(Date("2024-01-01"), Date("2024-02-01")), 31);
}

TEST(DayCounterNames, CheckedConstructorAndToString) {
    EXPECT_EQ(DayCounter().convention(), DayCounter::ActActISDA);
    EXPECT_EQ(DayCounter(10).ToString(), "Act365Leap");
    EXPECT_EQ(DayCounter(-1).ToString(), "NONE");
    const kez::Error bad = errorOf([] { DayCounter(16); });
    EXPECT_EQ(bad.message(), "'16' is an invalid day count convention.");
    EXPECT_NE(std::string(bad.what()).find("kez::DayCounter::DayCounter"), std::string::npos);
    EXPECT_EQ(errorOf([] { DayCounter(-2); }).message(), "'-2' is an invalid day count convention.");
}

TEST(DayCounterNames, EveryNameAndNumberReadsBack) {
    for (int n = -1; n <= 15; ++n) {
        const DayCounter dc(n);
        EXPECT_EQ(DayCounter::stringToConvention(dc.ToString()), n) << dc.ToString();
        EXPECT_EQ(DayCounter::stringToConvention(std::to_string(n)), n);
        EXPECT_EQ(DayCounter(dc.ToString()), dc);
    }
}

struct NameCase {
    const char* text;
    DayCounter::Convention expected;
};

class ConventionNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ConventionNames, ReadAsTheirConvention) {
    EXPECT_EQ(DayCounter::stringToConvention(GetParam().text), GetParam().expected) << "'" << GetParam().text << "'";
}

INSTANTIATE_TEST_SUITE_P(
    OtherSystems, ConventionNames,
    ::testing::Values(
        NameCase{" ACT/360 ", DayCounter::Act360}, NameCase{"act/360 ", DayCounter::Act360},
        NameCase{"Act365Fixed", DayCounter::Act365Fixed}, NameCase{"30/360", DayCounter::ThirtyE360ISDA},
        NameCase{"NL/365", DayCounter::Act365Leap}, NameCase{"nl/365.swap", DayCounter::Act365Leap},
        NameCase{"Act/Act.France", DayCounter::ActActAFB}, NameCase{"30E/360", DayCounter::Thirty360},
        NameCase{"EUROBOND BASIS", DayCounter::Thirty360}, NameCase{"30e/360 isda", DayCounter::ThirtyE360ISDA},
        NameCase{"30E/360 (ISDA)", DayCounter::ThirtyE360ISDA}, NameCase{"Bond Basis", DayCounter::ThirtyU360},
        NameCase{"360/360", DayCounter::ThirtyU360}, NameCase{"\tACT/360\r\n", DayCounter::Act360},
        NameCase{"30360", DayCounter::Thirty360}, NameCase{"ThirtyE360", DayCounter::Thirty360},
        NameCase{"lin 30/360", DayCounter::ThirtyU360}, NameCase{"30/360 XTR", DayCounter::ThirtyEPlus360},
        NameCase{"Act/Act", DayCounter::ActActISDA}, NameCase{"lin act/act xtr", DayCounter::ActActISDA},
        NameCase{"act/act xtr", DayCounter::ActActXTR}, NameCase{"ACT/ACT.ISMA", DayCounter::ActActICMA},
        NameCase{"act/366", DayCounter::Act365L}, NameCase{"lin nl/365 xtr", DayCounter::Act365Leap},
        NameCase{"lin act/act ism", DayCounter::ActActICMAComplement}, NameCase{"yld bus/252 spb", DayCounter::Act252},
        NameCase{"act/360 inclusive", DayCounter::Act360Inclusive},
        NameCase{"act365fixedinclusive", DayCounter::Act365Inclusive}, NameCase{"NONE", DayCounter::NONE}));

TEST(DayCounterNames, UnknownTextQuotesItAsGiven) {
    const kez::Error bad = errorOf([] { DayCounter::stringToConvention("Bad"); });
    EXPECT_EQ(bad.message(), "'Bad' is an invalid day count convention.");
    EXPECT_NE(std::string(bad.what()).find("kez::DayCounter::stringToConvention"), std::string::npos);
    // A text names one convention or none: the empty and blank texts and the rules the library does
    // not hold are refused, not read as a neighbour.
    for (const char* text : {"", "   ", " \t ", "NL/360", "nl/360.swap", "30/360 US", "30U/360", "act/ 360"})
        EXPECT_EQ(errorOf([text] { DayCounter::stringToConvention(text); }).message(),
                  std::string("'") + text + "' is an invalid day count convention.");
}

TEST(DayCounterLists, ElementWiseAndConsecutive) {
    const DayCounter dc(DayCounter::Act360);
    const std::vector<Date> starts{Date("2024-01-01"), Date("2024-02-01")};
    const std::vector<Date> ends{Date("2024-01-31"), Date("2024-03-01")};
    EXPECT_EQ(dc.YearFraction(starts, ends), (std::vector<double>{30 / 360.0, 29 / 360.0}));
    EXPECT_EQ(dc.YearFractions(kez::Schedule(std::vector<Date>{Date("2024-01-01"), Date("2024-01-31"),
                                                               Date("2024-03-01")})),
              (std::vector<double>{30 / 360.0, 30 / 360.0}));
    EXPECT_TRUE(dc.YearFractions(kez::Schedule(std::vector<Date>{Date("2024-01-01")})).empty());
    const std::vector<Date> three{Date("2024-01-01"), Date("2024-02-01"), Date("2024-03-01")};
    const kez::Error bad = errorOf([&] { dc.YearFraction(three, ends); });
    EXPECT_EQ(bad.message(), "Number of start dates (3) must equal number of end dates(2)");
    EXPECT_NE(std::string(bad.what()).find("kez::DayCounter::YearFraction"), std::string::npos);
}

TEST(DayCounterInverse, FindsTheNearestDate) {
    const Date start("2024-01-01");
    EXPECT_EQ(DayCounter(DayCounter::Act360).YearFractionToDate(start, 0.0), start);
    EXPECT_EQ(DayCounter(DayCounter::Act360).YearFractionToDate(start, 0.5), Date("2024-06-29")); // 180 days
    EXPECT_EQ(DayCounter(DayCounter::Act365Fixed).YearFractionToDate(start, -1.0), Date("2023-01-01"));
    // (days + 1) / 360 = 0.5 at 179 days.
    EXPECT_EQ(DayCounter(DayCounter::Act360Inclusive).YearFractionToDate(start, 0.5), Date("2024-06-28"));
    // Feb 28 -> Mar 1 counts three 30/360 days over one calendar day.
    EXPECT_EQ(DayCounter(DayCounter::Thirty360).YearFractionToDate(Date("2023-02-28"), 3 / 360.0), Date("2023-03-01"));
    EXPECT_EQ(DayCounter(DayCounter::Thirty360).YearFractionToDate(Date("2023-02-28"), 1 / 360.0), Date("2023-02-28"));
    // A 30/360 year is 365 calendar days, beyond a bracket of 360 + 2 days.
    EXPECT_EQ(DayCounter(DayCounter::Thirty360).YearFractionToDate(Date("2024-01-15"), 1.0), Date("2025-01-15"));
    EXPECT_EQ(DayCounter(DayCounter::Thirty360).YearFractionToDate(Date("2024-01-15"), -2.0), Date("2022-01-15"));
    // Five business days after Monday 2024-06-03.
    EXPECT_EQ(DayCounter(DayCounter::Act252).YearFractionToDate(Date("2024-06-03"), 5 / 252.0), Date("2024-06-10"));
    // Dates at the ends of the valid range are found; the bracket does not reach past them.
    EXPECT_EQ(DayCounter(DayCounter::Act360).YearFractionToDate(Date("2199-12-01"), 30 / 360.0), Date("2199-12-31"));
    EXPECT_EQ(DayCounter(DayCounter::ActActISDA).YearFractionToDate(Date("2199-12-29"), 1 / 365.0),
              Date("2199-12-30"));
    EXPECT_EQ(DayCounter(DayCounter::Act365Fixed).YearFractionToDate(Date("1901-01-31"), -30 / 365.0),
              Date("1901-01-01"));
    // A date past the range is refused with the date's range error.
    EXPECT_EQ(errorOf([] { DayCounter(DayCounter::Act360).YearFractionToDate(Date("2199-12-01"), 32 / 360.0); })
                  .message().rfind(" Date (1095", 0),
              0u);
}

TEST(DayCounterInverse, InvertsTheYearFractionOfEveryDate) {
    const Date start("2023-11-30");
    for (DayCounter::Convention c : {DayCounter::Act360, DayCounter::Act365Fixed, DayCounter::ActActISDA,
                                     DayCounter::ThirtyE360ISDA, DayCounter::ActActXTR, DayCounter::Act365Inclusive}) {
        const DayCounter dc(c);
        for (int offset = -400; offset <= 800; offset += 13) {
            const Date target(start.SerialNumber() + offset);
            const Date found = dc.YearFractionToDate(start, dc.YearFraction(start, target));
            EXPECT_DOUBLE_EQ(dc.YearFraction(start, found), dc.YearFraction(start, target)) << c << " " << offset;
        }
    }
}

TEST(DayCounterInverse, RefusesNonFiniteAndOutOfRangeFractions) {
    const DayCounter dc(DayCounter::Act360);
    EXPECT_FALSE(errorOf([&] { dc.YearFractionToDate(Date("2024-01-01"), std::nan("")); }).message().empty());
    EXPECT_FALSE(errorOf([&] {
                     dc.YearFractionToDate(Date("2024-01-01"), std::numeric_limits<double>::infinity());
                 }).message().empty());
    EXPECT_FALSE(errorOf([&] { dc.YearFractionToDate(Date("2024-01-01"), 1e12); }).message().empty());
    EXPECT_EQ(bareText([] { DayCounter(DayCounter::ActActICMA).YearFractionToDate(Date("2024-01-01"), 0.3); }),
              "Cannot use convention Act/Act (ICMA) without a next coupon date and a frequency");
}

// Act252 reads the holidays of "SYB" from the holiday file, loading the file itself: the table is
// emptied first, so nothing but the day counter can have loaded it.
TEST(DayCounterBusiness, Act252LoadsTheHolidayFileFirst) {
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / ("kez_act252_" + std::to_string(::getpid()) + ".txt");
    // Wednesday 5 June 2024 and Monday 10 June 2024 are SYB holidays.
    std::ofstream(file) << "CALENDAR_C;HOLIDAY_D;GLOBAL_F\nSYB;2024-06-05;0\nSYB;2024-06-10;0\n";
    const char* previous = std::getenv("KEZ_HOLIDAYS_PATH");
    const std::string saved = previous ? previous : "";
    ::setenv("KEZ_HOLIDAYS_PATH", file.c_str(), 1);
    kez::HolidayTable::instance().clear();

    const DayCounter dc(DayCounter::Act252);
    struct Case {
        const char* from;
        const char* to;
        int businessDays;
    };
    const Case cases[] = {
        {"2024-06-03", "2024-06-07", 3},  // Mon..Fri without Wednesday: Tue, Thu, Fri
        {"2024-06-05", "2024-06-07", 1},  // starts on the holiday: moved to Thursday
        {"2024-06-03", "2024-06-10", 3},  // ends on the holiday: moved back to Friday
        {"2024-06-01", "2024-06-11", 4},  // Saturday start moves to Monday 3 June
        {"2024-06-03", "2024-06-12", 5},  // Tue, Thu, Fri, Tue 11, Wed 12
    };
    for (const auto& k : cases)
        EXPECT_DOUBLE_EQ(dc.YearFraction(Date(k.from), Date(k.to)), k.businessDays / 252.0) << k.from << " " << k.to;

    // The file rewritten (with a later time, as the table keys files by it) and read again by a
    // calendar: the next count must use the new holidays, not the list kept from the old table.
    // Only Tuesday 4 June 2024 is a holiday now.
    std::ofstream(file, std::ios::trunc) << "CALENDAR_C;HOLIDAY_D;GLOBAL_F\nSYB;2024-06-04;0\n";
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(10));
    kez::Calendar reloaded("SYB");
    ASSERT_EQ(reloaded.Dates("SYB"), std::vector<Date>{Date("2024-06-04")});
    const Case afterReload[] = {
        {"2024-06-05", "2024-06-07", 2},  // Wednesday is a business day again: Thu, Fri
        {"2024-06-03", "2024-06-12", 6},  // Wed 5, Thu, Fri, Mon 10, Tue 11, Wed 12
        {"2024-06-04", "2024-06-06", 1},  // starts on the new holiday: moved to Wed 5, then Thu
    };
    for (const auto& k : afterReload)
        EXPECT_DOUBLE_EQ(dc.YearFraction(Date(k.from), Date(k.to)), k.businessDays / 252.0) << k.from << " " << k.to;

    // Emptied and read back through the day counter alone: the same list again.
    kez::HolidayTable::instance().clear();
    EXPECT_DOUBLE_EQ(dc.YearFraction(Date("2024-06-03"), Date("2024-06-12")), 6 / 252.0);

    kez::HolidayTable::instance().clear();
    if (previous) ::setenv("KEZ_HOLIDAYS_PATH", saved.c_str(), 1);
    else ::unsetenv("KEZ_HOLIDAYS_PATH");
    std::error_code ec;
    fs::remove(file, ec);
}

// ---------------------------------------------------------------------------------------------
// The fast paths against an independent computation over the whole valid range.

// The civil calendar of every valid serial, walked one day at a time from 1901-01-01 (serial 367)
// with the Gregorian month lengths: no arithmetic of the library is used.
class CivilCalendar {
public:
    struct Day {
        int year, month, day, monthLength;
    };

    CivilCalendar() {
        days_.resize(Date::MaxSerial + 1);
        feb29s_.resize(Date::MaxSerial + 1);
        int serial = Date::MinSerial, feb29s = 0;
        for (int y = 1901; y <= 2199; ++y) {
            const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
            const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            jan1_[y] = serial;
            for (int m = 1; m <= 12; ++m)
                for (int d = 1; d <= lengths[m - 1]; ++d, ++serial) {
                    if (m == 2 && d == 29) ++feb29s;
                    days_[serial] = Day{y, m, d, lengths[m - 1]};
                    feb29s_[serial] = feb29s;
                }
        }
    }

    const Day& at(int serial) const { return days_.at(serial); }
    int jan1(int year) const { return jan1_.at(year); }
    int yearLength(int year) const { return (year == 2199 ? Date::MaxSerial + 1 : jan1(year + 1)) - jan1(year); }
    // 29 Februaries from 1901-01-01 up to the serial.
    int feb29sUpTo(int serial) const { return feb29s_.at(serial); }
    int serialOf(int year, int month, int day) const {
        for (int s = jan1(year);; ++s)
            if (at(s).month == month && at(s).day == day) return s;
    }

private:
    std::vector<Day> days_;
    std::vector<int> feb29s_;
    std::map<int, int> jan1_;
};

const CivilCalendar& civil() {
    static const CivilCalendar calendar;
    return calendar;
}

// The 30/360 day counts as their rules are written, for date1 <= date2.
int thirtyReference(DayCounter::Convention c, int s1, int s2) {
    if (s2 < s1) return -thirtyReference(c, s2, s1);
    const auto& a = civil().at(s1);
    const auto& b = civil().at(s2);
    int D1 = a.day, D2 = b.day, m2 = b.month;
    if (c == DayCounter::ThirtyE360ISDA) {
        if (a.day == a.monthLength) D1 = 30;
        if (b.day == b.monthLength) D2 = 30;
    } else {
        if (a.day == 31) D1 = 30;
        if (c == DayCounter::Thirty360 && b.day == 31) D2 = 30;
        if (c == DayCounter::ThirtyEPlus360 && b.day == 31) D2 = 1, m2 += 1;
        if (c == DayCounter::ThirtyU360 && b.day == 31 && a.day >= 30) D2 = 30;
    }
    return ((b.year - a.year) * 12 + (m2 - a.month)) * 30 + D2 - D1;
}

// Year fraction of each optimised convention, from the walked calendar. ActActXTR is given for
// date1 <= date2 only: whole years are counted forward from date1 until the next would pass date2.
double referenceFraction(DayCounter::Convention c, int s1, int s2) {
    const CivilCalendar& cal = civil();
    switch (c) {
    case DayCounter::Act360:
        return (s2 - s1) / 360.0;
    case DayCounter::Act365Fixed:
        return (s2 - s1) / 365.0;
    case DayCounter::Act360Inclusive:
        return (s2 - s1 + 1) / 360.0;
    case DayCounter::Act365Inclusive:
        return (s2 - s1 + 1) / 365.0;
    case DayCounter::Thirty360:
    case DayCounter::ThirtyE360ISDA:
    case DayCounter::ThirtyEPlus360:
    case DayCounter::ThirtyU360:
        return thirtyReference(c, s1, s2) / 360.0;
    case DayCounter::Act365Leap:
        return ((s2 - s1) - (cal.feb29sUpTo(s2) - cal.feb29sUpTo(s1))) / 365.0;
    case DayCounter::ActActISDA: {
        const int y1 = cal.at(s1).year, y2 = cal.at(s2).year;
        const double l1 = cal.yearLength(y1), l2 = cal.yearLength(y2);
        if (y1 == y2) return (s2 - s1) / l1;
        const int nextJan1 = cal.jan1(y1) + static_cast<int>(l1); // 1 January of y1 + 1, 2200 included
        return (nextJan1 - s1) / l1 + (y2 - y1 - 1) + (s2 - cal.jan1(y2)) / l2;
    }
    case DayCounter::ActActXTR: {
        const auto& a = cal.at(s1);
        const auto anchorIn = [&](int year) {
            const bool leap = cal.yearLength(year) == 366;
            return cal.serialOf(year, a.month, (a.month == 2 && a.day == 29 && !leap) ? 28 : a.day);
        };
        int n = 0;
        while (a.year + n + 1 <= 2199 && anchorIn(a.year + n + 1) <= s2) ++n;
        return n + (s2 - anchorIn(a.year + n)) / 365.0;
    }
    default:
        ADD_FAILURE() << "no reference for " << c;
        return 0.0;
    }
}

// Uniform serials of the valid range from a fixed engine (its output is fixed by the standard).
std::vector<std::pair<int, int>> samplePairs(std::size_t count, int maxSpan) {
    std::mt19937 engine(20240603u);
    const auto serial = [&](int low, int high) { return low + static_cast<int>(engine() % (high - low + 1)); };
    std::vector<std::pair<int, int>> pairs;
    // The range ends, alone and together.
    const int first = Date::MinSerial, last = Date::MaxSerial;
    if (maxSpan >= last - first) pairs.insert(pairs.end(), {{first, last}, {last, first}});
    pairs.insert(pairs.end(), {{first, first}, {last, last}, {first, first + 59}, {last - 59, last}, {last - 364, last},
                               {first, first + 365}});
    for (std::size_t i = 0; i < count; ++i) {
        const int a = serial(first, last);
        const int b = serial(std::max(first, a - maxSpan), std::min(last, a + maxSpan));
        pairs.emplace_back(a, b);
    }
    return pairs;
}

class FractionsAgainstTheWalkedCalendar : public ::testing::TestWithParam<DayCounter::Convention> {};

TEST_P(FractionsAgainstTheWalkedCalendar, OverRandomDatesOfTheWholeRange) {
    const DayCounter::Convention c = GetParam();
    const DayCounter dc(c);
    const bool thirty = c == DayCounter::Thirty360 || c == DayCounter::ThirtyE360ISDA ||
                        c == DayCounter::ThirtyEPlus360 || c == DayCounter::ThirtyU360;
    for (const auto& [s1, s2] : samplePairs(20000, Date::MaxSerial)) {
        if (c == DayCounter::ActActXTR && s2 < s1) continue;
        const Date d1(s1), d2(s2);
        ASSERT_DOUBLE_EQ(dc.YearFraction(d1, d2), referenceFraction(c, s1, s2)) << d1 << " -> " << d2;
        if (thirty) {
            ASSERT_EQ(dc.DayCount(d1, d2), thirtyReference(c, s1, s2)) << d1 << " -> " << d2;
        }
        if (c == DayCounter::Act365Leap) {
            ASSERT_EQ(dc.DayCount(d1, d2), (s2 - s1) - (civil().feb29sUpTo(s2) - civil().feb29sUpTo(s1)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Optimised, FractionsAgainstTheWalkedCalendar,
                         ::testing::Values(DayCounter::Act360, DayCounter::Act365Fixed, DayCounter::Thirty360,
                                           DayCounter::ThirtyE360ISDA, DayCounter::ThirtyEPlus360,
                                           DayCounter::ThirtyU360, DayCounter::ActActISDA, DayCounter::Act365Leap,
                                           DayCounter::ActActXTR, DayCounter::Act360Inclusive,
                                           DayCounter::Act365Inclusive));

// A holiday file of our own, named by KEZ_HOLIDAYS_PATH while the test runs; the process table is
// emptied before and after, so that no other test sees it.
class OwnHolidayFile : public ::testing::Test {
protected:
    void TearDown() override {
        kez::HolidayTable::instance().clear();
        if (hadPath_) ::setenv("KEZ_HOLIDAYS_PATH", savedPath_.c_str(), 1);
        else ::unsetenv("KEZ_HOLIDAYS_PATH");
        std::error_code ec;
        for (const auto& file : files_) std::filesystem::remove(file, ec);
    }

    // Writes the SYB holidays (in the order given, repetitions kept) and points the search at the file.
    void use(const std::string& name, const std::vector<Date>& holidays) {
        const auto file = std::filesystem::temp_directory_path() /
                          ("kez_" + name + "_" + std::to_string(::getpid()) + ".txt");
        std::ofstream out(file);
        out << "CALENDAR_C;HOLIDAY_D;GLOBAL_F\n";
        for (const Date& d : holidays) out << "SYB;" << d.ToISOString() << ";0\n";
        out.close();
        files_.push_back(file);
        if (files_.size() == 1) {
            const char* previous = std::getenv("KEZ_HOLIDAYS_PATH");
            hadPath_ = previous != nullptr;
            savedPath_ = previous ? previous : "";
        }
        ::setenv("KEZ_HOLIDAYS_PATH", file.c_str(), 1);
    }

    std::vector<std::filesystem::path> files_;
    bool hadPath_ = false;
    std::string savedPath_;
};

// Threads that meet the first use of Act252 all count with the file's holidays.
TEST_F(OwnHolidayFile, Act252FromSeveralThreads) {
    use("act252_threads", {Date("2024-06-05"), Date("2024-06-12")});
    kez::HolidayTable::instance().clear();
    const DayCounter dc(DayCounter::Act252);
    constexpr int threads = 4, calls = 50;
    std::vector<std::vector<double>> results(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < calls; ++i) results[t].push_back(dc.YearFraction(Date("2024-06-03"), Date("2024-06-14")));
        });
    for (auto& worker : workers) worker.join();
    // After Monday 3 June up to Friday 14 June: Tue 4, Thu 6, Fri 7, Mon 10, Tue 11, Thu 13, Fri 14.
    for (const auto& r : results) {
        ASSERT_EQ(r.size(), static_cast<std::size_t>(calls));
        for (double f : r) EXPECT_DOUBLE_EQ(f, 7 / 252.0);
    }
}

// Business days after `from` up to `to`, once both are moved onto business days, stepping one day
// at a time.
int businessDaysByStepping(int from, int to, const std::vector<int>& holidays) {
    const auto business = [&](int s) {
        const int weekday = s % 7; // 0 Saturday, 1 Sunday
        return weekday != 0 && weekday != 1 && std::find(holidays.begin(), holidays.end(), s) == holidays.end();
    };
    while (!business(from)) ++from;
    while (!business(to)) --to;
    int count = 0;
    for (int s = from + 1; s <= to; ++s) count += business(s) ? 1 : 0;
    return count;
}

TEST_F(OwnHolidayFile, Act252CountsAgainstSteppingDayByDay) {
    // Every 11th day of 2000 .. 2060 is a holiday: weekdays and weekend days alike; some are listed
    // twice and out of order.
    std::vector<Date> holidays;
    std::vector<int> serials;
    for (int s = Date(3, 1, 2000).SerialNumber(); s <= Date(31, 12, 2060).SerialNumber(); s += 11) {
        holidays.emplace_back(s);
        serials.push_back(s);
    }
    holidays.push_back(holidays[5]);
    std::swap(holidays[7], holidays[8]);
    use("act252_random", holidays);
    kez::HolidayTable::instance().clear();

    const DayCounter dc(DayCounter::Act252);
    std::size_t checked = 0;
    for (const auto& [s1, s2] : samplePairs(3000, 800)) {
        // Pairs whose moved ends cross (within a weekend or a run of holidays) fail; they are
        // covered below.
        int from = s1, to = s2;
        const auto business = [&](int s) {
            return s % 7 > 1 && std::find(serials.begin(), serials.end(), s) == serials.end();
        };
        while (!business(from)) ++from;
        while (!business(to)) --to;
        if (to < from) continue;
        ASSERT_DOUBLE_EQ(dc.YearFraction(Date(s1), Date(s2)), businessDaysByStepping(s1, s2, serials) / 252.0)
            << Date(s1) << " -> " << Date(s2);
        ++checked;
    }
    EXPECT_GT(checked, 1000u);
    // Saturday to the Sunday after: the moved end lies before the moved start.
    EXPECT_EQ(bareText([&] { dc.YearFraction(Date("2024-06-08"), Date("2024-06-09")); }),
              "End date must be on or after start date");
}

// The holidays Act252 uses are kept between calls, but a reload of the process table (another
// file, or the table emptied) is seen by the next call.
TEST_F(OwnHolidayFile, Act252SeesAReloadOfTheHolidayTable) {
    const DayCounter dc(DayCounter::Act252);
    const Date monday("2024-06-03"), nextMonday("2024-06-10");
    use("act252_first", {Date("2024-06-05")});
    kez::HolidayTable::instance().clear();
    EXPECT_DOUBLE_EQ(dc.YearFraction(monday, nextMonday), 4 / 252.0);

    // Another file named, but not loaded yet: the kept holidays still hold.
    use("act252_second", {Date("2024-06-06"), Date("2024-06-07")});
    EXPECT_DOUBLE_EQ(dc.YearFraction(monday, nextMonday), 4 / 252.0);
    // Loaded into the table by a calendar.
    kez::Calendar().LoadHolidaysFromFile(files_.back().string(), ";", Date(), Date());
    EXPECT_DOUBLE_EQ(dc.YearFraction(monday, nextMonday), 3 / 252.0);

    // The table emptied: the next call loads the file again.
    kez::HolidayTable::instance().clear();
    EXPECT_DOUBLE_EQ(dc.YearFraction(monday, nextMonday), 3 / 252.0);
    EXPECT_GT(kez::HolidayTable::instance().centreCount(), 0u);
}

} // namespace

}  // namespace day_counter_test
}  // namespace
