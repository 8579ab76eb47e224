"""Spot stresses of Dupire local volatilities in a scenario. The rule: the spot becomes spot x (1 + y)
whatever the unit, and the surface moves with it in proportion (sticky moneyness), so the shocked
local volatility at (K (1 + y), T) is the base one at (K, T); a level shock on top adds its amount."""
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
