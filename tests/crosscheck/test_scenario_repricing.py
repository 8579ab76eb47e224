"""Scenario repricing of the bond and vanilla swap adapters against QuantLib.

Bond, where the two coincide: the short form of MFixedRateBond (calendar without centres, unadjusted
coupon dates rolled backward, face 100, settlement as the bond's date, i.e. settlement days 0) priced
by reprice on the scenario's CNY_SWAP curve, a flat continuous zero curve measuring time ActActISDA,
against QuantLib's FixedRateBond with DiscountingBondEngine on FlatForward(settlement, rate,
ActualActual ISDA, Continuous), whose accrual convention is that of the bond rows of
test_bond_adapter.py. Coupons 0..8 %, lives 1..30 years, rates -1..12 %, settlement strictly
inside a period, including a day after or before a coupon date (a flow on the settlement day is a past
flow in QuantLib and the coupon of the period in the library, so that day itself is left out).

Vanilla swap, where the two coincide: the swaps and curves of test_swaps.py. reprice puts the
scenario's CNY_SWAP curve in the floating leg's estimation role and keeps the swap's own discount
curves, so the peer is the same swap with the estimation curve shifted and its discount curve not.
"""
import datetime
import json

import QuantLib as ql

import kez
from conftest import cases
from test_bond_adapter import adapter_case, mine
from test_bonds import ACTACT, peer_bond
from test_swaps import build_pair, drawn_swaps
from xcheck import Mismatches, add_months, kd, qd


def scenario_on(curve):
    s = kez.UnifiedMarketScenario()
    s.yield_curves = {"CNY_SWAP": curve}
    return s


def bond_reprice_row(m, case, rate):
    s = case["settlement"]
    pillars = [kd(add_months(s, 12 * j)) for j in range(1, 32)]
    curve = kez.MYieldCurve(kd(s), json.dumps(pillars), json.dumps([rate] * len(pillars)), 366, 1, 2)
    ql.Settings.instance().evaluationDate = qd(s)
    bond, _ = peer_bond(case, "icma")
    bond.setPricingEngine(ql.DiscountingBondEngine(
        ql.YieldTermStructureHandle(ql.FlatForward(qd(s), rate, ACTACT, ql.Continuous))))
    adapter = mine(case, short=True)
    m.rel(case, "reprice on the scenario curve", adapter.reprice(scenario_on(curve)), bond.dirtyPrice(), 1e-10,
          100.0)


def test_bond_reprice_on_a_flat_scenario_curve(rng):
    m = Mismatches("bond adapter reprice on a flat continuous scenario curve")
    for _ in range(cases(60)):
        bond_reprice_row(m, adapter_case(rng, between=True), rng.uniform(-0.01, 0.12))
    m.check()


def test_bond_reprice_next_to_coupon_dates(rng):
    m = Mismatches("bond adapter reprice a day before or after a coupon date")
    for _ in range(cases(40)):
        case = adapter_case(rng, between=False)
        months = 12 // case["freq"]
        coupon_date = add_months(case["settlement"], months)
        if coupon_date >= case["maturity"]:
            continue
        step = rng.choice([-1, 1])
        case["settlement"] = (coupon_date if step < 0 else case["settlement"]) + datetime.timedelta(days=step)
        bond_reprice_row(m, case, rng.uniform(-0.01, 0.12))
    m.check()


def test_vanilla_swap_reprice_moves_the_estimation_curve(rng):
    m = Mismatches("vanilla swap adapter reprice on a scenario estimation curve")
    for case, kcal, qcal, est, disc, past, swap, _ in drawn_swaps(rng, cases(20)):
        adapter = kez.VanillaSwapAdapter(swap)
        bp = rng.uniform(-80.0, 80.0)
        shocked = est.shifted(bp)
        _, peer, _ = build_pair(case, kcal, qcal, shocked, disc, past)
        m.rel(case, "reprice", adapter.reprice(scenario_on(shocked.mine)), peer.NPV(), 1e-10, case["notional"])
    m.check()
