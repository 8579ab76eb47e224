#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/math/BSVanilla.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace bs_vanilla_test {

namespace {

using kez::BSVanilla;
constexpr int Call = 0;
constexpr int Put = 1;

// Independent references from the C library's erfc.
double N(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

using kez_test::errorWhat;
using kez_test::thrownText;

// S = 100, K = 100, sigma = 0.2, T = Td = 1, rd = 5%, rf = 2%: F = 100 e^0.03, d1 = 0.25, d2 = 0.05.
TEST(BSVanillaPrice, ReferenceOptionAllDigits) {
    const BSVanilla call(Call, 100, 0.2, 1, 1, 0.05, 0.02, 100);
    const BSVanilla put(Put, 100, 0.2, 1, 1, 0.05, 0.02, 100);
    EXPECT_NEAR(call.Forward(), 103.0454534, 1e-7);
    EXPECT_NEAR(call.Price(), 9.2270055, 1e-7);
    EXPECT_NEAR(put.Price(), 6.3300806, 1e-7);
    EXPECT_NEAR(call.Delta(true), 0.5868511, 1e-7);
    EXPECT_NEAR(call.Delta(false), 0.4945811, 1e-7);
    EXPECT_NEAR(call.Vega(), 37.901158, 1e-6);
    EXPECT_NEAR(call.Gamma(), 0.0189506, 1e-7);
}

TEST(BSVanillaPrice, HullTextbookExample) {
    // Hull, Options Futures and Other Derivatives: S = 42, K = 40, r = 10%, sigma = 20%, T = 0.5
    // gives c = 4.76 and p = 0.81.
    EXPECT_NEAR(BSVanilla(Call, 40, 0.2, 0.5, 0.5, 0.1, 0.0, 42).Price(), 4.76, 5e-3);
    EXPECT_NEAR(BSVanilla(Put, 40, 0.2, 0.5, 0.5, 0.1, 0.0, 42).Price(), 0.81, 5e-3);
}

struct Market {
    double K, sigma, T, Td, rd, rf, S;
};

class BSVanillaGreeks : public ::testing::TestWithParam<Market> {};

TEST_P(BSVanillaGreeks, ParityAndFiniteDifferences) {
    const Market m = GetParam();
    for (int type : {Call, Put}) {
        SCOPED_TRACE(type);
        const auto at = [&](double K, double sigma, double T, double Td, double rd, double rf, double S) {
            return BSVanilla(type, K, sigma, T, Td, rd, rf, S);
        };
        const BSVanilla o = at(m.K, m.sigma, m.T, m.Td, m.rd, m.rf, m.S);
        const double price = o.Price();

        const double hS = 1e-5 * m.S, hv = 1e-5, hr = 1e-6, ht = 1e-6;
        const auto bumpS = [&](double dS) { return at(m.K, m.sigma, m.T, m.Td, m.rd, m.rf, m.S + dS); };
        const auto bumpV = [&](double dv) { return at(m.K, m.sigma + dv, m.T, m.Td, m.rd, m.rf, m.S); };
        const double scale = std::max(1.0, price);

        EXPECT_NEAR(o.Delta(true), (bumpS(hS).Price() - bumpS(-hS).Price()) / (2 * hS), 1e-7);
        EXPECT_NEAR(o.Delta(false), o.Delta(true) - price / m.S, 1e-15);
        EXPECT_NEAR(o.Gamma(), (bumpS(hS).Delta(true) - bumpS(-hS).Delta(true)) / (2 * hS), 1e-6);
        EXPECT_NEAR(o.Vega(), (bumpV(hv).Price() - bumpV(-hv).Price()) / (2 * hv), 1e-6 * scale);
        EXPECT_NEAR(o.Rho(), (at(m.K, m.sigma, m.T, m.Td, m.rd + hr, m.rf, m.S).Price() -
                              at(m.K, m.sigma, m.T, m.Td, m.rd - hr, m.rf, m.S).Price()) /
                                 (2 * hr),
                    1e-5 * scale)
            << "Rho is the domestic-rate derivative when T = Td";
        EXPECT_NEAR(o.Phi(), -(at(m.K, m.sigma, m.T, m.Td, m.rd, m.rf + hr, m.S).Price() -
                               at(m.K, m.sigma, m.T, m.Td, m.rd, m.rf - hr, m.S).Price()) /
                                 (2 * hr),
                    1e-5 * scale);
        // Theta per calendar day: minus the derivative in the remaining time, over 365.
        EXPECT_NEAR(o.Theta() * 365.0, -(at(m.K, m.sigma, m.T + ht, m.Td + ht, m.rd, m.rf, m.S).Price() -
                                         at(m.K, m.sigma, m.T - ht, m.Td - ht, m.rd, m.rf, m.S).Price()) /
                                           (2 * ht),
                    1e-5 * scale);
        EXPECT_NEAR(o.Vanna(), (bumpV(hv).Delta(true) - bumpV(-hv).Delta(true)) / (2 * hv), 1e-6);
        EXPECT_NEAR(o.DvegaDspot(), o.Vanna(), 1e-12);
        EXPECT_NEAR(o.Volga(), (bumpV(hv).Vega() - bumpV(-hv).Vega()) / (2 * hv), 1e-5 * scale);
        EXPECT_NEAR(o.DvegaDvol(), o.Volga(), 1e-9 * scale);

        // d1 and d2 in closed form for the digital vegas.
        const double F = m.S * std::exp((m.rd - m.rf) * m.Td);
        const auto d1 = [&](double sigma) {
            return (std::log(F / m.K) + sigma * sigma * m.T / 2) / (sigma * std::sqrt(m.T));
        };
        const auto d2 = [&](double sigma) { return d1(sigma) - sigma * std::sqrt(m.T); };
        EXPECT_NEAR(o.Dd1Dvol(), -d2(m.sigma) / m.sigma, 1e-9);
        EXPECT_NEAR(o.VegaDigital(), (N(d2(m.sigma + hv)) - N(d2(m.sigma - hv))) / (2 * hv), 1e-6);
        EXPECT_NEAR(o.VegaIDDigital(), -(N(d1(m.sigma + hv)) - N(d1(m.sigma - hv))) / (2 * hv), 1e-6);
        EXPECT_NEAR(o.ForwardDelta(true), type == Call ? N(d1(m.sigma)) : -N(-d1(m.sigma)), 1e-14);
    }
    const BSVanilla c(Call, m.K, m.sigma, m.T, m.Td, m.rd, m.rf, m.S);
    const BSVanilla p(Put, m.K, m.sigma, m.T, m.Td, m.rd, m.rf, m.S);
    EXPECT_NEAR(c.Price() - p.Price(), std::exp(-m.rd * m.Td) * (c.Forward() - m.K), 1e-12 * m.S);
}

INSTANTIATE_TEST_SUITE_P(Markets, BSVanillaGreeks,
                         ::testing::Values(Market{100, 0.2, 1, 1, 0.05, 0.02, 100},
                                           Market{1.25, 0.11, 0.25, 0.25, 0.01, 0.035, 1.18},
                                           Market{80, 0.45, 2.5, 2.5, -0.005, 0.0, 100},
                                           Market{140, 0.3, 0.1, 0.1, 0.08, 0.01, 120}));

TEST(BSVanillaPrice, DeliveryTimeDiscountsAndExpiryTimeScalesVolatility) {
    // T = 0.5, Td = 0.52: the forward runs to Td, the volatility over T.
    const BSVanilla o(Call, 1.1, 0.1, 0.5, 0.52, 0.03, 0.01, 1.08);
    const double F = 1.08 * std::exp(0.02 * 0.52);
    const double s = 0.1 * std::sqrt(0.5);
    const double d1 = (std::log(F / 1.1) + s * s / 2) / s;
    EXPECT_NEAR(o.Forward(), F, 1e-15);
    EXPECT_NEAR(o.Price(), std::exp(-0.03 * 0.52) * (F * N(d1) - 1.1 * N(d1 - s)), 1e-15);
    EXPECT_NEAR(o.ForwardDelta(false), 1.1 / F * N(d1 - s), 1e-14);
}

TEST(BSVanillaExpiry, IntrinsicOnSpotAndStepDeltas) {
    const double T = 5e-11;
    EXPECT_EQ(BSVanilla(Call, 100, 0.2, T, 0.5, 0.05, 0.0, 110).Price(), 10.0);
    EXPECT_EQ(BSVanilla(Put, 100, 0.2, T, 0.5, 0.05, 0.0, 110).Price(), 0.0);
    EXPECT_EQ(BSVanilla(Put, 120, 0.2, T, 0.5, 0.05, 0.0, 110).Price(), 10.0);
    EXPECT_EQ(BSVanilla(Call, 100, 0.2, T, T, 0.05, 0.0, 100).Delta(true), 1.0);
    EXPECT_EQ(BSVanilla(Put, 100, 0.2, T, T, 0.05, 0.0, 100).Delta(true), -1.0);
    EXPECT_EQ(BSVanilla(Call, 101, 0.2, T, T, 0.05, 0.0, 100).ForwardDelta(true), 0.0);
    EXPECT_EQ(BSVanilla(Put, 99, 0.2, T, T, 0.05, 0.0, 100).Delta(true), 0.0);

    const BSVanilla o(Call, 90, 0.2, 0.0, 0.0, 0.05, 0.0, 100);
    for (double g : {o.Gamma(), o.Vega(), o.Theta(), o.Rho(), o.Phi(), o.DvegaDspot(), o.DvegaDvol(), o.Dd1Dvol(),
                     o.VegaDigital(), o.VegaIDDigital()})
        EXPECT_EQ(g, 0.0);
}

TEST(BSVanillaExpiry, VannaAndVolgaKeepTheirFormulaBelowTheThreshold) {
    // S = K = 100, no rates, sigma = 0.2, T = 5e-11: s = sigma sqrt(T), d1 = s/2, d2 = -s/2, so
    // Vanna = -n(d1) d2 / sigma = n(d1) sqrt(T) / 2 and Volga = F sqrt(T) n(d1) d1 d2 / sigma
    // = -F sqrt(T) n(d1) sigma T / 4; their twins answer 0 there.
    const double T = 5e-11, sigma = 0.2;
    const double nd1 = std::exp(-sigma * sigma * T / 8) / std::sqrt(2 * 3.141592654);
    const BSVanilla o(Call, 100, sigma, T, T, 0.0, 0.0, 100);
    EXPECT_NEAR(o.Vanna(), nd1 * std::sqrt(T) / 2, 1e-20);
    EXPECT_GT(o.Vanna(), 1e-6);
    EXPECT_NEAR(o.Volga(), -100 * std::sqrt(T) * nd1 * sigma * T / 4, 1e-25);
    EXPECT_EQ(o.DvegaDspot(), 0.0);
    EXPECT_EQ(o.DvegaDvol(), 0.0);
    // At a zero expiry time d2 is infinite and n(d1) is 0: the formula gives NaN, not a number.
    const BSVanilla expired(Call, 90, sigma, 0.0, 0.0, 0.05, 0.0, 100);
    EXPECT_TRUE(std::isnan(expired.Vanna()));
    EXPECT_TRUE(std::isnan(expired.Volga()));
}

TEST(BSVanillaZeroLevels, SecondOrderGreeksVanish) {
    // A zero strike (or spot) makes d1 infinite and the density 0: vanna and volga are 0 there,
    // not 0 x inf. The call is then the discounted forward, 100 exp(-0.01 x 2).
    const BSVanilla zeroStrike(Call, 0.0, 0.3, 2, 2, 0.03, 0.01, 100);
    const BSVanilla zeroSpot(Put, 100, 0.3, 2, 2, 0.03, 0.01, 0.0);
    EXPECT_NEAR(zeroStrike.Price(), 100 * std::exp(-0.02), 1e-12);
    for (const BSVanilla* o : {&zeroStrike, &zeroSpot}) {
        EXPECT_EQ(o->Vanna(), 0.0);
        EXPECT_EQ(o->Volga(), 0.0);
        EXPECT_EQ(o->DvegaDspot(), 0.0);
        EXPECT_EQ(o->DvegaDvol(), 0.0);
    }
}

TEST(BSVanillaConstruction, VolatilityAndSpotChecks) {
    EXPECT_EQ(thrownText([] { BSVanilla(Call, 100, 5e-11, 1, 1, 0, 0, 100); }),
              "volatility must be a positive percentage!");
    EXPECT_NE(errorWhat([] { BSVanilla(Call, 100, 5e-11, 1, 1, 0, 0, 100); })
                  .find("(kez::BSVanilla::SetBasicParameters: BSVanilla.cpp, l."),
              std::string::npos);
    EXPECT_NO_THROW(BSVanilla(Call, 100, 1e-10, 1, 1, 0, 0, 100));
    EXPECT_EQ(thrownText([] { BSVanilla(Call, 100, 0.2, 1, 1, 0, 0, -0.01); }), " Spot must be positive.");
    EXPECT_NO_THROW(BSVanilla(Call, 100, 0.2, 1, 1, 0, 0, 0.0));
    EXPECT_EQ(thrownText([] { BSVanilla(-1.0, Call, 100, 0.2, 1, 1, 0, 0, 100); }), " Forward must be positive.");
    // The volatility is checked before the forward.
    EXPECT_EQ(thrownText([] { BSVanilla(-1.0, Call, 100, 0.0, 1, 1, 0, 0, 100); }),
              "volatility must be a positive percentage!");
}

TEST(BSVanillaConstruction, NaNInputsAreRefusedWithTheSameMessages) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(thrownText([&] { BSVanilla(Call, 100, nan, 1, 1, 0, 0, 100); }),
              "volatility must be a positive percentage!");
    EXPECT_EQ(thrownText([&] { BSVanilla(Call, 100, 0.2, 1, 1, 0, 0, nan); }), " Spot must be positive.");
    EXPECT_EQ(thrownText([&] { BSVanilla(nan, Call, 100, 0.2, 1, 1, 0, 0, 100); }), " Forward must be positive.");
    EXPECT_EQ(thrownText([&] { BSVanilla::ForwardOptionPrice(100, 100, Call, nan, 1, 1, 0, 0); }),
              "volatility must be a positive percentage!");
    EXPECT_EQ(thrownText([&] { BSVanilla::ForwardOptionPrice(100, nan, Call, 0.2, 1, 1, 0, 0); }),
              " Forward must be positive.");
}

TEST(BSVanillaConstruction, FromForwardKeepsTheForward) {
    const BSVanilla o(110.0, Call, 100, 0.2, 2, 2, 0.05, 0.02);
    EXPECT_DOUBLE_EQ(o.Spot(), 110.0 / std::pow(1.05 / 1.02, 2));
    EXPECT_EQ(o.Forward(), 110.0);
    const BSVanilla given(110.0, Call, 100, 0.2, 2, 2, 0.05, 0.02, 99.0);
    EXPECT_EQ(given.Spot(), 99.0);
    EXPECT_EQ(given.Forward(), 110.0);
    const double s = 0.2 * std::sqrt(2.0), d1 = (std::log(1.1) + s * s / 2) / s;
    EXPECT_NEAR(given.Price(), std::exp(-0.1) * (110 * N(d1) - 100 * N(d1 - s)), 1e-12);
}

// The spot form is the forward form with F = S * DFf / DFd: every figure must agree to the last
// bit, over both types, strikes from deep in to deep out of the money, tiny and huge volatilities
// and times, negative rates, a zero spot and an expired option.
TEST(BSVanillaConstruction, SpotFormEqualsForwardFormToTheBit) {
    const double strikes[] = {1.0, 60.0, 100.0, 140.0, 1e4};
    const double vols[] = {1e-10, 1e-4, 0.2, 5.0};
    const double times[] = {0.0, 1e-8, 0.5, 30.0};
    const double rates[][2] = {{0.05, 0.02}, {-0.01, 0.03}, {0.0, -0.02}};
    const double spots[] = {0.0, 100.0};
    int compared = 0;
    for (int type : {Call, Put})
        for (double K : strikes)
            for (double sigma : vols)
                for (double T : times)
                    for (const auto& r : rates)
                        for (double S : spots) {
                            const double Td = T + 0.01;
                            const double F = S * std::exp(-r[1] * Td) / std::exp(-r[0] * Td);
                            const BSVanilla spot(type, K, sigma, T, Td, r[0], r[1], S);
                            const BSVanilla forward(F, type, K, sigma, T, Td, r[0], r[1], S);
                            const auto same = [](double a, double b) {
                                return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
                            };
                            const double a[] = {spot.Price(), spot.Delta(true), spot.ForwardDelta(true),
                                                spot.Gamma(), spot.Vega(), spot.Theta(), spot.Vanna()};
                            const double b[] = {forward.Price(), forward.Delta(true), forward.ForwardDelta(true),
                                                forward.Gamma(), forward.Vega(), forward.Theta(), forward.Vanna()};
                            for (std::size_t i = 0; i < std::size(a); ++i)
                                ASSERT_TRUE(same(a[i], b[i])) << type << " K " << K << " sigma " << sigma << " T " << T
                                                              << " rd " << r[0] << " S " << S << " figure " << i
                                                              << ": " << a[i] << " vs " << b[i];
                            ++compared;
                        }
    EXPECT_EQ(compared, 2 * 5 * 4 * 4 * 3 * 2);
}

TEST(BSVanillaPrices, WithoutCalculator) {
    const double F = 105, K = 100, sigma = 0.25, T = 0.75, r = 0.04;
    const double s = sigma * std::sqrt(T), d1 = (std::log(F / K) + s * s / 2) / s;
    const double undiscounted = F * N(d1) - K * N(d1 - s);
    EXPECT_NEAR(BSVanilla::UndiscountedOptionPrice(Call, K, F, sigma, T), undiscounted, 1e-12);
    EXPECT_NEAR(BSVanilla::UndiscountedOptionPrice(Put, K, F, sigma, T), undiscounted - (F - K), 1e-12);
    EXPECT_NEAR(BSVanilla::FutureOptPrice(Call, K, F, r, sigma, T), std::exp(-r * T) * undiscounted, 1e-12);
    EXPECT_NEAR(BSVanilla::ForwardOptionPrice(K, F, Call, sigma, T, 0.8, r, 123.0), std::exp(-r * 0.8) * undiscounted,
                1e-12);
    // Expired: undiscounted intrinsic on S, which defaults to F.
    EXPECT_EQ(BSVanilla::ForwardOptionPrice(K, F, Call, sigma, 0.0, 0.8, r, 0.0), 5.0);
    EXPECT_EQ(BSVanilla::ForwardOptionPrice(K, F, Put, sigma, 0.0, 0.8, r, 0.0, 90.0), 10.0);
    EXPECT_EQ(thrownText([] { BSVanilla::ForwardOptionPrice(100, 100, Call, 0.0, 1, 1, 0, 0); }),
              "volatility must be a positive percentage!");
    EXPECT_NE(errorWhat([] { BSVanilla::ForwardOptionPrice(100, 100, Call, 0.0, 1, 1, 0, 0); })
                  .find("(kez::BSVanilla::ForwardOptionPrice: "),
              std::string::npos);
    EXPECT_EQ(thrownText([] { BSVanilla::ForwardOptionPrice(100, -1, Call, 0.2, 1, 1, 0, 0); }),
              " Forward must be positive.");
}

TEST(BSVanillaDelta, ImpliedFromStrikeRaisesInsteadOfSentinel) {
    EXPECT_NEAR(BSVanilla::DeltaImpliedFromStrike(Call, 100, 0.2, 1, 1, 0.02, 0.05, 100, true), 0.5868511, 1e-7);
    EXPECT_NEAR(BSVanilla::DeltaImpliedFromStrike(Call, 100, 0.2, 1, 1, 0.02, 0.05, 100, false), 0.4945811, 1e-7);
    EXPECT_EQ(thrownText([] { BSVanilla::DeltaImpliedFromStrike(Call, 100, 0.2, 1, 1, 0.02, 0.05, -1, true); }),
              " Spot must be positive.");
    EXPECT_EQ(thrownText([] { BSVanilla::DeltaImpliedFromStrike(Call, 100, 0.0, 1, 1, 0.02, 0.05, 100, true); }),
              "volatility must be a positive percentage!");
}

TEST(BSVanillaDelta, DeltaForStrikeConventions) {
    const double K = 1.2, sigma = 0.12, T = 0.5, Td = 0.51, rf = 0.03, rd = 0.01, S = 1.15;
    const double F = S * std::exp((rd - rf) * Td);
    const double s = sigma * std::sqrt(T), d1 = (std::log(F / K) + s * s / 2) / s, d2 = d1 - s;
    EXPECT_NEAR(BSVanilla::DeltaForStrike(Call, K, sigma, T, Td, rf, rd, S, 0.0, 0, false), std::exp(-rf * Td) * N(d1),
                1e-15);
    EXPECT_NEAR(BSVanilla::DeltaForStrike(Put, K, sigma, T, Td, rf, rd, S, F, 1, false), -N(-d1), 1e-15);
    EXPECT_NEAR(BSVanilla::DeltaForStrike(Call, K, sigma, T, Td, rf, rd, S, F, 0, true),
                std::exp(-rd * Td) * K / S * N(d2), 1e-15);
    EXPECT_NEAR(BSVanilla::DeltaForStrike(Put, K, sigma, T, Td, rf, rd, S, F, 1, true), -K / F * N(-d2), 1e-15);
    // The premium-adjusted spot delta is the plain one less the premium in units of the foreign currency.
    const BSVanilla o(Call, K, sigma, T, Td, rd, rf, S);
    EXPECT_NEAR(BSVanilla::DeltaForStrike(Call, K, sigma, T, Td, rf, rd, S, 0.0, 0, true), o.Delta(false), 1e-14);
}

struct DeltaStrikeCase {
    int type;
    double K;
    bool plain;
};

class StrikeFromDeltaSearch : public ::testing::TestWithParam<DeltaStrikeCase> {};

TEST_P(StrikeFromDeltaSearch, NewtonInvertsTheSpotDelta) {
    const auto c = GetParam();
    const double sigma = 0.15, T = 0.75, rf = 0.02, rd = 0.04, S = 1.3;
    const double F = S * std::exp((rd - rf) * T);
    const double delta = BSVanilla::DeltaImpliedFromStrike(c.type, c.K, sigma, T, T, rf, rd, S, c.plain);
    EXPECT_NEAR(BSVanilla::StrikeImpliedFromDelta(c.type, delta, sigma, T, T, rf, rd, S, F, F, c.plain), c.K, 1e-8);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrikeFromDeltaSearch,
                         ::testing::Values(DeltaStrikeCase{Call, 1.25, true}, DeltaStrikeCase{Call, 1.45, false},
                                           DeltaStrikeCase{Put, 1.2, true}, DeltaStrikeCase{Put, 1.38, false}));

TEST(StrikeImpliedFromDelta, Failures) {
    const std::string sign =
        "OptionType = Call, delta must > 0. eg. 0.6; OptionType = Put, delta must < 0. eg. -0.6";
    EXPECT_EQ(thrownText([] { BSVanilla::StrikeImpliedFromDelta(Put, 0.25, 0.1, 1, 1, 0, 0, 1, 1, 1, true); }), sign);
    EXPECT_EQ(thrownText([] { BSVanilla::StrikeImpliedFromDelta(Call, -0.25, 0.1, 1, 1, 0, 0, 1, 1, 1, true); }),
              sign);
    EXPECT_NE(errorWhat([] { BSVanilla::StrikeImpliedFromDelta(Call, 0.0, 0.1, 1, 1, 0, 0, 1, 1, 1, true); })
                  .find("(kez::BSVanilla::StrikeImpliedFromDelta: "),
              std::string::npos);
    // A delta the call cannot reach (discounted by rf, the spot delta stays below e^-0.5).
    EXPECT_EQ(thrownText([] { BSVanilla::StrikeImpliedFromDelta(Call, 0.9, 0.1, 1, 1, 0.5, 0, 1, 1, 1, true); }),
              " Newton-Raphson failed.");
    EXPECT_EQ(BSVanilla::StrikeImpliedFromDelta(Call, 0.9, 0.1, 1, 1, 0.5, 0, 1, 1, 1, true, true), -1.0);
    // A NaN input never passes as converged.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(thrownText([&] { BSVanilla::StrikeImpliedFromDelta(Call, 0.5, 0.1, 1, 1, 0, 0, 1, nan, 1, true); }),
              " Newton-Raphson failed.");
    EXPECT_EQ(thrownText([] { BSVanilla::StrikeImpliedFromDelta(Call, 0.5, 0.1, 1, 1, 0, 0, -1, 1, 1, true); }),
              " Spot must be positive.");
}

// Newton from the forward stalls where sigma sqrt(T) is large; the plain delta's root is then
// bracketed. Each strike found gives its delta back by the formula written here.
TEST(StrikeImpliedFromDelta, PlainDeltaFoundWhereNewtonStalls) {
    struct Case {
        int type;
        double delta, sigma, T, rd, rf;
    };
    for (const Case& c : {Case{Call, 0.5610571159641722, 0.6847419150902643, 7.256600401325819, 0.0016013036626689424,
                               0.07638137929267845},
                          Case{Put, -0.6123021514247492, 3.3216527239792466, 0.736986301369863, 0.0014551285533155808,
                               0.210334319330498},
                          Case{Call, 0.02, 1.5, 20.0, 0.05, 0.0}, Case{Put, -0.97, 2.0, 10.0, -0.01, 0.0}}) {
        const double S = 100.0, F = S * std::exp((c.rd - c.rf) * c.T), w = c.type == Call ? 1.0 : -1.0;
        const double K = BSVanilla::StrikeImpliedFromDelta(c.type, c.delta, c.sigma, c.T, c.T, c.rf, c.rd, S, F, F, true);
        const double s = c.sigma * std::sqrt(c.T), d1 = (std::log(F / K) + s * s / 2) / s;
        EXPECT_NEAR(std::exp(-c.rf * c.T) * w * N(w * d1), c.delta, 1e-10) << c.delta << " " << c.sigma;
    }
    // A delta no strike reaches still fails.
    EXPECT_EQ(thrownText([] { BSVanilla::StrikeImpliedFromDelta(Call, 0.999, 2.0, 10, 10, 0.05, 0.0, 100, 100, 100,
                                                                true); }),
              " Newton-Raphson failed.");
}

// Newton from the forward stalls next to a premium-adjusted call's hump (s = 0.739 sqrt(2.79),
// the hump just below the forward); the bracketed search of the falling branch finishes it.
// References: QuantLib 1.44 BlackDeltaCalculator(PaSpot).strikeFromDelta on the same discount
// factors and standard deviation.
TEST(StrikeImpliedFromDelta, PremiumAdjustedCallNextToItsHump) {
    const double S = 0.26698907709220376, rd = 0.016114674914262855, rf = -0.02990520286905055;
    const double T = 1019.0 / 365.0;
    const double F = S * std::exp((rd - rf) * T);
    const struct {
        double sigma, delta, reference;
    } cases[] = {{0.7390561020088474, 0.25, 0.6684803767345693}, {0.8359618587540397, 0.10, 3.130740704144507}};
    for (const auto& c : cases) {
        const double K = BSVanilla::StrikeImpliedFromDelta(Call, c.delta, c.sigma, T, T, rf, rd, S, F, F, false);
        EXPECT_NEAR(K, c.reference, 2e-9 * c.reference) << c.delta;
        EXPECT_NEAR(BSVanilla::DeltaImpliedFromStrike(Call, K, c.sigma, T, T, rf, rd, S, false), c.delta, 1e-9);
    }
}

// With the hump above the forward (s = 1.12 sqrt(529 / 365)), Newton from the forward met the
// 25-delta premium-adjusted forward call on the rising branch (0.62509, whose delta is 0.25 too);
// the market's strike lies above the hump. Reference: QuantLib 1.44 BlackDeltaCalculator(PaFwd).
TEST(StrikeFromDelta, PremiumAdjustedCallAboveItsHump) {
    const double S = 0.5418791507813367, rd = 0.07386959818297699, rf = -0.005024297253056042;
    const double T = 529.0 / 365.0, sigma = 1.1224978392989884;
    const double K = BSVanilla::StrikeFromDelta(0.25, S, rd, rf, sigma, T, T, Call, 1, true, false, 0.0);
    EXPECT_NEAR(K, 0.780800951090369, 1e-8); // the search meets the delta to 1e-10
}

// Premium-adjusted deltas discount to delivery (Td = 1.25) while the volatility runs to expiry
// (T = 1); the search once discounted to expiry. References: QuantLib 1.44 BlackDeltaCalculator
// (PaSpot, PaFwd) strikeFromDelta with dDiscount e^(-rd Td), fDiscount e^(-rf Td) and stdDev
// sigma sqrt(T); its forward S fDiscount / dDiscount is F.
struct DeliveryCase {
    int type, convention;
    double delta, sigma, reference;
};

class PremiumAdjustedStrikeToDelivery : public ::testing::TestWithParam<DeliveryCase> {};

TEST_P(PremiumAdjustedStrikeToDelivery, BothFormsMeetThePeer) {
    const DeliveryCase c = GetParam();
    const double S = 1.25, rd = 0.05, rf = 0.01, T = 1.0, Td = 1.25;
    const double F = S * std::exp((rd - rf) * Td);
    const double fromForward =
        BSVanilla::strikeFromDelta(c.delta, F, rd, rf, c.sigma, T, Td, c.type, c.convention, true, false, 0.0, S);
    const double fromSpot =
        BSVanilla::StrikeFromDelta(c.delta, S, rd, rf, c.sigma, T, Td, c.type, c.convention, true, false, 0.0);
    // The peer solves to about 1e-11.
    EXPECT_NEAR(fromForward, c.reference, 1e-10 * c.reference);
    EXPECT_NEAR(fromSpot, c.reference, 1e-10 * c.reference);
    EXPECT_NEAR(BSVanilla::DeltaForStrike(c.type, fromForward, c.sigma, T, Td, rf, rd, S, F, c.convention, true),
                c.delta, 1e-14);
}

INSTANTIATE_TEST_SUITE_P(SpotAndForward, PremiumAdjustedStrikeToDelivery,
                         ::testing::Values(DeliveryCase{Call, 0, 0.25, 0.2, 1.5016305470078284},
                                           DeliveryCase{Put, 0, -0.25, 0.2, 1.1522398147301474},
                                           DeliveryCase{Call, 1, 0.10, 0.3, 1.9708084557760326},
                                           DeliveryCase{Put, 1, -0.10, 0.3, 0.913242191268314}));

TEST(StrikeFromDelta, AtTheMoneyForDeltaZero) {
    const double S = 100, rd = 0.05, rf = 0.02, sigma = 0.2, T = 1.5, T2 = 1.6;
    const double F = S * std::exp((rd - rf) * T);
    for (bool pa : {false, true}) {
        EXPECT_DOUBLE_EQ(BSVanilla::StrikeFromDelta(0.0, S, rd, rf, sigma, T2, T, Call, 0, pa, true, 0.3), F);
        EXPECT_DOUBLE_EQ(BSVanilla::StrikeFromDelta(0.0, S, rd, rf, sigma, T2, T, Call, 0, pa, false, 0.3),
                         F * std::exp(-sigma * sigma * T / 2));
    }
    EXPECT_EQ(BSVanilla::strikeFromDelta(0.0, 101.0, rd, rf, sigma, T, T2, Put, 1, false, true, 0, S), 101.0);
    EXPECT_DOUBLE_EQ(BSVanilla::strikeFromDelta(0.0, 101.0, rd, rf, sigma, T, T2, Put, 1, false, false, 0, S),
                     101.0 * std::exp(sigma * sigma * T2 / 2));
    EXPECT_DOUBLE_EQ(BSVanilla::strikeFromDelta(0.0, 101.0, rd, rf, sigma, T, T2, Put, 1, true, false, 0, S),
                     101.0 * std::exp(-sigma * sigma * T2 / 2));
}

struct ClosedFormCase {
    int type;
    double delta;
    int convention;
    bool premiumAdjusted;
};

class StrikeFromDeltaRoundTrip : public ::testing::TestWithParam<ClosedFormCase> {};

TEST_P(StrikeFromDeltaRoundTrip, DeltaForStrikeInvertsIt) {
    const auto c = GetParam();
    const double S = 1.1, rd = 0.03, rf = 0.01, sigma = 0.09, T = 0.5;
    const double F = S * std::exp((rd - rf) * T);
    // With T = T2 both forms agree, and DeltaForStrike must give back the delta. The inverse
    // distribution function limits the accuracy to about 1e-9.
    const double K1 = BSVanilla::strikeFromDelta(c.delta, F, rd, rf, sigma, T, T, c.type, c.convention,
                                                 c.premiumAdjusted, false, 0.0, S);
    const double K2 = BSVanilla::StrikeFromDelta(c.delta, S, rd, rf, sigma, T, T, c.type, c.convention,
                                                 c.premiumAdjusted, false, 0.0);
    EXPECT_NEAR(K1, K2, 1e-12);
    EXPECT_NEAR(BSVanilla::DeltaForStrike(c.type, K1, sigma, T, T, rf, rd, S, F, c.convention, c.premiumAdjusted),
                c.delta, 1e-8);
}

INSTANTIATE_TEST_SUITE_P(Conventions, StrikeFromDeltaRoundTrip,
                         ::testing::Values(ClosedFormCase{Call, 0.25, 1, false}, ClosedFormCase{Put, -0.25, 1, false},
                                           ClosedFormCase{Call, 0.10, 0, false}, ClosedFormCase{Put, -0.4, 0, false},
                                           ClosedFormCase{Call, 0.25, 1, true}, ClosedFormCase{Put, -0.25, 0, true},
                                           ClosedFormCase{Put, -0.1, 1, true}));

TEST(StrikeFromDelta, UnreachableDeltaRaises) {
    EXPECT_THROW(BSVanilla::StrikeFromDelta(1.2, 1, 0, 0, 0.1, 1, 1, Call, 1, false, false, 0), kez::Error);
    EXPECT_THROW(BSVanilla::StrikeFromDelta(-0.25, 1, 0, 0, 0.1, 1, 1, Call, 1, false, false, 0), kez::Error);
    // Spot convention: exp(rf T) * 0.99 exceeds 1.
    EXPECT_THROW(BSVanilla::strikeFromDelta(0.99, 1, 0, 0.05, 0.1, 1, 1, Call, 0, false, false, 0, 1), kez::Error);
}

// Deep in-the-money calls over long expiries: the Newton tangent from the forward overshoots
// below zero strike (the price is convex in the strike); the root is bracketed instead. The
// prices come from the formula written here.
TEST(ImpliedStrike, DeepInTheMoneyStrikesWhereNewtonOvershoots) {
    const auto gk = [](double K, double sigma, double T, double rd, double rf) {
        const double S = 100.0, F = S * std::exp((rd - rf) * T), s = sigma * std::sqrt(T);
        const double d1 = (std::log(F / K) + s * s / 2) / s;
        return std::exp(-rd * T) * (F * N(d1) - K * N(d1 - s));
    };
    for (const auto& c : {std::vector<double>{15.0, 0.6, 8.0, 0.05, 0.0}, std::vector<double>{25.0, 0.98, 4.5, 0.03, 0.01}}) {
        const double price = gk(c[0], c[1], c[2], c[3], c[4]);
        const double K = BSVanilla::ImpliedStrike(Call, price, c[1], c[2], c[2], c[3], c[4], 100.0, true);
        EXPECT_NEAR(gk(K, c[1], c[2], c[3], c[4]), price, 1e-10 * price);
        EXPECT_NEAR(K, c[0], 1e-6 * c[0]);
    }
    // A deep put on a large spot: at the forward the bump of 1e-10 is lost in the last digits of
    // the strike and the price, so the derivative reads flat at the search's own start.
    const double S = 92265.3884603836, Kp = 3440200.7921517068, sigma = 0.0004988416751597385;
    const double T = 16.005479452054793, rd = 0.24262659944653736, rf = 0.01650273999913751;
    const double F = S * std::exp((rd - rf) * T), s = sigma * std::sqrt(T);
    const double d1 = (std::log(F / Kp) + s * s / 2) / s;
    const double put = std::exp(-rd * T) * (Kp * N(-(d1 - s)) - F * N(-d1));
    const double K = BSVanilla::ImpliedStrike(Put, put, sigma, T, T, rd, rf, S, true);
    EXPECT_NEAR(K, Kp, 1e-6 * Kp);
}

TEST(ImpliedStrike, RoundTripAndFailures) {
    const double sigma = 0.2, T = 1, rd = 0.05, rf = 0.02, S = 100;
    for (int type : {Call, Put}) {
        const double price = BSVanilla(type, 110, sigma, T, T, rd, rf, S).Price();
        EXPECT_NEAR(BSVanilla::ImpliedStrike(type, price, sigma, T, T, rd, rf, S, true), 110.0, 1e-8) << type;
        EXPECT_NEAR(BSVanilla::ImpliedStrike(type, price, sigma, T, T, rd, rf, S, false, 95.0, 1e-12, 50), 110.0,
                    1e-8);
    }
    EXPECT_EQ(thrownText([] { BSVanilla::ImpliedStrike(Call, 5, 0.2, 1, 1, 0, 0, 100, true, 1e6); }),
              " Can't find implied strike: function has local min or max.");
    const std::string noConvergence = " Newton-Raphson didn't converge: can't find implied strike.";
    EXPECT_EQ(thrownText([] { BSVanilla::ImpliedStrike(Call, 5, 0.2, 1, 1, 0, 0, 100, true, 0.0, 1e-10, 1); }),
              noConvergence);
    // A limit of 0 allows no step: the start is not a result.
    EXPECT_EQ(thrownText([] { BSVanilla::ImpliedStrike(Call, 5, 0.2, 1, 1, 0, 0, 100, true, 0.0, 1e-10, 0); }),
              noConvergence);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(thrownText([&] { BSVanilla::ImpliedStrike(Call, nan, 0.2, 1, 1, 0, 0, 100, true); }), noConvergence);
    // Once the strike or the gap is NaN no later step can recover: a caller's huge limit must not
    // keep the search running (a NaN target, and a call price above the spot, which drives the
    // strike negative).
    EXPECT_EQ(thrownText([&] { BSVanilla::ImpliedStrike(Call, nan, 0.2, 1, 1, 0, 0, 100, true, 0.0, 1e-10, INT_MAX); }),
              noConvergence);
    EXPECT_EQ(thrownText([] { BSVanilla::ImpliedStrike(Call, 150, 0.2, 1, 1, 0, 0, 100, true, 0.0, 1e-10, INT_MAX); }),
              noConvergence);
    EXPECT_EQ(thrownText([] { BSVanilla::ImpliedStrike(Call, 5, 0.2, 1, 1, 0, 0, -1, true); }),
              " Spot must be positive.");
}

TEST(VolImpliedFromPrice, RoundTrip) {
    for (int type : {Call, Put}) {
        for (double sigma : {0.05, 0.2, 0.9, 1.7}) {
            const double price = BSVanilla(type, 105, sigma, 0.8, 0.82, 0.03, 0.01, 100).Price();
            const double vol =
                BSVanilla::VolImpliedFromPrice(type, 100, 0.8, 0.82, 105, 0.01, 0.03, price, 2.0, 1e-10, 200);
            EXPECT_NEAR(BSVanilla(type, 105, vol, 0.8, 0.82, 0.03, 0.01, 100).Price(), price, 1e-10);
            EXPECT_NEAR(vol, sigma, 1e-8);
        }
    }
}

// Garman-Kohlhagen written out, and the plain bisection of the search on [1e-10, max(1, upper)]
// that stops once the price gap is below the tolerance.
double gkPrice(int type, double S, double K, double sigma, double T, double Td, double rd, double rf) {
    const double w = type == Call ? 1 : -1, F = S * std::exp((rd - rf) * Td), s = sigma * std::sqrt(T);
    const double d1 = (std::log(F / K) + s * s / 2) / s;
    return w * std::exp(-rd * Td) * (F * N(w * d1) - K * N(w * (d1 - s)));
}

double bisectedVol(int type, double S, double K, double T, double Td, double rd, double rf, double price,
                   double upper, double tolerance) {
    double lo = 1e-10, hi = std::max(1.0, upper);
    const auto gap = [&](double v) { return price - gkPrice(type, S, K, v, T, Td, rd, rf); };
    for (int k = 0; k < 2000; ++k) {
        const double mid = (lo + hi) / 2, g = gap(mid);
        if (std::fabs(g) < tolerance) return mid;
        (g * gap(hi) > 0 ? hi : lo) = mid;
    }
    return std::nan("");
}

struct ImpliedVolCase {
    const char* name;
    int type;
    double S, K, sigma, T, Td, rd, rf, upper;
};

void PrintTo(const ImpliedVolCase& c, std::ostream* os) { *os << c.name; }

class ImpliedVolAgainstBisection : public ::testing::TestWithParam<ImpliedVolCase> {};

TEST_P(ImpliedVolAgainstBisection, SameAnswerWithinTheTolerance) {
    const auto c = GetParam();
    const double tolerance = 1e-10;
    const double price = gkPrice(c.type, c.S, c.K, c.sigma, c.T, c.Td, c.rd, c.rf);
    const double reference = bisectedVol(c.type, c.S, c.K, c.T, c.Td, c.rd, c.rf, price, c.upper, tolerance);
    ASSERT_TRUE(std::isfinite(reference));
    const double vol =
        BSVanilla::VolImpliedFromPrice(c.type, c.S, c.T, c.Td, c.K, c.rf, c.rd, price, c.upper, tolerance, 100);
    // Both reproduce the price to the tolerance, so they lie within it of each other in price;
    // where the price moves with the volatility, they agree in volatility as well.
    const double atVol = gkPrice(c.type, c.S, c.K, vol, c.T, c.Td, c.rd, c.rf);
    EXPECT_LT(std::fabs(atVol - price), tolerance * 1.01);
    EXPECT_LT(std::fabs(atVol - gkPrice(c.type, c.S, c.K, reference, c.T, c.Td, c.rd, c.rf)), 2 * tolerance);
    const double vega = BSVanilla(c.type, c.K, reference, c.T, c.Td, c.rd, c.rf, c.S).Vega();
    if (vega > 1e-4) {
        EXPECT_NEAR(vol, reference, 2.1 * tolerance / vega);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImpliedVolAgainstBisection,
    ::testing::Values(ImpliedVolCase{"at_the_money", Call, 100, 100, 0.2, 1, 1, 0.03, 0.01, 2},
                      ImpliedVolCase{"deep_in_the_money_call", Call, 100, 50, 0.3, 1, 1.01, 0.02, 0.0, 2},
                      ImpliedVolCase{"deep_out_of_the_money_call", Call, 100, 200, 0.25, 1, 1, 0.02, 0.01, 2},
                      ImpliedVolCase{"deep_out_of_the_money_put", Put, 100, 40, 0.35, 2, 2, 0.01, 0.0, 2},
                      ImpliedVolCase{"deep_in_the_money_put", Put, 100, 180, 0.2, 0.5, 0.5, 0.03, 0.02, 2},
                      ImpliedVolCase{"one_percent_vol", Call, 1.1, 1.12, 0.01, 1, 1, 0.02, 0.005, 1},
                      ImpliedVolCase{"tiny_vol_in_the_money", Put, 1.1, 1.11, 0.005, 0.25, 0.25, 0.01, 0.0, 1},
                      ImpliedVolCase{"huge_vol", Call, 100, 120, 3.0, 1, 1, 0.02, 0.0, 5},
                      ImpliedVolCase{"one_day", Call, 100, 101, 0.15, 1.0 / 365, 3.0 / 365, 0.03, 0.01, 2},
                      ImpliedVolCase{"thirty_years", Put, 100, 150, 0.25, 30, 30, 0.04, 0.02, 2},
                      ImpliedVolCase{"negative_rates", Call, 1.08, 1.1, 0.07, 2, 2.01, -0.0075, -0.005, 1},
                      ImpliedVolCase{"negative_rates_put", Put, 130, 125, 0.12, 5, 5, -0.004, 0.01, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VolImpliedFromPrice, ToleranceMetOnTheLastStepSucceeds) {
    // The first midpoint is (1e-10 + 1) / 2: a price taken there converges on step 1, which is
    // also the last step a limit of 1 permits.
    const double mid = (1e-10 + 1.0) / 2.0;
    const double price = BSVanilla(Call, 100, mid, 1, 1, 0.0, 0.0, 100).Price();
    EXPECT_EQ(BSVanilla::VolImpliedFromPrice(Call, 100, 1, 1, 100, 0, 0, price, 1.0, 1e-12, 1), mid);
}

TEST(VolImpliedFromPrice, FailuresRaise) {
    const double maxPrice = BSVanilla(Call, 100, 1.0, 1, 1, 0, 0, 100).Price();
    EXPECT_EQ(thrownText([&] { BSVanilla::VolImpliedFromPrice(Call, 100, 1, 1, 100, 0, 0, maxPrice + 1, 0.5, 1e-8, 100); }),
              "Function has same signs at ends of interval");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(thrownText([&] { BSVanilla::VolImpliedFromPrice(Call, 100, 1, 1, 100, 0, 0, nan, 1, 1e-8, 100); }),
              "Function has same signs at ends of interval");
    const std::string noConvergence = " Dorvy Bisection Method didn't converge: can't find implied vol.";
    EXPECT_EQ(thrownText([] { BSVanilla::VolImpliedFromPrice(Call, 100, 1, 1, 100, 0, 0, 10, 1, 1e-12, 3); }),
              noConvergence);
    // An unreachable tolerance and no practical step limit end when the interval stops halving.
    EXPECT_EQ(thrownText([] { BSVanilla::VolImpliedFromPrice(Call, 100, 1, 1, 100, 0, 0, 10, 1, 0.0, INT_MAX); }),
              noConvergence);
    EXPECT_EQ(thrownText([] { BSVanilla::VolImpliedFromPrice(Call, 100, 1, 1, 100, 0, 0, 10, 1, 1e-8, 0); }),
              noConvergence);
    EXPECT_EQ(thrownText([] { BSVanilla::VolImpliedFromPrice(Call, -5, 1, 1, 100, 0, 0, 10, 1, 1e-8, 50); }),
              " Spot must be positive.");
}

TEST(VolImpliedFromPrice, PricesAtTheNoArbitrageBoundsRaise) {
    // Without rates: a put struck at 50 on a spot of 100 worth 0, an in-the-money call worth its
    // intrinsic 50, an expired call worth its intrinsic 10, and a 50-year call worth the spot itself
    // (the value at the upper end 5 rounds to it, N(-17.7) being 1e-70). No volatility gives any of
    // them; each search used to return a trial point.
    const auto atBound = [](const std::function<void()>& f) {
        return thrownText(f).find("no volatility is implied") != std::string::npos;
    };
    EXPECT_TRUE(atBound([] { BSVanilla::VolImpliedFromPrice(Put, 100, 1, 1, 50, 0, 0, 0.0, 5.0, 1e-10, 200); }));
    EXPECT_TRUE(atBound([] { BSVanilla::VolImpliedFromPrice(Call, 100, 1, 1, 50, 0, 0, 50.0, 5.0, 1e-10, 200); }));
    EXPECT_TRUE(atBound([] { BSVanilla::VolImpliedFromPrice(Call, 100, 0, 0, 90, 0, 0, 10.0, 5.0, 1e-10, 200); }));
    EXPECT_TRUE(atBound([] { BSVanilla::VolImpliedFromPrice(Call, 100, 50, 50, 100, 0, 0, 100.0, 5.0, 1e-10, 200); }));
    // Just inside the bounds the search still answers.
    const double price = 100.0 * (2.0 * N(0.5 * 0.5 * std::sqrt(50.0)) - 1.0);
    EXPECT_NEAR(BSVanilla::VolImpliedFromPrice(Call, 100, 50, 50, 100, 0, 0, price, 5.0, 1e-12, 200), 0.5, 1e-9);
}

TEST(VolImpliedFromForwardPrice, RoundTripsOfTheThreeForms) {
    const double K = 100, F = 104, T = 1.2, Td = 1.25, r = 0.03;
    for (int type : {Call, Put}) {
        for (double sigma : {0.1, 0.35, 2.0}) {
            SCOPED_TRACE(sigma);
            const double fwd = BSVanilla::ForwardOptionPrice(K, F, type, sigma, T, Td, r, 0.0);
            EXPECT_NEAR(BSVanilla::VolImpliedFromForwardPrice(K, F, type, T, Td, r, 0.0, fwd, 0.01), sigma, 1e-9);
            const double und = BSVanilla::UndiscountedOptionPrice(type, K, F, sigma, T);
            EXPECT_NEAR(BSVanilla::VolImpliedFromForwardPrice(type, K, F, T, und, 0.0), sigma, 1e-9);
            const double fut = BSVanilla::FutureOptPrice(type, K, F, r, sigma, T);
            EXPECT_NEAR(BSVanilla::VolImpliedFromFutureOptPrice(type, K, F, r, T, fut, 0.01), sigma, 1e-9);
        }
    }
    // A volatility above 5 is searched up to 20.
    const double high = BSVanilla::UndiscountedOptionPrice(Call, K, F, 8.0, T);
    EXPECT_NEAR(BSVanilla::VolImpliedFromForwardPrice(Call, K, F, T, high, 0.01), 8.0, 1e-8);
    // A tiny target price (5e-7, scaled by 1e6 inside) still round-trips.
    const double tinySigma = 0.1;
    const double tiny = BSVanilla::UndiscountedOptionPrice(Call, 1.0, 0.65, tinySigma, 1.0);
    ASSERT_LT(tiny, 1e-6);
    EXPECT_NEAR(BSVanilla::VolImpliedFromForwardPrice(Call, 1.0, 0.65, 1.0, tiny, 0.01), tinySigma, 1e-9);
}

TEST(VolImpliedFromForwardPrice, Failures) {
    const std::string limit = "VolatilityImpliedFromForwardPrice: volatility limit cannot be less than zero";
    EXPECT_EQ(thrownText([] { BSVanilla::VolImpliedFromForwardPrice(Call, 100, 100, 1, 8, -0.1); }), limit);
    EXPECT_NE(errorWhat([] { BSVanilla::VolImpliedFromForwardPrice(Call, 100, 100, 1, 8, -0.1); })
                  .find("(kez::BSVanilla::VolImpliedFromForwardPrice: "),
              std::string::npos);
    EXPECT_NE(errorWhat([] { BSVanilla::VolImpliedFromFutureOptPrice(Call, 100, 100, 0, 1, 8, -0.1); })
                  .find("(kez::BSVanilla::VolImpliedFromFutureOptPrice: "),
              std::string::npos);
    // A zero limit in the discounted form prices at zero volatility, which is refused.
    EXPECT_EQ(thrownText([] { BSVanilla::VolImpliedFromForwardPrice(100, 100, Call, 1, 1, 0, 0, 8, 0.0); }),
              "volatility must be a positive percentage!");

    // Prices no volatility in the interval reaches raise rather than return an interval end.
    const auto unbracketed = [](const std::function<void()>& f) {
        const std::string text = thrownText(f);
        return text.rfind("VolatilityImpliedFromForwardPrice: no volatility between", 0) == 0;
    };
    EXPECT_TRUE(unbracketed([] { BSVanilla::VolImpliedFromForwardPrice(Call, 100, 104, 1, 120, 0.01); }));
    EXPECT_TRUE(unbracketed([] { BSVanilla::VolImpliedFromForwardPrice(Call, 100, 104, 1, 3.0, 0.01); }));
    EXPECT_TRUE(unbracketed([] { BSVanilla::VolImpliedFromFutureOptPrice(Put, 100, 104, 0.02, 1, 99.0, 0.01); }));
    EXPECT_TRUE(unbracketed([] { BSVanilla::VolImpliedFromForwardPrice(100, 104, Call, 1, 1, 0, 0, -1.0, 0.01); }));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(unbracketed([&] { BSVanilla::VolImpliedFromForwardPrice(Call, 100, 104, 1, nan, 0.01); }));
    // Prices at the ends of what volatilities reach are reached by none. An in-the-money call at
    // its intrinsic value rounds to the value at a positive lower end (N(-9.6) is 1e-22 below 1):
    // its root is 0, below the interval, not the end 0.011.
    EXPECT_TRUE(unbracketed([] { BSVanilla::VolImpliedFromForwardPrice(Call, 90, 100, 1, 10.0, 0.01); }));
    EXPECT_TRUE(unbracketed([] { BSVanilla::VolImpliedFromFutureOptPrice(Put, 110, 100, 0.0, 1, 10.0, 0.01); }));
    EXPECT_TRUE(unbracketed([] { BSVanilla::VolImpliedFromForwardPrice(90, 100, Call, 1, 1, 0.0, 0, 10.0, 0.01); }));
    // A call worth its forward: over 50 years the value at volatility 5 rounds to it (N(-17.7) is
    // 1e-70), yet no finite volatility gives it.
    EXPECT_TRUE(unbracketed([] { BSVanilla::VolImpliedFromForwardPrice(Call, 100, 100, 50, 100.0, 0.01); }));
}

TEST(VolImpliedFromForwardPrice, AtTheMoneyWithAZeroLimit) {
    // At no volatility an at-the-money option is worth 0 (not 0 / 0), so a zero limit brackets its
    // price: F = K = 100, T = 1, sigma = 0.2 is worth 100 (2 N(0.1) - 1).
    const double price = 100.0 * (2.0 * N(0.1) - 1.0);
    EXPECT_EQ(BSVanilla::UndiscountedOptionPrice(Call, 100, 100, 0.0, 1), 0.0);
    EXPECT_EQ(BSVanilla::UndiscountedOptionPrice(Put, 100, 90, 0.2, 0.0), 10.0);
    EXPECT_NEAR(BSVanilla::VolImpliedFromForwardPrice(Call, 100, 100, 1, price, 0.0), 0.2, 1e-9);
    EXPECT_NEAR(BSVanilla::VolImpliedFromFutureOptPrice(Put, 100, 100, 0.0, 1, price, 0.0), 0.2, 1e-9);
}

TEST(VolImpliedFromForwardPrice, PriceAtTheLowerEndIsItsOwnAnswer) {
    // At zero volatility an in-the-money undiscounted call is worth its intrinsic value exactly:
    // F = 104, K = 100 gives 4, so a limit of 0 reproduces a target of 4. The halving keeps only
    // points with a non-positive gap, so it can never reach this end by itself.
    EXPECT_EQ(BSVanilla::VolImpliedFromForwardPrice(Call, 100, 104, 1, 4.0, 0.0), 0.0);
    // Same for the futures option: exp(-r T) * 4 at zero volatility.
    const double fut = std::exp(-0.02) * 4.0;
    EXPECT_EQ(BSVanilla::VolImpliedFromFutureOptPrice(Call, 100, 104, 0.02, 1, fut, 0.0), 0.0);
}

TEST(BSVanillaCopies, AreIndependentValues) {
    BSVanilla a(Call, 100, 0.2, 1, 1, 0.05, 0.02, 100);
    const double cached = a.Dd1Dvol();
    BSVanilla b = a;
    b = BSVanilla(Put, 90, 0.3, 2, 2, 0.01, 0.0, 95);
    EXPECT_EQ(a.Dd1Dvol(), cached);
    EXPECT_NE(b.Dd1Dvol(), cached);
}

} // namespace

}  // namespace bs_vanilla_test
}  // namespace
