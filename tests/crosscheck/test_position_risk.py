"""Monte Carlo VaR, ES and PFE of equity, commodity and fund positions against closed forms, the
stated sample rules and an independent simulation; the fund delta against bumped repricing.

No peer has these calculators. Where they coincide with the lognormal closed forms: the price at
horizon T (whole calendar days / 365 from the valuation date) is S0 exp(m + s Z) with
m = (mu - q - sigma^2 / 2) T, s = sigma sqrt(T), mu the flat discount rate (0 for a commodity
without curve) and q the equity dividend yield; for a long position of value V0 the VaR at level c
is V0 (1 - exp(m + s z_{1-c})), the ES V0 (1 - exp(m + s^2/2) N(z_{1-c} - s) / (1 - c)) and the
PFE V0 exp(m + s z_c). The library's figures are sample quantiles of 10,000 paths, so the
tolerance is a few standard errors of the quantile (sqrt(c(1 - c)/n) / phi(z_c) in units of Z).
The sample rules (interpolated loss quantile, tail mean at or above it, uninterpolated exposure
quantile) applied here to the same draws (path i: first draw of NormalRandomGenerator(i + 1))
give the library's figures to rounding.
"""
import math
import random
import statistics

import pytest

import kez_testhooks as hooks
from conftest import cases

N = statistics.NormalDist()
HORIZONS = ["1D", "10D", "1M", "3M"]
PATHS = 10000


def _closed_forms(v0, m, s, c):
    z_low, z_high = N.inv_cdf(1.0 - c), N.inv_cdf(c)
    var = v0 * (1.0 - math.exp(m + s * z_low))
    es = v0 * (1.0 - math.exp(m + 0.5 * s * s) * N.cdf(z_low - s) / (1.0 - c))
    pfe = v0 * math.exp(m + s * z_high)
    return var, es, pfe


def _quantile_se(c, n):
    return math.sqrt(c * (1.0 - c) / n) / N.pdf(N.inv_cdf(c))


def _random_case(rng, family):
    spot = rng.uniform(5.0, 500.0)
    units = rng.choice([10.0, 50.0, 1000.0])
    vol = rng.uniform(0.05, 0.8)
    horizon = rng.choice(HORIZONS)
    level = rng.choice([0.9, 0.95, 0.975, 0.99])
    rate = rng.uniform(0.0, 0.05) if family == "EQUITY" else float("nan")
    div = rng.uniform(0.0, 0.04) if family == "EQUITY" else 0.0
    return spot, units, vol, horizon, level, rate, div


@pytest.mark.parametrize("family", ["EQUITY", "COMMODITY"])
def test_lognormal_closed_forms(rng, family):
    for _ in range(cases(4)):
        spot, units, vol, horizon, level, rate, div = _random_case(rng, family)
        t, mu = hooks.positionRiskHorizon("2025-01-15", horizon, rate)
        m, s = (mu - div - 0.5 * vol * vol) * t, vol * math.sqrt(t)
        v0 = spot * units
        var, es, pfe = hooks.positionRiskFigures(family, spot, units, 1, vol, "2025-01-15", horizon, level,
                                                 PATHS, rate, div)
        exact = _closed_forms(v0, m, s, level)
        se_z = _quantile_se(level, PATHS)
        tail_se = 0.6 / math.sqrt(PATHS * (1.0 - level)) + se_z
        where = f"{family} S={spot} vol={vol} {horizon} c={level}"
        assert var == pytest.approx(exact[0], abs=6 * v0 * s * se_z), where
        assert es == pytest.approx(exact[1], abs=6 * v0 * s * tail_se), where
        assert pfe == pytest.approx(exact[2], abs=6 * exact[2] * s * se_z), where
        assert es >= var


@pytest.mark.parametrize("family,direction", [("EQUITY", 1), ("COMMODITY", -1), ("FUND", 1), ("FUND", 2)])
def test_sample_rules_on_the_same_draws(rng, family, direction):
    n = 1500
    draws = hooks.positionRiskPathDraws(n)
    for _ in range(cases(3)):
        spot, units, vol, horizon, level, rate, div = _random_case(rng, family)
        if family == "FUND":
            rate = rng.uniform(0.0, 0.05)
        t, mu = hooks.positionRiskHorizon("2025-01-15", horizon, rate)
        if family != "EQUITY":
            div = 0.0
        sign = 1.0 if direction == 1 else -1.0
        drift, diffusion = (mu - div - 0.5 * vol * vol) * t, vol * math.sqrt(t)
        values = [units * (spot * math.exp(drift + diffusion * z)) * sign for z in draws]
        v0 = units * spot * sign
        losses = sorted(v0 - v for v in values)
        h = (n - 1) * level
        k = int(h)
        f = h - k
        var = max(0.0, (1 - f) * losses[k] + f * losses[k + 1])
        tail = [x for x in losses[k:] if x >= var]
        es = 0.0 if var <= 0 else (max(0.0, sum(tail) / len(tail)) if tail else var)
        exposures = sorted((max(v, 0.0) for v in values), reverse=True)
        pfe = exposures[min(int((1 - level) * (n - 1)), n - 1)]
        got = hooks.positionRiskFigures(family, spot, units, direction, vol, "2025-01-15", horizon, level, n,
                                        rate, div)
        scale = abs(v0)
        for name, mine, theirs in zip(("VaR", "ES", "PFE"), (var, es, pfe), got):
            assert theirs == pytest.approx(mine, abs=1e-12 * scale), f"{name} {family} {horizon} c={level}"


def test_independent_simulation(rng):
    # Our own generator and sample: the two estimates differ by sampling error only.
    n = 20000
    for _ in range(cases(2)):
        spot, units, vol, horizon, level, _, _ = _random_case(rng, "COMMODITY")
        t, _ = hooks.positionRiskHorizon("2025-01-15", horizon, float("nan"))
        s = vol * math.sqrt(t)
        own = random.Random(rng.randrange(2**31))
        v0 = spot * units
        losses = sorted(v0 - v0 * math.exp(-0.5 * s * s + s * own.gauss(0.0, 1.0)) for _ in range(n))
        mine = losses[int((n - 1) * level)]
        var, _, _ = hooks.positionRiskFigures("COMMODITY", spot, units, 1, vol, "2025-01-15", horizon, level,
                                              PATHS, float("nan"), 0.0)
        se = v0 * s * _quantile_se(level, PATHS) * math.sqrt(1.0 + PATHS / n)
        assert var == pytest.approx(mine, abs=6 * se)


def test_fund_delta_against_bumped_repricing(rng):
    for _ in range(cases(10)):
        nav = rng.uniform(0.5, 5.0)
        units = rng.uniform(1.0, 1e6)
        direction = rng.choice([1, -1])
        delta, up, down = hooks.positionRiskFundDelta(nav, units, direction, 0.01)
        assert delta == pytest.approx((up - down) / 0.02, rel=1e-12)
        assert delta == pytest.approx(units * nav * (1 if direction == 1 else -1), rel=1e-14)
