"""One value on every route of a vanilla swap and its swaption: the adapter's PV and its pricing on
given curves against the swap's NPV, the P&L on the previous curve in every role against the swap
repriced on that curve, the swaption's holder's value against Black-76 by hand, and a missing curve.

The swaps are those of the bootstrapped curve below (deposits and swaps, every quote moved by x).
"""
import json
import math

import pytest

import kez

R, S = "2026-03-11", "2026-03-13"


@pytest.fixture(scope="module")
def cal():
    return kez.MCalendar()


def boot(cal, x):
    cs = kez.MCalibrationSet()
    cs.addData(kez.MDiroCurveData(2, 0, R, '["1M","3M","6M"]', json.dumps([0.020 + x] * 3), "", "",
                                  cal.getHandler()))
    cs.addData(kez.MVanillaSwapCurveData(
        2, R, S, '["1Y","2Y","3Y","5Y","7Y","10Y","15Y","20Y"]', json.dumps([1] * 8),
        json.dumps([0.021 + 0.0009 * t + x for t in (1, 2, 3, 5, 7, 10, 15, 20)]), 0, 0, "", "", cal.getHandler(), 2,
        False, 0))
    cs.addEnd()
    c = kez.MSwapCurve(R, cs, 1, 2, 1)
    c._k = cs
    return c


@pytest.fixture(scope="module")
def curves(cal):
    return boot(cal, 0.0), boot(cal, 0.0008)


def top(records):
    return {r.metric_name: r.value for r in records if not r.bucket_spec.bucket_value}


# The payment lags of the conventions (ESTR 1, SOFR 2, TONA 2 business days) move every flow a few
# days: the PV that dropped them was 0.12 to 0.28 bp of notional off the NPV.
@pytest.mark.parametrize("name,tenor,side", [("ESTR", "279M", 1), ("SOFR", "279M", 1), ("TONA", "279M", 1),
                                             ("SOFR", "7Y", -1), ("ESTR", "13Y", -1)])
def test_adapter_pv_and_curve_pricing_are_the_npv(cal, curves, name, tenor, side):
    c, _ = curves
    sw = kez.MVanillaSwap(R, S, tenor, side, kez.MRateConvention(name), 0.05, 1e7, c, c, c, cal)
    ad = kez.CreateVanillaSwapAdapter(sw)
    npv = sw.NPV()
    values = top(ad.calculateValuationMetrics())
    assert values["PV"] == pytest.approx(npv, rel=1e-11, abs=1e-6)
    assert ad.calculatePriceWithCurve(c.getHandler()) == pytest.approx(npv, rel=1e-11, abs=1e-6)
    legs = {r.bucket_spec.bucket_value: r.value for r in ad.calculateValuationMetrics() if r.bucket_spec.bucket_value}
    assert legs["FIXED_LEG_PV"] + legs["FLOATING_LEG_PV"] == pytest.approx(npv, rel=1e-11, abs=1e-6)


# The previous day's market is the previous curve in all three roles: the reference is the swap
# itself built on the previous curve (QuantLib gives 129,113.68 and -216,718.13 on the two curves).
@pytest.mark.parametrize("tenor,side,K,name", [("7Y", 1, 0.0255, "ESTR"), ("13Y", -1, 0.031, "SOFR")])
def test_pnl_moves_every_curve_role(cal, curves, tenor, side, K, name):
    c, prev = curves

    def mk(a, b, d):
        return kez.MVanillaSwap(R, S, tenor, side, kez.MRateConvention(name), K, 2.5e7, a, b, d, cal)

    sw = mk(c, c, c)
    expected = sw.NPV() - mk(prev, prev, prev).NPV()
    ad = kez.CreateVanillaSwapAdapter(sw)
    ad.SetPreviousCurve(prev)
    records = ad.calculateAttributionMetrics()
    values = top(records)
    for metric in ("CURVE_PNL", "DAILY_PNL", "DISCOUNTED_PNL"):
        assert values[metric] == pytest.approx(expected, rel=1e-9), metric
    # Today's figure with only the estimation curve moved was 1.8 % and 4.8 % away.
    assert abs(values["CURVE_PNL"] - (sw.NPV() - mk(c, prev, c).NPV())) > 1e-3 * abs(expected)


def black(F, K, sigma, T, w):
    d1 = (math.log(F / K) + 0.5 * sigma * sigma * T) / (sigma * math.sqrt(T))
    d2 = d1 - sigma * math.sqrt(T)
    n = lambda x: 0.5 * (1.0 + math.erf(x / math.sqrt(2.0)))
    return w * (F * n(w * d1) - K * n(w * d2))


# The holder's value: payReceive picks the option, the notional's sign the side. By hand,
# N A Black(F, K, 20 %, T) with A = sum tau DF(pay) of the fixed leg and T = 733 / 365.
@pytest.mark.parametrize("k,pr", [(1.0, -1), (1.0, 1), (1.2, 1), (0.9, -1)])
@pytest.mark.parametrize("N", [1e8, -1e8])
def test_swaption_values_and_greeks_are_the_holders(cal, curves, k, pr, N):
    c, _ = curves
    u = kez.MVanillaSwap(R, "2028-03-15", "5Y", 1, kez.MRateConvention("SOFR"), 0.03, 1e8, c, c, c, cal)
    F = u.MarketParRate()
    tau = json.loads(u.FixedLegAccrYearFrac())
    df = json.loads(u.FixedLegDiscountFactors())
    A = sum(t * d for t, d in zip(tau, df))
    w = 1 if pr == -1 else -1
    premium = A * black(F, F * k, 0.2, 733 / 365, w)
    o = kez.MBlack76Swaption(u, "2028-03-13", 0.2, R, 0, pr, F * k, 0, N, c, c)
    assert o.NPV() == pytest.approx(N * premium, rel=1e-9)
    vega_by_hand = A * (black(F, F * k, 0.21, 733 / 365, w) - black(F, F * k, 0.19, 733 / 365, w)) / 2
    assert o.Vega() == pytest.approx(N * vega_by_hand, rel=1e-4)
    # A bought receiver gains as rates fall, a bought payer as they rise; a sold one the opposite.
    assert math.copysign(1, o.DV01()) == math.copysign(1, N) * (1 if pr == 1 else -1)
    sold = kez.MBlack76Swaption(u, "2028-03-13", 0.2, R, 0, pr, F * k, 0, -N, c, c)
    for figure in ("NPV", "Vega", "DV01", "Delta", "Gamma", "Theta"):
        assert getattr(sold, figure)() == pytest.approx(-getattr(o, figure)(), rel=1e-12, abs=1e-9), figure


def test_pricing_on_no_curve_is_refused(cal, curves):
    c, _ = curves
    sw = kez.MVanillaSwap(R, S, "5Y", 1, kez.MRateConvention("SOFR"), 0.03, 1e6, c, c, c, cal)
    core = kez.CreateVanillaSwapAdapter(sw)
    with pytest.raises(ValueError, match="curve"):
        core.calculatePriceWithCurve(None)


# A floating leg paid without a lag beside a lagged fixed leg: its payment row is the period end
# rolled by the payment rule (Saturday 2027-03-13 is paid on Monday the 15th), and the factor shown
# is the one valued there.
def test_lag_free_leg_shows_its_rolled_payment_date(cal):
    y = kez.MYieldCurve(R, json.dumps(["2026-04-11", "2056-03-11"]), json.dumps([0.04, 0.04]), 366, 1, 2)
    h = y.getHandler()
    cv = kez.MRateConvention("OHONIX")
    cv.setFloatPaymentLag(0)
    sw = kez.MVanillaSwap(R, S, "2031-03-10", 1, cv.getHandler(), cal.getHandler(), 0.08, 1e6, -1, -1, h, h, h)
    assert json.loads(sw.FloatingLegPaymentDates())[0] == "2027/03/15"
    assert json.loads(sw.FloatingLegDiscountFactors())[0] == pytest.approx(y.DiscountFactor("2027-03-15"), rel=1e-14)
