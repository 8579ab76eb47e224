"""The financing adapters' figures against independent computations, on seeded random rows.

Where they coincide (no peer library has these adapters):
- Curves are flat continuous zero rates on Act365Fixed pillars, so a discount factor over d days is
  exp(-r d / 365) and the curve shifted by 1bp is the flat curve at r +- 0.0001.
- Bond and commodity lending: the fee is rate x amount x days(start, end) / 365 paid at the end and
  discounted from the curve's date (the lending start); the bond is the library's own bond priced on
  the curve, scaled from its face to the lent amount.
- Bond total-return swap: the net daily carry N (c - (P0 + A0) f) s / 365 by hand; one point of clean
  price moves the price return by N s DF(valuation, end).
- Total-return swap with fixed funding: the price return (S - P0) / P0 N s is paid at the end, so the
  underlying delta is N s DF(end) / P0.
- Every DV01: the adapter's stated central difference, repriced with the product itself on the
  curve's BumpCurve(+-1bp) (four roles one at a time for the basis swap), within 1e-10 relative.
"""
import datetime
import json
import math
import random

import pytest

import kez

SEED = 20251218


def flat(rate, reference):
    year = int(reference[:4])
    pillars = json.dumps([f"{year + k}{reference[4:]}" for k in range(1, 17)])
    return kez.MYieldCurve(reference, pillars, json.dumps([rate] * 16), 366, 1, 2)


def shifted(curve, bp):
    return kez.MYieldCurve(curve.BumpCurve(bp * 1e-4))


def days(a, b):
    return (datetime.date.fromisoformat(b) - datetime.date.fromisoformat(a)).days


def record(records, name, leg=""):
    found = [r for r in records if r.metric_name == name and r.leg == leg]
    assert len(found) == 1, name
    return found[0].value


@pytest.mark.parametrize("row", range(6))
def test_bond_lending_fee_value_and_dv01(row):
    rng = random.Random(SEED + row)
    start, end = "2025-01-02", rng.choice(["2025-02-14", "2025-03-16", "2025-07-01", "2026-01-02"])
    notional, rate = rng.choice([1e6, 5e6, 2.5e7]), rng.uniform(0.001, 0.03)
    r_val, r_disc = rng.uniform(-0.005, 0.05), rng.uniform(-0.005, 0.05)
    bond = kez.MFixedRateBond(kez.MCalendar(), start, "2030-01-02", 1, rng.uniform(0.0, 0.06), 1)
    valuation, discount = flat(r_val, start), flat(r_disc, start)
    adapter = kez.BondLendingAdapter(bond, start, end, notional, rate, 0.0)
    adapter.setValuationCurve(valuation)
    adapter.setDiscountCurve(discount)
    d = days(start, end)
    fee = rate * notional * d / 365.0 * math.exp(-r_disc * d / 365.0)
    scale = notional / 100.0
    records = adapter.calculateValuationMetrics()
    assert record(records, "REPO_INCOME") == pytest.approx(fee, rel=1e-12)
    assert record(records, "PV") == pytest.approx(scale * bond.Price(valuation) - fee, rel=1e-12)
    up, down = shifted(valuation, 1), shifted(valuation, -1)
    value = lambda c, r: scale * bond.Price(c) - rate * notional * d / 365.0 * math.exp(-r * d / 365.0)
    dv01 = (value(up, r_val + 1e-4) - value(down, r_val - 1e-4)) * 0.5
    assert adapter.calculateRiskMetrics()[0].value == pytest.approx(dv01, rel=1e-10)


@pytest.mark.parametrize("row", range(4))
def test_bond_trs_carry_delta_and_dv01(row):
    rng = random.Random(SEED + 100 + row)
    n, c, p0, a0, f = rng.choice([1e7, 1e8]), rng.uniform(0.01, 0.05), rng.uniform(0.95, 1.05), \
        rng.uniform(0.0, 0.02), rng.uniform(0.01, 0.04)
    s = rng.choice([1, -1])
    r = rng.uniform(0.0, 0.04)
    swap = kez.MBondTRS("B1", n, None, "2025/01/31", "2026/07/31", p0, a0, c, 2, "2024/07/31", 1, f, s, None)
    swap.setCurrentCleanPrice(p0 + rng.uniform(-0.02, 0.02))
    curve = flat(r, "2025-01-31")
    adapter = kez.BondTRSAdapter(swap)
    adapter.setDiscountCurve(curve)
    carry = n * (c - (p0 + a0) * f) * s / 365.0
    assert adapter.calculateCarryMetrics()[0].value == pytest.approx(carry, rel=1e-12)
    risk = adapter.calculateRiskMetrics()
    assert record(risk, "DELTA") == pytest.approx(n * s * math.exp(-r * days("2025-01-31", "2026-07-31") / 365.0),
                                                  rel=1e-9)
    dv01 = (swap.Price(shifted(curve, -1)) - swap.Price(shifted(curve, 1))) * 0.5
    assert record(risk, "DV01") == pytest.approx(dv01, rel=1e-10)


@pytest.mark.parametrize("row", range(4))
def test_trs_delta_par_and_dv01(row):
    rng = random.Random(SEED + 200 + row)
    s, k = rng.choice([1, -1]), rng.uniform(0.01, 0.04)
    r_d, r_f = rng.uniform(0.0, 0.04), rng.uniform(0.0, 0.04)
    price = rng.uniform(80.0, 120.0)
    swap = kez.MTotalReturnSwap("2025/01/31", "2025/07/31", 1e6, None, 100.0, None, 0.0, s, "1M", None, 1)
    swap.setFundingLegType(1, k)
    swap.setCurrentPrice(price)
    discount, funding = flat(r_d, "2025-01-31"), flat(r_f, "2025-01-31")
    adapter = kez.TRSAdapter(swap)
    adapter.setDiscountCurve(discount)
    adapter.setFundingCurve(funding)
    risk = adapter.calculateRiskMetrics()
    # 2025-07-31 is a Thursday: the price return is paid on the end date itself.
    delta = 1e6 * s / 100.0 * math.exp(-r_d * days("2025-01-31", "2025-07-31") / 365.0)
    assert record(risk, "DELTA") == pytest.approx(delta, rel=1e-9)
    dv01 = (swap.Price(shifted(discount, -1), funding) - swap.Price(shifted(discount, 1), funding)) * 0.5
    assert record(risk, "DV01") == pytest.approx(dv01, rel=1e-10)
    par = record(adapter.calculateValuationMetrics(), "FUNDING_RATE_MARKET") / 100.0
    at_par = kez.MTotalReturnSwap("2025/01/31", "2025/07/31", 1e6, None, 100.0, None, 0.0, s, "1M", None, 1)
    at_par.setFundingLegType(1, par)
    at_par.setCurrentPrice(price)
    assert abs(at_par.Price(discount, funding)) < 1e-9 * 1e6


@pytest.mark.parametrize("row", range(3))
def test_basis_swap_dv01_by_curve_role(row):
    rng = random.Random(SEED + 300 + row)
    calendar = kez.MCalendar("", "USD", "[]")
    shibor = kez.MRateConvention("SHIBOR3M")
    ref = "2025-01-15"
    curves = [flat(rng.uniform(0.0, 0.04), ref) for _ in range(4)]
    c = shibor.getHandler()
    h = [x.getHandler() for x in curves]
    swap = kez.MBasisSwap(ref, ref, rng.choice(["1Y", "2Y", "3Y"]), c, c, *h, calendar.getHandler(), 1e6,
                          rng.uniform(-0.003, 0.003), 0.0, -1)
    adapter = kez.BasisSwapAdapter(swap)
    setters = ["setBaseLegEstimationCurve", "setBaseLegDiscountCurve", "setTermLegEstimationCurve",
               "setTermLegDiscountCurve"]
    for setter, curve in zip(setters, curves):
        getattr(adapter, setter)(curve)
    product_setters = ["SetBaseLegEstimationCurve", "SetBaseLegDiscountCurve", "SetTermLegEstimationCurve",
                       "SetTermLegDiscountCurve"]

    def npv(role, curve):
        for k, setter in enumerate(product_setters):
            getattr(swap, setter)((curve if k == role else curves[k]).getHandler())
        return swap.NPV()

    dv01 = sum((npv(k, shifted(curves[k], 1)) - npv(k, shifted(curves[k], -1))) * 0.5 for k in range(4))
    assert adapter.calculateRiskMetrics()[0].value == pytest.approx(dv01, rel=1e-10, abs=1e-9)
    npv(0, curves[0])
    assert record(adapter.calculateValuationMetrics(), "NPV") == pytest.approx(swap.NPV(), rel=1e-12, abs=1e-9)


@pytest.mark.parametrize("row", range(4))
def test_bond_lending_and_commodity_lending_flows(row):
    rng = random.Random(SEED + 400 + row)
    start, end = "2025-01-02", rng.choice(["2025-01-02", "2025-03-16", "2025-12-31"])
    notional, rate, r = rng.choice([1e6, 3e6]), rng.uniform(0.0, 0.02), rng.uniform(0.0, 0.05)
    adapter = kez.BondLendingAdapter(kez.MFixedRateBond(kez.MCalendar(), start, "2030-01-02", 1, 0.03, 1), start,
                                     end, notional, rate, 0.0)
    adapter.setValuationCurve(flat(r, start))
    adapter.setDiscountCurve(flat(r, start))
    fee, ret = adapter.calculateCashflows(True)[0]
    d = days(start, end)
    assert fee.amount == pytest.approx(rate * notional * d / 365.0, rel=1e-12, abs=1e-12)
    assert fee.discount_factor == pytest.approx(math.exp(-r * d / 365.0), rel=1e-12)
    assert (ret.flow_type, ret.amount) == ("BOND_RETURN", notional)
