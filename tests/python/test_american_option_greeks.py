"""An American vanilla's Vega and Gamma are the derivatives of its own price.

The American branch of the product's Vega multiplied the difference of its bumped prices by
(S / F) / exp(-rd Td), which is exp(q Td) for an option built on a spot, and its Gamma divided by the
square of that factor. The reported put (S 43.18, K 45, 26.6 %, r 4.1 %, q 3.2 %, 374 days, 30,000
shares, PDE) had a VEGA record of 5,255.36 against QuantLib's 5,085.95, and a Gamma of 426.25
against 454.7. At q = 0 the factor is 1, and those rows show that the tolerances are fair: on the
library before the fix they hold there with room to spare (vega within 0.005 %, the product's
gamma within 0.08 %, the adapter's cash gamma within 0.01 %; the seeded sweep of
tests/crosscheck/test_american_option_greeks_against_quantlib.py has the tails over many draws).

References: QuantLib 1.44's FdBlackScholesVanillaEngine on a 400 x 800 grid (time steps x spot
points; within 1e-4 in vega and 3e-4 in gamma of its 800 x 1600 grid on sample cases), with flat
continuously compounded Act/365 Fixed curves for r and q and a flat volatility. The options are
built from times, T = Td = days / 365, on the PDE (method 6).
- vega: the central difference of QuantLib's NPV for the volatility +- 1 vol point (0.01), halved:
  the value change per vol point, which is what Vega(True, True) and the adapter's VEGA record give
  for the position;
- gamma: the engine's own gamma, read off its grid at the spot (no bump). The product's
  Gamma(False, True) is N x gamma x S / 100 (the delta change for a 1 % move of the spot); the
  adapter's GAMMA record is the cash gamma N x S x gamma.
Tolerances: 0.2 % for vega, 1 % for gamma. The European branch keeps its closed forms, checked here
against QuantLib's AnalyticEuropeanEngine to 1e-9.
"""
import math

import pytest

import kez

ql = pytest.importorskip("QuantLib")

GRID = (400, 800)  # QuantLib's time steps and spot points
VOL_BUMP = 0.01  # one vol point, each side
VEGA_TOL = 2e-3
GAMMA_TOL = 1e-2
N = 30000.0
PDE = 6


def quantlib(put, S, K, sigma, r, q, days, american=True):
    """QuantLib's vega per vol point (central difference of its NPV) and its gamma, per unit."""
    today = ql.Date(15, 1, 2025)
    ql.Settings.instance().evaluationDate = today
    dc = ql.Actual365Fixed()
    spot, vol = ql.SimpleQuote(S), ql.SimpleQuote(sigma)
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(spot),
        ql.YieldTermStructureHandle(ql.FlatForward(today, q, dc, ql.Continuous)),
        ql.YieldTermStructureHandle(ql.FlatForward(today, r, dc, ql.Continuous)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(today, ql.NullCalendar(), ql.QuoteHandle(vol), dc)))
    payoff = ql.PlainVanillaPayoff(ql.Option.Put if put else ql.Option.Call, K)
    if american:
        option = ql.VanillaOption(payoff, ql.AmericanExercise(today, today + days))
        option.setPricingEngine(ql.FdBlackScholesVanillaEngine(process, *GRID))
    else:
        option = ql.VanillaOption(payoff, ql.EuropeanExercise(today + days))
        option.setPricingEngine(ql.AnalyticEuropeanEngine(process))
    gamma = option.gamma()
    analytic_vega = None if american else option.vega() / 100.0
    vol.setValue(sigma + VOL_BUMP)
    up = option.NPV()
    vol.setValue(sigma - VOL_BUMP)
    down = option.NPV()
    vol.setValue(sigma)
    return dict(vega=analytic_vega if analytic_vega is not None else (up - down) / 2.0, gamma=gamma)


def records(option):
    adapter = kez.EquityOptionAdapter(option, "VOD")
    # One record of each name (the risk run gives one of each here).
    out = {r.metric_name: r.value for r in adapter.calculateRiskMetrics()}
    return out, adapter.getCurrentGreeks()


REPORTED = dict(S=43.18, K=45.0, sigma=0.266, r=0.041, days=374)
LONGER = dict(S=100.0, K=110.0, sigma=0.30, r=0.05, days=700)


def test_reported_put_vega_record_is_quantlibs():
    # The reported position: VEGA was 5,255.36 (5,085.95 x exp(0.032 x 374 / 365)).
    S, K, sigma, r, q, days = 43.18, 45.0, 0.266, 0.041, 0.032, 374
    T = days / 365.0
    option = kez.MVanillaOption(1, K, sigma, T, T, r, q, S, 1, N, 1, PDE)
    ref = quantlib(True, S, K, sigma, r, q, days)
    rec, greeks = records(option)
    assert rec["VEGA"] == pytest.approx(N * ref["vega"], rel=1e-3)
    assert rec["VEGA"] == pytest.approx(5085.9, rel=1e-3)
    assert option.Vega(True, True) == pytest.approx(N * ref["vega"], rel=1e-3)
    # The explain's per-unit vega (its own central difference of 1e-4) is the same figure.
    assert greeks.vega / 100.0 == pytest.approx(rec["VEGA"], rel=1e-3)
    assert option.Gamma(False, True) == pytest.approx(N * ref["gamma"] * S / 100.0, rel=GAMMA_TOL)


@pytest.mark.parametrize("market", [REPORTED, LONGER], ids=["reported", "longer"])
@pytest.mark.parametrize("q", [0.0, 0.032, 0.06])
@pytest.mark.parametrize("put", [True, False], ids=["put", "call"])
def test_american_vega_and_gamma_are_derivatives_of_the_price(put, q, market):
    S, K, sigma, r, days = (market[k] for k in ("S", "K", "sigma", "r", "days"))
    T = days / 365.0
    F = S * math.exp((r - q) * T)  # the kernel's forward, the "forward" of the Vega flag
    option = kez.MVanillaOption(1 if put else 0, K, sigma, T, T, r, q, S, 1, N, 1, PDE)
    ref = quantlib(put, S, K, sigma, r, q, days)
    vega, gamma = N * ref["vega"], N * ref["gamma"] * S / 100.0

    # The product, by each flag and form.
    assert option.Vega(True, True) == pytest.approx(vega, rel=VEGA_TOL)
    assert option.Vega(False, True) * F == pytest.approx(vega, rel=VEGA_TOL)
    assert option.Vega(True, False) * N == pytest.approx(vega, rel=VEGA_TOL)
    assert option.Vega(PDE) * F == pytest.approx(vega, rel=VEGA_TOL)
    assert option.Gamma(False, True) == pytest.approx(gamma, rel=GAMMA_TOL)
    assert option.Gamma(True, True) / S == pytest.approx(gamma, rel=GAMMA_TOL)
    assert option.Gamma(False, False) * N == pytest.approx(gamma, rel=GAMMA_TOL)
    assert option.Gamma(PDE) == pytest.approx(gamma, rel=GAMMA_TOL)

    # The adapter: VEGA is the product's figure, GAMMA the cash gamma N S d2V/dS2 by repricing;
    # getCurrentGreeks is per unit of volatility and of spot squared.
    rec, greeks = records(option)
    assert rec["VEGA"] == pytest.approx(vega, rel=VEGA_TOL)
    assert rec["GAMMA"] == pytest.approx(N * S * ref["gamma"], rel=GAMMA_TOL)
    assert greeks.vega / 100.0 == pytest.approx(vega, rel=VEGA_TOL)
    assert greeks.gamma == pytest.approx(N * ref["gamma"], rel=GAMMA_TOL)


@pytest.mark.parametrize("put", [True, False], ids=["put", "call"])
def test_a_sold_american_carries_the_opposite_sign(put):
    S, K, sigma, r, q, days = 43.18, 45.0, 0.266, 0.041, 0.06, 374
    T = days / 365.0
    ref = quantlib(put, S, K, sigma, r, q, days)
    sold = kez.MVanillaOption(1 if put else 0, K, sigma, T, T, r, q, S, -1, N, 1, PDE)
    rec, _ = records(sold)
    assert sold.Vega(True, True) == pytest.approx(-N * ref["vega"], rel=VEGA_TOL)
    assert rec["VEGA"] == pytest.approx(-N * ref["vega"], rel=VEGA_TOL)
    assert sold.Gamma(False, True) == pytest.approx(-N * ref["gamma"] * S / 100.0, rel=GAMMA_TOL)
    assert rec["GAMMA"] == pytest.approx(-N * S * ref["gamma"], rel=GAMMA_TOL)


@pytest.mark.parametrize("q", [0.0, 0.032, 0.06])
@pytest.mark.parametrize("put", [True, False], ids=["put", "call"])
def test_european_vega_and_gamma_keep_their_closed_forms(put, q):
    S, K, sigma, r, days = 43.18, 45.0, 0.266, 0.041, 374
    T = days / 365.0
    option = kez.MVanillaOption(1 if put else 0, K, sigma, T, T, r, q, S, 1, N, 0, 1)
    ref = quantlib(put, S, K, sigma, r, q, days, american=False)
    assert option.Vega(True, True) == pytest.approx(N * ref["vega"], rel=1e-9)
    assert option.Gamma(False, True) == pytest.approx(N * ref["gamma"] * S / 100.0, rel=1e-9)
    rec, _ = records(option)
    assert rec["VEGA"] == pytest.approx(N * ref["vega"], rel=1e-9)
    assert rec["GAMMA"] == pytest.approx(N * S * ref["gamma"], rel=1e-9)
