"""The delta-quoted smile engine, its fly fit and the Levenberg-Marquardt solver against QuantLib.

Where they coincide:
- Delta conventions: QuantLib's BlackDeltaCalculator with dDiscount = exp(-rd t), fDiscount =
  exp(-rf t) and stdDev = vol sqrt(T) (t the delivery time from the spot date, T the expiry time
  from the reference date, both days / 365) is the engine's delta arithmetic: the forward is
  S fDiscount / dDiscount, spot deltas carry fDiscount. Quoted spot deltas (delta type 0) are
  QuantLib's Spot / PaSpot, forward deltas (type 1) its Fwd / PaFwd. ATM types: delta-neutral
  straddle = AtmDeltaNeutral, ATM forward = AtmFwd, ATM spot = AtmSpot (the spot). The engine's
  wing pillars are the strikes of +-0.25 and +-0.10 at the wing volatilities ATM + fly +- RR / 2
  (smile strangles, call minus put); its pillar deltas are forward put-delta magnitudes, QuantLib's
  Fwd / PaFwd put deltas with the sign turned. QuantLib's strikeFromDelta agrees with the exact
  inverse to about 1e-10 relative (plain) and its own solver's accuracy (premium-adjusted).
- Rates and forwards: the engine interpolates log discount factors linearly in delivery time from
  (0, 1) over the expiries' (t, exp(-r t)), as QuantLib's DiscountCurve on Actual365Fixed times does
  with LogLinear interpolation; the forward at t is S DFf(t) / DFd(t).
- Fits: QuantLib's LevenbergMarquardt cannot call back into Python, so the peer minimises the same
  sum of squares with its Simplex (fly fit) and BFGS (exponential fit); both sides must reach the
  same minimum. The solver's Jacobian comes from forward differences with 5 % relative steps, so
  its stationary point is the least-squares minimum only where the residuals vanish there: the
  exponential fits are of exact data, as the fly fit's equations have a root. The fly fit's equations are those of the library (its strangle residuals through
  the hook); the peer's minimum is compared with the library's checked fit (the one the engine
  stores, which reprices both strangles to 1e-6 in volatility) to 3e-6 in the flies.
- Market strangles: the strangle strikes are QuantLib's strikeFromDelta at the one volatility
  ATM + market fly under the engine's delta convention, the premiums its blackFormula on the
  delivery forward S exp((rd - rf) t) with the discount exp(-rd t) and the deviation vol sqrt(T).
"""
import datetime
import math
import random

import pytest
import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases, row_seed
from xcheck import Mismatches

REF = datetime.date(2025, 1, 15)
SPOT = datetime.date(2025, 1, 17)
DC = ql.Actual365Fixed()


def market(rng, count):
    """`count` expiries with rates, ATM vols and smile quotes over the ranges users meet."""
    days = sorted(rng.sample(range(7, 3650), count))
    atm = [rng.uniform(0.03, 0.45) for _ in days]
    return dict(
        spot=math.exp(rng.uniform(math.log(0.005), math.log(200.0))),
        expiries=[REF + datetime.timedelta(days=d) for d in days],
        deliveries=[SPOT + datetime.timedelta(days=d) for d in days],
        atm=atm,
        rr25=[a * rng.uniform(-0.25, 0.25) for a in atm],
        fly25=[a * rng.uniform(0.0, 0.08) for a in atm],
        rd=[rng.uniform(-0.02, 0.12) for _ in days],
        rf=[rng.uniform(-0.02, 0.12) for _ in days],
    )


def engine(m, plain, delta_type, atm_type, surface_type=5, query_date=None, strikes=(), times=(), butterfly_type=2):
    rr10 = [1.8 * r for r in m["rr25"]]
    fly10 = [3.2 * f for f in m["fly25"]]
    return hooks.smileEngineFigures(
        REF.isoformat(), SPOT.isoformat(), m["spot"], False, plain, surface_type, 2,
        [d.isoformat() for d in m["expiries"]], [d.isoformat() for d in m["deliveries"]], m["atm"], m["fly25"],
        fly10, m["rr25"], rr10, m["rd"], m["rf"], delta_type, atm_type,
        (query_date or m["expiries"][0]).isoformat(), list(strikes), list(times), butterfly_type)


PEER_DELTA = {(True, 0): ql.DeltaVolQuote.Spot, (True, 1): ql.DeltaVolQuote.Fwd,
              (False, 0): ql.DeltaVolQuote.PaSpot, (False, 1): ql.DeltaVolQuote.PaFwd}
PEER_ATM = {1: ql.DeltaVolQuote.AtmDeltaNeutral, 2: ql.DeltaVolQuote.AtmFwd, 3: ql.DeltaVolQuote.AtmSpot}


def calculator(put, delta_type, S, rd, rf, t, stdev):
    return ql.BlackDeltaCalculator(ql.Option.Put if put else ql.Option.Call, delta_type, S, math.exp(-rd * t),
                                   math.exp(-rf * t), stdev)


def test_atm_and_wing_strikes(rng):
    m_ = Mismatches("smile pillars from deltas")
    done = 0
    while done < cases(250):
        m = market(rng, 1)
        plain = rng.random() < 0.6
        delta_type = rng.randrange(2)
        atm_type = rng.choice([1, 2, 3])
        try:
            mine = engine(m, plain, delta_type, atm_type)
        except RuntimeError as e:
            # Premium-adjusted straddles far out, or wings whose strikes cross: refused, not answered.
            assert ("less than 25" in str(e) or "increasing order" in str(e)
                    or "Newton-Raphson" in str(e)), str(e)
            continue
        done += 1
        S, rd, rf, atm = m["spot"], m["rd"][0], m["rf"][0], m["atm"][0]
        T = (m["expiries"][0] - REF).days / 365.0
        t = (m["deliveries"][0] - SPOT).days / 365.0
        case = dict(S=S, T=T, t=t, rd=rd, rf=rf, atm=atm, plain=plain, deltaType=delta_type, atmType=atm_type)
        quote = PEER_DELTA[(plain, delta_type)]
        forward_quote = PEER_DELTA[(plain, 1)]
        atm_calc = calculator(True, quote, S, rd, rf, t, atm * math.sqrt(T))
        atm_strike = atm_calc.atmStrike(PEER_ATM[atm_type])
        m_.rel(case, "ATM strike", mine["atm strike 0"], atm_strike, 1e-9)
        m_.rel(case, "ATM delta", mine["atm delta 0"], -atm_calc.deltaFromStrike(atm_strike), 1e-9)
        m_.rel(case, "forward", mine["forward 0"], S * math.exp((rd - rf) * t), 1e-14)
        rr25, fly25 = m["rr25"][0], m["fly25"][0]
        wings = {1: (0.25, atm + fly25 - rr25 / 2, True), 3: (0.25, atm + fly25 + rr25 / 2, False),
                 0: (0.10, atm + 3.2 * fly25 - 0.9 * rr25, True), 4: (0.10, atm + 3.2 * fly25 + 0.9 * rr25, False)}
        for j, (d, vol, put) in wings.items():
            c = calculator(put, quote, S, rd, rf, t, vol * math.sqrt(T))
            strike = c.strikeFromDelta(-d if put else d)
            m_.rel(case, f"strike {j}", mine[f"strike 0 {j}"], strike, 1e-8 if plain else 1e-7)
            m_.rel(case, f"vol {j}", mine[f"vol 0 {j}"], vol, 1e-14)
            forward_put = calculator(True, forward_quote, S, rd, rf, t, vol * math.sqrt(T))
            m_.rel(case, f"delta {j}", mine[f"delta 0 {j}"], -forward_put.deltaFromStrike(mine[f"strike 0 {j}"]),
                   1e-9)
    m_.check()


def test_forwards_on_log_linear_discount_factors(rng):
    m_ = Mismatches("smile engine forwards")
    for _ in range(cases(200)):
        m = market(rng, rng.randrange(2, 7))
        m["rr25"] = [0.0] * len(m["atm"])
        m["fly25"] = [0.0] * len(m["atm"])
        m["atm"] = [0.1] * len(m["atm"])
        last = (m["deliveries"][-1] - SPOT).days / 365.0
        times = [rng.uniform(1e-3, last) for _ in range(5)] + [last]
        mine = engine(m, True, 1, 2, times=times)
        ql.Settings.instance().evaluationDate = ql.Date(SPOT.day, SPOT.month, SPOT.year)
        base = ql.Date(SPOT.day, SPOT.month, SPOT.year)
        dates = [base] + [base + (d - SPOT).days for d in m["deliveries"]]
        ts = [0.0] + [(d - SPOT).days / 365.0 for d in m["deliveries"]]
        dom = ql.DiscountCurve(dates, [1.0] + [math.exp(-r * x) for r, x in zip(m["rd"], ts[1:])], DC)
        fgn = ql.DiscountCurve(dates, [1.0] + [math.exp(-r * x) for r, x in zip(m["rf"], ts[1:])], DC)
        for q, x in enumerate(times):
            peer = m["spot"] * fgn.discount(x) / dom.discount(x)
            m_.rel(dict(spot=m["spot"], rd=m["rd"], rf=m["rf"], t=x), "forward", mine[f"forward at {q}"], peer, 1e-12)
    m_.check()


def test_fly_fit_reaches_the_peer_minimum(rng):
    m_ = Mismatches("fly fit")
    done = 0
    while done < cases(40):
        days = rng.randrange(30, 1100)
        expiry = REF + datetime.timedelta(days=days)
        delivery = SPOT + datetime.timedelta(days=days)
        S = math.exp(rng.uniform(math.log(0.5), math.log(150.0)))
        atm = rng.uniform(0.05, 0.25)
        rr25 = atm * rng.uniform(-0.2, 0.2)
        rr10 = 1.8 * rr25
        fly25 = atm * rng.uniform(0.01, 0.06)
        fly10 = fly25 * rng.uniform(2.8, 3.6)
        rd, rf = rng.uniform(-0.01, 0.08), rng.uniform(-0.01, 0.08)
        args = (REF.isoformat(), SPOT.isoformat(), S, True, 5, expiry.isoformat(), delivery.isoformat(), atm, rr25,
                rr10, rd, rf, rng.randrange(2), 1, fly25, fly10)
        try:
            mine = hooks.flySolverSolve(*args)
        except RuntimeError as e:
            assert "increasing order" in str(e) or "Newton-Raphson" in str(e), str(e)
            continue
        done += 1
        T = days / 365.0
        vega = S * math.exp(-rf * T) * 0.4 * math.sqrt(T)  # a strangle vega's size, for scaling
        scale = 1.0 / vega

        def cost(x):
            r = hooks.flySolverResiduals(*args, x[0], x[1])
            return (r[0] * scale) ** 2 + (r[1] * scale) ** 2

        peer = ql.Optimizer().solve(cost, ql.NoConstraint(), ql.Simplex(0.002),
                                    ql.EndCriteria(4000, 400, 1e-20, 1e-20, 1e-20), ql.Array([fly25, fly10]))
        case = dict(S=S, T=T, atm=atm, rr25=rr25, fly25=fly25, fly10=fly10, rd=rd, rf=rf)
        m_.abs(case, "smile fly 25", mine[0], peer[0], 3e-6)
        m_.abs(case, "smile fly 10", mine[1], peer[1], 3e-6)
        # The cost's scale is a rough vega; the fit's own check is 1e-6 per strangle.
        m_.abs(case, "strangle mismatch at the fit", math.sqrt(cost([mine[0], mine[1]])), 0.0, 3e-6)
    m_.check()


def test_market_strangles_reprice_on_the_smile_they_build(rng):
    """An engine given market strangles (butterfly type 1) stores smile flies whose smile, read at the
    expiry, prices the 25- and 10-delta market strangles as a single volatility ATM + fly does. The
    strangle strikes come from QuantLib's BlackDeltaCalculator at the strangle volatility, the premiums
    from its blackFormula with the delivery discount and forward; the mismatch is in volatility (premium
    difference over the strangle's vega). Every smile type, delta and ATM convention; types 1 and 3
    also add extrapolated 5- and 1-delta wings in other forms, which must not enter this fit, while the
    extended wings of types 8 and 9 must (they move the spline's ends); types 6 and 7 are read at the
    reciprocal strikes of their inverted smile."""
    market_strangles_on_the_built_smile(rng, cases(60))


# Runs whose streams once held long premium-adjusted markets that the fit answered wrongly: a type-1
# smile at zero volatility on a 10-delta strike (seed 7, the strangle then missed by 0.019), and
# Newton steps to negative pillars on types 2 and 5 (seeds 1 and 5). Each replays the main row's
# stream of that run far enough to pass those markets.
@pytest.mark.parametrize("seed", [0, 1, 5, 7])
def test_market_strangles_on_replayed_runs(seed):
    nodeid = "tests/crosscheck/test_fx_smile.py::test_market_strangles_reprice_on_the_smile_they_build"
    market_strangles_on_the_built_smile(random.Random(row_seed(nodeid, seed)), 45)


def market_strangles_on_the_built_smile(rng, count):
    m_ = Mismatches("market strangles on the built smile")
    done = 0
    while done < count:
        m = market(rng, rng.randrange(1, 4))
        # Quotes of the fly fit's row: skews and flies whose trial smiles stay positive.
        m["rr25"] = [a * rng.uniform(-0.2, 0.2) for a in m["atm"]]
        m["fly25"] = [a * rng.uniform(0.01, 0.06) for a in m["atm"]]
        surface_type = rng.choice([0, 1, 1, 2, 3, 3, 4, 5, 6, 7, 8, 8, 9, 9, 10])
        plain = rng.random() < 0.6
        delta_type = rng.randrange(2)
        atm_type = rng.choice([1, 2, 3])
        k = rng.randrange(len(m["atm"]))
        T = (m["expiries"][k] - REF).days / 365.0
        t = (m["deliveries"][k] - SPOT).days / 365.0
        S, rd, rf, atm = m["spot"], m["rd"][k], m["rf"][k], m["atm"][k]
        F, dfd = S * math.exp((rd - rf) * t), math.exp(-rd * t)
        quote = PEER_DELTA[(plain, delta_type)]
        market_flies = {0.25: m["fly25"][k], 0.10: 3.2 * m["fly25"][k]}
        strikes = []
        try:
            for d, fly in market_flies.items():
                vol = atm + fly
                for put in (True, False):
                    strikes.append(calculator(put, quote, S, rd, rf, t, vol * math.sqrt(T))
                                   .strikeFromDelta(-d if put else d))
        except RuntimeError:
            continue  # a premium-adjusted delta beyond the largest the call reaches: no strangle to price
        try:
            # Types 6 and 7 hold the smile of the reciprocal pair, where the strike K is 1/K.
            query = [1.0 / K for K in strikes] if surface_type in (6, 7) else strikes
            mine = engine(m, plain, delta_type, atm_type, surface_type, m["expiries"][k], query, butterfly_type=1)
        except RuntimeError as e:
            assert ("less than 25" in str(e) or "increasing order" in str(e) or "Newton-Raphson" in str(e)
                    or "must be positive" in str(e)
                    # Long premium-adjusted markets (a deviation near 1) where no positive smile of the
                    # type reprices the 10-delta strangle with the 25-delta one: the 10-delta call
                    # pillar runs out in strike as its fly rises, so the smile at the market call
                    # strike falls, and the strangle stays short of the market until it reaches zero.
                    or "do not reprice" in str(e)
                    # strike queries on a premium-adjusted delta-axis smile (types 2 and 4) are refused
                    or "only interpolate on put deltas" in str(e)
                    # extended wings (types 8 and 9) beyond the smile's reach: premium-adjusted call deltas
                    # that no strike gives, or a variance spline that falls to zero at a wing delta
                    or (surface_type in (8, 9) and ("extended call wing could not be solved" in str(e)
                                                    or "volatility must be a positive percentage" in str(e)))), str(e)
            continue
        done += 1
        case = dict(S=S, T=T, t=t, rd=rd, rf=rf, atm=atm, fly25=m["fly25"][k], rr25=m["rr25"][k], type=surface_type,
                    plain=plain, deltaType=delta_type, atmType=atm_type, expiry=k, count=len(m["atm"]))
        for i, (d, fly) in enumerate(market_flies.items()):
            vol = atm + fly
            sd = vol * math.sqrt(T)
            (kp, kc), (vp, vc) = strikes[2 * i:2 * i + 2], (mine[f"vol at {2 * i}"], mine[f"vol at {2 * i + 1}"])
            market_premium = (ql.blackFormula(ql.Option.Put, kp, F, sd, dfd)
                              + ql.blackFormula(ql.Option.Call, kc, F, sd, dfd))
            smile_premium = (ql.blackFormula(ql.Option.Put, kp, F, vp * math.sqrt(T), dfd)
                             + ql.blackFormula(ql.Option.Call, kc, F, vc * math.sqrt(T), dfd))
            vega = sum(dfd * F * math.exp(-(math.log(F / K) / sd + sd / 2) ** 2 / 2) / math.sqrt(2 * math.pi)
                       * math.sqrt(T) for K in (kp, kc))
            m_.abs(case, f"{round(100 * d)}-delta strangle (vol)", (market_premium - smile_premium) / vega, 0.0, 2e-6)
    m_.check()


def test_levenberg_marquardt_exponential_fits(rng):
    m_ = Mismatches("Levenberg-Marquardt")
    for _ in range(cases(200)):
        a, b, c = rng.uniform(0.5, 3.0), rng.uniform(-1.5, -0.1), rng.uniform(-1.0, 1.0)
        times = sorted(rng.uniform(0.0, 5.0) for _ in range(12))
        values = [a * math.exp(b * x) + c for x in times]
        start = [a * rng.uniform(0.7, 1.3), b * rng.uniform(0.7, 1.3), c + rng.uniform(-0.2, 0.2)]
        broyden = rng.random() < 0.3

        def cost(p):
            return sum((p[0] * math.exp(p[1] * x) + p[2] - y) ** 2 for x, y in zip(times, values))

        mine = hooks.levenbergMarquardtExponentialFit(times, values, start, broyden)
        peer = ql.Optimizer().solve(cost, ql.NoConstraint(), ql.BFGS(),
                                    ql.EndCriteria(2000, 100, 1e-12, 1e-12, 1e-12), ql.Array(start))
        case = dict(a=a, b=b, c=c, start=start, broyden=broyden)
        m_.abs(case, "sum of squares", cost(mine[:3]), 0.0, 1e-14)
        for i, name in enumerate("abc"):
            m_.abs(case, name, mine[i], peer[i], 1e-5)
            m_.abs(case, name + " (exact)", mine[i], (a, b, c)[i], 1e-6)
    m_.check()
