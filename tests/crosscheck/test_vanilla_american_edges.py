"""The vanilla option's American approximations and tree across scales and rates against QuantLib.

Options built from times (T = Tdel = days / 365), continuous flat rates and a flat volatility, against
QuantLib's Black-Scholes-Merton process on Act365Fixed flat curves (see test_vanilla_options.py).
- Barone-Adesi-Whaley (method 1) at strikes from 1e-4 to 1e6 and rates from 0 (exactly 0 one time in
  four) against BaroneAdesiWhaleyApproximationEngine, floored at the European and exercise values.
- Ju-Zhong (method 3) at strikes from 1e-4 to 1e6 against JuQuadraticApproximationEngine, and calls
  at a zero rate (the limit form of the approximation).
- At rates at or below 0, every American method is worth at least its immediate exercise, and the
  approximations and the grid at least the European value (AnalyticEuropeanEngine).
- At negative rates: exercising a put early earns rd K and gives up rf S, which never pays below the
  strike when rd <= 0 and rd <= rf (a call mirrored: rf <= 0 and rf <= rd). There both
  approximations give the European value (Barone-Adesi-Whaley to 1e-9, Ju-Zhong to its logistic
  normal distribution), and QuantLib's American grid (FdBlackScholesVanillaEngine, 200 x 200) agrees
  with the European value to its discretisation. Elsewhere at a negative rate the peer's grid finds
  an early-exercise premium, and both approximations refuse.
- The range the help gives for Barone-Adesi-Whaley: on an at-the-money put (S 80, r 4.5 %, q 2 %,
  27 %) it lies 0.14 % above QuantLib's American grid (FdBlackScholesVanillaEngine, 2000 x 2000) at
  one year and 4.0 % above at twelve years.
- The 100-step tree refuses exactly where its up probability, worked out here, leaves [0, 1].
- Strikes implied from spot and forward deltas, plain and premium-adjusted, against QuantLib's
  BlackDeltaCalculator where its strike lies in the search range [S / 1.5, 1.5 S]; each strike gives
  back its delta.
"""
import math

import QuantLib as ql

import kez
import kez_testhooks as hooks
from conftest import cases
from test_vanilla_options import peer_option, process
from xcheck import Mismatches


def scaled_case(rng, zero_rate_share=0.25, rd_range=(0.0, 0.15)):
    scale = 10.0 ** rng.uniform(-4.0, 6.0)
    days = rng.randint(1, 3650)
    T = days / 365.0
    sigma = rng.uniform(0.03, 1.0)
    S = scale * math.exp(rng.gauss(0.0, 1.0) * sigma * math.sqrt(T))
    rd = 0.0 if rng.random() < zero_rate_share else rng.uniform(*rd_range)
    rf = rng.uniform(-0.03, 0.15)
    return dict(S=S, K=scale, sigma=sigma, T=T, rd=rd, rf=rf, put=rng.random() < 0.5), days


def unpack(case):
    return (case[k] for k in ("S", "K", "sigma", "T", "rd", "rf", "put"))


def test_barone_adesi_whaley_across_scales(rng):
    mm = Mismatches("American method 1 vs BaroneAdesiWhaleyApproximationEngine across strike scales")
    for _ in range(cases(150)):
        case, days = scaled_case(rng)
        S, K, sigma, T, rd, rf, put = unpack(case)
        p = process(S, rd, rf, sigma)
        o = peer_option(put, K, days, True)
        o.setPricingEngine(ql.BaroneAdesiWhaleyApproximationEngine(p))
        e = peer_option(put, K, days, False)
        e.setPricingEngine(ql.AnalyticEuropeanEngine(p))
        try:
            peer = max(o.NPV(), e.NPV(), max(K - S, 0.0) if put else max(S - K, 0.0))
        except RuntimeError:
            # The peer's critical-price search leaves its Black formula's domain now and then.
            continue
        got = hooks.vanillaPrice(1 if put else 0, K, sigma, T, S, rd, rf, 1, 1)
        # Both search the critical price to a relative 1e-5 or so, which moves the value by about 1e-4.
        mm.abs(case, "BAW", got, peer, 2e-4 * peer + 1e-9 * max(S, K))
    mm.check()


def test_ju_zhong_across_scales(rng):
    mm = Mismatches("American method 3 vs JuQuadraticApproximationEngine across strike scales")
    for _ in range(cases(150)):
        case, days = scaled_case(rng, zero_rate_share=0.0, rd_range=(0.005, 0.15))
        S, K, sigma, T, rd, rf, put = unpack(case)
        o = peer_option(put, K, days, True)
        o.setPricingEngine(ql.JuQuadraticApproximationEngine(process(S, rd, rf, sigma)))
        try:
            peer = o.NPV()
        except RuntimeError:
            continue
        got = hooks.vanillaPrice(1 if put else 0, K, sigma, T, S, rd, rf, 1, 3)
        # The two critical-price searches stop at different residuals (see test_vanilla_options.py);
        # far out of the money and long-dated, where the early-exercise premium is much of the value,
        # that is up to a percent (both are about that far from a fine finite-difference grid).
        mm.abs(case, "Ju", got, peer, 1.5e-2 * peer + 5e-5 * K)
    mm.check()


def test_ju_zhong_calls_at_a_zero_rate(rng):
    mm = Mismatches("American method 3 calls at a zero rate vs JuQuadraticApproximationEngine")
    for _ in range(cases(60)):
        case, days = scaled_case(rng, zero_rate_share=1.0)
        case["put"] = False
        case["rf"] = rng.uniform(0.005, 0.15)
        S, K, sigma, T, rd, rf, put = unpack(case)
        o = peer_option(False, K, days, True)
        o.setPricingEngine(ql.JuQuadraticApproximationEngine(process(S, rd, rf, sigma)))
        try:
            peer = o.NPV()
        except RuntimeError:
            continue
        got = hooks.vanillaPrice(0, K, sigma, T, S, rd, rf, 1, 3)
        mm.abs(case, "Ju", got, peer, 1.5e-2 * peer + 5e-5 * K)
    mm.check()


def test_american_values_at_rates_not_above_zero(rng):
    mm = Mismatches("American methods at rates not above 0: at least exercise and European values")
    for _ in range(cases(60)):
        case, days = scaled_case(rng, zero_rate_share=0.3, rd_range=(-0.05, 0.0))
        case["K"] = 100.0
        case["S"] = 100.0 * math.exp(rng.gauss(0.0, 0.5))
        S, K, sigma, T, rd, rf, put = unpack(case)
        e = peer_option(put, K, days, False)
        e.setPricingEngine(ql.AnalyticEuropeanEngine(process(S, rd, rf, sigma)))
        exercise = max(K - S, 0.0) if put else max(S - K, 0.0)
        for method in (1, 3, 7):
            try:
                got = hooks.vanillaPrice(1 if put else 0, K, sigma, T, S, rd, rf, 1, method)
            except RuntimeError:
                # The quadratic approximations refuse where their single boundary does not hold:
                # a negative rate where early exercise can pay, or Ju-Zhong's put at a zero rate
                # (unless exercise never pays).
                refused = method in (1, 3) and not never_exercised(put, rd, rf) and (
                    rd < 0.0 or (method == 3 and put and rd == 0.0))
                mm.abs(case, f"method {method} refused", 0.0 if refused else 1.0, 0.0, 0.5)
                continue
            floor = exercise if method == 3 else max(exercise, e.NPV())
            # Below the floor by more than rounding is a value an arbitrage would take.
            mm.abs(case, f"method {method} shortfall", max(floor - got, 0.0), 0.0, 1e-9 * K)
    mm.check()


def never_exercised(put, rd, rf):
    return (rd <= 0.0 and rd <= rf) if put else (rf <= 0.0 and rf <= rd)


def test_negative_rates_where_early_exercise_never_pays(rng):
    mm = Mismatches("American methods 1 and 3 at negative rates: the European value where exercise never pays")
    for _ in range(cases(60)):
        put = rng.random() < 0.5
        rd = rng.uniform(-0.05, 0.0)
        rf = rng.uniform(rd, 0.05) if put else rng.uniform(-0.08, rd)
        if rng.random() < 0.15:
            rf = rd
        S, K = 100.0 * math.exp(rng.gauss(0.0, 0.3)), 100.0
        sigma, days = rng.uniform(0.05, 0.6), rng.randint(7, 1825)
        T = days / 365.0
        case = dict(S=S, sigma=sigma, T=T, rd=rd, rf=rf, put=put)
        p = process(S, rd, rf, sigma)
        e = peer_option(put, K, days, False)
        e.setPricingEngine(ql.AnalyticEuropeanEngine(p))
        a = peer_option(put, K, days, True)
        a.setPricingEngine(ql.FdBlackScholesVanillaEngine(p, 200, 200))
        european = e.NPV()
        mm.abs(case, "peer American grid", a.NPV(), european, 2e-3 + 2e-3 * european)
        for method, tolerance in ((1, 1e-9 * K), (3, 2e-3 * K)):
            try:
                got = hooks.vanillaPrice(1 if put else 0, K, sigma, T, S, rd, rf, 1, method)
            except RuntimeError as error:
                mm.error(case, f"method {method}", error)
                continue
            mm.abs(case, f"method {method}", got, max(european, max(K - S, 0.0) if put else max(S - K, 0.0)),
                   tolerance)
    mm.check()


def test_negative_rates_where_early_exercise_pays(rng):
    mm = Mismatches("American methods 1 and 3 at negative rates where exercise can pay: refused")
    for _ in range(cases(30)):
        put = rng.random() < 0.5
        rd = rng.uniform(-0.05, -0.001)
        rf = rng.uniform(-0.08, rd - 0.005) if put else rng.uniform(rd + 0.005, 0.05)
        S = 100.0 * math.exp((-1.0 if put else 1.0) * rng.uniform(0.05, 0.2))
        sigma, days = rng.uniform(0.05, 0.15), rng.randint(180, 1825)
        case = dict(S=S, sigma=sigma, days=days, rd=rd, rf=rf, put=put)
        p = process(S, rd, rf, sigma)
        e = peer_option(put, 100.0, days, False)
        e.setPricingEngine(ql.AnalyticEuropeanEngine(p))
        a = peer_option(put, 100.0, days, True)
        a.setPricingEngine(ql.FdBlackScholesVanillaEngine(p, 200, 200))
        # In the money with little volatility the peer's grid exercises early: a premium of worth.
        mm.abs(case, "peer premium above 1e-3", min(a.NPV() - e.NPV(), 1e-3), 1e-3, 0.0)
        for method in (1, 3):
            try:
                hooks.vanillaPrice(1 if put else 0, 100.0, sigma, days / 365.0, S, rd, rf, 1, method)
                refused = False
            except RuntimeError:
                refused = True
            mm.equal(case, f"method {method} refused", refused, True)
    mm.check()


def test_barone_adesi_whaley_drifts_above_a_fine_grid_with_expiry():
    mm = Mismatches("Barone-Adesi-Whaley against a fine grid")
    for years, gap in ((1, 0.0014), (12, 0.040)):
        case = dict(S=80.0, K=80.0, sigma=0.27, T=float(years), rd=0.045, rf=0.02, put=True)
        option = peer_option(True, 80.0, 365 * years, True)
        option.setPricingEngine(ql.FdBlackScholesVanillaEngine(process(80.0, 0.045, 0.02, 0.27), 2000, 2000))
        grid = option.NPV()
        # A bought American put (exercise 1) on method 1, one unit.
        value = kez.MVanillaOption(1, 80.0, 0.27, years, years, 0.045, 0.02, 80.0, 1, 1.0, 1, 1).DiscMarketValue(True)
        mm.abs(case, "gap over the grid", value / grid - 1.0, gap, 5e-4)
    mm.check()


def test_tree_refuses_exactly_outside_the_unit_interval(rng):
    mm = Mismatches("100-step tree: refusal exactly where the up probability leaves [0, 1]")
    for _ in range(cases(100)):
        sigma = math.exp(rng.uniform(math.log(2e-3), math.log(0.1)))
        T = rng.randint(30, 10950) / 365.0
        rd, rf = rng.uniform(-0.05, 0.15), rng.uniform(-0.05, 0.15)
        put, american = rng.random() < 0.5, rng.random() < 0.5
        case = dict(sigma=sigma, T=T, rd=rd, rf=rf, put=put, american=american)
        dt = T / 100.0
        up = math.exp(sigma * math.sqrt(dt))
        prob = (math.exp((rd - rf) * dt) - 1.0 / up) / (up - 1.0 / up)
        # Skip the rounding band around the ends of the interval.
        if min(abs(prob), abs(prob - 1.0)) < 1e-9:
            continue
        try:
            value = hooks.vanillaPrice(1 if put else 0, 100.0, sigma, T, 100.0, rd, rf, 1 if american else 0, 4)
            refused = False
        except RuntimeError as error:
            refused = "no probability in [0, 1]" in str(error)
            value = None
        mm.equal(case, "refused", refused, not (0.0 <= prob <= 1.0))
        if value is not None:
            mm.abs(case, "value within [0, S + K]", min(max(value, 0.0), 200.0), value, 0.0)
    mm.check()


DELTA_TYPES = {(False, True): ql.DeltaVolQuote.Spot, (True, True): ql.DeltaVolQuote.Fwd,
               (False, False): ql.DeltaVolQuote.PaSpot, (True, False): ql.DeltaVolQuote.PaFwd}


def test_strikes_implied_from_deltas(rng):
    mm = Mismatches("strike implied from delta vs BlackDeltaCalculator")
    for _ in range(cases(150)):
        S = 10.0 ** rng.uniform(-3.0, 5.0)
        sigma = math.exp(rng.uniform(math.log(0.02), math.log(1.5)))
        T = max(1, int(math.exp(rng.uniform(0.0, math.log(3650))))) / 365.0
        rd, rf = rng.uniform(-0.03, 0.12), rng.uniform(-0.03, 0.12)
        put, forward, plain = rng.random() < 0.5, rng.random() < 0.5, rng.random() < 0.5
        target = rng.uniform(0.05, 0.9) * (-1.0 if put else 1.0)
        case = dict(S=S, sigma=sigma, T=T, rd=rd, rf=rf, put=put, forward=forward, plain=plain, delta=target)
        calc = ql.BlackDeltaCalculator(ql.Option.Put if put else ql.Option.Call, DELTA_TYPES[(forward, plain)], S,
                                       math.exp(-rd * T), math.exp(-rf * T), sigma * math.sqrt(T))
        try:
            peer = calc.strikeFromDelta(target)
        except RuntimeError:
            continue
        if not S / 1.5 < peer < 1.5 * S:
            continue
        try:
            got = hooks.vanillaStrikeFromDelta(1 if put else 0, sigma, T, S, rd, rf, target, forward, plain, 1e-12)
        except RuntimeError as error:
            mm.error(case, "strike", error)
            continue
        mm.rel(case, "strike", got["strike"], peer, 1e-7)
        mm.abs(case, "delta at the strike", got["delta"], target, 1e-7)
    mm.check()
