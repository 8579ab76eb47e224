/*
 * Values a digital from the last price of each simulated path, so a path must not be empty.
 */
#include "kez/engines/DigitalMC.hpp"

namespace kez {

DigitalMC::DigitalMC(double spot, double K, int digitalType, double rd, double rf, double sigma, double T,
                     int timeSteps, int paths)
    : MonteCarloBase(spot, rd, rf, sigma, T, timeSteps, paths), m_digitalType(digitalType) {
    m_strike = K;
}

std::unique_ptr<OptionBase> DigitalMC::Clone() const { return std::make_unique<DigitalMC>(*this); }

double DigitalMC::PathPayoff(const std::vector<double>& path) const {
    const double last = path.back();
    // Both comparisons are strict: with K = 100, a path ending at exactly 100 pays nothing for
    // either type.
    if (m_digitalType == 0) return last > m_strike ? 1.0 : 0.0;
    if (m_digitalType == 1) return last < m_strike ? 1.0 : 0.0;
    return 0.0;
}

} // namespace kez
