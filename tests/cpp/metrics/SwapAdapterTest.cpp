#include "kez/metrics/framework/RateAttributionHelpers.hpp"
#include "kez/metrics/rates/SwapPFECalculator.hpp"
#include "kez/metrics/rates/SwapScheduleRows.hpp"
#include "kez/metrics/rates/VanillaSwapAdapter.hpp"
#include "kez/metrics/rates/XCCYPFECalculator.hpp"
#include "kez/metrics/rates/XCurrencySwapAdapter.hpp"
#include "kez/metrics/risk/PcaRateScenarios.hpp"

#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/ShockedYieldCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/MarketDataConverter.hpp"
#include "kez/marketdata/MarketObjectJson.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/swaps/XCurrencySwap.hpp"
#include "swaps/XccyFixtures.hpp"

#include "FailingCurve.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

namespace {
namespace SwapAdapterTest {

using namespace kez::metrics;
using kez::Date;
using kez::Period;
using kez::VanillaSwap;
using kez::YieldCurve;

const Date kStart(15, 1, 2025);
const double kNotional = 1e6;

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (m_had) m_old = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_had) setenv(m_name.c_str(), m_old.c_str(), 1);
        else unsetenv(m_name.c_str());
    }

private:
    std::string m_name, m_old;
    bool m_had = false;
};

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "(not a standard exception)";
    }
    return "";
}

// Simple Act/360 zero rates at the seven key pillars of the rate scenarios (3M ... 30Y).
boost::shared_ptr<YieldCurve> simpleCurve(double rate, const Date& ref = kStart) {
    const std::vector<Period> pillars = {Period("3M"), Period("6M"), Period("1Y"), Period("2Y"),
                                         Period("5Y"), Period("10Y"), Period("30Y")};
    return boost::make_shared<YieldCurve>(ref, pillars, std::vector<double>(pillars.size(), rate), kez::NoFrequency, 0,
                                          2, kez::Calendar(), kez::DayCounter(kez::DayCounter::Act360), Date());
}

kez::RateConvention annualFixedConvention() {
    kez::RateConvention c;
    c.swapStartLag = 0;
    c.fixedFrequency = kez::Annual;
    c.floatFrequency = kez::Semiannual;
    c.fixedDayCount = kez::DayCounter(kez::DayCounter::Thirty360);
    c.floatDayCount = kez::DayCounter(kez::DayCounter::Act360);
    c.fixingDayCounter = kez::DayCounter(kez::DayCounter::Act360);
    c.fixingIndexTenor = Period("6M");
    c.fixingMethod = 1;
    c.fixInAdvance = true;
    c.fixDaysBackward = 0;
    c.floatCompounding = false;
    c.floatCompoundingFrequency = kez::NoFrequency;
    c.forwardRateCompoundingFrequency = kez::NoFrequency;
    c.fixedPaymentDateAdjuster = kez::ModifiedFollowing;
    c.fixedResetDateAdjuster = kez::ModifiedFollowing;
    c.floatPaymentDateAdjuster = kez::ModifiedFollowing;
    c.floatResetDateAdjuster = kez::ModifiedFollowing;
    c.fixingDateAdjuster = kez::ModifiedFollowing;
    c.marginBps = 0.0;
    return c;
}

// The 5-year payer of 1 % from 2025-01-15 on one curve in every role.
boost::shared_ptr<VanillaSwap> payerSwap(const boost::shared_ptr<YieldCurve>& curve, double coupon = 0.01,
                                         int payReceive = -1) {
    return boost::make_shared<VanillaSwap>(kStart, kStart, Date(15, 1, 2030), payReceive, annualFixedConvention(),
                                           coupon, kNotional, *curve, *curve, *curve, kez::Calendar(),
                                           std::map<Date, double>{});
}

// Hand value of that swap on the simple 2.5 % curve with every continuous zero rate moved by
// `shift`: the floating leg telescopes to N (1 - DF(end)), the fixed leg pays 1 % x 30/360 = 1 a
// year (2028-01-15 rolls to Monday the 17th, 2 days more under Act/360 discounting).
double handValue(double shift, double coupon = 0.01) {
    const int days[] = {365, 730, 1097, 1461, 1826};
    auto df = [&](int d) { return std::exp(-shift * d / 360.0) / (1.0 + 0.025 * d / 360.0); };
    double fixed = 0.0;
    const double yf[] = {1.0, 1.0, 362.0 / 360.0 + 0.0, 358.0 / 360.0, 1.0};
    for (int i = 0; i < 5; ++i) fixed += coupon * yf[i] * df(days[i]);
    return kNotional * (1.0 - df(days[4])) - kNotional * fixed;
}

const MetricResult* find(const std::vector<MetricResult>& records, Metric metric, const std::string& sub = "") {
    for (const MetricResult& r : records)
        if (r.metric_ == metric && (sub.empty() || r.bucket_spec.bucket_value == sub ||
                                    r.description == sub))
            return &r;
    return nullptr;
}

// ------------------------------------------------------------------------------------------------
// Rate attribution helpers

struct TenorCase {
    const char* tenor;
    Date expected;
};

class AdvanceByTenor : public ::testing::TestWithParam<TenorCase> {};

TEST_P(AdvanceByTenor, MovesTheBaseDate) {
    EXPECT_EQ(advanceByTenor(Date(31, 8, 2024), GetParam().tenor), GetParam().expected) << GetParam().tenor;
}

INSTANTIATE_TEST_SUITE_P(Table, AdvanceByTenor,
                         ::testing::Values(TenorCase{"6M", Date(28, 2, 2025)}, TenorCase{"O/N", Date(1, 9, 2024)},
                                           TenorCase{"1W", Date(7, 9, 2024)}, TenorCase{"3D", Date(3, 9, 2024)},
                                           TenorCase{"2Y", Date(31, 8, 2026)}));

TEST(RateAttributionHelpers, UnreadableTenorsRaiseNamingTheText) {
    for (const char* t : {"", "1y", "Y", "XY", "1.5Y", "3Q"}) {
        const std::string e = errorOf([&] { advanceByTenor(Date(31, 8, 2024), t); });
        EXPECT_NE(e.find(std::string("'") + t + "'"), std::string::npos) << t << ": " << e;
    }
}

TEST(RateAttributionHelpers, SafeDivideKeepsTheSign) {
    EXPECT_DOUBLE_EQ(safeDivide(5.0, -0.5), -10.0);
    EXPECT_DOUBLE_EQ(safeDivide(5.0, 0.5), 10.0);
    EXPECT_DOUBLE_EQ(safeDivide(5.0, 0.0), 5e12);
    EXPECT_DOUBLE_EQ(safeDivide(5.0, -1e-15), -5e12);
    EXPECT_TRUE(std::isnan(safeDivide(5.0, std::numeric_limits<double>::quiet_NaN())));
    EXPECT_DOUBLE_EQ(negativeProduct(2.0, -3.0), 6.0);
}

TEST(RateAttributionHelpers, RecordsTotalsThenTenorsInTextOrder) {
    RateMetricBuilder builder = [](Metric m, double v, const std::string& d, const std::string& u) {
        MetricResult r;
        r.setMetric(m);
        r.value = v;
        r.description = d;
        r.unit_raw = u;
        return r;
    };
    RateAttributionDecomposition d;
    d.convexity = 1e-19;
    EXPECT_EQ(buildRateAttributionMetrics(d, "Swap", "fraction", builder).size(), 4u);
    d.convexity = 1e-17;
    d.carry_by_tenor = {{"1Y", 0.5}, {"10Y", 0.25}, {"2Y", 0.125}};
    const auto out = buildRateAttributionMetrics(d, "Repo", "fraction", builder);
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(out[4].metric_, Metric::CONVEXITY_EFFECT);
    EXPECT_EQ(out[5].bucket_spec.bucket_value, "10Y");
    EXPECT_EQ(out[6].description, "Carry Effect (Repo- 1Y)");
    EXPECT_EQ(out[6].bucket_spec.bucket_schema, "BY_TENOR");
    EXPECT_EQ(out[6].bucket_spec.bucket_type, "TENOR");
    EXPECT_EQ(out[0].description, "Rate Level Effect (Repo)");
    EXPECT_TRUE(buildRateAttributionMetrics(d, "Swap", "fraction", RateMetricBuilder()).empty());
}

TEST(RateAttributionHelpers, CurveShapeIsTheUnexplainedPartOfEachMove) {
    const auto prev = simpleCurve(0.02), cur = simpleCurve(0.03);
    const std::map<std::string, double> e = {{"2Y", 100.0}, {"5Y", -50.0}};
    const std::vector<std::string> tenors = {"1Y", "2Y", "5Y"};
    // With x equal to each tenor's own move the shape effect vanishes term by term.
    for (const char* t : {"2Y", "5Y"}) {
        const Date d = advanceByTenor(kStart, t);
        const double x = cur->ParRate(d) - prev->ParRate(d);
        std::map<std::string, double> out;
        const double total = curveShapeEffect({{t, e.at(t)}}, *prev, *cur, x, kStart, tenors, &out);
        EXPECT_NEAR(total, 0.0, 1e-12);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NEAR(out.at(t), 0.0, 1e-12);
    }
    std::map<std::string, double> level;
    rateLevelEffectByTenor(e, *prev, *cur, kStart, tenors, level);
    ASSERT_EQ(level.size(), 2u);
    const Date d2 = advanceByTenor(kStart, "2Y");
    EXPECT_NEAR(level.at("2Y"), -100.0 * (cur->ParRate(d2) - prev->ParRate(d2)), 1e-12);
    EXPECT_LT(level.at("2Y"), 0.0); // rates up on a positive exposure: a loss
}

// ------------------------------------------------------------------------------------------------
// Reductions of scenario values

TEST(SwapExposureReductions, OrderStatisticsOfTenThousandValues) {
    std::vector<double> values(10000);
    for (int i = 0; i < 10000; ++i) values[static_cast<std::size_t>(i)] = 10000.0 - i; // losses 0 .. 9999 from 10000
    const auto losses = swapexposure::sortedLosses(10000.0, values);
    // p = 9999 x 0.95 = 9499.05: L[9499] and L[9500] with weight 0.05 on the upper one.
    EXPECT_NEAR(swapexposure::valueAtRisk(losses, 0.95), 0.95 * 9499.0 + 0.05 * 9500.0, 1e-9);
    // Exposures 1 .. 10000 sorted; ceil(9500) - 1 = 9499 holds 9500.
    EXPECT_DOUBLE_EQ(swapexposure::potentialFutureExposure(values, 0.95), 9500.0);
    // Tail from index 9499: mean of 9499 .. 9999.
    EXPECT_NEAR(swapexposure::expectedShortfall(losses, 0.95), (9499.0 + 9999.0) / 2.0, 1e-9);
    EXPECT_DOUBLE_EQ(swapexposure::expectedExposure({-1.0, 3.0}), 1.5);
    EXPECT_DOUBLE_EQ(swapexposure::valueAtRisk({}, 0.95), 0.0);
    EXPECT_DOUBLE_EQ(swapexposure::potentialFutureExposure({-5.0}, 0.95), 0.0);
    EXPECT_DOUBLE_EQ(swapexposure::expectedShortfall(swapexposure::sortedLosses(1.0, {1.0, 1.0}), 0.95), 0.0);
}

// VaR and ES read the losses from index floor((n - 1) c) on: sorted only there they give the
// figures of the fully sorted list to the bit, and the PFE that places its one order statistic is
// the one of the sorted exposures, on lists with ties, zeros and every confidence form.
TEST(SwapExposureReductions, TailSortedLossesGiveTheFiguresOfTheSortedList) {
    std::mt19937 rng(5);
    std::normal_distribution<double> normal(0.0, 1e5);
    for (const std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1000}, std::size_t{10001}}) {
        std::vector<double> values(n);
        for (double& v : values) v = n > 2 && rng() % 5 == 0 ? 250.0 : std::round(normal(rng) * 100.0) / 100.0;
        for (const double c : {0.5, 0.9, 0.95, 0.975, 0.99, 0.999, 1.0}) {
            const auto full = swapexposure::sortedLosses(250.0, values);
            const auto tail = swapexposure::tailSortedLosses(250.0, values, c);
            EXPECT_EQ(swapexposure::valueAtRisk(tail, c), swapexposure::valueAtRisk(full, c)) << n << " " << c;
            EXPECT_EQ(swapexposure::expectedShortfall(tail, c), swapexposure::expectedShortfall(full, c))
                << n << " " << c;
            std::vector<double> e;
            for (double v : values) e.push_back(std::max(v, 0.0));
            std::sort(e.begin(), e.end());
            const double rank = std::ceil(static_cast<double>(n) * c - 1e-9);
            const std::size_t k = rank < 1.0 ? 0 : static_cast<std::size_t>(rank);
            EXPECT_EQ(swapexposure::potentialFutureExposure(values, c), e[k >= 1 && k <= n ? k - 1 : n - 1])
                << n << " " << c;
        }
    }
    EXPECT_TRUE(swapexposure::tailSortedLosses(1.0, {}, 0.95).empty());
}

TEST(SwapExposureReductions, ConfidenceFollowsTheOneRule) {
    EXPECT_DOUBLE_EQ(swapexposure::resolveConfidence(std::numeric_limits<double>::quiet_NaN(), 0.9), 0.9);
    EXPECT_DOUBLE_EQ(swapexposure::resolveConfidence(0.99, 0.9), 0.99);
    EXPECT_DOUBLE_EQ(swapexposure::resolveConfidence(1.0, 0.9), 1.0);
    for (double c : {-1.0, 0.0, 1.5, 99.0, std::numeric_limits<double>::infinity()}) {
        const std::string e = errorOf([&] { swapexposure::resolveConfidence(c, 0.9); });
        EXPECT_NE(e.find("confidence"), std::string::npos) << c << ": " << e;
    }
}

// ------------------------------------------------------------------------------------------------
// Vanilla swap adapter: valuation and risk

class VanillaSwapAdapterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        VanillaSwapAdapter::setKrdCalculationEnabled(false);
        curve = simpleCurve(0.025);
        swap = payerSwap(curve);
    }
    void TearDown() override { VanillaSwapAdapter::setKrdCalculationEnabled(false); }
    boost::shared_ptr<YieldCurve> curve;
    boost::shared_ptr<VanillaSwap> swap;
};

TEST_F(VanillaSwapAdapterFixture, ValuationRecordsMatchTheHandValue) {
    VanillaSwapAdapter a(swap, "IRS1", "T1");
    const auto v = a.calculateValuationMetrics();
    ASSERT_GE(v.size(), 15u);
    EXPECT_EQ(v[0].metric_, Metric::NPV);
    EXPECT_NEAR(v[0].value, handValue(0.0), 0.05);
    EXPECT_NEAR(handValue(0.0), 66018.29, 0.05);
    EXPECT_NEAR(v[1].value, v[0].value, 1e-6);
    EXPECT_EQ(v[0].currency, "CNY");
    EXPECT_DOUBLE_EQ(find(v, Metric::QUANTITY)->value, kNotional);
    EXPECT_EQ(find(v, Metric::PV, "FIXED_LEG_PV")->leg, "FIXED");
    EXPECT_NEAR(find(v, Metric::PV, "FIXED_LEG_PV")->value + find(v, Metric::PV, "FLOATING_LEG_PV")->value,
                v[0].value, 1e-6);
    // The floating leg telescopes on one curve: its par rate is the annuity-weighted float value.
    EXPECT_GT(find(v, Metric::PAR_RATE)->value, 2.0);
    EXPECT_EQ(a.getAssetID(), "T1");
    a.setTradeCurrency("USD");
    EXPECT_EQ(a.calculateValuationMetrics()[0].currency, "USD");
    EXPECT_EQ(a.getRequiredMarketDataIDs(), std::vector<std::string>{"USD_SWAP"});
    EXPECT_EQ(errorOf([] { VanillaSwapAdapter(nullptr); }), "VanillaSwapAdapter: swap parameter is null");
}

TEST_F(VanillaSwapAdapterFixture, DV01IsTheCentralDifferenceInCurrencyPerBasisPoint) {
    VanillaSwapAdapter a(swap);
    const auto risk = a.calculateRiskMetrics();
    const MetricResult* dv01 = find(risk, Metric::DV01, "DV01");
    ASSERT_NE(dv01, nullptr);
    const double hand = (handValue(-1e-4) - handValue(1e-4)) / 2.0;
    EXPECT_NEAR(dv01->value, hand, 0.005 * std::fabs(hand));
    EXPECT_LT(dv01->value, 0.0); // a payer gains when rates rise
    // The second DV01 record is in the adapter's currency, not a fixed one.
    a.setTradeCurrency("EUR");
    EXPECT_EQ(find(a.calculateRiskMetrics(), Metric::DV01, "DV01")->currency, "EUR");
    const MetricResult* convexity = find(risk, Metric::CONVEXITY);
    ASSERT_NE(convexity, nullptr);
    const double handConvexity = handValue(1e-4) + handValue(-1e-4) - 2.0 * handValue(0.0);
    EXPECT_NEAR(convexity->value, handConvexity, 0.05 * std::fabs(handConvexity) + 1e-3);
    EXPECT_EQ(convexity->unit_raw, "currency per 1bp^2");
}

TEST_F(VanillaSwapAdapterFixture, KeyRateDV01sAddUpToTheParallelFigure) {
    VanillaSwapAdapter a(swap);
    EXPECT_TRUE(a.calculateKRDMetrics().empty()); // class-wide switch off
    VanillaSwapAdapter::setKrdCalculationEnabled(true);
    a.setKrdTenors({"3M", "6M", "1Y", "2Y", "5Y", "10Y", "30Y"});
    const auto krd = a.calculateKRDMetrics();
    ASSERT_EQ(krd.size(), 5u); // 3M and 6M are shorter than the annual fixed period
    double sum = 0.0;
    for (const MetricResult& r : krd) {
        EXPECT_EQ(r.unit_raw, "currency per 1bp");
        sum += r.value;
    }
    const double parallel = (handValue(-1e-4) - handValue(1e-4)) / 2.0;
    EXPECT_NEAR(sum, parallel, 0.005 * std::fabs(parallel));
    // Unscaled: the 5Y figure carries the floating leg's final discount factor, hundreds of currency.
    EXPECT_LT(find(krd, Metric::KRD, "5Y")->value, -100.0);
    const auto risk = a.calculateRiskMetrics();
    ASSERT_NE(find(risk, Metric::CURVE_DV01), nullptr);
    EXPECT_NEAR(find(risk, Metric::CURVE_DV01)->value,
                find(krd, Metric::KRD, "2Y")->value - find(krd, Metric::KRD, "10Y")->value, 1e-9);
    EXPECT_NE(find(risk, Metric::BUTTERFLY_DV01), nullptr);
}

// ------------------------------------------------------------------------------------------------
// Vanilla swap exposure calculator

struct ThreadCase {
    const char* runMode;
    const char* threads;
};

class SwapCalculatorThreads : public ::testing::TestWithParam<ThreadCase> {};

// Reference figures of the 5-year payer at 1Y over 2,000 scenarios of the built-in PCA model (seed
// i + 1 for scenario i), from an independent numpy run of the same draws and curves.
TEST_P(SwapCalculatorThreads, OneYearFiguresDoNotDependOnTheWorkers) {
    ScopedEnv mode("KEZ_RUNMODE", GetParam().runMode);
    ScopedEnv threads("KEZ_NUM_THREADS", GetParam().threads);
    const auto curve = simpleCurve(0.025);
    VanillaSwapAdapter a(payerSwap(curve));
    SwapPFECalculator::PFEConfig config;
    config.num_simulations = 2000;
    SwapPFECalculator calc(config);
    const Date v = kStart;
    EXPECT_NEAR(calc.calculateSwapEE(a, v, Period("1Y")), 65748.15, 0.005 * 65748.15);
    EXPECT_NEAR(calc.calculateSwapPFE(a, v, Period("1Y"), 0.95), 107409.61, 0.005 * 107409.61);
    EXPECT_NEAR(calc.calculateSwapVaR(a, v, Period("1Y"), 0.95), 44368.88, 0.005 * 44368.88);
}

INSTANTIATE_TEST_SUITE_P(Modes, SwapCalculatorThreads,
                         ::testing::Values(ThreadCase{"CPU", nullptr}, ThreadCase{nullptr, "1"},
                                           ThreadCase{nullptr, "4"}, ThreadCase{nullptr, "8"}));

TEST(SwapCalculator, SameFiguresForEveryWorkerCount) {
    const auto curve = simpleCurve(0.025);
    VanillaSwapAdapter a(payerSwap(curve));
    SwapPFECalculator::PFEConfig config;
    config.num_simulations = 203;
    SwapPFECalculator calc(config);
    double reference = 0.0;
    {
        ScopedEnv mode("KEZ_RUNMODE", "SINGLETHREAD");
        reference = calc.calculateSwapES(a, kStart, Period("6M"));
    }
    for (const char* t : {"1", "3", "8"}) {
        ScopedEnv threads("KEZ_NUM_THREADS", t);
        EXPECT_EQ(calc.calculateSwapES(a, kStart, Period("6M")), reference) << t;
    }
}

// EE, PFE and VaR of a horizon from one simulation: each to the bit the figure of its own call, on
// one thread and on 1, 3 and 8 workers, and near the independent numpy figures of the 2,000
// scenarios above; the CVA on the swap's grid is the same for every worker count too.
struct OneCallCase {
    const char* runMode;
    const char* threads;
};

class SwapExposureOneCall : public ::testing::TestWithParam<OneCallCase> {};

TEST_P(SwapExposureOneCall, GivesTheFiguresOfTheThreeCalls) {
    const auto curve = simpleCurve(0.025);
    VanillaSwapAdapter a(payerSwap(curve));
    SwapPFECalculator::PFEConfig config;
    config.num_simulations = 2000;
    SwapPFECalculator calc(config);
    const Date v = kStart;
    const std::vector<Date> grid = a.getCVATimeGrid(v);
    const std::vector<double> pds(grid.size(), 0.004);
    double ee = 0.0, pfe = 0.0, var = 0.0, cva = 0.0;
    {
        ScopedEnv mode("KEZ_RUNMODE", "SINGLETHREAD");
        ee = calc.calculateSwapEE(a, v, Period("1Y"));
        pfe = calc.calculateSwapPFE(a, v, Period("1Y"), 0.95);
        var = calc.calculateSwapVaR(a, v, Period("1Y"), 0.95);
        cva = calc.calculateSwapCVAWithPDLGD(a, v, grid, pds, 0.6);
    }
    ScopedEnv mode("KEZ_RUNMODE", GetParam().runMode);
    ScopedEnv threads("KEZ_NUM_THREADS", GetParam().threads);
    const SwapPFECalculator::HorizonExposure one = calc.calculateSwapExposure(a, v, Period("1Y"), 0.95);
    EXPECT_EQ(one.ee, ee);
    EXPECT_EQ(one.pfe, pfe);
    EXPECT_EQ(one.var, var);
    EXPECT_NEAR(one.ee, 65748.15, 0.005 * 65748.15);
    EXPECT_NEAR(one.pfe, 107409.61, 0.005 * 107409.61);
    EXPECT_NEAR(one.var, 44368.88, 0.005 * 44368.88);
    EXPECT_EQ(calc.calculateSwapEE(a, v, Period("1Y")), ee);
    EXPECT_EQ(calc.calculateSwapCVAWithPDLGD(a, v, grid, pds, 0.6), cva);
    // The configured level when none is given.
    EXPECT_EQ(calc.calculateSwapExposure(a, v, Period("1Y")).pfe, pfe);
}

INSTANTIATE_TEST_SUITE_P(Modes, SwapExposureOneCall,
                         ::testing::Values(OneCallCase{"SINGLETHREAD", nullptr}, OneCallCase{nullptr, "1"},
                                           OneCallCase{nullptr, "3"}, OneCallCase{nullptr, "8"}));

// A worker's scenario curves read each date's base factor, its inverse and its place among the key
// tenors from what the first scenario found: every answer is the one of a curve that finds them
// itself, before and after the reference date, between days, past the kept range and at the knots,
// where the moved factor is 1 / (1 / DF + s_k d / 360) with the knot's own shock.
TEST(SwapCalculator, ScenarioCurvesReadTheSameWithKeptBaseFactors) {
    const auto base = simpleCurve(0.025);
    const SwapPFECalculator::PFEConfig config;
    const PcaRateScenarios generator(config, config.rate_model);
    const auto plan = generator.scenarioPlan(base);
    const std::vector<double> shocks = {0.01, -0.005, 0.002, 0.003, -0.001, 0.004, -0.002};
    ASSERT_EQ(plan.knots.size(), shocks.size());
    const auto kept = boost::make_shared<kez::ScenarioBaseFactors>(base, plan.knots);
    for (int round = 0; round < 2; ++round) {
        const kez::ShockedYieldCurve with(base, plan.knots, shocks, kept), without(base, plan.knots, shocks);
        for (int day = -40; day < 62 * 366; day += 97) {
            const Date d = kStart + static_cast<std::int64_t>(day);
            const double t = day / 360.0;
            EXPECT_EQ(with.DiscountFactor(d), without.DiscountFactor(d)) << day;
            EXPECT_EQ(with.DiscountFactor(t), without.DiscountFactor(t)) << day;
            EXPECT_EQ(with.DiscountFactor(t + 0.3 / 360.0), without.DiscountFactor(t + 0.3 / 360.0)) << day;
            EXPECT_EQ(with.DiscountFactor(d, kez::DayCounter(kez::DayCounter::Act360)), without.DiscountFactor(d))
                << day;
        }
    }
    for (std::size_t k = 0; k < plan.knots.size(); ++k) {
        const kez::ShockedYieldCurve with(base, plan.knots, shocks, kept);
        const int day = static_cast<int>(std::lround(plan.knots[k] * 360.0));
        const Date d = kStart + static_cast<std::int64_t>(day);
        const double hand = 1.0 / (1.0 + 0.025 * day / 360.0 + shocks[k] * day / 360.0);
        EXPECT_NEAR(with.DiscountFactor(d), hand, 1e-15) << k;
    }
    // Kept factors of other knots or another base curve are not read.
    const auto other = boost::make_shared<kez::ScenarioBaseFactors>(simpleCurve(0.04), plan.knots);
    const kez::ShockedYieldCurve foreign(base, plan.knots, shocks, other), own(base, plan.knots, shocks);
    EXPECT_EQ(foreign.DiscountFactor(Date(15, 1, 2030)), own.DiscountFactor(Date(15, 1, 2030)));
}

TEST(SwapCalculator, OneCallRefusesWhatTheThreeCallsRefuse) {
    const auto curve = simpleCurve(0.025);
    VanillaSwapAdapter a(payerSwap(curve));
    SwapPFECalculator::PFEConfig config;
    config.num_simulations = 20;
    SwapPFECalculator calc(config);
    EXPECT_NE(errorOf([&] { calc.calculateSwapExposure(a, kStart, Period("0D")); }).find("Invalid horizon years"),
              std::string::npos);
    EXPECT_THROW(calc.calculateSwapExposure(a, kStart, Period("1Y"), 99.0), std::invalid_argument);
}

TEST(SwapCalculator, BadInputIsReportedNotZero) {
    const auto curve = simpleCurve(0.025);
    VanillaSwapAdapter a(payerSwap(curve));
    SwapPFECalculator::PFEConfig config;
    config.num_simulations = 50;
    config.horizons = {Period("0D"), Period("1M")};
    SwapPFECalculator calc(config);
    EXPECT_NE(errorOf([&] { calc.calculateSwapVaR(a, kStart, Period("0D")); }).find("Invalid horizon years"),
              std::string::npos);
    const auto profile = calc.calculateSwapVaRCurve(a, kStart);
    ASSERT_EQ(profile.size(), 1u);
    EXPECT_EQ(profile.begin()->first.text(), "1M");

    config.rate_model = 0;
    SwapPFECalculator parallel(config);
    EXPECT_EQ(errorOf([&] { parallel.calculateSwapEE(a, kStart, Period("1M")); }),
              "Rate model 0 is not implemented yet. Only PCA method is currently supported.");
    EXPECT_TRUE(parallel.calculateSwapEECurve(a, kStart).empty());

    config.rate_model = 1;
    config.num_simulations = -5;
    EXPECT_NE(errorOf([&] { SwapPFECalculator bad(config); }).find("num_simulations"), std::string::npos);

    // NaN scenario rates (a NaN loading at 5 years) are an error naming the scenario, never a number.
    SwapPFECalculator::PFEConfig nanLoading;
    nanLoading.num_simulations = 10;
    nanLoading.num_components = 1;
    nanLoading.key_tenors = {1.0, 5.0, 10.0};
    nanLoading.pc_volatilities = {0.01};
    nanLoading.pc_vectors = {{0.1, std::numeric_limits<double>::quiet_NaN(), 0.1}};
    SwapPFECalculator calc2(nanLoading);
    const std::string e = errorOf([&] { calc2.calculateSwapVaR(a, kStart, Period("1M")); });
    EXPECT_NE(e.find("NaN"), std::string::npos) << e;
}

boost::shared_ptr<kez::CreditCurve> creditCurve() {
    return boost::make_shared<kez::CreditCurve>(kStart, std::map<std::string, double>{{"1Y", 100.0}, {"5Y", 150.0}},
                                                simpleCurve(0.025), 0.4, 3, 2, nullptr, 0, 1);
}

// The curve-building form of the swap carries no curves: the simulation has nothing to shock.
TEST(SwapCalculator, NoValuationCurve) {
    const kez::DayCounter act360(kez::DayCounter::Act360);
    auto swap = boost::make_shared<VanillaSwap>(kStart, kStart, Date(15, 1, 2030), 0.01, kez::Calendar(),
                                                kez::ModifiedFollowing, kez::ModifiedFollowing, kez::Annual,
                                                kez::DayCounter(kez::DayCounter::Thirty360), kez::Semiannual, act360,
                                                Period("6M"), true, 0, 1, 0.0, act360, false, kez::NoFrequency, 1e6,
                                                false, kez::NoFrequency);
    VanillaSwapAdapter a(swap);
    EXPECT_FALSE(a.getValuationCurve());
    SwapPFECalculator::PFEConfig config;
    config.num_simulations = 20;
    auto calc = boost::make_shared<SwapPFECalculator>(config);
    EXPECT_EQ(errorOf([&] { calc->calculateSwapVaR(a, kStart, Period("1M")); }),
              "Valuation curve not set for vanilla swap");
    EXPECT_TRUE(calc->calculateSwapESCurve(a, kStart).empty());
    auto credit = creditCurve();
    EXPECT_EQ(errorOf([&] { calc->calculateSwapCVA(a, kStart, credit, 0.4); }),
              "Valuation curve not set for vanilla swap (required for CVA discounting)");
    EXPECT_DOUBLE_EQ(calc->calculateSwapCVA(a, kStart, nullptr, 0.4), 0.0);
    // Without curves nothing is carried or explained: zeros marked as placeholders, not made-up
    // fractions of the notional.
    const auto carry = a.calculateCarryMetrics();
    ASSERT_EQ(carry.size(), 3u);
    for (const MetricResult& r : carry) {
        EXPECT_DOUBLE_EQ(r.value, 0.0);
        EXPECT_EQ(r.provenance, MetricProvenance::PLACEHOLDER);
    }
    const auto attribution = a.calculateAttributionMetrics();
    ASSERT_EQ(attribution.size(), 4u);
    for (const MetricResult& r : attribution) EXPECT_EQ(r.provenance, MetricProvenance::PLACEHOLDER);
}

TEST(SwapCalculator, CvaFromPDLGDAndCreditCurve) {
    const auto curve = simpleCurve(0.025);
    VanillaSwapAdapter a(payerSwap(curve));
    const double npv = a.calculateValuationMetrics()[0].value;
    EXPECT_NEAR(a.calculateCVAWithPDLGD(0.02, 0.6), npv * 0.012, 1e-9);
    SwapPFECalculator::PFEConfig config;
    config.num_simulations = 100;
    auto calc = boost::make_shared<SwapPFECalculator>(config);
    EXPECT_DOUBLE_EQ(calc->calculateSwapCVAWithPDLGD(a, kStart, {Date(15, 1, 2026)}, {0.1, 0.2}, 0.6), 0.0);
    const double ee = calc->calculateSwapEE(a, kStart, Period("365D"));
    const double df = curve->DiscountFactor(kStart, Date(15, 1, 2026));
    EXPECT_NEAR(calc->calculateSwapCVAWithPDLGD(a, kStart, {kStart, Date(15, 1, 2026)}, {0.5, 0.02}, 0.6),
                0.02 * 0.6 * ee * df, 1e-9 * ee);
    a.setPFECalculator(calc);
    EXPECT_DOUBLE_EQ(a.calculateCVA(nullptr, 0.4), 0.0);
    const auto grid = a.getCVATimeGrid(kStart);
    ASSERT_FALSE(grid.empty());
    for (std::size_t i = 1; i < grid.size(); ++i) EXPECT_LT(grid[i - 1], grid[i]);
    EXPECT_TRUE(a.getCVATimeGrid(Date(1, 1, 2031)).empty());
}

TEST(SwapCalculator, RiskRecordsOfTheAttachedCalculator) {
    const auto curve = simpleCurve(0.025);
    VanillaSwapAdapter a(payerSwap(curve));
    SwapPFECalculator::PFEConfig config;
    config.num_simulations = 200;
    config.horizons = {Period("1M"), Period("0D")};
    a.setPFECalculator(boost::make_shared<SwapPFECalculator>(config));
    const auto risk = a.calculateRiskMetrics();
    int var = 0, failed = 0;
    for (const MetricResult& r : risk)
        if (r.metric_ == Metric::VAR || r.metric_ == Metric::ES) {
            ++var;
            EXPECT_DOUBLE_EQ(r.confidence_level, 0.95);
            if (r.bucket_spec.bucket_value == "0D") {
                ++failed;
                EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK);
                EXPECT_TRUE(std::isnan(r.value));
                EXPECT_NE(r.provenance_detail.find("Invalid horizon years"), std::string::npos);
            } else {
                EXPECT_EQ(r.provenance, MetricProvenance::NORMAL);
                EXPECT_GT(r.value, 0.0);
            }
        }
    EXPECT_EQ(var, 4);
    EXPECT_EQ(failed, 2);
    const auto credit = a.calculateCreditRiskMetrics();
    ASSERT_NE(find(credit, Metric::EE), nullptr);
    EXPECT_EQ(find(credit, Metric::EE)->risk_class, "CREDIT");
    EXPECT_EQ(find(credit, Metric::CVA), nullptr); // no credit curve
}

// ------------------------------------------------------------------------------------------------
// Vanilla swap adapter: attribution and carry

// Exposure by horizon: one EE and one PFE record per configured horizon, shortest first, a horizon
// listed twice once; a horizon the calculator refuses (0D) is flagged on its own rows and the other
// horizons keep their figures.
TEST(SwapCalculator, ExposureRecordsOnePerHorizonEachFailingAlone) {
    const auto curve = simpleCurve(0.025);
    VanillaSwapAdapter a(payerSwap(curve));
    SwapPFECalculator::PFEConfig config;
    config.num_simulations = 200;
    config.horizons = {Period("1M"), Period("0D"), Period("1M")};
    a.setPFECalculator(boost::make_shared<SwapPFECalculator>(config));
    const auto records = a.calculateCreditRiskMetrics();
    const struct {
        Metric metric;
        const char* horizon;
        bool refused;
    } expected[] = {
        {Metric::EE, "0D", true}, {Metric::EE, "1M", false}, {Metric::PFE, "0D", true}, {Metric::PFE, "1M", false}};
    ASSERT_EQ(records.size(), std::size(expected));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const MetricResult& r = records[i];
        EXPECT_EQ(r.metric_, expected[i].metric) << i;
        EXPECT_EQ(r.bucket_spec.bucket_value, expected[i].horizon) << i;
        EXPECT_EQ(r.risk_class, "CREDIT") << i;
        if (expected[i].refused) {
            EXPECT_EQ(r.provenance, MetricProvenance::ERROR_FALLBACK) << i;
            EXPECT_TRUE(std::isnan(r.value)) << i;
            EXPECT_NE(r.provenance_detail.find("Invalid horizon years"), std::string::npos) << r.provenance_detail;
        } else {
            EXPECT_EQ(r.provenance, MetricProvenance::NORMAL) << i;
            EXPECT_GT(r.value, 0.0) << i;
        }
    }
}

TEST_F(VanillaSwapAdapterFixture, DailyPnlIsTheChangeFromThePreviousCurves) {
    VanillaSwapAdapter a(swap);
    const auto before = a.calculateAttributionMetrics();
    const MetricResult* reset = find(before, Metric::RESET_PNL);
    ASSERT_NE(reset, nullptr);
    EXPECT_DOUBLE_EQ(reset->value, 0.0); // not the notional x 5e-5 of a made-up figure
    EXPECT_EQ(reset->provenance, MetricProvenance::PLACEHOLDER);
    EXPECT_EQ(find(before, Metric::DAILY_PNL)->provenance, MetricProvenance::PLACEHOLDER);

    auto previous = simpleCurve(0.024);
    a.SetPreviousCurve(previous.get());
    const auto after = a.calculateAttributionMetrics();
    // The previous curve is the previous market in every role, projecting and discounting: by hand
    // on its simple 2.4 % Act/360 rates, as handValue on today's 2.5 %.
    const int days[] = {365, 730, 1097, 1461, 1826};
    const double yf[] = {1.0, 1.0, 362.0 / 360.0, 358.0 / 360.0, 1.0};
    const auto dfBefore = [](int d) { return 1.0 / (1.0 + 0.024 * d / 360.0); };
    double fixedBefore = 0.0;
    for (int i = 0; i < 5; ++i) fixedBefore += 0.01 * yf[i] * dfBefore(days[i]);
    const double previousValue = kNotional * (1.0 - dfBefore(days[4])) - kNotional * fixedBefore;
    const double daily = find(after, Metric::DAILY_PNL)->value;
    EXPECT_NEAR(daily, handValue(0.0) - previousValue, 0.1);
    EXPECT_NEAR(find(after, Metric::CURVE_PNL)->value, daily, 1e-6);
    EXPECT_NEAR(find(after, Metric::DISCOUNTED_PNL)->value, daily, 1e-9); // no second discounting
    EXPECT_NEAR(find(after, Metric::MTM_PNL_DC)->value, find(after, Metric::MTM_PNL)->value, 1e-9);
    EXPECT_NE(find(after, Metric::RATE_LEVEL_EFFECT_PORTFOLIO), nullptr);
    EXPECT_NE(find(after, Metric::TRADE_COUNT), nullptr);
}

TEST_F(VanillaSwapAdapterFixture, HorizonCurvePnlIsThePlainValueDifference) {
    VanillaSwapAdapter a(swap);
    auto snapshot = boost::make_shared<kez::valuation::MarketDataSnapshot>();
    nlohmann::json j;
    kez::to_json(j, *simpleCurve(0.024));
    snapshot->yield_curves_["CNY_SWAP"] = j;
    auto snapshots = boost::make_shared<VanillaSwapAdapter::SnapshotMap>();
    (*snapshots)["MTD"] = snapshot;
    a.setBucketSnapshots(snapshots);
    a.setMarketDataConverter(boost::make_shared<kez::valuation::MarketDataConverter>(), "CNY_SWAP");
    const auto records = a.calculateAttributionMetrics();
    const MetricResult* horizon = find(records, Metric::HORIZON_PNL, "MTD");
    const MetricResult* curvePnl = find(records, Metric::CURVE_PNL, "MTD");
    ASSERT_NE(horizon, nullptr);
    ASSERT_NE(curvePnl, nullptr);
    // About 10bp of forward rate over the floating annuity: thousands, not thousands x notional / 100.
    EXPECT_GT(curvePnl->value, 0.5 * kNotional * 0.001 * 4.7);
    EXPECT_LT(curvePnl->value, 0.1 * handValue(0.0));
    EXPECT_NEAR(horizon->value, curvePnl->value, 1e-6);
    EXPECT_EQ(horizon->bucket_spec.bucket_schema, "BY_HORIZON");
    EXPECT_EQ(find(records, Metric::HORIZON_PNL, "DAILY"), nullptr); // no snapshot under that key
}

// A horizon snapshot whose curve cannot be read is priced on another curve: its P&L rows say so
// with the reader's text instead of passing for that horizon's figures.
TEST_F(VanillaSwapAdapterFixture, UnreadableHorizonCurveFlagsItsRows) {
    VanillaSwapAdapter a(swap);
    const auto previous = simpleCurve(0.024);
    a.SetPreviousCurve(previous.get());
    auto snapshot = boost::make_shared<kez::valuation::MarketDataSnapshot>();
    snapshot->yield_curves_["CNY_SWAP"] = nlohmann::json("not a curve");
    auto snapshots = boost::make_shared<VanillaSwapAdapter::SnapshotMap>();
    (*snapshots)["MTD"] = snapshot;
    a.setBucketSnapshots(snapshots);
    a.setMarketDataConverter(boost::make_shared<kez::valuation::MarketDataConverter>(), "CNY_SWAP");
    const auto records = a.calculateAttributionMetrics();
    for (const Metric m : {Metric::HORIZON_PNL, Metric::PRICE_CHANGE_PNL}) {
        const MetricResult* row = find(records, m, "MTD");
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(std::isnan(row->value));
        EXPECT_EQ(row->provenance, MetricProvenance::ERROR_FALLBACK);
        EXPECT_NE(row->provenance_detail.find("VanillaSwapAdapter: horizon MTD: the snapshot curve \"CNY_SWAP\" "
                                              "could not be read"),
                  std::string::npos)
            << row->provenance_detail;
    }
    EXPECT_EQ(find(records, Metric::CURVE_PNL, "MTD"), nullptr);
}

// A previous curve that cannot answer some key-rate tenors: simple Act/360 zero rates of 2.4 % to
// 5Y, -9 % at 10Y and -2 % at 30Y. Each pillar discounts (1 + r t = 1 - 0.09 x 10.144 = 0.087 and
// 1 - 0.02 x 30.436 = 0.391), but on the straight line between them 1 + r(t) t is below zero from
// t = 11.93 to 24.31 (at t = 12: r = -0.09 + 0.07 x 1.856 / 20.292 = -0.0836, 1 - 1.003 < 0). The
// par rates of 15Y, 20Y and 30Y read yearly factors in that range; those of 1Y to 10Y do not, and
// the swap (to 5Y) prices on the curve. Those three tenors keep their rows in the rate split, NaN
// and flagged, and the curve-shape total they belong to is no total.
TEST_F(VanillaSwapAdapterFixture, RateSplitTenorsThePreviousCurveCannotAnswerAreFlagged) {
    VanillaSwapAdapter::setKrdCalculationEnabled(true);
    VanillaSwapAdapter a(swap);
    const std::vector<Period> pillars = {Period("3M"), Period("6M"),  Period("1Y"), Period("2Y"),
                                         Period("5Y"), Period("10Y"), Period("30Y")};
    const auto previous = boost::make_shared<YieldCurve>(
        kStart, pillars, std::vector<double>{0.024, 0.024, 0.024, 0.024, 0.024, -0.09, -0.02}, kez::NoFrequency, 0, 2,
        kez::Calendar(), kez::DayCounter(kez::DayCounter::Act360), Date());
    a.SetPreviousCurve(previous.get());
    const auto records = a.calculateAttributionMetrics();
    const MetricResult* shape = find(records, Metric::CURVE_SHAPE_EFFECT_PORTFOLIO);
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(shape->bucket_spec.bucket_value.empty());
    EXPECT_TRUE(std::isnan(shape->value));
    EXPECT_EQ(shape->provenance, MetricProvenance::ERROR_FALLBACK);
    EXPECT_NE(shape->provenance_detail.find("VanillaSwapAdapter: curve shape effect: 15Y: "), std::string::npos)
        << shape->provenance_detail;
    for (const Metric m : {Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, Metric::RATE_LEVEL_EFFECT_PORTFOLIO}) {
        for (const char* tenor : {"15Y", "20Y", "30Y"}) {
            const MetricResult* row = find(records, m, tenor);
            ASSERT_NE(row, nullptr) << tenor;
            EXPECT_TRUE(std::isnan(row->value)) << tenor;
            EXPECT_EQ(row->provenance, MetricProvenance::ERROR_FALLBACK) << tenor;
            EXPECT_NE(row->provenance_detail.find(std::string(tenor) + ": "), std::string::npos)
                << row->provenance_detail;
        }
        const MetricResult* answered = find(records, m, "10Y");
        ASSERT_NE(answered, nullptr);
        EXPECT_TRUE(std::isfinite(answered->value));
        EXPECT_EQ(answered->provenance, MetricProvenance::NORMAL);
    }
    const MetricResult* level = find(records, Metric::RATE_LEVEL_EFFECT_PORTFOLIO);
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(std::isfinite(level->value));
    EXPECT_EQ(level->provenance, MetricProvenance::NORMAL);
}

// A key-rate tenor that is no number of months or years raises naming it, rather than dropping out.
TEST_F(VanillaSwapAdapterFixture, UnreadableKeyRateTenorRaises) {
    VanillaSwapAdapter a(swap);
    VanillaSwapAdapter::setKrdCalculationEnabled(true);
    a.setKrdTenors({"1Y", "XY", "5Y"});
    EXPECT_EQ(errorOf([&] { a.calculateKRDMetrics(); }),
              "VanillaSwapAdapter: key-rate tenor \"XY\" is not a number of months or years");
}

TEST_F(VanillaSwapAdapterFixture, CarryFollowsTheFixedLegSide) {
    VanillaSwapAdapter payer(swap);
    VanillaSwapAdapter receiver(payerSwap(curve, 0.01, 1));
    const double p = payer.calculateCarryMetrics()[0].value, r = receiver.calculateCarryMetrics()[0].value;
    // Float (about 2.5 %) over fixed (1 %) on 1e6 for one 30/360 day: about 1e6 x 0.015 / 360.
    EXPECT_NEAR(p, kNotional * 0.015 / 360.0, 0.1 * kNotional * 0.015 / 360.0);
    EXPECT_NEAR(r, -p, 1e-9);
    EXPECT_EQ(payer.calculateCarryMetrics()[1].provenance, MetricProvenance::PLACEHOLDER);
}

// A forward the estimation curve cannot give fails the carry alone: its record stays, NaN and
// flagged with the curve's text, beside the basis and funding placeholders.
TEST_F(VanillaSwapAdapterFixture, CarryOnACurveThatFailsIsFlagged) {
    swap->m_floatingEstimationCurve = kez_test::failingCurve(kStart);
    VanillaSwapAdapter a(swap);
    const auto carry = a.calculateCarryMetrics();
    ASSERT_EQ(carry.size(), 3u);
    EXPECT_EQ(carry[0].metric_, Metric::CARRY_PNL);
    EXPECT_EQ(carry[0].description, "Carry PNL");
    EXPECT_EQ(carry[0].provenance, MetricProvenance::ERROR_FALLBACK);
    EXPECT_TRUE(std::isnan(carry[0].value));
    EXPECT_NE(carry[0].provenance_detail.find(kez_test::kFailingCurveText), std::string::npos)
        << carry[0].provenance_detail;
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(carry[i].provenance, MetricProvenance::PLACEHOLDER);
        EXPECT_EQ(carry[i].value, 0.0);
    }
}

TEST_F(VanillaSwapAdapterFixture, CashFlowsAndScheduleRows) {
    VanillaSwapAdapter a(swap);
    const auto flows = a.calculateCashflows(true);
    ASSERT_EQ(flows.size(), 2u);
    EXPECT_EQ(flows[0].size(), 5u);
    EXPECT_EQ(flows[0][0].certainty_status, "CONFIRMED");
    EXPECT_EQ(flows[1][0].certainty_status, "ESTIMATED");
    EXPECT_LT(flows[0][4].discount_factor, 1.0);
    const auto rows = a.calculateCashflowSchedule();
    ASSERT_EQ(rows.size(), flows[0].size() + flows[1].size());
    EXPECT_EQ(rows[0].leg, "FIXED");
    EXPECT_EQ(rows[0].period, 1);
    EXPECT_EQ(rows[0].accr_start_date, "2025-01-15");
    EXPECT_DOUBLE_EQ(rows[0].fx_to_report, 1.0);
    EXPECT_EQ(rows[0].report_ccy_basis, "TERM");
    EXPECT_TRUE(rows[0].has_int_payment);
    EXPECT_NEAR(rows[0].notional, kNotional, 1e-6);
    EXPECT_EQ(rows.back().leg, "FLOATING");
    EXPECT_TRUE(buildVanillaSwapScheduleRows(*swap, true, "", "CNY").empty());
}

TEST_F(VanillaSwapAdapterFixture, CreditFallbackWithoutCalculator) {
    VanillaSwapAdapter a(swap);
    EXPECT_TRUE(a.calculateCreditRiskMetrics().empty());
    const auto credit = creditCurve();
    a.SetCreditCurve(credit.get());
    const auto records = a.calculateCreditRiskMetrics();
    ASSERT_EQ(records.size(), 2u);
    const double pd = credit->DefaultProbability(kStart, Date(15, 1, 2030));
    EXPECT_GT(pd, 0.0);
    EXPECT_NEAR(records[0].value, pd * 0.6 * handValue(0.0), 1e-6 * handValue(0.0));
    EXPECT_EQ(records[0].metric_, Metric::CVA);
    EXPECT_EQ(records[1].metric_, Metric::DFE);
    EXPECT_EQ(records[0].risk_class, "CREDIT");
    // With a calculator the simulated CVA stands; its grid is the swap's payment dates.
    SwapPFECalculator::PFEConfig config;
    config.num_simulations = 200;
    a.setPFECalculator(boost::make_shared<SwapPFECalculator>(config));
    const auto simulated = a.calculateCreditRiskMetrics();
    const MetricResult* cva = find(simulated, Metric::CVA);
    ASSERT_NE(cva, nullptr);
    EXPECT_EQ(cva->provenance, MetricProvenance::NORMAL);
    EXPECT_GT(cva->value, 0.0);
    EXPECT_NEAR(cva->value, a.calculateCVA(credit.get(), 0.4), 1e-9 * cva->value);
}

// ------------------------------------------------------------------------------------------------
// Cross-currency swap

TEST(XccyCalculator, ScenarioFxOfTheFirstScenario) {
    const double z = XCCYPFECalculator::scenarioNormal(0);
    EXPECT_NEAR(XCCYPFECalculator::scenarioFx(7.1, 0.1, 1.0, 0.045, 0.02, z), 6.295326376752794, 1e-12);
    EXPECT_NEAR(XCCYPFECalculator::scenarioFx(7.1, 0.0, 1.0, 0.045, 0.02, z), 7.279737355723444, 1e-12);
    EXPECT_DOUBLE_EQ(XCCYPFECalculator::scenarioFx(7.1, 0.1, 0.0, 0.045, 0.02, z), 7.1);
}

boost::shared_ptr<kez::XCurrencySwap> xccySwap(double fx = 7.1) {
    using namespace kez_test;
    return boost::make_shared<kez::XCurrencySwap>(kXccyRef, kXccyStart, kXccyEnd, 1e6,
                                                  floatingTemplate(0.0, 0.03, 0.03),
                                                  floatingTemplate(0.001, 0.02, 0.02), 1, fx, true, true, 0.0);
}

TEST(XccyAdapter, CurrencyRulesAndLegHint) {
    XCurrencySwapAdapter a(xccySwap());
    EXPECT_EQ(a.getCurrency(), "CNY"); // no curve labels, term report
    a.setScheduleCurrencyHints("", "USD", "HKD");
    EXPECT_EQ(a.getCurrency(), "HKD"); // the term leg's hint, whatever the FX rate
    a.setResultTermCurrency(false);
    EXPECT_EQ(a.getCurrency(), "USD");
    a.setScheduleCurrencyHints("EUR", "", "");
    EXPECT_EQ(a.calculateValuationMetrics()[0].currency, "EUR");
    EXPECT_EQ(errorOf([] { XCurrencySwapAdapter(nullptr); }), "XCurrencySwapAdapter: swap parameter is null");
}

TEST(XccyAdapter, RecordsAndPlaceholders) {
    XCurrencySwapAdapter a(xccySwap());
    const auto risk = a.calculateRiskMetrics();
    const MetricResult* md = find(risk, Metric::EFFECTIVE_DURATION);
    ASSERT_NE(md, nullptr);
    EXPECT_EQ(md->provenance, MetricProvenance::PLACEHOLDER);
    int dv01 = 0;
    for (const MetricResult& r : risk) dv01 += r.metric_ == Metric::DV01;
    EXPECT_EQ(dv01, 2);
    a.setProductTypeOverride(kez::metrics::ProductType::BASIS_SWAP);
    dv01 = 0;
    for (const MetricResult& r : a.calculateRiskMetrics()) dv01 += r.metric_ == Metric::DV01;
    EXPECT_EQ(dv01, 1);
    EXPECT_EQ(static_cast<const IUnifiedRepricing&>(a).getProductType(), kez::metrics::ProductType::BASIS_SWAP);
    const auto attribution = a.calculateAttributionMetrics();
    EXPECT_EQ(attribution[0].provenance, MetricProvenance::PLACEHOLDER);
    EXPECT_EQ(attribution[1].provenance, MetricProvenance::NORMAL);
    for (const MetricResult& r : a.calculateCarryMetrics()) EXPECT_EQ(r.provenance, MetricProvenance::PLACEHOLDER);
    const auto flows = a.calculateCashflows(true);
    ASSERT_EQ(flows.size(), 2u);
    EXPECT_EQ(flows[0][0].flow_type, "BASE");
    const auto rows = a.calculateCashflowSchedule();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().leg, "BASE");
    EXPECT_EQ(rows.back().leg, "TERM");
}

TEST(XccyCalculator, LossesStayInTheFlaggedCurrency) {
    XCurrencySwapAdapter a(xccySwap());
    XCCYPFECalculator::PFEConfig config;
    config.num_simulations = 40;
    config.num_components = 1;
    config.key_tenors = {1.0, 2.0, 5.0};
    config.pc_volatilities = {0.0};
    config.pc_vectors = {{0.0, 0.0, 0.0}};
    config.fx_volatility = 0.0;
    XCCYPFECalculator calc(config);
    // Nothing moves: every scenario is the unshocked one, in either currency.
    for (bool flag : {true, false}) {
        EXPECT_NEAR(calc.calculateXCCYVaR(a, kez_test::kXccyRef, Period("3M"), 0.95, flag), 0.0, 1e-6) << flag;
        EXPECT_NEAR(calc.calculateXCCYES(a, kez_test::kXccyRef, Period("3M"), 0.95, flag), 0.0, 1e-6) << flag;
    }
    XCCYPFECalculator::PFEConfig moving;
    moving.num_simulations = 200;
    XCCYPFECalculator calc2(moving);
    const double term = calc2.calculateXCCYVaR(a, kez_test::kXccyRef, Period("3M"), 0.95, true);
    const double base = calc2.calculateXCCYVaR(a, kez_test::kXccyRef, Period("3M"), 0.95, false);
    EXPECT_GT(term, 0.0);
    EXPECT_GT(base, 0.0);
    EXPECT_LT(base, term); // a base-currency figure is the term figure over an FX rate near 7
    a.setPFECalculator(boost::make_shared<XCCYPFECalculator>(moving));
    const auto credit = a.calculateCreditRiskMetrics();
    EXPECT_NE(find(credit, Metric::EE), nullptr);
    EXPECT_NE(find(credit, Metric::DFE), nullptr);
}

// Scenario i is drawn from seed i + 1 whichever worker values it: the cross-currency figures of
// rate and FX moves together are the same on one thread and on 1, 3 or 8 workers.
TEST(XccyCalculator, SameFiguresForEveryWorkerCount) {
    XCurrencySwapAdapter a(xccySwap());
    XCCYPFECalculator::PFEConfig config;
    config.num_simulations = 203;
    config.fx_volatility = 0.12;
    XCCYPFECalculator calc(config);
    const Date v = kez_test::kXccyRef;
    double var = 0.0, ee = 0.0;
    {
        ScopedEnv mode("KEZ_RUNMODE", "SINGLETHREAD");
        var = calc.calculateXCCYVaR(a, v, Period("6M"), 0.95, true);
        ee = calc.calculateXCCYEE(a, v, Period("6M"));
    }
    EXPECT_NE(var, 0.0);
    for (const char* t : {"1", "3", "8"}) {
        ScopedEnv threads("KEZ_NUM_THREADS", t);
        EXPECT_EQ(calc.calculateXCCYVaR(a, v, Period("6M"), 0.95, true), var) << t;
        EXPECT_EQ(calc.calculateXCCYEE(a, v, Period("6M")), ee) << t;
    }
}

// With the rate components switched off the swap's value is linear in the FX rate (the term leg's
// notional is the base notional at that rate): V_i = K FX_i, so EE and PFE follow from the FX draws.
TEST(XccyCalculator, FxOnlyScenariosScaleTheUnshockedValue) {
    XCurrencySwapAdapter a(xccySwap());
    XCCYPFECalculator::PFEConfig config;
    config.num_simulations = 400;
    config.num_components = 1;
    config.key_tenors = {1.0, 2.0, 5.0};
    config.pc_volatilities = {0.0};
    config.pc_vectors = {{0.0, 0.0, 0.0}};
    config.fx_volatility = 0.2;
    XCCYPFECalculator calc(config);
    const Date v = kez_test::kXccyRef;
    const double T = (v.Advance(6, kez::Months) - v) / 365.0;
    const double rb = a.getBaseLegDiscountCurve()->InterpolatedValue(T);
    const double rt = a.getTermLegDiscountCurve()->InterpolatedValue(T);
    const PcaRateScenarios generator(config, config.rate_model);
    const auto b0 = generator.generateUnshockedScenario(a.getBaseLegEstimationCurve());
    const auto t0 = generator.generateUnshockedScenario(a.getTermLegEstimationCurve());
    const double k = a.calculateNPVWithCurves(b0, b0, t0, t0, 1.0, true);
    std::vector<double> values;
    for (int i = 0; i < 400; ++i)
        values.push_back(
            k * XCCYPFECalculator::scenarioFx(7.1, 0.2, T, rb, rt, XCCYPFECalculator::scenarioNormal(i)));
    const double ee = calc.calculateXCCYEE(a, v, Period("6M"));
    double mean = 0.0;
    for (double x : values) mean += std::max(x, 0.0);
    mean /= 400.0;
    EXPECT_NEAR(ee, mean, 1e-8 * std::fabs(k) * 7.1);
    std::vector<double> e;
    for (double x : values) e.push_back(std::max(x, 0.0));
    std::sort(e.begin(), e.end());
    EXPECT_NEAR(calc.calculateXCCYPFE(a, v, Period("6M"), 0.9), e[359], 1e-8 * std::fabs(k) * 7.1);
}

} // namespace SwapAdapterTest
} // namespace
