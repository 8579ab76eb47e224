"""The shipped snowball note (data/structured_products/snowball.yaml, package SnowballNote) against a
numpy Monte Carlo of its payoff on the product's own event dates.

Where they coincide: the flat Black-Scholes form (model 1), drift r - q with q the underlying rate (0
here), discounting at r from each payment date, times in years of 365 days from the trade date
(Act365Fixed, day counter 1), observations only on the dates Events() lists: a knock-in on every date
whose script tests SPOT() < KnockInBarrier, a knock-out on every date whose script tests SPOT() >=
KnockOutBarrier (paying Notional x Coupon x t() there), and at expiry the index's loss once knocked in,
else the full coupon. Statements of one date run in the order of that date's text. The peer draws
exact lognormal steps between the event dates; KEZ_RUNMODE=CPU.

PV(True) = -Price(True) is the holder's value (the definition pays the holder's amounts) for buySell 1.
The price tolerance is four standard errors of the two estimates together (each from the peer's
per-path spread); the delta is compared on common random numbers at spot +/- 1 %, the barriers and the
initial price fixed, within four standard errors of the two central differences, and Delta() must
carry the sign of that change and equal the Greek maps' delta."""
import datetime
import json
import math
import os

import numpy as np
import pytest

import kez
from conftest import cases
from xcheck import Mismatches

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
DEFINITION = os.path.join(ROOT, "data", "structured_products", "snowball.yaml")
HOLIDAYS = os.path.join(ROOT, "data", "Holidays.txt")
TRADE = datetime.date(2025, 11, 3)
EXPIRY = datetime.date(2026, 11, 3)
PATHS = 20000          # the library's paths
PEER_PATHS = 200000    # the peer's paths, drawn in blocks


@pytest.fixture(autouse=True)
def cpu_run_mode(monkeypatch):
    monkeypatch.setenv("KEZ_RUNMODE", "CPU")


def note(fields, spot, vol, lock_end):
    definition = kez.MStructuredDerivativeProductDef("SnowballNote", DEFINITION)
    cny = kez.MCalendar('["CNY"]', HOLIDAYS, True)
    product = kez.MStructuredDerivativeProduct(
        definition, TRADE.isoformat(), TRADE.isoformat(), EXPIRY.isoformat(), EXPIRY.isoformat(), spot,
        fields["Notional"], vol, 1, 0.0, cny, None, fields["RiskFreeRate"], 1, 2, 1, PATHS, json.dumps(fields),
        json.dumps({"LockEndDate": lock_end.isoformat()}), "", 4)
    product._kept = (definition, cny)
    return product


def schedule(events):
    """(years from the trade date, ordered statement kinds) of every event date."""
    out = []
    for text_date, script in sorted(json.loads(events).items()):
        day = datetime.date(int(text_date[0:4]), int(text_date[5:7]), int(text_date[8:10]))
        marks = [(script.find("SPOT() < KnockInBarrier"), "in"), (script.find("SPOT() >= KnockOutBarrier"), "out"),
                 (script.find("IF KI = 1 THEN"), "expiry")]
        kinds = [kind for at, kind in sorted(marks) if at >= 0]
        if kinds:
            out.append(((day - TRADE).days / 365.0, kinds))
    return out


def peer_payoffs(dates, spots, fields, vol, seed):
    """Discounted holder's payoffs of common draws, one row per starting spot."""
    r, n = fields["RiskFreeRate"], fields["Notional"]
    c, s0 = fields["Coupon"], fields["InitialPrice"]
    ki, ko = fields["KnockInBarrier"], fields["KnockOutBarrier"]
    rng = np.random.default_rng(seed)
    out = [[] for _ in spots]
    block = 50000
    for start in range(0, PEER_PATHS, block):
        m = min(block, PEER_PATHS - start)
        z = rng.standard_normal((len(dates), m))
        for row, spot in enumerate(spots):
            log_s = np.full(m, math.log(spot))
            alive = np.ones(m, bool)
            knocked = np.zeros(m, bool)
            value = np.zeros(m)
            previous = 0.0
            for i, (t, kinds) in enumerate(dates):
                dt = t - previous
                if dt > 0:
                    log_s += (r - 0.5 * vol * vol) * dt + vol * math.sqrt(dt) * z[i]
                previous = t
                s = np.exp(log_s)
                for kind in kinds:
                    if kind == "in":
                        knocked |= s < ki
                    elif kind == "out":
                        hit = alive & (s >= ko)
                        value[hit] += n * c * t * math.exp(-r * t)
                        alive &= ~hit
                    else:
                        paid = np.where(knocked, n * np.minimum(s / s0 - 1.0, 0.0), n * c * t)
                        value[alive] += paid[alive] * math.exp(-r * t)
                        alive[:] = False
            out[row].append(value)
    return [np.concatenate(v) for v in out]


def test_snowball_price_and_delta_against_numpy(rng):
    mm = Mismatches("SnowballNote against numpy")
    for _ in range(cases(2)):
        s0 = 5000.0
        fields = {"InitialPrice": s0, "KnockInBarrier": s0 * rng.uniform(0.7, 0.8),
                  "KnockOutBarrier": s0 * rng.uniform(1.0, 1.05), "Coupon": rng.uniform(0.08, 0.2),
                  "Notional": 3e6, "ParticipationRate": 1.0, "RiskFreeRate": rng.uniform(0.0, 0.04), "BuySell": 1}
        vol = rng.uniform(0.15, 0.3)
        lock_end = datetime.date(2026, rng.randint(1, 4), 3)
        case = dict(fields, vol=vol, lock_end=lock_end.isoformat())
        p = note(fields, s0, vol, lock_end)
        dates = schedule(p.Events())
        out_times = [t for t, kinds in dates if "out" in kinds]
        # The knock-out is observed from the end of the lock-up, never on the trade date.
        mm.abs(case, "first knock-out time", out_times[0], (lock_end - TRADE).days / 365.0, 4.0 / 365.0)
        h = 0.01 * s0
        base, up, down = peer_payoffs(dates, [s0, s0 + h, s0 - h], fields, vol, rng.randrange(2**31))
        spread = float(base.std())
        price_tol = 4 * spread * math.sqrt(1.0 / PATHS + 1.0 / PEER_PATHS)
        # The script pays the holder: the holder's value is PV(True) = -Price(True).
        mm.abs(case, "PV(True)", p.PV(True), float(base.mean()), price_tol)
        slope = (up - down) / (2 * h)
        peer_delta = float(slope.mean())
        delta_tol = 4 * float(slope.std()) * math.sqrt(1.0 / PATHS + 1.0 / PEER_PATHS)
        kez_slope = -(p.PriceAtBumpedSpot(h) - p.PriceAtBumpedSpot(-h)) / (2 * h)
        mm.abs(case, "central difference of PV(True)", kez_slope, peer_delta, delta_tol)
        delta = p.Delta()
        mm.abs(case, "Delta() sign", math.copysign(1.0, delta), math.copysign(1.0, peer_delta), 0.0)
        mm.abs(case, "BasicGreeks delta", json.loads(p.BasicGreeks())["delta"], delta,
               1e-5 * abs(delta) + 1e-9)
    mm.check()
