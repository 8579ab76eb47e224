#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kez/vol/HestonModel.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace heston_pricing_test {

namespace {

using kez::CarrMadanSettings;
using kez::HestonModel;
using Complex = std::complex<double>;

const std::vector<double> kParams{2.0, 0.04, 0.3, -0.7, 0.2};

std::vector<double> prices(const std::vector<double>& params, const std::vector<double>& strikes, double T, double S,
                           double r, double q, int type, int assetClass = 2) {
    const std::size_t n = strikes.size();
    CarrMadanSettings settings;
    return HestonModel::HestonPrices(params, strikes, std::vector<double>(n, T), std::vector<double>(n, S),
                                     std::vector<double>(n, r), std::vector<double>(n, q), assetClass,
                                     std::vector<std::int32_t>(n, type), settings);
}

TEST(CarrMadanSettings, GridOfTheDefaultSettings) {
    const CarrMadanSettings s = HestonModel::BuildCarrMadanSettings(4096, 1.5, 0.25, true);
    EXPECT_EQ(s.N, 4096.0);
    EXPECT_NEAR(s.logStrikeSpacing, 0.006135923151542565, 1e-17);
    EXPECT_NEAR(s.halfWidth, 12.566370614359172, 1e-14);
    ASSERT_EQ(s.strikes.size(), 4096u);
    EXPECT_NEAR(s.strikes.front(), 3.48734235621e-6, 1e-16);
    EXPECT_NEAR(s.strikes.back(), 284997.216121, 1e-5);
    // Phase magnitudes are eta times the Simpson weights 1/3, 4/3, 2/3, ..., 4/3.
    EXPECT_NEAR(std::abs(s.weightedPhases[0]), 1.0 / 12.0, 1e-15);
    EXPECT_NEAR(std::abs(s.weightedPhases[1]), 1.0 / 3.0, 1e-15);
    EXPECT_NEAR(std::abs(s.weightedPhases[2]), 1.0 / 6.0, 1e-15);
    EXPECT_NEAR(std::abs(s.weightedPhases[4095]), 1.0 / 3.0, 1e-15);
    EXPECT_EQ(s.shiftedFrequencies[3], Complex(0.75, -2.5));
    // denominator = alpha^2 + alpha - v^2 + i (2 alpha + 1) v at v = 0.5
    EXPECT_EQ(s.denominators[2], Complex(2.25 + 1.5 - 0.25, 4.0 * 0.5));
    const CarrMadanSettings plain = HestonModel::BuildCarrMadanSettings(8, 1.5, 0.25, false);
    for (const Complex& phase : plain.weightedPhases) EXPECT_NEAR(std::abs(phase), 0.25, 1e-15);
}

// References: QuantLib's AnalyticHestonEngine (flat curves, Act365Fixed, T = 1 as 365 days).
struct PriceCase {
    std::vector<double> params;
    double S, T, r, q;
    int type;
    std::vector<double> strikes, expected;
    double tolerance;
};

class HestonPriceTable : public ::testing::TestWithParam<PriceCase> {};

TEST_P(HestonPriceTable, MatchesTheAnalyticEngine) {
    const PriceCase& c = GetParam();
    const std::vector<double> got = prices(c.params, c.strikes, c.T, c.S, c.r, c.q, c.type);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], c.tolerance) << "K " << c.strikes[i];
}

INSTANTIATE_TEST_SUITE_P(
    Peer, HestonPriceTable,
    ::testing::Values(
        PriceCase{kParams, 100, 1, 0.03, 0.01, 0, {80, 90, 100, 110, 120},
                  {22.7818445, 14.9450720, 8.5995881, 4.1483435, 1.6040517}, 1e-5},
        PriceCase{kParams, 100, 1, 0.03, 0.01, 1, {80, 90, 100, 110, 120},
                  {1.4125038, 3.2801866, 6.6391581, 11.8923688, 19.0525323}, 1e-5},
        PriceCase{kParams, 7, 0.5, 0.02, 0.035, 0, {6.5, 7, 7.5}, {0.64791678, 0.34789462, 0.15012019}, 1e-5},
        // Tiny vol-of-vol: close to Black-Scholes at 20%.
        PriceCase{{1, 0.04, 0.001, 0, 0.2}, 100, 1, 0.05, 0.02, 0, {80}, {22.7641255}, 1e-4},
        PriceCase{{1, 0.04, 0.001, 0, 0.2}, 100, 1, 0.05, 0.02, 1, {120}, {18.8394397}, 1e-4}));

TEST(HestonPrices, FuturesOptionsAndParityInEveryAssetClass) {
    // Futures F = 105: the pricer discounts it to a spot equivalent S' = exp(-(r - q) T) F.
    const double F = 105, K = 100, r = 0.03, q = 0.02;
    const auto call = prices(kParams, {K}, 1, F, r, q, 0, 3);
    const auto put = prices(kParams, {K}, 1, F, r, q, 1, 3);
    EXPECT_NEAR(call[0], 10.5189819, 1e-5);
    // C - P = (F - K) exp(-r T) = 5 exp(-0.03)
    EXPECT_NEAR(call[0] - put[0], 4.85222767, 1e-7);
    for (int assetClass : {1, 2, 4}) {
        const auto c = prices(kParams, {K}, 1, 100, r, q, 0, assetClass);
        const auto p = prices(kParams, {K}, 1, 100, r, q, 1, assetClass);
        EXPECT_NEAR(c[0] - p[0], 100 * std::exp(-q) - K * std::exp(-r), 1e-9) << assetClass;
    }
}

TEST(HestonPrices, QuotesGroupByExactMaturityAndKeepTheirOrder) {
    CarrMadanSettings settings;
    const double T1 = 0.5, T2 = std::nextafter(0.5, 1.0);
    // First quote of the second expiry has r, q and S all 0: the expiry takes the next quote's.
    const std::vector<double> strikes{100, 90, 100, 110};
    const std::vector<double> maturities{T1, T2, T2, T1};
    const std::vector<double> spots{100, 0, 100, 100};
    const std::vector<double> r{0.03, 0, 0.03, 0.03}, q{0.01, 0, 0.01, 0.01};
    const std::vector<std::int32_t> types{0, 1, 0, 1};
    const auto got = HestonModel::HestonPrices(kParams, strikes, maturities, spots, r, q, 2, types, settings);
    EXPECT_TRUE(settings.built());
    const auto a = prices(kParams, {100, 110}, T1, 100, 0.03, 0.01, 0);
    const auto p110 = prices(kParams, {110}, T1, 100, 0.03, 0.01, 1);
    const auto b = prices(kParams, {90}, T2, 100, 0.03, 0.01, 1);
    const auto c = prices(kParams, {100}, T2, 100, 0.03, 0.01, 0);
    EXPECT_EQ(got[0], a[0]);
    EXPECT_EQ(got[1], b[0]);
    EXPECT_EQ(got[2], c[0]);
    EXPECT_EQ(got[3], p110[0]);
    EXPECT_TRUE(HestonModel::HestonPrices(kParams, {}, {}, {}, {}, {}, 2, {}, settings).empty());
    EXPECT_EQ(HestonModel::PricingError(kParams, {}, {}, {}, {}, {}, 2, {}, settings, {}, {}), 0.0);
}

TEST(HestonPrices, PricingErrorIsTheWeightedSumOfSquares) {
    CarrMadanSettings settings;
    const std::vector<double> K{90, 110};
    const auto p = prices(kParams, K, 1, 100, 0.03, 0.01, 0);
    const double err = HestonModel::PricingError(kParams, K, {1, 1}, {100, 100}, {0.03, 0.03}, {0.01, 0.01}, 2,
                                                 {0, 0}, settings, {p[0] + 0.1, p[1] - 0.2}, {2.0, 0.5});
    EXPECT_NEAR(err, 2.0 * 0.01 + 0.5 * 0.04, 1e-12);
}

TEST(HestonPrices, NaNParametersGiveNaNPricesAndBadSizesRaise) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 0; i < 5; ++i) {
        std::vector<double> params = kParams;
        params[i] = nan;
        const auto got = prices(params, {90, 100}, 1, 100, 0.03, 0.01, 0);
        for (double v : got) EXPECT_TRUE(std::isnan(v)) << i;
    }
    EXPECT_TRUE(std::isnan(prices(kParams, {nan}, 1, 100, 0.03, 0.01, 0)[0]));
    CarrMadanSettings settings;
    const auto withNaNMaturity =
        HestonModel::HestonPrices(kParams, {100, 100}, {nan, 1.0}, {100, 100}, {0.03, 0.03}, {0.01, 0.01}, 2, {0, 0},
                                  settings);
    EXPECT_TRUE(std::isnan(withNaNMaturity[0]));
    EXPECT_NEAR(withNaNMaturity[1], 8.5995881, 1e-5);
    // No spot or a past expiry: NaN, never a number; a zero strike is the discounted forward.
    EXPECT_TRUE(std::isnan(prices(kParams, {100}, 1, 0, 0.03, 0.01, 0)[0]));
    EXPECT_TRUE(std::isnan(prices(kParams, {100}, 1, -5, 0.03, 0.01, 1)[0]));
    EXPECT_TRUE(std::isnan(prices(kParams, {100}, -0.5, 100, 0.03, 0.01, 0)[0]));
    EXPECT_NEAR(prices(kParams, {0}, 1, 100, 0.03, 0.01, 0)[0], 100 * std::exp(-0.01), 1e-12);
    EXPECT_EQ(kez_test::errorMessage([&] {
                  HestonModel::HestonPrices(kParams, {100, 100}, {1}, {100, 100}, {0, 0}, {0, 0}, 2, {0, 0}, settings);
              }),
              "Input calibration data size not equal!");
    EXPECT_EQ(kez_test::errorMessage([&] {
                  HestonModel::HestonPrices({1, 2}, {100}, {1}, {100}, {0}, {0}, 2, {0}, settings);
              }),
              "Heston Parameter size should be 5!");
}

TEST(HestonPrices, WingsAndUnitsOfTheQuotes) {
    // Far above the spot calls are worthless; far below they are worth S e^{-qT} - K e^{-rT} (the
    // put is worthless), where the Fourier grid's own wing is noise. The transform's rounding leaves
    // about 1e-9 of the spot.
    const auto high = prices(kParams, {1e6, 2e6}, 1, 100, 0.03, 0.01, 0);
    EXPECT_NEAR(high[0], 0.0, 1e-6);
    EXPECT_NEAR(high[1], 0.0, 1e-6);
    for (double K : {1e-7, 1e-4, 1e-3, 0.5}) {
        const auto low = prices(kParams, {K}, 1, 100, 0.03, 0.01, 0);
        EXPECT_NEAR(low[0], 100 * std::exp(-0.01) - K * std::exp(-0.03), 1e-6) << K;
    }
    // Scaling spot and strikes scales the prices: quotes in tiny or huge units price alike.
    const auto base = prices(kParams, {80, 100, 120}, 1, 100, 0.03, 0.01, 0);
    for (double scale : {1e-6, 1e-3, 1e3, 1e6}) {
        const auto scaled = prices(kParams, {80 * scale, 100 * scale, 120 * scale}, 1, 100 * scale, 0.03, 0.01, 0);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(scaled[i] / scale, base[i], 1e-12 * 100) << scale;
    }
}

TEST(HestonPrices, NoWrongPriceNearTheDampedMomentsExplosion) {
    // kappa 1.34, sigma 0.82, rho 0.4 and the damping 1.5 (moment p = 2.5): the Riccati equation
    // B' = a B^2 + b B + c has a = 0.3362, b = 0.4 * 0.82 * 2.5 - 1.34 = -0.52, c = 1.875, so
    // D = b^2 - 4ac = 0.2704 - 2.52150 = -2.25110 < 0 and B blows up at
    // T* = 2 / sqrt(-D) * (pi / 2 - atan(b / sqrt(-D))) = 1.33301 * (1.570796 + 0.333592) = 2.53861.
    // Beyond it the transform gave a negative put (-1030 at S 3151, K 1715, T 3.27); before it the
    // damped integrand already grows: 5e21 at T 2.53, 127.7 for a put worth 16.74 at T 2.4, 14.19
    // for one worth 14.91 at T 2. Each is now NaN or the price. References: QuantLib's
    // AnalyticHestonEngine (puts K 90 and 110, S 100, r 0.02, q 0.03, T = days / 365).
    const std::vector<double> params{1.34, 0.1488, 0.82, 0.4, 0.3945};
    const struct {
        int days;
        double put90, put110;
    } cases[] = {{730, 14.910380384340236, 27.75166901608708},
                 {876, 16.742055249479915, 29.67811358730385},
                 {923, 17.295142414452492, 30.256505313104327},
                 {927, 17.34145514080588, 30.304870629919364},
                 {1194, 20.192265523768178, 33.263104429003036}};
    for (const auto& c : cases) {
        const auto p = prices(params, {90, 110}, c.days / 365.0, 100, 0.02, 0.03, 1);
        for (int i = 0; i < 2; ++i) {
            const double reference = i == 0 ? c.put90 : c.put110;
            EXPECT_TRUE(std::isnan(p[i]) || std::fabs(p[i] - reference) < 1e-2) << c.days << " " << p[i];
        }
    }
    // Negative correlation and a modest vol-of-vol: no explosion at any maturity.
    EXPECT_TRUE(std::isfinite(prices(kParams, {100}, 50, 100, 0.02, 0.03, 1)[0]));
}

// A total variance of 8 (30 years at 53% long-run volatility) moves the weight of S^2.5 out of the
// log-strike window: the wrapped mass gave 6.7e8 for a put worth 1.4304 on a spot of 100.
// Reference: QuantLib 1.44, AnalyticHestonEngine (Gauss-Lobatto 1e-10 and Gauss-Laguerre 192)
// and COSHestonEngine (L 64, N 4000) all give 1.43044676760651 (a figure of 0.858 once written
// here was no engine's).
TEST(HestonPrices, NoWrongPriceWhereTheGridCannotHoldTheVariance) {
    const std::vector<double> params{1.876187948107279, 0.28237361553680584, 0.2031182310431746,
                                     -0.16567140358112842, 0.7285958994135032};
    const double p = prices(params, {3.03067002350071}, 10841 / 365.0, 100, 0.0, 0.0, 1)[0];
    EXPECT_TRUE(std::isnan(p) || std::fabs(p - 1.4304467676065) < 1e-2) << p;
}

// Quotes the transform grid cannot settle: expiries whose damped check disagreed (NaN before),
// log-price distributions narrower than the grid's log-strike step (a 4-day put came out at twice
// its value), long expiries where both dampings shared a 5e-5-of-spot error, and calls far out of
// the money whose integral oscillates thousands of times. Each is now settled by Lewis's formula
// to 1e-9 of the forward. References: QuantLib 1.44, AnalyticHestonEngine with Gauss-Lobatto
// (relative 1e-12) and with the Andersen-Piterbarg form (Gauss-Lobatto 1e-12), agreeing to 1e-9
// of the spot (S 100, T = days / 365 on Act365Fixed, flat rates).
struct SettledCase {
    std::vector<double> params;
    double T, r, q, K;
    int type;
    double expected;
};

class HestonSettledTable : public ::testing::TestWithParam<SettledCase> {};

TEST_P(HestonSettledTable, WhereTheGridCannotPriceTheQuote) {
    const SettledCase& c = GetParam();
    const double got = prices(c.params, {c.K}, c.T, 100.0, c.r, c.q, c.type)[0];
    EXPECT_NEAR(got, c.expected, 1e-6) << "K " << c.K << " T " << c.T;
    EXPECT_GE(got, 0.0) << "K " << c.K << " T " << c.T;
}

INSTANTIATE_TEST_SUITE_P(
    Peer, HestonSettledTable,
    ::testing::Values(
        // 4 days, 2.3% volatility: the transform gave 0.010525.
        SettledCase{{0.25569390172241774, 0.0006499112479291719, 0.9431236504892794, -0.7435624490905788,
                     0.022922903571137448},
                    4 / 365.0, 0.08439165226631348, 0.0, 99.02743283740278, 1, 0.0053874404074144115},
        // 19 years: 1491.6451 from both dampings.
        SettledCase{{6.476408303603067, 0.19203416175023733, 0.012971407095704214, -0.5628979860732183,
                     0.026435845755791134},
                    7059 / 365.0, 0.0, -0.019619237415125876, 1603.223725576605, 1, 1491.6506734542754},
        // NaN before: vol-of-vol 1.3 at 1.2% volatility, strike 19 times the spot.
        SettledCase{{0.12058657713495267, 0.0001378534193543682, 1.3095561759178256, -0.4811084141881461,
                     0.013340124615783086},
                    1044 / 365.0, 0.08681173256583599, 0.01718665745408017, 1901.6070206773886, 0,
                    7.950265267029506e-05},
        // NaN before: correlation 0.985, vol-of-vol 1.76.
        SettledCase{{0.24911580674807654, 0.0007560877751689984, 1.7609778253652197, 0.9846417242708632,
                     0.04593259780560974},
                    1576 / 365.0, 0.03236454587358797, 0.038321865955768725, 1127.801016381925, 0,
                    0.20400296538994625},
        // NaN before: 4 days, put 4.4 spots deep in the money.
        SettledCase{{0.11754777280151357, 0.0019988609133735668, 1.5589252362119153, 0.7750014531424863,
                     0.018792529341030574},
                    4 / 365.0, 0.0, 0.0, 441.16227170869206, 1, 341.16227170869206},
        // One day, a call 17.5 spots out of the money: worthless.
        SettledCase{{0.524121274086519, 0.06276885407810573, 0.8504193087506022, -0.3462187558977544,
                     0.013943148636059152},
                    1 / 365.0, 0.0, 0.0, 1752.5043685518617, 0, 0.0},
        // 120 deviations out of the money: an under-resolved oscillation once gave 4.2e-5.
        SettledCase{{0.7860229956371788, 0.0013063652358580873, 0.03586405851622559, -0.9279299466393596,
                     0.01081412984900294},
                    412 / 365.0, 0.0014190928557827956, 0.013754318182323096, 1830.140742477014, 0, 0.0},
        // 20 years, a put 126 out of the money on a forward of 530: the grid gave -2.2e-7. Reference:
        // COSHestonEngine (L 32, N 20000) 6.5e-14 and Gatheral's form 0 (the Andersen-Piterbarg
        // form gives -2.6e-5 here).
        SettledCase{{5.164967712022986, 0.001015862736494129, 0.06206478001452392, -0.1015163737650997,
                     0.11168299963927156},
                    7289 / 365.0, 0.08346209152977516, 0.0, 126.29579643077513, 1, 0.0}));

// Quotes without randomness left: at expiry, and with no variance ever (v0 = theta = 0), a price
// is the discounted intrinsic value of the forward 100 exp((r - q) T); a zero strike's call is the
// carried spot. By hand: r 0.03, q 0.01, T 0.5: forward 101.00502, discount 0.98511194.
TEST(HestonPrices, QuotesWithoutVarianceTakeTheirIntrinsicValue) {
    const std::vector<double> atExpiry = prices(kParams, {90, 110}, 0.0, 100, 0.03, 0.01, 0);
    EXPECT_NEAR(atExpiry[0], 10.0, 1e-12);
    EXPECT_NEAR(atExpiry[1], 0.0, 1e-12);
    EXPECT_NEAR(prices(kParams, {110}, 0.0, 100, 0.03, 0.01, 1)[0], 10.0, 1e-12);
    const std::vector<double> still{2.0, 0.0, 0.3, -0.7, 0.0};
    const double forward = 100 * std::exp(0.02 * 0.5), discount = std::exp(-0.03 * 0.5);
    const std::vector<double> calls = prices(still, {90, 110}, 0.5, 100, 0.03, 0.01, 0);
    EXPECT_NEAR(calls[0], discount * (forward - 90), 1e-10);
    EXPECT_NEAR(calls[1], 0.0, 1e-10);
    EXPECT_NEAR(prices(still, {110}, 0.5, 100, 0.03, 0.01, 1)[0], discount * (110 - forward), 1e-10);
    // A 2-day expiry goes to Lewis's formula: a zero strike's call is the carried spot.
    EXPECT_NEAR(prices(kParams, {0.0}, 2 / 365.0, 100, 0.03, 0.01, 0)[0], 100 * std::exp(-0.01 * 2 / 365.0), 1e-10);
}

TEST(HestonPrices, ConcurrentCallersShareThePlansAndAgree) {
    // Plans are made once per size under a lock and then executed from every thread.
    const std::vector<double> strikes{80, 95, 100, 105, 130};
    const auto expected = prices(kParams, strikes, 0.75, 100, 0.03, 0.01, 0);
    std::vector<std::vector<double>> got(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) got[t] = prices(kParams, strikes, 0.75, 100, 0.03, 0.01, 0);
        });
    for (auto& th : threads) th.join();
    for (const auto& g : got) EXPECT_EQ(g, expected);
}

TEST(CarrMadanSettings, RefusesUnusableGrids) {
    EXPECT_THROW(HestonModel::BuildCarrMadanSettings(0, 1.5, 0.25, true), std::invalid_argument);
    EXPECT_THROW(HestonModel::BuildCarrMadanSettings(1 << 30, 1.5, 0.25, true), std::invalid_argument);
    EXPECT_THROW(HestonModel::BuildCarrMadanSettings(64, 1.5, 0.0, true), std::invalid_argument);
    EXPECT_THROW(HestonModel::BuildCarrMadanSettings(64, std::nan(""), 0.25, true), std::invalid_argument);
    CarrMadanSettings empty;
    EXPECT_THROW(HestonModel::CarrMadanPrices({100}, 1, 100, 0, 0, {0}, 2, empty, {}), std::invalid_argument);
}

TEST(FellerConstraint, ValueAndGradient) {
    const double x[5] = {2, 0.04, 0.3, -0.7, 0.2};
    double g[5] = {9, 9, 9, 9, 9};
    EXPECT_NEAR(kez::FellerConstraint(5, x, g, nullptr), -0.07, 1e-15);
    EXPECT_NEAR(g[0], -0.08, 1e-15);
    EXPECT_NEAR(g[1], -4.0, 1e-15);
    EXPECT_NEAR(g[2], 0.6, 1e-15);
    EXPECT_EQ(g[3], 0.0);
    EXPECT_EQ(g[4], 0.0);
    EXPECT_NEAR(kez::FellerConstraint(5, x, nullptr, nullptr), -0.07, 1e-15);
}

TEST(NaturalCubicSpline, CubicThroughFourNodes) {
    // Nodes (k, k^3), k = 0..3, natural ends c0 = c3 = 0. a1 = 3*7 - 3*1 = 18, a2 = 3*19 - 3*7 = 36;
    // l1 = 4, mu1 = 1/4, z1 = 4.5; l2 = 4 - 1/4 = 3.75, z2 = (36 - 4.5) / 3.75 = 8.4; c2 = 8.4,
    // c1 = 4.5 - 8.4 / 4 = 2.4. Piece 1: b1 = 7 - (8.4 + 2 * 2.4) / 3 = 2.6, d1 = (8.4 - 2.4) / 3 = 2,
    // so at 1.5: 1 + 2.6 / 2 + 2.4 / 4 + 2 / 8 = 3.15. Piece 0: b0 = 1 - 2.4 / 3 = 0.2, d0 = 0.8, so
    // at -1: -0.2 - 0.8 = -1. Beyond the last node the value stays 27.
    const std::vector<double> x{0, 1, 2, 3}, y{0, 1, 8, 27};
    const auto v = HestonModel::NaturalCubicSpline(x, y, {1.5, -1, 4, 0, 3});
    ASSERT_EQ(v.size(), 5u);
    EXPECT_NEAR(v[0], 3.15, 1e-12);
    EXPECT_NEAR(v[1], -1.0, 1e-12);
    EXPECT_NEAR(v[2], 27.0, 1e-12);
    EXPECT_NEAR(v[3], 0.0, 1e-12);
    EXPECT_NEAR(v[4], 27.0, 1e-12);
    EXPECT_TRUE(HestonModel::NaturalCubicSpline({}, {}, {1}).empty());
    EXPECT_TRUE(HestonModel::NaturalCubicSpline({1, 2}, {1}, {1}).empty());
    EXPECT_THROW(HestonModel::NaturalCubicSpline({0, 2, 1}, {0, 1, 2}, {1}), std::invalid_argument);
}

TEST(ForwardFFT, UnnormalisedForwardTransform) {
    const auto X = HestonModel::ForwardFFT({1, 2, 3, 4}, -1);
    ASSERT_EQ(X.size(), 4u);
    const std::vector<Complex> expected{{10, 0}, {-2, 2}, {-2, 0}, {-2, -2}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(X[i].real(), expected[i].real(), 1e-12) << i;
        EXPECT_NEAR(X[i].imag(), expected[i].imag(), 1e-12) << i;
    }
    EXPECT_EQ(HestonModel::ForwardFFT({1, 2, 3, 4}, 4), X);
    EXPECT_TRUE(HestonModel::ForwardFFT({}, -1).empty());
    EXPECT_THROW(HestonModel::ForwardFFT({1, 2}, 3), std::invalid_argument);
    // Many sizes: some beyond the cached plans, each still the plain sum.
    for (int n = 1; n <= 40; ++n) {
        std::vector<Complex> in(static_cast<std::size_t>(n));
        for (int j = 0; j < n; ++j) in[static_cast<std::size_t>(j)] = Complex(j % 3, -j);
        const auto out = HestonModel::ForwardFFT(in);
        Complex sum1(0, 0);
        for (int j = 0; j < n; ++j) sum1 += in[static_cast<std::size_t>(j)] * std::polar(1.0, -2.0 * M_PI * j / n);
        EXPECT_NEAR(std::abs(out[n > 1 ? 1 : 0] - (n > 1 ? sum1 : in[0])), 0.0, 1e-9) << n;
    }
}

TEST(CharacteristicFunction, ZeroCorrelationAndNormalisation) {
    // rho = 0 makes beta the real kappa; phi at u = -i is E[S_T] = S e^{(r-q)T} (martingale check).
    const std::vector<Complex> u{Complex(0, -1), Complex(0.5, -2.5)};
    auto terms = HestonModel::PrecomputeCharacteristic({1.5, 0.04, 0.3, 0.0, 0.2}, u);
    EXPECT_NEAR((terms.betaMinusD[1] + terms.d[1]).imag(), 0.0, 1e-15);
    EXPECT_EQ((terms.betaMinusD[1] + terms.d[1]).real(), 1.5);
    terms.logSpot = std::log(100.0);
    const auto phi = HestonModel::CharacteristicFunction(u, 2.0, 0.03, 0.01, terms);
    EXPECT_NEAR(phi[0].real(), 100 * std::exp(0.04), 1e-9);
    EXPECT_NEAR(phi[0].imag(), 0.0, 1e-9);
}

} // namespace

}  // namespace heston_pricing_test
}  // namespace
