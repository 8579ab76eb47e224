// The rate-convention registry: the 28 built-in rows field by field, the alias, custom
// conventions (looked up first, updated only when registered) and lookups from several threads.
#include <gtest/gtest.h>

#include "support/SourceDir.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kez/swaps/RateConvention.hpp"
#include "swaps/LegFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace rate_convention_test {

namespace {

using namespace kez;
using kez_test::ymd;

// The rows as the conventions are published: key | index | tenor | centre | start lag |
// adjusters fixed pay/fixed reset/float pay/float reset | frequencies fixed/float | fixed day
// counts | float day counts | fixing day counter | fixed compounding/frequency | float
// compounding/frequency | forward compounding/frequency | fixing method | fix in advance | fix
// days backward | fixing frequency | fixing date adjuster | payment lags fixed/float | index
// estimation.
const char* const kRows[] = {
    "FR007|FR007|7D|CNY|1|2/2/2/2|4/4|1/1/1|1/1/1|1|0/4|1/52|1/52|1|1|1|52|2|0/0|1",
    "LPR1Y|LPR|1Y|CNY|1|2/2/2/2|4/4|1/1/1|1/1/1|1|0/4|0/4|0/4|2|1|1|1|2|0/0|1",
    "SHIBOR3M|SHIBOR|3M|CNY|1|2/2/2/2|4/4|1/1/1|0/0/0|0|0/4|0/4|0/4|2|1|1|4|2|0/0|1",
    "SHIBORON|SHIBOR|1D|CNY|0|2/2/2/2|0/0|1/1/1|0/0/0|0|0/0|1/365|1/365|1|0|0|365|2|0/0|1",
    "FDR001|FDR001|1D|none|0|2/0/2/0|0/0|1/-1/-1|0/-1/-1|0|1/366|1/366|1/-1|1|0|1|-1|0|-1/-1|1",
    "SOFR|SOFR|1D|USD|2|0/0/0/0|1/1|0/0/0|0/0/0|0|0/1|1/365|1/365|1|0|0|365|0|2/2|0",
    "EFFR|EFFR|1D|USD|2|2/2/2/2|1/1|0/0/0|0/0/0|0|0/1|1/365|1/365|1|0|0|365|2|2/2|0",
    "ESTR|ESTR|1D|EUR|2|2/0/2/0|1/1|0/-1/-1|0/-1/-1|0|1/366|1/366|1/-1|1|0|0|365|0|1/1|0",
    "TONA|TONA|1D|none|2|2/0/2/0|1/1|1/-1/-1|1/-1/-1|1|1/366|1/366|1/-1|1|0|0|365|0|2/2|0",
    "SONIA|SONIA|1D|none|1|2/0/2/0|4/4|1/-1/-1|1/-1/-1|1|1/366|1/366|1/-1|1|0|0|365|0|1/1|0",
    "SARON|SARON|1D|none|2|2/0/2/0|1/1|0/-1/-1|0/-1/-1|0|1/366|1/366|1/-1|1|0|0|365|0|2/2|0",
    "SOFR-ZC|SOFR|1D|USD|2|0/0/0/0|0/0|0/0/0|0/0/0|0|0/0|1/365|1/365|1|0|0|365|0|2/2|0",
    "USDLIBOR3M_OIS|LIBOR|3M|USD|2|2/2/2/2|1/4|0/0/0|0/0/0|0|0/1|0/4|0/4|2|1|2|4|2|0/0|1",
    "LIBOR_OIS|LIBOR|3M|USD|2|2/2/2/2|1/4|0/0/0|0/0/0|0|0/1|0/4|0/4|2|1|2|4|2|0/0|1",
    "ESTR-ZC|ESTR|1D|none|2|2/0/2/0|0/0|0/-1/-1|0/-1/-1|0|1/366|1/366|1/-1|1|0|0|-1|0|-1/-1|0",
    "TONA-ZC|TONA|1D|none|2|2/0/2/0|0/0|1/-1/-1|1/-1/-1|1|1/366|1/366|1/-1|1|0|0|-1|0|-1/-1|0",
    "SONIA-ZC|SONIA|1D|none|1|2/0/2/0|0/0|1/-1/-1|1/-1/-1|1|1/366|1/366|1/-1|1|0|0|-1|0|-1/-1|0",
    "SARON-ZC|SARON|1D|none|2|2/0/2/0|0/0|0/-1/-1|0/-1/-1|0|1/366|1/366|1/-1|1|0|0|-1|0|-1/-1|0",
    "CDI|CDI|1D|BRL|1|0/0/0/0|0/0|13/13/13|13/13/13|13|0/0|1/365|1/365|1|0|0|365|0|1/1|0",
    "KOFR|KOFR|1D|KRW|1|2/2/2/2|4/4|1/1/1|1/1/1|1|0/4|1/365|1/365|1|0|0|365|2|2/2|0",
    "MYOR|MYOR|1D|MYR|0|2/2/2/2|4/4|1/1/1|1/1/1|1|0/4|1/365|1/365|1|0|0|365|2|0/0|0",
    "ORR|ORR|1D|PHP|0|2/2/2/2|4/4|1/1/1|1/1/1|1|0/4|1/365|1/365|1|0|0|365|2|0/0|0",
    "RUONIA|RUONIA|1D|RUB|0|2/2/2/2|1/1|1/1/1|1/1/1|1|0/1|1/365|1/365|1|0|0|365|2|2/2|0",
    "HONIA|HONIA|1D|none|2|2/0/2/0|4/4|1/-1/-1|1/-1/-1|0|1/366|1/366|1/-1|1|0|0|365|0|2/2|0",
    "HIBOR|HIBOR|3M|HKD|0|2/5/2/5|4/4|1/-1/-1|1/-1/-1|1|0/4|0/4|1/-1|1|1|0|-1|5|-1/-1|1",
    "HIBOR1M|HIBOR|1M|HKD|0|2/5/2/5|4/4|1/-1/-1|1/-1/-1|1|0/4|0/4|1/-1|1|1|0|-1|5|-1/-1|1",
    "HIBOR3M|HIBOR|3M|HKD|0|2/5/2/5|4/4|1/-1/-1|1/-1/-1|1|0/4|0/4|1/-1|1|1|0|-1|5|-1/-1|1",
    "OHONIX|OHONIX|1D|HKD|1|0/5/0/5|1/1|1/-1/-1|1/-1/-1|0|1/366|1/366|1/-1|1|0|0|365|0|1/1|0",
};

// Both separators count alike, so "1|2/0" gives 1, 2, 0 and the grouping of a row is for the
// reader only. The "|" added at the end flushes the last number, which would otherwise stay in
// piece. A minus sign is kept as part of its number, while an empty cell makes std::stoi throw.
std::vector<int> numbers(const std::string& cells) {
    std::vector<int> out;
    std::string piece;
    for (char ch : cells + "|") {
        if (ch == '|' || ch == '/') {
            out.push_back(std::stoi(piece));
            piece.clear();
        } else {
            piece += ch;
        }
    }
    return out;
}

// Cuts off the first head cells and returns the rest of the row uncut as one more element, so the
// result has head + 1 entries. For the SOFR row and head 4 that is "SOFR", "SOFR", "1D", "USD" and
// then "2|0/0/0/0|1/1|...". The row must hold at least head bars: find would otherwise return
// npos, and adding 1 to it wraps back to the start of the row.
std::vector<std::string> split(const std::string& row, std::size_t head) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t i = 0; i < head; ++i) {
        const std::size_t bar = row.find('|', from);
        out.push_back(row.substr(from, bar - from));
        from = bar + 1;
    }
    out.push_back(row.substr(from));
    return out;
}

class Conventions : public ::testing::Test {
protected:
    // The last argument 1 replaces a value already set in the environment, so the calendar checks
    // use the holiday file of the source tree and not that of the machine. setenv copies the text,
    // so the temporary string may go away afterwards.
    void SetUp() override { ::setenv("KEZ_HOLIDAYS_PATH", kez_test::sourcePath("data/Holidays.txt").c_str(), 1); }
};

// Joins the fixture to the row parameter, so that the parameterised test gets the same holiday
// file as the TEST_F tests.
class BuiltInRows : public Conventions, public ::testing::WithParamInterface<const char*> {};

TEST_P(BuiltInRows, MatchThePublishedTable) {
    const std::vector<std::string> cells = split(GetParam(), 4);
    // The fifth element is the numeric tail of the row, from the start lag to index estimation.
    const std::vector<int> v = numbers(cells[4]);
    // One row carries 28 numbers: 1 + 4 + 2 + 3 + 3 + 1 + 2 + 2 + 2 + 1 + 1 + 1 + 1 + 1 + 2 + 1.
    // It is chance that the table also has 28 rows. A row with a number too many or too few stops
    // here, before the later fields are compared one place off.
    ASSERT_EQ(v.size(), 28u);
    const RateConvention c = RateConvention::FindByName(cells[0]);
    const RateConventionStruct s = c.toStruct();
    EXPECT_EQ(s.fixingIndexName, cells[1]);
    EXPECT_EQ(s.fixingIndexTenor, cells[2]);
    // The order here must be that of the columns in kRows, since the two vectors are compared by
    // position only. For FR007 the tail begins 1|2/2/2/2|4/4, so element 0 is the start lag, 1 to
    // 4 the date adjusters and 5 and 6 the frequencies. A new field needs a place here, a column
    // in each row and a new count above.
    const std::vector<int> got{s.swapStartLag, s.fixedPaymentDateAdjuster, s.fixedResetDateAdjuster,
                               s.floatPaymentDateAdjuster, s.floatResetDateAdjuster, s.fixedFrequency,
                               s.floatFrequency, s.fixedDayCount, s.fixedPaymentDayCount, s.fixedResetDayCount,
                               s.floatDayCount, s.floatPaymentDayCount, s.floatResetDayCount, s.fixingDayCounter,
                               s.fixedCompounding, s.fixedCompoundingFrequency, s.floatCompounding,
                               s.floatCompoundingFrequency, s.forwardRateCompounding,
                               s.forwardRateCompoundingFrequency, s.fixingMethod, s.fixInAdvance, s.fixDaysBackward,
                               s.fixingFrequency, s.fixingDateAdjuster, s.fixedPaymentLag, s.floatPaymentLag,
                               s.useIndexEstimation};
    EXPECT_EQ(got, v);
    EXPECT_EQ(s.marginBps, 0.0);
    // Built-in rows leave name empty, and getName then answers with the fixing index. Hence
    // "SOFR-ZC" reports "SOFR" and "LPR1Y" reports "LPR": the lookup key cannot be read back from
    // a convention.
    EXPECT_EQ(c.name, "");
    EXPECT_EQ(c.getName(), cells[1]);
    // The payment calendar holds the row's centre, or none at all.
    if (cells[3] == "none") EXPECT_TRUE(c.paymentCalendar.hasNoCentre());
    else EXPECT_EQ(c.paymentCalendar.HolidayMap().count(cells[3]), 1u) << cells[3];
}

// GoogleTest accepts only letters, digits and underscores in the name of a test case, so "SOFR-ZC"
// becomes "SOFR_ZC". The keys must still differ after this replacement, because case names have to
// be unique.
INSTANTIATE_TEST_SUITE_P(RateConvention, BuiltInRows, ::testing::ValuesIn(kRows), [](const auto& info) {
    std::string key = split(info.param, 1)[0];
    std::replace(key.begin(), key.end(), '-', '_');
    return key;
});

TEST_F(Conventions, NamesAliasCalendarsAndUnknownNames) {
    // Both lists are sorted, so the order of the registry does not matter, but a missing, extra or
    // doubled name does. The alias PHIORR has no row in kRows and so must not be listed either.
    std::vector<std::string> names = RateConvention::predefinedNames();
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    for (const char* row : kRows) expected.push_back(split(row, 1)[0]);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);

    const RateConvention orr = RateConvention::FindByName("PHIORR");
    EXPECT_EQ(orr.getName(), "ORR");
    EXPECT_EQ(RateConvention("HIBOR1M").fixingIndexTenor.text(), "1M");
    // SOFR pays on the USD calendar (Independence Day), ESTR on the EUR one (Christmas).
    RateConvention sofr("SOFR");
    // 4 July 2025 is a Friday and 25 December 2025 a Thursday, so a holiday and not a weekend has
    // to close these days.
    EXPECT_FALSE(sofr.paymentCalendar.IsBusinessDay(ymd(2025, 7, 4)));
    EXPECT_TRUE(sofr.paymentCalendar.IsBusinessDay(ymd(2025, 7, 3)));
    RateConvention estr("ESTR");
    EXPECT_FALSE(estr.paymentCalendar.IsBusinessDay(ymd(2025, 12, 25)));

    // Keys match exactly: lower case, an empty key and a blank before or after the name are all
    // refused, the last one also for the alias.
    for (const std::string bad : {"sofr", "", " SOFR", "PHIORR "}) {
        try {
            RateConvention c(bad);
            ADD_FAILURE() << "no failure for '" << bad << "'";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "Unknown RateConvention: " + bad);
        }
    }
    bool fallback = false;
    // An empty fallback name stands for SOFR.
    EXPECT_EQ(RateConvention::FindByNameOrFallback("nothing", "", &fallback).getName(), "SOFR");
    EXPECT_TRUE(fallback);
    // The flag is still true from the call before, so this also shows that a direct hit writes
    // false instead of leaving the flag alone.
    EXPECT_EQ(RateConvention::FindByNameOrFallback("ESTR", "SONIA", &fallback).getName(), "ESTR");
    EXPECT_FALSE(fallback);
    // A caller that does not want the flag may pass a null pointer.
    EXPECT_EQ(RateConvention::FindByNameOrFallback("nothing", "SONIA", nullptr).getName(), "SONIA");
    try {
        // When both names are unknown, the message names the fallback and not the name first asked
        // for.
        RateConvention::FindByNameOrFallback("nothing", "neither", &fallback);
        ADD_FAILURE() << "no failure for an unknown fallback";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "Unknown RateConvention: neither");
    }
}

// A default-built convention reports the name FR007 but is not the FR007 row: its fixed
// compounding frequency is 366 where the row has 52, its fixing day counter 0 where the row has 1,
// and it has no calendar centre where the row has CNY.
TEST_F(Conventions, DefaultConventionAndItsRecord) {
    const RateConvention c;
    const RateConventionStruct s = c.toStruct();
    EXPECT_EQ(s.fixingIndexTenor, "7D");
    EXPECT_EQ(s.fixingMethod, 1);
    EXPECT_EQ(s.forwardRateCompoundingFrequency, -1);
    EXPECT_EQ(s.marginBps, 0.0);
    EXPECT_EQ(s.fixedDayCount, 1);
    EXPECT_EQ(s.fixingDayCounter, 0);
    EXPECT_EQ(s.fixedCompoundingFrequency, 366);
    EXPECT_EQ(c.getName(), "FR007");
    EXPECT_TRUE(c.paymentCalendar.hasNoCentre());
    // The bare record has defaults of its own: its tenor is empty, while the record taken from a
    // default convention says "7D".
    const RateConventionStruct fresh;
    EXPECT_EQ(fresh.fixDaysBackward, 1);
    EXPECT_EQ(fresh.fixingIndexTenor, "");
}

// Custom conventions live for the whole process; this test puts back SOFR's built-in values.
TEST_F(Conventions, CustomConventionsComeFirstAndOnlyTheyUpdate) {
    // Fetched before anything is registered under this key, so it holds the built-in values that
    // the end of the test puts back.
    const RateConvention builtIn = RateConvention::FindByName("SOFR");
    try {
        // This must come before registerCustom below, since the same call succeeds once SOFR has a
        // custom entry.
        RateConvention::updateRegistered("SOFR", builtIn);
        ADD_FAILURE() << "updated a built-in convention";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "RateConvention::updateRegistered: 'SOFR' is not a custom convention (only "
                                         "custom conventions can be updated)");
    }
    RateConvention mine = builtIn;
    // With name set, getName gives "MySOFR" although the fixing index is still SOFR.
    mine.name = "MySOFR";
    mine.marginBps = 5.0;
    RateConvention::registerCustom("SOFR", mine);
    const RateConvention held = RateConvention::FindByName("SOFR");
    EXPECT_EQ(held.getName(), "MySOFR");
    mine.marginBps = 7.0;
    RateConvention::updateRegistered("SOFR", mine);
    EXPECT_EQ(held.marginBps, 5.0); // a copy handed out earlier keeps its values
    EXPECT_EQ(RateConvention::FindByName("SOFR").marginBps, 7.0);
    // A custom entry under a built-in key hides the built-in one in lookups but neither adds to
    // nor shortens the list of predefined names.
    EXPECT_EQ(RateConvention::predefinedNames().size(), 28u);

    // The custom entry is found before the alias is resolved, and it covers the alias key alone:
    // ORR itself still gives the built-in row.
    RateConvention php = builtIn;
    php.name = "Custom PHIORR";
    RateConvention::registerCustom("PHIORR", php);
    EXPECT_EQ(RateConvention::FindByName("PHIORR").getName(), "Custom PHIORR");
    EXPECT_EQ(RateConvention::FindByName("ORR").getName(), "ORR");

    // The entry under SOFR remains a custom one, now holding the built-in values. As their name is
    // empty, getName falls back on the index again.
    RateConvention::updateRegistered("SOFR", builtIn);
    EXPECT_EQ(RateConvention::FindByName("SOFR").getName(), "SOFR");
}

TEST_F(Conventions, RegistrationsAndLookupsFromSeveralThreads) {
    constexpr int kThreads = 4, kRounds = 200;
    std::atomic<int> ownFound{0}, wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes t while threads run. The
        // counters may be captured by reference since the threads are joined before they go out of
        // scope.
        threads.emplace_back([t, &ownFound, &wrong] {
            // Each thread writes under a key of its own, so what it reads back must be exactly
            // what it wrote last, whatever the others do.
            const std::string mine = "THREAD" + std::to_string(t);
            for (int round = 0; round < kRounds; ++round) {
                RateConvention c;
                c.fixingIndexName = mine;
                c.fixDaysBackward = round;
                // The first round has to register, because an update is refused for a key without
                // a custom entry.
                if (round == 0) RateConvention::registerCustom(mine, c);
                else RateConvention::updateRegistered(mine, c);
                const RateConvention back = RateConvention::FindByName(mine);
                if (back.getName() == mine && back.fixDaysBackward == round) ++ownFound;
                // A built-in row is read while other threads change the custom entries.
                if (RateConvention::FindByName("ESTR").getName() != "ESTR") ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // 4 threads with 200 rounds each make 800 hits; a single stale or mixed read lowers the count.
    EXPECT_EQ(ownFound.load(), kThreads * kRounds);
    EXPECT_EQ(wrong.load(), 0);
    // The entries outlive their threads and keep the value of the last round, 199.
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(RateConvention::FindByName("THREAD" + std::to_string(t)).fixDaysBackward, kRounds - 1);
}

} // namespace

}  // namespace rate_convention_test
}  // namespace
