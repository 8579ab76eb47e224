"""The equity and commodity option adapters' Greeks P&L explain, VOLGA record and scenario surface
look-up against QuantLib and closed forms.

Where they coincide: a flat surface (one implied volatility at every strike and expiry), a flat
continuously compounded curve and a continuous dividend (or convenience) yield, Act365Fixed times
with expiry and delivery on one date; the adapters re-create a vanilla Black-Scholes on those inputs
(Black-76 on the price for the commodity adapter, whose convenience yield is the rate here).
- Explain: a previous state taken from the adapter one move earlier (spot, volatility, rate, or one
  calendar day with everything else unchanged; the state's snapshot date says which day it was) and
  the current adapter after the move. Each term is QuantLib's Greek at the earlier market times the
  move (delta dS, 1/2 gamma dS^2, vega dsigma, rho dr, theta per year x 1/365), all times the
  notional; the residual is QuantLib's exact value change minus the sum of those terms.
- Explain of an option built from numbers (no surface, no curve): the moves are measured from the
  option's own volatility and rate. Such an option (method 0: continuous rates) takes its volatility
  over T (reference to expiry) and its rates over Td (spot date, two days on, to delivery): QuantLib
  prices it with the flat rates r Td / T and q Td / T over T, so its rho is QuantLib's times Td / T.
  Spot, volatility and rate moves on one day (no time passes).
- VOLGA: N dVega_per_point / dsigma per basis point = N S e^{-qT} phi(d1) sqrt(T) d1 d2 / sigma x 1e-6.
- reprice: a scenario surface under each id the adapter lists for it ('<u>_VOL'; the bare '<u>'
  still read) reprices to QuantLib at that volatility.
"""
import datetime
import json
import math

import QuantLib as ql

import kez
from conftest import cases
from xcheck import Mismatches

REF = datetime.date(2025, 2, 3)
DC = ql.Actual365Fixed()
U = "000905.SH"
CALENDAR = kez.MCalendar()
N = 50.0


def iso(ref, days):
    return (ref + datetime.timedelta(days=days)).isoformat()


def curve(ref, rate):
    pillars = json.dumps([iso(ref, d) for d in (365, 730, 1825, 3650, 7300)])
    return kez.MYieldCurve(ref.isoformat(), pillars, json.dumps([rate] * 5), 366, 1, 2)


def surface(ref, spot, vol, rate_curve, dividend):
    expiries, strikes = [], []
    for d in (1, 30, 365, 3650, 7300):
        for k in (1e-3, 0.1, 1.0, 10.0, 1e3):
            expiries.append(iso(ref, d))
            strikes.append(k * spot)
    n = len(strikes)
    s = kez.MVolSurface(ref.isoformat(), spot, json.dumps(expiries), json.dumps([0] * n), json.dumps(strikes),
                        json.dumps([0.0] * n), rate_curve, dividend, 0, CALENDAR, 0, "", json.dumps([vol] * n), 3,
                        True)
    s._kez_keep = rate_curve
    return s


def option(ref, expiry, call, K, spot, buy):
    return kez.MVanillaOption(0 if call else 1, ref.isoformat(), spot, expiry.isoformat(), expiry.isoformat(), K,
                              0.0, 0.0, 0.2, ref.isoformat(), 1, 0, 1, buy, N, 10000, 0.0, CALENDAR.getHandler())


def equity_adapter(ref, expiry, c, S, vol, r):
    o = option(ref, expiry, c["call"], c["K"], S, c["buy"])
    a = kez.EquityOptionAdapter(o.getHandler(), U, "EQO", "T1", "BOOK")
    rc = curve(ref, r)
    s = surface(ref, S, vol, rc, c["q"])
    a.setVolSurface(s.getHandler())
    a.setDiscountCurve(rc.getHandler())
    a._kez_keep = (o, rc, s)
    return a


def commodity_adapter(ref, expiry, c, F, vol, r):
    o = option(ref, expiry, c["call"], c["K"], F, c["buy"])
    a = kez.CommodityOptionAdapter(o.getHandler(), "CU2509", "CUO", "T2")
    rc = curve(ref, r)
    a.setDiscountCurve(rc.getHandler())
    a.setConvenienceYieldCurve(rc.getHandler())
    a.setSpotPrice(F)
    s = surface(ref, F, vol, rc, 0.0)
    a.setVolSurface(s.getHandler())
    a._kez_keep = (o, rc, s)
    return a


def previous_state(a, snapshot):
    g = a.getCurrentGreeks()
    st = kez.OptionPreviousState()
    st.spot, st.volatility, st.rate = a.getCurrentSpot(), a.getCurrentVolatility(), a.getCurrentRate()
    st.greeks, st.price, st.snapshot_date, st.initialized = g, g.price, snapshot.isoformat(), True
    return st


def bsm(ref, expiry, call, S, K, vol, r, q):
    """Value, delta, gamma, vega, rho and theta (per year) of one unit, QuantLib analytic."""
    qref = ql.Date(ref.day, ref.month, ref.year)
    ql.Settings.instance().evaluationDate = qref
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(ql.FlatForward(qref, q, DC)),
        ql.YieldTermStructureHandle(ql.FlatForward(qref, r, DC)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(qref, ql.NullCalendar(), vol, DC)))
    o = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                         ql.EuropeanExercise(ql.Date(expiry.day, expiry.month, expiry.year)))
    o.setPricingEngine(ql.AnalyticEuropeanEngine(process))
    return dict(v=o.NPV(), delta=o.delta(), gamma=o.gamma(), vega=o.vega(), rho=o.rho(), theta=o.theta())


def black76(call, F, K, vol, r, T):
    """Value, dV/dF, d2V/dF2, dV/dsigma, dV/dr and dV/dt (per year, t = calendar time) of one unit."""
    kind = ql.Option.Call if call else ql.Option.Put
    df, sd = math.exp(-r * T), vol * math.sqrt(T)
    v = ql.blackFormula(kind, K, F, sd, df)
    d1 = math.log(F / K) / sd + 0.5 * sd
    phi = math.exp(-0.5 * d1 * d1) / math.sqrt(2 * math.pi)
    nd1 = 0.5 * math.erfc(-d1 / math.sqrt(2))
    delta = df * (nd1 if call else nd1 - 1.0)
    gamma = df * phi / (F * sd)
    vega = df * F * phi * math.sqrt(T)
    # V = df(T) B(sigma sqrt T): dV/dT = -r V + df F phi sigma / (2 sqrt T); time running shortens T.
    theta = r * v - df * F * phi * vol / (2 * math.sqrt(T))
    return dict(v=v, delta=delta, gamma=gamma, vega=vega, rho=-T * v, theta=theta)


def draw(rng):
    S = 100.0 * math.exp(rng.uniform(-0.7, 0.7))
    return dict(S=S, K=S * math.exp(rng.uniform(-0.4, 0.4)), vol=rng.uniform(0.08, 0.8), r=rng.uniform(-0.005, 0.07),
                q=rng.uniform(0.0, 0.04), days=rng.randint(60, 1500), call=rng.random() < 0.5, buy=rng.choice([1, -1]),
                move=rng.choice(["spot", "vol", "rate", "day"]), u=rng.uniform(-0.02, 0.02))


def moved(c):
    """(previous reference date, spot, vol, rate) and the current ones of the case's move."""
    S, vol, r = c["S"], c["vol"], c["r"]
    before = (REF, S, vol, r)
    if c["move"] == "spot":
        return before, (REF, S * (1 + c["u"]), vol, r)
    if c["move"] == "vol":
        return before, (REF, S, vol + c["u"], r)
    if c["move"] == "rate":
        return before, (REF, S, vol, r + 0.25 * c["u"])
    return (REF - datetime.timedelta(days=1), S, vol, r), (REF, S, vol, r)


TERMS = ("DELTA_PNL", "GAMMA_PNL", "VEGA_PNL", "THETA_PNL", "RHO_PNL", "OPTION_RESIDUAL_PNL")


def explained(g, sign, dS, dvol, dr, dt):
    terms = {"DELTA_PNL": g["delta"] * dS, "GAMMA_PNL": 0.5 * g["gamma"] * dS * dS, "VEGA_PNL": g["vega"] * dvol,
             "THETA_PNL": g["theta"] * dt, "RHO_PNL": g["rho"] * dr}
    return {k: sign * N * v for k, v in terms.items()}


def check_explain(mm, c, a1, expected, scale):
    records = {r.metric_name: r for r in a1.calculateAttributionMetrics() if r.metric_name in TERMS}
    for name in TERMS:
        mm.abs(c, name, records[name].value, expected[name], 1e-7 * scale)


def test_equity_explain_against_quantlib_greeks(rng):
    mm = Mismatches("equity option explain")
    for _ in range(cases(40)):
        c = draw(rng)
        expiry = REF + datetime.timedelta(days=c["days"])
        (ref0, S0, vol0, r0), (ref1, S1, vol1, r1) = moved(c)
        a0 = equity_adapter(ref0, expiry, c, S0, vol0, r0)
        a1 = equity_adapter(ref1, expiry, c, S1, vol1, r1)
        a1.setPreviousState(previous_state(a0, ref0))
        g0 = bsm(ref0, expiry, c["call"], S0, c["K"], vol0, r0, c["q"])
        g1 = bsm(ref1, expiry, c["call"], S1, c["K"], vol1, r1, c["q"])
        expected = explained(g0, c["buy"], S1 - S0, vol1 - vol0, r1 - r0, (ref1 - ref0).days / 365.0)
        exact = c["buy"] * N * (g1["v"] - g0["v"])
        expected["OPTION_RESIDUAL_PNL"] = exact - sum(expected.values())
        check_explain(mm, c, a1, expected, N * max(c["S"], c["K"]))
    mm.check()


def test_commodity_explain_against_black76_greeks(rng):
    mm = Mismatches("commodity option explain")
    for _ in range(cases(40)):
        c = draw(rng)
        # The one curve is both the discount and the convenience-yield curve: a move of it moves the
        # yield too, which the explain has no term for.
        if c["move"] == "rate":
            c["move"] = "vol"
        expiry = REF + datetime.timedelta(days=c["days"])
        (ref0, F0, vol0, r0), (ref1, F1, vol1, r1) = moved(c)
        a0 = commodity_adapter(ref0, expiry, c, F0, vol0, r0)
        a1 = commodity_adapter(ref1, expiry, c, F1, vol1, r1)
        a1.setPreviousState(previous_state(a0, ref0))
        T0, T1 = (expiry - ref0).days / 365.0, (expiry - ref1).days / 365.0
        g0 = black76(c["call"], F0, c["K"], vol0, r0, T0)
        g1 = black76(c["call"], F1, c["K"], vol1, r1, T1)
        expected = explained(g0, c["buy"], F1 - F0, vol1 - vol0, r1 - r0, (ref1 - ref0).days / 365.0)
        exact = c["buy"] * N * (g1["v"] - g0["v"])
        expected["OPTION_RESIDUAL_PNL"] = exact - sum(expected.values())
        check_explain(mm, c, a1, expected, N * max(c["S"], c["K"]))
    mm.check()


def listed_adapter(c, S, vol, r, expiry):
    o = kez.MVanillaOption(0 if c["call"] else 1, REF.isoformat(), S, expiry.isoformat(), expiry.isoformat(), c["K"],
                           r, c["q"], vol, REF.isoformat(), 1, 0, 0, c["buy"], N, 10000, 0.0, CALENDAR.getHandler())
    a = kez.EquityOptionAdapter(o.getHandler(), U, "EQO", "T1", "BOOK")
    a._kez_keep = o
    return a


def test_equity_explain_on_the_options_own_inputs_against_quantlib_greeks(rng):
    mm = Mismatches("equity option explain, option on numbers")
    for _ in range(cases(40)):
        c = draw(rng)
        if c["move"] == "day":
            c["move"] = "vol"
        expiry = REF + datetime.timedelta(days=c["days"])
        (_, S0, vol0, r0), (_, S1, vol1, r1) = moved(c)
        a0 = listed_adapter(c, S0, vol0, r0, expiry)
        a1 = listed_adapter(c, S1, vol1, r1, expiry)
        a1.setPreviousState(previous_state(a0, REF))
        # Rates act over Td = T - 2 days: QuantLib's flat rates scaled by Td / T give the same value.
        f = (c["days"] - 2) / c["days"]
        g0 = bsm(REF, expiry, c["call"], S0, c["K"], vol0, r0 * f, c["q"] * f)
        g1 = bsm(REF, expiry, c["call"], S1, c["K"], vol1, r1 * f, c["q"] * f)
        g0["rho"] *= f
        expected = explained(g0, c["buy"], S1 - S0, vol1 - vol0, r1 - r0, 0.0)
        exact = c["buy"] * N * (g1["v"] - g0["v"])
        expected["OPTION_RESIDUAL_PNL"] = exact - sum(expected.values())
        check_explain(mm, c, a1, expected, N * max(c["S"], c["K"]))
    mm.check()


def test_equity_volga_against_closed_form(rng):
    mm = Mismatches("equity option VOLGA")
    for _ in range(cases(30)):
        c = draw(rng)
        expiry = REF + datetime.timedelta(days=c["days"])
        a = equity_adapter(REF, expiry, c, c["S"], c["vol"], c["r"])
        a.setMonteCarloMetricsEnabled(False, False, False)
        volga = [r for r in a.calculateRiskMetrics() if r.metric_name == "VOLGA"][0]
        S, K, vol, r, q = c["S"], c["K"], c["vol"], c["r"], c["q"]
        T = c["days"] / 365.0
        d1 = (math.log(S / K) + (r - q + 0.5 * vol * vol) * T) / (vol * math.sqrt(T))
        d2 = d1 - vol * math.sqrt(T)
        phi = math.exp(-0.5 * d1 * d1) / math.sqrt(2 * math.pi)
        expected = c["buy"] * N * S * math.exp(-q * T) * phi * math.sqrt(T) * d1 * d2 / vol * 1e-6
        mm.abs(c, "volga", volga.value, expected, 1e-9 * N * S * math.sqrt(T) * 1e-4 + 1e-6 * abs(expected))
        mm.equal(c, "unit", volga.unit_code, kez.UnitCode_CCY_PER_PCT_BP)
    mm.check()


def test_equity_reprice_reads_the_surface_under_each_listed_id(rng):
    mm = Mismatches("equity option reprice surface ids")
    for _ in range(cases(20)):
        c = draw(rng)
        expiry = REF + datetime.timedelta(days=c["days"])
        a = equity_adapter(REF, expiry, c, c["S"], c["vol"], c["r"])
        listed = a.getRequiredMarketDataIDs()
        mm.equal(c, "listed", U + "_VOL" in listed, True)
        vol2 = c["vol"] * math.exp(rng.uniform(-0.4, 0.4))
        rc = curve(REF, c["r"])
        shocked = surface(REF, c["S"], vol2, rc, c["q"])
        expected = c["buy"] * N * bsm(REF, expiry, c["call"], c["S"], c["K"], vol2, c["r"], c["q"])["v"]
        for key in (U + "_VOL", U):
            s = kez.UnifiedMarketScenario()
            s.equity_prices = {U: c["S"]}
            s.setEquityVolSurface(key, shocked.getHandler())
            mm.abs(dict(c, key=key), "reprice", a.reprice(s), expected, 1e-9 * N * max(c["S"], c["K"]))
    mm.check()
