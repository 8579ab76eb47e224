"""Rate scenario curves, swap exposure and bond VaR against the scenario model written out in numpy
(pca_model.py), on base curves whose own conventions are not the scenario curves' simple Act/360
rates: continuous zero curves and a bootstrapped swap curve.

Where they coincide: the scenario curve of the model is the library's by definition (the base curve's
own discount factor at each date, its simple Act/360 rate moved by the shock, which is linear in
Act/360 time between the same pillar dates and flat outside, the same draws), so the unshocked curve
gives back the base discount factor at every date, and every figure below is a sum over the model's
curves. A spot-starting swap valued on one curve in every role
has a floating leg worth N (1 - DF(end)) (test_swap_adapters.py); EE is the mean of max(V, 0), PFE the
nearest rank ceil(n c) of max(V, 0), VaR the loss from the unshocked value at (n - 1) c interpolated.
The bonds settle on their issue date and pay annual coupons of c x 100 on unadjusted dates; the bond
VaR is the loss from the unshocked price at (n - 1) c interpolated, floored at 0.
"""
import datetime
import json
import math
from pathlib import Path

import numpy as np
import pytest
import QuantLib as ql

import kez
import pca_model as model
from test_swap_adapters import KEY_TENORS, SimpleCurveSwap
from xcheck import Mismatches, calendars, kd, parse_list, qd

HOLIDAYS = str(Path(__file__).resolve().parents[2] / "data" / "Holidays.txt")


def _flat_continuous(ref, rate):
    pillars = [kd(datetime.date(ref.year + k, ref.month, ref.day)) for k in range(1, 41)]
    return kez.MYieldCurve(kd(ref), json.dumps(pillars), json.dumps([rate] * 40), 366, 1, 2)


def _sloped_continuous(ref, level, slope):
    pillars = [kd(datetime.date(ref.year + k, ref.month, ref.day)) for k in range(1, 41)]
    return kez.MYieldCurve(kd(ref), json.dumps(pillars), json.dumps([level + slope * k for k in range(1, 41)]),
                           366, 1, 2)


def _key_simple(ref, rate):
    return kez.MYieldCurve(kd(ref), json.dumps(KEY_TENORS), json.dumps([rate] * 7), 2, kez.MCalendar(), 0, "")


def _swap_curve(ref):
    usd = kez.MCalendar('["USD"]', HOLIDAYS, True)
    r, s = kd(ref), kd(ref + datetime.timedelta(days=2))
    cs = kez.MCalibrationSet()
    cs.addData(kez.MDiroCurveData(2, 0, r, '["3M","6M"]', json.dumps([0.0362, 0.0360]), "", "", usd.getHandler()))
    cs.addData(kez.MVanillaSwapCurveData(1, r, s, json.dumps(["2027-11-15", "2030-11-14", "2035-11-14", "2040-11-14"]),
                                         "[1,1,1,1]", json.dumps([0.0356, 0.0359, 0.0364, 0.0368]), 1, 0, "", "",
                                         usd.getHandler(), 2, False, 0))
    cs.addEnd()
    curve = kez.MSwapCurve(r, cs, 1, 2, 1)
    curve._keep = (cs, usd)
    return curve


BASES = [
    ("bootstrapped swap curve", datetime.date(2025, 11, 12), lambda ref: _swap_curve(ref)),
    ("flat continuous 3.5%", datetime.date(2025, 1, 15), lambda ref: _flat_continuous(ref, 0.035)),
    ("sloped continuous", datetime.date(2026, 6, 30), lambda ref: _sloped_continuous(ref, 0.01, 0.0012)),
    ("negative continuous", datetime.date(2025, 3, 31), lambda ref: _flat_continuous(ref, -0.004)),
    ("simple Act/360 on the key pillars", datetime.date(2025, 1, 15), lambda ref: _key_simple(ref, 0.03)),
]


@pytest.mark.parametrize("name,ref,make", BASES, ids=[b[0] for b in BASES])
def test_unshocked_scenario_curve_is_the_base_at_every_date(name, ref, make):
    base = make(ref)
    unshocked = kez.MYieldCurve(kez.PortfolioBondVaRCalculator().unshockedScenarioCurve(base.getHandler()))
    m = Mismatches(name)
    # The pillars, and dates between them and past the last (every 97 days for 40 years).
    dates = model.pillar_dates(ref) + [ref + datetime.timedelta(days=k) for k in range(1, 40 * 365, 97)]
    for date in dates:
        m.rel(kd(date), "DF", unshocked.DiscountFactor(kd(date)), base.DiscountFactor(kd(date)), 1e-13)
    m.check()


class ContinuousCurveSwap(SimpleCurveSwap):
    """The spot-starting payer of test_swap_adapters.py on a flat continuous ActAct(ISDA) curve."""

    def __init__(self, rate, coupon, years):
        self.ref = datetime.date(2025, 1, 15)
        self.calendar, qcal = calendars(kez, [])
        self.curve = _flat_continuous(self.ref, rate)
        end = datetime.date(2025 + years, 1, 15)
        holder = type("K", (), {"mine": self.curve, "handle": None})
        case = {"ref": self.ref, "start": self.ref, "end": end, "fixed_freq": 1, "float_freq": 2, "fixed_dc": 0,
                "float_dc": 0, "coupon": coupon, "margin": 0.0, "direction": -1, "notional": 1e6}
        self.swap = self._build(case, qcal, holder)
        self.coupon, self.rate = coupon, rate
        self.pay = parse_list(self.swap.FixedLegPaymentDates())
        self.yf = json.loads(self.swap.FixedLegAccrYearFrac())
        self.end = parse_list(self.swap.FloatingLegPaymentDates())[-1]

    def model_values(self, n, horizon_days):
        """Values on the model's unshocked curve and on its scenarios 0 .. n-1."""
        dates = model.pillar_dates(self.ref)
        peer = ql.FlatForward(qd(self.ref), self.rate, ql.ActualActual(ql.ActualActual.ISDA), ql.Continuous)
        shocks = model.shocks(n, horizon_days)
        df = model.ShockedDiscount(self.ref, dates).factors(np.vstack([np.zeros(shocks.shape[1]), shocks]),
                                                            self.pay + [self.end], lambda d: peer.discount(qd(d)))
        fixed = df[:, :-1] @ (self.coupon * np.array(self.yf))
        v = 1e6 * (1.0 - df[:, -1]) - 1e6 * fixed
        return v[0], v[1:]


@pytest.mark.parametrize("rate,coupon,years,horizon", [
    (0.035, 0.032, 8, "1M"),   # in the money: EE at least about the value
    (0.025, 0.01, 5, "1Y"),
    (0.04, 0.045, 10, "6M"),   # out of the money
])
def test_swap_exposure_on_a_continuous_curve_against_numpy(rate, coupon, years, horizon):
    s = ContinuousCurveSwap(rate, coupon, years)
    adapter = kez.VanillaSwapAdapter(s.swap)
    calc = kez.SwapPFECalculator()
    n = 10000
    days = (datetime.date.fromisoformat(kez.advanceByTenor(kd(s.ref), horizon)) - s.ref).days
    v0, v = s.model_values(n, days)
    e = np.sort(np.maximum(v, 0.0))
    m = Mismatches(f"swap exposure {rate} {coupon} {years}Y {horizon}")
    m.rel(horizon, "EE", calc.calculateSwapEE(adapter, kd(s.ref), horizon), e.mean(), 1e-7)
    m.rel(horizon, "PFE", calc.calculateSwapPFE(adapter, kd(s.ref), horizon), e[math.ceil(n * 0.95) - 1], 1e-7)
    m.rel(horizon, "VaR", calc.calculateSwapVaR(adapter, kd(s.ref), horizon),
          model.linear_quantile(np.maximum(v0 - v, 0.0), 0.95), 1e-7)
    m.check()
    if v0 > 0:
        # Jensen: E[max(V, 0)] >= max(E[V], 0), and the zero-mean shocks keep E[V] near the value.
        assert calc.calculateSwapEE(adapter, kd(s.ref), horizon) >= 0.98 * v0


def _issue_bond():
    ref = datetime.date(2025, 3, 14)
    curve = kez.MYieldCurve(kd(ref), json.dumps(["%d-03-14" % (2025 + k) for k in range(1, 31)]),
                            json.dumps([0.028] * 30), 366, 1, 2)
    bond = kez.BondAdapter(kez.MFixedRateBond(kez.MCalendar(), kd(ref), "2032-03-14", 1, 0.035, 1), "B7")
    bond.setValuationCurve(curve)
    bond._keep = curve
    return bond, ref


def _bond_losses(ref, rate, coupon, years, n, days):
    peer = ql.FlatForward(qd(ref), rate, ql.ActualActual(ql.ActualActual.ISDA), ql.Continuous)
    dates = model.pillar_dates(ref)
    flows = [datetime.date(ref.year + k, ref.month, ref.day) for k in range(1, years + 1)]
    amounts = np.array([100 * coupon] * years) + np.array([0.0] * (years - 1) + [100.0])
    shocks = model.shocks(n, days)
    df = model.ShockedDiscount(ref, dates).factors(np.vstack([np.zeros(shocks.shape[1]), shocks]), flows,
                                                   lambda d: peer.discount(qd(d)))
    prices = df @ amounts
    return prices[0], prices[0] - prices[1:]


def test_bond_book_var_against_numpy():
    """The bond of the scenario-curve fault, alone and as a one-bond book, 10,000 scenarios."""
    bond, ref = _issue_bond()
    base, losses10 = _bond_losses(ref, 0.028, 0.035, 7, 10000, 10)
    _, losses1 = _bond_losses(ref, 0.028, 0.035, 7, 10000, 1)
    # The bond's own price on the base curve, by QuantLib: the scenario curve starts there.
    peer = ql.FlatForward(qd(ref), 0.028, ql.ActualActual(ql.ActualActual.ISDA), ql.Continuous)
    on_base = sum((3.5 + (100 if k == 7 else 0)) * peer.discount(qd(datetime.date(2025 + k, 3, 14)))
                  for k in range(1, 8))
    assert base == pytest.approx(on_base, abs=0.02)

    calc = kez.BondVaRCalculator()
    m = Mismatches("issue bond")
    for c in (0.95, 0.99, 1.0):
        m.rel(f"10D {c}", "VaR", calc.calculateBondVaR(bond, kd(ref), "10D", c),
              max(0.0, model.linear_quantile(losses10, c)), 1e-9)
        config = kez.PortfolioVaRConfig()
        config.num_simulations, config.confidence_level = 10000, c
        m.rel(f"book 1D {c}", "VaR", kez.PortfolioBondVaRCalculator(config).calculatePortfolioVaR([bond], kd(ref), "1D"),
              max(0.0, model.linear_quantile(losses1, c)), 1e-9)
    m.check()
