#pragma once

#include <memory>
#include <vector>

#include "kez/engines/MonteCarloBase.hpp"

namespace kez {

// Cash-or-nothing digital by Monte Carlo: type 0 pays 1 when the path ends strictly above K, type 1
// when it ends strictly below K, any other type nothing.
class DigitalMC : public MonteCarloBase {
public:
    DigitalMC(double spot, double K, int digitalType, double rd, double rf, double sigma, double T, int timeSteps,
              int paths);

    std::unique_ptr<OptionBase> Clone() const override;
    double PathPayoff(const std::vector<double>& path) const override;

private:
    int m_digitalType;
};

} // namespace kez
