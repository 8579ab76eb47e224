"""P&L records of the option adapters that have no figure to give: NaN and flagged, never a number
marked NORMAL; and the equity option's cost basis with the position's sign."""
import math

import pytest

import kez

CAL = kez.MCalendar()


def _equity(d, side=1, premium=0.0):
    # Spot 64, strike 62, 28 %, r 3 %, q 1 %, 500 units, expiring 2026-04-17.
    a = kez.EquityOptionAdapter(kez.MVanillaOption(0, d, 64.0, "2026-04-17", "2026-04-17", 62.0, 0.03, 0.01, 0.28, d,
                                                   1, 0, 0, side, 500.0, 10000, 0.0, CAL.getHandler()), "KAPPA", d)
    if premium:
        a.setTradePremium(premium)
    return a


def _state(a0, date):
    g = a0.getCurrentGreeks()
    st = kez.OptionPreviousState()
    st.spot, st.volatility, st.rate, st.greeks, st.price, st.snapshot_date, st.initialized = \
        64.0, 0.28, 0.03, g, g.price, date, True
    return st


def _first(records):
    out = {}
    for r in records:
        out.setdefault(r.metric_name, r)
    return out


@pytest.mark.parametrize("side", [1, -1])
def test_cost_basis_has_the_positions_sign(side):
    # 500 contracts at 3.1: 1,550 paid for a bought option, received for a sold one. The cost basis
    # was signed against the PV (-1,550 bought), so the MTM of the bought option was PV + 1,550.
    a = _equity("2025-11-24", side, 3.1)
    v = _first(a.calculateValuationMetrics())
    pv = v["PV"].value
    assert math.copysign(1.0, pv) == side
    assert v["COST_BASIS"].value == pytest.approx(side * 1550.0)
    assert v["MTM_PNL"].value == pytest.approx(pv - side * 1550.0)
    assert v["UNREALIZED_PNL"].value == pytest.approx(v["MARKET_VALUE"].value - side * 1550.0)
    a.setPreviousState(_state(_equity("2025-11-21", side, 3.1), "2025-11-21"))
    x = _first(a.calculateAttributionMetrics())
    # TOTAL_PNL held RPNL alone (0.0) whatever the MTM.
    assert x["TOTAL_PNL"].value == pytest.approx(x["RPNL"].value + v["MTM_PNL"].value)
    assert x["TOTAL_PNL"].provenance == kez.MetricProvenance_NORMAL


def test_without_a_premium_the_pnl_since_trade_is_not_a_number():
    # Before: COST_BASIS was the PV, MTM_PNL 0.0 and TOTAL_PNL 0.0, all NORMAL.
    a = _equity("2025-11-24")
    v = _first(a.calculateValuationMetrics())
    for name in ("MTM_PNL", "UNREALIZED_PNL"):
        assert math.isnan(v[name].value) and v[name].provenance == kez.MetricProvenance_PLACEHOLDER, name
        assert "premium" in v[name].provenance_detail
    # No cost is known either: a 0.0 cost would read as a free trade.
    assert math.isnan(v["COST_BASIS"].value) and v["COST_BASIS"].provenance == kez.MetricProvenance_PLACEHOLDER
    assert v["TRADE_PRICE"].value == 62.0 and v["TRADE_PRICE"].provenance == kez.MetricProvenance_DEGRADED
    x = _first(a.calculateAttributionMetrics())
    assert math.isnan(x["TOTAL_PNL"].value) and x["TOTAL_PNL"].provenance != kez.MetricProvenance_NORMAL


def test_start_market_value_is_the_previous_states_price():
    a0 = _equity("2025-11-21")
    a = _equity("2025-11-24")
    x = _first(a.calculateAttributionMetrics())
    assert math.isnan(x["START_MARKET_VALUE"].value)
    assert x["START_MARKET_VALUE"].provenance == kez.MetricProvenance_PLACEHOLDER
    a.setPreviousState(_state(a0, "2025-11-21"))
    x = _first(a.calculateAttributionMetrics())
    assert x["START_MARKET_VALUE"].value == pytest.approx(a0.getCurrentGreeks().price, rel=1e-12)  # was 0.0


def _fx():
    option = kez.MVanillaOption(0, 0.66, 0.105, 0.6, 0.6, 0.042, 0.039, 0.6575, 1, 5_000_000)
    a = kez.FXOptionsAdapter(option.getHandler(), "AUDUSD", "FXA", "DESK/FX")
    a._option = option
    return a


@pytest.mark.parametrize("make", [_fx, lambda: _equity("2025-11-24")])
def test_without_a_previous_state_no_pnl_record_is_a_stand_in_number(make):
    # Without a previous state or trade PV the FX adapter gave DAILY_PNL, DISCOUNTED_PNL and TOTAL_PNL
    # 0.0 NORMAL, and both adapters a Greek split of fixed fractions of the price (DELTA_PNL 101.10 of
    # a PV of 101,102.44) that a book total adds.
    names = {"DAILY_PNL", "DISCOUNTED_PNL", "TOTAL_PNL", "MTM_PNL", "MTM_PNL_DC", "DELTA_PNL", "GAMMA_PNL",
             "VEGA_PNL", "THETA_PNL", "RHO_PNL", "OPTION_RESIDUAL_PNL"}
    seen = set()
    for r in make().calculateAttributionMetrics():
        if r.metric_name in names:
            seen.add(r.metric_name)
            assert math.isnan(r.value), (r.metric_name, r.value)
            assert r.provenance != kez.MetricProvenance_NORMAL and r.provenance_detail, r.metric_name
    assert {"DELTA_PNL", "OPTION_RESIDUAL_PNL", "MTM_PNL", "TOTAL_PNL"} <= seen
