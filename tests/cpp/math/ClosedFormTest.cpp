#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "kez/core/Error.hpp"
#include "kez/math/ClosedForm.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace closed_form_test {

namespace {

// Independent references from the C library's erfc.
double N(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
double n(double x) { return std::exp(-x * x / 2.0) / std::sqrt(2.0 * M_PI); }

using kez_test::thrownText;

// Black-Scholes with carry b over T2 and volatility over T, written out.
double referenceBS(double S, double K, double r, double b, double sigma, double T, double T2, double phi) {
    const double s = sigma * std::sqrt(T);
    const double d1 = (std::log(S / K) + b * T2 + s * s / 2) / s;
    return phi * (S * std::exp((b - r) * T2) * N(phi * d1) - K * std::exp(-r * T2) * N(phi * (d1 - s)));
}

TEST(GeneralizedBlackScholes, MatchesClosedFormAndParity) {
    for (double phi : {1.0, -1.0}) {
        EXPECT_NEAR(kez::GeneralizedBlackScholes(100, 95, 0.05, 0.02, 0.3, 0.9, 1.0, 0, phi),
                    referenceBS(100, 95, 0.05, 0.02, 0.3, 0.9, 1.0, phi), 1e-12);
    }
    // Hull: S = 42, K = 40, r = 10%, sigma = 20%, T = 0.5, no dividend (b = r): c = 4.76, p = 0.81.
    EXPECT_NEAR(kez::BlackScholesCall(42, 40, 0.1, 0.1, 0.2, 0.5, 0.5), 4.76, 5e-3);
    EXPECT_NEAR(kez::BlackScholesPut(42, 40, 0.1, 0.1, 0.2, 0.5, 0.5), 0.81, 5e-3);
    const double S = 1.3, K = 1.25, r = 0.03, b = -0.01, T = 0.7, T2 = 0.72;
    EXPECT_NEAR(kez::BlackScholesCall(S, K, r, b, 0.12, T, T2) - kez::BlackScholesPut(S, K, r, b, 0.12, T, T2),
                S * std::exp((b - r) * T2) - K * std::exp(-r * T2), 1e-14);
    // The asset and cash digitals add up to the option.
    EXPECT_NEAR(kez::AssetOrNothing(S, K, r, b, 0.12, T, T2, 0, 1) - K * kez::CashOrNothing(S, K, r, b, 0.12, T, T2, 0, 1),
                kez::BlackScholesCall(S, K, r, b, 0.12, T, T2), 1e-15);
    EXPECT_EQ(kez::AssetOrNothingAtLevel(S, 999, K, r, b, 0.12, T, T2, 999, -1),
              kez::AssetOrNothing(S, K, r, b, 0.12, T, T2, 0, -1));
}

TEST(GeneralizedBlackScholes, ExpiryAndZeroVolatility) {
    EXPECT_EQ(kez::BlackScholesCall(110, 100, 0.05, 0.02, 0.2, 5e-11, 1), 10.0);
    EXPECT_EQ(kez::BlackScholesPut(110, 100, 0.05, 0.02, 0.2, 5e-11, 1), 0.0);
    // Through the volatility floor a zero volatility gives the discounted forward intrinsic value.
    const double S = 100, r = 0.05, b = 0.02, T2 = 1.2;
    EXPECT_NEAR(kez::BlackScholesCall(S, 90, r, b, 0.0, 1, T2), S * std::exp((b - r) * T2) - 90 * std::exp(-r * T2),
                1e-12);
    EXPECT_EQ(kez::BlackScholesCall(S, 110, r, b, 0.0, 1, T2), 0.0);
    EXPECT_NEAR(kez::BlackScholesPut(S, 110, r, b, 0.0, 1, T2), 110 * std::exp(-r * T2) - S * std::exp((b - r) * T2),
                1e-12);
    EXPECT_TRUE(std::isnan(kez::BlackScholesCall(S, 90, r, b, std::nan(""), 1, T2)));
}

TEST(GeneralizedBlackScholes, VegaIsTheVolatilityDerivative) {
    const double h = 1e-6;
    for (double sigma : {0.05, 0.25, 0.8}) {
        const auto price = [&](double v) { return kez::BlackScholesCall(100, 105, 0.04, 0.01, v, 0.6, 0.65); };
        EXPECT_NEAR(kez::GeneralizedBlackScholesVega(100, 105, 0.04, 0.01, sigma, 0.6, 0.65),
                    (price(sigma + h) - price(sigma - h)) / (2 * h), 1e-6);
    }
}

TEST(OptionsD1, SpotBelowThresholdThrows) {
    const std::string text = " Options::d1 spot cannot be zero";
    EXPECT_EQ(thrownText([] { kez::Options::d1(5e-11, 1, 0, 0.2, 1, 1); }), text);
    EXPECT_EQ(thrownText([] { kez::BlackScholesCall(0.0, 1, 0, 0, 0.2, 1, 1); }), text);
    EXPECT_EQ(thrownText([] { kez::BarrierTermE(5e-11, 0, 1, 0, 0, 0.2, 1, 1, 1, 0); }), text);
    // The two forms of d1 agree: (ln(S/L) + b*T2 + sigma^2*T/2) / (sigma*sqrt(T)).
    const double s = 0.3 * std::sqrt(0.5);
    EXPECT_NEAR(kez::Options::d1(100, 90, 0.02, 0.3, 0.5, 0.6), (std::log(100.0 / 90) + 0.02 * 0.6 + s * s / 2) / s,
                1e-14);
}

// Haug, The Complete Guide to Option Pricing Formulas, standard barrier options: S = 100,
// r = 8%, b = 4%, T = 0.5, sigma = 25%, rebate 3; each price is a Reiner-Rubinstein
// combination of the terms A to F.
enum class Barrier { DownOutCall, DownInCall, UpOutCall, UpInCall, DownOutPut, DownInPut, UpOutPut, UpInPut };

struct HaugCase {
    Barrier kind;
    double K;
    double H;
    double price;
};

double haugCombination(const HaugCase& c) {
    const double S = 100, r = 0.08, b = 0.04, T = 0.5, sigma = 0.25, rebate = 3;
    const bool down = c.kind == Barrier::DownOutCall || c.kind == Barrier::DownInCall ||
                      c.kind == Barrier::DownOutPut || c.kind == Barrier::DownInPut;
    const bool call = c.kind == Barrier::DownOutCall || c.kind == Barrier::DownInCall ||
                      c.kind == Barrier::UpOutCall || c.kind == Barrier::UpInCall;
    const double eta = down ? 1 : -1, phi = call ? 1 : -1;
    const double K = c.K, H = c.H;
    const double A = kez::BarrierTermAB(S, K, K, r, b, sigma, T, T, 0, phi);
    const double B = kez::BarrierTermAB(S, K, H, r, b, sigma, T, T, 0, phi);
    const double C = kez::BarrierTermC(S, K, H, r, b, sigma, T, T, eta, phi);
    const double D = kez::BarrierTermD(S, K, H, r, b, sigma, T, T, eta, phi);
    const double E = rebate * kez::BarrierTermE(S, 0, H, r, b, sigma, T, T, eta, 0);
    const double F = rebate * kez::BarrierTermF(S, 0, H, r, b, sigma, T, T, eta, 0);
    const bool above = K > H;
    switch (c.kind) {
    case Barrier::DownOutCall: return above ? A - C + F : B - D + F;
    case Barrier::DownInCall: return above ? C + E : A - B + D + E;
    case Barrier::UpOutCall: return above ? F : A - B + C - D + F;
    case Barrier::UpInCall: return above ? A + E : B - C + D + E;
    case Barrier::DownOutPut: return above ? A - B + C - D + F : F;
    case Barrier::DownInPut: return above ? B - C + D + E : A + E;
    case Barrier::UpOutPut: return above ? B - D + F : A - C + F;
    case Barrier::UpInPut: return above ? A - B + D + E : C + E;
    }
    return 0;
}

class HaugBarrierTable : public ::testing::TestWithParam<HaugCase> {};

TEST_P(HaugBarrierTable, TermsCombineToPublishedPrices) { EXPECT_NEAR(haugCombination(GetParam()), GetParam().price, 5e-5); }

INSTANTIATE_TEST_SUITE_P(
    Sigma25, HaugBarrierTable,
    ::testing::Values(HaugCase{Barrier::DownOutCall, 90, 95, 9.0246}, HaugCase{Barrier::DownOutCall, 100, 95, 6.7924},
                      HaugCase{Barrier::DownOutCall, 110, 95, 4.8759}, HaugCase{Barrier::DownOutCall, 90, 100, 3.0000},
                      HaugCase{Barrier::UpOutCall, 90, 105, 2.6789}, HaugCase{Barrier::UpOutCall, 100, 105, 2.3580},
                      HaugCase{Barrier::UpOutCall, 110, 105, 2.3453}, HaugCase{Barrier::DownInCall, 90, 95, 7.7627},
                      HaugCase{Barrier::DownInCall, 100, 95, 4.0109}, HaugCase{Barrier::DownInCall, 110, 95, 2.0576},
                      HaugCase{Barrier::UpInCall, 90, 105, 14.1112}, HaugCase{Barrier::UpInCall, 100, 105, 8.4482},
                      HaugCase{Barrier::UpInCall, 110, 105, 4.5910}, HaugCase{Barrier::DownOutPut, 90, 95, 2.2798},
                      HaugCase{Barrier::DownOutPut, 100, 95, 2.2947}, HaugCase{Barrier::DownOutPut, 110, 95, 2.6252},
                      HaugCase{Barrier::UpOutPut, 90, 105, 3.7760}, HaugCase{Barrier::UpOutPut, 100, 105, 5.4932},
                      HaugCase{Barrier::UpOutPut, 110, 105, 7.5187}, HaugCase{Barrier::DownInPut, 90, 95, 2.9586},
                      HaugCase{Barrier::DownInPut, 100, 95, 6.5677}, HaugCase{Barrier::DownInPut, 110, 95, 11.9752},
                      HaugCase{Barrier::UpInPut, 90, 105, 1.4653}, HaugCase{Barrier::UpInPut, 100, 105, 3.3721},
                      HaugCase{Barrier::UpInPut, 110, 105, 7.0846}));

TEST(BarrierTerms, IdentitiesAtTheBarrier) {
    const double S = 100, K = 95, r = 0.05, b = 0.01, T = 0.8, T2 = 0.85;
    for (double sigma : {0.1, 0.35}) {
        for (double phi : {1.0, -1.0}) {
            EXPECT_NEAR(kez::BarrierTermAB(S, K, K, r, b, sigma, T, T2, 0, phi),
                        kez::GeneralizedBlackScholes(S, K, r, b, sigma, T, T2, 0, phi), 1e-12);
            // With H = S and eta = phi the reflected terms collapse onto A and B.
            EXPECT_NEAR(kez::BarrierTermC(S, K, S, r, b, sigma, T, T2, phi, phi),
                        kez::BarrierTermAB(S, K, K, r, b, sigma, T, T2, 0, phi), 1e-12);
            EXPECT_NEAR(kez::BarrierTermD(S, K, S, r, b, sigma, T, T2, phi, phi),
                        kez::BarrierTermAB(S, K, S, r, b, sigma, T, T2, 0, phi), 1e-12);
        }
        // The asset parts are C and D without their cash legs, written out here.
        const double H = 90, st = sigma * std::sqrt(T);
        const double mu = (b * T2 - sigma * sigma * T / 2) / (sigma * sigma * T);
        const double y1 = (std::log(H * H / (S * K)) + b * T2 + st * st / 2) / st;
        const double y2 = (std::log(H / S) + b * T2 + st * st / 2) / st;
        const double cash = K * std::exp(-r * T2) * std::pow(H / S, 2 * mu);
        EXPECT_NEAR(kez::BarrierTermCAsset(S, K, H, r, b, sigma, T, T2, 1, 0),
                    kez::BarrierTermC(S, K, H, r, b, sigma, T, T2, 1, 1) + cash * N(y1 - st), 1e-12);
        EXPECT_NEAR(kez::BarrierTermDAsset(S, 0, H, r, b, sigma, T, T2, -1, 0),
                    kez::BarrierTermD(S, K, H, r, b, sigma, T, T2, -1, 1) + cash * N(-(y2 - st)), 1e-12);
    }
}

TEST(BarrierTerms, RebateAtHitIsTheTouchProbabilityWithoutRates) {
    // With r = 0 term F is the probability of touching H before T. Reflection principle for
    // X = m t + sigma W, m = b - sigma^2/2, level h = ln(H/S) > 0:
    // P(max X >= h) = N((-h + mT)/(sigma sqrt T)) + exp(2 m h / sigma^2) N((-h - mT)/(sigma sqrt T)).
    const double S = 100, b = 0.03, sigma = 0.2, T = 1.5;
    const double m = b - sigma * sigma / 2, s = sigma * std::sqrt(T);
    for (double H : {105.0, 130.0}) {
        const double h = std::log(H / S);
        const double p = N((-h + m * T) / s) + std::exp(2 * m * h / (sigma * sigma)) * N((-h - m * T) / s);
        EXPECT_NEAR(kez::BarrierTermF(S, 0, H, 0.0, b, sigma, T, T, -1, 0), p, 1e-14) << H;
    }
    // Down barrier: the mirror with h = ln(S/H) and drift -m.
    const double H = 85, h = std::log(S / H);
    const double p = N((-h - m * T) / s) + std::exp(-2 * m * h / (sigma * sigma)) * N((-h + m * T) / s);
    EXPECT_NEAR(kez::BarrierTermF(S, 0, H, 0.0, b, sigma, T, T, 1, 0), p, 1e-14);
    // E is the complementary no-touch digital paid at T2: with r = 0, E + F = 1.
    EXPECT_NEAR(kez::BarrierTermE(S, 0, H, 0.0, b, sigma, T, T, 1, 0) + p, 1.0, 1e-14);
}

// Eigenfunction references for a corridor L < S < U, written from the density of the log-spot
// killed at both barriers: with y = ln(S/L) in (0, Z), Z = ln(U/L), drift m = b T2/T - sigma^2/2
// and volatility sigma per unit of T, it is
//   q(t, y') = exp(m (y' - y)/sigma^2 - m^2 t/(2 sigma^2)) (2/Z) sum_k sin(k pi y/Z) sin(k pi y'/Z) exp(-lambda_k t),
// lambda_k = sigma^2 k^2 pi^2 / (2 Z^2). Summing while the terms matter (Gaussian decay in k).
struct CorridorReference {
    CorridorReference(double S, double L, double U, double b, double sigma, double T, double T2)
        : s2(sigma * sigma), m(b * T2 / T - s2 / 2), Z(std::log(U / L)), y(std::log(S / L)), T(T) {}

    double lambda(int k) const { return s2 * k * k * M_PI * M_PI / (2 * Z * Z); }

    // Survival: the killed density integrated over the corridor, term by term in closed form
    // (Hui's series): int_0^Z exp(a y') sin(beta y') dy' = beta (1 - (-1)^k exp(a Z)) / (a^2 + beta^2).
    double survival() const {
        const double a = m / s2;
        long double sum = 0;
        for (int k = 1; k < 2000000; ++k) {
            const double beta = k * M_PI / Z, decay = m * m * T / (2 * s2) + lambda(k) * T;
            const double term = std::sin(beta * y) * beta / (a * a + beta * beta) *
                                (std::exp(-a * y - decay) - (k % 2 ? -1.0 : 1.0) * std::exp(a * (Z - y) - decay));
            sum += term;
            if (lambda(k) * T > 50 && std::fabs(term) < 1e-20) break;
        }
        return static_cast<double>(2 / Z * sum);
    }

    // Value of 1 paid at the first touch of U (upper) or L, before T, discounted at rate r' per
    // unit of T. u = exp(-m y/sigma^2) g solves sigma^2/2 g'' = rho g, rho = r' + m^2/(2 sigma^2), so
    // g = its stationary solution (sinh, linear or sin) plus sine modes decaying as exp(-(rho + lambda_k) t)
    // that start from minus the stationary one's sine coefficients. Valid while rho > -lambda_1.
    double touch(bool upper, double ratePerT) const {
        const double rho = ratePerT + m * m / (2 * s2);
        const double d = upper ? y : Z - y; // distance from the barrier that pays nothing
        const double logFactor = upper ? m * (Z - y) / s2 : -m * y / s2;
        double stationary;
        if (rho > 0) {
            const double kappa = std::sqrt(2 * rho / s2);
            stationary = std::exp(logFactor - kappa * (Z - d)) * (1 - std::exp(-2 * kappa * d)) /
                         (1 - std::exp(-2 * kappa * Z));
        } else if (rho == 0) {
            stationary = std::exp(logFactor) * d / Z;
        } else {
            const double omega = std::sqrt(-2 * rho / s2);
            stationary = std::exp(logFactor) * std::sin(omega * d) / std::sin(omega * Z);
        }
        long double transient = 0;
        for (int k = 1; k < 2000000; ++k) {
            const double mu = rho + lambda(k);
            // Sine coefficient of the stationary g: (-1)^(k+1) (sigma^2 k pi/Z^2)/mu for the upper
            // barrier, (sigma^2 k pi/Z^2)/mu for the lower.
            const double coefficient = (upper && k % 2 == 0 ? -1.0 : 1.0) * s2 * k * M_PI / (Z * Z) / mu;
            const double term = coefficient * std::sin(k * M_PI * y / Z) * std::exp(logFactor - mu * T);
            transient += term;
            if (lambda(k) * T > 50 && std::fabs(term) < 1e-20) break;
        }
        return stationary - static_cast<double>(transient);
    }

    double s2, m, Z, y, T;
};

struct DoubleBarrierCase {
    const char* name;
    double S, L, U, r, b, sigma, T, T2;
};

void PrintTo(const DoubleBarrierCase& c, std::ostream* os) { *os << c.name; }

class DoubleBarrier : public ::testing::TestWithParam<DoubleBarrierCase> {};

TEST_P(DoubleBarrier, NoTouchAndOneTouchMatchTheEigenfunctionSeries) {
    const auto c = GetParam();
    const CorridorReference ref(c.S, c.L, c.U, c.b, c.sigma, c.T, c.T2);
    const double A = 2.5, RL = 3, RU = 7, tol = 1e-11;
    EXPECT_NEAR(kez::DoubleNoTouch(c.S, c.L, c.U, A, c.r, c.b, c.sigma, c.T, c.T2),
                A * std::exp(-c.r * c.T2) * ref.survival(), tol);
    const double upper = ref.touch(true, c.r * c.T2 / c.T), lower = ref.touch(false, c.r * c.T2 / c.T);
    EXPECT_NEAR(kez::UpperBarrierHitSeries(c.S, c.L, c.U, c.r, c.b, c.sigma, c.T, c.T2), upper, tol);
    EXPECT_NEAR(kez::LowerBarrierHitSeries(c.S, c.L, c.U, c.r, c.b, c.sigma, c.T, c.T2), lower, tol);
    EXPECT_NEAR(kez::DoubleOneTouch(c.S, c.L, c.U, RL, RU, c.r, c.b, c.sigma, c.T, c.T2), RU * upper + RL * lower,
                10 * tol);
    // Without discounting, touching one barrier or none are complementary.
    EXPECT_NEAR(kez::DoubleOneTouch(c.S, c.L, c.U, 1, 1, 0.0, c.b, c.sigma, c.T, c.T2), 1 - ref.survival(), tol);
}

INSTANTIATE_TEST_SUITE_P(
    Corridors, DoubleBarrier,
    ::testing::Values(
        DoubleBarrierCase{"driftless", 100, 80, 120, 0.0, 0.0, 0.2, 1, 1},
        DoubleBarrierCase{"half_year", 100, 90, 110, 0.05, 0.03, 0.15, 0.5, 0.5},
        DoubleBarrierCase{"negative_carry", 100, 70, 130, 0.02, -0.02, 0.3, 2, 2},
        DoubleBarrierCase{"narrow", 100, 95, 105, 0.01, 0.01, 0.1, 0.25, 0.25},
        // b = sigma^2/2: zero log-drift, and without a rate m/nu is 0/0 in the image series.
        DoubleBarrierCase{"zero_log_drift", 100, 80, 120, 0.0, 0.125, 0.5, 1, 1},
        // Products of a tail probability below 1e-10 and an exponential above 1e8 carry 1 % of the
        // no-touch value (0.2299986).
        DoubleBarrierCase{"steep_drift_tiny_vol", 100, 95, 101, 0.01, -0.06, 0.02, 1, 1},
        // m^2 + 2 r sigma^2 < 0: the square root of the image series has no real value here.
        DoubleBarrierCase{"negative_rate_small_drift", 1.08, 1.05, 1.11, -0.0075, -0.0025, 0.05, 0.5, 0.5},
        DoubleBarrierCase{"negative_rates_narrow", 100, 97, 103, -0.01, 0.0, 0.05, 2, 2},
        DoubleBarrierCase{"negative_rates", 100, 90, 110, -0.01, -0.005, 0.1, 2, 2.02},
        // The same corridor in three units of the spot: the answer must not depend on them.
        DoubleBarrierCase{"unit_spot", 1, 0.8, 1.25, 0.01, 0.0, 0.3, 5, 5},
        DoubleBarrierCase{"hundred_spot", 100, 80, 125, 0.01, 0.0, 0.3, 5, 5},
        DoubleBarrierCase{"ten_million_spot", 1e7, 8e6, 1.25e7, 0.01, 0.0, 0.3, 5, 5},
        DoubleBarrierCase{"one_percent_vol", 100, 98, 103, 0.02, 0.01, 0.01, 1, 1},
        DoubleBarrierCase{"huge_vol", 100, 50, 200, 0.03, 0.0, 1.5, 1, 1},
        DoubleBarrierCase{"thirty_years", 100, 60, 150, 0.03, 0.01, 0.2, 30, 30},
        DoubleBarrierCase{"week", 100, 97, 104, 0.04, 0.02, 0.12, 0.02, 0.025},
        DoubleBarrierCase{"near_lower", 90.001, 90, 110, 0.03, 0.01, 0.2, 1, 1},
        DoubleBarrierCase{"near_upper", 109.999, 90, 110, 0.03, 0.01, 0.2, 1, 1},
        DoubleBarrierCase{"delivery_after_expiry", 100, 90, 112, 0.04, 0.02, 0.18, 1, 1.05}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DoubleBarrierLimits, NegativeRateBeyondTheFirstEigenvalue) {
    // r' = -2 % against lambda_1 = sigma^2 pi^2/(2 Z^2) = 1.2 % a year: the discounted problem has
    // no stationary solution, yet over 30 years the value is finite. By parts,
    // V = exp(-r T) F(T) + r int_0^T exp(-r t) F(t) dt with F(t) the undiscounted touch
    // probability by t, from the reference at a zero rate (Simpson's rule, F is smooth).
    const double S = 100, L = 90, U = 110, r = -0.02, b = 0.0, sigma = 0.01, T = 30;
    for (bool upper : {true, false}) {
        const auto F = [&](double t) {
            return t <= 0 ? 0.0 : CorridorReference(S, L, U, b, sigma, t, t).touch(upper, 0.0);
        };
        const int n = 3000;
        const double h = T / n;
        double integral = 0;
        for (int i = 0; i <= n; ++i)
            integral += (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2)) * std::exp(-r * i * h) * F(i * h);
        integral *= h / 3;
        const double expected = std::exp(-r * T) * F(T) + r * integral;
        const double value = upper ? kez::UpperBarrierHitSeries(S, L, U, r, b, sigma, T, T)
                                   : kez::LowerBarrierHitSeries(S, L, U, r, b, sigma, T, T);
        EXPECT_NEAR(value, expected, 1e-10) << upper;
        EXPECT_GT(value, F(T)); // a negative rate raises the value of a payment at the touch
    }
}

TEST(DoubleBarrierLimits, NaNInIsNaNOut) {
    const double nan = std::nan("");
    EXPECT_TRUE(std::isnan(kez::DoubleNoTouch(nan, 90, 110, 1, 0.01, 0.0, 0.2, 1, 1)));
    EXPECT_TRUE(std::isnan(kez::DoubleNoTouch(100, nan, 110, 1, 0.01, 0.0, 0.2, 1, 1)));
    EXPECT_TRUE(std::isnan(kez::DoubleNoTouch(100, 90, 110, 1, 0.01, 0.0, nan, 1, 1)));
    EXPECT_TRUE(std::isnan(kez::DoubleOneTouch(nan, 90, 110, 1, 1, 0.01, 0.0, 0.2, 1, 1)));
    EXPECT_TRUE(std::isnan(kez::DoubleOneTouch(100, 90, nan, 1, 1, 0.01, 0.0, 0.2, 1, 1)));
    EXPECT_TRUE(std::isnan(kez::DoubleOneTouch(nan, 90, 110, 1, 1, 0.01, 0.0, 0.2, 0.0, 1)));
    EXPECT_TRUE(std::isnan(kez::UpperBarrierHitSeries(nan, 90, 110, 0.01, 0.0, 0.2, 1, 1)));
    EXPECT_TRUE(std::isnan(kez::LowerBarrierHitSeries(100, 90, 110, 0.01, nan, 0.2, 1, 1)));
    EXPECT_TRUE(std::isnan(kez::BarrierHitValue(nan, 0.01, 0.0, 0.2, 1, 1)));
}

TEST(BarrierTerms, RebateAtHitWithNegativeRates) {
    // r = -0.75 % with b = -0.25 % and sigma = 5 %: m^2 + 2 r sigma^2 < 0. Reference by parts as
    // above, from the touch probability P(t) of the reflection principle (term F without rates):
    // F = exp(-r T) P(T) + r int_0^T exp(-r t) P(t) dt.
    const double S = 1.08, r = -0.0075, b = -0.0025, sigma = 0.05, T = 0.5;
    const double m = b - sigma * sigma / 2;
    for (double H : {1.11, 1.05}) {
        const double h = std::log(H / S);
        const double eta = h > 0 ? -1 : 1;
        const auto P = [&](double t) {
            if (t <= 0) return 0.0;
            const double s = sigma * std::sqrt(t), a = std::fabs(h), drift = h > 0 ? m : -m;
            return N((-a + drift * t) / s) + std::exp(2 * drift * a / (sigma * sigma)) * N((-a - drift * t) / s);
        };
        const int n = 4000;
        double integral = 0;
        for (int i = 0; i <= n; ++i)
            integral += (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2)) * std::exp(-r * i * T / n) * P(i * T / n);
        integral *= T / n / 3;
        const double F = kez::BarrierTermF(S, 0, H, r, b, sigma, T, T, eta, 0);
        EXPECT_NEAR(F, std::exp(-r * T) * P(T) + r * integral, 1e-11) << H;
        EXPECT_NEAR(kez::BarrierHitValue(h, r, m, sigma, T, T), F, 1e-14) << H;
        // Away from the barrier the same expression stays finite and continuous in the rate
        // through the point where the square root vanishes.
        const double r0 = -m * m / (2 * sigma * sigma);
        EXPECT_NEAR(kez::BarrierTermF(S, 0, H, r0 * (1 - 1e-9), b, sigma, T, T, -eta, 0),
                    kez::BarrierTermF(S, 0, H, r0 * (1 + 1e-9), b, sigma, T, T, -eta, 0), 1e-9);
        EXPECT_TRUE(std::isfinite(kez::BarrierTermF(S, 0, H, r, b, sigma, T, T, -eta, 0)));
    }
}

TEST(DoubleBarrierLimits, FarBarrierGivesTheSingleBarrierTouch) {
    // With the other barrier out of reach each series is the one-touch paid at hit, term F.
    const double S = 100, r = 0.05, b = 0.02, sigma = 0.2, T = 1;
    EXPECT_NEAR(kez::UpperBarrierHitSeries(S, 1e-3, 110, r, b, sigma, T, T),
                kez::BarrierTermF(S, 0, 110, r, b, sigma, T, T, -1, 0), 1e-12);
    EXPECT_NEAR(kez::LowerBarrierHitSeries(S, 90, 1e5, r, b, sigma, T, T),
                kez::BarrierTermF(S, 0, 90, r, b, sigma, T, T, 1, 0), 1e-12);
    EXPECT_NEAR(kez::DoubleOneTouch(S, 1e-3, 110, 0, 4, r, b, sigma, T, T),
                4 * kez::BarrierTermF(S, 0, 110, r, b, sigma, T, T, -1, 0), 1e-11);
}

TEST(DoubleBarrierLimits, EdgesOfTheCorridor) {
    const double r = 0.05, b = 0.02, sigma = 0.2, T = 1;
    EXPECT_EQ(kez::DoubleNoTouch(90, 90, 110, 1, r, b, sigma, T, T), 0.0);
    EXPECT_EQ(kez::DoubleNoTouch(110, 90, 110, 1, r, b, sigma, T, T), 0.0);
    EXPECT_NEAR(kez::DoubleNoTouch(100, 1, 1e4, 1, r, b, sigma, T, 1.1), std::exp(-r * 1.1), 1e-9);
    EXPECT_EQ(kez::DoubleNoTouch(100, 90, 110, 2, r, b, sigma, 0.0, 1.1), 2 * std::exp(-r * 1.1));
    EXPECT_EQ(kez::DoubleOneTouch(85, 90, 110, 3, 7, r, b, sigma, T, T), 3.0);
    EXPECT_EQ(kez::DoubleOneTouch(115, 90, 110, 3, 7, r, b, sigma, T, T), 7.0);
    // Expired: the digital payoffs at each barrier, inclusive.
    EXPECT_EQ(kez::DoubleOneTouch(90, 90, 110, 3, 7, r, b, sigma, 0.0, T), 3.0);
    EXPECT_EQ(kez::DoubleOneTouch(100, 90, 110, 3, 7, r, b, sigma, 0.0, T), 0.0);
    EXPECT_EQ(kez::DoubleOneTouch(110, 90, 110, 3, 7, r, b, sigma, 0.0, T), 7.0);
}

// A drift that carries the spot through the upper barrier (0.13 x 3.4 years in log against 0.27) at a
// tiny volatility: the no-touch is worth 0, and the alternating series once gave -5.9e-175.
TEST(DoubleBarrierLimits, CertainKnockOutIsNotNegative) {
    const double r = 0.17309220095637567, b = r - 0.04171446732211953, T = 1243.0 / 365.0;
    const double value = kez::DoubleNoTouch(100, 98.05956093930908, 131.5791497260318, 1, r, b, 0.003584995674967897,
                                            T, T);
    EXPECT_GE(value, 0.0);
    EXPECT_LT(value, 1e-100);
}

TEST(BlackAndBachelier, ClosedForms) {
    const double F = 102, K = 100, sigma = 0.22, T = 1.3;
    const double s = sigma * std::sqrt(T), d1 = (std::log(F / K) + s * s / 2) / s;
    EXPECT_NEAR(kez::BlackFormula(F, K, sigma, T, 1), F * N(d1) - K * N(d1 - s), 1e-13);
    EXPECT_NEAR(kez::BlackFormula(F, K, sigma, T, 1) - kez::BlackFormula(F, K, sigma, T, -1), F - K, 1e-12);

    const double nsigma = 15.0; // absolute volatility
    const double sn = nsigma * std::sqrt(T), d = (F - K) / sn;
    EXPECT_NEAR(kez::BachelierPrice(F, K, nsigma, T, 1), (F - K) * N(d) + sn * n(d), 1e-9);
    EXPECT_NEAR(kez::BachelierPrice(F, K, nsigma, T, 1) - kez::BachelierPrice(F, K, nsigma, T, -1), F - K, 1e-12);
    // At the money the price is s / sqrt(2 pi).
    EXPECT_NEAR(kez::BachelierPrice(K, K, nsigma, T, -1), sn / std::sqrt(2 * M_PI), 1e-9);
    const double h = 1e-6;
    EXPECT_NEAR(kez::BachelierVega(F, K, nsigma, T),
                (kez::BachelierPrice(F, K, nsigma + h, T, 1) - kez::BachelierPrice(F, K, nsigma - h, T, 1)) / (2 * h),
                1e-7);
    EXPECT_EQ(kez::BachelierPrice(F, K, nsigma, 0.0, 1), 2.0);
    EXPECT_EQ(kez::BachelierPrice(F, K, nsigma, 0.0, -1), 0.0);
    EXPECT_EQ(kez::BachelierPrice(F, K, 0.0, T, -1), 0.0);
    EXPECT_EQ(kez::BachelierVega(F, K, nsigma, 0.0), 0.0);
}

TEST(Approximations, LogisticCdfAndDensity) {
    EXPECT_EQ(kez::logisticNormalCdf(0.0), 0.5);
    for (double x = -6.0; x <= 6.0; x += 0.01) EXPECT_NEAR(kez::logisticNormalCdf(x), N(x), 5e-5) << x;
    // Far in the tails it stays a distribution function: monotone, within 1e-10 of 0 and 1.
    double previous = 0.0;
    for (double x = -40.0; x <= 40.0; x += 0.05) {
        const double value = kez::logisticNormalCdf(x);
        EXPECT_GE(value, previous) << x;
        EXPECT_NEAR(value, N(x), 1e-4) << x;
        previous = value;
    }
    EXPECT_LT(kez::logisticNormalCdf(-12.0), 1e-10);
    EXPECT_GT(kez::logisticNormalCdf(12.0), 1.0 - 1e-10);
    EXPECT_EQ(kez::gaussianDensity(0.0), 1.0 / std::sqrt(6.28318));
    EXPECT_NEAR(kez::gaussianDensity(1.0), n(1.0), 1e-6);
}

TEST(Approximations, BlackScholesApprox) {
    const double S = 100, K = 95, r = 0.05, q = 0.02, sigma = 0.25, T = 0.75;
    EXPECT_NEAR(kez::BlackScholesApprox(S, K, r, q, sigma, T, 1) - kez::BlackScholesApprox(S, K, r, q, sigma, T, -1),
                S * std::exp(-q * T) - K * std::exp(-r * T), 1e-12);
    // Within the logistic approximation's error of the exact price.
    EXPECT_NEAR(kez::BlackScholesApprox(S, K, r, q, sigma, T, 1), referenceBS(S, K, r, r - q, sigma, T, T, 1), 1e-2);
    EXPECT_THROW(kez::BlackScholesApprox(S, K, r, q, sigma, T, 0), kez::Error);
}

// The residual of the quadratic approximation's early-exercise condition, written out.
double bawResidual(const kez::AmericanOptionParameters& o, double x) {
    const double sigma2 = o.sigma * o.sigma;
    // M / Kf = (2r/sigma^2) / (1 - exp(-rT)), which tends to 2/(sigma^2 T) as r goes to 0.
    const double Nb = 2 * (o.r - o.q) / sigma2;
    const double MoverKf = o.r == 0 ? 2 / (sigma2 * o.T) : 2 * o.r / sigma2 / (1 - std::exp(-o.r * o.T));
    const double h = std::sqrt((Nb - 1) * (Nb - 1) + 4 * MoverKf);
    const double d1 = (std::log(x / o.K) + (o.r - o.q + sigma2 / 2) * o.T) / (o.sigma * std::sqrt(o.T));
    if (o.kind == 'C')
        return kez::BlackScholesApprox(x, o.K, o.r, o.q, o.sigma, o.T, 1) +
               (1 - std::exp(-o.q * o.T) * kez::logisticNormalCdf(d1)) * x / ((1 - Nb + h) / 2) - x + o.K;
    return kez::BlackScholesApprox(x, o.K, o.r, o.q, o.sigma, o.T, -1) -
           (1 - std::exp(-o.q * o.T) * kez::logisticNormalCdf(-d1)) * x / ((1 - Nb - h) / 2) + x - o.K;
}

TEST(CriticalPriceSearch, ConvergesToTheEarlyExerciseBoundary) {
    const kez::AmericanOptionParameters call{100, 0.05, 0.08, 0.3, 0.5, 'C'};
    const kez::AmericanOptionParameters put{100, 0.08, 0.0, 0.25, 1.0, 'P'};
    const double xc = kez::criticalPriceSearch(call, {130, 1e-8, 200});
    const double xp = kez::criticalPriceSearch(put, {80, 1e-8, 200});
    // A call is exercised above the strike, a put below it.
    EXPECT_GT(xc, 100);
    EXPECT_LT(xp, 100);
    EXPECT_NEAR(bawResidual(call, xc), 0.0, 1e-3);
    EXPECT_NEAR(bawResidual(put, xp), 0.0, 1e-3);
}

TEST(CriticalPriceSearch, ScalesWithTheUnitsOfTheUnderlying) {
    // The same option quoted in units 100 times smaller: the critical level is 100 times smaller,
    // including at a zero rate, where the early-exercise term's 2r/sigma^2 / (1 - exp(-rT)) is 0/0.
    struct Case {
        double r, q, sigma, T;
        char kind;
        double guess; // per unit of strike
    };
    for (const Case& c : {Case{0.05, 0.08, 0.3, 0.5, 'C', 1.3}, Case{0.08, 0.0, 0.25, 1.0, 'P', 0.8},
                          Case{0.0, 0.03, 0.25, 1.0, 'C', 1.3}, Case{0.0, 0.0, 0.2, 2.0, 'P', 0.7},
                          Case{-0.005, 0.01, 0.15, 3.0, 'C', 1.2}}) {
        const kez::AmericanOptionParameters big{100, c.r, c.q, c.sigma, c.T, c.kind};
        const kez::AmericanOptionParameters small{1, c.r, c.q, c.sigma, c.T, c.kind};
        const double xBig = kez::criticalPriceSearch(big, {100 * c.guess, 1e-9, 200});
        const double xSmall = kez::criticalPriceSearch(small, {c.guess, 1e-11, 200});
        ASSERT_TRUE(std::isfinite(xBig)) << c.r << c.kind;
        EXPECT_NEAR(xSmall * 100, xBig, 1e-7 * xBig) << c.r << c.kind;
        EXPECT_NEAR(bawResidual(big, xBig), 0.0, 1e-3) << c.r << c.kind;
    }
}

TEST(CriticalPriceSearch, NonPositiveToleranceOrLimitTakesOneStep) {
    const kez::AmericanOptionParameters put{100, 0.08, 0.0, 0.25, 1.0, 'P'};
    const double one = kez::criticalPriceSearch(put, {80, 1e-8, 0});
    EXPECT_EQ(kez::criticalPriceSearch(put, {80, 0.0, 50}), one);
    EXPECT_EQ(kez::criticalPriceSearch(put, {80, -1.0, 50}), one);
    // With a limit of 1 the loop adds exactly one more step: the single step from `one`.
    EXPECT_EQ(kez::criticalPriceSearch(put, {80, 1e-8, 1}), kez::criticalPriceSearch(put, {one, 0.0, 0}));
    // A negative trial level is priced at 1e100 rather than failing.
    EXPECT_NO_THROW(kez::criticalPriceSearch(put, {0.05, 1e-8, 5}));
}

TEST(SimulateGbmPaths, ShapeAndRepeatability) {
    const auto paths = kez::simulateGbmPaths(100, 0.05, 0.01, 0.2, 1, 3, 2);
    ASSERT_EQ(paths.size(), 4u);
    for (const auto& row : paths) EXPECT_EQ(row.size(), 2u);
    EXPECT_EQ(paths[0], std::vector<double>(2, 100.0));

    EXPECT_EQ(kez::simulateGbmPaths(100, 0.05, 0.01, 0.2, 1, 12, 5, 42u),
              kez::simulateGbmPaths(100, 0.05, 0.01, 0.2, 1, 12, 5, 42u));
    EXPECT_NE(kez::simulateGbmPaths(100, 0.05, 0.01, 0.2, 1, 12, 5, 42u),
              kez::simulateGbmPaths(100, 0.05, 0.01, 0.2, 1, 12, 5, 43u));
    EXPECT_EQ(kez::simulateGbmPaths(100, 0.05, 0.01, 0.2, 1, 0, 3, 1u), std::vector<std::vector<double>>(1, {100, 100, 100}));
    EXPECT_TRUE(kez::simulateGbmPaths(100, 0.05, 0.01, 0.2, 1, 2, 0, 1u)[2].empty());
    EXPECT_THROW(kez::simulateGbmPaths(100, 0.05, 0.01, 0.2, 1, -1, 3), kez::Error);
    EXPECT_THROW(kez::simulateGbmPaths(100, 0.05, 0.01, 0.2, 1, 3, -3, 1u), kez::Error);
}

TEST(SimulateGbmPaths, IncrementsAreNormalWithTheGbmMoments) {
    // Log increments are drift + diffusion * Z: check the first four moments of Z over 2 x 100000
    // draws within about five standard errors.
    const double r = 0.04, q = 0.01, sigma = 0.3, T = 0.5;
    const int steps = 2, count = 100000;
    const auto p = kez::simulateGbmPaths(1.0, r, q, sigma, T, steps, count, 2024u);
    const double dt = T / steps, drift = (r - q - sigma * sigma / 2) * dt, diffusion = sigma * std::sqrt(dt);
    double m1 = 0, m2 = 0, m3 = 0, m4 = 0;
    const double total = static_cast<double>(steps) * count;
    for (int i = 1; i <= steps; ++i) {
        for (int j = 0; j < count; ++j) {
            const double z = (std::log(p[i][j] / p[i - 1][j]) - drift) / diffusion;
            m1 += z;
            m2 += z * z;
            m3 += z * z * z;
            m4 += z * z * z * z;
        }
    }
    m1 /= total;
    m2 /= total;
    m3 /= total;
    m4 /= total;
    const double se = 1 / std::sqrt(total);
    EXPECT_NEAR(m1, 0.0, 5 * se);
    EXPECT_NEAR(m2, 1.0, 5 * std::sqrt(2.0) * se);
    EXPECT_NEAR(m3, 0.0, 5 * std::sqrt(15.0) * se);
    EXPECT_NEAR(m4, 3.0, 5 * std::sqrt(96.0) * se);
}

} // namespace

}  // namespace closed_form_test
}  // namespace
