"""Swap quotes given out of order are sorted: the curve reprices each of them in both solvers."""
import json

import pytest

import kez

ql = pytest.importorskip("QuantLib")

R = "2025-06-16"


def boot(tenors, rates, deps=None, glob=False):
    cal = kez.MCalendar("", "XCKH", "[]")
    d = kez.MCalibrationSet()
    if deps:
        d.addData(kez.MDiroCurveData(1, 0, R, json.dumps([x for x, _ in deps]), json.dumps([r for _, r in deps]), "",
                                     ""))
    d.addData(kez.MVanillaSwapCurveData(0, R, 0, json.dumps(tenors), cal.getHandler(), 0, 0, json.dumps(rates), 1, 4,
                                        0, 0, False, "3M", 1, True, 0, 0.0, "", "", 0, False, 4, False, 1))
    d.addEnd()
    c = kez.MSwapCurve(R, d, 2, 4, 1, glob, 0)
    c._keep = (d, cal)
    return c


def par(c, start, n):
    # The swap's par rate by hand from the curve's discount factors on a QuantLib schedule.
    s = list(ql.Schedule(ql.DateParser.parseISO(start), ql.DateParser.parseISO(start) + ql.Period(n, ql.Years),
                         ql.Period(1, ql.Years), ql.WeekendsOnly(), ql.ModifiedFollowing, ql.ModifiedFollowing,
                         ql.DateGeneration.Forward, False))
    df = lambda x: c.DiscountFactor(x.ISO())
    return (df(s[0]) - df(s[-1])) / sum(ql.Actual360().yearFraction(a, b) * df(b) for a, b in zip(s, s[1:]))


@pytest.mark.parametrize("glob", [False, True])
def test_tenors_out_of_order_are_sorted(glob):
    c = boot(["10Y", "2Y", "5Y"], [0.035, 0.03, 0.032], None, glob)
    for n, quote in [(2, 0.03), (5, 0.032), (10, 0.035)]:
        assert par(c, "2025-06-18", n) == pytest.approx(quote, abs=1e-9)
