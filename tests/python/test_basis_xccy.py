"""Python basis swaps, currency-swap legs and cross-currency swaps: values against hand sums on flat
curves, the forms that must agree, past fixings, shared collateral curves, and the refusals of bad
input (stale, foreign and null handles, None, wrong types)."""
import datetime
import gc
import json
import math

import pytest

import kez

REF, START = "2025-01-02", "2025-01-03"
N = 1e6
X = 7.1


def day(text):
    return datetime.date.fromisoformat(text.replace("/", "-"))


@pytest.fixture(scope="module")
def m():
    calendar = kez.MCalendar("", "CNY", '["2025/01/01","2025/10/01"]')
    cny = kez.MYieldCurve(REF, '["1Y","5Y","10Y"]', "[0.02,0.02,0.02]", 2, calendar, 1, "")
    usd = kez.MYieldCurve(REF, '["1Y","5Y","10Y"]', "[0.04,0.04,0.04]", 2, calendar, 1, "")
    steep = kez.MYieldCurve(REF, '["1Y","5Y","10Y"]', "[0.01,0.03,0.035]", 2, calendar, 1, "")
    shibor = kez.MRateConvention("SHIBOR3M")
    points = kez.MFXForwardPointsCurve(REF, '["1M","1Y","5Y"]', "[-100,-1000,-5000]", X, 2, calendar.getHandler(),
                                       "USD/CNY")
    yield dict(calendar=calendar, cny=cny, usd=usd, steep=steep, shibor=shibor, points=points)
    calendar.Dispose()


def basis(m, end="5Y", curves=None, **kw):
    h = [c.getHandler() for c in (curves or [m["cny"]] * 4)]
    c = m["shibor"].getHandler()
    args = dict(notional=N, baseMargin=0.0, termMargin=0.0, payReceive=-1)
    args.update(kw)
    return kez.MBasisSwap(REF, START, end, c, c, *h, m["calendar"].getHandler(), args["notional"],
                          args["baseMargin"], args["termMargin"], args["payReceive"])


# ---------------------------------------------------------------- basis swap

def test_basis_swap_without_margins_is_worth_nothing_and_a_margin_costs_its_annuity(m):
    assert basis(m).NPV() == pytest.approx(0.0, abs=1e-8 * N)
    swap = basis(m, baseMargin=0.001)
    # The base leg pays the margin on Act/360 periods from the start date to each payment date.
    dates = [day(d) for d in json.loads(swap.BaseLegPaymentDates())]
    starts = [day(START)] + dates[:-1]
    annuity = sum((e - s).days / 360.0 * m["cny"].DiscountFactor(e.isoformat()) for s, e in zip(starts, dates))
    assert swap.NPV() == pytest.approx(-0.001 * N * annuity, rel=1e-9)
    assert swap.Price() == swap.NPV()
    assert swap.BaseLegPrice() + swap.TermLegPrice() == pytest.approx(swap.NPV(), rel=1e-12)
    # Receiving the base leg turns the sign.
    assert basis(m, baseMargin=0.001, payReceive=1).NPV() == pytest.approx(-swap.NPV(), rel=1e-12)


def test_tenor_and_dated_forms_build_one_swap(m):
    curves = [m["steep"], m["cny"], m["usd"], m["cny"]]
    by_tenor = basis(m, "5Y", curves, baseMargin=0.0005)
    end = json.loads(by_tenor.BaseLegPaymentDates())[-1].replace("/", "-")
    dated = basis(m, end, curves, baseMargin=0.0005)
    assert dated.NPV() == pytest.approx(by_tenor.NPV(), rel=1e-12)
    assert dated.BaseLegPaymentDates() == by_tenor.BaseLegPaymentDates()
    assert dated.TermLegPaymentDates() == by_tenor.TermLegPaymentDates()


def test_replaced_curves_price_as_a_swap_built_on_them(m):
    swap = basis(m, baseMargin=0.001)
    swap.SetBaseLegDiscountCurve(m["steep"].getHandler())
    built = basis(m, curves=[m["cny"], m["steep"], m["cny"], m["cny"]], baseMargin=0.001)
    assert swap.NPV() == pytest.approx(built.NPV(), rel=1e-12)
    swap.SetTermLegEstimationCurve(m["usd"].getHandler())
    built = basis(m, curves=[m["cny"], m["steep"], m["usd"], m["cny"]], baseMargin=0.001)
    assert swap.NPV() == pytest.approx(built.NPV(), rel=1e-12)
    before = swap.NPV()
    with pytest.raises(ValueError, match="^MBasisSwap: curve is null$"):
        swap.SetBaseLegDiscountCurve(None)
    with pytest.raises(RuntimeError, match="expected YieldCurve"):
        swap.SetTermLegDiscountCurve(m["calendar"].getHandler())
    assert swap.NPV() == before


def test_the_swap_holds_copies_of_its_curves(m):
    calendar = m["calendar"]
    own = kez.MYieldCurve(REF, '["1Y","5Y","10Y"]', "[0.02,0.02,0.02]", 2, calendar, 1, "")
    swap = basis(m, curves=[own] * 4, baseMargin=0.001)
    value = swap.NPV()
    del own
    gc.collect()
    assert swap.NPV() == value


def test_cashflows_layout_and_exact_amounts(m):
    swap = basis(m, curves=[m["steep"], m["cny"], m["usd"], m["cny"]], notional=1234567891.0, baseMargin=0.001)
    text = swap.Cashflows()
    rows = json.loads(text)
    assert len(rows[0]) == 3 and all(isinstance(t, str) for t in rows[0])
    assert "e+" not in text
    for row in rows[1:]:
        datetime.date.fromisoformat(row[0])
    # The base amounts, discounted by hand, give the base leg's price: six digits could not.
    discounted = sum(r[1] * m["cny"].DiscountFactor(r[0]) for r in rows[1:] if day(r[0]) > day(REF))
    assert discounted == pytest.approx(swap.BaseLegPrice(), rel=1e-12)


def test_past_fixings_of_a_seasoned_basis_swap(m):
    c = m["shibor"].getHandler()
    h = m["cny"].getHandler()
    swap = kez.MBasisSwap(REF, "2024-11-04", "1Y", c, c, h, h, h, h, m["calendar"].getHandler())
    first_period = [(datetime.date(2024, 10, 1) + datetime.timedelta(d)).isoformat() for d in range(40)]
    at = lambda rate: json.dumps({d: rate for d in first_period})
    swap.SetPastFixingsBaseLeg(at(0.03))
    low = swap.BaseLegPrice()
    swap.SetPastFixingsBaseLeg(at(0.05))
    high = swap.BaseLegPrice()
    # Two points higher on the paying base leg cost 2% x tau x N x DF of the first period.
    first_pay = json.loads(swap.BaseLegPaymentDates())[0].replace("/", "-")
    tau = (day(first_pay) - day("2024-11-04")).days / 360.0
    assert high - low == pytest.approx(-0.02 * tau * N * m["cny"].DiscountFactor(first_pay), rel=1e-9)
    for unchanged in (None, ""):
        swap.SetPastFixingsBaseLeg(unchanged)
        swap.SetPastFixingsTermLeg(unchanged)
    assert swap.BaseLegPrice() == high
    with pytest.raises(ValueError, match="SetPastFixingsTermLeg"):
        swap.SetPastFixingsTermLeg("[0.02]")
    with pytest.raises(ValueError, match="SetPastFixingsBaseLeg"):
        swap.SetPastFixingsBaseLeg("not json")


def test_past_fixings_from_a_rates_table_or_its_handle_match_the_json_text(m):
    c = m["shibor"].getHandler()
    h = m["cny"].getHandler()
    swap = kez.MBasisSwap(REF, "2024-11-04", "1Y", c, c, h, h, h, h, m["calendar"].getHandler())
    first_period = [(datetime.date(2024, 10, 1) + datetime.timedelta(d)).isoformat() for d in range(40)]
    swap.SetPastFixingsBaseLeg(json.dumps({d: 0.045 for d in first_period}))
    from_text = swap.BaseLegPrice()
    swap.SetPastFixingsBaseLeg(json.dumps({d: 0.02 for d in first_period}))
    assert swap.BaseLegPrice() != from_text
    table = kez.MHistoricalRates(",".join(first_period), ",".join(["0.045"] * len(first_period)))
    swap.SetPastFixingsBaseLeg(table)
    assert swap.BaseLegPrice() == from_text
    swap.SetPastFixingsBaseLeg(json.dumps({d: 0.02 for d in first_period}))
    swap.SetPastFixingsBaseLeg(table.getHandler())
    assert swap.BaseLegPrice() == from_text
    # The swap keeps the fixings, not the table: dropping the table changes nothing.
    del table
    gc.collect()
    assert swap.BaseLegPrice() == from_text


def test_constructor_past_fixings_pair_dates_and_rates(m):
    c = m["shibor"].getHandler()
    h = m["cny"].getHandler()
    cal = m["calendar"].getHandler()
    days = [(datetime.date(2024, 10, 1) + datetime.timedelta(d)).isoformat() for d in range(40)]

    def seasoned(dates="", rates=""):
        return kez.MBasisSwap(REF, "2024-11-04", "1Y", c, c, h, h, h, h, cal, N, 0.0, 0.0, -1, None, dates, rates)

    by_table = seasoned(json.dumps(days), json.dumps([0.05] * 40))
    by_setter = seasoned()
    by_setter.SetPastFixingsBaseLeg(json.dumps({d: 0.05 for d in days}))
    assert by_table.NPV() == pytest.approx(by_setter.NPV(), rel=1e-12)
    # A date given twice keeps its later rate; rates beyond the dates are ignored.
    twice = seasoned(json.dumps(days + days), json.dumps([0.01] * 40 + [0.05] * 40 + [0.07]))
    assert twice.NPV() == pytest.approx(by_table.NPV(), rel=1e-12)
    with pytest.raises(ValueError, match="basePastFixingDates is not a JSON array"):
        seasoned("2024-11-01", "[0.05]")


def bad_basis(m, **over):
    c = m["shibor"].getHandler()
    h = m["cny"].getHandler()
    args = [REF, START, "5Y", c, c, h, h, h, h, m["calendar"].getHandler(), N, 0.0, 0.0, -1, None, "", "", "", ""]
    names = ["settlement", "start", "end", "baseConv", "termConv", "be", "bd", "te", "td", "calendar", "notional",
             "baseMargin", "termMargin", "payReceive", "secondCalendar", "bd_", "br", "td_", "tr"]
    for k, v in over.items():
        args[names.index(k)] = v
    return kez.MBasisSwap(*args)


def stale_handle(m):
    curve = kez.MYieldCurve(REF, '["1Y"]', "[0.02]", 2, m["calendar"], 1, "")
    handle = curve.getHandler()
    del curve
    gc.collect()
    return handle


BASIS_BAD = [
    ({"baseConv": None}, RuntimeError, "MBasisSwap: baseConv type error! Expected RateConvention\\*"),
    ({"termConv": "curve"}, RuntimeError, "MBasisSwap: termConv type error! Expected RateConvention\\*"),
    ({"baseConv": "stale"}, RuntimeError, "baseConv type error"),
    ({"be": None}, ValueError, "^MBasisSwap: baseEstimationCurve is null$"),
    ({"td": None}, ValueError, "^MBasisSwap: termDiscountCurve is null$"),
    ({"bd": "stale"}, RuntimeError, "baseDiscountCurve"),
    ({"te": "convention"}, RuntimeError, "expected YieldCurve"),
    ({"calendar": "curve"}, RuntimeError, "calendar"),
    ({"payReceive": 0}, ValueError, "payReceive must be -1"),
    ({"payReceive": 2}, ValueError, "payReceive must be -1"),
    ({"settlement": None}, ValueError, "settlementDate is None"),
    ({"end": None}, ValueError, "endDateOrTenor is None"),
    ({"end": "5y"}, RuntimeError, None),
    ({"end": ""}, RuntimeError, "Maturity Date > Roll Date"),
    ({"end": "2024-01-01"}, RuntimeError, "Maturity Date > Roll Date"),
    ({"bd_": '{"a":1}'}, ValueError, "basePastFixingDates is not a JSON array"),
    ({"td_": "[45000]", "tr": "[oops]"}, RuntimeError, "parseVecDouble"),
    ({"notional": "1e6"}, TypeError, "Wrong number or type of arguments"),
    ({"baseConv": 12345}, TypeError, "Wrong number or type of arguments"),
]


@pytest.mark.parametrize("over, error, text", BASIS_BAD)
def test_basis_swap_bad_input(m, over, error, text):
    resolved = {}
    for k, v in over.items():
        if v == "stale":
            v = stale_handle(m)
        elif v == "curve":
            v = m["cny"].getHandler()
        elif v == "convention":
            v = m["shibor"].getHandler()
        resolved[k] = v
    with pytest.raises(error, match=text):
        bad_basis(m, **resolved)


def test_basis_swap_handle_is_recorded_while_the_swap_lives(m):
    swap = basis(m)
    handle = swap.getHandler()
    assert swap.getHandler() == handle and swap.getInstance() is swap
    with pytest.raises(RuntimeError, match="registered as class kez::BasisSwap"):
        kez.MYieldCurve(handle)
    del swap
    gc.collect()
    with pytest.raises(RuntimeError, match="Invalid handler"):
        kez.MYieldCurve(handle)


# ---------------------------------------------------------------- currency-swap legs

def descriptions(m):
    cal = m["calendar"].getHandler()
    c, u = m["cny"].getHandler(), m["usd"].getHandler()
    conv = m["shibor"].getHandler()
    return [
        kez.MCurrencySwapLeg(0.03, "SHIBOR3M", c, cal),
        kez.MCurrencySwapLeg(0.03, "SHIBOR3M", c, None, 2, False),
        kez.MCurrencySwapLeg(0.03, conv, c, cal),
        kez.MCurrencySwapLeg(0.03, c, cal, 4, 2, 1, 4, 2, 1, True),
        kez.MCurrencySwapLeg(0.001, 4, 2, 1, cal, 4, 2, 1, 4, "3M", 2, u, u, cal, True, 1, 1, "", ""),
        kez.MCurrencySwapLeg(0.001, 4, 2, 1, cal, 4, 2, 1, 4, "3M", 2, u, u, cal, True, 1, 1, "",
                             '{"2024-12-31": 0.04}', True),
        kez.MCurrencySwapLeg("SOFR", u, u, cal),
        kez.MCurrencySwapLeg("SOFR", u, u, None, "", "", -1, 0.001, True, m["points"], True, cal),
        kez.MCurrencySwapLeg(conv, c, c, cal, "[45000]", "[0.02]", 4, 0.0, False, None, True, None),
    ]


def test_leg_descriptions_answer_nothing(m):
    for leg in descriptions(m):
        assert not leg.isFullLeg()
        for column in ("AccrDays", "AccrYearFrac", "PaymentDates", "PVs", "CumPVs", "ResetRates", "QuoteTypes"):
            assert getattr(leg, column)() == "[]"
        for figure in ("NPV", "CumPV", "Premium", "PV01", "Duration", "MDuration", "Annuity", "CumCF"):
            assert getattr(leg, figure)() == 0.0
    assert [leg.isFloatingLeg() for leg in descriptions(m)] == [False] * 4 + [True] * 5


def test_a_built_fixed_leg_by_hand(m):
    h = m["cny"].getHandler()
    leg = kez.MCurrencySwapLeg(REF, START, "2027-01-03", "", 1, N, 0.03, h, h, m["calendar"].getHandler(),
                               4, 2, 1, 4, 2, 1, False)
    assert leg.isFullLeg() and not leg.isFloatingLeg()
    fractions = json.loads(leg.AccrYearFrac())
    payments = json.loads(leg.Payments())
    assert len(payments) == 8
    assert payments == pytest.approx([0.03 * f * N for f in fractions], rel=1e-14)
    dates = json.loads(leg.PaymentDates())
    pvs = json.loads(leg.PVs())
    assert pvs == pytest.approx([p * m["cny"].DiscountFactor(d.replace("/", "-")) for p, d in zip(payments, dates)],
                                rel=1e-12)
    cum = json.loads(leg.CumPVs())
    assert cum[-1] == pytest.approx(leg.NPV(), rel=1e-14) and leg.NPV() == pytest.approx(sum(pvs), rel=1e-14)
    assert leg.CumPV() == leg.MarketValue()
    assert leg.Premium() == pytest.approx(leg.CumPV() * 100 / N, rel=1e-14)
    assert leg.QuoteDates() == "[]" and leg.QuoteRates() == "[]"
    assert leg.MDuration() == 0.0


def test_a_built_floating_leg_takes_its_past_fixings(m):
    u = m["usd"].getHandler()
    cal = m["calendar"].getHandler()

    def leg(dates, rates):
        return kez.MCurrencySwapLeg(REF, "2024-11-04", "2026-11-04", "", -1, N, 0.0, 4, 2, 1, cal, 4, 2, 1, 4,
                                    "3M", 2, u, u, cal, True, 1, 1, dates, rates, False)

    plain = leg("", "")
    fixing_date = json.loads(plain.QuoteDates())[0].replace("/", "-")
    by_arrays = leg(json.dumps([fixing_date]), "[0.09]")
    by_object = leg("", json.dumps({fixing_date: 0.09}))
    assert json.loads(by_arrays.ResetRates())[0] == pytest.approx(0.09, abs=1e-15)
    assert by_object.ResetRates() == by_arrays.ResetRates()
    assert by_arrays.NPV() < plain.NPV()
    with pytest.raises(ValueError, match="fixingDates is not a JSON array"):
        leg("2024-11-01", "[0.09]")
    with pytest.raises(ValueError, match="not a JSON object of date-rate pairs"):
        leg("", "0.09")


LEG_BAD = [
    (lambda m, h, c: kez.MCurrencySwapLeg(0.03, "NOPE", h, c), ValueError, "Unknown RateConvention: NOPE"),
    (lambda m, h, c: kez.MCurrencySwapLeg(0.03, "SHIBOR3M", None, c), ValueError, "Null handler"),
    (lambda m, h, c: kez.MCurrencySwapLeg(0.03, "SHIBOR3M", c, c), RuntimeError, "expected YieldCurve"),
    (lambda m, h, c: kez.MCurrencySwapLeg("SOFR", h, stale_handle(m), c), RuntimeError, "discountCurve"),
    (lambda m, h, c: kez.MCurrencySwapLeg(0.03, h, h, c), RuntimeError, "convention type error"),
    (lambda m, h, c: kez.MCurrencySwapLeg(0.03, c, c, 4, 2, 1, 4, 2, 1, True), RuntimeError, "expected YieldCurve"),
    (lambda m, h, c: kez.MCurrencySwapLeg(0.03, h, h, 4, 2, 1, 4, 2, 1, True), RuntimeError, "calendar"),
    (lambda m, h, c: kez.MCurrencySwapLeg("SOFR", h, h, c, "", "", -1, 0.0, True, kez.MFXForwardPointsCurve()),
     ValueError, "CollateralFxForwardPointsCurve resolved to null pointer"),
    (lambda m, h, c: kez.MCurrencySwapLeg("SOFR", h, h, c, "", "", -1, 0.0, True, h), RuntimeError,
     "FXForwardPointsCurve"),
    (lambda m, h, c: kez.MCurrencySwapLeg("SOFR", h, h, c, "2025-01-02", "[0.01]"), ValueError,
     "not a JSON array"),
    (lambda m, h, c: kez.MCurrencySwapLeg(None, START, "2027-01-03", "", 1, N, 0.03, h, h, c, 4, 2, 1, 4, 2, 1, False),
     ValueError, "referenceDate is None"),
    (lambda m, h, c: kez.MCurrencySwapLeg(0.001, 4, 2, 1, c, 4, 2, 1, 4, None, 2, h, h, c, True, 1, 1, "", ""),
     ValueError, "indexTenor is None"),
    (lambda m, h, c: kez.MCurrencySwapLeg("0.03", "SHIBOR3M", h, c), TypeError, "Wrong number or type of arguments"),
    (lambda m, h, c: kez.MCurrencySwapLeg(0.03, "SHIBOR3M", h, c, 1, 2, 3), TypeError, "Wrong number or type of arguments"),
]


@pytest.mark.parametrize("build, error, text", LEG_BAD)
def test_currency_swap_leg_bad_input(m, build, error, text):
    with pytest.raises(error, match=text):
        build(m, m["cny"].getHandler(), m["calendar"].getHandler())


# ---------------------------------------------------------------- cross-currency swaps

def usd_fixed(m, coupon=0.04):
    return kez.MCurrencySwapLeg(coupon, "SOFR", m["usd"].getHandler(), m["calendar"].getHandler(), 4)


def cny_floating(m, collateral=None):
    h = m["cny"].getHandler()
    if collateral is None:
        return kez.MCurrencySwapLeg("SHIBOR3M", h, h, m["calendar"].getHandler())
    return kez.MCurrencySwapLeg("SHIBOR3M", h, h, m["calendar"].getHandler(), "", "", -1, 0.0, True, collateral)


def xccy(m, base=None, term=None, coupon=0.04, maturity="2028-01-03", start=START, **kw):
    base = base or usd_fixed(m, coupon)
    term = term or cny_floating(m)
    return kez.MXCurrencySwap(REF, start, maturity, N, base, term, kw.get("direction", 1), X, m["points"],
                              True, True)


def test_xccy_npv_in_both_currencies_is_the_legs_converted(m):
    swap = xccy(m)
    assert swap.NPV(True) == pytest.approx(X * swap.NPV(False), rel=1e-12)
    assert swap.NPV(True) == pytest.approx(swap.BaseLegNPV(True) + swap.TermLegNPV(True), rel=1e-12)
    assert swap.BaseLegNPV(True) == pytest.approx(X * swap.BaseLegNPV(False), rel=1e-12)
    assert swap.TermLegNPV(False) == pytest.approx(swap.TermLegNPV(True) / X, rel=1e-12)
    assert swap.Premium(True) == pytest.approx(swap.NPV(True) / N, rel=1e-12)
    assert swap.BaseLegAccrued(True) == pytest.approx(X * swap.BaseLegAccrued(False))
    assert swap.BaseLegFxRates() == swap.BaseLegFxRates(True) and swap.TermLegPremium() == swap.TermLegPremium(True)
    assert swap.BaseLegMarketValue(False) == swap.BaseLegCumPV(False)
    assert swap.PVBP() == swap.AnnuityBp() and swap.PVBP(False, False) == swap.AnnuityBp(False, False)
    assert swap.MDuration() == 0.0 and swap.SumDelta() == 0.0 and swap.PNL("x", "y") == 0.0
    assert swap.BaseLegMDuration() == 0.0 and swap.TermLegMDuration() == 0.0
    assert swap.BaseLegIsFullLeg() and not swap.BaseLegIsFloatingLeg() and swap.TermLegIsFloatingLeg()
    # The base leg is fixed: no quotes.
    assert swap.BaseLegQuoteDates() == "[]" and json.loads(swap.TermLegQuoteDates())
    # By hand: the base leg's present values in term currency are its own, times the FX rates applied.
    pvs, rates = json.loads(swap.BaseLegPVs(False)), json.loads(swap.BaseLegFxRates(True))
    assert json.loads(swap.BaseLegPVs(True)) == pytest.approx([p * r for p, r in zip(pvs, rates)], rel=1e-12)
    # Number columns: fixed notation with 17 decimals, whatever the size.
    for text in (swap.BaseLegPVs(True), swap.TermLegDiscountFactors(), swap.BaseLegAccrYearFrac()):
        assert text == "[" + ",".join("%.17f" % v for v in json.loads(text)) + "]"


def test_xccy_at_its_par_coupon_is_worth_nothing(m):
    par = xccy(m).ParCoupon(True)
    assert xccy(m, coupon=par).NPV(False) == pytest.approx(0.0, abs=1e-8 * N)
    with pytest.raises(RuntimeError, match="ParCoupon requires selected leg to be fixed."):
        xccy(m).ParCoupon(False)
    with pytest.raises(RuntimeError, match="ParSpread requires selected leg to be floating."):
        xccy(m).ParSpread(True)


def test_xccy_forms_agree(m):
    base, term = usd_fixed(m), cny_floating(m)
    without = kez.MXCurrencySwap(REF, START, "2028-01-03", N, base, term, 1, X)
    at_spot = kez.MXCurrencySwap(REF, START, "2028-01-03", N, base, term, 1, X, False, False, X)
    rolled = kez.MXCurrencySwap(REF, START, "2028-01-03", START, N, base, term, 1, X)
    assert without.NPV(True) == at_spot.NPV(True) == rolled.NPV(True)
    curved = kez.MXCurrencySwap(REF, START, "2028-01-03", N, base, term, 1, X, m["points"])
    curved_rolled = kez.MXCurrencySwap(REF, START, "2028-01-03", START, N, base, term, 1, X, m["points"], False,
                                       False)
    assert curved.NPV(True) == curved_rolled.NPV(True)
    # A maturity rate other than fxRate was read by the tables but not by NPV: it is refused, and the
    # curve's outright at maturity is had from the points form.
    forward = m["points"].FXForwardOutright("2028-01-03")
    with pytest.raises(ValueError, match="maturityFxRate"):
        kez.MXCurrencySwap(REF, START, "2028-01-03", N, base, term, 1, X, True, True, forward)


def test_xccy_keeps_its_own_legs_and_shares_the_collateral_curve(m):
    calendar = m["calendar"]
    points = kez.MFXForwardPointsCurve(REF, '["1M","1Y","5Y"]', "[-100,-1000,-5000]", X, 2, calendar.getHandler(),
                                       "USD/CNY")
    collateral = kez.MFXForwardPointsCurve(REF, '["1M","1Y","5Y"]', "[-50,-600,-3000]", X, 2,
                                           calendar.getHandler(), "USD/CNY")
    base, term = usd_fixed(m), cny_floating(m, collateral)
    reference = kez.MXCurrencySwap(REF, START, "2028-01-03", N, base, term, 1, X, points, True, True)
    value = reference.NPV(True)
    # The leg keeps its collateral curve alive: a swap built after the curve's wrapper went is the same.
    del collateral
    gc.collect()
    later = kez.MXCurrencySwap(REF, START, "2028-01-03", N, base, term, 1, X, points, True, True)
    del base, term, points
    gc.collect()
    assert reference.NPV(True) == value
    assert later.NPV(True) == pytest.approx(value, rel=1e-14)
    handle = reference.getHandler()
    assert reference.getHandler() == handle and reference.getInstance() is reference
    with pytest.raises(RuntimeError, match="registered as class kez::XCurrencySwap"):
        kez.MYieldCurve(handle)


def test_xccy_term_leg_fixings_show_in_its_resets(m):
    swap = xccy(m, start="2024-11-04", maturity="2027-11-04")
    fixing_date = json.loads(swap.TermLegQuoteDates())[0].replace("/", "-")
    before = swap.NPV(True)
    swap.SetPastFixingsTermLeg(json.dumps({fixing_date: 0.09}))
    assert json.loads(swap.TermLegResetRates())[0] == pytest.approx(0.09, abs=1e-15)
    assert swap.NPV(True) != pytest.approx(before, rel=1e-9)
    after = swap.NPV(True)
    for nothing in (None, ""):
        swap.SetPastFixingsTermLeg(nothing)
    # A fixed leg takes no fixings and raises nothing.
    swap.SetPastFixingsBaseLeg(json.dumps({fixing_date: 0.09}))
    assert swap.NPV(True) == after
    # A lag moves the fixing date by business days before it is looked up.
    lagged = xccy(m, start="2024-11-04", maturity="2027-11-04")
    moved = m["calendar"].AddBusinessDays(fixing_date, 2)
    lagged.SetPastFixingsTermLeg(json.dumps({moved: 0.09}), 2, m["calendar"].getHandler())
    assert lagged.TermLegResetRates() == swap.TermLegResetRates()
    with pytest.raises(ValueError, match="SetPastFixingsTermLeg"):
        swap.SetPastFixingsTermLeg("{not json")
    with pytest.raises(RuntimeError):
        swap.SetPastFixingsTermLeg(json.dumps({fixing_date: 0.01}), 0, m["cny"].getHandler())
    assert swap.NPV(True) == after


XCCY_BAD = [
    (lambda m, b, t: kez.MXCurrencySwap(REF, START, "2028-01-03", N, None, t, 1, X), ValueError,
     "^MCurrencySwapLeg pointer is null$"),
    (lambda m, b, t: kez.MXCurrencySwap(REF, START, "2028-01-03", START, N, b, None, 1, X), ValueError,
     "^MCurrencySwapLeg pointer is null$"),
    (lambda m, b, t: kez.MXCurrencySwap(REF, START, "2028-01-03", N, b, t, 1, X, None), ValueError,
     "^M type pointer is null$"),
    (lambda m, b, t: kez.MXCurrencySwap(REF, START, "2028-01-03", START, N, b, t, 1, X, m["points"], True),
     None, None),
    (lambda m, b, t: kez.MXCurrencySwap(REF, START, "2028-01-03", START, N, b.getHandler(), t.getHandler(), 1, X,
                                        m["points"], True, True), ValueError,
     "MCurrencySwapLeg\\*/MFXForwardPointsCurve\\* overloads"),
    (lambda m, b, t: kez.MXCurrencySwap(REF, START, "2028-01-03", N, b.getHandler(), t.getHandler(), 1, X),
     ValueError, "Please use MCurrencySwapLeg\\* overload"),
    (lambda m, b, t: kez.MXCurrencySwap(REF, START, "2028-01-03", N, b, t, 1, 0.0), RuntimeError,
     "FXRate cannot < 0!"),
    (lambda m, b, t: kez.MXCurrencySwap(REF, START, "2028-01-03", N, b, t, 1, -7.1), RuntimeError,
     "FXRate cannot < 0!"),
    (lambda m, b, t: kez.MXCurrencySwap(REF, START, "2028-01-03", N, b, t, 0, X), ValueError,
     "direction must be -1"),
    (lambda m, b, t: kez.MXCurrencySwap(None, START, "2028-01-03", N, b, t, 1, X), ValueError,
     "referenceDate is None"),
    (lambda m, b, t: kez.MXCurrencySwap(REF, START, "2028-01-03", N, b, t, 1, X, kez.MFXForwardPointsCurve()),
     ValueError, "MFXForwardPointsCurve getHandler\\(\\) returned null"),
    (lambda m, b, t: kez.MXCurrencySwap(REF, START, "2028-01-03", N, b, t, 1, "7.1"), TypeError, "Wrong number or type of arguments"),
    (lambda m, b, t: kez.MXCurrencySwap(REF, START, N, b, t, 1, X), TypeError, "Wrong number or type of arguments"),
]


@pytest.mark.parametrize("build, error, text", XCCY_BAD)
def test_xccy_bad_input(m, build, error, text):
    base, term = usd_fixed(m), cny_floating(m)
    if error is None:
        assert build(m, base, term).NPV(True) == build(m, base, term).NPV(True)
        return
    with pytest.raises(error, match=text):
        build(m, base, term)


def test_signatures_show_in_help():
    for cls, words in ((kez.MBasisSwap, ["payReceive", "basePastFixingDates"]),
                       (kez.MCurrencySwapLeg, ["conventionName", "collateralCurve", "principalExchange"]),
                       (kez.MXCurrencySwap, ["maturityFxRate", "fxForwardPointsCurve"])):
        doc = cls.__init__.__doc__
        assert all(w in doc for w in words)
    assert "inTermCurrency=True" in kez.MXCurrencySwap.BaseLegFxRates.__doc__


# The swap's flags decide the principal exchanges; a leg built without them, and a maturity rate that
# only the tables read, are refused by name rather than silently overridden or half read.
def _usd_cny_legs(principal_exchange=(True, True)):
    cal = kez.MCalendar()
    usd = kez.MYieldCurve("2026-03-11", '["2026-06-11","2031-03-11"]', "[0.04,0.042]", 366, 1, 2)
    cny = kez.MYieldCurve("2026-03-11", '["2026-06-11","2031-03-11"]', "[0.018,0.02]", 366, 1, 2)
    base = kez.MCurrencySwapLeg(0.04, "SOFR", usd.getHandler(), cal.getHandler(), -1, principal_exchange[0])
    term = kez.MCurrencySwapLeg(0.02, "SHIBOR3M", cny.getHandler(), cal.getHandler(), -1, principal_exchange[1])
    return base, term, (usd, cny, cal)


def _swap(legs, initial, final, maturity_fx=0.0):
    return kez.MXCurrencySwap("2026-03-11", "2026-03-13", "2031-03-13", 1e6, legs[0], legs[1], 1, 7.1, initial,
                              final, maturity_fx)


@pytest.mark.parametrize("flags,initial,final,refused", [
    ((False, True), True, True, "baseLeg"),
    ((True, False), False, True, "termLeg"),
    ((False, False), True, False, "baseLeg"),
    ((False, False), False, False, None),
    ((True, True), True, True, None),
])
def test_xccy_refuses_a_leg_built_without_principal_exchange(flags, initial, final, refused):
    legs = _usd_cny_legs(flags)
    if refused:
        with pytest.raises(ValueError, match=refused + ".*principalExchange"):
            _swap(legs, initial, final)
    else:
        assert math.isfinite(_swap(legs, initial, final).NPV(True))


@pytest.mark.parametrize("maturity_fx,refused", [(0.0, False), (7.1, False), (7.3, True), (-1.0, True),
                                                 (float("nan"), True)])
def test_xccy_maturity_fx_rate_other_than_fx_rate_is_refused(maturity_fx, refused):
    legs = _usd_cny_legs()
    if refused:
        with pytest.raises(ValueError, match="maturityFxRate"):
            _swap(legs, True, True, maturity_fx)
    else:
        swap = _swap(legs, True, True, maturity_fx)
        assert swap.NPV(True) == _swap(legs, True, True).NPV(True)
        # the base leg's PV column, converted at the rates it lists, is its NPV in the term currency
        pvs, rates = json.loads(swap.BaseLegPVs(False)), json.loads(swap.BaseLegFxRates(True))
        assert sum(p * r for p, r in zip(pvs, rates)) == pytest.approx(swap.BaseLegNPV(True), rel=1e-9)
