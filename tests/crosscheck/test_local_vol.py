"""Dupire local-volatility models against QuantLib's Black formulas and local-volatility surface.

The library's Dupire kind fits a volatility quadratic in x = ln(K/F) and T,
  sigma(K, T) = b0 x + b1 T + b2 x^2 + b3 T^2 + b4 x T + b5,
to the implied volatilities of its quotes and then uses it as the Black-Scholes volatility of a
strike and a time. Where it meets QuantLib:

- Implied volatilities: premiums made by QuantLib's blackFormula on the quote's forward with the
  discount e^{-rT} (the same price as the library's spot form for equities with F = S e^{(r-q)T},
  the Black-76 form for futures, and the forward form for FX quotes with quoted forwards). The
  library's implied volatilities, read back through the fitted surface at each quote, equal
  QuantLib's blackFormulaImpliedStdDev / sqrt(T), and the six coefficients come back.
- Quote repricing with given coefficients equals blackFormula at the surface's volatility.
- A flat implied volatility: the fitted surface is that constant, which is also what QuantLib's
  Dupire LocalVolSurface gives on a flat Black variance surface at any strike and time.

Volatilities stay in (0.03, 0.75) (the fit keeps only (0, 0.8)), strikes within two standard
deviations of the forward, times 0.1 to 3 years, so that vega is large enough for the implied
volatility tolerance (prices to 1e-10) to give volatilities to about 1e-8.
"""
import math

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches

EQUITY, FOREX, FUTURE = 2, 1, 3


def surface(b, x, T):
    return b[0] * x + b[1] * T + b[2] * x * x + b[3] * T * T + b[4] * x * T + b[5]


def draw_coefficients(rng):
    return [rng.uniform(-0.2, 0.1), rng.uniform(-0.02, 0.05), rng.uniform(0.0, 0.5), rng.uniform(-0.01, 0.01),
            rng.uniform(-0.05, 0.05), rng.uniform(0.1, 0.4)]


def draw_market(rng, asset_class):
    """Spot, rates, the forward of each maturity and the quotes (T, K, type, F, r, q)."""
    spot = math.exp(rng.uniform(math.log(0.5), math.log(2000)))
    r, q = rng.uniform(-0.01, 0.08), rng.uniform(-0.01, 0.06)
    if asset_class == FUTURE:
        q = 0.0
    maturities = sorted(rng.sample([0.1, 0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0], 3))
    forwards = {}
    for T in maturities:
        if asset_class == EQUITY or asset_class == FOREX and rng.random() < 0.3:
            forwards[T] = spot * math.exp((r - q) * T)
        else:
            forwards[T] = spot * math.exp(rng.uniform(-0.1, 0.1))
    return spot, r, q, maturities, forwards


def quotes(rng, b, maturities, forwards):
    out = []
    for T in maturities:
        F = forwards[T]
        for _ in range(4):
            for _ in range(50):
                K = F * math.exp(rng.uniform(-1.5, 1.5) * 0.3 * math.sqrt(T))
                vol = surface(b, math.log(K / F), T)
                # Within two standard deviations at the quote's own volatility: deeper in, the time
                # value vanishes under the premium's rounding and no volatility is defined.
                if 0.03 < vol < 0.75 and abs(math.log(K / F)) <= 2 * vol * math.sqrt(T):
                    out.append((T, K, rng.randrange(2), F, vol))
                    break
    return out


def black(type_, K, F, vol, T, r):
    kind = ql.Option.Call if type_ == 0 else ql.Option.Put
    return ql.blackFormula(kind, K, F, vol * math.sqrt(T), math.exp(-r * T))


def test_fitted_surface_reproduces_the_peer_implied_volatilities(rng):
    m = Mismatches("Dupire implied volatilities")
    for n in range(cases(60)):
        asset_class = (EQUITY, FUTURE, FOREX)[n % 3]
        b = draw_coefficients(rng)
        spot, r, q, maturities, forwards = draw_market(rng, asset_class)
        qs = quotes(rng, b, maturities, forwards)
        if len(qs) < 8:
            continue
        premiums = [black(t, K, F, vol, T, r) for T, K, t, F, vol in qs]
        quoted = asset_class != EQUITY
        result = hooks.dupireFit(asset_class, 2, spot, [F for _, _, _, F, _ in qs] if quoted else [],
                                 [T for T, *_ in qs], [K for _, K, *_ in qs], [t for _, _, t, _, _ in qs], premiums,
                                 [r] * len(qs), [q] * len(qs), [K for _, K, *_ in qs], [T for T, *_ in qs])
        case = dict(asset_class=asset_class, b=b, spot=spot, r=r, q=q, maturities=maturities)
        # The coefficients are defined only when every maturity kept quotes at three strikes or more
        # (otherwise T, T^2 and 1, or x and x T, are collinear); the volatilities are checked always.
        per_maturity = [sum(1 for q_ in qs if q_[0] == T) for T in maturities]
        if min(per_maturity) >= 3:
            for i in range(6):
                m.abs(case, f"b{i}", result[i], b[i], 2e-6)
        for (T, K, t, F, vol), got, premium in zip(qs, result[22:], premiums):
            kind = ql.Option.Call if t == 0 else ql.Option.Put
            peer = ql.blackFormulaImpliedStdDev(kind, K, F, premium, math.exp(-r * T), 0.0, vol * math.sqrt(T),
                                                1e-14, 1000) / math.sqrt(T)
            m.abs(dict(case, T=T, K=K, put=t), "volatility", got, peer, 1e-7)
    m.check()


def test_premiums_no_volatility_reproduces_are_dropped(rng):
    """Quotes whose premium lies under the discounted intrinsic value of the forward, or at or above
    what an infinite volatility gives (the discounted forward of a call, strike of a put), imply no
    volatility: the fit drops them as it drops volatilities outside (0, 0.8) and recovers the
    coefficients from the others, in all three asset classes. One such quote once ended the
    calibration with "Function has same signs at ends of interval"."""
    m = Mismatches("Dupire with premiums out of reach")
    for n in range(cases(45)):
        asset_class = (EQUITY, FUTURE, FOREX)[n % 3]
        b = draw_coefficients(rng)
        spot, r, q, maturities, forwards = draw_market(rng, asset_class)
        qs = quotes(rng, b, maturities, forwards)
        premiums = [black(t, K, F, vol, T, r) for T, K, t, F, vol in qs]
        bad = []
        for _ in range(rng.randrange(1, 4)):
            T = rng.choice(maturities)
            F, D = forwards[T], math.exp(-r * T)
            K = F * math.exp(rng.uniform(-0.4, 0.4))
            t = rng.randrange(2)
            if rng.random() < 0.6:
                intrinsic = D * max(F - K, 0.0) if t == 0 else D * max(K - F, 0.0)
                premium = rng.uniform(0.5, 0.999) * intrinsic
                if premium <= 0.0:
                    continue
            else:
                premium = (D * F if t == 0 else D * K) * rng.uniform(1.0, 1.5)
            bad.append((T, K, t, F, premium))
        at = sorted(rng.sample(range(len(qs) + len(bad)), len(bad)))
        rows = [(T, K, t, F, p) for (T, K, t, F, _), p in zip(qs, premiums)]
        for i, row in zip(at, bad):
            rows.insert(i, row)
        quoted = asset_class != EQUITY
        case = dict(asset_class=asset_class, b=b, spot=spot, r=r, q=q, maturities=maturities, bad=bad)
        try:
            result = hooks.dupireFit(asset_class, 2, spot, [F for _, _, _, F, _ in rows] if quoted else [],
                                     [T for T, *_ in rows], [K for _, K, *_ in rows], [t for _, _, t, _, _ in rows],
                                     [p for *_, p in rows], [r] * len(rows), [q] * len(rows),
                                     [K for _, K, *_ in qs], [T for T, *_ in qs])
        except RuntimeError as error:
            m.error(case, "fit", error)
            continue
        if min(sum(1 for q_ in qs if q_[0] == T) for T in maturities) >= 3:
            for i in range(6):
                m.abs(case, f"b{i}", result[i], b[i], 2e-6)
        for (T, K, t, F, vol), got in zip(qs, result[22:]):
            m.abs(dict(case, T=T, K=K, put=t), "volatility", got, vol, 1e-6)
    m.check()


def test_quote_prices_with_given_coefficients_are_black_prices(rng):
    m = Mismatches("Dupire quote prices")
    for n in range(cases(60)):
        asset_class = (EQUITY, FUTURE, FOREX)[n % 3]
        b = draw_coefficients(rng)
        spot, r, q, maturities, forwards = draw_market(rng, asset_class)
        qs = quotes(rng, b, maturities, forwards)
        quoted = asset_class != EQUITY
        prices = hooks.dupireQuotePrices(b, asset_class, 2, spot, [F for _, _, _, F, _ in qs] if quoted else [],
                                         [T for T, *_ in qs], [K for _, K, *_ in qs], [t for _, _, t, _, _ in qs],
                                         [r] * len(qs), [q] * len(qs))
        for (T, K, t, F, vol), got in zip(qs, prices):
            peer = black(t, K, F, vol, T, r)
            m.abs(dict(asset_class=asset_class, b=b, spot=spot, r=r, q=q, T=T, K=K, put=t), "price", got, peer,
                  1e-12 * F + 1e-10 * peer)
    m.check()


def test_flat_volatility_matches_the_peer_local_volatility_surface(rng):
    m = Mismatches("Dupire flat surface")
    ref = ql.Date(15, 1, 2025)
    ql.Settings.instance().evaluationDate = ref
    dc = ql.Actual365Fixed()
    for _ in range(cases(40)):
        sigma = rng.uniform(0.05, 0.6)
        spot = math.exp(rng.uniform(math.log(1), math.log(1000)))
        r, q = rng.uniform(-0.01, 0.08), rng.uniform(-0.01, 0.06)
        qs = []
        for T in (0.25, 0.5, 1.0, 2.0):
            F = spot * math.exp((r - q) * T)
            for z in (-1.0, -0.3, 0.4, 1.2):
                K = F * math.exp(z * sigma * math.sqrt(T))
                t = 0 if z > 0 else 1
                qs.append((T, K, t, black(t, K, F, sigma, T, r)))
        probes = [(spot * math.exp(rng.uniform(-0.5, 0.5)), rng.uniform(0.05, 4.0)) for _ in range(5)]
        result = hooks.dupireFit(EQUITY, 1, spot, [], [T for T, *_ in qs], [K for _, K, _, _ in qs],
                                 [t for _, _, t, _ in qs], [p for *_, p in qs], [r] * len(qs), [q] * len(qs),
                                 [K for K, _ in probes], [T for _, T in probes])
        black_surface = ql.BlackConstantVol(ref, ql.NullCalendar(), sigma, dc)
        local = ql.LocalVolSurface(ql.BlackVolTermStructureHandle(black_surface),
                                   ql.YieldTermStructureHandle(ql.FlatForward(ref, r, dc)),
                                   ql.YieldTermStructureHandle(ql.FlatForward(ref, q, dc)), spot)
        local.enableExtrapolation()
        for (K, T), got in zip(probes, result[22:]):
            m.abs(dict(sigma=sigma, spot=spot, r=r, q=q, K=K, T=T), "local volatility", got,
                  local.localVol(T, K), 1e-6)
    m.check()
