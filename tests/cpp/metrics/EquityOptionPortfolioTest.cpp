/*
 * Exercises equity attribution, equity and option portfolios, and their place in a hierarchy and a
 * group, using small books whose figures can be worked out by hand. The builders near the top make
 * stocks, benchmark snapshots and stub options; the tests put these into portfolio adapters, or
 * pass positions straight to the attribution function, and check the returned records. Several
 * checks read records by index, so the order in which results are emitted is part of what is
 * tested. Adapters are held by shared pointer, so a change made through one handle or portfolio is
 * visible through the others, and some tests rely on that or guard against it.
 */
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/options/AsianOptionAdapter.hpp"
#include "kez/metrics/options/CommodityOptionAdapter.hpp"
#include "kez/metrics/options/EquityOptionAdapter.hpp"
#include "kez/metrics/options/FXOptionsAdapter.hpp"
#include "kez/metrics/portfolio/EquityAttributionCalculator.hpp"
#include "kez/metrics/portfolio/EquityPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/HierarchicalPortfolioManager.hpp"
#include "kez/metrics/portfolio/OptionPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/PortfolioGroup.hpp"
#include "metrics/PortfolioStubPosition.hpp"

#include "kez/engines/AsianOption.hpp"
#include "kez/options/EquitySpot.hpp"
#include "kez/options/VanillaOption.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace EquityOptionPortfolioTest {

using namespace kez::metrics;
using kez::Date;

// One fixed date serves both the stocks and the option expiry derived from it, so the expected
// year fractions do not depend on the day the tests run.
const Date kRef(2, 1, 2025);

// Builds a stock from its intended market value: the quantity is marketValue / spot, so 600 at
// 10.5 gives about 57.14 shares. The spot must be non-zero. A short is made with direction -1, not
// with a negative value. An empty key leaves the stock open to take the key of the book it joins.
boost::shared_ptr<EquitySpotAdapter> stock(double marketValue, double spot, const std::string& sector,
                                           const std::string& key = std::string(), int direction = 1) {
    auto product = boost::make_shared<kez::EquitySpot>("600000", marketValue / spot, direction, kRef, spot, 0.0,
                                                       kez::Calendar(), kez::DayCounter(kez::DayCounter::Act365Fixed));
    // Both identifiers derive from the sector alone, so two stocks of sector "A" both carry "SA"
    // and "TA". Tests that need to tell such stocks apart must use the pointer or the position
    // index.
    auto adapter = boost::make_shared<EquitySpotAdapter>(product, "S" + sector, "T" + sector, key);
    // An empty sector adds no classification at all, which is how the tests obtain an unclassified
    // stock.
    if (!sector.empty()) adapter->addClassification("sector", sector);
    return adapter;
}

// Fills only the benchmark's sector weights and returns; the rest of the snapshot keeps its
// defaults. Both maps are keyed by sector name, which has to match the names given to stock().
EquityMarketSnapshot benchmarkSnapshot(const std::map<std::string, double>& weights,
                                       const std::map<std::string, double>& returns) {
    EquityMarketSnapshot s;
    s.benchmark_sector_weights = weights;
    s.benchmark_sector_returns = returns;
    return s;
}

// ---- Brinson --------------------------------------------------------------------------------------

// Sectors A (MV 600, spot 10.5) and B (MV 400, spot 19) against 0.5/0.5 with returns 0.03/-0.01.
// By hand: wp = 0.6/0.4; R_p = 0.6*(0.01*0.6) + 0.4*(0.01*0.4) = 0.0052; R_b = 0.5*0.03 + 0.5*(-0.01)
// = 0.01; rp = 1/0.95 - 1 = 1/19 in both sectors.
TEST(Brinson, TwoSectorBookAgainstHandFigures) {
    EquityPortfolioAdapter book("BOOK");
    book.addStock(stock(600.0, 10.5, "A"));
    book.addStock(stock(400.0, 19.0, "B"));
    const std::vector<EquityBenchmarkPosition> benchmark = {{"A", 0.5, 0.03}, {"B", 0.5, -0.01}};
    const auto end = benchmarkSnapshot({{"A", 0.5}, {"B", 0.5}}, {{"A", 0.03}, {"B", -0.01}});
    const std::vector<MetricResult> r = book.calculateBrinsonAttribution(benchmark, EquityMarketSnapshot(), end);

    // The previous price is taken as 0.95 x spot, so the spot cancels: spot / (0.95 * spot) - 1 =
    // 1/19, about 0.0526, whether the spot is 10.5 or 19. That is why one constant serves both
    // sectors.
    const double rp = 1.0 / 19.0;
    struct Row {
        Metric metric;
        double value;
        const char* sector;
    };
    // With wp and wb the portfolio and benchmark weights, allocation is (wp - wb) * rb, selection
    // (rp - rb) * wb and interaction (rp - rb) * (wp - wb). For A, wp - wb = 0.1 and rb = 0.03, so
    // allocation is 0.003.
    const double allocA = 0.1 * 0.03, selA = (rp - 0.03) * 0.5, interA = (rp - 0.03) * 0.1;
    const double allocB = -0.1 * -0.01, selB = (rp + 0.01) * 0.5, interB = (rp + 0.01) * -0.1;
    // Rows follow the emission order: three portfolio figures, three effects per sector, then
    // three totals and the residual. The residual is the excess return less the summed effects:
    // -0.0048 - (0.004 + 0.0426315789 - 0.004) = -0.0474315789.
    const std::vector<Row> expected = {
        {Metric::PORTFOLIO_RETURN, 0.0052, ""},
        {Metric::BENCHMARK_RETURN, 0.01, ""},
        {Metric::EXCESS_RETURN, -0.0048, ""},
        {Metric::EQUITY_ALLOCATION_EFFECT, 0.003, "A"},
        {Metric::EQUITY_SELECTION_EFFECT, 0.0113157895, "A"},
        {Metric::EQUITY_INTERACTION_EFFECT, 0.0022631579, "A"},
        {Metric::EQUITY_ALLOCATION_EFFECT, 0.001, "B"},
        {Metric::EQUITY_SELECTION_EFFECT, 0.0313157895, "B"},
        {Metric::EQUITY_INTERACTION_EFFECT, -0.0062631579, "B"},
        {Metric::ALLOCATION_EFFECT, 0.004, ""},
        {Metric::SELECTION_EFFECT, 0.0426315789, ""},
        {Metric::EQUITY_INTERACTION_EFFECT, -0.004, ""},
        {Metric::RESIDUAL_EFFECT, -0.0474315789, ""},
    };
    // A fatal check, because the loop indexes both lists in step and the lines after it read fixed
    // positions up to 11.
    ASSERT_EQ(r.size(), expected.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i].metric_, expected[i].metric);
        // The expected rows are rounded to ten decimals, so the tolerance cannot be much tighter
        // than 1e-10.
        EXPECT_NEAR(r[i].value, expected[i].value, 1e-10);
        // The interaction metric is shared by the sector records and their total, so the bucket
        // value tells them apart: a sector name for the former, empty for the latter.
        EXPECT_EQ(r[i].bucket_spec.bucket_value, expected[i].sector);
        EXPECT_EQ(r[i].currency, "CNY");
        EXPECT_EQ(r[i].risk_class, "EQUITY");
        EXPECT_EQ(r[i].unit_raw, i < 3 ? "fraction" : "currency");
        // The previous price is assumed, never observed: no Brinson figure is a market result.
        EXPECT_EQ(r[i].provenance, MetricProvenance::DEGRADED);
        EXPECT_NE(r[i].provenance_detail.find("previous price assumed 0.95 x spot"), std::string::npos);
    }
    // The three effects of a sector add up to wp * rp - wb * rb, as the cross terms cancel. For A
    // that is 0.6/19 - 0.015, about 0.01658. This ties the hand formulas together and does not
    // read the results.
    EXPECT_NEAR(allocA + selA + interA, 0.6 * rp - 0.5 * 0.03, 1e-15);
    EXPECT_NEAR(allocB + selB + interB, 0.4 * rp + 0.5 * 0.01, 1e-15);
    // Index 3 is the first record after the three portfolio figures, and each sector takes three:
    // A fills 3 to 5, B fills 6 to 8, and the totals start at 9.
    EXPECT_EQ(r[3].risk_factor_id, "EQ:ALLOCATION:A");
    EXPECT_EQ(r[7].risk_factor_id, "EQ:SELECTION:B");
    EXPECT_EQ(r[5].description, "Interaction Effect: A");
    EXPECT_EQ(r[11].description, "Total Interaction Effect");
    EXPECT_TRUE(r[11].risk_factor_id.empty());
}

TEST(Brinson, EmptyOrWorthlessInputsGiveNothing) {
    const std::vector<EquityBenchmarkPosition> benchmark = {{"A", 1.0, 0.02}};
    const EquityMarketSnapshot none;
    EXPECT_TRUE(calculateBrinsonPortfolioAttribution({}, benchmark, none, none).empty());
    EquityPosition held{stock(100.0, 10.0, "A"), 100.0, 1.0, "A", ""};
    EXPECT_TRUE(calculateBrinsonPortfolioAttribution({held}, {}, none, none).empty());
    // The short leg cancels the long one: 100 + (-100) = 0. With a total of zero no weight can be
    // formed, so the result is empty instead of a division by zero. Setting the long leg's weight
    // to 0 keeps the hand-built positions consistent with that total.
    EquityPosition shortLeg{stock(100.0, 10.0, "A"), -100.0, 0.0, "A", ""};
    held.weight = 0.0;
    EXPECT_TRUE(calculateBrinsonPortfolioAttribution({held, shortLeg}, benchmark, none, none).empty());
    // The member function follows the same rule: a book without stocks gives no records even when
    // a benchmark is supplied.
    EXPECT_TRUE(EquityPortfolioAdapter("P").calculateBrinsonAttribution(benchmark, none, none).empty());
}

// A sector the benchmark lacks: wb = rb = 0, so only interaction = rp*wp remains. A stock without
// a sector weighs in M (and R_p) but opens no sector; a benchmark-only sector produces no records.
TEST(Brinson, SectorOutsideTheBenchmarkAndUnclassifiedStock) {
    const std::vector<EquityPosition> positions = {{stock(300.0, 10.0, "X"), 300.0, 0.75, "X", ""},
                                                   {stock(100.0, 10.0, ""), 100.0, 0.25, "", ""}};
    const auto end = benchmarkSnapshot({{"Y", 1.0}}, {{"Y", 0.02}});
    const auto r = calculateBrinsonPortfolioAttribution(positions, {{"Y", 1.0, 0.02}}, end, end);
    // Three portfolio figures, three effects for X and four closing records. Neither the
    // unclassified stock nor the benchmark-only sector Y adds any.
    ASSERT_EQ(r.size(), 3u + 3u + 4u);
    // Both stocks enter the portfolio return, each through 0.01 times its weight: 0.75 * 0.0075 +
    // 0.25 * 0.0025 = 0.00625. Leaving out the unclassified one would give 0.005625.
    EXPECT_NEAR(r[0].value, 0.75 * 0.0075 + 0.25 * 0.0025, 1e-15);
    EXPECT_EQ(r[3].bucket_spec.bucket_value, "X");
    EXPECT_DOUBLE_EQ(r[3].value, 0.0);
    EXPECT_DOUBLE_EQ(r[4].value, 0.0);
    // The benchmark weight is zero, so the whole sector return goes to interaction: 0.75/19, about
    // 0.0395.
    EXPECT_NEAR(r[5].value, (1.0 / 0.95 - 1.0) * 0.75, 1e-15);
}

// NaN never turns into a return: a NaN spot makes R_p and its sector NaN; a NaN market value
// (a stock valued at a NaN spot) is refused.
TEST(Brinson, NaNInputsGiveNaNOrAnError) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto priced = stock(100.0, 10.0, "A");
    auto unpriced = stock(100.0, 10.0, "B");
    const std::vector<EquityPosition> withNaNSpot = {{priced, 100.0, 0.5, "A", ""}, {unpriced, 100.0, 0.5, "B", ""}};
    const EquityMarketSnapshot none;
    // The spot is changed after the positions were built. They share the adapter, so the
    // calculation sees the NaN spot while the stored market value stays 100 and the weights remain
    // valid.
    unpriced->setSpotPrice(nan);
    const auto r = calculateBrinsonPortfolioAttribution(withNaNSpot, {{"A", 1.0, 0.01}}, none, none);
    ASSERT_EQ(r.size(), 3u + 6u + 4u);
    EXPECT_TRUE(std::isnan(r[0].value));
    EXPECT_FALSE(std::isnan(r[3].value)); // sector A is priced
    EXPECT_TRUE(std::isnan(r[8].value));  // interaction B carries B's NaN return
    // The last record is the residual. It draws on the portfolio return and on the totals over the
    // sectors, so one NaN sector is enough to make it NaN.
    EXPECT_TRUE(std::isnan(r.back().value));
    // Here the market value itself is NaN, so no total or weight can be formed. This raises an
    // error, whereas a total of exactly zero gives an empty result.
    const std::vector<EquityPosition> nanValue = {{priced, nan, 0.0, "A", ""}};
    EXPECT_THROW(calculateBrinsonPortfolioAttribution(nanValue, {{"A", 1.0, 0.01}}, none, none), std::invalid_argument);
}

// A stock whose spot cannot be read.
class UnreadableSpot : public EquitySpotAdapter {
public:
    using EquitySpotAdapter::EquitySpotAdapter;
    // The message matters: it is carried into the provenance detail of the records, where the test
    // below looks for it word for word.
    double getSpotPrice() const override { throw std::runtime_error("no quote"); }
};

// A stock whose spot throws is left out of both returns (it still weighs in its sector), and every
// figure says so beside the assumed previous price. By hand: only A (weight 0.5, share 0.5) adds to
// R_p, 0.5 * (0.01 * 0.5) = 0.0025; sector B's return is 0, so its allocation is (0.5 - 0) * 0 = 0.
TEST(Brinson, StockWhoseSpotThrowsIsNamedByEveryFigure) {
    auto priced = stock(100.0, 10.0, "A");
    // Built by hand because stock() creates a plain EquitySpotAdapter. Ten shares at 10 are worth
    // 100, and the product itself has a valid spot, so the failure comes only from the overridden
    // getter.
    auto product = boost::make_shared<kez::EquitySpot>("600001", 10.0, 1, kRef, 10.0, 0.0, kez::Calendar(),
                                                       kez::DayCounter(kez::DayCounter::Act365Fixed));
    auto unreadable = boost::make_shared<UnreadableSpot>(product, "SB", "TB", "");
    const std::vector<EquityPosition> positions = {{priced, 100.0, 0.5, "A", ""}, {unreadable, 100.0, 0.5, "B", ""}};
    const auto r = calculateBrinsonPortfolioAttribution(positions, {{"A", 1.0, 0.01}}, EquityMarketSnapshot(),
                                                        EquityMarketSnapshot());
    // B still has its three records: a failed spot read removes the stock from the returns, not
    // its sector from the output.
    ASSERT_EQ(r.size(), 3u + 6u + 4u);
    EXPECT_NEAR(r[0].value, 0.0025, 1e-14);
    EXPECT_EQ(r[6].description, "Allocation Effect: B");
    EXPECT_DOUBLE_EQ(r[6].value, 0.0);
    for (const MetricResult& record : r) {
        EXPECT_EQ(record.provenance, MetricProvenance::DEGRADED) << record.description;
        // The position number counts from zero, so "position 1" is the second entry of the list.
        // The text has to match exactly, including the order of the two notes and the separator
        // between them.
        EXPECT_EQ(record.provenance_detail,
                  "previous price assumed 0.95 x spot; spot prices missing from the returns: position 1: no quote")
            << record.description;
    }
}

TEST(EquityPortfolio, PositionsCarryMarketValueSharesAndClassifications) {
    EquityPortfolioAdapter book("BOOK2");
    auto a = stock(100.0, 10.0, "A");
    a->addClassification("style_bucket", "VALUE");
    // The tiny holding vanishes in the sum, 100 + 300 + 1e-300 = 400, so the first two weights are
    // exactly 0.25 and 0.75, yet it must still yield a position. The null entry is skipped and not
    // counted.
    book.addStocks({a, stock(300.0, 10.0, ""), stock(1e-300, 10.0, "C"), nullptr});
    EXPECT_EQ(book.getStockCount(), 3u);
    const auto positions = book.buildEquityPositions();
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_DOUBLE_EQ(positions[0].weight, 0.25);
    EXPECT_DOUBLE_EQ(positions[1].weight, 0.75);
    EXPECT_EQ(positions[0].style_bucket, "VALUE");
    EXPECT_EQ(positions[1].sector, "");
    EXPECT_EQ(positions[2].sector, "C");
    // A keyless stock takes the book's key; one with its own key keeps it.
    EXPECT_EQ(a->getPortfolioKey(), "BOOK2");
    auto own = stock(50.0, 5.0, "A", "MINE");
    book.addStock(own);
    EXPECT_EQ(own->getPortfolioKey(), "MINE");

    EquityPortfolioAdapter hedged("H");
    // Opposite directions net to a market value of zero. Each weight is then expected to be 0, not
    // an infinity or NaN from dividing by that total.
    hedged.addStocks({stock(100.0, 10.0, "A"), stock(100.0, 10.0, "A", "", -1)});
    for (const EquityPosition& p : hedged.buildEquityPositions()) EXPECT_DOUBLE_EQ(p.weight, 0.0);
}

// A classification query builds temporary sub-portfolios over the shared stocks: it must not hand
// them the sub-portfolio's key.
TEST(EquityPortfolio, ClassificationLeavesSharedStocksUntouched) {
    EquityPortfolioAdapter book; // no key: added stocks keep theirs (empty)
    auto a = stock(100.0, 10.0, "TECH"), b = stock(200.0, 10.0, "BANK");
    book.addStocks({a, b});
    const auto split = book.calculateMetricsByClassification("sector");
    ASSERT_EQ(split.size(), 2u);
    // The groups come back sorted by classification value, not in the order added: TECH went in
    // first, BANK comes out first.
    EXPECT_EQ(split.begin()->first, "BANK");
    EXPECT_EQ(a->getPortfolioKey(), "");
    EXPECT_EQ(b->getPortfolioKey(), "");
    EXPECT_TRUE(EquityPortfolioAdapter("E").calculateMetricsByClassification("sector").empty());
}

// ---- options --------------------------------------------------------------------------------------

MetricResult rec(Metric metric, double value, const std::string& bucket = "") {
    MetricResult r(metric, value, "CNY", UnitCode::CCY);
    // Without a bucket the record keeps its default bucket spec, which the maturity view treats
    // differently from a record that already names a maturity.
    if (!bucket.empty()) r.bucket_spec = BucketSpec("TOTAL", "MATURITY", bucket);
    return r;
}

// An option stub of no concrete adapter type, with a settable time to expiry.
class StubOption : public kez_portfolio_stubs::StubPosition<OptionInstrument> {
public:
    // NaN stands for an unknown expiry, so a stub left untouched cannot be placed in a maturity
    // bucket by its time to expiry.
    double years = std::numeric_limits<double>::quiet_NaN();

    double getStrike() const override { return 100.0; }
    std::string getExpiryDate() const override { return std::string(); }
    double getUnderlyingPrice() const override { return 100.0; }
    OptionGreeks getCurrentGreeks() const override { return OptionGreeks(); }
    std::string getUnderlyingId() const override { return "U"; }
    std::string getRiskClass() const override { return "EQUITY"; }
    double getTimeToExpiry() const override { return years; }
};

// Gives an option fixed results: gamma is a tenth of delta, so both have the same shares across
// buckets, and theta is 1 so that tests can check that it is dropped. The years decide the
// maturity bucket.
boost::shared_ptr<StubOption> greekOption(double delta, double years, double pv = 100.0) {
    auto o = boost::make_shared<StubOption>();
    o->years = years;
    o->valuation = {rec(Metric::PV, pv)};
    o->risk = {rec(Metric::DELTA, delta), rec(Metric::GAMMA, 0.1 * delta), rec(Metric::THETA, 1.0)};
    return o;
}

// Returns the first match, or null when there is none, so callers must check before reading. The
// pointer refers into the given vector and is valid only while that vector lives unchanged.
const MetricResult* findBucket(const std::vector<MetricResult>& records, Metric metric, const std::string& bucket) {
    for (const MetricResult& r : records)
        if (r.metric_ == metric && r.bucket_spec.bucket_value == bucket) return &r;
    return nullptr;
}

// DELTA 10, -4, 7, 3 at 20 days, 45 days, 200 days and 2 years. Shares of the absolute exposure 24
// are 10/24, 4/24, 7/24, 3/24: HHI = 10000*(100+16+49+9)/576.
TEST(OptionPortfolio, DeltaByMaturityBucketAndItsConcentration) {
    OptionPortfolioAdapter book("OPT");
    book.addOptions({greekOption(10.0, 20.0 / 365.0), greekOption(-4.0, 45.0 / 365.0),
                     greekOption(7.0, 200.0 / 365.0), greekOption(3.0, 2.0)});
    const auto byBucket = book.calculateRiskMetricsByMaturityBucket();
    const std::vector<std::pair<std::string, double>> deltas = {
        {"<=1M", 10.0}, {"1-3M", -4.0}, {"6-12M", 7.0}, {">1Y", 3.0}};
    for (const auto& d : deltas) {
        const MetricResult* r = findBucket(byBucket, Metric::DELTA, d.first);
        ASSERT_NE(r, nullptr) << d.first;
        EXPECT_DOUBLE_EQ(r->value, d.second);
    }
    for (const MetricResult& r : byBucket) {
        EXPECT_NE(r.metric_, Metric::THETA);
        EXPECT_NE(r.metric_, Metric::TRADE_COUNT);
    }
    // Four buckets with DELTA and GAMMA in each make eight records; theta and the trade count are
    // left out.
    EXPECT_EQ(byBucket.size(), 8u);

    const auto concentration = book.calculateConcentrationMetrics();
    ASSERT_EQ(concentration.size(), 8u); // DELTA's four records, then GAMMA's
    EXPECT_EQ(concentration[0].metric_, Metric::CONCENTRATION_HHI);
    // Shares are taken of the absolute total 10 + 4 + 7 + 3 = 24. Netting the short would give a
    // denominator of 16 and an index of about 6796.9 instead of 3020.83.
    EXPECT_NEAR(concentration[0].value, 10000.0 * 174.0 / 576.0, 1e-9);
    EXPECT_NEAR(concentration[0].value, 3020.8333333333, 1e-9);
    EXPECT_NE(concentration[0].description.find("57"), std::string::npos);
    EXPECT_NE(concentration[4].description.find("59"), std::string::npos);
    EXPECT_EQ(concentration[0].bucket_spec.bucket_value, "BY_EXPIRY");
}

TEST(OptionPortfolio, MaturityViewKeepsOnlyBucketedGreeks) {
    auto bucketed = boost::make_shared<StubOption>(); // expiry unknown, Greeks already bucketed
    // Three cases in one option: VEGA has a bucket and is kept, THETA is dropped although it has
    // one, and DELTA has neither a bucket nor a known expiry to derive one from.
    bucketed->risk = {rec(Metric::VEGA, 5.0, "3M"), rec(Metric::THETA, 1.0, "3M"), rec(Metric::DELTA, 2.0)};
    OptionPortfolioAdapter book;
    book.addOption(bucketed);
    const auto r = book.calculateRiskMetricsByMaturityBucket();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].metric_, Metric::VEGA);
    EXPECT_EQ(r[0].bucket_spec.bucket_value, "3M");
}

// Each aggregation asks a member for each list once, keyed by (member, operation): the risk roll-up
// never receives a valuation list, and an option listed twice is risked once but counted twice.
TEST(OptionPortfolio, CacheKeyedByMemberAndOperation) {
    auto twice = greekOption(10.0, 0.5, -250.0);
    OptionPortfolioAdapter book;
    book.addOption(twice);
    book.addOption(twice);
    // A null option is ignored, so the count below stays at the two listings of the same object.
    book.addOption(nullptr);
    EXPECT_EQ(book.getOptionCount(), 2u);
    const auto risk = book.calculateRiskMetrics();
    // The call counters live in the shared stub, so they show how often the member was really
    // asked. A second listing must reuse the first answer while the trade count still reaches 2.
    EXPECT_EQ(twice->riskCalls, 1);
    EXPECT_LE(twice->valuationCalls, 1);
    for (const MetricResult& r : risk) EXPECT_NE(r.metric_, Metric::PV);
    ASSERT_FALSE(risk.empty());
    // The trade count closes the risk list, which is why tests read it through back() after a
    // fatal check that the list is not empty.
    EXPECT_EQ(risk.back().metric_, Metric::TRADE_COUNT);
    EXPECT_DOUBLE_EQ(risk.back().value, 2.0);

    const auto valuation = book.calculateValuationMetrics();
    ASSERT_FALSE(valuation.empty());
    EXPECT_EQ(valuation.front().metric_, Metric::PV);
}

TEST(OptionPortfolio, FailingMemberIsCountedAndNamed) {
    auto bad = greekOption(1.0, 0.1);
    bad->failRisk = true;
    OptionPortfolioAdapter book("OPT");
    book.addOptions({bad, greekOption(4.0, 0.1)});
    const auto risk = book.calculateRiskMetrics();
    ASSERT_FALSE(risk.empty());
    // The failing option still counts as a trade, and the count record is marked degraded. The
    // Greeks come from the healthy option alone, so DELTA is 4, not 5.
    EXPECT_DOUBLE_EQ(risk.back().value, 2.0);
    EXPECT_EQ(risk.back().provenance, MetricProvenance::DEGRADED);
    // Without this flag the test would pass when no DELTA record came back at all, since the check
    // inside the loop would never run.
    bool sawDelta = false;
    for (const MetricResult& r : risk)
        if (r.metric_ == Metric::DELTA) {
            sawDelta = true;
            EXPECT_DOUBLE_EQ(r.value, 4.0);
        }
    EXPECT_TRUE(sawDelta);

    const OptionPortfolioAdapter empty("E");
    const auto alone = empty.calculateValuationMetrics();
    // An empty portfolio still reports one valuation record, under the PORTFOLIO schema, while the
    // bucketed, concentration and classification views return nothing.
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].bucket_spec.bucket_schema, "PORTFOLIO");
    EXPECT_TRUE(empty.calculateRiskMetricsByMaturityBucket().empty());
    EXPECT_TRUE(empty.calculateConcentrationMetrics().empty());
    EXPECT_TRUE(empty.calculateMetricsByClassification("sector").empty());
}

// Real adapters: the time to expiry comes from the held option's dates, the classification from
// the concrete adapter type; a stub of another type is in no group.
TEST(OptionPortfolio, ConcreteAdaptersExpiryAndClassification) {
    const Date expiry = kRef + 45;
    // Each call creates a separate option, so the adapters below do not share an instrument and
    // cannot affect one another through it.
    auto vanilla = [&]() {
        return boost::make_shared<kez::VanillaOption>(0, kRef, 100.0, expiry, expiry, 100.0, 0.02, 0.01, 0.2, Date(),
                                                      kez::Calendar(),
                                                      kez::DayCounter(kez::DayCounter::Act365Fixed), 0, 0, 1, 1.0,
                                                      10000, 0.0);
    };
    auto equity = boost::make_shared<EquityOptionAdapter>(vanilla(), "000300.SH", "EQO", "T1");
    auto fx = boost::make_shared<FXOptionsAdapter>(vanilla(), "FXO", "T2", "");
    EXPECT_NEAR(equity->getTimeToExpiry(), 45.0 / 365.0, 1e-15);
    EXPECT_NEAR(fx->getTimeToExpiry(), 45.0 / 365.0, 1e-15);
    EXPECT_NEAR(CommodityOptionAdapter(vanilla(), "CU2406", "CUO", "T3").getTimeToExpiry(), 45.0 / 365.0, 1e-15);
    // An average-rate option on year fractions carries no dates: its own time to expiry answers.
    auto asian = boost::make_shared<kez::AsianOption>(0, 7.2, 0.08, -1.0, 0.3, 1.0, 0.02, 0.01, 7.1, 7.1, 12, 0, 0, 0,
                                                      13, 1, 1e6, 100, 10000);
    EXPECT_DOUBLE_EQ(AsianOptionAdapter(asian, "ASN1", "T4", "", "USDCNH").getTimeToExpiry(), 0.3);
    equity->addClassification("sector", "EQ");
    fx->addClassification("sector", "FX");
    OptionPortfolioAdapter book("OPT");
    // The FX option is added first, yet its group comes second, as groups are ordered by name. The
    // stub has no classification and so opens no group.
    book.addOptions({fx, equity, greekOption(1.0, 0.1)});
    const auto split = book.calculateMetricsByClassification("sector");
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split.begin()->first, "EQ");
    EXPECT_EQ(std::next(split.begin())->first, "FX");
    // Unlike EquityPortfolioAdapter, which gives its key to keyless stocks, the option book leaves
    // the option's key empty, both when it is added to "OPT" and during the classification query.
    EXPECT_EQ(equity->getPortfolioKey(), "");

    const auto byBucket = book.calculateRiskMetricsByMaturityBucket();
    bool sawBucket = false;
    for (const MetricResult& r : byBucket) {
        EXPECT_TRUE(r.bucket_spec.bucket_value == "1-3M" || r.bucket_spec.bucket_value == "3-6M")
            << r.bucket_spec.bucket_value;
        sawBucket = sawBucket || r.bucket_spec.bucket_value == "1-3M";
    }
    // Forty-five days falls in 1-3M, as in the delta test, so that bucket has to appear; the flag
    // also keeps an empty result from passing.
    EXPECT_TRUE(sawBucket);
}

// Equity and option portfolios take their place in the hierarchy and in groups: children found at
// every depth, the parent's PV the sum of its equity children's, and a group's product-type
// breakdown files equities under EQUITY_SPOT while options stay out of it.
TEST(EquityPortfolio, HierarchyAndGroupHoldEquityAndOptionPortfolios) {
    // The slash in the key sets the depth: "a/x/y" lies two levels below "a" and must be found
    // from there just like "a/x". No portfolio is registered under "a" itself.
    auto desk = boost::make_shared<EquityPortfolioAdapter>("a/x");
    desk->addStock(stock(600.0, 10.5, "A"));
    auto book = boost::make_shared<EquityPortfolioAdapter>("a/x/y");
    book->addStock(stock(400.0, 19.0, "B"));
    HierarchicalPortfolioManager manager;
    manager.addPortfolioAdapter(desk);
    manager.addPortfolioAdapter(book);
    manager.addPortfolioAdapter(boost::make_shared<OptionPortfolioAdapter>("a/o"));
    ASSERT_EQ(manager.getChildEquityPortfolios("a").size(), 2u);
    EXPECT_EQ(manager.getChildOptionPortfolios("a").size(), 1u);
    // Summing the PV records avoids assuming how many the parent returns; 600 + 400 must give
    // 1000.
    double pv = 0.0;
    for (const MetricResult& r : manager.calculateParentValuationMetrics("a"))
        if (r.metric_ == Metric::PV) pv += r.value;
    EXPECT_NEAR(pv, 1000.0, 1e-9);

    // Brinson of the parent: every stock below the key, weighted by its share of the whole (the
    // two-sector figures of the single book above).
    EquityPortfolioAdapter whole("BOOK");
    whole.addStock(stock(600.0, 10.5, "A"));
    whole.addStock(stock(400.0, 19.0, "B"));
    const std::vector<EquityBenchmarkPosition> benchmark = {{"A", 0.5, 0.03}, {"B", 0.5, -0.01}};
    const auto end = benchmarkSnapshot({{"A", 0.5}, {"B", 0.5}}, {{"A", 0.03}, {"B", -0.01}});
    const auto parent = manager.calculateParentBrinsonAttribution("a", benchmark, EquityMarketSnapshot(), end);
    const auto single = whole.calculateBrinsonAttribution(benchmark, EquityMarketSnapshot(), end);
    ASSERT_EQ(parent.size(), single.size());
    for (std::size_t i = 0; i < parent.size(); ++i) {
        EXPECT_EQ(parent[i].metric_, single[i].metric_);
        EXPECT_NEAR(parent[i].value, single[i].value, 1e-15) << parent[i].description;
    }
    EXPECT_NEAR(parent.front().value, 0.0052, 1e-15);
    // A key with no portfolios below it is an error here, whereas the attribution of an empty book
    // simply returns no records.
    EXPECT_THROW(manager.calculateParentBrinsonAttribution("b", benchmark, EquityMarketSnapshot(), end),
                 std::invalid_argument);
    // The key's own book counts with its sub-books: "a/x" holds A, "a/x/y" holds B.
    const auto own = manager.calculateParentBrinsonAttribution("a/x", benchmark, EquityMarketSnapshot(), end);
    ASSERT_EQ(own.size(), single.size());
    for (std::size_t i = 0; i < own.size(); ++i) EXPECT_NEAR(own[i].value, single[i].value, 1e-15) << own[i].description;

    PortfolioGroup group("G1");
    group.addPortfolioAdapter(desk);
    // This option portfolio holds no options, and the breakdown must not open an entry for it,
    // leaving the desk's equity type as the only key.
    group.addPortfolioAdapter(boost::make_shared<OptionPortfolioAdapter>("o"));
    const auto byType = group.calculateMetricsByProductType();
    ASSERT_EQ(byType.size(), 1u);
    EXPECT_EQ(byType.begin()->first, ProductType::EQUITY_SPOT);
}

} // namespace EquityOptionPortfolioTest
} // namespace
