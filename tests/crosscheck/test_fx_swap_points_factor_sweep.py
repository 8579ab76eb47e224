"""Seeded sweep of MFXSwap's points form over pairs of every points factor, inverted pairs included.

The points factor of each pair is written here from the market's convention (points per unit of the
rate: 1 for USD/IDR, 100 for a JPY, KRW or HUF quote, 1000 for USD/CZK, 100000 for USD/KWD, 1000000
for JPY/USD, 10000 otherwise). A swap struck from points at a points curve's own outrights of the same
pair is worth nothing on that curve, a sold swap is minus the bought one, the leg rates are spot +
points / factor, the swap's ScaleFactor is that factor, and the position adapter's PV record is the
product's NPV. QuantLib has no FX swap; the hand formula is the reference."""
import json
import random

import pytest

import kez

R = "2026-03-11"
CAL = kez.MCalendar()
PAIRS = [("USDIDR", 15600.0, 1.0), ("USD/BRL", 5.0, 1.0), ("USDJPY", 150.0, 100.0), ("EUR/JPY", 162.0, 100.0),
         ("USDKRW", 1350.0, 100.0), ("USDHUF", 360.0, 100.0), ("USDINR", 83.0, 100.0), ("USDCZK", 23.0, 1000.0),
         ("TRYUSD", 0.031, 1000.0), ("EURUSD", 1.08, 1e4), ("USDCNY", 7.1, 1e4), ("GBP/USD", 1.27, 1e4),
         ("USDKWD", 0.307, 1e5), ("CZKUSD", 0.0435, 1e5), ("JPYUSD", 0.0066, 1e6), ("KRW/USD", 0.00074, 1e6)]
NEAR, FAR = "2026-03-13", "2026-09-14"


def swap(pair, spot, near_points, far_points, face, buy_sell):
    return kez.MFXSwap(spot, far_points, 0, 0, R, NEAR, FAR, buy_sell, face, CAL.getHandler(), 0, 0.0, 0.0, pair,
                       near_points, 0.0)


@pytest.mark.parametrize("seed", range(6))
def test_points_form_over_every_points_factor(seed):
    rng = random.Random(seed)
    discount = kez.MYieldCurve(R, json.dumps(["2026-06-11", "2031-03-11"]),
                               json.dumps([rng.uniform(-0.005, 0.06)] * 2), 366, 1, 2)
    for pair, mid, factor in PAIRS:
        spot = mid * rng.uniform(0.9, 1.1)
        # Points of a year about +-3 % of the rate, in the pair's own points.
        year_points = rng.uniform(-0.03, 0.03) * spot * factor
        curve = kez.MFXForwardPointsCurve(R, '["1M","3M","6M","1Y"]',
                                          json.dumps([year_points * m / 12 for m in (1, 3, 6, 12)]), spot, 2,
                                          CAL.getHandler(), pair, 0.0)
        near_points = (curve.FXForwardOutright(NEAR) - spot) * factor
        far_points = (curve.FXForwardOutright(FAR) - spot) * factor
        face = rng.choice([1.0, 1e6, 2.5e7])
        bought = swap(pair, spot, near_points, far_points, face, 1)
        sold = swap(pair, spot, near_points, far_points, face, -1)
        case = (seed, pair, spot, far_points)
        assert bought.GetForward() == pytest.approx(spot + far_points / factor, rel=1e-13), case
        # The swap says which divisor it applied, as a forward of the pair does.
        forward = kez.EMFXForward(spot, far_points, spot, R, FAR, 1, face, None, 1, 0.02, 0.04, pair)
        assert bought.ScaleFactor() == sold.ScaleFactor() == forward.ScaleFactor() == factor, case
        assert bought.GetForward() == pytest.approx(curve.FXForwardOutright(FAR), rel=1e-12), case
        npv = bought.NPV(curve.getHandler(), discount.getHandler())
        assert abs(npv) <= 1e-9 * face * spot, case
        # Off the curve by one point the far leg is worth one point of face, discounted, against the buyer.
        off = swap(pair, spot, near_points, far_points + 1.0, face, 1).NPV(curve.getHandler(), discount.getHandler())
        assert off == pytest.approx(face / factor * discount.DiscountFactor(FAR), rel=1e-4), case
        assert sold.NPV(curve.getHandler(), discount.getHandler()) == pytest.approx(-npv, abs=1e-9 * face * spot)
        # The position adapter on the same curves: the PV record of the swap one point off the curve is
        # that point's value, as the product gives it.
        adapter = kez.MFXForwardSwapAdapter(swap(pair, spot, near_points, far_points + 1.0, face, 1), pair)
        adapter.setDiscountCurve(discount)
        adapter.setForwardPointsCurve(curve)
        records = {r.metric_name: r.value for r in adapter.calculateValuationMetrics()
                   if not r.bucket_spec.bucket_value}
        assert records["PV"] == pytest.approx(off, rel=1e-9, abs=1e-9 * face * spot), case
