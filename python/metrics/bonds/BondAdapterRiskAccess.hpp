#pragma once
// The Python calculator objects attached to a bond adapter as copies of their settings (horizon
// texts and profiles go through mBondRiskPeriod and mBondRiskTexts).
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "metrics/risk/MBondRisk.hpp"

#include <map>
#include <string>

namespace kez {

void bondAdapterAttachVaRCalculator(metrics::BondAdapter& adapter, const MBondVaRCalculator* calculator);
void bondAdapterAttachPFECalculator(metrics::BondAdapter& adapter, const MBondPFECalculator* calculator);

} // namespace kez
