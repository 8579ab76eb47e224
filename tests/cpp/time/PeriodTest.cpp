#include <gtest/gtest.h>

#include "kez/core/Error.hpp"
#include "kez/time/Period.hpp"
#include "support/Expect.hpp"

#include <functional>
#include <string>

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace period_test {

namespace {

using kez::Period;

using kez_test::bareText;
using kez_test::errorMessage;

struct ParseCase {
    const char* text;
    int length;
    kez::TimeUnit unit;
    const char* label;
};
class PeriodParse : public ::testing::TestWithParam<ParseCase> {};
TEST_P(PeriodParse, KeepsUpperCaseLabel) {
    const Period p{std::string(GetParam().text)};
    EXPECT_EQ(p.length(), GetParam().length);
    EXPECT_EQ(p.units(), GetParam().unit);
    EXPECT_EQ(p.text(), GetParam().label);
}
INSTANTIATE_TEST_SUITE_P(Table, PeriodParse,
                         ::testing::Values(ParseCase{"O/N", 1, kez::Days, "O/N"}, ParseCase{"TN", 1, kez::Days, "TN"},
                                           ParseCase{"sn", 1, kez::Days, "SN"}, ParseCase{"TOM", 1, kez::Days, "TOM"},
                                           ParseCase{"today", 0, kez::Days, "TODAY"},
                                           ParseCase{"SW", 1, kez::Weeks, "SW"}, ParseCase{"s/w", 1, kez::Weeks, "S/W"},
                                           ParseCase{"3m", 3, kez::Months, "3M"},
                                           ParseCase{"12M", 12, kez::Months, "12M"},
                                           ParseCase{"-2Y", -2, kez::Years, "-2Y"},
                                           ParseCase{"M", 0, kez::Months, "M"},
                                           ParseCase{"1M2W", 1, kez::Weeks, "1M2W"},
                                           ParseCase{" 7d", 7, kez::Days, " 7D"},
                                           ParseCase{"99999999999D", 2147483647, kez::Days, "99999999999D"}));

TEST(Period, ParseFailures) {
    EXPECT_EQ(errorMessage([] { Period p{std::string()}; }), "Period string can't be an empty string");
    EXPECT_EQ(errorMessage([] { Period p{std::string("On")}; }),
              "Last character of a period string must be one of {d, w, m, y}");
    EXPECT_EQ(errorMessage([] { Period p{std::string("3x")}; }),
              "Last character of a period string must be one of {d, w, m, y}");
}

TEST(Period, CanonicalTexts) {
    EXPECT_EQ(Period().text(), "0D");
    EXPECT_EQ(Period(-3, kez::Weeks).text(), "-3W");
    EXPECT_EQ(Period(5, static_cast<kez::TimeUnit>(9)).text(), "5");
    EXPECT_EQ(Period(kez::Semiannual).text(), "6M");
    EXPECT_EQ(Period(kez::EveryFourthMonth), Period(4, kez::Months));
    EXPECT_EQ(Period(kez::Biweekly), Period(2, kez::Weeks));
    EXPECT_EQ(Period(kez::Annual).text(), "1Y");
    EXPECT_EQ(Period(kez::Daily), Period(1, kez::Days));
    EXPECT_EQ(Period(kez::Continuous).text(), "0D");
    EXPECT_EQ(bareText([] { Period p(static_cast<kez::Frequency>(260)); }), "unknown frequency");
    EXPECT_EQ(bareText([] { Period p(static_cast<kez::Frequency>(-5)); }), "unknown frequency");
}

struct OrderCase {
    const char* p;
    const char* q;
    bool less;
};
class PeriodOrder : public ::testing::TestWithParam<OrderCase> {};
TEST_P(PeriodOrder, AcrossUnits) {
    EXPECT_EQ(Period(std::string(GetParam().p)) < Period(std::string(GetParam().q)), GetParam().less)
        << GetParam().p << " < " << GetParam().q;
}
INSTANTIATE_TEST_SUITE_P(Table, PeriodOrder,
                         ::testing::Values(OrderCase{"1W", "8D", true}, OrderCase{"2W", "15D", true},
                                           OrderCase{"1W", "7D", false}, OrderCase{"7D", "1W", false},
                                           OrderCase{"1M", "31D", true}, OrderCase{"1M", "30D", false},
                                           OrderCase{"29D", "1M", true}, OrderCase{"4W", "1M", true},
                                           OrderCase{"5W", "1M", false}, OrderCase{"1M", "5W", true},
                                           OrderCase{"52W", "1Y", true}, OrderCase{"53W", "1Y", false},
                                           OrderCase{"364D", "1Y", true}, OrderCase{"1Y", "366D", true},
                                           OrderCase{"11M", "1Y", true}, OrderCase{"12M", "1Y", false},
                                           OrderCase{"1Y", "12M", false}, OrderCase{"0M", "1D", true},
                                           OrderCase{"1D", "0M", false}, OrderCase{"-1D", "0Y", true},
                                           OrderCase{"0W", "0Y", false}, OrderCase{"2Y", "3Y", true},
                                           // months against years: 12 months a year, signs kept
                                           OrderCase{"18M", "2Y", true}, OrderCase{"2Y", "18M", false},
                                           OrderCase{"25M", "2Y", false}, OrderCase{"0M", "1Y", true},
                                           OrderCase{"0Y", "-1M", false}, OrderCase{"-1Y", "0M", true},
                                           OrderCase{"-13M", "-1Y", true}, OrderCase{"-1Y", "-11M", true},
                                           OrderCase{"0M", "0Y", false}, OrderCase{"1Y", "13M", true}));

TEST(Period, EqualityIgnoresLabel) {
    EXPECT_EQ(Period(std::string("3m")), Period(std::string("3M")));
    EXPECT_NE(Period(std::string("12M")), Period(std::string("1Y")));
    EXPECT_EQ(Period(std::string("ON")), Period(std::string("1D")));
    EXPECT_EQ(errorMessage([] { return Period(1, static_cast<kez::TimeUnit>(8)) < Period(1, kez::Days); }),
              "undecidable comparison between periods");
}

TEST(Period, UndecidableComparisonIsLocatedInTheOperator) {
    // The comparison lives in a helper; the located error names the operator callers use.
    for (const auto& [p, q] : {std::make_pair(Period(3, static_cast<kez::TimeUnit>(8)), Period(1, kez::Years)),
                               std::make_pair(Period(1, kez::Years), Period(3, static_cast<kez::TimeUnit>(8)))}) {
        try {
            (void)(p < q);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("kez::Period::operator <"), std::string::npos) << what;
            EXPECT_EQ(what.find("lessAcrossUnits"), std::string::npos) << what;
        }
    }
}

TEST(Period, Conversions) {
    EXPECT_DOUBLE_EQ(Period(10, kez::Days).ToWeeks(), 10.0 / 7.0);
    EXPECT_DOUBLE_EQ(Period(3, kez::Weeks).ToDays(), 21.0);
    EXPECT_DOUBLE_EQ(Period(2, kez::Years).ToMonths(), 24.0);
    EXPECT_DOUBLE_EQ(Period(0, kez::Years).ToDays(), 0.0);
    EXPECT_EQ(bareText([] { Period(1, kez::Years).ToDays(); }), "Cannot convert Years into Days");
    EXPECT_EQ(bareText([] { Period(1, kez::Months).ToDays(); }), "Cannot convert Months into Days");
    EXPECT_EQ(bareText([] { Period(1, kez::Months).ToWeeks(); }), "Cannot convert Months into Weeks");
    EXPECT_EQ(bareText([] { Period(1, kez::Years).ToWeeks(); }), "Cannot convert Years into Weeks");
    EXPECT_EQ(bareText([] { Period(1, kez::Days).ToMonths(); }), "Cannot convert Days into Months");
    EXPECT_EQ(bareText([] { Period(1, kez::Weeks).ToMonths(); }), "Cannot convert Weeks into Months");
    EXPECT_EQ(bareText([] { Period(0, static_cast<kez::TimeUnit>(4)).ToMonths(); }), "Unknown time unit");
}

TEST(Period, DatesAndLists) {
    EXPECT_EQ(kez::Date(31, 1, 2024) + Period(std::string("1M")), kez::Date(29, 2, 2024));
    EXPECT_EQ(kez::Date(31, 1, 2024) + Period(std::string("O/N")), kez::Date(1, 2, 2024));
    const auto periods = kez::stringsToPeriods({"3m", "1Y", "tom"});
    EXPECT_EQ(kez::periodsToStrings(periods), (std::vector<std::string>{"3M", "1Y", "TOM"}));
    EXPECT_EQ(errorMessage([] { kez::stringsToPeriods({"1M", ""}); }), "Period string can't be an empty string");
}

struct CouponCase {
    const char* tenor;
    kez::Frequency frequency;
    const char* expected;
};
class CouponPeriod : public ::testing::TestWithParam<CouponCase> {};
TEST_P(CouponPeriod, ForTenor) {
    const Period p = kez::periodForFrequency(Period(std::string(GetParam().tenor)), GetParam().frequency);
    EXPECT_EQ(p.text(), GetParam().expected) << GetParam().tenor;
}
INSTANTIATE_TEST_SUITE_P(Table, CouponPeriod,
                         ::testing::Values(CouponCase{"9M", kez::Semiannual, "3M"}, CouponCase{"9M", kez::Quarterly, "3M"},
                                           CouponCase{"9M", kez::Annual, "1Y"}, CouponCase{"7M", kez::Annual, "1M"},
                                           CouponCase{"18M", kez::Semiannual, "6M"}, CouponCase{"2Y", kez::Monthly, "1M"},
                                           CouponCase{"10M", kez::Quarterly, "1M"}, CouponCase{"11M", kez::Quarterly, "2M"},
                                           CouponCase{"5M", kez::Semiannual, "5M"}, CouponCase{"8M", kez::Quarterly, "2M"},
                                           CouponCase{"8M", kez::Annual, "1Y"}, CouponCase{"2W", kez::Annual, "2W"},
                                           CouponCase{"O/N", kez::Annual, "1D"}));

} // namespace

}  // namespace period_test
}  // namespace
