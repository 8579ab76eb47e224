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


# CONVEXITY is one measure for every bond, (P(-h) + P(+h) - 2P) / (P h^2) in years^2: the callable's
# against its own value repriced on flat curves 10bp either side (a 1bp second difference is below the
# tree's noise), within the tree's error. Far out of the money it is the bullet's: QuantLib 1.44 gives
# the 1 % bullet 47.311107 at its yield. Before: 23.335468 "currency per 1bp^2" (half the measure, the
# tree's Taylor term), and a book of the bullet and the callable showed two CONVEXITY records.
@pytest.mark.parametrize("rate, coupon", [(0.06, 0.01), (0.03, 0.01), (0.06, 0.05)])
def test_callable_convexity_is_the_bonds_measure_in_years_squared(rate, coupon):
    h = 0.001
    p0, pu, pd = pv(rate, coupon), pv(rate + h, coupon), pv(rate - h, coupon)
    ref = (pd + pu - 2.0 * p0) / (p0 * h * h)
    r = top(callable_adapter(rate, coupon).calculateRiskMetrics())["CONVEXITY"]
    assert r.unit_raw == "years^2" and r.unit_code == kez.UnitCode_COUNT
    assert r.value == pytest.approx(ref, rel=0.02)
    if (rate, coupon) == (0.06, 0.01):
        assert r.value == pytest.approx(47.311107, rel=0.02)


def test_a_book_of_a_bullet_and_its_callable_has_one_convexity_record():
    b = kez.MFixedRateBond(kez.MCalendar(), REF, "2032-01-06", 1, 0.01, 1, 0, 100.0, "", "", "X", None, None, None,
                           None, None, REF, "", "", False, False, False, False, 0)
    bullet = kez.BondAdapter(b, "B")
    bullet.setValuationCurve(flat1(0.06))
    bullet.setMonteCarloMetricsEnabled(False, False, False)
    book = kez.BondPortfolioAdapter("C", "c")
    book.addBond(bullet)
    book.addBond(callable_adapter(0.06, 0.01))
    rows = [r for r in book.calculateRiskMetrics() if r.metric_name == "CONVEXITY"]
    assert len(rows) == 1
    # Both members near 47.3 (QuantLib's bullet 47.311107): their average is too.
    assert rows[0].value == pytest.approx(47.311107, rel=0.02)
    assert rows[0].unit_raw == "years^2"


# A callable built on a bond of face F is F / 100 of the one built on face 100: its exercise prices are
# per 100 of face (as its help says), and its tree values per 100. Before, the adapter's PV was a price
# per 100 whatever the face (107.689329 at faces 100, 1e6 and 1.36e7 for the 4.97 % bond at 1.06 %), and
# the far out-of-the-money 1 % bond at a face of 1e6 was called at 100 of currency: PV 82.165365 beside
# 71.250739 at face 100 (712,507.39 expected).
@pytest.mark.parametrize("face", [1.0, 1e6, 1.36e7])
@pytest.mark.parametrize("rate, coupon", [(0.0106, 0.0497), (0.06, 0.01)])
def test_a_callable_is_valued_in_proportion_to_its_face(face, rate, coupon):
    def built(f):
        b = kez.MFixedRateBond(kez.MCalendar(), REF, "2032-01-06", 1, coupon, 1, 0, f, "", "", "X", None, None, None,
                               None, None, REF, "", "", False, False, False, False, 0)
        cb = kez.MCallableBond("2025/01/06", b, 1, json.dumps(["2027/01/06", "2028/01/06", "2029/01/06"]),
                               "[100,100,100]", flat1(rate), json.dumps(["2026/01/06", "2030/01/06"]), "[0.01,0.01]")
        a = kez.BondAdapter(cb, "CB")
        a.setValuationCurve(flat1(rate))
        a.setMonteCarloMetricsEnabled(False, False, False)
        return cb, a

    cb, a = built(face)
    cb100, a100 = built(100.0)
    v, v100 = top(a.calculateValuationMetrics()), top(a100.calculateValuationMetrics())
    assert v["PV"].value == pytest.approx(face / 100.0 * v100["PV"].value, rel=1e-9)
    assert v["DIRTY_PRICE"].value == pytest.approx(v100["DIRTY_PRICE"].value, rel=1e-9)
    assert cb.Price(flat1(rate)) == pytest.approx(cb100.Price(flat1(rate)), rel=1e-9)  # per 100, as its help says
    r, r100 = top(a.calculateRiskMetrics()), top(a100.calculateRiskMetrics())
    assert r["DV01"].value == pytest.approx(face / 100.0 * r100["DV01"].value, rel=1e-7)
