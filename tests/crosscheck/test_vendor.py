"""Shifted SABR against QuantLib.

Settings that make the conventions coincide: QuantLib's sabrVolatility is Hagan's lognormal
expansion, the same as ours, evaluated at the shifted strike and forward (K + s, F + s); the normal
flag is checked against bachelierBlackFormulaImpliedVol of the undiscounted Black price at the
shifted forward and strike (a call when K < F, a put otherwise), discount 1.
"""
import math
import random

import pytest

ql = pytest.importorskip("QuantLib")
kez = pytest.importorskip("kez")


def _cases(n, seed):
    rng = random.Random(seed)
    for _ in range(n):
        F = rng.uniform(-0.01, 0.06)
        s = rng.uniform(0.0, 0.03) + max(0.0, 0.002 - F)
        K = max(F + rng.uniform(-0.02, 0.02), -s + 0.002)
        yield (K, F, rng.uniform(0.1, 20.0), rng.uniform(0.005, 0.08), rng.uniform(-0.9, 0.9),
               rng.uniform(0.05, 1.2), rng.uniform(0.0, 1.0), s)


def test_shifted_lognormal_matches_quantlib():
    worst = 0.0
    for K, F, T, a, r, n, b, s in _cases(1000, 85):
        ours = kez.shiftedSabrVol(K, F, T, a, r, n, b, s, False)
        peer = ql.sabrVolatility(K + s, F + s, T, a, b, n, r)
        worst = max(worst, abs(ours - peer) / peer)
    assert worst < 1e-12


def test_shifted_normal_matches_bachelier_of_the_black_price():
    for K, F, T, a, r, n, b, s in list(_cases(200, 852)):
        T = min(T, 10.0)
        lognormal = kez.shiftedSabrVol(K, F, T, a, r, n, b, s, False)
        if lognormal * math.sqrt(T) > 1.5:
            continue
        # The out-of-the-money side: parity is the same in both models, and its price carries no
        # intrinsic value whose rounding would blur the peer's inversion.
        option = ql.Option.Put if K < F else ql.Option.Call
        price = ql.blackFormula(option, K + s, F + s, lognormal * math.sqrt(T), 1.0)
        if price < 1e-12:
            continue
        peer = ql.bachelierBlackFormulaImpliedVol(option, K + s, F + s, T, price, 1.0)
        ours = kez.shiftedSabrVol(K, F, T, a, r, n, b, s, True)
        assert ql.bachelierBlackFormula(option, K + s, F + s, ours * math.sqrt(T), 1.0) == pytest.approx(price, rel=1e-12)
        assert ours == pytest.approx(peer, rel=1e-9)


def test_done_when_figures():
    assert kez.shiftedSabrVol(0.01, 0.015, 2, 0.02, -0.3, 0.4, 0.5, 0.02, False) == pytest.approx(0.1266253, abs=1e-7)
    assert kez.shiftedSabrVol(0.01, 0.015, 2, 0.02, -0.3, 0.4, 0.5, 0.02, True) == pytest.approx(0.0041017, abs=1e-7)
