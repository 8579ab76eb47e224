#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/fxvol/FlySolver.hpp"
#include "support/Expect.hpp"

namespace {

using kez::FlySolver;

using kez_test::bareText;

// Reference 2024-01-02 (45293), spot two days later, expiry and delivery about three months on.
constexpr std::int32_t kRef = 45293;
constexpr std::int32_t kSpot = 45295;
constexpr std::int32_t kExpiry = 45384;
constexpr std::int32_t kDelivery = 45386;

FlySolver make(std::int32_t rateType, double domestic, double foreign, std::vector<std::int32_t> dayCounts = {},
               std::int32_t ref = kRef, std::int32_t spot = kSpot) {
    return FlySolver(ref, spot, 1.25, true, false, rateType, 3, kExpiry, kDelivery, 0.1, 0.01, 0.02, domestic,
                     foreign, 1, 0, std::move(dayCounts));
}

TEST(FlySolver, ConstructionState) {
    const FlySolver s = make(2, 0.05, 0.03);
    EXPECT_EQ(s.m_referenceDate, kRef);
    EXPECT_EQ(s.m_spotDate, kSpot);
    EXPECT_TRUE(s.m_negativeRiskReversalSign);
    EXPECT_FALSE(s.m_plainDelta);
    EXPECT_TRUE(s.m_extrapolateTo5Delta && s.m_extrapolateTo2Delta);
    EXPECT_EQ(s.m_deltaType, 1);
    EXPECT_EQ(s.m_deltaTypes, std::vector<std::int32_t>{1});
    EXPECT_EQ(s.m_smileMethod, 3);
    EXPECT_EQ(s.m_expiryInterpolation, 2);
    EXPECT_EQ(s.m_rateType, 2);
    EXPECT_EQ(s.m_butterflySpreadTypes, std::vector<std::int32_t>{2});
    EXPECT_TRUE(s.m_fly5.empty() && s.m_fly2.empty() && s.m_riskReversal5.empty() && s.m_riskReversal2.empty());
    EXPECT_TRUE(s.m_smileFly25.empty() && s.m_smileFly10.empty());
    EXPECT_FALSE(s.m_trialSurface);
    EXPECT_FALSE(s.m_marketFliesSet);
    EXPECT_EQ(s.m_atmVols, std::vector<double>{0.1});
    EXPECT_EQ(s.m_riskReversal10, std::vector<double>{0.02});
    // Rate type 2 keeps the rates; times on 365 days from the reference and the spot date.
    EXPECT_EQ(s.m_domesticRates, std::vector<double>{0.05});
    EXPECT_DOUBLE_EQ(s.m_expiryTime, 91.0 / 365.0);
    EXPECT_DOUBLE_EQ(s.m_deliveryTime, 91.0 / 365.0);
    EXPECT_DOUBLE_EQ(s.m_rateDifferential, 0.02);
    EXPECT_DOUBLE_EQ(s.m_forward, 1.25 * std::exp(0.02 * 91.0 / 365.0));
}

TEST(FlySolver, ForwardUsesTheDeliveryTimeFromSpot) {
    // Equal rates: the forward is the spot whatever the dates.
    EXPECT_DOUBLE_EQ(make(7, 0.04, 0.04).m_forward, 1.25);
    const FlySolver s = FlySolver(kRef, kRef + 30, 2.0, false, true, 2, 0, kExpiry, kRef + 30 + 73, 0.1, 0, 0, 0.06,
                                  0.01, 0, 0, {});
    EXPECT_DOUBLE_EQ(s.m_deliveryTime, 0.2);
    EXPECT_DOUBLE_EQ(s.m_forward, 2.0 * std::exp(0.05 * 0.2));
}

TEST(FlySolver, DiscountFactorRates) {
    const FlySolver ones = make(3, 1.0, 1.0);
    EXPECT_EQ(ones.m_domesticRates[0], 0.0);
    EXPECT_EQ(ones.m_forward, 1.25);
    const FlySolver s = make(3, 0.99, 0.995);
    const double t = 91.0 / 365.0;
    EXPECT_DOUBLE_EQ(s.m_domesticRates[0], -std::log(0.99) / t);
    EXPECT_DOUBLE_EQ(s.m_foreignRates[0], -std::log(0.995) / t);
    EXPECT_EQ(s.m_rateType, 2);
    // No time to delivery or a factor that is not positive would give infinities.
    EXPECT_NE(bareText([] {
                  FlySolver(kRef, kSpot, 1.0, false, false, 3, 0, kExpiry, kSpot, 0.1, 0, 0, 1.0, 1.0, 0, 0, {});
              }),
              "<nothing thrown>");
    EXPECT_NE(bareText([] { make(3, 0.0, 0.99); }), "<nothing thrown>");
}

TEST(FlySolver, DepositRates) {
    // 91 days, simple rates on 360 and 365 days: continuous = ln(1 + r d / B) * 365 / d.
    const FlySolver s = make(1, 0.05, 0.03, {360, 365});
    EXPECT_NEAR(s.m_domesticRates[0], std::log(1.0 + 0.05 * 91.0 / 360.0) * 365.0 / 91.0, 1e-14);
    EXPECT_NEAR(s.m_foreignRates[0], std::log(1.0 + 0.03 * 91.0 / 365.0) * 365.0 / 91.0, 1e-14);
    EXPECT_EQ(bareText([] { make(1, 0.0, 0.0); }), "flySolver: day count convention is required for DEPOSIT RateType");
    EXPECT_THROW(make(1, 0.05, 0.03, {360}), std::out_of_range);
}

TEST(FlySolver, FarDatesDoNotWrapTheDayCounts) {
    // The lowest serial lies about 2^31 days before the reference date: a negative time, never a
    // wrapped positive one.
    const std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    const FlySolver s(kRef, kSpot, 1.0, false, false, 2, 0, lowest, lowest, 0.1, 0, 0, 0.0, 0.0, 0, 0, {});
    EXPECT_DOUBLE_EQ(s.m_expiryTime, (-2147483648.0 - kRef) / 365.0);
    EXPECT_DOUBLE_EQ(s.m_deliveryTime, (-2147483648.0 - kSpot) / 365.0);
    // Deposit rates over a negative span are converted as over a millionth of a day: a simple
    // rate r on basis 365 then comes back as very nearly r (ln(1 + r * 1e-6 / 365) * 365 / 1e-6,
    // which the discount factor 1 / (1 + 1.4e-10) carries to about 1e-6 relative).
    const FlySolver d(kRef, kSpot, 1.0, false, false, 1, 0, kExpiry, lowest, 0.1, 0, 0, 0.05, 0.05, 0, 0,
                      {365, 365});
    EXPECT_NEAR(d.m_domesticRates[0], 0.05, 1e-7);
    EXPECT_NEAR(d.m_foreignRates[0], 0.05, 1e-7);
}

TEST(FlySolver, DateChecks) {
    EXPECT_NO_THROW(make(2, 0.0, 0.0, {}, kRef, kRef));
    EXPECT_EQ(bareText([] { make(2, 0, 0, {}, kRef, kRef - 1); }),
              "checkParameters: spot date is prior to the reference date");
    EXPECT_EQ(bareText([] { make(2, 0, 0, {}, 0, 0); }), "checkParameters: reference date must be a valid date");
    EXPECT_EQ(bareText([] { make(2, 0, 0, {}, kRef, -3); }), "checkParameters: spot date must be a valid date");
    EXPECT_EQ(bareText([] { kez::checkParameters(-1, 5); }), "checkParameters: reference date must be a valid date");
}

} // namespace
