"""Vanilla fixed-float swaps against QuantLib's VanillaSwap with a DiscountingSwapEngine.

Where they coincide: the swap of every term (the 31-argument form) with a simple fixed rate (no
fixed compounding) and a floating rate that is the simple forward over each accrual period (no
forward-rate compounding, fixed on the period start, no fixing lag): QuantLib's par-coupon Ibor
index with no fixing days whose tenor is the floating period, on the same calendar. Both legs are
generated forward from the start date without the end-of-month rule, dates rolled Following, the
stub at the end. Curves are zero curves, continuous rates interpolated linearly on ActActISDA time
(QuantLib ZeroCurve), one for estimation and one for discounting (discount-factor curves, log-linear,
= QuantLib's DiscountCurve, only in the row of their known PV01 fault). Seasoned swaps take the past
fixings of every reset before the reference date; forward-starting swaps start up to five years on.
PV01 is the library's figure per 1% from a central difference of +-1bp parallel zero-rate shifts of
both curves: 100 x (NPV(+1bp) - NPV(-1bp)) / 2, the same shifts applied to QuantLib's pillars.
Tolerance 1e-10 relative to the notional (closed forms on identical discount factors).
"""
import datetime
import itertools
import json
import math

import pytest
import QuantLib as ql

import kez
from conftest import cases
from xcheck import (Mismatches, add_months, calendars, kd, parse_list, pd, qd, random_date, random_holidays,
                    random_rate)

ACTACT = ql.ActualActual(ql.ActualActual.ISDA)
DAY_COUNTS = {0: ql.Actual360(), 1: ql.Actual365Fixed()}
PERIODS = {1: 12, 2: 6, 4: 3, 12: 1}
_names = itertools.count()


def zero_pillars(rng, ref, last):
    """Pillars from a day to past `last` (extrapolation rules differ and are not compared here)."""
    span = (last - ref).days + 400
    days = sorted(set([span] + [rng.randrange(1, span) for _ in range(rng.randrange(1, 10))]))
    return [ref + datetime.timedelta(days=d) for d in days], [random_rate(rng) for _ in days]


class Curve:
    """The same zero curve in both libraries, shiftable in parallel: continuous zero rates linear on
    ActActISDA time, or (discount_factors) log-linear discount factors through the same pillars."""

    def __init__(self, ref, pillars, rates, shift=0.0, discount_factors=False):
        self.ref, self.pillars, self.rates = ref, pillars, [r + shift for r in rates]
        self.discount_factors = discount_factors
        variable, method = (2, 4) if discount_factors else (1, 2)
        self.mine = kez.MYieldCurve(kd(ref), json.dumps([kd(d) for d in pillars]), json.dumps(self.rates), 366,
                                    variable, method)
        if discount_factors:
            factors = [math.exp(-r * ACTACT.yearFraction(qd(ref), qd(d))) for r, d in zip(self.rates, pillars)]
            self.peer = ql.DiscountCurve([qd(ref)] + [qd(d) for d in pillars], [1.0] + factors, ACTACT)
        else:
            self.peer = ql.ZeroCurve([qd(ref)] + [qd(d) for d in pillars], [self.rates[0]] + self.rates, ACTACT,
                                     ql.NullCalendar(), ql.Linear(), ql.Continuous)
        self.peer.enableExtrapolation()
        self.handle = ql.YieldTermStructureHandle(self.peer)

    def shifted(self, bp):
        return Curve(self.ref, self.pillars, self.rates, bp * 1e-4, self.discount_factors)


def swap_case(rng, negative_coupon=False):
    ref = random_date(rng, datetime.date(2000, 1, 1), datetime.date(2045, 1, 1))
    kind = rng.choice(["spot", "forward", "seasoned"])
    if kind == "spot":
        start = ref + datetime.timedelta(days=rng.randrange(0, 4))
    elif kind == "forward":
        start = ref + datetime.timedelta(days=rng.randrange(5, 5 * 366))
    else:
        start = ref - datetime.timedelta(days=rng.randrange(1, 10 * 366))
    end = start + datetime.timedelta(days=rng.choice([rng.randrange(31, 800), rng.randrange(365, 50 * 366)]))
    if end <= ref + datetime.timedelta(days=20):
        end = ref + datetime.timedelta(days=rng.randrange(20, 4000))
    return {
        "ref": ref, "start": start, "end": end, "kind": kind,
        "holidays": random_holidays(rng, start - datetime.timedelta(days=10), end + datetime.timedelta(days=40),
                                    per_year=rng.choice([0, 6, 15])),
        "fixed_freq": rng.choice([1, 2, 4]), "float_freq": rng.choice([1, 2, 4, 12]),
        "fixed_dc": rng.choice([0, 1]), "float_dc": rng.choice([0, 1]),
        "coupon": random_rate(rng, -0.02, -1e-4) if negative_coupon else random_rate(rng, 0.0), "margin": rng.choice([0.0, rng.uniform(-0.01, 0.02)]),
        "direction": rng.choice([1, -1]), "notional": rng.choice([1e6, 2.5e7, 1e4]),
        "fixing_level": random_rate(rng),
    }


def build_pair(case, kcal, qcal, est, disc, past):
    ref, start, end = case["ref"], case["start"], case["end"]
    ff, lf = case["fixed_freq"], case["float_freq"]
    name = f"xcheck{next(_names)}"
    index = ql.IborIndex(name, ql.Period(PERIODS[lf], ql.Months), 0, ql.USDCurrency(), qcal, ql.Following, False,
                         DAY_COUNTS[case["float_dc"]], est.handle)
    fixed_schedule = ql.Schedule(qd(start), qd(end), ql.Period(PERIODS[ff], ql.Months), qcal, ql.Following,
                                 ql.Following, ql.DateGeneration.Forward, False)
    float_schedule = ql.Schedule(qd(start), qd(end), ql.Period(PERIODS[lf], ql.Months), qcal, ql.Following,
                                 ql.Following, ql.DateGeneration.Forward, False)
    for d, r in past:
        index.addFixing(qd(d), r, True)
    side = ql.VanillaSwap.Receiver if case["direction"] == 1 else ql.VanillaSwap.Payer
    peer = ql.VanillaSwap(side, case["notional"], fixed_schedule, case["coupon"], DAY_COUNTS[case["fixed_dc"]],
                          float_schedule, index, case["margin"], DAY_COUNTS[case["float_dc"]])
    peer.setPricingEngine(ql.DiscountingSwapEngine(disc.handle))
    c, e, d = kcal.getHandler(), est.mine.getHandler(), disc.mine.getHandler()
    dates = json.dumps([d_.strftime("%Y/%m/%d") for d_, _ in past]) if past else ""
    rates = json.dumps([r for _, r in past]) if past else ""
    mine = kez.MVanillaSwap(kd(ref), kd(start), kd(end), kd(start), case["direction"], case["notional"],
                            case["coupon"], case["margin"], c, d, ff, 0, case["fixed_dc"], ff, 0, case["fixed_dc"],
                            lf, 0, case["float_dc"], lf, 0, case["float_dc"], lf, f"{PERIODS[lf]}M", 0, e, d, c, True,
                            0, 1, dates, rates, 3, 0.0, 0, "", 0, 3, 0.0, 0, "", 0, "", "", "", "", "", "",
                            False, False, True, True, True, False, False, True, True, True, 0, 0, False, 366, False,
                            366, case["float_dc"])
    return mine, peer, float_schedule


def past_fixings(case, qcal, rng):
    schedule = ql.Schedule(qd(case["start"]), qd(case["end"]), ql.Period(PERIODS[case["float_freq"]], ql.Months),
                           qcal, ql.Following, ql.Following, ql.DateGeneration.Forward, False)
    resets = [datetime.date(d.year(), d.month(), d.dayOfMonth()) for d in list(schedule)[:-1]]
    return [(d, case["fixing_level"] + rng.uniform(-0.003, 0.003)) for d in resets if d < case["ref"]]


def pays_on_reference_date(case, schedule):
    # QuantLib leaves out a flow paid on the evaluation date, the library counts it: not compared.
    return any(datetime.date(d.year(), d.month(), d.dayOfMonth()) == case["ref"] for d in schedule)


def drawn_swaps(rng, n, negative_coupon=False, discount_factors=False):
    while n:
        case = swap_case(rng, negative_coupon)
        kcal, qcal = calendars(kez, case["holidays"])
        ql.Settings.instance().evaluationDate = qd(case["ref"])
        est = Curve(case["ref"], *zero_pillars(rng, case["ref"], case["end"]), 0.0, discount_factors)
        disc = est if rng.random() < 0.5 else Curve(case["ref"], *zero_pillars(rng, case["ref"], case["end"]), 0.0,
                                                    discount_factors)
        past = past_fixings(case, qcal, rng)
        mine, peer, schedule = build_pair(case, kcal, qcal, est, disc, past)
        fixed_dates = ql.Schedule(qd(case["start"]), qd(case["end"]), ql.Period(PERIODS[case["fixed_freq"]], ql.Months),
                                  qcal, ql.Following, ql.Following, ql.DateGeneration.Forward, False)
        if pays_on_reference_date(case, schedule) or pays_on_reference_date(case, fixed_dates):
            kcal.Dispose()
            continue
        n -= 1
        yield case, kcal, qcal, est, disc, past, mine, peer
        kcal.Dispose()


def test_values_and_legs(rng):
    m = Mismatches("vanilla swaps")
    for case, kcal, qcal, est, disc, past, mine, peer in drawn_swaps(rng, cases(250)):
        n = case["notional"]
        m.rel(case, "NPV", mine.NPV(), peer.NPV(), 1e-10, n)
        m.rel(case, "fixed leg NPV", mine.FixedLegNPV(), peer.fixedLegNPV(), 1e-10, n)
        m.rel(case, "floating leg NPV", mine.FloatingLegNPV(), peer.floatingLegNPV(), 1e-10, n)
        flows = [ql.as_floating_rate_coupon(c) for c in peer.floatingLeg()]
        m.equal(case, "floating accrual starts", parse_list(mine.FloatingLegAccrStartDates()),
                [datetime.date(c.accrualStartDate().year(), c.accrualStartDate().month(),
                               c.accrualStartDate().dayOfMonth()) for c in flows])
        rates = json.loads(mine.FloatingLegAccrRates())
        if len(rates) == len(flows):
            for got, c in zip(rates, flows):
                m.rel(case, "floating rate", got, c.rate(), 1e-10, 1.0)
    m.check()


def test_fair_rate(rng):
    m = Mismatches("fair rate")
    for case, kcal, qcal, est, disc, past, mine, peer in drawn_swaps(rng, cases(200)):
        m.rel(case, "fair rate", mine.MarketParRate(), peer.fairRate(), 1e-10, 1.0)
    m.check()


def test_pv01(rng):
    compare_pv01(rng, False, cases(200))


def test_pv01_on_discount_factor_curves(rng):
    compare_pv01(rng, True, 20)


def compare_pv01(rng, discount_factors, n):
    m = Mismatches("PV01")
    for case, kcal, qcal, est, disc, past, mine, peer in drawn_swaps(rng, n, False, discount_factors):
        values = []
        for bp in (1, -1):
            e = est.shifted(bp)
            d = e if disc is est else disc.shifted(bp)
            values.append(build_pair(case, kcal, qcal, e, d, past)[1].NPV())
        m.rel(case, "PV01", mine.PV01(), 100 * (values[0] - values[1]) / 2, 1e-8, case["notional"] * 1e-4)
    m.check()


def test_negative_coupons(rng):
    m = Mismatches("negative coupons")
    for case, kcal, qcal, est, disc, past, mine, peer in drawn_swaps(rng, 1, True):
        m.rel(case, "NPV", mine.NPV(), peer.NPV(), 1e-10, case["notional"])
    m.check()


# Swaps paid a lag after each period and exchanging principal. The same swap as above (simple fixed
# rate, par-coupon floating rate with no fixing lag, Following, forward schedules, no end-of-month
# rule) paid `lag` business days (0-3) after each period's end on the payment calendar: QuantLib's
# FixedRateLeg / IborLeg with paymentLag on the schedule's calendar, whose payment date is
# calendar.advance(period end, lag, Days) (the period ends are business days, so this is the
# library's business-day count). The principal is not a QuantLib swap term: it is added by hand as
# plain cash flows where the library pays it, the initial exchange on the start date (drawn on a
# business day after the reference date, so both libraries count it) and the final one with the last
# coupon, on the last (lagged) payment date. Each leg pays out the notional at the start and gets it
# back at the end on the side it receives, the other way round on the side it pays; exchange types
# 0 both, 1 initial, 2 final, the same on both legs. Curves flat (one pillar) or sloped (random
# pillars), rates from -2 % to 15 %, one or two curves. Tolerance 1e-10 relative to the notional.
EXCHANGES = {0: (True, True), 1: (True, False), 2: (False, True)}


def lagged_exchange_case(rng):
    ref = random_date(rng, datetime.date(2000, 1, 1), datetime.date(2045, 1, 1))
    start = ref + datetime.timedelta(days=rng.choice([rng.randrange(1, 5), rng.randrange(5, 2 * 366)]))
    years = rng.randrange(1, 11)
    end = add_months(start, 12 * years) + datetime.timedelta(days=rng.choice([0, 0, rng.randrange(1, 80)]))
    return {
        "ref": ref, "start": start, "end": end, "years": years,
        "holidays": random_holidays(rng, start - datetime.timedelta(days=10), end + datetime.timedelta(days=40),
                                    per_year=rng.choice([0, 6, 15])),
        "fixed_freq": rng.choice([1, 2, 4]), "float_freq": rng.choice([1, 2, 4, 12]),
        "fixed_dc": rng.choice([0, 1]), "float_dc": rng.choice([0, 1]),
        "fixed_lag": rng.randrange(0, 4), "float_lag": rng.randrange(0, 4), "exchange": rng.choice([0, 0, 1, 2]),
        "coupon": random_rate(rng), "margin": rng.choice([0.0, rng.uniform(-0.01, 0.02)]),
        "direction": rng.choice([1, -1]), "notional": rng.choice([1e6, 2.5e7, 1e4]),
        "target": rng.choice([0.0, rng.uniform(-0.05, 0.05)]), "flat": rng.random() < 0.4,
    }


def lagged_curve(rng, case):
    if case["flat"]:
        return Curve(case["ref"], [case["end"] + datetime.timedelta(days=400)], [random_rate(rng)])
    return Curve(case["ref"], *zero_pillars(rng, case["ref"], case["end"]))


def principal_flows(case, schedule, qcal, lag, sign):
    """The leg's notional exchanges as QuantLib cash flows, `sign` +1 on the received leg."""
    initial, final = EXCHANGES[case["exchange"]]
    n = case["notional"]
    flows = []
    if initial:
        flows.append(ql.SimpleCashFlow(-sign * n, schedule[0]))
    if final:
        flows.append(ql.SimpleCashFlow(sign * n, qcal.advance(schedule[len(schedule) - 1], lag, ql.Days)))
    return flows


def lagged_exchange_pair(case, kcal, qcal, est, disc):
    ff, lf, n = case["fixed_freq"], case["float_freq"], case["notional"]
    fixed_schedule = ql.Schedule(qd(case["start"]), qd(case["end"]), ql.Period(PERIODS[ff], ql.Months), qcal,
                                 ql.Following, ql.Following, ql.DateGeneration.Forward, False)
    float_schedule = ql.Schedule(qd(case["start"]), qd(case["end"]), ql.Period(PERIODS[lf], ql.Months), qcal,
                                 ql.Following, ql.Following, ql.DateGeneration.Forward, False)
    index = ql.IborIndex(f"xcheck{next(_names)}", ql.Period(PERIODS[lf], ql.Months), 0, ql.USDCurrency(), qcal,
                         ql.Following, False, DAY_COUNTS[case["float_dc"]], est.handle)
    fixed_sign, float_sign = case["direction"], -case["direction"]

    def fixed_leg(rate):
        return ql.FixedRateLeg(fixed_schedule, DAY_COUNTS[case["fixed_dc"]], [n], [rate],
                               paymentCalendar=qcal, paymentLag=case["fixed_lag"])

    float_leg = ql.IborLeg([n], float_schedule, index, DAY_COUNTS[case["float_dc"]], ql.Following,
                           spreads=[case["margin"]], paymentCalendar=qcal, paymentLag=case["float_lag"])

    def npv(flows):
        return ql.CashFlows.npv(flows, disc.handle, False, qd(case["ref"]), qd(case["ref"]))

    fixed_principal = npv(principal_flows(case, fixed_schedule, qcal, case["fixed_lag"], fixed_sign))
    float_principal = npv(principal_flows(case, float_schedule, qcal, case["float_lag"], float_sign))
    peer = {
        "fixed": fixed_sign * npv(fixed_leg(case["coupon"])) + fixed_principal,
        "floating": float_sign * npv(float_leg) + float_principal,
    }
    # The fixed rate that values the swap at the target: the fixed coupons are linear in the rate.
    annuity = fixed_sign * npv(fixed_leg(1.0))
    peer["rate"] = (case["target"] * n - peer["floating"] - fixed_principal) / annuity

    c, e, d = kcal.getHandler(), est.mine.getHandler(), disc.mine.getHandler()
    x = case["exchange"]
    mine = kez.MVanillaSwap(kd(case["ref"]), kd(case["start"]), kd(case["end"]), kd(case["start"]),
                            case["direction"], n, case["coupon"], case["margin"], c, d, ff, 0, case["fixed_dc"], ff,
                            0, case["fixed_dc"], lf, 0, case["float_dc"], lf, 0, case["float_dc"], lf,
                            f"{PERIODS[lf]}M", 0, e, d, c, True, 0, 1, "", "", x, 0.0, 0, "", 0, x, 0.0, 0, "", 0,
                            "", "", "", "", "", "", False, False, True, True, True, False, False, True, True, True,
                            case["fixed_lag"], case["float_lag"], False, 366, False, 366, case["float_dc"])
    return mine, peer


def drawn_lagged_exchange_swaps(rng, n):
    for _ in range(n):
        case = lagged_exchange_case(rng)
        kcal, qcal = calendars(kez, case["holidays"])
        # The initial exchange on a business day, where the first period starts in both libraries.
        case["start"] = pd(qcal.adjust(qd(case["start"]), ql.Following))
        ql.Settings.instance().evaluationDate = qd(case["ref"])
        est = lagged_curve(rng, case)
        disc = est if rng.random() < 0.5 else lagged_curve(rng, case)
        mine, peer = lagged_exchange_pair(case, kcal, qcal, est, disc)
        yield case, mine, peer
        kcal.Dispose()


def test_lagged_principal_exchange_leg_values(rng):
    m = Mismatches("lagged swaps with principal exchange")
    for case, mine, peer in drawn_lagged_exchange_swaps(rng, cases(200)):
        n = case["notional"]
        m.rel(case, "fixed leg NPV", mine.FixedLegNPV(), peer["fixed"], 1e-10, n)
        m.rel(case, "floating leg NPV", mine.FloatingLegNPV(), peer["floating"], 1e-10, n)
        m.rel(case, "NPV", mine.NPV(), peer["fixed"] + peer["floating"], 1e-10, n)
    m.check()


def test_lagged_principal_exchange_rate_from_value(rng):
    m = Mismatches("lagged swaps with principal exchange, rate from a value")
    for case, mine, peer in drawn_lagged_exchange_swaps(rng, cases(200)):
        m.rel(case, "swap rate from NPV", mine.CalculateSwapRateFromNPV(case["target"] * case["notional"]),
              peer["rate"], 1e-10, 1.0)
    m.check()
