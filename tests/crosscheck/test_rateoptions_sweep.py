"""Caplets and Black-76 swaptions over the whole range users meet, against QuantLib: the rows of
test_caps_floors_against_quantlib.py and test_swaptions_against_quantlib.py with volatilities from 1e-4 to 10, strikes from zero to e^6 either
side of the forward, expiries from a day to 30 years, and the swaption's vega at every volatility.

Where they coincide: as in those files (caplets: QuantLib's BlackCapFloorEngine on an Ibor coupon
fixed on its start, both values PVs; swaptions: BlackSwaptionEngine on the same
vanilla swap, one zero curve). A swaption expiring on the reference date is left out (QuantLib takes
it as expired, the library prices it at its exercise value); forwards at or below zero have no
lognormal price (both libraries refuse).
- Prices 1e-9 relative to the price, or 1e-13 of notional x accrual (the annuity) where the price is
  smaller.
- Vega is the library's price change for one volatility point (0.01): a central difference of
  +-0.01, which starts at zero volatility below one point and is then scaled to one point; compared
  with the same difference of QuantLib's prices. Below one point the lower volatility was negative,
  where Black's formula gives minus the other side's price (14 % too high at 1e-4 just in the money).
"""
import datetime
import math

import QuantLib as ql

import kez
from conftest import cases
from test_caps_floors_against_quantlib import DAY_COUNTS, peer_caplet, zero_curve
from test_swaps import Curve, build_pair, zero_pillars
from xcheck import Mismatches, calendars, kd, qd, random_date, random_holidays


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
        shown = {k: case[k] for k in ("ref", "expiry", "start", "end", "sigma", "strike", "payer", "forward")}
        m.rel(shown, "price", mine.Price(), swaption.NPV(), 1e-9, annuity * 1e-4)

        def peer_price(s):
            swaption.setPricingEngine(ql.BlackSwaptionEngine(curve.handle, ql.QuoteHandle(ql.SimpleQuote(s)),
                                                             ql.Actual365Fixed()))
            return swaption.NPV()

        lower = max(sigma - 0.01, 0.0)
        vega = (peer_price(sigma + 0.01) - peer_price(lower)) * 0.01 / (sigma + 0.01 - lower)
        # The holder's vega: a bought payer or receiver, notional 1.
        m.rel(shown, "vega", mine.Vega(), vega, 1e-8, annuity * 1e-6)
        kcal.Dispose()
    m.check()
