/*
 * Compares BasisSwapAdapter with figures taken straight from the basis swap it wraps. The Basis
 * fixture owns the swap and four curves, one for each estimation and discount role of the two
 * legs, and hands out adapters set up with them. Expected values come from calling the swap's own
 * pricing with the curves in those roles. The later tests then damage the base leg and check that
 * record-producing methods flag the figures that depend on it, while methods returning a bare
 * number or a flow list throw.
 */
#include "kez/metrics/rates/BasisSwapAdapter.hpp"

#include "metrics/FinancingRecordRows.hpp"
#include "support/Expect.hpp"
#include "swaps/BasisFixtures.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {
namespace BasisSwapAdapterTest {

using namespace kez::metrics;
using kez::YieldCurvePtr;
using kez_test::expectRecords;
using kez_test::rateRow;

// The flat curves are all built on this date, and the cash-flow test uses it to separate past
// flows from future ones.
const kez::Date kRef = kez_test::ymd(2025, 1, 15);

// A two-year quarterly basis swap paying the base leg with a 25bp margin, on four distinct curves.
struct Basis {
    // The four rates differ, at 2.0, 2.5, 2.2 and 2.4 percent, so a curve used in the wrong role
    // changes the result. The setters take raw pointers, and this struct keeps the curves alive
    // behind them.
    boost::shared_ptr<kez::BasisSwap> swap;
    YieldCurvePtr be = kez_test::flatCurvePtr(kRef, 0.020);
    YieldCurvePtr bd = kez_test::flatCurvePtr(kRef, 0.025);
    YieldCurvePtr te = kez_test::flatCurvePtr(kRef, 0.022);
    YieldCurvePtr td = kez_test::flatCurvePtr(kRef, 0.024);
    Basis() {
        kez_test::BasisTerms terms;
        terms.baseMargin = 0.0025;
        swap = boost::make_shared<kez::BasisSwap>(terms.build());
    }
    // Each call gives a separate adapter, but they all share this fixture's swap, so a change to
    // the swap reaches every one of them.
    BasisSwapAdapter adapter(const std::string& currency = "") const {
        BasisSwapAdapter a(swap, "BS1", "T1", "P1", currency);
        a.setBaseLegEstimationCurve(be.get());
        a.setBaseLegDiscountCurve(bd.get());
        a.setTermLegEstimationCurve(te.get());
        a.setTermLegDiscountCurve(td.get());
        return a;
    }
    // Prices on the swap itself, without the adapter. The order matters: base estimation, base
    // discount, term estimation, term discount.
    double npv(const YieldCurvePtr& a, const YieldCurvePtr& b, const YieldCurvePtr& c, const YieldCurvePtr& d) const {
        return swap->Price(a, b, c, d);
    }
};

// Builds a new curve and leaves the given one as it was, so the shifts in one test do not add up.
// The shift is a decimal rate: 1e-4 is one basis point.
YieldCurvePtr shifted(const YieldCurvePtr& c, double s) { return boost::make_shared<kez::YieldCurve>(c->BumpCurve(s)); }

TEST(BasisSwapAdapter, ValuationTable) {
    const Basis b;
    BasisSwapAdapter a = b.adapter();
    TradeState state;
    state.has_trade_price = true;
    // In percent, unlike the margin in the fixture: 0.25 here and 0.0025 there are both 25 basis
    // points.
    state.trade_price = 0.25;
    a.setTradeState(state);
    const double npv = b.npv(b.be, b.bd, b.te, b.td);
    // Both leg values are PV records like the total, so the leg tag and the description are what
    // tell the three apart.
    MetricResult base = rateRow(Metric::PV, b.swap->BaseLegPrice(b.be, b.bd), "Base Leg PV", "currency", UnitCode::CCY);
    base.leg = "BASE";
    MetricResult term = rateRow(Metric::PV, b.swap->TermLegPrice(b.te, b.td), "Term Leg PV", "currency", UnitCode::CCY);
    term.leg = "TERM";
    MetricResult price = rateRow(Metric::MARKET_PRICE, 0.25, "Market Price (Base-Leg Margin %)", "percent", UnitCode::PCT);
    price.bucket_spec = BucketSpec("TOTAL", "PRICE_TYPE", "MARKET_PRICE");
    expectRecords(a.calculateValuationMetrics(),
                  {rateRow(Metric::PV, npv, "Present Value", "currency", UnitCode::CCY),
                   rateRow(Metric::NPV, npv, "Net Present Value", "currency", UnitCode::CCY), base, term,
                   rateRow(Metric::AGGREGATION_WEIGHT, 1e6, "Aggregation Weight (Notional)", "currency", UnitCode::CCY),
                   rateRow(Metric::QUANTITY, 1e6, "Quantity (Notional)", "currency", UnitCode::CCY),
                   rateRow(Metric::TRADE_PRICE, 0.25, "Trade Price (Agreed Spread %)", "percent", UnitCode::PCT), price},
                  1e-12);
    // Exposure is floored at zero: a swap with a negative value to the holder reports 0, not a
    // negative exposure.
    expectRecords(a.calculateCreditRiskMetrics(),
                  {rateRow(Metric::DFE, std::max(npv, 0.0), "Default Exposure", "currency", UnitCode::CCY)});
    EXPECT_EQ(a.getMaturityDate(), "2027-01-15");
    // The valuation curve is the adapter's copy of the term discount curve.
    EXPECT_NE(a.getValuationCurve().get(), b.td.get());
    EXPECT_EQ(a.getValuationCurve()->DiscountFactor(2.0), b.td->DiscountFactor(2.0));
}

// Each role shifted on its own and repriced with the swap itself; the four halves added.
TEST(BasisSwapAdapter, Dv01IsTheSumOfTheFourRolesCentralDifferences) {
    const Basis b;
    const BasisSwapAdapter a = b.adapter();
    double dv01 = 0.0;
    // The shifted curves lie two basis points apart, so half the difference is the change per
    // basis point. The other three roles stay unshifted in each step, which keeps a move from
    // being counted twice.
    dv01 += (b.npv(shifted(b.be, 1e-4), b.bd, b.te, b.td) - b.npv(shifted(b.be, -1e-4), b.bd, b.te, b.td)) * 0.5;
    dv01 += (b.npv(b.be, shifted(b.bd, 1e-4), b.te, b.td) - b.npv(b.be, shifted(b.bd, -1e-4), b.te, b.td)) * 0.5;
    dv01 += (b.npv(b.be, b.bd, shifted(b.te, 1e-4), b.td) - b.npv(b.be, b.bd, shifted(b.te, -1e-4), b.td)) * 0.5;
    dv01 += (b.npv(b.be, b.bd, b.te, shifted(b.td, 1e-4)) - b.npv(b.be, b.bd, b.te, shifted(b.td, -1e-4))) * 0.5;
    expectRecords(a.calculateRiskMetrics(),
                  {rateRow(Metric::DV01, dv01, "DV01 (1bp parallel shift)", "currency per 1bp", UnitCode::CCY_PER_BP)},
                  1e-10);
}

// One previous curve is yesterday's market only of a swap whose four roles are one curve: on legs of
// different curves it is refused, naming the setter. The previous day's curve is the adapter's copy:
// the caller's later change does not reach it.
TEST(BasisSwapAdapter, DailyPnlOnACopiedPreviousCurve) {
    const Basis b;
    BasisSwapAdapter a = b.adapter();
    // Without a previous curve there is nothing to compare with, and the result is an empty list
    // rather than a zero.
    EXPECT_TRUE(a.calculateAttributionMetrics().empty());
    auto previous = kez_test::flatCurvePtr(kRef, 0.021);
    a.SetPreviousCurve(previous.get());
    try {
        (void)a.calculateAttributionMetrics();
        ADD_FAILURE() << "a single previous curve on legs of different curves was taken";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("SetPreviousCurve"), std::string::npos) << e.what();
    }
    // The base estimation role already reads this curve, so moving the other three onto it puts
    // the whole swap on one curve, the case in which a single previous curve is accepted.
    a.setBaseLegDiscountCurve(b.be.get());
    a.setTermLegEstimationCurve(b.be.get());
    a.setTermLegDiscountCurve(b.be.get());
    // Worked out before the previous curve is altered below, so it holds the value the adapter
    // must still reach.
    const double expected = b.npv(b.be, b.be, b.be, b.be) - b.npv(previous, previous, previous, previous);
    // The curve is first changed and then released. An adapter that kept only the pointer would
    // price on the changed curve or read a destroyed one.
    previous->SetZeroRateSpread(0.01);
    previous.reset();
    expectRecords(a.calculateAttributionMetrics(), {rateRow(Metric::DAILY_PNL, expected, "Daily PnL", "currency",
                                                            UnitCode::CCY)});
}

// Net, base and term flows per payment date; the net flow is the term amount less the base amount,
// discounted on the term discount curve.
TEST(BasisSwapAdapter, CashFlowsPerLegAndNet) {
    const Basis b;
    const BasisSwapAdapter a = b.adapter();
    // The lists come in a fixed order: net at 0, base leg at 1, term leg at 2.
    const auto legs = a.calculateCashflows(true);
    ASSERT_EQ(legs.size(), 3u);
    const kez::CashFlowTable table = b.swap->CashFlows(b.be, b.te);
    // The swap's table has one row more than there are flows; its first row has no counterpart,
    // which is why the loop reads row i + 1.
    ASSERT_EQ(legs[0].size(), table.rows.size() - 1);
    for (std::size_t i = 0; i < legs[0].size(); ++i) {
        const auto& row = table.rows[i + 1];
        // The table holds its columns as numbers, so the date arrives as a serial number and is
        // cast back. Column 1 is the base amount and column 2 the term amount.
        const kez::Date d(static_cast<std::int32_t>(row[0].second));
        EXPECT_EQ(legs[0][i].flow_type, "FLOATING");
        EXPECT_EQ(legs[1][i].flow_type, "BASE");
        EXPECT_EQ(legs[2][i].flow_type, "TERM");
        EXPECT_EQ(legs[0][i].amount, row[2].second - row[1].second);
        // A flow on or before the reference date gets a factor of 0, so its present value is 0.
        // That includes a flow on the date itself, where a plain discount factor would be 1.
        const double dfBase = d > kRef ? kez_test::flatDf(0.025, kRef, d) : 0.0;
        const double dfTerm = d > kRef ? kez_test::flatDf(0.024, kRef, d) : 0.0;
        EXPECT_NEAR(legs[1][i].discount_factor, dfBase, 1e-14);
        // The net flow takes the term leg's 2.4 percent curve, not the base leg's 2.5 percent one.
        EXPECT_NEAR(legs[0][i].discount_factor, dfTerm, 1e-14);
        EXPECT_NEAR(legs[2][i].present_value, dfTerm * row[2].second, 1e-8);
        EXPECT_EQ(legs[0][i].currency, "CNY");
    }
    // Without discount curves there are no flows.
    BasisSwapAdapter estimationOnly(b.swap);
    estimationOnly.setBaseLegEstimationCurve(b.be.get());
    estimationOnly.setTermLegEstimationCurve(b.te.get());
    EXPECT_TRUE(estimationOnly.calculateCashflows(true).empty());
    EXPECT_TRUE(estimationOnly.calculateValuationMetrics().empty());
}

TEST(BasisSwapAdapter, RefusesWhatItCannotValue) {
    EXPECT_EQ(kez_test::thrownText([] { BasisSwapAdapter(boost::shared_ptr<kez::BasisSwap>()); }),
              "BasisSwapAdapter: basis_swap parameter is null");
    const Basis b;
    const BasisSwapAdapter a = b.adapter();
    // A scenario without curves leaves the swap on its own four.
    EXPECT_NEAR(a.reprice(UnifiedMarketScenario()), b.npv(b.be, b.bd, b.te, b.td), 1e-9);
    // A null curve yields 0.0 here, not an exception. A real curve, as in the next check, replaces
    // all four roles at once.
    EXPECT_EQ(a.calculatePriceWithCurve(nullptr), 0.0);
    EXPECT_NEAR(a.calculatePriceWithCurve(b.bd.get()), b.npv(b.bd, b.bd, b.bd, b.bd), 1e-9);
}

// A base leg with neither an estimation curve it can read nor face values can be neither priced
// nor asked for its notional: every figure that needs it is NaN flagged with the failure's text
// (the others still come), and the services that return a bare number or a flow list raise.
kez::YieldCurve kNoPillars; // no pillars: every reading of it throws

// Damages the swap the fixture owns, not a copy: the const reference protects the pointer, not
// what it points to. Figures needed from the intact swap must be taken before this call, and each
// test needs a Basis of its own.
void breakBaseLeg(const Basis& b, BasisSwapAdapter& a) {
    a.setBaseLegEstimationCurve(&kNoPillars);
    b.swap->m_baseLeg->m_faceValues.clear();
}

// One figure expected to fail. The description is needed beside the metric because three valuation
// records are all PV, and the context is the text that must open the failure detail.
struct FailedFigure {
    const char* name;
    std::vector<MetricResult> (*run)(const BasisSwapAdapter&);
    Metric metric;
    const char* description;
    const char* context;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of the type.
// Failing cases are then listed by name instead of as raw bytes.
void PrintTo(const FailedFigure& c, std::ostream* os) { *os << c.name; }

class BasisSwapAdapterFailedFigures : public ::testing::TestWithParam<FailedFigure> {};

TEST_P(BasisSwapAdapterFailedFigures, AreNaNFlaggedWithTheFailure) {
    const FailedFigure& c = GetParam();
    const Basis b;
    BasisSwapAdapter a = b.adapter();
    // The shifted curve is a temporary that is gone after this statement, which works because the
    // adapter copies the previous curve.
    a.SetPreviousCurve(shifted(b.be, 0.001).get());
    if (c.metric == Metric::DAILY_PNL) {
        // One previous curve is yesterday's market of a swap on one curve only: the four roles share
        // the broken one.
        breakBaseLeg(b, a);
        a.setBaseLegDiscountCurve(&kNoPillars);
        a.setTermLegEstimationCurve(&kNoPillars);
        a.setTermLegDiscountCurve(&kNoPillars);
    } else {
        breakBaseLeg(b, a);
    }
    const std::vector<MetricResult> records = c.run(a);
    const MetricResult* hit = nullptr;
    // The metric and the description must both match, or the total PV could be mistaken for a
    // leg's.
    for (const MetricResult& r : records)
        if (r.metric_ == c.metric && r.description == c.description) hit = &r;
    ASSERT_NE(hit, nullptr) << c.description;
    // NaN compares unequal even to itself, so an equality check could not be used.
    EXPECT_TRUE(std::isnan(hit->value));
    EXPECT_EQ(hit->provenance, MetricProvenance::ERROR_FALLBACK);
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix "context: ".
    EXPECT_EQ(hit->provenance_detail.rfind(std::string(c.context) + ": ", 0), 0u) << hit->provenance_detail;
    // The 2 stands for the colon and the blank: anything longer means that some failure text
    // follows them.
    EXPECT_GT(hit->provenance_detail.size(), std::string(c.context).size() + 2);
}

// Plain functions around the member calls, so that the table can hold them as ordinary function
// pointers.
std::vector<MetricResult> basisValuation(const BasisSwapAdapter& a) { return a.calculateValuationMetrics(); }
std::vector<MetricResult> basisRisk(const BasisSwapAdapter& a) { return a.calculateRiskMetrics(); }
std::vector<MetricResult> basisAttribution(const BasisSwapAdapter& a) { return a.calculateAttributionMetrics(); }
std::vector<MetricResult> basisCredit(const BasisSwapAdapter& a) { return a.calculateCreditRiskMetrics(); }

const char* const kBasisValuation = "BasisSwapAdapter::calculateValuationMetrics";

INSTANTIATE_TEST_SUITE_P(
    BrokenBaseLeg, BasisSwapAdapterFailedFigures,
    ::testing::Values(FailedFigure{"Pv", basisValuation, Metric::PV, "Present Value", kBasisValuation},
                      FailedFigure{"Npv", basisValuation, Metric::NPV, "Net Present Value", kBasisValuation},
                      FailedFigure{"BaseLegPv", basisValuation, Metric::PV, "Base Leg PV", kBasisValuation},
                      FailedFigure{"Weight", basisValuation, Metric::AGGREGATION_WEIGHT,
                                   "Aggregation Weight (Notional)", kBasisValuation},
                      FailedFigure{"Quantity", basisValuation, Metric::QUANTITY, "Quantity (Notional)",
                                   kBasisValuation},
                      FailedFigure{"Dv01", basisRisk, Metric::DV01, "DV01 (1bp parallel shift)",
                                   "BasisSwapAdapter::calculateRiskMetrics"},
                      FailedFigure{"DailyPnl", basisAttribution, Metric::DAILY_PNL, "Daily PnL",
                                   "BasisSwapAdapter::calculateAttributionMetrics"},
                      FailedFigure{"DefaultExposure", basisCredit, Metric::DFE, "Default Exposure",
                                   "BasisSwapAdapter::calculateCreditRiskMetrics"}),
    [](const ::testing::TestParamInfo<FailedFigure>& info) { return std::string(info.param.name); });

TEST(BasisSwapAdapter, TheTermLegStillValuesBesideAFailedBaseLeg) {
    const Basis b;
    BasisSwapAdapter a = b.adapter();
    // Taken while the swap is still intact, as the reference for the value after the damage.
    const double term = b.swap->TermLegPrice(b.te, b.td);
    breakBaseLeg(b, a);
    const std::vector<MetricResult> records = a.calculateValuationMetrics();
    const MetricResult* hit = nullptr;
    for (const MetricResult& r : records)
        if (r.description == "Term Leg PV") hit = &r;
    ASSERT_NE(hit, nullptr);
    // The failure is confined to the figures that need the base leg: this record must be an
    // ordinary one, not a flagged fallback.
    EXPECT_EQ(hit->provenance, MetricProvenance::NORMAL);
    EXPECT_NEAR(hit->value, term, 1e-9);
}

// A call expected to throw. The curve argument serves just the service that takes one; the others
// ignore it, so that one signature fits the whole table.
struct RaisingService {
    const char* name;
    void (*run)(const BasisSwapAdapter&, kez::YieldCurve*);
};

void PrintTo(const RaisingService& c, std::ostream* os) { *os << c.name; }

class BasisSwapAdapterFailedServices : public ::testing::TestWithParam<RaisingService> {};

TEST_P(BasisSwapAdapterFailedServices, RaiseInsteadOfZeroOrNothing) {
    const Basis b;
    BasisSwapAdapter a = b.adapter();
    breakBaseLeg(b, a);
    // Any exception type will do; what matters is that no number or list comes back that could
    // pass for a real result.
    EXPECT_ANY_THROW(GetParam().run(a, &kNoPillars));
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// the struct.
INSTANTIATE_TEST_SUITE_P(
    BrokenBaseLeg, BasisSwapAdapterFailedServices,
    ::testing::Values(RaisingService{"Notional", [](const BasisSwapAdapter& a, kez::YieldCurve*) { a.getNotional(); }},
                      RaisingService{"PriceWithCurve", [](const BasisSwapAdapter& a,
                                                          kez::YieldCurve* c) { a.calculatePriceWithCurve(c); }},
                      RaisingService{"Cashflows",
                                     [](const BasisSwapAdapter& a, kez::YieldCurve*) { a.calculateCashflows(true); }}),
    [](const ::testing::TestParamInfo<RaisingService>& info) { return std::string(info.param.name); });

} // namespace BasisSwapAdapterTest
} // namespace
