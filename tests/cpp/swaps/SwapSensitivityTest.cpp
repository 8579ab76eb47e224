#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "kez/swaps/CrossCurrencySwap.hpp"
#include "support/Expect.hpp"
#include "swaps/BasisFixtures.hpp"
#include "swaps/SwapFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace swap_sensitivity_test {

using namespace kez_test;
using kez::YieldCurvePtr;

namespace {

const kez::Date kStart = ymd(2025, 1, 15);

double sum(const std::map<kez::Date, double>& m) {
    double s = 0.0;
    for (const auto& [d, v] : m) s += v;
    return s;
}

class VanillaCurveRisk : public ::testing::TestWithParam<double> {};

// The plain swap pays 4 % on 1m and receives simple forwards, all on one flat curve z with
// t_i = days / 365 from the start. By hand:
//   fixed leg  PV = -c N sum tau_i DF_i          -> d/dz_i = c N tau_i t_i DF_i at each payment date;
//   float leg  PV = N sum tau_i F_i DF_i, F_i = (DF_{i-1} / DF_i - 1) / tau_i on the estimation
//              curve -> parallel estimation risk N sum (t_i - t_{i-1}) DF_{i-1};
//   the whole swap, one curve: NPV = N (1 - DF_T) - c N sum tau_i DF_i,
//              dNPV/dz = N T DF_T + c N sum tau_i t_i DF_i.
TEST_P(VanillaCurveRisk, MatchesHandDerivatives) {
    const double z = GetParam();
    kez::VanillaSwap swap = plainSwap(z);
    const YieldCurvePtr c = flatCurvePtr(kStart, z);
    const std::vector<kez::Date> q = plainQuarterEnds();
    const double N = 1e6, cpn = 0.04;

    const std::map<kez::Date, double> fixed = swap.dNPVdZ(c, c, c, c, 1.0, 2);
    ASSERT_EQ(fixed.size(), q.size());
    double estimation = 0.0, whole = N * act365(kStart, q.back()) * flatDf(z, kStart, q.back());
    for (std::size_t i = 1; i < q.size(); ++i) {
        const double tau = act365(q[i - 1], q[i]), t = act365(kStart, q[i]);
        EXPECT_NEAR(fixed.at(q[i]), cpn * N * tau * t * flatDf(z, kStart, q[i]), 1e-6) << i;
        estimation += N * tau * flatDf(z, kStart, q[i - 1]);
        whole += cpn * N * tau * t * flatDf(z, kStart, q[i]);
    }
    EXPECT_DOUBLE_EQ(fixed.at(q[0]), 0.0);
    EXPECT_NEAR(sum(swap.dNPVdZ(c, c, c, c, 1.0, 0)), estimation, 1e-5);
    EXPECT_NEAR(sum(swap.dNPVdZ(c, c, c, c, 1.0, 4)), whole, 1e-5);
    // And a central difference of the NPV on the whole curve moved by +-1 bp (error h^2 T^3 N / 6).
    const double h = 1e-4;
    EXPECT_NEAR(sum(swap.dNPVdZ(c, c, c, c, 1.0, 4)), (plainSwap(z + h).NPV() - plainSwap(z - h).NPV()) / (2 * h),
                0.05);
    // Risk type 3 is 1 and 2 together.
    EXPECT_NEAR(sum(swap.dNPVdZ(c, c, c, c, 1.0, 3)),
                sum(swap.dNPVdZ(c, c, c, c, 1.0, 1)) + sum(fixed), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Rates, VanillaCurveRisk, ::testing::Values(0.03, -0.005, 0.12));

TEST(SwapCurveRisk, RejectedRequests) {
    kez::VanillaSwap swap = plainSwap(0.03);
    const YieldCurvePtr c = flatCurvePtr(kStart, 0.03);
    EXPECT_EQ(errorMessage([&] { swap.dNPVdZ(c, c, c, c, 1.0, 5); }), "Invalid risk type");
    kez::BasisSwap basis = BasisTerms().build();
    for (int type : {1, 2, 3, 7, -1})
        EXPECT_EQ(errorMessage([&] { basis.dNPVdZ(c, c, c, c, 1.0, type); }), "Invalid risk type") << type;
    EXPECT_EQ(errorMessage([&] { swap.m_floatingLeg->dNPVdZ(c, c, false, 2, false); }), "Invalid risk type");
    EXPECT_EQ(errorMessage([&] { swap.m_fixedLeg->dNPVdZ(c, c, false, 0, false); }),
              "Can only compute discounting risk here");
    swap.m_fixedLeg->m_paymentType = 1;
    EXPECT_EQ(errorMessage([&] { swap.dNPVdZ(c, c, c, c, 1.0, 2); }),
              "Can only compute dNPVdZ for inarrears paying swaps");
}

// Groups of one period compound nothing: the discount risk is the uncompounded one.
TEST(SwapCurveRisk, CompoundingGroupsOfOneChangeNothing) {
    kez::VanillaSwap swap = plainSwap(0.03);
    const YieldCurvePtr c = flatCurvePtr(kStart, 0.03);
    const auto plain = swap.m_floatingLeg->dNPVdZ(c, c, false, 1, false);
    swap.m_floatingLeg->m_compoundingFrequency = 1;
    const auto grouped = swap.m_floatingLeg->dNPVdZ(c, c, false, 1, false);
    ASSERT_EQ(plain.size(), grouped.size());
    for (const auto& [d, v] : plain) EXPECT_NEAR(grouped.at(d), v, 1e-9);
}

// Cross-currency base leg discount risk, with exchanges and forwards quoted continuously
// compounded, each coupon the curve's growth e^(z tau_i) - 1 (tau in days / 365):
// PV = -N (-1 + sum (e^(z tau_i) - 1) DF_i + DF_T), so dPV/dz at fixed coupons is
// N (sum (e^(z tau_i) - 1) t_i DF_i + T DF_T).
TEST(SwapCurveRisk, CrossCurrencyDiscountRiskAndIndexation) {
    const auto cal = boost::make_shared<kez::Calendar>();
    const kez::DayCounter dc(kez::DayCounter::Act365Fixed);
    const auto build = [&](const kez::Date& settlement, int resettable) {
        return kez::CrossCurrencySwap(settlement, kStart, ymd(2027, 1, 15), cal, dc, 0.0, 1.25, kez::Quarterly,
                                      kez::Quarterly, cal, nullptr, nullptr, 1e6, resettable, 0, 0, cal, cal, nullptr,
                                      0, 0, -100.0, -100.0, -100.0, -100.0, kez::ModifiedFollowing,
                                      kez::ModifiedFollowing, false, false, true, 0, 0, cal, cal, true, 0, 0, cal,
                                      cal, dc);
    };
    const double z = 0.03;
    const YieldCurvePtr c = flatCurvePtr(kStart, z);
    const std::vector<kez::Date> q = plainQuarterEnds();
    double expected = 1e6 * act365(kStart, q.back()) * flatDf(z, kStart, q.back());
    for (std::size_t i = 1; i < q.size(); ++i)
        expected += 1e6 * std::expm1(z * act365(q[i - 1], q[i])) * act365(kStart, q[i]) * flatDf(z, kStart, q[i]);
    kez::CrossCurrencySwap swap = build(kStart, 0);
    EXPECT_NEAR(sum(swap.dNPVdZ(c, c, c, c, 1.25, 1)), expected, 1e-4);
    // The term leg, 1.25 times the notional and receiving, is brought back by K = fx on one curve.
    EXPECT_NEAR(sum(swap.dNPVdZ(c, c, c, c, 1.25, 0)), -expected, 1e-4);
    EXPECT_EQ(errorMessage([&] { swap.dNPVdZ(c, c, c, c, 1.25, 4); }), "Invalid risk type");

    kez::CrossCurrencySwap unsettled = build(kez::Date(), 0);
    EXPECT_TRUE(unsettled.IndexationdNPVdZ(true, c, c, 1.25).empty());
    kez::CrossCurrencySwap resettable = build(kez::Date(), 1);
    EXPECT_EQ(errorMessage([&] { resettable.IndexationdNPVdZ(true, c, c, 1.25); }), "Invalid settlement date");
    // Reset risk sits on the reset dates strictly inside the swap.
    kez::CrossCurrencySwap settled = build(kStart, 1);
    settled.Price(c, c, c, c, 1.25);
    const auto indexation = settled.IndexationdNPVdZ(false, c, c, 1.25);
    ASSERT_FALSE(indexation.empty());
    EXPECT_GT(indexation.begin()->first, q.front());
    EXPECT_LT(indexation.rbegin()->first, q.back());
}

} // namespace

namespace {

// The plain swap receives floating and pays 4 % for two years on one flat curve of continuous
// rate z (Act/365F): its floating coupons are N (exp(z d_i) - 1), d_i the period's days / 365.
// The GIRR bumps add up to a parallel 1 bp move of the estimation rate, which moves the swap by
// sum N (exp((z + h) d_i) - exp(z d_i)) exp(-z t_i) / h, the discount curve staying where it is.
// Vertices from 3Y on lie beyond the swap's last date (2Y) and move nothing.
TEST(VanillaGirrDeltas, EstimationRiskSitsOnTheShortVertices) {
    const double z = 0.03, N = 1e6, c = 0.04, h = 0.0001;
    kez::VanillaSwap swap = plainSwap(z);
    const std::vector<kez::Date> q = plainQuarterEnds();
    double npv = 0.0, parallel = 0.0;
    for (std::size_t i = 1; i < q.size(); ++i) {
        const double d = act365(q[i - 1], q[i]), df = flatDf(z, q.front(), q[i]);
        npv += N * (std::exp(z * d) - 1.0) * df - N * c * d * df;
        parallel += N * (std::exp((z + h) * d) - std::exp(z * d)) * df / h;
    }
    ASSERT_NEAR(swap.NPV(), npv, 1e-6);
    const std::vector<double> deltas = swap.FrtbGirrDeltas(1.0);
    ASSERT_EQ(deltas.size(), 10u);
    for (std::size_t k = 4; k < 10; ++k) EXPECT_NEAR(deltas[k], 0.0, 1e-6) << k;
    for (std::size_t k = 0; k < 4; ++k) EXPECT_GT(deltas[k], 0.0) << k;
    const double total = std::accumulate(deltas.begin(), deltas.end(), 0.0);
    EXPECT_NEAR(total, parallel, 1e-4 * parallel);
    const std::vector<double> doubled = swap.FrtbGirrDeltas(2.0);
    for (std::size_t k = 0; k < 10; ++k) EXPECT_NEAR(doubled[k], 2.0 * deltas[k], 1e-6);

    const std::string json = swap.FrtbGirrDeltasJson(1.0);
    ASSERT_GE(json.size(), 2u);
    EXPECT_EQ(json.front(), '[');
    EXPECT_EQ(json.back(), ']');
    EXPECT_EQ(std::count(json.begin(), json.end(), ','), 9);
    EXPECT_EQ(json.find(' '), std::string::npos);
    // Seventeen digits after every decimal point.
    const std::size_t dot = json.find('.'), comma = json.find(',');
    EXPECT_EQ(comma - dot - 1, 17u);
}

// The rebuild keeps every term of the swap (here payment lags), so on the swap's own curve and
// reference date it is worth the swap's NPV, and the P&L starts from that value.
TEST(VanillaPnl, RebuildKeepsTheSwapsTerms) {
    kez::RateConvention c = plainConvention();
    c.fixedPaymentLag = 2;
    c.floatPaymentLag = 2;
    kez::VanillaSwap lagged = plainSwap(0.03, 0.04, -1, ymd(2027, 1, 15), c);
    const kez::Date ref = lagged.m_referenceDate;
    const double npv = lagged.NPV();
    ASSERT_GT(std::fabs(npv - plainSwap(0.03).NPV()), 1.0);
    EXPECT_NEAR(lagged.RebuildForRisk(ref, lagged.m_floatingEstimationYieldCurve).NPV(), npv, 1e-9);
    const kez::Date later = ymd(2025, 7, 15);
    EXPECT_NEAR(lagged.PNL(ref, later), lagged.RebuildForRisk(later, lagged.m_floatingEstimationYieldCurve).NPV() - npv,
                1e-9);
}

TEST(VanillaPnl, EqualDatesGiveNothingAndTheSwapIsUntouched) {
    kez::VanillaSwap swap = plainSwap(0.03);
    const double before = swap.NPV();
    EXPECT_DOUBLE_EQ(swap.PNL(kStart, kStart), 0.0);
    EXPECT_NE(swap.PNL(kStart, ymd(2025, 7, 15)), 0.0);
    EXPECT_DOUBLE_EQ(swap.NPV(), before);
}

} // namespace

}  // namespace swap_sensitivity_test
}  // namespace
