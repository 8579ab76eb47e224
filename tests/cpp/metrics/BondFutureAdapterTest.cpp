#include "kez/metrics/bonds/BondFutureAdapter.hpp"

#include "kez/bonds/BondFuture.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/MarketDataConverter.hpp"
#include "kez/marketdata/UnifiedMarketScenario.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/AssetMultiDimensionalInfo.hpp"
#include "kez/metrics/framework/TypeMismatchException.hpp"
#include "kez/metrics/risk/BondPFECalculator.hpp"
#include "kez/metrics/risk/BondVaRCalculator.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace {
namespace BondFutureAdapterTest {

using namespace kez::metrics;
using kez::Date;

const Date kToday(15, 1, 2025);

boost::shared_ptr<kez::YieldCurve> flat(double r, const Date& ref = kToday) {
    auto c = boost::make_shared<kez::YieldCurve>(ref, std::vector<Date>{ref + 365, ref + 3650, ref + 12000},
                                                 std::vector<double>{r, r, r}, kez::Continuous, 1, 2);
    c->m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    return c;
}

boost::shared_ptr<kez::FixedRateBond> bond(int years, double coupon) {
    return boost::make_shared<kez::FixedRateBond>(boost::make_shared<kez::Calendar>(), kToday,
                                                  Date(15, 1, 2025 + years), kez::Annual, coupon,
                                                  kez::DayCounter(kez::DayCounter::Act365Fixed));
}

// A 10-year contract for June 2025 on a basket of three bonds, contract size 1e6 (tick value 50).
boost::shared_ptr<kez::BondFuture> contract(int bonds = 3) {
    auto f = boost::make_shared<kez::BondFuture>(boost::shared_ptr<kez::Calendar>(), kToday, kez::Period("10Y"),
                                                 Date(1, 6, 2025), 0.03, 1,
                                                 kez::DayCounter(kez::DayCounter::Act365Fixed), 1e6);
    std::vector<kez::FixedRateBondPtr> basket{bond(9, 0.025), bond(10, 0.031), bond(8, 0.028)};
    basket.resize(static_cast<std::size_t>(bonds));
    f->SetDeliverableBonds(basket);
    return f;
}

const MetricResult& find(const std::vector<MetricResult>& records, Metric metric, const std::string& bucket = "") {
    for (const MetricResult& r : records)
        if (r.metric_ == metric && (bucket.empty() || r.bucket_spec.bucket_value == bucket)) return r;
    throw std::runtime_error("no record " + getMetricName(metric) + " " + bucket);
}

bool has(const std::vector<MetricResult>& records, Metric metric) {
    for (const MetricResult& r : records)
        if (r.metric_ == metric) return true;
    return false;
}

// The independent value: the contract's own position value on a copy carrying the same fields.
double productValue(const kez::BondFuture& base, const kez::YieldCurve& curve, double sign) {
    kez::BondFuture copy(base);
    return sign * copy.Price(curve.Clone());
}

TEST(BondFutureAdapterTest, RefusesNullAndNonFutureContracts) {
    try {
        BondFutureAdapter a{boost::shared_ptr<kez::BondFuture>()};
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "BondFutureAdapter: bondFuture parameter is null");
    }
    // A curve handed over as the contract is refused before it is read as one.
    try {
        BondFutureAdapter a(flat(0.02));
        FAIL();
    } catch (const TypeMismatchException& e) {
        EXPECT_NE(std::string(e.what()).find("Type mismatch in BondFutureAdapter constructor: Expected BondFuture"),
                  std::string::npos);
    }
    EXPECT_THROW(BondFutureAdapter(bond(5, 0.03)), TypeMismatchException);
    const BondFutureAdapter a(contract());
    EXPECT_EQ(a.getInstrumentId(), contract()->ContractCode());
    EXPECT_EQ(a.getProductType(), ProductType::BOND_FUTURE);
    EXPECT_EQ(a.getMaturityDate(), "2025-06-18");
}

// Size 1e6, quote 101.5, 2 contracts short: PV = 1e4 x 2 x 101.5 x -1; a trade price given per
// contract (1012500) reads 101.25 per 100, cost basis 1e4 x 2 x 101.25.
TEST(BondFutureAdapterTest, ValuationRecordsOfTheDoneRow) {
    auto f = contract();
    f->SetAttribute("fut_market_price", "101.5");
    BondFutureAdapter a(f, "T2406", "TR1");
    a.applyFutureContractsQuantity(2);
    a.applyPositionSign(-1);
    auto v = a.calculateValuationMetrics();
    EXPECT_DOUBLE_EQ(find(v, Metric::PV).value, -2030000.0);
    EXPECT_DOUBLE_EQ(find(v, Metric::MARKET_VALUE).value, -2030000.0);
    EXPECT_DOUBLE_EQ(find(v, Metric::QUANTITY).value, -2.0);
    // A future accrues nothing: the clean value is the market value, short and all.
    EXPECT_DOUBLE_EQ(find(v, Metric::CLEAN_MARKET_VALUE).value, -2030000.0);
    // Missing fair value and trade price are NaN records saying why, not zeros.
    EXPECT_TRUE(std::isnan(find(v, Metric::FAIR_VALUE).value));
    EXPECT_EQ(find(v, Metric::FAIR_VALUE).provenance, MetricProvenance::ERROR_FALLBACK);
    EXPECT_TRUE(std::isnan(find(v, Metric::TRADE_PRICE).value));

    a.applyPositionSign(1);
    a.setTradeAttribute("fut_traded_price", "1012500");
    v = a.calculateValuationMetrics();
    EXPECT_DOUBLE_EQ(find(v, Metric::TRADE_PRICE).value, 101.25);
    EXPECT_DOUBLE_EQ(find(v, Metric::COST_BASIS).value, 2025000.0);
    EXPECT_DOUBLE_EQ(find(v, Metric::UNREALIZED_PNL).value, 2030000.0 - 2025000.0);
}

struct SizeCase {
    double size;
    double contracts;
    double price;
    double traded;
    double pv;   // hand: k x N x P, k = S/100 for S >= 1e5 else S
    double cost; // hand: k x N x traded (one multiplier with the market value)
};

class BondFutureAdapterSizes : public ::testing::TestWithParam<SizeCase> {};

// Zero contracts is a flat position (never 1), and the cost basis scales like the market value.
TEST_P(BondFutureAdapterSizes, OneMultiplierAndFlatPositions) {
    const SizeCase c = GetParam();
    auto f = boost::make_shared<kez::BondFuture>(boost::shared_ptr<kez::Calendar>(), kToday, kez::Period("10Y"),
                                                 Date(1, 6, 2025), 0.03, 1,
                                                 kez::DayCounter(kez::DayCounter::Act365Fixed), c.size);
    f->SetAttribute("fut_market_price", std::to_string(c.price));
    f->SetAttribute("fut_traded_price", std::to_string(c.traded));
    BondFutureAdapter a(f);
    a.applyFutureContractsQuantity(c.contracts);
    const auto v = a.calculateValuationMetrics();
    EXPECT_NEAR(find(v, Metric::PV).value, c.pv, 1e-6);
    EXPECT_NEAR(find(v, Metric::MARKET_VALUE).value, c.pv, 1e-6);
    EXPECT_NEAR(find(v, Metric::COST_BASIS).value, c.cost, 1e-6);
    EXPECT_NEAR(find(v, Metric::UNREALIZED_PNL).value, c.pv - c.cost, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Rows, BondFutureAdapterSizes,
                         ::testing::Values(SizeCase{100.0, 1.0, 101.0, 100.0, 10100.0, 10000.0},
                                           SizeCase{1e6, 3.0, 99.0, 100.0, 2970000.0, 3000000.0},
                                           SizeCase{1e6, 0.0, 101.0, 100.0, 0.0, 0.0}));

TEST(BondFutureAdapterTest, TradeFieldReadersAndBadQuantities) {
    auto f = contract();
    f->SetAttribute("fut_contracts", "-3");
    f->SetAttribute("fut_traded_price", "0");
    f->SetAttribute("fut_open_price", "101.2");
    BondFutureAdapter a(f);
    EXPECT_DOUBLE_EQ(a.getContractCount(), 3.0);
    EXPECT_DOUBLE_EQ(a.getTradePrice(), 101.2);
    a.applyPositionSign(-0.5);
    EXPECT_DOUBLE_EQ(a.getNotional(), -3e6);
    EXPECT_THROW(a.applyFutureContractsQuantity(-2), std::invalid_argument);
    EXPECT_THROW(a.applyFutureContractsQuantity(std::nan("")), std::invalid_argument);
    EXPECT_EQ(a.getTradeAttribute("fut_contracts"), "-3");
    a.applyFutureContractsQuantity(10);
    EXPECT_EQ(a.getTradeAttribute("fut_contracts"), "10.000000");
    std::int64_t d = 0;
    EXPECT_TRUE(BondFutureAdapter::parseCompactDate("2024-06-28", d));
    EXPECT_EQ(d, 20240628);
    EXPECT_FALSE(BondFutureAdapter::parseCompactDate("28/06/2024", d));
    EXPECT_FALSE(BondFutureAdapter::parseCompactDate("20241328", d));
}

// The kernel price against the contract's own Price (which converts each deliverable per call).
TEST(BondFutureAdapterTest, PriceWithCurveIsTheSignedProductPriceOnConcurrentThreads) {
    auto f = contract();
    f->SetAttribute("fut_traded_price", "98.5");
    f->SetAttribute("fut_contracts", "4");
    BondFutureAdapter longPos(f), shortPos(f);
    shortPos.applyPositionSign(-1);
    std::vector<boost::shared_ptr<kez::YieldCurve>> curves;
    for (int i = 0; i < 16; ++i) curves.push_back(flat(-0.005 + 0.004 * i));
    std::vector<double> expected;
    for (const auto& c : curves) {
        expected.push_back(productValue(*f, *c, 1.0));
        EXPECT_NEAR(longPos.calculatePriceWithCurve(c.get()), expected.back(), 1e-8 * std::fabs(expected.back()) + 1e-9);
        EXPECT_DOUBLE_EQ(shortPos.calculatePriceWithCurve(c.get()), -longPos.calculatePriceWithCurve(c.get()));
    }
    EXPECT_DOUBLE_EQ(longPos.calculatePriceWithCurve(nullptr), 0.0);
    std::vector<std::vector<double>> seen(8, std::vector<double>(curves.size()));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t]() {
            for (int round = 0; round < 20; ++round)
                for (std::size_t i = 0; i < curves.size(); ++i)
                    seen[t][i] = longPos.calculatePriceWithCurve(curves[i].get());
        });
    for (auto& th : threads) th.join();
    for (const auto& row : seen)
        for (std::size_t i = 0; i < curves.size(); ++i) EXPECT_DOUBLE_EQ(row[i], longPos.calculatePriceWithCurve(curves[i].get()));
    // A later change of the caller's contract does not reach the adapter's copy.
    f->SetAttribute("fut_contracts", "40");
    EXPECT_NEAR(longPos.calculatePriceWithCurve(curves[3].get()), expected[3], 1e-8 * std::fabs(expected[3]));
}

TEST(BondFutureAdapterTest, Dv01IsSignedCentralDifferenceAndConvexityNeedsAValue) {
    auto f = contract();
    f->SetAttribute("fut_traded_price", "97");
    f->SetAttribute("fut_contracts", "2");
    const auto curve = flat(0.021);
    BondFutureAdapter a(f), s(f);
    s.applyPositionSign(-1);
    a.setValuationCurve(curve.get());
    s.setValuationCurve(curve.get());
    a.setMonteCarloMetricsEnabled(false, false, false);
    s.setMonteCarloMetricsEnabled(false, false, false);
    const auto up = curve->BumpCurve(0.0001), down = curve->BumpCurve(-0.0001);
    const double hand = (productValue(*f, down, 1.0) - productValue(*f, up, 1.0)) * 0.5;
    const auto risk = a.calculateRiskMetrics();
    EXPECT_NEAR(find(risk, Metric::DV01).value, hand, 1e-7 * std::fabs(hand));
    EXPECT_GT(hand, 0.0);
    EXPECT_DOUBLE_EQ(find(s.calculateRiskMetrics(), Metric::DV01).value, -find(risk, Metric::DV01).value);
    EXPECT_EQ(find(risk, Metric::DV01).risk_factor_id, "IR:SWAP_CURVE:CNY");
    EXPECT_TRUE(has(risk, Metric::CONVEXITY));
    EXPECT_TRUE(has(risk, Metric::BOND_FUTURE_CTD_SWITCH_RISK));
    // Traded at the fair value: the position value is (almost) 0 and convexity relative to it has
    // no meaning; no record rather than an infinite one.
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", a.fairValueWithCurve(*curve));
    a.setTradeAttribute("fut_traded_price", text);
    const auto flatRisk = a.calculateRiskMetrics();
    EXPECT_TRUE(has(flatRisk, Metric::DV01));
    EXPECT_FALSE(has(flatRisk, Metric::CONVEXITY));
    // A curve without pillars: nothing.
    BondFutureAdapter none(f);
    EXPECT_TRUE(none.calculateRiskMetrics().empty());
}

TEST(BondFutureAdapterTest, VarAndEsRecordsByLevelAndHorizon) {
    auto f = contract();
    f->SetAttribute("fut_traded_price", "97");
    BondFutureAdapter a(f, "T2406");
    const auto curve = flat(0.021);
    a.setValuationCurve(curve.get());
    BondVaRCalculator::VaRConfig config;
    config.num_simulations = 64;
    config.pc_volatilities = {0.0, 0.0, 0.0};
    a.setVaRCalculator(boost::make_shared<BondVaRCalculator>(config));
    a.setConfidenceLevels({0.95}, {0.9}, {0.95});
    const auto risk = a.calculateRiskMetrics();
    const MetricResult& var = find(risk, Metric::VAR, "10D:95");
    EXPECT_EQ(var.description, "VaR at 10D (95%)");
    EXPECT_EQ(var.risk_factor_id, "IR:VAR:CNY:0.95");
    EXPECT_EQ(var.run_id, "bondfuture_var_10D_0.95");
    EXPECT_EQ(var.bucket_spec.bucket_schema, "BY_HORIZON");
    EXPECT_EQ(var.var_method, "MONTE_CARLO");
    // No volatility: no loss.
    EXPECT_DOUBLE_EQ(var.value, 0.0);
    EXPECT_EQ(find(risk, Metric::ES, "3M:90").run_id, "bondfuture_es_3M_0.90");
    int vars = 0;
    for (const MetricResult& r : risk) vars += r.metric_ == Metric::VAR;
    EXPECT_EQ(vars, 4);
}

// Prices 101.0 (quote) / traded 100.0 / previous 100.5 with tick value 50 and 2 contracts.
TEST(BondFutureAdapterTest, DailyAndMarkToMarketPnlSignedByThePosition) {
    for (double sign : {1.0, -1.0}) {
        auto f = contract();
        f->SetAttribute("fut_market_price", "101.0");
        f->SetAttribute("fut_traded_price", "100.0");
        BondFutureAdapter a(f);
        a.applyFutureContractsQuantity(2);
        a.applyPositionSign(sign);
        const auto curve = flat(0.02);
        a.setValuationCurve(curve.get());
        a.SetPreviousFuturesPrice(100.5);
        const auto pnl = a.calculateAttributionMetrics();
        EXPECT_DOUBLE_EQ(find(pnl, Metric::DAILY_PNL).value, sign * 10000.0);
        EXPECT_DOUBLE_EQ(find(pnl, Metric::MTM_PNL).value, sign * 20000.0);
    }
}

// A long position traded at 97, instrument T2412ZJ, yesterday on a flat 2 % curve, today on `today`.
std::unique_ptr<BondFutureAdapter> risingRates(const boost::shared_ptr<kez::BondFuture>& f,
                                               const boost::shared_ptr<kez::YieldCurve>& today) {
    f->SetAttribute("fut_traded_price", "97");
    auto a = std::make_unique<BondFutureAdapter>(f, "T2412ZJ");
    a->setValuationCurve(today.get());
    a->SetPreviousCurve(flat(0.020).get());
    return a;
}

// Rates up 50bp on a long position: the curve P&L is a loss, -DV01 x 50, the same as the rate-level
// effect (the curve P&L once carried the opposite sign).
TEST(BondFutureAdapterTest, CurvePnlIsALossWhenRatesRiseOnALongPosition) {
    const auto f = contract();
    const auto today = flat(0.025);
    const auto a = risingRates(f, today);
    const auto records = a->calculateAttributionMetrics();
    const double curvePnl = find(records, Metric::CURVE_PNL).value;
    const auto up = today->BumpCurve(0.0001), down = today->BumpCurve(-0.0001);
    const double dv01 = (productValue(*f, down, 1.0) - productValue(*f, up, 1.0)) * 0.5;
    // Flat curves: the par-rate move at the CTD's maturity is close to the 50bp zero move.
    EXPECT_LT(curvePnl, 0.0);
    EXPECT_NEAR(curvePnl, -dv01 * 50.0, 0.05 * dv01 * 50.0);
    EXPECT_DOUBLE_EQ(find(records, Metric::CURVE_PNL, "DAILY").value,
                     find(records, Metric::RATE_LEVEL_EFFECT_PORTFOLIO, "DAILY").value);
    EXPECT_DOUBLE_EQ(find(records, Metric::CURVE_PNL, "DAILY").value, curvePnl);
}

// The key-rate file gives the tenor list of the curve-shape split; without it, the six defaults.
TEST(BondFutureAdapterTest, CurveShapeTenorsFromTheKeyRateFile) {
    const auto previous = std::filesystem::current_path();
    const auto root = std::filesystem::temp_directory_path() / ("kez_bfkrd_" + std::to_string(::getpid()));
    const auto dir = root / "kez-valuation-engine" / "market_data" / "snapshots" / "cache";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(root);
    auto tenorsOf = [](const std::vector<MetricResult>& records) {
        std::vector<std::string> out;
        for (const MetricResult& r : records)
            if (r.metric_ == Metric::CURVE_SHAPE_EFFECT_PORTFOLIO && r.bucket_spec.bucket_schema == "BY_TENOR")
                out.push_back(r.bucket_spec.bucket_value);
        return out;
    };
    const auto a = risingRates(contract(), flat(0.025));
    a->setTradeDates("", "2024-06-28");
    EXPECT_EQ(tenorsOf(a->calculateAttributionMetrics()),
              (std::vector<std::string>{"1Y", "2Y", "3Y", "5Y", "7Y", "10Y"}));
    {
        std::ofstream out(dir / "bond_future_krd.csv");
        out << "instrument,date,tenor,krd\r\nT2412,2024-06-28,1Y,0.12\r\nT2412,2024-06-28,5Y,3.4\r\n"
               "T2412,2024-06-27,1Y,9\r\n";
    }
    EXPECT_EQ(tenorsOf(a->calculateAttributionMetrics()), (std::vector<std::string>{"1Y", "5Y"}));
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(root);
}

TEST(BondFutureAdapterTest, DeliveryFlowAndPfeSwitch) {
    auto f = contract();
    BondFutureAdapter a(f);
    a.applyFutureContractsQuantity(3);
    a.applyPositionSign(-1);
    auto flows = a.calculateCashflows(true);
    ASSERT_EQ(flows.size(), 1u);
    EXPECT_EQ(flows[0][0].payment_date, "2025-06-18");
    EXPECT_DOUBLE_EQ(flows[0][0].amount, -3e6);
    EXPECT_DOUBLE_EQ(flows[0][0].discount_factor, 1.0);
    const auto curve = flat(0.02);
    a.setValuationCurve(curve.get());
    flows = a.calculateCashflows(true);
    EXPECT_NEAR(flows[0][0].discount_factor, std::exp(-0.02 * 154 / 365.0), 1e-12);
    a.setMonteCarloMetricsEnabled(true, true, false);
    EXPECT_TRUE(a.calculateCreditRiskMetrics().empty());
}

// Scenario price 101.5 for FC_T2406 against traded 101.0, 10 contracts, tick value 50: 50,000.
TEST(BondFutureAdapterTest, RepriceOnTheOneSignedScale) {
    auto f = contract();
    f->SetAttribute("fut_traded_price", "101.0");
    f->SetAttribute("fut_underlying_code", "T2406");
    f->SetAttribute("fut_tick_value", "50");
    BondFutureAdapter a(f, "T2406");
    a.applyFutureContractsQuantity(10);
    UnifiedMarketScenario s;
    s.equity_prices["T2406"] = 0.0;
    s.equity_prices["FC_T2406"] = 101.5;
    EXPECT_DOUBLE_EQ(a.reprice(s), 50000.0);
    a.applyPositionSign(-1);
    EXPECT_DOUBLE_EQ(a.reprice(s), -50000.0);
    a.applyFutureContractsQuantity(0);
    try {
        a.reprice(s);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("T2406"), std::string::npos);
    }
    a.applyFutureContractsQuantity(10);
    a.setTradeAttribute("fut_traded_price", "");
    EXPECT_THROW(a.reprice(s), std::runtime_error);
    a.setTradeAttribute("fut_traded_price", "101.0");

    // Curves: the scenario's swap curve, else the first entry, else the valuation curve; every one
    // on the scale of the valuation base. An entry that holds no curve is the scenario's answer
    // all the same: the valuation curve stands in, never a curve under another id.
    const auto base = flat(0.02), shocked = flat(0.023), other = flat(0.03);
    UnifiedMarketScenario c;
    EXPECT_THROW(a.reprice(c), std::runtime_error);
    a.setValuationCurve(base.get());
    EXPECT_DOUBLE_EQ(a.reprice(c), a.calculatePriceWithCurve(base.get()));
    c.yield_curves["AAA"] = other;
    EXPECT_DOUBLE_EQ(a.reprice(c), a.calculatePriceWithCurve(other.get()));
    UnifiedMarketScenario emptyFirst;
    emptyFirst.yield_curves["AAA"] = boost::shared_ptr<kez::YieldCurve>();
    emptyFirst.yield_curves["BBB"] = other;
    EXPECT_DOUBLE_EQ(a.reprice(emptyFirst), a.calculatePriceWithCurve(base.get()));
    c.yield_curves["CNY_SWAP_FR007"] = shocked;
    EXPECT_DOUBLE_EQ(a.reprice(c), a.calculatePriceWithCurve(shocked.get()));
    c.yield_curves["CNY_SWAP"] = boost::shared_ptr<kez::YieldCurve>();
    EXPECT_DOUBLE_EQ(a.reprice(c), a.calculatePriceWithCurve(base.get()));
    c.yield_curves.erase("CNY_SWAP");
    UnifiedMarketScenario b;
    b.is_var_valuation_base = true;
    EXPECT_DOUBLE_EQ(a.reprice(b), a.calculatePriceWithCurve(base.get()));
    // Short and rates up: the futures price falls, the short gains.
    EXPECT_GT(a.reprice(c) - a.reprice(b), 0.0);
    // Its own market gives the base value; a shocked curve the contract's own price on it, signed.
    UnifiedMarketScenario own;
    own.yield_curves["CNY_SWAP"] = base;
    EXPECT_NEAR(a.reprice(own), a.reprice(b), 1e-10 * std::fabs(a.reprice(b)));
    kez::BondFuture shortTen(*f);
    shortTen.SetAttribute("fut_contracts", "10");
    EXPECT_NEAR(a.reprice(c), productValue(shortTen, *shocked, -1.0), 1e-8 * std::fabs(a.reprice(c)));
}

// Carry, convergence and time decay against the contract's own fair value and conversion factor.
TEST(BondFutureAdapterTest, CarryConvergenceAndTimeDecayByHand) {
    auto f = contract();
    f->SetAttribute("fut_traded_price", "97.25");
    BondFutureAdapter a(f);
    const auto none = a.calculateCarryMetrics();
    ASSERT_EQ(none.size(), 2u);
    EXPECT_TRUE(std::isnan(none[0].value));
    EXPECT_EQ(none[0].provenance, MetricProvenance::ERROR_FALLBACK);
    const auto curve = flat(0.022);
    a.setValuationCurve(curve.get());
    const auto carry = a.calculateCarryMetrics();
    const auto ctd = a.getCTD();
    ASSERT_TRUE(ctd);
    const double fv = f->FairValue(curve);
    const double cf = f->ConversionFactor(ctd, Date());
    // No coupon falls between the bonds' settlement (today) and tomorrow: the carry is the funding
    // cost of one day, 1/365 x dirty price x the one-month par rate, over the conversion factor.
    const double funding = 1.0 / 365.0 * ctd->DirtyPrice(curve->ParRate(ctd->MaturityDate())) *
                           curve->ParRate(kToday.Advance(1, kez::Months));
    // Carry and decay are amounts of the position: price points x its money per point (size 1e6 /
    // 100 for its one contract); the basis stays a price level.
    const double perPoint = 1e6 / 100.0;
    EXPECT_DOUBLE_EQ(find(carry, Metric::COUPON_INCOME).value, 0.0);
    EXPECT_NEAR(find(carry, Metric::THEORETICAL_CARRY).value, -funding / cf * perPoint, 1e-8);
    EXPECT_NEAR(find(carry, Metric::BASIS_LEVEL).value, fv - 97.25, 1e-9);
    const double clean = ctd->DirtyPrice(curve->ParRate(ctd->MaturityDate())) - ctd->AccruedInterest();
    EXPECT_NEAR(find(carry, Metric::TIME_DECAY).value, (fv - clean / cf) / (Date(18, 6, 2025) - kToday) * perPoint,
                1e-8);
}

// Since the trade without a previous curve: the fair-value move against the trade price in ticks.
TEST(BondFutureAdapterTest, HoldingPeriodAndNaNInputs) {
    auto f = contract();
    f->SetAttribute("fut_traded_price", "100");
    BondFutureAdapter a(f);
    const auto curve = flat(0.022);
    a.setValuationCurve(curve.get());
    const auto rows = a.calculateHoldingPeriodAttribution("2025-01-10", "2025-01-15");
    const double hand = (f->FairValue(curve) - 100.0) / 0.005 * 50.0;
    EXPECT_NEAR(find(rows, Metric::HORIZON_PNL, "SINCE_TRADE").value, hand, 1e-6);
    EXPECT_TRUE(a.calculateHoldingPeriodAttribution("", "2025-01-15").empty());
    EXPECT_THROW(a.SetPreviousFuturesPrice(std::nan("")), std::invalid_argument);
    EXPECT_TRUE(std::isnan(a.tickPnL(std::nan(""), 100.0)));
    // A quote that is not a number is refused, not read as no quote; without one the fair value
    // marks the position and says so.
    EXPECT_THROW(a.setTradeAttribute("fut_market_price", "nan"), std::invalid_argument);
    const MetricResult pv = find(a.calculateValuationMetrics(), Metric::PV);
    EXPECT_NEAR(pv.value, 1e4 * f->FairValue(curve), 1e-6);
    EXPECT_EQ(pv.provenance, kez::metrics::MetricProvenance::DEGRADED);
}

// Horizon P&L and attribution against a dated snapshot whose curve the converter builds.
TEST(BondFutureAdapterTest, SnapshotHorizonsThroughTheConverter) {
    auto snap = boost::make_shared<kez::valuation::MarketDataSnapshot>();
    snap->valuation_date_ = "2025-01-02";
    snap->yield_curves_["CNY_SWAP"] = {{"Tenors", {"1Y", "10Y", "30Y"}}, {"ZeroRates", {0.018, 0.018, 0.018}}};
    auto snapshots = boost::make_shared<BondFutureAdapter::SnapshotMap>();
    (*snapshots)["MTD"] = snap;
    auto f = contract();
    f->SetAttribute("fut_traded_price", "97");
    BondFutureAdapter a(f);
    EXPECT_TRUE(std::isnan(a.calculatePVWithSnapshot(*snap))); // no converter and no curve: no value
    const auto curve = flat(0.022);
    a.setValuationCurve(curve.get());
    EXPECT_DOUBLE_EQ(a.calculatePVWithSnapshot(*snap), a.calculatePriceWithCurve(curve.get()));
    a.setBucketSnapshots(snapshots);
    auto converter = boost::make_shared<kez::valuation::MarketDataConverter>();
    a.setMarketDataConverter(converter, "CNY_SWAP");
    const auto then = converter->createYieldCurve(*snap, "CNY_SWAP");
    ASSERT_TRUE(then);
    EXPECT_DOUBLE_EQ(a.calculatePVWithSnapshot(*snap), a.calculatePriceWithCurve(then.get()));
    a.setAttributionHorizons({"MTD", "QTD"});
    const auto rows = a.calculateAttributionMetrics();
    // Rates rose from 1.8 % to 2.2 % since the snapshot: the long position lost.
    const double hand = (f->FairValue(curve) - f->FairValue(then)) / 0.005 * 50.0;
    EXPECT_NEAR(find(rows, Metric::HORIZON_PNL, "MTD").value, hand, 1e-6);
    EXPECT_LT(hand, 0.0);
    EXPECT_LT(find(rows, Metric::CURVE_PNL, "MTD").value, 0.0);
    EXPECT_EQ(find(rows, Metric::CURVE_PNL, "QTD").provenance, MetricProvenance::PLACEHOLDER);
}

// Traded far above the fair value: the long position is worth less than 0 on every scenario (no
// exposure), the short more than 0; the exposure follows the position's sign.
TEST(BondFutureAdapterTest, PfeFollowsThePositionSign) {
    std::map<double, double> pfe;
    for (double sign : {1.0, -1.0}) {
        auto f = contract();
        f->SetAttribute("fut_traded_price", "130");
        BondFutureAdapter a(f);
        a.applyPositionSign(sign);
        const auto curve = flat(0.022);
        a.setValuationCurve(curve.get());
        BondPFECalculator::PFEConfig config;
        config.num_simulations = 64;
        a.setPFECalculator(boost::make_shared<BondPFECalculator>(config));
        a.setConfidenceLevels({0.95}, {0.95}, {0.9});
        const auto rows = a.calculateCreditRiskMetrics();
        ASSERT_EQ(rows.size(), 4u);
        const MetricResult& r = find(rows, Metric::PFE, "3M:90");
        EXPECT_EQ(r.run_id, "bondfuture_pfe_3M_0.90");
        EXPECT_EQ(r.risk_factor_id, "CREDIT:PFE:CNY:0.90");
        pfe[sign] = r.value;
    }
    EXPECT_DOUBLE_EQ(pfe[1.0], 0.0);
    EXPECT_GT(pfe[-1.0], 0.0);
}

// A tick value that does not read fails every figure on the position's money, not the others: a
// figure that fails keeps the record it gives when it succeeds (description, unit, bucket), NaN and
// flagged ERROR_FALLBACK with the failure, one record for each VaR and ES horizon as on success.
TEST(BondFutureAdapterTest, FailingFiguresKeepTheirDeclaredRecords) {
    const auto curve = flat(0.022);
    BondVaRCalculator::VaRConfig config;
    config.num_simulations = 16;
    config.pc_volatilities = {0.0, 0.0, 0.0};
    auto adapter = [&](const char* tickValue) {
        auto f = contract();
        f->SetAttribute("fut_traded_price", "97");
        if (tickValue) f->SetAttribute("fut_tick_value", tickValue);
        auto a = std::make_unique<BondFutureAdapter>(f, "T2406");
        a->setValuationCurve(curve.get());
        a->setVaRCalculator(boost::make_shared<BondVaRCalculator>(config));
        a->setConfidenceLevels({0.95}, {0.9}, {0.95});
        a->setMonteCarloMetricsEnabled(true, true, false);
        return a;
    };
    const auto good = adapter(nullptr), bad = adapter("abc");
    const auto goodRisk = good->calculateRiskMetrics(), badRisk = bad->calculateRiskMetrics();
    const auto goodCarry = good->calculateCarryMetrics(), badCarry = bad->calculateCarryMetrics();
    struct Case {
        const std::vector<MetricResult>* good;
        const std::vector<MetricResult>* bad;
        Metric metric;
        const char* bucket;
        const char* reasonStart;
    };
    const Case cases[] = {
        {&goodCarry, &badCarry, Metric::THEORETICAL_CARRY, "", "BondFuture"},
        {&goodCarry, &badCarry, Metric::COUPON_INCOME, "", "BondFuture"},
        {&goodRisk, &badRisk, Metric::VAR, "1D:95", "VaR failed: "},
        {&goodRisk, &badRisk, Metric::VAR, "3M:95", "VaR failed: "},
        {&goodRisk, &badRisk, Metric::ES, "10D:90", "ES failed: "},
        {&goodRisk, &badRisk, Metric::ES, "1M:90", "ES failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(getMetricName(c.metric) + " " + c.bucket);
        const MetricResult& ok = find(*c.good, c.metric, c.bucket);
        const MetricResult& failed = find(*c.bad, c.metric, c.bucket);
        EXPECT_EQ(ok.provenance, MetricProvenance::NORMAL);
        EXPECT_TRUE(std::isfinite(ok.value));
        EXPECT_EQ(failed.description, ok.description);
        EXPECT_EQ(failed.unit_raw, ok.unit_raw);
        EXPECT_EQ(failed.bucket_spec.toId(), ok.bucket_spec.toId());
        EXPECT_EQ(failed.risk_factor_id, ok.risk_factor_id);
        EXPECT_EQ(failed.run_id, ok.run_id);
        EXPECT_TRUE(std::isnan(failed.value));
        EXPECT_TRUE(std::isnan(failed.value_measure_ccy));
        EXPECT_EQ(failed.provenance, MetricProvenance::ERROR_FALLBACK);
        EXPECT_EQ(failed.provenance_detail.rfind(c.reasonStart, 0), 0u) << failed.provenance_detail;
        EXPECT_NE(failed.provenance_detail.find("fut_tick_value"), std::string::npos) << failed.provenance_detail;
    }
    // Every horizon of every level, as many records as on success.
    auto count = [](const std::vector<MetricResult>& rows, Metric m) {
        return std::count_if(rows.begin(), rows.end(), [m](const MetricResult& r) { return r.metric_ == m; });
    };
    EXPECT_EQ(count(badRisk, Metric::VAR), 4);
    EXPECT_EQ(count(badRisk, Metric::ES), 4);
    EXPECT_EQ(count(goodCarry, Metric::THEORETICAL_CARRY), 1);
    EXPECT_EQ(count(badCarry, Metric::THEORETICAL_CARRY), 1);
    // The parallel sensitivities of a position that cannot be priced are left out; the theta and the
    // time decay say they hold no figure.
    EXPECT_FALSE(has(badRisk, Metric::DV01));
    EXPECT_FALSE(has(badRisk, Metric::CONVEXITY));
    EXPECT_EQ(find(badRisk, Metric::THETA).provenance, MetricProvenance::PLACEHOLDER);
    EXPECT_EQ(find(badCarry, Metric::TIME_DECAY).provenance, MetricProvenance::PLACEHOLDER);
    EXPECT_TRUE(std::isnan(find(badCarry, Metric::TIME_DECAY).value));
}

} // namespace BondFutureAdapterTest
} // namespace
