"""The market the swap route suites share: a curve bootstrapped from deposits and swaps with every
quote moved by x, the adapter's records read by name, and QuantLib's payment dates on a calendar
of weekends only."""
import json

import QuantLib as ql

import kez

R, S = "2026-03-11", "2026-03-13"


def boot(cal, x):
    cs = kez.MCalibrationSet()
    cs.addData(kez.MDiroCurveData(2, 0, R, '["1M","3M","6M"]', json.dumps([0.020 + x] * 3), "", "",
                                  cal.getHandler()))
    cs.addData(kez.MVanillaSwapCurveData(
        2, R, S, '["1Y","2Y","3Y","5Y","7Y","10Y","15Y","20Y"]', json.dumps([1] * 8),
        json.dumps([0.021 + 0.0009 * t + x for t in (1, 2, 3, 5, 7, 10, 15, 20)]), 0, 0, "", "", cal.getHandler(), 2,
        False, 0))
    cs.addEnd()
    c = kez.MSwapCurve(R, cs, 1, 2, 1)
    c._k = cs
    return c


def top(records):
    """The adapter's total records by metric name."""
    return {r.metric_name: r.value for r in records if not r.bucket_spec.bucket_value}


def legs(records):
    """The adapter's bucketed records (leg values) by bucket."""
    return {r.bucket_spec.bucket_value: r.value for r in records if r.bucket_spec.bucket_value}


def qdate(text):
    y, m, d = (int(p) for p in text.replace("/", "-").split("-"))
    return ql.Date(d, m, y)


def lagged(end, lag):
    """QuantLib's payment date on a calendar of weekends only (kez.MCalendar()): a lag counts
    business days from the accrual end, no lag rolls the end by ModifiedFollowing."""
    w = ql.WeekendsOnly()
    return w.advance(qdate(end), lag, ql.Days) if lag else w.adjust(qdate(end), ql.ModifiedFollowing)
