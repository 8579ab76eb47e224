"""Seeded sweep of MXCurrencySwap's exchange terms: initialExchange and finalExchange in every
combination, each leg's principalExchange, maturityFxRate (0, fxRate, another rate, a value that is no
rate), fxRate, notional and direction, over random USD and CNY curves; through NPV in either currency,
the legs' NPVs, their per-period PV tables and the position adapter's PV record.

References by hand: direction 1 receives the base (USD) leg and pays the term (CNY) leg, so it pays the
base principal and receives the term principal at the start and the reverse at maturity; an exchange
adds d N fx (DF_cny(start) - DF_usd(start)) for the initial exchange and d N fx (DF_usd(maturity) -
DF_cny(maturity)) for the final one to the NPV in the term currency (d the direction), on each
leg's own discount curve at the (weekday) start and maturity; the NPV in the base currency is the term
one over fxRate. A maturityFxRate of 0 or fxRate gives the swap at fxRate; any other value, and a leg
built with principalExchange False under flags that exchange principal, is refused naming it."""
import datetime as dt
import json
import math
import random

import pytest

import kez

CAL = kez.MCalendar()


def weekday(d):
    while d.weekday() >= 5:
        d += dt.timedelta(days=1)
    return d


def market(rng, ref):
    pillars = json.dumps([(ref + dt.timedelta(days=92)).isoformat(), (ref + dt.timedelta(days=3650)).isoformat()])
    usd_level, cny_level = rng.uniform(0.0, 0.06), rng.uniform(0.0, 0.04)
    usd = kez.MYieldCurve(ref.isoformat(), pillars, json.dumps([usd_level, usd_level + rng.uniform(-0.005, 0.005)]),
                          366, 1, 2)
    cny = kez.MYieldCurve(ref.isoformat(), pillars, json.dumps([cny_level, cny_level + rng.uniform(-0.005, 0.005)]),
                          366, 1, 2)
    return usd, cny


def legs(usd, cny, exchange=(True, True), coupons=(0.04, 0.02)):
    return (kez.MCurrencySwapLeg(coupons[0], "SOFR", usd.getHandler(), CAL.getHandler(), -1, exchange[0]),
            kez.MCurrencySwapLeg(coupons[1], "SHIBOR3M", cny.getHandler(), CAL.getHandler(), -1, exchange[1]))


@pytest.mark.parametrize("seed", range(6))
def test_exchange_flags_and_maturity_rate_on_every_route(seed):
    rng = random.Random(5100 + seed)
    for _ in range(4):
        ref = weekday(dt.date(2025, 1, 2) + dt.timedelta(days=rng.randint(0, 900)))
        start = weekday(ref + dt.timedelta(days=2))
        maturity = weekday(start.replace(year=start.year + rng.choice([1, 2, 3, 5])))
        usd, cny = market(rng, ref)
        fx = rng.uniform(5.5, 8.5)
        notional = rng.choice([1.0, 1e6, 2.5e7])
        direction = rng.choice([1, -1])
        coupons = (rng.uniform(0.0, 0.06), rng.uniform(0.0, 0.04))
        args = (ref.isoformat(), start.isoformat(), maturity.isoformat(), notional)

        def swap(initial, final, maturity_fx=0.0, exchange=(True, True)):
            b, t = legs(usd, cny, exchange, coupons)
            return kez.MXCurrencySwap(*args, b, t, direction, fx, initial, final, maturity_fx)

        plain = swap(False, False).NPV(True)
        for initial in (False, True):
            for final in (False, True):
                case = (seed, ref, maturity, fx, notional, direction, initial, final)
                maturity_fx = rng.choice([0.0, fx])
                s = swap(initial, final, maturity_fx)
                exchange = 0.0
                if initial:
                    exchange += cny.DiscountFactor(start.isoformat()) - usd.DiscountFactor(start.isoformat())
                if final:
                    exchange += usd.DiscountFactor(maturity.isoformat()) - cny.DiscountFactor(maturity.isoformat())
                expected = plain + direction * notional * fx * exchange
                scale = 1e-9 * notional * fx
                assert s.NPV(True) == pytest.approx(expected, rel=1e-9, abs=scale), case
                assert s.NPV(False) == pytest.approx(s.NPV(True) / fx, rel=1e-12, abs=scale), case
                assert s.NPV(True) == pytest.approx(swap(initial, final).NPV(True), rel=1e-14, abs=scale), case
                for ccy in (True, False):
                    legs_npv = s.BaseLegNPV(ccy) + s.TermLegNPV(ccy)
                    assert legs_npv == pytest.approx(s.NPV(ccy), rel=1e-9, abs=scale), (case, ccy)
                    # Each leg's PV column sums to its NPV in the currency asked.
                    for pvs, npv in ((s.BaseLegPVs(ccy), s.BaseLegNPV(ccy)), (s.TermLegPVs(ccy), s.TermLegNPV(ccy))):
                        assert sum(json.loads(pvs)) == pytest.approx(npv, rel=1e-9, abs=scale), (case, ccy)
                records = {r.metric_name: r.value
                           for r in kez.MXCurrencySwapAdapter(s, "X", "T", "B").calculateValuationMetrics()}
                assert records["PV"] == pytest.approx(s.NPV(True), rel=1e-12, abs=scale), case

                # A maturity rate the swap would not use, or no rate at all, is refused by name.
                other = rng.choice([fx * rng.uniform(1.01, 1.2), fx * rng.uniform(0.8, 0.99), -1.0, float("nan"),
                                    float("inf")])
                with pytest.raises(ValueError, match="maturityFxRate"):
                    swap(initial, final, other)
                # A leg without principal exchange: refused under flags that exchange, else the plain swap.
                without = rng.choice([(False, True), (True, False), (False, False)])
                if initial or final:
                    with pytest.raises(ValueError, match="principalExchange"):
                        swap(initial, final, 0.0, without)
                else:
                    assert swap(False, False, 0.0, without).NPV(True) == pytest.approx(plain, rel=1e-14,
                                                                                       abs=scale), case
    assert math.isfinite(plain)
