#include "kez/engines/FdmDoubleCumulativeEngine.hpp"

#include <cmath>
#include <iostream>

namespace kez {

FdmDoubleCumulativeEngine::FdmDoubleCumulativeEngine(double upperSpot, double notional, double lowerLevel,
                                                     double upperLevel, double amountBelow, double amountAbove,
                                                     int tradingDays, double rd, double rf, double sigma, double T,
                                                     int spaceSteps, int timeSteps, int payoffType,
                                                     int exerciseType)
    : FdmEngineBase(upperSpot, 0.0, rd, rf, sigma, T, spaceSteps, timeSteps, payoffType, exerciseType, 1.0, 0.0),
      m_notional(notional), m_lowerLevel(lowerLevel), m_upperLevel(upperLevel), m_amountBelow(amountBelow),
      m_amountAbove(amountAbove), m_tradingDays(tradingDays) {
    if (m_M != m_tradingDays)
        std::cerr << "[FdmDoubleCumulativeEngine] WARNING: M_ != tradingDays_!\n"
                  << "  For day-by-day cumulative logic, best set M = tradingDays.\n";
    m_exerciseBoundary[0] = ExerciseBoundaryValue();
}

std::unique_ptr<OptionBase> FdmDoubleCumulativeEngine::Clone() const {
    return std::make_unique<FdmDoubleCumulativeEngine>(*this);
}

void FdmDoubleCumulativeEngine::RollBack() {
    const double below = m_amountBelow * m_notional;
    const double above = m_amountAbove * m_notional;
    const double onLevel = 1e-9 * m_dS;
    for (int a = m_M; a >= 1; --a) {
        const double x = std::exp(-m_rd * (m_T - a * m_dt));
        for (std::size_t i = 0; i < m_grid.size(); ++i) {
            const double S = m_grid[i];
            if (S < m_lowerLevel - onLevel)
                m_solution[i] += below * x;
            else if (std::fabs(S - m_lowerLevel) <= onLevel)
                m_solution[i] += 0.5 * below * x;
            else if (S > m_upperLevel + onLevel)
                m_solution[i] += above * x;
            else if (std::fabs(S - m_upperLevel) <= onLevel)
                m_solution[i] += 0.5 * above * x;
        }
        Step();
    }
}

void FdmDoubleCumulativeEngine::Step() { thetaStep(0.5, m_solution.front(), m_solution.back(), false); }

double FdmDoubleCumulativeEngine::ExerciseBoundaryValue() {
    const double middle = (m_lowerLevel + m_upperLevel) / 2.0;
    double best = m_grid[0];
    for (double S : m_grid)
        if (std::fabs(S - middle) < std::fabs(best - middle)) best = S;
    return best;
}

} // namespace kez
