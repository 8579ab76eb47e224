"""Black-76 swaptions against QuantLib's BlackSwaptionEngine.

Where they coincide: the underlying is the vanilla swap of the swap row (simple fixed rate, floating
rate the simple forward over each accrual period, same calendar and day counts), starting after the
expiry; a constant lognormal volatility on Act365Fixed time from the reference date to the expiry;
one zero curve (QuantLib's ZeroCurve) for estimation and discounting. The library's Price is per unit
notional: the fixed leg's annuity times Black(F, K, sigma, T), F the swap's fair rate, K its fixed rate; it is compared
with QuantLib's NPV over the notional. A payer is the swap that pays fixed.
Tolerance 1e-10 relative to the annuity (closed form on identical discount factors).
"""
import datetime
import json
import math

import QuantLib as ql

import kez
from conftest import cases
from test_swaps import Curve, build_pair, zero_pillars
from xcheck import Mismatches, calendars, kd, qd, random_date, random_holidays


def test_black76_swaptions(rng):
    m = Mismatches("Black-76 swaptions")
    done = 0
    while done < cases(200):
        ref = random_date(rng, datetime.date(2000, 1, 1), datetime.date(2045, 1, 1))
        expiry = ref + datetime.timedelta(days=max(2, int(math.exp(rng.uniform(1, math.log(20 * 365))))))
        start = expiry + datetime.timedelta(days=rng.randrange(0, 5))
        end = start + datetime.timedelta(days=rng.choice([366, 2 * 365, 5 * 365, 10 * 365, rng.randrange(200, 30 * 366)]))
        case = {"ref": ref, "start": start, "end": end, "kind": "forward",
                "holidays": random_holidays(rng, start - datetime.timedelta(days=10), end + datetime.timedelta(days=40),
                                            per_year=rng.choice([0, 6])),
                "fixed_freq": rng.choice([1, 2, 4]), "float_freq": rng.choice([2, 4]), "fixed_dc": rng.choice([0, 1]),
                "float_dc": rng.choice([0, 1]), "coupon": 0.03, "margin": 0.0, "direction": 1, "notional": 1.0}
        kcal, qcal = calendars(kez, case["holidays"])
        ql.Settings.instance().evaluationDate = qd(ref)
        pillars, rates = zero_pillars(rng, ref, end)
        curve = Curve(ref, pillars, [abs(r) + 0.001 for r in rates])
        mine_swap, peer_swap, _ = build_pair(case, kcal, qcal, curve, curve, [])
        forward = peer_swap.fairRate()
        if forward <= 0:
            kcal.Dispose()
            continue  # Black-76 with a forward at or below zero is a known fault of its own
        done += 1
        sigma = math.exp(rng.uniform(math.log(0.01), math.log(1.5)))
        t = (expiry - ref).days / 365.0
        strike = forward * math.exp(max(-3.0, min(3.0, rng.uniform(-3, 3) * sigma * math.sqrt(t))))
        payer = rng.random() < 0.5
        case.update(sigma=sigma, strike=strike, payer=payer, expiry=expiry, forward=forward)
        mine_swap, peer_swap, _ = build_pair(dict(case, coupon=strike, direction=-1 if payer else 1), kcal, qcal,
                                             curve, curve, [])
        swaption = ql.Swaption(peer_swap, ql.EuropeanExercise(qd(expiry)))
        swaption.setPricingEngine(ql.BlackSwaptionEngine(curve.handle, ql.QuoteHandle(ql.SimpleQuote(sigma)),
                                                         ql.Actual365Fixed()))
        mine = kez.MBlack76Swaption(mine_swap.getHandler(), kd(expiry), sigma, True, -1 if payer else 1, kd(ref), 0)
        annuity = abs(peer_swap.fixedLegBPS()) / 1e-4
        m.rel(case, "price", mine.Price(), swaption.NPV(), 1e-10, annuity)
        kcal.Dispose()
    m.check()


def test_black76_swaptions_on_lagged_overnight_swaps(rng):
    """Swaptions on SOFR-convention swaps (annual Act360 fixed against annual compounded overnight, both
    legs paid two business days after each period ends, dates rolled Following) against QuantLib's
    OvernightIndexedSwap with a payment lag of 2 on the same calendar, priced by BlackSwaptionEngine.
    Curves as in the swap rows (one zero curve for projection and discounting); the swap valued at the
    curve's reference date; starts on days 1 to 28 of a month, so that no end-of-month rule applies.
    The annuity (the fixed leg's accruals discounted at the lagged payment dates) agrees to 1e-10
    relative. The forward does not coincide exactly: the library projects each period's overnight resets
    with its convention's own daily compounding, QuantLib's coupon is the ratio of discount factors over
    the period; the forward (the swap's par rate, which is also the swaption's) may differ by the largest
    per-period difference of the two coupon rates (some 2e-6 at 4 %; checked to stay below 0.1 % of the rate),
    and
    the price by the annuity times that (a Black price moves by at most the annuity per unit of forward).
    """
    m = Mismatches("Black-76 swaptions on lagged overnight swaps")
    convention = kez.MRateConvention("SOFR")
    for _ in range(cases(40)):
        ref = random_date(rng, datetime.date(2001, 1, 1), datetime.date(2045, 1, 1))
        expiry = ref + datetime.timedelta(days=rng.randrange(30, 8 * 365))
        start = expiry + datetime.timedelta(days=rng.randrange(2, 10))
        start = start.replace(day=min(start.day, 28))
        if start <= expiry:
            start += datetime.timedelta(days=3)
        years = rng.choice([1, 2, 5, 10])
        end = start.replace(year=start.year + years)
        holidays = random_holidays(rng, start - datetime.timedelta(days=10), end + datetime.timedelta(days=40),
                                   per_year=rng.choice([0, 6]))
        kcal, qcal = calendars(kez, holidays)
        ql.Settings.instance().evaluationDate = qd(ref)
        pillars, _ = zero_pillars(rng, ref, end)
        level = rng.uniform(0.002, 0.08)
        curve = Curve(ref, pillars, [max(0.001, level + rng.gauss(0, 0.003)) for _ in pillars])
        coupon = level * math.exp(rng.uniform(-0.5, 0.5))
        payer = rng.random() < 0.5
        sigma = math.exp(rng.uniform(math.log(0.05), math.log(1.0)))
        case = {"ref": ref, "expiry": expiry, "start": start, "end": end, "holidays": len(holidays),
                "strike": coupon, "payer": payer, "sigma": sigma}
        c = curve.mine.getHandler()
        swap = kez.MVanillaSwap(kd(ref), kd(start), kd(end), -1 if payer else 1, convention.getHandler(),
                                kcal.getHandler(), coupon, 1.0, 1, 1, c, c, c)
        schedule = ql.Schedule(qd(start), qd(end), ql.Period(1, ql.Years), qcal, ql.Following, ql.Following,
                               ql.DateGeneration.Forward, False)
        index = ql.OvernightIndex(f"xcheck-sofr-{rng.random()}", 0, ql.USDCurrency(), qcal, ql.Actual360(),
                                  curve.handle)
        peer = ql.OvernightIndexedSwap(ql.OvernightIndexedSwap.Payer if payer else ql.OvernightIndexedSwap.Receiver,
                                       1.0, schedule, coupon, ql.Actual360(), index, 0.0, 2, ql.Following, qcal)
        peer.setPricingEngine(ql.DiscountingSwapEngine(curve.handle))
        if peer.fairRate() <= 0:
            kcal.Dispose()
            continue  # no lognormal forward
        peer_annuity = abs(peer.fixedLegBPS()) / 1e-4
        m.rel(case, "annuity", abs(swap.FixedLegAnnuity()), peer_annuity, 1e-10)
        mine_rates = json.loads(swap.FloatingLegAccrRates())
        peer_rates = [ql.as_floating_rate_coupon(cf).rate() for cf in peer.overnightLeg()]
        if len(mine_rates) != len(peer_rates):
            m.equal(case, "floating periods", len(mine_rates), len(peer_rates))
            kcal.Dispose()
            continue
        gap = max(abs(a - b) for a, b in zip(mine_rates, peer_rates))
        # The two daily compoundings part by about r^2 / 1000 per period (2e-6 at 4 %), more where the
        # curve's daily forwards swing between its pillars.
        m.abs(case, "compounded coupon rates", gap, 0.0, 1e-3 * max(abs(r) for r in peer_rates) + 1e-9)
        forward = swap.MarketParRate()
        m.abs(case, "forward", forward, peer.fairRate(), gap + 1e-12)
        option = kez.MBlack76Swaption(swap.getHandler(), kd(expiry), sigma, True, -1 if payer else 1, kd(ref), 0)
        swaption = ql.Swaption(peer, ql.EuropeanExercise(qd(expiry)))
        swaption.setPricingEngine(ql.BlackSwaptionEngine(curve.handle, ql.QuoteHandle(ql.SimpleQuote(sigma)),
                                                         ql.Actual365Fixed()))
        m.abs(case, "price", option.Price(), swaption.NPV(), peer_annuity * (gap + 1e-12))
        kcal.Dispose()
    m.check()
