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
