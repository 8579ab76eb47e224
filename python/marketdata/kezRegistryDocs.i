// Names, ownership, error mapping and docstrings of the scenario records and the registry.

%rename(MarketDataRegistry) kez::MMarketDataRegistry;
%newobject kez::MMarketDataRegistry::getYieldCurve;
%newobject kez::MMarketDataRegistry::getFXForwardCurve;
%newobject kez::MMarketDataRegistry::getVolSurface;
%newobject kez::MMarketDataRegistry::getSpreadCurve;
%newobject kez::MMarketDataRegistry::getCreditCurve;
%newobject kez::MMarketDataRegistry::getForwardCurve;
%newobject kez::MMarketDataRegistry::getVolSurfaceGeneric;
%newobject kez::MMarketDataRegistry::getLocalVol;
%newobject kez::MMarketDataRegistry::getScenarioDefinition;
%newobject kez::MMarketDataRegistry::getScenarioResult;
%newobject kez::ScenarioObjectMap::get;

// A handle of another class than the method takes is a TypeError; everything else as everywhere.
%define KEZ_REGISTRY_HANDLE_EXCEPTION(METHOD)
%exception kez::MMarketDataRegistry::METHOD {
    try {
        $action
    } catch (const kez::ScenarioHandleKindError& e) {
        kez_raise(PyExc_TypeError, e.what());
        SWIG_fail;
    } catch (const std::invalid_argument& e) {
        kez_raise(PyExc_ValueError, e.what());
        SWIG_fail;
    } catch (const std::out_of_range& e) {
        kez_raise(PyExc_IndexError, e.what());
        SWIG_fail;
    } catch (const std::exception& e) {
        kez_raise(PyExc_RuntimeError, e.what());
        SWIG_fail;
    } catch (...) {
        kez_raise(PyExc_RuntimeError, "C++ unknown exception");
        SWIG_fail;
    }
}
%enddef
KEZ_REGISTRY_HANDLE_EXCEPTION(registerYieldCurveFromWrapper)
KEZ_REGISTRY_HANDLE_EXCEPTION(registerFXForwardCurveFromWrapper)
KEZ_REGISTRY_HANDLE_EXCEPTION(registerVolSurfaceFromWrapper)
KEZ_REGISTRY_HANDLE_EXCEPTION(registerSpreadCurveFromWrapper)
KEZ_REGISTRY_HANDLE_EXCEPTION(registerCreditCurveFromWrapper)
KEZ_REGISTRY_HANDLE_EXCEPTION(registerForwardCurveFromWrapper)
KEZ_REGISTRY_HANDLE_EXCEPTION(registerVolSurfaceGenericFromWrapper)
KEZ_REGISTRY_HANDLE_EXCEPTION(registerLocalVolFromWrapper)

// ---- records

%feature("docstring") kez::scenario::FactorShock
"One shock to one market factor.

factor_type: shock text, compared upper-cased. Per kind of object:
  yield curve: LEVEL, SLOPE / TWIST_SHORT_LONG (pivot 5Y), CURVATURE / BUTTERFLY, KEY_RATE or
    KEY_RATE_<tenor> (or any type with a tenor): one pillar. These move the curve's pillar zero
    rates in the curve's own compounding: LEVEL +25 bp on a simple-rate curve adds 0.0025 to its
    simple rates, on a continuously compounded curve to its continuous rates.
  credit curve: CDS_SPREAD_LEVEL, CDS_SPREAD_SLOPE, HAZARD_RATE_LEVEL, KEY_CDS_SPREAD / DEFAULT_PROB_SHOCK
    (with tenor), RECOVERY_RATE_SHOCK.
  FX forward points: FORWARD_POINTS_LEVEL, FORWARD_POINTS_SLOPE, KEY_TENOR_SHOCK (SPOT_SHOCK is refused:
    points carry no spot).
  forward curve: FORWARD_LEVEL, FORWARD_SLOPE, KEY_TENOR_SHOCK.
  FX vol surface: ATM_VOL_LEVEL / VOL_LEVEL / VOL_TERM_STRUCTURE, RISK_REVERSAL_25D/10D, BUTTERFLY_25D/10D,
    VOL_TERM_STEEPEN / VOL_TERM_SLOPE / VOL_TERM_FLATTEN, VOL_TERM_KEY_<tenor>, VOL_TERM_CURVATURE.
    A risk reversal moves the 25C row up and the 25P row down by half the shock (or, on a surface
    quoted as ATM/RR/BF rows, its RR row by the shock); a butterfly moves both wings (or the BF row).
    On a surface given by expiry dates a tenor names the expiry nearest the reference date plus the
    tenor, within a week; a key tenor with no expiry makes the application invalid.
  equity/commodity vol surface: VOL_LEVEL / ATM_VOL_LEVEL, VOL_TERM_STEEPEN / VOL_TERM_SLOPE,
    VOL_TERM_FLATTEN, VOL_TERM_KEY_TENOR / VOL_TERM_KEY_DATE / KEY_DATE_SHOCK (one expiry, with tenor).
  local vol: VOL_LEVEL, LONG_TERM_VOL, VOL_OF_VOL, SPOT_SHOCK.
shock_value: size in shock_unit (a finite number; NaN or infinity makes the application invalid).
shock_unit: \"bp\", \"bps\", \"basis point\" or \"basis points\" (value / 10000); \"percent\", \"%\" or
  \"pct\" (value / 100; relative on FX and local vol levels); \"absolute\", \"abs\" or \"\" (the value
  itself). Any letter case, surrounding spaces ignored. Any other text makes the application invalid,
  with an error naming the unit and the factor type, for every kind of object.
tenor, pivot_tenor, short_reference, long_reference: period texts (\"5Y\", \"6M\").
Default: shock_unit \"bp\", use_linear_interpolation True, shock_value 0, every text empty."

%feature("docstring") kez::scenario::Scenario
"A scenario definition: at most one object of each of eight kinds, named by its registry identifier,
with the FactorShockVector of shocks for it (yield_curve_id / yield_curve_shocks, fx_forward_curve_id,
vol_surface_id, spread_curve_id, credit_curve_id, forward_curve_id, vol_surface_generic_id, localvol_id).
scenario_type: Scenario_ScenarioType_DETERMINISTIC (default), _HISTORICAL, _REGULATORY, _CUSTOM.
scenario_date, created_date: texts 'YYYY-MM-DD' ('' is the null date, the default).
List attributes are the record's own lists: changes made through them change the record; assigning a
list or FactorShockVector copies it in."

%feature("docstring") kez::scenario::ScenarioGroup
"Scenario identifiers applied together, in order. apply_mode: ScenarioGroupApplyMode_SEQUENTIAL
(default; each scenario starts from the state the previous ones left) or ScenarioGroupApplyMode_PARALLEL
(each on the base state). created_date: text 'YYYY-MM-DD' ('' is the null date)."

%feature("docstring") kez::scenario::ScenarioResult
"Outcome of one application: the scenario's identity and, per kind, a map (view) of identifier to the
shocked object's shared-pointer object. is_valid False with the reason in error_message when a shock
failed (nothing is then stored for the scenario). Default: is_valid True, error_message ''."

%feature("docstring") kez::scenario::ScenarioGroupResult
"Outcome of a group: applied_scenario_ids in order, scenario_results by id, final_snapshot (the combined
state), is_valid / error_message (\"Failed to apply scenario '<id>': ...\" or \"Scenario definition not
found: <id>\")."

%feature("docstring") kez::scenario::MarketDataSnapshot
"Market objects of one state by identifier: eight object maps (yield_curves, fx_forward_curves,
vol_surfaces, spread_curves, credit_curves, forward_curves, vol_surfaces_generic, localvols; views of
identifier to shared-pointer objects) and six dependency maps of identifier to identifier. Copies share
the objects. Identifiers are case-sensitive."

%feature("docstring") kez::scenario::MarketDataSnapshot::MarketDataSnapshot
"MarketDataSnapshot(): an empty state (no objects, no dependencies); the registry's getSnapshot and
getBaseSnapshot hand out filled copies."

// ---- the registry

%feature("docstring") kez::MMarketDataRegistry
"Market objects registered by identifier under a base snapshot, and the shocked states that applying
scenarios and groups stores, one snapshot per scenario key. Lookups take an optional scenario id ('' or
omitted: the base). The registry shares every object it is given and lookups hand out shared-pointer
objects (YieldCurveSharedPtr, ...; MYieldCurve(ptr) and the like make a usable object of one).
Safe to use from several threads: lookups run together, changes one at a time."

%feature("docstring") kez::MMarketDataRegistry::MMarketDataRegistry
"MarketDataRegistry(): an empty registry (an empty base snapshot, no scenarios defined)."

%define KEZ_REGISTRY_REGISTER_DOC(METHOD, KIND, PTR, MCLASS, EXTRA)
%feature("docstring") kez::MMarketDataRegistry::METHOD
"METHOD(id, object" EXTRA "): registers the " KIND " under id in the base snapshot (replacing an entry
with that id; scenario snapshots are not touched). object: a " PTR " or an " MCLASS " (shared, not
copied). None or an empty object raises ValueError \"MarketDataRegistry::METHOD received null ...\"."
%feature("docstring") kez::MMarketDataRegistry::METHOD ## FromWrapper
"METHOD ## FromWrapper(id, handle" EXTRA "): the same with the handle of a " KIND " (getHandler()).
None raises ValueError \"MarketDataRegistry::METHOD ## FromWrapper received null handler\"; a stale or
foreign handle ValueError; the handle of another class TypeError (\"... not a " KIND " ...\")."
%enddef
KEZ_REGISTRY_REGISTER_DOC(registerYieldCurve, "yield curve", "YieldCurveSharedPtr", "MYieldCurve", "")
KEZ_REGISTRY_REGISTER_DOC(registerFXForwardCurve, "fx forward curve", "FXForwardPointsCurveSharedPtr",
                          "MFXForwardPointsCurve", "")
KEZ_REGISTRY_REGISTER_DOC(registerVolSurface, "vol surface", "FXVolSurfaceSharedPtr", "MFXVolSurface",
                          ", fxForwardCurveId='', domesticCurveId='', foreignCurveId=''; non-empty ids are recorded as the surface's dependencies")
KEZ_REGISTRY_REGISTER_DOC(registerSpreadCurve, "spread curve", "BondSpreadCurveSharedPtr", "MBondSpreadCurve",
                          ", underlyingCurveId=''; a non-empty id is recorded as its underlying yield curve")
KEZ_REGISTRY_REGISTER_DOC(registerCreditCurve, "credit curve", "CreditCurveSharedPtr", "MCreditCurve", "")
KEZ_REGISTRY_REGISTER_DOC(registerForwardCurve, "forward curve", "ForwardCurveSharedPtr", "MForwardCurve", "")
KEZ_REGISTRY_REGISTER_DOC(registerVolSurfaceGeneric, "generic vol surface", "VolSurfaceSharedPtr", "MVolSurface",
                          ", yieldCurveId='', forwardCurveId=''; non-empty ids are recorded as its dependencies")
KEZ_REGISTRY_REGISTER_DOC(registerLocalVol, "localvol", "LocalVolSharedPtr", "MLocalVol", "")

%define KEZ_REGISTRY_LOOKUP_DOC(METHOD, KIND, PTR)
%feature("docstring") kez::MMarketDataRegistry::METHOD
"METHOD(id, scenarioId=''): the " KIND " under id as a " PTR " (an owner: it stays valid whatever the
registry does later). RuntimeError \"MarketDataRegistry: missing " KIND " with id '<id>'\" (with
\" under scenario '<scenarioId>'\" for a scenario lookup), or \"MarketDataRegistry: scenario '<id>' not
found\"."
%enddef
KEZ_REGISTRY_LOOKUP_DOC(getYieldCurve, "yield curve", "YieldCurveSharedPtr")
KEZ_REGISTRY_LOOKUP_DOC(getFXForwardCurve, "fx forward curve", "FXForwardPointsCurveSharedPtr")
KEZ_REGISTRY_LOOKUP_DOC(getVolSurface, "vol surface", "FXVolSurfaceSharedPtr")
KEZ_REGISTRY_LOOKUP_DOC(getSpreadCurve, "spread curve", "BondSpreadCurveSharedPtr")
KEZ_REGISTRY_LOOKUP_DOC(getCreditCurve, "credit curve", "CreditCurveSharedPtr")
KEZ_REGISTRY_LOOKUP_DOC(getForwardCurve, "forward curve", "ForwardCurveSharedPtr")
KEZ_REGISTRY_LOOKUP_DOC(getLocalVol, "localvol", "LocalVolSharedPtr")
%feature("docstring") kez::MMarketDataRegistry::getVolSurfaceGeneric
"getVolSurfaceGeneric(id, scenarioId=''): the equity or commodity surface under id as a
VolSurfaceSharedPtr, or None when the snapshot has no such id. An unknown scenario raises RuntimeError."

%feature("docstring") kez::MMarketDataRegistry::getSnapshot
"getSnapshot(scenarioId=''): a copy of the base or scenario snapshot (the objects shared)."
%feature("docstring") kez::MMarketDataRegistry::getBaseSnapshot "A copy of the base snapshot (the objects shared)."
%feature("docstring") kez::MMarketDataRegistry::hasScenario "True when a scenario snapshot is stored under the key."
%feature("docstring") kez::MMarketDataRegistry::removeScenario
"Erases the snapshot and result under the key (nothing for an unknown key); definitions are kept."
%feature("docstring") kez::MMarketDataRegistry::clearScenarios
"Erases every scenario snapshot and result; the base snapshot and the definitions are kept."
%feature("docstring") kez::MMarketDataRegistry::clearBaseSnapshot
"Empties the base snapshot; scenario snapshots, results and definitions are kept."
%feature("docstring") kez::MMarketDataRegistry::setSpreadUnderlyingCurve
"setSpreadUnderlyingCurve(spreadCurveId, underlyingCurveId): written in the base and every scenario snapshot."
%feature("docstring") kez::MMarketDataRegistry::setVolSurfaceDependencies
"setVolSurfaceDependencies(volSurfaceId, fxForwardCurveId, domesticCurveId, foreignCurveId): written in
the base and every scenario snapshot, empty texts included."
%feature("docstring") kez::MMarketDataRegistry::registerScenarioDefinition
"Stores a copy of the Scenario under its scenario_id (ValueError when that is empty)."
%feature("docstring") kez::MMarketDataRegistry::getScenarioDefinition
"A copy of the definition stored under the id, or None."
%feature("docstring") kez::MMarketDataRegistry::getScenarioResult
"A copy of the result stored under the key by the last application, or None."
%feature("docstring") kez::MMarketDataRegistry::applyScenario
"applyScenario(scenario) or applyScenario(key, scenario): shocks copies of the objects the scenario
names and stores the state under the key (the scenario's scenario_id in the first form). Returns the
ScenarioResult; a failed shock gives is_valid False, removes the snapshot under the key and raises
nothing. ValueError for an empty key."
%feature("docstring") kez::MMarketDataRegistry::applyScenarioGroup
"applyScenarioGroup(group) or applyScenarioGroup(groupId, scenarioIds, applyMode=
ScenarioGroupApplyMode_SEQUENTIAL): applies registered definitions in order. Sequential stores the state
after each X under '<groupId>_X' and X, parallel each X on the base under X; the combined state goes
under groupId. Returns a ScenarioGroupResult; a failure makes it invalid (never an exception). ValueError
for an empty group id, an empty list or an apply mode other than 0 and 1."
