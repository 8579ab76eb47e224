"""The Python FundAdapter's VaR, ES and PFE records and its delta, against computations in the test.

No peer has the fund adapter. Where the figures coincide with an independent computation:
- the fund calculators draw path i as the first normal of NormalRandomGenerator(i + 1) and price the
  fund at the horizon as NAV exp((r - sigma^2/2) t + sigma sqrt(t) z), r the flat continuous rate of the
  discount curve and t the whole calendar days of the horizon / 365 ("1D" 1/365, "10D" 10/365, from
  today: the records are dated by the clock); the sample rules (interpolated loss quantile, mean of
  the losses at or above it, uninterpolated exposure quantile) applied here to the same draws give the
  records to rounding (1e-12 relative);
- over every horizon the lognormal closed forms (VaR V0 (1 - exp(m + s z_{1-c})), ES
  V0 (1 - exp(m + s^2/2) N(z_{1-c} - s) / (1 - c)), PFE V0 exp(m + s z_c)) agree within a few standard
  errors of the 10,000-path quantile; "1M" and "3M" span 28 to 31 and 89 to 92 days;
- DELTA equals the central difference of reprice at scenario fund prices NAV (1 +- 1 %).
"""
import datetime
import json
import math
import statistics

import pytest

import kez
from conftest import cases

N = statistics.NormalDist()
PATHS = 10000
DAYS = {"1D": 1, "10D": 10}


@pytest.fixture(scope="module")
def draws():
    return [kez.NormalRandomGenerator(i + 1).next(0.0, 1.0) for i in range(PATHS)]


def flat_curve(rate):
    ref = datetime.date.today()
    far = ref + datetime.timedelta(days=30000)
    return kez.MYieldCurve(ref.isoformat(), json.dumps([far.isoformat()]), json.dumps([rate]), 366, 1, 2)


def adapter(nav, units, direction, vol, rate, levels):
    a = kez.FundAdapter(kez.MFund("510300", 1, units, direction, "2025-01-15", nav))
    a.setDiscountCurve(flat_curve(rate))
    a.setVolatility(vol)
    a.setMonteCarloMetricsEnabled(True, True, True)
    a.setConfidenceLevels(levels, levels, levels)
    return a


def records(a):
    out = {}
    for r in list(a.calculateRiskMetrics()) + list(a.calculateCreditRiskMetrics()):
        if r.metric_name in ("VAR", "ES", "PFE"):
            horizon = r.bucket_spec.bucket_value.split(":")[0]
            out[(r.metric_name, horizon, r.confidence_level)] = r.value
    return out


def sample_rules(values, v0, c):
    n = len(values)
    losses = sorted(v0 - v for v in values)
    h = (n - 1) * c
    k = int(h)
    f = h - k
    var = max(0.0, (1 - f) * losses[k] + f * losses[k + 1])
    tail = [x for x in losses[k:] if x >= var]
    es = 0.0 if var <= 0 else (max(0.0, sum(tail) / len(tail)) if tail else var)
    exposures = sorted((max(v, 0.0) for v in values), reverse=True)
    pfe = exposures[min(int((1 - c) * (n - 1)), n - 1)]
    return var, es, pfe


def test_var_es_pfe_follow_the_sample_rules_on_the_same_draws(rng, draws):
    for _ in range(cases(3)):
        nav, units = rng.uniform(0.5, 5.0), rng.choice([100.0, 1000.0, 25000.0])
        direction, vol, rate = rng.choice([1, -1]), rng.uniform(0.05, 0.8), rng.uniform(0.0, 0.05)
        levels = sorted(rng.sample([0.9, 0.95, 0.975, 0.99], 2))
        got = records(adapter(nav, units, direction, vol, rate, levels))
        sign = 1.0 if direction == 1 else -1.0
        v0 = units * nav * sign
        for horizon, days in DAYS.items():
            t = days / 365.0
            drift, diffusion = (rate - 0.5 * vol * vol) * t, vol * math.sqrt(t)
            values = [units * (nav * math.exp(drift + diffusion * z)) * sign for z in draws]
            for c in levels:
                for name, mine in zip(("VAR", "ES", "PFE"), sample_rules(values, v0, c)):
                    where = f"{name} {horizon} c={c} nav={nav} units={units} dir={direction} vol={vol} r={rate}"
                    assert got[(name, horizon, c)] == pytest.approx(mine, rel=1e-12, abs=1e-12 * abs(v0)), where


def test_var_es_pfe_against_lognormal_closed_forms(rng):
    for _ in range(cases(3)):
        nav, units, vol, rate = rng.uniform(0.5, 5.0), 1000.0, rng.uniform(0.05, 0.8), rng.uniform(0.0, 0.05)
        c = rng.choice([0.9, 0.95, 0.99])
        got = records(adapter(nav, units, 1, vol, rate, [c]))
        v0 = nav * units
        se_z = math.sqrt(c * (1.0 - c) / PATHS) / N.pdf(N.inv_cdf(c))
        for horizon, (lo, hi) in {"1D": (1, 1), "10D": (10, 10), "1M": (28, 31), "3M": (89, 92)}.items():
            var, es, pfe = got[("VAR", horizon, c)], got[("ES", horizon, c)], got[("PFE", horizon, c)]
            # The month spans depend on today's date; the figures must fit one of the possible spans.
            fits = []
            for days in range(lo, hi + 1):
                t = days / 365.0
                m, s = (rate - 0.5 * vol * vol) * t, vol * math.sqrt(t)
                z_low, z_high = N.inv_cdf(1.0 - c), N.inv_cdf(c)
                exact_var = v0 * (1.0 - math.exp(m + s * z_low))
                exact_es = v0 * (1.0 - math.exp(m + 0.5 * s * s) * N.cdf(z_low - s) / (1.0 - c))
                exact_pfe = v0 * math.exp(m + s * z_high)
                tail_se = 0.6 / math.sqrt(PATHS * (1.0 - c)) + se_z
                fits.append(abs(var - exact_var) <= 6 * v0 * s * se_z and
                            abs(es - exact_es) <= 6 * v0 * s * tail_se and
                            abs(pfe - exact_pfe) <= 6 * exact_pfe * s * se_z)
            assert any(fits), f"{horizon} c={c} nav={nav} vol={vol} r={rate}: {var} {es} {pfe}"


def test_delta_is_the_central_difference_of_reprice(rng):
    for _ in range(cases(20)):
        nav, units, direction = rng.uniform(0.5, 5.0), rng.uniform(1.0, 1e6), rng.choice([1, -1])
        a = kez.FundAdapter(kez.MFund("510300", rng.choice([1, 2]), units, direction, "2025-01-15", nav))
        delta = [r for r in a.calculateRiskMetrics() if r.metric_name == "DELTA"][0]
        bump = delta.bump_spec.bump_size
        prices = []
        for factor in (1.0 + bump, 1.0 - bump):
            s = kez.UnifiedMarketScenario()
            s.fund_prices = {"510300": nav * factor}
            prices.append(a.reprice(s))
        assert delta.value == pytest.approx((prices[0] - prices[1]) / (2 * bump), rel=1e-12)
        assert delta.value == pytest.approx(units * nav * (1 if direction == 1 else -1), rel=1e-14)
