"""Closed-form exotics over the whole input range against QuantLib: single barriers with rebates,
double barriers, digitals and touches, double no-touch and one-touch, continuous geometric Asians.

Where they coincide: flat continuously compounded rates and a constant volatility on Act365Fixed,
T = days / 365 for both the volatility and the rate time, r the domestic rate and b = r - q the
cost of carry; rates and yields -3% to 20%, expiries a day to 30 years, strikes e^+-4 of the
forward, barriers from a tenth of a per cent to e^3 away from the spot.
Left out, and why:
- Volatilities below 3% for single barriers and touches: the peer's Reiner-Rubinstein terms lose
  digits there (powers (H/S)^(2 mu) near 1e300 against normal tails); evaluated at 60 digits the
  library's values agree to 1e-12 where the peer is off by up to 7% (an up-and-out put at 0.6%
  volatility: 874.52997 against the peer's 880.95).
- Double barriers against the peer's Ikeda-Kunitomo engine: on these ranges it is off by up to
  orders of magnitude (a fixed number of orders, overflowing powers); integrated against the killed
  density at 40 digits the library's series agrees to 1e-9. Compared here: barriers far apart
  against the peer's vanilla (the knock-out is the vanilla); near ones in the C++ tests.
- Double binaries: the peer's series may refuse ("serie did not converge"); those cases are passed.
- The double one-touch pays at the touch, the peer's at expiry: compared at a zero rate only.
- A rebate paid at the touch under a rate so negative that mu^2 + 2 r / sigma^2 < 0: the peer's
  lambda is imaginary and it gives NaN; the library continues the formula to a finite value.
"""
import datetime
import math

import QuantLib as ql
import pytest

import kez
from conftest import cases
from xcheck import Mismatches

REF = datetime.date(2025, 1, 15)
QREF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()
S = 100.0


def flat(rate):
    return ql.YieldTermStructureHandle(ql.FlatForward(QREF, rate, DC, ql.Continuous))


def process(r, q, sigma):
    ql.Settings.instance().evaluationDate = QREF
    return ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), flat(q), flat(r),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(QREF, ql.NullCalendar(), sigma, DC)))


def market(rng, low_vol):
    sigma = math.exp(rng.uniform(math.log(low_vol), math.log(3.0)))
    days = int(round(math.exp(rng.uniform(0.0, math.log(10950.0)))))
    return sigma, days, rng.uniform(-0.03, 0.2), rng.uniform(-0.03, 0.2)


def distance(rng):
    """Log distance of a barrier from the spot: next to it, or anywhere to e^3."""
    if rng.random() < 0.2:
        return rng.uniform(1e-6, 1e-3)
    return math.exp(rng.uniform(math.log(1e-3), math.log(3.0)))


B = kez.MVanillaBarriers
SINGLE = {
    (ql.Barrier.DownOut, ql.Option.Call): B.dDownOutCall, (ql.Barrier.DownOut, ql.Option.Put): B.dDownOutPut,
    (ql.Barrier.DownIn, ql.Option.Call): B.dDownInCall, (ql.Barrier.DownIn, ql.Option.Put): B.dDownInPut,
    (ql.Barrier.UpOut, ql.Option.Call): B.dUpOutCall, (ql.Barrier.UpOut, ql.Option.Put): B.dUpOutPut,
    (ql.Barrier.UpIn, ql.Option.Call): B.dUpInCall, (ql.Barrier.UpIn, ql.Option.Put): B.dUpInPut,
}


def test_single_barriers_with_rebates(rng):
    mm = Mismatches("single barriers with rebates, whole range")
    for _ in range(cases(300)):
        sigma, days, r, q = market(rng, 0.03)
        T = days / 365.0
        K = S * math.exp((r - q) * T + rng.uniform(-4.0, 4.0))
        (kind, right), kernel = rng.choice(sorted(SINGLE.items()))
        down = kind in (ql.Barrier.DownOut, ql.Barrier.DownIn)
        H = S * math.exp(-distance(rng) if down else distance(rng))
        R = 0.0 if rng.random() < 0.4 else rng.uniform(0.0, 20.0)
        peer = ql.BarrierOption(kind, H, R, ql.PlainVanillaPayoff(right, K), ql.EuropeanExercise(QREF + days))
        peer.setPricingEngine(ql.AnalyticBarrierEngine(process(r, q, sigma)))
        value = peer.NPV()
        got = kernel(S, K, H, R, r, r - q, sigma, T, T, None, False)
        mu = (r - q) / sigma ** 2 - 0.5
        if math.isnan(value) and mu * mu + 2.0 * r / sigma ** 2 < 0.0:
            continue  # a negative rate makes the peer's lambda imaginary: it gives NaN (module text)
        case = dict(kind=kind, right=right, K=K, H=H, R=R, r=r, q=q, sigma=sigma, days=days)
        mm.abs(case, "value", got, value, 1e-8 * (S + R) + 1e-7 * abs(value))
        mm.abs(case, "not negative", min(got, 0.0), 0.0, 1e-12 * S)
    mm.check()


def test_double_barriers_far_apart(rng):
    """Barriers ten or more standard deviations from the spot, down to 0.1% volatility (where the
    series' power factors overflow): the knock-out is the vanilla and the knock-in worth nothing, to
    the terminal mass beyond the barriers (below 1e-20)."""
    mm = Mismatches("double barriers far apart, whole range")
    for _ in range(cases(200)):
        sigma, days, r, q = market(rng, 0.001)
        T = days / 365.0
        s = sigma * math.sqrt(T)
        m = (r - q - sigma * sigma / 2.0) * T
        L = S * math.exp(min(m, 0.0) - (10.0 + rng.uniform(0.0, 3.0)) * s - rng.uniform(0.0, 0.5))
        U = S * math.exp(max(m, 0.0) + (10.0 + rng.uniform(0.0, 3.0)) * s + rng.uniform(0.0, 0.5))
        K = S * math.exp((r - q) * T + rng.uniform(-4.0, 4.0))
        call = rng.random() < 0.5
        right = ql.Option.Call if call else ql.Option.Put
        peer = ql.VanillaOption(ql.PlainVanillaPayoff(right, K), ql.EuropeanExercise(QREF + days))
        peer.setPricingEngine(ql.AnalyticEuropeanEngine(process(r, q, sigma)))
        vanilla = peer.NPV()
        # The vanilla's part beyond the barriers, which the knock-out leaves out.
        case = dict(call=call, K=K, L=L, U=U, r=r, q=q, sigma=sigma, days=days)
        out = (B.dDoubleBarrierOutCall if call else B.dDoubleBarrierOutPut)(S, K, L, U, r, r - q, sigma, T, T, None, False)
        knock_in = (B.dDoubleBarrierInCall if call else B.dDoubleBarrierInPut)(S, K, L, U, r, r - q, sigma, T, T, None,
                                                                               False)
        mm.abs(case, "knock-out", out, vanilla, 1e-9 * S + 1e-9 * vanilla)
        mm.abs(case, "knock-in", knock_in, 0.0, 1e-9 * S + 1e-9 * vanilla)
    mm.check()


D = kez.MDigitals


def test_digitals_and_touches(rng):
    mm = Mismatches("digitals and touches, whole range")
    for i in range(cases(300)):
        sigma, days, r, q = market(rng, 0.001 if i % 4 < 2 else 0.03)
        T = days / 365.0
        proc = process(r, q, sigma)
        call = rng.random() < 0.5
        right = ql.Option.Call if call else ql.Option.Put
        K = S * math.exp((r - q) * T + rng.uniform(-4.0, 4.0))
        cash = rng.uniform(0.5, 20.0)
        case = dict(call=call, K=K, r=r, q=q, sigma=sigma, days=days)
        if i % 4 == 0:
            peer = ql.VanillaOption(ql.CashOrNothingPayoff(right, K, cash), ql.EuropeanExercise(QREF + days))
            got = (D.dCashOrNothingCall if call else D.dCashOrNothingPut)(S, K, cash, r, q, sigma, T, T)
            what, scale = "cash or nothing", cash
        elif i % 4 == 1:
            peer = ql.VanillaOption(ql.AssetOrNothingPayoff(right, K), ql.EuropeanExercise(QREF + days))
            got = (D.dAssetOrNothingCall if call else D.dAssetOrNothingPut)(S, K, r, r - q, sigma, T, T)
            what, scale = "asset or nothing", S
        else:
            H = S * math.exp(-distance(rng))
            K = H * math.exp(rng.uniform(-2.0, 2.0))
            case.update(H=H, K=K)
            which = rng.randint(0, 4)
            hit, at_expiry = ql.AmericanExercise(QREF, QREF + days, False), ql.AmericanExercise(QREF, QREF + days, True)
            what, scale = ("cash at touch", "asset at touch", "asset at expiry if touched", "down-in asset call",
                           "down-out asset put")[which], S
            if which == 0:
                peer = ql.VanillaOption(ql.CashOrNothingPayoff(ql.Option.Put, H, cash), hit)
                got, scale = D.dDownCashAtTouch(S, H, cash, r, r - q, sigma, T, T), cash
            elif which == 1:
                peer = ql.VanillaOption(ql.AssetOrNothingPayoff(ql.Option.Put, H), hit)
                got = D.dDownAssetAtTouch(S, H, r, r - q, sigma, T, T)
            elif which == 2:
                peer = ql.BarrierOption(ql.Barrier.DownIn, H, 0.0, ql.AssetOrNothingPayoff(ql.Option.Call, 0.0), at_expiry)
                got = D.dDownInAssetAtExpiry(S, H, r, r - q, sigma, T, T)
            elif which == 3:
                peer = ql.BarrierOption(ql.Barrier.DownIn, H, 0.0, ql.AssetOrNothingPayoff(ql.Option.Call, K), at_expiry)
                got = D.dDownInAssetCall(S, K, H, r, r - q, sigma, T, T)
            else:
                peer = ql.BarrierOption(ql.Barrier.DownOut, H, 0.0, ql.AssetOrNothingPayoff(ql.Option.Put, K), at_expiry)
                got = D.dDownOutAssetPut(S, K, H, r, r - q, sigma, T, T)
            peer.setPricingEngine(ql.AnalyticDigitalAmericanEngine(proc) if which < 2
                                  else ql.AnalyticBinaryBarrierEngine(proc))
        if i % 4 < 2:
            peer.setPricingEngine(ql.AnalyticEuropeanEngine(proc))
        value = peer.NPV()
        mu = (r - q) / sigma ** 2 - 0.5
        if math.isnan(value) and mu * mu + 2.0 * r / sigma ** 2 < 0.0:
            continue  # imaginary lambda for the peer, as for the rebates above
        mm.abs(case, what, got, value, 1e-9 * scale + 1e-8 * abs(value))
    mm.check()


def test_double_no_touch_and_one_touch(rng):
    mm = Mismatches("double no-touch and one-touch, whole range")
    for _ in range(cases(150)):
        sigma, days, r, q = market(rng, 0.05)
        touch = rng.random() < 0.4
        if touch:
            r = 0.0
        T = days / 365.0
        s = sigma * math.sqrt(T)
        L, U = S * math.exp(-distance(rng) - 0.5 * s), S * math.exp(distance(rng) + 0.5 * s)
        expiry = (REF + datetime.timedelta(days=days)).isoformat()
        option = kez.MDoubleDigitalOption(REF.isoformat(), REF.isoformat(), expiry, expiry, L, U, 1 if touch else 2,
                                          -1, S, sigma, r, q, 1.0, 0.0, 0.0, 0)
        peer = ql.DoubleBarrierOption(ql.DoubleBarrier.KnockIn if touch else ql.DoubleBarrier.KnockOut, L, U, 0.0,
                                      ql.CashOrNothingPayoff(ql.Option.Call, 0.0, 1.0), ql.EuropeanExercise(QREF + days))
        peer.setPricingEngine(ql.AnalyticDoubleBarrierBinaryEngine(process(r, q, sigma)))
        got = option.Price()
        try:
            value = peer.NPV()
        except RuntimeError:
            continue  # the peer's series refused (module text)
        case = dict(touch=touch, L=L, U=U, r=r, q=q, sigma=sigma, days=days)
        mm.abs(case, "value", got, value, 1e-8)
        mm.abs(case, "not negative", min(got, 0.0), 0.0, 0.0)
    mm.check()


def test_continuous_geometric_asian(rng):
    import kez_testhooks as hooks
    mm = Mismatches("continuous geometric Asian, whole range")
    for _ in range(cases(200)):
        sigma, days, r, q = market(rng, 0.001)
        T = days / 365.0
        G = S * math.exp(0.5 * (r - q - sigma * sigma / 6.0) * T)
        K = G * math.exp(rng.uniform(-4.0, 4.0) * (max(sigma * math.sqrt(T / 3.0), 0.01) if rng.random() < 0.7 else 1.0))
        call = rng.random() < 0.5
        option = ql.ContinuousAveragingAsianOption(
            ql.Average.Geometric, ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
            ql.EuropeanExercise(QREF + days))
        option.setPricingEngine(ql.AnalyticContinuousGeometricAveragePriceAsianEngine(process(r, q, sigma)))
        got = hooks.asianPrice(call, K, sigma, 0.0, T, r, q, S, 12, True, True, 11, 1, 0)
        mm.abs(dict(call=call, K=K, r=r, q=q, sigma=sigma, days=days), "value", got, option.NPV(),
               1e-9 * max(S, K) + 1e-8 * abs(option.NPV()))
    mm.check()


# A delivery after the expiry only delays the payment: the levels are watched to the expiry under the
# carry rd - rf (the peer's engine to the expiry), and the amount is discounted at rd over the lag.
# The one-touch is compared at rd = 0, where its touch-time payment and the peer's expiry payment agree
# and the lag discounts nothing: a lag that moved the touch chance (carry spread to delivery) fails.
@pytest.mark.parametrize("touch,rd,rf,lag", [
    (False, 0.03, 0.01, 0), (False, 0.03, 0.01, 1), (False, 0.03, 0.01, 2), (False, 0.03, 0.01, 5),
    (False, 0.03, 0.01, 10), (False, -0.01, 0.04, 7), (True, 0.0, 0.03, 0), (True, 0.0, 0.03, 2),
    (True, 0.0, 0.03, 10),
])
def test_double_digital_delivery_lag_only_discounts(touch, rd, rf, lag):
    ref, expiry = datetime.date(2026, 3, 11), datetime.date(2026, 9, 9)
    qref = ql.Date(11, 3, 2026)
    ql.Settings.instance().evaluationDate = qref
    spot, sigma, L, U, amount = 7.1, 0.05, 6.8, 7.4, 1e6

    def curve(rate):
        return ql.YieldTermStructureHandle(ql.FlatForward(qref, rate, DC, ql.Continuous))

    proc = ql.BlackScholesMertonProcess(ql.QuoteHandle(ql.SimpleQuote(spot)), curve(rf), curve(rd),
                                        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(qref, ql.NullCalendar(),
                                                                                           sigma, DC)))
    peer = ql.DoubleBarrierOption(ql.DoubleBarrier.KnockIn if touch else ql.DoubleBarrier.KnockOut, L, U, 0.0,
                                  ql.CashOrNothingPayoff(ql.Option.Call, 0.0, amount),
                                  ql.EuropeanExercise(qref + (expiry - ref).days))
    peer.setPricingEngine(ql.AnalyticDoubleBarrierBinaryEngine(proc))
    want = peer.NPV() * math.exp(-rd * lag / 365.0)
    delivery = (expiry + datetime.timedelta(days=lag)).isoformat()
    option = kez.MDoubleDigitalOption(ref.isoformat(), ref.isoformat(), expiry.isoformat(), delivery, L, U,
                                      1 if touch else 0, -1, spot, sigma, rd, rf, amount, 0.0, 0.0, 0)
    assert option.Price(True) == pytest.approx(want, rel=1e-8)
