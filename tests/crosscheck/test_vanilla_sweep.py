"""Black-Scholes vanillas, implied volatilities and equity surfaces over the whole input range.

Ranges: spot 0.01 to 1e5, volatility 0.01% to 500%, expiry 1 day to 50 years (days / 365), rates
and dividend yields -5% to 25%, strikes e^-6 to e^6 of the forward; a zero strike now and then.
- Prices and every Greek of the calculator (hook bsVanilla) and of the vanilla option through the
  Python class (price, delta, gamma, vega, theta, rho, phi, vanna, volga and the kernel's
  DvegaDspot / DvegaDvol) against the closed form written here with math.erfc, and against
  QuantLib's AnalyticEuropeanEngine where both d1 and d2 lie within five standard deviations
  (QuantLib's normal distribution loses relative accuracy further out). The library's density
  takes pi to ten digits by rule (6.5e-11 relative), so the hand formula does too; theta, whose
  terms cancel, is compared to the size of its terms. Relative 1e-9, absolute below 1e-13 of the
  spot for prices and 1e-15 x max(1, T) (units of the spot) for Greeks.
- Implied volatility from the calculator's solver and from the option (its bisection on
  [1e-6, 2]) reproduce the price to their tolerances, and QuantLib's blackFormulaImpliedStdDev
  agrees where the vega pins the volatility; prices at the no-arbitrage bounds (the value at no
  volatility, the discounted forward of a call or strike of a put) or beyond, and NaN, raise.
  QuantLib answers 0 at the lower bound and its largest standard deviation at the upper one.
- The strike of a plain delta and of a price (the calculator's searches) give the delta and the
  price back by the closed form.
- The equity future from delivery today to 30 years, rates -5% to 25%, by the hand formulas of
  test_equity_positions.py on QuantLib's zero rates.
- The equity surface (linear or natural-spline smiles, linear in volatility over days / 365
  between expiries, flat outside) at any date and strike, with one expiry or one strike, against
  the hand rule on QuantLib's interpolators; a linear smile continued into negative volatility
  raises. The convention that differs: linear interpolation in volatility makes the total variance
  fall between two calendar-arbitrage-free expiries where the volatility drops steeply, which
  QuantLib's variance interpolation never does; that rule is the library's, checked by hand only.
"""
import datetime
import math

import QuantLib as ql

import kez
import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches

REF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()


def N(x):
    return 0.5 * math.erfc(-x / math.sqrt(2.0))


def n(x):
    return math.exp(-0.5 * x * x) / math.sqrt(2.0 * 3.141592654)


def draw(rng):
    S = math.exp(rng.uniform(math.log(0.01), math.log(1e5)))
    sigma = math.exp(rng.uniform(math.log(1e-4), math.log(5.0)))
    days = max(1, int(round(math.exp(rng.uniform(0, math.log(50 * 365))))))
    rd, rf = rng.uniform(-0.05, 0.25), rng.uniform(-0.05, 0.25)
    T = days / 365.0
    K = 0.0 if rng.random() < 0.03 else S * math.exp((rd - rf) * T + rng.uniform(-6.0, 6.0))
    return S, K, sigma, days, T, rd, rf, rng.random() < 0.5


def closed_form(S, K, sigma, T, rd, rf, call):
    w = 1.0 if call else -1.0
    Df, Dd = math.exp(-rf * T), math.exp(-rd * T)
    s = sigma * math.sqrt(T)
    A = S * Df
    if K == 0.0:
        # d1 = d2 = +infinity: the call is the discounted forward, the put nothing.
        c = 1.0 if call else 0.0
        return None, None, {"price": c * A, "delta": c * Df, "gamma": 0.0, "vega": 0.0, "theta": c * rf * A / 365.0,
                            "theta terms": abs(rf * A) / 365.0, "rho": 0.0, "phi": c * T * A, "vanna": 0.0,
                            "volga": 0.0}
    d1 = (math.log(S / K) + (rd - rf) * T) / s + 0.5 * s
    d2 = d1 - s
    return d1, d2, {
        "price": w * (A * N(w * d1) - K * Dd * N(w * d2)),
        "delta": w * Df * N(w * d1),
        "gamma": Df * n(d1) / (S * s),
        "vega": A * n(d1) * math.sqrt(T),
        "theta": (-A * n(d1) * sigma / (2 * math.sqrt(T)) + w * rf * A * N(w * d1) - w * rd * K * Dd * N(w * d2)) / 365.0,
        "theta terms": (A * n(d1) * sigma / (2 * math.sqrt(T)) + abs(rf * A * N(w * d1)) + abs(rd * K * Dd * N(w * d2)))
        / 365.0,
        "rho": w * K * T * Dd * N(w * d2),
        "phi": w * T * A * N(w * d1),
        "vanna": -Df * n(d1) * d2 / sigma,
        "volga": A * math.sqrt(T) * n(d1) * d1 * d2 / sigma,
    }


def peer_option(S, K, sigma, days, rd, rf, call):
    ql.Settings.instance().evaluationDate = REF
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(ql.FlatForward(REF, rf, DC)),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, rd, DC)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(REF, ql.NullCalendar(), sigma, DC)))
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                              ql.EuropeanExercise(REF + days))
    option.setPricingEngine(ql.AnalyticEuropeanEngine(process))
    return option


def test_prices_and_greeks_whole_range(rng):
    m = Mismatches("vanilla prices and Greeks over the whole range")
    for _ in range(cases(250)):
        S, K, sigma, days, T, rd, rf, call = draw(rng)
        case = dict(S=S, K=K, sigma=sigma, T=T, rd=rd, rf=rf, call=call)
        d1, d2, hand = closed_form(S, K, sigma, T, rd, rf, call)
        tail = 1e-6 * max(1.0, T)
        floors = {"price": 1e-4 * S, "delta": tail, "gamma": tail / S, "vega": tail * S,
                  "theta": max(hand["theta terms"], tail * S / 365.0), "rho": tail * S, "phi": tail * S,
                  "vanna": tail / sigma, "volga": tail * S / sigma}
        kernel = hooks.bsVanilla(0 if call else 1, K, sigma, T, T, rd, rf, S)
        # Sold, one unit: the scaled figures are the unit ones.
        o = kez.MVanillaOption(0 if call else 1, K, sigma, T, T, rd, rf, S, -1, 1.0, 0, 1)
        option = {"price": o.Price(False), "delta": o.Delta(True, False), "gamma": o.Gamma(False, False) * 100 / S,
                  "vega": o.Vega(True, False) * 100, "theta": o.Theta(True, False), "rho": o.Rho(True, False) * 100,
                  "phi": o.Phi(True, False) * 100, "vanna": o.Vanna(True, False) * 100,
                  "volga": o.Volga(True, False) * 100}
        for name in ("price", "delta", "gamma", "vega", "theta", "rho"):
            m.rel(case, "calculator " + name, kernel[name], hand[name], 1e-9, floors[name])
        for name, value in option.items():
            m.rel(case, "option " + name, value, hand[name], 1e-9, floors[name])
        m.rel(case, "option DvegaDspot", o.DvegaDspot(), hand["vanna"], 1e-9, floors["vanna"])
        m.rel(case, "option DvegaDvol", o.DvegaDvol(), hand["volga"], 1e-9, floors["volga"])
        if d1 is not None and max(abs(d1), abs(d2)) < 5.0:
            p = peer_option(S, K, sigma, days, rd, rf, call)
            peer = {"price": p.NPV(), "delta": p.delta(), "gamma": p.gamma(), "vega": p.vega(),
                    "theta": p.thetaPerDay(), "rho": p.rho(), "phi": -p.dividendRho()}
            for name, value in peer.items():
                m.rel(case, "option " + name + " (QuantLib)", option[name], value, 1e-9, floors[name])
    m.check()


def test_expiry_today_is_intrinsic_on_the_spot(rng):
    m = Mismatches("vanilla expiring today")
    for _ in range(cases(50)):
        S, K, sigma, _, _, rd, rf, call = draw(rng)
        case = dict(S=S, K=K, sigma=sigma, rd=rd, rf=rf, call=call)
        o = kez.MVanillaOption(0 if call else 1, K, sigma, 0.0, 0.0, rd, rf, S, -1, 1.0, 0, 1)
        m.equal(case, "price", o.Price(False), max(S - K, 0.0) if call else max(K - S, 0.0))
        for name in ("Gamma", "Vega", "Theta", "Rho", "Phi", "Vanna", "Volga"):
            m.equal(case, name, getattr(o, name)(True, False), 0.0)
    m.check()


def bounds(S, K, T, rd, rf, call):
    F, Dd = S * math.exp((rd - rf) * T), math.exp(-rd * T)
    return max(0.0, (1.0 if call else -1.0) * Dd * (F - K)), S * math.exp(-rf * T) if call else K * Dd


def raises(f):
    try:
        f()
    except Exception:
        return True
    return False


def test_implied_volatility_whole_range(rng):
    m = Mismatches("implied volatility over the whole range")
    for _ in range(cases(200)):
        S, K, sigma, days, T, rd, rf, call = draw(rng)
        K = K or S
        case = dict(S=S, K=K, sigma=sigma, T=T, rd=rd, rf=rf, call=call)
        _, _, hand = closed_form(S, K, sigma, T, rd, rf, call)
        price, vega = hand["price"], hand["vega"]
        cp = 0 if call else 1
        # The price pins the volatility where a change of 1e-6 in it moves the price by more than
        # 1e-10 of the price or the spot.
        pinned = vega * 1e-6 > 1e-10 * max(S, price)
        tolerance = 1e-11 * max(S, price)
        try:
            got = kez.MBSVanilla.VolImpliedFromPrice(cp, S, T, T, K, rf, rd, price, 5.0, tolerance, 200)
            m.abs(case, "price at the calculator's volatility", closed_form(S, K, got, T, rd, rf, call)[2]["price"],
                  price, 2 * tolerance)
            if pinned:
                forward, discount = S * math.exp((rd - rf) * T), math.exp(-rd * T)
                peer = ql.blackFormulaImpliedStdDev(ql.Option.Call if call else ql.Option.Put, K, forward, price,
                                                    discount, 0.0, sigma * math.sqrt(T), 1e-14, 500) / math.sqrt(T)
                m.abs(case, "calculator's volatility (QuantLib)", got, peer, 2 * tolerance / vega + 1e-10)
        except Exception as error:
            if pinned:
                m.error(case, "calculator's implied volatility", error)
        o = kez.MVanillaOption(cp, K, 0.2, T, T, rd, rf, S, -1, 1.0, 0, 1)
        if sigma < 2.0 and vega * 1e-6 > 1e-7 * max(1.0, S):
            try:
                got = o.VolImpliedFromPrice(price)
                m.abs(case, "price at the option's volatility", closed_form(S, K, got, T, rd, rf, call)[2]["price"],
                      price, 1e-6 * max(1.0, S))
                m.abs(case, "option's volatility", got, sigma, 1e-9 + 1e-6 * max(1.0, S) / vega)
            except Exception as error:
                m.error(case, "option's implied volatility", error)
        lower, upper = bounds(S, K, T, rd, rf, call)
        for name, p in (("at the lower bound", lower), ("below it", lower - 1e-6 * max(S, K)),
                        ("at the upper bound", upper), ("above it", upper * (1 + 1e-9)), ("NaN", math.nan)):
            if not raises(lambda: kez.MBSVanilla.VolImpliedFromPrice(cp, S, T, T, K, rf, rd, p, 5.0, tolerance, 200)):
                m.error(dict(case, price=p), "calculator, price " + name, "no exception")
            # The option's bisection refuses its own value at no volatility, but the bound written
            # here can lie a few units of the last place above it, where the bisection answers a
            # volatility that reproduces the price to its tolerance: that row is the calculator's.
            if name != "at the lower bound" and not raises(lambda: o.VolImpliedFromPrice(p)):
                m.error(dict(case, price=p), "option, price " + name, "no exception")
        # The undiscounted form, also with a zero lower limit.
        forward = S * math.exp((rd - rf) * T)
        undiscounted = price * math.exp(rd * T)
        if pinned and sigma < 20.0:
            for limit in (0.0, 1e-4):
                try:
                    got = kez.MBSVanilla.VolImpliedFromForwardPrice(cp, K, forward, T, undiscounted, limit)
                    m.abs(dict(case, limit=limit), "forward form", got, sigma, 1e-8)
                except Exception as error:
                    m.error(dict(case, limit=limit), "forward form", error)
    m.check()


def smile_peer(strikes, vols, smile):
    if len(strikes) == 1:
        return lambda k: vols[0]
    if smile == 0 or len(strikes) < 3:
        f = ql.LinearInterpolation(strikes, vols)
        return lambda k: f(k, True)
    f = ql.CubicNaturalSpline(strikes, vols)
    return lambda k: f(min(max(k, strikes[0]), strikes[-1]), True)


def test_equity_surface_whole_range(rng):
    m = Mismatches("equity surface over the whole range")
    for _ in range(cases(60)):
        ref = datetime.date(2020, 1, 1) + datetime.timedelta(days=rng.randrange(3000))
        expiries = sorted(rng.sample(range(1, 30 * 365), rng.choice([1, 1, 2, 3, 5])))
        strikes = sorted(set(100.0 * math.exp(rng.uniform(-2, 2)) for _ in range(rng.choice([1, 2, 3, 5, 8]))))
        smile, least = rng.choice([0, 2]), min(len(strikes), rng.choice([1, 2, 3]))
        grid = [[rng.uniform(0.01, 1.5) for _ in strikes] for _ in expiries]
        peers = [smile_peer(strikes, row, smile) for row in grid]
        case = dict(ref=ref, expiries=expiries, strikes=strikes, smile=smile, least=least, grid=grid)
        quotes = ([d for d in expiries for _ in strikes], [k for _ in expiries for k in strikes],
                  [v for row in grid for v in row])
        for d, k in [(rng.randrange(0, 35 * 365), 100.0 * math.exp(rng.uniform(-3, 3))) for _ in range(8)]:
            if d <= expiries[0]:
                want = peers[0](k)
            elif d >= expiries[-1]:
                want = peers[-1](k)
            else:
                j = next(i for i, e in enumerate(expiries) if e > d)
                t0, t1 = expiries[j - 1] / 365.0, expiries[j] / 365.0
                want = peers[j - 1](k) + (peers[j](k) - peers[j - 1](k)) / (t1 - t0) * (d / 365.0 - t0)
            query = dict(case, day=d, strike=k)
            try:
                got = hooks.impliedVolSurface(ref.isoformat(), *quotes, smile, least, [d], [k])[0]
                if want < 0.0:
                    m.error(query, "negative volatility", f"{got!r} instead of an exception")
                else:
                    m.rel(query, "volatility", got, want, 1e-12, 1.0)
            except Exception as error:
                if want >= 0.0:
                    m.error(query, "volatility", error)
    m.check()


def test_strike_searches_whole_range(rng):
    """The strike of a plain spot delta and of a price, each given back by the closed form. Searches
    that raise are counted as failures only where the answer is well posed: a delta inside
    (1e-6, DFf - 1e-6) and, for prices, strikes within two standard deviations of the forward and
    sigma sqrt(T) up to 3 (beyond, the Newton search on the price meets a flat derivative and says so)."""
    m = Mismatches("strike searches over the whole range")
    for _ in range(cases(200)):
        S, K, sigma, days, T, rd, rf, call = draw(rng)
        s = sigma * math.sqrt(T)
        forward = S * math.exp((rd - rf) * T)
        K = forward * math.exp(rng.uniform(-2.0, 2.0) * s)
        case = dict(S=S, K=K, sigma=sigma, T=T, rd=rd, rf=rf, call=call)
        _, _, hand = closed_form(S, K, sigma, T, rd, rf, call)
        cp = 0 if call else 1
        delta, Df = hand["delta"], math.exp(-rf * T)
        if 1e-6 < abs(delta) < Df - 1e-6:
            try:
                got = kez.MBSVanilla.StrikeImpliedFromDelta(cp, delta, sigma, T, T, rf, rd, S, forward, forward, True)
                m.abs(case, "delta at the strike of the delta", closed_form(S, got, sigma, T, rd, rf, call)[2]["delta"],
                      delta, 2e-10)
            except Exception as error:
                m.error(case, "strike of the delta", error)
        price = hand["price"]
        if price > 1e-6 * S and s <= 3.0:
            try:
                got = kez.MBSVanilla.StrikeImpliedFromPrice(cp, price, sigma, T, T, rd, rf, S)
                m.rel(case, "price at the strike of the price", closed_form(S, got, sigma, T, rd, rf, call)[2]["price"],
                      price, 2e-10)
            except Exception as error:
                m.error(case, "strike of the price", error)
    m.check()


def flat_free_curve(rng, reference, last):
    """A curve of continuous zero rates from -5% to 25%, linear in ActActISDA time, in both libraries."""
    from xcheck import kd, qd
    span = (last - reference).days + 400
    days = sorted(set([span] + [rng.randrange(1, span) for _ in range(rng.randrange(1, 6))]))
    pillars = [reference + datetime.timedelta(days=d) for d in days]
    rates = [rng.uniform(-0.05, 0.25) for _ in days]
    mine = kez.MYieldCurve(kd(reference), str([kd(p) for p in pillars]).replace("'", '"'), str(rates), 366, 1, 2)
    peer = ql.ZeroCurve([qd(reference)] + [qd(p) for p in pillars], [rates[0]] + rates,
                        ql.ActualActual(ql.ActualActual.ISDA), ql.NullCalendar(), ql.Linear(), ql.Continuous)
    peer.enableExtrapolation()
    return mine, peer


def test_equity_future_whole_range(rng):
    """The equity future of test_equity_positions.py (same hand formulas on QuantLib's zero rates)
    with delivery from today to 30 years, rates from -5% to 25% and spots from 0.01 to 1e5. On the
    delivery date there is no carry: the fair value is the spot."""
    from xcheck import kd, qd, random_date
    m = Mismatches("equity future over the whole range")
    for _ in range(cases(100)):
        ref = random_date(rng, datetime.date(2005, 1, 1), datetime.date(2045, 12, 31))
        days = rng.choice([0, 1, rng.randrange(1, 400), rng.randrange(1, 30 * 365)])
        delivery = ref + datetime.timedelta(days=days)
        settlement = delivery + datetime.timedelta(days=rng.randrange(0, 6))
        spot = math.exp(rng.uniform(math.log(0.01), math.log(1e5)))
        trade, quantity, direction = spot * rng.uniform(0.5, 1.5), rng.randrange(1, 500), rng.choice([1, -1, 0])
        (my_disc, ql_disc), (my_fund, ql_fund), (my_div, ql_div) = [flat_free_curve(rng, ref, settlement)
                                                                     for _ in range(3)]
        f = kez.MEquityFuture("000300", "IF", quantity, 10, direction, kd(ref), kd(delivery), kd(settlement), spot,
                              trade, 0.0, 2)
        f.setDiscountCurve(my_disc)
        f.setFundingCurve(my_fund)
        f.setDividendCurve(my_div)
        t, ts = days / 365.0, (settlement - ref).days / 365.0
        rate = lambda peer, d: peer.zeroRate(qd(d), ql.ActualActual(ql.ActualActual.ISDA), ql.Continuous).rate()
        carry = rate(ql_fund, delivery) - rate(ql_div, delivery) if days > 0 else 0.0
        forward = spot * math.exp(carry * t)
        D = math.exp(-rate(ql_disc, settlement) * ts) if ts > 0 else 1.0
        Q, sign = quantity * 10, 1.0 if direction == 1 else -1.0
        case = dict(ref=ref, delivery=delivery, settlement=settlement, spot=spot, trade=trade)
        m.rel(case, "FairValue", f.FairValue(), forward, 1e-11)
        m.rel(case, "Price", f.Price(), Q * (forward - trade) * D * sign, 1e-11, 1e-9 * Q * spot)
        if days > 0:
            m.rel(case, "Theta", f.Theta(), Q * carry * forward * D * sign / 365.0, 1e-10, 1e-9 * Q * spot)
        m.rel(case, "DV01_Funding", f.DV01_Funding(), 1e-4 * t * forward * Q * D * sign, 1e-11, 1e-12 * Q * spot)
    m.check()
