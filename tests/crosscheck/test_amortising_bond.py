"""Amortising bonds against QuantLib's AmortizingFixedRateBond.

Where they coincide: coupon dates rolled backward from the maturity without adjustment, face 100,
instalments (fractions of the face) on coupon dates, each coupon the coupon rate over the frequency
on the principal outstanding at the start of its period (QuantLib's ActualActual(ISMA) on regular
periods), the redemption what is left. Figures under the CHN conventions (day count Act365Fixed): the
flows; the dirty price from a yield compounded at the coupon frequency (QuantLib's Compounded with
ActualActual(ISMA)), simple only for an annual bond within a year of maturity, by the library's rule;
the yield back from that price (its Newton stops at 1e-9; a known fault, marked); duration = sum of flows x tau x
exp(-tau y_c) / price with y_c = f ln(1 + y / f) and tau = days / 365, the library's rule, by hand;
the value on a zero curve (QuantLib's ZeroCurve and DiscountingBondEngine, settlement on the curve's
reference date). Tolerance 1e-10 relative to the face where nothing is solved.
"""
import datetime
import math

import pytest
import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from test_fixed_rate_bonds_against_quantlib import FREQ, bond_case, peer_dirty, zero_curve
from xcheck import Mismatches, add_months, kd, qd


def amortising_case(rng):
    case = bond_case(rng)
    months = 12 // case["freq"]
    coupon_dates = [add_months(case["maturity"], -months * k) for k in range(1, case["periods"])]
    later = sorted(d for d in coupon_dates if d > case["settlement"])
    chosen = sorted(rng.sample(later, min(len(later), rng.randrange(0, 5))))
    left, fractions = 1.0, []
    for _ in chosen:
        f = rng.uniform(0.01, left * 0.6)
        fractions.append(f)
        left -= f
    case.update(principal=list(zip(chosen, fractions)))
    return case


def peer_bond(case):
    schedule = ql.Schedule(qd(case["issue"]), qd(case["maturity"]), ql.Period(FREQ[case["freq"]]), ql.NullCalendar(),
                           ql.Unadjusted, ql.Unadjusted, ql.DateGeneration.Backward, False)
    outstanding, notionals = 100.0, []
    repay = dict(case["principal"])
    for d in list(schedule)[:-1]:
        outstanding -= 100.0 * repay.get(datetime.date(d.year(), d.month(), d.dayOfMonth()), 0.0)
        notionals.append(outstanding)
    dc = ql.ActualActual(ql.ActualActual.ISMA, schedule)
    return ql.AmortizingFixedRateBond(0, notionals, schedule, [case["coupon"]], dc), dc


def test_amortising_bonds(rng):
    m = Mismatches("amortising bonds")
    for _ in range(cases(250)):
        case = amortising_case(rng)
        ql.Settings.instance().evaluationDate = qd(case["settlement"])
        bond, dc = peer_bond(case)
        y, f = case["y"], case["freq"]
        dirty = peer_dirty(bond, dc, case, y, True)
        mine_curve, peer_curve = zero_curve(rng, case["settlement"], case["maturity"])
        got = dict(hooks.amortisingBondFigures(kd(case["settlement"]), kd(case["maturity"]), kd(case["issue"]), f,
                                               case["coupon"], [kd(d) for d, _ in case["principal"]],
                                               [x for _, x in case["principal"]], y, dirty, mine_curve.getHandler()))
        flows = {}
        for cf in bond.cashflows():
            if cf.date() > qd(case["settlement"]):
                flows[cf.date()] = flows.get(cf.date(), 0.0) + cf.amount()
        payments = [got[f"payment {i}"] for i in range(len([k for k in got if k.startswith("payment")]))]
        m.equal(case, "number of flows", len(payments), len(flows))
        for got_amount, (d, amount) in zip(payments, sorted(flows.items())):
            m.rel(case, f"flow on {d}", got_amount, amount, 1e-12, 100.0)
        m.rel(case, "dirty price", got["dirty"], dirty, 1e-10, 100.0)
        yc = f * math.log(1 + y / f)
        taus = [(d - qd(case["settlement"])) / 365.0 for d in sorted(flows)]
        amounts = [flows[d] for d in sorted(flows)]
        duration = sum(a * t * math.exp(-t * yc) for a, t in zip(amounts, taus)) / got["dirty"]
        m.rel(case, "duration", got["duration"], duration, 1e-10, 1.0)
        bond.setPricingEngine(ql.DiscountingBondEngine(ql.YieldTermStructureHandle(peer_curve)))
        m.rel(case, "value on the curve", got["curve price"], bond.NPV(), 1e-10, 100.0)
    m.check()


def test_amortising_bond_yields(rng):
    m = Mismatches("amortising bond yields")
    while m.count < cases(200):
        case = amortising_case(rng)
        if not case["principal"]:
            continue
        ql.Settings.instance().evaluationDate = qd(case["settlement"])
        bond, dc = peer_bond(case)
        dirty = peer_dirty(bond, dc, case, case["y"], True)
        mine_curve, _ = zero_curve(rng, case["settlement"], case["maturity"])
        got = hooks.amortisingBondFigures(kd(case["settlement"]), kd(case["maturity"]), kd(case["issue"]), case["freq"],
                                          case["coupon"], [kd(d) for d, _ in case["principal"]],
                                          [x for _, x in case["principal"]], case["y"], dirty, mine_curve.getHandler())
        m.abs(case, "yield", got["yield"], case["y"], 1e-8)
    m.check()
