#pragma once

#include <memory>

#include "kez/engines/FdmEngineBase.hpp"

namespace kez {

// Accrual outside a range: amountBelow * notional for every fixing below the lower level and
// amountAbove * notional for every fixing above the upper level, paid at expiry. A node exactly on a
// level accrues one half of that side's amount. Crank-Nicolson steps from a zero solution; both
// grid ends keep what accrues on them.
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

private:
    double m_notional;
    double m_lowerLevel;
    double m_upperLevel;
    double m_amountBelow;
    double m_amountAbove;
    int m_tradingDays;
};

} // namespace kez
