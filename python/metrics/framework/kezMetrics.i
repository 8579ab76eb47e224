// Python classes of the risk-metric layer: the metric and product-type vocabulary, the result,
// cash-flow, scenario, trade-state and attribution records, the adapter interfaces and the unified
// attribution summary. The families' adapters follow in their own folders (kez.i includes them).

%{
#include "kez/metrics/framework/AttributionRecords.hpp"
#include "kez/metrics/framework/CashFlowRecords.hpp"
#include "kez/metrics/framework/FutureInstrument.hpp"
#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/framework/AdapterIds.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSink.hpp"
#include "kez/metrics/framework/MetricResult.hpp"
#include "kez/metrics/framework/MetricTypes.hpp"
#include "kez/metrics/framework/OptionInstrument.hpp"
#include "kez/metrics/framework/Repriceable.hpp"
#include "kez/metrics/framework/TradeState.hpp"
#include "kez/metrics/framework/TypeMismatchException.hpp"
#include "kez/metrics/framework/UnifiedAttributionCalculator.hpp"
#include "kez/metrics/framework/RateAttributionHelpers.hpp"
#include "kez/metrics/framework/AssetMultiDimensionalInfo.hpp"
#include "metrics/framework/MetricsScenarioAccess.hpp"
#include "metrics/framework/RecordStorage.hpp"

#include <memory>

#include <structmember.h>

// The risk layer's key-rate durations, a method of every rate position in Python (kezRiskRules.i):
// SWIG writes a class's extensions where it wraps the class, here.
namespace kez {
namespace metrics {
std::vector<MetricResult> calculateKeyRateDurationMetrics(const RateInstrument* instrument, double bump);
} // namespace metrics
} // namespace kez
%}

%include "std_vector.i"
%include "std_map.i"
%include "stdint.i"

// The module's own map of texts to numbers is declared once more at the end of kez.i; the second
// declaration names the same class.
%warnfilter(302) std::map<std::string, double>;
// Fields of these types are assigned from plain dicts and lists.
%naturalvar std::map<std::string, double>;
%naturalvar std::map<std::string, std::string>;
%naturalvar std::vector<std::string>;
%naturalvar std::vector<double>;
%template(StringDoubleMap) std::map<std::string, double>;

// Plain records: every field is an attribute; the values are copied in and out.
%feature("docstring") kez::metrics::BucketSpec
"BucketSpec() or BucketSpec(bucket_schema, bucket_type, bucket_value): the bucket of a metric value.
bucket_schema: 'TOTAL' (default), 'BY_TENOR', 'BY_EXPIRY', 'BY_HORIZON', 'BY_COMPONENT', ...;
bucket_type: 'TENOR', 'HORIZON', 'COMPONENT', 'PRICE_TYPE', 'SUB_METRIC' or ''; bucket_value: the label.
isTotal(): schema exactly 'TOTAL' and no label. toId(): 'TOTAL' without a label, else
'<schema or TOTAL>:<type>:<label>'.";
%feature("docstring") kez::metrics::BumpSpec
"BumpSpec() or BumpSpec(bump_target, bump_method, bump_unit, bump_size): the bump behind a sensitivity.
isEmpty(): no target or a size of exactly 0. toId(): '' when empty, else
'<target>:<method>:<unit>:<size with six decimals>' ('RATE:ABSOLUTE:BP:0.000100').";
%feature("docstring") kez::metrics::MetricResult
"MetricResult() or MetricResult(metric, value, currency, unit_code): one risk figure.
metric_ (metric_id its integer): a Metric_* code (0..257): the constants are kez.Metric_* (kez.Metric_DV01),
kez.getMetricName(code) gives the name, and metric_name holds it. unit_code: a UnitCode_* code
(constants kez.UnitCode_*: 0 CCY, 1 CCY_PER_BP, 2 CCY_PER_BP2, 3 CCY_PER_PCT, 4 CCY_PER_DAY, 5 YEAR,
6 YEAR_PER_BP, 7 PCT, 8 BP, 9 PROB, 10 COUNT (a quantity of units, lots, contracts or face), 11 CCY_PER_PCT_BP
(the change of a per-1 % figure for 1 bp: a volga), 12 DATE (a date as the number YYYYMMDD)). The tenor or horizon of a record is its
bucket_spec.bucket_value. repr() is one line (metric name, value, unit, bucket, currency,
provenance); to_dict() gives every field with unit_name and provenance_name beside their codes and
the bucket label as 'bucket'.
provenance: a MetricProvenance_* code (constants kez.MetricProvenance_*): 0 NORMAL (computed as the metric defines), 1 PLACEHOLDER
(kept without computation), 3 DEGRADED (a fallback method), 4 ERROR_FALLBACK (the computation failed;
the value is NaN); provenance_detail says why. bucket_spec and bump_spec are read and assigned whole.
setMetric(metric) sets metric_, metric_id and metric_name; setRiskFactor(id) stores the identifier and
takes risk_class from its two-letter prefix (IR, EQ, CM, CO, FX, CR, PM); unit() is unit_raw, else
'currency' for UnitCode_CCY, else ''.";
%feature("docstring") kez::metrics::SimplifiedAttributionResult
"SimplifiedAttributionResult: one row of the simplified P&L attribution of a position or an aggregate.
instrument_id; product_type: a ProductType_* code (constants kez.ProductType_*, name by
kez.getProductTypeName(code); to_dict() adds product_type_name); price_change_pnl,
volatility_change_pnl, time_carry_pnl, transaction_cost_pnl, total_pnl and residual_pnl (the part of
the total the others do not explain): amounts in currency; price_breakdown, volatility_breakdown,
time_carry_breakdown: dicts of component name to amount; market_value (currency), weight and
return_rate (decimals), contribution_pnl (currency), currency, description.";
%feature("docstring") kez::metrics::CashFlow
"CashFlow() or CashFlow(payment_date, amount, currency, flow_type='COUPON', discount_factor=1.0,
present_value=0.0, is_probabilistic=False, certainty_status='CONFIRMED'): one projected cash flow.";
%feature("docstring") kez::metrics::UnifiedMarketScenario
"UnifiedMarketScenario(): one complete market state for repricing, keyed by market-data identifier
(exact keys). fx_spots, equity_prices, commodity_prices, fund_prices, bond_clean_prices are mappings
of identifier to number. yield_curves, credit_curves, fx_vol_surfaces, equity_vol_surfaces are
mappings of identifier to handle: assign a dict of objects (or their getHandler() handles) to fill a
table, or use setYieldCurve(id, curve) and the like; a handle of another class raises naming the
method and the expected class. The market objects are shared with their wrappers, not copied.";

// The shared-object tables go through handles (registered and checked), so they are not fields here.
%ignore kez::metrics::UnifiedMarketScenario::yield_curves;
%ignore kez::metrics::UnifiedMarketScenario::credit_curves;
%ignore kez::metrics::UnifiedMarketScenario::fx_vol_surfaces;
%ignore kez::metrics::UnifiedMarketScenario::equity_vol_surfaces;
%ignore kez::metrics::RateInstrument::calculatePriceWithCurve;
%ignore kez::metrics::RateInstrument::getValuationCurve;
%ignore kez::metrics::RateInstrument::getCurveForKeyRateRisk;
%ignore kez::metrics::RateInstrument::getCurveForRateScenarios;
%ignore kez::metrics::RateInstrument::discountedFlowsOnCurve;
%ignore kez::metrics::FutureInstrument::setDiscountCurve;
%ignore kez::metrics::FutureInstrument::setForwardCurve;
// The transaction-cost and level-label helpers of the position adapters are theirs, not Python's.
%ignore kez::metrics::makeTransactionCostPair;
%ignore kez::metrics::resolveTransactionCost;
%ignore kez::metrics::resolveStartTransactionCost;
%ignore kez::metrics::transactionCostPnl;
%ignore kez::metrics::confidenceLevelLabel;
%ignore kez::metrics::makeMetricResult;
%ignore kez::metrics::makePortfolioMetricResult;
%ignore kez::metrics::setProvenance;
%ignore kez::metrics::checkedConfidence;
%ignore kez::metrics::makeBucketSpec;
%ignore kez::metrics::makeBumpSpec;
%ignore kez::metrics::tenorToYears;
%ignore kez::metrics::isValueMetric;
%ignore kez::metrics::normalizeFactorName;
%ignore kez::metrics::normalizeCurrencyPair;
%ignore kez::metrics::kMetricCount;

%ignore kez::metrics::Instrument::operator=;
%ignore kez::metrics::IUnifiedRepricing::operator=;
%nodefaultctor kez::metrics::Instrument;
%nodefaultctor kez::metrics::RateInstrument;
%nodefaultctor kez::metrics::OptionInstrument;
%nodefaultctor kez::metrics::FutureInstrument;
%nodefaultctor kez::metrics::IUnifiedRepricing;

%feature("docstring") kez::metrics::getMetricName
"getMetricName(metric) -> str: the canonical name of a Metric_* code ('DV01' for 40); 'UNKNOWN' for any
other integer.";
%feature("docstring") kez::metrics::getMetricId "getMetricId(metric) -> int: the integer of a Metric_* code.";
%feature("docstring") kez::metrics::getProductTypeName
"getProductTypeName(product_type) -> str: the name of a ProductType_* code; 'UNKNOWN' for 29, 36..39 and
any integer outside 0..61.";
%feature("docstring") kez::metrics::getMetricAggregationType
"getMetricAggregationType(metric) -> int: the MetricAggregationType_* code by which the metric rolls up
(0 SUM, 1 WEIGHTED_AVERAGE, 2 MARKET_VALUE_WEIGHTED, 3 NO_AGGREGATION, 4 SPECIAL_CALCULATION,
5 PORTFOLIO_RECALC_ONLY, 6 COMPONENT_SUM); SUM for any integer outside 0..257.";
%feature("docstring") kez::metrics::parseUnitCode
"parseUnitCode(unit) -> int: the UnitCode_* code of a unit text, compared lower-cased without blanks
(' Years Per 1bp ' gives 6); an empty or unknown text gives 0 (UnitCode_CCY).";
%feature("docstring") kez::metrics::makeRiskFactorId
"makeRiskFactorId(asset_class, underlying, kind_hint, currency, quote_currency) -> str:
'<CLASS>:<KIND>:<NAME>', e.g. ('fx', 'EUR/USD', '', '', '') -> 'FX:SPOT:EURUSD',
('rates', '', 'repo', 'USD', '') -> 'RATES:REPO_RATE:USD'.";
%feature("docstring") kez::metrics::UnifiedAttributionCalculator
"UnifiedAttributionCalculator: static summarizeToSimpleFramework(records, product_type, instrument_id='')
-> SimplifiedAttributionResult; aggregateByProductType(rows) -> dict of product type to row;
aggregatePortfolioAttribution(rows) -> SimplifiedAttributionResult. Amounts in the records' currency.";

%feature("docstring") kez::metrics::MetricResult::setMetric
"setMetric(metric): sets metric_, metric_id and metric_name (canonical) from a Metric_* code; nothing else changes.";
%feature("docstring") kez::metrics::MetricResult::setRiskFactor
"setRiskFactor(id): stores risk_factor_id and sets risk_class from a two-letter prefix before the first ':'
(IR RATES, EQ EQUITY, CM/CO COMMODITY, FX FX, CR CREDIT, PM PRECIOUS_METALS); other ids keep risk_class.";
%feature("docstring") kez::metrics::MetricResult::unit
"unit() -> str
The unit text: unit_raw when set, else 'currency' for UnitCode_CCY, else ''.";

%feature("docstring") kez::metrics::MetricResult::MetricResult
"MetricResult() or MetricResult(metric, value, currency, unit_code): a record of metric PV (0), value 0,
UnitCode_CCY; or of the given Metric_* code, value, currency and UnitCode_* code; other fields default.";

%template(MetricResultVector) std::vector<kez::metrics::MetricResult>;
%{
namespace kezrecords {
// Python's records live in the thread's kept storage (RecordStorage.hpp).
template <class... Args>
kez::metrics::MetricResult* newRecord(Args&&... args) {
    void* storage = kez::takeRecordStorage();
    try {
        return ::new (storage) kez::metrics::MetricResult(std::forward<Args>(args)...);
    } catch (...) {
        kez::giveRecordStorage(storage);
        throw;
    }
}

inline void deleteRecord(kez::metrics::MetricResult* record) noexcept {
    if (!record) return;
    record->~MetricResult();
    kez::giveRecordStorage(record);
}

struct RecordDelete {
    void operator()(kez::metrics::MetricResult* record) const noexcept { deleteRecord(record); }
};
using RecordPtr = std::unique_ptr<kez::metrics::MetricResult, RecordDelete>;

// The Python object of a result record. SWIG's proxy of a C++ object is an instance of its class
// that holds a second object, the pointer object ('this'), in its attribute dictionary: three
// objects made and freed per record, and the record freed through a call of SWIG's destructor
// wrapper. An adapter call hands out a dozen or more records, and that cost more than computing
// their figures. The record class derives from the base below instead, which holds the record
// itself: one object per record. SWIG's argument conversion still reads 'this', which is made
// when first asked for (reading any field does) without taking the record over, and set by SWIG's
// own routes (a record made in Python, a view into a list) as before. Attributes of the caller's
// own, and SWIG's link from a view to its list, live in a dictionary made when one is set.
struct RecordObject {
    PyObject_HEAD
    kez::metrics::MetricResult* record; // NULL until the object is initialised
    PyObject* self_pointer;             // SWIG's pointer object, once asked for or set
    PyObject* extra;                    // attributes set by the caller; NULL until one is
    PyObject* weaklist;
    int owns;  // this object frees the record (SWIG's pointer object frees it when it owns it instead)
    int owned; // the record was handed over to be owned: thisown may be set to True again
};

// One object in the module however many of its units include this.
#define KEZ_RECORD_HIDDEN __attribute__((visibility("hidden")))
inline KEZ_RECORD_HIDDEN PyTypeObject* recordBase = nullptr;

inline RecordObject* recordObject(PyObject* self) { return reinterpret_cast<RecordObject*>(self); }

inline SwigPyObject* recordPointer(const RecordObject* o) {
    return reinterpret_cast<SwigPyObject*>(o->self_pointer);
}

// Lets go of the record: freed here when this object owns it and nothing else holds its pointer
// object; a pointer object held elsewhere (a 'this' kept by the caller) is left owning it.
inline void recordRelease(RecordObject* o) {
    SwigPyObject* pointer = recordPointer(o);
    if (o->owns && o->record && !(pointer && pointer->own)) {
        if (pointer && Py_REFCNT(o->self_pointer) > 1) {
            // An owning pointer object holds the module's type table, as SwigPyObject_New does for one.
            pointer->own = SWIG_POINTER_OWN;
            Py_XINCREF(Swig_Capsule_global);
        } else {
            deleteRecord(o->record);
        }
    }
    o->record = nullptr;
    o->owns = o->owned = 0;
    Py_CLEAR(o->self_pointer);
}

inline void recordDealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    PyObject_GC_UnTrack(self);
    RecordObject* o = recordObject(self);
    if (o->weaklist) PyObject_ClearWeakRefs(self);
    recordRelease(o);
    Py_CLEAR(o->extra);
    type->tp_free(self);
    Py_DECREF(type);
}

inline int recordTraverse(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(Py_TYPE(self));
    Py_VISIT(recordObject(self)->extra);
    return 0;
}

inline int recordClear(PyObject* self) {
    Py_CLEAR(recordObject(self)->extra);
    return 0;
}

inline PyObject* recordGetAttr(PyObject* self, PyObject* name) {
    return _PyObject_GenericGetAttrWithDict(self, name, recordObject(self)->extra, 0);
}

inline int recordSetAttr(PyObject* self, PyObject* name, PyObject* value) {
    RecordObject* o = recordObject(self);
    if (!o->extra && value) {
        // A field, 'this' or 'thisown' is set through its descriptor; anything else is the caller's own.
        PyObject* descriptor = _PyType_Lookup(Py_TYPE(self), name);
        if (!(descriptor && Py_TYPE(descriptor)->tp_descr_set) && !(o->extra = PyDict_New())) return -1;
    }
    return _PyObject_GenericSetAttrWithDict(self, name, value, o->extra);
}

inline PyObject* recordGetThis(PyObject* self, void*) {
    RecordObject* o = recordObject(self);
    if (!o->self_pointer) {
        if (!o->record) {
            PyErr_SetString(PyExc_AttributeError, "MetricResult.this: the record was never initialised");
            return nullptr;
        }
        o->self_pointer = SwigPyObject_New(o->record, SWIGTYPE_p_kez__metrics__MetricResult, 0);
        if (!o->self_pointer) return nullptr;
    }
    Py_INCREF(o->self_pointer);
    return o->self_pointer;
}

inline int recordSetThis(PyObject* self, PyObject* value, void*) {
    RecordObject* o = recordObject(self);
    if (!value) {
        PyErr_SetString(PyExc_AttributeError, "MetricResult.this cannot be deleted");
        return -1;
    }
    if (value == o->self_pointer) return 0;
    SwigPyObject* pointer = SwigPyObject_Check(value) ? reinterpret_cast<SwigPyObject*>(value) : nullptr;
    if (!pointer || pointer->ty != SWIGTYPE_p_kez__metrics__MetricResult || !pointer->ptr) {
        PyErr_SetString(PyExc_TypeError, "MetricResult.this: expected the pointer object of a MetricResult");
        return -1;
    }
    // Another pointer object of the record held already changes nothing: the record stays as it is owned.
    if (pointer->ptr == o->record) return 0;
    Py_INCREF(value);
    recordRelease(o);
    o->self_pointer = value;
    o->record = static_cast<kez::metrics::MetricResult*>(pointer->ptr);
    o->owned = pointer->own != 0;
    return 0;
}

inline PyObject* recordGetOwn(PyObject* self, void*) {
    const RecordObject* o = recordObject(self);
    const SwigPyObject* pointer = recordPointer(o);
    return PyBool_FromLong(o->owns || (pointer && pointer->own));
}

inline int recordSetOwn(PyObject* self, PyObject* value, void*) {
    RecordObject* o = recordObject(self);
    if (!value) {
        PyErr_SetString(PyExc_AttributeError, "MetricResult.thisown cannot be deleted");
        return -1;
    }
    const int own = PyObject_IsTrue(value);
    if (own < 0) return -1;
    SwigPyObject* pointer = recordPointer(o);
    if (!own) {
        o->owns = 0;
        if (pointer) pointer->own = 0;
    } else if (!o->owns && !(pointer && pointer->own)) {
        // A view into a list (or a record never owned) would free memory its holder frees again.
        if (!o->owned) {
            PyErr_SetString(PyExc_ValueError, "MetricResult.thisown: this record is a view into the object that "
                                              "holds it (a list of records); Python cannot take it over");
            return -1;
        }
        o->owns = 1;
    }
    return 0;
}

inline PyObject* recordGetDict(PyObject* self, void*) {
    RecordObject* o = recordObject(self);
    if (!o->extra && !(o->extra = PyDict_New())) return nullptr;
    Py_INCREF(o->extra);
    return o->extra;
}

inline int recordSetDict(PyObject* self, PyObject* value, void*) {
    if (!value || !PyDict_Check(value)) {
        PyErr_SetString(PyExc_TypeError, "MetricResult.__dict__ must be set to a dictionary");
        return -1;
    }
    Py_INCREF(value);
    Py_XSETREF(recordObject(self)->extra, value);
    return 0;
}

inline KEZ_RECORD_HIDDEN PyGetSetDef recordGetSets[] = {
    {const_cast<char*>("this"), recordGetThis, recordSetThis, const_cast<char*>("SWIG's pointer object of the record"),
     nullptr},
    {const_cast<char*>("thisown"), recordGetOwn, recordSetOwn,
     const_cast<char*>("True when Python frees the record with this object"), nullptr},
    {const_cast<char*>("__dict__"), recordGetDict, recordSetDict, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};
inline KEZ_RECORD_HIDDEN PyMemberDef recordMembers[] = {
    {const_cast<char*>("__weaklistoffset__"), T_PYSSIZET, offsetof(RecordObject, weaklist), READONLY, nullptr},
    {nullptr, 0, 0, 0, nullptr}};
inline KEZ_RECORD_HIDDEN PyType_Slot recordSlots[] = {{Py_tp_dealloc, reinterpret_cast<void*>(recordDealloc)},
                                                      {Py_tp_traverse, reinterpret_cast<void*>(recordTraverse)},
                                                      {Py_tp_clear, reinterpret_cast<void*>(recordClear)},
                                                      {Py_tp_getattro, reinterpret_cast<void*>(recordGetAttr)},
                                                      {Py_tp_setattro, reinterpret_cast<void*>(recordSetAttr)},
                                                      {Py_tp_getset, recordGetSets},
                                                      {Py_tp_members, recordMembers},
                                                      {Py_tp_new, reinterpret_cast<void*>(PyType_GenericNew)},
                                                      {0, nullptr}};
inline KEZ_RECORD_HIDDEN PyType_Spec recordSpec = {"kez._RecordBase", static_cast<int>(sizeof(RecordObject)), 0,
                                                   Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC,
                                                   recordSlots};

// Makes the base class and adds it to the module as _RecordBase; -1 with the Python error set.
inline int addRecordBase(PyObject* module) {
    PyObject* type = PyType_FromSpec(&recordSpec);
    if (!type) return -1;
    recordBase = reinterpret_cast<PyTypeObject*>(type);
    Py_INCREF(type); // the module's reference below; the first stays with recordBase
    if (PyModule_AddObject(module, "_RecordBase", type) != 0) {
        Py_DECREF(type);
        return -1;
    }
    return 0;
}

// The Python object of a record that Python owns: an instance of the registered record class, made
// without SWIG's route (which marks the class as modified for every object it makes, emptying the
// interpreter's attribute cache of the class each time).
inline PyObject* ownedRecord(kez::metrics::MetricResult* record, swig_type_info* type) {
    const SwigPyClientData* data = static_cast<const SwigPyClientData*>(type->clientdata);
    PyTypeObject* base = recordBase;
    if (data && !data->newraw && data->newargs && PyType_Check(data->newargs) && base &&
        PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(data->newargs), base)) {
        PyTypeObject* klass = reinterpret_cast<PyTypeObject*>(data->newargs);
        PyObject* object = klass->tp_alloc(klass, 0);
        if (!object) {
            deleteRecord(record);
            return nullptr;
        }
        RecordObject* o = recordObject(object);
        o->record = record;
        o->owns = o->owned = 1;
        return object;
    }
    // Not the layout this was written for: SWIG's route (the pointer object owns the record).
    PyObject* pointer = SwigPyObject_New(record, type, SWIG_POINTER_OWN);
    if (!pointer) {
        deleteRecord(record);
        return nullptr;
    }
    PyObject* shadow = data ? SWIG_Python_NewShadowInstance(const_cast<SwigPyClientData*>(data), pointer) : pointer;
    if (shadow != pointer) Py_DECREF(pointer);
    return shadow;
}

// The records of one adapter call, each built straight into the storage its Python object owns
// (the adapters' sink methods): no list of records to move out of and destroy after.
class OwnedRecords final : public kez::metrics::MetricRecordSink {
public:
    void reserve(std::size_t count) override { records_.reserve(records_.size() + count); }
    kez::metrics::MetricResult& add(const kez::metrics::MetricResult& record) override {
        return keep(RecordPtr(newRecord(record)));
    }
    kez::metrics::MetricResult& add(kez::metrics::MetricResult&& record) override {
        return keep(RecordPtr(newRecord(std::move(record))));
    }
    kez::metrics::MetricResult& add(kez::metrics::Metric metric, double value, const std::string& currency,
                                    kez::metrics::UnitCode unit) override {
        return keep(RecordPtr(newRecord(metric, value, currency, unit)));
    }
    std::size_t size() const override { return records_.size(); }
    kez::metrics::MetricResult& at(std::size_t index) override { return *records_[index]; }
    void dropLast() override { records_.pop_back(); }
    // The tuple of owned records that a list of records reaches Python as; NULL with the Python
    // error set. The records not handed over yet stay here.
    PyObject* toTuple(swig_type_info* type) {
        PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(records_.size()));
        if (!tuple) return nullptr;
        for (std::size_t i = 0; i < records_.size(); ++i) {
            PyObject* record = ownedRecord(records_[i].release(), type);
            if (!record) {
                Py_DECREF(tuple);
                return nullptr;
            }
            PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(i), record);
        }
        return tuple;
    }

private:
    kez::metrics::MetricResult& keep(RecordPtr record) {
        records_.push_back(std::move(record));
        return *records_.back();
    }
    std::vector<RecordPtr> records_;
};
} // namespace kezrecords
%}
// Python's records give their storage back to the thread's store (above).
%extend kez::metrics::MetricResult {
    ~MetricResult() { kezrecords::deleteRecord($self); }
}
%feature("novaluewrapper") kezrecords::OwnedRecords;
%typemap(out) kezrecords::OwnedRecords {
    $result = $1.toTuple($descriptor(kez::metrics::MetricResult*));
    if (!$result) SWIG_fail;
}
// Every 'this' look-up of the module (each argument and attribute of a wrapped object) goes by this
// name: interned, the interpreter's attribute caches and dictionaries find it by identity.
%init %{
    SWIG_This();
    PyUnicode_InternInPlace(&Swig_This_global);
    if (kezrecords::addRecordBase(m) != 0) return NULL;
%}
// A returned list of records reaches Python as the same tuple of owned records, each moved out of the
// list rather than copied: a record holds some thirty texts, an adapter call returns a dozen or more,
// and copying them cost more than computing their figures.
%typemap(out) std::vector<kez::metrics::MetricResult> {
    std::vector<kez::metrics::MetricResult>& records = $1;
    PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(records.size()));
    if (!tuple) SWIG_fail;
    for (std::size_t i = 0; i < records.size(); ++i) {
        PyObject* record = kezrecords::ownedRecord(kezrecords::newRecord(std::move(records[i])),
                                                   $descriptor(kez::metrics::MetricResult*));
        if (!record) {
            Py_DECREF(tuple);
            SWIG_fail;
        }
        PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(i), record);
    }
    $result = tuple;
}
%template(CashFlowVector) std::vector<kez::metrics::CashFlow>;
%template(CashFlowLegVector) std::vector<std::vector<kez::metrics::CashFlow>>;
%template(CdsScheduleRowVector) std::vector<kez::metrics::CdsScheduleRow>;
%template(CashflowScheduleRowVector) std::vector<kez::metrics::CashflowScheduleRow>;
%template(SimplifiedAttributionResultVector) std::vector<kez::metrics::SimplifiedAttributionResult>;
%template(ProductTypeAttributionMap) std::map<kez::metrics::ProductType, kez::metrics::SimplifiedAttributionResult>;
%template(OptionPreviousStateMap) std::map<std::string, kez::metrics::OptionPreviousState>;

%feature("docstring") kez::metrics::OptionGreeks
"OptionGreeks(): the Greeks an option adapter's getCurrentGreeks() gives for the Greeks P&L explain, which
multiplies them by the market moves; every field 0.0 when default-constructed but theta_delivery, NaN.
Position figures in the option's currency, per unit of each input: delta dV/dS (per unit of spot), gamma
d2V/dS2 (per unit of spot squared), vega dV/dsigma (per unit of volatility, 1.00 = 100 %), theta dV/dt
(per year of calendar time, negative for a bought option losing time value), theta_delivery (the part of
theta that comes from the time to delivery alone, over which the forward and the discounting run: -dV/dTd
per year with the expiry time held; the rest of theta comes from the expiry time; NaN when the option does not
split its theta, which then runs on the expiry time alone; the equity and commodity option adapters fill
it for a vanilla), rho dV/dr (per unit of rate), price V (the discounted market value, a bought option
positive). The adapters' risk records keep their own units.";
%feature("docstring") kez::metrics::OptionPreviousState
"OptionPreviousState(): the market and Greeks of an option at an earlier date that its P&L is explained
against: spot (the underlying price), volatility (decimal), rate (decimal, continuously compounded), greeks
(an OptionGreeks, per-unit as getCurrentGreeks() gives them), price (the position value then, as
greeks.price), snapshot_date ('YYYY-MM-DD'; the equity and commodity option adapters take the time since it
to their reference date for the theta term, 0 on the same day, one day when it is '') and initialized (True
once filled; setPreviousState of an uninitialised state explains nothing). Explain: delta x dS,
gamma x dS^2 / 2, vega x dsigma, rho x dr, and theta x dt with dt the expiry time's move, except that the
theta_delivery part of theta moves by the delivery time's own move (a vanilla built on dates runs that
time from its spot date, which a weekend or a holiday moves by other days than the reference date); the
residual is the value change minus their sum.";

%include "kez/metrics/framework/MetricTypes.hpp"
%include "kez/metrics/framework/MetricResult.hpp"
// The record class on the base that holds the record itself (kezrecords::RecordObject above): the
// class SWIG wrote, with its fields and methods, made again on that base and registered in its place.
%pythoncode %{
def _kez_record_class(cls):
    namespace = {k: v for k, v in vars(cls).items() if k not in ("__dict__", "__weakref__", "thisown")}
    namespace["__slots__"] = ()
    record = type(cls.__name__, (_kez._RecordBase,), namespace)

    def __copy__(self):
        """A record of its own with the same fields."""
        return record(self)

    def __deepcopy__(self, memo):
        """A record of its own with the same fields (a record holds no other objects)."""
        return record(self)

    record.__copy__, record.__deepcopy__ = __copy__, __deepcopy__
    return record


MetricResult = _kez_record_class(MetricResult)
_kez.MetricResult_swigregister(MetricResult)
%}
// Helpers for the library's own catch blocks: nothing for Python to call.
%ignore kez::metrics::currentExceptionText;
%include "kez/metrics/framework/MetricBuilders.hpp"
%include "kez/metrics/framework/CashFlowRecords.hpp"
%include "kez/marketdata/UnifiedMarketScenario.hpp"
%include "kez/metrics/framework/AssetMultiDimensionalInfo.hpp"
// The snapshot's curve is read through a curve object of its own (below): a view
// into the shared pointer member would dangle once the snapshot is gone.
%ignore kez::metrics::CampisiMarketDataSnapshot::benchmark_curve;
%include "kez/metrics/framework/AttributionRecords.hpp"
// The Campisi snapshot's benchmark curve as a curve object of its own.
%feature("docstring") kez::metrics::CampisiMarketDataSnapshot
"CampisiMarketDataSnapshot(): the rates market at one date for the Campisi attribution: snapshot_date
('YYYY-MM-DD'), key_rate_yields and credit_spreads (dicts of tenor or bond key to decimal rate), and
the benchmark curve (benchmark_curve: an MYieldCurve sharing the curve, None when unset; assign an
MYieldCurve, or setBenchmarkCurve(None) to clear it).";
%extend kez::metrics::CampisiMarketDataSnapshot {
    void setBenchmarkCurve(kez::MYieldCurve* curve) {
        $self->benchmark_curve = curve == nullptr ? boost::shared_ptr<kez::YieldCurve>() : curve->keeper();
    }
    bool hasBenchmarkCurve() const { return static_cast<bool>($self->benchmark_curve); }
    // A curve object of its own that shares the curve, so it outlives the snapshot it was read from.
    %newobject getBenchmarkCurve;
    kez::MYieldCurve* getBenchmarkCurve() const {
        return $self->benchmark_curve ? new kez::MYieldCurve(kez::YieldCurveSharedPtr($self->benchmark_curve)) : nullptr;
    }
}
%pythoncode %{
def _kez_snapshot_benchmark_curve_set(self, curve):
    if curve is None:
        raise TypeError("CampisiMarketDataSnapshot.benchmark_curve refuses None (expects MYieldCurve); "
                        "setBenchmarkCurve(None) clears it")
    self.setBenchmarkCurve(curve)


CampisiMarketDataSnapshot.benchmark_curve = property(
    CampisiMarketDataSnapshot.getBenchmarkCurve, _kez_snapshot_benchmark_curve_set,
    doc="the benchmark curve (an MYieldCurve sharing the curve, or None when unset)")
%}
%include "kez/metrics/framework/TradeState.hpp"
%include "kez/metrics/framework/Instrument.hpp"
%include "kez/metrics/framework/IUnifiedRepricing.hpp"
%include "kez/metrics/framework/OptionInstrument.hpp"
%feature("docstring") kez::metrics::FutureInstrument::setPreviousState
"setPreviousState(price, spot=0.0, basis=0.0)
the previous day's state. On the equity and commodity future adapters: price is the
future's previous price (per unit, a NaN, infinite or negative price raises ValueError naming price),
and DAILY_PNL = lots x multiplier x (market price - price) x direction (+1 long, -1 short); spot and basis
are the previous spot and basis, not read by DAILY_PNL. With price 0 the older form is read: the equity
future's previous price in spot, the commodity future's previous NPV (value less the trade price) in basis.
On EquitySpotAdapter: the previous close per share, an unused value and the previous market value.";
%include "kez/metrics/framework/FutureInstrument.hpp"
// The identity bases of the adapters (with the repricing interface, and without it for the Asian and
// structured-product adapters): each adapter shows their methods as its own (below).
%ignore kez::metrics::RepricingNetting;
%ignore kez::metrics::AdapterIdentityFields;
%ignore kez::metrics::RepriceableFields;
%ignore kez::metrics::RepriceableMembers;
%include "kez/metrics/framework/Repriceable.hpp"
%template(AdapterIdentityOptionInstrument) kez::metrics::AdapterIdentity<kez::metrics::OptionInstrument>;
%template(RepriceableRateInstrument) kez::metrics::Repriceable<kez::metrics::RateInstrument>;
%template(RepriceableInstrument) kez::metrics::Repriceable<kez::metrics::Instrument>;
%template(RepriceableOptionInstrument) kez::metrics::Repriceable<kez::metrics::OptionInstrument>;
// Used by the option adapters' interface file and by the last step of the adapters' classes
// (kezAdapterBases.i).
%pythoncode %{
def _kez_repriceable_identity(base, bases, adapters):
    import types
    for _cls, _param, _absent, _texts in adapters:
        for _name, _value in list(vars(base).items()):
            if (_name.startswith("_") or not isinstance(_value, types.FunctionType) or _name in vars(_cls)
                    or _name in _absent):
                continue
            _code = _value.__code__
            _code = _code.replace(co_varnames=tuple(_param if v == "dimension" else v for v in _code.co_varnames))
            _copy = types.FunctionType(_code, _value.__globals__, _name, _value.__defaults__, _value.__closure__)
            _doc = ((_value.__doc__ or "").replace(base.__name__ + " self", _cls.__name__ + " self")
                    .replace("std::string const & dimension", "std::string const & " + _param))
            if _name in _texts:
                _doc = "\n        " + _doc + "\n        " + _texts[_name] + "\n        "
            _copy.__doc__ = _doc
            _copy.__qualname__ = _cls.__name__ + "." + _name
            setattr(_cls, _name, _copy)
        _cls.__bases__ = bases
%}
// The ids-only base of the adapters that are not repriceable, shown the same way.
%ignore kez::metrics::AdapterIds::operator=;
%include "kez/metrics/framework/AdapterIds.hpp"
%template(AdapterIdsRateInstrument) kez::metrics::AdapterIds<kez::metrics::RateInstrument>;
%include "kez/metrics/framework/UnifiedAttributionCalculator.hpp"

// The scenario's tables of shared market objects, by handle.
%extend kez::metrics::UnifiedMarketScenario {
    void setYieldCurve(const std::string& id, void* curve) {
        kez::metricsScenarioSetYieldCurve(*$self, id, curve);
    }
    void setCreditCurve(const std::string& id, void* curve) {
        kez::metricsScenarioSetCreditCurve(*$self, id, curve);
    }
    void setFXVolSurface(const std::string& id, void* surface) {
        kez::metricsScenarioSetFXVolSurface(*$self, id, surface);
    }
    void setEquityVolSurface(const std::string& id, void* surface) {
        kez::metricsScenarioSetEquityVolSurface(*$self, id, surface);
    }
    void* getYieldCurve(const std::string& id) const { return kez::metricsScenarioYieldCurve(*$self, id); }
    void* getCreditCurve(const std::string& id) const { return kez::metricsScenarioCreditCurve(*$self, id); }
    std::vector<std::string> tableKeys(const std::string& table) const {
        return kez::metricsScenarioKeys(*$self, table);
    }
    void clearTable(const std::string& table) { kez::metricsScenarioClear(*$self, table); }
    void* handleOfTableEntry(const std::string& table, const std::string& id) const {
        return kez::metricsScenarioHandle(*$self, table, id);
    }
%pythoncode %{
    def _kez_table(self, table):
        return {key: self.handleOfTableEntry(table, key) for key in self.tableKeys(table)}

    def _kez_fill(self, table, setter, mapping):
        if not hasattr(mapping, "items"):
            raise TypeError("UnifiedMarketScenario." + table + ": expected a mapping of identifier to object or handle")
        self.clearTable(table)
        for key, value in mapping.items():
            getattr(self, setter)(key, value.getHandler() if hasattr(value, "getHandler") else value)

    yield_curves = property(lambda self: self._kez_table("yield_curves"),
                            lambda self, m: self._kez_fill("yield_curves", "setYieldCurve", m))
    credit_curves = property(lambda self: self._kez_table("credit_curves"),
                             lambda self, m: self._kez_fill("credit_curves", "setCreditCurve", m))
    fx_vol_surfaces = property(lambda self: self._kez_table("fx_vol_surfaces"),
                               lambda self, m: self._kez_fill("fx_vol_surfaces", "setFXVolSurface", m))
    equity_vol_surfaces = property(lambda self: self._kez_table("equity_vol_surfaces"),
                                   lambda self, m: self._kez_fill("equity_vol_surfaces", "setEquityVolSurface", m))
%}
}

// The division helper of the rate attribution; its builders and date steps are the adapters' own.
%feature("docstring") kez::metrics::safeDivide "safeDivide(a, b) -> float: a / b with |b| floored at 1e-12, sign kept.";
%ignore kez::metrics::RateAttributionDecomposition;
%ignore kez::metrics::buildRateAttributionMetrics;
%ignore kez::metrics::curveShapeEffect;
%ignore kez::metrics::rateLevelEffectByTenor;
%ignore kez::metrics::parRateDifference;
%ignore kez::metrics::RateMetricBuilder;
%ignore kez::metrics::RateAttributionInput;
%ignore kez::metrics::advanceByTenor;
%include "kez/metrics/framework/RateAttributionHelpers.hpp"

// The list class of metric records behaves as Python's list of MetricResult; its methods say so.
%pythoncode %{
def _kez_metrics_document_list(cls, item):
    for _name, _value in list(vars(cls).items()):
        if (_name == "__init__" or not _name.startswith("_")) and callable(_value):
            _doc = _value.__doc__ or ""
            if not any(line.strip() and not re.match(r"^\s*\w+\(.*\)(\s*->\s*.+)?\s*$", line) for line in _doc.splitlines()):
                try:
                    _value.__doc__ = (_doc + "\n" if _doc else "") + \
                        "List operation of " + cls.__name__ + ", a sequence of " + item + " records (as a Python list)."
                except (AttributeError, TypeError):
                    pass

import re
_kez_metrics_document_list(MetricResultVector, "MetricResult")
del _kez_metrics_document_list
%}
