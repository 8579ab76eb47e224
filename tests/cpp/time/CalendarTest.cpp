/*
 * Checks how a calendar keeps the holidays of its centres, how holiday files are parsed, where
 * such a file is searched for, and how loading behaves under threads. Holiday text goes from a
 * temporary file through LoadMurexHolidays into the process-wide HolidayTable, and from there
 * AddCentre or the code-taking constructor copies the centres into a calendar. That table and the
 * variable KEZ_HOLIDAYS_PATH are shared by the whole process, so the fixture clears the table
 * around each file test and puts the variable back afterwards. The search tests build on the same
 * fixture with a module directory of their own inside its temporary tree. Error messages are
 * compared word for word, so a new wording in the library has to be repeated here.
 */
#include <gtest/gtest.h>

#include "support/SourceDir.hpp"

#include "kez/core/Error.hpp"
#include "kez/time/MUtils.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/HolidayTable.hpp"
#include "support/Expect.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace calendar_test {

namespace {

namespace fs = std::filesystem;
using kez::Calendar;
using kez::Date;
using Dates = std::vector<Date>;

using kez_test::errorMessage;

// ------------------------------------------------------------------------------------------------
// Holder, centres and the non-USD union

TEST(CalendarHolder, DefaultCalendarHasOnlyWeekends) {
    Calendar c;
    // "Added" is in the map from the start but does not count as a centre, hence one code listed
    // and a count of 0.
    EXPECT_EQ(c.CentreCodes(), std::vector<std::string>{"Added"});
    EXPECT_EQ(c.CentreCount(), 0);
    EXPECT_TRUE(c.hasNoCentre());
    EXPECT_TRUE(c.IsBusinessDay(Date(1, 1, 2024)));   // Monday, no holidays known
    EXPECT_FALSE(c.IsBusinessDay(Date(6, 1, 2024)));  // Saturday
    EXPECT_FALSE(c.IsBusinessDay(Date(7, 1, 2024)));  // Sunday
    // A null date is answered with false rather than an error.
    EXPECT_FALSE(c.IsBusinessDay(Date()));
}

TEST(CalendarHolder, SetHolidaysSortsDeduplicatesAndRebuildsUnion) {
    Calendar c;
    // The dates come in unsorted and with 1 October twice. The same two sorted dates must come out
    // of the centre, of the NONUSD entry and of the separate union list.
    c.SetHolidays("CNY", {Date(2, 10, 2024), Date(1, 10, 2024), Date(1, 10, 2024)});
    const Dates expected{Date(1, 10, 2024), Date(2, 10, 2024)};
    EXPECT_EQ(c.Dates("CNY"), expected);
    EXPECT_EQ(c.Dates("NONUSD"), expected);
    EXPECT_EQ(c.NonUsdHolidays(), expected);
    EXPECT_EQ(c.CentreCount(), 1);
    // A second call merges instead of replacing: {1, 2} October joined with {3, 1} October gives
    // three dates, not two.
    c.SetHolidays("CNY", {Date(3, 10, 2024), Date(1, 10, 2024)});
    EXPECT_EQ(c.Dates("CNY").size(), 3u);
}

// Setting USD or NONUSD does not trigger the rebuilding of the union; setting another centre does.
// NONUSD is a pseudo-centre, so a calendar holding just that still has no centre.
TEST(CalendarHolder, UsdAndNonUsdDoNotRebuild) {
    Calendar c;
    c.SetHolidays("NONUSD", {});
    EXPECT_TRUE(c.hasNoCentre());
    c.Reset();
    c.SetHolidays("USD", {Date(4, 7, 2024)});
    EXPECT_FALSE(c.hasNoCentre());
    // With USD alone there is no NONUSD entry yet, and Dates throws for a code it doesn't hold.
    // The GBP call below creates the entry.
    EXPECT_EQ(errorMessage([&] { c.Dates("NONUSD"); }),
              "Can't find the fincancial center code 'NONUSD' in the calendar");
    c.SetHolidays("GBP", {Date(26, 8, 2024)});
    EXPECT_EQ(c.Dates("NONUSD"), Dates{Date(26, 8, 2024)});
    // Dates given for NONUSD directly are merged into its entry in the map but not into the list
    // behind NonUsdHolidays. The two differ from here on: 1 January is in the first and missing
    // from the second.
    c.SetHolidays("NONUSD", {Date(1, 1, 2024)});
    EXPECT_EQ(c.Dates("NONUSD"), (Dates{Date(1, 1, 2024), Date(26, 8, 2024)}));
    EXPECT_EQ(c.NonUsdHolidays(), Dates{Date(26, 8, 2024)});
}

// Codes are trimmed, upper-cased and cut at separators, both when holidays are set and when they
// are asked for, so " cny ", "cny" and "Cny" reach one entry.
TEST(CalendarHolder, CodesAreNormalisedEverywhere) {
    Calendar c;
    c.SetHolidays(" cny ", {Date(1, 10, 2024)});
    EXPECT_EQ(c.CentreCodes(), (std::vector<std::string>{"Added", "CNY", "NONUSD"}));
    EXPECT_EQ(c.Dates("cny"), Dates{Date(1, 10, 2024)});
    EXPECT_TRUE(c.IsHolidayOf("usd/cny", Date(1, 10, 2024)));
    c.SetHolidays("USD", {Date(4, 7, 2024), Date(1, 10, 2024)});
    // For several codes Dates merges the lists: 1 October is a holiday of both USD and CNY but
    // appears once.
    EXPECT_EQ(c.Dates("usd/cny"), (Dates{Date(4, 7, 2024), Date(1, 10, 2024)}));
    // Dates refuses a text as soon as one of its codes is missing, even though USD is there.
    // IsHolidayOf below answers false for a missing code instead.
    EXPECT_EQ(errorMessage([&] { c.Dates("usd/gbp"); }), "Can't find the fincancial center code 'GBP' in the calendar");
    EXPECT_EQ(errorMessage([&] { c.Dates(""); }), "Can't find the fincancial center code '' in the calendar");
    EXPECT_FALSE(c.IsHolidayOf("gbp", Date(1, 10, 2024)));
    EXPECT_FALSE(c.IsBusinessDay(Date(1, 10, 2024), "Cny"));
    c.AddHolidays({Date(5, 3, 2024)});
    EXPECT_EQ(c.Dates("added"), Dates{Date(5, 3, 2024)});
    EXPECT_EQ(Calendar::SplitCentreCodes("usd/cny"), (std::vector<std::string>{"USD", "CNY"}));
    EXPECT_EQ(Calendar::SplitCentreCodes("USD CNY"), (std::vector<std::string>{"USD", "CNY"}));
    EXPECT_EQ(Calendar::SplitCentreCodes("a,b|c&d-e+f.g%h$i#j"),
              (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}));
    // A text of separators alone yields no code, so there is no centre to file the dates under and
    // the call is refused.
    EXPECT_EQ(errorMessage([&] { c.SetHolidays(" / ", {Date(1, 1, 2024)}); }),
              "No financial center code given for the holidays");
}

// Queries about unknown centres must not insert them. A lookup that created entries on the way
// would change the count and the list of codes checked here.
TEST(CalendarHolder, QueriesLeaveMissingCentresOut) {
    Calendar c;
    c.SetHolidays("USD", {Date(4, 7, 2024)});
    const auto selected = c.SelectCentres("eur/usd");
    ASSERT_EQ(selected.size(), 2u);
    // The missing centre is present in the selection with an empty list, so a caller can use at()
    // for each code it asked for.
    EXPECT_TRUE(selected.at("EUR").empty());
    EXPECT_EQ(selected.at("USD"), Dates{Date(4, 7, 2024)});
    EXPECT_EQ(c.CentreCount(), 1);
    EXPECT_TRUE(c.IsBusinessDay(Date(3, 6, 2024), "JPY"));
    EXPECT_EQ(c.CentreCount(), 1);
    EXPECT_EQ(c.CentreCodes(), (std::vector<std::string>{"Added", "USD"}));
    // An empty text selects the whole map, "Added" and pseudo-centres included.
    EXPECT_EQ(c.SelectCentres("").size(), c.HolidayMap().size());
}

TEST(CalendarHolder, ResetCloneCopyAndMove) {
    Calendar c;
    c.SetHolidays("USD", {Date(4, 7, 2024)});
    c.SetHolidays("GBP", {Date(26, 8, 2024)});
    // A clone takes over the holidays but starts with an empty non-USD list, unlike the copy made
    // below, which has both.
    const auto clone = c.Clone();
    EXPECT_TRUE(clone->NonUsdHolidays().empty());
    // The change to the clone must stay there: the original still has just 4 July for USD.
    clone->SetHolidays("USD", {Date(5, 7, 2024)});
    EXPECT_EQ(c.Dates("USD"), Dates{Date(4, 7, 2024)});

    Calendar copy(c);
    EXPECT_EQ(copy.HolidayMap(), c.HolidayMap());
    EXPECT_EQ(copy.NonUsdHolidays(), c.NonUsdHolidays());
    Calendar moved(std::move(copy));
    EXPECT_TRUE(copy.HolidayMap().empty()); // NOLINT(bugprone-use-after-move): the moved-from state is specified
    EXPECT_TRUE(copy.NonUsdHolidays().empty());
    EXPECT_EQ(moved.Dates("GBP"), Dates{Date(26, 8, 2024)});

    // Reset drops the centres from the map but does not touch the non-USD list, so the GBP date of
    // August is still found there after GBP itself is gone.
    c.Reset();
    EXPECT_EQ(c.CentreCodes(), std::vector<std::string>{"Added"});
    EXPECT_EQ(errorMessage([&] { c.Dates("USD"); }), "Can't find the fincancial center code 'USD' in the calendar");
    EXPECT_EQ(c.NonUsdHolidays(), Dates{Date(26, 8, 2024)}); // left as it was
    EXPECT_EQ(c.GetTypeInfo(), typeid(Calendar));
    // Reached through the object interface.
    c.SetHolidays("GBP", {Date(26, 8, 2024)});
    const kez::ObjectInterface& object = c;
    const auto report = object.Report();
    ASSERT_EQ(report.count("GBP"), 1u);
    EXPECT_EQ(report.at("GBP").size(), 1u);
}

// Exported codes are padded with blanks to ten characters, dates are written in order and the flag
// is 0, meaning one-off. With false the NONUSD entry is left out, since it can be derived from the
// other centres.
TEST(CalendarHolder, ExportSkipsPseudoCentres) {
    Calendar c;
    c.SetHolidays("CNY", {Date(2, 10, 2024), Date(1, 10, 2024)});
    EXPECT_EQ(c.ExportHolidays(false), "CALENDAR_C;HOLIDAY_D;GLOBAL_F\n"
                                       "CNY       ;2024-10-01;0\n"
                                       "CNY       ;2024-10-02;0\n");
    const std::string all = c.ExportHolidays(true);
    EXPECT_NE(all.find("NONUSD    ;2024-10-01;0\n"), std::string::npos);
    c.AddHolidays({Date(1, 1, 2024)});
    // "Added" is written even with false: its dates can't be derived from another centre and would
    // be lost otherwise.
    EXPECT_NE(c.ExportHolidays(false).find("Added     ;2024-01-01;0\n"), std::string::npos);
}

// Exactly one separator stands between two non-empty parts, and an empty part adds none. A
// backslash counts as a separator too and is kept as written, so "a" and "\b" give "a\b" without a
// slash.
TEST(CalendarHolder, JoinPath) {
    EXPECT_EQ(kez::joinPath("", "a"), "a");
    EXPECT_EQ(kez::joinPath("a", ""), "a");
    EXPECT_EQ(kez::joinPath("a/", "/b"), "a/b");
    EXPECT_EQ(kez::joinPath("a\\", "b"), "a\\b");
    EXPECT_EQ(kez::joinPath("a", "\\b"), "a\\b");
    EXPECT_EQ(kez::joinPath("a", "b"), "a/b");
}

// ------------------------------------------------------------------------------------------------
// Holiday files

class HolidayFile : public ::testing::Test {
protected:
    // The folder name carries the process id and the test's name, so test processes running side
    // by side don't write into each other's files.
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("kez_holidays_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        // The table outlives a test within one process. Without this, centres loaded by an earlier
        // test could make a failed load look like a good one.
        kez::HolidayTable::instance().clear();
        const char* env = std::getenv("KEZ_HOLIDAYS_PATH");
        m_hadEnv = env != nullptr;
        // The value is copied before the variable is unset below, because the pointer from getenv
        // may no longer be valid after that.
        if (m_hadEnv) m_env = env;
        ::unsetenv("KEZ_HOLIDAYS_PATH");
    }
    void TearDown() override {
        // With an error code remove_all reports a failure instead of throwing, so the table and
        // the environment are restored in any case.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
        kez::HolidayTable::instance().clear();
        if (m_hadEnv) ::setenv("KEZ_HOLIDAYS_PATH", m_env.c_str(), 1);
        else ::unsetenv("KEZ_HOLIDAYS_PATH");
    }
    // Binary mode keeps "\r\n" and "\n" as the test wrote them. The stream is a temporary that
    // closes at the end of its statement, so the content is on disk before the path is returned.
    std::string write(const std::string& name, const std::string& content) {
        const auto path = (m_dir / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Loads the file into the process table, then reads one centre back through a new calendar.
    // Null bounds stand for the default range, which the tests below show to be the years 2000 to
    // 2060.
    static Dates load(const std::string& path, const std::string& code, const Date& start = Date(),
                      const Date& end = Date()) {
        Calendar::LoadMurexHolidays(path, ";", start, end);
        Calendar c;
        c.AddCentre(code);
        return c.Dates(code);
    }

    fs::path m_dir;
    // Tells a variable that was set to an empty text from one that was not set; m_env alone is
    // empty in both cases.
    bool m_hadEnv = false;
    std::string m_env;
};

// The lines of 31 December 1999 and 1 January 2061 lie one day outside the default range and are
// dropped. Dates are read in three forms: 2024-10-01, 20240501 and, day first, 04/07/2024.
TEST_F(HolidayFile, RecurringAndOneOffWithinBounds) {
    const auto path = write("h.txt", "CALENDAR_C;HOLIDAY_D;GLOBAL_F\n"
                                     " cny ;2024-10-01;1\n"
                                     "CNY;1999-12-31;0\n"
                                     "CNY;2061-01-01;0\n"
                                     "CNY;20240501;0\n"
                                     "CNY;2024-05-02\n" // no flag: the previous line's (one-off) applies
                                     "USD;04/07/2024;0\n");
    const Dates cny = load(path, "CNY");
    ASSERT_EQ(cny.size(), 61u + 2u); // 1 October of 2000..2060, then 1 and 2 May 2024
    EXPECT_EQ(cny.front(), Date(1, 10, 2000));
    EXPECT_EQ(cny.back(), Date(1, 10, 2060));
    EXPECT_TRUE(std::binary_search(cny.begin(), cny.end(), Date(2, 5, 2024)));
    // No second load is needed: the USD line went into the table together with those of CNY.
    Calendar c;
    c.AddCentre("usd");
    EXPECT_EQ(c.Dates("USD"), Dates{Date(4, 7, 2024)});
}

TEST_F(HolidayFile, FlagInheritedWhenMissing) {
    const auto path = write("h.txt", "CALENDAR_C;HOLIDAY_D;GLOBAL_F\nJPY;2024-01-02;1\nJPY;2024-01-03\n");
    // The second line inherits flag 1, so both days recur in both years. Recurrence covers the
    // whole range, including 2023, which lies before the year written in the file.
    EXPECT_EQ(load(path, "JPY", Date(1, 1, 2023), Date(31, 12, 2024)),
              (Dates{Date(2, 1, 2023), Date(3, 1, 2023), Date(2, 1, 2024), Date(3, 1, 2024)}));
}

// In a year without 29 February the recurring day is skipped, not moved to 28 February or 1 March:
// of 2023 to 2028 just 2024 and 2028 give a date.
TEST_F(HolidayFile, RecurringLeapDayOnlyInLeapYears) {
    const auto path = write("h.txt", "CALENDAR_C;HOLIDAY_D;GLOBAL_F\nXXX;2024-02-29;1\n");
    EXPECT_EQ(load(path, "XXX", Date(1, 1, 2023), Date(31, 12, 2028)), (Dates{Date(29, 2, 2024), Date(29, 2, 2028)}));
}

// Columns are found by their header names, blanks around them ignored, and a name that is absent
// falls back to a default position. In the second file HOLIDAY_D is absent, so the date comes from
// column 1, while GLOBAL_F is found by name in column 3.
TEST_F(HolidayFile, HeaderOrderAndFallbackColumns) {
    const auto reordered = write("a.txt", "HOLIDAY_D ; CALENDAR_C;GLOBAL_F\n2024-03-05;GBP;0\n");
    EXPECT_EQ(load(reordered, "GBP"), Dates{Date(5, 3, 2024)});
    const auto partial = write("b.txt", "CALENDAR_C;DATE;X;GLOBAL_F\nGBP;2024-03-06;9;0\n");
    EXPECT_EQ(load(partial, "GBP"), Dates{Date(6, 3, 2024)});
    const auto lowerCase = write("c.txt", "calendar_c;holiday_d;global_f\nGBP;2024-03-07;1\n");
    EXPECT_EQ(load(lowerCase, "GBP").size(), 61u); // column 2 holds the flag by default
}

// Both line endings may be mixed in one file, lines that are empty or blank are skipped, and the
// last line counts without a line end.
TEST_F(HolidayFile, LineEndsBlankLinesAndLastLine) {
    const auto path = write("h.txt", "CALENDAR_C;HOLIDAY_D;GLOBAL_F\r\n"
                                     "EUR;2024-05-01;0\r\n"
                                     "\r\n"
                                     "   \n"
                                     "EUR;2024-12-25;0\n"
                                     "EUR;2024-12-26;0");
    EXPECT_EQ(load(path, "EUR"), (Dates{Date(1, 5, 2024), Date(25, 12, 2024), Date(26, 12, 2024)}));
}

TEST_F(HolidayFile, MalformedLinesNameFileAndLineAndKeepTheTable) {
    const auto good = write("good.txt", "CALENDAR_C;HOLIDAY_D;GLOBAL_F\nGBP;2024-03-05;0\n");
    ASSERT_EQ(load(good, "GBP"), Dates{Date(5, 3, 2024)});

    const auto shortLine = write("short.txt", "CALENDAR_C;HOLIDAY_D;GLOBAL_F\nGBP;2024-03-06;0\n\nGBP\n");
    EXPECT_EQ(errorMessage([&] { Calendar::LoadMurexHolidays(shortLine, ";", Date(), Date()); }),
              "Malformed line 4 of holiday file '" + shortLine + "': missing centre code or date");
    const auto badDate = write("bad.txt", "CALENDAR_C;HOLIDAY_D;GLOBAL_F\nGBP;2024-02-30;0\n");
    EXPECT_EQ(errorMessage([&] { Calendar::LoadMurexHolidays(badDate, ";", Date(), Date()); }),
              "Malformed line 2 of holiday file '" + badDate + "': Day outside of month range");
    const auto noCode = write("nocode.txt", "CALENDAR_C;HOLIDAY_D;GLOBAL_F\n ;2024-03-06;0\n");
    EXPECT_EQ(errorMessage([&] { Calendar::LoadMurexHolidays(noCode, ";", Date(), Date()); }),
              "Malformed line 2 of holiday file '" + noCode + "': empty centre code");

    // The table loaded before is untouched by the failed loads.
    Calendar c;
    c.AddCentre("GBP");
    EXPECT_EQ(c.Dates("GBP"), Dates{Date(5, 3, 2024)});
}

TEST_F(HolidayFile, EmptyAndMissingFiles) {
    const auto empty = write("empty.txt", "");
    // An empty first line is treated as an empty file, although a well-formed line follows it.
    const auto blankHeader = write("blank.txt", "\nGBP;2024-03-05;0\n");
    EXPECT_EQ(errorMessage([&] { Calendar::LoadMurexHolidays(empty, ";", Date(), Date()); }),
              "Holiday file provided is empty");
    EXPECT_EQ(errorMessage([&] { Calendar::LoadMurexHolidays(blankHeader, ";", Date(), Date()); }),
              "Holiday file provided is empty");
    EXPECT_EQ(errorMessage([&] { Calendar::LoadMurexHolidays("", ";", Date(), Date()); }), "No holiday file provided");
    Calendar c;
    // The refusal keeps its first words and says what the path is.
    const std::string hint = " (the one-argument form MCalendar(\"USD\") reads the installed holiday file, and the "
                             "environment variable KEZ_HOLIDAYS_PATH names another)";
    const std::string none = (m_dir / "none.txt").string();
    EXPECT_EQ(errorMessage([&] { c.LoadHolidaysFromFile(none, ";", Date(), Date()); }),
              "File cannot be found! No holiday file at '" + none + "'" + hint);
    // A folder does exist at the path, so it gets a message of its own instead of "cannot be
    // found".
    EXPECT_EQ(errorMessage([&] { c.LoadHolidaysFromFile(m_dir.string(), ";", Date(), Date()); }),
              "Not a holiday file: '" + m_dir.string() + "' is a folder" + hint);
}

TEST_F(HolidayFile, ReloadOnlyWhenTheFileChanges) {
    const auto path = write("h.txt", "CALENDAR_C;HOLIDAY_D;GLOBAL_F\nGBP;2024-03-05;0\n");
    ASSERT_EQ(load(path, "GBP"), Dates{Date(5, 3, 2024)});
    const auto stamp = fs::last_write_time(path);
    // Same path and time: the content is not read again.
    write("h.txt", "CALENDAR_C;HOLIDAY_D;GLOBAL_F\nGBP;2024-03-06;0\n");
    // Rewriting the file moved its time, so the old stamp is put back to make the change invisible
    // to the loader.
    fs::last_write_time(path, stamp);
    EXPECT_EQ(load(path, "GBP"), Dates{Date(5, 3, 2024)});
    // Whole seconds are added so that the difference survives file systems that keep times
    // coarsely.
    fs::last_write_time(path, stamp + std::chrono::seconds(5));
    EXPECT_EQ(load(path, "GBP"), Dates{Date(6, 3, 2024)});
}

// Export and load must fit together: the codes padded for the file have to be trimmed again on
// reading, or AddCentre would not find "CNY".
TEST_F(HolidayFile, ExportReadsBack) {
    Calendar c;
    c.SetHolidays("CNY", {Date(1, 10, 2024), Date(2, 10, 2024)});
    c.SetHolidays("USD", {Date(4, 7, 2024)});
    const auto path = write("export.txt", c.ExportHolidays(false));
    EXPECT_EQ(load(path, "CNY"), c.Dates("CNY"));
    EXPECT_EQ(load(path, "USD"), c.Dates("USD"));
}

TEST_F(HolidayFile, AbsoluteEnvironmentPathIsUsedAsItStands) {
    const auto path = write("Mine.txt", "CALENDAR_C;HOLIDAY_D;GLOBAL_F\nZZZ;2024-03-05;0\n");
    ::setenv("KEZ_HOLIDAYS_PATH", path.c_str(), 1);
    Calendar c("zzz");
    // A calendar built from codes holds its centres and NONUSD but no "Added" entry, unlike a
    // default one.
    EXPECT_EQ(c.CentreCodes(), (std::vector<std::string>{"NONUSD", "ZZZ"}));
    EXPECT_EQ(c.Dates("ZZZ"), Dates{Date(5, 3, 2024)});
    EXPECT_EQ(c.Dates("NONUSD"), Dates{Date(5, 3, 2024)});
}

TEST_F(HolidayFile, ConstructorCodesAreNormalisedLikeQueryCodes) {
    const auto path = write("h.txt", "CALENDAR_C;HOLIDAY_D;GLOBAL_F\nUSD;2024-07-04;0\ncny;2024-10-01;0\n");
    ::setenv("KEZ_HOLIDAYS_PATH", path.c_str(), 1);
    // "usdcny" has no separator and is cut into codes of three letters. The file writes cny in
    // lower case, so its codes must be normalised as well for the centre to be found.
    for (const char* codes : {"usd/cny", "USD-CNY", "usdcny", "USD CNY", "usd|cny", "USD;CNY", " usd , cny ", "usd+cny"}) {
        Calendar c(codes);
        EXPECT_EQ(c.CentreCodes(), (std::vector<std::string>{"CNY", "NONUSD", "USD"})) << codes;
        EXPECT_EQ(c.Dates("USD"), Dates{Date(4, 7, 2024)}) << codes;
        EXPECT_EQ(c.Dates("CNY"), Dates{Date(1, 10, 2024)}) << codes;
    }
}

TEST_F(HolidayFile, RelativeEnvironmentPathIsTakenFromTheModuleDirectory) {
    const auto path = write("Rel.txt", "CALENDAR_C;HOLIDAY_D;GLOBAL_F\nYYY;2024-03-06;0\n");
    const auto relative = fs::relative(path, kez::MUtils::getModuleDirectory()).string();
    // Makes sure that the path really is relative; an absolute one would pass without testing how
    // it is resolved.
    ASSERT_NE(relative.front(), '/');
    ::setenv("KEZ_HOLIDAYS_PATH", relative.c_str(), 1);
    Calendar c("YYY");
    EXPECT_EQ(c.Dates("YYY"), Dates{Date(6, 3, 2024)});
}

TEST_F(HolidayFile, MissingEnvironmentFileFallsBackToTheSearch) {
    ::setenv("KEZ_HOLIDAYS_PATH", (m_dir / "missing.txt").string().c_str(), 1);
    // The search finds the sample file data/Holidays.txt from the build's module directory.
    Calendar c("USDCNY");
    EXPECT_EQ(c.CentreCodes(), (std::vector<std::string>{"CNY", "NONUSD", "USD"}));
    // NONUSD is listed but not counted, as with "Added" in a default calendar.
    EXPECT_EQ(c.CentreCount(), 2);
    EXPECT_TRUE(c.IsHolidayOf("USD", Date(4, 7, 2024)));
    EXPECT_TRUE(c.IsHolidayOf("CNY", Date(1, 10, 2024)));
    EXPECT_FALSE(c.IsHolidayOf("NONUSD", Date(4, 7, 2024)));
    // An empty text names no centre here: the calendar gets an empty NONUSD and none of the file's
    // centres, whereas an empty text in a query selects every centre.
    Calendar none("");
    EXPECT_EQ(none.CentreCodes(), std::vector<std::string>{"NONUSD"});
    EXPECT_TRUE(none.Dates("NONUSD").empty());
}

// The search below a module directory of its own: <m_dir>/module/lib/bin, so that every
// candidate (up to three levels up) lies inside the test's temporary tree.
class HolidaySearch : public HolidayFile {
protected:
    void SetUp() override {
        // Must come first: m_dir is set there, and m_base is built from it.
        HolidayFile::SetUp();
        m_base = (m_dir / "module" / "lib" / "bin").string();
        fs::create_directories(m_base);
    }
    std::string place(const std::string& relativeDir) {
        const fs::path dir = fs::path(m_base) / relativeDir;
        fs::create_directories(dir);
        const auto path = (dir / "Holidays.txt").string();
        std::ofstream(path) << "CALENDAR_C;HOLIDAY_D;GLOBAL_F\nGBP;2024-03-05;0\n";
        return path;
    }
    // The installed data folder seen from the installed library folder ("../share/kez" for the
    // usual "lib" and "share"): the last place of the search for a folder outside the build tree.
    static std::string installedDataFromLibrary() {
        // The prefix need not exist, since lexically_relative works on the text alone. A deeper
        // library folder such as "lib/x" would give "../../share/kez".
        const fs::path prefix("/prefix");
        return (prefix / KEZ_TEST_INSTALL_DATADIR / "kez").lexically_relative(prefix / KEZ_TEST_INSTALL_LIBDIR).string();
    }
    static const std::vector<std::string>& searchList() {
        // The order is part of what is tested: the messages are compared line by line, and an
        // earlier entry must win over a later one.
        static const std::vector<std::string> list = {".",           "..",       "../control",
                                                      "../data",     "../..",    "../../control",
                                                      "../../data",  "../../..", "../../../config",
                                                      installedDataFromLibrary()};
        return list;
    }
    // Joined as plain text and not normalised, because the library's result and message keep the
    // ".." parts, as in "<base>/../data/Holidays.txt".
    std::string candidate(const std::string& dir) const { return m_base + "/" + dir + "/Holidays.txt"; }
    std::string notFound(const std::vector<std::string>& tried) const {
        std::string text = "Holiday.txt not found. Base=" + m_base + "\nTried paths:\n";
        for (const auto& path : tried) text += "  - " + path + "\n";
        return text;
    }
    std::string m_base;
};

TEST_F(HolidaySearch, NotFoundListsEveryCandidateInOrder) {
    std::vector<std::string> tried;
    for (const auto& dir : searchList()) tried.push_back(candidate(dir));
    ASSERT_EQ(tried.size(), 10u);
    const kez::Error e = kez_test::errorOf([&] { Calendar::FindHolidayFile(m_base); });
    EXPECT_EQ(e.message(), notFound(tried));
    // message() holds the bare text compared above, while what() also names the function that
    // raised the error.
    EXPECT_NE(std::string(e.what()).find("kez::Calendar::Calendar"), std::string::npos) << e.what();
    // A directory named like the file is no holiday file either.
    fs::create_directories(fs::path(m_base) / "Holidays.txt");
    EXPECT_EQ(errorMessage([&] { Calendar::FindHolidayFile(m_base); }), notFound(tried));
}

TEST_F(HolidaySearch, MissingEnvironmentFileIsTheFirstOfElevenCandidates) {
    ::setenv("KEZ_HOLIDAYS_PATH", "conf/Missing.txt", 1);
    // A relative path from the environment is taken from the module directory and tried before the
    // ten usual places. The absolute one further down replaces it in the same first position
    // without the base in front.
    std::vector<std::string> tried{m_base + "/conf/Missing.txt"};
    for (const auto& dir : searchList()) tried.push_back(candidate(dir));
    EXPECT_EQ(errorMessage([&] { Calendar::FindHolidayFile(m_base); }), notFound(tried));
    ::setenv("KEZ_HOLIDAYS_PATH", (m_dir / "absent.txt").c_str(), 1);
    tried.front() = (m_dir / "absent.txt").string();
    EXPECT_EQ(errorMessage([&] { Calendar::FindHolidayFile(m_base); }), notFound(tried));
}

TEST_F(HolidaySearch, FirstReadableCandidateWins) {
    // Files placed from the last candidate to the first: each new one takes precedence.
    const auto& list = searchList();
    // Going backwards lets each entry win once. Placed from the front, the file in "." would win
    // every round and the other nine would go untested.
    for (auto dir = list.rbegin(); dir != list.rend(); ++dir) {
        const auto path = place(*dir);
        EXPECT_EQ(Calendar::FindHolidayFile(m_base), candidate(*dir)) << *dir;
        EXPECT_TRUE(fs::equivalent(Calendar::FindHolidayFile(m_base), path));
    }
}

TEST_F(HolidaySearch, EnvironmentFileIsUsedWithoutSearching) {
    // A file the search would find at once, so that the results below show the environment's file
    // being preferred to it.
    place(".");
    const auto named = write("Named.txt", "CALENDAR_C;HOLIDAY_D;GLOBAL_F\nGBP;2024-03-05;0\n");
    ::setenv("KEZ_HOLIDAYS_PATH", named.c_str(), 1);
    EXPECT_EQ(Calendar::FindHolidayFile(m_base), named);
    ::setenv("KEZ_HOLIDAYS_PATH", "../../../Named.txt", 1);
    // Three levels up from module/lib/bin is m_dir, where Named.txt lies. The path comes back with
    // its ".." parts unresolved.
    EXPECT_EQ(Calendar::FindHolidayFile(m_base), m_base + "/../../../Named.txt");
    ::setenv("KEZ_HOLIDAYS_PATH", "", 1); // empty: as if unset
    EXPECT_EQ(Calendar::FindHolidayFile(m_base), candidate("."));
}

TEST_F(HolidayFile, InstalledLibraryReadsTheInstalledDataFolder) {
    // An installed tree: the library in <prefix>/lib, the data in <prefix>/share/kez, where none of
    // the module-relative places reaches.
    const fs::path prefix = m_dir / "prefix";
    // Nothing but the last entry of the search, the data folder seen from the library folder,
    // leads from here to the file.
    const fs::path library = prefix / KEZ_TEST_INSTALL_LIBDIR;
    const fs::path data = prefix / KEZ_TEST_INSTALL_DATADIR / "kez" / "Holidays.txt";
    fs::create_directories(library);
    fs::create_directories(data.parent_path());
    std::ofstream(data) << "CALENDAR_C;HOLIDAY_D;GLOBAL_F\nGBP;2024-03-05;0\n";
    EXPECT_TRUE(fs::equivalent(Calendar::FindHolidayFile(library.string()), data));
}

TEST_F(HolidayFile, BuildTreeLibraryReadsTheSourceSample) {
    // Wherever the build folder lies, inside the source tree or not, the library built there
    // reads the source tree's sample file.
    EXPECT_TRUE(fs::equivalent(Calendar::FindHolidayFile(kez::MUtils::getModuleDirectory()),
                               fs::path(kez_test::sourceDir()) / "data" / "Holidays.txt"));
}

TEST_F(HolidayFile, CalendarsBuiltFromManyThreadsSeeOneTable) {
    // Two files alternate so that loads really replace the table while other threads copy from it.
    const auto a = write("a.txt", "CALENDAR_C;HOLIDAY_D;GLOBAL_F\nGBP;2024-03-05;0\nUSD;2024-07-04;0\n");
    // The same lines under another path: the path alone makes the loader read again, while a
    // calendar expects the same dates whichever file was loaded last. A wrong answer can then come
    // just from a copy taken during a replacement.
    const auto b = write("b.txt", "CALENDAR_C;HOLIDAY_D;GLOBAL_F\nGBP;2024-03-05;0\nUSD;2024-07-04;0\n");
    std::vector<std::thread> threads;
    // Each thread counts in an element of its own, so no lock is needed, and the counts are read
    // after the joins.
    std::vector<int> good(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // Neighbouring threads ask for different files in the same round: in round 0 the
                // even ones load b and the odd ones a.
                Calendar::LoadMurexHolidays((t + i) % 2 ? a : b, ";", Date(), Date());
                Calendar c;
                c.AddCentre("GBP/USD");
                if (c.Dates("GBP") == Dates{Date(5, 3, 2024)} && c.Dates("USD") == Dates{Date(4, 7, 2024)}) ++good[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(good[t], 50);
}

TEST_F(HolidayFile, CalendarsBuiltWhileAnotherFileLoadsKeepTheirCentres) {
    // Calendars are built from file A while other threads load file B, which lacks their centres:
    // each calendar must copy its centres from the table its own load left.
    const auto a = write("a.txt", "CALENDAR_C;HOLIDAY_D;GLOBAL_F\nGBP;2024-03-05;0\nUSD;2024-07-04;0\n");
    const auto b = write("b.txt", "CALENDAR_C;HOLIDAY_D;GLOBAL_F\nEUR;2024-05-01;0\n");
    ::setenv("KEZ_HOLIDAYS_PATH", a.c_str(), 1);
    const int builders = 3, loaders = 2, rounds = 150;
    std::vector<int> whole(builders, 0);
    std::vector<int> loads(loaders, 0);
    // Counts the builders still at work, so that the loaders keep replacing the table for as long
    // as calendars are being built.
    std::atomic<int> running{builders};
    std::vector<std::thread> threads;
    for (int t = 0; t < builders; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                // An exception leaving a thread's function would end the whole process. Caught
                // here, it just leaves the round uncounted, and the check against rounds fails
                // with the builder's number.
                try {
                    const Calendar c("GBP/USD");
                    if (c.Dates("GBP") == Dates{Date(5, 3, 2024)} && c.Dates("USD") == Dates{Date(4, 7, 2024)})
                        ++whole[t];
                } catch (const kez::Error&) {
                    // counted as a calendar without its centres
                }
            }
            // Reached after the last round whatever the rounds gave; without it the loaders would
            // never stop and the joins would hang.
            --running;
        });
    }
    for (int t = 0; t < loaders; ++t) {
        threads.emplace_back([&, t] {
            while (running > 0) {
                Calendar::LoadMurexHolidays(b, ";", Date(), Date());
                ++loads[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < builders; ++t) EXPECT_EQ(whole[t], rounds) << "builder " << t;
    // Shows that each loader really competed with the builders; without loads the test would prove
    // nothing.
    for (int t = 0; t < loaders; ++t) EXPECT_GT(loads[t], 0) << "loader " << t;
}

// ------------------------------------------------------------------------------------------------
// Sample holiday file: public rules checked against published calendars

TEST_F(HolidayFile, SampleFileHoldsKnownHolidays) {
    // The fixture has unset the environment variable, so the constructor searches from the module
    // directory and reads the source tree's sample file.
    Calendar c("USD,GBP,EUR,AUD,JPY,CNY,CAD,CHF");
    // Several of these are days moved off a weekend: 4 July 2021 was a Sunday, so USD closes on
    // Monday 5 July, and Christmas 2021 on a Saturday pushed the second GBP day to 28 December. 19
    // September 2022 was a single extra holiday that no yearly rule gives.
    const std::pair<const char*, Date> holidays[] = {
        {"USD", Date(28, 11, 2024)}, {"USD", Date(20, 1, 2025)}, {"USD", Date(19, 6, 2023)},
        {"USD", Date(5, 7, 2021)},   {"GBP", Date(29, 3, 2024)}, {"GBP", Date(1, 4, 2024)},
        {"GBP", Date(28, 12, 2021)}, {"GBP", Date(19, 9, 2022)}, {"EUR", Date(1, 5, 2024)},
        {"EUR", Date(21, 4, 2025)},  {"AUD", Date(28, 1, 2019)}, {"AUD", Date(10, 6, 2024)},
        {"JPY", Date(3, 5, 2024)},   {"CNY", Date(7, 10, 2024)}, {"CAD", Date(20, 5, 2024)},
        {"CHF", Date(9, 5, 2024)}};
    for (const auto& [code, date] : holidays) EXPECT_TRUE(c.IsHolidayOf(code, date)) << code << " " << date;
    // 4 July 2024 was a Thursday, so nothing is moved and the Friday stays open.
    EXPECT_FALSE(c.IsHolidayOf("USD", Date(5, 7, 2024)));
    EXPECT_FALSE(c.IsHolidayOf("EUR", Date(20, 5, 2024))); // Whit Monday is no TARGET holiday
}

} // namespace

}  // namespace calendar_test
}  // namespace
