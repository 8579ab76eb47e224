"""The FX option adapter's forward-delta records and its previous state from a scenario, against the
Garman-Kohlhagen closed form (an AUD/USD call on 5m AUD)."""
from math import erfc, exp, log, sqrt

import pytest

import kez

N, K, VOL, RD, RF, T = 5_000_000, 0.66, 0.105, 0.042, 0.039, 0.6


def _n(x):
    return 0.5 * erfc(-x / sqrt(2.0))


def _gk(spot, t):
    # Price, spot delta (CCY1 amount) and the two d's of the call on one unit of CCY1.
    d1 = (log(spot / K) + (RD - RF + VOL * VOL / 2) * t) / (VOL * sqrt(t))
    d2 = d1 - VOL * sqrt(t)
    return spot * exp(-RF * t) * _n(d1) - K * exp(-RD * t) * _n(d2), exp(-RF * t) * _n(d1), d1, d2


def _adapter(spot=0.6575):
    option = kez.MVanillaOption(0, K, VOL, T, T, RD, RF, spot, 1, N)
    a = kez.FXOptionsAdapter(option.getHandler(), "AUDUSD", "FXA", "DESK/FX")
    a._option = option
    return a


def test_forward_deltas_carry_the_currency_of_their_amounts():
    # The CCY2 leg's forward delta is the plain N N(d1), an AUD amount: it was labelled USD.
    _, _, d1, d2 = _gk(0.6575, T)
    F = 0.6575 * exp((RD - RF) * T)
    rows = {r.leg: r for r in _adapter().calculateRiskMetrics() if r.metric_name == "FORWARD_DELTA"}
    assert rows["AUD"].value == pytest.approx(N * _n(d2) * K / F, rel=1e-6)  # premium adjusted
    assert rows["USD"].value == pytest.approx(N * _n(d1), rel=1e-6)  # plain
    assert rows["AUD"].currency == rows["USD"].currency == "AUD"
    assert "CCY1 amount" in rows["USD"].description


def test_previous_state_from_a_scenario_holds_one_days_price_and_greeks():
    # The state's price was taken a day earlier (T + 1/365) and its Greeks at T: greeks.price
    # 94,556.65 against the price 94,795.05, delta 2,375,050.06 against 2,375,506.05.
    a = _adapter()
    scenario = kez.UnifiedMarketScenario()
    scenario.fx_spots = {"AUDUSD": 0.6548}
    a.setPreviousStateFromScenario(scenario, "2025-10-06")
    state = a.getPreviousState()
    price, delta, _, _ = _gk(0.6548, T + 1 / 365)
    assert state.price == pytest.approx(N * price, rel=1e-9)
    assert state.greeks.price == pytest.approx(state.price, rel=1e-12)
    assert state.greeks.delta == pytest.approx(N * delta, rel=1e-5)
