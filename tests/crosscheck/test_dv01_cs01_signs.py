"""One sign rule for DV01 and CS01 across products, against bumped repricing.

DV01 is the value lost when rates rise 1bp, (V(-1bp) - V(+1bp)) / 2: positive for a long bond or a
receiver swap; CS01 likewise for credit spreads. The references revalue each product on curves rebuilt
with every quote 1bp up and down (the swap and bond on their own pricing, the CDS adapter on its PV
record, the FX forward on its PV record), never the sensitivity record under test. Seeded random
markets; the size tolerances cover the first-order and bumped forms, the signs must agree exactly.
"""
import datetime as dt
import json
import math
import os

import pytest

import kez
from conftest import cases
from xcheck import add_months, kd

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CAL = kez.MCalendar()


def _records(rs):
    return {(r.metric_name, r.bucket_spec.bucket_value): r.value for r in rs}


def _same_sign_and_size(record, reference, rel, floor):
    assert math.copysign(1.0, record) == math.copysign(1.0, reference), (record, reference)
    assert record == pytest.approx(reference, rel=rel, abs=floor)


def test_swap_dv01_is_the_value_lost_on_a_rise(rng):
    usd = kez.MCalendar('["USD"]', os.path.join(ROOT, "data", "Holidays.txt"), True)
    for _ in range(cases(6)):
        ref = dt.date(2025, 1, 6) + dt.timedelta(days=rng.randrange(0, 700))
        while ref.weekday() >= 5:
            ref += dt.timedelta(days=1)
        spot = ref + dt.timedelta(days=2 if ref.weekday() < 3 else 4)
        level = rng.uniform(0.01, 0.06)
        quotes = [level + rng.uniform(-0.004, 0.004) for _ in range(4)]
        fixed = level + rng.uniform(-0.01, 0.01)
        direction = rng.choice([1, -1])
        tenor = "%dY" % rng.randint(3, 12)

        def curve(bp):
            cs = kez.MCalibrationSet()
            cs.addData(kez.MDiroCurveData(2, 0, kd(ref), '["3M","6M"]', json.dumps([level + bp, level + bp]), "",
                                          "", usd.getHandler()))
            cs.addData(kez.MVanillaSwapCurveData(
                1, kd(ref), kd(spot), json.dumps([kd(add_months(spot, 12 * y)) for y in (2, 5, 10, 15)]), "[1,1,1,1]",
                json.dumps([q + bp for q in quotes]), 1, 0, "", "", usd.getHandler(), 2, False, 0))
            cs.addEnd()
            c = kez.MSwapCurve(kd(ref), cs, 1, 2, 1)
            c._keep = cs
            return c

        def swap(c):
            return kez.MVanillaSwap(kd(ref), kd(spot), tenor, direction, kez.MRateConvention("SOFR"), fixed, 1e7,
                                    c, c, c, usd)

        c0 = curve(0.0)
        dv01 = _records(kez.CreateVanillaSwapAdapter(swap(c0)).calculateRiskMetrics())[("DV01", "DV01")]
        bumped = (swap(curve(-1e-4)).NPV() - swap(curve(1e-4)).NPV()) / 2.0
        # The record moves the curve's continuous zero rates by 1bp; a quote moved by 1bp moves the
        # annually compounded par rates, which moves the continuous zeros by only about
        # 1bp / (1 + rate), so the two part by about the rate level (1 % to 6 % here) and only the
        # signs are compared. The size is checked against the like shift: the swap repriced on a
        # curve of the same discount factors, weekly, with every continuous zero moved by 1bp.
        assert math.copysign(1.0, dv01) == math.copysign(1.0, bumped), (dv01, bumped)
        dates = [ref + dt.timedelta(days=7 * k) for k in range(1, 52 * 13 + 2)]
        flat = kez.MYieldCurve(kd(ref), json.dumps([kd(d) for d in dates]), json.dumps([0.01] * len(dates)), 366, 1, 2)
        times = [-math.log(flat.DiscountFactor(kd(d))) / 0.01 for d in dates]
        zeros = [-math.log(c0.DiscountFactor(kd(d))) / t for d, t in zip(dates, times)]
        end = kd(add_months(spot, 12 * int(tenor[:-1])))
        sofr = kez.MRateConvention("SOFR")

        def zero_shifted(bp):
            y = kez.MYieldCurve(kd(ref), json.dumps([kd(d) for d in dates]), json.dumps([z + bp for z in zeros]), 366,
                                1, 2)
            h = y.getHandler()
            return kez.MVanillaSwap(kd(ref), kd(spot), end, direction, sofr.getHandler(), usd.getHandler(), fixed, 1e7,
                                    -1, -1, h, h, h).NPV()

        like = (zero_shifted(-1e-4) - zero_shifted(1e-4)) / 2.0
        # Within 0.5 %: the weekly curve interpolates between the bootstrapped curve's factors.
        _same_sign_and_size(dv01, like, 5e-3, 1e-3)
        # A receiver gains when rates fall.
        assert math.copysign(1.0, dv01) == direction


def test_bond_dv01_is_the_value_lost_on_a_rise(rng):
    for _ in range(cases(6)):
        ref = dt.date(rng.randrange(2024, 2040), rng.randrange(1, 13), rng.randrange(1, 28))
        rate = rng.uniform(0.0, 0.06)
        years, coupon = rng.randrange(2, 25), rng.uniform(0.0, 0.08)

        def curve(bp):
            return kez.MYieldCurve(kd(ref), json.dumps([kd(add_months(ref, 12 * k)) for k in range(1, 41)]),
                                   json.dumps([rate + bp] * 40), 366, 1, 2)

        def adapter(c):
            bond = kez.MFixedRateBond(CAL, kd(ref), kd(add_months(ref, 12 * years)), 2, coupon, 1, 0, 100.0, "", "",
                                      "X", None, None, None, None, None, kd(ref), "", "", False, False, False, False,
                                      0)
            a = kez.BondAdapter(bond, "B")
            a.setValuationCurve(c)
            a.setMonteCarloMetricsEnabled(False, False, False)
            a._keep = (bond, c)
            return a

        dv01 = _records(adapter(curve(0.0)).calculateRiskMetrics())[("DV01", "")]

        def pv(bp):
            return _records(adapter(curve(bp)).calculateValuationMetrics())[("PV", "")]

        bumped = (pv(-1e-4) - pv(1e-4)) / 2.0
        assert dv01 > 0.0 and bumped > 0.0, (dv01, bumped)
        assert dv01 == pytest.approx(bumped, rel=2e-2)


CDS_DATE = "2025-08-13"
CDS_PILLARS = ["2026-02-13", "2026-08-13", "2027-08-13", "2028-08-14", "2030-08-13"]


def test_cds_dv01_and_cs01_are_the_value_lost_on_a_rise(rng):
    cal = kez.MCalendar()
    for _ in range(cases(8)):
        zeros = [rng.uniform(0.0, 0.05) for _ in CDS_PILLARS]
        spreads = {"1Y": rng.uniform(30, 150)}
        spreads["2Y"] = spreads["1Y"] + rng.uniform(0, 40)
        spreads["3Y"] = spreads["2Y"] + rng.uniform(0, 40)
        spreads["5Y"] = spreads["3Y"] + rng.uniform(0, 40)
        notional = rng.choice([1.2e7, -1.2e7, 5e6])
        coupon = rng.choice([0.01, 0.05])
        maturity = rng.choice(["2027-12-20", "2029-12-20", "2030-06-20"])

        def ycurve(bp):
            return kez.MYieldCurve(CDS_DATE, json.dumps(CDS_PILLARS), json.dumps([z + bp for z in zeros]), 366, 1, 2)

        y0 = ycurve(0.0)

        def adapter(rate_bp=0.0, spread_bp=0.0):
            p = kez.MCreditDefaultSwap(abs(notional), CDS_DATE, maturity, CDS_DATE, coupon, 0.4, cal.getHandler(), 0,
                                       1, "X")
            cc = kez.MCreditCurve(CDS_DATE, json.dumps({k: v + spread_bp for k, v in spreads.items()}), y0.getHandler(),
                                  0.4, 3, 2, cal.getHandler(), 1, 1)
            y = ycurve(rate_bp)
            a = kez.CdsAdapter(p, "X", "X")
            a._keep = (p, y, cc)
            a.setCreditCurve(cc)
            a.setYieldCurve(y.getHandler())
            a.setCurrency("EUR")
            a.setNotional(notional)
            return a

        def pv(**bump):
            return _records(adapter(**bump).calculateValuationMetrics())[("PV", "")]

        risk = _records(adapter().calculateRiskMetrics())
        dv01 = (pv(rate_bp=-1e-4) - pv(rate_bp=1e-4)) / 2.0
        cs01 = (pv(spread_bp=-1.0) - pv(spread_bp=1.0)) / 2.0
        case = dict(zeros=zeros, spreads=spreads, notional=notional, coupon=coupon, maturity=maturity)
        # The record is first order in the discount factors, the reference a rebuilt curve: a few
        # parts in a thousand apart on these small figures.
        assert math.copysign(1.0, risk[("DV01", "")]) == math.copysign(1.0, dv01), case
        assert risk[("DV01", "")] == pytest.approx(dv01, rel=2e-2, abs=2e-5 * abs(notional)), case
        keys = [v for (m, b), v in risk.items() if m == "DV01" and b]
        assert math.fsum(keys) == pytest.approx(risk[("DV01", "")], rel=1e-9, abs=1e-9), case
        # CS01 moves the running coupon, the reference the curve's spreads: the same sign, a buyer
        # losing when spreads fall (the sizes part with the upfront of a coupon far from the spreads).
        assert math.copysign(1.0, risk[("CS01", "")]) == math.copysign(1.0, cs01), case


def test_fx_forward_dv01_is_the_value_lost_on_a_rise(rng):
    cal = kez.MCalendar()
    T = "2025-08-12"
    for _ in range(cases(6)):
        spot = rng.uniform(6.5, 7.5)
        points = rng.uniform(-1500.0, 1500.0)
        pts = kez.MFXForwardPointsCurve(T, json.dumps(["273D"]), json.dumps([points]), spot, 2, cal.getHandler(),
                                        "USD/CNY", 10000.0)
        rate = rng.uniform(0.0, 0.05)
        notional = rng.choice([3.5e6, -2e6])
        deal = spot + points / 10000.0 + rng.uniform(-0.2, 0.2)

        def pv(bp):
            disc = kez.MYieldCurve(T, json.dumps(["2026-08-12", "2030-08-12"]), json.dumps([rate + bp] * 2), 366, 1,
                                   2)
            a = kez.FXForwardSwapAdapter(
                kez.MFXForwardOutright(deal, notional, T, "2025-08-14", "2026-05-14", "USD/CNY"), "USDCNY")
            a.setForwardPointsCurve(pts)
            a.setDiscountCurve(disc)
            a.setFxRate(spot)
            a._keep = disc
            return a

        def value(bp):
            return _records(pv(bp).calculateValuationMetrics())[("PV", "")]

        dv01 = next(r.value for r in pv(0.0).calculateRiskMetrics() if r.metric_name == "DV01")
        bumped = (value(-1e-4) - value(1e-4)) / 2.0
        if abs(bumped) < 1e-6:
            continue
        _same_sign_and_size(dv01, bumped, 1e-3, 1e-6)
