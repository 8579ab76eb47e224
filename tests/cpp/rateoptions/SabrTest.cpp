#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kez/rateoptions/SabrCalibration.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace sabr_test {

namespace {

double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
double phi(double x) { return std::exp(-0.5 * x * x) / std::sqrt(2.0 * M_PI); }

double black(double F, double K, double s, double T, int w) {
    const double sT = s * std::sqrt(T), d1 = std::log(F / K) / sT + 0.5 * sT, d2 = d1 - sT;
    return w * (F * Phi(w * d1) - K * Phi(w * d2));
}

double bachelier(double F, double K, double s, double T, int w) {
    const double sT = s * std::sqrt(T), d = (F - K) / sT;
    return w * (F - K) * Phi(w * d) + sT * phi(d);
}

// Hagan, Kumar, Lesniewski and Woodward (2002), eq. (2.17a), written from the paper's form.
double hagan(double K, double F, double T, double a, double rho, double nu, double beta) {
    const double omb = 1.0 - beta;
    const double fk = F * K;
    const double logfk = std::log(F / K);
    const double z = nu / a * std::pow(fk, omb / 2) * logfk;
    const double xz = std::log((std::sqrt(1 - 2 * rho * z + z * z) + z - rho) / (1 - rho));
    const double denom = std::pow(fk, omb / 2) *
                         (1 + omb * omb / 24 * logfk * logfk + std::pow(omb, 4) / 1920 * std::pow(logfk, 4));
    const double corr = 1 + (omb * omb / 24 * a * a / std::pow(fk, omb) + rho * beta * nu * a / (4 * std::pow(fk, omb / 2)) +
                             (2 - 3 * rho * rho) / 24 * nu * nu) * T;
    return a / denom * (z / xz) * corr;
}

struct SabrCase {
    double K, F, T, alpha, rho, nu, beta;
};

} // namespace

class SabrAgainstHagan : public ::testing::TestWithParam<SabrCase> {};

TEST_P(SabrAgainstHagan, MatchesThePaperForm) {
    const SabrCase c = GetParam();
    EXPECT_NEAR(kez::sabrLognormalVol(c.K, c.F, c.T, c.alpha, c.rho, c.nu, c.beta),
                hagan(c.K, c.F, c.T, c.alpha, c.rho, c.nu, c.beta), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Smiles, SabrAgainstHagan,
                         ::testing::Values(SabrCase{0.02, 0.03, 1.0, 0.04, -0.3, 0.5, 0.5},
                                           SabrCase{0.05, 0.03, 5.0, 0.04, -0.3, 0.5, 0.5},
                                           SabrCase{0.01, 0.03, 0.01, 0.2, 0.4, 1.5, 1.0},
                                           SabrCase{0.06, 0.03, 30.0, 0.006, 0.0, 0.3, 0.0},
                                           SabrCase{0.031, 0.03, 2.0, 0.3, 0.9, 3.0, 1.0}));

TEST(SabrLognormalVol, AtTheMoneyAndVanishingVolOfVol) {
    // At the money (|K - F| < 1e-7): (α / F^(1-β)) [1 + T(...)], by hand for β = 0.5.
    const double F = 0.04, a = 0.05, rho = -0.2, nu = 0.6, b = 0.5, T = 2.0, m = std::sqrt(F);
    const double atm = a / m * (1 + T * (b * b * a * a / (24 * m * m) + rho * 0.5 * nu * a / (4 * m) + (2 - 3 * rho * rho) * nu * nu / 24));
    EXPECT_NEAR(kez::sabrLognormalVol(F + 5e-8, F, T, a, rho, nu, 0.5), atm, 1e-15);
    // Just off the money the expansion stays continuous with the at-the-money branch.
    EXPECT_NEAR(kez::sabrLognormalVol(F + 2e-7, F, T, a, rho, nu, 0.5), atm, 1e-5);
    // ν = 0 is floored at 1e-10: z is then ~1e-16 and z / x(z) must tend to 1, not 0/0 or infinity.
    const double K = F * 1.00001, L = std::log(F / K), mk = std::pow(F * K, 0.25);
    const double cev = a / (mk * (1 + b * b * L * L / 24)) * (1 + T * b * b * a * a / (24 * mk * mk));
    EXPECT_NEAR(kez::sabrLognormalVol(K, F, T, a, rho, 0.0, 0.5), cev, 1e-9);
    EXPECT_TRUE(std::isnan(kez::sabrLognormalVol(std::nan(""), F, T, a, rho, nu, 0.5)));
}

struct NormalCase {
    double sigmaB, F, K, T;
};

class NormalFromLognormal : public ::testing::TestWithParam<NormalCase> {};

TEST_P(NormalFromLognormal, BachelierPriceMatchesBlackPrice) {
    const NormalCase c = GetParam();
    const double sN = kez::lognormalToNormalVol(c.sigmaB, c.F, c.K, c.T);
    const int w = c.F > c.K ? 1 : -1;
    // The library's Black price uses its own normal distribution, good to about 1e-9 relative.
    const double reference = black(c.F, c.K, c.sigmaB, c.T, w);
    EXPECT_NEAR(bachelier(c.F, c.K, sN, c.T, w), reference, 1e-8 * reference);
}

INSTANTIATE_TEST_SUITE_P(Range, NormalFromLognormal,
                         ::testing::Values(NormalCase{0.2, 0.03, 0.03, 1.0}, NormalCase{0.2, 0.03, 0.05, 1.0},
                                           NormalCase{0.35, 0.05, 0.02, 10.0}, NormalCase{1.5, 0.03, 0.06, 30.0},
                                           NormalCase{0.01, 0.04, 0.041, 0.02}, NormalCase{0.6, 0.001, 0.0005, 5.0}));

// To the last digits: at the money the Bachelier price s sqrt(T / 2 pi) meets Black's F erf(sigma
// sqrt(T) / (2 sqrt 2)) in closed form; off it the out-of-the-money prices of the test's own formulas
// (exact pi, std::erfc) agree to 1e-13 relative.
TEST(NormalFromLognormalExact, MatchesThePriceToTheLastDigits) {
    for (const double sB : {0.05, 0.2, 0.8}) {
        const double F = 0.031, T = 3.0;
        const double exact = std::sqrt(2.0 * M_PI / T) * F * std::erf(sB * std::sqrt(T) / (2.0 * std::sqrt(2.0)));
        EXPECT_NEAR(kez::lognormalToNormalVol(sB, F, F, T), exact, 1e-13 * exact) << sB;
    }
    for (const NormalCase& c : {NormalCase{0.2, 0.03, 0.05, 1.0}, NormalCase{0.35, 0.05, 0.02, 10.0},
                                NormalCase{0.1, 0.04, 0.052, 0.5}, NormalCase{0.6, 0.001, 0.0005, 5.0}}) {
        const int otm = c.F > c.K ? -1 : 1;
        const double sN = kez::lognormalToNormalVol(c.sigmaB, c.F, c.K, c.T);
        const double reference = black(c.F, c.K, c.sigmaB, c.T, otm);
        EXPECT_NEAR(bachelier(c.F, c.K, sN, c.T, otm), reference, 1e-13 * reference) << c.K;
    }
    // No volatility or no time: the expansion's limit (F - K) / ln(F / K) sigma, exactly.
    EXPECT_EQ(kez::lognormalToNormalVol(0.0, 0.03, 0.02, 1.0), 0.0);
    EXPECT_NEAR(kez::lognormalToNormalVol(0.2, 0.03, 0.02, 0.0), 0.01 / std::log(1.5) * 0.2, 1e-16);
}

// Far in the wing, where the out-of-the-money Black price underflows or keeps too few digits for a
// residual on prices: references from a 40-digit mpmath inversion of the 40-digit price (bisection
// in ln(volatility) on the out-of-the-money Bachelier price, no parity).
struct WingCase {
    double sigmaB, F, K, T, normal;
};

class NormalFromLognormalWing : public ::testing::TestWithParam<WingCase> {};

TEST_P(NormalFromLognormalWing, MatchesTheHighPrecisionInversion) {
    const WingCase c = GetParam();
    EXPECT_NEAR(kez::lognormalToNormalVol(c.sigmaB, c.F, c.K, c.T), c.normal, 1e-12 * c.normal);
}

INSTANTIATE_TEST_SUITE_P(
    Wings, NormalFromLognormalWing,
    ::testing::Values(WingCase{0.08823292322972522, 0.06775, 1.0281, 0.10245, 0.031155493417201436},  // 5.7e-2021
                      WingCase{0.4025337168751803, 0.03265, 0.00193, 0.06666, 0.0043702909551903675}, // 6.7e-168
                      WingCase{0.05, 0.03, 0.3, 1.0, 0.005862389748191398},                           // 2.7e-467
                      WingCase{0.05, 0.03, 0.003, 2.0, 0.0005861804095769918},                        // 1.4e-237
                      WingCase{0.02, 0.05, 0.06, 0.04, 0.001096962258443667},                         // 3.1e-459
                      WingCase{0.3, 0.02, 0.5, 0.1, 0.04472059266744835}));                           // 3.4e-256

TEST(SabrVolatility, ShiftedNormalFormPricesNegativeRates) {
    // F = -0.2 %, K = 0.1 %, shift 3 %: Bachelier on the raw rates equals Black on the shifted ones.
    const double F = -0.002, K = 0.001, h = 0.03, T = 3.0, a = 0.1, rho = -0.1, nu = 0.4, beta = 0.5;
    const double sB = hagan(K + h, F + h, T, a, rho, nu, beta);
    EXPECT_NEAR(kez::sabrVolatility(K, F, T, a, rho, nu, beta, h, false), sB, 1e-12);
    const double sN = kez::sabrVolatility(K, F, T, a, rho, nu, beta, h, true);
    EXPECT_NEAR(bachelier(F, K, sN, T, -1), black(F + h, K + h, sB, T, -1), 1e-11);
    // Vega: (F + h) φ(d1) √T at the lognormal volatility.
    const double sT = sB * std::sqrt(T), d1 = std::log((F + h) / (K + h)) / sT + sT / 2;
    EXPECT_NEAR(kez::sabrVega(K, F, T, a, rho, nu, beta, h, false), (F + h) * phi(d1) * std::sqrt(T), 1e-10);
}

namespace {

struct Smile {
    std::vector<double> strikes, vols;
    double F = 0.03, T = 2.0;
};

Smile smileOf(double a, double rho, double nu, double beta) {
    Smile s;
    for (int i = -4; i <= 4; ++i) {
        s.strikes.push_back(s.F + 0.005 * i + 0.00025); // off the money: the paper form is 0/0 there
        s.vols.push_back(hagan(s.strikes.back(), s.F, s.T, a, rho, nu, beta));
    }
    return s;
}

} // namespace

TEST(CalibrationSABR, RecoversTheParametersOfAnExactSmile) {
    const Smile s = smileOf(0.035, -0.25, 0.45, 0.5);
    struct Run {
        double beta;                  // negative: free
        std::vector<double> weighting; // one value takes base 1
    };
    for (const Run& run : {Run{0.5, {0.0, 0.0}}, Run{0.5, {2.0}}, Run{-1.0, {0.0, 0.0}}}) {
        double a = 0, rho = 0, nu = 0, beta = run.beta;
        const double f = kez::IROVolSurface::CalibrationSABR(a, rho, nu, beta, 9, s.strikes, s.vols, s.F, s.T, 1e-12,
                                                             1e-16, 3000, {0.05, 0.0, 0.3, 0.7}, run.weighting, 1.0,
                                                             {}, {});
        EXPECT_LT(f, 1e-10);
        for (std::size_t i = 0; i < s.strikes.size(); ++i)
            EXPECT_NEAR(kez::sabrLognormalVol(s.strikes[i], s.F, s.T, a, rho, nu, beta), s.vols[i], 2e-5);
        if (run.beta >= 0) {
            EXPECT_EQ(beta, 0.5);
            EXPECT_NEAR(a, 0.035, 1e-4);
            EXPECT_NEAR(rho, -0.25, 1e-2);
            EXPECT_NEAR(nu, 0.45, 1e-2);
        } else {
            EXPECT_GE(beta, 0.0);
            EXPECT_LE(beta, 1.0);
        }
    }
}

TEST(CalibrationSABR, RefusalsCarryTheirTails) {
    const Smile s = smileOf(0.035, -0.25, 0.45, 0.5);
    const auto fit = [&](double penalty, int n, std::vector<double> lb, std::vector<double> start) {
        return kez_test::thrownText([&] {
            double a = 0, rho = 0, nu = 0, beta = 0.5;
            kez::IROVolSurface::CalibrationSABR(a, rho, nu, beta, n, s.strikes, s.vols, s.F, s.T, 1e-8, 1e-12, 200,
                                                start, {0.0, 0.0}, penalty, lb, lb);
        });
    };
    const std::vector<double> start{0.05, 0.0, 0.3, 0.5};
    EXPECT_EQ(fit(0.0, 9, {}, start), "Penalty must be strict positive.\n(Location: Line 353).<-IROVolSurface::CalibrationSABR. ");
    EXPECT_EQ(fit(2.0, 9, {0.1}, start), "Wrong size of VolLB or VolUB\n(Location: Line 354).<-IROVolSurface::CalibrationSABR. ");
    // A count beyond the lists or too few start values would read past them.
    EXPECT_EQ(fit(1.0, 12, {}, start), "Strike or volatility list shorter than the strike count<-IROVolSurface::CalibrationSABR. ");
    EXPECT_EQ(fit(1.0, 9, {}, {0.05, 0.0}), "Too few start values for the SABR parameters<-IROVolSurface::CalibrationSABR. ");
    // Penalty 1 ignores the bound lists, whatever their length.
    EXPECT_EQ(fit(1.0, 9, {0.1}, start), kez_test::nothingThrown);
}

TEST(CalibrationSABR, ObjectiveSkipsMissingQuotesAndAppliesTheBand) {
    kez::SabrFitData d;
    d.n = 2;
    d.strikes = {0.02, 0.04};
    d.marketVols = {0.0, 0.25}; // the first is a missing quote
    d.forward = 0.03;
    d.expiry = 1.0;
    d.beta = 0.5;
    d.weights = {1.0, 2.0};
    d.penalty = 3.0;
    d.volLower = {0.0, 0.0};
    d.volUpper = {1.0, 0.1}; // the model vol lies above the band: penalised
    const double x[3] = {0.04, -0.2, 0.5};
    const double g = hagan(0.04, 0.03, 1.0, 0.04, -0.2, 0.5, 0.5);
    EXPECT_NEAR(kez::sabrCalibrationObjective(3, x, nullptr, &d), 3.0 * 2.0 * (g - 0.25) * (g - 0.25), 1e-15);
}

TEST(CalibrationSABR, AnUnreachableSmileIsAFailureNotAFit) {
    // A negative forward has no lognormal SABR smile: every objective value would be NaN, which the
    // optimiser may report as success; the fit refuses it rather than hand back parameters.
    const std::vector<double> strikes{0.01, 0.02, 0.03}, vols{0.2, 0.2, 0.2};
    double a = 0, rho = 0, nu = 0, beta = 0.5;
    EXPECT_EQ(kez_test::thrownText([&] {
                  kez::IROVolSurface::CalibrationSABR(a, rho, nu, beta, 3, strikes, vols, -0.01, 1.0, 1e-8, 1e-12, 200,
                                                      {0.05, 0.0, 0.3, 0.5}, {0.0, 0.0}, 1.0, {}, {});
              }),
              "The forward -0.010000 is not above zero: the lognormal SABR smile has no volatility there"
              "<-IROVolSurface::CalibrationSABR. ");
    EXPECT_TRUE(std::isnan(kez::lognormalToNormalVol(std::nan(""), 0.03, 0.02, 1.0)));
}

}  // namespace sabr_test
}  // namespace
