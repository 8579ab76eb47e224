// The trade historical-simulation VaR over the raw market-data files.

%{
#include "metrics/risk/MTradeHistoricalVaR.hpp"
%}

// The result record is wrapped with the module class (MKez.hpp), after this file.
namespace kez {
struct MTradeHistoricalVaRResult;
}

%newobject kez::MTradeHistoricalVaR::calculate;
%newobject kez::MTradeHistoricalVaR::calculateWithDate;

// The VaR object reads the manager on every calculation: its proxy keeps the manager's alive.
%pythonappend kez::MTradeHistoricalVaR::MTradeHistoricalVaR %{
    self._kept_manager = manager
%}

%feature("docstring") kez::MTradeHistoricalVaR
"MTradeHistoricalVaR(manager): historical-simulation VaR and ES of one position from the daily raw
market-data files of an MRawMarketManager (None is allowed; calculate then reports the error).
Defaults: lookback 250 change records, delta horizon 1 day, calendar 'CNY', levels [0.95, 0.99] (decimals),
horizons ['1D'], no audit output.
Which horizon the figures are for: the VaR and ES are those of the changes over the delta horizon
(setDeltaHorizonDays, 1 business day by default) whatever the horizon texts say. Every horizon in
setHorizons receives the same figures (a '10D' entry holds the 1-day VaR unless the delta horizon is
10); nothing is scaled by the square root of time. The result's diagnostic names the delta horizon
('delta_horizon=1D: ...').";

%feature("docstring") kez::MTradeHistoricalVaR::MTradeHistoricalVaR
"MTradeHistoricalVaR(manager)

manager: the MRawMarketManager whose root holds the day files and price histories, or None. The
object keeps the manager alive; settings start at their defaults.";
%feature("docstring") kez::MTradeHistoricalVaR::setLookbackDays
"setLookbackDays(days)

days: the number of most recent historical change records used; 0 or less uses none.";
%feature("docstring") kez::MTradeHistoricalVaR::setDeltaHorizonDays
"setDeltaHorizonDays(days)

days: the distance in business days between the two dates of each change (at least 1).";
%feature("docstring") kez::MTradeHistoricalVaR::getLookbackDays
"getLookbackDays() -> int

The number of change records used (default 250).";
%feature("docstring") kez::MTradeHistoricalVaR::getDeltaHorizonDays
"getDeltaHorizonDays() -> int

The business days between the two dates of each change (default 1).";
%feature("docstring") kez::MTradeHistoricalVaR::getCalendarCode
"getCalendarCode() -> str

The calendar whose business days the histories keep (default 'CNY').";
%feature("docstring") kez::MTradeHistoricalVaR::getAuditOutputDir
"getAuditOutputDir() -> str

The directory of the audit report files; '' writes none.";
%feature("docstring") kez::MTradeHistoricalVaR::getAuditReportId
"getAuditReportId() -> str

The first part of the report file names; '' means one made from the date and the time.";
%feature("docstring") kez::MTradeHistoricalVaR::getConfidenceLevels
"getConfidenceLevels() -> list of float

The VaR levels as decimals (default [0.95, 0.99]).";
%feature("docstring") kez::MTradeHistoricalVaR::getHorizons
"getHorizons() -> list of str

The horizon texts under which the figures are filed (default ['1D']).";
%feature("docstring") kez::MTradeHistoricalVaR::setCalendarCode
"setCalendarCode(code): the calendar whose business days the histories keep; None leaves it unchanged.";
%feature("docstring") kez::MTradeHistoricalVaR::setAuditOutputDir
"setAuditOutputDir(directory): when not empty, each calculation also writes the Markdown report, the
JSON summary and the scenario P&L table there, with the figures of every horizon (each the same
delta-horizon figure, and each report row says so: it is not scaled to the horizon); the figures are the
same as without it. Report ranks count from 1 (the largest loss is number 1). None leaves it unchanged.";
%feature("docstring") kez::MTradeHistoricalVaR::setAuditReportId
"setAuditReportId(id): the first part of the report file names; '' means 'HSVARA_<date>_<milliseconds>'.
An id holding '/', '\\\\', '..' or a control character raises ValueError; None leaves it unchanged.";
%feature("docstring") kez::MTradeHistoricalVaR::setConfidenceLevels
"setConfidenceLevels(json): a JSON array of levels as decimals, e.g. '[0.95, 0.99]'; reading stops at
the first element that is not a number; nothing read (bad JSON, no array) gives [0.95, 0.99]. Each level
follows the one confidence rule: a level in (0, 1] is used as given (1 is the largest loss), anything
else (99 meant as 99 %, 1.5, 0, negatives) raises ValueError naming `confidence` and keeps the levels.";
%feature("docstring") kez::MTradeHistoricalVaR::setHorizons
"setHorizons(json): a JSON array of horizon texts, e.g. '[\"1D\", \"10D\"]'; nothing read gives ['1D'].
The texts only label the figures: each horizon holds the VaR and ES of the delta-horizon changes
(setDeltaHorizonDays, 1 business day by default), so '1D' and '10D' hold equal figures. For a 10-day
figure set the delta horizon to 10. var_95_1d and the other three fields come from the '1D' entry only.";
%feature("docstring") kez::MTradeHistoricalVaR::calculate
"calculate(instrument) -> MTradeHistoricalVaRResult

calculateWithDate(instrument, ''): the calculation on the manager's latest date.";
%feature("docstring") kez::MTradeHistoricalVaR::calculateWithDate
"calculateWithDate(instrument, date) -> MTradeHistoricalVaRResult

instrument: the position (an adapter implementing IUnifiedRepricing). date: 'YYYY-MM-DD', or None or ''
for the manager's latest date. Reprices the position under the base day and under each retained
historical change; VaR at level c is the ceil(n c)-th smallest loss (not below 0), ES the mean of the
losses from it up. Failures inside the calculation do not raise: they arrive in the record's error.
A base value that cannot be computed (reprice of the base day raises or is not finite) ends the
calculation: error 'Base repricing failed: <reason>' and NaN figures.";
%feature("docstring") kez::MTradeHistoricalVaR::disposeResult
"disposeResult(result): does nothing; a result is released with its Python object. Kept for callers
that release results explicitly.";

%include "metrics/risk/MTradeHistoricalVaR.hpp"
