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


# The issue's bond: face 100, 3.5 % annual to 2032, on a flat 2.8 % curve. One confidence rule for
# the bond and portfolio calculators: NaN the configured level, (0, 1] as given, everything else
# ValueError naming the confidence (99 meant as 99 % used to give the largest loss, +inf a VaR of 0).
def _issue_bond():
    ref = "2025-03-14"
    curve = kez.MYieldCurve(ref, json.dumps(["%d-03-14" % (2025 + k) for k in range(1, 31)]),
                            json.dumps([0.028] * 30), 366, 1, 2)
    a = kez.BondAdapter(kez.MFixedRateBond(kez.MCalendar(), ref, "2032-03-14", 1, 0.035, 1), "B7")
    a.setValuationCurve(curve)
    a._keep = curve
    return a, ref


BAD_LEVELS = [float("inf"), 99.0, 1.5, -0.2, -float("inf"), 0.0]


def _portfolio_var(bond, ref, level, paths=2000):
    config = kez.PortfolioVaRConfig()
    config.num_simulations = paths
    config.confidence_level = level
    return kez.PortfolioBondVaRCalculator(config).calculatePortfolioVaR([bond], ref, "1D")


@pytest.mark.parametrize("name, run", [
    ("BondVaRCalculator.calculateBondVaR", lambda a, ref, c: kez.BondVaRCalculator().calculateBondVaR(a, ref, "10D", c)),
    ("BondVaRCalculator.calculateBondES", lambda a, ref, c: kez.BondVaRCalculator().calculateBondES(a, ref, "10D", c)),
    ("BondPFECalculator.calculateBondPFE", lambda a, ref, c: kez.BondPFECalculator().calculateBondPFE(a, ref, "1M", c)),
    ("BondPFECalculator.calculateBondPFECurve",
     lambda a, ref, c: kez.BondPFECalculator().calculateBondPFECurve(a, ref, c)["1M"]),
    ("PortfolioVaRConfig.confidence_level", _portfolio_var),
])
@pytest.mark.parametrize("level", BAD_LEVELS + [0.99, 1.0])
def test_one_confidence_rule(name, run, level):
    a, ref = _issue_bond()
    if level in BAD_LEVELS:
        with pytest.raises(ValueError, match="confidence"):
            run(a, ref, level)
        return
    value = run(a, ref, level)
    assert value > 0.0
    if level == 1.0:
        assert value >= run(a, ref, 0.99)


def test_bond_var_figures_of_the_issue_stand():
    # Figures at 0.99 and 1.0 from a numpy Monte Carlo of the scenario model on the base curve's
    # discount factors (tests/crosscheck/test_scenario_exposure.py computes them in the test); the
    # scenarios used to start from the continuous zero rates read as simple ones, some 25 bp low at
    # 7Y, which gave 1.4567, 2.8311, 0.4652 and 0.9131; rebuilt at the key tenors only (the base
    # curve's rates there, interpolated between them) they gave 1.41742 and 2.75437.
    a, ref = _issue_bond()
    v = kez.BondVaRCalculator()
    assert v.calculateBondVaR(a, ref, "10D", 0.99) == pytest.approx(1.41776, abs=5e-5)
    assert v.calculateBondVaR(a, ref, "10D", 1.0) == pytest.approx(2.75504, abs=5e-5)
    assert v.calculateBondVaR(a, ref, "10D") == v.calculateBondVaR(a, ref, "10D", 0.95)
    assert _portfolio_var(a, ref, 0.99, 10000) == pytest.approx(0.45274, abs=5e-5)
    assert _portfolio_var(a, ref, 1.0, 10000) == pytest.approx(0.88828, abs=5e-5)


# Runs on worker threads leave a process that can fork and run again in the child (which has none of
# the parent's threads) and that ends cleanly; the figures are the caller-only ones either way.
_FORK_AND_EXIT = r"""
import json, os, sys
import kez
ref = "2025-03-14"
curve = kez.MYieldCurve(ref, json.dumps(["%d-03-14" % (2025 + k) for k in range(1, 31)]),
                        json.dumps([0.028] * 30), 366, 1, 2)
bond = kez.BondAdapter(kez.MFixedRateBond(kez.MCalendar(), ref, "2032-03-14", 1, 0.035, 1), "B7")
bond.setValuationCurve(curve)
def figures():
    v = kez.BondVaRCalculator()
    return [v.calculateBondVaR(bond, ref, "10D", 0.99), v.calculateBondES(bond, ref, "1M", 0.95)]
os.environ["KEZ_RUNMODE"] = "SINGLETHREAD"
single = figures()
del os.environ["KEZ_RUNMODE"]
os.environ["KEZ_NUM_THREADS"] = "4"
if figures() != single:
    sys.exit(2)
child = os.fork()
if child == 0:
    os._exit(0 if figures() == single else 3)
_, status = os.waitpid(child, 0)
if os.waitstatus_to_exitcode(status) != 0:
    sys.exit(4)
print(json.dumps(single))
"""


def test_threaded_runs_survive_fork_and_interpreter_exit():
    import subprocess
    import sys
    done = subprocess.run([sys.executable, "-c", _FORK_AND_EXIT], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, (done.returncode, done.stderr[-2000:])
    var99, es95 = json.loads(done.stdout)
    assert var99 > 0.0 and es95 > 0.0


# A USD curve bootstrapped from deposits and swaps, and an 8-year payer of 3.2 % on it (in the money).
# The scenario curves hold simple Act/360 rates; their zero-shock curve must be the base curve at
# its pillars, not the base's continuous zero rates read as simple ones (70 bp low at 10Y).
def _usd_curve():
    from pathlib import Path
    usd = kez.MCalendar('["USD"]', str(Path(__file__).resolve().parents[2] / "data" / "Holidays.txt"), True)
    cs = kez.MCalibrationSet()
    cs.addData(kez.MDiroCurveData(2, 0, "2025-11-12", '["3M","6M"]', "[0.0362, 0.0360]", "", "", usd.getHandler()))
    cs.addData(kez.MVanillaSwapCurveData(1, "2025-11-12", "2025-11-14",
                                         json.dumps(["2027-11-15", "2030-11-14", "2035-11-14", "2040-11-14"]),
                                         "[1,1,1,1]", "[0.0356, 0.0359, 0.0364, 0.0368]", 1, 0, "", "",
                                         usd.getHandler(), 2, False, 0))
    cs.addEnd()
    curve = kez.MSwapCurve("2025-11-12", cs, 1, 2, 1)
    curve._keep = (cs, usd)
    return curve, usd


def _unshocked(curve):
    return kez.MYieldCurve(kez.PortfolioBondVaRCalculator().unshockedScenarioCurve(curve.getHandler()))


def test_zero_shock_scenario_of_a_bootstrapped_curve_is_the_base():
    curve, usd = _usd_curve()
    unshocked = _unshocked(curve)
    # 10Y pillar: spot 2025-11-14 plus ten years; before, about 0.730 against the base's 0.694168.
    assert unshocked.DiscountFactor("2035-11-14") == pytest.approx(curve.DiscountFactor("2035-11-14"), rel=1e-13)
    # A 3.75 % 9-year bond on both: 104.03 against 100.64 before; now within the pillar interpolation.
    bond = kez.BondAdapter(kez.MFixedRateBond(kez.MCalendar(), "2025-11-12", "2034-11-12", 2, 0.0375, 1), "B")
    assert bond.calculatePriceWithCurve(unshocked) == pytest.approx(bond.calculatePriceWithCurve(curve), abs=0.05)


def test_exposure_of_an_in_the_money_swap_is_at_least_its_value():
    # Zero-mean shocks on an unaged swap: EE = E[max(V, 0)] >= max(E[V], 0), E[V] about the NPV.
    # Before: EE(1M) 72,122 and PFE(97.5 %) 288,698 on an NPV of 362,296.
    curve, usd = _usd_curve()
    swap = kez.MVanillaSwap("2025-11-12", "2025-11-14", "8Y", -1, kez.MRateConvention("SOFR"), 0.0320, 12_000_000,
                            curve, curve, curve, usd)
    adapter = kez.CreateVanillaSwapAdapter(swap)
    calc = kez.SwapPFECalculator()
    npv = swap.NPV()
    assert npv > 300_000
    assert calc.calculateSwapEE(adapter, "2025-11-12", "1M") >= 0.99 * npv
    assert calc.calculateSwapPFE(adapter, "2025-11-12", "1M", 0.975) > npv


@pytest.mark.parametrize("cls", [kez.SwapPFECalculator, kez.BondVaRCalculator, kez.PortfolioBondVaRCalculator])
def test_help_says_how_the_base_rate_is_read(cls):
    text = " ".join(cls.__doc__.split())
    assert "1 / (1 / DF + s d / 360)" in text and "zero shock gives back the base" in text and "every date" in text
