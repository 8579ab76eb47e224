"""The rate and financing metric-adapter classes (MVanillaSwapAdapter, MRepoAdapter, ...) against the existing
core adapter classes built from the same product, curves and identifiers: every metric list record by record
(metric, value, currency, bucket, provenance). The FRA is also checked against QuantLib's ForwardRateAgreement
(flat continuous Act/Act ISDA curve, Act365Fixed accrual, weekends-only calendar, paid at the end: the
settings under which the two coincide), and the commodity lending value against its hand formula."""
import datetime
import json
import math

import pytest
import QuantLib as ql

import kez
import kez_testhooks as hooks
from xcheck import kd, qd

REF = "2025-01-15"
TENORS = ["3M", "6M", "1Y", "2Y", "5Y", "10Y", "30Y"]
LISTS = ("calculateValuationMetrics", "calculateRiskMetrics", "calculateAttributionMetrics", "calculateCarryMetrics")


def flat(rate=0.025):
    calendar = kez.MCalendar("", "SWA", "[]")
    return kez.MYieldCurve(REF, json.dumps(TENORS), json.dumps([rate] * 7), 2, calendar, 0, "")


def rows(adapter, lists=LISTS):
    out = []
    for method in lists:
        for r in getattr(adapter, method)():
            out.append((method, r.metric_, r.value, r.currency, r.bucket_spec.toId(), r.provenance,
                        r.provenance_detail))
    return out


def assert_same(facade, core, lists=LISTS):
    mine, theirs = rows(facade, lists), rows(core, lists)
    assert mine, "no records to compare"
    assert len(mine) == len(theirs)
    for a, b in zip(mine, theirs):
        assert a[:2] == b[:2] and a[3:] == b[3:], (a, b)
        assert a[2] == b[2] or (math.isnan(a[2]) and math.isnan(b[2])), (a, b)


def vanilla_swap(coupon=0.01):
    calendar = kez.MCalendar("", "SWA", "[]")
    curve = flat()
    c, e = calendar.getHandler(), curve.getHandler()
    return kez.MVanillaSwap(REF, REF, "2030-01-15", REF, -1, 1e6, coupon, 0.0, c, e, 1, 0, 2, 1, 0, 2, 2, 0, 0,
                            2, 0, 0, 2, "6M", 0, e, e, c, True, 0, 1, "", "", 3, 0.0, 0, "", 0, 3, 0.0, 0, "", 0,
                            "", "", "", "", "", "", False, False, True, True, True, False, False, True, True, True,
                            0, 0, False, 366, False, 366, 0)


@pytest.mark.parametrize("coupon", [0.005, 0.025, 0.06])
def test_vanilla_swap(coupon):
    swap = vanilla_swap(coupon)
    facade, core = kez.MVanillaSwapAdapter(swap, "IRS1", "T1"), kez.VanillaSwapAdapter(swap, "IRS1", "T1", "")
    previous = flat(0.02)
    facade.SetPreviousCurve(previous)
    core.SetPreviousCurve(previous)
    assert_same(facade, core, LISTS + ("calculateKRDMetrics",))
    credit = kez.MCreditCurve(REF, json.dumps({f"{k}Y": 120.0 for k in range(1, 6)}), flat(0.03), 0.4, 3, 2)
    def outcome(f):
        try:
            return f()
        except RuntimeError as e:
            return str(e)
    # Without a calculator both simulate with the default one: the same figure or the same error.
    assert outcome(lambda: facade.calculateCVA(credit, 0.35)) == outcome(lambda: core.calculateCVA(credit, 0.35))
    assert (facade.getCurrency(), facade.getMaturityDate(), facade.getNotional()) == (
        core.getCurrency(), core.getMaturityDate(), core.getNotional())


def xccy_swap():
    calendar = kez.MCalendar("", "CNY", "[]")
    cny = kez.MYieldCurve(REF, '["1Y","5Y","10Y"]', "[0.02,0.02,0.02]", 2, calendar, 1, "")
    usd = kez.MYieldCurve(REF, '["1Y","5Y","10Y"]', "[0.04,0.04,0.04]", 2, calendar, 1, "")
    c = calendar.getHandler()
    base = kez.MCurrencySwapLeg(0.04, "SOFR", usd.getHandler(), c, 4)
    term = kez.MCurrencySwapLeg("SHIBOR3M", cny.getHandler(), cny.getHandler(), c)
    return kez.MXCurrencySwap(REF, "2025-01-16", "2028-01-16", 1e6, base, term, 1, 7.1)


@pytest.mark.parametrize("term_currency", [True, False])
def test_cross_currency_swap(term_currency):
    swap = xccy_swap()
    facade, core = kez.MXCurrencySwapAdapter(swap, "X", "T", "B"), kez.XCurrencySwapAdapter(swap, "X", "T", "B")
    facade.setResultTermCurrency(term_currency)
    core.setResultTermCurrency(term_currency)
    assert_same(facade, core, LISTS + ("calculateCreditRiskMetrics",))
    assert (facade.getCurrency(), facade.getNotional()) == (core.getCurrency(), core.getNotional())


def test_repo():
    bond = kez.MBond("2025/01/06", "2027/01/06", 1, 0.03, 3, "2025/01/06", 100.0, 1)
    product = kez.MRepurchaseProduct("2025/01/16", "2025/01/06", "2025/02/05", 0.018, 0.03, 1, 1e7, 0, 0.0, bond,
                                     101.25, 1, kez.MCalendar(), 0)
    facade, core = kez.MRepoAdapter(product, "R", "T"), kez.RepoAdapter(product, "R", "T", "")
    for method, rate in (("SetRepoCurve", 0.018), ("SetCollateralCurve", 0.03), ("setValuationCurve", 0.02)):
        getattr(facade, method)(flat(rate))
        getattr(core, method)(flat(rate))
    facade.SetPreviousRepoRate(0.017)
    core.SetPreviousRepoRate(0.017)
    assert_same(facade, core, LISTS + ("calculateKRDMetrics",))


@pytest.mark.parametrize("currency", ["CNY", "", "USD"])
def test_loan_and_deposit(currency):
    product = kez.MLoanAndDepos("2025/01/06", "2025/01/06", "2025/01/06", "2027/01/06", 0.03, 1e6, False, False, 1,
                                4, False, kez.MCalendar(), "[]")
    facade = kez.MLoanAndDeposAdapter(product, "L", "T", "B", currency)
    core = kez.LoanAndDeposAdapter(product, "L", "T", "B", currency)
    for a in (facade, core):
        a.setValuationCurve(flat(0.025))
        a.SetPreviousCurve(flat(0.02))
    assert_same(facade, core, LISTS + ("calculateCreditRiskMetrics",))


@pytest.mark.parametrize("face, start", [(1e6, REF), (2.5e5, "2024-10-15")])
def test_diro_discount(face, start):
    facade = kez.MDiroDiscountAdapter(REF, start, "2025-07-15", face, "D", "T", "B", "CNY")
    core = kez.DiroDiscountAdapter(REF, start, "2025-07-15", face, "D", "T", "B", "CNY")
    for a in (facade, core):
        a.setValuationCurve(flat(0.025))
        a.SetPreviousCurve(flat(0.02))
    assert_same(facade, core, LISTS + ("calculateCreditRiskMetrics",))


@pytest.mark.parametrize("direction", ["Repo", "ReverseRepo"])
def test_diro_repo(direction):
    facade = kez.MDiroRepoAdapter(REF, REF, "2025-02-15", 1e6, 0.02, "2025-07-15", 1.1e6, "DR", "T", "", "CNY",
                                  direction)
    core = kez.DiroRepoAdapter(REF, REF, "2025-02-15", 1e6, 0.02, "2025-07-15", 1.1e6, "DR", "T", "", "CNY",
                               direction)
    for a in (facade, core):
        a.setDiscountCurve(flat(0.021))
        a.setDiroCurve(flat(0.024))
        a.SetPreviousCurve(flat(0.02))
    assert_same(facade, core, LISTS + ("calculateCreditRiskMetrics",))


@pytest.mark.parametrize("coupon, frequency, price", [(0.03, 1, 101.0), (0.045, 2, 98.5)])
def test_bond_lending(coupon, frequency, price):
    facade = kez.MBondLendingAdapter("2024-01-15", REF, "2025-07-15", "2029-01-15", coupon, frequency, 1e6, 0.005,
                                     price, "BL", "T", "B", "CNY")
    bond = kez.MBond("2024/01/15", "2029/01/15", frequency, coupon, 3, "2024/01/15", 100.0, 1)
    core = kez.BondLendingAdapter(bond, REF, "2025-07-15", 1e6, 0.005, price, "BL", "T", "B", "CNY")
    for a in (facade, core):
        a.setDiscountCurve(flat(0.021))
        a.setValuationCurve(flat(0.024))
        a.SetPreviousCurve(flat(0.02))
    assert_same(facade, core, LISTS + ("calculateCreditRiskMetrics",))


def test_fra_against_core_and_quantlib():
    ref, start, end = datetime.date(2025, 1, 2), datetime.date(2025, 4, 2), datetime.date(2025, 7, 2)
    rate = 0.025
    curve = kez.MYieldCurve(kd(ref), json.dumps([kd(ref + datetime.timedelta(days=40 * 365))]), json.dumps([rate]),
                            366, 1, 2)
    facade = kez.MFRAAdapter(kd(ref), kd(start), kd(end), 1e6, 0.02, "F", "T", "B", "CNY")
    fra = hooks.HookForwardRateAgreement(kd(ref), kd(start), kd(end), "3M", 0.02, 1e6)
    core = kez.FRAAdapter(fra.getHandler(), 1e6, "F", "T", "B", "CNY")
    facade.setValuationCurve(curve)
    core.setEstimationCurve(curve)
    core.setDiscountCurve(curve)
    assert_same(facade, core, LISTS + ("calculateCreditRiskMetrics",))
    # The peer: a long FRA on a 3M index over the same dates, on the same flat curve.
    ql.Settings.instance().evaluationDate = qd(ref)
    handle = ql.YieldTermStructureHandle(ql.FlatForward(qd(ref), rate, ql.ActualActual(ql.ActualActual.ISDA),
                                                        ql.Continuous))
    index = ql.IborIndex("X", ql.Period(3, ql.Months), 0, ql.USDCurrency(), ql.NullCalendar(), ql.Unadjusted, False,
                         ql.Actual365Fixed(), handle)
    npv = ql.ForwardRateAgreement(index, qd(start), qd(end), ql.Position.Long, 0.02, 1e6, handle).NPV()
    assert math.isclose(facade.calculateValuationMetrics()[0].value, npv, rel_tol=1e-12)


@pytest.mark.parametrize("quantity, fee, price", [(100.0, 0.01, 5000.0), (2500.0, 0.004, 450.0)])
def test_commodity_lending_by_hand(quantity, fee, price):
    adapter = kez.MCommodityLendingAdapter("AG", REF, REF, "2025-07-15", quantity, fee, price, "CL", "T", "", "CNY")
    rate = 0.025
    adapter.setDiscountCurve(kez.MYieldCurve(REF, json.dumps(["2065-01-15"]), json.dumps([rate]), 366, 1, 2))
    # Value: price x quantity less the fee rate x quantity x years (Act365Fixed) paid at the end, discounted on
    # the flat continuous curve (Act/Act ISDA within 2025: 181 days / 365).
    days = (datetime.date(2025, 7, 15) - datetime.date(2025, 1, 15)).days
    expected = price * quantity - fee * quantity * days / 365.0 * math.exp(-rate * days / 365.0)
    pv = [r.value for r in adapter.calculateValuationMetrics() if r.metric_ == kez.Metric_PV]
    assert pv and math.isclose(pv[0], expected, rel_tol=1e-12)
