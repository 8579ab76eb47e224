#pragma once

// The pricing steps and bump-and-reprice greeks that the single and double cumulative products
// share. Included by their sources only.

#include <cmath>
#include <cstdint>
#include <string>

#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {
namespace cumulative {

constexpr std::int32_t kMonteCarloMethod = 10;
constexpr int kPaths = 10000;
// Thirty years of daily fixings: a Monte Carlo price then takes seconds; a longer span would keep a
// call busy for minutes.
constexpr int kMaxFixings = 365 * 30;

// floor(365 T), the number of daily fixings, a whole day counted when 365 T falls short of it by
// rounding alone; 0 for an expired product. More than kMaxFixings raises an Error. T must be
// finite.
int fixingCount(double T);

// The start of the time measure: the valuation date when it is later than the reference date.
Date startDate(const Date& referenceDate, const Date& valuationDate);

// Bumps the named input of the set; false when the name is none of "spot", "forward",
// "volatility", "rd", "rf", "t" or the joint spot-and-volatility name.
bool applyBump(const std::string& name, const char* jointName, double bump, double extra, double& S, double& sigma,
               double& rd, double& rf, double& T, double& Td);

// Keeps the six inputs a bump may move and puts them back when it goes, also on a failure.
class BumpGuard {
public:
    BumpGuard(double& S, double& sigma, double& rd, double& rf, double& T, double& Td)
        : m_refs{&S, &sigma, &rd, &rf, &T, &Td}, m_kept{S, sigma, rd, rf, T, Td} {}
    BumpGuard(const BumpGuard&) = delete;
    BumpGuard& operator=(const BumpGuard&) = delete;
    ~BumpGuard() {
        for (int i = 0; i < 6; ++i) *m_refs[i] = m_kept[i];
    }

private:
    double* m_refs[6];
    double m_kept[6];
};

enum class Greek { Delta, ForwardDelta, Gamma, Rho, Theta, Vanna, Vega, Volga };

// The greek of a product by central differences of absolute bumped prices, times buy/sell when
// signed. Every greek is 0 when T <= 1e-12.
template <class Product>
double greek(Product& product, Greek kind, bool raw, bool isSigned, std::int32_t method) {
    const double T = product.GetTimeToExpiry();
    if (T <= 1e-12) return 0.0;
    const double S = product.GetSpot();
    const double bs = isSigned ? static_cast<double>(product.GetBuySell()) : 1.0;
    const double spotScale = raw ? S : 1.0;
    auto P = [&](const char* name, double x, double extra = 0.0) {
        return std::fabs(product.BumpedPrice(name, x, isSigned, method, extra));
    };
    switch (kind) {
    case Greek::Delta:
    case Greek::ForwardDelta: {
        const bool forward = kind == Greek::ForwardDelta;
        const char* name = forward ? "forward" : "spot";
        const double h = forward ? S / 1000.0 : S / 10000.0;
        double delta = (P(name, h) - P(name, -h)) / (2.0 * h);
        if (!raw) delta -= P(name, 0.0) / S;
        return delta * bs;
    }
    case Greek::Gamma: {
        const double h = S / 10000.0;
        return (P("spot", h) - 2.0 * P("spot", 0.0) + P("spot", -h)) / (h * h) * S / 100.0 * bs * spotScale;
    }
    case Greek::Rho: {
        double h = std::fabs(product.GetDomesticRate()) / 100.0;
        if (h < 1e-6) h = 0.001;
        if (raw) return (P("rd", h) - P("rd", -h)) / (2.0 * h) / 100.0 * bs;
        return (P("rf", -h) - P("rf", h)) / (2.0 * h) / (S * 100.0) * bs;
    }
    case Greek::Theta: {
        constexpr double day = 1.0 / 365.0;
        const double shift = T < day ? Product::kShortThetaShift : day;
        // The change over one day, per day.
        return (P("t", -shift) - P("t", 0.0)) / day / (S * 365.0) * bs * spotScale;
    }
    case Greek::Vega: {
        double h = product.GetVolatility() / 100.0;
        if (h < Product::kSmallVegaVolatility) h = 1e-4;
        return (P("volatility", h) - P("volatility", -h)) / (2.0 * h) / (S * 100.0) * bs * spotScale;
    }
    case Greek::Volga: {
        double h = product.GetVolatility() / 100.0;
        if (h < 1e-6) h = 1e-4;
        return (P("volatility", h) - 2.0 * P("volatility", 0.0) + P("volatility", -h)) / (h * h) / (S * 100.0) * bs *
               spotScale;
    }
    case Greek::Vanna: {
        const double h = S / 1000.0, k = 1e-4;
        const char* joint = Product::kJointName;
        return (P(joint, h, k) - P(joint, h, -k) - P(joint, -h, k) + P(joint, -h, -k)) / (4.0 * h * k) / 100.0 * bs *
               spotScale;
    }
    }
    return 0.0;
}

} // namespace cumulative
} // namespace kez
