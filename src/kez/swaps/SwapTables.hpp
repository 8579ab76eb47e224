#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "kez/instruments/PriceableObject.hpp"
#include "kez/swaps/DatedAmount.hpp"
#include "kez/swaps/GeneralSwap.hpp"
#include "kez/time/Date.hpp"

namespace kez {

// Adds dated flows into one amount column of a cash-flow table whose first row is a header:
// one row per distinct payment date, in date order, 0 where a column has no flow.
void MergeDatedFlows(CashFlowTable& table, const std::vector<DatedAmount>& flows, std::size_t column);

// The latest of the dates a bootstrapped curve depends on, starting from 1901-01-01: the last rate
// end date of an estimated leg and the last payment date of a discounted leg.
Date SwapLastRelevantDate(GeneralSwap& swap, bool baseEstimation, bool baseDiscount, bool termEstimation,
                          bool termDiscount);

// The first of dates strictly after the settlement date, else the last; a null settlement date or
// no dates fail in the named function.
Date NextDateAfter(const std::vector<Date>& dates, const Date& settlement, const std::string& function);

// Adds a sensitivity map into another date by date, each value times a factor.
void AddSensitivities(std::map<Date, double>& into, const std::map<Date, double>& from, double factor = 1.0);

} // namespace kez
