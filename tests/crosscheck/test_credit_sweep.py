"""Credit default swaps on hazard-rate curves solved from one quote over the whole range: quotes from 0
and 1e-6 up to 30 %, recoveries from 0 to 0.95, against QuantLib's IsdaCdsEngine on the flat hazard
rate that reproduces the library's survival probability at the quote's end (the rules and the hand
fee leg of test_credit.py, where they coincide).
- The solved survival probabilities lie in [0, 1]: a quote of 0 once gave 1.0000000001 (a hazard of
  -2e-11 that the Newton steps found inside the tolerance).
- Contingent leg against QuantLib's default leg, fee leg against the hand formula, 1e-9 relative to
  the leg or 1e-6 of the notional (1e-6 relative where r + h is within 0.01 of zero).
"""
import math

import QuantLib as ql

from conftest import cases
from test_credit import DC365, draw, hand_fee_leg, isda_engine, library, peer_cds
from xcheck import Mismatches, qd, short


def test_single_quote_curves_whole_range(rng):
    m = Mismatches("credit default swaps, whole range")
    for _ in range(cases(200)):
        c = draw(rng, 1)
        c["quote_spreads"] = [rng.choice([0.0, 1e-6, 1e-4, 0.3, c["quote_spreads"][0]])]
        c["recovery"] = rng.choice([0.0, 0.95, c["recovery"]])
        if c["quote_spreads"][0] / (1 - c["recovery"]) > 2.0:
            c["recovery"] = 0.4  # hazards past 200 % a year: no swap of these lives to its first premium
        ql.Settings.instance().evaluationDate = qd(c["valuation"])
        probe = c["quote_ends"][-1]
        try:
            fee, contingent, (survival,) = library(c, [probe])
        except RuntimeError as error:
            m.error(c, "bootstrap", error)
            continue
        m.count += 1
        if not 0.0 <= survival <= 1.0:
            m.bad.append(f"{short(c)}: survival probability {survival!r} outside [0, 1]")
            continue
        h = -math.log(survival) / ((probe - c["valuation"]).days / 365.0)
        discount = ql.FlatForward(qd(c["valuation"]), c["rate"], DC365, ql.Continuous)
        credit = ql.FlatHazardRate(qd(c["valuation"]), ql.QuoteHandle(ql.SimpleQuote(h)), DC365)
        swap, schedule = peer_cds(c["trade"], c["maturity"], c["spread"], c["notional"])
        swap.setPricingEngine(isda_engine(credit, c["recovery"], discount))
        tol = 1e-9 if abs(c["rate"] + h) > 0.01 else 1e-6
        m.rel(c, "contingent leg", contingent, abs(swap.defaultLegNPV()), tol, c["notional"] * 1e-6)
        m.rel(c, "fee leg (hand formula)", fee, hand_fee_leg(c, schedule, h), tol, c["notional"] * 1e-6)
    m.check()
