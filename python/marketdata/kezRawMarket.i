// Python classes of the market-data layer.
// The raw market-data manager over a directory of daily files, and the module-directory helper.

%{
#include "marketdata/MRawMarketManager.hpp"
%}

%typemap(out) std::vector<std::string> kez::MRawMarketManager::getAvailableDates {
    const std::vector<std::string>& items = $1;
    $result = PyList_New(static_cast<Py_ssize_t>(items.size()));
    if ($result == NULL) SWIG_fail;
    for (std::size_t i = 0; i < items.size(); ++i) {
        PyObject* text = PyUnicode_FromStringAndSize(items[i].data(), static_cast<Py_ssize_t>(items[i].size()));
        if (text == NULL) {
            Py_DECREF($result);
            $result = NULL;
            SWIG_fail;
        }
        PyList_SET_ITEM($result, static_cast<Py_ssize_t>(i), text);
    }
}

%newobject kez::MRawMarketManager::getYieldCurve;
%newobject kez::MRawMarketManager::getYieldCurve2;
%newobject kez::MRawMarketManager::getSwapCurve;
%newobject kez::MRawMarketManager::getBondCurve;
%newobject kez::MRawMarketManager::getBondSpreadCurve;
%newobject kez::MRawMarketManager::getCreditCurve;
%newobject kez::MRawMarketManager::getFXForwardPointsCurve;
%newobject kez::MRawMarketManager::getFXForwardPointsCurve2;
%newobject kez::MRawMarketManager::getFXVolSurface;
%newobject kez::MRawMarketManager::getFXVolSurface2;
%newobject kez::MRawMarketManager::getForwardCurve;
%newobject kez::MRawMarketManager::getVolSurface;
%newobject kez::MRawMarketManager::getLocalVol;
%newobject kez::MRawMarketManager::getHistVol;
%newobject kez::MRawMarketManager::getHistVolFromPriceData;

// The same Python object: a second proxy that did not own the manager could outlive it.
%feature("shadow") kez::MRawMarketManager::getInstance %{
def getInstance(self):
    return self
%}

%rename(MUtils) kez::MDllPathHelper;

%feature("docstring") kez::MRawMarketManager
"Raw market data kept as one JSON file per business day in a root directory, turned into checked,
repaired and built curves for any date on file.

File names: \"KEZ_MARKET_DATA_<yyyymmdd>.json\" directly under the root (a name whose extension is in
another case, or with text between the date and \".json\", is found too). A day's file is read once
and kept (the 64 most recently used days) until setRoot.
Dates: \"YYYY-MM-DD\", \"YYYY/MM/DD\", \"YYYYMMDD\" and the library's other date forms; a date that
cannot be read raises ValueError naming it.
Missing data: a getter returns None (lastError() gives the reason when the day's file could not be
read); getPrice returns NaN.
Quality rules: \"market_data_quality.yaml\" (or \".json\") in the root; a bad rules file raises
ValueError naming the file and the key."

%feature("docstring") kez::MRawMarketManager::MRawMarketManager
"MRawMarketManager(root='')

root: the directory of the daily files. When empty, the environment variable KEZ_MD_PATH, else
RAWMD_MARKET_DATA_ROOT, is used. A relative root is joined with \"/\" to the directory of the module
(MUtils.getDLLDirectory()). A root that does not exist gives a manager with no dates."

%feature("docstring") kez::MRawMarketManager::setRoot
"setRoot(root)
A new directory (None is ''); relative texts are taken under the working directory
when they name a directory there, else under the module directory. The root, its quality rules and
the emptied caches change together: a bad rules file raises ValueError and changes nothing."

%feature("docstring") kez::MRawMarketManager::getRoot "getRoot() -> str
the root as given or completed."

%feature("docstring") kez::MRawMarketManager::getAvailableDates
"getAvailableDates() -> list of str
the dates with a daily file, \"YYYY-MM-DD\", ascending, each once."

%feature("docstring") kez::MRawMarketManager::getLatestAvailableDate
"getLatestAvailableDate() -> str
the last of getAvailableDates(), or '' when there is none."

%feature("docstring") kez::MRawMarketManager::getYieldCurve
"getYieldCurve(curve_id, date) -> MYieldCurve or None
the \"YieldCurve\" entry of the identifier (its
curve_id or one of its aliases) in the day's file, checked and repaired (tenors in maturity order,
numbers given as text read), as a zero curve; an entry deriving one side of a \"YieldCurve2\" entry
gives that side. Rates are decimals (0.03 for 3%). ZeroRates are simple zero rates on the entry's
DayCounter: DF = 1 / (1 + r t) (0.035 at 7Y Act365Fixed discounts by 0.8031, not exp(-0.245) = 0.7827);
ZeroRate() of the curve reads them back as continuous rates. The wrapper shares the built curve."

%feature("docstring") kez::MRawMarketManager::getYieldCurve2
"getYieldCurve2(curve_id, date) -> MYieldCurve2 or None
the bid/ask zero curve of the \"YieldCurve2\"
entry (BidZeroRates, AskZeroRates as decimals); the wrapper holds its own copy."

%feature("docstring") kez::MRawMarketManager::getSwapCurve
"getSwapCurve(curve_id, date) -> MSwapCurve or None
the curve bootstrapped from the \"SwapCurve\"
entry's CalibrationSet blocks (overnight rates in percent, futures prices, bills and swaps in percent
or decimals, decided per block). Built curves are kept for the process by identifier, settlement
date and entry content: an unchanged entry returns the same curve, a changed one is built afresh."

%feature("docstring") kez::MRawMarketManager::getBondCurve
"getBondCurve(curve_id, date) -> MBondCurve or None
the \"BondCurve\" entry's times to maturity (years)
with zero rates, discount factors or par yields (decimals)."

%feature("docstring") kez::MRawMarketManager::getBondSpreadCurve
"getBondSpreadCurve(curve_id, date) -> MBondSpreadCurve or None
the \"BondSpreadCurve\" entry: its benchmark_curve (a yield, swap or bond curve of the day) and its
spread_adjusted_curve (a \"BondCurve\" entry)."

%feature("docstring") kez::MRawMarketManager::getCreditCurve
"getCreditCurve(curve_id, date) -> MCreditCurve or None
hazard rates bootstrapped from the \"CreditCurve\" entry's CDS Spreads (basis points) by Tenors, its
RecoveryRate (default 0.4) and the discount curve its yield_curve names; a repeated tenor keeps its
last spread."

%feature("docstring") kez::MRawMarketManager::getFXForwardPointsCurve
"getFXForwardPointsCurve(curve_id, date) -> MFXForwardPointsCurve or None
the \"FXForwardPointsCurve\" entry: quoted points (FXSpotRate, ForwardPoints by Tenors, ScaleFactor
default 10000), one side of an \"FXForwardPointsCurve2\" entry, or the cross of the two legs it names
(Leg1, Leg2). An entry naming itself through its legs gives None."

%feature("docstring") kez::MRawMarketManager::getFXForwardPointsCurve2
"getFXForwardPointsCurve2(curve_id, date) -> MFXForwardPointsCurve2 or None
bid/ask points of the \"FXForwardPointsCurve2\" entry, quoted or crossed from two legs; a cross
without ScaleFactor takes the factor of its two currencies. The wrapper holds its own copy."

%feature("docstring") kez::MRawMarketManager::getFXVolSurface
"getFXVolSurface(curve_id, date) -> MFXVolSurface or None
the delta-quoted surface of the \"FXVolSurface\" entry (Spot, Volatilities by Tenors and
DeltaStrings) with the rate curves and forward points it names."

%feature("docstring") kez::MRawMarketManager::getFXVolSurface2
"getFXVolSurface2(curve_id, date) -> MFXVolSurface2 or None
the bid/ask surface of the \"FXVolSurface2\" entry with its \"FXForwardPointsCurve2\" and two
\"YieldCurve2\" entries. Built once per identifier and date and kept until setRoot: later calls wrap
the same surface."

%feature("docstring") kez::MRawMarketManager::getForwardCurve
"getForwardCurve(curve_id, date) -> MForwardCurve or None
the \"ForwardCurve\" entry's UnderlyingRates at its ExpiryDates (or at its Tenors)."

%feature("docstring") kez::MRawMarketManager::getVolSurface
"getVolSurface(curve_id, date) -> MVolSurface or None
the option-quote surface of the \"VolSurface\" entry (ExpiryDates, OptionTypes Call or Put in any
case, Strikes, Premiums) in its index, two-curve or futures form. When it gives None, lastError() holds the builder's
reason (its message, or \"VolSurface: \" and the error that stopped the build)."

%feature("docstring") kez::MRawMarketManager::getLocalVol
"getLocalVol(curve_id, date) -> MLocalVol or None
the local-volatility model calibrated to the \"LocalVol\" entry's option quotes (at least 10) in
its FX, index, two-curve or futures form; Model Dupire, DupireNLSF or Heston in any case. When it
gives None, lastError() holds the builder's reason (for example \"LocalVol: not enough option data (<10)!\")."

%feature("docstring") kez::MRawMarketManager::getPrice
"getPrice(instrument_code, product_type, date) -> float
the price of the instrument on the date from
the price files the day's \"price_data_index\" names (product_type '' or None tries every type in name
order); NaN when there is none. A price file named outside the root is refused (NaN, and lastError()
gives \"price file outside the market-data root: <path>\")."

%feature("docstring") kez::MRawMarketManager::getHistVol
"getHistVol(curve_id, date) -> MHistVols or None
the day's \"HistVol\" entry built as historical volatilities; None when there is none."

%feature("docstring") kez::MRawMarketManager::getHistVolFromPriceData
"getHistVolFromPriceData(product_type, instrument_code, valuation_date='', sample_num=252, model='EWMA',
return_method='LOG_RETURN', annual_factor=252.0, missing_history_mode='error') -> MHistVols or None
historical volatility of the instrument from the price files the day's \"price_data_index\" names for
the product type, over sample_num returns up to the date ('' takes the latest date on file). model
'' is CLOSE_TO_CLOSE; missing_history_mode 'use_first_available_window' takes the first window of
sample_num dates when the date lies before the instrument's history, with a note in lastError().
None with the reason in lastError() (\"MRawMarketManager: no available valuation date\",
\"MRawMarketManager: product_type or instrument_code is empty\", or the store's message)."

%feature("docstring") kez::MRawMarketManager::getHandler
"getHandler() -> handle
the manager's handle, recorded in the type registry as MRawMarketManager for as long as the manager
lives; the same handle on every call."

%feature("docstring") kez::MRawMarketManager::getInstance
"getInstance() -> MRawMarketManager
this same Python object (no second proxy that could outlive the manager)."

%feature("docstring") kez::MRawMarketManager::lastError
"lastError() -> str
why the last getter gave None or NaN when the store could tell: a day file it could not read (also
\"not a regular file: <path>\" for a FIFO or device), a price file outside the root or not a regular
file, the reason of the option-quote builders, or the ERROR line of a build that failed
(\"RawMarketDataLoader::<builder>: <reason>\"); '' otherwise."

%feature("docstring") kez::MDllPathHelper "Module utilities: static methods only (MUtils.getDLLDirectory())."
%feature("docstring") kez::MDllPathHelper::MDllPathHelper
"MUtils(): an instance with nothing of its own; call the static methods on the class."
%feature("docstring") kez::MDllPathHelper::getDLLDirectory
"MUtils.getDLLDirectory() -> str
the directory of the module's shared library, without a trailing
separator ('' when it cannot be found)."

%include "marketdata/MRawMarketManager.hpp"
%include "marketdata/kezLiveMarket.i"
