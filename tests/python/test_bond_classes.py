"""The Python fixed-rate, plain and amortising bonds, the ABS tranche, the rounder and the editing of
rate conventions: reference figures computed by hand or by a peer library, the error texts of curve
and handle arguments on both bond classes, the amortisation-schedule reader and ownership."""
import gc
import json
import math

import pytest

import kez
from conftest import strip_location
from rates_market import flat_curve

REF = "2025/01/06"
TENORS6 = '["1Y","2Y","3Y","5Y","7Y","10Y"]'


def two_year(cls):
    return cls(REF, "2027/01/06", 1, 0.03, 3, REF, 100.0, 1)


def bond_curve():
    return kez.MBondCurve(REF, 0, 2, 6, '["2026/01/06","2027/01/06","2028/01/06"]', "[1,1,1]",
                          "[0.025,0.03,0.031]", "[0.028,0.032,0.033]", True, "[]", "[]", None)


def amortising():
    return kez.MAmortizingBond("2025/01/15", "2028/01/15", "2025/01/15", 1, 0.04, 1, 100.0,
                               "2026/01/15:0.25; 2027/01/15 : 0.25|2028/01/15:0.5", "2026/01/15:0.045")


def empty_yield_curve():
    curve = flat_curve()
    curve.Dispose()
    return curve


BOTH = pytest.mark.parametrize("cls, name", [(kez.MBond, "MBond"), (kez.MFixedRateBond, "MFixedRateBond")])


# ---------------------------------------------------------------- reference figures

def test_short_form_semiannual_bond_matches_the_peer_price_and_its_terms():
    bond = kez.MFixedRateBond(kez.MCalendar(), "2025/03/17", "2030/01/15", 2, 0.035, 1)
    # QuantLib's dirty price of the bond at 3.1% compounded semiannually under ActualActual(ISMA).
    dirty = bond.DirtyPriceFromYieldCHN(0.031, True)
    assert dirty == pytest.approx(102.36883568268345, abs=1e-9)
    assert bond.TimeToMaturity() == pytest.approx(1765 / 365, abs=1e-15)  # 2025-03-17 to 2030-01-15, Act365Fixed
    assert (bond.NextCouponDate(), bond.PreviousCouponDate(), bond.CouponType()) == ("2025-07-15", "2025-01-15",
                                                                                  "付息式")
    assert (bond.GetRefDate(), bond.MaturityDate()) == ("2025-03-17", "2030-01-15")
    assert bond.CleanPriceFromYieldCHN(0.031, True, 0) + bond.AccruedInterestCHN() == pytest.approx(dirty, abs=1e-9)
    # 61 days of 181 of a 1.75 coupon.
    assert bond.AccruedInterestCHN() == pytest.approx(1.75 * 61 / 181, abs=1e-9)
    assert bond.CouponRate() == 0.035


@BOTH
def test_two_year_annual_bond_risk_figures_on_both_classes(cls, name):
    bond = two_year(cls)
    y = 0.032
    # By hand: flows 3 and 103 at one and two years, discounted at 1.032 per year.
    dirty = 3 / 1.032 + 103 / 1.032 ** 2
    duration = (3 / 1.032 + 2 * 103 / 1.032 ** 2) / dirty
    assert bond.DirtyPriceFromYieldCHN(y, True) == pytest.approx(dirty, abs=1e-10)
    assert bond.DurationCHN(y) == pytest.approx(1.970818881013422, abs=1e-10)
    assert bond.DurationCHN(y) == pytest.approx(duration, abs=1e-10)
    assert bond.MDurationCHN(y) == pytest.approx(1.9097082180362615, abs=1e-10)
    assert bond.PVBPCHN(y) == pytest.approx(0.0190242101, abs=1e-10)
    assert bond.PVBPCHN(y) == pytest.approx(bond.MDurationCHN(y) * dirty / 10000, abs=1e-10)
    assert bond.FrtbFxDelta(y, 7.1) == pytest.approx(70729.07277206898, abs=1e-6)
    assert bond.FrtbFxDelta(y, 0.0) == 0.0
    assert bond.FrtbFxDelta(y, 2.0) == pytest.approx(2 * bond.FrtbFxDelta(y, 1.0), rel=1e-15)
    assert bond.RCPaidInterest("2026/06/30") == 3.0
    assert bond.RCPaidInterest(REF) == 0.0
    assert bond.YieldFromDirtyPriceCHN(dirty, True) == pytest.approx(y, abs=1e-9)
    assert bond.PaymentDates() == '["2026/01/06","2027/01/06"]'
    assert bond.Payments() == "[3.00000000000000000,103.00000000000000000]"
    # Reinvesting the coupon paid 2026-01-06 at 5% to 2026-07-06 (181 days, Act365Fixed).
    assert bond.RCReinvestReturn("2026/07/06", 0.05) == pytest.approx(3 * (1.05 ** (181 / 365) - 1), rel=1e-9)


@BOTH
def test_curve_price_and_return_contribution_forms_agree(cls, name):
    bond = two_year(cls)
    curve = flat_curve(0.03, "2025-01-06")
    # Continuous 3% on ActActISDA: the flows fall at exactly one and two years.
    assert bond.Price(curve) == pytest.approx(3 * math.exp(-0.03) + 103 * math.exp(-0.06), abs=1e-10)
    assert bond.Price(curve.getHandler()) == bond.Price(curve)
    bonds = bond_curve()
    horizon = "2025/06/30"
    assert bond.RCConvergence(bonds, horizon) == bond.RCConvergence(bonds.getHandler(), horizon)
    assert bond.RCRolldown(bonds, horizon) == bond.RCRolldown(bonds.getHandler(), horizon)
    assert bond.RCRiddingReturn(bonds, bonds, horizon) == bond.RCRiddingReturn(bonds.getHandler(),
                                                                               bonds.getHandler(), horizon)
    assert bond.RCMarketMove(bonds, bonds, horizon) == 0.0
    assert bond.RCMarketMove(0.03, 0.03, horizon) == 0.0
    # Convergence at an unchanged yield: the CHN dirty price of the bond settled at the horizon less today's.
    later = cls(horizon, "2027/01/06", 1, 0.03, 3, REF, 100.0, 1)
    assert bond.RCConvergence(0.032, horizon) == pytest.approx(
        later.DirtyPriceFromYieldCHN(0.032, True) - bond.DirtyPriceFromYieldCHN(0.032, True), abs=1e-10)
    reference = bonds.GetReferenceDate()
    bond.RCRiddingReturn(bonds, bonds, "2025/09/30")
    assert bonds.GetReferenceDate() == reference


def test_risk_texts_and_their_scale():
    bond = two_year(kez.MFixedRateBond)
    bonds = bond_curve()
    durations = json.loads(bond.KeyRateDuration(bonds, TENORS6))
    assert len(durations) == 6
    assert bond.KeyRateDuration(bonds.getHandler(), TENORS6) == bond.KeyRateDuration(bonds, TENORS6)
    assert bond.FrtbGirrDeltas(bonds) == bond.FrtbGirrDeltas(bonds, 1.0)
    one = json.loads(bond.FrtbGirrDeltas(bonds, 1.0))
    two = json.loads(bond.FrtbGirrDeltas(bonds, 2.0))
    assert two == pytest.approx([2 * d for d in one], rel=1e-9, abs=1e-9)
    text = bond.FrtbGirrDeltas(bonds)
    assert " " not in text and all(len(v.split(".")[1]) == 17 for v in text[1:-1].split(","))


def test_amortised_cost_and_accounting_by_hand():
    bond = two_year(kez.MFixedRateBond)
    # Bought at 98: the effective rate y solves 98 = 3 / (1 + y) + 103 / (1 + y)^2.
    y = (3 + math.sqrt(9 + 4 * 98 * 103)) / (2 * 98) - 1
    assert bond.AmEIR(REF, "2026/01/06", 98.0) == pytest.approx(y, abs=1e-8)
    assert bond.AmCost(REF, "2026/01/06", 98.0) == pytest.approx(98 * (1 + y) - 3, abs=1e-6)
    assert bond.AmCost(REF, REF, 98.0) == 0.0
    assert bond.BondAcctAmCost(REF, "2026/01/06", 98.0) == bond.AmCost(REF, "2026/01/06", 98.0)
    assert bond.BondAcctEIR(REF, "2026/01/06", 100.0) == pytest.approx(0.03, abs=1e-9)
    # FVTPL: the fair-value change scaled by face / 100, plus the coupon accrual and the realised P&L.
    assert bond.BondAcctAccountingPnl("FVTPL", REF, "2025/06/30", 100, 99, 101, 1e6, 5, 7) == pytest.approx(20012.0)
    assert bond.BondAcctPandlImpact("", REF, "2025/06/30", 100, 99, 101, 1e6, 5, 7) == 0.0
    assert bond.BondAcctOciImpact("FVTPL", REF, "2025/06/30", 100, 99, 101, 1e6, 5, 7) == 0.0
    assert not hasattr(kez.MBond, "BondAcctAmCost")


# The amortised-cost cash flow of a date is the bond's own payment there. A short first period
# (settled 2025-02-11 in the period 2024-12-31 to 2025-06-30) pays 4.2 / 2 x 139 / 181 days; the
# nominal half-year coupon -2.1 was reported. A regular date pays 2.1, maturity 102.1.
@pytest.mark.parametrize("start, end, flow", [
    ("2025-02-11", "2025-06-30", -2.1 * 139 / 181),
    ("2029-12-31", "2030-06-30", -102.1),
    ("2025-02-11", "2025-06-27", 0.0),
])
def test_amortised_cost_cash_flow_is_the_bonds_own_payment(start, end, flow):
    bond = kez.MFixedRateBond("2025/02/11", "2030/06/30", 2, 0.042, 3, "2025/02/11", 100.0, 1)
    assert bond.AmCashflow(start, end, 100.0) == pytest.approx(flow, rel=1e-12, abs=1e-12)


def test_full_constructor_rounds_the_clean_price_by_the_rounder_handed_in():
    cal = kez.MCalendar()
    rounder = kez.MRounder(1, 2)
    args = [cal, "2025/03/17", "2030/01/15", 2, 0.035, 1, 0, 100.0, "", "", "X", None, rounder.getHandler(), None,
            None, None, "", "", "", True, False, False, False, 5]
    rounded = kez.MFixedRateBond(*args)
    plain = kez.MFixedRateBond(cal, "2025/03/17", "2030/01/15", 2, 0.035, 1)
    clean = plain.CleanPriceFromYieldCHN(0.031, True, 0)
    assert rounded.CleanPriceFromYieldCHN(0.031, True, 0) == pytest.approx(math.floor(clean * 100 + 0.5) / 100,
                                                                         abs=1e-12)
    args[0] = cal.getHandler()
    assert kez.MFixedRateBond(*args).CleanPriceFromYieldCHN(0.031, True, 0) == rounded.CleanPriceFromYieldCHN(
        0.031, True, 0)
    for bad in (cal.getHandler(), plain.getHandler(), rounder):
        args[13] = bad
        with pytest.raises(ValueError, match="rounder handle is not a Rounder"):
            kez.MFixedRateBond(*args)


# ---------------------------------------------------------------- amortising bond and tranche

def test_amortising_bond_schedules_payments_and_rates():
    bond = amortising()
    assert bond.PrincipalSchedule() == "2026-01-15:0.25;2027-01-15:0.25;2028-01-15:0.5"
    assert bond.CouponSchedule() == "2026-01-15:0.045"
    assert json.loads(bond.PrincipalPayments()) == [25.0, 25.0, 50.0]
    # Coupons on the principal outstanding over each whole Act365Fixed year: 4% of 100, then 4.5% of 75 and of 50.
    assert json.loads(bond.InterestPayments()) == pytest.approx([4.0, 3.375, 2.25], abs=1e-12)
    assert bond.RemainingPrincipal("2027/06/30") == 50.0
    assert bond.RemainingPrincipalFactor("2026/01/14") == 1.0
    assert (bond.CouponRateOn("2025/06/30"), bond.CouponRateOn("2026/01/15"), bond.CouponRateOn("2030/01/01")) == (
        0.04, 0.045, 0.045)
    assert isinstance(bond, kez.MFixedRateBond)
    assert bond.CouponType() == "付息式"
    with pytest.raises(ValueError, match="^MFixedRateBond::FairValue: curve is null$"):
        bond.FairValue(empty_yield_curve())


@pytest.mark.parametrize("text, expected", [
    ("2026/01/15:0.25;2027/01/15:0.25", "2026-01-15:0.25;2027-01-15:0.25"),
    ("2026/01/15 : 0.25abc", "2026-01-15:0.25"),
    ("2026/01/15:1.5;2027/01/15:0;2026/01/15:;2026/01/15;2027/01/15:x", ""),
    ("\t2026/01/15\n:0.25\r|", "2026-01-15:0.25"),
    ("notadate:0.25|2027/01/15:1e999", ""),
])
def test_schedule_text_reader_keeps_the_good_tokens(text, expected):
    bond = kez.MAmortizingBond("2025/01/15", "2028/01/15", "2025/01/15", 1, 0.04, 1, 100.0, text)
    assert bond.PrincipalSchedule() == expected


def test_coupon_rates_must_be_fractions():
    kept = kez.MAmortizingBond("2025/01/15", "2028/01/15", "2025/01/15", 1, 0.04, 1, 100.0, "", "2026/01/15:0.035")
    dropped = kez.MAmortizingBond("2025/01/15", "2028/01/15", "2025/01/15", 1, 0.04, 1, 100.0, "", "2026/01/15:3.5")
    assert (kept.CouponSchedule(), dropped.CouponSchedule()) == ("2026-01-15:0.035", "")
    assert dropped.CouponRateOn("2027/06/30") == 0.04


def test_tranche_terms_defaults_and_ownership():
    bond = amortising()
    tranche = kez.MABSTranche(bond, 0, 1, "2025/01/15", 100.0)
    assert (tranche.Currency(), tranche.CouponType(), tranche.FaceValue()) == ("CNY", "INTEREST", 100.0)
    assert (tranche.Price(None), tranche.Duration(None), tranche.ZSpread(0.04, None)) == (0.0, 0.0, 0.0)
    assert (tranche.GetRefDate(), tranche.MaturityDate()) == ("2025/01/15", "2028/01/15")
    price = tranche.DirtyPrice(0.04)
    del bond
    gc.collect()
    assert tranche.DirtyPrice(0.04) == price
    assert tranche.CouponRate() == 0.04
    curve = flat_curve(0.03, "2025-01-15")
    assert tranche.Price(curve) == tranche.Price(curve.getHandler()) > 0
    with pytest.raises(RuntimeError) as error:
        tranche.Price(kez.MCalendar().getHandler())
    assert strip_location(error.value) == "MABSTranche::Price: curve type error! Expected YieldCurve*"
    assert kez.MABSTranche(amortising(), 0, 1, "2025/01/15", 100.0, "USD").Currency() == "USD"
    assert kez.MABSTranche(amortising(), 0, 1, "2025/01/15", 100.0, None).Currency() == "CNY"
    with pytest.raises(ValueError, match="MABSTranche: underlyingBond cannot be null"):
        kez.MABSTranche(None, 0, 1, "2025/01/15", 100.0)
    with pytest.raises(TypeError):
        kez.MABSTranche(two_year(kez.MBond), 0, 1, "2025/01/15", 100.0)


# ---------------------------------------------------------------- objects without a bond, handles, errors

def test_icma_duration_on_a_curve_is_the_chn_duration_at_its_par_rate():
    # Review's case: 3.5 % semiannual to 2031-10-10 settled 2025-05-27 on a flat 2.9 % curve; it read
    # 5.7537524 for the duration on the curve against 5.7565513 for DurationCHN at the par rate, the
    # second being Act/365 times (days / 365 to each coupon). By hand on coupon periods: 136 days to
    # the next coupon of a 183-day period, flow i at (136 / 183 + i) / 2 years, discounted on
    # (1 + y / 2)^-(136 / 183 + i), the times the CHN price uses.
    cal = kez.MCalendar("", "CNY", "[]")
    curve = kez.MBondCurve("2025-05-27", 1, 2, cal, 1, '["1Y","2Y","5Y","10Y","30Y"]', json.dumps([0.029] * 5), "",
                           "")
    y = curve.ParRate("2031-10-10")
    v = 1.0 / (1.0 + y / 2.0)
    times = [(136.0 / 183.0 + i) / 2.0 for i in range(13)]
    flows = [1.75] * 12 + [101.75]
    price = sum(c * v ** (2 * t) for c, t in zip(flows, times))
    by_hand = sum(c * t * v ** (2 * t) for c, t in zip(flows, times)) / price
    assert by_hand == pytest.approx(5.7537523, abs=1e-7)
    bonds = [kez.MFixedRateBond(cal, "2025-05-27", "2031-10-10", 2, 0.035, 7),
             kez.MFixedRateBond("2025-05-27", "2031-10-10", 2, 0.035, 3, "2024-10-10", 100.0, 7),
             kez.MAmortizingBond("2025-05-27", "2031-10-10", "2024-10-10", 2, 0.035, 7, 100.0, "2031-10-10:1")]
    for bond in bonds:
        assert bond.DurationCHN(y) == pytest.approx(by_hand, rel=1e-13)
        assert kez.MABSTranche(bond, 0, 1, "2025-05-27", 100.0).Duration(curve) == bond.DurationCHN(y)
    plain = kez.MBond("2025-05-27", "2031-10-10", 2, 0.035, 3, "2024-10-10", 100.0, 7)
    assert plain.DurationCHN(y) == pytest.approx(by_hand, rel=1e-13)
    cal.Dispose()


def test_a_bond_built_without_a_calendar_holds_none_and_says_so():
    for make in (lambda: kez.MFixedRateBond(None, "2025/03/17", "2030/01/15", 2, 0.035, 1),
                 lambda: kez.MFixedRateBond(None, "2025/03/17", "2030/01/15", 2, 0.035, 1, 0, 100.0, "", "", None,
                                            None, None, None, None, None, "", "", "", True, False, False, False, 5)):
        empty = make()
        assert empty.getHandler() is None
        for call in (lambda: empty.DurationCHN(0.03), lambda: empty.NextCouponDate(), lambda: empty.Price(None),
                     lambda: empty.BondAcctEIR(REF, "2026/01/06", 100.0), lambda: empty.RCPaidInterest(REF)):
            with pytest.raises(ValueError, match="^MFixedRateBond: object holds no bond$"):
                call()
        with pytest.raises(ValueError, match="MABSTranche: underlying bond getHandler\\(\\) returned null"):
            kez.MABSTranche(empty, 0, 1, "2025/03/17", 100.0)


def test_calendar_handles_of_another_kind_are_refused_by_every_calendar_form():
    other = two_year(kez.MBond).getHandler()
    short = [other, "2025/03/17", "2030/01/15", 2, 0.035, 1]
    full = short + [0, 100.0, "", "", "X", None, None, None, None, None, "", "", "", True, False, False, False, 5]
    for args in (short, full):
        with pytest.raises(RuntimeError) as error:
            kez.MFixedRateBond(*args)
        assert strip_location(error.value) == "MFixedRateBond: calendar type error! Expected Calendar*"
    with pytest.raises(RuntimeError, match="'99' is an invalid day count convention."):
        kez.MFixedRateBond(kez.MCalendar(), "2025/03/17", "2030/01/15", 2, 0.035, 99)


def test_handles_are_one_per_bond_and_go_with_it():
    bond = amortising()
    handle = bond.getHandler()
    assert bond.getHandler() == handle
    tranche = kez.MABSTranche(bond, 0, 1, "2025/01/15", 100.0)
    del bond
    gc.collect()
    # The tranche keeps the bond, not its handle: the wrapper that handed it out is gone.
    with pytest.raises(RuntimeError):
        kez.MFixedRateBond(handle, "2025/03/17", "2030/01/15", 2, 0.035, 1)
    assert tranche.getHandler() == tranche.getHandler()


@BOTH
@pytest.mark.parametrize("call, error, text", [
    (lambda b, c, bc: b.FairValue(None), ValueError, "MYieldCurve pointer is null"),
    (lambda b, c, bc: b.FairValue(empty_yield_curve()), ValueError, "{C}::FairValue: curve is null"),
    (lambda b, c, bc: b.Price(c.getHandler(), True), RuntimeError,
     "{C}::Price: curve type error! Expected ParametricCurve*"),
    (lambda b, c, bc: b.FairValue(c, True), RuntimeError, "{C}::FairValue: curve type error! Expected ParametricCurve*"),
    (lambda b, c, bc: b.FairValue(bc), RuntimeError, "{C}::FairValue: curve type error! Expected YieldCurve*"),
    (lambda b, c, bc: b.GSpread(0.03, bc), RuntimeError, "{C}::GSpread: curve type error! Expected YieldCurve*"),
    (lambda b, c, bc: b.ZSpread(0.03, kez.MCalendar().getHandler()), RuntimeError,
     "{C}::ZSpread: curve type error! Expected YieldCurve*"),
    (lambda b, c, bc: b.ZSpread(0.03, empty_yield_curve()), ValueError, "{C}::ZSpread: curve is null"),
    (lambda b, c, bc: b.ForwardPrice(0.03, "2025/06/30", empty_yield_curve()), ValueError,
     "{C}::ForwardPrice: discountCurve is null"),
    (lambda b, c, bc: b.ForwardPrice(0.03, "2025/06/30", bc), RuntimeError,
     "{C}::ForwardPrice: discountCurve type error! Expected YieldCurve*"),
    (lambda b, c, bc: b.KeyRateDuration(None, TENORS6), ValueError, "MBondCurve pointer is null"),
    (lambda b, c, bc: b.KeyRateDuration(c, TENORS6), RuntimeError,
     "{C}::KeyRateDuration: bondCurve type error! Expected YieldCurve*"),
    (lambda b, c, bc: b.KeyRateDuration(bc, '["1Y","2Y","3Y","5Y","7Y"]'), RuntimeError,
     "Size of key tenors should greater than 5!"),
    (lambda b, c, bc: b.KeyRateDuration(bc, "no json"), RuntimeError, "Size of key tenors should greater than 5!"),
    (lambda b, c, bc: b.FrtbGirrDeltas(kez.MBondCurve(kez.YieldCurveSharedPtr())), ValueError, "{C}::FrtbGirrDeltas: bondCurve is null"),
    (lambda b, c, bc: b.FrtbGirrCurvature(c), RuntimeError,
     "{C}::FrtbGirrCurvature: bondCurve type error! Expected YieldCurve*"),
    (lambda b, c, bc: b.RCConvergence(None, "2025/06/30"), ValueError, "MBondCurve pointer is null"),
    (lambda b, c, bc: b.RCMarketMove(bc, None, "2025/06/30"), ValueError, "MBondCurve pointer is null"),
    (lambda b, c, bc: b.RCMarketMove(None, bc, "2025/06/30"), ValueError, "MBondCurve pointer is null"),
    (lambda b, c, bc: b.RCMarketMove(bc.getHandler(), None, "2025/06/30"), ValueError,
     "{C}::RCMarketMove: bondCurve or movedBondCurve is null"),
    (lambda b, c, bc: b.RCRiddingReturn(None, bc.getHandler(), "2025/06/30"), ValueError,
     "{C}::RCRiddingReturn: bondCurve or movedBondCurve is null"),
    (lambda b, c, bc: b.RCRolldown(c.getHandler(), "2025/06/30"), RuntimeError,
     "{C}::RCRolldown: bondCurve type error! Expected BondCurve*"),
    (lambda b, c, bc: b.RCConvergence(c, "2025/06/30"), RuntimeError,
     "{C}::RCConvergence: bondCurve type error! Expected BondCurve*"),
    (lambda b, c, bc: b.RCMarketMove(bc.getHandler(), kez.MCalendar().getHandler(), "2025/06/30"), RuntimeError,
     "{C}::RCMarketMove: movedBondCurve type error! Expected BondCurve*"),
    (lambda b, c, bc: b.RCRolldown(c.getHandler(), "not a date"), RuntimeError,
     "{C}::RCRolldown: bondCurve type error! Expected BondCurve*"),
    (lambda b, c, bc: b.RCRolldown(bc, REF), RuntimeError, "End date need after settlement date!"),
    (lambda b, c, bc: b.RCConvergence(0.03, REF), RuntimeError, "End date need after settlement date!"),
    (lambda b, c, bc: b.RCConvergence(0.03, None), TypeError, None),
    (lambda b, c, bc: b.RCPaidInterest(None), TypeError, None),
    (lambda b, c, bc: b.ActualPaidInterest(None, REF), TypeError, None),
    (lambda b, c, bc: b.AmCost(REF, None, 100.0), TypeError, None),
])
def test_error_texts_of_curve_and_date_arguments(cls, name, call, error, text):
    bond = two_year(cls)
    with pytest.raises(error) as raised:
        call(bond, flat_curve(0.03, "2025-01-06"), bond_curve())
    if text is not None:
        assert strip_location(raised.value) == text.replace("{C}", name)


def test_parametric_curves_are_taken_by_handle_under_the_flag():
    bond = two_year(kez.MFixedRateBond)
    dates = json.dumps([f"{2025 + k}/01/06" for k in (1, 2, 3, 5, 7, 10)])
    parametric = kez.MParametricCurve(REF, dates, json.dumps([0.03, 0.031, 0.032, 0.033, 0.034, 0.035]), 1, 1)
    assert bond.Price(parametric.getHandler(), True) > 0
    with pytest.raises(RuntimeError, match="Expected YieldCurve"):
        bond.Price(parametric.getHandler(), False)
    with pytest.raises(RuntimeError, match="Expected ParametricCurve"):
        bond.GSpread(0.03, flat_curve().getHandler(), True)


# ---------------------------------------------------------------- rate conventions

DEFAULT_JSON = ("swapStartLag=1;fixedPaymentDateAdjuster=2;fixedResetDateAdjuster=0;floatPaymentDateAdjuster=2;"
                "floatResetDateAdjuster=0;fixedFrequency=4;fixedDayCount=1;fixedPaymentDayCount=-1;"
                "fixedResetDayCount=-1;fixedCompounding=1;fixedCompoundingFrequency=366;fixedPaymentLag=-1;"
                "floatFrequency=4;floatDayCount=1;floatPaymentDayCount=-1;floatResetDayCount=-1;floatCompounding=1;"
                "floatCompoundingFrequency=366;floatPaymentLag=-1;forwardRateCompounding=1;"
                "forwardRateCompoundingFrequency=-1;fixingIndexName=FR007;fixingIndexTenor=7D;fixingFrequency=-1;"
                "fixingDateAdjuster=0;fixingDayCounter=0;fixingMethod=1;fixInAdvance=1;fixDaysBackward=1;"
                "marginBps=0;useIndexEstimation=1")
DEFAULT_STRUCT = {
    "swapStartLag": "1", "fixedPaymentDateAdjuster": "ModifiedFollowing", "fixedResetDateAdjuster": "Following",
    "floatPaymentDateAdjuster": "ModifiedFollowing", "floatResetDateAdjuster": "Following",
    "fixedFrequency": "Quarterly", "fixedDayCount": "Act365Fixed", "fixedPaymentDayCount": "NONE",
    "fixedResetDayCount": "NONE", "fixedCompounding": "true", "fixedCompoundingFrequency": "Continuous",
    "fixedPaymentLag": "-1", "floatFrequency": "Quarterly", "floatDayCount": "Act365Fixed",
    "floatPaymentDayCount": "NONE", "floatResetDayCount": "NONE", "floatCompounding": "true",
    "floatCompoundingFrequency": "Continuous", "floatPaymentLag": "-1", "forwardRateCompounding": "true",
    "forwardRateCompoundingFrequency": "NoFrequency", "fixingIndexName": "FR007", "fixingIndexTenor": "7D",
    "fixingFrequency": "NoFrequency", "fixingDateAdjuster": "Following", "fixingDayCounter": "Act360",
    "fixingMethod": "COMPOUNDING", "fixInAdvance": "true", "fixDaysBackward": "1", "marginBps": "0.000000",
    "useIndexEstimation": "true"}


def test_default_convention_exports():
    convention = kez.MRateConvention()
    assert convention.toStructJson() == DEFAULT_JSON
    text = convention.toStruct()
    assert json.loads(text) == DEFAULT_STRUCT
    assert list(json.loads(text)) == sorted(DEFAULT_STRUCT)
    assert " " not in text


def test_convention_setters_and_their_exports():
    c = kez.MRateConvention()
    c.setFixedDayCount(10)
    assert json.loads(c.toStruct())["fixedDayCount"] == "ActActXTR"
    assert "fixedDayCount=11;" in c.toStructJson()
    with pytest.raises(RuntimeError, match="'16' is an invalid day count convention."):
        c.setFixedDayCount(16)
    assert json.loads(c.toStruct())["fixedDayCount"] == "ActActXTR"
    c.setFixedFrequency(5)
    with pytest.raises(RuntimeError, match="'5' is an invalid Frequency"):
        c.toStruct()
    assert "fixedFrequency=5;" in c.toStructJson()
    c.setFixedFrequency(2)
    c.setFixingDateAdjuster(6)
    c.setMarginBps(12.5)
    struct = json.loads(c.toStruct())
    assert (struct["fixingDateAdjuster"], struct["marginBps"], c.margin()) == ("Actual", "12.500000", 12.5)
    assert c.toStructJson().endswith("marginBps=12.5;useIndexEstimation=1")
    assert c.getName() == "FR007"
    c.setName("MINE")
    assert (c.getName(), c.conventionName(), c.toString()) == ("MINE", "FR007", "FR007")
    c.setName(None)
    assert c.getName() == "FR007"
    c.setFixingIndex("SHIBOR", None)
    assert json.loads(c.toStruct())["fixingIndexTenor"] == "1D"
    c.setFixingIndex(None, "3m")
    assert (c.conventionName(), json.loads(c.toStruct())["fixingIndexTenor"]) == ("", "3M")
    with pytest.raises(RuntimeError):
        c.setFixingIndex("X", "3q")
    assert (c.conventionName(), json.loads(c.toStruct())["fixingIndexTenor"]) == ("", "3M")
    c.setSwapStartLag(2)
    c.setUseIndexEstimation(False)
    assert (c.swapStartLag(), c.useIndexEstimation()) == (2, False)


def test_convention_registry():
    names = json.loads(kez.MRateConvention.predefinedNames())
    assert len(names) == 28 and len(set(names)) == 28 and {"FR007", "SOFR", "OHONIX"} <= set(names)
    c = kez.MRateConvention()
    c.setMarginBps(3.0)
    kez.MRateConvention.registerCustom("MYIDX", c.getHandler())
    assert kez.MRateConvention("MYIDX").margin() == 3.0
    c.setMarginBps(4.0)
    kez.MRateConvention.updateRegistered("MYIDX", c)
    assert kez.MRateConvention("MYIDX").margin() == 4.0
    assert json.loads(kez.MRateConvention.predefinedNames()) == names
    with pytest.raises(ValueError, match="RateConvention::updateRegistered: 'NEVERSEEN' is not a custom convention "
                                         "\\(only custom conventions can be updated\\)"):
        kez.MRateConvention.updateRegistered("NEVERSEEN", c)
    for bad in (kez.MCalendar().getHandler(), two_year(kez.MBond).getHandler()):
        with pytest.raises(ValueError):
            kez.MRateConvention.registerCustom("BAD", bad)
    with pytest.raises(ValueError):
        kez.MRateConvention.registerCustom("BAD", None)
    with pytest.raises(ValueError):
        kez.MRateConvention("BAD")


def test_rounder_handle():
    rounder = kez.MRounder(4, 32)
    assert (rounder.direction(), rounder.precision()) == (4, 32)
    assert rounder.getHandler() == rounder.getHandler()


def test_long_results_come_back_whole():
    monthly = kez.MFixedRateBond(kez.MCalendar(), "2025/01/15", "2075/01/15", 12, 0.03, 1)
    payments = json.loads(monthly.Payments())
    assert len(payments) == 600 and payments[-1] == pytest.approx(100.25, abs=1e-12)
    assert len(monthly.Payments()) > 8192
    tenors = json.dumps([f"{k}M" for k in range(1, 401)])
    curve = bond_curve()
    durations = json.loads(monthly.KeyRateDuration(curve.getHandler(), tenors))
    assert len(durations) == 400
