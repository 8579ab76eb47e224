"""The metric-adapter facades of total-return swaps, bonds, bond forwards, bond futures, CDS and
credit-linked notes: constructor defaults and substitutions, the refusals and their texts, the three
curve-setter rules (strict, lenient, and the swap and credit rule), the returned texts, and that
dropping a product or curve object never leaves a facade without it."""
import gc
import json
import math

import pytest

import kez
from rates_market import flat_curve

REF = "2025-01-02"
N = 1e7
NULL_HANDLE = "{}::getHandler() returned null pointer. The curve object may have been disposed or destroyed."


# ---------------------------------------------------------------- products and curves

def trs():
    swap = kez.MTotalReturnSwap("2025/01/02", "2025/07/02", 1e6, None, 100.0, None, 0.001, 1, "1M", None, 0)
    swap.setCurrentPrice(102.0)
    return swap


def bond_trs():
    return kez.MBondTRS("240001.IB", 1e8, None, "2025/01/02", "2026/07/02", 99.0, 1.0, 0.03, 2, "2024/07/02", 1,
                        0.02, 1, None)


def cds():
    return kez.MCreditDefaultSwap(N, "2025/01/02", "2028/12/20", "2025/01/02", 0.01, 0.4, None)


def fixed_bond():
    return kez.MFixedRateBond(kez.MCalendar(), "2025/01/02", "2030/01/02", 1, 0.035, 1)


def chn_bond():
    return kez.MBond("2025/01/02", "2030/01/02", 1, 0.03, 3, "2025/01/02", 100.0, 1)


def callable_bond():
    return kez.MCallableBond("2025/01/02", fixed_bond(), 1, '["2027/01/02","2028/01/02","2029/01/02"]',
                             "[100,100,100]", flat_curve(0.03, REF), '["2026/01/02","2030/01/02"]', "[0.01,0.01]")


def future():
    cal = kez.MCalendar()
    f = kez.MBondFuture(cal, "2025/03/17", "10Y", "2025/06/01", 0.03, 1, 1, 1e6)
    bonds = [kez.MFixedRateBond(cal, "2025/03/17", "2034/11/15", 1, 0.025, 1),
             kez.MFixedRateBond(cal, "2025/03/17", "2035/02/15", 1, 0.031, 1)]
    f.SetDeliverableBonds(",".join(str(int(b.getHandler())) for b in bonds))
    return f


def forward(**kw):
    args = dict(issue="2025/01/02", maturity="2030/01/02", coupon=0.03, frequency=1, price=100.0,
                fwd="2025/07/02", notional=N, ids=("F1", "T1", "BOOK"), currency="CNY", day_counter="Act365Fixed",
                calendar=None)
    args.update(kw)
    return kez.MBondForwardAdapter(args["issue"], args["maturity"], args["coupon"], args["frequency"], args["price"],
                                   args["fwd"], args["notional"], *args["ids"], args["currency"],
                                   args["day_counter"], args["calendar"])


def yield_curve(rate=0.03):
    return flat_curve(rate, REF)


def bond_curve(rate=0.03):
    return kez.MBondCurve(REF, 1, 2, kez.MCalendar(), 1, '["1Y","2Y","5Y","10Y","30Y"]', json.dumps([rate] * 5),
                          "", "")


def credit_curve(curve, spread_bp=120.0):
    return kez.MCreditCurve(REF, json.dumps({"1Y": spread_bp, "3Y": spread_bp, "5Y": spread_bp}), curve, 0.4, 3, 2)


def empty(cls):
    """A curve object holding no curve."""
    if cls is kez.MCreditCurve:
        return kez.MCreditCurve(kez.CreditCurveSharedPtr())
    if cls is kez.MBondSpreadCurve:
        return kez.MBondSpreadCurve(kez.BondSpreadCurveSharedPtr())
    return cls(kez.YieldCurveSharedPtr())


def by_metric(records):
    out = {}
    for r in records:
        out.setdefault(r.metric_, r.value)
    return out


def pv(records):
    return by_metric(records)[kez.Metric_PV]


# The facade kinds, built over a fresh product with only the product given.
BARE = {
    "MTRSAdapter": lambda: kez.MTRSAdapter(trs()),
    "MBondTRSAdapter": lambda: kez.MBondTRSAdapter(bond_trs()),
    "MBondAdapter": lambda: kez.MBondAdapter(fixed_bond()),
    "MBondAdapter(MBond)": lambda: kez.MBondAdapter(chn_bond()),
    "MBondAdapter(MCallableBond)": lambda: kez.MBondAdapter(callable_bond()),
    "MBondFutureAdapter": lambda: kez.MBondFutureAdapter(future()),
    "MCdsAdapter": lambda: kez.MCdsAdapter(cds()),
    "MClnAdapter": lambda: kez.MClnAdapter(fixed_bond(), cds()),
}


# ---------------------------------------------------------------- construction

@pytest.mark.parametrize("name, product_type", [
    ("MTRSAdapter", kez.ProductType_TRS),
    ("MBondTRSAdapter", kez.ProductType_BOND_TRS),
    ("MBondAdapter", kez.ProductType_FRN),
    ("MBondAdapter(MBond)", 1),
    ("MBondAdapter(MCallableBond)", 1),
    ("MBondFutureAdapter", 2),
    ("MCdsAdapter", kez.ProductType_CDS),
    ("MClnAdapter", None),
])
def test_built_from_the_product_alone(name, product_type):
    adapter = BARE[name]()
    if name == "MBondFutureAdapter":
        # Without an instrument id the core adapter stands in the contract code; its trade fields
        # give the key.
        assert adapter.getInstrumentId() == kez.BondFutureAdapter(future()).getInstrumentId() != ""
        assert adapter.getTradeId() == ""
    else:
        assert (adapter.getInstrumentId(), adapter.getTradeId(), adapter.getPortfolioKey()) == ("", "", "")
    if product_type is not None:
        assert adapter.getProductType() == product_type


@pytest.mark.parametrize("make", [
    lambda: kez.MTRSAdapter(trs(), "I1", "T1", "P1"),
    lambda: kez.MBondTRSAdapter(bond_trs(), "I1", "T1", "P1"),
    lambda: kez.MCdsAdapter(cds(), "I1", "T1", "P1"),
    lambda: kez.MClnAdapter(fixed_bond(), cds(), "I1", "T1", "P1"),
    lambda: forward(ids=("I1", "T1", "P1")),
])
def test_identifier_texts_come_back_one_after_another(make):
    adapter = make()
    first, second = adapter.getInstrumentId(), adapter.getTradeId()
    assert (first, second, adapter.getPortfolioKey()) == ("I1", "T1", "P1")
    assert (adapter.getInstrumentId(), adapter.getTradeId()) == ("I1", "T1")


def test_bond_and_future_adapters_take_ids_and_product_type():
    a = kez.MBondAdapter(fixed_bond(), "B1", "T1", kez.ProductType_CORPORATE_CREDIT)
    assert (a.getInstrumentId(), a.getTradeId(), a.getProductType()) == ("B1", "T1", kez.ProductType_CORPORATE_CREDIT)
    assert (a.getCurrency(), a.getMaturityDate()) == ("CNY", "2030-01-02")
    f = kez.MBondFutureAdapter(future(), "T2506", "TR1", kez.ProductType_BOND_FUTURE)
    assert (f.getInstrumentId(), f.getTradeId(), f.getProductType()) == ("T2506", "TR1", kez.ProductType_BOND_FUTURE)
    assert kez.MBondAdapter(fixed_bond(), None, None).getInstrumentId() == ""


def empty_fixed_bond():
    return kez.MFixedRateBond(None, REF, "2030/01/02", 1, 0.03, 1)


@pytest.mark.parametrize("make, text", [
    (lambda: kez.MTRSAdapter(None), "MTotalReturnSwap pointer is null"),
    (lambda: kez.MBondTRSAdapter(None), "MBondTRS pointer is null"),
    (lambda: kez.MBondAdapter(None), "FixedRateBond pointer is null"),
    (lambda: kez.MBondAdapter(empty_fixed_bond()), "FixedRateBond pointer is null"),
    (lambda: kez.MBondAdapter(kez.MCallableBond("2025/01/02", fixed_bond(), 1, "[]", "[]", yield_curve(), None,
                                                None)),
     "CallableBond pointer is null"),
    (lambda: kez.MBondFutureAdapter(None), "BondFuture pointer is null"),
    (lambda: kez.MBondFutureAdapter(kez.MBondFuture(None, "2025/03/17", "10Y", "2025/06/01")),
     "BondFuture pointer is null"),
    (lambda: kez.MCdsAdapter(None), "MCreditDefaultSwap pointer is null"),
    (lambda: kez.MClnAdapter(None, cds()), "MFixedRateBond pointer is null"),
    (lambda: kez.MClnAdapter(fixed_bond(), None), "MCreditDefaultSwap pointer is null"),
    (lambda: kez.MClnAdapter(None, None), "MFixedRateBond pointer is null"),
    (lambda: kez.MClnAdapter(empty_fixed_bond(), None), "MCreditDefaultSwap pointer is null"),
    (lambda: kez.MClnAdapter(empty_fixed_bond(), cds()), "MFixedRateBond::getHandler() returned null"),
])
def test_missing_products_raise_value_error(make, text):
    with pytest.raises(ValueError) as error:
        make()
    assert str(error.value) == text


@pytest.mark.parametrize("make, function", [
    (lambda: kez.MTRSAdapter(bond_trs()), "new_MTRSAdapter"),
    (lambda: kez.MBondTRSAdapter(trs()), "new_MBondTRSAdapter"),
    (lambda: kez.MBondAdapter(yield_curve()), "new_MBondAdapter"),
    (lambda: kez.MBondFutureAdapter(fixed_bond()), "new_MBondFutureAdapter"),
    (lambda: kez.MCdsAdapter(yield_curve()), "new_MCdsAdapter"),
    (lambda: kez.MClnAdapter(cds(), fixed_bond()), "new_MClnAdapter"),
    (lambda: kez.MClnAdapter(fixed_bond(), cds().getHandler()), "new_MClnAdapter"),
    (lambda: kez.MTRSAdapter("swap"), "new_MTRSAdapter"),
])
def test_objects_of_another_class_raise_type_error(make, function):
    with pytest.raises(TypeError) as error:
        make()
    text = str(error.value)
    assert f"Wrong number or type of arguments for overloaded function '{function}'." in text
    assert "Possible C/C++ prototypes" not in text and "help(kez." in text.splitlines()[0]


def test_product_handles_are_checked_in_the_registry():
    swap, credit = trs(), cds()
    assert kez.MTRSAdapter(swap.getHandler(), "I").getInstrumentId() == "I"
    assert kez.MCdsAdapter(credit.getHandler()).getProductType() == kez.ProductType_CDS
    assert kez.MBondFutureAdapter(future().getHandler()).getProductType() == 2
    assert kez.MClnAdapter(fixed_bond().getHandler(), credit.getHandler(), "C").getInstrumentId() == "C"
    for make in (lambda: kez.MTRSAdapter(credit.getHandler()), lambda: kez.MCdsAdapter(swap.getHandler()),
                 lambda: kez.MBondFutureAdapter(swap.getHandler()),
                 lambda: kez.MClnAdapter(credit.getHandler(), credit.getHandler())):
        with pytest.raises(TypeError, match="expected a .* handle, got class kez::"):
            make()
    stale = trs()
    handle = stale.getHandler()
    del stale
    gc.collect()
    with pytest.raises(TypeError, match="not a live handle"):
        kez.MTRSAdapter(handle)
    # Each facade owns its own core adapter, whose address is no product handle.
    facade = kez.MCdsAdapter(credit)
    with pytest.raises(TypeError, match="not a live handle"):
        kez.MCdsAdapter(facade.getHandler())
    assert int(facade.getHandler()) != int(kez.MCdsAdapter(credit).getHandler())


# ---------------------------------------------------------------- the curve rules

@pytest.mark.parametrize("cls", [kez.MYieldCurve, kez.MSwapCurve, kez.MBondCurve])
@pytest.mark.parametrize("make, setter", [
    (lambda: kez.MTRSAdapter(trs()), "setDiscountCurve"),
    (lambda: kez.MTRSAdapter(trs()), "setFundingCurve"),
    (lambda: kez.MBondTRSAdapter(bond_trs()), "setDiscountCurve"),
    (lambda: kez.MCdsAdapter(cds()), "setYieldCurve"),
    (lambda: kez.MCdsAdapter(cds()), "setPrevYieldCurve"),
    (lambda: kez.MClnAdapter(fixed_bond(), cds()), "setYieldCurve"),
    (lambda: kez.MClnAdapter(fixed_bond(), cds()), "setPrevYieldCurve"),
])
def test_swap_and_credit_curve_rule(make, setter, cls):
    adapter = make()
    getattr(adapter, setter)(None)  # nothing happens
    with pytest.raises(ValueError) as error:
        getattr(adapter, setter)(empty(cls))
    assert str(error.value) == NULL_HANDLE.format(cls.__name__)


@pytest.mark.parametrize("make", [lambda: kez.MCdsAdapter(cds()), lambda: kez.MClnAdapter(fixed_bond(), cds())])
@pytest.mark.parametrize("setter", ["setCreditCurve", "setPrevCreditCurve"])
def test_credit_curve_setters(make, setter):
    adapter = make()
    getattr(adapter, setter)(None)
    with pytest.raises(ValueError) as error:
        getattr(adapter, setter)(empty(kez.MCreditCurve))
    assert str(error.value) == NULL_HANDLE.format("MCreditCurve")
    with pytest.raises(TypeError):
        getattr(adapter, setter)(yield_curve())


@pytest.mark.parametrize("setter", ["SetBenchmarkCurve", "SetSwapCurve", "SetPreviousCurve", "setValuationCurve"])
@pytest.mark.parametrize("cls", [kez.MYieldCurve, kez.MSwapCurve, kez.MBondCurve])
def test_bond_curve_setters_are_strict(setter, cls):
    adapter = kez.MBondAdapter(fixed_bond())
    with pytest.raises(ValueError) as error:
        getattr(adapter, setter)(None)
    assert str(error.value) == "MYieldCurve pointer is null"
    with pytest.raises(ValueError) as error:
        getattr(adapter, setter)(empty(cls))
    assert str(error.value) == NULL_HANDLE.format(cls.__name__)


@pytest.mark.parametrize("make, setter", [
    (lambda: kez.MTRSAdapter(trs()), "setDiscountCurve"),
    (lambda: kez.MBondAdapter(fixed_bond()), "SetBenchmarkCurve"),
    (lambda: kez.MCdsAdapter(cds()), "setYieldCurve"),
    (lambda: forward(), "setDiscountCurve"),
])
def test_a_curve_object_of_another_class_raises_type_error(make, setter):
    adapter = make()
    with pytest.raises(TypeError) as error:
        getattr(adapter, setter)(credit_curve(yield_curve()))
    text = str(error.value)
    assert f"Wrong number or type of arguments for overloaded function '{type(adapter).__name__}_{setter}'." in text
    assert "Possible C/C++ prototypes" not in text
    assert text.startswith(f"{type(adapter).__name__}.{setter}(): argument 1")


# ---------------------------------------------------------------- total-return swaps

def test_trs_metric_lists_never_raise():
    swap = trs()
    adapter, core = kez.MTRSAdapter(swap, "TRS1"), kez.TRSAdapter(swap, "TRS1")
    # A curve without a reference date or pillars: the core fails on the dates of the flows.
    for a in (adapter, core):
        a.setDiscountCurve(kez.MYieldCurve())
        a.setFundingCurve(yield_curve())
    with pytest.raises(RuntimeError, match="outside of range"):
        core.calculateCashflows()
    assert tuple(adapter.calculateCashflows()) == ()
    assert tuple(adapter.calculateCashflows(True)) == ()
    # The lists do not raise; each figure that reads the curve is there as NaN flagged ERROR_FALLBACK
    # with the failure's text, not left out as if there were nothing to report, and the figures that
    # read only the trade (no previous PV given: no daily change) are still given.
    read_only_the_trade = {
        "calculateValuationMetrics": ["QUANTITY", "AGGREGATION_WEIGHT", "MARKET_PRICE", "COST_BASIS"],
        "calculateRiskMetrics": [],
        "calculateAttributionMetrics": ["START_MARKET_VALUE", "DAILY_PNL", "PRICE_CHANGE_PNL"],
    }
    for method, given in read_only_the_trade.items():
        records = tuple(getattr(adapter, method)())
        assert [r.metric_name for r in records if r.provenance != kez.MetricProvenance_ERROR_FALLBACK] == given
        flagged = [r for r in records if r.provenance == kez.MetricProvenance_ERROR_FALLBACK]
        assert flagged, method
        for r in flagged:
            assert math.isnan(r.value), (method, r.metric_name)
            assert "outside of range" in r.provenance_detail, (method, r.provenance_detail)
    adapter.setDiscountCurve(yield_curve())
    assert len(adapter.calculateValuationMetrics()) > 0
    assert len(adapter.calculateCashflows()) > 0


def test_trs_shares_the_swap_both_ways():
    swap = trs()
    adapter = kez.MTRSAdapter(swap, "TRS1")
    curve = yield_curve()
    adapter.setDiscountCurve(curve)
    adapter.setFundingCurve(curve)
    adapter.setUnderlyingPrice(105.0)
    twin = trs()
    twin.setCurrentPrice(105.0)
    assert swap.Price(curve, curve) == twin.Price(curve, curve)
    assert by_metric(adapter.calculateValuationMetrics())[kez.Metric_MARKET_PRICE] == 105.0
    swap.setCurrentPrice(101.0)
    assert by_metric(adapter.calculateValuationMetrics())[kez.Metric_MARKET_PRICE] == 101.0


@pytest.mark.parametrize("by_handle", [False, True])
def test_trs_swap_and_curves_survive_their_objects(by_handle):
    swap = trs()
    adapter = kez.MTRSAdapter(swap.getHandler() if by_handle else swap)
    discount, funding = yield_curve(0.03), bond_curve(0.025)
    adapter.setDiscountCurve(discount)
    adapter.setFundingCurve(funding)
    before = pv(adapter.calculateValuationMetrics())
    del discount, funding, swap
    gc.collect()
    adapter.setDiscountCurve(None)  # keeps the curve
    adapter.setFundingCurve(None)
    assert pv(adapter.calculateValuationMetrics()) == before
    adapter.setDiscountCurve(yield_curve(0.05))
    assert pv(adapter.calculateValuationMetrics()) != before


def test_bond_trs_setters_act_on_the_shared_swap():
    swap = bond_trs()
    adapter = kez.MBondTRSAdapter(swap)
    curve = yield_curve()
    adapter.setDiscountCurve(curve)
    before = pv(adapter.calculateValuationMetrics())
    adapter.setFundingCurve(yield_curve(0.09))
    adapter.setFundingCurve(None)
    assert pv(adapter.calculateValuationMetrics()) == before
    full = swap.getCurrentFullPrice()
    for nothing in (None, ""):
        adapter.setValuationDate(nothing)
        assert swap.getCurrentFullPrice() == full
    adapter.setValuationDate("2025/06/30")
    assert swap.getCurrentFullPrice() != full
    adapter.setCurrentCleanPrice(101.5)
    twin = bond_trs()
    twin.setValuationDate("2025/06/30")
    twin.setCurrentCleanPrice(101.5)
    assert swap.getCurrentFullPrice() == twin.getCurrentFullPrice()
    with pytest.raises(RuntimeError):
        adapter.setValuationDate("not a date")
    moved = pv(adapter.calculateValuationMetrics())
    del swap, curve
    gc.collect()
    assert pv(adapter.calculateValuationMetrics()) == moved


# ---------------------------------------------------------------- bonds

def test_bond_adapter_outlives_its_bond_and_curve_objects():
    for make in (fixed_bond, chn_bond, callable_bond):
        bond = make()
        adapter = kez.MBondAdapter(bond, "B1")
        curve = yield_curve()
        adapter.setValuationCurve(curve)
        adapter.SetBenchmarkCurve(bond_curve())
        before = pv(adapter.calculateValuationMetrics())
        del bond, curve
        gc.collect()
        assert pv(adapter.calculateValuationMetrics()) == before, make.__name__


def test_bond_adapter_spread_and_credit_curves():
    adapter = kez.MBondAdapter(fixed_bond())
    for method, text in [("SetSpreadCurve", "MBondSpreadCurve pointer is null"),
                         ("SetCreditCurve", "MCreditCurve pointer is null")]:
        with pytest.raises(ValueError) as error:
            getattr(adapter, method)(None)
        assert str(error.value) == text
    adapter.SetCreditCurve(credit_curve(yield_curve()))
    adapter.SetSpreadCurve(kez.MBondSpreadCurve(yield_curve(), REF, bond_curve()))
    # Neither checks the curve the object holds: an empty one clears the adapter's.
    adapter.SetCreditCurve(empty(kez.MCreditCurve))
    adapter.SetSpreadCurve(empty(kez.MBondSpreadCurve))


PREV = "{}::getHandler() returned null pointer. The curve object may have been disposed or destroyed."


def test_bond_adapter_previous_market_data_refusals():
    adapter = kez.MBondAdapter(fixed_bond())
    yc, spread = yield_curve(), kez.MBondSpreadCurve(yield_curve(), REF, bond_curve())
    cases = [
        ((yc, None, 0.0), "MYieldCurve pointer is null"),
        ((empty(kez.MYieldCurve), yc), PREV.format("prevValuationCurve")),
        ((yc, empty(kez.MYieldCurve)), PREV.format("prevBenchmarkCurve")),
        ((empty(kez.MSwapCurve), empty(kez.MSwapCurve)), PREV.format("prevValuationCurve")),
        ((bond_curve(), None, 1.0, 2.0), "MBondCurve pointer is null"),
        ((empty(kez.MYieldCurve), spread), PREV.format("prevBenchmarkCurve")),
        ((yc, empty(kez.MBondSpreadCurve)), PREV.format("prevSpreadCurve")),
        ((yc, spread, empty(kez.MCreditCurve)), PREV.format("prevCreditCurve")),
        ((bond_curve(), spread, empty(kez.MCreditCurve), 1.0, 2.0), PREV.format("prevCreditCurve")),
        ((None, spread, None), "MYieldCurve or MBondSpreadCurve pointer is null"),
    ]
    for args, text in cases:
        with pytest.raises(ValueError) as error:
            adapter.setPreviousMarketData(*args)
        assert str(error.value) == text, args
    with pytest.raises(TypeError):
        adapter.setPreviousMarketData(yc, bond_curve())
    adapter.setPreviousMarketData(yc, spread)
    adapter.setPreviousMarketData(yc, spread, credit_curve(yc), 100.5, 0.01)
    adapter.setPreviousMarketData(yc, yc, 100.5)
    adapter.setPreviousMarketData(bond_curve(), bond_curve())


def test_bond_adapter_classifications_and_risk_hooks():
    adapter = kez.MBondAdapter(fixed_bond())
    core = kez.BondAdapter(fixed_bond())
    assert adapter.getClassification("nothing") == core.getClassification("nothing")
    adapter.addClassification("sector", "bank")
    adapter.addClassification(None, None)
    assert (adapter.getClassification("sector"), adapter.getClassification(None)) == ("bank", "")
    adapter.setPortfolioKey("A/B")
    assert adapter.getPortfolioKey() == "A/B"
    adapter.setPortfolioKey(None)
    assert adapter.getPortfolioKey() == ""
    for method, text in [("calculateVaR", "VaR calculator not set"),
                         ("calculateES", "VaR calculator not set (ES uses VaR calculator)"),
                         ("calculatePFE", "PFE calculator not set")]:
        with pytest.raises(RuntimeError) as error:
            getattr(adapter, method)("10D")
        assert text in str(error.value)
    with pytest.raises(RuntimeError):
        adapter.calculateVaR("ten days", 0.99)


# ---------------------------------------------------------------- bond forwards

def test_bond_forward_defaults_and_substitutions():
    curve = yield_curve()
    reference = forward()
    reference.setDiscountCurve(curve)
    base = pv(reference.calculateValuationMetrics())
    assert (reference.getProductType(), reference.getCurrency(), reference.getNotional()) == (
        kez.ProductType_BONDFORWARD, "CNY", N)
    assert reference.getMaturityDate() == "2030-01-02"
    for kw in ({"price": 0.0}, {"price": -3.0}, {"day_counter": None}, {"calendar": kez.MCalendar()}):
        other = forward(**kw)
        other.setDiscountCurve(curve)
        assert pv(other.calculateValuationMetrics()) == base, kw
    # Only None takes the default day count: an empty or blank text is refused as every reader refuses it.
    for text in ("", "   ", "Act/364"):
        with pytest.raises(ValueError, match="dayCounter '%s'" % text):
            forward(day_counter=text)
    # A price that is no number is refused rather than read as the default 100.
    for price in (math.nan, math.inf):
        with pytest.raises(ValueError, match="issuePrice"):
            forward(price=price)
    # No notional is made up: 0 and NaN are refused, a negative one is the short.
    for notional in (0.0, math.nan):
        with pytest.raises(ValueError, match="notional"):
            forward(notional=notional)
    assert forward(notional=-5.0).getNotional() == -5.0
    assert [forward(currency=c).getCurrency() for c in (None, "", "USD")] == ["CNY", "CNY", "USD"]
    short = kez.MBondForwardAdapter("2025/01/02", "2030/01/02", 0.03, 1, 100.0, "2025/07/02", N)
    assert (short.getInstrumentId(), short.getPortfolioKey(), short.getCurrency()) == ("", "", "CNY")


def test_bond_forward_refusals():
    with pytest.raises(RuntimeError, match="Fixed Rate bond payment frequency cannot be Once!"):
        forward(frequency=0)
    with pytest.raises(RuntimeError):
        forward(issue="not a date")
    with pytest.raises(TypeError):
        forward(calendar=yield_curve())


def test_bond_forward_discount_curve_is_lenient():
    adapter = forward()
    curve = yield_curve()
    adapter.setDiscountCurve(curve)
    before = pv(adapter.calculateValuationMetrics())
    adapter.setDiscountCurve(None)
    del curve
    gc.collect()
    assert pv(adapter.calculateValuationMetrics()) == before
    for cls in (kez.MYieldCurve, kez.MSwapCurve, kez.MBondCurve):
        adapter.SetPreviousCurve(empty(cls))
    adapter.SetPreviousCurve(None)
    assert pv(adapter.calculateValuationMetrics()) == before
    for cls in (kez.MSwapCurve, kez.MBondCurve):
        with pytest.raises(ValueError) as error:
            adapter.setDiscountCurve(empty(cls))
        assert str(error.value) == NULL_HANDLE.format(cls.__name__)
    adapter.setDiscountCurve(empty(kez.MYieldCurve))  # clears the curve
    assert tuple(adapter.calculateValuationMetrics()) == ()
    adapter.setDiscountCurve(bond_curve())
    assert len(adapter.calculateValuationMetrics()) > 0


# ---------------------------------------------------------------- bond futures

def test_bond_future_adapter_setters_and_ownership():
    f = future()
    adapter = kez.MBondFutureAdapter(f, "T2506")
    key = adapter.getPortfolioKey()
    adapter.setPortfolioKey("A/B")
    adapter.setPortfolioKey(None)
    assert adapter.getPortfolioKey() == key
    with pytest.raises(ValueError) as error:
        adapter.setValuationCurve(None)
    assert str(error.value) == "MYieldCurve pointer is null"
    with pytest.raises(TypeError):
        adapter.setValuationCurve(bond_curve())
    adapter.setValuationCurve(empty(kez.MYieldCurve))  # no check: clears it
    curve = flat_curve(0.03, "2025-03-17")
    adapter.setValuationCurve(curve)
    flows = [[c.amount for c in leg] for leg in adapter.calculateCashflows()]
    del f, curve
    gc.collect()
    assert [[c.amount for c in leg] for leg in adapter.calculateCashflows()] == flows
    assert adapter.getMaturityDate().startswith("2025-06-")


# ---------------------------------------------------------------- credit

def test_cds_facade_keeps_the_swap_and_copies_curves():
    swap = cds()
    adapter = kez.MCdsAdapter(swap, "CDS1", "T1", "BOOK")
    yc = yield_curve()
    cc = credit_curve(yc)
    adapter.setYieldCurve(yc)
    adapter.setCreditCurve(cc)
    adapter.setNotional(N)
    adapter.setCurrency("USD")
    adapter.setCreditCurveKey("ISSUER_CDS")
    adapter.setDiscountCurveKey(None)
    before = pv(adapter.calculateValuationMetrics())
    rows = adapter.calculateCdsSchedule()
    assert len(rows) > 0
    del swap, yc, cc
    gc.collect()
    adapter.setYieldCurve(None)
    adapter.setCreditCurve(None)
    assert pv(adapter.calculateValuationMetrics()) == before
    assert adapter.getCurrency() == "USD"
    assert [r.pay_date for r in adapter.calculateCdsSchedule()] == [r.pay_date for r in rows]
    # None is the empty text, which the core reads as its default currency.
    adapter.setCurrency(None)
    core = kez.CdsAdapter(cds())
    core.setCurrency("")
    assert adapter.getCurrency() == core.getCurrency()


def test_cln_facade_outlives_bond_and_swap_objects():
    bond, swap = fixed_bond(), cds()
    by_object = kez.MClnAdapter(bond, swap, "CLN1")
    by_handle = kez.MClnAdapter(bond.getHandler(), swap.getHandler(), "CLN1")
    yc = yield_curve()
    cc = credit_curve(yc)
    for adapter in (by_object, by_handle):
        adapter.setYieldCurve(yc)
        adapter.setPrevYieldCurve(bond_curve())
        adapter.setCreditCurve(cc)
        adapter.setPrevCreditCurve(cc)
        adapter.setNotional(1e6)
    before = pv(by_object.calculateValuationMetrics())
    assert pv(by_handle.calculateValuationMetrics()) == before
    del bond, swap, yc, cc
    gc.collect()
    assert pv(by_object.calculateValuationMetrics()) == before
    assert pv(by_handle.calculateValuationMetrics()) == before
