"""Black-Derman-Toy lattice against QuantLib's Black-Karasinski model without mean reversion (the Black-Derman-Toy
model of constant volatility) and TreeCallableFixedRateBondEngine.

Where they coincide: a zero-coupon bond of 100 on a flat zero curve (semiannually compounded, the
library's yield convention), a constant short-rate volatility (the library's volatility method 0;
the peer's model with no mean reversion), Act365Fixed time in whole years, and one call date on a
lattice step. The bond with its issuer's call is then the straight bond less a European call on it,
which both libraries value: the library as Price (OptionFreePrice - OptionPrice), the peer as the
callable bond's NPV; a put (the holder's) adds to the straight bond.
The lattices differ (binomial on simple per-step rates fitted to 1e-4 in yield, against the peer's
trinomial tree on continuous rates fitted exactly), so the bonds with options agree to 0.02 on a bond
of 100 (seen: below 0.008), the straight bonds to 5e-4 (seen: 1e-5).
"""
import datetime
import json
import math

import QuantLib as ql

import kez
from conftest import cases
from xcheck import Mismatches, kd, qd, random_date

ACT365 = 1  # the library's Act365Fixed


def peer_value(ref, maturity, exercise, strike, call, y, sigma, steps):
    ql.Settings.instance().evaluationDate = qd(ref)
    curve = ql.YieldTermStructureHandle(ql.FlatForward(qd(ref), y, ql.Actual365Fixed(), ql.Compounded,
                                                       ql.Semiannual))
    schedule = ql.Schedule(qd(ref), qd(maturity), ql.Period(ql.Once), ql.NullCalendar(), ql.Unadjusted,
                           ql.Unadjusted, ql.DateGeneration.Backward, False)
    callabilities = ql.CallabilitySchedule()
    callabilities.append(ql.Callability(ql.BondPrice(strike, ql.BondPrice.Dirty),
                                        ql.Callability.Call if call else ql.Callability.Put, qd(exercise)))
    bond = ql.CallableFixedRateBond(0, 100.0, schedule, [0.0], ql.Actual365Fixed(), ql.Unadjusted, 100.0, qd(ref),
                                    callabilities)
    model = ql.BlackKarasinski(curve, 1e-9, sigma)
    bond.setPricingEngine(ql.TreeCallableFixedRateBondEngine(model, steps))
    return bond.NPV(), 100.0 * curve.discount(qd(maturity))


def test_european_options_on_a_zero_bond(rng):
    m = Mismatches("bdt zero bond options")
    for _ in range(cases(40)):
        ref = random_date(rng, datetime.date(2001, 1, 1), datetime.date(2040, 1, 1))
        years = rng.randrange(2, 6)
        maturity = ref + datetime.timedelta(days=365 * years)
        exercise_years = rng.randrange(1, years)
        exercise = ref + datetime.timedelta(days=365 * exercise_years)
        y = rng.uniform(0.01, 0.08)
        sigma = rng.uniform(0.05, 0.25)
        call = rng.random() < 0.5
        points = 40 * years
        forward = 100.0 * (1 + y / 2) ** (-2 * (years - exercise_years))
        strike = forward * math.exp(rng.uniform(-1.5, 1.5) * sigma * y * math.sqrt(exercise_years)
                                    * (years - exercise_years))
        if rng.random() < 0.1:
            strike *= 10.0  # a put the holder surely exercises, a call never exercised
        pillars = [ref + datetime.timedelta(days=365 * k) for k in range(1, years + 2)]
        data = kez.MBDTData(json.dumps([kd(p) for p in pillars]), json.dumps([y] * len(pillars)),
                            json.dumps([sigma] * len(pillars)), 0, 0)
        tree = kez.MBDTTree(0.0, 1, kd(ref), kd(maturity), 1 if call else 0, False, 100.0, f"[{strike!r}]",
                            json.dumps([kd(exercise)]), data.getHandler(), y, sigma, 0.001, 1.0, 0.0, points, ACT365)
        peer, straight = peer_value(ref, maturity, exercise, strike, call, y, sigma, points)
        case = dict(ref=ref, years=years, exercise=exercise_years, y=y, sigma=sigma, call=call, strike=strike)
        m.abs(case, "straight", tree.OptionFreePrice(), straight, 5e-4)
        m.abs(case, "bond with option", tree.Price(), peer, 0.02)
        # The holder's option is worth something: a call lowers the bond, a put raises it.
        option = tree.OptionFreePrice() - tree.Price()
        m.abs(case, "option sign", option if call else -option, abs(option), 0.0)
    m.check()
