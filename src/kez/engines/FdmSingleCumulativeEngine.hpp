#pragma once

#include <memory>

#include "kez/engines/FdmEngineBase.hpp"

namespace kez {

// Accrual above one level: amount * notional accrues for every fixing (one per time level, from
// expiry down to one step from today) at which the spot is above the level, and the total is paid
// at expiry. A node exactly on the level accrues one half, the mean of the two sides. Crank-Nicolson
// steps from a zero solution; read the value with InterpolatedValue at the spot.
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

private:
    double m_notional;
    double m_level;
    double m_amount;
    int m_fixings;
};

} // namespace kez
