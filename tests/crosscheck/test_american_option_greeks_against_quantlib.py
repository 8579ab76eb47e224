"""American vanillas' vega and gamma, of the product and of the equity adapter, against QuantLib.

Seeded draws of American puts and calls on the PDE (method 6), built from times (T = Td = days / 365,
0.1 to 5 years) with continuous flat rates r from 0 to 8 %, dividend yields q from 0 to 6 % (exactly
0 one time in four) and volatilities from 10 to 50 %, at spots from 22 to 450 and strikes within
+-30 % of the spot, bought and sold (buySell +1 or -1: the adapter takes the position's size from
the face value, 100 to 1e6, and its sign from buySell). The peer is QuantLib's
FdBlackScholesVanillaEngine on a 400 x 800 grid (time steps x spot points), Act/365 Fixed flat
continuous curves:
- vega: QuantLib's NPV at sigma +- sigma / 100 (the product's own bump), central difference, per
  vol point; against the product's Vega(True, True) and the adapter's VEGA record;
- gamma: the engine's own gamma at the spot (read off its grid); against the product's
  Gamma(False, True), N gamma S / 100, and the adapter's GAMMA record, the cash gamma N S gamma.
Both signed by the position.

The 400 x 800 grid is within 1e-4 in vega and 3e-4 in gamma of the 800 x 1600 one on sample
cases. A draw near or inside the exercise region (QuantLib's time value below 0.5 % of the strike)
is drawn again: the gamma jumps there from 0 to its largest value at the boundary, which neither
library's grid resolves to these tolerances. Tolerances, from 1,500 to 4,000 draws of this kind:
- vega 0.2 % of the larger of the peer's vega and a twentieth of an at-the-money one
  (N S sqrt(T) / 250): the largest gap was 0.14 %, but for one deep in-the-money option of 77 days
  whose vega was 0.4 % of an at-the-money one (0.65 % there). A bump of one vol point instead of
  sigma / 100 would add its own truncation (0.26 % on a 12 % volatility).
- gamma 1 %, compared where the option is in the money by at most 5 % of the strike (every
  out-of-the-money draw among them): there the product's gamma stayed within 0.66 % and the record
  within 0.6 %. Deeper in the money the library's grid gamma jitters by several percent as the spot
  moves by 0.5 % (19 % once, on a put 14 % in the money at 73 days, where its own price differences
  at 1 % of the spot agree with QuantLib): a defect of the grid, with or without dividends, left to
  its own check.
Both catch the carry factor the American branch once had, exp(q Td) on vega and exp(-2 q Td) on
gamma, wherever q Td exceeds 0.002 (vega) and 0.005 (gamma).
"""
import math

import pytest

import kez
from conftest import cases
from xcheck import Mismatches

ql = pytest.importorskip("QuantLib")

GRID = (400, 800)
VEGA_TOL = 2e-3
GAMMA_TOL = 1e-2
TIME_VALUE_FLOOR = 5e-3  # of the strike
GAMMA_MONEYNESS = 0.05  # gamma is compared up to this intrinsic value, as a share of the strike
REF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()


def peer(put, S, K, sigma, r, q, days):
    """QuantLib's time value, vega per vol point and gamma of one unit of the American option."""
    ql.Settings.instance().evaluationDate = REF
    vol = ql.SimpleQuote(sigma)
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, q, DC, ql.Continuous)),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, r, DC, ql.Continuous)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(REF, ql.NullCalendar(), ql.QuoteHandle(vol), DC)))
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Put if put else ql.Option.Call, K),
                              ql.AmericanExercise(REF, REF + days))
    option.setPricingEngine(ql.FdBlackScholesVanillaEngine(process, *GRID))
    value, gamma = option.NPV(), option.gamma()
    h = sigma / 100.0
    vol.setValue(sigma + h)
    up = option.NPV()
    vol.setValue(sigma - h)
    down = option.NPV()
    return value, (up - down) / (2.0 * h) / 100.0, gamma


def draw(rng, put):
    """A case away from the exercise boundary, its intrinsic value, and QuantLib's vega and gamma."""
    while True:
        S = 100.0 * math.exp(rng.uniform(-1.5, 1.5))
        K = S * math.exp(rng.uniform(-0.3, 0.3))
        sigma = rng.uniform(0.10, 0.50)
        r = rng.uniform(0.0, 0.08)
        q = 0.0 if rng.random() < 0.25 else rng.uniform(0.0, 0.06)
        days = rng.randint(37, 1825)
        value, vega, gamma = peer(put, S, K, sigma, r, q, days)
        intrinsic = max(K - S, 0.0) if put else max(S - K, 0.0)
        if value - intrinsic >= TIME_VALUE_FLOOR * K:
            return dict(put=put, S=S, K=K, sigma=sigma, r=r, q=q, days=days), intrinsic, vega, gamma


@pytest.mark.parametrize("put", [True, False], ids=["put", "call"])
def test_american_vega_and_gamma_against_quantlib(rng, put):
    mm = Mismatches(f"American {'put' if put else 'call'} vega and gamma vs FdBlackScholesVanillaEngine")
    for _ in range(cases(10)):
        case, intrinsic, vega, gamma = draw(rng, put)
        case.update(buySell=rng.choice([1, -1]), N=rng.choice([100.0, 30000.0, 1e6]))
        S, K, sigma, r, q, days, b, N = (case[k] for k in ("S", "K", "sigma", "r", "q", "days", "buySell", "N"))
        T = days / 365.0
        option = kez.MVanillaOption(1 if put else 0, K, sigma, T, T, r, q, S, b, N, 1, 6)
        records = {m.metric_name: m.value for m in kez.EquityOptionAdapter(option, "X").calculateRiskMetrics()}
        floor = N * S * math.sqrt(T) / 250.0 / 20.0
        mm.rel(case, "Vega(True, True)", option.Vega(True, True), b * N * vega, VEGA_TOL, floor)
        mm.rel(case, "VEGA record", records["VEGA"], b * N * vega, VEGA_TOL, floor)
        if intrinsic <= GAMMA_MONEYNESS * K:
            mm.rel(case, "Gamma(False, True)", option.Gamma(False, True), b * N * gamma * S / 100.0, GAMMA_TOL)
            mm.rel(case, "GAMMA record", records["GAMMA"], b * N * S * gamma, GAMMA_TOL)
    mm.check()
