"""Scenario shocks applied through the market-data registry, against QuantLib.

Where they coincide:
- LEVEL on a yield curve of continuously compounded zero rates, linear in the zero rate (variable 1,
  method 2; curve time ActualActual ISDA from the reference date): the shocked curve's zero rate is
  the base's plus the shift at every date, which is QuantLib's ZeroSpreadedTermStructure over the
  same ZeroCurve (Linear, Continuous, ActualActual.ISDA) with the spread 0.0025, Continuous. The
  shock is given as 25 "bp"; queried between the reference date and the last pillar, 1e-14 relative
  in the discount factor.
- HAZARD_RATE_LEVEL +0.01 (unit "") on a credit curve bootstrapped from one CDS quote (a flat hazard
  rate h0): the shocked curve is rebuilt from the spread (1 - R)(h0 + 0.01), whose bootstrap gives a
  flat hazard near h0 + 0.01 (the credit triangle, exact up to the premium accrual and discounting);
  its survival probabilities are compared with QuantLib's FlatHazardRate(h0 + 0.01, Actual365Fixed)
  as the implied hazrate -ln S / t (Act365F), within 2e-4. h0 is read from the base curve itself.
  The same on one quote of 3 to 12 months ("3M", "6M", "9M", "1Y"), where the credit triangle alone
  misses by up to 4e-4 (premium from the next quarter date): the rebuilt curve solves for the hazard.
"""
import datetime
import json
import math

import pytest
import QuantLib as ql

import kez
from conftest import cases
from xcheck import Mismatches, kd, qd, random_date, random_rate

ACTACT = ql.ActualActual(ql.ActualActual.ISDA)
DC365 = ql.Actual365Fixed()


def level_scenario(curve_id):
    s = kez.FactorShock()
    s.factor_type, s.shock_value, s.shock_unit = "LEVEL", 25.0, "bp"
    sc = kez.Scenario()
    sc.scenario_id = "UP25"
    sc.yield_curve_id = curve_id
    sc.yield_curve_shocks.append(s)
    return sc


def test_level_shock_is_a_zero_spread(rng):
    m = Mismatches("LEVEL +25bp")
    for _ in range(max(1, cases(200) // 8)):
        ref = random_date(rng, datetime.date(2000, 1, 1), datetime.date(2060, 1, 1))
        offsets = sorted({max(1, int(math.exp(rng.uniform(0, math.log(40 * 366))))) for _ in range(rng.randrange(2, 12))})
        pillars = [ref + datetime.timedelta(days=o) for o in offsets]
        rates = [random_rate(rng, -0.01, 0.12) for _ in pillars]
        curve = kez.MYieldCurve(kd(ref), json.dumps([kd(d) for d in pillars]), json.dumps(rates), 366, 1, 2)
        registry = kez.MarketDataRegistry()
        registry.registerYieldCurve("C", curve)
        result = registry.applyScenario(level_scenario("C"))
        if not result.is_valid:
            m.error((ref, pillars, rates), "application", result.error_message)
            continue
        shocked = kez.MYieldCurve(registry.getYieldCurve("C", "UP25"))
        base = ql.ZeroCurve([qd(ref)] + [qd(d) for d in pillars], [rates[0]] + rates, ACTACT, ql.NullCalendar(),
                            ql.Linear(), ql.Continuous)
        peer = ql.ZeroSpreadedTermStructure(ql.YieldTermStructureHandle(base),
                                            ql.QuoteHandle(ql.SimpleQuote(0.0025)), ql.Continuous)
        span = (pillars[-1] - ref).days
        for d in [ref + datetime.timedelta(days=rng.randrange(1, span + 1)) for _ in range(8)]:
            m.rel((ref, pillars, rates, d), "discount factor", shocked.DiscountFactor(kd(d)), peer.discount(qd(d)),
                  1e-14)
    m.check()


def test_hazard_level_matches_a_flat_hazard(rng):
    m = Mismatches("HAZARD_RATE_LEVEL +0.01")
    done = 0
    while done < max(1, cases(200) // 10):
        ref = random_date(rng, datetime.date(2005, 1, 1), datetime.date(2050, 1, 1))
        rate, recovery = rng.uniform(0.0, 0.06), rng.choice([0.25, 0.4, rng.uniform(0.25, 0.5)])
        spread = rng.uniform(20.0, 150.0)  # hazards to about 0.03: the credit triangle holds to 2e-4 there
        yc = kez.MYieldCurve(kd(ref), json.dumps([kd(ref + datetime.timedelta(days=30000))]), json.dumps([rate]), 366,
                             1, 2)
        base = kez.MCreditCurve(kd(ref), json.dumps({"5Y": spread}), yc, recovery, 3, 2)
        h0 = base.HazardRate(kd(ref + datetime.timedelta(days=900)))
        registry = kez.MarketDataRegistry()
        registry.registerCreditCurve("X", base)
        s = kez.FactorShock()
        s.factor_type, s.shock_value, s.shock_unit = "HAZARD_RATE_LEVEL", 0.01, ""
        sc = kez.Scenario()
        sc.scenario_id, sc.credit_curve_id = "H", "X"
        sc.credit_curve_shocks.append(s)
        result = registry.applyScenario(sc)
        case = (ref, rate, recovery, spread)
        done += 1
        if not result.is_valid:
            m.error(case, "application", result.error_message)
            continue
        shocked = kez.MCreditCurve(registry.getCreditCurve("X", "H"))
        peer = ql.FlatHazardRate(qd(ref), ql.QuoteHandle(ql.SimpleQuote(h0 + 0.01)), DC365)
        for _ in range(4):
            d = ref + datetime.timedelta(days=rng.randrange(30, 5 * 365))
            t = DC365.yearFraction(qd(ref), qd(d))
            mine = -math.log(shocked.NoDefaultProbability(kd(d))) / t
            m.abs(case + (d,), "hazard", mine, -math.log(peer.survivalProbability(qd(d))) / t, 2e-4)
    m.check()


def test_hazard_level_on_short_swaps_matches_a_flat_hazard(rng):
    m = Mismatches("HAZARD_RATE_LEVEL +0.01, 3-12 month swaps")
    for _ in range(max(1, cases(200) // 10)):
        ref = random_date(rng, datetime.date(2005, 1, 1), datetime.date(2050, 1, 1))
        rate, recovery = rng.uniform(0.0, 0.06), rng.choice([0.25, 0.4, rng.uniform(0.25, 0.5)])
        tenor, spread = rng.choice(["3M", "6M", "9M", "1Y"]), rng.uniform(20.0, 150.0)
        yc = kez.MYieldCurve(kd(ref), json.dumps([kd(ref + datetime.timedelta(days=30000))]), json.dumps([rate]), 366,
                             1, 2)
        base = kez.MCreditCurve(kd(ref), json.dumps({tenor: spread}), yc, recovery, 3, 2)
        h0 = base.HazardRate(kd(ref + datetime.timedelta(days=200)))
        registry = kez.MarketDataRegistry()
        registry.registerCreditCurve("X", base)
        result = registry.applyScenario(credit_scenario("HAZARD_RATE_LEVEL", 0.01, ""))
        case = (ref, rate, recovery, tenor, spread)
        if not result.is_valid:
            m.error(case, "application", result.error_message)
            continue
        shocked = kez.MCreditCurve(registry.getCreditCurve("X", "HAZARD_RATE_LEVEL"))
        peer = ql.FlatHazardRate(qd(ref), ql.QuoteHandle(ql.SimpleQuote(h0 + 0.01)), DC365)
        for _ in range(4):
            d = ref + datetime.timedelta(days=rng.randrange(10, 2 * 365))
            t = DC365.yearFraction(qd(ref), qd(d))
            mine = -math.log(shocked.NoDefaultProbability(kd(d))) / t
            m.abs(case + (d,), "hazard", mine, -math.log(peer.survivalProbability(qd(d))) / t, 2e-4)
    m.check()


def credit_scenario(factor, value, unit, tenor=""):
    s = kez.FactorShock()
    s.factor_type, s.shock_value, s.shock_unit, s.tenor = factor, value, unit, tenor
    sc = kez.Scenario()
    sc.scenario_id, sc.credit_curve_id = factor + tenor, "X"
    sc.credit_curve_shocks.append(s)
    return sc


def test_key_spread_moves_the_rolled_pillar_only(rng):
    """KEY_CDS_SPREAD +60 bp "5Y" on CFETS quotes 1Y, 3Y, 5Y from random reference dates: the 5Y quote
    matures on 20 December five years on, whatever span that reads as. Survival up to the 3Y pillar
    (20 December three years on) stays as the unshocked rebuild gives it; the average hazard to the 5Y
    pillar rises by the credit triangle's 0.006 / (1 - R), and a little more (the 3Y part is held):
    between 1 and 1.25 times that."""
    m = Mismatches("KEY_CDS_SPREAD 5Y")
    for _ in range(max(1, cases(200) // 10)):
        ref = random_date(rng, datetime.date(2005, 1, 1), datetime.date(2050, 1, 1))
        recovery, spread = rng.choice([0.25, 0.4]), rng.uniform(20.0, 150.0)
        yc = kez.MYieldCurve(kd(ref), json.dumps([kd(ref + datetime.timedelta(days=30000))]),
                             json.dumps([rng.uniform(0.0, 0.06)]), 366, 1, 2)
        base = kez.MCreditCurve(kd(ref), json.dumps({"1Y": spread, "3Y": spread, "5Y": spread}), yc, recovery, 3, 2)
        registry = kez.MarketDataRegistry()
        registry.registerCreditCurve("X", base)
        case = (ref, recovery, spread)
        results = [registry.applyScenario(credit_scenario("HAZARD_RATE_LEVEL", 0.0, "")),
                   registry.applyScenario(credit_scenario("KEY_CDS_SPREAD", 60.0, "bp", "5Y"))]
        if not all(r.is_valid for r in results):
            m.error(case, "application", [r.error_message for r in results])
            continue
        rebuilt = kez.MCreditCurve(registry.getCreditCurve("X", "HAZARD_RATE_LEVEL"))
        keyed = kez.MCreditCurve(registry.getCreditCurve("X", "KEY_CDS_SPREAD5Y"))
        three, five = datetime.date(ref.year + 3, 12, 20), datetime.date(ref.year + 5, 12, 20)
        for d in [ref + datetime.timedelta(days=rng.randrange(1, (three - ref).days)) for _ in range(4)]:
            m.abs(case + (d,), "survival before 3Y", keyed.NoDefaultProbability(kd(d)),
                  rebuilt.NoDefaultProbability(kd(d)), 1e-12)
        t = (five - ref).days / 365.0
        lift = (math.log(rebuilt.NoDefaultProbability(kd(five))) - math.log(keyed.NoDefaultProbability(kd(five)))) / t
        triangle = 0.006 / (1.0 - recovery)
        m.abs(case, "lift at the 5Y pillar", lift, 1.125 * triangle, 0.125 * triangle)
    m.check()
