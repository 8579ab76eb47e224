"""CDS, vanilla swap and FX forward records a new user meets: the sign of DV01, a sold CDS's accrued
premium and clean value, the CDS premium leg's day count and the period its accrued premium belongs
to, the swap's PVBP and annuity, an FX forward's deal rate and the currency of its deltas.

References are hand sums on the curves' own discount factors and survival probabilities, or bumped
repricing on rebuilt curves, never the figure under test.
"""
import datetime as dt
import json
import math
import os

import pytest

import kez

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def recs(rs):
    return {(r.metric_name, r.bucket_spec.bucket_value): r for r in rs}


# ---------------------------------------------------------------- CDS

C = "2025-08-13"
PILLARS = ["2026-02-13", "2026-08-13", "2027-08-13", "2028-08-14", "2030-08-13"]
ZEROS = [0.0228, 0.0224, 0.0219, 0.0226, 0.0241]
SPREADS = {"1Y": 70, "2Y": 85, "3Y": 100, "5Y": 130}
CAL = kez.MCalendar()


def ycurve(bp=0.0):
    return kez.MYieldCurve(C, json.dumps(PILLARS), json.dumps([z + bp * 1e-4 for z in ZEROS]), 366, 1, 2)


Y0 = ycurve()


def cds(n, rate_bp=0.0, spread_bp=0.0, calendar=False):
    # 12 million EUR, Act/360 (day counter 0), 100bp running, recovery 0.4, to 2029-12-20.
    p = kez.MCreditDefaultSwap(12_000_000, C, "2029-12-20", C, 0.01, 0.4, CAL.getHandler(), 0, 1, "X")
    cc = kez.MCreditCurve(C, json.dumps({k: v + spread_bp for k, v in SPREADS.items()}), Y0.getHandler(), 0.4, 3, 2,
                          CAL.getHandler(), 1, 1)
    y = ycurve(rate_bp)
    a = kez.CdsAdapter(p, "X", "X")
    a._keep = (p, y, cc)
    a.setCreditCurve(cc)
    a.setYieldCurve(y.getHandler())
    a.setCurrency("EUR")
    if calendar:
        a.setCalendar(CAL)
    a.setNotional(n)
    return a


def pv(a):
    return recs(a.calculateValuationMetrics())[("PV", "")].value


@pytest.mark.parametrize("notional", [12e6, -12e6])
@pytest.mark.parametrize("calendar", [False, True])
def test_cds_dv01_is_the_value_lost_when_rates_rise(notional, calendar):
    # Before: the record was +dV/dy (-42.89 for the buyer where the rule gives +42.86).
    bumped = (pv(cds(notional, rate_bp=-1, calendar=calendar)) - pv(cds(notional, rate_bp=1, calendar=calendar))) / 2
    risk = recs(cds(notional, calendar=calendar).calculateRiskMetrics())
    dv01 = risk[("DV01", "")].value
    assert math.copysign(1.0, dv01) == math.copysign(1.0, bumped)
    assert dv01 == pytest.approx(bumped, rel=5e-3)
    keys = [r.value for (m, b), r in risk.items() if m == "DV01" and b]
    assert len(keys) == 5 and math.fsum(keys) == pytest.approx(dv01, rel=1e-9, abs=1e-6)
    # CS01 already followed the rule: a buyer loses when spreads fall. The record moves the running
    # coupon, the reference the curve's spreads: the same sign, sizes some percent apart.
    cs01 = (pv(cds(notional, spread_bp=-1, calendar=calendar)) - pv(cds(notional, spread_bp=1, calendar=calendar))) / 2
    assert math.copysign(1.0, risk[("CS01", "")].value) == math.copysign(1.0, cs01)
    assert risk[("CS01", "")].value == pytest.approx(cs01, rel=0.1)


def _hand_legs(a):
    # N s sum (acc_days / 360) df Q and (1 - R) N sum (Q_prev - Q) df on the rows' own figures.
    rows = list(a.calculateCdsSchedule())
    n = a.getNotional()
    premium = math.fsum(n * 0.01 * r.acc_days / 360.0 * r.df * r.Q for r in rows)
    protection = math.fsum(0.6 * n * (r.Q_prev - r.Q) * r.df for r in rows)
    return rows, premium, protection


@pytest.mark.parametrize("notional", [12e6, -12e6])
@pytest.mark.parametrize("calendar", [False, True])
def test_cds_premium_leg_accrues_on_the_swaps_act_360(notional, calendar):
    # Before: the rows accrued Act/365 (PV_PREMIUM 478,202.10 against the hand sum 484,843.79).
    a = cds(notional, calendar=calendar)
    rows, premium, protection = _hand_legs(a)
    v = recs(a.calculateValuationMetrics())
    assert rows[0].alpha_full == pytest.approx(rows[0].acc_days / 360.0, rel=1e-15)
    assert v[("PV_PREMIUM", "")].value == pytest.approx(premium, rel=1e-12)
    assert v[("PV", "")].value == pytest.approx(protection - premium, rel=1e-12)
    rpv01 = math.fsum(r.acc_days / 360.0 * r.df * r.Q for r in rows)
    assert v[("RPV01", "")].value == pytest.approx(rpv01, rel=1e-12)
    assert recs(a.calculateRiskMetrics())[("CS01", "")].value == pytest.approx(-1e-4 * notional * rpv01, rel=1e-12)


# Without a calendar the first row starts on the step-in day 2025-08-14: no premium has accrued on
# the trade date. With one it starts on the roll date 2025-06-20: 55 days to the step-in day.
@pytest.mark.parametrize("calendar,first_start,days", [(False, "2025-08-14", 0), (True, "2025-06-20", 55)])
@pytest.mark.parametrize("notional", [12e6, -12e6])
def test_cds_accrued_premium_is_the_first_rows_and_signed(calendar, first_start, days, notional):
    # Before: 18,333.33 for buyer and seller alike and whatever the first row held, so CLEAN_MTM
    # took off an accrual the premium leg never had and a sold CDS's did not net a bought one's.
    a = cds(notional, calendar=calendar)
    rows = list(a.calculateCdsSchedule())
    assert rows[0].acc_start == first_start
    v = recs(a.calculateValuationMetrics())
    # The premium receiver (the seller, negative notional) holds the accrued; the buyer owes it.
    accrued = -notional * 0.01 * days / 360.0
    assert v[("ACCRUED_INTEREST", "")].value == pytest.approx(accrued, rel=1e-12, abs=1e-9)
    assert v[("CLEAN_MTM", "")].value == pytest.approx(v[("PV", "")].value - accrued, rel=1e-12)
    flows = a.calculateCashflows()
    assert flows[0][0].amount == pytest.approx(accrued, rel=1e-12, abs=1e-9)


@pytest.mark.parametrize("calendar", [False, True])
def test_cds_sold_and_bought_net_to_zero(calendar):
    bought = recs(cds(12e6, calendar=calendar).calculateValuationMetrics())
    sold = recs(cds(-12e6, calendar=calendar).calculateValuationMetrics())
    for key in ("PV", "DIRTY_MTM", "ACCRUED_INTEREST", "CLEAN_MTM", "PV_PROTECTION", "PV_PREMIUM", "MTM_PNL"):
        assert bought[(key, "")].value + sold[(key, "")].value == pytest.approx(0.0, abs=1e-6), key


# ---------------------------------------------------------------- vanilla swap

R, S = "2025-11-12", "2025-11-14"
USD = kez.MCalendar('["USD"]', os.path.join(ROOT, "data", "Holidays.txt"), True)


def swap_curve():
    cs = kez.MCalibrationSet()
    cs.addData(kez.MDiroCurveData(2, 0, R, '["3M","6M"]', json.dumps([0.0362, 0.0360]), "", "", USD.getHandler()))
    cs.addData(kez.MVanillaSwapCurveData(1, R, S, json.dumps(["2027-11-15", "2030-11-14", "2035-11-14", "2040-11-14"]),
                                         "[1,1,1,1]", json.dumps([0.0356, 0.0359, 0.0364, 0.0368]), 1, 0, "", "",
                                         USD.getHandler(), 2, False, 0))
    cs.addEnd()
    c = kez.MSwapCurve(R, cs, 1, 2, 1)
    c._k = cs
    return c


def _monday_on(d):
    while d.weekday() >= 5:
        d += dt.timedelta(days=1)
    return d


@pytest.mark.parametrize("direction", [-1, 1])
def test_swap_pvbp_and_annuity_are_the_fixed_legs(direction):
    # Before: the two legs' figures were added and cancelled: PVBP -4.66e-10 and ANNUITY 0.0, NORMAL.
    c = swap_curve()
    sw = kez.MVanillaSwap(R, S, "8Y", direction, kez.MRateConvention("SOFR"), 0.0320, 12_000_000, c, c, c, USD)
    risk = recs(kez.CreateVanillaSwapAdapter(sw).calculateRiskMetrics())
    # The fixed leg by hand: annual periods from spot, ends rolled from weekends to Monday, Act/360;
    # the PVBP discounts at the period ends, the annuity at the payment dates two weekdays later
    # (the SOFR convention's payment lag). Both carry the fixed leg's sign: negative when it is paid.
    spot = dt.date(2025, 11, 14)
    ends = [_monday_on(spot.replace(year=spot.year + k)) for k in range(1, 9)]
    starts = [spot] + ends[:-1]
    pays = [_monday_on(_monday_on(e + dt.timedelta(days=1)) + dt.timedelta(days=1)) for e in ends]
    at_ends = math.fsum((e - s).days / 360.0 * c.DiscountFactor(e.isoformat()) for s, e in zip(starts, ends))
    at_pays = math.fsum((e - s).days / 360.0 * c.DiscountFactor(p.isoformat()) for s, e, p in zip(starts, ends, pays))
    # The curve's own annuity (its swaps' floating periods pay the curve's growth: 6.924474 when they
    # paid a continuously compounded forward as simple interest).
    assert at_ends == pytest.approx(6.943083, abs=5e-7)
    pvbp, ann = risk[("DV01", "PVBP")], risk[("ANNUITY", "")]
    assert pvbp.value == pytest.approx(direction * 12e6 * at_ends * 1e-4, rel=1e-9)
    assert ann.value == pytest.approx(direction * 12e6 * at_pays, rel=1e-9)
    assert pvbp.provenance == ann.provenance == kez.MetricProvenance_NORMAL


# ---------------------------------------------------------------- FX forward and NDF

T = "2025-08-12"
POINTS = kez.MFXForwardPointsCurve(T, json.dumps(["273D"]), json.dumps([-1100.0]), 7.14, 2, CAL.getHandler(),
                                   "USD/CNY", 10000.0)
DISC = kez.MYieldCurve(T, json.dumps(["2026-08-12", "2030-08-12"]), json.dumps([0.016, 0.016]), 366, 1, 2)


def fwd(k, notional=3.5e6):
    a = kez.FXForwardSwapAdapter(kez.MFXForwardOutright(k, notional, T, "2025-08-14", "2026-05-14", "USD/CNY"),
                                 "USDCNY")
    a.setForwardPointsCurve(POINTS)
    a.setDiscountCurve(DISC)
    a.setFxRate(7.14)
    return a


@pytest.mark.parametrize("deal", [0.0, -7.02, float("nan"), float("inf"), -float("inf")])
def test_fx_forward_deal_rate_must_be_a_positive_number(deal):
    # Before: 0.0 and -7.02 were valued (PV 24,310,172.39 and 48,585,764.17, NORMAL).
    with pytest.raises(ValueError, match="deal rate"):
        fwd(deal)


@pytest.mark.parametrize("deal", [0.0, -7.02])
def test_ndf_deal_rate_must_be_a_positive_number(deal):
    with pytest.raises(ValueError, match="deal rate"):
        kez.FXNDFAdapter(kez.MFXNDF(T, "2026-05-12", "2026-05-14", deal, 3.5e6, True, "USD/CNY", "USD"), "USDCNY")


@pytest.mark.parametrize("notional", [3.5e6, -2e6])
def test_fx_forward_deltas_are_usd_amounts(notional):
    # Before: 'Delta CCY2', the plain delta s N (3,500,000.00), was labelled CNY.
    a = fwd(7.02, notional)
    value = recs(a.calculateValuationMetrics())[("PV", "")].value
    by_description = {r.description: r for r in a.calculateRiskMetrics()
                      if r.metric_name in ("DELTA", "FORWARD_DELTA")}
    plain = [r for d, r in by_description.items() if d.startswith(("Delta CCY2", "Forward Delta CCY2"))]
    adjusted = [r for d, r in by_description.items() if d.startswith(("Delta CCY1", "Forward Delta CCY1"))]
    assert len(plain) == 2 and len(adjusted) == 2
    for r in plain:
        assert r.currency == "USD" and "plain delta" in r.description
        assert r.value == pytest.approx(notional, rel=1e-12)
    for r in adjusted:
        assert r.currency == "USD"
        assert r.value == pytest.approx(notional - value / 7.14, rel=1e-6)
