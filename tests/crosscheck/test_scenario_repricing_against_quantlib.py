"""Scenario repricing of the bond and vanilla swap adapters against QuantLib.

Bond, where the two coincide: the short form of MFixedRateBond (calendar without centres, unadjusted
coupon dates rolled backward, face 100, settlement as the bond's date, i.e. settlement days 0) priced
by reprice on the scenario's CNY_SWAP curve, a flat continuous zero curve measuring time ActActISDA,
against QuantLib's FixedRateBond with DiscountingBondEngine on FlatForward(settlement, rate,
ActualActual ISDA, Continuous), whose accrual convention is that of the bond rows of
test_bond_adapter_against_quantlib.py. Coupons 0..8 %, lives 1..30 years, rates -1..12 %, settlement strictly
inside a period, including a day after or before a coupon date (a flow on the settlement day is a past
flow in QuantLib and the coupon of the period in the library, so that day itself is left out).

Vanilla swap, where the two coincide: the swaps and curves of test_swaps.py. reprice puts the
scenario's CNY_SWAP curve in the floating leg's estimation role and keeps the swap's own discount
curves, so the peer is the same swap with the estimation curve shifted and its discount curve not.

Total-return swap and basis swap (no peer library has them), by hand where the conventions coincide:
flat continuous zero curves on Act365Fixed, so DF over d days is exp(-r d / 365); the scenario's
CNY_SWAP curve is the one discount and funding curve of the TRS and the curve of every basis-swap role
the adapter has no own curve for.
- TRS, fixed funding k, 3M periods from 2025-01-15 (every date a weekday), Act365Fixed accruals: the
  value s ((S - P0) / P0 N DF(end) - k N sum tau_i DF(pay_i)) at the scenario's underlying price S.
- Basis swap, SHIBOR3M on both legs (quarterly, Act/360), one or two years from 2025-01-15 (every
  date a weekday), all four roles on one curve: each floating leg telescopes to N (DF(start) - DF(end)) and the two cancel,
  leaving the base leg's margin, payReceive m N sum tau_i DF(pay_i) with tau_i on Act/360.
"""
import datetime
import json
import math

import QuantLib as ql

import kez
from conftest import cases
from test_bond_adapter_against_quantlib import adapter_case, mine
from test_fixed_rate_bonds_against_quantlib import ACTACT, peer_bond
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


def flat_act365(rate, reference):
    year = int(reference[:4])
    pillars = json.dumps([f"{year + k}{reference[4:]}" for k in range(1, 17)])
    return kez.MYieldCurve(reference, pillars, json.dumps([rate] * 16), 366, 1, 2)


def day_count(a, b):
    return (b - a).days


def test_trs_reprice_by_hand_at_the_scenario_price_and_curve(rng):
    m = Mismatches("TRS reprice on the scenario curve and underlying price")
    start, end = datetime.date(2025, 1, 15), datetime.date(2025, 7, 15)
    pays = [datetime.date(2025, 4, 15), end]
    for _ in range(cases(12)):
        s, k = rng.choice([1, -1]), rng.uniform(0.0, 0.05)
        r, price, notional = rng.uniform(-0.01, 0.08), rng.uniform(60.0, 140.0), rng.choice([1e6, 2.5e7])
        swap = kez.MTotalReturnSwap("2025/01/15", "2025/07/15", notional, None, 100.0, None, 0.0, s, "3M", None, 1)
        swap.setFundingLegType(1, k)
        swap.setCurrentPrice(100.0)
        adapter = kez.TRSAdapter(swap, "TRS1")
        own = flat_act365(0.02, "2025-01-15")
        adapter.setDiscountCurve(own)
        adapter.setFundingCurve(own)
        adapter.setUnderlyingInfo("600000", "EQUITY")
        scenario = scenario_on(flat_act365(r, "2025-01-15"))
        scenario.equity_prices = {"600000": price}
        df = lambda d: math.exp(-r * day_count(start, d) / 365.0)
        funding = sum(k * notional * day_count(a, b) / 365.0 * df(b) for a, b in zip([start] + pays[:-1], pays))
        by_hand = s * ((price - 100.0) / 100.0 * notional * df(end) - funding)
        case = dict(s=s, k=k, r=r, price=price, notional=notional)
        before = swap.Price(own, own)
        m.rel(case, "TRS reprice", adapter.reprice(scenario), by_hand, 1e-10, notional)
        m.abs(case, "the shared swap keeps its own price", swap.Price(own, own), before, 0.0)
    m.check()


def test_basis_swap_reprice_on_one_curve_is_the_margin_annuity(rng):
    m = Mismatches("basis swap reprice on the scenario curve in every role")
    calendar = kez.MCalendar("", "USD", "[]")
    shibor = kez.MRateConvention("SHIBOR3M")
    c = shibor.getHandler()
    start = datetime.date(2025, 1, 15)
    for _ in range(cases(12)):
        # One and two years: every quarter date from 2025-01-15 to 2027-01-15 is a weekday, so fixing
        # and payment periods are one (a date moved past a weekend breaks the telescoping).
        years, margin, side = rng.choice([1, 2]), rng.uniform(-0.004, 0.004), rng.choice([1, -1])
        r, notional = rng.uniform(-0.005, 0.06), rng.choice([1e6, 5e7])
        # The swap's own curves play no part: the adapter is given none.
        own = flat_act365(0.03, "2025-01-15")
        h = own.getHandler()
        swap = kez.MBasisSwap("2025-01-15", "2025-01-15", f"{years}Y", c, c, h, h, h, h, calendar.getHandler(),
                              notional, margin, 0.0, side)
        adapter = kez.BasisSwapAdapter(swap, "BS1", "T1")
        annuity, previous = 0.0, start
        for q in range(1, 4 * years + 1):
            months = 3 * q
            pay = datetime.date(2025 + months // 12, 1 + months % 12, 15)
            annuity += day_count(previous, pay) / 360.0 * math.exp(-r * day_count(start, pay) / 365.0)
            previous = pay
        case = dict(years=years, margin=margin, side=side, r=r, notional=notional)
        m.rel(case, "basis reprice", adapter.reprice(scenario_on(flat_act365(r, "2025-01-15"))),
              side * margin * notional * annuity, 1e-10, notional)
    m.check()
