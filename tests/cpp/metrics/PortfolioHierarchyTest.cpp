/*
 * Checks how figures roll up through portfolios, first along slash-separated keys held by a
 * manager, then through groups that hold portfolios directly. Helpers build small rate and bond
 * portfolios whose metric lists are fixed numbers, so an expected total can be added up by hand.
 * The manager tests file portfolios under keys, ask for a parent's figures and compare sums,
 * labels and call counts. The group tests look at how records merge by currency, bucket, product
 * type and classification.
 */
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/portfolio/HierarchicalPortfolioManager.hpp"
#include "kez/metrics/portfolio/PortfolioGroup.hpp"

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/time/DayCounter.hpp"

#include "../support/FixedListRatePosition.hpp"
#include "support/Expect.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {
namespace PortfolioHierarchyTest {

using namespace kez::metrics;
using kez::Date;
using kez_test::exceptionWhat;

MetricResult rec(Metric metric, double value, const std::string& ccy = "CNY", UnitCode unit = UnitCode::CCY) {
    return MetricResult(metric, value, ccy, unit);
}

// Returns pointers into the caller's vector, in record order, so they last as long as that vector
// stays alive and unchanged. No match gives an empty list.
std::vector<const MetricResult*> all(const std::vector<MetricResult>& records, Metric metric) {
    std::vector<const MetricResult*> found;
    for (const MetricResult& r : records)
        if (r.metric_ == metric) found.push_back(&r);
    return found;
}

using CountingRate = kezsupport::FixedListRatePosition;

// A real bond adapter whose valuation and risk lists the test sets.
class FixedListBond : public BondAdapter {
public:
    FixedListBond()
        : BondAdapter(boost::make_shared<kez::FixedRateBond>(Date(15, 1, 2025), Date(15, 1, 2030), kez::Annual, 0.03,
                                                             kez::INTEREST, Date(), 100.0,
                                                             kez::DayCounter(kez::DayCounter::Act365Fixed))) {}
    std::vector<MetricResult> valuation, risk;
    std::vector<MetricResult> calculateValuationMetrics() const override { return valuation; }
    std::vector<MetricResult> calculateRiskMetrics() const override { return risk; }
};

// Builds equal positions, so the DV01 total is positions times dv01PerPosition, for example 3 x
// -10 = -30. With made given, each position is also appended there, which lets a test read its
// riskCalls afterwards. Zero positions gives a portfolio that exists but holds nothing.
boost::shared_ptr<RatePortfolioAdapter> ratePortfolio(const std::string& key, int positions, double dv01PerPosition,
                                                      std::vector<boost::shared_ptr<CountingRate>>* made = nullptr) {
    auto portfolio = boost::make_shared<RatePortfolioAdapter>(key);
    for (int i = 0; i < positions; ++i) {
        auto position = boost::make_shared<CountingRate>();
        position->risk = {rec(Metric::DV01, dv01PerPosition, "CNY", UnitCode::CCY_PER_BP)};
        portfolio->addRateInstrument(position);
        if (made) made->push_back(position);
    }
    return portfolio;
}

// Holds exactly one bond, so the portfolio counts as one trade however many records the lists
// contain; the group tests rely on that when they add up trade counts.
boost::shared_ptr<BondPortfolioAdapter> bondPortfolio(const std::string& key, std::vector<MetricResult> valuation,
                                                      std::vector<MetricResult> risk = {}) {
    auto bond = boost::make_shared<FixedListBond>();
    bond->valuation = std::move(valuation);
    bond->risk = std::move(risk);
    auto portfolio = boost::make_shared<BondPortfolioAdapter>(key);
    portfolio->addBond(bond);
    return portfolio;
}

class ParentKeys : public ::testing::TestWithParam<std::tuple<std::string, std::string>> {};

TEST_P(ParentKeys, KeepOnlyNonEmptySegments) {
    EXPECT_EQ(HierarchicalPortfolioManager::getParentKey(std::get<0>(GetParam())), std::get<1>(GetParam()));
}

// Keys are cut at slashes and empty segments dropped before the last one is removed: a//b/ leaves
// a and b, so its parent is a. A key with one segment or none, such as /a or /, has the empty
// parent.
INSTANTIATE_TEST_SUITE_P(Hierarchy, ParentKeys,
                         ::testing::Values(std::make_tuple("a/b/c", "a/b"), std::make_tuple("a", ""),
                                           std::make_tuple("", ""), std::make_tuple("a//b/", "a"),
                                           std::make_tuple("/a", ""), std::make_tuple("/", ""),
                                           std::make_tuple("//a//b//c", "a/b")));

class DescendantKeys : public ::testing::TestWithParam<std::tuple<std::string, std::string, bool>> {};

TEST_P(DescendantKeys, NeedTheParentAndASeparatorAndMore) {
    EXPECT_EQ(HierarchicalPortfolioManager::isDescendantKey(std::get<0>(GetParam()), std::get<1>(GetParam())),
              std::get<2>(GetParam()));
}

// The rule is a plain text prefix, parent plus slash, with at least one character after it. So
// ab/c is not under a, a/ is not under a because nothing follows the slash, and //x is under /
// because the prefix is then //. Empty segments count here, unlike in getParentKey: a//b lies
// under a/.
INSTANTIATE_TEST_SUITE_P(
    Hierarchy, DescendantKeys,
    ::testing::Values(std::make_tuple("a/b", "a", true), std::make_tuple("a/b/c", "a", true),
                      std::make_tuple("a/b/c", "a/b", true), std::make_tuple("a/", "a", false),
                      std::make_tuple("ab/c", "a", false), std::make_tuple("a", "a", false),
                      std::make_tuple("a/a", "a/a", false), std::make_tuple("a/a", "a", true),
                      std::make_tuple("a", "", false), std::make_tuple("", "", false),
                      std::make_tuple("//x", "/", true), std::make_tuple("/", "/", false),
                      std::make_tuple("a//b", "a/", true), std::make_tuple("a", "a/", false)));

TEST(Hierarchy, ChildGettersTakeEveryDepthInKeyOrderAndAgreeWithTheDescendantTest) {
    HierarchicalPortfolioManager manager;
    const std::vector<std::string> keys = {"a", "a/", "a/x", "a/x/y", "ab/z", "a//x", "", "/", "//x", "a/a", "a/a/a"};
    for (const std::string& key : keys) manager.addPortfolioAdapter(boost::make_shared<BondPortfolioAdapter>(key));
    // A typed null pointer selects the bond overload; it must add no entry, so the map size equals
    // the number of distinct keys.
    manager.addPortfolioAdapter(boost::shared_ptr<BondPortfolioAdapter>());
    EXPECT_EQ(manager.getAllBondPortfolios().size(), keys.size());

    std::vector<std::string> childKeys;
    for (const auto& child : manager.getChildBondPortfolios("a")) childKeys.push_back(child->getPortfolioKey());
    // Slash sorts before letters, hence a//x ahead of a/a. Grandchildren such as a/x/y appear
    // beside their own parent a/x in one flat list.
    EXPECT_EQ(childKeys, (std::vector<std::string>{"a//x", "a/a", "a/a/a", "a/x", "a/x/y"}));

    // Some of these parents hold no portfolio themselves: ab still counts as a parent because of
    // ab/z, while zz has nothing below it.
    for (const char* parent : {"", "/", "a", "a/", "a/a", "a//b", "a/x", "ab", "zz"}) {
        std::vector<std::string> expected, got;
        // Filtering the whole map by the descendant test gives an independent answer that keeps
        // map order, so the comparison covers order as well as membership.
        for (const auto& entry : manager.getAllBondPortfolios())
            if (HierarchicalPortfolioManager::isDescendantKey(entry.first, parent)) expected.push_back(entry.first);
        for (const auto& child : manager.getChildBondPortfolios(parent)) got.push_back(child->getPortfolioKey());
        EXPECT_EQ(got, expected) << "parent '" << parent << "'";
        EXPECT_EQ(manager.isParentNode(parent), !expected.empty()) << "parent '" << parent << "'";
    }
}

TEST(Hierarchy, FilingReplacesWithinAKindOnlyAndClearKeepsTheEngine) {
    HierarchicalPortfolioManager manager;
    auto first = boost::make_shared<BondPortfolioAdapter>("k");
    auto second = boost::make_shared<BondPortfolioAdapter>("k");
    manager.addPortfolioAdapter(first);
    // The second bond portfolio takes over key k from the first, while the fund portfolio of the
    // same key is held apart and displaces nothing.
    manager.addPortfolioAdapter(second);
    manager.addPortfolioAdapter(boost::make_shared<FundPortfolioAdapter>("k"));
    ASSERT_EQ(manager.getAllBondPortfolios().size(), 1u);
    EXPECT_EQ(manager.getAllBondPortfolios().at("k"), second);
    EXPECT_EQ(manager.getAllFundPortfolios().size(), 1u);

    // Nothing is filed under a yet, so it is a leaf even though no portfolio has that key. The FX
    // portfolio at a/b then makes it a parent, so the check reaches beyond bonds.
    EXPECT_TRUE(manager.isLeafNode("a"));
    manager.addPortfolioAdapter(boost::make_shared<FXPortfolioAdapter>("a/b"));
    EXPECT_TRUE(manager.isParentNode("a"));
    EXPECT_TRUE(manager.isLeafNode("a/b"));

    // Clearing must leave the engine in place, or later parent figures would fall back to the
    // built-in merge rules.
    manager.setAggregationEngine(std::make_shared<MetricAggregationEngine>());
    manager.clear();
    EXPECT_TRUE(manager.getAllBondPortfolios().empty());
    EXPECT_TRUE(manager.getAllFXPortfolios().empty());
    EXPECT_NE(manager.getAggregationEngine(), nullptr);
}

// DV01 -10, -20, -30 under a (nested a/x and a/x/y count on their own), -5 under b. Each child
// portfolio is asked once per call.
TEST(Hierarchy, ParentRiskSumsEveryDescendantOnce) {
    HierarchicalPortfolioManager manager;
    std::vector<boost::shared_ptr<CountingRate>> positions;
    manager.addPortfolioAdapter(ratePortfolio("a/x", 1, -10.0, &positions));
    manager.addPortfolioAdapter(ratePortfolio("a/x/y", 2, -10.0, &positions));
    manager.addPortfolioAdapter(ratePortfolio("a/z", 3, -10.0, &positions));
    // Lies outside a; if it leaked in, the total would be -65 instead of -60.
    manager.addPortfolioAdapter(
        bondPortfolio("b", {}, {rec(Metric::DV01, -5.0, "CNY", UnitCode::CCY_PER_BP)}));

    const auto risk = manager.calculateParentRiskMetrics("a");
    const auto dv01 = all(risk, Metric::DV01);
    ASSERT_EQ(dv01.size(), 1u);
    EXPECT_DOUBLE_EQ(dv01[0]->value, -60.0);
    EXPECT_EQ(dv01[0]->currency, "CNY");
    EXPECT_EQ(dv01[0]->description, "PARENT: Aggregated DV01");
    // A count of two would show a/x/y being reached both directly and through a/x.
    for (const auto& position : positions) EXPECT_EQ(position->riskCalls, 1);

    // A key with nothing at or below it is refused by name; a leaf answers its own figures.
    for (const std::string key : {"", "nobody"})
        EXPECT_NE(exceptionWhat([&] { manager.calculateParentValuationMetrics(key); }).find("'" + key + "'"),
                  std::string::npos)
            << key;
    // Nothing is filed at the empty key here, so it is refused like an unknown key and does not
    // stand for the whole tree. Once a portfolio is registered there, the same call answers, as
    // the odd-key test shows.
    EXPECT_THROW(manager.calculateParentRiskMetrics(""), std::invalid_argument);
    EXPECT_DOUBLE_EQ(all(manager.calculateParentRiskMetrics("b"), Metric::DV01)[0]->value, -5.0);
}

// Under odd keys the tree still lives only in the keys: no portfolio is its own child, and each
// registered portfolio is asked at most once per call.
TEST(Hierarchy, OddKeysVisitEachPortfolioAtMostOnce) {
    HierarchicalPortfolioManager manager;
    std::vector<boost::shared_ptr<CountingRate>> positions;
    // With one position per portfolio, position calls equal portfolios visited. Parent a covers a,
    // a//b and a/a, three in all, while a/ is left out; the empty key covers just its own
    // portfolio.
    const std::vector<std::string> keys = {"", "/", "a/", "a//b", "a/a", "a"};
    for (const std::string& key : keys) manager.addPortfolioAdapter(ratePortfolio(key, 1, -1.0, &positions));
    for (const std::string& parent : keys) {
        // The positions are shared by all rounds, so their counts are cleared before the next
        // parent is asked.
        for (const auto& position : positions) position->riskCalls = 0;
        const auto risk = manager.calculateParentRiskMetrics(parent);
        int asked = 0;
        for (const auto& position : positions) {
            EXPECT_LE(position->riskCalls, 1) << "parent '" << parent << "'";
            asked += position->riskCalls;
        }
        // The key's own portfolio (every key here holds one) and each one below it.
        EXPECT_EQ(asked, 1 + static_cast<int>(manager.getChildRatePortfolios(parent).size()));
        const auto counts = all(risk, Metric::TRADE_COUNT);
        ASSERT_EQ(counts.size(), 1u);
        EXPECT_EQ(counts[0]->value, asked);
    }
}

// Trade counts 2, 0 and 3: the built-in rules sum the children's PORTFOLIO records; an engine that
// drops TRADE_COUNT gets the count appended as a PARENT record.
TEST(Hierarchy, TradeCountIsSummedOrCompleted) {
    HierarchicalPortfolioManager manager;
    manager.addPortfolioAdapter(ratePortfolio("a/p", 2, -1.0));
    // An empty portfolio still takes part and adds 0, so the total is 2 + 0 + 3 = 5.
    manager.addPortfolioAdapter(ratePortfolio("a/q", 0, -1.0));
    manager.addPortfolioAdapter(ratePortfolio("a/r", 3, -1.0));

    const auto builtIn = manager.calculateParentRiskMetrics("a");
    auto counts = all(builtIn, Metric::TRADE_COUNT);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0]->value, 5.0);
    // PORTFOLIO marks a count merged from the children's own records; the appended count further
    // down carries PARENT, which is how the two routes are told apart.
    EXPECT_EQ(counts[0]->bucket_spec.bucket_schema, "PORTFOLIO");
    EXPECT_EQ(counts[0]->description, "PARENT: Aggregated TRADE_COUNT");

    auto engine = std::make_shared<MetricAggregationEngine>();
    engine->setAggregationTypeOverride(Metric::TRADE_COUNT, MetricAggregationType::SPECIAL_CALCULATION);
    manager.setAggregationEngine(engine);
    const auto risk = manager.calculateParentRiskMetrics("a");
    counts = all(risk, Metric::TRADE_COUNT);
    ASSERT_EQ(counts.size(), 1u);
    // Comparing addresses proves that the count was added as the last record, after the merged
    // ones.
    EXPECT_EQ(counts[0], &risk.back());
    EXPECT_EQ(counts[0]->value, 5.0);
    EXPECT_EQ(counts[0]->bucket_spec.bucket_schema, "PARENT");
    EXPECT_EQ(counts[0]->description, "Trade Count");
    EXPECT_EQ(all(risk, Metric::DV01)[0]->value, -5.0);
    EXPECT_THROW(manager.calculateParentRiskMetrics("x"), std::invalid_argument);

    // A null engine is a valid setting and brings the built-in rules back, as the PORTFOLIO schema
    // of the next result shows.
    manager.setAggregationEngine(nullptr);
    const auto again = manager.calculateParentRiskMetrics("a");
    EXPECT_EQ(all(again, Metric::TRADE_COUNT)[0]->bucket_spec.bucket_schema, "PORTFOLIO");
}

// List order decides, not the metric: 70 wins when MARKET_VALUE comes before PV, and -30 when PV
// comes first, with the sign kept. The leading DV01 is skipped, and an empty list gives 0.
TEST(Hierarchy, PositionMarketValueIsTheFirstPVOrMarketValue) {
    CountingRate position;
    EXPECT_EQ(HierarchicalPortfolioManager::positionMarketValue(position), 0.0);
    position.valuation = {rec(Metric::DV01, 3.0), rec(Metric::MARKET_VALUE, 70.0), rec(Metric::PV, 30.0)};
    EXPECT_EQ(HierarchicalPortfolioManager::positionMarketValue(position), 70.0);
    position.valuation = {rec(Metric::PV, -30.0), rec(Metric::MARKET_VALUE, 70.0)};
    EXPECT_EQ(HierarchicalPortfolioManager::positionMarketValue(position), -30.0);
}

// PV 100 CNY and 50 USD are two figures: a group never adds them into one.
TEST(PortfolioGroupTest, MergesByAggregationKeyUnderGroup) {
    PortfolioGroup group("G1");
    group.addPortfolioAdapter(bondPortfolio("P1", {rec(Metric::PV, 100.0, "CNY")}));
    group.addPortfolioAdapter(bondPortfolio("P2", {rec(Metric::PV, 50.0, "USD")}));
    group.addPortfolioAdapter(boost::shared_ptr<BondPortfolioAdapter>());
    ASSERT_EQ(group.getBondPortfolios().size(), 2u);

    const auto valuation = group.calculateValuationMetrics();
    const auto pv = all(valuation, Metric::PV);
    ASSERT_EQ(pv.size(), 2u);
    EXPECT_EQ(pv[0]->value, 100.0);
    EXPECT_EQ(pv[0]->currency, "CNY");
    EXPECT_EQ(pv[1]->value, 50.0);
    EXPECT_EQ(pv[1]->currency, "USD");
    for (const MetricResult& r : valuation) {
        EXPECT_EQ(r.bucket_spec.bucket_schema, "GROUP");
        EXPECT_EQ(r.description, "Group: G1");
    }
    const auto count = all(valuation, Metric::TRADE_COUNT);
    ASSERT_EQ(count.size(), 1u);
    // Unlike PV, trade counts merge across the two currencies and add up to 1 + 1 = 2.
    EXPECT_EQ(count[0]->value, 2.0);

    const auto byType = group.calculateMetricsByProductType();
    ASSERT_EQ(byType.size(), 1u);
    ASSERT_EQ(byType.begin()->first, ProductType::CASH_RATES);
    EXPECT_EQ(all(byType.begin()->second, Metric::PV).size(), 2u);
    // The breakdown keeps the PORTFOLIO schema; the GROUP label belongs to the totals above.
    for (const MetricResult& r : byType.begin()->second) EXPECT_EQ(r.bucket_spec.bucket_schema, "PORTFOLIO");
}

// The same portfolio twice counts twice; tenor buckets and bumps stay apart.
TEST(PortfolioGroupTest, KeepsBucketsApartAndCountsARepeatedMemberTwice) {
    MetricResult krd1(Metric::DV01, 1.0, "CNY", UnitCode::CCY_PER_BP);
    krd1.bucket_spec = makeBucketSpec("BY_TENOR", "1Y", Metric::DV01);
    // A copy, so the two records differ in value and tenor bucket alone. If the bucket were not
    // part of the merge key, the two members would give a single DV01 of 10.
    MetricResult krd5 = krd1;
    krd5.value = 4.0;
    krd5.bucket_spec = makeBucketSpec("BY_TENOR", "5Y", Metric::DV01);
    auto portfolio = bondPortfolio("P", {}, {krd1, krd5});
    PortfolioGroup group;
    group.addPortfolioAdapter(portfolio);
    // The group does not remove duplicates: 1Y becomes 1 + 1 = 2, 5Y becomes 4 + 4 = 8, and the
    // one bond counts as two trades.
    group.addPortfolioAdapter(portfolio);
    const auto risk = group.calculateRiskMetrics();
    const auto krd = all(risk, Metric::DV01);
    ASSERT_EQ(krd.size(), 2u);
    EXPECT_EQ(krd[0]->bucket_spec.bucket_value, "1Y");
    EXPECT_EQ(krd[0]->value, 2.0);
    EXPECT_EQ(krd[1]->bucket_spec.bucket_value, "5Y");
    EXPECT_EQ(krd[1]->value, 8.0);
    EXPECT_EQ(all(risk, Metric::TRADE_COUNT)[0]->value, 2.0);
    // The bond has no valuation records, yet the trade count is still reported.
    const auto valuation = group.calculateValuationMetrics();
    EXPECT_EQ(all(valuation, Metric::TRADE_COUNT)[0]->description, "Group: ");
}

TEST(PortfolioGroupTest, EmptyAndBreakdownFreeMembersGiveNothing) {
    // Without members not even a trade count is produced, so callers must expect an empty list
    // rather than a zero record.
    PortfolioGroup empty("E");
    EXPECT_TRUE(empty.calculateValuationMetrics().empty());
    EXPECT_TRUE(empty.calculateRiskMetrics().empty());
    EXPECT_TRUE(empty.calculateCarryMetrics().empty());
    EXPECT_TRUE(empty.calculateAttributionMetrics().empty());
    EXPECT_TRUE(empty.calculateMetricsByClassification("sector").empty());
    EXPECT_TRUE(empty.calculateMetricsByProductType().empty());

    PortfolioGroup funds("F");
    funds.addPortfolioAdapter(boost::make_shared<FundPortfolioAdapter>("F1"));
    EXPECT_EQ(funds.calculateValuationMetrics().size(), 1u);
    EXPECT_TRUE(funds.calculateMetricsByProductType().empty());
    EXPECT_TRUE(funds.calculateMetricsByClassification("sector").empty());

    funds.addClassification("region", "asia");
    // A second value under the same name replaces the first, so one entry remains. An unknown name
    // reads as empty text and is not inserted by the lookup.
    funds.addClassification("region", "europe");
    EXPECT_EQ(funds.getClassification("region"), "europe");
    EXPECT_EQ(funds.getClassification("desk"), "");
    EXPECT_EQ(funds.getAllClassifications().size(), 1u);
}

TEST(PortfolioGroupTest, ClassificationBreakdownMergesPerTextAndKeepsLabels) {
    // The sector is set on the bond, not the portfolio, so one portfolio can feed several sectors.
    auto makeSectorBond = [](const std::string& sector, double pv, const std::string& ccy) {
        auto bond = boost::make_shared<FixedListBond>();
        bond->valuation = {rec(Metric::PV, pv, ccy)};
        bond->addClassification("sector", sector);
        return bond;
    };
    auto p1 = boost::make_shared<BondPortfolioAdapter>("P1");
    p1->addBond(makeSectorBond("gov", 10.0, "CNY"));
    p1->addBond(makeSectorBond("corp", 3.0, "CNY"));
    auto p2 = boost::make_shared<BondPortfolioAdapter>("P2");
    p2->addBond(makeSectorBond("gov", 5.0, "CNY"));
    // Same sector, other currency: it stays a separate PV within gov but still raises that
    // sector's trade count.
    p2->addBond(makeSectorBond("gov", 7.0, "USD"));
    PortfolioGroup group("G");
    group.addPortfolioAdapter(p1);
    group.addPortfolioAdapter(p2);
    group.addPortfolioAdapter(boost::make_shared<FundPortfolioAdapter>("F"));

    const auto bySector = group.calculateMetricsByClassification("sector");
    ASSERT_EQ(bySector.size(), 2u);
    const auto gov = all(bySector.at("gov"), Metric::PV);
    ASSERT_EQ(gov.size(), 2u);
    EXPECT_EQ(gov[0]->value, 15.0);
    EXPECT_EQ(gov[0]->currency, "CNY");
    // A merged record keeps the label of its first contributor, so the 15, made of 10 from P1 and
    // 5 from P2, still reads P1/gov.
    EXPECT_EQ(gov[0]->description, "PORTFOLIO: P1/gov");
    EXPECT_EQ(gov[1]->value, 7.0);
    EXPECT_EQ(gov[1]->currency, "USD");
    // One gov bond in P1 and two in P2, counted across currencies.
    EXPECT_EQ(all(bySector.at("gov"), Metric::TRADE_COUNT)[0]->value, 3.0);
    EXPECT_EQ(all(bySector.at("corp"), Metric::PV)[0]->value, 3.0);
    for (const auto& entry : bySector)
        for (const MetricResult& r : entry.second) EXPECT_EQ(r.bucket_spec.bucket_schema, "PORTFOLIO");
}

} // namespace PortfolioHierarchyTest
} // namespace
