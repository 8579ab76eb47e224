"""The Python Black-Derman-Toy record and tree: the option-free relation, a far-out call, the
spread round trip and the input checks."""
import gc
import json

import pytest

import kez
from conftest import strip_location
from rates_market import flat_curve

DATES = json.dumps(["2026/01/06", "2027/01/06", "2028/01/06", "2030/01/06"])


def flat_data():
    return kez.MBDTData(DATES, "[0.03,0.03,0.03,0.03]", "[0.1,0.1,0.1,0.1]", 0, 1)


def tree(handle, strike=100.0, option_type=1, points=100):
    return kez.MBDTTree(0.04, 1, "2025/01/06", "2030/01/06", option_type, False, 100.0, f"[{strike}]",
                        '["2027/01/06"]', handle, 0.03, 0.1, 0.001, 1.0, 0.0, points, 1)


def test_far_out_call_is_worthless_and_the_price_nets_the_option():
    data = flat_data()
    far = tree(data.getHandler(), 1000.0)
    assert far.OptionPrice() < 1e-8
    assert far.Price() == pytest.approx(far.OptionFreePrice() - far.OptionPrice(), abs=1e-10)
    near = tree(data.getHandler(), 100.0)
    assert near.OptionPrice() > 0
    assert near.Price() == pytest.approx(near.OptionFreePrice() - near.OptionPrice(), abs=1e-10)
    # The straight bond on flat 3% zero-coupon yields (annual compounding, whole years): 4 a year and 100.
    straight = sum(4 / 1.03 ** k for k in range(1, 6)) + 100 / 1.03 ** 5
    assert far.OptionFreePrice() == pytest.approx(straight, rel=2e-3)
    # No extra spread reprices the tree's own value.
    assert near.BinaryTreeDiscountSpread(near.Price(), 1e-8, 100) == pytest.approx(0.0, abs=1e-6)
    assert near.DV01(near.Price(), 1e-4, 1e6, 1e-6, 100) == pytest.approx(near.PVBP(near.Price(), 1e-4, 1e-6, 100)
                                                                       * 1e4, rel=1e-12)
    del data
    gc.collect()
    assert near.Price() > 0  # the tree copied its record


def test_curve_form_and_checks():
    curve = flat_curve(0.03, "2025-01-06")
    by_curve = kez.MBDTTree(0.04, 1, "2025/01/06", "2030/01/06", 1, False, 100.0, "[1000]", '["2027/01/06"]',
                            curve.getHandler(), 0.001, 1.0, 0.0, 100, 1, 0, 0, 0.0, 0.0, 0)
    assert by_curve.OptionPrice() < 1e-8
    data = flat_data()
    with pytest.raises(RuntimeError, match="date, rate, and date size should be equal!"):
        kez.MBDTData('["2026/01/06"]', "[0.03,0.03]", "[0.1]", 0, 1)
    with pytest.raises(RuntimeError, match="latticePoints must <=200!"):
        tree(data.getHandler(), points=201)
    for bad in (None, curve.getHandler()):
        with pytest.raises(RuntimeError) as error:
            tree(bad)
        assert strip_location(error.value) == "MBDTTree: bdtData type error! Expected BDTData*"
    with pytest.raises(RuntimeError) as error:
        kez.MBDTTree(0.04, 1, "2025/01/06", "2030/01/06", 1, False, 100.0, "[100]", '["2027/01/06"]',
                     data.getHandler(), 0.001, 1.0, 0.0, 100, 1, 0, 0, 0.0, 0.0, 0)
    assert strip_location(error.value) == "MBDTTree: yieldCurve type error! Expected YieldCurve*"
    assert data.getHandler() == data.getHandler()


def test_puts_count_negative_and_embedded_mode_carries_the_whole_bond():
    data = flat_data()
    straight = tree(data.getHandler(), 1e9).OptionFreePrice()
    # A put at 1000 in two years: the holder sells at 1000 after the coupon of that date, so the bond with
    # its put is worth the two coupons and 1000 discounted at the semiannual 3 %; the put, -OptionPrice,
    # is that less the straight bond.
    put = tree(data.getHandler(), 1000.0, option_type=0)
    assert put.OptionPrice() < -800
    assert put.Price() == pytest.approx(put.OptionFreePrice() - put.OptionPrice(), abs=1e-10)
    assert put.Price() == pytest.approx(4 / 1.015 ** 2 + 1004 / 1.015 ** 4, rel=1e-3)
    # An out-of-the-money put is worth nothing and leaves the bond whole; a call lowers it.
    assert tree(data.getHandler(), 1.0, option_type=0).Price() == pytest.approx(straight, abs=1e-10)
    assert tree(data.getHandler(), 100.0, option_type=1).Price() < straight
    embedded = kez.MBDTTree(0.04, 1, "2025/01/06", "2030/01/06", 1, True, 100.0, "[100]", '["2027/01/06"]',
                            data.getHandler(), 0.03, 0.1, 0.001, 1.0, 0.0, 100, 1)
    assert embedded.OptionPrice() == embedded.OptionFreePrice() == pytest.approx(straight, abs=1e-10)
    assert embedded.Price() == 0.0
