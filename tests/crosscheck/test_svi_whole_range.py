"""Raw SVI smile values over the whole strike range against QuantLib's SviSmileSection.

Where they coincide: the library's SVI value a + b (rho k + sqrt(k^2 + sigma^2)), k = ln(K/F) - m,
is raw SVI's total variance, read by the library as a volatility whatever the expiry; QuantLib's
SviSmileSection(T, F, [a, b, sigma, rho, m]).variance(K) is that total variance. Parameters are
drawn inside QuantLib's admissible set (0 <= b (1 + |rho|) <= 4, |rho| < 1, sigma > 0, a + b sigma sqrt(1 - rho^2)
>= 0); strikes run from e^-5 to e^5 times the forward (at least 1e-5: QuantLib reads a strike below 1e-6
as 1e-6), forwards from 1e-4 to 1e4. A strike or
forward that is not positive and finite has no log-moneyness: the library answers NaN there (a zero
strike once gave +inf).
"""
import math

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches


def test_svi_values_over_the_whole_strike_range(rng):
    m = Mismatches("SVI total variance, whole range")
    for _ in range(cases(200)):
        rho = rng.uniform(-0.999, 0.999)
        b = math.exp(rng.uniform(math.log(1e-3), math.log(4.0 / (1 + abs(rho)))))
        sigma = math.exp(rng.uniform(math.log(1e-4), math.log(2.0)))
        m_ = rng.uniform(-1.0, 1.0)
        a = -b * sigma * math.sqrt(1 - rho * rho) + math.exp(rng.uniform(math.log(1e-6), math.log(1.0)))
        F = math.exp(rng.uniform(math.log(1e-4), math.log(1e4)))
        T = math.exp(rng.uniform(math.log(1.0 / 365), math.log(30.0)))
        # QuantLib reads strikes below 1e-6 as 1e-6.
        strikes = [max(F * math.exp(rng.uniform(-5, 5)), 1e-5) for _ in range(5)]
        mine = hooks.smileVolatilities("SVI", strikes, F, T, [a, b, rho, m_, sigma])
        peer = ql.SviSmileSection(T, F, [a, b, sigma, rho, m_])
        for K, got in zip(strikes, mine):
            expected = peer.variance(K)
            m.abs(dict(a=a, b=b, rho=rho, m=m_, sigma=sigma, F=F, T=T, K=K), "svi", got, expected,
                  1e-13 * (1 + abs(a) + b * (abs(math.log(K / F)) + sigma + 1)))
    m.check()


def test_svi_has_no_value_without_a_log_moneyness():
    for K, F in [(0.0, 1.0), (-1.0, 1.0), (1.0, 0.0), (1.0, -2.0), (math.inf, 1.0), (1.0, math.inf), (math.nan, 1.0)]:
        for rho in (-0.5, 0.0, 0.5):
            got = hooks.smileVolatilities("SVI", [K], F, 1.0, [0.04, 0.1, rho, 0.0, 0.1])[0]
            assert math.isnan(got), (K, F, rho, got)
