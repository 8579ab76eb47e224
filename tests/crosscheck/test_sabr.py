"""SABR volatilities against QuantLib's sabrVolatility and shiftedSabrVolatility.

Where they coincide: the lognormal volatility of Hagan's 2002 expansion, shifted by adding the shift
to forward and strike (QuantLib's shiftedSabrVolatility, lognormal type). A strike within 1e-7 of
the forward (absolute) takes the library's at-the-money rule, Hagan's at-the-money expansion with
m = F^(1 - beta), checked against that hand formula: QuantLib keeps the full expansion there, which
differs by about rho z / 2 (up to 1e-5 relative when nu / alpha is large). The library's normal
volatility follows its own rule, not Hagan's normal expansion: it is the Bachelier volatility whose
price equals the Black price at the lognormal SABR volatility; it is compared with QuantLib's
blackFormula and its exact Bachelier inversion bachelierBlackFormulaImpliedVol.
Where the library's normal rule refuses ("Could not solve using bisection method!": its bracketing
steps the start value down by 10% a hundred times and finds no sign change, which happens for large
total variances) nothing is compared; such refusals are counted and must stay a minority.
Tolerances: 5e-11 relative for the expansion, looser next to the money where ln(F / K) has fewer
correct digits; the normal volatility to the library's Newton stop (a step below 1e-10, or an
absolute price gap of 1e-16, over the Bachelier vega).
"""
import math

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches


def draw(rng):
    shift = rng.choice([0.0, 0.0, 0.01, 0.03])
    F = rng.uniform(max(-0.02, 0.002 - shift), 0.15)
    T = max(1, int(math.exp(rng.uniform(0, math.log(30 * 365))))) / 365.0
    beta = rng.choice([0.0, 0.5, 1.0, rng.uniform(0, 1)])
    atm = math.exp(rng.uniform(math.log(0.01), math.log(1.5)))
    alpha = atm * (F + shift) ** (1 - beta)
    rho = rng.uniform(-0.99, 0.99)
    nu = rng.uniform(0.0, 2.0)
    # Strikes up to three standard deviations away, within a factor of 20 of the shifted forward.
    strikes = [max(0.0005 - shift, (F + shift) * math.exp(max(-3.0, min(3.0, rng.uniform(-3, 3) * atm * math.sqrt(T))))
                   - shift) for _ in range(5)]
    # Strikes within 1e-7 of the forward take the at-the-money branch.
    strikes.append(F + rng.uniform(-2e-7, 2e-7))
    return F, T, alpha, beta, rho, nu, shift, strikes


def at_the_money(F, T, alpha, beta, rho, nu):
    """The library's rule within 1e-7 of the forward: Hagan's at-the-money expansion."""
    alpha, nu, o = max(alpha, 1e-10), max(nu, 1e-10), F ** (1 - beta)
    return alpha / o * (1 + T * ((1 - beta) ** 2 * alpha ** 2 / (24 * o * o) + rho * beta * nu * alpha / (4 * o)
                                 + (2 - 3 * rho * rho) * nu * nu / 24))


def near_money(K, F, shift):
    return 1e-13 / max(abs((K + shift) / (F + shift) - 1), 1e-300)


def peer_small_z(K, F, alpha, beta, rho, nu, shift):
    z = nu / alpha * ((F + shift) * (K + shift)) ** ((1 - beta) / 2) * math.log((F + shift) / (K + shift))
    # Its argument (root + z - rho) / (1 - rho) carries the rounding of the sum over 1 - rho.
    return 1e-15 / max(abs(z) * (1 - rho), 1e-300) if abs(z) < 1e-3 else 0.0


def test_lognormal_volatilities(rng):
    m = Mismatches("SABR lognormal")
    for _ in range(cases(250)):
        F, T, alpha, beta, rho, nu, shift, strikes = draw(rng)
        mine = hooks.sabrVolatilities(strikes, F, T, alpha, rho, nu, beta, shift, False)
        for K, got in zip(strikes, mine):
            if abs(K - F) < 1e-7:
                peer = at_the_money(F + shift, T, alpha, beta, rho, nu)
            else:
                peer = ql.shiftedSabrVolatility(K, F, T, alpha, beta, nu, rho, shift)
            # Next to the money ln(F / K) keeps only about 1e-16 / |K / F - 1| of relative precision,
            # which the expansion's z / x(z) carries on; and QuantLib takes x(z) = ln(1 + z + ...) for
            # |z| above 1.5e-7, which keeps only about 1e-16 / (|z| (1 - rho)) of it (the library's series does not).
            tol = max(5e-11, near_money(K, F, shift), peer_small_z(K, F, alpha, beta, rho, nu, shift))
            m.rel(dict(F=F, K=K, T=T, alpha=alpha, beta=beta, rho=rho, nu=nu, shift=shift), "volatility", got, peer,
                  tol)
    m.check()


def test_normal_volatilities(rng):
    m = Mismatches("SABR normal")
    refused = 0
    for _ in range(cases(250)):
        F, T, alpha, beta, rho, nu, shift, strikes = draw(rng)
        for K in strikes:
            case = dict(F=F, K=K, T=T, alpha=alpha, beta=beta, rho=rho, nu=nu, shift=shift)
            try:
                got = hooks.sabrVolatilities([K], F, T, alpha, rho, nu, beta, shift, True)[0]
            except RuntimeError as error:
                assert "Could not solve using bisection method!" in str(error), (case, error)
                refused += 1
                continue
            if abs(K - F) < 1e-7:
                lognormal = at_the_money(F + shift, T, alpha, beta, rho, nu)
            else:
                lognormal = ql.shiftedSabrVolatility(K, F, T, alpha, beta, nu, rho, shift)
            kind = ql.Option.Call if F > K else ql.Option.Put
            price = ql.blackFormula(kind, K + shift, F + shift, lognormal * math.sqrt(T))
            peer = ql.bachelierBlackFormulaImpliedVol(kind, K, F, T, price)
            if not peer > 0.0:
                continue  # a price below double resolution: no volatility to compare
            vega = math.sqrt(T) * math.exp(-0.5 * ((F - K) / (peer * math.sqrt(T))) ** 2) / math.sqrt(2 * math.pi)
            # The peer's normal volatility carries its lognormal one's digits (see peer_small_z).
            m.abs(case, "normal volatility", got, peer,
                  1e-15 / vega + 2e-10 * max(1.0, peer)
                  + (near_money(K, F, shift) + 2 * peer_small_z(K, F, alpha, beta, rho, nu, shift)) * peer)
    m.check()
    assert refused < 0.2 * m.count, f"the normal rule refused {refused} of {refused + m.count} strikes"
