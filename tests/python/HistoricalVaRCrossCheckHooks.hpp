#pragma once

// Cross-check hooks of the trade historical VaR and the snapshot converter: a zero-coupon position
// repriced over a raw market-data root, and the converter's credit curve of a snapshot.

#include <string>
#include <vector>

// The historical VaR of `notional` paid on `paymentDate` ("YYYY-MM-DD"), discounted on the scenario
// curve `curveId`. With an audit directory, the report files go there under `reportId`. Returns
// {"error", "num_scenarios", "diagnostic", "var_95_1d", "es_95_1d", "var_99_1d", "es_99_1d"}.
std::string histVarZeroBondRun(const std::string& root, const std::string& valuationDate, const std::string& curveId,
                               const std::string& paymentDate, double notional, int lookbackDays,
                               const std::string& calendarCode, const std::string& auditDir,
                               const std::string& reportId);

// The default probabilities to the given dates of the converter's credit curve `creditId` of a
// snapshot given as {"valuation_date", "yield_curves": {...}, "credit_curves": {...}}, as
// {"built", "error" (the converter's last error text), "pd": [...]}.
std::string histVarConverterDefaultProbabilities(const std::string& snapshotJson, const std::string& creditId,
                                                 const std::vector<std::string>& dates);
