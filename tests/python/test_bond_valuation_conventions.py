"""The fixed-rate bond adapter's valuation across day counts, yields and faces: every valid bond is valued,
a figure that is not the price's own never takes the price down, and the price, accrued and yield match
QuantLib (coupon bonds accrue by period, so the reference day counter is ActualActual(ISMA)) or a hand sum."""
import json
import math

import pytest
import QuantLib as ql

import kez

S = "2025-06-18"


def curve(ref, z, n=30):
    pillars = ["%d%s" % (int(ref[:4]) + k, ref[4:]) for k in range(1, n + 1)]
    return kez.MYieldCurve(ref, json.dumps(pillars), json.dumps([z] * n), 366, 1, 2)


def long_bond(settle, maturity, freq, coupon, dc, face, issue, first="", cal=None):
    return kez.MFixedRateBond(cal or kez.MCalendar(), settle, maturity, freq, coupon, dc, 0, face, "", "", "X", None, None,
                              None, None, None, issue, first, "", False, False, False, False, 0)


def adapter(bond, c, name="X"):
    a = kez.BondAdapter(bond, name)
    a.setValuationCurve(c)
    a.setMonteCarloMetricsEnabled(False, False, False)
    return a


def top(records):
    return {r.metric_name: r for r in records if not r.bucket_spec.bucket_value}


def qdate(text):
    y, m, d = (int(x) for x in text.split("-"))
    return ql.Date(d, m, y)


def ql_bond(settle, maturity, freq, coupon, face, issue, paid_on_business_days=False):
    """The same bond in QuantLib: backward unadjusted schedule, Act/Act (ISMA) accrual; for curve prices
    the coupons are paid as kez pays them on its weekend calendar, the following business day."""
    ql.Settings.instance().evaluationDate = qdate(settle)
    period = ql.Period({1: ql.Annual, 2: ql.Semiannual, 4: ql.Quarterly}[freq])
    schedule = ql.Schedule(qdate(issue), qdate(maturity), period, ql.NullCalendar(), ql.Unadjusted, ql.Unadjusted,
                           ql.DateGeneration.Backward, False)
    dc = ql.ActualActual(ql.ActualActual.ISMA, schedule)
    if paid_on_business_days:
        return ql.FixedRateBond(0, face, schedule, [coupon], dc, ql.Following, 100.0, qdate(issue), ql.WeekendsOnly())
    return ql.FixedRateBond(0, face, schedule, [coupon], dc)


def ql_curve_dirty(bond, settle, z):
    """Dirty value per 100 on a flat continuous zero curve with Act/Act ISDA time, as the kez curve."""
    ts = ql.YieldTermStructureHandle(ql.FlatForward(qdate(settle), z, ql.ActualActual(ql.ActualActual.ISDA),
                                                    ql.Continuous))
    bond.setPricingEngine(ql.DiscountingBondEngine(ts))
    return bond.dirtyPrice()


# Act/Act ICMA (7) and its complement (12) value as the period-rule twin (6): the remaining tenor is
# counted in the bond's coupon periods rather than raising for want of a reference period. Tenors by
# hand to the paid maturity, Monday 2032-02-16: ISDA splits by calendar year, 197 / 365 + 6 + 46 / 366;
# ICMA takes 58 of the 181 days of the half year to 2025-08-15, 13 whole half years, then 1 of the 182
# days of the half year after 2032-02-15.
@pytest.mark.parametrize("dc, tenor_years", [
    (6, 197.0 / 365.0 + 6.0 + 46.0 / 366.0),
    (7, 58.0 / 181.0 / 2.0 + 6.5 + 1.0 / 182.0 / 2.0),
    (12, 58.0 / 181.0 / 2.0 + 6.5 + 1.0 / 182.0 / 2.0),
])
def test_icma_bond_is_valued_as_quantlib(dc, tenor_years):
    face = 1e6
    ref = ql_bond(S, "2032-02-15", 2, 0.04, 100.0, "2025-02-15", paid_on_business_days=True)
    dirty = ql_curve_dirty(ref, S, 0.03)
    accrued = ref.accruedAmount()
    v = top(adapter(long_bond(S, "2032-02-15", 2, 0.04, dc, face, "2025-02-15"), curve(S, 0.03))
            .calculateValuationMetrics())
    assert v["PV"].value == pytest.approx(dirty * face / 100.0, rel=1e-6)
    assert v["ACCRUED_INTEREST"].value == pytest.approx(accrued * face / 100.0, rel=1e-6)
    for name in ("REMAINING_TENOR", "NEXT_COUPON_DATE"):
        assert v[name].provenance == kez.MetricProvenance_NORMAL, (name, v[name].provenance_detail)
    assert v["REMAINING_TENOR"].value == pytest.approx(tenor_years, rel=1e-12)
    assert v["NEXT_COUPON_DATE"].value == 20250815


def test_book_of_icma_and_period_rule_twins_values_both():
    c3 = curve(S, 0.03)
    book = kez.BondPortfolioAdapter("B", "b")
    members = []
    for dc in (6, 7):
        a = adapter(long_bond(S, "2032-02-15", 2, 0.04, dc, 1e6, "2025-02-15"), c3, "I%d" % dc)
        members.append(a)
        book.addBond(a)
    ref = ql_bond(S, "2032-02-15", 2, 0.04, 100.0, "2025-02-15", paid_on_business_days=True)
    pv = top(book.calculateValuationMetrics())["PV"]
    assert pv.value == pytest.approx(2.0 * ql_curve_dirty(ref, S, 0.03) * 1e4, rel=1e-6)
    assert "left out" not in pv.provenance_detail


def test_member_that_fails_its_valuation_is_out_of_the_book_risk_too():
    c3 = curve(S, 0.03)
    good = adapter(long_bond(S, "2032-06-18", 2, 0.04, 1, 1e6, S), c3, "GOOD")
    bad = adapter(long_bond(S, "2030-06-18", 2, 0.05, 1, 1e6, S), c3, "BAD")
    bad.setPricingMode(kez.BondAdapter_PricingMode_MARKET)   # no quote of any kind: its valuation raises
    with pytest.raises(RuntimeError):
        bad.calculateValuationMetrics()
    book = kez.BondPortfolioAdapter("B", "b")
    book.addBond(good)
    book.addBond(bad)
    alone = top(good.calculateRiskMetrics())["DV01"].value
    dv01 = top(book.calculateRiskMetrics())["DV01"]
    assert dv01.value == pytest.approx(alone, rel=1e-12)
    assert "BAD" in dv01.provenance_detail


# The accrued is an amount for the face, the clean price per 100: the same yield for every face.
# Reference: QuantLib bondYield of the clean price 97.5 (Act/Act ISMA, compounded semiannually) 4.263164 %.
@pytest.mark.parametrize("face", [1.0, 100.0, 5e6, 1e9])
def test_yield_from_clean_price_is_face_free(face):
    b = long_bond(S, "2031-08-25", 2, 0.038, 1, face, "2025-03-05")
    ref = ql_bond(S, "2031-08-25", 2, 0.038, 100.0, "2025-03-05")
    expected = ref.bondYield(ql.BondPrice(97.5, ql.BondPrice.Clean), ql.ActualActual(ql.ActualActual.ISMA),
                             ql.Compounded, ql.Semiannual)
    assert expected == pytest.approx(0.04263164, abs=1e-8)
    assert b.YieldFromCleanPriceCHN(97.5, True) == pytest.approx(expected, abs=1e-8)


# A market yield of 0 or below prices at that yield and reports it. At 0 the dirty price is the sum of
# the undiscounted flows: 14 coupons of 2 and the face, 128.
@pytest.mark.parametrize("y, dirty", [(-0.005, None), (0.0, 128.0), (0.025, None)])
def test_zero_and_negative_market_yields_price_and_report(y, dirty):
    a = adapter(long_bond(S, "2032-06-18", 2, 0.04, 1, 100.0, S), curve(S, 0.03))
    a.setMarketYieldFromTrade(y)
    v = top(a.calculateValuationMetrics())
    if dirty is None:
        ref = ql_bond(S, "2032-06-18", 2, 0.04, 100.0, S)
        dirty = ref.dirtyPrice(y, ql.ActualActual(ql.ActualActual.ISMA), ql.Compounded, ql.Semiannual)
    assert v["DIRTY_PRICE"].value == pytest.approx(dirty, abs=1e-6)
    assert v["YIELD"].value == pytest.approx(100.0 * y, abs=1e-12)


@pytest.mark.parametrize("face", [float("nan"), float("inf"), -float("inf"), 0.0])
def test_face_value_that_is_no_face_is_refused(face):
    with pytest.raises(ValueError, match="faceValue"):
        long_bond(S, "2032-06-18", 2, 0.04, 1, face, S)


def test_bond_on_its_maturity_day_is_valued_without_a_next_coupon():
    v = top(adapter(long_bond(S, S, 2, 0.04, 1, 100.0, "2022-06-18"), curve(S, 0.03)).calculateValuationMetrics())
    assert "NEXT_COUPON_DATE" not in v
    assert v["REMAINING_TENOR"].value == 0.0


# An issue on a Saturday (or a Friday) one or two days before the first regular coupon, Monday
# 2021-08-16: the issue is no payment, so the bond accrues as QuantLib's backward unadjusted schedule.
@pytest.mark.parametrize("issue", ["2021-08-14", "2021-08-13", "2021-08-15"])
def test_weekend_issue_moves_no_accrual(issue):
    settle, face = "2024-09-11", 1e8
    a = adapter(long_bond(settle, "2029-08-16", 4, 0.05, 1, face, issue), curve(settle, 0.03))
    a.setMarketYieldFromTrade(0.04)
    v = top(a.calculateValuationMetrics())
    ref = ql_bond(settle, "2029-08-16", 4, 0.05, 100.0, issue)
    assert v["ACCRUED_INTEREST"].value == pytest.approx(ref.accruedAmount() * face / 100.0, rel=1e-9)
    dirty = ref.dirtyPrice(0.04, ql.ActualActual(ql.ActualActual.ISMA), ql.Compounded, ql.Quarterly)
    assert v["PV"].value == pytest.approx(dirty * face / 100.0, rel=1e-9)


# The roll-down is a rate risk of the bond's own curve, named like its DV01.
@pytest.mark.parametrize("centres", ['["USD"]', '["GBP"]'])
def test_roll_down_names_the_curve_of_the_records_currency(centres):
    cal = kez.MCalendar(centres, "data/Holidays.txt", True)
    r = top(adapter(long_bond(S, "2032-06-18", 2, 0.04, 1, 100.0, S, cal=cal), curve(S, 0.03)).calculateRiskMetrics())
    assert r["DV01"].risk_factor_id == "IR:SWAP_CURVE:" + r["DV01"].currency
    assert r["ROLL_DOWN"].risk_factor_id == r["DV01"].risk_factor_id
    assert r["ROLL_DOWN"].currency == r["DV01"].currency != "CNY"


# A calendar of several centres names the currency of the first in alphabetical order, whatever
# order they were given in (a USD and GBP calendar labelled every record CNY); a calendar without a
# currency centre keeps the library's CNY.
@pytest.mark.parametrize("centres, currency", [('["USD","GBP"]', "GBP"), ('["GBP","USD"]', "GBP"),
                                               ('["USD"]', "USD"), ('[]', "CNY")])
def test_records_carry_the_currency_of_the_calendars_first_centre(centres, currency):
    cal = kez.MCalendar(centres, "data/Holidays.txt", True)
    a = adapter(long_bond(S, "2032-06-18", 2, 0.04, 1, 100.0, S, cal=cal), curve(S, 0.03))
    r, v = top(a.calculateRiskMetrics()), top(a.calculateValuationMetrics())
    assert (a.getCurrency(), r["DV01"].currency, v["PV"].currency) == (currency, currency, currency)
    assert r["DV01"].risk_factor_id == "IR:SWAP_CURVE:" + currency


# Every coupon is listed whatever the face: a face-1 bond's last coupon is 1 x 0.0015 / 2 = 0.00075.
@pytest.mark.parametrize("face", [1.0, 100.0])
def test_cash_flows_list_every_coupon_whatever_the_face(face):
    settle = "2025-03-05"
    a = adapter(long_bond(settle, "2028-03-05", 2, 0.0015, 1, face, settle), curve(settle, 0.03))
    flows = a.calculateCashflows()[0]
    coupons = [f.amount for f in flows if f.flow_type == "COUPON"]
    assert len(coupons) == 6
    assert coupons[-1] == pytest.approx(face * 0.0015 / 2.0, rel=1e-12)


# The par asset swap spread of a 3.5 % annual bond to 2032 on the flat 3 % curve, against a quarterly
# Act/365F floating leg: QuantLib's AssetSwap(parAssetSwap=True) on the same curve gives 0.00, 44.85
# and 76.62 bp with no market price (the curve price), at 100 and at 98; the face does not matter.
@pytest.mark.parametrize("face", [100.0, 1e6])
@pytest.mark.parametrize("price, spread", [(None, 0.0), (100.0, 44.85), (98.0, 76.62)])
def test_asset_swap_spread_is_the_par_asset_swap_spread(face, price, spread):
    a = adapter(long_bond(S, "2032-06-18", 1, 0.035, 1, face, S), curve(S, 0.03))
    if price is not None:
        a.setMarketPrice(price)
    r = top(a.calculateValuationMetrics())["ASWAP_SPREAD"]
    assert r.value == pytest.approx(spread, abs=0.05)
    assert r.unit_raw == "bp"


# A curve dated after the bond's maturity values a bond that no longer exists: each list refuses it
# naming both dates (the risk list gave NORMAL durations, DV01 and convexity; the valuation list a
# dirty price of the undiscounted flows), and a book leaves such a member out, named.
@pytest.mark.parametrize("method", ["calculateValuationMetrics", "calculateRiskMetrics", "calculateCarryMetrics"])
def test_a_curve_dated_after_maturity_is_refused(method):
    a = adapter(long_bond(S, "2026-06-18", 2, 0.04, 1, 100.0, S), curve("2027-01-15", 0.03), "X")
    with pytest.raises(ValueError, match="dated 2027-01-15, after the bond's maturity 2026-06-18"):
        getattr(a, method)()
    book = kez.BondPortfolioAdapter("B", "b")
    book.addBond(a)
    book.addBond(adapter(long_bond(S, "2030-06-18", 2, 0.04, 1, 100.0, S), curve(S, 0.03), "Y"))
    if method != "calculateCarryMetrics":
        records = getattr(book, method)()
        assert records and all("member 0 (X)" in r.provenance_detail for r in records[:3])


# A first coupon date more than a period after the issue gives one long first coupon on that date,
# by ICMA quasi-periods (issued 2025-02-28, first coupon 2025-08-11, quarterly 1.67 %: the
# quasi-period 2025-02-11 to 05-11 has 89 days, of which 72 after the issue, and 05-11 to 08-11 has
# 92), as QuantLib's Schedule(firstDate=2025-08-11) with ActualActual(ISMA). It used to pay a stub
# 0.337753 on 2025-05-12 and the regular 0.4175 on 08-11.
C4 = 100 * 0.0167 / 4


@pytest.mark.parametrize("settle, accrued", [
    ("2025-02-28", 0.0),
    ("2025-04-20", C4 * 51 / 89),             # inside the earlier quasi-period
    ("2025-05-20", C4 * (72 / 89 + 9 / 92)),  # past its end: the whole of it, then days over 92
])
def test_a_long_first_period_pays_on_the_first_coupon_date(settle, accrued):
    a = adapter(long_bond(settle, "2030-08-11", 4, 0.0167, 1, 100.0, "2025-02-28", "2025-08-11"), curve(settle, 0.025))
    flows = [(f.payment_date, f.amount) for f in a.calculateCashflows()[0] if f.flow_type == "COUPON"]
    assert flows[0] == ("2025-08-11", pytest.approx(C4 * (1 + 72 / 89), rel=1e-12))
    assert flows[1] == ("2025-11-11", pytest.approx(C4, rel=1e-12))
    assert top(a.calculateValuationMetrics())["ACCRUED_INTEREST"].value == pytest.approx(accrued, abs=1e-12)
