#include "kez/math/BarrierSigmaDistance.hpp"

#include <cmath>
#include <iostream>
#include <limits>

namespace kez {

namespace {

double barrierSigmaDistanceRefuse(const char* reason) {
    std::cout << reason << std::endl;
    return 0.0;
}

} // namespace

double barrierSigmaDistance(const std::vector<double>& samples, double currentPrice, double barrier, bool logForm) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    if (std::isnan(currentPrice) || std::isnan(barrier))
        return nan;
    if (samples.empty())
        return barrierSigmaDistanceRefuse("Error: Simulated data is empty!");
    if (!(currentPrice > 0.0))
        return barrierSigmaDistanceRefuse("Error: Current price must be greater than 0!");

    std::vector<double> returns;
    returns.reserve(samples.size());
    bool skipped = false;
    for (double v : samples) {
        if (std::isnan(v))
            return nan;
        if (logForm) {
            if (v > 0.0)
                returns.push_back(std::log(v / currentPrice));
            else
                skipped = true;
        } else {
            returns.push_back((v - currentPrice) / currentPrice);
        }
    }
    // One line per call: a simulation may hand over thousands of such samples.
    if (skipped)
        std::cout << "Warning: Simulated data contains non-positive values, skipping" << std::endl;
    if (returns.empty())
        return barrierSigmaDistanceRefuse("Error: Cannot calculate log returns!");
    if (logForm && !(barrier > 0.0))
        return barrierSigmaDistanceRefuse("Error: Barrier price must be greater than 0!");

    // A single return has no sample spread; it reads as a zero estimate.
    double s = 0.0;
    if (returns.size() > 1) {
        double mean = 0.0;
        for (double r : returns)
            mean += r;
        mean /= static_cast<double>(returns.size());
        double squares = 0.0;
        for (double r : returns)
            squares += (r - mean) * (r - mean);
        s = std::sqrt(squares / static_cast<double>(returns.size() - 1));
    }
    if (!(s > 0.0))
        return barrierSigmaDistanceRefuse("Error: Volatility estimate is 0, cannot calculate sigma multiple!");
    const double distance = logForm ? std::log(barrier / currentPrice) : (barrier - currentPrice) / currentPrice;
    return distance / s;
}

} // namespace kez
