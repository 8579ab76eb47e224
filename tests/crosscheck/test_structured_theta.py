"""Theta of every shipped European script (data/structured_products/european.yaml) against QuantLib's
AnalyticEuropeanEngine.

Where they coincide: the flat-volatility Black-Scholes product (model 1) without a curve, so that
riskFreeRate r both drifts and discounts and the underlying rate q is QuantLib's dividend yield;
flat continuously compounded rates and Act365Fixed times (day counter 1, QuantLib's
Actual365Fixed); the trade made on its valuation date and paid at expiry. Theta is the one-day
change of the value, not a derivative: the peer's NPV with the evaluation date one day on, less its
NPV today (QuantLib's thetaPerDay is the derivative and is not used). The scripts' fields Volatility,
RiskFreeRate and DividendYield (EuropeanCallVaR) equal the model's inputs.

Both valuations of Theta run on the same random numbers, so its Monte Carlo error is that of a
difference on common numbers: a path moves by about S_T vol z / (2 sqrt T) a day, so the error is
near S exp(-qT) vol / (2 sqrt T) / 365 / sqrt(paths) (a path's S_T over the forward and z take a
factor up to 2), about 1 % of the day's decay near the money. The tolerance is 10 %, with a floor
of four such errors where the decay is small against that scale (deep in the money, where rates and
dividends offset the volatility's part). Two unrelated runs miss by the price's own standard error,
tens of times more. Signs: Theta, as every Greek, is a change of the holder's value PV, so it has
the sign of the holder's theta (checked where the decay is clear of the floor).

EuropeanCallVaR observes its VaR horizons from the trade date (one day and ten days on), and the day
shift of Theta lands on the first: the shifted run reads that event at the spot. The value at expiry
is still on the same normal in both runs (the last event is drawn first and the others on the bridge
to it), so the script is swept with the others.
"""
import datetime
import json
import math
import os

import pytest
import QuantLib as ql

import kez
from conftest import cases
from xcheck import Mismatches, random_date

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
EUROPEAN = os.path.join(ROOT, "data", "structured_products", "european.yaml")
DC = ql.Actual365Fixed()
PATHS = 50000

# Package, its trade fields, and call or put; every script pays the holder's amounts.
SCRIPTS = [
    ("EuropeanOption", lambda k, vol, r, q: {"Strike": k, "CallPut": 1}, True),
    ("EuropeanOption", lambda k, vol, r, q: {"Strike": k, "CallPut": -1}, False),
    ("EuropeanCall", lambda k, vol, r, q: {"Strike": k}, True),
]
VAR_SCRIPTS = [
    ("EuropeanCallVaR", lambda k, vol, r, q: {"Strike": k, "Volatility": vol, "RiskFreeRate": r, "DividendYield": q},
     True),
]


@pytest.fixture(autouse=True)
def cpu_run_mode(monkeypatch):
    monkeypatch.setenv("KEZ_RUNMODE", "CPU")


def peer(S, K, call, trade, expiry, vol, r, q):
    """The bought option's NPV today and a day on, and its delta today."""
    today, maturity = ql.Date(trade.day, trade.month, trade.year), ql.Date(expiry.day, expiry.month, expiry.year)
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                              ql.EuropeanExercise(maturity))
    values = []
    for day in (today, today + 1):
        ql.Settings.instance().evaluationDate = day
        process = ql.BlackScholesMertonProcess(
            ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(ql.FlatForward(day, q, DC)),
            ql.YieldTermStructureHandle(ql.FlatForward(day, r, DC)),
            ql.BlackVolTermStructureHandle(ql.BlackConstantVol(day, ql.NullCalendar(), vol, DC)))
        option.setPricingEngine(ql.AnalyticEuropeanEngine(process))
        values.append((option.NPV(), option.delta()))
    return values[0][0], values[1][0], values[0][1]


@pytest.mark.parametrize("scripts", [SCRIPTS, VAR_SCRIPTS], ids=["plain", "with VaR horizons"])
def test_theta_of_the_european_scripts_is_the_analytic_one_day_decay(rng, scripts):
    mm = Mismatches("structured European Theta against the one-day decay of the analytic engine")
    for i in range(cases(12)):
        name, fields, call = scripts[i % len(scripts)]
        S = math.exp(rng.uniform(math.log(5.0), math.log(500.0)))
        vol = rng.uniform(0.08, 0.6)
        r, q = rng.uniform(-0.01, 0.06), rng.uniform(0.0, 0.04)
        days = rng.randint(20, 730)
        T = days / 365.0
        trade = random_date(rng, datetime.date(2020, 1, 1), datetime.date(2040, 12, 31))
        expiry = trade + datetime.timedelta(days=days)
        K = S * math.exp((r - q) * T + rng.uniform(-1.2, 1.2) * vol * math.sqrt(T))
        buy_sell = rng.choice([1, -1])
        case = dict(script=name, call=call, S=S, K=K, vol=vol, r=r, q=q, trade=trade.isoformat(), days=days,
                    buy_sell=buy_sell)
        definition = kez.MStructuredDerivativeProductDef(name, EUROPEAN)
        p = kez.MStructuredDerivativeProduct(definition, trade.isoformat(), trade.isoformat(), expiry.isoformat(),
                                             expiry.isoformat(), S, 1.0, vol, 1, q, None, None, r, 1, 2, buy_sell,
                                             PATHS, json.dumps(fields(K, vol, r, q)))
        today, later, delta = peer(S, K, call, trade, expiry, vol, r, q)
        holder_theta, holder_delta = buy_sell * (later - today), buy_sell * delta
        floor = 4 * 2 * S * math.exp(-q * T) * vol / (2 * math.sqrt(T)) / 365 / math.sqrt(PATHS)
        theta = p.Theta(True)
        mm.abs(case, "|Theta|", abs(theta), abs(holder_theta), max(0.10 * abs(holder_theta), floor))
        if abs(holder_theta) > 2 * floor:
            mm.equal(case, "sign of Theta against the holder's theta", math.copysign(1.0, theta),
                     math.copysign(1.0, holder_theta))
            mm.equal(case, "sign of Delta against the holder's delta", math.copysign(1.0, p.Delta(True)),
                     math.copysign(1.0, holder_delta))
    mm.check()
