"""The FX options adapter's scenario repricing against QuantLib Garman-Kohlhagen.

Where they coincide: flat continuously compounded rates and a constant volatility on Act365Fixed
times (T = Td = days / 365), one unit of time per 365 days; the adapter's VaR reference spot is the
option's own spot, so a scenario spot c moves the option to c, and the peer prices the rebuilt
market by hand (GarmanKohlagenProcess, AnalyticEuropeanEngine).
- Vanilla calls and puts (MVanillaOption on explicit numbers, bought or sold, notional 1e6): the
  repriced value (the discounted market value) is buySell x notional x the peer's NPV, to 1e-9 of
  notional x spot; strikes and shocked spots around the spot, volatility 0.01 to 1.0, rates -2 % to
  8 %, expiries 1 day to 10 years.
- Cash-or-nothing digitals (MDigitalOption on explicit numbers, type 1 a call, 3 a put, engine 1):
  against CashOrNothingPayoff under the same engine, to 1e-9 of the amount.
- Barrier options (MVanillaBarriers, closed form, monitoring mode 0, which observes the barrier at
  expiry): repriced at a shocked spot against the peer's vanilla and cash-or-nothing prices over the
  surviving terminal spots (the composition of test_fx_barrier_options.py), every barrier type,
  bought and sold, to 1e-9 of notional x spot.
- The daily explain of a vanilla against a previous state taken from a scenario of yesterday's spot
  (within 1 % of today's): DAILY_PNL is the peer's value today minus its value at yesterday's spot
  one day longer to expiry; DELTA_PNL and GAMMA_PNL are the peer's delta and gamma at the state's
  market times the move, THETA_PNL the peer's theta per year over one day, and the residual what is
  left: second order (the cross term of delta and time, third order in spot), to 1e-8 of notional x
  spot; expiries of 30 days or more.
- The DELTA and GAMMA records against central differences of reprice itself (spot +- 1e-4 S), to
  1e-4 of the value (the vega row against a surface bump is in the C++ suite).
"""
import datetime
import math

import QuantLib as ql

import kez
from conftest import cases
from test_fx_barrier_options import expiry_observed
from test_fx_barrier_options import process as bsm_process
from xcheck import Mismatches

REF = datetime.date(2025, 1, 2)
QREF = ql.Date(2, 1, 2025)
DC = ql.Actual365Fixed()


def gk(S, rd, rf, sigma):
    ql.Settings.instance().evaluationDate = QREF
    return ql.GarmanKohlagenProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(ql.FlatForward(QREF, rf, DC)),
        ql.YieldTermStructureHandle(ql.FlatForward(QREF, rd, DC)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(QREF, ql.NullCalendar(), sigma, DC)))


def peer(payoff, days, S, rd, rf, sigma):
    option = ql.VanillaOption(payoff, ql.EuropeanExercise(QREF + days))
    option.setPricingEngine(ql.AnalyticEuropeanEngine(gk(S, rd, rf, sigma)))
    return option.NPV()


def draw(rng):
    S = 7.0 * math.exp(rng.uniform(-0.5, 0.5))
    days = rng.choice([1, 7, rng.randint(2, 3650)])
    return (S, S * math.exp(rng.uniform(-0.3, 0.3)), rng.uniform(0.01, 1.0), rng.uniform(-0.02, 0.08),
            rng.uniform(-0.02, 0.08), days, S * math.exp(rng.uniform(-0.1, 0.1)))


def adapter(option, S):
    a = kez.FXOptionsAdapter(option.getHandler(), "USDCNY", "T1", "BOOK")
    a.setVarReferenceFxSpot(S)
    return a


def scenario(spot):
    s = kez.UnifiedMarketScenario()
    s.fx_spots = {"USDCNY": spot}
    return s


def test_vanilla_and_digital_reprice_against_garman_kohlhagen(rng):
    mm = Mismatches("FX options adapter reprice")
    for _ in range(cases(200)):
        S, K, sigma, rd, rf, days, shocked = draw(rng)
        call = rng.random() < 0.5
        buy = rng.choice([1, -1])
        T = days / 365.0
        case = dict(S=S, K=K, sigma=sigma, rd=rd, rf=rf, days=days, shocked=shocked, call=call, buy=buy)
        option = kez.MVanillaOption(0 if call else 1, K, sigma, T, T, rd, rf, S, buy, 1e6)
        right = ql.Option.Call if call else ql.Option.Put
        expected = buy * 1e6 * peer(ql.PlainVanillaPayoff(right, K), days, shocked, rd, rf, sigma)
        mm.abs(case, "vanilla reprice", adapter(option, S).reprice(scenario(shocked)), expected, 1e-9 * 1e6 * S)

        calendar = kez.MCalendar()
        expiry = (REF + datetime.timedelta(days=days)).isoformat()
        digital = kez.MDigitalOption(REF.isoformat(), 1 if call else 3, buy, S, K, sigma, expiry, expiry, rd, rf,
                                     REF.isoformat(), 250000.0, calendar.getHandler(), 1, 1, 0.0, 0.0, 0.0)
        expected = buy * 250000.0 * peer(ql.CashOrNothingPayoff(right, K, 1.0), days, shocked, rd, rf, sigma)
        mm.abs(case, "digital reprice", adapter(digital, S).reprice(scenario(shocked)), expected, 1e-9 * 250000.0)
    mm.check()


def test_barrier_reprice_against_expiry_observed_peer_prices(rng):
    mm = Mismatches("FX options adapter barrier reprice")
    calendar = kez.MCalendar()
    for _ in range(cases(80)):
        S = 7.0 * math.exp(rng.uniform(-0.5, 0.5))
        sigma, rd, rf = rng.uniform(0.03, 0.6), rng.uniform(-0.02, 0.08), rng.uniform(-0.02, 0.08)
        days = rng.choice([7, rng.randint(8, 1500)])
        K = S * math.exp(rng.uniform(-0.2, 0.2))
        L, U = S * math.exp(-rng.uniform(0.02, 0.3)), S * math.exp(rng.uniform(0.02, 0.3))
        btype, call, buy = rng.randint(1, 7), rng.random() < 0.5, rng.choice([1, -1])
        H = L if btype in (2, 3) else U
        shocked = S * math.exp(rng.uniform(-0.1, 0.1))
        expiry = (REF + datetime.timedelta(days=days)).isoformat()
        option = kez.MVanillaBarriers(0 if call else 1, btype, REF.isoformat(), S, buy, expiry, expiry, K, H, rd, rf,
                                      sigma, 1e6, 0.0, 1, 0, L, 0.0, 0.0, 0.5826, False, calendar.getHandler(), 1,
                                      REF.isoformat(), 1000)
        case = dict(S=S, K=K, L=L, U=U, type=btype, call=call, buy=buy, sigma=sigma, rd=rd, rf=rf, days=days,
                    shocked=shocked)
        expected = buy * 1e6 * expiry_observed(bsm_process(shocked, rd, rf, sigma), call, K, L, U, btype, days)
        mm.abs(case, "barrier reprice", adapter(option, S).reprice(scenario(shocked)), expected, 1e-9 * 1e6 * S)
    mm.check()


def test_delta_and_gamma_records_are_differences_of_reprice(rng):
    mm = Mismatches("FX options adapter Greek records")
    for _ in range(cases(50)):
        S, K, sigma, rd, rf, days, _ = draw(rng)
        sigma = max(sigma, 0.05)
        days = max(days, 30)
        T = days / 365.0
        call = rng.random() < 0.5
        case = dict(S=S, K=K, sigma=sigma, rd=rd, rf=rf, days=days, call=call)
        a = adapter(kez.MVanillaOption(0 if call else 1, K, sigma, T, T, rd, rf, S, 1, 1e6), S)
        records = {r.description: r.value for r in a.calculateRiskMetrics()}
        # Differences at the records' own step: at 1e-3 S their truncation error exceeds the tolerance
        # on short options far from the strike, whose delta and gamma bend sharply.
        g = 1e-4 * S
        up, mid, dn = (a.reprice(scenario(x)) for x in (S + g, S, S - g))
        scale = 1e6 * max(abs(records["Delta CCY1"]) / 1e6, 1e-3)
        mm.abs(case, "delta", records["Delta CCY1"], (up - dn) / (2 * g), 1e-4 * scale)
        gamma = (up - 2 * mid + dn) / (g * g)
        mm.abs(case, "gamma", records["Gamma CCY1"], gamma, 1e-4 * max(abs(gamma), 1e6 / S / S * 1e-2))
    mm.check()


def test_bad_handles_and_scenarios():
    option = kez.MVanillaOption(0, 7.2, 0.05, 1.0, 1.0, 0.02, 0.05, 7.1, 1, 1e6)
    a = kez.FXOptionsAdapter(option.getHandler(), "USDCNY")
    try:
        a.reprice(kez.UnifiedMarketScenario())
        raise AssertionError("no error")
    except RuntimeError as e:
        assert str(e) == "FXOptionsAdapter: cannot resolve market inputs for reprice. Currency pair: USDCNY"
    try:
        kez.FXOptionsAdapter(None)
        raise AssertionError("no error")
    except ValueError as e:
        assert "FXOptionsAdapter: option is null" in str(e)
    curve = kez.MYieldCurve("2025-01-02", '["2026-01-02"]', "[0.02]", 366, 1, 2)
    try:
        kez.FXOptionsAdapter(curve.getHandler())
        raise AssertionError("no error")
    except TypeError as e:
        assert "option" in str(e) and "FXOptionBase" in str(e)


def test_vanilla_daily_explain_against_garman_kohlhagen_greeks(rng):
    mm = Mismatches("FX options adapter daily explain")
    for _ in range(cases(60)):
        S, K, sigma, rd, rf, days, _ = draw(rng)
        days = max(days, 30)
        call = rng.random() < 0.5
        buy = rng.choice([1, -1])
        S0 = S * math.exp(rng.uniform(-0.01, 0.01))
        case = dict(S=S, S0=S0, K=K, sigma=sigma, rd=rd, rf=rf, days=days, call=call, buy=buy)
        T = days / 365.0
        option = kez.MVanillaOption(0 if call else 1, K, sigma, T, T, rd, rf, S, buy, 1e6)
        a = adapter(option, S)
        a.setPreviousStateFromScenario(scenario(S0), "")
        out = {}
        for r in a.calculateAttributionMetrics():
            out.setdefault(r.metric_name, r.value)
        payoff = ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K)
        ql.Settings.instance().evaluationDate = QREF
        # The previous state is the snapshot day's: its price and its Greeks with a day more to run.
        at_state = ql.VanillaOption(payoff, ql.EuropeanExercise(QREF + days + 1))
        at_state.setPricingEngine(ql.AnalyticEuropeanEngine(gk(S0, rd, rf, sigma)))
        scale = buy * 1e6
        dS = S - S0
        daily = scale * (peer(payoff, days, S, rd, rf, sigma) - peer(payoff, days + 1, S0, rd, rf, sigma))
        terms = {"DELTA_PNL": scale * at_state.delta() * dS, "GAMMA_PNL": scale * 0.5 * at_state.gamma() * dS * dS,
                 "THETA_PNL": scale * at_state.theta() / 365.0, "VEGA_PNL": 0.0, "RHO_PNL": 0.0}
        tol = 1e-8 * 1e6 * S
        mm.abs(case, "DAILY_PNL", out["DAILY_PNL"], daily, tol)
        for name, value in terms.items():
            mm.abs(case, name, out[name], value, tol)
        mm.abs(case, "OPTION_RESIDUAL_PNL", out["OPTION_RESIDUAL_PNL"], daily - sum(terms.values()), 3 * tol)
    mm.check()


def test_forward_delta_records_in_both_currencies_against_garman_kohlhagen(rng):
    # The two FORWARD_DELTA records against the closed form on F = S exp((rd - rf) T): the first
    # leg's is the premium-adjusted N N(d2) K / F (calls; -N N(-d2) K / F for puts), the second's the
    # plain N N(d1) (calls; -N N(-d1) for puts), both amounts of the first currency and carrying it
    # (the second was labelled with the second currency), bought and sold, negative rates included.
    mm = Mismatches("FX options adapter forward deltas")
    n = lambda x: 0.5 * math.erfc(-x / math.sqrt(2.0))  # noqa: E731
    for _ in range(cases(60)):
        S, K, sigma, rd, rf, days, _ = draw(rng)
        call = rng.random() < 0.5
        buy = rng.choice([1, -1])
        T = days / 365.0
        option = kez.MVanillaOption(0 if call else 1, K, sigma, T, T, rd, rf, S, buy, 1e6)
        rows = {r.leg: r for r in adapter(option, S).calculateRiskMetrics() if r.metric_name == "FORWARD_DELTA"}
        F = S * math.exp((rd - rf) * T)
        d1 = (math.log(F / K) + 0.5 * sigma * sigma * T) / (sigma * math.sqrt(T))
        d2 = d1 - sigma * math.sqrt(T)
        w = 1.0 if call else -1.0
        case = dict(S=S, K=K, sigma=sigma, rd=rd, rf=rf, days=days, call=call, buy=buy)
        adjusted = buy * 1e6 * w * n(w * d2) * K / F
        plain = buy * 1e6 * w * n(w * d1)
        mm.abs(case, "premium-adjusted", rows["USD"].value, adjusted, 1e-7 * 1e6)
        mm.abs(case, "plain", rows["CNY"].value, plain, 1e-7 * 1e6)
        mm.abs(case, "currencies", float(rows["USD"].currency == rows["CNY"].currency == "USD"), 1.0, 0.0)
    mm.check()
