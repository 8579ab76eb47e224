#include "kez/options/DoubleCumulative.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "kez/core/Error.hpp"
#include "kez/engines/FdmDoubleCumulativeEngine.hpp"
#include "kez/engines/FdmSingleCumulativeEngine.hpp"
#include "kez/engines/MonteCarloBase.hpp"
#include "kez/options/CumulativeGreeks.hpp"

namespace kez {

namespace {

constexpr int kDoubleSpaceSteps = 100;

} // namespace

DoubleCumulative::DoubleCumulative(const Date& referenceDate, double lowerLevel, double upperLevel,
                                   std::int32_t buySell, double spot, double volatility, const Date& expiryDate,
                                   const Date& deliveryDate, double domesticRate, double foreignRate,
                                   const Date& valuationDate, double notional, double amountBelow, double amountAbove,
                                   Calendar calendar, const DayCounter& dayCounter, std::int32_t method,
                                   std::int32_t enginePayoffType, std::int32_t engineExerciseType)
    : m_referenceDate(referenceDate), m_expiryDate(expiryDate), m_deliveryDate(deliveryDate),
      m_valuationDate(valuationDate), m_lowerLevel(lowerLevel), m_upperLevel(upperLevel), m_buySell(buySell),
      m_spot(spot), m_volatility(volatility), m_domesticRate(domesticRate), m_foreignRate(foreignRate),
      m_notional(notional), m_amountBelow(amountBelow), m_amountAbove(amountAbove), m_method(method),
      m_enginePayoffType(enginePayoffType), m_engineExerciseType(engineExerciseType),
      m_calendar(std::move(calendar)), m_dayCounter(dayCounter) {
    if (m_valuationDate.IsNull() || m_valuationDate == Date(1, 1, 1901)) m_valuationDate = m_referenceDate;
    const Date start = cumulative::startDate(m_referenceDate, m_valuationDate);
    m_timeToExpiry = m_dayCounter.YearFraction(start, m_expiryDate);
    m_timeToDelivery = m_dayCounter.YearFraction(start, m_deliveryDate);
}

DoubleCumulative::DoubleCumulative(double lowerLevel, double upperLevel, double timeToExpiry, double timeToDelivery,
                                   std::int32_t buySell, double spot, double volatility, double domesticRate,
                                   double foreignRate, double notional, double amountBelow, double amountAbove,
                                   std::int32_t method, std::int32_t enginePayoffType,
                                   std::int32_t engineExerciseType)
    : m_referenceDate(1, 1, 1901), m_expiryDate(1, 1, 1901), m_deliveryDate(1, 1, 1901), m_valuationDate(1, 1, 1901),
      m_lowerLevel(lowerLevel), m_upperLevel(upperLevel), m_buySell(buySell), m_spot(spot),
      m_volatility(volatility), m_domesticRate(domesticRate), m_foreignRate(foreignRate), m_notional(notional),
      m_amountBelow(amountBelow), m_amountAbove(amountAbove), m_method(method), m_enginePayoffType(enginePayoffType),
      m_engineExerciseType(engineExerciseType), m_timeToExpiry(timeToExpiry), m_timeToDelivery(timeToDelivery) {}

double DoubleCumulative::Price(std::int32_t method, bool isSigned) {
    double V;
    const double inputs[] = {m_spot,        m_lowerLevel, m_upperLevel,  m_volatility,  m_domesticRate,
                             m_foreignRate, m_timeToExpiry, m_notional, m_amountBelow, m_amountAbove};
    if (std::any_of(std::begin(inputs), std::end(inputs), [](double x) { return !std::isfinite(x); })) {
        V = std::numeric_limits<double>::quiet_NaN();
    } else {
        if (m_spot < 0.0) KEZ_FAIL("the spot of a cumulative product must not be negative, not ", m_spot);
        const int n = cumulative::fixingCount(m_timeToExpiry);
        if (n <= 0) {
            V = 0.0;
        } else if (method == cumulative::kMonteCarloMethod) {
            DoubleCumulativeMC engine(m_spot, m_notional, m_lowerLevel, m_upperLevel, m_amountBelow, m_amountAbove, n,
                                      m_domesticRate, m_foreignRate, m_volatility, m_timeToExpiry,
                                      cumulative::kPaths);
            V = engine.Price();
        } else {
            double upper = 2.0 * std::max(m_upperLevel, m_spot);
            if (upper < 1.0) upper = m_spot + 100.0;
            // The grid fitted to the product: nodes fine enough for the first fixings and reaching
            // far enough above for high volatility (100 fixed steps err by up to 20 % near 10 %
            // volatility with the levels close together).
            const cumulativegrid::FittedGrid grid =
                cumulativegrid::FitGrid(upper, kDoubleSpaceSteps, m_spot, std::max(m_lowerLevel, m_upperLevel), m_volatility,
                                        m_timeToExpiry, n, m_domesticRate, m_foreignRate);
            // One time step per fixing: the grid accrues once per step.
            FdmDoubleCumulativeEngine engine(grid.upper, m_notional, m_lowerLevel, m_upperLevel, m_amountBelow,
                                             m_amountAbove, n, m_domesticRate, m_foreignRate, m_volatility,
                                             m_timeToExpiry,
                                             grid.steps,
                                             n, m_enginePayoffType,
                                             m_engineExerciseType);
            engine.SetDampedSteps(true);
            engine.RollBack();
            V = engine.InterpolatedValue(m_spot);
        }
    }
    m_lastPrice = isSigned ? -static_cast<double>(m_buySell) * V : std::fabs(V / m_notional);
    return m_lastPrice;
}

double DoubleCumulative::BumpedPrice(const std::string& name, double bump, bool isSigned, std::int32_t method,
                                     double extra) {
    cumulative::BumpGuard guard(m_spot, m_volatility, m_domesticRate, m_foreignRate, m_timeToExpiry,
                                m_timeToDelivery);
    if (!cumulative::applyBump(name, kJointName, bump, extra, m_spot, m_volatility, m_domesticRate, m_foreignRate,
                               m_timeToExpiry, m_timeToDelivery))
        KEZ_FAIL("not supported fieldName!");
    return Price(method, isSigned);
}

double DoubleCumulative::Delta(bool raw, bool isSigned, std::int32_t method) {
    return cumulative::greek(*this, cumulative::Greek::Delta, raw, isSigned, method);
}
double DoubleCumulative::ForwardDelta(bool raw, bool isSigned, std::int32_t method) {
    return cumulative::greek(*this, cumulative::Greek::ForwardDelta, raw, isSigned, method);
}
double DoubleCumulative::Gamma(bool raw, bool isSigned, std::int32_t method) {
    return cumulative::greek(*this, cumulative::Greek::Gamma, raw, isSigned, method);
}
double DoubleCumulative::Rho(bool raw, bool isSigned, std::int32_t method) {
    return cumulative::greek(*this, cumulative::Greek::Rho, raw, isSigned, method);
}
double DoubleCumulative::Theta(bool raw, bool isSigned, std::int32_t method) {
    return cumulative::greek(*this, cumulative::Greek::Theta, raw, isSigned, method);
}
double DoubleCumulative::Vanna(bool raw, bool isSigned, std::int32_t method) {
    return cumulative::greek(*this, cumulative::Greek::Vanna, raw, isSigned, method);
}
double DoubleCumulative::Vega(bool raw, bool isSigned, std::int32_t method) {
    return cumulative::greek(*this, cumulative::Greek::Vega, raw, isSigned, method);
}
double DoubleCumulative::Volga(bool raw, bool isSigned, std::int32_t method) {
    return cumulative::greek(*this, cumulative::Greek::Volga, raw, isSigned, method);
}

} // namespace kez
