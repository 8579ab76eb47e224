"""The Python repo and loan/deposit wrappers: figures by hand, empty wrappers, handle checks and the
ownership of what they are given."""
import gc
import json

import pytest

import kez
from conftest import strip_location
from rates_market import flat_curve

REF = "2025/01/06"


def two_year():
    return kez.MBond(REF, "2027/01/06", 1, 0.03, 3, REF, 100.0, 1)


def repo(bond, calendar):
    return kez.MRepurchaseProduct("2025/01/16", "2025/01/06", "2025/02/05", 0.018, 0.03, 1, 1e7, 0, 0.0, bond, 101.25,
                                  1, calendar, 0)


def test_repo_figures_by_hand():
    product = repo(two_year(), kez.MCalendar())
    start = 1e7 * 101.25 / 100
    # 30 days from 2025-01-06 to 2025-02-05 and 10 days to the value date, Act365Fixed.
    interest = start * 0.018 * 30 / 365
    accrual = start * 0.018 * 10 / 365
    assert product.StartNominal() == pytest.approx(10125000.0, abs=1e-6)
    assert product.EndNominal() == pytest.approx(start + interest, abs=1e-6)
    assert product.EndNominal() == pytest.approx(10139979.452054795, abs=1e-6)
    assert product.Interest() == pytest.approx(14979.45205479452, abs=1e-6)
    assert product.Accrual() == pytest.approx(accrual, abs=1e-6)
    assert product.Accrual() == pytest.approx(4993.1506849315065, abs=1e-6)
    # On a curve the repo (type 1, the cash borrower) is the end cash it owes on the curve's factor
    # to the end date, a Wednesday, negated; it moves with the curve.
    for curve in (flat_curve(0.01), flat_curve(0.05)):
        assert product.Price(curve) == pytest.approx(-(start + interest) * curve.DiscountFactor("2025-02-05"), abs=1e-6)
        assert product.Price(curve.getHandler()) == product.Price(curve)
    assert product.Price(None) == 0.0
    assert (product.ValueDate(), product.StartDate(), product.EndDate()) == ("2025-01-16", "2025-01-06", "2025-02-05")
    assert (product.RepoRate(), product.Coupon(), product.CurrentCapital(), product.UnderlyingDirty()) == (
        0.018, 0.03, 1e7, 101.25)
    assert product.getInstance() is product


@pytest.mark.parametrize("bond, calendar", [(None, "calendar"), ("bond", None), ("empty", "calendar")])
def test_empty_repos_answer_neutrally(bond, calendar):
    bonds = {"bond": two_year(), "empty": kez.MFixedRateBond(None, REF, "2027/01/06", 1, 0.03, 1), None: None}
    cal = kez.MCalendar() if calendar else None
    product = repo(bonds[bond], cal)
    assert (product.StartNominal(), product.NPV(), product.Price(flat_curve())) == (0.0, 0.0, 0.0)
    assert (product.EndDate(), product.ValueDate(), product.getHandler()) == (None, None, None)


def test_repo_handles_are_checked_calendar_first_and_the_bond_is_shared():
    cal = kez.MCalendar()
    curve = flat_curve()
    with pytest.raises(RuntimeError) as error:
        repo(curve.getHandler(), curve.getHandler())
    assert strip_location(error.value) == "MRepurchaseProduct: paymentCalendar type error! Expected Calendar*"
    with pytest.raises(RuntimeError) as error:
        repo(curve.getHandler(), cal.getHandler())
    assert strip_location(error.value) == "MRepurchaseProduct: underlyingSecurity type error! Expected FixedRateBond*"
    with pytest.raises(RuntimeError) as error:
        repo(two_year(), kez.MCalendar()).Price(cal.getHandler())
    assert strip_location(error.value) == "MRepurchaseProduct::Price: curve type error! Expected YieldCurve*"
    bond = two_year()
    by_handle = repo(bond.getHandler(), cal.getHandler())
    by_object = repo(bond, cal)
    del bond, cal
    gc.collect()
    assert by_handle.StartNominal() == by_object.StartNominal() == pytest.approx(10125000.0)
    assert by_handle.getHandler() == by_handle.getHandler()
    with pytest.raises(TypeError):
        kez.MRepurchaseProduct("2025/01/16", None, "2025/02/05", 0.018, 0.03, 1, 1e7, 0, 0.0,
                                                   two_year(), 101.25, 1, kez.MCalendar(), 0)


def loan(calendar, *extra, floating=False, periods='["3M"]'):
    return kez.MLoanAndDepos(REF, REF, REF, "2027/01/06", 0.03, 1e6, False, floating, 1, 4, False, calendar, periods,
                             *extra)


def test_loan_values_rows_and_neutral_results():
    cal = kez.MCalendar()
    deposit = loan(cal)
    curve = flat_curve(0.03, "2025-01-06")
    value = deposit.NPV(curve, curve)
    assert deposit.Price(curve, curve) == value
    # Pays the notional out at the start, receives quarterly interest and the notional back, each
    # discounted: the rows add up to the value.
    rows = json.loads(deposit.Cashflows(curve, curve))
    flows = [row for row in rows if "Payment" in row]
    assert sum(row["PV"] for row in flows) == pytest.approx(value, abs=1e-6)
    assert flows[0]["Amount"] == -1e6 and flows[0]["Rate"] == 0.0
    assert [round(row["Rate"], 12) for row in flows[1:-1]] == [0.03] * (len(flows) - 2)
    assert json.loads(deposit.Cashflows(None, curve)) == rows
    assert deposit.Cashflows(curve, None) is None
    assert (deposit.NPV(None, curve), deposit.NPV(curve, None), deposit.Price(None, None)) == (0.0, 0.0, 0.0)
    loan_value = kez.MLoanAndDepos(REF, REF, REF, "2027/01/06", 0.03, 1e6, True, False, 1, 4, False, cal, "[]")
    assert loan_value.NPV(curve, curve) == pytest.approx(-value, rel=1e-12)
    assert (deposit.Notional(), deposit.EndDate(), deposit.GetPreviousCouponDate()) == (1e6, "2027-01-06",
                                                                                       "2025-01-06")
    assert deposit.GetNextCouponDate() == "2025-04-07"  # 2025-04-06 is a Sunday
    assert deposit.getHandler() == deposit.getHandler()
    assert deposit.getInstance() is deposit


def test_loan_curve_arguments_of_every_curve_class_and_bad_ones():
    cal = kez.MCalendar()
    deposit = loan(cal)
    curve = flat_curve(0.03, "2025-01-06")
    bonds = kez.MBondCurve(REF, 0, 2, 6, '["2026/01/06","2027/01/06","2028/01/06"]', "[1,1,1]",
                           "[0.025,0.03,0.031]", "[0.028,0.032,0.033]", True, "[]", "[]", None)
    dates = json.dumps([f"{2025 + k}/01/06" for k in (1, 2, 3, 5, 7, 10)])
    parametric = kez.MParametricCurve(REF, dates, json.dumps([0.03] * 6), 1, 1)
    assert deposit.NPV(curve, bonds) == deposit.NPV(curve.getHandler(), bonds.getHandler())
    assert deposit.NPV(curve, parametric) == pytest.approx(deposit.NPV(curve, curve), rel=1e-3)
    with pytest.raises(TypeError, match="in method 'MLoanAndDepos_NPV', argument 2 of type 'kez::YieldCurve \\*'"):
        deposit.NPV(1.5, curve)
    with pytest.raises(TypeError, match="argument 3"):
        deposit.Cashflows(curve, "curve")
    with pytest.raises(RuntimeError) as error:
        deposit.Price(curve, cal)
    assert strip_location(error.value) == "MLoanAndDepos::Price: discountCurve type error! Expected YieldCurve*"


def test_loan_construction_forms():
    cal = kez.MCalendar()
    assert loan(cal).NPV(flat_curve(), flat_curve()) == loan(cal.getHandler()).NPV(flat_curve(), flat_curve())
    for periods in (None, "", "not json"):
        loan(cal, periods=periods)
    floating = loan(cal, floating=True)
    fixed_at = loan(cal, 0.05, floating=True)
    assert fixed_at.NPV(curve := flat_curve(0.03, "2025-01-06"), curve) == pytest.approx(fixed_at.Price(curve, curve))
    curve = flat_curve(0.03, "2025-01-06")
    # Thirteen arguments: fixing rate 0.0, as given explicitly.
    assert floating.NPV(curve, curve) == loan(cal, 0.0, floating=True).NPV(curve, curve)
    assert fixed_at.NPV(curve, curve) == floating.NPV(curve, curve)  # no period started before settlement
    empty = loan(None)
    assert (empty.NPV(curve, curve), empty.Cashflows(curve, curve), empty.EndDate(), empty.getHandler()) == (
        0.0, None, None, None)
    with pytest.raises(RuntimeError) as error:
        loan(curve.getHandler())
    assert strip_location(error.value) == "MLoanAndDepos: calendar type error! Expected Calendar*"
    with pytest.raises(RuntimeError, match="End date cannot be before start date"):
        kez.MLoanAndDepos(REF, REF, "2027/01/06", REF, 0.03, 1e6, False, False, 1, 4, False, cal, "[]")
    with pytest.raises(TypeError):
        kez.MLoanAndDepos(None, REF, REF, "2027/01/06", 0.03, 1e6, False, False, 1, 4, False, cal, "[]")


# 300m at 4 % Act/360 semiannual, 11 March 2026 to 10 March 2028. By hand: the period of 181 days
# (11 September 2026 to 11 March 2027) pays 300e6 x 0.04 x 181 / 360 = 6,033,333.33; the repayment is
# worth 283,842,685.64 on the curve (its zero rate interpolated at 2028-03-10, continuously compounded).
# A deposit pays the notional out and receives the rest; a loan the opposite; the PV column is NPV.
@pytest.mark.parametrize("is_loan,sign", [(False, 1.0), (True, -1.0)])
def test_loan_cash_flows_full_precision_signed_with_a_start_row(is_loan, sign):
    ref = "2026-03-11"
    curve = kez.MYieldCurve(ref, '["2026-06-11","2036-03-11"]', "[0.025,0.04]", 366, 1, 2)
    trade = kez.MLoanAndDepos(ref, ref, ref, "2028-03-10", 0.04, 300e6, is_loan, False, 0, 2, False,
                              kez.MCalendar(), "[]")
    flows = [row for row in json.loads(trade.Cashflows(curve, curve)) if "Payment" in row]
    assert len(flows) == 6  # start, four coupons, repayment
    assert flows[0]["Amount"] == -sign * 300e6 and flows[0]["PV"] == -sign * 300e6
    interest = [row["Amount"] for row in flows[1:-1] if row["Days"] == 181]
    assert interest == [pytest.approx(sign * 6033333.333333, abs=1e-5)]
    assert flows[-1]["Amount"] == sign * 300e6
    assert flows[-1]["PV"] == pytest.approx(sign * 283842685.64, abs=0.01)
    assert all(row["Amount"] * sign > 0 for row in flows[1:])
    assert sum(row["PV"] for row in flows) == pytest.approx(trade.NPV(curve, curve), abs=1e-5)
    assert trade.NPV(curve, curve) == pytest.approx(sign * 7373892.24, abs=0.01)
