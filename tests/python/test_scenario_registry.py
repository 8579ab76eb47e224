"""The scenario records, their lists and maps, the scenario constants and the market-data registry
as Python sees them: defaults, attributes by reference, every registration form, the registry's
messages, applications and groups, and a table of hostile input."""
import gc
import json
import math

import pytest

import kez

REF = "2025-01-02"
PILLARS = ["2026-01-02", "2027-01-04", "2030-01-02", "2035-01-02"]


def zero_curve(rate=0.03):
    """Continuous zero rates, linear: a LEVEL shock moves every zero rate by the same amount."""
    return kez.MYieldCurve(REF, json.dumps(PILLARS), json.dumps([rate] * len(PILLARS)), 366, 1, 2)


def credit_curve(curve, spread_bp=120.0):
    return kez.MCreditCurve(REF, json.dumps({"1Y": spread_bp, "3Y": spread_bp, "5Y": spread_bp}), curve, 0.4, 3, 2)


def shock(kind, value, unit="bp", tenor=""):
    s = kez.FactorShock()
    s.factor_type, s.shock_value, s.shock_unit, s.tenor = kind, value, unit, tenor
    return s


def curve_scenario(sid, curve_id, *shocks):
    sc = kez.Scenario()
    sc.scenario_id = sid
    sc.yield_curve_id = curve_id
    for s in shocks:
        sc.yield_curve_shocks.append(s)
    return sc


def zero_rate(shared, date):
    return kez.MYieldCurve(shared).ZeroRate(date)


# ---- records and constants

def test_record_defaults():
    s = kez.FactorShock()
    assert (s.factor_type, s.shock_value, s.shock_unit, s.use_linear_interpolation) == ("", 0.0, "bp", True)
    assert all(getattr(s, f) == "" for f in ("tenor", "pivot_tenor", "short_reference", "long_reference",
                                             "factor_name", "description"))
    for result in (kez.ScenarioResult(), kez.ScenarioGroupResult()):
        assert result.is_valid is True and result.error_message == ""
    sc = kez.Scenario()
    assert sc.scenario_type == kez.Scenario_ScenarioType_DETERMINISTIC
    assert sc.scenario_date == "" and sc.created_date == "" and len(sc.yield_curve_shocks) == 0
    assert kez.ScenarioGroup().apply_mode == kez.ScenarioGroupApplyMode_SEQUENTIAL
    snapshot = kez.MarketDataSnapshot()
    assert len(snapshot.yield_curves) == 0 and len(snapshot.spread_to_underlying_curve) == 0


CONSTANTS = [("Scenario_ScenarioType_DETERMINISTIC", 0), ("Scenario_ScenarioType_HISTORICAL", 1),
             ("Scenario_ScenarioType_REGULATORY", 2), ("Scenario_ScenarioType_CUSTOM", 3),
             ("ScenarioGroupApplyMode_SEQUENTIAL", 0), ("ScenarioGroupApplyMode_PARALLEL", 1),
             ("YieldCurveFactor_LEVEL", 0), ("YieldCurveFactor_TWIST_SHORT_LONG", 4),
             ("FXForwardFactor_SPOT_SHOCK", 0), ("FXForwardFactor_KEY_TENOR_SHOCK", 3),
             ("VolSurfaceFactor_ATM_VOL_LEVEL", 0), ("VolSurfaceFactor_VOL_SMILE_SHIFT", 6),
             ("SpreadCurveFactor_SPREAD_LEVEL", 0), ("SpreadCurveFactor_TIGHTENING", 5),
             ("CreditCurveFactor_CDS_SPREAD_LEVEL", 0), ("CreditCurveFactor_RECOVERY_RATE_SHOCK", 4)]


@pytest.mark.parametrize("name, value", CONSTANTS)
def test_module_constants(name, value):
    assert getattr(kez, name) == value


def test_dates_are_texts():
    sc = kez.Scenario()
    sc.scenario_date = "2025/03/31"
    assert sc.scenario_date == "2025-03-31"
    sc.scenario_date = ""
    assert sc.scenario_date == ""
    with pytest.raises((ValueError, RuntimeError)):
        sc.created_date = "2025-13-45"


def test_factor_shock_vector_sequence_protocol():
    v = kez.FactorShockVector(3, shock("LEVEL", 5))
    assert len(v) == 3 and bool(v) and v[0].shock_value == 5
    v.append(shock("SLOPE", 1))
    v.insert(0, shock("CURVATURE", 2))
    assert [s.factor_type for s in v] == ["CURVATURE", "LEVEL", "LEVEL", "LEVEL", "SLOPE"]
    assert v.front().factor_type == "CURVATURE" and v.back().factor_type == "SLOPE"
    assert [s.factor_type for s in v[1:3]] == ["LEVEL", "LEVEL"]
    del v[1:4]
    assert [s.factor_type for s in v] == ["CURVATURE", "SLOPE"]
    v[0] = shock("KEY_RATE", 3, tenor="5Y")
    assert v.pop().factor_type == "SLOPE" and len(v) == 1
    v.reserve(10)
    assert v.capacity() >= 10
    v.resize(2)
    assert v[1].shock_unit == "bp"
    other = kez.FactorShockVector()
    v.swap(other)
    assert len(v) == 0 and len(other) == 2
    other.clear()
    assert not other
    with pytest.raises(IndexError):
        other[0]


def test_list_and_map_attributes_are_the_records_own():
    sc = kez.Scenario()
    shocks = sc.yield_curve_shocks
    shocks.append(shock("LEVEL", 25))
    sc.tags.append("stress")
    assert len(sc.yield_curve_shocks) == 1 and list(sc.tags) == ["stress"]
    # Assigning copies: a plain list is taken too, and later changes of it stay out of the record.
    mine = [shock("SLOPE", 1), shock("LEVEL", 2)]
    sc.credit_curve_shocks = mine
    mine.append(shock("LEVEL", 3))
    assert [s.factor_type for s in sc.credit_curve_shocks] == ["SLOPE", "LEVEL"]
    # A list taken from a record keeps the record alive.
    tags = kez.Scenario().tags
    gc.collect()
    tags.append("x")
    assert list(tags) == ["x"]


def test_snapshot_maps_share_objects_and_copies_are_separate():
    registry = kez.MarketDataRegistry()
    curve = zero_curve()
    registry.registerYieldCurve("USD", curve)
    first = registry.getSnapshot()
    second = registry.getSnapshot()
    second.yield_curves["EUR"] = registry.getYieldCurve("USD")
    assert "EUR" not in first.yield_curves and "EUR" in second.yield_curves
    assert list(first.yield_curves) == ["USD"] and "usd" not in first.yield_curves
    with pytest.raises(KeyError):
        first.yield_curves["usd"]
    # The entries are the registered curve itself.
    assert kez.MYieldCurve(first.yield_curves["USD"]).getHandler() == curve.getHandler()
    with pytest.raises(ValueError):
        first.yield_curves["X"] = kez.YieldCurveSharedPtr()


# ---- registration forms and lookups

def registration_forms():
    return [
        ("object", lambda r, c: r.registerYieldCurve("USD", c)),
        ("shared pointer", lambda r, c: r.registerYieldCurve("USD", kez.CreateYieldCurveSharedPtr(c))),
        ("handle", lambda r, c: r.registerYieldCurveFromWrapper("USD", c.getHandler())),
    ]


@pytest.mark.parametrize("form, register", registration_forms(), ids=[f[0] for f in registration_forms()])
def test_every_form_shares_the_callers_curve(form, register):
    registry = kez.MarketDataRegistry()
    curve = zero_curve()
    handle = curve.getHandler()
    register(registry, curve)
    assert kez.MYieldCurve(registry.getYieldCurve("USD")).getHandler() == handle
    assert kez.MYieldCurve(registry.getYieldCurve("USD", "")).getHandler() == handle
    # The registry co-owns it: the caller's object may go.
    expected = curve.DiscountFactor("2030-01-02")
    del curve
    gc.collect()
    assert kez.MYieldCurve(registry.getYieldCurve("USD")).DiscountFactor("2030-01-02") == expected


def test_other_kinds_register_and_look_up():
    registry = kez.MarketDataRegistry()
    curve = zero_curve()
    credit = credit_curve(curve)
    registry.registerCreditCurve("C", credit)
    registry.registerCreditCurveFromWrapper("C2", credit.getHandler())
    for cid in ("C", "C2"):
        assert kez.MCreditCurve(registry.getCreditCurve(cid)).getHandler() == credit.getHandler()
    assert registry.getVolSurfaceGeneric("absent") is None


def test_registry_messages():
    registry = kez.MarketDataRegistry()
    registry.registerYieldCurve("USD", zero_curve())
    with pytest.raises(RuntimeError, match=r"^MarketDataRegistry: missing yield curve with id 'EUR'$"):
        registry.getYieldCurve("EUR")
    result = registry.applyScenario(curve_scenario("S1", "USD", shock("LEVEL", 1)))
    assert result.is_valid, result.error_message
    with pytest.raises(RuntimeError,
                       match=r"^MarketDataRegistry: missing yield curve with id 'EUR' under scenario 'S1'$"):
        registry.getYieldCurve("EUR", "S1")
    with pytest.raises(RuntimeError, match=r"^MarketDataRegistry: scenario 'X' not found$"):
        registry.getYieldCurve("USD", "X")
    with pytest.raises(RuntimeError, match=r"^MarketDataRegistry: scenario 'X' not found$"):
        registry.getVolSurfaceGeneric("USD", "X")
    with pytest.raises(RuntimeError, match=r"^MarketDataRegistry: missing credit curve with id 'C'$"):
        registry.getCreditCurve("C")
    with pytest.raises(RuntimeError, match=r"^MarketDataRegistry: missing localvol with id 'L'$"):
        registry.getLocalVol("L")


def test_level_shock_and_scenario_bookkeeping():
    registry = kez.MarketDataRegistry()
    registry.registerYieldCurve("USD", zero_curve(0.03))
    result = registry.applyScenario("K", curve_scenario("OWN", "USD", shock("LEVEL", 25)))
    assert result.is_valid and result.scenario_id == "OWN"
    assert registry.hasScenario("K") and not registry.hasScenario("OWN")
    # Continuous zero rates, linear: +25 bp at every date.
    for date in PILLARS + ["2028-06-30"]:
        assert zero_rate(registry.getYieldCurve("USD", "K"), date) == pytest.approx(0.0325, abs=1e-13)
        assert zero_rate(registry.getYieldCurve("USD"), date) == pytest.approx(0.03, abs=1e-13)
    assert list(result.yield_curves) == ["USD"]
    assert registry.getScenarioResult("K").is_valid and registry.getScenarioResult("nothing") is None
    registry.removeScenario("K")
    registry.removeScenario("never")
    assert not registry.hasScenario("K")


def test_failed_application_reports_and_leaves_the_base():
    registry = kez.MarketDataRegistry()
    registry.registerYieldCurve("USD", zero_curve())
    assert registry.applyScenario(curve_scenario("S", "USD", shock("LEVEL", 1))).is_valid
    bad = registry.applyScenario(curve_scenario("S", "USD", shock("LEVEL", float("nan"))))
    assert not bad.is_valid and "shock_value is not finite" in bad.error_message
    assert not registry.hasScenario("S")
    assert zero_rate(registry.getYieldCurve("USD"), "2030-01-02") == pytest.approx(0.03, abs=1e-13)


def test_groups_sequential_and_parallel():
    registry = kez.MarketDataRegistry()
    registry.registerYieldCurve("C", zero_curve(0.03))
    for sid in ("A", "B"):
        registry.registerScenarioDefinition(curve_scenario(sid, "C", shock("LEVEL", 10)))
    assert registry.getScenarioDefinition("A").yield_curve_id == "C" and registry.getScenarioDefinition("Z") is None
    seq = registry.applyScenarioGroup("G", ["A", "B"])
    assert seq.is_valid and list(seq.applied_scenario_ids) == ["A", "B"]
    d = "2030-01-02"
    for key, move in (("G_A", 0.001), ("G_B", 0.002), ("G", 0.002), ("B", 0.002), ("A", 0.001)):
        assert zero_rate(registry.getYieldCurve("C", key), d) == pytest.approx(0.03 + move, abs=1e-13), key
    assert zero_rate(seq.final_snapshot.yield_curves["C"], d) == pytest.approx(0.032, abs=1e-13)
    assert set(seq.scenario_results.keys()) == {"A", "B"}
    par = registry.applyScenarioGroup("P", ["A", "B"], kez.ScenarioGroupApplyMode_PARALLEL)
    assert par.is_valid and list(par.applied_scenario_ids) == ["A", "B"]
    for key in ("A", "B", "P"):
        assert zero_rate(registry.getYieldCurve("C", key), d) == pytest.approx(0.031, abs=1e-13), key
    missing = registry.applyScenarioGroup("M", ["A", "nope"])
    assert not missing.is_valid and missing.error_message == "Scenario definition not found: nope"


# ---- hostile input

def stale_handle():
    curve = zero_curve()
    handle = curve.getHandler()
    curve.Dispose()
    del curve
    gc.collect()
    return handle


def hostile_cases():
    curve = zero_curve()
    credit = credit_curve(curve)
    calendar = kez.MCalendar("", "USD", "[]")
    return [
        ("None curve", lambda reg: reg.registerYieldCurve("USD", None), ValueError,
         "MarketDataRegistry::registerYieldCurve received null curve"),
        ("empty shared pointer", lambda reg: reg.registerYieldCurve("USD", kez.YieldCurveSharedPtr()), ValueError,
         "MarketDataRegistry::registerYieldCurve received null curve"),
        ("None surface", lambda reg: reg.registerVolSurfaceGeneric("V", None), ValueError,
         "MarketDataRegistry::registerVolSurfaceGeneric received null surface"),
        ("None local vol", lambda reg: reg.registerLocalVol("L", None), ValueError,
         "MarketDataRegistry::registerLocalVol received null localvol"),
        ("None handle", lambda reg: reg.registerYieldCurveFromWrapper("USD", None), ValueError,
         "MarketDataRegistry::registerYieldCurveFromWrapper received null handler"),
        ("stale handle", lambda reg: reg.registerYieldCurveFromWrapper("USD", stale_handle()), ValueError,
         "registerYieldCurveFromWrapper: the handle names no live object"),
        ("credit handle as a yield curve", lambda reg: reg.registerYieldCurveFromWrapper("USD", credit.getHandler()),
         TypeError, "registerYieldCurveFromWrapper: the handle is a class kez::CreditCurve, not a yield curve"),
        ("curve handle as a local vol", lambda reg: reg.registerLocalVolFromWrapper("L", curve.getHandler()),
         TypeError, "registerLocalVolFromWrapper: the handle is a class kez::YieldCurve, not a localvol"),
        ("calendar handle as a credit curve",
         lambda reg: reg.registerCreditCurveFromWrapper("C", calendar.getHandler()), TypeError,
         "registerCreditCurveFromWrapper: the handle is a class kez::Calendar, not a credit curve"),
        ("credit object as a yield curve", lambda reg: reg.registerYieldCurve("USD", credit), TypeError, ""),
        ("number as a curve", lambda reg: reg.registerYieldCurve("USD", 3.5), TypeError, ""),
        ("number as a handle", lambda reg: reg.registerYieldCurveFromWrapper("USD", 12345), TypeError, ""),
        ("None id", lambda reg: reg.registerYieldCurve(None, curve), ValueError, "invalid null reference"),
        ("number id", lambda reg: reg.getYieldCurve(7), TypeError, ""),
        ("None scenario id", lambda reg: reg.getYieldCurve("USD", None), ValueError, "invalid null reference"),
        ("None scenario", lambda reg: reg.applyScenario(None), (ValueError, TypeError), ""),
        ("empty scenario id", lambda reg: reg.applyScenario(kez.Scenario()), ValueError,
         "MarketDataRegistry::applyScenario requires scenario.scenario_id to be set"),
        ("empty key", lambda reg: reg.applyScenario("", kez.Scenario()), ValueError,
         "MarketDataRegistry::applyScenario received empty scenario_id"),
        ("empty definition id", lambda reg: reg.registerScenarioDefinition(kez.Scenario()), ValueError,
         "MarketDataRegistry::registerScenarioDefinition requires scenario.scenario_id to be set"),
        ("empty group id", lambda reg: reg.applyScenarioGroup("", ["A"]), ValueError,
         "MarketDataRegistry::applyScenarioGroup requires group.group_id to be set"),
        ("empty group list", lambda reg: reg.applyScenarioGroup("G", []), ValueError,
         "MarketDataRegistry::applyScenarioGroup requires at least one scenario_id"),
        ("group list of numbers", lambda reg: reg.applyScenarioGroup("G", [1, 2]), TypeError, ""),
        ("apply mode 7", lambda reg: reg.applyScenarioGroup("G", ["A"], 7), ValueError, "apply_mode must be"),
        ("group record mode -1", lambda reg: reg.applyScenarioGroup(_group("G", ["A"], -1)), ValueError,
         "apply_mode must be"),
    ], calendar


def _group(gid, ids, mode):
    group = kez.ScenarioGroup()
    group.group_id = gid
    group.scenario_ids = ids
    group.apply_mode = mode
    return group


def test_hostile_input_is_refused_and_leaves_the_registry_unchanged():
    cases, calendar = hostile_cases()
    failures = []
    for label, call, kind, text in cases:
        registry = kez.MarketDataRegistry()
        base = zero_curve(0.02)
        registry.registerYieldCurve("USD", base)
        try:
            call(registry)
            failures.append(f"{label}: nothing raised")
        except kind as error:
            if text not in str(error):
                failures.append(f"{label}: {type(error).__name__} {error}")
        except Exception as error:  # noqa: BLE001 - a wrong kind of error is the finding
            failures.append(f"{label}: {type(error).__name__} {error}")
        snapshot = registry.getBaseSnapshot()
        if list(snapshot.yield_curves) != ["USD"] or list(snapshot.localvols) or list(snapshot.credit_curves):
            failures.append(f"{label}: the base snapshot changed")
        if kez.MYieldCurve(registry.getYieldCurve("USD")).getHandler() != base.getHandler():
            failures.append(f"{label}: the registered curve changed")
    calendar.Dispose()
    assert failures == []


@pytest.mark.parametrize("value", [float("nan"), float("inf"), -float("inf")])
def test_non_finite_shock_values_give_invalid_results(value):
    registry = kez.MarketDataRegistry()
    registry.registerYieldCurve("USD", zero_curve())
    result = registry.applyScenario(curve_scenario("S", "USD", shock("LEVEL", value)))
    assert not result.is_valid and "shock_value is not finite" in result.error_message
    assert math.isfinite(zero_rate(registry.getYieldCurve("USD"), "2030-01-02"))
