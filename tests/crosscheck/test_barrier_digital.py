"""Barrier and digital engines against QuantLib.

Where they coincide: flat continuously compounded rates and volatility on Act365Fixed times, expiry
= delivery, whole days. QuantLib's analytic European engine prices the vanilla and the
cash-or-nothing (pays 1) payoffs.
- The closed-form barrier observes the barrier at expiry only, which no peer engine does: each
  knock-out is the vanilla payoff over the surviving terminal spots, written here from the peer's
  vanilla and cash-or-nothing prices (a call over (a, b) above K is C(a) + (a - K) D(a) minus the
  same at b); a knock-in is the vanilla minus its knock-out.
- The grid barrier engine observes continuously: against AnalyticBarrierEngine (no rebate), to 1 %
  of the price plus 0.01 (800 nodes, 365 Crank-Nicolson steps).
- The barrier product's grid (upper spot argument 2.0, 365 implicit steps) over wide ranges, the
  up barrier beyond twice the strike and the spot far above the strike included: to 1.5 % of the
  price plus 0.02 (spot 100).
- Digitals: closed form to 1e-10, call-spread replication to 1e-6. The product's grid is fitted
  to the option (log spot, nodes of a fiftieth of sigma sqrt(T), the strike on a node, implicit
  first steps): within 5e-4 from 1 % to 150 % volatility, a day to ten years, strikes three
  standard deviations or 50 % either side and negative rates.
"""
import math

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches

REF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()


def process(S, rd, rf, sigma):
    ql.Settings.instance().evaluationDate = REF
    return ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(ql.FlatForward(REF, rf, DC)),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, rd, DC)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(REF, ql.NullCalendar(), sigma, DC)))


def european(proc, payoff, days):
    option = ql.VanillaOption(payoff, ql.EuropeanExercise(REF + days))
    option.setPricingEngine(ql.AnalyticEuropeanEngine(proc))
    return option.NPV()


def draw(rng):
    S = 100.0
    sigma = rng.uniform(0.05, 0.5)
    days = rng.randint(30, 730)
    return S, rng.uniform(-0.01, 0.08), rng.uniform(-0.01, 0.06), sigma, days


def test_expiry_observed_closed_form(rng):
    mm = Mismatches("EuropeanBarrierBS against peer vanilla and digital prices")
    for _ in range(cases(150)):
        S, rd, rf, sigma, days = draw(rng)
        T = days / 365.0
        proc = process(S, rd, rf, sigma)
        call = rng.random() < 0.5
        K = S * math.exp(rng.uniform(-0.2, 0.2))
        L = S * math.exp(-rng.uniform(0.02, 0.3))
        U = S * math.exp(rng.uniform(0.02, 0.3))
        btype = rng.randint(1, 7)
        H = L if btype in (2, 3) else U
        w = ql.Option.Call if call else ql.Option.Put

        def vanilla(k):
            return european(proc, ql.PlainVanillaPayoff(w, k), days)

        def digital(k):
            return european(proc, ql.CashOrNothingPayoff(w, k, 1.0), days)

        def region(a, b):
            # Discounted vanilla payoff over terminal spots in (a, b), a or b None for 0 / infinity.
            if call:
                a = max(a or 0.0, K)
                if b is not None and b <= a:
                    return 0.0
                top = 0.0 if b is None else vanilla(b) + (b - K) * digital(b)
                return vanilla(a) + (a - K) * digital(a) - top
            b = K if b is None else min(b, K)
            a = a or 0.0
            if b <= a:
                return 0.0
            bottom = 0.0 if a == 0.0 else vanilla(a) + (K - a) * digital(a)
            return vanilla(b) + (K - b) * digital(b) - bottom

        full = vanilla(K)
        out = {1: None, 2: region(H, None), 3: region(H, None), 4: region(None, H), 5: region(None, H),
               6: region(L, U), 7: region(L, U)}[btype]
        peer = full if btype == 1 else out if btype in (3, 5, 7) else full - out
        got = hooks.barrierClosedForm(call, S, K, rd, rf, sigma, T, H, L, U, btype)
        mm.abs(dict(call=call, K=K, H=H, L=L, U=U, type=btype, rd=rd, rf=rf, sigma=sigma, T=T), "closed form", got,
               peer, 1e-9 * S)
    mm.check()


def test_grid_barrier_against_analytic_barrier_engine(rng):
    mm = Mismatches("FdmBarrierEngine against AnalyticBarrierEngine")
    kinds = {2: ql.Barrier.DownIn, 3: ql.Barrier.DownOut, 4: ql.Barrier.UpIn, 5: ql.Barrier.UpOut}
    for _ in range(cases(12)):
        S, rd, rf, sigma, days = draw(rng)
        T = days / 365.0
        call = rng.random() < 0.5
        K = S * math.exp(rng.uniform(-0.1, 0.1))
        btype = rng.randint(2, 5)
        H = S * math.exp(-rng.uniform(0.03, 0.2)) if btype in (2, 3) else S * math.exp(rng.uniform(0.03, 0.2))
        option = ql.BarrierOption(kinds[btype], H, 0.0,
                                  ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                                  ql.EuropeanExercise(REF + days))
        option.setPricingEngine(ql.AnalyticBarrierEngine(process(S, rd, rf, sigma)))
        peer = option.NPV()
        got = hooks.barrierGrid(call, S, K, rd, rf, sigma, T, H, btype, 800, 365)
        mm.abs(dict(call=call, K=K, H=H, type=btype, rd=rd, rf=rf, sigma=sigma, T=T), "grid", got, peer,
               0.01 * abs(peer) + 0.01)
    mm.check()


def test_product_barrier_grid_over_wide_ranges(rng):
    mm = Mismatches("Barrier product grid against AnalyticBarrierEngine, wide ranges")
    kinds = {2: ql.Barrier.DownIn, 3: ql.Barrier.DownOut, 4: ql.Barrier.UpIn, 5: ql.Barrier.UpOut}
    for _ in range(cases(16)):
        S = 100.0
        sigma = math.exp(rng.uniform(math.log(0.05), math.log(1.0)))
        days = rng.randint(30, 1825)
        rd, rf = rng.uniform(-0.02, 0.08), rng.uniform(-0.02, 0.06)
        T = days / 365.0
        call = rng.random() < 0.5
        K = S * math.exp(rng.uniform(-0.7, 0.7))
        btype = rng.randint(2, 5)
        H = S * math.exp(-rng.uniform(0.03, 0.5)) if btype in (2, 3) else S * math.exp(rng.uniform(0.03, 1.5))
        option = ql.BarrierOption(kinds[btype], H, 0.0,
                                  ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                                  ql.EuropeanExercise(REF + days))
        option.setPricingEngine(ql.AnalyticBarrierEngine(process(S, rd, rf, sigma)))
        peer = option.NPV()
        got = hooks.barrierProductGrid(call, S, K, rd, rf, sigma, T, H, btype)
        mm.abs(dict(call=call, K=K, H=H, type=btype, rd=rd, rf=rf, sigma=sigma, T=T), "product grid", got, peer,
               0.015 * abs(peer) + 0.02)
    mm.check()


def test_digitals_against_cash_or_nothing(rng):
    mm = Mismatches("Digital engines against the peer's cash-or-nothing")
    for i in range(cases(60)):
        S, rd, rf, sigma, days = draw(rng)
        T = days / 365.0
        call = rng.random() < 0.5
        K = S * math.exp(rng.uniform(-0.3, 0.3))
        peer = european(process(S, rd, rf, sigma),
                        ql.CashOrNothingPayoff(ql.Option.Call if call else ql.Option.Put, K, 1.0), days)
        case = dict(call=call, K=K, rd=rd, rf=rf, sigma=sigma, T=T)
        mm.abs(case, "closed form", hooks.digitalClosedForm(call, S, K, rd, rf, sigma, T, 0), peer, 1e-10)
        mm.abs(case, "call spread", hooks.digitalClosedForm(call, S, K, rd, rf, sigma, T, 3), peer, 1e-6)
        if i % 3 == 0:
            mm.abs(case, "grid", hooks.digitalGrid(call, S, K, rd, rf, sigma, T), peer, 5e-4)
    mm.check()


def test_digital_grid_over_wide_ranges(rng):
    mm = Mismatches("Digital grid against the peer's cash-or-nothing, wide ranges")
    for _ in range(cases(60)):
        S = 100.0
        sigma = math.exp(rng.uniform(math.log(0.01), math.log(1.5)))
        days = int(round(math.exp(rng.uniform(0.0, math.log(3650.0)))))
        rd, rf = rng.uniform(-0.02, 0.1), rng.uniform(-0.02, 0.1)
        T = days / 365.0
        # Near the money in standard deviations, or deep in or out of it.
        if rng.random() < 0.7:
            K = S * math.exp(rng.uniform(-3.0, 3.0) * sigma * math.sqrt(T))
        else:
            K = S * math.exp(rng.choice([-1, 1]) * rng.uniform(0.2, 0.7))
        call = rng.random() < 0.5
        peer = european(process(S, rd, rf, sigma),
                        ql.CashOrNothingPayoff(ql.Option.Call if call else ql.Option.Put, K, 1.0), days)
        mm.abs(dict(call=call, K=K, rd=rd, rf=rf, sigma=sigma, days=days), "grid",
               hooks.digitalGrid(call, S, K, rd, rf, sigma, T), peer, 5e-4)
    mm.check()
