"""Option engines and closed forms against QuantLib.

Where they coincide: flat continuously compounded rates and volatility on Act365Fixed times (days /
365), the volatility and rate times equal, cost of carry b = r - q.
- Single barriers (Reiner-Rubinstein, rebate paid at the hit for knock-outs and at expiry for
  knock-ins) coincide with AnalyticBarrierEngine to rounding, where the peer has a value (its
  rebate-at-hit term is NaN for negative rates with mu^2 + 2r/sigma^2 < 0).
- Double knock-outs and knock-ins coincide with AnalyticDoubleBarrierEngine for strikes inside the
  corridor that is at least 0.8 standard deviations wide: the peer sums five orders of the series,
  too few below that, and clips nothing for strikes outside the corridor (there the library's
  value was confirmed against a Crank-Nicolson solution, see the C++ tests); every case is also
  checked against the series summed here over enough orders to leave
  ten standard deviations.
- Barone-Adesi-Whaley coincides with BaroneAdesiWhaleyApproximationEngine up to the two critical-price
  searches' stopping rules (1e-5 of the strike here): 1e-5 of the larger of spot and strike.
- The Ju-Zhong value uses a logistic approximation of the normal distribution (about 1e-4 from it),
  so it agrees with JuQuadraticApproximationEngine to 1.5e-4 of S + K only.
- The continuous geometric average-price call coincides with the peer's analytic engine with no
  dividend yield (one rate serves as carry and discount).
- The discrete geometric average uses the logistic distribution: it is checked against its formula
  written here, and that formula with the exact distribution against the peer's
  AnalyticDiscreteGeometricAveragePriceAsianEngine (fixings dt apart, the last at expiry).
- Binomial trees: the library's Cox-Ross-Rubinstein tree takes the multiplicative up probability
  (exp((r - q) dt) - d) / (u - d), the peer's "crr" tree the additive one 1/2 + (r - q - sigma^2/2)
  sqrt(dt) / (2 sigma): checked against the tree written here to rounding, and against the peer to
  within S (sigma sqrt(T) + |r - q| T) / n, the size of the two trees' difference.
- The implicit grid (800 spot steps asked up to 2K, 365 time steps a year) against the peer's
  FdBlackScholesVanillaEngine (800 x 800) for American puts with sigma sqrt(T) from 0.1 to 0.3 and spot
  within 15% of the strike: 3e-4 of the strike, the size of the daily time step's error. (The grid
  raises its upper end to cover the spot's spread and refuses grids too coarse for it; those cases
  are in test_pde_grids_wide.py.)
"""
import math

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches

REF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()


def process(S, r, q, sigma):
    ql.Settings.instance().evaluationDate = REF
    return ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(ql.FlatForward(REF, q, DC)),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, r, DC)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(REF, ql.NullCalendar(), sigma, DC)))


def payoff(call, K):
    return ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K)


def N(x):
    return 0.5 * math.erfc(-x / math.sqrt(2.0))


def logistic(x):
    x = max(-7.96, min(7.96, x))
    return 1.0 / (1.0 + math.exp(-math.sqrt(math.pi) * (0.9 * x + 0.0418198 * x ** 3 - 0.0004406 * x ** 5)))


def draw_market(rng):
    S = 100.0 * math.exp(rng.uniform(-0.35, 0.35))
    sigma = rng.uniform(0.05, 0.6)
    days = rng.randint(20, 3 * 365)
    return S, sigma, days, days / 365.0, rng.uniform(-0.01, 0.1), rng.uniform(-0.01, 0.08), rng.random() < 0.5


def crr(american, call, r, K, T, sigma, S, q, n):
    """The textbook Cox-Ross-Rubinstein tree."""
    dt = T / n
    u, d = math.exp(sigma * math.sqrt(dt)), math.exp(-sigma * math.sqrt(dt))
    p = (math.exp((r - q) * dt) - d) / (u - d)
    disc = math.exp(-r * dt)
    w = 1.0 if call else -1.0
    V = [max(w * (S * u ** j * d ** (n - j) - K), 0.0) for j in range(n + 1)]
    for i in range(n - 1, -1, -1):
        for j in range(i + 1):
            c = disc * ((1 - p) * V[j] + p * V[j + 1])
            V[j] = max(c, w * (S * u ** j * d ** (i - j) - K)) if american else c
    return V[0]


def test_binomial_trees(rng):
    mm = Mismatches("CRR binomial trees")
    for _ in range(cases(200)):
        S, sigma, days, T, r, q, call = draw_market(rng)
        K = S * math.exp(rng.uniform(-0.3, 0.3))
        n = rng.randint(20, 200)
        american = rng.random() < 0.5
        case = dict(S=S, K=K, sigma=sigma, T=T, r=r, q=q, call=call, american=american, n=n)
        got = hooks.crrTree(american, call, r, K, T, sigma, S, q, n)
        mm.rel(case, "tree", got, crr(american, call, r, K, T, sigma, S, q, n), 1e-10, 1e-8 * S)
        option = ql.VanillaOption(payoff(call, K), ql.AmericanExercise(REF, REF + days) if american
                                  else ql.EuropeanExercise(REF + days))
        option.setPricingEngine(ql.BinomialVanillaEngine(process(S, r, q, sigma), "crr", n))
        mm.abs(case, "peer tree", got, option.NPV(), S * (sigma * math.sqrt(T) + abs(r - q) * T) / n)
    mm.check()


def test_fd_american_put(rng):
    mm = Mismatches("finite-difference American put")
    for _ in range(cases(200)):
        K = 100.0
        S = K * rng.uniform(0.85, 1.15)
        T = rng.randint(90, 2 * 365) / 365.0
        sigma = rng.uniform(0.1, 0.3) / math.sqrt(T)
        r, q = rng.uniform(0.0, 0.1), rng.uniform(0.0, 0.05)
        case = dict(S=S, sigma=sigma, T=T, r=r, q=q)
        option = ql.VanillaOption(payoff(False, K), ql.AmericanExercise(REF, REF + int(round(T * 365))))
        option.setPricingEngine(ql.FdBlackScholesVanillaEngine(process(S, r, q, sigma), 800, 800))
        mm.abs(case, "price", hooks.fdmVanillaPrice(True, False, K, r, q, sigma, T, 800, 365, 1.0, S), option.NPV(),
               3e-4 * K)
    mm.check()


def test_american_approximations(rng):
    mm = Mismatches("American approximations")
    for _ in range(cases(200)):
        S, sigma, days, T, r, q, call = draw_market(rng)
        K = S * math.exp(rng.uniform(-0.4, 0.4))
        case = dict(S=S, K=K, sigma=sigma, T=T, r=r, q=q, call=call)
        option = ql.VanillaOption(payoff(call, K), ql.AmericanExercise(REF, REF + days))
        p = process(S, r, q, sigma)
        if r < 0.0:
            continue  # the peer refuses negative rates
        option.setPricingEngine(ql.BaroneAdesiWhaleyApproximationEngine(p))
        mm.abs(case, "Barone-Adesi-Whaley", hooks.baroneAdesiWhaley(call, S, K, r, r - q, sigma, T), option.NPV(),
               1e-5 * max(S, K))
        if r > 0.0:
            option.setPricingEngine(ql.JuQuadraticApproximationEngine(p))
            try:
                got = hooks.juZhong(call, S, K, r, q, sigma, T)
            except RuntimeError as error:
                mm.error(case, "Ju-Zhong", error)
                continue
            mm.abs(case, "Ju-Zhong", got, option.NPV(), 1.5e-4 * (S + K))
    mm.check()


BARRIERS = {2: ql.Barrier.DownIn, 3: ql.Barrier.DownOut, 4: ql.Barrier.UpIn, 5: ql.Barrier.UpOut}


def test_single_barriers(rng):
    mm = Mismatches("single barriers")
    for _ in range(cases(200)):
        S, sigma, days, T, r, q, call = draw_market(rng)
        K = S * math.exp(rng.uniform(-0.4, 0.4))
        code = rng.choice(sorted(BARRIERS))
        H = S * math.exp((-1 if code <= 3 else 1) * rng.uniform(0.005, 0.4))
        R = rng.choice([0.0, rng.uniform(0.0, 10.0)])
        case = dict(S=S, K=K, H=H, R=R, sigma=sigma, T=T, r=r, q=q, call=call, type=code)
        option = ql.BarrierOption(BARRIERS[code], H, R, payoff(call, K), ql.EuropeanExercise(REF + days))
        option.setPricingEngine(ql.AnalyticBarrierEngine(process(S, r, q, sigma)))
        if math.isnan(option.NPV()):
            continue  # the peer's rebate term needs mu^2 + 2r/sigma^2 >= 0; the library's continues it
        mm.rel(case, "price", hooks.singleBarrier(code, call, S, K, H, R, r, r - q, sigma, T), option.NPV(), 1e-9,
               1e-4 * S)
    mm.check()


def term(log_factor, difference):
    """exp(log_factor) * difference, formed in logarithms: the factor alone may overflow."""
    if difference == 0.0:
        return 0.0
    return math.copysign(math.exp(log_factor + math.log(abs(difference))), difference)


def knock_out_series(call, S, K, L, U, r, b, sigma, T):
    s, m, mu = sigma * math.sqrt(T), b * T + sigma * sigma * T / 2, 2 * b / (sigma * sigma) + 1
    # Order n moves the arguments by 2 n ln(U/L): enough orders to leave 10 standard deviations.
    orders = 30 + int(10 * s / math.log(U / L))
    lo, hi = (max(K, L), U) if call else (L, min(K, U))
    W = 0.0
    for n in range(-orders, orders + 1):
        w = 2 * n * math.log(U / L)
        d1, d2 = (math.log(S / lo) + w + m) / s, (math.log(S / hi) + w + m) / s
        d3, d4 = (math.log(L * L / (lo * S)) - w + m) / s, (math.log(L * L / (hi * S)) - w + m) / s
        lp, lq = n * math.log(U / L), math.log(L / S) - n * math.log(U / L)
        T1 = term(math.log(S) + b * T + mu * lp, N(d1) - N(d2))
        T2 = term(math.log(S) + b * T + mu * lq, N(d3) - N(d4))
        T3 = term(math.log(K) + (mu - 2) * lp, N(d1 - s) - N(d2 - s))
        T4 = term(math.log(K) + (mu - 2) * lq, N(d3 - s) - N(d4 - s))
        W += (T1 - T2 - T3 + T4) if call else (-T1 + T2 + T3 - T4)
    return max(math.exp(-r * T) * W, 0.0)


def test_double_barriers(rng):
    mm = Mismatches("double barriers")
    for _ in range(cases(200)):
        S, sigma, days, T, r, q, call = draw_market(rng)
        L, U = S * math.exp(-rng.uniform(0.01, 0.5)), S * math.exp(rng.uniform(0.01, 0.5))
        K = math.exp(rng.uniform(math.log(L) - 0.2, math.log(U) + 0.2))
        knock_in = rng.random() < 0.3
        case = dict(S=S, K=K, L=L, U=U, sigma=sigma, T=T, r=r, q=q, call=call, knock_in=knock_in)
        got = hooks.doubleBarrier(knock_in, call, S, K, L, U, r, r - q, sigma, T)
        out = knock_out_series(call, S, K, L, U, r, r - q, sigma, T)
        if knock_in:
            w = 1 if call else -1
            d1 = (math.log(S / K) + (r - q + sigma * sigma / 2) * T) / (sigma * math.sqrt(T))
            plain = w * (S * math.exp(-q * T) * N(w * d1) - K * math.exp(-r * T) * N(w * (d1 - sigma * math.sqrt(T))))
            mm.abs(case, "series", got, plain - out, 1e-8 * S)
        else:
            mm.abs(case, "series", got, out, 1e-8 * S)
        if L < K < U and math.log(U / L) / (sigma * math.sqrt(T)) >= 0.8:
            kind = ql.DoubleBarrier.KnockIn if knock_in else ql.DoubleBarrier.KnockOut
            option = ql.DoubleBarrierOption(kind, L, U, 0.0, payoff(call, K), ql.EuropeanExercise(REF + days))
            option.setPricingEngine(ql.AnalyticDoubleBarrierEngine(process(S, r, q, sigma)))
            mm.abs(case, "peer", got, option.NPV(), 1e-8 * S)
    mm.check()


def test_geometric_asians(rng):
    mm = Mismatches("geometric Asian closed forms")
    for _ in range(cases(200)):
        S, sigma, days, T, r, q, call = draw_market(rng)
        K = S * math.exp(rng.uniform(-0.3, 0.3))
        case = dict(S=S, K=K, sigma=sigma, T=T, r=r)
        option = ql.ContinuousAveragingAsianOption(ql.Average.Geometric, payoff(True, K), ql.EuropeanExercise(REF + days))
        option.setPricingEngine(ql.AnalyticContinuousGeometricAveragePriceAsianEngine(process(S, r, 0.0, sigma)))
        mm.rel(case, "continuous", hooks.continuousGeometricAsianCall(K, sigma, S, r, T), option.NPV(), 1e-10, 1e-5 * S)

        n, step = rng.randint(1, 24), rng.randint(1, 30)
        last = n * step + rng.randint(0, 20)
        dt, T = step / 365.0, last / 365.0
        case = dict(S=S, K=K, sigma=sigma, T=T, r=r, q=q, call=call, n=n, dt=dt)
        t1 = T - (n - 1) * dt / 2
        t2 = T - (4 * n + 1) * (n - 1) * dt / (6 * n)
        mu = r - q - sigma * sigma / 2
        G = S * math.exp(-q * t1 - r * (T - t1) - sigma * sigma * (t1 - t2) / 2)
        d = (math.log(S / K) + mu * t1) / (sigma * math.sqrt(t2))
        w = 1 if call else -1

        def formula(cdf):
            return w * (G * cdf(w * (d + sigma * math.sqrt(t2))) - K * math.exp(-r * T) * cdf(w * d))

        mm.rel(case, "discrete", hooks.discreteGeometricAsian(call, n, dt, S, T, r, q, sigma, K), formula(logistic),
               1e-10, 1e-9 * S)
        fixings = [REF + last - (n - 1 - k) * step for k in range(n)]
        option = ql.DiscreteAveragingAsianOption(ql.Average.Geometric, 1.0, 0, fixings, payoff(call, K),
                                                 ql.EuropeanExercise(REF + last))
        option.setPricingEngine(ql.AnalyticDiscreteGeometricAveragePriceAsianEngine(process(S, r, q, sigma)))
        mm.rel(case, "discrete formula", formula(N), option.NPV(), 1e-9, 1e-4 * S)
    mm.check()


# --- The whole input range: volatilities 1e-4 to 3, one day to fifty years, zero and negative rates,
# strikes far in and out of the money. ---

def draw_wide(rng):
    S = 100.0 * math.exp(rng.uniform(-1.0, 1.0))
    sigma = math.exp(rng.uniform(math.log(1e-4), math.log(3.0)))
    days = max(1, int(round(math.exp(rng.uniform(0.0, math.log(50 * 365))))))
    T = days / 365.0
    K = S * math.exp(max(-5.0, min(5.0, rng.uniform(-4, 4) * max(sigma * math.sqrt(T), 0.02))))
    r = rng.choice([0.0, rng.uniform(-0.03, 0.15)])
    q = rng.choice([0.0, rng.uniform(-0.03, 0.12)])
    return S, K, sigma, days, T, r, q, rng.random() < 0.5


def log_N(z):
    """ln N(z), finite far past the point where N(z) underflows (asymptotic series below -35)."""
    if z > -35.0:
        return math.log(0.5 * math.erfc(-z / math.sqrt(2.0)))
    return -0.5 * z * z - math.log(-z) - 0.5 * math.log(2 * math.pi) + math.log1p(-1 / z ** 2 + 3 / z ** 4)


def power_times_N(factor, base, power, z):
    """factor * base^power * N(z) in logarithms: for tiny volatilities the power overflows where N
    underflows."""
    return factor * math.exp(power * math.log(base) + log_N(z))


def reiner_rubinstein(code, call, S, K, H, R, r, b, sigma, T):
    """Single barriers by Reiner and Rubinstein (rebate R paid at expiry, knock-ins only), every
    reflection term formed in logarithms."""
    phi = 1.0 if call else -1.0
    eta = 1.0 if code <= 3 else -1.0
    s = sigma * math.sqrt(T)
    mu = (b - sigma * sigma / 2) / (sigma * sigma)
    carry, disc = math.exp((b - r) * T), math.exp(-r * T)
    x1 = math.log(S / K) / s + (1 + mu) * s
    x2 = math.log(S / H) / s + (1 + mu) * s
    y1 = math.log(H * H / (S * K)) / s + (1 + mu) * s
    y2 = math.log(H / S) / s + (1 + mu) * s
    N = lambda z: 0.5 * math.erfc(-z / math.sqrt(2.0))  # noqa: E731
    # Each formula needs only some terms, and an unneeded one may overflow: they are formed on demand.
    A = lambda: phi * S * carry * N(phi * x1) - phi * K * disc * N(phi * (x1 - s))  # noqa: E731
    B = lambda: phi * S * carry * N(phi * x2) - phi * K * disc * N(phi * (x2 - s))  # noqa: E731
    C = lambda: phi * (power_times_N(S * carry, H / S, 2 * (mu + 1), eta * y1)  # noqa: E731
                       - power_times_N(K * disc, H / S, 2 * mu, eta * (y1 - s)))
    D = lambda: phi * (power_times_N(S * carry, H / S, 2 * (mu + 1), eta * y2)  # noqa: E731
                       - power_times_N(K * disc, H / S, 2 * mu, eta * (y2 - s)))
    E = lambda: 0.0 if R == 0 else R * disc * (N(eta * (x2 - s)) - power_times_N(1.0, H / S, 2 * mu, eta * (y2 - s)))  # noqa: E731
    above = K > H
    table = {  # (call, type) -> (K > H value, K <= H value)
        (True, 2): (lambda: C() + E(), lambda: A() - B() + D() + E()),
        (False, 2): (lambda: B() - C() + D() + E(), lambda: A() + E()),
        (True, 3): (lambda: A() - C(), lambda: B() - D()),
        (False, 3): (lambda: A() - B() + C() - D(), lambda: 0.0),
        (True, 4): (lambda: A() + E(), lambda: B() - C() + D() + E()),
        (False, 4): (lambda: A() - B() + D() + E(), lambda: C() + E()),
        (True, 5): (lambda: 0.0, lambda: A() - B() + C() - D()),
        (False, 5): (lambda: B() - D(), lambda: A() - C()),
    }
    return table[(call, code)][0 if above else 1]()


def test_single_barriers_over_the_whole_range(rng):
    mm = Mismatches("single barriers, whole range")
    for _ in range(cases(200)):
        S, K, sigma, days, T, r, q, call = draw_wide(rng)
        code = rng.choice(sorted(BARRIERS))
        H = S * math.exp((-1 if code <= 3 else 1) * rng.uniform(0.001, 1.0))
        R = rng.uniform(0.0, 10.0) if code in (2, 4) and rng.random() < 0.5 else 0.0
        case = dict(S=S, K=K, H=H, R=R, sigma=sigma, T=T, r=r, q=q, call=call, type=code)
        got = hooks.singleBarrier(code, call, S, K, H, R, r, r - q, sigma, T)
        if not math.isfinite(got):
            mm.error(case, "price", f"non-finite {got}")
            continue
        mm.rel(case, "formula in logarithms", got, reiner_rubinstein(code, call, S, K, H, R, r, r - q, sigma, T), 1e-8,
               1e-3 * S)
        # The peer multiplies the reflection power and the normal tail as they are: for small
        # volatilities one overflows where the other underflows and its terms cancel, so it is
        # compared only where the distribution is wide.
        if sigma * math.sqrt(T) >= 0.1:
            option = ql.BarrierOption(BARRIERS[code], H, R, payoff(call, K), ql.EuropeanExercise(REF + days))
            option.setPricingEngine(ql.AnalyticBarrierEngine(process(S, r, q, sigma)))
            peer = option.NPV()
            if math.isfinite(peer):
                mm.rel(case, "peer", got, peer, 1e-7, 1e-2 * S)
    mm.check()


def test_american_approximations_over_the_whole_range(rng):
    mm = Mismatches("American approximations, whole range")
    for _ in range(cases(200)):
        S, K, sigma, days, T, r, q, call = draw_wide(rng)
        case = dict(S=S, K=K, sigma=sigma, T=T, r=r, q=q, call=call)
        w = 1.0 if call else -1.0
        european = ql.VanillaOption(payoff(call, K), ql.EuropeanExercise(REF + days))
        european.setPricingEngine(ql.AnalyticEuropeanEngine(process(S, r, q, sigma)))
        floor = max(w * (S - K), european.NPV())
        # Early exercise with a negative rate has two boundaries: the single-boundary
        # approximations refuse it (the peer too), unless exercise can never pay: a put earns r K
        # and gives up q S by exercising, which never pays below the strike when r <= 0 and r <= q
        # (a call mirrored: q <= 0 and q <= r); the value is then the European one.
        never = (q <= 0 and q <= r) if call else (r <= 0 and r <= q)
        try:
            got = hooks.baroneAdesiWhaley(call, S, K, r, r - q, sigma, T)
        except RuntimeError as error:
            if r >= 0 or never:
                mm.error(case, "Barone-Adesi-Whaley", error)
            continue
        if r < 0 and not never:
            mm.error(case, "Barone-Adesi-Whaley", f"priced {got} with a negative rate")
            continue
        mm.abs(case, "at least exercise and European", max(got, floor), got, 1e-10 * S)
        option = ql.VanillaOption(payoff(call, K), ql.AmericanExercise(REF, REF + days))
        option.setPricingEngine(ql.BaroneAdesiWhaleyApproximationEngine(process(S, r, q, sigma)))
        try:
            peer = option.NPV()
        except RuntimeError:
            continue  # the peer's Black formula refuses a forward it rounds to zero
        # Both stop their critical-price searches on 1e-5 rules; over long expiries the value moves by
        # up to 5e-5 of the larger of spot and strike between the two stopping points.
        mm.abs(case, "Barone-Adesi-Whaley", got, peer, 5e-5 * max(S, K))
        if r > 0:
            try:
                ju = hooks.juZhong(call, S, K, r, q, sigma, T)
            except RuntimeError as error:
                mm.error(case, "Ju-Zhong", error)
                continue
            option.setPricingEngine(ql.JuQuadraticApproximationEngine(process(S, r, q, sigma)))
            mm.abs(case, "Ju-Zhong at least exercise", max(ju, w * (S - K)), ju, 1e-10 * S)
            mm.abs(case, "Ju-Zhong", ju, option.NPV(), 3e-4 * (S + K))
    mm.check()
