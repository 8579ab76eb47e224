"""The script Monte Carlo's prices against QuantLib's analytic engines and closed forms.

Where they coincide: flat continuously compounded rates and volatility on Act365Fixed times (the
script models count 365 days a year here). In the Black-Scholes model the spot grows at rate1 -
rate2 and a payment is discounted at the discount rate, so the peer's process takes rate1 as its
risk-free rate and rate2 as its dividend yield, and its price is carried to the discount rate by
exp(-(discount - rate1) T).
- Calls and puts paid on one event (the model steps from event to event) against the analytic
  European engine; strikes lie within two standard deviations of the forward.
- Down-and-out and up-and-out calls and puts watched on every calendar day from the first day after
  the valuation date to expiry (the barrier test comes before the payment on the last day) against
  the analytic barrier engine at the Broadie-Glasserman-Kou shifted barrier
  H exp(-+0.5826 sigma sqrt(1/365)), the continuous-monitoring equivalent of daily monitoring. That
  shift leaves an error of smaller order than the step; barriers stay at least two days' standard
  deviations from the spot, where it is well below the tolerance.
- Bachelier calls against the normal-model price formula (QuantLib's bachelierBlackFormula) of the
  exact daily step of dX = b X dt + sigma dW with b = rate1 - rate2: forward X0 exp(b T), variance
  sigma^2 (exp(2 b T) - 1) / (2 b); the model takes b as 0 when |b| < 1e-4.
Each price must lie within 4 standard errors of the reference, the standard error computed from
the per-path values the pricer returns.
"""
import math

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches

REF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()
BGK = 0.5826


def standard_error(values):
    n = len(values)
    m = sum(values) / n
    return math.sqrt(sum((x - m) ** 2 for x in values) / (n - 1) / n)


def process(S, r1, r2, sigma):
    ql.Settings.instance().evaluationDate = REF
    return ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(ql.FlatForward(REF, r2, DC)),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, r1, DC)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(REF, ql.NullCalendar(), sigma, DC)))


def run(offsets, texts, model, S, sigma, r1, r2, D, paths, seed, mode=1):
    result = hooks.scriptPricerRun(REF.serialNumber(), offsets, texts, model, S, sigma, r1, r2, D, [], paths,
                                   seed, "OPT", mode)
    values = list(result.pathValues)
    assert len(values) == paths
    return result.averages["OPT"], standard_error(values)


def payoff_text(call, K):
    if call:
        # A Bachelier strike may be negative; the text keeps every literal positive.
        return f"MAX(SPOT() - {K:.12f}, 0)" if K >= 0 else f"MAX(SPOT() + {-K:.12f}, 0)"
    return f"MAX({K:.12f} - SPOT(), 0)"


def market(rng):
    return (100.0 * math.exp(rng.uniform(-0.5, 0.5)), rng.uniform(-0.02, 0.08), rng.uniform(-0.02, 0.06),
            rng.uniform(-0.02, 0.08))


def test_event_stepped_calls_and_puts_match_the_analytic_european_engine(rng):
    mm = Mismatches("script calls and puts, Black-Scholes")
    for _ in range(cases(30)):
        S, r1, r2, D = market(rng)
        sigma = rng.uniform(0.05, 0.8)
        days = rng.randint(7, 3 * 365)
        T = days / 365.0
        call = rng.random() < 0.5
        K = S * math.exp((r1 - r2) * T + rng.uniform(-2.0, 2.0) * sigma * math.sqrt(T))
        paths, seed = 4000, rng.randrange(1, 2**31 - 1)
        case = dict(S=S, K=K, sigma=sigma, r1=r1, r2=r2, D=D, days=days, call=call, seed=seed)
        got, se = run([days], [f"OPT PAYS {payoff_text(call, K)}"], 1, S, sigma, r1, r2, D, paths, seed)
        option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                                  ql.EuropeanExercise(REF + days))
        option.setPricingEngine(ql.AnalyticEuropeanEngine(process(S, r1, r2, sigma)))
        peer = option.NPV() * math.exp(-(D - r1) * T)
        mm.abs(case, "price", got, peer, 4 * se + 1e-12 * S)
    mm.check()


def test_daily_knock_outs_match_the_shifted_barrier_of_the_analytic_engine(rng):
    mm = Mismatches("script daily knock-outs, Black-Scholes")
    for i in range(cases(30)):
        S, r1, r2, D = market(rng)
        sigma = rng.uniform(0.05, 0.8)
        days = rng.randint(7, 60)
        T = days / 365.0
        call, down = rng.random() < 0.5, i % 2 == 0
        day_sd = sigma * math.sqrt(1.0 / 365.0)
        distance = max(rng.uniform(0.3, 1.5) * sigma * math.sqrt(T), 2.0 * day_sd)
        H = S * math.exp(-distance if down else distance)
        # Keep the strike on the side of the barrier where the option is worth something.
        lo, hi = (-1.0, 1.0)
        if call and not down:
            hi = 0.15
        if not call and down:
            lo = -0.15
        K = S * math.exp(rng.uniform(lo, hi) * sigma * math.sqrt(T))
        paths, seed = 2000, rng.randrange(1, 2**31 - 1)
        case = dict(S=S, K=K, H=H, sigma=sigma, r1=r1, r2=r2, D=D, days=days, call=call, down=down, seed=seed)
        test = f"IF SPOT() {'<=' if down else '>='} {H:.12f} THEN KO = 1 ENDIF"
        texts = [test] * days
        texts[-1] = f"{test}\nIF KO = 0 THEN OPT PAYS {payoff_text(call, K)} ENDIF"
        got, se = run(list(range(1, days + 1)), texts, 1, S, sigma, r1, r2, D, paths, seed, 2)
        shifted = H * math.exp(-BGK * day_sd if down else BGK * day_sd)
        option = ql.BarrierOption(ql.Barrier.DownOut if down else ql.Barrier.UpOut, shifted, 0.0,
                                  ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                                  ql.EuropeanExercise(REF + days))
        option.setPricingEngine(ql.AnalyticBarrierEngine(process(S, r1, r2, sigma)))
        peer = option.NPV() * math.exp(-(D - r1) * T)
        mm.abs(case, "price", got, peer, 4 * se + 1e-12 * S)
    mm.check()


def test_bachelier_calls_match_the_normal_model_formula_of_the_exact_step(rng):
    mm = Mismatches("script calls, Bachelier")
    for i in range(cases(30)):
        S, r1, r2, D = market(rng)
        if i % 5 == 0:
            r2 = r1  # the model's driftless step
        sigma = rng.uniform(0.05, 0.8) * S
        days = rng.randint(7, 3 * 365)
        T = days / 365.0
        b = r1 - r2
        if abs(b) < 1e-4:
            F, var = S, sigma * sigma * T
        else:
            F, var = S * math.exp(b * T), sigma * sigma * math.expm1(2 * b * T) / (2 * b)
        K = F + rng.uniform(-2.0, 2.0) * math.sqrt(var)
        paths, seed = 4000, rng.randrange(1, 2**31 - 1)
        case = dict(S=S, K=K, sigma=sigma, r1=r1, r2=r2, D=D, days=days, seed=seed)
        got, se = run([days], [f"OPT PAYS {payoff_text(True, K)}"], 2, S, sigma, r1, r2, D, paths, seed, 2)
        peer = ql.bachelierBlackFormula(ql.Option.Call, K, F, math.sqrt(var), math.exp(-D * T))
        mm.abs(case, "price", got, peer, 4 * se + 1e-12 * S)
    mm.check()
