"""Bond adapter risk: DV01 against QuantLib, the key-rate sum against the DV01, and EE, PFE and VaR of
the adapter's hooks against a Monte Carlo of our own with the same draws.

Where they coincide:
- DV01: a bond with annual Thirty360 coupons (exactly c x 100 a year) settling on its issue date, flows
  on the unadjusted anniversaries, on a curve flat in continuous zero rates under ActualActual (ISDA);
  QuantLib's FlatForward(r, ActualActual(ISDA), Continuous) discounts those flows the same way, and the
  adapter's bump moves the continuous zero rate by one basis point, as r +/- 1bp does for QuantLib.
- Convexity: an annual bond of any face in the long form (ActualActual ISDA coupons are not read: its
  regular coupons are c x face a year) settling on its issue date, whose CONVEXITY record is the second
  derivative of the price by the yield over the price; QuantLib's BondFunctions.convexity of the same
  flows (unadjusted anniversaries, ActualActual(ISMA), Compounded Annual) at the record's YIELD. The
  record is taken at the curve's par rate to maturity, which on a flat curve lies within a few hundredths
  of a basis point of the bond's yield: 1e-4 relative covers that, a face-scaled figure misses by
  face / 100.
- Key rates: on a curve whose pillars are the key-rate tenors, one basis point at every pillar is the
  parallel basis point, so the KRDs times price times 1e-4 add up to the DV01.
- Simulation: the default three principal components (volatilities 0.015, 0.008, 0.005 and the
  built-in loadings at 0.25 ... 30 years); scenario i draws its three normals from a 32-bit Mersenne
  twister seeded with i + 1 by the polar method (the pair's second normal serves the next
  component). The scenario curve holds simple Act360 zero rates at the seven key tenors, linear in
  Act360 time between them and flat before the first; its pillar dates are those the tenor curve
  constructor rolls (from the spot date, business-day adjusted: 1Y is 2026-01-19), read from the
  base curve's JSON form. The bond is priced by hand on it. Losses are measured from the price on
  the unshocked curve; quantiles are linear between order statistics at (n - 1) c.
"""
import json
import math
from datetime import date

import pytest
import QuantLib as ql

import kez
from conftest import cases
from test_bond_var_pca import _MT19937

ISSUE = date(2025, 1, 15)
KEY_TENORS = ["3M", "6M", "1Y", "2Y", "5Y", "10Y", "30Y"]
VOLS = [0.015, 0.008, 0.005]
VECTORS = [[0.4] * 7, [-0.5, -0.3, -0.1, 0.1, 0.3, 0.5, 0.6], [0.2, 0.1, -0.1, -0.3, -0.2, 0.1, 0.3]]


def _text(d):
    return d.strftime("%Y/%m/%d")


def _bond(coupon, years):
    return kez.MFixedRateBond(_text(ISSUE), _text(date(2025 + years, 1, 15)), 1, coupon, 3, _text(ISSUE), 100.0, 2)


def _continuous_flat(rate):
    pillars = [_text(date(2025 + k, 1, 15)) for k in range(1, 17)]
    return kez.MYieldCurve(_text(ISSUE), json.dumps(pillars), json.dumps([rate] * 16), 366, 1, 2)


def _key_curve(rate):
    return kez.MYieldCurve(_text(ISSUE), json.dumps(KEY_TENORS), json.dumps([rate] * 7), 2, kez.MCalendar(), 0, "")


def _ql_price(rate, coupon, years):
    ref = ql.Date(15, 1, 2025)
    curve = ql.FlatForward(ref, rate, ql.ActualActual(ql.ActualActual.ISDA), ql.Continuous, ql.Annual)
    return sum((coupon * 100 + (100 if k == years else 0)) * curve.discount(ref + ql.Period(k, ql.Years))
               for k in range(1, years + 1))


def _first(records, metric):
    return next(r for r in records if r.metric_ == metric)


@pytest.mark.parametrize("row", range(cases(4)))
def test_dv01_matches_quantlib_central_difference(rng, row):
    rate, coupon, years = rng.uniform(0.005, 0.06), rng.uniform(0.0, 0.07), rng.randint(1, 12)
    adapter = kez.BondAdapter(_bond(coupon, years))
    adapter.setValuationCurve(_continuous_flat(rate))
    adapter.setMonteCarloMetricsEnabled(False, False, False)
    dv01 = _first(adapter.calculateRiskMetrics(), kez.Metric_DV01).value
    expected = (_ql_price(rate - 1e-4, coupon, years) - _ql_price(rate + 1e-4, coupon, years)) / 2
    assert dv01 == pytest.approx(expected, rel=1e-6), dict(rate=rate, coupon=coupon, years=years)


@pytest.mark.parametrize("row", range(cases(6)))
def test_convexity_is_one_ratio_for_every_face(rng, row):
    rate, coupon, years = rng.uniform(0.005, 0.06), rng.uniform(0.0, 0.07), rng.randint(2, 30)
    face = rng.choice([1.0, 1000.0, 8e6, 1e9, rng.uniform(1.0, 1e9)])
    case = dict(rate=rate, coupon=coupon, years=years, face=face)
    bond = kez.MFixedRateBond(kez.MCalendar(), _text(ISSUE), _text(date(2025 + years, 1, 15)), 1, coupon, 6, 0, face,
                              "", "", "X", None, None, None, None, None, _text(ISSUE), "", "", False, False, False,
                              False, 5)
    adapter = kez.BondAdapter(bond)
    adapter.setValuationCurve(_continuous_flat(rate))
    adapter.setMonteCarloMetricsEnabled(False, False, False)
    records = list(adapter.calculateValuationMetrics()) + list(adapter.calculateRiskMetrics())
    convexity, y = _first(records, kez.Metric_CONVEXITY), _first(records, kez.Metric_YIELD).value / 100
    schedule = ql.Schedule(ql.Date(15, 1, 2025), ql.Date(15, 1, 2025 + years), ql.Period(ql.Annual), ql.NullCalendar(),
                           ql.Unadjusted, ql.Unadjusted, ql.DateGeneration.Backward, False)
    dc = ql.ActualActual(ql.ActualActual.ISMA, schedule)
    peer = ql.FixedRateBond(0, face, schedule, [coupon], dc)
    expected = ql.BondFunctions.convexity(peer, ql.InterestRate(y, dc, ql.Compounded, ql.Annual), ql.Date(15, 1, 2025))
    assert convexity.unit_raw == "years^2", case
    assert convexity.value == pytest.approx(expected, rel=1e-4), case


@pytest.mark.parametrize("row", range(cases(3)))
def test_key_rates_add_up_to_the_dv01(rng, row):
    rate, coupon, years = rng.uniform(0.005, 0.06), rng.uniform(0.0, 0.07), rng.randint(1, 12)
    curve = _key_curve(rate)
    adapter = kez.BondAdapter(_bond(coupon, years))
    adapter.setValuationCurve(curve)
    adapter.setMonteCarloMetricsEnabled(False, False, False)
    adapter.setKrdTenors(KEY_TENORS)
    old = kez.cvar.BondAdapter_krd_calculation_enabled_
    kez.cvar.BondAdapter_krd_calculation_enabled_ = True
    try:
        records = adapter.calculateRiskMetrics()
    finally:
        kez.cvar.BondAdapter_krd_calculation_enabled_ = old
    price = adapter.calculatePriceWithCurve(curve)
    krd = sum(r.value for r in records if r.metric_ == kez.Metric_KRD)
    dv01 = _first(records, kez.Metric_DV01).value
    assert krd * price * 1e-4 == pytest.approx(dv01, rel=1e-3), dict(rate=rate, coupon=coupon, years=years)


def _normals(seed, count):
    g = _MT19937(seed)
    out = []
    while len(out) < count:
        while True:
            u = [((g() >> 11) + g() * 2097152.0) / 9007199254740992.0 for _ in range(2)]
            x, y = 2 * u[0] - 1, 2 * u[1] - 1
            s = x * x + y * y
            if s < 1 and x != 0 and y != 0:
                break
        f = math.sqrt(-2 * math.log(s) / s)
        out += [x * f, y * f]
    return out[:count]


def _pillar_times(curve):
    form = json.loads(curve.toJson())
    assert form["m_times"][0] == 0.0 and len(form["m_times"]) == 8, form["m_dates"]
    return form["m_times"][1:]


def _hand_price(times, rates, coupon, years):
    total = 0.0
    for k in range(1, years + 1):
        t = (date(2025 + k, 1, 15) - ISSUE).days / 360.0
        if t <= times[0]:
            r = rates[0]
        else:
            j = next(i for i in range(1, 7) if times[i] >= t)
            r = rates[j - 1] + (t - times[j - 1]) / (times[j] - times[j - 1]) * (rates[j] - rates[j - 1])
        total += (coupon * 100 + (100 if k == years else 0)) / (1 + r * t)
    return total


def _quantile(xs, c):
    xs = sorted(xs)
    t = (len(xs) - 1) * c
    k = int(math.floor(t))
    return xs[-1] if k >= len(xs) - 1 else (1 - (t - k)) * xs[k] + (t - k) * xs[k + 1]


@pytest.mark.parametrize("rate, coupon, years, n", [(0.025, 0.03, 5, 2000)])
def test_hooks_match_own_monte_carlo(rate, coupon, years, n):
    curve = _key_curve(rate)
    times = _pillar_times(curve)
    adapter = kez.BondAdapter(_bond(coupon, years))
    adapter.setValuationCurve(curve)
    adapter.setMonteCarloSimulationCount(n)
    adapter.setConfidenceLevels([], [], [])
    adapter.calculateRiskMetrics()        # installs the default VaR calculator
    adapter.calculateCreditRiskMetrics()  # and the default PFE calculator
    root = math.sqrt(365 / 365.0)
    base = _hand_price(times, [rate] * 7, coupon, years)
    values = []
    for i in range(n):
        z = [v * s for v, s in zip(_normals(i + 1, 3), VOLS)]
        shocked = [rate + sum(VECTORS[k][j] * z[k] for k in range(3)) * root for j in range(7)]
        values.append(_hand_price(times, shocked, coupon, years))
    exposures = [max(v, 0.0) for v in values]
    assert base == pytest.approx(102.7016005256615, rel=1e-13)
    assert adapter.calculateEE("1Y") == pytest.approx(sum(exposures) / n, rel=1e-10)
    assert adapter.calculatePFE("1Y", 0.95) == pytest.approx(_quantile(exposures, 0.95), rel=1e-10)
    assert adapter.calculateVaR("1Y", 0.95) == pytest.approx(max(0.0, _quantile([base - v for v in values], 0.95)),
                                                             rel=1e-10)


@pytest.mark.parametrize("level", [0.9, 0.99])
def test_var_and_es_records_match_own_monte_carlo(level):
    # One simulation per level serves every horizon: 1D, 10D, 1M (31 days) and 3M (90 days).
    rate, coupon, years, n = 0.03, 0.04, 7, 400
    curve = _key_curve(rate)
    times = _pillar_times(curve)
    adapter = kez.BondAdapter(_bond(coupon, years))
    adapter.setValuationCurve(curve)
    adapter.setMonteCarloSimulationCount(n)
    adapter.setConfidenceLevels([level], [level], [])
    records = adapter.calculateRiskMetrics()
    base = _hand_price(times, [rate] * 7, coupon, years)
    draws = [[v * s for v, s in zip(_normals(i + 1, 3), VOLS)] for i in range(n)]
    for horizon, days in (("1D", 1), ("10D", 10), ("1M", 31), ("3M", 90)):
        root = math.sqrt(days / 365.0)
        losses = sorted(base - _hand_price(times, [rate + sum(VECTORS[k][j] * z[k] for k in range(3)) * root
                                                   for j in range(7)], coupon, years) for z in draws)
        var = max(0.0, _quantile(losses, level))
        k = int(math.floor((n - 1) * level))
        tail = [x for x in losses[k:] if x > 0]
        es = 0.0 if var <= 0 else (max(0.0, sum(tail) / len(tail)) if tail else var)
        label = f"{horizon}:{round(level * 100)}"
        got = {r.metric_: r.value for r in records if r.bucket_spec.bucket_value == label}
        assert got[kez.Metric_VAR] == pytest.approx(var, rel=1e-8), label
        assert got[kez.Metric_ES] == pytest.approx(es, rel=1e-8), label
