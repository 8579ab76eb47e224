"""The scripted structure's Greeks are signed changes of its value by bumped repricing, for scripts of
negative value too, bought or sold, as the structured-product class gives them.

References are Black-Scholes closed forms for a short put (0 - MAX(103 - S, 0)) on S 100, r 3.5 %,
q 1.2 %, sigma 24 %, T 300/365, discounting at 3.5 %: Delta e^(-qT) N(-d1), Gamma -e^(-qT) phi(d1) /
(S sigma sqrt T), Vega -S e^(-qT) phi(d1) sqrt T (per unit of volatility), Rho of the discount rate alone
-T PV (per unit of rate), Theta the one-day change PV(T - 1/365) - PV(T). The map's delta is Delta. A
forward just under the forward price has Gamma 0 and Delta e^(-qT). Sold, every figure is the negative.
Tolerances allow the 200,000 paths' sampling error (the Greeks reuse the base price's draws)."""
import json
import math
import statistics

import pytest

import kez  # noqa: E402


@pytest.fixture(autouse=True)
def _cpu_run_mode(monkeypatch):
    # The scripted structures run on CPU threads here; set per test, so the mode does not leak
    # into the suites collected after this one.
    monkeypatch.setenv("KEZ_RUNMODE", "CPU")

N = statistics.NormalDist()
S, K, R, Q, SIGMA, T = 100.0, 103.0, 0.035, 0.012, 0.24, 300 / 365


def put(t=T):
    d1 = (math.log(S / K) + (R - Q + SIGMA ** 2 / 2) * t) / (SIGMA * math.sqrt(t))
    d2 = d1 - SIGMA * math.sqrt(t)
    return K * math.exp(-R * t) * N.cdf(-d2) - S * math.exp(-Q * t) * N.cdf(-d1), d1


def short_put_references():
    p, d1 = put()
    phi = N.pdf(d1)
    return {"PV": -p, "Delta": math.exp(-Q * T) * N.cdf(-d1),
            "Gamma": -math.exp(-Q * T) * phi / (S * SIGMA * math.sqrt(T)),
            "Vega": -S * math.exp(-Q * T) * phi * math.sqrt(T), "Rho": T * p,
            "Theta": -(put(T - 1 / 365)[0] - p)}


def structure(script, buy):
    return kez.MVAdovazStructure("2026-03-20", 100.0, "2026-03-20", "2027-01-14", 1, 0.035, 0.012, 1.0,
                                 json.dumps({"2027-01-14": script}), 200000, 0.24, "[]", 6, "", buy, 0.035)


def figures(a):
    return {"PV": a.PV(True), "Delta": a.Delta(True), "Gamma": a.Gamma(True), "Vega": a.Vega(True),
            "Rho": a.Rho(True), "Theta": a.Theta(True), "map delta": json.loads(a.BasicGreeks(True))["delta"]}


TOLERANCE = {"PV": 0.01, "Delta": 0.01, "Gamma": 0.03, "Vega": 0.01, "Rho": 0.01, "Theta": 0.02}


def test_the_references_are_the_closed_forms_quoted():
    ref = short_put_references()
    assert ref["PV"] == pytest.approx(-9.1648, abs=1e-4)
    assert ref["Delta"] == pytest.approx(0.4715, abs=1e-4)
    assert ref["Gamma"] == pytest.approx(-0.018123, abs=2e-6)
    assert ref["Vega"] == pytest.approx(-35.749, abs=2e-3)
    assert ref["Rho"] == pytest.approx(7.5327, abs=1e-3)
    assert ref["Theta"] == pytest.approx(0.010462, abs=2e-5)


@pytest.mark.parametrize("buy", [1, -1], ids=["bought", "sold"])
def test_greeks_of_a_negative_value_script_carry_its_sign(buy):
    got = figures(structure("OPT PAYS 0 - MAX(103.0 - SPOT(), 0)", buy))
    for name, reference in short_put_references().items():
        assert got[name] == pytest.approx(buy * reference, rel=TOLERANCE[name]), name
    assert got["map delta"] == pytest.approx(got["Delta"], abs=1e-6)  # the map gives six decimals


def test_a_forward_has_no_gamma_and_its_map_delta_is_its_delta():
    got = figures(structure("OPT PAYS SPOT() - 101.788", 1))
    assert got["Delta"] == pytest.approx(math.exp(-Q * T), abs=5e-3)
    assert abs(got["Gamma"]) < 1e-3
    assert got["map delta"] == pytest.approx(got["Delta"], abs=1e-6)  # the map gives six decimals
