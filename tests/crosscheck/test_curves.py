"""Interpolated and bootstrapped yield curves against QuantLib.

Where they coincide:
- Curves from zero rates: the library's curve time is ActActISDA from the reference date, the input
  rates continuously compounded. Interpolated variable 1 (continuous zero rates) with method 2
  (linear) = ZeroCurve(Linear, Continuous, ActualActual.ISDA); variable 2 (discount factors) with
  method 4 (log-linear) = DiscountCurve (log-linear discount factors) on the same times.
  Variable 2 with method 3 (linear-xy): between positive pillar times t D is linear, QuantLib's
  LinearInterpolation of t D divided by t; from the reference date to the first pillar (where t D
  is 0 whatever D) the first pillar's zero rate, QuantLib's DiscountCurve on the reference date and
  the first pillar, and the library's curve of continuous zero rates with linear-xy.
- Bootstrapped curves (Act365Fixed curve time): deposits are simple Act360 from the reference date
  (DepositRateHelper with no settlement days and no calendar); swaps start on the reference date
  with a simple fixed rate (no fixed compounding) and a floating leg whose rate is the simple
  forward over each accrual period (no index estimation, no float compounding, fixed on the period
  start), which is QuantLib's SwapRateHelper with a par-coupon Ibor index of no fixing days whose
  tenor is the floating period, both legs Following on the same calendar and one day count.
  Variable 2 with method 4 = PiecewiseLogLinearDiscount; variable 1 with method 2 =
  PiecewiseLinearZero. Both the pillar-by-pillar solver and the global one are compared.
Tolerances: 1e-12 relative on the closed interpolations; 5e-9 in the discount factor for the
bootstraps: the library's solvers stop at a step or residual of about 1e-10 per pillar (Newton step,
Brent residual per unit notional, global residual), which leaves a few 1e-9 in the discount factors
of long swap pillars.
"""
import datetime
import json
import math

import pytest
import QuantLib as ql

import kez
from conftest import cases
from xcheck import Mismatches, calendars, kd, qd, random_date, random_holidays, random_rate

ACTACT = ql.ActualActual(ql.ActualActual.ISDA)


def zero_curve_case(rng):
    ref = random_date(rng, datetime.date(2000, 1, 1), datetime.date(2060, 1, 1))
    n = rng.randrange(2, 12)
    offsets = sorted(set(max(1, int(math.exp(rng.uniform(0, math.log(50 * 366))))) for _ in range(n)))
    pillars = [ref + datetime.timedelta(days=o) for o in offsets]
    rates = [random_rate(rng) for _ in pillars]
    return ref, pillars, rates


def queries(rng, ref, last, k=8):
    out = [ref + datetime.timedelta(days=rng.randrange(0, (last - ref).days + 1)) for _ in range(k)]
    return out


def kez_zero_curve(ref, pillars, rates, variable, method):
    return kez.MYieldCurve(kd(ref), json.dumps([kd(d) for d in pillars]), json.dumps(rates), 366, variable, method)


def test_linear_zero_rates(rng):
    m = Mismatches("linear zero curve")
    for _ in range(cases(200)):
        ref, pillars, rates = zero_curve_case(rng)
        mine = kez_zero_curve(ref, pillars, rates, 1, 2)
        peer = ql.ZeroCurve([qd(ref)] + [qd(d) for d in pillars], [rates[0]] + rates, ACTACT, ql.NullCalendar(),
                            ql.Linear(), ql.Continuous)
        for d in queries(rng, pillars[0], pillars[-1]) + pillars:
            m.rel((ref, pillars, rates, d), "discount factor", mine.DiscountFactor(kd(d)), peer.discount(qd(d)), 1e-12)
    m.check()


def discount_curve_pair(ref, pillars, rates):
    mine = kez_zero_curve(ref, pillars, rates, 2, 4)
    factors = [math.exp(-r * ACTACT.yearFraction(qd(ref), qd(d))) for r, d in zip(rates, pillars)]
    peer = ql.DiscountCurve([qd(ref)] + [qd(d) for d in pillars], [1.0] + factors, ACTACT)
    peer.enableExtrapolation()
    return mine, peer


def test_log_linear_discount_factors(rng):
    m = Mismatches("log-linear discount curve")
    for _ in range(cases(200)):
        ref, pillars, rates = zero_curve_case(rng)
        mine, peer = discount_curve_pair(ref, pillars, rates)
        for d in queries(rng, ref, pillars[-1]) + pillars:
            m.rel((ref, pillars, rates, d), "discount factor", mine.DiscountFactor(kd(d)), peer.discount(qd(d)), 1e-12)
    m.check()


def test_log_linear_discount_factors_past_the_last_pillar(rng):
    m = Mismatches("log-linear discount curve extrapolated")
    for _ in range(cases(200)):
        ref, pillars, rates = zero_curve_case(rng)
        if len(pillars) < 2:
            continue
        mine, peer = discount_curve_pair(ref, pillars, rates)
        for d in [pillars[-1] + datetime.timedelta(days=rng.randrange(1, 20 * 366)) for _ in range(3)]:
            m.rel((ref, pillars, rates, d), "discount factor", mine.DiscountFactor(kd(d)), peer.discount(qd(d)), 1e-12)
    m.check()


def test_linear_xy_discount_factors(rng):
    m = Mismatches("linear-xy discount curve")
    for _ in range(cases(200)):
        ref, pillars, rates = zero_curve_case(rng)
        mine = kez_zero_curve(ref, pillars, rates, 2, 3)
        zero = kez_zero_curve(ref, pillars, rates, 1, 3)
        times = [ACTACT.yearFraction(qd(ref), qd(d)) for d in pillars]
        factors = [math.exp(-r * t) for r, t in zip(rates, times)]
        first = ql.DiscountCurve([qd(ref), qd(pillars[0])], [1.0, factors[0]], ACTACT)
        first_days = (pillars[0] - ref).days
        near = [ref + datetime.timedelta(days=rng.randrange(1, first_days + 1)) for _ in range(4)]
        for d in near + [ref + datetime.timedelta(days=1)]:
            case = (ref, pillars, rates, d)
            got = mine.DiscountFactor(kd(d))
            m.rel(case, "first segment", got, first.discount(qd(d)), 1e-12)
            m.rel(case, "first segment as zero rates", got, zero.DiscountFactor(kd(d)), 1e-12)
        if len(pillars) < 2:
            continue
        line = ql.LinearInterpolation(times, [t * f for t, f in zip(times, factors)])
        for d in queries(rng, pillars[0], pillars[-1]) + pillars:
            t = ACTACT.yearFraction(qd(ref), qd(d))
            m.rel((ref, pillars, rates, d), "t D linear", mine.DiscountFactor(kd(d)), line(t) / t, 1e-12)
    m.check()


TENORS = {1: "1Y", 2: "6M", 4: "3M"}
FREQ = {1: ql.Annual, 2: ql.Semiannual, 4: ql.Quarterly}
DAY_COUNTS = {0: ql.Actual360(), 1: ql.Actual365Fixed()}


def bootstrap_case(rng, negative_swaps=False):
    """Deposits to a year and swaps to 50 years on a random calendar, with a business-day reference
    date; rates drift randomly between -2% and 15% (swap quotes from 0 unless `negative_swaps`)."""
    ref = random_date(rng, datetime.date(2000, 1, 1), datetime.date(2040, 1, 1))
    # From a month end the library's swap tenors and schedules keep to month ends, QuantLib's
    # SwapRateHelper does not; month ends are compared in the schedule row instead.
    ref = ref.replace(day=min(ref.day, 27))
    holidays = random_holidays(rng, ref, ref + datetime.timedelta(days=52 * 366), per_year=rng.choice([0, 5, 12]))
    while ref.weekday() >= 5 or ref in holidays or ref.day > 27:
        ref -= datetime.timedelta(days=1)
    level = random_rate(rng, -0.01, 0.12)

    def drift(floor=-0.02):
        return min(0.15, max(floor, level + rng.gauss(0, 0.01)))

    deposits = sorted(set(rng.sample([7, 14, 30, 61, 92, 183, 270], rng.randrange(1, 5))))
    grid = [1, 2, 3, 4, 5, 7, 10, 12, 15, 20, 25, 30, 40, 50]
    years = sorted(set(rng.sample(grid, rng.randrange(1, 9))))
    # Gaps of more than ten years between swap pillars leave strips with more than one root (both
    # libraries then find a far one, not the same); the strip gets the grid's tenors in between.
    filled = [years[0]]
    for b in years[1:]:
        while b - filled[-1] > 10:
            filled.append(max(y for y in grid if filled[-1] < y <= filled[-1] + 10))
        filled.append(b)
    years = filled
    if years[0] == 1:
        deposits = [d for d in deposits if d < 300]
    return {"ref": ref, "holidays": Holidays(holidays), "deposits": [(ref + datetime.timedelta(days=d), drift()) for d in deposits],
            "swaps": [(f"{y}Y", drift(-0.02 if negative_swaps else 0.0)) for y in years], "fixed_freq": rng.choice([1, 2, 4]),
            "float_freq": rng.choice([1, 2, 4]), "day_count": rng.choice([0, 1])}


class Holidays(list):
    def __repr__(self):
        return f"<{len(self)} holidays>"


def kez_bootstrap(case, kcal, variable, method, global_solver):
    ref = kd(case["ref"])
    data = kez.MCalibrationSet()
    deposits = kez.MDiroCurveData(1, 0, ref, json.dumps([kd(d) for d, _ in case["deposits"]]),
                                  json.dumps([r for _, r in case["deposits"]]), "", "")
    data.addData(deposits)
    ff, lf, dc = case["fixed_freq"], case["float_freq"], case["day_count"]
    swaps = kez.MVanillaSwapCurveData(0, ref, 0, json.dumps([t for t, _ in case["swaps"]]), kcal.getHandler(), 0, 0,
                                      json.dumps([r for _, r in case["swaps"]]), ff, lf, dc, dc, False,
                                      TENORS[lf], 1, True, 0, 0.0, "", "", dc, False, lf, False, ff)
    data.addData(swaps)
    data.addEnd()
    return kez.MSwapCurve(ref, data, variable, method, 1, global_solver, 0)


def peer_helpers(case, qcal):
    ref = case["ref"]
    helpers = [ql.DepositRateHelper(ql.QuoteHandle(ql.SimpleQuote(r)), ql.Period((d - ref).days, ql.Days), 0,
                                    ql.NullCalendar(), ql.Unadjusted, False, ql.Actual360())
               for d, r in case["deposits"]]
    dc = DAY_COUNTS[case["day_count"]]
    index = ql.IborIndex("xcheck", ql.Period(12 // case["float_freq"], ql.Months), 0, ql.USDCurrency(), qcal,
                         ql.Following, False, dc)
    helpers += [ql.SwapRateHelper(ql.QuoteHandle(ql.SimpleQuote(r)), ql.Period(t), qcal, FREQ[case["fixed_freq"]],
                                  ql.Following, dc, index, ql.QuoteHandle(), ql.Period(0, ql.Days),
                                  ql.YieldTermStructureHandle(), 0, ql.Pillar.LastRelevantDate, ql.Date(), False)
                for t, r in case["swaps"]]
    return helpers


PEER_CURVES = {(2, 4): ql.PiecewiseLogLinearDiscount, (1, 2): ql.PiecewiseLinearZero}


@pytest.mark.parametrize("variable,method", sorted(PEER_CURVES), ids=["linear-zero", "log-linear-df"])
@pytest.mark.parametrize("global_solver", [False, True], ids=["sequential", "global"])
def test_bootstrapped_curves(rng, variable, method, global_solver):
    compare_bootstraps(rng, variable, method, global_solver, False)


@pytest.mark.parametrize("global_solver", [False, True], ids=["sequential", "global"])
def test_bootstrapped_curves_negative_swap_quotes(rng, global_solver):
    compare_bootstraps(rng, 2, 4, global_solver, True)


def compare_bootstraps(rng, variable, method, global_solver, negative_swaps):
    m = Mismatches(f"bootstrap variable {variable} method {method} global {global_solver}")
    for _ in range(cases(200)):
        case = bootstrap_case(rng, negative_swaps)
        kcal, qcal = calendars(kez, case["holidays"])
        ql.Settings.instance().evaluationDate = qd(case["ref"])
        peer = PEER_CURVES[(variable, method)](qd(case["ref"]), peer_helpers(case, qcal), ql.Actual365Fixed())
        try:
            peer.discount(1.0)
        except RuntimeError:
            continue  # QuantLib's bracket misses the root of some extreme strips; nothing to compare
        try:
            mine = kez_bootstrap(case, kcal, variable, method, global_solver)
        except RuntimeError as error:
            m.error(case, "bootstrap", error)
            if negative_swaps:
                break  # the known refusal: one case shows it
            continue
        last = max(pd(h.latestDate()) for h in peer_helpers(case, qcal))
        for d in queries(rng, case["ref"] + datetime.timedelta(days=1), last, 6):
            m.rel((case, d), "discount factor", mine.DiscountFactor(kd(d)), peer.discount(qd(d)), 5e-9, 1.0)
        kcal.Dispose()
    m.check()


def pd(q):
    return datetime.date(q.year(), q.month(), q.dayOfMonth())
