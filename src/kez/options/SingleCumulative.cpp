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
    : CumulativeBase(referenceDate, expiryDate, deliveryDate, valuationDate, buySell, spot, volatility, domesticRate,
                     foreignRate, notional, method, enginePayoffType, engineExerciseType, std::move(calendar),
                     dayCounter),
      m_level(level), m_amount(amount) {}

double SingleCumulative::Price(std::int32_t method, bool isSigned) {
    const double inputs[] = {m_spot, m_level, m_volatility, m_domesticRate, m_foreignRate, m_timeToExpiry,
                             m_notional, m_amount};
    auto monteCarlo = [&](int n) {
        SingleCumulativeMC engine(m_spot, m_notional, m_level, m_amount, n, m_domesticRate, m_foreignRate,
                                  m_volatility, m_timeToExpiry, cumulative::kPaths);
        return engine.Price();
    };
    auto grid = [&](int n) {
        double upper = std::max(2.0 * m_level, 2.0 * m_spot);
        if (upper < 1e-6) upper = 2.0 * m_spot + 100.0;
        // The grid fitted to the product: nodes fine enough for the first fixings and reaching
        // far enough above for high volatility (200 fixed steps err by per cents there).
        const cumulativegrid::FittedGrid fitted = cumulativegrid::FitGrid(
            upper, kSpaceSteps, m_spot, m_level, m_volatility, m_timeToExpiry, n, m_domesticRate, m_foreignRate);
        FdmSingleCumulativeEngine engine(fitted.upper, m_notional, m_level, m_amount, n, m_domesticRate,
                                         m_foreignRate, m_volatility, m_timeToExpiry, fitted.steps,
                                         m_enginePayoffType, m_engineExerciseType);
        // Nodes even in the log of the spot where spot and level are positive: a uniform grid
        // tall enough for high volatility leaves a low level in its first cell.
        const std::vector<double> nodes = cumulativegrid::LogNodes(
            m_spot, m_level, m_level, m_volatility, m_timeToExpiry, n, m_domesticRate, m_foreignRate, kSpaceSteps);
        if (!nodes.empty()) engine.SetNodes(nodes);
        engine.SetDampedSteps(true);
        engine.RollBack();
        return engine.InterpolatedValue(m_spot);
    };
    return priceOf(inputs, method, isSigned, monteCarlo, grid);
}

template class CumulativeBase<SingleCumulative>;

} // namespace kez
