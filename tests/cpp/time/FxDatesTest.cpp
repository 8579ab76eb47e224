#include <gtest/gtest.h>

#include "kez/core/Error.hpp"
#include "kez/time/Calendar.hpp"
#include "support/Expect.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace fx_dates_test {

namespace {

using kez::Calendar;
using kez::Date;
using kez::Period;

Period P(const char* text) { return Period(std::string(text)); }

// "USD" holds Thursday 2024-07-04, "CNY" Tuesday 2024-10-01 to Monday 2024-10-07.
class UsdCny : public ::testing::Test {
protected:
    void SetUp() override {
        c.SetHolidays("USD", {Date(4, 7, 2024)});
        c.SetHolidays("CNY", {Date(1, 10, 2024), Date(2, 10, 2024), Date(3, 10, 2024), Date(4, 10, 2024),
                              Date(5, 10, 2024), Date(6, 10, 2024), Date(7, 10, 2024)});
    }
    Calendar c;
};

TEST_F(UsdCny, SpotCountsOnBothCentres) {
    // Wednesday 3 July, then Friday 5 July: 4 July does not count.
    EXPECT_EQ(c.ValueDate(Date(2, 7, 2024), true, "CNY"), Date(5, 7, 2024));
}

TEST_F(UsdCny, SpotAfterUsHolidayCountsOnNonUsdCentres) {
    // The first weekday after the trade, 4 July, is a US holiday: it counts as a day.
    EXPECT_EQ(c.ValueDate(Date(3, 7, 2024), true, "CNY"), Date(5, 7, 2024));
    EXPECT_EQ(c.ValueDate(Date(3, 7, 2024), true, "cny"), Date(5, 7, 2024));
}

TEST_F(UsdCny, SpotAcrossChineseHolidaysBothWays) {
    EXPECT_EQ(c.ValueDate(Date(27, 9, 2024), true, "CNY"), Date(8, 10, 2024));
    EXPECT_EQ(c.ValueDate(Date(8, 10, 2024), false, "CNY"), Date(27, 9, 2024));
    // Over all centres the same.
    EXPECT_EQ(c.ValueDate(Date(27, 9, 2024), true, ""), Date(8, 10, 2024));
}

TEST_F(UsdCny, SpotAroundMonthEndAndWeekend) {
    EXPECT_EQ(c.ValueDate(Date(29, 8, 2024), true, "CNY"), Date(2, 9, 2024)); // Thursday -> Monday
    EXPECT_EQ(c.ValueDate(Date(30, 8, 2024), true, "CNY"), Date(3, 9, 2024)); // Friday -> Tuesday
    EXPECT_EQ(c.ValueDate(Date(31, 8, 2024), true, "CNY"), Date(3, 9, 2024)); // Saturday -> Tuesday
}

TEST_F(UsdCny, ExpiryBeforeDeliveryAfterChineseHolidays) {
    // 7 October is in the non-USD list: two NONUSD business days back from 8 October.
    EXPECT_EQ(c.FXOExpiryDate(Date(8, 10, 2024), "CNY"), Date(27, 9, 2024));
    EXPECT_EQ(c.FXOExpiryDate(Date(11, 10, 2024), "CNY"), Date(9, 10, 2024));
    EXPECT_EQ(c.FXODeliveryDate(Date(27, 9, 2024)), Date(8, 10, 2024));
}

TEST_F(UsdCny, TenorDates) {
    const Date trade(28, 5, 2024); // Tuesday; spot Thursday 30 May
    EXPECT_EQ(c.ValueDate(trade, P("ON"), "CNY", false), trade);
    EXPECT_EQ(c.ValueDate(trade, P("ON"), "CNY", true), Date(29, 5, 2024));
    EXPECT_EQ(c.ValueDate(trade, P("O/N"), "CNY", true), Date(29, 5, 2024));
    EXPECT_EQ(c.ValueDate(trade, P("TODAY"), "CNY", true), trade);
    EXPECT_EQ(c.ValueDate(trade, P("TOM"), "CNY", false), trade);
    EXPECT_EQ(c.ValueDate(trade, P("TN"), "CNY", false), Date(29, 5, 2024));
    EXPECT_EQ(c.ValueDate(trade, P("TN"), "CNY", true), Date(30, 5, 2024));
    EXPECT_EQ(c.ValueDate(trade, P("SN"), "CNY", false), Date(30, 5, 2024));
    EXPECT_EQ(c.ValueDate(trade, P("SN"), "CNY", true), Date(31, 5, 2024));
    EXPECT_EQ(c.ValueDate(trade, P("1W"), "CNY", true), Date(6, 6, 2024));
    EXPECT_EQ(c.ValueDate(trade, P("1M"), "CNY", false), Date(30, 5, 2024));
    // 30 June is a Sunday and the next business day lies in July: rolled back to Friday 28 June.
    EXPECT_EQ(c.ValueDate(trade, P("1M"), "CNY", true), Date(28, 6, 2024));
    // Spot Thursday 6 June; 6 July is a Saturday.
    EXPECT_EQ(c.ValueDate(Date(4, 6, 2024), P("1M"), "CNY", true), Date(8, 7, 2024));
    // Spot Tuesday 30 April, the end of its month: one month later is the end of May.
    EXPECT_EQ(c.ValueDate(Date(26, 4, 2024), P("1M"), "CNY", true), Date(31, 5, 2024));
}

TEST_F(UsdCny, OptionDatesByTenor) {
    const Date ref(26, 9, 2024); // Thursday; spot Monday 30 September
    auto dates = c.FXODeliveryExpiryDates(ref, P("1W"), Date());
    EXPECT_EQ(dates.first, Date(8, 10, 2024)); // 7 October rolled off the Chinese holidays
    EXPECT_EQ(dates.second, Date(27, 9, 2024));
    dates = c.FXODeliveryExpiryDates(ref, P("ON"), Date());
    EXPECT_EQ(dates.second, Date(27, 9, 2024));
    EXPECT_EQ(dates.first, Date(8, 10, 2024));
    dates = c.FXODeliveryExpiryDates(Date(3, 6, 2024), P("1M"), Date());
    EXPECT_EQ(dates.first, Date(5, 7, 2024)); // spot 5 June + 1M
    EXPECT_EQ(dates.second, Date(3, 7, 2024));
    EXPECT_EQ(c.FXODeliveryDateFromTenor(Date(3, 6, 2024), P("1M"), Date()), Date(5, 7, 2024));
    EXPECT_EQ(c.FXOExpiryDateFromTenor(Date(3, 6, 2024), P("1M"), Date()), Date(3, 7, 2024));
    const kez::Error e =
        kez_test::errorOf([&] { c.FXODeliveryExpiryDates(Date(3, 6, 2024), P("1M"), Date(31, 5, 2024)); });
    EXPECT_EQ(e.message(), "Spot Date should be later than Reference Date!");
    EXPECT_NE(std::string(e.what()).find("kez::Calendar::FXODeliveryExpiryDates"), std::string::npos);
}

TEST_F(UsdCny, DayTenorExpiryNeverRestsOnAWeekend) {
    // 27 September + 10 days is Monday 7 October, a Chinese holiday; stepping back passes the weekend
    // and the holidays to Monday 30 September.
    const auto dates = c.FXODeliveryExpiryDates(Date(27, 9, 2024), P("10D"), Date());
    EXPECT_EQ(dates.second, Date(30, 9, 2024));
    EXPECT_EQ(dates.first, Date(9, 10, 2024));
    // A plain day tenor landing on Saturday rolls forward to Monday.
    EXPECT_EQ(c.FXOExpiryDateFromTenor(Date(3, 6, 2024), P("5D"), Date()), Date(10, 6, 2024));
}

TEST(FxDates, DayTenorExpiryStepsBackOverAnUnlistedWeekend) {
    // A Chinese holiday on Monday 10 June 2024 whose weekend is not listed: stepping back from it
    // must pass Sunday 9 and Saturday 8 June to Friday 7 June.
    Calendar c;
    c.SetHolidays("USD", {});
    c.SetHolidays("CNY", {Date(10, 6, 2024)});
    struct Case {
        Date reference;
        const char* tenor;
        Date expiry;
        Date delivery;
    };
    const Case cases[] = {
        {Date(3, 6, 2024), "7D", Date(7, 6, 2024), Date(12, 6, 2024)},   // Monday + 7 days: the holiday
        {Date(1, 6, 2024), "8D", Date(7, 6, 2024), Date(12, 6, 2024)},   // Saturday + 8 days: the holiday
        {Date(31, 5, 2024), "8D", Date(7, 6, 2024), Date(12, 6, 2024)},  // Saturday 8 June rolls onto it
        {Date(31, 5, 2024), "11D", Date(11, 6, 2024), Date(13, 6, 2024)}, // Tuesday 11 June is open
    };
    for (const auto& k : cases) {
        const auto dates = c.FXODeliveryExpiryDates(k.reference, P(k.tenor), Date());
        EXPECT_EQ(dates.second, k.expiry) << k.reference << " " << k.tenor;
        EXPECT_EQ(dates.first, k.delivery) << k.reference << " " << k.tenor;
        const int weekday = dates.second.Weekday();
        EXPECT_TRUE(weekday != 1 && weekday != 7) << dates.second;
    }
}

TEST(FxDates, OneDaySpotOnlyInTwoCentreCalendars) {
    Calendar c;
    c.SetHolidays("USD", {});
    c.SetHolidays("CAD", {});
    EXPECT_EQ(c.ValueDate(Date(3, 6, 2024), true, "CAD"), Date(4, 6, 2024));
    EXPECT_EQ(c.ValueDate(Date(4, 6, 2024), false, "CAD"), Date(3, 6, 2024));
    EXPECT_EQ(c.FXOExpiryDate(Date(4, 6, 2024), "CAD"), Date(3, 6, 2024));
    c.SetHolidays("GBP", {});
    EXPECT_EQ(c.ValueDate(Date(3, 6, 2024), true, "CAD"), Date(5, 6, 2024));
    EXPECT_EQ(c.FXOExpiryDate(Date(4, 6, 2024), "CAD"), Date(3, 6, 2024)); // no two-centre condition here
}

TEST(FxDates, ValueDateAddsNoUsdEntry) {
    Calendar c;
    EXPECT_EQ(c.ValueDate(Date(7, 6, 2024), true), Date(11, 6, 2024));
    EXPECT_EQ(c.ValueDate(Date(7, 6, 2024), true), Date(11, 6, 2024));
    EXPECT_EQ(c.CentreCount(), 0);
    EXPECT_EQ(c.CentreCodes(), std::vector<std::string>{"Added"});
}

} // namespace

namespace {

// A query never changes later answers: the spot rules once added an empty "USD" entry, which
// raised the centre count that the one-day CAD lag depends on (CAD/JPY spot of Monday 2024-06-03
// was Tuesday, then Wednesday).
TEST(FxDates, QueriesLeaveTheCalendarAsTheyFoundIt) {
    Calendar c;
    c.SetHolidays("CAD", {Date(1, 7, 2024)});
    c.SetHolidays("JPY", {Date(15, 7, 2024)});
    const std::vector<std::string> codes = c.CentreCodes();
    ASSERT_EQ(codes, (std::vector<std::string>{"Added", "CAD", "JPY", "NONUSD"}));
    struct Case {
        const char* name;
        std::function<Date()> call;
        Date expected;
    };
    const Case cases[] = {
        {"CAD spot", [&] { return c.ValueDate(Date(3, 6, 2024), true, "CAD"); }, Date(4, 6, 2024)},
        {"spot over all centres", [&] { return c.ValueDate(Date(3, 6, 2024), true, ""); }, Date(4, 6, 2024)},
        {"trade date of a spot", [&] { return c.ValueDate(Date(4, 6, 2024), false, "CAD"); }, Date(3, 6, 2024)},
        {"option delivery", [&] { return c.FXODeliveryDate(Date(3, 6, 2024)); }, Date(4, 6, 2024)},
        {"one month", [&] { return c.ValueDate(Date(3, 6, 2024), P("1M"), "CAD", true); }, Date(4, 7, 2024)},
        {"named centre missing", [&] { return c.AddBusinessDays(Date(28, 6, 2024), 1, "GBP/CAD"); },
         Date(2, 7, 2024)},
    };
    for (const Case& k : cases) {
        for (int i = 0; i < 3; ++i) EXPECT_EQ(k.call(), k.expected) << k.name << ", asked " << i + 1 << " times";
        EXPECT_EQ(c.CentreCodes(), codes) << k.name;
        EXPECT_EQ(c.CentreCount(), 2) << k.name;
    }
}

} // namespace

namespace {

// One-day spot (USD/CAD and the like): the spot date must be a US business day as well.
// 2024-07-04 (Thursday) and 2000-01-17 (Monday) are US holidays; the CAD holidays are set by hand.
struct OneDaySpotCase {
    const char* name;
    std::vector<Date> cad;
    Date trade;
    bool forward;
    const char* codes;
    Date spot;
};
void PrintTo(const OneDaySpotCase& c, std::ostream* os) { *os << c.name; }
class OneDaySpot : public ::testing::TestWithParam<OneDaySpotCase> {};
TEST_P(OneDaySpot, NeverOnAUsHoliday) {
    const auto& k = GetParam();
    Calendar c;
    c.SetHolidays("USD", {Date(4, 7, 2024), Date(17, 1, 2000)});
    c.SetHolidays("CAD", k.cad);
    EXPECT_EQ(c.ValueDate(k.trade, k.forward, k.codes), k.spot);
}
INSTANTIATE_TEST_SUITE_P(
    Table, OneDaySpot,
    ::testing::Values(
        OneDaySpotCase{"before Independence Day", {Date(1, 7, 2024)}, Date(3, 7, 2024), true, "CAD", Date(5, 7, 2024)},
        OneDaySpotCase{"lower-case code", {}, Date(3, 7, 2024), true, "cad", Date(5, 7, 2024)},
        OneDaySpotCase{"named with USD", {}, Date(3, 7, 2024), true, "USD/CAD", Date(5, 7, 2024)},
        OneDaySpotCase{"all centres", {}, Date(3, 7, 2024), true, "", Date(5, 7, 2024)},
        OneDaySpotCase{"and a CAD holiday after it", {Date(5, 7, 2024)}, Date(3, 7, 2024), true, "CAD",
                       Date(8, 7, 2024)},
        OneDaySpotCase{"before a US Monday holiday", {}, Date(14, 1, 2000), true, "CAD", Date(18, 1, 2000)},
        OneDaySpotCase{"backwards over it", {}, Date(5, 7, 2024), false, "CAD", Date(3, 7, 2024)},
        OneDaySpotCase{"an ordinary day", {}, Date(2, 7, 2024), true, "CAD", Date(3, 7, 2024)}));

// Over the sample holiday file: every weekday of 2000-2060 has a USD/CAD spot the next day open in
// both centres, whatever holidays the file gives them.
TEST(FxDates, OneDaySpotOverTheSampleFile) {
    const Calendar c("USD/CAD");
    const auto usd = c.Dates("USD");
    const auto cad = c.Dates("CAD");
    ASSERT_FALSE(usd.empty());
    const auto closed = [&](const Date& d) {
        const int w = d.Weekday();
        return w == 1 || w == 7 || std::binary_search(usd.begin(), usd.end(), d) ||
               std::binary_search(cad.begin(), cad.end(), d);
    };
    const auto closedInCanada = [&](const Date& d) {
        const int w = d.Weekday();
        return w == 1 || w == 7 || std::binary_search(cad.begin(), cad.end(), d);
    };
    int wrong = 0, onUsHolidayByCanadaAlone = 0;
    for (Date d(1, 1, 2000); d <= Date(31, 12, 2060); ++d) {
        if (d.Weekday() == 1 || d.Weekday() == 7) continue;
        Date spot = d + 1;
        while (closed(spot)) ++spot;
        Date canadian = d + 1;
        while (closedInCanada(canadian)) ++canadian;
        if (std::binary_search(usd.begin(), usd.end(), canadian)) ++onUsHolidayByCanadaAlone;
        const Date got = c.ValueDate(d, true, "CAD");
        if (got != spot && ++wrong <= 5) ADD_FAILURE() << d << " gives " << got << ", not " << spot;
    }
    EXPECT_EQ(wrong, 0);
    // Counting on Canada alone would have met US holidays: the cases above are not empty.
    EXPECT_GT(onUsHolidayByCanadaAlone, 0);
}

} // namespace

// The spot rule reads the code text as every calendar query does: case and separators do not
// matter, and a code is matched whole. Monday 3 June 2024; every date by hand.
TEST(FxDates, SpotReadsTheCodeTextInAnySpelling) {
    Calendar usdCad; // no holidays: a one-day spot is Tuesday 4, a two-day one Wednesday 5
    usdCad.SetHolidays("USD", {});
    usdCad.SetHolidays("CAD", {});
    Calendar usdGbp; // Wednesday 5 June a London holiday only
    usdGbp.SetHolidays("USD", {});
    usdGbp.SetHolidays("GBP", {Date(5, 6, 2024)});
    struct Case {
        const Calendar* calendar;
        const char* codes;
        Date spot;
    };
    const Case cases[] = {
        {&usdCad, "cad", Date(4, 6, 2024)},
        {&usdCad, " Cad ", Date(4, 6, 2024)},
        {&usdCad, "usd/cad", Date(4, 6, 2024)},
        {&usdCad, "", Date(4, 6, 2024)},       // no code names every centre held, CAD among them
        {&usdCad, "CADD", Date(5, 6, 2024)},   // not CAD: two days
        {&usdCad, "usd", Date(5, 6, 2024)},
        // "USD" alone counts over every centre, so the London holiday moves spot to Thursday;
        // any other text counts over its centres and USD.
        {&usdGbp, "USD", Date(6, 6, 2024)},
        {&usdGbp, "usd", Date(6, 6, 2024)},
        {&usdGbp, "GBP", Date(6, 6, 2024)},
        {&usdGbp, "USD/usd", Date(5, 6, 2024)}, // two codes, both USD: USD only
        {&usdGbp, "usdx", Date(5, 6, 2024)},    // an unknown centre and USD
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.calendar->ValueDate(Date(3, 6, 2024), true, k.codes), k.spot) << "'" << k.codes << "'";
}

}  // namespace fx_dates_test
}  // namespace
