/*
 * Checks how five kinds of portfolio adapter roll the metric records of their members up into
 * portfolio records. Most tests load stub members with hand-written risk and valuation records,
 * add them to an adapter, run a calculation and compare the result with a figure that can be
 * worked out by hand. Bond and fund tests use real instruments instead, because they look at
 * grouping and portfolio keys rather than at values. The last two tests plug a VaR calculator and
 * a PFE source into an otherwise ordinary bond portfolio. Record positions are part of what is
 * checked, so reordering an adapter's output breaks tests here even when the values are right.
 */
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/portfolio/BondPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/FXPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/FundPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/FuturePortfolioAdapter.hpp"
#include "kez/metrics/portfolio/RatePortfolioAdapter.hpp"
#include "metrics/PortfolioStubPosition.hpp"

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/options/Fund.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace PortfolioAdapterTest {

using namespace kez::metrics;
using kez::Date;
using kez::Period;

// With the defaults the record is an unbucketed total. Passing a schema and bucket, such as
// "BY_TENOR" and "5Y", makes it one that the tenor split and the concentration figures pick up.
MetricResult rec(Metric metric, double value, const std::string& schema = "TOTAL", const std::string& bucket = "") {
    MetricResult r(metric, value, "CNY", UnitCode::CCY);
    r.bucket_spec = makeBucketSpec(schema, bucket, metric);
    return r;
}

// Returns the first match as a pointer into the given vector, so the vector must outlive its use.
// Calling it on a temporary works only when the result is read within the same expression. A
// missing metric gives null, and tests that dereference at once would crash rather than report a
// failure.
const MetricResult* find(const std::vector<MetricResult>& records, Metric metric) {
    for (const MetricResult& r : records)
        if (r.metric_ == metric) return &r;
    return nullptr;
}

using kez_portfolio_stubs::StubPosition;

class StubRate : public StubPosition<RateInstrument> {
public:
    // Stays 0 unless a test sets it, which lets a test make the weight come from an END_NOMINAL
    // record instead.
    double notional = 0.0;
    double getNotional() const override { return notional; }
    std::string getCurrency() const override { return "CNY"; }
    std::string getMaturityDate() const override { return std::string(); }
};

class StubFuture : public StubPosition<FutureInstrument> {
public:
    // One price answers the spot, trade, market and fair value getters, so notional times price
    // gives the same number whichever of them an adapter reads.
    double notional = 0.0, price = 0.0;
    std::string getUnderlying() const override { return std::string(); }
    std::string getContractSpec() const override { return std::string(); }
    double getNotional() const override { return notional; }
    int getDirection() const override { return 1; }
    std::string getDeliveryDate() const override { return std::string(); }
    std::string getSettlementDate() const override { return std::string(); }
    double getSpotPrice() const override { return price; }
    double getTradePrice() const override { return price; }
    double getMarketPrice() const override { return price; }
    double calculateFairValue() const override { return price; }
    double calculateBasis() const override { return 0.0; }
    // The setters drop their input, so the price a test assigned cannot change during a
    // calculation.
    void setDiscountCurve(const boost::shared_ptr<kez::YieldCurve>&) override {}
    void setForwardCurve(const boost::shared_ptr<kez::ForwardCurve>&) override {}
    void setSpotPrice(double) override {}
    void setMarketPrice(double) override {}
    void setPreviousState(double, double, double) override {}
};

using StubFX = StubPosition<Instrument>;

// An empty sector adds no classification at all, which gives the tests a bond that belongs to no
// sector group. The portfolio key is left unset.
boost::shared_ptr<BondAdapter> makeBond(const std::string& id, const std::string& sector = "") {
    auto bond = boost::make_shared<kez::FixedRateBond>(Date(15, 1, 2025), Date(15, 1, 2030), kez::Annual, 0.03,
                                                       kez::INTEREST, Date(), 100.0,
                                                       kez::DayCounter(kez::DayCounter::Act365Fixed));
    auto adapter = boost::make_shared<BondAdapter>(bond, id);
    if (!sector.empty()) adapter->addClassification("sector", sector);
    return adapter;
}

// The key becomes the fund's portfolio key. Passing an empty one leaves it open for a portfolio to
// fill in when the fund is added.
boost::shared_ptr<FundAdapter> makeFund(const std::string& key, const std::string& sector) {
    auto fund = boost::make_shared<kez::Fund>("510300", 1, 1000.0, 1, Date(15, 1, 2025), 1.25, 0.0, 0.0, 1,
                                              kez::Calendar(), kez::DayCounter(kez::DayCounter::Act365Fixed));
    auto adapter = boost::make_shared<FundAdapter>(fund, "F-" + sector, "T", key);
    if (!sector.empty()) adapter->addClassification("sector", sector);
    return adapter;
}

// Takes the portfolio by const reference, so it also proves that the calculations can be called on
// a const adapter.
template <class Portfolio>
void expectOnlyTradeCount(const Portfolio& portfolio) {
    for (const auto& records : {portfolio.calculateValuationMetrics(), portfolio.calculateRiskMetrics(),
                                portfolio.calculateAttributionMetrics(), portfolio.calculateCarryMetrics()}) {
        // A wrong size leaves this helper before records[0] is read. It ends only the helper, so
        // the calling test goes on with its next portfolio.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].metric_, Metric::TRADE_COUNT);
        EXPECT_EQ(records[0].value, 0.0);
        EXPECT_EQ(records[0].bucket_spec.bucket_schema, "PORTFOLIO");
    }
    EXPECT_TRUE(portfolio.calculateMetricsByClassification("sector").empty());
}

TEST(PortfolioAdapters, EmptyPortfoliosReportTheTradeCountAlone) {
    expectOnlyTradeCount(BondPortfolioAdapter("B"));
    expectOnlyTradeCount(RatePortfolioAdapter("R"));
    expectOnlyTradeCount(FundPortfolioAdapter("F"));
    expectOnlyTradeCount(FuturePortfolioAdapter("U"));
    expectOnlyTradeCount(FXPortfolioAdapter("X"));
    EXPECT_TRUE(RatePortfolioAdapter().calculateRiskMetricsByTenorBucket().empty());
    EXPECT_TRUE(RatePortfolioAdapter().calculateConcentrationMetrics().empty());
    FXPortfolioAdapter fx("X", "FX book");
    // A null instrument is dropped without an error, so the count below stays 0.
    fx.addFXInstrument(nullptr);
    EXPECT_EQ(fx.getInstrumentCount(), 0u);
    EXPECT_EQ(fx.getPortfolioName(), "FX book");
    fx.setPortfolioName("renamed");
    EXPECT_EQ(fx.getPortfolioName(), "renamed");
}

// A member listed twice meets, at its second occurrence, lists cached for its first: the risk
// roll-up must get risk records, never the valuation list that a weight callback cached.
TEST(RatePortfolio, CacheKeepsOperationsApartAndValuesOnce) {
    auto swap = boost::make_shared<StubRate>();
    swap->risk = {rec(Metric::DV01, -10.0)};
    swap->valuation = {rec(Metric::PV, 100.0), rec(Metric::END_NOMINAL, -5e6)};
    RatePortfolioAdapter portfolio("R");
    // The null between the two occurrences is skipped, which leaves two members that are the same
    // object.
    portfolio.addRateInstruments({swap, nullptr, swap});
    const auto risk = portfolio.calculateRiskMetrics();
    EXPECT_EQ(find(risk, Metric::PV), nullptr);
    EXPECT_EQ(find(risk, Metric::END_NOMINAL), nullptr);
    // The single DV01 of -10 counts once per occurrence: 2 x -10 = -20.
    EXPECT_EQ(find(risk, Metric::DV01)->value, -20.0);
    EXPECT_EQ(find(risk, Metric::TRADE_COUNT)->value, 2.0);
    // Two occurrences still cost one valuation and one risk call, since the second is served from
    // the cache.
    EXPECT_EQ(swap->valuationCalls, 1);
    EXPECT_EQ(swap->riskCalls, 1);

    // The counter restarts to show how long cached lists last. Expecting 1 rather than 0 below
    // means a new calculation values the member again instead of reusing the list from the risk
    // run.
    swap->valuationCalls = 0;
    EXPECT_EQ(find(portfolio.calculateValuationMetrics(), Metric::PV)->value, 200.0);
    EXPECT_EQ(swap->valuationCalls, 1);
}

TEST(RatePortfolio, NotionalWeightsFailuresAndTenorConcentration) {
    auto a = boost::make_shared<StubRate>();
    a->id = "R1";
    // This member has no notional of its own, so its weight has to come from the END_NOMINAL
    // record, taken as an absolute value.
    a->risk = {rec(Metric::YIELD, 0.02), rec(Metric::DV01, -60.0, "BY_TENOR", "5Y"),
               rec(Metric::CS01, 5.0, "BY_TENOR", "5Y")};
    a->valuation = {rec(Metric::END_NOMINAL, -5e6)};
    auto b = boost::make_shared<StubRate>();
    b->id = "R2";
    b->notional = 15e6;
    // The DV01 of 7 has no tenor bucket. It must stay out of the tenor split and the
    // concentration, or the shares worked out below would no longer be 60 and 40.
    b->risk = {rec(Metric::YIELD, 0.04), rec(Metric::DV01, 40.0, "BY_TENOR", "10Y"), rec(Metric::DV01, 7.0)};
    auto broken = boost::make_shared<StubRate>();
    broken->id = "R3";
    // The risk calculation of this member throws. The roll-up has to carry on with the other two
    // and report the loss on the trade count.
    broken->failRisk = true;
    RatePortfolioAdapter portfolio("R");
    portfolio.addRateInstruments({a, b, broken});

    const auto risk = portfolio.calculateRiskMetrics();
    // Weights 5e6 (|END_NOMINAL|) and 15e6 (getNotional).
    EXPECT_NEAR(find(risk, Metric::YIELD)->value, (0.02 * 5 + 0.04 * 15) / 20, 1e-15);
    // The trade count comes last and still includes the failed member, hence 3. Its provenance
    // carries the failure, naming the member by zero-based position, id and error text.
    const MetricResult& count = risk.back();
    EXPECT_EQ(count.metric_, Metric::TRADE_COUNT);
    EXPECT_EQ(count.value, 3.0);
    EXPECT_EQ(count.provenance, MetricProvenance::DEGRADED);
    EXPECT_EQ(count.provenance_detail, "left out after failing: member 2 (R3): risk down");

    const auto tenors = portfolio.calculateRiskMetricsByTenorBucket();
    // The DV01 buckets give two records, and the CS01 at 5Y adds none. They come in text order, so
    // "10Y" precedes "5Y".
    ASSERT_EQ(tenors.size(), 2u);
    EXPECT_EQ(tenors[0].bucket_spec.bucket_value, "10Y");
    EXPECT_EQ(tenors[1].bucket_spec.bucket_value, "5Y");
    const auto concentration = portfolio.calculateConcentrationMetrics();
    ASSERT_EQ(concentration.size(), 4u);
    // Shares use absolute DV01, so -60 and 40 do not net: 60 and 40 percent of 100, and 60² + 40²
    // = 3600 + 1600 = 5200.
    EXPECT_NEAR(concentration[0].value, 5200.0, 1e-9);
    EXPECT_EQ(concentration[2].bucket_spec.bucket_value, "5Y");
    // With a limit of 1 only the largest bucket counts, giving 60 / 100 = 0.6. This record is a
    // fraction, while the one at index 0 is built from percentages.
    EXPECT_EQ(portfolio.calculateConcentrationMetrics("BY_TENOR", 1)[1].value, 0.6);
}

TEST(FutureAndFXPortfolios, MarketWeightCallbacks) {
    // Implied vols are market-value weighted: the first future's first valuation record is a PV
    // of 0, so it weighs notional x price = 10 (the MARKET_VALUE of 7 is not looked at).
    auto f1 = boost::make_shared<StubFuture>();
    f1->notional = 2.0;
    f1->price = 5.0;
    f1->valuation = {rec(Metric::PV, 0.0), rec(Metric::MARKET_VALUE, 7.0)};
    f1->risk = {rec(Metric::IMPLIED_VOL, 0.2)};
    // Notional and price stay 0 here, so the weight of 30 can only come from the PV record. The
    // average is then (2 + 12) / 40 = 0.35.
    auto f2 = boost::make_shared<StubFuture>();
    f2->valuation = {rec(Metric::PV, 30.0)};
    f2->risk = {rec(Metric::IMPLIED_VOL, 0.4)};
    FuturePortfolioAdapter futures("U");
    futures.addFutureInstruments({f1, f2});
    EXPECT_NEAR(find(futures.calculateRiskMetrics(), Metric::IMPLIED_VOL)->value, (0.2 * 10 + 0.4 * 30) / 40, 1e-15);

    auto x1 = boost::make_shared<StubFX>();
    // A negative market value weighs by its size, 250. With the 750 of the other member the
    // implied vol becomes (25 + 225) / 1000 = 0.25.
    x1->valuation = {rec(Metric::MARKET_VALUE, -250.0)};
    x1->risk = {rec(Metric::IMPLIED_VOL, 0.1), rec(Metric::DURATION, 1.0)};
    auto x2 = boost::make_shared<StubFX>();
    x2->valuation = {rec(Metric::NPV, 750.0)};
    x2->risk = {rec(Metric::IMPLIED_VOL, 0.3), rec(Metric::DURATION, 3.0)};
    FXPortfolioAdapter fx("X");
    fx.addFXInstruments({x1, x2});
    const auto risk = fx.calculateRiskMetrics();
    EXPECT_NEAR(find(risk, Metric::IMPLIED_VOL)->value, (0.1 * 250 + 0.3 * 750) / 1000, 1e-15);
    // Duration: the average weight is the market weight, |MARKET_VALUE| 250 and |NPV| 750.
    EXPECT_NEAR(find(risk, Metric::DURATION)->value, (1.0 * 250 + 3.0 * 750) / 1000, 1e-15);
    // Unlike the empty portfolios tested earlier, these two have members, but none was given a
    // sector in this test.
    EXPECT_TRUE(fx.calculateMetricsByClassification("sector").empty());
    EXPECT_TRUE(futures.calculateMetricsByClassification("sector").empty());
}

// Splitting by classification reads members only: a member others share keeps its own key.
TEST(PortfolioClassification, GroupsInTextOrderWithoutWritingKeys) {
    auto gov = makeBond("G", "GOV");
    auto fin = makeBond("F", "FIN");
    auto none = makeBond("N");
    // Built without a key, so adding bonds has nothing to write into them.
    BondPortfolioAdapter unkeyed;
    unkeyed.addBonds({gov, fin, none, nullptr});
    EXPECT_EQ(unkeyed.getBondCount(), 3u);
    const auto groups = unkeyed.calculateMetricsByClassification("sector");
    // The bond without a sector is counted as a member but lands in no group, leaving FIN and GOV.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups.begin()->first, "FIN");
    EXPECT_EQ(groups.begin()->second.back().metric_, Metric::TRADE_COUNT);
    EXPECT_EQ(groups.begin()->second.back().value, 1.0);
    EXPECT_EQ(gov->getPortfolioKey(), "");
    EXPECT_EQ(fin->getPortfolioKey(), "");

    BondPortfolioAdapter book("BOOK1");
    auto desk = makeBond("D", "GOV");
    // The key must be set before the bond is added, because adding fills in only an empty key.
    desk->setPortfolioKey("DESK7");
    book.addBond(desk);
    // This bond is already in the unkeyed portfolio and still has no key, so it takes BOOK1 here.
    book.addBond(gov);
    EXPECT_EQ(desk->getPortfolioKey(), "DESK7");
    EXPECT_EQ(gov->getPortfolioKey(), "BOOK1");
    const auto bookGroups = book.calculateMetricsByClassification("sector");
    // Both bonds of the book are in GOV, although one keeps the key DESK7. Aggregated records are
    // labelled with the book's key and the group, not with a member's own key.
    for (const MetricResult& r : bookGroups.at("GOV")) {
        if (r.metric_ == Metric::TRADE_COUNT) {
            EXPECT_EQ(r.value, 2.0);
        } else if (r.description.find("Not Aggregated") == std::string::npos) {
            EXPECT_EQ(r.description, "PORTFOLIO: BOOK1/GOV");
        }
    }

    auto fund = makeFund("", "X");
    FundPortfolioAdapter funds;
    funds.addFund(fund);
    const auto fundGroups = funds.calculateMetricsByClassification("sector");
    ASSERT_EQ(fundGroups.size(), 1u);
    EXPECT_EQ(fundGroups.count("X"), 1u);
    EXPECT_EQ(fund->getPortfolioKey(), "");
    FundPortfolioAdapter keyed("P");
    auto owned = makeFund("Q", "X");
    // The first fund is still unkeyed after the split above and becomes P, while the second
    // arrives with Q and keeps it.
    keyed.addFunds({fund, owned});
    EXPECT_EQ(fund->getPortfolioKey(), "P");
    EXPECT_EQ(owned->getPortfolioKey(), "Q");
}

// ---- portfolio VaR and PFE behind their sources

struct VaRConfigStub {
    std::vector<Period> horizons;
};
// Shares no base class with a real calculator. The setter accepts it because it offers getConfig
// with horizons and calculatePortfolioVaR.
struct VaRCalculatorStub {
    // The longer horizon is listed first on purpose for the checks: the records must come out as
    // 1D, then 10D.
    VaRConfigStub config{{Period("10D"), Period("1D")}};
    const VaRConfigStub& getConfig() const { return config; }
    double calculatePortfolioVaR(const BondPositions& bonds, const Date&, const Period& horizon) const {
        // Fails for 10D only, so one run shows both a good record and a failed one.
        if (horizon.length() == 10) throw std::runtime_error("Valuation curve not set for bond 2");
        return 12.5 + static_cast<double>(bonds.size());
    }
};

TEST(BondPortfolioRisk, VaRFailureIsOneNaNRecordPerHorizon) {
    BondPortfolioAdapter book("BOOK");
    book.setPortfolioVaRCalculator(std::make_shared<VaRCalculatorStub>());
    // The book is empty, yet the calculator is still asked, which gives 12.5 + 0 for 1D.
    const auto risk = book.calculateRiskMetrics();
    ASSERT_EQ(risk.size(), 3u);
    EXPECT_EQ(risk[0].metric_, Metric::TRADE_COUNT);
    EXPECT_EQ(risk[1].metric_, Metric::PORTFOLIO_VAR);
    EXPECT_EQ(risk[1].value, 12.5);
    EXPECT_EQ(risk[1].description, "Portfolio VaR at 1D");
    EXPECT_EQ(risk[1].bucket_spec.bucket_schema, "PORTFOLIO");
    EXPECT_EQ(risk[1].bucket_spec.bucket_value, "1D");
    EXPECT_EQ(risk[1].unit_raw, "currency");
    EXPECT_EQ(risk[1].risk_class, "RATES");
    EXPECT_EQ(risk[1].provenance, MetricProvenance::NORMAL);
    EXPECT_EQ(risk[2].bucket_spec.bucket_value, "10D");
    // NaN never compares equal to anything, itself included, so an equality check could not be
    // used here.
    EXPECT_TRUE(std::isnan(risk[2].value));
    EXPECT_EQ(risk[2].provenance, MetricProvenance::ERROR_FALLBACK);
    EXPECT_EQ(risk[2].provenance_detail, "Valuation curve not set for bond 2");

    // A null calculator turns the VaR records off again, leaving the trade count alone.
    book.setPortfolioVaRCalculator(std::shared_ptr<VaRCalculatorStub>());
    EXPECT_EQ(book.calculateRiskMetrics().size(), 1u);
}

TEST(BondPortfolioRisk, PFEByHorizonAndNettingSet) {
    BondPortfolioAdapter empty("BOOK");
    BondPortfolioPFESource source;
    // The result is 0 only if the group is empty and the horizon date lies after the valuation
    // date. A horizon that did not move forward would give -1.
    source.groupPFE = [](const BondPositions& bonds, const std::string&, const Date& v, const Date& h) {
        return static_cast<double>(bonds.size()) * 1000.0 + (h.SerialNumber() > v.SerialNumber() ? 0.0 : -1.0);
    };
    empty.setPortfolioPFESource(source);
    auto risk = empty.calculateRiskMetrics();
    ASSERT_EQ(risk.size(), 5u);
    const char* horizons[] = {"1M", "3M", "6M", "1Y"};
    for (int i = 0; i < 4; ++i) {
        // Index 0 holds the trade count, so the PFE records start at 1. With no netting callbacks
        // set, the whole book is one set called DEFAULT, even when it has no bonds.
        EXPECT_EQ(risk[i + 1].metric_, Metric::PORTFOLIO_PFE);
        EXPECT_EQ(risk[i + 1].value, 0.0);
        EXPECT_EQ(risk[i + 1].bucket_spec.bucket_value, std::string(horizons[i]) + "|DEFAULT");
    }
    EXPECT_EQ(risk[1].description, "Portfolio PFE at 1M (Netting Set: DEFAULT)");

    source.nettingEnabled = [] { return true; };
    source.groupByNettingSet = [](const BondPositions& bonds) {
        std::map<std::string, BondPositions> groups;
        for (const auto& b : bonds) groups[b->getInstrumentId() == "C" ? "DEFAULT" : "NS1"].push_back(b);
        return groups;
    };
    empty.setPortfolioPFESource(source);
    // With netting on, an empty book yields no netting sets and so no PFE records, unlike the
    // DEFAULT set it gets with netting off.
    EXPECT_EQ(empty.calculateRiskMetrics().size(), 1u);

    source.groupPFE = [](const BondPositions& bonds, const std::string& set, const Date& v, const Date& h) {
        // A horizon of six months is roughly 181 to 184 days, so this window hits 6M alone. One,
        // three and twelve months fall outside it.
        if (set == "NS1" && h.SerialNumber() - v.SerialNumber() > 150 && h.SerialNumber() - v.SerialNumber() < 200)
            throw std::runtime_error("PCA key_tenors is empty");
        return static_cast<double>(bonds.size());
    };
    BondPortfolioAdapter book("BOOK");
    // A and B go to NS1 and C to DEFAULT, so the bond counts returned as PFE are 2 and 1.
    book.addBonds({makeBond("A"), makeBond("B"), makeBond("C")});
    book.setPortfolioPFESource(source);
    risk = book.calculateRiskMetrics();
    std::vector<std::string> labels;
    for (const MetricResult& r : risk)
        if (r.metric_ == Metric::PORTFOLIO_PFE) labels.push_back(r.bucket_spec.bucket_value);
    // Horizons run from short to long rather than in text order, and within a horizon the netting
    // sets follow the map's key order.
    EXPECT_EQ(labels, (std::vector<std::string>{"1M|DEFAULT", "1M|NS1", "3M|DEFAULT", "3M|NS1", "6M|DEFAULT", "6M|NS1",
                                                "1Y|DEFAULT", "1Y|NS1"}));
    // The last three records are 6M|NS1, 1Y|DEFAULT and 1Y|NS1. The failure affects its own record
    // only, and the 1Y values after it are still calculated.
    const MetricResult& failed = risk[risk.size() - 3];
    EXPECT_EQ(failed.bucket_spec.bucket_value, "6M|NS1");
    EXPECT_TRUE(std::isnan(failed.value));
    EXPECT_EQ(failed.provenance, MetricProvenance::ERROR_FALLBACK);
    EXPECT_EQ(failed.provenance_detail, "PCA key_tenors is empty");
    EXPECT_EQ(risk[risk.size() - 2].value, 1.0);
    EXPECT_EQ(risk.back().value, 2.0);
}

} // namespace PortfolioAdapterTest
} // namespace
