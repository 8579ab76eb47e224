// Strikes of deltas that lie far from the spot (long expiries, high volatilities, forwards far from
// the spot) and the premium-adjusted call's choice of root. References are QuantLib 1.44's
// BlackDeltaCalculator::strikeFromDelta on the same discount factors and standard deviation, or
// the closed-form inverse of the plain forward delta written here.
#include <gtest/gtest.h>

#include <cmath>

#include "kez/math/NormalDistribution.hpp"
#include "kez/options/VanillaOption.hpp"
#include "support/Expect.hpp"

namespace {
namespace vanilla_delta_strike_range_test {

using kez::VanillaOption;

// European, times T = Tdel, continuous rates, notional 1; strike at the spot.
VanillaOption optionAt(int callPut, double S, double sigma, double T, double rd, double rf, int buySell = 1) {
    return VanillaOption(callPut, S, sigma, T, T, rd, rf, S, 0, 1, buySell, 1.0, 10000);
}

struct FarCase {
    const char* name;
    int callPut;
    double S, sigma, T, rd, rf, target;
    bool forwardDelta, plain;
    double reference;
};

class FarDeltaStrike : public ::testing::TestWithParam<FarCase> {};

// These strikes lie outside 1.5 times the spot either way, where the search used to stop with
// "root must be bracketed".
TEST_P(FarDeltaStrike, MatchesPeer) {
    const FarCase& c = GetParam();
    const VanillaOption o = optionAt(c.callPut, c.S, c.sigma, c.T, c.rd, c.rf);
    const double K = c.forwardDelta ? o.StrikeImpliedFromForwardDelta(c.target, c.plain, false, 1e-12)
                                    : o.StrikeImpliedFromDelta(c.target, c.plain, false, 1e-12);
    EXPECT_NEAR(K, c.reference, 1e-8 * c.reference);
    const double delta = c.forwardDelta ? o.ForwardDeltaAtStrike(c.plain, false, K) : o.DeltaAtStrike(c.plain, false, K);
    EXPECT_NEAR(delta, c.target, 1e-9);
}

// 10Y 10-delta call at 20%: F exp(s^2 / 2 + s N^-1(0.9)), F = exp(0.2), s = 0.2 sqrt(10).
const double kTenDeltaCall = std::exp(0.2) * std::exp(0.2 + 0.2 * std::sqrt(10.0) * kez::inverseNormalCdf(0.9));

INSTANTIATE_TEST_SUITE_P(
    LongAndWide, FarDeltaStrike,
    ::testing::Values(FarCase{"tenYearTenDeltaCall", 0, 1.0, 0.2, 10.0, 0.03, 0.01, 0.10, true, true, kTenDeltaCall},
                      FarCase{"tenYearTenDeltaPut", 1, 1.0, 0.2, 10.0, 0.03, 0.01, -0.10, true, true,
                              0.6633023388820232},
                      FarCase{"tenYearPremiumAdjustedSpotCall", 0, 1.0, 0.2, 10.0, 0.03, 0.01, 0.25, false, false,
                              1.7156288350550952},
                      FarCase{"tenYearPremiumAdjustedForwardCall", 0, 1.0, 0.2, 10.0, 0.03, 0.01, 0.10, true, false,
                              3.014577616722495},
                      // Forward at half the spot: the at-the-money forward delta's strike.
                      FarCase{"forwardFarBelowSpot", 0, 20.32036526026128, 0.018349732400275817, 18.40700429051935,
                              0.11625003414879995, 0.15512756243332795, 0.4933620779927376, true, true,
                              9.978309429197296},
                      // Premium-adjusted spot call just below the spot, with its hump well below.
                      FarCase{"premiumAdjustedBesideRange", 0, 15.291136228234945, 0.16653845869294615,
                              1.9584859225241875, -0.018791485268299726, 0.16094741199413776, 0.5231125938740211,
                              true, false, 10.132582874522857}),
    [](const ::testing::TestParamInfo<FarCase>& info) { return std::string(info.param.name); });

// A premium-adjusted call delta rises to a hump and falls again. With the spot's range holding the
// root of the rising branch only, the search answered that one (0.02658) where the market quotes the
// strike above the hump (QuantLib 0.45677).
TEST(PremiumAdjustedCallStrike, TakesTheRootAboveTheHump) {
    const VanillaOption o = optionAt(0, 0.03174565824491749, 1.6644049134275152, 1.5946314661165837,
                                     0.12465356002105296, 0.17810779058311169);
    const double target = 0.1077460091077991;
    const double K = o.StrikeImpliedFromDelta(target, false, false, 1e-12);
    EXPECT_NEAR(K, 0.4567656478950638, 1e-8);
    EXPECT_NEAR(o.DeltaAtStrike(false, false, K), target, 1e-9);
    // A sold option's scaled delta has the other sign; the same strike answers its negated target.
    const VanillaOption sold = optionAt(0, 0.03174565824491749, 1.6644049134275152, 1.5946314661165837,
                                        0.12465356002105296, 0.17810779058311169, -1);
    EXPECT_NEAR(sold.StrikeImpliedFromDelta(-target, false, true, 1e-12), 0.4567656478950638, 1e-8);
}

TEST(PremiumAdjustedCallStrike, TargetAboveTheHumpIsRefused) {
    // Forward PA call delta never exceeds 0.2 at s = 0.6 sqrt(10): no strike, an error.
    const VanillaOption o = optionAt(0, 1.0, 0.6, 10.0, 0.03, 0.01);
    EXPECT_THROW(o.StrikeImpliedFromForwardDelta(0.5, false, false, 1e-12), const char*);
}

TEST(StrikeNotationDelta, TenYearTenDeltaCall) {
    const VanillaOption o = optionAt(0, 1.0, 0.2, 10.0, 0.03, 0.01);
    EXPECT_NEAR(VanillaOption::StrikeFromNotation(o, "10D", "mid", -1.0, -1.0), kTenDeltaCall, 1e-8);
}

} // namespace vanilla_delta_strike_range_test
} // namespace
