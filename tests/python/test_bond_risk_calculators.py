"""The Python faces of the bond risk calculators: settings objects, scenario curves by handle and
the errors of bad input. Figures are checked in the C++ suite and the cross-checks."""
import json

import pytest

import kez

REF = "2025-01-15"


def _flat(rate):
    pillars = json.dumps([f"{2025 + k}-01-15" for k in (1, 2, 5, 10, 30)])
    return kez.MYieldCurve(REF, pillars, json.dumps([rate] * 5), 366, 1, 2)


def test_settings_round_trip_and_scenarios_repeat():
    calc = kez.BondVaRCalculator(kez.BondVaRCalculator().getConfig())
    pfe = kez.BondPFECalculator(kez.BondPFECalculator().getConfig())
    assert isinstance(pfe.getConfig(), kez.BondPFEConfig)
    base = _flat(0.03)
    first = kez.MYieldCurve(calc.generateYieldCurveScenarioPublic(base.getHandler(), REF, "2025-01-25", 0))
    again = kez.MYieldCurve(calc.generateYieldCurveScenarioPublic(base.getHandler(), REF, "2025-01-25", 0))
    one = kez.MYieldCurve(calc.generateYieldCurveScenarioPublic(base.getHandler(), REF, "2025-01-25", 1))
    for date in ("2026-01-15", "2035-01-15"):
        assert first.DiscountFactor(date) == again.DiscountFactor(date)
        assert first.DiscountFactor(date) != one.DiscountFactor(date)


@pytest.mark.parametrize("args, text", [
    ((REF, REF, 1), "Invalid horizon years: 0.000000"),
    ((REF, "2024-12-31", 1), "Horizon date is before valuation date"),
    (("not a date", REF, 1), "valuation_date"),
    ((REF, "2025-02-01", -1), "Simulation index"),
])
def test_bad_scenario_input_raises(args, text):
    calc = kez.BondVaRCalculator()
    base = _flat(0.03)
    with pytest.raises(Exception, match=text):
        calc.generateYieldCurveScenarioPublic(base.getHandler(), *args)


def test_missing_curve_raises():
    with pytest.raises(Exception):
        kez.BondVaRCalculator().generateYieldCurveScenarioPublic(None, REF, "2025-02-01", 1)
