"""The bond, curve, adapter and bond-future set-ups that the bond suites and the bond sweeps share.

A bond of the long constructor form (it takes a face), curves flat in their rates, the top-level
records of a list by name, and the 10-year bond future of face 1e6 delivering on 2025-12-08 with its
previous day's market."""
import json

import kez

S = "2025-06-18"
CAL = kez.MCalendar()


def long_bond(settle, maturity, freq, coupon, dc, face, issue, ex_days=0, e2e=False):
    return kez.MFixedRateBond(kez.MCalendar(), settle, maturity, freq, coupon, dc, ex_days, face, "", "", "X", None,
                              None, None, None, None, issue, "", "", e2e, False, False, False, 0)


def curve(ref, z, n=30):
    """A curve of n yearly pillars from ref, every rate z."""
    dates = ["%d%s" % (int(ref[:4]) + k, ref[4:]) for k in range(1, n + 1)]
    return kez.MYieldCurve(ref, json.dumps(dates), json.dumps([z] * n), 366, 1, 2)


def flat1(z, ref):
    """A curve of one pillar far out, at rate z."""
    return kez.MYieldCurve(ref, json.dumps(["2061-01-03"]), json.dumps([z]), 366, 1, 2)


def adapter(bond, valuation_curve, name="X"):
    a = kez.BondAdapter(bond, name)
    a.setValuationCurve(valuation_curve)
    a.setMonteCarloMetricsEnabled(False, False, False)
    return a


def top(records):
    """The records without a bucket, by metric name."""
    return {r.metric_name: r for r in records if not r.bucket_spec.bucket_value}


def bucket(records, name, value):
    """The records of one bucket by metric name."""
    return {r.metric_name: r for r in records if r.bucket_spec.bucket_value == value and r.metric_name == name}


def deliverable(maturity, coupon):
    """An annual Act/Act deliverable bond settled 2025-05-12, face 100."""
    return kez.MFixedRateBond(CAL, "2025/05/12", maturity, 1, coupon, 1)


def future(basket, n=4, z=0.0185, quote="102.4", side=None, previous_ctd=None):
    """The 10-year contract of face 1e6 on a flat curve z, n contracts (of the side given, +1 or -1), quoted or not."""
    bf = kez.BondFutureAdapter(kez.MBondFuture(CAL, "2025/05/12", "10Y", "2025/12/08", 0.03, 1, 1, 1e6), "T", "F")
    bf.SetDeliverableBonds(basket)
    bf.applyFutureContractsQuantity(n)
    if side is not None:
        bf.applyPositionSign(side)
    bf.setValuationCurve(flat1(z, "2025-05-12"))
    bf.setMonteCarloMetricsEnabled(False, False, False)
    if quote:
        bf.setTradeAttribute("fut_market_price", quote)
    bf.setTradeAttribute("fut_traded_price", "101.9")
    bf.SetPreviousFuturesPrice(101.5)
    bf.SetPreviousCurve(flat1(z + 0.001, "2025-05-09"))
    if previous_ctd is not None:
        bf.SetPreviousCTD(previous_ctd)
    return bf
