"""Heston prices by the Carr-Madan transform against QuantLib's AnalyticHestonEngine.

Where they coincide: flat continuously compounded rates on Act365Fixed times (T = days / 365),
European exercise, the same five parameters (the library's fifth is the square root of v0). The
peer integrates adaptively (Gauss-Lobatto, relative tolerance 1e-10), so its error is far below
the tolerance. A futures quote (asset class 3) is compared with the peer's option on a spot equal
to the futures price whose dividend yield is the domestic rate: both forwards are the futures price.

Ranges are the moderate ones where the library's fixed grid (4096 points, spacing 0.25, damping
1.5, Simpson weights, strikes read off a cubic spline of log-strike step 0.0061) is accurate:
kappa 0.5-5, long-run and initial volatilities 10%-40%, vol-of-vol 0.1-0.6, correlation -0.9 to
0.3, maturities from five weeks to three years, strikes within 1.5 standard deviations of the
forward. The damping needs a finite moment E[S_T^2.5]; the draws keep the Riccati discriminant
(kappa - 2.5 rho sigma)^2 - 3.75 sigma^2 at least twice its last term, so that no maturity comes
near the moment's explosion: past it the library gives NaN, and before it the damped integrand
decays slowly enough that positive correlation with a vol-of-vol near 1 over several years moves
prices by up to a tenth of a percent.
Within these ranges the grid truncates the integrand where it is negligible; what is left is the
transform's rounding, amplified by exp(-1.5 k) at the strike, and the spline's interpolation
error, which grows as the log-price distribution narrows towards the grid step (about 3e-7 of the
spot for 40 days at 10% volatility). The tolerance, 1e-6 of the spot plus 1e-6 of the price, covers
that and is still far below the difference a wrong characteristic function, put parity or
futures discounting would make (whole percents of the price).
"""
import math

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches

REF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()


def peer_price(S, K, days, r, q, params, call):
    kappa, theta, sigma, rho, s0 = params
    ql.Settings.instance().evaluationDate = REF
    process = ql.HestonProcess(ql.YieldTermStructureHandle(ql.FlatForward(REF, r, DC)),
                               ql.YieldTermStructureHandle(ql.FlatForward(REF, q, DC)),
                               ql.QuoteHandle(ql.SimpleQuote(S)), s0 * s0, kappa, theta, sigma, rho)
    engine = ql.AnalyticHestonEngine(ql.HestonModel(process), 1e-10, 1000000)
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                              ql.EuropeanExercise(REF + days))
    option.setPricingEngine(engine)
    return option.NPV()


def draw(rng):
    while True:
        params = (rng.uniform(0.5, 5.0), rng.uniform(0.1, 0.4) ** 2, rng.uniform(0.1, 0.6), rng.uniform(-0.9, 0.3),
                  rng.uniform(0.1, 0.4))
        kappa, _, sigma, rho, _ = params
        # The damped call needs a finite moment E[S_T^2.5] at every maturity:
        # kappa - 2.5 rho sigma > 0 and (kappa - 2.5 rho sigma)^2 >= 2.5 * 1.5 sigma^2.
        p = 2.5
        if kappa - p * rho * sigma > 0 and (kappa - p * rho * sigma) ** 2 >= 2 * p * (p - 1) * sigma ** 2:
            break
    S = math.exp(rng.uniform(math.log(0.01), math.log(1e4)))
    days = rng.randint(35, 3 * 365)
    return params, S, days, rng.uniform(-0.02, 0.08), rng.uniform(-0.02, 0.08)


def test_prices_against_the_analytic_engine(rng):
    m = Mismatches("Heston prices")
    for _ in range(cases(60)):
        params, S, days, r, q = draw(rng)
        T = days / 365.0
        futures = rng.random() < 0.25
        vol = math.sqrt(max(params[1], params[4] ** 2))
        forward = S if futures else S * math.exp((r - q) * T)
        strikes = [forward * math.exp(rng.uniform(-1.5, 1.5) * vol * math.sqrt(T)) for _ in range(4)]
        types = [rng.randrange(2) for _ in strikes]
        n = len(strikes)
        mine = hooks.hestonPrices(list(params), strikes, [T] * n, [S] * n, [r] * n, [q] * n, 3 if futures else 2,
                                  types)
        for K, t, got in zip(strikes, types, mine):
            peer = peer_price(S, K, days, r, r if futures else q, params, t == 0)
            case = dict(params=params, S=S, K=K, T=T, r=r, q=q, put=t, futures=futures)
            m.abs(case, "price", got, peer, 1e-6 * S + 1e-6 * abs(peer))
    m.check()


def test_prices_over_the_whole_range_are_right_or_nan(rng):
    """Far outside the grid's comfortable ranges (vol-of-vol to 2, Feller violated, one day to thirty
    years, correlation to +0.9, strikes three deviations out) the fixed grid may not hold the
    distribution: near the damped moment's explosion, or with a total variance of several units,
    the wrapped mass once gave prices of millions of spots or negative puts. Each price is now the
    peer's, to 2e-4 of the spot (the grid's interpolation and truncation), or NaN; never a call
    outside its no-arbitrage bounds."""
    m = Mismatches("Heston prices, whole range")
    for _ in range(cases(100)):
        params = (math.exp(rng.uniform(math.log(0.05), math.log(10.0))), rng.uniform(0.01, 0.8) ** 2,
                  math.exp(rng.uniform(math.log(0.05), math.log(2.0))), rng.uniform(-0.99, 0.9), rng.uniform(0.01, 0.8))
        days = max(1, int(round(math.exp(rng.uniform(0, math.log(30 * 365))))))
        T = days / 365.0
        S, r, q = 100.0, rng.choice([0.0, rng.uniform(-0.03, 0.1)]), rng.choice([0.0, rng.uniform(-0.03, 0.1)])
        vol = math.sqrt(max(params[1], params[4] ** 2))
        K = S * math.exp((r - q) * T + rng.uniform(-3, 3) * vol * math.sqrt(T))
        put = rng.randrange(2)
        got = hooks.hestonPrices(list(params), [K], [T], [S], [r], [q], 2, [put])[0]
        if math.isnan(got):
            continue
        case = dict(params=params, K=K, T=T, r=r, q=q, put=put)
        m.abs(case, "price", got, peer_price(S, K, days, r, q, params, put == 0), 2e-4 * S)
    m.check()


def test_calibration_reprices_quotes_made_by_a_heston_model(rng):
    """Calibration on eight calls (two expiries, strikes 90-120% of the spot) that QuantLib's analytic
    engine prices at parameters drawn inside the default bounds (kappa to 20, theta and v0 as
    0.034-0.09, vol of vol to 0.1, correlation -1 to 0, Feller met): the fitted model, repriced by
    the peer, gives the quotes' Black volatilities (blackFormulaImpliedStdDev on the forward
    S e^{(r - q) T}, discount e^{-r T}) to 1e-4. The global-then-COBYLA search once stopped at 0.5%
    off with the initial volatility on its bound. Flat-smile draws once ended with no vol of
    vol and the initial volatility on its bound (up to 0.4% off); sixteen cases make such draws likely."""
    import json

    import kez

    m = Mismatches("Heston calibration")
    for _ in range(cases(16)):
        while True:
            params = (math.exp(rng.uniform(math.log(0.3), math.log(15.0))), rng.uniform(0.036, 0.088),
                      rng.uniform(0.01, 0.098), rng.uniform(-0.95, -0.02), rng.uniform(0.036, 0.088))
            if params[2] ** 2 < 2 * params[0] * params[1]:
                break
        S, r, q = 100.0, rng.uniform(0.0, 0.05), rng.uniform(0.0, 0.03)
        days = sorted(rng.sample(range(60, 730), 2))
        strikes = [90.0, 100.0, 110.0, 120.0]
        quotes = [(d, K) for d in days for K in strikes]
        mids = [peer_price(S, K, d, r, q, params, True) for d, K in quotes]
        expiries = [(REF + d).ISO() for d, _ in quotes]
        model = kez.MHestonModel(S, REF.ISO(), r, q, json.dumps(expiries), json.dumps([K for _, K in quotes]),
                                 json.dumps([0] * 8), json.dumps(mids), json.dumps([0.99 * x for x in mids]),
                                 json.dumps([1.01 * x for x in mids]))
        fitted = json.loads(model.HestonCalibration(json.dumps([1.0, 0.05, 0.05, -0.5, 0.05])))[:5]
        case = dict(params=params, r=r, q=q, days=days)
        sq = 0.0
        for (d, K), mid in zip(quotes, mids):
            T = d / 365.0
            F, D = S * math.exp((r - q) * T), math.exp(-r * T)
            vol = lambda p: ql.blackFormulaImpliedStdDev(ql.Option.Call, K, F, p, D) / math.sqrt(T)
            sq += (vol(peer_price(S, K, d, r, q, fitted, True)) - vol(mid)) ** 2
        m.abs(case, "repricing RMSE in volatility", math.sqrt(sq / 8), 0.0, 1e-4)
    m.check()
