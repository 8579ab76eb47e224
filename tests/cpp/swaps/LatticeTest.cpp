#include <gtest/gtest.h>

#include <cmath>

#include "support/Expect.hpp"
#include "swaps/LatticeFixtures.hpp"
#include "swaps/SwapFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace lattice_test {

using namespace kez_test;

namespace {

const kez::Date kRef = ymd(2025, 1, 15);

class FlatLatticeDiscount : public ::testing::TestWithParam<int> {};

// One node per layer at rate 3 %: both kinds give exp(-0.03 T) for whole steps, 1 at T = 0.
TEST_P(FlatLatticeDiscount, IsExponentialOfTheRate) {
    const kez::SRLatticePtr L = flatLattice(kRef, 0.03, 0.25, 41, GetParam());
    std::vector<double> df;
    for (int r : {0, 3, 39}) {
        for (int steps : {0, 1, 40 - r}) {
            const double T = steps * 0.25;
            L->latticeDiscountFactor(df, r, T, false);
            ASSERT_EQ(df.size(), 1u);
            EXPECT_NEAR(df[0], std::exp(-0.03 * T), 1e-14) << r << " " << steps;
        }
    }
    // The lattice's last time is accepted, a little more is not.
    EXPECT_EQ(thrownText([&] { L->latticeDiscountFactor(df, 2, 10.0 - 0.5, false); }), nothingThrown);
    EXPECT_EQ(bareText([&] { L->latticeDiscountFactor(df, 2, 10.0 - 0.5 + 1e-9, false); }),
              " Can't calc DF beyond lattice end.");
}

INSTANTIATE_TEST_SUITE_P(Kinds, FlatLatticeDiscount, ::testing::Values(1, 2));

TEST(LatticeQueries, RejectedArguments) {
    const kez::SRLatticePtr L = flatLattice(kRef, 0.03, 0.25, 5);
    std::vector<double> df;
    EXPECT_EQ(bareText([&] { L->latticeDiscountFactor(df, -1, 0.5, false); }), " layerNumber must be 0 or more.");
    EXPECT_EQ(bareText([&] { L->latticeDiscountFactor(df, 5, 0.0, false); }), " layerNumber too high.");
    EXPECT_EQ(bareText([&] { L->latticeDiscountFactor(df, 0, -1e-9, false); }), " TimeToMaturity must be positive.");
    EXPECT_EQ(bareText([&] { L->nodeDiscountFactor(0, -1, 0.5); }), " Node number must be 0 or more.");
    EXPECT_EQ(bareText([&] { L->nodeDiscountFactor(0, 1, 0.5); }), " Node number too high.");
    EXPECT_EQ(errorMessage([&] { L->Rollback(kez::Date()); }),
              "Have not work a way to find last date of lattice for rollback yet");
    L->kind = 3;
    EXPECT_NE(thrownText([&] { L->latticeDiscountFactor(df, 0, 0.5, false); }), nothingThrown);
}

// Constant volatility s and no drift: the exponent sums to s^2 T^3 / 6, whole steps or not.
TEST(LatticeQueries, ClosedFormExponentAndLayerTolerance) {
    const kez::SRLatticePtr L = flatLattice(kRef, 0.02, 0.25, 21);
    for (kez::SRLayer& layer : L->layers) layer.volatility = 0.01;
    for (double T : {1.0, 1.1, 3.3}) {
        EXPECT_NEAR(L->analyticExponent(2, T), 1e-4 * T * T * T / 6.0, 1e-15) << T;
        EXPECT_NEAR(L->nodeDiscountFactor(2, 0, T), std::exp(1e-4 * T * T * T / 6.0 - 0.02 * T), 1e-14);
    }
    // Layer 1 sits 0.0002 y after day 73 (within a tenth of a day): day 73 belongs to it;
    // 0.0003 y after it is too far, and day 73 falls in layer 0.
    const kez::Date day73 = kRef + 73;
    L->dt = 0.2002;
    EXPECT_EQ(L->stepIndex(day73), 1);
    L->dt = 0.2003;
    EXPECT_EQ(L->stepIndex(day73), 0);
}

// Two steps of a trinomial tree by hand: DF = exp(-r0 dt) sum_k p_k exp(-r_k dt).
TEST(LatticeQueries, BackwardInductionOverATree) {
    auto L = boost::make_shared<kez::SRLattice>();
    L->kind = 2;
    L->dt = 0.5;
    L->layerCount = 3;
    L->endTime = 1.0;
    L->yieldCurve = flatCurvePtr(kRef, 0.03);
    L->layers.resize(3);
    const double rates[3] = {0.02, 0.03, 0.045}, p[3] = {0.2, 0.5, 0.3};
    L->layers[0].nodeCount = 1;
    L->layers[0].nodes.resize(1);
    L->layers[0].nodes[0].rate = 0.03;
    for (int k = 0; k < 3; ++k) {
        L->layers[0].nodes[0].offsets[k] = k - 1;
        L->layers[0].nodes[0].probabilities[k] = p[k];
    }
    for (int i = 1; i < 3; ++i) {
        L->layers[i].nodeCount = 3;
        L->layers[i].nodes.resize(3);
        for (int n = 0; n < 3; ++n) {
            L->layers[i].nodes[n].rate = rates[n];
            L->layers[i].nodes[n].probabilities[1] = 1.0;
        }
    }
    std::vector<double> df;
    L->latticeDiscountFactor(df, 0, 1.0, false);
    double expected = 0.0;
    for (int k = 0; k < 3; ++k) expected += p[k] * std::exp(-rates[k] * 0.5);
    EXPECT_NEAR(df[0], std::exp(-0.03 * 0.5) * expected, 1e-15);
    // Shifted discounting takes each layer's shift off its rates.
    for (kez::SRLayer& layer : L->layers) layer.shift = 0.01;
    L->latticeDiscountFactor(df, 0, 1.0, true);
    EXPECT_NEAR(df[0], std::exp(-0.02 * 0.5) * expected * std::exp(0.01 * 0.5), 1e-15);
}

// On a flat lattice a flow deposited at its period start with the discount factor to its
// payment date and rolled back is worth exp(-rho t_pay). The fixed leg: sum c N tau_i DF_i plus
// the whole principal repaid at the end, N DF_T. The floating forwards telescope: N (1 - DF_T)
// plus the same principal, so the floating leg is worth N and in the swap the principals cancel.
TEST(LatticePricing, LegsAndSwapOnAFlatLattice) {
    const double rho = 0.03, N = 1e6, c = 0.04;
    const kez::SRLatticePtr L = flatLattice(kRef, rho, 0.1, 25);
    const std::vector<kez::Date> q = plainQuarterEnds();
    const double T = act365(kRef, q.back());
    double annuity = 0.0;
    for (std::size_t i = 1; i < q.size(); ++i) annuity += act365(q[i - 1], q[i]) * std::exp(-rho * act365(kRef, q[i]));

    kez::FixedLeg fixed = FixedTerms().build();
    const double fixedValue = c * N * annuity + N * std::exp(-rho * T);
    EXPECT_NEAR(fixed.LatticePrice(L), fixedValue, 1e-6);
    EXPECT_NEAR(fixed.LatticePrice(L), fixedValue, 1e-6); // the accumulators start afresh

    kez::VanillaSwap swap = plainSwap(rho);
    EXPECT_NEAR(swap.m_floatingLeg->LatticePrice(L), N, 1e-6);
    EXPECT_NEAR(swap.LatticePrice(L), N * (1.0 - std::exp(-rho * T)) - c * N * annuity, 1e-6);

    // A payment beyond the lattice fails with the lattice's text.
    const kez::SRLatticePtr shortLattice = flatLattice(kRef, rho, 0.1, 10);
    EXPECT_EQ(bareText([&] { fixed.LatticePrice(shortLattice); }), " Can't calc DF beyond lattice end.");
}

} // namespace

}  // namespace lattice_test
}  // namespace
