#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kez/core/Error.hpp"
#include "kez/engines/FdmLogVanillaEngine.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace fdm_log_vanilla_engine_test {

namespace {

using kez::Error;
using kez::FdmLogVanillaEngine;

double N(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Black-Scholes with continuous rates.
double blackScholes(bool call, double S, double K, double rd, double rf, double sigma, double T) {
    const double s = sigma * std::sqrt(T);
    const double d1 = (std::log(S / K) + (rd - rf) * T) / s + 0.5 * s, d2 = d1 - s;
    return call ? S * std::exp(-rf * T) * N(d1) - K * std::exp(-rd * T) * N(d2)
                : K * std::exp(-rd * T) * N(-d2) - S * std::exp(-rf * T) * N(-d1);
}

struct EuropeanCase {
    bool call;
    double S, K, rd, rf, sigma, T;
};

class FdmLogVanillaEuropean : public testing::TestWithParam<EuropeanCase> {};

// Spot and strike up to e^3 apart, volatility from 1 % to 200 %, a day to 30 years, rates from -3 %
// to 15 %: within 0.1 % of the closed form and 1e-5 of the strike.
TEST_P(FdmLogVanillaEuropean, MatchesTheClosedForm) {
    const EuropeanCase c = GetParam();
    FdmLogVanillaEngine engine(c.K, c.rd, c.rf, c.sigma, c.T, c.call ? 0 : 1, 0, c.S);
    engine.RollBack();
    const double expected = blackScholes(c.call, c.S, c.K, c.rd, c.rf, c.sigma, c.T);
    EXPECT_NEAR(engine.Price(), expected, 1e-3 * expected + 1e-5 * c.K);
    // The strike sits on a node.
    const auto& y = engine.LogNodes();
    const double k = (std::log(c.K) - y.front()) / engine.SpotStep();
    EXPECT_NEAR(k, std::round(k), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    WideInputs, FdmLogVanillaEuropean,
    testing::Values(EuropeanCase{false, 100, 100, 0.05, 0.0, 0.2, 1.0},
                    EuropeanCase{true, 100, 100, 0.05, 0.02, 0.2, 1.0},
                    // Volatile and long: the value lies where the spot's share measure is, sigma^2 T
                    // above the spot's mean (an unfitted second difference erred by 2 % here).
                    EuropeanCase{true, 1098.03, 92.2, 0.1168, 0.1366, 1.363, 22.64},
                    EuropeanCase{false, 4173.0, 254.5, 0.15, 0.05, 0.67, 20.8},
                    EuropeanCase{true, 100 * std::exp(-3.0), 100, -0.03, 0.15, 2.0, 30.0},
                    EuropeanCase{false, 100 * std::exp(3.0), 100, 0.15, -0.03, 0.01, 1.0 / 365},
                    EuropeanCase{true, 100, 100, -0.03, -0.01, 0.01, 1.0 / 365},
                    EuropeanCase{false, 100, 100 * std::exp(0.5), 0.15, 0.0, 0.01, 30.0},
                    EuropeanCase{true, 1e-4, 1.2e-4, 0.02, 0.01, 0.5, 2.0},
                    EuropeanCase{false, 2e6, 1.5e6, 0.02, 0.01, 0.3, 0.5}));

TEST(FdmLogVanillaEngine, AmericanAgainstIndependentValues) {
    // S = K = 100, rd 5 %, rf 0, sigma 20 %, T 1: QuantLib's Leisen-Reimer tree of 20001 steps.
    FdmLogVanillaEngine put(100, 0.05, 0.0, 0.2, 1.0, 1, 1, 100);
    put.RollBack();
    EXPECT_NEAR(put.Price(), 6.0903575801, 2.5e-3);
    // The critical spot lies below the strike, and every node is worth at least its exercise.
    EXPECT_GT(put.CriticalSpot(), 70.0);
    EXPECT_LT(put.CriticalSpot(), 100.0);
    for (std::size_t j = 0; j < put.Solution().size(); ++j) EXPECT_GE(put.Solution()[j], put.PayoffValues()[j]);
    // S 4173, K 254.5, sigma 67 %, T 20.8 years, rd 15 %, rf 5 %: QuantLib's Leisen-Reimer tree of
    // 10001 steps 16.7506 (its FdBlackScholesVanillaEngine 2000 x 2000: 16.7421). A grid uniform in the
    // spot up to far above left the spot in its first cell and answered 239.
    FdmLogVanillaEngine far(254.5, 0.15, 0.05, 0.67, 20.8, 1, 1, 4173);
    far.RollBack();
    EXPECT_NEAR(far.Price(), 16.7506, 0.04);
    // An American call on an asset without yield is the European call (Black-Scholes 10.4505835722).
    FdmLogVanillaEngine call(100, 0.05, 0.0, 0.2, 1.0, 0, 1, 100);
    call.RollBack();
    EXPECT_NEAR(call.Price(), 10.4505835722, 1e-3);
    // At a negative rate a put is worth the discounted strike far below: the grid's lower end holds
    // at least that, so the American value is never below the European one by more than the grid's
    // error.
    FdmLogVanillaEngine negative(100, -0.03, -0.01, 0.2, 5.0, 1, 1, 100);
    negative.RollBack();
    EXPECT_GT(negative.Price(), blackScholes(false, 100, 100, -0.03, -0.01, 0.2, 5.0) - 1e-3);
}

TEST(FdmLogVanillaEngine, RefusalsAndUndefinedInputs) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(FdmLogVanillaEngine(0.0, 0.05, 0, 0.2, 1, 1, 1, 100), Error);
    EXPECT_THROW(FdmLogVanillaEngine(100, 0.05, 0, 0.2, 1, 1, 1, 0.0), Error);
    EXPECT_THROW(FdmLogVanillaEngine(100, 0.05, 0, 0.2, 1, 1, 1, HUGE_VAL), Error);
    EXPECT_THROW(FdmLogVanillaEngine(100, 0.05, 0, 0.2, 0.0, 1, 1, 100), Error);
    EXPECT_THROW(FdmLogVanillaEngine(100, 0.05, 0, 0.2, nan, 1, 1, 100), Error);
    EXPECT_THROW(FdmLogVanillaEngine(100, 0.05, 0, 0.2, 1, 1, 1, 100, 1), Error);
    // A grid beyond the range of doubles is refused rather than answered NaN.
    EXPECT_THROW(FdmLogVanillaEngine(100, 0.05, 0, 0.2, 1e6, 1, 1, 100), Error);
    EXPECT_THROW(FdmLogVanillaEngine(100, 1e300, 0, 0.2, 1, 1, 1, 100), Error);
    // Volatility or a rate that is not a number: NaN out, never a clean number.
    for (const auto& [rd, sigma] : {std::pair<double, double>{0.05, nan}, {nan, 0.2}}) {
        FdmLogVanillaEngine engine(100, rd, 0.0, sigma, 1.0, 1, 1, 100);
        engine.RollBack();
        EXPECT_TRUE(std::isnan(engine.Price()));
    }
    // A spot off the grid has no value (no read of the grid's flat ends).
    FdmLogVanillaEngine engine(100, 0.05, 0.0, 0.2, 1.0, 1, 0, 100);
    engine.RollBack();
    EXPECT_TRUE(std::isnan(engine.ValueAt(engine.Grid().back() * 2)));
    EXPECT_TRUE(std::isnan(engine.ValueAt(engine.Grid().front() / 2)));
    EXPECT_TRUE(std::isfinite(engine.ValueAt(120.0)));
}

} // namespace

}  // namespace fdm_log_vanilla_engine_test
}  // namespace
