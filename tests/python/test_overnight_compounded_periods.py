"""Compounded overnight periods of vanilla swaps on overnight conventions.

A period whose overnight resets compound, with no fixings, no lookback and weight 1, grows by the
estimation curve's own ratio DF(start) / DF(end): the references are QuantLib's
OvernightIndexedSwap on the same zero curve (Act/Act ISDA continuous zeros, linear, both sides)
and hand sums on the curve's own DiscountFactor.
"""
import datetime as dt
import json

import pytest

import kez

ql = pytest.importorskip("QuantLib")


def qd(d):
    return ql.Date(d.day, d.month, d.year)


def flat_pair(ref, rate):
    pillars = [dt.date(ref.year, ref.month, 1) + dt.timedelta(days=45), dt.date(ref.year + 35, ref.month, 16)]
    curve = kez.MYieldCurve(ref.isoformat(), json.dumps([p.isoformat() for p in pillars]), json.dumps([rate, rate]),
                            366, 1, 2)
    handle = ql.YieldTermStructureHandle(
        ql.ZeroCurve([qd(ref)] + [qd(p) for p in pillars], [rate] * 3, ql.ActualActual(ql.ActualActual.ISDA),
                     ql.NullCalendar(), ql.Linear(), ql.Continuous))
    return curve, handle


# The 10Y 100M SOFR payer on flat curves: the gaps to QuantLib were -436.66, -2,403.81 and
# -7,909.13 before the period grew by the curve's ratio.
@pytest.mark.parametrize("rate", [0.02, 0.05, 0.10, -0.005])
def test_sofr_payer_matches_overnight_indexed_swap(rate):
    ref, start, end = dt.date(2025, 6, 16), dt.date(2025, 6, 18), dt.date(2035, 6, 18)
    ql.Settings.instance().evaluationDate = qd(ref)
    curve, h = flat_pair(ref, rate)
    idx = ql.OvernightIndex("sofr", 0, ql.USDCurrency(), ql.WeekendsOnly(), ql.Actual360(), h)
    sch = ql.Schedule(qd(start), qd(end), ql.Period(1, ql.Years), ql.WeekendsOnly(), ql.Following, ql.Following,
                      ql.DateGeneration.Forward, False)
    q = ql.OvernightIndexedSwap(ql.OvernightIndexedSwap.Payer, 1e8, sch, rate, ql.Actual360(), idx, 0.0, 2,
                                ql.Following, ql.WeekendsOnly())
    q.setPricingEngine(ql.DiscountingSwapEngine(h))
    conv = kez.MRateConvention("SOFR")
    cal = kez.MCalendar("", "XCKW", "[]")
    sw = kez.MVanillaSwap(ref.isoformat(), start.isoformat(), end.isoformat(), -1, conv.getHandler(), cal.getHandler(),
                          rate, 1e8, 1, 1, curve.getHandler(), curve.getHandler(), curve.getHandler())
    assert sw.NPV() == pytest.approx(q.NPV(), abs=1.0)
    assert sw.MarketParRate() == pytest.approx(q.fairRate(), abs=1e-8)


# Each period's accrual rate is (DF(s) / DF(e) - 1) / its year fraction on the curve's own factors,
# on a curve rising from 4.1 % to 6.6 %; the shortfall was 2.5e-6 to 1.1e-5.
@pytest.mark.parametrize("name", ["SOFR", "ESTR", "SONIA"])
def test_accrual_rates_are_the_curves_ratio(name):
    ref = "2026-03-09"
    pillars = ["2026-04-09", "2027-03-09", "2029-03-09", "2033-03-09", "2040-03-09"]
    zeros = [0.041, 0.047, 0.055, 0.062, 0.066]
    curve = kez.MYieldCurve(ref, json.dumps(pillars), json.dumps(zeros), 366, 1, 2)
    conv = kez.MRateConvention(name)
    cal = kez.MCalendar("", "XCKW", "[]")
    sw = kez.MVanillaSwap(ref, "2026-03-11", "2033-03-11", -1, conv.getHandler(), cal.getHandler(), 0.05, 1e8, 1, 1,
                          curve.getHandler(), curve.getHandler(), curve.getHandler())
    starts = json.loads(sw.FloatingLegAccrStartDates())
    ends = json.loads(sw.FloatingLegAccrEndDates())
    rates = json.loads(sw.FloatingLegAccrRates())
    fractions = json.loads(sw.FloatingLegAccrYearFrac())
    assert len(starts) == len(rates) >= 7
    for s, e, r, y in zip(starts, ends, rates, fractions):
        by_hand = (curve.DiscountFactor(s) / curve.DiscountFactor(e) - 1.0) / y
        assert r == pytest.approx(by_hand, abs=1e-10), (s, e)


# A period under way: every business day's fixing before the reference date compounds by hand,
# prod(1 + r_j d_j / 360), and the days left grow by the curve's ratio DF(ref) / DF(end). The period
# rate was the fixings' part alone (the days from the reference date to the period end were
# dropped): 0.0082 for a period near 4.2 %.
@pytest.mark.parametrize("name", ["SOFR", "ESTR"])
def test_a_seasoned_period_compounds_its_fixings_then_the_curves_ratio(name):
    ref, start, end = dt.date(2026, 6, 15), dt.date(2026, 3, 11), dt.date(2028, 3, 13)
    pillars = ["2026-07-15", "2027-06-15", "2029-06-15", "2035-06-15"]
    curve = kez.MYieldCurve(ref.isoformat(), json.dumps(pillars), json.dumps([0.041, 0.047, 0.052, 0.06]), 366, 1, 2)
    days = [start + dt.timedelta(days=k) for k in range((ref - start).days)]
    business = [d for d in days if d.weekday() < 5]
    fixings = [0.03 + 0.0004 * (k % 7) for k in range(len(business))]
    conv = kez.MRateConvention(name)
    cal = kez.MCalendar("", "XCKW", "[]")
    sw = kez.MVanillaSwap(ref.isoformat(), start.isoformat(), end.isoformat(), -1, conv.getHandler(), cal.getHandler(),
                          0.05, 1e8, 1, 1, curve.getHandler(), curve.getHandler(), curve.getHandler(),
                          json.dumps([d.isoformat() for d in business]), json.dumps(fixings))
    period_end = json.loads(sw.FloatingLegAccrEndDates())[0]
    growth = 1.0
    for d, r, after in zip(business, fixings, business[1:] + [ref]):
        growth *= 1.0 + r * (after - d).days / 360.0
    growth *= curve.DiscountFactor(ref.isoformat()) / curve.DiscountFactor(period_end)
    by_hand = (growth - 1.0) / json.loads(sw.FloatingLegAccrYearFrac())[0]
    assert json.loads(sw.FloatingLegAccrStartDates())[0].replace("/", "-") == start.isoformat()
    assert json.loads(sw.FloatingLegAccrRates())[0] == pytest.approx(by_hand, abs=1e-10)
