"""The vanilla option against QuantLib's vanilla engines.

Where they coincide: an option built from times (T = Tdel = days / 365), continuously compounded
flat rates (domestic rd, foreign rate or dividend yield rf) and a flat volatility, against
QuantLib's Black-Scholes-Merton process on Act365Fixed flat curves with the same day count.
- European closed form and its Greeks: AnalyticEuropeanEngine (price, delta, gamma, vega, theta
  per year, rho, dividend rho), to rounding.
- American prices: the library's 100-step tree (method 4) and its PDE in the log of the forward with
  the early-exercise check (method 7) against QuantLib's finite-difference engine (a fine grid); its
  Barone-Adesi-Whaley (method 1, never below the European value) against QuantLib's BAW engine;
  its Ju-Zhong quadratic approximation (method 3) against QuantLib's Ju engine.
- American delta by bump under the tree against the finite-difference engine's delta.
- Implied volatility of QuantLib's price: the library's bisection returns the volatility priced.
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


def peer_option(put, K, days, american):
    payoff = ql.PlainVanillaPayoff(ql.Option.Put if put else ql.Option.Call, K)
    exercise = ql.AmericanExercise(REF, REF + days) if american else ql.EuropeanExercise(REF + days)
    return ql.VanillaOption(payoff, exercise)


def draw(rng, longest_days=730):
    S = 100.0 * math.exp(rng.uniform(-0.3, 0.3))
    K = 100.0 * math.exp(rng.uniform(-0.25, 0.25))
    sigma = rng.uniform(0.05, 0.6)
    days = rng.randint(7, longest_days)
    rd = rng.uniform(-0.01, 0.10)
    rf = rng.uniform(-0.01, 0.08)
    return S, K, sigma, days, rd, rf, rng.random() < 0.5


def test_european_closed_form_and_greeks(rng):
    mm = Mismatches("European closed form and Greeks vs AnalyticEuropeanEngine")
    for _ in range(cases(200)):
        S, K, sigma, days, rd, rf, put = draw(rng, 3650)
        T = days / 365.0
        case = dict(S=S, K=K, sigma=sigma, T=T, rd=rd, rf=rf, put=put)
        o = peer_option(put, K, days, False)
        o.setPricingEngine(ql.AnalyticEuropeanEngine(process(S, rd, rf, sigma)))
        got = hooks.vanillaGreeks(1 if put else 0, K, sigma, T, S, rd, rf)
        scale = max(o.NPV(), 1e-3)
        mm.abs(case, "price", got["price"], o.NPV(), 1e-10 * S)
        mm.abs(case, "delta", got["delta"], o.delta(), 1e-10)
        mm.abs(case, "gamma", got["gamma"], o.gamma(), 1e-10)
        mm.abs(case, "vega", got["vega"], o.vega(), 1e-9 * S)
        mm.abs(case, "theta", got["theta"], o.theta(), 1e-9 * S)
        mm.abs(case, "rho", got["rho"], o.rho(), 1e-9 * S)
        # The option reports the foreign-rate term with the opposite sign of the dividend rho.
        mm.abs(case, "phi", got["phi"], -o.dividendRho(), 1e-9 * S)
        assert scale > 0
    mm.check()


def test_american_tree_and_pde_vs_finite_differences(rng):
    mm = Mismatches("American tree (4) and PDE (7) vs FdBlackScholesVanillaEngine")
    for _ in range(cases(40)):
        S, K, sigma, days, rd, rf, put = draw(rng)
        T = days / 365.0
        case = dict(S=S, K=K, sigma=sigma, T=T, rd=rd, rf=rf, put=put)
        o = peer_option(put, K, days, True)
        o.setPricingEngine(ql.FdBlackScholesVanillaEngine(process(S, rd, rf, sigma), 400, 800))
        peer = o.NPV()
        cp = 1 if put else 0
        # A 100-step tree oscillates by about sigma S sqrt(T) / 100 around the limit.
        tree_tol = 0.5 * sigma * S * math.sqrt(T) / 100.0 + 2e-3 * peer + 1e-3
        mm.abs(case, "tree", hooks.vanillaPrice(cp, K, sigma, T, S, rd, rf, 1, 4), peer, tree_tol)
        # The grid of 800 steps in the log of the forward (Crank-Nicolson after implicit half steps,
        # daily time steps, at least 100): within 0.2 % and 1e-4 of the spot.
        mm.abs(case, "pde", hooks.vanillaPrice(cp, K, sigma, T, S, rd, rf, 1, 7), peer, 2e-3 * peer + 1e-4 * S)
    mm.check()


def american_case(rng):
    S, K, sigma, days, rd, rf, put = draw(rng)
    rd = abs(rd) + 1e-3
    T = days / 365.0
    return dict(S=S, K=K, sigma=sigma, T=T, rd=rd, rf=rf, put=put), days


def test_american_barone_adesi_whaley(rng):
    mm = Mismatches("American method 1 vs BaroneAdesiWhaleyApproximationEngine (floored at the European value)")
    for _ in range(cases(200)):
        case, days = american_case(rng)
        S, K, sigma, T, rd, rf, put = (case[k] for k in ("S", "K", "sigma", "T", "rd", "rf", "put"))
        p = process(S, rd, rf, sigma)
        o = peer_option(put, K, days, True)
        o.setPricingEngine(ql.BaroneAdesiWhaleyApproximationEngine(p))
        e = peer_option(put, K, days, False)
        e.setPricingEngine(ql.AnalyticEuropeanEngine(p))
        peer = max(o.NPV(), e.NPV())
        # Both search the critical price to a relative 1e-5 or so.
        got = hooks.vanillaPrice(1 if put else 0, K, sigma, T, S, rd, rf, 1, 1)
        mm.abs(case, "BAW", got, peer, 1e-4 * peer + 1e-6 * S)
    mm.check()


def test_american_ju_zhong(rng):
    mm = Mismatches("American method 3 vs JuQuadraticApproximationEngine")
    for _ in range(cases(200)):
        case, days = american_case(rng)
        S, K, sigma, T, rd, rf, put = (case[k] for k in ("S", "K", "sigma", "T", "rd", "rf", "put"))
        o = peer_option(put, K, days, True)
        o.setPricingEngine(ql.JuQuadraticApproximationEngine(process(S, rd, rf, sigma)))
        got = hooks.vanillaPrice(1 if put else 0, K, sigma, T, S, rd, rf, 1, 3)
        # The same approximation; the two critical-price searches stop at different residuals,
        # which moves the value by up to a few tenths of a percent of the strike.
        mm.abs(case, "Ju", got, o.NPV(), 2e-3 * o.NPV() + 5e-5 * K)
    mm.check()


def test_american_delta_by_bump(rng):
    mm = Mismatches("American delta by bump under the tree vs the finite-difference delta")
    for _ in range(cases(30)):
        S, K, sigma, days, rd, rf, put = draw(rng)
        T = days / 365.0
        case = dict(S=S, K=K, sigma=sigma, T=T, rd=rd, rf=rf, put=put)
        o = peer_option(put, K, days, True)
        o.setPricingEngine(ql.FdBlackScholesVanillaEngine(process(S, rd, rf, sigma), 400, 800))
        got = hooks.vanillaAmericanDelta(1 if put else 0, K, sigma, T, S, rd, rf, 4)
        # The tree's value moves with the spot in steps of its lattice: its bumped delta is within a
        # few hundredths of the smooth one.
        mm.abs(case, "delta", got, o.delta(), 0.05)
    mm.check()


def test_implied_volatility(rng):
    mm = Mismatches("implied volatility of the peer's price")
    for _ in range(cases(200)):
        S, K, sigma, days, rd, rf, put = draw(rng, 3650)
        T = days / 365.0
        case = dict(S=S, K=K, sigma=sigma, T=T, rd=rd, rf=rf, put=put)
        o = peer_option(put, K, days, False)
        o.setPricingEngine(ql.AnalyticEuropeanEngine(process(S, rd, rf, sigma)))
        price = o.NPV()
        vega = o.vega()
        # Where the price hardly moves with the volatility, the volatility is not determined.
        if vega < 1e-3 * S * math.sqrt(T):
            continue
        got = hooks.vanillaImpliedVol(1 if put else 0, K, T, S, rd, rf, price, 1e-12)
        mm.abs(case, "implied vol", got, sigma, 1e-7)
    mm.check()
