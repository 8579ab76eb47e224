/*
 * Checks how curves and volatility surfaces are read from JSON, written, and read back. Small
 * documents pin defaults, key forms and refusals, and round trips compare answers bit for bit or
 * against worked numbers. Text can be made through a JSON value or straight from the object, and a
 * group of tests holds both ways to the same bytes and the same errors. Credit and bond spread
 * curves are read onto a copy of an existing object, which the helpers build first. The last test
 * mutates valid documents and accepts either a result or an exception from each reader.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bonds/CreditFixtures.hpp"
#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/marketdata/MarketObjectJson.hpp"
#include "kez/marketdata/MarketObjectJsonDetail.hpp"
#include "kez/math/XMatrix.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/LocalVol.hpp"
#include "kez/vol/VolSurface.hpp"

namespace {
namespace market_object_json_test {

using nlohmann::json;


// The bare-text refusals of the interpolation choice, as a text.
template <typename F>
std::string refusal(F&& f) {
    // Some refusals are thrown as bare string literals, which are not std::exception and need
    // their own handler. An empty result means that nothing was thrown, so comparing with ""
    // checks that a call succeeds.
    try {
        f();
    } catch (const char* text) {
        return text;
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Parsing and reading happen in one call, so a refusal seen through this helper may come from
// either step.
kez::YieldCurve readCurve(const std::string& text) {
    kez::YieldCurve curve;
    kez::from_json(kez::parseMarketObjectJson(text), curve);
    return curve;
}

TEST(MarketObjectJson, YieldCurveCurrencyIsTheLabelBeforeItsFirstUnderscore) {
    // The three labels cover one underscore, none (the currency is then empty) and two, where the
    // text is cut at the first.
    for (const auto& [label, currency] : std::vector<std::pair<std::string, std::string>>{
             {"CNY_ZERO", "CNY"}, {"EURIBOR", ""}, {"USD_SOFR_OIS", "USD"}}) {
        kez::YieldCurve curve;
        curve.m_label = label;
        EXPECT_EQ(json(curve)["currency"], currency) << label;
    }
}

TEST(MarketObjectJson, PointsStopAtTheShorterOfDatesAndVariables) {
    // Such a document is refused by the reader (its interpolator would hold nodes without values), so
    // the curve is built here; the writer still stops its points at the shorter list.
    EXPECT_NE(refusal([] {
                  readCurve(R"({"m_dates":["2025-01-02","2025-07-02","2026-01-02"],"m_times":[0,0.5,1],)"
                            R"("m_variables":[0.01,0.02]})");
              }).find("\"m_variables\" holds 2 values where \"m_times\" holds 3"),
              std::string::npos);
    kez::YieldCurve curve = readCurve(R"({"m_dates":["2025-01-02","2025-07-02","2026-01-02"]})");
    // Setting the members directly goes round the reader's length check, the only way here to get
    // three times with two values.
    curve.m_times = {0.0, 0.5, 1.0};
    curve.m_variables = {0.01, 0.02};
    const json written = json(curve);
    // Three dates and two values give two points, while the plain date list below is still written
    // in full.
    ASSERT_EQ(written["points"].size(), 2u);
    EXPECT_EQ(written["points"][1]["date"], "2025-07-02");
    EXPECT_EQ(written["points"][1]["rate"], 0.02);
    EXPECT_EQ(written["m_dates"].size(), 3u);
}

TEST(MarketObjectJson, EmptyDocumentReadsTheDefaults) {
    const kez::YieldCurve curve = readCurve("{}");
    EXPECT_TRUE(curve.m_referenceDate.IsNull());
    EXPECT_TRUE(curve.m_dates.empty() && curve.m_times.empty() && curve.m_variables.empty());
    // These numbers are what a document gets when it leaves the keys out; changing a default
    // changes the meaning of such documents.
    EXPECT_EQ(curve.m_interpolatedVariable, 0);
    EXPECT_EQ(curve.m_interpolationMethod, 2);
    EXPECT_EQ(static_cast<int>(curve.m_dayCounter.convention()), 0);
    EXPECT_EQ(curve.m_label, "");
}

TEST(MarketObjectJson, InterpolatedVariableOutsideTheCodesReadsZero) {
    // An unknown variable code falls back to 0, whereas -1 is a code of its own and survives. The
    // method is treated differently: an unavailable one is refused.
    EXPECT_EQ(readCurve(R"({"m_interpolatedVariable":35})").m_interpolatedVariable, 0);
    EXPECT_EQ(readCurve(R"({"m_interpolatedVariable":-1})").m_interpolatedVariable, -1);
    EXPECT_EQ(refusal([] { readCurve(R"({"m_interpolationMethod":5})"); }),
              "Lagrange polynomials is not available");
}

TEST(MarketObjectJson, SwapCurveChecksItsTag) {
    kez::SwapCurve swap;
    const json bond = json::parse(R"({"type":"BOND"})");
    EXPECT_EQ(refusal([&] { kez::from_json(bond, swap); }), "Expected SWAP curve type, got: BOND");
    // A missing tag is accepted; only a tag that names another type is refused.
    EXPECT_EQ(refusal([&] { kez::from_json(json::object(), swap); }), "");
}

// 1 / (1 + 0.03 x 181 / 365) = 0.985341360041033 (181 days from 2025-01-02 to 2025-07-02).
TEST(MarketObjectJson, FlatSimpleCurveAnswersTheSameFactorsAfterARoundTrip) {
    const kez::YieldCurve curve = readCurve(
        R"({"m_referenceDate":"2025-01-02","m_dates":["2025-01-02","2026-01-02","2027-01-02"],
            "m_times":[0,1,2],"m_variables":[0.03,0.03,0.03],"m_dayCounter":1})");
    const kez::Date date("2025-07-02");
    EXPECT_NEAR(curve.DiscountFactor(date), 0.985341360041033, 1e-15);
    const kez::YieldCurve back = readCurve(kez::marketObjectJsonText(json(curve)));
    // The dates run from 30 days before the reference date to well past the last pillar at day
    // 730, so both ends outside the pillars are compared too. Equality is exact because the text
    // keeps every bit of a double.
    for (int days = -30; days < 1200; days += 7) {
        const kez::Date d(curve.m_referenceDate.SerialNumber() + days);
        EXPECT_EQ(back.DiscountFactor(d), curve.DiscountFactor(d)) << days;
    }
}

// The reader makes the constructors' checks on the pillars it stores; the refused curves would
// answer NaN (the logarithm of a non-positive value) or plausible wrong values.
TEST(MarketObjectJson, YieldCurveReaderRefusesWhatTheConstructorsRefuse) {
    // Only the members that vary are kept here; each is pasted behind the shared dates to make a
    // whole document.
    struct Case {
        const char* members;
        const char* expected; // "" when the curve is read
    };
    // Ends in a comma because the case's members follow directly. The refusals name a pillar by
    // its date, so changing these dates changes the expected messages.
    const std::string dates = R"("m_referenceDate":"2025-01-02","m_dates":["2025-01-02","2026-01-02","2027-01-04"],)";
    // What counts as bad depends on the variable. Negative rates are refused under log-linear
    // interpolation, negative discount factors under code 2, and under code 0 a rate of -1 over
    // one year gives 1 + (-1 x 1) = 0, which has no reciprocal. Equal times are refused as well.
    // Two readable cases make sure that log-linear itself is not turned away.
    for (const Case& c : {
             Case{R"("m_times":[0,1,2],"m_variables":[-0.005,-0.004,0.01],"m_interpolatedVariable":1,
                     "m_interpolationMethod":4)", "log-linear interpolation needs positive rates; the rate at 2025-01-02 is -0.005"},
             Case{R"("m_times":[0,1,2],"m_variables":[0.01,0,0.01],"m_interpolationMethod":4)",
                  "log-linear interpolation needs positive rates; the rate at 2026-01-02 is 0"},
             Case{R"("m_times":[0,1,2],"m_variables":[0.01,0.02,0.03],"m_interpolatedVariable":1,
                     "m_interpolationMethod":4)", ""},
             Case{R"("m_times":[0,1,2],"m_variables":[1,0.97,-0.5],"m_interpolatedVariable":2,
                     "m_interpolationMethod":4)", "the discount factor at 2027-01-04 is -0.5"},
             Case{R"("m_times":[0,1,2],"m_variables":[1,0.97,0.9],"m_interpolatedVariable":2,
                     "m_interpolationMethod":4)", ""},
             Case{R"("m_times":[0,1,2],"m_variables":[0.01,-1,0.01],"m_interpolatedVariable":0)",
                  "the zero rate -1 to 2026-01-02 gives no positive discount factor"},
             Case{R"("m_times":[0,1,2],"m_variables":[0.01,0.01,-1.5],"m_interpolatedVariable":-1)",
                  "the zero rate -1.5 to 2027-01-04 gives no positive discount factor"},
             Case{R"("m_times":[0,1,1],"m_variables":[0.01,0.01,0.01])", "pillar times must be strictly increasing"},
         }) {
        const std::string text = "{" + dates + c.members + "}";
        const std::string message = refusal([&] { readCurve(text); });
        // Full equality for a curve that must be read, a search for the rest: the message may say
        // more than the expected part.
        if (*c.expected == '\0') EXPECT_EQ(message, "") << c.members;
        else EXPECT_NE(message.find(c.expected), std::string::npos) << c.members << " -> " << message;
    }
    // The times here are in order and only the dates repeat, so the two lists are checked
    // separately.
    EXPECT_NE(refusal([] {
                  readCurve(R"({"m_dates":["2025-01-02","2025-01-02"],"m_times":[0,1],"m_variables":[0.01,0.01]})");
              }).find("pillar dates must be strictly increasing"),
              std::string::npos);
    // The derived curves go through the same reader.
    const json logLinear = json::parse(R"({"m_times":[0,1],"m_variables":[0.01,-0.01],"m_interpolationMethod":4})");
    kez::BondCurve bond;
    kez::SwapCurve swap;
    EXPECT_NE(refusal([&] { kez::from_json(logLinear, bond); }).find("log-linear"), std::string::npos);
    EXPECT_NE(refusal([&] { kez::from_json(logLinear, swap); }).find("log-linear"), std::string::npos);
}

// Expiries out of order read as the constructor orders them (a repeated one a jump in the curve).
TEST(MarketObjectJson, ForwardCurveReaderOrdersItsLevelsAsTheConstructorDoes) {
    const kez::Date ref(1, 1, 2025);
    for (int method : {1, 2, 8}) {
        // 73 days over 365 is 0.2, so the dates here and the times in the text describe the same
        // levels. In order of time these are 100 at 0.2, then 101 and 102 both at 1, then 103 at
        // 2; the repeated time keeps its two levels in the order given.
        const kez::ForwardCurve built(ref, {ref + 365, ref + 73, ref + 730, ref + 365}, {101.0, 100.0, 103.0, 102.0},
                                      method);
        kez::ForwardCurve read;
        kez::from_json(json::parse(R"({"m_referenceDate":"2025-01-01","m_times":[1,0.2,2,1],
                                       "m_variables":[101,100,103,102],"m_interpolationMethod":)" +
                                   std::to_string(method) + "}"),
                       read);
        EXPECT_EQ(read.GetTimes(), built.GetTimes()) << method;
        // The dates fall before the first level (day 73), between levels, on the jump at day 365
        // and after the last level at day 730.
        for (int days : {30, 200, 365, 500, 900}) {
            // A method may refuse some of these dates. Both curves then have to refuse with the
            // same words, and the rates are compared only when neither did.
            const std::string a = refusal([&] { (void)built.ForwardRate(ref + days); });
            const std::string b = refusal([&] { (void)read.ForwardRate(ref + days); });
            EXPECT_EQ(a, b) << method << " " << days;
            if (a.empty()) {
                EXPECT_EQ(read.ForwardRate(ref + days), built.ForwardRate(ref + days)) << method << " " << days;
            }
        }
    }
}

TEST(MarketObjectJson, ForwardCurveWritesWholeDaysFromItsTimes) {
    kez::ForwardCurve curve;
    kez::from_json(json::parse(R"({"m_referenceDate":"2025-01-01","m_times":[0.5,1.0],"m_variables":[100,101]})"),
                   curve);
    // Half a year is 0.5 x 365 = 182.5 days; the half day is dropped, and 182 days after 1 January
    // is 2 July.
    EXPECT_EQ(json(curve)["expiry_dates"], json::parse(R"(["2025-07-02","2026-01-01"])"));
    kez::ForwardCurve fromUser;
    kez::from_json(json::parse(R"({"ReferenceDate":"2025-01-02","ExpiryDates":["2025-02-02","2025-03-02","2025-04-02"],
                                   "UnderlyingRates":[1.5,2.5]})"),
                   fromUser);
    // In the user's form the rates are stored as given, two of them beside three dates, and no
    // times are set.
    EXPECT_TRUE(fromUser.GetTimes().empty());
    EXPECT_EQ(fromUser.GetVariables(), (std::vector<double>{1.5, 2.5}));
}

TEST(MarketObjectJson, FXPointsSpotAndPairRules) {
    kez::FXForwardPointsCurve spotOnly;
    kez::from_json(json::parse(R"({"FXSpotRate":7.1})"), spotOnly);
    // One spot number fills the bid, mid and ask sides alike.
    EXPECT_EQ(spotOnly.m_FXSpotRates, (std::map<std::string, double>{{"ASK", 7.1}, {"BID", 7.1}, {"MID", 7.1}}));
    struct Case {
        const char* pair;
        const char* base;
        const char* term;
    };
    // A pair is taken only when there is text on both sides of a slash. The other three spellings
    // leave the default USD and CNY in place, without an error.
    for (const Case& c : {Case{"EUR/USD", "EUR", "USD"}, Case{"EURUSD", "USD", "CNY"}, Case{"/USD", "USD", "CNY"},
                          Case{"EUR/", "USD", "CNY"}}) {
        kez::FXForwardPointsCurve curve;
        kez::from_json(json{{"pair", c.pair}}, curve);
        EXPECT_EQ(curve.m_baseCurrency.ToString(), c.base) << c.pair;
        EXPECT_EQ(curve.m_termCurrency.ToString(), c.term) << c.pair;
    }
}

TEST(MarketObjectJson, FXPointsWriterLeavesTheCurveAloneAndPairsTenorsWithTheirPoints) {
    kez::FXForwardPointsCurve curve;
    kez::from_json(json::parse(R"({"m_referenceDate":"2025-01-02","Tenors":["3M","1M"],"ForwardPoints":[-300,-100],
                                   "FXSpotRate":7.1,"calendar":"US"})"),
                   curve);
    // Spot pillar first, then the tenors by time: 1M before 3M.
    ASSERT_EQ(curve.m_variables, (std::vector<double>{0.0, -100.0, -300.0}));
    // Gives the member a value other than the one the writer prints, so the two checks below can
    // tell a code put into the output from a change made to the curve itself.
    curve.m_interpolatedVariable = 1;
    const json written = json(curve);
    EXPECT_EQ(curve.m_interpolatedVariable, 1);
    EXPECT_EQ(written["m_interpolatedVariable"], 20);
    EXPECT_EQ(written["calendar"], "USD");
    // The curve holds three pillars but two points are written: the spot pillar has no tenor and
    // is left out.
    ASSERT_EQ(written["forward_points"].size(), 2u);
    // The tenors are kept in time order with their pillars: each beside its own points.
    EXPECT_EQ(written["forward_points"][0]["tenor"], "1M");
    EXPECT_EQ(written["forward_points"][0]["forward_points"], -100.0);
    EXPECT_EQ(written["forward_points"][1]["tenor"], "3M");
    EXPECT_EQ(written["forward_points"][1]["forward_points"], -300.0);
}

// Five tenors by five deltas: with a square matrix the dimensions cannot show whether rows and
// columns were swapped, so only the values can.
json squareSurface() {
    json j = json::parse(R"({"m_referenceDate":"2025-01-02","m_spotDate":"2025-01-06","m_spot":7.1,
        "m_tenors":["1M","2M","3M","6M","1Y"],"m_deltaStrings":["10P","25P","ATM","25C","10C"],
        "m_expiryDates":["2025-02-03","2025-03-03","2025-04-02","2025-07-02","2026-01-02"],
        "calendar":"CNY","dateAdjusterRule":"Following","m_calculatedTarget":3})");
    json rows = json::array();
    for (int r = 0; r < 5; ++r) {
        json row = json::array();
        // Each cell differs from its mirror image: row 0, column 1 holds 0.051 and row 1, column 0
        // holds 0.06.
        for (int c = 0; c < 5; ++c) row.push_back(0.05 + 0.01 * r + 0.001 * c);
        rows.push_back(row);
    }
    j["volatilities"] = rows;
    return j;
}

TEST(MarketObjectJson, SquareMemberMatrixIsReadAsWritten) {
    kez::FXVolSurface surface;
    kez::from_json(squareSurface(), surface);
    EXPECT_DOUBLE_EQ(surface.m_volatilities.at(0, 1), 0.051);
    EXPECT_DOUBLE_EQ(surface.m_volatilities.at(1, 0), 0.06);
    EXPECT_EQ(surface.m_dateAdjusterRule, static_cast<int>(kez::Calendar::stringToDateAdjusterRule("Following")));
    EXPECT_EQ(surface.m_calculatedTarget, 3);
    kez::FXVolSurface back;
    kez::from_json(json(surface), back);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) EXPECT_EQ(back.m_volatilities.at(r, c), surface.m_volatilities.at(r, c));
    EXPECT_EQ(back.m_calendar.CentreCodes(), surface.m_calendar.CentreCodes());
    EXPECT_EQ(back.m_dateAdjusterRule, surface.m_dateAdjusterRule);
    EXPECT_EQ(back.m_calculatedTarget, 3);
    // The user key lists the matrix tenor by tenor.
    json user = squareSurface();
    // Same numbers, other key. Under the capitalised key the rows and columns change places, so
    // the 0.051 written at row 0, column 1 is found at row 1, column 0.
    user["Volatilities"] = user["volatilities"];
    user.erase("volatilities");
    kez::FXVolSurface transposed;
    kez::from_json(user, transposed);
    EXPECT_DOUBLE_EQ(transposed.m_volatilities.at(1, 0), 0.051);
}

TEST(MarketObjectJson, VolSurfaceQuoteKindAndOptionTypes) {
    kez::VolSurface surface;
    kez::from_json(json::parse(R"({"m_strikes":[90,100,110],"m_impVols":[0.2,0.19,0.21],"m_premiums":[1,2],
                                   "OptionTypes":["Call","Put","PUT","put"]})"),
                   surface);
    const json written = json(surface);
    // With both implied volatilities and premiums in the document, the volatilities are taken as
    // the quotes.
    EXPECT_EQ(written["m_usingImpVols"], true);
    // The spelling matters: "Put" and "PUT" give 1, while "put" gives 0 like "Call".
    EXPECT_EQ(written["option_types"], json::parse("[0,1,1,0]"));
}

TEST(MarketObjectJson, BadDocumentsAreRefusedWithAMessage) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Each message has to lead to the fault: the member's name for a wrong type or an impossible
    // date, "parse" for text that is not JSON, such as a bare NaN. A document that is an array
    // fails at the first keyed lookup.
    for (const Case& c : {Case{R"({"m_times":[0.1,)", "parse"}, Case{R"({"m_times":"x"})", "m_times"},
                          Case{R"({"m_times":[NaN]})", "parse"}, Case{R"({"m_referenceDate":"2025-13-45"})", "m_referenceDate"},
                          Case{R"({"m_label":3})", "m_label"}, Case{R"([1,2])", "cannot use value()"}}) {
        const std::string message = refusal([&] { readCurve(c.text); });
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.text << " -> " << message;
    }
    kez::FXForwardPointsCurve points;
    // The message names the member m_tenors, although the document calls the key Tenors.
    EXPECT_NE(refusal([&] { kez::from_json(json::parse(R"({"Tenors":["1Q"],"ForwardPoints":[1]})"), points); })
                  .find("m_tenors"),
              std::string::npos);
    // The nesting is refused by the parse step, before a reader sees the document.
    const std::string deep(200000, '[');
    EXPECT_NE(refusal([&] { kez::parseMarketObjectJson(deep); }).find("nested deeper"), std::string::npos);
    kez::YieldCurve nan;
    // Left alone, the JSON library would print a NaN as null and the value would be lost without a
    // word; the writer raises instead and names the key.
    nan.m_ZeroRateSpread = std::nan("");
    EXPECT_NE(refusal([&] { const json written = json(nan); (void)written; }).find("m_ZeroRateSpread"), std::string::npos);
}

// ---------------------------------------------------------------- bond and credit curves

// Discount factors 0.97, 0.93 and 0.85 at 1, 2 and 5 years, linear in time between them:
// DF(1.5) = (0.97 + 0.93) / 2 = 0.95 and DF(3.5) = 0.93 + (0.85 - 0.93) x 1.5 / 3 = 0.89.
TEST(MarketObjectJson, BondCurveAnswersItsDiscountFactorsAfterARoundTrip) {
    const kez::Date ref(2, 1, 2025);
    const kez::DayCounter act365(kez::DayCounter::Act365Fixed);
    // One of the two lists is filled and the other left empty; that is how the constructor is told
    // which kind of value it gets.
    struct Case {
        const char* name;
        std::vector<double> zeroRates, discountFactors;
    };
    const Case cases[] = {{"discount factors", {}, {0.97, 0.93, 0.85}},
                          {"zero rates", {0.031, -0.004, 0.027}, {}}};
    for (const Case& c : cases) {
        const kez::BondCurve curve(ref, std::vector<double>{1.0, 2.0, 5.0}, 0, 2, kez::Calendar(), act365,
                                   c.zeroRates, c.discountFactors, {});
        kez::BondCurve back;
        kez::from_json(kez::parseMarketObjectJson(kez::marketObjectJsonText(json(curve))), back);
        // The worked factors belong to the first case only; the zero-rate case is checked against
        // the curve it was written from.
        if (!c.discountFactors.empty()) {
            EXPECT_NEAR(back.DiscountFactor(1.5), 0.95, 1e-15);
            EXPECT_NEAR(back.DiscountFactor(3.5), 0.89, 1e-15);
        }
        std::mt19937 rng(11u);
        // Times run to 8 years though the last pillar is at 5, so the extension beyond the pillars
        // is compared as well.
        std::uniform_real_distribution<double> time(0.0, 8.0);
        for (int i = 0; i < 200; ++i) {
            const double t = time(rng);
            EXPECT_EQ(back.DiscountFactor(t), curve.DiscountFactor(t)) << c.name << " t=" << t;
            EXPECT_EQ(back.InterpolatedValue(t), curve.InterpolatedValue(t)) << c.name << " t=" << t;
        }
    }
}

// A credit curve to read onto: the readers of the template forms overwrite a copy of one. The
// discount curve interpolates as the credit curve requires.
kez::CreditCurvePtr creditTemplate(const kez::Date& ref, int variable, int method) {
    using kez_test::cds;
    // Pillars at about 1, 5, 10 and 15 years, which reach past the last contract of June 2035.
    const std::vector<kez::Date> pillars{ref + 365, ref + 1826, ref + 3652, ref + 5479};
    // Hazard rates go with zero rates, survival probabilities with discount factors.
    const std::vector<double> zeros{0.02, 0.005, 0.03, 0.03};
    std::vector<double> values = zeros;
    // Turns the zero rates into discount factors, so both forms describe the same curve at the
    // pillars: 2 % over 365 days gives exp(-0.02), about 0.9802.
    if (variable == 4)
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = std::exp(-zeros[i] * (pillars[i] - ref) / 365.0);
    auto discount = variable == 4
                        ? boost::make_shared<kez::YieldCurve>(ref, pillars, values, 2, method)
                        : boost::make_shared<kez::YieldCurve>(ref, pillars, values, kez::Continuous, 1, method);
    // The factors above were made with days over 365, so the curve has to count its days the same
    // way.
    discount->m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    return boost::make_shared<kez::CreditCurve>(
        ref,
        kez_test::setOf({cds(ref, kez::Date(20, 6, 2026), ref, 0.0060, 1), cds(ref, kez::Date(20, 6, 2028), ref, 0.0095, 1),
                         cds(ref, kez::Date(20, 6, 2030), ref, 0.0120, 1), cds(ref, kez::Date(20, 6, 2035), ref, 0.0150, 1)}),
        discount, variable, method);
}

// Average hazards 2 % to one year and 3 % to two: cumulative hazards H(1) = 0.02, H(2) = 0.06,
// linear in between and carried on at the last forward hazard 0.04, so S(0.5) = exp(-0.01),
// S(1.5) = exp(-0.04), S(3) = exp(-0.10). The survival form over S(0) = 1, e^-0.02, e^-0.06
// (log-linear) gives the same.
TEST(MarketObjectJson, CreditCurveReaderInterpolatesTheCumulativeHazardItReads) {
    // The day comes first: 17 January 2025, the reference date written in the texts below.
    const kez::Date ref(17, 1, 2025);
    const std::string yield =
        R"("yield_curve":{"m_referenceDate":"2025-01-17","m_times":[0,10],"m_variables":[0.01,0.01],"m_dayCounter":1})";
    struct Case {
        const char* name;
        std::string text;
        double tolerance;
    };
    // The hazard list starts at one year, whereas the survival list needs its own first point,
    // probability 1 at time 0. The inner probabilities are printed by the JSON library so that no
    // digit is lost.
    const Case cases[] = {
        {"hazard rates",
         R"({"m_referenceDate":"2025-01-17","m_times":[1,2],"m_hazardRates":[0.02,0.03],"m_recoveryRates":[0.4,0.25],
             "m_interpolatedVariable":3,"m_interpolationMethod":2,)" + yield + "}",
         4e-16},
        {"survival probabilities",
         R"({"m_referenceDate":"2025-01-17","m_times":[0,1,2],"m_noDefaultProbabilities":[1,)" +
             json(std::exp(-0.02)).dump() + "," + json(std::exp(-0.06)).dump() +
             R"(],"m_recoveryRates":[0.4,0.25],"m_interpolatedVariable":4,"m_interpolationMethod":4,)" + yield + "}",
         4e-16},
    };
    for (const Case& c : cases) {
        // A new copy for each case, so nothing read in the first can help the second.
        kez::CreditCurve curve(*creditTemplate(ref, 3, 2));
        kez::from_json(kez::parseMarketObjectJson(c.text), curve);
        EXPECT_NEAR(curve.NoDefaultProbability(0.5), std::exp(-0.01), c.tolerance) << c.name;
        EXPECT_NEAR(curve.NoDefaultProbability(1.5), std::exp(-0.04), c.tolerance) << c.name;
        EXPECT_NEAR(curve.NoDefaultProbability(3.0), std::exp(-0.10), c.tolerance) << c.name;
        EXPECT_EQ(curve.RecoveryRates(), (std::vector<double>{0.4, 0.25})) << c.name;
        ASSERT_TRUE(curve.DiscountCurve()) << c.name;
        // A flat 1 % on the nested curve's default simple compounding: 1 / (1 + 0.01 x 2).
        EXPECT_NEAR(curve.DiscountCurve()->DiscountFactor(2.0), 1.0 / 1.02, 1e-15) << c.name;
    }
    kez::CreditCurve curve(*creditTemplate(ref, 3, 2));
    // A wrong element type inside a list is reported under the name of the list.
    EXPECT_NE(refusal([&] { kez::from_json(json::parse(R"({"m_hazardRates":["x"]})"), curve); }).find("m_hazardRates"),
              std::string::npos);
}

TEST(MarketObjectJson, BootstrappedCreditCurveReadsBackBitForBit) {
    const kez::Date ref(17, 1, 2025);
    for (const int variable : {3, 4}) {
        for (const int method : {2, 4, 8}) {
            SCOPED_TRACE(std::to_string(variable) + "/" + std::to_string(method));
            kez::CreditCurvePtr curve;
            // Building the template can itself raise. Caught as text, the failure is shown beside
            // the traced variable and method, and the assertion stops before a null curve is used.
            const std::string failure = refusal([&] { curve = creditTemplate(ref, variable, method); });
            ASSERT_EQ(failure, "");
            // Read onto a copy of a curve of other quotes and settings: all that answers comes from the text.
            kez::CreditCurve back(*kez_test::flatCredit(ref, 0.07, kez_test::flatDiscount(ref, 0.05)));
            kez::from_json(kez::parseMarketObjectJson(kez::marketObjectJsonText(json(*curve))), back);
            // The seed is made from the two codes, from 32 to 48, so each combination has its own
            // times and repeats them in every run.
            std::mt19937 rng(static_cast<unsigned>(10 * variable + method));
            // Goes up to 15 years, past the last contract, so the extension of the hazard is
            // compared too.
            std::uniform_real_distribution<double> time(0.0, 15.0);
            for (int i = 0; i < 200; ++i) {
                const double t = time(rng);
                EXPECT_EQ(back.NoDefaultProbability(t), curve->NoDefaultProbability(t)) << variable << "/" << method << " t=" << t;
                EXPECT_EQ(back.DiscountCurve()->DiscountFactor(t), curve->DiscountCurve()->DiscountFactor(t));
            }
        }
    }
}

// ---------------------------------------------------------------- text printed straight from an object

// The text printed without the JSON value is the JSON library's own print of that value: its
// parse prints back to the same bytes (shortest round-trip doubles, keys in byte order, two
// blanks per level) and equals the value the writer builds.
template <typename Object>
void expectTextIsThePrintOfTheValue(const Object& object, const std::string& name) {
    // Three checks, each with its own catch. The first compares bytes with the library's print.
    // The second fails on a number not in shortest form, since 0.10 would print back as 0.1. The
    // third compares the parsed content with the value.
    const std::string text = kez::marketObjectJsonTextOf(object);
    const json value = json(object);
    EXPECT_EQ(text, value.dump(2)) << name;
    EXPECT_EQ(json::parse(text).dump(2), text) << name;
    EXPECT_EQ(json::parse(text), value) << name;
}

TEST(MarketObjectJsonText, CurvesPrintAsTheirValues) {
    std::mt19937 rng(20250102u);
    std::uniform_real_distribution<double> rate(-0.02, 0.08);
    // The labels take the different paths of string printing: plain, empty, quote and backslash,
    // tab, newline and another control character, then a multi-byte character and 0x7F, which the
    // library prints unescaped.
    const char* labels[] = {"CNY_ZERO", "EURIBOR", "", "A\"B\\C_\t\n\x01", "EUR_\xE2\x82\xAC rate\x7F"};
    for (int i = 0; i < 40; ++i) {
        const int pillars = 1 + static_cast<int>(rng() % 60);
        const int variable = std::vector<int>{0, 1, -1, 2}[rng() % 4];
        json doc = {{"m_referenceDate", "2025-01-02"}, {"m_dayCounter", static_cast<int>(rng() % 4)},
                    {"m_interpolatedVariable", variable},
                    // Log-linear (4) only over discount factors: rates may be negative here.
                    {"m_interpolationMethod", std::vector<int>{2, 6, 8, variable == 2 ? 4 : 2}[rng() % 4]},
                    {"m_label", labels[i % 5]}, {"m_ZeroRateSpread", rate(rng) / 7.0}};
        std::vector<double> times, values;
        std::vector<std::string> dates;
        for (int k = 0; k < pillars; ++k) {
            // Each step is at least one day, so the times increase strictly, as the reader
            // demands.
            times.push_back(k == 0 ? 0.0 : times.back() + (1 + rng() % 400) / 365.0);
            // Every third curve is flat, which repeats one value along the list; the others draw a
            // new rate for each pillar, often with many digits.
            const double r = i % 3 == 0 ? 0.02 : rate(rng);
            // The exponential is positive even for a negative rate, so the log-linear method
            // allowed for variable 2 is accepted.
            values.push_back(variable == 2 ? std::exp(-r * times.back()) : r); // variable 2: discount factors
            dates.push_back(kez::Date(kez::Date("2025-01-02").SerialNumber() + static_cast<int>(times.back() * 365)).ToISOString());
        }
        doc["m_times"] = times;
        doc["m_variables"] = values;
        // Dates are given in odd rounds only, so curves with and without them are both printed.
        if (i % 2) doc["m_dates"] = dates;
        if (i % 4 == 1) doc["m_isParametricCurve"] = true;
        kez::YieldCurve curve;
        kez::from_json(doc, curve);
        expectTextIsThePrintOfTheValue(curve, "yield " + std::to_string(i));
        kez::SwapCurve swap;
        kez::from_json(doc, swap);
        swap.m_isParametricCurve = i % 4 == 1;
        expectTextIsThePrintOfTheValue(swap, "swap " + std::to_string(i));
        kez::ForwardCurve forward;
        kez::from_json(json{{"m_referenceDate", "2025-01-02"}, {"m_times", times}, {"m_variables", values}}, forward);
        expectTextIsThePrintOfTheValue(forward, "forward " + std::to_string(i));
        kez::FXForwardPointsCurve points;
        // The points mix long fractions, a short one, an integer zero and 3e-7, which is printed
        // with an exponent. The second label brings the awkward strings into a list as well.
        json pointsDoc = {{"m_referenceDate", "2025-01-02"}, {"Tenors", {"1W", "1M", "3M", "6M", "1Y"}},
                          {"ForwardPoints", {rate(rng) * 1e4, rate(rng) * 1e4, -12.5, 0, 3e-7}},
                          {"FXSpotRate", 7.1 + rate(rng)}, {"calendar", i % 2 ? "US" : "CNY"},
                          {"pair", "EUR/USD"}, {"m_labels", {"a", labels[i % 5]}}};
        kez::from_json(pointsDoc, points);
        expectTextIsThePrintOfTheValue(points, "points " + std::to_string(i));
    }
    const kez::Date ref(2, 1, 2025);
    const kez::BondCurve bond(ref, std::vector<double>{1.0, 2.0, 5.0}, 0, 2, kez::Calendar(),
                              kez::DayCounter(kez::DayCounter::Act365Fixed), {0.031, -0.004, 0.027}, {}, {});
    expectTextIsThePrintOfTheValue(bond, "bond");
    kez::BondSpreadCurve spread(*kez_test::flatDiscount(ref, 0.02), ref, bond);
    // The non-ASCII region is set before "A" but comes after it in byte order, so printing in the
    // order of the calls would not pass.
    spread.setRegionAdjustment("\xE5\x8C\x97\xE4\xBA\xAC", 0.001);
    spread.setRegionAdjustment("A", -0.0025);
    expectTextIsThePrintOfTheValue(spread, "bond spread");
    for (const int variable : {3, 4}) expectTextIsThePrintOfTheValue(*creditTemplate(ref, variable, 2), "credit");
    // Default objects have empty lists and no dates, which have a printed form of their own.
    expectTextIsThePrintOfTheValue(kez::YieldCurve(), "empty yield curve");
    expectTextIsThePrintOfTheValue(kez::FXForwardPointsCurve(), "empty points curve");
}

// Both outputs refuse what the JSON value would: invalid UTF-8 with the library's own error and
// a non-finite number naming its key, the first bad list in the order times, variables.
TEST(MarketObjectJsonText, RefusalsMatchTheValueWriters) {
    kez::YieldCurve curve;
    // The byte 0xFF cannot occur in UTF-8. The JSON value accepts it and raises only when printed,
    // and the direct text has to end in the same error.
    curve.m_label = "USD_\xFF";
    EXPECT_EQ(refusal([&] { (void)kez::marketObjectJsonTextOf(curve); }),
              refusal([&] { (void)kez::marketObjectJsonText(json(curve)); }));
    EXPECT_NE(refusal([&] { (void)kez::marketObjectJsonTextOf(curve); }).find("UTF-8"), std::string::npos);
    // The label is made valid again so that only the numbers are left to be refused.
    curve.m_label = "USD";
    curve.m_times = {0.0, std::nan("")};
    curve.m_variables = {0.01, std::numeric_limits<double>::infinity()};
    // Three members are now bad at once. Both writers must name m_times, so the order in which
    // members are checked is part of the contract.
    curve.m_ZeroRateSpread = std::nan("");
    for (const std::string& message : {refusal([&] { (void)kez::marketObjectJsonTextOf(curve); }),
                                       refusal([&] { (void)json(curve); })})
        EXPECT_NE(message.find("\"m_times\""), std::string::npos) << message;
}

// Members given out of key order print in order, a later one of a key replacing the earlier, as
// the value holds them; nested objects keep their own indentation when moved.
TEST(MarketObjectJsonText, OutputsAgreeOnMembersOutOfOrder) {
    // A generic lambda, so one and the same series of calls drives both outputs and a difference
    // can only come from the outputs.
    const auto write = [](auto& out) {
        out.beginObject();
        out.key("zeta");
        out.beginObject();
        out.key("b");
        out.integer(2);
        out.key("a");
        out.beginArray();
        out.number(0.1, "a");
        out.beginObject();
        out.endObject();
        out.beginArray();
        out.endArray();
        out.endArray();
        out.endObject();
        out.key("alpha");
        out.text("first");
        out.key("Zed");
        out.boolean(false);
        out.key("alpha");
        out.text("second");
        out.key("empty");
        out.beginObject();
        out.endObject();
        out.endObject();
    };
    json tree;
    kez::market_json::TreeOutput treeOutput(tree);
    write(treeOutput);
    kez::market_json::TextOutput textOutput;
    write(textOutput);
    // In byte order capitals come first, so the members print as Zed, alpha, empty, zeta, though
    // zeta was written first. The text output has to move whole members to get there, while the
    // tree sorts them as they are stored.
    EXPECT_EQ(textOutput.take(), tree.dump(2));
    EXPECT_EQ(tree["alpha"], "second");
    // Five keys were written at the top level, and four remain because the second alpha replaces
    // the first.
    EXPECT_EQ(tree.size(), 4u);
}

// Seeded mutations of valid documents: every reader either reads or raises, nothing else.
std::vector<std::string> fuzzCorpus() {
    // The first seed goes through the writer, so its mutations hit the full set of written keys
    // and not just the few in this text. The last seed nests a forward curve, to reach a reader
    // called from another.
    kez::YieldCurve curve = readCurve(
        R"({"m_referenceDate":"2025-01-02","m_dates":["2025-01-02","2026-01-02"],"m_times":[0,1],"m_variables":[0.03,0.03]})");
    return {kez::marketObjectJsonText(json(curve)), squareSurface().dump(),
            R"({"m_referenceDate":"2025-01-02","Tenors":["1M","3M"],"ForwardPoints":[-100,-300],"FXSpotRate":7.1})",
            R"({"m_strikes":[90,100],"m_impVols":[0.2,0.19],"forward_curve":{"m_times":[1],"m_variables":[100]}})"};
}

std::string mutate(std::string text, std::mt19937& rng) {
    // Guards the modulo: an empty range gives 0 instead of a division by zero.
    const auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
    switch (rng() % 6) {
    case 0: text.resize(pick(text.size() + 1)); break;
    case 1: text.insert(pick(text.size()), std::string(1 + pick(300), '[')); break;
    // The seeds are plain ASCII, so a single byte from 0x80 to 0xFF makes the text invalid UTF-8.
    case 2: text[pick(text.size())] = static_cast<char>(0x80 + pick(0x80)); break;
    case 3: {
        // The search starts at a random place and may find no colon behind it; the text is then
        // left as it was, which is a fair input too.
        const std::size_t at = text.find(':', pick(text.size()));
        if (at != std::string::npos) text.insert(at + 1, rng() % 2 ? "\"x\"," : "[[1]],");
        break;
    }
    case 4: {
        const std::size_t at = text.find('[', pick(text.size()));
        if (at != std::string::npos) {
            std::string many;
            // 1e308 is still a finite double, so it passes as a number, but sums and products of
            // it overflow. Two thousand of them also make one list far longer than those that
            // belong to it.
            for (int i = 0; i < 2000; ++i) many += "1e308,";
            text.insert(at + 1, many);
        }
        break;
    }
    default: {
        const std::size_t at = pick(text.size());
        text.insert(at, rng() % 2 ? "null" : "true");
    }
    }
    return text;
}

int fuzzCount() {
    const char* env = std::getenv("KEZ_JSON_FUZZ_COUNT");
    // The count is never below one, so a zero or unreadable setting still runs a single document.
    return env != nullptr ? std::max(1, std::atoi(env)) : 300;
}

TEST(MarketObjectJsonFuzz, MutatedDocumentsOnlyRaise) {
    std::mt19937 rng(20250102u);
    const std::vector<std::string> corpus = fuzzCorpus();
    const int count = fuzzCount();
    const kez::Date ref(17, 1, 2025);
    // Built once, outside the loop: these two types are read onto an existing object, and building
    // one for each document would be wasted work.
    const kez::CreditCurvePtr credit = creditTemplate(ref, 3, 2);
    const kez::BondSpreadCurve spread(*kez_test::flatDiscount(ref, 0.02), ref,
                                      kez::BondCurve(ref, std::vector<double>{1.0, 5.0}, 0, 2, kez::Calendar(),
                                                     kez::DayCounter(kez::DayCounter::Act365Fixed), {},
                                                     {0.97, 0.85}, {}));
    for (int i = 0; i < count; ++i) {
        const std::string text = mutate(corpus[static_cast<std::size_t>(i) % corpus.size()], rng);
        const auto readAll = [&] {
            const json value = kez::parseMarketObjectJson(text);
            // The object is taken by value, so each read starts from the state passed in and a
            // read broken off halfway leaves nothing behind for the next document.
            const auto each = [&](auto object) {
                try {
                    // What was read is also written, so an object accepted from damaged text must
                    // either print or raise. The handlers sit inside this lambda so that a refusal
                    // by one reader does not skip the others.
                    kez::from_json(value, object);
                    (void)kez::marketObjectJsonText(json(object));
                } catch (const char*) {
                } catch (const std::exception&) {
                }
            };
            // Each document goes to all ten types, not just its own, so the readers also meet
            // documents meant for another type.
            each(kez::YieldCurve());
            each(kez::SwapCurve());
            each(kez::FXForwardPointsCurve());
            each(kez::FXVolSurface());
            each(kez::VolSurface());
            each(kez::ForwardCurve());
            each(kez::BondCurve());
            each(kez::BondSpreadCurve(spread));
            each(kez::LocalVol());
            each(kez::CreditCurve(*credit));
        };
        // Catches a refusal by the parse, in which case no reader runs for this text. A bare
        // string thrown there would not be caught and would fail the test.
        try {
            readAll();
        } catch (const std::exception&) {
        }
    }
    // Getting here is the result: there is no value to compare, and a crash or a foreign exception
    // would have ended the test earlier.
    SUCCEED();
}

} // namespace market_object_json_test
} // namespace
