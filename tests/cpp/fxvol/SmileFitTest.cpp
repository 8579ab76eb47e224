#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "kez/fxvol/SmileFit.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace smile_fit_test {

namespace {

using kez::SABRFit;
using kez::SABRFormula;
using kez::SVIFit;
using kez::SVIFormula;
using kez_test::bareText;
using kez_test::thrownText;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::vector<double> kSabrGuess{0.045, 0.1, 0.55, 1e-5};
const std::vector<double> kSviGuess{0.045, 0.1, 0.55, 1e-5, 0.015};

TEST(SmileFormulas, ReferenceValues) {
    // At the money: 0.2 (1 + T (2 - 3 rho²) nu² / 24) = 0.2 (1 + 0.0075) with rho 0, nu 0.3, beta 1.
    EXPECT_NEAR(SABRFormula(1, 1, 1, 0.2, 0, 0.3, 1), 0.2015, 1e-15);
    EXPECT_NEAR(SABRFormula(1.1, 1, 1, 0.2, -0.3, 0.5, 0.5), 0.1927430641, 1e-10);
    // nu = 0 is read as 1e-10: flat at alpha for beta 1.
    EXPECT_NEAR(SABRFormula(1, 1, 1, 0.2, 0, 0, 1), 0.2, 1e-15);
    // The two branches meet at the 1e-7 threshold.
    const double below = SABRFormula(1 + 0.99e-7, 1, 1, 0.2, -0.3, 0.5, 0.5);
    const double above = SABRFormula(1 + 1.01e-7, 1, 1, 0.2, -0.3, 0.5, 0.5);
    EXPECT_NEAR(below, above, 1e-7);
    EXPECT_NEAR(below, 0.2029375, 1e-6);
    // k = ln 1.2: 0.04 + 0.1 (-0.5 k + sqrt(k² + 0.01)) by hand.
    for (double T : {0.0, 1.0, 7.5}) {
        EXPECT_NEAR(SVIFormula(1, 1, T, 0.04, 0.1, -0.5, 0, 0.1), 0.05, 1e-15);
        EXPECT_NEAR(SVIFormula(1.2, 1, T, 0.04, 0.1, -0.5, 0, 0.1), 0.0516784287, 1e-10);
    }
    EXPECT_TRUE(std::isnan(SVIFormula(kNaN, 1, 1, 0.04, 0.1, -0.5, 0, 0.1)));
    // No volatility at a strike or forward that is not positive (the log-moneyness is -inf or NaN):
    // a zero strike with rho -0.5 once gave +inf, b (-rho k + |k|) = inf.
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& kf : {std::pair<double, double>{0.0, 1.0}, {-1.0, 1.0}, {1.0, 0.0}, {1.0, -1.0}, {inf, 1.0},
                           {1.0, inf}})
        EXPECT_TRUE(std::isnan(SVIFormula(kf.first, kf.second, 1, 0.04, 0.1, -0.5, 0, 0.1)))
            << kf.first << " " << kf.second;
    EXPECT_TRUE(std::isnan(SABRFormula(kNaN, 1, 1, 0.2, -0.3, 0.5, 0.5)));
    EXPECT_TRUE(std::isnan(SABRFormula(1.1, kNaN, 1, 0.2, -0.3, 0.5, 0.5)));
}

TEST(SmileFits, Weights) {
    // exp(-0.1) + 5 and 6, scaled to sum to 3.
    const double far = std::exp(-0.1) + 5, sum = 2 * far + 6;
    const std::vector<double> w = kez::smileFitWeights(1.0, {0.9, 1.0, 1.1});
    ASSERT_EQ(w.size(), 3u);
    EXPECT_NEAR(w[0], 3 * far / sum, 1e-15);
    EXPECT_NEAR(w[0], 0.9946566918, 1e-10);
    EXPECT_NEAR(w[1], 1.0106866164, 1e-10);
    EXPECT_NEAR(w[2], w[0], 1e-15);
    EXPECT_EQ(kez::smileFitWeights(1e-4, {0.5, 1e-4, 2.0}), std::vector<double>(3, 1.0));
}

TEST(SmileFits, ObjectiveSkipsMissingPointsAndPenalisesTheBand) {
    const std::vector<double> K{0.9, 1.0, 1.1}, v{0.0, 0.2, 0.2}, w{1.0, 1.0, 1.0};
    const std::vector<double> lo(3, 0.0001), hi(3, 0.001);
    kez::SmileFitData d;
    d.count = 3;
    d.strikes = K.data();
    d.vols = v.data();
    d.forward = 1.0;
    d.time = 1.0;
    d.weights = w.data();
    d.lowerBand = lo.data();
    d.upperBand = hi.data();
    d.betaFree = true;
    // Flat SVI at 0.15: the two quoted points each give 5 x 0.05², the missing one nothing.
    const double svi[5] = {0.15, 0.0, 0.0, 0.0, 0.1};
    EXPECT_NEAR(kez::SVIFitObjective(5, svi, nullptr, &d), 2 * 5 * 0.0025, 1e-15);
    // Inside the band the factor is 1.
    const double inside[5] = {0.0005, 0.0, 0.0, 0.0, 0.1};
    EXPECT_NEAR(kez::SVIFitObjective(5, inside, nullptr, &d), 2 * (0.2 - 0.0005) * (0.2 - 0.0005), 1e-15);
    // SABR, beta 1, nu at its floor: flat at alpha; beta read from x[3] when free, else fixed.
    const double sabr[4] = {0.25, 0.0, 0.0, 1.0};
    EXPECT_NEAR(kez::SABRFitObjective(4, sabr, nullptr, &d), 2 * 5 * 0.0025, 1e-12);
    d.betaFree = false;
    d.fixedBeta = 1.0;
    const double sabrOtherBeta[4] = {0.25, 0.0, 0.0, 0.3};
    EXPECT_NEAR(kez::SABRFitObjective(4, sabrOtherBeta, nullptr, &d), 2 * 5 * 0.0025, 1e-12);
}

// A smile made by the formula from known parameters is fitted back to within 0.05 volatility points
// (the fit's tolerances of 1e-6 stop it there: beta trades against alpha and nu), and the result
// ends with T and F.
TEST(SmileFits, SabrRecoversItsOwnSmile) {
    const double T = 0.5, F = 1.25;
    const std::vector<double> K{1.10, 1.18, 1.25, 1.32, 1.42};
    std::vector<double> v;
    for (double k : K) v.push_back(SABRFormula(k, F, T, 0.11, -0.25, 0.8, 0.6));
    const std::vector<double> r = SABRFit(T, F, K, v, kSabrGuess);
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[4], T);
    EXPECT_EQ(r[5], F);
    for (std::size_t i = 0; i < K.size(); ++i)
        EXPECT_NEAR(SABRFormula(K[i], r[5], r[4], r[0], r[1], r[2], r[3]), v[i], 5e-4) << K[i];
    EXPECT_GE(r[3], 0.0);
    EXPECT_LE(r[3], 1.0);
}

// From the usual guess (alpha 0.045) a smile at a forward of 135 (quotes near 45%) ends in a local
// minimum 36 volatility points off while the optimiser reports success; the fit starts again on
// the smile's level and keeps the better result.
TEST(SmileFits, SabrFarFromTheGuessIsFittedAgainOnTheSmileLevel) {
    const double T = 2.6236029080385657, F = 135.68949123615894, beta = 0.2893051677469265;
    const double alpha = 9.51788748501181, rho = 0.0549128564191349, nu = 1.0489626681508293;
    const double atm = alpha / std::pow(F, 1 - beta);
    std::vector<double> K, v;
    for (double x : {-1.5, -0.7, 0.0, 0.7, 1.5}) {
        K.push_back(F * std::exp(x * atm * std::sqrt(T)));
        v.push_back(SABRFormula(K.back(), F, T, alpha, rho, nu, beta));
    }
    const std::vector<double> r = SABRFit(T, F, K, v, kSabrGuess);
    for (std::size_t i = 0; i < K.size(); ++i)
        EXPECT_NEAR(SABRFormula(K[i], F, T, r[0], r[1], r[2], r[3]), v[i], 1e-2) << K[i];
}

TEST(SmileFits, SmileNoModelReachesIsRefused) {
    const std::vector<double> K{0.8, 0.9, 1.0, 1.1, 1.2}, v{0.1, 0.3, 0.1, 0.3, 0.1};
    const std::string sabr = thrownText([&] { SABRFit(1.0, 1.0, K, v, kSabrGuess); });
    EXPECT_EQ(sabr.rfind("SABRFit: no smile within 0.01 of the quotes: the fit misses", 0), 0u) << sabr;
    const std::string svi = thrownText([&] { SVIFit(1.0, 1.0, K, v, kSviGuess); });
    EXPECT_EQ(svi.rfind("SVIFit: no smile within 0.01 of the quotes: the fit misses", 0), 0u) << svi;
}

TEST(SmileFits, SviRecoversItsOwnSmile) {
    const double T = 1.0, F = 100.0;
    const std::vector<double> K{80, 90, 100, 110, 120};
    std::vector<double> v;
    for (double k : K) v.push_back(SVIFormula(k, F, T, 0.12, 0.3, -0.4, 0.005, 0.05));
    const std::vector<double> r = SVIFit(T, F, K, v, kSviGuess);
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[5], T);
    EXPECT_EQ(r[6], F);
    for (std::size_t i = 0; i < K.size(); ++i)
        EXPECT_NEAR(SVIFormula(K[i], r[6], r[5], r[0], r[1], r[2], r[3], r[4]), v[i], 1e-3) << K[i];
}

TEST(SmileFits, SviGuessAboveTheLargestVolatilityStartsInsideTheBox) {
    const std::vector<double> K{0.8, 0.9, 1.0, 1.1, 1.2}, v(5, 0.03);
    const std::vector<double> r = SVIFit(1.0, 1.0, K, v, kSviGuess);
    ASSERT_EQ(r.size(), 7u);
    EXPECT_LE(r[0], 0.03);
    for (double k : K) EXPECT_NEAR(SVIFormula(k, 1.0, 1.0, r[0], r[1], r[2], r[3], r[4]), 0.03, 1e-3);
}

struct BadFit {
    const char* name;
    bool sabr;
    double T, F;
    std::vector<double> strikes, vols, guess;
    std::string text;
};

class SmileFitRefusal : public testing::TestWithParam<BadFit> {};

TEST_P(SmileFitRefusal, SaysWhy) {
    const BadFit& c = GetParam();
    const std::string got = thrownText([&] {
        if (c.sabr) SABRFit(c.T, c.F, c.strikes, c.vols, c.guess);
        else SVIFit(c.T, c.F, c.strikes, c.vols, c.guess);
    });
    EXPECT_EQ(got.substr(0, c.text.size()), c.text);
}

const std::vector<double> K3{0.9, 1.0, 1.1}, V3{0.11, 0.1, 0.105};
const std::vector<double> G4{0.045, 0.1, 0.55, 1e-5}, G5{0.045, 0.1, 0.55, 1e-5, 0.015};

INSTANTIATE_TEST_SUITE_P(
    Texts, SmileFitRefusal,
    testing::Values(
        BadFit{"sabrSizes", true, 1, 1, {0.9, 1.0}, V3, G4, "strikes not same size with vols!"},
        BadFit{"sviSizes", false, 1, 1, {0.9, 1.0}, V3, {1, 2}, "strikes not same size with vols!"},
        BadFit{"sabrEmpty", true, 1, 1, {}, {}, G4, "SABRFit: no smile points"},
        BadFit{"sviEmpty", false, 1, 1, {}, {}, G5, "SVIFit: no smile points"},
        BadFit{"sabrAllMissing", true, 1, 1, K3, {0, 0, 1e-9}, G4, "SABRFit: no smile points"},
        BadFit{"sabrGuess", true, 1, 1, K3, V3, {0.045, 0.1, 0.55}, "Wrong InitialGuess, SABR need 4 params!"},
        BadFit{"sabrGuessLong", true, 1, 1, K3, V3, G5, "Wrong InitialGuess, SABR need 4 params!"},
        BadFit{"sviGuess", false, 1, 1, K3, V3, G4, "Wrong InitialGuess, SVI need 5 params!"},
        BadFit{"sviGuessBeforeEmpty", false, 1, 1, {}, {}, G4, "Wrong InitialGuess, SVI need 5 params!"},
        // Outside the SABR box (alpha above 199): NLopt refuses the start.
        BadFit{"sabrOutside", true, 1, 1, K3, V3, {300, 0.1, 0.55, 0.5},
               "The optimizer failed. Please double check the inputs"},
        BadFit{"nanForward", true, 1, kNaN, K3, V3, G4, "SABRFit: forward nan"},
        BadFit{"zeroForward", false, 1, 0, K3, V3, G5, "SVIFit: forward 0"},
        BadFit{"nanTime", true, kNaN, 1, K3, V3, G4, "SABRFit: time to expiry nan"},
        BadFit{"negativeTime", false, -1, 1, K3, V3, G5, "SVIFit: time to expiry -1"},
        BadFit{"nanVol", true, 1, 1, K3, {0.1, kNaN, 0.1}, G4, "SABRFit: volatility nan of point 1"},
        BadFit{"nanStrike", false, 1, 1, {0.9, kNaN, 1.1}, V3, G5, "SVIFit: strike nan of point 1"},
        BadFit{"negativeStrike", true, 1, 1, {-0.9, 1.0, 1.1}, V3, G4, "SABRFit: strike -0.9 of point 0"},
        BadFit{"nanGuess", true, 1, 1, K3, V3, {0.045, kNaN, 0.55, 0.5}, "SABRFit: initial guess entry 1"},
        BadFit{"infGuess", false, 1, 1, K3, V3, {0.045, 0.1, 0.55, 1e-5, INFINITY}, "SVIFit: initial guess entry 4"}),
    [](const testing::TestParamInfo<BadFit>& info) { return std::string(info.param.name); });

TEST(SmileFits, MissingPointsNeedNoStrike) {
    // A point without a volatility is not read, whatever its strike.
    const std::vector<double> K{0.0, 0.9, 1.0, 1.1}, v{0.0, 0.11, 0.1, 0.105};
    const std::vector<double> r = SABRFit(1.0, 1.0, K, v, kSabrGuess);
    for (std::size_t i = 1; i < K.size(); ++i)
        EXPECT_NEAR(SABRFormula(K[i], 1.0, 1.0, r[0], r[1], r[2], r[3]), v[i], 2e-3);
}

TEST(SmileFits, SpecTextsAreBare) {
    EXPECT_EQ(bareText([] { SABRFit(1, 1, {1.0}, {}, kSabrGuess); }), "strikes not same size with vols!");
    EXPECT_EQ(bareText([] { SVIFit(1, 1, {1.0}, {0.1}, {1.0}); }), "Wrong InitialGuess, SVI need 5 params!");
    EXPECT_EQ(bareText([] { SABRFit(1, 1, {}, {}, kSabrGuess); }), "SABRFit: no smile points");
}

} // namespace

}  // namespace smile_fit_test
}  // namespace
