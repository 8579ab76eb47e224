"""The Python equity volatility classes (MVolSurface, MVolSurface2, MHestonModel, MLocalVol) against
QuantLib, built from texts as a Python user builds them.

Settings that make the two libraries coincide:

- Reference dates in 2021 or 2025 and expiries within two years, so that every year crossed has 365
  days: the library's curves from dates and zero rates (ActualActual ISDA) and its surfaces' times
  (days / 365) both count Actual365Fixed, as the peer's FlatForward curves do here.
- Option-quote surfaces: out-of-the-money premiums of at least a thousandth of the spot from blackFormula on the forward S e^{(r - q) T} with the discount
  e^{-r T}. At a quote the surface's volatility is the peer's BlackVarianceSurface there; between the
  strikes of an expiry with three quotes or more a linear smile (code 0) is LinearInterpolation of the
  quoted volatilities (an expiry with fewer takes no part in the surface: its least strike count is 3). The
  bid/ask surface's sides are two such surfaces on their own spots, and its mid the mean of the two.
- Heston: premiums of calls from AnalyticHestonEngine. The library prices by Carr-Madan FFT, so its
  hold-out price error (the RMS difference of model and mid premiums over the held-out quotes 4 and 0
  of eight) is compared with the same RMS of the peer's analytic prices at the calibrated parameters.
- Local volatility (Dupire, futures form): Black-76 premiums from blackFormula on the flat forward 80
  with the discount e^{-r T}, at volatilities of the polynomial beta . (x, T, x^2, T^2, x T, 1),
  x = ln(K / 80); the fit returns beta, and its volatility at a quote is the peer's implied
  volatility of that premium.
"""
import datetime
import json
import math

import QuantLib as ql

import kez
from conftest import cases
from xcheck import Mismatches

DC = ql.Actual365Fixed()


def qd(d):
    return ql.Date(d.day, d.month, d.year)


def draw_reference(rng):
    start = datetime.date(rng.choice([2021, 2025]), 1, 1)
    return start + datetime.timedelta(days=rng.randrange(0, 365))


def flat_curve(ref, rate):
    pillars = [(ref + datetime.timedelta(days=d)).isoformat() for d in (365, 730, 1095, 1825)]
    return kez.MYieldCurve(ref.isoformat(), json.dumps(pillars), json.dumps([rate] * 4), 366, 1, 2)


def quotes(rng, ref, spot, r, q, shift=0.0):
    """Expiries, strikes and volatilities of a random grid of out-of-the-money options, and their
    premiums priced by the peer. Quotes below a thousandth of the spot are left out: there the
    volatility is barely determined by the premium, in either library."""
    n_exp = rng.randrange(1, 4)
    days = sorted(rng.sample(range(30, 700), n_exp))
    strikes = sorted(rng.sample(range(60, 141, 5), rng.randrange(3, 6)))
    grid = []
    for d in days:
        t = d / 365.0
        forward = spot * math.exp((r - q) * t)
        for k in strikes:
            k = spot * k / 100.0
            vol = rng.uniform(0.08, 0.6) + shift
            kind = 0 if k >= forward else 1
            premium = ql.blackFormula(ql.Option.Call if kind == 0 else ql.Option.Put, k, forward, vol * math.sqrt(t),
                                      math.exp(-r * t))
            if premium >= 1e-3 * spot:
                grid.append((ref + datetime.timedelta(days=d), k, kind, vol, premium))
    return grid


def texts(grid):
    return (json.dumps([g[0].isoformat() for g in grid]), json.dumps([g[2] for g in grid]),
            json.dumps([g[1] for g in grid]), json.dumps([g[4] for g in grid]))


def test_equity_surface_against_black_variance_surface(rng):
    m = Mismatches("MVolSurface")
    calendar = kez.MCalendar()
    for _ in range(cases(200)):
        ref = draw_reference(rng)
        ql.Settings.instance().evaluationDate = qd(ref)
        spot = math.exp(rng.uniform(math.log(5), math.log(2000)))
        r, q = rng.uniform(-0.01, 0.08), rng.uniform(0.0, 0.05)
        grid = quotes(rng, ref, spot, r, q)
        full = {d for d in {g[0] for g in grid} if sum(1 for g in grid if g[0] == d) >= 3}
        if not full:
            continue
        e, t, k, p = texts(grid)
        surface = kez.MVolSurface(ref.isoformat(), spot, e, t, k, p, flat_curve(ref, r), q, 0, calendar, 0, "", "[]")
        case = dict(ref=ref, spot=spot, r=r, q=q, n=len(grid))
        expiries = sorted({g[0] for g in grid})
        strikes = sorted({g[1] for g in grid})
        peer = None
        if len(grid) == len(expiries) * len(strikes):
            vols = ql.Matrix(len(strikes), len(expiries))
            for g in grid:
                vols[strikes.index(g[1])][expiries.index(g[0])] = g[3]
            peer = ql.BlackVarianceSurface(qd(ref), ql.NullCalendar(), [qd(d) for d in expiries], strikes, vols, DC)
        for g in (g for g in grid if g[0] in full):
            expected = peer.blackVol(qd(g[0]), g[1]) if peer is not None else g[3]
            m.rel(case, f"vol {g[0]} {g[1]:.4f}", surface.GetVolatility(g[1], g[0].isoformat()), expected, 1e-6)
        for d in expiries:
            tt = (d - ref).days / 365.0
            m.rel(case, f"forward {d}", surface.GetForward(d.isoformat(), True), spot * math.exp((r - q) * tt), 1e-10)
            smile = sorted((g[1], g[3]) for g in grid if g[0] == d)
            if len(smile) < 3:
                continue
            line = ql.LinearInterpolation([s for s, _ in smile], [v for _, v in smile])
            for _ in range(3):
                strike = rng.uniform(smile[0][0], smile[-1][0])
                m.rel(case, f"smile {d} {strike:.4f}", surface.GetVolatility(strike, d.isoformat()), line(strike),
                      1e-6)
    m.check()


def side_premium(kind, strike, spot, r, q, t, vol):
    forward = spot * math.exp((r - q) * t)
    return ql.blackFormula(ql.Option.Call if kind == 0 else ql.Option.Put, strike, forward, vol * math.sqrt(t),
                           math.exp(-r * t))


def test_bid_ask_surface_sides_and_mid(rng):
    """Strikes within 10% of the spot, volatilities from 15% and expiries from 60 days: every
    out-of-the-money premium is well above a thousandth of the spot."""
    m = Mismatches("MVolSurface2")
    calendar = kez.MCalendar()
    for _ in range(cases(200)):
        ref = draw_reference(rng)
        spot = math.exp(rng.uniform(math.log(5), math.log(2000)))
        spread = rng.uniform(0.0, 0.02) * spot
        r, q = rng.uniform(-0.01, 0.08), rng.uniform(0.0, 0.05)
        days = sorted(rng.sample(range(60, 700), rng.randrange(1, 4)))
        strikes = [spot * k / 100.0 for k in sorted(rng.sample(range(90, 111, 2), rng.randrange(3, 6)))]
        quotes_ = []
        for d in days:
            t = d / 365.0
            for k in strikes:
                kind = 0 if k >= spot * math.exp((r - q) * t) else 1
                bid_vol = rng.uniform(0.15, 0.5)
                ask_vol = bid_vol + rng.uniform(0.0, 0.03)
                quotes_.append((ref + datetime.timedelta(days=d), k, kind, bid_vol, ask_vol,
                                side_premium(kind, k, spot - spread, r, q, t, bid_vol),
                                side_premium(kind, k, spot + spread, r, q, t, ask_vol)))
        rates = json.dumps([r] * 4)
        pillars = json.dumps([(ref + datetime.timedelta(days=d)).isoformat() for d in (365, 730, 1095, 1825)])
        curve2 = kez.MYieldCurve2(2, ref.isoformat(), pillars, rates, rates, 366, 1, "")
        e = json.dumps([x[0].isoformat() for x in quotes_])
        k = json.dumps([x[1] for x in quotes_])
        t = json.dumps([x[2] for x in quotes_])
        surface = kez.MVolSurface2(ref.isoformat(), spot - spread, spot + spread, e, k, t,
                                   json.dumps([x[5] for x in quotes_]), k, t, json.dumps([x[6] for x in quotes_]),
                                   curve2, q, 0, calendar, 0, "[]", "[]", "", 3)
        case = dict(ref=ref, spot=spot, spread=spread, r=r, q=q)
        for d, strike, _, bid_vol, ask_vol, _, _ in quotes_:
            day = d.isoformat()
            got_bid = surface.GetVolatility(strike, day, "BID")
            got_ask = surface.GetVolatility(strike, day, "ASK")
            m.rel(case, f"bid {day} {strike:.4f}", got_bid, bid_vol, 1e-6)
            m.rel(case, f"ask {day} {strike:.4f}", got_ask, ask_vol, 1e-6)
            m.rel(case, f"mid {day} {strike:.4f}", surface.GetVolatility(strike, day, "MID"), (got_bid + got_ask) / 2,
                  1e-14)
    m.check()


def test_heston_calibration_error_against_analytic_prices(rng):
    m = Mismatches("MHestonModel")
    for _ in range(cases(4)):
        ref = draw_reference(rng)
        ql.Settings.instance().evaluationDate = qd(ref)
        r, q = rng.uniform(0.0, 0.05), rng.uniform(0.0, 0.03)
        kappa, theta = rng.uniform(0.5, 3.0), rng.uniform(0.04, 0.08)
        sigma, rho, root_v0 = rng.uniform(0.02, 0.09), rng.uniform(-0.8, -0.1), rng.uniform(0.04, 0.08)
        rts = ql.YieldTermStructureHandle(ql.FlatForward(qd(ref), r, DC))
        qts = ql.YieldTermStructureHandle(ql.FlatForward(qd(ref), q, DC))
        spot = ql.QuoteHandle(ql.SimpleQuote(100.0))

        def engine(params):
            k, th, s, rh, rv = params
            return ql.AnalyticHestonEngine(ql.HestonModel(ql.HestonProcess(rts, qts, spot, rv * rv, k, th, s, rh)),
                                           1e-12, 100000)

        def price(params, d, strike):
            option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call, strike), ql.EuropeanExercise(qd(d)))
            option.setPricingEngine(engine(params))
            return option.NPV()

        days = sorted(rng.sample(range(60, 500), 2))
        points = [(ref + datetime.timedelta(days=d), k) for d in days for k in (90.0, 100.0, 110.0, 120.0)]
        mids = [price((kappa, theta, sigma, rho, root_v0), d, k) for d, k in points]
        lists = (json.dumps([d.isoformat() for d, _ in points]), json.dumps([k for _, k in points]),
                 json.dumps([0] * 8), json.dumps(mids), json.dumps([0.99 * x for x in mids]),
                 json.dumps([1.01 * x for x in mids]))
        model = kez.MHestonModel(100.0, ref.isoformat(), r, q, *lists)
        result = json.loads(model.HestonCalibration("[1,0.05,0.05,-0.5,0.05]"))
        case = dict(ref=ref, r=r, q=q, truth=(kappa, theta, sigma, rho, root_v0))
        held = [4, 0]
        peer = math.sqrt(sum((price(result[:5], *points[i]) - mids[i]) ** 2 for i in held) / len(held))
        m.abs(case, "hold-out price error", result[5], peer, 1e-6)
    m.check()


def test_local_vol_recovers_the_polynomial(rng):
    m = Mismatches("MLocalVol")
    for _ in range(cases(20)):
        ref = draw_reference(rng)
        r = rng.uniform(0.0, 0.06)
        beta = [rng.uniform(-0.15, -0.05), rng.uniform(0.0, 0.03), rng.uniform(0.1, 0.4), rng.uniform(-0.01, 0.0),
                rng.uniform(0.0, 0.02), rng.uniform(0.15, 0.35)]
        expiries, types, strikes, premiums, vols = [], [], [], [], []
        for days in (91, 182, 364):
            t = days / 365.0
            for k in (60.0, 70.0, 80.0, 90.0, 100.0):
                x = math.log(k / 80.0)
                vol = beta[0] * x + beta[1] * t + beta[2] * x * x + beta[3] * t * t + beta[4] * x * t + beta[5]
                kind = 1 if k < 80 else 0
                expiries.append((ref + datetime.timedelta(days=days)).isoformat())
                types.append(kind)
                strikes.append(k)
                vols.append(vol)
                premiums.append(ql.blackFormula(ql.Option.Call if kind == 0 else ql.Option.Put, k, 80.0,
                                                vol * math.sqrt(t), math.exp(-r * t)))
        forward = kez.MForwardCurve(ref.isoformat(), json.dumps([(ref + datetime.timedelta(days=d)).isoformat()
                                                                  for d in (30, 400)]), "[80,80]", 2)
        lv = kez.MLocalVol(ref.isoformat(), json.dumps(expiries), json.dumps(types), json.dumps(strikes),
                           json.dumps(premiums), flat_curve(ref, r), forward, 4, 6, "", None, 0,
                           (ref + datetime.timedelta(days=2)).isoformat(), "[]", 3, False)
        case = dict(ref=ref, r=r, beta=beta)
        params = json.loads(lv.Parameters())
        for i in range(6):
            m.abs(case, f"beta {i}", params[i], beta[i], 1e-6)
        for e, k, vol, premium, kind in zip(expiries, strikes, vols, premiums, types):
            t = (datetime.date.fromisoformat(e) - ref).days / 365.0
            implied = ql.blackFormulaImpliedStdDev(ql.Option.Call if kind == 0 else ql.Option.Put, k, 80.0, premium,
                                                   math.exp(-r * t), 0.0, 0.2 * math.sqrt(t), 1e-13, 200) / math.sqrt(t)
            m.abs(case, f"vol {e} {k}", lv.GetVolatility(k, e), implied, 1e-6)
    m.check()
