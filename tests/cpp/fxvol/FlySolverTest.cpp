#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/fxvol/FlySolver.hpp"
#include "kez/fxvol/VolatilitySurface.hpp"
#include "kez/math/LevenbergMarquardt.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace fly_solver_test {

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

namespace {

// The one-year market of the smile-engine tests: reference 2025-01-15, spot 2025-01-17 at 7.10,
// expiry 2026-01-15 delivering 367 days after spot, ATM 10%, RR25 2%, RR10 3.5%, rd 2%, rf 4.5%,
// spot deltas, plain, delta-neutral ATM; market strangles 0.5% and 1.8%.
FlySolver oneYear(std::int32_t surfaceType = 5) {
    return FlySolver(45672, 45674, 7.10, false, true, 2, surfaceType, 46037, 46041, 0.10, 0.02, 0.035, 0.02, 0.045, 0,
                     1, {});
}

TEST(FlySolverFit, SmileFliesRepriceTheMarketStrangles) {
    FlySolver s = oneYear();
    s.SetMarketFlySpreads(0.005, 0.018);
    EXPECT_DOUBLE_EQ(s.m_marketStrangleVol25, 0.105);
    EXPECT_DOUBLE_EQ(s.m_marketStrangleVol10, 0.118);
    const std::vector<double> r = s.Solve();
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[2], 1.0); // first attempt
    EXPECT_EQ(r[3], 2.0); // gradient small
    EXPECT_NEAR(r[0], 0.0056946597, 1e-5);
    // The reference 0.0179663756 misses this fit by 2.5e-5: at it, this smile prices the 10-delta
    // strangle 4.9e-5 below the market, while at the fit the mismatch is 1e-6 (the strangle's
    // strikes lie beyond the 10-delta put pillar, where the smile extends linearly).
    EXPECT_NEAR(r[1], 0.0179663756, 3e-5);
    // Residuals at the fit: both strangles within 1e-5 of their market premiums
    // 0.2262269775 and 0.0802454752 (closed-form Black-Scholes at ATM + fly).
    const std::vector<double> residuals = s.SolveTheoreticalFlySpreads({r[0], r[1]});
    EXPECT_LT(std::fabs(residuals[0]), 1e-5);
    EXPECT_LT(std::fabs(residuals[1]), 1e-5);
}

TEST(FlySolverFit, FlatSmileRepricesFlatStrangles) {
    // No risk reversals and no flies: the smile is flat at the ATM volatility, which is also the
    // market strangle volatility, so both residuals vanish.
    FlySolver s(45672, 45674, 7.10, false, true, 2, 5, 46037, 46041, 0.10, 0.0, 0.0, 0.02, 0.045, 0, 1, {});
    s.SetMarketFlySpreads(0.0, 0.0);
    const std::vector<double> flat = s.SolveTheoreticalFlySpreads({1e-12, 1e-12});
    EXPECT_NEAR(flat[0], 0.0, 1e-9);
    EXPECT_NEAR(flat[1], 0.0, 1e-9);
    // An evaluation replaces the trial smile and the trial flies.
    FlySolver q = oneYear();
    q.SetMarketFlySpreads(0.005, 0.018);
    q.SolveTheoreticalFlySpreads({0.005, 0.018});
    ASSERT_TRUE(q.m_trialSurface);
    EXPECT_EQ(q.m_smileFly10, std::vector<double>{0.018});
}

TEST(FlySolverFit, Refusals) {
    FlySolver s = oneYear();
    EXPECT_EQ(bareText([&] { s.Solve(); }), "SolveTheoreticalFlySpreads: Market Fly Spreads are not set");
    s.SetMarketFlySpreads(0.005, 0.018);
    EXPECT_THROW(s.SolveTheoreticalFlySpreads({0.005}), std::out_of_range);
}

TEST(FlySolverFit, DefaultSettings) {
    const auto settings = FlySolver::DefaultSettings();
    EXPECT_EQ(settings->m_gradientTolerance, 0.00001);
    EXPECT_EQ(settings->m_stepTolerance, 0.00001);
    EXPECT_EQ(settings->m_initialDamping, 2.0);
    EXPECT_EQ(settings->m_maxIterations, 100);
    EXPECT_EQ(settings->m_minimumParameters, std::vector<double>{-1000.0});
}

TEST(FlySolverFit, AFitStoppedAtItsStartIsFinished) {
    // On a low-priced pair the premiums are so small that the fit's gradient test passes at the
    // start: the plain fit returns the market flies, which miss the strangles by 5e-5 in
    // volatility; the checked fit reprices them.
    FlySolver s(45672, 45674, 0.7903379502391088, false, true, 2, 5, 45672 + 917, 45674 + 917, 0.1549185274820088,
                -0.0011623097246556112, -0.0020921575043800802, -0.004458531248331361, 0.056483270057202196, 0, 1,
                {});
    s.SetMarketFlySpreads(0.0075637387141723154, 0.025648172561967393);
    const std::vector<double> raw = s.Solve();
    EXPECT_EQ(raw[0], 0.0075637387141723154);
    EXPECT_EQ(raw[3], 2.0);
    const std::vector<double> checked = s.SolveAndCheck();
    const std::vector<double> residuals = s.SolveTheoreticalFlySpreads({checked[0], checked[1]});
    EXPECT_LT(std::fabs(residuals[0]), 1e-9);
    EXPECT_LT(std::fabs(residuals[1]), 1e-9);
    EXPECT_GT(std::fabs(checked[1] - raw[1]), 1e-5);
}

TEST(FlySolverFit, ZeroMarketFlyStartsAwayFromZero) {
    // A zero market fly starts the fit at 3e-12, where the relative finite differences still work.
    FlySolver s = oneYear();
    s.SetMarketFlySpreads(0.0, 0.006);
    const std::vector<double> r = s.Solve();
    const std::vector<double> residuals = s.SolveTheoreticalFlySpreads({r[0], r[1]});
    EXPECT_LT(std::fabs(residuals[0]), 1e-5);
    EXPECT_LT(std::fabs(residuals[1]), 1e-5);
}

TEST(FlySolverFit, MarketStrangleButterfliesInTheSmileEngine) {
    // Butterfly type 1 in the engine stores the fly solver's smile flies; a fit that reprices the
    // strangles to 1e-6 in volatility, as this one does, is kept as it is.
    FlySolver s = oneYear();
    s.SetMarketFlySpreads(0.005, 0.018);
    const std::vector<double> fit = s.Solve();
    const std::vector<double> r = s.SolveAndCheck();
    EXPECT_EQ(fit[0], r[0]);
    EXPECT_EQ(fit[1], r[1]);
    const kez::VolatilitySurface v(45672, 45674, 7.10, false, true, 2, 5, 2, {46037}, {46041}, {0.10}, {0.005},
                                   {0.018}, {0.02}, {0.035}, {0.02}, {0.045}, {0}, {1}, {1}, {}, {}, {}, {});
    EXPECT_EQ(v.fly25()[0], r[0]);
    EXPECT_EQ(v.fly10()[0], r[1]);
}

} // namespace

namespace {

// Market strangles priced by hand: plain deltas invert in closed form, K = F exp(sd^2 / 2 -+ sd
// N^-1(forward delta)), and the premiums are Black's on the delivery forward and discount.
double inverseCdf(double p) {
    double lo = -10.0, hi = 10.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}
double cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

struct StrangleRow {
    std::int32_t surfaceType;
    std::int32_t deltaType;
    std::int32_t atmType;
};

class MarketStrangleRepricing : public ::testing::TestWithParam<StrangleRow> {};

TEST_P(MarketStrangleRepricing, OnTheSmileTheEngineBuilds) {
    // The one-year market; types 1 and 3 once solved their flies on a smile with extrapolated 5- and
    // 1-delta wings that the quote form never builds, and missed the strangles by about 2e-4; types
    // 8 and 9 on a smile without their extended wings, which move the spline's ends, and missed
    // them by up to 3e-5.
    const StrangleRow row = GetParam();
    const double S = 7.10, atm = 0.10, rd = 0.02, rf = 0.045, T = 1.0, t = 367.0 / 365.0;
    const kez::VolatilitySurface v(45672, 45674, S, false, true, 2, row.surfaceType, 2, {46037}, {46041}, {atm},
                                   {0.005}, {0.018}, {0.02}, {0.035}, {rd}, {rf}, {row.deltaType}, {row.atmType},
                                   {1}, {}, {}, {}, {});
    const double F = S * std::exp((rd - rf) * t), D = std::exp(-rd * t);
    for (const auto& [delta, fly] : {std::pair<double, double>{0.25, 0.005}, {0.10, 0.018}}) {
        const double sd = (atm + fly) * std::sqrt(T);
        const double forwardDelta = row.deltaType == 0 ? delta * std::exp(rf * t) : delta;
        const double x = inverseCdf(forwardDelta);
        const double call = F * std::exp(sd * sd / 2.0 - sd * x), put = F * std::exp(sd * sd / 2.0 + sd * x);
        const auto price = [&](double K, double s, double phi) {
            const double d1 = std::log(F / K) / s + s / 2.0;
            return D * phi * (F * cdf(phi * d1) - K * cdf(phi * (d1 - s)));
        };
        const auto vega = [&](double K) {
            const double d1 = std::log(F / K) / sd + sd / 2.0;
            return D * F * std::exp(-d1 * d1 / 2.0) / std::sqrt(2.0 * M_PI) * std::sqrt(T);
        };
        const double market = price(call, sd, 1.0) + price(put, sd, -1.0);
        // Types 6 and 7 hold the smile of the reciprocal pair: a strike K of the quoted pair is 1/K there.
        const bool inverted = row.surfaceType == 6 || row.surfaceType == 7;
        const auto vol = [&](double K) { return v.GetVolatility(inverted ? 1.0 / K : K, 46037, 2); };
        const double smile = price(call, vol(call) * std::sqrt(T), 1.0) + price(put, vol(put) * std::sqrt(T), -1.0);
        EXPECT_NEAR((market - smile) / (vega(call) + vega(put)), 0.0, 1.5e-6)
            << "type " << row.surfaceType << ", delta type " << row.deltaType << ", ATM type " << row.atmType
            << ", " << delta << " delta";
    }
}

INSTANTIATE_TEST_SUITE_P(EverySmileType, MarketStrangleRepricing,
                         ::testing::Values(StrangleRow{0, 0, 1}, StrangleRow{1, 0, 1}, StrangleRow{2, 0, 1},
                                           StrangleRow{3, 0, 1}, StrangleRow{4, 0, 1}, StrangleRow{5, 0, 1},
                                           StrangleRow{6, 0, 1}, StrangleRow{7, 0, 1}, StrangleRow{8, 0, 1},
                                           StrangleRow{9, 0, 1}, StrangleRow{10, 0, 1}, StrangleRow{1, 1, 2}, StrangleRow{3, 1, 2},
                                           StrangleRow{1, 0, 3}, StrangleRow{3, 1, 3}));

struct UnmatchedRow {
    const char* name;
    std::int32_t surfaceType;
    double spot, atm, fly25, rr25, rd, rf;
    std::int32_t deltaType;
    std::int32_t expiry;
};

class UnmatchedStrangles : public ::testing::TestWithParam<UnmatchedRow> {};

TEST_P(UnmatchedStrangles, AreRefusedNamingTheExpiryAndTheQuote) {
    // Long premium-adjusted markets (a deviation near 1) whose 10-delta strangle no positive smile of
    // the type reprices once the 25-delta one is: the 10-delta call pillar runs out in strike as its
    // fly rises, so the smile at the market call strike falls instead of rising, and the 10-delta
    // strangle stays 0.015 to 0.03 in volatility short of the market until the smile reaches zero
    // there. The fit once returned such a zero-volatility "smile" for type 1 (its 10-delta strangle
    // then missed by 0.019 on the surface), or ran a Newton step off to negative pillar volatilities
    // for types 2 and 5 and failed inside the option pricer.
    const UnmatchedRow row = GetParam();
    const std::string what = kez_test::errorWhat([&] {
        const kez::VolatilitySurface v(45672, 45674, row.spot, false, false, 2, row.surfaceType, 2, {row.expiry},
                                       {row.expiry + 2}, {row.atm}, {row.fly25}, {3.2 * row.fly25}, {row.rr25},
                                       {1.8 * row.rr25}, {row.rd}, {row.rf}, {row.deltaType}, {1}, {1}, {}, {}, {},
                                       {});
    });
    EXPECT_NE(what.find("smile flies of expiry " + std::to_string(row.expiry) +
                        " do not reprice the 10-delta market strangle"),
              std::string::npos)
        << row.name << ": " << what;
}

INSTANTIATE_TEST_SUITE_P(
    LongPremiumAdjusted, UnmatchedStrangles,
    ::testing::Values(
        UnmatchedRow{"type1", 1, 0.02863625909018669, 0.3076387289107785, 0.0039000835699523435,
                     0.03891578313140094, 0.010909442372610583, -0.010781479524365568, 1, 49188},
        UnmatchedRow{"type2", 2, 1.2194819340513803, 0.32943937189999295, 0.01485049349867692,
                     0.053534223329147416, 0.04761787494990927, 0.006046743304167067, 0, 48804},
        UnmatchedRow{"type5", 5, 0.1002018368138573, 0.36821111346968183, 0.01369028590036663,
                     0.03795847124229068, 0.007694274071314931, 0.08913879233225731, 1, 48875}),
    [](const ::testing::TestParamInfo<UnmatchedRow>& info) { return std::string(info.param.name); });

TEST(FlySolverFit, AttemptsRunOutToTheThird) {
    // No iteration allowed: every attempt ends on the iteration limit, the third is returned.
    FlySolver s = oneYear();
    s.SetMarketFlySpreads(0.005, 0.018);
    auto settings = FlySolver::DefaultSettings();
    settings->m_maxIterations = 0;
    const std::vector<double> r = s.Solve(settings);
    EXPECT_EQ(r[2], 3.0);
    EXPECT_EQ(r[3], 4.0);
    EXPECT_EQ(r[4], 1.0);
}

TEST(FlySolverFit, BoundErrorsNameTheFit) {
    FlySolver s = oneYear();
    s.SetMarketFlySpreads(0.005, 0.018);
    auto settings = FlySolver::DefaultSettings();
    settings->m_minimumParameters = {-1.0, -1.0, -1.0};
    const std::string what = kez_test::errorWhat([&] { s.Solve(settings); });
    EXPECT_NE(what.find("The number of minimum parameter values provided exceeds the number of parameters?"),
              std::string::npos);
    EXPECT_NE(what.find("kez::LevenbergMarquardt<class kez::FlySolver,double,double,double>::lmFiniteDiffSolveAlt"),
              std::string::npos)
        << what;
}

} // namespace

}  // namespace fly_solver_test
}  // namespace
