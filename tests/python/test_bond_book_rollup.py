"""How a bond book and a desk above bond books roll their members' ratio figures up: CONVEXITY (years^2)
and DURATION are averages weighted by each member's |PV|, never sums, and a CS01 that no member has
stays NaN.

References: QuantLib's Macaulay duration, convexity and dirty price of each bond at the yield of the
flat 3 % continuous curve (semiannual compounding, ActualActual(ISMA), the period rule a coupon bond
accrues by), and the |PV|-weighted average of those figures summed by hand in the test.
"""
import json
import math

import pytest
import QuantLib as ql

import kez

S = "2025-06-18"
Y = 2.0 * (math.exp(0.03 / 2.0) - 1.0)  # the semiannual yield of 3 % continuous


def curve(ref, z, n=30):
    pillars = ["%d%s" % (int(ref[:4]) + k, ref[4:]) for k in range(1, n + 1)]
    return kez.MYieldCurve(ref, json.dumps(pillars), json.dumps([z] * n), 366, 1, 2)


C3 = curve(S, 0.03)


def long_bond(mat, cpn, face):
    return kez.MFixedRateBond(kez.MCalendar(), S, mat, 2, cpn, 1, 0, face, "", "", "X", None, None, None, None, None,
                              S, "", "", False, False, False, False, 0)


def position(mat, face, name, cpn=0.04):
    a = kez.BondAdapter(long_bond(mat, cpn, face), name)
    a.setValuationCurve(C3)
    a.setMonteCarloMetricsEnabled(False, False, False)
    a.setBondQuantityForMetrics(face / 100, 100.0)
    return a


def top(records):
    return {r.metric_name: r for r in records if not r.bucket_spec.bucket_value}


def ql_curve_pv(mat, face, cpn=0.04):
    """|PV| of the position discounted on the curve itself: flat 3 % continuous, ActualActual(ISDA) time."""
    d = ql.Date(18, 6, 2025)
    ql.Settings.instance().evaluationDate = d
    y, m, dd = (int(x) for x in mat.split("-"))
    sched = ql.Schedule(d, ql.Date(dd, m, y), ql.Period(6, ql.Months), ql.NullCalendar(), ql.Unadjusted,
                        ql.Unadjusted, ql.DateGeneration.Backward, False)
    # Coupons that fall on a weekend are paid the next Monday (the bond's weekend calendar).
    bond = ql.FixedRateBond(0, 100.0, sched, [cpn], ql.ActualActual(ql.ActualActual.ISMA), ql.Following, 100.0,
                            ql.Date(), ql.WeekendsOnly())
    flat = ql.YieldTermStructureHandle(ql.FlatForward(d, 0.03, ql.ActualActual(ql.ActualActual.ISDA), ql.Continuous))
    bond.setPricingEngine(ql.DiscountingBondEngine(flat))
    return abs(bond.dirtyPrice() / 100.0 * face)


def ql_figures(mat, face, cpn=0.04):
    """(|PV|, Macaulay duration, convexity) of the position by QuantLib."""
    d = ql.Date(18, 6, 2025)
    ql.Settings.instance().evaluationDate = d
    y, m, dd = (int(x) for x in mat.split("-"))
    sched = ql.Schedule(d, ql.Date(dd, m, y), ql.Period(6, ql.Months), ql.NullCalendar(), ql.Unadjusted,
                        ql.Unadjusted, ql.DateGeneration.Backward, False)
    dc = ql.ActualActual(ql.ActualActual.ISMA)
    bond = ql.FixedRateBond(0, 100.0, sched, [cpn], dc)
    rate = ql.InterestRate(Y, dc, ql.Compounded, ql.Semiannual)
    dirty = ql.BondFunctions.cleanPrice(bond, rate) + ql.BondFunctions.accruedAmount(bond)
    return (abs(dirty / 100.0 * face), ql.BondFunctions.duration(bond, rate, ql.Duration.Macaulay),
            ql.BondFunctions.convexity(bond, rate))


def weighted(members, index):
    figures = [ql_figures(mat, face) for mat, face in members]
    return sum(f[0] * f[index] for f in figures) / sum(f[0] for f in figures)


BOOKS = [
    # (members (maturity, face), metric, column of ql_figures)
    pytest.param([("2035-06-18", 1e6), ("2035-06-18", 1e6)], "CONVEXITY", 2, id="twins-convexity"),
    pytest.param([("2030-06-18", 1e8), ("2054-06-18", 1e3)], "CONVEXITY", 2, id="big-short-small-long-convexity"),
    pytest.param([("2030-06-18", 1e6), ("2054-06-18", 1e6)], "CONVEXITY", 2, id="equal-faces-convexity"),
    pytest.param([("2030-06-18", 1e6), ("2054-06-18", 1e6)], "DURATION", 1, id="equal-faces-duration"),
    pytest.param([("2030-06-18", 1e8), ("2054-06-18", 1e3)], "DURATION", 1, id="big-short-small-long-duration"),
]


@pytest.mark.parametrize("members, metric, column", BOOKS)
def test_book_ratio_is_the_pv_weighted_average(members, metric, column):
    book = kez.BondPortfolioAdapter("C", "c")
    for k, (mat, face) in enumerate(members):
        book.addBond(position(mat, face, "M%d" % k))
    record = top(book.calculateRiskMetrics())[metric]
    assert record.value == pytest.approx(weighted(members, column), rel=4e-3)
    assert record.provenance == kez.MetricProvenance_NORMAL


@pytest.mark.parametrize("members, metric, column", BOOKS)
def test_desk_of_one_bond_books_averages_like_one_book(members, metric, column):
    desk = kez.MHierarchicalPortfolioManager("D")
    keep = []
    for k, (mat, face) in enumerate(members):
        b = kez.BondPortfolioAdapter("D/B%d" % k, "b")
        b.addBond(position(mat, face, "M%d" % k))
        desk.addPortfolioAdapter(b)
        keep.append(b)
    record = top(desk.calculateParentRiskMetrics("D"))[metric]
    assert record.value == pytest.approx(weighted(members, column), rel=4e-3)
    assert record.provenance == kez.MetricProvenance_NORMAL


def test_book_weight_record_is_the_members_pv():
    # The weight a parent reads is the sum of the members' |PV|, in the risk list as in the valuation list.
    members = [("2030-06-18", 1e6), ("2054-06-18", 2e6)]
    book = kez.BondPortfolioAdapter("C", "c")
    for k, (mat, face) in enumerate(members):
        book.addBond(position(mat, face, "M%d" % k))
    expected = sum(ql_curve_pv(mat, face) for mat, face in members)
    for records in (book.calculateValuationMetrics(), book.calculateRiskMetrics()):
        assert top(records)["AGGREGATION_WEIGHT"].value == pytest.approx(expected, rel=1e-6)


def test_book_cs01_without_any_member_figure_is_nan():
    # No spread curve: each member's CS01 is a NaN placeholder, so the book has no CS01 figure.
    book = kez.BondPortfolioAdapter("B", "b")
    for name in ("P", "Q"):
        book.addBond(position("2032-06-18", 100.0, name, cpn=0.03))
    cs01 = top(book.calculateRiskMetrics())["CS01"]
    assert math.isnan(cs01.value)
    assert cs01.provenance == kez.MetricProvenance_PLACEHOLDER


def test_book_help_names_the_weights():
    for text in (kez.BondPortfolioAdapter.__doc__, kez.MBondPortfolioAdapter.__doc__):
        assert "|PV|" in text
        assert "CONVEXITY" in text
