// The live market-data store (one snapshot patched in place, its handed-out objects kept bound to it)
// and the plain snapshot reader.

%{
#include "marketdata/MLiveMarketDataStore.hpp"
%}
%typemap(out) std::vector<std::string> kez::MLiveMarketDataStore::getLastPatchCurveIds {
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
%typemap(out) std::vector<std::string> kez::MLiveMarketDataStore::getLastUpdateImpactUpdatedSections {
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
%typemap(out) std::vector<std::string> kez::MLiveMarketDataStore::getLastUpdateImpactUpdatedIds {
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
%typemap(out) std::vector<std::string> kez::MLiveMarketDataStore::getLastUpdateImpactAffectedSections {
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
%typemap(out) std::vector<std::string> kez::MLiveMarketDataStore::getLastUpdateImpactAffectedIds {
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
// The live store owns the objects its getters return; each Python reference keeps the store alive.
%pythonappend kez::MLiveMarketDataStore::getYieldCurve %{
    if val is not None:
        val._kez_store = self
%}
%pythonappend kez::MLiveMarketDataStore::getYieldCurve2 %{
    if val is not None:
        val._kez_store = self
%}
%pythonappend kez::MLiveMarketDataStore::getSwapCurve %{
    if val is not None:
        val._kez_store = self
%}
%pythonappend kez::MLiveMarketDataStore::getBondCurve %{
    if val is not None:
        val._kez_store = self
%}
%pythonappend kez::MLiveMarketDataStore::getCreditCurve %{
    if val is not None:
        val._kez_store = self
%}
%pythonappend kez::MLiveMarketDataStore::getBondSpreadCurve %{
    if val is not None:
        val._kez_store = self
%}
%pythonappend kez::MLiveMarketDataStore::getFXForwardPointsCurve %{
    if val is not None:
        val._kez_store = self
%}
%pythonappend kez::MLiveMarketDataStore::getFXForwardPointsCurve2 %{
    if val is not None:
        val._kez_store = self
%}
%pythonappend kez::MLiveMarketDataStore::getForwardCurve %{
    if val is not None:
        val._kez_store = self
%}
%pythonappend kez::MLiveMarketDataStore::getVolSurface %{
    if val is not None:
        val._kez_store = self
%}
%pythonappend kez::MLiveMarketDataStore::getFXVolSurface %{
    if val is not None:
        val._kez_store = self
%}
%pythonappend kez::MLiveMarketDataStore::getFXVolSurface2 %{
    if val is not None:
        val._kez_store = self
%}
%pythonappend kez::MLiveMarketDataStore::getLocalVol %{
    if val is not None:
        val._kez_store = self
%}
%pythonappend kez::MLiveMarketDataStore::getHistVol %{
    if val is not None:
        val._kez_store = self
%}
%newobject kez::MMarketDataJsonReader::getYieldCurve;
%newobject kez::MMarketDataJsonReader::getYieldCurve2;
%newobject kez::MMarketDataJsonReader::getSwapCurve;
%newobject kez::MMarketDataJsonReader::getBondCurve;
%newobject kez::MMarketDataJsonReader::getCreditCurve;
%newobject kez::MMarketDataJsonReader::getBondSpreadCurve;
%newobject kez::MMarketDataJsonReader::getFXForwardPointsCurve;
%newobject kez::MMarketDataJsonReader::getFXForwardPointsCurve2;
%newobject kez::MMarketDataJsonReader::getForwardCurve;
%newobject kez::MMarketDataJsonReader::getVolSurface;
%newobject kez::MMarketDataJsonReader::getFXVolSurface;
%newobject kez::MMarketDataJsonReader::getFXVolSurface2;
%newobject kez::MMarketDataJsonReader::getLocalVol;
%newobject kez::MMarketDataJsonReader::getHistVol;
%newobject kez::MLiveMarketDataStore::getHistVolFromPriceData;
%newobject kez::MMarketDataJsonReader::getHistVolFromPriceData;

%feature("docstring") kez::MLiveMarketDataStore
"One market-data snapshot kept in memory and patched as quotes arrive.

loadSnapshot(path) reads a snapshot file (the layout of a daily raw file: one JSON object with a
section per kind, such as \"YieldCurve\": [entries], each entry named by \"curve_id\" and optionally
\"aliases\", \"alias\" or \"synonyms\", plus \"price_data_index\" and \"valuation_date\").

Patches (applyUpdate(path), applyUpdateFromString(text)) are JSON objects of the same layout:
- a section member (\"YieldCurve\", \"SwapCurve\", ...) holds an array of entries; an entry whose
  \"curve_id\" names a snapshot entry (its curve_id or one of its aliases) replaces it whole, any
  other entry is appended; entries are never removed;
- the reserved keys \"valuation_date\", \"asof\", \"version\", \"update_mode\", \"schema\" and
  \"_metadata\" replace the snapshot's values and select nothing;
- any other member (\"price_data_index\", ...) replaces the snapshot's member whole.

A failed load or patch returns False, sets lastError() and changes nothing else: the previous
snapshot stays served, objects stay bound, and the impact lists and patch ids keep the last
success's values.

Objects: every getter returns the one store-owned object of its identifier and kind (two calls give
the same object). After a successful load every handed-out object is rebound to the new snapshot;
after a successful patch the objects of updated and affected entries (and of identifiers that now
name another entry) are rebound, so a Python reference prices with the patched data. An identifier
that left the snapshot keeps its object bound to the old data, silently: nothing marks such an
object stale, so ask the getter again after a patch rather than keep the reference. Getters return None before a load,
for an identifier the snapshot does not hold, and for an entry that cannot be built."

%feature("docstring") kez::MLiveMarketDataStore::loadSnapshot
"loadSnapshot(json_file_path) -> bool
reads, checks and indexes the file (at most 512 MiB, strict JSON: no comments, no duplicate keys,
no NaN, nesting at most 64, one non-empty object). None gives False with \"json_file_path is null\";
a FIFO, device or folder gives False with \"not a regular file: <path>\" in lastError()."

%feature("docstring") kez::MLiveMarketDataStore::applyUpdate
"applyUpdate(patch_json_file_path) -> bool
merges the patch file into the snapshot (see the class). None gives False with
\"patch_json_file_path is null\"."

%feature("docstring") kez::MLiveMarketDataStore::applyUpdateFromString
"applyUpdateFromString(patch_json_utf8) -> bool
merges a patch given as JSON text. A patch that is not a JSON object fails with
\"MarketDataSnapshotStore::applyUpdate: ...\". None gives False with \"patch_json_utf8 is null\"."

%feature("docstring") kez::MLiveMarketDataStore::lastError
"lastError() -> str
why the last load, patch or getHistVolFromPriceData failed ('' after a success; a successful
getHistVolFromPriceData may leave a note on rows merged by date)."

%feature("docstring") kez::MLiveMarketDataStore::getLastPatchCurveIds
"getLastPatchCurveIds() -> list of str
the curve_id texts of the last successful patch, each once."

%feature("docstring") kez::MLiveMarketDataStore::getLastUpdateImpactUpdatedSections
"getLastUpdateImpactUpdatedSections() -> list of str
the section (kind) of each entry the last successful patch wrote; position i goes with
getLastUpdateImpactUpdatedIds()[i]. Empty after a load."

%feature("docstring") kez::MLiveMarketDataStore::getLastUpdateImpactAffectedSections
"getLastUpdateImpactAffectedSections() -> list of str
the section of each entry that takes a written entry as an input, directly or through other
entries (ordered by section, then identifier); position i goes with
getLastUpdateImpactAffectedIds()[i]."

%feature("docstring") kez::MLiveMarketDataStore::getHistVolFromPriceData
"getHistVolFromPriceData(product_type, instrument_code, valuation_date='', sample_num=252,
model='EWMA', return_method='LOG_RETURN', annual_factor=252.0, missing_history_mode='error')
-> MHistVols or None
historical volatility of the instrument from the price file the snapshot's \"price_data_index\"
names for product_type (a file under the snapshot's directory), with the rows dated on or before
valuation_date (YYYYMMDD, YYYY-MM-DD or YYYY/MM/DD; '' or unreadable: the snapshot's
\"valuation_date\"), one row per date (the last one in the file), the last sample_num of them.
Prices that are missing, 'n/a', 'nan' or 'inf' are skipped. A new object the caller owns, never
cached; None with lastError() on failure (for example fewer than 3 prices)."

%feature("docstring") kez::MLiveMarketDataStore::getHandler
"getHandler() -> int
the opaque address of the store; no other call of the module takes it back."

%feature("docstring") kez::MMarketDataJsonReader
"Reads one snapshot file and builds objects from it on request; every getter call returns a new
object the caller owns (None when the snapshot does not hold the identifier, when the entry cannot
be built, and before a successful load). A failed load keeps the previously loaded snapshot."

%feature("docstring") kez::MMarketDataJsonReader::loadFromFile
"loadFromFile(json_file_path) -> bool
as MLiveMarketDataStore.loadSnapshot; objects returned before keep the data they were built with."

%feature("docstring") kez::MMarketDataJsonReader::getHistVolFromPriceData
"getHistVolFromPriceData(product_type, instrument_code, valuation_date='', sample_num=252,
model='EWMA', return_method='LOG_RETURN', annual_factor=252.0, missing_history_mode='error')
-> MHistVols or None
as MLiveMarketDataStore.getHistVolFromPriceData."

%feature("docstring") kez::MLiveMarketDataStore::getYieldCurve
"getYieldCurve(id) -> MYieldCurve or None
a zero curve (or the curve implied by FX forward points and another curve), from the \"YieldCurve\" entry whose curve_id or alias is id. The store owns the object: every
call returns the same one, rebound to the entry as built now, and patches rebind it. None before a
load, for None or an id the snapshot does not hold, and when the entry cannot be built."

%feature("docstring") kez::MMarketDataJsonReader::getYieldCurve
"getYieldCurve(id) -> MYieldCurve or None
a zero curve (or the curve implied by FX forward points and another curve), from the \"YieldCurve\" entry whose curve_id or alias is id, as a new object the caller owns.
None before a load, for None or an id the snapshot does not hold, and when the entry cannot be
built."
%feature("docstring") kez::MLiveMarketDataStore::getYieldCurve2
"getYieldCurve2(id) -> MYieldCurve2 or None
the bid/ask zero curve; the object holds its own copy, from the \"YieldCurve2\" entry whose curve_id or alias is id. The store owns the object: every
call returns the same one, rebound to the entry as built now, and patches rebind it. None before a
load, for None or an id the snapshot does not hold, and when the entry cannot be built."

%feature("docstring") kez::MMarketDataJsonReader::getYieldCurve2
"getYieldCurve2(id) -> MYieldCurve2 or None
the bid/ask zero curve; the object holds its own copy, from the \"YieldCurve2\" entry whose curve_id or alias is id, as a new object the caller owns.
None before a load, for None or an id the snapshot does not hold, and when the entry cannot be
built."
%feature("docstring") kez::MLiveMarketDataStore::getSwapCurve
"getSwapCurve(id) -> MSwapCurve or None
the curve bootstrapped from the entry's CalibrationSet blocks, from the \"SwapCurve\" entry whose curve_id or alias is id. The store owns the object: every
call returns the same one, rebound to the entry as built now, and patches rebind it. None before a
load, for None or an id the snapshot does not hold, and when the entry cannot be built."

%feature("docstring") kez::MMarketDataJsonReader::getSwapCurve
"getSwapCurve(id) -> MSwapCurve or None
the curve bootstrapped from the entry's CalibrationSet blocks, from the \"SwapCurve\" entry whose curve_id or alias is id, as a new object the caller owns.
None before a load, for None or an id the snapshot does not hold, and when the entry cannot be
built."
%feature("docstring") kez::MLiveMarketDataStore::getBondCurve
"getBondCurve(id) -> MBondCurve or None
the bond curve from times with zero rates, discount factors or par yields, from the \"BondCurve\" entry whose curve_id or alias is id. The store owns the object: every
call returns the same one, rebound to the entry as built now, and patches rebind it. None before a
load, for None or an id the snapshot does not hold, and when the entry cannot be built."

%feature("docstring") kez::MMarketDataJsonReader::getBondCurve
"getBondCurve(id) -> MBondCurve or None
the bond curve from times with zero rates, discount factors or par yields, from the \"BondCurve\" entry whose curve_id or alias is id, as a new object the caller owns.
None before a load, for None or an id the snapshot does not hold, and when the entry cannot be
built."
%feature("docstring") kez::MLiveMarketDataStore::getCreditCurve
"getCreditCurve(id) -> MCreditCurve or None
hazard rates bootstrapped from CDS spreads over the discount curve the entry names, from the \"CreditCurve\" entry whose curve_id or alias is id. The store owns the object: every
call returns the same one, rebound to the entry as built now, and patches rebind it. None before a
load, for None or an id the snapshot does not hold, and when the entry cannot be built."

%feature("docstring") kez::MMarketDataJsonReader::getCreditCurve
"getCreditCurve(id) -> MCreditCurve or None
hazard rates bootstrapped from CDS spreads over the discount curve the entry names, from the \"CreditCurve\" entry whose curve_id or alias is id, as a new object the caller owns.
None before a load, for None or an id the snapshot does not hold, and when the entry cannot be
built."
%feature("docstring") kez::MLiveMarketDataStore::getBondSpreadCurve
"getBondSpreadCurve(id) -> MBondSpreadCurve or None
the spread curve over its benchmark and spread-adjusted curves, from the \"BondSpreadCurve\" entry whose curve_id or alias is id. The store owns the object: every
call returns the same one, rebound to the entry as built now, and patches rebind it. None before a
load, for None or an id the snapshot does not hold, and when the entry cannot be built."

%feature("docstring") kez::MMarketDataJsonReader::getBondSpreadCurve
"getBondSpreadCurve(id) -> MBondSpreadCurve or None
the spread curve over its benchmark and spread-adjusted curves, from the \"BondSpreadCurve\" entry whose curve_id or alias is id, as a new object the caller owns.
None before a load, for None or an id the snapshot does not hold, and when the entry cannot be
built."
%feature("docstring") kez::MLiveMarketDataStore::getFXForwardPointsCurve
"getFXForwardPointsCurve(id) -> MFXForwardPointsCurve or None
quoted, derived or crossed FX forward points, from the \"FXForwardPointsCurve\" entry whose curve_id or alias is id. The store owns the object: every
call returns the same one, rebound to the entry as built now, and patches rebind it. None before a
load, for None or an id the snapshot does not hold, and when the entry cannot be built."

%feature("docstring") kez::MMarketDataJsonReader::getFXForwardPointsCurve
"getFXForwardPointsCurve(id) -> MFXForwardPointsCurve or None
quoted, derived or crossed FX forward points, from the \"FXForwardPointsCurve\" entry whose curve_id or alias is id, as a new object the caller owns.
None before a load, for None or an id the snapshot does not hold, and when the entry cannot be
built."
%feature("docstring") kez::MLiveMarketDataStore::getFXForwardPointsCurve2
"getFXForwardPointsCurve2(id) -> MFXForwardPointsCurve2 or None
bid/ask FX forward points; the object holds its own copy, from the \"FXForwardPointsCurve2\" entry whose curve_id or alias is id. The store owns the object: every
call returns the same one, rebound to the entry as built now, and patches rebind it. None before a
load, for None or an id the snapshot does not hold, and when the entry cannot be built."

%feature("docstring") kez::MMarketDataJsonReader::getFXForwardPointsCurve2
"getFXForwardPointsCurve2(id) -> MFXForwardPointsCurve2 or None
bid/ask FX forward points; the object holds its own copy, from the \"FXForwardPointsCurve2\" entry whose curve_id or alias is id, as a new object the caller owns.
None before a load, for None or an id the snapshot does not hold, and when the entry cannot be
built."
%feature("docstring") kez::MLiveMarketDataStore::getForwardCurve
"getForwardCurve(id) -> MForwardCurve or None
the equity or commodity forward curve, from the \"ForwardCurve\" entry whose curve_id or alias is id. The store owns the object: every
call returns the same one, rebound to the entry as built now, and patches rebind it. None before a
load, for None or an id the snapshot does not hold, and when the entry cannot be built."

%feature("docstring") kez::MMarketDataJsonReader::getForwardCurve
"getForwardCurve(id) -> MForwardCurve or None
the equity or commodity forward curve, from the \"ForwardCurve\" entry whose curve_id or alias is id, as a new object the caller owns.
None before a load, for None or an id the snapshot does not hold, and when the entry cannot be
built."
%feature("docstring") kez::MLiveMarketDataStore::getVolSurface
"getVolSurface(id) -> MVolSurface or None
the option-quote volatility surface, from the \"VolSurface\" entry whose curve_id or alias is id. The store owns the object: every
call returns the same one, rebound to the entry as built now, and patches rebind it. None before a
load, for None or an id the snapshot does not hold, and when the entry cannot be built."

%feature("docstring") kez::MMarketDataJsonReader::getVolSurface
"getVolSurface(id) -> MVolSurface or None
the option-quote volatility surface, from the \"VolSurface\" entry whose curve_id or alias is id, as a new object the caller owns.
None before a load, for None or an id the snapshot does not hold, and when the entry cannot be
built."
%feature("docstring") kez::MLiveMarketDataStore::getFXVolSurface
"getFXVolSurface(id) -> MFXVolSurface or None
the delta-quoted FX volatility surface with the curves it names, from the \"FXVolSurface\" entry whose curve_id or alias is id. The store owns the object: every
call returns the same one, rebound to the entry as built now, and patches rebind it. None before a
load, for None or an id the snapshot does not hold, and when the entry cannot be built."

%feature("docstring") kez::MMarketDataJsonReader::getFXVolSurface
"getFXVolSurface(id) -> MFXVolSurface or None
the delta-quoted FX volatility surface with the curves it names, from the \"FXVolSurface\" entry whose curve_id or alias is id, as a new object the caller owns.
None before a load, for None or an id the snapshot does not hold, and when the entry cannot be
built."
%feature("docstring") kez::MLiveMarketDataStore::getFXVolSurface2
"getFXVolSurface2(id) -> MFXVolSurface2 or None
the bid/ask FX volatility surface (built once per snapshot), from the \"FXVolSurface2\" entry whose curve_id or alias is id. The store owns the object: every
call returns the same one, rebound to the entry as built now, and patches rebind it. None before a
load, for None or an id the snapshot does not hold, and when the entry cannot be built."

%feature("docstring") kez::MMarketDataJsonReader::getFXVolSurface2
"getFXVolSurface2(id) -> MFXVolSurface2 or None
the bid/ask FX volatility surface (built once per snapshot), from the \"FXVolSurface2\" entry whose curve_id or alias is id, as a new object the caller owns.
None before a load, for None or an id the snapshot does not hold, and when the entry cannot be
built."
%feature("docstring") kez::MLiveMarketDataStore::getLocalVol
"getLocalVol(id) -> MLocalVol or None
the local-volatility model calibrated to the entry's option quotes, from the \"LocalVol\" entry whose curve_id or alias is id. The store owns the object: every
call returns the same one, rebound to the entry as built now, and patches rebind it. None before a
load, for None or an id the snapshot does not hold, and when the entry cannot be built."

%feature("docstring") kez::MMarketDataJsonReader::getLocalVol
"getLocalVol(id) -> MLocalVol or None
the local-volatility model calibrated to the entry's option quotes, from the \"LocalVol\" entry whose curve_id or alias is id, as a new object the caller owns.
None before a load, for None or an id the snapshot does not hold, and when the entry cannot be
built."
%feature("docstring") kez::MLiveMarketDataStore::getHistVol
"getHistVol(id) -> MHistVols or None
the historical volatility of the entry's instrument from its price file, from the \"HistVol\" entry whose curve_id or alias is id. The store owns the object: every
call returns the same one, rebound to the entry as built now, and patches rebind it. None before a
load, for None or an id the snapshot does not hold, and when the entry cannot be built."

%feature("docstring") kez::MMarketDataJsonReader::getHistVol
"getHistVol(id) -> MHistVols or None
the historical volatility of the entry's instrument from its price file, from the \"HistVol\" entry whose curve_id or alias is id, as a new object the caller owns.
None before a load, for None or an id the snapshot does not hold, and when the entry cannot be
built."

%feature("docstring") kez::MLiveMarketDataStore::MLiveMarketDataStore
"MLiveMarketDataStore(): an empty store; load a snapshot with loadSnapshot."

%feature("docstring") kez::MLiveMarketDataStore::isLoaded
"isLoaded() -> bool
True once a snapshot was loaded; a later failed load or patch leaves it loaded."

%feature("docstring") kez::MLiveMarketDataStore::getLastUpdateImpactUpdatedIds
"getLastUpdateImpactUpdatedIds() -> list of str
the curve_id of each entry the last successful patch wrote, in the patch's order (each section and
curve_id once)."

%feature("docstring") kez::MLiveMarketDataStore::getLastUpdateImpactAffectedIds
"getLastUpdateImpactAffectedIds() -> list of str
the curve_id of each entry that depends on a written one and was not written itself."

%feature("docstring") kez::MLiveMarketDataStore::getLastRefreshCount
"getLastRefreshCount() -> int
how many handed-out objects the last successful load or patch rebound."

%feature("docstring") kez::MMarketDataJsonReader::MMarketDataJsonReader
"MMarketDataJsonReader(): an empty reader; load a snapshot with loadFromFile."

%feature("docstring") kez::MMarketDataJsonReader::lastError
"lastError() -> str
why the last load or getHistVolFromPriceData failed ('' after a successful load)."

%feature("docstring") kez::MMarketDataJsonReader::isLoaded
"isLoaded() -> bool
True once a snapshot was loaded; a later failed load keeps the previous one."

%feature("docstring") kez::MMarketDataJsonReader::getHandler
"getHandler() -> int
the opaque address of the reader; no other call of the module takes it back."

%include "marketdata/MLiveMarketDataStore.hpp"
