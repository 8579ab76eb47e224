"""FX barrier, digital and double-digital options and forward strips against QuantLib.

Where they coincide: flat continuously compounded rates and volatility on Act365Fixed times, expiry
= delivery, whole days, one unit of notional.
- Barrier options, method 6 (the grid, barrier observed continuously): AnalyticBarrierEngine without
  rebate, to 1 % of the price plus 0.01 (800 nodes, 365 implicit steps). Method 1 observes the
  barrier at expiry only, which no peer engine does: each knock-out is the vanilla payoff over the
  surviving terminal spots, written from the peer's vanilla and cash-or-nothing prices; a knock-in
  is the vanilla less its knock-out. The bumped Delta against the difference quotient of those
  peer prices.
- Digitals (type 1 the call, 2 and 3 puts): the closed form against AnalyticEuropeanEngine with a
  CashOrNothing payoff of 1, to 1e-10; the bumped Delta (kind 10) against the peer's delta, to 1e-6.
  Every method prices the same option: the grid (kind 6, fitted to the option) to 5e-4, and on every
  third case the simulation (kind 10, 10000 paths) to 4.5 of its standard errors, written here from
  the peer's probability.
- Double no-touch: AnalyticDoubleBarrierBinaryEngine with a KnockOut cash-or-nothing payoff, paid at
  expiry, to 1e-6 of the payout. The one-touch has no peer with a payment at the hit: at zero rates
  one-touch + no-touch pay the payout for sure, by hand.
- Ratio forwards: the peer's European call less leverage puts, with the product's sign -side.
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
    return option


def draw(rng):
    return 100.0, rng.uniform(-0.01, 0.08), rng.uniform(-0.01, 0.06), rng.uniform(0.05, 0.4), rng.randint(30, 730)


def expiry_observed(proc, call, K, L, U, btype, days):
    w = ql.Option.Call if call else ql.Option.Put

    def vanilla(k):
        return european(proc, ql.PlainVanillaPayoff(w, k), days).NPV()

    def digital(k):
        return european(proc, ql.CashOrNothingPayoff(w, k, 1.0), days).NPV()

    def region(a, b):
        # Discounted vanilla payoff over terminal spots in (a, b); None for 0 or infinity.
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

    H = L if btype in (2, 3) else U
    full = vanilla(K)
    out = {1: None, 2: region(H, None), 3: region(H, None), 4: region(None, H), 5: region(None, H),
           6: region(L, U), 7: region(L, U)}[btype]
    return full if btype == 1 else out if btype in (3, 5, 7) else full - out


def test_barrier_option_expiry_observed_and_delta(rng):
    mm = Mismatches("VanillaBarriers method 1 against peer vanilla and digital prices")
    for i in range(cases(60)):
        S, rd, rf, sigma, days = draw(rng)
        T = days / 365.0
        call = rng.random() < 0.5
        K = S * math.exp(rng.uniform(-0.2, 0.2))
        L = S * math.exp(-rng.uniform(0.02, 0.3))
        U = S * math.exp(rng.uniform(0.02, 0.3))
        btype = rng.randint(1, 7)
        H = L if btype in (2, 3) else U
        peer = expiry_observed(process(S, rd, rf, sigma), call, K, L, U, btype, days)
        case = dict(call=call, K=K, H=H, L=L, U=U, type=btype, rd=rd, rf=rf, sigma=sigma, days=days)
        got = hooks.fxBarrierPrice(0 if call else 1, btype, S, K, H, L, rd, rf, sigma, T, 1)
        mm.abs(case, "price", got, peer, 1e-9 * S)
        if i % 4 == 0:
            h = S / 10000.0
            up = expiry_observed(process(S + h, rd, rf, sigma), call, K, L, U, btype, days)
            down = expiry_observed(process(S - h, rd, rf, sigma), call, K, L, U, btype, days)
            # The product differences absolute prices; every price here is positive or zero.
            mm.abs(case, "delta", hooks.fxBarrierDelta(0 if call else 1, btype, S, K, H, L, rd, rf, sigma, T),
                   (abs(up) - abs(down)) / (2 * h), 1e-6)
    mm.check()


def test_barrier_option_grid_against_analytic_barrier_engine(rng):
    mm = Mismatches("VanillaBarriers method 6 against AnalyticBarrierEngine")
    kinds = {2: ql.Barrier.DownIn, 3: ql.Barrier.DownOut, 4: ql.Barrier.UpIn, 5: ql.Barrier.UpOut}
    for _ in range(cases(8)):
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
        got = hooks.fxBarrierPrice(0 if call else 1, btype, S, K, H, 0.0, rd, rf, sigma, T, 6)
        mm.abs(dict(call=call, K=K, H=H, type=btype, rd=rd, rf=rf, sigma=sigma, days=days), "grid", got, peer,
               0.01 * abs(peer) + 0.01)
    mm.check()


def test_digital_option_against_cash_or_nothing(rng):
    mm = Mismatches("DigitalOption against the peer's cash-or-nothing")
    for index in range(cases(60)):
        S, rd, rf, sigma, days = draw(rng)
        T = days / 365.0
        call = rng.random() < 0.5
        K = S * math.exp(rng.uniform(-0.3, 0.3))
        option = european(process(S, rd, rf, sigma),
                          ql.CashOrNothingPayoff(ql.Option.Call if call else ql.Option.Put, K, 1.0), days)
        dtype = 1 if call else rng.choice((2, 3))
        case = dict(call=call, type=dtype, K=K, rd=rd, rf=rf, sigma=sigma, days=days)
        mm.abs(case, "closed form", hooks.fxDigitalPrice(dtype, S, K, rd, rf, sigma, T, 1), option.NPV(), 1e-10)
        mm.abs(case, "engine delta", hooks.fxDigitalDelta(dtype, S, K, rd, rf, sigma, T, 1), option.delta(), 1e-8)
        mm.abs(case, "bumped delta", hooks.fxDigitalDelta(dtype, S, K, rd, rf, sigma, T, 10), option.delta(), 1e-6)
        mm.abs(case, "grid", hooks.fxDigitalPrice(dtype, S, K, rd, rf, sigma, T, 6), option.NPV(), 5e-4)
        if index % 3 == 0:
            discount = math.exp(-rd * T)
            p = option.NPV() / discount
            error = discount * math.sqrt(p * (1.0 - p) / 10000.0)
            mm.abs(case, "simulation", hooks.fxDigitalPrice(dtype, S, K, rd, rf, sigma, T, 10), option.NPV(),
                   4.5 * error + 1e-9)
    mm.check()


def test_double_no_touch_against_double_barrier_binary_engine(rng):
    mm = Mismatches("DoubleDigitalOption no-touch against AnalyticDoubleBarrierBinaryEngine")
    for _ in range(cases(40)):
        S, rd, rf, sigma, days = draw(rng)
        L = S * math.exp(-rng.uniform(0.03, 0.3))
        H = S * math.exp(rng.uniform(0.03, 0.3))
        option = ql.DoubleBarrierOption(ql.DoubleBarrier.KnockOut, L, H, 0.0,
                                        ql.CashOrNothingPayoff(ql.Option.Call, 0.0, 1.0),
                                        ql.EuropeanExercise(REF + days))
        option.setPricingEngine(ql.AnalyticDoubleBarrierBinaryEngine(process(S, rd, rf, sigma)))
        got = hooks.fxDoubleDigitalPrice(2, S, L, H, rd, rf, sigma, days, 1.0)
        mm.abs(dict(L=L, H=H, rd=rd, rf=rf, sigma=sigma, days=days), "no-touch", got, option.NPV(), 1e-6)
    mm.check()


def test_double_touch_and_no_touch_add_to_the_payout(rng):
    mm = Mismatches("one-touch + no-touch at zero rates")
    for _ in range(cases(30)):
        S, _, rf, sigma, days = draw(rng)
        L = S * math.exp(-rng.uniform(0.03, 0.3))
        H = S * math.exp(rng.uniform(0.03, 0.3))
        total = (hooks.fxDoubleDigitalPrice(1, S, L, H, 0.0, 0.0, sigma, days, 1.0)
                 + hooks.fxDoubleDigitalPrice(2, S, L, H, 0.0, 0.0, sigma, days, 1.0))
        mm.abs(dict(L=L, H=H, sigma=sigma, days=days), "sum", total, 1.0, 1e-8)
    mm.check()


def test_ratio_forward_against_peer_legs(rng):
    mm = Mismatches("RatioForward against peer call and put")
    for _ in range(cases(40)):
        S, rd, rf, sigma, days = draw(rng)
        T = days / 365.0
        K = S * math.exp(rng.uniform(-0.1, 0.1))
        leverage = rng.choice([1.0, 1.5, 2.0])
        side = rng.choice([1, -1])
        proc = process(S, rd, rf, sigma)
        call = european(proc, ql.PlainVanillaPayoff(ql.Option.Call, K), days).NPV()
        put = european(proc, ql.PlainVanillaPayoff(ql.Option.Put, K), days).NPV()
        got = hooks.fxRatioForwardPrice(S, side, T, T, K, leverage, rd, rf, sigma)
        mm.abs(dict(K=K, leverage=leverage, side=side, rd=rd, rf=rf, sigma=sigma, days=days), "price", got,
               -side * (call - leverage * put), 1e-9)
    mm.check()
