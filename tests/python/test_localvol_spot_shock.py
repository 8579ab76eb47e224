"""Spot stresses of local volatilities in a scenario. The rule: the spot becomes spot x (1 + y)
whatever the unit, and the surface moves with it in proportion (sticky moneyness), so the shocked
local volatility at (K (1 + y), T) is the base one at (K, T); a level shock on top adds its amount.
A Heston model, homogeneous in the underlying, keeps its parameters."""
import datetime as dt
import json
import math

import pytest

import kez

R, S, RATE, DIVIDEND = "2025-10-08", 2450.0, 0.024, 0.011


def _n(x):
    return 0.5 * math.erfc(-x / math.sqrt(2.0))


def _local_vol(model):
    # Black premiums of a smile in log-moneyness, so that the fit has a shape to hold.
    curve = kez.MYieldCurve(R, json.dumps(["2026-10-08", "2030-10-08", "2035-10-08"]), json.dumps([RATE] * 3),
                            366, 1, 2)
    expiries, types, strikes, premiums, vols = [], [], [], [], []
    for days in (120, 240, 480):
        T = days / 365.0
        F = S * math.exp((RATE - DIVIDEND) * T)
        for m in (0.75, 0.9, 1.0, 1.1, 1.25):
            K = S * m
            x = math.log(K / F)
            v = 0.22 - 0.08 * x + 0.05 * x * x
            sd = v * math.sqrt(T)
            w = 1 if K >= F else -1
            d1 = -x / sd + sd / 2
            expiries.append((dt.date(2025, 10, 8) + dt.timedelta(days=days)).isoformat())
            types.append(0 if w == 1 else 1)
            strikes.append(K)
            vols.append(v)
            premiums.append(math.exp(-RATE * T) * w * (F * _n(w * d1) - K * _n(w * (d1 - sd))))
    return kez.MLocalVol(R, S, json.dumps(expiries), json.dumps(types), json.dumps(strikes), json.dumps(premiums),
                         curve, DIVIDEND, model, 6, "", None, 0, "", json.dumps(vols), 3, True)


def _shocked(lv, shocks):
    registry = kez.MarketDataRegistry()
    registry.registerLocalVol("CSI", lv)
    scenario = kez.Scenario()
    scenario.scenario_id = "DOWN"
    scenario.localvol_id = "CSI"
    for factor, value, unit in shocks:
        shock = kez.FactorShock()
        shock.factor_type, shock.shock_value, shock.shock_unit = factor, value, unit
        scenario.localvol_shocks.append(shock)
    result = registry.applyScenario(scenario)
    assert result.is_valid, result.error_message
    return kez.MLocalVol(registry.getLocalVol("CSI", "DOWN"))


# (model, shocks, spot factor, level added)
@pytest.mark.parametrize("model, shocks, factor, level", [
    (4, [("SPOT_SHOCK", -0.08, "")], 0.92, 0.0),
    (5, [("SPOT_SHOCK", -0.08, "")], 0.92, 0.0),
    # "whatever the unit": -8 percent is the same stress.
    (4, [("SPOT_SHOCK", -8.0, "percent")], 0.92, 0.0),
    (5, [("SPOT_SHOCK", -8.0, "%")], 0.92, 0.0),
    (4, [("SPOT_SHOCK", -0.1, "")], 0.9, 0.0),
    # Two spot shocks compound; a level shock in between adds to the moved surface.
    (4, [("SPOT_SHOCK", 0.05, ""), ("VOL_LEVEL", 0.01, ""), ("SPOT_SHOCK", 0.1, "")], 1.05 * 1.1, 0.01),
    (5, [("VOL_LEVEL", 0.01, ""), ("SPOT_SHOCK", -0.2, "")], 0.8, 0.01),
])
def test_dupire_spot_stress_moves_the_surface_with_the_spot(model, shocks, factor, level):
    base = _local_vol(model)
    shocked = _shocked(base, shocks)
    assert shocked.GetSpot() == pytest.approx(S * factor, rel=1e-15)
    assert shocked.GetSpot() != base.GetSpot()
    compared = 0
    for K in (1900.0, 2200.0, 2450.0, 2700.0, 3000.0):
        for date in ("2026-02-05", "2026-06-05", "2026-10-08", "2027-01-31"):
            before = base.GetVolatility(K, date)
            if before <= 1e-6:  # the floor of the fitted polynomial; the level shock does not lift it
                continue
            assert shocked.GetVolatility(K * factor, date) == pytest.approx(before + level, rel=1e-12), (K, date)
            compared += 1
    assert compared >= 8


# ---- Forex: the outrights move with the spot (the forward points scale by 1 + y too), the rates stay

FX_R, FX_S = "2025-01-15", 7.10
FX_EXPIRIES = ("2025-04-15", "2025-07-15", "2026-01-15")
FX_DATES = ("2025-03-03", "2025-05-20", "2025-10-15", "2026-01-15")


def _fx_local_vol(model, target):
    pillars = json.dumps([f"{2025 + k}-01-15" for k in (1, 2, 5, 10)])
    domestic = kez.MYieldCurve(FX_R, pillars, json.dumps([0.02] * 4), 366, 1, 2)
    foreign = kez.MYieldCurve(FX_R, pillars, json.dumps([0.045] * 4), 366, 1, 2)
    calendar = kez.MCalendar()
    points = kez.MFXForwardPointsCurve(FX_R, json.dumps(["1M", "3M", "6M", "1Y", "2Y"]),
                                       json.dumps([-900.0, -1300.0, -1800.0, -2600.0, -3900.0]), FX_S, 2,
                                       calendar.getHandler(), "USD/CNY", 10000.0)
    expiries, types, strikes, premiums, vols = [], [], [], [], []
    for expiry in FX_EXPIRIES:
        T = (dt.date.fromisoformat(expiry) - dt.date(2025, 1, 15)).days / 365.0
        F = FX_S * math.exp((0.02 - 0.045) * T)
        for m in (0.94, 0.97, 1.0, 1.03, 1.06):
            K = F * m
            x = math.log(K / F)
            v = 0.06 + 0.2 * x + 1.5 * x * x
            sd = v * math.sqrt(T)
            w = 1 if K >= F else -1
            d1 = -x / sd + sd / 2
            expiries.append(expiry)
            types.append(0 if w == 1 else 1)
            strikes.append(K)
            vols.append(v)
            premiums.append(math.exp(-0.02 * T) * w * (F * _n(w * d1) - K * _n(w * (d1 - sd))))
    return kez.MLocalVol(FX_R, FX_S, json.dumps(expiries), json.dumps(types), json.dumps(strikes),
                         json.dumps(premiums), False, domestic, foreign, points, target, model, 6, "", calendar, 0, "",
                         json.dumps(vols), 3, True)


# (model, quote kind: 1 points from the two curves, 2 foreign curve implied, 3 domestic curve implied, y)
@pytest.mark.parametrize("model, target, y", [
    (model, target, y) for model in (3, 4, 5) for target in (1, 2, 3) for y in (-0.08, 0.05)])
def test_forex_spot_stress_moves_forwards_and_surface_with_the_spot(model, target, y):
    base = _fx_local_vol(model, target)
    shocked = _shocked(base, [("SPOT_SHOCK", y, "")])
    factor = 1.0 + y
    assert shocked.GetSpot() == pytest.approx(FX_S * factor, rel=1e-15)
    for date in FX_EXPIRIES + FX_DATES:
        # Sticky moneyness: F' = F (1 + y), so F / S and the rates the two curves hold stay.
        assert shocked.GetForward(date, False) == pytest.approx(base.GetForward(date, False) * factor,
                                                                rel=1e-13), date
        assert shocked.GetRiskFreeRate(date, False) == pytest.approx(base.GetRiskFreeRate(date, False),
                                                                     rel=1e-12, abs=1e-15), date
        assert shocked.GetUnderlyingRate(date, False) == pytest.approx(base.GetUnderlyingRate(date, False),
                                                                       rel=1e-12, abs=1e-15), date
    if model == 3:  # Heston is homogeneous in the underlying and has no volatility function
        assert json.loads(shocked.Parameters()) == json.loads(base.Parameters())
        return
    compared = 0
    for K in (6.6, 6.8, 6.95, 7.1, 7.3):
        for date in FX_DATES:
            before = base.GetVolatility(K, date)
            if before <= 1e-6:  # the floor of the fitted polynomial
                continue
            assert shocked.GetVolatility(K * factor, date) == pytest.approx(before, rel=1e-10), (K, date)
            compared += 1
    assert compared >= 8
