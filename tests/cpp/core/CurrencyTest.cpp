#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kez/core/Currency.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace currency_test {

namespace {

using kez::Currency;
using kez_test::bareText;

// ---------------------------------------------------------------------------------------------
// Recognised texts: code, printed text and day basis.

struct CodeCase {
    const char* text;
    std::int32_t code;
    const char* printed;
    std::int32_t basis;
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class CurrencyRecognised : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CurrencyRecognised, CodeTextAndBasis) {
    const CodeCase& c = GetParam();
    bool found = false;
    EXPECT_EQ(kez::stringToCurrencyCode(c.text, found), c.code);
    EXPECT_TRUE(found);
    const Currency ccy(c.text);
    EXPECT_EQ(ccy.code, c.code);
    EXPECT_EQ(ccy.ToString(), c.printed);
    EXPECT_EQ(ccy.BasisListIndex(), c.basis);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CurrencyRecognised,
    ::testing::Values(CodeCase{"AED", 0, "AED", 360}, CodeCase{"USD", 69, "USD", 360}, CodeCase{"GBP", 17, "GBP", 365},
                      CodeCase{"EUR", 15, "EUR", 360}, CodeCase{"JPY", 26, "JPY", 360},
                      CodeCase{"PLN", 55, "PLN", 365}, CodeCase{"RON", 57, "RON", 360},
                      // NIR comes before NIN in the list.
                      CodeCase{"NIR", 40, "NIR", 360}, CodeCase{"NIN", 41, "NIN", 365},
                      CodeCase{"INR", 23, "INR", 365}, CodeCase{"NTW", 47, "NTW", 365},
                      CodeCase{"ZAR", 76, "ZAR", 365}, CodeCase{"XXB", 77, "XXB", 365},
                      CodeCase{"XXT", 78, "XXT", 365}, CodeCase{"XAU", 79, "XAU", 360},
                      CodeCase{"AUX", 79, "XAU", 360}, CodeCase{"AUY", 79, "XAU", 360},
                      CodeCase{"XAG", 80, "XAG", 360}, CodeCase{"CNH", 9, "CNH", 365},
                      // In the ISO table but not in the list.
                      CodeCase{"MAD", 81, "MAD", 360}, CodeCase{"XXX", 81, "XXX", 360},
                      CodeCase{"zwg", 81, "ZWG", 360},
                      // Letter case does not change the currency or its conventions.
                      CodeCase{"usd", 69, "USD", 360}, CodeCase{"gbp", 17, "GBP", 365},
                      CodeCase{"Pln", 55, "PLN", 365}, CodeCase{"aux", 79, "XAU", 360},
                      // Blanks around a code are not part of it.
                      CodeCase{"GBP ", 17, "GBP", 365}, CodeCase{" USD", 69, "USD", 360},
                      CodeCase{"\tnzd\r\n", 49, "NZD", 365}, CodeCase{" MAD ", 81, "MAD", 360},
                      // A longer text is read by its first three letters, which name a listed
                      // currency with its own conventions or an ISO currency outside the list.
                      CodeCase{"usdx", 69, "USD", 360}, CodeCase{"GBPUSD", 17, "GBP", 365},
                      CodeCase{"GBP/USD", 17, "GBP", 365}, CodeCase{" plnx", 55, "PLN", 365},
                      CodeCase{"madx", 81, "MAD", 360}));

// A currency that prints as a code is the currency of that code: same number, day basis and
// forward-points factors, whatever text it was read from.
TEST_P(CurrencyRecognised, EqualsTheCurrencyOfItsPrintedCode) {
    const Currency read(GetParam().text);
    const Currency printed(read.ToString());
    EXPECT_EQ(read, printed);
    EXPECT_EQ(read.code, printed.code);
    for (const char* partner : {"USD", "JPY", "AUD", "XAU"}) {
        EXPECT_EQ(kez::forwardPointsFactor(read, Currency(partner)), kez::forwardPointsFactor(printed, Currency(partner)))
            << partner;
        EXPECT_EQ(kez::forwardPointsFactor(Currency(partner), read), kez::forwardPointsFactor(Currency(partner), printed))
            << partner;
    }
    EXPECT_EQ(kez::quotesToTwoDecimals(read), kez::quotesToTwoDecimals(printed));
}

TEST(CurrencyRecognised, NotSetIsFoundButHasNoBasis) {
    bool found = false;
    EXPECT_EQ(kez::stringToCurrencyCode("NOTSET", found), Currency::NOTSET);
    EXPECT_TRUE(found);
    found = false;
    EXPECT_EQ(kez::stringToCurrencyCode(" NOTSET ", found), Currency::NOTSET);
    EXPECT_TRUE(found);
    const Currency ccy("NOTSET");
    EXPECT_EQ(ccy.ToString(), "NOTSET");
    EXPECT_EQ(bareText([&] { ccy.BasisListIndex(); }), "Error: Ccy String does not exist in BasisList");
    EXPECT_EQ(Currency().code, Currency::NOTSET);
}

// Every listed code prints back to a text that reads as the same code.
TEST(CurrencyRecognised, ListedCodesRoundTrip) {
    for (std::int32_t code = 0; code < Currency::OTHER; ++code) {
        const Currency listed(static_cast<Currency::Code>(code));
        EXPECT_EQ(Currency(listed.ToString()).code, code) << listed.ToString();
    }
}

// ---------------------------------------------------------------------------------------------
// Texts that are not recognised.

class CurrencyUnknown : public ::testing::TestWithParam<std::string> {};

TEST_P(CurrencyUnknown, FlagClearedAndConstructorThrows) {
    bool found = true;
    EXPECT_EQ(kez::stringToCurrencyCode(GetParam(), found), Currency::NOTSET);
    EXPECT_FALSE(found);
    EXPECT_EQ(bareText([&] { Currency c(GetParam()); }), "Error: Ccy String does not exist");
}

INSTANTIATE_TEST_SUITE_P(Texts, CurrencyUnknown,
                         ::testing::Values("US", "ABC", "", "   ", " US ", "U SD", "NOTSE", "notset", "AUZ",
                                           // Listed codes outside the ISO table are matched whole.
                                           "NTWX", "AUXY", std::string("US\0D", 4)));

TEST(CurrencyUnknown, NullTextThrows) {
    EXPECT_EQ(bareText([] { Currency c(static_cast<const char*>(nullptr)); }), "Error: Ccy String does not exist");
}

// ---------------------------------------------------------------------------------------------
// Printing and basis outside the list.

TEST(CurrencyPrinting, CodesOutsideTheListPrintXXX) {
    Currency c;
    for (std::int32_t code : {-1, 83, 1000}) {
        c.code = code;
        EXPECT_EQ(c.ToString(), "XXX") << code;
    }
    c.code = Currency::OTHER;
    c.isoText[0] = '\0';
    EXPECT_EQ(c.ToString(), "XXX");
    c.code = -1;
    EXPECT_EQ(bareText([&] { c.BasisListIndex(); }), "Error: Ccy String does not exist in BasisList");
}

TEST(CurrencyPrinting, OtherKeepsItsUpperCasedLetters) {
    const Currency c("mad");
    EXPECT_EQ(c.code, Currency::OTHER);
    EXPECT_STREQ(c.isoText, "MAD");
    EXPECT_EQ(c, Currency("MAD"));
    EXPECT_NE(c, Currency("XXX"));
    EXPECT_EQ(Currency("usd"), Currency(Currency::USD));
    EXPECT_LT(Currency("MAD"), Currency("ZWG"));
    EXPECT_FALSE(Currency("MAD") < Currency("mad"));
    EXPECT_LT(Currency("USD"), Currency("MAD")); // listed codes come before OTHER
}

// ---------------------------------------------------------------------------------------------
// Forward-points factors per ordered pair.

struct PairCase {
    const char* base;
    const char* term;
    double factor;
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << '"' << c.base << "\"/\"" << c.term << '"'; }

class ForwardPointsFactor : public ::testing::TestWithParam<PairCase> {};

TEST_P(ForwardPointsFactor, OfTextsAndOfCurrencies) {
    const PairCase& c = GetParam();
    EXPECT_EQ(kez::forwardPointsFactor(c.base, c.term), c.factor);
    EXPECT_EQ(kez::forwardPointsFactor(Currency(c.base), Currency(c.term)), c.factor);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, ForwardPointsFactor,
    ::testing::Values(PairCase{"USD", "JPY", 100}, PairCase{"JPY", "USD", 1000000}, PairCase{"EUR", "USD", 10000},
                      PairCase{"USD", "EUR", 10000}, PairCase{"USD", "BRL", 1}, PairCase{"TRY", "TRY", 100},
                      PairCase{"TRY", "USD", 1000}, PairCase{"USD", "TRY", 10000}, PairCase{"USD", "CZK", 1000},
                      PairCase{"CZK", "USD", 100000}, PairCase{"USD", "KWD", 100000},
                      PairCase{"TWD", "HKD", 1000000}, PairCase{"USD", "NIR", 1}, PairCase{"USD", "NIN", 100},
                      PairCase{"PGK", "USD", 100}, PairCase{"XAU", "XAU", 100}, PairCase{"AUX", "XAU", 100},
                      // Lower case gets the pair's own factor.
                      PairCase{"usd", "jpy", 100}, PairCase{"jpy", "usd", 1000000},
                      // So do blanks around a code and a longer text read by its first letters.
                      PairCase{"GBP ", "JPY", 100}, PairCase{"JPY", " GBP", 1000000},
                      PairCase{"usdx", "JPY", 100}, PairCase{"USD", "BRLX", 1},
                      // Currencies outside the list fall under the default.
                      PairCase{"USD", "MAD", 10000}, PairCase{"NOTSET", "JPY", 10000}));

TEST(ForwardPointsFactor, UnknownTextThrows) {
    EXPECT_EQ(bareText([] { kez::forwardPointsFactor("USD", "ABC"); }), "Error: Ccy String does not exist");
}

// ---------------------------------------------------------------------------------------------
// Quote decimals.

struct DecimalsCase {
    const char* base;
    const char* term;
    std::int32_t decimals;
};

class PairQuoteDecimals : public ::testing::TestWithParam<DecimalsCase> {};

TEST_P(PairQuoteDecimals, TwoWhenEitherSideHasNoMinorUnits) {
    const DecimalsCase& c = GetParam();
    EXPECT_EQ(kez::pairQuoteDecimals(Currency(c.base), Currency(c.term)), c.decimals);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, PairQuoteDecimals,
    ::testing::Values(DecimalsCase{"USD", "JPY", 2}, DecimalsCase{"THB", "EUR", 2}, DecimalsCase{"NTH", "USD", 2},
                      DecimalsCase{"EUR", "USD", 4}, DecimalsCase{"jpy", "EUR", 2},
                      // Not in the list; ISO gives no minor units for these.
                      DecimalsCase{"USD", "XAF", 2}, DecimalsCase{"bif", "USD", 2},
                      // In the list with no minor units, but only JPY, NTH and THB quote to two.
                      DecimalsCase{"USD", "KRW", 4}, DecimalsCase{"USD", "CLP", 4},
                      DecimalsCase{"USD", "MAD", 4}, DecimalsCase{"XAG", "XAU", 4},
                      // OTHER judged by the minor units of its letters: JPY has none, EUR two.
                      DecimalsCase{"jpyx", "EUR", 2}, DecimalsCase{"EURX", "USD", 4}));

TEST(PairQuoteDecimals, OtherWithoutLettersLooksUpXXX) {
    Currency other;
    other.code = Currency::OTHER;
    // "XXX" has no minor units in the ISO table (-1), which is not 0.
    EXPECT_FALSE(kez::quotesToTwoDecimals(other));
}

// ---------------------------------------------------------------------------------------------
// The ISO table.

TEST(IsoCurrencyTable, SortedWithTheStatedMinorUnits) {
    for (std::size_t i = 1; i < kez::IsoCurrencyTable.size(); ++i)
        EXPECT_LT(std::strcmp(kez::IsoCurrencyTable[i - 1].code, kez::IsoCurrencyTable[i].code), 0) << i;
    struct Expect {
        const char* code;
        std::int32_t numeric;
        std::int32_t minor;
    };
    for (const Expect& e : {Expect{"USD", 840, 2}, Expect{"JPY", 392, 0}, Expect{"BHD", 48, 3}, Expect{"CLF", 990, 4},
                            Expect{"XAU", 959, -1}, Expect{"CNH", 0, 2}, Expect{"HRK", 191, 2}, Expect{"LTL", 440, 2},
                            Expect{"LVL", 428, 2}, Expect{"VEF", 937, 2}, Expect{"XAD", 396, 2}, Expect{"AED", 784, 2},
                            Expect{"ZWG", 924, 2}}) {
        const kez::IsoCurrency* row = kez::findIsoCurrency(e.code);
        ASSERT_NE(row, nullptr) << e.code;
        EXPECT_STREQ(row->code, e.code);
        EXPECT_EQ(row->numeric, e.numeric) << e.code;
        EXPECT_EQ(row->minorUnits, e.minor) << e.code;
    }
}

TEST(IsoCurrencyTable, FindsByFirstThreeLettersInAnyCase) {
    EXPECT_STREQ(kez::findIsoCurrency("eurx")->code, "EUR");
    EXPECT_EQ(kez::findIsoCurrency(""), nullptr);
    EXPECT_EQ(kez::findIsoCurrency("EU"), nullptr);
    EXPECT_EQ(kez::findIsoCurrency("AAA"), nullptr);
    EXPECT_EQ(kez::findIsoCurrency("ZZZ"), nullptr);
}

} // namespace

}  // namespace currency_test
}  // namespace
