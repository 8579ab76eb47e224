"""A callable bond's rate risk against its own value repriced on curves moved 1bp: DV01 is the value
lost when rates rise 1bp, (P(-1bp) - P(+1bp)) / 2, positive for a long, and DELTA the same move with
the sign of a price change, -EFFECTIVE_DURATION x PV x 1bp (not the bullet's duration).

Reference: the callable priced afresh on flat curves 1bp below and above (tree and valuation curve
both moved), the central difference taken by hand in the test.
"""
import json

import pytest

import kez

REF = "2025-01-06"


def flat1(z):
    return kez.MYieldCurve(REF, json.dumps(["2061-01-03"]), json.dumps([z]), 366, 1, 2)


def callable_adapter(rate, coupon):
    b = kez.MFixedRateBond(kez.MCalendar(), REF, "2032-01-06", 1, coupon, 1, 0, 100.0, "", "", "X", None, None, None,
                           None, None, REF, "", "", False, False, False, False, 0)
    cb = kez.MCallableBond("2025/01/06", b, 1, json.dumps(["2027/01/06", "2028/01/06", "2029/01/06"]), "[100,100,100]",
                           flat1(rate), json.dumps(["2026/01/06", "2030/01/06"]), "[0.01,0.01]")
    a = kez.BondAdapter(cb, "CB")
    a.setValuationCurve(flat1(rate))
    a.setMonteCarloMetricsEnabled(False, False, False)
    return a


def top(records):
    return {r.metric_name: r for r in records if not r.bucket_spec.bucket_value}


def pv(rate, coupon):
    return top(callable_adapter(rate, coupon).calculateValuationMetrics())["PV"].value


@pytest.mark.parametrize("coupon", [0.05, 0.01])  # in the money (called) and far out of it (a bullet)
def test_callable_dv01_and_delta_are_the_bumped_repricing(coupon):
    bumped = (pv(0.03 - 1e-4, coupon) - pv(0.03 + 1e-4, coupon)) / 2.0  # +0.020267 for the 5 % bond
    r = top(callable_adapter(0.03, coupon).calculateRiskMetrics())
    assert bumped > 0.0
    assert r["DV01"].value == pytest.approx(bumped, rel=2e-2)  # it read -0.019698
    assert r["DELTA"].value == pytest.approx(-bumped, rel=2e-2)  # it read -0.061787 (the bullet's duration)
    eff, base = r["EFFECTIVE_DURATION"].value, pv(0.03, coupon)
    assert r["DELTA"].value == pytest.approx(-eff * base * 1e-4, rel=1e-9)
