"""A seeded sweep of the rates areas over the whole input range, against QuantLib where the
conventions coincide and against closed forms where QuantLib has no counterpart.

Where they coincide, beyond the rows of test_time, test_curves, test_swaps and test_overnight:
- Day counts on dates from 1901 to 2198 in either order: the 30/360 rules of QuantLib are not
  antisymmetric (they apply their day adjustments to the dates as given), the library's are, so a
  reversed pair is compared with minus QuantLib's count of the ordered pair; the other counts take
  the dates as given in both (Act/360 inclusive counts d2 - d1 + 1 days either way).
- Dates: a period added with the business end-of-month rule = QuantLib's Calendar.advance with
  endOfMonth, from a business day and with any rule but Unadjusted (QuantLib then keeps to calendar
  month ends; the library also has a calendar month-end rule, compared with QuantLib's NullCalendar).
  Schedules with the end-of-month rule, generated forward or backward, rolled by each rule: QuantLib's
  Schedule on a NullCalendar, then adjusted. A start (or, backward, an end) that is the last business
  day but not the last day of its month is an end of month for QuantLib's schedule, not for the
  library's (whose business end-of-month rule is a separate choice): such dates are left out.
- Curves from zero rates at dates (ActActISDA time): every variable (-1 annual, 0 simple, 1
  continuous zero rates, 2 discount factors) under the closed interpolations (0 step, 2 linear,
  3 linear in rate x time, 4 log-linear) against the hand formula of each: the input rate read in its
  compounding (simple 1 / (1 + R t), continuous exp(-r t); annual rates take a rate that is not
  continuous as their own, (1 + R)^(-t)) gives the pillar value in the variable,
  the reference date carries the first rate, the variable is held flat past the pillars (discount
  factors log-linearly). Natural cubic splines of continuous zero rates = QuantLib's
  NaturalCubicZeroCurve. Zero and forward rates in every compounding = QuantLib's
  InterestRate.impliedRate of the curve's own discount factors. Inputs and interpolations that have
  no positive discount factor raise; no discount factor is ever zero, negative or NaN.
- Vanilla swaps as in test_swaps, generated forward or backward, with or without the end-of-month
  rule, rolled by any of Following, Preceding and their modified forms, a fixing lag of 0 or 2
  business days (QuantLib's index fixing days) and the past fixings by fixing date, reference dates
  on any day of the week.
- Overnight coupons (compounded with a rate cut-off of 0 to 5 business days = QuantLib's lockout
  days, or averaged without one) on a plain zero curve, past fixings before the reference date,
  reference dates on any day.
"""
import bisect
import datetime
import json
import math

import pytest
import QuantLib as ql

import kez
import kez_testhooks as hooks
from conftest import cases
from xcheck import (Mismatches, calendars, kd, month_end, parse, parse_list, qd, random_date, random_holidays,
                    random_rate)
import test_swaps as swaps

ACTACT = ql.ActualActual(ql.ActualActual.ISDA)
RULES = {0: ql.Following, 1: ql.Preceding, 2: ql.ModifiedFollowing, 3: ql.ModifiedPreceding, 5: ql.Unadjusted}


def pdq(q):
    return datetime.date(q.year(), q.month(), q.dayOfMonth())


# ------------------------------------------------------------------------------------------------
# Time

PEER_DAY_COUNTS = {0: ql.Actual360(), 1: ql.Actual365Fixed(), 2: ql.Thirty360(ql.Thirty360.European),
                   3: ql.Thirty360(ql.Thirty360.ISDA), 5: ql.Thirty360(ql.Thirty360.BondBasis),
                   6: ql.ActualActual(ql.ActualActual.ISDA), 10: ql.Actual365Fixed(ql.Actual365Fixed.NoLeap),
                   14: ql.Actual360(True)}


def test_day_counts_over_the_whole_range_either_way(rng):
    m = Mismatches("day counts 1901-2199")
    # QuantLib's Act/Act reads 1 January of the year after the second date: 2199 is its last year.
    lo, hi = datetime.date(1901, 3, 1), datetime.date(2198, 12, 31)
    for code, peer in PEER_DAY_COUNTS.items():
        dc = kez.MDayCounter(code)
        for _ in range(cases(300)):
            a = random_date(rng, lo, hi)
            span = datetime.timedelta(days=rng.choice([40, 800, 20000]))
            b = random_date(rng, max(lo, a - span), min(hi, a + span))
            reversed_30_360 = a > b and code in (2, 3, 5)
            expected = -peer.yearFraction(qd(b), qd(a)) if reversed_30_360 else peer.yearFraction(qd(a), qd(b))
            m.rel((code, a, b), "year fraction", dc.YearFraction(kd(a), kd(b)), expected, 1e-14, 1.0)
    m.check()


def test_end_of_month_periods_and_schedules(rng):
    m = Mismatches("end-of-month dates")
    for _ in range(cases(60)):
        lo = random_date(rng, datetime.date(1990, 1, 1), datetime.date(2060, 1, 1))
        holidays = random_holidays(rng, lo, lo + datetime.timedelta(days=32 * 366), per_year=rng.choice([5, 20, 60]))
        kcal, qcal = calendars(kez, holidays)
        for _ in range(4):
            d = random_date(rng, lo, lo + datetime.timedelta(days=2 * 366))
            if rng.random() < 0.5:
                d = pdq(qcal.endOfMonth(qd(d)))
            n = rng.choice([1, 2, 3, 6, 12, 18, 24, -1, -3, -12])
            unit = rng.choice(["M", "Y"]) if n > 0 else "M"
            period = ql.Period(n, ql.Months if unit == "M" else ql.Years)
            code = rng.choice([0, 1, 2, 3, 5])
            case = (d, f"{n}{unit}", code, len(holidays))
            if code != 5 and qcal.isBusinessDay(qd(d)):
                m.equal(case, "business end of month", parse(kcal.AddPeriod(kd(d), f"{n}{unit}", code, True, True)),
                        pdq(qcal.advance(qd(d), period, RULES[code], True)))
            m.equal(case, "calendar end of month", parse(kcal.AddPeriod(kd(d), f"{n}{unit}", code, True, False)),
                    pdq(qcal.adjust(ql.NullCalendar().advance(qd(d), period, ql.Unadjusted, True), RULES[code])))
            start = random_date(rng, lo, lo + datetime.timedelta(days=400))
            if rng.random() < 0.5:
                start = month_end(start)
            end = start + datetime.timedelta(days=rng.choice([rng.randrange(20, 800), rng.randrange(400, 30 * 366)]))
            if rng.random() < 0.5:
                end = month_end(end)
            frequency = rng.choice([1, 2, 4, 12])
            forward, eom = rng.random() < 0.5, rng.random() < 0.7
            anchor = start if forward else end
            if eom and qcal.isEndOfMonth(qd(anchor)) and anchor != month_end(anchor):
                continue
            rule = rng.choice([0, 1, 2, 3])
            got = parse_list(kez.MSchedule(kd(start), kd(end), frequency, kcal, rule, eom, False, forward, False, True,
                                           True, "", False).dates())
            generation = ql.DateGeneration.Forward if forward else ql.DateGeneration.Backward
            expected = []
            for x in ql.Schedule(qd(start), qd(end), ql.Period(12 // frequency, ql.Months), ql.NullCalendar(),
                                 ql.Unadjusted, ql.Unadjusted, generation, eom):
                a = pdq(qcal.adjust(x, RULES[rule]))
                if not expected or a != expected[-1]:
                    expected.append(a)
            m.equal((start, end, frequency, rule, forward, eom), "schedule", got, expected)
        kcal.Dispose()
    m.check()


# ------------------------------------------------------------------------------------------------
# Curves


def curve_case(rng):
    ref = random_date(rng, datetime.date(1990, 1, 1), datetime.date(2070, 1, 1))
    offsets = sorted(set(max(1, int(math.exp(rng.uniform(0, math.log(60 * 366))))) for _ in range(rng.randrange(1, 12))))
    lo, hi = rng.choice([(-0.02, 0.15), (-0.05, -0.001), (0.0, 0.6), (-0.01, 0.01)])
    return ref, [ref + datetime.timedelta(days=o) for o in offsets], [rng.uniform(lo, hi) for _ in offsets]


def hand_discount_factor(ref, pillars, rates, variable, method, continuous, d):
    """The library's curve by hand; None where it has no positive discount factor."""
    t = ACTACT.yearFraction(qd(ref), qd(d))
    times = [ACTACT.yearFraction(qd(ref), qd(p)) for p in pillars]
    if not continuous and variable == -1 and any(1 + r <= 0 for r in rates):
        return None
    if not continuous and variable != -1 and any(1 + r * s <= 0 for r, s in zip(rates, times)):
        return None

    def value(r, s):
        if variable == -1:
            return math.exp(r) - 1 if continuous else r
        if variable == 0:
            return r if s == 0 or not continuous else (math.exp(r * s) - 1) / s
        if variable == 1:
            return r if s == 0 or continuous else math.log(1 + r * s) / s
        return 1.0 if s == 0 else (math.exp(-r * s) if continuous else 1 / (1 + r * s))

    xs, ys = [0.0] + times, [value(rates[0], 0.0)] + [value(r, s) for r, s in zip(rates, times)]
    if method == 4 and variable != 2 and any(y <= 0 for y in ys):
        return None
    if t <= 0:
        return 1.0
    if t >= xs[-1]:
        if variable == 2:
            slope = (math.log(ys[-1]) - math.log(ys[-2])) / (xs[-1] - xs[-2])
            v = math.exp(math.log(ys[-1]) + slope * (t - xs[-1]))
        else:
            v = ys[-1]
    else:
        i = bisect.bisect_right(xs, t) - 1
        x0, x1, y0, y1 = xs[i], xs[i + 1], ys[i], ys[i + 1]
        if t == x0 or method == 0:
            v = y0
        elif method == 2:
            v = y0 + (y1 - y0) / (x1 - x0) * (t - x0)
        elif method == 3 and variable == 2 and x0 == 0:
            # t D is 0 at the reference pillar whatever D: the first pillar's rate runs from there.
            v = y1 ** (t / x1)
        elif method == 3:
            v = ((x1 * y1 - x0 * y0) / (x1 - x0) * (t - x0) + x0 * y0) / t
        else:
            v = math.exp(math.log(y0) + (math.log(y1) - math.log(y0)) / (x1 - x0) * (t - x0))
    if variable == 1:
        return math.exp(-v * t)
    if variable == 0:
        return 1 / (1 + v * t) if 1 + v * t > 0 else None
    if variable == -1:
        return (1 + v) ** (-t) if 1 + v > 0 else None
    return v if v > 0 else None


FREQUENCIES = {1: ql.Annual, 2: ql.Semiannual, 4: ql.Quarterly, 12: ql.Monthly, 365: ql.Daily}
CURVE_DAY_COUNTS = {-1: ACTACT, 0: ql.Actual360(), 1: ql.Actual365Fixed()}


def implied(factor, dc, compounded, frequency, a, b):
    if not compounded:
        return ql.InterestRate.impliedRate(factor, dc, ql.Simple, ql.Annual, qd(a), qd(b)).rate()
    if frequency == 366:
        return ql.InterestRate.impliedRate(factor, dc, ql.Continuous, ql.Annual, qd(a), qd(b)).rate()
    return ql.InterestRate.impliedRate(factor, dc, ql.Compounded, FREQUENCIES[frequency], qd(a), qd(b)).rate()


def test_zero_curves_of_every_variable_and_closed_interpolation(rng):
    m = Mismatches("zero curves")
    for _ in range(cases(500)):
        ref, pillars, rates = curve_case(rng)
        variable, method, compounding = rng.choice([-1, 0, 1, 2]), rng.choice([0, 2, 3, 4]), rng.choice([0, 366])
        case = (ref, pillars, rates, variable, method, compounding)
        queries = [ref + datetime.timedelta(days=rng.randrange(0, (pillars[-1] - ref).days + 2 * 366)) for _ in range(6)]
        try:
            mine = kez.MYieldCurve(kd(ref), json.dumps([kd(p) for p in pillars]), json.dumps(rates), compounding,
                                   variable, method)
        except RuntimeError:
            mine = None
        for d in queries + pillars:
            expected = hand_discount_factor(ref, pillars, rates, variable, method, compounding == 366, d)
            try:
                got = mine.DiscountFactor(kd(d)) if mine is not None else None
            except RuntimeError:
                got = None
            if expected is None or got is None:
                # Refused, never answered: a curve or date without a positive factor raises.
                m.equal(case + (d,), "refused", got is None, expected is None)
                continue
            m.rel(case + (d,), "discount factor", got, expected, 1e-11, 1.0)
            code, frequency, compounded = rng.choice([-1, 0, 1]), rng.choice([1, 2, 4, 12, 365, 366]), rng.random() < 0.8
            if ACTACT.yearFraction(qd(ref), qd(d)) > 0:
                try:
                    # Another day count's longer time may reach past a simple rate's last factor.
                    factor = mine.DiscountFactor(kd(d), code)
                except RuntimeError:
                    factor = None
                t = CURVE_DAY_COUNTS[code].yearFraction(qd(ref), qd(d))
                if t > 0 and factor is not None:
                    m.rel(case + (d, code, compounded, frequency), "zero rate", mine.ZeroRate(kd(d), code, compounded, frequency),
                          implied(1 / factor, CURVE_DAY_COUNTS[code], compounded, frequency, ref, d), 1e-10, 1.0)
            d2 = d + datetime.timedelta(days=rng.randrange(1, 4000))
            try:
                end_factor = mine.DiscountFactor(kd(d2))
            except RuntimeError:
                continue
            if not 0 < end_factor < math.inf:
                continue  # a steep end segment extrapolated for decades overflows
            dc = CURVE_DAY_COUNTS[max(code, 0)]
            m.rel(case + (d, d2, code, compounded, frequency), "forward rate",
                  mine.ForwardRate(kd(d), kd(d2), max(code, 0), compounded, frequency),
                  implied(mine.DiscountFactor(kd(d)) / end_factor, dc, compounded, frequency, d, d2), 1e-10, 1.0)
    m.check()


def test_natural_cubic_zero_curves(rng):
    m = Mismatches("natural cubic zero curves")
    grid = [30, 90, 180, 365, 730, 1095, 1826, 2556, 3652, 5479, 7305, 10957, 18262]
    for _ in range(cases(200)):
        ref = random_date(rng, datetime.date(1990, 1, 1), datetime.date(2070, 1, 1))
        offsets = sorted(rng.sample(grid, rng.randrange(3, 10)))
        pillars = [ref + datetime.timedelta(days=o) for o in offsets]
        rates = [random_rate(rng, -0.02, 0.12) for _ in pillars]
        mine = kez.MYieldCurve(kd(ref), json.dumps([kd(p) for p in pillars]), json.dumps(rates), 366, 1, 6)
        peer = ql.NaturalCubicZeroCurve([qd(ref)] + [qd(p) for p in pillars], [rates[0]] + rates, ACTACT,
                                        ql.NullCalendar())
        for d in [ref + datetime.timedelta(days=rng.randrange(1, offsets[-1])) for _ in range(8)]:
            m.rel((ref, offsets, rates, d), "discount factor", mine.DiscountFactor(kd(d)), peer.discount(qd(d)), 1e-11)
    m.check()


# ------------------------------------------------------------------------------------------------
# Swaps

SWAP_RULES = {0: ql.Following, 1: ql.Preceding, 2: ql.ModifiedFollowing, 3: ql.ModifiedPreceding}


def swap_pair(rng, case, kcal, qcal, est, disc, forward, eom, rule, lag):
    ff, lf = case["fixed_freq"], case["float_freq"]
    generation = ql.DateGeneration.Forward if forward else ql.DateGeneration.Backward

    def schedule(frequency):
        return ql.Schedule(qd(case["start"]), qd(case["end"]), ql.Period(swaps.PERIODS[frequency], ql.Months), qcal,
                           SWAP_RULES[rule], SWAP_RULES[rule], generation, eom)

    fixed, floating = schedule(ff), schedule(lf)
    index = ql.IborIndex(f"sweep{rng.random()}", ql.Period(swaps.PERIODS[lf], ql.Months), lag, ql.USDCurrency(), qcal,
                         SWAP_RULES[rule], eom, swaps.DAY_COUNTS[case["float_dc"]], est.handle)
    past = [(pdq(qcal.advance(x, -lag, ql.Days)), case["fixing_level"] + rng.uniform(-0.003, 0.003))
            for x in list(floating)[:-1]]
    past = [(d, r) for d, r in past if d < case["ref"]]
    for d, r in past:
        index.addFixing(qd(d), r, True)
    side = ql.VanillaSwap.Receiver if case["direction"] == 1 else ql.VanillaSwap.Payer
    peer = ql.VanillaSwap(side, case["notional"], fixed, case["coupon"], swaps.DAY_COUNTS[case["fixed_dc"]], floating,
                          index, case["margin"], swaps.DAY_COUNTS[case["float_dc"]])
    peer.setPricingEngine(ql.DiscountingSwapEngine(disc.handle))
    c, e, d = kcal.getHandler(), est.mine.getHandler(), disc.mine.getHandler()
    dates = json.dumps([x.strftime("%Y/%m/%d") for x, _ in past]) if past else ""
    values = json.dumps([r for _, r in past]) if past else ""
    mine = kez.MVanillaSwap(kd(case["ref"]), kd(case["start"]), kd(case["end"]), kd(case["start"]), case["direction"],
                            case["notional"], case["coupon"], case["margin"], c, d, ff, rule, case["fixed_dc"], ff, rule,
                            case["fixed_dc"], lf, rule, case["float_dc"], lf, rule, case["float_dc"], lf,
                            f"{swaps.PERIODS[lf]}M", rule, e, d, c, True, lag, 1, dates, values, 3, 0.0, 0, "", 0, 3,
                            0.0, 0, "", 0, "", "", "", "", "", "", eom, False, forward, True, True, eom, False, forward,
                            True, True, 0, 0, False, 366, False, 366, case["float_dc"])
    return mine, peer, fixed, floating


def test_swaps_backward_end_of_month_rules_and_fixing_lags(rng):
    m = Mismatches("vanilla swaps, every schedule")
    done = 0
    while done < cases(200):
        case = swaps.swap_case(rng, rng.random() < 0.2)
        if rng.random() < 0.4:
            case["start"] = month_end(case["start"])
        if rng.random() < 0.4:
            case["end"] = month_end(case["end"])
        if case["end"] <= case["start"] + datetime.timedelta(days=20):
            continue
        forward, eom, rule, lag = rng.random() < 0.5, rng.random() < 0.5, rng.choice([0, 1, 2, 3]), rng.choice([0, 2])
        kcal, qcal = calendars(kez, case["holidays"])
        anchor = case["start"] if forward else case["end"]
        if eom and qcal.isEndOfMonth(qd(anchor)) and anchor != month_end(anchor):
            kcal.Dispose()
            continue
        ql.Settings.instance().evaluationDate = qd(case["ref"])
        est = swaps.Curve(case["ref"], *swaps.zero_pillars(rng, case["ref"], case["end"]))
        disc = est if rng.random() < 0.5 else swaps.Curve(case["ref"], *swaps.zero_pillars(rng, case["ref"], case["end"]))
        mine, peer, fixed, floating = swap_pair(rng, case, kcal, qcal, est, disc, forward, eom, rule, lag)
        if swaps.pays_on_reference_date(case, fixed) or swaps.pays_on_reference_date(case, floating):
            kcal.Dispose()
            continue
        done += 1
        key = dict(case, forward=forward, eom=eom, rule=rule, lag=lag, holidays=len(case["holidays"]))
        n = case["notional"]
        m.rel(key, "NPV", mine.NPV(), peer.NPV(), 1e-9, n)
        m.rel(key, "fixed leg NPV", mine.FixedLegNPV(), peer.fixedLegNPV(), 1e-9, n)
        m.rel(key, "floating leg NPV", mine.FloatingLegNPV(), peer.floatingLegNPV(), 1e-9, n)
        m.rel(key, "fair rate", mine.MarketParRate(), peer.fairRate(), 1e-9, 1.0)
        kcal.Dispose()
    m.check()


# ------------------------------------------------------------------------------------------------
# Overnight coupons


def following_day(closed, d):
    while d.weekday() >= 5 or d in closed:
        d += datetime.timedelta(days=1)
    return d


OVERNIGHT_DAY_COUNTS = {0: ql.Actual360(), 1: ql.Actual365Fixed()}


def test_overnight_coupons_with_cut_off_and_fixings(rng):
    m = Mismatches("overnight coupons")
    for _ in range(cases(200)):
        ref = random_date(rng, datetime.date(2000, 1, 1), datetime.date(2045, 1, 1))
        holidays = random_holidays(rng, ref - datetime.timedelta(days=400), ref + datetime.timedelta(days=4 * 366),
                                   per_year=rng.choice([0, 5, 12, 40]))
        closed = set(holidays)
        qcal = ql.BespokeCalendar(f"sweep-on-{rng.random()}")
        qcal.addWeekend(ql.Saturday)
        qcal.addWeekend(ql.Sunday)
        for h in holidays:
            qcal.addHoliday(qd(h))
        if rng.random() < 0.7:
            ref = following_day(closed, ref)
        dc = rng.choice([0, 1])
        pillars = sorted(set(ref + datetime.timedelta(days=rng.randrange(1, 4000)) for _ in range(rng.randrange(1, 6))))
        pillars.append(ref + datetime.timedelta(days=6000))  # past every period: no extrapolation
        rates = [random_rate(rng, -0.02, 0.12) for _ in pillars]
        starts, ends = [], []
        for _ in range(4):
            s = following_day(closed, ref + datetime.timedelta(days=rng.randrange(-200, 700)))
            e = following_day(closed, s + datetime.timedelta(days=rng.choice([rng.randrange(1, 10), rng.randrange(10, 400)])))
            if e <= ref:
                e = following_day(closed, ref + datetime.timedelta(days=rng.randrange(1, 50)))
            starts.append(s)
            ends.append(e)
        past, d = [], min(starts)
        while d < ref:
            past.append((d, random_rate(rng, -0.01, 0.1)))
            d = following_day(closed, d + datetime.timedelta(days=1))
        compounding = rng.random() < 0.5
        cut = rng.choice([0, 1, 2, 5]) if compounding else 0

        def fixing_days(a, b):
            count = 0
            while a < b:
                count, a = count + 1, following_day(closed, a + datetime.timedelta(days=1))
            return count

        if any(fixing_days(s, e) <= cut + 1 for s, e in zip(starts, ends)):
            cut = 0  # a cut-off as long as a period: QuantLib refuses it, the library asks for a fixing before it
        margin = rng.choice([0.0, rng.uniform(-0.01, 0.01)])
        case = dict(ref=ref, dc=dc, pillars=pillars, rates=rates, compounding=compounding, cut=cut, margin=margin)
        got = hooks.overnightCouponRates(kd(ref), [kd(h) for h in holidays], dc, [kd(p) for p in pillars], rates,
                                         [kd(s) for s in starts], [kd(e) for e in ends], compounding, margin, -cut,
                                         [kd(x) for x, _ in past], [r for _, r in past])
        ql.Settings.instance().evaluationDate = qd(ref)
        curve = ql.ZeroCurve([qd(ref)] + [qd(p) for p in pillars], [rates[0]] + rates, ACTACT, ql.NullCalendar(),
                             ql.Linear(), ql.Continuous)
        index = ql.OvernightIndex(f"sweep{rng.random()}", 0, ql.USDCurrency(), qcal, OVERNIGHT_DAY_COUNTS[dc],
                                  ql.YieldTermStructureHandle(curve))
        for x, r in past:
            index.addFixing(qd(x), r, True)
        averaging = ql.RateAveraging.Compound if compounding else ql.RateAveraging.Simple
        for s, e, rate in zip(starts, ends, got):
            if e <= ref:
                continue
            coupon = ql.OvernightIndexedCoupon(qd(e), 1.0, qd(s), qd(e), index, 1.0, margin, ql.Date(), ql.Date(),
                                               OVERNIGHT_DAY_COUNTS[dc], False, averaging, ql.nullInt(), cut)
            m.abs(case | {"start": s, "end": e}, "period rate", rate, coupon.rate(), 1e-10)
    m.check()
