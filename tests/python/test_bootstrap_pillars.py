"""A bootstrap takes one instrument per pillar date: two instruments whose pillars fall on one date
(after rolling, whatever their kinds or tenor texts) are refused by name in both solvers, as
QuantLib refuses "more than one instrument with pillar"; tenors given out of order stay sorted."""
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
@pytest.mark.parametrize("tenors, rates, deps, named", [
    # "5Y" and "60M" roll to one date: 3.4 % was kept and the 5Y par rate came back 0.034006.
    (["2Y", "5Y", "60M", "10Y"], [0.03, 0.032, 0.034, 0.035], None, ("'5Y'", "'60M'")),
    # A deposit on the 2Y swap's date: the 2Y par rate came back 0.048379 against a 3 % quote.
    (["2Y", "5Y", "10Y"], [0.03, 0.032, 0.035], [("2027-06-18", 0.05)], ("2Y", "2027-06-18")),
])
def test_two_instruments_on_one_pillar_are_refused_by_name(glob, tenors, rates, deps, named):
    with pytest.raises(ValueError) as raised:
        boot(tenors, rates, deps, glob)
    text = str(raised.value)
    assert "share the pillar date" in text
    for part in named:
        assert part in text


@pytest.mark.parametrize("glob", [False, True])
def test_tenors_out_of_order_are_sorted(glob):
    c = boot(["10Y", "2Y", "5Y"], [0.035, 0.03, 0.032], None, glob)
    for n, quote in [(2, 0.03), (5, 0.032), (10, 0.035)]:
        assert par(c, "2025-06-18", n) == pytest.approx(quote, abs=1e-9)
