/*
 * Prices a product that accrues an amount for fixings outside two levels, by simulation or by
 * rolling back a finite-difference grid. Price only packs the inputs and two pricing lambdas;
 * priceOf, from the shared base, receives them with the method and the sign flag, and each lambda
 * is written for a given number of fixings n. Neither engine is handed the time to delivery.
 */
#include "kez/options/DoubleCumulative.hpp"

#include <algorithm>
#include <cmath>
#include <vector>
#include <limits>
#include <utility>

#include "kez/core/Error.hpp"
#include "kez/engines/FdmDoubleCumulativeEngine.hpp"
#include "kez/engines/FdmSingleCumulativeEngine.hpp"
#include "kez/engines/MonteCarloBase.hpp"
#include "kez/options/CumulativeGreeks.hpp"

namespace kez {

namespace {

// Requested space resolution, passed to both grid builders. The engine itself takes fitted.steps,
// so the fitted result decides the uniform grid's step count, not this constant directly.
constexpr int kDoubleSpaceSteps = 100;

} // namespace

DoubleCumulative::DoubleCumulative(const Date& referenceDate, double lowerLevel, double upperLevel,
                                   std::int32_t buySell, double spot, double volatility, const Date& expiryDate,
                                   const Date& deliveryDate, double domesticRate, double foreignRate,
                                   const Date& valuationDate, double notional, double amountBelow, double amountAbove,
                                   Calendar calendar, const DayCounter& dayCounter, std::int32_t method,
                                   std::int32_t enginePayoffType, std::int32_t engineExerciseType)
    : CumulativeBase(referenceDate, expiryDate, deliveryDate, valuationDate, buySell, spot, volatility, domesticRate,
                     foreignRate, notional, method, enginePayoffType, engineExerciseType, std::move(calendar),
                     dayCounter),
      m_lowerLevel(lowerLevel), m_upperLevel(upperLevel), m_amountBelow(amountBelow), m_amountAbove(amountAbove) {}

DoubleCumulative::DoubleCumulative(double lowerLevel, double upperLevel, double timeToExpiry, double timeToDelivery,
                                   std::int32_t buySell, double spot, double volatility, double domesticRate,
                                   double foreignRate, double notional, double amountBelow, double amountAbove,
                                   std::int32_t method, std::int32_t enginePayoffType,
                                   std::int32_t engineExerciseType)
    : CumulativeBase(timeToExpiry, timeToDelivery, buySell, spot, volatility, domesticRate, foreignRate, notional,
                     method, enginePayoffType, engineExerciseType),
      m_lowerLevel(lowerLevel), m_upperLevel(upperLevel), m_amountBelow(amountBelow), m_amountAbove(amountAbove) {}

double DoubleCumulative::Price(std::int32_t method, bool isSigned) {
    const double inputs[] = {m_spot,        m_lowerLevel, m_upperLevel,  m_volatility,  m_domesticRate,
                             m_foreignRate, m_timeToExpiry, m_notional, m_amountBelow, m_amountAbove};
    // A new engine for every call, with the same path count each time, so a repriced copy differs
    // through its inputs and not through state left by an earlier run.
    auto monteCarlo = [&](int n) {
        DoubleCumulativeMC engine(m_spot, m_notional, m_lowerLevel, m_upperLevel, m_amountBelow, m_amountAbove, n,
                                  m_domesticRate, m_foreignRate, m_volatility, m_timeToExpiry, cumulative::kPaths);
        return engine.Price();
    };
    auto grid = [&](int n) {
        // Starting height of the grid: with spot 1.20 and upper level 1.25 it is 2.5. Below 1 the
        // height becomes spot plus 100, so spot 0.35 and upper level 0.40 give 100.35 instead of
        // 0.8. FitGrid then works from this value.
        double upper = 2.0 * std::max(m_upperLevel, m_spot);
        if (upper < 1.0) upper = m_spot + 100.0;
        // The grid fitted to the product: nodes fine enough for the first fixings and reaching
        // far enough above for high volatility (100 fixed steps err by up to 20 % near 10 %
        // volatility with the levels close together).
        const cumulativegrid::FittedGrid fitted =
            cumulativegrid::FitGrid(upper, kDoubleSpaceSteps, m_spot, std::max(m_lowerLevel, m_upperLevel), m_volatility,
                                    m_timeToExpiry, n, m_domesticRate, m_foreignRate);
        // One time step per fixing: the grid accrues once per step.
        FdmDoubleCumulativeEngine engine(fitted.upper, m_notional, m_lowerLevel, m_upperLevel, m_amountBelow,
                                         m_amountAbove, n, m_domesticRate, m_foreignRate, m_volatility,
                                         m_timeToExpiry, fitted.steps, n, m_enginePayoffType, m_engineExerciseType);
        // Nodes even in the log of the spot where spot and levels are positive: a uniform grid
        // tall enough for high volatility leaves a low level in its first cell.
        const std::vector<double> nodes = cumulativegrid::LogNodes(
            m_spot, std::min(m_lowerLevel, m_upperLevel), std::max(m_lowerLevel, m_upperLevel), m_volatility,
            m_timeToExpiry, n, m_domesticRate, m_foreignRate, kDoubleSpaceSteps);
        // An empty vector means no log-spaced nodes were produced, and the engine then keeps the
        // uniform grid built from fitted.upper and fitted.steps.
        if (!nodes.empty()) engine.SetNodes(nodes);
        // The accrued amount jumps at each level, and Crank-Nicolson steps can oscillate around
        // such jumps; damping is there to limit that. Nodes and damping have to be set before the
        // rollback that uses them.
        engine.SetDampedSteps(true);
        engine.RollBack();
        // Read only after RollBack, and interpolated because the spot need not fall on a node.
        return engine.InterpolatedValue(m_spot);
    };
    return priceOf(inputs, method, isSigned, monteCarlo, grid);
}

// Matches the extern template declaration in the header, so the base's members for this class are
// compiled here once and other units link to them.
template class CumulativeBase<DoubleCumulative>;

} // namespace kez
