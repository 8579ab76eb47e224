"""Credit default swaps and hazard-rate bootstraps against QuantLib's IsdaCdsEngine.

The library's exact leg values are the ISDA standard model's integrals (hazard and forward rates
constant between the merged curve dates), the model of QuantLib's IsdaCdsEngine (NumericalFix.Taylor,
AccrualBias.NoBias, ForwardsInCouponPeriod.Piecewise). Where they coincide: quarterly periods on the
20th of the quarter months (QuantLib's DateGeneration.CDS schedule, payments Following on weekends),
protection from the day after the trade (the trade at least a day before the valuation date here),
curve time Act365Fixed, a flat continuous discount rate, survival probabilities log-linear between
pillars (a piecewise flat hazard rate), queried within the last pillar: past it the library keeps
the survival probability flat where QuantLib keeps the hazard rate. Trades keep clear of the days
around the 20th of a quarter month, where the library's first premium date (the first quarter date
strictly after the day after the trade) and QuantLib's schedule start differ by design.
- Contingent leg: against QuantLib's default leg, 1e-9 relative to the notional.
- Fee leg: the library's rule differs from QuantLib's in the premium accrued at default, and a
  swap of a single period pays on its unadjusted maturity: its rate per
  year is the period premium (Act360 to the inclusive end, plus a day) over the Act365Fixed length of
  the period to its inclusive end, one day shorter than QuantLib's. It is compared with the hand
  formula of that rule on a flat hazard rate (a single quote): sum of premium x Q(end) x DF(payment)
  plus, per period, rate x h x integral of (tau0 + u) exp(-(r + h) u) over its default window, which
  runs from the inclusive end of the period before (the day before its start, so tau0 = -1/365) or
  from the protection start, to its own inclusive end; 1e-9 relative (1e-6 where r + h is within 0.01
  of zero: the exact integrals divide differences by r + h there and lose digits).
- Par spreads: contingent leg over the fee leg per unit spread, against the same from QuantLib's
  default leg and the hand fee leg.
- Hazard-rate bootstraps of several quotes: survival probabilities against QuantLib's
  PiecewiseFlatHazardRate on SpreadCdsHelpers with the same engine. The accrual rule above (windows
  opening a day early, a rate per 365-day year of the inclusive period) moves each solved hazard a
  little, more the higher the hazard rate (some 5e-4 of the survival probability where it falls to
  0.5, up to 1.1e-3 at spreads near 900bp over decades): this row's tolerance is 2e-3 relative, and
  the exact rule is held by the fee-leg row.
"""
import datetime
import json
import math

import pytest
import QuantLib as ql

import kez

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches, kd, qd, random_date

DC365 = ql.Actual365Fixed()


def imm_after(d, months):
    """The first 20th of a quarter month on or after the date `months` months on."""
    q = qd(d) + ql.Period(months, ql.Months)
    year, month = q.year(), ((q.month() + 2) // 3) * 3
    if month == q.month() and q.dayOfMonth() > 20:
        year, month = (year + 1, 3) if month == 12 else (year, month + 3)
    return datetime.date(year, month, 20)


def clear_of_imm(d):
    return not (d.month % 3 == 0 and 15 <= d.day <= 25) and not (d.month % 3 == 2 and d.day >= 28)


def peer_cds(trade, maturity, spread, notional):
    schedule = ql.Schedule(qd(trade), qd(maturity), ql.Period(3, ql.Months), ql.WeekendsOnly(), ql.Following,
                           ql.Unadjusted, ql.DateGeneration.CDS, False)
    swap = ql.CreditDefaultSwap(ql.Protection.Buyer, notional, spread, schedule, ql.Following, ql.Actual360(), True,
                                True, qd(trade) + 1, ql.FaceValueClaim(), ql.Actual360(True), True, qd(trade))
    return swap, schedule


def isda_engine(credit, recovery, discount):
    return ql.IsdaCdsEngine(ql.DefaultProbabilityTermStructureHandle(credit), recovery,
                            ql.YieldTermStructureHandle(discount), False, ql.IsdaCdsEngine.Taylor,
                            ql.IsdaCdsEngine.NoBias, ql.IsdaCdsEngine.Piecewise)


def draw(rng, quotes):
    valuation = random_date(rng, datetime.date(2005, 1, 1), datetime.date(2045, 1, 1))
    while not clear_of_imm(valuation):
        valuation += datetime.timedelta(days=3)
    years = sorted(set(rng.sample([1, 2, 3, 4, 5, 7, 10, 15, 20, 30], quotes)))
    level = math.exp(rng.uniform(math.log(0.0005), math.log(0.1)))
    quote_ends = [imm_after(valuation, 12 * y) for y in years]
    quote_spreads = [level * math.exp(rng.gauss(0, 0.15)) for _ in years]
    trade = valuation - datetime.timedelta(days=rng.choice([1, 1, rng.randrange(1, 60)]))
    while not clear_of_imm(trade) or not clear_of_imm(trade + datetime.timedelta(days=1)):
        trade -= datetime.timedelta(days=3)
    months = rng.choice([3, 6, 12, 24, 60, 120, 240])
    maturity = min(imm_after(valuation, months), quote_ends[-1])
    return dict(valuation=valuation, trade=trade, maturity=maturity, rate=rng.uniform(-0.01, 0.12),
                recovery=rng.choice([0.0, 0.25, 0.4, rng.uniform(0, 0.9)]), quote_ends=quote_ends,
                quote_spreads=quote_spreads, spread=rng.uniform(0.0005, 0.1), notional=rng.choice([1e7, 1e6]))


def library(c, queries):
    out = hooks.creditDefaultSwapFigures(kd(c["valuation"]), kd(c["trade"]), kd(c["maturity"]), c["spread"],
                                         c["recovery"], c["notional"], c["rate"], [kd(d) for d in c["quote_ends"]],
                                         c["quote_spreads"], [kd(d) for d in queries])
    return out[0], out[1], list(out[2:])


def hand_fee_leg(c, schedule, h):
    """The library's fee-leg rule on a flat hazard rate h and the flat rate r."""
    val, s, n, r = c["valuation"], c["spread"], c["notional"], c["rate"]
    lam = r + h
    s0 = max(c["trade"] + datetime.timedelta(days=1), val)
    dates = [datetime.date(d.year(), d.month(), d.dayOfMonth()) for d in schedule]
    adjust = ql.WeekendsOnly()

    def t(d):
        return (d - val).days / 365.0

    total = 0.0
    for i in range(len(dates) - 1):
        start = dates[i]
        last = i == len(dates) - 2
        end = c["maturity"] if last else dates[i + 1] - datetime.timedelta(days=1)
        # A swap of one period pays on its maturity as it stands, by the library's rule (its date list is
        # the maturity alone); otherwise payments roll Following.
        pay = qd(dates[i + 1]) if len(dates) == 2 else adjust.adjust(qd(dates[i + 1]), ql.Following)
        if pay <= qd(val):
            continue  # paid before the valuation date
        premium = n * s * ((end - start).days + 1) / 360.0
        total += premium * math.exp(-h * t(end)) * math.exp(-r * (pay - qd(val)) / 365.0)
        # The default windows run between consecutive grid dates, which are the periods' inclusive
        # ends: a period's window opens at the end of the one before, the day before its start.
        a = max(start if i == 0 else dates[i] - datetime.timedelta(days=1), s0)
        if a >= end:
            continue
        rate = premium / ((end - start).days / 365.0)
        tau0, ta, tb = (a - start).days / 365.0, t(a), t(end)
        # integral over [ta, tb] of (tau0 + x - ta) h exp(-lam x) dx
        if abs(lam) < 1e-12:
            integral = tau0 * (tb - ta) + 0.5 * (tb - ta) ** 2
            integral *= 1.0
        else:
            ea, eb = math.exp(-lam * ta), math.exp(-lam * tb)
            integral = ((tau0 + 1 / lam) * ea - (tau0 + tb - ta + 1 / lam) * eb) / lam
        total += rate * h * integral
    return total


def test_legs_and_par_spreads(rng):
    m = Mismatches("credit default swap legs")
    for _ in range(cases(250)):
        c = draw(rng, 1)
        ql.Settings.instance().evaluationDate = qd(c["valuation"])
        probe = c["quote_ends"][-1]
        fee, contingent, (survival,) = library(c, [probe])
        h = -math.log(survival) / ((probe - c["valuation"]).days / 365.0)
        discount = ql.FlatForward(qd(c["valuation"]), c["rate"], DC365, ql.Continuous)
        credit = ql.FlatHazardRate(qd(c["valuation"]), ql.QuoteHandle(ql.SimpleQuote(h)), DC365)
        swap, schedule = peer_cds(c["trade"], c["maturity"], c["spread"], c["notional"])
        swap.setPricingEngine(isda_engine(credit, c["recovery"], discount))
        hand = hand_fee_leg(c, schedule, h)
        # With r + h near zero the exact integrals divide differences by r + h and lose digits.
        tol = 1e-9 if abs(c["rate"] + h) > 0.01 else 1e-6
        m.rel(c, "contingent leg", contingent, abs(swap.defaultLegNPV()), tol, c["notional"] * 1e-6)
        m.rel(c, "fee leg (hand formula)", fee, hand, tol, c["notional"] * 1e-6)
        m.rel(c, "par spread", c["spread"] * contingent / fee, c["spread"] * abs(swap.defaultLegNPV()) / hand, tol,
              1e-6)
    m.check()


def test_hazard_rate_bootstraps(rng):
    m = Mismatches("hazard-rate bootstrap")
    for _ in range(cases(200)):
        c = draw(rng, rng.randrange(2, 6))
        ql.Settings.instance().evaluationDate = qd(c["valuation"])
        queries = sorted(set(c["quote_ends"] + [c["valuation"] + datetime.timedelta(
            days=rng.randrange(1, (c["quote_ends"][-1] - c["valuation"]).days)) for _ in range(4)]))
        discount = ql.FlatForward(qd(c["valuation"]), c["rate"], DC365, ql.Continuous)
        helpers = [ql.SpreadCdsHelper(ql.QuoteHandle(ql.SimpleQuote(s)), ql.Period(12 * years(c, e), ql.Months), 0,
                                      ql.WeekendsOnly(), ql.Quarterly, ql.Following, ql.DateGeneration.CDS,
                                      ql.Actual360(), c["recovery"], ql.YieldTermStructureHandle(discount), True, True,
                                      qd(c["valuation"]), ql.Actual360(True), True, ql.CreditDefaultSwap.ISDA)
                   for e, s in zip(c["quote_ends"], c["quote_spreads"])]
        curve = ql.PiecewiseFlatHazardRate(qd(c["valuation"]), helpers, DC365)
        try:
            curve.survivalProbability(1.0)
        except RuntimeError:
            continue  # QuantLib's bracket misses some steep strips
        try:
            _, _, survival = library(c, queries)
        except RuntimeError as error:
            m.error(c, "bootstrap", error)
            continue
        for d, got in zip(queries, survival):
            m.rel(c | {"query": d}, "survival probability", got, curve.survivalProbability(qd(d)), 2e-3, 1.0)
    m.check()


def years(c, end):
    return round((end - c["valuation"]).days / 365.25)


# Every (variable, method) whose curve is the flat forward hazard: average hazard rates (3) under
# flat, linear and linear-xy, survival probabilities (4) under flat, closest, linear-xy and
# log-linear. Survival curves take a discount curve on discount factors of the same method: there the
# discount rate is 0 (every factor 1 whatever the interpolation between the curve's reference date and
# its one pillar).
FLAT_FORWARD_METHODS = [(3, 0), (3, 2), (3, 3), (4, 0), (4, 1), (4, 3), (4, 4)]


@pytest.mark.parametrize("variable, method", FLAT_FORWARD_METHODS)
def test_cfets_curve_default_method_flat_forward_hazard(rng, variable, method):
    """The CFETS-quoted curve under its default settings (average hazard rates, method 0), and every
    other setting that gives the flat forward hazard, against
    QuantLib's PiecewiseFlatHazardRate on the same quarter-date swaps: it interpolates -ln S linearly
    (a flat forward hazard) and carries the last forward hazard past the last pillar, as QuantLib
    does. Strips are drawn steep and inverted as well as rising (the default method let survival rise
    on inverted ones). Swaps of Act360 premiums, recovery drawn, a flat continuous discount rate on a
    flat-interpolated zero curve (the credit curve takes its discount curve's method); queries run to
    twice the last pillar (the curve's zero rate on ActActISDA time, QuantLib's on Act365Fixed: a
    leap day moves a discount factor by r / 365 at most). Tolerance 2e-3 relative, as the bootstrap row above (the fee-leg accrual
    rule moves each solved hazard a little), times -ln S where that is above 1."""
    m = Mismatches(f"CFETS credit curve, variable {variable}, method {method}")
    tenors = ["6M", "1Y", "2Y", "3Y", "4Y", "5Y"]
    for _ in range(cases(40)):
        valuation = random_date(rng, datetime.date(2005, 1, 1), datetime.date(2045, 1, 1))
        while not clear_of_imm(valuation):
            valuation += datetime.timedelta(days=3)
        chosen = sorted(rng.sample(tenors, rng.randrange(2, 5)), key=tenors.index)
        start = math.exp(rng.uniform(math.log(0.002), math.log(0.05)))
        # Each later quote a random factor of the one before: rising, flat or steeply falling.
        spreads, s = [], start
        for _t in chosen:
            spreads.append(s)
            s *= math.exp(rng.uniform(-0.9, 0.4))
        rate, recovery = rng.uniform(0.0, 0.08), rng.choice([0.25, 0.4, rng.uniform(0.0, 0.8)])
        ql.Settings.instance().evaluationDate = qd(valuation)
        if variable == 4:
            rate = 0.0
        yc = kez.MYieldCurve(kd(valuation), json.dumps([kd(valuation + datetime.timedelta(days=30000))]),
                             json.dumps([rate]), 366, 1 if variable == 3 else 2, method)
        try:
            mine = kez.MCreditCurve(kd(valuation), json.dumps({t: 1e4 * q for t, q in zip(chosen, spreads)}), yc,
                                    recovery, variable, method, None, 0, 1)
        except RuntimeError as error:
            if "survival rises" in str(error):
                continue  # quotes that need a negative forward hazard to reprice are refused, by design
            m.error({"valuation": valuation, "quotes": chosen}, "bootstrap", error)
            continue
        discount = ql.FlatForward(qd(valuation), rate, DC365, ql.Continuous)
        quote_ends = [cfets_end(valuation, t) for t in chosen]
        months = [helper_months(valuation, e) for e in quote_ends]
        if None in months:
            continue
        helpers = [ql.SpreadCdsHelper(ql.QuoteHandle(ql.SimpleQuote(s)), ql.Period(n, ql.Months), 0,
                                      ql.WeekendsOnly(), ql.Quarterly, ql.Following, ql.DateGeneration.CDS,
                                      ql.Actual360(), recovery, ql.YieldTermStructureHandle(discount), True, True,
                                      qd(valuation), ql.Actual360(True), True, ql.CreditDefaultSwap.ISDA)
                   for n, s in zip(months, spreads)]
        peer = ql.PiecewiseFlatHazardRate(qd(valuation), helpers, DC365)
        peer.enableExtrapolation()
        try:
            peer.survivalProbability(1.0)
        except RuntimeError:
            continue  # QuantLib's bracket misses some steep strips
        span = (quote_ends[-1] - valuation).days
        for k in range(1, 9):
            d = valuation + datetime.timedelta(days=span * k // 4)
            got, expected = mine.NoDefaultProbability(kd(d)), peer.survivalProbability(qd(d))
            # The accrual rule moves each hazard by a small fraction of itself: -ln S by as much.
            m.rel({"valuation": valuation, "quotes": dict(zip(chosen, spreads)), "query": d}, "survival probability",
                  got, expected, 2e-3 * max(1.0, -math.log(expected)), 1.0)
        previous = 1.0
        for day in range(1, 2 * span, 7):
            s_ = mine.NoDefaultProbability(day / 365.0)
            if s_ > previous:
                m.error({"valuation": valuation, "quotes": chosen, "day": day}, "survival rises", s_ - previous)
                break
            previous = s_
    m.check()


def helper_months(valuation, end):
    """The tenor in months whose quarter-date maturity from the valuation date is `end`."""
    for n in range(3, 12 * 7, 3):
        if imm_after(valuation, n) == end:
            return n
    return None


def cfets_end(valuation, tenor):
    """The CFETS maturity of a tenor: the next quarter date of its row, or December n years on."""
    y = valuation.year
    imm = lambda month, year: datetime.date(year, month, 20)
    first = {"3M": (3, 6), "6M": (6, 9), "9M": (9, 12)}
    if tenor in first:
        m1, m2 = first[tenor]
        return imm(m1, y) if valuation < imm(m1, y) else imm(m2, y) if valuation < imm(m2, y) else imm(m2, y + 1)
    if tenor == "1Y":
        return imm(12, y) if valuation < imm(12, y) else imm(12, y + 1)
    return imm(12, y + int(tenor[0]))


CURVED_METHODS = [(3, 4), (3, 6), (3, 8), (4, 2), (4, 6), (4, 8)]


@pytest.mark.parametrize("variable, method", CURVED_METHODS)
def test_cfets_curve_curved_methods_reprice_their_quotes(rng, variable, method):
    """The methods QuantLib has no bootstrap for (exponential and splines on the cumulative hazard,
    linear and splines on survival probabilities): QuantLib prices each quote's swap (IsdaCdsEngine,
    as the row above) on the library's finished curve, taken as survival probabilities at every day
    (a HazardRateCurve flat between days), and finds the quoted spread back; survival never rises day by day to
    twice the last pillar. The discount curve must share the credit curve's method: one zero-rate
    pillar far out, 1bp continuous on average hazard rates (flat before its pillar whatever the method;
    log-linear refuses 0), 0 on survival probabilities (discount factors of 1 whatever the
    interpolation from the reference date to the pillar); QuantLib's FlatForward at the same rate.
    Rates near 0 make the two protection legs coincide: on a curved survival curve the library takes
    survival as falling evenly over each piece of its protection integral, which is exact only where
    discounting is flat (at 2 % it parts from QuantLib's integral by up to 1.5 % of the spread). Strips rising,
    flat or gently falling. Tolerance 2e-3 relative on the spread, the library's fee-leg accrual rule
    (the rows above), plus a day over the days to the quote's end: a swap of a single period accrues
    one day fewer than QuantLib's (the fee-leg row). Quotes that need survival to rise somewhere are refused by name, by design."""
    m = Mismatches(f"CFETS credit curve, curved method {method} on variable {variable}")
    tenors = ["6M", "1Y", "2Y", "3Y", "4Y", "5Y"]
    for _ in range(cases(12)):
        valuation = random_date(rng, datetime.date(2005, 1, 1), datetime.date(2045, 1, 1))
        while not clear_of_imm(valuation):
            valuation += datetime.timedelta(days=3)
        chosen = sorted(rng.sample(tenors, rng.randrange(2, 6)), key=tenors.index)
        spreads, s = [], math.exp(rng.uniform(math.log(0.002), math.log(0.04)))
        for _t in chosen:
            spreads.append(s)
            s *= math.exp(rng.uniform(-0.15, 0.3))
        recovery = rng.choice([0.25, 0.4])
        rate = 1e-4 if variable == 3 else 0.0
        case = {"valuation": valuation, "quotes": dict(zip(chosen, spreads)), "recovery": recovery}
        ql.Settings.instance().evaluationDate = qd(valuation)
        yc = kez.MYieldCurve(kd(valuation), json.dumps([kd(valuation + datetime.timedelta(days=30000))]),
                             json.dumps([rate]), 366, 1 if variable == 3 else 2, method)
        try:
            mine = kez.MCreditCurve(kd(valuation), json.dumps({t: 1e4 * q for t, q in zip(chosen, spreads)}), yc,
                                    recovery, variable, method, None, 0, 1)
        except RuntimeError as error:
            if "survival rises" not in str(error):
                m.error(case, "bootstrap", error)
            continue
        quote_ends = [cfets_end(valuation, t) for t in chosen]
        span = (max(quote_ends) - valuation).days
        days = [valuation + datetime.timedelta(days=k) for k in range(0, 2 * span + 2)]
        survival = [mine.NoDefaultProbability(k / 365.0) for k in range(len(days))]
        rises = next((k for k in range(1, len(survival)) if survival[k] > survival[k - 1]), None)
        if rises is not None:
            m.error(case, "survival rises", f"on day {rises}")
            continue
        hazards = [365.0 * math.log(survival[k - 1] / survival[k]) for k in range(1, len(survival))]
        credit = ql.HazardRateCurve([qd(d) for d in days], hazards[:1] + hazards, DC365)
        discount = ql.FlatForward(qd(valuation), rate, DC365, ql.Continuous)
        for end, spread in zip(quote_ends, spreads):
            swap, _ = peer_cds(valuation - datetime.timedelta(days=1), end, spread, 1e7)
            swap.setPricingEngine(isda_engine(credit, recovery, discount))
            m.rel(dict(case, quote_end=end), "spread repriced", swap.fairSpread(), spread,
                  2e-3 + 1.2 / (end - valuation).days)
    m.check()
