// Calendar copies share their holidays and what was resolved from them; a change to one copy gives
// it holidays of its own and leaves every other copy as it was.
#include <gtest/gtest.h>

#include "kez/persistence/Persistence.hpp"
#include "kez/time/Calendar.hpp"

#include <functional>
#include <string>
#include <thread>
#include <vector>

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace calendar_sharing_test {

namespace {

using kez::Calendar;
using kez::Date;
using Dates = std::vector<Date>;

// London Christmas and Boxing Day 2025, US Independence Day 2025 and the non-US union.
Calendar sample() {
    Calendar calendar;
    calendar.SetHolidays({{"GBP", {Date(25, 12, 2025), Date(26, 12, 2025)}}, {"USD", {Date(4, 7, 2025)}}});
    return calendar;
}

TEST(CalendarSharing, CopiesSeeOneHolidayList) {
    const Calendar original = sample();
    const Calendar copied(original);
    Calendar assigned;
    assigned = original;
    const Calendar copyOfCopy(copied);
    for (const Calendar* c : std::vector<const Calendar*>{&copied, &assigned, &copyOfCopy}) {
        EXPECT_EQ(&c->HolidayMap(), &original.HolidayMap());
        EXPECT_EQ(&c->NonUsdHolidays(), &original.NonUsdHolidays());
        EXPECT_EQ(c->HolidayVersion(), original.HolidayVersion());
    }
    // A clone shares the holder too; its non-USD union starts empty.
    const auto clone = original.Clone();
    EXPECT_EQ(&clone->HolidayMap(), &original.HolidayMap());
    EXPECT_TRUE(clone->NonUsdHolidays().empty());
    // Calendars made apart from the same holidays are equal but not shared.
    const Calendar apart = sample();
    EXPECT_EQ(apart.HolidayMap(), original.HolidayMap());
    EXPECT_NE(&apart.HolidayMap(), &original.HolidayMap());
    EXPECT_NE(apart.HolidayVersion(), original.HolidayVersion());
}

struct Change {
    const char* name;
    std::function<void(Calendar&)> apply;
    // A day the change makes a holiday (of the centres named) or, for the reset, a business day.
    Date day;
    const char* codes;
    bool businessAfter;
};

// Each change, made to the copy and then to the original, leaves the other calendar's holidays,
// answers and version as they were.
TEST(CalendarSharing, AChangeToOneCopyLeavesTheOtherAsItWas) {
    const std::vector<Change> changes{
        {"SetHolidays", [](Calendar& c) { c.SetHolidays("GBP", {Date(5, 5, 2025)}); }, Date(5, 5, 2025), "GBP", false},
        {"SetHolidaysOfSeveral",
         [](Calendar& c) { c.SetHolidays({{"EUR", {Date(1, 5, 2025)}}, {"USD", {Date(1, 9, 2025)}}}); },
         Date(1, 9, 2025), "USD", false},
        {"AddHolidays", [](Calendar& c) { c.AddHolidays({Date(3, 3, 2025)}); }, Date(3, 3, 2025), "", false},
        {"Reset", [](Calendar& c) { c.Reset(); }, Date(25, 12, 2025), "GBP", true},
        {"Load",
         [](Calendar& c) { kez::loadFromMap(c, kez::FlatMap{{"cl:m_calendarHolder", {"GBP", "1", "2025-08-25"}}}); },
         Date(25, 8, 2025), "GBP", false},
    };
    for (const Change& change : changes) {
        for (const bool changeTheCopy : {true, false}) {
            SCOPED_TRACE(std::string(change.name) + (changeTheCopy ? " on the copy" : " on the original"));
            Calendar first = sample();
            // Resolved before the copy, so that the copy shares what was resolved too.
            ASSERT_TRUE(first.IsBusinessDay(change.day, change.codes) != change.businessAfter);
            Calendar second(first);
            Calendar& changed = changeTheCopy ? second : first;
            const Calendar& kept = changeTheCopy ? first : second;
            const auto holdersBefore = kept.HolidayMap();
            const Dates nonUsdBefore = kept.NonUsdHolidays();
            const auto versionBefore = kept.HolidayVersion();

            change.apply(changed);

            EXPECT_EQ(changed.IsBusinessDay(change.day, change.codes), change.businessAfter);
            EXPECT_NE(changed.HolidayVersion(), versionBefore);
            EXPECT_NE(&changed.HolidayMap(), &kept.HolidayMap());
            EXPECT_EQ(kept.HolidayMap(), holdersBefore);
            EXPECT_EQ(kept.NonUsdHolidays(), nonUsdBefore);
            EXPECT_EQ(kept.HolidayVersion(), versionBefore);
            EXPECT_EQ(kept.IsBusinessDay(change.day, change.codes), !change.businessAfter);
            EXPECT_FALSE(kept.IsBusinessDay(Date(25, 12, 2025), "GBP"));
            EXPECT_FALSE(kept.IsBusinessDay(Date(4, 7, 2025), "USD"));
        }
    }
}

// Copies queried from several threads while another copy of the same holidays is changed, again
// and again, on its own thread: the readers keep the answers of the holidays they were made with.
TEST(CalendarSharing, ReadersOfCopiesAreUnmovedByAChangeOfAnother) {
    const Calendar original = sample();
    const int readers = 3;
    const int rounds = 200;
    std::vector<int> right(readers, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < readers; ++t) {
        threads.emplace_back([&, t] {
            const Calendar mine(original);
            for (int i = 0; i < rounds; ++i) {
                // Christmas on a Thursday: the next London business day is the Monday after
                // Boxing Day; New York is open on the Friday.
                const bool ok = mine.AddBusinessDays(Date(24, 12, 2025), 1, "GBP") == Date(29, 12, 2025) &&
                                mine.AddBusinessDays(Date(24, 12, 2025), 2, "USD") == Date(26, 12, 2025) &&
                                !mine.IsBusinessDay(Date(4, 7, 2025), t % 2 ? "usd" : "GBP/USD");
                if (ok) ++right[t];
            }
        });
    }
    Calendar changing(original);
    for (int i = 0; i < rounds; ++i) {
        changing.SetHolidays("GBP", {Date(29, 12, 2025)});
        changing.AddHolidays({Date(26, 12, 2025)});
        EXPECT_EQ(changing.AddBusinessDays(Date(24, 12, 2025), 1, "GBP"), Date(30, 12, 2025));
        changing = original;
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < readers; ++t) EXPECT_EQ(right[t], rounds) << "reader " << t;
}

// Empty calendars made on other threads (each thread starts its own from a store of its own) hold
// the same holidays, answer alike, and stay whole once their thread has ended.
TEST(CalendarSharing, EmptyCalendarsOfEndedThreadsAnswerAsTheirOwnThreadsDo) {
    const Calendar here;
    std::vector<Calendar> made(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < made.size(); ++t)
        threads.emplace_back([&made, t] {
            Calendar mine;
            mine.Reset();
            made[t] = Calendar(mine);
        });
    for (auto& thread : threads) thread.join();
    for (const Calendar& c : made) {
        EXPECT_EQ(c.HolidayMap(), here.HolidayMap());
        EXPECT_EQ(c.NonUsdHolidays(), here.NonUsdHolidays());
        // Friday 4 July 2025 is a business day without centres; the spot of Thursday 3 July is Monday.
        EXPECT_TRUE(c.IsBusinessDay(Date(4, 7, 2025)));
        EXPECT_EQ(c.ValueDate(Date(3, 7, 2025), true, ""), Date(7, 7, 2025));
        EXPECT_EQ(c.ValueDate(Date(3, 7, 2025), true, ""), here.ValueDate(Date(3, 7, 2025), true, ""));
        Calendar changed(c);
        changed.AddHolidays({Date(7, 7, 2025)});
        EXPECT_EQ(changed.ValueDate(Date(3, 7, 2025), true, ""), Date(8, 7, 2025));
        EXPECT_EQ(c.ValueDate(Date(3, 7, 2025), true, ""), Date(7, 7, 2025));
    }
}

} // namespace

}  // namespace calendar_sharing_test
}  // namespace
