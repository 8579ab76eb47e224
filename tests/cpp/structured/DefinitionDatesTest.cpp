#include "kez/core/Error.hpp"
#include "kez/structured/DefinitionDates.hpp"
#include "kez/structured/StructuredDerivativeProductDef.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {
namespace definition_dates_test {

using Dates = std::vector<kez::Date>;

// Spreadsheet serials counted by hand: 1 January 2025 is serial 45658 (45292 for 2024-01-01 plus
// the 366 days of 2024), so 15 January 2025 is 45672.
TEST(ParseListTextTest, Items) {
    const kez::Date jan15(15, 1, 2025), apr15(15, 4, 2025);
    EXPECT_EQ(kez::parseListText("[20250115, 2025-04-15]"), Dates({jan15, apr15}));
    EXPECT_EQ(kez::parseListText("  [ 20250115 ,2025-04-15 ]\n"), Dates({jan15, apr15}));
    EXPECT_EQ(kez::parseListText("[45672]"), Dates({jan15}));
    EXPECT_EQ(kez::parseListText("[45672.4]"), Dates({jan15}));
    EXPECT_EQ(kez::parseListText("[\"2025-01-15\",\"20250415\"]"), Dates({jan15, apr15}));
    EXPECT_EQ(kez::parseListText("[\"2025-01-\\15\"]"), Dates({jan15})); // a backslash takes the next character
    EXPECT_EQ(kez::parseListText("[20250115], 20250415]"), Dates({jan15, apr15})); // a stray "]" is passed over
    EXPECT_EQ(kez::parseListText("[\"2025-01-15"), Dates());             // never closed
    for (const char* empty : {"[]", "[ , ,]", "[\"\"]", "2025-01-15", "", "[", "]", "[20250115"})
        EXPECT_TRUE(kez::parseListText(empty).empty()) << empty;
}

TEST(ParseListTextTest, UnreadableItemsRaiseTheDateError) {
    EXPECT_THROW(kez::parseListText("[abc]"), kez::Error);
    EXPECT_THROW(kez::parseListText("[29999]"), kez::Error); // below 30000: a date text, and no date
    EXPECT_THROW(kez::parseListText("[20250115, 2000001]"), kez::Error);
}

TEST(ResolveScheduleDateTest, TextsAliasesAndNamedValues) {
    const std::map<std::string, kez::Date> namedDates = {{"obsend", kez::Date(30, 6, 2025)},
                                                          {"startdate", kez::Date(2, 1, 2025)}};
    const std::map<std::string, std::string> namedTexts = {{"lockend", "2025-03-01"}, {"startdate", "2025-03-03"},
                                                           {"bad", "not a date"}};
    kez::TradeDateReferences trade;
    trade.referenceDate = kez::Date(10, 1, 2025);
    trade.expiryDate = kez::Date(10, 1, 2026);
    trade.namedDates = &namedDates;
    trade.namedTexts = &namedTexts;
    kez::PackageConfig definition;

    EXPECT_EQ(kez::resolveScheduleDate("2025-01-15", trade, definition), kez::Date(15, 1, 2025));
    EXPECT_EQ(kez::resolveScheduleDate("2025/01/15", trade, definition), kez::Date(15, 1, 2025));
    EXPECT_TRUE(kez::resolveScheduleDate("StartDate", trade, definition).IsNull());
    EXPECT_TRUE(kez::resolveScheduleDate("", trade, definition).IsNull());
    EXPECT_TRUE(kez::resolveScheduleDate("@", trade, definition).IsNull());
    EXPECT_TRUE(kez::resolveScheduleDate("@StartDate", trade, definition).IsNull()); // not set
    EXPECT_EQ(kez::resolveScheduleDate("@expiryDate", trade, definition), trade.expiryDate);
    EXPECT_EQ(kez::resolveScheduleDate("@ReferenceDate", trade, definition), trade.referenceDate);
    // Aliases are exact: "startdate" is only a named date.
    EXPECT_EQ(kez::resolveScheduleDate("@startdate", trade, definition), kez::Date(2, 1, 2025));
    EXPECT_EQ(kez::resolveScheduleDate("@ObsEnd", trade, definition), kez::Date(30, 6, 2025));
    EXPECT_EQ(kez::resolveScheduleDate("@LockEnd", trade, definition), kez::Date(1, 3, 2025));
    EXPECT_TRUE(kez::resolveScheduleDate("@Nothing", trade, definition).IsNull());
    EXPECT_THROW(kez::resolveScheduleDate("@bad", trade, definition), kez::Error);
    // A declared date field supplied as text comes before the alias of the same name.
    definition.m_dateFields = {"StartDate"};
    EXPECT_EQ(kez::resolveScheduleDate("@StartDate", trade, definition), kez::Date(3, 3, 2025));
    // Without a map the named values are empty.
    EXPECT_TRUE(kez::resolveScheduleDate("@ObsEnd", kez::TradeDateReferences{}, definition).IsNull());
}

} // namespace definition_dates_test
} // namespace
