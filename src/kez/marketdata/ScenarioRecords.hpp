/*
 * Holds the data passed into and out of the scenario engine. A Scenario names at most one market
 * object per kind by identifier, with a list of FactorShock for it; the engine looks the
 * identifier up in a MarketDataSnapshot and files the new object in a ScenarioResult under the
 * same identifier. The snapshot's identifier maps tie surfaces and spread curves to the curves
 * they depend on, so a surface can be put on curves shocked in the same scenario.
 */
#pragma once

// The plain records with which market scenarios are described and their outcome reported, and the
// market state by identifier that the registry keeps for its base and for every applied scenario.
// Copies of a snapshot or result copy the maps and share the market objects: a shocked object is
// always a new object, never an edit of a shared one, so sharing is safe.

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kez/time/Date.hpp"

namespace kez {

// The records hold these classes through boost::shared_ptr, so declarations are enough here. Code
// that creates or reads the objects needs their full headers.
class YieldCurve;
class FXForwardPointsCurve;
class FXVolSurface;
class BondSpreadCurve;
class CreditCurve;
class ForwardCurve;
class VolSurface;
class LocalVol;

namespace scenario {

enum ScenarioGroupApplyMode : std::int32_t { SEQUENTIAL = 0, PARALLEL = 1 };

// Vocabulary for callers; shocks read the factor_type text, never these numbers.
enum YieldCurveFactor : std::int32_t { LEVEL = 0, SLOPE = 1, CURVATURE = 2, KEY_RATE = 3, TWIST_SHORT_LONG = 4 };
enum FXForwardFactor : std::int32_t {
    SPOT_SHOCK = 0,
    FORWARD_POINTS_LEVEL = 1,
    FORWARD_POINTS_SLOPE = 2,
    KEY_TENOR_SHOCK = 3
};
enum VolSurfaceFactor : std::int32_t {
    ATM_VOL_LEVEL = 0,
    VOL_TERM_STRUCTURE = 1,
    RISK_REVERSAL_25D = 2,
    BUTTERFLY_25D = 3,
    RISK_REVERSAL_10D = 4,
    BUTTERFLY_10D = 5,
    VOL_SMILE_SHIFT = 6
};
enum SpreadCurveFactor : std::int32_t {
    SPREAD_LEVEL = 0,
    SPREAD_SLOPE = 1,
    SPREAD_CURVATURE = 2,
    KEY_SPREAD_SHOCK = 3,
    WIDENING = 4,
    TIGHTENING = 5
};
enum CreditCurveFactor : std::int32_t {
    CDS_SPREAD_LEVEL = 0,
    CDS_SPREAD_SLOPE = 1,
    HAZARD_RATE_LEVEL = 2,
    DEFAULT_PROB_SHOCK = 3,
    RECOVERY_RATE_SHOCK = 4
};

// One move of one object. The size is shock_value times the scale of shock_unit: 25 with "bp" is
// 0.0025. The engine ignores case in factor_type and refuses a type unknown for the object's kind.
struct FactorShock {
    std::string factor_type;
    double shock_value = 0.0;
    std::string shock_unit = "bp";
    // When empty, a key-tenor shock takes the text after the last "_" of factor_type, so
    // "KEY_RATE_5Y" means 5Y.
    std::string tenor;
    // Empty reference tenors take the default of the shape being applied, such as 5Y for the pivot
    // of a yield curve slope.
    std::string pivot_tenor;
    std::string short_reference;
    std::string long_reference;
    std::string factor_name;
    bool use_linear_interpolation = true;
    std::string description;
};

struct Scenario {
    enum ScenarioType : std::int32_t { DETERMINISTIC = 0, HISTORICAL = 1, REGULATORY = 2, CUSTOM = 3 };

    std::string scenario_id;
    std::string scenario_name;
    std::string description;
    ScenarioType scenario_type = DETERMINISTIC;
    std::vector<std::string> tags;
    std::int32_t priority = 0;
    // An empty identifier leaves its kind out of the scenario. A set one that the snapshot lacks
    // makes the result invalid, except for spread curves, credit curves and local volatilities,
    // which are passed over.
    std::string yield_curve_id;
    std::vector<FactorShock> yield_curve_shocks;
    std::string fx_forward_curve_id;
    std::vector<FactorShock> fx_forward_shocks;
    std::string vol_surface_id;
    std::vector<FactorShock> vol_surface_shocks;
    std::string spread_curve_id;
    // Must stay empty when spread_curve_id is set, or the result comes back invalid.
    std::vector<FactorShock> spread_curve_shocks;
    std::string credit_curve_id;
    std::vector<FactorShock> credit_curve_shocks;
    std::string forward_curve_id;
    std::vector<FactorShock> forward_curve_shocks;
    std::string vol_surface_generic_id;
    std::vector<FactorShock> vol_surface_generic_shocks;
    std::string localvol_id;
    // With an empty list the local volatility is left out of the result, even when localvol_id is
    // set.
    std::vector<FactorShock> localvol_shocks;
    Date scenario_date;
    std::string created_by;
    Date created_date;
};

struct ScenarioGroup {
    std::string group_id;
    std::string group_name;
    std::string description;
    std::vector<std::string> scenario_ids;
    ScenarioGroupApplyMode apply_mode = SEQUENTIAL;
    std::vector<std::string> tags;
    std::int32_t priority = 0;
    std::string created_by;
    Date created_date;
};

using YieldCurveMap = std::map<std::string, boost::shared_ptr<YieldCurve>>;
using FXForwardCurveMap = std::map<std::string, boost::shared_ptr<FXForwardPointsCurve>>;
using FXVolSurfaceMap = std::map<std::string, boost::shared_ptr<FXVolSurface>>;
using SpreadCurveMap = std::map<std::string, boost::shared_ptr<BondSpreadCurve>>;
using CreditCurveMap = std::map<std::string, boost::shared_ptr<CreditCurve>>;
using ForwardCurveMap = std::map<std::string, boost::shared_ptr<ForwardCurve>>;
using VolSurfaceMap = std::map<std::string, boost::shared_ptr<VolSurface>>;
using LocalVolMap = std::map<std::string, boost::shared_ptr<LocalVol>>;
using IdentifierMap = std::map<std::string, std::string>;

// Holds just the objects the scenario named. When is_valid is false, objects finished before the
// failure are still in the maps, so test the flag before using them.
struct ScenarioResult {
    std::string scenario_id;
    std::string scenario_name;
    Date scenario_date;
    std::string description;
    YieldCurveMap yield_curves;
    FXForwardCurveMap fx_curves;
    FXVolSurfaceMap vol_surfaces;
    SpreadCurveMap spread_curves;
    CreditCurveMap credit_curves;
    ForwardCurveMap forward_curves;
    VolSurfaceMap vol_surfaces_generic;
    std::map<std::string, std::vector<double>> localvol_shocked_parameters;
    LocalVolMap localvols;
    bool is_valid = true;
    std::string error_message;
};

// A different type from kez::valuation::MarketDataSnapshot, whose price tables are scaled in
// place.
struct MarketDataSnapshot {
    YieldCurveMap yield_curves;
    FXForwardCurveMap fx_forward_curves;
    FXVolSurfaceMap vol_surfaces;
    SpreadCurveMap spread_curves;
    CreditCurveMap credit_curves;
    ForwardCurveMap forward_curves;
    VolSurfaceMap vol_surfaces_generic;
    LocalVolMap localvols;
    IdentifierMap spread_to_underlying_curve;
    // The key is the surface's identifier and the value the identifier of the linked curve.
    // Without an entry, the surface keeps the curve it already has.
    IdentifierMap vol_surface_to_fx_forward_curve;
    IdentifierMap vol_surface_to_domestic_curve;
    IdentifierMap vol_surface_to_foreign_curve;
    IdentifierMap vol_surface_generic_to_yield_curve;
    IdentifierMap vol_surface_generic_to_forward_curve;
};

struct ScenarioGroupResult {
    std::string group_id;
    std::string group_name;
    std::string description;
    std::vector<std::string> applied_scenario_ids;
    std::map<std::string, ScenarioResult> scenario_results;
    MarketDataSnapshot final_snapshot;
    bool is_valid = true;
    std::string error_message;
};

} // namespace scenario
} // namespace kez
