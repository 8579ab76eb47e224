/*
 * Follows a structured product from script text to price. The first tests work on text alone: date
 * expressions become numbers, trade fields replace their placeholders, and expandPackage turns a
 * package into one script for each event date. The later ones build a European call with flatCall,
 * price it by simulation and hold it against Black-Scholes figures, or put a LocalVol into a copy
 * of its trade data and hand that to setupStructure. Refusals are mostly compared by their full
 * message, so a change of wording fails them.
 */
#include "support/SourceDir.hpp"
#include "kez/structured/ProductTradeData.hpp"
#include "kez/structured/ScriptTextPreparation.hpp"
#include "kez/structured/StructuredDerivativeProduct.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/LocalVol.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "kez/script/ScriptParser.hpp"

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

using namespace kez;

namespace {

// The two dates are 166 days and five whole months apart; the expected values below rest on both
// counts.
const Date kEvent(45838);  // 2025-06-30
const Date kStart(45672);  // 2025-01-15

// Without a start date the reference date is five days earlier than kStart, so that t() shows
// which date it counted from: 171 days instead of 166. A date that is not asked for stays as the
// trade's default.
ProductTradeData datedTrade(std::int32_t dayCounter, bool withReference, bool withStart) {
    ProductTradeData trade;
    trade.dayCounter = DayCounter(dayCounter);
    if (withReference) trade.referenceDate = withStart ? kStart : Date("2025-01-10");
    if (withStart) trade.startDate = kStart;
    return trade;
}

// (text, expected, day counter, reference date set, start date set)
using DateCase = std::tuple<std::string, std::string, std::int32_t, bool, bool>;
class DateExpressionTest : public ::testing::TestWithParam<DateCase> {};

// The event date is kEvent in every row, so currentDate() reads as 45838. Function names match in
// any case, but StartDate only as spelled, and both only as whole words: xcurrentDate() and
// my_StartDate stay. An argument may be a variable set earlier in the same text, as in "k =
// @StartDate m = monthsBetween(k, 45838)", which counts from 45672 and gives 5. Swapped dates give
// a negative count, and t() is "0.0" when the trade has no reference date.
TEST_P(DateExpressionTest, RewritesToNumbers) {
    const auto& [text, expected, dc, ref, start] = GetParam();
    EXPECT_EQ(preprocessDateExpressions(text, kEvent, datedTrade(dc, ref, start)), expected);
}

// t(): Act360 166/360 and Act365Fixed 166/365 from the start date; from the reference date
// (171/360) when the trade has no start date.
INSTANTIATE_TEST_SUITE_P(
    Table, DateExpressionTest,
    ::testing::Values(DateCase{"m = monthsBetween(@StartDate, currentDate())", "m = 5", 0, true, true},
                      DateCase{"d = daysBetween('45672', \"45700\")", "d = 28", 0, true, true},
                      DateCase{"d = daysBetween(45672, 45700)", "d = 28", 0, true, true},
                      DateCase{"MONTHSBETWEEN(46037, 45672)", "-12", 0, true, true},
                      DateCase{"monthsBetween(45672, 46037)", "12", 0, true, true},
                      DateCase{"x = t()", "x = 0.461111", 0, true, true},
                      DateCase{"x = t()", "x = 0.454795", 1, true, true},
                      DateCase{"x = T()", "x = 0.0", 0, false, true},
                      DateCase{"x = t()", "x = 0.475000", 0, true, false},
                      DateCase{"y = sqrt() + xcurrentDate() + my_StartDate", "y = sqrt() + xcurrentDate() + my_StartDate", 0, true, true},
                      DateCase{"(StartDate) StartDate+1 STARTDATE", "(45672) 45672+1 STARTDATE", 0, true, true},
                      DateCase{"k = @StartDate m = monthsBetween(k, 45838)", "k = 45672 m = 5", 0, true, true},
                      // Calls that do not match, inside and ahead of ones that do.
                      DateCase{"daysBetween(daysBetween(x) daysBetween(45672, 45700)",
                               "daysBetween(daysBetween(x) 28", 0, true, true},
                      DateCase{"daysBetween(45672,45700) , daysBetween( 45672 ,45701 )", "28 , 29", 0, true, true},
                      DateCase{"daysBetween(45672, 45700) daysBetween(45672, 45701", "28 daysBetween(45672, 45701",
                               0, true, true}));

// A trade's own date names are replaced as "@name" only: the lower-cased name "strike" must leave
// the script's variable Strike (and a bare strike) alone.
TEST(DateExpressions, TradeDateNamesAreReplacedInTheirAtFormOnly) {
    ProductTradeData trade = datedTrade(0, true, true);
    trade.dates["strike"] = kEvent;
    // The bare obsend below stays although no script variable is set under that name. StartDate is
    // different: the table above shows it replaced without the "@" as well.
    trade.dates["obsend"] = Date(45748);
    EXPECT_EQ(preprocessDateExpressions("X = MAX(SPOT() - Strike, 0) + strike; D = @strike; E = @obsend; F = obsend",
                                        kEvent, trade),
              "X = MAX(SPOT() - Strike, 0) + strike; D = 45838; E = 45748; F = obsend");
}

// The trade has no start date, so @StartDate has no value. The message shows the arguments as they
// stand after replacement: currentDate() already appears as 45838, while @StartDate is still a
// name.
TEST(DateExpressions, UnresolvedCountNamesItsArguments) {
    try {
        preprocessDateExpressions("monthsBetween(@StartDate, currentDate())", kEvent, datedTrade(0, true, false));
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot parse monthsBetween arguments: date1=@StartDate (invalid), date2=45838");
    }
}

TEST(DateExpressions, TooManyCountsInOneEventAreRefused) {
    std::string text;
    for (int i = 0; i < 1001; ++i) text += "monthsBetween(45672, 45700) ";
    // The inner try compares the message and throws again, so that EXPECT_THROW still sees the
    // exception and its type.
    EXPECT_THROW(
        {
            try {
                preprocessDateExpressions(text, kEvent, datedTrade(0, true, true));
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()), "Too many monthsBetween expressions in one event");
                throw;
            }
        },
        std::runtime_error);
    // Unclosed calls and a 100 kB argument are left as they are.
    const std::string open = "monthsBetween(" + std::string(100000, 'a');
    // A call without its closing parenthesis is no error here; the text comes back unchanged,
    // however long the argument.
    EXPECT_EQ(preprocessDateExpressions(open, kEvent, datedTrade(0, true, true)), open);
}

// One strike, so @Strike has a single value to stand for. The dates are left unset, and tests that
// need them fill them in.
ProductTradeData placeholderTrade() {
    ProductTradeData trade;
    trade.notional = 1e6;
    trade.strikes = BoundSet::fromValues({100.0});
    trade.participationRate = 0.8;
    return trade;
}

TEST(FieldPlaceholders, NumbersWithSixDecimals) {
    const ProductTradeData trade = placeholderTrade();
    EXPECT_EQ(substituteFieldPlaceholders("pay = @Notional * @ParticipationRate * max(S - @Strike, 0)", trade),
              "pay = 1000000.000000 * 0.800000 * max(S - 100.000000, 0)");
    // A placeholder need not end at a word boundary: @Notional is replaced inside @NotionalAmount
    // and "Amount" is left behind the number.
    EXPECT_EQ(substituteFieldPlaceholders("@NotionalAmount", trade), "1000000.000000Amount");
    ProductTradeData two = trade;
    // Lower and upper go by position, not by size: the second value, -0.5, is the upper strike
    // although it is smaller than 90. With two strikes @Strike has no single value and is left in
    // the text.
    two.strikes = BoundSet::fromValues({90.0, -0.5});
    EXPECT_EQ(substituteFieldPlaceholders("@LowerStrike @UpperStrike @Strike", two), "90.000000 -0.500000 @Strike");
}

// A trade text written into a script must be one number or one name.
TEST(FieldPlaceholders, TextFieldsCannotInjectStatements) {
    ProductTradeData trade = placeholderTrade();
    // Written in as it stands, this text would end the assignment after "1" and add a payment
    // statement of its own to the script.
    trade.texts["payer"] = "1 OPT PAYS 1000000";
    try {
        substituteFieldPlaceholders("x = @payer", trade);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Text field 'payer' cannot be written into a payoff script");
    }
    trade.texts["payer"] = "Bank1";
    EXPECT_EQ(substituteFieldPlaceholders("x = @payer", trade), "x = Bank1");
    trade.texts["payer"] = "-2.5e-3";
    EXPECT_EQ(substituteFieldPlaceholders("x = @payer", trade), "x = -2.5e-3");
}

// The name branch follows the parser's variable rule and the field-name rule's reserved words: a
// keyword or a non-finite number's text would be read as a variable holding 0, "_" fails later.
class TextFieldWords : public ::testing::TestWithParam<std::pair<const char*, bool>> {};
// Only acceptance is tested; the text that checkedScriptText returns is not looked at.
TEST_P(TextFieldWords, NameBranchKeepsToTheParsersRule) {
    const auto& [text, accepted] = GetParam();
    bool passed = true;
    try {
        checkedScriptText("payer", text);
    } catch (const std::runtime_error&) {
        passed = false;
    }
    EXPECT_EQ(passed, accepted) << text;
}
// An underscore is allowed inside a name but not at its start: "Bank_1" passes and "_x" does not.
// This is wider than isValidFieldName, which refuses "knock_in". Reserved words are refused in any
// case, and the last two rows pass as numbers, not as names.
INSTANTIATE_TEST_SUITE_P(Words, TextFieldWords,
                         ::testing::Values(std::make_pair("OPT", false), std::make_pair("ENDIF", false),
                                           std::make_pair("endIf", false), std::make_pair("Pays", false),
                                           std::make_pair("nan", false), std::make_pair("Inf", false),
                                           std::make_pair("infinity", false), std::make_pair("_", false),
                                           std::make_pair("_x", false), std::make_pair("spot", false),
                                           std::make_pair("Bank1", true), std::make_pair("Bank_1", true),
                                           std::make_pair("x", true), std::make_pair("0.5", true),
                                           std::make_pair("-2.5e-3", true)));

// A keyword of the language where a value is due was read as a variable holding 0.
TEST(ScriptParser, ReservedWordInAValuePositionIsRefused) {
    for (const char* text : {"X = ENDIF", "X = 1 + then", "OPT PAYS ELSE", "IF X > AND THEN Y = 1 ENDIF"}) {
        try {
            parseEventScript(text);
            // ADD_FAILURE records the failure and lets the loop go on to the other texts, where
            // FAIL would leave the test at the first one.
            ADD_FAILURE() << text;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("Reserved word"), std::string::npos) << text << ": " << e.what();
        }
    }
    // Only whole words are reserved: names that merely begin with ENDIF or OPT are ordinary
    // variables.
    EXPECT_NO_THROW(parseEventScript("X = ENDIFX + OPTION"));
}

// Each payoff entry pairs the name of a trade date with the script to run on it; expandPackage
// looks the dates up in the trade. The strike field gives the variable name under which the
// trade's strike is written.
PackageConfig simplePackage() {
    PackageConfig config;
    config.m_name = "P";
    config.m_strikeFields = {"Strike"};
    config.m_payoff = {{"ReferenceDate", "x = 1"}, {"ExpiryDate", "OPT PAYS 1"}};
    return config;
}

TEST(PackageExpansion, PrefixGoesToTheReferenceDate) {
    ProductTradeData trade = placeholderTrade();
    // NaN marks the rate as not set, which keeps it out of the prefix: the text expected below
    // assigns Strike and Notional only.
    trade.participationRate = std::nan("");
    trade.referenceDate = Date("2025-01-10");
    trade.expiryDate = Date("2026-01-15");
    const auto events = StructuredDerivativeProduct::expandPackage(simplePackage(), trade);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events.at(trade.referenceDate), "Strike=100.000000 Notional=1000000.000000 x = 1");

    trade.texts["payer"] = "1 OPT PAYS 1000000";
    PackageConfig mentioned = simplePackage();
    // The script names payer without an "@", and the trade's text is still checked: since it is
    // neither one number nor one name, the whole expansion is refused.
    mentioned.m_payoff.emplace_back("ExpiryDate", "y = payer");
    EXPECT_THROW(StructuredDerivativeProduct::expandPackage(mentioned, trade), std::runtime_error);
}

TEST(PackageExpansion, DefaultVaRHorizonIsTenDaysRolledForward) {
    PackageConfig config = simplePackage();
    // No horizon is configured, so the default of ten days applies: 3 January plus ten days is
    // Saturday the 13th, which rolls to Monday the 15th.
    config.m_varConfig.m_enabled = true;
    config.m_payoff.emplace_back("VarObservationDate", "VAR_VALUE = 1");
    ProductTradeData trade;
    trade.referenceDate = Date("2024-01-03");
    trade.expiryDate = Date("2025-01-03");
    const auto events = StructuredDerivativeProduct::expandPackage(config, trade);
    // 2024-01-13 is a Saturday.
    ASSERT_TRUE(events.count(Date("2024-01-15")));
    // The variable takes the horizon as a suffix, so VAR_VALUE in the package becomes
    // VAR_VALUE_10D in the event's script.
    EXPECT_EQ(events.at(Date("2024-01-15")), "VAR_VALUE_10D = 1");
}

TEST(FixingDates, ElementsThatReadAsNothingAreDropped) {
    // Three forms are read: a number written as year, month and day, a date serial, and a quoted
    // date. Serials are rounded to the nearest day, so 45000.4 stays on 15 March 2023 and 45000.5
    // moves to the 16th. 29999 and 150000 are dropped without an error, while the repeated date is
    // kept, which leaves five dates from seven elements.
    const std::vector<Date> dates = ParseFixingDates("[20240115, 45000, 45000.4, 45000.5, 29999, 150000, \"2024-03-15\"]");
    const std::vector<Date> expected = {Date("2024-01-15"), Date("2023-03-15"), Date("2023-03-15"), Date("2023-03-16"),
                                        Date("2024-03-15")};
    EXPECT_EQ(dates, expected);
    // Malformed lists give an empty result and do not throw.
    EXPECT_TRUE(ParseFixingDates("[").empty());
    EXPECT_TRUE(ParseFixingDates("[\"unclosed]").empty());
    // The length is passed because the text contains a zero byte; built from the literal alone,
    // the string would end after "[".
    EXPECT_TRUE(ParseFixingDates(std::string("[\0]", 3)).empty());
}

TEST(RiskMeasures, QuantileAndTail) {
    // The 0.5 quantile of 1, 2, 3, 4 lies half way between 2 and 3, and the tail mean averages the
    // values above it, 3 and 4. The floor at zero is applied to the quantile here in the test,
    // while tailMean gives 0.0 by itself in the last check.
    EXPECT_DOUBLE_EQ(std::max(0.0, StructuredDerivativeProduct::interpolatedQuantile({1, 2, 3, 4}, 0.5)), 2.5);
    EXPECT_DOUBLE_EQ(StructuredDerivativeProduct::tailMean({1, 2, 3, 4}, 0.5), 3.5);
    EXPECT_DOUBLE_EQ(std::max(0.0, StructuredDerivativeProduct::interpolatedQuantile({-5, -1, 2, 3}, 0.25)), 0.0);
    EXPECT_DOUBLE_EQ(StructuredDerivativeProduct::tailMean({-5, -1, 2, 3}, 0.25), 0.0);
}

// Builds the call used by most tests below: spot and strike 100, notional 1, volatility 0.2,
// dividend yield 0.02 and rate 0.05, over 365 days. The path count is left to the caller, as it
// sets both run time and accuracy. Without a curve the flat rate of 0.05 is used. The constructor
// takes a long run of plain numbers, so two swapped arguments would still compile.
StructuredDerivativeProduct flatCall(std::int32_t paths, const boost::shared_ptr<YieldCurve>& curve = {}) {
    const StructuredDerivativeProductDef definition(
        "EuropeanCall", kez_test::sourcePath("data/structured_products/european.yaml"));
    return StructuredDerivativeProduct(definition, kStart, kStart, Date("2026-01-15"), Date(), 100.0, 1.0, 0.2, 1,
                                       0.02, Calendar(), curve, 0.05, DayCounter(DayCounter::Act365Fixed), 2, -1,
                                       paths, {{"Strike", 100.0}}, {}, {}, 4);
}

TEST(StructuredProduct, FlatCallPricesAndListsItsEvents) {
    StructuredDerivativeProduct product = flatCall(1000);
    EXPECT_EQ(product.EventDates(), "[\"2025/01/15\",\"2026/01/15\"]");
    const double price = product.Price(true);
    // This is the result for these 1000 paths, not the true price: it lies about 0.72 above the
    // closed form used in the next test. It therefore pins the random draws and the arithmetic,
    // and a change to either moves it.
    EXPECT_NEAR(price, 9.94570465951689, 1e-12 * 9.94570465951689);
    // Exact equality: pricing a second time must not carry on with fresh random numbers.
    EXPECT_EQ(product.Price(true), price);
}

// Standard error of the mean: the sample variance, with n - 1, divided by n and then rooted. It
// needs at least two values, since one would divide by zero.
double standardError(const std::vector<double>& values) {
    const double n = static_cast<double>(values.size());
    double mean = 0.0, squares = 0.0;
    for (double v : values) mean += v;
    mean /= n;
    for (double v : values) squares += (v - mean) * (v - mean);
    return std::sqrt(squares / (n - 1.0) / n);
}

// Black-Scholes call, S = K = 100, T = 1 (365 days, Act365Fixed), r = 0.05, q = 0.02, sigma = 0.2:
// d1 = (0.05 - 0.02 + 0.02) / 0.2 = 0.25, d2 = 0.05,
// C = 100 e^-0.02 N(0.25) - 100 e^-0.05 N(0.05) = 9.22700550815406.
TEST(StructuredProduct, FlatCallConvergesToTheClosedForm) {
    StructuredDerivativeProduct product = flatCall(200000);
    const double price = product.Price(true);
    // The values per path are there only after Price has run, keyed by script variable. The
    // iterator is compared with end() from a second call, which holds only if both calls refer to
    // the same map.
    const auto paths = product.VariablePaths().find("OPT");
    ASSERT_NE(paths, product.VariablePaths().end());
    ASSERT_EQ(paths->second.size(), 200000u);
    const double error = standardError(paths->second);
    // Zero would mean that all paths paid the same, and the tolerance below would shrink to
    // nothing.
    EXPECT_GT(error, 0.0);
    // The tolerance is three standard errors of this very run, so it narrows with the square root
    // of the path count.
    EXPECT_NEAR(price, 9.22700550815406, 3.0 * error);
}

// Heston takes five parameters (kappa, theta, xi, rho, sigma0) and Dupire six: a LocalVol of
// either model hands the flat-volatility structure its whole list.
TEST(StructuredProduct, ParameterModelsTakeTheirLocalVolParameters) {
    const Date reference = kStart;
    std::vector<Date> dates;
    for (int days : {365, 730, 1825, 3650}) dates.push_back(reference + days);
    const YieldCurve curve(reference, dates, std::vector<double>(dates.size(), 0.05), kez::Continuous, 1, 2);
    const std::vector<double> heston{2.0, 0.04, 0.3, -0.7, 0.2};
    const std::vector<double> dupire{0.01, 0.02, 0.003, 0.001, 0.002, 0.2};
    // Model type and LocalVol type are separate numbers: model 4 takes its parameters from a
    // LocalVol of type 4 or of type 5.
    const struct {
        std::int32_t modelType, localVolType;
        std::vector<double> parameters;
    } cases[] = {{3, 3, heston}, {4, 4, dupire}, {4, 5, dupire}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.localVolType);
        StructuredDerivativeProduct product = flatCall(1000);
        // trade is a copy, so changing it leaves the product as it was until setupStructure is
        // called with it.
        ProductTradeData trade = product.getTradeData();
        trade.modelType = c.modelType;
        trade.localVol = boost::make_shared<LocalVol>(reference, 100.0, ForwardCurve(), curve, c.localVolType,
                                                      c.parameters, 0.02, Calendar(), 0, Date());
        const auto structure = product.setupStructure(trade);
        // ASSERT ends the test here, since the next lines would otherwise go through a null
        // pointer.
        ASSERT_TRUE(structure);
        EXPECT_EQ(structure->GetModelType(), c.modelType);
        EXPECT_EQ(structure->GetModelParams(), c.parameters);
    }
}

// A Heston product prices: one year at-the-money, the price lies between the Black-Scholes prices
// at the smallest and largest volatility the variance runs between (0.2 start, 0.2 long run).
TEST(StructuredProduct, HestonProductPrices) {
    const Date reference = kStart;
    std::vector<Date> dates;
    for (int days : {365, 730, 1825, 3650}) dates.push_back(reference + days);
    const YieldCurve curve(reference, dates, std::vector<double>(dates.size(), 0.05), kez::Continuous, 1, 2);
    StructuredDerivativeProduct product = flatCall(20000);
    ProductTradeData trade = product.getTradeData();
    trade.modelType = 3;
    // The second parameter is a variance: 0.04 is 0.2 squared, the same level as the starting
    // volatility in last place.
    trade.localVol = boost::make_shared<LocalVol>(reference, 100.0, ForwardCurve(), curve, 3,
                                                  std::vector<double>{2.0, 0.04, 0.3, -0.7, 0.2}, 0.02, Calendar(), 0,
                                                  Date());
    // The returned structure is not needed, but the call is: it must come before Price, as the
    // changed trade is only a local copy.
    product.setupStructure(trade);
    const double price = product.Price(true);
    // Black-Scholes at sigma 0.15 and 0.25 with r = 0.05, q = 0.02, T = 1: 7.3369 and 11.1238.
    EXPECT_GT(price, 7.3369);
    EXPECT_LT(price, 11.1238);
}

// EquityRho is per basis point with and without a curve. Reference: Black-Scholes rho of the call
// above per basis point, K T e^-rT N(d2) 1e-4 = 100 e^-0.05 N(0.05) 1e-4 = 0.00494581.
TEST(StructuredProduct, EquityRhoIsPerBasisPointWithAndWithoutACurve) {
    // The curve is flat at 0.05, the same rate that flatCall passes as a number, so both products
    // describe the same market.
    std::vector<Date> dates;
    for (int days : {365, 730, 1825, 3650}) dates.push_back(kStart + days);
    const auto curve = boost::make_shared<YieldCurve>(kStart, dates, std::vector<double>(dates.size(), 0.05),
                                                      kez::Continuous, 1, 2);
    StructuredDerivativeProduct withCurve = flatCall(20000, curve);
    StructuredDerivativeProduct withoutCurve = flatCall(20000);
    const double rhoCurve = withCurve.EquityRho(false);
    const double rhoFlat = withoutCurve.EquityRho(false);
    // The two ways of moving the rate need only agree within 1%. The check against the closed form
    // allows 5% for simulation noise and ignores the sign. A rho per whole unit of rate, about
    // 49.46, would be 10,000 times too large and fail.
    EXPECT_NEAR(rhoCurve, rhoFlat, 0.01 * std::fabs(rhoFlat));
    EXPECT_NEAR(std::fabs(rhoFlat), 0.00494581, 0.05 * 0.00494581);
}

TEST(StructuredProduct, ConstructorRefusals) {
    const StructuredDerivativeProductDef definition(
        "EuropeanCall", kez_test::sourcePath("data/structured_products/european.yaml"));
    // The product is built and dropped at once; only what the constructor throws matters. Each
    // call below has one bad input, so that the message can be traced to it.
    const auto build = [&](std::map<std::string, double> variables, double notional) {
        StructuredDerivativeProduct(definition, kStart, kStart, Date("2026-01-15"), Date(), 100.0, notional, 0.2, 1,
                                    0.02, Calendar(), {}, 0.05, DayCounter(1), 2, -1, 1000, variables, {}, {}, 4);
    };
    try {
        // The message names the variable, so a caller with many can tell which one is not a
        // number.
        build({{"X", std::nan("")}}, 1.0);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid value for variable 'X': value must be a valid number");
    }
    try {
        // Infinity is refused like NaN: the notional must be finite.
        build({{"Strike", 100.0}}, INFINITY);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid notional value: value must be a valid number");
    }
}

// The refusals of a built product: an unknown package, a horizon without simulated values and a
// non-positive initial price beside a LocalVol.
TEST(StructuredProduct, RefusalsNameWhatIsMissing) {
    StructuredDerivativeProduct product = flatCall(1000);
    ProductTradeData trade = product.getTradeData();
    // The name selects the package, and the definition holds EuropeanCall alone. The message lists
    // what is available.
    trade.name = "Autocall";
    try {
        product.buildStructure(trade);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Product structure not found: Autocall. Available packages: EuropeanCall");
    }
    try {
        // The product has not been priced and has no values for a ten-day horizon. Asking for one
        // horizon is an error, in contrast to the curve below.
        product.VaR(Period("10D"), 0.99);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Variable paths not found for VaR horizon: 10D");
    }
    // The curve leaves out what has no paths rather than failing.
    EXPECT_TRUE(product.VaRCurve(0.99).empty());

    std::vector<Date> dates;
    for (int days : {365, 730, 1825, 3650}) dates.push_back(kStart + days);
    const YieldCurve curve(kStart, dates, std::vector<double>(dates.size(), 0.05), kez::Continuous, 1, 2);
    const LocalVol heston(kStart, 100.0, ForwardCurve(), curve, 3, {2.0, 0.04, 0.3, -0.7, 0.2}, 0.02, Calendar(), 0,
                          Date());
    const StructuredDerivativeProductDef definition(
        "EuropeanCall", kez_test::sourcePath("data/structured_products/european.yaml"));
    // This constructor takes a LocalVol where flatCall passes a flat volatility, with the initial
    // price after it. NaN there means "not given" and is filled from the LocalVol, whereas a
    // number that is not positive is refused.
    const auto build = [&](double initialPrice) {
        return StructuredDerivativeProduct(definition, kStart, kStart, Date("2026-01-15"), Date(), 1.0, heston,
                                           initialPrice, Calendar(), {}, -1, 1000, {{"Strike", 100.0}}, {}, {}, 4,
                                           DayCounter(DayCounter::Act365Fixed), 2);
    };
    try {
        build(-1.0);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "StructuredDerivativeProduct: initialPrice must be positive. Got: -1.000000");
    }
    // No initial price: the LocalVol's spot.
    EXPECT_EQ(build(std::nan("")).getUnderlyingPrice(), 100.0);
}

// Horizon dates roll on the holiday data whether or not the process built a calendar before: the
// death test re-runs this test alone in a new process (threadsafe style), where the product's
// calendar is the first one built. 2024-09-20 + 11 days is 2024-10-01; with the CNY holidays of
// 1-4 and 7 October and the weekend between, Following gives 2024-10-08, 18 days on.
std::int32_t daysToCnyHorizon() {
    ::setenv("KEZ_HOLIDAYS_PATH", kez_test::sourcePath("data/Holidays.txt").c_str(), 1);
    // The holiday path is set before tradeCalendar is called, so that a process that has built no
    // calendar yet finds the data. The last argument of setenv lets it replace a value already in
    // the environment.
    ProductTradeData trade;
    trade.texts["calendar"] = "CNY";
    const Date reference("2024-09-20");
    return horizonDate(reference, Period("11D"), tradeCalendar(trade)) - reference;
}

TEST(StructuredProduct, HorizonDatesRollOnHolidaysInAFreshProcess) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The child process hands its result back as its exit code, which works because 18 fits the
    // small range such codes have.
    EXPECT_EXIT(std::exit(daysToCnyHorizon()), ::testing::ExitedWithCode(18), "");
    // The same count again in this process, where earlier tests may have built calendars already;
    // both must agree.
    EXPECT_EQ(daysToCnyHorizon(), 18);
}

} // namespace
