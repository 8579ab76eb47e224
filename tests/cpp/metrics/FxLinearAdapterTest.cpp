#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/FXForwardOutright.hpp"
#include "kez/instruments/FXNDF.hpp"
#include "kez/instruments/FXSwap.hpp"
#include "kez/metrics/fx/FXForwardSwapAdapter.hpp"
#include "kez/metrics/fx/FXNDFAdapter.hpp"
#include "kez/metrics/fx/FxScenarioCurves.hpp"
#include "kez/time/Calendar.hpp"

#include "metrics/FailingCurve.hpp"

using namespace kez;
using namespace kez::metrics;

namespace {

const Date kRef(15, 1, 2025);
const Date kOneYear = kRef + 365;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

boost::shared_ptr<YieldCurve> flatCurve(double rate) {
    std::vector<Date> dates;
    for (int days : {30, 365, 730, 1825, 3650}) dates.push_back(kRef + days);
    return boost::make_shared<YieldCurve>(kRef, dates, std::vector<double>(dates.size(), rate), Continuous, 1, 2);
}

// USD/CNY on spot 7.10 with -1800 points (outright 6.92) at every pillar.
boost::shared_ptr<FXForwardPointsCurve> pointsCurve(double spot = 7.10, double points = -1800.0) {
    std::vector<Period> tenors;
    for (int days : {30, 180, 365, 730, 1825}) tenors.emplace_back(days, Days);
    return boost::make_shared<FXForwardPointsCurve>(kRef, tenors, std::vector<double>(tenors.size(), points), spot, 2,
                                                    Calendar(), "USD/CNY", 10000.0);
}

boost::shared_ptr<FXForwardOutright> outright(double notional, double rate, const Date& delivery = kOneYear,
                                              const std::string& pair = "USD/CNY") {
    return boost::make_shared<FXForwardOutright>(rate, notional, kRef, kRef + 2, delivery, pair);
}

std::string errorText(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<nothing thrown>";
}

} // namespace

// ---- quantities, without market data ----

TEST(FxForwardSwapAdapterValuation, QuantitiesWithoutMarketData) {
    FXForwardSwapAdapter fwd(outright(1e6, 7.1));
    const auto records = fwd.calculateValuationMetrics();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].metric_, Metric::QUANTITY);
    EXPECT_DOUBLE_EQ(records[0].value, 1e6);
    EXPECT_EQ(records[0].leg, "USD");
    EXPECT_EQ(records[1].metric_, Metric::QUANTITY);
    EXPECT_DOUBLE_EQ(records[1].value, -7.1e6);
    EXPECT_EQ(records[1].leg, "CNY");
    EXPECT_TRUE(records[0].bucket_spec.isTotal());

    FXForwardSwapAdapter zero(outright(0.0, 7.1));
    EXPECT_EQ(errorText([&] { zero.calculateValuationMetrics(); }),
              "FXFORWARD/SWAP calculation failed: Missing required market data - FX Forward Points Curve is not set");

    // Buys USD near at 7.10 and sells it far at 7.15.
    auto swap = boost::make_shared<FXSwap>(7.10, 7.15, 1e6, kRef, kRef + 2, kRef + 30, kOneYear, "USD/CNY", true);
    FXForwardSwapAdapter sw(swap);
    const auto q = sw.calculateValuationMetrics();
    ASSERT_EQ(q.size(), 4u);
    const double values[] = {1e6, -7.1e6, -1e6, 7.15e6};
    const char* labels[] = {"NEAR", "NEAR", "FAR", "FAR"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(q[i].value, values[i], 1e-6) << i;
        const std::string suffix = std::string(" [") + labels[i] + "]";
        EXPECT_EQ(q[i].description.substr(q[i].description.size() - suffix.size()), suffix);
        EXPECT_EQ(q[i].bucket_spec.bucket_schema, "SWAP_LEG");
        EXPECT_EQ(q[i].bucket_spec.bucket_type, "LEG");
        EXPECT_EQ(q[i].bucket_spec.bucket_value, labels[i]);
    }
}

// ---- present value and scenario repricing ----

TEST(FxForwardSwapAdapterRepricing, SpotShockMovesPvByShockTimesDiscountFactor) {
    FXForwardSwapAdapter fwd(outright(1e6, 7.1), "USDCNY");
    auto points = pointsCurve();
    fwd.setForwardPointsCurve(points);
    fwd.setDiscountCurve(flatCurve(0.018));
    fwd.setFxRate(7.10);
    const double df = std::exp(-0.018); // flat continuous 1.8 % over 365/365 years
    const double F = points->FXForwardOutright(kOneYear, "MID");
    const double base = fwd.computePvUnderScenario(fwd.buildAdapterBaseScenario());
    EXPECT_NEAR(base, (F - 7.1) * 1e6 * df, 1e-6);

    UnifiedMarketScenario shocked;
    shocked.fx_spots["USDCNY"] = 7.20;
    EXPECT_NEAR(fwd.computePvUnderScenario(shocked) - base, 98216.10323583, 1e-6);
    EXPECT_NEAR(fwd.reprice(shocked) - base, 98216.10323583, 1e-6);

    UnifiedMarketScenario other; // a scenario that does not quote the pair leaves the PV unchanged
    other.fx_spots["EURUSD"] = 1.3;
    EXPECT_DOUBLE_EQ(fwd.computePvUnderScenario(other), base);

    UnifiedMarketScenario bad;
    bad.fx_spots["USDCNY"] = kNaN;
    EXPECT_THROW(fwd.computePvUnderScenario(bad), std::invalid_argument);
    EXPECT_THROW(fwd.setFxRate(kNaN), std::invalid_argument);

    // Tier-1 scalars reprice from their own pillars and flat curves.
    Tier1FxMarketScalars t;
    t.valid = true;
    t.currency_pair = "USDCNY";
    t.reference_date = kRef;
    t.pillar_dates = {kRef + 180, kOneYear};
    t.forward_points = {-900.0, -1800.0};
    t.spot = 7.10;
    fwd.setTier1MarketScalars(t);
    // No term rate given: discounting on a flat 0 % curve.
    EXPECT_NEAR(fwd.computePvUnderScenario(fwd.buildAdapterBaseScenario()), (6.92 - 7.1) * 1e6, 1e-6);
    EXPECT_NEAR(fwd.computePvUnderScenario(shocked), (7.02 - 7.1) * 1e6, 1e-6);
}

TEST(FxForwardSwapAdapterRepricing, MissingDataErrors) {
    FXForwardSwapAdapter fwd(outright(1e6, 7.1), "USDCNY");
    UnifiedMarketScenario s;
    EXPECT_EQ(errorText([&] { fwd.computePvUnderScenario(s); }),
              "FXForwardSwapAdapter: Tier2/3 reprice requires forward_points_curve_. Currency pair: USDCNY");
    fwd.setForwardPointsCurve(pointsCurve());
    EXPECT_EQ(errorText([&] { fwd.computePvUnderScenario(s); }),
              "FXFORWARD/SWAP calculation failed: Missing required market data - term/CCY2 discount curve (Excel "
              "'domesticCurve') is not set");
    // A pair the currency table does not know is refused when the adapter is made, before any record.
    for (const char* pair : {"ABC/XYZ", "USD/XYZ", "ABC/CNY"})
        EXPECT_NE(errorText([&] { FXForwardSwapAdapter(outright(1e6, 7.1, kOneYear, pair), "P"); })
                      .find("Error: Ccy String does not exist"),
                  std::string::npos)
            << pair;
    FXNDFAdapter ndfNoPoints(boost::make_shared<FXNDF>(kRef, kRef + 363, kOneYear, 7.1, 1e6, true, "USD/CNY", ""));
    EXPECT_EQ(errorText([&] { ndfNoPoints.calculateValuationMetrics(); }),
              "FXNDFAdapter: reprice requires forward_points_curve_, currency pair: USDCNY");
    EXPECT_EQ(errorText([&] { ndfNoPoints.calculateAttributionMetrics(); }),
              "FXNDFAdapter: Missing forward points curve for PV");
    FXForwardSwapAdapter none(boost::shared_ptr<FXForwardOutright>{});
    EXPECT_TRUE(none.calculateValuationMetrics().empty());
    EXPECT_TRUE(none.calculateRiskMetrics().empty());
    EXPECT_EQ(errorText([&] { none.computePvUnderScenario(s); }), "FXForwardSwapAdapter: forward/swap is null");
}

// The pricing swap's direction +1 buys the base on the far date; the core swap that buys near must
// price as its two legs do: (F_near - 7.10) (+1e6) DF_near + (F_far - 7.15) (-1e6) DF_far.
TEST(FxForwardSwapAdapterRepricing, SwapPvIsTheSumOfItsLegs) {
    auto points = pointsCurve();
    auto disc = flatCurve(0.018);
    for (bool buy : {true, false}) {
        auto swap = boost::make_shared<FXSwap>(7.10, 7.15, 1e6, kRef, kRef + 2, kRef + 180, kOneYear, "USD/CNY", buy);
        FXForwardSwapAdapter sw(swap, "USDCNY");
        sw.setForwardPointsCurve(points);
        sw.setDiscountCurve(disc);
        const double s = buy ? 1.0 : -1.0;
        const double expected =
            (points->FXForwardOutright(kRef + 180, "MID") - 7.10) * s * 1e6 * std::exp(-0.018 * 180 / 365.0) +
            (points->FXForwardOutright(kOneYear, "MID") - 7.15) * -s * 1e6 * std::exp(-0.018);
        EXPECT_NEAR(sw.computePvUnderScenario(sw.buildAdapterBaseScenario()), expected, 1e-6) << buy;
    }
}

// A swap whose near leg settled before the curve date still feels a spot shock on its far leg.
TEST(FxForwardSwapAdapterRepricing, SettledNearLegDoesNotBlockSpotShock) {
    auto points = pointsCurve();
    auto swap = boost::make_shared<FXSwap>(7.10, 7.15, 1e6, kRef - 60, kRef - 58, kRef - 30, kOneYear, "USD/CNY",
                                           true);
    FXForwardSwapAdapter sw(swap, "USDCNY");
    sw.setForwardPointsCurve(points);
    sw.setDiscountCurve(flatCurve(0.018));
    const double base = sw.computePvUnderScenario(sw.buildAdapterBaseScenario());
    EXPECT_NEAR(base, (6.92 - 7.15) * -1e6 * std::exp(-0.018), 1e-6);
    UnifiedMarketScenario shocked;
    shocked.fx_spots["USD/CNY"] = 7.20;
    // Far leg sold: -0.10 x 1e6 x DF.
    EXPECT_NEAR(sw.computePvUnderScenario(shocked) - base, -98216.10323583, 1e-6);
}

// ---- scenario spot look-ups ----

struct SpotLookupCase {
    const char* pair;
    std::vector<std::pair<std::string, double>> spots;
    double expected;
};

class FxScenarioSpotLookup : public ::testing::TestWithParam<SpotLookupCase> {};

TEST_P(FxScenarioSpotLookup, Resolves) {
    UnifiedMarketScenario s;
    for (const auto& kv : GetParam().spots) s.fx_spots[kv.first] = kv.second;
    EXPECT_NEAR(scenarioSpotForPair(GetParam().pair, s), GetParam().expected, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FxScenarioSpotLookup,
    ::testing::Values(SpotLookupCase{"EURCNY", {{"USDCNY", 7.2}, {"USDEUR", 0.9}}, 7.2 / 0.9},
                      SpotLookupCase{"EURCNY", {{"USDCNH", 7.25}, {"EURCNH", 7.9}}, 7.9},
                      SpotLookupCase{"USDCNY", {{"CNYUSD", 0.14}}, 1.0 / 0.14},
                      SpotLookupCase{"usd/cny", {{"USD/CNY", 7.1}}, 7.1},
                      SpotLookupCase{"USDCNY", {{"USDCNY", 0.0}, {"USD/CNY", 7.1}}, 0.0},
                      SpotLookupCase{"USDJPY", {{"EURUSD", 1.1}}, 0.0}));

TEST(FxScenarioCurves, SplitDivisorAndCurvePreference) {
    EXPECT_EQ(splitCurrencyPair("usd/cny"), std::make_pair(std::string("USD"), std::string("CNY")));
    EXPECT_EQ(splitCurrencyPair("eur/usd"), std::make_pair(std::string("EUR"), std::string("USD")));
    EXPECT_EQ(splitCurrencyPair("EURUSD1"), std::make_pair(std::string(), std::string()));
    EXPECT_DOUBLE_EQ(forwardPointsDivisor("XAAJPY"), 100.0);
    EXPECT_DOUBLE_EQ(forwardPointsDivisor("XAAXBB"), 10000.0);
    UnifiedMarketScenario s;
    auto swapCurve = flatCurve(0.02), ois = flatCurve(0.01);
    s.yield_curves["CNY_OIS"] = ois;
    s.yield_curves["CNY"] = ois;
    s.yield_curves["CNY_SWAP"] = swapCurve;
    EXPECT_EQ(findScenarioCurve(s, "CNY"), swapCurve);
    // A pillar with zero points, or pillars out of order, give no curve.
    Tier1FxMarketScalars t;
    t.valid = true;
    t.currency_pair = "USDCNY";
    t.reference_date = kRef;
    t.spot = 7.1;
    t.pillar_dates = {kRef + 30, kRef + 365};
    t.forward_points = {-100.0, 0.0};
    EXPECT_FALSE(rebuildTier1Curves(t, UnifiedMarketScenario()).forward_points_curve);
    t.forward_points = {-100.0, -200.0};
    t.pillar_dates = {kRef + 365, kRef + 30};
    EXPECT_FALSE(rebuildTier1Curves(t, UnifiedMarketScenario()).forward_points_curve);
    UnifiedMarketScenario w;
    setScenarioFxSpot(w, "usd/cny", 7.3);
    EXPECT_EQ(w.fx_spots.size(), 3u);
    EXPECT_DOUBLE_EQ(w.fx_spots["usd/cny"], 7.3);
    EXPECT_DOUBLE_EQ(w.fx_spots["USDCNY"], 7.3);
    EXPECT_DOUBLE_EQ(w.fx_spots["USD/CNY"], 7.3);
}

// ---- risk ----

TEST(FxForwardSwapAdapterRisk, ElevenRecordsInOrderAndDv01) {
    FXForwardSwapAdapter fwd(outright(1e6, 7.1), "USDCNY");
    fwd.setForwardPointsCurve(pointsCurve(7.10, 1000.0)); // outright 7.20
    fwd.setDiscountCurve(flatCurve(0.018));
    fwd.setFxRate(7.10);
    const auto r = fwd.calculateRiskMetrics();
    ASSERT_EQ(r.size(), 11u);
    const Metric order[] = {Metric::DELTA, Metric::DELTA, Metric::GAMMA, Metric::GAMMA,
                            Metric::VEGA,  Metric::DV01,  Metric::RHO,   Metric::RHO,
                            Metric::THETA, Metric::FORWARD_DELTA, Metric::FORWARD_DELTA};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(r[i].metric_, order[i]) << i;
    EXPECT_EQ(r[8].bump_spec.bump_size, 0.0027397260273972603);
    EXPECT_EQ(r[8].time_unit, "DAY");
    EXPECT_EQ(r[0].risk_factor_id, "FX:SPOT:USDCNY");
    EXPECT_EQ(r[5].risk_factor_id, "IR:SWAP_CURVE:CNY");
    EXPECT_EQ(r[5].risk_class, "RATES");
    const double pv = 0.1 * 1e6 * std::exp(-0.018);
    EXPECT_NEAR(r[5].value, pv * 1.0 * 1e-4, 0.01 * pv * 1e-4);
    for (const auto& m : r) EXPECT_EQ(m.provenance, MetricProvenance::NORMAL) << m.description;

    FXForwardSwapAdapter bare(outright(1e6, 7.1), "USDCNY");
    const auto p = bare.calculateRiskMetrics();
    ASSERT_EQ(p.size(), 7u);
    for (const auto& m : p) {
        EXPECT_EQ(m.value, 0.0);
        EXPECT_EQ(m.provenance, MetricProvenance::PLACEHOLDER);
    }
}

// A discount curve that fails every query: each risk figure keeps its record, NaN and flagged
// ERROR_FALLBACK with the failure (the Greeks used to read 0 as placeholders, and the DV01, rho and
// theta records were left out without a word).
TEST(FxForwardSwapAdapterRisk, AFailingCurveFlagsEachFigure) {
    FXForwardSwapAdapter fwd(outright(1e6, 7.1), "USDCNY");
    fwd.setForwardPointsCurve(pointsCurve(7.10, 1000.0));
    fwd.setDiscountCurve(kez_test::failingCurve(kRef));
    fwd.setFxRate(7.10);
    const auto r = fwd.calculateRiskMetrics();
    ASSERT_EQ(r.size(), 11u);
    for (const auto& m : r) {
        SCOPED_TRACE(m.description);
        EXPECT_TRUE(std::isnan(m.value));
        EXPECT_EQ(m.provenance, MetricProvenance::ERROR_FALLBACK);
        EXPECT_NE(m.provenance_detail.find(kez_test::kFailingCurveText), std::string::npos) << m.provenance_detail;
    }
}

// ---- NDF ----

namespace {

// Sells 1e6 USD against CNY, strike 7.1, fixing 363 days and settlement 365 days out.
boost::shared_ptr<FXNDF> ndf(bool buy = false) {
    return boost::make_shared<FXNDF>(kRef, kRef + 363, kOneYear, 7.1, 1e6, buy, "USD/CNY", "USD");
}

} // namespace

TEST(FxNdfAdapterRisk, RhoFromBumpedCurvesMovesTheForward) {
    auto n = ndf(true);
    FXNDFAdapter a(n, "USDCNY");
    const double rb = 0.045, rt = 0.018, rd = 0.02;
    auto points = pointsCurve(7.10, -1800.0);
    a.setForwardPointsCurve(points);
    a.setCurves(flatCurve(rb), nullptr, flatCurve(rt), flatCurve(rd));
    a.setFxRate(7.10);
    const auto r = a.calculateRiskMetrics();
    ASSERT_EQ(r.size(), 11u);
    // Covered parity F = S DF_base / DF_term: a 1bp rise of the base (term) curve multiplies the
    // forward by exp(-1e-4 t) (exp(+1e-4 t)); the PV is (F - K) N DF_disc.
    const double t = 1.0, F0 = points->FXForwardOutright(kOneYear, "MID"), D = std::exp(-rd * t);
    auto pv = [&](double f) { return (f - 7.1) * 1e6 * D; };
    const double rho1 = (pv(F0 * std::exp(1e-4 * t)) - pv(F0 * std::exp(-1e-4 * t))) / 2.0;
    const double rho2 = (pv(F0 * std::exp(-1e-4 * t)) - pv(F0 * std::exp(1e-4 * t))) / 2.0;
    ASSERT_EQ(r[6].metric_, Metric::RHO);
    ASSERT_EQ(r[7].metric_, Metric::RHO);
    EXPECT_NEAR(r[6].value, rho1, 1e-6);
    EXPECT_NEAR(r[7].value, rho2, 1e-6);
    EXPECT_GT(std::fabs(r[6].value), 100.0);
    EXPECT_EQ(r[6].risk_factor_id, "IR:SWAP_CURVE:USD");
    EXPECT_EQ(r[7].risk_factor_id, "IR:SWAP_CURVE:CNY");
}

// A term curve that fails every query: the CCY2 rho, which bumps it, keeps its record, NaN and
// flagged with the failure (it was left out without a word); the figures that do not read the term
// curve are given as before.
TEST(FxNdfAdapterRisk, AFailingTermCurveFlagsTheFiguresThatReadIt) {
    FXNDFAdapter a(ndf(true), "USDCNY");
    a.setForwardPointsCurve(pointsCurve(7.10, -1800.0));
    a.setCurves(flatCurve(0.045), nullptr, kez_test::failingCurve(kRef), flatCurve(0.02));
    a.setFxRate(7.10);
    const auto r = a.calculateRiskMetrics();
    ASSERT_EQ(r.size(), 11u);
    for (const auto& m : r) {
        SCOPED_TRACE(m.description);
        if (m.description != "Rho CCY2") {
            EXPECT_EQ(m.provenance, MetricProvenance::NORMAL);
            continue;
        }
        EXPECT_TRUE(std::isnan(m.value));
        EXPECT_EQ(m.provenance, MetricProvenance::ERROR_FALLBACK);
        EXPECT_NE(m.provenance_detail.find(kez_test::kFailingCurveText), std::string::npos) << m.provenance_detail;
    }
}

TEST(FxNdfAdapterValuation, MarketForwardFromReferenceDateToSettlement) {
    auto n = ndf();
    FXNDFAdapter a(n, "USDCNY");
    a.setCurves(flatCurve(0.045), nullptr, flatCurve(0.018), nullptr);
    // Without a points curve the forward is spot x DF_USD(S) / DF_CNY(S) over the year to settlement.
    EXPECT_NEAR(a.ndfMarketForward(flatCurve(0.045), flatCurve(0.018), 7.1), 7.1 * std::exp(-0.045 + 0.018), 1e-12);
    n->SetFixedRate(7.05);
    EXPECT_DOUBLE_EQ(a.ndfMarketForward(flatCurve(0.045), flatCurve(0.018), 7.1), 7.05);
}

// The forward/swap adapter keeps a netting flag of its own that nothing sets; the NDF nets exactly
// when a netting set is named. Neither keeps classifications.
TEST(FxLinearAdapterIdentity, NettingRuleOfEachAndNoClassifications) {
    FXForwardSwapAdapter fwd(outright(1e6, 7.1), "I1", "T1", "P1");
    FXNDFAdapter nd(ndf(), "I2", "", "P2");
    for (IUnifiedRepricing* a : {static_cast<IUnifiedRepricing*>(&fwd), static_cast<IUnifiedRepricing*>(&nd)}) {
        EXPECT_FALSE(a->getMultiDimensionalInfo().is_netting_enabled);
        a->setCounterpartyID("C1");
        a->setNettingSetID("NS1");
        EXPECT_EQ(a->getCounterpartyID(), "C1");
        EXPECT_EQ(a->getNettingSetID(), "NS1");
        EXPECT_TRUE(a->getAllClassifications().empty());
        EXPECT_EQ(a->getClassification("Desk"), "");
    }
    EXPECT_EQ(fwd.getAssetID(), "T1");
    EXPECT_EQ(nd.getAssetID(), "I2");
    const AssetMultiDimensionalInfo f = fwd.getMultiDimensionalInfo();
    const AssetMultiDimensionalInfo n = nd.getMultiDimensionalInfo();
    EXPECT_EQ(f.portfolio_key, "P1");
    EXPECT_EQ(n.portfolio_key, "P2");
    EXPECT_EQ(f.netting_set_id, "NS1");
    EXPECT_FALSE(f.is_netting_enabled);
    EXPECT_TRUE(n.is_netting_enabled);
}

TEST(FxNdfAdapterFlows, FixedNdfSettlementAndAttributionCount) {
    auto n = ndf();
    n->SetFixedRate(7.2);
    FXNDFAdapter a(n, "USDCNY");
    const auto flows = a.calculateCashflows();
    ASSERT_EQ(flows.size(), 1u);
    ASSERT_EQ(flows[0].size(), 1u);
    EXPECT_EQ(flows[0][0].flow_type, "NDF_SETTLEMENT");
    EXPECT_NEAR(flows[0][0].amount, -100000.0, 1e-6);
    EXPECT_EQ(flows[0][0].currency, "USD");
    EXPECT_EQ(flows[0][0].payment_date, kOneYear.ToString("-"));

    a.setForwardPointsCurve(pointsCurve());
    a.setCurves(flatCurve(0.045), nullptr, flatCurve(0.018), flatCurve(0.02));
    a.setFxRate(7.12);
    EXPECT_EQ(a.calculateAttributionMetrics().size(), 5u);
    a.setPreviousState(7.10, 95000.0);
    FxLinearHorizonAnchor anchor;
    anchor.initialized = true;
    anchor.spot = 7.0;
    anchor.pv = 90000.0;
    a.setHorizonAnchor("WTD", anchor);
    a.setHorizonAnchor("MTD", anchor);
    a.setHorizonAnchor("DAILY", anchor);
    const auto attr = a.calculateAttributionMetrics();
    ASSERT_EQ(attr.size(), 26u);
    EXPECT_EQ(attr[8].bucket_spec.bucket_value, "MTD");
    EXPECT_EQ(attr[15].bucket_spec.bucket_value, "WTD");
}

TEST(FxForwardSwapAdapterAttribution, ForwardAttributionAndFlows) {
    FXForwardSwapAdapter fwd(outright(1e6, 7.1), "USDCNY");
    const auto flows = fwd.calculateCashflows();
    ASSERT_EQ(flows.size(), 1u);
    ASSERT_EQ(flows[0].size(), 2u);
    EXPECT_DOUBLE_EQ(flows[0][0].amount, -7.1e6);
    EXPECT_EQ(flows[0][0].currency, "CNY");
    EXPECT_DOUBLE_EQ(flows[0][1].amount, 1e6);
    EXPECT_EQ(flows[0][1].currency, "USD");
    EXPECT_EQ(errorText([&] { fwd.calculateAttributionMetrics(); }),
              "FXFORWARD/SWAP calculation failed: Missing required market data - FX Forward Points Curve is not set");
    EXPECT_EQ(fwd.calculateCarryMetrics().size(), 1u);
    fwd.setForwardPointsCurve(pointsCurve());
    fwd.setDiscountCurve(flatCurve(0.018));
    fwd.setFxRate(7.12);
    fwd.setPreviousState(7.10, -170000.0);
    const auto attr = fwd.calculateAttributionMetrics();
    ASSERT_EQ(attr.size(), 12u);
    EXPECT_EQ(attr[2].description, "Spot PnL");
    long long sum = 0;
    for (int i = 2; i <= 7; ++i) sum += std::llround(attr[i].value * 100);
    EXPECT_EQ(sum, std::llround(attr[1].value * 100));
}

// ---- window split ----

TEST(FxWindowSplit, CentExactAndNaNFlagged) {
    std::vector<MetricResult> r;
    decomposeWindowPnL(r, "DAILY", 100.004, 60, 30, 5, 0, 2, "USD", "CNY", "Spot PnL");
    ASSERT_EQ(r.size(), 7u);
    EXPECT_DOUBLE_EQ(r[0].value, 100.00);
    EXPECT_DOUBLE_EQ(r[6].value, 3.00);
    long long cents = 0;
    for (int i = 1; i < 7; ++i) cents += std::llround(r[i].value * 100);
    EXPECT_EQ(cents, 10000);
    EXPECT_EQ(r[3].leg, "USD");
    EXPECT_EQ(r[4].leg, "CNY");
    EXPECT_EQ(r[0].bucket_spec.bucket_schema, "BY_HORIZON");

    std::vector<MetricResult> n;
    decomposeWindowPnL(n, "MTD", 100.0, kNaN, 30, 5, 0, 2, "USD", "CNY", "Spot PnL");
    EXPECT_EQ(n[1].value, 0.0);
    EXPECT_EQ(n[1].provenance, MetricProvenance::ERROR_FALLBACK);
    EXPECT_DOUBLE_EQ(n[6].value, 63.0);
    EXPECT_EQ(n[6].provenance, MetricProvenance::DEGRADED);
    EXPECT_EQ(n[0].provenance, MetricProvenance::NORMAL);
}

// ---- failures that stand behind a figure ----

// A curve that fails every rate query gives no rate move: NaN (flagged where the window split uses
// it), never the 0 that reads as "rates did not move".
TEST(FxLinearRates, FailingCurveGivesNoRate) {
    const auto failing = kez_test::failingCurve(kRef);
    EXPECT_TRUE(std::isnan(windowZeroRate(failing, kOneYear)));
    EXPECT_NEAR(windowZeroRate(flatCurve(0.02), kOneYear), 0.02, 1e-12);
    EXPECT_EQ(windowZeroRate(nullptr, kOneYear), 0.0); // no curve: no rate to move
}

// Each fallback of the FX adapters says why it was taken, with the failure's own text.
TEST(FxLinearFallbacks, RecordsCarryTheFailure) {
    // NDF delta without a PV (no points curve): the PV term is left out and the record says why.
    FXNDFAdapter noPoints(ndf(true), "USDCNY");
    noPoints.setFxRate(7.10);
    const auto risk = noPoints.calculateRiskMetrics();
    ASSERT_FALSE(risk.empty());
    EXPECT_EQ(risk[0].description, "Delta CCY1");
    EXPECT_EQ(risk[0].provenance, MetricProvenance::DEGRADED);
    EXPECT_NE(risk[0].provenance_detail.find("Missing forward points curve for PV"), std::string::npos)
        << risk[0].provenance_detail;

    // Forward attribution whose full revaluation fails (a scenario rebuild that cannot be made): the
    // greeks split stands in, DEGRADED with the failure; before, it read as a plain result.
    FXForwardSwapAdapter fwd(outright(1e6, 7.1), "USDCNY");
    fwd.setForwardPointsCurve(pointsCurve());
    fwd.setDiscountCurve(flatCurve(0.018));
    fwd.setFxRate(7.12);
    fwd.setPreviousState(7.10, -170000.0);
    Tier1FxMarketScalars broken;
    broken.valid = true;
    broken.currency_pair = "USDCNY";
    fwd.setTier1MarketScalars(broken);
    fwd.setPreviousAttributionScenario(boost::make_shared<UnifiedMarketScenario>());
    const auto attr = fwd.calculateAttributionMetrics();
    ASSERT_EQ(attr.size(), 12u);
    EXPECT_EQ(attr[2].description, "Spot PnL");
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(attr[i].description);
        EXPECT_EQ(attr[i].provenance, MetricProvenance::DEGRADED);
        EXPECT_NE(attr[i].provenance_detail.find("full revaluation failed"), std::string::npos)
            << attr[i].provenance_detail;
    }
}
