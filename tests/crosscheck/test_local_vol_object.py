"""The local-volatility object against QuantLib: implied forward and dividend curves, and the
volatility of a Future object calibrated to Black-76 premiums.

Settings that make the two libraries coincide:

- Calendar without holidays (QuantLib's WeekendsOnly); value dates two business days after an
  expiry (WeekendsOnly().advance(expiry, 2, Days)).
- Flat continuously compounded risk-free rate; the library's curves built from dates and zero
  rates count ActualActual ISDA (their own day counter), and so do the peer's curves here.
- Implied curves: call and put premiums from QuantLib's blackFormula on the forward F with the
  discount D to the value date, so that C - P = D (F - K). The implied forward at each expiry is F;
  the implied dividend yield is q = r - ln(F / S) / T with T Business252 (weekdays / 252), floored at
  0, and its curve is QuantLib's ZeroCurve on the value dates (ActualActual ISDA, Linear, Continuous),
  compared at and between its pillars (before the first pillar the two hold the first rate by
  different rules).
- Future object: premiums from blackFormula on the forward curve's level at each expiry with the
  discount e^{-r T}, T = days / 365; the fitted surface at a quote is the peer's implied volatility
  there, and on a flat volatility it is the constant that QuantLib's LocalVolSurface gives on a
  flat Black volatility at any strike and time.
- Forex object built from premiums with their volatilities also given (Dupire): premiums from
  blackFormula at the expiry time T = days / 365 on both the forward and the discount e^{-rd T} (the
  basis on which the fit reads a quote), on the forward S e^{(rd - rf) T} when the points are
  implied from the two flat continuous curves (target 1), or spot + points / 10000 when the points
  are quoted (target 2); the volatilities are b . (x, T, x², T², xT, 1), x = ln(K / F), so the fit
  returns b, a rebuild with a zero shift returns the object's own fit, and a parallel shift of the
  volatilities moves the constant alone. Expiries fall on any weekday, so their value dates lie two
  to four days on and the delivery time differs from the expiry time.
- Equity and Future objects built from premiums with their volatilities also given (Dupire), the
  same rebuild rows: premiums from blackFormula at the expiry time on both the forward and the
  discount e^{-r T}, with T = days / 365 on the flat forward for a Future and T Business252
  (weekdays / 252) on the forward S e^{(r - q) T} for an Equity; the spot date is drawn one to five
  days after the reference date (adjusted to a weekday), so that the delivery time from it differs
  from the expiry time in calendar and in business days.
- Heston paths: a Heston object calibrated to Black-Scholes quotes at 20% within bounds that leave
  only the Black-Scholes corner (theta = v0 = 0.04, vol of vol ~ 0) simulates, with a fixed seed,
  terminal prices whose mean and variance are the Black-Scholes moments F and F^2 (e^{v T} - 1) of
  QuantLib's process (forward from its curves, variance from its BlackConstantVol), within four
  standard errors of the sample statistics.
"""
import math

import pytest

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches

CAL = ql.WeekendsOnly()
DC = ql.Actual365Fixed()
CURVE_DC = ql.ActualActual(ql.ActualActual.ISDA)


def serial(d):
    return d.serialNumber()


def value_date(d):
    return CAL.advance(d, 2, ql.Days)


def draw_reference(rng):
    ref = ql.Date(1, 1, 2024) + rng.randrange(0, 3000)
    return CAL.adjust(ref)


# From premiums, forwards reach 0.7 to 1.4 times the spot (130 at 91 days once raised): a forward
# above the spot grown at the risk-free rate floors the dividend yield at 0, so the carried forward
# is lower than the quotes' and their puts lie under its intrinsic value. No volatility reproduces
# those premiums; the calibration drops them (it once raised instead) and the curves stand.
@pytest.mark.parametrize("from_premiums, spread", [(False, 0.15), (True, 0.35)])
def test_implied_forward_and_dividend_curves(rng, from_premiums, spread):
    m = Mismatches("implied forward and dividend curves")
    b252 = ql.Business252(CAL)
    for _ in range(cases(40)):
        ref = draw_reference(rng)
        ql.Settings.instance().evaluationDate = ref
        spot = math.exp(rng.uniform(math.log(5), math.log(2000)))
        r = rng.uniform(-0.01, 0.08)
        rates = ql.FlatForward(ref, r, CURVE_DC, ql.Continuous)
        days = sorted(rng.sample(range(20, 1500), 3))
        expiries = [CAL.adjust(ref + d) for d in days]
        if len(set(value_date(e) for e in expiries)) < 3:
            continue
        types, strikes, premiums, vols, exp_serials, forwards = [], [], [], [], [], []
        for e in expiries:
            T = DC.yearFraction(ref, e)
            F = spot * math.exp(rng.uniform(-spread, spread))
            forwards.append(F)
            D = rates.discount(value_date(e))
            sigma = rng.uniform(0.1, 0.5)
            for z in (-0.8, -0.3, 0.0, 0.5, 0.9):
                K = F * math.exp(z * sigma * math.sqrt(T))
                for t, kind in ((0, ql.Option.Call), (1, ql.Option.Put)):
                    exp_serials.append(serial(e))
                    types.append(t)
                    strikes.append(K)
                    premiums.append(ql.blackFormula(kind, K, F, sigma * math.sqrt(T), D))
                    vols.append(sigma)
        # Yields by hand from the peer's day counts, then the peer's zero curve through them.
        pillars, yields = [], []
        for e, F in zip(expiries, forwards):
            T = b252.yearFraction(ref, e)
            yields.append(max(r - math.log(F / spot) / T, 0.0))
            pillars.append(value_date(e))
        peer = ql.ZeroCurve([ref] + pillars, [yields[0]] + yields, CURVE_DC, CAL, ql.Linear(), ql.Continuous)
        queries = list(expiries) + pillars
        for a, b in zip(pillars, pillars[1:]):
            queries.append(a + (b - a) // 2)
        case = dict(ref=str(ref), spot=spot, r=r, days=days)
        try:
            got = hooks.localVolImpliedCurves(serial(ref), spot, r, exp_serials, types, strikes, premiums,
                                              [] if from_premiums else vols, [serial(q) for q in queries])
        except Exception as error:  # noqa: BLE001 - every failure is a mismatch of the row
            m.error(case, "build", error)
            continue
        for e, F, i in zip(expiries, forwards, range(3)):
            m.rel(dict(case, expiry=str(e)), "forward", got[2 * i], F, 1e-11)
        for i, q in enumerate(queries):
            if q < pillars[0]:
                continue
            m.rel(dict(case, date=str(q)), "dividend discount factor", got[2 * i + 1], peer.discount(q), 1e-12)
    m.check()


def test_future_object_volatility_is_the_peer_implied_volatility(rng):
    m = Mismatches("Future local volatility")
    for n in range(cases(40)):
        ref = draw_reference(rng)
        ql.Settings.instance().evaluationDate = ref
        r = rng.uniform(-0.01, 0.08)
        level = math.exp(rng.uniform(math.log(5), math.log(2000)))
        flat = n % 2 == 0
        sigma = rng.uniform(0.08, 0.6)
        b = [rng.uniform(-0.1, 0.05), rng.uniform(-0.01, 0.03), rng.uniform(0.0, 0.3), rng.uniform(-0.005, 0.005),
             rng.uniform(-0.02, 0.02), rng.uniform(0.15, 0.35)]
        expiries = [CAL.adjust(ref + d) for d in sorted(rng.sample(range(30, 1100), 3))]
        fwd_dates = [ref + 10] + expiries + [expiries[-1] + 400]
        fwd_levels = [level * math.exp(rng.uniform(-0.1, 0.1)) for _ in fwd_dates]
        quotes = []
        for e in expiries:
            T = (e - ref) / 365.0
            F = None
            # The forward curve's level at the expiry: linear in days / 365 between its points.
            for (d0, f0), (d1, f1) in zip(zip(fwd_dates, fwd_levels), zip(fwd_dates[1:], fwd_levels[1:])):
                if d0 <= e <= d1:
                    F = f0 + (f1 - f0) * (e - d0) / (d1 - d0)
                    break
            for z in (-1.2, -0.6, -0.2, 0.3, 0.8, 1.3):
                K = F * math.exp(z * 0.25 * math.sqrt(T))
                x = math.log(K / F)
                vol = sigma if flat else b[0] * x + b[1] * T + b[2] * x * x + b[3] * T * T + b[4] * x * T + b[5]
                t = 1 if K < F else 0
                kind = ql.Option.Call if t == 0 else ql.Option.Put
                premium = ql.blackFormula(kind, K, F, vol * math.sqrt(T), math.exp(-r * T))
                quotes.append((e, t, K, premium, F, T))
        case = dict(ref=str(ref), r=r, level=level, flat=flat, sigma=sigma, b=b)
        try:
            got = hooks.localVolFuture(serial(ref), r, [serial(d) for d in fwd_dates], fwd_levels,
                                       [serial(q[0]) for q in quotes], [q[1] for q in quotes],
                                       [q[2] for q in quotes], [q[3] for q in quotes], [q[2] for q in quotes],
                                       [serial(q[0]) for q in quotes])
        except Exception as error:  # noqa: BLE001
            m.error(case, "build", error)
            continue
        if flat:
            surface = ql.LocalVolSurface(
                ql.BlackVolTermStructureHandle(ql.BlackConstantVol(ref, CAL, sigma, DC)),
                ql.YieldTermStructureHandle(ql.FlatForward(ref, r, DC, ql.Continuous)),
                ql.YieldTermStructureHandle(ql.FlatForward(ref, r, DC, ql.Continuous)), level)
        for (e, t, K, premium, F, T), vol in zip(quotes, got[22:]):
            kind = ql.Option.Call if t == 0 else ql.Option.Put
            peer = ql.blackFormulaImpliedStdDev(kind, K, F, premium, math.exp(-r * T), 0.0, 0.2 * math.sqrt(T),
                                                1e-14, 1000) / math.sqrt(T)
            m.abs(dict(case, expiry=str(e), K=K), "volatility", vol, peer, 1e-7)
            if flat:
                m.abs(dict(case, expiry=str(e), K=K), "local volatility", vol, surface.localVol(T, K), 1e-7)
    m.check()


def test_heston_paths_have_black_scholes_moments(rng):
    m = Mismatches("Heston path moments")
    for _ in range(cases(2)):
        ref = draw_reference(rng)
        ql.Settings.instance().evaluationDate = ref
        spot = math.exp(rng.uniform(math.log(5), math.log(2000)))
        r, q = rng.uniform(-0.01, 0.06), rng.uniform(0.0, 0.04)
        horizons = [0.5, 1.0, 2.0]
        paths = 4000
        case = dict(ref=str(ref), spot=spot, r=r, q=q)
        try:
            got = hooks.localVolHestonMoments(serial(ref), spot, r, q, horizons, 100, paths, rng.randrange(1, 2**31))
        except Exception as error:  # noqa: BLE001
            m.error(case, "build", error)
            continue
        sqrt_v0 = got[-1]
        vol = ql.BlackConstantVol(ref, CAL, sqrt_v0, DC)
        rates = ql.FlatForward(ref, r, DC, ql.Continuous)
        dividends = ql.FlatForward(ref, q, DC, ql.Continuous)
        for i, T in enumerate(horizons):
            d = ref + int(round(T * 365))
            t = DC.yearFraction(ref, d)
            F = spot * dividends.discount(t) / rates.discount(t)
            var = F * F * (math.exp(vol.blackVariance(t, spot)) - 1.0)
            n = 2 * paths
            # Antithetic pairs make the sample mean no worse than independent draws.
            m.abs(dict(case, T=T), "mean", got[2 * i], F, 4.0 * math.sqrt(var / n) + 1e-9 * F)
            kurt = math.exp(4 * vol.blackVariance(t, spot)) + 2 * math.exp(3 * vol.blackVariance(t, spot)) + \
                3 * math.exp(2 * vol.blackVariance(t, spot)) - 3
            m.abs(dict(case, T=T), "variance", got[2 * i + 1], var, 4.0 * var * math.sqrt((kurt - 1) / n) + 1e-9 * F * F)
    m.check()


def test_forex_rebuild_from_premiums_with_volatilities(rng):
    m = Mismatches("Forex local-volatility rebuild")
    for n in range(cases(12)):
        ref = draw_reference(rng)
        spot = rng.uniform(5.0, 9.0)
        rd, rf = rng.uniform(0.0, 0.06), rng.uniform(0.0, 0.06)
        points = spot * rng.uniform(-0.04, 0.04) * 1e4
        target = 1 + n % 2
        b = [rng.uniform(-0.05, 0.05), rng.uniform(-0.01, 0.03), rng.uniform(0.0, 0.4), rng.uniform(-0.005, 0.005),
             rng.uniform(-0.02, 0.02), rng.uniform(0.08, 0.3)]
        expiries = [CAL.adjust(ref + d) for d in sorted(rng.sample(range(40, 700), 3))]
        quotes = []
        for e in expiries:
            T = (e - ref) / 365.0
            F = spot * math.exp((rd - rf) * T) if target == 1 else spot + points / 1e4
            for z in (-1.2, -0.6, -0.2, 0.3, 0.8, 1.3):
                K = F * math.exp(z * 0.2 * math.sqrt(T))
                x = math.log(K / F)
                vol = b[0] * x + b[1] * T + b[2] * x * x + b[3] * T * T + b[4] * x * T + b[5]
                t = 1 if K < F else 0
                premium = ql.blackFormula(ql.Option.Put if t else ql.Option.Call, K, F, vol * math.sqrt(T),
                                          math.exp(-rd * T))
                quotes.append((e, t, K, premium, vol))
        shift = rng.uniform(-0.02, 0.02)
        case = dict(ref=str(ref), spot=spot, rd=rd, rf=rf, points=points, target=target, b=b, shift=shift)
        try:
            got = hooks.localVolForexBumps(serial(ref), spot, rd, rf, points, target, [serial(q[0]) for q in quotes],
                                           [q[1] for q in quotes], [q[2] for q in quotes], [q[3] for q in quotes],
                                           [q[4] for q in quotes], shift)
        except Exception as error:  # noqa: BLE001
            m.error(case, "build", error)
            continue
        # Quoted points read the volatilities back by bisection to 1e-5; implied points by Newton to 1e-10.
        fit_tol = 1e-7 if target == 1 else 3e-5
        for i in range(6):
            m.abs(case, f"fitted b{i}", got[i], b[i], fit_tol)
            m.abs(case, f"zero-shift rebuild b{i}", got[6 + i], got[i], 1e-9)
            m.abs(case, f"shifted rebuild b{i}", got[12 + i], b[i] + (shift if i == 5 else 0.0), fit_tol)
    m.check()


@pytest.mark.parametrize("asset_class", [2, 3], ids=["equity", "future"])
def test_equity_and_future_rebuild_from_premiums_with_volatilities(rng, asset_class):
    m = Mismatches("Equity and Future local-volatility rebuild")
    b252 = ql.Business252(CAL)
    for _ in range(cases(12)):
        ref = draw_reference(rng)
        spot_date = CAL.adjust(ref + rng.randrange(1, 6))
        spot = rng.uniform(20.0, 200.0)
        r, q = rng.uniform(-0.01, 0.06), rng.uniform(0.0, 0.04)
        b = [rng.uniform(-0.05, 0.05), rng.uniform(-0.01, 0.03), rng.uniform(0.0, 0.4), rng.uniform(-0.005, 0.005),
             rng.uniform(-0.02, 0.02), rng.uniform(0.08, 0.3)]
        expiries = [CAL.adjust(ref + d) for d in sorted(rng.sample(range(40, 700), 3))]
        quotes = []
        for e in expiries:
            if asset_class == 2:
                T = b252.yearFraction(ref, e)
                F = spot * math.exp((r - q) * T)
            else:
                T, F = (e - ref) / 365.0, spot
            for z in (-1.2, -0.6, -0.2, 0.3, 0.8, 1.3):
                K = F * math.exp(z * 0.2 * math.sqrt(T))
                x = math.log(K / F)
                vol = b[0] * x + b[1] * T + b[2] * x * x + b[3] * T * T + b[4] * x * T + b[5]
                t = 1 if K < F else 0
                premium = ql.blackFormula(ql.Option.Put if t else ql.Option.Call, K, F, vol * math.sqrt(T),
                                          math.exp(-r * T))
                quotes.append((e, t, K, premium, vol))
        shift = rng.uniform(-0.02, 0.02)
        case = dict(ref=str(ref), spot_date=str(spot_date), spot=spot, r=r, q=q, b=b, shift=shift)
        try:
            got = hooks.localVolEquityFutureBumps(serial(ref), asset_class, spot, r, q, serial(spot_date),
                                                  [serial(x[0]) for x in quotes], [x[1] for x in quotes],
                                                  [x[2] for x in quotes], [x[3] for x in quotes],
                                                  [x[4] for x in quotes], shift)
        except Exception as error:  # noqa: BLE001
            m.error(case, "build", error)
            continue
        # Equity reads the volatilities back by Newton to 1e-10, Future by bisection to 1e-4 of a price.
        fit_tol = 1e-7 if asset_class == 2 else 3e-5
        for i in range(6):
            m.abs(case, f"fitted b{i}", got[i], b[i], fit_tol)
            m.abs(case, f"zero-shift rebuild b{i}", got[6 + i], got[i], 1e-9)
            m.abs(case, f"shifted rebuild b{i}", got[12 + i], b[i] + (shift if i == 5 else 0.0), fit_tol)
    m.check()
