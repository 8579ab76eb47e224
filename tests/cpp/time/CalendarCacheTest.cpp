// The calendar answers from business days resolved once per code text. These tests hold every
// answer against a plain day-by-day walk over holiday sets kept by the test itself, for random
// dates over the whole date range and random code texts, before and after the holidays change, and
// from several threads at once.

#include <gtest/gtest.h>

#include "kez/core/Error.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/HolidayTable.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace calendar_cache_test {

namespace {

using kez::Calendar;
using kez::Date;
using kez::DateAdjusterRule;
using kez::Period;
using Holidays = std::set<std::int32_t>;

// ------------------------------------------------------------------------------------------------
// The plain walk

bool isLastCalendarDay(const Date& d) { return d.SerialNumber() == Date::MaxSerial || (d + 1).Month() != d.Month(); }
bool isFirstCalendarDay(const Date& d) { return d.SerialNumber() == Date::MinSerial || (d - 1).Month() != d.Month(); }

bool walkIsBusinessDay(const Date& d, const Holidays& h) {
    if (d.IsNull()) return false;
    const int w = d.Weekday();
    return w != 1 && w != 7 && h.count(d.SerialNumber()) == 0;
}

Date walkAdjust(const Date& date, DateAdjusterRule rule, const Holidays& h) {
    if (date.IsNull()) throw "Can't adjust a null date";
    Date d = date;
    switch (rule) {
    case kez::Actual:
        return date;
    case kez::Following:
        while (!walkIsBusinessDay(d, h)) ++d;
        return d;
    case kez::Preceding:
        while (!walkIsBusinessDay(d, h)) --d;
        return d;
    case kez::ModifiedFollowing:
        // A following day in the next month, or none before the range ends: the preceding day.
        while (!walkIsBusinessDay(d, h)) {
            if (isLastCalendarDay(d)) return walkAdjust(date, kez::Preceding, h);
            ++d;
        }
        return d;
    case kez::ModifiedPreceding:
        while (!walkIsBusinessDay(d, h)) {
            if (isFirstCalendarDay(d)) return walkAdjust(date, kez::Following, h);
            --d;
        }
        return d;
    default:
        throw "not walked";
    }
}

Date walkAddBusinessDays(const Date& date, int n, const Holidays& h) {
    Date d = date;
    for (int count = 0; count < n;)
        if (walkIsBusinessDay(++d, h)) ++count;
    for (int count = 0; count > n;)
        if (walkIsBusinessDay(--d, h)) --count;
    return d;
}

// The next business day is looked for over every centre (`all`); none before the month ends, or
// before the range ends, makes the date the last one.
bool walkIsLastBusinessDayOfMonth(const Date& date, const Holidays& named, const Holidays& all) {
    if (!walkIsBusinessDay(date, named)) return false;
    for (Date d = date; !isLastCalendarDay(d);)
        if (walkIsBusinessDay(++d, all)) return false;
    return true;
}

bool isMonthLike(const Period& p) {
    return p.units() == kez::Months || p.units() == kez::Years || (p.units() == kez::Days && p.length() >= 30);
}

Date walkAdvance(const Date& date, const Period& tenor, bool eom, bool beom, const Holidays& named,
                 const Holidays& all) {
    Date r = date.Advance(tenor.length(), tenor.units());
    if (!eom || !isMonthLike(tenor)) return r;
    if (beom && walkIsLastBusinessDayOfMonth(date, named, all)) {
        r = walkAdjust(r, kez::ModifiedFollowing, named);
        while (!walkIsLastBusinessDayOfMonth(r, named, all)) ++r;
    } else if (!beom && isLastCalendarDay(date)) {
        while (!isLastCalendarDay(r)) ++r;
    }
    return r;
}

int walkBusinessDaysBetween(const Date& start, const Date& end, const Holidays& h) {
    if (!walkIsBusinessDay(start, h)) throw "Input 1: Start Date is not a business day";
    if (!walkIsBusinessDay(end, h)) throw "Input 2: End Date is not a business day";
    if (end < start) throw "End date must be on or after start date";
    int count = 0;
    for (Date d = start; d < end; ++d)
        if (walkIsBusinessDay(d + 1, h)) ++count;
    return count;
}

// The holidays of every centre as the test set them, and the centres a code text names.
struct Model {
    std::map<std::string, Holidays> centres{{"Added", {}}};

    void set(const std::string& code, const std::vector<Date>& dates) {
        for (const Date& d : dates) centres[code].insert(d.SerialNumber());
        if (code != "USD" && code != "NONUSD") rebuildNonUsd();
    }
    void rebuildNonUsd() {
        Holidays all;
        for (const auto& [code, h] : centres)
            if (code != "USD") all.insert(h.begin(), h.end());
        centres["NONUSD"] = all;
    }

    // Upper-cased, cut at any of the separators; no code at all means every centre.
    Holidays of(const std::string& text) const {
        std::vector<std::string> codes(1);
        for (char c : text) {
            if (std::string(",/|&-+.%$# ").find(c) != std::string::npos) codes.emplace_back();
            else codes.back() += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        Holidays h;
        bool any = false;
        for (std::string code : codes) {
            if (code.empty()) continue;
            any = true;
            if (code == "ADDED") code = "Added";
            const auto it = centres.find(code);
            if (it != centres.end()) h.insert(it->second.begin(), it->second.end());
        }
        if (!any)
            for (const auto& [code, list] : centres) h.insert(list.begin(), list.end());
        return h;
    }
};

// ------------------------------------------------------------------------------------------------
// Random queries

// What a call gave: a date serial (or 0/1 for a flag) or the text of what it threw.
struct Outcome {
    std::int32_t value = 0;
    std::string error;
    bool operator==(const Outcome& o) const { return value == o.value && error == o.error; }
};

Outcome outcomeOf(const std::function<std::int32_t()>& call) {
    Outcome o;
    try {
        o.value = call();
    } catch (const kez::Error& e) {
        o.error = "Error: " + e.message();
    } catch (const char* text) {
        o.error = std::string("text: ") + text;
    }
    return o;
}

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return o.error.empty() ? out << o.value : out << o.error;
}

struct Query {
    int operation;
    Date date;
    Date other;
    int n;
    int rule;
    Period tenor;
    bool eom;
    bool beom;
    std::string codes;

    std::string describe() const {
        std::ostringstream out;
        out << "op " << operation << " date " << date << " other " << other << " n " << n << " rule " << rule
            << " tenor " << tenor.length() << "/" << tenor.units() << " eom " << eom << " beom " << beom
            << " codes '" << codes << "'";
        return out.str();
    }
};

Outcome answer(const Calendar& c, const Query& q) {
    const auto rule = static_cast<DateAdjusterRule>(q.rule);
    switch (q.operation) {
    case 0:
        return outcomeOf([&] { return std::int32_t(c.IsBusinessDay(q.date, q.codes)); });
    case 1:
        return outcomeOf([&] { return c.Adjust(q.date, rule, q.codes).SerialNumber(); });
    case 2:
        return outcomeOf([&] { return c.AddBusinessDays(q.date, q.n, q.codes).SerialNumber(); });
    case 3:
        return outcomeOf([&] { return std::int32_t(c.IsLastBusinessDayOfMonth(q.date, q.codes)); });
    case 4:
        return outcomeOf([&] { return c.Advance(q.date, q.tenor, q.eom, q.beom, q.codes).SerialNumber(); });
    case 5:
        return outcomeOf([&] { return c.AddPeriod(q.date, q.tenor, rule, q.eom, q.beom, q.codes).SerialNumber(); });
    default:
        return outcomeOf([&] { return std::int32_t(c.BusinessDaysBetween(q.date, q.other, q.codes)); });
    }
}

Outcome walked(const Holidays& named, const Holidays& all, const Query& q) {
    const auto rule = static_cast<DateAdjusterRule>(q.rule);
    switch (q.operation) {
    case 0:
        return outcomeOf([&] { return std::int32_t(walkIsBusinessDay(q.date, named)); });
    case 1:
        return outcomeOf([&] { return walkAdjust(q.date, rule, named).SerialNumber(); });
    case 2:
        return outcomeOf([&] { return walkAddBusinessDays(q.date, q.n, named).SerialNumber(); });
    case 3:
        return outcomeOf([&] { return std::int32_t(walkIsLastBusinessDayOfMonth(q.date, named, all)); });
    case 4:
        return outcomeOf([&] { return walkAdvance(q.date, q.tenor, q.eom, q.beom, named, all).SerialNumber(); });
    case 5:
        return outcomeOf([&] {
            return walkAdjust(walkAdvance(q.date, q.tenor, q.eom, q.beom, named, all), rule, named).SerialNumber();
        });
    default:
        return outcomeOf([&] { return std::int32_t(walkBusinessDaysBetween(q.date, q.other, named)); });
    }
}

// The walk over the holidays the model gives the query's text; `known` keeps the holidays of texts
// met before (the model does not change while it is kept).
Outcome walked(const Model& m, const Query& q, std::map<std::string, Holidays>* known = nullptr) {
    if (known == nullptr) return walked(m.of(q.codes), m.of(""), q);
    auto named = known->find(q.codes);
    if (named == known->end()) named = known->emplace(q.codes, m.of(q.codes)).first;
    auto all = known->find("");
    if (all == known->end()) all = known->emplace("", m.of("")).first;
    return walked(named->second, all->second, q);
}

class Generator {
public:
    explicit Generator(unsigned seed) : m_random(seed) {}

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    // Anywhere in the range, with the days at both ends and month ends drawn more often.
    Date date() {
        switch (uniform(0, 9)) {
        case 0:
            return Date(Date::MinSerial + uniform(0, 40));
        case 1:
            return Date(Date::MaxSerial - uniform(0, 40));
        case 2: {
            const Date monthEnd = Date(uniform(Date::MinSerial + 40, Date::MaxSerial - 40)).EndOfMonth();
            return monthEnd + uniform(-3, 3);
        }
        case 3:
            return uniform(0, 1) ? Date(Date::MinSerial) : Date(Date::MaxSerial);
        default:
            return Date(uniform(Date::MinSerial, Date::MaxSerial));
        }
    }

    // One centre, several joined by any separator (doubled, leading or trailing too), unknown
    // centres, pseudo-centres, lower case, or no centre at all.
    std::string codes() {
        static const char* const names[] = {"USD", "GBP", "EUR", "CHF", "XYZ", "NONUSD", "added", "QQQ"};
        static const std::string separators = ",/|&-+.%$# ";
        const int count = uniform(0, 3);
        std::string text;
        if (count > 0 && uniform(0, 5) == 0) text += separators[uniform(0, 10)];
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                text += separators[uniform(0, 10)];
                if (uniform(0, 6) == 0) text += separators[uniform(0, 10)];
            }
            std::string name = names[uniform(0, 7)];
            if (uniform(0, 3) == 0)
                for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            text += name;
        }
        if (count == 0 && uniform(0, 3) == 0) text = " / ";
        return text;
    }

    Query query() {
        static const Period tenors[] = {Period(1, kez::Months), Period(3, kez::Months), Period(-3, kez::Months),
                                        Period(6, kez::Months), Period(1, kez::Years),  Period(-1, kez::Years),
                                        Period(30, kez::Days),  Period(45, kez::Days),  Period(10, kez::Days),
                                        Period(2, kez::Weeks),  Period(-1, kez::Months)};
        static const int rules[] = {kez::Following, kez::Preceding, kez::ModifiedFollowing, kez::ModifiedPreceding,
                                    kez::Actual};
        Query q;
        q.operation = uniform(0, 6);
        q.date = date();
        q.other = Date(std::min(Date::MaxSerial, std::max(Date::MinSerial, q.date.SerialNumber() + uniform(-5, 60))));
        q.n = uniform(0, 20) == 0 ? uniform(-300, 300) : uniform(-8, 8);
        q.rule = rules[uniform(0, 4)];
        q.tenor = tenors[uniform(0, 10)];
        q.eom = uniform(0, 1) != 0;
        q.beom = uniform(0, 1) != 0;
        q.codes = codes();
        return q;
    }

    // Random holidays over the whole range for a centre.
    std::vector<Date> holidays(int count) {
        std::vector<Date> dates;
        for (int i = 0; i < count; ++i) dates.push_back(date());
        return dates;
    }

private:
    std::mt19937 m_random;
};

std::vector<Date> run(const char* first, int days) {
    std::vector<Date> dates;
    for (int i = 0; i < days; ++i) dates.push_back(Date(first) + i);
    return dates;
}

// Every query of the batch answered as the walk answers it; returns the number that disagree.
int disagreements(const Calendar& c, const Model& m, const std::vector<Query>& queries) {
    int wrong = 0;
    std::map<std::string, Holidays> known;
    for (const Query& q : queries) {
        const Outcome expected = walked(m, q, &known);
        const Outcome got = answer(c, q);
        if (!(got == expected)) {
            if (++wrong <= 5) ADD_FAILURE() << q.describe() << ": got " << got << ", walked " << expected;
        }
    }
    return wrong;
}

class CalendarCache : public ::testing::Test {
protected:
    void SetUp() override {
        // Holidays everywhere in the range, with runs that cross month ends and cover the first
        // and the last weekdays of the range, so that rolls go back, forth and out of range.
        set("USD", m_random.holidays(600));
        set("GBP", m_random.holidays(600));
        auto gbp = run("2024-03-01", 31); // all of March 2024
        set("GBP", gbp);
        set("EUR", run("1901-01-01", 12));
        set("CHF", run("2199-12-20", 12));
        set("EUR", m_random.holidays(300));
        for (int i = 0; i < 1500; ++i) m_queries.push_back(m_random.query());
    }

    void set(const std::string& code, const std::vector<Date>& dates) {
        m_calendar.SetHolidays(code, dates);
        m_model.set(code, dates);
    }

    std::vector<Query> fresh(int count) {
        std::vector<Query> queries;
        for (int i = 0; i < count; ++i) queries.push_back(m_random.query());
        return queries;
    }

    Generator m_random{20240607u};
    Calendar m_calendar;
    Model m_model;
    std::vector<Query> m_queries;
};

TEST_F(CalendarCache, AnswersAsThePlainWalk) {
    EXPECT_EQ(disagreements(m_calendar, m_model, m_queries), 0);
    // Asked again, from the cache.
    EXPECT_EQ(disagreements(m_calendar, m_model, m_queries), 0);
}

TEST_F(CalendarCache, EveryChangeOfTheHolidaysIsSeen) {
    ASSERT_EQ(disagreements(m_calendar, m_model, m_queries), 0);
    const Calendar before = m_calendar;
    const Model beforeModel = m_model;

    set("GBP", m_random.holidays(200));
    EXPECT_EQ(disagreements(m_calendar, m_model, m_queries), 0) << "after SetHolidays";

    const auto added = m_random.holidays(200);
    m_calendar.AddHolidays(added);
    for (const Date& d : added) m_model.centres["Added"].insert(d.SerialNumber());
    EXPECT_EQ(disagreements(m_calendar, m_model, m_queries), 0) << "after AddHolidays";

    set("USD", run("2024-07-01", 5));
    EXPECT_EQ(disagreements(m_calendar, m_model, m_queries), 0) << "after SetHolidays of USD";

    // A centre taken from the process table.
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("kez_cache_" + std::to_string(::getpid()) + ".txt")).string();
    std::ofstream(file) << "CALENDAR_C;HOLIDAY_D;GLOBAL_F\nQQQ;2024-03-04;1\nQQQ;2199-12-31;0\n";
    Calendar::LoadMurexHolidays(file, ";", Date(1, 1, 1901), Date(31, 12, 2199));
    m_calendar.AddCentre("qqq");
    kez::HolidayTable::instance().clear();
    std::remove(file.c_str());
    for (int year = 1901; year <= 2199; ++year) m_model.centres["QQQ"].insert(Date(4, 3, year).SerialNumber());
    m_model.centres["QQQ"].insert(Date(31, 12, 2199).SerialNumber());
    EXPECT_EQ(disagreements(m_calendar, m_model, m_queries), 0) << "after AddCentre";

    // A copy made before the changes keeps the holidays it was made with.
    EXPECT_EQ(disagreements(before, beforeModel, m_queries), 0) << "copy";

    Calendar assigned;
    assigned = m_calendar;
    EXPECT_EQ(disagreements(assigned, m_model, fresh(300)), 0) << "assigned";
    assigned = before;
    EXPECT_EQ(disagreements(assigned, beforeModel, m_queries), 0) << "assigned again";

    m_calendar.Reset();
    m_model.centres = {{"Added", {}}};
    EXPECT_EQ(disagreements(m_calendar, m_model, m_queries), 0) << "after Reset";
}

TEST_F(CalendarCache, ManyTextsBeyondTheCacheStayRight) {
    // More distinct texts than the cache keeps, each asked twice.
    std::vector<Query> queries;
    for (int i = 0; i < 80; ++i) {
        Query q = m_random.query();
        q.codes = "USD" + std::string(static_cast<std::size_t>(i % 40), '/') + (i % 2 ? "gbp" : "chf");
        queries.push_back(q);
        queries.push_back(q);
    }
    EXPECT_EQ(disagreements(m_calendar, m_model, queries), 0);
    EXPECT_EQ(m_calendar.CentreCodes(), (std::vector<std::string>{"Added", "CHF", "EUR", "GBP", "NONUSD", "USD"}));
}

TEST_F(CalendarCache, ThreadsQueryingOneCalendarAgreeWithTheWalk) {
    const Calendar shared = m_calendar; // its cache is filled by the threads below
    std::vector<Outcome> expected;
    std::map<std::string, Holidays> known;
    for (const Query& q : m_queries) expected.push_back(walked(m_model, q, &known));
    const int threads = 4;
    std::vector<int> agreed(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // Each thread goes through the queries from its own offset.
            const std::size_t count = m_queries.size();
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t k = (i + static_cast<std::size_t>(t) * count / threads) % count;
                if (answer(shared, m_queries[k]) == expected[k]) ++agreed[t];
            }
        });
    }
    for (auto& worker : workers) worker.join();
    for (int t = 0; t < threads; ++t) EXPECT_EQ(agreed[t], static_cast<int>(m_queries.size())) << "thread " << t;
    EXPECT_EQ(shared.HolidayMap(), m_calendar.HolidayMap());
}

} // namespace

}  // namespace calendar_cache_test
}  // namespace
