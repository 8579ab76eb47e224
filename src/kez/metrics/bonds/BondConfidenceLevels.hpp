#pragma once

#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/risk/BondPFECalculator.hpp"
#include "kez/metrics/risk/BondVaRCalculator.hpp"

#include <boost/shared_ptr.hpp>

#include <utility>
#include <vector>

namespace kez {
namespace metrics {

// The VaR, ES and PFE confidence lists of an adapter run by the bond calculators, each level by
// checkedConfidence with `argument` named in its message. NaN stands for the level of the calculator
// that will run it (the default ones run at 0.95); the three lists are checked before any is kept,
// so a refused call changes nothing, and a list may be one of the adapter's own.
inline void assignBondConfidenceLevels(const std::vector<double>& var, const std::vector<double>& es,
                                       const std::vector<double>& pfe,
                                       const boost::shared_ptr<BondVaRCalculator>& varCalculator,
                                       const boost::shared_ptr<BondPFECalculator>& pfeCalculator, const char* argument,
                                       std::vector<double>& varLevels, std::vector<double>& esLevels,
                                       std::vector<double>& pfeLevels) {
    auto checked = [argument](const std::vector<double>& levels, double configured) {
        std::vector<double> out;
        out.reserve(levels.size());
        for (double c : levels) out.push_back(checkedConfidence(c, configured, argument));
        return out;
    };
    const double varLevel = varCalculator ? varCalculator->getConfig().confidence_level : 0.95;
    const double pfeLevel = pfeCalculator ? pfeCalculator->getConfig().confidence_level : 0.95;
    std::vector<double> v = checked(var, varLevel);
    std::vector<double> e = checked(es, varLevel);
    std::vector<double> p = checked(pfe, pfeLevel);
    varLevels = std::move(v);
    esLevels = std::move(e);
    pfeLevels = std::move(p);
}

} // namespace metrics
} // namespace kez
