"""The Python metric-adapter classes of rate and financing positions (MVanillaSwapAdapter, MRepoAdapter, ...):
constructor defaults and substitutions, the messages of missing, disposed and mistyped arguments, the strict
and lenient curve setters, the returned texts, and that dropping what an adapter was given never leaves it
dangling. Figures against the core adapters are in tests/crosscheck/test_rate_facades_against_core_adapters.py."""
import gc
import re
import json

import pytest

import kez

REF = "2025-01-15"
TENORS = ["3M", "6M", "1Y", "2Y", "5Y", "10Y", "30Y"]


def flat(rate=0.025, calendar=None):
    calendar = calendar or kez.MCalendar("", "SWA", "[]")
    return kez.MYieldCurve(REF, json.dumps(TENORS), json.dumps([rate] * 7), 2, calendar, 0, "")


def vanilla_swap(rate=0.025, coupon=0.01):
    calendar = kez.MCalendar("", "SWA", "[]")
    curve = flat(rate, calendar)
    c, e = calendar.getHandler(), curve.getHandler()
    return kez.MVanillaSwap(REF, REF, "2030-01-15", REF, -1, 1e6, coupon, 0.0, c, e, 1, 0, 2, 1, 0, 2, 2, 0, 0,
                            2, 0, 0, 2, "6M", 0, e, e, c, True, 0, 1, "", "", 3, 0.0, 0, "", 0, 3, 0.0, 0, "", 0,
                            "", "", "", "", "", "", False, False, True, True, True, False, False, True, True, True,
                            0, 0, False, 366, False, 366, 0)


def two_year_bond():
    return kez.MBond("2025/01/06", "2027/01/06", 1, 0.03, 3, "2025/01/06", 100.0, 1)


def repo_product(bond=True):
    return kez.MRepurchaseProduct("2025/01/16", "2025/01/06", "2025/02/05", 0.018, 0.03, 1, 1e7, 0, 0.0,
                                  two_year_bond() if bond else None, 101.25, 1, kez.MCalendar(), 0)


def deposit(calendar=True):
    return kez.MLoanAndDepos("2025/01/06", "2025/01/06", "2025/01/06", "2027/01/06", 0.03, 1e6, False, False, 1, 4,
                             False, kez.MCalendar() if calendar else None, "[]")


def xccy_swap():
    calendar = kez.MCalendar("", "CNY", "[]")
    cny = kez.MYieldCurve(REF, '["1Y","5Y","10Y"]', "[0.02,0.02,0.02]", 2, calendar, 1, "")
    usd = kez.MYieldCurve(REF, '["1Y","5Y","10Y"]', "[0.04,0.04,0.04]", 2, calendar, 1, "")
    c = calendar.getHandler()
    base = kez.MCurrencySwapLeg(0.04, "SOFR", usd.getHandler(), c, 4)
    term = kez.MCurrencySwapLeg("SHIBOR3M", cny.getHandler(), cny.getHandler(), c)
    return kez.MXCurrencySwap(REF, "2025-01-16", "2028-01-16", 1e6, base, term, 1, 7.1)


def credit_curve():
    quotes = json.dumps({f"{k}Y": 100.0 for k in range(1, 6)})
    return kez.MCreditCurve(REF, quotes, flat(0.03), 0.4, 3, 2)


# Every facade, built with its usual arguments (products built on the spot).
BUILDERS = {
    "MVanillaSwapAdapter": lambda: kez.MVanillaSwapAdapter(vanilla_swap(), "IRS1", "T1"),
    "MXCurrencySwapAdapter": lambda: kez.MXCurrencySwapAdapter(xccy_swap(), "XC1", "T2", "BOOK"),
    "MRepoAdapter": lambda: kez.MRepoAdapter(repo_product(), "R1", "T3"),
    "MLoanAndDeposAdapter": lambda: kez.MLoanAndDeposAdapter(deposit(), "L1", "T4", "BOOK"),
    "MBasisSwapAdapter": lambda: kez.MBasisSwapAdapter(REF, "2025-01-17", "2027-01-17", 1e6, 0.0, 0.001, "B1", "T5"),
    "MFRAAdapter": lambda: kez.MFRAAdapter(REF, "2025-04-15", "2025-07-15", 1e6, 0.025, "F1", "T6"),
    "MDiroDiscountAdapter": lambda: kez.MDiroDiscountAdapter(REF, REF, "2025-07-15", 1e6, "D1", "T7"),
    "MDiroRepoAdapter": lambda: kez.MDiroRepoAdapter(REF, REF, "2025-02-15", 1e6, 0.02, "2025-07-15", 1.1e6, "DR1",
                                                     "T8"),
    "MBondLendingAdapter": lambda: kez.MBondLendingAdapter("2024-01-15", REF, "2025-07-15", "2029-01-15", 0.03, 1,
                                                           1e6, 0.005, 101.0, "BL1", "T9"),
    "MCommodityLendingAdapter": lambda: kez.MCommodityLendingAdapter("AG", REF, REF, "2025-07-15", 100.0, 0.01,
                                                                     5000.0, "CL1", "T10"),
}

PRODUCT_TYPES = {
    "MVanillaSwapAdapter": kez.ProductType_IRS, "MXCurrencySwapAdapter": kez.ProductType_XCCY_IRS,
    "MRepoAdapter": kez.ProductType_REPO, "MLoanAndDeposAdapter": kez.ProductType_DEPOSIT_LOAN,
    "MBasisSwapAdapter": kez.ProductType_BASIS_SWAP, "MFRAAdapter": kez.ProductType_FRA,
    "MDiroDiscountAdapter": kez.ProductType_DIRO_DISCOUNT, "MDiroRepoAdapter": kez.ProductType_DIRO_REPO,
    "MBondLendingAdapter": kez.ProductType_BOND_LENDING, "MCommodityLendingAdapter": kez.ProductType_COMMODITY_LENDING,
}

# Strict curve setters by facade; lenient ones (the basis swap's) apart.
STRICT = [
    ("MVanillaSwapAdapter", "SetPreviousCurve"), ("MVanillaSwapAdapter", "setValuationCurve"),
    ("MRepoAdapter", "SetRepoCurve"), ("MRepoAdapter", "SetCollateralCurve"), ("MRepoAdapter", "setValuationCurve"),
    ("MLoanAndDeposAdapter", "SetPreviousCurve"), ("MLoanAndDeposAdapter", "setValuationCurve"),
    ("MFRAAdapter", "SetPreviousCurve"), ("MFRAAdapter", "setValuationCurve"),
    ("MDiroDiscountAdapter", "SetPreviousCurve"), ("MDiroDiscountAdapter", "setValuationCurve"),
    ("MDiroRepoAdapter", "SetPreviousCurve"), ("MDiroRepoAdapter", "setDiscountCurve"),
    ("MDiroRepoAdapter", "setDiroCurve"),
    ("MBondLendingAdapter", "SetPreviousCurve"), ("MBondLendingAdapter", "setDiscountCurve"),
    ("MBondLendingAdapter", "setValuationCurve"),
    ("MCommodityLendingAdapter", "SetPreviousCurve"), ("MCommodityLendingAdapter", "setDiscountCurve"),
]
LENIENT = [("MBasisSwapAdapter", m) for m in ("SetPreviousCurve", "setBaseLegDiscountCurve",
                                               "setBaseLegEstimationCurve", "setTermLegDiscountCurve",
                                               "setTermLegEstimationCurve")]
DISPOSED = "MYieldCurve::getHandler() returned null pointer. The curve object may have been disposed or destroyed."


def records(adapter):
    """Every metric list as comparable tuples."""
    out = []
    for method in ("calculateValuationMetrics", "calculateRiskMetrics", "calculateAttributionMetrics",
                   "calculateCarryMetrics"):
        out.extend((method, r.metric_, r.value, r.currency, r.bucket_spec.toId(), r.provenance)
                   for r in getattr(adapter, method)())
    return out


def same(a, b):
    """Record lists equal, NaN equal to NaN."""
    assert len(a) == len(b)
    for x, y in zip(a, b):
        assert x[:2] == y[:2] and x[3:] == y[3:]
        assert x[2] == y[2] or (x[2] != x[2] and y[2] != y[2])


# ---------------------------------------------------------------- common forwarders

@pytest.mark.parametrize("name", sorted(BUILDERS))
def test_ids_product_type_and_returned_texts(name):
    adapter = BUILDERS[name]()
    assert type(adapter).__name__ == name
    assert adapter.getProductType() == PRODUCT_TYPES[name]
    # Two texts in a row: the second call replaces the first buffer, each comes back whole.
    first, second = adapter.getInstrumentId(), adapter.getTradeId()
    assert (first, second) == (adapter.getInstrumentId(), adapter.getTradeId())
    assert first and second.startswith("T")
    assert adapter.getPortfolioKey() == ("BOOK" if name in ("MXCurrencySwapAdapter", "MLoanAndDeposAdapter") else "")
    assert isinstance(adapter.getNotional(), float)
    assert isinstance(adapter.getCurrency(), str) and isinstance(adapter.getMaturityDate(), str)
    # Each facade owns its core adapter: two over the same terms differ.
    assert adapter.getHandler() is not None and int(adapter.getHandler()) != int(BUILDERS[name]().getHandler())
    legs = adapter.calculateCashflows()
    assert all(isinstance(flow, kez.CashFlow) for leg in legs for flow in leg)
    # Only the forwarders the class lists reach Python.
    assert not hasattr(adapter, "setPortfolioKey") and not hasattr(adapter, "getIUnifiedRepricingHandler")
    assert hasattr(adapter, "calculateKRDMetrics") == (name in ("MVanillaSwapAdapter", "MRepoAdapter"))
    assert hasattr(adapter, "calculateCreditRiskMetrics") == (name not in ("MVanillaSwapAdapter", "MRepoAdapter"))


def test_missing_identifiers_read_empty():
    adapter = kez.MVanillaSwapAdapter(vanilla_swap(), None, None)
    assert (adapter.getInstrumentId(), adapter.getTradeId(), adapter.getPortfolioKey()) == ("", "", "")


# ---------------------------------------------------------------- products: messages and ownership

@pytest.mark.parametrize("build, text", [
    (lambda: kez.MVanillaSwapAdapter(None), "VanillaSwap pointer is null"),
    (lambda: kez.MXCurrencySwapAdapter(None), "XCurrencySwap pointer is null"),
    (lambda: kez.MRepoAdapter(None), "MRepurchaseProduct pointer is null"),
    (lambda: kez.MRepoAdapter(repo_product(bond=False)), "MRepurchaseProduct::getHandler() returned null pointer"),
    (lambda: kez.MLoanAndDeposAdapter(None), "MLoanAndDepos pointer is null"),
    (lambda: kez.MLoanAndDeposAdapter(deposit(calendar=False)), "MLoanAndDepos::getHandler() returned null pointer"),
])
def test_missing_or_empty_products_raise_value_error(build, text):
    with pytest.raises(ValueError) as error:
        build()
    assert str(error.value) == text


@pytest.mark.parametrize("build, name", [
    (lambda: kez.MVanillaSwapAdapter(vanilla_swap(), "", "", "extra"), "new_MVanillaSwapAdapter"),
    (lambda: kez.MRepoAdapter(deposit()), "new_MRepoAdapter"),
    (lambda: kez.MLoanAndDeposAdapter(repo_product()), "new_MLoanAndDeposAdapter"),
    (lambda: kez.MVanillaSwapAdapter(vanilla_swap(), 1), "new_MVanillaSwapAdapter"),
    (lambda: kez.MFRAAdapter(REF, REF, "2025-07-15", 1e6, 0.02, "", "", "", "CNY", "", "", kez.MYieldCurve()),
     "new_MFRAAdapter"),
])
def test_wrong_classes_raise_type_error(build, name):
    with pytest.raises(TypeError, match=r"Wrong number or type of arguments for overloaded function '%s'" % name):
        build()


def test_handles_of_other_classes_are_refused():
    # The handle overloads take any pointer object; what is not a live handle of the right class raises.
    for wrong in (flat().getHandler(), kez.MCalendar(), xccy_swap().getHandler()):
        with pytest.raises(Exception, match="VanillaSwap"):
            kez.MVanillaSwapAdapter(wrong)
    for wrong in (flat().getHandler(), kez.MCalendar(), vanilla_swap().getHandler()):
        with pytest.raises(ValueError, match="not a live XCurrencySwap handle"):
            kez.MXCurrencySwapAdapter(wrong)


@pytest.mark.parametrize("name", ["MVanillaSwapAdapter", "MXCurrencySwapAdapter", "MRepoAdapter",
                                  "MLoanAndDeposAdapter"])
def test_dropped_products_stay_with_the_adapter(name):
    products = {"MVanillaSwapAdapter": vanilla_swap, "MXCurrencySwapAdapter": xccy_swap,
                "MRepoAdapter": repo_product, "MLoanAndDeposAdapter": deposit}
    product = products[name]()
    adapter = getattr(kez, name)(product)
    kept = getattr(kez, name)(products[name]())
    del product
    gc.collect()
    curve = flat()
    for a in (adapter, kept):
        if hasattr(a, "setValuationCurve"):
            a.setValuationCurve(curve)
    same(records(adapter), records(kept))
    assert adapter.getMaturityDate() == kept.getMaturityDate()


def test_swap_handles_are_shared_and_xccy_handles_copied():
    swap = vanilla_swap()
    by_handle = kez.MVanillaSwapAdapter(swap.getHandler(), "A")
    by_object = kez.MVanillaSwapAdapter(swap, "A")
    del swap
    gc.collect()
    same(records(by_handle), records(by_object))
    xccy = xccy_swap()
    copied = kez.MXCurrencySwapAdapter(xccy.getHandler())
    del xccy
    gc.collect()
    same(records(copied), records(kez.MXCurrencySwapAdapter(xccy_swap())))


# ---------------------------------------------------------------- curve setters

@pytest.mark.parametrize("name, method", STRICT)
def test_strict_setters_refuse_none_disposed_and_other_classes(name, method):
    adapter = BUILDERS[name]()
    setter = getattr(adapter, method)
    with pytest.raises(ValueError) as error:
        setter(None)
    assert str(error.value) == "MYieldCurve pointer is null"
    curve = flat()
    curve.Dispose()
    with pytest.raises(ValueError) as error:
        setter(curve)
    assert str(error.value) == DISPOSED
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function '%s_%s'"
                       % (name, method)):
        setter(credit_curve())
    # A curve dropped right after the call leaves the adapter whole.
    setter(flat())
    gc.collect()
    records(adapter)


@pytest.mark.parametrize("name, method", LENIENT)
def test_lenient_setters_ignore_none(name, method):
    adapter = BUILDERS[name]()
    before = records(adapter)
    getattr(adapter, method)(None)
    same(records(adapter), before)
    disposed = flat()
    disposed.Dispose()
    getattr(adapter, method)(disposed)  # an MYieldCurve without a curve passes the null curve on
    with pytest.raises(TypeError, match="'%s_%s'" % (name, method)):
        getattr(adapter, method)(credit_curve())


def test_previous_curves_kept_by_reference_outlive_their_objects():
    # The loan, FRA, diro and lending adapters' cores keep the previous curve's address: the facade keeps
    # the curve alive, so the P&L figures after dropping the curve object equal those with it held.
    for name in ("MLoanAndDeposAdapter", "MFRAAdapter", "MDiroDiscountAdapter", "MDiroRepoAdapter",
                 "MBondLendingAdapter", "MCommodityLendingAdapter", "MBasisSwapAdapter"):
        dropped, held = BUILDERS[name](), BUILDERS[name]()
        today = flat(0.025)
        curve_setters = [m for n, m in STRICT + LENIENT if n == name and m != "SetPreviousCurve"]
        for adapter in (dropped, held):
            for method in curve_setters:
                getattr(adapter, method)(today)
        keep = flat(0.02)
        dropped.SetPreviousCurve(flat(0.02))
        held.SetPreviousCurve(keep)
        gc.collect()
        same(records(dropped), records(held))


def test_vanilla_valuation_curve_checks_and_changes_nothing():
    adapter = BUILDERS["MVanillaSwapAdapter"]()
    before = records(adapter)
    adapter.setValuationCurve(flat(0.09))
    same(records(adapter), before)


# ---------------------------------------------------------------- swap extras

def test_vanilla_credit_methods():
    adapter = BUILDERS["MVanillaSwapAdapter"]()
    assert adapter.calculateCVA(None, 0.4) == 0.0
    with pytest.raises(ValueError) as error:
        adapter.SetCreditCurve(None)
    assert str(error.value) == "MCreditCurve pointer is null"
    credit = credit_curve()
    core = kez.VanillaSwapAdapter(vanilla_swap())
    def outcome(f):
        try:
            return f()
        except RuntimeError as e:
            return str(e)
    # Without a calculator of their own both simulate with the default one (here a scenario's long
    # rate fails the Act/360 factor check): the same figure or the same error, never a silent 0.
    assert outcome(lambda: adapter.calculateCVA(credit, 0.4)) == outcome(lambda: core.calculateCVA(credit, 0.4))
    assert adapter.calculateCVAWithPDLGD(0.02, 0.6) == core.calculateCVAWithPDLGD(0.02, 0.6)
    adapter.SetCreditCurve(credit)
    adapter.SetRecoveryRate(0.3)
    del credit
    gc.collect()
    adapter.calculateRiskMetrics()


def test_pfe_calculators_are_shared():
    adapter = BUILDERS["MVanillaSwapAdapter"]()
    adapter.setPFECalculator(None)
    adapter.setPFECalculator(kez.SwapPFECalculator())
    gc.collect()
    var = [r for r in adapter.calculateRiskMetrics() if r.metric_ == kez.Metric_VAR]
    assert var and all(r.value > 0 and r.provenance == kez.MetricProvenance_NORMAL for r in var)
    xccy = BUILDERS["MXCurrencySwapAdapter"]()
    xccy.setPFECalculator(None)
    xccy.setPFECalculator(kez.XCCYPFECalculator())
    gc.collect()
    xccy.calculateRiskMetrics()
    with pytest.raises(TypeError):
        adapter.setPFECalculator(kez.XCCYPFECalculator())


def test_xccy_currency_switch_and_maturity():
    adapter = BUILDERS["MXCurrencySwapAdapter"]()
    core = kez.XCurrencySwapAdapter(xccy_swap())
    assert adapter.getMaturityDate() == core.getMaturityDate()
    assert adapter.getMaturityDate()[:8] == "2028-01-"
    assert (adapter.getCurrency(), adapter.getNotional()) == (core.getCurrency(), core.getNotional())
    adapter.setResultTermCurrency(False)
    core.setResultTermCurrency(False)
    assert adapter.getCurrency() == core.getCurrency()
    with pytest.raises(ValueError, match="MCreditCurve pointer is null"):
        adapter.SetCreditCurve(None)
    adapter.SetCreditCurve(credit_curve())
    adapter.SetRecoveryRate(0.25)
    adapter.calculateCreditRiskMetrics()


# ---------------------------------------------------------------- built products: defaults and substitutions

def basis(**kw):
    args = dict(currency="CNY", dayCount="Act365Fixed", base="Quarterly", term="Quarterly", calendar=None)
    args.update(kw)
    return kez.MBasisSwapAdapter(REF, "2025-01-17", "2027-01-17", 1e6, 0.0, 0.001, "B", "T", "", args["currency"],
                                 args["dayCount"], args["base"], args["term"], args["calendar"])


def priced(adapter, *setters):
    curve = flat(0.025)
    for method in setters:
        getattr(adapter, method)(curve)
    return records(adapter)


BASIS_CURVES = ("setBaseLegEstimationCurve", "setBaseLegDiscountCurve", "setTermLegEstimationCurve",
                "setTermLegDiscountCurve")


@pytest.mark.parametrize("kw, same_as", [
    (dict(currency=None), dict()),
    (dict(dayCount=None), dict()),
    (dict(base=None, term=""), dict()),
    (dict(calendar=kez.MCalendar()), dict()),
])
def test_basis_swap_defaults(kw, same_as):
    assert basis(**kw).getCurrency() == "CNY"
    same(priced(basis(**kw), *BASIS_CURVES), priced(basis(**same_as), *BASIS_CURVES))


# The empty and the blank day-count text name no convention: refused as every route refuses them
# (they used to price as Act365Fixed).
@pytest.mark.parametrize("text", ["", " \t", "NL/360"])
def test_basis_swap_day_count_text_naming_no_rule_is_refused(text):
    with pytest.raises(ValueError, match=r"^MBasisSwapAdapter: dayCount '%s' is not a day count" % re.escape(text)):
        basis(dayCount=text)


def test_basis_swap_choices_and_refusals():
    assert basis(currency="").getCurrency() == "CNY"
    assert basis(currency="USD").getCurrency() == "USD"
    pv = lambda a: [r[2] for r in priced(a, *BASIS_CURVES) if r[1] == kez.Metric_PV][0]
    assert pv(basis(dayCount="Act360")) != pv(basis())
    assert pv(basis(base="Semiannual")) != pv(basis())
    empty = kez.MCalendar()
    empty.Dispose()
    with pytest.raises(RuntimeError, match="MCalendar::getHandler: m_ruvCal is null"):
        basis(calendar=empty)
    with pytest.raises(RuntimeError, match="invalid Frequency"):
        basis(base="Fortnightly-ish")
    with pytest.raises(Exception, match="one date schedule"):
        kez.MBasisSwapAdapter(REF, "2025-01-17", "2025-01-17", 1e6, 0.0, 0.0)
    # The calendar is shared: dropping its object leaves the swap whole.
    cal = kez.MCalendar("", "CNY", '["2025/04/17"]')
    adapter = basis(calendar=cal)
    before = priced(adapter, *BASIS_CURVES)
    del cal
    gc.collect()
    same(records(adapter), before)


def fra(day_count="Act365Fixed", tenor="3M", currency="CNY", start="2025-04-15", end="2025-07-15"):
    return kez.MFRAAdapter(REF, start, end, 1e6, 0.025, "F", "T", "", currency, day_count, tenor)


def fra_pv(adapter):
    return [r[2] for r in priced(adapter, "setValuationCurve") if r[1] == kez.Metric_PV][0]


# The text is read through the day-count table, so each spelling prices as the table's convention.
@pytest.mark.parametrize("day_count, like", [
    ("act360", "Act360"), ("ACT360", "Act360"), ("ACT/360", "Act360"), ("Actual/360", "Act360"),
    ("  a360 ", "Act360"), ("30/360", "ThirtyE360ISDA"), ("ACT/365F", "Act365Fixed"), (None, "Act365Fixed"),
])
def test_fra_day_count_choice(day_count, like):
    assert fra_pv(fra(day_count)) == fra_pv(fra(like))


@pytest.mark.parametrize("day_count", ["Thirty360 or Act360", "bogus", "Act/361", "None"])
def test_fra_day_count_unknown_text_is_refused(day_count):
    with pytest.raises(ValueError, match=r"dayCount '%s'" % re.escape(day_count)):
        fra(day_count)


def test_fra_defaults():
    assert fra_pv(fra("Act360")) != fra_pv(fra("Act365Fixed"))
    assert fra(currency=None).getCurrency() == "CNY" and fra(currency="").getCurrency() == "CNY"
    same(priced(fra(tenor=""), "setValuationCurve"), priced(fra(tenor="3M"), "setValuationCurve"))
    same(priced(fra(tenor=None), "setValuationCurve"), priced(fra(tenor="3M"), "setValuationCurve"))
    # Dates far from one to four months still build: the label is fixed, the dates are the arguments'.
    assert fra(start="2026-01-15", end="2027-01-15").getMaturityDate() != fra().getMaturityDate()
    assert kez.MFRAAdapter(REF, "2025-04-15", "2025-07-15", -1e6, 0.025).getNotional() == 1e6
    with pytest.raises(Exception):
        fra(tenor="3Q")


def diro(start):
    return kez.MDiroDiscountAdapter(REF, start, "2025-07-15", 1e6)


def test_diro_discount_start_date():
    same(priced(diro(None), "setValuationCurve"), priced(diro(REF), "setValuationCurve"))
    assert diro(None).getCurrency() == "CNY"
    assert kez.MDiroDiscountAdapter(REF, REF, "2025-07-15", 1e6, "", "", "", "").getCurrency() == "CNY"
    assert diro(REF).getMaturityDate() == "2025-07-15"
    # An empty start date is the null date, as the core adapter reads it (not the valuation date).
    core = kez.DiroDiscountAdapter(REF, "", "2025-07-15", 1e6)
    core.setValuationCurve(flat(0.025))
    same(priced(diro(""), "setValuationCurve"), records(core))
    with pytest.raises(RuntimeError, match="Invalid date format"):
        diro("garbage")


def diro_repo(maturity="2025-07-15", face=1.1e6, direction="Repo", currency="CNY"):
    return kez.MDiroRepoAdapter(REF, REF, "2025-02-15", 1e6, 0.02, maturity, face, "DR", "T", "", currency,
                                direction)


DIRO_REPO_CURVES = ("setDiscountCurve", "setDiroCurve")


@pytest.mark.parametrize("kw, like", [
    (dict(maturity=None, face=0.0), dict(maturity="2025-02-15", face=1e6)),
    (dict(face=float("nan")), dict(face=1e6)),
    (dict(face=-5.0), dict(face=1e6)),
    (dict(direction=""), dict()),
    (dict(direction=None), dict()),
    (dict(currency=None), dict()),
    (dict(currency=""), dict()),
])
def test_diro_repo_substitutions(kw, like):
    same(priced(diro_repo(**kw), *DIRO_REPO_CURVES), priced(diro_repo(**like), *DIRO_REPO_CURVES))


def test_diro_repo_reverse_repo_reverses_the_position():
    pv = lambda a: [r[2] for r in priced(a, *DIRO_REPO_CURVES) if r[1] == kez.Metric_PV][0]
    assert pv(diro_repo(direction="ReverseRepo")) == pytest.approx(-pv(diro_repo()), rel=1e-12)


def lending(issue="2024-01-15", maturity="2029-01-15", coupon=0.03, frequency=1, price=101.0, currency="CNY"):
    return kez.MBondLendingAdapter(issue, REF, "2025-07-15", maturity, coupon, frequency, 1e6, 0.005, price, "BL",
                                   "T", "", currency)


LENDING_CURVES = ("setDiscountCurve", "setValuationCurve")


@pytest.mark.parametrize("kw, like", [
    (dict(issue=""), dict(issue="2025-01-17")),
    (dict(issue=None), dict(issue="2025-01-17")),
    (dict(coupon=0.0), dict(coupon=0.03)),
    (dict(coupon=float("nan")), dict(coupon=0.03)),
    (dict(frequency=0), dict(frequency=2)),
    (dict(price=-1.0), dict(price=100.0)),
    (dict(currency=None), dict()),
    (dict(currency=""), dict()),
])
def test_bond_lending_substitutions(kw, like):
    same(priced(lending(**kw), *LENDING_CURVES), priced(lending(**like), *LENDING_CURVES))


def test_bond_lending_empty_maturity_is_the_issue_date():
    same(priced(lending(maturity=""), *LENDING_CURVES), priced(lending(maturity="2024-01-15"), *LENDING_CURVES))
    same(priced(lending(maturity=None), *LENDING_CURVES), priced(lending(maturity="2024-01-15"), *LENDING_CURVES))
    with pytest.raises(Exception):
        lending(issue="not a date")


def commodity(name="AG", trade=REF, price=5000.0, currency="CNY"):
    return kez.MCommodityLendingAdapter(name, trade, REF, "2025-07-15", 100.0, 0.01, price, "CL", "T", "", currency)


def test_commodity_lending_defaults_and_price_setter():
    assert commodity(currency=None).getCurrency() == "CNY" and commodity(currency="").getCurrency() == "CNY"
    assert commodity().getNotional() == 100.0 and commodity().getMaturityDate() == "2025-07-15"
    # No stand-in price: a price that is not a finite number above 0 is refused naming the argument.
    for bad in (0.0, -3.0, float("nan"), float("inf")):
        with pytest.raises(ValueError, match="unitPrice"):
            commodity(price=bad)
    same(priced(commodity(trade=None), "setDiscountCurve"), priced(commodity(), "setDiscountCurve"))
    with pytest.raises(Exception):
        commodity(trade="2025-13-45")
    adapter = commodity()
    before = priced(adapter, "setDiscountCurve")
    for refused in (0.0, -3.0, float("nan")):
        with pytest.raises(ValueError, match="price must be a finite number above 0"):
            adapter.setCommodityPrice(refused)
        same(records(adapter), before)
    adapter.setCommodityPrice(6000.0)
    same(records(adapter), priced(commodity(price=6000.0), "setDiscountCurve"))
    # An empty commodity lends "AU"; the code names the risk factor of the records.
    named = lambda a: {r.risk_factor_id for m in ("calculateValuationMetrics", "calculateRiskMetrics")
                       for r in getattr(a, m)()}
    assert named(commodity(name="")) == named(commodity(name="AU")) == named(commodity(name=None))


def test_loan_currency():
    assert kez.MLoanAndDeposAdapter(deposit(), "", "", "", None).getCurrency() == "CNY"
    assert kez.MLoanAndDeposAdapter(deposit(), "", "", "", "").getCurrency() == "CNY"
    assert kez.MLoanAndDeposAdapter(deposit(), "", "", "", "USD").getCurrency() == "USD"


def test_repo_and_vanilla_report_no_portfolio_key():
    assert BUILDERS["MRepoAdapter"]().getPortfolioKey() == ""
    assert BUILDERS["MVanillaSwapAdapter"]().getPortfolioKey() == ""
    repo = BUILDERS["MRepoAdapter"]()
    repo.SetPreviousRepoRate(0.017)
    with pytest.raises(ValueError, match="MYieldCurve pointer is null"):
        repo.SetRepoCurve(None)


def test_docstrings_name_codes_and_units():
    for name in BUILDERS:
        doc = getattr(kez, name).__doc__
        assert "ProductType_" in doc and name in doc
    assert "basis points" in kez.MVanillaSwapAdapter.__doc__ or "1bp" in kez.MVanillaSwapAdapter.__doc__
