#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "kez/engines/FdmEngineBase.hpp"

namespace kez {

namespace cumulativegrid {
// The share of a node's cell [S - dS/2, S + dS/2] above the level (one half for a node on it).
double CellShareAbove(double S, double dS, double level);
// A grid over [0, upper] fitted to an accrual product (fixings evenly spread over T): the upper spot
// raised to reach four standard deviations above the spot and the highest level (at most 1000 times
// them), and space steps of a quarter of the spot's spread over one fixing interval and at most 1 % of
// the spot, taken as `minimum` doubled as often as needed (up to 6400 or the first doubling past it).
struct FittedGrid {
    double upper;
    int steps;
};
FittedGrid FitGrid(double upperSpot, int minimum, double spot, double highestLevel, double sigma, double T,
                   int fixings, double rd, double rf);

// The sub-steps of one fixing interval of length dt on damped grids, k = max(2, ceil(400 / fixings)):
// two implicit steps of dt / (2k), which damp the jump that each fixing adds at a level, then k - 1
// Crank-Nicolson steps of dt / k; all k + 1 implicit where the diffusion over one node in one
// sub-step, sigma^2 N^2 dt / (2k) at the top node of N (DiffusionScale on uneven grids), exceeds 1000 (Crank-Nicolson would ring
// there undamped). Calls step(theta, length) for each.
// The share of the cell [lo, hi] above the level (one half for a level at its middle).
double CellShareAboveIn(double lo, double hi, double level);
// Nodes even in the log of the spot for an accrual product on a positive spot and levels: five
// spreads (sigma sqrt(T) and the drift) below the lower of spot and level and above the higher, log
// steps of 0.07 of the spot's spread over one fixing interval, or 0.007 of sigma sqrt(T) where that is
// more, and at most 0.01 (wider where that would make more than 6400 steps), one node on the higher
// level; at least `minimum` steps. Empty
// where it does not apply (a spot or level not positive, no volatility, no time): the uniform grid
// serves there.
std::vector<double> LogNodes(double spot, double lowLevel, double highLevel, double sigma, double T, int fixings,
                             double rd, double rf, int minimum);
template <class StepFn>
void DampedSubsteps(int fixings, double dt, double sigma, double N, StepFn&& step) {
    const int k = std::max(2, static_cast<int>(std::ceil(400.0 / std::max(fixings, 1))));
    const double spread = 0.5 * sigma * sigma * static_cast<double>(N) * N * dt / k;
    const double theta = spread > 1000.0 ? 1.0 : 0.5;
    step(1.0, 0.5 * dt / k);
    step(1.0, 0.5 * dt / k);
    for (int j = 1; j < k; ++j) step(theta, dt / k);
}
} // namespace cumulativegrid

// Accrual above one level: amount * notional accrues for every fixing (one per time level, from
// expiry down to one step from today) at which the spot is above the level, and the total is paid
// at expiry. Each node accrues the share of its cell above the level (one half for a node on it).
// Crank-Nicolson steps from a zero solution (or damped ones, below); the top node discounts what it
// holds. Read the value with InterpolatedValue at the spot.
class FdmSingleCumulativeEngine : public FdmEngineBase {
public:
    // payoffType 0 or 1 chooses only the node reported by ExerciseBoundaryValue (the first node at
    // or above the level, or the last at or below it); no early exercise whatever exerciseType.
    FdmSingleCumulativeEngine(double upperSpot, double notional, double level, double amount, int timeSteps,
                              double rd, double rf, double sigma, double T, int spaceSteps, int payoffType,
                              int exerciseType);

    std::unique_ptr<OptionBase> Clone() const override;
    void RollBack() override;
    void Step() override;
    double ExerciseBoundaryValue() override;
    // Damped steps (see cumulativegrid::DampedSubsteps) instead of one Crank-Nicolson step per
    // fixing interval, for fine grids where Crank-Nicolson rings on the jump at the level.
    void SetDampedSteps(bool on) { m_dampedSteps = on; }

private:
    bool m_dampedSteps = false;

    double m_notional;
    double m_level;
    double m_amount;
    int m_fixings;
};

} // namespace kez
