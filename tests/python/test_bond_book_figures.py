"""The figures of bond positions, bond forwards and futures, bond books, a desk above them and funds
where a wrong or silent number used to stand: the currency of a bond position, notionals and
coupons that are no amount or rate, placeholders that held 0, records of one member passed off as
the book's, and a fund whose NAV is not known.

References are hand sums (stated beside each row), the members' own records for a roll-up, or the
rule the row checks (a short is minus the long; a placeholder holds NaN), never the figure under test.
"""
import json
import math
import os

import pytest

import kez

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HOLIDAYS = os.path.join(ROOT, "data", "Holidays.txt")
NAN, INF = float("nan"), float("inf")
B, S = "2025-11-18", "2025-11-20"
R2 = "2025-05-12"
FACES = {"T27": 4e6, "T37": 6e6, "T32": 3e6}


def curve(ref, pillars, zeros):
    return kez.MYieldCurve(ref, json.dumps(pillars), json.dumps(zeros), 366, 1, 2)


def flat(rate, ref):
    return curve(ref, ["2061-01-03"], [rate])


def long_bond(cal, ref, mat, freq, cpn, face):
    return kez.MFixedRateBond(cal, ref, mat, freq, cpn, 1, 0, face, "", "", "X", None, None, None, None, None, ref,
                              "", "", False, False, False, False, 0)


def top(records):
    return {r.metric_name: r for r in records if not r.bucket_spec.bucket_value}


def first(records):
    out = {}
    for r in records:
        out.setdefault(r.metric_name, r)
    return out


@pytest.fixture(scope="module")
def usd():
    return kez.MCalendar('["USD"]', HOLIDAYS, True)


@pytest.fixture(scope="module")
def book_curve():
    return curve(B, ["2026-05-18", "2026-11-18", "2027-11-18", "2029-11-19", "2032-11-18", "2035-11-19", "2045-11-20"],
                 [0.0368, 0.0359, 0.0351, 0.0355, 0.0369, 0.0384, 0.0407])


def position(cal, crv, mat, cpn, face, name):
    a = kez.BondAdapter(long_bond(cal, B, mat, 2, cpn, face), name)
    a.setValuationCurve(crv)
    a.setBondQuantityForMetrics(face / 100, 100.0)
    return a


@pytest.fixture(scope="module")
def book(usd, book_curve):
    bonds = [position(usd, book_curve, "2027-11-18", 0.0275, FACES["T27"], "T27"),
             position(usd, book_curve, "2037-11-18", 0.045, FACES["T37"], "T37"),
             position(usd, book_curve, "2032-05-18", 0.039, FACES["T32"], "T32")]
    b = kez.BondPortfolioAdapter("USD/GOVT", "usd govt")
    for x in bonds:
        b.addBond(x)
    b.setPortfolioVaRCalculator(var_calculator())
    return b, bonds


def var_calculator():
    cfg = kez.PortfolioVaRConfig()
    cfg.confidence_level = 0.99
    cfg.num_simulations = 2000
    cfg.horizons = ["1D", "10D"]
    return kez.PortfolioBondVaRCalculator(cfg)


# ---------------------------------------------------------------- bond adapter: the currency of its amounts

@pytest.mark.parametrize("kind", ["core", "facade"])
@pytest.mark.parametrize("calendar, set_to, expected", [
    ("usd", None, "USD"),      # the calendar of the one centre USD names the currency
    ("none", None, "CNY"),     # a calendar naming no centre: nothing says, CNY
    ("usd", "EUR", "EUR"),     # the caller's word wins
    ("usd", "", "USD"),        # an empty text goes back to the bond's own
])
def test_bond_position_currency(usd, book_curve, kind, calendar, set_to, expected):
    cal = usd if calendar == "usd" else kez.MCalendar()
    bond = long_bond(cal, B, "2030-11-18", 2, 0.039, 5e6)
    a = kez.BondAdapter(bond, "UB") if kind == "core" else kez.MBondAdapter(bond, "UB")
    a.setValuationCurve(book_curve)
    if set_to is not None:
        a.setCurrency(set_to)
    assert a.getCurrency() == expected
    amounts = [r for r in list(a.calculateValuationMetrics()) + list(a.calculateRiskMetrics()) if r.currency]
    assert amounts and {r.currency for r in amounts} == {expected}


# ---------------------------------------------------------------- bond forward and bond future

def forward(notional, coupon=0.036):
    f = kez.MBondForwardAdapter(R2, "2031-06-16", coupon, 1, 100.0, "2026-12-16", notional)
    f.setDiscountCurve(flat(0.0245, R2))
    return f


@pytest.mark.parametrize("issue_price, forward_date, named", [
    (100.0, "2020-01-01", "forwardDate"),   # before the issue: valued 1,059,330.30 NORMAL
    (NAN, "2026-01-01", "issuePrice"),      # read as 100: 1,038,088.01 NORMAL
    (INF, "2026-01-01", "issuePrice"),
    (-INF, "2026-01-01", "issuePrice"),
])
def test_bond_forward_refuses_a_past_delivery_and_a_price_that_is_no_number(issue_price, forward_date, named):
    with pytest.raises(ValueError, match=named):
        kez.MBondForwardAdapter("2025-06-18", "2032-06-18", 0.04, 1, issue_price, forward_date, 1e6)


@pytest.mark.parametrize("issue_price", [0.0, -5.0])
def test_bond_forward_zero_or_negative_issue_price_stands_for_par(issue_price):
    # The documented substitution: the same forward as one issued at 100.
    par = forward_pv_of(100.0)
    assert forward_pv_of(issue_price) == pytest.approx(par, rel=1e-15)


def forward_pv_of(issue_price):
    f = kez.MBondForwardAdapter("2025-06-18", "2032-06-18", 0.04, 1, issue_price, "2026-01-01", 1e6)
    f.setDiscountCurve(flat(0.03, "2025-06-18"))
    return top(f.calculateValuationMetrics())["PV"].value


@pytest.mark.parametrize("notional", [NAN, 0.0, INF, -INF])
def test_bond_forward_refuses_a_notional_that_is_no_amount(notional):
    # Each used to be valued as 1,000,000 (NaN, 0, negatives) or at infinity.
    with pytest.raises(ValueError, match="notional"):
        forward(notional)


@pytest.mark.parametrize("build", [
    lambda c: forward(2.5e6, c),
    lambda c: kez.MFixedRateBond(kez.MCalendar(), R2, "2031-06-16", 1, c, 1),
    lambda c: long_bond(kez.MCalendar(), R2, "2031-06-16", 1, c, 1e6),
    lambda c: kez.MFixedRateBond(R2, "2031-06-16", 1, c, 3, R2, 100.0, 1),
], ids=["forward", "bond", "bond long form", "CHN bond"])
@pytest.mark.parametrize("coupon", [NAN, INF])
def test_a_coupon_that_is_no_rate_is_refused(build, coupon):
    with pytest.raises(ValueError, match="coupon"):
        build(coupon)


def test_bond_forward_short_is_minus_the_long():
    long, short = forward(2.5e6), forward(-2.5e6)
    lv, sv = top(long.calculateValuationMetrics()), top(short.calculateValuationMetrics())
    assert sv["PV"].value == pytest.approx(-lv["PV"].value, rel=1e-14)
    assert sv["PV"].value < 0.0
    assert sv["QUANTITY"].value == -2.5e6
    assert sv["AGGREGATION_WEIGHT"].value == 2.5e6
    assert short.calculateRiskMetrics()[0].value == pytest.approx(-long.calculateRiskMetrics()[0].value, rel=1e-12)


def bond_future(**fields):
    cal = kez.MCalendar()
    f = kez.MBondFuture(cal, "2025/05/12", "10Y", "2025/12/08", 0.03, 1, 1, 1e6)
    bf = kez.BondFutureAdapter(f, "T2512Y", "TR9")
    bf.SetDeliverableBonds([kez.MFixedRateBond(cal, "2025/05/12", "2034/11/15", 1, 0.026, 1),
                            kez.MFixedRateBond(cal, "2025/05/12", "2035/05/15", 1, 0.0275, 1)])
    bf.applyFutureContractsQuantity(4)
    bf.setValuationCurve(flat(0.0185, R2))
    bf.setTradeAttribute("fut_market_price", "102.4")
    for key, value in fields.items():
        bf.setTradeAttribute(key, value)
    return bf


def test_bond_future_missing_trade_price_log_says_what_happens(capfd):
    capfd.readouterr()
    v = top(bond_future().calculateValuationMetrics())
    err = capfd.readouterr().err
    assert math.isnan(v["TRADE_PRICE"].value)
    assert v["TRADE_PRICE"].provenance == kez.MetricProvenance_ERROR_FALLBACK
    line = next(x for x in err.splitlines() if "TRADE_PRICE" in x)
    assert "fut_traded_price" in line and "fut_open_price" in line and "NaN" in line
    assert "Returning 0" not in line


@pytest.mark.parametrize("metric, provenance", [
    ("DAILY_PNL", "PLACEHOLDER"),
    ("DAILY_PNL_MODEL", "PLACEHOLDER"),
    ("CURVE_PNL", "PLACEHOLDER"),
    ("RATE_LEVEL_EFFECT_PORTFOLIO", "PLACEHOLDER"),
    ("CREDIT_SPREAD_EFFECT_PORTFOLIO", "PLACEHOLDER"),
    ("CURVE_SHAPE_EFFECT_PORTFOLIO", "PLACEHOLDER"),
    # The discounting of a P&L never computed: it used to read 0.0 NORMAL.
    ("DISCOUNTED_PNL", "ERROR_FALLBACK"),
    ("DISCOUNTED_PNL_MODEL", "ERROR_FALLBACK"),
])
def test_bond_future_pnl_without_previous_price_is_nan(metric, provenance):
    records = [r for r in bond_future(fut_traded_price="101.9").calculateAttributionMetrics() if r.metric_name == metric]
    assert records
    r = records[0]
    assert math.isnan(r.value), r.value
    assert r.provenance == getattr(kez, "MetricProvenance_" + provenance)
    assert r.provenance_detail


def test_bond_future_texts_name_the_method_that_exists():
    # The previous close is set through SetPreviousFuturesPrice; the log and the help must name it.
    assert hasattr(kez.BondFutureAdapter, "SetPreviousFuturesPrice")
    daily = next(r for r in bond_future(fut_traded_price="101.9").calculateAttributionMetrics()
                 if r.metric_name == "DAILY_PNL")
    assert "SetPreviousFuturesPrice()" in daily.provenance_detail
    text = kez.MBondFutureAdapter.__doc__
    assert "SetPreviousFuturesPrice" in text and "setPreviousFuturesPrice" not in text
    assert "not the margined cash P&L" in text


@pytest.mark.parametrize("metric", ["THEORETICAL_CARRY", "TIME_DECAY"])
def test_bond_future_carry_is_an_amount_of_the_position(metric):
    # A per-100 figure was the same for 4 and 8 contracts (-0.005632, -0.001713). In money the
    # figure doubles with the contracts and is the per-100 points x 1e6 / 100 x 4 for four contracts.
    four = top(bond_future().calculateCarryMetrics())[metric].value
    eight_future = bond_future()
    eight_future.applyFutureContractsQuantity(8)
    eight = top(eight_future.calculateCarryMetrics())[metric].value
    assert abs(four) > 1.0
    assert eight == pytest.approx(2.0 * four, rel=1e-12)


def _basis_day(face, contracts):
    cal = kez.MCalendar()
    f = kez.MBondFuture(cal, "2025/05/12", "10Y", "2025/12/08", 0.03, 1, 1, face)
    bf = kez.BondFutureAdapter(f, "T2512Y", "TR9")
    bf.SetDeliverableBonds([kez.MFixedRateBond(cal, "2025/05/12", "2034/11/15", 1, 0.026, 1),
                            kez.MFixedRateBond(cal, "2025/05/12", "2035/05/15", 1, 0.0275, 1)])
    bf.applyFutureContractsQuantity(contracts)
    bf.setValuationCurve(flat(0.0185, R2))
    bf.setTradeAttribute("fut_market_price", "102.4")
    bf.SetPreviousFuturesPrice(101.5)
    bf.SetPreviousCurve(flat(0.0195, "2025-05-09"))
    return top(bf.calculateAttributionMetrics())


@pytest.mark.parametrize("face, contracts", [(1e6, 4), (2e6, 4), (1e6, 8), (5e5, 1)])
def test_bond_future_basis_pnl_is_money_like_the_daily_pnl(face, contracts):
    # DAILY_PNL by hand: (102.4 - 101.5) points x face / 100 x contracts. The basis move is a number
    # of points too, so in money it scales with face x contracts exactly as DAILY_PNL does; it was
    # points x contracts, the same for every face (-0.071911 "CNY" for four contracts of 1e6
    # against DAILY_PNL 36,000).
    r, unit = _basis_day(face, contracts), _basis_day(1e6, 1)
    scale = face / 1e6 * contracts
    assert r["DAILY_PNL"].value == pytest.approx(0.9 * face / 100.0 * contracts, rel=1e-12)
    assert r["BASIS_PNL"].value == pytest.approx(unit["BASIS_PNL"].value * scale, rel=1e-12)
    points = r["BASIS_PNL"].value / (face / 100.0 * contracts)
    assert 1e-4 < abs(points) < 0.5, points
    assert r["BASIS_PNL"].unit_raw == r["DAILY_PNL"].unit_raw


def test_every_bond_future_placeholder_holds_nan():
    bf = bond_future(fut_traded_price="101.9")
    records = (list(bf.calculateValuationMetrics()) + list(bf.calculateRiskMetrics()) +
               list(bf.calculateAttributionMetrics()) + list(bf.calculateCarryMetrics()))
    placeholders = [r for r in records if r.provenance == kez.MetricProvenance_PLACEHOLDER]
    assert placeholders
    assert [r.metric_name for r in placeholders if not math.isnan(r.value)] == []


# ---------------------------------------------------------------- bond book and desk roll-up

@pytest.mark.parametrize("metric", ["CLEAN_PRICE", "DIRTY_PRICE", "COUPON_RATE", "REMAINING_TENOR"])
def test_book_carries_one_members_figure_flagged_and_named(book, metric):
    b, bonds = book
    carried = top(b.calculateValuationMetrics())[metric]
    assert carried.description.endswith("(Not Aggregated)")
    assert carried.provenance == kez.MetricProvenance_DEGRADED
    assert "member 0 (T27)" in carried.provenance_detail
    assert carried.value == top(bonds[0].calculateValuationMetrics())[metric].value


def test_book_yield_is_the_pv_weighted_average(book):
    # Hand sum over the members' own YIELD records, weighted by |PV| like every average of a bond book.
    b, bonds = book
    yields = [top(x.calculateValuationMetrics())["YIELD"].value for x in bonds]
    weights = [abs(top(x.calculateValuationMetrics())["PV"].value) for x in bonds]
    expected = sum(y * w for y, w in zip(yields, weights)) / sum(weights)
    assert top(b.calculateValuationMetrics())["YIELD"].value == pytest.approx(expected, rel=1e-12)


def test_book_help_says_what_is_carried_and_what_is_aggregated():
    text = kez.BondPortfolioAdapter.__doc__
    for word in ("COUPON_RATE", "REMAINING_TENOR", "Not Aggregated", "DEGRADED", "YIELD", "summed", "NaN"):
        assert word in text, word


def test_book_var_and_es_are_nan_placeholders_beside_the_portfolio_var(book):
    b, bonds = book
    risk = list(b.calculateRiskMetrics())
    merged = [r for r in risk if r.metric_name in ("VAR", "ES")]
    assert len(merged) == 24  # 1D, 10D, 1M, 3M x 90/95/99 % x VAR, ES
    assert all(math.isnan(r.value) and r.provenance == kez.MetricProvenance_PLACEHOLDER for r in merged)
    book_var = [r for r in risk if r.metric_name == "PORTFOLIO_VAR"]
    assert [r.bucket_spec.bucket_value for r in book_var] == ["1D", "10D"]
    assert all(r.value > 0.0 and r.currency == "USD" and r.provenance == kez.MetricProvenance_NORMAL
               for r in book_var)
    own = var_calculator().calculatePortfolioVaRRecords(bonds, B)
    assert [r.currency for r in own] == ["USD", "USD"]


def test_book_var_of_two_currencies_has_none(usd, book_curve):
    b = kez.BondPortfolioAdapter("MIXED")
    b.addBond(position(usd, book_curve, "2027-11-18", 0.0275, 4e6, "U"))
    b.addBond(position(kez.MCalendar(), book_curve, "2032-05-18", 0.039, 3e6, "C"))
    b.setPortfolioVaRCalculator(var_calculator())
    book_var = [r for r in b.calculateRiskMetrics() if r.metric_name == "PORTFOLIO_VAR"]
    assert book_var
    for r in book_var:
        assert r.currency == ""
        assert r.provenance == kez.MetricProvenance_DEGRADED
        assert "CNY, USD" in r.provenance_detail


def test_desk_total_is_one_currency(usd, book_curve):
    dep = kez.MDiroCurveData(2, 0, B, '["3M","6M"]', "[0.0362,0.0357]", "", "", usd.getHandler())
    sw = kez.MVanillaSwapCurveData(1, B, S, json.dumps(["2027-11-22", "2030-11-20", "2035-11-20"]),
                                   json.dumps([1] * 3), "[0.0341,0.0349,0.0372]", 1, 0, "", "", usd.getHandler(), 2,
                                   False, 0)
    cs = kez.MCalibrationSet()
    cs.addData(dep)
    cs.addData(sw)
    cs.addEnd()
    swap_curve = kez.MSwapCurve(B, cs, 1, 2, 1)
    receiver = kez.CreateVanillaSwapAdapter(
        kez.MVanillaSwap(B, S, "5Y", 1, kez.MRateConvention("SOFR"), 0.0355, 8e6, swap_curve, swap_curve, swap_curve,
                         usd))
    bond = position(usd, book_curve, "2030-11-18", 0.039, 5e6, "UB")
    govt, swaps = kez.MBondPortfolioAdapter("RATES/GOVT"), kez.MRatePortfolioAdapter("RATES/SWAPS")
    govt.addAdapter(bond)
    swaps.addAdapter(receiver)
    desk = kez.MHierarchicalPortfolioManager("RATES")
    desk.addPortfolioAdapter(govt)
    desk.addPortfolioAdapter(swaps)

    # Hand sums of the members' own totals.
    pv = top(bond.calculateValuationMetrics())["PV"].value + top(receiver.calculateValuationMetrics())["PV"].value
    # The swap's PVBP is a DV01-named record of its fixed leg alone (bucket "PVBP"), not a part of its DV01.
    dv01 = sum(r.value for r in list(bond.calculateRiskMetrics()) + list(receiver.calculateRiskMetrics())
               if r.metric_name == "DV01" and r.bucket_spec.bucket_value != "PVBP")
    totals = [r for r in desk.calculateParentValuationMetrics("RATES")
              if r.metric_name == "PV" and not r.bucket_spec.bucket_value]
    assert [(r.currency, pytest.approx(r.value, rel=1e-12)) for r in totals] == [("USD", pv)]
    risk = [r for r in desk.calculateParentRiskMetrics("RATES")
            if r.metric_name == "DV01" and r.bucket_spec.bucket_value != "PVBP"]
    assert {r.currency for r in risk} == {"USD"}
    assert sum(r.value for r in risk) == pytest.approx(dv01, rel=1e-12)
    # The bond's DV01 is the value it loses when its curve's zero rates rise 1bp (its coupons paid as the
    # bond pays them: the regular coupon on each full period). The receiver's part is its own DV01
    # record (its overnight periods compound the curve's one-day ratios; the overnight rows check that
    # swap's value against QuantLib's overnight-indexed swap).
    pillars = ["2026-05-18", "2026-11-18", "2027-11-18", "2029-11-19", "2032-11-18", "2035-11-19", "2045-11-20"]
    zeros = [0.0368, 0.0359, 0.0351, 0.0355, 0.0369, 0.0384, 0.0407]
    moved = {bp: position(usd, curve(B, pillars, [z + bp * 1e-4 for z in zeros]), "2030-11-18", 0.039, 5e6, "UB")
             for bp in (-1, 1)}
    bumped = (top(moved[-1].calculateValuationMetrics())["PV"].value -
              top(moved[1].calculateValuationMetrics())["PV"].value) / 2
    swap_dv01 = sum(r.value for r in receiver.calculateRiskMetrics()
                    if r.metric_name == "DV01" and r.bucket_spec.bucket_value != "PVBP")
    assert dv01 - swap_dv01 == pytest.approx(bumped, abs=0.01)


# ---------------------------------------------------------------- funds

TODAY = "2025-11-18"


@pytest.mark.parametrize("make", [
    lambda nav: kez.FundAdapter(kez.MFund("512880", 1, 4200.0, 1, TODAY, nav)),
    lambda nav: kez.MFund("512880", 1, 4200.0, 1, TODAY, 1.0).setNAV(nav),
    lambda nav: kez.FundAdapter(kez.MFund("512880", 1, 4200.0, 1, TODAY, 1.0)).setNAV(nav),
], ids=["MFund", "MFund.setNAV", "FundAdapter.setNAV"])
@pytest.mark.parametrize("nav", [INF, -INF])
def test_fund_refuses_an_infinite_nav(make, nav):
    with pytest.raises(ValueError, match="nav"):
        make(nav)


@pytest.mark.parametrize("metric, method", [("FAIR_VALUE", "calculateValuationMetrics"),
                                            ("DELTA", "calculateRiskMetrics")])
def test_fund_without_a_nav_reports_no_figure_the_nav_feeds(metric, method):
    unknown = first(getattr(kez.FundAdapter(kez.MFund("512880", 1, 4200.0, 1, TODAY, 0.0)), method)())[metric]
    assert math.isnan(unknown.value)
    assert unknown.provenance == kez.MetricProvenance_ERROR_FALLBACK
    assert "nav" in unknown.provenance_detail


def test_fund_with_a_nav_keeps_its_figures():
    a = kez.FundAdapter(kez.MFund("512880", 1, 4200.0, 1, TODAY, 1.734))
    risk = first(a.calculateRiskMetrics())
    assert risk["DELTA"].value == pytest.approx(4200.0 * 1.734, rel=1e-14)  # 7,282.80
    assert risk["GAMMA"].value == 0.0  # a linear position
    assert first(a.calculateValuationMetrics())["FAIR_VALUE"].value == 1.734
