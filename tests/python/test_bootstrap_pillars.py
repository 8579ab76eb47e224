"""Swap bootstraps refuse what they cannot fit: two instruments on one pillar (in both solvers), and a
solve that stops on a root that does not reprice its input."""
import json

import pytest

import kez

R = "2025-06-16"
CAL = kez.MCalendar("", "XCKH", "[]")


def boot(tenors, rates, deps=None, glob=False):
    d = kez.MCalibrationSet()
    if deps:
        d.addData(kez.MDiroCurveData(1, 0, R, json.dumps([x for x, _ in deps]), json.dumps([r for _, r in deps]),
                                     "", ""))
    d.addData(kez.MVanillaSwapCurveData(0, R, 0, json.dumps(tenors), CAL.getHandler(), 0, 0, json.dumps(rates), 1, 4, 0,
                                        0, False, "3M", 1, True, 0, 0.0, "", "", 0, False, 4, False, 1))
    d.addEnd()
    c = kez.MSwapCurve(R, d, 2, 4, 1, glob, 0)
    c._k = d
    return c


# "5Y" and "60M" roll to one date: the curve kept the later quote (par 3.4006 % for a 5Y quoted at
# 3.2 %). Now both solvers refuse the set, naming both quotes.
@pytest.mark.parametrize("glob", [False, True])
def test_two_swaps_on_one_pillar_are_refused(glob):
    with pytest.raises(ValueError) as raised:
        boot(["2Y", "5Y", "60M", "10Y"], [0.03, 0.032, 0.034, 0.035], glob=glob)
    text = str(raised.value)
    assert "both mature on" in text and "0.032" in text and "0.034" in text


# 500 % swaps: the sequential solver stopped on a discount factor of 7.9e277 at five years (the
# swap's par rate by hand -0.986); the bootstrap now checks every input reprices and says which did not.
def test_a_root_that_does_not_reprice_its_swap_is_refused():
    with pytest.raises(RuntimeError, match=r"did not reprice VanillaSwap quoted 5 \(pillar 2030-06-17\)"):
        boot(["2Y", "5Y"], [5.0, 5.0])


# A deposit and a swap on one date are two instruments on one pillar whatever their kinds: the swaps
# here start on the reference date (start lag 0), so the 2Y swap matures on 2027-06-16.
@pytest.mark.parametrize("glob", [False, True])
def test_a_deposit_and_a_swap_on_one_pillar_are_refused(glob):
    with pytest.raises(ValueError, match="both mature on 2027-06-16"):
        boot(["2Y", "5Y", "10Y"], [0.03, 0.032, 0.035], deps=[("2027-06-16", 0.05)], glob=glob)
    # A day apart they are two pillars, and the set builds.
    boot(["2Y", "5Y", "10Y"], [0.03, 0.032, 0.035], deps=[("2027-06-17", 0.05)], glob=glob)


# Pillar discount factors (the bond curve's discount-factor form) of 0 or below raised a RuntimeError
# that named no argument; now ValueError naming discountFactors. (MYieldCurve's dates form reads its
# values as zero rates whatever its interpolated variable: -0.5 there is a -50 % rate.)
@pytest.mark.parametrize("bad", [-0.5, 0.0])
def test_a_pillar_discount_factor_at_or_below_zero_is_refused(bad):
    with pytest.raises(ValueError, match=r"discountFactors: the discount factor at 2026-06-16 is"):
        kez.MBondCurve(R, 2, 2, CAL.getHandler(), 1, json.dumps(["6M", "1Y", "5Y", "10Y"]), "[]",
                       json.dumps([0.99, bad, 0.9, 0.8]), "[]")
