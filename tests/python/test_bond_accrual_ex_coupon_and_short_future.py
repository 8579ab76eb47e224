"""30E+/360 and 30U/360 accrue by the convention's days run, an ex-coupon price leaves out the coming
coupon, and a short future's clean value and CTD switch risk carry the position's sign and size.

References: hand counts of the 30/360 rules and QuantLib 1.44 (Thirty360 BondBasis, FixedRateBond with
exCouponPeriod), worked in the comments."""
import json

import pytest

import kez

CAL = kez.MCalendar()


def long_bond(settle, maturity, freq, coupon, dc, face, issue, ex_days=0):
    return kez.MFixedRateBond(kez.MCalendar(), settle, maturity, freq, coupon, dc, ex_days, face, "", "", "X", None,
                              None, None, None, None, issue, "", "", False, False, False, False, 0)


def flat1(z, ref):
    return kez.MYieldCurve(ref, json.dumps(["2061-01-03"]), json.dumps([z]), 366, 1, 2)


def top(rs):
    return {r.metric_name: r for r in rs if not r.bucket_spec.bucket_value}


# 15 January to 31 January: 30E+/360 makes the end 31st the 1st of February (16 days); 30U/360 keeps
# the 31st when the start is before the 30th (16 days): 3 x 16/180 = 0.266667, QuantLib
# Thirty360(BondBasis) 0.266667. 31 July to 14 October in 30U/360, a period ending on a 31st: the start
# 31st counts as the 30th, 2 x 30 + 14 = 74 days of 90: 1.25 x 74/90 = 1.027778 (QuantLib 1.027778).
# The days left to the period end gave 0.25 and 1.013889.
@pytest.mark.parametrize("dc, settle, maturity, freq, coupon, issue, expected", [
    (4, "2025-01-31", "2030-07-15", 2, 0.06, "2024-07-15", 3.0 * 16 / 180),
    (5, "2025-01-31", "2030-07-15", 2, 0.06, "2024-07-15", 3.0 * 16 / 180),
    (5, "2023-10-14", "2026-07-31", 4, 0.05, "2023-07-31", 1.25 * 74 / 90),
])
def test_thirty_360_plus_and_us_accrue_the_days_run(dc, settle, maturity, freq, coupon, issue, expected):
    b = long_bond(settle, maturity, freq, coupon, dc, 100.0, issue)
    assert b.AccruedInterestCHN() == pytest.approx(expected, abs=1e-6)
    # The clean price is the dirty less that accrued.
    assert b.DirtyPriceFromYieldCHN(0.05, True) - b.CleanPriceFromYieldCHN(0.05, True, 0) == pytest.approx(
        expected, abs=1e-6)


# 5 % semiannual Act/Act ICMA to 2031-03-15, exInterestDays 15 (coupon 2026-09-15), at 4 %: QuantLib
# FixedRateBond(exCouponPeriod=15 days) gives accrued, dirty and clean; the coming coupon of 2.5 is out of
# the price (kez gave 106.46647 dirty on 2026-09-05, 2.497 points high).
EX = [("2026-09-01", -0.190217391, 103.924415163, 104.114632555),
      ("2026-09-05", -0.135869565, 103.969163413, 104.105032978),
      ("2026-09-14", -0.013586957, 104.069917436, 104.083504393)]


@pytest.mark.parametrize("face", [100.0, 1e6])
@pytest.mark.parametrize("settle, accrued, dirty, clean", EX)
def test_an_ex_coupon_price_leaves_out_the_coming_coupon(face, settle, accrued, dirty, clean):
    b = long_bond(settle, "2031-03-15", 2, 0.05, 7, face, "2024-03-15", ex_days=15)
    assert b.AccruedInterestCHN() == pytest.approx(accrued, abs=1e-6)
    assert b.DirtyPriceFromYieldCHN(0.04, True) == pytest.approx(dirty, abs=1e-5)
    assert b.CleanPriceFromYieldCHN(0.04, True, 0) == pytest.approx(clean, abs=1e-5)
    assert b.YieldFromCleanPriceCHN(clean, True) == pytest.approx(0.04, abs=1e-7)
    assert b.YieldFromDirtyPriceCHN(dirty, True) == pytest.approx(0.04, abs=1e-7)


def test_the_adapter_prices_an_ex_coupon_bond_without_the_coming_coupon():
    b = long_bond("2026-09-05", "2031-03-15", 2, 0.05, 7, 100.0, "2024-03-15", ex_days=15)
    a = kez.BondAdapter(b, "X")
    a.setValuationCurve(flat1(0.04, "2026-09-05"))
    a.setMonteCarloMetricsEnabled(False, False, False)
    a.setMarketYieldFromTrade(0.04)
    v = top(a.calculateValuationMetrics())
    assert v["DIRTY_PRICE"].value == pytest.approx(103.969163, abs=1e-4)
    assert v["CLEAN_PRICE"].value == pytest.approx(104.105033, abs=1e-4)


def future(n, sign):
    basket = [kez.MFixedRateBond(CAL, "2025/05/12", m, 1, c, 1) for m, c in (("2034/11/15", 0.026),
                                                                              ("2035/05/15", 0.0275))]
    bf = kez.BondFutureAdapter(kez.MBondFuture(CAL, "2025/05/12", "10Y", "2025/12/08", 0.03, 1, 1, 1e6), "T", "F")
    bf.SetDeliverableBonds(basket)
    bf.applyFutureContractsQuantity(n)
    bf.setValuationCurve(flat1(0.0185, "2025-05-12"))
    bf.setMonteCarloMetricsEnabled(False, False, False)
    bf.setTradeAttribute("fut_market_price", "102.4")
    bf.setTradeAttribute("fut_traded_price", "101.9")
    if sign < 0:
        bf.applyPositionSign(-1)
    return bf


# A contract of 1e6 face at 102.4 is worth 1,024,000: 4 short hold -4,096,000, clean as dirty (a future
# accrues nothing; the clean value was +4,096,000). The switch jump, a few tenths of a point per 100,
# is money as DV01 is: it scales with the contracts and turns with the side, as DV01 does (it was the
# same points figure for 4 and 8 contracts, long or short).
@pytest.mark.parametrize("n, sign", [(4, -1), (8, 1), (8, -1)])
def test_a_future_position_signs_and_sizes_its_clean_value_and_switch_risk(n, sign):
    bf = future(n, sign)
    v = top(bf.calculateValuationMetrics())
    assert v["MARKET_VALUE"].value == pytest.approx(sign * n * 1024000.0)
    assert v["CLEAN_MARKET_VALUE"].value == pytest.approx(sign * n * 1024000.0)
    r = top(bf.calculateRiskMetrics())
    one = top(future(4, 1).calculateRiskMetrics())
    scale = sign * n / 4.0
    assert r["DV01"].value == pytest.approx(scale * one["DV01"].value, rel=1e-9)
    switch = r["BOND_FUTURE_CTD_SWITCH_RISK"]
    assert switch.value == pytest.approx(scale * one["BOND_FUTURE_CTD_SWITCH_RISK"].value, rel=1e-9)
    # A jump of a point per 100 of a 1e6 contract is 10,000: 4 contracts hold 0.1 to 1 point here.
    assert 4e3 < abs(switch.value) / abs(scale) < 4e4
    assert switch.unit_raw.startswith("currency")


def curve(ref, z, n=30):
    dates = ["%d%s" % (int(ref[:4]) + k, ref[4:]) for k in range(1, n + 1)]
    return kez.MYieldCurve(ref, json.dumps(dates), json.dumps([z] * n), 366, 1, 2)


def test_a_book_discounted_pv_sums_every_member():
    # Three 4 % semiannual bonds of face 1e6 on a flat 3 % curve, one marked at 98.5: the book's PV on
    # the curve is the three members' curve values, 3,274,632.82, not the marked member's 1,083,787.57
    # alone (the members priced on the curve gave no bucket of their own).
    S = "2025-06-18"
    c3 = curve(S, 0.03)
    book = kez.BondPortfolioAdapter("C", "c")
    on_curve = 0.0
    for m in ("2030-06-18", "2035-06-18", "2045-06-18"):
        a = kez.BondAdapter(long_bond(S, m, 2, 0.04, 1, 1e6, S), m)
        a.setValuationCurve(c3)
        a.setMonteCarloMetricsEnabled(False, False, False)
        if m == "2035-06-18":
            a.setMarketPrice(98.5)
        book.addBond(a)
    rows = [r for r in book.calculateValuationMetrics()
            if r.metric_name == "PV" and r.bucket_spec.bucket_value == "DISCOUNTED_PV"]
    assert len(rows) == 1
    assert rows[0].value == pytest.approx(3274632.82, abs=0.05)
    assert rows[0].provenance == kez.MetricProvenance_NORMAL


def test_a_book_discounted_pv_names_a_member_valued_without_a_curve():
    # The same three bonds, the 2035 one marked at 98.5 and given no curve: it has no discounted PV, so
    # the book's bucket holds the other two, 3,274,632.82 - 1,083,787.57 = 2,190,845.25, and says it
    # leaves that member out (before: NORMAL, as if it were the whole book's).
    S = "2025-06-18"
    c3 = curve(S, 0.03)
    book = kez.BondPortfolioAdapter("C", "c")
    for m in ("2030-06-18", "2035-06-18", "2045-06-18"):
        a = kez.BondAdapter(long_bond(S, m, 2, 0.04, 1, 1e6, S), m)
        a.setMonteCarloMetricsEnabled(False, False, False)
        if m == "2035-06-18":
            a.setMarketPrice(98.5)
        else:
            a.setValuationCurve(c3)
        book.addBond(a)
    rows = [r for r in book.calculateValuationMetrics()
            if r.metric_name == "PV" and r.bucket_spec.bucket_value == "DISCOUNTED_PV"]
    assert len(rows) == 1
    assert rows[0].value == pytest.approx(3274632.82 - 1083787.57, abs=0.1)
    assert rows[0].provenance == kez.MetricProvenance_DEGRADED
    assert "member 2 (2035-06-18)" in rows[0].provenance_detail


# The inclusive counts (14 Act/360 inclusive, 15 Act/365 inclusive) count the first day in the days run
# as in the period: 15 January to 1 February is 18 days (15 January counted), 15 January to 15 July 182
# (181 + 1), so a 6 % semiannual coupon of 3 has accrued 3 x 18 / 182 = 0.296703. Before: 3 x 17 / 182 =
# 0.280220, the days run counted without the first day and the period with it. On the coupon date
# itself nothing has accrued.
@pytest.mark.parametrize("dc", [14, 15])
@pytest.mark.parametrize("settle, days, accrued", [("2025-02-01", 18, 3.0 * 18 / 182), ("2025-07-14", 181, 3.0 * 181 / 182),
                                                   ("2025-01-15", None, 0.0)])
def test_inclusive_counts_accrue_the_days_run_as_the_period_counts_them(dc, settle, days, accrued):
    b = long_bond(settle, "2030-07-15", 2, 0.06, dc, 100.0, "2024-07-15")
    assert b.AccruedInterestCHN() == pytest.approx(accrued, abs=1e-12)
    if days is not None:  # the days the bond reports run are those the accrual counts
        assert b.AccruedDaysCHN() == days
