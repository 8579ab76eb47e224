"""Equity and commodity future adapters against the cost-of-carry closed forms and the lognormal
price distribution.

No peer has these adapters. Settings that make the conventions coincide: flat continuously
compounded curves on Act/365 Fixed, times T (delivery) and Ts (settlement) in whole days / 365 from
the reference date. Then F = S exp((r - q) T), DF = exp(-d Ts), and for N = quantity x multiplier
and the direction sign s:
  NPV = N (F - K) DF s, THETA = N (r - q) F DF s / 365, DV01 funding = 1e-4 T F N DF s = -DV01 dividend,
  DV01 discounting = -NPV Ts 1e-4, and d NPV / d S = N s exp((r - q) T) DF,
so the cash DELTA (S N s) equals the central difference of `reprice` times S / (exp((r - q) T) DF).
The commodity VaR, ES and PFE records follow the lognormal forms of test_position_risk.py (drift at
the discount rate, 0 without a curve) within a few standard errors of the 10,000-path quantile.
"""
import math
import statistics

import pytest

import kez_testhooks as hooks
from conftest import cases

N = statistics.NormalDist()


@pytest.mark.parametrize("with_discount", [False, True])
def test_equity_future_carry_closed_forms(rng, with_discount):
    for _ in range(cases(40)):
        spot = rng.uniform(100.0, 8000.0)
        r = rng.uniform(-0.02, 0.08)
        q = rng.uniform(-0.01, 0.05)
        d = rng.uniform(-0.02, 0.06) if with_discount else float("nan")
        days = rng.randint(1, 730)
        sdays = days + rng.randint(0, 3)
        trade = spot * rng.uniform(0.8, 1.2)
        quantity = rng.choice([1.0, 3.0, 25.0])
        mult = rng.choice([200.0, 300.0])
        direction = rng.choice([1, -1])
        f = dict(hooks.futureAdapterEquityFigures(spot, r, q, d, days, sdays, trade, quantity, mult, direction,
                                                  1e-4))
        T, Ts = days / 365.0, sdays / 365.0
        s = 1.0 if direction == 1 else -1.0
        n = quantity * mult
        F = spot * math.exp((r - q) * T)
        DF = 1.0 if math.isnan(d) else math.exp(-d * Ts)
        npv = n * (F - trade) * DF * s
        scale = max(1.0, abs(n * F))
        assert f["FAIR_VALUE"] == pytest.approx(F, rel=1e-12)
        assert f["NPV"] == pytest.approx(npv, abs=1e-10 * scale)
        assert f["THETA"] == pytest.approx(n * (r - q) * F * DF * s / 365.0, abs=1e-12 * scale)
        dv01 = 1e-4 * T * F * n * DF * s
        assert f["DV01_FUNDING"] == pytest.approx(dv01, abs=1e-12 * scale)
        assert f["DV01_DIVIDEND"] == pytest.approx(-dv01, abs=1e-12 * scale)
        assert f["DV01_DISCOUNTING"] == pytest.approx(-npv * Ts * 1e-4, abs=1e-12 * scale)
        bumped = (f["REPRICE_UP"] - f["REPRICE_DOWN"]) / (2e-4 * spot)
        assert f["DELTA"] == pytest.approx(bumped * spot / (math.exp((r - q) * T) * DF), rel=1e-7)


def test_commodity_future_monte_carlo_records(rng):
    for _ in range(cases(6)):
        spot = rng.uniform(50.0, 80000.0)
        quantity, mult = rng.choice([1.0, 4.0]), rng.choice([5.0, 10.0])
        vol = rng.uniform(0.05, 0.6)
        d = rng.choice([float("nan"), rng.uniform(0.0, 0.05)])
        horizon = rng.choice(["1D", "10D", "1M", "3M"])
        level = rng.choice([0.95, 0.99])
        f = dict(hooks.futureAdapterCommodityMonteCarlo(spot, quantity, mult, 1, vol, d, horizon, level))
        t, mu = hooks.positionRiskHorizon("2025-01-02", horizon, d)
        m, s = (mu - 0.5 * vol * vol) * t, vol * math.sqrt(t)
        v0 = spot * quantity * mult
        z_low, z_high = N.inv_cdf(1.0 - level), N.inv_cdf(level)
        var = v0 * (1.0 - math.exp(m + s * z_low))
        es = v0 * (1.0 - math.exp(m + 0.5 * s * s) * N.cdf(z_low - s) / (1.0 - level))
        pfe = v0 * math.exp(m + s * z_high)
        se = math.sqrt(level * (1.0 - level) / 10000) / N.pdf(z_high)
        # Four standard errors of the quantile in units of Z, as a value move at that quantile.
        tol_var = 4.0 * se * s * v0 * math.exp(m + s * z_low) + 1e-9
        assert f["VAR"] == pytest.approx(var, abs=tol_var)
        assert f["ES"] == pytest.approx(es, abs=2.0 * tol_var)
        assert f["PFE"] == pytest.approx(pfe, abs=4.0 * se * s * v0 * math.exp(m + s * z_high) + 1e-9)
