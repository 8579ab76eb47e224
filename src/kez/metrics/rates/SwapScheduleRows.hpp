#pragma once

#include "kez/metrics/framework/CashFlowRecords.hpp"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace kez {

class VanillaSwap;
class XCurrencySwap;
class YieldCurve;

namespace metrics {

// The period rows of one leg of a vanilla swap (fixedLeg true: the fixed leg), every amount in the
// given currency. An empty leg name gives no rows; failures of the swap's queries reach the caller.
std::vector<CashflowScheduleRow> buildVanillaSwapScheduleRows(VanillaSwap& swap, bool fixedLeg,
                                                              const std::string& legName,
                                                              const std::string& currency);

// The period rows of one leg of a cross-currency swap, amounts in the report currency (the term
// leg's when reportInTerm) and in the leg's own. Empty currencies are found from the curves.
std::vector<CashflowScheduleRow> buildCrossCurrencySwapScheduleRows(const XCurrencySwap& swap, bool baseLeg,
                                                                    bool reportInTerm, const std::string& legName,
                                                                    const std::string& legCurrency,
                                                                    const std::string& reportCurrency);

// The currency of one leg from its discount, then estimation curve; when neither tells and the swap's
// FX rate is 1 (one currency), from the other leg's curves. Possibly empty.
std::string inferLegCurrency(const XCurrencySwap& swap, bool baseLeg);
std::string inferCurrencyFromCurves(const boost::shared_ptr<YieldCurve>& first,
                                    const boost::shared_ptr<YieldCurve>& second);
// The first three characters of the curve's label, else a currency from its calendar's centres.
std::string inferCurveCurrency(const boost::shared_ptr<YieldCurve>& curve);
std::string currencyFromCalendarCodes(const YieldCurve& curve);

} // namespace metrics
} // namespace kez
