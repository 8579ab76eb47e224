#pragma once

#include <memory>
#include <vector>

#include "kez/engines/MonteCarloBase.hpp"

namespace kez {

// Barrier call or put by Monte Carlo, the barrier observed at the start and at every fixing: a
// down barrier knocks at or below its level, an up barrier at or above it. Barrier codes of
// EuropeanBarrierBS; type 1 pays the vanilla, any code outside 1 to 7 pays 0.
class BarrierMC : public MonteCarloBase {
public:
    // payoffType 0 call, otherwise put.
    BarrierMC(double S, double H, double K, int payoffType, int barrierType, double rd, double rf, double sigma,
              double T, int timeSteps, int paths);
    // Double barrier (types 6 and 7): knocks at or below the lower or at or above the upper level.
    BarrierMC(double S, double lower, double upper, double K, int payoffType, int barrierType, double rd, double rf,
              double sigma, double T, int timeSteps, int paths);

    std::unique_ptr<OptionBase> Clone() const override;
    double PathPayoff(const std::vector<double>& path) const override;

private:
    double m_H;
    int m_payoffType;
    int m_barrierType;
    double m_L;
    double m_U;
};

} // namespace kez
