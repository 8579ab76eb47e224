"""The average-rate option against QuantLib's Asian engines.

Where they coincide: flat continuously compounded rates and volatility on Act365Fixed times, no
fixing taken yet, payment at expiry.
- Continuous geometric average (method 11) against AnalyticContinuousGeometricAveragePriceAsianEngine,
  calls and puts, with the averaging over [0, T] (the peer's convention): 1e-9 of the spot.
- Daily Monte Carlo with geometric averaging (calling thread, worker threads and the emulated GPU
  kernel) against AnalyticDiscreteGeometricAveragePriceAsianEngine on the option's own fixing days
  (offsets trunc(365 t_i), computed here by the library's spacing rule), expiry m = trunc(365 T) days
  out and T = m / 365. The geometric average is lognormal, so the standard error is exact (written
  here); each estimate must lie within 4.5 of them (plus float rounding for the GPU kernel).
- The option family's daily Monte Carlo (arithmetic average of the spot and each whole day before
  expiry, n = the count of days j >= 0 below 365 T, T a fraction of a day past a whole day or not):
  without volatility the average of S exp((r - q) j / 365) by hand, to 1e-10 of the spot; with
  volatility against MCDiscreteArithmeticAPEngine on the same levels (the spot as one past fixing,
  fixings on days 1 ... n - 1, paid on day n and moved to T by exp(r (n / 365 - T))), within 4.5 of
  the peer's error estimate and of an upper bound of the library's standard error,
  S sigma sqrt(T / 3) / sqrt(paths).
- Monte Carlo with arithmetic averaging, fixed and floating strike (calling thread and worker
  threads), which simulates only the fixing days and expiry, against MCDiscreteArithmeticAPEngine
  (control variate) and MCDiscreteArithmeticASEngine (antithetic) on the same fixing days and expiry:
  within 4.5 of the peer's error estimate plus an upper bound of the library's standard error,
  1.5 S sigma sqrt(T) exp(|r - q| T) / sqrt(paths).
- Moment-matched arithmetic average (method 13) against TurnbullWakemanAsianEngine, fixings on whole
  days, the last on expiry. The two match two lognormal moments differently (the library's variance
  term is the textbook discrete-fixing formula with the logistic normal approximation, the peer's
  the exact discrete second moment), so they agree only to an allowance that grows with the
  total variance: (1% + 0.15 sigma^2 T) of the peer's price plus 0.2% of the spot (seen: 4.4% at
  sigma^2 T = 0.31).
"""
import math

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches

REF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()


def N(x):
    return 0.5 * math.erfc(-x / math.sqrt(2.0))


def process(S, r, q, sigma):
    ql.Settings.instance().evaluationDate = REF
    return ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(ql.FlatForward(REF, q, DC)),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, r, DC)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(REF, ql.NullCalendar(), sigma, DC)))


def fixing_days(elapsed, T, n):
    w = (elapsed + T) / (n - 1)
    return [math.trunc((i * w - elapsed) * 365.0) for i in range(n)]


def draw(rng):
    S = 100.0 * math.exp(rng.uniform(-0.2, 0.2))
    K = S * math.exp(rng.uniform(-0.2, 0.2))
    return (S, K, rng.uniform(0.05, 0.5), rng.uniform(-0.01, 0.08), rng.uniform(-0.01, 0.06),
            rng.random() < 0.5)


def test_continuous_geometric_closed_form(rng):
    mm = Mismatches("continuous geometric Asian")
    for _ in range(cases(200)):
        S, K, sigma, r, q, call = draw(rng)
        days = rng.randint(5, 1500)
        T = days / 365.0
        option = ql.ContinuousAveragingAsianOption(
            ql.Average.Geometric, ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
            ql.EuropeanExercise(REF + days))
        option.setPricingEngine(ql.AnalyticContinuousGeometricAveragePriceAsianEngine(process(S, r, q, sigma)))
        got = hooks.asianPrice(call, K, sigma, 0.0, T, r, q, S, 12, True, True, 11, 1, 0)
        mm.abs(dict(S=S, K=K, sigma=sigma, T=T, r=r, q=q, call=call), "price", got, option.NPV(), 1e-9 * S)
    mm.check()


def geometric_moments(call, S, K, r, q, sigma, times):
    """Moments of the undiscounted payoff on the geometric average of S at the given times."""
    n = len(times)
    mean = math.log(S) + (r - q - sigma * sigma / 2) * sum(times) / n
    var = sigma * sigma * sum(min(a, b) for a in times for b in times) / (n * n)
    v = math.sqrt(var)
    F = math.exp(mean + var / 2)
    d1 = (math.log(F / K) + var / 2) / v
    d2 = d1 - v
    if call:
        m1 = F * N(d1) - K * N(d2)
        m2 = F * F * math.exp(var) * N(d1 + v) - 2 * K * F * N(d1) + K * K * N(d2)
    else:
        m1 = K * N(-d2) - F * N(-d1)
        m2 = K * K * N(-d2) - 2 * K * F * N(-d1) + F * F * math.exp(var) * N(-d1 - v)
    return m1, m2


def test_geometric_monte_carlo(rng):
    mm = Mismatches("geometric Asian Monte Carlo")
    for i in range(cases(60)):
        S, K, sigma, r, q, call = draw(rng)
        m = rng.randint(30, 400)
        T = m / 365.0
        n = rng.randint(2, 13)
        elapsed = -rng.uniform(1.5, 20.0) / 365.0
        days = fixing_days(elapsed, T, n)
        if days[0] < 1 or len(set(days)) < n:
            continue
        option = ql.DiscreteAveragingAsianOption(
            ql.Average.Geometric, 1.0, 0, [REF + d for d in days],
            ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K), ql.EuropeanExercise(REF + m))
        option.setPricingEngine(ql.AnalyticDiscreteGeometricAveragePriceAsianEngine(process(S, r, q, sigma)))
        peer = option.NPV()
        m1, m2 = geometric_moments(call, S, K, r, q, sigma, [d / 365.0 for d in days])
        assert abs(math.exp(-r * T) * m1 - peer) < 1e-8 * S
        mode = (0, 1, 3)[i % 3]
        paths = 4096 if mode == 3 else 3000
        se = math.exp(-r * T) * math.sqrt(max(m2 - m1 * m1, 0.0) / paths)
        got = hooks.asianPrice(call, K, sigma, elapsed, T, r, q, S, n, True, True, 0, paths, mode)
        mm.abs(dict(S=S, K=K, sigma=sigma, T=T, r=r, q=q, call=call, n=n, mode=mode), "price", got, peer,
               4.5 * se + (1e-4 * S if mode == 3 else 1e-9 * S))
    mm.check()


def test_arithmetic_monte_carlo_on_fixing_days(rng):
    mm = Mismatches("arithmetic Asian Monte Carlo on the fixing days")
    for i in range(cases(24)):
        S, K, sigma, r, q, call = draw(rng)
        m = rng.randint(30, 400)
        T = m / 365.0
        n = rng.randint(2, 13)
        elapsed = -rng.uniform(1.5, 20.0) / 365.0
        days = fixing_days(elapsed, T, n)
        if days[0] < 1 or len(set(days)) < n:
            continue
        fixed = i % 2 == 0
        kind = ql.Option.Call if call else ql.Option.Put
        option = ql.DiscreteAveragingAsianOption(ql.Average.Arithmetic, 0.0, 0, [REF + d for d in days],
                                                 ql.PlainVanillaPayoff(kind, K if fixed else 0.0),
                                                 ql.EuropeanExercise(REF + m))
        if fixed:
            engine = ql.MCDiscreteArithmeticAPEngine(process(S, r, q, sigma), "pseudorandom", controlVariate=True,
                                                     requiredSamples=20000, seed=42)
        else:
            engine = ql.MCDiscreteArithmeticASEngine(process(S, r, q, sigma), "pseudorandom",
                                                     antitheticVariate=True, requiredSamples=20000, seed=42)
        option.setPricingEngine(engine)
        peer = option.NPV()
        mode = (0, 1)[(i // 2) % 2]
        paths = 20000
        got = hooks.asianPrice(call, K, sigma, elapsed, T, r, q, S, n, False, fixed, 0, paths, mode)
        bound = 1.5 * S * sigma * math.sqrt(T) * math.exp(abs(r - q) * T) / math.sqrt(paths)
        mm.abs(dict(S=S, K=K, sigma=sigma, T=T, r=r, q=q, call=call, n=n, fixed=fixed, mode=mode), "price", got,
               peer, 4.5 * (bound + option.errorEstimate()) + 1e-9 * S)
    mm.check()


def daily_levels(T):
    days = 365.0 * T
    return 1 + sum(1 for j in range(1, int(days) + 2) if j < days)


def test_daily_monte_carlo_averages_its_levels(rng):
    mm = Mismatches("option family's daily arithmetic Asian Monte Carlo")
    for i in range(cases(40)):
        S, K, sigma, r, q, call = draw(rng)
        whole = rng.randint(0, 120)
        T = (whole + rng.choice((0.0, 0.5, rng.uniform(0.01, 0.99)))) / 365.0
        if T <= 0.0:
            continue
        n = daily_levels(T)
        case = dict(S=S, K=K, T=T, r=r, q=q, call=call, n=n)
        if i % 2 == 0:
            average = sum(S * math.exp((r - q) * j / 365.0) for j in range(n)) / n
            peer = math.exp(-r * T) * max(average - K if call else K - average, 0.0)
            got = hooks.asianDailyMonteCarlo(call, K, 0.0, T, r, q, S, 3)
            mm.abs(case, "no volatility", got, peer, 1e-10 * S)
            continue
        if n < 3:
            continue
        case["sigma"] = sigma
        option = ql.DiscreteAveragingAsianOption(
            ql.Average.Arithmetic, S, 1, [REF + j for j in range(1, n)],
            ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K), ql.EuropeanExercise(REF + n))
        option.setPricingEngine(ql.MCDiscreteArithmeticAPEngine(process(S, r, q, sigma), "pseudorandom",
                                                                  controlVariate=True, requiredSamples=3000,
                                                                  seed=42))
        moved = math.exp(r * (n / 365.0 - T))
        peer = option.NPV() * moved
        paths = 20000
        got = hooks.asianDailyMonteCarlo(call, K, sigma, T, r, q, S, paths)
        bound = math.exp(-r * T) * S * sigma * math.sqrt(T / 3.0) / math.sqrt(paths)
        mm.abs(case, "price", got, peer, 4.5 * (bound + option.errorEstimate() * moved) + 1e-9 * S)
    mm.check()


def test_turnbull_wakeman(rng):
    mm = Mismatches("moment-matched arithmetic Asian")
    for _ in range(cases(200)):
        S, K, sigma, r, q, call = draw(rng)
        n = rng.randint(2, 24)
        step = rng.randint(1, 30)
        ahead = rng.randint(1, 20)
        m = ahead + (n - 1) * step
        T = m / 365.0
        elapsed = -ahead / 365.0
        times = [(ahead + i * step) / 365.0 for i in range(n)]
        option = ql.DiscreteAveragingAsianOption(
            ql.Average.Arithmetic, 0.0, 0, [REF + int(round(t * 365.0)) for t in times],
            ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K), ql.EuropeanExercise(REF + m))
        option.setPricingEngine(ql.TurnbullWakemanAsianEngine(process(S, r, q, sigma)))
        got = hooks.asianPrice(call, K, sigma, elapsed, T, r, q, S, n, False, True, 13, 1, 0)
        peer = option.NPV()
        mm.abs(dict(S=S, K=K, sigma=sigma, T=T, r=r, q=q, call=call, n=n), "price", got, peer,
               (0.01 + 0.15 * sigma * sigma * T) * peer + 2e-3 * S)
    mm.check()


def test_zero_volatility_autocallables(rng):
    """Snowball and phoenix with no volatility: the path is S0 exp((r - q) d / 365), so the note's
    value follows by hand (QuantLib has no autocallable engine). Position price -1 x value."""
    mm = Mismatches("zero-volatility autocallables")
    for _ in range(cases(200)):
        S = 100.0 * math.exp(rng.uniform(-0.2, 0.2))
        r, q = rng.uniform(-0.01, 0.08), rng.uniform(0.0, 0.06)
        days = rng.randint(30, 1000)
        ki, ko = S * rng.uniform(0.7, 1.0), S * rng.uniform(1.0, 1.3)
        coupon, no_touch = rng.uniform(0.01, 0.3), rng.uniform(0.01, 0.3)
        obs = list(range(30, days + 1, 30))
        level = lambda d: S * math.exp((r - q) * d / 365.0)
        for kind in (1, 2):
            out = next((j for j, d in enumerate(obs) if level(d) >= ko), None)
            if out is not None and kind == 1:
                d = obs[out]
                value = math.exp(-r * d / 365.0) * coupon * d / 365.0
            elif out is not None:
                above = sum(1 for d in obs[:out] if level(d) > ki)
                value = math.exp(-r * obs[out] / 252.0) * above * coupon
            else:
                knocked = any(level(d) <= ki for d in obs)
                loss = min(level(days) - S, 0.0) / S
                df = math.exp(-r * days / 365.0)
                if kind == 1:
                    value = df * loss if knocked else df * no_touch * days / 365.0
                else:
                    c = sum(1 for d in obs if level(d) > ki) * coupon
                    value = df * (loss + c) if knocked else df * c
            got = hooks.autocallPrice(kind, S, ki, ko, coupon, no_touch if kind == 1 else coupon, 0.0, r, q, days, 50)
            mm.abs(dict(kind=kind, S=S, r=r, q=q, days=days, ki=ki, ko=ko), "price", got, -value, 1e-9)
    mm.check()
