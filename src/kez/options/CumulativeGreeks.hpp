#pragma once

// The pricing steps and bump-and-reprice greeks that the single and double cumulative products
// share, and the members of their common base. Included by their sources only.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "kez/core/Error.hpp"
#include "kez/options/CumulativeBase.hpp"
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

template <class Product>
CumulativeBase<Product>::CumulativeBase(const Date& referenceDate, const Date& expiryDate, const Date& deliveryDate,
                                        const Date& valuationDate, std::int32_t buySell, double spot,
                                        double volatility, double domesticRate, double foreignRate, double notional,
                                        std::int32_t method, std::int32_t enginePayoffType,
                                        std::int32_t engineExerciseType, Calendar calendar,
                                        const DayCounter& dayCounter)
    : m_referenceDate(referenceDate), m_expiryDate(expiryDate), m_deliveryDate(deliveryDate),
      m_valuationDate(valuationDate), m_buySell(buySell), m_spot(spot), m_volatility(volatility),
      m_domesticRate(domesticRate), m_foreignRate(foreignRate), m_notional(notional), m_method(method),
      m_enginePayoffType(enginePayoffType), m_engineExerciseType(engineExerciseType),
      m_calendar(std::move(calendar)), m_dayCounter(dayCounter) {
    if (m_valuationDate.IsNull() || m_valuationDate == Date(1, 1, 1901)) m_valuationDate = m_referenceDate;
    const Date start = cumulative::startDate(m_referenceDate, m_valuationDate);
    m_timeToExpiry = m_dayCounter.YearFraction(start, m_expiryDate);
    m_timeToDelivery = m_dayCounter.YearFraction(start, m_deliveryDate);
}

template <class Product>
CumulativeBase<Product>::CumulativeBase(double timeToExpiry, double timeToDelivery, std::int32_t buySell,
                                        double spot, double volatility, double domesticRate, double foreignRate,
                                        double notional, std::int32_t method, std::int32_t enginePayoffType,
                                        std::int32_t engineExerciseType)
    : m_referenceDate(1, 1, 1901), m_expiryDate(1, 1, 1901), m_deliveryDate(1, 1, 1901), m_valuationDate(1, 1, 1901),
      m_buySell(buySell), m_spot(spot), m_volatility(volatility), m_domesticRate(domesticRate),
      m_foreignRate(foreignRate), m_notional(notional), m_method(method), m_enginePayoffType(enginePayoffType),
      m_engineExerciseType(engineExerciseType), m_timeToExpiry(timeToExpiry), m_timeToDelivery(timeToDelivery) {}

template <class Product>
template <std::size_t N, class MonteCarlo, class Grid>
double CumulativeBase<Product>::priceOf(const double (&inputs)[N], std::int32_t method, bool isSigned,
                                        MonteCarlo monteCarlo, Grid grid) {
    double V;
    if (std::any_of(std::begin(inputs), std::end(inputs), [](double x) { return !std::isfinite(x); })) {
        V = std::numeric_limits<double>::quiet_NaN();
    } else {
        if (m_spot < 0.0)
            KEZ_FAIL_IN(std::string(Product::kClassName) + "::Price",
                        "the spot of a cumulative product must not be negative, not ", m_spot);
        const int n = cumulative::fixingCount(m_timeToExpiry);
        if (n <= 0)
            V = 0.0;
        else if (method == cumulative::kMonteCarloMethod)
            V = monteCarlo(n);
        else
            V = grid(n);
    }
    m_lastPrice = isSigned ? -static_cast<double>(m_buySell) * V : std::fabs(V / m_notional);
    return m_lastPrice;
}

template <class Product>
double CumulativeBase<Product>::BumpedPrice(const std::string& name, double bump, bool isSigned, std::int32_t method,
                                            double extra) {
    cumulative::BumpGuard guard(m_spot, m_volatility, m_domesticRate, m_foreignRate, m_timeToExpiry,
                                m_timeToDelivery);
    if (!cumulative::applyBump(name, Product::kJointName, bump, extra, m_spot, m_volatility, m_domesticRate,
                               m_foreignRate, m_timeToExpiry, m_timeToDelivery))
        KEZ_FAIL_IN(std::string(Product::kClassName) + "::BumpedPrice", "not supported fieldName!");
    return static_cast<Product&>(*this).Price(method, isSigned);
}

#define KEZ_CUMULATIVE_GREEK(Name)                                                                                  \
    template <class Product>                                                                                        \
    double CumulativeBase<Product>::Name(bool raw, bool isSigned, std::int32_t method) {                            \
        return cumulative::greek(static_cast<Product&>(*this), cumulative::Greek::Name, raw, isSigned, method);     \
    }
KEZ_CUMULATIVE_GREEK(Delta)
KEZ_CUMULATIVE_GREEK(ForwardDelta)
KEZ_CUMULATIVE_GREEK(Gamma)
KEZ_CUMULATIVE_GREEK(Rho)
KEZ_CUMULATIVE_GREEK(Theta)
KEZ_CUMULATIVE_GREEK(Vanna)
KEZ_CUMULATIVE_GREEK(Vega)
KEZ_CUMULATIVE_GREEK(Volga)
#undef KEZ_CUMULATIVE_GREEK

} // namespace kez
