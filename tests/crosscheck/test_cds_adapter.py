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
import math

import pytest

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
