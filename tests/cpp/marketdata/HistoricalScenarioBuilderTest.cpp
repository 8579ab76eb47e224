/*
 * Applies a day's returns and curve changes to a base market and checks what moves. Spot and FX
 * prices are scaled in place inside a snapshot, while rate changes are added to pillars of the
 * day's JSON document, from which scenario curves are then built. Small factories make the shocks,
 * a case table drives the equity rules, and one document serves the scenario tests. Those tests
 * index that document into the base snapshot and also give it to the builder, so base and shocked
 * curves start from the same rates.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/HistoricalRiskFactorStore.hpp"
#include "kez/marketdata/HistoricalScenarioBuilder.hpp"
#include "kez/marketdata/MarketDataConverter.hpp"
#include "kez/marketdata/ScenarioPriceShocks.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"

namespace {
namespace historical_scenario_builder_test {

using nlohmann::json;
using kez::CurveDelta;
using kez::HistoricalScenarioBuilder;
using kez::RiskFactorDelta;
using kez::SpotReturn;
using kez::valuation::MarketDataSnapshot;

// The ratio is a multiplier, not a change: 1.1 takes a price of 50 to 55. The valid flag is set
// here by hand, since no price pair stands behind the return.
SpotReturn spotReturn(const std::string& id, const std::string& category, double ratio) {
    SpotReturn r;
    r.id = id;
    r.category = category;
    r.ratio = ratio;
    r.valid = true;
    return r;
}

// Changes are absolute and added to the rate: 0.001 on 0.02 gives 0.021. The labels are matched
// against the tenor names of the curve entry.
CurveDelta rateDelta(const std::string& id, const std::vector<std::pair<std::string, double>>& changes) {
    CurveDelta delta;
    delta.curve_id = id;
    for (const auto& [label, change] : changes) delta.points.push_back({label, change});
    return delta;
}

struct PriceCase {
    const char* name;
    std::map<std::string, double> table;
    std::vector<SpotReturn> returns;
    std::map<std::string, double> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PriceCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const PriceCase& c, std::ostream* os) { *os << c.name; }

class ScenarioPriceSteps : public ::testing::TestWithParam<PriceCase> {};

TEST_P(ScenarioPriceSteps, ScaleEachKeyOnce) {
    const PriceCase& c = GetParam();
    MarketDataSnapshot snapshot;
    snapshot.equity_prices_ = c.table;
    kez::valuation::shockSpotPrices(snapshot, c.returns);
    // Only the keys listed as expected are compared. Reading with at() makes a key that vanished
    // from the table throw instead of reading as a fresh zero.
    for (const auto& [key, value] : c.expected) EXPECT_NEAR(snapshot.equity_prices_.at(key), value, 1e-12) << key;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScenarioPriceSteps,
    ::testing::Values(
        // Two futures of one index: the index moves once, by the first future's return.
        PriceCase{"TwoFuturesOneIndex",
                  {{"CSI500", 100.0}, {"IC2506", 50.0}, {"IC2509", 60.0}},
                  {spotReturn("IC2506", "EQUITYFUTURE", 1.1), spotReturn("IC2509", "EQUITYFUTURE", 1.2)},
                  {{"CSI500", 110.0}, {"IC2506", 55.0}, {"IC2509", 72.0}}},
        // The index has its own return: the futures' returns do not reach it.
        PriceCase{"IndexKeepsItsOwnReturn",
                  {{"CSI500", 100.0}, {"IC2506", 50.0}},
                  {spotReturn("IC2506", "EQUITYFUTURE", 1.1), spotReturn("CSI500", "EQUITYSPOT", 0.9)},
                  {{"CSI500", 90.0}, {"IC2506", 55.0}}},
        // Six digits name one exchange's security: 000001 is Shenzhen, 600000 Shanghai.
        PriceCase{"SixDigitsOneExchange",
                  {{"000001.SZ", 10.0}, {"000001.SH", 3000.0}, {"600000.SH", 8.0}},
                  {spotReturn("000001", "EQUITYSPOT", 1.1), spotReturn("600000", "EQUITYSPOT", 0.5)},
                  {{"000001.SZ", 11.0}, {"000001.SH", 3000.0}, {"600000.SH", 4.0}}},
        // A code and its suffixed form both on file: each scaled once.
        PriceCase{"CodeForms",
                  {{"600000.SH", 8.0}, {"FC_600000", 8.0}},
                  {spotReturn("600000.SH", "EQUITY", 1.5)},
                  {{"600000.SH", 12.0}, {"FC_600000", 12.0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScenarioPriceSteps, FxSpotsAndDerivedPairs) {
    MarketDataSnapshot snapshot;
    snapshot.fx_spots_ = {{"USD/CNY", 7.1}, {"USDCNY", 7.1}};
    // The return is named without a slash, yet both spellings of the pair have to move: 7.1 x 1.02
    // = 7.242.
    kez::valuation::shockFxSpots(snapshot, {spotReturn("USDCNY", "FX", 1.02)});
    EXPECT_NEAR(snapshot.fx_spots_.at("USD/CNY"), 7.242, 1e-12);
    EXPECT_NEAR(snapshot.fx_spots_.at("USDCNY"), 7.242, 1e-12);
    // Three entries, three outcomes: K1 brings a pair with no spot yet, which is added under its
    // name without the slash; K2 brings 7.5 for a pair already on file, whose 7.242 stays; K3 has
    // no pair and a negative spot, and must not stop the pass.
    snapshot.fx_forward_points_curves_["K1"] = {{"Pair", "GBP/CNY"}, {"FXSpotRate", 9.1}};
    snapshot.fx_forward_points_curves_["K2"] = {{"Pair", "USD/CNY"}, {"FXSpotRate", 7.5}};
    snapshot.fx_forward_points_curves_["K3"] = {{"FXSpotRate", -1.0}};
    kez::valuation::deriveFxSpotsFromForwardPoints(snapshot);
    EXPECT_EQ(snapshot.fx_spots_.at("GBPCNY"), 9.1);
    EXPECT_NEAR(snapshot.fx_spots_.at("USD/CNY"), 7.242, 1e-12);
    // The root is the upper-cased letters of the contract code, but a code with an exchange suffix
    // comes back whole.
    EXPECT_EQ(kez::valuation::commodityRoot("cu2505"), "CU");
    EXPECT_EQ(kez::valuation::commodityRoot("SC2512.INE"), "SC2512.INE");
    EXPECT_EQ(kez::valuation::indexNameOfFuture("im2506"), "CSI1000");
}

// CNY_SWAP stands in two sections on purpose, to exercise a duplicated id. The treasury curve's
// aliases hold one real name, one blank and the curve's own id, so only CNY_GOV adds a name.
json dayDocument() {
    return {{"YieldCurve",
             {{{"curve_id", "CNY_BOND_TREASURY"}, {"Tenors", {"1Y", "5Y"}}, {"ZeroRates", {0.02, 0.025}},
               {"aliases", {"CNY_GOV", "", "CNY_BOND_TREASURY"}}},
              {{"curve_id", "CNY_SWAP"}, {"Tenors", {"1Y", "5Y"}}, {"ZeroRates", {0.02, 0.025}}}}},
            {"SwapCurve", {{{"curve_id", "CNY_SWAP"}, {"Tenors", {"1Y", "5Y"}}, {"ZeroRates", {0.02, 0.025}}}}}};
}

MarketDataSnapshot baseSnapshot(const json& document) {
    MarketDataSnapshot base;
    base.valuation_date_ = "2024-03-15";
    HistoricalScenarioBuilder::indexDocument(document, base);
    return base;
}

TEST(HistoricalScenarioBuilder, ShocksEveryEntryOfTheId) {
    const json document = dayDocument();
    // The shock edits its document in place, so it works on a copy; the builder below needs the
    // unshocked one.
    json shocked = document;
    std::vector<std::string> duplicates;
    HistoricalScenarioBuilder::shockRateCurves(shocked, {rateDelta("CNY_SWAP", {{"1Y", 0.001}, {"7Y", 0.002}})},
                                               &duplicates);
    EXPECT_NEAR(shocked["YieldCurve"][1]["ZeroRates"][0].get<double>(), 0.021, 1e-15);
    EXPECT_NEAR(shocked["SwapCurve"][0]["ZeroRates"][0].get<double>(), 0.021, 1e-15);
    // The 7Y change has no pillar in this curve and is dropped, not spread to a neighbour, so the
    // 5Y rate keeps its exact value.
    EXPECT_EQ(shocked["SwapCurve"][0]["ZeroRates"][1].get<double>(), 0.025);
    EXPECT_EQ(duplicates, std::vector<std::string>{"CNY_SWAP"});

    // The scenario is built from the shocked entry the index keeps (the "SwapCurve" one).
    const auto converter = std::make_shared<kez::valuation::MarketDataConverter>();
    const HistoricalScenarioBuilder builder(document, converter);
    const MarketDataSnapshot base = baseSnapshot(document);
    RiskFactorDelta delta;
    delta.current_date = "2024-03-15";
    delta.rate_curves = {rateDelta("CNY_SWAP", {{"1Y", 0.001}})};
    kez::HistoricalScenarioBuildReport report;
    const auto scenario = builder.buildScenario(delta, base, &report);
    // An empty delta gives the unshocked scenario, the yardstick for the comparisons below.
    const auto baseScenario = builder.buildScenario(RiskFactorDelta(), base);
    ASSERT_TRUE(scenario.yield_curves.at("CNY_SWAP"));
    EXPECT_NE(scenario.yield_curves.at("CNY_SWAP"), baseScenario.yield_curves.at("CNY_SWAP"));
    // At one year the rate rises from 2.0 % to 2.1 %, so the discount factor must fall.
    EXPECT_LT(scenario.yield_curves.at("CNY_SWAP")->DiscountFactor(1.0),
              baseScenario.yield_curves.at("CNY_SWAP")->DiscountFactor(1.0));
    EXPECT_EQ(scenario.scenario_date, "2024-03-15");
    // CNY_ZERO and CNY_BOND appear nowhere in the document and CNY_GOV only as an alias; all three
    // must be the very same curve object as the treasury curve, not equal copies.
    EXPECT_EQ(scenario.yield_curves.at("CNY_ZERO"), scenario.yield_curves.at("CNY_BOND_TREASURY"));
    EXPECT_EQ(scenario.yield_curves.at("CNY_BOND"), scenario.yield_curves.at("CNY_BOND_TREASURY"));
    EXPECT_EQ(scenario.yield_curves.at("CNY_GOV"), scenario.yield_curves.at("CNY_BOND_TREASURY"));
    EXPECT_TRUE(report.substituted_keys.empty());
}

TEST(HistoricalScenarioBuilder, ReportsCurvesTakenFromTheBaseDay) {
    // A shock that breaks the entry (a simple rate of -480% over five years discounts by a
    // negative factor), so the shocked build fails and the base-day curve stands in.
    json document = dayDocument();
    const auto converter = std::make_shared<kez::valuation::MarketDataConverter>();
    const HistoricalScenarioBuilder builder(document, converter);
    const MarketDataSnapshot base = baseSnapshot(document);
    RiskFactorDelta delta;
    delta.rate_curves = {rateDelta("CNY_BOND_TREASURY", {{"5Y", -5.0}})};
    kez::HistoricalScenarioBuildReport report;
    const auto scenario = builder.buildScenario(delta, base, &report);
    // The curve and its alias are each reported once; the blank alias and the one repeating the id
    // add nothing. The size is asserted first because the entries are indexed next.
    ASSERT_EQ(report.substituted_keys.size(), 2u) << converter->lastError();
    EXPECT_EQ(report.substituted_keys[0], "CNY_BOND_TREASURY");
    EXPECT_EQ(report.substituted_keys[1], "CNY_GOV");
    EXPECT_TRUE(scenario.yield_curves.at("CNY_BOND_TREASURY"));
}

TEST(HistoricalScenarioBuilder, LabelsOfTimePillars) {
    // Numbers become labels without trailing zeros (1.0 gives "1"), texts pass unchanged, and the
    // boolean is skipped.
    EXPECT_EQ(HistoricalScenarioBuilder::curveTenorLabels(json{{"Times", {0.25, 1.0, 2.5, "x", true}}}),
              (std::vector<std::string>{"0.25", "1", "2.5", "x"}));
    // Case and slash are forgiven in the first argument only; the second has to come in the plain
    // form already.
    EXPECT_TRUE(HistoricalScenarioBuilder::pairMatches("usd/cny", "USDCNY"));
    EXPECT_FALSE(HistoricalScenarioBuilder::pairMatches("USDCNY", "USD/CNY"));
}

} // namespace historical_scenario_builder_test
} // namespace
