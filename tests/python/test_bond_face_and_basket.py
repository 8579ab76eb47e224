"""A bond's figures are the same whatever its face, and a bond future's whatever the order of its basket.

The CHN methods and the curve price answer per 100 of face (the references are QuantLib 1.44 ISMA
figures of the same bond at face 100, worked in the comments); the bond future's cheapest deliverable,
fair value, NPV, DV01 and basis P&L are the basket's as a set, checked over every order of it."""
import itertools
import json
import math

import pytest

import kez

from bond_terms import S, adapter, curve, future, long_bond, top
from bond_terms import deliverable as bond

FACES = [1.0, 100.0, 1e6, 1e9]


# 3.8 % semiannual Act/Act ICMA, 2025-02-25 to 2031-08-25, settled 2025-06-18, at 4.5 %. QuantLib
# FixedRateBond(settlementDays 0, face 100, ActualActual(ISMA)): accrued 1.186188 (113 of 181 days of a
# 1.9 coupon), dirty 97.436905 and clean 96.250717 at 4.5 % compounded semiannually.
@pytest.mark.parametrize("face", FACES)
def test_chn_prices_are_per_100_of_face_and_round_trip(face):
    b = long_bond(S, "2031-08-25", 2, 0.038, 7, face, "2025-02-25")
    assert b.AccruedInterestCHN() == pytest.approx(1.9 * 113 / 181, abs=1e-6)
    d = b.DirtyPriceFromYieldCHN(0.045, True)
    assert d == pytest.approx(97.436905, abs=1e-5)
    assert b.CleanPriceFromYieldCHN(0.045, True, 0) == pytest.approx(96.250717, abs=1e-5)
    assert b.YieldFromDirtyPriceCHN(d, True) == pytest.approx(0.045, abs=1e-9)
    assert b.YieldFromCleanPriceCHN(96.250717, True) == pytest.approx(0.045, abs=1e-7)
    # Every coupon 1.9 per 100, the principal 100 with the last.
    pays = json.loads(b.Payments())
    assert pays[:-1] == pytest.approx([1.9] * (len(pays) - 1), abs=1e-9)
    assert pays[-1] == pytest.approx(101.9, abs=1e-9)
    # A basis point of the dirty price per 100: face-free too.
    assert b.PVBPCHN(0.045) == pytest.approx(long_bond(S, "2031-08-25", 2, 0.038, 7, 100.0, "2025-02-25").PVBPCHN(0.045),
                                             rel=1e-9)


# 5 % semiannual Act/Act ICMA to 2031-03-15, settled 2026-08-20, at 4 %: QuantLib clean 104.13656
# (dirty 106.28330); PriceCHN is that clean price per 100, not a fraction of the face.
@pytest.mark.parametrize("face", FACES)
def test_price_chn_is_the_clean_price_per_100(face):
    b = long_bond("2026-08-20", "2031-03-15", 2, 0.05, 7, face, "2024-03-15")
    assert b.PriceCHN(0.04) == pytest.approx(104.13656, abs=1e-4)


# Price(curve) per 100 of face: 4 % semiannual Act/Act to 2032-06-18 on a flat 3 % curve prices
# 106.120198 per 100 at any face (1,061,201.98 for a face of 1e6 before).
@pytest.mark.parametrize("face", FACES)
def test_price_on_a_curve_is_per_100_of_face(face):
    b = long_bond(S, "2032-06-18", 2, 0.04, 1, face, S)
    ref = long_bond(S, "2032-06-18", 2, 0.04, 1, 100.0, S).Price(curve(S, 0.03))
    assert ref == pytest.approx(106.120198, abs=1e-5)
    assert b.Price(curve(S, 0.03)) == pytest.approx(ref, rel=1e-12)


SPEC = [("2032/05/15", 0.0275), ("2033/02/15", 0.0258), ("2034/05/15", 0.0374)]


# By QuantLib clean prices at delivery at each bond's par rate, the 3.74 % 2034 bond has the lowest
# gross basis at the quote 102.24 (-7.79 against -6.68 and -6.33 points) and the lowest forward price
# over factor (94.85 against 95.38 and 95.82): it is the CTD for every order, quoted or not.
@pytest.mark.parametrize("quote", ["102.24", ""])
def test_bond_future_figures_do_not_depend_on_the_basket_order(quote):
    seen = set()
    for order in itertools.permutations(range(3)):
        bf = future([bond(*SPEC[i]) for i in order], z=0.0367, quote=quote)
        v = top(bf.calculateValuationMetrics())
        ctd = SPEC[order[bf.ctdIndex()]]
        seen.add((ctd, round(v["FAIR_VALUE"].value, 9), round(v["NPV"].value, 5),
                  round(top(bf.calculateRiskMetrics())["DV01"].value, 6)))
    assert len(seen) == 1
    assert next(iter(seen))[0] == SPEC[2]


B1, B2 = (lambda: bond("2034/11/15", 0.026)), (lambda: bond("2035/05/15", 0.0275))


def test_basis_pnl_is_one_bonds_basis_move_in_either_order():
    # Without a previous CTD yesterday's basis is today's CTD's: the same figure as naming it.
    named = future([B1(), B2()])
    named.SetPreviousCTD(B1())
    ref = top(named.calculateAttributionMetrics())["BASIS_PNL"]
    assert ref.provenance == kez.MetricProvenance_NORMAL
    for basket in ([B1(), B2()], [B2(), B1()]):
        r = top(future(basket).calculateAttributionMetrics())["BASIS_PNL"]
        assert r.provenance == kez.MetricProvenance_NORMAL
        assert r.value == pytest.approx(ref.value, abs=1e-6)
    # A day's basis move is points of a price, not a whole basis: well under a point here.
    assert abs(ref.value) < 0.5 * 1e6 / 100 * 4


def test_an_unreadable_previous_basis_is_nan_with_its_reason():
    bf = future([B1(), B2()])
    bf.SetPreviousCTD(bond("2025/08/15", 0.02))  # matures before delivery: it has no basis then
    r = top(bf.calculateAttributionMetrics())
    for name in ("BASIS_PNL", "BOND_FUTURE_CTD_SWITCH_RISK"):
        assert math.isnan(r[name].value), name
        assert r[name].provenance == kez.MetricProvenance_ERROR_FALLBACK
        assert "previous CTD" in r[name].provenance_detail


@pytest.mark.parametrize("face", [-1e6, -100.0, 0.0, float("nan"), float("inf")])
def test_a_face_not_above_0_is_refused_naming_it(face):
    # Before, -1e6 built a bond valued PV +1,061,201.98 beside DV01 -658.48.
    with pytest.raises(ValueError, match="faceValue"):
        long_bond(S, "2032-06-18", 2, 0.04, 1, face, S)


def test_a_bond_forward_before_the_curve_date_is_not_valued():
    # Before: PV 1,079,494.68 NORMAL and DV01 664.04 for a forward date half a year before the curve's.
    f = kez.MBondForwardAdapter("2024-01-15", "2032-06-18", 0.04, 1, 100.0, "2024-12-16", 1e6)
    f.setDiscountCurve(curve(S, 0.03))
    try:
        rs = top(f.calculateValuationMetrics())
    except ValueError as e:
        assert "forwardDate" in str(e) and "2024-12-16" in str(e)
        return
    pv = rs["PV"]
    assert math.isnan(pv.value) and pv.provenance != kez.MetricProvenance_NORMAL
    assert "forwardDate" in pv.provenance_detail and "2024-12-16" in pv.provenance_detail


def test_futures_prices_are_labelled_per_100_of_face():
    # FAIR_VALUE 109.35 and MARKET_PRICE 102.4 are prices per 100 of face, as TRADE_PRICE says; they
    # said "currency per contract" (a contract of 1e6 face is worth 1,024,000 at 102.4).
    v = top(future([B1(), B2()]).calculateValuationMetrics())
    for name in ("FAIR_VALUE", "MARKET_PRICE", "TRADE_PRICE"):
        assert v[name].unit_raw == "currency per 100 face value", name
    assert v["MARKET_PRICE"].value == pytest.approx(102.4)


# Settled on its maturity day (a Thursday), the 4 % semiannual bond of face F pays its last coupon and
# its principal that day. A flow paid on the settlement day is no longer the holder's (on the coupon date
# 2025-12-18 the day's coupon is left out: PV 1,004,855.47), so nothing is left: QuantLib's NPV on the
# maturity day is 0.00 (1,020,000 only with includeReferenceDateEvents). Before, the adapter gave PV =
# the face alone (1,000,000 NORMAL), CLEAN_PRICE 0.01, YIELD 0.0, MTM_PNL 999,900 and DV01 NaN; the CHN
# prices 0.01 per 100 at a face of 1e6 (100 at a face of 100).
MATURITY = "2026-06-18"


def maturity_day_bond(face):
    return long_bond(MATURITY, MATURITY, 2, 0.04, 1, face, "2024-06-18")


@pytest.mark.parametrize("face", [100.0, 1e6])
def test_on_its_maturity_day_a_bond_has_paid_its_last_flows(face):
    c = curve(MATURITY, 0.03)
    a = adapter(maturity_day_bond(face), c)
    records = a.calculateValuationMetrics()
    v = top(records)
    for name in ("PV", "MARKET_VALUE", "ACCRUED_INTEREST"):
        assert v[name].value == 0.0 and v[name].provenance == kez.MetricProvenance_NORMAL, name
    discounted = [r for r in records if r.metric_name == "PV" and r.bucket_spec.bucket_value == "DISCOUNTED_PV"]
    assert [r.value for r in discounted] == [0.0]
    # No price, yield or P&L since the trade is quoted for a bond that has nothing left.
    for name in ("DIRTY_PRICE", "CLEAN_PRICE", "YIELD", "MTM_PNL", "FAIR_VALUE"):
        assert name not in v, name
    dv01 = top(a.calculateRiskMetrics())["DV01"]
    assert dv01.value == 0.0 and dv01.provenance == kez.MetricProvenance_NORMAL
    assert all(len(leg) == 0 for leg in a.calculateCashflows())
    # A zero-shock scenario on the same curve reprices it at its PV, 0.
    s = kez.UnifiedMarketScenario()
    s.yield_curves = {"CNY_SWAP": c}
    assert a.reprice(s) == 0.0
    # The CHN quotes of the day: no price or yield (NaN), nothing accrued and no basis-point value.
    b = maturity_day_bond(face)
    for quote in (b.DirtyPriceFromYieldCHN(0.03, True), b.CleanPriceFromYieldCHN(0.03, True, 0), b.PriceCHN(0.03),
                  b.Price(c), b.YieldFromDirtyPriceCHN(100.0, True), b.YieldFromCleanPriceCHN(100.0, True)):
        assert math.isnan(quote)
    assert b.AccruedInterestCHN() == 0.0 and b.PVBPCHN(0.03) == 0.0 and json.loads(b.Payments()) == []


def test_a_book_carries_a_bond_on_its_maturity_day_at_0():
    # Before, the book carried the redeemed bond at its face: 1,000,000 beside the other member's value.
    c = curve(MATURITY, 0.03)
    other = adapter(long_bond(MATURITY, "2030-06-18", 2, 0.04, 1, 1e6, "2024-06-18"), c, "L")
    alone = top(other.calculateValuationMetrics())["PV"].value
    book = kez.BondPortfolioAdapter("C", "c")
    book.addBond(adapter(maturity_day_bond(1e6), c, "M"))
    book.addBond(other)
    records = book.calculateValuationMetrics()
    pv = [r for r in records if r.metric_name == "PV"]
    assert len(pv) == 2  # the book's PV and its PV @DISCOUNTED_PV
    for r in pv:
        assert r.value == pytest.approx(alone, rel=1e-12)
        assert r.provenance != kez.MetricProvenance_ERROR_FALLBACK
    assert top(book.calculateRiskMetrics())["DV01"].value == pytest.approx(top(other.calculateRiskMetrics())["DV01"].value,
                                                                          rel=1e-12)


# With endToEnd False the coupon grid rolls back from the maturity without keeping month ends: a month-end
# issue one day after a grid date on the 30th (or the 28th) starts a short first period, paid its part of a
# regular coupon. QuantLib 1.44 FixedRateBond on the same grid (Schedule backward from the maturity,
# Unadjusted, endOfMonth False, firstDate None) with ActualActual(ISMA): 1.989130 (183 of 184 days of 2),
# 0.483871 (30 of 31 days of 0.5) and 2.983696 (183 of 184 days of 3). Before: a whole first coupon, 2.0,
# 0.5 and 3.0.
@pytest.mark.parametrize("issue, maturity, freq, coupon, first", [
    ("2025-03-31", "2030-09-30", 2, 0.04, 1.989130),
    ("2025-05-31", "2027-09-30", 12, 0.06, 0.483871),
    ("2025-08-29", "2031-02-28", 2, 0.06, 2.983696),
])
def test_a_month_end_issue_off_the_grid_pays_a_short_first_coupon(issue, maturity, freq, coupon, first):
    a = adapter(long_bond(issue, maturity, freq, coupon, 7, 100.0, issue), curve(issue, 0.03))
    flows = [f for leg in a.calculateCashflows() for f in leg if f.flow_type == "COUPON"]
    assert flows[0].amount == pytest.approx(first, abs=1e-6)
    # The coupons after it are whole.
    assert flows[1].amount == pytest.approx(100.0 * coupon / freq, abs=1e-9)


# An ActActAFB bond (code 9) pays whole coupons c/f as its Act/Act ICMA twin (code 7) and accrues by the
# AFB count from the period's start: c x days / 365, or / 366 when a 29 February falls in the days run.
# References: QuantLib 1.44 ActualActual(AFB).yearFraction for the accrued; QuantLib FixedRateBond over
# ActualActual(ISMA) (the twin) for the dirty price at a yield, Compounded at the frequency. Before, the
# accrued was the twin's (77 of 183 days of 2, 0.841530, in the semiannual row; 175 of 366 days of 4,
# 1.912568, in the leap row), every price at a yield and the valuation list raised "ActActAFB convention
# not implemented", and a book left the bond out.
@pytest.mark.parametrize("settle, maturity, freq, issue, hand", [
    ("2025-09-03", "2032-06-18", 1, "2025-06-18", 4.0 * 77 / 365),  # the issue's bond, 77 days run
    ("2027-09-03", "2032-06-18", 2, "2022-06-18", 4.0 * 77 / 365),  # 77 days of a 183-day half year
    ("2027-12-10", "2032-06-18", 1, "2022-06-18", 4.0 * 175 / 365),  # in a 366-day period, before 29 February
    ("2028-03-10", "2032-06-18", 1, "2022-06-18", 4.0 * 266 / 366),  # 29 February 2028 run
])
def test_an_actactafb_bond_accrues_by_its_count_and_is_valued_as_its_icma_twin(settle, maturity, freq, issue, hand):
    import QuantLib as ql

    def qd(text):
        y, m, d = map(int, text.split("-"))
        return ql.Date(d, m, y)

    afb = ql.ActualActual(ql.ActualActual.AFB)
    schedule = ql.Schedule(qd(issue), qd(maturity), ql.Period(12 // freq, ql.Months), ql.NullCalendar(), ql.Unadjusted,
                           ql.Unadjusted, ql.DateGeneration.Backward, False)
    start = max(d for d in schedule if d <= qd(settle))
    accrued = 100.0 * 0.04 * afb.yearFraction(start, qd(settle))
    assert accrued == pytest.approx(hand, rel=1e-12)
    ql.Settings.instance().evaluationDate = qd(settle)
    twin = ql.FixedRateBond(0, 100.0, schedule, [0.04], ql.ActualActual(ql.ActualActual.ISMA))
    y = 0.035
    dirty = twin.dirtyPrice(y, ql.ActualActual(ql.ActualActual.ISMA), ql.Compounded,
                            ql.Annual if freq == 1 else ql.Semiannual, qd(settle))

    b = long_bond(settle, maturity, freq, 0.04, 9, 100.0, issue)
    assert b.AccruedInterestCHN() == pytest.approx(accrued, rel=1e-10)
    assert b.DirtyPriceFromYieldCHN(y, True) == pytest.approx(dirty, rel=1e-10)
    assert b.CleanPriceFromYieldCHN(y, True, 0) == pytest.approx(dirty - accrued, rel=1e-10)
    assert b.YieldFromCleanPriceCHN(dirty - accrued, True) == pytest.approx(y, abs=1e-9)

    face = 1e6
    c = curve(settle, 0.03)
    a = adapter(long_bond(settle, maturity, freq, 0.04, 9, face, issue), c, "AFB")
    v = top(a.calculateValuationMetrics())
    assert v["ACCRUED_INTEREST"].value == pytest.approx(accrued * face / 100.0, rel=1e-10)
    assert v["CLEAN_PRICE"].value == pytest.approx(v["DIRTY_PRICE"].value - accrued, rel=1e-10)
    a.setMarketYieldFromTrade(y)
    v = top(a.calculateValuationMetrics())
    assert v["DIRTY_PRICE"].value == pytest.approx(dirty, rel=1e-10)
    assert v["YIELD"].value == pytest.approx(100.0 * y, abs=1e-9)
    assert all(v[k].provenance == kez.MetricProvenance_NORMAL for k in ("DIRTY_PRICE", "CLEAN_PRICE", "YIELD"))
    # The DV01 and the book take the same route: the book's PV is its members'.
    bullet = adapter(long_bond(settle, "2030-06-18", 2, 0.04, 1, face, issue), c, "B")
    afb_bond = adapter(long_bond(settle, maturity, freq, 0.04, 9, face, issue), c, "AFB")
    r = top(afb_bond.calculateRiskMetrics())
    assert r["DV01"].provenance == kez.MetricProvenance_NORMAL and r["DURATION"].provenance == kez.MetricProvenance_NORMAL
    book = kez.BondPortfolioAdapter("C", "c")
    book.addBond(bullet)
    book.addBond(afb_bond)
    pv = top(book.calculateValuationMetrics())["PV"]
    parts = top(bullet.calculateValuationMetrics())["PV"].value + top(afb_bond.calculateValuationMetrics())["PV"].value
    assert pv.value == pytest.approx(parts, rel=1e-12) and pv.provenance != kez.MetricProvenance_ERROR_FALLBACK
