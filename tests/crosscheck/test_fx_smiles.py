"""FX smile formulas, their fits and the bracketing root finders against QuantLib.

Where they coincide: the SABR smile is Hagan's lognormal expansion (QuantLib's sabrVolatility) away
from the money; within 1e-7 of the forward the library takes Hagan's at-the-money form, checked
against that hand formula. The library's SVI value is raw SVI read as a volatility: it equals the
total variance w(k) = a + b (rho (k - m) + sqrt((k - m)² + sigma²)) of QuantLib's SviSmileSection at
k = ln(K / F). The fits are the library's own weighted least squares (BOBYQA from the callers'
usual guess): they are checked by how closely the fitted smile meets a smile QuantLib draws,
within the fit's allowance (0.01, or a tenth of quotes above 10%), and by the median miss; a fit
that cannot come within the allowance is refused by the library, which must stay rare (2%).
Bisection is the same halving as QuantLib's Bisection (the returned end is the one where f is
below the target): both agree to the accuracy. The secant search is compared with QuantLib's Brent
to its relative accuracy.
"""
import math
import statistics

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches

SABR_GUESS = [0.045, 0.1, 0.55, 1e-5]
SVI_GUESS = [0.045, 0.1, 0.55, 1e-5, 0.015]


def fx_draw(rng):
    F = math.exp(rng.uniform(math.log(0.5), math.log(150.0)))
    T = max(1, int(math.exp(rng.uniform(0, math.log(5 * 365))))) / 365.0
    atm = rng.uniform(0.03, 0.4)
    return F, T, atm


def hagan_atm(F, T, alpha, beta, rho, nu):
    alpha, nu, o = max(alpha, 1e-10), max(nu, 1e-10), F ** (1 - beta)
    return alpha / o * (1 + T * ((1 - beta) ** 2 * alpha ** 2 / (24 * o * o) + rho * beta * nu * alpha / (4 * o)
                                 + (2 - 3 * rho * rho) * nu * nu / 24))


def test_sabr_formula(rng):
    m = Mismatches("FX SABR formula")
    for _ in range(cases(200)):
        F, T, atm = fx_draw(rng)
        beta = rng.choice([0.0, 0.5, 1.0, rng.uniform(0, 1)])
        alpha, rho, nu = atm * F ** (1 - beta), rng.uniform(-0.95, 0.95), rng.uniform(0.0, 2.0)
        strikes = [F * math.exp(rng.uniform(-3, 3) * atm * math.sqrt(T)) for _ in range(5)] + [F + 5e-8]
        mine = hooks.smileVolatilities("SABR", strikes, F, T, [alpha, rho, nu, beta])
        for K, got in zip(strikes, mine):
            case = dict(F=F, K=K, T=T, alpha=alpha, beta=beta, rho=rho, nu=nu)
            if abs(K - F) < 1e-7:
                m.rel(case, "volatility", got, hagan_atm(F, T, alpha, beta, rho, nu), 1e-13)
            else:
                tol = max(5e-11, 1e-13 / max(abs(K / F - 1), 1e-300))
                m.rel(case, "volatility", got, ql.sabrVolatility(K, F, T, alpha, beta, nu, rho), tol)
    m.check()


def svi_draw(rng, F, T):
    """Parameters inside the library's fit box, the smile's lowest value from 4% to 30% (non-negative, as
    QuantLib requires)."""
    b, rho, sigma = rng.uniform(0.01, 1.0), rng.uniform(-0.9, 0.9), rng.uniform(0.01, 0.1)
    m = rng.uniform(0.0, 0.01)
    a = rng.uniform(0.04, 0.3) - b * sigma * math.sqrt(1 - rho * rho)
    return a, b, rho, m, sigma


def test_svi_formula(rng):
    m = Mismatches("FX SVI formula")
    for _ in range(cases(200)):
        F, T, atm = fx_draw(rng)
        a, b, rho, mm, sigma = svi_draw(rng, F, T)
        peer = ql.SviSmileSection(T, F, [a, b, sigma, rho, mm])
        strikes = [F * math.exp(rng.uniform(-3, 3) * atm * math.sqrt(T)) for _ in range(6)]
        mine = hooks.smileVolatilities("SVI", strikes, F, T, [a, b, rho, mm, sigma])
        for K, got in zip(strikes, mine):
            m.rel(dict(F=F, K=K, T=T, a=a, b=b, rho=rho, m=mm, sigma=sigma), "value", got, peer.variance(K), 1e-12,
                  floor=1e-3)
    m.check()


def smile_strikes(F, T, atm):
    return [F * math.exp(x * atm * math.sqrt(T)) for x in (-1.5, -0.7, 0.0, 0.7, 1.5)]


def allowance(v):
    return 0.01 * max(1.0, v / 0.1)


def test_sabr_fit_meets_the_peer_smile(rng):
    m = Mismatches("FX SABR fit")
    misses, refused, fits = [], [], 0
    for _ in range(cases(200)):
        F, T, atm = fx_draw(rng)
        T = min(T, 2.0)
        beta = rng.uniform(0, 1)
        alpha, rho, nu = atm * F ** (1 - beta), rng.uniform(-0.7, 0.7), rng.uniform(0.1, 1.0)
        strikes = smile_strikes(F, T, atm)
        vols = [ql.sabrVolatility(K, F, T, alpha, beta, nu, rho) for K in strikes]
        case = dict(F=F, T=T, alpha=alpha, beta=beta, rho=rho, nu=nu)
        fits += 1
        try:
            r = hooks.smileFit("SABR", T, F, strikes, vols, SABR_GUESS)
        except RuntimeError as error:
            if "SABRFit: no smile within 0.01 of the quotes" not in str(error):
                m.error(case, "fit", error)
            refused.append(case)
            continue
        m.equal(case, "T and F", list(r[4:]), [T, F])
        fitted = hooks.smileVolatilities("SABR", strikes, F, T, r[:4])
        for K, got, peer in zip(strikes, fitted, vols):
            m.abs(dict(case, K=K), "fitted volatility", got, peer, allowance(peer))
            misses.append(abs(got - peer))
    m.check()
    assert statistics.median(misses) < 1e-3, statistics.median(misses)
    assert len(refused) <= 0.02 * fits, f"{len(refused)} of {fits} fits refused, first {refused[:3]}"


def test_svi_fit_meets_the_peer_smile(rng):
    m = Mismatches("FX SVI fit")
    misses, refused, fits = [], [], 0
    for _ in range(cases(200)):
        F, T, atm = fx_draw(rng)
        a, b, rho, mm, sigma = svi_draw(rng, F, T)
        peer = ql.SviSmileSection(T, F, [a, b, sigma, rho, mm])
        strikes = smile_strikes(F, T, min(atm, 0.2))
        vols = [peer.variance(K) for K in strikes]
        case = dict(F=F, T=T, a=a, b=b, rho=rho, m=mm, sigma=sigma)
        fits += 1
        try:
            r = hooks.smileFit("SVI", T, F, strikes, vols, SVI_GUESS)
        except RuntimeError as error:
            if "SVIFit: no smile within 0.01 of the quotes" not in str(error):
                m.error(case, "fit", error)
            refused.append(case)
            continue
        m.equal(case, "T and F", list(r[5:]), [T, F])
        fitted = hooks.smileVolatilities("SVI", strikes, F, T, r[:5])
        for K, got, want in zip(strikes, fitted, vols):
            m.abs(dict(case, K=K), "fitted value", got, want, allowance(want))
            misses.append(abs(got - want))
    m.check()
    assert statistics.median(misses) < 1e-3, statistics.median(misses)
    assert len(refused) <= 0.02 * fits, f"{len(refused)} of {fits} fits refused, first {refused[:3]}"


def delta(K, F, sigma, T, phi):
    s = sigma * math.sqrt(T)
    d1 = (math.log(F / K) + 0.5 * s * s) / s
    return phi * 0.5 * math.erfc(-phi * d1 / math.sqrt(2.0))


def root_problem(rng):
    """A function with one sign change in the bracket: a cubic (x - r)(x² + p x + q) with no other
    real root, or the forward delta of a strike about the strike of a delta."""
    if rng.random() < 0.5:
        r = rng.uniform(-5, 5)
        p = rng.uniform(-2, 2)
        q = p * p / 4 + rng.uniform(0.1, 3)
        c = [-r * q, q - r * p, p - r, 1.0]  # coefficients of x^0 .. x^3
        lo, hi = r - rng.uniform(0.1, 4), r + rng.uniform(0.1, 4)
        target = 0.0
        f = lambda x: ((c[3] * x + c[2]) * x + c[1]) * x + c[0]
        return "polynomial", c, target, lo, hi, f
    F, T, atm = fx_draw(rng)
    phi = rng.choice([1.0, -1.0])
    target = phi * rng.uniform(0.05, 0.95)
    s = 4 * atm * math.sqrt(T)
    lo, hi = F * math.exp(-s - 0.5 * atm * atm * T), F * math.exp(s)
    c = [F, atm, T, phi]
    return "delta", c, target, lo, hi, lambda x: delta(x, F, atm, T, phi)


def test_bisection(rng):
    m = Mismatches("bisection")
    for _ in range(cases(300)):
        kind, c, target, lo, hi, f = root_problem(rng)
        accuracy = 10 ** rng.uniform(-12, -6) * max(1.0, abs(hi))
        case = dict(kind=kind, c=c, target=target, lo=lo, hi=hi, accuracy=accuracy)
        g = lambda x: f(x) - target
        if not g(lo) * g(hi) < 0:
            continue
        root = hooks.rootOf("bisection", kind, c, target, lo, hi, accuracy, 100)[0]
        peer = ql.Bisection().solve(g, accuracy, 0.5 * (lo + hi), lo, hi)
        brent = ql.Brent().solve(g, accuracy * 1e-3, 0.5 * (lo + hi), lo, hi)
        m.abs(case, "root against bisection", root, peer, 2 * accuracy)
        m.abs(case, "root against Brent", root, brent, 2 * accuracy)
    m.check()


def test_secant(rng):
    m = Mismatches("secant")
    refused = 0
    for _ in range(cases(300)):
        kind, c, target, lo, hi, f = root_problem(rng)
        if kind == "polynomial":
            # The relative step needs a start away from 0: shift the cubic's root into the positives.
            shift = 10.0
            r = lo + (hi - lo) / 2
            c = [c[0] - shift * c[1] + shift ** 2 * c[2] - shift ** 3 * c[3], c[1] - 2 * shift * c[2]
                 + 3 * shift ** 2 * c[3], c[2] - 3 * shift * c[3], c[3]]
            lo, hi = lo + shift, hi + shift
            f = lambda x, c=c: ((c[3] * x + c[2]) * x + c[1]) * x + c[0]
        g = lambda x: f(x) - target
        if not g(lo) * g(hi) < 0:
            continue
        case = dict(kind=kind, c=c, target=target, lo=lo, hi=hi)
        start = 0.5 * (lo + hi)
        try:
            root = hooks.rootOf("secant", kind, c, target, start, 0.0, 1e-8, 100)[0]
        except RuntimeError as error:
            assert "ModifiedSecant: not find root!" in str(error), (case, error)
            refused += 1
            continue
        if not lo <= root <= hi:
            refused += 1  # another root outside the bracket, or none: nothing to compare
            continue
        peer = ql.Brent().solve(g, 1e-14 * max(1.0, abs(hi)), start, lo, hi)
        m.abs(case, "root", root, peer, 1e-6 * abs(peer))
    m.check()
    assert refused < 0.2 * max(1, m.count), f"the secant search ended without a root {refused} times"
