"""Portfolio bond VaR against the empirical quantile of the same scenario P&L, with every bond
repriced by QuantLib's FixedRateBond.

Where they coincide: the bonds are the short form of MFixedRateBond (calendar without centres,
unadjusted coupon dates rolled backward from maturity, face 100) and QuantLib's FixedRateBond on the
same schedule under ActualActual(ISMA), settled on the valuation date strictly between two coupon
dates (no flow falls on it), priced by DiscountingBondEngine. A short position (negative quantity)
counts its price negatively. Losses are measured from the bonds' values on their unshocked scenario
curves; the VaR is the order statistic at (n - 1) c interpolated linearly, floored at 0.

Default model: scenario k of a bond is the curve that BondVaRCalculator.generateYieldCurveScenarioPublic
gives for its valuation curve and index k (the portfolio's default configuration completes to the
same three-component model, and every bond takes the draws of index k); QuantLib discounts on a
DiscountCurve through that curve's discount factors at the bond's cash-flow dates.

Level-only model set from Python: one component with the loading 0.4 at every key tenor moves the
simple Act360 rate of a flat continuous base curve at r by the same 0.4 vol z_k sqrt(days / 365) at
every date, z_k the first normal of a Mersenne twister seeded k + 1 (test_bond_var_pca): the scenario
factor at a date d days out is 1 / (1 / DF + s d / 360) on the base curve's own factor DF there
(pca_model.py, which calls nothing of the library). QuantLib prices on those curves' discount
factors, the unshocked curve being the shift 0, which is the base curve.
"""
import datetime
import math

import numpy as np
import pytest
import QuantLib as ql

import kez
import pca_model as model
from conftest import cases
from test_bond_var_pca import _first_normal
from test_fixed_rate_bonds_against_quantlib import peer_bond
from xcheck import add_months, kd, qd


def _close(x):
    return pytest.approx(x, rel=1e-9, abs=1e-9)


def _quantile(losses, c):
    xs = sorted(losses)
    if not xs:
        return 0.0
    p = (len(xs) - 1) * c
    j = int(math.floor(p))
    q = xs[-1] if j >= len(xs) - 1 else (1 - (p - j)) * xs[j] + (p - j) * xs[j + 1]
    return max(0.0, q)


def _flat_continuous(s, rate):
    pillars = [kd(add_months(s, 12 * j)) for j in range(1, 32)]
    return kez.MYieldCurve(kd(s), str(pillars).replace("'", '"'), str([rate] * len(pillars)), 366, 1, 2)


def _bond_case(rng, s):
    # A maturity day of month after the valuation date's keeps every coupon date off it.
    freq, years = rng.choice([1, 2, 4]), rng.randint(1, 12)
    maturity = add_months(s, 12 * years) + datetime.timedelta(days=rng.randint(1, 20))
    return dict(settlement=s, maturity=maturity, issue=add_months(maturity, -12 * (years + 1)), freq=freq,
                coupon=round(rng.uniform(0.0, 0.07), 4), sign=rng.choice([1, 1, -1]))


def _adapter(case, curve):
    bond = kez.MFixedRateBond(kez.MCalendar(), kd(case["settlement"]), kd(case["maturity"]), case["freq"],
                              case["coupon"], 1)
    adapter = kez.BondAdapter(bond, "B" + str(id(case)))
    adapter.setValuationCurve(curve)
    if case["sign"] < 0:
        adapter.setBondQuantityForMetrics(-10.0)
    return adapter


def _peer_price(bond, s, discount):
    flows = sorted({cf.date() for cf in bond.cashflows() if cf.date() > qd(s)})
    curve = ql.DiscountCurve([qd(s)] + flows, [1.0] + [discount(f) for f in flows], ql.Actual365Fixed())
    bond.setPricingEngine(ql.DiscountingBondEngine(ql.YieldTermStructureHandle(curve)))
    return bond.dirtyPrice()


def _horizon(s, text):
    return add_months(s, 1) if text == "1M" else s + datetime.timedelta(days=int(text[:-1]))


def _kez_discount(handle):
    scenario = kez.MYieldCurve(handle)
    return lambda d: scenario.DiscountFactor(kd(datetime.date(d.year(), d.month(), d.dayOfMonth())))


def test_default_model_var_is_the_quantile_of_quantlib_repriced_scenarios(rng):
    for _ in range(cases(3)):
        s = datetime.date(rng.randint(2024, 2030), rng.randint(1, 12), rng.randint(1, 8))
        ql.Settings.instance().evaluationDate = qd(s)
        curves = [_flat_continuous(s, rng.uniform(0.005, 0.06)) for _ in range(2)]
        bonds = [_bond_case(rng, s) for _ in range(rng.randint(2, 4))]
        on = [rng.randrange(2) for _ in bonds]
        horizon, c, n = rng.choice(["1D", "10D", "1M"]), rng.choice([0.9, 0.95, 0.99]), 250

        config = kez.PortfolioVaRConfig()
        config.num_simulations, config.confidence_level, config.horizons = n, c, [horizon]
        calc = kez.PortfolioBondVaRCalculator(config)
        got = calc.calculatePortfolioVaR([_adapter(b, curves[j]) for b, j in zip(bonds, on)], kd(s), horizon)

        generator = kez.BondVaRCalculator()
        peers = [peer_bond(b, "icma")[0] for b in bonds]
        base = sum(b["sign"] * _peer_price(p, s, _kez_discount(calc.unshockedScenarioCurve(curves[j].getHandler())))
                   for b, p, j in zip(bonds, peers, on))
        h = kd(_horizon(s, horizon))
        losses = []
        for k in range(n):
            scenario = {j: generator.generateYieldCurveScenarioPublic(curves[j].getHandler(), kd(s), h, k)
                        for j in set(on)}
            value = sum(b["sign"] * _peer_price(p, s, _kez_discount(scenario[j])) for b, p, j in zip(bonds, peers, on))
            losses.append(base - value)
        case = dict(s=s, bonds=bonds, on=on, horizon=horizon, c=c)
        assert got == _close(_quantile(losses, c)), case


def _sloped_continuous(s, level, slope):
    pillars = [kd(add_months(s, 12 * j)) for j in range(1, 41)]
    rates = [level + slope * j for j in range(1, 41)]
    return kez.MYieldCurve(kd(s), str(pillars).replace("'", '"'), str(rates), 366, 1, 2)


def test_bonds_on_curves_of_their_own_past_the_last_key_tenor_match_quantlib(rng):
    # Each bond on a sloped curve of its own (no two share a scenario curve), lives of up to 36 years
    # so that flows fall past the 30-year key tenor, where the scenario curve is flat.
    for _ in range(cases(3)):
        s = datetime.date(rng.randint(2024, 2030), rng.randint(1, 12), rng.randint(1, 8))
        ql.Settings.instance().evaluationDate = qd(s)
        bonds = []
        for _ in range(rng.randint(2, 4)):
            b = _bond_case(rng, s)
            years = rng.choice([2, 17, 31, 35])
            b["maturity"] = add_months(s, 12 * years) + datetime.timedelta(days=rng.randint(1, 20))
            b["issue"] = add_months(b["maturity"], -12 * (years + 1))
            bonds.append(b)
        curves = [_sloped_continuous(s, rng.uniform(0.0, 0.05), rng.uniform(-0.0005, 0.001)) for _ in bonds]
        horizon, c, n = rng.choice(["1D", "10D", "1M"]), rng.choice([0.9, 0.95, 0.99]), 200

        config = kez.PortfolioVaRConfig()
        config.num_simulations, config.confidence_level, config.horizons = n, c, [horizon]
        calc = kez.PortfolioBondVaRCalculator(config)
        got = calc.calculatePortfolioVaR([_adapter(b, curve) for b, curve in zip(bonds, curves)], kd(s), horizon)

        generator = kez.BondVaRCalculator()
        peers = [peer_bond(b, "icma")[0] for b in bonds]
        base = sum(b["sign"] * _peer_price(p, s, _kez_discount(calc.unshockedScenarioCurve(curve.getHandler())))
                   for b, p, curve in zip(bonds, peers, curves))
        h = kd(_horizon(s, horizon))
        losses = []
        for k in range(n):
            value = sum(b["sign"] * _peer_price(p, s, _kez_discount(
                generator.generateYieldCurveScenarioPublic(curve.getHandler(), kd(s), h, k)))
                for b, p, curve in zip(bonds, peers, curves))
            losses.append(base - value)
        assert got == _close(_quantile(losses, c)), dict(s=s, bonds=bonds, horizon=horizon, c=c)


def test_level_only_model_set_from_python_matches_flat_quantlib_curves(rng):
    for _ in range(cases(3)):
        s = datetime.date(rng.randint(2024, 2030), rng.randint(1, 12), rng.randint(1, 8))
        ql.Settings.instance().evaluationDate = qd(s)
        r, vol = rng.uniform(0.005, 0.06), rng.uniform(0.003, 0.02)
        bonds = [_bond_case(rng, s) for _ in range(rng.randint(2, 4))]
        horizon, c, n = rng.choice(["1D", "10D", "1M"]), rng.choice([0.9, 0.95, 0.99]), 400

        config = kez.PortfolioVaRConfig()
        config.num_components = 1
        config.key_tenors = [0.25, 1.0, 5.0, 10.0, 30.0]
        config.pc_vectors = [[0.4] * 5]
        config.pc_volatilities = [vol]
        config.num_simulations, config.confidence_level = n, c
        curve = _flat_continuous(s, r)
        got = kez.PortfolioBondVaRCalculator(config).calculatePortfolioVaR(
            [_adapter(b, curve) for b in bonds], kd(s), horizon)

        peers = [peer_bond(b, "icma")[0] for b in bonds]
        days = (_horizon(s, horizon) - s).days
        base_curve = ql.FlatForward(qd(s), r, ql.ActualActual(ql.ActualActual.ISDA), ql.Continuous)
        pillars = model.pillar_dates(s, config.key_tenors)
        scenario = model.ShockedDiscount(s, pillars)
        zero = np.zeros(len(pillars))

        def value(shift):
            def discount(d):
                return scenario.factors(zero + shift, [datetime.date(d.year(), d.month(), d.dayOfMonth())],
                                        lambda x: base_curve.discount(qd(x)))[0, 0]
            return sum(b["sign"] * _peer_price(p, s, discount) for b, p in zip(bonds, peers))

        base = value(0.0)
        losses = [base - value(0.4 * vol * _first_normal(k + 1) * math.sqrt(days / 365.0)) for k in range(n)]
        assert got == _close(_quantile(losses, c)), dict(s=s, r=r, vol=vol, bonds=bonds, horizon=horizon, c=c)
