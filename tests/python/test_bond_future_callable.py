"""The Python bond future and callable bond: defaults, the deliverable-basket reader, handle checks,
empty wrappers and the ownership of what they are given."""
import gc
import json

import pytest

import kez
from conftest import strip_location
from rates_market import flat_curve

EXERCISE = json.dumps(["2027/01/06", "2028/01/06", "2029/01/06"])
VOL_DATES = json.dumps(["2026/01/06", "2030/01/06"])


def future(calendar, *extra):
    return kez.MBondFuture(calendar, "2025/03/17", "10Y", "2025/06/01", *extra)


def test_future_defaults_and_terms():
    f = future(kez.MCalendar())
    assert (f.StandardCoupon(), f.ContractSize(), f.Tenor()) == (0.03, 1e7, "10Y")
    assert f.DeliveryDate().count("-") == 2 and f.DeliveryDate().startswith("2025-06-")
    assert f.LastTradingDate() < f.DeliveryDate()
    same = future(kez.MCalendar(), 0.03, 1, 1, 1e7)
    assert (same.ContractCode(), same.DeliveryDate()) == (f.ContractCode(), f.DeliveryDate())
    assert f.FairValue(flat_curve(0.03, "2025-03-17")) == 100.0  # no deliverable bonds yet
    assert f.FairValue(None) == 0.0
    assert f.getInstance() is f and f.getHandler() == f.getHandler()


def test_future_basket_reader():
    cal = kez.MCalendar()
    curve = flat_curve(0.03, "2025-03-17")
    f = future(cal)
    first = kez.MFixedRateBond(cal, "2025/03/17", "2034/11/15", 1, 0.03, 1)
    second = kez.MBond("2025/03/17", "2035/02/15", 1, 0.028, 3, "2024/02/15", 100.0, 1)
    f.SetDeliverableBonds(f"{int(first.getHandler())}, \t,{hex(int(second.getHandler()))}")
    value = f.FairValue(curve)
    assert value != 100.0
    del first, second
    gc.collect()
    assert f.FairValue(curve) == value  # the basket shares its bonds
    for text, error, message in [("abc", ValueError, "invalid stoull argument"),
                                 ("9" * 20, IndexError, "stoull argument out of range"),
                                 ("12345", RuntimeError, "deliverable bond type error! Expected FixedRateBond*"),
                                 (str(int(curve.getHandler())), RuntimeError, "Expected FixedRateBond*")]:
        with pytest.raises(error, match=message.replace("*", "\\*")):
            f.SetDeliverableBonds(text)
        assert f.FairValue(curve) == value
    f.SetDeliverableBonds(None)
    assert f.FairValue(curve) == value
    f.SetDeliverableBonds("")
    assert f.FairValue(curve) == 100.0


def test_future_handles_and_empty_wrapper():
    cal = kez.MCalendar()
    curve = flat_curve()
    with pytest.raises(RuntimeError) as error:
        future(curve.getHandler())
    assert strip_location(error.value) == "MBondFuture: calendar type error! Expected Calendar*"
    f = future(cal.getHandler())
    for flag in (False, True):
        with pytest.raises(RuntimeError) as error:
            f.FairValue(cal.getHandler(), flag)
        assert strip_location(error.value) == "MBondFuture::FairValue: curve type error! Expected YieldCurve*"
    with pytest.raises(RuntimeError) as error:
        f.Price(cal.getHandler())
    assert strip_location(error.value) == "MBondFuture::Price: curve type error! Expected YieldCurve*"
    empty = future(None)
    assert (empty.FairValue(curve), empty.DeliveryDate(), empty.ContractCode(), empty.getHandler()) == (
        0.0, None, None, None)
    empty.SetDeliverableBonds("1,2")
    del cal
    gc.collect()
    assert f.DeliveryDate().startswith("2025-06-")


def callable_bond(bond, curve, *spread):
    return kez.MCallableBond("2025/01/06", bond, 1, EXERCISE, "[100,100,100]", curve, VOL_DATES, "[0.01,0.01]",
                             *spread)


def test_callable_bond_terms_and_price():
    cal = kez.MCalendar()
    bond = kez.MFixedRateBond(cal, "2025/01/06", "2030/01/06", 1, 0.04, 1)
    curve = flat_curve(0.03, "2025-01-06")
    cb = callable_bond(bond, curve)
    assert cb.CouponType() == "CALLABLE"
    assert cb.TimeToMaturity() == pytest.approx(1826 / 365, abs=1e-15)
    assert cb.TimeToMaturity() == pytest.approx(5.002739726027397, abs=1e-15)
    assert (cb.GetRefDate(), cb.MaturityDate(), cb.CouponRate()) == ("2025-01-06", "2030-01-06", 0.04)
    assert (cb.PaymentDates(), cb.Payments(), cb.NextCouponDate(), cb.PreviousCouponDate()) == ("", "", "", "")
    assert (cb.FrtbFxDelta(0.03, 7.0), cb.FrtbGirrCurvature(None), cb.FrtbGirrDeltas(None)) == (0.0, 0.0, None)
    price = cb.Price(curve)
    # A call at par caps the bond: worth less than the straight bond, which is above par.
    assert 100.0 < price < bond.Price(curve)
    assert cb.FairValue(curve.getHandler()) == price
    assert cb.Price(None) == 0.0
    by_handle = callable_bond(bond.getHandler(), curve.getHandler())
    del bond, curve
    gc.collect()
    assert by_handle.Price(flat_curve(0.03, "2025-01-06")) == pytest.approx(price, rel=1e-12)
    assert cb.getInstance() is cb


def test_callable_bond_checks():
    cal = kez.MCalendar()
    bond = kez.MFixedRateBond(cal, "2025/01/06", "2030/01/06", 1, 0.04, 1)
    curve = flat_curve(0.03, "2025-01-06")
    bonds = kez.MBondCurve("2025/01/06", 0, 2, 6, '["2026/01/06","2027/01/06","2028/01/06"]', "[1,1,1]",
                           "[0.025,0.03,0.031]", "[0.028,0.032,0.033]", True, "[]", "[]", None)
    spread = kez.MBondSpreadCurve(curve, "2025/01/06", bonds)
    B, H = bond.getHandler(), curve.getHandler()
    for args, text in [
        ((B, None), "MCallableBond: benchmarkCurve cannot be NULL"),
        ((None, H), "MCallableBond: underlyingBond cannot be NULL"),
        ((B, H, None), "MCallableBond: spreadCurve cannot be NULL"),
        ((H, H), "MCallableBond: underlyingBond type error! Expected FixedRateBond*"),
        ((B, cal.getHandler()), "MCallableBond: benchmarkCurve type error! Expected YieldCurve* (can be SwapCurve* or "
                                "BondCurve*)"),
        ((B, cal.getHandler(), spread.getHandler()), "MCallableBond: benchmarkCurve type error! Expected YieldCurve*"),
        ((B, H, H), "MCallableBond: spreadCurve type error! Expected BondSpreadCurve*"),
    ]:
        with pytest.raises(RuntimeError) as error:
            callable_bond(*args)
        assert strip_location(error.value) == text
    with pytest.raises(RuntimeError) as error:
        kez.MCallableBond("2025/01/06", B, 1, EXERCISE, "[100,100,100]", H, None, "[0.01]")
    assert strip_location(error.value) == "MCallableBond: volDates cannot be NULL"
    empty = callable_bond(bond, None)
    assert (empty.Price(curve), empty.CouponType(), empty.getHandler()) == (0.0, None, None)
    assert callable_bond(bond, curve, spread).Price(curve) > 0
    with pytest.raises(RuntimeError) as error:
        callable_bond(bond, curve).GSpread(0.03, cal.getHandler())
    assert strip_location(error.value) == "MCallableBond::GSpread: curve type error! Expected YieldCurve*"
    with pytest.raises(RuntimeError, match="Exercise Dates/Strikes size not equal or is null!"):
        kez.MCallableBond("2025/01/06", bond, 1, EXERCISE, "[100]", curve, VOL_DATES, "[0.01,0.01]")
