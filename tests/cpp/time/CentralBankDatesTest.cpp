#include <gtest/gtest.h>

#include "kez/time/CentralBankDates.hpp"
#include "support/Expect.hpp"

#include <string>

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace central_bank_dates_test {

namespace {

using kez::Date;
using kez::nextRateAnnouncementDate;

struct AnnouncementCase {
    const char* currency;
    const char* from;
    const char* expected; // "" for the null date
};

class RateAnnouncement : public ::testing::TestWithParam<AnnouncementCase> {};

TEST_P(RateAnnouncement, FirstDateOnOrAfter) {
    const AnnouncementCase& c = GetParam();
    EXPECT_EQ(nextRateAnnouncementDate(c.currency, Date(c.from)), Date(c.expected))
        << c.currency << " from " << c.from;
}

// Expected values are read off the published meeting lists; the AUD ones are first Tuesdays
// looked up in a printed calendar (2025-02-04, 2025-03-04 are Tuesdays; January is skipped).
INSTANTIATE_TEST_SUITE_P(
    Lists, RateAnnouncement,
    ::testing::Values(AnnouncementCase{"USD", "2016-12-14", "2016-12-14"}, // on the date itself
                      AnnouncementCase{"USD", "2016-12-15", ""},           // past the end of the list
                      AnnouncementCase{"USD", "2000-01-01", "2010-08-10"},
                      AnnouncementCase{"USD", "2015-09-16", "2015-09-17"},
                      AnnouncementCase{"GBP", "2010-01-01", "2010-07-08"},
                      AnnouncementCase{"GBP", "2016-12-15", "2016-12-15"},
                      AnnouncementCase{"EUR", "2014-12-05", "2015-01-22"},
                      AnnouncementCase{"EUR", "2016-12-09", ""},
                      AnnouncementCase{"JPY", "2012-04-11", "2012-04-27"},
                      AnnouncementCase{"JPY", "2015-12-19", ""},
                      AnnouncementCase{"CHF", "2012-01-01", "2012-03-15"},
                      AnnouncementCase{"CHF", "2016-12-16", ""},
                      AnnouncementCase{"CAD", "2015-12-02", "2015-12-02"},
                      AnnouncementCase{"CAD", "2015-12-03", ""},
                      AnnouncementCase{"NZD", "2010-07-30", "2010-09-16"},
                      AnnouncementCase{"NZD", "2016-06-10", ""},
                      AnnouncementCase{"AUD", "2025-01-01", "2025-02-04"},
                      AnnouncementCase{"AUD", "2025-02-05", "2025-03-04"},
                      AnnouncementCase{"AUD", "2024-12-04", "2025-02-04"},
                      AnnouncementCase{"AUD", "2024-12-03", "2024-12-03"},
                      AnnouncementCase{"AUD", "2024-06-01", "2024-06-04"}));

TEST(RateAnnouncementRules, CollectingUntilNullGivesTheWholeList) {
    // The overnight curve collects dates this way; the list lengths are the published counts.
    const std::pair<const char*, int> counts[] = {{"USD", 52}, {"EUR", 70}, {"GBP", 77}, {"JPY", 55},
                                                  {"CHF", 20}, {"CAD", 30}, {"NZD", 48}};
    for (const auto& [currency, count] : counts) {
        int n = 0;
        Date previous;
        for (Date d = nextRateAnnouncementDate(currency, Date("2000-01-01")); !d.IsNull();
             d = nextRateAnnouncementDate(currency, Date(d.SerialNumber() + 1))) {
            EXPECT_LT(previous, d);
            previous = d;
            ++n;
        }
        EXPECT_EQ(n, count) << currency;
    }
}

TEST(RateAnnouncementRules, UnknownCurrencyThrowsItsText) {
    for (const char* currency : {"aud", "US", "SEK", "USDX", ""}) {
        EXPECT_EQ(kez_test::bareText([&] { nextRateAnnouncementDate(currency, Date("2024-01-01")); }),
                  "Central bank rate announcement dates not coded for this currency yet")
            << currency;
    }
}

} // namespace

}  // namespace central_bank_dates_test
}  // namespace
