"""The Python funding wrappers (loan/deposit, repo, bond and price total-return swaps) against QuantLib.

Where they coincide:
- Loan or deposit at a fixed rate, starting on or after its settlement (= value date): the coupon
  schedule is QuantLib's Schedule on WeekendsOnly with ModifiedFollowing at both ends, generated
  backward (scheduleFlag False) or forward (True); interest on Act365Fixed; the deposit is the QuantLib
  leg of the coupons, the repayment and the opening exchange (a flow on the settlement date counts)
  valued by CashFlows.npv on the same zero curve at the settlement date; a loan is its negative.
- Repo: the library's rule by hand on QuantLib's Act365Fixed year fractions (start nominal = capital x
  dirty / 100; the end date paid on the Following business day of WeekendsOnly; Price on a curve =
  minus the end cash, start nominal x (1 + rate x tau(start, paid end date)), on the curve's discount
  factor to the paid end date, for this cash borrower's side).
- Bond total-return swap: its legs by hand on QuantLib's discount factors from the valuation date and
  QuantLib's month arithmetic (coupons every 12/f months from the coupon start date, funding every
  3 months from the start, both chained, end of month clipped as QuantLib's Date + Period does).
- Price total-return swap: funding periods chained by the tenor from the start and paid on the
  Following business day of WeekendsOnly; the floating funding rate is the simple forward rate of the
  forecast curve over the period on Act365Fixed plus the spread; valued at the discount curve's
  reference date; fixed and floating funding.
Each value within 1e-9 relative to the notional. The credit default swaps and callable bonds built
from Python: see their rows.
"""
import datetime
import json
import math

import QuantLib as ql

import kez
import kez_testhooks as hooks
from conftest import cases
from test_fixed_rate_bonds_against_quantlib import zero_curve
from xcheck import Mismatches, kd, qd, random_date

ACT365 = ql.Actual365Fixed()
FREQUENCY = {1: ql.Annual, 2: ql.Semiannual, 4: ql.Quarterly, 12: ql.Monthly}


def weekday(d):
    while d.weekday() >= 5:
        d += datetime.timedelta(days=1)
    return d


def pyd(q):
    return datetime.date(q.year(), q.month(), q.dayOfMonth())


def test_fixed_loans_and_deposits(rng):
    bad = Mismatches("loan/deposit NPV")
    for _ in range(cases(200)):
        settlement = random_date(rng, datetime.date(2005, 1, 1), datetime.date(2045, 1, 1))
        start = settlement + datetime.timedelta(days=rng.choice([0, 0, rng.randrange(1, 200)]))
        end = start + datetime.timedelta(days=rng.randrange(30, 10 * 365))
        frequency, flag, is_loan = rng.choice([1, 2, 4, 12]), rng.random() < 0.5, rng.random() < 0.5
        rate, notional = rng.uniform(-0.01, 0.1), rng.choice([1e6, 2.5e7])
        my_curve, peer_curve = zero_curve(rng, settlement, end)
        case = dict(settlement=settlement, start=start, end=end, frequency=frequency, flag=flag, loan=is_loan)
        loan = kez.MLoanAndDepos(kd(settlement), kd(settlement), kd(start), kd(end), rate, notional, is_loan, False, 1,
                                 frequency, flag, kez.MCalendar(), "[]")
        schedule = ql.Schedule(qd(start), qd(end), ql.Period(FREQUENCY[frequency]), ql.WeekendsOnly(),
                               ql.ModifiedFollowing, ql.ModifiedFollowing,
                               ql.DateGeneration.Forward if flag else ql.DateGeneration.Backward, False)
        leg = list(ql.FixedRateLeg(schedule, ACT365, [notional], [rate]))
        leg += [ql.SimpleCashFlow(notional, qd(end)), ql.SimpleCashFlow(-notional, qd(start))]
        ql.Settings.instance().evaluationDate = qd(settlement)
        peer = ql.CashFlows.npv(leg, ql.YieldTermStructureHandle(peer_curve), True, qd(settlement), qd(settlement))
        expected = -peer if is_loan else peer
        bad.abs(case, "NPV", loan.NPV(my_curve, my_curve), expected, 1e-9 * notional)
        bad.abs(case, "Price", loan.Price(my_curve.getHandler(), my_curve.getHandler()), expected, 1e-9 * notional)
    bad.check()


def test_repo_by_hand(rng):
    bad = Mismatches("repo")
    bond = kez.MBond("2020/01/06", "2040/01/06", 1, 0.03, 3, "2020/01/06", 100.0, 1)
    for _ in range(cases(200)):
        start = random_date(rng, datetime.date(2021, 1, 1), datetime.date(2035, 1, 1))
        end = start + datetime.timedelta(days=rng.randrange(1, 400))
        value = start + datetime.timedelta(days=rng.randrange(0, (end - start).days + 1))
        rate, capital, dirty = rng.uniform(0.0, 0.08), rng.choice([1e6, 1e7]), rng.uniform(80.0, 120.0)
        repo = kez.MRepurchaseProduct(kd(value), kd(start), kd(end), rate, 0.03, 1, capital, 0, 0.0, bond, dirty, 1,
                                      kez.MCalendar(), 0)
        nominal = capital * dirty / 100.0
        paid_end = ql.WeekendsOnly().adjust(qd(end), ql.Following)
        tau_end = ACT365.yearFraction(qd(start), paid_end)
        case = dict(start=start, end=end, value=value, rate=rate)
        bad.abs(case, "StartNominal", repo.StartNominal(), nominal, 1e-9 * capital)
        bad.abs(case, "Interest", repo.Interest(), nominal * rate * tau_end, 1e-9 * capital)
        bad.abs(case, "EndNominal", repo.EndNominal(), nominal * (1 + rate * tau_end), 1e-9 * capital)
        # A repo (type 1: the cash borrower's side) owes the end cash: its price on a curve is that
        # flow at its paid date on the curve's factor, negated; the curve's own date (here the start)
        # is the day it is valued on.
        curve = zero_curve(rng, start, end)[0]
        owed = nominal * (1 + rate * tau_end) * curve.DiscountFactor(paid_end.ISO())
        bad.abs(case, "Price", repo.Price(curve), -owed, 1e-9 * capital)
    bad.check()


def test_bond_total_return_swaps(rng):
    bad = Mismatches("bond TRS")
    for _ in range(cases(200)):
        start = random_date(rng, datetime.date(2005, 1, 1), datetime.date(2045, 1, 1))
        maturity = start + datetime.timedelta(days=rng.randrange(60, 6 * 365))
        coupon_start = start - datetime.timedelta(days=rng.randrange(0, 400))
        frequency = rng.choice([1, 2, 4, 12])
        clean, accrued = rng.uniform(0.9, 1.1), rng.uniform(0.0, 0.03)
        coupon, funding_rate = rng.uniform(0.0, 0.08), rng.uniform(-0.01, 0.06)
        direction, notional = rng.choice([1, -1]), 1e7
        swap = kez.MBondTRS("B", notional, None, kd(start), kd(maturity), clean, accrued, coupon, frequency,
                            kd(coupon_start), 1, funding_rate, direction, None)
        my_curve, peer = zero_curve(rng, start, maturity)

        def df(d):
            return peer.discount(qd(d)) / peer.discount(qd(start))

        step = ql.Period(12 // frequency, ql.Months)
        d, previous = qd(coupon_start), qd(coupon_start)
        while d <= qd(start):
            previous, d = d, d + step
        coupons = []
        while d <= qd(maturity):
            coupons.append(d)
            d = d + step
        if not coupons or coupons[-1] != qd(maturity):
            coupons.append(qd(maturity))
        next_coupon = coupons[0]
        period = ACT365.yearFraction(previous, next_coupon)
        full_now = clean + (ACT365.yearFraction(previous, qd(start)) / period * coupon / frequency if period > 0 else 0)
        returns = sum(coupon / frequency * notional * df(pyd(c)) for c in coupons if c > qd(start))
        returns += (full_now - (clean + accrued)) * notional * df(maturity)
        funding, s = 0.0, qd(start)
        while True:
            e = s + ql.Period(3, ql.Months)
            e = e if e < qd(maturity) else qd(maturity)
            funding += (clean + accrued) * notional * funding_rate * ACT365.yearFraction(s, e) * df(pyd(e))
            if e == qd(maturity):
                break
            s = e
        case = dict(start=start, maturity=maturity, coupon_start=coupon_start, frequency=frequency)
        bad.abs(case, "Price", swap.Price(my_curve), direction * (returns - funding), 1e-9 * notional)
        flows = json.loads(swap.getCouponCashflowsJson())
        bad.equal(case, "coupon dates", [f["date"] for f in flows], [kd(pyd(c)) for c in coupons if c > qd(start)])
    bad.check()


def test_price_total_return_swaps(rng):
    bad = Mismatches("price TRS")
    for _ in range(cases(200)):
        start = weekday(random_date(rng, datetime.date(2005, 1, 1), datetime.date(2045, 1, 1)))
        end = start + datetime.timedelta(days=rng.randrange(40, 4 * 365))
        valuation = start + datetime.timedelta(days=rng.randrange(0, (end - start).days))
        months = rng.choice([1, 3, 6])
        initial, current = rng.uniform(5.0, 50.0), rng.uniform(5.0, 50.0)
        spread, direction, notional = rng.uniform(-0.005, 0.02), rng.choice([1, -1]), 1e6
        fixed = rng.random() < 0.5
        fixed_rate = rng.uniform(0.0, 0.06)
        swap = kez.MTotalReturnSwap(kd(start), kd(end), notional, None, initial, None, spread, direction, f"{months}M",
                                    None, 1)
        swap.setCurrentPrice(current)
        if fixed:
            swap.setFundingLegType(1, fixed_rate)
        my_disc, peer_disc = zero_curve(rng, valuation, end)
        my_fore, peer_fore = zero_curve(rng, start, end)  # the period running at the valuation fixes from its start
        calendar = ql.WeekendsOnly()
        periods, s = [], qd(start)
        while s < qd(end):
            e = min(s + ql.Period(months, ql.Months), qd(end))
            periods.append((s, calendar.adjust(e, ql.Following)))
            if e >= qd(end):
                break
            s = e
        value = (current / initial - 1.0) * notional * direction * peer_disc.discount(periods[-1][1])
        for s, p in periods:
            if p <= qd(valuation):
                continue
            tau = ACT365.yearFraction(s, p)
            tau = tau if tau > 0 else 1e-4
            r = fixed_rate if fixed else (peer_fore.discount(s) / peer_fore.discount(p) - 1.0) / tau + spread
            value -= r * notional * tau * direction * peer_disc.discount(p)
        case = dict(start=start, end=end, valuation=valuation, months=months, fixed=fixed)
        bad.abs(case, "Price", swap.Price(my_disc, my_fore), value, 1e-9 * notional)
    bad.check()


def test_credit_default_swaps_built_from_python(rng):
    """MCreditDefaultSwap (Act360, first-coupon convention 1, a calendar without centres) is the swap
    the credit rows value: its contingent leg against QuantLib's IsdaCdsEngine default leg on the
    library's flat hazard rate, its fee leg against the hand rule of test_credit.py."""
    from test_credit import DC365, draw, hand_fee_leg, isda_engine, peer_cds

    bad = Mismatches("CDS built from Python")
    for _ in range(cases(100)):
        c = draw(rng, 1)
        ql.Settings.instance().evaluationDate = qd(c["valuation"])
        swap = kez.MCreditDefaultSwap(c["notional"], kd(c["trade"]), kd(c["maturity"]), kd(c["valuation"]),
                                      c["spread"], c["recovery"], None, 0, rng.choice([1, 5]))
        probe = c["quote_ends"][-1]
        out = hooks.wrappedCreditDefaultSwapLegs(swap.getHandler(), c["rate"], c["recovery"],
                                                 [kd(d) for d in c["quote_ends"]], c["quote_spreads"], [kd(probe)])
        fee, contingent, survival = out[0], out[1], out[2]
        h = -math.log(survival) / ((probe - c["valuation"]).days / 365.0)
        discount = ql.FlatForward(qd(c["valuation"]), c["rate"], DC365, ql.Continuous)
        credit = ql.FlatHazardRate(qd(c["valuation"]), ql.QuoteHandle(ql.SimpleQuote(h)), DC365)
        peer, schedule = peer_cds(c["trade"], c["maturity"], c["spread"], c["notional"])
        peer.setPricingEngine(isda_engine(credit, c["recovery"], discount))
        tol = 1e-9 if abs(c["rate"] + h) > 0.01 else 1e-6
        bad.rel(c, "contingent leg", contingent, abs(peer.defaultLegNPV()), tol, c["notional"] * 1e-6)
        bad.rel(c, "fee leg (hand formula)", fee, hand_fee_leg(c, schedule, h), tol, c["notional"] * 1e-6)
    bad.check()


def test_callable_bonds_in_their_limits(rng):
    """MCallableBond on an MFixedRateBond (the short form: coupons rolled back from the maturity on a
    calendar without centres, Act365Fixed, which QuantLib's ActualActual(ISMA) on the same schedule
    matches) and a flat continuous curve, against QuantLib's TreeCallableFixedRateBondEngine on a
    Black-Karasinski model without mean reversion, in the two limits where the volatility conventions
    cannot differ (the library reads zero-coupon yield volatilities, QuantLib a short-rate volatility):
    calls far out of reach, where both are the straight bond (QuantLib's DiscountingBondEngine, which the
    tree reprices), and volatilities near 0, where both are the least over the call dates of the bond
    called there (checked by hand too). Calls fall on coupon dates, so clean and dirty call prices agree.
    The library's binomial lattice of 200 steps over the life places a call date on the nearest step:
    the straight bonds agree to 0.02 on 100 (seen: 7e-3, the lattice fitting yields to 1e-4), the called
    ones to 0.15 (seen: 0.08)."""
    from xcheck import add_months

    bad = Mismatches("callable bond limits")
    for _ in range(cases(20)):
        settlement = random_date(rng, datetime.date(2005, 1, 1), datetime.date(2040, 1, 1))
        settlement = settlement.replace(day=rng.randrange(1, 28))
        years, frequency = rng.randrange(2, 9), rng.choice([1, 2])
        maturity = add_months(settlement, 12 * years)
        coupon, r = rng.uniform(0.01, 0.08), rng.uniform(0.005, 0.07)
        curve = kez.MYieldCurve(kd(settlement), json.dumps([kd(add_months(settlement, 12 * k)) for k in range(1, 41)]),
                                json.dumps([r] * 40), 366, 1, 2)
        peer = ql.FlatForward(qd(settlement), r, ql.ActualActual(ql.ActualActual.ISDA), ql.Continuous)
        handle = ql.YieldTermStructureHandle(peer)
        ql.Settings.instance().evaluationDate = qd(settlement)
        bond = kez.MFixedRateBond(kez.MCalendar(), kd(settlement), kd(maturity), frequency, coupon, 1)
        schedule = ql.Schedule(qd(settlement), qd(maturity), ql.Period(FREQUENCY[frequency]), ql.NullCalendar(),
                               ql.Unadjusted, ql.Unadjusted, ql.DateGeneration.Backward, False)
        dc = ql.ActualActual(ql.ActualActual.ISMA, schedule)
        straight = ql.FixedRateBond(0, 100.0, schedule, [coupon], dc)
        straight.setPricingEngine(ql.DiscountingBondEngine(handle))
        calls = sorted(rng.sample([add_months(settlement, 12 * k) for k in range(1, years)], rng.randrange(1, years)))
        vol_dates = json.dumps([kd(add_months(settlement, 12 * k)) for k in range(1, years + 1)])
        pays = [pyd(d) for d in schedule][1:]

        def called_at(c):
            return sum(100 * coupon / frequency * peer.discount(qd(p)) for p in pays if p <= c) + 100 * peer.discount(qd(c))

        least = min([straight.dirtyPrice()] + [called_at(c) for c in calls])
        case = dict(settlement=settlement, years=years, frequency=frequency, coupon=coupon, r=r, calls=calls)
        for strike, sigma, tol in ((1e5, 0.01, 0.02), (100.0, 1e-4, 0.15)):
            mine = kez.MCallableBond(kd(settlement), bond, 1, json.dumps([kd(c) for c in calls]),
                                     json.dumps([strike] * len(calls)), curve, vol_dates, json.dumps([sigma] * years))
            callabilities = ql.CallabilitySchedule()
            for c in calls:
                callabilities.append(ql.Callability(ql.BondPrice(strike, ql.BondPrice.Clean), ql.Callability.Call,
                                                    qd(c)))
            callable_peer = ql.CallableFixedRateBond(0, 100.0, schedule, [coupon], dc, ql.Unadjusted, 100.0,
                                                     qd(settlement), callabilities)
            callable_peer.setPricingEngine(
                ql.TreeCallableFixedRateBondEngine(ql.BlackKarasinski(handle, 1e-9, sigma), 400))
            expected = callable_peer.dirtyPrice()
            bad.abs(case | {"strike": strike}, "Price", mine.Price(curve), expected, tol)
            hand = straight.dirtyPrice() if strike > 1e4 else least
            bad.abs(case | {"strike": strike}, "peer against the hand value", expected, hand, 1e-3)
    bad.check()
