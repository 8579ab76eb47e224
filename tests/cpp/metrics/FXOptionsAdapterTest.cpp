#include "kez/metrics/options/FXOptionsAdapter.hpp"

#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/math/XMatrix.hpp"
#include "kez/options/DigitalOption.hpp"
#include "kez/options/VanillaBarriers.hpp"
#include "kez/options/VanillaOption.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {
namespace FXOptionsAdapterTest {

using namespace kez::metrics;
using kez::Calendar;
using kez::Date;
using kez::DayCounter;
using kez::DigitalOption;
using kez::FXOptionBase;
using kez::FXVolSurface;
using kez::Period;
using kez::VanillaOption;
using kez::YieldCurve;

// Thursday 2 January 2025 to Friday 2 January 2026 is 365 days (T = 1 on Act/365F). The premium
// is paid on 3 January and the delivery is 3 January 2026, so the discounting time is 1 too.
const Date kRef(2, 1, 2025);
const Date kExpiry(2, 1, 2026);
const Date kPremium(3, 1, 2025);
const Date kDelivery(3, 1, 2026);

double N(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Garman-Kohlhagen by hand: continuous rates, T = 1.
struct GK {
    double S, K, vol, rd, rf, T = 1.0;
    double d1() const { return (std::log(S / K) + (rd - rf + 0.5 * vol * vol) * T) / (vol * std::sqrt(T)); }
    double call() const {
        const double d2 = d1() - vol * std::sqrt(T);
        return S * std::exp(-rf * T) * N(d1()) - K * std::exp(-rd * T) * N(d2);
    }
    double cashDigitalCall() const { return std::exp(-rd * T) * N(d1() - vol * std::sqrt(T)); }
};

// Method 0 takes the rates as continuously compounded and prices by the closed form.
boost::shared_ptr<VanillaOption> usdCnyCall(int buySell = 1, int callPut = 0) {
    return boost::make_shared<VanillaOption>(callPut, kRef, 7.1, kExpiry, kDelivery, 7.2, 0.02, 0.05, 0.05, kPremium,
                                             Calendar(), DayCounter(DayCounter::Act365Fixed), 0, 0, buySell, 1e6,
                                             10000, 0.0);
}

YieldCurve flat(double rate) {
    std::vector<Date> dates;
    for (int years : {1, 2, 5, 10}) dates.push_back(Date(2, 1, 2025 + years));
    return YieldCurve(kRef, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
}

// A flat smile at `vol` on flat continuous curves (foreign `rf`, domestic `rd`).
boost::shared_ptr<FXVolSurface> flatSurface(double vol, double rd = 0.02, double rf = 0.05) {
    std::vector<Period> tenors;
    for (const char* t : {"1M", "3M", "6M", "1Y", "2Y"}) tenors.emplace_back(t);
    const kez::FXForwardPointsCurve points(kRef, tenors, std::vector<double>(tenors.size(), -1800.0), 7.10, 2,
                                           Calendar(), "USD/CNY", 10000.0);
    const kez::XMatrix quotes(std::vector<std::vector<double>>{
        {vol, vol, vol}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}});
    return boost::make_shared<FXVolSurface>(kRef, 7.10, std::vector<Period>{Period("6M"), Period("1Y"), Period("2Y")},
                                            std::vector<std::string>{"ATM", "25RR", "25BF", "10RR", "10BF"}, quotes,
                                            flat(rf), flat(rd), Calendar(), 0, 0, 0, points, false, false, Date(), 1,
                                            "USD/CNY", 2);
}

FXOptionsAdapter pairAdapter(const boost::shared_ptr<FXOptionBase>& option, const std::string& id = "USDCNY") {
    FXOptionsAdapter a(option, id, "T1", "BOOK");
    a.setCurrencyPair("USD/CNY");
    a.setVarReferenceFxSpot(7.0);
    return a;
}

UnifiedMarketScenario spotScenario(double spot) {
    UnifiedMarketScenario s;
    s.fx_spots["USDCNY"] = spot;
    return s;
}

const MetricResult* find(const std::vector<MetricResult>& rs, Metric m, const std::string& description) {
    for (const auto& r : rs)
        if (r.metric_ == m && r.description == description) return &r;
    return nullptr;
}

TEST(FXOptionsAdapter, ValueAndSpotShiftsFollowGarmanKohlhagen) {
    FXOptionsAdapter a = pairAdapter(usdCnyCall());
    EXPECT_NEAR(a.getOption()->DiscMarketValue(true), 35968.746324, 1e-6);
    // Shifts within 1e-6 of the reference spot leave the product's own spot.
    EXPECT_NEAR(a.reprice(spotScenario(7.0)), 35968.746324, 1e-6);
    EXPECT_NEAR(a.reprice(spotScenario(7.0000001)), 35968.746324, 1e-6);
    // 7.2 is +0.2 from the reference 7.0: the option's 7.1 moves to 7.3.
    EXPECT_NEAR(a.reprice(spotScenario(7.2)), 90171.084854, 1e-6);
    EXPECT_NEAR(a.reprice(spotScenario(7.2)), 1e6 * (GK{7.3, 7.2, 0.05, 0.02, 0.05}.call()), 1e-6);
}

// Regression: a scenario that moved only the volatility or the rates returned the base value.
TEST(FXOptionsAdapter, VolatilityAndRateOnlyScenariosMoveTheValue) {
    FXOptionsAdapter a = pairAdapter(usdCnyCall());
    UnifiedMarketScenario vol;
    vol.fx_vol_surfaces["USDCNY_VOL"] = flatSurface(0.06);
    EXPECT_NEAR(a.reprice(vol), 55923.460704, 1e-5);

    UnifiedMarketScenario rates;
    rates.fx_spots["USDCNY"] = 7.0;
    rates.fx_vol_surfaces["USDCNY_VOL"] = flatSurface(0.05, 0.03, 0.04);
    EXPECT_NEAR(a.reprice(rates), 1e6 * (GK{7.1, 7.2, 0.05, 0.03, 0.04}.call()), 1e-4);

    // A null surface entry is as if absent.
    UnifiedMarketScenario nullSurface = spotScenario(7.0);
    nullSurface.fx_vol_surfaces["USDCNY_VOL"] = nullptr;
    EXPECT_NEAR(a.reprice(nullSurface), 35968.746324, 1e-6);
}

TEST(FXOptionsAdapter, RepriceRejectsBadScenarios) {
    FXOptionsAdapter a = pairAdapter(usdCnyCall());
    UnifiedMarketScenario other;
    other.fx_spots["EURUSD"] = 1.1;
    try {
        a.reprice(other);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "FXOptionsAdapter: cannot resolve market inputs for reprice. Currency pair: USDCNY");
    }
    UnifiedMarketScenario nan = spotScenario(std::numeric_limits<double>::quiet_NaN());
    try {
        a.reprice(nan);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("USDCNY"), std::string::npos) << e.what();
    }
    EXPECT_THROW(FXOptionsAdapter(boost::shared_ptr<FXOptionBase>()), std::invalid_argument);
}

// Regression: rebuilt digitals priced a fixed amount of 1,000,000 instead of the held one.
// A down-and-out call (K 7.2, barrier 6.8) repriced under a spot shift is the product itself built
// at the shifted spot, scaled as the product scales its own value: bought and sold, a zero and a
// negative notional (a unit price), continuous and discretely monitored (shifted barrier).
TEST(FXOptionsAdapter, BarrierRepriceIsTheRebuiltProductsOwnValue) {
    struct Row {
        int buySell;
        double notional;
        int monitoring;
    };
    const Row rows[] = {{1, 1e6, 0}, {-1, 1e6, 0}, {1, 0.0, 0}, {-1, -5.0, 0}, {1, 1e6, 1}, {-1, 2e6, 1}};
    auto barrier = [](const Row& r, double spot) {
        return boost::make_shared<kez::VanillaBarriers>(0, 3, 7.2, 6.8, 0.05, 1.0, 1.0, 0.02, 0.05, spot, r.buySell,
                                                        r.notional, 0.0, 1, r.monitoring, 0.0, 0.0, 0.5826, true, 0.0,
                                                        0, false, 0);
    };
    for (const Row& r : rows) {
        FXOptionsAdapter a(barrier(r, 7.1), "USDCNY");
        a.setVarReferenceFxSpot(7.0);
        // The scenario moves the reference spot 7.0 to 7.05: the product's spot 7.1 moves by 0.05.
        const double expected = barrier(r, 7.1 + (7.05 - 7.0))->DiscMarketValue(true);
        EXPECT_EQ(a.reprice(spotScenario(7.05)), expected)
            << "buy/sell " << r.buySell << ", notional " << r.notional << ", monitoring " << r.monitoring;
    }
    // A NaN notional is no position: the reprice reports a value that is not a number.
    FXOptionsAdapter nan(barrier(Row{1, std::numeric_limits<double>::quiet_NaN(), 0}, 7.1), "USDCNY");
    EXPECT_THROW(nan.reprice(spotScenario(7.05)), std::runtime_error);
    // Its Greeks, differences of those reprices, cannot be made either: each of their records stands
    // in, NaN and flagged with the repricing's error, and the call still gives all sixteen.
    const auto rs = nan.calculateRiskMetrics();
    ASSERT_EQ(rs.size(), 16u);
    int flagged = 0;
    for (const auto& r : rs) {
        if (r.metric_ == Metric::THETA || r.metric_ == Metric::FORWARD_DELTA) continue;
        ++flagged;
        EXPECT_TRUE(std::isnan(r.value)) << r.description;
        EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK) << r.description;
        EXPECT_EQ(r.provenance_detail, "FXOptionsAdapter: repriced value is not finite") << r.description;
        EXPECT_EQ(r.risk_factor_id, "FX:SPOT:USDCNY") << r.description;
    }
    EXPECT_EQ(flagged, 13);
}

TEST(FXOptionsAdapter, DigitalIsRepricedAtItsOwnAmount) {
    auto digital = boost::make_shared<DigitalOption>(1, 1.0, 1.0, 1, 7.1, 7.2, 0.05, 0.02, 0.05, 250000.0, 1, 0.0,
                                                     0.0, 0.0, 0);
    FXOptionsAdapter a = pairAdapter(digital);
    const double expected = 250000.0 * GK{7.3, 7.2, 0.05, 0.02, 0.05}.cashDigitalCall();
    EXPECT_NEAR(std::fabs(a.reprice(spotScenario(7.2))), expected, 1e-6 * expected);
    EXPECT_NEAR(a.reprice(spotScenario(7.0)), digital->DiscMarketValue(true), 1e-9 * expected);
}

TEST(FXOptionsAdapter, GreekRecordsAreCentralDifferencesOfReprice) {
    for (const std::string id : {"USDCNY", "OPT1"}) {
        FXOptionsAdapter a = pairAdapter(usdCnyCall(), id);
        const auto rs = a.calculateRiskMetrics();
        ASSERT_EQ(rs.size(), 16u);
        for (const auto& r : rs) EXPECT_EQ(r.risk_factor_id, "FX:SPOT:USDCNY") << r.description;

        const double delta = find(rs, Metric::DELTA, "Delta CCY1")->value;
        const double gamma = find(rs, Metric::GAMMA, "Gamma CCY1")->value;
        const double vega = find(rs, Metric::VEGA, "Vega")->value;
        // Garman-Kohlhagen: exp(-rf T) N(d1), exp(-rf T) n(d1) / (S vol), S exp(-rf T) n(d1) / 100.
        EXPECT_NEAR(delta, 186775.5602, 186775.5602 * 1e-4);
        EXPECT_NEAR(gamma, 741872.18, 741872.18 * 1e-4);
        EXPECT_NEAR(vega, 18698.888, 18698.888 * 1e-4);

        // Central differences of reprice: spot +- h through the scenario, vol +- 1bp on a surface.
        const double h = 1e-3;
        const double up = a.reprice(spotScenario(7.0 + h)), dn = a.reprice(spotScenario(7.0 - h));
        const double mid = a.reprice(spotScenario(7.0));
        EXPECT_NEAR(delta, (up - dn) / (2 * h), std::fabs(delta) * 1e-4);
        EXPECT_NEAR(gamma, (up - 2 * mid + dn) / (h * h), std::fabs(gamma) * 1e-4);
        UnifiedMarketScenario vUp, vDn;
        vUp.fx_vol_surfaces["USDCNY_VOL"] = flatSurface(0.0501);
        vDn.fx_vol_surfaces["USDCNY_VOL"] = flatSurface(0.0499);
        EXPECT_NEAR(vega, (a.reprice(vUp) - a.reprice(vDn)) / 0.0002 * 0.01, std::fabs(vega) * 1e-4);
    }
}

// Every Greek record of a closed-form European vanilla against central differences of the same
// product rebuilt by hand with one input moved: calls and puts, both directions, short and long
// expiries, low and high volatility, negative rates, delivery after expiry.
struct GreekCase {
    int callPut, buySell;
    double K, vol, T, Td, rd, rf;
};

class FXOptionsAdapterGreeks : public ::testing::TestWithParam<GreekCase> {};

TEST_P(FXOptionsAdapterGreeks, RecordsAreCentralDifferencesOfTheRebuiltProduct) {
    const GreekCase c = GetParam();
    const double S = 7.1, face = 1e6;
    auto price = [&](double dS, double dVol, double dRd, double dRf) {
        VanillaOption o(c.callPut, c.K, c.vol + dVol, c.T, c.Td, c.rd + dRd, c.rf + dRf, S + dS, 0, 1, c.buySell,
                        face, 10000);
        return o.DiscMarketValue(true);
    };
    const double h = S * 1e-4, v = 1e-4, r = 1e-4;
    const double p0 = price(0, 0, 0, 0);
    const double delta = (price(h, 0, 0, 0) - price(-h, 0, 0, 0)) / (2 * h);
    const double gamma = (price(h, 0, 0, 0) - 2 * p0 + price(-h, 0, 0, 0)) / (h * h);
    const double vega = (price(0, v, 0, 0) - price(0, -v, 0, 0)) / (2 * v) * 0.01;
    const double rho = (price(0, 0, r, 0) - price(0, 0, -r, 0)) / 2.0;
    const double phi = (price(0, 0, 0, r) - price(0, 0, 0, -r)) / 2.0;
    const double vanna =
        (price(h, v, 0, 0) - price(h, -v, 0, 0) - price(-h, v, 0, 0) + price(-h, -v, 0, 0)) / (4 * h * v) * 1e-4;
    const double volga = (price(0, v, 0, 0) - 2 * p0 + price(0, -v, 0, 0)) / (v * v) * 0.01 * 1e-4;

    const auto held = boost::make_shared<VanillaOption>(c.callPut, c.K, c.vol, c.T, c.Td, c.rd, c.rf, S, 0, 1,
                                                        c.buySell, face, 10000);
    FXOptionsAdapter a = pairAdapter(held);
    const auto rs = a.calculateRiskMetrics();
    ASSERT_EQ(rs.size(), 16u);
    struct Check {
        Metric metric;
        const char* description;
        double expected;
    };
    const Check checks[] = {{Metric::DELTA, "Delta CCY1", delta},      {Metric::DELTA, "Delta CCY2", delta * S},
                            {Metric::GAMMA, "Gamma CCY1", gamma},      {Metric::GAMMA, "Gamma CCY2", gamma * S},
                            {Metric::VEGA, "Vega", vega},              {Metric::RHO, "Rho CCY2", rho},
                            {Metric::RHO, "Rho CCY1", rho / S},        {Metric::PHI, "Phi CCY2", phi},
                            {Metric::PHI, "Phi CCY1", phi / S},        {Metric::VANNA, "Vanna CCY1", vanna},
                            {Metric::VANNA, "Vanna CCY2", vanna * S},  {Metric::VOLGA, "Volga CCY2", volga},
                            {Metric::VOLGA, "Volga CCY1", volga / S}};
    for (const Check& k : checks) {
        const MetricResult* rec = find(rs, k.metric, k.description);
        ASSERT_NE(rec, nullptr) << k.description;
        // Differences of a position worth up to millions: relative 1e-4, or a cent per unit.
        EXPECT_NEAR(rec->value, k.expected, 1e-4 * std::fabs(k.expected) + 1e-2) << k.description;
        EXPECT_EQ(rec->value_measure_ccy, rec->value) << k.description;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ClosedFormVanillas, FXOptionsAdapterGreeks,
    ::testing::Values(GreekCase{0, 1, 7.2, 0.05, 1.0, 1.0, 0.02, 0.05}, GreekCase{1, 1, 7.2, 0.05, 1.0, 1.0, 0.02, 0.05},
                      GreekCase{0, -1, 6.8, 0.30, 0.25, 0.26, 0.03, 0.01},
                      GreekCase{1, -1, 7.6, 0.12, 5.0, 5.01, -0.01, 0.004},
                      GreekCase{0, 1, 7.0, 0.08, 0.05, 0.06, 0.015, -0.005},
                      GreekCase{1, 1, 6.5, 0.6, 2.0, 2.0, 0.05, 0.06}));

TEST(FXOptionsAdapter, QuantitiesAndExerciseFlowsAreSignedByDirection) {
    struct Case {
        int buySell;
        double sign;
    };
    for (const Case c : {Case{1, 1.0}, Case{-1, -1.0}}) {
        FXOptionsAdapter a = pairAdapter(usdCnyCall(c.buySell));
        const auto v = a.calculateValuationMetrics();
        std::vector<const MetricResult*> q;
        for (const auto& r : v)
            if (r.metric_ == Metric::QUANTITY) q.push_back(&r);
        ASSERT_EQ(q.size(), 2u);
        EXPECT_DOUBLE_EQ(q[0]->value, c.sign * 1e6);
        EXPECT_EQ(q[0]->leg, "USD");
        EXPECT_NEAR(q[1]->value, -c.sign * 7.1e6, 1e-6);
        EXPECT_EQ(q[1]->leg, "CNY");

        const auto flows = a.calculateCashflows(false);
        ASSERT_EQ(flows.size(), 1u);
        ASSERT_EQ(flows[0].size(), 3u);
        EXPECT_EQ(flows[0][0].flow_type, "PREMIUM");
        EXPECT_EQ(flows[0][0].currency, "CNY");
        const CashFlow& usd = flows[0][1];
        const CashFlow& cny = flows[0][2];
        EXPECT_EQ(usd.payment_date, "2026-01-02");
        EXPECT_EQ(usd.currency, "USD");
        EXPECT_EQ(cny.currency, "CNY");
        EXPECT_EQ(usd.certainty_status, "CONDITIONAL");
        EXPECT_TRUE(usd.is_probabilistic);
        // The position delta exp(-rf) N(d1) x 1e6, against its value at spot 7.1.
        EXPECT_NEAR(usd.amount, c.sign * 186775.5602, 0.01);
        EXPECT_NEAR(cny.amount, -c.sign * 1326106.4774, 0.1);
    }
}

TEST(FXOptionsAdapter, HeadlinePnlIsInTheQuoteCurrencyAndFlagsMissingTradeValue) {
    FXOptionsAdapter a = pairAdapter(usdCnyCall());
    const auto rs = a.calculateAttributionMetrics();
    ASSERT_GE(rs.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rs[i].currency, "CNY") << rs[i].description;
    const MetricResult* mtm = find(rs, Metric::MTM_PNL, "MTM PnL (CCY2)");
    ASSERT_NE(mtm, nullptr);
    EXPECT_TRUE(std::isnan(mtm->value));
    EXPECT_EQ(mtm->provenance, MetricProvenance::PLACEHOLDER);
    // Nor is the day's P&L without a previous state.
    const MetricResult* daily = find(rs, Metric::DAILY_PNL, "Daily PnL (CCY2)");
    ASSERT_NE(daily, nullptr);
    EXPECT_TRUE(std::isnan(daily->value));
    EXPECT_EQ(daily->provenance, MetricProvenance::PLACEHOLDER);

    // With a trade value and a previous day, the discounted forms use exp(-rd Td).
    kez::metrics::TradeState ts;
    ts.has_trade_pv = true;
    ts.trade_pv = 30000.0;
    a.setTradeState(ts);
    OptionPreviousState prev;
    prev.price = 34000.0;
    prev.spot = 7.1;
    prev.volatility = 0.05;
    prev.rate = 0.02;
    prev.initialized = true;
    a.setPreviousState(prev);
    const auto rs2 = a.calculateAttributionMetrics();
    const double pv = 35968.746324;
    EXPECT_NEAR(find(rs2, Metric::MTM_PNL, "MTM PnL (CCY2)")->value, pv - 30000.0, 1e-6);
    EXPECT_NEAR(find(rs2, Metric::MTM_PNL_DC, "Discounted MTM PnL (CCY2)")->value, (pv - 30000.0) * std::exp(-0.02),
                1e-6);
    EXPECT_NEAR(find(rs2, Metric::DISCOUNTED_PNL, "Discounted PnL (CCY2)")->value, (pv - 34000.0) * std::exp(-0.02),
                1e-6);
    EXPECT_EQ(find(rs2, Metric::MTM_PNL, "MTM PnL (CCY2)")->provenance, MetricProvenance::NORMAL);
}

TEST(FXOptionsAdapter, IdentifiersAndHorizonStates) {
    FXOptionsAdapter a = pairAdapter(usdCnyCall());
    EXPECT_EQ(a.getRequiredMarketDataIDs(), (std::vector<std::string>{"USDCNY", "USDCNY_VOL"}));
    EXPECT_EQ(a.getRepricingCurrency(), "CNY");
    EXPECT_EQ(a.getExpiryDate(), "2026-01-02");
    EXPECT_EQ(a.getProductType(), ProductType::FX_OPTIONS);
    EXPECT_EQ(a.getTimeDelta(), 0.0);

    OptionPreviousState s;
    s.initialized = true;
    s.price = 1.0;
    a.setHorizonPreviousState("DAILY", s);
    a.setHorizonPreviousState("", s);
    EXPECT_TRUE(a.getHorizonPreviousStates().empty());
    a.setHorizonPreviousState("daily", s);
    EXPECT_EQ(a.getHorizonPreviousStates().count("daily"), 1u);
    a.setPreviousState(s);
    EXPECT_DOUBLE_EQ(a.getTimeDelta(), 1.0 / 365.0);

    // States from a scenario carry the scenario's price of the option as it was on the snapshot
    // date: 2 December 2024 is 31 days before the reference date, so 1 + 31/365 years to run (and to
    // delivery). "DAILY" stays out of the horizon map.
    a.setHorizonPreviousStateFromScenario("DAILY", spotScenario(7.2), "2024-12-02");
    a.setHorizonPreviousStateFromScenario("MTD", spotScenario(7.2), "2024-12-02");
    EXPECT_EQ(a.getHorizonPreviousStates().count("DAILY"), 0u);
    const OptionPreviousState mtd = a.getHorizonPreviousStates().at("MTD");
    const double mtdPrice = 1e6 * GK{7.3, 7.2, 0.05, 0.02, 0.05, 1.0 + 31.0 / 365.0}.call();
    EXPECT_NEAR(mtd.price, mtdPrice, 1e-6);
    EXPECT_NEAR(mtd.spot, 7.3, 1e-12);
    const auto rs = a.calculateAttributionMetrics();
    const MetricResult* window = find(rs, Metric::WINDOW_PNL, "Window PnL (MTD)");
    ASSERT_NE(window, nullptr);
    EXPECT_NEAR(window->value, 35968.746324 - mtdPrice, 1e-5);
    EXPECT_EQ(window->currency, "CNY");
}

} // namespace FXOptionsAdapterTest
} // namespace
