"""A bond's figures are the same whatever its face, and a bond future's whatever the order of its basket.

The CHN methods and the curve price answer per 100 of face (the references are QuantLib 1.44 ISMA
figures of the same bond at face 100, worked in the comments); the bond future's cheapest deliverable,
fair value, NPV, DV01 and basis P&L are the basket's as a set, checked over every order of it."""
import itertools
import json
import math

import pytest

import kez

S = "2025-06-18"
CAL = kez.MCalendar()


def long_bond(settle, maturity, freq, coupon, dc, face, issue, ex_days=0):
    return kez.MFixedRateBond(kez.MCalendar(), settle, maturity, freq, coupon, dc, ex_days, face, "", "", "X", None,
                              None, None, None, None, issue, "", "", False, False, False, False, 0)


def curve(ref, z, n=30):
    dates = ["%d%s" % (int(ref[:4]) + k, ref[4:]) for k in range(1, n + 1)]
    return kez.MYieldCurve(ref, json.dumps(dates), json.dumps([z] * n), 366, 1, 2)


def flat1(z, ref):
    return kez.MYieldCurve(ref, json.dumps(["2061-01-03"]), json.dumps([z]), 366, 1, 2)


def top(rs):
    return {r.metric_name: r for r in rs if not r.bucket_spec.bucket_value}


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


def bond(maturity, coupon):
    return kez.MFixedRateBond(CAL, "2025/05/12", maturity, 1, coupon, 1)


def future(basket, n=4, z=0.0185, quote="102.4"):
    bf = kez.BondFutureAdapter(kez.MBondFuture(CAL, "2025/05/12", "10Y", "2025/12/08", 0.03, 1, 1, 1e6), "T", "F")
    bf.SetDeliverableBonds(basket)
    bf.applyFutureContractsQuantity(n)
    bf.setValuationCurve(flat1(z, "2025-05-12"))
    bf.setMonteCarloMetricsEnabled(False, False, False)
    if quote:
        bf.setTradeAttribute("fut_market_price", quote)
    bf.setTradeAttribute("fut_traded_price", "101.9")
    bf.SetPreviousFuturesPrice(101.5)
    bf.SetPreviousCurve(flat1(z + 0.001, "2025-05-09"))
    return bf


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
