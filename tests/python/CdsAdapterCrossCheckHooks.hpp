#pragma once

// Test hooks of the CDS position adapter on a flat hazard rate and a flat continuous discount rate
// (Act/365 Fixed, days from the valuation date, which is the trade date).

#include <string>
#include <vector>

// [protection leg PV, premium leg PV, PV, RPV01] of the adapter's schedule.
// ownNotional: the adapter takes the swap's own notional instead of setNotional's.
std::vector<double> cdsAdapterLegs(const std::string& tradeDate, const std::string& maturityDate, double spread,
                                   double recovery, double hazard, double rate, double notional,
                                   bool ownNotional = false);
// [parallel DV01, sum of the key-rate DV01s, JUMP_TO_DEFAULT] on the swap's own notional.
std::vector<double> cdsAdapterRateRisk(const std::string& tradeDate, const std::string& maturityDate, double spread,
                                       double recovery, double hazard, double rate, double notional);
