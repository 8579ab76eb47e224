// Python classes of the market-data layer: the scenario records, their lists and maps, the scenario
// constants and the market-data registry.

%{
#include "kez/marketdata/ScenarioRecords.hpp"
#include "marketdata/MMarketDataRegistry.hpp"
%}

%include "std_vector.i"
%include "std_map.i"

// ---- the enumerations, as module constants <Enumeration>_<MEMBER>
%define KEZ_SCENARIO_CONSTANT(ENUM, MEMBER)
%rename(ENUM ## _ ## MEMBER) kez::scenario::MEMBER;
%enddef
KEZ_SCENARIO_CONSTANT(ScenarioGroupApplyMode, SEQUENTIAL)
KEZ_SCENARIO_CONSTANT(ScenarioGroupApplyMode, PARALLEL)
KEZ_SCENARIO_CONSTANT(YieldCurveFactor, LEVEL)
KEZ_SCENARIO_CONSTANT(YieldCurveFactor, SLOPE)
KEZ_SCENARIO_CONSTANT(YieldCurveFactor, CURVATURE)
KEZ_SCENARIO_CONSTANT(YieldCurveFactor, KEY_RATE)
KEZ_SCENARIO_CONSTANT(YieldCurveFactor, TWIST_SHORT_LONG)
KEZ_SCENARIO_CONSTANT(FXForwardFactor, SPOT_SHOCK)
KEZ_SCENARIO_CONSTANT(FXForwardFactor, FORWARD_POINTS_LEVEL)
KEZ_SCENARIO_CONSTANT(FXForwardFactor, FORWARD_POINTS_SLOPE)
KEZ_SCENARIO_CONSTANT(FXForwardFactor, KEY_TENOR_SHOCK)
KEZ_SCENARIO_CONSTANT(VolSurfaceFactor, ATM_VOL_LEVEL)
KEZ_SCENARIO_CONSTANT(VolSurfaceFactor, VOL_TERM_STRUCTURE)
KEZ_SCENARIO_CONSTANT(VolSurfaceFactor, RISK_REVERSAL_25D)
KEZ_SCENARIO_CONSTANT(VolSurfaceFactor, BUTTERFLY_25D)
KEZ_SCENARIO_CONSTANT(VolSurfaceFactor, RISK_REVERSAL_10D)
KEZ_SCENARIO_CONSTANT(VolSurfaceFactor, BUTTERFLY_10D)
KEZ_SCENARIO_CONSTANT(VolSurfaceFactor, VOL_SMILE_SHIFT)
KEZ_SCENARIO_CONSTANT(SpreadCurveFactor, SPREAD_LEVEL)
KEZ_SCENARIO_CONSTANT(SpreadCurveFactor, SPREAD_SLOPE)
KEZ_SCENARIO_CONSTANT(SpreadCurveFactor, SPREAD_CURVATURE)
KEZ_SCENARIO_CONSTANT(SpreadCurveFactor, KEY_SPREAD_SHOCK)
KEZ_SCENARIO_CONSTANT(SpreadCurveFactor, WIDENING)
KEZ_SCENARIO_CONSTANT(SpreadCurveFactor, TIGHTENING)
KEZ_SCENARIO_CONSTANT(CreditCurveFactor, CDS_SPREAD_LEVEL)
KEZ_SCENARIO_CONSTANT(CreditCurveFactor, CDS_SPREAD_SLOPE)
KEZ_SCENARIO_CONSTANT(CreditCurveFactor, HAZARD_RATE_LEVEL)
KEZ_SCENARIO_CONSTANT(CreditCurveFactor, DEFAULT_PROB_SHOCK)
KEZ_SCENARIO_CONSTANT(CreditCurveFactor, RECOVERY_RATE_SHOCK)
%rename(Scenario_ScenarioType_DETERMINISTIC) kez::scenario::Scenario::DETERMINISTIC;
%rename(Scenario_ScenarioType_HISTORICAL) kez::scenario::Scenario::HISTORICAL;
%rename(Scenario_ScenarioType_REGULATORY) kez::scenario::Scenario::REGULATORY;
%rename(Scenario_ScenarioType_CUSTOM) kez::scenario::Scenario::CUSTOM;

// ---- the records. Dates and object maps are reached through accessors (below) and made
// attributes in Python: dates as texts, object maps as views on the record's own map.
%ignore kez::scenario::Scenario::scenario_date;
%ignore kez::scenario::Scenario::created_date;
%ignore kez::scenario::ScenarioGroup::created_date;
%ignore kez::scenario::ScenarioResult::scenario_date;
%define KEZ_SCENARIO_IGNORE_OBJECT_MAPS(RECORD, FXMAP)
%ignore kez::scenario::RECORD::yield_curves;
%ignore kez::scenario::RECORD::FXMAP;
%ignore kez::scenario::RECORD::vol_surfaces;
%ignore kez::scenario::RECORD::spread_curves;
%ignore kez::scenario::RECORD::credit_curves;
%ignore kez::scenario::RECORD::forward_curves;
%ignore kez::scenario::RECORD::vol_surfaces_generic;
%ignore kez::scenario::RECORD::localvols;
%enddef
KEZ_SCENARIO_IGNORE_OBJECT_MAPS(MarketDataSnapshot, fx_forward_curves)
KEZ_SCENARIO_IGNORE_OBJECT_MAPS(ScenarioResult, fx_curves)

%include "marketdata/kezRegistryDocs.i"

%include "kez/marketdata/ScenarioRecords.hpp"

%template(StringVector) std::vector<std::string>;
%template(DoubleVector) std::vector<double>;
%template(FactorShockVector) std::vector<kez::scenario::FactorShock>;
%template(StringStringMap) std::map<std::string, std::string>;
%template(ScenarioParameterMap) std::map<std::string, std::vector<double>>;
%template(ScenarioResultMap) std::map<std::string, kez::scenario::ScenarioResult>;

%include "marketdata/MMarketDataRegistry.hpp"

%define KEZ_SCENARIO_OBJECT_MAP(NAME, T, W)
%template(NAME) kez::ScenarioObjectMap<T, W>;
%extend kez::ScenarioObjectMap<T, W> {
%pythoncode %{
def __len__(self):
    return self.size()
def __bool__(self):
    return self.size() != 0
def __contains__(self, key):
    return isinstance(key, str) and self.has(key)
def __getitem__(self, key):
    if not isinstance(key, str):
        raise TypeError("map keys are texts, not " + type(key).__name__)
    if not self.has(key):
        raise KeyError(key)
    return self.get(key)
def __setitem__(self, key, value):
    if not isinstance(key, str):
        raise TypeError("map keys are texts, not " + type(key).__name__)
    self.set(key, value)
def __delitem__(self, key):
    if not isinstance(key, str) or not self.erase(key):
        raise KeyError(key)
def __iter__(self):
    return iter(list(self.keys()))
def items(self):
    return [(key, self.get(key)) for key in self.keys()]
def values(self):
    return [self.get(key) for key in self.keys()]
def __repr__(self):
    return "%s(%r)" % (type(self).__name__, list(self.keys()))
%}
}
%enddef
KEZ_SCENARIO_OBJECT_MAP(YieldCurveMap, kez::YieldCurve, kez::YieldCurveSharedPtr)
KEZ_SCENARIO_OBJECT_MAP(FXForwardCurveMap, kez::FXForwardPointsCurve, kez::FXForwardPointsCurveSharedPtr)
KEZ_SCENARIO_OBJECT_MAP(FXVolSurfaceMap, kez::FXVolSurface, kez::FXVolSurfaceSharedPtr)
KEZ_SCENARIO_OBJECT_MAP(SpreadCurveMap, kez::BondSpreadCurve, kez::BondSpreadCurveSharedPtr)
KEZ_SCENARIO_OBJECT_MAP(CreditCurveMap, kez::CreditCurve, kez::CreditCurveSharedPtr)
KEZ_SCENARIO_OBJECT_MAP(ForwardCurveMap, kez::ForwardCurve, kez::ForwardCurveSharedPtr)
KEZ_SCENARIO_OBJECT_MAP(VolSurfaceMap, kez::VolSurface, kez::VolSurfaceSharedPtr)
KEZ_SCENARIO_OBJECT_MAP(LocalVolMap, kez::LocalVol, kez::LocalVolSharedPtr)

// Accessors of the dates and object maps (made properties in the Python code below).
%define KEZ_SCENARIO_DATE(RECORD, FIELD)
%extend kez::scenario::RECORD {
    std::string _get_ ## FIELD() const { return $self->FIELD.IsNull() ? std::string() : $self->FIELD.ToISOString(); }
    void _set_ ## FIELD(const std::string& text) { $self->FIELD = kez::Date(text); }
}
%enddef
KEZ_SCENARIO_DATE(Scenario, scenario_date)
KEZ_SCENARIO_DATE(Scenario, created_date)
KEZ_SCENARIO_DATE(ScenarioGroup, created_date)
KEZ_SCENARIO_DATE(ScenarioResult, scenario_date)

%define KEZ_SCENARIO_MAP_ACCESSORS(RECORD, FIELD, T, W)
%extend kez::scenario::RECORD {
    kez::ScenarioObjectMap<T, W> _get_ ## FIELD() { return kez::ScenarioObjectMap<T, W>(&$self->FIELD); }
    void _set_ ## FIELD(const kez::ScenarioObjectMap<T, W>& map) { $self->FIELD = map.map(); }
}
%enddef
%define KEZ_SCENARIO_OBJECT_MAPS(RECORD, FXMAP)
KEZ_SCENARIO_MAP_ACCESSORS(RECORD, yield_curves, kez::YieldCurve, kez::YieldCurveSharedPtr)
KEZ_SCENARIO_MAP_ACCESSORS(RECORD, FXMAP, kez::FXForwardPointsCurve, kez::FXForwardPointsCurveSharedPtr)
KEZ_SCENARIO_MAP_ACCESSORS(RECORD, vol_surfaces, kez::FXVolSurface, kez::FXVolSurfaceSharedPtr)
KEZ_SCENARIO_MAP_ACCESSORS(RECORD, spread_curves, kez::BondSpreadCurve, kez::BondSpreadCurveSharedPtr)
KEZ_SCENARIO_MAP_ACCESSORS(RECORD, credit_curves, kez::CreditCurve, kez::CreditCurveSharedPtr)
KEZ_SCENARIO_MAP_ACCESSORS(RECORD, forward_curves, kez::ForwardCurve, kez::ForwardCurveSharedPtr)
KEZ_SCENARIO_MAP_ACCESSORS(RECORD, vol_surfaces_generic, kez::VolSurface, kez::VolSurfaceSharedPtr)
KEZ_SCENARIO_MAP_ACCESSORS(RECORD, localvols, kez::LocalVol, kez::LocalVolSharedPtr)
%enddef
KEZ_SCENARIO_OBJECT_MAPS(MarketDataSnapshot, fx_forward_curves)
KEZ_SCENARIO_OBJECT_MAPS(ScenarioResult, fx_curves)

%pythoncode %{
Scenario_ScenarioType_DETERMINISTIC = Scenario.Scenario_ScenarioType_DETERMINISTIC
Scenario_ScenarioType_HISTORICAL = Scenario.Scenario_ScenarioType_HISTORICAL
Scenario_ScenarioType_REGULATORY = Scenario.Scenario_ScenarioType_REGULATORY
Scenario_ScenarioType_CUSTOM = Scenario.Scenario_ScenarioType_CUSTOM


def _kez_scenario_coerce(kind, value):
    # Assigning copies the value into the record; a plain list or dict is first made the attribute's type.
    if value is None or isinstance(value, kind):
        return value
    if hasattr(kind, "set") and hasattr(kind, "has"):
        made = kind()
        for key, item in dict(value).items():
            made[key] = item
        return made
    return kind(value)


def _kez_scenario_attribute(cls, name, kind, getter=None, setter=None, doc=None):
    # A list, map or snapshot attribute is the record's own member: the value handed out keeps the
    # record alive while Python holds it.
    if getter is None:
        prop = cls.__dict__[name]
        getter, setter, doc = prop.fget, prop.fset, prop.__doc__

    def get(self):
        value = getter(self)
        try:
            value._kez_owner = self
        except AttributeError:
            pass
        return value

    def put(self, value):
        if value is None:
            raise TypeError("%s.%s refuses None (expects %s)" % (cls.__name__, name, kind.__name__))
        setter(self, _kez_scenario_coerce(kind, value))

    setattr(cls, name, property(get, put, doc=doc))


for _kez_cls, _kez_name in (("Scenario", "scenario_date"), ("Scenario", "created_date"),
                            ("ScenarioGroup", "created_date"), ("ScenarioResult", "scenario_date")):
    _kez_type = globals()[_kez_cls]
    setattr(_kez_type, _kez_name, property(getattr(_kez_type, "_get_" + _kez_name),
                                           getattr(_kez_type, "_set_" + _kez_name),
                                           doc="Date as text 'YYYY-MM-DD' ('' is the null date); set from any "
                                               "usual date text."))

for _kez_name in ("tags", "yield_curve_shocks", "fx_forward_shocks", "vol_surface_shocks", "spread_curve_shocks",
                  "credit_curve_shocks", "forward_curve_shocks", "vol_surface_generic_shocks", "localvol_shocks"):
    _kez_scenario_attribute(Scenario, _kez_name, StringVector if _kez_name == "tags" else FactorShockVector)
for _kez_name in ("scenario_ids", "tags"):
    _kez_scenario_attribute(ScenarioGroup, _kez_name, StringVector)
_kez_scenario_attribute(ScenarioResult, "localvol_shocked_parameters", ScenarioParameterMap)
_kez_scenario_attribute(ScenarioGroupResult, "applied_scenario_ids", StringVector)
_kez_scenario_attribute(ScenarioGroupResult, "scenario_results", ScenarioResultMap)
_kez_scenario_attribute(ScenarioGroupResult, "final_snapshot", MarketDataSnapshot)
for _kez_name in ("spread_to_underlying_curve", "vol_surface_to_fx_forward_curve", "vol_surface_to_domestic_curve",
                  "vol_surface_to_foreign_curve", "vol_surface_generic_to_yield_curve",
                  "vol_surface_generic_to_forward_curve"):
    _kez_scenario_attribute(MarketDataSnapshot, _kez_name, StringStringMap)
for _kez_type, _kez_fx in ((MarketDataSnapshot, "fx_forward_curves"), (ScenarioResult, "fx_curves")):
    for _kez_name, _kez_map in (("yield_curves", YieldCurveMap), (_kez_fx, FXForwardCurveMap),
                                ("vol_surfaces", FXVolSurfaceMap), ("spread_curves", SpreadCurveMap),
                                ("credit_curves", CreditCurveMap), ("forward_curves", ForwardCurveMap),
                                ("vol_surfaces_generic", VolSurfaceMap), ("localvols", LocalVolMap)):
        _kez_scenario_attribute(_kez_type, _kez_name, _kez_map, getattr(_kez_type, "_get_" + _kez_name),
                                getattr(_kez_type, "_set_" + _kez_name),
                                "Map of identifier to " + _kez_map.__name__[:-3] + " shared-pointer objects; "
                                "a view on the record's own map.")
del _kez_cls, _kez_name, _kez_type, _kez_fx, _kez_map
%}
