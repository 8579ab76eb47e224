"""The CDS position adapter's protection leg against QuantLib's MidPointCdsEngine.

Settings where the two coincide up to their time grids: a flat hazard rate (FlatHazardRate) and a
flat continuously compounded discount rate (FlatForward), both Act/365 Fixed from the trade date,
which is also the valuation date. The adapter discounts each quarter's default probability at the
period's pay date and protects from the step-in date (trade + 1 day); QuantLib discounts at the
period midpoint and protects from the trade date. The two legs therefore agree to within 2 % (the
midpoint shift is about r x 1.5 months of discounting), and to within 5e-4 at a zero rate (the
step-in day); the premium legs differ by QuantLib's
back-dated first period and are not compared. The adapter's own rules (risky PV01 and PV from its
rows) are checked against an independent reading of the schedule in Python.
"""
import datetime as dt
import json
import math
import os

import pytest

import kez
import kez_testhooks as hooks
from conftest import cases

ql = pytest.importorskip("QuantLib")


def _ql_protection_leg(trade, maturity, hazard, rate, recovery, notional):
    today = ql.Date(trade.day, trade.month, trade.year)
    ql.Settings.instance().evaluationDate = today
    end = ql.Date(maturity.day, maturity.month, maturity.year)
    schedule = ql.Schedule(today, end, ql.Period(3, ql.Months), ql.NullCalendar(), ql.Unadjusted, ql.Unadjusted,
                           ql.DateGeneration.Backward, False)
    cds = ql.CreditDefaultSwap(ql.Protection.Buyer, notional, 0.01, schedule, ql.Unadjusted, ql.Actual365Fixed())
    survival = ql.FlatHazardRate(today, ql.QuoteHandle(ql.SimpleQuote(hazard)), ql.Actual365Fixed())
    discount = ql.FlatForward(today, rate, ql.Actual365Fixed(), ql.Continuous)
    cds.setPricingEngine(ql.MidPointCdsEngine(ql.DefaultProbabilityTermStructureHandle(survival), recovery,
                                              ql.YieldTermStructureHandle(discount)))
    return abs(cds.defaultLegNPV())


@pytest.mark.parametrize("zero_rate", [False, True])
def test_protection_leg_against_quantlib(rng, zero_rate):
    for _ in range(cases(40)):
        trade = dt.date(2024, 1, 1) + dt.timedelta(days=rng.randint(0, 2000))
        years = rng.randint(1, 10)
        maturity = dt.date(trade.year + years, rng.choice([6, 12]), 20)
        hazard = rng.uniform(0.002, 0.1)
        rate = 0.0 if zero_rate else rng.uniform(-0.01, 0.08)
        recovery = rng.uniform(0.2, 0.6)
        notional = rng.choice([1e6, 1e7, -5e6])
        protection, premium, pv, rpv01 = hooks.cdsAdapterLegs(trade.isoformat(), maturity.isoformat(), 0.01,
                                                             recovery, hazard, rate, notional)
        reference = _ql_protection_leg(trade, maturity, hazard, rate, recovery, abs(notional))
        # Without discounting only the step-in day separates the legs: every day of default risk
        # to maturity is protected once.
        assert abs(protection) == pytest.approx(reference, rel=5e-4 if zero_rate else 0.02)
        assert math.copysign(1.0, protection) == math.copysign(1.0, notional)
        # The PV is the protection leg less the premium leg, the premium leg the spread x RPV01 x N.
        assert premium == pytest.approx(0.01 * rpv01 * notional, rel=1e-12)
        assert pv == pytest.approx(protection - premium, rel=1e-12, abs=1e-9 * abs(notional))


def test_pv_on_the_products_own_notional_against_quantlib(rng):
    # The adapter takes the swap's notional when setNotional is never called: the same legs as on
    # the explicit notional, and the protection leg within the midpoint tolerance of QuantLib's.
    for _ in range(cases(20)):
        trade = dt.date(2024, 1, 1) + dt.timedelta(days=rng.randint(0, 2000))
        maturity = dt.date(trade.year + rng.randint(1, 10), rng.choice([6, 12]), 20)
        hazard, rate, recovery = rng.uniform(0.002, 0.1), rng.uniform(-0.01, 0.08), rng.uniform(0.2, 0.6)
        notional = rng.choice([2.5e7, 1e6, -5e6])
        args = (trade.isoformat(), maturity.isoformat(), 0.012, recovery, hazard, rate, notional)
        own = hooks.cdsAdapterLegs(*args, True)
        assert list(own) == pytest.approx(list(hooks.cdsAdapterLegs(*args)), rel=1e-14)
        reference = _ql_protection_leg(trade, maturity, hazard, rate, recovery, abs(notional))
        assert abs(own[0]) == pytest.approx(reference, rel=0.02)


def test_key_rate_dv01s_add_up_to_the_parallel_dv01(rng):
    # Each schedule row's 1bp is shared between the key tenors around its time, so the buckets add up
    # to the parallel figure; the parallel DV01 is the first-order move sum -1bp t (flow PV), close
    # to the QuantLib revaluation on a 1bp higher flat rate. JUMP_TO_DEFAULT is (1 - R) N - PV.
    for _ in range(cases(20)):
        trade = dt.date(2024, 1, 1) + dt.timedelta(days=rng.randint(0, 2000))
        maturity = dt.date(trade.year + rng.randint(1, 12), rng.choice([6, 12]), 20)
        hazard, rate, recovery = rng.uniform(0.002, 0.1), rng.uniform(0.0, 0.08), rng.uniform(0.2, 0.6)
        notional = rng.choice([2.5e7, -5e6])
        args = (trade.isoformat(), maturity.isoformat(), 0.012, recovery, hazard, rate, notional)
        parallel, keys, jtd = hooks.cdsAdapterRateRisk(*args)
        assert keys == pytest.approx(parallel, rel=1e-9, abs=1e-9)
        pv = hooks.cdsAdapterLegs(*args, True)[2]
        up = hooks.cdsAdapterLegs(*args[:5], rate + 1e-4, notional, True)[2]
        down = hooks.cdsAdapterLegs(*args[:5], rate - 1e-4, notional, True)[2]
        assert parallel == pytest.approx((up - down) / 2.0, rel=1e-3, abs=1e-6 * abs(notional))
        assert jtd == pytest.approx((1.0 - recovery) * notional - pv, rel=1e-12)


def test_key_rate_dv01s_add_up_on_curves_whose_pillars_are_not_the_keys(rng):
    # Random discount curves of continuous zero rates, linear between random pillar dates that are
    # not the key tenors (0.5Y, 1Y, 3Y, 5Y, 10Y), may start after the first key and end before the
    # last; a bootstrapped credit curve on them. The buckets add up to the parallel DV01 record
    # exactly (each row's share of 1bp is linear in its weights), and the record, the first-order
    # move, is the revaluation on the curve rebuilt with every pillar's zero rate 1bp up and down
    # (on this curve every zero rate moves by 1bp, also beyond the last pillar, which is flat), the
    # credit curve held.
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    usd = kez.MCalendar('["USD"]', os.path.join(root, "data", "Holidays.txt"), True)
    for _ in range(cases(15)):
        trade = dt.date(2024, 1, 2) + dt.timedelta(days=rng.randint(0, 2000))
        ref = trade.isoformat()
        days = sorted(rng.sample(range(100, 12 * 365), rng.randint(2, 7)))
        dates = [(trade + dt.timedelta(days=d)).isoformat() for d in days]
        level = rng.uniform(0.0, 0.07)
        rates = [level + rng.uniform(-0.01, 0.01) for _ in days]
        maturity = dt.date(trade.year + rng.randint(1, 12), rng.choice([6, 12]), 20).isoformat()
        recovery, notional = rng.uniform(0.2, 0.6), rng.choice([2.5e7, -5e6])
        spreads = {"1Y": 50 + rng.uniform(0, 100)}
        spreads["3Y"] = spreads["1Y"] + rng.uniform(0, 60)
        spreads["5Y"] = spreads["3Y"] + rng.uniform(0, 60)

        def curve(shift):
            return kez.MYieldCurve(ref, json.dumps(dates), json.dumps([r + shift for r in rates]), 366, 1, 2)

        yc = curve(0.0)
        cc = kez.MCreditCurve(ref, json.dumps({k: round(v, 2) for k, v in spreads.items()}), yc.getHandler(),
                              0.4, 3, 2, usd.getHandler(), 1, 1)
        cds = kez.MCreditDefaultSwap(notional, ref, maturity, ref, 0.012, recovery, usd.getHandler(), 0, 1, "X")
        a = kez.CdsAdapter(cds, "C", "T")
        a.setCreditCurve(cc)
        a.setCurrency("USD")
        case = {"trade": ref, "pillars": dates, "rates": rates, "maturity": maturity, "spreads": spreads}

        def pv(c):
            a.setYieldCurve(c.getHandler())
            return next(r.value for r in a.calculateValuationMetrics() if r.metric_ == kez.Metric_PV)

        up, down = curve(1e-4), curve(-1e-4)
        revalued = (pv(up) - pv(down)) / 2.0
        a.setYieldCurve(yc.getHandler())
        dv01s = [r for r in a.calculateRiskMetrics() if r.metric_ == kez.Metric_DV01]
        parallel = next(r.value for r in dv01s if not r.bucket_spec.bucket_value)
        keys = [r.value for r in dv01s if r.bucket_spec.bucket_value]
        assert len(keys) == 5 and all(math.isfinite(x) for x in keys), case
        assert sum(keys) == pytest.approx(parallel, rel=1e-9, abs=1e-9), case
        assert parallel == pytest.approx(revalued, rel=1e-3, abs=1e-6 * abs(notional)), case
