"""The README's Python walkthrough runs as written: its python code blocks, in order, in one namespace,
from the source root; examples/readme_walkthrough.py holds exactly those blocks."""
import contextlib
import io
import math
import os
import re
import subprocess
import sys

import pytest
import QuantLib as ql

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLE = os.path.join(ROOT, "examples", "readme_walkthrough.py")


def walkthrough_blocks():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    # The "Python walkthrough" section alone; the risk walkthrough has its own example and test.
    text = text[text.index("\n## Python walkthrough\n"):]
    text = text[:text.index("\n## ", 1)]
    return re.findall(r"^```python\n(.*?)^```", text, flags=re.S | re.M)


@pytest.fixture(scope="module")
def walkthrough():
    blocks = walkthrough_blocks()
    cwd = os.getcwd()
    os.chdir(ROOT)
    namespace = {"__name__": "readme"}
    output = io.StringIO()
    try:
        with contextlib.redirect_stdout(output):
            for block in blocks:
                exec(compile(block, "README.md", "exec"), namespace)
    finally:
        os.chdir(cwd)
    return namespace


def test_the_readme_python_blocks_run_in_order_and_print_figures_of_the_sizes_described(walkthrough):
    n = walkthrough
    assert len(walkthrough_blocks()) >= 6
    assert 0.0 < n["curve"].DiscountFactor("2030-01-15") < 1.0
    assert 0.02 < n["swap"].MarketParRate() < 0.06
    assert math.isfinite(n["swap"].NPV())
    assert n["bond_yield"] == pytest.approx(0.041, abs=1e-9)
    assert n["cap"].Price() > 0.0


def test_the_swap_risk_figures_are_what_the_readme_calls_them(walkthrough):
    swap = walkthrough["swap"]
    # DV01: modified duration x notional / 10000, positive; PV01: the signed value change for +1%.
    assert swap.DV01() == pytest.approx(swap.MDuration() * 10_000_000 / 1e4, rel=1e-9)
    assert 3000.0 < swap.DV01() < 4000.0
    assert -5000.0 < swap.PV01() / 100 < -4000.0


def test_the_readme_fx_call_is_a_bought_25_delta_call(walkthrough):
    call = walkthrough["fx_call"]
    assert call.Price() < 0.0
    assert call.Delta(True, True) / 1_000_000 == pytest.approx(0.25, abs=0.01)
    # The unit price is Black-Scholes at the option's own volatility, rates and times (QuantLib's
    # Garman-Kohlhagen closed form on continuous rates).
    t, td = call.GetTimeToExpiry(), call.GetTimeToDelivery()
    rd, rf = call.GetAccRate(), call.GetUndRate()
    forward = call.GetSpot() * math.exp((rd - rf) * t)
    black = ql.BlackCalculator(ql.PlainVanillaPayoff(ql.Option.Call, call.GetStrike()), forward,
                               call.GetVol() * math.sqrt(t), math.exp(-rd * td))
    assert -call.Price() / 1_000_000 == pytest.approx(black.value(), rel=2e-3)


def test_the_readme_american_put_agrees_with_quantlib(walkthrough):
    # Built with a method other than 0, the option reads 5% and 2% as money-market rates over the
    # 365 days to expiry on a 360-day basis: continuous rates ln(1 + r x 365 / 360) over one year.
    today = ql.Date(15, 1, 2025)
    ql.Settings.instance().evaluationDate = today
    day_count = ql.Actual365Fixed()
    rd, rf = math.log(1 + 0.05 * 365 / 360), math.log(1 + 0.02 * 365 / 360)
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(100.0)),
        ql.YieldTermStructureHandle(ql.FlatForward(today, rf, day_count, ql.Continuous)),
        ql.YieldTermStructureHandle(ql.FlatForward(today, rd, day_count, ql.Continuous)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(today, ql.NullCalendar(), walkthrough["vol95"],
                                                           day_count)))
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Put, 95.0),
                              ql.AmericanExercise(today, ql.Date(15, 1, 2026)))
    option.setPricingEngine(ql.FdBlackScholesVanillaEngine(process, 400, 800))
    american = walkthrough["american"]
    assert american[7].Price(False) == pytest.approx(option.NPV(), rel=1e-3)
    assert american[4].Price(False) == pytest.approx(option.NPV(), rel=5e-3)
    option.setPricingEngine(ql.BaroneAdesiWhaleyApproximationEngine(process))
    assert american[1].Price(False) == pytest.approx(option.NPV(), rel=2e-3)
    assert american[7].Price() == pytest.approx(-100.0 * american[7].Price(False))


def test_the_walkthrough_example_is_the_readme_blocks_and_runs():
    with open(EXAMPLE, encoding="utf-8") as example:
        text = example.read()
    body = text[text.index('"""', 3) + 4:]
    assert body == "\n".join(walkthrough_blocks())
    env = dict(os.environ)
    result = subprocess.run([sys.executable, EXAMPLE], cwd=ROOT, env=env, capture_output=True, text=True,
                            timeout=600)
    assert result.returncode == 0, result.stderr
    assert "American put per share" in result.stdout
