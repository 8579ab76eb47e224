"""The Python bond classes against QuantLib's FixedRateBond and BondFunctions: what the bond rows of
test_fixed_rate_bonds_against_quantlib.py check through the library's hooks, checked here through MFixedRateBond, MBond and
MAmortizingBond as Python users build them.

Where they coincide: coupon dates rolled backward from the maturity without adjustment (the short
MFixedRateBond form on a calendar without centres, roll rule Actual; the eight-argument CHN form with
the issue date one whole number of periods before the maturity), face 100, day count Act365Fixed
(whose day counts give the coupon fractions of QuantLib's ActualActual(ISMA) over the same schedule).
The CHN dirty price is QuantLib's dirty price at the yield compounded at the coupon frequency, simple
for an annual bond within a year of maturity; the clean price subtracts QuantLib's accrued amount; the
yield back from the clean price within 1e-8 (the library's solver stops at 1e-9); the modified
duration is the library's rule by hand on QuantLib's flows (sum of flows x tau x exp(-tau y_c) / price
/ (1 + y / f), y_c = f ln(1 + y / f), tau = days / 365); the price of the short form on a zero curve
against QuantLib's DiscountingBondEngine (continuous zero rates linear on ActActISDA time). The amortising bond: its
principal repaid in equal parts on the last coupon dates, each coupon on the outstanding principal,
valued as QuantLib's AmortizingFixedRateBond at the same compounded yield.
Settlements on a coupon date accrue nothing (the new period has just begun), as in QuantLib.
"""
import json
import math

import QuantLib as ql

import kez
from conftest import cases
from test_fixed_rate_bonds_against_quantlib import FREQ, bond_case, on_coupon_date, peer_bond, peer_dirty, zero_curve
from xcheck import Mismatches, add_months, kd, qd


def mine(case, form):
    if form == "short":
        return kez.MFixedRateBond(kez.MCalendar(), kd(case["settlement"]), kd(case["maturity"]), case["freq"],
                                  case["coupon"], 1)
    cls = kez.MBond if form == "MBond" else kez.MFixedRateBond
    return cls(kd(case["settlement"]), kd(case["maturity"]), case["freq"], case["coupon"], 3, kd(case["issue"]), 100.0,
               1)


def test_fixed_rate_bond_classes(rng):
    m = Mismatches("Python fixed-rate bond classes, CHN form")
    for n in range(cases(250)):
        case = bond_case(rng)
        form = ("short", "MFixedRateBond", "MBond")[n % 3]
        bond, dc = peer_bond(case, "icma")
        ql.Settings.instance().evaluationDate = qd(case["settlement"])
        y, f = case["y"], case["freq"]
        dirty = peer_dirty(bond, dc, case, y, True)
        accrued = bond.accruedAmount(qd(case["settlement"]))
        b = mine(case, form)
        case["form"] = form
        m.rel(case, "dirty price", b.DirtyPriceFromYieldCHN(y, True), dirty, 1e-10, 100.0)
        m.rel(case, "accrued", b.AccruedInterestCHN(), accrued, 1e-10, 100.0)
        clean = b.CleanPriceFromYieldCHN(y, True, 0)
        m.rel(case, "clean price", clean, dirty - accrued, 1e-10, 100.0)
        m.abs(case, "yield from clean price", b.YieldFromCleanPriceCHN(clean, True), y, 1e-8)
        flows = [(cf.date(), cf.amount()) for cf in bond.cashflows() if cf.date() > qd(case["settlement"])]
        yc = f * math.log(1 + y / f)
        taus = [(d - qd(case["settlement"])) / 365.0 for d, _ in flows]
        duration = sum(a * t * math.exp(-t * yc) for (_, a), t in zip(flows, taus)) / dirty
        m.rel(case, "modified duration", b.MDurationCHN(y), duration / (1 + y / f), 1e-9, 1.0)
        m.rel(case, "time to maturity", b.TimeToMaturity(), (case["maturity"] - case["settlement"]).days / 365.0,
              1e-14, 1.0)
        next_coupon = min(d for d, _ in flows)
        m.equal(case, "next coupon date", b.NextCouponDate(), kd(next_coupon.to_date()).replace("/", "-"))
        previous = add_months(next_coupon.to_date(), -12 // f)
        m.equal(case, "previous coupon date", b.PreviousCouponDate(), kd(previous).replace("/", "-"))
        # The CHN bond of the eight-argument forms values flows on a curve by its own time rule.
        if form == "short" and n % 2 == 0:
            mine_curve, peer_curve = zero_curve(rng, case["settlement"], case["maturity"])
            bond.setPricingEngine(ql.DiscountingBondEngine(ql.YieldTermStructureHandle(peer_curve)))
            m.rel(case, "price on the curve", b.Price(mine_curve), bond.dirtyPrice(), 1e-10, 100.0)
    m.check()


def test_amortising_bond_class(rng):
    m = Mismatches("Python amortising bond")
    for _ in range(cases(200)):
        case = bond_case(rng)
        if case["periods"] < 3 or on_coupon_date(case):
            continue
        f, months = case["freq"], 12 // case["freq"]
        # Equal instalments on the last k coupon dates, the last of them the maturity.
        k = rng.randrange(2, min(case["periods"], 6) + 1)
        dates = [add_months(case["maturity"], -months * j) for j in range(k)][::-1]
        dates = [d for d in dates if d > case["settlement"]]
        if len(dates) < 2:
            continue
        part = 1.0 / len(dates)
        schedule = ";".join(f"{kd(d)}:{part!r}" for d in dates)
        b = kez.MAmortizingBond(kd(case["settlement"]), kd(case["maturity"]), kd(case["issue"]), f, case["coupon"], 1,
                                100.0, schedule)
        ql_schedule = ql.Schedule(qd(case["issue"]), qd(case["maturity"]), ql.Period(FREQ[f]), ql.NullCalendar(),
                                  ql.Unadjusted, ql.Unadjusted, ql.DateGeneration.Backward, False)
        coupon_ends = list(ql_schedule)[1:]
        notionals, outstanding = [], 100.0
        for end in coupon_ends:
            notionals.append(outstanding)
            if end.to_date() in dates:
                outstanding -= 100.0 * part
        dc = ql.ActualActual(ql.ActualActual.ISMA, ql_schedule)
        peer = ql.AmortizingFixedRateBond(0, notionals, ql_schedule, [case["coupon"]], dc)
        ql.Settings.instance().evaluationDate = qd(case["settlement"])
        settle = qd(case["settlement"])
        y = case["y"]
        # The peer's price is per 100 of the notional outstanding at settlement; the library's per 100 of face.
        scale = peer.notional(settle) / 100.0
        last_annual = f == 1 and (case["maturity"] - case["settlement"]).days / 365.0 <= 1.0
        comp = ql.Simple if last_annual else ql.Compounded
        dirty = peer.dirtyPrice(y, dc, comp, FREQ[f], settle) * scale
        accrued = peer.accruedAmount(settle) * scale
        case["schedule"] = schedule
        m.rel(case, "dirty price", b.DirtyPriceFromYieldCHN(y, True), dirty, 1e-9, 100.0)
        m.rel(case, "accrued", b.AccruedInterestCHN(), accrued, 1e-10, 100.0)
        m.rel(case, "remaining principal", b.RemainingPrincipal(kd(case["settlement"])), peer.notional(settle), 1e-12,
              100.0)
    m.check()


def test_icma_durations_on_coupon_periods(rng):
    """Act/Act (ICMA) bonds (day-count code 7) through the three Python classes: the CHN duration
    measures each flow's time in coupon periods (days to the next coupon over the days of its period,
    plus whole periods, over the frequency), the times its CHN price discounts on, so it is QuantLib's
    Macaulay duration (BondFunctions.duration, Compounded at the coupon frequency, ActualActual(ISMA)
    over the same schedule) while more than one coupon is left. (The rule as written reads the day count
    without a reference period, which Act/Act (ICMA) cannot answer; Act/365 days there would part the
    duration from the price's own times by up to a few 1e-3 years.) The duration on a curve, through the
    asset-backed tranche over the bond, is the CHN duration at the curve's par rate to the maturity,
    exactly."""
    m = Mismatches("Python bond classes, Act/Act (ICMA) durations")
    cal = kez.MCalendar()
    for n in range(cases(120)):
        case = bond_case(rng)
        if case["settlement"] >= add_months(case["maturity"], -12 // case["freq"]) or (
                case["freq"] == 1 and (case["maturity"] - case["settlement"]).days <= 366):
            continue
        form = ("short", "MFixedRateBond", "MBond")[n % 3]
        case["form"] = form
        if form == "short":
            b = kez.MFixedRateBond(cal, kd(case["settlement"]), kd(case["maturity"]), case["freq"], case["coupon"], 7)
        else:
            cls = kez.MBond if form == "MBond" else kez.MFixedRateBond
            b = cls(kd(case["settlement"]), kd(case["maturity"]), case["freq"], case["coupon"], 3, kd(case["issue"]),
                    100.0, 7)
        bond, dc = peer_bond(case, "icma")
        ql.Settings.instance().evaluationDate = qd(case["settlement"])

        def macaulay(y):
            return ql.BondFunctions.duration(bond, y, dc, ql.Compounded, FREQ[case["freq"]], ql.Duration.Macaulay,
                                             qd(case["settlement"]))

        m.rel(case, "duration", b.DurationCHN(case["y"]), macaulay(case["y"]), 1e-10, 1.0)
        if form == "MBond":
            continue
        level = rng.uniform(0.001, 0.12)
        tenors = ["1Y", "2Y", "5Y", "10Y", "30Y", "60Y"]
        curve = kez.MBondCurve(kd(case["settlement"]), 1, 2, cal, 1, json.dumps(tenors),
                               json.dumps([level + rng.gauss(0, 0.003) for _ in tenors]), "", "")
        par = curve.ParRate(kd(case["maturity"]))
        tranche = kez.MABSTranche(b, 0, 1, kd(case["settlement"]), 100.0)
        on_curve = tranche.Duration(curve)
        m.equal(case, "duration on the curve", on_curve, b.DurationCHN(par))
        m.rel(case, "duration on the curve", on_curve, macaulay(par), 1e-10, 1.0)
    m.check()
