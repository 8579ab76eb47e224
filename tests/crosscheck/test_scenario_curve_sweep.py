"""Seeded sweep of PCA scenario curves over random base curves (flat, rising, inverted and humped
shapes, dense and sparse pillar sets, negative, low and high rates from -1 % to 12 %), continuous zero
curves on ActAct pillars, so their own conventions are not the scenario curves' simple Act/360.

Rules checked: the unshocked scenario curve is the base curve at every date of a grid (pillars, dates
between key tenors, past the last); scenario i at a horizon is the numpy model of pca_model.py
(ShockedDiscount on the base curve's own factors, the shocks of model.shocks) at every date of the
grid; a random swap (any maturity, also between key tenors) and a random bond are worth their base
value on the unshocked curve to 1e-10 relative, and a swap's EE one day out is at least its positive
base value less its Monte Carlo error.
"""
import datetime
import json
import os
import random

import numpy as np
import pytest
import QuantLib as ql

import kez
import pca_model as model
from xcheck import kd, qd

SEED = 20261229
SHAPES = ["flat", "rising", "inverted", "humped"]


def _curve(rng, ref):
    shape = rng.choice(SHAPES)
    level = rng.choice([-0.01, -0.003, 0.002, 0.004, 0.02, 0.05, 0.12]) + rng.uniform(-0.001, 0.001)
    years = rng.choice([list(range(1, 41)), [1, 3, 7, 15, 40], [2, 5, 10, 20, 30, 50]])
    dates, rates = [], []
    for y in years:
        t = float(y)
        r = {"flat": level, "rising": level + 0.0008 * t, "inverted": level + 0.02 * np.exp(-t / 4),
             "humped": level + 0.01 * t * np.exp(-t / 5) / 2}[shape]
        dates.append(kd(datetime.date(ref.year + y, ref.month, min(ref.day, 28))))
        rates.append(float(r))
    return kez.MYieldCurve(kd(ref), json.dumps(dates), json.dumps(rates), 366, 1, 2), (shape, level, years)


def _cases(count):
    rng = random.Random(SEED)
    out = []
    for _ in range(count):
        ref = datetime.date(2025, 1, 1) + datetime.timedelta(days=rng.randrange(0, 3 * 365))
        curve, desc = _curve(rng, ref)
        out.append((ref, curve, desc, rng.randrange(1, 5000), rng.choice([1, 10, 91, 365, 1800])))
    return out


CASES = _cases(12)


@pytest.mark.parametrize("ref,curve,desc,index,days", CASES)
def test_scenario_curve_is_the_base_moved_by_the_model_shock(ref, curve, desc, index, days):
    grid = model.pillar_dates(ref) + [ref + datetime.timedelta(days=k) for k in range(0, 45 * 365, 61)]
    unshocked = kez.MYieldCurve(kez.PortfolioBondVaRCalculator().unshockedScenarioCurve(curve.getHandler()))
    horizon = ref + datetime.timedelta(days=days)
    shocked = kez.MYieldCurve(kez.BondVaRCalculator().generateYieldCurveScenarioPublic(
        curve.getHandler(), kd(ref), kd(horizon), index))
    shocks = model.shocks(index + 1, days)[index]
    want = model.ShockedDiscount(ref, model.pillar_dates(ref)).factors(
        shocks, grid, lambda d: curve.DiscountFactor(kd(d)))[0]
    for d, w in zip(grid, want):
        base = curve.DiscountFactor(kd(d))
        assert unshocked.DiscountFactor(kd(d)) == pytest.approx(base, rel=1e-13), (desc, d)
        assert shocked.DiscountFactor(kd(d)) == pytest.approx(w, rel=1e-12), (desc, d, index, days)


def _swap_curve(rng, ref):
    """A bootstrapped curve from deposits and par swaps of a random shape and level (swaps price on
    swap curves only)."""
    shape = rng.choice(SHAPES)
    level = rng.choice([-0.008, -0.002, 0.002, 0.005, 0.02, 0.05, 0.11]) + rng.uniform(-0.001, 0.001)
    tenors = rng.choice([["1Y", "2Y", "3Y", "5Y", "7Y", "10Y", "15Y", "20Y", "30Y"], ["2Y", "5Y", "10Y", "30Y"],
                         ["1Y", "3Y", "4Y", "6Y", "8Y", "12Y", "25Y", "30Y"]])
    years = [float(t[:-1]) for t in tenors]
    shaped = {"flat": lambda t: level, "rising": lambda t: level + 0.0008 * t,
              "inverted": lambda t: level + 0.02 * np.exp(-t / 4),
              "humped": lambda t: level + 0.01 * t * np.exp(-t / 5) / 2}[shape]

    def quote(t):
        return min(shaped(t), 0.12)
    cal = kez.MCalendar()
    qs = kez.MCalibrationSet()
    qs.addData(kez.MDiroCurveData(2, 0, kd(ref), json.dumps(["3M", "6M"]),
                                  json.dumps([float(quote(0.25)), float(quote(0.5))]), "", "", cal.getHandler()))
    qs.addData(kez.MVanillaSwapCurveData(2, kd(ref), kd(ref + datetime.timedelta(days=2)), json.dumps(tenors),
                                         json.dumps([1] * len(tenors)), json.dumps([float(quote(t)) for t in years]),
                                         0, 0, "", "", cal.getHandler(), 2, False, 0))
    qs.addEnd()
    return kez.MSwapCurve(kd(ref), qs, 1, 2, 1), cal, (shape, level, tenors)


def _swaps(count):
    rng = random.Random(SEED + 1)
    out = []
    for _ in range(count):
        ref = datetime.date(2025, 1, 1) + datetime.timedelta(days=rng.randrange(0, 3 * 365))
        curve, cal, desc = _swap_curve(rng, ref)
        months = rng.randrange(6, 30 * 12)
        out.append((ref, curve, cal, desc, f"{months}M", rng.choice([-1, 1]), rng.uniform(-0.004, 0.004)))
    return out


@pytest.mark.parametrize("ref,curve,cal,desc,tenor,direction,offset", _swaps(10))
def test_swap_zero_shock_is_the_base_value_and_ee_one_day_bounds_it(ref, curve, cal, desc, tenor, direction, offset):
    start = kd(ref + datetime.timedelta(days=2))
    probe = kez.MVanillaSwap(kd(ref), start, tenor, direction, kez.MRateConvention("ESTR"), 0.02, 1e7,
                             curve, curve, curve, cal)
    sw = kez.MVanillaSwap(kd(ref), start, tenor, direction, kez.MRateConvention("ESTR"),
                          probe.MarketParRate() + offset, 1e7, curve, curve, curve, cal)
    ad = kez.CreateVanillaSwapAdapter(sw)
    flat = kez.PortfolioBondVaRCalculator().unshockedScenarioCurve(curve.getHandler())
    base = ad.calculatePriceWithCurve(curve.getHandler())
    assert ad.calculatePriceWithCurve(flat) == pytest.approx(base, rel=1e-10, abs=1e-6), (desc, tenor)
    if base > 0:
        ee = kez.SwapPFECalculator().calculateSwapEE(ad, kd(ref), "1D")
        # E[max(V, 0)] >= max(E[V], 0) for zero-mean shocks; one day of shocks moves the mean by far
        # less than 0.05 % of the notional.
        assert ee >= base - 5e-4 * 1e7, (desc, tenor, ee, base)


def _figures(call):
    try:
        return call()
    except Exception as e:  # the same failure by every route, named alike
        return ("raised", str(e))


@pytest.mark.parametrize("ref,curve,cal,desc,tenor,direction,offset", _swaps(10)[3:5])
def test_swap_exposure_of_one_simulation_is_each_calls_on_any_worker_count(ref, curve, cal, desc, tenor, direction,
                                                                           offset):
    # EE, PFE and VaR of a horizon from one call, and the adapter's VaR/ES records, are the separate
    # calls' figures to the bit on one thread and on 1, 3 and 8 workers.
    start = kd(ref + datetime.timedelta(days=2))
    sw = kez.MVanillaSwap(kd(ref), start, tenor, direction, kez.MRateConvention("ESTR"), 0.02 + offset, 1e7,
                          curve, curve, curve, cal)
    ad = kez.CreateVanillaSwapAdapter(sw)
    config = kez.SwapPFEConfig()
    horizons = ["1M", "1Y"]
    config.num_simulations = 31
    calc = kez.SwapPFECalculator(config)
    configured = ["1M", "3M", "6M", "1Y"]  # the adapter's records, at the configured horizons
    saved = {k: os.environ.get(k) for k in ("KEZ_RUNMODE", "KEZ_NUM_THREADS")}
    try:
        os.environ["KEZ_RUNMODE"] = "CPU"
        single = {h: _figures(lambda: {"EE": calc.calculateSwapEE(ad, kd(ref), h),
                                       "PFE": calc.calculateSwapPFE(ad, kd(ref), h),
                                       "VaR": calc.calculateSwapVaR(ad, kd(ref), h)}) for h in horizons}
        es = {h: _figures(lambda: calc.calculateSwapES(ad, kd(ref), h)) for h in configured}
        var = {h: single[h]["VaR"] if h in single and isinstance(single[h], dict)
               else _figures(lambda: calc.calculateSwapVaR(ad, kd(ref), h)) for h in configured}
        del os.environ["KEZ_RUNMODE"]
        for workers in ("1", "3", "8"):
            os.environ["KEZ_NUM_THREADS"] = workers
            for h in horizons:
                assert _figures(lambda: dict(calc.calculateSwapExposure(ad, kd(ref), h))) == single[h], (desc, tenor, h)
            ad.setPFECalculator(calc)
            risk = ad.calculateRiskMetrics()
            for metric, want in ((kez.Metric_VAR, var), (kez.Metric_ES, es)):
                for r in risk:
                    if r.metric_ == metric and not isinstance(want[r.bucket_spec.bucket_value], tuple):
                        assert r.value == want[r.bucket_spec.bucket_value], (desc, tenor, workers, r.metric_)
    finally:
        for k, v in saved.items():
            if v is None:
                os.environ.pop(k, None)
            else:
                os.environ[k] = v


@pytest.mark.parametrize("ref,curve,desc,index,days", CASES[:8])
def test_bond_zero_shock_is_the_base_value(ref, curve, desc, index, days):
    rng = random.Random(index)
    maturity = ref + datetime.timedelta(days=rng.randrange(200, 25 * 365))
    bond = kez.BondAdapter(kez.MFixedRateBond(kez.MCalendar(), kd(ref), kd(maturity), rng.choice([1, 2]),
                                              rng.uniform(0.0, 0.08), 1), "S")
    bond.setValuationCurve(curve)
    calc = kez.BondVaRCalculator()
    flat = kez.PortfolioBondVaRCalculator().unshockedScenarioCurve(curve.getHandler())
    base = calc.calculateBondValuePublic(bond, curve.getHandler(), kd(ref))
    assert calc.calculateBondValuePublic(bond, flat, kd(ref)) == pytest.approx(base, rel=1e-10), (desc, maturity)


def _peer_dirty(case, s, discount):
    """QuantLib's dirty price per 100 of a bond case on the discount function given (Python dates)."""
    from test_fixed_rate_bonds_against_quantlib import peer_bond
    bond = peer_bond(case, "icma")[0]
    flows = sorted({cf.date() for cf in bond.cashflows() if cf.date() > qd(s)})
    dates = [datetime.date(f.year(), f.month(), f.dayOfMonth()) for f in flows]
    curve = ql.DiscountCurve([qd(s)] + flows, [1.0] + [float(discount(d)) for d in dates], ql.Actual365Fixed())
    bond.setPricingEngine(ql.DiscountingBondEngine(ql.YieldTermStructureHandle(curve)))
    return bond.dirtyPrice()


@pytest.mark.parametrize("ref,curve,desc,index,days", CASES[:6])
def test_bond_book_var_on_random_curves_is_the_quantile_of_the_model(ref, curve, desc, index, days):
    """A book of two to four bonds, long and short, on one random base curve (negative and high rates
    among them): its VaR is the quantile of the book's losses on the model's scenario curves (the base
    curve's own factors moved by the shocks), every bond repriced by QuantLib."""
    from test_portfolio_bond_var import _adapter, _bond_case, _quantile
    rng = random.Random(index)
    ql.Settings.instance().evaluationDate = qd(ref)
    bonds = [_bond_case(rng, ref) for _ in range(rng.randint(2, 4))]
    horizon, c, n = rng.choice([("1D", 1), ("10D", 10)]), rng.choice([0.95, 0.99]), 200
    config = kez.PortfolioVaRConfig()
    config.num_simulations, config.confidence_level, config.horizons = n, c, [horizon[0]]
    got = kez.PortfolioBondVaRCalculator(config).calculatePortfolioVaR([_adapter(b, curve) for b in bonds], kd(ref),
                                                                        horizon[0])

    shifted = model.ShockedDiscount(ref, model.pillar_dates(ref))
    shocks = np.vstack([np.zeros(7), model.shocks(n, horizon[1])])

    def base(d):
        return curve.DiscountFactor(kd(d))
    values = []
    for row in shocks:
        values.append(sum(b["sign"] * _peer_dirty(b, ref, lambda d: shifted.factors(row, [d], base)[0, 0])
                          for b in bonds))
    losses = [values[0] - v for v in values[1:]]
    assert got == pytest.approx(_quantile(losses, c), rel=1e-9, abs=1e-9), (desc, bonds, horizon, c)


def _xccy(rng, ref):
    """A USD fixed against CNY floating cross-currency swap on two random base curves, of a maturity
    anywhere up to 15 years (also between the key tenors), either direction, with its notional N."""
    cal = kez.MCalendar()
    usd, _ = _curve(rng, ref)
    cny, _ = _curve(rng, ref)
    points = kez.MFXForwardPointsCurve(kd(ref), '["1M","1Y","5Y"]', json.dumps([rng.uniform(-150, 50),
                                       rng.uniform(-1500, 500), rng.uniform(-6000, 2000)]), 7.1, 2,
                                       cal.getHandler(), "USD/CNY")
    months = rng.randrange(7, 15 * 12)
    end = ref + datetime.timedelta(days=int(months * 30.4))
    base = kez.MCurrencySwapLeg(rng.uniform(0.0, 0.06), "SOFR", usd.getHandler(), cal.getHandler(), 4)
    term = kez.MCurrencySwapLeg("SHIBOR3M", cny.getHandler(), cny.getHandler(), cal.getHandler())
    start = ref + datetime.timedelta(days=1)
    swap = kez.MXCurrencySwap(kd(ref), kd(start), kd(end), 1e6, base, term, rng.choice([-1, 1]), 7.1, points,
                              True, True)
    swap._keep = (cal, usd, cny, points, base, term)
    return swap, months


@pytest.mark.parametrize("seed", range(8))
def test_xccy_ee_one_day_is_about_its_positive_value(seed):
    """EE one day out of an unaged cross-currency swap is at least its positive value (Jensen, the shocks
    and the FX draws having mean zero) less the Monte Carlo error, and above it by no more than the
    option value of one day's moves (10 % FX volatility: a 0.5 % one-day standard deviation of the FX
    notional, of which E[max(V, 0)] - max(E V, 0) is at most sigma / sqrt(2 pi))."""
    rng = random.Random(SEED + 100 + seed)
    ref = datetime.date(2025, 1, 6) + datetime.timedelta(days=7 * rng.randrange(0, 150))
    swap, months = _xccy(rng, ref)
    npv = swap.NPV(True)
    ee = kez.XCCYPFECalculator().calculateXCCYEE(kez.CreateXCurrencySwapAdapter(swap), kd(ref), "1D")
    fx_notional = 1e6 * 7.1
    assert ee >= max(npv, 0.0) - 5e-4 * fx_notional, (months, npv, ee)
    assert ee <= max(npv, 0.0) + 0.004 * fx_notional, (months, npv, ee)
