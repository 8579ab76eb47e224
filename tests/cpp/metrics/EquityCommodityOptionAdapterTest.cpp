// The equity and commodity option adapters, the option maturity buckets and the reserved
// equity-option VaR entry points.
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/options/CommodityOptionAdapter.hpp"
#include "kez/metrics/options/EquityOptionAdapter.hpp"
#include "kez/metrics/options/OptionMaturityBuckets.hpp"
#include "kez/options/DigitalOption.hpp"
#include "kez/options/VanillaOption.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/vol/VolSurface.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace EquityCommodityOptionAdapterTest {

using namespace kez::metrics;
using kez::Date;
using kez::FXOptionBase;
using kez::VanillaOption;
using kez::VolSurface;
using kez::YieldCurve;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// 2 January 2025 to 2 January 2026: 365 days, T = 1 on Act/365F.
const Date kRef(2, 1, 2025);
const Date kExpiry(2, 1, 2026);

YieldCurve flatCurve(double rate) {
    return YieldCurve(kRef, {kRef + 30, kRef + 365, kRef + 3650}, {rate, rate, rate}, kez::Continuous, 1, 2);
}

// Flat implied volatility over strikes 10..1000 at 30 days, 1 and 10 years.
VolSurface flatSurface(double spot, double vol, double rate, double dividend) {
    std::vector<Date> expiries;
    std::vector<int> types;
    std::vector<double> strikes, premiums, vols;
    for (int days : {30, 365, 3650})
        for (double k : {10.0, 50.0, 100.0, 200.0, 1000.0}) {
            expiries.push_back(kRef + days);
            types.push_back(0);
            strikes.push_back(k);
            premiums.push_back(0.0);
            vols.push_back(vol);
        }
    return VolSurface(kRef, spot, expiries, types, strikes, premiums, flatCurve(rate), dividend, 2, kez::Calendar(), 0,
                      kRef, vols, 3, true);
}

double N(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Black-Scholes by hand, continuous rates, T = 1.
double bs(int cp, double S, double K, double vol, double r, double q) {
    const double d1 = (std::log(S / K) + r - q + 0.5 * vol * vol) / vol, d2 = d1 - vol;
    const double call = S * std::exp(-q) * N(d1) - K * std::exp(-r) * N(d2);
    return cp == 0 ? call : call - S * std::exp(-q) + K * std::exp(-r);
}

// A held vanilla on the surface; setVolSurface re-creates it on the surface's inputs.
EquityOptionAdapter equityAdapter(int callPut = 0, int buySell = 1) {
    const VolSurface s = flatSurface(100.0, 0.2, 0.03, 0.01);
    auto option = boost::make_shared<VanillaOption>(105.0, s, kRef, kExpiry, kExpiry, callPut, Date(), buySell, 100.0,
                                                    kNaN, 0, 1);
    EquityOptionAdapter a(option, "000300.SH", "EQO1", "T1", "BOOK");
    a.setVolSurface(&s);
    return a;
}

double findValue(const std::vector<MetricResult>& records, Metric metric, const std::string& description = "") {
    for (const MetricResult& r : records)
        if (r.metric_ == metric && (description.empty() || r.description == description)) return r.value;
    ADD_FAILURE() << "no record " << getMetricName(metric) << " " << description;
    return kNaN;
}

const MetricResult* findRecord(const std::vector<MetricResult>& records, Metric metric) {
    for (const MetricResult& r : records)
        if (r.metric_ == metric) return &r;
    return nullptr;
}

UnifiedMarketScenario withSurface(const std::string& key, const VolSurface& s) {
    UnifiedMarketScenario sc;
    sc.equity_vol_surfaces[key] = boost::make_shared<VolSurface>(s);
    return sc;
}

// ---- equity: valuation and repricing against Black-Scholes ---------------------------------------

TEST(EquityOptionAdapter, OptionMarketPriceIsBlackScholes) {
    // Hand values: Black-Scholes S 100, K 105, vol 0.2, r 3%, q 1%, T 1.
    EXPECT_NEAR(findValue(equityAdapter(0).calculateValuationMetrics(), Metric::MARKET_PRICE,
                          "Option Market Price (Points, |PV|/Multiplier/Qty)"),
                6.6380611953, 1e-9);
    EXPECT_NEAR(findValue(equityAdapter(1).calculateValuationMetrics(), Metric::MARKET_PRICE,
                          "Option Market Price (Points, |PV|/Multiplier/Qty)"),
                9.5298588430, 1e-9);
    EXPECT_NEAR(bs(0, 100, 105, 0.2, 0.03, 0.01), 6.6380611953, 1e-9);
}

struct EquityScenarioRow {
    const char* name;
    double price;   // 0: none in the scenario
    double vol;     // of the scenario surface; 0: no surface in the scenario
    double rate;
    double expected;
};

class EquityReprice : public ::testing::TestWithParam<EquityScenarioRow> {};

// Each input moved alone moves the value (a vol-only or rate-only scenario returned the base value
// while the spot stood still).
TEST_P(EquityReprice, MovesWithEachInput) {
    const EquityScenarioRow& row = GetParam();
    const EquityOptionAdapter a = equityAdapter();
    UnifiedMarketScenario sc;
    if (row.vol > 0.0) sc = withSurface("000300.SH", flatSurface(100.0, row.vol, row.rate, 0.01));
    if (row.price > 0.0) sc.equity_prices["FC_000300.SH"] = row.price;
    EXPECT_NEAR(a.reprice(sc), row.expected, 1e-6);
    EXPECT_NEAR(row.expected, 100.0 * bs(0, row.price > 0 ? row.price : 100.0, 105.0, row.vol > 0 ? row.vol : 0.2,
                                          row.vol > 0 ? row.rate : 0.03, 0.01),
                1e-6);
}

INSTANTIATE_TEST_SUITE_P(Table, EquityReprice,
                         ::testing::Values(EquityScenarioRow{"spot", 110.0, 0.0, 0.0, 1235.855506},
                                           EquityScenarioRow{"vol", 0.0, 0.25, 0.03, 861.243561},
                                           EquityScenarioRow{"rate", 0.0, 0.2, 0.04, 705.713924}),
                         [](const ::testing::TestParamInfo<EquityScenarioRow>& i) { return i.param.name; });

TEST(EquityOptionAdapter, UnchangedMarketGivesTheBaseValueExactly) {
    const EquityOptionAdapter a = equityAdapter();
    const double base = a.getOption()->DiscMarketValue(true);
    UnifiedMarketScenario sc = withSurface("000300.SH", flatSurface(100.0, 0.2, 0.03, 0.01));
    sc.equity_prices["000300.SH"] = 100.0;
    EXPECT_EQ(a.reprice(sc), base);
    EXPECT_EQ(a.reprice(UnifiedMarketScenario()), base);
    UnifiedMarketScenario flagged;
    flagged.is_var_valuation_base = true;
    EXPECT_EQ(a.reprice(flagged), a.computeBatchAlignedPv());
}

TEST(EquityOptionAdapter, DividendCurveOfTheScenarioMovesTheValue) {
    const EquityOptionAdapter a = equityAdapter();
    UnifiedMarketScenario sc;
    sc.yield_curves["000300.SH_DIVIDEND"] = boost::make_shared<YieldCurve>(flatCurve(0.02));
    EXPECT_NEAR(a.reprice(sc), 100.0 * bs(0, 100, 105, 0.2, 0.03, 0.02), 1e-6);
}

// DELTA, GAMMA and VEGA are what a central difference of `reprice` gives in their own units: cash
// delta S dV/dS, cash gamma S d2V/dS2, vega per vol point.
TEST(EquityOptionAdapter, GreeksAgreeWithRepricing) {
    const EquityOptionAdapter a = equityAdapter();
    const std::vector<MetricResult> risk = a.calculateRiskMetrics();
    auto atSpot = [&](double S) {
        UnifiedMarketScenario sc;
        sc.equity_prices["000300.SH"] = S;
        return a.reprice(sc);
    };
    auto atVol = [&](double v) { return a.reprice(withSurface("000300.SH", flatSurface(100.0, v, 0.03, 0.01))); };
    const double h = 0.01;
    const double delta = (atSpot(100 + h) - atSpot(100 - h)) / (2 * h);
    const double gamma = (atSpot(100 + 10 * h) - 2 * atSpot(100) + atSpot(100 - 10 * h)) / (100 * h * h);
    const double vega = (atVol(0.2 + 1e-4) - atVol(0.2 - 1e-4)) / 2e-4 * 0.01;
    EXPECT_NEAR(findValue(risk, Metric::DELTA), 100.0 * delta, 1e-4);
    EXPECT_NEAR(findValue(risk, Metric::GAMMA), 100.0 * gamma, 1e-3);
    EXPECT_NEAR(findValue(risk, Metric::VEGA), vega, 1e-6);
    // Black-Scholes per unit of spot (and per vol point), times the notional 100.
    EXPECT_NEAR(findValue(risk, Metric::DELTA) / 100.0, 47.767113, 1e-6);
    EXPECT_NEAR(findValue(risk, Metric::GAMMA) / 100.0, 1.972957, 1e-6);
    EXPECT_NEAR(findValue(risk, Metric::VEGA), 39.459144, 1e-6);
}

// The reserved VaR and ES entry points throw; each horizon then carries a NaN record saying so
// (they used to vanish without a word).
TEST(EquityOptionAdapter, ReservedVaRAndESAreFlaggedRecords) {
    const EquityOptionAdapter a = equityAdapter();
    const std::vector<MetricResult> risk = a.calculateRiskMetrics();
    int vars = 0, ess = 0;
    for (const MetricResult& r : risk) {
        if (r.metric_ != Metric::VAR && r.metric_ != Metric::ES) continue;
        (r.metric_ == Metric::VAR ? vars : ess)++;
        EXPECT_TRUE(std::isnan(r.value));
        EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK);
        EXPECT_NE(r.provenance_detail.find("reserved for future implementation"), std::string::npos);
        EXPECT_EQ(r.bucket_spec.bucket_schema, "BY_HORIZON");
    }
    EXPECT_EQ(vars, 4);
    EXPECT_EQ(ess, 4);
    EquityOptionAdapter off = equityAdapter();
    off.setMonteCarloMetricsEnabled(false, true, false);
    EXPECT_EQ(findRecord(off.calculateRiskMetrics(), Metric::VAR), nullptr);
    EXPECT_FALSE(off.getVaRCalculator());

    const EquityVaRCalculator calc{EquityVaRConfig()};
    try {
        calc.calculateEquityOptionVaR(a, kRef, kez::Period("1D"), 0.99);
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "EquityOptionVaR calculation should use UnifiedPortfolioVaRCalculator with "
                               "IUnifiedRepricing interface. This method is reserved for future implementation.");
    }
    try {
        calc.calculateOptionES(a, kRef, kez::Period("1D"), -1.0);
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "EquityOptionES calculation should use UnifiedPortfolioVaRCalculator with "
                               "IUnifiedRepricing interface. This method is reserved for future implementation.");
    }
}

TEST(EquityOptionAdapter, StandInsAreMarkedPlaceholders) {
    // Expiring today: theta and volga are 0, so carry and volga fall back to their stand-ins.
    const VolSurface s = flatSurface(100.0, 0.2, 0.03, 0.01);
    auto option = boost::make_shared<VanillaOption>(105.0, s, kRef, kRef, kRef, 0, Date(), 1, 100.0, kNaN, 0, 1);
    EquityOptionAdapter a(option, "X");
    const MetricResult carry = a.calculateCarryMetrics().at(0);
    EXPECT_EQ(carry.provenance, MetricProvenance::PLACEHOLDER);
    const auto risk = a.calculateRiskMetrics();
    const MetricResult* volga = findRecord(risk, Metric::VOLGA);
    ASSERT_NE(volga, nullptr);
    EXPECT_EQ(volga->provenance, MetricProvenance::PLACEHOLDER);
    // A live option's carry is its one-day theta.
    const EquityOptionAdapter live = equityAdapter();
    const MetricResult c = live.calculateCarryMetrics().at(0);
    EXPECT_EQ(c.provenance, MetricProvenance::NORMAL);
    EXPECT_NEAR(c.value, findValue(live.calculateRiskMetrics(), Metric::THETA), 1e-12);
}

TEST(EquityOptionAdapter, BadInput) {
    EXPECT_THROW(EquityOptionAdapter(boost::shared_ptr<FXOptionBase>(), "X"), std::invalid_argument);
    try {
        EquityOptionAdapter(boost::shared_ptr<VanillaOption>(), "X");
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "EquityOptionAdapter: option parameter is null");
    }
    const EquityOptionAdapter a = equityAdapter();
    UnifiedMarketScenario sc;
    sc.equity_prices["FC_000300.SH"] = kNaN;
    try {
        a.reprice(sc);
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("'FC_000300.SH'"), std::string::npos) << e.what();
    }
    // A null surface entry is absent: the adapter's surface serves.
    UnifiedMarketScenario nullSurface;
    nullSurface.equity_vol_surfaces["000300.SH"] = boost::shared_ptr<VolSurface>();
    EXPECT_EQ(a.reprice(nullSurface), a.getOption()->DiscMarketValue(true));
    // No surface anywhere names the key.
    const VolSurface s = flatSurface(100.0, 0.2, 0.03, 0.01);
    EquityOptionAdapter bare(boost::make_shared<VanillaOption>(105.0, s, kRef, kExpiry, kExpiry, 0, Date(), 1, 100.0,
                                                               kNaN, 0, 1),
                             "000300.SH");
    bare.setVolSurfaceKey("IDX_VOL");
    try {
        bare.reprice(UnifiedMarketScenario());
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "EquityOptionAdapter: volatility surface not found in scenario: IDX_VOL, and no "
                               "VolSurface set in adapter");
    }
}

TEST(EquityOptionAdapter, ScenarioSurfaceUnderTheListedIdAndNamedWhenAbsent) {
    const EquityOptionAdapter a = equityAdapter();
    const std::vector<std::string> ids = a.getRequiredMarketDataIDs();
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[1], "000300.SH_VOL");
    auto shocked = boost::make_shared<VolSurface>(flatSurface(100.0, 0.35, 0.03, 0.01));
    UnifiedMarketScenario listed, bare, other;
    listed.equity_vol_surfaces["000300.SH_VOL"] = shocked;
    bare.equity_vol_surfaces["000300.SH"] = shocked;
    other.equity_vol_surfaces["600000.SH_VOL"] = shocked;
    // The listed id and the bare id give one value, the 35 % one, above the 20 % base.
    EXPECT_EQ(a.reprice(listed), a.reprice(bare));
    EXPECT_GT(a.reprice(listed), a.getOption()->DiscMarketValue(true) + 100.0);
    try {
        a.reprice(other);
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("'000300.SH_VOL'"), std::string::npos) << e.what();
    }
    // Without any surface the scenario moves the other inputs on the adapter's surface.
    UnifiedMarketScenario none;
    none.equity_prices["000300.SH"] = 100.0;
    EXPECT_NEAR(a.reprice(none), a.getOption()->DiscMarketValue(true), 1e-9);
}

TEST(EquityOptionAdapter, ExplainGreeksArePerUnitAndPriceIsPv) {
    // Black-Scholes at S 100, K 105, 20 %, r 3 %, q 1 %, 100 units, expiring at kExpiry: delta
    // e^{-qT} N(d1), vega S e^{-qT} phi(d1) sqrt(T), written out here.
    const EquityOptionAdapter a = equityAdapter();
    const OptionGreeks g = a.getCurrentGreeks();
    const double T = kez::DayCounter(kez::DayCounter::Act365Fixed).YearFraction(kRef, kExpiry);
    const double d1 = (std::log(100.0 / 105.0) + (0.03 - 0.01 + 0.02) * T) / (0.2 * std::sqrt(T));
    const double phi = std::exp(-0.5 * d1 * d1) / std::sqrt(2.0 * M_PI);
    EXPECT_NEAR(g.delta, 100.0 * std::exp(-0.01 * T) * 0.5 * std::erfc(-d1 / std::sqrt(2.0)), 1e-6);
    EXPECT_NEAR(g.vega, 100.0 * 100.0 * std::exp(-0.01 * T) * phi * std::sqrt(T), 1e-4);
    EXPECT_EQ(g.price, a.getOption()->DiscMarketValue(true));
    EXPECT_LT(g.theta, 0.0);
}

struct PriceKeyRow {
    const char* name;
    const char* underlying;
    std::vector<std::pair<std::string, double>> prices;
    double used;
};
class EquityPriceKeys : public ::testing::TestWithParam<PriceKeyRow> {};

// "FC_<u>" before "<u>", then the index aliases; the price used is the one the value reflects.
TEST_P(EquityPriceKeys, FirstKeyFoundIsUsed) {
    const PriceKeyRow& row = GetParam();
    const VolSurface s = flatSurface(100.0, 0.2, 0.03, 0.01);
    EquityOptionAdapter a(boost::make_shared<VanillaOption>(105.0, s, kRef, kExpiry, kExpiry, 0, Date(), 1, 100.0,
                                                            kNaN, 0, 1),
                          row.underlying);
    a.setVolSurface(&s);
    UnifiedMarketScenario sc;
    for (const auto& p : row.prices) sc.equity_prices[p.first] = p.second;
    EXPECT_NEAR(a.reprice(sc), 100.0 * bs(0, row.used, 105.0, 0.2, 0.03, 0.01), 1e-9);
}
INSTANTIATE_TEST_SUITE_P(
    Table, EquityPriceKeys,
    ::testing::Values(PriceKeyRow{"fc_first", "IDX", {{"FC_IDX", 90.0}, {"IDX", 95.0}}, 90.0},
                      PriceKeyRow{"plain", "IDX", {{"IDX", 95.0}}, 95.0},
                      PriceKeyRow{"csi300_alias", "CSI300", {{"000300.SH", 97.0}, {"FC_000300.SH", 98.0}}, 97.0},
                      PriceKeyRow{"csi300_fc_alias", "CSI300", {{"FC_000300.SH", 98.0}}, 98.0},
                      PriceKeyRow{"sh50_alias", "SH50", {{"000016.SH", 99.0}}, 99.0},
                      PriceKeyRow{"none", "IDX", {{"OTHER", 50.0}}, 100.0}),
    [](const ::testing::TestParamInfo<PriceKeyRow>& i) { return i.param.name; });

// Smiles implied from premiums move with the spot: the value at a new spot is the one on a copy of
// the surface with that spot (the copy the adapter skips for implied-volatility quotes).
TEST(EquityOptionAdapter, PremiumSurfaceIsShiftedOnACopy) {
    std::vector<Date> expiries;
    std::vector<int> types;
    std::vector<double> strikes, premiums;
    for (int days : {182, 365, 730})
        for (double k : {80.0, 90.0, 100.0, 110.0, 120.0}) {
            const double T = days / 365.0, x = std::log(k / 100.0);
            const double vol = 0.22 - 0.1 * x + 0.3 * x * x;
            expiries.push_back(kRef + days);
            types.push_back(0);
            strikes.push_back(k);
            const double d1 = (std::log(100.0 / k) + (0.02 + 0.5 * vol * vol) * T) / (vol * std::sqrt(T));
            premiums.push_back(100.0 * std::exp(-0.01 * T) * N(d1) - k * std::exp(-0.03 * T) * N(d1 - vol * std::sqrt(T)));
        }
    const VolSurface s(kRef, 100.0, expiries, types, strikes, premiums, flatCurve(0.03), 0.01, 2, kez::Calendar(), 0,
                       kRef, {}, 3, false);
    ASSERT_TRUE(s.SmileMovesWithSpot());
    EquityOptionAdapter a(boost::make_shared<VanillaOption>(105.0, s, kRef, kExpiry, kExpiry, 0, Date(), 1, 100.0,
                                                            kNaN, 0, 1),
                          "IDX");
    a.setVolSurface(&s);
    VolSurface moved(s);
    moved.SetSpot(104.0);
    const double vol = moved.GetVolatility(105.0, kExpiry, 0.0);
    EXPECT_NE(vol, s.GetVolatility(105.0, kExpiry, 0.0));
    UnifiedMarketScenario sc;
    sc.equity_prices["IDX"] = 104.0;
    EXPECT_NEAR(a.reprice(sc), 100.0 * bs(0, 104.0, 105.0, vol, 0.03, 0.01), 1e-9);
}

TEST(EquityOptionAdapter, RequiredMarketData) {
    EquityOptionAdapter a = equityAdapter();
    EXPECT_EQ(a.getRequiredMarketDataIDs(), (std::vector<std::string>{"000300.SH", "000300.SH_VOL"}));
    const YieldCurve q = flatCurve(0.01);
    a.setDividendCurve(&q);
    EXPECT_EQ(a.getRequiredMarketDataIDs(),
              (std::vector<std::string>{"000300.SH", "000300.SH_VOL", "000300.SH_DIVIDEND"}));
    // The dividend curve equal to the surface's yield leaves the value where it was.
    EXPECT_NEAR(a.getOption()->DiscMarketValue(true), 100.0 * bs(0, 100, 105, 0.2, 0.03, 0.01), 1e-9);
    EXPECT_EQ(a.calculateDividendDV01().size(), 1u);
}

TEST(EquityOptionAdapter, PremiumMultiplierAndQuantity) {
    EquityOptionAdapter a = equityAdapter();
    a.setTradePremium(2.5);
    a.setContractMultiplier(100.0);
    a.setReportedContractQuantity(10.0);
    const std::vector<MetricResult> v = a.calculateValuationMetrics();
    const double pv = findValue(v, Metric::PV), mv = findValue(v, Metric::MARKET_VALUE);
    EXPECT_DOUBLE_EQ(findValue(v, Metric::TRADE_PRICE), 0.025);
    EXPECT_DOUBLE_EQ(findValue(v, Metric::COST_BASIS), 25.0); // bought: the premium paid x quantity
    EXPECT_DOUBLE_EQ(findValue(v, Metric::UNREALIZED_PNL), mv - 25.0);
    EXPECT_DOUBLE_EQ(findValue(v, Metric::MTM_PNL), pv - 25.0);
    EXPECT_DOUBLE_EQ(findValue(v, Metric::QUANTITY), 10.0);
    a.setContractMultiplier(-3.0);
    EXPECT_NEAR(findValue(a.calculateValuationMetrics(), Metric::MARKET_PRICE,
                          "Option Market Price (Points, |PV|/Multiplier/Qty)"),
                std::fabs(pv) / 10.0, 1e-12);
    // No premium: no P&L since the trade, no cost basis (NaN, not a free trade) and the strike for
    // the trade price, each flagged.
    const std::vector<MetricResult> plain = equityAdapter().calculateValuationMetrics();
    EXPECT_TRUE(std::isnan(findValue(plain, Metric::MTM_PNL)));
    EXPECT_TRUE(std::isnan(findValue(plain, Metric::COST_BASIS)));
    EXPECT_EQ(findValue(plain, Metric::TRADE_PRICE), 105.0);
}

TEST(OptionAdapters, IdentifiersAndSettings) {
    EquityOptionAdapter e = equityAdapter();
    e.setNettingSetID("NS1");
    EXPECT_FALSE(e.getMultiDimensionalInfo().is_netting_enabled);
    EXPECT_EQ(e.getAssetID(), "T1");
    // No discount curve: the rate the option prices on, the surface's flat 3 % (continuous).
    EXPECT_NEAR(e.getCurrentRate(), 0.03, 1e-12);
    EXPECT_NEAR(e.getCurrentVolatility(), 0.2, 1e-12);
    EXPECT_EQ(e.getExpiryDate(), "2026-01-02");
    e.setSpotPrice(0.0);
    EXPECT_EQ(e.getUnderlyingPrice(), e.getOption()->GetSpot());
    const auto held = e.getOption();
    e.setVolSurface(nullptr);
    EXPECT_EQ(e.getOption(), held);
    const std::vector<std::vector<CashFlow>> flows = e.calculateCashflows(true);
    ASSERT_EQ(flows.size(), 1u);
    ASSERT_EQ(flows[0].size(), 1u);
    EXPECT_EQ(flows[0][0].payment_date, ""); // the option has no premium date
    EXPECT_EQ(flows[0][0].amount, -e.getOption()->Price(true));

    auto digital = boost::make_shared<kez::DigitalOption>(
        kRef, 1, 1, 500.0, 520.0, 0.25, kExpiry, kExpiry, 0.02, 0.02, Date(), 1000.0, kez::Calendar(),
        kez::DayCounter(kez::DayCounter::Act365Fixed), 1, 0.0, 0.0, 0.0, 0);
    CommodityOptionAdapter c(digital, "", "CU2406", "");
    EXPECT_EQ(c.getAssetID(), "CU2406");
    EXPECT_EQ(c.getRequiredMarketDataIDs(), std::vector<std::string>{"CU2406"});
    const VolSurface s = flatSurface(500.0, 0.25, 0.02, 0.0);
    const auto heldDigital = c.getOption();
    c.setVolSurface(&s);
    EXPECT_EQ(c.getOption(), heldDigital); // only a vanilla is re-created
    EXPECT_EQ(c.getRequiredMarketDataIDs(), (std::vector<std::string>{"CU2406", "CU2406_VOL"}));
    c.setNettingSetID("NS1");
    EXPECT_TRUE(c.getMultiDimensionalInfo().is_netting_enabled);
    const CommodityOptionAdapter none(digital, "", "");
    EXPECT_TRUE(none.getRequiredMarketDataIDs().empty());
}

// ---- commodity ---------------------------------------------------------------------------------

// A dated vanilla (method 0 takes the rates as continuous), re-created on a flat surface.
CommodityOptionAdapter commodityAdapter(int exerciseStyle = 0, int method = 0) {
    auto option = boost::make_shared<VanillaOption>(0, kRef, 500.0, kExpiry, kExpiry, 520.0, 0.02, 0.02, 0.3, Date(),
                                                    kez::Calendar(), kez::DayCounter(kez::DayCounter::Act365Fixed),
                                                    exerciseStyle, method, 1, 1.0, 10000, 0.0);
    CommodityOptionAdapter a(option, "CU2406", "CUO", "T2");
    const YieldCurve r = flatCurve(0.02);
    a.setDiscountCurve(&r);
    a.setConvenienceYieldCurve(&r);
    a.setSpotPrice(500.0);
    const VolSurface s = flatSurface(500.0, 0.25, 0.02, 0.0);
    a.setVolSurface(&s);
    return a;
}

// Black-76 with the convenience yield equal to the rate: blackFormula(call, 520, 500, 0.25, e^-0.02).
TEST(CommodityOptionAdapter, BlackSeventySix) {
    const CommodityOptionAdapter a = commodityAdapter();
    EXPECT_NEAR(findValue(a.calculateValuationMetrics(), Metric::PV), 40.5338620583, 1e-9);
    UnifiedMarketScenario sc;
    sc.commodity_prices["CU2406"] = 500.0;
    EXPECT_EQ(a.reprice(sc), a.getOption()->DiscMarketValue(true));
    // A vol-only scenario at the same price moves the value (it returned the base value).
    UnifiedMarketScenario vol = withSurface("CU2406_VOL", flatSurface(500.0, 0.3, 0.02, 0.0));
    vol.commodity_prices["CU2406"] = 500.0;
    EXPECT_NEAR(a.reprice(vol), 500 * std::exp(-0.02) * N(std::log(500.0 / 520) / 0.3 + 0.15) -
                                        520 * std::exp(-0.02) * N(std::log(500.0 / 520) / 0.3 - 0.15),
                1e-9);
}

// The rate comes from the option currency's curve; a first SWAP or BOND key of another currency
// (AUD_BOND sorts first) was taken before.
TEST(CommodityOptionAdapter, RateFromTheOptionCurrencyCurve) {
    const CommodityOptionAdapter a = commodityAdapter();
    UnifiedMarketScenario sc;
    sc.commodity_prices["FC_CU2406"] = 510.0;
    sc.yield_curves["AUD_BOND"] = boost::make_shared<YieldCurve>(flatCurve(0.09));
    const double adapterCurve = a.reprice(sc);
    sc.yield_curves["CNY_SWAP"] = boost::make_shared<YieldCurve>(flatCurve(0.05));
    const double cny = a.reprice(sc);
    const double F = 510.0 * std::exp(0.05 - 0.02);
    const double d1 = std::log(F / 520.0) / 0.25 + 0.125;
    EXPECT_NEAR(cny, std::exp(-0.05) * (F * N(d1) - 520.0 * N(d1 - 0.25)), 1e-9);
    const double d1b = std::log(510.0 / 520.0) / 0.25 + 0.125;
    EXPECT_NEAR(adapterCurve, std::exp(-0.02) * (510.0 * N(d1b) - 520.0 * N(d1b - 0.25)), 1e-9);
}

TEST(CommodityOptionAdapter, NoVolatilityAnywhereRaisesNamingTheKey) {
    auto option = boost::make_shared<VanillaOption>(0, 520.0, 0.25, 1.0, 1.0, 0.02, 0.02, 500.0, 0, 1, 1, 1.0, 10000);
    CommodityOptionAdapter a(option, "", "CU2406");
    UnifiedMarketScenario sc;
    sc.commodity_prices["CU2406"] = 505.0;
    try {
        a.reprice(sc);
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("CU2406_VOL"), std::string::npos) << e.what();
    }
    sc.commodity_prices["CU2406"] = kNaN;
    EXPECT_THROW(a.reprice(sc), std::runtime_error);
}

TEST(CommodityOptionAdapter, SurfaceKeepsExerciseStyleAndMethod) {
    // It was re-created European on the closed form whatever it held.
    const CommodityOptionAdapter a = commodityAdapter(1, 3);
    const auto* v = dynamic_cast<const VanillaOption*>(a.getOption().get());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetExerciseStyle(), 1);
    EXPECT_EQ(v->GetMethod(), 3);
}

// A NaN price stays NaN, flagged; it was cleaned to 0.
TEST(CommodityOptionAdapter, NaNStaysNaN) {
    auto option = boost::make_shared<VanillaOption>(0, 520.0, 0.25, 1.0, 1.0, kNaN, 0.02, 500.0, 0, 1, 1, 1.0, 10000);
    CommodityOptionAdapter a(option, "CU");
    const std::vector<MetricResult> v = a.calculateValuationMetrics();
    const MetricResult* pv = findRecord(v, Metric::PV);
    ASSERT_NE(pv, nullptr);
    EXPECT_TRUE(std::isnan(pv->value));
    EXPECT_EQ(pv->provenance, MetricProvenance::ERROR_FALLBACK);
}

// A digital held by the commodity adapter is re-created at the scenario price (it was valued at its
// own price whatever the scenario): its value moves with the price as a cash-or-nothing call does.
TEST(CommodityOptionAdapter, DigitalMovesWithThePrice) {
    auto digital = boost::make_shared<kez::DigitalOption>(
        kRef, 1, 1, 500.0, 520.0, 0.25, kExpiry, kExpiry, 0.02, 0.02, kRef, 1000.0, kez::Calendar(),
        kez::DayCounter(kez::DayCounter::Act365Fixed), 1, 0.0, 0.0, 0.0, 0);
    CommodityOptionAdapter a(digital, "CU");
    const VolSurface s = flatSurface(500.0, 0.25, 0.02, 0.0);
    a.setVolSurface(&s);
    auto value = [&](double price) {
        UnifiedMarketScenario sc;
        sc.commodity_prices["CU"] = price;
        return a.reprice(sc);
    };
    EXPECT_GT(value(540.0), value(500.0));
    // Cash-or-nothing call, forward = price (yield = rate): e^-rT N(d2) x 1000.
    const double d2 = std::log(540.0 / 520.0) / 0.25 - 0.125;
    EXPECT_NEAR(std::fabs(value(540.0)), 1000.0 * std::exp(-0.02) * N(d2), 1e-6);
}

// ---- maturity buckets --------------------------------------------------------------------------

struct BucketRow {
    double t;
    const char* label;
};
class BucketLabel : public ::testing::TestWithParam<BucketRow> {};
TEST_P(BucketLabel, Table) { EXPECT_EQ(bucketLabelFor(GetParam().t, optionMaturityBuckets()), GetParam().label); }
INSTANTIATE_TEST_SUITE_P(Rows, BucketLabel,
                         ::testing::Values(BucketRow{0.0, "<=1M"}, BucketRow{30.0 / 365.0, "<=1M"},
                                           BucketRow{31.0 / 365.0, "1-3M"}, BucketRow{1.0 / 12.0, "1-3M"},
                                           BucketRow{0.25, "3-6M"}, BucketRow{0.5, "6-12M"}, BucketRow{1.0, ">1Y"},
                                           BucketRow{1e10, ">1Y"}, BucketRow{1e12, ">1Y"}, BucketRow{-0.01, ""},
                                           BucketRow{kNaN, ""}));

TEST(OptionMaturityBuckets, TableAndEmptyList) {
    const std::vector<MaturityBucket> b = optionMaturityBuckets();
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(b[0].description, "Less than or equal to 1 Month");
    EXPECT_EQ(b[4].upper, 1e10);
    EXPECT_EQ(bucketLabelFor(0.5, {}), "");
}

} // namespace EquityCommodityOptionAdapterTest
} // namespace
