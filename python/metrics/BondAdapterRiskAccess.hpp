#pragma once
// The Python face of the bond adapter's calculator hooks: horizons as tenor texts, profiles keyed
// by their tenor texts, and the Python calculator objects attached as copies of their settings.
#include "MBondRisk.hpp"
#include "kez/metrics/BondAdapter.hpp"

#include <map>
#include <string>

namespace kez {

Period bondAdapterHorizon(const std::string& text, const char* argument);
std::map<std::string, double> bondAdapterProfile(const std::map<Period, double>& profile);
void bondAdapterAttachVaRCalculator(metrics::BondAdapter& adapter, const MBondVaRCalculator* calculator);
void bondAdapterAttachPFECalculator(metrics::BondAdapter& adapter, const MBondPFECalculator* calculator);

} // namespace kez
