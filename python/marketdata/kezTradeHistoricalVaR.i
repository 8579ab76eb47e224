// The trade historical-simulation VaR over the raw market-data files.

%{
#include "MTradeHistoricalVaR.hpp"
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
horizons ['1D'] (texts; every horizon receives the same figures, the distance of the changes is the
delta horizon), no audit output.";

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
"setAuditOutputDir(directory): when not empty, each calculation writes the Markdown report, the JSON
summary and the scenario P&L table there (first horizon only); None leaves it unchanged.";
%feature("docstring") kez::MTradeHistoricalVaR::setAuditReportId
"setAuditReportId(id): the first part of the report file names; '' means 'HSVARA_<date>_<milliseconds>'.
An id holding '/', '\\\\', '..' or a control character raises ValueError; None leaves it unchanged.";
%feature("docstring") kez::MTradeHistoricalVaR::setConfidenceLevels
"setConfidenceLevels(json): a JSON array of levels as decimals, e.g. '[0.95, 0.99]'; reading stops at
the first element that is not a number; nothing read (bad JSON, no array) gives [0.95, 0.99].";
%feature("docstring") kez::MTradeHistoricalVaR::setHorizons
"setHorizons(json): a JSON array of horizon texts, e.g. '[\"1D\", \"10D\"]'; nothing read gives ['1D'].";
%feature("docstring") kez::MTradeHistoricalVaR::calculate
"calculate(instrument) -> MTradeHistoricalVaRResult

calculateWithDate(instrument, ''): the calculation on the manager's latest date.";
%feature("docstring") kez::MTradeHistoricalVaR::calculateWithDate
"calculateWithDate(instrument, date) -> MTradeHistoricalVaRResult

instrument: the position (an adapter implementing IUnifiedRepricing). date: 'YYYY-MM-DD', or None or ''
for the manager's latest date. Reprices the position under the base day and under each retained
historical change; VaR at level c is the ceil(n c)-th smallest loss (not below 0), ES the mean of the
losses from it up. Failures inside the calculation do not raise: they arrive in the record's error.";
%feature("docstring") kez::MTradeHistoricalVaR::disposeResult
"disposeResult(result): does nothing; a result is released with its Python object. Kept for callers
that release results explicitly.";

%include "MTradeHistoricalVaR.hpp"
