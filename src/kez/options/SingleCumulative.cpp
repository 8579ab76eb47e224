#include "kez/options/SingleCumulative.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/engines/FdmSingleCumulativeEngine.hpp"
#include "kez/engines/MonteCarloBase.hpp"
#include "kez/options/CumulativeGreeks.hpp"

namespace kez {

namespace {

constexpr int kSpaceSteps = 200;

} // namespace

SingleCumulative::SingleCumulative(const Date& referenceDate, double level, std::int32_t buySell, double spot,
                                   double volatility, const Date& expiryDate, const Date& deliveryDate,
                                   double domesticRate, double foreignRate, const Date& valuationDate,
                                   double notional, double amount, Calendar calendar, const DayCounter& dayCounter,
                                   std::int32_t method, std::int32_t enginePayoffType,
                                   std::int32_t engineExerciseType)
    : m_referenceDate(referenceDate), m_expiryDate(expiryDate), m_deliveryDate(deliveryDate),
      m_valuationDate(valuationDate), m_buySell(buySell), m_spot(spot), m_level(level), m_volatility(volatility),
      m_domesticRate(domesticRate), m_foreignRate(foreignRate), m_notional(notional), m_amount(amount),
      m_method(method), m_enginePayoffType(enginePayoffType), m_engineExerciseType(engineExerciseType),
      m_calendar(std::move(calendar)), m_dayCounter(dayCounter) {
    if (m_valuationDate.IsNull() || m_valuationDate == Date(1, 1, 1901)) m_valuationDate = m_referenceDate;
    const Date start = cumulative::startDate(m_referenceDate, m_valuationDate);
    m_timeToExpiry = m_dayCounter.YearFraction(start, m_expiryDate);
    m_timeToDelivery = m_dayCounter.YearFraction(start, m_deliveryDate);
}

double SingleCumulative::Price(std::int32_t method, bool isSigned) {
    double V;
    const double inputs[] = {m_spot, m_level, m_volatility, m_domesticRate, m_foreignRate, m_timeToExpiry,
                             m_notional, m_amount};
    if (std::any_of(std::begin(inputs), std::end(inputs), [](double x) { return !std::isfinite(x); })) {
        V = std::numeric_limits<double>::quiet_NaN();
    } else {
        if (m_spot < 0.0) KEZ_FAIL("the spot of a cumulative product must not be negative, not ", m_spot);
        const int n = cumulative::fixingCount(m_timeToExpiry);
        if (n <= 0) {
            V = 0.0;
        } else if (method == cumulative::kMonteCarloMethod) {
            SingleCumulativeMC engine(m_spot, m_notional, m_level, m_amount, n, m_domesticRate, m_foreignRate,
                                      m_volatility, m_timeToExpiry, cumulative::kPaths);
            V = engine.Price();
        } else {
            double upper = std::max(2.0 * m_level, 2.0 * m_spot);
            if (upper < 1e-6) upper = 2.0 * m_spot + 100.0;
            // The grid fitted to the product: nodes fine enough for the first fixings and reaching
            // far enough above for high volatility (200 fixed steps err by per cents there).
            const cumulativegrid::FittedGrid grid = cumulativegrid::FitGrid(
                upper, kSpaceSteps, m_spot, m_level, m_volatility, m_timeToExpiry, n, m_domesticRate, m_foreignRate);
            FdmSingleCumulativeEngine engine(grid.upper, m_notional, m_level, m_amount, n, m_domesticRate, m_foreignRate,
                                             m_volatility, m_timeToExpiry,
                                             grid.steps,
                                             m_enginePayoffType,
                                             m_engineExerciseType);
            // Nodes even in the log of the spot where spot and level are positive: a uniform grid
            // tall enough for high volatility leaves a low level in its first cell.
            const std::vector<double> nodes = cumulativegrid::LogNodes(
                m_spot, m_level, m_level, m_volatility, m_timeToExpiry, n, m_domesticRate, m_foreignRate, kSpaceSteps);
            if (!nodes.empty()) engine.SetNodes(nodes);
            engine.SetDampedSteps(true);
            engine.RollBack();
            V = engine.InterpolatedValue(m_spot);
        }
    }
    m_lastPrice = isSigned ? -static_cast<double>(m_buySell) * V : std::fabs(V / m_notional);
    return m_lastPrice;
}

double SingleCumulative::BumpedPrice(const std::string& name, double bump, bool isSigned, std::int32_t method,
                                     double extra) {
    cumulative::BumpGuard guard(m_spot, m_volatility, m_domesticRate, m_foreignRate, m_timeToExpiry,
                                m_timeToDelivery);
    if (!cumulative::applyBump(name, kJointName, bump, extra, m_spot, m_volatility, m_domesticRate, m_foreignRate,
                               m_timeToExpiry, m_timeToDelivery))
        KEZ_FAIL("not supported fieldName!");
    return Price(method, isSigned);
}

double SingleCumulative::Delta(bool raw, bool isSigned, std::int32_t method) {
    return cumulative::greek(*this, cumulative::Greek::Delta, raw, isSigned, method);
}
double SingleCumulative::ForwardDelta(bool raw, bool isSigned, std::int32_t method) {
    return cumulative::greek(*this, cumulative::Greek::ForwardDelta, raw, isSigned, method);
}
double SingleCumulative::Gamma(bool raw, bool isSigned, std::int32_t method) {
    return cumulative::greek(*this, cumulative::Greek::Gamma, raw, isSigned, method);
}
double SingleCumulative::Rho(bool raw, bool isSigned, std::int32_t method) {
    return cumulative::greek(*this, cumulative::Greek::Rho, raw, isSigned, method);
}
double SingleCumulative::Theta(bool raw, bool isSigned, std::int32_t method) {
    return cumulative::greek(*this, cumulative::Greek::Theta, raw, isSigned, method);
}
double SingleCumulative::Vanna(bool raw, bool isSigned, std::int32_t method) {
    return cumulative::greek(*this, cumulative::Greek::Vanna, raw, isSigned, method);
}
double SingleCumulative::Vega(bool raw, bool isSigned, std::int32_t method) {
    return cumulative::greek(*this, cumulative::Greek::Vega, raw, isSigned, method);
}
double SingleCumulative::Volga(bool raw, bool isSigned, std::int32_t method) {
    return cumulative::greek(*this, cumulative::Greek::Volga, raw, isSigned, method);
}

} // namespace kez
