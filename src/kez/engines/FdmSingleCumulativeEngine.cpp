#include "kez/engines/FdmSingleCumulativeEngine.hpp"

#include <cmath>

namespace kez {

FdmSingleCumulativeEngine::FdmSingleCumulativeEngine(double upperSpot, double notional, double level, double amount,
                                                     int timeSteps, double rd, double rf, double sigma, double T,
                                                     int spaceSteps, int payoffType, int exerciseType)
    : FdmEngineBase(upperSpot, 0.0, rd, rf, sigma, T, spaceSteps, timeSteps, payoffType, exerciseType, 1.0, 0.0),
      m_notional(notional), m_level(level), m_amount(amount), m_fixings(timeSteps) {
    m_exerciseBoundary[0] = ExerciseBoundaryValue();
}

std::unique_ptr<OptionBase> FdmSingleCumulativeEngine::Clone() const {
    return std::make_unique<FdmSingleCumulativeEngine>(*this);
}

void FdmSingleCumulativeEngine::RollBack() {
    const double accrual = m_amount * m_notional;
    // Grid nodes are multiples of dS: one that lies on the level up to rounding is on it.
    const double onLevel = 1e-9 * m_dS;
    for (int a = m_M; a >= 1; --a) {
        const double x = std::exp(-m_rd * (m_T - a * m_dt));
        for (std::size_t i = 0; i < m_grid.size(); ++i) {
            const double gap = m_grid[i] - m_level;
            if (gap > onLevel)
                m_solution[i] += accrual * x;
            else if (std::fabs(gap) <= onLevel)
                m_solution[i] += 0.5 * accrual * x;
        }
        Step();
    }
}

void FdmSingleCumulativeEngine::Step() { thetaStep(0.5, 0.0, m_solution.back(), false); }

double FdmSingleCumulativeEngine::ExerciseBoundaryValue() {
    if (m_payoffType == 0) {
        for (double S : m_grid)
            if (S >= m_level) return S;
        return -1.0;
    }
    if (m_payoffType == 1) {
        for (std::size_t i = m_grid.size(); i-- > 0;)
            if (m_grid[i] <= m_level) return m_grid[i];
        return -1.0;
    }
    return -1.0;
}

} // namespace kez
