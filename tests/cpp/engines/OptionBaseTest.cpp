#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "kez/engines/OptionBase.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace option_base_test {

namespace {

using namespace kez;

double N(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
double n(double x) { return std::exp(-x * x / 2) / std::sqrt(2 * M_PI); }

// A Garman-Kohlhagen call priced from the base members, with an own Delta that says it was used.
class CallEngine : public OptionBase {
public:
    CallEngine(double S, double K, double rd, double rf, double sigma, double T, double forward, int method)
        : OptionBase(S, rd, rf, sigma, T, T, forward, method) {
        m_strike = K;
    }
    std::unique_ptr<OptionBase> Clone() const override { return std::make_unique<CallEngine>(*this); }
    double Price() override {
        ++prices;
        const double s = m_sigma * std::sqrt(m_T);
        const double d1 = (std::log(m_spot / m_strike) + (m_rd - m_rf) * m_Td) / s + s / 2;
        return m_spot * std::exp(-m_rf * m_Td) * N(d1) - m_strike * std::exp(-m_rd * m_Td) * N(d1 - s);
    }
    double calculateBSDelta(bool) override { return 42.0; }
    int prices = 0;
};

// The call with volatility time T and rate time Td.
double callPrice(double S, double K, double rd, double rf, double v, double T, double Td) {
    const double s = v * std::sqrt(T);
    const double d1 = (std::log(S / K) + (rd - rf) * Td) / s + s / 2;
    return S * std::exp(-rf * Td) * N(d1) - K * std::exp(-rd * Td) * N(d1 - s);
}

struct Reference {
    double d1, d2, price, delta, gamma, vega, rho, phi;
};

Reference reference(double S, double K, double rd, double rf, double v, double T) {
    Reference r{};
    const double s = v * std::sqrt(T);
    r.d1 = (std::log(S / K) + (rd - rf) * T) / s + s / 2;
    r.d2 = r.d1 - s;
    r.price = S * std::exp(-rf * T) * N(r.d1) - K * std::exp(-rd * T) * N(r.d2);
    r.delta = std::exp(-rf * T) * N(r.d1);
    r.gamma = std::exp(-rf * T) * n(r.d1) / (S * s);
    r.vega = S * std::exp(-rf * T) * n(r.d1) * std::sqrt(T);
    r.rho = K * T * std::exp(-rd * T) * N(r.d2);
    r.phi = -S * T * std::exp(-rf * T) * N(r.d1);
    return r;
}

TEST(OptionBase, GreeksByNameMatchTheClosedForm) {
    const double S = 100, K = 95, rd = 0.04, rf = 0.01, v = 0.25, T = 0.8;
    CallEngine engine(S, K, rd, rf, v, T, 0.0, 1);
    const Reference r = reference(S, K, rd, rf, v, T);
    EXPECT_NEAR(engine.Delta(true), r.delta, 1e-7);
    EXPECT_NEAR(engine.Delta(false), r.delta - r.price / S, 1e-7);
    // Gamma per 1% of spot: gamma S^2 / 100 raw, gamma S / 100 per unit of spot.
    EXPECT_NEAR(engine.Gamma(true), r.gamma * S * S / 100, 1e-5);
    EXPECT_NEAR(engine.Gamma(false), r.gamma * S / 100, 1e-7);
    // Vega per 1% of volatility, by a forward difference of 1% of sigma.
    EXPECT_NEAR(engine.Vega(true), r.vega / 100, 2e-4);
    // With no forward held, the normalised vega divides by the forward S exp((rd - rf) T).
    EXPECT_NEAR(engine.Vega(false), engine.Vega(true) / (S * std::exp((rd - rf) * T)), 1e-15);
    // Rho and Phi: forward differences with 10% of rd and 1% of rf, per 1%.
    EXPECT_NEAR(engine.Rho(true), (callPrice(S, K, rd * 1.1, rf, v, T, T) - r.price) / (rd * 0.1) / 100, 1e-9);
    EXPECT_NEAR(engine.Rho(true), r.rho / 100, 2e-3);
    EXPECT_NEAR(engine.Phi(true), (callPrice(S, K, rd, rf * 1.01, v, T, T) - r.price) / (rf * 0.01) / 100, 1e-7);
    EXPECT_NEAR(engine.ForwardDelta(true), engine.Delta(true) * std::exp(-(rd - rf) * T), 1e-15);
    // Theta: the price change over one calendar day of expiry, the delivery time unchanged.
    const double later = callPrice(S, K, rd, rf, v, T - 1.0 / 365, T);
    EXPECT_NEAR(engine.Theta(true), later - r.price, 1e-12);
    EXPECT_NEAR(engine.Theta(false), (later - r.price) / S, 1e-14);
    // Vanna and volga from absolute bumps of 1e-4.
    const double vanna = -std::exp(-rf * T) * n(r.d1) * r.d2 / v;
    EXPECT_NEAR(engine.Vanna(true), vanna * S / 100, 1e-2);
    EXPECT_NEAR(engine.Vanna(false), vanna / 100, 1e-4);
    EXPECT_NEAR(engine.Volga(true), r.vega * r.d1 * r.d2 / v / 100, 1e-2);
}

TEST(OptionBase, MethodCodeChoosesOwnGreeks) {
    CallEngine closedForm(100, 100, 0.03, 0.0, 0.2, 1, 0.0, 0);
    CallEngine spread(100, 100, 0.03, 0.0, 0.2, 1, 0.0, 3);
    CallEngine byName(100, 100, 0.03, 0.0, 0.2, 1, 0.0, 2);
    EXPECT_EQ(closedForm.Delta(true), 42.0);
    EXPECT_EQ(spread.Delta(false), 42.0);
    EXPECT_NEAR(byName.Delta(true), 0.5987, 1e-3);
    // Greeks never change the engine itself: every price is of a clone.
    EXPECT_EQ(byName.prices, 0);
}

TEST(OptionBase, ZeroInputsShortExpiryAndUnknownNames) {
    // Rates and volatility at 0 take a bump of 1e-4 rather than dividing 0 by 0.
    CallEngine zero(100, 100, 0.0, 0.0, 0.2, 1, 0.0, 1);
    const Reference r = reference(100, 100, 0.0, 0.0, 0.2, 1);
    EXPECT_NEAR(zero.Rho(true), (callPrice(100, 100, 1e-4, 0, 0.2, 1, 1) - r.price) / 1e-4 / 100, 1e-8);
    EXPECT_NEAR(zero.Phi(true), (callPrice(100, 100, 0, 1e-4, 0.2, 1, 1) - r.price) / 1e-4 / 100, 1e-8);
    EXPECT_NEAR(zero.Phi(true), r.phi / 100, 2e-4);
    EXPECT_TRUE(std::isfinite(CallEngine(100, 100, 0.02, 0.0, 0.0, 1, 0.0, 1).Vega(true)));
    // One day or less to expiry has no theta.
    EXPECT_EQ(CallEngine(100, 100, 0.02, 0.0, 0.2, 1.0 / 365, 0.0, 1).Theta(true), 0.0);
    // NaN in, NaN out.
    EXPECT_TRUE(std::isnan(CallEngine(std::nan(""), 100, 0.02, 0.0, 0.2, 1, 0.0, 1).Delta(true)));
    EXPECT_TRUE(std::isnan(CallEngine(100, 100, 0.02, 0.0, 0.2, std::nan(""), 0.0, 1).Theta(true)));
    EXPECT_THROW(zero.NumericalGreek("Charm", true), std::runtime_error);
    EXPECT_EQ(kez_test::exceptionWhat([&] { zero.NumericalGreek("", false); }), "Unknown Greek: ");
}

} // namespace

}  // namespace option_base_test
}  // namespace
