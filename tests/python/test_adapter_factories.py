"""The adapter factories and the underlying-product functions as Python reaches them: the messages of
null and mistyped products, the defaults, what the registry records, the adapters' ownership of the
products they keep, and a hostile sweep over every function."""
import gc
import json
import random

import pytest

import kez

REF, DELIVERY, SETTLEMENT = "2025-01-15", "2025-07-15", "2025-07-17"
CALENDAR = kez.MCalendar()

FACTORIES = ["CreateBondAdapter", "CreateBondFutureAdapter", "CreateCommodityFutureAdapter",
             "CreateCommodityOptionAdapter", "CreateEquityFutureAdapter", "CreateEquityOptionAdapter",
             "CreateEquitySpotAdapter", "CreateFXForwardSwapAdapter", "CreateFXNDFAdapter", "CreateFXOptionsAdapter",
             "CreateFundAdapter", "CreateRepoAdapter", "CreateStructuredDerivativeProductAdapter",
             "CreateVanillaSwapAdapter", "CreateXCurrencySwapAdapter"]
UNDERLYING = ["GetUnderlying" + n for n in (
    "BondFuture", "CallableBond", "CommodityFuture", "DigitalOption", "DoubleDigitalOption", "EquityFuture",
    "FXForwardOutright", "FXNDF", "FXSwap", "FixedRateBond", "Fund", "RepurchaseProduct",
    "StructuredDerivativeProduct", "VanillaBarriers", "VanillaOption", "VanillaSwap")]


def fund(units=1000, nav=1.25):
    return kez.MFund("510300", 1, units, 1, REF, nav)


def equity_future():
    return kez.MEquityFuture("000300", "IF2507", 10, 300, 1, REF, DELIVERY, SETTLEMENT, 100.0, 100.5, 101.0)


def bond():
    return kez.MFixedRateBond("2025-01-15", "2030-01-15", 1, 0.03, 3, "2025-01-15", 100.0, 1)


def ndf():
    return kez.MFXNDF(REF, "2026-01-13", "2026-01-15", 7.1, 1e6, False, "USD/CNY", "USD")


def forward():
    return kez.MFXForwardOutright(7.1, 1e6, REF, "2025-01-17", "2026-01-15", "USD/CNY")


def fx_swap():
    return kez.MFXSwap(7.00, 350, 0, 0, REF, "2025-01-17", "2025-07-17", 1, 1e6, None, 0)


def vanilla():
    return kez.MVanillaOption(0, "2025-01-02", 100.0, "2026-01-02", "2026-01-02", 105.0, 0.0, 0.0, 0.2, "2025-01-02",
                              1, 0, 1, 1, 100.0, 10000, 0.0, CALENDAR.getHandler())


def points():
    return kez.MFXForwardPointsCurve(REF, json.dumps(["365D"]), json.dumps([-1800.0]), 7.10, 2,
                                     CALENDAR.getHandler(), "USD/CNY", 10000.0)


def flat(rate):
    pillars = json.dumps(["2025-02-14", "2026-01-15", "2027-01-15"])
    return kez.MYieldCurve(REF, pillars, json.dumps([rate] * 3), 366, 1, 2)


def pv(adapter):
    return next(r.value for r in adapter.calculateValuationMetrics() if r.metric_name == "PV")


def test_every_function_is_a_module_function():
    for name in FACTORIES + UNDERLYING + ["CastFXOptionsAdapterToOptionInstrument"]:
        assert callable(getattr(kez, name)), name
        assert getattr(kez, name).__doc__, name


# None matches the first product form of each factory (required texts given so that the form matches).
@pytest.mark.parametrize("name, extra, message", [
    ("CreateBondAdapter", (), "FixedRateBond pointer is null"),
    ("CreateBondFutureAdapter", (), "BondFuture pointer is null"),
    ("CreateCommodityFutureAdapter", (), "CommodityFuture pointer is null"),
    ("CreateCommodityOptionAdapter", ("CU",), "VanillaOption pointer is null"),
    ("CreateEquityFutureAdapter", (), "EquityFuture pointer is null"),
    ("CreateEquityOptionAdapter", ("000300",), "VanillaOption pointer is null"),
    ("CreateEquitySpotAdapter", (), "EquitySpot pointer is null"),
    ("CreateFXForwardSwapAdapter", (), "FXForwardOutright pointer is null"),
    ("CreateFXNDFAdapter", (), "FXNDF pointer is null"),
    ("CreateFXOptionsAdapter", (), "DigitalOption pointer is null"),
    ("CreateFundAdapter", (), "Fund pointer is null"),
    ("CreateRepoAdapter", (), "RepurchaseProduct pointer is null"),
    ("CreateStructuredDerivativeProductAdapter", (2, "000300"), "StructuredDerivativeProduct pointer is null"),
    ("CreateVanillaSwapAdapter", (), "VanillaSwap pointer is null"),
    ("CreateXCurrencySwapAdapter", (), "XCurrencySwap pointer is null"),
])
def test_none_product_raises_the_first_forms_message(name, extra, message):
    with pytest.raises(ValueError, match="^" + message + "$"):
        getattr(kez, name)(None, *extra)


@pytest.mark.parametrize("call", [
    lambda p: kez.CreateCommodityOptionAdapter(p),        # the underlying id is required
    lambda p: kez.CreateEquityOptionAdapter(p),
    lambda p: kez.CreateBondAdapter(p),                     # a VanillaOption is no bond
    lambda p: kez.CreateFXNDFAdapter(p),
])
def test_a_form_that_does_not_match_raises_the_overload_error(call):
    p = kez.GetUnderlyingVanillaOption(vanilla())
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'Create"):
        call(p)


def test_fund_adapter_from_the_underlying_fund_outlives_the_mfund():
    f = fund(units=1000, nav=1.25)
    p = kez.GetUnderlyingFund(f)
    a = kez.CreateFundAdapter(p, "F1", "T1", "P1")
    assert isinstance(a, kez.FundAdapter)
    assert (a.getInstrumentId(), a.getTradeId(), a.getPortfolioKey()) == ("F1", "T1", "P1")
    assert pv(a) == 1000 * 1.25
    del f, p
    gc.collect()
    assert pv(a) == 1250.0
    assert kez.GetUnderlyingFund(None) is None


def test_bond_defaults_and_the_registry_record():
    b = bond()
    p = kez.GetUnderlyingFixedRateBond(b)
    # Recorded as FixedRateBond: the pointer is the bond's own handle and passes a FixedRateBond check.
    assert int(p) == int(b.getHandler())
    assert kez.BondAdapter(p).getInstrumentId() == ""
    a = kez.CreateBondAdapter(p)
    assert (a.getInstrumentId(), a.getTradeId(), a.getProductType()) == ("", "", kez.ProductType_CASH_RATES)
    assert kez.CreateBondAdapter(b, "I", "T", kez.ProductType_BOND_FUTURE).getProductType() == \
        kez.ProductType_BOND_FUTURE
    future = kez.MBondFuture(CALENDAR, "2025/03/17", "10Y", "2025/06/01")
    f = kez.CreateBondFutureAdapter(kez.GetUnderlyingBondFuture(future))
    # Without an instrument id the adapter names the contract itself, as the class does.
    assert (f.getInstrumentId(), f.getProductType()) == \
        (kez.BondFutureAdapter(future.getHandler()).getInstrumentId(), kez.ProductType_BOND_FUTURE)


def test_the_other_underlying_functions_record_nothing():
    p = kez.GetUnderlyingFund(fund())
    # Not a registry handle: the handle-taking FundAdapter does not know it.
    with pytest.raises(TypeError, match="not a live handle"):
        kez.FundAdapter(p)


def test_disposed_and_dropped_wrappers():
    f = equity_future()
    f.Dispose()
    assert kez.GetUnderlyingEquityFuture(f) is None
    # A disposed future answers with an error, never by reading the product it let go of.
    with pytest.raises(RuntimeError, match="MEquityFuture: the position was disposed"):
        f.Price()
    commodity = kez.MCommodityFuture("CU", "CU2507", 4, 5, 1, REF, DELIVERY, SETTLEMENT, 70000.0, 69000.0, 69500.0)
    commodity.Dispose()
    assert kez.GetUnderlyingCommodityFuture(commodity) is None and commodity.getHandler() is None
    with pytest.raises(RuntimeError, match="MCommodityFuture: the position was disposed"):
        commodity.FairValue()
    with pytest.raises(ValueError, match="^EquityFuture pointer is null$"):
        kez.CreateEquityFutureAdapter(kez.GetUnderlyingEquityFuture(f))
    live = equity_future()
    p = kez.GetUnderlyingEquityFuture(live)
    assert kez.CreateEquityFutureAdapter(p, "I").getInstrumentId() == "I"
    del live
    gc.collect()
    with pytest.raises(RuntimeError, match="CreateEquityFutureAdapter: the EquityFuture pointer"):
        kez.CreateEquityFutureAdapter(p)


@pytest.mark.parametrize("make, underlying", [
    (ndf, kez.GetUnderlyingFXNDF),
    (forward, kez.GetUnderlyingFXForwardOutright),
    (fx_swap, kez.GetUnderlyingFXSwap),
])
def test_adapters_that_keep_their_product_share_it_with_the_wrapper(make, underlying):
    product = make()
    factory = kez.CreateFXNDFAdapter if underlying is kez.GetUnderlyingFXNDF else kez.CreateFXForwardSwapAdapter
    a = factory(underlying(product), "USDCNY", "T1", "P1")
    curve, discount = points(), flat(0.018)
    a.setForwardPointsCurve(curve)
    a.setDiscountCurve(discount)
    a.setFxRate(7.10)
    before = [(r.metric_name, r.value) for r in a.calculateValuationMetrics()]
    if hasattr(product, "Dispose"):
        product.Dispose()
    del product
    gc.collect()
    assert [(r.metric_name, r.value) for r in a.calculateValuationMetrics()] == before
    assert (a.getTradeId(), a.getPortfolioKey()) == ("T1", "P1")


def test_wrappers_and_handles_are_taken_as_before():
    f = fund()
    assert pv(kez.CreateFundAdapter(f, "I")) == pv(kez.CreateFundAdapter(f.getHandler(), "I")) == 1250.0
    assert kez.CreateFundAdapter(f, portfolio_key="P").getPortfolioKey() == "P"
    option = vanilla()
    by_pointer = kez.CreateEquityOptionAdapter(kez.GetUnderlyingVanillaOption(option), "X")
    by_handle = kez.CreateEquityOptionAdapter(option.getHandler(), "X")
    assert by_pointer.getUnderlyingId() == by_handle.getUnderlyingId() == "X"
    with pytest.raises(TypeError, match="unexpected keyword argument 'colour'"):
        kez.CreateFundAdapter(f, colour="red")


def test_cast_keeps_the_adapter_alive():
    option = vanilla()
    a = kez.CreateFXOptionsAdapter(kez.GetUnderlyingVanillaOption(option), "I1")
    expected = [(r.metric_name, r.value) for r in a.calculateValuationMetrics()]
    view = kez.CastFXOptionsAdapterToOptionInstrument(a)
    assert isinstance(view, kez.OptionInstrument)
    del a
    gc.collect()
    assert [(r.metric_name, r.value) for r in view.calculateValuationMetrics()] == expected
    assert view.getInstrumentId() == "I1"
    assert kez.CastFXOptionsAdapterToOptionInstrument(None) is None


def test_raw_pointers_of_shared_pointer_objects_record_nothing():
    assert kez.GetRawPointerFromForwardCurveSharedPtr(None) is None
    assert kez.GetRawPointerFromVolSurfaceSharedPtr(None) is None
    assert kez.GetRawPointerFromFXVolSurfaceSharedPtr(None) is None
    assert kez.GetRawPointerFromForwardCurveSharedPtr(kez.ForwardCurveSharedPtr()) is None


def test_hostile_calls_raise_and_never_crash():
    rng = random.Random(20261218)
    dropped = [kez.GetUnderlyingFund(fund()), kez.GetUnderlyingFXNDF(ndf()), kez.GetUnderlyingEquityFuture(
        equity_future())]
    disposed = equity_future()
    stale_handle = disposed.getHandler()
    disposed.Dispose()
    gc.collect()
    live_fund = fund()
    others = [None, 0, -1, 2**63, 3.5, "text", b"\x00", [], {}, object(), CALENDAR, live_fund,
              kez.GetUnderlyingFund(live_fund), stale_handle, live_fund.getHandler(), flat(0.01)] + dropped
    functions = [getattr(kez, n) for n in FACTORIES + UNDERLYING + ["CastFXOptionsAdapterToOptionInstrument"]]
    calls, built = 0, 0
    while calls < 10000:
        function = rng.choice(functions)
        args = [rng.choice(others) for _ in range(rng.randrange(0, 4))]
        if rng.random() < 0.5:
            args.append(rng.randrange(-2**40, 2**40))
        try:
            built += function(*args) is not None
        except (TypeError, ValueError, RuntimeError, OverflowError, IndexError):
            pass
        calls += 1
    # Some calls reached a product (a live fund, the bond-free wrappers' None results aside).
    assert calls == 10000 and built > 0
