// Rate conventions and the vanilla-swap curve-input builder.

%include "swaps/kezSwapsDocs.i"

%{
#include "swaps/MSwaps.hpp"
%}

%include "swaps/MSwaps.hpp"

// The vanilla swap.
%{
#include "swaps/MVanillaSwap.hpp"
%}
%feature("shadow") kez::MVanillaSwap::getInstance %{
def getInstance(self):
    return self
%}
%newobject kez::MVanillaSwap::Clone;
%feature("docstring") kez::MVanillaSwap::Clone
"A new swap on the same terms from the first to the
second date, owned by the returned object.";
%feature("docstring") kez::MVanillaSwap::FrtbFxDelta
"The swap's NPV times the factor (the FX rate to the reporting currency).";
%include "swaps/MVanillaSwap.hpp"

// The historical-rates table the past-fixing setters take.
%{
#include "swaps/MHistoricalRates.hpp"
%}
%ignore kez::HistoricalRatesTable;
%feature("docstring") kez::MHistoricalRates
"MHistoricalRates(dates, rates): a table of past rates by date for the swaps' past-fixing setters
(SetPastFixingsBaseLeg / SetPastFixingsTermLeg take the object or its getHandler() handle and copy
the table). dates: a JSON array of date texts or a comma-separated list (unreadable pieces are left
out); rates: a JSON array of numbers (decimals, 0.02 for 2%) or a comma-separated list (each piece
read up to its first character that is no part of a number). The i-th date goes with the i-th rate;
the surplus of the longer list is dropped; a date given twice keeps its later rate. Either None
gives an empty table.";
%feature("docstring") kez::MHistoricalRates::MHistoricalRates
"Builds the table from the dates text and the rates text (JSON arrays or comma-separated lists;
see the class help). A JSON text that is no array raises RuntimeError; the list forms leave
unreadable pieces out.";
%feature("docstring") kez::MHistoricalRates::toString
"The table as {\"YYYY-MM-DD\":rate,...} in date order, rates with six significant digits (%g).";
%feature("docstring") kez::MHistoricalRates::getHandler
"The table's handle, for the past-fixing setters.";
%include "swaps/MHistoricalRates.hpp"

// Basis and cross-currency swaps.
%include "swaps/kezXccy.i"
