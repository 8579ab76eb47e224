"""Fixed-rate bonds over the whole range users meet, against QuantLib: the rows of test_fixed_rate_bonds_against_quantlib.py with
yields from -5 % to 30 %, coupons of 0 and up to 30 %, settlements a day or two either side of a
coupon date, long bonds with high coupons, and ex-coupon trading.

Where they coincide: as in test_fixed_rate_bonds_against_quantlib.py (coupon dates rolled backward from the maturity without
adjustment, face 100, ActActICMA for the general form and Act365Fixed for the CHN form, QuantLib's
FixedRateBond over the same schedule with ActualActual(ISMA)). A settlement on a coupon date accrues
nothing: the new period has just begun.
- Ex-coupon bonds (general form, traded ex when the next coupon is at most N calendar days away,
  QuantLib's exCouponPeriod of N days without calendar): accrued interest (negative when ex) and
  the dirty price skip the coupon that belongs to the seller. N stays below the shortest coupon
  period (QuantLib would take a second coupon ex as well). With two periods left and the next coupon
  ex, the library discounts the last flow simply over t = (e1 - V) / (f (e1 - s1)), V the
  settlement and (s1, e1) the last period, by its rule; QuantLib compounds stepwise over the ex
  coupon's date: that case is compared with the hand formula.
- Yields come back from QuantLib's dirty price within 1e-8 (the solver stops at 1e-9 on the price):
  high prices of long bonds with high coupons at yields near zero or below once raised "no point
  reproduces the target" (the Newton steps overshot to yields near -2 f, where the price is 1e90,
  and crawled back).
- Prices 1e-10 relative to max(100, price).
"""
import datetime
import math

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from test_fixed_rate_bonds_against_quantlib import FREQ, bond_case, peer_bond, peer_dirty
from xcheck import Mismatches, add_months, kd, qd


def wide_bond_case(rng):
    case = bond_case(rng)
    case["y"] = rng.choice([rng.uniform(-0.05, 0.30), rng.uniform(-0.05, 0.0), 0.0, rng.uniform(0.15, 0.30)])
    case["coupon"] = rng.choice([0.0, case["coupon"], rng.uniform(0.15, 0.30)])
    if rng.random() < 0.4:
        months = 12 // case["freq"]
        k = rng.randrange(1, case["periods"] + 1)
        near = add_months(case["maturity"], -months * k) + datetime.timedelta(days=rng.choice([-2, -1, 0, 1, 2]))
        if case["issue"] <= near < case["maturity"]:
            case["settlement"] = near
    return case


def wide_bond_cases(rng, n):
    for _ in range(n):
        yield wide_bond_case(rng)


def test_yields_of_high_prices(rng):
    # Long bonds with high coupons at yields at or below zero: prices of several hundred to a few
    # thousand, where the yield solves once failed.
    m = Mismatches("yields of long high-coupon bonds")
    done = 0
    while done < cases(100):
        case = bond_case(rng)
        years = (case["maturity"] - case["settlement"]).days / 365.0
        if years < 20:
            continue
        done += 1
        case["coupon"], case["y"] = rng.uniform(0.12, 0.30), rng.choice([0.0, rng.uniform(-0.05, 0.0)])
        bond, dc = peer_bond(case, "icma")
        ql.Settings.instance().evaluationDate = qd(case["settlement"])
        dirty = peer_dirty(bond, dc, case, case["y"])
        chn_dirty = peer_dirty(bond, dc, case, case["y"], True)
        try:
            got = hooks.fixedRateBondFigures(kd(case["settlement"]), kd(case["maturity"]), case["freq"],
                                             case["coupon"], 7, case["y"], dirty, None)["yield"]
            m.abs(case, "yield", got, case["y"], 1e-8)
            got = hooks.chnBondFigures(kd(case["settlement"]), kd(case["maturity"]), kd(case["issue"]),
                                       case["freq"], case["coupon"], 1, case["y"], chn_dirty)["yield"]
            m.abs(case, "CHN yield", got, case["y"], 1e-8)
        except RuntimeError as error:
            m.error(case | {"price": dirty}, "yield", error)
    m.check()


def test_ex_coupon_bonds(rng):
    m = Mismatches("ex-coupon bonds")
    for case in wide_bond_cases(rng, cases(300)):
        f = case["freq"]
        ex = rng.choice([0, 1, 5, 10, 27] + ([30, 60] if f <= 4 else []))
        months = 12 // f
        # Most settlements in the days before a coupon date, where the ex rule bites.
        k = rng.randrange(1, case["periods"] + 1)
        near = add_months(case["maturity"], -months * k) - datetime.timedelta(days=rng.randrange(1, ex + 3))
        if rng.random() < 0.7 and case["issue"] <= near < case["maturity"]:
            case["settlement"] = near
        case["ex"] = ex
        schedule = ql.Schedule(qd(case["issue"]), qd(case["maturity"]), ql.Period(FREQ[f]), ql.NullCalendar(),
                               ql.Unadjusted, ql.Unadjusted, ql.DateGeneration.Backward, False)
        dc = ql.ActualActual(ql.ActualActual.ISMA, schedule)
        bond = ql.FixedRateBond(0, 100.0, schedule, [case["coupon"]], dc, ql.Unadjusted, 100.0, ql.Date(),
                                ql.NullCalendar(), ql.Period(ex, ql.Days), ql.NullCalendar(), ql.Unadjusted, False)
        settlement = qd(case["settlement"])
        ql.Settings.instance().evaluationDate = settlement
        dates = sorted(set(cf.date() for cf in bond.cashflows() if cf.date() > settlement))
        if len(dates) == 2 and dates[0] - settlement <= ex:
            last = sum(cf.amount() for cf in bond.cashflows() if cf.date() == dates[1])
            dirty = last / (1 + case["y"] * (dates[1] - settlement) / (f * (dates[1] - dates[0])))
        else:
            simple = case["settlement"] >= add_months(case["maturity"], -months)
            dirty = bond.dirtyPrice(case["y"], dc, ql.Simple if simple else ql.Compounded, FREQ[f], settlement)
        try:
            got = hooks.exCouponBondFigures(kd(case["settlement"]), kd(case["maturity"]), f, case["coupon"], 7, ex,
                                            case["y"], dirty)
        except RuntimeError as error:
            m.error(case, "figures", error)
            continue
        scale = max(100.0, dirty)
        m.rel(case, "accrued", got["accrued"], bond.accruedAmount(settlement), 1e-10, scale)
        m.rel(case, "dirty price", got["dirty"], dirty, 1e-10, scale)
        m.abs(case, "yield", got["yield"], case["y"], 1e-8)
    m.check()


def test_general_form_whole_range(rng):
    m = Mismatches("fixed-rate bond, general form, whole range")
    for case in wide_bond_cases(rng, cases(300)):
        bond, dc = peer_bond(case, "icma")
        ql.Settings.instance().evaluationDate = qd(case["settlement"])
        dirty = peer_dirty(bond, dc, case, case["y"])
        accrued = bond.accruedAmount(qd(case["settlement"]))
        try:
            got = hooks.fixedRateBondFigures(kd(case["settlement"]), kd(case["maturity"]), case["freq"],
                                             case["coupon"], 7, case["y"], dirty, None)
        except RuntimeError as error:
            m.error(case, "figures", error)
            continue
        scale = max(100.0, dirty)
        m.rel(case, "accrued", got["accrued"], accrued, 1e-10, scale)
        m.rel(case, "dirty price", got["dirty"], dirty, 1e-10, scale)
        m.rel(case, "clean price", got["clean"], dirty - accrued, 1e-10, scale)
        m.abs(case, "yield", got["yield"], case["y"], 1e-8)
    m.check()


def test_chn_form_whole_range(rng):
    m = Mismatches("fixed-rate bond, CHN form, whole range")
    for case in wide_bond_cases(rng, cases(300)):
        bond, dc = peer_bond(case, "icma")
        ql.Settings.instance().evaluationDate = qd(case["settlement"])
        y, f = case["y"], case["freq"]
        dirty = peer_dirty(bond, dc, case, y, True)
        try:
            got = hooks.chnBondFigures(kd(case["settlement"]), kd(case["maturity"]), kd(case["issue"]), f,
                                       case["coupon"], 1, y, dirty)
        except RuntimeError as error:
            m.error(case, "figures", error)
            continue
        scale = max(100.0, dirty)
        m.rel(case, "accrued", got["accrued"], bond.accruedAmount(qd(case["settlement"])), 1e-10, scale)
        m.rel(case, "dirty price", got["dirty"], dirty, 1e-10, scale)
        m.abs(case, "yield", got["yield"], y, 1e-8)
        # The library's duration rule by hand on QuantLib's flows (see test_fixed_rate_bonds_against_quantlib.py).
        flows = [(cf.date(), cf.amount()) for cf in bond.cashflows() if cf.date() > qd(case["settlement"])]
        yc = f * math.log(1 + y / f)
        taus = [(d - qd(case["settlement"])) / 365.0 for d, _ in flows]
        duration = sum(a * t * math.exp(-t * yc) for (_, a), t in zip(flows, taus)) / got["dirty"]
        m.rel(case, "duration", got["duration"], duration, 1e-9, 1.0)
    m.check()
