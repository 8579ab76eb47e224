"""Bond VaR, ES, PFE and EE under level-only principal-component rate moves, against a Monte Carlo
of our own on QuantLib prices.

Where they coincide: the base curve is flat at r with simple zero rates, Act360 and linear
interpolation (the rate scenarios' own conventions, so the unshocked scenario curve is the base);
with one component of loading 0.4 at every key tenor the scenario curve of simulation i is flat at
r + 0.4 vol z_i sqrt(days / 365). z_i is the first standard normal of a 32-bit Mersenne twister seeded
with i + 1, drawn by the polar method from 53-bit uniforms (two outputs, the second the high 32
bits). QuantLib's FlatForward(r, Actual360, Simple) discounts the bond's annual flows (valuation date
plus whole years, unadjusted) exactly as the library's curve does. Losses are measured against the
unshocked value; the quantile is linear between order statistics at (n - 1) c; the bond ES is the
mean of the positive losses from index floor((n - 1) c); PFE and EE take max(value, 0).
"""
import json
import math
import os
import random
import subprocess
from pathlib import Path

import pytest
import QuantLib as ql

from conftest import cases


def _probe():
    import _kez
    path = Path(_kez.__file__).resolve().parent.parent / "tests" / "cpp" / "reports" / "bond_risk_probe"
    if not path.exists():
        pytest.skip(f"bond_risk_probe not built ({path})")
    return path


class _MT19937:
    def __init__(self, seed):
        mt = [seed & 0xFFFFFFFF]
        for i in range(1, 624):
            mt.append((1812433253 * (mt[-1] ^ (mt[-1] >> 30)) + i) & 0xFFFFFFFF)
        self.mt, self.i = mt, 624

    def __call__(self):
        mt = self.mt
        if self.i >= 624:
            for k in range(624):
                y = (mt[k] & 0x80000000) | (mt[(k + 1) % 624] & 0x7FFFFFFF)
                mt[k] = mt[(k + 397) % 624] ^ (y >> 1) ^ (0x9908B0DF if y & 1 else 0)
            self.i = 0
        y = mt[self.i]
        self.i += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        y ^= y >> 18
        return y & 0xFFFFFFFF


def _first_normal(seed):
    g = _MT19937(seed)
    while True:
        u = [((g() >> 11) + g() * 2097152.0) / 9007199254740992.0 for _ in range(2)]
        x, y = 2 * u[0] - 1, 2 * u[1] - 1
        s = x * x + y * y
        if s < 1 and x != 0 and y != 0:
            return x * math.sqrt(-2 * math.log(s) / s)


def _ql_price(rate, coupon, years):
    ref = ql.Date(15, 1, 2025)
    curve = ql.FlatForward(ref, rate, ql.Actual360(), ql.Simple, ql.Annual)
    return sum((coupon * 100 + (100 if k == years else 0)) * curve.discount(ref + ql.Period(k, ql.Years))
               for k in range(1, years + 1))


def _quantile(xs, c):
    xs = sorted(xs)
    t = (len(xs) - 1) * c
    k = int(math.floor(t))
    return xs[-1] if k >= len(xs) - 1 else (1 - (t - k)) * xs[k] + (t - k) * xs[k + 1]


def _run(rate, coupon, years, vol, n, days, c):
    out = subprocess.run([str(_probe()), repr(rate), repr(coupon), str(years), repr(vol), str(n), str(days),
                          repr(c)], check=True, capture_output=True, text=True, timeout=120)
    return json.loads(out.stdout)


@pytest.mark.parametrize("row", range(cases(3)))
def test_bond_var_es_pfe_ee_match_own_monte_carlo(rng, row):
    rate, coupon = rng.uniform(0.005, 0.06), rng.uniform(0.0, 0.07)
    years, days, vol = rng.randint(1, 15), rng.choice([1, 10, 30, 91, 365]), rng.uniform(0.003, 0.02)
    c, n = rng.choice([0.9, 0.95, 0.99]), 400
    got = _run(rate, coupon, years, vol, n, days, c)
    base = _ql_price(rate, coupon, years)
    values = [_ql_price(rate + 0.4 * vol * _first_normal(i + 1) * math.sqrt(days / 365.0), coupon, years)
              for i in range(n)]
    losses = sorted(base - v for v in values)
    var = max(0.0, _quantile(losses, c))
    k = int(math.floor((n - 1) * c))
    tail = [x for x in losses[k:] if x > 0]
    es = 0.0 if var <= 0 else (max(0.0, sum(tail) / len(tail)) if tail else var)
    exposures = [max(v, 0.0) for v in values]
    case = dict(rate=rate, coupon=coupon, years=years, days=days, vol=vol, c=c)
    assert got["base"] == pytest.approx(base, rel=1e-12), case
    assert got["var"] == pytest.approx(var, rel=1e-9, abs=1e-10), case
    assert got["es"] == pytest.approx(es, rel=1e-9, abs=1e-10), case
    assert got["pfe"] == pytest.approx(_quantile(exposures, c), rel=1e-12), case
    assert got["ee"] == pytest.approx(sum(exposures) / n, rel=1e-12), case


def test_level_only_var_is_the_value_change_at_the_shift_quantile():
    # 10,000 level moves of 0.4 x 0.015 x sqrt(10/365): the 95% loss is the bond's value change at
    # the 95% shift, within 3% of the normal quantile's 0.0016335.
    got = _run(0.03, 0.04, 10, 0.015, 10000, 10, 0.95)
    shifted = _ql_price(0.03, 0.04, 10) - _ql_price(0.03 + 0.0016368387548343, 0.04, 10)
    assert got["var"] == pytest.approx(shifted, rel=1e-6)
    closed = _ql_price(0.03, 0.04, 10) - _ql_price(0.03 + 0.4 * 0.015 * math.sqrt(10 / 365) * 1.6448536269514722,
                                                  0.04, 10)
    assert got["var"] == pytest.approx(closed, rel=0.03)
