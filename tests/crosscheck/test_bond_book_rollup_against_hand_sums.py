"""Books of random bonds, long and short, against the roll-up rule computed by hand (math.fsum).

Where they coincide: a book's PV and DV01 are the sums of its members' signed figures; its
DURATION and CONVEXITY (years^2) are the averages of the members' figures weighted by each
member's |PV| (so a short weighs like the long), and its AGGREGATION_WEIGHT is the sum of those
|PV|; a desk over one-bond books gives the same averages. The members' figures are read from the
members themselves; the rule is what is checked, the figures' own QuantLib cross-checks live in
test_bonds_sweep.py.
"""
import datetime
import json
import math

import kez
from conftest import cases
from xcheck import Mismatches, add_months, kd

CAL = kez.MCalendar()


def total(records, name):
    return next(r.value for r in records if r.metric_name == name
                and (r.bucket_spec.isTotal() or r.bucket_spec.bucket_schema in ("PORTFOLIO", "PARENT")))


def test_book_ratios_are_pv_weighted_averages(rng):
    m = Mismatches("bond book roll-up")
    for _ in range(cases(4)):
        ref = datetime.date(rng.randrange(2024, 2036), rng.randrange(1, 13), rng.randrange(1, 28))
        rate = rng.uniform(-0.005, 0.08)
        curve = kez.MYieldCurve(kd(ref), json.dumps([kd(add_months(ref, 12 * k)) for k in range(1, 41)]),
                                json.dumps([rate] * 40), 366, 1, 2)
        terms = [(rng.randrange(1, 31), rng.uniform(0.0, 0.08), rng.choice([1, 2, 4]),
                  rng.choice([1.0, 100.0, 1e6, 1e9]), rng.choice([-1.0, 1.0]) * rng.choice([1.0, 7.0, 1e4]))
                 for _ in range(rng.randrange(2, 5))]

        def position(k, years, coupon, freq, face, quantity):
            bond = kez.MFixedRateBond(CAL, kd(ref), kd(add_months(ref, 12 * years)), freq, coupon, 1, 0, face, "", "",
                                      "X", None, None, None, None, None, kd(ref), "", "", False, False, False, False, 0)
            a = kez.BondAdapter(bond, "B%d" % k)
            a.setValuationCurve(curve)
            a.setMonteCarloMetricsEnabled(False, False, False)
            a.setBondQuantityForMetrics(quantity, 100.0)
            return a

        members = [position(k, *t) for k, t in enumerate(terms)]
        book = kez.BondPortfolioAdapter("BOOK", "b")
        desk = kez.MHierarchicalPortfolioManager("D")
        books = []
        for k, a in enumerate(members):
            book.addBond(a)
            one = kez.BondPortfolioAdapter("D/B%d" % k, "b")
            one.addBond(a)
            desk.addPortfolioAdapter(one)
            books.append(one)
        case = dict(ref=ref, rate=rate, terms=terms)
        pv = [total(a.calculateValuationMetrics(), "PV") for a in members]
        risks = [a.calculateRiskMetrics() for a in members]
        weights = [abs(x) for x in pv]
        size = math.fsum(weights)
        book_risk, desk_risk = book.calculateRiskMetrics(), desk.calculateParentRiskMetrics("D")
        m.rel(case, "PV", total(book.calculateValuationMetrics(), "PV"), math.fsum(pv), 1e-10, size)
        dv01 = [total(r, "DV01") for r in risks]
        m.rel(case, "DV01", total(book_risk, "DV01"), math.fsum(dv01), 1e-10, math.fsum(abs(x) for x in dv01))
        m.rel(case, "AGGREGATION_WEIGHT", total(book_risk, "AGGREGATION_WEIGHT"), size, 1e-10, size)
        for name in ("DURATION", "CONVEXITY"):
            figures = [total(r, name) for r in risks]
            expected = math.fsum(w * x for w, x in zip(weights, figures)) / size
            m.rel(case, "book " + name, total(book_risk, name), expected, 1e-9, abs(expected))
            m.rel(case, "desk " + name, total(desk_risk, name), expected, 1e-9, abs(expected))
    m.check()
