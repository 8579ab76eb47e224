#pragma once

#include <memory>

#include "kez/engines/FdmEngineBase.hpp"

namespace kez {

// Accrual outside a range: amountBelow * notional for every fixing below the lower level and
// amountAbove * notional for every fixing above the upper level, paid at expiry. Each node accrues
// the share of its cell beyond each level (one half of that side's amount for a node on a level).
// Crank-Nicolson steps from a zero solution (or damped ones, below);
// both grid ends discount what they hold (the spot stays at 0; far above, only discounting is left).
class FdmDoubleCumulativeEngine : public FdmEngineBase {
public:
    // A time-step count other than tradingDays writes a warning to the standard error stream.
    FdmDoubleCumulativeEngine(double upperSpot, double notional, double lowerLevel, double upperLevel,
                              double amountBelow, double amountAbove, int tradingDays, double rd, double rf,
                              double sigma, double T, int spaceSteps, int timeSteps, int payoffType,
                              int exerciseType);

    std::unique_ptr<OptionBase> Clone() const override;
    void RollBack() override;
    void Step() override;
    double ExerciseBoundaryValue() override;
    // Damped steps (see cumulativegrid::DampedSubsteps) instead of one Crank-Nicolson step per
    // fixing interval, for fine grids where Crank-Nicolson rings on the jumps at the levels.
    void SetDampedSteps(bool on) { m_dampedSteps = on; }

private:
    bool m_dampedSteps = false;
    double m_notional;
    double m_lowerLevel;
    double m_upperLevel;
    double m_amountBelow;
    double m_amountAbove;
    int m_tradingDays;
};

} // namespace kez
