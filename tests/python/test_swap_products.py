"""The Python bond total-return swap and credit default swap: defaults for None, the coupon text, the
curve checks and the matured swap."""
import json

import pytest

import kez
from conftest import strip_location
from rates_market import flat_curve


def trs(notional=1e7, frequency=3, direction=0, coupon_start=None, calendar=None):
    return kez.MBondTRS("B1", notional, None, "2025/01/15", "2027/01/15", 0.995, 0.012, 0.025, frequency,
                        coupon_start, 1, 0.02, direction, calendar)


def test_bond_trs_premium_and_coupon_schedule():
    cal = kez.MCalendar()
    swap = trs(calendar=cal.getHandler())
    assert swap.getInitialFullPrice() == pytest.approx(1.007, abs=1e-12)
    assert swap.getInitialPremium() == pytest.approx(10070000.0, abs=1e-6)
    flows = json.loads(swap.getCouponCashflowsJson())
    # Semiannual (frequency 3 counts as 2): 2.5% / 2 on 1e7, direction 0 counting as +1.
    assert [f["date"] for f in flows] == ["2025-07-15", "2026-01-15", "2026-07-15", "2027-01-15"]
    assert all(f["amount"] == pytest.approx(125000.0) for f in flows)
    big = trs(notional=1e8).getCouponCashflowsJson()
    assert big.count('"amount":1.25e+06') == 4 and " " not in big
    assert trs(frequency=6).getCouponCashflowsJson() == trs(frequency=2).getCouponCashflowsJson()
    assert trs(direction=-1).getCouponCashflowsJson().count("-125000") == 4
    swap.setValuationDate(None)
    assert len(json.loads(swap.getCouponCashflowsJson())) == 4
    swap.setValuationDate("2027/06/30")
    assert swap.getCouponCashflowsJson() == "[]"
    # Coupons every six months from the coupon start, those after the start date, the last at maturity.
    assert [f["date"] for f in json.loads(trs(coupon_start="2025/03/15").getCouponCashflowsJson())] == [
        "2025-03-15", "2025-09-15", "2026-03-15", "2026-09-15", "2027-01-15"]
    assert swap.getInstance() is swap and swap.getHandler() == swap.getHandler()


def test_bond_trs_pricing_and_curve_checks():
    swap = trs()
    curve = flat_curve(0.02, "2025-01-15")
    assert swap.Price(curve) == swap.Price(curve.getHandler())
    assert swap.getImpliedPrice(curve) == pytest.approx(swap.Price(curve) / 1e7 * 100, rel=1e-12)
    assert (swap.Price(None), swap.MarketParRate(None), swap.getImpliedPrice(None)) == (0.0, 0.0, 0.0)
    # At the par funding rate the swap is worth nothing.
    par = swap.MarketParRate(curve)
    at_par = kez.MBondTRS("B1", 1e7, None, "2025/01/15", "2027/01/15", 0.995, 0.012, 0.025, 3, None, 1, par, 0, None)
    assert at_par.Price(curve) == pytest.approx(0.0, abs=1e-6)
    swap.setCurrentCleanPrice(1.0)
    assert swap.getCurrentFullPrice() == pytest.approx(1.0, abs=1e-12)
    with pytest.raises(RuntimeError) as error:
        swap.Price(kez.MCalendar().getHandler())
    assert strip_location(error.value) == "MBondTRS::Price: discountCurve type error! Expected YieldCurve*"
    with pytest.raises(RuntimeError) as error:
        trs(calendar=curve.getHandler())
    assert strip_location(error.value) == "MBondTRS::MBondTRS: calendar type error! Expected Calendar*"


def test_credit_default_swap_construction():
    cds = kez.MCreditDefaultSwap(1e7, None, None, None, 0.01, 0.4, None, -1, 5)
    assert cds.getHandler() is not None and cds.getInstance() is cds
    cal = kez.MCalendar()
    kez.MCreditDefaultSwap(1e7, "2024/06/01", "2027/12/20", "2025/01/17", 0.01, 0.4, cal.getHandler())
    with pytest.raises(RuntimeError, match="Valuation date is after the maturity date - the CDS has matured!"):
        kez.MCreditDefaultSwap(1e7, "2024/06/01", "2025/01/01", "2025/06/01", 0.01, 0.4, None)
    with pytest.raises(RuntimeError, match="'16' is an invalid day count convention."):
        kez.MCreditDefaultSwap(1e7, None, None, None, 0.01, 0.4, None, 16)


def price_trs(current=None, direction=1):
    swap = kez.MTotalReturnSwap("2025/01/15", "2026/01/15", 1e6, None, 10.0, None, 0.001, direction, "3M", None, 1)
    if current is not None:
        swap.setCurrentPrice(current)
    return swap


def test_price_trs_legs_and_par_rate():
    curve = flat_curve(0.02, "2025-01-15")
    flat = price_trs()
    gained = price_trs(12.5)
    # A 25% gain on 1e6, paid at the end and discounted, is what the gain adds.
    assert gained.Price(curve, curve) - flat.Price(curve, curve) == pytest.approx(
        0.25 * 1e6 * curve.DiscountFactor("2026/01/15"), rel=1e-6)
    assert price_trs(12.5, -1).Price(curve, curve) == pytest.approx(-gained.Price(curve, curve), rel=1e-12)
    assert gained.getImpliedPrice(curve, curve) == pytest.approx(gained.Price(curve, curve) / 1e6, rel=1e-12)
    assert gained.Price(curve.getHandler(), curve.getHandler()) == gained.Price(curve, curve)
    assert gained.Price(curve, None) == 0.0 and gained.getImpliedPrice(None, curve) == 0.0
    par = gained.MarketParRate(curve, None)
    assert par == gained.MarketParRate(curve, curve) and par > 0
    gained.setFundingLegType(1, par)
    assert gained.Price(curve, curve) == pytest.approx(0.0, abs=1e-6)
    assert gained.MarketParRate(None, curve) == 0.0
    cal = kez.MCalendar()
    with pytest.raises(RuntimeError) as error:
        gained.Price(curve.getHandler(), cal.getHandler())
    assert strip_location(error.value) == "MTotalReturnSwap::Price: fundingCurve type error! Expected YieldCurve*"
    with pytest.raises(RuntimeError):
        kez.MTotalReturnSwap("2025/01/15", "2026/01/15", 1e6, None, 10.0, None, 0.0, 1, "3Q", None, 1)
