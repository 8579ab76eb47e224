/*
 * Values the accruals on both sides of a range by stepping a spot grid back from expiry. RollBack
 * turns the two levels into one amount per node, then alternates adding that amount with a call to
 * Step, which carries the solution back over one fixing interval. Both work on m_solution, which
 * must hold zeros when RollBack starts.
 */
#include "kez/engines/FdmDoubleCumulativeEngine.hpp"

#include <cmath>
#include <iostream>
#include <vector>

#include "kez/engines/FdmSingleCumulativeEngine.hpp"

namespace kez {

FdmDoubleCumulativeEngine::FdmDoubleCumulativeEngine(double upperSpot, double notional, double lowerLevel,
                                                     double upperLevel, double amountBelow, double amountAbove,
                                                     int tradingDays, double rd, double rf, double sigma, double T,
                                                     int spaceSteps, int timeSteps, int payoffType,
                                                     int exerciseType)
    : FdmEngineBase(upperSpot, 0.0, rd, rf, sigma, T, spaceSteps, timeSteps, payoffType, exerciseType, 1.0, 0.0),
      m_notional(notional), m_lowerLevel(lowerLevel), m_upperLevel(upperLevel), m_amountBelow(amountBelow),
      m_amountAbove(amountAbove), m_tradingDays(tradingDays) {
    // RollBack adds one whole fixing per time step without rescaling it, so 500 steps for 250
    // trading days accrue 500 fixings.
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
    std::vector<double> accrual(m_grid.size());
    for (std::size_t i = 0; i < m_grid.size(); ++i) {
        const double S = m_grid[i];
        const double shareBelow = 1.0 - (m_uniformGrid ? cumulativegrid::CellShareAbove(S, m_dS, m_lowerLevel)
                                                       : cumulativegrid::CellShareAboveIn(CellLow(i), CellHigh(i),
                                                                                        m_lowerLevel));
        const double shareAbove = m_uniformGrid ? cumulativegrid::CellShareAbove(S, m_dS, m_upperLevel)
                                                : cumulativegrid::CellShareAboveIn(CellLow(i), CellHigh(i),
                                                                                 m_upperLevel);
        accrual[i] = shareBelow * below + shareAbove * above;
    }
    for (int a = m_M; a >= 1; --a) {
        // A fixing at a * dt is paid at expiry, so it enters discounted over the remaining life
        // and the steps discount it on to time 0. With T = 1 and four steps the factors are 1,
        // exp(-0.25 rd), exp(-0.5 rd) and exp(-0.75 rd).
        const double x = std::exp(-m_rd * (m_T - a * m_dt));
        for (std::size_t i = 0; i < m_grid.size(); ++i) m_solution[i] += accrual[i] * x;
        Step();
    }
}

void FdmDoubleCumulativeEngine::Step() {
    // The spot stays at 0 once there, and far above the range the accrued value only discounts:
    // both end nodes follow dV/dt = rd V over the step.
    const auto step = [this](double theta) {
        // Read from m_dt at each call, so a damped substep discounts the ends over its own length.
        const double discount = std::exp(-m_rd * m_dt);
        thetaStep(theta, m_solution.front() * discount, m_solution.back() * discount, true);
    };
    if (!m_dampedSteps) {
        step(0.5);
        return;
    }
    // thetaStep takes its step length from m_dt, so each substep lends it h; the full interval
    // must be back before RollBack computes the next fixing time.
    const double dt = m_dt;
    cumulativegrid::DampedSubsteps(m_M, dt, m_sigma, DiffusionScale(), [this, &step](double theta, double h) {
        m_dt = h;
        step(theta);
    });
    m_dt = dt;
}

double FdmDoubleCumulativeEngine::ExerciseBoundaryValue() {
    const double middle = (m_lowerLevel + m_upperLevel) / 2.0;
    // The strict comparison keeps the first of two equally near nodes: nodes 10 and 20 around a
    // middle of 15 give 10.
    double best = m_grid[0];
    for (double S : m_grid)
        if (std::fabs(S - middle) < std::fabs(best - middle)) best = S;
    return best;
}

} // namespace kez
