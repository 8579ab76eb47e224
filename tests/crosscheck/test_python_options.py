"""The Python vanilla, barrier and digital option classes against QuantLib.

Where they coincide:
- Vanilla European options on explicit numbers (MVanillaOption with the forward derived from spot and
  rates, T = Td = days / 365) against AnalyticEuropeanEngine on flat continuous curves and a constant
  volatility on Act365Fixed: the unit price (Price(1, False)), the plain delta (Delta(True, False)),
  Gamma(False, False), the peer's gamma for a move of 1% of the spot (x S / 100), and Vega(True, False),
  the peer's vega per volatility point (/ 100).
  The scaled price is -buySell x notional x the unit price.
- Closed-form single barriers (the MVanillaBarriers.d... kernels, no rebate) against
  AnalyticBarrierEngine: r the domestic rate, b = r - q the cost of carry.
- Cash-or-nothing digitals (MDigitals.dCashOrNothingCall/Put) against a CashOrNothingPayoff under
  AnalyticEuropeanEngine; and MDigitalOption on explicit numbers (type 1 a cash call, type 3 a cash put,
  on 1 unit of notional) likewise, its price -buySell x the peer's value.
"""
import datetime
import math

import QuantLib as ql

import kez
from conftest import cases
from xcheck import Mismatches

REF = datetime.date(2025, 1, 15)
QREF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()


def flat(rate):
    return ql.YieldTermStructureHandle(ql.FlatForward(QREF, rate, DC, ql.Continuous))


def process(S, r, q, sigma):
    return ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), flat(q), flat(r),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(QREF, ql.NullCalendar(), sigma, DC)))


def market(rng):
    S = 100.0 * math.exp(rng.uniform(-0.3, 0.3))
    return (S, S * math.exp(rng.uniform(-0.3, 0.3)), rng.uniform(0.05, 0.6), rng.uniform(-0.01, 0.08),
            rng.uniform(-0.01, 0.06), rng.randint(7, 1500))


def test_vanilla_price_and_greeks_against_analytic_european(rng):
    ql.Settings.instance().evaluationDate = QREF
    mm = Mismatches("Python vanilla option")
    for _ in range(cases(200)):
        S, K, sigma, r, q, days = market(rng)
        call = rng.random() < 0.5
        buy = rng.choice([1, -1])
        T = days / 365.0
        case = dict(S=S, K=K, sigma=sigma, r=r, q=q, days=days, call=call, buy=buy)
        peer = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                                ql.EuropeanExercise(QREF + days))
        peer.setPricingEngine(ql.AnalyticEuropeanEngine(process(S, r, q, sigma)))
        option = kez.MVanillaOption(0 if call else 1, K, sigma, T, T, r, q, S, buy, 1e6)
        mm.abs(case, "unit price", option.Price(1, False), peer.NPV(), 1e-9 * S)
        mm.abs(case, "position price", option.Price(), -buy * 1e6 * peer.NPV(), 1e-9 * S * 1e6)
        mm.abs(case, "plain delta", option.Delta(True, False), peer.delta(), 1e-9)
        mm.abs(case, "gamma per 1% of spot", option.Gamma(False, False), peer.gamma() * S / 100.0, 1e-9)
        mm.abs(case, "vega per point", option.Vega(True, False), peer.vega() / 100.0, 1e-9 * S)
    mm.check()


KERNELS = {
    (ql.Barrier.DownOut, ql.Option.Call): kez.MVanillaBarriers.dDownOutCall,
    (ql.Barrier.DownOut, ql.Option.Put): kez.MVanillaBarriers.dDownOutPut,
    (ql.Barrier.DownIn, ql.Option.Call): kez.MVanillaBarriers.dDownInCall,
    (ql.Barrier.DownIn, ql.Option.Put): kez.MVanillaBarriers.dDownInPut,
    (ql.Barrier.UpOut, ql.Option.Call): kez.MVanillaBarriers.dUpOutCall,
    (ql.Barrier.UpOut, ql.Option.Put): kez.MVanillaBarriers.dUpOutPut,
    (ql.Barrier.UpIn, ql.Option.Call): kez.MVanillaBarriers.dUpInCall,
    (ql.Barrier.UpIn, ql.Option.Put): kez.MVanillaBarriers.dUpInPut,
}


def test_barrier_kernels_against_analytic_barrier_engine(rng):
    ql.Settings.instance().evaluationDate = QREF
    mm = Mismatches("Python barrier kernels")
    for _ in range(cases(200)):
        S, K, sigma, r, q, days = market(rng)
        (kind, right), kernel = rng.choice(sorted(KERNELS.items()))
        down = kind in (ql.Barrier.DownOut, ql.Barrier.DownIn)
        H = S * math.exp(-rng.uniform(0.02, 0.3) if down else rng.uniform(0.02, 0.3))
        T = days / 365.0
        case = dict(S=S, K=K, H=H, sigma=sigma, r=r, q=q, days=days, kind=kind, right=right)
        peer = ql.BarrierOption(kind, H, 0.0, ql.PlainVanillaPayoff(right, K), ql.EuropeanExercise(QREF + days))
        peer.setPricingEngine(ql.AnalyticBarrierEngine(process(S, r, q, sigma)))
        mm.abs(case, "barrier value", kernel(S, K, H, 0.0, r, r - q, sigma, T, T, None, False), peer.NPV(),
               1e-8 * S)
    mm.check()


def test_cash_or_nothing_against_analytic_european(rng):
    ql.Settings.instance().evaluationDate = QREF
    calendar = kez.MCalendar()
    mm = Mismatches("Python digitals")
    for _ in range(cases(200)):
        S, K, sigma, r, q, days = market(rng)
        call = rng.random() < 0.5
        cash = rng.uniform(1.0, 20.0)
        buy = rng.choice([1, -1])
        T = days / 365.0
        case = dict(S=S, K=K, sigma=sigma, r=r, q=q, days=days, call=call, cash=cash, buy=buy)
        right = ql.Option.Call if call else ql.Option.Put
        peer = ql.VanillaOption(ql.CashOrNothingPayoff(right, K, cash), ql.EuropeanExercise(QREF + days))
        peer.setPricingEngine(ql.AnalyticEuropeanEngine(process(S, r, q, sigma)))
        kernel = kez.MDigitals.dCashOrNothingCall if call else kez.MDigitals.dCashOrNothingPut
        mm.abs(case, "kernel", kernel(S, K, cash, r, q, sigma, T, T), peer.NPV(), 1e-9 * cash)

        expiry = (REF + datetime.timedelta(days=days)).isoformat()
        digital = kez.MDigitalOption(REF.isoformat(), 1 if call else 3, buy, S, K, sigma, expiry, expiry, r, q,
                                     REF.isoformat(), cash, calendar.getHandler(), 1, 1, 0.0, 0.0, 0.0)
        mm.abs(case, "MDigitalOption price", digital.Price(), -buy * peer.NPV(), 1e-9 * cash)
    mm.check()
