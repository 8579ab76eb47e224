"""Fixed-rate bonds against QuantLib's FixedRateBond and BondFunctions.

Where they coincide: coupon dates rolled backward from the maturity without adjustment, face 100,
settlement inside a regular period. General form, day count ActActICMA: accrued interest; the dirty
price from a yield compounded at the coupon frequency (QuantLib's Compounded with
ActualActual(ISMA) over the same schedule) while more than one coupon is left, and simple in the
last period by the library's rule (QuantLib's Simple there); the clean price; the yield back from a
dirty price (the library's Newton stops at 1e-9, so 1e-8 in the yield); the price on a zero curve
(continuous zero rates linear on ActActISDA time, referenced at settlement, QuantLib's ZeroCurve and
DiscountingBondEngine). The Z-spread follows the library's rule, which QuantLib has no match for: the
spread s solving sum of flows x (1 + (r(t) + s) / f)^(-f t) = dirty price at the yield (CHN form),
t = days / 365 from settlement, r(t) the curve's continuous zero rate at time t; it is solved here by
bisection.
CHN form (day count Act365Fixed, whose day counts give the same coupon fractions): accrued and dirty
price as above; duration = sum of flows x tau x exp(-tau y_c) / price with y_c = f ln(1 + y / f) and
tau = days / 365, the library's rule, by hand; modified duration = duration / (1 + y / f); convexity
against QuantLib's BondFunctions.convexity (the library takes a central second difference with step
1e-5, so 1e-5 relative); PVBP = (P(y - 1e-5) - P(y + 1e-5)) x 5, by hand on QuantLib's prices.
Tolerances 1e-10 relative to the face where nothing is solved.
"""
import datetime
import math

import pytest
import QuantLib as ql

import kez
import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches, add_months, kd, qd, random_date, random_rate

FREQ = {1: ql.Annual, 2: ql.Semiannual, 4: ql.Quarterly, 12: ql.Monthly}
ACTACT = ql.ActualActual(ql.ActualActual.ISDA)


def bond_case(rng, negative_yields=False):
    settlement = random_date(rng, datetime.date(2001, 1, 1), datetime.date(2045, 1, 1))
    freq = rng.choice([1, 2, 4, 12])
    months = 12 // freq
    # Maturities on days 1-27 (month ends, 28 February too, are the schedule row's); from a few days to 50 years.
    maturity = settlement + datetime.timedelta(days=max(3, int(math.exp(rng.uniform(1, math.log(50 * 365))))))
    maturity = maturity.replace(day=min(maturity.day, 27))
    if maturity <= settlement:
        maturity = add_months(maturity, months)
    periods = 1
    while add_months(maturity, -months * periods) >= settlement:
        periods += 1
    issue = add_months(maturity, -months * periods)
    y = random_rate(rng, -0.02, -0.0001) if negative_yields else random_rate(rng, 0.0, 0.15)
    return dict(settlement=settlement, maturity=maturity, issue=issue, freq=freq, coupon=random_rate(rng, 0.0, 0.15),
                y=y, periods=periods)


def peer_bond(case, dc_kind):
    schedule = ql.Schedule(qd(case["issue"]), qd(case["maturity"]), ql.Period(FREQ[case["freq"]]), ql.NullCalendar(),
                           ql.Unadjusted, ql.Unadjusted, ql.DateGeneration.Backward, False)
    dc = ql.ActualActual(ql.ActualActual.ISMA, schedule)
    bond = ql.FixedRateBond(0, 100.0, schedule, [case["coupon"]], dc)
    return bond, dc


def peer_dirty(bond, dc, case, y, chn=False):
    if chn:
        # The CHN rule discounts simply only an annual bond within a year of maturity (its test is
        # T <= 1 / f in integer arithmetic, which no other frequency passes).
        last = case["freq"] == 1 and (case["maturity"] - case["settlement"]).days / 365.0 <= 1.0
    else:
        last = case["settlement"] >= add_months(case["maturity"], -12 // case["freq"])
    compounding = ql.Simple if last else ql.Compounded
    return bond.dirtyPrice(y, dc, compounding, FREQ[case["freq"]], qd(case["settlement"]))


def zero_curve(rng, settlement, maturity):
    span = (maturity - settlement).days + 400
    days = sorted(set([span] + [rng.randrange(1, span) for _ in range(rng.randrange(1, 8))]))
    pillars = [settlement + datetime.timedelta(days=d) for d in days]
    rates = [random_rate(rng) for _ in days]
    mine = kez.MYieldCurve(kd(settlement), str([kd(p) for p in pillars]).replace("'", '"'), str(rates), 366, 1, 2)
    peer = ql.ZeroCurve([qd(settlement)] + [qd(p) for p in pillars], [rates[0]] + rates, ACTACT, ql.NullCalendar(),
                        ql.Linear(), ql.Continuous)
    peer.enableExtrapolation()
    return mine, peer


def chn_z_spread(case, peer_curve, target):
    settlement, f = case["settlement"], case["freq"]
    months = 12 // f
    pays = [add_months(case["maturity"], -months * k) for k in range(case["periods"])][::-1]
    pays = [p for p in pays if p > settlement]
    c = 100.0 * case["coupon"] / f
    t = [(p - settlement).days / 365.0 for p in pays]
    r = [peer_curve.zeroRate(x, ql.Continuous).rate() for x in t]

    def value(s):
        return sum(c * (1 + (ri + s) / f) ** (-f * ti) for ri, ti in zip(r, t)) + 100.0 * (1 + (r[-1] + s) / f) ** (
            -f * t[-1])

    lo, hi = -0.5, 2.0
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        lo, hi = (mid, hi) if value(mid) > target else (lo, mid)
    return 0.5 * (lo + hi)


def test_general_form(rng):
    m = Mismatches("fixed-rate bond, general form")
    for _ in range(cases(250)):
        case = bond_case(rng)
        bond, dc = peer_bond(case, "icma")
        ql.Settings.instance().evaluationDate = qd(case["settlement"])
        dirty = peer_dirty(bond, dc, case, case["y"])
        mine_curve, peer_curve = zero_curve(rng, case["settlement"], case["maturity"])
        got = dict(hooks.fixedRateBondFigures(kd(case["settlement"]), kd(case["maturity"]), case["freq"],
                                              case["coupon"], 7, case["y"], dirty, None))
        # Prices on a curve do not read the day count (and ActActICMA refuses the curve's questions).
        got["curve price"] = hooks.fixedRateBondFigures(kd(case["settlement"]), kd(case["maturity"]), case["freq"],
                                                        case["coupon"], 1, case["y"], dirty,
                                                        mine_curve.getHandler())["curve price"]
        accrued = bond.accruedAmount(qd(case["settlement"]))
        m.rel(case, "accrued", got["accrued"], accrued, 1e-10, 100.0)
        m.rel(case, "dirty price", got["dirty"], dirty, 1e-10, 100.0)
        m.rel(case, "clean price", got["clean"], dirty - accrued, 1e-10, 100.0)
        m.abs(case, "yield", got["yield"], case["y"], 1e-8)
        bond.setPricingEngine(ql.DiscountingBondEngine(ql.YieldTermStructureHandle(peer_curve)))
        m.rel(case, "price on the curve", got["curve price"], bond.dirtyPrice(), 1e-10, 100.0)
    m.check()


def on_coupon_date(case):
    return any(add_months(case["maturity"], -(12 // case["freq"]) * k) == case["settlement"]
               for k in range(case["periods"] + 1))


def test_chn_accrued_on_coupon_dates(rng):
    m = Mismatches("CHN accrued on coupon dates")
    for _ in range(cases(200)):
        case = bond_case(rng)
        case["settlement"] = add_months(case["maturity"], -(12 // case["freq"]) * rng.randrange(1, case["periods"] + 1))
        bond, dc = peer_bond(case, "icma")
        got = hooks.chnBondFigures(kd(case["settlement"]), kd(case["maturity"]), kd(case["issue"]), case["freq"],
                                   case["coupon"], 1, case["y"], 100.0)
        m.rel(case, "accrued", got["accrued"], bond.accruedAmount(qd(case["settlement"])), 1e-10, 100.0)
    m.check()


def test_chn_form(rng):
    m = Mismatches("fixed-rate bond, CHN form")
    for _ in range(cases(250)):
        case = bond_case(rng)
        bond, dc = peer_bond(case, "icma")
        ql.Settings.instance().evaluationDate = qd(case["settlement"])
        y, f = case["y"], case["freq"]
        dirty = peer_dirty(bond, dc, case, y, True)
        got = hooks.chnBondFigures(kd(case["settlement"]), kd(case["maturity"]), kd(case["issue"]), f, case["coupon"],
                                   1, y, dirty)
        m.rel(case, "accrued", got["accrued"], bond.accruedAmount(qd(case["settlement"])), 1e-10, 100.0)
        m.rel(case, "dirty price", got["dirty"], dirty, 1e-10, 100.0)
        m.abs(case, "yield", got["yield"], y, 1e-8)
        flows = [(cf.date(), cf.amount()) for cf in bond.cashflows() if cf.date() > qd(case["settlement"])]
        yc = f * math.log(1 + y / f)
        taus = [(d - qd(case["settlement"])) / 365.0 for d, _ in flows]
        duration = sum(a * t * math.exp(-t * yc) for (_, a), t in zip(flows, taus)) / got["dirty"]
        m.rel(case, "duration", got["duration"], duration, 1e-10, 1.0)
        m.rel(case, "modified duration", got["modified duration"], duration / (1 + y / f), 1e-10, 1.0)
        pvbp = (peer_dirty(bond, dc, case, y - 1e-5, True) - peer_dirty(bond, dc, case, y + 1e-5, True)) * 5.0
        m.rel(case, "pvbp", got["pvbp"], pvbp, 1e-7, 1e-4)
        if not (f == 1 and (case["maturity"] - case["settlement"]).days <= 365):
            convexity = ql.BondFunctions.convexity(bond, y, dc, ql.Compounded, FREQ[f], qd(case["settlement"]))
            # The library's second difference with step 1e-5 carries about 4 ulp of the price / (P h^2),
            # some 5e-4, and a truncation of 1e-5 relative.
            m.abs(case, "convexity", got["convexity"], convexity, 1e-3 + 1e-5 * convexity)
    m.check()


def z_spread_cases(rng, n):
    for _ in range(n):
        case = bond_case(rng)
        ql.Settings.instance().evaluationDate = qd(case["settlement"])
        mine_curve, peer_curve = zero_curve(rng, case["settlement"], case["maturity"])
        target = hooks.chnBondFigures(kd(case["settlement"]), kd(case["maturity"]), kd(case["issue"]), case["freq"],
                                      case["coupon"], 1, case["y"], 100.0)["dirty"]
        expected = chn_z_spread(case, peer_curve, target)
        years = (case["maturity"] - case["settlement"]).days / 365.0
        lowest = min(peer_curve.zeroRate(years * k / 20, ql.Continuous).rate() for k in range(1, 21))
        # The solver once failed on spreads below -2% (the Newton steps left for a non-root near
        # -100%), where the total rate goes negative, and on long, nearly zero-coupon bonds.
        known = expected < -0.02 or expected + lowest < 0.0 or (case["coupon"] < 0.01 and years > 20)
        yield case, mine_curve, peer_curve, target, expected, known


def library_z_spread(case, mine_curve):
    return hooks.fixedRateBondZSpread(kd(case["settlement"]), kd(case["maturity"]), case["freq"], case["coupon"], 1,
                                      case["y"], mine_curve.getHandler())


def test_z_spread(rng):
    m = Mismatches("Z-spread")
    # Spreads below -2 %, total rates below zero and long, nearly zero-coupon bonds included: the
    # solver keeps a bracket of its root.
    for case, mine_curve, peer_curve, target, expected, negative in z_spread_cases(rng, cases(300)):
        try:
            m.abs(case, "z-spread", library_z_spread(case, mine_curve), expected, 1e-8)
        except RuntimeError as error:
            m.error(case, "z-spread", error)
    m.check()


def test_z_spread_negative_total_rates():
    import random
    m = Mismatches("Z-spread, negative total rates")
    # Three drawn cases, one a 34-year quarterly bond whose spread root is -7.4%, which the solver misses.
    for case, mine_curve, peer_curve, target, expected, negative in z_spread_cases(random.Random(27), 3):
        try:
            m.abs(case, "z-spread", library_z_spread(case, mine_curve), expected, 1e-8)
        except RuntimeError as error:
            m.error(case, "z-spread", error)
    m.check()
