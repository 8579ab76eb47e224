"""Theta of the shipped European scripts against the Black-Scholes one-day difference, and the
snowball's end of lock-up refused on or before the trade date.

Theta moves the valuation date one day on and reprices: the base and the moved valuation must run on
the same random numbers, path by path, or the figure is the noise of two runs (at 100,000 paths the
price's standard error, about 0.02 here, is three times the day's decay of 0.007). The closed form is
the same one-day difference of the Black-Scholes value, so the two agree within the Monte Carlo
error of a difference on common numbers (well under 1 % of the decay here); 10 % is the tolerance.

Signs: Theta, as every Greek, is a change of the holder's value PV: a bought option's theta is the
change of its positive value, the holder's Black-Scholes theta with its sign, and Delta() the
holder's delta with its sign.
"""
import json
import math
import os
from statistics import NormalDist

import pytest

import kez

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHIPPED = os.path.join(ROOT, "data", "structured_products")
EUROPEAN = os.path.join(SHIPPED, "european.yaml")
SNOWBALL = os.path.join(SHIPPED, "snowball.yaml")
HOLIDAYS = os.path.join(ROOT, "data", "Holidays.txt")


@pytest.fixture(autouse=True)
def cpu_run_mode(monkeypatch):
    monkeypatch.setenv("KEZ_RUNMODE", "CPU")


# ---------------------------------------------------------------- Theta of the European scripts

S, K, VOL, R, Q = 41.0, 43.0, 0.33, 0.025, 0.005
DAY = 1.0 / 365.0


def black_scholes(cp, t, k, s=S, vol=VOL, r=R, q=Q):
    """Value and delta of a bought call (cp 1) or put (cp -1), t in years of 365 days."""
    sd = vol * math.sqrt(t)
    d1 = (math.log(s / k) + (r - q) * t) / sd + sd / 2
    d2 = d1 - sd
    n = NormalDist().cdf
    value = cp * (s * math.exp(-q * t) * n(cp * d1) - k * math.exp(-r * t) * n(cp * d2))
    return value, cp * math.exp(-q * t) * n(cp * d1)


def holder_theta_and_delta(cp, k, days, buy_sell):
    """The holder's one-day decay BS(T - 1 day) - BS(T) and delta, for the side buy_sell."""
    value, delta = black_scholes(cp, days * DAY, k)
    later, _ = black_scholes(cp, (days - 1) * DAY, k)
    return buy_sell * (later - value), buy_sell * delta


# Every shipped European script: package, trade fields for a strike, call (1) or put (-1).
# Every script pays the holder's amounts.
SCRIPTS = {
    "put": ("EuropeanOption", lambda k: {"Strike": k, "CallPut": -1}, -1),
    "call": ("EuropeanOption", lambda k: {"Strike": k, "CallPut": 1}, 1),
    "plain call": ("EuropeanCall", lambda k: {"Strike": k}, 1),
    "call with VaR": ("EuropeanCallVaR",
                      lambda k: {"Strike": k, "Volatility": VOL, "RiskFreeRate": R, "DividendYield": Q}, 1),
}

# (script, strike, trade date, expiry, days between, buy_sell, log level). A trade starts on its
# valuation date, whose start-date event (the fields' assignments) is past once the valuation moves a
# day on. 2025-12-05 is a Friday: the VaR script's 1D horizon is the Monday, still ahead of the moved
# day. Log level 0 traces the price run, which then steps daily; the Greeks' repricings step from
# event to event and must not take that price as their base.
THETA_ROWS = [
    ("put", K, "2025-12-01", "2026-09-01", 274, 1, 4),
    ("call", K, "2025-12-01", "2026-09-01", 274, 1, 4),
    ("call", K, "2025-12-01", "2026-09-01", 274, -1, 4),
    ("plain call", K, "2025-12-01", "2026-09-01", 274, 1, 4),
    ("call with VaR", K, "2025-12-01", "2026-09-01", 274, 1, 4),
    ("call with VaR", 46.0, "2025-12-05", "2026-09-04", 273, -1, 4),
    ("put", K, "2025-12-01", "2026-09-01", 274, 1, 0),
]


@pytest.mark.parametrize("script,strike,trade,expiry,days,buy_sell,log_level", THETA_ROWS,
                         ids=[f"{r[0]}-K{r[1]:g}-{r[2]}-side{r[5]}-log{r[6]}" for r in THETA_ROWS])
def test_theta_is_the_one_day_black_scholes_decay(script, strike, trade, expiry, days, buy_sell, log_level, tmp_path,
                                                  monkeypatch):
    monkeypatch.chdir(tmp_path)  # a traced price writes its report below the working folder
    name, fields, cp = SCRIPTS[script]
    definition = kez.MStructuredDerivativeProductDef(name, EUROPEAN)
    p = kez.MStructuredDerivativeProduct(definition, trade, trade, expiry, expiry, S, 1.0, VOL, 1, Q, None, None, R,
                                         1, 2, buy_sell, 100000, json.dumps(fields(strike)), "", "", log_level)
    bs_theta, bs_delta = holder_theta_and_delta(cp, strike, days, buy_sell)
    assert math.isfinite(p.Price(True))
    theta = p.Theta(True)
    assert abs(theta) == pytest.approx(abs(bs_theta), rel=0.10)
    assert math.copysign(1.0, theta) == math.copysign(1.0, bs_theta)
    assert math.copysign(1.0, p.Delta(True)) == math.copysign(1.0, bs_delta)
    assert json.loads(p.BasicGreeks(True))["theta"] == pytest.approx(theta, rel=1e-5)


# ---------------------------------------------------------------- the snowball's LockEndDate

NOTE_FIELDS = {"InitialPrice": 5000.0, "KnockInBarrier": 3750.0, "KnockOutBarrier": 5000.0, "Coupon": 0.14,
               "Notional": 3e6, "ParticipationRate": 1.0, "RiskFreeRate": 0.021, "BuySell": 1}
TRADE = "2025-11-03"


def note(lock_end, reference=TRADE):
    definition = kez.MStructuredDerivativeProductDef("SnowballNote", SNOWBALL)
    cny = kez.MCalendar('["CNY"]', HOLIDAYS, True)
    p = kez.MStructuredDerivativeProduct(definition, reference, TRADE, "2026-11-03", "2026-11-03", 5000.0, 3e6, 0.23,
                                         1, 0.0, cny, None, 0.021, 1, 2, 1, 1000, json.dumps(NOTE_FIELDS),
                                         json.dumps({"LockEndDate": lock_end}), "", 4)
    p._kept = (definition, cny)
    return p


# On the trade date every path knocks out at once at a barrier of 100 % with a coupon of 0; before
# it, the first observation (2025-10-08, after the October holidays) lies before the trade.
@pytest.mark.parametrize("lock_end", ["2025-11-03", "2025-10-01"])
def test_lock_up_end_on_or_before_the_trade_date_is_refused(lock_end):
    with pytest.raises(ValueError) as raised:
        note(lock_end)
    text = str(raised.value)
    assert "LockEndDate" in text
    assert lock_end in text and TRADE in text


# The day after the trade, and a seasoned note valued after its lock-up ended (the trade date, not
# the valuation date, bounds it): both build, with the first knock-out observation on LockEndDate.
@pytest.mark.parametrize("lock_end,reference", [("2025-11-04", TRADE), ("2025-12-03", "2025-12-10")])
def test_lock_up_end_after_the_trade_date_is_the_first_knock_out(lock_end, reference):
    p = note(lock_end, reference)
    events = json.loads(p.Events())
    knock_outs = sorted(d for d, script in events.items() if "SPOT() >= KnockOutBarrier" in script)
    assert knock_outs[0] == lock_end.replace("-", "/")
    assert math.isfinite(p.Price(True))
