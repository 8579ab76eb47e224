/*
 * Checks how calendars and schedules are written and read back in two forms: a flat map from
 * prefixed keys to lists of texts, and a property tree that is also passed through JSON text. Most
 * tests set up an exact state through the Open types, save it or load hand-written input, and
 * compare the members. The tests of malformed input load into a filled object and require that the
 * failed read leaves it unchanged. The last group puts one calendar in two places of an owner, or
 * in two owners: the global object store gives it a handle and catalogue, and a list of written
 * objects, carried through the whole save or load, decides where it stands in full and where as a
 * reference.
 */
#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>
#include <boost/make_shared.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>
#include <stdexcept>

#include "SuiteHelpers.hpp"
#include "TestObjects.hpp"
#include "kez/core/Error.hpp"
#include "kez/persistence/Persistence.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Schedule.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace calendar_schedule_persistence_test {

namespace {

using boost::property_tree::ptree;
using kez::Calendar;
using kez::Date;
using kez::FlatMap;
using kez::GlobalObjectStore;
using kez::Schedule;
using kez_test::CalendarOwner;
using Texts = std::vector<std::string>;
using kez_test::keysOf;
using kez_test::namesOf;
using kez_test::thrownText;

// Calendars and schedules with their persisted members in reach, to set up exact states.
struct OpenCalendar : Calendar {
    using Calendar::m_calendarHolder;
    using Calendar::m_nonUsdHolidays;
};

// Opens access and adds no data of its own, so a sample can be assigned to an owner's schedule
// member without losing anything.
struct OpenSchedule : Schedule {
    using Schedule::m_backStubCreated;
    using Schedule::m_dates;
    using Schedule::m_frontStubCreated;
};

// The object store is global, so the tests that store calendars take their catalogue names from
// here and also use different handles: LDN, NYC and TKY.
std::string catalogueFor(const char* name) { return kez_test::testCatalogue("CS_", name); }

// GBP with Christmas and Boxing Day 2025, US Independence Day, the empty "Added" entry and the
// union of the non-USD centres, as a calendar built from centre codes holds them.
OpenCalendar sampleCalendar() {
    OpenCalendar calendar;
    calendar.m_calendarHolder = {{"Added", {}},
                                 {"GBP", {Date("2025-12-25"), Date("2025-12-26")}},
                                 {"USD", {Date("2025-07-04")}}};
    // Must follow the filling of the holder, from which the union is derived. Here GBP gives 25
    // and 26 December, and USD's 4 July stays out, so the union has two dates. The call also adds
    // a "NONUSD" entry to the holder, which is why the sample is written with four centres
    // although three are listed above.
    calendar.RebuildNonUsd();
    return calendar;
}

OpenSchedule sampleSchedule() {
    OpenSchedule schedule;
    // Steps of three months from 15 January, then a short last one from 15 July to 30 September,
    // which fits the back stub flag. The two flags differ, so a mix-up of them in writing or
    // reading shows in the tests.
    schedule.m_dates = {Date("2025-01-15"), Date("2025-04-15"), Date("2025-07-15"), Date("2025-09-30")};
    schedule.m_frontStubCreated = false;
    schedule.m_backStubCreated = true;
    return schedule;
}

using kez_test::fromJson;
using kez_test::toJson;

// --- Calendar, flat key map -------------------------------------------------------------------

TEST(CalendarMap, OneEntryListsEachCentreWithItsCount) {
    OpenCalendar calendar;
    calendar.m_calendarHolder = {{"Added", {}}, {"GBP", {Date("2025-12-25"), Date("2025-12-26")}}};
    const FlatMap map = kez::saveToMap(calendar);
    // Centres follow one another in a single list as name, count, then that many dates. The count
    // is what tells a reader where the next centre starts, so a centre without dates still takes
    // two texts, as "Added", "0" does.
    EXPECT_EQ(map, (FlatMap{{"cl:m_calendarHolder", {"Added", "0", "GBP", "2", "2025-12-25", "2025-12-26"}}}));
    kez::WrittenObjectList list;
    EXPECT_EQ(keysOf(calendar.toMap(list, "sc_ca")), Texts{"sc_ca:m_calendarHolder"});
    // A calendar written on its own enters nothing in the list; entries appear when an owner
    // writes a calendar that is in the object store.
    EXPECT_TRUE(list.empty());
}

TEST(CalendarMap, RoundTripRestoresTheStoreAndTheNonUsdUnion) {
    const OpenCalendar calendar = sampleCalendar();
    // Makes sure that the comparison of the unions below is not one of two empty lists.
    ASSERT_EQ(calendar.m_nonUsdHolidays.size(), 2u);
    OpenCalendar back;
    kez::loadFromMap(back, kez::saveToMap(calendar, "px"), "px");
    EXPECT_EQ(back.HolidayMap(), calendar.HolidayMap());
    EXPECT_EQ(back.NonUsdHolidays(), calendar.NonUsdHolidays());
}

TEST(CalendarMap, ReadingChangesOnlyTheNamedCentres) {
    OpenCalendar calendar;
    calendar.m_calendarHolder = {{"Added", {Date("2025-01-02")}}, {"EUR", {Date("2025-05-01")}}, {"GBP", {Date("2025-12-25")}}};
    const auto before = calendar.m_calendarHolder;
    // A count of 0 empties GBP but keeps its entry, USD is added as a new centre, and a count with
    // a plus sign is accepted: "+1" takes one date.
    kez::loadFromMap(calendar, FlatMap{{"cl:m_calendarHolder", {"GBP", "0", "USD", "+1", "2025-07-04"}}});
    EXPECT_TRUE(calendar.m_calendarHolder.at("GBP").empty());
    EXPECT_EQ(calendar.m_calendarHolder.at("USD"), std::vector<Date>{Date("2025-07-04")});
    EXPECT_EQ(calendar.m_calendarHolder.at("EUR"), before.at("EUR"));
    EXPECT_EQ(calendar.m_calendarHolder.at("Added"), before.at("Added"));
    // EUR still holds 1 May 2025, yet the union stays empty: the flat read takes the union from a
    // "NONUSD" entry and does not rebuild it from the centres.
    EXPECT_TRUE(calendar.m_nonUsdHolidays.empty()) << "no NONUSD entry was read";
    // A map without the key, or under another prefix, changes nothing.
    kez::loadFromMap(calendar, FlatMap{{"xx:m_calendarHolder", {"EUR", "0"}}});
    EXPECT_EQ(calendar.m_calendarHolder.at("EUR"), before.at("EUR"));
}

TEST(CalendarMap, DatesOfADocumentArePutInOrder) {
    OpenCalendar calendar;
    kez::loadFromMap(calendar, FlatMap{{"cl:m_calendarHolder", {"GBP", "2", "2025-12-26", "2025-12-25"}}});
    EXPECT_EQ(calendar.m_calendarHolder.at("GBP"), (std::vector<Date>{Date("2025-12-25"), Date("2025-12-26")}));
    // 25 and 26 December 2025 are a Thursday and a Friday, so a weekend cannot account for these
    // results.
    EXPECT_FALSE(calendar.IsBusinessDay(Date("2025-12-25"), "GBP"));
    EXPECT_FALSE(calendar.IsBusinessDay(Date("2025-12-26"), "GBP"));
}

// One faulty tail for the list of centres. The name becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores, as GoogleTest demands.
struct MalformedList {
    const char* name;
    Texts texts;
    std::string error; // the start of the message
};

class CalendarMapMalformed : public ::testing::TestWithParam<MalformedList> {};

TEST_P(CalendarMapMalformed, RaisesAndLeavesTheCalendarAsItWas) {
    OpenCalendar calendar = sampleCalendar();
    const auto holder = calendar.m_calendarHolder;
    const auto nonUsd = calendar.m_nonUsdHolidays;
    // The first centre reads well; the failure comes after it.
    Texts texts{"EUR", "1", "2025-05-01", "NONUSD", "0"};
    // For "CountNotANumber" the list becomes EUR, 1, 2025-05-01, NONUSD, 0, GBP, x. A read that
    // changed the calendar as it went along would by then have added EUR and cleared the union,
    // and the two comparisons at the end would catch it.
    texts.insert(texts.end(), GetParam().texts.begin(), GetParam().texts.end());
    const FlatMap map{{"cl:m_calendarHolder", texts}};
    const std::string text = thrownText([&] { kez::loadFromMap(calendar, map); });
    // Searching backwards from position 0 can match at the start alone, so this is a test for a
    // prefix and whatever follows it in the message is ignored.
    EXPECT_EQ(text.rfind(GetParam().error, 0), 0u) << text;
    EXPECT_EQ(calendar.m_calendarHolder, holder);
    EXPECT_EQ(calendar.m_nonUsdHolidays, nonUsd);
}

// The cases fall into three kinds. A count that does not convert fails in the cast; 4294967296,
// which is 2^32, belongs here because it exceeds the count's integer type. A count that converts
// but asks for more texts than are left fails on the subscript: 3 with one date, or 2147483647,
// the largest 32-bit signed integer, where adding the count to a position could overflow. A count
// of -1 converts as well and has a message of its own that names the key and the centre.
INSTANTIATE_TEST_SUITE_P(
    Lists, CalendarMapMalformed,
    ::testing::Values(
        MalformedList{"CountNotANumber", {"GBP", "x"}, "bad lexical cast"},
        MalformedList{"CountEmpty", {"GBP", ""}, "bad lexical cast"},
        MalformedList{"CountWithBlank", {"GBP", " 1", "2025-12-25"}, "bad lexical cast"},
        MalformedList{"CountMissing", {"GBP"}, "invalid vector subscript"},
        MalformedList{"CountPastTheEnd", {"GBP", "3", "2025-12-25"}, "invalid vector subscript"},
        MalformedList{"HugeCount", {"GBP", "2147483647", "2025-12-25"}, "invalid vector subscript"},
        MalformedList{"CountBeyondIntegers", {"GBP", "4294967296"}, "bad lexical cast"},
        MalformedList{"NegativeCount", {"GBP", "-1", "2025-12-25"},
                      "The entry 'cl:m_calendarHolder' gives centre 'GBP' the negative count -1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalendarMap, BadDateFailsAsTheDateTextConstructorFails) {
    OpenCalendar calendar = sampleCalendar();
    const auto holder = calendar.m_calendarHolder;
    // The expected text comes from the constructor itself, so the test holds whatever its wording
    // is. The assertion after it is needed because, if the constructor accepted the date, both
    // texts could agree on nothing having been thrown.
    const std::string expected = thrownText([] { Date d("2025-12-99"); });
    ASSERT_NE(expected, kez_test::nothingThrown);
    const std::string text =
        thrownText([&] { kez::loadFromMap(calendar, FlatMap{{"cl:m_calendarHolder", {"GBP", "1", "2025-12-99"}}}); });
    EXPECT_EQ(text, expected);
    EXPECT_EQ(calendar.m_calendarHolder, holder);
}

// --- Calendar, property tree ------------------------------------------------------------------

TEST(CalendarTree, CentresAreChildrenHoldingIndexedDates) {
    const OpenCalendar calendar = sampleCalendar();
    const ptree tree = kez::saveToPtree(calendar);
    EXPECT_EQ(namesOf(tree), Texts{"m_calendarHolder"});
    const ptree& holder = tree.get_child("m_calendarHolder");
    // The union is written beside the centres as if it were one, and "Added" keeps its node
    // although it has no dates, so a reader can tell an empty centre from an absent one.
    EXPECT_EQ(namesOf(holder), (Texts{"Added", "GBP", "NONUSD", "USD"}));
    EXPECT_TRUE(holder.get_child("Added").empty());
    EXPECT_EQ(namesOf(holder.get_child("GBP")), (Texts{"0", "1"}));
    EXPECT_EQ(holder.get<std::string>("GBP.0"), "2025-12-25");
    EXPECT_EQ(holder.get<std::string>("GBP.1"), "2025-12-26");
    EXPECT_EQ(holder.get<std::string>("USD.0"), "2025-07-04");
}

TEST(CalendarTree, ReadingReplacesTheWholeStoreThroughJson) {
    const OpenCalendar calendar = sampleCalendar();
    OpenCalendar back;
    // Entries that the saved calendar lacks: a date under "Added" and the centre JPY. Both must be
    // gone after the read, unlike with the flat map, where centres that are not named keep their
    // dates.
    back.m_calendarHolder = {{"Added", {Date("2025-01-02")}}, {"JPY", {Date("2025-01-01")}}};
    kez::loadFromPtree(back, fromJson(toJson(kez::saveToPtree(calendar))));
    EXPECT_EQ(back.HolidayMap(), calendar.HolidayMap());
    EXPECT_EQ(back.NonUsdHolidays(), calendar.NonUsdHolidays());

    // A tree without "Added" leaves none.
    ptree only;
    only.add_child("m_calendarHolder.EUR", kez::VectorToPtree(Texts{"2025-05-01"}));
    kez::loadFromPtree(back, only);
    EXPECT_EQ(back.HolidayMap(), (Calendar::Holder{{"EUR", {Date("2025-05-01")}}}));
    // The union held two dates from the read before. It is now empty although EUR has a date, so
    // the tree read too takes the union from "NONUSD" and neither keeps the old one nor rebuilds
    // it.
    EXPECT_TRUE(back.NonUsdHolidays().empty());
}

TEST(CalendarTree, MalformedTreesRaiseAndLeaveTheCalendarAsItWas) {
    OpenCalendar calendar = sampleCalendar();
    const auto holder = calendar.m_calendarHolder;
    // The member is required in a tree, whereas a flat map without the key is accepted and changes
    // nothing.
    EXPECT_EQ(thrownText([&] { kez::loadFromPtree(calendar, ptree()); }), "No such node (m_calendarHolder)");
    EXPECT_EQ(calendar.m_calendarHolder, holder);
    ptree badDate;
    badDate.add_child("m_calendarHolder.GBP", kez::VectorToPtree(Texts{"2025-12-25", "christmas"}));
    EXPECT_NE(thrownText([&] { kez::loadFromPtree(calendar, badDate); }), kez_test::nothingThrown);
    EXPECT_EQ(calendar.m_calendarHolder, holder);
    ptree farIndex;
    // The names of the children are positions in the date list. One date at position 99999999 must
    // be refused, not answered by growing the list to a hundred million entries.
    farIndex.put("m_calendarHolder.GBP.99999999", "2025-12-25");
    EXPECT_EQ(thrownText([&] { kez::loadFromPtree(calendar, farIndex); }).rfind("invalid vector subscript", 0), 0u);
    ptree negativeIndex;
    negativeIndex.put("m_calendarHolder.GBP.-1", "2025-12-25");
    EXPECT_EQ(thrownText([&] { kez::loadFromPtree(calendar, negativeIndex); }), "invalid vector subscript");
    EXPECT_EQ(calendar.m_calendarHolder, holder);
}

// --- Schedule, flat key map -------------------------------------------------------------------

TEST(ScheduleMap, ThreeKeysUnderTheDefaultPrefix) {
    const OpenSchedule schedule = sampleSchedule();
    const FlatMap map = kez::saveToMap(schedule);
    // Flags are the texts "Y" and "N" here, while the property tree uses "true" and "false". A
    // change to one form does not carry over to the other.
    EXPECT_EQ(map, (FlatMap{{"sh:m_backStubCreated", {"Y"}},
                            {"sh:m_dates", {"2025-01-15", "2025-04-15", "2025-07-15", "2025-09-30"}},
                            {"sh:m_frontStubCreated", {"N"}}}));
}

TEST(ScheduleMap, RoundTripUnderAPrefixAndNothingUnderAnother) {
    const OpenSchedule schedule = sampleSchedule();
    const FlatMap map = kez::saveToMap(schedule, "se_sh");
    Schedule back;
    kez::loadFromMap(back, map, "se_sh");
    EXPECT_EQ(back.Dates(), schedule.Dates());
    EXPECT_FALSE(back.FrontStubCreated());
    EXPECT_TRUE(back.BackStubCreated());
    Schedule other;
    // No key starts with "zz", so the read finds nothing to do: it raises no error and leaves the
    // new schedule at its defaults.
    kez::loadFromMap(other, map, "zz");
    EXPECT_TRUE(other.Dates().empty());
    EXPECT_FALSE(other.FrontStubCreated());
    EXPECT_FALSE(other.BackStubCreated());
}

TEST(ScheduleMap, DatesAreAppendedAndOnlyExactlyYIsTrue) {
    OpenSchedule schedule;
    schedule.m_dates = {Date("2024-12-31")};
    schedule.m_frontStubCreated = true;
    // The date already held stays in front and the two that are read follow it, so loading twice
    // into one schedule would repeat its dates. For a flag the first text decides: {"Y", "N"}
    // reads as true, and the lower-case "y" as false.
    kez::loadFromMap(schedule, FlatMap{{"sh:m_dates", {"2025-01-15", ""}},
                                       {"sh:m_frontStubCreated", {"y"}},
                                       {"sh:m_backStubCreated", {"Y", "N"}}});
    EXPECT_EQ(schedule.m_dates, (std::vector<Date>{Date("2024-12-31"), Date("2025-01-15"), Date()}));
    EXPECT_FALSE(schedule.m_frontStubCreated);
    EXPECT_TRUE(schedule.m_backStubCreated);
    for (const char* text : {"Yes", "true", "1", ""}) {
        // Set again in each round, so that false afterwards comes from the text just read and not
        // from the round before.
        schedule.m_backStubCreated = true;
        kez::loadFromMap(schedule, FlatMap{{"sh:m_backStubCreated", {text}}});
        EXPECT_FALSE(schedule.m_backStubCreated) << text;
    }
}

TEST(ScheduleMap, MalformedEntriesRaiseAndLeaveTheScheduleAsItWas) {
    // A key with an empty list differs from a missing key: the flag's first text is asked for and
    // is not there. In the second case the dates are good and the flag is faulty, so it shows that
    // no date is appended before all entries have been read.
    const std::vector<std::pair<FlatMap, std::string>> cases{
        {{{"sh:m_frontStubCreated", {}}}, "invalid vector subscript"},
        {{{"sh:m_dates", {"2025-01-15"}}, {"sh:m_backStubCreated", {}}}, "invalid vector subscript"},
    };
    for (const auto& [map, error] : cases) {
        OpenSchedule schedule = sampleSchedule();
        EXPECT_EQ(thrownText([&] { kez::loadFromMap(schedule, map); }), error);
        EXPECT_EQ(schedule.m_dates, sampleSchedule().m_dates);
        EXPECT_FALSE(schedule.m_frontStubCreated);
        EXPECT_TRUE(schedule.m_backStubCreated);
    }
    OpenSchedule schedule = sampleSchedule();
    // The first date is valid and the second is not; the first must not remain in the schedule
    // after the failure.
    EXPECT_NE(thrownText([&] { kez::loadFromMap(schedule, FlatMap{{"sh:m_dates", {"2025-01-15", "never"}}}); }),
              kez_test::nothingThrown);
    EXPECT_EQ(schedule.m_dates, sampleSchedule().m_dates);
}

// --- Schedule, property tree ------------------------------------------------------------------

TEST(ScheduleTree, FlagsThenIndexedDates) {
    OpenSchedule schedule = sampleSchedule();
    schedule.m_dates[2] = Date(); // a null date is left out but keeps its index
    const ptree tree = kez::saveToPtree(schedule);
    // The tree keeps the order in which the members are written, flags first, whereas the flat map
    // is sorted by key.
    EXPECT_EQ(namesOf(tree), (Texts{"m_frontStubCreated", "m_backStubCreated", "m_dates"}));
    EXPECT_EQ(tree.get<std::string>("m_frontStubCreated"), "false");
    EXPECT_EQ(tree.get<std::string>("m_backStubCreated"), "true");
    EXPECT_EQ(namesOf(tree.get_child("m_dates")), (Texts{"0", "1", "3"}));
    EXPECT_EQ(tree.get<std::string>("m_dates.3"), "2025-09-30");
    Schedule back;
    kez::loadFromPtree(back, fromJson(toJson(tree)));
    // The gap is filled again on reading: with children 0, 1 and 3 the list gets four entries and
    // position 2 holds a null date, so 30 September stays in fourth place.
    EXPECT_EQ(back.Dates(), schedule.m_dates);
    EXPECT_FALSE(back.FrontStubCreated());
    EXPECT_TRUE(back.BackStubCreated());
}

TEST(ScheduleTree, AnEmptyScheduleReadsBack) {
    OpenSchedule schedule;
    const ptree tree = kez::saveToPtree(schedule);
    EXPECT_EQ(namesOf(tree), (Texts{"m_frontStubCreated", "m_backStubCreated", "m_dates"}));
    // Starts filled, so that the empty result shows that a tree read replaces the dates. The flat
    // read appends to them instead.
    OpenSchedule back = sampleSchedule();
    kez::loadFromPtree(back, fromJson(toJson(tree)));
    EXPECT_TRUE(back.m_dates.empty());
    EXPECT_FALSE(back.m_backStubCreated);
}

TEST(ScheduleTree, MalformedTreesRaiseAndLeaveTheScheduleAsItWas) {
    const ptree good = kez::saveToPtree(sampleSchedule());
    struct Case {
        ptree tree;
        std::string error;
    };
    std::vector<Case> cases;
    // Each member is required: taking any one of the three out of a good tree gives an error that
    // names it.
    for (const char* missing : {"m_frontStubCreated", "m_backStubCreated", "m_dates"}) {
        ptree tree = good;
        tree.erase(missing);
        cases.push_back({tree, std::string("No such node (") + missing + ")"});
    }
    ptree badFlag = good;
    // A flag text that is not a boolean raises here, while the flat map reads any text other than
    // "Y" as false.
    badFlag.put("m_backStubCreated", "yes");
    cases.push_back({badFlag, "conversion of data to type \"bool\" failed"});
    ptree badDate = good;
    badDate.put("m_dates.1", "2025-13-45");
    cases.push_back({badDate, ""});
    for (const auto& c : cases) {
        OpenSchedule schedule;
        // These values differ from the good tree in every member: another date, front stub true
        // instead of false and back stub false instead of true. A read that applied some members
        // before failing would therefore show.
        schedule.m_dates = {Date("2020-02-29")};
        schedule.m_frontStubCreated = true;
        const std::string text = thrownText([&] { kez::loadFromPtree(schedule, c.tree); });
        EXPECT_NE(text, kez_test::nothingThrown);
        EXPECT_EQ(text.rfind(c.error, 0), 0u) << text;
        EXPECT_EQ(schedule.m_dates, std::vector<Date>{Date("2020-02-29")});
        EXPECT_TRUE(schedule.m_frontStubCreated);
        EXPECT_FALSE(schedule.m_backStubCreated);
    }
}

// --- Class names and shared calendars ---------------------------------------------------------

TEST(CalendarSchedulePersistence, ClassesAreRegisteredByName) {
    EXPECT_EQ(kez::classNameText(typeid(Calendar)), "class kez::Calendar");
    EXPECT_EQ(kez::classNameText(typeid(Schedule)), "class kez::Schedule");
    // An object can be created from its class name with or without the leading "class ", so both
    // spellings are tried.
    EXPECT_EQ(kez::createPersistentObject("kez::Calendar")->GetTypeInfo(), typeid(Calendar));
    EXPECT_EQ(kez::createPersistentObject("class kez::Schedule")->GetTypeInfo(), typeid(Schedule));
}

// Returns the same object that it stores, so an owner given the result holds a calendar known to
// the store. That is what lets a save write it once and refer to it elsewhere; a calendar that was
// not stored is written in full each time.
boost::shared_ptr<Calendar> storedCalendar(const std::string& catalogue, const std::string& handle) {
    auto calendar = boost::make_shared<OpenCalendar>(sampleCalendar());
    GlobalObjectStore->StoreObject(handle, calendar, catalogue);
    return calendar;
}

TEST(SharedCalendar, FlatMapWritesItOnceAndRestoresOneObject) {
    const std::string cat = catalogueFor("cat");
    CalendarOwner owner;
    owner.m_paymentCalendar = storedCalendar(cat, "LDN");
    owner.m_fixingCalendar = owner.m_paymentCalendar;
    owner.m_schedule = sampleSchedule();
    const FlatMap map = kez::saveToMap(owner);
    // The payment calendar comes first and carries the holidays together with its place in the
    // store. The fixing calendar is the same object and gets a single "byreference" key with no
    // holidays.
    EXPECT_EQ(keysOf(map), (Texts{"co_ca:m_calendarHolder", "co_ca:objinterface", "co_fc:byreference",
                                  "co_sh:m_backStubCreated", "co_sh:m_dates", "co_sh:m_frontStubCreated"}));
    EXPECT_EQ(map.at("co_ca:objinterface"), (Texts{cat, "LDN"}));
    EXPECT_EQ(map.at("co_fc:byreference"), (Texts{cat, "LDN"}));

    CalendarOwner back;
    kez::WrittenObjectList list;
    back.fromMap(map, list, "");
    // The list pairs handle with catalogue, the reverse of the texts in the map, where the
    // catalogue comes first.
    EXPECT_EQ(list, (kez::WrittenObjectList{{"LDN", cat}}));
    ASSERT_TRUE(back.m_paymentCalendar);
    // Compares pointers: both members must hold one object, not two calendars with equal holidays.
    EXPECT_EQ(back.m_paymentCalendar, back.m_fixingCalendar);
    EXPECT_EQ(back.m_paymentCalendar->HolidayMap(), owner.m_paymentCalendar->HolidayMap());
    EXPECT_EQ(GlobalObjectStore->get<Calendar>("LDN", cat), back.m_paymentCalendar);
    EXPECT_EQ(back.m_schedule.Dates(), sampleSchedule().m_dates);
    EXPECT_TRUE(back.m_schedule.BackStubCreated());
}

TEST(SharedCalendar, TwoOwnersOfOneSaveShareTheList) {
    const std::string cat = catalogueFor("cat");
    const auto calendar = storedCalendar(cat, "NYC");
    CalendarOwner first, second;
    first.m_paymentCalendar = calendar;
    second.m_fixingCalendar = calendar;
    kez::WrittenObjectList list;
    FlatMap map = first.toMap(list, "a");
    // The prefixes "a" and "b" keep the keys of the two owners apart in the merged map.
    kez::mergeFlatMap(map, second.toMap(list, "b"));
    EXPECT_EQ(map.count("a_ca:objinterface"), 1u);
    EXPECT_EQ(map.count("b_fc:byreference"), 1u);
    EXPECT_EQ(map.count("b_fc:m_calendarHolder"), 0u);
    EXPECT_EQ(list, (kez::WrittenObjectList{{"NYC", cat}}));

    CalendarOwner firstBack, secondBack;
    kez::WrittenObjectList readList;
    // The part under "b" holds a reference without holidays, so the owner whose part has them is
    // read first. Both reads share one list, as both writes did.
    firstBack.fromMap(map, readList, "a");
    secondBack.fromMap(map, readList, "b");
    ASSERT_TRUE(firstBack.m_paymentCalendar);
    EXPECT_EQ(firstBack.m_paymentCalendar, secondBack.m_fixingCalendar);
    EXPECT_NE(firstBack.m_paymentCalendar, calendar) << "read into a new calendar, now the stored one";
    EXPECT_EQ(GlobalObjectStore->get<Calendar>("NYC", cat), firstBack.m_paymentCalendar);
}

TEST(SharedCalendar, PropertyTreeWritesItOnceAndRestoresOneObject) {
    const std::string cat = catalogueFor("cat");
    CalendarOwner owner;
    owner.m_paymentCalendar = storedCalendar(cat, "TKY");
    owner.m_fixingCalendar = owner.m_paymentCalendar;
    kez::WrittenObjectList list;
    const ptree tree = owner.toPtree(list);
    EXPECT_EQ(list, (kez::WrittenObjectList{{"TKY", cat}}));
    EXPECT_EQ(namesOf(tree), (Texts{"m_paymentCalendar", "m_fixingCalendar", "m_schedule"}));
    EXPECT_EQ(namesOf(tree.get_child("m_paymentCalendar")), (Texts{"catalogue", "handle", "class", "members"}));
    EXPECT_EQ(namesOf(tree.get_child("m_fixingCalendar")), (Texts{"catalogue", "handle", "class"}));
    // The stored object is an OpenCalendar, but the name written is that of the registered class,
    // from which a reader can create an object.
    EXPECT_EQ(tree.get<std::string>("m_fixingCalendar.class"), "kez::Calendar");
    EXPECT_EQ(tree.get<std::string>("m_paymentCalendar.members.m_calendarHolder.GBP.1"), "2025-12-26");

    // Read where the store holds nothing under the handle (another catalogue name).
    ptree elsewhere = fromJson(toJson(tree));
    const std::string other = catalogueFor("other");
    // Both places must be renamed alike, since the second has no members and finds its calendar by
    // catalogue and handle.
    elsewhere.put("m_paymentCalendar.catalogue", other);
    elsewhere.put("m_fixingCalendar.catalogue", other);
    CalendarOwner back;
    kez::WrittenObjectList readList;
    back.fromPtree(elsewhere, readList);
    // After the tree read the key in the list is "TKY:1", where the flat read enters the plain
    // handle. The store itself still knows the calendar as "TKY".
    EXPECT_EQ(readList, (kez::WrittenObjectList{{"TKY:1", other}}));
    ASSERT_TRUE(back.m_paymentCalendar);
    EXPECT_EQ(back.m_paymentCalendar, back.m_fixingCalendar);
    EXPECT_EQ(back.m_paymentCalendar->HolidayMap(), owner.m_paymentCalendar->HolidayMap());
    EXPECT_EQ(GlobalObjectStore->get<Calendar>("TKY", other), back.m_paymentCalendar);
}

TEST(SharedCalendar, UnstoredCalendarsAreWrittenInFullAtEachPlace) {
    CalendarOwner owner;
    owner.m_paymentCalendar = boost::make_shared<OpenCalendar>(sampleCalendar());
    owner.m_fixingCalendar = owner.m_paymentCalendar;
    const FlatMap map = kez::saveToMap(owner);
    EXPECT_EQ(map.count("co_ca:m_calendarHolder"), 1u);
    EXPECT_EQ(map.count("co_fc:m_calendarHolder"), 1u);
    CalendarOwner back;
    kez::loadFromMap(back, map);
    ASSERT_TRUE(back.m_paymentCalendar && back.m_fixingCalendar);
    // Without a handle there is nothing to refer to, so the one calendar is written twice and
    // comes back as two equal but separate objects. A later change to one would not reach the
    // other.
    EXPECT_NE(back.m_paymentCalendar, back.m_fixingCalendar);
    EXPECT_EQ(back.m_fixingCalendar->HolidayMap(), owner.m_paymentCalendar->HolidayMap());
}

} // namespace

}  // namespace calendar_schedule_persistence_test
}  // namespace
