"""Fixed-rate bonds, caplets and swaptions over the whole range users meet, against QuantLib: the rows
of test_bonds.py, test_caps.py and test_swaptions.py with yields from -5 % to 30 %, coupons of 0 and up
to 30 %, settlements a day or two either side of a coupon date, and volatilities from 1e-4 to 10.

Where they coincide: as in those files (bonds: coupon dates rolled backward from the maturity without
adjustment, face 100, ActActICMA for the general form and Act365Fixed for the CHN form, QuantLib's
FixedRateBond over the same schedule with ActualActual(ISMA); caplets: QuantLib's BlackCapFloorEngine
on an Ibor coupon fixed on its start; swaptions: BlackSwaptionEngine on the same vanilla swap).
Settlements on a coupon date itself are the bond rows' own case and are left out here; a swaption
expiring on the reference date is left out too (QuantLib takes it as expired, the library prices it
at its intrinsic value).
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
- Prices 1e-10 relative to max(100, price); caplets and swaptions 1e-9 relative to the price, or
  1e-13 of notional x accrual (the annuity) where the price is smaller.
"""
import datetime
import math

import QuantLib as ql

import kez
import kez_testhooks as hooks
from conftest import cases
from test_bonds import FREQ, bond_case, on_coupon_date, peer_bond, peer_dirty
from test_caps import DAY_COUNTS, peer_caplet, zero_curve
from test_swaps import Curve, build_pair, zero_pillars
from xcheck import Mismatches, add_months, calendars, kd, qd, random_date, random_holidays


def wide_bond_case(rng):
    case = bond_case(rng)
    case["y"] = rng.choice([rng.uniform(-0.05, 0.30), rng.uniform(-0.05, 0.0), 0.0, rng.uniform(0.15, 0.30)])
    case["coupon"] = rng.choice([0.0, case["coupon"], rng.uniform(0.15, 0.30)])
    if rng.random() < 0.4:
        months = 12 // case["freq"]
        k = rng.randrange(1, case["periods"] + 1)
        near = add_months(case["maturity"], -months * k) + datetime.timedelta(days=rng.choice([-2, -1, 1, 2]))
        if case["issue"] <= near < case["maturity"]:
            case["settlement"] = near
    return case


def wide_bond_cases(rng, n):
    done = 0
    while done < n:
        case = wide_bond_case(rng)
        if on_coupon_date(case):
            continue
        done += 1
        yield case


def test_yields_of_high_prices(rng):
    # Long bonds with high coupons at yields at or below zero: prices of several hundred to a few
    # thousand, where the yield solves once failed.
    m = Mismatches("yields of long high-coupon bonds")
    done = 0
    while done < cases(100):
        case = bond_case(rng)
        years = (case["maturity"] - case["settlement"]).days / 365.0
        if years < 20 or on_coupon_date(case):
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
        # The library's duration rule by hand on QuantLib's flows (see test_bonds.py).
        flows = [(cf.date(), cf.amount()) for cf in bond.cashflows() if cf.date() > qd(case["settlement"])]
        yc = f * math.log(1 + y / f)
        taus = [(d - qd(case["settlement"])) / 365.0 for d, _ in flows]
        duration = sum(a * t * math.exp(-t * yc) for (_, a), t in zip(flows, taus)) / got["dirty"]
        m.rel(case, "duration", got["duration"], duration, 1e-9, 1.0)
    m.check()


def test_caplets_whole_range(rng):
    m = Mismatches("caplets, whole range")
    done = 0
    while done < cases(300):
        ref = random_date(rng, datetime.date(2000, 1, 1), datetime.date(2050, 1, 1))
        start = ref + datetime.timedelta(days=rng.choice([1, 2, max(1, int(math.exp(rng.uniform(0, math.log(30 * 365)))))]))
        end = start + datetime.timedelta(days=rng.choice([1, 30, 91, 182, 365, rng.randrange(7, 400)]))
        mine_curve, curve = zero_curve(rng, ref, end)
        cap, dc = rng.random() < 0.5, rng.choice([0, 1])
        sigma = rng.choice([1e-4, 1e-3, 3.0, 5.0, 10.0, math.exp(rng.uniform(math.log(1e-4), math.log(6.0)))])
        tau = DAY_COUNTS[dc].yearFraction(qd(start), qd(end))
        forward = (curve.discount(qd(start)) / curve.discount(qd(end)) - 1) / tau
        if forward <= 0:
            continue  # no lognormal forward below zero: both libraries refuse
        done += 1
        t = (start - ref).days / 365.0
        strike = rng.choice([0.0, forward, forward * math.exp(rng.uniform(-6, 6)),
                             forward * math.exp(max(-4.0, min(4.0, rng.uniform(-3, 3) * sigma * math.sqrt(t))))])
        notional = rng.choice([1e6, 1e4])
        case = dict(ref=ref, start=start, end=end, cap=cap, dc=dc, sigma=sigma, strike=strike, forward=forward)
        mine = kez.MCapletFloorlet(kd(ref), mine_curve.getHandler(), 1 if cap else 0, strike, sigma, kd(start),
                                   kd(end), False, False, dc, notional).Price()
        peer, _ = peer_caplet(ref, curve, cap, strike, sigma, start, end, dc, notional)
        m.rel(case, "price", mine, peer, 1e-9, notional * tau * 1e-4)
    m.check()


def test_swaptions_whole_range(rng):
    m = Mismatches("Black-76 swaptions, whole range")
    done = 0
    while done < cases(200):
        ref = random_date(rng, datetime.date(2000, 1, 1), datetime.date(2045, 1, 1))
        expiry = ref + datetime.timedelta(days=rng.choice([1, 2, max(2, int(math.exp(rng.uniform(1, math.log(30 * 365)))))]))
        start = expiry + datetime.timedelta(days=rng.randrange(0, 5))
        end = start + datetime.timedelta(days=rng.choice([366, 5 * 365, rng.randrange(200, 40 * 366)]))
        case = {"ref": ref, "start": start, "end": end, "kind": "forward",
                "holidays": random_holidays(rng, start - datetime.timedelta(days=10), end + datetime.timedelta(days=40),
                                            per_year=rng.choice([0, 6])),
                "fixed_freq": rng.choice([1, 2, 4]), "float_freq": rng.choice([2, 4]), "fixed_dc": rng.choice([0, 1]),
                "float_dc": rng.choice([0, 1]), "coupon": 0.03, "margin": 0.0, "direction": 1, "notional": 1.0}
        kcal, qcal = calendars(kez, case["holidays"])
        ql.Settings.instance().evaluationDate = qd(ref)
        pillars, rates = zero_pillars(rng, ref, end)
        curve = Curve(ref, pillars, [abs(r) + 0.0001 for r in rates])
        mine_swap, peer_swap, _ = build_pair(case, kcal, qcal, curve, curve, [])
        forward = peer_swap.fairRate()
        if forward <= 0:
            kcal.Dispose()
            continue
        done += 1
        sigma = rng.choice([1e-4, 1e-3, 3.0, 5.0, math.exp(rng.uniform(math.log(1e-4), math.log(5)))])
        t = (expiry - ref).days / 365.0
        strike = rng.choice([forward, forward * math.exp(rng.uniform(-5, 5)),
                             forward * math.exp(max(-3.0, min(3.0, rng.uniform(-3, 3) * sigma * math.sqrt(t))))])
        payer = rng.random() < 0.5
        case.update(sigma=sigma, strike=strike, payer=payer, expiry=expiry, forward=forward)
        mine_swap, peer_swap, _ = build_pair(dict(case, coupon=strike, direction=-1 if payer else 1), kcal, qcal,
                                             curve, curve, [])
        swaption = ql.Swaption(peer_swap, ql.EuropeanExercise(qd(expiry)))
        swaption.setPricingEngine(ql.BlackSwaptionEngine(curve.handle, ql.QuoteHandle(ql.SimpleQuote(sigma)),
                                                         ql.Actual365Fixed()))
        mine = kez.MBlack76Swaption(mine_swap.getHandler(), kd(expiry), sigma, True, -1 if payer else 1, kd(ref), 0)
        annuity = abs(peer_swap.fixedLegBPS()) / 1e-4
        m.rel({k: case[k] for k in ("ref", "expiry", "start", "end", "sigma", "strike", "payer", "forward")}, "price",
              mine.Price(), swaption.NPV(), 1e-9, annuity * 1e-4)
        kcal.Dispose()
    m.check()
