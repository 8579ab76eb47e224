"""Signed bond positions in a portfolio against plain sums (math.fsum; numpy is not installed here).

Where they coincide: each position's value, risk and carry amounts are for its bond's face and carry
the sign of its quantity, so the portfolio's PV, DELTA, DV01, ROLL_DOWN and COUPON_INCOME are the
sums of the long figures of the same bonds times those signs; a book that holds every bond once long
and once short sums to 0. The long figures come from the same bonds held with no quantity set.
"""
import datetime
import json
import math

import kez
from conftest import cases
from xcheck import Mismatches, add_months, kd

CAL = kez.MCalendar()
SUMMED = [kez.Metric_DELTA, kez.Metric_DV01, kez.Metric_ROLL_DOWN]


def total(records, metric):
    """The metric's figure in a position's total bucket or in a portfolio's own."""
    return next(r.value for r in records if r.metric_ == metric
                and (r.bucket_spec.isTotal() or r.bucket_spec.bucket_schema == "PORTFOLIO"))


def signed_sum(signs, figures):
    return math.fsum(s * x for s, x in zip(signs, figures))


def test_signed_positions_add_up(rng):
    m = Mismatches("signed bond positions in a portfolio")
    for _ in range(cases(6)):
        ref = datetime.date(rng.randrange(2024, 2040), rng.randrange(1, 13), rng.randrange(1, 28))
        rate = rng.uniform(0.0, 0.06)
        curve = kez.MYieldCurve(kd(ref), json.dumps([kd(add_months(ref, 12 * k)) for k in range(1, 41)]),
                                json.dumps([rate] * 40), 366, 1, 2)
        terms = [(rng.randrange(1, 31), rng.uniform(0.0, 0.08), rng.choice([1, 2, 4]), rng.choice([100.0, 1e6]))
                 for _ in range(rng.randrange(2, 6))]
        signs = [rng.choice([-1.0, 1.0]) for _ in terms]

        def position(years, coupon, freq, face, quantity=None):
            bond = kez.MFixedRateBond(CAL, kd(ref), kd(add_months(ref, 12 * years)), freq, coupon, 1, 0, face, "", "",
                                      "X", None, None, None, None, None, kd(ref), "", "", False, False, False, False, 0)
            a = kez.BondAdapter(bond, "B%d-%g" % (years, coupon))
            a.setValuationCurve(curve)
            a.setMonteCarloMetricsEnabled(False, False, False)
            if quantity is not None:
                a.setBondQuantityForMetrics(quantity, 100.0)
            return a

        longs = [position(*t) for t in terms]
        book = kez.MBondPortfolioAdapter("BOOK")
        netted = kez.MBondPortfolioAdapter("NET")
        for t, s in zip(terms, signs):
            book.addAdapter(position(*t, quantity=s * rng.choice([1.0, 7.0, 10000.0])))
            netted.addAdapter(position(*t, quantity=rng.choice([1.0, 3.0])))
            netted.addAdapter(position(*t, quantity=-rng.choice([1.0, 3.0])))
        case = dict(ref=ref, rate=rate, terms=terms, signs=signs)
        risk, nrisk = book.calculateRiskMetrics(), netted.calculateRiskMetrics()
        for metric in SUMMED:
            figures = [total(a.calculateRiskMetrics(), metric) for a in longs]
            size = math.fsum(abs(x) for x in figures)
            m.rel(case, "risk %d" % metric, total(risk, metric), signed_sum(signs, figures), 1e-10, size)
            m.abs(case, "netted risk %d" % metric, total(nrisk, metric), 0.0, 1e-9 * size)
        pv = [total(a.calculateValuationMetrics(), kez.Metric_PV) for a in longs]
        m.rel(case, "PV", total(book.calculateValuationMetrics(), kez.Metric_PV), signed_sum(signs, pv), 1e-10,
              math.fsum(abs(x) for x in pv))
        income = [total(a.calculateCarryMetrics(), kez.Metric_COUPON_INCOME) for a in longs]
        m.rel(case, "coupon income", total(book.calculateCarryMetrics(), kez.Metric_COUPON_INCOME),
              signed_sum(signs, income), 1e-10, math.fsum(abs(x) for x in income))
    m.check()
