"""The equity and commodity option adapters' scenario repricing against QuantLib.

Where they coincide: a flat surface (one implied volatility at every strike and expiry), a flat
continuously compounded risk-free curve and a continuous dividend (or convenience) yield, on
Act365Fixed times T = Td = days / 365 with expiry and delivery on one date; the adapter re-creates a
vanilla Black-Scholes on those inputs.
- Equity calls and puts, bought or sold, notional 100: `reprice` with the spot, the volatility, the
  rate or the dividend yield shocked one at a time (a scenario price 'FC_<u>', a scenario surface at
  another volatility or on another curve, a '<u>_DIVIDEND' curve) against BlackScholesMertonProcess
  with AnalyticEuropeanEngine on the market rebuilt by hand, to 1e-9 of notional x spot; strikes deep
  in and out of the money (K = S e^u, |u| <= 1.5), volatility 0.01 to 1.5, expiries 1 day to 10 years.
- Commodity calls and puts with the convenience yield equal to the rate (the price is the forward):
  against ql.blackFormula (Black-76) at the shocked price, to 1e-9 of notional x price.
- DELTA, GAMMA and VEGA records against central differences of `reprice` in their own units: equity
  cash delta S dV/dS, cash gamma S d2V/dS2; commodity dV/dP and d2V/dP2; vega per vol point.
"""
import datetime
import json
import math

import QuantLib as ql

import kez
from conftest import cases
from xcheck import Mismatches

REF = datetime.date(2025, 1, 2)
QREF = ql.Date(2, 1, 2025)
DC = ql.Actual365Fixed()
U = "000300.SH"
CALENDAR = kez.MCalendar()


def iso(days):
    return (REF + datetime.timedelta(days=days)).isoformat()


def curve(rate):
    pillars = json.dumps([iso(d) for d in (365, 730, 1825, 3650, 7300)])
    return kez.MYieldCurve(REF.isoformat(), pillars, json.dumps([rate] * 5), 366, 1, 2)


def surface(spot, vol, rate, dividend):
    expiries, strikes = [], []
    for d in (1, 30, 365, 3650, 7300):
        for k in (1e-3, 0.1, 1.0, 10.0, 1e3):
            expiries.append(iso(d))
            strikes.append(k * spot)
    n = len(strikes)
    keep = curve(rate)
    s = kez.MVolSurface(REF.isoformat(), spot, json.dumps(expiries), json.dumps([0] * n), json.dumps(strikes),
                        json.dumps([0.0] * n), keep, dividend, 0, CALENDAR, 0, "", json.dumps([vol] * n), 3, True)
    s._kez_keep = keep
    return s


def bsm(call, S, K, vol, r, q, days):
    ql.Settings.instance().evaluationDate = QREF
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(ql.FlatForward(QREF, q, DC)),
        ql.YieldTermStructureHandle(ql.FlatForward(QREF, r, DC)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(QREF, ql.NullCalendar(), vol, DC)))
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                              ql.EuropeanExercise(QREF + days))
    option.setPricingEngine(ql.AnalyticEuropeanEngine(process))
    return option.NPV()


def dated_option(call, K, days, buy, notional, S=100.0):
    expiry = iso(days)
    return kez.MVanillaOption(0 if call else 1, REF.isoformat(), S, expiry, expiry, K, 0.0, 0.0, 0.2,
                              REF.isoformat(), 1, 0, 1, buy, notional, 10000, 0.0, CALENDAR.getHandler())


def draw(rng):
    S = 100.0 * math.exp(rng.uniform(-1.0, 1.0))
    return dict(S=S, K=S * math.exp(rng.uniform(-1.5, 1.5)), vol=rng.uniform(0.01, 1.5),
                r=rng.uniform(-0.01, 0.08), q=rng.uniform(0.0, 0.05), days=rng.choice([1, 7, rng.randint(2, 3650)]),
                call=rng.random() < 0.5, buy=rng.choice([1, -1]))


def equity_adapter(c, base):
    option = dated_option(c["call"], c["K"], c["days"], c["buy"], 100.0, c["S"])
    a = kez.EquityOptionAdapter(option.getHandler(), U, "EQO", "T1", "BOOK")
    a.setVolSurface(base.getHandler())
    return a


def test_equity_reprice_against_black_scholes_merton(rng):
    mm = Mismatches("equity option adapter reprice")
    for _ in range(cases(60)):
        c = draw(rng)
        base = surface(c["S"], c["vol"], c["r"], c["q"])
        a = equity_adapter(c, base)
        S2 = c["S"] * math.exp(rng.uniform(-0.3, 0.3))
        vol2 = min(max(c["vol"] * math.exp(rng.uniform(-0.5, 0.5)), 0.01), 1.5)
        r2, q2 = c["r"] + rng.uniform(-0.02, 0.02), c["q"] + rng.uniform(-0.02, 0.02)
        rows = []
        s = kez.UnifiedMarketScenario()
        s.equity_prices = {"FC_" + U: S2}
        rows.append(("spot", s, (S2, c["vol"], c["r"], c["q"])))
        # The scenarios share the surfaces with their wrappers, which must outlive them.
        shocked_vol, shocked_rate = surface(c["S"], vol2, c["r"], c["q"]), surface(c["S"], c["vol"], r2, c["q"])
        s = kez.UnifiedMarketScenario()
        s.setEquityVolSurface(U, shocked_vol.getHandler())
        rows.append(("vol", s, (c["S"], vol2, c["r"], c["q"])))
        s = kez.UnifiedMarketScenario()
        s.setEquityVolSurface(U, shocked_rate.getHandler())
        rows.append(("rate", s, (c["S"], c["vol"], r2, c["q"])))
        s = kez.UnifiedMarketScenario()
        dividend = curve(q2)
        s.setYieldCurve(U + "_DIVIDEND", dividend.getHandler())
        rows.append(("dividend", s, (c["S"], c["vol"], c["r"], q2)))
        for name, scenario, (S, vol, r, q) in rows:
            expected = c["buy"] * 100.0 * bsm(c["call"], S, c["K"], vol, r, q, c["days"])
            mm.abs(dict(c, shocked=name), name, a.reprice(scenario), expected, 1e-9 * 100.0 * max(S, c["K"]))
    mm.check()


def test_commodity_reprice_against_black76(rng):
    mm = Mismatches("commodity option adapter reprice")
    for _ in range(cases(60)):
        c = draw(rng)
        r = c["r"]
        option = dated_option(c["call"], c["K"], c["days"], c["buy"], 10.0, c["S"])
        a = kez.CommodityOptionAdapter(option.getHandler(), "CU2406", "CUO", "T2")
        rc = curve(r)
        a.setDiscountCurve(rc.getHandler())
        a.setConvenienceYieldCurve(rc.getHandler())
        a.setSpotPrice(c["S"])
        base = surface(c["S"], c["vol"], r, 0.0)
        a.setVolSurface(base.getHandler())
        F = c["S"] * math.exp(rng.uniform(-0.3, 0.3))
        s = kez.UnifiedMarketScenario()
        s.commodity_prices = {"CU2406": F}
        T = c["days"] / 365.0
        expected = c["buy"] * 10.0 * ql.blackFormula(ql.Option.Call if c["call"] else ql.Option.Put, c["K"], F,
                                                     c["vol"] * math.sqrt(T), math.exp(-r * T))
        mm.abs(c, "black76", a.reprice(s), expected, 1e-9 * 10.0 * max(F, c["K"]))
    mm.check()


def test_greek_records_are_differences_of_reprice(rng):
    mm = Mismatches("equity option adapter Greek records")
    for _ in range(cases(20)):
        c = draw(rng)
        c.update(vol=max(c["vol"], 0.05), days=max(c["days"], 30))
        c["K"] = c["S"] * math.exp(rng.uniform(-0.3, 0.3))
        base = surface(c["S"], c["vol"], c["r"], c["q"])
        a = equity_adapter(c, base)
        a.setMonteCarloMetricsEnabled(False, False, False)
        records = {r.metric_name: r.value for r in a.calculateRiskMetrics()}
        S, h = c["S"], 1e-4 * c["S"]

        def at_spot(x):
            s = kez.UnifiedMarketScenario()
            s.equity_prices = {U: x}
            return a.reprice(s)

        def at_vol(v):
            shocked = surface(S, v, c["r"], c["q"])
            s = kez.UnifiedMarketScenario()
            s.setEquityVolSurface(U, shocked.getHandler())
            return a.reprice(s)

        # The first difference on the smaller step (its truncation grows with the step squared times
        # the third derivative, large on short low-volatility options near the strike), the second on
        # the larger one (its rounding grows with the inverse step squared).
        hd = 1e-5 * S
        delta = (at_spot(S + hd) - at_spot(S - hd)) / (2 * hd) * S
        up, mid, dn = at_spot(S + h), at_spot(S), at_spot(S - h)
        gamma = (up - 2 * mid + dn) / (h * h) * S
        vega = (at_vol(c["vol"] + 1e-4) - at_vol(c["vol"] - 1e-4)) / 2e-4 * 0.01
        scale = 100.0 * S
        mm.abs(c, "delta", records["DELTA"], delta, 1e-6 * scale)
        mm.abs(c, "gamma", records["GAMMA"], gamma, 1e-4 * max(abs(gamma), 1e-2 * scale))
        mm.abs(c, "vega", records["VEGA"], vega, 1e-6 * scale)
    mm.check()


def test_commodity_greek_records_are_differences_of_reprice(rng):
    mm = Mismatches("commodity option adapter Greek records")
    for _ in range(cases(20)):
        c = draw(rng)
        c.update(vol=max(c["vol"], 0.05), days=max(c["days"], 30))
        c["K"] = c["S"] * math.exp(rng.uniform(-0.3, 0.3))
        option = dated_option(c["call"], c["K"], c["days"], c["buy"], 10.0, c["S"])
        a = kez.CommodityOptionAdapter(option.getHandler(), "CU2406")
        rc = curve(c["r"])
        a.setDiscountCurve(rc.getHandler())
        a.setSpotPrice(c["S"])
        base = surface(c["S"], c["vol"], c["r"], 0.0)
        a.setVolSurface(base.getHandler())
        records = {r.metric_name: r.value for r in a.calculateRiskMetrics()}
        S = c["S"]

        def at(price, vol=None):
            s = kez.UnifiedMarketScenario()
            s.commodity_prices = {"CU2406": price}
            if vol is not None:
                shocked = surface(S, vol, c["r"], 0.0)
                s.setEquityVolSurface("CU2406_VOL", shocked.getHandler())
                return a.reprice(s)
            return a.reprice(s)

        hd, h = 1e-5 * S, 1e-4 * S
        delta = (at(S + hd) - at(S - hd)) / (2 * hd)
        gamma = (at(S + h) - 2 * at(S) + at(S - h)) / (h * h)
        vega = (at(S, c["vol"] + 1e-4) - at(S, c["vol"] - 1e-4)) / 2e-4 * 0.01
        mm.abs(c, "delta", records["DELTA"], delta, 1e-6 * 10.0)
        mm.abs(c, "gamma", records["GAMMA"], gamma, 1e-4 * max(abs(gamma), 1e-2 * 10.0 / S))
        mm.abs(c, "vega", records["VEGA"], vega, 1e-6 * 10.0 * S)
    mm.check()
