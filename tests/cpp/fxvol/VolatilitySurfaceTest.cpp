#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kez/fxvol/VolatilitySurface.hpp"
#include "kez/math/NormalDistribution.hpp"
#include "support/Expect.hpp"

namespace {

using kez::VolatilitySurface;
using kez_test::bareText;
using kez_test::thrownText;

// A two-expiry market: reference 2025-01-15, spot date 2025-01-17, spot 7.10; expiries 2025-04-15
// and 2026-01-15 delivering 90 and 367 days after spot.
constexpr std::int32_t kRef = 45672;
constexpr std::int32_t kSpot = 45674;
constexpr std::int32_t kExpiry1 = 45762;
constexpr std::int32_t kExpiry2 = 46037;
constexpr std::int32_t kDelivery1 = kSpot + 90;
constexpr std::int32_t kDelivery2 = kSpot + 367;
constexpr std::int32_t kMidDate = 45872; // 2025-08-03
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Market {
    std::int32_t ref = kRef;
    std::int32_t spotDate = kSpot;
    double spot = 7.10;
    bool putMinusCall = false;
    bool plain = true;
    std::int32_t rateType = 2;
    std::int32_t surfaceType = 5;
    std::int32_t timeInterpolation = 2;
    std::vector<std::int32_t> expiries{kExpiry1, kExpiry2};
    std::vector<std::int32_t> deliveries{kDelivery1, kDelivery2};
    std::vector<double> atm{0.095, 0.10};
    std::vector<double> fly25{0.004, 0.005};
    std::vector<double> fly10{0.014, 0.018};
    std::vector<double> rr25{0.015, 0.02};
    std::vector<double> rr10{0.028, 0.035};
    std::vector<double> rd{0.018, 0.02};
    std::vector<double> rf{0.04, 0.045};
    std::vector<std::int32_t> deltaTypes{0, 0};
    std::vector<std::int32_t> atmTypes{1, 1};
    std::vector<std::int32_t> flyTypes{2, 2};
    std::vector<double> callRatios, putRatios, shortDays, shortWeights;

    VolatilitySurface build() const {
        return VolatilitySurface(ref, spotDate, spot, putMinusCall, plain, rateType, surfaceType, timeInterpolation,
                                 expiries, deliveries, atm, fly25, fly10, rr25, rr10, rd, rf, deltaTypes, atmTypes,
                                 flyTypes, callRatios, putRatios, shortDays, shortWeights);
    }
    // Only the one-year expiry.
    Market& oneYear() {
        expiries = {kExpiry2};
        deliveries = {kDelivery2};
        for (auto* v : {&atm, &fly25, &fly10, &rr25, &rr10, &rd, &rf}) v->erase(v->begin());
        for (auto* v : {&deltaTypes, &atmTypes, &flyTypes}) v->erase(v->begin());
        return *this;
    }
};

TEST(VolatilitySurfaceAtm, DeltaNeutralStrikeAndDeltaPlainAndPremiumAdjusted) {
    // Delta-neutral straddle, spot deltas: K = F exp(+-vol^2 T / 2); put delta 0.5 exp(-rf t), or
    // 0.5 exp(-vol^2 T / 2) exp(-rf t) when premium-adjusted.
    Market m;
    const VolatilitySurface plain = m.build();
    EXPECT_NEAR(plain.atmStrikes()[1], 6.9584573019, 1e-9);
    EXPECT_NEAR(plain.atmDeltas()[1], 0.4778808927, 1e-10);
    m.plain = false;
    const VolatilitySurface adjusted = m.build();
    EXPECT_NEAR(adjusted.atmStrikes()[1], 6.8892194949, 1e-9);
    // 0.4975062396 = 0.5 exp(-vol^2 T / 2) is the forward premium-adjusted delta; on spot deltas it
    // is scaled by exp(-rf t) (QuantLib's PaSpot gives 0.47549745184715786 for this strike).
    EXPECT_NEAR(adjusted.atmDeltas()[1], 0.4754974518, 1e-10);
    m.deltaTypes = {1, 1};
    EXPECT_NEAR(m.build().atmDeltas()[1], 0.4975062396, 1e-10);
}

TEST(VolatilitySurfaceAtm, ConventionsByFormula) {
    // Per ATM type and delta convention, the strike and put delta of Part formulas computed here.
    const double S = 7.10, rd = 0.02, rf = 0.045, vol = 0.10, T = 365.0 / 365.0, t = 367.0 / 365.0;
    const double F = S * std::exp((rd - rf) * t);
    const double s = vol * std::sqrt(T);
    struct Case {
        std::int32_t atmType, deltaType;
        bool plain;
        double strike, delta;
    };
    const double d1Spot = ((rd - rf) * t + s * s / 2) / s;
    const Case cases[] = {
        {1, 1, true, F * std::exp(s * s / 2), 0.5},
        {1, 0, true, F * std::exp(s * s / 2), 0.5 * std::exp(-rf * t)},
        {2, 1, true, F, kez::normalCdf(-s / 2)},
        {2, 1, false, F, kez::normalCdf(s / 2)},
        {3, 1, true, S, kez::normalCdf(-d1Spot)},
        {3, 0, false, S, S / F * kez::normalCdf(-(d1Spot - s)) * std::exp(-rf * t)},
    };
    for (const Case& c : cases) {
        Market m;
        m.oneYear();
        m.atmTypes = {c.atmType};
        m.deltaTypes = {c.deltaType};
        m.plain = c.plain;
        const VolatilitySurface v = m.build();
        EXPECT_NEAR(v.atmStrikes()[0], c.strike, 1e-12) << c.atmType << " " << c.deltaType;
        EXPECT_NEAR(v.atmDeltas()[0], c.delta, 1e-12) << c.atmType << " " << c.deltaType;
    }
}

TEST(VolatilitySurfaceSmile, StrikePillarsOfTheOneYearSmile) {
    const VolatilitySurface v = Market().build();
    ASSERT_EQ(v.pillarCount(), 5);
    const std::vector<double> vols{0.10 + 0.018 - 0.0175, 0.10 + 0.005 - 0.01, 0.10, 0.10 + 0.005 + 0.01,
                                   0.10 + 0.018 + 0.0175};
    const std::vector<double> expected{6.1338281615, 6.5457240344, 6.9584573019, 7.5007179491, 8.2835628146};
    ASSERT_EQ(v.strikeAxis()[1].size(), 5u);
    // QuantLib's delta calculator gives these to 1e-9, but its 10-delta call strike is 1.5e-9 below
    // the exact root 8.2835628161 (which reproduces the delta to 1e-15); hence 2e-9.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(v.strikeAxis()[1][i], expected[i], 2e-9) << i;
    // Each wing strike reproduces its spot delta exactly: exp(-rf t) N(-+d1) = 0.25 and 0.10.
    const double t = 367.0 / 365.0, F = v.forwards()[1], dfF = std::exp(-0.045 * t);
    const auto spotDelta = [&](double K, double vol, double w) {
        const double d1 = (std::log(F / K) + vol * vol / 2.0) / vol;
        return dfF * kez::normalCdf(w * d1);
    };
    EXPECT_NEAR(spotDelta(expected[0], vols[0], -1.0), 0.10, 1e-9);
    EXPECT_NEAR(spotDelta(v.strikeAxis()[1][0], vols[0], -1.0), 0.10, 1e-14);
    EXPECT_NEAR(spotDelta(v.strikeAxis()[1][1], vols[1], -1.0), 0.25, 1e-14);
    EXPECT_NEAR(spotDelta(v.strikeAxis()[1][3], vols[3], 1.0), 0.25, 1e-14);
    EXPECT_NEAR(spotDelta(v.strikeAxis()[1][4], vols[4], 1.0), 0.10, 1e-14);
    // The smile values: 10P, 25P, ATM, 25C, 10C vols = ATM + fly -+ RR / 2.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(v.smileValues()[1][i], vols[i], 1e-15) << i;
}

TEST(VolatilitySurfaceQueries, ReferenceVolatilities) {
    const VolatilitySurface v = Market().build();
    EXPECT_NEAR(v.GetVolatility(7.00, kExpiry2, 2), 0.1009636490, 1e-10);
    EXPECT_NEAR(v.GetVolatility(7.00, kMidDate, 2), 0.0988816839, 1e-10);
    EXPECT_NEAR(v.ATMVolAtDate(kMidDate), 0.0986749715, 1e-10);
    // The ATM volatility at a pillar is the quote, also past the first pillar.
    EXPECT_NEAR(v.ATMVolAtDate(kExpiry2), 0.10, 1e-15);
    EXPECT_NEAR(v.ATMVolAtDate(kExpiry1), 0.095, 1e-15);
}

TEST(VolatilitySurfaceQueries, AtmVolAtDateOnEveryConvention) {
    // Premium-adjusted deltas and type 10 used to fail here; the ATM volatility needs no delta.
    for (std::int32_t type : {1, 2, 3, 4, 10}) {
        Market m;
        m.plain = false;
        m.surfaceType = type;
        const VolatilitySurface v = m.build();
        EXPECT_NEAR(v.ATMVolAtDate(kMidDate), 0.0986749715, 1e-10) << type;
    }
}

TEST(VolatilitySurfaceQueries, DeltaQueriesOnAForwardDeltaSmile) {
    Market m;
    m.surfaceType = 2;
    const VolatilitySurface v = m.build();
    // Spot put delta 0.25 is the 25-delta put pillar; forward put delta 0.5 the ATM pillar.
    EXPECT_NEAR(v.GetVolatility(0.25, kExpiry2, 1, 0, 1, 2, 0), 0.095, 1e-12);
    EXPECT_NEAR(v.GetVolatility(0.5, kExpiry2, 1, 0, 1, 2, 1), 0.10, 1e-12);
    // A call delta 0.25 on a plain surface is the put delta 0.75 (forward axis).
    EXPECT_NEAR(v.GetVolatility(0.25, kExpiry2, 1, 1, 1, 2, 1), v.GetVolatility(0.75, kExpiry2, 1, 0, 1, 2, 1),
                1e-15);
}

TEST(VolatilitySurfaceQueries, ForwardsAndRates) {
    const VolatilitySurface v = Market().build();
    EXPECT_NEAR(v.GetForward(0.5), 7.0152579891, 1e-9);
    EXPECT_NEAR(v.GetForward(1.0), 6.9247373602, 1e-9);
    EXPECT_EQ(v.GetForward(0.0), 7.10);
    EXPECT_EQ(bareText([&] { v.GetForward(-0.01); }), "GetForward: time is less than zero");
    EXPECT_EQ(v.InterpolateRate(kSpot, false, false), 0.0);
    EXPECT_EQ(v.InterpolateRate(kSpot, true, true), 1.0);
    // Beyond the last delivery the last rate holds.
    EXPECT_DOUBLE_EQ(v.InterpolateRate(kSpot + 1000, true, false), 0.045);
    EXPECT_DOUBLE_EQ(v.InterpolateRate(kSpot + 1000, false, true), std::exp(-0.02 * 1000.0 / 365.0));
    EXPECT_TRUE(std::isnan(v.GetForward(kNaN)));
}

TEST(VolatilitySurfaceConstruction, DiscountFactorRates) {
    Market m;
    m.oneYear();
    m.rateType = 3;
    m.deliveries = {kSpot + 365};
    m.rd = {0.99};
    m.rf = {0.995};
    const VolatilitySurface v = m.build();
    EXPECT_NEAR(v.domesticRates()[0], 0.0100503359, 1e-10);
    EXPECT_NEAR(v.foreignRates()[0], -std::log(0.995), 1e-15);
}

TEST(VolatilitySurfaceConstruction, InvertedStrikeSurface) {
    Market m;
    m.surfaceType = 7;
    const VolatilitySurface v = m.build();
    EXPECT_TRUE(v.inverted());
    EXPECT_EQ(v.surfaceType(), 5);
    EXPECT_DOUBLE_EQ(v.spot(), 1.0 / 7.10);
    ASSERT_EQ(v.strikeAxis()[1].size(), 60u);
    EXPECT_EQ(v.pillarCount(), 5);
    // The 25-delta put of the pair is a strike 1/6.5457240344 of the reciprocal pair.
    EXPECT_NEAR(v.VolatilityFromStrike(kExpiry2, kDelivery2, 0.1527714879, 2), 0.095, 1e-9);
    // Rates swap with the pair.
    EXPECT_DOUBLE_EQ(v.domesticRates()[1], 0.045);
    EXPECT_DOUBLE_EQ(v.forwards()[1], 1.0 / (7.10 * std::exp((0.02 - 0.045) * 367.0 / 365.0)));
}

} // namespace
