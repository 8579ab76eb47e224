// The Asian option and structured-product adapters.
#include "support/SourceDir.hpp"

#include "kez/engines/AsianOption.hpp"
#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/options/AsianOptionAdapter.hpp"
#include "kez/metrics/options/StructuredDerivativeProductAdapter.hpp"
#include "kez/structured/StructuredDerivativeProduct.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace AsianStructuredAdapterTest {

using namespace kez::metrics;
using kez::AsianOption;
using kez::Date;
using kez::StructuredDerivativeProduct;
using kez::StructuredDerivativeProductDef;

// Returns the first record of the metric, or null when there is none. The pointer refers into the
// caller's vector, so that vector must outlive it; passing a temporary is fine only within the
// same expression.
const MetricResult* findRecord(const std::vector<MetricResult>& records, Metric metric) {
    for (const MetricResult& r : records)
        if (r.metric_ == metric) return &r;
    return nullptr;
}

// A one-year arithmetic average-rate call on the moment-matched closed form, bought, face 1e6.
boost::shared_ptr<AsianOption> asianCall() {
    return boost::make_shared<AsianOption>(0, 7.2, 0.08, -1.0, 1.0, 1.0, 0.02, 0.01, 7.1, 7.1, 12, 0, 0, 0, 13, 1,
                                           1e6, 100, 10000);
}

// PV is the position's value, and the pair is the option's, not a fixed USDJPY.
TEST(AsianOptionAdapter, PositionValueOnItsOwnPair) {
    auto option = asianCall();
    const AsianOptionAdapter a(option, "ASN1", "T1", "BOOK", "USD/CNH");
    // The slash is dropped from the pair, and the risk factor ids and the two currency legs below
    // are built from the same pair.
    EXPECT_EQ(a.getUnderlyingId(), "USDCNH");
    const std::vector<MetricResult> v = a.calculateValuationMetrics();
    const double unit = option->Price(option->Method(), false);
    // The tolerance on the next line is a fraction of the unit price. At a price of zero it would
    // shrink to nothing, and a zero PV would still pass, so a positive price is required first.
    ASSERT_GT(unit, 0.0);
    EXPECT_NEAR(findRecord(v, Metric::PV)->value, 1e6 * unit, 1e-6 * 1e6 * unit);
    // Exact equality is intended: the PV record must be the option's own DiscMarketValue(true),
    // not a figure worked out in another way.
    EXPECT_EQ(findRecord(v, Metric::PV)->value, option->DiscMarketValue(true));
    const std::vector<MetricResult> risk = a.calculateRiskMetrics();
    // Fatal on purpose, because the lines below index into the vector.
    ASSERT_EQ(risk.size(), 16u);
    EXPECT_EQ(risk[0].risk_factor_id, "FX:SPOT:USDCNH");
    EXPECT_EQ(risk[0].leg, "USD");
    EXPECT_EQ(risk[1].leg, "CNH");
    const std::vector<MetricResult> pnl = a.calculateAttributionMetrics();
    // No figure from a previous day was handed to the adapter, and the daily PnL is then the whole
    // market value.
    EXPECT_EQ(findRecord(pnl, Metric::DAILY_PNL)->value, findRecord(v, Metric::MARKET_VALUE)->value);
    // Without a pair nothing is made up.
    const AsianOptionAdapter bare(option, "ASN1", "T1", "BOOK");
    EXPECT_EQ(bare.getUnderlyingId(), "");
    EXPECT_EQ(bare.calculateRiskMetrics()[0].risk_factor_id, "FX:SPOT:");
    // A null option is accepted at construction and answered with no valuation records and a
    // strike of 0. The structured-product adapter differs: it throws on a null product.
    const AsianOptionAdapter none(boost::shared_ptr<AsianOption>(), "A", "T", "P");
    EXPECT_TRUE(none.calculateValuationMetrics().empty());
    EXPECT_EQ(none.getStrike(), 0.0);
}

// Flat Black-Scholes European call from the sample definitions, 1000 paths.
boost::shared_ptr<StructuredDerivativeProduct> flatCall() {
    // The payoff is looked up by name in a YAML file of the source tree, so the test needs that
    // file at run time. The strike reaches it through the map of named numbers below.
    const StructuredDerivativeProductDef definition(
        "EuropeanCall", kez_test::sourcePath("data/structured_products/european.yaml"));
    const Date start(15, 1, 2025);
    return boost::make_shared<StructuredDerivativeProduct>(
        definition, start, start, Date(15, 1, 2026), Date(), 100.0, 1.0, 0.2, 1, 0.02, kez::Calendar(),
        boost::shared_ptr<kez::YieldCurve>(), 0.05, kez::DayCounter(kez::DayCounter::Act365Fixed), 2, -1, 1000,
        std::map<std::string, double>{{"Strike", 100.0}}, std::map<std::string, Date>{},
        std::map<std::string, std::string>{}, 4);
}

TEST(StructuredDerivativeProductAdapter, BondStyleCostBasis) {
    StructuredDerivativeProductAdapter a(flatCall(), kez::ASSET_EQUITY, "000300.SH", "SDP1", "T9", "BOOK");
    a.setNotional(1e6);
    // With this switch on, cost is worked out as for a bond: a clean part from the trade price and
    // an accrued part from the coupon and the dates in the trade state.
    a.setBondStyleCostBasisFromTrade(true);
    TradeState t;
    t.has_trade_price = true;
    t.trade_price = 98.5;
    t.trade_notional = 1e6;
    t.coupon_rate = 0.03;
    t.issue_date = "2023-01-01";
    t.trade_date = "2024-03-01";
    a.setTradeState(t);
    const std::vector<MetricResult> v = a.calculateValuationMetrics();
    // 425 days, 60 past the anniversary: accrued 60 x 30,000 / 365.
    EXPECT_DOUBLE_EQ(findRecord(v, Metric::CLEAN_COST_BASIS)->value, 985000.0);
    // Clean cost plus accrued interest: 985,000 + 4,931.5068 = 989,931.5068.
    EXPECT_NEAR(findRecord(v, Metric::COST_BASIS)->value, 989931.5068493, 1e-6);
    // The profit is taken against the full cost, accrued interest included. It is compared with
    // the adapter's own PV record because the test has no closed-form value to hold the path-based
    // price against.
    EXPECT_NEAR(findRecord(v, Metric::MTM_PNL)->value, findRecord(v, Metric::PV)->value - 985000.0 - 60 * 30000.0 / 365,
                1e-6);
    EXPECT_EQ(findRecord(v, Metric::QUANTITY)->description, "Quantity (Notional / 名义本金)");
    EXPECT_EQ(findRecord(v, Metric::QUANTITY)->provenance, MetricProvenance::NORMAL);
    EXPECT_EQ(a.getProductType(), ProductType::EQUITY_STRUCTURED);
    // The eleven Greeks, then the VaR and ES records.
    const std::vector<MetricResult> risk = a.calculateRiskMetrics();
    // Counted by leaving VaR and ES out, so the number of those records stays open while a Greek
    // added or lost shows up.
    EXPECT_EQ(std::count_if(risk.begin(), risk.end(),
                            [](const MetricResult& r) { return r.metric_ != Metric::VAR && r.metric_ != Metric::ES; }),
              11);
}

// Without setNotional the quantity is 0, flagged, and one line goes to standard error.
TEST(StructuredDerivativeProductAdapter, NotionalNotSet) {
    const StructuredDerivativeProductAdapter a(flatCall(), kez::ASSET_FOREX, "usd/cnh", "SDP2", "T2");
    // Capture must start before the valuation, since that call writes the warning; reading the
    // text back also ends the capture.
    testing::internal::CaptureStderr();
    const std::vector<MetricResult> v = a.calculateValuationMetrics();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("QUANTITY/Notional not set for trade=T2 instrument=SDP2"), std::string::npos);
    const MetricResult* q = findRecord(v, Metric::QUANTITY);
    // Fatal on purpose: the lines below dereference the pointer.
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->description, "Quantity (Notional / ERROR: not set by factory)");
    EXPECT_EQ(q->value, 0.0);
    EXPECT_EQ(q->provenance, MetricProvenance::ERROR_FALLBACK);
    // A quantity of 0 makes the cost 0 as well, so the whole PV appears as profit.
    EXPECT_EQ(findRecord(v, Metric::COST_BASIS)->value, 0.0);
    EXPECT_EQ(findRecord(v, Metric::MTM_PNL)->value, findRecord(v, Metric::PV)->value);
    EXPECT_EQ(a.getProductType(), ProductType::FX_STRUCTURED);
    // For the forex asset class the lower-case pair with a slash is turned into USDCNH; an equity
    // underlying is passed as a code instead.
    EXPECT_EQ(a.calculateRiskMetrics().at(0).risk_factor_id, "FX:SPOT:USDCNH");
}

TEST(StructuredDerivativeProductAdapter, BadInput) {
    try {
        StructuredDerivativeProductAdapter(boost::shared_ptr<StructuredDerivativeProduct>(), kez::ASSET_EQUITY, "X");
        // Reached only if the constructor returns. An exception of another type is not caught here
        // and fails the test through gtest.
        ADD_FAILURE() << "no throw";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "StructuredDerivativeProductAdapter: product parameter is null");
    }
    const StructuredDerivativeProductAdapter interest(flatCall(), kez::ASSET_INTEREST, "");
    // The interest asset class has no risk class of its own here: it is reported under EQUITY, and
    // its spot risk factor carries the EQUITY prefix too.
    EXPECT_EQ(interest.getRiskClass(), "EQUITY");
    EXPECT_EQ(interest.calculateRiskMetrics().at(0).risk_factor_id, "EQUITY:SPOT:UNKNOWN");
}

// Neither adapter reprices under a scenario: no repricing interface, so no counterparty or netting
// set. The ids are those given, the portfolio key is replaced, a classification is inserted or
// replaced, and an absent one is the empty text.
template <class Adapter>
void expectOwnIdentity(Adapter& a) {
    // The cast is decided at run time, so the template compiles for an adapter whether or not it
    // has the interface; null means that it has not.
    EXPECT_EQ(dynamic_cast<IUnifiedRepricing*>(&a), nullptr);
    EXPECT_EQ(a.getInstrumentId(), "I1");
    EXPECT_EQ(a.getTradeId(), "T1");
    EXPECT_EQ(a.getPortfolioKey(), "P1");
    a.setPortfolioKey("P2");
    EXPECT_EQ(a.getPortfolioKey(), "P2");
    a.addClassification("Desk", "FX");
    a.addClassification("Desk", "EXOTICS");
    a.addClassification("Book", "B1");
    EXPECT_EQ(a.getClassification("Desk"), "EXOTICS");
    EXPECT_EQ(a.getClassification("Region"), "");
    // Comparing the whole map shows that the repeated Desk left one entry and that asking for the
    // absent Region did not insert one.
    EXPECT_EQ(a.getAllClassifications(), (std::map<std::string, std::string>{{"Book", "B1"}, {"Desk", "EXOTICS"}}));
}

TEST(AsianAndStructuredAdapters, OwnIdentityWithoutRepricing) {
    AsianOptionAdapter asian(asianCall(), "I1", "T1", "P1", "USDCNH");
    expectOwnIdentity(asian);
    // The ids and classifications belong to the adapter and not to the option, so they must work
    // with a null option as well.
    AsianOptionAdapter noOption(boost::shared_ptr<AsianOption>(), "I1", "T1", "P1");
    expectOwnIdentity(noOption);
    StructuredDerivativeProductAdapter structured(flatCall(), kez::ASSET_EQUITY, "000300.SH", "I1", "T1", "P1");
    expectOwnIdentity(structured);
}

} // namespace AsianStructuredAdapterTest
} // namespace
