"""Key-rate durations of a zero-coupon strip against QuantLib and against a parallel bump.

Where they coincide: the strip is priced as the sum of its amounts discounted on a curve of
continuously compounded zero rates, linear in the rate between pillars and flat beyond them, whose
pillars sit on the dates the key-rate bump re-pillars at (the tenors added to the reference date
unadjusted). QuantLib's ZeroCurve on the same dates with Linear interpolation, Continuous
compounding and the library's curve times (read back from the library, so that the day count is
the library's own) is the same curve; bumping one pillar's zero rate by +-h in both and repricing
gives the key-rate duration (P_down - P_up) / (2 h P0). For a single flow on a pillar the figure is
sinh(h t) / h in closed form. Linear weights sum to one, so the key rates over all pillars add up
to the parallel shift: sum KRD x P0 x h equals the central difference on BumpCurve(+-h) to O(h^2).
"""
import datetime
import math
import random

import pytest
import QuantLib as ql

import kez_testhooks as hooks

REF = "2025-01-15"
TENORS = ["1Y", "2Y", "3Y", "5Y", "7Y", "10Y"]


def _ql_date(text):
    d = datetime.date.fromisoformat(text)
    return ql.Date(d.day, d.month, d.year)


def _ql_price(dates, times, rates, flows, amounts):
    # ZeroCurve from the reference date (at the first pillar's rate, the library's flat start) over
    # the pillars, ActualActual(ISDA) as the library's curve time, linear, continuous.
    ref = _ql_date(REF)
    curve = ql.ZeroCurve([ref] + [_ql_date(d) for d in dates], [rates[0]] + list(rates),
                         ql.ActualActual(ql.ActualActual.ISDA), ql.NullCalendar(), ql.Linear(),
                         ql.Continuous, ql.Annual)
    curve.enableExtrapolation()
    return sum(a * curve.discount(_ql_date(f)) for f, a in zip(flows, amounts))


def _curve_case(seed):
    rng = random.Random(seed)
    rates = sorted(rng.uniform(-0.005, 0.05) for _ in TENORS)
    return rates


@pytest.mark.parametrize("seed", range(4))
def test_single_flow_on_pillar_is_sinh(seed):
    rates = _curve_case(seed)
    dates = list(hooks.metricsPillarDates(REF, TENORS))
    times = list(hooks.metricsPillarTimes(REF, TENORS, rates))
    h = 1e-4
    k = 3  # the 5Y pillar
    krd = hooks.metricsStripKeyRateDurations(REF, TENORS, rates, [dates[k]], [1.0], TENORS, h)
    t = times[k]
    assert abs(krd[k] - math.sinh(h * t) / h) <= 1e-9
    for i, value in enumerate(krd):
        if i != k:
            assert abs(value) <= 1e-12


@pytest.mark.parametrize("seed", range(6))
def test_strip_krd_against_quantlib_and_parallel_bump(seed):
    rng = random.Random(100 + seed)
    rates = _curve_case(seed)
    dates = list(hooks.metricsPillarDates(REF, TENORS))
    times = list(hooks.metricsPillarTimes(REF, TENORS, rates))
    ref = datetime.date.fromisoformat(REF)
    first = datetime.date.fromisoformat(dates[0])
    last = datetime.date.fromisoformat(dates[-1])
    flows = sorted({(first + datetime.timedelta(days=rng.randint(0, (last - first).days))).isoformat()
                    for _ in range(5)})
    amounts = [rng.uniform(1.0, 100.0) for _ in flows]
    h = 1e-4
    krd = hooks.metricsStripKeyRateDurations(REF, TENORS, rates, flows, amounts, TENORS, h)
    p0 = _ql_price(dates, times, rates, flows, amounts)
    assert abs(hooks.metricsStripPrice(REF, TENORS, rates, flows, amounts, 0.0) - p0) <= 1e-12 * p0
    for k in range(len(TENORS)):
        up = [r + (h if i == k else 0.0) for i, r in enumerate(rates)]
        down = [r - (h if i == k else 0.0) for i, r in enumerate(rates)]
        expected = (_ql_price(dates, times, down, flows, amounts) - _ql_price(dates, times, up, flows, amounts)) / (2 * h * p0)
        assert abs(krd[k] - expected) <= 1e-9 * max(1.0, abs(expected)), (k, krd[k], expected)
    central = (hooks.metricsStripPrice(REF, TENORS, rates, flows, amounts, -h)
               - hooks.metricsStripPrice(REF, TENORS, rates, flows, amounts, h)) / 2
    total = sum(krd) * p0 * h
    assert abs(total - central) <= 1e-6 * abs(central)
